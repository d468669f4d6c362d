// A memo source whose text is one field of a dataset's current record: it
// shows the field, puts the dataset into edit state when the text is edited
// and writes the whole text back when the record is posted.
#pragma once

#include "codeedit/dcstring.h"
#include "platform/DB.h"

class TCustomDCMemo;

class TCustomDBMemoSource : public TCustomMemoSource {
  DECLARE_CLASS(TCustomDBMemoSource, TCustomMemoSource)
  explicit TCustomDBMemoSource(TComponent* AOwner);
  ~TCustomDBMemoSource() override;
  void Loaded() override;

  // Edits reach the text only once the field's value shows (loaded).
  bool GetReadOnly() override;
  void BreakLine() override;
  void JoinLines() override;
  void DeleteChars(Integer Count) override;
  bool InsertText(const String& Text) override;
  void NewLine() override;
  void DoModify() override;
  void Reset() override;
  bool ClientMessage(Integer Msg, NativeInt WParam, NativeInt LParam) override;

  // Puts the field's value into the lines when it is not there yet.
  void LoadMemo();

  bool AutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(bool Value);
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  const String& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLink* DataLink() const { return FDataLink; }
  bool Focused() const { return FFocused; }
  bool FieldLoaded() const { return FLoaded; }
  // The editor showing this source and whether it keeps plain text.
  TCustomDCMemo* Control() const;
  bool PlainTextControl() const;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void SetFocused(bool Value);
  bool CanEditField() const;
  // Puts the record into edit state for a change of the text; false when the
  // record stays unedited, so the text must not change either.
  bool StartEdit();
  void MarkModified();
  // Replaces the whole text (undo lists emptied) without counting as an edit.
  void PutText(const String& Text);

  TFieldDataLink* FDataLink;
  bool FAutoDisplay = true;
  bool FFocused = false;
  bool FLoaded = false;
  bool FLoading = false;
  bool FStartingEdit = false;
  bool FImportingRtf = false;
};

class TDBMemoSource : public TCustomDBMemoSource {
  DECLARE_CLASS(TDBMemoSource, TCustomDBMemoSource)
  explicit TDBMemoSource(TComponent* AOwner) : TCustomDBMemoSource(AOwner) {}
};
