// The code editor in a real window, for a script with xdotool: proportional
// text (Arial 10) whose rows have heights of their own, "BIG" in 28 points on
// every third line and "Medium" in 20 on the lines after them, with line
// numbers and a vertical scroll bar. At the start it prints the screen
// rectangle of the editor's client area ("rect Memo left top width height",
// the text starting at "rect Text") and of every row shown ("rect Row.LINE ..."), then one
// line per change: "state caret=COLUMN,LINE top=ROW lines=COUNT marks=N@COLUMN,LINE;...
// text=CARET LINE" (bytes outside ASCII written \xHH). On SIGUSR1
// it repaints the whole window and prints "repainted N", so that a screenshot
// of what the edits and scrolls left can be compared with a full repaint.
#include <csignal>
#include <cstdio>

#include "codeedit/dcmemo.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Modules.h"
#include "platform/WinApi.h"

namespace {

volatile std::sig_atomic_t RepaintAsked = 0;

class TMemoCheckForm : public TForm {
public:
  explicit TMemoCheckForm(TComponent* owner) : TForm(owner) {
    SetCaption("Memo Check");
    SetBounds(40, 40, 460, 320);
    Memo = new TDCMemo(this);
    Memo->SetParent(this);
    Memo->SetAlign(alClient);
    Memo->SetBorderStyle(bsNone);
    Memo->Font()->SetName("Arial");
    Memo->Font()->SetSize(10);
    Memo->SetUseMonoFont(false);
    Memo->SetScrollBars(ssVertical);
    Memo->SetOptions(Memo->Options() + TMemoOptions{moDrawGutter, moLineNumbers});
    String text;
    for (int i = 1; i <= 30; i++) text += "BIG Medium line " + IntToStr(i) + " and some plain words\r\n";
    Memo->SetText(text);
    // "BIG" in 28 points on every third line, "Medium" in 20 on the lines after them.
    for (Integer line = 0; line < 30; line++) {
      if (line % 3 == 0) size(line, 0, 3, 28);
      if (line % 3 == 1) size(line, 4, 10, 20);
    }
    Memo->Source()->SetCaret(0, 0);
    auto* timer = new TTimer(this);
    timer->SetInterval(50);
    timer->SetOnTimer([this](TObject*) { Report(); });
  }

  void PrintLayout() {
    TPoint p = Memo->ClientToScreen(TPoint{0, 0});
    std::printf("rect Memo %d %d %d %d\n", p.X, p.Y, Memo->ClientWidth(), Memo->ClientHeight());
    Integer tl = Memo->GetTextLeft();
    std::printf("rect Text %d %d %d %d\n", p.X + tl, p.Y, Memo->ClientWidth() - tl, Memo->ClientHeight());
    for (Integer row = Memo->TopLine(); Memo->RowTop(row) < Memo->ClientHeight(); row++)
      std::printf("rect Row.%d %d %d %d %d\n", row, p.X + tl, p.Y + Memo->RowTop(row), Memo->ClientWidth() - tl,
                  Memo->RowHeight(row));
    std::fflush(stdout);
  }

  TDCMemo* Memo = nullptr;

private:
  void size(Integer Line, Integer From, Integer To, Integer Points) {
    Memo->Source()->SelectRange(smStream, From, Line, To, Line);
    Memo->GetSelAttributes()->SetSize(Points);
    Memo->Source()->SetSelectionMode(smNone);
  }
  void Report() {
    if (RepaintAsked) {
      RepaintAsked = 0;
      InvalidateRect(Handle(), nullptr, TRUE);
      Memo->Invalidate();
      Application->ProcessMessages();
      UpdateWindow(Memo->Handle());
      std::printf("repainted %d\n", ++Repaints);
      std::fflush(stdout);
      return;
    }
    TCustomMemoSource* s = Memo->Source();
    String state = "state caret=" + IntToStr(s->CaretX()) + "," + IntToStr(s->CaretY()) +
                   " top=" + IntToStr(Memo->TopLine()) + " lines=" + IntToStr(s->LineCount()) + " marks=";
    for (Integer i = 0; i < s->Bookmarks()->Count(); i++) {
      const TMemoBookmark* b = s->Bookmarks()->Bookmark(i);
      state += IntToStr(b->Number) + "@" + IntToStr(b->X) + "," + IntToStr(b->Y) + ";";
    }
    state += " text=";
    for (char c : s->LineText(s->CaretY())) {
      auto b = static_cast<unsigned char>(c);
      state += b >= 32 && b < 127 ? String(1, c) : "\\x" + IntToHex(static_cast<Integer>(b), 2);
    }
    if (state == Last) return;
    Last = state;
    std::printf("%s\n", state.c_str());
    std::fflush(stdout);
  }
  String Last;
  int Repaints = 0;
};

}  // namespace

int main(int argc, char** argv) {
  InitParams(argc, argv);
  InitApplication();
  Application->SetTitle("Memo Check");
  std::signal(SIGUSR1, [](int) { RepaintAsked = 1; });
  // A caret that does not blink, so that two screenshots see it alike.
  SetCaretBlinkTime(1000000);
  auto* form = new TMemoCheckForm(Application);
  Application->SetMainForm(form);
  form->Show();
  form->Memo->SetFocus();
  Application->ProcessMessages();
  form->PrintLayout();
  Application->Run();
  delete Application;
  return 0;
}
