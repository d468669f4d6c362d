// Hierarchical sources for the toolkit's tree and list views (TTreeSource),
// the record they describe items and notifications in (TNodeRec), the
// process-wide list of source views that notifications travel through, and
// the registry of source classes by component class and property.
#pragma once

#include "platform/ComCtrls.h"
#include "platform/DesignIntf.h"
#include "platform/ImgList.h"
#include "platform/TreeView.h"
#include "toolkit/dcsystem.h"

#include <cstdint>
#include <vector>

class TTreeSource;

// One item of a source, or the arguments of a notification.
struct TNodeRec {
  NativeInt Key = 0;        // 0 never names a real item
  NativeInt ParentKey = 0;  // children callback: -1 = the item's own key; insert: where it went
  NativeInt TargetKey = 0;  // move: the item the moved one was placed relative to
  String Text;              // caption, then "|"-separated column texts
  std::int32_t ImageIndex = 0;
  std::int32_t SelectedIndex = 0;
  std::int32_t StateIndex = 0;
  std::int32_t OverlayIndex = 0;
  Pointer Data = nullptr;  // posted: the sending source; delete: non-nil = children only
  TTreeSource* Source = nullptr;
  TNodeAttachMode Mode = naAdd;
  TColor FontColor = 0;
  TFontStyles FontStyle;
};

// What an items-changed notification (tnItemsChanged) carries.
using TNodeRecList = std::vector<TNodeRec>;

// The caption of a record text: the part before the first "|".
String NodeCaption(const String& Text);
// The column texts of a record text, one per line.
String NodeColumns(const String& Text);

// Called once per child; the callee copies what it needs.
using TNodeRecProc = TMethodEvent<void(TNodeRec& Rec)>;

// Operations a view asks about (CanPerform).
constexpr Integer tpRebuild = 0;          // a whole-tree refresh rebuilds (false: patch in place)
constexpr Integer tpDelete = 2;
constexpr Integer tpInsertSibling = 3;
constexpr Integer tpInsertChild = 4;
constexpr Integer tpDrag = 9;
constexpr Integer tpEdit = 10;
constexpr Integer tpPopup = 11;
constexpr Integer tpPopupSource = 12;     // the pop-up edits the source itself
constexpr Integer tpRefreshAfterDelete = 14;

// Notification codes.
constexpr Integer tnItemsChanged = 1;     // Rec is a TList of TNodeRec
constexpr Integer tnRefresh = 2;
constexpr Integer tnDelete = 3;
constexpr Integer tnNavigate = 4;
constexpr Integer tnExpandSelect = 6;
constexpr Integer tnInsert = 7;
constexpr Integer tnMove = 9;
constexpr Integer tnImagesChanged = 122;

// Window message of a posted notification: WParam the ticket, LParam the code.
constexpr UINT DCM_TREESOURCENOTIFY = 2056;
// Broadcasts of the sources.
constexpr Cardinal DCM_OBJECTRENAMED = 2026;
constexpr Cardinal DCM_SOURCEROOTREMOVED = 2050;

// The abstract source: items named by pointer-sized keys, 0 being the root.
class TTreeSource : public TComponent {
  DECLARE_CLASS(TTreeSource, TComponent)
  explicit TTreeSource(TComponent* AOwner) : TComponent(AOwner) {}
  // Notifications it posted and no view has taken yet are dropped.
  void BeforeDestruction() override;

  virtual void SetCurrent(NativeInt Key) = 0;
  virtual void SetRoot(TObject* Root) = 0;
  virtual void AddKey(NativeInt Key) = 0;
  virtual TCustomImageList* GetLargeImages() = 0;
  virtual TCustomImageList* GetImages() = 0;
  virtual TCustomImageList* GetStateImages() = 0;
  virtual void SetLargeImages(TCustomImageList* Value) = 0;
  virtual void SetImages(TCustomImageList* Value) = 0;
  virtual void SetStateImages(TCustomImageList* Value) = 0;
  virtual NativeInt GetCurrent() = 0;
  virtual NativeInt GetRoot() = 0;
  virtual void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) = 0;
  virtual void RenameNode(NativeInt Key, const String& NewText) = 0;
  virtual void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) = 0;
  virtual void DeleteAll() = 0;
  virtual void DeleteNode(NativeInt Key) = 0;
  virtual bool CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) = 0;
  virtual void MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual TObject* GetObject(NativeInt Key) = 0;
  virtual bool CanPerform(NativeInt Key, Integer Operation) = 0;
  virtual void GetItemTexts(NativeInt Key, String& Text) = 0;
  virtual Integer GetColumnCount() = 0;
  virtual String GetColumnCaption(Integer Index) = 0;
  virtual void GetColumnText(NativeInt Key, Integer Index, String& Text) = 0;
  virtual String GetKeyClassName(NativeInt Key) = 0;
  virtual bool IsActive() = 0;
  virtual void ExecuteNode(NativeInt Key) = 0;
  virtual TSortType GetSortType() = 0;
  virtual bool HasChildren(NativeInt Key) = 0;
  virtual NativeInt GetParentKey(NativeInt Key) = 0;
};

// A notifier list whose members are views with windows: besides calling them
// at once (Notify), a record can be posted to each view's window.
//
// A posted record is a copy owned by the list, named by a ticket that travels
// as the message's WParam. A view takes it with TakePosted: a view that left
// the list meanwhile, or a record whose sender was freed, gets nothing; the
// copy goes when every view it was posted to has taken it or left.
class TNotifierListEx : public TNotifierList {
  DECLARE_CLASS(TNotifierListEx, TNotifierList)
  TNotifierListEx() = default;
  ~TNotifierListEx() override;

  // Message DCM_TREESOURCENOTIFY (ticket, Code) to every registered view that
  // has a window, last registered first.
  void PostNotify(TObject* Sender, const TNodeRec& Rec, Integer Code);
  // The record of Ticket for View; false when there is none for it.
  bool TakePosted(TObject* View, WPARAM Ticket, TNodeRec& Rec);
  // Drops what Sender posted (it is going away).
  void DropPostedFrom(TObject* Sender);
  Integer PendingCount() const { return Integer(FPending.size()); }

private:
  struct Posted {
    WPARAM Ticket;
    TObject* Sender;
    TNodeRec Rec;
    std::vector<TObject*> Views;  // not yet taken
  };
  bool IsRegistered(TObject* View) const;
  void Purge();
  std::vector<Posted*> FPending;
  WPARAM FNextTicket = 0;
};

// The list of source views, made on first use.
TNotifierListEx* SourceViews();
// Handlers take (Sender, TNodeRec* as NativeInt, Code).
void NotifySourceViews(TObject* Sender, TNodeRec& Rec, Integer Code);
void PostSourceViews(TObject* Sender, const TNodeRec& Rec, Integer Code);

// ---------------------------------------------------------------------------
// The source class that offers a property of a component class as a tree
// (the tree editor and the component source use it).

struct TTreeSourceClassInfo {
  TClass ComponentClass = nullptr;
  String PropName;  // empty: any property
  TClass SourceClass = nullptr;
  String Caption;
};
void RegisterTreeSourceClass(TClass ComponentClass, const String& PropName, TClass SourceClass,
                             const String& Caption);
// The entry of the nearest registered ancestor of ComponentClass (itself
// first); at each class one naming PropName before one for any property.
// nullptr when none.
const TTreeSourceClassInfo* FindTreeSourceClass(TClass ComponentClass, const String& PropName);
// Every entry, in registration order.
const std::vector<TTreeSourceClassInfo>& TreeSourceClasses();

// ---------------------------------------------------------------------------
// Design-time slots: replaceable procedures through which the toolkit asks
// about components being designed.

// The form designer of a component; nullptr when it is not being designed.
using TGetFormDesignerProc = IDesigner* (*)(TComponent* Component);
extern TGetFormDesignerProc GetFormDesignerProc;
IDesigner* GetComponentFormDesigner(TComponent* Component);
// Tells the designer of Obj's form (when Obj is a component being designed)
// that something changed.
void DesignerModified(TObject* Obj);
