// The column kinds of the database grid: each pairs a field-bound column with
// one of the tree list's in-place editors. For a kind K, TdxDBTreeList<K>Column
// keeps the kind's settings, TdxDBGrid<K>Column publishes the grid's grouping
// and summaries besides, and TdxInplaceDBTreeList<K>Edit reads every setting
// from the column it is editing at that moment.
#pragma once

#include "dbgrid/dxDBGrid.h"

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
  void SetButtonOnly(bool value) { Change(FS.ButtonOnly, value); }
  TdxEditButtonStyle EditButtonStyle() const { return FS.EditButtonStyle; }
  void SetEditButtonStyle(TdxEditButtonStyle value) { Change(FS.EditButtonStyle, value); }
  Word ClickKey() const { return FS.ClickKey; }
  void SetClickKey(Word value) { Change(FS.ClickKey, value); }
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap* value);
  bool HideEditCursor() const { return FS.HideEditCursor; }
  void SetHideEditCursor(bool value) { Change(FS.HideEditCursor, value); }
  TdxShowButtonStyle ShowButtonStyle() const { return FS.ShowButtonStyle; }
  void SetShowButtonStyle(TdxShowButtonStyle value) { Change(FS.ShowButtonStyle, value); }
  TNotifyEvent OnEditButtonClick;

  // Whether the cell of node paints its button.
  virtual bool ShowButton(TdxTreeListNode* node);
  virtual void DoEditButtonClick() { OnEditButtonClick(this); }
  // The button's part of a cell.
  TRect ButtonRect(const TRect& cell);

  void Assign(TPersistent* source) override;
  void RestoreDefaults() override;
  TClass GetEditorClass() override;
  bool HasCustomDrawCell() override { return true; }
  void DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected, bool focused,
                        bool newItemRow, String& text, TColor& color, TFont* font, TAlignment& alignment,
                        bool& done) override;
  bool IsShowButtonAlways(Integer x, Integer y, bool deflt) override;

private:
  // A changed setting repaints this column.
  template <class V>
  void Change(V& setting, V value) {
    if (setting == value) return;
    setting = value;
    Changed(false);
  }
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
  bool IsMultiLine() override { return true; }
  bool IsBlobValue() override { return true; }
  String GetFieldText() override;
  String GetFieldEditText(TField* field) override;
  void SetFieldValue(TField* field, const String& text) override;

private:
  Settings FS;
};

class TdxDBGridMemoColumn : public TdxDBTreeListMemoColumn {
  DECLARE_CLASS(TdxDBGridMemoColumn, TdxDBTreeListMemoColumn)
  explicit TdxDBGridMemoColumn(TComponent* owner) : TdxDBTreeListMemoColumn(owner) {}
};
