/*
 * Exercises the designer's commands by way of its buttons, mouse positions and keys, then compares
 * the page, the report and the undo and redo buffers with what is expected. Tests usually place
 * objects, open the designer D and mark objects with Select, which keeps the Selected flags in
 * step with the program-wide SelNum and LastSelected. Undo and Redo may replace objects, so tests
 * fetch them from the page again where that matters. New bands go through the chooser dialog,
 * answered by the hook that ChooseBand registers. Clipboard and last-used settings outlive a
 * designer, so TearDown resets them.
 */
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "platform/tests/TestFiles.h"
#include "report/FR_Utils.h"
#include "reportdesigner/FR_BTyp.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_Restr.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrDesgnCmdsTest : public FrDesgnTest {
protected:
  void TearDown() override {
    // The hook set by ChooseBand captures the fixture, so it must be gone before the fixture is.
    SetModalFormHook("TfrBandTypesForm", TModalFormHook());
    FrDesgnTest::TearDown();
    // The clipboard and the last-used settings are the program's: the next test starts afresh.
    frDesignerFinalize();
    frDesignerInitialize();
  }
  // A key as the user types it, modifiers held around it, into the focused control
  // (the window itself when the toolbars took the focus away).
  void Key(Word VK, TShiftState Shift = {}) {
    // Simulated keys go to the foreground window, so the designer has to be in front.
    SetForegroundWindow(D->Handle());
    std::vector<BYTE> Mods;
    if (Shift.Contains(ssCtrl)) Mods.push_back(VK_CONTROL);
    if (Shift.Contains(ssShift)) Mods.push_back(VK_SHIFT);
    if (Shift.Contains(ssAlt)) Mods.push_back(VK_MENU);
    // Modifiers go down before the key and come up after it, or the designer would see the key
    // alone.
    for (BYTE M : Mods) SimulateKey(M, true);
    SimulateKey(BYTE(VK), true);
    SimulateKey(BYTE(VK), false);
    for (BYTE M : Mods) SimulateKey(M, false);
    // The input is only queued until here; handling it now lets callers check the effect at once.
    Application->ProcessMessages();
  }
  void Select(std::initializer_list<TfrView*> Views) {
    // The flags of the whole page are cleared first, so views left out of the list end up
    // unselected.
    for (TfrView* V : D->Page()->Objects) V->Selected = false;
    SelNum = 0;
    for (TfrView* V : Views) {
      V->Selected = true;
      ++SelNum;
    }
    // Names a view only when exactly one is selected; with none or several it is null.
    LastSelected = SelNum == 1 ? *Views.begin() : nullptr;
    // These two calls come last because they work from the flags and the count set above.
    D->PageView->GetMultipleSelected();
    D->SelectionChanged();
  }
  // Looks up by ID, not by address, and reads the ID from V, so V must still exist.
  Integer IndexOf(TfrView* V) { return D->Page()->FindObjectByID(V->ID); }
  // The chooser answers with a type, or Cancel when Type is negative; it records what it showed.
  void ChooseBand(Integer Type) {
    // Type is captured by value because the hook runs only later, when a band is inserted. It is
    // also the index of its button, so Shown[btReportTitle] tells whether a title could be chosen.
    // The states are recorded before the answer, so Cancel fills Shown too.
    SetModalFormHook<TfrBandTypesForm>([this, Type](TCustomForm* F) {
      auto* B = static_cast<TfrBandTypesForm*>(F);
      Shown.clear();
      for (TRadioButton* R : B->Buttons) Shown.push_back(R->Enabled());
      if (Type < 0) return mrCancel;
      B->Buttons[size_t(Type)]->Click();
      return mrOk;
    });
  }
  std::vector<bool> Shown;
};

TEST_F(FrDesgnCmdsTest, UndoAndRedoReplayInsertsMovesAndZOrder) {
  TfrView* A = Add<TfrMemoView>(0, 40, 60, 50, 20);
  TfrView* B = Add<TfrMemoView>(0, 100, 80, 50, 20);
  Open();
  // A memo inserted with the mouse goes and comes back with its identity.
  D->PressTool(0);
  Move(300, 300);
  Down(300, 300);
  Up(300, 300);
  ASSERT_EQ(D->Page()->Count(), 3);
  TfrView* M = D->Page()->Object(2);
  // Kept as values, since the undone insert takes the object itself away.
  const Integer Id = M->ID;
  const String Name = M->Name;
  const TRect Was{M->x, M->y, M->dx, M->dy};
  D->UndoB->Click();
  EXPECT_EQ(D->Page()->Count(), 2);
  // The insert was the only entry, so one Undo empties the history.
  EXPECT_FALSE(D->UndoB->Enabled());
  EXPECT_TRUE(D->RedoB->Enabled() && D->N48->Enabled());
  D->RedoB->Click();
  ASSERT_EQ(D->Page()->Count(), 3);
  // The old pointer belongs to the object that was removed; the redone one is fetched from its
  // place in the list.
  M = D->Page()->Object(2);
  EXPECT_EQ(M->ID, Id);
  EXPECT_EQ(M->Name, Name);
  EXPECT_EQ((TRect{M->x, M->y, M->dx, M->dy}), Was);
  // Two memos moved by the mouse; Ctrl+Z returns both, Ctrl+Y moves them again.
  Select({A, B});
  // A move of 40 both ways: A goes from 40;60 to 80;100 and B from 100;80 to 140;120.
  Drag(45, 65, 85, 105);
  EXPECT_EQ(A->x, 80);
  EXPECT_EQ(B->y, 120);
  Key('Z', TShiftState{ssCtrl});
  A = D->Page()->Object(0);
  B = D->Page()->Object(1);
  EXPECT_EQ((TPoint{A->x, A->y}), (TPoint{40, 60}));
  EXPECT_EQ((TPoint{B->x, B->y}), (TPoint{100, 80}));
  Key('Y', TShiftState{ssCtrl});
  EXPECT_EQ((TPoint{A->x, A->y}), (TPoint{80, 100}));
  EXPECT_EQ((TPoint{B->x, B->y}), (TPoint{140, 120}));
  // Bring to front, then Undo: every object returns to its place in the list.
  Select({A});
  D->ZB1->Click();
  // The front is the end of the list, here index 2 of three.
  EXPECT_EQ(IndexOf(A), 2);
  D->UndoB->Click();
  EXPECT_EQ(IndexOf(A), 0);
  EXPECT_EQ(IndexOf(B), 1);
  EXPECT_EQ(IndexOf(M), 2);
  // A new change after an Undo empties the redo buffer.
  ASSERT_FALSE(D->RedoBuffer.empty());
  Select({B});
  // Called without any change after it: announcing a change is enough to empty the redo buffer.
  D->BeforeChange();
  EXPECT_TRUE(D->RedoBuffer.empty());
  EXPECT_FALSE(D->RedoB->Enabled());
  EXPECT_FALSE(D->N48->Enabled());
}

TEST_F(FrDesgnCmdsTest, UndoWaitsForThePageOfItsEntry) {
  auto* A = Add<TfrMemoView>(0, 40, 60, 50, 20);
  Report->Pages->Add();
  Open();
  Select({A});
  D->BeforeChange();
  A->x = 200;
  D->SetCurPage(1);
  // The entry belongs to page 0 while page 1 is shown. Undo must neither apply it nor drop it,
  // which is why one entry remains.
  D->Undo();
  EXPECT_EQ(A->x, 200);
  EXPECT_EQ(D->UndoBuffer.size(), 1u);
  D->SetCurPage(0);
  D->Undo();
  EXPECT_EQ(D->Page()->Object(0)->x, 40);
}

TEST_F(FrDesgnCmdsTest, CutIsOneDeleteEntryAndAHundredAndFirstMoveDropsTheOldest) {
  TfrView* A = Add<TfrMemoView>(0, 40, 60, 50, 20);
  auto* B = Add<TfrMemoView>(0, 100, 80, 50, 20);
  Open();
  Select({A});
  // Each entry holds the x before its move: 40, then 41, up to 140. The 101st pushes out the one
  // with 40, so a hundred undos end at 41.
  for (Integer I = 0; I < 101; ++I) {
    D->BeforeChange();
    A->x = 41 + I;
  }
  EXPECT_EQ(D->UndoBuffer.size(), 100u);
  for (Integer I = 0; I < 100; ++I) D->Undo();
  EXPECT_EQ(D->Page()->Object(0)->x, 41);  // the first move stays
  EXPECT_FALSE(D->UndoB->Enabled());
  A = D->Page()->Object(0);
  // Set directly, without an entry, to give the second half a known start.
  A->x = 40;
  Select({A});
  // This entry holds x = 40. The cut then adds one entry for both memos, so the first Undo brings
  // them back with x = 10 and the second returns x to 40.
  D->BeforeChange();
  A->x = 10;
  Select({A, B});
  D->CutB->Click();
  EXPECT_EQ(D->Page()->Count(), 0);
  EXPECT_EQ(frClipboard->Count(), 2);
  D->Undo();
  ASSERT_EQ(D->Page()->Count(), 2);
  EXPECT_EQ(D->Page()->Object(0)->Name, "Memo1");
  EXPECT_EQ(D->Page()->Object(1)->Name, "Memo2");
  EXPECT_EQ(D->Page()->Object(0)->x, 10);
  D->Undo();
  EXPECT_EQ(D->Page()->Count(), 2);
  EXPECT_EQ(D->Page()->Object(0)->x, 40);
}

TEST_F(FrDesgnCmdsTest, BandsAreChosenNamedAndKeptBelowTheObjects) {
  AddBand(btReportTitle, 10, 30);
  Open();
  ChooseBand(btMasterData);
  D->PressTool(2);
  Move(100, 200);
  Down(100, 200);
  Up(100, 200);
  ASSERT_EQ(Shown.size(), 22u);
  // The page has a title already, so a second one is not offered, while the summary is still free.
  EXPECT_FALSE(Shown[btReportTitle]);
  EXPECT_TRUE(Shown[btReportSummary]);
  EXPECT_EQ(D->Page()->Object(1)->Name, "MasterData1");
  EXPECT_EQ(D->StatusBar1->Panels()->Items(2)->Text(), "MasterData1: Master data");
  // A full insertion by mouse: the hook is set first because the chooser opens during the click.
  auto Insert = [&](Integer Type, Integer Y) {
    ChooseBand(Type);
    D->PressTool(2);
    Move(100, Y);
    Down(100, Y);
    Up(100, Y);
  };
  Insert(btGroupHeader, 260);
  EXPECT_NE(D->Page()->FindObject("GroupHeader1"), nullptr);
  // Cancel inserts nothing.
  Insert(-1, 300);
  // Title, master data and group header; the cancelled band added nothing.
  EXPECT_EQ(D->Page()->Count(), 3);
  auto* M = Add<TfrMemoView>(0, 300, 400, 50, 20);
  Insert(btOverlay, 320);
  Insert(btCrossData, 340);
  Insert(btPageHeader, 360);
  Select({M});
  D->ZB1->Click();
  std::vector<Integer> Types;
  // A band keeps its type in FrameTyp, where a memo keeps its frame lines, so the value is read
  // for bands alone and other objects count as -1.
  for (TfrView* V : D->Page()->Objects) Types.push_back(V->Typ == gtBand ? Integer(V->FrameTyp) : -1);
  // The overlay lies lowest and the cross band above the other bands, though both were inserted
  // before the page header. The bands between keep their order of insertion, and the memo brought
  // to front stays above all of them.
  EXPECT_EQ(Types, (std::vector<Integer>{btOverlay, btReportTitle, btMasterData, btGroupHeader, btPageHeader,
                                         btCrossData, -1}));
}

TEST_F(FrDesgnCmdsTest, ANewBandOpensItsEditorAsADoubleClickDoesAndShowsItsPlace) {
  Open();
  std::vector<String> Opened;
  // Every editor answers Cancel and leaves its class name, so Opened shows both which one came up
  // and that it came up once.
  for (const char* Editor : {"TfrBandEditorForm", "TfrGroupEditorForm", "TfrVBandEditorForm"})
    SetModalFormHook(Editor, [&Opened](TCustomForm* F) {
      Opened.push_back(F->ClassName());
      return mrCancel;
    });
  auto Row = [&](const String& Name) {
    for (Integer I = 0; I < D->Insp->Count(); ++I)
      if (D->Insp->RowName(I) == Name) return D->Insp->Row(I)->Text;
    // A text no row can be mistaken for, so a missing row fails the comparison instead of passing
    // as empty.
    return String("(no row)");
  };
  struct Case {
    Integer Type;
    const char* Editor;  // nullptr: none
  } Cases[] = {{btMasterData, "TfrBandEditorForm"}, {btDetailData, "TfrBandEditorForm"},
               {btSubDetailData, "TfrBandEditorForm"}, {btGroupHeader, "TfrGroupEditorForm"},
               {btCrossData, "TfrVBandEditorForm"}, {btReportTitle, nullptr}};
  Integer Y = 100;
  for (const Case& C : Cases) {
    SCOPED_TRACE(frBandName(C.Type));
    Opened.clear();
    ChooseBand(C.Type);
    D->PressTool(2);
    // 184 is away from the edge on purpose: an ordinary band must end with x = 0 and a cross band
    // with y = 0, wherever the mouse was.
    Move(184, Y);
    Down(184, Y);
    Up(184, Y);
    EXPECT_EQ(Opened, C.Editor ? std::vector<String>{C.Editor} : std::vector<String>{});
    auto* B = static_cast<TfrBandView*>(D->Page()->Object(D->Page()->Count() - 1));
    // The page orders its bands by kind, so the new one need not be last in the list; the selected
    // view is taken when there is one.
    for (TfrView* V : D->Page()->Objects)
      if (V->Selected) B = static_cast<TfrBandView*>(V);
    ASSERT_EQ(Integer(B->FrameTyp), C.Type);
    // Cancel leaves it unbound.
    EXPECT_EQ(B->FormatStr, "");
    // The inspector shows the place the band takes, as the status bar does.
    EXPECT_EQ(Row("Left"), IntToStr(B->x));
    EXPECT_EQ(Row("Top"), IntToStr(B->y));
    EXPECT_EQ(Row("Width"), IntToStr(B->dx));
    EXPECT_EQ(Row("Height"), IntToStr(B->dy));
    if (C.Type == btCrossData) EXPECT_EQ(B->y, 0);
    else EXPECT_EQ(B->x, 0);
    // Moves the next band clear of the one just placed.
    Y += 60;
  }
  // Off, a new band opens nothing.
  D->EditAfterInsert = false;
  Opened.clear();
  ChooseBand(btMasterData);
  D->PressTool(2);
  Move(184, 500);
  Down(184, 500);
  Up(184, 500);
  EXPECT_TRUE(Opened.empty());
  // The second master data band takes the next number after MasterData1.
  EXPECT_NE(D->Page()->FindObject("MasterData2"), nullptr);
}

TEST_F(FrDesgnCmdsTest, TheChooserDisablesBandsOfASubreportsPage) {
  Report->Pages->Add();
  auto* S = Add<TfrSubReportView>(0, 10, 10, 50, 50);
  // Makes page 1 the subreport's page, which is what limits the choice there.
  S->SubPage = 1;
  Open();
  D->SetCurPage(1);
  ChooseBand(-1);
  D->PressTool(2);
  Move(100, 200);
  Down(100, 200);
  Up(100, 200);
  ASSERT_EQ(Shown.size(), 22u);
  for (Integer T = 0; T < 22; ++T)
    EXPECT_EQ(Shown[size_t(T)], !(T <= 3 || (T >= 14 && T <= 17))) << frBandName(T);
}

// A subreport inserted with the mouse makes its page: Undo takes back both, Redo brings back both,
// and the saved report has no page the author cannot see.
TEST_F(FrDesgnCmdsTest, UndoOfASubreportTakesBackItsPage) {
  Open();
  TTestDir Dir;
  // Counts the pages by writing the report to a file and loading it into a second one, so a page
  // left over in the saved data would show.
  auto SavedPages = [&] {
    Report->SaveToFile(Dir.File("saved.frf"));
    TfrReport Saved(ReportOwner.get());
    Saved.LoadFromFile(Dir.File("saved.frf"));
    // CurReport is shared by the whole program and Saved is destroyed on return, so it is pointed
    // back at the test's report.
    CurReport = Report.get();
    return Saved.Pages->Count();
  };
  auto Tabs = [&] {
    std::vector<String> R;
    for (Integer I = 0; I < D->Tab1->Tabs()->Count(); ++I) R.push_back(D->Tab1->Tabs()->Strings(I));
    return R;
  };
  D->PressTool(3);
  Move(300, 300);
  Down(300, 300);
  Up(300, 300);
  ASSERT_EQ(Report->Pages->Count(), 2);
  auto* S = dynamic_cast<TfrSubReportView*>(D->Page()->FindObject("SubReport1"));
  ASSERT_NE(S, nullptr);
  // The subreport refers to its page by index; 1 is the page made along with it.
  EXPECT_EQ(S->SubPage, 1);
  const Integer Id = S->ID;
  EXPECT_EQ(Tabs(), (std::vector<String>{"Page1", "SubReport1"}));

  Key('Z', TShiftState{ssCtrl});
  EXPECT_EQ(D->Page()->FindObject("SubReport1"), nullptr);
  EXPECT_EQ(Report->Pages->Count(), 1);
  EXPECT_EQ(Tabs(), std::vector<String>{"Page1"});
  EXPECT_EQ(SavedPages(), 1);

  Key('Y', TShiftState{ssCtrl});
  ASSERT_EQ(Report->Pages->Count(), 2);
  S = dynamic_cast<TfrSubReportView*>(D->Page()->FindObject("SubReport1"));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->ID, Id);
  EXPECT_EQ(S->SubPage, 1);
  EXPECT_EQ(Tabs(), (std::vector<String>{"Page1", "SubReport1"}));
  EXPECT_EQ(SavedPages(), 2);
  // A second round shows that the redone insert still owns its page and takes it back again.
  Key('Z', TShiftState{ssCtrl});
  EXPECT_EQ(SavedPages(), 1);
}

// A pasted subreport shows the page of the one copied: undoing the paste leaves that page.
TEST_F(FrDesgnCmdsTest, UndoOfAPastedSubreportLeavesThePageItShares) {
  Open();
  D->PressTool(3);
  Move(300, 300);
  Down(300, 300);
  Up(300, 300);
  ASSERT_EQ(Report->Pages->Count(), 2);
  D->CopyB->Click();
  D->PstB->Click();
  ASSERT_EQ(D->Page()->Count(), 2);
  D->UndoB->Click();
  EXPECT_EQ(D->Page()->Count(), 1);
  // Only the pasted view is gone. The second Undo takes back the original insert, and the shared
  // page goes with it.
  EXPECT_EQ(Report->Pages->Count(), 2);
  D->UndoB->Click();
  EXPECT_EQ(D->Page()->Count(), 0);
  EXPECT_EQ(Report->Pages->Count(), 1);
}

TEST_F(FrDesgnCmdsTest, FormattingAppliesToModifiableNonBandObjects) {
  auto* Italic = Add<TfrMemoView>(0, 10, 10, 50, 20);
  Italic->Font->SetStyle(frGetFontStyle(1));
  auto* Under = Add<TfrMemoView>(0, 10, 40, 50, 20);
  Under->Font->SetStyle(frGetFontStyle(4));
  auto* Locked = Add<TfrMemoView>(0, 10, 70, 50, 20);
  Locked->Restrictions = frrfDontModify;
  Locked->FrameTyp = 3;
  auto* Band = AddBand(btMasterData, 100, 30);
  // This value is the band's type, not a set of frame lines; a frame button that wrote to it would
  // turn the band into another kind.
  Band->FrameTyp = btMasterData;
  Open();
  Select({Italic, Under, Locked, Band});
  cctest::click(D->FnB1, 5, 5);
  // The button adds bit 2 and keeps the style each memo had: 1 becomes 3 and 4 becomes 6.
  EXPECT_EQ(frSetFontStyle(Italic->Font->Style()), 3);
  EXPECT_EQ(frSetFontStyle(Under->Font->Style()), 6);
  D->FrB5->Click();
  // All four frame lines as bits: 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(Italic->FrameTyp, 15);
  EXPECT_EQ(Locked->FrameTyp, 3);
  EXPECT_EQ(Band->FrameTyp, btMasterData);
  D->FrB6->Click();
  EXPECT_EQ(Under->FrameTyp, 0);
  // A comma is accepted as the decimal separator, so this reads as 1.5.
  D->C4->SetText("1,5");
  // Enter must reach the edit, so it needs the focus before the key is sent.
  D->C4->SetFocus();
  Key(VK_RETURN);
  EXPECT_FLOAT_EQ(Italic->FrameWidth, 1.5f);
  EXPECT_FLOAT_EQ(Locked->FrameWidth, 1.0f);
  // The last width used is remembered for the whole program; objects inserted later take it over.
  EXPECT_DOUBLE_EQ(LastFrameWidth, 1.5);
  // Ctrl+5 on one memo, and the next new memo takes the width.
  Select({Under});
  Key('5', TShiftState{ssCtrl});
  EXPECT_FLOAT_EQ(Under->FrameWidth, 5.0f);
  D->PressTool(0);
  Move(300, 300);
  Down(300, 300);
  Up(300, 300);
  EXPECT_FLOAT_EQ(D->Page()->Object(D->Page()->Count() - 1)->FrameWidth, 5.0f);
  // Alignment and the toolbar following the selection.
  Select({Italic});
  cctest::click(D->AlB3, 5, 5);
  cctest::click(D->AlB7, 5, 5);
  EXPECT_EQ(Italic->Alignment, frtaCenter | frtaDown);
  // Selecting another memo in between makes the toolbar change, so the checks below see it being
  // set again from Italic.
  Select({Under});
  Select({Italic});
  EXPECT_TRUE(D->AlB3->Down());
  EXPECT_FALSE(D->AlB1->Down());
  EXPECT_TRUE(D->AlB7->Down());
  EXPECT_TRUE(D->FnB1->Down() && D->FnB2->Down() && !D->FnB3->Down());
  Select({Italic, Under});
  // With several objects selected the toolbar shows neutral values, not those of the first: the
  // widths are 1.5 and 5, the box says 1, and the font name is empty.
  EXPECT_EQ(D->C4->GetText(), "1");
  EXPECT_EQ(D->C2->GetText(), "");
  EXPECT_TRUE(D->AlB1->Down());
}

TEST_F(FrDesgnCmdsTest, TheColourButtonsOpenTheSelectorAndPaintTheirChoice) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 50, 20);
  Open();
  Select({M});
  D->ClB1->Click();
  ASSERT_TRUE(D->ColorSelector->Visible());
  // The point goes through screen coordinates because the button and the selector are placed in
  // different parents.
  TPoint Below = D->ScreenToClient(D->ClB1->ClientToScreen(TPoint{0, 26}));
  EXPECT_EQ((TPoint{D->ColorSelector->Left(), D->ColorSelector->Top()}), Below);
  EXPECT_EQ(D->ColorSelector->Color(), clTransparentColor);  // a memo without fill
  D->ColorSelector->Button(4)->Click();  // the fifth colour square
  EXPECT_FALSE(D->ColorSelector->Visible());
  // One choice has three effects: the memo is filled, the colour becomes the default for later
  // objects, and the button shows it.
  EXPECT_EQ(M->FillColor, frColors[4]);
  EXPECT_EQ(LastFillColor, frColors[4]);
  EXPECT_EQ(TfrDesignerForm::ButtonColor(D->ClB1), frColors[4]);
  // A second click on the same button closes it again.
  D->ClB3->Click();
  EXPECT_TRUE(D->ColorSelector->Visible());
  D->ClB3->Click();
  EXPECT_FALSE(D->ColorSelector->Visible());
  // The line styles.
  D->StB1->Click();
  ASSERT_TRUE(D->LinePanel->Visible());
  D->frSpeedButton[2]->Click();
  EXPECT_FALSE(D->LinePanel->Visible());
  // Picking a style closes the panel and applies to the memo, which is still selected.
  EXPECT_EQ(M->FrameStyle, fsDot);
}

TEST_F(FrDesgnCmdsTest, ThePasteKeepsRelativePlacesAndDropsASecondPageHeader) {
  auto* A = Add<TfrMemoView>(0, 40, 60, 50, 20);
  auto* B = Add<TfrMemoView>(0, 100, 80, 50, 20);
  Open();
  Select({A, B});
  D->CopyB->Click();
  EXPECT_TRUE(D->PstB->Enabled());
  size_t Entries = D->UndoBuffer.size();
  D->PstB->Click();
  ASSERT_EQ(D->Page()->Count(), 4);
  TfrView* P1 = D->Page()->Object(2);
  TfrView* P2 = D->Page()->Object(3);
  // The pasted group is shifted so that its upper left corner lies at 0;0. A was at 40;60, so B
  // goes from 100;80 to 60;20.
  EXPECT_EQ((std::tuple{P1->Name, P1->x, P1->y}), (std::tuple{String("Memo3"), 0, 0}));
  EXPECT_EQ((std::tuple{P2->Name, P2->x, P2->y}), (std::tuple{String("Memo4"), 60, 20}));
  // Both memos are covered by one entry, so a single Undo removes the whole paste.
  EXPECT_EQ(D->UndoBuffer.size(), Entries + 1);
  EXPECT_EQ(D->UndoBuffer.back().Action, acInsert);
  EXPECT_EQ(SelNum, 2);
  // A page header goes only where there is none; the memo copied with it goes along.
  auto* H = AddBand(btPageHeader, 200, 30);
  Select({H, A});
  D->CopyToClipboard();
  Report->Pages->Add();
  D->SetCurPage(1);
  auto* Other = new TfrBandView;
  Other->SetBandType(btPageHeader);
  D->Page()->Add(Other);
  D->PasteFromClipboard();
  // The header already there and the memo; the copied header was dropped.
  ASSERT_EQ(D->Page()->Count(), 2);
  EXPECT_EQ(D->Page()->Object(1)->Typ, gtMemo);
}

TEST_F(FrDesgnCmdsTest, DeleteSparesProtectedObjectsAndClearsChildReferences) {
  auto* Master = AddBand(btMasterData, 10, 30);
  auto* Child = AddBand(btChild, 50, 30);
  // The link is kept by name, so it would point at nothing once the child band is deleted.
  Master->ChildBand = Child->Name;
  // Copied because Child itself does not survive the deletion.
  const String ChildName = Child->Name;
  auto* Kept = Add<TfrMemoView>(0, 10, 100, 50, 20);
  Kept->Restrictions = frrfDontDelete;
  auto* Gone = Add<TfrMemoView>(0, 10, 130, 50, 20);
  Open();
  Select({Child, Kept, Gone});
  Key(VK_DELETE);
  ASSERT_EQ(D->Page()->Count(), 2);
  EXPECT_EQ(D->Page()->Object(1), Kept);
  EXPECT_EQ(Master->ChildBand, "");
  // Undo brings back what went, and only that, with the reference to the child band.
  D->Undo();
  // Two objects return to the two that stayed. Kept was selected as well but never left, so it
  // must not appear twice.
  EXPECT_EQ(D->Page()->Count(), 4);
  EXPECT_EQ(Master->ChildBand, ChildName);
  D->Redo();
  EXPECT_EQ(D->Page()->Count(), 2);
  EXPECT_EQ(Master->ChildBand, "");
  // Undone again after a Redo, to show that the entry made by Redo also carries the reference.
  D->Undo();
  EXPECT_EQ(Master->ChildBand, ChildName);
}

TEST_F(FrDesgnCmdsTest, ArrowKeysSelectMoveAndSizeByNeighbours) {
  // S has one neighbour above at y = 40, one below at y = 200 and one to the right at x = 300.
  auto* S = Add<TfrMemoView>(0, 100, 100, 50, 20);
  auto* Below = Add<TfrMemoView>(0, 100, 200, 50, 20);
  auto* Above = Add<TfrMemoView>(0, 100, 40, 50, 20);
  auto* R = Add<TfrMemoView>(0, 300, 105, 50, 20);
  Open();
  Select({S});
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), std::vector<String>{Below->Name});
  Key(VK_DOWN);  // nothing further down
  EXPECT_EQ(Selected(), std::vector<String>{Below->Name});
  Key(VK_UP);
  EXPECT_EQ(Selected(), std::vector<String>{S->Name});
  Key(VK_UP);
  EXPECT_EQ(Selected(), std::vector<String>{Above->Name});
  Select({S});
  Word Right = VK_RIGHT;
  D->FormKeyDown(D, Right, TShiftState{ssAlt});
  // Alt with an arrow pushes the object up to its neighbour: S is 50 wide and R starts at 300, so
  // S moves to x = 250.
  EXPECT_EQ(S->x + S->dx, R->x);
  EXPECT_EQ(D->UndoBuffer.back().Action, acEdit);
  Key(VK_LEFT, TShiftState{ssCtrl});
  // Ctrl with an arrow moves by one, from 250 to 249; Shift with an arrow changes the width by
  // one.
  EXPECT_EQ(S->x, 249);
  Key(VK_RIGHT, TShiftState{ssShift});
  EXPECT_EQ(S->dx, 51);
  S->Restrictions = frrfDontSize;
  Key(VK_RIGHT, TShiftState{ssShift});
  EXPECT_EQ(S->dx, 51);
  // The width is still 51, but x is one more than the 249 read after the Ctrl step.
  EXPECT_EQ(S->x, 250);
}

TEST_F(FrDesgnCmdsTest, TheStatusBarNamesTheObjectAndItsPlace) {
  auto* M = Add<TfrMemoView>(0, 20, 30, 96, 18);
  M->Memo->Add("Total");
  M->Memo->Add("second");
  Open();
  Select({M});
  EXPECT_EQ(M->Name, "Memo1");
  // Only the first line of the memo's text is shown after its name.
  EXPECT_EQ(D->StatusBar1->Panels()->Items(2)->Text(), "Memo1: Total");
  EXPECT_EQ(D->PositionText(M->x, M->y), "20;30");
  EXPECT_EQ(D->PositionText(M->dx, M->dy), "96;18");
  D->SetUnits(1);
  // The figures follow from 18 pixels to 5 mm: 20 * 5 / 18 = 5.56 and 30 * 5 / 18 = 8.33.
  EXPECT_EQ(D->PositionText(M->x, M->y), "5.56; 8.33");
  EXPECT_EQ(D->StatusBar1->Panels()->Items(0)->Text(), "MM");
}

}  // namespace

namespace {

TEST_F(FrDesgnCmdsTest, TheToolbarsShowTheSelectedMemoAndTheFontListDropsWithItsPreview) {
  AddBand(btMasterData, 40, 60);
  auto* M = Add<TfrMemoView>(0, 60, 60, 160, 24);
  M->Memo->Add("Total");
  M->Font->SetName("Arial");
  M->Font->SetSize(12);
  M->Font->SetStyle(frGetFontStyle(2));
  M->Alignment = frtaCenter | frtaMiddle;
  M->FrameTyp = 15;
  Open(4);
  // A few recent fonts above the line.
  for (const char* F : {"Courier New", "Times New Roman"}) {
    // Searched from the end, since a font picked before is also listed among the recent ones at
    // the top.
    Integer I = D->C2->Items()->Count() - 1;
    while (I >= 0 && D->C2->Items()->Strings(I) != F) --I;
    ASSERT_GE(I, 0);
    D->C2->FontChosen(I);
  }
  // Selected after the fonts were picked, so that the boxes show the memo's Arial and 12 rather
  // than the last pick.
  Select({M});
  EXPECT_EQ(D->C2->GetText(), "Arial");
  EXPECT_EQ(D->C3->GetText(), "12");
  EXPECT_TRUE(D->FnB1->Down());
  EXPECT_TRUE(D->AlB3->Down() && D->AlB5->Down());
  EXPECT_TRUE(D->FrB1->Down() && D->FrB4->Down());
  D->ClB1->Click();
  ASSERT_TRUE(D->ColorSelector->Visible());
  D->C2->SetDroppedDown(true);
  Application->ProcessMessages();
  EXPECT_TRUE(IsWindowVisible(D->C2->Preview()->Handle()));
  // The list and its preview are windows of their own, so the whole screen is saved, and only when
  // the variable names a folder.
  if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(Dir) + "/designer-toolbars-font-list.png").c_str());
  D->C2->SetDroppedDown(false);
  D->ColorSelector->Hide();
  // The position box of the selected memo.
  cctest::savePng(D, "designer-status.png");
}

}  // namespace

namespace {

TEST_F(FrDesgnCmdsTest, TheRestrictionsDialogShowsTheFirstAndGivesEveryoneTheWord) {
  auto* A = Add<TfrMemoView>(0, 10, 10, 50, 20);
  A->Restrictions = frrfDontMove | frrfDontEditMemo;
  auto* B = Add<TfrMemoView>(0, 10, 40, 50, 20);
  B->Restrictions = frrfDontDelete;
  Open();
  Select({A, B});
  Word Shown = 0;
  bool Accept = false;
  // One hook serves both runs, as Accept is captured by reference and read when the dialog is
  // answered. The earlier hook is kept in Old.
  auto Old = SetModalFormHook<TfrRestrictionsForm>([&](TCustomForm* F) {
    auto* R = static_cast<TfrRestrictionsForm*>(F);
    Shown = R->Restrictions();
    EXPECT_EQ(R->Caption(), "Object's restrictions");
    EXPECT_EQ(R->CB7->Caption(), "Don't de&lete");
    for (TCheckBox* C : {R->CB1, R->CB2, R->Cb3, R->CB4, R->CB5, R->CB6, R->CB7}) C->SetChecked(true);
    return Accept ? mrOk : mrCancel;
  });
  size_t Entries = D->UndoBuffer.size();
  frRestrEditor(nullptr);
  // The dialog starts from the first selected object; the restriction on B is not mixed in.
  EXPECT_EQ(Shown, frrfDontMove | frrfDontEditMemo);
  EXPECT_EQ(B->Restrictions, frrfDontDelete);
  EXPECT_EQ(D->UndoBuffer.size(), Entries);
  Accept = true;
  frRestrEditor(nullptr);
  // Seven boxes ticked give 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127, written to both objects under one
  // entry.
  EXPECT_EQ(A->Restrictions, 127);
  EXPECT_EQ(B->Restrictions, 127);
  EXPECT_EQ(D->UndoBuffer.size(), Entries + 1);
  // Put back here because TearDown clears only the band chooser's hook, and this one refers to
  // locals of the test.
  SetModalFormHook<TfrRestrictionsForm>(Old);
}

}  // namespace
