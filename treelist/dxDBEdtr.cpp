/*
 * Edits a lookup field by typing the start of an entry or by picking it from a drop-down list. The
 * choice is written as a key into the record's key field, and the text shown is read back from the
 * fields. KeyPress finds rows in the lookup dataset while typing; DropDown connects the list to
 * that dataset, and CloseUp takes the key, disconnects the list and stores the key if accepted.
 * The search text and its flag carry over from one key press to the next, and EndSearch resets
 * both.
 */
#include "treelist/dxDBEdtr.h"

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"
#include "treelist/dxExEdtr.h"

#include <algorithm>

// ---- The list ------------------------------------------------------------------

IMPLEMENT_CLASS(TPopupDBLookupListBox, p) {}

void TPopupDBLookupListBox::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  // Border styles are fixed when the window is created, so an existing window has to be made anew.
  if (HandleAllocated()) RecreateWnd();
}

void TPopupDBLookupListBox::CreateParams(TCreateParams& p) {
  TPopupDataList::CreateParams(p);
  if (FFlat) return;
  p.Style = (p.Style & ~WS_BORDER) | WS_DLGFRAME;
  // The extended and class styles are replaced, not added to, so whatever the base class put there
  // is dropped.
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE;
  p.WindowClass.style = CS_SAVEBITS;
}

// ---- The editor ------------------------------------------------------------------

IMPLEMENT_CLASS(TdxInplaceLookupEdit, p) {}

TdxInplaceLookupEdit::TdxInplaceLookupEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
  // A top-level pop-up of its own: it is placed in screen coordinates.
  FListBox = new TPopupDBLookupListBox(nullptr);
  FListBox->SetVisible(false);
  FListBox->OnMouseUp = TMouseEvent(this, &TdxInplaceLookupEdit::ListMouseUp);
  FDataSource = new TDataSource(nullptr);
}

TdxInplaceLookupEdit::~TdxInplaceLookupEdit() {
  // The list has no owner and must be deleted here. It goes before the data source it may still be
  // connected to.
  delete FListBox;
  FListBox = nullptr;
  delete FDataSource;
  FDataSource = nullptr;
}

void TdxInplaceLookupEdit::ListMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button == mbLeft) PopupReleased(FListBox, x, y);
}

void TdxInplaceLookupEdit::EndSearch() {
  FSearching = false;
  FSearchText.clear();
}

// Returns null without a field or with a compound key such as "A;B"; callers then leave the record
// alone.
TField* TdxInplaceLookupEdit::EditableField() {
  TField* field = GetField();
  if (!field) return nullptr;
  // Keys of several fields are not written or read here.
  if (field->KeyFields().find(';') != String::npos || field->LookupKeyFields().find(';') != String::npos)
    return nullptr;
  return field;
}

// Expects a field that passed EditableField, because FieldByName looks up a single name.
Variant TdxInplaceLookupEdit::RecordKeyValue(TField* field) {
  return field->DataSet()->FieldByName(field->KeyFields())->AsVariant();
}

void TdxInplaceLookupEdit::SetValue(const Variant& value) {
  TField* field = EditableField();
  if (!field || !field->DataSet()) return;
  TField* key = field->DataSet()->FieldByName(field->KeyFields());
  if (!key->CanModify()) return;
  // The dataset must be in edit state before the key is assigned. The check above keeps a key that
  // cannot be modified from starting an edit.
  field->DataSet()->Edit();
  if (VarIsNull(value)) key->Clear();
  else key->SetAsVariant(value);
}

void TdxInplaceLookupEdit::ClearValue() {
  TField* field = EditableField();
  if (!field) return;
  SetValue(Null());
  // Read after the key is cleared, so the text shows the field's new state.
  SetText(field->DisplayText());
  EndSearch();
  TdxInplaceDropDownEdit::SelectAll();
}

void TdxInplaceLookupEdit::KeyDown(Word& key, TShiftState shift) {
  // Only the search ends here; Escape still goes on to the base class.
  if (key == VK_ESCAPE) EndSearch();
  TShortCut clear = GetClearKey();
  // A shortcut of 0 means that no clear key is set.
  if (clear != 0 && ShortCut(key, shift) == clear) {
    ClearValue();
    key = 0;
    return;
  }
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}

void TdxInplaceLookupEdit::KeyPress(char& key) {
  TField* field = GetField();
  if (GetReadOnly()) {
    key = 0;
    TdxInplaceDropDownEdit::KeyPress(key);
    return;
  }
  if (!field) {
    TdxInplaceDropDownEdit::KeyPress(key);
    return;
  }
  if (!EditableField()) {
    // Shown, not edited: no text of its own is taken either.
    key = 0;
    MessageBeep(0);
    return;
  }
  // KeyPress can call itself, so the old value is put back, not false; the destructor does it on
  // every way out. While the flag is set, LoadFromContainer keeps the search text, even if writing
  // the key reloads the editor.
  bool outerKeyPress = FInKeyPress;
  FInKeyPress = true;
  struct Restore {
    bool& Flag;
    bool Old;
    ~Restore() { Flag = Old; }
  } restore{FInKeyPress, outerKeyPress};

  TDataSet* lookup = field->LookupDataSet();
  const String resultName = field->LookupResultField();
  TField* result = lookup ? lookup->FindField(resultName) : nullptr;
  const String keyNames = field->LookupKeyFields();
  auto c = static_cast<unsigned char>(key);
  bool rejected = false;
  if (c == 8 && FSearching) {
    // Backspace shortens the search without a new Locate: the found row and its stored key stay,
    // and only the selection grows by one character.
    if (!FSearchText.empty()) FSearchText.pop_back();
    SendMessage(Handle(), EM_SETSEL, WPARAM(FSearchText.size()), -1);
  } else if (c >= 32 && lookup && result) {
    if (!FSearching) {
      FSearching = true;
      FSearchText.clear();
    }
    FSearchText += key;
    SetText(FSearchText);
    if (lookup->Locate(resultName, Variant(FSearchText), TLocateOptions{loCaseInsensitive, loPartialKey})) {
      if (TField* keyField = lookup->FindField(keyNames)) SetValue(keyField->AsVariant());
      SetText(result->DisplayText());
      // Selects the part that was not typed: after "ber" finds "Berlin", the selection starts at 3
      // and covers "lin".
      SendMessage(Handle(), EM_SETSEL, WPARAM(FSearchText.size()), -1);
    } else if (GetImmediateDropDown() && FSearchText.size() > 1) {
      // The character is refused: the previous match is typed again.
      rejected = true;
      // With "Ber" matched, typing "x" gives "Berx": 'r' is kept, the text is cut to "Be", and the
      // nested call adds 'r' and finds "Ber" again. The size test above guarantees that there is a
      // character to repeat.
      char again = FSearchText[FSearchText.size() - 2];
      FSearchText.resize(FSearchText.size() - 2);
      SetText(field->Text());
      KeyPress(again);
    } else {
      // With no match on a first character, or without immediate drop-down, the search is given
      // up, the field's text returns and the list opens for choosing.
      EndSearch();
      SetText(field->Text());
      if (!DroppedDown()) DropDown();
    }
    // After a refused character the nested call has already dealt with the drop-down.
    if (!rejected && GetImmediateDropDown() && !DroppedDown()) {
      DropDown();
      PopupTextChanged(GetText());
    }
  }
  // The text was set above; passing the key on would insert it again.
  key = 0;
}

void TdxInplaceLookupEdit::DropDown() {
  TField* field = EditableField();
  if (GetReadOnly() || !Popup() || !field || field->FieldKind() != fkLookup) return;
  BeforeDropDown();
  TPopupDBLookupListBox* list = FListBox;
  list->SetWidth(Width());
  // Appearance is set only on the editor's own list, not on another popup put in its place.
  if (Popup() == list) {
    if (GetListWidth() > 0) list->SetWidth(GetListWidth());
    list->SetFlat(HasEditBorder());
    list->SetColor(Color());
    list->Font()->Assign(Font());
    list->SetRowCount(GetDropDownRows());
  }
  FDataSource->SetDataSet(field->LookupDataSet());
  // The source is detached while the key and list fields change and attached last, so the list
  // does not work with a half-changed set of fields.
  list->SetListSource(nullptr);
  list->SetKeyField(field->LookupKeyFields());
  String listField = GetListFieldName();
  list->SetListField(listField.empty() ? field->LookupResultField() : listField);
  list->SetListFieldIndex(GetListFieldIndex());
  list->SetListSource(FDataSource);
  // Done before the list is shown, so that it opens at the record's current row.
  SelectRecordKey(field);
  ShowDropDownList(this, list);
  // Without a parent, the control's visibility is the window's.
  list->SetVisible(true);
}

void TdxInplaceLookupEdit::CloseUp(bool accept) {
  if (!DroppedDown()) return;
  EndSearch();
  HideDropDownList(this, FListBox);
  // The key must be read while the list is still connected to its source.
  Variant value = FListBox->KeyValue();
  Disconnect();
  // Called for a cancelled list too; only an accepted one goes on to write the key.
  DoCloseUp(value, accept);
  if (!accept) return;
  SetValue(value);
  if (TField* field = GetField())
    if (GetText() != field->Text()) SetText(field->Text());
}

void TdxInplaceLookupEdit::SelectRecordKey(TField* field) {
  Variant key = RecordKeyValue(field);
  FListBox->SetKeyValue(key);
  // A drop-down list highlights the lookup dataset's row: bring it to the key.
  TDataSet* lookup = FDataSource->DataSet();
  // With a null key or a closed lookup dataset there is no row to look for, and the current one
  // stays.
  if (!lookup || !lookup->Active() || VarIsNull(key)) return;
  // A failed search must not keep the list from opening; it only leaves the row where it was.
  try {
    lookup->Locate(field->LookupKeyFields(), key, TLocateOptions{});
  } catch (const EDatabaseError&) {
  }
}

void TdxInplaceLookupEdit::Disconnect() {
  // The lookup dataset is not scrolled by a closed list.
  FListBox->SetVisible(false);
  FListBox->SetListSource(nullptr);
  FDataSource->SetDataSet(nullptr);
}

void TdxInplaceLookupEdit::HideEdit() {
  // Unlike CloseUp, this stores nothing: hiding the editor abandons the open choice.
  if (DroppedDown()) {
    EndSearch();
    Disconnect();
  }
  TdxInplaceDropDownEdit::HideEdit();
}

// The list follows the key stored in the record, not the text passed in.
void TdxInplaceLookupEdit::PopupTextChanged(const String&) {
  TField* field = EditableField();
  if (field && FListBox && field->DataSet()) SelectRecordKey(field);
}

void TdxInplaceLookupEdit::LoadFromContainer() {
  TdxInplaceDropDownEdit::LoadFromContainer();
  SetPopup(FListBox);
  // A reload outside a key press means that the typed search no longer belongs to what is shown.
  if (!FInKeyPress) EndSearch();
  SetPopupTakesText(GetImmediateDropDown());
}
