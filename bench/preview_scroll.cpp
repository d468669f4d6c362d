// The preview of a 1,000-page prepared report at 100 %: scrolled from the
// top to the end in small steps, timing the repaint of each step and
// counting the pages that hold materialised objects, then a search for a
// text that only the last page holds. The baseline is drawing one whole
// page into a bitmap, measured in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "report/FR_Class.h"
#include "report/FR_View.h"

namespace {
constexpr int PageCount = 1000;
constexpr int MemosPerPage = 40;

double Clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int main() {
  InitApplication();
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  Prn->SetPrinterInfo(9, 0, 0, 0, -1);
  TfrReport R(nullptr);
  CurReport = MasterReport = &R;
  R.Pages->Add();
  TfrPage* P = (*R.Pages)[0];
  TfrMemoView M;
  M.SetBounds(40, 0, 600, 20);
  for (int Page = 1; Page <= PageCount; ++Page) {
    R.EMFPages->Add(P);
    TStream* S = R.EMFPages->Pages(Page - 1)->Stream;
    for (int I = 0; I < MemosPerPage; ++I) {
      M.y = 40 + I * 24;
      M.Memo->SetText("Page " + IntToStr(Page) + ", line " + IntToStr(I + 1) + ": a row of the listing");
      if (Page == PageCount && I == MemosPerPage - 1) M.Memo->SetText("The closing remark");
      M.Print(S);
    }
  }

  // Baseline: one page drawn whole into a bitmap.
  TBitmap B;
  B.SetSize(760, 1080);
  TfrPageInfo* First = R.EMFPages->Pages(0);
  First->Visible = true;
  double T0 = Clock();
  for (int I = 0; I < 20; ++I) R.EMFPages->Draw(0, B.Canvas(), TRect{0, 0, First->PrnInfo.Pgw, First->PrnInfo.Pgh});
  double PageDraw = (Clock() - T0) / 20;
  First->Visible = false;
  R.EMFPages->Draw(0, B.Canvas(), TRect{0, 0, 0, 0});

  auto* F = new TfrPreviewForm(nullptr);
  F->SetWindowState(wsNormal);
  F->Connect(&R);
  F->InitButtons();
  F->SetClientWidth(1000 + F->RPanel->Width());
  F->SetClientHeight(700 + F->TopPanel->Height() + F->BPanel->Height());
  F->Show();
  Application->ProcessMessages();
  F->ResetView();
  Application->ProcessMessages();
  TfrEMFPages* E = F->EMFPages();
  auto Materialised = [E] {
    int N = 0;
    for (int I = 0; I < E->Count(); ++I) N += E->Pages(I)->Page != nullptr;
    return N;
  };
  // Pages a view of 700 pixels can show at once.
  int Visible = 700 / 1081 + 2;
  int Steps = 0, MostHeld = 0;
  double Worst = 0;
  double Start = Clock();
  for (int Pos = 0; Pos <= F->VScrollBar->Max(); Pos += F->VScrollBar->SmallChange()) {
    double S = Clock();
    F->VScrollBar->SetPosition(Pos);
    UpdateWindow(F->PBox->Handle());
    Application->ProcessMessages();
    Worst = std::max(Worst, Clock() - S);
    MostHeld = std::max(MostHeld, Materialised());
    ++Steps;
  }
  double Scroll = Clock() - Start;
  std::printf("pages %d, memos a page %d, scroll steps %d\n", PageCount, MemosPerPage, Steps);
  std::printf("one page drawn whole:     %8.3f ms (baseline)\n", PageDraw * 1000);
  std::printf("repaint per scroll step:  %8.3f ms average, %.3f ms worst (%.2f x the baseline)\n",
              Scroll / Steps * 1000, Worst * 1000, Scroll / Steps / PageDraw);
  std::printf("pages holding objects:    %d at most (visible pages + 1 = %d)\n", MostHeld, Visible + 1);

  F->FindStr = "THE CLOSING REMARK";
  F->CaseSensitive = false;
  F->LastFoundPage = F->LastFoundObject = 0;
  double S = Clock();
  F->FindInPages();
  double Find = Clock() - S;
  std::printf("search to the last page:  %8.3f s, found on page %d (%.2f x the baseline per page)\n", Find,
              F->CurPage, Find / PageCount / PageDraw);
  bool Ok = F->StrFound && F->CurPage == PageCount && Scroll / Steps < 0.016 && MostHeld <= Visible + 1 && Find < 5;
  delete F;
  return Ok ? 0 : 1;
}
