/*
 * Inserts dataset fields onto a designer page through the dialog and reads the result back from
 * the page. The fixture builds a dataset DS with the report dataset frDS over it; Answer sets a
 * hook that fills in the dialog, and Insert clicks the menu item that opens it, so Open and Answer
 * come before Insert. The hook stays set, so one Answer serves repeated inserts. The tests then
 * pick memos and bands out of the page's objects, in page order, and compare texts, positions and
 * undo entries. The last test calls the name lookup directly, without the dialog.
 */
#include "reportdesigner/FR_IFlds.h"

#include <gtest/gtest.h>

#include "platform/tests/TestDataSet.h"
#include "report/FR_DBSet.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrInsertFieldsTest : public FrDesgnTest {
protected:
  void SetUp() override {
    FrDesgnTest::SetUp();
    DS = new TTestDataSet(ReportOwner.get());
    DS->SetName("DS");
    // Definitions are added before Open and the label is set after it, as FieldByName needs the
    // fields that opening creates. F1 gets a label and F2 none, so headers show both cases:
    // "First" and "F2".
    DS->AddFieldDef("F1", ftString, 20);
    DS->AddFieldDef("F2", ftInteger);
    DS->AddFieldDef("F3", ftString, 10);
    DS->Open();
    DS->FieldByName("F1")->SetDisplayLabel("First");
    auto* R = new TfrDBDataSet(ReportOwner.get());
    R->SetName("frDS");
    R->SetDataSet(DS);
    // F3 is hidden from field lists.
    Report->Dictionary->FieldAliases.SetVariable("DS.F3", "");
  }
  void TearDown() override {
    SetModalFormHook("TfrInsertFieldsForm", TModalFormHook());
    FrDesgnTest::TearDown();
  }
  struct Choice {
    bool Horz = true, Headers = true, Bands = true;
    std::vector<String> Fields{"F1", "F2"};
    String DataSet = "DS";
  };
  // Answers the dialog with the dataset (DS or a report dataset over it), the
  // fields and the placement given.
  void Answer(const Choice& C, TModalResult Result = mrOk) {
    // The choice is captured by copy because the hook runs after Answer has returned, when a
    // temporary such as the one in Answer({}) is gone.
    SetModalFormHook<TfrInsertFieldsForm>([=, this](TCustomForm* Form) {
      auto* F = static_cast<TfrInsertFieldsForm*>(Form);
      ++Shown;
      F->DatasetCB->SetItemIndex(F->DatasetCB->Items()->IndexOf(C.DataSet));
      // Setting the index in code does not raise the change event, so it is raised here to fill
      // the field list before fields are selected in it.
      F->DatasetCB->OnChange(F->DatasetCB);
      EXPECT_EQ(F->DataSet, DS);
      for (const String& N : C.Fields) F->FieldsL->SetSelected(F->FieldsL->Items()->IndexOf(N), true);
      (C.Horz ? F->HorzRB : F->VertRB)->SetChecked(true);
      F->HeaderCB->SetChecked(C.Headers);
      F->BandCB->SetChecked(C.Bands);
      return Result;
    });
  }
  // The "Insert DB fields" tool of the Tools menu.
  void Insert() { D->MastMenu->Items(0)->Click(); }
  std::vector<TfrView*> Objects(std::function<bool(TfrView*)> Which) {
    std::vector<TfrView*> R;
    for (TfrView* V : D->Page()->Objects)
      if (Which(V)) R.push_back(V);
    return R;
  }
  static bool Bold(TfrView* V) { return static_cast<TfrMemoView*>(V)->Font->Style().Contains(fsBold); }
  static std::vector<Integer> Bands(const std::vector<TfrView*>& L) {
    std::vector<Integer> R;
    for (TfrView* V : L) R.push_back(static_cast<TfrBandView*>(V)->BandType());
    return R;
  }
  std::vector<TfrView*> Memos() {
    return Objects([](TfrView* V) { return V->Typ == gtMemo; });
  }
  std::vector<TfrView*> BandViews() {
    return Objects([](TfrView* V) { return V->Typ == gtBand; });
  }
  TTestDataSet* DS = nullptr;
  Integer Shown = 0;
};

TEST_F(FrInsertFieldsTest, TheDialogListsEnabledDatasetsAndVisibleFields) {
  Report->Dictionary->DisabledDatasets->Add("frDS");
  TfrInsertFieldsForm F(nullptr);
  F.Show();
  std::vector<String> Sets, Fields;
  for (Integer I = 0; I < F.DatasetCB->Items()->Count(); ++I) Sets.push_back(F.DatasetCB->Items()->Strings(I));
  for (Integer I = 0; I < F.FieldsL->Items()->Count(); ++I) Fields.push_back(F.FieldsL->Items()->Strings(I));
  EXPECT_EQ(Sets, std::vector<String>{"DS"});
  EXPECT_EQ(F.DatasetCB->ItemIndex(), 0);
  EXPECT_EQ(F.DataSet, DS);
  EXPECT_EQ(Fields, (std::vector<String>{"F1", "F2"}));
  EXPECT_TRUE(F.HorzRB->Checked() && F.HeaderCB->Checked() && F.BandCB->Checked());
  F.FieldsL->SetSelected(0, true);
  cctest::savePng(&F, "designer-insert-fields.png");
  F.Hide();
}

TEST_F(FrInsertFieldsTest, HorizontalWithHeadersAndBands) {
  Open();
  const Integer Top = D->Page()->TopEdge(), Left = D->Page()->LeftEdge();
  // The offsets below are written in pixels for a grid of 4: 4 is one step between columns and 72
  // is 18 steps down to the data row.
  ASSERT_EQ(D->GridSize, 4);
  Answer({});
  size_t Undo = D->UndoBuffer.size();
  Insert();
  ASSERT_EQ(Shown, 1);
  std::vector<TfrView*> M = Memos(), B = BandViews();
  ASSERT_EQ(M.size(), 4u);
  ASSERT_EQ(Bands(B), (std::vector<Integer>{btPageHeader, btMasterData}));
  // Header, data, header, data.
  const char* Texts[] = {"First", "[DS.\"F1\"]", "F2", "[DS.\"F2\"]"};
  for (Integer I = 0; I < 4; ++I) {
    EXPECT_EQ(M[I]->Memo->Strings(0), Texts[I]) << I;
    EXPECT_EQ(Bold(M[I]), I % 2 == 0) << I;
    EXPECT_EQ(M[I]->y, I % 2 ? Top + 72 : Top) << I;
    EXPECT_GT(M[I]->dx, 0) << I;
    EXPECT_EQ(M[I]->dx % 4, 0) << I;
    EXPECT_TRUE(M[I]->Selected) << I;
  }
  EXPECT_EQ(M[0]->x, Left);
  EXPECT_EQ(M[1]->x, Left);
  // The next column starts one grid step after the data memo, not the header: with a data memo 160
  // wide it is at Left + 164.
  EXPECT_EQ(M[2]->x, Left + 4 + M[1]->dx);
  // The data memo is as wide as the field's characters: F1 holds twenty.
  EXPECT_GT(M[1]->dx, M[3]->dx);
  EXPECT_EQ(B[0]->y, Top);
  EXPECT_EQ(B[0]->dy, M[0]->dy);
  EXPECT_EQ(B[1]->y, Top + 72);
  EXPECT_EQ(B[1]->dy, M[0]->dy);
  EXPECT_EQ(B[1]->FormatStr, "frDS");
  ASSERT_EQ(D->UndoBuffer.size(), Undo + 1);
  EXPECT_EQ(D->UndoBuffer.back().Action, acInsert);
  EXPECT_EQ(D->UndoBuffer.back().Objects.size(), 6u);
  EXPECT_EQ(SelNum, 6);
  // Undone in one step.
  D->Undo();
  EXPECT_EQ(D->Page()->Count(), 0);
  D->Redo();
  EXPECT_EQ(D->Page()->Count(), 6);

  // The page header is there already: only a master data band comes.
  Insert();
  EXPECT_EQ(Bands(BandViews()), (std::vector<Integer>{btPageHeader, btMasterData, btMasterData}));
  EXPECT_EQ(Memos().size(), 8u);
  cctest::savePng(D, "designer-inserted-fields.png");
}

TEST_F(FrInsertFieldsTest, AReportDatasetOffersTheFieldsItWalksAndTheMemosNameIt) {
  Open();
  Choice C;
  C.DataSet = "frDS";
  C.Headers = false;
  C.Fields = {"F1"};
  Answer(C);
  Insert();
  ASSERT_EQ(Shown, 1);
  std::vector<TfrView*> M = Memos(), B = BandViews();
  ASSERT_EQ(M.size(), 1u);
  // The memo names the set picked in the dialog, here frDS, where a pick of DS gives DS; the band
  // names frDS either way.
  EXPECT_EQ(M[0]->Memo->Strings(0), "[frDS.\"F1\"]");
  ASSERT_EQ(B.size(), 1u);
  EXPECT_EQ(B[0]->FormatStr, "frDS");
}

TEST_F(FrInsertFieldsTest, VerticalAndWithoutHeadersOrBands) {
  Open();
  const Integer Top = D->Page()->TopEdge(), Left = D->Page()->LeftEdge();
  Choice C;
  C.Horz = false;
  Answer(C);
  Insert();
  std::vector<TfrView*> M = Memos(), B = BandViews();
  ASSERT_EQ(M.size(), 4u);
  // Each header with its data memo two grid steps to its right; the next field a grid step lower.
  EXPECT_EQ(M[1]->x, Left + 8 + M[0]->dx);
  EXPECT_EQ(M[1]->y, Top);
  EXPECT_EQ(M[2]->x, Left);
  EXPECT_EQ(M[2]->y, Top + 4 + M[1]->dy);
  // Headers are on, yet no page header band comes: in the vertical layout they stand beside the
  // data inside the master band.
  ASSERT_EQ(Bands(B), std::vector<Integer>{btMasterData});
  EXPECT_EQ(B[0]->y, Top);
  // The band reaches from Top to the foot of the last row: with memos 16 high the second row is at
  // Top + 20 and the band is 36 high.
  EXPECT_EQ(B[0]->dy, M[2]->y + M[2]->dy - Top);
  EXPECT_EQ(B[0]->FormatStr, "frDS");

  // No headers, no bands: data memos alone, in regular type.
  for (TfrView* V : D->Page()->Objects) V->Selected = true;
  SelNum = D->Page()->Count();
  D->DeleteObjects();
  C = Choice{};
  C.Headers = C.Bands = false;
  Answer(C);
  Insert();
  // The earlier pointers belong to objects deleted from the page, so the list is read again.
  M = Memos();
  ASSERT_EQ(M.size(), 2u);
  EXPECT_TRUE(BandViews().empty());
  EXPECT_EQ(M[0]->Memo->Strings(0), "[DS.\"F1\"]");
  EXPECT_FALSE(Bold(M[0]));
  EXPECT_EQ(M[1]->x, Left + 4 + M[0]->dx);
  EXPECT_EQ(M[1]->y, Top);
}

TEST_F(FrInsertFieldsTest, ARowWiderThanThePageIsScaledBetweenTheMargins) {
  DS->FieldByName("F1")->SetDisplayWidth(200);
  DS->FieldByName("F2")->SetDisplayWidth(200);
  Open();
  const Integer Left = D->Page()->LeftEdge(), Right = D->Page()->RightEdge();
  Answer({});
  Insert();
  std::vector<TfrView*> M = Memos();
  ASSERT_EQ(M.size(), 4u);
  // Two pixels of play allow for rounding in the scaled widths, while the left edge must be exact.
  EXPECT_NEAR(M[3]->x + M[3]->dx, Right, 2);
  EXPECT_EQ(M[0]->x, Left);
  // Headers stand over their data memos and are no wider.
  EXPECT_EQ(M[2]->x, M[3]->x);
  EXPECT_LE(M[2]->dx, M[3]->dx);
  EXPECT_LE(M[1]->x + M[1]->dx, M[3]->x);
}

TEST_F(FrInsertFieldsTest, NothingIsInsertedOnCancelWithoutFieldsOrOnADialogPage) {
  Open();
  Answer({}, mrCancel);
  Insert();
  Choice None;
  None.Fields.clear();
  Answer(None);
  Insert();
  // Both dialogs did open, so the empty page comes from Cancel and from the empty field list, not
  // from a blocked command.
  EXPECT_EQ(Shown, 2);
  EXPECT_EQ(D->Page()->Count(), 0);
  EXPECT_TRUE(D->UndoBuffer.empty());
  D->PgB4->Click();
  ASSERT_EQ(D->Page()->PageType, ptDialog);
  Answer({});
  Insert();
  // Still 2: on a dialog page the command stops before it opens the dialog.
  EXPECT_EQ(Shown, 2);
  EXPECT_EQ(D->Page()->Count(), 0);
}

TEST_F(FrInsertFieldsTest, TheReportDatasetNameOfADataset) {
  auto* Other = new TTestDataSet(ReportOwner.get());
  EXPECT_EQ(frReportDataSetName(Other), "");
  EXPECT_EQ(frReportDataSetName(DS), "frDS");
  // On another form: that form's name before it; the screen's forms come before data modules, and in each
  // the first report dataset over the dataset counts, through a data source too.
  auto* Module = new TDataModule(nullptr);
  Module->SetName("Data");
  auto* InModule = new TfrDBDataSet(Module);
  InModule->SetName("frOther");
  InModule->SetDataSet(Other);
  auto* Main = new TForm(nullptr);
  Main->SetName("Main");
  // dsOrders reaches the dataset only through this source. It still wins over the unnamed one
  // linked directly, because it was created first: order decides, not the kind of link.
  auto* Src = new TDataSource(Main);
  Src->SetDataSet(Other);
  auto* Orders = new TfrDBDataSet(Main);
  Orders->SetName("dsOrders");
  Orders->SetDataSource(Src);
  (new TfrDBDataSet(Main))->SetDataSet(Other);
  EXPECT_EQ(frReportDataSetName(Other), "Main.dsOrders");
  // Deleting the form frees the components it owns, so the lookup falls through to the data
  // module.
  delete Main;
  EXPECT_EQ(frReportDataSetName(Other), "Data.frOther");
  delete Module;
  // On the report's own form: the name alone.
  auto* Own = new TfrDBDataSet(ReportOwner.get());
  Own->SetName("dsOrders");
  Own->SetDataSet(Other);
  EXPECT_EQ(frReportDataSetName(Other), "dsOrders");
}

}  // namespace
