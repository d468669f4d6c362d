// The functions the expression builder offers: a registry of descriptions by
// category, the "Available functions" list and the arguments dialog.
#pragma once

#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/TreeView.h"
#include "report/FR_Ctrls.h"

struct TfrFunctionDescription {
  String Name, Category;
  String Description;  // the syntax, "/" and the explanation
};

class TfrInstalledFunctions {
public:
  // A row without a category is left out.
  void Add(const String& Name, const String& Category, const String& Description);
  // The first row of that name in any case; empty when none.
  String GetFunctionDesc(const String& Name) const;
  // Distinct categories, sorted.
  void GetCategories(TStrings* List) const;
  // The names of a category's rows (every row for "All functions" or an empty category), sorted.
  void GetFunctions(const String& Category, TStrings* List) const;
  const std::vector<TfrFunctionDescription>& Items() const { return FItems; }

private:
  std::vector<TfrFunctionDescription> FItems;
};

// The program's registry, with the standard functions from the start.
TfrInstalledFunctions& frInstalledFunctions();
// "All functions".
String frAllFunctions();
// A description split at its first "/": the syntax and at most 1000 characters of explanation.
void frSplitDescription(const String& Description, String& Syntax, String& Explanation);

// "Available functions": categories on the left, their functions on the right.
class TfrFuncForm : public TForm {
  DECLARE_CLASS(TfrFuncForm, TForm)
  explicit TfrFuncForm(TComponent* owner);
  ~TfrFuncForm() override;

  // The chosen function's name, or empty.
  String SelectedName() const;

  TTreeView* Tree1 = nullptr;
  TListBox* FuncLB = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TLabel *FuncLabel = nullptr, *DescrLabel = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  TImageList* ImageList1 = nullptr;
  void Tree1Change(TObject* Sender, TTreeNode* Node);
  void FuncLBClick(TObject* Sender);

private:
  void FuncLBDblClick(TObject* Sender);
};

// "Function arguments": up to three expressions; the call text is composed on OK.
class TfrFuncArgForm : public TForm {
  DECLARE_CLASS(TfrFuncArgForm, TForm)
  explicit TfrFuncArgForm(TComponent* owner);

  // Set before showing: the function's name and its description labels.
  String FuncName;
  // The composed call after OK.
  String Result() const;
  // Rows 2 and 3 follow the commas of the syntax.
  void EnableRows();

  TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  TfrComboEdit *ArgEdit1 = nullptr, *ArgEdit2 = nullptr, *ArgEdit3 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TLabel *FuncLabel = nullptr, *DescrLabel = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

private:
  void FormShow(TObject* Sender);
  void ArgButtonClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
};
