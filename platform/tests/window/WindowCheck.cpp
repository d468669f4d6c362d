// A form of the standard controls for a person (or a script with xdotool) to
// try in a real window. It prints what it sees on standard output, one line
// per change: "state edit=[TEXT] combo=[TEXT] upper=[TEXT] bars=LIST,CHECKLIST top=N copies=N
// auto=0|1 radio=NAME dropped=0|1 menu=0|1 popup=0|1 sel=S,L focus=NAME" (bytes outside ASCII
// in the texts written \xHH, a bar 1 while the list shows it, top the index of its first item
// shown, radio the checked button), and
// at the start the screen rectangles of the controls as "rect NAME left top width height".
#include <cstdio>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/CheckLst.h"
#include "platform/Menus.h"
#include "platform/Modules.h"
#include "platform/StdCtrls.h"
#include "platform/WinMenus.h"

namespace {

class TCheckForm : public TForm {
public:
  explicit TCheckForm(TComponent* owner) : TForm(owner) {
    SetCaption("Platform Check");
    SetBounds(40, 40, 560, 290);
    auto* menu = new TMainMenu(this);
    auto* file = new TMenuItem(menu);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    auto* exit = new TMenuItem(menu);
    exit->SetCaption("E&xit");
    exit->OnClick = [this](TObject*) { Close(); };
    file->Add(exit);
    SetMenu(menu);
    Edit = place(new TEdit(this), "Edit", 10, 10, 180, 21);
    Edit->SetText("select 1 from dual");
    Combo = place(new TComboBox(this), "Combo", 10, 40, 180, 21);
    for (const char* s : {"Scott", "Tiger", "Dept", "Emp"}) Combo->Items()->Add(s);
    Combo->SetItemIndex(0);
    auto* copy = place(new TButton(this), "Copy", 210, 10, 90, 25);
    copy->SetCaption("&Copy");
    copy->OnClick = [this](TObject*) { ++Copies; };
    AutoCommit = place(new TCheckBox(this), "AutoCommit", 210, 45, 150, 17);
    AutoCommit->SetCaption("&Auto commit");
    First = place(new TRadioButton(this), "First", 210, 70, 150, 17);
    First->SetCaption("&Red");
    First->SetChecked(true);
    Second = place(new TRadioButton(this), "Second", 210, 90, 150, 17);
    Second->SetCaption("&Blue");
    auto* memo = place(new TMemo(this), "Memo", 10, 120, 290, 70);
    memo->SetText("a memo");
    // Forced to capitals, as the logon's user name is.
    Upper = place(new TEdit(this), "Upper", 10, 200, 180, 21);
    Upper->SetCharCase(ecUpperCase);
    Upper->SetText("");
    // Lists of more items than fit.
    List = place(new TListBox(this), "List", 400, 10, 130, 90);
    CheckList = place(new TCheckListBox(this), "CheckList", 400, 110, 130, 90);
    for (int i = 1; i <= 30; ++i) {
      List->Items()->Add("Item " + IntToStr(i));
      CheckList->Items()->Add("Column " + IntToStr(i));
    }
    auto* timer = new TTimer(this);
    timer->SetInterval(50);
    timer->SetOnTimer([this](TObject*) { Report(); });
  }

  void Dispatch(TMessage& m) override {
    // The menu bar (or the system menu) is being tracked.
    if (m.Msg == WM_ENTERMENULOOP) InMenu = true;
    if (m.Msg == WM_EXITMENULOOP) InMenu = false;
    TForm::Dispatch(m);
  }

  void PrintRects() {
    for (Integer i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      TPoint p = c->ClientToScreen({0, 0});
      std::printf("rect %s %d %d %d %d\n", c->Name().c_str(), p.X, p.Y, c->Width(), c->Height());
    }
    std::fflush(stdout);
  }

private:
  template <class T>
  T* place(T* c, const char* name, int x, int y, int w, int h) {
    c->SetName(name);
    c->SetParent(this);
    c->SetBounds(x, y, w, h);
    return c;
  }

  void Report() {
    TWinControl* focus = Screen->ActiveControl();
    auto shown = [](const String& text) {
      String r = "[";
      for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        r += b >= 32 && b < 127 ? String(1, c) : "\\x" + IntToHex(static_cast<Integer>(b), 2);
      }
      return r + "]";
    };
    auto bar = [](TWinControl* c) { return (GetWindowLong(c->Handle(), GWL_STYLE) & WS_VSCROLL) ? "1" : "0"; };
    String line = "state edit=" + shown(Edit->Text()) + " combo=" + shown(Combo->Text()) +
                  " upper=" + shown(Upper->Text()) + " bars=" + bar(List) + "," +
                  bar(CheckList) + " top=" + IntToStr(List->TopIndex()) + " copies=" + IntToStr(Copies) + " auto=" + (AutoCommit->Checked() ? "1" : "0") +
                  " radio=" + (First->Checked() ? "First" : Second->Checked() ? "Second" : "-") +
                  " dropped=" + (Combo->DroppedDown() ? "1" : "0") + " menu=" + (InMenu ? "1" : "0") +
                  " popup=" + (GetOpenMenuWindow() ? "1" : "0") + " sel=" + IntToStr(Edit->SelStart()) + "," +
                  IntToStr(Edit->SelLength()) + " focus=" + (focus ? focus->Name() : String("-"));
    if (line == Last) return;
    Last = line;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  TEdit* Edit = nullptr;
  TComboBox* Combo = nullptr;
  TListBox* List = nullptr;
  TCheckListBox* CheckList = nullptr;
  TCheckBox* AutoCommit = nullptr;
  TRadioButton* First = nullptr;
  TRadioButton* Second = nullptr;
  TEdit* Upper = nullptr;
  int Copies = 0;
  bool InMenu = false;
  String Last;
};

}  // namespace

int main(int argc, char** argv) {
  InitParams(argc, argv);
  if (GetWindowBackendName() != "qt") {
    std::fprintf(stderr, "platform_window_check needs a display (run it under xvfb-run).\n");
    return 2;
  }
  InitApplication();
  Application->SetTitle("Platform Check");
  auto* form = new TCheckForm(Application);
  Application->SetMainForm(form);
  form->Show();
  Application->ProcessMessages();
  form->PrintRects();
  Application->Run();
  delete Application;
  delete Screen;
  Screen = nullptr;
  return 0;
}
