/*
 * Walks the records of a platform dataset for the report engine, and holds the bookmark,
 * field-name and blob helpers used around it. Init opens the dataset and bookmarks the record
 * current at that moment. First and Next measure a range that begins or ends at the current record
 * against that bookmark, so Init must come before the walk and Exit after it. A step moves the
 * platform dataset first and then calls the base class, which counts RecNo and fires the event.
 */
#include "report/FR_DBSet.h"

#include <memory>

#include "platform/Graphics.h"

IMPLEMENT_CLASS(TfrDBDataSet, p) {
  p.Prop("DataSet", &TfrDBDataSet::DataSet, &TfrDBDataSet::SetDataSet);
  p.Prop("DataSource", &TfrDBDataSet::DataSource, &TfrDBDataSet::SetDataSource);
  p.Prop("OpenDataSource", &TfrDBDataSet::OpenDataSource).Default(true);
  p.Prop("CloseDataSource", &TfrDBDataSet::CloseDataSource).Default(false);
  p.Prop("OnOpen", &TfrDBDataSet::OnOpen);
  p.Prop("OnClose", &TfrDBDataSet::OnClose);
}

TfrDBDataSet::TfrDBDataSet(TComponent* owner) : TfrDataset(owner) {}

// Clearing both links takes back the free notifications, so neither component calls an object that
// is gone.
TfrDBDataSet::~TfrDBDataSet() {
  SetDataSet(nullptr);
  SetDataSource(nullptr);
}

void TfrDBDataSet::SetDataSet(TDataSet* Value) {
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  if (FDataSet) {
    FDataSet->FreeNotification(this);
    // The cross-clearing passes nullptr, which skips the other setter's inner block, so the two
    // setters cannot call each other endlessly.
    SetDataSource(nullptr);
  }
}

void TfrDBDataSet::SetDataSource(TDataSource* Value) {
  if (FDataSource) FDataSource->RemoveFreeNotification(this);
  FDataSource = Value;
  if (FDataSource) {
    FDataSource->FreeNotification(this);
    SetDataSet(nullptr);
  }
}

void TfrDBDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TfrDataset::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) FDataSet = nullptr;
  if (AComponent == FDataSource) FDataSource = nullptr;
}

TDataSet* TfrDBDataSet::GetDataSet() const {
  if (FDataSource && FDataSource->DataSet()) return FDataSource->DataSet();
  if (FDataSet) return FDataSet;
  throw EDSError("Unable to open dataset " + Name());
}

void TfrDBDataSet::Init() {
  TDataSet* D = GetDataSet();
  if (OpenDataSource) D->Open();
  // OnOpen runs before the bookmark is taken, so a handler that moves to another record also moves
  // the start of a rbCurrent range.
  OnOpen(this);
  FBookmark = frGetBookmark(D);
  FHasBookmark = true;
  FEof = false;
}

void TfrDBDataSet::Exit() {
  TDataSet* D = GetDataSet();
  if (FHasBookmark) {
    // The user's record is restored only when the range hung on it and the dataset is still open.
    if ((RangeBegin == rbCurrent || RangeEnd == reCurrent) && D->Active()) frGotoBookmark(D, FBookmark);
    frFreeBookmark(D, FBookmark);
    FHasBookmark = false;
  }
  OnClose(this);
  if (CloseDataSource) D->Close();
}

void TfrDBDataSet::First() {
  TDataSet* D = GetDataSet();
  if (RangeBegin == rbFirst) D->First();
  else if (FHasBookmark) frGotoBookmark(D, FBookmark);
  FEof = false;
  TfrDataset::First();
}

void TfrDBDataSet::Next() {
  TDataSet* D = GetDataSet();
  FEof = false;
  if (RangeEnd == reCurrent) {
    // The range ends at the record that was current at Init; a walk from the
    // first record moves on until it reaches it.
    bool AtStart = FHasBookmark && frIsBookmarksEqual(D, frGetBookmark(D), FBookmark);
    if (AtStart || RangeBegin == rbCurrent) {
      // Neither the dataset nor RecNo moves here and OnNext stays silent; FEof alone ends the
      // walk. With the start record third, Next moves from records 1 and 2 and stops here on 3.
      FEof = true;
      return;
    }
  }
  D->Next();
  TfrDataset::Next();
}

void TfrDBDataSet::Prior() {
  GetDataSet()->Prior();
  TfrDataset::Prior();
}

bool TfrDBDataSet::Eof() { return TfrDataset::Eof() || GetDataSet()->Eof() || FEof; }

// Looks ahead on the platform dataset itself instead of through Next and Prior, so OnNext and
// OnPrior do not fire for the trial step.
bool TfrDBDataSet::AtLast() {
  if (Eof()) return true;
  TDataSet* D = GetDataSet();
  // A range that ends at the start record ends after it.
  if (RangeEnd == reCurrent)
    return RangeBegin == rbCurrent || (FHasBookmark && frIsBookmarksEqual(D, frGetBookmark(D), FBookmark));
  // On its last record the platform's dataset stays put and says so, so it
  // steps back only when it moved.
  D->Next();
  if (D->Eof()) return true;
  D->Prior();
  // A count or an end event may close the range earlier.
  ++RecNo;
  // Tests the count as if one step further: with RangeEndCount 5 and RecNo 4, 5 >= 5 makes this
  // the last record. An OnCheckEOF handler sees the raised RecNo while the dataset is back on the
  // current record.
  bool Result = TfrDataset::Eof();
  --RecNo;
  return Result;
}

TBookmark frGetBookmark(TDataSet* DataSet) { return DataSet->GetBookmark(); }

void frGotoBookmark(TDataSet* DataSet, const TBookmark& Bookmark) {
  // An empty bookmark leaves the dataset where it is.
  if (!Bookmark.empty()) DataSet->GotoBookmark(Bookmark);
}

void frFreeBookmark(TDataSet* DataSet, TBookmark& Bookmark) { DataSet->FreeBookmark(Bookmark); }

bool frIsBookmarksEqual(TDataSet* DataSet, const TBookmark& B1, const TBookmark& B2) {
  return DataSet->CompareBookmarks(B1, B2) == 0;
}

void frGetFieldNames(TDataSet* DataSet, TStrings* List) {
  List->Clear();
  if (!DataSet) return;
  if (DataSet->FieldCount() > 0) DataSet->GetFieldNames(List);
  else
    for (Integer I = 0; I < DataSet->FieldDefs()->Count(); ++I) List->Add(DataSet->FieldDefs()->Items(I)->Name());
}

void RegisterDBSetClasses() { RegisterClasses({TfrDBDataSet::StaticClass()}); }

bool frIsBlob(TField* Field) {
  if (!Field) return false;
  switch (Field->DataType()) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return true;
    default: return false;
  }
}

void frAssignBlobToStream(TField* Blob, TStream* Stream) {
  if (!Blob || !Stream) return;
  if (auto* B = dynamic_cast<TBlobField*>(Blob)) {
    B->SaveToStream(Stream);
  } else {
    // A field that is no TBlobField gives the bytes of its text instead.
    String S = Blob->AsString();
    Stream->WriteBuffer(S.data(), Integer(S.size()));
  }
  Stream->SetPosition(0);
}

void frAssignBlobTo(TField* Blob, TPersistent* Obj) {
  if (!Blob || !Obj) return;
  TMemoryStream S;
  frAssignBlobToStream(Blob, &S);
  if (auto* L = dynamic_cast<TStrings*>(Obj)) {
    L->LoadFromStream(&S);
  } else if (auto* P = dynamic_cast<TPicture*>(Obj)) {
    // A picture's bytes are read as a bitmap, whatever graphic the picture held before.
    auto G = std::make_unique<TBitmap>();
    G->LoadFromStream(&S);
    P->SetGraphic(G.get());
  } else if (auto* G = dynamic_cast<TGraphic*>(Obj)) {
    G->LoadFromStream(&S);
  }
}
