// The class library's tree view over the WC_TREEVIEW window class: the
// nodes (TTreeNode) in their collection (TTreeNodes) and the control
// (TCustomTreeView, TTreeView). The nodes keep their own copy of the tree,
// so they live on while the window is re-created or before it exists; the
// window keeps the item states (selected, expanded, ...) while it is there.
#pragma once

#include "platform/ComCtrls.h"
#include "platform/Controls.h"
#include "platform/ImgList.h"
#include "platform/WinTreeView.h"

// Each of these classes refers to the others through pointers only. While TTreeNode is being
// declared, TTreeNodes and TCustomTreeView are still incomplete types, so inline bodies there may
// hand out FOwner but not reach through it.
class TTreeNode;
class TTreeNodes;
class TCustomTreeView;

// The mode also decides how AddNode reads its first argument. The sibling methods of TTreeNodes
// pass naAdd, naAddFirst and naInsert, while the child methods pass naAddChild and naAddChildFirst
// with a parent in the same place.
VELTRANE_ENUM(TNodeAttachMode, naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert);
VELTRANE_ENUM(TAddMode, taAddFirst, taAdd, taInsert);
VELTRANE_ENUM(TNodeState, nsCut, nsDropHilited, nsFocused, nsSelected, nsExpanded);
// The values are combined in a THitTests set because one point can meet several of them at once,
// so test for membership rather than equality.
VELTRANE_ENUM(THitTest, htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel,
              htOnRight, htOnStateIcon, htToLeft, htToRight);
using THitTests = TSet<THitTest>;

// Sorting with a comparison of two nodes (as LPARAM) and the caller's data.
using TTVCompare = int (*)(LPARAM node1, LPARAM node2, LPARAM data);

VELTRANE_EXCEPTION(ETreeViewError, Exception);

// A node knows its parent, its first and last child and its two neighbours, so the plain getters
// walk the tree without asking the window. The states further down go through GetState and
// SetState instead, since their home changes with the life of the window.
class TTreeNode : public TPersistent {
  DECLARE_CLASS(TTreeNode, TPersistent)
  explicit TTreeNode(TTreeNodes* owner = nullptr);
  ~TTreeNode() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* source) override;

  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;
  HWND Handle() const;
  // Starts as nullptr, because a node can exist before any window item stands for it. Code that
  // sends messages about the item has to allow for that.
  HTREEITEM ItemId() const { return FItemId; }

  const String& Text() const { return FText; }
  void SetText(const String& value);
  void* Data() const { return FData; }
  // Only stores the pointer. The previous value is overwritten without being released, so whoever
  // allocated it has to deal with it first.
  void SetData(void* value) { FData = value; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  Integer SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer value);
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer value);
  Integer OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(Integer value);

  // ---- place in the tree ----
  TTreeNode* Parent() const { return FParent; }
  // These getters return the stored links directly. The pairs that differ only in the case of
  // their first letter return the same field and are interchangeable.
  TTreeNode* GetFirstChild() const { return FFirst; }
  TTreeNode* getFirstChild() const { return FFirst; }
  TTreeNode* GetLastChild() const { return FLast; }
  TTreeNode* getNextSibling() const { return FNext; }
  TTreeNode* getPrevSibling() const { return FPrev; }
  TTreeNode* GetNextSibling() const { return FNext; }
  TTreeNode* GetPrevSibling() const { return FPrev; }
  // Works from value alone and does not check that it is a child of this node. A null value and
  // the last child both give nullptr, so a loop that starts at GetFirstChild and steps with this
  // method ends by itself.
  TTreeNode* GetNextChild(TTreeNode* value) const { return value ? value->FNext : nullptr; }
  TTreeNode* GetPrevChild(TTreeNode* value) const { return value ? value->FPrev : nullptr; }
  // Tree order: first child, else the next sibling of the nearest node that has one.
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  Integer Count() const { return FCount; }
  TTreeNode* Item(Integer index) const;
  TTreeNode* Items(Integer index) const { return Item(index); }
  Integer IndexOf(TTreeNode* value) const;
  Integer Index() const;
  Integer Level() const;
  Integer AbsoluteIndex() const;
  bool HasAsParent(TTreeNode* value) const;
  // True for the node at the very start of the top level. A node that has not been linked yet
  // answers true as well, since both pointers start as nullptr.
  bool IsFirstNode() const { return !FParent && !FPrev; }
  bool IsVisible() const;

  // ---- window states ----
  bool HasChildren() const;
  void SetHasChildren(bool value);
  // The getters of this group differ only in the TVIS_ bit they hand to GetState, so a rule about
  // where a state is kept belongs in GetState and SetState, not here.
  bool Expanded() const { return GetState(TVIS_EXPANDED); }
  void SetExpanded(bool value);
  bool Selected() const { return GetState(TVIS_SELECTED); }
  void SetSelected(bool value);
  bool Focused() const { return GetState(TVIS_FOCUSED); }
  void SetFocused(bool value);
  bool Cut() const { return GetState(TVIS_CUT); }
  void SetCut(bool value);
  bool DropTarget() const { return GetState(TVIS_DROPHILITED); }
  void SetDropTarget(bool value);
  bool Bold() const { return GetState(TVIS_BOLD); }
  void SetBold(bool value);
  bool Deleting() const { return FDeleting; }

  void Expand(bool recurse);
  void Collapse(bool recurse);
  void MakeVisible();
  // The item's row (textOnly: its text box) in client coordinates; empty when not shown.
  TRect DisplayRect(bool textOnly) const;
  bool EditText();
  void EndEdit(bool cancel);
  virtual void MoveTo(TTreeNode* destination, TNodeAttachMode mode);
  void Delete();
  void DeleteChildren();
  bool AlphaSort(bool recurse = false);
  bool CustomSort(TTVCompare sortProc, LPARAM data, bool recurse = false);

protected:
  // Both friends can reach the links, the counts and the item handle directly. The rule that
  // parent, neighbours and counts agree is therefore shared by three classes, and a change to the
  // links has to be checked in all of them.
  friend class TTreeNodes;
  friend class TCustomTreeView;
  // The argument is a TVIS_ mask such as TVIS_EXPANDED, not the number of a bit.
  bool GetState(UINT bit) const;
  void SetState(UINT bit, bool on);

private:
  void Unlink();
  // The parent is passed besides the predecessor because a node that comes first on its level has
  // no predecessor to tell which level is meant. TTreeNodes::Place works out such a pair from a
  // mode.
  void LinkAfter(TTreeNode* parent, TTreeNode* after);

  TTreeNodes* FOwner;
  // nullptr for a node at the top level, which IsFirstNode relies on.
  TTreeNode* FParent = nullptr;
  // The two ends of the chain of children, which runs on through FNext and FPrev of the children
  // themselves. Adding or removing a child at either end has to update these pointers too, and
  // both are nullptr without children.
  TTreeNode* FFirst = nullptr;
  TTreeNode* FLast = nullptr;
  TTreeNode* FNext = nullptr;
  TTreeNode* FPrev = nullptr;
  Integer FCount = 0;
  // An item handle means something only to the window that created it, so it must not be carried
  // over when the window is re-created.
  HTREEITEM FItemId = nullptr;
  String FText;
  void* FData = nullptr;
  Integer FImageIndex = 0;
  Integer FSelectedIndex = 0;
  // This and the overlay index start at -1, which is no image, while the two indexes above start
  // at 0, the first image of a list.
  Integer FStateIndex = -1;
  Integer FOverlayIndex = -1;
  // An int and not a bool, because a bool could not tell "never set" from "set to no children".
  int FHasChildren = -1;  // -1: by the children it has
  // A mask of TVIS_ bits, so one field can stand in for the window's item states, whichever of
  // them GetState is asked for.
  UINT FStates = 0;       // while there is no window
  bool FDeleting = false;
  bool FDeletionTold = false;
};

// The collection holds the ends of the top-level chain, and deeper levels hang from the nodes. It
// can be made without a control, as the default argument of its constructor allows, so its owner
// may be nullptr.
class TTreeNodes : public TPersistent {
  DECLARE_CLASS(TTreeNodes, TPersistent)
  explicit TTreeNodes(TCustomTreeView* owner = nullptr);
  ~TTreeNodes() override;
  void Assign(TPersistent* source) override;

  TCustomTreeView* Owner() const { return FOwner; }
  HWND Handle() const;
  Integer Count() const { return FCount; }
  TTreeNode* Item(Integer index) const;
  TTreeNode* Items(Integer index) const { return Item(index); }
  TTreeNode* GetFirstNode() const { return FFirst; }
  // The node of a window item, nullptr for none.
  TTreeNode* GetNode(HTREEITEM item) const;

  // Relative to a sibling (nullptr: the top level).
  TTreeNode* Add(TTreeNode* sibling, const String& s) { return AddObject(sibling, s, nullptr); }
  // Add comes through here with a null pointer, so Add(n, s) ends as AddNode(n, s, nullptr,
  // naAdd). The other pairs work alike, which leaves AddNode as the one place where these methods
  // create a node.
  TTreeNode* AddObject(TTreeNode* sibling, const String& s, void* ptr) { return AddNode(sibling, s, ptr, naAdd); }
  TTreeNode* AddFirst(TTreeNode* sibling, const String& s) { return AddObjectFirst(sibling, s, nullptr); }
  TTreeNode* AddObjectFirst(TTreeNode* sibling, const String& s, void* ptr) { return AddNode(sibling, s, ptr, naAddFirst); }
  TTreeNode* Insert(TTreeNode* sibling, const String& s) { return InsertObject(sibling, s, nullptr); }
  TTreeNode* InsertObject(TTreeNode* sibling, const String& s, void* ptr) { return AddNode(sibling, s, ptr, naInsert); }
  // Under a parent (nullptr: the top level).
  TTreeNode* AddChild(TTreeNode* parent, const String& s) { return AddChildObject(parent, s, nullptr); }
  TTreeNode* AddChildObject(TTreeNode* parent, const String& s, void* ptr) { return AddNode(parent, s, ptr, naAddChild); }
  TTreeNode* AddChildFirst(TTreeNode* parent, const String& s) { return AddChildObjectFirst(parent, s, nullptr); }
  TTreeNode* AddChildObjectFirst(TTreeNode* parent, const String& s, void* ptr) {
    return AddNode(parent, s, ptr, naAddChildFirst);
  }
  // The public add and insert methods all end here. Checks or notifications meant for new nodes
  // added through them need to be written only once.
  TTreeNode* AddNode(TTreeNode* relative, const String& s, void* ptr, TNodeAttachMode mode);
  void Delete(TTreeNode* node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  // The state is a count and not a flag so that BeginUpdate and EndUpdate can nest. With two calls
  // begun and one ended the count is 1, and the collection is still updating.
  bool Updating() const { return FUpdateCount > 0; }

protected:
  friend class TTreeNode;
  friend class TCustomTreeView;
  // The tree is no single property value, so it is streamed through ReadData and WriteData. Those
  // two must agree on the layout, or a stored form can no longer be read back.
  void DefineProperties(TFiler* filer) override;
  void ReadData(TStream* stream);
  void WriteData(TStream* stream);
  // Parent and predecessor for a node placed relative to another by a mode.
  void Place(TTreeNode* relative, TNodeAttachMode mode, TTreeNode*& parent, TTreeNode*& after) const;
  // Puts a node (and its subtree) into the window at its place in the tree.
  void ToWindow(TTreeNode* node, bool subtree);
  // The nodes outlive the window but its item handles do not, so after this point no stored handle
  // may be used until the window exists again.
  void WindowGone();
  void NodeGone(TTreeNode* node);

private:
  TCustomTreeView* FOwner;
  // The ends of the top-level chain, in the role that the fields of the same name play for the
  // children of a node.
  TTreeNode* FFirst = nullptr;
  TTreeNode* FLast = nullptr;
  Integer FCount = 0;
  Integer FUpdateCount = 0;
};

using TTVChangingEvent = TMethodEvent<void(TObject* sender, TTreeNode* node, bool& allowChange)>;
using TTVChangedEvent = TMethodEvent<void(TObject* sender, TTreeNode* node)>;
using TTVEditingEvent = TMethodEvent<void(TObject* sender, TTreeNode* node, bool& allowEdit)>;
using TTVEditedEvent = TMethodEvent<void(TObject* sender, TTreeNode* node, String& s)>;
using TTVExpandingEvent = TMethodEvent<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;
using TTVCollapsingEvent = TMethodEvent<void(TObject* sender, TTreeNode* node, bool& allowCollapse)>;
using TTVExpandedEvent = TMethodEvent<void(TObject* sender, TTreeNode* node)>;
using TTVCompareEvent = TMethodEvent<void(TObject* sender, TTreeNode* node1, TTreeNode* node2, Integer data, Integer& compare)>;
using TTVCustomDrawEvent = TMethodEvent<void(TCustomTreeView* sender, const TRect& rect, bool& defaultDraw)>;
using TTVCustomDrawItemEvent =
    TMethodEvent<void(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, bool& defaultDraw)>;
using TTVAdvancedCustomDrawEvent =
    TMethodEvent<void(TCustomTreeView* sender, const TRect& rect, TCustomDrawStage stage, bool& defaultDraw)>;
using TTVAdvancedCustomDrawItemEvent = TMethodEvent<void(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state,
                                                         TCustomDrawStage stage, bool& paintImages, bool& defaultDraw)>;

// The control offers two ways to react: the events for users of the control and the virtual
// methods below for derived classes. It befriends the node classes, which need its protected
// hooks.
class TCustomTreeView : public TWinControl {
  DECLARE_CLASS(TCustomTreeView, TWinControl)
  explicit TCustomTreeView(TComponent* owner);
  ~TCustomTreeView() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& m) override;
  void Dispatch(TMessage& m) override;
  void SetDragMode(TDragMode value) override;

  TTreeNodes* Items() const { return FTreeNodes; }
  // Copies the contents through Assign and keeps its own collection object. The caller still owns
  // the one it passed, and pointers to Items() stay valid.
  void SetItems(TTreeNodes* value) { FTreeNodes->Assign(value); }
  TCanvas* Canvas() const { return FCanvas; }
  TTreeNode* Selected();
  void SetSelected(TTreeNode* value);
  TTreeNode* DropTarget();
  void SetDropTarget(TTreeNode* value);
  TTreeNode* TopItem();
  void SetTopItem(TTreeNode* value);
  TTreeNode* GetNodeAt(Integer x, Integer y);
  THitTests GetHitTestInfoAt(Integer x, Integer y);
  bool IsEditing();
  // Goes through the whole tree unless told otherwise, while AlphaSort of a single node defaults
  // to its own children only. CustomSort differs in the same way, so pass recurse explicitly when
  // moving a call from one to the other.
  bool AlphaSort(bool recurse = true);
  bool CustomSort(TTVCompare sortProc, LPARAM data, bool recurse = true);
  void FullExpand();
  void FullCollapse();

  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* value);
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool value);
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool value);
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  bool RightClickSelect() const { return FRightClickSelect; }
  // Only stored, with nothing passed on to the window, so the field has to be read at the time of
  // the click.
  void SetRightClickSelect(bool value) { FRightClickSelect = value; }
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value);
  bool ToolTips() const { return FToolTips; }
  void SetToolTips(bool value);
  bool AutoExpand() const { return FAutoExpand; }
  void SetAutoExpand(bool value);
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType value);
  Integer Indent();
  void SetIndent(Integer value);
  Integer ChangeDelay() const { return FChangeDelay; }
  // Storing a new delay does not touch a timer that is already running.
  void SetChangeDelay(Integer value) { FChangeDelay = value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

  // OnChanging, OnExpanding, OnCollapsing and OnEditing pass a bool by reference through which the
  // handler can refuse. OnEdited passes the text by reference, so a handler can alter it. Events
  // that need only a sender and a node share TTVExpandedEvent whatever they report.
  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVExpandedEvent OnDeletion;
  TTVExpandedEvent OnGetImageIndex;
  TTVExpandedEvent OnGetSelectedIndex;
  TTVCompareEvent OnCompare;
  TTVCustomDrawEvent OnCustomDraw;
  TTVCustomDrawItemEvent OnCustomDrawItem;
  TTVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;

protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Notification(TComponent* component, TOperation operation) override;

  // The node-class hook: every node of the tree is made here.
  virtual TTreeNode* CreateNode();
  virtual bool CanChange(TTreeNode* node);
  virtual void Change(TTreeNode* node);
  virtual bool CanExpand(TTreeNode* node);
  virtual void Expand(TTreeNode* node);
  virtual bool CanCollapse(TTreeNode* node);
  virtual void Collapse(TTreeNode* node);
  virtual bool CanEdit(TTreeNode* node);
  virtual void Edit(const TVITEM& item);
  virtual void Delete(TTreeNode* node);
  virtual void GetImageIndex(TTreeNode* node);
  virtual void GetSelectedIndex(TTreeNode* node);
  virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);
  virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
  virtual bool CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage, bool& paintImages);
  // The comparison of AlphaSort: OnCompare, else the texts.
  virtual Integer CompareNodes(TTreeNode* node1, TTreeNode* node2, LPARAM data);
  void CNNotify(TMessage& m);
  void UpdateImageList(bool state);
  void ImageListChange(TObject* sender);

  TTreeNodes* FTreeNodes;
  TCanvas* FCanvas;
  TTreeNode* FDragNode = nullptr;
  bool FDragged = false;
  // A plain flag and not a count, so code that sets it inside another quiet section must put back
  // the earlier value rather than false.
  bool FQuiet = false;        // window changes made by the nodes themselves: no events
  // A tree view window also reports the deletion of its items while it is being destroyed. This
  // flag tells those reports from the removal of a node, which must not happen here.
  bool FWindowGoing = false;  // the window is destroyed, the nodes stay

private:
  // The wanted bit is passed apart from the property value because some window styles say the
  // opposite of the property: HideSelection set to false, for example, calls for TVS_SHOWSELALWAYS
  // to be on.
  void SetStyleBit(bool& field, bool value, DWORD bit, bool bitOn);
  void StartChangeTimer(TTreeNode* node);

  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  // One link for each image list, so that either list can be exchanged or go away without
  // disturbing the connection to the other.
  TChangeLink* FImageChangeLink;
  TChangeLink* FStateChangeLink;
  bool FShowLines = true;
  bool FShowButtons = true;
  bool FShowRoot = true;
  bool FReadOnly = false;
  bool FHideSelection = true;
  bool FRightClickSelect = false;
  bool FRowSelect = false;
  bool FHotTrack = false;
  bool FToolTips = true;
  bool FAutoExpand = false;
  TSortType FSortType = stNone;
  Integer FIndent = 19;
  Integer FChangeDelay = 0;
  TBorderStyle FBorderStyle = bsSingle;
  // Nodes are remembered here and not item handles, because the handles of a destroyed window mean
  // nothing in the next one. These are plain pointers, so they must be cleared when their node is
  // deleted.
  TTreeNode* FSavedSelected = nullptr;
  TTreeNode* FSavedTop = nullptr;
  // Also a plain pointer to a node. A node deleted while its change is still waiting must not be
  // left here.
  TTreeNode* FChangePending = nullptr;
};

// Adds nothing but its own class name, so behaviour belongs in the base class, where other
// descendants get it too.
class TTreeView : public TCustomTreeView {
  DECLARE_CLASS(TTreeView, TCustomTreeView)
  explicit TTreeView(TComponent* owner) : TCustomTreeView(owner) {}
};

// Makes the tree view known to form descriptions.
void RegisterTreeViewClasses();
