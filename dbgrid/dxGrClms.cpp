// The grid's column kinds: registration, the editors' way to their column,
// and the Button kind.
#include "dbgrid/dxGrClms.h"

#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "treelist/dxUtils.h"

#include <algorithm>

namespace {

constexpr Integer dxSValueChecked = 38901;
constexpr Integer dxSValueUnchecked = 38902;

// A function-local static is constructed on first use, so a column created during start-up of
// another unit still gets a valid String. The reference stays good for later calls, which is what
// lets DefaultValueChecked hand it out.
String& ValueCheckedText() {
  static String text;
  return text;
}

String& ValueUncheckedText() {
  static String text;
  return text;
}

// The default kind of each field type.
TdxFieldColumnClass FieldTypeColumnClass(TFieldType type, bool lookup) {
  TClass cls = nullptr;
  // The lookup flag wins over the field type: a lookup field of type ftDate gets the lookup
  // column, not the date column.
  if (lookup) return TdxFieldColumnClass{TdxDBGridLookupColumn::StaticClass(), 1};
  switch (type) {
    case ftCurrency: cls = TdxDBGridCurrencyColumn::StaticClass(); break;
    case ftTime: cls = TdxDBGridTimeColumn::StaticClass(); break;
    case ftMemo: cls = TdxDBGridMemoColumn::StaticClass(); break;
    case ftGraphic: cls = TdxDBGridGraphicColumn::StaticClass(); break;
    case ftBoolean: cls = TdxDBGridCheckColumn::StaticClass(); break;
    case ftDate:
    case ftDateTime: cls = TdxDBGridDateColumn::StaticClass(); break;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    // Formatted memos go with the binary types to the blob column; of the memo types only ftMemo
    // gets the memo column.
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: cls = TdxDBGridBlobColumn::StaticClass(); break;
    default: cls = TdxDBGridMaskColumn::StaticClass();
  }
  return cls ? TdxFieldColumnClass{cls, 1} : TdxFieldColumnClass{};
}

}  // namespace

const String& DefaultValueChecked() { return ValueCheckedText(); }
const String& DefaultValueUnchecked() { return ValueUncheckedText(); }

void RegisterGridColumnKinds() {
  // The texts must be loaded before a check column is created, because its Settings copies them at
  // construction. A column made earlier keeps what it copied then.
  ValueCheckedText() = LoadStr(dxSValueChecked);
  ValueUncheckedText() = LoadStr(dxSValueUnchecked);
  RegisterDBGridClasses();
  RegisterClasses({TdxDBGridButtonColumn::StaticClass(), TdxDBGridDateColumn::StaticClass(),
                   TdxDBGridCheckColumn::StaticClass(), TdxDBGridImageColumn::StaticClass(),
                   TdxDBGridSpinColumn::StaticClass(), TdxDBGridLookupColumn::StaticClass(),
                   TdxDBGridPickColumn::StaticClass(), TdxDBGridCalcColumn::StaticClass(),
                   TdxDBGridBlobColumn::StaticClass(), TdxDBGridHyperLinkColumn::StaticClass(),
                   TdxDBGridTimeColumn::StaticClass(), TdxDBGridCurrencyColumn::StaticClass(),
                   TdxDBGridMemoColumn::StaticClass(), TdxDBGridGraphicColumn::StaticClass()});
  ResetFieldColumnClasses();
  RegisterFieldColumnClasses(FieldTypeColumnClass);
}

void UnregisterGridColumnKinds() {
  ResetFieldColumnClasses();
  // Existing check columns are not affected, since each holds its own copies of the texts. Only
  // Settings records built after this see the cleared ones.
  ValueCheckedText().clear();
  ValueUncheckedText().clear();
}

TdxTreeListColumn* dxEditedColumn(TdxInplaceEdit* edit, TClass kind) {
  auto* tree = dynamic_cast<TCustomdxTreeListControl*>(edit->Container());
  if (!tree) return nullptr;
  // EditedColumn and Columns number the columns differently, so the index is translated first;
  // passing it straight through could pick another column.
  TdxTreeListColumn* column = tree->Columns(tree->GetAbsoluteColumnIndex(tree->EditedColumn()));
  if (!column) return nullptr;
  // This check is what makes the static_cast in dxEditedColumnAs valid. Descendants pass too, so a
  // TdxDBGridButtonColumn serves an editor that asks for TdxDBTreeListButtonColumn.
  if (!column->ClassType()->InheritsFrom(kind))
    throw EInvalidCast(Format("Invalid class typecast: %s is not %s", {column->ClassName(), kind->ClassName()}));
  return column;
}

bool dxShowCellButton(TdxTreeListColumn* column, TdxShowButtonStyle style, TdxTreeListNode* node) {
  TCustomdxTreeListControl* tree = column->TreeList();
  if (style == sbNone || !tree || !tree->IsShowButtonAlways()) return false;
  // A null node is allowed: it counts as not focused, so it shows the button only with sbAlways.
  return (node && node->Focused()) || style == sbAlways;
}

TRect dxCellButtonRect(const TRect& cell, bool buttonOnly) {
  if (buttonOnly) return cell;
  // With a cell from 100 to 200 and a scroll bar 17 wide, the button spans 183 to 200. In a cell
  // narrower than that the button would start left of the cell, so painting code checks the width
  // first.
  return TRect{cell.Right - GetSystemMetrics(SM_CXVSCROLL), cell.Top, cell.Right, cell.Bottom};
}

bool dxCellButtonOpensEditor(TdxTreeListColumn* column, TdxShowButtonStyle style, bool buttonOnly, Integer x,
                             Integer y, bool deflt) {
  TCustomdxTreeListControl* tree = column->TreeList();
  if (!tree || column->ReadOnly() || style == sbNone) return false;
  // Only the focused cell's rectangle is tested, so x and y must be in the coordinates GetCellRect
  // uses. PtInRect leaves out the right and bottom edges.
  TRect button = dxCellButtonRect(tree->GetCellRect(tree->FocusedNode(), tree->FocusedColumn()), buttonOnly);
  if (!PtInRect(&button, TPoint{x, y})) return false;
  // With sbAlways a press on the button is enough; with sbDefault the tree's own proposal decides.
  return style == sbAlways || deflt;
}

void dxDrawCellButtonFace(TCanvas* canvas, const TRect& button, TdxEditButtonStyle style, TBitmap* glyph,
                          TColor color) {
  canvas->Brush()->SetColor(color);
  HBRUSH brush = canvas->Brush()->Handle();
  HDC dc = canvas->Handle();
  TRect r = button;
  FillRect(dc, &r, brush);
  if (style == ebsDown) {
    DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
  } else {
    TRect face = r;
    DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // A glyph style with a null or empty bitmap leaves a blank raised face and does not fall back
    // to the dots.
    if (style == ebsGlyph && glyph && !glyph->Empty()) {
      TRect area = r;
      InflateRect(&area, -1, -1);
      DrawTransparentBitmap(dc, GetSysColorBrush(COLOR_BTNFACE), area, glyph);
    } else if (style == ebsEllipsis) {
      // The dots are 1 or 2 pixels wide with gaps of the same size. For a button 17 wide, 17 / 8
      // gives 2, the middle dot starts at 7 and the others at 3 and 11. Below 8 pixels the
      // division gives 0, which the clamp lifts to 1.
      Integer side = std::clamp<Integer>(r.Width() / 8, 1, 2);
      Integer x = r.Left + (r.Width() - side) / 2, y = r.Top + (r.Height() - side) / 2;
      // A stock brush belongs to the system, so it is not deleted here.
      HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      for (Integer dx : {-2 * side, 0, 2 * side}) {
        TRect dot{x + dx, y, x + dx + side, y + side};
        FillRect(dc, &dot, black);
      }
    }
  }
}

void dxDrawCellButton(TCanvas* canvas, const TRect& cell, const TRect& button, TdxEditButtonStyle style,
                      TBitmap* glyph, const String& text, TColor color, TAlignment alignment) {
  // The face goes first because it also sets the canvas brush to color, and the text below is
  // drawn with that brush.
  dxDrawCellButtonFace(canvas, button, style, glyph, color);
  TRect textRect{cell.Left, cell.Top, button.Left, cell.Bottom};
  // When the button takes the whole cell, button.Left equals cell.Left, no room is left and the
  // text is skipped.
  if (textRect.Right > textRect.Left)
    DrawCellText(canvas->Handle(), textRect, canvas->Brush()->Handle(), text.c_str(),
                 static_cast<Integer>(text.size()), alignment, false, false, false, nullptr, color, false, false);
}

void dxDrawTransparentText(TCanvas* canvas, const String& text, TRect rect, UINT flags) {
  HDC dc = canvas->Handle();
  // In opaque mode DrawText would paint the background colour over what the cell already shows.
  // The old mode is put back because later drawing uses the same device context.
  Integer mode = SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), static_cast<Integer>(text.size()), &rect, flags);
  SetBkMode(dc, mode);
}

void dxFillKindCell(TdxTreeListColumn* column, TCanvas* canvas, TRect& rect, TColor color) {
  canvas->Brush()->SetColor(color);
  HBRUSH brush = canvas->Brush()->Handle();
  HDC dc = canvas->Handle();
  // The fill comes before the shrink, so the outermost pixel of the cell gets the colour as well.
  FillRect(dc, &rect, brush);
  InflateRect(&rect, -1, -1);
  TCustomdxTreeListControl* tree = column->TreeList();
  if (tree && tree->HasCellMargins()) FillCellMargins(column, dc, rect, brush, 0);
}

void dxMoveToNeighbourColumn(TdxInplaceEdit* edit, bool backward) {
  auto* tree = dynamic_cast<TCustomdxTreeList*>(edit->Container());
  if (!tree) return;
  // The editor is closed while its own column is still focused, and edit is not used again after
  // this call.
  tree->CloseEditor();
  tree->SetFocusedColumn(tree->FocusedColumn() + (backward ? -1 : 1));
}

// ---------------------------------------------------------------------------
// Button.

IMPLEMENT_CLASS(TdxDBTreeListButtonColumn, p) {
  using T = TdxDBTreeListButtonColumn;
  // These defaults repeat the initializers in Settings and must stay equal to them: a property
  // that matches its declared default is left out of a stored form, so a mismatch would load back
  // as a different value.
  p.Prop("ButtonOnly", &T::ButtonOnly, &T::SetButtonOnly).Default(false);
  p.Prop("EditButtonStyle", &T::EditButtonStyle, &T::SetEditButtonStyle).Default(ebsEllipsis);
  p.Prop("ClickKey", &T::ClickKey, &T::SetClickKey).Default(16397);
  p.Prop("Glyph", &T::Glyph, &T::SetGlyph).Stored([](T* c) { return !c->Glyph()->Empty(); });
  p.Prop("HideEditCursor", &T::HideEditCursor, &T::SetHideEditCursor).Default(false);
  p.Prop("ShowButtonStyle", &T::ShowButtonStyle, &T::SetShowButtonStyle).Default(sbDefault);
  p.Prop("OnEditButtonClick", &T::OnEditButtonClick, &T::OnEditButtonClick);
}

IMPLEMENT_CLASS(TdxDBGridButtonColumn, p) { PublishDBGridColumnProps(p); }

IMPLEMENT_CLASS(TdxInplaceDBTreeListButtonEdit, p) {}

TdxDBTreeListButtonColumn::TdxDBTreeListButtonColumn(TComponent* owner)
    : TdxDBTreeListColumn(owner), FGlyph(new TBitmap()) {}

TdxDBTreeListButtonColumn::~TdxDBTreeListButtonColumn() { delete FGlyph; }

void TdxDBTreeListButtonColumn::SetGlyph(TBitmap* value) {
  // The contents are copied into the bitmap the column owns. The pointer itself never changes, so
  // one obtained from Glyph() stays usable for the column's lifetime.
  FGlyph->Assign(value);
  Changed(false);
}

void TdxDBTreeListButtonColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TdxDBTreeListButtonColumn*>(source);
  // The glyph is set aside because the base's copy inside dxAssignKind restores the defaults, and
  // RestoreDefaults empties FGlyph. From a column of another class, the column's own glyph is
  // saved and put back, and its click event stays.
  TBitmap glyph;
  glyph.Assign(column ? column->FGlyph : FGlyph);
  dxAssignKind(this, source, FS);
  FGlyph->Assign(&glyph);
  if (column) OnEditButtonClick = column->OnEditButtonClick;
  Changed(false);
}

void TdxDBTreeListButtonColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  // Writing the record whole bypasses the setters, so the tree is notified once at the end rather
  // than for each setting. OnEditButtonClick is left as it is.
  FS = Settings{};
  FGlyph->Assign(nullptr);
  Changed(false);
}

TClass TdxDBTreeListButtonColumn::GetEditorClass() { return TdxInplaceDBTreeListButtonEdit::StaticClass(); }

bool TdxDBTreeListButtonColumn::ShowButton(TdxTreeListNode* node) {
  return dxShowCellButton(this, FS.ShowButtonStyle, node);
}

bool TdxDBTreeListButtonColumn::IsShowButtonAlways(Integer x, Integer y, bool deflt) {
  // This answers for a mouse press at (x, y); whether the button is painted is decided by
  // ShowButton.
  return dxCellButtonOpensEditor(this, FS.ShowButtonStyle, FS.ButtonOnly, x, y, deflt);
}

void TdxDBTreeListButtonColumn::DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected,
                                                 bool focused, bool newItemRow, String& text, TColor& color,
                                                 TFont* font, TAlignment& alignment, bool& done) {
  // The base runs first because text, color and alignment are passed by reference and may be
  // changed there, and it may set done to claim the cell.
  TdxDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
  // On any of these conditions done stays as the base left it. The width test keeps the button
  // from reaching past the cell's left edge.
  if (done || !ShowButton(node) || FS.EditButtonStyle == ebsSimple || rect.Width() < GetSystemMetrics(SM_CXVSCROLL))
    return;
  dxDrawCellButton(canvas, rect, dxCellButtonRect(rect, FS.ButtonOnly), FS.EditButtonStyle, FGlyph, text, color,
                   alignment);
  done = true;
}

Word TdxInplaceDBTreeListButtonEdit::GetClickKey() {
  // The column is looked up on each call, here and in the getters below, so the editor holds no
  // copy of a setting that could go stale. Without a column the editor's inherited value applies.
  TdxDBTreeListButtonColumn* column = Column();
  return column ? column->ClickKey() : TdxInplaceButtonEdit::GetClickKey();
}

TdxEditButtonStyle TdxInplaceDBTreeListButtonEdit::GetEditButtonStyle() {
  TdxDBTreeListButtonColumn* column = Column();
  return column ? column->EditButtonStyle() : TdxInplaceButtonEdit::GetEditButtonStyle();
}

TBitmap* TdxInplaceDBTreeListButtonEdit::GetGlyph() {
  TdxDBTreeListButtonColumn* column = Column();
  return column ? column->Glyph() : TdxInplaceButtonEdit::GetGlyph();
}

void TdxInplaceDBTreeListButtonEdit::ButtonClick() {
  // With a column the click goes to its event, with the column as sender, and the inherited click
  // does not run.
  if (TdxDBTreeListButtonColumn* column = Column()) column->DoEditButtonClick();
  else TdxInplaceButtonEdit::ButtonClick();
}

bool TdxInplaceDBTreeListButtonEdit::GetHideEditCursor() {
  TdxDBTreeListButtonColumn* column = Column();
  return column ? column->HideEditCursor() : TdxInplaceButtonEdit::GetHideEditCursor();
}

bool TdxInplaceDBTreeListButtonEdit::GetButtonOnly() {
  TdxDBTreeListButtonColumn* column = Column();
  return column ? column->ButtonOnly() : TdxInplaceButtonEdit::GetButtonOnly();
}

// No separate branch for a missing column is needed: dxEditorReadOnly accepts nullptr and then
// returns the editor's own state.
bool TdxInplaceDBTreeListButtonEdit::GetReadOnly() { return dxEditorReadOnly(TdxInplaceButtonEdit::GetReadOnly(), Column()); }
