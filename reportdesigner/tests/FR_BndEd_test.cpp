/*
 * Stands in for the user of the band editors: a test puts bands on a page, opens the designer and
 * registers a hook for a dialog class, and when the editor opens that dialog the hook reads and
 * changes its controls and answers mrOk or mrCancel. The outcome is read back from the band's
 * FormatStr, which carries a number for the virtual dataset, a dataset name, a list of band=source
 * pairs or a group condition. The size of UndoBuffer shows whether the edit was recorded. A hook
 * has to be registered before the editor starts, since the dialog runs inside that call.
 */
#include "reportdesigner/FR_BndEd.h"

#include <gtest/gtest.h>

#include "platform/tests/TestDataSet.h"
#include "report/FR_DBSet.h"
#include "reportdesigner/FR_Expr.h"
#include "reportdesigner/FR_GrpEd.h"
#include "reportdesigner/FR_VBnd.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrBandEditorsTest : public FrDesgnTest {
protected:
  void SetUp() override {
    FrDesgnTest::SetUp();
    DS = new TTestDataSet(ReportOwner.get());
    DS->SetName("DS");
    DS->AddFieldDef("Name", ftString, 20);
    // Report datasets the bands may name; dsOrders under the alias "Orders".
    for (const char* N : {"dsOrders", "dsA", "dsB"}) {
      // All three wrap the same DS; the editors tell them apart by name alone.
      auto* R = new TfrDBDataSet(ReportOwner.get());
      R->SetName(N);
      R->SetDataSet(DS);
    }
    Report->Dictionary->BandDataSources.SetVariable("dsOrders", "Orders");
  }
  void TearDown() override {
    // Hooks are kept by class name beyond the test body, while the lambdas capture its locals by
    // reference. Empty hooks replace them so that no later dialog runs one whose locals are gone.
    for (const char* C : {"TfrBandEditorForm", "TfrVBandEditorForm", "TfrGroupEditorForm", "TfrExprForm"})
      SetModalFormHook(C, TModalFormHook());
    FrDesgnTest::TearDown();
  }
  TfrBandView* Band(Integer Type, Integer Y, const String& Name = String()) {
    TfrBandView* B = AddBand(Type, Y, 40);
    // An empty Name leaves the band with the one AddBand gave it.
    if (!Name.empty()) B->Name = Name;
    return B;
  }
  // Double-click on the band: its editor opens.
  void Edit(TfrView* V) {
    // EditObject is not told which view to edit, so the selection has to be made first.
    D->SelectObject(V->Name);
    D->EditObject(false);
  }
  static std::vector<String> Items(TStrings* S) {
    std::vector<String> R;
    for (Integer I = 0; I < S->Count(); ++I) R.push_back(S->Strings(I));
    return R;
  }
  TTestDataSet* DS = nullptr;
};

TEST_F(FrBandEditorsTest, TheDataSourceEditorShowsAndStoresTheBandsSource) {
  TfrBandView* B = Band(btMasterData, 100);
  // A plain number stands for the virtual dataset, so the dialog must preselect that row and show
  // 12 in the edit.
  B->FormatStr = "12";
  Open();
  Integer Shown = 0;
  SetModalFormHook<TfrBandEditorForm>([&](TCustomForm* F) {
    auto* E = static_cast<TfrBandEditorForm*>(F);
    // Counted because the expectations in the hook would pass unnoticed if the dialog never
    // opened.
    ++Shown;
    // The two fixed rows come first. dsOrders was created before the others but is listed last,
    // under its alias.
    EXPECT_EQ(Items(E->LB1->Items()), (std::vector<String>{"[None]", "Virtual Dataset", "dsA", "dsB", "Orders"}));
    EXPECT_EQ(E->LB1->Items()->Strings(E->LB1->ItemIndex()), "Virtual Dataset");
    EXPECT_EQ(E->Edit1->Text(), "12");
    EXPECT_TRUE(E->Edit1->Enabled() && E->Label2->Enabled());
    // The alias is shown, the dataset's own name stored.
    E->LB1->SetItemIndex(E->LB1->Items()->IndexOf("Orders"));
    // The handler is called by hand after the index is set; it has to switch the number edit off
    // for a real dataset.
    E->LB1->OnClick(E->LB1);
    EXPECT_FALSE(E->Edit1->Enabled() || E->Label2->Enabled());
    return mrOk;
  });
  size_t Undo = D->UndoBuffer.size();
  Edit(B);
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(B->FormatStr, "dsOrders");
  ASSERT_EQ(D->UndoBuffer.size(), Undo + 1);
  EXPECT_EQ(D->UndoBuffer.back().Action, acEdit);
  EXPECT_TRUE(D->GetModified());

  // A source that left the report shows as none; Cancel leaves the band and the history alone.
  B->FormatStr = "dsGone";
  SetModalFormHook<TfrBandEditorForm>([&](TCustomForm* F) {
    auto* E = static_cast<TfrBandEditorForm*>(F);
    EXPECT_EQ(E->LB1->ItemIndex(), 0);
    EXPECT_EQ(E->Edit1->Text(), "1");
    EXPECT_FALSE(E->Edit1->Enabled());
    // Row 2 is dsA, a choice that OK would store, so Cancel has something to discard.
    E->LB1->SetItemIndex(2);
    cctest::savePng(F, "designer-band-source.png");
    return mrCancel;
  });
  Edit(B);
  EXPECT_EQ(B->FormatStr, "dsGone");
  EXPECT_EQ(D->UndoBuffer.size(), Undo + 1);
  // The inspector's editor button opens it too.
  SetModalFormHook<TfrBandEditorForm>([&](TCustomForm* F) {
    auto* E = static_cast<TfrBandEditorForm*>(F);
    // Row 1 is the virtual dataset. OnClick is not run here, yet OK must still store the number.
    E->LB1->SetItemIndex(1);
    E->Edit1->SetText("3");
    return mrOk;
  });
  // No object is passed: the editor works on the band still selected from the last Edit.
  frDataSourceEditor(nullptr);
  EXPECT_EQ(B->FormatStr, "3");
}

TEST_F(FrBandEditorsTest, CrossBandTextsAreReadAsWholeNamedPairs) {
  // Data1 is also the tail of MasterData1, so a plain substring search would return dsA for the
  // first case. Names match without regard to case, and the last pair may lack its semicolon. Text
  // without pairs holds for whichever band is asked, a band missing from the pairs gives "0", and
  // empty text stays empty.
  struct Case {
    const char* Text;
    const char* Name;
    const char* Want;
  } Cases[] = {{"MasterData1=dsA;Data1=dsB;", "Data1", "dsB"},
               {"MasterData1=dsA;Data1=dsB;", "MasterData1", "dsA"},
               {"masterdata1=dsA;DATA1=dsB;", "Data1", "dsB"},
               {"MasterData1=dsA;Data1=12", "Data1", "12"},
               {"dsA", "Data1", "dsA"},
               {"MasterData1=dsA;", "Data1", "0"},
               {"", "Data1", ""}};
  for (const Case& C : Cases) EXPECT_EQ(frCrossBandSource(C.Text, C.Name), C.Want) << C.Text << " " << C.Name;
}

TEST_F(FrBandEditorsTest, TheCrossBandEditorKeepsOneSourcePerBand) {
  // The names are fixed because the pairs below refer to the bands by name.
  Band(btMasterData, 100, "MasterData1");
  Band(btDetailData, 200, "Data1");
  Band(btPageHeader, 20);
  TfrBandView* Cross = Band(btCrossData, 0);
  // Upright and 400 high, so that it passes over the bands at 100 and 200.
  Cross->SetBounds(300, 0, 60, 400);
  Open();
  // Written is what OK stores when nothing was changed: a single source such as dsA is spelled out
  // as one pair for each listed band.
  struct Case {
    const char* Text;
    const char* Master;
    const char* Detail;
    const char* Written;
  } Cases[] = {{"MasterData1=dsA;Data1=dsB;", "dsA", "dsB", "MasterData1=dsA;Data1=dsB;"},
               {"dsA", "dsA", "dsA", "MasterData1=dsA;Data1=dsA;"}};
  for (const Case& C : Cases) {
    Cross->FormatStr = C.Text;
    std::vector<String> Shown;
    SetModalFormHook<TfrVBandEditorForm>([&](TCustomForm* F) {
      auto* E = static_cast<TfrVBandEditorForm*>(F);
      // Titles, page headers and cross bands are not listed.
      EXPECT_EQ(Items(E->LB1->Items()), (std::vector<String>{"Master data: MasterData1", "Detail data: Data1"}));
      for (Integer I = 0; I < 2; ++I) {
        E->LB1->SetItemIndex(I);
        E->LB1->OnClick(E->LB1);
        // Collects the source shown for each row, so two entries are expected, master first.
        Shown.push_back(E->CB1->Text());
      }
      return mrOk;
    });
    Edit(Cross);
    EXPECT_EQ(Shown, (std::vector<String>{C.Master, C.Detail})) << C.Text;
    EXPECT_EQ(Cross->FormatStr, C.Written) << C.Text;
  }
  // A virtual source for the second band; the first keeps its own.
  size_t Undo = D->UndoBuffer.size();
  SetModalFormHook<TfrVBandEditorForm>([&](TCustomForm* F) {
    auto* E = static_cast<TfrVBandEditorForm*>(F);
    E->LB1->SetItemIndex(1);
    E->LB1->OnClick(E->LB1);
    E->CB1->SetItemIndex(E->CB1->Items()->IndexOf("Virtual Dataset"));
    E->CB1->OnClick(E->CB1);
    EXPECT_TRUE(E->Edit1->Enabled() && E->Label1->Enabled());
    E->Edit1->SetText("5");
    // Runs the exit handler as if the focus had left the edit. Going to row 0 and back then proves
    // that the 5 was kept for row 1 and did not spill over to the first band.
    E->CB1Exit(E->Edit1);
    E->LB1->SetItemIndex(0);
    E->LB1->OnClick(E->LB1);
    EXPECT_EQ(E->CB1->Text(), "dsA");
    EXPECT_FALSE(E->Edit1->Enabled());
    E->LB1->SetItemIndex(1);
    E->LB1->OnClick(E->LB1);
    EXPECT_EQ(E->Edit1->Text(), "5");
    cctest::savePng(F, "designer-cross-sources.png");
    return mrOk;
  });
  Edit(Cross);
  EXPECT_EQ(Cross->FormatStr, "MasterData1=dsA;Data1=5;");
  EXPECT_EQ(D->UndoBuffer.size(), Undo + 1);
  // Cancel keeps the text.
  SetModalFormHook<TfrVBandEditorForm>([&](TCustomForm* F) {
    auto* E = static_cast<TfrVBandEditorForm*>(F);
    // Gives Cancel an edit to throw away, already passed through the exit handler.
    E->CB1->SetItemIndex(0);
    E->CB1Exit(E->CB1);
    return mrCancel;
  });
  Edit(Cross);
  EXPECT_EQ(Cross->FormatStr, "MasterData1=dsA;Data1=5;");
}

TEST_F(FrBandEditorsTest, ACrossBandWithoutBandsToCrossShowsNothing) {
  Band(btPageHeader, 20);
  // A cross header is a cross band itself and the page header is not offered as a target, so
  // nothing is left to list.
  Band(btCrossHeader, 0)->SetBounds(200, 0, 40, 400);
  TfrBandView* Cross = Band(btCrossData, 0);
  Cross->SetBounds(300, 0, 60, 400);
  Cross->FormatStr = "dsA";
  Open();
  bool Shown = false;
  SetModalFormHook<TfrVBandEditorForm>([&](TCustomForm*) {
    Shown = true;
    return mrOk;
  });
  size_t Undo = D->UndoBuffer.size();
  Edit(Cross);
  EXPECT_FALSE(Shown);
  EXPECT_EQ(Cross->FormatStr, "dsA");
  // The editor must give up before a history entry is made, or Undo would offer a step that
  // changes nothing.
  EXPECT_EQ(D->UndoBuffer.size(), Undo);
}

TEST_F(FrBandEditorsTest, TheGroupEditorEditsTheCondition) {
  TfrBandView* G = Band(btGroupHeader, 100);
  G->FormatStr = "[Old]";
  Open();
  // The button in the group editor opens this second dialog from within the first, so both hooks
  // must be in place before Edit.
  SetModalFormHook<TfrExprForm>([](TCustomForm* F) {
    static_cast<TfrExprForm*>(F)->ExprMemo->SetText("[G]");
    return mrOk;
  });
  SetModalFormHook<TfrGroupEditorForm>([&](TCustomForm* F) {
    auto* E = static_cast<TfrGroupEditorForm*>(F);
    EXPECT_EQ(E->Edit1->Text(), "[Old]");
    EXPECT_EQ(E->Edit1->ButtonHint(), "Insert data field");
    // Different from both the stored text and the expression, so that [G] alone afterwards shows
    // the text was replaced.
    E->Edit1->SetText("[Other]");
    E->Edit1->Button()->Click();
    EXPECT_EQ(E->Edit1->Text(), "[G]");
    cctest::savePng(F, "designer-group-editor.png");
    return mrCancel;
  });
  Edit(G);
  EXPECT_EQ(G->FormatStr, "[Old]");
  size_t Undo = D->UndoBuffer.size();
  SetModalFormHook<TfrGroupEditorForm>([&](TCustomForm* F) {
    static_cast<TfrGroupEditorForm*>(F)->Edit1->SetText("[Customer]");
    return mrOk;
  });
  Edit(G);
  EXPECT_EQ(G->FormatStr, "[Customer]");
  EXPECT_EQ(D->UndoBuffer.size(), Undo + 1);
}

}  // namespace
