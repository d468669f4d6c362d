// The data grid in a real window over an editable table of the bundled
// client, for a script with xdotool. Over the database "db" as SCOTT it makes
// PEOPLE (ID, NAME, QTY; ten rows) and shows them in grid mode with the
// columns ID, NAME and QTY. At the start it prints the screen rectangles a
// script points at ("rect Cell.C.R left top width height" for column C of row
// R, "rect Header.C ..." for the headers), then one line per change:
// "state rec=ID ds=STATE editing=0|1 editor=TEXT cell=TEXT stored=NAME3,QTY3
// sort=NAME's sort first=ID of the first row" (stored: record 3 as a fresh
// query reads it from the table). Each change also saves the window as
// N-state.png in the folder given.
#include <cstdio>

#include "dbgrid/dxDBGrid.h"
#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

namespace {

const char* StateName(TDataSetState state) {
  switch (state) {
    case dsBrowse: return "browse";
    case dsEdit: return "edit";
    case dsInsert: return "insert";
    default: return "other";
  }
}

class TGridCheckForm : public TForm {
public:
  TGridCheckForm(TComponent* owner, TOracleSession* session, const String& shots)
      : TForm(owner), Session(session), Shots(shots) {
    SetCaption("Grid Check");
    SetBounds(40, 40, 420, 300);
    Font()->SetName("Arial");
    Font()->SetHeight(-13);
    Query = new TOracleDataSet(this);
    Query->SetSession(session);
    Query->SQL()->SetText("select p.ID, p.NAME, p.QTY, p.rowid from PEOPLE p order by p.ID");
    Source = new TDataSource(this);
    Source->SetDataSet(Query);
    Grid = new TdxDBGrid(this);
    Grid->SetParent(this);
    Grid->SetAlign(alClient);
    for (const char* field : {"ID", "NAME", "QTY"}) {
      auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
      column->SetFieldName(field);
      column->SetWidth(110);
    }
    Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoIndicator});
    Grid->SetOptionsEx(Grid->OptionsEx() + TdxDBGridOptionsEx{egoAutoSort});
    Grid->SetDataSource(Source);
    Stored = new TOracleQuery(this);
    Stored->SetSession(session);
    Stored->SQL()->SetText("select NAME, QTY from PEOPLE where ID = 3");
    auto* timer = new TTimer(this);
    timer->SetInterval(50);
    timer->SetOnTimer([this](TObject*) { Report(); });
  }

  void Open() { Query->Open(); }

  void PrintRects() {
    for (Integer c = 0; c < Grid->VisibleColumnCount(); c++) {
      for (Integer r = 0; r < 4 && r < Grid->Count(); r++) {
        TRect cell = Grid->GetCellRect(Grid->Items(r), c);
        TPoint p = Grid->ClientToScreen(cell.TopLeft());
        std::printf("rect Cell.%d.%d %d %d %d %d\n", c, r, p.X, p.Y, cell.Width(), cell.Height());
      }
      TRect cell = Grid->GetCellRect(Grid->Items(0), c);
      const Integer h = Grid->HeaderRowHeight();
      TPoint p = Grid->ClientToScreen(TPoint{cell.Left, Grid->GetRowsRect().Top - h});
      std::printf("rect Header.%d %d %d %d %d\n", c, p.X, p.Y, cell.Width(), h);
    }
    std::fflush(stdout);
  }

private:
  String State() {
    String stored;
    try {
      Stored->Execute();
      stored = Stored->FieldAsString(0) + "," + Stored->FieldAsString(1);
    } catch (const Exception& e) {
      stored = "error:" + e.Message();
    }
    const bool editing = Grid->State() == tlsEditing;
    String editor = editing && Grid->InplaceEditor() ? Grid->InplaceEditor()->GetEditingText() : String();
    String cell = Grid->FocusedNode() ? Grid->GetCellText(Grid->FocusedNode(), Grid->GetAbsoluteColumnIndex(Grid->FocusedColumn())) : String();
    return "state rec=" + Query->FieldByName("ID")->AsString() + " ds=" + StateName(Query->State()) +
           " editing=" + (editing ? "1" : "0") + " editor=" + editor + " cell=" + cell + " stored=" + stored +
           " sort=" + IntToStr(static_cast<Integer>(Grid->DBColumns(1)->Sorted())) +
           " first=" + (Grid->Count() > 0 ? Grid->GetCellText(Grid->Items(0), 0) : String());
  }
  void Report() {
    String s = State();
    if (s == Last) return;
    Last = s;
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
    if (!Shots.empty()) {
      UpdateWindow(Handle());
      SaveWindowToPng(Handle(), (Shots + "/" + IntToStr(++Shot) + "-state.png").c_str());
    }
  }
  TOracleSession* Session;
  String Shots, Last;
  int Shot = 0;
  TOracleDataSet* Query = nullptr;
  TOracleQuery* Stored = nullptr;
  TDataSource* Source = nullptr;
  TdxDBGrid* Grid = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  InitParams(argc, argv);
  InitApplication();
  Application->SetTitle("Grid Check");
  auto* session = new TOracleSession(Application);
  session->SetLogonUsername("scott/tiger@db");
  session->LogOn();
  session->ExecSQL("create table PEOPLE (ID NUMBER(4), NAME VARCHAR2(20), QTY NUMBER(6))", false);
  const char* names[] = {"smith", "jones", "brown", "adams", "clark", "baker", "ford", "king", "scott", "ward"};
  for (int i = 0; i < 10; i++)
    session->ExecSQL(Format("insert into PEOPLE values (%d, '%s', %d)", i + 1, names[i], (i + 1) * 10), false);
  session->Commit();
  auto* form = new TGridCheckForm(Application, session, argc > 1 ? String(argv[1]) : String());
  Application->SetMainForm(form);
  form->Show();
  form->Open();
  Application->ProcessMessages();
  form->PrintRects();
  Application->Run();
  delete Application;
  return 0;
}
