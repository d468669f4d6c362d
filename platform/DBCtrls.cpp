/*
 * Binds edit, label, memo, check box, combo, lookup and navigator controls to a dataset through
 * data links. Field values come in by DataChange, which shows them, and go out by UpdateData,
 * which the link's UpdateRecord reaches when the control is left. A user's change first asks the
 * link for edit state with Edit and then marks it with Modified; FLoading tells text shown from
 * the field from text typed. The lookup controls hold a key and a second link to a list dataset,
 * while the navigator calls the dataset itself. Under csPaintCopy a control draws another record's
 * field instead of its window's own content.
 */
#include "platform/DBCtrls.h"

#include <algorithm>

#include "platform/DBConsts.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace {

// Data events reach a control through its link's events; a control going
// away first stops them, so that the link's own teardown calls nobody.
void FreeLink(TFieldDataLink*& link) {
  // The pointer is the owner's member, taken by reference and nulled at the end, so a second call
  // returns here and later tests of the member see that the link is gone.
  if (!link) return;
  link->OnDataChange = nullptr;
  link->OnEditingChange = nullptr;
  link->OnUpdateData = nullptr;
  link->OnActiveChange = nullptr;
  link->SetControl(nullptr);
  delete link;
  link = nullptr;
}

// The field's "focus me" request lands on the control showing it.
void EnsureFocusHook() {
  // The hook is one global shared by the data controls. Whichever is built first installs it, and
  // a hook already set is kept.
  if (FocusDataControl) return;
  FocusDataControl = [](TComponent* c) {
    auto* w = dynamic_cast<TWinControl*>(c);
    // False tells the caller that nothing was focused: the component has no window, or its window
    // cannot take the focus now.
    if (!w || !w->CanFocus()) return false;
    w->SetFocus();
    return true;
  };
}

// A data source reference held by a link: the control hears when it goes.
void LinkDataSource(TComponent* self, TDataLink* link, TDataSource* value) {
  // Setting the same source again must not touch the notifications. Otherwise the old source is
  // released before the link is switched, because afterwards link->DataSource() would name the new
  // one.
  if (value == link->DataSource()) return;
  if (TDataSource* old = link->DataSource()) old->RemoveFreeNotification(self);
  link->SetDataSource(value);
  if (value) value->FreeNotification(self);
}

// A null and an unassigned variant both count as having no key.
bool NullKey(const Variant& v) { return v.IsNull() || v.IsEmpty(); }

// Two missing keys are the same, a missing key and a real one are not: Null against Null gives
// true, Null against 5 gives false. When the comparison of two real keys raises, their texts
// decide.
bool SameKey(const Variant& a, const Variant& b) {
  if (NullKey(a) || NullKey(b)) return NullKey(a) && NullKey(b);
  try {
    return VarSameValue(a, b);
  } catch (const Exception&) {
    return VarToStr(a) == VarToStr(b);
  }
}

// Used by TDBEdit's painted copy and by TDBComboBox when it writes to the field. A case other than
// upper or lower leaves the text as it is.
String ApplyCharCase(const String& s, TEditCharCase cc) {
  if (cc == ecUpperCase) return AnsiUpperCase(s);
  if (cc == ecLowerCase) return AnsiLowerCase(s);
  return s;
}

// What a data control shows in a copy painted for another record (the
// control grid's other panels): its background and the field's text.
void PaintFieldCopy(TWinControl* c, HDC dc, const String& text, TAlignment align, UINT extra) {
  TRect r;
  ::GetClientRect(c->Handle(), &r);
  HBRUSH br = CreateSolidBrush(COLORREF(ColorToRGB(c->Color())));
  FillRect(dc, &r, br);
  DeleteObject(br);
  TRect fr = r;
  // An edit window answers with the rectangle it formats its text in, so the copy's text lands
  // where the live text would. A window that does not know the message leaves fr as the client
  // area.
  SendMessage(c->Handle(), EM_GETRECT, 0, LPARAM(&fr));
  // An empty rectangle would draw nothing, so the client area less one pixel on each side is used:
  // a 100 by 20 client gives 1, 1, 99, 19.
  if (fr.Right <= fr.Left || fr.Bottom <= fr.Top) fr = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  // The device context belongs to the caller. Restoring it takes the control's font back out and
  // undoes the text colour and background mode.
  int saved = SaveDC(dc);
  SelectObject(dc, c->Font()->Handle());
  SetTextColor(dc, COLORREF(ColorToRGB(c->Enabled() ? c->Font()->Color() : clGrayText)));
  SetBkMode(dc, TRANSPARENT);
  // DT_NOPREFIX shows an ampersand in the data as it is instead of underlining the next letter.
  // The caller's extra flags decide between a single line and word wrap.
  UINT flags = DT_NOPREFIX | extra | (align == taRightJustify ? DT_RIGHT : align == taCenter ? DT_CENTER : DT_LEFT);
  DrawText(dc, text.c_str(), int(text.size()), &fr, flags);
  RestoreDC(dc, saved);
}

// True for a paint that brings its own device context while csPaintCopy is set: WM_PRINTCLIENT, or
// WM_PAINT with the context in WParam. An ordinary WM_PAINT has WParam 0 and goes the usual way.
bool PaintCopyMessage(TControl* c, const TMessage& m) {
  return c->ControlState().Contains(csPaintCopy) &&
         (m.Msg == WM_PRINTCLIENT || (m.Msg == WM_PAINT && m.WParam != 0));
}

// Navigation keys typed in a control on a control grid's panel move the grid.
bool PassChildKey(TControl* c, TMessage& m) {
  // The parent's answer becomes this message's result and true tells the caller to stop. Without a
  // parent the message stays with the control's own dispatch.
  if (m.Msg != CM_CHILDKEY || !c->Parent()) return false;
  m.Result = c->Parent()->Perform(CM_CHILDKEY, m.WParam, m.LParam);
  return true;
}

}  // namespace

// ===========================================================================
// TFieldControl

template <class Base>
TFieldControl<Base>::TFieldControl(TComponent* owner) : Base(owner), FDataLink(new TFieldDataLink) {
  // Marks the control as one that may be painted as a copy for another record; the Dispatch
  // overrides and TDBText's GetTextValue below supply that record's content.
  this->FControlStyle << csReplicatable;
  FDataLink->SetControl(this);
}

// The link goes while this part of the object still exists, so its teardown cannot reach a
// half-destroyed control.
template <class Base>
TFieldControl<Base>::~TFieldControl() {
  FreeLink(FDataLink);
}

template <class Base>
void TFieldControl<Base>::SetDataSource(TDataSource* value) {
  LinkDataSource(this, FDataLink, value);
}

template <class Base>
void TFieldControl<Base>::Notification(TComponent* c, TOperation op) {
  Base::Notification(c, op);
  // The link may already be gone when a removal is announced, so it is tested before DataSource()
  // is asked. Dropping the source here keeps the link from holding a pointer to a freed component.
  if (op == opRemove && FDataLink && c == DataSource()) SetDataSource(nullptr);
}

// The member bodies live in this source file, so each base that other files use needs its
// instantiation here. A control on a new base would otherwise compile there and fail to link.
template class TFieldControl<TCustomMaskEdit>;
template class TFieldControl<TCustomLabel>;
template class TFieldControl<TCustomMemo>;
template class TFieldControl<TCustomCheckBox>;
template class TFieldControl<TCustomComboBox>;

template <class Base>
TFieldEdit<Base>::TFieldEdit(TComponent* owner) : TFieldControl<Base>(owner) {
  // The three events are bound once for both edits. TDBEdit and TDBMemo bring their own DataChange
  // and UpdateData, while EditingChange is shared.
  EnsureFocusHook();
  TFieldDataLink* link = this->FDataLink;
  link->OnDataChange = TDBNotifyEvent(this, &TFieldEdit::DataChange);
  link->OnEditingChange = TDBNotifyEvent(this, &TFieldEdit::EditingChange);
  link->OnUpdateData = TDBNotifyEvent(this, &TFieldEdit::UpdateData);
}

template <class Base>
void TFieldEdit<Base>::Dispatch(TMessage& m) {
  // Cut, paste, clear and undo can arrive from a menu with no key pressed, so they ask for edit
  // state here. If it is refused the message is dropped and the text stays unchanged.
  switch (m.Msg) {
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      if (!this->FDataLink->Edit()) return;
      break;
    case CM_GETDATALINK:
      // Hands out the link itself, so a container can find it without knowing the control's class.
      // The link stays owned by the control.
      m.Result = LRESULT(this->FDataLink);
      return;
  }
  Base::Dispatch(m);
}

template <class Base>
void TFieldEdit<Base>::SetReadOnly(bool value) {
  this->FDataLink->SetReadOnly(value);
  // The window's read-only state is derived from the link, so it is worked out again at once
  // instead of at the next data event.
  EditingChange(this);
}

template <class Base>
void TFieldEdit<Base>::Loaded() {
  Base::Loaded();
  // Properties arrive one by one from the form description. Once they are all set the field is
  // shown, whatever order they came in.
  DataChange(this);
}

template <class Base>
void TFieldEdit<Base>::EditingChange(TObject*) {
  // Typing in browse state asks for edit state first (KeyPress).
  TFieldDataLink* link = this->FDataLink;
  // In browse state on a field that can be modified this gives false, so the user may start
  // typing. A read-only link, or a field that is neither being edited nor modifiable, gives true.
  bool ro = link->ReadOnly() || !(link->Editing() || link->CanModify());
  if (Base::ReadOnly() != ro) Base::SetReadOnly(ro);
}

template <class Base>
void TFieldEdit<Base>::Change() {
  // The field's own text being shown is not the user's change.
  if (!FLoading && this->FDataLink && this->FDataLink->Editing()) this->FDataLink->Modified();
  // Runs for loaded text as well, so the base class sees a text change whichever side it came
  // from.
  Base::Change();
}

template <class Base>
void TFieldEdit<Base>::KeyDown(Word& key, TShiftState shift) {
  // The base goes first, so a key cleared there is not acted on. Delete and Shift+Insert bring no
  // character to KeyPress and must ask for edit state here; a zeroed key keeps the window from
  // changing the text.
  Base::KeyDown(key, shift);
  if ((key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) && !this->FDataLink->Edit()) key = 0;
}

template class TFieldEdit<TCustomMaskEdit>;
template class TFieldEdit<TCustomMemo>;

// ===========================================================================
// TDBEdit

IMPLEMENT_CLASS(TDBEdit, p) {
  p.Prop("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField);
  p.Prop("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource);
  p.Prop("ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly).Default(false);
  p.Prop("AutoSelect", &TDBEdit::AutoSelect, &TDBEdit::SetAutoSelect).Default(true);
  p.Prop("AutoSize", &TDBEdit::AutoSize, &TDBEdit::SetAutoSize).Default(true);
  p.Prop("BorderStyle", &TDBEdit::BorderStyle, &TDBEdit::SetBorderStyle).Default(bsSingle);
  p.Prop("CharCase", &TDBEdit::CharCase, &TDBEdit::SetCharCase).Default(ecNormal);
  p.Prop("MaxLength", &TDBEdit::MaxLength, &TDBEdit::SetMaxLength).Default(0);
  p.Prop("PasswordChar", &TDBEdit::PasswordChar, &TDBEdit::SetPasswordChar).Default(char(0));
  p.Prop("TabStop", &TDBEdit::TabStop, &TDBEdit::SetTabStop).Default(true);
  p.Prop("TabOrder", &TDBEdit::TabOrder, &TDBEdit::SetTabOrder);
  // The event is inherited, so the address of the member has the base class in its type. The cast
  // turns it into a member of this class, as the other arguments of Prop are; the events below
  // need the same.
  p.Prop("OnChange", static_cast<decltype(TDBEdit::OnChange) TDBEdit::*>(&TDBEdit::OnChange));
  p.Prop("OnEnter", static_cast<decltype(TDBEdit::OnEnter) TDBEdit::*>(&TDBEdit::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TDBEdit::OnExit) TDBEdit::*>(&TDBEdit::OnExit));
  p.Prop("OnKeyDown", static_cast<decltype(TDBEdit::OnKeyDown) TDBEdit::*>(&TDBEdit::OnKeyDown));
  p.Prop("OnKeyPress", static_cast<decltype(TDBEdit::OnKeyPress) TDBEdit::*>(&TDBEdit::OnKeyPress));
  p.Prop("OnKeyUp", static_cast<decltype(TDBEdit::OnKeyUp) TDBEdit::*>(&TDBEdit::OnKeyUp));
}

TDBEdit::TDBEdit(TComponent* owner) : TFieldEdit(owner) {
  // a data source that opens or closes changes what the field can take
  FDataLink->OnActiveChange = TDBNotifyEvent(this, &TDBEdit::EditingChange);
}

void TDBEdit::DataChange(TObject*) {
  // Data events and property setters can call this when there is no link.
  if (!FDataLink) return;
  String text;
  if (TField* f = FDataLink->Field()) {
    // A field without a mask leaves the edit's own mask alone, and an equal mask is not set again.
    if (!f->EditMask().empty() && EditMask() != f->EditMask()) SetEditMask(f->EditMask());
    // A string field keeps only Size characters: typing stops there rather
    // than the post cutting the text.
    if (MaxLength() == 0 && dynamic_cast<TStringField*>(f) && !ComponentState().Contains(csDesigning))
      SetMaxLength(f->Size());
    // Text is the form meant for editing, DisplayText the one formatted for reading. CM_ENTER and
    // CM_EXIT change FFocused and call this method again to swap them.
    text = FFocused && FDataLink->CanModify() ? f->Text() : f->DisplayText();
  } else if (ComponentState().Contains(csDesigning)) {
    text = Name();
  }
  // Setting the text runs Change, which would mark the record as modified by the user. The flag
  // must be cleared on an exception too, or later typing would no longer be marked.
  FLoading = true;
  try {
    // A data event that brings the text already shown leaves the window alone, and with it the
    // caret and selection. Starting an edit raises such an event in the middle of typing.
    if (GetText() != text) SetEditText(text);
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
  EditingChange(this);
}

void TDBEdit::UpdateData(TObject*) {
  // The checks come before the write: an incomplete mask raises here, a text too long raises
  // below, and in both cases the field keeps its value. The exception travels through UpdateRecord
  // to whoever asked for it.
  ValidateEdit();
  if (TField* f = FDataLink->Field()) {
    // Refused whole rather than cut: the text stays in the edit to be shortened.
    if (String tooLong = TextTooLongFor(f, GetText()); !tooLong.empty()) DatabaseError(tooLong);
    f->SetText(GetText());
  }
}

void TDBEdit::KeyPress(char& key) {
  TCustomMaskEdit::KeyPress(key);
  // A plain char may be signed, which would make accented letters negative and have them taken for
  // control keys. The byte 0xE9 is -23 as signed but 233 here, so it passes the test for 32 and
  // up.
  auto c = static_cast<unsigned char>(key);
  // A character the field cannot take is refused before edit state is asked for, so a wrong key
  // does not put the dataset into edit.
  if (c >= 32 && FDataLink->Field() && !FDataLink->Field()->IsValidChar(key)) {
    MessageBeep(0);
    key = 0;
    return;
  }
  // Besides printable characters, backspace (8), Ctrl+V (0x16) and Ctrl+X (0x18) change the text
  // and need edit state. Ctrl+C is not among them, so copying works on a record that cannot be
  // edited.
  if (c >= 32 || key == 8 || key == 0x16 || key == 0x18) {
    if (!FDataLink->Edit()) key = 0;
  } else if (key == 27) {
    FDataLink->Reset();
    SelectAll();
    key = 0;
  } else if (key == 13) {
    // Enter writes the text to the field without posting the record. The key is cleared even when
    // nothing is being edited, since a single-line edit window would beep at it.
    if (FDataLink->Editing()) {
      FDataLink->UpdateRecord();
      SelectAll();
    }
    key = 0;
  }
}

// The window holds the current record's text, so the copy is built from the field. What the window
// does by itself has to be repeated: the letter case, and the password character, which turns
// "abc" into "***" when it is an asterisk.
void TDBEdit::PaintCopy(HDC dc) {
  TField* f = FDataLink->Field();
  String text = f ? ApplyCharCase(f->DisplayText(), CharCase()) : String();
  if (PasswordChar() && !text.empty()) text.assign(text.size(), PasswordChar());
  PaintFieldCopy(this, dc, text, f ? f->Alignment() : taLeftJustify, DT_SINGLELINE);
}

void TDBEdit::Dispatch(TMessage& m) {
  // Tested before the other messages: a copy is drawn completely from the field, and the window's
  // own painting would show the current record's text.
  if (PaintCopyMessage(this, m)) {
    PaintCopy(HDC(m.WParam));
    return;
  }
  if (PassChildKey(this, m)) return;
  switch (m.Msg) {
    case CM_ENTER:
      // Set before DataChange, which reads it to choose the text. A field that cannot be modified
      // shows DisplayText with or without the focus, so it needs no refresh.
      FFocused = true;
      if (FDataLink->CanModify()) DataChange(this);
      break;
    case CM_EXIT:
      // A text too long for its field is not written on the way out (which
      // would keep the focus from the navigator's Cancel): posting says why.
      if (TField* f = FDataLink->Field(); f && FDataLink->Editing() && !TextTooLongFor(f, GetText()).empty()) {
        FFocused = false;
        break;
      }
      // A refused value puts the focus back with the text selected, and the exception goes on. The
      // base then does not see CM_EXIT, and FFocused stays true because the edit has not really
      // been left.
      try {
        FDataLink->UpdateRecord();
      } catch (...) {
        SelectAll();
        if (CanFocus()) SetFocus();
        throw;
      }
      // Cleared first, so that DataChange brings back the text formatted for reading.
      FFocused = false;
      DataChange(this);
      break;
  }
  TFieldEdit::Dispatch(m);
}

// ===========================================================================
// TDBText

IMPLEMENT_CLASS(TDBText, p) {
  p.Prop("DataField", &TDBText::DataField, &TDBText::SetDataField);
  p.Prop("DataSource", &TDBText::DataSource, &TDBText::SetDataSource);
  p.Prop("Alignment", &TDBText::Alignment, &TDBText::SetAlignment).Default(taLeftJustify);
  // The constructor sets the same value, so a new label and the default named here agree. Change
  // one with the other.
  p.Prop("AutoSize", &TDBText::AutoSize, &TDBText::SetAutoSize).Default(false);
  p.Prop("Layout", &TDBText::Layout, &TDBText::SetLayout).Default(tlTop);
  p.Prop("Transparent", &TDBText::Transparent, &TDBText::SetTransparent).Default(false);
  p.Prop("WordWrap", &TDBText::WordWrap, &TDBText::SetWordWrap).Default(false);
}

TDBText::TDBText(TComponent* owner) : TFieldControl(owner) {
  SetAutoSize(false);
  // An ampersand in the data is shown as a character and not taken as the mark of a shortcut
  // letter.
  SetShowAccelChar(false);
  FDataLink->OnDataChange = TDBNotifyEvent(this, &TDBText::DataChange);
}

String TDBText::GetTextValue() {
  // Read at paint time, so a copy painted for another record shows that record's value.
  if (FDataLink) {
    if (TField* f = FDataLink->Field()) return f->DisplayText();
    if (ComponentState().Contains(csDesigning)) return Name();
    // Connected to a source but with no field to show, the label is blank; its own caption appears
    // when there is no source at all.
    if (FDataLink->DataSource()) return "";
  }
  return TCustomLabel::GetTextValue();
}

void TDBText::DataChange(TObject*) {
  // The label keeps no text of its own, since GetTextValue reads the field each time. A data event
  // therefore needs a new size, if the label sizes itself, and a repaint.
  if (AutoSize()) AdjustBounds();
  Invalidate();
}

// ===========================================================================
// TDBMemo

IMPLEMENT_CLASS(TDBMemo, p) {
  p.Prop("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField);
  p.Prop("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource);
  p.Prop("ReadOnly", &TDBMemo::ReadOnly, &TDBMemo::SetReadOnly).Default(false);
  p.Prop("Alignment", &TDBMemo::Alignment, &TDBMemo::SetAlignment).Default(taLeftJustify);
  p.Prop("BorderStyle", &TDBMemo::BorderStyle, &TDBMemo::SetBorderStyle).Default(bsSingle);
  p.Prop("MaxLength", &TDBMemo::MaxLength, &TDBMemo::SetMaxLength).Default(0);
  p.Prop("ScrollBars", &TDBMemo::ScrollBars, &TDBMemo::SetScrollBars).Default(ssNone);
  p.Prop("TabStop", &TDBMemo::TabStop, &TDBMemo::SetTabStop).Default(true);
  p.Prop("TabOrder", &TDBMemo::TabOrder, &TDBMemo::SetTabOrder);
  p.Prop("WantReturns", &TDBMemo::WantReturns, &TDBMemo::SetWantReturns).Default(true);
  p.Prop("WantTabs", &TDBMemo::WantTabs, &TDBMemo::SetWantTabs).Default(false);
  p.Prop("WordWrap", &TDBMemo::WordWrap, &TDBMemo::SetWordWrap).Default(true);
  p.Prop("OnChange", static_cast<decltype(TDBMemo::OnChange) TDBMemo::*>(&TDBMemo::OnChange));
  p.Prop("OnEnter", static_cast<decltype(TDBMemo::OnEnter) TDBMemo::*>(&TDBMemo::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TDBMemo::OnExit) TDBMemo::*>(&TDBMemo::OnExit));
}

TDBMemo::TDBMemo(TComponent* owner) : TFieldEdit(owner) {}

void TDBMemo::DataChange(TObject*) {
  if (!FDataLink) return;
  String text;
  // A blob is read as a whole string, which matches SetAsString in UpdateData and the painted copy
  // in Dispatch. Other fields go through Text and SetText.
  if (TField* f = FDataLink->Field())
    text = f->IsBlob() ? f->AsString() : f->Text();
  else if (ComponentState().Contains(csDesigning))
    text = Name();
  // As in TDBEdit, the flag keeps the field's own text from counting as typing and is cleared on
  // both ways out.
  FLoading = true;
  try {
    if (GetText() != text) SetText(text);
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
  EditingChange(this);
}

void TDBMemo::UpdateData(TObject*) {
  if (TField* f = FDataLink->Field()) {
    // The length check is for fields that are not blobs; a blob takes the whole text.
    if (f->IsBlob()) {
      f->SetAsString(GetText());
    } else {
      if (String tooLong = TextTooLongFor(f, GetText()); !tooLong.empty()) DatabaseError(tooLong);
      f->SetText(GetText());
    }
  }
}

void TDBMemo::KeyPress(char& key) {
  TCustomMemo::KeyPress(key);
  auto c = static_cast<unsigned char>(key);
  // Enter (13) and line feed (10) are text in a memo, so they ask for edit state like a letter. In
  // TDBEdit Enter writes to the field instead.
  if (c >= 32 || key == 8 || key == 13 || key == 10 || key == 0x16 || key == 0x18) {
    if (!FDataLink->Edit()) key = 0;
  } else if (key == 27) {
    FDataLink->Reset();
    key = 0;
  }
}

void TDBMemo::Dispatch(TMessage& m) {
  // The text comes from the field as in DataChange, except that a field other than a blob gives
  // its display form. Without word wrap the text breaks where it has line breaks of its own.
  if (PaintCopyMessage(this, m)) {
    TField* f = FDataLink->Field();
    String text = f ? (f->IsBlob() ? f->AsString() : f->DisplayText()) : String();
    PaintFieldCopy(this, HDC(m.WParam), text, Alignment(), WordWrap() ? DT_WORDBREAK : 0);
    return;
  }
  if (m.Msg == CM_EXIT) {
    // As the edit's: a text too long is left unwritten on the way out.
    TField* f = FDataLink->Field();
    if (f && FDataLink->Editing() && !TextTooLongFor(f, GetText()).empty()) {
      TFieldEdit::Dispatch(m);
      return;
    }
    // On failure the focus returns and the exception leaves before the base sees CM_EXIT. Unlike
    // the edit, the memo keeps its selection.
    try {
      FDataLink->UpdateRecord();
    } catch (...) {
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  TFieldEdit::Dispatch(m);
}

// ===========================================================================
// TDBCheckBox

IMPLEMENT_CLASS(TDBCheckBox, p) {
  p.Prop("DataField", &TDBCheckBox::DataField, &TDBCheckBox::SetDataField);
  p.Prop("DataSource", &TDBCheckBox::DataSource, &TDBCheckBox::SetDataSource);
  p.Prop("ReadOnly", &TDBCheckBox::ReadOnly, &TDBCheckBox::SetReadOnly).Default(false);
  // The test in Stored compares with "True", the word for which nothing needs storing.
  // ValueUnchecked does the same with "False".
  p.Prop("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked)
      .Stored([](TDBCheckBox* c) { return c->ValueChecked() != "True"; });
  p.Prop("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked)
      .Stored([](TDBCheckBox* c) { return c->ValueUnchecked() != "False"; });
  p.Prop("Alignment", &TDBCheckBox::Alignment, &TDBCheckBox::SetAlignment).Default(taRightJustify);
  p.Prop("AllowGrayed", &TDBCheckBox::AllowGrayed, &TDBCheckBox::SetAllowGrayed).Default(false);
  p.Prop("TabStop", &TDBCheckBox::TabStop, &TDBCheckBox::SetTabStop).Default(true);
  p.Prop("TabOrder", &TDBCheckBox::TabOrder, &TDBCheckBox::SetTabOrder);
  p.Prop("OnEnter", static_cast<decltype(TDBCheckBox::OnEnter) TDBCheckBox::*>(&TDBCheckBox::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TDBCheckBox::OnExit) TDBCheckBox::*>(&TDBCheckBox::OnExit));
}

// There is no event for a change of edit state: the box is not switched to read-only, and Toggle
// asks for edit state when the user acts.
TDBCheckBox::TDBCheckBox(TComponent* owner) : TFieldControl(owner) {
  EnsureFocusHook();
  FDataLink->OnDataChange = TDBNotifyEvent(this, &TDBCheckBox::DataChange);
  FDataLink->OnUpdateData = TDBNotifyEvent(this, &TDBCheckBox::UpdateData);
}

void TDBCheckBox::SetValueChecked(const String& value) {
  // New words can give the same field value another state, so the box is worked out again at once;
  // SetValueUnchecked does so for the same reason.
  FValueCheck = value;
  DataChange(this);
}

void TDBCheckBox::SetValueUnchecked(const String& value) {
  FValueUncheck = value;
  DataChange(this);
}

namespace {
// Whether text is one of the ";"-separated words of values (case-insensitive).
bool ValueMatch(const String& values, const String& text) {
  // With values "Yes; Y;1" and text "y" the words tried are "Yes" and then "Y", which matches.
  // Blanks around a word are trimmed. An empty list still yields one empty word, so it matches an
  // empty text.
  size_t start = 0;
  for (;;) {
    size_t end = values.find(';', start);
    String word = Trim(values.substr(start, end == String::npos ? String::npos : end - start));
    if (AnsiCompareText(word, text) == 0) return true;
    if (end == String::npos) return false;
    start = end + 1;
  }
}
// The first word is the one written to the field: "Yes;Y" gives "Yes". Without a semicolon, find
// returns npos and substr takes the whole string.
String FirstValue(const String& values) { return Trim(values.substr(0, values.find(';'))); }
}  // namespace

// Reads the field at the moment of the call, so it serves DataChange and the painting of another
// record alike. A missing field, a null and a text found in neither list give the grayed state. A
// boolean field ignores the word lists, and a word in both lists counts as checked.
TCheckBoxState TDBCheckBox::FieldState() {
  TField* f = FDataLink ? FDataLink->Field() : nullptr;
  if (!f || f->IsNull()) return cbGrayed;
  if (f->DataType() == ftBoolean) return f->AsBoolean() ? cbChecked : cbUnchecked;
  String text = f->Text();
  if (ValueMatch(FValueCheck, text)) return cbChecked;
  if (ValueMatch(FValueUncheck, text)) return cbUnchecked;
  return cbGrayed;
}

void TDBCheckBox::DataChange(TObject*) { SetState(FieldState()); }

void TDBCheckBox::UpdateData(TObject*) {
  TField* f = FDataLink->Field();
  if (!f) return;
  // The reverse of FieldState: grayed is written as null, a boolean directly, and other types as
  // the first word of the matching list.
  if (State() == cbGrayed) {
    f->Clear();
  } else if (f->DataType() == ftBoolean) {
    f->SetAsBoolean(Checked());
  } else {
    f->SetText(FirstValue(Checked() ? FValueCheck : FValueUncheck));
  }
}

void TDBCheckBox::Toggle() {
  // Edit state comes before the change. Entering it can show the field again, which would wipe out
  // a state already toggled, and a refusal leaves the box as it was. Modified then marks the new
  // state for UpdateRecord.
  if (FDataLink->Edit()) {
    TCustomCheckBox::Toggle();
    FDataLink->Modified();
  }
}

void TDBCheckBox::KeyPress(char& key) {
  TCustomCheckBox::KeyPress(key);
  // Space and backspace ask for edit state, Escape resets the link. The key itself is passed on
  // unchanged in each case.
  if (key == ' ' || key == 8) {
    FDataLink->Edit();
  } else if (key == 27) {
    FDataLink->Reset();
  }
}

void TDBCheckBox::Dispatch(TMessage& m) {
  if (PaintCopyMessage(this, m) && HandleAllocated()) {
    // The button draws the other record's state; its own comes back untold.
    LRESULT own = SendMessage(Handle(), BM_GETCHECK, 0, 0);
    // Sent straight to the button, so neither the control's state nor its link learns of it. The
    // cast relies on the states having the button's own numbers: 0 unchecked, 1 checked, 2 grayed.
    SendMessage(Handle(), BM_SETCHECK, WPARAM(FieldState()), 0);
    TCustomCheckBox::Dispatch(m);
    SendMessage(Handle(), BM_SETCHECK, WPARAM(own), 0);
    return;
  }
  if (PassChildKey(this, m)) return;
  switch (m.Msg) {
    case CM_EXIT:
      // Writes the state on the way out. If that fails the focus returns and the base does not see
      // the exit.
      try {
        FDataLink->UpdateRecord();
      } catch (...) {
        if (CanFocus()) SetFocus();
        throw;
      }
      break;
    case CM_GETDATALINK:
      m.Result = LRESULT(FDataLink);
      return;
  }
  TCustomCheckBox::Dispatch(m);
}

// ===========================================================================
// TDBComboBox

IMPLEMENT_CLASS(TDBComboBox, p) {
  p.Prop("DataField", &TDBComboBox::DataField, &TDBComboBox::SetDataField);
  p.Prop("DataSource", &TDBComboBox::DataSource, &TDBComboBox::SetDataSource);
  p.Prop("ReadOnly", &TDBComboBox::ReadOnly, &TDBComboBox::SetReadOnly).Default(false);
  p.Prop("CharCase", &TDBComboBox::CharCase, &TDBComboBox::SetCharCase).Default(ecNormal);
  p.Prop("DropDownCount", &TDBComboBox::DropDownCount, &TDBComboBox::SetDropDownCount).Default(8);
  p.Prop("ItemHeight", &TDBComboBox::ItemHeight, &TDBComboBox::SetItemHeight).Default(16);
  p.Prop("Items", &TDBComboBox::Items, &TDBComboBox::SetItems);
  p.Prop("MaxLength", &TDBComboBox::MaxLength, &TDBComboBox::SetMaxLength).Default(0);
  p.Prop("Sorted", &TDBComboBox::Sorted, &TDBComboBox::SetSorted).Default(false);
  p.Prop("Style", &TDBComboBox::Style, &TDBComboBox::SetStyle).Default(csDropDown);
  p.Prop("TabStop", &TDBComboBox::TabStop, &TDBComboBox::SetTabStop).Default(true);
  p.Prop("TabOrder", &TDBComboBox::TabOrder, &TDBComboBox::SetTabOrder);
  p.Prop("OnChange", static_cast<decltype(TDBComboBox::OnChange) TDBComboBox::*>(&TDBComboBox::OnChange));
  p.Prop("OnDropDown", static_cast<decltype(TDBComboBox::OnDropDown) TDBComboBox::*>(&TDBComboBox::OnDropDown));
  p.Prop("OnEnter", static_cast<decltype(TDBComboBox::OnEnter) TDBComboBox::*>(&TDBComboBox::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TDBComboBox::OnExit) TDBComboBox::*>(&TDBComboBox::OnExit));
}

TDBComboBox::TDBComboBox(TComponent* owner) : TFieldControl(owner) {
  EnsureFocusHook();
  FDataLink->OnDataChange = TDBNotifyEvent(this, &TDBComboBox::DataChange);
  FDataLink->OnEditingChange = TDBNotifyEvent(this, &TDBComboBox::EditingChange);
  FDataLink->OnUpdateData = TDBNotifyEvent(this, &TDBComboBox::UpdateData);
}

// Looks for the first item equal to the value, case included; an empty or unknown value gives -1.
// With items Red and Green, the value Blue clears the selection: a csDropDown combo then shows
// Blue as its text, a csDropDownList shows nothing chosen.
void TDBComboBox::SetComboText(const String& value) {
  FLoading = true;
  try {
    Integer index = -1;
    if (!value.empty())
      for (Integer i = 0; i < Items()->Count(); ++i)
        if (Items()->Strings(i) == value) {
          index = i;
          break;
        }
    if (FStyle == csDropDownList || FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) {
      if (ItemIndex() != index) SetItemIndex(index);
    } else {
      // The index goes first, because choosing an item also replaces the text in the edit part.
      // The text is then set if it still differs.
      if (ItemIndex() != index) SetItemIndex(index);
      if (GetText() != value) SetText(value);
    }
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
}

void TDBComboBox::DataChange(TObject*) {
  // While the list is open the user is choosing, and a data event must not move the selection
  // under them.
  if (!FDataLink || DroppedDown()) return;
  if (TField* f = FDataLink->Field())
    SetComboText(f->Text());
  else
    SetComboText(ComponentState().Contains(csDesigning) ? Name() : String());
}

void TDBComboBox::EditingChange(TObject*) {}

void TDBComboBox::UpdateData(TObject*) {
  if (TField* f = FDataLink->Field()) f->SetText(ApplyCharCase(GetText(), CharCase()));
}

void TDBComboBox::Change() {
  // Under FLoading the change comes from the field or from the restoring below, so neither edit
  // state nor Modified is wanted.
  if (!FLoading && FDataLink) {
    // Choosing an item starts the edit; starting it shows the field again,
    // so the choice is put back before it counts as the new value.
    String text = GetText();
    Integer index = ItemIndex();
    if (FDataLink->Edit()) {
      if (GetText() != text || ItemIndex() != index) {
        // Putting the choice back raises changes of its own. The flag stops those nested calls,
        // and it is cleared if setting the choice raises.
        FLoading = true;
        try {
          if (ItemIndex() != index) SetItemIndex(index);
          if (GetText() != text) SetText(text);
        } catch (...) {
          FLoading = false;
          throw;
        }
        FLoading = false;
      }
      FDataLink->Modified();
    } else {
      // Edit state was refused, so the combo returns to the field's value instead of keeping a
      // choice that will not be saved.
      DataChange(this);
    }
  }
  TCustomComboBox::Change();
}

void TDBComboBox::KeyDown(Word& key, TShiftState shift) {
  TCustomComboBox::KeyDown(key, shift);
  if (key == VK_BACK || key == VK_DELETE || key == VK_UP || key == VK_DOWN || (key >= 32 && key <= 255))
    if (!FDataLink->Edit() && (key == VK_UP || key == VK_DOWN)) key = 0;
}

void TDBComboBox::KeyPress(char& key) {
  TCustomComboBox::KeyPress(key);
  auto c = static_cast<unsigned char>(key);
  // Same order as in TDBEdit: a character the field cannot take is refused before edit state is
  // asked for.
  if (c >= 32 && FDataLink->Field() && !FDataLink->Field()->IsValidChar(key)) {
    MessageBeep(0);
    key = 0;
    return;
  }
  if (c >= 32 || key == 8) {
    if (!FDataLink->Edit()) key = 0;
  } else if (key == 27) {
    FDataLink->Reset();
    SelectAll();
    key = 0;
  } else if (key == 13) {
    // Enter writes the text to the field but is not cleared, so it goes on to whatever else
    // handles the key. TDBEdit swallows it.
    if (FDataLink->Editing()) FDataLink->UpdateRecord();
  }
}

void TDBComboBox::Dispatch(TMessage& m) {
  if (ControlState().Contains(csPaintCopy) && HandleAllocated()) {
    if (m.Msg == WM_PRINT) {
      // The field of the other record, not the edit inside with this one's text.
      TMessage own = m;
      // The flag is taken out of a copy of the message, so the caller's own message keeps its
      // flags.
      own.LParam &= ~LPARAM(PRF_CHILDREN);
      TCustomComboBox::Dispatch(own);
      return;
    }
    if (PaintCopyMessage(this, m)) {
      HDC dc = HDC(m.WParam);
      TRect r;
      ::GetClientRect(Handle(), &r);
      HBRUSH br = CreateSolidBrush(COLORREF(ColorToRGB(Color())));
      FillRect(dc, &r, br);
      DeleteObject(br);
      // The whole combo is drawn by hand, with a button as wide as a vertical scroll bar. In a
      // client 100 wide with a bar of 17, the button covers 83 to 100 and the text 3 to 81.
      int bw = GetSystemMetrics(SM_CXVSCROLL);
      TRect button{r.Right - bw, r.Top, r.Right, r.Bottom};
      DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
      TField* f = FDataLink->Field();
      TRect text{r.Left + 3, r.Top, r.Right - bw - 2, r.Bottom};
      int saved = SaveDC(dc);
      SelectObject(dc, Font()->Handle());
      SetTextColor(dc, COLORREF(ColorToRGB(Font()->Color())));
      SetBkMode(dc, TRANSPARENT);
      String s = f ? f->Text() : String();
      DrawText(dc, s.c_str(), int(s.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      RestoreDC(dc, saved);
      return;
    }
  }
  switch (m.Msg) {
    case CM_EXIT:
      // Writes the choice to the field on leaving. A failure selects the text, returns the focus
      // and passes the exception on before the base handles the exit.
      try {
        FDataLink->UpdateRecord();
      } catch (...) {
        SelectAll();
        if (CanFocus()) SetFocus();
        throw;
      }
      break;
    case CM_GETDATALINK:
      m.Result = LRESULT(FDataLink);
      return;
  }
  TCustomComboBox::Dispatch(m);
}

// ===========================================================================
// Lookup controls

IMPLEMENT_CLASS(TLookupListLink, p) {}

void TLookupListLink::ActiveChanged() {
  if (FControl) FControl->ListLinkActiveChanged();
}

void TLookupListLink::DataSetChanged() {
  if (FControl) FControl->ListLinkDataChanged();
}

void TLookupListLink::LayoutChanged() {
  // A new layout can mean new field objects, and the control keeps plain pointers to them. They
  // are looked up again just as when the list opens.
  if (FControl) FControl->ListLinkActiveChanged();
}

IMPLEMENT_CLASS(TDBLookupControl, p) {}

namespace {
// The data link of a lookup control also hears of its master field: with a
// lookup field as DataField the key written is another field of the record.
class TLookupDataLink : public TFieldDataLink {
public:
  // Keeps the control as a lookup control, so that RecordChanged can reach its master field.
  explicit TLookupDataLink(TDBLookupControl* control) : FLookup(control) {}
  TDBLookupControl* FLookup;

protected:
  void RecordChanged(TField* field) override;
};
}  // namespace

// Lends the link class access to two non-public members of the control. That class lives in an
// unnamed namespace, so a header cannot name it as a friend.
struct TDBLookupControlAccess {
  static TField* Master(TDBLookupControl* c) { return c->FMasterField; }
  static void MasterChanged(TDBLookupControl* c) { c->DataLinkRecordChanged(); }
};

// The base deals with the link's own field and with a null field. What is added is the key field
// behind a lookup field: when DataField shows a looked-up name, a change to the key of the same
// record must refresh the choice too. For an ordinary field the master is Field() itself, and the
// test keeps it from being handled twice.
void TLookupDataLink::RecordChanged(TField* field) {
  TFieldDataLink::RecordChanged(field);
  if (field && field != Field() && FLookup && field == TDBLookupControlAccess::Master(FLookup))
    TDBLookupControlAccess::MasterChanged(FLookup);
}

TDBLookupControl::TDBLookupControl(TComponent* owner) : TCustomControl(owner) {
  EnsureFocusHook();
  FControlStyle << csOpaque;
  FDataLink = new TLookupDataLink(this);
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TDBNotifyEvent(this, &TDBLookupControl::DataChange);
  // Opening or closing the data also goes to DataChange, because the field, its kind and its list
  // dataset may be different afterwards.
  FDataLink->OnActiveChange = TDBNotifyEvent(this, &TDBLookupControl::DataChange);
  FListLink = new TLookupListLink(this);
  // Made without an owner and deleted in the destructor. It carries the list dataset that a lookup
  // field names, so the form needs no list source for it.
  FLookupSource = new TDataSource(nullptr);
  FKeyValue = Null();
  SetTabStop(true);
  FParentColor = false;
  SetColor(clWindow);
}

TDBLookupControl::~TDBLookupControl() {
  FreeLink(FDataLink);
  // The list link must not call back into a control being torn down.
  auto* list = FListLink;
  FListLink = nullptr;
  delete list;
  // Deleted after the list link, which may still have been attached to it.
  delete FLookupSource;
  FLookupSource = nullptr;
}

void TDBLookupControl::SetDataSource(TDataSource* value) {
  // Selecting a key moves the list dataset, so it may not be the dataset that holds the edited
  // record. The test precedes the switch, and a refusal leaves the old source in place.
  if (value && value->DataSet() && ListSource() && value->DataSet() == ListSource()->DataSet())
    DatabaseError(DBConsts::SCircularDataLink, this);
  LinkDataSource(this, FDataLink, value);
}

void TDBLookupControl::SetListSource(TDataSource* value) {
  // In lookup mode the list comes from the field's own lookup dataset through FLookupSource, so a
  // source set from outside is ignored.
  if (FLookupMode) return;
  if (value && value->DataSet() && DataSource() && value->DataSet() == DataSource()->DataSet())
    DatabaseError(DBConsts::SCircularDataLink, this);
  LinkDataSource(this, FListLink, value);
}

// The setters can compare only the datasets their sources have at that moment. The test is
// repeated here when the list becomes active, which also catches a dataset given to a source
// later.
void TDBLookupControl::CheckNotCircular() {
  if (FListLink->DataSet() && FDataLink->DataSet() && FListLink->DataSet() == FDataLink->DataSet())
    DatabaseError(DBConsts::SCircularDataLink, this);
}

void TDBLookupControl::SetKeyField(const String& value) {
  if (FKeyFieldName == value) return;
  FKeyFieldName = value;
  // Resolves the fields again under the new name. During loading this just clears them, and Loaded
  // does the work.
  ListLinkActiveChanged();
}

void TDBLookupControl::SetListField(const String& value) {
  if (FListFieldNames == value) return;
  FListFieldNames = value;
  ListLinkActiveChanged();
}

void TDBLookupControl::Notification(TComponent* c, TOperation op) {
  TCustomControl::Notification(c, op);
  if (op != opRemove || !FDataLink) return;
  if (c == DataSource()) SetDataSource(nullptr);
  // Calls LinkDataSource directly because SetListSource returns early in lookup mode, which would
  // leave the pointer behind. FLookupSource is excluded, as the control frees that one itself.
  if (FListLink && c == FListLink->DataSource() && c != FLookupSource) LinkDataSource(this, FListLink, nullptr);
}

void TDBLookupControl::Loaded() {
  TCustomControl::Loaded();
  // The names set during loading were only stored, since ListLinkActiveChanged stops at csLoading.
  // The list is resolved first and the field's key is fetched after it.
  ListLinkActiveChanged();
  DataChange(this);
}

// Without a data source the control is a plain picker that holds its own key, and an active list
// that is not read-only is enough. With a source, a master field must exist and accept changes.
bool TDBLookupControl::CanModify() const {
  return FListActive && !ReadOnly() && (!FDataLink->DataSource() || (FMasterField && FMasterField->CanModify()));
}

void TDBLookupControl::ListLinkActiveChanged() {
  // The old field pointers are dropped before anything can fail. FListActive turns true at the
  // very end, so an unknown field name or a circular link raises with the list still marked
  // inactive.
  FListActive = false;
  FKeyField = nullptr;
  FListField = nullptr;
  FListFields.clear();
  if (ComponentState().Contains(csLoading) || !FListLink || !FListLink->Active() || FKeyFieldName.empty()) {
    KeyValueChanged();
    return;
  }
  CheckNotCircular();
  TDataSet* ds = FListLink->DataSet();
  FKeyField = ds->FieldByName(FKeyFieldName);
  String listNames = FListFieldNames;
  // A lookup field names the field to show, which is used when no list field was given.
  if (FLookupMode && listNames.empty()) listNames = Field()->LookupResultField();
  if (!listNames.empty()) ds->GetFieldList(FListFields, listNames);
  // With no list field at all the key itself is shown, so the vector is not empty from here on and
  // the clamp below has a valid range.
  if (FListFields.empty()) FListFields.push_back(FKeyField);
  // An index outside the list is brought to the nearest end: with two fields, 5 becomes 1 and -1
  // becomes 0.
  Integer index = std::clamp<Integer>(FListFieldIndex, 0, Integer(FListFields.size()) - 1);
  FListField = FListFields[size_t(index)];
  FListActive = true;
  KeyValueChanged();
}

void TDBLookupControl::DataChange(TObject*) {
  if (!FDataLink || !FListLink) return;
  // The field may be new (name, source or dataset changed): a lookup field
  // brings its own list dataset and key.
  TField* f = FDataLink->Field();
  TField* master = nullptr;
  bool lookup = false;
  if (f) {
    if (f->FieldKind() == fkLookup) {
      lookup = true;
      // For a lookup field the value to read and write is the key in the same record, not the
      // looked-up result. If no field of that name is found the master stays null, the key shown
      // is null and CanModify refuses changes.
      if (f->DataSet() && !f->KeyFields().empty()) master = f->DataSet()->FindField(f->KeyFields());
    } else {
      master = f;
    }
  }
  // Runs at each data event, so the list is rebuilt only when the field changes between lookup and
  // ordinary or names another list dataset.
  if (lookup != FLookupMode || (lookup && FLookupSource->DataSet() != f->LookupDataSet())) {
    FLookupMode = lookup;
    if (lookup) {
      // Dataset and key name are in place before the link is attached, because attaching can
      // activate the list, and that looks the key field up by name.
      FLookupSource->SetDataSet(f->LookupDataSet());
      FKeyFieldName = f->LookupKeyFields();
      FListLink->SetDataSource(FLookupSource);
    } else {
      if (FListLink->DataSource() == FLookupSource) FListLink->SetDataSource(nullptr);
      FLookupSource->SetDataSet(nullptr);
    }
    ListLinkActiveChanged();
  }
  // Set before the key is read, since DataLinkRecordChanged takes the value from this field.
  FMasterField = master;
  DataLinkRecordChanged();
}

void TDBLookupControl::DataLinkRecordChanged() { SetKeyValue(FMasterField ? FMasterField->Value() : Variant(Null())); }

void TDBLookupControl::SetKeyValue(const Variant& value) {
  // An equal key ends here, which spares a search in the list at each data event that does not
  // change it.
  if (SameKey(FKeyValue, value)) return;
  FKeyValue = value;
  KeyValueChanged();
}

// Moves the list dataset to the row with the key, so a caller may read the list fields after true.
// False means no active list, no key, no such row or a database error during the search; other
// exceptions pass through.
bool TDBLookupControl::LocateKey() {
  if (!FListActive || NullKey(FKeyValue)) return false;
  try {
    return FListLink->DataSet()->Locate(FKeyFieldName, FKeyValue, {});
  } catch (const EDatabaseError&) {
    return false;
  }
}

void TDBLookupControl::SelectKeyValue(const Variant& value) {
  // With a master field the key is not set here. Writing the field raises a data event, and that
  // brings the new key in through DataLinkRecordChanged. Without one the control just keeps the
  // key.
  if (FMasterField) {
    // Edit state for the record: a lookup field itself never allows editing.
    if (FDataLink->TDataLink::Edit()) FMasterField->SetValue(value);
  } else {
    SetKeyValue(value);
  }
  Repaint();
  Click();
}

void TDBLookupControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Asks a dialog to leave arrows and characters to the control; arrows would otherwise move
      // the focus to the next control.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Recorded before the base runs, so code it calls sees the new state. The repaint then adds
      // or removes the highlight and focus frame.
      FHasFocus = m.Msg == WM_SETFOCUS;
      TCustomControl::Dispatch(m);
      Invalidate();
      return;
    case CM_GETDATALINK:
      m.Result = LRESULT(FDataLink);
      return;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBLookupListBox

IMPLEMENT_CLASS(TDBLookupListBox, p) {
  p.Prop("DataField", &TDBLookupListBox::DataField, &TDBLookupListBox::SetDataField);
  p.Prop("DataSource", &TDBLookupListBox::DataSource, &TDBLookupListBox::SetDataSource);
  p.Prop("KeyField", &TDBLookupListBox::KeyField, &TDBLookupListBox::SetKeyField);
  p.Prop("ListField", &TDBLookupListBox::ListField, &TDBLookupListBox::SetListField);
  p.Prop("ListFieldIndex", &TDBLookupListBox::ListFieldIndex, &TDBLookupListBox::SetListFieldIndex).Default(0);
  p.Prop("ListSource", &TDBLookupListBox::ListSource, &TDBLookupListBox::SetListSource);
  p.Prop("ReadOnly", &TDBLookupListBox::ReadOnly, &TDBLookupListBox::SetReadOnly).Default(false);
  p.Prop("RowCount", &TDBLookupListBox::RowCount, &TDBLookupListBox::SetRowCount).Default(7);
  p.Prop("BorderStyle", &TDBLookupListBox::BorderStyle, &TDBLookupListBox::SetBorderStyle).Default(bsSingle);
  p.Prop("TabOrder", &TDBLookupListBox::TabOrder, &TDBLookupListBox::SetTabOrder);
  p.Prop("OnClick", static_cast<decltype(TDBLookupListBox::OnClick) TDBLookupListBox::*>(&TDBLookupListBox::OnClick));
  p.Prop("OnEnter", static_cast<decltype(TDBLookupListBox::OnEnter) TDBLookupListBox::*>(&TDBLookupListBox::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TDBLookupListBox::OnExit) TDBLookupListBox::*>(&TDBLookupListBox::OnExit));
}

TDBLookupListBox::TDBLookupListBox(TComponent* owner) : TDBLookupControl(owner) {
  FControlStyle << csDoubleClicks;
  // The row height has to be known before the bounds, which are computed from it.
  FItemHeight = MeasureItemHeight();
  SetBounds(0, 0, 121, FRowCount * FItemHeight + 4);
}

// A row's height in the list's font, measured on the screen (no window needed).
Integer TDBLookupListBox::MeasureItemHeight() { return ScreenTextExtent(Font(), "0").cy + 2; }

void TDBLookupListBox::CreateParams(TCreateParams& params) {
  TDBLookupControl::CreateParams(params);
  // The sunken edge takes two pixels at the top and two at the bottom, which is the 4 that
  // UpdateHeight adds.
  if (FBorderStyle == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDBLookupListBox::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value) return;
  FBorderStyle = value;
  // The edge is a window style given at creation, so an existing window is made again. One not yet
  // created will pick it up in CreateParams.
  if (HandleAllocated()) RecreateWnd();
  UpdateHeight();
}

void TDBLookupListBox::SetRowCount(Integer value) {
  // At least one row, so that the height and the link's record window are not empty.
  value = std::max<Integer>(value, 1);
  if (FRowCount == value) return;
  FRowCount = value;
  UpdateHeight();
  // Passes the new number of rows to the link as its buffer count, so it holds as many records as
  // the list can show.
  ListLinkActiveChanged();
}

void TDBLookupListBox::UpdateHeight() {
  // The height follows from the rows: 7 rows of 15 pixels give 109 with a border and 105 without.
  Integer frame = FBorderStyle == bsSingle ? 4 : 0;
  SetBounds(Left(), Top(), Width(), FRowCount * FItemHeight + frame);
}

Integer TDBLookupListBox::RowAt(Integer y) const {
  // Tested apart because integer division rounds toward zero: -5 / 15 is 0 and would name the
  // first row. With 7 rows of 15 pixels, y 44 gives row 2 and y 110 gives row 7, which is outside
  // and becomes -1.
  if (y < 0) return -1;
  Integer row = y / FItemHeight;
  return row < FRowCount ? row : -1;
}

// The chosen row is the link's active record, provided the list dataset really stands on the key;
// otherwise -1. It reads the key field of the active record, so Paint asks for it before stepping
// through the rows.
Integer TDBLookupListBox::SelectedRow() const {
  if (!FListActive) return -1;
  if (!SameKey(FKeyField->Value(), FKeyValue)) return -1;
  return FListLink->ActiveRecord();
}

void TDBLookupListBox::ListLinkActiveChanged() {
  // Done before the base resolves the fields, as that ends in KeyValueChanged, which may move the
  // list to the key and needs the right window size.
  if (FListLink) FListLink->SetBufferCount(FRowCount);
  TDBLookupControl::ListLinkActiveChanged();
}

void TDBLookupListBox::ListLinkDataChanged() { Invalidate(); }

void TDBLookupListBox::KeyValueChanged() {
  // A popup leaves the moving to its combo box, and during a selection the wanted row is already
  // current. Searching again would move the shared dataset for nothing.
  if (FListActive && !FPopup && !FTracking) LocateKey();
  Invalidate();
}

void TDBLookupListBox::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  TRect client = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(client);
  if (!FListActive) return;
  Integer selected = SelectedRow();
  Integer active = FListLink->ActiveRecord();
  Integer count = FListLink->RecordCount();
  for (Integer i = 0; i < count; ++i) {
    TRect r{0, i * FItemHeight, client.Right, (i + 1) * FItemHeight};
    // The fields return the values of whatever record the link has active, so each row is made
    // active in turn without moving the dataset. The loop covers the records buffered, which can
    // be fewer than the rows.
    FListLink->SetActiveRecord(i);
    String text;
    Integer x = 2;
    // A popup also highlights the current row, so the highlight follows the arrow keys.
    bool sel = i == selected || (FPopup && i == active);
    c->Brush()->SetColor(sel ? clHighlight : Color());
    c->Font()->SetColor(sel ? clHighlightText : Font()->Color());
    c->FillRect(r);
    // The list fields side by side, each in its display width.
    for (size_t k = 0; k < FListFields.size(); ++k) {
      TField* f = FListFields[k];
      String s = f->DisplayText();
      // A column is as wide as its display width in zeros plus 4 pixels, and the last takes the
      // rest. Display width 10 with a zero 6 wide gives 64: the first column runs from 2 to 66,
      // with the dividing line at 64.
      Integer w = k + 1 < FListFields.size() ? f->DisplayWidth() * c->TextWidth("0") + 4 : r.Right - x;
      TRect cell{x, r.Top, std::min<Integer>(x + w, r.Right), r.Bottom};
      c->TextRect(cell, x + 1, r.Top + 1, s);
      x += w;
      if (k + 1 < FListFields.size()) {
        c->Pen()->SetColor(clBtnFace);
        c->MoveTo(x - 2, r.Top);
        c->LineTo(x - 2, r.Bottom);
      }
    }
    if (sel && FHasFocus && !FPopup) c->DrawFocusRect(r);
  }
  // Puts the real current record back. Left on the last row painted, the link would give later
  // reads of the fields the wrong record.
  FListLink->SetActiveRecord(active);
}

void TDBLookupListBox::SelectCurrent() {
  if (!FListActive) return;
  Variant key = FKeyField->Value();
  // A popup only remembers the key; nothing reaches the data until the combo closes the list with
  // acceptance.
  if (FPopup) {
    SetKeyValue(key);
    Invalidate();
    return;
  }
  if (!CanModify()) return;
  // Tells KeyValueChanged that the list already stands on the row, while the new key comes back
  // from the field.
  FTracking = true;
  try {
    SelectKeyValue(key);
  } catch (...) {
    FTracking = false;
    throw;
  }
  FTracking = false;
}

void TDBLookupListBox::SelectItemAt(int y) {
  if (!FListActive) return;
  Integer row = RowAt(y);
  // Above the list counts as the first row, below it as the last. The row is then limited to the
  // records there are: with 7 rows and 3 records a press near the bottom gives 6 and then 2. An
  // empty list gives -1 and selects nothing.
  if (row < 0) row = y < 0 ? 0 : FRowCount - 1;
  Integer count = FListLink->RecordCount();
  if (row >= count) row = count - 1;
  if (row < 0) return;
  // MoveBy is relative, so the distance is counted from the active row: from row 1 to row 4 it is
  // 3.
  Integer delta = row - FListLink->ActiveRecord();
  if (delta != 0) FListLink->DataSet()->MoveBy(delta);
  SelectCurrent();
}

void TDBLookupListBox::KeyDown(Word& key, TShiftState shift) {
  TDBLookupControl::KeyDown(key, shift);
  // A popup may be browsed in any case, as it writes nothing. A normal list that cannot be changed
  // leaves the key to others.
  if (!FListActive || (!FPopup && !CanModify())) return;
  TDataSet* ds = FListLink->DataSet();
  Integer delta = 0;
  switch (key) {
    case VK_UP: delta = -1; break;
    case VK_DOWN: delta = 1; break;
    case VK_PRIOR: delta = -FRowCount; break;
    case VK_NEXT: delta = FRowCount; break;
    case VK_HOME: ds->First(); SelectCurrent(); key = 0; return;
    case VK_END: ds->Last(); SelectCurrent(); key = 0; return;
    default: return;
  }
  // The key is used up, even when the dataset is already at its end and cannot move.
  key = 0;
  // The first key on an unchosen list picks the row shown, not its neighbour.
  if (SelectedRow() < 0 && !FPopup) {
    SelectCurrent();
    return;
  }
  ds->MoveBy(delta);
  SelectCurrent();
}

void TDBLookupListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    // The popup must not take the focus: the combo box closes it on losing the focus.
    if (!FPopup && CanFocus()) SetFocus();
    if (FListActive && (FPopup || CanModify())) {
      FTracking = true;
      try {
        SelectItemAt(y);
      } catch (...) {
        FTracking = false;
        throw;
      }
    }
  }
  TDBLookupControl::MouseDown(button, shift, x, y);
}

void TDBLookupListBox::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking && shift.Contains(ssLeft)) SelectItemAt(y);
  TDBLookupControl::MouseMove(shift, x, y);
}

void TDBLookupListBox::ChangeScroll() {}

void TDBLookupListBox::Dispatch(TMessage& m) {
  if (m.Msg == CM_FONTCHANGED) {
    TDBLookupControl::Dispatch(m);
    // Measured after the base has handled the change. The control's height follows, so that it
    // still shows whole rows.
    FItemHeight = MeasureItemHeight();
    UpdateHeight();
    Invalidate();
    return;
  }
  if (m.Msg == WM_LBUTTONUP) {
    TDBLookupControl::Dispatch(m);
    FTracking = false;
    return;
  }
  if (m.Msg == WM_MOUSEWHEEL && FListActive) {
    // The distance is a signed value in the high word: one notch down arrives as 0xFF88, which is
    // 65416 unsigned but -120 as a short. Only its sign counts, one record per message.
    short delta = short(HIWORD(m.WParam));
    FListLink->DataSet()->MoveBy(delta > 0 ? -1 : 1);
    if (!FPopup && CanModify()) SelectCurrent();
    m.Result = 1;
    return;
  }
  TDBLookupControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TPopupDataList

IMPLEMENT_CLASS(TPopupDataList, p) {}

TPopupDataList::TPopupDataList(TComponent* owner) : TDBLookupListBox(owner) {
  // Switches the inherited list to its popup behaviour: keys and clicks choose a row without
  // writing it, and the combo box moves the dataset.
  FPopup = true;
  FControlStyle << csNoDesignVisible << csReplicatable;
  SetTabStop(false);
  SetVisible(false);
}

void TPopupDataList::CreateParams(TCreateParams& params) {
  TDBLookupListBox::CreateParams(params);
  // The styles are replaced, not added to, because the list is a top-level popup and not a child
  // window. WS_EX_NOACTIVATE, together with the answer to WM_MOUSEACTIVATE below, leaves the focus
  // in the combo box, which would close the list on losing it.
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WindowClass.style |= CS_SAVEBITS;
}

void TPopupDataList::Dispatch(TMessage& m) {
  if (m.Msg == WM_MOUSEACTIVATE) {
    m.Result = MA_NOACTIVATE;
    return;
  }
  TDBLookupListBox::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBLookupComboBox

IMPLEMENT_CLASS(TDBLookupComboBox, p) {
  p.Prop("DataField", &TDBLookupComboBox::DataField, &TDBLookupComboBox::SetDataField);
  p.Prop("DataSource", &TDBLookupComboBox::DataSource, &TDBLookupComboBox::SetDataSource);
  p.Prop("KeyField", &TDBLookupComboBox::KeyField, &TDBLookupComboBox::SetKeyField);
  p.Prop("ListField", &TDBLookupComboBox::ListField, &TDBLookupComboBox::SetListField);
  p.Prop("ListFieldIndex", &TDBLookupComboBox::ListFieldIndex, &TDBLookupComboBox::SetListFieldIndex).Default(0);
  p.Prop("ListSource", &TDBLookupComboBox::ListSource, &TDBLookupComboBox::SetListSource);
  p.Prop("ReadOnly", &TDBLookupComboBox::ReadOnly, &TDBLookupComboBox::SetReadOnly).Default(false);
  p.Prop("DropDownRows", &TDBLookupComboBox::DropDownRows, &TDBLookupComboBox::SetDropDownRows).Default(7);
  p.Prop("DropDownWidth", &TDBLookupComboBox::DropDownWidth, &TDBLookupComboBox::SetDropDownWidth).Default(0);
  p.Prop("TabOrder", &TDBLookupComboBox::TabOrder, &TDBLookupComboBox::SetTabOrder);
  p.Prop("OnClick", static_cast<decltype(TDBLookupComboBox::OnClick) TDBLookupComboBox::*>(&TDBLookupComboBox::OnClick));
  p.Prop("OnCloseUp", &TDBLookupComboBox::OnCloseUp);
  p.Prop("OnDropDown", &TDBLookupComboBox::OnDropDown);
  p.Prop("OnEnter", static_cast<decltype(TDBLookupComboBox::OnEnter) TDBLookupComboBox::*>(&TDBLookupComboBox::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TDBLookupComboBox::OnExit) TDBLookupComboBox::*>(&TDBLookupComboBox::OnExit));
}

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner) : TDBLookupControl(owner) {
  // A click is reported by SelectKeyValue when a value is chosen, not by a mouse press that merely
  // opens the list.
  FControlStyle >> csClickEvents;
  SetBounds(0, 0, 145, 21);
  // Without an owner, so the destructor deletes it.
  FDataList = new TPopupDataList(nullptr);
  FDataList->OnMouseUp = TMouseEvent(this, &TDBLookupComboBox::ListMouseUp);
}

TDBLookupComboBox::~TDBLookupComboBox() {
  // Goes before the base destructor, which frees the links and FLookupSource that an open list may
  // still be using.
  delete FDataList;
  FDataList = nullptr;
}

void TDBLookupComboBox::CreateParams(TCreateParams& params) {
  TDBLookupControl::CreateParams(params);
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

TRect TDBLookupComboBox::ButtonRect() {
  TRect r = ClientRect();
  // The button is as wide as a vertical scroll bar and as high as the client; Paint gives the text
  // what is left.
  return {r.Right - GetSystemMetrics(SM_CXVSCROLL), r.Top, r.Right, r.Bottom};
}

void TDBLookupComboBox::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  TRect button = ButtonRect();
  // A copy for another record is not highlighted even while this control has the focus, and
  // neither is the field while its list is open.
  bool selected = FHasFocus && !FListVisible && !ControlState().Contains(csPaintCopy);
  c->Font()->Assign(Font());
  c->Brush()->SetColor(Enabled() ? Color() : clBtnFace);
  c->FillRect({r.Left, r.Top, button.Left, r.Bottom});
  TRect textRect{r.Left + 1, r.Top + 1, button.Left - 1, r.Bottom - 1};
  if (selected) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
    c->FillRect(textRect);
  } else if (!Enabled()) {
    c->Font()->SetColor(clGrayText);
  }
  String text = ComponentState().Contains(csDesigning) && !FListActive ? Name() : FText;
  if (ControlState().Contains(csPaintCopy)) {
    // Another record's text, looked up without moving the list dataset.
    text.clear();
    if (FLookupMode && Field())
      text = Field()->DisplayText();
    else if (FListActive && FMasterField && !FMasterField->IsNull())
      text = VarToStr(FListLink->DataSet()->Lookup(FKeyFieldName, FMasterField->Value(), FListField->FieldName()));
  }
  // Centres one line: a client 17 high with text 13 high gives y 2.
  Integer y = (r.Height() - c->TextHeight("0")) / 2;
  c->TextRect(textRect, textRect.Left + 2, y, text);
  if (selected) c->DrawFocusRect(textRect);
  UINT state = DFCS_SCROLLCOMBOBOX;
  if (FListVisible) state |= DFCS_PUSHED | DFCS_FLAT;
  if (!Enabled() || !FListActive) state |= DFCS_INACTIVE;
  DrawFrameControl(c->Handle(), &button, DFC_SCROLL, state);
}

void TDBLookupComboBox::KeyValueChanged() {
  // A key that changes from outside ends the search being typed. FSearching is set while the
  // search itself changes the key, so the letters typed so far survive.
  if (!FSearching) FSearchText.clear();
  if (FLookupMode && Field()) {
    FText = Field()->DisplayText();
  } else if (FListActive && LocateKey()) {
    FText = FListField->DisplayText();
  } else {
    FText = "";
  }
  Invalidate();
}

void TDBLookupComboBox::ListLinkDataChanged() {
  if (!FListVisible) return;
  FDataList->Invalidate();
}

void TDBLookupComboBox::DropDown() {
  if (FListVisible || !FListActive || ReadOnly()) return;
  FSearchText.clear();
  // Called before the popup is filled, so a handler can still change the list or its fields.
  if (OnDropDown) OnDropDown(this);
  FDataList->Font()->Assign(Font());
  FDataList->SetColor(Color());
  // Rows and border determine the popup's height, which is read further down, so they are set
  // first.
  FDataList->SetRowCount(FDropDownRows);
  FDataList->SetBorderStyle(bsNone);
  FDataList->SetKeyField(FKeyFieldName);
  FDataList->SetListField(FListFieldNames.empty() && FLookupMode ? Field()->LookupResultField() : FListFieldNames);
  FDataList->SetListFieldIndex(FListFieldIndex);
  // The popup shares the combo's list source. The key field and list fields are named before it,
  // so that they can be resolved when the link becomes active.
  FDataList->SetListSource(FListLink->DataSource());
  FDataList->SetKeyValue(FKeyValue);
  // A popup does not search for its key itself, so the shared dataset is moved to it here.
  LocateKey();
  Integer w = FDropDownWidth > 0 ? FDropDownWidth : Width();
  // Two pixels more for the popup's thin border, one at the top and one at the bottom.
  Integer h = FDataList->Height() + 2;
  TPoint p = ClientToScreen({0, Height()});
  TRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // Without room below, the list opens above the control. With a work area ending at 1040, a
  // control 21 high ending at 1000 and a list 107 high, 1107 is too far down, so the list starts
  // at 979 - 107 = 872.
  if (p.Y + h > work.Bottom) p.Y = ClientToScreen({0, 0}).Y - h;
  if (p.X + w > work.Right) p.X = work.Right - w;
  FDataList->SetBounds(p.X, p.Y, w, h);
  // Set before the popup appears, because the list's repaint, the keys and the closing all depend
  // on it.
  FListVisible = true;
  FDataList->HandleNeeded();
  SetWindowPos(FDataList->Handle(), HWND_TOP, p.X, p.Y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FDataList->SetVisible(true);
  Invalidate();
}

void TDBLookupComboBox::CloseUp(bool accept) {
  if (!FListVisible) return;
  FSearchText.clear();
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  // The popup's key has been a mere candidate until now. It is written below if accepted and
  // forgotten otherwise.
  Variant value = FDataList->KeyValue();
  if (FDataList->HandleAllocated())
    SetWindowPos(FDataList->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  FDataList->SetVisible(false);
  // Cleared before the value is written and OnCloseUp runs, so a CloseUp called from there returns
  // at once.
  FListVisible = false;
  // The list lets go of the list dataset, which stays where the key is.
  FDataList->SetListSource(nullptr);
  Invalidate();
  if (accept && CanModify()) SelectKeyValue(value);
  if (OnCloseUp) OnCloseUp(this);
}

void TDBLookupComboBox::ListMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
  // Releasing the button inside the list accepts the row; releasing it outside closes the list and
  // keeps the old value.
  if (button == mbLeft && FListVisible)
    CloseUp(x >= 0 && y >= 0 && x < FDataList->ClientWidth() && y < FDataList->ClientHeight());
}

void TDBLookupComboBox::KeyDown(Word& key, TShiftState shift) {
  TDBLookupControl::KeyDown(key, shift);
  if (!FListActive) return;
  if ((key == VK_UP || key == VK_DOWN) && shift.Contains(ssAlt)) {
    if (FListVisible) CloseUp(true);
    else DropDown();
    key = 0;
    return;
  }
  if (key == VK_F4) {
    if (FListVisible) CloseUp(true);
    else DropDown();
    key = 0;
    return;
  }
  // The focus stays here while the list is open, so the keys that move through it are handed to
  // the popup. Other keys are left for KeyPress.
  if (FListVisible) {
    if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END) {
      FDataList->ListKey(key, shift);
      key = 0;
    }
    return;
  }
  if (key == VK_UP || key == VK_DOWN) {
    // With the list closed an arrow key writes the next value straight away, so it needs a field
    // that can be modified.
    if (!CanModify()) return;
    TDataSet* ds = FListLink->DataSet();
    // With no row chosen the first key picks the first row.
    if (!LocateKey()) ds->First();
    else ds->MoveBy(key == VK_UP ? -1 : 1);
    SelectKeyValue(FKeyField->Value());
    key = 0;
  }
}

void TDBLookupComboBox::KeyPress(char& key) {
  TDBLookupControl::KeyPress(key);
  // With the list open Enter accepts and Escape cancels, and the key is used up. With it closed
  // Escape only forgets the search and is passed on.
  if (FListVisible && (key == 13 || key == 27)) {
    CloseUp(key == 13);
    key = 0;
    return;
  }
  if (key == 27) {
    FSearchText.clear();
    return;
  }
  // Backspace and printable characters go to the search, since the control has no text of its own
  // to type into.
  if (key == 8 || static_cast<unsigned char>(key) >= 32) {
    ProcessSearchKey(key);
    key = 0;
  }
}

// Typing searches the list field, which must be of a text type. With the list open it just moves
// the popup's choice, so it also works when the value cannot be modified; with the list closed it
// selects, and so needs CanModify.
void TDBLookupComboBox::ProcessSearchKey(char key) {
  if (!FListActive || !FListField || (!FListVisible && !CanModify())) return;
  TFieldType t = FListField->DataType();
  if (t != ftString && t != ftFixedChar && t != ftWideString && t != ftMemo) return;
  String text;
  if (key == 8) {
    if (FSearchText.empty()) return;
    text = FSearchText.substr(0, FSearchText.size() - 1);
  } else {
    text = FSearchText + key;
  }
  // Deleting the last letter ends the search but keeps the value chosen so far.
  if (text.empty()) {
    FSearchText.clear();
    return;
  }
  // The first row whose list text starts with what was typed, in either case.
  if (!FListLink->DataSet()->Locate(FListField->FieldName(), text, {loCaseInsensitive, loPartialKey})) {
    MessageBeep(0);
    return;
  }
  // Kept only after a match. With "sm" typed, "i" finds Smith and leaves "smi"; an "x" that finds
  // nothing beeps and the search stays at "sm".
  FSearchText = text;
  // Selecting the row leads back to KeyValueChanged, which would clear the search text without
  // this flag. It is lowered on an exception as well.
  FSearching = true;
  try {
    if (FListVisible) FDataList->SetKeyValue(FKeyField->Value());
    else SelectKeyValue(FKeyField->Value());
  } catch (...) {
    FSearching = false;
    throw;
  }
  FSearching = false;
}

void TDBLookupComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus()) SetFocus();
    // A press on the control while the list is open closes it without taking the row under the
    // highlight.
    if (FListVisible) CloseUp(false);
    else if (FListActive) DropDown();
  }
  TDBLookupControl::MouseDown(button, shift, x, y);
}

void TDBLookupComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // With the list open every key is asked for, or a dialog would use Enter and Escape for its
      // own buttons before KeyPress sees them.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FListVisible ? DLGC_WANTALLKEYS : 0);
      return;
    // The popup has no focus of its own, so it must go when the combo loses the focus or the mode
    // is cancelled. The choice is dropped, not accepted.
    case WM_KILLFOCUS:
    case CM_CANCELMODE:
      FSearchText.clear();
      if (FListVisible) CloseUp(false);
      break;
    case CM_EXIT:
      if (FListVisible) CloseUp(false);
      break;
  }
  TDBLookupControl::Dispatch(m);
}

// ===========================================================================
// TDBNavigator

IMPLEMENT_CLASS(TNavButton, p) {}
IMPLEMENT_CLASS(TNavDataLink, p) {}

// The three notices refresh different buttons: opening or closing updates them all, a data change
// those that depend on the position, and a change of edit state the rest.
void TNavDataLink::ActiveChanged() {
  if (FNavigator) FNavigator->ActiveChanged();
}
void TNavDataLink::DataSetChanged() {
  if (FNavigator) FNavigator->DataChanged();
}
void TNavDataLink::EditingChanged() {
  if (FNavigator) FNavigator->EditingChanged();
}

IMPLEMENT_CLASS(TDBNavigator, p) {
  p.Prop("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
  // The default is the set the constructor starts with; the two have to be changed together.
  p.Prop("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons)
      .Default(TButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
  p.Prop("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete).Default(true);
  p.Prop("Flat", &TDBNavigator::Flat, &TDBNavigator::SetFlat).Default(false);
  p.Prop("Hints", &TDBNavigator::Hints, &TDBNavigator::SetHints);
  p.Prop("TabOrder", &TDBNavigator::TabOrder, &TDBNavigator::SetTabOrder);
  p.Prop("BeforeAction", &TDBNavigator::BeforeAction);
  p.Prop("OnClick", &TDBNavigator::OnClick);
}

namespace {

// The buttons' pictures: black shapes on a key colour, drawn in 11 x 11. The
// bottom row stays empty: its left pixel names the transparent colour.
TBitmap* MakeNavGlyph(TNavigateBtn kind) {
  // The caller owns the bitmap returned. Olive is the background key, so no shape may be drawn in
  // it.
  const TColor key = clOlive;
  auto* b = new TBitmap;
  b->SetWidth(11);
  b->SetHeight(12);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(key);
  c->FillRect({0, 0, 11, 12});
  c->Brush()->SetColor(clBlack);
  c->Pen()->SetColor(clBlack);
  // Draws a triangle from its tip and a vertical base. tri(3, 8, 5, 4) has the tip at 3, 5 and the
  // base from 8, 1 to 8, 9, so it points left; a tip to the right of the base points right.
  auto tri = [&](int tipX, int baseX, int cy, int half) {
    c->Polygon(std::vector<TPoint>{{tipX, cy}, {baseX, cy - half}, {baseX, cy + half}});
  };
  switch (kind) {
    case nbFirst:
      c->FillRect({2, 1, 4, 10});
      tri(4, 9, 5, 4);
      break;
    case nbPrior:
      tri(3, 8, 5, 4);
      break;
    case nbNext:
      tri(7, 2, 5, 4);
      break;
    case nbLast:
      tri(6, 1, 5, 4);
      c->FillRect({7, 1, 9, 10});
      break;
    case nbInsert:
      c->FillRect({4, 1, 7, 10});
      c->FillRect({1, 4, 10, 7});
      break;
    case nbDelete:
      c->FillRect({1, 4, 10, 7});
      break;
    case nbEdit:
      c->Polygon(std::vector<TPoint>{{5, 1}, {1, 8}, {9, 8}});
      break;
    case nbPost:
      // The tick is drawn three times, each one pixel lower, to make the thin line three pixels
      // thick.
      for (int i = 0; i < 3; ++i) {
        c->MoveTo(1, 5 + i);
        c->LineTo(4, 8 + i);
        c->LineTo(10, 2 + i);
      }
      break;
    case nbCancel:
      // Both strokes of the cross are drawn twice, one pixel apart, to thicken them.
      for (int i = 0; i < 2; ++i) {
        c->MoveTo(1 + i, 1);
        c->LineTo(10 + i, 10);
        c->MoveTo(9 + i, 1);
        c->LineTo(0 + i, 10);
      }
      break;
    case nbRefresh: {
      // Three quarters of a ring, its open end an arrow head.
      static const char* const ring[] = {"...####....", "..#....#...", ".#......#..", "#.....#####",
                                         "#......###.", "#.......#..", "#..........", ".#......#..",
                                         "..#....#...", "...####....", "..........."};
      // Each # of the pattern becomes one black pixel; the row index is y and the place in the
      // string is x.
      for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
          if (ring[y][x] == '#') c->SetPixels(x, y, clBlack);
      break;
    }
  }
  return b;
}

// Indexed by the button's number, so the order here must be that of TNavigateBtn.
const char* const NavHints[] = {"First record",  "Prior record", "Next record", "Last record", "Insert record",
                                "Delete record", "Edit record",  "Post edit",   "Cancel edit", "Refresh data"};

}  // namespace

String TDBNavigator::DefaultHint(TNavigateBtn index) { return NavHints[size_t(index)]; }

TDBNavigator::TDBNavigator(TComponent* owner) : TCustomPanel(owner) {
  FControlStyle >> csAcceptsControls >> csSetCaption;
  FControlStyle << csOpaque;
  SetBevelOuter(bvNone);
  FDataLink = new TNavDataLink(this);
  auto* hints = new TStringList;
  // Editing the list in place updates the buttons too, not only setting the whole property.
  hints->OnChange = TNotifyEvent(this, &TDBNavigator::HintsChanged);
  FHints = hints;
  FVisibleButtons = {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
  // The buttons have no owner but this panel as parent, and the destructor deletes them. The array
  // index, the button's FIndex and its TNavigateBtn value are the same number.
  for (int i = 0; i <= int(nbRefresh); ++i) {
    auto* b = new TNavButton(nullptr);
    b->FIndex = TNavigateBtn(i);
    TBitmap* glyph = MakeNavGlyph(TNavigateBtn(i));
    b->SetGlyph(glyph);
    delete glyph;
    // Disabled until an active dataset is connected and ActiveChanged decides.
    b->SetEnabled(false);
    b->OnClick = TNotifyEvent(this, &TDBNavigator::ButtonClick);
    b->SetParent(this);
    FButtons[size_t(i)] = b;
  }
  UpdateHints();
  // Sized last, so that LayoutButtons finds the complete row of buttons.
  SetBounds(0, 0, 241, 25);
}

TDBNavigator::~TDBNavigator() {
  auto* link = FDataLink;
  // Nulled before the link is deleted: the update methods test it and return if the link's
  // teardown still calls them.
  FDataLink = nullptr;
  delete link;
  for (TNavButton*& b : FButtons) {
    delete b;
    b = nullptr;
  }
  delete FHints;
  FHints = nullptr;
}

void TDBNavigator::SetDataSource(TDataSource* value) {
  LinkDataSource(this, FDataLink, value);
  // While loading the state is not yet complete, so Loaded brings the buttons up to date instead.
  if (!ComponentState().Contains(csLoading)) ActiveChanged();
}

void TDBNavigator::Notification(TComponent* c, TOperation op) {
  TCustomPanel::Notification(c, op);
  if (op == opRemove && FDataLink && c == DataSource()) SetDataSource(nullptr);
}

void TDBNavigator::Loaded() {
  TCustomPanel::Loaded();
  LayoutButtons();
  ActiveChanged();
}

void TDBNavigator::Dispatch(TMessage& m) {
  TCustomPanel::Dispatch(m);
  // After the base has handled the change, since the buttons are enabled according to the
  // navigator's own Enabled state.
  if (m.Msg == CM_ENABLEDCHANGED) ActiveChanged();
}

void TDBNavigator::SetVisibleButtons(TButtonSet value) {
  FVisibleButtons = value;
  for (int i = 0; i <= int(nbRefresh); ++i)
    if (FButtons[size_t(i)]) FButtons[size_t(i)]->SetVisible(value.Contains(TNavigateBtn(i)));
  // The width is shared by the visible buttons alone, so hiding one makes the others wider.
  LayoutButtons();
  Invalidate();
}

void TDBNavigator::SetFlat(bool value) {
  FFlat = value;
  for (TNavButton* b : FButtons)
    if (b) b->SetFlat(value);
}

void TDBNavigator::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TCustomPanel::SetBounds(left, top, width, height);
  LayoutButtons();
}

void TDBNavigator::LayoutButtons() {
  // A size can be set before the buttons exist.
  if (!FButtons[0]) return;
  Integer count = 0;
  for (int i = 0; i <= int(nbRefresh); ++i)
    if (FVisibleButtons.Contains(TNavigateBtn(i))) ++count;
  // With no button visible there is nothing to place, and the division below would be by zero.
  if (count == 0) return;
  // For ten buttons in 241 pixels w is 24 and extra 1, so firstWide is 4 and the fifth button gets
  // 25. For seven, w is 34 and extra 3, and the third to fifth get 35.
  Integer w = Width() / count, extra = Width() - w * count, x = 0;
  // What does not divide goes to the buttons in the middle, one pixel each.
  Integer firstWide = (count - extra) / 2;
  Integer n = 0;
  for (int i = 0; i <= int(nbRefresh); ++i) {
    TNavButton* b = FButtons[size_t(i)];
    if (!FVisibleButtons.Contains(TNavigateBtn(i))) continue;
    Integer bw = w + (n >= firstWide && n < firstWide + extra ? 1 : 0);
    b->SetBounds(x, 0, bw, Height());
    x += bw;
    ++n;
  }
}

void TDBNavigator::HintsChanged(TObject*) { UpdateHints(); }

void TDBNavigator::UpdateHints() {
  for (int i = 0; i <= int(nbRefresh); ++i) {
    // A line that is missing or empty falls back to the standard text, so a hint list may be
    // shorter than the row of buttons.
    String h = i < FHints->Count() ? FHints->Strings(i) : String();
    FButtons[size_t(i)]->SetHint(h.empty() ? DefaultHint(TNavigateBtn(i)) : h);
  }
}

void TDBNavigator::ButtonClick(TObject* sender) {
  auto* b = dynamic_cast<TNavButton*>(sender);
  if (b) BtnClick(b->Index());
}

void TDBNavigator::BtnClick(TNavigateBtn index) {
  TDataSet* ds = FDataLink->DataSet();
  if (ds && FDataLink->Active()) {
    // Runs ahead of the action, so an exception raised by the handler keeps the dataset untouched.
    // It is not called without an active dataset, whereas OnClick below is.
    if (BeforeAction) BeforeAction(this, index);
    switch (index) {
      case nbPrior: ds->Prior(); break;
      case nbNext: ds->Next(); break;
      case nbFirst: ds->First(); break;
      case nbLast: ds->Last(); break;
      case nbInsert: ds->Insert(); break;
      case nbEdit: ds->Edit(); break;
      case nbCancel: ds->Cancel(); break;
      case nbPost: ds->Post(); break;
      case nbRefresh: ds->Refresh(); break;
      case nbDelete:
        // With confirmation switched off the question is not asked, because the first test already
        // decides. Cancel leaves the record alone.
        if (!FConfirmDelete || MessageDlg(SDeleteRecordQuestion, mtConfirmation, mbOKCancel) != mrCancel) ds->Delete();
        break;
    }
  }
  if (OnClick) OnClick(this, index);
}

void TDBNavigator::DataChanged() {
  if (!FDataLink || !FButtons[0]) return;
  // The dataset is asked for its position only when this is true, which guards the calls below
  // against a link with no open dataset.
  bool active = Enabled() && FDataLink->Active();
  bool up = active && !FDataLink->DataSet()->Bof();
  bool down = active && !FDataLink->DataSet()->Eof();
  FButtons[nbFirst]->SetEnabled(up);
  FButtons[nbPrior]->SetEnabled(up);
  FButtons[nbNext]->SetEnabled(down);
  FButtons[nbLast]->SetEnabled(down);
  // Beginning and end both reached means an empty dataset, which has nothing to delete.
  FButtons[nbDelete]->SetEnabled(active && FDataLink->DataSet()->CanModify() &&
                                 !(FDataLink->DataSet()->Bof() && FDataLink->DataSet()->Eof()));
}

void TDBNavigator::EditingChanged() {
  if (!FDataLink || !FButtons[0]) return;
  // In browse state on a dataset that can be modified this leaves insert, edit and refresh
  // enabled; in edit or insert state it is insert, post and cancel.
  bool canModify = Enabled() && FDataLink->Active() && FDataLink->DataSet()->CanModify();
  bool editing = FDataLink->Editing();
  FButtons[nbInsert]->SetEnabled(canModify);
  FButtons[nbEdit]->SetEnabled(canModify && !editing);
  FButtons[nbPost]->SetEnabled(canModify && editing);
  FButtons[nbCancel]->SetEnabled(canModify && editing);
  FButtons[nbRefresh]->SetEnabled(canModify && !editing);
}

void TDBNavigator::ActiveChanged() {
  if (!FDataLink || !FButtons[0]) return;
  // A navigator that is disabled or has no open dataset greys the whole row. Otherwise the two
  // methods below share the buttons between them, and both are needed to set each one.
  if (!(Enabled() && FDataLink->Active())) {
    for (TNavButton* b : FButtons) b->SetEnabled(false);
    return;
  }
  DataChanged();
  EditingChanged();
}

// ===========================================================================

void RegisterDBCtrlsClasses() {
  // Installs the focus hook at registration already, before any data control has been built.
  EnsureFocusHook();
  RegisterClasses({TDBEdit::StaticClass(), TDBText::StaticClass(), TDBMemo::StaticClass(),
                   TDBCheckBox::StaticClass(), TDBComboBox::StaticClass(), TDBLookupListBox::StaticClass(),
                   TDBLookupComboBox::StaticClass(), TDBNavigator::StaticClass()});
}
