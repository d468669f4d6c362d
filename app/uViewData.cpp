#include "app/uViewData.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/AppImages.h"
#include "dbgrid/dxDBGrid.h"
#include "dbgrid/dxGrClms.h"
#include "dbgrid/dxGrExptFile.h"
#include "app/uMultiChoice.h"
#include "app/uQParams.h"
#include "app/ufrmFilter.h"
#include "platform/Registry.h"
#include "platform/ShellApi.h"
#include "platform/SysUtils.h"
#include "report/FR_Class.h"
#include "report/FR_DBSet.h"
#include "reportdesigner/FR_Desgn.h"
#include "toolkit/dcsystem.h"

TfrmChild* frmChild = nullptr;
TDataWindowHost* DataWindowHost = nullptr;

IMPLEMENT_CLASS(TfrmChild, p) {
  using T = TfrmChild;
  p.Field("Panel4", &T::Panel4);
  p.Field("ToolBar1", &T::ToolBar1);
  p.Field("btnFilter", &T::btnFilter);
  p.Field("btnFilterClear", &T::btnFilterClear);
  p.Field("btnRunReport", &T::btnRunReport);
  p.Field("btnDesignReport", &T::btnDesignReport);
  p.Field("btnCustomize", &T::btnCustomize);
  p.Field("btnSaveXLS", &T::btnSaveXLS);
  p.Field("btnSaveHTM", &T::btnSaveHTM);
  p.Field("OracleNavigator1", &T::OracleNavigator1);
  p.Field("BtnClose", &T::BtnClose);
  p.Field("lbParent", &T::lbParent);
  p.Field("dxDBGrid1", &T::dxDBGrid1);
  p.Field("pnlErrorMsg", &T::pnlErrorMsg);
  p.Field("qRun", &T::qRun);
  p.Field("dsRun", &T::dsRun);
  p.Field("ChildSession", &T::ChildSession);
  p.Field("qScript", &T::qScript);
  p.Field("SaveDialog1", &T::SaveDialog1);
  p.Field("ImageList1", &T::ImageList1);
  p.Field("frReport1", &T::frReport1);
  p.Field("dsThisView", &T::dsThisView);
  p.Field("frDesigner1", &T::frDesigner1);
  p.Method("FormCreate", &T::FormCreate);
  p.Method("FormActivate", &T::FormActivate);
  p.Method("FormClose", &T::FormClose);
  p.Method("BtnCloseClick", &T::BtnCloseClick);
  p.Method("dxDBGrid1DblClick", &T::dxDBGrid1DblClick);
  p.Method("btnFilterClick", &T::btnFilterClick);
  p.Method("btnFilterClearClick", &T::btnFilterClearClick);
  p.Method("btnSaveXLSClick", &T::btnSaveXLSClick);
  p.Method("btnSaveHTMClick", &T::btnSaveHTMClick);
  p.Method("btnCustomizeClick", &T::btnCustomizeClick);
  p.Method("btnRunReportClick", &T::btnRunReportClick);
  p.Method("btnDesignReportClick", &T::btnDesignReportClick);
}

// The data window's side of binding: its own period, query and panel, and no
// "%%" after LIKE_ values.
class TChildBinding : public TBindingHost {
public:
  explicit TChildBinding(TfrmChild* Child) : C(Child) {}
  TDateTime StartDate() override { return C->StartDate; }
  TDateTime EndDate() override { return C->EndDate; }
  TPanel* StatusPanel() override { return C->pnlErrorMsg; }
  TOracleQuery* ScriptQuery() override { return C->qScript; }
  bool LikeWildcard() override { return false; }
  Integer LookupNodeId() override { return C->FLookupNode; }
  TOracleSession* LookupSession() override { return DataWindowHost ? DataWindowHost->MainSession() : C->ChildSession; }

private:
  TfrmChild* C;
};

TfrmChild::TfrmChild(TComponent* Owner) : TForm(Owner), FBinding(std::make_unique<TChildBinding>(this)) {
  RegisterViewDataClasses();
  frmChild = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmChild::~TfrmChild() {
  if (frmChild == this) frmChild = nullptr;
}

void TfrmChild::FormCreate(TObject* Sender) {
  AddDataWindowImages(ImageList1);
  qRun->BeforeQBE = [this](TOracleDataSet*) { ShowExampleRow(true); };
  qRun->AfterQBE = [this](TOracleDataSet*) { ShowExampleRow(false); };
  qRun->OnCancelQBE = [this](TOracleDataSet*, bool&) { ShowExampleRow(false); };
}

void TfrmChild::ShowExampleRow(bool Up) {
  if (Up == FExample.Up) return;
  TdxDBGridOptions Options = dxDBGrid1->Options();
  if (Up) {
    FExample.Editing = Options.Contains(egoEditing);
    FExample.RowSelect = Options.Contains(egoRowSelect);
    FExample.CancelOnExit = Options.Contains(egoCancelOnExit);
    // Values are typed into the example's cells, and the row stays when the
    // focus or the mouse moves on, unchanged or not.
    Options = Options + TdxDBGridOptions{egoEditing} - TdxDBGridOptions{egoRowSelect, egoCancelOnExit};
  } else {
    for (auto [Kept, Option] : {std::pair{FExample.Editing, egoEditing}, std::pair{FExample.RowSelect, egoRowSelect},
                                std::pair{FExample.CancelOnExit, egoCancelOnExit}})
      Options = Kept ? Options + TdxDBGridOptions{Option} : Options - TdxDBGridOptions{Option};
  }
  FExample.Up = Up;
  dxDBGrid1->SetOptions(Options);
  if (Up && dxDBGrid1->CanFocus()) dxDBGrid1->SetFocus();
}

bool TfrmChild::BindVariables(TBindTarget Target, const String& SQL, Integer NodeId) {
  FLookupNode = NodeId;
  return ::BindVariables(*FBinding, Target, SQL);
}

void TfrmChild::RunScript(const String& Script, Integer NodeId) {
  FLookupNode = NodeId;
  ::RunScript(*FBinding, Script);
}

void TfrmChild::ConnectLike(TOracleSession* Main) {
  ChildSession->SetLogonDatabase(Main->LogonDatabase());
  ChildSession->SetLogonUsername(Main->LogonUsername());
  ChildSession->SetLogonPassword(Main->LogonPassword());
  ChildSession->SetConnected(true);
}

void TfrmChild::FormActivate(TObject* Sender) {
  if (!DataWindowHost) return;
  TOracleDataSet* Children = DataWindowHost->ChildNodes();
  Children->Close();
  Children->SetVariable("CHILD", RecordID);
  Children->SetVariable("UGROUP", UserGroup);
  Children->Open();
  if (Children->IsEmpty()) return;
  if (Screen->Cursors(DrillDownCursor) == Screen->Cursors(crDefault))
    Screen->SetCursors(DrillDownCursor, LoadCursor(HINSTANCE(nullptr), "CRDRILLDOWN"));
  dxDBGrid1->SetCursor(DrillDownCursor);
}

void TfrmChild::DoEnter() {
  TForm::DoEnter();
  if (Parent()) FormActivate(this);
}

void TfrmChild::FormClose(TObject* Sender, TCloseAction& Action) { Action = caFree; }

void TfrmChild::BtnCloseClick(TObject* Sender) {
  ChildSession->SetConnected(false);
  SetAlign(alNone);
  Hide();
  TWinControl* Page = Parent();
  SetParent(nullptr);
  if (DataWindowHost)
    if (auto* Tab = dynamic_cast<TTabSheet*>(Page)) DataWindowHost->RemoveChildTab(Tab);
  Close();
}

void TfrmChild::btnFilterClick(TObject* Sender) {
  if (!frmFilter) new TfrmFilter(Application);
  // The conditions belong to the dataset last filtered: another window's go.
  if (frmFilter->FilterDataSet() != qRun) frmFilter->sBtnClear->Click();
  frmFilter->SetFilterDataSet(qRun);
  frmFilter->Show();
}

void TfrmChild::btnFilterClearClick(TObject* Sender) {
  if (frmFilter) frmFilter->sBtnClear->Click();
  qRun->SetFilter("");
  qRun->SetFiltered(false);
}

bool TfrmChild::AskExportFile(const String& Ext) {
  return AskExportFileName(SaveDialog1, Trim(Description).empty() ? Name() : Description, Ext);
}

namespace {
// While an export walks the rows, fetching those the window has not read yet, the status panel
// counts them; afterwards it shows what it showed before.
class TExportProgress : public TObject {
public:
  TExportProgress(TdxDBGrid* Grid, TBindingHost& Host) : FGrid(Grid), FHost(Host) {
    FBefore = Host.StatusPanel()->Caption();
    Grid->OnExportProgress = TdxExportProgressEvent(this, &TExportProgress::Tell);
  }
  ~TExportProgress() override {
    FGrid->OnExportProgress = {};
    Tell(nullptr, 0, true);
  }
  void Tell(TObject*, Integer Rows, bool Done) {
    if (Done) {
      if (FShown) FHost.ShowStatus(FBefore);
      FShown = false;
      return;
    }
    FShown = true;
    FHost.ShowStatus("Exporting the rows: " + FormatFloat("#,##0", Rows) + " ...");
    // The count runs outside the message loop: a peek lets the desktop take the new pixels and
    // the busy cursor, and hands no input to any window.
    MSG Pending;
    PeekMessage(&Pending, nullptr, 0, 0, PM_NOREMOVE);
  }

private:
  TdxDBGrid* FGrid;
  TBindingHost& FHost;
  String FBefore;
  bool FShown = false;
};
}  // namespace

// Export errors reach the user as the box of the exception.
void TfrmChild::btnSaveXLSClick(TObject* Sender) {
  if (!AskExportFile(".xls")) return;
  TExportProgress Progress(dxDBGrid1, *FBinding);
  dxDBGrid1->SaveToXLS(SaveDialog1->FileName(), true);
}

void TfrmChild::btnSaveHTMClick(TObject* Sender) {
  if (!AskExportFile(".htm")) return;
  TExportProgress Progress(dxDBGrid1, *FBinding);
  dxDBGrid1->SaveToHTML(SaveDialog1->FileName(), true);
}

void TfrmChild::btnCustomizeClick(TObject* Sender) { dxDBGrid1->ColumnsCustomize(); }

String TfrmChild::ReportFileName() const {
  return (DataWindowHost ? DataWindowHost->ReportDir() : String()) + Name() + ".frf";
}

namespace {
// A fetched number as the child's SQL reads it back to the same value: the
// grid's fifteen digits would turn a sixteen-digit key into another number.
// Beyond 2^53 a whole number is no longer the stored one, and keeps its text.
String DrillNumberText(TField* F) {
  const double V = F->AsFloat();
  const String Shown = F->AsString();
  Extended Back = 0;
  if (!std::isfinite(V) || (std::fabs(V) >= 9007199254740992.0 && V == std::trunc(V)) ||
      (TryStrToFloat(Shown, Back) && Back == V))
    return Shown;
  // The shortest text that reads back as V.
  char Buf[32];
  const std::to_chars_result R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return R.ec == std::errc() ? String(Buf, R.ptr) : Shown;
}

String UnreadableText(const String& File, const String& Why) {
  return "The report file " + File + " could not be read: " + Why;
}

// Nothing can be read from it nor saved in its place.
String FolderText(const String& File) {
  return "The report file " + File + " is a folder, not a file. Move or rename the folder to make room for the " +
         "report file.";
}

String Counted(Integer N, const String& One) { return IntToStr(N) + " " + One + (N == 1 ? "" : "s"); }

// What a report file cut short still gave.
Integer ObjectCount(const TfrReport* Report) {
  Integer Objects = 0;
  for (Integer I = 0; I < Report->Pages->Count(); ++I) Objects += (*Report->Pages)[I]->Count();
  return Objects;
}

String EndedEarlyText(const String& File, const TfrReport* Report) {
  // The dictionary's variables come last but one: a cut in its later lists keeps them.
  const bool Variables = Report->Dictionary->Variables.Count() > 0;
  return "The report file " + File + " ends early: it was cut short. What came before the cut was kept (" +
         Counted(Report->Pages->Count(), "page") + " and " + Counted(ObjectCount(Report), "object") +
         (Variables ? String(", and the variables") : String()) + "); the rest of the report" +
         (Variables ? String() : String(", its variables among it,")) + " is missing.";
}

// What a damaged report file still gave, or one cut short.
String KeptText(const String& File, const TfrReport* Report) {
  if (!Report->Damaged) return EndedEarlyText(File, Report);
  return "The report file " + File + " is damaged. What of it could be read whole was kept (" +
         Counted(Report->Pages->Count(), "page") + " and " + Counted(ObjectCount(Report), "object") +
         "); what could not be read is missing.";
}
}  // namespace

void TfrmChild::btnRunReportClick(TObject* Sender) {
  pnlErrorMsg->SetCaption("");
  const String File = ReportFileName();
  try {
    if (DirectoryExists(File)) throw Exception(FolderText(File));
    // Without a file nothing shows, even with an older report still loaded;
    // the status line says what was looked for.
    bool Found = false;
    try {
      Found = frReport1->LoadFromFileChecked(File);
    } catch (const Exception& E) {
      throw Exception(UnreadableText(File, E.Message()));
    }
    if (!Found) {
      pnlErrorMsg->SetCaption("There is no report file " + File + "; Design Report makes it.");
      return;
    }
    if (frReport1->EndedEarly || frReport1->Damaged)
      MessageDlg(KeptText(File, frReport1) + "\n\nThe report shows what was kept.", mtWarning, {mbOK});
    // Printed to a file, the report is offered under the node's name, as exports are.
    frReport1->DocumentName = Description;
    // The report walks the rows: the user's row and the grid come back as they were, whatever
    // the report did, before the preview shows.
    dxDBGrid1->WalkDataSet([this] { frReport1->PrepareReport(); });
    if (ErrorFlag) {
      frReport1->EMFPages->Clear();
      throw Exception(ErrorStr);
    }
    if (!frStopped) frReport1->ShowPreparedReport();
  } catch (const Exception& E) {
    // A box, as Design Report's: the status line would cut a long reason.
    MessageDlg(E.Message(), mtError, {mbOK});
  }
}

void TfrmChild::btnDesignReportClick(TObject* Sender) {
  const String File = ReportFileName();
  // Nothing designed could be saved there: said before any work is done.
  if (DirectoryExists(File)) {
    MessageDlg(FolderText(File), mtError, {mbOK});
    return;
  }
  // A missing file leaves the report as it was. Either way the designer works
  // on this window's file, so its own save goes there rather than asking
  // where an untitled report goes.
  String ReadError;
  bool Cut = false;
  try {
    Cut = frReport1->LoadFromFileChecked(File) && (frReport1->EndedEarly || frReport1->Damaged);
  } catch (const EFOpenError& E) {
    // Not a byte of it could be read (nor kept aside): the designer does not open on it.
    MessageDlg(UnreadableText(File, E.Message()), mtError, {mbOK});
    return;
  } catch (const Exception& E) {
    ReadError = E.Message();
    frReport1->Clear();
    frReport1->Pages->Add();
  }
  frReport1->FileName = File;
  frReport1->DocumentName = Description;
  if (!ReadError.empty() || Cut) {
    // The file that does not read (or not whole) is copied aside before
    // anything can write over it, and the author hears of it before the
    // designer opens.
    const String Backup = GetBackupFileName(File);
    try {
      TFileStream In(File, fmOpenRead | fmShareDenyWrite);
      SaveFileSafely(Backup, [&](TStream* Out) {
        if (In.Size() > 0) Out->CopyFrom(&In, In.Size());
      });
    } catch (const Exception& E) {
      throw Exception("Cannot keep " + File + " as " + Backup + ": " + E.Message());
    }
    const String What = ReadError.empty() ? KeptText(File, frReport1) + "\n\nThe designer opens what was kept."
                                          : UnreadableText(File, ReadError) + "\n\nThe designer opens an empty report.";
    MessageDlg(What + " Saving it replaces the file; the old one is kept as " + Backup + ".", mtWarning, {mbOK});
  }
  // What the window prints when the author declines the designer's changes.
  TMemoryStream Before;
  frReport1->SaveToStream(&Before);
  frReport1->DesignReport();
  // Changes left unsaved when the designer asked about them were declined
  // ("No"), or the designer ended on another report (one opened from another
  // file, saved under another name, or a new untitled one), which is not this
  // window's: the file stays as it is, and the report becomes what the file
  // now holds (the designer may have saved on the way), else what it was.
  const bool Declined = frReport1->Modified && (!frDesignerComp || frDesignerComp->CloseQuery);
  if (Declined || ExpandFileName(frReport1->FileName) != ExpandFileName(File)) {
    bool Reloaded = false;
    try {
      Reloaded = frReport1->LoadFromFileChecked(File);
    } catch (const Exception&) {
      Reloaded = false;
    }
    if (!Reloaded) {
      Before.SetPosition(0);
      frReport1->ReadFromStream(&Before);
    }
    frReport1->FileName = File;
    frReport1->Modified = false;
    return;
  }
  // Nothing changed, nothing saved: the file stays as it is. One that did not read whole stays
  // unless the author changed something (the designer's own tidying, a band drawn to the page's
  // width, is no change), since what was kept of it would replace it.
  if (FileExists(File)) {
    if ((Cut || !ReadError.empty()) && !frReport1->Modified) return;
    TMemoryStream After;
    frReport1->SaveToStream(&After);
    if (After.Size() == Before.Size() && std::memcmp(After.Memory(), Before.Memory(), size_t(After.Size())) == 0)
      return;
  }
  frReport1->SaveToFile(File);
}

TForm* TfrmChild::CustomizingForm() const { return dxDBGrid1->CustomizingForm(); }

void TfrmChild::dxDBGrid1DblClick(TObject* Sender) {
  pnlErrorMsg->SetCaption("");
  if (qRun->IsEmpty()) {
    pnlErrorMsg->SetCaption("No Drill-Down Data");
    return;
  }
  if (!DataWindowHost) return;
  TOracleDataSet* Child = DataWindowHost->ChildNodes();
  Child->Close();
  Child->SetVariable("CHILD", RecordID);
  Child->SetVariable("UGROUP", UserGroup);
  Child->Open();
  if (Child->IsEmpty()) return;
  if (Child->RecordCount() > 1) {
    // Whichever button closes it, the child is the row then current.
    std::unique_ptr<TfrmMultiChoice> Choice(new TfrmMultiChoice(Application));
    Choice->ShowModal();
  }
  const Integer ChildId = Child->FieldByName("RECORDID")->AsInteger();
  const String Before = Child->FieldByName("BEFORESCRIPT")->AsString();
  const String After = Child->FieldByName("AFTERSCRIPT")->AsString();
  const String SQL = Child->FieldByName("SQLTEXT")->AsString();
  const String Visible = Child->FieldByName("VISIBLEFIELDS")->AsString();
  const String Description = Child->FieldByName("DESCRIPTION")->AsString();
  const Integer ChildGroup = Child->FieldByName("UGROUP")->AsInteger();
  if (!Before.empty()) RunScript(Before, ChildId);

  const String Name = Child->FieldByName("GROUPNAME")->AsString() + IntToStr(ChildId);
  TfrmChild* Target = FindChildForm(Name);
  std::unique_ptr<TfrmChild> Fresh;
  if (!Target) {
    Fresh.reset(new TfrmChild(Application));
    Target = Fresh.get();
    Target->ConnectLike(DataWindowHost->MainSession());
    Target->SetName(Name);
    Target->ImgIndex = ImgIndex;
    Target->btnDesignReport->SetEnabled(DataWindowHost->MainUserGroup() == 100);
  } else {
    Target->pnlErrorMsg->SetCaption("");
  }
  Target->RecordID = IntToStr(ChildId);
  Target->Description = Description;
  Target->UserGroup = ChildGroup;
  // The rows drilled into are of this window's period, a window drilled into
  // before too, and so are those drilled into from them.
  Target->StartDate = StartDate;
  Target->EndDate = EndDate;
  if (SQL.empty()) return;

  // Every variable takes the row's column of that name; the rest are asked.
  std::unique_ptr<TStringList> Vars(Oracle::FindVariables(SQL, false));
  std::vector<String> Values(size_t(Vars->Count()), "UNKNOWN");
  std::vector<bool> Found(size_t(Vars->Count()), false);
  // A date goes as a date: its text is the short date form, which the server
  // does not read, and would lose the time of day.
  std::vector<Variant> Dates(size_t(Vars->Count()));
  String Parent;
  for (Integer I = 0; I < Vars->Count(); ++I)
    if (TField* F = qRun->FindField(Vars->Strings(I))) {
      const TFieldType Type = F->DataType();
      Values[size_t(I)] = F->IsNull() ? String() : Type == ftFloat ? DrillNumberText(F) : F->AsString();
      if (!F->IsNull() && (Type == ftDate || Type == ftTime || Type == ftDateTime))
        Dates[size_t(I)] = Variant::FromDateTime(F->AsDateTime());
      Found[size_t(I)] = true;
      Parent += Vars->Strings(I) + ":" + Values[size_t(I)] + "; ";
    }
  Target->lbParent->SetCaption(Parent);
  TOracleDataSet* Run = Target->qRun;
  Run->Close();
  Run->SQL()->Clear();
  Run->DeleteVariables();
  Run->SQL()->Add(SQL);
  for (Integer I = 0; I < Vars->Count(); ++I) {
    const bool IsDate = !Dates[size_t(I)].IsEmpty();
    Run->DeclareVariable(Vars->Strings(I), IsDate ? otDate : otString);
    Run->SetVariable(Vars->Strings(I), IsDate ? Dates[size_t(I)] : Variant(Values[size_t(I)]));
  }
  for (Integer I = 0; I < Vars->Count(); ++I) {
    const String V = Vars->Strings(I);
    if (Found[size_t(I)] || (V != "START_DATE" && V != "END_DATE")) continue;
    Run->SetVariable(V, FormatDateParam(V == "START_DATE" ? StartDate : EndDate));
    Found[size_t(I)] = true;
  }
  std::vector<String> Ask;
  for (Integer I = 0; I < Vars->Count(); ++I)
    if (!Found[size_t(I)]) Ask.push_back(Vars->Strings(I));
  if (!Ask.empty()) {
    std::unique_ptr<TfrmQParams> Dialog = NewParamsDialog(Ask, ChildId, DataWindowHost->MainSession());
    TStringGrid* SG = Dialog->SG;
    if (Dialog->ShowModal() != mrOk) return;
    for (Integer Row = 1; Row < SG->RowCount(); ++Row) {
      if (String(SG->Cells[1][Row]) != "otString") continue;
      const String V = SG->Cells[0][Row];
      String Value = SG->Cells[2][Row];
      if (Pos("LIKE_", V) > 0) Value += "%%";
      Run->SetVariable(V, Value);
    }
  }
  try {
    Run->Open();
  } catch (...) {
    // A new target that cannot open goes before the box, or the next run
    // would find it again, undocked and empty.
    if (Fresh) Target->ChildSession->SetConnected(false);
    throw;
  }
  ApplyVisibleFields(Run, Visible);
  if (!After.empty()) RunScript(After, ChildId);
  if (Fresh) DataWindowHost->DockChild(Fresh.release(), Description, ImgIndex);
  else DataWindowHost->ShowChild(Target);
}

TCursor TfrmChild::GridCursor() const { return dxDBGrid1->Cursor(); }

TWinControl* TfrmChild::GridControl() const { return dxDBGrid1; }

TPoint TfrmChild::GridRowPoint(Integer Row) const {
  const TRect Rows = dxDBGrid1->GetRowsRect();
  const Integer H = dxDBGrid1->DefaultRowHeight();
  return {Rows.Left + 40, Rows.Top + Row * H + H / 2};
}

TPoint TfrmChild::GridCellPoint(Integer Row, const String& Field) const {
  Integer Shown = 0;
  for (Integer I = 0; I < dxDBGrid1->ColumnCount() && dxDBGrid1->DBColumns(I)->FieldName() != Field; ++I)
    if (dxDBGrid1->DBColumns(I)->Visible()) ++Shown;
  const TRect Cell = dxDBGrid1->GetCellRect(dxDBGrid1->GetNodeAtVisibleIndex(Row), Shown);
  return {(Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2};
}

std::vector<String> TfrmChild::VisibleColumns() const {
  std::vector<String> Names;
  for (Integer I = 0; I < dxDBGrid1->ColumnCount(); ++I)
    if (dxDBGrid1->DBColumns(I)->Visible()) Names.push_back(dxDBGrid1->DBColumns(I)->FieldName());
  return Names;
}

TfrmChild* FindChildForm(const String& Name) {
  TfrmChild* Found = nullptr;
  for (Integer I = 0; I < Screen->FormCount(); ++I)
    if (auto* C = dynamic_cast<TfrmChild*>(Screen->Forms(I)); C && C->Name() == Name) Found = C;
  return Found;
}

void ApplyVisibleFields(TDataSet* DataSet, const String& Text) {
  if (Text.empty()) return;
  TStringList Lines;
  Lines.SetText(Text);
  for (Integer I = 0; I < DataSet->FieldCount(); ++I) DataSet->Fields()->Fields(I)->SetVisible(false);
  for (Integer L = 0; L < Lines.Count(); ++L)
    if (TField* F = DataSet->FindField(Lines.Strings(L))) F->SetVisible(true);
}

void RegisterViewDataClasses() {
  RegisterClasses({TfrmChild::StaticClass(), TPanel::StaticClass(), TToolBar::StaticClass(),
                   TToolButton::StaticClass(), TOracleNavigator::StaticClass(), TLabel::StaticClass(),
                   TdxDBGrid::StaticClass(), TOracleDataSet::StaticClass(), TDataSource::StaticClass(),
                   TOracleSession::StaticClass(), TOracleQuery::StaticClass(), TSaveDialog::StaticClass(),
                   TImageList::StaticClass(), TfrReport::StaticClass(), TfrDBDataSet::StaticClass(),
                   TfrDesigner::StaticClass()});
  // The grid's fields get the column kinds of their types.
  RegisterGridColumnKinds();
}
