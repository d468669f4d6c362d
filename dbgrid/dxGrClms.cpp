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
  if (lookup) return TdxFieldColumnClass{};
  switch (type) {
    case ftCurrency: cls = TdxDBGridCurrencyColumn::StaticClass(); break;
    case ftTime: cls = TdxDBGridTimeColumn::StaticClass(); break;
    case ftMemo: cls = TdxDBGridMemoColumn::StaticClass(); break;
    case ftBoolean:
    case ftDate:
    case ftDateTime:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: break;
    default: cls = TdxDBGridMaskColumn::StaticClass();
  }
  return cls ? TdxFieldColumnClass{cls, 1} : TdxFieldColumnClass{};
}

}  // namespace

const String& DefaultValueChecked() { return ValueCheckedText(); }
const String& DefaultValueUnchecked() { return ValueUncheckedText(); }

void RegisterGridColumnKinds() {
  ValueCheckedText() = LoadStr(dxSValueChecked);
  ValueUncheckedText() = LoadStr(dxSValueUnchecked);
  RegisterDBGridClasses();
  RegisterClasses({TdxDBGridButtonColumn::StaticClass(), TdxDBGridSpinColumn::StaticClass(),
                   TdxDBGridHyperLinkColumn::StaticClass(), TdxDBGridTimeColumn::StaticClass(),
                   TdxDBGridCurrencyColumn::StaticClass(), TdxDBGridMemoColumn::StaticClass()});
  ResetFieldColumnClasses();
  RegisterFieldColumnClasses(FieldTypeColumnClass);
}

void UnregisterGridColumnKinds() {
  ResetFieldColumnClasses();
  ValueCheckedText().clear();
  ValueUncheckedText().clear();
}

TdxTreeListColumn* dxEditedColumn(TdxInplaceEdit* edit, TClass kind) {
  auto* tree = dynamic_cast<TCustomdxTreeListControl*>(edit->Container());
  if (!tree) return nullptr;
  TdxTreeListColumn* column = tree->Columns(tree->GetAbsoluteColumnIndex(tree->EditedColumn()));
  if (!column) return nullptr;
  if (!column->ClassType()->InheritsFrom(kind))
    throw EInvalidCast(Format("Invalid class typecast: %s is not %s", {column->ClassName(), kind->ClassName()}));
  return column;
}

void dxMoveToNeighbourColumn(TdxInplaceEdit* edit, bool backward) {
  auto* tree = dynamic_cast<TCustomdxTreeList*>(edit->Container());
  if (!tree) return;
  tree->CloseEditor();
  tree->SetFocusedColumn(tree->FocusedColumn() + (backward ? -1 : 1));
}

// ---------------------------------------------------------------------------
// Button.

IMPLEMENT_CLASS(TdxDBTreeListButtonColumn, p) {
  using T = TdxDBTreeListButtonColumn;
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
  FGlyph->Assign(value);
  Changed(false);
}

void TdxDBTreeListButtonColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TdxDBTreeListButtonColumn*>(source);
  TBitmap glyph;
  glyph.Assign(column ? column->FGlyph : FGlyph);
  dxAssignKind(this, source, FS);
  FGlyph->Assign(&glyph);
  if (column) OnEditButtonClick = column->OnEditButtonClick;
  Changed(false);
}

void TdxDBTreeListButtonColumn::RestoreDefaults() {
  TdxDBTreeListColumn::RestoreDefaults();
  FS = Settings{};
  FGlyph->Assign(nullptr);
  Changed(false);
}

TClass TdxDBTreeListButtonColumn::GetEditorClass() { return TdxInplaceDBTreeListButtonEdit::StaticClass(); }

bool TdxDBTreeListButtonColumn::ShowButton(TdxTreeListNode* node) {
  TCustomdxTreeListControl* tree = TreeList();
  if (FS.ShowButtonStyle == sbNone || !tree || !tree->IsShowButtonAlways()) return false;
  return (node && node->Focused()) || FS.ShowButtonStyle == sbAlways;
}

TRect TdxDBTreeListButtonColumn::ButtonRect(const TRect& cell) {
  if (FS.ButtonOnly) return cell;
  return TRect{cell.Right - GetSystemMetrics(SM_CXVSCROLL), cell.Top, cell.Right, cell.Bottom};
}

bool TdxDBTreeListButtonColumn::IsShowButtonAlways(Integer x, Integer y, bool deflt) {
  TCustomdxTreeListControl* tree = TreeList();
  if (!tree || ReadOnly() || FS.ShowButtonStyle == sbNone) return false;
  TRect button = ButtonRect(tree->GetCellRect(tree->FocusedNode(), tree->FocusedColumn()));
  if (!PtInRect(&button, TPoint{x, y})) return false;
  return FS.ShowButtonStyle == sbAlways || deflt;
}

void TdxDBTreeListButtonColumn::DoCustomDrawCell(TCanvas* canvas, TRect rect, TdxTreeListNode* node, bool selected,
                                                 bool focused, bool newItemRow, String& text, TColor& color,
                                                 TFont* font, TAlignment& alignment, bool& done) {
  TdxDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                        alignment, done);
  Integer buttonWidth = GetSystemMetrics(SM_CXVSCROLL);
  if (done || !ShowButton(node) || FS.EditButtonStyle == ebsSimple || rect.Width() < buttonWidth) return;
  canvas->Brush()->SetColor(color);
  HBRUSH brush = canvas->Brush()->Handle();
  HDC dc = canvas->Handle();
  TRect button = ButtonRect(rect);
  FillRect(dc, &button, brush);
  if (FS.EditButtonStyle == ebsDown) {
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
  } else {
    TRect face = button;
    DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    if (FS.EditButtonStyle == ebsGlyph && !FGlyph->Empty()) {
      TRect area = button;
      InflateRect(&area, -1, -1);
      DrawTransparentBitmap(dc, GetSysColorBrush(COLOR_BTNFACE), area, FGlyph);
    } else if (FS.EditButtonStyle == ebsEllipsis) {
      Integer side = std::clamp<Integer>(button.Width() / 8, 1, 2);
      Integer x = button.Left + (button.Width() - side) / 2, y = button.Top + (button.Height() - side) / 2;
      HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      for (Integer dx : {-2 * side, 0, 2 * side}) {
        TRect dot{x + dx, y, x + dx + side, y + side};
        FillRect(dc, &dot, black);
      }
    }
  }
  TRect textRect{rect.Left, rect.Top, button.Left, rect.Bottom};
  if (textRect.Right > textRect.Left)
    DrawCellText(dc, textRect, brush, text.c_str(), static_cast<Integer>(text.size()), alignment, false, false, false,
                 nullptr, color, false, false);
  done = true;
}

Word TdxInplaceDBTreeListButtonEdit::GetClickKey() {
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

bool TdxInplaceDBTreeListButtonEdit::GetReadOnly() {
  if (TdxInplaceButtonEdit::GetReadOnly()) return true;
  TdxDBTreeListButtonColumn* column = Column();
  return column && column->ReadOnly();
}
