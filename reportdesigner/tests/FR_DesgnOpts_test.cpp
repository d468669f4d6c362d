#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "platform/Registry.h"
#include "platform/ShellApi.h"
#include "platform/tests/TestFiles.h"
#include "report/FR_Dock.h"
#include "report/FR_View.h"
#include "reportdesigner/FR_About.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

using FrDesgnOptsTest = FrDesgnTest;

TEST_F(FrDesgnOptsTest, ThePreviewTakesTheButtonLookTheDesignerStored) {
  Open();
  D->SetGrayButtons(true);
  delete D;  // writes the settings
  D = nullptr;
  frDesigner = nullptr;
  DocMode = dmPrinting;
  bool Gray = false;
  SetModalFormHook<TfrPreviewForm>([&](TCustomForm* F) {
    Gray = static_cast<TfrPreviewForm*>(F)->ZoomBtn->GrayedInactive();
    return mrCancel;
  });
  Report->ShowReport();
  SetModalFormHook("TfrPreviewForm", TModalFormHook());
  EXPECT_TRUE(Gray);
}

TEST_F(FrDesgnOptsTest, TheInspectorsSplitAndVisibilityOutliveTheWindow) {
  Open();
  EXPECT_TRUE(D->Insp->Visible());
  EXPECT_EQ(D->Insp->SplitPos, 75);
  D->Insp->SetSplitPos(110);
  D->Insp->Hide();
  {
    // Closing writes the settings of the designer and its tool windows in one rewrite of the file.
    TFileWriteCounter Writes(RegistryFileName(HKEY_CURRENT_USER));
    delete D;
    D = nullptr;
    EXPECT_EQ(Writes.Count(), 1);
  }
  {
    TRegIniFile Ini(frDesignerRegRoot);
    EXPECT_EQ(Ini.ReadInteger("Form\\TfrInspForm", "SplitPos", 0), 110);
    EXPECT_FALSE(Ini.ReadBool("Form\\TfrInspForm", "isVisible", true));
  }
  Open();
  EXPECT_EQ(D->Insp->SplitPos, 110);
  EXPECT_FALSE(D->Insp->Visible());
  // F11 brings it back.
  D->ShowInspector();
  EXPECT_TRUE(D->Insp->Visible());
}

// Values changed or damaged in the registry read as the nearest the designer offers.
TEST_F(FrDesgnOptsTest, StoredSettingsOutOfRangeReadAsTheNearestOffered) {
  struct Case {
    Integer StoredGrid, StoredUnits, StoredSplit;
    Integer Grid, Units, Split;
  };
  for (const Case& C : {Case{0, -1, -2147483647 - 1, 4, 0, 0}, Case{7, 3, 2147483647, 8, 0, frMaxWindowSize},
                        Case{-5, 2, 110, 4, 2, 110}, Case{1000000, 1, 0, 18, 1, 0}, Case{13, 0, 75, 8, 0, 75}}) {
    {
      TRegIniFile Ini(frDesignerRegRoot);
      Ini.WriteInteger("Form\\TfrDesignerForm", "GridSize", C.StoredGrid);
      Ini.WriteInteger("Form\\TfrDesignerForm", "Units", C.StoredUnits);
      Ini.WriteInteger("Form\\TfrInspForm", "SplitPos", C.StoredSplit);
    }
    Open();
    SCOPED_TRACE(C.StoredGrid);
    EXPECT_EQ(D->GridSize, C.Grid);
    EXPECT_EQ(D->Units, C.Units);
    EXPECT_EQ(D->Insp->SplitPos, C.Split);
    // Snapping to the grid and drawing the inspector take what was read.
    Integer X = 37, Y = 37;
    D->PageView->RoundCoord(X, Y);
    EXPECT_EQ(X, 37 / C.Grid * C.Grid);
    D->Insp->Repaint();
    delete D;
    D = nullptr;
    TRegIniFile Ini(frDesignerRegRoot);
    EXPECT_EQ(Ini.ReadInteger("Form\\TfrDesignerForm", "GridSize", 0), C.Grid);
    EXPECT_EQ(Ini.ReadInteger("Form\\TfrInspForm", "SplitPos", -1), C.Split);
  }
}

TEST_F(FrDesgnOptsTest, RollingTheInspectorStacksItWithTheFieldsWindow) {
  Open();
  auto* F = new TForm(D);
  F->SetBorderStyle(bsSizeToolWin);
  TfrInspForm* I = D->Insp;
  I->SetBounds(700, 300, 180, 250);
  F->SetBounds(650, 100, 180, 120);
  F->Show();
  D->FieldsWindow = F;
  const Integer Top = D->ScrollBox1->ClientToScreen(TPoint{0, 0}).Y - 1;
  const Integer Column = D->ScrollBox1->Height() - 2;
  // The fields window sits above: it goes to the column's top, the inspector fills the rest.
  I->ToggleRollUp();
  I->ToggleRollUp();
  EXPECT_EQ(F->Top(), Top);
  EXPECT_EQ(F->Height(), 120);
  EXPECT_EQ(I->Top(), Top + 120);
  EXPECT_EQ(I->Height(), Column - 120);
  EXPECT_EQ(I->Left(), 700);
  // Rolled up, the inspector keeps only its caption where the rest begins.
  I->ToggleRollUp();
  EXPECT_EQ(I->Top(), Top + 120);
  EXPECT_LT(I->ClientHeight(), 20);
  // Side by side: nothing moves.
  I->ToggleRollUp();
  F->SetBounds(100, 500, 180, 120);
  I->ToggleRollUp();
  EXPECT_EQ(F->Top(), 500);
  D->FieldsWindow = nullptr;
}

// At their first places the two tool windows lie one over the other: showing
// the designer stacks them so that both can be seen; placed apart, they stay.
TEST_F(FrDesgnOptsTest, ToolWindowsShownOneOverTheOtherAreStacked) {
  Open();
  TfrInspForm* I = D->Insp;
  TForm* F = D->FieldsWindow;
  ASSERT_NE(F, nullptr);
  const Integer Top = D->ScrollBox1->ClientToScreen(TPoint{0, 0}).Y - 1;
  EXPECT_EQ(I->Top(), Top);
  EXPECT_LE(I->Top() + I->Height(), F->Top());
  EXPECT_EQ(F->Top() + F->Height(), Top + D->ScrollBox1->Height() - 2);
  struct Case {
    TRect Insp, Fields;
    bool Stacked;
  };
  for (const Case& C : {Case{{200, 108, 335, 340}, {199, 110, 383, 343}, true},
                        Case{{200, 108, 335, 340}, {400, 110, 584, 343}, false}}) {
    D->Hide();
    I->SetBoundsRect(C.Insp);
    F->SetBoundsRect(C.Fields);
    D->Show();
    EXPECT_EQ(I->Top() == Top, C.Stacked);
    if (!C.Stacked) {
      EXPECT_EQ(I->BoundsRect(), C.Insp);
      EXPECT_EQ(F->BoundsRect(), C.Fields);
    }
  }
}

TEST_F(FrDesgnOptsTest, TheToolbarsMenuShowsAndHidesToolbarsAndToolWindows) {
  TRegIniFile(frDesignerRegRoot).WriteBool("Form\\TfrInsFieldsForm", "isVisible", false);
  Open();
  auto Checks = [&] {
    D->N37->Click();
    std::vector<bool> R;
    for (TMenuItem* I : {D->Pan1, D->Pan2, D->Pan3, D->Pan4, D->Pan5, D->Pan6, D->Pan7, D->Pan8})
      R.push_back(I->Checked());
    return R;
  };
  // Pan5 is the inspector's item, Pan6 the alignment palette's; the fields window is not open.
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true, true, true, true, true, false}));
  ASSERT_EQ(D->N37->Count(), 8);
  EXPECT_EQ(D->N37->Items(0), D->Pan2);
  EXPECT_EQ(D->N37->Items(2), D->Pan1);
  EXPECT_EQ(D->N37->Items(6), D->Pan5);

  // The Rectangle toolbar beside the Standard one, then hidden.
  D->Panel1->DockTo(D->frDock1, D->Panel2->Left() + D->Panel2->Width() + 10, D->Panel2->Top());
  ASSERT_EQ(D->Panel1->Top(), D->Panel2->Top());
  D->Pan1->Click();
  D->Pan5->Click();
  EXPECT_FALSE(D->Panel1->Visible());
  EXPECT_FALSE(D->Insp->Visible());
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, true, true, false, true, true, false}));

  // Shown again, a docked toolbar takes a row of its own at the dock's inner side.
  D->Pan1->Click();
  ASSERT_TRUE(D->Panel1->Visible());
  for (TfrToolBar* B : {D->Panel2, D->Panel3}) EXPECT_GE(D->Panel1->Top(), B->Top() + B->Height()) << B->Name();
  EXPECT_GE(D->frDock1->Height(), D->Panel1->Top() + D->Panel1->Height());

  // A floating toolbar: its window goes and comes.
  D->Panel4->FloatTo(400, 300);
  ASSERT_NE(D->Panel4->FloatWindow(), nullptr);
  EXPECT_TRUE(Checks()[3]);
  D->Pan4->Click();
  EXPECT_FALSE(D->Panel4->FloatWindow()->Visible());
  EXPECT_FALSE(Checks()[3]);
  D->Pan4->Click();
  EXPECT_TRUE(D->Panel4->FloatWindow()->Visible());

  // The fields window is opened, and freed when closed.
  D->Pan8->Click();
  ASSERT_NE(D->FieldsWindow, nullptr);
  EXPECT_TRUE(D->FieldsWindow->Visible());
  EXPECT_TRUE(Checks()[7]);
  D->Pan8->Click();
  EXPECT_EQ(D->FieldsWindow, nullptr);
  EXPECT_FALSE(Checks()[7]);
}

// Two visible toolbars of one dock that cover each other.
bool ToolBarsOverlap(TfrDesignerForm* D) {
  TfrToolBar* const Bars[] = {D->Panel1, D->Panel2, D->Panel3, D->Panel4, D->Panel5, D->Panel6};
  for (TfrToolBar* A : Bars)
    for (TfrToolBar* B : Bars) {
      TRect R, RA = A->BoundsRect(), RB = B->BoundsRect();
      if (A != B && A->Parent() == B->Parent() && A->Visible() && B->Visible() && IntersectRect(&R, &RA, &RB))
        return true;
    }
  return false;
}

TEST_F(FrDesgnOptsTest, ToolbarsAndTheWindowComeBackAsTheyWereLeft) {
  const String OldTitle = Application->Title();
  Application->SetTitle("Veltrane");
  Open();
  EXPECT_FALSE(ToolBarsOverlap(D));
  D->N37->Click();
  D->Pan1->Click();
  D->Panel4->FloatTo(400, 300);
  D->SetBounds(20, 30, 900, 650);
  delete D;
  D = nullptr;
  {
    TRegIniFile Ini("Software\\Corvane\\Veltrane");
    std::vector<String> Stored = Ini.SectionIdents("Form\\TfrDesignerForm");
    std::sort(Stored.begin(), Stored.end());
    EXPECT_EQ(Stored, (std::vector<String>{"EditAfterInsert", "GrayButtons", "GridAlign", "GridShow", "GridSize",
                                           "PagePosition", "Selection", "Units"}));
  }
  Open();
  Application->SetTitle(OldTitle);
  frDesignerRegRoot = "Software\\Corvane\\" + OldTitle;
  EXPECT_FALSE(D->Panel1->IsVisible());
  D->N37->Click();
  EXPECT_FALSE(D->Pan1->Checked());
  EXPECT_TRUE(D->Pan2->Checked());
  ASSERT_TRUE(D->Panel4->IsFloat());
  EXPECT_TRUE(D->Panel4->IsVisible());
  EXPECT_EQ(D->Panel4->FloatWindow()->Left(), 400);
  EXPECT_EQ(D->Panel4->FloatWindow()->Top(), 300);
  EXPECT_EQ(D->BoundsRect(), (TRect{20, 30, 920, 680}));
  EXPECT_FALSE(ToolBarsOverlap(D));
  // The window is laid out as its toolbars came back: laying it out again moves nothing.
  EXPECT_FALSE(D->AlignDisabled());
  auto Layout = [this] {
    std::vector<TRect> Places;
    for (TControl* C : std::initializer_list<TControl*>{D->frDock1, D->frDock2, D->frDock3, D->frDock4, D->ScrollBox1})
      Places.push_back(C->BoundsRect());
    return Places;
  };
  const std::vector<TRect> AsRead = Layout();
  D->Realign();
  EXPECT_EQ(Layout(), AsRead);
  // The tools bar holds the insert-fields tool.
  EXPECT_TRUE(D->Panel6->IsVisible());
}

// The designer is closed as its modal loop ends it: hidden, then freed. The tool windows come back
// where the author left them, brought back onto the screen when they were left beyond it.
TEST_F(FrDesgnOptsTest, TheToolWindowsComeBackWhereTheyWereLeftWithinTheScreen) {
  const TRect Screen = GetWorkArea();
  ASSERT_EQ(Screen.TopLeft(), (TPoint{0, 0}));
  struct Case {
    TRect Insp, Fields, InspBack, FieldsBack;
  };
  const Integer W = Screen.Right, H = Screen.Bottom;
  for (const Case& C : {Case{{700, 150, 960, 710}, {200, 420, 420, 720}, {700, 150, 960, 710}, {200, 420, 420, 720}},
                        // One over the other, as the author left them: not stacked.
                        Case{{300, 100, 500, 500}, {350, 200, 534, 433}, {300, 100, 500, 500}, {350, 200, 534, 433}},
                        // Beyond the right and bottom edges, and above and left of the screen.
                        Case{{W + 300, H + 40, W + 430, H + 300}, {-900, -500, -716, -267},
                             {W - 130, H - 260, W, H}, {0, 0, 184, 233}},
                        // Larger than the screen: as large as it.
                        Case{{-10, 20, W + 90, H + 400}, {100, 100, 284, 333}, Screen, {100, 100, 284, 333}}}) {
    Open();
    ASSERT_NE(D->FieldsWindow, nullptr);
    D->Insp->SetBoundsRect(C.Insp);
    D->FieldsWindow->SetBoundsRect(C.Fields);
    D->Hide();
    delete D;
    D = nullptr;
    frDesigner = nullptr;
    TRegIniFile Ini(frRegRootKey);
    EXPECT_EQ(Ini.ReadInteger("Form\\TfrInsFieldsForm", "XPosition", -1), C.Fields.Left);
    EXPECT_EQ(Ini.ReadInteger("Form\\TfrInsFieldsForm", "Height", -1), C.Fields.Height());
    D = static_cast<TfrDesignerForm*>(TfrReportDesigner::CreateDesigner(TfrDesignerForm::StaticClass(), true));
    frDesigner = D;
    D->SetWindowState(wsNormal);
    D->SetBounds(0, 0, 1000, 700);
    D->Show();
    ASSERT_NE(D->FieldsWindow, nullptr);
    EXPECT_EQ(D->Insp->BoundsRect(), C.InspBack);
    EXPECT_EQ(D->FieldsWindow->BoundsRect(), C.FieldsBack);
    delete D;
    D = nullptr;
    frDesigner = nullptr;
  }
}

TEST_F(FrDesgnOptsTest, ADesignerWithoutToolsNeitherShowsNorKeepsTheToolsBar) {
  D = static_cast<TfrDesignerForm*>(TfrReportDesigner::CreateDesigner(TfrDesignerForm::StaticClass(), false));
  frDesigner = D;
  D->SetWindowState(wsNormal);
  D->SetBounds(0, 0, 1000, 700);
  D->Show();
  Application->ProcessMessages();
  EXPECT_FALSE(D->Panel6->IsVisible());
  EXPECT_GE(D->Panel6->Width(), 26);
  EXPECT_GE(D->Panel6->Height(), 26);
  EXPECT_TRUE(D->Panel1->IsVisible());
  delete D;
  D = nullptr;
  TRegIniFile Ini(frRegRootKey);
  EXPECT_TRUE(Ini.SectionIdents("ToolBar\\Panel6").empty());
  EXPECT_TRUE(Ini.ReadBool("ToolBar\\Panel1", "isVisible", false));
}

TEST_F(FrDesgnOptsTest, TheHelpToolAsksForTheTopicOfTheControlClickedNext) {
  Open();
  std::vector<std::tuple<String, UINT, ULONG_PTR>> Asked;
  THelpViewer OldViewer = SetHelpViewer([&](HWND, const String& File, UINT Command, ULONG_PTR Data) {
    Asked.emplace_back(File, Command, Data);
    return true;
  });
  const String OldHelp = Application->HelpFile;
  Application->HelpFile = "CVuser.hlp";
  D->N22->Click();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], std::make_tuple(String("CVuser.hlp"), UINT(HELP_FINDER), ULONG_PTR(0)));

  // Object tools count from the select tool's 429; everything else adds its tag to 400.
  const std::pair<TControl*, ULONG_PTR> Cases[] = {{D->OB[5], 434}, {D->C4, 406},      {D->OB[0], 429},
                                                   {D->OB[1], 430}, {D->FileBtn1, 440}, {D->Align[3], 460}};
  for (auto [C, Topic] : Cases) {
    SCOPED_TRACE(C->Name());
    Asked.clear();
    D->HelpBtn->Click();
    EXPECT_TRUE(D->HelpBtn->Down());
    EXPECT_EQ(Screen->Cursor(), crHelp);
    const TPoint P = C->ClientToScreen(TPoint{C->Width() / 2, C->Height() / 2});
    cctest::moveTo(P);
    cctest::press(P, true);
    cctest::press(P, false);
    Application->ProcessMessages();
    EXPECT_FALSE(D->HelpBtn->Down());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(std::get<1>(Asked[0]), UINT(HELP_CONTEXTPOPUP));
    EXPECT_EQ(std::get<2>(Asked[0]), Topic);
    // The click only asked: the tool under it stays unpressed.
    EXPECT_EQ(D->ToolTag(), -1);
  }
  // On the help button itself, through Shift+F1's item: no topic.
  Asked.clear();
  D->N35->Click();
  const TPoint P = D->HelpBtn->ClientToScreen(TPoint{5, 5});
  cctest::press(P, true);
  cctest::press(P, false);
  Application->ProcessMessages();
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  Application->HelpFile = OldHelp;
  SetHelpViewer(OldViewer);
}

TEST_F(FrDesgnOptsTest, TheAboutCommandShowsTheAboutBox) {
  Open();
  String Caption;
  auto Old = SetModalFormHook<TfrAboutForm>([&](TCustomForm* F) {
    Caption = F->Caption();
    F->Show();
    Application->ProcessMessages();
    cctest::savePng(static_cast<TWinControl*>(F), "designer-about.png");
    return mrOk;
  });
  D->N34->Click();
  SetModalFormHook<TfrAboutForm>(Old);
  EXPECT_EQ(Caption, "About");
}

}  // namespace
