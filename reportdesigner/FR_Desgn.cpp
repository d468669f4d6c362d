/*
 * Runs the report designer's window: a work area where the objects of a page are drawn, selected,
 * moved, sized and inserted, and a form around it that holds the pages, tools, undo records and
 * status bar. The work area turns mouse input into changes of the form's current page and reads
 * grid, tool and page type from the form. Both share the selection through a flag on each object
 * and through globals such as SelNum, LastSelected and OldRect, which have to be changed together.
 * A drag goes through MouseDown, MouseMove and MouseUp, with the undo record taken before the
 * first change. Switching pages goes through SetCurPage, which also swaps the tools and the parent
 * window for dialog pages.
 */
#include "reportdesigner/FR_Desgn.h"

#include <algorithm>
#include <cmath>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/Registry.h"
#include "platform/WinGdi.h"
#include "report/FR_Dock.h"
#include "report/FR_Utils.h"

namespace {
// frRemovePageText has no number of its own and takes 53809, the one after frConfirmCaption, so
// nothing may be put between the two.
enum : Integer {
  frDesignerCaption = 53080, frPageTab = 55004, frInsertFieldsTool = 55305, frConfirmCaption = 53808, frRemovePageText
};
// Indexed by the Units value, so the order must agree with PixelsToUnits: 0 pixels, 1 millimetres,
// 2 inches.
const char* const UnitNames[] = {"Pixels", "MM", "Inches"};
constexpr TColor HandleTeal = TColor(0x808000);  // red 0, green 128, blue 128

bool IsBand(const TfrView* V) { return V->Typ == gtBand; }
// The rectangle can be inside out: while an object is being sized its dx or dy may be negative.
// Callers that need proper edges pass it through Normal.
TRect Bounds(const TfrView* V) { return TRect{V->x, V->y, V->x + V->dx, V->y + V->dy}; }
// Edges touching count as overlapping.
bool Touches(const TRect& A, const TRect& B) {
  return A.Left <= B.Right && B.Left <= A.Right && A.Top <= B.Bottom && B.Top <= A.Bottom;
}
TRect Normal(TRect R) {
  if (R.Left > R.Right) std::swap(R.Left, R.Right);
  if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
  return R;
}
}  // namespace

TfrDesigner* frDesignerComp = nullptr;
std::vector<TfrToolInfo> frTools;
TControl* frFieldsDragSource = nullptr;
std::function<String()> frFieldsDragText;

void frRegisterTool(const String& Caption, TBitmap* Glyph, TNotifyEvent Handler) {
  frTools.push_back({Caption, Glyph, Handler});
}
String frTemplateDir;

// Must equal the number of objects on the current page whose Selected flag is set; code that finds
// it to be 1 goes on to look for that one object.
Integer SelNum = 0;
// Read together with SelNum == 1, yet it may be null even then, since RubberSelect flags objects
// without setting it. Readers therefore test it.
TfrView* LastSelected = nullptr;
// OldRect is the floating rectangle of whatever is going on: rubber band, insertion, pencil line
// or group. OldRect1 keeps the group's rectangle from before sizing, as the base for its scale.
TRect OldRect, OldRect1;
// True while more than one object is selected and the group data of GetMultipleSelected is valid.
bool MRFlag = false;
double LastFrameWidth = 1, LastLineWidth = 2;
TColor LastFrameColor = clBlack, LastFillColor = clTransparentFill, LastFontColor = clBlack;
Word LastFrameTyp = 0, LastFontStyle = 0, LastAlignment = 0;
String LastFontName;
Integer LastFontSize = 10;
TList* frClipboard = nullptr;
// The scratch cell from which Draw makes the grid's pattern brush. frDesignerInitialize creates
// it, and Draw uses it without a test.
static TBitmap* GridBitmap = nullptr;

// ============================================================ TfrDesigner

IMPLEMENT_CLASS(TfrDesigner, p) {}

TfrDesigner::TfrDesigner(TComponent* owner) : TComponent(owner) {
  frTemplateDir = TemplateDir;
  frDesignerComp = this;
}

TfrDesigner::~TfrDesigner() {
  // A later designer component may have taken the place; then the pointer is not ours to clear.
  if (frDesignerComp == this) frDesignerComp = nullptr;
}

// ======================================================== TfrDesignerPage

IMPLEMENT_CLASS(TfrDesignerPage, p) {}

TfrDesignerPage::TfrDesignerPage(TComponent* owner) : TPanel(owner) {
  // Null when the owner is not the designer's form, which SetPage and Draw allow for.
  FDesigner = dynamic_cast<TfrDesignerForm*>(owner);
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetBorderStyle(bsNone);
  SetColor(clWhite);
  SetFullRepaint(false);
}

TfrDesignerPage::~TfrDesignerPage() = default;

void TfrDesignerPage::Dispatch(TMessage& message) {
  // Every pixel is painted by Paint.
  if (message.Msg == WM_ERASEBKGND) {
    message.Result = 1;
    return;
  }
  TPanel::Dispatch(message);
  if (message.Msg == CM_MOUSELEAVE) MouseLeft();
}

TBitmap* TfrDesignerPage::ScriptMark() {
  // Loaded at the first need and kept. Without the resource the result is null, so callers have to
  // test it.
  if (!FScriptMark && FindResourceEntry("FR_SCRIPT", RT_BITMAP)) {
    FScriptMark = std::make_unique<TBitmap>();
    FScriptMark->LoadFromResourceName(HInstance, "FR_SCRIPT");
  }
  return FScriptMark.get();
}

void TfrDesignerPage::MouseLeft() {
  // With a tool armed or a field dragged in, the rectangle is shifted far off the page instead of
  // being dropped, so its size is still there when the pointer comes back.
  if ((!FCross || Down) && !FieldDragged) return;
  MoveWorkRect(TRect{OldRect.Left - 10000, OldRect.Top - 10000, OldRect.Right - 10000, OldRect.Bottom - 10000});
}

void TfrDesignerPage::MoveWorkRect(const TRect& R) {
  // Only where the floating rectangle was and where it goes is painted again.
  for (TRect A : {Normal(OldRect), Normal(R)}) {
    InflateRect(&A, 2, 2);
    InvalidateRect(Handle(), &A, FALSE);
  }
  OldRect = R;
}

void TfrDesignerPage::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TPanel::DragOver(Source, X, Y, State, Accept);
  // Only the registered field list may drop here, and only on a report page, not on a dialog page.
  Accept = Source && Source == frFieldsDragSource && FDesigner->PageType == 0;
  if (!Accept) return;
  if (State == dsDragLeave) {
    FieldDragged = false;
    Invalidate();
    return;
  }
  TRect R = OldRect;
  if (!FieldDragged) {
    // First move over the page: the rectangle gets the size of a new text object. Later moves take
    // the size from OldRect and change just the place.
    FieldDragged = true;
    TPoint S = DefaultTextSize();
    R = TRect{X - 4, Y - 4, X - 4 + S.X, Y - 4 + S.Y};
  }
  RoundCoord(X, Y);
  OffsetRect(&R, X - 4 - R.Left, Y - 4 - R.Top);
  MoveWorkRect(R);
}

void TfrDesignerPage::DragDrop(TObject* Source, int X, int Y) {
  TPanel::DragDrop(Source, X, Y);
  if (Source != frFieldsDragSource || !FieldDragged) return;
  // A click with the text tool over the dragged rectangle, then the field as its text.
  FDesigner->PressTool(0);
  // No button press came before the drop, so the state that MouseDown and MouseMove would have
  // left is set by hand; MouseUp then leads to Insert.
  FCross = true;
  Down = true;
  SetCursor(crCross);
  MouseUp(mbLeft, TShiftState{}, X, Y);
  // Cleared only after the insertion, because Insert reads it to keep the new object's editor from
  // opening.
  FieldDragged = false;
  // The insertion may have failed or made something else, so the text is written only when a
  // single memo is what is selected now.
  if (auto* M = dynamic_cast<TfrMemoView*>(LastSelected); M && SelNum == 1) {
    M->Memo->Clear();
    M->Memo->Add("[" + (frFieldsDragText ? frFieldsDragText() : String()) + "]");
  }
  Invalidate();
}

void TfrDesignerPage::Init() {
  Down = false;
  DFlag = false;
  RFlag = false;
  Mode = 0;
  FCross = false;
  FPencil = false;
  SetCursor(crDefault);
}

void TfrDesignerPage::SetPage() {
  TfrPage* P = FDesigner ? FDesigner->Page() : nullptr;
  if (!P) return;
  TScrollBox* Box = FDesigner->ScrollBox1;
  if (FDesigner->PageType == 0) {
    SetAlign(alNone);
    Integer W = P->PrnInfo.Pgw, H = P->PrnInfo.Pgh;
    Integer Free = Box->ClientWidth() - W;
    Integer L;
    // With 800 of client width and a page of 600, 200 are free: position 5 centres it at 100,
    // position 3 puts it at 10, other values set it to the right at 189. A page wider than the box
    // starts at 10 so that its left edge can be reached.
    if (W > Box->ClientWidth() || FDesigner->PagePosition == 3) L = 10;
    else if (FDesigner->PagePosition == 5) L = Free / 2;
    else L = Free - 11;
    SetBounds(L, 10, W, H);
    Box->HorzScrollBar()->SetRange(L + W + 10 - GetSystemMetrics(SM_CXVSCROLL));
    Box->VertScrollBar()->SetRange(10 + H + 10);
  } else {
    // A dialog page fills the window it stands in, so both scroll ranges are taken away.
    Box->HorzScrollBar()->SetRange(0);
    Box->VertScrollBar()->SetRange(0);
    SetAlign(alClient);
  }
  Box->Invalidate();
  Invalidate();
}

TPoint TfrDesignerPage::DefaultTextSize() const {
  // 108 is a multiple of 18, and 96 of both 4 and 8, so a new object's width fits the grid it is
  // placed on.
  Integer W = FDesigner && FDesigner->GridSize == 18 ? 108 : 96;
  Integer H = 18;
  if (LastFontSize == 12 || LastFontSize == 13) H = 20;
  else if (LastFontSize >= 14 && LastFontSize <= 16) H = 24;
  return TPoint{W, H};
}

void TfrDesignerPage::RoundCoord(Integer& X, Integer& Y) {
  if (!FDesigner->GridAlign) return;
  Integer G = FDesigner->GridSize;
  // Integer division cuts towards zero: with a grid of 8, 37 becomes 32 and -5 becomes 0.
  X = X / G * G;
  Y = Y / G * G;
}

// Gives an object sized past its opposite edge positive extents again without moving it on the
// page: x 100 with dx -30 becomes x 70 with dx 30.
void TfrDesignerPage::NormalizeObject(TfrView* V) {
  if (V->dx < 0) {
    V->dx = -V->dx;
    V->x -= V->dx;
  }
  if (V->dy < 0) {
    V->dy = -V->dy;
    V->y -= V->dy;
  }
}

// Rebuilds what depends on the selection as a group: its rectangle, the starting bounds of its
// members and the object that carries the sizing handle. Has to run after a change of selection,
// since RightBottom is an index into the page's list and Saved holds object pointers.
void TfrDesignerPage::GetMultipleSelected() {
  RightBottom = -1;
  LeftTop_X = LeftTop_Y = 10000;
  MRFlag = false;
  Saved.clear();
  // For one object or none the cleared state above is the result: no group and no sizing handle.
  if (SelNum <= 1) return;
  TfrPage* P = FDesigner->Page();
  Integer Right = -100000, Bottom = -100000, MaxR = -100000, MaxB = -100000;
  for (Integer I = 0; I < P->Count(); ++I) {
    TfrView* V = P->Object(I);
    if (!V->Selected) continue;
    Saved.push_back({V, V->x, V->y, V->dx, V->dy});
    LeftTop_X = std::min(LeftTop_X, V->x);
    LeftTop_Y = std::min(LeftTop_Y, V->y);
    Right = std::max(Right, V->x + V->dx);
    Bottom = std::max(Bottom, V->y + V->dy);
    // The handle goes to the object reaching farthest right; among equals, to the one reaching
    // lowest.
    if (V->x + V->dx > MaxR || (V->x + V->dx == MaxR && V->y + V->dy > MaxB)) {
      MaxR = V->x + V->dx;
      MaxB = V->y + V->dy;
      RightBottom = I;
    }
  }
  OldRect = TRect{LeftTop_X, LeftTop_Y, Right, Bottom};
  OldRect1 = OldRect;
  MRFlag = true;
}

// Changes only the flags and the globals. The inspector and the form are not told, so callers
// follow up with RefillInspector and SelectionChanged once the new selection stands.
void TfrDesignerPage::ClearSelection() {
  TfrPage* P = FDesigner->Page();
  for (TfrView* V : P->Objects) V->Selected = false;
  SelNum = 0;
  RightBottom = -1;
  LastSelected = nullptr;
  MRFlag = false;
}

// ----------------------------------------------------------------- painting

void TfrDesignerPage::Paint() { Draw(-1, nullptr); }

// Upto limits drawing to the objects up to that index, and -1 draws them all. A region given here
// is selected for the paper and objects, and taken off again before margins and handles are drawn.
void TfrDesignerPage::Draw(Integer Upto, HRGN ClipRgn) {
  TfrPage* P = FDesigner ? FDesigner->Page() : nullptr;
  if (!P) return;
  TCanvas* C = Canvas();
  HDC DC = C->Handle();
  if (ClipRgn) SelectClipRgn(DC, ClipRgn);
  // Paper and grid first, then the objects from the bottom up, each only
  // where it meets the update region.
  TRect All = ClientRect();
  TColor Back = FDesigner->PageType == 0 ? clWhite : P->Color;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Back);
  // The grid's pattern holds the paper's colour: it covers the page alone.
  if (!FDesigner->ShowGrid) C->FillRect(All);
  else {
    Integer G = FDesigner->GridSize;
    // A pattern of one grid cell, repeated: the 8 x 8 one holds the grid of 4 and 8; the grid of 18 has
    // one of its own, filled at once instead of point by point.
    const Integer Cell = G == 18 ? 18 : 8;
    GridBitmap->SetWidth(Cell);
    GridBitmap->SetHeight(Cell);
    TCanvas* B = GridBitmap->Canvas();
    B->Brush()->SetColor(Back);
    B->FillRect(TRect{0, 0, Cell, Cell});
    B->SetPixels(0, 0, clBlack);
    if (G == 4) {
      B->SetPixels(4, 0, clBlack);
      B->SetPixels(0, 4, clBlack);
      B->SetPixels(4, 4, clBlack);
    }
    // The brush is made from the bitmap as it stands now, so a change of grid or paper colour
    // shows at the next paint. It is a GDI object and is freed right after the fill.
    HBRUSH Br = CreatePatternBrush(GridBitmap->Handle());
    ::FillRect(DC, &All, Br);
    DeleteObject(Br);
  }
  for (Integer I = 0; I < P->Count(); ++I) {
    if (Upto >= 0 && I > Upto) break;
    TfrView* V = P->Object(I);
    // While outlines are dragged, selected objects stay where the drag began.
    auto Held = std::find_if(FOutlined.begin(), FOutlined.end(), [&](const auto& O) { return O.first == V; });
    const TRect Now = Bounds(V);
    const TRect* Was = Held != FOutlined.end() ? &Held->second : nullptr;
    // The object is put back to its starting bounds just for this drawing and gets its dragged
    // bounds again below. Between the two nothing may leave the loop, or the drag would be lost.
    if (Was) V->SetBounds(Was->Left, Was->Top, Was->Width(), Was->Height());
    TRect R = Bounds(V);
    InflateRect(&R, 20, 20);  // frames and band titles reach out
    R = Normal(R);
    if (V->Selected || RectVisible(DC, &R)) {
      V->Draw(C);
      if (V->Script && V->Script->Count() > 0)
        if (TBitmap* Mark = ScriptMark()) C->Draw(V->x + 1, V->y + 1, Mark);
    }
    if (Was) V->SetBounds(Now.Left, Now.Top, Now.Width(), Now.Height());
  }
  if (ClipRgn) SelectClipRgn(DC, nullptr);
  if (FDesigner->PageType == 0) {
    if (P->UseMargins) {
      C->Pen()->SetColor(clGray);
      C->Pen()->SetWidth(1);
      C->Pen()->SetStyle(psSolid);
      C->Pen()->SetMode(pmCopy);
      C->Brush()->SetStyle(bsClear);
      C->Rectangle(P->LeftEdge(), P->TopEdge(), P->RightEdge(), P->BottomLimit());
    }
    if (P->ColCount > 1) {
      // The gaps between columns come off first. With edges at 20 and 580, two columns and a gap
      // of 20, each is (560 - 20) / 2 = 270 wide, and the second runs from 310 to 580.
      Integer W = (P->RightEdge() - P->LeftEdge() - (P->ColCount - 1) * P->ColGap) / P->ColCount;
      C->Pen()->SetStyle(psDot);
      C->Brush()->SetStyle(bsClear);
      for (Integer I = 0; I < P->ColCount; ++I) {
        Integer L = P->LeftEdge() + I * (W + P->ColGap);
        // Top and bottom lie just outside the work area, so only the columns' sides are seen.
        C->Rectangle(L, -1, L + W + 1, Height() + 1);
      }
      C->Pen()->SetStyle(psSolid);
    }
  }
  // Handles are left out while a button is down; what is drawn instead depends on the kind of
  // drag, tested in the order pencil, rectangle, split line, outlines.
  if (!Down) {
    DrawHandles(C);
    // The floating rectangle of an armed insertion tool or of a field dragged in.
    if ((FCross || FieldDragged) && FDesigner->PageType == 0) DrawWorkRect(C);
  } else if (FPencil) {
    C->Pen()->SetMode(pmNot);
    C->Pen()->SetWidth(Integer(LastLineWidth));
    C->MoveTo(OldRect.Left, OldRect.Top);
    C->LineTo(OldRect.Right, OldRect.Bottom);
    C->Pen()->SetMode(pmCopy);
    C->Pen()->SetWidth(1);
  } else if (RFlag || FCross) DrawWorkRect(C);
  else if (Cursor() == crHSplit && MRFlag) {
    // The split line being dragged.
    C->Pen()->SetMode(pmXor);
    C->Pen()->SetColor(clSilver);
    C->MoveTo(Splitter.R.Left, Splitter.R.Top);
    C->LineTo(Splitter.R.Left, Splitter.R.Bottom);
    C->Pen()->SetMode(pmCopy);
  } else if (!FOutlined.empty()) {
    // Outline display: where the selected objects will go.
    for (TfrView* V : P->Objects)
      if (V->Selected) {
        TRect O = Normal(Bounds(V));
        InflateRect(&O, 1, 1);
        DrawFocusRect(DC, &O);
      }
  }
}

void TfrDesignerPage::DrawWorkRect(TCanvas* C) {
  TRect R = Normal(OldRect);
  C->Pen()->SetMode(pmXor);
  C->Pen()->SetColor(clSilver);
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(bsClear);
  // A rectangle with no real width or height is drawn as a single line. GDI leaves out the right
  // and bottom edge of a rectangle, hence the + 1 in the other case.
  if (R.Right - R.Left <= 1 || R.Bottom - R.Top <= 1) {
    C->MoveTo(R.Left, R.Top);
    C->LineTo(R.Right, R.Bottom);
  } else C->Rectangle(R.Left, R.Top, R.Right + 1, R.Bottom + 1);
  C->Pen()->SetMode(pmCopy);
}

void TfrDesignerPage::DrawHandles(TCanvas* C) {
  TfrPage* P = FDesigner->Page();
  // A line one pixel long with a pen of 5 makes a dot. The exclusive-or mode keeps it visible on
  // both light and dark ground.
  C->Pen()->SetWidth(5);
  C->Pen()->SetMode(pmXor);
  auto Dot = [&](Integer X, Integer Y, TColor Color) {
    C->Pen()->SetColor(Color);
    C->MoveTo(X, Y);
    C->LineTo(X + 1, Y);
  };
  for (Integer I = 0; I < P->Count(); ++I) {
    TfrView* V = P->Object(I);
    if (!V->Selected) continue;
    Integer X = V->x, Y = V->y, R = V->x + V->dx, B = V->y + V->dy;
    Dot(X, Y, clWhite);
    // In a group this one handle has its own colour: it is the one that CheckSplitter lets the
    // user pull to size the whole group.
    Dot(R, B, I == RightBottom ? HandleTeal : clWhite);
    // A horizontal or vertical line has no other corners: they would fall on the two already
    // drawn, and drawing twice in this mode wipes a dot out.
    if (V->dx != 0 && V->dy != 0) {
      Dot(R, Y, clWhite);
      Dot(X, B, clWhite);
      if (SelNum == 1) {
        Dot(X + V->dx / 2, Y, clWhite);
        Dot(X + V->dx / 2, B, clWhite);
        Dot(X, Y + V->dy / 2, clWhite);
        Dot(R, Y + V->dy / 2, clWhite);
      }
    }
  }
  C->Pen()->SetMode(pmCopy);
  C->Pen()->SetWidth(1);
}

// -------------------------------------------------------------------- mouse

void TfrDesignerPage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Kept for DblClick, which gets no shift state of its own.
  CtrlAtDown = Shift.Contains(ssCtrl);
  // DblClick sets this so that the button press reported after it does not start a drag.
  if (DFlag) {
    DFlag = false;
    return;
  }
  TfrPage* P = FDesigner->Page();
  if (!P) return;
  RFlag = false;
  Down = true;
  // An armed tool or Ctrl starts a rectangle even on top of an object. Only the tool's rectangle
  // is held to the grid; the one for selecting is free.
  if (Button == mbLeft && (CtrlAtDown || FCross)) {
    RFlag = true;
    if (FCross) RoundCoord(X, Y);
    OldRect = TRect{X, Y, X, Y};
    ClearSelection();
    Invalidate();
    return;
  }
  if (Button == mbLeft && FPencil) {
    // A pencil line prefers to start at an object's corner. Otherwise it takes the nearest grid
    // point, not the one before it as RoundCoord does: with a grid of 8, 13 goes to 16.
    if (FDesigner->GridAlign && !NearestCorner(X, Y)) {
      Integer G = FDesigner->GridSize;
      X = Integer(std::lround(double(X) / G)) * G;
      Y = Integer(std::lround(double(Y) / G)) * G;
    }
    OldRect = TRect{X, Y, X, Y};
    ClearSelection();
    LastX = X;
    LastY = Y;
    Invalidate();
    return;
  }
  TfrView* Found = nullptr;
  // Searched from the end of the list, since later objects are painted over earlier ones and the
  // topmost under the pointer should be found. Each region is the caller's to delete.
  for (Integer I = P->Count() - 1; I >= 0 && !Found; --I) {
    TfrView* V = P->Object(I);
    HRGN R = V->GetClipRgn(false);
    if (PtInRegion(R, X, Y)) Found = V;
    DeleteObject(R);
  }
  if (Found) {
    // Pressing on an object that is already selected leaves the selection alone, so a whole group
    // can be dragged by any of its members. With Shift the object is added or taken out.
    if (!Shift.Contains(ssShift)) {
      if (!Found->Selected) {
        ClearSelection();
        Found->Selected = true;
        SelNum = 1;
      }
    } else {
      Found->Selected = !Found->Selected;
      SelNum += Found->Selected ? 1 : -1;
    }
    if (SelNum == 0) LastSelected = nullptr;
    else if (SelNum == 1) LastSelected = Found;
    else if (LastSelected && !LastSelected->Selected) LastSelected = nullptr;
  } else {
    // On an empty spot the left button begins a selection rectangle; the right one goes on below
    // to the popup menu with nothing selected.
    ClearSelection();
    if (Button == mbLeft) {
      RFlag = true;
      OldRect = TRect{X, Y, X, Y};
      Invalidate();
      return;
    }
  }
  // The group data must match the new selection before the drag starts, as SizeGroup scales from
  // it.
  GetMultipleSelected();
  if (SelNum == 0) {
    RightBottom = -1;
    MRFlag = false;
  }
  LastX = X;
  LastY = Y;
  Moved = false;
  // Makes MouseMove take the undo record once per drag, just before the first change.
  FirstChange = true;
  if (Button == mbRight) {
    // MouseUp ignores this button, so the drag state is ended here, before the menu opens.
    Down = false;
    Invalidate();
    if (PopupMenu()) {
      TPoint Pt = ClientToScreen(TPoint{X, Y});
      PopupMenu()->Popup(Pt.X, Pt.Y);
    }
    return;
  }
  FOutlined.clear();
  // In this mode Draw shows the objects at these starting bounds, with an outline where they are
  // going, until the button is released.
  if (FDesigner->ShapeMode == 0)
    for (TfrView* V : P->Objects)
      if (V->Selected) FOutlined.push_back({V, Bounds(V)});
  Invalidate();
}

// Chooses the cursor for a group, and the cursor in turn tells MouseMove what a drag will do. A
// shared edge between two selected neighbours is looked for first, then the group's sizing handle;
// failing both, the group is moved.
void TfrDesignerPage::CheckSplitter(Integer X, Integer Y) {
  TfrPage* P = FDesigner->Page();
  for (TfrView* V : P->Objects) {
    if (!V->Selected || IsBand(V) || V->Typ == gtLine) continue;
    if (!(X >= V->x && X <= V->x + V->dx && Y >= V->y && Y <= V->y + V->dy)) continue;
    for (TfrView* W : P->Objects) {
      if (W == V || !W->Selected || IsBand(W)) continue;
      // W left of V, or V left of W, edge to edge.
      if (W->x + W->dx == V->x && X >= V->x && X <= V->x + 2) {
        Splitter = {TRect{V->x, V->y, V->x + 1, V->y + V->dy}, V->x, W, V};
        SetCursor(crHSplit);
        return;
      }
      if (V->x + V->dx == W->x && X <= W->x && X >= W->x - 2) {
        Splitter = {TRect{W->x, V->y, W->x + 1, V->y + V->dy}, W->x, V, W};
        SetCursor(crHSplit);
        return;
      }
    }
  }
  if (RightBottom >= 0) {
    TfrView* V = P->Object(RightBottom);
    Integer R = V->x + V->dx, B = V->y + V->dy;
    // The same tolerance as for a single object's handles: two pixels before the corner and three
    // after.
    if (X >= R - 2 && X <= R + 3 && Y >= B - 2 && Y <= B + 3) {
      SetCursor(crSizeNWSE);
      return;
    }
  }
  SetCursor(crDefault);
}

void TfrDesignerPage::MouseMove(TShiftState Shift, int X, int Y) {
  TfrPage* P = FDesigner->Page();
  if (!P) return;
  // Also set by moves with no button down; MouseDown clears it, so in MouseUp it means that the
  // pointer moved during the press.
  Moved = true;
  Integer Tool = FDesigner->ToolTag();
  if (!Down) {
    FPencil = Tool == 4;
    if (FPencil) {
      FCross = false;
      SetCursor(Screen && Screen->Cursors(crPencil) ? crPencil : crCross);
      return;
    }
    if (Tool == -1) {
      FCross = false;
      // Exactly one flagged object is relied on here, since V is used without a test. The cursor
      // chosen for its handles later decides between moving and sizing.
      if (SelNum == 1) {
        TfrView* V = nullptr;
        for (TfrView* W : P->Objects)
          if (W->Selected) V = W;
        Integer L = V->x, T = V->y, R = V->x + V->dx, B = V->y + V->dy, MX = L + V->dx / 2, MY = T + V->dy / 2;
        auto Near = [&](Integer HX, Integer HY) { return X >= HX - 2 && X <= HX + 3 && Y >= HY - 2 && Y <= HY + 3; };
        TCursor Cur = crDefault;
        if (Near(L, T) || Near(R, B)) Cur = crSizeNWSE;
        else if (V->dx && V->dy && (Near(R, T) || Near(L, B))) Cur = crSizeNESW;
        else if (V->dx && V->dy && (Near(MX, T) || Near(MX, B))) Cur = crSizeNS;
        else if (V->dx && V->dy && (Near(L, MY) || Near(R, MY))) Cur = crSizeWE;
        SetCursor(Cur);
      } else if (SelNum > 1) CheckSplitter(X, Y);
      else {
        SetCursor(crDefault);
        OldRect = TRect{X, Y, X, Y};
        FDesigner->ShowPosition();
      }
    } else if (Tool != 4) {
      RoundCoord(X, Y);
      // Tool 2 inserts a band, so its floating rectangle is as wide as the page.
      TPoint S = Tool == 2 ? TPoint{Width(), DefaultTextSize().Y} : DefaultTextSize();
      FCross = true;
      MoveWorkRect(TRect{X, Y, X + S.X, Y + S.Y});
      SetCursor(crCross);
      FDesigner->ShowPosition();
    }
    return;
  }
  if (FPencil) {
    Integer DX, DY;
    if (!GridStep(X, Y, DX, DY)) return;
    LastX += DX;
    LastY += DY;
    // Always horizontal or vertical, by the larger extent.
    if (std::abs(LastX - OldRect.Left) > std::abs(LastY - OldRect.Top))
      OldRect = TRect{OldRect.Left, OldRect.Top, LastX, OldRect.Top};
    else OldRect = TRect{OldRect.Left, OldRect.Top, OldRect.Left, LastY};
    Invalidate();
    return;
  }
  if (RFlag) {
    if (FCross) RoundCoord(X, Y);
    OldRect.Right = X;
    OldRect.Bottom = Y;
    Invalidate();
    if (FCross) FDesigner->ShowPosition();
    return;
  }
  if (SelNum == 0) return;
  if (FirstChange) {
    Integer G = FDesigner->GridSize;
    // With the grid on, the undo record waits until the pointer has gone a full grid step, so a
    // slight tremble during a click leaves no record.
    if (!FDesigner->GridAlign || std::abs(X - LastX) >= G || std::abs(Y - LastY) >= G) {
      FDesigner->BeforeChange();
      FirstChange = false;
    }
  }
  if (Cursor() == crHSplit && MRFlag) {
    Integer DX = X - LastX;
    // LastX advances by the applied part only, and the rest counts towards the next step. The two
    // objects themselves change in MouseUp; until then just the line moves.
    if (FDesigner->GridAlign) DX -= DX % FDesigner->GridSize;
    if (DX) {
      TRect Old = Splitter.R;
      Splitter.R.Left += DX;
      Splitter.R.Right += DX;
      LastX += DX;
      for (TRect A : {Old, Splitter.R}) {
        InflateRect(&A, 1, 1);
        InvalidateRect(Handle(), &A, FALSE);
      }
    }
    return;
  }
  // A group under any other cursor than the default one is being sized by its corner handle, the
  // split cursor having been dealt with above.
  if (Cursor() != crDefault && MRFlag) {
    SizeGroup(X, Y);
    return;
  }
  if (Cursor() == crDefault) {
    MoveSelection(Shift, X, Y);
    return;
  }
  if (SelNum == 1) SizeOne(X, Y);
}

// Turns the way since the last applied point into whole grid steps, and returns false when there
// is nothing to apply. With a grid of 8, a way of 19 gives 16; callers add just that to LastX or
// LastY, so the other 3 are not lost.
bool TfrDesignerPage::GridStep(Integer X, Integer Y, Integer& DX, Integer& DY) const {
  DX = X - LastX;
  DY = Y - LastY;
  if (FDesigner->GridAlign) {
    Integer G = FDesigner->GridSize;
    if (std::abs(DX) < G && std::abs(DY) < G) return false;
    DX -= DX % G;
    DY -= DY % G;
  }
  return DX || DY;
}

void TfrDesignerPage::MoveSelection(TShiftState Shift, Integer X, Integer Y) {
  TfrPage* P = FDesigner->Page();
  Integer DX, DY;
  if (!GridStep(X, Y, DX, DY)) return;
  // Mode is still 0 at the first applied move of a drag. Holding Alt at that moment moves the band
  // alone.
  if (Mode == 0 && SelNum == 1 && !Shift.Contains(ssAlt)) {
    // A band carries what lies wholly inside it.
    TfrView* B = nullptr;
    for (TfrView* V : P->Objects)
      if (V->Selected) B = V;
    if (IsBand(B) && !(B->Restrictions & frrfDontMove)) {
      TRect BR = Bounds(B);
      for (TfrView* V : P->Objects)
        if (!IsBand(V) && V->x >= BR.Left && V->y >= BR.Top && V->x + V->dx <= BR.Right && V->y + V->dy <= BR.Bottom &&
            !V->Selected) {
          V->Selected = true;
          ++SelNum;
        }
      // The carried objects are now selected too, so the group data is rebuilt to include them.
      GetMultipleSelected();
    }
  }
  Mode = -1;  // the carrying is decided on the first applied move only
  // Only where the moved objects were and are now is painted again.
  TRect Area{100000, 100000, -100000, -100000};
  auto Grow = [&](const TfrView* V) {
    Area.Left = std::min(Area.Left, V->x);
    Area.Top = std::min(Area.Top, V->y);
    Area.Right = std::max(Area.Right, V->x + V->dx);
    Area.Bottom = std::max(Area.Bottom, V->y + V->dy);
  };
  for (TfrView* V : P->Objects)
    if (V->Selected && !(V->Restrictions & frrfDontMove)) {
      // Called before and after the move, so the area covers both the old place, which must be
      // cleared, and the new one.
      Grow(V);
      V->x += DX;
      V->y += DY;
      Grow(V);
    }
  LastX += DX;
  LastY += DY;
  FDesigner->SetModified(true);
  if (Area.Left <= Area.Right) {
    // Frames, handles and band titles reach past the bounds.
    InflateRect(&Area, 22, 22);
    InvalidateRect(Handle(), &Area, FALSE);
  }
  // Paints at once instead of waiting for idle time, so the objects keep up with the pointer.
  Update();
}

void TfrDesignerPage::SizeOne(Integer X, Integer Y) {
  TfrPage* P = FDesigner->Page();
  TfrView* V = nullptr;
  for (TfrView* W : P->Objects)
    if (W->Selected) V = W;
  if (!V) return;
  Integer DX, DY;
  if (!GridStep(X, Y, DX, DY)) return;
  // The handle is settled at the first step and kept until the button is released, because the
  // object's corners move along with the drag and could no longer be matched.
  if (Mode <= 0) {
    // The first handle of the pair when the last point lies on it.
    auto On = [&](Integer HX, Integer HY) {
      return LastX >= HX - 3 && LastX <= HX + 4 && LastY >= HY - 3 && LastY <= HY + 4;
    };
    Integer L = V->x, T = V->y, R = V->x + V->dx, MX = L + V->dx / 2, MY = T + V->dy / 2;
    // Two opposite handles share one cursor, so the last point tells them apart.
    TCursor C = Cursor();
    if (C == crSizeNWSE) Mode = On(L, T) ? 1 : 2;
    else if (C == crSizeNESW) Mode = On(R, T) ? 3 : 4;
    else if (C == crSizeWE) Mode = On(L, MY) ? 5 : 6;
    else if (C == crSizeNS) Mode = On(MX, T) ? 7 : 8;
  }
  // Moving a left or top edge changes place and size by opposite amounts, which holds the far edge
  // still: in mode 1 a DX of 8 turns x 40, dx 100 into x 48, dx 92. The size may pass through zero
  // here; MouseUp puts it right. An object that may not be sized still uses up the step.
  if (!(V->Restrictions & frrfDontSize)) {
    switch (Mode) {
      case 1: V->x += DX; V->y += DY; V->dx -= DX; V->dy -= DY; break;
      case 2: V->dx += DX; V->dy += DY; break;
      case 3: V->y += DY; V->dx += DX; V->dy -= DY; break;
      case 4: V->x += DX; V->dx -= DX; V->dy += DY; break;
      case 5: V->x += DX; V->dx -= DX; break;
      case 6: V->dx += DX; break;
      case 7: V->y += DY; V->dy -= DY; break;
      case 8: V->dy += DY; break;
    }
  }
  LastX += DX;
  LastY += DY;
  FDesigner->SetModified(true);
  Invalidate();
  Update();
}

// Places each member from its saved starting bounds and not from its present ones, so rounding
// does not pile up over many small moves.
void TfrDesignerPage::SizeGroup(Integer X, Integer Y) {
  if (FDesigner->GridAlign) {
    Integer G = FDesigner->GridSize;
    if (std::abs(X - LastX) < G && std::abs(Y - LastY) < G) return;
  }
  OldRect.Right = X;
  OldRect.Bottom = Y;
  LastX = X;
  LastY = Y;
  double SW = OldRect1.Right - OldRect1.Left, SH = OldRect1.Bottom - OldRect1.Top;
  // A group 200 wide pulled to 300 gives a factor of 1.5: a member 50 from the left and 20 wide
  // goes to 75 with a width of 30. A group without extent in one direction keeps the factor 1
  // there, which avoids dividing by zero.
  double KX = SW ? (OldRect.Right - OldRect.Left) / SW : 1, KY = SH ? (OldRect.Bottom - OldRect.Top) / SH : 1;
  for (const TSaved& S : Saved) {
    TfrView* V = S.View;
    if (V->Restrictions & frrfDontSize) continue;
    double A = (S.X - LeftTop_X) * KX, W = S.DX * KX;
    V->x = Integer(std::lround(A)) + LeftTop_X;
    // The width is the difference of two rounded edges and not the rounded width, so members that
    // touched before still touch.
    V->dx = Integer(std::lround(A + W) - std::lround(A));
    double B = (S.Y - LeftTop_Y) * KY, H = S.DY * KY;
    V->y = Integer(std::lround(B)) + LeftTop_Y;
    V->dy = Integer(std::lround(B + H) - std::lround(B));
  }
  FDesigner->SetModified(true);
  Invalidate();
  Update();
}

void TfrDesignerPage::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbLeft) return;
  TfrPage* P = FDesigner->Page();
  if (!P) return;
  Down = false;
  // Outlines go; the objects are painted where they went.
  if (!FOutlined.empty()) {
    FOutlined.clear();
    Invalidate();
  }
  if (FPencil) {
    // A press and release on one spot has no length and inserts nothing.
    if (OldRect.Right != OldRect.Left || OldRect.Bottom != OldRect.Top) InsertLine();
    Invalidate();
    return;
  }
  // An armed tool wins over the selection rectangle, because MouseDown sets RFlag for both.
  if (FCross) {
    RFlag = false;
    Insert();
    Mode = 0;
    Moved = false;
    return;
  }
  if (RFlag) {
    RFlag = false;
    RubberSelect();
    Mode = 0;
    Moved = false;
    return;
  }
  // The dragged distance is applied to both neighbours at once. With widths of 50 and 40, a shift
  // of 10 gives 60 and 30, and the right object's far edge stays where it was.
  if (Cursor() == crHSplit && Moved && Splitter.Left) {
    Integer Shift = Splitter.R.Left - Splitter.X;
    TfrView *L = Splitter.Left, *R = Splitter.Right;
    // The split is dropped as a whole when either object may not change or would end up with no
    // width.
    if (!(L->Restrictions & frrfDontSize) && !(R->Restrictions & (frrfDontMove | frrfDontSize)) && L->dx + Shift > 0 &&
        R->dx - Shift > 0) {
      L->dx += Shift;
      R->x += Shift;
      R->dx -= Shift;
      FDesigner->SetModified(true);
    }
    GetMultipleSelected();
  } else if (!Moved) {
    FDesigner->RefillInspector();
  } else {
    // Sizing may have left negative extents, and the group data has to be taken from the corrected
    // bounds.
    for (TfrView* V : P->Objects)
      if (V->Selected) NormalizeObject(V);
    GetMultipleSelected();
  }
  Moved = false;
  Mode = 0;
  Invalidate();
  FDesigner->SelectionChanged();
}

void TfrDesignerPage::Insert() {
  TfrPage* P = FDesigner->Page();
  Integer Tag = FDesigner->ToolTag();
  TRect R = Normal(OldRect);
  TfrView* V = nullptr;
  if (Tag == 2) {
    V = FDesigner->NewBand();
    // No band was made, so the tool is released and nothing is inserted.
    if (!V) {
      FDesigner->PressTool(-1);
      Invalidate();
      return;
    }
  } else if (Tag == 3) {
    auto* S = static_cast<TfrSubReportView*>(frCreateObject(gtSubReport, ""));
    // A subreport brings a page of its own, added at the end so the numbers of the other pages
    // stay as they are.
    CurReport->Pages->Add();
    S->SubPage = CurReport->Pages->Count() - 1;
    V = S;
  } else if (Tag >= 10 && Tag - 10 < frAddInCount()) V = frCreateObject(gtAddIn, frAddIn(Tag - 10).ClassName);
  else if (Tag >= 0 && Tag != 4 && Tag < 10) V = frCreateObject(Byte(Tag), "");
  if (!V) return;
  // A plain click leaves an empty rectangle, so a default size is used: the text size for tool 0,
  // the object's own size on a dialog page, and 36 x 36 for the rest.
  if (R.Right == R.Left || R.Bottom == R.Top) {
    TPoint S{36, 36};
    if (Tag == 0) S = DefaultTextSize();
    else if (FDesigner->PageType == 1) S = TPoint{V->dx, V->dy};
    R.Right = R.Left + S.X;
    R.Bottom = R.Top + S.Y;
  }
  V->SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  // The range test relies on the cross band types standing next to one another in their
  // enumeration. One drawn nearly as wide as the page is cut to 40.
  if (Tag == 2 && V->FrameTyp >= btCrossHeader && V->FrameTyp <= btCrossFooter && V->dx > P->PrnInfo.Pgw - 10)
    V->dx = 40;
  // The inspector shows the place the band takes, not the rectangle drawn.
  if (auto* B = dynamic_cast<TfrBandView*>(V)) B->SpanPage(P);
  // Add-in objects, with tags from 10 on, keep the frame width they were created with.
  if (Tag < 10) V->FrameWidth = float(LastFrameWidth);
  V->FrameColor = LastFrameColor;
  V->FillColor = LastFillColor;
  if (auto* M = dynamic_cast<TfrMemoView*>(V)) {
    M->FrameTyp = LastFrameTyp;
    if (!LastFontName.empty()) M->Font->SetName(LastFontName);
    M->Font->SetSize(LastFontSize);
    M->Font->SetStyle(frGetFontStyle(LastFontStyle));
    M->Font->SetColor(LastFontColor);
    M->Alignment = LastAlignment;
  }
  // Comes after place and style are set, since from here on the inspector and the undo records
  // know the object.
  AddNew(V);
  // A new band joins the end of the list and would cover the objects already there.
  if (Tag == 2) FDesigner->SendBandsToBack();
  if (Tag == 3) {
    // AddNew has just pushed the record for this insertion; it also notes the page made along with
    // the subreport.
    if (!FDesigner->UndoBuffer.empty()) FDesigner->UndoBuffer.back().MadePage = static_cast<TfrSubReportView*>(V)->SubPage;
    FDesigner->SetPageTitles();
  }
  // A locked tool stays pressed so that several objects can be inserted in a row.
  if (!FDesigner->ToolLocked) {
    FDesigner->PressTool(-1);
    FCross = false;
    SetCursor(crDefault);
  }
  Invalidate();
  bool Control = Tag >= 10 && frAddIn(Tag - 10).IsControl;
  if (!FDesigner->EditAfterInsert || FieldDragged || Control) return;
  // A band's editor is the designer's (data source, group, cross sources), as
  // a double click opens it.
  if (V->Typ == gtBand) FDesigner->EditObject(false);
  else V->ShowEditor();
}

void TfrDesignerPage::AddNew(TfrView* V) {
  FDesigner->Page()->Add(V);
  V->CreateUniqueName();
  ClearSelection();
  // Selected before AddUndoAction is called, because that one records the selected objects and
  // would otherwise find nothing.
  V->Selected = true;
  SelNum = 1;
  LastSelected = V;
  GetMultipleSelected();
  FDesigner->RefillInspector();
  FDesigner->AddUndoAction(acInsert);
  FDesigner->SelectionChanged();
}

bool TfrDesignerPage::NearestCorner(Integer& X, Integer& Y) {
  // Only a corner closer than one grid step counts. When there is none, X and Y are left as they
  // came.
  double Best = FDesigner->GridSize;
  bool Found = false;
  for (TfrView* V : FDesigner->Page()->Objects)
    for (TPoint C : {TPoint{V->x, V->y}, TPoint{V->x + V->dx, V->y}, TPoint{V->x, V->y + V->dy},
                     TPoint{V->x + V->dx, V->y + V->dy}}) {
      double D = std::hypot(double(C.X - X), double(C.Y - Y));
      if (D < Best) {
        Best = D;
        X = C.X;
        Y = C.Y;
        Found = true;
      }
    }
  return Found;
}

void TfrDesignerPage::InsertLine() {
  auto* L = static_cast<TfrLineView*>(frCreateObject(gtLine, ""));
  // A line drawn from 100 back to 60 has W = -40 and is stored as X 60 with a width of 40.
  Integer X = OldRect.Left, Y = OldRect.Top, W = OldRect.Right - OldRect.Left, H = OldRect.Bottom - OldRect.Top;
  // Drawn backwards: the line starts at its end point.
  if (W < 0) {
    X += W;
    W = -W;
  }
  if (H < 0) {
    Y += H;
    H = -H;
  }
  L->SetBounds(X, Y, W, H);
  L->FrameWidth = float(LastLineWidth);
  L->FrameColor = LastFrameColor;
  AddNew(L);
}

void TfrDesignerPage::RubberSelect() {
  TfrPage* P = FDesigner->Page();
  TRect R = Normal(OldRect);
  ClearSelection();
  for (TfrView* V : P->Objects)
    if (!IsBand(V) && Touches(Bounds(V), R)) {
      V->Selected = true;
      ++SelNum;
    }
  // Bands are taken only when the rectangle touched nothing else; otherwise selecting objects
  // inside a band would always pick up the band as well.
  if (SelNum == 0)
    for (TfrView* V : P->Objects)
      if (Touches(Bounds(V), R)) {
        V->Selected = true;
        ++SelNum;
      }
  GetMultipleSelected();
  FDesigner->RefillInspector();
  FDesigner->SelectionChanged();
  Invalidate();
}

void TfrDesignerPage::DblClick() {
  Down = false;
  if (SelNum == 1) {
    // Set before the editor opens, so the press that belongs to the double click finds it whenever
    // it arrives.
    DFlag = true;
    FDesigner->EditObject(CtrlAtDown);
  } else if (SelNum == 0) {
    if (FDesigner->PageType == 0) FDesigner->PageOptionsClick(this);
    else if (FDesigner->DialogFormEditor) FDesigner->DialogFormEditor();
    DFlag = true;
  }
}

// ======================================================== TfrDesignerForm

IMPLEMENT_CLASS(TfrDesignerForm, p) {}

TfrDesignerForm::TfrDesignerForm(TComponent* owner) : TfrReportDesigner(owner) {
  // Holds back Resize and the scroll box's resize handler while the controls they use are still
  // being made.
  FBusy = true;
  if (Application) frDesignerRegRoot = "Software\\Corvane\\" + Application->Title();
  SetName("frDesignerForm");
  SetWindowState(wsMaximized);
  SetKeyPreview(true);
  SetShowHint(true);
  SetBounds(0, 0, 900, 640);
  BuildMenus();
  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetParent(this);
  StatusBar1->OnMouseDown = TMouseEvent(this, &TfrDesignerForm::StatusBar1MouseDown);
  StatusBar1->OnDblClick = TNotifyEvent(this, &TfrDesignerForm::StatusBar1DblClick);
  for (Integer W : {80, 260, 0}) StatusBar1->Panels()->Add()->SetWidth(W);
  Panel7 = new TPanel(this);
  Panel7->SetName("Panel7");
  Panel7->SetParent(StatusBar1);
  Panel7->SetBevelOuter(bvNone);
  Panel7->SetBounds(84, 3, 250, StatusBar1->Height() - 3);
  PBox1 = new TPaintBox(this);
  PBox1->SetName("PBox1");
  PBox1->SetParent(Panel7);
  PBox1->SetAlign(alClient);
  PBox1->OnPaint = TNotifyEvent(this, &TfrDesignerForm::PBox1Paint);

  auto Dock = [&](const char* Name, TAlign A) {
    auto* D = new TfrDock(this);
    D->SetName(Name);
    D->SetParent(this);
    D->SetAlign(A);
    D->AdjustBounds();
    return D;
  };
  frDock1 = Dock("frDock1", alTop);
  frDock2 = Dock("frDock2", alLeft);
  frDock3 = Dock("frDock3", alRight);
  frDock4 = Dock("frDock4", alBottom);
  BuildToolBars();
  ColorSelector = new TColorSelector(this);
  ColorSelector->SetName("ColorSelector");
  ColorSelector->SetVisible(false);
  ColorSelector->SetParent(this);
  ColorSelector->OnColorSelected = TNotifyEvent(this, &TfrDesignerForm::ColorSelected);
  Image2 = new TImage(this);
  Image2->SetName("Image2");
  Image2->SetVisible(false);
  Image2->SetParent(this);
  DrawFieldsGlyph();
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  // Needs Panel4, so it has to come after the toolbars are built.
  for (Integer I = 0; I < frAddInCount(); ++I) AddAddInButton(I);

  Tab1 = new TTabControl(this);
  Tab1->SetName("Tab1");
  Tab1->SetParent(this);
  Tab1->SetAlign(alBottom);
  Tab1->SetHeight(24);
  Tab1->OnChange = TNotifyEvent(this, &TfrDesignerForm::TabChange);
  Tab1->OnMouseDown = TMouseEvent(this, &TfrDesignerForm::Tab1MouseDown);
  Tab1->OnMouseMove = TMouseMoveEvent(this, &TfrDesignerForm::Tab1MouseMove);
  Tab1->OnMouseUp = TMouseEvent(this, &TfrDesignerForm::Tab1MouseUp);
  Tab1->OnDragOver = TDragOverEvent(this, &TfrDesignerForm::Tab1DragOver);
  Tab1->OnDragDrop = TDragDropEvent(this, &TfrDesignerForm::Tab1DragDrop);
  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->SetName("ScrollBox1");
  ScrollBox1->SetParent(this);
  ScrollBox1->SetAlign(alClient);
  ScrollBox1->SetColor(clGray);
  ScrollBox1->SetAutoScroll(false);
  // The page's place follows the box's own width: the window's resize comes before the box is
  // laid out anew, and docked tools narrow the box with no resize of the window at all.
  ScrollBox1->OnResize = [this](TObject*) {
    if (!FBusy && PageView) PageView->SetPage();
  };
  PageView = new TfrDesignerPage(this);
  PageView->SetName("PageView");
  PageView->SetParent(ScrollBox1);
  PageView->SetPopupMenu(Popup1);
  PageView->SetShowHint(true);
  Insp = new TfrInspForm(this);
  Insp->OnModify = TRowModifyEvent(this, &TfrDesignerForm::InspectorModify);
  Insp->OnGetObjects = TGetObjectsEvent(this, &TfrDesignerForm::GetObjectNames);
  Insp->OnSelectionChanged = TObjectChosenEvent(this, &TfrDesignerForm::InspectorSelect);
  Insp->OnHeightChanged = TNotifyEvent(this, &TfrDesignerForm::StackToolWindows);
  ShowInspector = [this] { Insp->ShowInspector(); };
  SetCaption(frLoadStr(frDesignerCaption));
  OnShow = TNotifyEvent(this, &TfrDesignerForm::DoShow);
  OnCloseQuery = TCloseQueryEvent(this, &TfrDesignerForm::FormCloseQuery);
  OnKeyDown = TKeyEvent(this, &TfrDesignerForm::FormKeyDown);
  // From here on a change of size places the page again.
  FBusy = false;
}

TfrDesignerForm::~TfrDesignerForm() {
  FBusy = true;
  BindEditors(false);
  ClearUndoBuffer();
  ClearRedoBuffer();
  ShowFieldsWindow(false);
  // The file name is kept by the form while it is open and handed back to the report here.
  if (CurReport) CurReport->FileName = FileName;
  FreeDialogForm();
}

void TfrDesignerForm::DoDestroy() {
  {
    TRegistryBatch Batch;  // the settings of every window of the designer in one write
    // A form that was never shown has not read its options, so saving them would overwrite the
    // stored ones.
    if (FShown) WriteDesignerOptions();
    ShowFieldsWindow(false);
  }
  TfrReportDesigner::DoDestroy();
}

void TfrDesignerForm::FreeDialogForm() {
  if (!DialogForm) return;
  // The handlers are taken off first, so that hiding and deleting the form cannot write its place
  // into the page or refuse to close.
  DialogForm->OnResize = TNotifyEvent();
  DialogForm->OnCloseQuery = TCloseQueryEvent();
  DialogForm->OnKeyDown = TKeyEvent();
  DialogForm->Hide();
  // The work area goes back before the stand-in frees its children.
  PageView->SetParent(ScrollBox1);
  delete DialogForm;
  DialogForm = nullptr;
}

// The page's window cannot be closed by the user; it goes only when FreeDialogForm deletes it.
void TfrDesignerForm::PageFormCloseQuery(TObject*, bool& CanClose) { CanClose = false; }

void TfrDesignerForm::PageFormResize(TObject*) {
  // Without a dialog page as the current one there is nothing to store the place in.
  if (!DialogForm || !FPage || PageType != 1) return;
  FPage->FormRect = TRect{DialogForm->Left(), DialogForm->Top(), DialogForm->Left() + DialogForm->Width(),
                          DialogForm->Top() + DialogForm->Height()};
  SetModified(true);
}

void TfrDesignerForm::PageFormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  // Checked before the translation below, which changes Key and Shift for the form's common key
  // handler.
  if (Key == 'A' && Shift == TShiftState{ssCtrl}) SelectAll();
  frTranslateDialogKey(Key, Shift);
  FormKeyDown(Sender, Key, Shift);
}

void TfrDesignerForm::SelectAll() {
  if (!FPage) return;
  for (TfrView* V : FPage->Objects) V->Selected = true;
  // Every object has just been flagged, so the count of the page is the count of the selection.
  SelNum = FPage->Count();
  LastSelected = SelNum == 1 ? FPage->Object(0) : nullptr;
  PageView->GetMultipleSelected();
  PageView->Invalidate();
  RefillInspector();
  SelectionChanged();
}

// Rewrites Ctrl+C as Ctrl+Insert, Ctrl+X as Shift+Delete and Ctrl+V as Shift+Insert. Ctrl must be
// the only modifier held; other combinations pass unchanged.
void frTranslateDialogKey(Word& Key, TShiftState& Shift) {
  if (Shift != TShiftState{ssCtrl}) return;
  if (Key == 'C') Key = VK_INSERT;
  else if (Key == 'X') {
    Key = VK_DELETE;
    Shift = TShiftState{ssShift};
  } else if (Key == 'V') {
    Key = VK_INSERT;
    Shift = TShiftState{ssShift};
  }
}

// ============================================================ TfrPageForm

IMPLEMENT_CLASS(TfrPageForm, p) {}

TfrPageForm::TfrPageForm(TComponent* owner) : TForm(owner) {
  SetName("PageForm");
  SetCaption("frPageForm");
  SetKeyPreview(true);
}

void TfrPageForm::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  // Owned by the designer window, so it stays above it.
  if (auto* Designer = dynamic_cast<TWinControl*>(Owner())) p.WndParent = Designer->Handle();
}

void TfrPageForm::Dispatch(TMessage& message) {
  TForm::Dispatch(message);
  // The designer follows the page's place through the resize event.
  if (message.Msg == WM_MOVE && OnResize) OnResize(nullptr);
}

void TfrDesignerForm::DoShow(TObject*) {
  // The full-mode flag is stored after construction, so its tools come with the first show.
  if (!FShown && FullMode()) {
    AddTool(frLoadStr(frInsertFieldsTool), Image2->Picture()->Bitmap(),
            TNotifyEvent(this, &TfrDesignerForm::InsertFieldsClick));
    for (const TfrToolInfo& T : frTools) AddTool(T.Caption, T.Glyph, T.Handler);
  }
  if (FindResourceEntry("FR_PENCIL", RT_CURSOR))
    Screen->SetCursors(crPencil, LoadCursor(HInstance, "FR_PENCIL"));
  // Runs after the tools are added and before FShown is set: AddTool links an item by itself only
  // once the form has been shown, so each one is linked once.
  if (!FShown) LinkMenuItems();
  FShown = true;
  // The list mixes buttons and menu items, so each entry is tried as both.
  if (!FullMode())
    for (TComponent* C : std::initializer_list<TComponent*>{PgB1, PgB2, N29, N30, N41, N43}) {
      if (auto* B = dynamic_cast<TControl*>(C)) B->SetEnabled(false);
      if (auto* I = dynamic_cast<TMenuItem*>(C)) I->SetEnabled(false);
    }
  // The objects' editors open the designer's dialogs while it is shown.
  BindEditors(true);
  Insp->Show();
  // Opening the form counts as a fresh start: no undo or redo records from an earlier showing, and
  // an unmodified report.
  ClearUndoBuffer();
  ClearRedoBuffer();
  SetModified(false);
  if (CurReport) CurReport->ComponentModified = false;
  // The first installed font is the fallback; Arial is taken when it is there.
  LastFontName = Screen && Screen->Fonts()->Count() ? Screen->Fonts()->Strings(0) : String();
  if (Screen && Screen->Fonts()->IndexOf("Arial") >= 0) LastFontName = "Arial";
  LastFontSize = 10;
  SetCurPage(0);
  SetFileName(CurReport ? CurReport->FileName : String());
  ResetSelection();
  PageView->Init();
  PressTool(-1);
  PaintColorButtons();
  ReadDesignerOptions();
  Resize();
  // The tool windows' first places lie one over the other: stacked, both show. Places the
  // author left them at come back as they were.
  if (!FToolsPlaced && FieldsWindow && Insp->Visible() && FieldsWindow->Visible()) {
    TRect A = Insp->BoundsRect(), B = FieldsWindow->BoundsRect(), Common;
    if (IntersectRect(&Common, &A, &B)) StackToolWindows(nullptr);
  }
}

bool TfrDesignerForm::GetModified() { return CurReport && CurReport->Modified; }

void TfrDesignerForm::SetModified(bool Value) {
  if (CurReport) {
    CurReport->Modified = Value;
    // The component's own flag follows only in full mode.
    if (FullMode()) CurReport->ComponentModified = Value;
  }
  FileBtn3->SetEnabled(Value);
  N20->SetEnabled(Value);
}

void TfrDesignerForm::BeforeChange() { AddUndoAction(acEdit); }

// Records the selected objects as they are now, so it has to be called before a change, except for
// acInsert, where the object must already be on the page. Returns false when there was nothing to
// record.
bool TfrDesignerForm::AddUndoAction(TfrUndoAction Action) {
  if (!FPage) return false;
  std::vector<std::pair<TfrView*, Integer>> List;
  for (Integer I = 0; I < FPage->Count(); ++I) {
    TfrView* V = FPage->Object(I);
    // A change of order shifts the places of objects that are not selected, so acZOrder takes them
    // in as well. Objects with flag 0x4000 are left out in either case.
    if ((V->Selected || Action == acZOrder) && !(V->Flags & 0x4000)) List.push_back({V, I});
  }
  if (List.empty()) return false;
  // A new change makes the redo records stale. They are kept when nothing was recorded, since the
  // return above comes first.
  ClearRedoBuffer();
  AddAction(UndoBuffer, Action, List);
  return true;
}

void TfrDesignerForm::AddAction(TfrUndoBuffer& Buffer, TfrUndoAction Action,
                                const std::vector<std::pair<TfrView*, Integer>>& List) {
  // At the limit the oldest record makes room for the new one.
  if (Integer(Buffer.size()) >= frUndoLimit) Buffer.pop_front();
  TfrUndoRec& Rec = Buffer.emplace_back();
  Rec.Action = Action;
  Rec.Page = FCurPage;
  for (auto [V, Index] : List) {
    TfrUndoObj& O = Rec.Objects.emplace_back();
    O.ObjID = V->ID;
    // To undo an insertion the ID is enough. A change of order also needs the old index, and the
    // other actions need a full copy of the object.
    if (Action == acInsert) continue;
    O.Index = Index;
    if (Action == acZOrder) continue;
    O.Copy.reset(frCreateObject(V->Typ, V->ClassName()));
    if (O.Copy) {
      O.Copy->Assign(V);
      // The copy carries the original's ID, so the record can be matched to the object on the
      // page.
      O.Copy->ID = V->ID;
    }
  }
  UpdateUndoButtons();
  SetModified(true);
}

void TfrDesignerForm::ClearBuffer(TfrUndoBuffer& Buffer) {
  Buffer.clear();
  UpdateUndoButtons();
}

void TfrDesignerForm::UpdateUndoButtons() {
  // May be called before the toolbars exist, and then there is nothing to enable.
  if (!UndoB) return;
  UndoB->SetEnabled(!UndoBuffer.empty());
  N46->SetEnabled(!UndoBuffer.empty());
  RedoB->SetEnabled(!RedoBuffer.empty());
  N48->SetEnabled(!RedoBuffer.empty());
}

void TfrDesignerForm::AfterChange() {
  RefillInspector();
  SetModified(true);
  PageView->Invalidate();
}

void TfrDesignerForm::RedrawPage() { PageView->Invalidate(); }

void TfrDesignerForm::SelectObject(const String& ObjName) {
  if (!FPage) return;
  // An object's name is tried first, so an object that happens to be called "Page2" is found
  // before the page.
  if (TfrView* V = FPage->FindObject(ObjName)) {
    PageView->Invalidate();
    for (TfrView* W : FPage->Objects) W->Selected = false;
    V->Selected = true;
    SelNum = 1;
    LastSelected = V;
    PageView->GetMultipleSelected();
    RefillInspector();
    SelectionChanged();
    RedrawPage();
    return;
  }
  // "Page" and a page number; anything else, or a number out of range, is no page.
  if (ObjName.size() <= 4 || ObjName.compare(0, 4, "Page") != 0) return;
  String Rest = ObjName.substr(4);
  // Six digits at most keep the number within the range of an integer.
  if (!std::all_of(Rest.begin(), Rest.end(), [](char C) { return C >= '0' && C <= '9'; }) || Rest.size() > 6) return;
  Integer N = StrToInt(Rest);
  // Page names count from 1 and pages from 0, so "Page2" opens index 1.
  if (N >= 1 && CurReport && N <= CurReport->Pages->Count()) SetCurPage(N - 1);
}

void TfrDesignerForm::RefillInspector() {
  if (FInspBusy) return;
  ++InspectorFills;
  FillInspector();
  if (OnInspectorFill) OnInspectorFill();
}

void TfrDesignerForm::GetObjectNames(TStrings* List) {
  List->Clear();
  if (FPage)
    for (TfrView* V : FPage->Objects) List->Add(V->Name);
  if (CurReport)
    for (Integer I = 1; I <= CurReport->Pages->Count(); ++I) List->Add("Page" + IntToStr(I));
}

void TfrDesignerForm::ResetSelection() {
  if (FPage)
    for (TfrView* V : FPage->Objects) V->Selected = false;
  SelNum = 0;
  LastSelected = nullptr;
  MRFlag = false;
  PageView->RightBottom = -1;
  // Nothing selected: the inspector shows the page as it now is.
  RefillInspector();
  SelectionChanged();
}

void TfrDesignerForm::SetCurPage(Integer Value) {
  // An index out of range leaves the current page as it was.
  if (!CurReport || Value < 0 || Value >= CurReport->Pages->Count()) return;
  FCurPage = Value;
  FPage = (*CurReport->Pages)[Value];
  CurPage = FPage;
  PageType = FPage->PageType == ptReport ? 0 : 1;
  if (PageType == 1) {
    // Made only on the way from a report page to a dialog page. Going from one dialog page to
    // another keeps the window and does not flip the tools again.
    if (!DialogForm) {
      // Dialog tools show instead of report tools.
      ToggleObjectTools();
      DialogForm = new TfrPageForm(this);
      DialogForm->OnCloseQuery = TCloseQueryEvent(this, &TfrDesignerForm::PageFormCloseQuery);
      DialogForm->OnKeyDown = TKeyEvent(this, &TfrDesignerForm::PageFormKeyDown);
      PageView->SetParent(DialogForm);
    }
    // Placing it must not write back into the page being entered.
    DialogForm->OnResize = TNotifyEvent();
      const TRect& R = FPage->FormRect;
    DialogForm->SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    DialogForm->SetCaption(FPage->Caption);
    DialogForm->OnResize = TNotifyEvent(this, &TfrDesignerForm::PageFormResize);
    if (Visible()) DialogForm->Show();
  } else if (DialogForm) {
    FreeDialogForm();
    ToggleObjectTools();
  }
  // The page and its tab come first, as ResetSelection then fills the inspector from the page that
  // is current by now.
  PageView->SetPage();
  SetPageTitles();
  ResetSelection();
  SendBandsToBack();
  PageView->Invalidate();
}

void TfrDesignerForm::SetPageTitles() {
  if (!CurReport) return;
  // A page that belongs to a subreport is titled with that object's name; any other gets the word
  // from the resources and its number, counted from 1.
  auto Title = [&](Integer I) {
    for (Integer P = 0; P < CurReport->Pages->Count(); ++P)
      for (TfrView* V : (*CurReport->Pages)[P]->Objects)
        if (auto* S = dynamic_cast<TfrSubReportView*>(V); S && S->SubPage == I) return S->Name;
    return frLoadStr(frPageTab) + IntToStr(I + 1);
  };
  TStrings* Tabs = Tab1->Tabs();
  Integer N = CurReport->Pages->Count();
  if (Tabs->Count() != N) {
    Tabs->Clear();
    for (Integer I = 0; I < N; ++I) Tabs->Add(Title(I));
  } else {
    // Only tabs whose title really changed are written, which avoids needless repainting.
    for (Integer I = 0; I < N; ++I)
      if (Tabs->Strings(I) != Title(I)) Tabs->SetStrings(I, Title(I));
  }
  if (Tab1->TabIndex() != FCurPage) Tab1->SetTabIndex(FCurPage);
}

void TfrDesignerForm::TabChange(TObject*) { SetCurPage(Tab1->TabIndex()); }

void TfrDesignerForm::SetFileName(const String& Value) {
  FileName = Value;
  String Part = Value;
  // Either kind of slash ends the folder part: reports/sales gives sales, and a name without one
  // is shown whole.
  size_t Slash = Part.find_last_of("\\/");
  if (Slash != String::npos) Part = Part.substr(Slash + 1);
  SetCaption(frLoadStr(frDesignerCaption) + " - " + Part);
}

void TfrDesignerForm::SetGridSize(Integer Value) {
  GridSize = Value;
  RedrawPage();
}

void TfrDesignerForm::SetShowGrid(bool Value) {
  ShowGrid = Value;
  GB1->SetDown(Value);
  RedrawPage();
}

void TfrDesignerForm::SetGridAlign(bool Value) {
  GridAlign = Value;
  GB2->SetDown(Value);
}

void TfrDesignerForm::GBClick(TObject* Sender) {
  if (Sender == GB1) SetShowGrid(GB1->Down());
  else SetGridAlign(GB2->Down());
}

void TfrDesignerForm::SetUnits(Integer Value) {
  Units = Value;
  // A value out of range shows the name for pixels, which matches PixelsToUnits, where unknown
  // units return the pixels unchanged.
  StatusBar1->Panels()->Items(0)->SetText(UnitNames[Value >= 0 && Value <= 2 ? Value : 0]);
  ShowPosition();
}

double TfrDesignerForm::PixelsToUnits(Integer Pixels, Integer Units) {
  // 18 pixels make 5 millimetres, so 36 pixels are 10 mm or about 0.39 inches.
  double MM = Pixels / 18.0 * 5;
  return Units == 1 ? MM : Units == 2 ? MM / 25.4 : Pixels;
}

void TfrDesignerForm::SetGrayButtons(bool Value) {
  GrayButtons = Value;
  for (TfrToolBar* T : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6})
    for (Integer I = 0; I < T->ControlCount(); ++I)
      if (auto* B = dynamic_cast<TfrSpeedButton*>(T->Controls(I))) B->SetGrayedInactive(Value);
}

void TfrDesignerForm::AddTool(const String& Caption, TBitmap* Glyph, TNotifyEvent Handler) {
  auto* I = new TMenuItem(this);
  I->SetCaption(Caption);
  I->OnClick = Handler;
  MastMenu->Add(I);
  MastMenu->SetEnabled(true);
  // With the toolbar not placed in any window, the tool is reached through the menu alone.
  if (!Panel6->Parent()) return;
  auto* B = new TfrTBButton(this);
  // A place far to the right, growing with the number of buttons, puts the new one after those
  // already there.
  B->SetBounds(1000 + Panel6->ControlCount() * 30, 0, 22, 22);
  B->SetFlat(true);
  if (Glyph) B->SetGlyph(Glyph);
  B->SetHint(Caption);
  B->OnClick = Handler;
  B->SetParent(Panel6);
  // Tools added after the menus were linked are drawn like the rest.
  if (FShown) LinkItem(I, B);
  Panel6->SetBounds(Panel6->Left(), Panel6->Top(), 26 * Panel6->ControlCount(), 26);
  Panel6->AdjustBounds();
}

// Flips visibility instead of setting it, so it must run exactly once for each change between
// report and dialog tools; a second call would bring the wrong set back.
void TfrDesignerForm::ToggleObjectTools() {
  for (Integer I = 1; I < 6; ++I) OB[I]->SetVisible(!OB[I]->Visible());
  for (TfrTBButton* B : AddInButtons) B->SetVisible(!B->Visible());
}

void TfrDesignerForm::AddAddInButton(Integer Index) {
  const TfrAddInObjectInfo& A = frAddIn(Index);
  auto* B = new TfrTBButton(this);
  B->SetBounds(1000 + Panel4->ControlCount() * 30, 0, 22, 22);
  B->SetFlat(true);
  B->SetGroupIndex(10);
  // The tag is how Insert finds the object: it takes 10 off again to get the index of the add-in.
  B->SetTag(10 + Index);
  if (A.ButtonBmp) B->SetGlyph(A.ButtonBmp);
  B->SetHint(A.ButtonHint);
  // Dialog controls show only while a dialog page is edited.
  B->SetVisible(!A.IsControl);
  B->OnClick = TNotifyEvent(this, &TfrDesignerForm::ToolClick);
  B->SetParent(Panel4);
  AddInButtons.push_back(B);
  Panel4->AdjustBounds();
}

void TfrDesignerForm::PageOptionsClick(TObject*) {
  if (PageType == 0 && ShowPageOptions()) {
    SetModified(true);
    // Entering the same page again applies a changed size, type or caption to the work area.
    SetCurPage(FCurPage);
  }
}

// Points every subreport showing OldIndex at NewIndex. To exchange two pages, go through a third
// number that is not in use, or the references of both would run together.
void TfrDesignerForm::MoveSubReportReferences(Integer OldIndex, Integer NewIndex) {
  for (Integer P = 0; P < CurReport->Pages->Count(); ++P)
    for (TfrView* V : (*CurReport->Pages)[P]->Objects)
      if (auto* S = dynamic_cast<TfrSubReportView*>(V); S && S->SubPage == OldIndex) S->SubPage = NewIndex;
}

// Reads the tool from the buttons themselves, so there is no separate state to keep in step. The
// result is -1 when no button is down.
Integer TfrDesignerForm::ToolTag() const {
  for (TfrTBButton* B : OB)
    if (B->Down()) return Integer(B->Tag());
  for (TfrTBButton* B : AddInButtons)
    if (B->Down()) return Integer(B->Tag());
  return -1;
}

void TfrDesignerForm::PressTool(Integer Tag, bool Locked) {
  for (TfrTBButton* B : OB)
    if (B->Tag() == Tag) B->SetDown(true);
  for (TfrTBButton* B : AddInButtons)
    if (B->Tag() == Tag) B->SetDown(true);
  ToolLocked = Locked;
  // Going back to no tool also resets the work area's drag state and cursor.
  if (Tag == -1) {
    PageView->Init();
    PageView->Invalidate();
  }
}

void TfrDesignerForm::ToolClick(TObject* Sender) {
  auto* B = static_cast<TfrTBButton*>(Sender);
  // GetKeyState gives a negative value while the key is held, so clicking a tool with Shift locks
  // it.
  PressTool(Integer(B->Tag()), GetKeyState(VK_SHIFT) < 0);
}

void TfrDesignerForm::ShowPosition() {
  // The third panel names the one selected object and its contents.
  String Text;
  // SelNum is tested first, and LastSelected may still be null, in which case the panel is
  // emptied.
  if (TfrView* V = SelNum == 1 ? LastSelected : nullptr) {
    Text = V->Name;
    if (IsBand(V)) Text += ": " + frBandName(V->FrameTyp);
    else if (V->Memo->Count() > 0) Text += ": " + V->Memo->Strings(0);
  }
  StatusBar1->Panels()->Items(2)->SetText(Text);
  PBox1->Invalidate();
}

String TfrDesignerForm::PositionText(Integer A, Integer B) const {
  if (Units == 0) return IntToStr(A) + ";" + IntToStr(B);
  return FormatFloat("0.00", PixelsToUnits(A, Units)) + "; " + FormatFloat("0.00", PixelsToUnits(B, Units));
}

void TfrDesignerForm::PBox1Paint(TObject*) {
  TCanvas* C = PBox1->Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(PBox1->ClientRect());
  C->Font()->Assign(StatusBar1->Font());
  // A cross for the position, a box with a corner mark for the size.
  auto PositionIcon = [&](Integer X) {
    C->Pen()->SetColor(clNavy);
    C->MoveTo(X + 5, 2);
    C->LineTo(X + 5, 13);
    C->MoveTo(X, 7);
    C->LineTo(X + 11, 7);
  };
  auto SizeIcon = [&](Integer X) {
    C->Pen()->SetColor(clNavy);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(X, 3, X + 11, 13);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clNavy);
    C->FillRect(TRect{X + 7, 9, X + 11, 13});
    C->Brush()->SetColor(clBtnFace);
  };
  TRect R = Normal(OldRect);
  TfrView* V = SelNum == 1 ? LastSelected : nullptr;
  // A size is shown for a selected object or a rectangle being drawn; at other times OldRect is
  // just the pointer's position.
  bool Sized = V || PageView->RFlag || PageView->Inserting();
  if (V) R = Bounds(V);
  if (SelNum > 1) {
    // A group shows its scale against where it started.
    auto Pct = [](Integer Now, Integer Start) { return Start ? Integer(std::lround(Now * 100.0 / Start)) : 0; };
    // A group 200 wide at the start and 300 now shows 150. A start of zero gives 0 instead of a
    // division by zero.
    C->TextOut(2, 1, "% " + IntToStr(Pct(OldRect.Right - OldRect.Left, OldRect1.Right - OldRect1.Left)) + "," +
                         IntToStr(Pct(OldRect.Bottom - OldRect.Top, OldRect1.Bottom - OldRect1.Top)));
    return;
  }
  PositionIcon(2);
  C->TextOut(17, 1, PositionText(R.Left, R.Top));
  if (!Sized) return;
  SizeIcon(96);
  C->TextOut(111, 1, PositionText(R.Right - R.Left, R.Bottom - R.Top));
  // A picture shows how far it is scaled.
  if (auto* P = dynamic_cast<TfrPictureView*>(V)) {
    TGraphic* G = P->Picture->Graphic();
    // The scale is a division by the picture's own size, so an empty graphic or one without extent
    // is passed over.
    if (G && !G->Empty() && G->Width() > 0 && G->Height() > 0)
      C->TextOut(170, 1, "% " + IntToStr(V->dx * 100 / G->Width()) + "," + IntToStr(V->dy * 100 / G->Height()));
  }
}

void TfrDesignerForm::AddPage() {
  // The selection is let go before another page comes in, because LastSelected points into the old
  // one.
  ResetSelection();
  Integer Old = FCurPage;
  CurReport->Pages->Add();
  SetCurPage(CurReport->Pages->Count() - 1);
  // The new page is made current first, as the options dialog works on the current page. On a
  // refusal it is deleted and the former page comes back, with the modified flag untouched.
  if (ShowPageOptions()) {
    SetModified(true);
    SetCurPage(CurReport->Pages->Count() - 1);
  } else {
    CurReport->Pages->Delete(CurReport->Pages->Count() - 1);
    SetCurPage(Old);
  }
}

void TfrDesignerForm::AddDialogForm() {
  CurReport->Pages->Add();
  (*CurReport->Pages)[CurReport->Pages->Count() - 1]->PageType = ptDialog;
  SetModified(true);
  SetCurPage(CurReport->Pages->Count() - 1);
}

void TfrDesignerForm::RemovePage() {
  // The user cannot remove the last page; a report keeps at least one.
  if (!CurReport || CurReport->Pages->Count() <= 1) return;
  if (Application->MessageBox(frLoadStr(frRemovePageText), frLoadStr(frConfirmCaption), MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return;
  RemovePageAt(FCurPage);
}

void TfrDesignerForm::RemovePageAt(Integer Removed) {
  // Objects may be deleted below, so nothing may stay selected that points to them.
  ResetSelection();
  TfrPages* Pages = CurReport->Pages;
  if (Pages->Count() > 1) {
    for (Integer P = 0; P < Pages->Count(); ++P) {
      TfrPage* Pg = (*Pages)[P];
      // Goes backwards, because deleting an object moves the later ones down by one.
      for (Integer I = Pg->Count() - 1; I >= 0; --I)
        if (auto* S = dynamic_cast<TfrSubReportView*>(Pg->Object(I))) {
          // With page 2 removed, subreports showing page 2 go along with it, and one showing page
          // 3 now shows page 2.
          if (S->SubPage == Removed) Pg->Delete(I);
          else if (S->SubPage > Removed) --S->SubPage;
        }
    }
    Pages->Delete(Removed);
    Tab1->Tabs()->Delete(Removed);
    Tab1->SetTabIndex(0);
  } else (*Pages)[0]->Clear();
  SetModified(true);
  // The pointer may refer to the page just deleted; SetCurPage then sets it anew.
  FPage = nullptr;
  SetCurPage(0);
  // Undo records hold page numbers, and after a removal the same numbers mean other pages.
  ClearUndoBuffer();
  ClearRedoBuffer();
}

void TfrDesignerForm::ExitClick(TObject*) { SetModalResult(mrOk); }

bool TfrDesignerForm::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TfrReportDesigner::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  TControlScrollBar* Bar = ScrollBox1->VertScrollBar();
  // One wheel message scrolls by 8 pixels, and the position does not go below zero.
  Bar->SetPosition(std::max(0, Bar->Position() + (WheelDelta > 0 ? -8 : 8)));
  return true;
}

void TfrDesignerForm::Resize() {
  TfrReportDesigner::Resize();
  if (FBusy || !PageView) return;
  // The scroll position goes back to zero first, since SetPage counts the page's place from the
  // unscrolled corner.
  ScrollBox1->HorzScrollBar()->SetPosition(0);
  ScrollBox1->VertScrollBar()->SetPosition(0);
  PageView->SetPage();
  Panel7->SetTop(3);
  Panel7->Show();
}

// ============================================================== start-up

void frDesignerInitialize() {
  frDesignerClass = TfrDesignerForm::StaticClass();
  // The tests for null here and below let this run more than once without losing what was already
  // created.
  if (!frClipboard) frClipboard = new TList;
  if (!GridBitmap) {
    GridBitmap = new TBitmap;
    GridBitmap->SetSize(8, 8);
  }
  LastFrameTyp = 0;
  LastFrameWidth = 1;
  LastLineWidth = 2;
  LastFrameColor = clBlack;
  LastFillColor = clTransparentFill;
  LastFontColor = clBlack;
  LastFontStyle = 0;
  LastAlignment = 0;
  // The program's title is known only once the application exists.
  if (Application) frDesignerRegRoot = "Software\\Corvane\\" + Application->Title();
}

void frDesignerFinalize() {
  // The clipboard holds one memory stream per copied object.
  if (frClipboard)
    for (Integer I = 0; I < frClipboard->Count(); ++I) delete static_cast<TMemoryStream*>(frClipboard->Items(I));
  delete frClipboard;
  frClipboard = nullptr;
  delete GridBitmap;
  GridBitmap = nullptr;
  LastFontName.clear();
  frTemplateDir.clear();
  // Another designer class may have been registered since, and that one is left alone.
  if (frDesignerClass == TfrDesignerForm::StaticClass()) frDesignerClass = nullptr;
}

namespace {
// One static object ties start-up and clean-up to the program's own: the constructor runs during
// static initialisation, the destructor at exit.
struct TUnitStart {
  TUnitStart() { frDesignerInitialize(); }
  ~TUnitStart() { frDesignerFinalize(); }
} UnitStart;
}  // namespace

// The double-click event carries no position, so the place of the press before it is kept.
void TfrDesignerForm::StatusBar1MouseDown(TObject*, TMouseButton, TShiftState, int X, int) { FStatusPressX = X; }

void TfrDesignerForm::StatusBar1DblClick(TObject*) {
  // Only the units panel steps the units: pixels, millimetres, inches.
  if (FStatusPressX >= 75) return;
  // Steps round: from 2, inches, it goes back to 0, pixels.
  SetUnits((Units + 1) % 3);
  RefillInspector();
}
