// The data dictionary window: the report's variables by category, the aliases
// of datasets and fields, and the aliases of band data sources, edited on
// working copies that OK writes back.
#pragma once

#include <memory>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"
#include "platform/TreeView.h"
#include "report/FR_Class.h"
#include "report/FR_Ctrls.h"

class TfrDictForm : public TForm {
  DECLARE_CLASS(TfrDictForm, TForm)
  explicit TfrDictForm(TComponent* owner);
  ~TfrDictForm() override;

  // The report whose dictionary is edited; the current report when none is given.
  void SetReport(TfrReport* Value) { FReport = Value; }
  TfrReport* Report() const;

  // The name part of a node text (before "{", trimmed) and its alias (between "{" and "}").
  static String NodeName(const String& Text);
  static String NodeAlias(const String& Text);
  // A name and, when there is one, " {alias}".
  static String NodeText(const String& Name, const String& Alias);

  TPageControl* PageControl1 = nullptr;
  TTabSheet *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  TImageList* ImageList1 = nullptr;
  // Variables.
  TLabel *Label3 = nullptr, *Label4 = nullptr;
  TTreeView* VarTree = nullptr;
  TfrSpeedButton *NewCategoryBtn = nullptr, *NewVarBtn = nullptr, *EditBtn = nullptr, *DelBtn = nullptr,
                 *EditListBtn = nullptr;
  TComboBox* ValCombo = nullptr;
  TListBox* ValList = nullptr;
  TCheckBox* ExprCB = nullptr;
  TfrComboEdit* ExprEdit = nullptr;
  // Field aliases.
  TLabel *Label1 = nullptr, *Label2 = nullptr;
  TListBox* AllTablesLB = nullptr;
  TTreeView* FieldAliasesTree = nullptr;
  TfrSpeedButton *frSpeedButton1 = nullptr, *frSpeedButton2 = nullptr, *frSpeedButton3 = nullptr,
                 *frSpeedButton4 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TEdit* Edit1 = nullptr;
  TCheckBox* CB1 = nullptr;
  // Band data sources.
  TLabel *Label5 = nullptr, *Label6 = nullptr;
  TListBox* AllBandsLB = nullptr;
  TTreeView* BandDSTree = nullptr;
  TfrSpeedButton *frSpeedButton5 = nullptr, *frSpeedButton6 = nullptr, *frSpeedButton7 = nullptr,
                 *frSpeedButton8 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TEdit* Edit2 = nullptr;

  // The working copies while the window shows.
  TfrVariables* Variables() const { return FVariables.get(); }
  TfrVariables* FieldAliases() const { return FFieldAliases.get(); }
  TfrVariables* BandSources() const { return FBandSources.get(); }

  // Variables page commands.
  void NewCategoryBtnClick(TObject* Sender);
  void NewVarBtnClick(TObject* Sender);
  void EditBtnClick(TObject* Sender);
  void DelBtnClick(TObject* Sender);
  void EditListBtnClick(TObject* Sender);
  void VarTreeEdited(TObject* Sender, TTreeNode* Node, String& S);
  void VarTreeChange(TObject* Sender, TTreeNode* Node);
  void VarTreeKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ValComboClick(TObject* Sender);
  void ValListClick(TObject* Sender);
  void ExprCBClick(TObject* Sender);
  void ExprEditExit(TObject* Sender);
  // Alias pages: move entries between the list and the tree (">", "<", ">>", "<<").
  void MoveClick(TObject* Sender);
  void AliasTreeChange(TObject* Sender, TTreeNode* Node);
  void FieldAliasesTreeExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
  void AliasEditExit(TObject* Sender);
  void CB1Click(TObject* Sender);
  void Button1Click(TObject* Sender);

private:
  struct TAliasPage {
    TListBox* List;
    TTreeView* Tree;
    TEdit* Edit;
    TfrVariables* Copy;
    bool Fields;
    Integer Image;
    TTreeNode* Current = nullptr;  // the node Edit shows
  };
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  // Variables.
  void BuildVarTree();
  void SetNoneState(bool None);
  void LeaveNoneState();
  // ValCombo and ValList show the definition of the node's variable.
  void ShowDefinition(TTreeNode* Node);
  // ValCombo's last entry: "System variables".
  Integer SystemIndex() const;
  // The entry a node stands for; -1 when none.
  Integer EntryOf(TTreeNode* Node) const;
  bool IsVariableNode(TTreeNode* N) const { return N && N->Parent() && !FNone; }
  String FreeName(const String& Prefix) const;
  void SetDefinition(const String& Value);
  void StoreExpression();
  void FillValList();
  String OwnDataSetName(const String& Alias) const;
  String OwnFieldName(const String& DataSet, const String& Alias) const;
  void ValDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  // Alias pages.
  TAliasPage& PageOf(TObject* Control);
  void BuildAliasPage(TAliasPage& P, TClass Class, Integer RootText);
  TTreeNode* Root(const TAliasPage& P) const;
  void ShowAlias(TAliasPage& P, TTreeNode* Node);
  TTreeNode* AddSourceNode(TAliasPage& P, const String& Name);
  void MoveToTree(TAliasPage& P, bool All);
  void MoveToList(TAliasPage& P, bool All);
  String EntryName(TTreeNode* Node) const;
  void StoreAlias(TAliasPage& P);
  void ListDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  void TreeKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void EditKeyPress(TObject* Sender, char& Key);
  void ListDblClick(TObject* Sender);
  void DragOverEvent(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void DragDropEvent(TObject* Sender, TObject* Source, int X, int Y);
  void ExprButtonClick(TObject* Sender);

  TComponent* ReportOwner() const;

  TfrReport* FReport = nullptr;
  std::vector<std::unique_ptr<TBitmap>> FGlyphs;
  std::unique_ptr<TfrVariables> FVariables, FFieldAliases, FBandSources;
  TAliasPage FFieldPage{}, FBandPage{};
  bool FBusy = false;   // the window itself updates the controls
  bool FNone = false;   // the variables tree shows only "[None]"
  TTreeNode* FVarNode = nullptr;  // the variable whose expression ExprEdit shows
};

// Shows the window over the report's dictionary; true when the user pressed OK.
bool frShowDictionary(TfrReport* Report);
