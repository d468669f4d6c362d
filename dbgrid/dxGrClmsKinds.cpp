// The grid's column kinds that convert or bound their values: Spin, HyperLink,
// Time, Currency and Memo.
#include "dbgrid/dxGrClms.h"

#include "platform/SysUtils.h"

#include <cmath>

// ---------------------------------------------------------------------------
// Bounds.

double TdxColumnBounds::FieldBound(TField* field, Integer which) {
  // An index of 0 asks for the minimum and any other for the maximum, here and in the rest of the
  // bounds code.
  if (auto* f = dynamic_cast<TIntegerField*>(field)) return which == 0 ? f->MinValue() : f->MaxValue();
  if (auto* f = dynamic_cast<TFloatField*>(field)) {
    // Shown as the field would show it: rounded to its precision.
    double v = which == 0 ? f->MinValue() : f->MaxValue();
    // With a precision of 3, a limit of 12.345 becomes the text 12.3 and is read back as 12.3. If
    // the text cannot be read back, the unrounded limit is returned.
    Extended rounded = 0;
    if (TryStrToFloat(FloatToStrF(v, ffGeneral, f->Precision(), 0), rounded)) return static_cast<double>(rounded);
    return v;
  }
  // No field, or a field that is neither integer nor float, has a bound of 0 at both ends.
  return 0;
}

double TdxColumnBounds::Get(TField* field, Integer which) const {
  // Assigned holds one bit for each bound: bit 0 for the minimum, bit 1 for the maximum. A bound
  // that was set wins over the field's, even when it is 0; that is why a bit is kept rather than
  // testing the value.
  return (Assigned >> which & 1) ? Value[which] : FieldBound(field, which);
}

// Returns whether anything changed. Set(1, 50) on fresh bounds turns Assigned from 0 into 2: the
// maximum is now 50, while the minimum still follows the field.
bool TdxColumnBounds::Set(Integer which, double value) {
  // The bit is tested as well as the value, so setting a bound for the first time counts as a
  // change even if the number already stored is the same.
  if ((Assigned >> which & 1) && Value[which] == value) return false;
  Value[which] = value;
  Assigned |= 1u << which;
  return true;
}

// ---------------------------------------------------------------------------
// Spin.

IMPLEMENT_CLASS(TdxDBTreeListSpinColumn, p) {
  using T = TdxDBTreeListSpinColumn;
  p.Prop("EditorEnabled", &T::EditorEnabled, &T::SetEditorEnabled).Default(true);
  // The increment is a floating-point number, so its default of 1 is expressed as a condition
  // instead of a declared default.
  p.Prop("Increment", &T::Increment, &T::SetIncrement).Stored([](T* c) { return c->Increment() != 1.0; });
  // The bounds have no fixed default, since an unset one follows the field; whether to store them
  // is therefore decided with the field at hand.
  p.Prop("MinValue", &T::MinValue, &T::SetMinValue).Stored([](T* c) { return c->Bounds().IsStored(c->Field(), 0); });
  p.Prop("MaxValue", &T::MaxValue, &T::SetMaxValue).Stored([](T* c) { return c->Bounds().IsStored(c->Field(), 1); });
  p.Prop("UseCtrlIncrement", &T::UseCtrlIncrement, &T::SetUseCtrlIncrement).Default(false);
}

IMPLEMENT_CLASS(TdxDBGridSpinColumn, p) { PublishDBGridColumnProps(p); }

// A column without a field counts as not float.
bool TdxDBTreeListSpinColumn::IsFloatField() const {
  return Field() && (Field()->DataType() == ftFloat || Field()->DataType() == ftCurrency || Field()->DataType() == ftBCD);
}

void TdxDBTreeListSpinColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS);
}

void TdxDBTreeListSpinColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  // The settings are replaced after the base class has restored its own part; the other kinds
  // below keep the same order.
  FS = Settings{};
}

// ---------------------------------------------------------------------------
// HyperLink.

IMPLEMENT_CLASS(TdxDBTreeListHyperLinkColumn, p) {
  using T = TdxDBTreeListHyperLinkColumn;
  // The two conversion functions let the colour be written and read by name as well as by number.
  p.Prop("EditBackgroundColor", &T::EditBackgroundColor, &T::SetEditBackgroundColor)
      .Default(clWhite)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("EditFontColor", &T::EditFontColor, &T::SetEditFontColor)
      .Default(clBlue)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("SingleClick", &T::SingleClick, &T::SetSingleClick).Default(false);
  p.Prop("StartKey", &T::StartKey, &T::SetStartKey).Default(16397);
  p.Prop("OnStartClick", &T::OnStartClick, &T::OnStartClick);
}

IMPLEMENT_CLASS(TdxDBGridHyperLinkColumn, p) { PublishDBGridColumnProps(p); }

void TdxDBTreeListHyperLinkColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS);
}

void TdxDBTreeListHyperLinkColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  FS = Settings{};
}

// ---------------------------------------------------------------------------
// Time.

IMPLEMENT_CLASS(TdxDBTreeListTimeColumn, p) {
  using T = TdxDBTreeListTimeColumn;
  p.Prop("UseCtrlIncrement", &T::UseCtrlIncrement, &T::SetUseCtrlIncrement).Default(false);
}

IMPLEMENT_CLASS(TdxDBGridTimeColumn, p) { PublishDBGridColumnProps(p); }

void TdxDBTreeListTimeColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS, false);
}

void TdxDBTreeListTimeColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  FS = Settings{};
}

// Time and date-time fields are edited as a 24-hour time with seconds, so five past two in the
// afternoon reads 14:05:00. A null field gives empty text instead of midnight, and other field
// types keep the base text.
String TdxDBTreeListTimeColumn::GetFieldEditText(TField* field) {
  if (field && (field->DataType() == ftTime || field->DataType() == ftDateTime))
    return field->IsNull() ? String() : FormatDateTime("hh:nn:ss", field->AsDateTime());
  return TdxDBTreeListColumn::GetFieldEditText(field);
}

void TdxDBTreeListTimeColumn::SetFieldValue(TField* field, const String& text) {
  // Only a date-time field has a day to preserve. Empty text and every other field type, plain
  // time fields included, go to the base class.
  if (field && field->DataType() == ftDateTime && !text.empty()) {
    // The day stays; only the time of day is typed.
    double day = std::trunc(static_cast<double>(field->AsDateTime()));
    // Text that is not a time makes StrToTime throw before the field is written, so the old value
    // stays.
    field->SetAsDateTime(TDateTime(day + static_cast<double>(StrToTime(text))));
    return;
  }
  TdxDBTreeListColumn::SetFieldValue(field, text);
}

// ---------------------------------------------------------------------------
// Currency.

IMPLEMENT_CLASS(TdxDBTreeListCurrencyColumn, p) {
  using T = TdxDBTreeListCurrencyColumn;
  p.Prop("DecimalPlaces", &T::DecimalPlaces, &T::SetDecimalPlaces).Default(2);
  // As with the spin column, index 0 is the minimum and 1 the maximum; both follow the field until
  // they are set.
  p.Prop("MinValue", &T::MinValue, &T::SetMinValue).Stored([](T* c) { return c->Bounds().IsStored(c->Field(), 0); });
  p.Prop("MaxValue", &T::MaxValue, &T::SetMaxValue).Stored([](T* c) { return c->Bounds().IsStored(c->Field(), 1); });
}

IMPLEMENT_CLASS(TdxDBGridCurrencyColumn, p) { PublishDBGridColumnProps(p); }

void TdxDBTreeListCurrencyColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS, false);
}

void TdxDBTreeListCurrencyColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  FS = Settings{};
}

// ---------------------------------------------------------------------------
// Memo.

IMPLEMENT_CLASS(TdxDBTreeListMemoColumn, p) {
  using T = TdxDBTreeListMemoColumn;
  p.Prop("HeaderMaxLineCount", &T::HeaderMaxLineCount, &T::SetHeaderMaxLineCount).Default(0);
  p.Prop("MaxDisplayLength", &T::MaxDisplayLength, &T::SetMaxDisplayLength).Default(255);
  p.Prop("ScrollBars", &T::ScrollBars, &T::SetScrollBars).Default(ssNone);
  p.Prop("WordWrap", &T::WordWrap, &T::SetWordWrap).Default(true);
}

IMPLEMENT_CLASS(TdxDBGridMemoColumn, p) { PublishDBGridColumnProps(p); }

TdxDBTreeListMemoColumn::TdxDBTreeListMemoColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {
  // The same value is declared as the published default and set again in RestoreDefaults; change
  // all three together.
  SetHeaderMaxLineCount(0);
}

void TdxDBTreeListMemoColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS);
}

void TdxDBTreeListMemoColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  SetHeaderMaxLineCount(0);
  FS = Settings{};
}

// Gives the text for display, cut to MaxDisplayLength so that a long memo does not slow or crowd
// the grid. At the default of 255, a text of 300 characters shows its first 255.
String TdxDBTreeListMemoColumn::GetFieldText() {
  TField* field = Field();
  if (!field) return TdxDBTreeListColumn::GetFieldText();
  String text = field->AsString();
  // A negative limit turns the cut off, while 0 shows no text at all. The sign is tested first
  // because the cast to size_t below would make a negative number huge.
  if (FS.MaxDisplayLength >= 0 && static_cast<Integer>(text.size()) > FS.MaxDisplayLength)
    text.resize(static_cast<size_t>(FS.MaxDisplayLength));
  return text;
}

// Unlike GetFieldText, this returns the whole text: the editor's text is what gets written back,
// so a cut here would lose the rest of the memo.
String TdxDBTreeListMemoColumn::GetFieldEditText(TField* field) {
  if (!field) return String();
  try {
    return field->AsString();
  } catch (const Exception&) {
    // A field that cannot give its value as a string still offers its edit text, so the editor can
    // open.
    return field->Text();
  }
}

// Writes the text as it stands, without going through the base class; with no field the text is
// dropped.
void TdxDBTreeListMemoColumn::SetFieldValue(TField* field, const String& text) {
  if (field) field->SetAsString(text);
}

// ---------------------------------------------------------------------------
// The Currency and HyperLink editors.

TClass TdxDBTreeListCurrencyColumn::GetEditorClass() { return TdxInplaceDBTreeListCurrencyEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListCurrencyEdit, p) {}

// The editor asks its column at each call instead of keeping a copy, so a changed column setting
// takes effect at once. Without a column the base editor's own setting applies; the other getters
// of these editors work the same way.
Integer TdxInplaceDBTreeListCurrencyEdit::GetDecimalPlaces() {
  TdxDBTreeListCurrencyColumn* column = Column();
  return column ? column->DecimalPlaces() : TdxInplaceCurrencyEdit::GetDecimalPlaces();
}

Extended TdxInplaceDBTreeListCurrencyEdit::GetMinValue() {
  TdxDBTreeListCurrencyColumn* column = Column();
  return column ? column->MinValue() : TdxInplaceCurrencyEdit::GetMinValue();
}

Extended TdxInplaceDBTreeListCurrencyEdit::GetMaxValue() {
  TdxDBTreeListCurrencyColumn* column = Column();
  return column ? column->MaxValue() : TdxInplaceCurrencyEdit::GetMaxValue();
}

// The editor's own read-only state and the column are both handed over, so the decision is made in
// one place for all the kinds.
bool TdxInplaceDBTreeListCurrencyEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceCurrencyEdit::GetReadOnly(), Column()); }

TClass TdxDBTreeListHyperLinkColumn::GetEditorClass() { return TdxInplaceDBTreeListHyperLinkEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListHyperLinkEdit, p) {}

void TdxInplaceDBTreeListHyperLinkEdit::DoStart() {
  TdxDBTreeListHyperLinkColumn* column = Column();
  // A handler of OnStartClick replaces the built-in start of the link. The test for an assigned
  // handler is needed so that the base action still runs when the program has set none.
  if (column && column->OnStartClick.Assigned()) column->OnStartClick(column);
  else TdxInplaceHyperLinkEdit::DoStart();
}

TColor TdxInplaceDBTreeListHyperLinkEdit::GetEditFontColor() {
  TdxDBTreeListHyperLinkColumn* column = Column();
  return column ? column->EditFontColor() : TdxInplaceHyperLinkEdit::GetEditFontColor();
}

TColor TdxInplaceDBTreeListHyperLinkEdit::GetEditBackgroundColor() {
  TdxDBTreeListHyperLinkColumn* column = Column();
  return column ? column->EditBackgroundColor() : TdxInplaceHyperLinkEdit::GetEditBackgroundColor();
}

bool TdxInplaceDBTreeListHyperLinkEdit::GetSingleClick() {
  TdxDBTreeListHyperLinkColumn* column = Column();
  return column ? column->SingleClick() : TdxInplaceHyperLinkEdit::GetSingleClick();
}

// The shortcut that starts the link comes from the column, so it can differ between columns.
TShortCut TdxInplaceDBTreeListHyperLinkEdit::GetStartKey() {
  TdxDBTreeListHyperLinkColumn* column = Column();
  return column ? column->StartKey() : TdxInplaceHyperLinkEdit::GetStartKey();
}

bool TdxInplaceDBTreeListHyperLinkEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceHyperLinkEdit::GetReadOnly(), Column()); }

// ---------------------------------------------------------------------------
// The Memo editor.

TClass TdxDBTreeListMemoColumn::GetEditorClass() { return TdxInplaceDBTreeListMemoEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListMemoEdit, p) {}

Integer TdxInplaceDBTreeListMemoEdit::GetScrollBars() {
  TdxDBTreeListMemoColumn* column = Column();
  // The column keeps an enumeration while the editor's interface uses a plain integer, hence the
  // cast.
  return column ? static_cast<Integer>(column->ScrollBars()) : TdxInplaceMemoEdit::GetScrollBars();
}

// Wrapping here concerns the open editor and is read from the column's WordWrap setting.
bool TdxInplaceDBTreeListMemoEdit::GetWordWrap() {
  TdxDBTreeListMemoColumn* column = Column();
  return column ? column->WordWrap() : TdxInplaceMemoEdit::GetWordWrap();
}

bool TdxInplaceDBTreeListMemoEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceMemoEdit::GetReadOnly(), Column()); }
