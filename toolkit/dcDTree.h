// Owner-drawn tree and list views. Trees: nodes with their own text colour and style and
// tri-state check boxes or radio items (TCustomDCDrawTreeView), kept across
// window re-creation and in form descriptions (DrawData), expanding and
// scrolling while dragging; and a multiple selection over it
// (TCustomMSTreeView) by Ctrl and Shift clicks, Shift with the navigation keys
// and a rubber band.
#pragma once

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/ListView.h"
#include "platform/Resources.h"
#include "platform/TreeView.h"
#include "toolkit/dcsystem.h"

#include <vector>

class TCustomDCDrawTreeView;

VELTRANE_ENUM(TCheckState, csUnchecked, csChecked, csGrayed, csNone);
// The window states of a node, in the order of their set.
VELTRANE_ENUM(TDCNodeState, dnsCut, dnsBold, dnsDropHilited, dnsFocused, dnsSelected, dnsExpanded);
using TDCNodeStates = TSet<TDCNodeState>;

// The check images' state image of a check state (radio items add 4), and back.
Integer CheckStateImage(TCheckState State, bool Radio);
TCheckState CheckStateOfImage(Integer Image, bool Radio);
// The process-wide image list "__CheckImages" (from the bitmap "CHECK_DARK").
TCustomImageList* CheckImages();

// Drag cursors of the tree views: copying one node, and several.
constexpr TCursor crTreeDragCopy = 102;
constexpr TCursor crTreeDragMultiCopy = 103;

class TDrawNode : public TTreeNode {
  DECLARE_CLASS(TDrawNode, TTreeNode)
  explicit TDrawNode(TTreeNodes* AOwner = nullptr) : TTreeNode(AOwner) {}

  TCustomDCDrawTreeView* View() const;
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);
  TFontStyles FontStyle() const { return FFontStyle; }
  void SetFontStyle(TFontStyles Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  bool ParentFontStyle() const { return FParentFontStyle; }
  void SetParentFontStyle(bool Value);
  TCheckState CheckState() const { return FCheckState; }
  void SetCheckState(TCheckState Value);
  bool Checked() const { return FCheckState == csChecked; }
  void SetChecked(bool Value) { SetCheckState(Value ? csChecked : csUnchecked); }
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // The user's state image, shown while the view has no check boxes.
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer Value);
  // The state image the window shows now.
  Integer WindowStateIndex() const { return TTreeNode::StateIndex(); }

  // Shows the check state in the window (while the view has check boxes).
  void ApplyCheckState();
  // A window state bit (TVIS_*) of the node alone, with no event.
  void SetWindowState(UINT Bit, bool On) { SetState(Bit, On); }

protected:
  friend class TCustomDCDrawTreeView;
  void Repaint();
  void UncheckRadioSiblings();

  TColor FFontColor = clWindowText;
  TFontStyles FFontStyle;
  bool FParentColor = true;
  bool FParentFontStyle = true;
  TCheckState FCheckState = csUnchecked;
  bool FRadioItem = false;
  bool FAllowGrayed = true;
  Integer FStateIndex = -1;
};

// A facade over a view's Items through which nodes are added by attach mode.
class TDrawTreeNodes : public TPersistent {
  DECLARE_CLASS(TDrawTreeNodes, TPersistent)
  explicit TDrawTreeNodes(TCustomDCDrawTreeView* AView = nullptr);

  // naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert; other modes nil.
  virtual TTreeNode* AddNode(TTreeNode* Node, const String& Caption, TNodeAttachMode Mode, Pointer Data);
  virtual TTreeNode* GetNode(Integer Index);
  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual void Clear();
  virtual void Delete(TTreeNode* Node);

  // Next to Node (nil: at the top level), as its last child, before it.
  TTreeNode* Add(TTreeNode* Node, const String& Caption) { return AddNode(Node, Caption, naAdd, nullptr); }
  TTreeNode* AddChild(TTreeNode* Node, const String& Caption) { return AddNode(Node, Caption, naAddChild, nullptr); }
  TTreeNode* Insert(TTreeNode* Node, const String& Caption) { return AddNode(Node, Caption, naInsert, nullptr); }
  TTreeNode* GetFirstNode() const;
  Integer Count() const;
  TTreeNodes* Items() const;
  TCustomDCDrawTreeView* View() const { return FView; }

protected:
  TCustomDCDrawTreeView* FView;
};

using TClickCheckEvent = TMethodEvent<void(TObject* Sender, TTreeNode* Node)>;

class TCustomDCDrawTreeView : public TCustomTreeView {
  DECLARE_CLASS(TCustomDCDrawTreeView, TCustomTreeView)
  explicit TCustomDCDrawTreeView(TComponent* AOwner);
  ~TCustomDCDrawTreeView() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

  // ---- operations of the owner-drawn view ----
  virtual void InitNode(TTreeNode* Node);
  virtual void DoClickCheck(TTreeNode* Node);
  virtual void DragScroll();
  virtual TDCNodeStates GetNodeStates(TTreeNode* Node);
  virtual void SetNodeState(TTreeNode* Node, TDCNodeState State, bool On);
  virtual void SetNodeStates(TTreeNode* Node, TDCNodeStates States);
  virtual void StopTimers();
  virtual bool StoreDrawData() { return true; }
  virtual void BeginUpdate();
  virtual void EndUpdate();

  TDrawTreeNodes* Nodes();
  bool CheckBoxes() const { return FCheckBoxes; }
  void SetCheckBoxes(bool Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // The user's state images (the window shows them while there are no check boxes).
  TCustomImageList* StateImages() const { return FUserStateImages; }
  void SetStateImages(TCustomImageList* Value);
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value) { FAutoScroll = Value; }
  bool ExpandOnDrag() const { return FExpandOnDrag; }
  void SetExpandOnDrag(bool Value) { FExpandOnDrag = Value; }
  Integer DragExpandDelay() const { return FDragExpandDelay; }
  void SetDragExpandDelay(Integer Value) { FDragExpandDelay = Value; }
  TTreeNode* LastCheckedRadio() const { return FLastRadio; }
  // A drag of several nodes (the multi-drag cursor).
  bool MultiDrag() const { return FMultiDrag; }
  // The scroll of the running drag, in pixels.
  TPoint DragScrollOffset() const { return FDragScrollOffset; }
  // Flips the node's check as a click on its state icon does.
  void ToggleCheck(TTreeNode* Node);

  TClickCheckEvent OnClickCheck;

  // The view a drag runs from, if any.
  static TCustomDCDrawTreeView* DraggingView();
  // Ctrl was pressed or released during a drag: copy or move cursor.
  void UpdateDragCursor();

protected:
  friend class TDrawNode;
  friend class TDrawTreeNodes;
  TTreeNode* CreateNode() override;
  void Delete(TTreeNode* Node) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) override;
  bool CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages) override;
  bool CanEdit(TTreeNode* Node) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;

  // The node and hit at a client point.
  TTreeNode* HitNode(TPoint P, UINT& Flags);
  bool Loading() const;
  // The per-node images of DrawData: one component image per node in tree order.
  void WriteDrawData(TStream* Stream);
  void ReadDrawData(TStream* Stream);
  // The drag messages after the control's own handling.
  virtual void HandleDrag(TDragMessage Msg, const TDragRec& Rec);
  void ComputeScrollDirections(TPoint Client, bool FarOutside);
  void ScrollBy(Integer Directions, TPoint& Moved);

  TDrawTreeNodes* FNodes = nullptr;
  TTreeNode* FLastRadio = nullptr;
  TTreeNode* FEditedNode = nullptr;
  bool FCheckBoxes = false;
  bool FAllowGrayed = false;
  bool FAutoScroll = false;
  bool FExpandOnDrag = true;
  Integer FDragExpandDelay = 100;
  bool FExpandTimer = false;
  bool FScrollTimer = false;
  Integer FScrollDirections = 0;  // left 1, up 2, right 4, down 8
  bool FScrolling = false;
  TDragObject* FDragObject = nullptr;
  TPoint FDragScrollOffset;
  TCursor FSavedCursor = crDefault;
  bool FMultiDrag = false;
  bool FCanvasChanged = false;
  TMemoryStream* FSavedDrawData = nullptr;
  HWND FEditWnd = nullptr;
  WNDPROC FEditProc = nullptr;

private:
  void ApplyStateImages();
  void FontChanged();
  void EditorStarted();
  void EditorEnded();
  static LRESULT EditorProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

  TCustomImageList* FUserStateImages = nullptr;
};

using TSelectionChangedEvent = TMethodEvent<void(TObject* Sender, TTreeNode* Node)>;

class TCustomMSTreeView : public TCustomDCDrawTreeView {
  DECLARE_CLASS(TCustomMSTreeView, TCustomDCDrawTreeView)
  explicit TCustomMSTreeView(TComponent* AOwner);
  ~TCustomMSTreeView() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

  virtual void DoSelectionChanged();
  virtual void DeleteSelected();

  void SetNodeState(TTreeNode* Node, TDCNodeState State, bool On) override;
  void SetNodeStates(TTreeNode* Node, TDCNodeStates States) override;
  void StopTimers() override;
  void DragScroll() override;
  void BeginUpdate() override;
  void EndUpdate() override;

  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool SelectOnlySiblings() const { return FSelectOnlySiblings; }
  void SetSelectOnlySiblings(bool Value);
  // Milliseconds from the last selection change to OnSelectionChanged (below 1: at once).
  Integer SelectDelay() const { return FSelectDelay; }
  void SetSelectDelay(Integer Value) { FSelectDelay = Value; }
  // The nodes marked selected besides (or with) the current node.
  const std::vector<TTreeNode*>& MultiSelection() const { return FSelection; }
  Integer SelectionCount() const { return Integer(FSelection.size()); }
  bool IsMultiSelected(TTreeNode* Node) const;
  TTreeNode* Anchor() const { return FAnchor; }
  void ClearMultiSelection();
  void SetMultiSelection(const std::vector<TTreeNode*>& List, bool KeepCurrent);
  // OnSelectionChanged for Node after SelectDelay.
  void SelectionChanged(TTreeNode* Node);
  bool RubberBandActive() const { return FBandActive; }
  TRect RubberBand() const { return FBandRect; }
  Integer UpdateCount() const { return FUpdateCount; }

  TSelectionChangedEvent OnSelectionChanged;

protected:
  void Delete(TTreeNode* Node) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  void HandleDrag(TDragMessage Msg, const TDragRec& Rec) override;
  // Window notifications this view takes first; true when handled for good.
  virtual bool PreNotify(NMHDR* Header, TMessage& Message);
  void SelectRange(TTreeNode* From, bool ByMouse);
  void PruneNonSiblings(TTreeNode* NewCurrent);
  void LeftButtonDown(TMessage& Message);
  void EndBand(bool Erase);
  void UpdateBand(TPoint Cursor);
  void DrawBand();
  void ShowDropTarget(TTreeNode* Node);

  // Clicking an expand button drops the multiple selection.
  bool FClearOnButton = true;
  // A click on a selected node keeps the multiple selection when a drag follows.
  bool FKeepForDrag = true;
  // The refresh of the source-bound view (Ctrl + numeric-pad multiply sets it too).
  bool FRefreshing = false;

  std::vector<TTreeNode*> FSelection;
  TTreeNode* FAnchor = nullptr;
  TTreeNode* FPendingNode = nullptr;
  TTreeNode* FDropNode = nullptr;
  Integer FUpdateCount = 0;

private:
  void RemoveFromSelection(TTreeNode* Node);
  bool HasSelectionMark(TTreeNode* Node);

  bool FMultiSelect = false;
  bool FSelectOnlySiblings = false;
  Integer FSelectDelay = 100;
  bool FSelectTimer = false;
  Integer FKeyDirection = 0;  // forward 1, backward 2
  bool FRangeOnChange = false;
  bool FAnchorReset = false;
  bool FClickSeen = false;
  bool FClickPending = false;  // a click on a selected node: clear unless a drag follows
  bool FBandActive = false;
  TPoint FBandStart;
  TRect FBandRect;
  TTreeNode* FBandNode = nullptr;
  bool FBandHotTrack = false;
  TCursor FSavedDragCursor = crDrag;
};

// ---------------------------------------------------------------------------
// Owner-drawn list views: flat check boxes drawn by the system in the first
// two state images, a regional-selection switch, and one selection-changed
// event per burst of selection changes.

class TCustomDrawListView;

// A facade over a view's items through which descendants add them by attach mode.
class TDrawListItems : public TPersistent {
  DECLARE_CLASS(TDrawListItems, TPersistent)
  explicit TDrawListItems(TCustomDrawListView* AView = nullptr) : FView(AView) {}
  // From another facade: every item copied in order; else the platform's.
  void Assign(TPersistent* Source) override;

  // naAdd and naAddFirst append, naInsert inserts at Index; other modes nil.
  virtual TListItem* AddItem(Integer Index, const String& Caption, TNodeAttachMode Mode);
  // Caption, data, the image, overlay and state images, sub-items, indent and check state.
  virtual void AssignItem(TListItem* Dest, TListItem* Source);
  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual void Clear();
  virtual void Delete(Integer Index);

  TListItem* Add() { return AddItem(0, String(), naAdd); }
  TListItem* Insert(Integer Index) { return AddItem(Index, String(), naInsert); }
  Integer Count() const;
  TListItem* Item(Integer Index) const;
  TListItems* Items() const;
  TCustomDrawListView* View() const { return FView; }

protected:
  TCustomDrawListView* FView;
};

using TLVSelectionChangedEvent = TMethodEvent<void(TObject* Sender, TListItem* Item)>;

class TCustomDrawListView : public TCustomListView {
  DECLARE_CLASS(TCustomDrawListView, TCustomListView)
  explicit TCustomDrawListView(TComponent* AOwner);
  ~TCustomDrawListView() override;
  void WndProc(TMessage& Message) override;

  // OnSelectionChanged with the item whose selection changed last.
  virtual void DoSelectionChanged();

  bool Regional() const;
  // Sets or clears LVS_EX_REGIONAL alone.
  void SetRegional(bool Value);
  TDrawListItems* DrawItems() const { return FDrawItems; }
  TListItem* PendingItem() const { return FPendingItem; }

  TLVSelectionChangedEvent OnSelectionChanged;

protected:
  void CreateWnd() override;
  void CNNotify(TMessage& Message) override;
  void Delete(TListItem* Item) override;
  // The first two state images become the system's flat check boxes.
  void MakeCheckImages();

  TDrawListItems* FDrawItems;

private:
  void SelectionTimer(TObject* Sender);
  TTimer* FSelectionTimer;
  TListItem* FPendingItem = nullptr;
  bool FAskingImage = false;
};

// Puts the items of View in the order of Wanted, keeping the item objects.
void ReorderListItems(TCustomListView* View, const std::vector<TListItem*>& Wanted);

// Installs the tree unit's keyboard hook once (counted); the views call it.
void DCDTreeUnitStart();
void DCDTreeUnitEnd();
