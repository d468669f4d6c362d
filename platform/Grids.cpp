/*
 * Implements a scrolling cell grid with fixed header rows and columns, a cell editor that floats
 * over the current cell, an event-driven grid and a grid that stores strings. Keyboard, mouse and
 * property code meet in MoveColRow, which changes the current cell, and MoveTopLeft, which
 * scrolls; both lead to UpdateEdit, which keeps the editor in place. Layout is recomputed on
 * demand by CalcAxis from counts, sizes, options and client area, and painting, hit testing and
 * scroll limits all work from it. Derived grids supply text and drawing through hooks, and data
 * must be rearranged before the editor rereads it.
 */
#include "platform/Grids.h"

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Streaming.h"

namespace {
constexpr int SizingMargin = 3;  // pixels either side of a fixed line that grab it

// Orders two corners that may lie either way round, so a selection dragged up or left still gives
// Left <= Right and Top <= Bottom.
TGridRect Normalized(TGridCoord a, TGridCoord b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}
// Both edges are inclusive here, unlike a pixel rectangle: a selection of one cell has Left equal
// to Right.
bool InRect(const TGridRect& r, Integer c, Integer row) {
  return c >= r.Left && c <= r.Right && row >= r.Top && row <= r.Bottom;
}
}  // namespace

// The scroll message carries just 16 bits of the thumb position, so the full value is fetched from
// the bar. At position 70000 the message holds 4464; the bar reports 70000, whose low 16 bits are
// also 4464, so 70000 is returned. If the query fails or the low bits disagree, the message's own
// value stands.
Integer ScrollThumbPos(HWND wnd, int bar, WPARAM wParam) {
  Integer pos = HIWORD(wParam);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_TRACKPOS;
  if (GetScrollInfo(wnd, bar, &si) && (si.nTrackPos & 0xFFFF) == pos) pos = si.nTrackPos;
  return pos;
}

void DrawCellText(TCanvas* canvas, const TRect& rect, const String& text, TAlignment alignment) {
  Integer x = rect.Left + 2;
  if (alignment != taLeftJustify) {
    Integer w = canvas->TextWidth(text);
    // With a cell from 0 to 64 and text 20 wide, right alignment starts at 64 - 20 - 3 = 41 and
    // centring at (64 - 20) / 2 = 22; left alignment keeps the 2-pixel inset and skips measuring
    // the text.
    x = alignment == taRightJustify ? rect.Right - w - 3 : rect.Left + (rect.Width() - w) / 2;
  }
  canvas->TextRect(rect, x, rect.Top + 2, text);
}

// ===========================================================================
// TInplaceEdit

IMPLEMENT_CLASS(TInplaceEdit, p) {}

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomEdit(owner) {
  FParentColor = true;
  FAutoSize = false;
  FBorderStyle = bsNone;
  // Starts hidden and out of the tab order: the grid decides when the editor appears, through
  // Move, and when it takes the focus.
  FVisible = false;
  FTabStop = false;
}

void TInplaceEdit::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // Keeps the window from showing itself on creation, before Move has given it the bounds of a
  // cell.
  p.Style &= ~WS_VISIBLE;
}

void TInplaceEdit::Move(const TRect& loc) {
  // Bounds are set before the editor is made visible, so it does not first appear over the cell it
  // stood on earlier.
  SetBounds(loc.Left, loc.Top, loc.Width(), loc.Height());
  // FShown gates both SetFocus and the write-back in Change, so it is set here and cleared first
  // thing in Hide.
  FShown = true;
  if (!FVisible) SetVisible(true);
}

void TInplaceEdit::Hide() {
  FShown = false;
  if (FVisible) {
    // Must be read before the editor is hidden, because a hidden window may no longer hold the
    // focus. When it did, the focus goes back to the grid so that the keyboard keeps working
    // there.
    bool hadFocus = HandleAllocated() && GetFocus() == FHandle;
    SetVisible(false);
    if (hadFocus && FGrid && FGrid->CanFocus()) FGrid->SetFocus();
  }
}

void TInplaceEdit::SetFocus() {
  if (FShown && CanFocus()) TCustomEdit::SetFocus();
}

// Loads the current cell into the editor. FUpdating is up meanwhile, so the Change set off by
// SetText does not write the text straight back to the grid; it is lowered on an exception too, or
// later typing would never reach the cell. FOriginal keeps the loaded text as the value Esc
// returns to.
void TInplaceEdit::UpdateContents() {
  if (!FGrid) return;
  FUpdating = true;
  try {
    SetMaxLength(FGrid->GetEditLimit());
    FOriginal = FGrid->GetEditText(FGrid->Col(), FGrid->Row());
    SetText(FOriginal);
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TInplaceEdit::Change() {
  TCustomEdit::Change();
  // Each change of the text goes to the grid at once, so there is no commit step when the editor
  // is hidden or moves on; only Esc takes the value back.
  if (FGrid && !FUpdating && FShown) FGrid->SetEditText(FGrid->Col(), FGrid->Row(), Text());
}

// Divides keys between moving the caret and moving the cell. Keys handed to the grid are zeroed
// afterwards so that the edit control does not act on them as well.
void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  auto toGrid = [&] {
    FGrid->KeyDown(key, shift);
    key = 0;
  };
  if (!FGrid) return TCustomEdit::KeyDown(key, shift);
  Integer len = Integer(Text().size());
  switch (key) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: toGrid(); return;
    case VK_LEFT:
      // Left leaves the cell only with the caret at the very start and nothing selected.
      // UpdateEdit selects the whole text on arrival, so in a non-empty cell the first arrow press
      // stays in the editor.
      if (SelStart() == 0 && SelLength() == 0) return toGrid();
      break;
    case VK_RIGHT:
      // With the text "abc", Right at caret 3 moves to the next cell, while at caret 2 it moves
      // the caret.
      if (SelStart() >= len && SelLength() == 0) return toGrid();
      break;
    case VK_HOME: case VK_END:
      if (shift.Contains(ssCtrl)) return toGrid();
      break;
    case VK_TAB:
      if (FGrid->Options().Contains(goTabs)) return toGrid();
      break;
    case VK_ESCAPE: return toGrid();
    case VK_DELETE:
      // A change asks the grid first (a data grid starts editing its record here).
      if (!FGrid->CanEditModify()) key = 0;
      break;
    default: break;
  }
  TCustomEdit::KeyDown(key, shift);
}

void TInplaceEdit::KeyPress(char& key) {
  if (FGrid) {
    // Enter goes to the grid, which closes the editor unless it always shows. Esc has already been
    // dealt with as a key press in KeyDown, so its character is just swallowed.
    if (key == '\r' || key == 27) {
      if (key == '\r') FGrid->KeyPress(key);
      key = 0;
      return;
    }
    // Tab was handled in KeyDown as well; its character must not end up in the text.
    if (key == '\t') {
      key = 0;
      return;
    }
    // Covers characters from space up plus Backspace, Ctrl+V (22) and Ctrl+X (24); Ctrl+C changes
    // nothing and passes. CanEditAcceptKey is asked first, so a key the cell refuses never reaches
    // CanEditModify, which may have effects of its own.
    if ((key >= ' ' || key == '\b' || key == 22 || key == 24) &&
        (!FGrid->CanEditAcceptKey(key) || !FGrid->CanEditModify())) {
      key = 0;
      MessageBeep(0);
      return;
    }
  }
  TCustomEdit::KeyPress(key);
}

void TInplaceEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PASTE: case WM_CUT: case WM_CLEAR: case WM_UNDO:
      // These messages can change the text without a key press, from a context menu for instance,
      // so the grid's permission is asked here too. A refusal drops the message before the edit
      // control sees it.
      if (FGrid && !FGrid->CanEditModify()) return;
      break;
    case WM_GETDLGCODE:
      // Not Enter: on a dialog it presses the default button (the typed text is in the
      // cell already); elsewhere it still comes here.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      // Tab is claimed only while there is a cell left to go to; at the last cell, or the first
      // with Shift, the dialog gets it and moves the focus on.
      if (FGrid && FGrid->Options().Contains(goTabs) && !FGrid->TabLeavesGrid(GetKeyState(VK_SHIFT) < 0))
        m.Result |= DLGC_WANTTAB;
      return;
    case CM_WANTSPECIALKEY:
      // Esc first gives up the cell's edit (back to its value, the editor put away);
      // the next one is the dialog's.
      if (m.WParam == VK_ESCAPE && FGrid && FShown &&
          (Text() != FOriginal || !FGrid->Options().Contains(goAlwaysShowEditor))) {
        // A nonzero result claims Esc for the editor, whose KeyDown passes it to the grid. With
        // goAlwaysShowEditor and unchanged text there is nothing to give up, so the key goes on to
        // the base class.
        m.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TCustomEdit::Dispatch(m);
}

// ===========================================================================
// TCustomGrid

IMPLEMENT_CLASS(TCustomGrid, p) {
  p.Prop("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount).Default(5);
  p.Prop("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount).Default(5);
  p.Prop("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols).Default(1);
  p.Prop("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows).Default(1);
  p.Prop("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth).Default(64);
  p.Prop("DefaultRowHeight", &TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight).Default(24);
  p.Prop("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth).Default(1);
  p.Prop("FixedColor", &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor)
      .Default(clBtnFace)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("BorderStyle", &TCustomGrid::BorderStyle, &TCustomGrid::SetBorderStyle).Default(bsSingle);
  p.Prop("ScrollBars", &TCustomGrid::ScrollBars, &TCustomGrid::SetScrollBars).Default(ssBoth);
  p.Prop("DefaultDrawing", &TCustomGrid::DefaultDrawing, &TCustomGrid::SetDefaultDrawing).Default(true);
  p.Prop("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions)
      .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect});
  // The constructor sets FTabStop to true; this default has to stay in step with it.
  p.Prop("TabStop", &TCustomGrid::TabStop, &TCustomGrid::SetTabStop).Default(true);
}

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
  // The fields are set directly, with no window to update yet. csOpaque together with the
  // WM_ERASEBKGND answer in Dispatch means Paint has to cover the whole client area itself.
  FControlStyle = {csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
  FWidth = 320;
  FHeight = 120;
  FColor = clWindow;
  FParentColor = false;
  FTabStop = true;
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style |= WS_TABSTOP;
  // Scroll bars and border are window styles fixed at creation, which is why SetScrollBars and
  // SetBorderStyle recreate an existing window.
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) p.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) p.Style |= WS_HSCROLL;
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // UpdateScrollBars does nothing without a window handle, so counts and sizes set earlier reach
  // the bars here.
  UpdateScrollBars();
}

void TCustomGrid::Loaded() {
  // The base call comes first: UpdateScrollBars returns at once while csLoading is still in the
  // component state.
  TCustomControl::Loaded();
  UpdateScrollBars();
}

// Streams the individual column widths and row heights as two lists. A list is written only if
// some stored size differs from the default, so a uniform grid adds nothing. The size vectors are
// empty until a size is set, and an empty vector also counts as uniform.
void TCustomGrid::DefineProperties(TFiler* filer) {
  TCustomControl::DefineProperties(filer);
  if (!StoresSizes()) return;
  auto sizes = [this, filer](bool cols) {
    std::vector<Integer>& v = cols ? FColWidths : FRowHeights;
    Integer def = cols ? FDefaultColWidth : FDefaultRowHeight;
    filer->DefineProperty(
        cols ? "ColWidths" : "RowHeights",
        [this, cols](TReader* r) {
          r->ReadListBegin();
          for (Integer i = 0; !r->EndOfList(); ++i) {
            Integer n = r->ReadInteger();
            // Entries past the current count are read but dropped, since the reader must still
            // arrive at the end of the list: with five columns, a sixth width is consumed and
            // ignored, where SetColWidths would throw.
            if (i < (cols ? FColCount : FRowCount)) cols ? SetColWidths(i, n) : SetRowHeights(i, n);
          }
          r->ReadListEnd();
        },
        [this, cols](TWriter* w) {
          w->WriteListBegin();
          for (Integer i = 0; i < (cols ? FColCount : FRowCount); ++i)
            w->WriteInteger(cols ? GetColWidths(i) : GetRowHeights(i));
          w->WriteListEnd();
        },
        std::any_of(v.begin(), v.end(), [def](Integer x) { return x != def; }));
  };
  sizes(true);
  sizes(false);
}

// ---- Shape ----

void TCustomGrid::SetColCount(Integer v) {
  // A grid keeps at least one column, so asking for 0 gives 1.
  v = std::max<Integer>(v, 1);
  if (v == FColCount) return;
  Integer old = FColCount;
  FColCount = v;
  if (!FColWidths.empty()) FColWidths.resize(std::size_t(v), FDefaultColWidth);
  // At least one scrolling column must remain: going from five columns to one with one fixed
  // column lowers the fixed count to 0.
  if (FFixedCols >= v) FFixedCols = v - 1;
  if (FFixedCols < 0) FFixedCols = 0;
  // Derived grids trim their data here, after the count has changed and before the current cell
  // moves and the editor rereads its text. The hook gets the old counts; the row count is
  // unchanged, so it is passed as it is.
  SizeChanged(old, FRowCount);
  // The last argument suppresses scrolling, because the left column may still lie beyond the new
  // count; it is clamped on the next line.
  MoveColRow(std::clamp(FCurrent.X, FFixedCols, v - 1), FCurrent.Y, true, false);
  FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
  InvalidateGrid();
  UpdateScrollBars();
}

// The same sequence as SetColCount, applied to rows: fix the sizes and the fixed count, let
// derived grids trim, then pull the current cell and top row into range.
void TCustomGrid::SetRowCount(Integer v) {
  v = std::max<Integer>(v, 1);
  if (v == FRowCount) return;
  Integer old = FRowCount;
  FRowCount = v;
  if (!FRowHeights.empty()) FRowHeights.resize(std::size_t(v), FDefaultRowHeight);
  if (FFixedRows >= v) FFixedRows = v - 1;
  if (FFixedRows < 0) FFixedRows = 0;
  SizeChanged(FColCount, old);
  MoveColRow(FCurrent.X, std::clamp(FCurrent.Y, FFixedRows, v - 1), true, false);
  FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, MaxTopRow()));
  InvalidateGrid();
  UpdateScrollBars();
}

void TCustomGrid::SetFixedCols(Integer v) {
  if (v < 0) v = 0;
  if (v >= FColCount) {
    // While loading, the grid grows to make room instead of failing: 3 fixed columns on a 2-column
    // grid give a count of 4. At run time the same request throws.
    if (ComponentState().Contains(csLoading)) FColCount = v + 1;  // ColCount may come later
    else throw EInvalidGridOperation("Fixed column count must be less than column count");
  }
  FFixedCols = v;
  FTopLeft.X = std::max(FTopLeft.X, v);
  FCurrent.X = std::max(FCurrent.X, v);
  // The selection collapses to the current cell, since the old anchor may now lie in the fixed
  // area; the view also returns to the first scrolling column.
  FAnchor = FCurrent;
  FTopLeft.X = v;
  InvalidateGrid();
  UpdateScrollBars();
}

void TCustomGrid::SetFixedRows(Integer v) {
  if (v < 0) v = 0;
  if (v >= FRowCount) {
    if (ComponentState().Contains(csLoading)) FRowCount = v + 1;
    else throw EInvalidGridOperation("Fixed row count must be less than row count");
  }
  FFixedRows = v;
  // The current cell never stays in the fixed rows; if the fixed area grows over it, it moves down
  // to the first scrolling row.
  FCurrent.Y = std::max(FCurrent.Y, v);
  FAnchor = FCurrent;
  FTopLeft.Y = v;
  InvalidateGrid();
  UpdateScrollBars();
}

void TCustomGrid::SetDefaultColWidth(Integer v) {
  FDefaultColWidth = v;
  // An empty vector means that each column has the default width, so setting the default also
  // discards widths set one by one.
  FColWidths.clear();
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(Integer v) {
  FDefaultRowHeight = v;
  FRowHeights.clear();
  RowHeightsChanged();
}

Integer TCustomGrid::GetColWidths(Integer i) const {
  // Reading is lenient where SetColWidths is strict: an index outside the vector, or a vector not
  // yet filled, yields the default instead of an exception.
  if (i < 0 || i >= Integer(FColWidths.size())) return FDefaultColWidth;
  return FColWidths[std::size_t(i)];
}

Integer TCustomGrid::GetRowHeights(Integer i) const {
  if (i < 0 || i >= Integer(FRowHeights.size())) return FDefaultRowHeight;
  return FRowHeights[std::size_t(i)];
}

void TCustomGrid::SetColWidths(Integer i, Integer w) {
  if (i < 0 || i >= FColCount) throw EInvalidGridOperation("Grid index out of range");
  if (w < 0) w = 0;
  // The vector is filled for the full column count the first time a width is set, so later lookups
  // can index it directly.
  if (FColWidths.empty()) FColWidths.assign(std::size_t(FColCount), FDefaultColWidth);
  if (FColWidths[std::size_t(i)] == w) return;
  FColWidths[std::size_t(i)] = w;
  ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(Integer i, Integer h) {
  if (i < 0 || i >= FRowCount) throw EInvalidGridOperation("Grid index out of range");
  if (h < 0) h = 0;
  if (FRowHeights.empty()) FRowHeights.assign(std::size_t(FRowCount), FDefaultRowHeight);
  if (FRowHeights[std::size_t(i)] == h) return;
  FRowHeights[std::size_t(i)] = h;
  RowHeightsChanged();
}

// Widths affect the painting, how many columns fit and where the editor stands, so all three are
// refreshed.
void TCustomGrid::ColWidthsChanged() {
  InvalidateGrid();
  UpdateScrollBars();
  UpdateEdit();
}

void TCustomGrid::RowHeightsChanged() {
  InvalidateGrid();
  UpdateScrollBars();
  UpdateEdit();
}

void TCustomGrid::SetGridLineWidth(Integer v) {
  FGridLineWidth = std::max<Integer>(v, 0);
  InvalidateGrid();
  UpdateScrollBars();
}

Integer TCustomGrid::GridWidth() {
  Axis a = CalcAxis(true);
  // Where the cells end or the client area ends, whichever is nearer: five columns of 64 with
  // 1-pixel lines end at 325, so a 400-pixel client gives 325 and a 320-pixel one gives 320.
  return std::min(a.GridBoundary, a.GridExtent);
}

Integer TCustomGrid::GridHeight() {
  Axis a = CalcAxis(false);
  return std::min(a.GridBoundary, a.GridExtent);
}

void TCustomGrid::SetFixedColor(TColor v) {
  FFixedColor = v;
  InvalidateGrid();
}

void TCustomGrid::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomGrid::SetScrollBars(TScrollStyle v) {
  if (FScrollBars == v) return;
  FScrollBars = v;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomGrid::SetOptions(TGridOptions v) {
  if (v == FOptions) return;
  // Selecting whole rows rules out a permanent editor, so that option is removed from the incoming
  // set before it is stored.
  if (v.Contains(goRowSelect)) v >> goAlwaysShowEditor;
  // Stored before the editor calls below, because HideEditor's callers and CanEditShow judge by
  // FOptions and must see the new set.
  FOptions = v;
  if (!v.Contains(goEditing)) HideEditor();
  if (v.Contains(goRowSelect)) FAnchor = FCurrent;
  // During loading the editor is not opened, since the shape and the cells may still be on their
  // way.
  if (v.Contains(goAlwaysShowEditor) && v.Contains(goEditing) && !ComponentState().Contains(csLoading))
    SetEditorMode(true);
  InvalidateGrid();
  UpdateScrollBars();
}

// ---- Geometry ----

TCustomGrid::Axis TCustomGrid::CalcAxis(bool horz) {
  Axis a;
  a.Count = horz ? FColCount : FRowCount;
  a.FixedCount = horz ? FFixedCols : FFixedRows;
  a.FirstGrid = horz ? FTopLeft.X : FTopLeft.Y;
  bool lines = horz ? (FOptions.Contains(goVertLine) || FOptions.Contains(goFixedVertLine))
                    : (FOptions.Contains(goHorzLine) || FOptions.Contains(goFixedHorzLine));
  // Either line option reserves the gap for fixed and scrolling cells alike, so both share one
  // geometry; Paint fills the gap with the background where no line is wanted.
  a.LineWidth = lines ? FGridLineWidth : 0;
  // Before a window exists the control's own size stands in for the client area, so layout
  // questions can still be answered.
  TRect cr = HandleAllocated() ? GetClientRect() : TRect{0, 0, FWidth, FHeight};
  a.GridExtent = horz ? cr.Width() : cr.Height();
  for (Integer i = 0; i < a.FixedCount; ++i) a.FixedBoundary += AxisSize(horz, i) + a.LineWidth;
  Integer pos = a.FixedBoundary;
  a.FullVisBoundary = pos;
  // One less than the first scrolling cell means that none fits completely; VisibleColCount and
  // VisibleRowCount then come to 0.
  a.LastFull = a.FirstGrid - 1;
  Integer i = a.FirstGrid;
  while (i < a.Count && pos < a.GridExtent) {
    pos += AxisSize(horz, i) + a.LineWidth;
    if (pos <= a.GridExtent) {
      a.FullVisBoundary = pos;
      a.LastFull = i;
    }
    ++i;
  }
  a.GridBoundary = pos;
  return a;
}

// Gives the pixel where a cell begins, or -1 if it is out of range, scrolled away under the fixed
// cells or beyond the client edge. Fixed cells are measured from 0, the others from FixedBoundary
// starting at FirstGrid.
Integer TCustomGrid::CellStart(bool horz, Integer i, const Axis& a) {
  if (i < 0 || i >= a.Count) return -1;
  Integer pos = 0;
  if (i < a.FixedCount) {
    for (Integer k = 0; k < i; ++k) pos += AxisSize(horz, k) + a.LineWidth;
    return pos;
  }
  if (i < a.FirstGrid) return -1;
  pos = a.FixedBoundary;
  for (Integer k = a.FirstGrid; k < i; ++k) {
    pos += AxisSize(horz, k) + a.LineWidth;
    if (pos >= a.GridExtent) return -1;
  }
  return pos < a.GridExtent ? pos : -1;
}

// The inverse of CellStart. The line after a cell counts as part of it: with a fixed column of 64
// and a 1-pixel line, 64 is still column 0 and 65 is the first scrolled column. Positions past the
// last cell give -1.
Integer TCustomGrid::CellAt(bool horz, Integer pos, const Axis& a) {
  if (pos < 0) return -1;
  Integer p = 0;
  if (pos < a.FixedBoundary) {
    for (Integer k = 0; k < a.FixedCount; ++k) {
      p += AxisSize(horz, k) + a.LineWidth;
      if (pos < p) return k;
    }
    return -1;
  }
  p = a.FixedBoundary;
  for (Integer k = a.FirstGrid; k < a.Count; ++k) {
    p += AxisSize(horz, k) + a.LineWidth;
    if (pos < p) return k;
    if (p > a.GridExtent) break;
  }
  return -1;
}

// Returns the visible pixels of a block of cells, with the ends in either order. The line after
// the last cell is not included, and a block with nothing in view in one direction gives an empty
// rectangle.
TRect TCustomGrid::BoxRect(Integer aLeft, Integer aTop, Integer aRight, Integer aBottom) {
  Axis h = CalcAxis(true), v = CalcAxis(false);
  auto span = [&](bool horz, const Axis& a, Integer lo, Integer hi, Integer& s, Integer& e) {
    s = -1;
    e = -1;
    if (lo > hi) std::swap(lo, hi);
    for (Integer i = std::max<Integer>(lo, 0); i <= hi && i < a.Count; ++i) {
      // Jumps over cells scrolled out of view: with one fixed column and FirstGrid 4, a block from
      // 0 to 5 visits 0, 4 and 5, while a block from 0 to 2 ends after 0.
      if (i >= a.FixedCount && i < a.FirstGrid) i = a.FirstGrid;
      if (i > hi) break;
      Integer st = CellStart(horz, i, a);
      if (st < 0) {
        if (i >= a.FirstGrid) break;
        continue;
      }
      if (s < 0) s = st;
      // A cell cut off by the client edge contributes only its visible part.
      e = std::min(st + AxisSize(horz, i), a.GridExtent);
    }
  };
  Integer l, r, t, b;
  span(true, h, aLeft, aRight, l, r);
  span(false, v, aTop, aBottom, t, b);
  if (l < 0 || t < 0) return {0, 0, 0, 0};
  return {l, t, r, b};
}

TRect TCustomGrid::CellRect(Integer aCol, Integer aRow) { return BoxRect(aCol, aRow, aCol, aRow); }

TGridCoord TCustomGrid::MouseCoord(Integer x, Integer y) {
  Axis h = CalcAxis(true), v = CalcAxis(false);
  TGridCoord c{CellAt(true, x, h), CellAt(false, y, v)};
  // A miss in one direction makes both coordinates -1, so callers can test X alone.
  if (c.X < 0 || c.Y < 0) return {-1, -1};
  return c;
}

void TCustomGrid::MouseToCell(Integer x, Integer y, Integer& aCol, Integer& aRow) {
  TGridCoord c = MouseCoord(x, y);
  aCol = c.X;
  aRow = c.Y;
}

Integer TCustomGrid::VisibleColCount() {
  Axis a = CalcAxis(true);
  // Counts only scrolling columns that fit completely; a column cut off at the edge is left out,
  // and so are the fixed ones.
  return std::max<Integer>(0, a.LastFull - a.FirstGrid + 1);
}

Integer TCustomGrid::VisibleRowCount() {
  Axis a = CalcAxis(false);
  return std::max<Integer>(0, a.LastFull - a.FirstGrid + 1);
}

// Finds the lowest top row that still leaves the last row fully in view, by adding heights upward
// from the end. With ten rows of 24 plus a 1-pixel line, one of them fixed, and 120 pixels, 95
// remain; rows 9, 8 and 7 take 75, row 6 would make 100, so the answer is 7.
Integer TCustomGrid::MaxTopRow() {
  Axis a = CalcAxis(false);
  Integer room = a.GridExtent - a.FixedBoundary;
  Integer i = FRowCount - 1;
  Integer used = 0;
  while (i >= FFixedRows) {
    used += GetRowHeights(i) + a.LineWidth;
    if (used > room) break;
    --i;
  }
  // If all rows fit, this gives the first scrolling row; if even the last one is too tall, it
  // gives the last row itself.
  return std::max(FFixedRows, std::min(i + 1, FRowCount - 1));
}

Integer TCustomGrid::MaxLeftCol() {
  Axis a = CalcAxis(true);
  Integer room = a.GridExtent - a.FixedBoundary;
  Integer i = FColCount - 1;
  Integer used = 0;
  while (i >= FFixedCols) {
    used += GetColWidths(i) + a.LineWidth;
    if (used > room) break;
    --i;
  }
  return std::max(FFixedCols, std::min(i + 1, FColCount - 1));
}

// ---- Selection and scrolling ----

TGridRect TCustomGrid::Selection() const {
  TGridRect r = Normalized(FAnchor, FCurrent);
  if (FOptions.Contains(goRowSelect)) {
    r.Left = FFixedCols;
    r.Right = FColCount - 1;
  }
  return r;
}

// The lower right corner becomes the current cell and the upper left the anchor. A grid without
// scrolling cells ignores the request.
void TCustomGrid::SetSelection(TGridRect v) {
  if (FColCount <= FFixedCols || FRowCount <= FFixedRows) return;
  InvalidateGrid();
  // The anchor, like the current cell, stays on the scrolling cells.
  FAnchor = {std::clamp(v.Left, FFixedCols, FColCount - 1), std::clamp(v.Top, FFixedRows, FRowCount - 1)};
  MoveColRow(v.Right, v.Bottom, false, true);
  // MoveColRow returns early, leaving the anchor alone, when SelectCell refuses the cell, so a
  // grid without range selection collapses it here.
  if (!FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
}

void TCustomGrid::SetCol(Integer v) {
  if (v != FCurrent.X) FocusCell(v, FCurrent.Y, true);
}

void TCustomGrid::SetRow(Integer v) {
  if (v != FCurrent.Y) FocusCell(FCurrent.X, v, true);
}

void TCustomGrid::FocusCell(Integer aCol, Integer aRow, bool moveAnchor) { MoveColRow(aCol, aRow, moveAnchor, true); }

// The common path for changing the current cell. The target is clamped to the scrolling cells, and
// SelectCell may refuse it before anything has changed. Without moveAnchor the selection stretches
// from the old anchor, provided goRangeSelect is on. If the cell stays the same, the anchor and
// view may still change, but no cell-change notice is given and the editor is not reloaded.
void TCustomGrid::MoveColRow(Integer aCol, Integer aRow, bool moveAnchor, bool show) {
  if (FColCount <= FFixedCols || FRowCount <= FFixedRows) return;
  aCol = std::clamp(aCol, FFixedCols, FColCount - 1);
  aRow = std::clamp(aRow, FFixedRows, FRowCount - 1);
  bool moved = aCol != FCurrent.X || aRow != FCurrent.Y;
  if (moved && !SelectCell(aCol, aRow)) return;
  // Taken before FCurrent changes: both the old and the new selection must be repainted, or the
  // old highlight would stay on screen.
  TGridRect old = Selection();
  TGridCoord oldCur = FCurrent;
  FCurrent = {aCol, aRow};
  if (moveAnchor || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
  TGridRect now = Selection();
  if (HandleAllocated()) {
    TRect r = BoxRect(old.Left, old.Top, old.Right, old.Bottom);
    InvalidateRect(FHandle, &r, false);
    r = BoxRect(now.Left, now.Top, now.Right, now.Bottom);
    InvalidateRect(FHandle, &r, false);
    InvalidateCell(oldCur.X, oldCur.Y);
    if (FOptions.Contains(goRowSelect)) InvalidateRow(oldCur.Y);
  }
  // Scrolling comes before UpdateEdit, which hides the editor when the current cell has no visible
  // rectangle.
  if (show) ScrollToCurrent();
  if (moved) {
    DoCellChanged();
    UpdateEdit();
  }
}

// Scrolls as little as needed: a cell above or left of the view becomes the first shown, one
// beyond it the last shown.
void TCustomGrid::ScrollToCurrent() {
  Axis h = CalcAxis(true), v = CalcAxis(false);
  TGridCoord tl = FTopLeft;
  if (FCurrent.Y < tl.Y) tl.Y = FCurrent.Y;
  else if (FCurrent.Y > v.LastFull) {
    // Bring the row in at the bottom: go up from it while rows fit.
    Integer room = v.GridExtent - v.FixedBoundary;
    Integer used = 0, t = FCurrent.Y;
    while (t >= FFixedRows) {
      used += GetRowHeights(t) + v.LineWidth;
      if (used > room) break;
      --t;
    }
    // With 95 pixels of room and rows of 25 including the line, bringing row 5 into view counts
    // rows 5, 4 and 3 as 75; row 2 would make 100, so row 3 becomes the top. A row too tall for
    // the room is itself put at the top.
    tl.Y = std::max(FFixedRows, std::min(FCurrent.Y, t + 1));
  }
  // With whole rows selected the column means little, so moving the row leaves the horizontal
  // position alone.
  if (!FOptions.Contains(goRowSelect)) {
    if (FCurrent.X < tl.X) tl.X = FCurrent.X;
    else if (FCurrent.X > h.LastFull) {
      Integer room = h.GridExtent - h.FixedBoundary;
      Integer used = 0, l = FCurrent.X;
      while (l >= FFixedCols) {
        used += GetColWidths(l) + h.LineWidth;
        if (used > room) break;
        --l;
      }
      tl.X = std::max(FFixedCols, std::min(FCurrent.X, l + 1));
    }
  }
  MoveTopLeft(tl.X, tl.Y);
}

// The common path for scrolling. Clamping lets callers overshoot freely, as SB_BOTTOM does with
// the full count. The early return on an unchanged position also ends the mutual calls with
// UpdateScrollBars, which comes back here to correct the position.
void TCustomGrid::MoveTopLeft(Integer aCol, Integer aRow) {
  aCol = std::clamp(aCol, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
  aRow = std::clamp(aRow, FFixedRows, std::max(FFixedRows, MaxTopRow()));
  if (aCol == FTopLeft.X && aRow == FTopLeft.Y) return;
  FTopLeft = {aCol, aRow};
  InvalidateGrid();
  UpdateScrollBars();
  TopLeftChanged();
}

void TCustomGrid::SetTopRow(Integer v) { MoveTopLeft(FTopLeft.X, v); }
void TCustomGrid::SetLeftCol(Integer v) { MoveTopLeft(v, FTopLeft.Y); }

void TCustomGrid::TopLeftChanged() { UpdateEdit(); }

namespace {
// A bar over Total scrolling cells whose first shown may be up to MaxFirst (none
// when all fit, and the bar goes), standing at Pos.
void SetGridCellScrollBar(HWND Handle, int Bar, Integer Total, Integer MaxFirst, Integer Pos) {
  // Windows limits the thumb to nMax - nPage + 1, and the page is chosen so that this equals
  // MaxFirst. With 9 scrolling rows and MaxFirst 6, nMax is 8 and the page 3, giving 8 - 3 + 1 =
  // 6.
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = MaxFirst > 0 ? Total - 1 : 0;
  si.nPage = UINT(MaxFirst > 0 ? std::max<Integer>(1, Total - MaxFirst) : 0);
  si.nPos = Pos;
  SetScrollInfo(Handle, Bar, &si, true);
}
}  // namespace

void TCustomGrid::UpdateScrollBars() {
  // Showing or hiding a bar resizes the client area and can send WM_SIZE, whose handler calls this
  // again; FUpdatingScroll stops that nested call.
  if (!HandleAllocated() || FUpdatingScroll || ComponentState().Contains(csLoading)) return;
  FUpdatingScroll = true;
  try {
    // A bar that comes or goes changes the other direction's room: settle twice.
    for (int pass = 0; pass < 2; ++pass) {
      if (FScrollBars == ssVertical || FScrollBars == ssBoth) UpdateVertScrollBar();
      if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        SetGridCellScrollBar(FHandle, SB_HORZ, FColCount - FFixedCols, MaxLeftCol() - FFixedCols,
                             FTopLeft.X - FFixedCols);
    }
  } catch (...) {
    FUpdatingScroll = false;
    throw;
  }
  FUpdatingScroll = false;
  // The room may have changed under the position.
  Integer t = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, MaxTopRow()));
  Integer l = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
  // Runs after the flag is lowered, so that the update made by MoveTopLeft refreshes the bars for
  // the corrected position.
  if (t != FTopLeft.Y || l != FTopLeft.X) MoveTopLeft(l, t);
}

void TCustomGrid::UpdateVertScrollBar() {
  // Bar positions count from the first scrolling row, so 0 means the fixed rows are followed
  // directly; the scroll handler in Dispatch adds the fixed count back.
  SetGridCellScrollBar(FHandle, SB_VERT, FRowCount - FFixedRows, MaxTopRow() - FFixedRows, FTopLeft.Y - FFixedRows);
}

// ---- Invalidation ----

void TCustomGrid::InvalidateGrid() { Invalidate(); }

void TCustomGrid::InvalidateCell(Integer aCol, Integer aRow) {
  if (!HandleAllocated()) return;
  TRect r = CellRect(aCol, aRow);
  // CellRect leaves out the line after the cell, so the area is widened to repaint the lines as
  // well.
  r.Right += FGridLineWidth;
  r.Bottom += FGridLineWidth;
  InvalidateRect(FHandle, &r, false);
}

void TCustomGrid::InvalidateCol(Integer aCol) {
  if (!HandleAllocated()) return;
  TRect r = BoxRect(aCol, 0, aCol, FRowCount - 1);
  r.Right += FGridLineWidth;
  InvalidateRect(FHandle, &r, false);
}

void TCustomGrid::InvalidateRow(Integer aRow) {
  if (!HandleAllocated()) return;
  TRect r = BoxRect(0, aRow, FColCount - 1, aRow);
  r.Bottom += FGridLineWidth;
  InvalidateRect(FHandle, &r, false);
}

void TCustomGrid::InvalidateEditor() { UpdateEdit(); }

bool TCustomGrid::IsActiveControl() {
  if (!HandleAllocated()) return false;
  HWND f = GetFocus();
  // Focus in the cell editor counts as focus in the grid, so opening the editor does not make the
  // grid look or behave as if it had been left.
  return f == FHandle || (FInplaceEdit && FInplaceEdit->HandleAllocated() && f == FInplaceEdit->Handle());
}

// ---- Painting ----

void TCustomGrid::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  Axis h = CalcAxis(true), v = CalcAxis(false);
  TRect client = GetClientRect();
  bool focused = IsActiveControl();
  TGridRect sel = Selection();
  TColor fixedLine = clBlack, line = clSilver;

  // The cells along an axis that reach into the client area.
  auto visible = [this](bool horz, const Axis& a) {
    std::vector<Integer> out;
    Integer pos = 0;
    for (Integer i = 0; i < a.FixedCount && i < a.Count && pos < a.GridExtent; ++i) {
      out.push_back(i);
      pos += AxisSize(horz, i) + a.LineWidth;
    }
    for (Integer i = a.FirstGrid; i < a.Count && pos < a.GridExtent; ++i) {
      out.push_back(i);
      pos += AxisSize(horz, i) + a.LineWidth;
    }
    return out;
  };
  std::vector<Integer> cols = visible(true, h), rows = visible(false, v);
  Integer y = 0;
  for (Integer r : rows) {
    if (y >= client.Bottom) break;
    Integer rh = GetRowHeights(r);
    Integer x = 0;
    for (Integer col : cols) {
      if (x >= client.Right) break;
      Integer cw = GetColWidths(col);
      TRect cell{x, y, x + cw, y + rh};
      bool fixed = col < FFixedCols || r < FFixedRows;
      TGridDrawState st;
      if (fixed) st << gdFixed;
      else {
        bool isCur = col == FCurrent.X && r == FCurrent.Y;
        if (isCur) st << gdFocused;
        // Cells of the selection other than the current one are marked regardless of focus. The
        // current cell is marked with goRowSelect, or with goDrawFocusSelected while the grid has
        // the focus; otherwise it keeps its normal colours.
        if (InRect(sel, col, r) &&
            (!isCur || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect)) &&
            (focused || FOptions.Contains(goRowSelect) || !isCur))
          st << gdSelected;
        // The editor lies over this cell, so a highlight would show round its edges.
        if (isCur && FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) st >> gdSelected;
      }
      // Fixed cells get their background even with default drawing off; for the others DrawCell
      // then starts on an unfilled rectangle and has to paint it.
      if (FDefaultDrawing || fixed) {
        c->Brush()->SetStyle(bsSolid);
        if (fixed) c->Brush()->SetColor(FFixedColor);
        else if (st.Contains(gdSelected)) c->Brush()->SetColor(clHighlight);
        else c->Brush()->SetColor(Color());
        c->Font()->SetColor(st.Contains(gdSelected) ? clHighlightText : Font()->Color());
        c->FillRect(cell);
      }
      DrawCell(col, r, cell, st);
      // DrawCell may run a handler that changes the canvas font, so it is reset before the next
      // cell.
      c->Font()->Assign(Font());
      bool vline = fixed ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine);
      bool hline = fixed ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine);
      if (fixed && Ctl3D() && (vline || hline)) {
        TRect e = cell;
        DrawEdge(c->Handle(), &e, BDR_RAISEDINNER, BF_TOPLEFT);
        e = cell;
        DrawEdge(c->Handle(), &e, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
      }
      c->Brush()->SetStyle(bsSolid);
      if (h.LineWidth > 0) {
        // The gap is filled even where no line is wanted, in the colour of the cell's own
        // background. This strip reaches down through the corner, which the horizontal strip then
        // paints again.
        c->Brush()->SetColor(vline ? (fixed ? fixedLine : line) : (fixed ? FFixedColor : Color()));
        c->FillRect({cell.Right, cell.Top, cell.Right + h.LineWidth, cell.Bottom + v.LineWidth});
      }
      if (v.LineWidth > 0) {
        c->Brush()->SetColor(hline ? (fixed ? fixedLine : line) : (fixed ? FFixedColor : Color()));
        c->FillRect({cell.Left, cell.Bottom, cell.Right + h.LineWidth, cell.Bottom + v.LineWidth});
      }
      x += cw + h.LineWidth;
    }
    // What is right of the last column.
    if (x < client.Right) {
      c->Brush()->SetColor(Color());
      c->FillRect({x, y, client.Right, y + rh + v.LineWidth});
    }
    y += rh + v.LineWidth;
  }
  if (y < client.Bottom) {
    c->Brush()->SetColor(Color());
    c->FillRect({0, y, client.Right, client.Bottom});
  }
  // The focus: a dotted frame round the current cell (or row).
  if (focused && !(FEditorMode && FInplaceEdit && FInplaceEdit->Visible())) {
    TRect f = FOptions.Contains(goRowSelect) ? BoxRect(FFixedCols, FCurrent.Y, FColCount - 1, FCurrent.Y)
                                             : CellRect(FCurrent.X, FCurrent.Y);
    if (!(f.Width() <= 0 || f.Height() <= 0)) {
      c->Brush()->SetColor(clWindow);
      c->Font()->SetColor(clWindowText);
      c->DrawFocusRect(f);
    }
  }
}

// ---- Editing ----

bool TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) &&
         (FEditorMode || FOptions.Contains(goAlwaysShowEditor)) && !ComponentState().Contains(csDesigning) &&
         HandleAllocated();
}

// UpdateEdit calls this when an editor is first needed and keeps the result in FInplaceEdit; the
// grid is passed as its owner.
TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::SetEditorMode(bool v) {
  if (v) {
    FEditorMode = true;
    ShowEditor();
  } else if (!FOptions.Contains(goAlwaysShowEditor)) {
    HideEditor();
  }
}

// Raises FEditorMode provisionally and takes it back if the options or state forbid editing. The
// cell is scrolled into view first, because UpdateEdit places the editor on the cell's visible
// rectangle.
void TCustomGrid::ShowEditor() {
  if (FColCount <= FFixedCols || FRowCount <= FFixedRows) return;
  FEditorMode = true;
  if (!CanEditShow()) {
    FEditorMode = false;
    return;
  }
  ScrollToCurrent();
  UpdateEdit();
}

void TCustomGrid::HideEditor() {
  bool was = FEditorMode;
  // Cleared before the editor hides: Hide may give the focus to the grid, and the WM_SETFOCUS
  // handler would pass it straight back to an editor still in use.
  FEditorMode = false;
  if (FInplaceEdit && FInplaceEdit->Visible()) FInplaceEdit->Hide();
  if (was) InvalidateCell(FCurrent.X, FCurrent.Y);
}

// Opens the editor with the character that was typed. The old text is selected first, so the
// character replaces it, and sending WM_CHAR puts it through the editor's normal key handling.
void TCustomGrid::ShowEditorChar(char ch) {
  ShowEditor();
  if (FInplaceEdit && FInplaceEdit->Visible() && FInplaceEdit->HandleAllocated()) {
    FInplaceEdit->SelectAll();
    // The cast to unsigned char keeps a negative char from being sign-extended: -28 is sent as
    // 228.
    SendMessage(FInplaceEdit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 0);
  }
}

// Brings the editor into line with the current cell, creating it on first need. It is called after
// moves, scrolling, resizing and size changes, and does nothing unless editing is active or the
// editor always shows.
void TCustomGrid::UpdateEdit() {
  if (!FEditorMode && !FOptions.Contains(goAlwaysShowEditor)) return;
  if (!CanEditShow()) {
    if (FInplaceEdit && FInplaceEdit->Visible()) FInplaceEdit->Hide();
    return;
  }
  FEditorMode = true;
  if (!FInplaceEdit) {
    FInplaceEdit = CreateEditor();
    FInplaceEdit->FGrid = this;
    FInplaceEdit->SetParent(this);
  }
  TRect r = CellRect(FCurrent.X, FCurrent.Y);
  if ((r.Width() <= 0 || r.Height() <= 0)) {
    // FEditorMode stays on while the cell is out of view, so scrolling back brings the editor up
    // again.
    FInplaceEdit->Hide();
    return;
  }
  // Read before the editor moves. Focus goes to the editor only if the grid or the editor already
  // had it, so refreshing a grid does not take the focus from another control.
  bool wasFocused = IsActiveControl();
  FInplaceEdit->UpdateContents();
  FInplaceEdit->Move(r);
  InvalidateCell(FCurrent.X, FCurrent.Y);
  if (wasFocused) {
    FInplaceEdit->SetFocus();
    FInplaceEdit->SelectAll();
  }
}

// ---- Keyboard ----

void TCustomGrid::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // A key the base class has set to 0 counts as used, and the grid does not act on it.
  if (key != 0) GridKeyDown(key, shift);
}

void TCustomGrid::GridKeyDown(Word& key, TShiftState shift) {
  bool ctrl = shift.Contains(ssCtrl);
  // Shift stretches the selection only where ranges exist; with whole rows selected the anchor
  // follows the current cell.
  bool extend = shift.Contains(ssShift) && FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
  TGridCoord to = FCurrent;
  Integer page = std::max<Integer>(1, VisibleRowCount());
  bool move = true;
  switch (key) {
    case VK_UP: to.Y -= 1; break;
    case VK_DOWN: to.Y += 1; break;
    case VK_LEFT:
      if (FOptions.Contains(goRowSelect)) {
        // With whole rows selected, Left and Right scroll the view by a column, as there is no
        // column to move to.
        MoveTopLeft(FTopLeft.X - 1, FTopLeft.Y);
        move = false;
      } else to.X -= 1;
      break;
    case VK_RIGHT:
      if (FOptions.Contains(goRowSelect)) {
        MoveTopLeft(FTopLeft.X + 1, FTopLeft.Y);
        move = false;
      } else to.X += 1;
      break;
    case VK_PRIOR:
      to.Y -= page;
      // The view moves by the same page as the cell, so the cell keeps its place on screen: with a
      // page of 4, top row 10 and row 12 become 6 and 8. At the ends the clamps shorten either
      // step.
      MoveTopLeft(FTopLeft.X, FTopLeft.Y - page);
      break;
    case VK_NEXT:
      to.Y += page;
      MoveTopLeft(FTopLeft.X, FTopLeft.Y + page);
      break;
    case VK_HOME:
      if (ctrl) to.Y = FFixedRows;
      to.X = FFixedCols;
      break;
    case VK_END:
      if (ctrl) to.Y = FRowCount - 1;
      to.X = FColCount - 1;
      break;
    case VK_TAB:
      // Without goTabs, or with Ctrl, Tab does not move the cell.
      if (!FOptions.Contains(goTabs) || ctrl) {
        move = false;
        break;
      }
      if (shift.Contains(ssShift)) {
        if (to.X > FFixedCols && !FOptions.Contains(goRowSelect)) to.X -= 1;
        else if (to.Y > FFixedRows) {
          to.Y -= 1;
          to.X = FColCount - 1;
        }
      } else {
        // Past the last column Tab wraps to the next row: with five columns, one of them fixed,
        // column 4 of row 2 leads to column 1 of row 3. In the last cell the target stays put.
        if (to.X < FColCount - 1 && !FOptions.Contains(goRowSelect)) to.X += 1;
        else if (to.Y < FRowCount - 1) {
          to.Y += 1;
          to.X = FFixedCols;
        }
      }
      // Shift means backwards here, not extending, so the anchor moves along.
      extend = false;
      break;
    case VK_F2:
      if (FOptions.Contains(goEditing)) SetEditorMode(true);
      move = false;
      break;
    case VK_ESCAPE:
      // Back to the value the cell had; the editor goes away unless it always shows.
      if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) {
        String was = FInplaceEdit->FOriginal;
        // The cell is restored before UpdateContents runs, because that rereads the cell into both
        // the text and FOriginal.
        SetEditText(FCurrent.X, FCurrent.Y, was);
        FInplaceEdit->UpdateContents();
        FInplaceEdit->SelectAll();
        if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
      }
      move = false;
      break;
    default: move = false; break;
  }
  if (!move) return;
  to.X = std::clamp(to.X, FFixedCols, FColCount - 1);
  to.Y = std::clamp(to.Y, FFixedRows, FRowCount - 1);
  MoveColRow(to.X, to.Y, !extend, true);
}

// Tells both WM_GETDLGCODE handlers whether Tab has no cell left in its direction. With whole rows
// selected only the row counts, so Tab on the last row leaves the grid from whichever column.
bool TCustomGrid::TabLeavesGrid(bool Back) {
  bool rows = FOptions.Contains(goRowSelect);
  if (Back) return (rows || FCurrent.X <= FFixedCols) && FCurrent.Y <= FFixedRows;
  return (rows || FCurrent.X >= FColCount - 1) && FCurrent.Y >= FRowCount - 1;
}

void TCustomGrid::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == 0) return;
  // Enter toggles the editor: it closes an open one, including when the editor passes the key
  // here, and opens one if editing is allowed. With goAlwaysShowEditor the key is left alone.
  if (key == '\r' && !FOptions.Contains(goAlwaysShowEditor)) {
    if (FEditorMode) HideEditor();
    else if (FOptions.Contains(goEditing)) ShowEditor();
    key = 0;
    return;
  }
  // A key that reaches the grid while its editor shows belongs to the editor.
  if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible() && FInplaceEdit->HandleAllocated() && key >= ' ') {
    SendMessage(FInplaceEdit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(key)), 0);
    key = 0;
    return;
  }
  if (FOptions.Contains(goEditing) && !FEditorMode && key >= ' ' && CanEditAcceptKey(key)) {
    // Typing on a cell starts editing with that character. It is copied first because key is a
    // reference and is zeroed to mark it as used.
    char ch = key;
    key = 0;
    ShowEditorChar(ch);
  }
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  // Nothing has to be saved here, since the editor has already passed on each change as it was
  // typed.
  if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
}

// ---- Mouse ----

Integer TCustomGrid::SizingCol(Integer x, Integer y) {
  Axis h = CalcAxis(true), v = CalcAxis(false);
  if (y < 0 || y >= v.FixedBoundary) return -1;
  Integer pos = 0;
  auto test = [&](Integer i) {
    pos += GetColWidths(i);
    bool hit = x >= pos - SizingMargin && x <= pos + h.LineWidth + SizingMargin - 1;
    pos += h.LineWidth;
    return hit;
  };
  Integer found = -1;
  for (Integer i = 0; i < FFixedCols; ++i)
    if (test(i)) found = i;
  for (Integer i = FTopLeft.X; i < FColCount && pos < h.GridExtent; ++i)
    if (test(i)) found = i;
  return found;
}

// The row counterpart of SizingCol: the handles are the lower lines of rows, within the fixed
// columns.
Integer TCustomGrid::SizingRow(Integer x, Integer y) {
  Axis h = CalcAxis(true), v = CalcAxis(false);
  if (x < 0 || x >= h.FixedBoundary) return -1;
  Integer pos = 0;
  auto test = [&](Integer i) {
    pos += GetRowHeights(i);
    bool hit = y >= pos - SizingMargin && y <= pos + v.LineWidth + SizingMargin - 1;
    pos += v.LineWidth;
    return hit;
  };
  Integer found = -1;
  for (Integer i = 0; i < FFixedRows; ++i)
    if (test(i)) found = i;
  for (Integer i = FTopLeft.Y; i < FRowCount && pos < v.GridExtent; ++i)
    if (test(i)) found = i;
  return found;
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!ComponentState().Contains(csDesigning) && CanFocus() && !IsActiveControl()) SetFocus();
  if (button == mbLeft) {
    Integer sc = FOptions.Contains(goColSizing) ? SizingCol(x, y) : -1;
    // Column sizing wins where both would match, as in the corner of the fixed cells.
    Integer sr = FOptions.Contains(goRowSizing) && sc < 0 ? SizingRow(x, y) : -1;
    TGridCoord cell = MouseCoord(x, y);
    if (sc >= 0) {
      HideEditor();
      FGridState = gsColSizing;
      FSizingIndex = sc;
      FSizingPos = x;
      // The offset keeps the column edge from jumping to the mouse. A 64-pixel column grabbed at x
      // = 66 stores -2, so dragging to x = 90 gives 88.
      FSizingOfs = GetColWidths(sc) - x;
    } else if (sr >= 0) {
      HideEditor();
      FGridState = gsRowSizing;
      FSizingIndex = sr;
      FSizingPos = y;
      FSizingOfs = GetRowHeights(sr) - y;
    } else if (cell.X >= 0) {
      bool inFixedRow = cell.Y < FFixedRows, inFixedCol = cell.X < FFixedCols;
      if (inFixedRow && !inFixedCol && FOptions.Contains(goColMoving)) {
        HideEditor();
        FGridState = gsColMoving;
        FMoveIndex = cell.X;
        // The target starts as the column itself, so a click without a drag moves nothing in
        // MouseUp.
        FMovePos = cell.X;
      } else if (inFixedCol && !inFixedRow && FOptions.Contains(goRowMoving)) {
        HideEditor();
        FGridState = gsRowMoving;
        FMoveIndex = cell.Y;
        FMovePos = cell.Y;
      } else if (!inFixedRow && !inFixedCol) {
        bool again = cell.X == FCurrent.X && cell.Y == FCurrent.Y;
        // A click on the cell that is already current, or a double click, opens the editor;
        // ShowEditor still checks whether editing is allowed.
        if (shift.Contains(ssDouble) || (again && FOptions.Contains(goEditing))) {
          ShowEditor();
        } else {
          bool extend = shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
          if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
          MoveColRow(cell.X, cell.Y, !extend, true);
          if (FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect)) FGridState = gsSelecting;
          else if (FOptions.Contains(goRowSelect) && FOptions.Contains(goRangeSelect)) FGridState = gsSelecting;
        }
      }
    }
  }
  // The base call comes last, so whatever it triggers already sees the new current cell and state.
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
  switch (FGridState) {
    case gsSelecting: {
      TGridCoord c = MouseCoord(x, y);
      // Dragging extends the selection from the anchor without scrolling. Positions over fixed
      // cells or outside the cells are ignored.
      if (c.X >= FFixedCols && c.Y >= FFixedRows) MoveColRow(c.X, c.Y, false, false);
      break;
    }
    case gsColSizing: SetColWidths(FSizingIndex, std::max(0, x + FSizingOfs)); break;
    case gsRowSizing: SetRowHeights(FSizingIndex, std::max(0, y + FSizingOfs)); break;
    case gsColMoving: {
      TGridCoord c = MouseCoord(x, y);
      // Off the scrolling columns the last valid target is kept, so a release there still drops
      // the column at that target.
      if (c.X >= FFixedCols) FMovePos = c.X;
      break;
    }
    case gsRowMoving: {
      TGridCoord c = MouseCoord(x, y);
      if (c.Y >= FFixedRows) FMovePos = c.Y;
      break;
    }
    default: break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGridState st = FGridState;
  // Reset before the move is carried out, so code called from ColumnMoved or RowMoved does not
  // find a drag still in progress.
  FGridState = gsNormal;
  if (st == gsColMoving && FMovePos >= 0 && FMovePos != FMoveIndex) MoveColumn(FMoveIndex, FMovePos);
  if (st == gsRowMoving && FMovePos >= 0 && FMovePos != FMoveIndex) MoveRow(FMoveIndex, FMovePos);
  if (st == gsColSizing || st == gsRowSizing) UpdateEdit();
  FSizingIndex = FMoveIndex = FMovePos = -1;
  TCustomControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // The wheel moves the current row, not just the view. A delta of 240 goes two rows up; a small
  // one such as 40 divides to 0 and is raised to a single step.
  Integer steps = wheelDelta / WHEEL_DELTA;
  if (steps == 0) steps = wheelDelta > 0 ? 1 : -1;
  MoveColRow(FCurrent.X, FCurrent.Y - steps, true, true);
  return true;
}

// ---- Moving and deleting ----

void TCustomGrid::MoveColumn(Integer fromIndex, Integer toIndex) {
  if (fromIndex == toIndex) return;
  if (fromIndex < 0 || fromIndex >= FColCount || toIndex < 0 || toIndex >= FColCount)
    throw EInvalidGridOperation("Grid index out of range");
  if (!FColWidths.empty()) {
    Integer w = FColWidths[std::size_t(fromIndex)];
    FColWidths.erase(FColWidths.begin() + fromIndex);
    // Erasing first and then inserting at toIndex leaves the column at exactly toIndex in either
    // direction.
    FColWidths.insert(FColWidths.begin() + toIndex, w);
  }
  // The current column travels with its column.
  auto follow = [&](Integer c) {
    // Moving column 1 to 3 maps 1 to 3, 2 to 1 and 3 to 2, while 4 stays.
    if (c == fromIndex) return toIndex;
    if (fromIndex < toIndex && c > fromIndex && c <= toIndex) return c - 1;
    if (fromIndex > toIndex && c >= toIndex && c < fromIndex) return c + 1;
    return c;
  };
  // Set directly and not through MoveColRow: the same cell stays current under a new index, so
  // SelectCell is not asked.
  FCurrent.X = follow(FCurrent.X);
  FAnchor.X = follow(FAnchor.X);
  // Has to precede UpdateEdit: derived grids shift their cell data here, and the editor then reads
  // the text at the new index.
  ColumnMoved(fromIndex, toIndex);
  InvalidateGrid();
  UpdateEdit();
}

// The same steps as MoveColumn, with heights, rows and RowMoved.
void TCustomGrid::MoveRow(Integer fromIndex, Integer toIndex) {
  if (fromIndex == toIndex) return;
  if (fromIndex < 0 || fromIndex >= FRowCount || toIndex < 0 || toIndex >= FRowCount)
    throw EInvalidGridOperation("Grid index out of range");
  if (!FRowHeights.empty()) {
    Integer h = FRowHeights[std::size_t(fromIndex)];
    FRowHeights.erase(FRowHeights.begin() + fromIndex);
    FRowHeights.insert(FRowHeights.begin() + toIndex, h);
  }
  auto follow = [&](Integer r) {
    if (r == fromIndex) return toIndex;
    if (fromIndex < toIndex && r > fromIndex && r <= toIndex) return r - 1;
    if (fromIndex > toIndex && r >= toIndex && r < fromIndex) return r + 1;
    return r;
  };
  FCurrent.Y = follow(FCurrent.Y);
  FAnchor.Y = follow(FAnchor.Y);
  RowMoved(fromIndex, toIndex);
  InvalidateGrid();
  UpdateEdit();
}

void TCustomGrid::DeleteColumn(Integer aCol) {
  if (aCol < 0 || aCol >= FColCount) throw EInvalidGridOperation("Grid index out of range");
  // Deleting moves the column to the end and cuts it off, so one code path shifts the data.
  // Derived grids therefore see a ColumnMoved first, unless it was already last. On a grid with
  // one column nothing changes, because SetColCount keeps the count at 1.
  MoveColumn(aCol, FColCount - 1);
  SetColCount(FColCount - 1);
}

void TCustomGrid::DeleteRow(Integer aRow) {
  if (aRow < 0 || aRow >= FRowCount) throw EInvalidGridOperation("Grid index out of range");
  // Works like DeleteColumn: the row goes to the end, and the smaller count makes SizeChanged drop
  // it.
  MoveRow(aRow, FRowCount - 1);
  SetRowCount(FRowCount - 1);
}

// ---- Messages ----

void TCustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      if (FOptions.Contains(goTabs) && !TabLeavesGrid(GetKeyState(VK_SHIFT) < 0)) m.Result |= DLGC_WANTTAB;
      return;
    // Reports the background as erased, which avoids flicker because Paint fills the client area
    // itself.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_SIZE:
      // The base class handles the new size first, so the bars and the editor are worked out for
      // the final client area.
      TCustomControl::Dispatch(m);
      UpdateScrollBars();
      UpdateEdit();
      return;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(m);
      // Focus given to the grid is passed on to an open editor, so typing continues in the cell.
      if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) FInplaceEdit->SetFocus();
      else InvalidateCell(FCurrent.X, FCurrent.Y);
      if (FOptions.Contains(goRowSelect)) InvalidateRow(FCurrent.Y);
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      // Highlight and focus frame both depend on the focus, and the selection may cover many
      // cells, so the whole grid is repainted.
      InvalidateGrid();
      return;
    case WM_SETCURSOR:
      if (LOWORD(m.LParam) == HTCLIENT && Screen) {
        TPoint p;
        GetCursorPos(&p);
        p = ScreenToClient(p);
        if ((FOptions.Contains(goColSizing) && (FGridState == gsColSizing || SizingCol(p.X, p.Y) >= 0))) {
          ::SetCursor(Screen->Cursors(crHSplit));
          m.Result = 1;
          return;
        }
        if ((FOptions.Contains(goRowSizing) && (FGridState == gsRowSizing || SizingRow(p.X, p.Y) >= 0))) {
          ::SetCursor(Screen->Cursors(crVSplit));
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A nonzero LParam names a separate scroll bar control; those messages go to the base class.
      if (m.LParam == 0) {
        bool horz = m.Msg == WM_HSCROLL;
        Integer cur = horz ? FTopLeft.X : FTopLeft.Y;
        Integer fixed = horz ? FFixedCols : FFixedRows;
        Integer page = std::max<Integer>(1, horz ? VisibleColCount() : VisibleRowCount());
        Integer to = cur;
        switch (LOWORD(m.WParam)) {
          case SB_LINEUP: to = cur - 1; break;
          case SB_LINEDOWN: to = cur + 1; break;
          case SB_PAGEUP: to = cur - page; break;
          case SB_PAGEDOWN: to = cur + page; break;
          case SB_TOP: to = fixed; break;
          case SB_BOTTOM: to = horz ? FColCount : FRowCount; break;
          case SB_THUMBTRACK:
            // Without goThumbTracking the target stays the current position during the drag, and
            // the view moves once the thumb is released.
            if (!FOptions.Contains(goThumbTracking)) break;
            [[fallthrough]];
          case SB_THUMBPOSITION: to = fixed + ScrollThumbPos(FHandle, horz ? SB_HORZ : SB_VERT, m.WParam); break;
          default: break;
        }
        if (horz) MoveTopLeft(to, FTopLeft.Y);
        else MoveTopLeft(FTopLeft.X, to);
        m.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      TCustomControl::Dispatch(m);
      return;
    }
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      // The editor has its own font, so it must be told to keep matching the cells.
      if (FInplaceEdit) FInplaceEdit->SetFont(Font());
      InvalidateGrid();
      return;
    default: break;
  }
  TCustomControl::Dispatch(m);
}

// ===========================================================================
// TDrawGrid

IMPLEMENT_CLASS(TDrawGrid, p) {
  p.Prop("OnDrawCell", &TDrawGrid::OnDrawCell);
  p.Prop("OnSelectCell", &TDrawGrid::OnSelectCell);
  p.Prop("OnColumnMoved", &TDrawGrid::OnColumnMoved);
  p.Prop("OnRowMoved", &TDrawGrid::OnRowMoved);
  p.Prop("OnGetEditMask", &TDrawGrid::OnGetEditMask);
  p.Prop("OnGetEditText", &TDrawGrid::OnGetEditText);
  p.Prop("OnSetEditText", &TDrawGrid::OnSetEditText);
  p.Prop("OnTopLeftChanged", &TDrawGrid::OnTopLeftChanged);
}

void TDrawGrid::DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) {
  // Paint has already prepared the background and font for this cell, unless default drawing is
  // off and the cell is not a fixed one.
  if (OnDrawCell) OnDrawCell(this, aCol, aRow, rect, state);
}

bool TDrawGrid::SelectCell(Integer aCol, Integer aRow) {
  // Moves are allowed unless a handler clears ok; MoveColRow then leaves the current cell as it
  // was.
  bool ok = true;
  if (OnSelectCell) OnSelectCell(this, aCol, aRow, ok);
  return ok;
}

void TDrawGrid::ColumnMoved(Integer fromIndex, Integer toIndex) {
  if (OnColumnMoved) OnColumnMoved(this, fromIndex, toIndex);
}

void TDrawGrid::RowMoved(Integer fromIndex, Integer toIndex) {
  if (OnRowMoved) OnRowMoved(this, fromIndex, toIndex);
}

String TDrawGrid::GetEditText(Integer aCol, Integer aRow) {
  String s;
  if (OnGetEditText) OnGetEditText(this, aCol, aRow, s);
  return s;
}

void TDrawGrid::SetEditText(Integer aCol, Integer aRow, const String& value) {
  // Called for each change while typing, not once at the end of editing, so a handler sees
  // intermediate text.
  if (OnSetEditText) OnSetEditText(this, aCol, aRow, value);
}

void TDrawGrid::TopLeftChanged() {
  // The base call repositions the editor before the handler runs.
  TCustomGrid::TopLeftChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// ===========================================================================
// TStringGrid

// One column or row of the grid seen as a string list.
class TStringGridStrings : public TStrings {
  // Holds no text of its own: reads and writes go to the grid's cells, with the item index running
  // along the line. It is bound to an index, not to the content, so after a column is moved it
  // shows whichever column now stands there.
  DECLARE_CLASS(TStringGridStrings, TStrings)
  TStringGridStrings() = default;
  TStringGridStrings(TStringGrid* grid, bool isCol, Integer index) : FGrid(grid), FIsCol(isCol), FIndex(index) {}
  Integer Count() const { return GetCount(); }
  void Clear() override {
    // The length is set by the grid's shape, so clearing blanks the cells and drops their objects
    // but leaves the count unchanged.
    for (Integer i = 0; i < GetCount(); ++i) {
      Put(i, "");
      PutObject(i, nullptr);
    }
  }
  void Delete(Integer) override { throw EInvalidGridOperation("Grid lines cannot be deleted"); }
  void Insert(Integer, const String&) override { throw EInvalidGridOperation("Grid lines cannot be inserted"); }
  String Get(Integer i) const override {
    Check(i);
    return FIsCol ? FGrid->GetCell(FIndex, i) : FGrid->GetCell(i, FIndex);
  }
  Integer GetCount() const override { return FIsCol ? FGrid->RowCount() : FGrid->ColCount(); }
  TObject* GetObject(Integer i) const override {
    Check(i);
    return FIsCol ? FGrid->GetObject(FIndex, i) : FGrid->GetObject(i, FIndex);
  }
  void Put(Integer i, const String& s) override {
    Check(i);
    FIsCol ? FGrid->SetCell(FIndex, i, s) : FGrid->SetCell(i, FIndex, s);
  }
  void PutObject(Integer i, TObject* o) override {
    Check(i);
    FIsCol ? FGrid->SetObject(FIndex, i, o) : FGrid->SetObject(i, FIndex, o);
  }
  void Assign(TPersistent* source) override {
    if (auto* s = dynamic_cast<TStrings*>(source)) {
      Integer n = GetCount();
      for (Integer i = 0; i < n; ++i) {
        // A shorter source leaves the rest of the line blank, and surplus items are ignored: 3
        // strings into a line of 5 fill items 0 to 2 and empty 3 and 4.
        Put(i, i < s->Count() ? s->Strings(i) : "");
        PutObject(i, i < s->Count() ? s->Objects(i) : nullptr);
      }
      return;
    }
    TStrings::Assign(source);
  }

private:
  void Check(Integer i) const {
    if (i < 0 || i >= GetCount()) throw EStringListError("List index out of bounds (" + IntToStr(i) + ")");
  }
  friend class TStringGrid;
  TStringGrid* FGrid = nullptr;
  bool FIsCol = true;
  Integer FIndex = 0;
};

IMPLEMENT_CLASS(TStringGridStrings, p) {}

IMPLEMENT_CLASS(TStringGrid, p) {}

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {}

TStringGrid::~TStringGrid() {
  // The grid owns the line lists it has handed out, so callers must not delete them.
  for (auto* l : FLines) delete l;
}

// Looks a cell up without creating it. FData is stored by rows and grows only as cells are
// written, so rows may be missing or shorter than the grid is wide; a null result means the cell
// has no storage.
const TStringGrid::Cell* TStringGrid::Find(Integer c, Integer r) const {
  if (r < 0 || r >= Integer(FData.size())) return nullptr;
  const auto& row = FData[std::size_t(r)];
  if (c < 0 || c >= Integer(row.size())) return nullptr;
  return &row[std::size_t(c)];
}

TStringGrid::Cell* TStringGrid::Find(Integer c, Integer r) {
  return const_cast<Cell*>(static_cast<const TStringGrid*>(this)->Find(c, r));
}

// Returns a cell for writing and extends the storage just far enough to hold it, after checking
// against the grid's shape. The reference lasts only until the storage next grows or is
// rearranged.
TStringGrid::Cell& TStringGrid::At(Integer c, Integer r) {
  if (c < 0 || r < 0 || c >= FColCount || r >= FRowCount) throw EInvalidGridOperation("Grid index out of range");
  if (Integer(FData.size()) <= r) FData.resize(std::size_t(r) + 1);
  auto& row = FData[std::size_t(r)];
  if (Integer(row.size()) <= c) row.resize(std::size_t(c) + 1);
  return row[std::size_t(c)];
}

String TStringGrid::GetCell(Integer c, Integer r) const {
  const Cell* x = Find(c, r);
  return x ? x->Text : String();
}

void TStringGrid::SetCell(Integer c, Integer r, const String& v) {
  Cell& x = At(c, r);
  // An equal value stops here, so assigning the same text again neither repaints nor disturbs an
  // open editor.
  if (x.Text == v) return;
  x.Text = v;
  InvalidateCell(c, r);
  // A change by code shows in the editor that stands on the cell.
  if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible() && c == FCurrent.X && r == FCurrent.Y &&
      FInplaceEdit->Text() != v && !FInplaceEdit->Updating())
    FInplaceEdit->UpdateContents();
}

TObject* TStringGrid::GetObject(Integer c, Integer r) const {
  const Cell* x = Find(c, r);
  return x ? x->Object : nullptr;
}

void TStringGrid::SetObject(Integer c, Integer r, TObject* o) { At(c, r).Object = o; }

// Finds the list for a line or creates it on first use, so repeated access yields the same object.
// The grid keeps ownership, and the pointer is good until the line falls outside the shape or the
// grid is destroyed.
TStrings* TStringGrid::LineAccess::operator[](Integer i) const {
  Integer n = IsCol ? G->ColCount() : G->RowCount();
  if (i < 0 || i >= n) throw EInvalidGridOperation("Grid index out of range");
  for (auto* l : G->FLines)
    if (l->FIsCol == IsCol && l->FIndex == i) return l;
  auto* l = new TStringGridStrings(G, IsCol, i);
  G->FLines.push_back(l);
  return l;
}

void TStringGrid::DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) {
  if (FDefaultDrawing) {
    // With a clear brush the text is drawn over the background Paint has laid down, highlight
    // included, without filling behind it.
    Canvas()->Brush()->SetStyle(bsClear);
    DrawCellText(Canvas(), rect, GetCell(aCol, aRow));
    Canvas()->Brush()->SetStyle(bsSolid);
  }
  // The event comes after the text, so a handler can draw on top of it.
  TDrawGrid::DrawCell(aCol, aRow, rect, state);
}

String TStringGrid::GetEditText(Integer aCol, Integer aRow) {
  String s = GetCell(aCol, aRow);
  // The handler is called here and not through TDrawGrid, whose version starts from an empty
  // string; this way it receives the cell's text and may alter it.
  if (OnGetEditText) OnGetEditText(this, aCol, aRow, s);
  return s;
}

void TStringGrid::SetEditText(Integer aCol, Integer aRow, const String& value) {
  // Outside the shape the text is not stored, where At would throw; the event below is raised
  // either way.
  if (aCol >= 0 && aRow >= 0 && aCol < FColCount && aRow < FRowCount) {
    Cell& x = At(aCol, aRow);
    if (x.Text != value) {
      x.Text = value;
      InvalidateCell(aCol, aRow);
    }
  }
  TDrawGrid::SetEditText(aCol, aRow, value);
}

void TStringGrid::ColumnMoved(Integer fromIndex, Integer toIndex) {
  for (auto& row : FData) {
    // Rows may be shorter than the grid is wide, so both positions must exist before the shift. A
    // row with 2 cells is extended to 4 when column 1 moves to 3.
    if (Integer(row.size()) <= std::max(fromIndex, toIndex)) row.resize(std::size_t(std::max(fromIndex, toIndex)) + 1);
    Cell c = row[std::size_t(fromIndex)];
    row.erase(row.begin() + fromIndex);
    row.insert(row.begin() + toIndex, c);
  }
  TDrawGrid::ColumnMoved(fromIndex, toIndex);
}

void TStringGrid::RowMoved(Integer fromIndex, Integer toIndex) {
  // Rows never written have no entry, so the storage is extended to cover both indexes first.
  if (Integer(FData.size()) <= std::max(fromIndex, toIndex)) FData.resize(std::size_t(std::max(fromIndex, toIndex)) + 1);
  // The row is moved out and back in, so its cells are not copied.
  auto row = std::move(FData[std::size_t(fromIndex)]);
  FData.erase(FData.begin() + fromIndex);
  FData.insert(FData.begin() + toIndex, std::move(row));
  TDrawGrid::RowMoved(fromIndex, toIndex);
}

void TStringGrid::SizeChanged(Integer oldColCount, Integer oldRowCount) {
  // Cells beyond the new shape go; they come back empty when it grows again.
  if (Integer(FData.size()) > FRowCount) FData.resize(std::size_t(FRowCount));
  for (auto& row : FData)
    if (Integer(row.size()) > FColCount) row.resize(std::size_t(FColCount));
  // Line lists past the shape are dropped.
  for (auto it = FLines.begin(); it != FLines.end();) {
    // Pointers callers still hold to these lists end here; they must be fetched again after the
    // grid shrinks. Lists within the shape stay valid.
    if ((*it)->FIndex >= ((*it)->FIsCol ? FColCount : FRowCount)) {
      delete *it;
      it = FLines.erase(it);
    } else ++it;
  }
  TDrawGrid::SizeChanged(oldColCount, oldRowCount);
}

void RegisterGridsClasses() {
  // Only the two concrete grids are registered, not their common base or the editor.
  RegisterClasses({TDrawGrid::StaticClass(), TStringGrid::StaticClass()});
}
