// The data-aware tree: a tree source over a self-referencing dataset (every
// record has an id and the id of its parent) and the tree view that owns one.
// The source reads children by filtering the dataset on the parent id, keeps
// one key per record id, follows the dataset's cursor and turns inserts, edits
// and deletes made in the dataset into notifications for the views.
#pragma once

#include <functional>

#include "platform/DB.h"
#include "toolkit/DcTree.h"
#include "toolkit/dctslite.h"

#include <set>
#include <unordered_map>

// The key of one record id. The bookmark is only where the record was last
// seen: it is trusted only while the record there still has this id.
class TBookRec : public TObject {
  DECLARE_CLASS(TBookRec, TObject)
  TBookRec() = default;
  TBookmark Bookmark;
  Integer Id = 0;
  Integer ParentId = 0;
  // Its record was deleted: the key stays (views and posted notifications may
  // still name it) but no longer stands for a record.
  bool Dead = false;
};

// The live keys ordered by id; owns them. A search by id goes through a hash
// index, whose cost does not grow with the number of keys.
class TBookList : public TCustomSortedList {
  DECLARE_CLASS(TBookList, TCustomSortedList)
  TBookList() = default;
  ~TBookList() override;
  Integer Compare(Pointer Item1, Pointer Item2) override;
  Integer CompareKey(Pointer Item, Pointer Key) override;
  TBookRec* Find(Integer Id);
  void Insert(TBookRec* Rec);
  // Files a live key under a new id.
  void Refile(TBookRec* Rec, Integer NewId);
  // Takes the key out of the order (it stays owned, as a dead key).
  void Bury(TBookRec* Rec);
  // Frees every key, the dead ones too.
  void ClearKeys();
  Integer DeadCount() const { return Integer(FDead.size()); }

private:
  void Unlist(TBookRec* Rec);
  std::unordered_map<Integer, TBookRec*> FById;
  std::vector<TBookRec*> FDead;
};

class TDCDataSetSource : public TComponentSource {
  DECLARE_CLASS(TDCDataSetSource, TComponentSource)
  explicit TDCDataSetSource(TComponent* AOwner);
  ~TDCDataSetSource() override;

  void Loaded() override;
  void SetRoot(TObject* Value) override;
  void SetCurrent(NativeInt Key) override;
  NativeInt GetCurrent() override;
  void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) override;
  void RenameNode(NativeInt Key, const String& NewText) override;
  void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) override;
  void DeleteAll() override;
  void DeleteNode(NativeInt Key) override;
  bool CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  void MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  bool CanPerform(NativeInt Key, Integer Operation) override;
  void GetItemTexts(NativeInt Key, String& Text) override;
  Integer GetColumnCount() override;
  String GetColumnCaption(Integer Index) override;
  void GetColumnText(NativeInt Key, Integer Index, String& Text) override;
  bool IsActive() override;
  bool HasChildren(NativeInt Key) override;
  NativeInt GetParentKey(NativeInt Key) override;
  TObject* GetObject(NativeInt Key) override { return nullptr; }
  // The current record's node text: the display field, with MultiColumn the
  // other fields after "|".
  virtual String GetNodeText();

  Integer Root() const { return FRootId; }
  void SetRootId(Integer Value);
  TDataSource* Datasource() const { return FDataSource; }
  void SetDatasource(TDataSource* Value);
  const String& DisplayField() const { return FDisplayField; }
  void SetDisplayField(const String& Value);
  const String& RootIndexField() const { return FRootIndexField; }
  void SetRootIndexField(const String& Value);
  const String& ObjectIndexField() const { return FObjectIndexField; }
  void SetObjectIndexField(const String& Value);
  const String& ImageIndexField() const { return FImageIndexField; }
  void SetImageIndexField(const String& Value);
  const String& SelectedIndexField() const { return FSelectedIndexField; }
  void SetSelectedIndexField(const String& Value);
  const String& StateIndexField() const { return FStateIndexField; }
  void SetStateIndexField(const String& Value);
  bool MultiColumn() const { return FMultiColumn; }
  void SetMultiColumn(bool Value);
  // The id the next inserted record gets when it has none (then one more).
  Integer NextObjectIndex() const { return FNextObjectIndex; }
  void SetNextObjectIndex(Integer Value) { FNextObjectIndex = Value; }

  TDataSet* DataSet() const { return FDataSet; }
  // A dataset open with the three fields the tree needs.
  bool Ready();
  // The key of a record id: from the list, else made when the record exists.
  TBookRec* FindOrCreateKey(Integer Id);
  TBookList* Keys() const { return FKeys; }
  // Makes the key's record current, finding it again by id when its bookmark
  // no longer shows it; false (and the key dead) when it is gone.
  bool GotoKey(TBookRec* Key);
  // Re-reads the tree (views rebuild) and shows the current record.
  void Reload();
  // After the dataset read its records again (another program may have
  // renamed, added, moved or deleted some): brings the keys up to date and
  // rebuilds the views, each keeping its selection and expanded nodes where
  // they still exist.
  void Reread();

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // The dataset state an operation changes and puts back, errors included.
  struct Saved {
    String Filter;
    bool Filtered = false;
    TBookmark Position;
  };
  Saved SaveState();
  void RestoreState(const Saved& S, bool Position);
  // Body with the views held, the dataset's filter and position put back after it on every path.
  void Kept(const std::function<void()>& Body);
  // Body on the key's record, the dataset put back after it on every path; false when gone.
  bool AtKey(TBookRec* Key, const std::function<void(const Saved&)>& Body);
  // After an operation of the source's own: the last seen record is the current one.
  void Resync();

  void LoadChildren(Integer ParentId, const TNodeRecProc& Callback);
  void FillImages(TNodeRec& Rec);
  Integer CurrentId();
  Integer CurrentParentId();
  Variant LookupById(Integer Id, const String& ResultField);
  bool IdExists(Integer Id);
  // The ids of the subtree of Id, children first; never Id's own record twice.
  void CollectSubtree(Integer Id, std::vector<Integer>& Order, std::set<Integer>& Seen);
  std::vector<Integer> ChildIds(Integer ParentId);
  void KeyGone(TBookRec* Key);
  void ClearKeys();
  // The parent ids of the records (a record that is its own parent left out),
  // read in one pass while a load runs; HasChildren answers from it until the
  // update ends or the data changes.
  void TakeCensus();
  void DropCensus() {
    FCensus = false;
    FParents.clear();
  }
  void NotifyChanged(TBookRec* Key);
  // An edit has ended: the node of the record edited is brought up to date.
  void TakeEdit();
  void NotifyInserted(Integer Id);
  void NavigateToId(Integer Id);
  bool LastSeenDeleted();

  void LinkEditingChange(TObject* Sender);
  void LinkDataChange(TObject* Sender);
  void LinkActiveChange(TObject* Sender);
  void LinkUpdateData(TObject* Sender) {}
  void TakeDataSet();

  Integer FRootId = -1;
  TDataSource* FDataSource = nullptr;
  String FDisplayField, FRootIndexField, FObjectIndexField;
  String FImageIndexField, FSelectedIndexField, FStateIndexField;
  bool FMultiColumn = false;
  TDataSet* FDataSet = nullptr;
  TFieldDataLink* FLink;
  TBookList* FKeys;
  TBookRec FLastSeen;
  bool FLastSeenValid = false;
  Integer FUpdateCount = 0;
  Integer FDisabled = 0;  // DisableControls of BeginUpdate still to undo
  bool FInserting = false;
  bool FEdited = false;
  // The record whose edit is under way or ended last: the dataset may have
  // moved on before the edit's end is heard.
  TBookmark FEditBookmark;
  Integer FEditId = 0;
  Integer FNextObjectIndex = 0;
  TNodeRec FInsertRec;
  TNodeRec FNavRec;
  bool FCensus = false;
  std::set<Integer> FParents;
};

// A source-bound tree view with a dataset source of its own.
class TDCDBTreeView : public TCustomDcTreeView {
  DECLARE_CLASS(TDCDBTreeView, TCustomDcTreeView)
  explicit TDCDBTreeView(TComponent* AOwner);

  TDCDataSetSource* DataSetSource() const { return FDataSetSource; }
  Integer Root() const { return FDataSetSource->Root(); }
  void SetRoot(Integer Value) { FDataSetSource->SetRootId(Value); }
  TDataSource* Datasource() const { return FDataSetSource->Datasource(); }
  void SetDatasource(TDataSource* Value) { FDataSetSource->SetDatasource(Value); }
  const String& DisplayField() const { return FDataSetSource->DisplayField(); }
  void SetDisplayField(const String& Value) { FDataSetSource->SetDisplayField(Value); }
  const String& RootIndexField() const { return FDataSetSource->RootIndexField(); }
  void SetRootIndexField(const String& Value) { FDataSetSource->SetRootIndexField(Value); }
  const String& ObjectIndexField() const { return FDataSetSource->ObjectIndexField(); }
  void SetObjectIndexField(const String& Value) { FDataSetSource->SetObjectIndexField(Value); }
  const String& ImageIndexField() const { return FDataSetSource->ImageIndexField(); }
  void SetImageIndexField(const String& Value) { FDataSetSource->SetImageIndexField(Value); }
  const String& SelectedIndexField() const { return FDataSetSource->SelectedIndexField(); }
  void SetSelectedIndexField(const String& Value) { FDataSetSource->SetSelectedIndexField(Value); }
  const String& StateIndexField() const { return FDataSetSource->StateIndexField(); }
  void SetStateIndexField(const String& Value) { FDataSetSource->SetStateIndexField(Value); }
  bool MultiColumn() const { return FDataSetSource->MultiColumn(); }
  void SetMultiColumn(bool Value) { FDataSetSource->SetMultiColumn(Value); }
  // The source's small and state images.
  TCustomImageList* SourceImages() const { return FDataSetSource->SmallImages(); }
  void SetSourceImages(TCustomImageList* Value) { FDataSetSource->SetImages(Value); }
  TCustomImageList* SourceStateImages() const { return FDataSetSource->StateImages(); }
  void SetSourceStateImages(TCustomImageList* Value) { FDataSetSource->SetStateImages(Value); }

protected:
  void Loaded() override;

private:
  TDCDataSetSource* FDataSetSource;
};

void RegisterDcDbTreeClasses();
