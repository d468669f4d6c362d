// The expression builder: a memo with operators, data fields, variables and
// function calls inserted at the caret.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrExprForm : public TForm {
  DECLARE_CLASS(TfrExprForm, TForm)
  explicit TfrExprForm(TComponent* owner);

  // Puts Text at the caret in place of the selection.
  void InsertText(const String& Text);

  TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
  TMemo* ExprMemo = nullptr;
  // "+", "-", "*", "/", "=", "<>", ">", "<", ">=", "<=", "And", "Or", "Not".
  TButton* OpButtons[13] = {};
  TButton *InsDBBtn = nullptr, *InsVarBtn = nullptr, *InsFuncBtn = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

private:
  void OpClick(TObject* Sender);
  void InsDBBtnClick(TObject* Sender);
  void InsVarBtnClick(TObject* Sender);
  void InsFuncBtnClick(TObject* Sender);
  void FormShow(TObject* Sender);
};

// A name as an expression takes it: unchanged when it holds only ".", digits, letters and "_", else in brackets.
String frWrapName(const String& Name);
// The builder over Expr; true and the new text on OK.
bool frEditExpression(String& Expr);
