// Word wrap on large texts: switching WordWrap on at the top of a 100,000-line
// text against the same on a 1,000-line text (only the lines near the view are
// wrapped), and a page down at line 50,000, once wrapped that far, against one
// at line 500. Then proportional text whose rows have three heights (keywords,
// comments and plain lines in fonts of their own), without and with word wrap:
// a page down, a click mapped at the window's bottom and the caret's point at
// line 50,000 against the same at line 500. Each figure is the median of several runs.
//
//   memo_wrap [--runs N]   prints the times and the ratios; exits 1 when a ratio passes 2
#include "codeedit/dcmemo.h"
#include "codeedit/dcparser.h"
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "bench/BenchMedian.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {


String Text(int Lines) {
  String s;
  for (int i = 0; i < Lines; i++)
    s += "select ID, NAME, SALARY from EMP where DEPT = " + IntToStr(i) +
         " and NAME like 'A%' and SALARY between 1000 and 2000 order by NAME, ID -- row " + IntToStr(i) + "\r\n";
  return s;
}

struct TWindow {
  TForm* Form;
  TDCMemo* Memo;
};

TWindow MakeWindow(const String& Text) {
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 600, 400);
  auto* memo = new TDCMemo(form);
  memo->SetParent(form);
  memo->SetBorderStyle(bsNone);
  memo->SetBounds(0, 0, 600, 400);
  memo->Font()->SetName("Courier New");
  memo->Font()->SetSize(10);
  memo->SetText(Text);
  form->Show();
  memo->SetFocus();
  Application->ProcessMessages();
  return {form, memo};
}

void Paint(TDCMemo* Memo) {
  Application->ProcessMessages();
  UpdateWindow(Memo->Handle());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i < argc; i++)
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(3, std::atoi(argv[++i]));
  InitApplication();
  TWindow big = MakeWindow(Text(100000));
  TWindow small = MakeWindow(Text(1000));

  auto switchOn = [&](TDCMemo* M) {
    return Median(
        runs,
        [&] {
          M->SetWordWrap(false);
          M->Source()->SetCaret(0, 0);
          Paint(M);
        },
        [&] {
          M->SetWordWrap(true);
          Paint(M);
        });
  };
  double onSmall = switchOn(small.Memo);
  double onBig = switchOn(big.Memo);

  auto pageDown = [&](TDCMemo* M, Integer Line) {
    M->SetWordWrap(true);
    M->Source()->SetCaret(0, Line);
    Paint(M);
    return Median(
        runs,
        [&] {
          M->Source()->SetCaret(0, Line);
          Paint(M);
        },
        [&] {
          M->PageDown();
          Paint(M);
        });
  };
  double downNear = pageDown(big.Memo, 500);
  double downFar = pageDown(big.Memo, 50000);

  // Rows of three heights: a keyword line, a comment line and a plain line in turn.
  String mixed;
  for (int i = 0; i < 100000; i++)
    mixed += i % 3 == 0 ? "select ID, NAME from EMP where DEPT = " + IntToStr(i) + "\r\n"
             : i % 3 == 1 ? "-- the employees of department " + IntToStr(i) + "\r\n"
                          : "ID, NAME, SALARY, DEPT " + IntToStr(i) + "\r\n";
  TWindow heights = MakeWindow(mixed);
  TDCMemo* hm = heights.Memo;
  hm->Font()->SetName("Arial");
  hm->SetSyntaxParser(new TSqlParser(heights.Form));
  hm->TextStyles()->Items(tokReserved)->Font()->SetSize(20);
  hm->TextStyles()->Items(tokComment)->Font()->SetSize(14);
  hm->SetUseMonoFont(false);
  if (hm->GetRowHeight(0) == hm->GetRowHeight(1) || hm->GetRowHeight(1) == hm->GetRowHeight(2) ||
      hm->GetRowHeight(0) == hm->GetRowHeight(2)) {
    std::printf("the rows of the mixed text do not have three heights\n");
    return 1;
  }
  auto mixedPage = [&](Integer Line) {
    // Coloured and measured that far once, untimed.
    hm->Source()->SetCaret(0, Line);
    Paint(hm);
    return Median(
        runs,
        [&] {
          hm->Source()->SetCaret(0, Line);
          Paint(hm);
        },
        [&] {
          hm->PageDown();
          Paint(hm);
          TPoint p = hm->ClientToText(hm->GetTextLeft() + 40, hm->ClientHeight() - 2);
          hm->Source()->SetCaret(p.X, p.Y);
          Paint(hm);
          hm->TextToClient(0, Line);
        });
  };
  double mixedNear = mixedPage(500);
  double mixedFar = mixedPage(50000);
  hm->SetWordWrap(true);
  double mixedWrapNear = mixedPage(500);
  double mixedWrapFar = mixedPage(50000);

  bool ok = true;
  auto report = [&](const char* what, double ms, double base, const char* of) {
    double ratio = ms / base;
    ok = ok && ratio <= 2.0;
    std::printf("%-52s %9.3f ms  %6.2f x %s (budget 2.0) %s\n", what, ms, ratio, of, ratio <= 2.0 ? "ok" : "FAIL");
  };
  std::printf("%-52s %9.3f ms  (baseline)\n", "WordWrap on, 1,000 lines", onSmall);
  report("WordWrap on, 100,000 lines", onBig, onSmall, "the 1,000 lines");
  std::printf("%-52s %9.3f ms  (baseline)\n", "page down at line 500", downNear);
  report("page down at line 50,000", downFar, downNear, "line 500");
  std::printf("%-52s %9.3f ms  (baseline)\n", "three heights: page, click, caret at line 500", mixedNear);
  report("three heights: page, click, caret at line 50,000", mixedFar, mixedNear, "line 500");
  std::printf("%-52s %9.3f ms  (baseline)\n", "three heights wrapped: the same at line 500", mixedWrapNear);
  report("three heights wrapped: the same at line 50,000", mixedWrapFar, mixedWrapNear, "line 500");
  delete heights.Form;
  delete big.Form;
  delete small.Form;
  return ok ? 0 : 1;
}
