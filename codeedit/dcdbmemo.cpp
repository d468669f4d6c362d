/*
 * Moves text both ways between a memo's lines and a field reached through a TFieldDataLink. The
 * link's events drive it: DataChange fills the lines from the field, and UpdateData stores them
 * back. Editing methods first call StartEdit, then the inherited edit, then MarkModified, so the
 * record is in edit state before the text changes. FLoaded tells whether the lines hold the
 * field's value or only a placeholder, and FLoading marks text put in by a load, which must not
 * count as an edit.
 */
#include "codeedit/dcdbmemo.h"

#include "codeedit/dcmemo.h"
#include "platform/WinApi.h"

IMPLEMENT_CLASS(TCustomDBMemoSource, p) {}

IMPLEMENT_CLASS(TDBMemoSource, p) {
  using D = TDBMemoSource;
  // The default given here must match the value set in the constructor, because a property at its
  // default is left out when the component is streamed.
  p.Prop("AutoDisplay", &D::AutoDisplay, &D::SetAutoDisplay).Default(true);
  p.Prop("DataField", &D::DataField, &D::SetDataField);
  p.Prop("DataSource", &D::DataSource, &D::SetDataSource);
}

TCustomDBMemoSource::TCustomDBMemoSource(TComponent* AOwner)
    : TCustomMemoSource(AOwner), FDataLink(new TFieldDataLink) {
  FAutoDisplay = true;
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TDBNotifyEvent(this, &TCustomDBMemoSource::DataChange);
  FDataLink->OnEditingChange = TDBNotifyEvent(this, &TCustomDBMemoSource::EditingChange);
  FDataLink->OnUpdateData = TDBNotifyEvent(this, &TCustomDBMemoSource::UpdateData);
}

TCustomDBMemoSource::~TCustomDBMemoSource() {
  // The handlers go first, so that deleting the link cannot call back into an object already being
  // destroyed.
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnEditingChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  delete FDataLink;
}

void TCustomDBMemoSource::Loaded() {
  TCustomMemoSource::Loaded();
  // At design time the text is filled once more after streaming, when the name and the data
  // properties have been read.
  if (ComponentState().Contains(csDesigning)) DataChange(this);
}

void TCustomDBMemoSource::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMemoSource::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

void TCustomDBMemoSource::SetDataSource(TDataSource* Value) {
  FDataLink->SetDataSource(Value);
  // Asks for the opRemove notice that Notification needs to drop the link's pointer, also when the
  // data source has another owner.
  if (Value) Value->FreeNotification(this);
}

void TCustomDBMemoSource::SetAutoDisplay(bool Value) {
  if (Value == FAutoDisplay) return;
  FAutoDisplay = Value;
  // Switching on loads a waiting field at once; switching off leaves the shown text until the next
  // DataChange.
  if (Value) LoadMemo();
}

TCustomDCMemo* TCustomDBMemoSource::Control() const {
  return TCustomDCMemo::FindBySource(const_cast<TCustomDBMemoSource*>(this));
}

bool TCustomDBMemoSource::PlainTextControl() const {
  TCustomDCMemo* c = Control();
  return !c || c->PlainText();
}

// ---------------------------------------------------------------------------
// Editing

bool TCustomDBMemoSource::GetReadOnly() {
  // An RTF import writes through the ordinary editing methods, so the source must be writable
  // although FLoaded is still false.
  if (FImportingRtf) return false;
  if (ReadOnly() || FDataLink->ReadOnly() || !FLoaded) return true;
  // A browsed record that the first change puts into edit state is open to
  // pasting and replacing as it is to typing.
  if (FDataLink->Editing()) return false;
  TDataSource* ds = FDataLink->DataSource();
  return !(ds && ds->AutoEdit() && FDataLink->CanModify());
}

bool TCustomDBMemoSource::CanEditField() const {
  return FLoaded && !FLoading && !FDataLink->ReadOnly() && !ReadOnly();
}

bool TCustomDBMemoSource::StartEdit() {
  // True here means that no edit state is needed. During an import FLoading is set, and the
  // inherited edit must go on without touching the record.
  if (!CanEditField()) return true;
  // Edit can raise a data change, which would reload the field over the text being edited.
  // DataChange returns at once while this flag is set, so it must be cleared on an exception too.
  FStartingEdit = true;
  bool editing;
  try {
    editing = FDataLink->Edit();
  } catch (...) {
    FStartingEdit = false;
    throw;
  }
  FStartingEdit = false;
  return editing;
}

void TCustomDBMemoSource::MarkModified() {
  if (!CanEditField()) return;
  FDataLink->Modified();
  FLoaded = true;
}

void TCustomDBMemoSource::BreakLine() {
  if ((!FLoaded && !FImportingRtf) || !StartEdit()) return;
  TCustomMemoSource::BreakLine();
  MarkModified();
}

void TCustomDBMemoSource::JoinLines() {
  if ((!FLoaded && !FImportingRtf) || !StartEdit()) return;
  TCustomMemoSource::JoinLines();
  MarkModified();
}

void TCustomDBMemoSource::DeleteChars(Integer Count) {
  if ((!FLoaded && !FImportingRtf) || !StartEdit()) return;
  TCustomMemoSource::DeleteChars(Count);
  MarkModified();
}

bool TCustomDBMemoSource::InsertText(const String& Text) {
  // A single character is treated as a keystroke and checked; longer text, such as a paste, skips
  // these checks.
  if (!FImportingRtf && Text.size() == 1) {
    Char c = Text[0];
    if (!FLoaded) {
      // On a placeholder Enter loads the field, and the keystroke itself is dropped in either
      // case.
      if (c == '\r') LoadMemo();
      return false;
    }
    if (TField* f = Field(); f && !f->IsValidChar(c)) {
      MessageBeep(0);
      return false;
    }
    // The cast matters where Char is signed: byte 0xE9 would compare as -23 and be dropped as a
    // control character.
    if (static_cast<unsigned char>(c) < 32 && c != '\t') return false;
  }
  if (!StartEdit()) return false;
  bool result = TCustomMemoSource::InsertText(Text);
  MarkModified();
  return result;
}

void TCustomDBMemoSource::NewLine() {
  if (!FLoaded) LoadMemo();
  else TCustomMemoSource::NewLine();
}

void TCustomDBMemoSource::DoModify() {
  if (FLoaded && !FImportingRtf) {
    StartEdit();
    MarkModified();
  }
}

void TCustomDBMemoSource::Reset() {
  if (Modified()) FDataLink->Reset();
}

bool TCustomDBMemoSource::ClientMessage(Integer Msg, NativeInt WParam, NativeInt LParam) {
  switch (Msg) {
    case WM_LBUTTONDBLCLK:
      if (!FLoaded) {
        LoadMemo();
        // The double click is used up by loading, so the inherited handling does not run.
        return false;
      }
      break;
    case CM_ENTER: SetFocused(true); break;
    case CM_EXIT:
      // A text too long for its field is not written: it stays in the editor
      // (no reload from the field), and posting says why.
      if (Modified() && !TextTooLongFor(Field(), Lines()->Text()).empty()) {
        // The flag is set directly because SetFocused would reset the link, and that reloads a
        // non-blob field over the unsaved text.
        FFocused = false;
        break;
      }
      // The record gets the text before the focus flag drops.
      FDataLink->UpdateRecord();
      SetFocused(false);
      break;
  }
  return TCustomMemoSource::ClientMessage(Msg, WParam, LParam);
}

// ---------------------------------------------------------------------------
// The field

void TCustomDBMemoSource::PutText(const String& Text) {
  // With FLoading set, CanEditField is false, so replacing the lines neither starts an edit nor
  // marks the link modified.
  FLoading = true;
  try {
    Lines()->SetText(Text);
  } catch (...) {
    FLoading = false;
    throw;
  }
  SetModified(false);
  FLoading = false;
}

void TCustomDBMemoSource::LoadMemo() {
  auto* blob = dynamic_cast<TBlobField*>(Field());
  // Only blob fields are loaded on demand; DataChange fills the others directly.
  if (FLoaded || !blob) return;
  TCustomDCMemo* c = Control();
  if (c && !c->PlainText()) {
    // The field holds RTF (or plain text, which the reader takes as lines).
    String data = blob->AsString();
    TMemoryStream rtf;
    if (!data.empty()) rtf.WriteBuffer(data.data(), static_cast<Integer>(data.size()));
    // FLoading keeps the record out of edit state, while FImportingRtf lets the editing methods
    // run before FLoaded is set and turns off the keystroke checks.
    FLoading = FImportingRtf = true;
    try {
      c->LoadFromRtf(&rtf);
    } catch (...) {
      FLoading = FImportingRtf = false;
      throw;
    }
    FLoading = FImportingRtf = false;
    SetModified(false);
  } else {
    PutText(blob->AsString());
  }
  // Set last, so a load that throws leaves the field marked as not loaded.
  FLoaded = true;
}

void TCustomDBMemoSource::DataChange(TObject*) {
  if (FStartingEdit) return;
  TField* f = Field();
  if (!f) {
    PutText(ComponentState().Contains(csDesigning) ? Name() : String());
    FLoaded = false;
    return;
  }
  if (dynamic_cast<TBlobField*>(f)) {
    // Without AutoDisplay a blob labelled Notes shows as "(Notes)". Text already loaded into a
    // record being edited is not replaced by the placeholder.
    if (!FAutoDisplay && (!FDataLink->Editing() || !FLoaded)) {
      PutText(Format("(%s)", f->DisplayLabel()));
      FLoaded = false;
    } else {
      // LoadMemo returns early when FLoaded is set, so it is cleared to force a fresh read.
      FLoaded = false;
      LoadMemo();
    }
    return;
  }
  // A focused, modifiable field shows its raw text for editing, otherwise its formatted display
  // text.
  PutText(FFocused && FDataLink->CanModify() ? f->Text() : f->DisplayText());
  FLoaded = true;
}

void TCustomDBMemoSource::EditingChange(TObject*) {}

void TCustomDBMemoSource::UpdateData(TObject*) {
  TDataSet* ds = FDataLink->DataSet();
  // An untouched text is not written, and a field can be assigned only while its record is being
  // edited or inserted.
  if (!Modified() || !ds || (ds->State() != dsEdit && ds->State() != dsInsert)) return;
  TCustomDCMemo* c = Control();
  if (c && !c->PlainText() && dynamic_cast<TBlobField*>(Field())) {
    TMemoryStream rtf;
    c->SaveToRtf(&rtf);
    Field()->SetAsString(String(static_cast<const char*>(rtf.Memory()), static_cast<size_t>(rtf.Size())));
  } else {
    String text = Lines()->Text();
    // Refused whole, the text stays in the editor to be shortened.
    String tooLong = TextTooLongFor(Field(), text);
    if (!tooLong.empty()) DatabaseError(tooLong);
    Field()->SetAsString(text);
  }
  // Reached only when the field took the text; an exception above leaves the text marked as
  // modified.
  SetModifiedState(false);
}

void TCustomDBMemoSource::SetFocused(bool Value) {
  if (Value == FFocused) return;
  FFocused = Value;
  // The reset runs DataChange again, which swaps raw and display text to suit the new focus. Blob
  // text does not depend on focus and is left alone.
  if (!dynamic_cast<TBlobField*>(Field())) FDataLink->Reset();
}
