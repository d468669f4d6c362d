// The builder's area and field grid in a real window, for a script with
// xdotool. Over the database "db" as SCOTT it shows EMP and DEPT above the
// grid and prints, at the start, the screen rectangles of what a script
// points at ("rect NAME left top width height": the items as EMP.1, the
// caption bars as EMP.caption, the grid's cells as Grid.C.R), then one line
// per change: "state links=... emp=LEFT,TOP follows=0|1 grid=F1,F2,...
// ticked=... dialog=CAPTION:FIELD,TABLE,ALIAS,TYPE" (follows: every link is placed for where its boxes are). After
// each change it saves the window's pixels as N-state.png in the folder given.
#include <cstdio>

#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "platform/Forms.h"
#include "platform/Modules.h"
#include "querybuilder/uOraFldProps.h"
#include "querybuilder/uVekORAQBLib.h"

namespace {

class TQBCheckForm : public TForm {
public:
  TQBCheckForm(TComponent* owner, TOracleSession* session, const String& shots) : TForm(owner), Shots(shots) {
    SetCaption("QB Check");
    SetBounds(30, 30, 600, 480);
    Area = new TVekOraQBArea(this);
    Area->SetParent(this);
    Area->SetAlign(alClient);
    Area->SetColor(clTeal);
    Grid = new TVekOraQBGrid(this);
    Grid->SetParent(this);
    Grid->SetHeight(180);
    Grid->SetAlign(alBottom);
    Grid->SetDefaultRowHeight(16);
    Area->SetQBGrid(Grid);
    Grid->SetQBArea(Area);
    auto* fields = new TOracleDataSet(this);
    fields->SetSession(session);
    fields->SQL()->SetText(
        "select COLUMN_NAME Name, DATA_TYPE Type from SYS.ALL_TAB_COLUMNS where OWNER = :OwnerName and "
        "TABLE_NAME = :ObjName order by COLUMN_ID");
    Area->SetQTableFields(fields);
    auto* timer = new TTimer(this);
    timer->SetInterval(50);
    timer->SetOnTimer([this](TObject*) { Report(); });
  }

  void Populate() {
    Emp = new TVekOraQBTable(Area, 10, 20, "EMP", "PRODUCTION", "SCOTT");
    Dept = new TVekOraQBTable(Area, 10, 190, "DEPT", "PRODUCTION", "SCOTT");
    Emp->Lbx()->SetItemIndex(0);
    Emp->Lbx()->SetChecked(0, true);
    Emp->Lbx()->ColumnTicked(nullptr);
    Emp->Lbx()->SetItemIndex(-1);
  }

  void PrintRects() {
    for (TVekOraQBTable* t : {Emp, Dept}) {
      TPoint c = t->CaptionPanel()->ClientToScreen({0, 0});
      std::printf("rect %s.caption %d %d %d %d\n", t->Name().c_str(), c.X, c.Y, t->CaptionPanel()->Width(),
                  t->CaptionPanel()->Height());
      for (Integer i = 0; i < t->Lbx()->Items()->Count(); ++i) {
        TRect r = t->Lbx()->ItemRect(i);
        TPoint p = t->Lbx()->ClientToScreen(r.TopLeft());
        std::printf("rect %s.%d %d %d %d %d\n", t->Name().c_str(), i, p.X, p.Y, r.Width(), r.Height());
      }
    }
    for (Integer c = 0; c < 4; ++c) {
      TRect r = Grid->CellRect(c, 2);
      TPoint p = Grid->ClientToScreen(r.TopLeft());
      std::printf("rect Grid.%d.2 %d %d %d %d\n", c, p.X, p.Y, r.Width(), r.Height());
    }
    std::fflush(stdout);
  }

private:
  String State() {
    String links;
    bool follows = true;
    for (TVekOraQBLink* l : Area->Links()) {
      links += (links.empty() ? "" : ";") + l->Tbl1()->Name() + ":" + IntToStr(l->FldN1()) + "-" + l->Tbl2()->Name() +
               ":" + IntToStr(l->FldN2()) + "/" + IntToStr(l->Tbl1()->Lbx()->LinkMark(l->FldN1())) +
               IntToStr(l->Tbl2()->Lbx()->LinkMark(l->FldN2()));
      // Placed for where the boxes are now.
      TVekOraQBTable *a = l->Tbl1(), *b = l->Tbl2();
      TQBLinkPlace pl = QBLinkPlacement(a == b, a->Left(), a->Width(), b->Left(), b->Width(), a->ColumnY(l->FldN1()),
                                        b->ColumnY(l->FldN2()), l->HorzCase());
      follows = follows && l->BoundsRect() == TRect{pl.X0, pl.Top, pl.X1, pl.Bottom};
    }
    String grid;
    for (Integer c = 1; c < Grid->ColCount() && !Grid->isEmpty(); ++c)
      grid += (c > 1 ? "," : "") + Grid->Cell(c, qbrField);
    String ticked;
    for (TVekOraQBTable* t : {Emp, Dept})
      for (Integer i = 0; i < t->Lbx()->Items()->Count(); ++i)
        if (t->Lbx()->Checked(i)) ticked += (ticked.empty() ? "" : ",") + t->Name() + "." + IntToStr(i);
    String dialog;
    if (frmOraFldProps && frmOraFldProps->Visible())
      dialog = frmOraFldProps->Caption() + ":" + frmOraFldProps->edFieldName->Text() + "," +
               frmOraFldProps->edTableName->Text() + "," + frmOraFldProps->edTableAlias->Text() + "," +
               frmOraFldProps->edFieldType->Text();
    return "state links=" + links + " emp=" + IntToStr(Emp->Left()) + "," + IntToStr(Emp->Top()) +
           " follows=" + (follows ? "1" : "0") + " grid=" + grid + " ticked=" + ticked + " capture=" +
           (GetCapture() ? "1" : "0") + " dialog=" + dialog;
  }
  void Report() {
    String s = State();
    if (s == Last) return;
    Last = s;
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
    if (!Shots.empty() && !GetCapture()) {
      // The dialog when it is up, else the form.
      TForm* f = frmOraFldProps && frmOraFldProps->Visible() ? static_cast<TForm*>(frmOraFldProps) : this;
      UpdateWindow(f->Handle());
      SaveWindowToPng(f->Handle(), (Shots + "/" + IntToStr(++Shot) + "-state.png").c_str());
    }
  }
  String Shots, Last;
  int Shot = 0;
  TVekOraQBArea* Area = nullptr;
  TVekOraQBGrid* Grid = nullptr;
  TVekOraQBTable* Emp = nullptr;
  TVekOraQBTable* Dept = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  InitParams(argc, argv);
  InitApplication();
  Application->SetTitle("QB Check");
  auto* session = new TOracleSession(Application);
  session->SetLogonUsername("scott/tiger@db");
  session->LogOn();
  session->ExecSQL(
      "create table EMP (EMPNO NUMBER(4), ENAME VARCHAR2(10), JOB VARCHAR2(9), MGR NUMBER(4), HIREDATE DATE, "
      "SAL NUMBER(7,2), COMM NUMBER(7,2), DEPTNO NUMBER(2))",
      false);
  session->ExecSQL("create table DEPT (DEPTNO NUMBER(2), DNAME VARCHAR2(14), LOC VARCHAR2(13))", false);
  auto* form = new TQBCheckForm(Application, session, argc > 1 ? String(argv[1]) : String());
  Application->SetMainForm(form);
  form->Show();
  form->Populate();
  Application->ProcessMessages();
  form->PrintRects();
  Application->Run();
  delete Application;
  return 0;
}
