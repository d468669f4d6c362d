// A data window: one node's rows in a grid with its own session, docked in a
// tab of the main window; filtering, drill-down into the node's children and
// export start here.
#pragma once

#include <memory>
#include <vector>

#include "app/Binding.h"
#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "oracle/OracleNavigator.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"

// The registry key of the program's own settings (the configuration tab's, the
// export folder), below HKEY_CURRENT_USER.
inline constexpr const char* VeltraneSettingsKey = "\\Software\\Quillmar\\Veltrane\\Settings";

// The grid's cursor over rows that have children to drill into; a number of
// ours, apart from the platform's predefined cursors.
inline constexpr TCursor DrillDownCursor = 17;

class TdxDBGrid;
class TfrmChild;
class TfrReport;
class TfrDBDataSet;
class TfrDesigner;

// What a data window asks of the main window. The grid's and the repository
// tree's headers cannot meet in one unit, so the two windows meet here.
class TDataWindowHost {
public:
  virtual ~TDataWindowHost() = default;
  // The shared list of one node's children (main window's qGetChild).
  virtual TOracleDataSet* ChildNodes() = 0;
  // The main session, whose logon values data windows connect with.
  virtual TOracleSession* MainSession() = 0;
  // The group of the user logged on.
  virtual Integer MainUserGroup() = 0;
  virtual void DockChild(TfrmChild* Child, const String& Caption, Integer ImageIndex) = 0;
  virtual void ShowChild(TfrmChild* Child) = 0;
  virtual void RemoveChildTab(TTabSheet* Tab) = 0;
  // The folder text report files are named after (edReportDir).
  virtual String ReportDir() = 0;
};

// The main window while it lives.
extern TDataWindowHost* DataWindowHost;

class TfrmChild : public TForm {
  DECLARE_CLASS(TfrmChild, TForm)
  explicit TfrmChild(TComponent* Owner);
  ~TfrmChild() override;

  TPanel* Panel4 = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* btnFilter = nullptr;
  TToolButton* btnFilterClear = nullptr;
  TToolButton* btnRunReport = nullptr;
  TToolButton* btnDesignReport = nullptr;
  TToolButton* btnCustomize = nullptr;
  TToolButton* btnSaveXLS = nullptr;
  TToolButton* btnSaveHTM = nullptr;
  TOracleNavigator* OracleNavigator1 = nullptr;
  TToolButton* BtnClose = nullptr;
  TLabel* lbParent = nullptr;
  TdxDBGrid* dxDBGrid1 = nullptr;
  TPanel* pnlErrorMsg = nullptr;
  TOracleDataSet* qRun = nullptr;
  TDataSource* dsRun = nullptr;
  TOracleSession* ChildSession = nullptr;
  TOracleQuery* qScript = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  TImageList* ImageList1 = nullptr;
  TfrReport* frReport1 = nullptr;
  TfrDBDataSet* dsThisView = nullptr;
  TfrDesigner* frDesigner1 = nullptr;

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void BtnCloseClick(TObject* Sender);
  void dxDBGrid1DblClick(TObject* Sender);
  void btnFilterClick(TObject* Sender);
  void btnFilterClearClick(TObject* Sender);
  void btnSaveXLSClick(TObject* Sender);
  void btnSaveHTMClick(TObject* Sender);
  void btnCustomizeClick(TObject* Sender);
  void btnRunReportClick(TObject* Sender);
  void btnDesignReportClick(TObject* Sender);
  // The window's report: the report folder text, its name and ".frf", glued.
  String ReportFileName() const;
  // The grid's customizing form while it is open.
  TForm* CustomizingForm() const;

  // The node shown (its record id as text, its description: the tab's caption
  // and the name exports are offered under), the group its drill-down list is
  // read for, the period its binder and drill-down use, and its tab image.
  String RecordID;
  String Description;
  Integer UserGroup = 0;
  TDateTime StartDate = 0;
  TDateTime EndDate = 0;
  Integer ImgIndex = 0;

  // This window's binder and script runner: its own dates, session and status
  // panel, and no "%%" after LIKE_ values. NodeId keys the parameter lookups.
  bool BindVariables(TBindTarget Target, const String& SQL, Integer NodeId);
  void RunScript(const String& Script, Integer NodeId);
  // The grid's cursor: DrillDownCursor over a node with children.
  TCursor GridCursor() const;
  // The grid as a control, and the middle of its Row-th row shown (from 0) in
  // its client coordinates: where a user double-clicks to drill down.
  TWinControl* GridControl() const;
  TPoint GridRowPoint(Integer Row) const;
  // The middle of the cell of Field in the Row-th row shown, likewise.
  TPoint GridCellPoint(Integer Row, const String& Field) const;
  // The field names of the grid's visible columns, in their order.
  std::vector<String> VisibleColumns() const;
  // The session connected with the logon values of Main.
  void ConnectLike(TOracleSession* Main);

private:
  // Docked, the window gets no activation of its own: focus entering it from
  // outside stands for one.
  void DoEnter() override;
  // The save dialog for an export with extension Ext (".xls"): the node's
  // description in the folder last exported to (the documents folder at
  // first); true when the user chose a file, whose folder is kept for next time.
  bool AskExportFile(const String& Ext);
  // While query by example shows its example row, the grid edits its cells
  // (it only shows rows otherwise); Up false puts the grid's options back.
  void ShowExampleRow(bool Up);
  std::unique_ptr<TBindingHost> FBinding;
  Integer FLookupNode = 0;
  // The grid's options that the example row changes, as they were.
  struct {
    bool Up = false, Editing = false, RowSelect = false, CancelOnExit = false;
  } FExample;
  friend class TChildBinding;
};

extern TfrmChild* frmChild;

// The last data window of the screen's forms named exactly Name, or nullptr.
TfrmChild* FindChildForm(const String& Name);
// Shows only the fields named in Text, one per line (case ignored, lines that
// name no field ignored); an empty text leaves every field shown.
void ApplyVisibleFields(TDataSet* DataSet, const String& Text);

void RegisterViewDataClasses();
