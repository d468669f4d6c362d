/*
 * Gives tree sources their shared behaviour: it holds a root, a current key and image lists, and
 * turns each change into a notification for the views. Keys are object addresses carried as
 * integers, with 0 meaning no item. In the usual edit a descendant changes the real object first
 * and then calls the base method here, which tells the views and marks the root's designer as
 * modified. Whichever way a root's end is reported, it runs through RootRemoved into
 * SetRoot(nullptr), so the views refresh as for any other change of root.
 */
#include "toolkit/dctslite.h"

IMPLEMENT_CLASS(TComponentSource, p) {
  p.Prop("LargeImages", &TComponentSource::LargeImages, &TComponentSource::SetLargeImages);
  p.Prop("SmallImages", &TComponentSource::SmallImages, &TComponentSource::SetImages);
  p.Prop("StateImages", &TComponentSource::StateImages, &TComponentSource::SetStateImages);
  // The setter ignores its argument and the value is not stored.
  p.Prop("Version", &TComponentSource::Version, &TComponentSource::SetVersion).Stored(false);
}

IMPLEMENT_CLASS(TDCPersistentSource, p) {
  p.Prop("PropName", &TDCPersistentSource::PropName, &TDCPersistentSource::SetPropName);
}

TNodeRec MakeNodeRec(NativeInt Key, NativeInt ParentKey, TTreeSource* Source, const String& Text) {
  TNodeRec r;
  r.Key = Key;
  r.ParentKey = ParentKey;
  r.Source = Source;
  r.Text = Text;
  return r;
}

void PostNodeRec(TObject* Sender, const TNodeRec& Rec, Integer Code) { PostSourceViews(Sender, Rec, Code); }

// The list and the name are locals passed by address, so a receiver may read them during the
// broadcast but must not keep the pointers.
void BroadcastRename(TObject* Obj, const String& PropName) {
  TList list;
  list.Add(Obj);
  String name = PropName;
  BroadcastMessage(DCM_OBJECTRENAMED, reinterpret_cast<NativeInt>(&list), reinterpret_cast<NativeInt>(&name));
  DesignerModified(Obj);
}

// ---------------------------------------------------------------------------

TComponentSource::TComponentSource(TComponent* AOwner)
    : TTreeSource(AOwner), FRootFreed(this, &TComponentSource::RootFreed) {
  RegisterAnswer(this);
}

// Leaves the broadcast list while the object is still whole, so that a broadcast sent during
// destruction cannot reach an AnswerMessage whose descendant fields are already gone.
void TComponentSource::BeforeDestruction() {
  UnregisterAnswer(this);
  TTreeSource::BeforeDestruction();
}

TComponentSource::~TComponentSource() {
  UnregisterAnswer(this);
  WatchRoot(false);
}

// Works on the FRoot and FRootComponent pair as it stands. SetRoot therefore calls it with false
// before changing them and with true afterwards; otherwise the old root would keep its
// registration.
void TComponentSource::WatchRoot(bool On) {
  if (!FRoot || FRootGone) return;
  if (FRootComponent) {
    if (On) FRootComponent->FreeNotification(this);
    else FRootComponent->RemoveFreeNotification(this);
  } else if (On) {
    RegisterFreeNotification(FRoot, FRootFreed);
  } else {
    UnregisterFreeNotification(static_cast<Pointer>(FRoot), FRootFreed);
  }
}

// Key 0 clears the current item without telling the views.
void TComponentSource::SetCurrent(NativeInt Key) {
  FCurrent = Key;
  if (!Key) return;
  // The key travels in Current: a view that follows reads GetCurrent.
  FNavigateRec = TNodeRec();
  FNavigateRec.Data = this;
  PostNodeRec(this, FNavigateRec, tnNavigate);
}

void TComponentSource::SetRoot(TObject* Value) {
  if (FRoot == Value) return;
  WatchRoot(false);
  FRoot = Value;
  FRootComponent = dynamic_cast<TComponent*>(Value);
  WatchRoot(true);
  // A source in destruction still swaps its pointers and registrations, but no longer asks the
  // views to rebuild from it.
  if (ComponentState().Contains(csDestroying)) return;
  RefreshViews();
  ImagesChanged();
}

void TComponentSource::RefreshViews() {
  TNodeRec r;
  NotifySourceViews(this, r, tnRefresh);
}

void TComponentSource::ImagesChanged() {
  TNodeRec r;
  NotifySourceViews(this, r, tnImagesChanged);
}

void TComponentSource::SetImageList(TCustomImageList*& Field, TCustomImageList* Value) {
  if (Field == Value) return;
  if (Field) Field->RemoveFreeNotification(this);
  Field = Value;
  if (Value) Value->FreeNotification(this);
  ImagesChanged();
}

void TComponentSource::SetLargeImages(TCustomImageList* Value) { SetImageList(FLargeImages, Value); }
void TComponentSource::SetImages(TCustomImageList* Value) { SetImageList(FSmallImages, Value); }
void TComponentSource::SetStateImages(TCustomImageList* Value) { SetImageList(FStateImages, Value); }

// Changes no object, it just tells the views the new text. Overrides write the text into the item
// first and then call this.
void TComponentSource::RenameNode(NativeInt Key, const String& NewText) {
  TNodeRecList list{MakeNodeRec(Key, 0, nullptr, NewText)};
  SourceViews()->Notify(this, reinterpret_cast<NativeInt>(&list), tnItemsChanged);
  DesignerModified(FRoot);
}

void TComponentSource::DeleteAll() {
  TNodeRec r;
  r.Key = GetRoot();
  r.Data = reinterpret_cast<Pointer>(1);  // children only
  NotifySourceViews(this, r, tnDelete);
  DesignerModified(FRoot);
}

// The key may already be the address of a deleted object, because overrides delete the item before
// calling this. It has to be treated as a plain number from here on.
void TComponentSource::DeleteNode(NativeInt Key) {
  if (!CanPerform(Key, tpDelete)) return;
  FCurrent = 0;
  TNodeRec r;
  r.Key = Key;
  NotifySourceViews(this, r, tnDelete);
  DesignerModified(FRoot);
}

void TComponentSource::MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) { DesignerModified(FRoot); }

void TComponentSource::GetItemTexts(NativeInt Key, String& Text) {
  Text = GetKeyClassName(Key);
  if (!Text.empty() && (Text[0] == 'T' || Text[0] == 't')) Text.erase(0, 1);
}

String TComponentSource::GetKeyClassName(NativeInt Key) {
  if (!Key) return String();
  return reinterpret_cast<TObject*>(Key)->ClassName();
}

// A component root that is being destroyed counts as inactive although FRoot still points to it.
bool TComponentSource::IsActive() {
  if (FRootComponent) return !FRootComponent->ComponentState().Contains(csDestroying);
  return FRoot != nullptr;
}

void TComponentSource::NotifyInsert(NativeInt Key, NativeInt ParentKey, TNodeAttachMode Mode, const String& Text) {
  String text = Text;
  if (text.empty()) GetItemTexts(Key, text);
  TNodeRec r = MakeNodeRec(Key, ParentKey ? ParentKey : GetRoot(), this, text);
  r.Mode = Mode;
  NotifySourceViews(this, r, tnInsert);
  // RenameNode is virtual, so this call also lets the descendant write the text into the new item.
  // It comes after the insert because the views need the node before they can rename it.
  RenameNode(Key, text);
  DesignerModified(FRoot);
}

void TComponentSource::Notification(TComponent* AComponent, TOperation Operation) {
  TTreeSource::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // One list may serve in several roles, so each field is tested on its own.
  if (AComponent == FLargeImages) FLargeImages = nullptr;
  if (AComponent == FSmallImages) FSmallImages = nullptr;
  if (AComponent == FStateImages) FStateImages = nullptr;
  if (FRootComponent && AComponent == FRootComponent) RootRemoved();
}

void TComponentSource::RootFreed(Pointer P) {
  // Component roots are left to Notification. FRootGone then keeps WatchRoot, reached through
  // SetRoot, from unregistering an object that no longer exists.
  if (!FRoot || FRootComponent || P != static_cast<Pointer>(FRoot)) return;
  // Already gone, and its registration with it: only the pointer is left.
  FRootGone = true;
  RootRemoved();
  FRootGone = false;
}

void TComponentSource::RootRemoved() {
  SetRoot(nullptr);
  if (!ComponentState().Contains(csDestroying))
    BroadcastMessage(DCM_SOURCEROOTREMOVED, reinterpret_cast<NativeInt>(this), 0);
}

// ---------------------------------------------------------------------------

void TDCPersistentSource::SetRoot(TObject* Value) {
  if (Root() == Value) return;
  TComponentSource::SetRoot(Value);
  // Called after the base has stored the new root, so the descendant reads the right object from
  // Root().
  RootChanged();
}

void TDCPersistentSource::NotifyInsert(NativeInt Key, NativeInt ParentKey, TNodeAttachMode Mode,
                                       const String& Text) {
  String text = Text;
  if (text.empty()) GetItemTexts(Key, text);
  TNodeRec r = MakeNodeRec(Key, ParentKey ? ParentKey : -1, this, text);
  r.Mode = Mode;
  NotifySourceViews(this, r, tnInsert);
  RenameNode(Key, text);
  DesignerModified(Root());
}

// Root and property name may be set in either order, since each change leads to RootChanged and
// the later one finds both in place.
void TDCPersistentSource::SetPropName(const String& Value) {
  if (FPropName == Value) return;
  FPropName = Value;
  RootChanged();
}
