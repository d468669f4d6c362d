// The grid's drop-down column kinds: the DropDown base, Pick, Calc and Lookup,
// and their editors.
#include "dbgrid/dxGrClms.h"

#include "platform/WinApi.h"

// ---------------------------------------------------------------------------
// DropDown.

IMPLEMENT_CLASS(TdxDBTreeListDropDownColumn, p) {
  using T = TdxDBTreeListDropDownColumn;
  // Kinds built on this base inherit the button and its click event. Each keeps its further
  // settings in an FS of its own, apart from the one here.
  p.Prop("ShowButtonStyle", &T::ShowButtonStyle, &T::SetShowButtonStyle).Default(sbDefault);
  p.Prop("OnEditButtonClick", &T::OnEditButtonClick, &T::OnEditButtonClick);
}

void TdxDBTreeListDropDownColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS);
  if (auto* column = dynamic_cast<TdxDBTreeListDropDownColumn*>(source)) OnEditButtonClick = column->OnEditButtonClick;
  // Called after the handler is copied, so that a reaction finds the column complete.
  Changed(false);
}

void TdxDBTreeListDropDownColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  FS = Settings{};
  Changed(false);
}

// Draws text and button together, for kinds that show plain text. When done is still false on
// return, the caller's normal drawing takes over; that happens with no button to show or a cell
// narrower than a scroll bar. If the system width is 17, a cell of 16 gets no button.
void TdxDBTreeListDropDownColumn::DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node,
                                                   bool selected, bool focused, bool newItemRow, String& text,
                                                   TColor& color, TFont* font, TAlignment& alignment, bool& done) {
  TdxDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
  if (done || !ShowButton(node) || rect.Width() < GetSystemMetrics(SM_CXVSCROLL)) return;
  dxDrawCellButton(canvas, rect, dxCellButtonRect(rect, false), ebsDown, nullptr, text, color, alignment);
  done = true;
}

// For kinds that paint their own contents, such as Blob. It draws the button alone and moves the
// right edge of rect to where the button starts: a cell from 0 to 100 with a button at 83 leaves 0
// to 83. The conditions match those in DoCustomDrawCell, and when they fail rect stays whole.
void TdxDBTreeListDropDownColumn::DrawDropDownButton(TCanvas* canvas, TRect& rect, TdxTreeListNode* node,
                                                     TColor color) {
  if (!ShowButton(node) || rect.Width() < GetSystemMetrics(SM_CXVSCROLL)) return;
  TRect button = dxCellButtonRect(rect, false);
  dxDrawCellButtonFace(canvas, button, ebsDown, nullptr, color);
  rect.Right = button.Left;
}

// ---------------------------------------------------------------------------
// Pick.

IMPLEMENT_CLASS(TdxDBTreeListPickColumn, p) {
  using T = TdxDBTreeListPickColumn;
  // A list has no simple default value to compare with, so it is stored when it holds at least one
  // item.
  p.Prop("Items", &T::Items, &T::SetItems).Stored([](T* c) { return c->Items()->Count() > 0; });
  p.Prop("DropDownRows", &T::DropDownRows, &T::SetDropDownRows).Default(7);
  p.Prop("ImmediateDropDown", &T::ImmediateDropDown, &T::SetImmediateDropDown).Default(true);
  p.Prop("PopupBorder", &T::PopupBorder, &T::SetPopupBorder).Default(pbDefault);
  p.Prop("DropDownListStyle", &T::DropDownListStyle, &T::SetDropDownListStyle).Default(false);
  p.Prop("OnCloseUp", &T::OnCloseUp, &T::OnCloseUp);
}

IMPLEMENT_CLASS(TdxDBGridPickColumn, p) { PublishDBGridColumnProps(p); }

// The column creates its list here and owns it until the destructor. ImmediateDropDown is switched
// on to agree with the published default of true, which the Lookup kind does not share.
TdxDBTreeListPickColumn::TdxDBTreeListPickColumn(TComponent* owner)
    : TdxDBTreeListDropDownColumn(owner), FItems(new TStringList()) {
  SetImmediateDropDown(true);
}

TdxDBTreeListPickColumn::~TdxDBTreeListPickColumn() { delete FItems; }

// Copies the strings, so the caller keeps its own list and may free it afterwards.
void TdxDBTreeListPickColumn::SetItems(TStrings* value) { FItems->Assign(value); }

// The strings are put aside in a local list before dxAssignKind and written back after it, so
// nothing that call does to FItems, such as a reset to defaults, can lose them. A source of
// another kind has no items to give, and the column then keeps its present ones.
void TdxDBTreeListPickColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TdxDBTreeListPickColumn*>(source);
  TStringList items;
  items.Assign(column ? column->FItems : FItems);
  dxAssignKind(this, source, FS);
  FItems->Assign(&items);
  if (column) OnCloseUp = column->OnCloseUp;
}

void TdxDBTreeListPickColumn::RestoreDefaults() {
  TdxDBTreeListDropDownColumn::RestoreDefaults();
  SetImmediateDropDown(true);
  FS = Settings{};
  // The list is not part of FS and needs clearing by itself. It is emptied rather than replaced,
  // so pointers handed out by Items() stay valid.
  FItems->Clear();
}

TClass TdxDBTreeListPickColumn::GetEditorClass() { return TdxInplaceDBTreeListPickEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListPickEdit, p) {}

// The editor's own list serves while there is no column; see GetItems.
TdxInplaceDBTreeListPickEdit::TdxInplaceDBTreeListPickEdit(TComponent* owner)
    : TdxInplacePickEdit(owner), FOwnItems(new TStringList()) {}

TdxInplaceDBTreeListPickEdit::~TdxInplaceDBTreeListPickEdit() { delete FOwnItems; }

// Lets the column's handler change or refuse the picked value. The event works with a Variant, so
// the string is converted there and back, and a handler that sets Null produces an empty string.
// Without a handler the value is left as it was.
void TdxInplaceDBTreeListPickEdit::DoCloseUp(String& value, bool& accept) {
  TdxDBTreeListPickColumn* column = Column();
  if (!column || !column->OnCloseUp.Assigned()) return;
  Variant v = value;
  column->OnCloseUp(column, v, accept);
  value = VarToStr(v);
}

// With a field this is the text as the field formats it for display, not what the editor currently
// holds.
String TdxInplaceDBTreeListPickEdit::GetFieldText() {
  TdxDBTreeListPickColumn* column = Column();
  return column && column->Field() ? column->Field()->DisplayText() : GetText();
}

bool TdxInplaceDBTreeListPickEdit::GetImmediateDropDown() {
  TdxDBTreeListPickColumn* column = Column();
  return column ? column->ImmediateDropDown() : TdxInplacePickEdit::GetImmediateDropDown();
}

// The list remains the property of the column or the editor. Callers must not free it, and changes
// made through it reach the column directly.
TStrings* TdxInplaceDBTreeListPickEdit::GetItems() {
  TdxDBTreeListPickColumn* column = Column();
  return column ? column->Items() : FOwnItems;
}

Integer TdxInplaceDBTreeListPickEdit::GetDropDownRows() {
  TdxDBTreeListPickColumn* column = Column();
  return column ? column->DropDownRows() : TdxInplacePickEdit::GetDropDownRows();
}

// Writes straight to the field. The data set must be in edit mode first, or the field would refuse
// the new value. Without a column or a field the call does nothing.
void TdxInplaceDBTreeListPickEdit::SetEditValue(const String& value) {
  TdxDBTreeListPickColumn* column = Column();
  TField* field = column ? column->Field() : nullptr;
  if (!field) return;
  field->DataSet()->Edit();
  field->SetText(value);
}

bool TdxInplaceDBTreeListPickEdit::GetDropDownListStyle() {
  TdxDBTreeListPickColumn* column = Column();
  return column ? column->DropDownListStyle() : TdxInplacePickEdit::GetDropDownListStyle();
}

TdxPopupBorder TdxInplaceDBTreeListPickEdit::GetPopupBorder() {
  TdxDBTreeListPickColumn* column = Column();
  return column ? column->PopupBorder() : TdxInplacePickEdit::GetPopupBorder();
}

bool TdxInplaceDBTreeListPickEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplacePickEdit::GetReadOnly(), Column()); }

// ---------------------------------------------------------------------------
// Calc.

IMPLEMENT_CLASS(TdxDBTreeListCalcColumn, p) {
  using T = TdxDBTreeListCalcColumn;
  p.Prop("BeepOnError", &T::BeepOnError, &T::SetBeepOnError).Default(true);
  p.Prop("ButtonStyle", &T::ButtonStyle, &T::SetButtonStyle).Default(bsStandard);
  p.Prop("Precision", &T::Precision, &T::SetPrecision).Default(13);
  p.Prop("ShowButtonFrame", &T::ShowButtonFrame, &T::SetShowButtonFrame).Default(false);
  p.Prop("PopupBorder", &T::PopupBorder, &T::SetPopupBorder).Default(pbDefault);
  p.Prop("QuickClose", &T::QuickClose, &T::SetQuickClose).Default(false);
}

IMPLEMENT_CLASS(TdxDBGridCalcColumn, p) { PublishDBGridColumnProps(p); }

// This kind has no events or lists of its own, so the shared helper is the whole job.
void TdxDBTreeListCalcColumn::Assign(TPersistent* source) { dxAssignKind(this, source, FS); }

// The base goes first and resets the drop-down settings, then the calculator's own follow.
void TdxDBTreeListCalcColumn::RestoreDefaults() {
  TdxDBTreeListDropDownColumn::RestoreDefaults();
  FS = Settings{};
}

TClass TdxDBTreeListCalcColumn::GetEditorClass() { return TdxInplaceDBTreeListCalcEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListCalcEdit, p) {}

TdxButtonStyle TdxInplaceDBTreeListCalcEdit::GetButtonStyle() {
  TdxDBTreeListCalcColumn* column = Column();
  return column ? column->ButtonStyle() : TdxInplaceCalcEdit::GetButtonStyle();
}

bool TdxInplaceDBTreeListCalcEdit::GetShowButtonFrame() {
  TdxDBTreeListCalcColumn* column = Column();
  return column ? column->ShowButtonFrame() : TdxInplaceCalcEdit::GetShowButtonFrame();
}

// A Byte, so the column's precision has to lie between 0 and 255; the published default is 13.
Byte TdxInplaceDBTreeListCalcEdit::GetPrecision() {
  TdxDBTreeListCalcColumn* column = Column();
  return column ? column->Precision() : TdxInplaceCalcEdit::GetPrecision();
}

bool TdxInplaceDBTreeListCalcEdit::GetQuickClose() {
  TdxDBTreeListCalcColumn* column = Column();
  return column ? column->QuickClose() : TdxInplaceCalcEdit::GetQuickClose();
}

TdxPopupBorder TdxInplaceDBTreeListCalcEdit::GetPopupBorder() {
  TdxDBTreeListCalcColumn* column = Column();
  return column ? column->PopupBorder() : TdxInplaceCalcEdit::GetPopupBorder();
}

bool TdxInplaceDBTreeListCalcEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceCalcEdit::GetReadOnly(), Column()); }

// ---------------------------------------------------------------------------
// Lookup.

IMPLEMENT_CLASS(TdxDBTreeListLookupColumn, p) {
  using T = TdxDBTreeListLookupColumn;
  // A shortcut of 0 means no key, so clearing by keyboard is off until one is set.
  p.Prop("ClearKey", &T::ClearKey, &T::SetClearKey).Default(0);
  p.Prop("DropDownRows", &T::DropDownRows, &T::SetDropDownRows).Default(7);
  p.Prop("ListFieldName", &T::ListFieldName, &T::SetListFieldName);
  p.Prop("ListFieldIndex", &T::ListFieldIndex, &T::SetListFieldIndex).Default(0);
  p.Prop("ListWidth", &T::ListWidth, &T::SetListWidth).Default(0);
  p.Prop("ImmediateDropDown", &T::ImmediateDropDown, &T::SetImmediateDropDown).Default(false);
  p.Prop("PopupBorder", &T::PopupBorder, &T::SetPopupBorder).Default(pbDefault);
  p.Prop("OnCloseUp", &T::OnCloseUp, &T::OnCloseUp);
}

IMPLEMENT_CLASS(TdxDBGridLookupColumn, p) { PublishDBGridColumnProps(p); }

void TdxDBTreeListLookupColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS);
  // OnCloseUp is the one event added by this kind; OnEditButtonClick belongs to the drop-down
  // base.
  if (auto* column = dynamic_cast<TdxDBTreeListLookupColumn*>(source)) OnCloseUp = column->OnCloseUp;
}

void TdxDBTreeListLookupColumn::RestoreDefaults() {
  TdxDBTreeListDropDownColumn::RestoreDefaults();
  FS = Settings{};
}

TClass TdxDBTreeListLookupColumn::GetEditorClass() { return TdxInplaceDBTreeListLookupEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListLookupEdit, p) {}

// Here the value is already a Variant and goes to the handler directly, without the string
// conversion of the Pick editor. The handler can change both the value and accept, as they are
// passed on by reference.
void TdxInplaceDBTreeListLookupEdit::DoCloseUp(Variant& value, bool& accept) {
  if (TdxDBTreeListLookupColumn* column = Column()) column->OnCloseUp(column, value, accept);
}

TShortCut TdxInplaceDBTreeListLookupEdit::GetClearKey() {
  TdxDBTreeListLookupColumn* column = Column();
  return column ? column->ClearKey() : TdxInplaceLookupEdit::GetClearKey();
}

// Gives the inherited lookup code the column's field to work on. A column without a field yields
// null, not the inherited field.
TField* TdxInplaceDBTreeListLookupEdit::GetField() {
  TdxDBTreeListLookupColumn* column = Column();
  return column ? column->Field() : TdxInplaceLookupEdit::GetField();
}

bool TdxInplaceDBTreeListLookupEdit::GetImmediateDropDown() {
  TdxDBTreeListLookupColumn* column = Column();
  return column ? column->ImmediateDropDown() : TdxInplaceLookupEdit::GetImmediateDropDown();
}

Integer TdxInplaceDBTreeListLookupEdit::GetListWidth() {
  TdxDBTreeListLookupColumn* column = Column();
  return column ? column->ListWidth() : TdxInplaceLookupEdit::GetListWidth();
}

Integer TdxInplaceDBTreeListLookupEdit::GetDropDownRows() {
  TdxDBTreeListLookupColumn* column = Column();
  return column ? column->DropDownRows() : TdxInplaceLookupEdit::GetDropDownRows();
}

// The column's name is returned even when it is empty; the inherited one is used just when there
// is no column.
String TdxInplaceDBTreeListLookupEdit::GetListFieldName() {
  TdxDBTreeListLookupColumn* column = Column();
  return column ? column->ListFieldName() : TdxInplaceLookupEdit::GetListFieldName();
}

Integer TdxInplaceDBTreeListLookupEdit::GetListFieldIndex() {
  TdxDBTreeListLookupColumn* column = Column();
  return column ? column->ListFieldIndex() : TdxInplaceLookupEdit::GetListFieldIndex();
}

TdxPopupBorder TdxInplaceDBTreeListLookupEdit::GetPopupBorder() {
  TdxDBTreeListLookupColumn* column = Column();
  return column ? column->PopupBorder() : TdxInplaceLookupEdit::GetPopupBorder();
}

bool TdxInplaceDBTreeListLookupEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceLookupEdit::GetReadOnly(), Column()); }
