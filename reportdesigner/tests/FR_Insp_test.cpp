#include "reportdesigner/FR_Insp.h"

#include <gtest/gtest.h>

#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrInspTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Insp = new TfrInspForm(nullptr);
    Insp->SetBounds(100, 100, 200, 300);
    Insp->Show();
    Enum9 = std::make_unique<TStringList>();
    for (const char* S : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"}) Enum9->Add(S);
  }
  void TearDown() override {
    delete Insp;
    ControlsTest::TearDown();
  }
  TfrInspForm* Insp = nullptr;
  std::unique_ptr<TStringList> Enum9;
};

TEST_F(FrInspTest, ValuesAndTextsConvertByTheTypeBits) {
  using F = TfrInspForm;
  EXPECT_EQ(F::ValueToText(0x123456, frdtColor, nullptr), "$123456");
  EXPECT_EQ(F::ValueToText(0x0000FF, frdtColor, nullptr), "clRed");
  EXPECT_EQ(F::ValueToText(Integer(0x8000000F), frdtColor, nullptr), "clBtnFace");
  EXPECT_EQ(F::ValueToText(1.5, frdtFloat, nullptr), "1.50");
  EXPECT_EQ(F::ValueToText(true, frdtBoolean, nullptr), "True");
  EXPECT_EQ(F::ValueToText(0, frdtBoolean, nullptr), "False");
  EXPECT_EQ(F::ValueToText(8, frdtEnum, Enum9.get()), "nine");
  EXPECT_EQ(F::ValueToText("abc", frdtString | frdtColor, nullptr), "abc");
  EXPECT_EQ(F::ValueToText("", frdtColor, nullptr), "");
  EXPECT_EQ(F::TextToValue("clred", frdtColor, nullptr).AsInteger(), 0x0000FF);
  EXPECT_EQ(F::TextToValue("$00FF00", frdtColor, nullptr).AsInteger(), 0x00FF00);
  const std::pair<const char*, bool> Bools[] = {{"yes", true}, {"TRUE", true}, {"true", true}, {"FALSE", false},
                                                {"0", false},  {"", false},    {"x", true}};
  for (auto [Text, Want] : Bools) EXPECT_EQ(F::TextToValue(Text, frdtBoolean, nullptr).AsBoolean(), Want) << Text;
  EXPECT_DOUBLE_EQ(F::TextToValue("1,5", frdtFloat, nullptr).AsDouble(), 1.5);
  EXPECT_DOUBLE_EQ(F::TextToValue("1.5", frdtFloat, nullptr).AsDouble(), 1.5);
  EXPECT_EQ(F::TextToValue("three", frdtEnum, Enum9.get()).AsInteger(), 2);
  EXPECT_EQ(F::TextToValue("ten", frdtEnum, Enum9.get()).AsInteger(), -1);
  EXPECT_EQ(F::TextToValue("ten", frdtString | frdtEnum, Enum9.get()).AsString(), "ten");
  // Letters in an integer row raise the conversion error; the row keeps them.
  Insp->AddProperty("Count", 3, TNotifyEvent(), nullptr, frdtInteger);
  Insp->ItemsChanged();
  Insp->OnModify = [this](Integer I) { Insp->GetItemValue(I); };
  EXPECT_THROW(Insp->SetItemValue("abc"), EConvertError);
  EXPECT_EQ(Insp->Row(0)->Text, "abc");
}

TEST_F(FrInspTest, TheGridMovesEditsAndDropsDown) {
  EXPECT_EQ(Insp->RowHeight(), 16);
  Insp->ItemsChanged();
  EXPECT_FALSE(Insp->Edit1->Visible());
  EXPECT_FALSE(Insp->EditPanel->Visible());
  EXPECT_FALSE(Insp->ComboPanel->Visible());
  Insp->AddProperty("Alpha", "a", TNotifyEvent(), nullptr, frdtString);
  Insp->AddProperty("Kind", 8, TNotifyEvent(), Enum9.get(), frdtEnum);
  Insp->AddProperty("Memo", "(Memo)", TNotifyEvent(), nullptr, frdtHasEditor);
  Insp->ItemsChanged();
  ASSERT_TRUE(Insp->Edit1->Visible());
  EXPECT_EQ(Insp->ItemIndex(), 0);
  Word Up = VK_UP;
  Insp->Edit1->OnKeyDown(Insp->Edit1, Up, TShiftState{});
  EXPECT_EQ(Up, 0);
  EXPECT_EQ(Insp->ItemIndex(), 0);
  Insp->SetItemIndex(2);
  EXPECT_TRUE(Insp->EditPanel->Visible());
  EXPECT_TRUE(Insp->Edit1->ReadOnly());
  Word Down = VK_DOWN;
  Insp->Edit1->OnKeyDown(Insp->Edit1, Down, TShiftState{});
  EXPECT_EQ(Down, 0);
  EXPECT_EQ(Insp->ItemIndex(), 2);
  // The enumeration at its last value wraps to the first on a double click.
  Insp->SetItemIndex(1);
  EXPECT_EQ(Insp->Edit1->GetText(), "nine");
  EXPECT_TRUE(Insp->ComboPanel->Visible());
  EXPECT_EQ(Insp->Edit1->Left(), Insp->SplitPos + 2);
  Integer Modified = -1;
  Insp->OnModify = [&](Integer I) { Modified = I; };
  Insp->Edit1DblClick(Insp->Edit1);
  EXPECT_EQ(Insp->Row(1)->Text, "one");
  EXPECT_EQ(Modified, 1);
  // Nine entries drop down eight rows, 16 pixels wider for the scroll bar, right-aligned with the grid
  // when the name column is narrower than the list.
  Insp->SplitPos = 20;
  Insp->SetItemIndex(1);
  Insp->ComboBtnClick(Insp->ComboBtn);
  ASSERT_TRUE(Insp->LB1->Visible());
  TBitmap M;
  M.SetSize(1, 1);
  M.Canvas()->Font()->Assign(Insp->LB1->Font());
  Integer Widest = 0;
  for (Integer I = 0; I < 9; ++I) Widest = std::max(Widest, M.Canvas()->TextWidth(Enum9->Strings(I)));
  EXPECT_EQ(Insp->LB1->Width(), Widest + 8 + 16);
  EXPECT_EQ(Insp->LB1->ClientHeight() / Insp->LB1->ItemHeight(), 8);
  TPoint GridRight = Insp->PaintBox1->ClientToScreen(TPoint{Insp->PaintBox1->Width(), 0});
  EXPECT_EQ(Insp->LB1->Left() + Insp->LB1->Width(), GridRight.X + 2);
  Insp->ComboBtnClick(Insp->ComboBtn);
  EXPECT_FALSE(Insp->LB1->Visible());
  // A wide name column: the list covers the value column.
  Insp->SplitPos = 120;
  Insp->SetItemIndex(1);
  Insp->ComboBtnClick(Insp->ComboBtn);
  EXPECT_EQ(Insp->LB1->Width(), Insp->PaintBox1->Width() - 120 + 1);
  EXPECT_EQ(Insp->LB1->Left(), Insp->PaintBox1->ClientToScreen(TPoint{121, 0}).X);
  Insp->ComboBtnClick(Insp->ComboBtn);
  // A commit whose handler rebuilds fewer rows leaves the edit on row 0.
  Insp->SetItemIndex(2);
  Insp->OnModify = [&](Integer) {
    Insp->ClearProperties();
    Insp->AddProperty("Only", "x", TNotifyEvent(), nullptr, frdtString);
  };
  Insp->SetItemValue("y");
  EXPECT_EQ(Insp->ItemIndex(), 0);
  EXPECT_EQ(Insp->Edit1->GetText(), "x");
  // Emptied again: no edit, no buttons, and where the rows were only the face remains.
  Insp->OnModify = nullptr;
  Insp->ClearProperties();
  Insp->ItemsChanged();
  EXPECT_FALSE(Insp->Edit1->Visible());
  EXPECT_FALSE(Insp->EditPanel->Visible());
  EXPECT_FALSE(Insp->ComboPanel->Visible());
  for (TPoint P : {TPoint{10, 8}, TPoint{Insp->SplitPos - 1, 4}, TPoint{Insp->SplitPos, 4}, TPoint{40, 15}})
    EXPECT_EQ(cctest::pixel(Insp->Box, P.X, P.Y), cctest::sys(clBtnFace)) << P.X << "," << P.Y;
}

class FrInspBindingTest : public FrDesgnTest {
protected:
  String Value(const String& Name) {
    for (Integer I = 0; I < D->Insp->Count(); ++I)
      if (D->Insp->RowName(I) == Name) return D->Insp->Row(I)->Text;
    return "<none>";
  }
  void Type(const String& Name, const String& Text) {
    for (Integer I = 0; I < D->Insp->Count(); ++I)
      if (D->Insp->RowName(I) == Name) {
        D->Insp->SetItemIndex(I);
        D->Insp->SetItemValue(Text);
        return;
      }
    ADD_FAILURE() << Name;
  }
  void Select(std::initializer_list<TfrView*> Views) {
    for (TfrView* V : D->Page()->Objects) V->Selected = false;
    SelNum = 0;
    for (TfrView* V : Views) {
      V->Selected = true;
      ++SelNum;
    }
    LastSelected = SelNum == 1 ? *Views.begin() : nullptr;
    D->PageView->GetMultipleSelected();
    D->RefillInspector();
  }
};

TEST_F(FrInspBindingTest, TheInspectorShowsWhatTheSelectionShares) {
  auto* A = Add<TfrMemoView>(0, 36, 10, 50, 20);
  auto* B = Add<TfrMemoView>(0, 36, 40, 50, 20);
  A->Font->SetName("Arial");
  B->Font->SetName("Courier New");
  Open();
  // Nothing selected: the page's rows in name order.
  Select({});
  ASSERT_GT(D->Insp->Count(), 3);
  for (Integer I = 1; I < D->Insp->Count(); ++I)
    EXPECT_LE(CompareText(D->Insp->RowName(I - 1), D->Insp->RowName(I)), 0);
  EXPECT_EQ(D->Insp->CurObject, D->Page());
  // F11 brings it back when it was closed.
  D->Insp->Hide();
  Word F11 = VK_F11;
  D->FormKeyDown(D, F11, TShiftState{});
  EXPECT_TRUE(D->Insp->Visible());
  Select({A, B});
  EXPECT_EQ(Value("Name"), "<none>");
  EXPECT_EQ(Value("Font.Name"), "");
  EXPECT_EQ(Value("Left"), "36");
  EXPECT_EQ(Value("Restrictions"), "(Restrictions)");
  B->Font->SetName("Arial");
  D->RefillInspector();
  EXPECT_EQ(Value("Font.Name"), "Arial");
  // Millimetres: 10 typed into Left is 36 pixels.
  D->SetUnits(1);
  Select({A});
  EXPECT_EQ(Value("Left"), "10.00");
  Type("Left", "5");
  EXPECT_EQ(A->x, 18);
  EXPECT_EQ(Value("Left"), "5.00");
  EXPECT_EQ(D->UndoBuffer.back().Action, acEdit);
  // A size-restricted memo keeps its width.
  D->SetUnits(0);
  B->Restrictions = frrfDontSize;
  Select({A, B});
  Type("Width", "80");
  EXPECT_EQ(A->dx, 80);
  EXPECT_EQ(B->dx, 50);
  // Names: a taken one is refused; a child band's new name follows into ChildBand.
  Select({A});
  Type("Name", B->Name);
  EXPECT_EQ(A->Name, "Memo1");
  auto* Master = AddBand(btMasterData, 100, 30);
  auto* Child = AddBand(btChild, 140, 30);
  Master->ChildBand = Child->Name;
  Select({Child});
  Type("Name", "Extra");
  EXPECT_EQ(Child->Name, "Extra");
  EXPECT_EQ(Master->ChildBand, "Extra");
}

TEST_F(FrInspBindingTest, ChangingThePageTypeAsksFirst) {
  Add<TfrMemoView>(0, 36, 10, 50, 20);
  Open();
  Select({});
  String Asked;
  TModalResult Answer = mrNo;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    Asked = R.Text + "|" + R.Caption;
    EXPECT_EQ(R.Type, mtWarning);
    return Answer;
  });
  Type("Type", "ptDialog");
  EXPECT_EQ(Asked, "This will delete all objects on this page.|Warning");
  EXPECT_EQ(D->Page()->Count(), 1);
  EXPECT_EQ(D->Page()->PageType, ptReport);
  Answer = mrYes;
  Type("Type", "ptDialog");
  EXPECT_EQ(D->Page()->Count(), 0);
  EXPECT_EQ(D->Page()->PageType, ptDialog);
}

// The memo's font colour reads and edits by name, as the frame and fill colours do.
TEST_F(FrInspBindingTest, TheFontColourIsAColourRow) {
  auto* M = Add<TfrMemoView>(0, 36, 10, 96, 18);
  Open();
  const struct {
    TColor Stored;
    const char* Shown;
  } Cases[] = {{clRed, "clRed"}, {clBlack, "clBlack"}, {clWindowText, "clWindowText"}, {TColor(0x123456), "$123456"}};
  for (const auto& C : Cases) {
    M->Font->SetColor(C.Stored);
    Select({M});
    EXPECT_EQ(Value("Font.Color"), C.Shown);
  }
  Type("Font.Color", "clBlue");
  EXPECT_EQ(M->Font->Color(), clBlue);
  EXPECT_EQ(Value("Font.Color"), "clBlue");
  Type("Font.Color", "$00FF80");
  EXPECT_EQ(M->Font->Color(), TColor(0x00FF80));
  // The row offers the colour list.
  for (Integer I = 0; I < D->Insp->Count(); ++I)
    if (D->Insp->RowName(I) == "Font.Color") D->Insp->SetItemIndex(I);
  EXPECT_TRUE(D->Insp->ComboPanel->Visible());
}

// An edit fills the inspector again: for the same object, or another of its kind, the rows stay
// where the author saw them, so the next click lands on the row aimed at.
TEST_F(FrInspBindingTest, AnEditKeepsTheTopRowAndTheCurrentRowForTheNextClick) {
  auto* A = Add<TfrMemoView>(0, 36, 10, 50, 20);
  auto* B = Add<TfrMemoView>(0, 36, 40, 50, 20);
  A->Font->SetColor(clBlack);
  Open();
  Select({A});
  TfrInspForm* I = D->Insp;
  // Fewer rows shown than the memo has: the last one scrolled into view.
  I->SetBounds(600, 120, 200, 240);
  I->SetItemIndex(I->Count() - 1);
  TControlScrollBar* Bar = I->Box->VertScrollBar();
  const Integer Top = Bar->Position();
  ASSERT_GT(Top, 0);
  auto RowOf = [&](const String& Name) {
    for (Integer R = 0; R < I->Count(); ++R)
      if (I->RowName(R) == Name) return R;
    return -1;
  };
  // A click into a row's name, a value typed, Enter.
  auto Edit = [&](const String& Name, const String& Text) {
    const Integer R = RowOf(Name);
    cctest::click(I->PaintBox1, 10, R * I->RowHeight() + I->RowHeight() / 2);
    ASSERT_EQ(I->ItemIndex(), R) << Name;
    I->Edit1->SetText(Text);
    I->Edit1->SetModified(true);
    char Enter = '\r';
    I->Edit1->OnKeyPress(I->Edit1, Enter);
  };
  Edit("Top", "44");
  EXPECT_EQ(A->y, 44);
  EXPECT_EQ(I->RowName(I->ItemIndex()), "Top");
  EXPECT_EQ(Bar->Position(), Top);
  // The second click, where Width was seen: Width, not a row the grid scrolled there.
  Edit("Width", "70");
  EXPECT_EQ(A->dx, 70);
  EXPECT_EQ(A->Font->Color(), clBlack);
  EXPECT_EQ(I->RowName(I->ItemIndex()), "Width");
  EXPECT_EQ(Bar->Position(), Top);
  // Another memo: the same rows, kept. The page: its own rows, from the first.
  Select({B});
  EXPECT_EQ(I->RowName(I->ItemIndex()), "Width");
  EXPECT_EQ(Bar->Position(), Top);
  Select({});
  EXPECT_EQ(I->ItemIndex(), 0);
  EXPECT_EQ(Bar->Position(), 0);
}

TEST_F(FrInspBindingTest, TheInspectorRendersItsRowsAndTheColourList) {
  auto* M = Add<TfrMemoView>(0, 36, 10, 96, 18);
  M->Memo->Add("Total");
  Open();
  Select({M});
  D->Insp->SetBounds(600, 120, 240, 420);
  Integer Row = -1;
  for (Integer I = 0; I < D->Insp->Count(); ++I)
    if (D->Insp->RowName(I) == "FrameColor") Row = I;
  ASSERT_GE(Row, 0);
  D->Insp->SetItemIndex(Row);
  EXPECT_TRUE(D->Insp->ComboPanel->Visible());
  D->Insp->ComboBtnClick(D->Insp->ComboBtn);
  ASSERT_TRUE(D->Insp->LB1->Visible());
  EXPECT_EQ(D->Insp->LB1->Items()->Count(), 42);
  EXPECT_EQ(D->Insp->Caption(), "Object inspector");
  EXPECT_EQ(D->Insp->CB1->ItemIndex() >= 0 ? D->Insp->CB1->Items()->Strings(D->Insp->CB1->ItemIndex()) : String(),
            "Memo1");
  Application->ProcessMessages();
  SetWindowPos(D->Insp->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(IsWindowVisible(D->Insp->LB1->Handle()));
  if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(Dir) + "/inspector-colour-list.png").c_str());
}

}  // namespace
