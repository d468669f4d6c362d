/*
 * Runs the window in which tables are placed, joined and turned into SQL. The area holds the boxes
 * and links, the grid holds the chosen columns, and Generate writes both as a statement into the
 * editor, whose text is then run, made a view or handed back to the caller. Model files store the
 * area and the grid but not the editor's text, so a loaded model has to be generated again. The
 * session must be set before a handler queries. Closing the window deletes the area and leaves the
 * editor.
 */
#include "querybuilder/ufrmVekORAQB.h"

#include <memory>

#include "codeedit/dcmemo.h"
#include "codeedit/dcparser.h"
#include "dbgrid/dxGrExptFile.h"
#include "platform/Resources.h"
#include "querybuilder/uOraTableAdd2.h"
#include "querybuilder/uTableList.h"
#include "querybuilder/uVekORAQBAbout.h"
#include "querybuilder/ufrmInput.h"

TfrmVekORAQB* frmVekORAQB = nullptr;

IMPLEMENT_CLASS(TfrmVekORAQB, p) {
  using T = TfrmVekORAQB;
  p.Field("QBBar", &T::QBBar);
  p.Field("btnDB", &T::btnDB);
  p.Field("edDatabase", &T::edDatabase);
  p.Field("ToolButton1", &T::ToolButton1);
  p.Field("btnNew", &T::btnNew);
  p.Field("BtnAddTable", &T::BtnAddTable);
  p.Field("BtnDeleteTable", &T::BtnDeleteTable);
  p.Field("ToolButton2", &T::ToolButton2);
  p.Field("btnOpen", &T::btnOpen);
  p.Field("btnSave", &T::btnSave);
  p.Field("ToolButton3", &T::ToolButton3);
  p.Field("btnPages", &T::btnPages);
  p.Field("ToolButton4", &T::ToolButton4);
  p.Field("btnSQL", &T::btnSQL);
  p.Field("btnResults", &T::btnResults);
  p.Field("ToolButton6", &T::ToolButton6);
  p.Field("btnSaveHTML", &T::btnSaveHTML);
  p.Field("BtnSaveXLS", &T::BtnSaveXLS);
  p.Field("ToolButton7", &T::ToolButton7);
  p.Field("BtnAutoJoin", &T::BtnAutoJoin);
  p.Field("BtnCreateView", &T::BtnCreateView);
  p.Field("ToolButton8", &T::ToolButton8);
  p.Field("btnAbout", &T::btnAbout);
  p.Field("ToolButton10", &T::ToolButton10);
  p.Field("ToolButton5", &T::ToolButton5);
  p.Field("ToolButton9", &T::ToolButton9);
  p.Field("QBArea", &T::QBArea);
  p.Field("HSplitter", &T::HSplitter);
  p.Field("Pages", &T::Pages);
  p.Field("tsColumns", &T::tsColumns);
  p.Field("tsSQL", &T::tsSQL);
  p.Field("tsResults", &T::tsResults);
  p.Field("QBGrid", &T::QBGrid);
  p.Field("MemoSQL", &T::MemoSQL);
  p.Field("ResQBGrid", &T::ResQBGrid);
  p.Field("dsResQuery", &T::dsResQuery);
  p.Field("StatusBar1", &T::StatusBar1);
  p.Field("DlgSave", &T::DlgSave);
  p.Field("DlgOpen", &T::DlgOpen);
  p.Field("DlgSaveRes", &T::DlgSaveRes);
  p.Field("qQBResQuery", &T::qQBResQuery);
  p.Field("qQBTableInfo", &T::qQBTableInfo);
  p.Field("qQBAutoJoin", &T::qQBAutoJoin);
  p.Field("qSchemaViews", &T::qSchemaViews);
  p.Field("qSchemaTables", &T::qSchemaTables);
  p.Field("qDefinedViews", &T::qDefinedViews);
  p.Field("qQBTableFields", &T::qQBTableFields);
  p.Field("qQBTable", &T::qQBTable);
  p.Field("SqlParser1", &T::SqlParser1);
  p.Field("ToolImages", &T::ToolImages);
  // The stored layout names its event handlers as text; these entries lead from the text to the
  // members.
  p.Method("btnNewClick", &T::btnNewClick);
  p.Method("btnPagesClick", &T::btnPagesClick);
  p.Method("BtnAddTableClick", &T::BtnAddTableClick);
  p.Method("BtnDeleteTableClick", &T::BtnDeleteTableClick);
  p.Method("btnOpenClick", &T::btnOpenClick);
  p.Method("btnSaveClick", &T::btnSaveClick);
  p.Method("btnSQLClick", &T::btnSQLClick);
  p.Method("btnResultsClick", &T::btnResultsClick);
  p.Method("btnSaveHTMLClick", &T::btnSaveHTMLClick);
  p.Method("BtnSaveXLSClick", &T::BtnSaveXLSClick);
  p.Method("BtnAutoJoinClick", &T::BtnAutoJoinClick);
  p.Method("BtnCreateViewClick", &T::BtnCreateViewClick);
  p.Method("btnAboutClick", &T::btnAboutClick);
  p.Method("ToolButton5Click", &T::ToolButton5Click);
  p.Method("ToolButton9Click", &T::ToolButton9Click);
  p.Method("FormClose", &T::FormClose);
}

TfrmVekORAQB::TfrmVekORAQB(TComponent* Owner) : TForm(Owner) {
  RegisterVekORAQBClasses();
  frmVekORAQB = this;
  FSchemas = new TStringList;
  InitInheritedComponent(this, inherited::StaticClass());
  // The toolbar's pictures come as one strip, which AddMasked cuts into images with fuchsia as the
  // transparent colour. This has to follow the layout load, which creates ToolImages.
  TBitmap strip;
  strip.LoadFromResourceName(HInstance, "QBTOOLBAR");
  ToolImages->AddMasked(&strip, clFuchsia);
}

TfrmVekORAQB::~TfrmVekORAQB() {
  if (frmVekORAQB == this) frmVekORAQB = nullptr;
  delete FSchemas;
}

void TfrmVekORAQB::SetSession(TOracleSession* session) {
  // All eight change together, so Session(), which asks only qQBResQuery, answers for each of
  // them.
  for (TOracleDataSet* q :
       {qQBResQuery, qQBTableInfo, qQBAutoJoin, qSchemaViews, qSchemaTables, qDefinedViews, qQBTableFields, qQBTable})
    q->SetSession(session);
}

void TfrmVekORAQB::FormClose(TObject*, TCloseAction&) {
  // The boxes and links go with the window; the editor keeps its text for the caller.
  delete QBArea;
  // The null tells btnNewClick that there is no area left to clear.
  QBArea = nullptr;
}

// ---------------------------------------------------------------------------
// Buttons

void TfrmVekORAQB::btnNewClick(TObject*) {
  if (QBArea) QBArea->ClearArea();
  MemoSQL->Lines()->Clear();
  // Closed before its text goes, so no rows of the old statement stay open; ExportResults then
  // finds nothing to export.
  qQBResQuery->Close();
  qQBResQuery->SQL()->Clear();
  Pages->SetActivePage(tsColumns);
  // A new model has no file to name its exports yet.
  FModelFile.clear();
}

void TfrmVekORAQB::btnPagesClick(TObject*) {
  // The button's own state decides, not the panel's, and the splitter goes with the pages since it
  // has nothing to size without them.
  bool shown = btnPages->Down();
  Pages->SetVisible(shown);
  HSplitter->SetVisible(shown);
}

TVekOraQBTable* TfrmVekORAQB::AddTable(const String& owner, const String& object) {
  // Boxes are told apart by "owner.object", so one object name under two owners gives two boxes. A
  // null answer means that the box was already there.
  if (QBArea->FindTable(owner + "." + object)) {
    ShowMessage(object + " already exists.");
    return nullptr;
  }
  // The new box starts 10 to the right of the rightmost edge: with boxes ending at 130 and 250 its
  // left is 260, with none it is 20.
  Integer right = 10;
  for (TVekOraQBTable* t : QBArea->Tables()) right = std::max(right, t->Left() + t->Width());
  return new TVekOraQBTable(QBArea, 10, right + 10, object, edDatabase->Text(), owner);
}

void TfrmVekORAQB::BtnAddTableClick(TObject*) {
  std::unique_ptr<TfrmOraAddTable> dlg(new TfrmOraAddTable(Application));
  // An empty list means that the names are still to be read. They are then kept with the window,
  // so a later Add Table does not query again.
  if (FSchemas->Count() == 0) {
    qQBTableInfo->Close();
    qQBTableInfo->SQL()->SetText("select * from all_users order by username");
    qQBTableInfo->Open();
    // Field 0 is USERNAME, the first column of ALL_USERS.
    for (qQBTableInfo->First(); !qQBTableInfo->Eof(); qQBTableInfo->Next())
      FSchemas->Add(qQBTableInfo->Fields()->Fields(0)->AsString());
  }
  dlg->Prepare(this);
  if (dlg->ShowModal() != mrOk) return;
  // Pairs each list with the owner of its ticked names, so one loop serves all three; the last
  // list has a fixed owner and not the chosen schema.
  struct Source {
    TCheckListBox* list;
    String owner;
  } sources[] = {{dlg->clbTableList, dlg->cbSchema->Text()},
                 {dlg->clbViewList, dlg->cbSchema->Text()},
                 {dlg->clbDefinedViewList, DefinedViewsOwner}};
  for (const Source& s : sources)
    for (Integer i = 0; i < s.list->Items()->Count(); ++i) {
      if (!s.list->Checked(i)) continue;
      // A table that cannot be added is named; the others ticked are still added.
      String object = s.list->Items()->Strings(i);
      try {
        AddTable(s.owner, object);
      } catch (const Exception& e) {
        Application->ShowException(Exception(object + " cannot be added: " + e.Message()));
      }
    }
}

void TfrmVekORAQB::BtnDeleteTableClick(TObject*) {
  std::unique_ptr<TfrmDeleteTable> dlg(new TfrmDeleteTable(Application));
  // The box travels as the item's object, so a ticked item leads back to it by pointer and not by
  // name.
  for (TVekOraQBTable* t : QBArea->Tables()) dlg->clbTables->Items()->AddObject(t->Name(), t);
  if (dlg->ShowModal() != mrOk) return;
  for (Integer i = dlg->clbTables->Items()->Count() - 1; i >= 0; --i) {
    if (!dlg->clbTables->Checked(i)) continue;
    auto* t = static_cast<TVekOraQBTable*>(dlg->clbTables->Items()->Objects(i));
    // What refers to the box goes before the box: first its grid columns, found by table name,
    // then its links, then its place in the area. Only after that can it be deleted.
    QBGrid->RemoveTableColumns(t->TableName());
    QBArea->UnlinkTable(t);
    QBArea->RemoveControl(t);
    delete t;
  }
  QBGrid->Invalidate();
}

void TfrmVekORAQB::BtnAutoJoinClick(TObject*) {
  // The names are copied so that the loops do not walk the area's own list while links are being
  // made; each box is looked up again by name.
  std::vector<String> names;
  for (TVekOraQBTable* t : QBArea->Tables()) names.push_back(t->TableName());
  // Drops the owner: "HR.JOBS" gives "JOBS", and a name without a dot stays whole.
  auto objectOf = [](const String& name) {
    auto dot = name.find('.');
    return dot == String::npos ? name : name.substr(dot + 1);
  };
  Screen->SetCursor(crHourGlass);
  try {
    // Each ordered pair is asked for, since ATABLE and BTABLE are separate variables of the query:
    // three boxes mean six runs. A table is not paired with itself.
    for (size_t i = 0; i < names.size(); ++i)
      for (size_t j = 0; j < names.size(); ++j) {
        if (i == j) continue;
        TVekOraQBTable* a = QBArea->FindTable(names[i]);
        TVekOraQBTable* b = QBArea->FindTable(names[j]);
        qQBAutoJoin->Close();
        qQBAutoJoin->SetVariable("ATABLE", objectOf(names[i]));
        qQBAutoJoin->SetVariable("BTABLE", objectOf(names[j]));
        qQBAutoJoin->Open();
        if (!a || !b) continue;
        TField* acol = qQBAutoJoin->FieldByName("ACOL");
        TField* bcol = qQBAutoJoin->FieldByName("BCOL");
        for (qQBAutoJoin->First(); !qQBAutoJoin->Eof(); qQBAutoJoin->Next()) {
          // A column of the same table name under another owner is not in the box.
          Integer ia = a->Lbx()->Items()->IndexOf(acol->AsString());
          Integer ib = b->Lbx()->Items()->IndexOf(bcol->AsString());
          if (ia >= 0 && ib >= 0) QBArea->CreateLink(a, b, ia, ib, false);
        }
      }
  } catch (...) {
    // The cursor belongs to the whole screen, so it is put back before the error goes on;
    // otherwise the hourglass would stay.
    Screen->SetCursor(crDefault);
    throw;
  }
  Screen->SetCursor(crDefault);
}

bool TfrmVekORAQB::Generate() {
  // On failure the caret and the active page stay as they are, and the false answer lets
  // BtnCreateViewClick stop.
  if (!GenerateQBSQL(QBArea, QBGrid, MemoSQL->Lines())) return false;
  // The statement is read from its first line.
  MemoSQL->Source()->SetCaret(0, 0);
  MemoSQL->SetTopLine(0);
  Pages->SetActivePage(tsSQL);
  return true;
}

void TfrmVekORAQB::btnSQLClick(TObject*) { Generate(); }

void TfrmVekORAQB::btnResultsClick(TObject*) {
  // Runs the editor's text as it stands, edits by hand included, and generates nothing anew. The
  // columns are built after Open, because they are made from the fields of the opened dataset.
  qQBResQuery->Close();
  qQBResQuery->SQL()->Clear();
  qQBResQuery->SQL()->Assign(MemoSQL->Lines());
  qQBResQuery->Open();
  BuildResultColumns();
  Pages->SetActivePage(tsResults);
}

void TfrmVekORAQB::ExportResults(bool html) {
  if (!qQBResQuery->Active()) {
    ShowMessage("Data is not selected. Run query.");
    return;
  }
  // One dialog serves both formats, so filter and extension are set at each call.
  DlgSaveRes->SetFilter(html ? "WebPage|*.htm" : "SpreadSheet|*.xls");
  DlgSaveRes->SetDefaultExt(html ? "HTM" : "XLS");
  if (!AskExportFileName(DlgSaveRes, QueryTitle(), html ? ".htm" : ".xls")) return;
  SaveResults(DlgSaveRes->FileName(), html);
}

String TfrmVekORAQB::QueryTitle() const {
  // The file name loses its path and extension: "C:\models\orders.txt" gives "orders". Without a
  // file, a title of blanks only counts as none, while any other title is returned untrimmed.
  if (!FModelFile.empty()) return ChangeFileExt(ExtractFileName(FModelFile), "");
  return Trim(FQueryTitle).empty() ? String("Query") : FQueryTitle;
}

void TfrmVekORAQB::btnSaveHTMLClick(TObject*) { ExportResults(true); }
void TfrmVekORAQB::BtnSaveXLSClick(TObject*) { ExportResults(false); }

namespace {
// A view name: an identifier, optionally after its owner's.
bool IsViewName(const String& name) {
  // Accepts a letter followed by letters, digits, "_", "$" or "#", 30 characters at most. The
  // casts matter: isalpha and isalnum are undefined for a negative char.
  auto ident = [](const String& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])))) return false;
    for (char c : s)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
    return s.size() <= 30;
  };
  // Splits at the first dot, so a second dot lands in the last part and fails there: "A.V1"
  // passes, "A.B.C" and ".V1" do not.
  auto dot = name.find('.');
  if (dot == String::npos) return ident(name);
  return ident(name.substr(0, dot)) && ident(name.substr(dot + 1));
}
}  // namespace

void TfrmVekORAQB::BtnCreateViewClick(TObject*) {
  // Stale text in the editor is no view of this model.
  if (!Generate()) return;
  String text = MemoSQL->GetText();
  if (Trim(text).empty()) return;
  std::unique_ptr<TfrmInput> dlg(new TfrmInput(Application));
  if (dlg->ShowModal() != mrOk) return;
  String name = Trim(dlg->edInputText->Text());
  if (!IsViewName(name)) {
    ShowMessage(dlg->edInputText->Text() + " is not a valid view name.");
    return;
  }
  qQBResQuery->Close();
  // The name is joined into the text because DDL takes no bind variable for an identifier; it goes
  // in unquoted, which is why IsViewName refuses blanks and quotes. OR REPLACE overwrites an
  // existing view of that name without asking.
  Session()->ExecSQL("CREATE OR REPLACE VIEW " + name + " AS " + text, true);
}

void TfrmVekORAQB::btnAboutClick(TObject*) {
  std::unique_ptr<TVekSQLQBAboutForm> about(new TVekSQLQBAboutForm(Application));
  about->ShowModal();
}

// ToolButton5 ends the modal run with mrCancel and ToolButton9 with mrOk; only the second makes
// RunQueryBuilder hand the text back.
void TfrmVekORAQB::ToolButton5Click(TObject*) { SetModalResult(mrCancel); }
void TfrmVekORAQB::ToolButton9Click(TObject*) { SetModalResult(mrOk); }

// ---------------------------------------------------------------------------
// Model files

namespace {
// SaveModel writes this as the first line and LoadModel wants it unchanged, so another text here
// would turn away the files already saved.
const char* const kQBFileMark = "# ROverive";

// The next field of a line: up to its "," or, at the last, its ";".
String GetToken(String& rest) {
  // Cuts the field and its separator off the front of rest: "10,20;" gives "10" and leaves "20;",
  // the next call gives "20" and leaves nothing. A comma wins over an earlier ";". With no
  // separator left the answer is empty and rest stays as it is.
  auto comma = rest.find(',');
  auto semi = rest.find(';');
  auto end = comma != String::npos ? comma : semi;
  if (end == String::npos) return "";
  String field = rest.substr(0, end);
  rest.erase(0, end + 1);
  return field;
}

// The next field that holds a name: a "," or ";" inside its double quotes is the name's.
String GetNameToken(String& rest) {
  // Each quote flips the state, so a doubled quote inside a name flips it twice and changes
  // nothing. A line "A,B",5; with its quotes gives the whole quoted name and leaves 5; for the
  // next call.
  bool quoted = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '"') quoted = !quoted;
    else if (!quoted && (rest[i] == ',' || rest[i] == ';')) {
      String field = rest.substr(0, i);
      rest.erase(0, i + 1);
      return field;
    }
  }
  // Reached when no separator lies outside quotes, as after a quote that is not closed; the plain
  // split then ignores the quotes.
  return GetToken(rest);
}
}  // namespace

void TfrmVekORAQB::SaveModel(const String& fileName) {
  TStringList lines;
  lines.Add(kQBFileMark);
  lines.Add("# Don't change this file !");
  lines.Add("[Database]");
  // LoadModel finds this line by its index, 3, and the first table at index 5, so the number of
  // lines written up to the tables must not change.
  lines.Add(edDatabase->Text() + ",1;");
  lines.Add("[Tables]");
  for (TVekOraQBTable* t : QBArea->Tables()) {
    // A box's Top and Left count from the visible part of the area. Adding the scroll positions
    // makes them independent of scrolling: Top 20 with the area scrolled by 100 is saved as 120.
    String line = QBSqlTableName(t->TableName()) + "," + t->Alias() + "," +
                  IntToStr(t->Top() + QBArea->VertScrollBar()->Position()) + "," +
                  IntToStr(t->Left() + QBArea->HorzScrollBar()->Position());
    // One tick per list item, by position and without the column's name, so a load relies on the
    // list having the same order.
    for (Integer i = 0; i < t->Lbx()->Items()->Count(); ++i) line += t->Lbx()->Checked(i) ? ",1" : ",0";
    lines.Add(line + ";");
  }
  lines.Add("[Links]");
  // A link stores its columns as indexes into the boxes' lists and names its tables, so the table
  // section has to come first for LoadModel to find the boxes.
  for (TVekOraQBLink* l : QBArea->Links())
    lines.Add(QBSqlTableName(l->Tbl1()->TableName()) + "," + IntToStr(l->FldN1()) + "," +
              QBSqlTableName(l->Tbl2()->TableName()) + "," + IntToStr(l->FldN2()) + "," + IntToStr(l->LinkOpt()) +
              "," + IntToStr(l->LinkType()) + ";");
  lines.Add("[Columns]");
  if (!QBGrid->isEmpty())
    for (Integer c = 1; c < QBGrid->ColCount(); ++c) {
      String line = IntToStr(c);
      // The cells follow in the order of the grid's rows, which makes that order part of the file
      // format.
      for (Integer r = 0; r < qbrCount; ++r) {
        String cell = QBGrid->Cell(c, TQBGridRow(r));
        // LoadModel reads these two cells with GetNameToken, which keeps a "," or ";" in a name
        // only between quotes.
        if (r == qbrField) cell = QBSqlName(cell);
        if (r == qbrTable) cell = QBSqlTableName(cell);
        line += "," + cell;
      }
      lines.Add(line + ";");
    }
  lines.Add("[End]");
  lines.SaveToFile(fileName);
  // Set after the write, since SaveToFile raises on failure and the old file name then stays.
  FModelFile = fileName;
}

void TfrmVekORAQB::LoadModel(const String& fileName) {
  TStringList lines;
  lines.LoadFromFile(fileName);
  // Tested before anything is cleared, so a file of another kind leaves the present model as it
  // is.
  if (lines.Count() == 0 || lines.Strings(0) != kQBFileMark) {
    ShowMessage("File " + fileName + " is not ROverive's query file.");
    return;
  }
  btnNewClick(this);
  // Has to follow btnNewClick, which clears the file name.
  FModelFile = fileName;
  Integer n = lines.Count();
  if (n > 3) {
    String rest = lines.Strings(3);
    // The area gets its database name before the boxes, because each box below is constructed with
    // it.
    QBArea->SetDatabaseName(GetToken(rest));
    // The number is not kept, but it must be one: StrToInt raises on other text.
    StrToInt(GetToken(rest));
  }
  // Index 4 is the heading of the tables, passed over without a test.
  Integer i = 5;
  for (; i < n && lines.Strings(i) != "[Links]"; ++i) {
    String rest = lines.Strings(i);
    // Names as SQL writes them; a file of names written bare is read as it stands.
    String table = QBPlainTableName(GetNameToken(rest));
    auto dot = table.find('.');
    String owner = dot == String::npos ? String() : table.substr(0, dot);
    String object = dot == String::npos ? table : table.substr(dot + 1);
    String alias = GetToken(rest);
    Integer top = StrToInt(GetToken(rest));
    Integer left = StrToInt(GetToken(rest));
    auto* box = new TVekOraQBTable(QBArea, top, left, object, QBArea->DatabaseName(), owner);
    box->SetAlias(alias);
    // The grid's columns have a section of their own further down; the ticks are set while the
    // list is marked as loading.
    box->Lbx()->SetLoading(true);
    for (Integer item = 0; item < box->Lbx()->Items()->Count(); ++item) {
      String tick = GetToken(rest);
      // A list with more items than the line has ticks, as after a column was added to the table,
      // keeps its further items as they are.
      if (!tick.empty()) box->Lbx()->SetChecked(item, StrToInt(tick) != 0);
    }
    box->Lbx()->SetLoading(false);
  }
  // The next heading was not found, so the file ends here and what was read so far stays.
  if (i >= n) return;
  // The increment steps over the heading at which the loop before stopped.
  for (++i; i < n && lines.Strings(i) != "[Columns]"; ++i) {
    String rest = lines.Strings(i);
    // All six fields are read before the boxes are tested, since each call takes its field off the
    // front of the line.
    TVekOraQBTable* a = QBArea->FindTable(QBPlainTableName(GetNameToken(rest)));
    Integer fld1 = StrToInt(GetToken(rest));
    TVekOraQBTable* b = QBArea->FindTable(QBPlainTableName(GetNameToken(rest)));
    Integer fld2 = StrToInt(GetToken(rest));
    Integer opt = StrToInt(GetToken(rest));
    Integer type = StrToInt(GetToken(rest));
    // A line naming a box that is not there, or a link already made, has nothing to set.
    TVekOraQBLink* link = a && b ? QBArea->CreateLink(a, b, fld1, fld2, true) : nullptr;
    if (!link) continue;
    link->SetLinkOpt(opt);
    link->SetLinkType(type);
  }
  if (i >= n) return;
  for (++i; i < n && lines.Strings(i) != "[End]"; ++i) {
    String rest = lines.Strings(i);
    Integer col = StrToInt(GetToken(rest));
    String field = QBPlainName(GetNameToken(rest));
    String table = QBPlainTableName(GetNameToken(rest));
    String alias = GetToken(rest);
    // Declarators are evaluated from left to right, so the fields are taken in the line's order.
    String fieldAlias = GetToken(rest), type = GetToken(rest), show = GetToken(rest);
    String constraint;
    // A condition holding "," (an IN set) keeps the last three fields after it.
    if (std::count(rest.begin(), rest.end(), ',') > 3) {
      // Three commas belong to the fields after the condition, so the third from the right ends
      // it. In "IN (1,2),Asc,,1;" there are four: cut stops behind ")", the condition is "IN
      // (1,2)" and "Asc,,1;" is left for the last three fields.
      size_t cut = rest.size();
      for (int k = 0; k < 3; ++k) cut = rest.rfind(',', cut - 1);
      constraint = rest.substr(0, cut);
      rest.erase(0, cut + 1);
    } else {
      constraint = GetToken(rest);
    }
    String sort = GetToken(rest), function = GetToken(rest), group = GetToken(rest);
    // The cells are set by the index that AddColumn answers, not by the number in the file.
    Integer c = QBGrid->AddColumn(col, field, alias, table, type);
    QBGrid->SetCell(c, qbrFieldAlias, fieldAlias);
    QBGrid->SetCell(c, qbrShow, show);
    QBGrid->SetCell(c, qbrConstraint, constraint);
    QBGrid->SetCell(c, qbrSort, sort);
    QBGrid->SetCell(c, qbrFunction, function);
    QBGrid->SetCell(c, qbrGroup, group);
  }
  QBGrid->Invalidate();
}

void TfrmVekORAQB::btnSaveClick(TObject*) {
  if (DlgSave->Execute()) SaveModel(DlgSave->FileName());
}

void TfrmVekORAQB::btnOpenClick(TObject*) {
  if (DlgOpen->Execute()) LoadModel(DlgOpen->FileName());
}

// ---------------------------------------------------------------------------

String TfrmVekORAQB::SQLText() const { return MemoSQL->GetText(); }
void TfrmVekORAQB::SetSQLText(const String& text) { MemoSQL->SetText(text); }

bool RunQueryBuilder(TOracleSession* session, String& sql, const String& title) {
  std::unique_ptr<TfrmVekORAQB> builder(new TfrmVekORAQB(Application));
  builder->SetSession(session);
  builder->SetQueryTitle(title);
  bool ok = builder->ShowModal() == mrOk;
  // The editor outlives the modal run, since FormClose deletes only the area. On any other result
  // the caller's sql stays unchanged.
  if (ok) sql = builder->MemoSQL->GetText();
  return ok;
}

void RegisterVekORAQBClasses() {
  // Called by the constructor ahead of the layout load, which can create only components whose
  // classes are registered.
  RegisterQBLibClasses();
  RegisterQBResultGridClasses();
  RegisterClasses({TfrmVekORAQB::StaticClass(), TToolBar::StaticClass(), TToolButton::StaticClass(),
                   TEdit::StaticClass(), TSplitter::StaticClass(), TPageControl::StaticClass(),
                   TTabSheet::StaticClass(), TDCMemo::StaticClass(), TDataSource::StaticClass(), TStatusBar::StaticClass(), TSaveDialog::StaticClass(),
                   TOpenDialog::StaticClass(), TOracleDataSet::StaticClass(), TSqlParser::StaticClass(),
                   TImageList::StaticClass()});
}
