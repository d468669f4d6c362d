// The grid's Check, Date and Spin column kinds and their editors.
#include "dbgrid/dxGrClms.h"

#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "treelist/dxGrDate.h"

#include <cmath>

// ---------------------------------------------------------------------------
// Check.

IMPLEMENT_CLASS(TdxDBTreeListCheckColumn, p) {
  using T = TdxDBTreeListCheckColumn;
  // The 16 also stands in the constructor and in RestoreDefaults, and the three have to agree.
  p.Prop("MinWidth", &T::MinWidth, &T::SetMinWidth).Default(16);
  p.Prop("Border3D", &T::Border3D, &T::SetBorder3D).Default(false);
  p.Prop("ShowNullFieldStyle", &T::ShowNullFieldStyle, &T::SetShowNullFieldStyle).Default(nsUnchecked);
  // The default strings come from functions, so a lambda compares them at the time of saving
  // instead of a fixed Default. A value equal to its default is not stored.
  p.Prop("ValueChecked", &T::ValueChecked, &T::SetValueChecked)
      .Stored([](T* c) { return c->ValueChecked() != DefaultValueChecked(); });
  p.Prop("ValueUnchecked", &T::ValueUnchecked, &T::SetValueUnchecked)
      .Stored([](T* c) { return c->ValueUnchecked() != DefaultValueUnchecked(); });
  p.Prop("OnToggleClick", &T::OnToggleClick, &T::OnToggleClick);
}

IMPLEMENT_CLASS(TdxDBGridCheckColumn, p) {
  PublishDBGridColumnProps(p);
  using T = TdxDBGridCheckColumn;
  // These strings change what GetDisplayText shows for each state. The stored values stay those of
  // ValueChecked and ValueUnchecked.
  p.Prop("DisplayChecked", &T::DisplayChecked, &T::SetDisplayChecked);
  p.Prop("DisplayUnChecked", &T::DisplayUnChecked, &T::SetDisplayUnChecked);
  p.Prop("DisplayNull", &T::DisplayNull, &T::SetDisplayNull);
}

TdxDBTreeListCheckColumn::TdxDBTreeListCheckColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {
  SetMinWidth(16);
}

// The comparison ignores case, so with ValueChecked set to "True" a field text of "TRUE" is
// checked too. A text matching neither value is grayed, which is how a null field normally ends
// up. If both values are the same string, checked wins because it is tested first.
TdxCheckBoxState TdxDBTreeListCheckColumn::GetStateByText(const String& text) const {
  if (AnsiCompareText(text, FS.ValueChecked) == 0) return cbsChecked;
  if (AnsiCompareText(text, FS.ValueUnchecked) == 0) return cbsUnchecked;
  return cbsGrayed;
}

// The reverse of GetStateByText. Grayed has no value of its own and becomes an empty string, which
// reads back as grayed as long as neither value is empty.
String TdxDBTreeListCheckColumn::GetTextByState(TdxCheckBoxState state) const {
  if (state == cbsChecked) return FS.ValueChecked;
  if (state == cbsUnchecked) return FS.ValueUnchecked;
  return String();
}

void TdxDBTreeListCheckColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS);
  if (auto* column = dynamic_cast<TdxDBTreeListCheckColumn*>(source)) OnToggleClick = column->OnToggleClick;
  // Comes last, when settings and handler are both in place, so that a redraw sees the finished
  // column.
  Changed(true);
}

void TdxDBTreeListCheckColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  // Set after the base has restored its own defaults, so that the narrow width of a check column
  // is the one that remains.
  SetMinWidth(16);
  FS = Settings{};
  Changed(true);
}

TClass TdxDBTreeListCheckColumn::GetEditorClass() { return TdxInplaceDBTreeListCheckEdit::StaticClass(); }

// Paints a check box in place of the text. The node's string is used for the state because the
// text may already be a display string: with DisplayChecked set to "Yes", that word would match
// neither value and the box would come out grayed. Without a tree or a node the text is all there
// is.
void TdxDBTreeListCheckColumn::DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected,
                                                bool focused, bool newItemRow, String& text, TColor& color,
                                                TFont* font, TAlignment& alignment, bool& done) {
  TdxDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
  if (done) return;
  // The state comes from the cell's value, not from the text shown for it.
  TCustomdxTreeListControl* tree = TreeList();
  TdxCheckBoxState state = GetStateByText(tree && node ? tree->GetNodeString(node, GetIndex()) : text);
  dxFillKindCell(this, canvas, rect, color);
  HDC dc = canvas->Handle();
  Integer side = rect.Height();
  // The box area is as wide as the cell is high and centred across it. A cell 60 wide and 20 high
  // gives a square from 20 to 40.
  TRect square{rect.Left + (rect.Width() - side) / 2, rect.Top, rect.Left + (rect.Width() - side) / 2 + side,
               rect.Bottom};
  UINT flags = DFCS_BUTTONCHECK;
  if (state == cbsChecked) flags |= DFCS_CHECKED;
  // A value matching neither string is drawn as a three-state button. nsInactive dims it,
  // nsGrayedChecked adds a gray check mark, and nsUnchecked adds nothing and leaves the box empty.
  if (state == cbsGrayed) {
    flags |= DFCS_BUTTON3STATE;
    if (FS.ShowNullFieldStyle == nsInactive) flags |= DFCS_INACTIVE;
    if (FS.ShowNullFieldStyle == nsGrayedChecked) flags |= DFCS_CHECKED;
  }
  if (!FS.Border3D) flags |= DFCS_FLAT;
  if (FS.Border3D) {
    DrawFrameControl(dc, &square, DFC_BUTTON, flags);
  } else {
    // The flat box has a fixed size, centred in the square. With a size of 13 in a square of 20
    // the offset is 7 / 2 = 3, so the box runs from 3 to 16.
    Integer w = CheckWidth(), h = CheckHeight();
    TRect box{square.Left + (square.Width() - w) / 2, square.Top + (square.Height() - h) / 2, 0, 0};
    box.Right = box.Left + w;
    box.Bottom = box.Top + h;
    // GetClipRgn copies into a region that must already exist, hence the empty one made here. It
    // returns 1 if the canvas had a clip region, and that is remembered for the restore.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    bool hadClip = GetClipRgn(dc, saved) == 1;
    IntersectClipRect(dc, box.Left, box.Top, box.Right, box.Bottom);
    TRect frame = box;
    // The control is drawn one pixel larger on each side than the clip, so its own border falls
    // outside and is cut off. For a box from 3 to 16 the frame is drawn from 2 to 17.
    InflateRect(&frame, 1, 1);
    DrawFrameControl(dc, &frame, DFC_BUTTON, flags);
    // A null region removes the clip altogether, which is right when there was none before.
    // SelectClipRgn works on a copy, so the saved region still belongs to this method and is
    // deleted next.
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    DeleteObject(saved);
    // Draws the one pixel border that replaces the one cut off above. The brush belongs to the
    // system and must not be deleted.
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  done = true;
}

// An empty display string means no replacement, and the field's text is shown as it is. With
// DisplayChecked "Yes" and DisplayUnChecked empty, checked rows show "Yes" and unchecked rows
// their stored value.
String TdxDBGridCheckColumn::GetDisplayText(const String& text) {
  switch (GetStateByText(text)) {
    case cbsChecked: return FDisplayChecked.empty() ? text : FDisplayChecked;
    case cbsUnchecked: return FDisplayUnChecked.empty() ? text : FDisplayUnChecked;
    default: return FDisplayNull.empty() ? text : FDisplayNull;
  }
}

IMPLEMENT_CLASS(TdxInplaceDBTreeListCheckEdit, p) {}

// The handler may change the color through its argument. In a container that is not a grid of this
// kind the button face color stays.
TColor TdxInplaceDBTreeListCheckEdit::GetCheckColor() {
  TColor color = clBtnFace;
  TdxDBTreeListCheckColumn* column = Column();
  if (auto* grid = dynamic_cast<TCustomdxDBTreeListControl*>(Container()))
    grid->OnGetEditColor(grid, grid->FocusedNode(), color, column);
  return color;
}

// The column's own matching is used, so that the editor and the painted cell agree on the state of
// a text.
Integer TdxInplaceDBTreeListCheckEdit::GetStateByValue(const String& text) {
  TdxDBTreeListCheckColumn* column = Column();
  return column ? static_cast<Integer>(column->GetStateByText(text)) : TdxInplaceCheckEdit::GetStateByValue(text);
}

bool TdxInplaceDBTreeListCheckEdit::GetBorder3D() {
  TdxDBTreeListCheckColumn* column = Column();
  return column ? column->Border3D() : TdxInplaceCheckEdit::GetBorder3D();
}

TdxShowNullFieldStyle TdxInplaceDBTreeListCheckEdit::GetShowNullFieldStyle() {
  TdxDBTreeListCheckColumn* column = Column();
  return column ? column->ShowNullFieldStyle() : TdxInplaceCheckEdit::GetShowNullFieldStyle();
}

// A text other than ValueChecked turns into ValueChecked, so a grayed box becomes checked at the
// first toggle, and toggling does not lead back to grayed. The event comes last, when the editor
// already holds the new text.
void TdxInplaceDBTreeListCheckEdit::Toggle() {
  TdxDBTreeListCheckColumn* column = Column();
  if (!column || !column->Field() || !CanModify()) return;
  String text = GetText() != column->ValueChecked() ? column->ValueChecked() : column->ValueUnchecked();
  SetText(text);
  FMaskedFlag = true;
  Invalidate();
  column->OnToggleClick(column, text, column->GetStateByText(text));
}

bool TdxInplaceDBTreeListCheckEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceCheckEdit::GetReadOnly(), Column()); }

// ---------------------------------------------------------------------------
// Date.

IMPLEMENT_CLASS(TdxDBTreeListDateColumn, p) {
  using T = TdxDBTreeListDateColumn;
  p.Prop("DateButtons", &T::DateButtons, &T::SetDateButtons).Default(TDateButtons{btnToday, btnClear});
  p.Prop("DateOnError", &T::DateOnError, &T::SetDateOnError).Default(deToday);
  p.Prop("DateValidation", &T::DateValidation, &T::SetDateValidation).Default(false);
  p.Prop("SaveTime", &T::SaveTime, &T::SetSaveTime).Default(true);
  p.Prop("UseEditMask", &T::UseEditMask, &T::SetUseEditMask).Default(false);
  p.Prop("PopupBorder", &T::PopupBorder, &T::SetPopupBorder).Default(pbDefault);
  p.Prop("OnDateValidateInput", &T::OnDateValidateInput, &T::OnDateValidateInput);
}

IMPLEMENT_CLASS(TdxDBGridDateColumn, p) { PublishDBGridColumnProps(p); }

void TdxDBTreeListDateColumn::Assign(TPersistent* source) {
  dxAssignKind(this, source, FS);
  if (auto* column = dynamic_cast<TdxDBTreeListDateColumn*>(source)) OnDateValidateInput = column->OnDateValidateInput;
}

void TdxDBTreeListDateColumn::RestoreDefaults() {
  TdxDBTreeListDropDownColumn::RestoreDefaults();
  FS = Settings{};
}

TClass TdxDBTreeListDateColumn::GetEditorClass() { return TdxInplaceDBTreeListDateEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListDateEdit, p) {}

// A sender that is not a calendar counts as no date, which makes TakeDate clear the text.
void TdxInplaceDBTreeListDateEdit::DateChosen(TObject* sender) {
  auto* calendar = dynamic_cast<TCustomdxCalendar*>(sender);
  TakeDate(calendar ? calendar->GetSelStart() : NullDate);
}

// Turns a chosen date into the editor's text. NullDate empties it and still marks the editor as
// modified, because clearing is a change that has to be saved.
void TdxInplaceDBTreeListDateEdit::TakeDate(TDateTime date) {
  if (date == NullDate) {
    SetText(String());
    SetModified(true);
    return;
  }
  TdxDBTreeListDateColumn* column = Column();
  TField* field = column ? column->Field() : nullptr;
  // The calendar picks a day, so the time already in the field is carried over. A TDateTime holds
  // the day before the point and the time after it: a field of 45000.75 is 18:00, and picking day
  // 45010 gives 45010.75. A null field has no time to keep.
  if (field && field->DataType() == ftDateTime && column->SaveTime() && !field->IsNull()) {
    double value = static_cast<double>(field->AsDateTime());
    date = TDateTime(static_cast<double>(date) + (value - std::trunc(value)));
  }
  SetText(DateTimeToStr(date));
  SetModified(true);
}

void TdxInplaceDBTreeListDateEdit::DoValidateDate(const String& text, TDateTime& date, bool& error,
                                                  String& errorText) {
  // The event takes errorText before error, the other way round from this method. Without a
  // column, date and error keep what the caller put in them.
  if (TdxDBTreeListDateColumn* column = Column()) column->OnDateValidateInput(column, text, date, errorText, error);
}

TDateOnError TdxInplaceDBTreeListDateEdit::GetDateOnError() {
  TdxDBTreeListDateColumn* column = Column();
  return column ? column->DateOnError() : TdxInplaceDateEdit::GetDateOnError();
}

bool TdxInplaceDBTreeListDateEdit::GetDateValidation() {
  TdxDBTreeListDateColumn* column = Column();
  return column ? column->DateValidation() : TdxInplaceDateEdit::GetDateValidation();
}

bool TdxInplaceDBTreeListDateEdit::GetShowTodayButton() {
  TdxDBTreeListDateColumn* column = Column();
  return column ? column->DateButtons().Contains(btnToday) : TdxInplaceDateEdit::GetShowTodayButton();
}

// A required field may not be left empty, so the Clear button is hidden for it even when
// DateButtons asks for it.
bool TdxInplaceDBTreeListDateEdit::GetShowClearButton() {
  TdxDBTreeListDateColumn* column = Column();
  if (!column) return TdxInplaceDateEdit::GetShowClearButton();
  return column->DateButtons().Contains(btnClear) && !(column->Field() && column->Field()->Required());
}

bool TdxInplaceDBTreeListDateEdit::GetUseEditMask() {
  TdxDBTreeListDateColumn* column = Column();
  return column ? column->UseEditMask() : TdxInplaceDateEdit::GetUseEditMask();
}

TdxPopupBorder TdxInplaceDBTreeListDateEdit::GetPopupBorder() {
  TdxDBTreeListDateColumn* column = Column();
  return column ? column->PopupBorder() : TdxInplaceDateEdit::GetPopupBorder();
}

bool TdxInplaceDBTreeListDateEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceDateEdit::GetReadOnly(), Column()); }

// ---------------------------------------------------------------------------
// The Spin editor.

TClass TdxDBTreeListSpinColumn::GetEditorClass() { return TdxInplaceDBTreeListSpinEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListSpinEdit, p) {}

bool TdxInplaceDBTreeListSpinEdit::GetEditorEnabled() {
  TdxDBTreeListSpinColumn* column = Column();
  return column ? column->EditorEnabled() : TdxInplaceSpinEdit::GetEditorEnabled();
}

// Not a setting of its own: the column answers according to its field.
bool TdxInplaceDBTreeListSpinEdit::GetIsFloat() {
  TdxDBTreeListSpinColumn* column = Column();
  return column ? column->IsFloatField() : TdxInplaceSpinEdit::GetIsFloat();
}

Extended TdxInplaceDBTreeListSpinEdit::GetIncrement() {
  TdxDBTreeListSpinColumn* column = Column();
  return column ? column->Increment() : TdxInplaceSpinEdit::GetIncrement();
}

Extended TdxInplaceDBTreeListSpinEdit::GetMinValue() {
  TdxDBTreeListSpinColumn* column = Column();
  return column ? column->MinValue() : TdxInplaceSpinEdit::GetMinValue();
}

Extended TdxInplaceDBTreeListSpinEdit::GetMaxValue() {
  TdxDBTreeListSpinColumn* column = Column();
  return column ? column->MaxValue() : TdxInplaceSpinEdit::GetMaxValue();
}

bool TdxInplaceDBTreeListSpinEdit::GetUseCtrlIncrement() {
  TdxDBTreeListSpinColumn* column = Column();
  return column ? column->UseCtrlIncrement() : TdxInplaceSpinEdit::GetUseCtrlIncrement();
}

bool TdxInplaceDBTreeListSpinEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceSpinEdit::GetReadOnly(), Column()); }

// ---------------------------------------------------------------------------
// The Time editor.

TClass TdxDBTreeListTimeColumn::GetEditorClass() { return TdxInplaceDBTreeListTimeEdit::StaticClass(); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListTimeEdit, p) {}

// The Time editor takes just this setting and its read-only state from the column; the rest is
// left to the inherited editor.
bool TdxInplaceDBTreeListTimeEdit::GetUseCtrlIncrement() {
  TdxDBTreeListTimeColumn* column = Column();
  return column ? column->UseCtrlIncrement() : TdxInplaceTimeEdit::GetUseCtrlIncrement();
}

bool TdxInplaceDBTreeListTimeEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceTimeEdit::GetReadOnly(), Column()); }
