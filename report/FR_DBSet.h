// Report datasets over the platform's datasets, and the blob, bookmark and
// field-name helpers the engine uses on them.
#pragma once

#include "platform/DB.h"
#include "report/FR_DSet.h"

VELTRANE_EXCEPTION(EDSError, Exception);

// Walks a platform dataset, directly or through a data source.
class TfrDBDataSet : public TfrDataset {
  DECLARE_CLASS(TfrDBDataSet, TfrDataset)
  explicit TfrDBDataSet(TComponent* owner);
  ~TfrDBDataSet() override;

  void Init() override;
  void Exit() override;
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  bool AtLast() override;

  // The dataset walked: the data source's when it has one, else DataSet;
  // EDSError "Unable to open dataset " + Name without either.
  TDataSet* GetDataSet() const;
  TDataSet* DataSet() const { return FDataSet; }
  // Each clears the other.
  void SetDataSet(TDataSet* Value);
  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);

  bool OpenDataSource = true;
  bool CloseDataSource = false;
  TNotifyEvent OnOpen, OnClose;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TDataSet* FDataSet = nullptr;
  TDataSource* FDataSource = nullptr;
  TBookmark FBookmark;
  bool FHasBookmark = false;
  bool FEof = false;
};

// Blob, memo, graphic, formatted memo, OLE and typed binary fields.
bool frIsBlob(TField* Field);
// The blob's bytes into a picture, a graphic or a string list.
void frAssignBlobTo(TField* Blob, TPersistent* Obj);
// The blob's bytes into Stream, which is left at position 0.
void frAssignBlobToStream(TField* Blob, TStream* Stream);

// Bookmarks of a platform dataset.
TBookmark frGetBookmark(TDataSet* DataSet);
void frGotoBookmark(TDataSet* DataSet, const TBookmark& Bookmark);
void frFreeBookmark(TDataSet* DataSet, TBookmark& Bookmark);
bool frIsBookmarksEqual(TDataSet* DataSet, const TBookmark& B1, const TBookmark& B2);
// The dataset's field names: its fields, or its field definitions when it
// has no fields.
void frGetFieldNames(TDataSet* DataSet, TStrings* List);

void RegisterDBSetClasses();
