// The column kinds of the database grid: each pairs a field-bound column with
// one of the tree list's in-place editors. For a kind K, TdxDBTreeList<K>Column
// keeps the kind's settings, TdxDBGrid<K>Column publishes the grid's grouping
// and summaries besides, and TdxInplaceDBTreeList<K>Edit reads every setting
// from the column it is editing at that moment.
#pragma once

#include "dbgrid/dxDBGrid.h"
#include "treelist/dxDBEdtr.h"
#include "treelist/dxExEdtr.h"

// When a cell paints its editor's button: on the focused row (sbDefault),
// on every row (sbAlways) or never (sbNone); always only while the tree
// shows editor buttons.
VELTRANE_ENUM(TdxShowButtonStyle, sbDefault, sbAlways, sbNone);

// The grid's column kinds become known to form descriptions and the field
// types get their default kinds; the end puts every field type back to the
// plain grid column. The program calls the first at start.
void RegisterGridColumnKinds();
void UnregisterGridColumnKinds();

// The default check texts, loaded when the kinds are registered.
const String& DefaultValueChecked();
const String& DefaultValueUnchecked();

// The column an editor is editing, as the editor's kind: nullptr without a
// container or edited column; a column of another class raises EInvalidCast.
TdxTreeListColumn* dxEditedColumn(TdxInplaceEdit* edit, TClass kind);
template <class C>
C* dxEditedColumnAs(TdxInplaceEdit* edit) {
  return static_cast<C*>(dxEditedColumn(edit, C::StaticClass()));
}
// The cell button of the Button and drop-down kinds: whether node's cell shows
// it, and whether a press at (x, y) in the focused cell's button opens the
// editor at once (deflt: what the tree proposes).
bool dxShowCellButton(TdxTreeListColumn* column, TdxShowButtonStyle style, TdxTreeListNode* node);
bool dxCellButtonOpensEditor(TdxTreeListColumn* column, TdxShowButtonStyle style, bool buttonOnly, Integer x,
                             Integer y, bool deflt);
// The button's part of a cell: as wide as a vertical scroll bar at its right,
// or the whole cell.
TRect dxCellButtonRect(const TRect& cell, bool buttonOnly);
// Paints the button of a cell in its style; dxDrawCellButton also the cell's
// text beside it.
void dxDrawCellButtonFace(TCanvas* canvas, const TRect& button, TdxEditButtonStyle style, TBitmap* glyph,
                          TColor color);
void dxDrawCellButton(TCanvas* canvas, const TRect& cell, const TRect& button, TdxEditButtonStyle style,
                      TBitmap* glyph, const String& text, TColor color, TAlignment alignment);
// The ground of a cell that a kind paints itself: filled in color, then
// rect shrinks by a pixel and loses the margins the tree paints.
void dxFillKindCell(TdxTreeListColumn* column, TCanvas* canvas, TRect& rect, TColor color);
// Text drawn over what the cell already shows (DrawText's flags).
void dxDrawTransparentText(TCanvas* canvas, const String& text, TRect rect, UINT flags);
// Stores a changed setting and tells the tree the column (or, with
// allColumns, every column) changed.
template <class V>
void dxChangeSetting(TdxTreeListColumn* column, V& setting, const V& value, bool allColumns = false) {
  if (setting == value) return;
  setting = value;
  column->Changed(allColumns);
}
// An editor is read-only when it is by itself or its column is.
inline bool dxEditorReadOnly(bool own, TdxTreeListColumn* column) { return own || (column && column->ReadOnly()); }
// Closes the editor and focuses the column left (backward) or right of it.
void dxMoveToNeighbourColumn(TdxInplaceEdit* edit, bool backward);

// Each kind keeps its own settings in one Settings record. Assign from a
// column of the same kind copies them after the base's copy; from another
// column only the base's settings are copied and the kind's stay as they are
// (the base's copy restores the defaults first). bracket: inside the tree's
// update bracket.
template <class C>
void dxAssignKind(C* column, TPersistent* source, typename C::Settings& settings, bool bracket = true) {
  auto* same = dynamic_cast<C*>(source);
  typename C::Settings kept = same ? same->KindSettings() : settings;
  auto copy = [&] {
    column->C::inherited::Assign(source);
    settings = kept;
  };
  TCustomdxTreeListControl* tree = bracket ? column->TreeList() : nullptr;
  if (tree) tree->Updating(copy);
  else copy();
}

// ---------------------------------------------------------------------------
// Button: a cell with a push button at its right end (or all button).
class TdxDBTreeListButtonColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListButtonColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListButtonColumn(TComponent* owner);
  ~TdxDBTreeListButtonColumn() override;

  struct Settings {
    bool ButtonOnly = false;
    TdxEditButtonStyle EditButtonStyle = ebsEllipsis;
    Word ClickKey = 16397;
    bool HideEditCursor = false;
    TdxShowButtonStyle ShowButtonStyle = sbDefault;
  };
  const Settings& KindSettings() const { return FS; }
  bool ButtonOnly() const { return FS.ButtonOnly; }
  void SetButtonOnly(bool value) { dxChangeSetting(this, FS.ButtonOnly, value); }
  TdxEditButtonStyle EditButtonStyle() const { return FS.EditButtonStyle; }
  void SetEditButtonStyle(TdxEditButtonStyle value) { dxChangeSetting(this, FS.EditButtonStyle, value); }
  Word ClickKey() const { return FS.ClickKey; }
  void SetClickKey(Word value) { dxChangeSetting(this, FS.ClickKey, value); }
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap* value);
  bool HideEditCursor() const { return FS.HideEditCursor; }
  void SetHideEditCursor(bool value) { dxChangeSetting(this, FS.HideEditCursor, value); }
  TdxShowButtonStyle ShowButtonStyle() const { return FS.ShowButtonStyle; }
  void SetShowButtonStyle(TdxShowButtonStyle value) { dxChangeSetting(this, FS.ShowButtonStyle, value); }
  TNotifyEvent OnEditButtonClick;

  // Whether the cell of node paints its button.
  virtual bool ShowButton(TdxTreeListNode* node);
  virtual void DoEditButtonClick() { OnEditButtonClick(this); }

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;
  bool HasCustomDrawCell() override { return true; }
  void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                        bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;
  bool IsShowButtonAlways(Integer x, Integer y, bool deflt) override;

private:
  Settings FS;
  TBitmap* FGlyph = nullptr;
};

class TdxDBGridButtonColumn : public TdxDBTreeListButtonColumn {
  DECLARE_CLASS(TdxDBGridButtonColumn, TdxDBTreeListButtonColumn)
  explicit TdxDBGridButtonColumn(TComponent* owner) : TdxDBTreeListButtonColumn(owner) {}
};

class TdxInplaceDBTreeListButtonEdit : public TdxInplaceButtonEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListButtonEdit, TdxInplaceButtonEdit)
  explicit TdxInplaceDBTreeListButtonEdit(TComponent* owner) : TdxInplaceButtonEdit(owner) {}
  TdxDBTreeListButtonColumn* Column() { return dxEditedColumnAs<TdxDBTreeListButtonColumn>(this); }

  Word GetClickKey() override;
  TdxEditButtonStyle GetEditButtonStyle() override;
  TBitmap* GetGlyph() override;
  void ButtonClick() override;
  bool GetHideEditCursor() override;
  bool GetButtonOnly() override;
  void ButtonOnlyKey(bool isLeft) override { dxMoveToNeighbourColumn(this, isLeft); }
  bool GetReadOnly() override;
};

// ---------------------------------------------------------------------------
// Spin and Currency bounds: the column's own when set, else the field's.
struct TdxColumnBounds {
  double Value[2] = {0, 0};
  // Bit 0: MinValue set on the column; bit 1: MaxValue.
  unsigned Assigned = 0;
  double Get(TField* field, Integer which) const;
  // True when the value changed.
  bool Set(Integer which, double value);
  bool IsStored(TField* field, Integer which) const { return (Assigned >> which & 1) && Value[which] != FieldBound(field, which); }
  static double FieldBound(TField* field, Integer which);
};

class TdxDBTreeListSpinColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListSpinColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListSpinColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {}

  struct Settings {
    bool EditorEnabled = true;
    double Increment = 1.0;
    TdxColumnBounds Bounds;
    bool UseCtrlIncrement = false;
  };
  const Settings& KindSettings() const { return FS; }
  bool EditorEnabled() const { return FS.EditorEnabled; }
  void SetEditorEnabled(bool value) { FS.EditorEnabled = value; }
  double Increment() const { return FS.Increment; }
  void SetIncrement(double value) { FS.Increment = value; }
  double MinValue() const { return FS.Bounds.Get(Field(), 0); }
  void SetMinValue(double value) { FS.Bounds.Set(0, value); }
  double MaxValue() const { return FS.Bounds.Get(Field(), 1); }
  void SetMaxValue(double value) { FS.Bounds.Set(1, value); }
  bool UseCtrlIncrement() const { return FS.UseCtrlIncrement; }
  void SetUseCtrlIncrement(bool value) { FS.UseCtrlIncrement = value; }
  const TdxColumnBounds& Bounds() const { return FS.Bounds; }
  // Whether the bound field holds fractions (float or BCD).
  bool IsFloatField() const;

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;

private:
  Settings FS;
};

class TdxDBGridSpinColumn : public TdxDBTreeListSpinColumn {
  DECLARE_CLASS(TdxDBGridSpinColumn, TdxDBTreeListSpinColumn)
  explicit TdxDBGridSpinColumn(TComponent* owner) : TdxDBTreeListSpinColumn(owner) {}
};

// ---------------------------------------------------------------------------
// HyperLink: a link text started by a click or a key.
class TdxDBTreeListHyperLinkColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListHyperLinkColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListHyperLinkColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {}

  struct Settings {
    TColor EditBackgroundColor = clWhite;
    TColor EditFontColor = clBlue;
    bool SingleClick = false;
    Word StartKey = 16397;
  };
  const Settings& KindSettings() const { return FS; }
  TColor EditBackgroundColor() const { return FS.EditBackgroundColor; }
  void SetEditBackgroundColor(TColor value) { FS.EditBackgroundColor = value; }
  TColor EditFontColor() const { return FS.EditFontColor; }
  void SetEditFontColor(TColor value) { FS.EditFontColor = value; }
  bool SingleClick() const { return FS.SingleClick; }
  void SetSingleClick(bool value) { FS.SingleClick = value; }
  Word StartKey() const { return FS.StartKey; }
  void SetStartKey(Word value) { FS.StartKey = value; }
  TNotifyEvent OnStartClick;

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;

private:
  Settings FS;
};

class TdxDBGridHyperLinkColumn : public TdxDBTreeListHyperLinkColumn {
  DECLARE_CLASS(TdxDBGridHyperLinkColumn, TdxDBTreeListHyperLinkColumn)
  explicit TdxDBGridHyperLinkColumn(TComponent* owner) : TdxDBTreeListHyperLinkColumn(owner) {}
};

// ---------------------------------------------------------------------------
// Time: the time of day of a date-time field, edited as "hh:nn:ss".
class TdxDBTreeListTimeColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListTimeColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListTimeColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {}

  struct Settings {
    bool UseCtrlIncrement = false;
  };
  const Settings& KindSettings() const { return FS; }
  bool UseCtrlIncrement() const { return FS.UseCtrlIncrement; }
  void SetUseCtrlIncrement(bool value) { FS.UseCtrlIncrement = value; }

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;
  String GetFieldEditText(TField* field) override;
  void SetFieldValue(TField* field, const String& text) override;

private:
  Settings FS;
};

class TdxDBGridTimeColumn : public TdxDBTreeListTimeColumn {
  DECLARE_CLASS(TdxDBGridTimeColumn, TdxDBTreeListTimeColumn)
  explicit TdxDBGridTimeColumn(TComponent* owner) : TdxDBTreeListTimeColumn(owner) {}
};

// ---------------------------------------------------------------------------
// Currency: a number with fixed decimals within bounds.
class TdxDBTreeListCurrencyColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListCurrencyColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListCurrencyColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {}

  struct Settings {
    Integer DecimalPlaces = 2;
    TdxColumnBounds Bounds;
  };
  const Settings& KindSettings() const { return FS; }
  Integer DecimalPlaces() const { return FS.DecimalPlaces; }
  void SetDecimalPlaces(Integer value) { FS.DecimalPlaces = value; }
  double MinValue() const { return FS.Bounds.Get(Field(), 0); }
  void SetMinValue(double value) { FS.Bounds.Set(0, value); }
  double MaxValue() const { return FS.Bounds.Get(Field(), 1); }
  void SetMaxValue(double value) { FS.Bounds.Set(1, value); }
  const TdxColumnBounds& Bounds() const { return FS.Bounds; }

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;

private:
  Settings FS;
};

class TdxDBGridCurrencyColumn : public TdxDBTreeListCurrencyColumn {
  DECLARE_CLASS(TdxDBGridCurrencyColumn, TdxDBTreeListCurrencyColumn)
  explicit TdxDBGridCurrencyColumn(TComponent* owner) : TdxDBTreeListCurrencyColumn(owner) {}
};

// ---------------------------------------------------------------------------
// Memo: a long text shown cut to MaxDisplayLength and edited whole.
class TdxDBTreeListMemoColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListMemoColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListMemoColumn(TComponent* owner);

  struct Settings {
    Integer MaxDisplayLength = 255;
    TScrollStyle ScrollBars = ssNone;
    bool WordWrap = true;
  };
  const Settings& KindSettings() const { return FS; }
  Integer MaxDisplayLength() const { return FS.MaxDisplayLength; }
  void SetMaxDisplayLength(Integer value) { FS.MaxDisplayLength = value; }
  TScrollStyle ScrollBars() const { return FS.ScrollBars; }
  void SetScrollBars(TScrollStyle value) { FS.ScrollBars = value; }
  bool WordWrap() const { return FS.WordWrap; }
  void SetWordWrap(bool value) { FS.WordWrap = value; }

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;
  bool IsMultiLine() override { return true; }
  bool IsBlobValue() override { return true; }
  String GetFieldText() override;
  bool PlainFieldText() override { return false; }
  String GetFieldEditText(TField* field) override;
  void SetFieldValue(TField* field, const String& text) override;

private:
  Settings FS;
};

class TdxDBGridMemoColumn : public TdxDBTreeListMemoColumn {
  DECLARE_CLASS(TdxDBGridMemoColumn, TdxDBTreeListMemoColumn)
  explicit TdxDBGridMemoColumn(TComponent* owner) : TdxDBTreeListMemoColumn(owner) {}
};

// ---------------------------------------------------------------------------
// The editors of the Currency and HyperLink kinds.
class TdxInplaceDBTreeListCurrencyEdit : public TdxInplaceCurrencyEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListCurrencyEdit, TdxInplaceCurrencyEdit)
  explicit TdxInplaceDBTreeListCurrencyEdit(TComponent* owner) : TdxInplaceCurrencyEdit(owner) {}
  TdxDBTreeListCurrencyColumn* Column() { return dxEditedColumnAs<TdxDBTreeListCurrencyColumn>(this); }
  Integer GetDecimalPlaces() override;
  Extended GetMinValue() override;
  Extended GetMaxValue() override;
  bool GetReadOnly() override;
};

class TdxInplaceDBTreeListHyperLinkEdit : public TdxInplaceHyperLinkEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListHyperLinkEdit, TdxInplaceHyperLinkEdit)
  explicit TdxInplaceDBTreeListHyperLinkEdit(TComponent* owner) : TdxInplaceHyperLinkEdit(owner) {}
  TdxDBTreeListHyperLinkColumn* Column() { return dxEditedColumnAs<TdxDBTreeListHyperLinkColumn>(this); }
  // The column's OnStartClick when it has one, else the desktop opens the text.
  void DoStart() override;
  TColor GetEditFontColor() override;
  TColor GetEditBackgroundColor() override;
  bool GetSingleClick() override;
  TShortCut GetStartKey() override;
  bool GetReadOnly() override;
};

// ---------------------------------------------------------------------------
// DropDown: the base of the kinds whose editor opens a popup; the cell paints
// a combo arrow.
class TdxDBTreeListDropDownColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListDropDownColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListDropDownColumn(TComponent* owner) : TdxDBTreeListColumn(owner) {}

  struct Settings {
    TdxShowButtonStyle ShowButtonStyle = sbDefault;
    Integer DropDownRows = 7;
    bool ImmediateDropDown = false;
    TdxPopupBorder PopupBorder = pbDefault;
  };
  const Settings& KindSettings() const { return FS; }
  TdxShowButtonStyle ShowButtonStyle() const { return FS.ShowButtonStyle; }
  void SetShowButtonStyle(TdxShowButtonStyle value) { dxChangeSetting(this, FS.ShowButtonStyle, value); }
  Integer DropDownRows() const { return FS.DropDownRows; }
  void SetDropDownRows(Integer value) { dxChangeSetting(this, FS.DropDownRows, value); }
  bool ImmediateDropDown() const { return FS.ImmediateDropDown; }
  void SetImmediateDropDown(bool value) { dxChangeSetting(this, FS.ImmediateDropDown, value); }
  TdxPopupBorder PopupBorder() const { return FS.PopupBorder; }
  void SetPopupBorder(TdxPopupBorder value) { dxChangeSetting(this, FS.PopupBorder, value); }
  TNotifyEvent OnEditButtonClick;

  virtual bool ShowButton(TdxTreeListNode* node) { return dxShowCellButton(this, FS.ShowButtonStyle, node); }
  virtual void DoEditButtonClick() { OnEditButtonClick(this); }

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  bool HasCustomDrawCell() override { return true; }
  void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                        bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;
  bool IsShowButtonAlways(Integer x, Integer y, bool deflt) override {
    return dxCellButtonOpensEditor(this, FS.ShowButtonStyle, false, x, y, deflt);
  }

protected:
  // Paints the combo button when node's cell shows one; rect becomes the
  // rest of the cell.
  void DrawDropDownButton(TCanvas* canvas, TRect& rect, TdxTreeListNode* node, TColor color);

private:
  Settings FS;
};

// The event of a list's close: the chosen value may be changed or refused.
using TdxPickColumnCloseUp = TMethodEvent<void(TObject* Sender, Variant& Value, bool& Accept)>;

// Pick: a value picked from a list of strings.
class TdxDBTreeListPickColumn : public TdxDBTreeListDropDownColumn {
  DECLARE_CLASS(TdxDBTreeListPickColumn, TdxDBTreeListDropDownColumn)
  explicit TdxDBTreeListPickColumn(TComponent* owner);
  ~TdxDBTreeListPickColumn() override;

  struct Settings {
    bool DropDownListStyle = false;
  };
  const Settings& KindSettings() const { return FS; }
  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* value);
  bool DropDownListStyle() const { return FS.DropDownListStyle; }
  void SetDropDownListStyle(bool value) { dxChangeSetting(this, FS.DropDownListStyle, value); }
  TdxPickColumnCloseUp OnCloseUp;

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;

private:
  Settings FS;
  TStringList* FItems;
};

class TdxDBGridPickColumn : public TdxDBTreeListPickColumn {
  DECLARE_CLASS(TdxDBGridPickColumn, TdxDBTreeListPickColumn)
  explicit TdxDBGridPickColumn(TComponent* owner) : TdxDBTreeListPickColumn(owner) {}
};

class TdxInplaceDBTreeListPickEdit : public TdxInplacePickEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListPickEdit, TdxInplacePickEdit)
  explicit TdxInplaceDBTreeListPickEdit(TComponent* owner);
  ~TdxInplaceDBTreeListPickEdit() override;
  TdxDBTreeListPickColumn* Column() { return dxEditedColumnAs<TdxDBTreeListPickColumn>(this); }

  void DoCloseUp(String& value, bool& accept) override;
  String GetFieldText() override;
  bool GetImmediateDropDown() override;
  TStrings* GetItems() override;
  Integer GetDropDownRows() override;
  void SetEditValue(const String& value) override;
  bool GetDropDownListStyle() override;
  TdxPopupBorder GetPopupBorder() override;
  bool GetReadOnly() override;

private:
  // The list without a column.
  TStringList* FOwnItems;
};

// Calc: a number worked out on a drop-down calculator.
class TdxDBTreeListCalcColumn : public TdxDBTreeListDropDownColumn {
  DECLARE_CLASS(TdxDBTreeListCalcColumn, TdxDBTreeListDropDownColumn)
  explicit TdxDBTreeListCalcColumn(TComponent* owner) : TdxDBTreeListDropDownColumn(owner) {}

  struct Settings {
    bool BeepOnError = true;
    TdxButtonStyle ButtonStyle = bsStandard;
    Byte Precision = 13;
    bool ShowButtonFrame = false;
    bool QuickClose = false;
  };
  const Settings& KindSettings() const { return FS; }
  bool BeepOnError() const { return FS.BeepOnError; }
  void SetBeepOnError(bool value) { FS.BeepOnError = value; }
  TdxButtonStyle ButtonStyle() const { return FS.ButtonStyle; }
  void SetButtonStyle(TdxButtonStyle value) { FS.ButtonStyle = value; }
  Byte Precision() const { return FS.Precision; }
  void SetPrecision(Byte value) { FS.Precision = value; }
  bool ShowButtonFrame() const { return FS.ShowButtonFrame; }
  void SetShowButtonFrame(bool value) { FS.ShowButtonFrame = value; }
  bool QuickClose() const { return FS.QuickClose; }
  void SetQuickClose(bool value) { FS.QuickClose = value; }

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;

private:
  Settings FS;
};

class TdxDBGridCalcColumn : public TdxDBTreeListCalcColumn {
  DECLARE_CLASS(TdxDBGridCalcColumn, TdxDBTreeListCalcColumn)
  explicit TdxDBGridCalcColumn(TComponent* owner) : TdxDBTreeListCalcColumn(owner) {}
};

class TdxInplaceDBTreeListCalcEdit : public TdxInplaceCalcEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListCalcEdit, TdxInplaceCalcEdit)
  explicit TdxInplaceDBTreeListCalcEdit(TComponent* owner) : TdxInplaceCalcEdit(owner) {}
  TdxDBTreeListCalcColumn* Column() { return dxEditedColumnAs<TdxDBTreeListCalcColumn>(this); }
  TdxButtonStyle GetButtonStyle() override;
  bool GetShowButtonFrame() override;
  Byte GetPrecision() override;
  bool GetQuickClose() override;
  TdxPopupBorder GetPopupBorder() override;
  bool GetReadOnly() override;
};

// Lookup: the value of a lookup field, chosen from its lookup dataset.
class TdxDBTreeListLookupColumn : public TdxDBTreeListDropDownColumn {
  DECLARE_CLASS(TdxDBTreeListLookupColumn, TdxDBTreeListDropDownColumn)
  explicit TdxDBTreeListLookupColumn(TComponent* owner) : TdxDBTreeListDropDownColumn(owner) {}

  struct Settings {
    TShortCut ClearKey = 0;
    String ListFieldName;
    Integer ListFieldIndex = 0;
    Integer ListWidth = 0;
  };
  const Settings& KindSettings() const { return FS; }
  TShortCut ClearKey() const { return FS.ClearKey; }
  void SetClearKey(TShortCut value) { FS.ClearKey = value; }
  String ListFieldName() const { return FS.ListFieldName; }
  void SetListFieldName(const String& value) { FS.ListFieldName = value; }
  Integer ListFieldIndex() const { return FS.ListFieldIndex; }
  void SetListFieldIndex(Integer value) { FS.ListFieldIndex = value; }
  Integer ListWidth() const { return FS.ListWidth; }
  void SetListWidth(Integer value) { FS.ListWidth = value; }
  TdxPickColumnCloseUp OnCloseUp;

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;

private:
  Settings FS;
};

class TdxDBGridLookupColumn : public TdxDBTreeListLookupColumn {
  DECLARE_CLASS(TdxDBGridLookupColumn, TdxDBTreeListLookupColumn)
  explicit TdxDBGridLookupColumn(TComponent* owner) : TdxDBTreeListLookupColumn(owner) {}
};

class TdxInplaceDBTreeListLookupEdit : public TdxInplaceLookupEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListLookupEdit, TdxInplaceLookupEdit)
  explicit TdxInplaceDBTreeListLookupEdit(TComponent* owner) : TdxInplaceLookupEdit(owner) {}
  TdxDBTreeListLookupColumn* Column() { return dxEditedColumnAs<TdxDBTreeListLookupColumn>(this); }
  void DoCloseUp(Variant& value, bool& accept) override;
  TShortCut GetClearKey() override;
  TField* GetField() override;
  bool GetImmediateDropDown() override;
  Integer GetListWidth() override;
  Integer GetDropDownRows() override;
  String GetListFieldName() override;
  Integer GetListFieldIndex() override;
  TdxPopupBorder GetPopupBorder() override;
  bool GetReadOnly() override;
};

class TdxInplaceDBTreeListMemoEdit : public TdxInplaceMemoEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListMemoEdit, TdxInplaceMemoEdit)
  explicit TdxInplaceDBTreeListMemoEdit(TComponent* owner) : TdxInplaceMemoEdit(owner) {}
  TdxDBTreeListMemoColumn* Column() { return dxEditedColumnAs<TdxDBTreeListMemoColumn>(this); }
  Integer GetScrollBars() override;
  bool GetWordWrap() override;
  bool GetReadOnly() override;
};

// ---------------------------------------------------------------------------
// Graphic: a picture kept in a blob field.
using TdxGraphicEditGetGraphicClassEvent =
    TMethodEvent<void(TObject* Sender, TdxTreeListNode* Node, TGraphicClass& GraphicClass)>;
using TdxGraphicEditAssignPictureEvent = TMethodEvent<void(TObject* Sender, TPicture*& Picture)>;

class TdxDBTreeListGraphicColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListGraphicColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListGraphicColumn(TComponent* owner);
  ~TdxDBTreeListGraphicColumn() override;

  struct Settings {
    bool CustomGraphic = false;
    bool PopupToolbarPosStored = true;
    bool QuickDraw = false;
    bool ShadowSelection = true;
    bool Stretch = true;
  };
  const Settings& KindSettings() const { return FS; }
  bool CustomGraphic() const { return FS.CustomGraphic; }
  void SetCustomGraphic(bool value) { dxChangeSetting(this, FS.CustomGraphic, value); }
  TdxPopupToolBarWindow* PopupToolBar() const { return FPopupToolBar; }
  void SetPopupToolBar(TdxPopupToolBarWindow* value) { FPopupToolBar->Assign(value); }
  bool PopupToolbarPosStored() const { return FS.PopupToolbarPosStored; }
  // Off forgets the position the editor wrote back.
  void SetPopupToolbarPosStored(bool value);
  bool QuickDraw() const { return FS.QuickDraw; }
  void SetQuickDraw(bool value) { dxChangeSetting(this, FS.QuickDraw, value); }
  bool ShadowSelection() const { return FS.ShadowSelection; }
  void SetShadowSelection(bool value) { dxChangeSetting(this, FS.ShadowSelection, value); }
  bool Stretch() const { return FS.Stretch; }
  void SetStretch(bool value) { dxChangeSetting(this, FS.Stretch, value); }
  // Where the editor last left its toolbar (-10000, -10000: nowhere).
  TPoint PopupToolBarPos() const { return FPopupToolBarPos; }
  void SetPopupToolBarPos(TPoint value) { FPopupToolBarPos = value; }
  TNotifyEvent OnCustomClick;
  TdxGraphicEditGetGraphicClassEvent OnGetGraphicClass;
  TdxGraphicEditAssignPictureEvent OnAssignPicture;

  // The graphic class of node's picture: OnGetGraphicClass's answer, else none.
  virtual TGraphicClass GetGraphicClass(TdxTreeListNode* node);
  // The picture of the cell painted last.
  TPicture* Picture() const { return FPicture; }
  // A new picture into the field (OnAssignPicture first), or Null for none.
  void AssignPictureToField(TPicture* picture);

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;
  bool HasCustomDrawCell() override { return true; }
  void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                        bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;
  bool IsGraphicValue() override { return true; }
  bool IsBlobValue() override { return true; }
  // The editor writes the picture into the field itself.
  void SetFieldValue(TField* field, const String& text) override {}

private:
  Settings FS;
  TPicture* FPicture;
  TdxPopupToolBarWindow* FPopupToolBar;
  TPoint FPopupToolBarPos{dxNoToolBarPos, dxNoToolBarPos};
};

class TdxDBGridGraphicColumn : public TdxDBTreeListGraphicColumn {
  DECLARE_CLASS(TdxDBGridGraphicColumn, TdxDBTreeListGraphicColumn)
  explicit TdxDBGridGraphicColumn(TComponent* owner) : TdxDBTreeListGraphicColumn(owner) {}
};

class TdxInplaceDBTreeListGraphicEdit : public TdxInplaceGraphicEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListGraphicEdit, TdxInplaceGraphicEdit)
  explicit TdxInplaceDBTreeListGraphicEdit(TComponent* owner) : TdxInplaceGraphicEdit(owner) {}
  TdxDBTreeListGraphicColumn* Column() { return dxEditedColumnAs<TdxDBTreeListGraphicColumn>(this); }
  TGraphicClass GetGraphicClass() override;
  bool GetStretch() override;
  Variant GetValue() override;
  void DoNavigate(bool backward) override { dxMoveToNeighbourColumn(this, backward); }
  void DoCustomClick() override;
  TdxPopupToolBarWindow* GetPopupToolBar() override;
  TPoint GetPopupToolBarPos() override;
  void SetPopupToolBarPos(Integer x, Integer y) override;
  bool GetPopupToolbarPosStored() override;
  bool GetReadOnly() override;
  // The picture goes into the column's field; cleared, the field is Null.
  void AssignPicture(TPicture* picture) override;
  void ClearValue() override;
  bool IsValueEmpty() override;
};

// ---------------------------------------------------------------------------
// Image: a value shown as an image of a list, with an optional description.
using TdxImageColumnCloseUp = TMethodEvent<void(TObject* Sender, String& Value, bool& Accept)>;

class TdxDBTreeListImageColumn : public TdxDBTreeListDropDownColumn {
  DECLARE_CLASS(TdxDBTreeListImageColumn, TdxDBTreeListDropDownColumn)
  explicit TdxDBTreeListImageColumn(TComponent* owner);
  ~TdxDBTreeListImageColumn() override;

  struct Settings {
    Integer ListWidth = 0;
    bool MultiLineText = false;
  };
  const Settings& KindSettings() const { return FS; }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value) { SetImageList(FImages, FImagesLink, value); }
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* value) { SetImageList(FLargeImages, FLargeImagesLink, value); }
  Integer ListWidth() const { return FS.ListWidth; }
  void SetListWidth(Integer value) { FS.ListWidth = value; }
  bool MultiLineText() const { return FS.MultiLineText; }
  void SetMultiLineText(bool value) { dxChangeSetting(this, FS.MultiLineText, value, true); }
  TStrings* ImageIndexes() const { return FImageIndexes; }
  void SetImageIndexes(TStrings* value) { FImageIndexes->Assign(value); }
  TStrings* Values() const { return FValues; }
  void SetValues(TStrings* value) { FValues->Assign(value); }
  TStrings* Descriptions() const { return FDescriptions; }
  void SetDescriptions(TStrings* value) { FDescriptions->Assign(value); }
  bool ShowDescription() const { return FShowDescription; }
  void SetShowDescription(bool value) { dxChangeSetting(this, FShowDescription, value, true); }
  bool DefaultImages() const { return FDefaultImages; }
  void SetDefaultImages(bool value) { dxChangeSetting(this, FDefaultImages, value, true); }
  TdxImageColumnCloseUp OnCloseUp;

  // The image and description of a value: -1 for none. An image index that
  // is no number raises EConvertError.
  void GetValueIndexes(const String& value, Integer& imageIndex, Integer& descriptionIndex);
  // The description of a value, else the value.
  String GetDescription(const String& value);

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;
  String GetCellDisplayText(TdxTreeListNode* node, const String& valueText) override {
    return GetDescription(valueText);
  }
  void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                        bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;
  // What the cell shows of text: the image and, with ShowDescription, the text.
  Integer GetTextWidth(TCanvas* canvas, const String& text) override;
  // Rows are as high as the images.
  Integer GetMinRowHeight(TCanvas* canvas) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  void SetImageList(TCustomImageList*& list, TChangeLink* link, TCustomImageList* value);
  void ImageListChange(TObject* sender);
  Integer IndexOfValue(const String& value) const;

  Settings FS;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  TChangeLink* FImagesLink;
  TChangeLink* FLargeImagesLink;
  TStringList* FImageIndexes;
  TStringList* FValues;
  TStringList* FDescriptions;
  bool FShowDescription = false;
  bool FDefaultImages = true;
};

// The grid's image column shows a value's description.
class TdxDBGridImageColumn : public TdxDBTreeListImageColumn {
  DECLARE_CLASS(TdxDBGridImageColumn, TdxDBTreeListImageColumn)
  explicit TdxDBGridImageColumn(TComponent* owner) : TdxDBTreeListImageColumn(owner) {}
  String GetDisplayText(const String& text) override { return GetDescription(text); }
};

class TdxInplaceDBTreeListImageEdit : public TdxInplaceImageEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListImageEdit, TdxInplaceImageEdit)
  explicit TdxInplaceDBTreeListImageEdit(TComponent* owner);
  ~TdxInplaceDBTreeListImageEdit() override;
  TdxDBTreeListImageColumn* Column() { return dxEditedColumnAs<TdxDBTreeListImageColumn>(this); }
  bool GetDefaultImages() override;
  void DoCloseUp(String& value, bool& accept) override;
  bool GetShowDescription() override;
  TCustomImageList* GetImages() override;
  TCustomImageList* GetLargeImages() override;
  Integer GetListWidth() override;
  Integer GetImageIndexByValue(const String& value) override;
  void GetValueIndexes(const String& value, Integer& imageIndex, Integer& descriptionIndex) override;
  TStrings* GetImageIndexes() override;
  TStrings* GetValues() override;
  TStrings* GetDescriptions() override;
  Integer GetDropDownRows() override;
  bool GetMultiLineText() override;
  void ImageArrowKey(bool isLeft) override { dxMoveToNeighbourColumn(this, isLeft); }
  TdxPopupBorder GetPopupBorder() override;
  bool GetReadOnly() override;

private:
  // The lists without a column.
  TStringList* FOwnLists[3];
};

// ---------------------------------------------------------------------------
// Blob: a binary or memo field shown as an icon (or its first characters) and
// edited in a memo or picture popup.
class TdxDBTreeListBlobColumn : public TdxDBTreeListDropDownColumn {
  DECLARE_CLASS(TdxDBTreeListBlobColumn, TdxDBTreeListDropDownColumn)
  explicit TdxDBTreeListBlobColumn(TComponent* owner) : TdxDBTreeListDropDownColumn(owner) {}

  struct Settings {
    TdxBlobKind BlobKind = bkAuto;
    TdxBlobPaintStyle BlobPaintStyle = bpsIcon;
    bool AlwaysSaveText = false;
    bool ImmediatePopup = false;
    Integer MemoMaxLength = 0;
    TScrollStyle MemoScrollBars = ssBoth;
    bool MemoWantTabs = true;
    bool MemoWordWrap = true;
    bool PictureAutoSize = true;
    Integer PopupWidth = 200;
    Integer PopupHeight = 140;
    bool SizeablePopup = true;
    Integer MaxDisplayLength = 255;
    bool ShowExPopupItems = false;
    bool ShowPicturePopup = false;
  };
  const Settings& KindSettings() const { return FS; }
  TdxBlobKind BlobKind() const { return FS.BlobKind; }
  void SetBlobKind(TdxBlobKind value) { dxChangeSetting(this, FS.BlobKind, value); }
  TdxBlobPaintStyle BlobPaintStyle() const { return FS.BlobPaintStyle; }
  // Also tells the grid the columns' fields changed: the cells' texts do.
  void SetBlobPaintStyle(TdxBlobPaintStyle value);
  bool AlwaysSaveText() const { return FS.AlwaysSaveText; }
  void SetAlwaysSaveText(bool value) { FS.AlwaysSaveText = value; }
  bool ImmediatePopup() const { return FS.ImmediatePopup; }
  void SetImmediatePopup(bool value) { FS.ImmediatePopup = value; }
  Integer MemoMaxLength() const { return FS.MemoMaxLength; }
  void SetMemoMaxLength(Integer value) { FS.MemoMaxLength = value; }
  TScrollStyle MemoScrollBars() const { return FS.MemoScrollBars; }
  void SetMemoScrollBars(TScrollStyle value) { FS.MemoScrollBars = value; }
  bool MemoWantTabs() const { return FS.MemoWantTabs; }
  void SetMemoWantTabs(bool value) { FS.MemoWantTabs = value; }
  bool MemoWordWrap() const { return FS.MemoWordWrap; }
  void SetMemoWordWrap(bool value) { FS.MemoWordWrap = value; }
  bool PictureAutoSize() const { return FS.PictureAutoSize; }
  void SetPictureAutoSize(bool value) { FS.PictureAutoSize = value; }
  Integer PopupWidth() const { return FS.PopupWidth; }
  void SetPopupWidth(Integer value) { FS.PopupWidth = value; }
  Integer PopupHeight() const { return FS.PopupHeight; }
  void SetPopupHeight(Integer value) { FS.PopupHeight = value; }
  bool SizeablePopup() const { return FS.SizeablePopup; }
  void SetSizeablePopup(bool value) { FS.SizeablePopup = value; }
  Integer MaxDisplayLength() const { return FS.MaxDisplayLength; }
  void SetMaxDisplayLength(Integer value) { FS.MaxDisplayLength = value; }
  bool ShowExPopupItems() const { return FS.ShowExPopupItems; }
  void SetShowExPopupItems(bool value) { FS.ShowExPopupItems = value; }
  bool ShowPicturePopup() const { return FS.ShowPicturePopup; }
  void SetShowPicturePopup(bool value) { FS.ShowPicturePopup = value; }
  TdxGraphicEditGetGraphicClassEvent OnGetGraphicClass;
  TdxGraphicEditAssignPictureEvent OnAssignPicture;

  // The graphic class of node's picture: OnGetGraphicClass's answer, else none.
  virtual TGraphicClass GetGraphicClass(TdxTreeListNode* node);
  // The blob glyph of a cell showing text: the kind's filled glyph, or its
  // empty one for an empty text or a null blob's "(memo)" (lower case).
  Integer GetBlobIconIndex(const String& text);

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;
  void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                        bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;
  bool IsBlobValue() override { return true; }
  String GetFieldText() override;
  bool PlainFieldText() override { return false; }
  String GetFieldEditText(TField* field) override;
  // The blob editor writes the field itself.
  void SetFieldValue(TField* field, const String& text) override {}

private:
  Settings FS;
};

class TdxDBGridBlobColumn : public TdxDBTreeListBlobColumn {
  DECLARE_CLASS(TdxDBGridBlobColumn, TdxDBTreeListBlobColumn)
  explicit TdxDBGridBlobColumn(TComponent* owner) : TdxDBTreeListBlobColumn(owner) {}
};

class TdxInplaceDBTreeListBlobEdit : public TdxInplaceBlobEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListBlobEdit, TdxInplaceBlobEdit)
  explicit TdxInplaceDBTreeListBlobEdit(TComponent* owner) : TdxInplaceBlobEdit(owner) {}
  TdxDBTreeListBlobColumn* Column() { return dxEditedColumnAs<TdxDBTreeListBlobColumn>(this); }
  // OnAssignPicture may put another picture in its place.
  void DoAssignPicture(TPicture* picture) override;
  // The record goes into edit first.
  void SaveBlob(TObject* popup) override;
  bool GetAlwaysSaveText() override;
  bool GetPictureAutoSize() override;
  // No popup without a field; a memo or picture popup by the blob's kind.
  Integer GetPopupKind() override;
  TField* GetField() override;
  Integer GetBlobGlyphKind() override;
  TdxBlobPaintStyle GetBlobPaintStyle() override;
  TGraphicClass GetGraphicClass() override;
  // The smaller positive limit of the field's and the column's; 0 none.
  Integer GetMemoMaxLength() override;
  Integer GetPopupWidth() override;
  Integer GetPopupHeight() override;
  Integer GetMemoScrollBars() override;
  bool GetMemoWantTabs() override;
  bool GetMemoWordWrap() override;
  bool GetSizeablePopup() override;
  void DoNavigate(bool backward) override { dxMoveToNeighbourColumn(this, backward); }
  void StorePopupSize(Integer width, Integer height) override;
  bool GetShowExPopupItems() override;
  bool GetShowPicturePopup() override;
  bool GetImmediatePopup() override;
  TdxPopupBorder GetPopupBorder() override;
  bool GetReadOnly() override;
};

// ---------------------------------------------------------------------------
// The Spin editor.
class TdxInplaceDBTreeListSpinEdit : public TdxInplaceSpinEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListSpinEdit, TdxInplaceSpinEdit)
  explicit TdxInplaceDBTreeListSpinEdit(TComponent* owner) : TdxInplaceSpinEdit(owner) {}
  TdxDBTreeListSpinColumn* Column() { return dxEditedColumnAs<TdxDBTreeListSpinColumn>(this); }
  bool GetEditorEnabled() override;
  bool GetIsFloat() override;
  Extended GetIncrement() override;
  Extended GetMinValue() override;
  Extended GetMaxValue() override;
  bool GetUseCtrlIncrement() override;
  bool GetReadOnly() override;
};

// ---------------------------------------------------------------------------
// Check: a value shown as a check box, checked for ValueChecked, unchecked
// for ValueUnchecked and grayed for anything else.
VELTRANE_ENUM(TdxCheckBoxState, cbsUnchecked, cbsChecked, cbsGrayed);
using TdxToggleEvent = TMethodEvent<void(TObject* Sender, const String& Text, TdxCheckBoxState State)>;

class TdxDBTreeListCheckColumn : public TdxDBTreeListColumn {
  DECLARE_CLASS(TdxDBTreeListCheckColumn, TdxDBTreeListColumn)
  explicit TdxDBTreeListCheckColumn(TComponent* owner);

  struct Settings {
    bool Border3D = false;
    TdxShowNullFieldStyle ShowNullFieldStyle = nsUnchecked;
    String ValueChecked = DefaultValueChecked();
    String ValueUnchecked = DefaultValueUnchecked();
  };
  const Settings& KindSettings() const { return FS; }
  bool Border3D() const { return FS.Border3D; }
  void SetBorder3D(bool value) { dxChangeSetting(this, FS.Border3D, value, true); }
  TdxShowNullFieldStyle ShowNullFieldStyle() const { return FS.ShowNullFieldStyle; }
  void SetShowNullFieldStyle(TdxShowNullFieldStyle value) { dxChangeSetting(this, FS.ShowNullFieldStyle, value, true); }
  String ValueChecked() const { return FS.ValueChecked; }
  void SetValueChecked(const String& value) { dxChangeSetting(this, FS.ValueChecked, value, true); }
  String ValueUnchecked() const { return FS.ValueUnchecked; }
  void SetValueUnchecked(const String& value) { dxChangeSetting(this, FS.ValueUnchecked, value, true); }
  TdxToggleEvent OnToggleClick;

  // The state of a text (the values compared without regard to case) and
  // the text of a state.
  TdxCheckBoxState GetStateByText(const String& text) const;
  String GetTextByState(TdxCheckBoxState state) const;

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;
  String GetCellDisplayText(TdxTreeListNode* node, const String& valueText) override {
    return GetTextByState(GetStateByText(valueText));
  }
  bool HasCustomDrawCell() override { return true; }
  void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                        bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;

private:
  Settings FS;
};

// The grid's check column shows its own texts for the three states.
class TdxDBGridCheckColumn : public TdxDBTreeListCheckColumn {
  DECLARE_CLASS(TdxDBGridCheckColumn, TdxDBTreeListCheckColumn)
  explicit TdxDBGridCheckColumn(TComponent* owner) : TdxDBTreeListCheckColumn(owner) {}
  String DisplayChecked() const { return FDisplayChecked; }
  void SetDisplayChecked(const String& value) { FDisplayChecked = value; }
  String DisplayUnChecked() const { return FDisplayUnChecked; }
  void SetDisplayUnChecked(const String& value) { FDisplayUnChecked = value; }
  String DisplayNull() const { return FDisplayNull; }
  void SetDisplayNull(const String& value) { FDisplayNull = value; }
  String GetDisplayText(const String& text) override;

private:
  String FDisplayChecked, FDisplayUnChecked, FDisplayNull;
};

class TdxInplaceDBTreeListCheckEdit : public TdxInplaceCheckEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListCheckEdit, TdxInplaceCheckEdit)
  explicit TdxInplaceDBTreeListCheckEdit(TComponent* owner) : TdxInplaceCheckEdit(owner) {}
  TdxDBTreeListCheckColumn* Column() { return dxEditedColumnAs<TdxDBTreeListCheckColumn>(this); }
  TColor GetCheckColor() override;
  Integer GetStateByValue(const String& text) override;
  bool GetBorder3D() override;
  TdxShowNullFieldStyle GetShowNullFieldStyle() override;
  void CheckArrowKey(bool isLeft) override { dxMoveToNeighbourColumn(this, isLeft); }
  // Not exactly ValueChecked becomes ValueChecked, else ValueUnchecked.
  void Toggle() override;
  bool GetReadOnly() override;
};

// ---------------------------------------------------------------------------
// Date: a date picked from a drop-down calendar.
VELTRANE_ENUM(TDateButton, btnToday, btnClear);
using TDateButtons = TSet<TDateButton>;
using TdxDateValidateInput = TMethodEvent<void(TObject* Sender, const String& AText, TDateTime& ADate,
                                               String& AMessage, bool& AError)>;

class TdxDBTreeListDateColumn : public TdxDBTreeListDropDownColumn {
  DECLARE_CLASS(TdxDBTreeListDateColumn, TdxDBTreeListDropDownColumn)
  explicit TdxDBTreeListDateColumn(TComponent* owner) : TdxDBTreeListDropDownColumn(owner) {}

  struct Settings {
    TDateButtons DateButtons{btnToday, btnClear};
    TDateOnError DateOnError = deToday;
    bool DateValidation = false;
    bool SaveTime = true;
    bool UseEditMask = false;
  };
  const Settings& KindSettings() const { return FS; }
  TDateButtons DateButtons() const { return FS.DateButtons; }
  void SetDateButtons(TDateButtons value) { FS.DateButtons = value; }
  TDateOnError DateOnError() const { return FS.DateOnError; }
  void SetDateOnError(TDateOnError value) { FS.DateOnError = value; }
  bool DateValidation() const { return FS.DateValidation; }
  void SetDateValidation(bool value) { FS.DateValidation = value; }
  bool SaveTime() const { return FS.SaveTime; }
  void SetSaveTime(bool value) { FS.SaveTime = value; }
  bool UseEditMask() const { return FS.UseEditMask; }
  void SetUseEditMask(bool value) { FS.UseEditMask = value; }
  TdxDateValidateInput OnDateValidateInput;

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;

private:
  Settings FS;
};

class TdxDBGridDateColumn : public TdxDBTreeListDateColumn {
  DECLARE_CLASS(TdxDBGridDateColumn, TdxDBTreeListDateColumn)
  explicit TdxDBGridDateColumn(TComponent* owner) : TdxDBTreeListDateColumn(owner) {}
};

class TdxInplaceDBTreeListDateEdit : public TdxInplaceDateEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListDateEdit, TdxInplaceDateEdit)
  explicit TdxInplaceDBTreeListDateEdit(TComponent* owner) : TdxInplaceDateEdit(owner) {}
  TdxDBTreeListDateColumn* Column() { return dxEditedColumnAs<TdxDBTreeListDateColumn>(this); }
  // The calendar closed on a date (or on none): the text shows it, with the
  // field's time of day kept when the column saves the time.
  void DateChosen(TObject* sender) override;
  // The date the calendar closed with, as the editor's text.
  void TakeDate(TDateTime date);
  void DoValidateDate(const String& text, TDateTime& date, bool& error, String& errorText) override;
  TDateOnError GetDateOnError() override;
  bool GetDateValidation() override;
  bool GetShowTodayButton() override;
  // Never for a required field: it could not be left empty.
  bool GetShowClearButton() override;
  bool GetUseEditMask() override;
  TdxPopupBorder GetPopupBorder() override;
  bool GetReadOnly() override;
};

// The Time editor: the spin editor over the time of day.
class TdxInplaceDBTreeListTimeEdit : public TdxInplaceTimeEdit {
  DECLARE_CLASS(TdxInplaceDBTreeListTimeEdit, TdxInplaceTimeEdit)
  explicit TdxInplaceDBTreeListTimeEdit(TComponent* owner) : TdxInplaceTimeEdit(owner) {}
  TdxDBTreeListTimeColumn* Column() { return dxEditedColumnAs<TdxDBTreeListTimeColumn>(this); }
  bool GetUseCtrlIncrement() override;
  bool GetReadOnly() override;
};
