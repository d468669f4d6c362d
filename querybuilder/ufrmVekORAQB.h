// The query builder's window: table boxes and links over the field grid, the
// generated SQL, the rows it returns, model files, automatic links and views.
// The caller shows it modally and takes the SQL text on OK.
#pragma once

#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "querybuilder/uVekORAQBLib.h"

// The editor's and the result grid's headers declare enumerators of the same
// names: each is included only by the source that works with it
// (ufrmVekORAQB.cpp the editor, ufrmVekORAQBResults.cpp the grid).
class TDCMemo;
class TSqlParser;
class TdxDBGrid;

class TfrmVekORAQB : public TForm {
  DECLARE_CLASS(TfrmVekORAQB, TForm)
  explicit TfrmVekORAQB(TComponent* Owner);
  ~TfrmVekORAQB() override;

  TToolBar* QBBar = nullptr;
  TToolButton* btnDB = nullptr;
  TEdit* edDatabase = nullptr;
  TToolButton* ToolButton1 = nullptr;
  TToolButton* btnNew = nullptr;
  TToolButton* BtnAddTable = nullptr;
  TToolButton* BtnDeleteTable = nullptr;
  TToolButton* ToolButton2 = nullptr;
  TToolButton* btnOpen = nullptr;
  TToolButton* btnSave = nullptr;
  TToolButton* ToolButton3 = nullptr;
  TToolButton* btnPages = nullptr;
  TToolButton* ToolButton4 = nullptr;
  TToolButton* btnSQL = nullptr;
  TToolButton* btnResults = nullptr;
  TToolButton* ToolButton6 = nullptr;
  TToolButton* btnSaveHTML = nullptr;
  TToolButton* BtnSaveXLS = nullptr;
  TToolButton* ToolButton7 = nullptr;
  TToolButton* BtnAutoJoin = nullptr;
  TToolButton* BtnCreateView = nullptr;
  TToolButton* ToolButton8 = nullptr;
  TToolButton* btnAbout = nullptr;
  TToolButton* ToolButton10 = nullptr;
  TToolButton* ToolButton5 = nullptr;
  TToolButton* ToolButton9 = nullptr;
  TVekOraQBArea* QBArea = nullptr;
  TSplitter* HSplitter = nullptr;
  TPageControl* Pages = nullptr;
  TTabSheet* tsColumns = nullptr;
  TTabSheet* tsSQL = nullptr;
  TTabSheet* tsResults = nullptr;
  TVekOraQBGrid* QBGrid = nullptr;
  TDCMemo* MemoSQL = nullptr;
  // The result grid, a TdxDBGrid (ResultGrid()).
  TWinControl* ResQBGrid = nullptr;
  TDataSource* dsResQuery = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TSaveDialog* DlgSave = nullptr;
  TOpenDialog* DlgOpen = nullptr;
  TSaveDialog* DlgSaveRes = nullptr;
  TOracleDataSet* qQBResQuery = nullptr;
  TOracleDataSet* qQBTableInfo = nullptr;
  TOracleDataSet* qQBAutoJoin = nullptr;
  TOracleDataSet* qSchemaViews = nullptr;
  TOracleDataSet* qSchemaTables = nullptr;
  TOracleDataSet* qDefinedViews = nullptr;
  TOracleDataSet* qQBTableFields = nullptr;
  TOracleDataSet* qQBTable = nullptr;
  TSqlParser* SqlParser1 = nullptr;
  TImageList* ToolImages = nullptr;

  // The eight datasets run on the caller's session.
  void SetSession(TOracleSession* session);
  TOracleSession* Session() const { return qQBResQuery->Session(); }
  TdxDBGrid* ResultGrid() const;
  // The editor's whole text.
  String SQLText() const;
  void SetSQLText(const String& text);
  // The result grid's columns as "class field" texts.
  std::vector<String> ResultColumns() const;
  // The schema names, read at the first Add Table.
  TStringList* Schemas() const { return FSchemas; }
  // The query's title, the name its results are exported under: the model
  // file's name once one is saved or opened, else what the caller gave (the
  // node's description), else "Query".
  String QueryTitle() const;
  void SetQueryTitle(const String& title) { FQueryTitle = title; }

  // Model files: the whole model in one write; reading clears the model first.
  void SaveModel(const String& fileName);
  void LoadModel(const String& fileName);
  // Places a box for owner.object after the others, unless one is there.
  TVekOraQBTable* AddTable(const String& owner, const String& object);

  void btnNewClick(TObject* Sender);
  void btnPagesClick(TObject* Sender);
  void BtnAddTableClick(TObject* Sender);
  void BtnDeleteTableClick(TObject* Sender);
  void btnOpenClick(TObject* Sender);
  void btnSaveClick(TObject* Sender);
  void btnSQLClick(TObject* Sender);
  void btnResultsClick(TObject* Sender);
  void btnSaveHTMLClick(TObject* Sender);
  void BtnSaveXLSClick(TObject* Sender);
  void BtnAutoJoinClick(TObject* Sender);
  void BtnCreateViewClick(TObject* Sender);
  void btnAboutClick(TObject* Sender);
  void ToolButton5Click(TObject* Sender);
  void ToolButton9Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

private:
  bool Generate();
  void BuildResultColumns();
  void ExportResults(bool html);
  void SaveResults(const String& fileName, bool html);
  TStringList* FSchemas = nullptr;
  String FQueryTitle, FModelFile;
};

extern TfrmVekORAQB* frmVekORAQB;

// Shows the builder modally over the session, titled as the query it builds
// (the node's description); on "Close and Return SQL" sql gets the editor's
// whole text and the answer is true.
bool RunQueryBuilder(TOracleSession* session, String& sql, const String& title = String());

void RegisterVekORAQBClasses();
// The result grid and its column kinds.
void RegisterQBResultGridClasses();
