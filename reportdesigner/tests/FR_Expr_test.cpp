/*
 * Follows an expression from the dialogs where the user picks its parts to the text that lands in
 * a memo, and checks the function table and the variables editor beside it. Dialogs are answered
 * by hooks kept per form class, so one button click can run through several, such as the function
 * list and then the arguments dialog. A hook must be set before the click and stays in force until
 * it is replaced or cleared, and some tests rely on that.
 */
#include "reportdesigner/FR_Expr.h"

#include <gtest/gtest.h>

#include "platform/tests/TestDataSet.h"
#include "reportdesigner/FR_Edit.h"
#include "reportdesigner/FR_Flds.h"
#include "reportdesigner/FR_Funcs.h"
#include "reportdesigner/FR_Var.h"
#include "reportdesigner/FR_Vared.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrExprTest : public FrDesgnTest {
protected:
  void SetUp() override {
    FrDesgnTest::SetUp();
    DS = new TTestDataSet(ReportOwner.get());
    DS->SetName("DS");
    DS->AddFieldDef("Name", ftString, 20);
    DS->AddFieldDef("Code", ftInteger);
    DS->Open();
    // Both globals outlive a test; cleared, they make the choosers start from the first entry and
    // not from an earlier test's choice.
    frLastDataSet.clear();
    frLastCategory.clear();
  }
  void TearDown() override {
    // The hooks for the text editor and the variables editor are not in this list, so the tests
    // that set them clear them themselves.
    for (const char* C : {"TfrExprForm", "TfrFieldsForm", "TfrVarForm", "TfrFuncForm", "TfrFuncArgForm"})
      SetModalFormHook(C, TModalFormHook());
    FrDesgnTest::TearDown();
  }
  // The builder answers with Text (OK) or cancels when Text is null.
  void BuilderAnswers(const char* Text) {
    // Only the pointer is captured, so Text must outlive the hook; the callers pass string
    // literals.
    SetModalFormHook<TfrExprForm>([Text](TCustomForm* F) {
      if (!Text) return mrCancel;
      static_cast<TfrExprForm*>(F)->ExprMemo->SetText(Text);
      return mrOk;
    });
  }
  // The field chooser picks Field of the first dataset.
  void FieldChooserPicks(const String& Field) {
    SetModalFormHook<TfrFieldsForm>([Field](TCustomForm* F) {
      auto* L = static_cast<TfrFieldsForm*>(F)->FieldsLB;
      // A name that is not in the list gives -1, which leaves nothing chosen.
      L->SetItemIndex(L->Items()->IndexOf(Field));
      return mrOk;
    });
  }
  TTestDataSet* DS = nullptr;
};

TEST_F(FrExprTest, TheContractBracketsWhatTheUserChose) {
  Open();
  // "[A] + [B]" starts and ends with a bracket yet is not one bracketed item, so it gets an outer
  // pair, while "[Total]" stays as it is. An empty answer and a cancel both give an empty string.
  const std::pair<const char*, const char*> Cases[] = {
      {"[A] + [B]", "[[A] + [B]]"}, {"[Total]", "[Total]"}, {"Total", "[Total]"}, {"", ""}, {nullptr, ""}};
  for (auto [Answer, Want] : Cases) {
    BuilderAnswers(Answer);
    EXPECT_EQ(D->InsertExpression(), Want) << (Answer ? Answer : "cancel");
  }
  FieldChooserPicks("Name");
  EXPECT_EQ(D->InsertDBField(), "[DS.\"Name\"]");
  SetModalFormHook<TfrFieldsForm>([](TCustomForm*) { return mrCancel; });
  EXPECT_EQ(D->InsertDBField(), "");
}

TEST_F(FrExprTest, TheBuilderInsertsOperatorsFieldsVariablesAndCalls) {
  // A leading space marks a category; names without one are variables of the category before them.
  // The chooser shows "Totals" without the space.
  Report->Dictionary->Variables.SetVariable(" Totals", "");
  Report->Dictionary->Variables.SetVariable("Total", "SUM([X])");
  std::unique_ptr<TfrExprForm> F(new TfrExprForm(nullptr));
  F->Show();
  // Empties the memo first, so the text returned is just what this one button put in.
  auto Insert = [&](TButton* B) {
    F->ExprMemo->SetText("");
    B->Click();
    return F->ExprMemo->Text();
  };
  EXPECT_EQ(Insert(F->OpButtons[5]), "<> ");
  EXPECT_EQ(Insert(F->OpButtons[10]), "And ");
  FieldChooserPicks("Name");
  EXPECT_EQ(Insert(F->InsDBBtn), "[DS.\"Name\"]");
  auto VarChooserPicks = [&](const String& Category, const String& Var) {
    // Captures by copy, because the hook runs after this helper has returned.
    SetModalFormHook<TfrVarForm>([=](TCustomForm* Form) {
      auto* V = static_cast<TfrVarForm*>(Form);
      V->CategoryLB->SetItemIndex(V->CategoryLB->Items()->IndexOf(Category));
      // Choosing a row from code does not raise the click, so the handler is called to fill VarLB
      // before a variable is looked up in it.
      V->CategoryLBClick(V->CategoryLB);
      V->VarLB->SetItemIndex(V->VarLB->Items()->IndexOf(Var));
      return mrOk;
    });
  };
  VarChooserPicks("Totals", "Total");
  EXPECT_EQ(Insert(F->InsVarBtn), "Total");
  VarChooserPicks("System variables", "Page#");
  EXPECT_EQ(Insert(F->InsVarBtn), "[PAGE#]");
  // A function with arguments goes through the arguments dialog.
  SetModalFormHook<TfrFuncForm>([](TCustomForm* Form) {
    auto* L = static_cast<TfrFuncForm*>(Form)->FuncLB;
    L->SetItemIndex(L->Items()->IndexOf("COPY"));
    static_cast<TfrFuncForm*>(Form)->FuncLBClick(L);
    return mrOk;
  });
  String Rows;
  SetModalFormHook<TfrFuncArgForm>([&](TCustomForm* Form) {
    auto* A = static_cast<TfrFuncArgForm*>(Form);
    // Noted before the edits are filled, so it shows which rows the syntax alone enabled.
    Rows = BoolToStr(A->ArgEdit2->Enabled()) + BoolToStr(A->ArgEdit3->Enabled());
    A->ArgEdit1->SetText("s");
    A->ArgEdit2->SetText("2");
    A->ArgEdit3->SetText("3");
    return mrOk;
  });
  EXPECT_EQ(Insert(F->InsFuncBtn), "COPY(s, 2, 3)");
  EXPECT_EQ(Rows, BoolToStr(true) + BoolToStr(true));
  // One without arguments goes in by name.
  SetModalFormHook<TfrFuncForm>([](TCustomForm* Form) {
    auto* L = static_cast<TfrFuncForm*>(Form)->FuncLB;
    L->SetItemIndex(L->Items()->IndexOf("PAGE#"));
    static_cast<TfrFuncForm*>(Form)->FuncLBClick(L);
    return mrOk;
  });
  // The arguments hook is still set, so had that dialog opened, its s, 2 and 3 would show up in
  // the text.
  EXPECT_EQ(Insert(F->InsFuncBtn), "[PAGE#]");
  F->ExprMemo->SetText("[DS.\"Code\"] * 2 + SUM([Total])");
  cctest::savePng(F.get(), "expression-builder.png");
}

TEST_F(FrExprTest, TheTextEditorsButtonsAndTheFieldHookInsertWhatWasChosen) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 96, 18);
  M->Memo->Add("ab");
  Open();
  for (TfrView* W : D->Page()->Objects) W->Selected = W == M;
  SelNum = 1;
  // The builder gives the bare name; the brackets in the final text are added on the way into the
  // memo.
  BuilderAnswers("Total");
  FieldChooserPicks("Code");
  SetModalFormHook<TfrEditorForm>([](TCustomForm* F) {
    auto* E = static_cast<TfrEditorForm*>(F);
    E->M1->SetFocus();
    // The caret stands between "a" and "b". Each insertion leaves it behind the new text, so the
    // field follows the expression and "b" stays last.
    E->M1->SetSelStart(1);
    E->M1->SetSelLength(0);
    E->InsExprBtn->Click();
    E->InsDBBtn->Click();
    return mrOk;
  });
  frMemoEditor(nullptr);
  SetModalFormHook<TfrEditorForm>(TModalFormHook());
  EXPECT_EQ(M->Memo->Text(), "a[Total][DS.\"Code\"]b\r\n");
  // The data-field hook adds the field as a line, with one undo entry.
  Integer Undo = Integer(D->UndoBuffer.size());
  // The field chooser's hook is still in force and picks Code again.
  frDataFieldEditor(nullptr);
  EXPECT_EQ(M->Memo->Count(), 2);
  EXPECT_EQ(M->Memo->Strings(1), "[DS.\"Code\"]");
  EXPECT_EQ(Integer(D->UndoBuffer.size()), Undo + 1);
}

TEST(FrWrapName, BracketsAnythingButPlainNames) {
  // Letters, digits, dots and underscores leave a name plain; a "#", a quote or a space brings the
  // brackets.
  const std::pair<const char*, const char*> Cases[] = {
      {"Total", "Total"}, {"DS.Name_2", "DS.Name_2"}, {"PAGE#", "[PAGE#]"}, {"DS.\"Name\"", "[DS.\"Name\"]"},
      {"my total", "[my total]"}};
  for (auto [In, Want] : Cases) EXPECT_EQ(frWrapName(In), Want);
}

TEST_F(FrExprTest, FunctionsAreListedByCategory) {
  TfrInstalledFunctions& R = frInstalledFunctions();
  TStringList L;
  R.GetFunctions("All functions", &L);
  // The fifty standard rows, and any a test registered.
  EXPECT_EQ(L.Count(), Integer(R.Items().size()));
  EXPECT_GE(L.Count(), 50);
  // Strictly rising order, ignoring case, also rules out a name listed twice.
  for (Integer I = 1; I < L.Count(); ++I) EXPECT_LT(CompareText(L.Strings(I - 1), L.Strings(I)), 0);
  R.GetCategories(&L);
  EXPECT_EQ(L.CommaText(), "Aggregate,Boolean,\"Date and time\",Interpreter,Math,Other,String");
  // The category is found whatever its case, as is the function name below.
  R.GetFunctions("string", &L);
  EXPECT_EQ(L.Count(), 9);
  EXPECT_EQ(R.GetFunctionDesc("dayof"), "DAYOF(<Date>)/Returns day number (1..31) of given <Date>.");
  EXPECT_EQ(R.GetFunctionDesc("nosuch"), "");
  // A row without a category is never listed.
  Open();
  D->RegisterFunctionDescription("HIDDEN", "", "HIDDEN/x");
  D->RegisterFunctionDescription("MYFUNC", "Mine", "MYFUNC(<A>)/Mine.");
  // HIDDEN has an empty category itself, yet asking for the empty category must not bring it up.
  R.GetFunctions("", &L);
  EXPECT_EQ(L.IndexOf("HIDDEN"), -1);
  EXPECT_GE(L.IndexOf("MYFUNC"), 0);
  R.GetCategories(&L);
  EXPECT_GE(L.IndexOf("Mine"), 0);
  // The list dialog: the root, then one node per category.
  std::unique_ptr<TfrFuncForm> F(new TfrFuncForm(nullptr));
  EXPECT_EQ(F->Tree1->Items()->Item(0)->Text(), "All functions");
  // L still holds the categories from the call above, so the root must have one child for each.
  EXPECT_EQ(F->Tree1->Items()->Item(0)->Count(), L.Count());
  EXPECT_EQ(F->FuncLB->Items()->Strings(0), "AND");
  EXPECT_EQ(F->FuncLabel->Caption(), "<Value1> AND <Value2>");
}

TEST_F(FrExprTest, TheArgumentsDialogEnablesRowsByCommasAndKeepsOrder) {
  struct Case {
    const char* Syntax;
    const char* Args[3];
    const char* Want;  // nullptr: the dialog stays open
  };
  const Case Cases[] = {{"STR(<Value>)", {"x", "", ""}, "F(x)"},
                        {"COPY(<String>, <From>, <Count>)", {"a", "b", ""}, "F(a, b)"},
                        {"COPY(<String>, <From>, <Count>)", {"a", "", "c"}, nullptr}};
  for (const Case& C : Cases) {
    std::unique_ptr<TfrFuncArgForm> A(new TfrFuncArgForm(nullptr));
    A->FuncName = "F";
    // The caption is the dialog's input: the rows to enable are worked out from the commas in this
    // syntax.
    A->FuncLabel->SetCaption(C.Syntax);
    bool Second = false, Third = false;
    Integer Asked = 0;
    SetModalFormHook<TfrFuncArgForm>([&](TCustomForm*) {
      // The first call fills in the arguments and presses OK. A second call comes only if the
      // dialog refused them, and cancelling it ends the loop.
      if (Asked++) return mrCancel;
      Second = A->ArgEdit2->Enabled();
      Third = A->ArgEdit3->Enabled();
      A->ArgEdit1->SetText(C.Args[0]);
      A->ArgEdit2->SetText(C.Args[1]);
      A->ArgEdit3->SetText(C.Args[2]);
      return mrOk;
    });
    TModalResult R = A->ShowModal();
    // The second and third rows are expected to switch together: a comma in the syntax enables
    // both, none leaves both off.
    const bool Commas = String(C.Syntax).find(',') != String::npos;
    EXPECT_EQ(Second, Commas) << C.Syntax;
    EXPECT_EQ(Third, Commas) << C.Syntax;
    if (C.Want) {
      EXPECT_EQ(R, mrOk);
      // An empty argument at the end is dropped, so a and b give "F(a, b)"; an empty one before a
      // filled one is refused.
      EXPECT_EQ(A->Result(), C.Want);
    } else {
      // Refused, then cancelled by the second answer.
      EXPECT_EQ(R, mrCancel);
      EXPECT_EQ(Asked, 2);
    }
  }
}

TEST_F(FrExprTest, TheVariablesEditorKeepsValuesByName) {
  TfrVariables V;
  V.SetVariable(" Totals", "");
  V.SetVariable("Grand", "SUM([X])");
  V.SetVariable("Net", "[Y]");
  std::unique_ptr<TfrVaredForm> F(new TfrVaredForm(nullptr));
  // The editor works on V through this pointer; V is declared first and so outlives the form.
  F->Doc = &V;
  SetModalFormHook<TfrVaredForm>([&](TCustomForm*) {
    // The indent is the reverse of the stored form: here the variables carry the leading space and
    // the category does not.
    EXPECT_EQ(F->Memo1->Lines()->Text(), "Totals\r\n Grand\r\n Net\r\n");
    // Swaps Net and Grand, adds a variable and a category, and puts in two blank lines. Of the
    // seven lines five remain as entries.
    F->Memo1->Lines()->SetText("Totals\r\n\r\n Net\r\n   \r\n Grand\r\n Net2\r\nOther\r\n");
    return mrOk;
  });
  ASSERT_EQ(F->ShowModal(), mrOk);
  SetModalFormHook<TfrVaredForm>(TModalFormHook());
  ASSERT_EQ(V.Count(), 5);
  const std::pair<const char*, const char*> Want[] = {
      {" Totals", ""}, {"Net", "[Y]"}, {"Grand", "SUM([X])"}, {"Net2", ""}, {" Other", ""}};
  // Values follow the name and not the position: Net moves from index 2 to 1 and keeps "[Y]",
  // while the new Net2 starts empty.
  for (Integer I = 0; I < 5; ++I) {
    EXPECT_EQ(V.GetName(I), Want[I].first);
    EXPECT_EQ(V.GetValue(I).AsString(), Want[I].second);
  }
}

}  // namespace
