// The main window: the root nodes a user may run, the tab pages that data
// windows dock into, and for authors (group 100) the repository of query
// nodes with its editors, trial runs and the users table.
#pragma once

#include <initializer_list>
#include <memory>

#include "app/Binding.h"
#include "app/uViewData.h"
#include "codeedit/dcdbmemo.h"
#include "codeedit/dcmemo.h"
#include "codeedit/dcparser.h"
#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "oracle/OracleNavigator.h"
#include "platform/Calendars.h"
#include "platform/ComCtrls.h"
#include "platform/DBCGrids.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"
#include "toolkit/DcDbTree.h"
#include "toolkit/dcOutBar.h"

class TfrmMain : public TForm, public TDataWindowHost {
  DECLARE_CLASS(TfrmMain, TForm)
  explicit TfrmMain(TComponent* Owner);
  ~TfrmMain() override;

  // Data
  TOracleSession* OracleSession1 = nullptr;
  TOracleDataSet* qPick = nullptr;
  TOracleDataSet* qGetChild = nullptr;
  TOracleDataSet* qTree = nullptr;
  TOracleDataSet* qTrial = nullptr;
  TOracleDataSet* qUser = nullptr;
  TOracleQuery* qScript = nullptr;
  TDataSource* dsPick = nullptr;
  TDataSource* dsTree = nullptr;
  TDataSource* dsTrial = nullptr;
  TDataSource* dsUser = nullptr;
  TImageList* ImageList1 = nullptr;  // the data-window tabs
  TImageList* ImageList2 = nullptr;  // the tool bars
  TSqlParser* SqlParser1 = nullptr;
  TDBMemoSource* msBeforeScript = nullptr;
  TDBMemoSource* msSqlText = nullptr;
  TDBMemoSource* msAfterScript = nullptr;

  TDCGroupBar* DCGroupBar1 = nullptr;
  // "Run Drill Down"
  TDCOutBarGroup* DCOutBarGroup1 = nullptr;
  TPanel* Panel1 = nullptr;
  TLabel* lblBanner = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  TPanel* Panel2 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* tsVeltrane = nullptr;
  TGroupBox* gbStart = nullptr;
  TMonthCalendar* mcStart = nullptr;
  TGroupBox* gbEnd = nullptr;
  TMonthCalendar* mcEnd = nullptr;
  TLabel* lblTool = nullptr;
  TMemo* moInstructions = nullptr;
  TPanel* pnlErrorMsg = nullptr;
  // "Create Drill Down"
  TDCOutBarGroup* DCOutBarGroup2 = nullptr;
  TPanel* Panel3 = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* btnNewRoot = nullptr;
  TToolButton* btnNewChildNode = nullptr;
  TToolButton* btnDeleteChild = nullptr;
  TDCDBTreeView* DCDBTreeView1 = nullptr;
  TSplitter* Splitter2 = nullptr;
  TPageControl* PageControl3 = nullptr;
  TTabSheet* tsWork = nullptr;
  TPanel* Panel4 = nullptr;
  TLabel* lblDescription = nullptr;
  TDBEdit* dbeDescription = nullptr;
  TLabel* lblGroupName = nullptr;
  TDBEdit* dbeGroupName = nullptr;
  TLabel* lblUGroup = nullptr;
  TDBEdit* dbeUGroup = nullptr;
  TLabel* lblImgIndex = nullptr;
  TDBEdit* dbeImgIndex = nullptr;
  TToolBar* ToolBar2 = nullptr;
  TToolButton* btnRunQuery = nullptr;
  TToolButton* btnCancelQuery = nullptr;
  TToolButton* btnFind = nullptr;
  TToolButton* btnFindNext = nullptr;
  TToolButton* btnReplace = nullptr;
  TToolButton* btnBuildQuery = nullptr;
  TToolButton* btnHelp = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  TToolButton* BtnParamSet = nullptr;
  TToolButton* BtnDBA = nullptr;
  TPageControl* PageControl2 = nullptr;
  TTabSheet* tsBeforeScript = nullptr;
  TDCMemo* moBeforeScript = nullptr;
  TTabSheet* tsSQL = nullptr;
  TDCMemo* moSQL = nullptr;
  TGroupBox* gbTrialRun = nullptr;
  TToolBar* ToolBar3 = nullptr;
  TDBNavigator* DBNavigator2 = nullptr;
  TToolButton* btnShowHide = nullptr;
  TToolButton* btnDesignRep = nullptr;
  TDBGrid* DBGrid2 = nullptr;
  TTabSheet* tsAfterScript = nullptr;
  TDCMemo* moAfterScript = nullptr;
  TTabSheet* tsHelp = nullptr;
  TMemo* moHelp = nullptr;
  TTabSheet* tsConfigure = nullptr;
  TGroupBox* gbReportDir = nullptr;
  TEdit* edReportDir = nullptr;
  TGroupBox* gbHelpURL = nullptr;
  TEdit* edHelpURL = nullptr;
  TToolBar* ToolBar4 = nullptr;
  TToolButton* btnSave = nullptr;
  TGroupBox* gbUsers = nullptr;
  TOracleNavigator* OracleNavigator1 = nullptr;
  TLabel* lblUsersNote = nullptr;
  TDBCtrlGrid* DBCtrlGrid1 = nullptr;
  TLabel* lblUName = nullptr;
  TDBEdit* dbeUName = nullptr;
  TLabel* lblPWord = nullptr;
  TDBEdit* dbePWord = nullptr;
  TLabel* lblUserGroup = nullptr;
  TDBEdit* dbeUserGroup = nullptr;

  // The security group of the user logged in, copied at login.
  Integer UserGroup = 0;
  // The node whose lookup lists the parameter dialog offers while binding.
  Integer BindingNodeId = 0;

  void FormCreate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void DCGroupBar1Changing(TObject* Sender, TDCOutBarGroup* NewGroup, bool& AllowChange);
  void DCGroupBar1Change(TObject* Sender);
  void qTreeAfterScroll(TDataSet* DataSet);
  void qTrialAfterClose(TDataSet* DataSet);
  void dsTreeDataChange(TObject* Sender, TField* Field);
  void DBGrid1DblClick(TObject* Sender);
  void PageControl1Change(TObject* Sender);
  void btnNewRootClick(TObject* Sender);
  void btnNewChildNodeClick(TObject* Sender);
  void btnDeleteChildClick(TObject* Sender);
  void btnFindClick(TObject* Sender);
  void btnFindNextClick(TObject* Sender);
  void btnReplaceClick(TObject* Sender);
  void btnBuildQueryClick(TObject* Sender);
  void btnHelpClick(TObject* Sender);
  void btnSaveClick(TObject* Sender);
  void btnRunQueryClick(TObject* Sender);
  void btnCancelQueryClick(TObject* Sender);
  void btnShowHideClick(TObject* Sender);
  void BtnParamSetClick(TObject* Sender);
  void BtnDBAClick(TObject* Sender);
  void btnDesignRepClick(TObject* Sender);

  // The highest RECORDID of the repository plus 1 (1 for an empty one).
  Integer GetNextRecordId();
  // Frees the page, unless it is the home tab; a data window docked in it goes with it.
  void RemoveChildTab(TTabSheet* Tab) override;
  // The main window's binder and script runner: the calendars' dates, the
  // main session, the status panel, and "%%" after a LIKE_ value.
  bool BindVariables(TBindTarget Target, const String& SQL);
  void RunScript(const String& Script);

  // Docks a new data window into a new page with Caption and ImageIndex, makes
  // it the active page and shows the window there.
  void DockChild(TfrmChild* Child, const String& Caption, Integer ImageIndex) override;
  // Makes the page of a docked data window the active one.
  void ShowChild(TfrmChild* Child) override;
  TOracleDataSet* ChildNodes() override { return qGetChild; }
  TOracleSession* MainSession() override { return OracleSession1; }
  Integer MainUserGroup() override { return UserGroup; }
  String ReportDir() override { return edReportDir->GetText(); }
  // The memo source of the editor page shown in PageControl2.
  TDBMemoSource* ShownSource();

  // The question for changes not posted of the datasets given: Yes posts them, No
  // drops them, Cancel keeps them; true when none is left pending. A change
  // that is none (an edit given up) goes unasked.
  bool SettleEdits(std::initializer_list<TDataSet*> DataSets);

private:
  // Adds a node through the node dialog: at the top, or as the last child of Parent.
  void AddNode(TTreeNode* Parent);
  // Makes the repository's current row the node's; false when it has none.
  bool GoToNode(TTreeNode* Node);
  // The repository's current row is the node's.
  bool ShowsNode(TTreeNode* Node);
  std::unique_ptr<TBindingHost> FBinding;
};

// The main window while it is shown.
extern TfrmMain* frmMain;

void RegisterDrillDownClasses();
