#include "reportdesigner/FR_Flds1.h"

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "platform/tests/TestDataSet.h"
#include "report/FR_DBSet.h"
#include "reportdesigner/FR_Dict.h"
#include "reportdesigner/FR_Flds.h"
#include "reportdesigner/FR_IFlds.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

// The report's form holds DS (one of its fields hidden), DS2 shown as "Orders", DS3 hidden from
// authors, and the report dataset frDS over DS.
class FrFlds1Test : public FrDesgnTest {
protected:
  void SetUp() override {
    FrDesgnTest::SetUp();
    frInsFieldsLastDataSet.clear();
    DS = AddDataSet("DS", {"Name", "Code", "Secret"});
    AddDataSet("DS2", {"OrderNo"});
    AddDataSet("DS3", {"X"});
    auto* Src = new TfrDBDataSet(ReportOwner.get());
    Src->SetName("frDS");
    Src->SetDataSet(DS);
    TfrDataDictionary* Dict = Report->Dictionary;
    Dict->FieldAliases.SetVariable("DS.Secret", "");
    Dict->BandDataSources.SetVariable("DS2", "Orders");
    Dict->DisabledDatasets->Add("DS3");
  }
  TTestDataSet* AddDataSet(const char* Name, std::initializer_list<const char*> Fields) {
    auto* S = new TTestDataSet(ReportOwner.get());
    S->SetName(Name);
    for (const char* F : Fields) S->AddFieldDef(F, ftString, 20);
    S->Open();
    return S;
  }
  TfrInsFieldsForm* Window() { return dynamic_cast<TfrInsFieldsForm*>(D->FieldsWindow); }
  static std::vector<String> Items(TListBox* L) {
    std::vector<String> R;
    for (Integer I = 0; I < L->Items()->Count(); ++I) R.push_back(L->Items()->Strings(I));
    return R;
  }
  // Closes the designer as the user does: the settings are written.
  void CloseDesigner() {
    delete D;
    D = nullptr;
    frDesigner = nullptr;
  }
  void PressInsert() {
    SetForegroundWindow(D->Handle());
    SimulateKey(VK_INSERT, true);
    SimulateKey(VK_INSERT, false);
    Application->ProcessMessages();
  }
  TTestDataSet* DS = nullptr;
};

TEST_F(FrFlds1Test, ListsTheEnabledDatasetsByAliasAndTheirShownFields) {
  Open();
  TfrInsFieldsForm* W = Window();
  ASSERT_TRUE(W);
  EXPECT_TRUE(W->Visible());
  EXPECT_EQ(W->Caption(), "Insert data field");
  EXPECT_EQ(Items(W->DatasetsLB), (std::vector<String>{"DS", "frDS", "Orders"}));
  // Nothing remembered: the first dataset, its fields without the hidden one.
  EXPECT_EQ(W->DatasetsLB->ItemIndex(), 0);
  EXPECT_EQ(Items(W->FieldsLB), (std::vector<String>{"Code", "Name"}));
  // A report dataset offers the fields of the dataset it walks.
  W->DatasetsLB->SetItemIndex(1);
  W->DatasetsLBClick(W->DatasetsLB);
  EXPECT_EQ(Items(W->FieldsLB), (std::vector<String>{"Code", "Name"}));
  W->FieldsLB->SetItemIndex(1);
  W->Hide();
  EXPECT_EQ(W->DBField, "frDS.\"Name\"");
  W->Show();
  // The alias leads to the dataset under it.
  W->DatasetsLB->SetItemIndex(2);
  W->DatasetsLBClick(W->DatasetsLB);
  EXPECT_EQ(Items(W->FieldsLB), std::vector<String>{"OrderNo"});
  W->FieldsLB->SetItemIndex(0);
  W->Hide();
  EXPECT_EQ(W->DBField, "Orders.\"OrderNo\"");
  EXPECT_EQ(frInsFieldsLastDataSet, "Orders");
}

TEST_F(FrFlds1Test, TheRememberedDatasetIsChosenAndAGoneOneGivesTheFirst) {
  struct Case {
    const char* Remembered;
    Integer Chosen;
  };
  for (const Case& C : {Case{"Orders", 2}, Case{"Gone", 0}, Case{"", 0}}) {
    SCOPED_TRACE(C.Remembered);
    frInsFieldsLastDataSet = C.Remembered;
    Open();
    EXPECT_EQ(Window()->DatasetsLB->ItemIndex(), C.Chosen);
    EXPECT_EQ(Window()->FieldsLB->Items()->Count(), C.Chosen == 2 ? 1 : 2);
    CloseDesigner();
  }
}

TEST_F(FrFlds1Test, AFieldDraggedOntoThePageBecomesAMemoOfItsText) {
  Open();
  TfrInsFieldsForm* W = Window();
  W->SetBounds(600, 120, 184, 233);
  // Out of the way of the drop.
  D->Insp->SetBounds(800, 120, 150, 200);
  Application->ProcessMessages();
  // "Name" is the second field; the press chooses it and the drag carries it.
  const TRect R = W->FieldsLB->ItemRect(1);
  const TPoint From = W->FieldsLB->ClientToScreen(TPoint{R.Left + 30, R.Top + 8});
  cctest::moveTo(From);
  cctest::press(From, true);
  EXPECT_EQ(W->FieldsLB->ItemIndex(), 1);
  cctest::moveTo(TPoint{From.X - 20, From.Y});
  cctest::moveTo(At(120, 60));
  cctest::moveTo(At(121, 61));
  cctest::press(At(121, 61), false);
  Application->ProcessMessages();
  EXPECT_EQ(W->DBField, "DS.\"Name\"");
  ASSERT_EQ(D->Page()->Count(), 1);
  auto* M = dynamic_cast<TfrMemoView*>(D->Page()->Object(0));
  ASSERT_TRUE(M);
  EXPECT_EQ(M->Memo->Text(), "[DS.\"Name\"]\r\n");
  EXPECT_EQ(Selected(), std::vector<String>{M->Name});
  // A double click on a field is the OK of the window.
  EXPECT_EQ(W->ModalResult(), mrNone);
  cctest::doubleClick(W->FieldsLB, R.Left + 30, R.Top + 8);
  EXPECT_EQ(W->ModalResult(), mrOk);
  EXPECT_FALSE(W->FieldsLB->Dragging());
}

TEST_F(FrFlds1Test, HidingStoresThePlaceAndTheSplitWhichTheNextWindowTakes) {
  Open();
  TfrInsFieldsForm* W = Window();
  EXPECT_EQ(W->DatasetsLB->Height(), 120);
  W->SetBounds(650, 140, 200, 260);
  // The splitter dragged 30 pixels down.
  const TPoint P = W->Splitter->ClientToScreen(TPoint{20, 1});
  cctest::moveTo(P);
  cctest::press(P, true);
  cctest::moveTo(TPoint{P.X, P.Y + 10});
  cctest::moveTo(TPoint{P.X, P.Y + 30});
  cctest::press(TPoint{P.X, P.Y + 30}, false);
  EXPECT_EQ(W->DatasetsLB->Height(), 150);
  EXPECT_EQ(W->Splitter->Top(), 150);
  // Dragged past the top, the list keeps no height below nothing.
  W->SplitterMouseDown(W->Splitter, mbLeft, TShiftState{}, 0, 1);
  W->SplitterMouseMove(W->Splitter, TShiftState{}, 0, -500);
  W->SplitterMouseUp(W->Splitter, mbLeft, TShiftState{}, 0, -500);
  EXPECT_EQ(W->DatasetsLB->Height(), 0);
  W->SplitterMouseDown(W->Splitter, mbLeft, TShiftState{}, 0, 0);
  W->SplitterMouseMove(W->Splitter, TShiftState{}, 0, 140);
  W->SplitterMouseUp(W->Splitter, mbLeft, TShiftState{}, 0, 140);
  W->Close();
  Application->ProcessMessages();
  // Closed: freed and forgotten.
  EXPECT_EQ(D->FieldsWindow, nullptr);
  EXPECT_EQ(TRegIniFile(frDesignerRegRoot).ReadInteger("Form\\TfrInsFieldsForm", "SplitterPos", 0), 140);
  D->ShowFieldsWindow(true);
  W = Window();
  ASSERT_TRUE(W);
  EXPECT_EQ(W->DatasetsLB->Height(), 140);
  EXPECT_EQ(W->BoundsRect(), (TRect{650, 140, 850, 400}));
}

TEST_F(FrFlds1Test, ACaptionDoubleClickRollsItUpAndTheDesignerStacksItWithTheInspector) {
  Open();
  TfrInsFieldsForm* W = Window();
  TfrInspForm* I = D->Insp;
  W->SetBounds(700, 100, 184, 233);
  I->SetBounds(720, 400, 180, 250);
  I->Show();
  const Integer Top = D->ScrollBox1->ClientToScreen(TPoint{0, 0}).Y - 1;
  const Integer Column = D->ScrollBox1->Height() - 2;
  W->Perform(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  EXPECT_TRUE(W->RolledUp());
  EXPECT_FALSE(W->DatasetsLB->Visible());
  // Above the inspector: at the column's top, the inspector below it to the column's end.
  EXPECT_EQ(W->Top(), Top);
  EXPECT_EQ(I->Top(), Top + W->Height());
  EXPECT_EQ(I->Top() + I->Height(), Top + Column);
  W->Perform(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  EXPECT_EQ(W->Height(), 233);
  EXPECT_TRUE(W->DatasetsLB->Visible());
  EXPECT_EQ(W->Splitter->Top(), W->DatasetsLB->Height());
  EXPECT_EQ(I->Height(), Column - 233);
  // Left rolled up, it comes back rolled up; unrolled it takes the height it restores to.
  W->Perform(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  D->ShowFieldsWindow(false);
  D->ShowFieldsWindow(true);
  W = Window();
  EXPECT_TRUE(W->RolledUp());
  EXPECT_FALSE(W->DatasetsLB->Visible());
  EXPECT_EQ(W->RestoreHeight(), 300);
  W->ToggleRollUp();
  EXPECT_EQ(W->Height(), 300);
}

TEST_F(FrFlds1Test, LeftOpenItOpensAtTheNextFullStartAndTheKeyAndMenuOpenAndCloseIt) {
  TRegIniFile(frDesignerRegRoot).WriteBool("Form\\TfrInsFieldsForm", "isVisible", false);
  Open();
  EXPECT_EQ(D->FieldsWindow, nullptr);
  // Insert on a report page opens it.
  PressInsert();
  ASSERT_TRUE(Window());
  EXPECT_TRUE(Window()->Visible());
  EXPECT_EQ(GetWindow(Window()->Handle(), GW_OWNER), D->Handle());
  CloseDesigner();
  EXPECT_TRUE(TRegIniFile(frDesignerRegRoot).ReadBool("Form\\TfrInsFieldsForm", "isVisible", false));
  Open();
  ASSERT_TRUE(Window());
  EXPECT_TRUE(Window()->Visible());
  CloseDesigner();
  // A designer without the full mode (page editing from the preview) leaves it closed, and the choice
  // of the full designer as it was.
  D = static_cast<TfrDesignerForm*>(TfrReportDesigner::CreateDesigner(TfrDesignerForm::StaticClass(), false));
  frDesigner = D;
  D->Show();
  Application->ProcessMessages();
  EXPECT_EQ(D->FieldsWindow, nullptr);
  CloseDesigner();
  Open();
  EXPECT_TRUE(Window());
  // The menu item, checked while it is open, closes and opens it; closed, it stays closed at the next start.
  auto Pan8 = [&] {
    D->N37->Click();
    const bool Was = D->Pan8->Checked();
    D->Pan8->Click();
    return Was;
  };
  EXPECT_TRUE(Pan8());
  EXPECT_EQ(D->FieldsWindow, nullptr);
  EXPECT_FALSE(Pan8());
  ASSERT_TRUE(Window());
  EXPECT_TRUE(Window()->Visible());
  EXPECT_TRUE(Pan8());
  CloseDesigner();
  EXPECT_FALSE(TRegIniFile(frDesignerRegRoot).ReadBool("Form\\TfrInsFieldsForm", "isVisible", true));
  // Not on a dialog page.
  Open();
  D->ShowFieldsWindow(false);
  D->AddDialogForm();
  PressInsert();
  EXPECT_EQ(D->FieldsWindow, nullptr);
}

TEST_F(FrFlds1Test, TheDictionarysOkRefillsTheLists) {
  Open();
  AddDataSet("DS4", {"A"});
  EXPECT_EQ(Window()->DatasetsLB->Items()->Count(), 3);
  SetModalFormHook<TfrDictForm>([](TCustomForm* Form) {
    static_cast<TfrDictForm*>(Form)->Button1->Click();
    return mrNone;
  });
  D->N42Click(nullptr);
  SetModalFormHook("TfrDictForm", TModalFormHook());
  EXPECT_EQ(Items(Window()->DatasetsLB), (std::vector<String>{"DS", "DS4", "frDS", "Orders"}));
}

// Each field list of the designer, given more fields than it shows, has its scroll bar.
TEST_F(FrFlds1Test, FieldListsOfMoreFieldsThanShowHaveTheirScrollBar) {
  auto* Many = new TTestDataSet(ReportOwner.get());
  Many->SetName("MANY");
  for (Integer I = 1; I <= 40; ++I) Many->AddFieldDef(Format("F%.2d", {I}), ftString, 10);
  Many->Open();
  frInsFieldsLastDataSet = "MANY";
  frLastDataSet = "MANY";
  Open();
  TfrFieldsForm Chooser(nullptr);
  Chooser.Show();
  TfrInsertFieldsForm Insert(nullptr);
  Insert.Show();
  Insert.DatasetCB->SetItemIndex(Insert.DatasetCB->Items()->IndexOf("MANY"));
  Insert.DatasetCB->OnChange(Insert.DatasetCB);
  struct Case {
    const char* Window;
    TListBox* List;
  };
  for (Case C : {Case{"Insert data field", Window()->FieldsLB}, Case{"field chooser", Chooser.FieldsLB},
                 Case{"Insert fields", Insert.FieldsL}}) {
    SCOPED_TRACE(C.Window);
    ASSERT_EQ(C.List->Items()->Count(), 40);
    EXPECT_TRUE(GetWindowLong(C.List->Handle(), GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO Si;
    Si.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(C.List->Handle(), SB_VERT, &Si);
    EXPECT_EQ(Si.nMax, 39);
    EXPECT_GT(Si.nPage, 0u);
    EXPECT_LT(Si.nPage, 40u);
  }
  cctest::savePng(Window(), "designer-insert-data-field-many.png");
  cctest::savePng(&Insert, "designer-insert-fields-many.png");
  Chooser.Hide();
  Insert.Hide();
}

TEST_F(FrFlds1Test, TheWindowShowsItsListsWithPictures) {
  Open();
  TfrInsFieldsForm* W = Window();
  W->FieldsLB->SetItemIndex(1);
  W->Repaint();
  cctest::savePng(W, "designer-insert-data-field.png");
  // Each row of either list shows its picture in the 16 x 16 box after 2 pixels, the text after 20.
  auto Inked = [](TListBox* L, Integer Row, Integer X0, Integer X1) {
    Integer N = 0;
    for (Integer Y = Row * 16; Y < Row * 16 + 16; ++Y)
      for (Integer X = X0; X < X1; ++X) N += cctest::pixel(L, X, Y) != cctest::sys(clWindow);
    return N;
  };
  // Rows not chosen: "frDS" above, "Code" below.
  for (auto [L, Row] : {std::pair{W->DatasetsLB, 1}, std::pair{W->FieldsLB, 0}}) {
    EXPECT_GT(Inked(L, Row, 2, 18), 20);
    EXPECT_EQ(Inked(L, Row, 0, 2), 0);
    EXPECT_GT(Inked(L, Row, 20, 60), 10);
  }
}

}  // namespace
