// Commands on the page as a whole and on the geometry of the selection: the
// page options, fit to grid, the alignment palette, and reordering pages by
// dragging their tabs.
#include <algorithm>
#include <cmath>

#include "report/FR_Prntr.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_pgopt.h"

namespace {
// Halves go to the even neighbour.
Integer RoundToGrid(Integer Value, Integer Grid) {
  return Integer(std::nearbyint(double(Value) / Grid)) * Grid;
}

// Pixels and millimetres: 18 pixels make 5 mm.
String ToMM(Integer Pixels) { return FloatToStrF(Pixels * 5.0 / 18, ffGeneral, 4, 0); }
Integer FromMM(const String& Text) { return Integer(std::nearbyint(frStrToFloat(Text) * 18 / 5)); }

bool MayMove(const TfrView* V) { return (V->Restrictions & frrfDontMove) == 0; }

// How many objects each palette button needs.
constexpr Integer AlignNeeds[10] = {2, 2, 1, 3, 2, 2, 2, 1, 3, 2};
}  // namespace

bool TfrDesignerForm::RunPageOptions() {
  TfrPage* P = FPage;
  if (!P || !CurReport) return false;
  std::unique_ptr<TfrPgoptForm> F(new TfrPgoptForm(nullptr));
  F->CB1->SetChecked(P->PrintToPrevPage != 0);
  F->CB5->SetChecked(P->UseMargins == 0);
  (P->pgOr == 0 ? F->RB1 : F->RB2)->SetChecked(true);
  F->ComB1->Items()->Assign(Prn->PaperNames());
  F->PaperCodes.assign(Prn->PaperSizes.begin(),
                       Prn->PaperSizes.begin() + std::min<size_t>(Prn->PaperSizes.size(), size_t(Prn->PaperSizesNum)));
  F->ComB1->SetItemIndex(Prn->GetPaperIndex(P->pgSize));
  if (P->pgSize == 256) {
    F->E1->SetText(FloatToStrF(P->pgWidth / 10.0, ffGeneral, 4, 0));
    F->E2->SetText(FloatToStrF(P->pgHeight / 10.0, ffGeneral, 4, 0));
  }
  F->BinList->Items()->Assign(Prn->BinNames());
  F->BinList->SetItemIndex(Prn->GetBinIndex(P->pgBin));
  TEdit* const Margins[4] = {F->E3, F->E4, F->E5, F->E6};
  const Integer Values[4] = {P->pgMargins.Left, P->pgMargins.Top, P->pgMargins.Right, P->pgMargins.Bottom};
  for (Integer I = 0; I < 4; ++I) Margins[I]->SetText(ToMM(Values[I]));
  F->E7->SetText(ToMM(P->ColGap));
  F->Edit1->SetText(IntToStr(P->ColCount));
  frSaveDone = false;
  if (F->ShowModal() != mrOk) return false;
  // The dialog refuses OK until every number reads.
  SetModified(true);
  frSaveDone = true;
  P->PrintToPrevPage = F->CB1->Checked() ? 0xFFFF : 0;
  P->UseMargins = F->CB5->Checked() ? 0 : 0xFFFF;
  const Integer Or = F->RB1->Checked() ? 0 : 1;
  const Integer Paper = F->ComB1->ItemIndex();
  const Integer Size = Paper >= 0 && Paper < Integer(F->PaperCodes.size()) ? F->PaperCodes[size_t(Paper)] : P->pgSize;
  Integer Width = 0, Height = 0;
  if (Size == 256) {
    Width = Integer(std::nearbyint(frStrToFloat(F->E1->Text()) * 10));
    Height = Integer(std::nearbyint(frStrToFloat(F->E2->Text()) * 10));
  }
  P->pgMargins = TRect{FromMM(F->E3->Text()), FromMM(F->E4->Text()), FromMM(F->E5->Text()), FromMM(F->E6->Text())};
  P->ColGap = FromMM(F->E7->Text());
  P->ColCount = StrToInt(F->Edit1->Text());
  const Integer BinIndex = F->BinList->ItemIndex();
  const Integer Bin = BinIndex >= 0 && BinIndex < Integer(Prn->Bins.size()) ? Prn->Bins[size_t(BinIndex)] : P->pgBin;
  P->ChangePaper(Size, Width, Height, Bin, Or);
  SetCurPage(FCurPage);
  return true;
}

std::vector<TfrView*> TfrDesignerForm::SelectedObjects() const {
  std::vector<TfrView*> R;
  if (FPage)
    for (TfrView* V : FPage->Objects)
      if (V->Selected) R.push_back(V);
  return R;
}

void TfrDesignerForm::GeometryChanged() {
  PageView->GetMultipleSelected();
  RedrawPage();
  RefillInspector();
  SelectionChanged();
  ShowPosition();
}

void TfrDesignerForm::GB3Click(TObject*) {
  std::vector<TfrView*> Sel = SelectedObjects();
  if (Sel.empty() || GridSize <= 0) return;
  BeforeChange();
  for (TfrView* V : Sel) {
    Integer L = RoundToGrid(V->x, GridSize), T = RoundToGrid(V->y, GridSize);
    Integer W = RoundToGrid(V->dx, GridSize), H = RoundToGrid(V->dy, GridSize);
    V->SetBounds(L, T, W ? W : GridSize, H ? H : GridSize);
  }
  GeometryChanged();
}

void TfrDesignerForm::AlignClick(TObject* Sender) {
  Integer Button = -1;
  for (Integer I = 0; I < 10; ++I)
    if (Align[I] == Sender) Button = I;
  if (Button < 0) return;
  std::vector<TfrView*> Sel = SelectedObjects();
  if (SelNum < AlignNeeds[Button] || Integer(Sel.size()) < AlignNeeds[Button]) return;
  TfrView* A = LastSelected && LastSelected->Selected ? LastSelected : TopSelected();
  BeforeChange();
  const bool Horizontal = Button < 5;
  // Position and extent along the button's axis.
  auto Pos = [Horizontal](TfrView* V) -> Integer& { return Horizontal ? V->x : V->y; };
  auto Ext = [Horizontal](TfrView* V) { return Horizontal ? V->dx : V->dy; };
  switch (Button % 5) {
    case 0:  // left edges, tops
    case 1:  // horizontal, vertical centres
    case 4:  // right edges, bottoms
      for (TfrView* V : Sel) {
        if (!MayMove(V)) continue;
        if (Button % 5 == 0) Pos(V) = Pos(A);
        else if (Button % 5 == 1) Pos(V) = Pos(A) + Ext(A) / 2 - Ext(V) / 2;
        else Pos(V) = Pos(A) + Ext(A) - Ext(V);
      }
      break;
    case 2: {  // centred in the window: the group's box, fixed objects counted
      Integer L = Pos(Sel[0]), R = Pos(Sel[0]) + Ext(Sel[0]);
      for (TfrView* V : Sel) {
        L = std::min(L, Pos(V));
        R = std::max(R, Pos(V) + Ext(V));
      }
      const Integer W = Horizontal ? PageView->Width() : PageView->Height();
      const Integer Shift = L + (R - L - W) / 2;
      for (TfrView* V : Sel)
        if (MayMove(V)) Pos(V) -= Shift;
      break;
    }
    case 3: {  // spaced equally between the first and the last
      std::stable_sort(Sel.begin(), Sel.end(), [&](TfrView* P, TfrView* Q) { return Pos(P) < Pos(Q); });
      const Integer Step = (Pos(Sel.back()) - Pos(Sel.front())) / Integer(Sel.size() - 1);
      for (size_t I = 1; I + 1 < Sel.size(); ++I)
        if (MayMove(Sel[I])) Pos(Sel[I]) = Pos(Sel[I - 1]) + Step;
      break;
    }
  }
  GeometryChanged();
}

void TfrDesignerForm::Tab1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == mbRight) {
    TPoint P = Tab1->ClientToScreen(TPoint{X, Y});
    Popup2->Popup(P.X, P.Y);
    return;
  }
  FTabDragArmed = true;
}

void TfrDesignerForm::Tab1MouseMove(TObject*, TShiftState Shift, int, int) {
  // A drag that began takes the release, which then never reaches us: a move
  // with no button held disarms, or the next click on a tab would start a drag.
  if (!Shift.Contains(ssLeft) && !Shift.Contains(ssMiddle)) FTabDragArmed = false;
  if (FTabDragArmed && !Tab1->Dragging()) Tab1->BeginDrag(false);
}

void TfrDesignerForm::Tab1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { FTabDragArmed = false; }

void TfrDesignerForm::Tab1DragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
  Accept = dynamic_cast<TTabControl*>(Source) != nullptr;
}

void TfrDesignerForm::Tab1DragDrop(TObject*, TObject*, int X, int Y) {
  FTabDragArmed = false;
  const Integer T = Tab1->IndexOfTabAt(X, Y);
  if (T < 0) return;  // beside the tabs
  MovePage(FCurPage, T);
}

void TfrDesignerForm::MovePage(Integer C, Integer T) {
  if (!CurReport || C == T || C < 0 || T < 0 || C >= CurReport->Pages->Count() || T >= CurReport->Pages->Count())
    return;
  // Subreports follow their pages; -1 holds the moved page's references meanwhile.
  MoveSubReportReferences(C, -1);
  if (C > T)
    for (Integer I = C - 1; I >= T; --I) MoveSubReportReferences(I, I + 1);
  else
    for (Integer I = C + 1; I <= T; ++I) MoveSubReportReferences(I, I - 1);
  MoveSubReportReferences(-1, T);
  String Caption = Tab1->Tabs()->Strings(C);
  Tab1->Tabs()->Delete(C);
  Tab1->Tabs()->Insert(T, Caption);
  CurReport->Pages->Move(C, T);
  // Undo entries name pages by index.
  ClearUndoBuffer();
  ClearRedoBuffer();
  SetCurPage(T);
  SetPageTitles();
  RedrawPage();
}
