// The report designer's work area: a page of 1,000 memos with 100 of them
// selected, dragged over 200 mouse moves with the objects repainted live.
// Prints the average time per move, repaint included, also as a ratio to a
// full repaint of the page timed in the same run.
#include <chrono>
#include <cstdio>

#include "platform/Printers.h"
#include "report/FR_Prntr.h"
#include "reportdesigner/FR_Desgn.h"

namespace {
double Clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void MoveTo(TPoint P) {
  SetCursorPos(P.X, P.Y);
  mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
  Application->ProcessMessages();
}
}  // namespace

int main(int argc, char** argv) {
  // --show: after the timing the designer stays open, modal, until it is closed.
  bool Show = argc > 1 && String(argv[1]) == "--show";
  InitApplication();
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  Prn->SetPrinterInfo(9, 0, 0, 0, -1);
  TfrReport R(nullptr);
  CurReport = &R;
  R.Pages->Add();
  TfrPage* P = (*R.Pages)[0];
  for (int I = 0; I < 1000; ++I) {
    auto* M = new TfrMemoView;
    M->SetBounds(20 + (I % 10) * 70, 20 + (I / 10) * 10, 64, 9);
    M->Memo->Add("Memo " + IntToStr(I + 1));
    M->FrameTyp = 15;
    P->Add(M);
    M->Name = "Memo" + IntToStr(I + 1);
  }
  auto* D = static_cast<TfrDesignerForm*>(TfrReportDesigner::CreateDesigner(TfrDesignerForm::StaticClass(), true));
  frDesigner = D;
  D->SetWindowState(wsNormal);
  D->SetBounds(0, 0, 1000, 700);
  D->Show();
  Application->ProcessMessages();
  D->ShapeMode = 1;
  D->SetGridAlign(false);
  for (int I = 0; I < 100; ++I) P->Object(I)->Selected = true;
  SelNum = 100;
  D->PageView->GetMultipleSelected();
  TfrDesignerPage* V = D->PageView;
  // Baseline of the same run: a full repaint of the page.
  constexpr int Repaints = 20;
  double R0 = Clock();
  for (int I = 0; I < Repaints; ++I) {
    V->Invalidate();
    V->Update();
  }
  double PerRepaint = (Clock() - R0) / Repaints * 1000;
  TPoint Start = V->ClientToScreen(TPoint{30, 25});
  MoveTo(Start);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  Application->ProcessMessages();
  constexpr int Moves = 200;
  double T0 = Clock();
  for (int I = 1; I <= Moves; ++I) MoveTo(TPoint{Start.X + I, Start.Y + I / 2});
  double PerMove = (Clock() - T0) / Moves * 1000;
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  Application->ProcessMessages();
  std::printf(
      "designer drag: %d moves of 100 of 1000 memos, %.2f ms per move (limit 16 ms), %.2f x a full repaint of "
      "%.2f ms, first memo at %d\n",
      Moves, PerMove, PerMove / PerRepaint, PerRepaint, P->Object(0)->x);
  if (Show) {
    D->Hide();
    D->SetWindowState(wsMaximized);
    D->ShowModal();
  }
  delete D;
  frDesigner = nullptr;
  CurReport = nullptr;
  return PerMove < 16 ? 0 : 1;
}
