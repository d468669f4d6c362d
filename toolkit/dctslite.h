// The concrete bases of the toolkit's tree sources: TComponentSource gives
// every operation of the source interface a working default, keeps the root,
// the current key and the image lists and turns edits into notifications;
// TDCPersistentSource adds the name of the root's property whose items form
// the tree.
#pragma once

#include "toolkit/DCGen.h"

#include <vector>

class TComponentSource : public TTreeSource, public IDCMessageAnswer {
  DECLARE_CLASS(TComponentSource, TTreeSource)
  explicit TComponentSource(TComponent* AOwner);
  ~TComponentSource() override;
  void BeforeDestruction() override;

  void SetCurrent(NativeInt Key) override;
  void SetRoot(TObject* Value) override;
  void AddKey(NativeInt Key) override {}
  TCustomImageList* GetLargeImages() override { return FLargeImages; }
  TCustomImageList* GetImages() override { return FSmallImages; }
  TCustomImageList* GetStateImages() override { return FStateImages; }
  void SetLargeImages(TCustomImageList* Value) override;
  void SetImages(TCustomImageList* Value) override;
  void SetStateImages(TCustomImageList* Value) override;
  NativeInt GetCurrent() override { return FCurrent; }
  NativeInt GetRoot() override { return reinterpret_cast<NativeInt>(FRoot); }
  void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) override {}
  void RenameNode(NativeInt Key, const String& NewText) override;
  void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) override {}
  void DeleteAll() override;
  void DeleteNode(NativeInt Key) override;
  bool CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override { return TargetKey != Key; }
  void MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  void BeginUpdate() override {}
  void EndUpdate() override {}
  TObject* GetObject(NativeInt Key) override { return nullptr; }
  bool CanPerform(NativeInt Key, Integer Operation) override { return false; }
  // The class name of the object behind Key without its leading "T".
  void GetItemTexts(NativeInt Key, String& Text) override;
  Integer GetColumnCount() override { return 0; }
  String GetColumnCaption(Integer Index) override { return String(); }
  void GetColumnText(NativeInt Key, Integer Index, String& Text) override { Text.clear(); }
  String GetKeyClassName(NativeInt Key) override;
  bool IsActive() override;
  void ExecuteNode(NativeInt Key) override {}
  TSortType GetSortType() override { return stNone; }
  bool HasChildren(NativeInt Key) override { return false; }
  NativeInt GetParentKey(NativeInt Key) override { return 0; }

  // Every view rebuilds.
  virtual void RefreshViews();
  virtual void ImagesChanged();
  // Announces an item the source made: the insert notification (parent 0 is
  // the root; an empty text is the item's own), then a rename with the text.
  virtual void NotifyInsert(NativeInt Key, NativeInt ParentKey, TNodeAttachMode Mode, const String& Text);

  // Broadcasts reach every source (renames of shown objects and the like).
  void AnswerMessage(TDCMessage& Message) override {}

  TObject* Root() const { return FRoot; }
  NativeInt Current() const { return FCurrent; }
  TCustomImageList* LargeImages() const { return FLargeImages; }
  TCustomImageList* SmallImages() const { return FSmallImages; }
  TCustomImageList* StateImages() const { return FStateImages; }
  const String& Version() const { return FVersion; }
  void SetVersion(const String&) {}

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The root went away: the views empty and the sources hear of it.
  virtual void RootRemoved();

  TObject* FRoot = nullptr;
  TComponent* FRootComponent = nullptr;  // FRoot when it is a component
  NativeInt FCurrent = 0;
  TNodeRec FNavigateRec;

private:
  void SetImageList(TCustomImageList*& Field, TCustomImageList* Value);
  void WatchRoot(bool On);
  void RootFreed(Pointer P);

  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  String FVersion;
  TFreeNotifyProc FRootFreed;
  bool FRootGone = false;
};

class TDCPersistentSource : public TComponentSource {
  DECLARE_CLASS(TDCPersistentSource, TComponentSource)
  explicit TDCPersistentSource(TComponent* AOwner) : TComponentSource(AOwner) {}

  void SetRoot(TObject* Value) override;
  // A parent of 0 is sent as -1 (the item's own key) instead of the root.
  void NotifyInsert(NativeInt Key, NativeInt ParentKey, TNodeAttachMode Mode, const String& Text) override;
  // The root or the property name changed: the descendant reloads.
  virtual void RootChanged() {}

  const String& PropName() const { return FPropName; }
  void SetPropName(const String& Value);

private:
  String FPropName;
};

// A record with these four and every other field zero.
TNodeRec MakeNodeRec(NativeInt Key, NativeInt ParentKey, TTreeSource* Source, const String& Text);
// Posts Rec to every source view (they take it when their queue runs).
void PostNodeRec(TObject* Sender, const TNodeRec& Rec, Integer Code);
// Tells every source that the property PropName of Obj ("Caption", "Text")
// was renamed (message 2026 with a list holding Obj and the property's name),
// last registered first; Obj's designer hears of it.
void BroadcastRename(TObject* Obj, const String& PropName);
