// The variable chooser: the dictionary's categories and the system variables.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// The system variables: internal names and their shown texts, in list order.
constexpr Integer frSystemVariableCount = 8;
String frSystemVariableName(Integer Index);
String frSystemVariableText(Integer Index);
// The index of an internal name in any case; -1 when none.
Integer frSystemVariableIndex(const String& Name);
// "System variables".
String frSystemVariablesText();

class TfrVarForm : public TForm {
  DECLARE_CLASS(TfrVarForm, TForm)
  explicit TfrVarForm(TComponent* owner);

  // After OK: the chosen variable, a system variable by its internal name; empty when none.
  String SelectedValue;

  TLabel *Label1 = nullptr, *Label2 = nullptr;
  TListBox *CategoryLB = nullptr, *VarLB = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  void CategoryLBClick(TObject* Sender);

private:
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void VarLBDblClick(TObject* Sender);
  void CategoryLBDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  bool IsSystem() const;
};

// The category chosen last.
extern String frLastCategory;
