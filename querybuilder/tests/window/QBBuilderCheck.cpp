// The builder's window in a real window, for a script with xdotool. Over the
// database VELTRANE as QORVEX it shows the window and prints the screen
// rectangles of what a script points at ("rect NAME left top width height":
// the tool buttons by name, each box's items as TABLE.COLUMN, again whenever
// the boxes change), then one line per change: "state boxes=... links=...
// grid=... page=... sql=LINE|LINE...". Add Table ticks the tables of the next
// entry of QB_ADD ("A,B;C,D,E"). After each change it saves the window's
// pixels as N-state.png in the folder given.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Forms.h"
#include "platform/Modules.h"
#include "querybuilder/uOraTableAdd2.h"
#include "querybuilder/ufrmVekORAQB.h"

namespace {

class TWatcher : public TComponent {
public:
  TWatcher(TfrmVekORAQB* w, const String& shots) : TComponent(w), W(w), Shots(shots) {
    auto* timer = new TTimer(this);
    timer->SetInterval(50);
    timer->SetOnTimer([this](TObject*) { Report(); });
  }

private:
  void PrintRects() {
    for (Integer i = 0; i < W->QBBar->ControlCount(); ++i) {
      TControl* c = W->QBBar->Controls(i);
      TPoint p = c->ClientToScreen({0, 0});
      std::printf("rect %s %d %d %d %d\n", c->Name().c_str(), p.X, p.Y, c->Width(), c->Height());
    }
    for (TVekOraQBTable* t : W->QBArea->Tables())
      for (Integer i = 0; i < t->Lbx()->Items()->Count(); ++i) {
        TRect r = t->Lbx()->ItemRect(i);
        TPoint p = t->Lbx()->ClientToScreen(r.TopLeft());
        std::printf("rect %s.%s %d %d %d %d\n", t->Name().c_str(), t->Lbx()->Items()->Strings(i).c_str(), p.X, p.Y,
                    r.Width(), r.Height());
      }
  }
  void Report() {
    String boxes, links, grid, sql;
    for (TVekOraQBTable* t : W->QBArea->Tables()) boxes += (boxes.empty() ? "" : ",") + t->Name();
    for (TVekOraQBLink* l : W->QBArea->Links())
      links += (links.empty() ? "" : ",") + l->Tbl1()->Name() + "." + l->FldNam1() + "-" + l->Tbl2()->Name() + "." +
               l->FldNam2() + "/" + IntToStr(l->LinkOpt()) + IntToStr(l->LinkType());
    for (Integer c = 1; c < W->QBGrid->ColCount() && !W->QBGrid->isEmpty(); ++c)
      grid += (c > 1 ? "," : "") + W->QBGrid->Cell(c, qbrField);
    TStringList lines;
    lines.SetText(W->SQLText());
    for (Integer i = 0; i < lines.Count(); ++i) sql += (i ? "|" : "") + lines.Strings(i);
    String page = W->Pages->ActivePage() ? W->Pages->ActivePage()->Caption() : String();
    if (boxes != LastBoxes) {
      LastBoxes = boxes;
      PrintRects();
    }
    String s = "state boxes=" + boxes + " links=" + links + " grid=" + grid + " page=" + page + " sql=" + sql;
    if (s == Last) return;
    Last = s;
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
    if (!Shots.empty() && !GetCapture()) {
      UpdateWindow(W->Handle());
      SaveWindowToPng(W->Handle(), (Shots + "/" + IntToStr(++Shot) + "-state.png").c_str());
    }
  }
  TfrmVekORAQB* W;
  String Shots, Last, LastBoxes = "-";
  int Shot = 0;
};

}  // namespace

int main(int argc, char** argv) {
  InitParams(argc, argv);
  InitApplication();
  Application->SetTitle("Query Builder Check");
  auto* session = new TOracleSession(Application);
  session->SetLogonUsername("QORVEX");
  session->SetLogonPassword("QORVEX");
  session->SetLogonDatabase("VELTRANE");
  session->LogOn();
  // The tables of each Add Table, ";" between the uses.
  std::vector<String> adds;
  String all = std::getenv("QB_ADD") ? std::getenv("QB_ADD") : "";
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(';', start);
    if (end == String::npos) end = all.size();
    adds.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  size_t next = 0;
  SetModalFormHook<TfrmOraAddTable>([&](TfrmOraAddTable* f) {
    f->cbSchema->SetItemIndex(f->cbSchema->Items()->IndexOf("QORVEX"));
    f->cbSchemaChange(nullptr);
    TStringList names;
    names.SetCommaText(next < adds.size() ? adds[next++] : String());
    for (Integer i = 0; i < names.Count(); ++i) {
      Integer at = f->clbTableList->Items()->IndexOf(names.Strings(i));
      if (at >= 0) f->clbTableList->SetChecked(at, true);
    }
    return mrOk;
  });
  auto* w = new TfrmVekORAQB(Application);
  w->SetSession(session);
  new TWatcher(w, argc > 1 ? String(argv[1]) : String());
  Application->SetMainForm(w);
  w->Show();
  Application->Run();
  delete Application;
  return 0;
}
