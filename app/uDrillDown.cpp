#include "app/uDrillDown.h"

#include <memory>
#include <vector>

#include "app/AppImages.h"
#include "app/QueryWait.h"
#include "app/Startup.h"
#include "app/uNewNode.h"
#include "platform/Dialogs.h"
#include "app/uSetParams.h"
#include "app/uDBA.h"
#include "app/uViewData.h"
#include "app/ufrmShowHideFields.h"
#include "app/uLogin.h"
#include "querybuilder/ufrmVekORAQB.h"
#include "platform/Registry.h"
#include "platform/ShellApi.h"
#include "platform/SysUtils.h"

TfrmMain* frmMain = nullptr;

IMPLEMENT_CLASS(TfrmMain, p) {
  using T = TfrmMain;
  p.Field("OracleSession1", &T::OracleSession1);
  p.Field("qPick", &T::qPick);
  p.Field("qGetChild", &T::qGetChild);
  p.Field("qTree", &T::qTree);
  p.Field("qTrial", &T::qTrial);
  p.Field("qUser", &T::qUser);
  p.Field("qScript", &T::qScript);
  p.Field("dsPick", &T::dsPick);
  p.Field("dsTree", &T::dsTree);
  p.Field("dsTrial", &T::dsTrial);
  p.Field("dsUser", &T::dsUser);
  p.Field("ImageList1", &T::ImageList1);
  p.Field("ImageList2", &T::ImageList2);
  p.Field("SqlParser1", &T::SqlParser1);
  p.Field("msBeforeScript", &T::msBeforeScript);
  p.Field("msSqlText", &T::msSqlText);
  p.Field("msAfterScript", &T::msAfterScript);
  p.Field("moBeforeScript", &T::moBeforeScript);
  p.Field("moSQL", &T::moSQL);
  p.Field("moAfterScript", &T::moAfterScript);
  p.Field("DCGroupBar1", &T::DCGroupBar1);
  p.Field("DCOutBarGroup1", &T::DCOutBarGroup1);
  p.Field("Panel1", &T::Panel1);
  p.Field("lblBanner", &T::lblBanner);
  p.Field("DBGrid1", &T::DBGrid1);
  p.Field("Splitter1", &T::Splitter1);
  p.Field("Panel2", &T::Panel2);
  p.Field("PageControl1", &T::PageControl1);
  p.Field("tsVeltrane", &T::tsVeltrane);
  p.Field("gbStart", &T::gbStart);
  p.Field("mcStart", &T::mcStart);
  p.Field("gbEnd", &T::gbEnd);
  p.Field("mcEnd", &T::mcEnd);
  p.Field("lblTool", &T::lblTool);
  p.Field("moInstructions", &T::moInstructions);
  p.Field("pnlErrorMsg", &T::pnlErrorMsg);
  p.Field("DCOutBarGroup2", &T::DCOutBarGroup2);
  p.Field("Panel3", &T::Panel3);
  p.Field("ToolBar1", &T::ToolBar1);
  p.Field("btnNewRoot", &T::btnNewRoot);
  p.Field("btnNewChildNode", &T::btnNewChildNode);
  p.Field("btnDeleteChild", &T::btnDeleteChild);
  p.Field("DCDBTreeView1", &T::DCDBTreeView1);
  p.Field("Splitter2", &T::Splitter2);
  p.Field("PageControl3", &T::PageControl3);
  p.Field("tsWork", &T::tsWork);
  p.Field("Panel4", &T::Panel4);
  p.Field("lblDescription", &T::lblDescription);
  p.Field("dbeDescription", &T::dbeDescription);
  p.Field("lblGroupName", &T::lblGroupName);
  p.Field("dbeGroupName", &T::dbeGroupName);
  p.Field("lblUGroup", &T::lblUGroup);
  p.Field("dbeUGroup", &T::dbeUGroup);
  p.Field("lblImgIndex", &T::lblImgIndex);
  p.Field("dbeImgIndex", &T::dbeImgIndex);
  p.Field("ToolBar2", &T::ToolBar2);
  p.Field("btnRunQuery", &T::btnRunQuery);
  p.Field("btnCancelQuery", &T::btnCancelQuery);
  p.Field("btnFind", &T::btnFind);
  p.Field("btnFindNext", &T::btnFindNext);
  p.Field("btnReplace", &T::btnReplace);
  p.Field("btnBuildQuery", &T::btnBuildQuery);
  p.Field("btnHelp", &T::btnHelp);
  p.Field("DBNavigator1", &T::DBNavigator1);
  p.Field("BtnParamSet", &T::BtnParamSet);
  p.Field("BtnDBA", &T::BtnDBA);
  p.Field("PageControl2", &T::PageControl2);
  p.Field("tsBeforeScript", &T::tsBeforeScript);
  p.Field("tsSQL", &T::tsSQL);
  p.Field("gbTrialRun", &T::gbTrialRun);
  p.Field("ToolBar3", &T::ToolBar3);
  p.Field("DBNavigator2", &T::DBNavigator2);
  p.Field("btnShowHide", &T::btnShowHide);
  p.Field("btnDesignRep", &T::btnDesignRep);
  p.Field("DBGrid2", &T::DBGrid2);
  p.Field("tsAfterScript", &T::tsAfterScript);
  p.Field("tsHelp", &T::tsHelp);
  p.Field("moHelp", &T::moHelp);
  p.Field("tsConfigure", &T::tsConfigure);
  p.Field("gbReportDir", &T::gbReportDir);
  p.Field("edReportDir", &T::edReportDir);
  p.Field("gbHelpURL", &T::gbHelpURL);
  p.Field("edHelpURL", &T::edHelpURL);
  p.Field("ToolBar4", &T::ToolBar4);
  p.Field("btnSave", &T::btnSave);
  p.Field("gbUsers", &T::gbUsers);
  p.Field("OracleNavigator1", &T::OracleNavigator1);
  p.Field("lblUsersNote", &T::lblUsersNote);
  p.Field("DBCtrlGrid1", &T::DBCtrlGrid1);
  p.Field("lblUName", &T::lblUName);
  p.Field("dbeUName", &T::dbeUName);
  p.Field("lblPWord", &T::lblPWord);
  p.Field("dbePWord", &T::dbePWord);
  p.Field("lblUserGroup", &T::lblUserGroup);
  p.Field("dbeUserGroup", &T::dbeUserGroup);
  p.Method("FormCreate", &T::FormCreate);
  p.Method("FormCloseQuery", &T::FormCloseQuery);
  p.Method("DCGroupBar1Changing", &T::DCGroupBar1Changing);
  p.Method("DCGroupBar1Change", &T::DCGroupBar1Change);
  p.Method("qTreeAfterScroll", &T::qTreeAfterScroll);
  p.Method("qTrialAfterClose", &T::qTrialAfterClose);
  p.Method("dsTreeDataChange", &T::dsTreeDataChange);
  p.Method("DBGrid1DblClick", &T::DBGrid1DblClick);
  p.Method("PageControl1Change", &T::PageControl1Change);
  p.Method("btnNewRootClick", &T::btnNewRootClick);
  p.Method("btnNewChildNodeClick", &T::btnNewChildNodeClick);
  p.Method("btnDeleteChildClick", &T::btnDeleteChildClick);
  p.Method("btnFindClick", &T::btnFindClick);
  p.Method("btnFindNextClick", &T::btnFindNextClick);
  p.Method("btnReplaceClick", &T::btnReplaceClick);
  p.Method("btnBuildQueryClick", &T::btnBuildQueryClick);
  p.Method("btnHelpClick", &T::btnHelpClick);
  p.Method("btnSaveClick", &T::btnSaveClick);
  p.Method("btnRunQueryClick", &T::btnRunQueryClick);
  p.Method("btnCancelQueryClick", &T::btnCancelQueryClick);
  p.Method("btnShowHideClick", &T::btnShowHideClick);
  p.Method("BtnParamSetClick", &T::BtnParamSetClick);
  p.Method("BtnDBAClick", &T::BtnDBAClick);
  p.Method("btnDesignRepClick", &T::btnDesignRepClick);
}

namespace {

class TMainBinding : public TBindingHost {
public:
  explicit TMainBinding(TfrmMain* Main) : M(Main) {}
  TDateTime StartDate() override { return M->mcStart->Date(); }
  TDateTime EndDate() override { return M->mcEnd->Date(); }
  TPanel* StatusPanel() override { return M->pnlErrorMsg; }
  TOracleQuery* ScriptQuery() override { return M->qScript; }
  bool LikeWildcard() override { return true; }
  Integer LookupNodeId() override { return M->BindingNodeId; }
  TOracleSession* LookupSession() override { return M->OracleSession1; }

private:
  TfrmMain* M;
};

}  // namespace

TfrmMain::TfrmMain(TComponent* Owner) : TForm(Owner), FBinding(std::make_unique<TMainBinding>(this)) {
  RegisterDrillDownClasses();
  DataWindowHost = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmMain::~TfrmMain() {
  RemoveQueryStopControl(btnCancelQuery);
  if (DataWindowHost == this) DataWindowHost = nullptr;
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::FormCreate(TObject* Sender) {
  // The data-bound sources publish only their field; the parser and tab stops
  // they share are given here.
  for (TDBMemoSource* Source : {msBeforeScript, msSqlText, msAfterScript}) {
    Source->SetSyntaxParser(SqlParser1);
    Source->SetTabStops("9,17");
  }
  AddTabImages(ImageList1);
  AddToolImages(ImageList2);
  mcStart->SetDate(Date() - 90);
  mcEnd->SetDate(Date());
  // Keys alone run a root node as a double click does, and Tab goes on to the
  // calendars: stepping the rows, it kept the keyboard in the list for good.
  DBGrid1->SetOptions(DBGrid1->Options() - TDBGridOptions{dgTabs});
  DBGrid1->OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) {
    if (Key != VK_RETURN || !Shift.Empty()) return;
    Key = 0;
    DBGrid1DblClick(Sender);
  };
  // The tree's selection and the node edited are one: the tree follows the
  // repository's row (the navigator, Cancel, Refresh), and a node is left only
  // once its changes are posted or dropped.
  DCDBTreeView1->SetOptions(DCDBTreeView1->Options() + TtreeViewOptions{toCanNavigate});
  // The tree catching up with the row (a posted navigation) leaves the edit alone.
  DCDBTreeView1->OnChanging = [this](TObject*, TTreeNode* Node, bool& AllowChange) {
    AllowChange = (Node && ShowsNode(Node)) || SettleEdits({qTree});
  };
  // Children are read by filtering the repository, which takes a pending change
  // along unasked (or drops what is still in an editor).
  DCDBTreeView1->OnExpanding = [this](TObject*, TTreeNode* Node, bool& AllowExpansion) {
    auto* Unread = dynamic_cast<TDCTreeNode*>(Node);
    if (Unread && Unread->HoldsOnlyPlaceholder()) AllowExpansion = SettleEdits({qTree});
  };
  DCDBTreeView1->OnChange = [this](TObject*, TTreeNode* Node) {
    if (Node && DCDBTreeView1->UpdateCount() == 0) GoToNode(Node);
  };
  // Refresh reads the repository again, which would post a pending change
  // unasked; the tree then shows what another program changed meanwhile, on
  // the node and with the branches the user had.
  DBNavigator1->BeforeAction = [this](TObject*, TNavigateBtn Button) {
    if (Button == nbRefresh && !SettleEdits({qTree})) Abort();
  };
  qTree->AfterRefresh = [this](TDataSet*) {
    auto* Was = reinterpret_cast<TBookRec*>(TDCTreeNodes::KeyOf(DCDBTreeView1->Selected()));
    DCDBTreeView1->DataSetSource()->Reread();
    // A node moved meanwhile into a branch not open is found where it went.
    if (Was && !Was->Dead && DCDBTreeView1->Selected() &&
        TDCTreeNodes::KeyOf(DCDBTreeView1->Selected()) != reinterpret_cast<NativeInt>(Was))
      DCDBTreeView1->NavigateTo(reinterpret_cast<NativeInt>(Was));
  };
  // Cancel Query stops what runs long (a trial, a node, a script), as the box "Query running" does.
  SetQueryStopControl(btnCancelQuery);
  // The help address defaults to the README of the tree the program was built from.
  edHelpURL->SetText(VELTRANE_HELP_URL);
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (Reg.OpenKeyReadOnly(VeltraneSettingsKey)) {
    if (Reg.ValueExists("ReportDir")) edReportDir->SetText(Reg.ReadString("ReportDir"));
    if (Reg.ValueExists("HelpURL")) edHelpURL->SetText(Reg.ReadString("HelpURL"));
  }
}

void TfrmMain::FormCloseQuery(TObject* Sender, bool& CanClose) {
  // A node or user changed and not posted would go with the window unasked.
  CanClose = SettleEdits({qTree, qUser});
}

bool TfrmMain::SettleEdits(std::initializer_list<TDataSet*> DataSets) {
  std::vector<TDataSet*> Pending;
  for (TDataSet* D : DataSets) {
    if (!D->Active() || (D->State() != dsEdit && D->State() != dsInsert)) continue;
    try {
      // Text still in an editor counts as a change.
      D->UpdateRecord();
    } catch (const Exception& E) {
      Application->ShowException(E);
      return false;
    }
    // An edit begun and given up (Escape in a field) has nothing to keep.
    if (D->Modified()) Pending.push_back(D);
    else D->Cancel();
  }
  if (Pending.empty()) return true;
  switch (MessageDlg("Save changes to the repository?", mtConfirmation, mbYesNoCancel)) {
    case mrYes:
      for (TDataSet* D : Pending) {
        try {
          D->Post();
        } catch (const Exception& E) {
          // The change stays where it is, so that it can be put right.
          Application->ShowException(E);
          return false;
        }
      }
      return true;
    case mrNo:
      for (TDataSet* D : Pending) D->Cancel();
      return true;
    default:
      return false;
  }
}

void TfrmMain::DCGroupBar1Changing(TObject* Sender, TDCOutBarGroup* NewGroup, bool& AllowChange) {
  AllowChange = frmLogin && frmLogin->UserGroup() == 100;
}

void TfrmMain::DCGroupBar1Change(TObject* Sender) {
  // The data windows docked in the pages go with them.
  for (Integer I = PageControl1->PageCount() - 1; I >= 1; --I) PageControl1->Pages(I)->Free();
}

void TfrmMain::RemoveChildTab(TTabSheet* Tab) {
  for (Integer I = PageControl1->PageCount() - 1; I >= 1; --I)
    if (PageControl1->Pages(I) == Tab) {
      // The neighbour takes over the active page, the one after it first.
      TTabSheet* Next = nullptr;
      if (PageControl1->ActivePage() == Tab)
        Next = PageControl1->Pages(I + 1 < PageControl1->PageCount() ? I + 1 : I - 1);
      Tab->Free();
      if (Next) {
        PageControl1->SetActivePage(Next);
        PageControl1Change(PageControl1);
      }
      return;
    }
}

void TfrmMain::qTreeAfterScroll(TDataSet* DataSet) { qTrial->Close(); }

void TfrmMain::qTrialAfterClose(TDataSet* DataSet) {
  btnDesignRep->SetEnabled(false);
  btnShowHide->SetEnabled(false);
}

void TfrmMain::dsTreeDataChange(TObject* Sender, TField* Field) {
  // The root list follows the repository's edits.
  if (qPick->Active()) qPick->Refresh();
}

void TfrmMain::DBGrid1DblClick(TObject* Sender) {
  if (!qPick->Active() || qPick->IsEmpty()) return;
  pnlErrorMsg->SetCaption("");
  const Integer Id = qPick->FieldByName("RecordID")->AsInteger();
  const String Description = qPick->FieldByName("Description")->AsString();
  const String SQL = qPick->FieldByName("SQLText")->AsString();
  const String Visible = qPick->FieldByName("VisibleFields")->AsString();
  const String After = qPick->FieldByName("AfterScript")->AsString();
  const Integer Image = qPick->FieldByName("ImgIndex")->AsInteger();
  // The parameter dialog offers the lookups of the node run.
  BindingNodeId = Id;
  const String Before = qPick->FieldByName("BeforeScript")->AsString();
  if (!Before.empty()) RunScript(Before);
  const String Name = qPick->FieldByName("GroupName")->AsString() + IntToStr(Id);
  if (TfrmChild* Child = FindChildForm(Name)) {
    // Reused: its group and session stay; its period is the one its rows are
    // now read for, which drill-downs from them take too.
    Child->StartDate = mcStart->Date();
    Child->EndDate = mcEnd->Date();
    Child->pnlErrorMsg->SetCaption("");
    Child->lbParent->SetCaption(Description);
    Child->Description = Description;
    Child->RecordID = IntToStr(Id);
    Child->qRun->Close();
    Child->qRun->SQL()->Clear();
    Child->qRun->DeleteVariables();
    if (!BindVariables(Child->qRun, SQL)) return;
    Child->qRun->Open();
    ApplyVisibleFields(Child->qRun, Visible);
    ShowChild(Child);
  } else {
    std::unique_ptr<TfrmChild> Fresh(new TfrmChild(Application));
    Fresh->SetName(Name);
    Fresh->StartDate = mcStart->Date();
    Fresh->EndDate = mcEnd->Date();
    Fresh->lbParent->SetCaption(Description);
    Fresh->Description = Description;
    Fresh->ConnectLike(OracleSession1);
    Fresh->btnDesignReport->SetEnabled(UserGroup == 100);
    Fresh->UserGroup = UserGroup;
    Fresh->RecordID = IntToStr(Id);
    Fresh->ImgIndex = Image;
    if (!BindVariables(Fresh->qRun, SQL)) return;
    try {
      Fresh->qRun->Open();
    } catch (...) {
      // Gone before the box shows, or the next run would find it undocked.
      Fresh->ChildSession->SetConnected(false);
      throw;
    }
    ApplyVisibleFields(Fresh->qRun, Visible);
    DockChild(Fresh.release(), Description, Image);
  }
  if (!After.empty()) RunScript(After);
}

void TfrmMain::DockChild(TfrmChild* Child, const String& Caption, Integer ImageIndex) {
  auto* Page = new TTabSheet(this);
  Page->SetPageControl(PageControl1);
  Page->SetCaption(Caption);
  Page->SetImageIndex(ImageIndex);
  PageControl1->SetActivePage(Page);
  Child->Show();
  Child->SetParent(Page);
  Child->SetAlign(alClient);
  Child->FormActivate(Child);
}

void TfrmMain::ShowChild(TfrmChild* Child) {
  if (auto* Page = dynamic_cast<TTabSheet*>(Child->Parent())) {
    PageControl1->SetActivePage(Page);
    Child->FormActivate(Child);
  }
}

void TfrmMain::PageControl1Change(TObject* Sender) {
  // The data window of the page shown reads its drill-down list again.
  if (TTabSheet* Page = PageControl1->ActivePage())
    for (Integer I = 0; I < Page->ControlCount(); ++I)
      if (auto* Child = dynamic_cast<TfrmChild*>(Page->Controls(I))) Child->FormActivate(Child);
}

// A node is added only once the change of the node shown is settled: the tree's
// own insert would post it unasked.
void TfrmMain::btnNewRootClick(TObject* Sender) {
  if (SettleEdits({qTree})) AddNode(nullptr);
}

void TfrmMain::btnNewChildNodeClick(TObject* Sender) {
  if (TTreeNode* Parent = DCDBTreeView1->Selected())
    if (SettleEdits({qTree}) && GoToNode(Parent)) AddNode(Parent);
}

bool TfrmMain::ShowsNode(TTreeNode* Node) {
  const auto* Key = reinterpret_cast<const TBookRec*>(TDCTreeNodes::KeyOf(Node));
  return Key && !Key->Dead && qTree->Active() && !qTree->IsEmpty() &&
         qTree->FieldByName("RecordID")->AsInteger() == Key->Id;
}

bool TfrmMain::GoToNode(TTreeNode* Node) {
  // The repository may stand on another row than the tree's selection: the
  // navigator moves the rows without it.
  const auto* Key = reinterpret_cast<const TBookRec*>(TDCTreeNodes::KeyOf(Node));
  if (!Key || Key->Dead) return false;
  if (ShowsNode(Node)) return true;
  return qTree->Locate("RecordID", Key->Id, {});
}

void TfrmMain::AddNode(TTreeNode* Parent) {
  std::unique_ptr<TfrmNewNode> Dialog(new TfrmNewNode(Application));
  Dialog->QBSession = OracleSession1;
  Dialog->moSQLText->SetSyntaxParser(SqlParser1);
  if (Parent) {
    // A child always shares its parent's group.
    Dialog->edGroupName->SetText(qTree->FieldByName("GroupName")->AsString());
    Dialog->edGroupName->SetEnabled(false);
    Dialog->edGroupName->SetColor(clBtnFace);
  }
  // A text too long for the repository is not cut: the dialog comes back with it.
  for (;;) {
    if (Dialog->ShowModal() != mrOk) return;
    String TooLong;
    for (const auto& [Field, Text] : {std::pair{"DESCRIPTION", Dialog->edNodeName->GetText()},
                                      {"GROUPNAME", Dialog->edGroupName->GetText()},
                                      {"SQLTEXT", Dialog->moSQLText->GetText()}})
      if (TooLong.empty()) TooLong = TextTooLongFor(qTree->FieldByName(Field), Text);
    if (TooLong.empty()) break;
    MessageDlg(TooLong, mtError, TMsgDlgButtons{mbOK}, 0);
  }
  TDCDataSetSource* Source = DCDBTreeView1->DataSetSource();
  Source->SetNextObjectIndex(GetNextRecordId());
  // The tree's source inserts and posts the row: id, parent and description.
  if (Parent) DCDBTreeView1->Nodes()->AddChild(Parent, Dialog->edNodeName->GetText());
  else DCDBTreeView1->Nodes()->Add(nullptr, Dialog->edNodeName->GetText());
  TDataSet* Repository = Source->Datasource()->DataSet();
  Repository->Edit();
  Repository->FieldByName("GroupName")->SetAsString(Dialog->edGroupName->GetText());
  Repository->FieldByName("SQLText")->SetAsString(Dialog->moSQLText->GetText());
  Repository->FieldByName("UGROUP")->SetAsInteger(StrToIntDef(Dialog->edUGroup->GetText(), 100));
  Repository->FieldByName("ImgIndex")->SetAsInteger(StrToIntDef(Dialog->edImgIndex->GetText(), -1));
  Repository->Post();
}

void TfrmMain::btnDeleteChildClick(TObject* Sender) {
  TTreeNode* Node = DCDBTreeView1->Selected();
  if (!Node) return;
  if (Node->HasChildren()) {
    ShowMessage("Delete ALL Child Nodes First!");
    return;
  }
  if (MessageDlg("Are you sure you wish to delete this node?", mtConfirmation, mbOKCancel) != mrOk) return;
  // The node edited is the one selected: its changes go with it.
  if (qTree->State() == dsEdit || qTree->State() == dsInsert) qTree->Cancel();
  if (!GoToNode(Node)) return;
  const Integer Id = qTree->FieldByName("RecordID")->AsInteger();
  // Deleting the row removes its node through the tree's source and moves the
  // selection: the node captured before goes only if it is still there, never
  // the node selected now.
  qTree->Delete();
  // Its lookup lists go with it: a node added later may be given its id again
  // and would offer them as its own.
  TOracleQuery Lookups(nullptr);
  Lookups.SetSession(OracleSession1);
  Lookups.SQL()->Add("delete from UDDLKUP where RECORDID = :RECORDID");
  Lookups.DeclareVariable("RECORDID", otInteger);
  Lookups.SetVariable("RECORDID", Id);
  Lookups.Execute();
  OracleSession1->Commit();
  TTreeNodes* Items = DCDBTreeView1->Items();
  for (TTreeNode* N = Items->GetFirstNode(); N; N = N->GetNext())
    if (N == Node) {
      Items->Delete(Node);
      break;
    }
  // The page shows the node the tree selects now.
  if (TTreeNode* Now = DCDBTreeView1->Selected()) GoToNode(Now);
}

TDBMemoSource* TfrmMain::ShownSource() {
  TTabSheet* Page = PageControl2->ActivePage();
  if (Page == tsBeforeScript) return msBeforeScript;
  if (Page == tsAfterScript) return msAfterScript;
  return msSqlText;
}

void TfrmMain::btnFindClick(TObject* Sender) { ShownSource()->ShowSearchDialog(); }
void TfrmMain::btnFindNextClick(TObject* Sender) { ShownSource()->SearchNext(); }
void TfrmMain::btnReplaceClick(TObject* Sender) { ShownSource()->ShowReplaceDialog(); }

void TfrmMain::btnBuildQueryClick(TObject* Sender) {
  String Sql;
  // Its exports are offered under the node's description.
  const String Title = qTree->Active() ? qTree->FieldByName("Description")->AsString() : String();
  if (!RunQueryBuilder(OracleSession1, Sql, Title)) return;
  qTree->Edit();
  moSQL->SetText(Sql);
}

void TfrmMain::btnHelpClick(TObject* Sender) {
  ShellExecute(Application->Handle(), nullptr, edHelpURL->GetText().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TfrmMain::btnSaveClick(TObject* Sender) {
  {
    TRegistryBatch Batch;
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    if (!Reg.OpenKey(VeltraneSettingsKey, true)) return;
    Reg.WriteString("ReportDir", edReportDir->GetText());
    Reg.WriteString("HelpURL", edHelpURL->GetText());
    Reg.CloseKey();
  }
  // The batch is written as it ends.
  TellSettingsNotSaved("The report folder and help address");
}

bool TfrmMain::BindVariables(TBindTarget Target, const String& SQL) { return ::BindVariables(*FBinding, Target, SQL); }

void TfrmMain::RunScript(const String& Script) { ::RunScript(*FBinding, Script); }

void TfrmMain::btnRunQueryClick(TObject* Sender) {
  // A trial binds the lookups of the repository's current node.
  BindingNodeId = qTree->Active() ? qTree->FieldByName("RecordID")->AsInteger() : 0;
  TTabSheet* Page = PageControl2->ActivePage();
  if (Page == tsBeforeScript) {
    RunScript(moBeforeScript->GetText());
  } else if (Page == tsAfterScript) {
    RunScript(moAfterScript->GetText());
  } else if (Page == tsSQL) {
    qTrial->Close();
    qTrial->SQL()->Clear();
    qTrial->DeleteVariables();
    if (!BindVariables(qTrial, moSQL->GetText())) return;
    btnDesignRep->SetEnabled(false);
    btnShowHide->SetEnabled(false);
    try {
      qTrial->Open();
      btnDesignRep->SetEnabled(true);
      btnShowHide->SetEnabled(true);
      pnlErrorMsg->SetCaption("");
    } catch (const Exception& E) {
      // Shown where the author is: the status panel stands in the other group.
      pnlErrorMsg->SetCaption(E.Message());
      Application->ShowException(E);
    }
  }
}

void TfrmMain::btnCancelQueryClick(TObject* Sender) { StopRunningQuery(); }

void TfrmMain::btnShowHideClick(TObject* Sender) {
  if (qTrial->FieldCount() == 0) return;
  std::unique_ptr<TfrmShowHideFields> Dialog(new TfrmShowHideFields(Application));
  TCheckListBox* List = Dialog->clbShowHide;
  List->Items()->Clear();
  for (Integer I = 0; I < qTrial->FieldCount(); ++I) List->Items()->Add(qTrial->Fields()->Fields(I)->FieldName());
  TField* Visible = qTree->FieldByName("VisibleFields");
  if (!Visible->AsString().empty()) {
    TStringList Lines;
    Lines.SetText(Visible->AsString());
    // Names compare without regard to case, as the data window finds its fields.
    for (Integer L = 0; L < Lines.Count(); ++L)
      for (Integer I = 0; I < List->Items()->Count(); ++I)
        if (SameText(List->Items()->Strings(I), Lines.Strings(L))) List->SetChecked(I, true);
  }
  // A list too long for the repository is not cut: the dialog comes back
  // with its checks, for some to be taken off.
  String Checked;
  for (;;) {
    if (Dialog->ShowModal() != mrOk) return;
    Checked.clear();
    for (Integer I = 0; I < List->Items()->Count(); ++I)
      if (List->Checked(I)) Checked += (Checked.empty() ? "" : "\r\n") + List->Items()->Strings(I);
    const String TooLong = TextTooLongFor(Visible, Checked);
    if (TooLong.empty()) break;
    MessageDlg("Too many fields are checked. " + TooLong, mtError, {mbOK});
  }
  qTree->Edit();
  Visible->SetAsString(Checked);
}

void TfrmMain::BtnParamSetClick(TObject* Sender) {
  std::unique_ptr<TfrmSetParams> Dialog(new TfrmSetParams(Application));
  TOracleDataSet* Q = Dialog->qSetParams;
  Dialog->NodeId = qTree->FieldByName("RecordID")->AsInteger();
  Q->SetSession(OracleSession1);
  Q->SetVariable("RecordID", Dialog->NodeId);
  Q->Open();
  std::unique_ptr<TStringList> Vars(Oracle::FindVariables(qTree->FieldByName("SQLTEXT")->AsString(), false));
  Dialog->cbParams->Items()->Assign(Vars.get());
  bool Ok = Dialog->ShowModal() == mrOk;
  if (Q->State() == dsEdit || Q->State() == dsInsert) {
    if (Ok) Q->Post();
    else Q->Cancel();
  }
}

Integer TfrmMain::GetNextRecordId() {
  auto Q = std::make_unique<TOracleDataSet>(nullptr);
  Q->SetSession(OracleSession1);
  Q->SQL()->Add("SELECT MAX(RECORDID) FROM UDDSQL");
  Q->Open();
  // MAX of no rows is NULL, taken as 0.
  TField* Max = Q->Fields()->Fields(0);
  return (Max->IsNull() ? 0 : Max->AsInteger()) + 1;
}

void RegisterDrillDownClasses() {
  RegisterClasses({TfrmMain::StaticClass(), TOracleSession::StaticClass(), TOracleDataSet::StaticClass(),
                   TOracleQuery::StaticClass(), TDataSource::StaticClass(), TFloatField::StaticClass(),
                   TStringField::StaticClass(), TImageList::StaticClass(), TDCGroupBar::StaticClass(),
                   TDCOutBarGroup::StaticClass(), TPanel::StaticClass(), TLabel::StaticClass(),
                   TDBGrid::StaticClass(), TSplitter::StaticClass(), TPageControl::StaticClass(),
                   TTabSheet::StaticClass(), TGroupBox::StaticClass(), TMonthCalendar::StaticClass(),
                   TMemo::StaticClass(), TToolBar::StaticClass(), TToolButton::StaticClass(),
                   TDBEdit::StaticClass(), TDBNavigator::StaticClass(), TEdit::StaticClass(),
                   TOracleNavigator::StaticClass(), TDBCtrlGrid::StaticClass(), TSqlParser::StaticClass(),
                   TDBMemoSource::StaticClass(), TDCMemo::StaticClass(), TDCDBTreeView::StaticClass()});
}

void TfrmMain::BtnDBAClick(TObject* Sender) {
  auto* Window = dynamic_cast<TfrmDBA*>(Application->FindComponent("frmDBA"));
  if (!Window) Window = new TfrmDBA(Application);
  // The window outlives the main window that made it: it reads through this one's session.
  Window->UseSession(OracleSession1);
  Window->Show();
  Window->BringToFront();
}

void TfrmMain::btnDesignRepClick(TObject* Sender) {
  // A window whose making or naming fails (a docked window of the node holds
  // the name) goes before the box.
  std::unique_ptr<TfrmChild> Test(new TfrmChild(Application));
  const Integer Id = qTree->FieldByName("RecordID")->AsInteger();
  Test->SetName(qTree->FieldByName("GroupName")->AsString() + IntToStr(Id));
  Test->StartDate = mcStart->Date();
  Test->EndDate = mcEnd->Date();
  Test->lbParent->SetCaption("TEST RUN");
  Test->Description = qTree->FieldByName("Description")->AsString();
  Test->ConnectLike(OracleSession1);
  Test->RecordID = IntToStr(Id);
  Test->UserGroup = UserGroup;
  Test->btnDesignReport->SetEnabled(UserGroup == 100);
  BindingNodeId = Id;
  if (!BindVariables(Test->qRun, moSQL->GetText())) return;
  Test->qRun->Open();
  Test->SetBorderStyle(bsDialog);
  Test->ShowModal();
}
