// The class library's grids: TCustomGrid (rows and columns of cells, fixed
// rows and columns at the top and left, selection, keyboard and mouse,
// column and row sizing and moving, an in-place editor), TDrawGrid (cells
// drawn by the user) and TStringGrid (a string and an object per cell).
//
// Scrolling is by whole cells: TopRow/LeftCol name the first scrolling row
// and column shown next to the fixed ones. The window's own scroll bars show
// the position.
#pragma once

#include <vector>

#include "platform/StdCtrls.h"

class TCustomGrid;

VELTRANE_EXCEPTION(EInvalidGridOperation, Exception);

VELTRANE_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
              goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs,
              goRowSelect, goAlwaysShowEditor, goThumbTracking);
using TGridOptions = TSet<TGridOption>;
VELTRANE_ENUM(TGridDrawStateItem, gdSelected, gdFocused, gdFixed);
using TGridDrawState = TSet<TGridDrawStateItem>;
VELTRANE_ENUM(TGridState, gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving);

struct TGridCoord {
  Integer X = 0;
  Integer Y = 0;
  bool operator==(const TGridCoord&) const = default;
};
struct TGridRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TGridRect&) const = default;
};

using TSelectCellEvent = TMethodEvent<void(TObject* sender, Integer aCol, Integer aRow, bool& canSelect)>;
using TDrawCellEvent =
    TMethodEvent<void(TObject* sender, Integer aCol, Integer aRow, TRect rect, TGridDrawState state)>;
using TMovedEvent = TMethodEvent<void(TObject* sender, Integer fromIndex, Integer toIndex)>;
using TGetEditEvent = TMethodEvent<void(TObject* sender, Integer aCol, Integer aRow, String& value)>;
using TSetEditEvent = TMethodEvent<void(TObject* sender, Integer aCol, Integer aRow, const String& value)>;

// The edit that floats over the current cell while the grid edits.
class TInplaceEdit : public TCustomEdit {
  DECLARE_CLASS(TInplaceEdit, TCustomEdit)
  explicit TInplaceEdit(TComponent* owner);
  TCustomGrid* Grid() const { return FGrid; }
  void Dispatch(TMessage& m) override;
  // Places the editor over a cell rectangle of the grid and shows it.
  void Move(const TRect& loc);
  void Hide();
  void SetFocus() override;
  // Reads the current cell's text from the grid again.
  void UpdateContents();
  bool Visible() const { return FShown; }
  // Loading the cell's text, not the user typing.
  bool Updating() const { return FUpdating; }

protected:
  friend class TCustomGrid;
  void CreateParams(TCreateParams& p) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Change() override;
  TCustomGrid* FGrid = nullptr;
  String FOriginal;  // the text when editing began, for Esc
  bool FShown = false;
  bool FUpdating = false;
};

class TCustomGrid : public TCustomControl {
  DECLARE_CLASS(TCustomGrid, TCustomControl)
  explicit TCustomGrid(TComponent* owner);
  ~TCustomGrid() override;
  void Dispatch(TMessage& m) override;

  // Shape.
  Integer ColCount() const { return FColCount; }
  void SetColCount(Integer v);
  Integer RowCount() const { return FRowCount; }
  void SetRowCount(Integer v);
  Integer FixedCols() const { return FFixedCols; }
  void SetFixedCols(Integer v);
  Integer FixedRows() const { return FFixedRows; }
  void SetFixedRows(Integer v);
  Integer DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(Integer v);
  Integer DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(Integer v);
  Integer GetColWidths(Integer i) const;
  void SetColWidths(Integer i, Integer w);
  Integer GetRowHeights(Integer i) const;
  void SetRowHeights(Integer i, Integer h);
  // ColWidths[i] / RowHeights[i].
  struct SizeAccess {
    TCustomGrid* G;
    bool Cols;
    struct Ref {
      TCustomGrid* G;
      bool Cols;
      Integer I;
      operator Integer() const { return Cols ? G->GetColWidths(I) : G->GetRowHeights(I); }
      Ref& operator=(Integer v) {
        Cols ? G->SetColWidths(I, v) : G->SetRowHeights(I, v);
        return *this;
      }
    };
    Ref operator[](Integer i) const { return {G, Cols, i}; }
  };
  // ColWidths[i] and RowHeights[i], read and written.
  const SizeAccess ColWidths{this, true};
  const SizeAccess RowHeights{this, false};
  Integer GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(Integer v);
  Integer GridWidth();
  Integer GridHeight();

  // Look.
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor v);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool v) { FDefaultDrawing = v; }
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions v);

  // Position and selection.
  Integer Col() const { return FCurrent.X; }
  void SetCol(Integer v);
  Integer Row() const { return FCurrent.Y; }
  void SetRow(Integer v);
  TGridRect Selection() const;
  void SetSelection(TGridRect v);
  Integer TopRow() const { return FTopLeft.Y; }
  void SetTopRow(Integer v);
  Integer LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(Integer v);
  Integer VisibleColCount();
  Integer VisibleRowCount();
  TGridState GridState() const { return FGridState; }

  // Geometry.
  TRect CellRect(Integer aCol, Integer aRow);
  TGridCoord MouseCoord(Integer x, Integer y);
  void MouseToCell(Integer x, Integer y, Integer& aCol, Integer& aRow);

  // Editing.
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool v);
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

protected:
  friend class TInplaceEdit;
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void Paint() override;
  void Loaded() override;
  // Column widths and row heights that differ from the defaults.
  void DefineProperties(TFiler* filer) override;
  // The data grid sizes from its columns: nothing of its own to store.
  virtual bool StoresSizes() const { return true; }
  void KeyDown(Word& key, TShiftState shift) override;
  // The grid's own keys, after OnKeyDown.
  void GridKeyDown(Word& key, TShiftState shift);
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void DoExit() override;

  // What descendants give the grid.
  virtual void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) {}
  virtual bool SelectCell(Integer aCol, Integer aRow) { return true; }
  virtual void ColumnMoved(Integer fromIndex, Integer toIndex) {}
  virtual void RowMoved(Integer fromIndex, Integer toIndex) {}
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void SizeChanged(Integer oldColCount, Integer oldRowCount) {}
  virtual void TopLeftChanged();
  virtual bool CanEditShow();
  // Tab (Shift+Tab with Back) leaves the grid for the next control: at its last
  // (first) cell, where it has nowhere to go inside.
  virtual bool TabLeavesGrid(bool Back);
  virtual bool CanEditAcceptKey(char key) { return true; }
  virtual bool CanEditModify() { return true; }
  virtual String GetEditText(Integer aCol, Integer aRow) { return ""; }
  virtual void SetEditText(Integer aCol, Integer aRow, const String& value) {}
  virtual Integer GetEditLimit() { return 0; }
  virtual TInplaceEdit* CreateEditor();
  // The editor is put away: the value stands.
  virtual void HideEditor();
  virtual void ShowEditor();
  void ShowEditorChar(char ch);
  void UpdateEdit();
  void InvalidateEditor();
  // Moves the current cell (and the anchor unless extending a range).
  void MoveColRow(Integer aCol, Integer aRow, bool moveAnchor, bool show);
  virtual void FocusCell(Integer aCol, Integer aRow, bool moveAnchor);
  // Called as the current cell changes.
  virtual void DoCellChanged() {}
  void MoveColumn(Integer fromIndex, Integer toIndex);
  void MoveRow(Integer fromIndex, Integer toIndex);
  void DeleteColumn(Integer aCol);
  void DeleteRow(Integer aRow);
  void InvalidateCell(Integer aCol, Integer aRow);
  void InvalidateCol(Integer aCol);
  void InvalidateRow(Integer aRow);
  void InvalidateGrid();
  TRect BoxRect(Integer aLeft, Integer aTop, Integer aRight, Integer aBottom);
  void MoveTopLeft(Integer aCol, Integer aRow);
  void ScrollToCurrent();
  virtual void UpdateScrollBars();
  // The vertical bar's range, page and position (of the rows; a data grid's of its records).
  virtual void UpdateVertScrollBar();
  // Paints the default look of a cell (background, for descendants).
  bool IsActiveControl();
  virtual Integer MaxTopRow();
  virtual Integer MaxLeftCol();
  // Where a given mouse position falls on the fixed lines: the index of the
  // column (row) whose right (bottom) edge is under it, else -1.
  Integer SizingCol(Integer x, Integer y);
  Integer SizingRow(Integer x, Integer y);

  struct Axis {
    Integer FixedBoundary = 0;  // pixels taken by the fixed cells
    Integer GridBoundary = 0;   // the end of the last cell drawn
    Integer GridExtent = 0;     // the client extent
    Integer LastFull = 0;       // the last cell wholly shown
    Integer FullVisBoundary = 0;
    Integer FixedCount = 0;
    Integer FirstGrid = 0;
    Integer Count = 0;
    Integer LineWidth = 0;
  };
  Axis CalcAxis(bool horz);
  Integer AxisSize(bool horz, Integer i) const { return horz ? GetColWidths(i) : GetRowHeights(i); }
  // The pixel start of a cell along an axis, or -1 when it is scrolled away.
  Integer CellStart(bool horz, Integer i, const Axis& a);
  Integer CellAt(bool horz, Integer pos, const Axis& a);

  Integer FColCount = 5, FRowCount = 5, FFixedCols = 1, FFixedRows = 1;
  Integer FDefaultColWidth = 64, FDefaultRowHeight = 24, FGridLineWidth = 1;
  std::vector<Integer> FColWidths, FRowHeights;  // empty: all default
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor FFixedColor = clBtnFace;
  TBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssBoth;
  bool FDefaultDrawing = true;
  TGridCoord FCurrent{1, 1}, FAnchor{1, 1}, FTopLeft{1, 1};
  bool FEditorMode = false;
  TInplaceEdit* FInplaceEdit = nullptr;
  TGridState FGridState = gsNormal;
  // Sizing and moving under the mouse.
  Integer FSizingIndex = -1, FSizingPos = 0, FSizingOfs = 0;
  Integer FMoveIndex = -1, FMovePos = -1;
  bool FCanEditModify = false;
  bool FUpdatingScroll = false;
};

class TDrawGrid : public TCustomGrid {
  DECLARE_CLASS(TDrawGrid, TCustomGrid)
  explicit TDrawGrid(TComponent* owner) : TCustomGrid(owner) {}
  using TCustomGrid::CellRect;
  using TCustomGrid::MouseCoord;
  using TCustomGrid::MouseToCell;

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;

protected:
  void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) override;
  bool SelectCell(Integer aCol, Integer aRow) override;
  void ColumnMoved(Integer fromIndex, Integer toIndex) override;
  void RowMoved(Integer fromIndex, Integer toIndex) override;
  String GetEditText(Integer aCol, Integer aRow) override;
  void SetEditText(Integer aCol, Integer aRow, const String& value) override;
  void TopLeftChanged() override;
};

// A string list that is one column or one row of a string grid.
class TStringGridStrings;

class TStringGrid : public TDrawGrid {
  DECLARE_CLASS(TStringGrid, TDrawGrid)
  explicit TStringGrid(TComponent* owner);
  ~TStringGrid() override;

  String GetCell(Integer aCol, Integer aRow) const;
  void SetCell(Integer aCol, Integer aRow, const String& v);
  TObject* GetObject(Integer aCol, Integer aRow) const;
  void SetObject(Integer aCol, Integer aRow, TObject* o);

  // Cells[ACol][ARow], read and written.
  struct CellRef {
    TStringGrid* G;
    Integer C, R;
    operator String() const { return G->GetCell(C, R); }
    CellRef& operator=(const String& v) {
      G->SetCell(C, R, v);
      return *this;
    }
    CellRef& operator=(const CellRef& o) { return *this = String(o); }
    bool operator==(const String& s) const { return G->GetCell(C, R) == s; }
    bool operator==(const char* s) const { return G->GetCell(C, R) == s; }
    bool empty() const { return G->GetCell(C, R).empty(); }
  };
  struct ObjectRef {
    TStringGrid* G;
    Integer C, R;
    operator TObject*() const { return G->GetObject(C, R); }
    ObjectRef& operator=(TObject* o) {
      G->SetObject(C, R, o);
      return *this;
    }
  };
  template <class Ref>
  struct ColAccess {
    TStringGrid* G;
    Integer C;
    Ref operator[](Integer r) const { return {G, C, r}; }
  };
  template <class Ref>
  struct GridAccess {
    TStringGrid* G;
    ColAccess<Ref> operator[](Integer c) const { return {G, c}; }
  };
  const GridAccess<CellRef> Cells{this};
  const GridAccess<ObjectRef> Objects{this};
  // Cols[i] / Rows[i]: the strings (and objects) of one column or row.
  struct LineAccess {
    TStringGrid* G;
    bool IsCol;
    TStrings* operator[](Integer i) const;
  };
  const LineAccess Cols{this, true};
  const LineAccess Rows{this, false};

protected:
  void DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) override;
  String GetEditText(Integer aCol, Integer aRow) override;
  void SetEditText(Integer aCol, Integer aRow, const String& value) override;
  void ColumnMoved(Integer fromIndex, Integer toIndex) override;
  void RowMoved(Integer fromIndex, Integer toIndex) override;
  void SizeChanged(Integer oldColCount, Integer oldRowCount) override;

private:
  friend class TStringGridStrings;
  struct Cell {
    String Text;
    TObject* Object = nullptr;
  };
  Cell* Find(Integer c, Integer r);
  const Cell* Find(Integer c, Integer r) const;
  Cell& At(Integer c, Integer r);
  std::vector<std::vector<Cell>> FData;  // [row][col], grown as written
  mutable std::vector<TStringGridStrings*> FLines;
};

// The thumb position a WM_HSCROLL/WM_VSCROLL thumb message speaks of: the
// message's 16 bits, widened from the bar's track position when that agrees
// (the track may already be over when the final position arrives).
Integer ScrollThumbPos(HWND wnd, int bar, WPARAM wParam);

// Draws text in a cell as the grids do: two pixels in, clipped.
void DrawCellText(TCanvas* canvas, const TRect& rect, const String& text, TAlignment alignment = taLeftJustify);

// Makes the grid classes known to form descriptions.
void RegisterGridsClasses();
