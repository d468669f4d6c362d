// The desktop's clipboard between the program and others, for a script with
// xdotool and xclip: a window "Clipboard Check" with a memo that pastes text and
// a "Copy" button that copies the picture editor's picture, and the report
// designer's picture editor beside it, which pastes pictures. It writes a
// sample enhanced and Windows metafile into the folder given (sample.emf,
// sample.wmf), prints the screen rectangles of the memo, the button and the
// editor's picture box ("rect NAME left top width height"), then one line per
// change: "state text=MEMO TEXT picture=CLASS WIDTHxHEIGHT [KIND]" (bytes
// outside ASCII written \xHH; "-" for no picture; a metafile's kind "enhanced" or
// "windows").
#include <cstdio>
#include <fstream>

#include "platform/Clipbrd.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Modules.h"
#include "platform/StdCtrls.h"
#include "platform/WinApi.h"
#include "platform/tests/MetafileTestKit.h"
#include "reportdesigner/FR_GEdit.h"

namespace {

class TClipboardCheckForm : public TForm {
public:
  TClipboardCheckForm(TComponent* owner, TfrGEditorForm* editor) : TForm(owner), Editor(editor) {
    SetCaption("Clipboard Check");
    SetBounds(20, 20, 320, 200);
    Memo = new TMemo(this);
    Memo->SetName("Memo");
    Memo->SetParent(this);
    Memo->SetBounds(8, 8, 300, 120);
    Memo->SetText("");
    Copy = new TButton(this);
    Copy->SetName("Copy");
    Copy->SetParent(this);
    Copy->SetBounds(8, 136, 90, 25);
    Copy->SetCaption("Copy");
    Copy->OnClick = [this](TObject*) { Clipboard()->Assign(Editor->Image1->Picture()); };
    auto* timer = new TTimer(this);
    timer->SetInterval(50);
    timer->SetOnTimer([this](TObject*) { Report(); });
  }

  void PrintRects() {
    for (TControl* c : {static_cast<TControl*>(Memo), static_cast<TControl*>(Copy),
                        static_cast<TControl*>(Editor->PB1)}) {
      TPoint p = c->ClientToScreen({0, 0});
      std::printf("rect %s %d %d %d %d\n", c->Name().c_str(), p.X, p.Y, c->Width(), c->Height());
    }
    std::fflush(stdout);
  }

private:
  void Report() {
    String state = "state text=";
    for (char c : Memo->Text()) {
      auto b = static_cast<unsigned char>(c);
      state += b >= 32 && b < 127 ? String(1, c) : "\\x" + IntToHex(static_cast<Integer>(b), 2);
    }
    TPicture* p = Editor->Image1->Picture();
    state += " picture=";
    state += p->Graphic() ? p->Graphic()->ClassName() + " " + IntToStr(p->Width()) + "x" + IntToStr(p->Height())
                          : String("-");
    if (auto* m = dynamic_cast<TMetafile*>(p->Graphic())) state += m->Enhanced() ? " enhanced" : " windows";
    if (state == Last) return;
    Last = state;
    std::printf("%s\n", state.c_str());
    std::fflush(stdout);
  }

  TfrGEditorForm* Editor;
  TMemo* Memo = nullptr;
  TButton* Copy = nullptr;
  String Last;
};

void WriteSample(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  InitParams(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  WriteSample(folder + "/sample.emf", metafiletest::Sample(metafiletest::Kind::Enhanced));
  WriteSample(folder + "/sample.wmf", metafiletest::Sample(metafiletest::Kind::Placeable));
  InitApplication();
  Application->SetTitle("Clipboard Check");
  auto* editor = new TfrGEditorForm(Application);
  editor->SetPosition(poDesigned);
  editor->SetLeft(360);
  editor->SetTop(20);
  auto* form = new TClipboardCheckForm(Application, editor);
  Application->SetMainForm(form);
  form->Show();
  editor->Show();
  Application->ProcessMessages();
  form->PrintRects();
  Application->Run();
  delete Application;
  return 0;
}
