// The code editor on a large SQL script: opening, colouring everything,
// painting far down, and the keystrokes that change one line or every line
// below it. Each figure is the median of several runs, compared with merely
// loading the lines into a memo in the same run.
//
//   memo_bench [--runs N]          prints the figures, exits 1 when a budget fails
//   memo_bench --show [--seconds N] shows the script in a window captioned "Memo bench"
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

String Script(int Lines) {
  String s;
  s.reserve(static_cast<size_t>(Lines) * 48);
  int n = 0;
  for (int i = 0; n < Lines; i++) {
    switch (i % 6) {
      case 0:
        s += "select ID, NAME, SALARY * 1.05 from EMP where DEPT = :dept and ID > " + IntToStr(i) + ";\r\n";
        n++;
        break;
      case 1:
        s += "insert into LOG (ID, MSG) values (" + IntToStr(i) + ", 'it''s row " + IntToStr(i) + "');\r\n";
        n++;
        break;
      case 2:
        s += "/* a comment that runs\r\n   over two lines */\r\n";
        n += 2;
        break;
      case 3:
        s += "update EMP set NAME = 'O''Brien', SALARY = 1200.50 where ID = :id; -- keep\r\n";
        n++;
        break;
      case 4:
        s += "  select count(*) from DUAL where 1 = 1 and :start_date < sysdate\r\n";
        n++;
        break;
      default:
        s += "delete from TMP where STAMP < " + IntToStr(i * 7) + ";\r\n";
        n++;
        break;
    }
  }
  return s;
}

struct TWindow {
  TForm* Form;
  TDCMemo* Memo;
};

TWindow MakeWindow(bool Parser, const String& Caption = String()) {
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(Caption.empty() ? bsNone : bsSizeable);
  form->SetCaption(Caption);
  form->SetBounds(0, 0, 600, 400);
  auto* memo = new TDCMemo(form);
  memo->SetParent(form);
  memo->SetBorderStyle(bsNone);
  memo->SetBounds(0, 0, 600, 400);
  if (!Caption.empty()) memo->SetAlign(alClient);
  memo->Font()->SetName("Courier New");
  memo->Font()->SetSize(10);
  if (Parser) {
    memo->SetSyntaxParser(new TSqlParser(form));
    memo->SetOptions(memo->Options() + TMemoOptions{moDrawGutter, moLineNumbers});
  }
  return {form, memo};
}

void Paint(TDCMemo* Memo) {
  Application->ProcessMessages();
  UpdateWindow(Memo->Handle());
}

void FullRepaint(TDCMemo* Memo) {
  InvalidateRect(Memo->Handle(), nullptr, FALSE);
  UpdateWindow(Memo->Handle());
}

// A character typed into the focused memo, the messages run until nothing is left to paint.
void Keystroke(TDCMemo* Memo, char Ch) {
  PostMessage(Memo->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(Ch)), 0);
  Application->ProcessMessages();
  UpdateWindow(Memo->Handle());
}

int Show(const String& Text, int Seconds) {
  TWindow w = MakeWindow(true, "Memo bench");
  w.Memo->SetText(Text);
  w.Form->Show();
  w.Memo->SetFocus();
  w.Memo->Source()->SetCaret(0, 0);
  DWORD end = Seconds > 0 ? GetTickCount() + DWORD(Seconds) * 1000 : 0;
  MSG msg;
  while (IsWindow(w.Form->Handle()) && IsWindowVisible(w.Form->Handle())) {
    if (end && GetTickCount() > end) break;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    } else {
      Application->ProcessMessages();
      Sleep(5);
    }
  }
  delete w.Form;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, seconds = 0;
  bool show = false;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--show")) show = true;
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(5, std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atoi(argv[++i]);
  }
  InitApplication();
  const int bigLines = 100000;
  String big = Script(bigLines);
  String small;
  {
    // The first 100 lines of the large script.
    size_t pos = 0;
    for (int i = 0; i < 100; i++) pos = big.find("\r\n", pos) + 2;
    small = big.substr(0, pos);
  }
  if (show) return Show(big, seconds);

  bool ok = true;
  auto report = [&](const char* what, double ms, double base, double budget, const char* of) {
    double ratio = ms / base;
    bool pass = ratio <= budget;
    ok = ok && pass;
    std::printf("%-58s %9.3f ms  %6.2f x %-22s (budget %.1f) %s\n", what, ms, ratio, of, budget, pass ? "ok" : "FAIL");
  };

  // Baseline: the text into the lines of a memo without parser and without painting.
  TWindow plain = MakeWindow(false);
  // One untimed round first: the heap grows to the script's size once.
  plain.Memo->SetText(big);
  double load = Median(runs, [&] { plain.Memo->SetText(""); }, [&] { plain.Memo->SetText(big); });
  std::printf("%-58s %9.3f ms  (baseline, %d lines)\n", "loading the lines", load, bigLines);

  // Opening: the text into a shown memo with a parser, then its first paint.
  TWindow open = MakeWindow(true);
  open.Form->Show();
  Paint(open.Memo);
  double opening = Median(
      runs, [&] { open.Memo->SetText(""); Paint(open.Memo); },
      [&] {
        open.Memo->SetText(big);
        Paint(open.Memo);
      });
  report("opening (text assigned, first paint)", opening, load, 1.5, "loading");
  double loadParsed = Median(runs, [&] { open.Memo->SetText(""); }, [&] { open.Memo->SetText(big); });
  std::printf("%-58s %9.3f ms  %6.2f x loading\n", "the text assigned to the shown memo, not painted", loadParsed,
              loadParsed / load);

  // To the end of the text: every line is coloured on the way.
  double toEnd = Median(
      runs,
      [&] {
        open.Memo->SetText("");
        open.Memo->SetText(big);
        Paint(open.Memo);
      },
      [&] {
        open.Memo->Source()->TextEnd();
        Paint(open.Memo);
      });
  report("caret to the end and paint, per line", toEnd / bigLines, load / bigLines, 3.0, "loading per line");

  // One screen at line 50,000 against one screen of the short script.
  open.Memo->SetFocus();
  open.Memo->Source()->SetCaret(0, 50000);
  Paint(open.Memo);
  double farScreen = Median(runs, [] {}, [&] { FullRepaint(open.Memo); });
  TWindow shortWin = MakeWindow(true);
  shortWin.Form->Show();
  shortWin.Memo->SetText(small);
  Paint(shortWin.Memo);
  double shortScreen = Median(runs, [] {}, [&] { FullRepaint(shortWin.Memo); });
  report("one screen at line 50,000", farScreen, shortScreen, 1.5, "one screen of 100 lines");

  // A keystroke at line 50,000.
  open.Memo->SetFocus();
  double farKey = Median(
      runs, [&] { open.Memo->Source()->SetCaret(0, 50000); Paint(open.Memo); },
      [&] { Keystroke(open.Memo, 'x'); });
  shortWin.Memo->SetFocus();
  double shortKey = Median(
      runs, [&] { shortWin.Memo->Source()->SetCaret(0, 50); Paint(shortWin.Memo); },
      [&] { Keystroke(shortWin.Memo, 'x'); });
  report("keystroke at line 50,000", farKey, shortKey, 1.5, "keystroke in 100 lines");
  report("keystroke at line 50,000", farKey, farScreen, 1.0, "full repaint");

  // "/" then "*" opens a comment: every later line changes its state.
  open.Memo->SetFocus();
  double comment = Median(
      runs,
      [&] {
        TCustomMemoSource* src = open.Memo->Source();
        src->SetCaret(0, 50000);
        if (src->LineText(50000).rfind("/*", 0) == 0) src->DeleteChars(2);
        Paint(open.Memo);
        Keystroke(open.Memo, '/');
      },
      [&] { Keystroke(open.Memo, '*'); });
  report("'*' after '/' at line 50,000 (opens a comment)", comment, farScreen, 2.0, "full repaint");

  delete plain.Form;
  delete open.Form;
  delete shortWin.Form;
  std::printf("%s\n", ok ? "all budgets met" : "a budget failed");
  return ok ? 0 : 1;
}
