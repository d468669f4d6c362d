/*
 * Drives the report designer's dictionary form through its own controls and checks both what the
 * controls show and what the form's lists hold. The fixture supplies an open dataset with two
 * fields and a report dataset over it; tests that need existing entries put them in the report's
 * dictionary before the form opens. The form edits copies, so pending changes are read from
 * Variables(), FieldAliases() and BandSources(), while Report->Dictionary changes only on OK. The
 * cancel and OK test goes through frShowDictionary with a modal hook; the others open the form
 * with Show.
 */
#include "reportdesigner/FR_Dict.h"

#include <gtest/gtest.h>

#include "platform/tests/TestDataSet.h"
#include "report/FR_DBSet.h"
#include "reportdesigner/FR_Var.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrDictTest : public FrDesgnTest {
protected:
  void SetUp() override {
    FrDesgnTest::SetUp();
    // The names matter to the tests: "DS" and its fields make up definitions such as DS."Code" and
    // alias keys such as DS.Name.
    DS = new TTestDataSet(ReportOwner.get());
    DS->SetName("DS");
    DS->AddFieldDef("Name", ftString, 20);
    DS->AddFieldDef("Code", ftInteger);
    DS->Open();
    auto* Src = new TfrDBDataSet(ReportOwner.get());
    Src->SetName("frDS");
    Src->SetDataSet(DS);
  }
  void TearDown() override {
    // The form was given the report, so it is destroyed before the base class tears its own
    // objects down.
    F.reset();
    FrDesgnTest::TearDown();
  }
  TfrDictForm* Show() {
    F = std::make_unique<TfrDictForm>(nullptr);
    F->SetReport(Report.get());
    F->Show();
    return F.get();
  }
  // Finds the first node whose whole label matches, at any depth, or null. An aliased field must
  // therefore be looked up as "Code {Number}", not "Code".
  static TTreeNode* Node(TTreeView* T, const String& Text) {
    for (Integer I = 0; I < T->Items()->Count(); ++I)
      if (T->Items()->Item(I)->Text() == Text) return T->Items()->Item(I);
    return nullptr;
  }
  static std::vector<String> Texts(TTreeView* T) {
    std::vector<String> R;
    for (Integer I = 0; I < T->Items()->Count(); ++I) R.push_back(T->Items()->Item(I)->Text());
    return R;
  }
  // Keeps the stored order and the raw names, so a category shows here with its leading space
  // although the tree label has none.
  static std::vector<std::pair<String, String>> Entries(const TfrVariables& V) {
    std::vector<std::pair<String, String>> R;
    for (Integer I = 0; I < V.Count(); ++I) R.emplace_back(V.GetName(I), VarToStr(V.GetValue(I)));
    return R;
  }
  void Select(TTreeView* T, const String& Text) {
    TTreeNode* N = Node(T, Text);
    // A failed ASSERT leaves only this helper; the calling test carries on with the old selection.
    ASSERT_TRUE(N) << Text;
    T->SetSelected(N);
  }
  // Renames the selected node as the in-place editor would; the label it keeps.
  String Rename(const String& To) {
    String S = To;
    TTreeNode* N = F->VarTree->Selected();
    // The handler may replace the text in S, which is how a refused name turns back into the old
    // label.
    F->VarTreeEdited(F->VarTree, N, S);
    N->SetText(S);
    return S;
  }
  TTestDataSet* DS = nullptr;
  std::unique_ptr<TfrDictForm> F;
};

TEST_F(FrDictTest, CategoriesAndVariablesAreAddedRenamedAndDeleted) {
  Show();
  EXPECT_EQ(Texts(F->VarTree), std::vector<String>{"[None]"});
  EXPECT_FALSE(F->ExprCB->Enabled());
  F->NewCategoryBtn->Click();
  // True cancels the in-place edit, so the generated name stays.
  F->VarTree->Selected()->EndEdit(true);
  F->NewCategoryBtn->Click();
  F->VarTree->Selected()->EndEdit(true);
  EXPECT_EQ(Texts(F->VarTree), (std::vector<String>{"Category1", "Category2"}));
  Select(F->VarTree, "Category1");
  F->DelBtn->Click();
  // The freed name is used again instead of Category3, and the new node still goes to the end.
  F->NewCategoryBtn->Click();
  F->VarTree->Selected()->EndEdit(true);
  EXPECT_EQ(Texts(F->VarTree), (std::vector<String>{"Category2", "Category1"}));

  // Variables go last into their category, also when a variable is selected.
  Select(F->VarTree, "Category2");
  F->NewVarBtn->Click();
  F->VarTree->Selected()->EndEdit(true);
  F->NewVarBtn->Click();
  F->VarTree->Selected()->EndEdit(true);
  // The list is flat and a variable belongs to the category before it, so both variables have to
  // land ahead of " Category1" rather than at the end of the list.
  EXPECT_EQ(Entries(*F->Variables()), (std::vector<std::pair<String, String>>{
                                          {" Category2", ""}, {"Variable1", ""}, {"Variable2", ""},
                                          {" Category1", ""}}));
  EXPECT_TRUE(F->ExprCB->Enabled());

  // Another entry's name in other letters is refused, a change of case of its own is not.
  EXPECT_EQ(Rename("VARIABLE1"), "Variable2");
  // Categories and variables share one set of names: this collides with " Category1" despite its
  // leading space.
  EXPECT_EQ(Rename("category1"), "Variable2");
  EXPECT_EQ(Rename("VARIABLE2"), "VARIABLE2");
  EXPECT_EQ(Rename("Net"), "Net");
  // Renaming keeps the position: " Category2" is 0, Variable1 is 1 and the renamed entry is still
  // 2.
  EXPECT_EQ(F->Variables()->GetName(2), "Net");

  // A category goes with its variables; the last one brings "[None]" back.
  Select(F->VarTree, "Category2");
  F->DelBtn->Click();
  EXPECT_EQ(Entries(*F->Variables()), (std::vector<std::pair<String, String>>{{" Category1", ""}}));
  // Nothing is selected by hand here, so this also relies on the deletion having moved the
  // selection to Category1.
  F->DelBtn->Click();
  EXPECT_EQ(Texts(F->VarTree), std::vector<String>{"[None]"});
  EXPECT_EQ(F->Variables()->Count(), 0);
}

TEST_F(FrDictTest, TheValueControlsShowAndSetEachKindOfDefinition) {
  TfrVariables& V = Report->Dictionary->Variables;
  V.SetVariable("Orphan", "1");  // before any category: not shown
  V.SetVariable(" Totals", "");
  V.SetVariable("ByField", "DS.\"Code\"");
  // Lower case on purpose: the definition must still be matched to the list line "Page#".
  V.SetVariable("BySystem", "page#");
  V.SetVariable("ByExpr", "[A] + 1");
  V.SetVariable("Empty", "");
  Show();
  EXPECT_EQ(Texts(F->VarTree), (std::vector<String>{"Totals", "ByField", "BySystem", "ByExpr", "Empty"}));
  // A null Combo means the dataset combo is not checked. "[A] + 1" matches no field or system
  // variable, so the list rests on "[None]" and the text appears in the expression box; a field
  // definition leaves that box empty.
  struct Case {
    const char* Node;
    const char* Combo;
    const char* Value;
    bool Expr;
    const char* Text;
  };
  const Case Cases[] = {{"ByField", "DS", "Code", false, ""},
                        {"BySystem", "System variables", "Page#", false, ""},
                        {"ByExpr", nullptr, "[None]", true, "[A] + 1"},
                        {"Empty", nullptr, "[None]", false, ""}};
  for (const Case& C : Cases) {
    Select(F->VarTree, C.Node);
    if (C.Combo) {
      EXPECT_EQ(F->ValCombo->Text(), C.Combo) << C.Node;
    }
    // Stops the test before an index of -1 is used to read the list.
    ASSERT_GE(F->ValList->ItemIndex(), 0) << C.Node;
    EXPECT_EQ(F->ValList->Items()->Strings(F->ValList->ItemIndex()), C.Value) << C.Node;
    EXPECT_EQ(F->ExprCB->Checked(), C.Expr) << C.Node;
    EXPECT_EQ(F->ExprEdit->Text(), C.Text) << C.Node;
  }
  Select(F->VarTree, "Totals");
  EXPECT_FALSE(F->ExprCB->Enabled());

  // Choosing writes the definition of the selected variable.
  Select(F->VarTree, "Empty");
  // Setting an index in code is not a click, so the handlers are called by hand. The combo comes
  // first because its choice decides what the value list contains.
  F->ValCombo->SetItemIndex(F->ValCombo->Items()->IndexOf("DS"));
  F->ValComboClick(F->ValCombo);
  F->ValList->SetItemIndex(F->ValList->Items()->IndexOf("Name"));
  F->ValListClick(F->ValList);
  EXPECT_EQ(VarToStr(F->Variables()->GetVariable("Empty")), "DS.\"Name\"");
  // The system variables are the last line of the combo. The list shows "TotalPages", but the
  // stored definition is in capitals.
  F->ValCombo->SetItemIndex(F->ValCombo->Items()->Count() - 1);
  F->ValComboClick(F->ValCombo);
  F->ValList->SetItemIndex(F->ValList->Items()->IndexOf("TotalPages"));
  F->ValListClick(F->ValList);
  EXPECT_EQ(VarToStr(F->Variables()->GetVariable("Empty")), "TOTALPAGES");
  // An expression typed is stored when another node is chosen.
  F->ExprCB->SetChecked(true);
  F->ExprEdit->SetText("SUM([X])");
  Select(F->VarTree, "ByField");
  EXPECT_EQ(VarToStr(F->Variables()->GetVariable("Empty")), "SUM([X])");
  // Unchecking clears it.
  Select(F->VarTree, "ByExpr");
  // Unlike typed text, this is stored at once, without leaving the node.
  F->ExprCB->SetChecked(false);
  EXPECT_EQ(VarToStr(F->Variables()->GetVariable("ByExpr")), "");
  // The report's own list is untouched until OK.
  EXPECT_EQ(VarToStr(V.GetVariable("ByExpr")), "[A] + 1");
}

TEST_F(FrDictTest, FieldsAreHiddenAndAliasedAndDatasetsMoveBetweenListAndTree) {
  Show();
  F->PageControl1->SetActivePage(F->TabSheet2);
  ASSERT_EQ(F->AllTablesLB->Items()->IndexOf("DS"), 0);
  EXPECT_EQ(F->AllTablesLB->Items()->Count(), 1);  // the report dataset is not a dataset of the platform
  F->AllTablesLB->SetSelected(0, true);
  F->frSpeedButton1->Click();
  EXPECT_EQ(F->AllTablesLB->Items()->Count(), 0);
  EXPECT_EQ(Entries(*F->FieldAliases()), (std::vector<std::pair<String, String>>{{"DS", ""}}));
  TTreeNode* DSNode = Node(F->FieldAliasesTree, "DS");
  ASSERT_TRUE(DSNode);
  DSNode->Expand(false);
  EXPECT_EQ(Texts(F->FieldAliasesTree), (std::vector<String>{"Datasets and fields", "DS", "Name", "Code"}));

  // Hidden keeps an entry with an empty alias; shown again drops it.
  Select(F->FieldAliasesTree, "Name");
  F->CB1->SetChecked(true);
  EXPECT_EQ(VarToStr(F->FieldAliases()->GetVariable("DS.Name")), "");
  // The position proves that the entry exists, which an empty value alone would not: "DS" is at 0
  // and its field follows at 1.
  EXPECT_EQ(F->FieldAliases()->IndexOf("DS.Name"), 1);
  // Picture 4 marks a hidden field, picture 2 a visible one.
  EXPECT_EQ(Node(F->FieldAliasesTree, "Name")->ImageIndex(), 4);
  F->CB1->SetChecked(false);
  EXPECT_EQ(F->FieldAliases()->IndexOf("DS.Name"), -1);
  EXPECT_EQ(Node(F->FieldAliasesTree, "Name")->ImageIndex(), 2);

  // An alias is stored when the node is left and shown in braces.
  Select(F->FieldAliasesTree, "Code");
  F->Edit1->SetText("Number");
  // Text set in code does not count as typed, so the flag is raised by hand, and after SetText.
  F->Edit1->SetModified(true);
  Select(F->FieldAliasesTree, "DS");
  EXPECT_EQ(VarToStr(F->FieldAliases()->GetVariable("DS.Code")), "Number");
  EXPECT_TRUE(Node(F->FieldAliasesTree, "Code {Number}"));
  // The box now shows the alias of the newly selected DS, which has none yet.
  EXPECT_EQ(F->Edit1->Text(), "");
  F->Edit1->SetText("Orders");
  F->Edit1->SetModified(true);
  char Enter = '\r';
  // Enter stores the alias while the node stays selected.
  F->Edit1->OnKeyPress(F->Edit1, Enter);
  EXPECT_TRUE(Node(F->FieldAliasesTree, "DS {Orders}"));
  Select(F->FieldAliasesTree, "Code {Number}");
  EXPECT_EQ(F->Edit1->Text(), "Number");

  // "<<" lists the dataset back, not its field entries, and empties the copy.
  F->frSpeedButton4->Click();
  EXPECT_EQ(F->AllTablesLB->Items()->Count(), 1);
  EXPECT_EQ(F->AllTablesLB->Items()->Strings(0), "DS");
  EXPECT_EQ(F->FieldAliases()->Count(), 0);
  EXPECT_EQ(Texts(F->FieldAliasesTree), std::vector<String>{"Datasets and fields"});

  // The band data sources: the report datasets only, with no fields.
  ASSERT_EQ(F->AllBandsLB->Items()->Count(), 1);
  EXPECT_EQ(F->AllBandsLB->Items()->Strings(0), "frDS");
  F->frSpeedButton7->Click();
  EXPECT_EQ(Texts(F->BandDSTree), (std::vector<String>{"Datasources", "frDS"}));
  Select(F->BandDSTree, "frDS");
  F->Edit2->SetText("Orders");
  F->Edit2->SetModified(true);
  // The alias is still pending when the source is taken out, and it must not bring the entry back.
  F->frSpeedButton6->Click();
  EXPECT_EQ(F->BandSources()->Count(), 0);
  EXPECT_EQ(F->AllBandsLB->Items()->Count(), 1);
}

TEST_F(FrDictTest, CancelKeepsTheDictionaryAndOkWritesTheCopies) {
  TfrDataDictionary* Dict = Report->Dictionary;
  Dict->Variables.SetVariable(" Totals", "");
  Dict->Variables.SetVariable("Net", "[Y]");
  Dict->FieldAliases.SetVariable("DS", "Orders");
  Dict->BandDataSources.SetVariable("frDS", "Lines");
  // Comparing the saved bytes covers the whole dictionary at once. The size is passed explicitly
  // so that zero bytes do not cut the string short.
  auto Stream = [&] {
    TMemoryStream S;
    Dict->SaveToStream(&S);
    return String(static_cast<const char*>(S.Memory()), size_t(S.Size()));
  };
  const String Before = Stream();
  // Changes all three lists, so that a copy written back on Cancel or forgotten on OK would show
  // up.
  auto Edit = [](TCustomForm* Form) {
    auto* W = static_cast<TfrDictForm*>(Form);
    W->NewCategoryBtn->Click();
    W->VarTree->Selected()->EndEdit(true);
    W->FieldAliases()->Clear();
    W->BandSources()->SetVariable("frDS", "Items");
  };
  SetModalFormHook<TfrDictForm>([&](TCustomForm* Form) {
    Edit(Form);
    return mrCancel;
  });
  EXPECT_FALSE(frShowDictionary(Report.get()));
  EXPECT_EQ(Stream(), Before);
  SetModalFormHook<TfrDictForm>([&](TCustomForm* Form) {
    Edit(Form);
    // The click on the button must supply the OK result, since the hook itself returns mrNone.
    static_cast<TfrDictForm*>(Form)->Button1->Click();
    return mrNone;
  });
  EXPECT_TRUE(frShowDictionary(Report.get()));
  // The hook holds references to this test's locals, so it is removed before they go out of scope.
  SetModalFormHook("TfrDictForm", TModalFormHook());
  EXPECT_EQ(Entries(Dict->Variables), (std::vector<std::pair<String, String>>{
                                          {" Totals", ""}, {"Net", "[Y]"}, {" Category1", ""}}));
  EXPECT_EQ(Dict->FieldAliases.Count(), 0);
  EXPECT_EQ(VarToStr(Dict->BandDataSources.GetVariable("frDS")), "Items");
}

TEST_F(FrDictTest, TheVariablesPageShowsItsPictures) {
  TfrVariables& V = Report->Dictionary->Variables;
  V.SetVariable(" Totals", "");
  V.SetVariable("Customer", "DS.\"Name\"");
  V.SetVariable("Grand", "SUM([Code])");
  V.SetVariable(" Dates", "");
  V.SetVariable("Printed", "DATE");
  Show();
  Select(F->VarTree, "Customer");
  F->VarTree->SetFocus();
  // The picture is only saved, not compared; the checks below confirm that the selected variable's
  // field was showing.
  cctest::savePng(F.get(), "dictionary-variables.png");
  EXPECT_EQ(F->ValCombo->Text(), "DS");
  EXPECT_EQ(F->ValList->Items()->Strings(F->ValList->ItemIndex()), "Name");
}

}  // namespace
