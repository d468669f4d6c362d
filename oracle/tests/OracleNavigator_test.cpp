// The dataset navigator: its layout, the buttons' states over an Oracle
// dataset and over another dataset, the query-by-example buttons, keys,
// auto-repeat, and how it looks.
#include "oracle/OracleNavigator.h"

#include "OracleTestEnv.h"

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "platform/WinApi.h"
#include "platform/tests/TestDataSet.h"

using namespace oratest;
using Btn = TOracleNavigateBtn;

namespace {

// Spelled out here and not taken from the navigator, so that the check of its default set compares
// against something independent.
const TOracleButtonSet AllButtons{Btn::nbFirst,  Btn::nbPrior,  Btn::nbNext,      Btn::nbLast,
                                  Btn::nbInsert, Btn::nbDelete, Btn::nbEdit,      Btn::nbPost,
                                  Btn::nbCancel, Btn::nbEnterQBE, Btn::nbExecuteQBE, Btn::nbRefresh};
const TOracleButtonSet DataWindowButtons{Btn::nbFirst,    Btn::nbPrior,      Btn::nbNext,   Btn::nbLast,
                                         Btn::nbEnterQBE, Btn::nbExecuteQBE, Btn::nbRefresh};

// Where the visible buttons lie and how wide they are: "left/width ...".
String Layout(TOracleNavigator* N) {
  String Result;
  // Goes through the buttons in enumeration order, skips the hidden ones and leaves a blank after
  // the last entry, which the expected texts therefore have too.
  for (Integer I = 0; I < OracleNavButtonCount; I++) {
    TOracleNavButton* B = N->Buttons(Btn(I));
    if (!N->VisibleButtons().Contains(Btn(I))) continue;
    Result += IntToStr(B->Left()) + "/" + IntToStr(B->Width()) + " ";
  }
  return Result;
}

// The buttons enabled, as letters in button order ("-" for disabled).
String Enabled(TOracleNavigator* N) {
  String Result;
  // Indexed by the button's ordinal, so the letters must follow the order of TOracleNavigateBtn.
  // Lower-case p and c are Post and Cancel, to keep Post apart from Prior; Q is Enter Query and X
  // is Execute Query.
  const char Letters[] = "FPNLIDEpcQXR";
  for (Integer I = 0; I < OracleNavButtonCount; I++) Result += N->Buttons(Btn(I))->Enabled() ? Letters[I] : '-';
  return Result;
}

// A borderless form with one navigator on it, driven by simulated mouse and keys. The form owns
// the navigator and the data source; the dataset comes from the base fixture.
class TNavigatorTest : public TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    InitApplication();
    SetManualClock(false);
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 400, 120);
    Form->SetColor(clBtnFace);
    Nav = new TOracleNavigator(Form);
    Nav->SetParent(Form);
    Source = new TDataSource(Form);
    SetMessageBoxHook([this](TMessageBoxRequest& R) {
      Boxes.push_back(R.Text);
      return BoxAnswer;
    });
  }
  // The order matters. The hook captures this fixture and goes first; a mouse still held by a
  // failed test is released and pending messages are handled while the form exists. The form then
  // takes the data source with it before the base fixture tears down the dataset.
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    ReleaseCapture();
    ProcessPendingMessages();
    SetManualClock(false);
    delete Form;
    TDataSetFixture::TearDown();
  }
  // Fills emp with rows 1 to Count named E1, E2 and so on, and connects the navigator to them. The
  // order by fixes where a click leads: Next from the first row goes to empno 2.
  void Emps(Integer Count) {
    S->ExecSQL("create table emp (empno number(4), ename varchar2(20))", false);
    InsertEach(S.get(), "insert into emp values (:n, 'E' || :n)", Count);
    S->Commit();
    Open("select e.*, e.rowid from emp e order by empno");
    Source->SetDataSet(DS.get());
    Nav->SetDataSource(Source);
  }
  // Clicks the middle of the button through the simulated mouse, so the form must be showing. A
  // disabled button ignores the click, as a user would find.
  void ClickButton(Btn B) {
    TOracleNavButton* Button = Nav->Buttons(B);
    TPoint At = Nav->ClientToScreen(TPoint{Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2});
    SimulateClick(At.X, At.Y);
    Application->ProcessMessages();
  }
  // The key goes to whatever has the focus, so the navigator must be given it first.
  static void Press(BYTE Key) {
    SimulateKey(Key, true);
    SimulateKey(Key, false);
    Application->ProcessMessages();
  }
  TForm* Form = nullptr;
  TOracleNavigator* Nav = nullptr;
  TDataSource* Source = nullptr;
  std::vector<String> Boxes;
  TModalResult BoxAnswer = mrOk;
};

TEST_F(TNavigatorTest, NewNavigator) {
  TOracleNavigator N(nullptr);
  EXPECT_EQ(N.Width(), 288);  // 289 snaps to twelve 24-pixel buttons
  EXPECT_EQ(N.Height(), 25);
  EXPECT_EQ(N.BevelOuter(), bvNone);
  EXPECT_EQ(N.VisibleButtons(), AllButtons);
  EXPECT_TRUE(N.ConfirmDelete);
  EXPECT_FALSE(N.Flat());
  EXPECT_TRUE(N.Buttons(Btn::nbPrior)->AutoRepeat());
  EXPECT_TRUE(N.Buttons(Btn::nbNext)->AutoRepeat());
  EXPECT_FALSE(N.Buttons(Btn::nbLast)->AutoRepeat());
  // A group of its own together with AllowAllUp makes this button a toggle: one click holds it
  // down and a second one lets it up.
  EXPECT_EQ(N.Buttons(Btn::nbEnterQBE)->GroupIndex(), 1);
  EXPECT_TRUE(N.Buttons(Btn::nbEnterQBE)->AllowAllUp());
  for (Integer I = 0; I < OracleNavButtonCount; I++) {
    // Each 32-pixel image holds two 16-pixel pictures side by side.
    EXPECT_EQ(N.Buttons(Btn(I))->NumGlyphs(), 2);
    EXPECT_EQ(N.Buttons(Btn(I))->Glyph()->Width(), 32) << I;
    EXPECT_FALSE(N.Buttons(Btn(I))->Enabled());
  }
  EXPECT_EQ(N.Buttons(Btn::nbEnterQBE)->Hint(), "Enter Query");
  EXPECT_EQ(N.Buttons(Btn::nbRefresh)->Hint(), "Refresh data");
  // Hints override line by line; an empty line keeps the default.
  N.Hints()->SetText("\r\n\r\nGo to the next row\r\n");
  EXPECT_EQ(N.Buttons(Btn::nbFirst)->Hint(), "First record");
  EXPECT_EQ(N.Buttons(Btn::nbPrior)->Hint(), "Prior record");
  EXPECT_EQ(N.Buttons(Btn::nbNext)->Hint(), "Go to the next row");
  N.Hints()->Clear();
  EXPECT_EQ(N.Buttons(Btn::nbNext)->Hint(), "Next record");
  // The buttons are not written with the form.
  EXPECT_EQ(ComponentToString(&N).find("TOracleNavButton"), String::npos);
}

// Without alignment the navigator snaps to whole buttons of at least 20 pixels: 305 / 12 gives 25
// and a width of 300, 200 / 12 gives 16, raised to 20, and a width of 240. Aligned, it must fill
// its side, so the rest is spread: 310 is ten buttons of 26 and two of 25.
TEST_F(TNavigatorTest, ButtonsShareTheWidth) {
  struct {
    const char* Name;
    TOracleButtonSet Buttons;
    TAlign Align;
    Integer Width, NavWidth;
    const char* Layout;
  } Cases[] = {
      {"twelve at 300", AllButtons, alNone, 300, 300, "0/25 25/25 50/25 75/25 100/25 125/25 150/25 175/25 200/25 225/25 250/25 275/25 "},
      {"twelve at 305", AllButtons, alNone, 305, 300, nullptr},
      {"twelve at 200", AllButtons, alNone, 200, 240, "0/20 20/20 40/20 60/20 80/20 100/20 120/20 140/20 160/20 180/20 200/20 220/20 "},
      {"twelve aligned at 310", AllButtons, alBottom, 310, 310,
       "0/26 26/26 52/25 77/26 103/26 129/26 155/26 181/26 207/25 232/26 258/26 284/26 "},
      {"seven at 180", DataWindowButtons, alNone, 180, 175, "0/25 25/25 50/25 75/25 100/25 125/25 150/25 "},
      {"seven aligned at 180", DataWindowButtons, alBottom, 180, 180, "0/26 26/25 51/26 77/26 103/26 129/25 154/26 "},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The previous case may have left the navigator aligned, and then the bounds set below would
    // not decide its width.
    Nav->SetAlign(alNone);
    Nav->SetVisibleButtons(C.Buttons);
    if (C.Align == alNone) {
      Nav->SetBounds(0, 0, C.Width, 25);
    } else {
      // An aligned navigator takes its width from the form, so the form is resized instead.
      Form->SetClientWidth(C.Width);
      Nav->SetAlign(C.Align);
    }
    EXPECT_EQ(Nav->Width(), C.NavWidth);
    if (C.Layout) {
      EXPECT_EQ(Layout(Nav), C.Layout);
    }
    for (Integer I = 0; I < OracleNavButtonCount; I++) {
      TOracleNavButton* B = Nav->Buttons(Btn(I));
      EXPECT_EQ(B->Visible(), C.Buttons.Contains(Btn(I)));
      if (!C.Buttons.Contains(Btn(I))) {
        // Hidden buttons are also moved past the right edge, not just made invisible.
        EXPECT_GE(B->Left(), Nav->Width()) << I;
      }
      EXPECT_EQ(B->Height(), Nav->Height());
    }
  }
  // No buttons: one counts, every button lies outside.
  Nav->SetAlign(alNone);
  // With an empty set the width is reckoned as if for one button, so 10 pixels grow to the minimum
  // of 20, and the height of 10 grows to 18.
  Nav->SetVisibleButtons({});
  Nav->SetBounds(0, 0, 10, 10);
  EXPECT_EQ(Nav->Width(), 20);
  EXPECT_EQ(Nav->Height(), 18);
  for (Integer I = 0; I < OracleNavButtonCount; I++) {
    EXPECT_FALSE(Nav->Buttons(Btn(I))->Visible());
    EXPECT_GE(Nav->Buttons(Btn(I))->Left(), Nav->Width());
  }
}

TEST_F(TNavigatorTest, StatesFollowTheOracleDataSet) {
  Emps(3);
  Form->Show();
  // On the first row First and Prior are off; Post and Cancel wait for an edit, and Execute Query
  // for the query mode.
  EXPECT_EQ(Enabled(Nav), "--NLIDE--Q-R");
  EXPECT_FALSE(Nav->Buttons(Btn::nbEnterQBE)->Down());
  ClickButton(Btn::nbNext);
  EXPECT_EQ(DS->FieldByName("EMPNO")->AsInteger(), 2);
  EXPECT_EQ(Enabled(Nav), "FPNLIDE--Q-R");
  ClickButton(Btn::nbEdit);
  EXPECT_EQ(DS->State(), dsEdit);
  // While editing, Edit goes off and Post and Cancel come on; the moves stay available.
  EXPECT_EQ(Enabled(Nav), "FPNLID-pcQ-R");
  ClickButton(Btn::nbCancel);

  // Enter Query: the button stays down, the dataset shows its example.
  ClickButton(Btn::nbEnterQBE);
  EXPECT_TRUE(DS->QBEMode());
  EXPECT_TRUE(Nav->Buttons(Btn::nbEnterQBE)->Down());
  // While the example is being entered just Enter Query, Execute Query and Refresh are on, so
  // nothing can move through or change rows.
  EXPECT_EQ(Enabled(Nav), "---------QXR");
  DS->FieldByName("ENAME")->SetAsString("E3");
  // Refresh clears the example instead of refreshing; again recalls nothing saved yet.
  ClickButton(Btn::nbRefresh);
  EXPECT_TRUE(DS->QBEMode());
  EXPECT_TRUE(DS->FieldByName("ENAME")->IsNull());
  // Typed again because Refresh has just cleared it.
  DS->FieldByName("ENAME")->SetAsString("E3");
  ClickButton(Btn::nbExecuteQBE);
  EXPECT_FALSE(DS->QBEMode());
  EXPECT_FALSE(Nav->Buttons(Btn::nbEnterQBE)->Down());
  EXPECT_EQ(DS->RecordCount(), 1);
  EXPECT_EQ(DS->FieldByName("EMPNO")->AsInteger(), 3);
  EXPECT_EQ(Enabled(Nav), "FPNLIDE--Q-R");
  // Leaving with the button up again re-queries.
  ClickButton(Btn::nbEnterQBE);
  EXPECT_TRUE(DS->QBEMode());
  // The second click lets the toggle up, and that leaves the query mode just as Execute Query
  // does.
  ClickButton(Btn::nbEnterQBE);
  EXPECT_FALSE(DS->QBEMode());
  EXPECT_FALSE(Nav->Buttons(Btn::nbEnterQBE)->Down());

  // A closed dataset: every button off.
  DS->Close();
  EXPECT_EQ(Enabled(Nav), "------------");
}

TEST_F(TNavigatorTest, DeleteAsksAndEventsFireEitherWay) {
  Emps(3);
  Form->Show();
  std::vector<String> Events;
  Nav->BeforeAction = [&](TObject*, Btn B) { Events.push_back("before " + IntToStr(Integer(B))); };
  Nav->OnClick = [&](TObject*, Btn B) { Events.push_back("click " + IntToStr(Integer(B))); };
  // Refusing keeps the row, yet both events still fire, in the order before, then click. The 5 in
  // the texts is the ordinal of nbDelete.
  BoxAnswer = mrCancel;
  ClickButton(Btn::nbDelete);
  EXPECT_EQ(Boxes, (std::vector<String>{"Delete record?"}));
  EXPECT_EQ(DS->RecordCount(), 3);
  EXPECT_EQ(Events, (std::vector<String>{"before 5", "click 5"}));
  BoxAnswer = mrOk;
  ClickButton(Btn::nbDelete);
  EXPECT_EQ(DS->RecordCount(), 2);
  Nav->ConfirmDelete = false;
  Boxes.clear();
  ClickButton(Btn::nbDelete);
  EXPECT_EQ(DS->RecordCount(), 1);
  EXPECT_TRUE(Boxes.empty());
  // Without a data source the click still tells.
  Events.clear();
  Nav->SetDataSource(nullptr);
  // Called directly, because without a data source the buttons are disabled and a mouse click
  // would not get through. BeforeAction stays silent here and just OnClick fires.
  Nav->BtnClick(Btn::nbNext);
  EXPECT_EQ(Events, (std::vector<String>{"click 2"}));
}

TEST_F(TNavigatorTest, OtherDataSetsHaveNoQueryButtons) {
  TTestDataSet Plain(nullptr);
  Plain.AddFieldDef("ID", ftInteger);
  for (int I = 1; I <= 3; I++) Plain.AddRow({I});
  Plain.Open();
  Source->SetDataSet(&Plain);
  Nav->SetDataSource(Source);
  Form->Show();
  EXPECT_EQ(Enabled(Nav), "--NLIDE----R");
  ClickButton(Btn::nbLast);
  EXPECT_EQ(Plain.FieldByName("ID")->AsInteger(), 3);
  // The button is disabled for this dataset, so the click changes nothing and the states remain
  // those of the last row.
  ClickButton(Btn::nbEnterQBE);
  EXPECT_EQ(Enabled(Nav), "FP--IDE----R");
  // Plain is destroyed when the test ends while the data source lives until TearDown, so the two
  // are parted first.
  Source->SetDataSet(nullptr);
}

TEST_F(TNavigatorTest, ArrowKeysMoveTheFocusAndSpaceClicks) {
  Emps(3);
  Nav->SetTabStop(true);
  Form->Show();
  Nav->SetFocus();
  Application->ProcessMessages();
  Press(VK_RIGHT);
  Press(VK_RIGHT);
  EXPECT_EQ(Nav->FocusedButton(), Btn::nbNext);
  Press(VK_SPACE);
  EXPECT_EQ(DS->FieldByName("EMPNO")->AsInteger(), 2);
  // One press more than needed: from Next two steps reach First, and the third leaves the focus
  // there instead of wrapping round.
  Press(VK_LEFT);
  Press(VK_LEFT);
  Press(VK_LEFT);
  EXPECT_EQ(Nav->FocusedButton(), Btn::nbFirst);
  // Hidden buttons are passed over.
  Nav->SetVisibleButtons(DataWindowButtons);
  for (int I = 0; I < 3; I++) Press(VK_RIGHT);
  EXPECT_EQ(Nav->FocusedButton(), Btn::nbLast);
  // Insert, Delete, Edit, Post and Cancel are hidden now, so one step leads from Last to Enter
  // Query.
  Press(VK_RIGHT);
  EXPECT_EQ(Nav->FocusedButton(), Btn::nbEnterQBE);
  // Two steps reach Refresh, the last button; the other three have no effect.
  for (int I = 0; I < 5; I++) Press(VK_RIGHT);
  EXPECT_EQ(Nav->FocusedButton(), Btn::nbRefresh);
  // A click on a button makes it the focused one.
  ClickButton(Btn::nbPrior);
  EXPECT_EQ(Nav->FocusedButton(), Btn::nbPrior);
  EXPECT_TRUE(Nav->Focused());
}

TEST_F(TNavigatorTest, HeldNextRepeatsOnTheClock) {
  // Enough rows that the repeated clicks do not reach the end, where Next would be disabled and
  // stop repeating for another reason.
  Emps(30);
  Form->Show();
  // From here on time passes just in RunMessagesFor, which makes the exact millisecond counts
  // below dependable.
  SetManualClock(true);
  int Clicks = 0;
  Nav->OnClick = [&](TObject*, Btn) { Clicks++; };
  TOracleNavButton* Next = Nav->Buttons(Btn::nbNext);
  TPoint At = Nav->ClientToScreen(TPoint{Next->Left() + 5, Next->Top() + 5});
  SetCursorPos(At.X, At.Y);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  ProcessPendingMessages();
  EXPECT_EQ(Clicks, 0);
  RunMessagesFor(399);
  EXPECT_EQ(Clicks, 0);
  // The first repeat comes 400 ms after the press. The following ones come every 100 ms, so 300 ms
  // more bring the count from 1 to 4.
  RunMessagesFor(1);
  EXPECT_EQ(Clicks, 1);
  RunMessagesFor(300);
  EXPECT_EQ(Clicks, 4);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  ProcessPendingMessages();
  EXPECT_EQ(Clicks, 5);  // the release clicks once more, as any click
  RunMessagesFor(1000);
  EXPECT_EQ(Clicks, 5);
  // Five clicks from row 1 end on row 6, so each counted click also moved the dataset.
  EXPECT_EQ(DS->FieldByName("EMPNO")->AsInteger(), 6);
}

TEST_F(TNavigatorTest, AFailingRepeatStopsRepeating) {
  Emps(30);
  Form->Show();
  SetManualClock(true);
  int Actions = 0;
  Nav->BeforeAction = [&](TObject*, Btn) {
    // The exception comes out of the second action, which is a repeat started by the timer and not
    // by a mouse message.
    if (++Actions == 2) throw Exception("Refused");
  };
  TOracleNavButton* Next = Nav->Buttons(Btn::nbNext);
  TPoint At = Nav->ClientToScreen(TPoint{Next->Left() + 5, Next->Top() + 5});
  SetCursorPos(At.X, At.Y);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  ProcessPendingMessages();
  // Covers the repeats at 400 and 500 ms, the second of which throws.
  RunMessagesFor(500);
  EXPECT_EQ(Actions, 2);  // the first repeat, then the failing one
  // The exception is shown once, with a full stop added to its text, and the 1000 ms that follow
  // bring no further action although the mouse is still held.
  EXPECT_EQ(Boxes, (std::vector<String>{"Refused."}));
  RunMessagesFor(1000);
  EXPECT_EQ(Actions, 2);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  ProcessPendingMessages();
}

// With VELTRANE_PNG_DIR set, the two navigators are saved there.
TEST_F(TNavigatorTest, TheNavigatorsAsShown) {
  Emps(3);
  Nav->SetBounds(4, 4, 300, 25);
  auto* Small = new TOracleNavigator(Form);
  Small->SetParent(Form);
  Small->SetVisibleButtons(DataWindowButtons);
  Small->SetBounds(4, 60, 180, 25);
  Small->SetTabStop(true);
  // A dataset of its own, so that the small navigator can be in query mode while the large one
  // keeps its ordinary states.
  auto Other = NewDataSet("Other");
  Other->SQL()->SetText("select * from emp");
  Other->Open();
  auto* OtherSource = new TDataSource(Form);
  OtherSource->SetDataSet(Other.get());
  Small->SetDataSource(OtherSource);
  Form->Show();
  // Switched on in the dataset and not by a click; the navigator has to notice and hold its button
  // down by itself.
  Other->SetQBEMode(true);
  Small->SetFocus();
  Application->ProcessMessages();
  UpdateWindow(Form->Handle());
  if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form->Handle(), (String(Dir) + "/navigators.png").c_str());
  EXPECT_TRUE(Small->Buttons(Btn::nbEnterQBE)->Down());
  EXPECT_EQ(Enabled(Small), "---------QXR");
  EXPECT_EQ(Small->Width(), 175);
  // Other is freed at the end of the test, before the form that owns this data source, so the link
  // is cut here.
  OtherSource->SetDataSet(nullptr);
}

}  // namespace
