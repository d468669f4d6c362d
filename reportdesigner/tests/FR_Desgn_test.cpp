/*
 * Runs the designer window from opening to closing and checks it from outside: objects, undo
 * entries, tabs, menus and painted pixels. Most tests fill Report first, open the window as D, and
 * then send mouse and key input to its page view; some call handlers or commands directly. The
 * window shares globals with its surroundings, among them SelNum, OldRect, the clipboard, the
 * editor events and the add-in registry, so tests that replace an event or register an object put
 * things back. A test that opens several windows deletes D and clears it before the next round.
 */
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/tests/DesignerTestKit.h"

#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/Printers.h"
#include "platform/Resources.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/MenuTestKit.h"
#include "report/FR_Prntr.h"

namespace {

TEST_F(FrDesgnTest, DesignReportOpensTheRegisteredDesigner) {
  ASSERT_EQ(frDesignerClass, TfrDesignerForm::StaticClass());
  bool Seen = false;
  // DesignReport shows the window modally, so the checks have to run inside this hook. The former
  // hook is kept and put back afterwards, as it outlives the test.
  auto Old = SetModalFormHook<TfrDesignerForm>([&](TCustomForm* F) {
    auto* W = static_cast<TfrDesignerForm*>(F);
    Seen = true;
    EXPECT_EQ(W->Caption(), "Designer - Untitled");
    EXPECT_EQ(W->Tab1->Tabs()->Count(), 1);
    EXPECT_EQ(W->Tab1->Tabs()->Strings(0), "Page1");
    EXPECT_EQ(W->StatusBar1->Panels()->Items(0)->Text(), "Pixels");
    EXPECT_FALSE(W->GetModified());
    EXPECT_FALSE(W->FileBtn3->Enabled());
    EXPECT_FALSE(W->N20->Enabled());
    EXPECT_EQ(W->N20->Caption(), "&Save");
    // Setting the flag has three effects: the save button and the menu item become enabled, and
    // the report component itself is marked as changed.
    W->SetModified(true);
    EXPECT_TRUE(W->FileBtn3->Enabled());
    EXPECT_TRUE(W->N20->Enabled());
    EXPECT_TRUE(Report->ComponentModified);
    // Closing asks about the changes; No gives them up.
    SetMessageBoxHook([](TMessageBoxRequest&) { return mrNo; });
    W->ExitB->Click();
    // The window was already closed through its button above, so the hook adds no result of its
    // own; DesignReport still reports mrOk.
    return mrNone;
  });
  EXPECT_EQ(Report->DesignReport(), mrOk);
  SetModalFormHook<TfrDesignerForm>(Old);
  EXPECT_TRUE(Seen);
  EXPECT_EQ(frDesigner, nullptr);
}

TEST_F(FrDesgnTest, DesignerComponentAndStartUp) {
  {
    TfrDesigner A(nullptr);
    A.TemplateDir = "later";  // read only when it was created
    TfrDesigner B(nullptr);
    // The component created last becomes the current one. Its empty TemplateDir counts, not the
    // text given to A after A had been built.
    EXPECT_EQ(frDesignerComp, &B);
    EXPECT_TRUE(B.CloseQuery);
    EXPECT_EQ(frTemplateDir, "");
  }
  EXPECT_EQ(frDesignerComp, nullptr);
  EXPECT_EQ(LastFrameWidth, 1);
  EXPECT_EQ(LastLineWidth, 2);
  EXPECT_EQ(LastFillColor, clTransparentFill);
  // The end of the program frees what the clipboard holds and clears the remembered names.
  frClipboard->Add(new TMemoryStream);
  LastFontName = "Arial";
  frTemplateDir = "reports";
  frDesignerFinalize();
  EXPECT_EQ(frClipboard, nullptr);
  EXPECT_EQ(frDesignerClass, nullptr);
  EXPECT_EQ(LastFontName, "");
  EXPECT_EQ(frTemplateDir, "");
  // Finalizing took away the registered class and the clipboard. They have to be set up again, or
  // tests that run later in the same process would find neither.
  frDesignerInitialize();
  EXPECT_EQ(frDesignerClass, TfrDesignerForm::StaticClass());
  ASSERT_NE(frClipboard, nullptr);
  EXPECT_EQ(frClipboard->Count(), 0);
  // Unit 1 is millimetres and unit 2 inches: 18 pixels are 5 mm, and 18 * 254 pixels are 1270 mm,
  // which is 50 inches.
  EXPECT_DOUBLE_EQ(TfrDesignerForm::PixelsToUnits(18, 1), 5.0);
  EXPECT_DOUBLE_EQ(TfrDesignerForm::PixelsToUnits(18 * 254, 2), 50.0);
}

TEST_F(FrDesgnTest, SelectObjectByNameOrPage) {
  Report->Pages->Add();
  Report->Pages->Add();
  auto* M = Add<TfrMemoView>(0, 20, 20, 50, 20);
  Add<TfrMemoView>(0, 100, 20, 50, 20);
  Open();
  D->SelectObject("Page2");
  EXPECT_EQ(D->CurPageIndex(), 1);
  // Page numbers in names count from 1, and there are three pages. A number outside 1 to 3, a
  // missing number or an unknown name leaves the current page alone.
  for (const char* Name : {"Page9", "PageX", "Page", "Page0", "Nothing"}) {
    D->SelectObject(Name);
    EXPECT_EQ(D->CurPageIndex(), 1) << Name;
  }
  D->SetCurPage(0);
  Integer Told = 0;
  // Set after the page change, so the count covers the selection alone: selecting one object
  // refills the inspector once.
  D->OnInspectorFill = [&] { ++Told; };
  D->SelectObject(M->Name);
  EXPECT_EQ(Selected(), std::vector<String>{M->Name});
  EXPECT_EQ(SelNum, 1);
  EXPECT_EQ(Told, 1);
  // The names the inspector offers: the page's objects, then the pages.
  TStringList Names;
  D->GetObjectNames(&Names);
  EXPECT_EQ(Names.Text(), "Memo1\r\nMemo2\r\nPage1\r\nPage2\r\nPage3\r\n");
}

TEST_F(FrDesgnTest, RemovingAPageMovesSubreportReferences) {
  Report->Pages->Add();
  Report->Pages->Add();
  auto* ToThird = Add<TfrSubReportView>(0, 10, 10, 100, 20);
  ToThird->SubPage = 2;
  auto* ToSecond = Add<TfrSubReportView>(0, 10, 50, 100, 20);
  ToSecond->SubPage = 1;
  Open();
  // A page that a subreport shows has the subreport's name on its tab instead of "Page2" or
  // "Page3".
  EXPECT_EQ(D->Tab1->Tabs()->Strings(1), ToSecond->Name);
  EXPECT_EQ(D->Tab1->Tabs()->Strings(2), ToThird->Name);
  D->SetCurPage(1);
  // An entry in each buffer enables the buttons, so the later checks show that removing a page
  // really empties both.
  D->AddAction(D->UndoBuffer, acEdit, {});
  D->AddAction(D->RedoBuffer, acEdit, {});
  EXPECT_TRUE(D->UndoB->Enabled() && D->RedoB->Enabled());
  String Asked, Caption;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    Asked = R.Text;
    Caption = R.Caption;
    return mrYes;
  });
  D->PgB2->Click();
  EXPECT_EQ(Asked, "Remove this page?");
  EXPECT_EQ(Caption, "Confirm");
  ASSERT_EQ(Report->Pages->Count(), 2);
  // The subreport that showed the removed page goes with it. The other one stays, and its
  // reference drops from 2 to 1 because its page moved up.
  ASSERT_EQ((*Report->Pages)[0]->Count(), 1);
  EXPECT_EQ((*Report->Pages)[0]->Object(0), ToThird);
  EXPECT_EQ(ToThird->SubPage, 1);
  EXPECT_EQ(D->Tab1->TabIndex(), 0);
  EXPECT_EQ(D->CurPageIndex(), 0);
  EXPECT_TRUE(D->UndoBuffer.empty() && D->RedoBuffer.empty());
  EXPECT_FALSE(D->UndoB->Enabled() || D->N48->Enabled());
  EXPECT_EQ(D->Tab1->Tabs()->Count(), 2);
  EXPECT_TRUE(D->GetModified());
}

TEST_F(FrDesgnTest, RemovePageAnsweredNoOrSinglePageKeepsIt) {
  Add<TfrMemoView>(0, 10, 10, 40, 20);
  Open();
  SetMessageBoxHook([&](TMessageBoxRequest&) { return mrYes; });
  // Even with Yes as the answer, the command keeps a page that is the only one.
  D->RemovePage();
  EXPECT_EQ(Report->Pages->Count(), 1);
  D->AddPage();
  EXPECT_EQ(Report->Pages->Count(), 2);
  EXPECT_EQ(D->CurPageIndex(), 1);
  EXPECT_EQ(D->Tab1->Tabs()->Strings(1), "Page2");
  SetMessageBoxHook([&](TMessageBoxRequest&) { return mrNo; });
  D->RemovePage();
  EXPECT_EQ(Report->Pages->Count(), 2);
  // Removing the only page empties it.
  D->RemovePageAt(1);
  ASSERT_EQ(Report->Pages->Count(), 1);
  EXPECT_EQ((*Report->Pages)[0]->Count(), 1);
  // Cleared first, so that the last check shows that emptying the page marks the report as
  // changed.
  D->SetModified(false);
  D->RemovePageAt(0);
  EXPECT_EQ(Report->Pages->Count(), 1);
  EXPECT_EQ((*Report->Pages)[0]->Count(), 0);
  EXPECT_TRUE(D->GetModified());
}

TEST_F(FrDesgnTest, ClickWithTheTextToolCreatesAMemo) {
  struct Case {
    Integer Grid;
    Integer Width;
  } Cases[] = {{4, 96}, {18, 108}};
  for (const Case& C : Cases) {
    Open();
    D->SetGridSize(C.Grid);
    // Keeps the memo editor from opening after the insertion, which would hold up the test.
    D->EditAfterInsert = false;
    D->OB[1]->Click();
    Move(43, 61);
    Down(43, 61);
    Up(43, 61);
    ASSERT_EQ(D->Page()->Count(), 1);
    TfrView* M = D->Page()->Object(0);
    EXPECT_EQ(M->Name, "Memo1");
    // Integer division rounds down to the grid: with steps of 4 the click at (43, 61) gives (40,
    // 60), with steps of 18 it gives (36, 54).
    EXPECT_EQ(M->x, 43 / C.Grid * C.Grid);
    EXPECT_EQ(M->y, 61 / C.Grid * C.Grid);
    // The default width 96 is 24 steps of 4 but no multiple of 18, so with that grid it grows to
    // 108, six steps. The height stays 18 for both grids, although 18 is no multiple of 4.
    EXPECT_EQ(M->dx, C.Width);
    EXPECT_EQ(M->dy, 18);
    EXPECT_EQ(M->FrameWidth, 1);
    EXPECT_EQ(Selected(), std::vector<String>{"Memo1"});
    EXPECT_EQ(D->ToolTag(), -1);  // back to the select tool
    ASSERT_EQ(D->UndoBuffer.size(), 1u);
    EXPECT_EQ(D->UndoBuffer.back().Action, acInsert);
    EXPECT_EQ(D->UndoBuffer.back().Objects[0].ObjID, M->ID);
    // The tool dropped back to selecting after one insertion, so it has to be picked again for the
    // second memo.
    D->OB[1]->Click();
    Move(200, 200);
    Down(200, 200);
    Up(200, 200);
    EXPECT_EQ(D->Page()->Object(1)->Name, "Memo2");
    EXPECT_EQ(Selected(), std::vector<String>{"Memo2"});
    // The window goes before its page is emptied, because it still holds undo entries and a
    // selection for the objects there.
    delete D;
    D = nullptr;
    (*Report->Pages)[0]->Clear();
  }
}

TEST_F(FrDesgnTest, RubberBandPrefersObjectsOverBands) {
  auto* Band = AddBand(btMasterData, 100, 60);
  auto* A = Add<TfrMemoView>(0, 20, 110, 50, 20);
  auto* B = Add<TfrMemoView>(0, 100, 110, 50, 20);
  Add<TfrMemoView>(0, 400, 110, 50, 20);
  Open();
  // Starts on bare paper above the band. The rectangle touches the band and two memos, but not the
  // one at 400; the band is left out because objects were caught.
  Drag(10, 40, 160, 140);
  EXPECT_EQ(Selected(), (std::vector<String>{A->Name, B->Name}));
  // Pulled from bottom right to top left, so the corners arrive in reverse order. The memos end at
  // y 130, so only the band, which reaches to 160, is touched.
  Drag(350, 175, 300, 150);
  EXPECT_EQ(Selected(), std::vector<String>{Band->Name});
}

// The page shows a dot at every grid step and nothing between, for each grid the options offer; without the
// grid, no dot. Drawn over red, so a pixel the page leaves unpainted shows.
TEST_F(FrDesgnTest, ThePageShowsItsGridDots) {
  Open();
  struct Case {
    bool Show;
    Integer Size;
  } Cases[] = {{true, 4}, {true, 8}, {true, 18}, {false, 8}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Show << " " << C.Size);
    D->SetShowGrid(C.Show);
    D->SetGridSize(C.Size);
    TBitmap Shot;
    Shot.SetSize(D->PageView->Width(), D->PageView->Height());
    Shot.Canvas()->Brush()->SetColor(clRed);
    Shot.Canvas()->FillRect(TRect{0, 0, Shot.Width(), Shot.Height()});
    D->PageView->PaintTo(Shot.Canvas()->Handle(), 0, 0);
    const Integer G = C.Size;
    Integer Dots = 0, Stray = 0, Unpainted = 0;
    // The square from 2 to 6 steps holds 4 by 4 grid points, which gives the 16 dots expected
    // below whatever the step is.
    for (Integer Y = 2 * G; Y < 6 * G; ++Y)
      for (Integer X = 2 * G; X < 6 * G; ++X) {
        const TColor Pixel = Shot.Canvas()->Pixels(X, Y);
        if (X % G == 0 && Y % G == 0) Dots += Pixel == clBlack;
        else Stray += Pixel == clBlack;
        Unpainted += Pixel == clRed;
      }
    EXPECT_EQ(Dots, C.Show ? 16 : 0);
    EXPECT_EQ(Stray, 0);
    EXPECT_EQ(Unpainted, 0);
  }
}

TEST_F(FrDesgnTest, MovingGoesInWholeGridSteps) {
  auto* A = Add<TfrMemoView>(0, 40, 40, 50, 20);
  auto* B = Add<TfrMemoView>(0, 120, 40, 50, 20);
  auto* Fixed = Add<TfrMemoView>(0, 200, 40, 50, 20);
  Fixed->Restrictions = frrfDontMove;
  Open();
  D->SetGridSize(8);
  D->SelectObject(A->Name);
  B->Selected = Fixed->Selected = true;
  // The flags were set by hand, so the count has to follow, and GetMultipleSelected has to run
  // before the mouse takes hold of the group.
  SelNum = 3;
  D->PageView->GetMultipleSelected();
  Move(50, 50);
  Down(50, 50);
  // 5 pixels are less than a step of 8: nothing moves, and no undo entry is made for a drag that
  // has changed nothing yet.
  Move(55, 50);
  EXPECT_EQ(A->x, 40);
  EXPECT_TRUE(D->UndoBuffer.empty());
  // 9 pixels make one whole step, so 40 becomes 48; at 66 the pointer has gone 16 pixels and the
  // object stands two steps from its start.
  Move(59, 50);
  EXPECT_EQ(A->x, 48);
  EXPECT_EQ(B->x, 128);
  // One edit entry, recorded before the first step, keeps the objects as they were.
  ASSERT_EQ(D->UndoBuffer.size(), 1u);
  const TfrUndoRec& Rec = D->UndoBuffer.back();
  EXPECT_EQ(Rec.Action, acEdit);
  // The entry also holds the object that may not move, because it records the selection rather
  // than what will change.
  ASSERT_EQ(Rec.Objects.size(), 3u);
  EXPECT_EQ(Rec.Objects[0].ObjID, A->ID);
  ASSERT_TRUE(Rec.Objects[0].Copy);
  EXPECT_EQ(Rec.Objects[0].Copy->x, 40);
  EXPECT_EQ(Rec.Objects[1].Index, 1);
  EXPECT_TRUE(D->UndoB->Enabled());
  Move(66, 50);
  EXPECT_EQ(A->x, 56);
  // Later steps of the same drag add nothing, so one undo takes the whole drag back.
  EXPECT_EQ(D->UndoBuffer.size(), 1u);
  Up(66, 50);
  EXPECT_EQ(A->x, 56);
  EXPECT_EQ(B->x, 136);
  EXPECT_EQ(Fixed->x, 200);
  EXPECT_TRUE(D->GetModified());
}

TEST_F(FrDesgnTest, ABandCarriesWhatLiesInsideItUnlessAltIsHeld) {
  auto* Band = AddBand(btMasterData, 100, 60);
  auto* Inside = Add<TfrMemoView>(0, 20, 110, 50, 20);
  // Reaches from 150 to 180 and so crosses the band's lower edge at 160; lying partly inside isn't
  // enough to be carried.
  auto* Across = Add<TfrMemoView>(0, 100, 150, 50, 30);
  Open();
  D->SendBandsToBack();
  // Grabs the band at x 300, right of both memos, so that the press takes the band and not an
  // object on it.
  Drag(300, 120, 300, 140);
  EXPECT_EQ(Band->y, 120);
  EXPECT_EQ(Inside->y, 130);
  EXPECT_EQ(Across->y, 150);
  // Starts the second drag from a fresh selection, so that it differs from the first by the Alt
  // key alone.
  D->ResetSelection();
  SimulateKey(VK_MENU, true);
  Drag(300, 140, 300, 160);
  SimulateKey(VK_MENU, false);
  EXPECT_EQ(Band->y, 140);
  EXPECT_EQ(Inside->y, 130);
}

TEST_F(FrDesgnTest, SplitAndGroupResize) {
  auto* A = Add<TfrMemoView>(0, 0, 40, 50, 20);
  auto* B = Add<TfrMemoView>(0, 50, 40, 50, 20);
  Open();
  // Without this the 10-pixel moves below would be cut to whole grid steps and the numbers
  // wouldn't come out.
  D->SetGridAlign(false);
  A->Selected = B->Selected = true;
  SelNum = 2;
  D->PageView->GetMultipleSelected();
  // The two memos meet at x 50. A pointer one pixel to either side already counts as being on the
  // joint.
  for (Integer X : {49, 51}) {
    Move(X, 50);
    EXPECT_EQ(D->PageView->Cursor(), crHSplit) << X;
  }
  Move(49, 50);
  Down(49, 50);
  // The joint follows the pointer by 10 pixels, from 50 to 60. White 255 XOR silver 192 gives the
  // 63 read below.
  Move(59, 50);
  // The split line shows where the joint goes (XOR silver over the memo's white).
  EXPECT_EQ(cctest::pixel(D->PageView, 60, 50), COLORREF(RGB(63, 63, 63)));
  Up(59, 50);
  // Splitting keeps the total width: one memo gains the 10 pixels that the other loses, 60 + 40 =
  // 100.
  EXPECT_EQ(A->dx, 60);
  EXPECT_EQ(B->x, 60);
  EXPECT_EQ(B->dx, 40);
  // Back to 50/50 and a group resize to 150 %.
  A->dx = 50;
  B->x = 50;
  B->dx = 50;
  // The bounds were changed by hand, so the group has to be measured again before its corner at
  // (100, 60) can be grabbed.
  D->PageView->GetMultipleSelected();
  Move(100, 60);
  EXPECT_EQ(D->PageView->Cursor(), crSizeNWSE);
  Down(100, 60);
  // The group grows from 100 to 150 wide. Places and widths scale alike: 50 * 1.5 = 75, so the
  // memos still touch.
  Move(150, 60);
  Up(150, 60);
  EXPECT_EQ(A->x, 0);
  EXPECT_EQ(A->dx, 75);
  EXPECT_EQ(B->x, 75);
  EXPECT_EQ(B->dx, 75);
}

TEST_F(FrDesgnTest, SizingPastTheOppositeCornerEndsPositive) {
  auto* M = Add<TfrMemoView>(0, 100, 100, 40, 20);
  Open();
  D->SelectObject(M->Name);
  Move(100, 100);
  EXPECT_EQ(D->PageView->Cursor(), crSizeNWSE);
  Down(100, 100);
  Move(180, 140);
  // The top-left corner has passed the fixed right edge at 140, so the width is 140 - 180 = -40
  // while the button is held.
  EXPECT_LT(M->dx, 0);
  Up(180, 140);
  // Releasing turns the negative size round: x goes from 180 to 180 - 40 = 140, y from 140 to 120,
  // and the size becomes 40 by 20 again.
  EXPECT_EQ(M->x, 140);
  EXPECT_EQ(M->y, 120);
  EXPECT_EQ(M->dx, 40);
  EXPECT_EQ(M->dy, 20);
}

TEST_F(FrDesgnTest, ThePencilDrawsStraightLines) {
  Add<TfrMemoView>(0, 50, 50, 40, 20);
  Open();
  D->SetGridSize(8);
  D->OB[5]->Click();
  // Backwards, mostly horizontal: starts at its right end, positive width.
  Move(203, 101);
  // The pencil cursor is the program's own drawing.
  EXPECT_EQ(D->PageView->Cursor(), crPencil);
  EXPECT_NE(Screen->Cursors(crPencil), nullptr);
  // The cursor comes from the program's resources under this name; without the resource the pencil
  // would have no picture.
  EXPECT_EQ(Screen->Cursors(crPencil), LoadCursor(HInstance, "FR_PENCIL"));
  Down(203, 101);
  Move(120, 110);
  Up(120, 110);
  ASSERT_EQ(D->Page()->Count(), 2);
  TfrView* L = D->Page()->Object(1);
  EXPECT_EQ(L->Typ, gtLine);
  // The start (203, 101) goes to the nearest grid point (200, 104) and the end to 120. The pull
  // was mostly sideways, so the end takes the start's y and the height is 0.
  EXPECT_EQ(L->x, 120);
  EXPECT_EQ(L->y, 104);
  EXPECT_EQ(L->dx, 80);
  EXPECT_EQ(L->dy, 0);
  EXPECT_EQ(L->FrameWidth, 2);
  EXPECT_EQ(Selected(), std::vector<String>{L->Name});
  // A corner nearer than the grid size wins over the grid.
  Move(93, 47);
  Down(93, 47);
  Move(93, 100);
  Up(93, 100);
  ASSERT_EQ(D->Page()->Count(), 3);
  L = D->Page()->Object(2);
  // The memo's top-right corner (90, 50) is 3 pixels away in each direction. The grid alone would
  // have given (96, 48).
  EXPECT_EQ(L->x, 90);
  EXPECT_EQ(L->y, 50);
  EXPECT_EQ(L->dx, 0);
  EXPECT_EQ(L->dy, 48);
}

TEST_F(FrDesgnTest, TheWheelScrollsEightPixels) {
  Open();
  TControlScrollBar* Bar = D->ScrollBox1->VertScrollBar();
  ASSERT_EQ(Bar->Position(), 0);
  // The turn sits in the high word of the parameter as a signed 16-bit number, hence the cast of
  // -120. One notch down moves the bar by 8.
  SendMessage(D->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  SendMessage(D->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  EXPECT_EQ(Bar->Position(), 16);
  SendMessage(D->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), 0);
  EXPECT_EQ(Bar->Position(), 8);
}

// The wheel scrolls what is under the pointer: over the inspector its rows,
// three a notch, and not the page that has the focus; over the page the page.
TEST_F(FrDesgnTest, TheWheelOverTheInspectorScrollsItsRowsAndOverThePageThePage) {
  auto* M = Add<TfrMemoView>(0, 20, 20, 50, 20);
  Open();
  D->SelectObject(M->Name);
  TfrInspForm* I = D->Insp;
  // Makes the inspector too low for its rows; without a visible scroll bar there would be nothing
  // to scroll.
  I->SetHeight(150);
  Application->ProcessMessages();
  TControlScrollBar* Rows = I->Box->VertScrollBar();
  TControlScrollBar* Page = D->ScrollBox1->VertScrollBar();
  ASSERT_TRUE(Rows->IsScrollBarVisible());
  // The page view gets the focus, so the inspector can scroll below only if the pointer's place
  // decides.
  D->PageView->SetFocus();
  auto wheel = [](TWinControl* Over, int Delta) {
    // The pointer has to be there first, because mouse_event turns the wheel wherever the pointer
    // stands. The input is queued, so the messages are processed before returning.
    cctest::moveTo(Over->ClientToScreen(TPoint{Over->ClientWidth() / 2, Over->ClientHeight() / 2}));
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(Delta), 0);
    Application->ProcessMessages();
  };
  wheel(I->Box, -WHEEL_DELTA);
  EXPECT_EQ(Rows->Position(), 3 * I->RowHeight());
  EXPECT_EQ(Page->Position(), 0);
  wheel(I->Box, WHEEL_DELTA);
  EXPECT_EQ(Rows->Position(), 0);
  wheel(D->PageView, -WHEEL_DELTA);
  EXPECT_EQ(Page->Position(), 8);
  EXPECT_EQ(Rows->Position(), 0);
}

TEST_F(FrDesgnTest, FullModeGivesToolsAndPageCommands) {
  for (bool Full : {true, false}) {
    // The window is created directly, because the test needs the Full argument; frDesigner then
    // has to be set by hand.
    D = static_cast<TfrDesignerForm*>(TfrReportDesigner::CreateDesigner(TfrDesignerForm::StaticClass(), Full));
    frDesigner = D;
    D->SetWindowState(wsNormal);
    D->Show();
    Application->ProcessMessages();
    EXPECT_EQ(D->MastMenu->Enabled(), Full);
    // The tools menu gets its single entry in full mode only; otherwise it is empty and disabled,
    // like the page commands below.
    EXPECT_EQ(D->MastMenu->Count(), Full ? 1 : 0);
    if (Full) {
      EXPECT_EQ(D->MastMenu->Items(0)->Caption(), "Insert DB fields");
    }
    EXPECT_EQ(D->PgB1->Enabled(), Full);
    EXPECT_EQ(D->PgB2->Enabled(), Full);
    EXPECT_EQ(D->N29->Enabled(), Full);
    EXPECT_EQ(D->N30->Enabled(), Full);
    EXPECT_EQ(D->Panel4->Caption(), "Objects");
    delete D;
    D = nullptr;
  }
}

TEST_F(FrDesgnTest, DesignerWindowRendersToPng) {
  AddBand(btReportTitle, 40, 60);
  AddBand(btMasterData, 140, 40);
  auto* T = Add<TfrMemoView>(0, 60, 60, 300, 24);
  T->Memo->Add("Employees by department");
  T->FrameTyp = 15;
  for (Integer I = 0; I < 3; ++I) {
    auto* M = Add<TfrMemoView>(0, 60 + I * 120, 150, 110, 20);
    M->Memo->Add(I == 0 ? "[ENAME]" : I == 1 ? "[JOB]" : "[SAL]");
    M->FrameTyp = 15;
  }
  Add<TfrPictureView>(0, 420, 50, 60, 40)->Script->Add("Visible := True");
  Add<TfrLineView>(0, 60, 190, 400, 0);
  // 4 puts the paper at the right of the scroll box, which the check on the right edge below
  // depends on.
  Open(4);
  // Names count by kind in order of creation: the title memo is Memo1, so the first field memo is
  // Memo2.
  D->SelectObject("Memo2");
  cctest::savePng(D, "designer-selection.png");
  // The status bar names the selected memo and its text; the position box its place and size.
  EXPECT_EQ(D->StatusBar1->Panels()->Items(2)->Text(), "Memo2: [ENAME]");
  EXPECT_EQ(D->PositionText(60, 150), "60;150");
  D->Units = 1;
  // 18 pixels are 5 mm and 36 are 10 mm. In inches that is 0.197 and 0.394, shown with two
  // decimals.
  EXPECT_EQ(D->PositionText(18, 36), "5.00; 10.00");
  D->Units = 2;
  EXPECT_EQ(D->PositionText(18, 36), "0.20; 0.39");
  D->Units = 0;
  // Right-aligned white paper with grid dots; the selected memo's handle.
  EXPECT_EQ(D->PageView->Left() + D->PageView->Width() + 11, D->ScrollBox1->ClientWidth());
  // One pixel off the grid point (740, 400) in each direction has to be paper; the point itself
  // bears a dot.
  EXPECT_EQ(cctest::pixel(D->PageView, 741, 401), cctest::sys(clWhite));
  EXPECT_EQ(cctest::pixel(D->PageView, 740, 400), cctest::sys(clBlack));
  EXPECT_NE(cctest::pixel(D->PageView, 60, 150), cctest::pixel(D->PageView, 62, 160));
  // The picture has a script: its mark sits inside its top-left corner.
  EXPECT_EQ(cctest::pixel(D->PageView, 421, 51), cctest::sys(clBlack));
  EXPECT_EQ(cctest::pixel(D->PageView, 422, 52), COLORREF(RGB(255, 255, 0)));
  EXPECT_EQ(cctest::pixel(D->PageView, 423, 53), COLORREF(RGB(128, 0, 0)));
  // A multiple selection being dragged.
  auto* M3 = D->Page()->FindObject("Memo3");
  // Adds a second object to the selection by hand, so the count and the group have to be brought
  // up to date before painting.
  M3->Selected = true;
  SelNum = 2;
  D->PageView->GetMultipleSelected();
  D->PageView->Invalidate();
  cctest::savePng(D, "designer-multiple.png");
  // The bottom-right handle of the bottom-right object is XOR teal: white paper turns (255, 127, 127).
  EXPECT_EQ(cctest::pixel(D->PageView, M3->x + M3->dx + 1, M3->y + M3->dy + 1), COLORREF(RGB(255, 127, 127)));
  // The bottom-left handle of the same object comes out black on white paper, which sets the teal
  // one apart.
  EXPECT_EQ(cctest::pixel(D->PageView, M3->x - 1, M3->y + M3->dy + 1), COLORREF(RGB(0, 0, 0)));
  // Presses inside Memo3. The picture is taken before the button is released, to show the drag
  // under way.
  Move(200, 160);
  Down(200, 160);
  Move(240, 200);
  cctest::savePng(D, "designer-drag.png");
  Up(240, 200);
  // A rubber band in progress.
  Down(600, 300);
  Move(700, 380);
  cctest::savePng(D, "designer-rubber-band.png");
  Up(700, 380);
}

}  // namespace

TEST_F(FrDesgnTest, TheWindowHoldsItsCommandsWithTagsHintsAndShortcuts) {
  Open();
  struct Row {
    const char* Name;
    Integer Tag;
    const char* Hint;
  };
  const Row Buttons[] = {
      {"FileBtn1", 40, "New report"},  {"PstB", 46, "Paste"},           {"PgB3", 54, "Page options"},
      {"PgB4", 0, "Add dialog form"},  {"GB3", 57, "Fit to grid"},      {"ExitB", 58, "Close designer"},
      {"C3", 8, "Font size"},          {"AlB8", 22, "Width align"},     {"HlB1", 59, "Conditional highlightning"},
      {"FrB5", 20, "All frame lines"}, {"C4", 6, "Frame width"},        {"OB3", 2, "Insert band"},
      {"OB6", 4, "Draw lines"},        {"Align10", 60, "Align bottoms"}};
  for (const Row& R : Buttons) {
    // Looked up by name, so the test also fails if a component was renamed or is no control: the
    // cast then gives null.
    auto* C = dynamic_cast<TControl*>(D->FindComponent(R.Name));
    ASSERT_NE(C, nullptr) << R.Name;
    EXPECT_EQ(C->Tag(), R.Tag) << R.Name;
    EXPECT_EQ(C->Hint(), R.Hint) << R.Name;
  }
  EXPECT_EQ(D->ExitB->Caption(), "Close");
  EXPECT_EQ(D->C3->Items()->Count(), 19);
  EXPECT_TRUE(D->FileBtn1->Glyph() && !D->FileBtn1->Glyph()->Empty());
  struct Item {
    TMenuItem* It;
    const char* Caption;
    const char* Key;
    // The toolbar button whose picture the menu item shares; null means the item has no linked
    // button.
    TfrSpeedButton* Glyph;
  };
  const Item Items[] = {{D->N20, "&Save", "Ctrl+S", D->FileBtn3},       {D->N27, "&Delete", "Del", nullptr},
                        {D->N35, "Help &tool", "Shift+F1", D->HelpBtn}, {D->N16, "Select &all", "Ctrl+A", D->SelAllB},
                        {D->N45, "Add dialog &form", "", D->PgB4},      {D->N14, "&Options...", "", nullptr},
                        {D->Pan8, "&Insert data field", "", nullptr},   {D->N7, "&Edit...", "", nullptr}};
  for (const Item& I : Items) {
    EXPECT_EQ(I.It->Caption(), I.Caption);
    EXPECT_EQ(ShortCutToText(I.It->ShortCut()), I.Key) << I.Caption;
    EXPECT_EQ(D->MenuItemButton(I.It), I.Glyph) << I.Caption;
  }
  // The seven fixed items; a popup for a uniform selection adds its own after them.
  EXPECT_EQ(D->Popup1->Items()->Count(), 7);
  // The first tool is linked to the Tools toolbar's first button.
  EXPECT_NE(D->MenuItemButton(D->MastMenu->Items(0)), nullptr);
  // The colour buttons show their colour where the selector reads it back: none for the fill, black for the font.
  TCanvas* Fill = D->ClB1->Glyph()->Canvas();
  TCanvas* Font = D->ClB2->Glyph()->Canvas();
  // With no fill colour the two sampled pixels differ. With a colour, as for the font, both hold
  // that colour.
  EXPECT_NE(Fill->Pixels(2, 14), Fill->Pixels(1, 13));
  EXPECT_EQ(Font->Pixels(2, 14), clBlack);
  EXPECT_EQ(Font->Pixels(1, 13), clBlack);
}

TEST_F(FrDesgnTest, ADialogPageIsEditedInItsStandInForm) {
  Add<TfrMemoView>(0, 10, 10, 40, 20);
  Open();
  D->PgB4->Click();
  ASSERT_EQ(Report->Pages->Count(), 2);
  TfrPage* Dialog = D->Page();
  EXPECT_EQ(Dialog->PageType, ptDialog);
  EXPECT_TRUE(D->GetModified());
  ASSERT_NE(D->DialogForm, nullptr);
  EXPECT_EQ(D->DialogForm->Width(), 380);
  EXPECT_EQ(D->DialogForm->Height(), 300);
  EXPECT_EQ(D->DialogForm->Caption(), "Form");
  EXPECT_TRUE(D->DialogForm->Visible());
  EXPECT_EQ(D->PageView->Parent(), D->DialogForm);
  // Dialog tools instead of report tools; the select tool stays.
  EXPECT_TRUE(D->OB[0]->Visible());
  // Index 0 is the select tool, which serves both kinds of page; 1 to 5 are the tools for report
  // pages.
  for (Integer I = 1; I < 6; ++I) EXPECT_FALSE(D->OB[I]->Visible()) << I;
  // Moving and sizing it sets the dialog's bounds.
  D->SetModified(false);
  D->DialogForm->SetBounds(100, 80, 300, 200);
  // FormRect holds edges, so a place of (100, 80) and a size of 300 by 200 give 400 and 280.
  EXPECT_EQ(Dialog->FormRect, (TRect{100, 80, 400, 280}));
  EXPECT_TRUE(D->GetModified());
  // A move alone is told as a resize with no sender; the stand-in is owned by the designer window.
  TObject* Told = D;
  const TNotifyEvent Designer = D->DialogForm->OnResize;
  D->DialogForm->OnResize = [&](TObject* Sender) {
    Told = Sender;
    // The designer's own handler still has to be called, since it is what writes the new bounds
    // into FormRect.
    Designer(Sender);
  };
  D->DialogForm->SetBounds(110, 90, 300, 200);
  EXPECT_EQ(Told, nullptr);
  EXPECT_EQ(Dialog->FormRect, (TRect{110, 90, 410, 290}));
  D->DialogForm->OnResize = Designer;
  // Back to the earlier place, which the check after entering the dialog again relies on.
  D->DialogForm->SetBounds(100, 80, 300, 200);
  EXPECT_EQ(GetWindow(D->DialogForm->Handle(), GW_OWNER), D->Handle());
  // Only the designer closes it.
  D->DialogForm->Close();
  Application->ProcessMessages();
  EXPECT_TRUE(D->DialogForm->Visible());
  // Ctrl+A in it selects every object of the dialog.
  auto* A = Add<TfrMemoView>(1, 10, 10, 40, 20);
  auto* B = Add<TfrMemoView>(1, 10, 40, 40, 20);
  // The handler takes the key by reference, so it needs a variable and not a constant.
  Word Key = 'A';
  D->DialogForm->OnKeyDown(D->DialogForm, Key, TShiftState{ssCtrl});
  EXPECT_TRUE(A->Selected && B->Selected);
  EXPECT_EQ(SelNum, 2);
  // Back on the report page the stand-in goes and the report tools come back.
  D->Tab1->SetTabIndex(0);
  D->SetCurPage(0);
  EXPECT_EQ(D->DialogForm, nullptr);
  EXPECT_EQ(D->PageView->Parent(), D->ScrollBox1);
  for (Integer I = 0; I < 6; ++I) EXPECT_TRUE(D->OB[I]->Visible()) << I;
  // Entering the dialog again places the stand-in where it was left.
  D->SetCurPage(1);
  ASSERT_NE(D->DialogForm, nullptr);
  EXPECT_EQ(D->DialogForm->Left(), 100);
  EXPECT_EQ(D->DialogForm->Width(), 300);
  cctest::savePng(D->DialogForm, "designer-dialog.png");
}

TEST_F(FrDesgnTest, DialogKeysBecomeTheDesignersClipboardKeys) {
  struct Case {
    Word Key;
    TShiftState Shift;
    Word WantKey;
    TShiftState WantShift;
  } Cases[] = {{'C', {ssCtrl}, VK_INSERT, {ssCtrl}},
               {'X', {ssCtrl}, VK_DELETE, {ssShift}},
               {'V', {ssCtrl}, VK_INSERT, {ssShift}},
               {'A', {ssCtrl}, 'A', {ssCtrl}},
               {'C', {}, 'C', {}},
               {'C', {ssCtrl, ssShift}, 'C', {ssCtrl, ssShift}}};
  for (const Case& C : Cases) {
    // Key and shift state are rewritten in place, so the case's own values are copied first.
    Word Key = C.Key;
    TShiftState Shift = C.Shift;
    frTranslateDialogKey(Key, Shift);
    EXPECT_EQ(Key, C.WantKey) << char(C.Key);
    EXPECT_TRUE(Shift == C.WantShift) << char(C.Key);
  }
}

TEST_F(FrDesgnTest, PageOptionsOnDoubleClickAndWhenAddingAPage) {
  Open();
  Integer Asked = 0;
  TModalResult Answer = mrCancel;
  // Takes the place of the real dialog. Answer is captured by reference, so the test can switch
  // from Cancel to OK later.
  D->PageOptions = [&] {
    ++Asked;
    return Answer;
  };
  // A double click on empty paper opens the page options; cancelled, nothing changes.
  cctest::doubleClick(D->PageView, 300, 300);
  EXPECT_EQ(Asked, 1);
  EXPECT_FALSE(D->GetModified());
  // A page added and cancelled is taken away again.
  D->PgB1->Click();
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(Report->Pages->Count(), 1);
  EXPECT_EQ(D->CurPageIndex(), 0);
  EXPECT_EQ(D->Tab1->Tabs()->Count(), 1);
  Answer = mrOk;
  D->PgB1->Click();
  EXPECT_EQ(Report->Pages->Count(), 2);
  EXPECT_EQ(D->CurPageIndex(), 1);
  EXPECT_EQ(D->Tab1->Tabs()->Strings(1), "Page2");
  EXPECT_TRUE(D->GetModified());
  // With an object selected a double click opens its editor instead.
  Add<TfrPictureView>(1, 40, 40, 60, 60);
  Integer Edited = 0;
  TNotifyEvent Old = frPictureEditor;
  // The event needs an object and a method, which a lambda doesn't offer; this small type counts
  // the calls.
  struct TCounter {
    Integer* N;
    void Count(TObject*) { ++*N; }
  } Counter{&Edited};
  frPictureEditor = TNotifyEvent(&Counter, &TCounter::Count);
  // The first click selects the picture, so that the double click finds an object and not empty
  // paper.
  cctest::click(D->PageView, 60, 60);
  cctest::doubleClick(D->PageView, 60, 60);
  frPictureEditor = Old;
  EXPECT_EQ(Edited, 1);
  // Still the three from before: the double click on paper, the cancelled page and the accepted
  // one.
  EXPECT_EQ(Asked, 3);
}

TEST_F(FrDesgnTest, AFieldDroppedFromTheFieldListBecomesAMemo) {
  Open();
  TListBox Fields(nullptr);
  TListBox Other(nullptr);
  // The page accepts a drag from this control alone, and asks the function set next for the
  // field's name when the drop comes.
  frFieldsDragSource = &Fields;
  frFieldsDragText = [] { return String("ORDER_ID"); };
  Integer Edited = 0;
  struct TCounter {
    Integer* N;
    void Count(TObject*) { ++*N; }
  } Counter{&Edited};
  TNotifyEvent Old = frMemoEditor;
  frMemoEditor = TNotifyEvent(&Counter, &TCounter::Count);
  // Starts as true, so the refusal of the other list box has to be written by the page view
  // itself.
  bool Accept = true;
  D->PageView->DragOver(&Other, 100, 50, dsDragMove, Accept);
  EXPECT_FALSE(Accept);
  D->PageView->DragOver(&Fields, 90, 40, dsDragEnter, Accept);
  EXPECT_TRUE(Accept);
  D->PageView->DragOver(&Fields, 101, 51, dsDragMove, Accept);
  D->PageView->DragDrop(&Fields, 101, 51);
  // Put back before the first ASSERT, which may leave the test early; the globals would then still
  // point at locals that are gone.
  frMemoEditor = Old;
  frFieldsDragSource = nullptr;
  frFieldsDragText = nullptr;
  ASSERT_EQ(D->Page()->Count(), 1);
  auto* M = dynamic_cast<TfrMemoView*>(D->Page()->Object(0));
  ASSERT_NE(M, nullptr);
  // The grid-rounded point less 4, the default text size, the field in brackets, no editor.
  EXPECT_EQ(M->x, 96);
  EXPECT_EQ(M->y, 44);
  EXPECT_EQ(M->dx, 96);
  EXPECT_EQ(M->dy, 18);
  EXPECT_EQ(M->Memo->Text(), "[ORDER_ID]\r\n");
  EXPECT_EQ(Selected(), std::vector<String>{M->Name});
  EXPECT_EQ(Edited, 0);
  EXPECT_EQ(D->ToolTag(), -1);
}

// A memo under another class name, so a test can tell that the registered function made the object
// and not the built-in text tool.
class TTestAddIn : public TfrMemoView {
public:
  String ClassName() const override { return "TTestAddIn"; }
};

TEST_F(FrDesgnTest, AddInObjectsGetTheirOwnToolButtons) {
  TBitmap Glyph;
  Glyph.SetSize(16, 16);
  // Registration comes before Open(), because the window builds one button for each registered
  // object. The bitmap is passed by address and has to live until the object is unregistered.
  frRegisterObject({"TTestAddIn", [] { return new TTestAddIn; }, &Glyph, "Insert test object", false});
  frRegisterObject({"TTestControl", [] { return new TTestAddIn; }, nullptr, "Insert test control", true});
  Open();
  ASSERT_EQ(D->AddInButtons.size(), 2u);
  TfrTBButton* Obj = D->AddInButtons[0];
  TfrTBButton* Ctl = D->AddInButtons[1];
  // Add-in tools are numbered from 10 in order of registration, and this tag is what ToolTag gives
  // once the button is pressed.
  EXPECT_EQ(Obj->Tag(), 10);
  EXPECT_EQ(Ctl->Tag(), 11);
  EXPECT_EQ(Obj->Hint(), "Insert test object");
  EXPECT_EQ(Obj->Parent(), D->Panel4);
  EXPECT_TRUE(Obj->Visible());
  EXPECT_FALSE(Ctl->Visible());
  D->EditAfterInsert = false;
  Obj->Click();
  EXPECT_EQ(D->ToolTag(), 10);
  Move(40, 40);
  Down(40, 40);
  Up(40, 40);
  ASSERT_EQ(D->Page()->Count(), 1);
  EXPECT_EQ(D->Page()->Object(0)->ClassName(), "TTestAddIn");
  EXPECT_EQ(D->Page()->Object(0)->Typ, gtAddIn);
  // Dialog controls show while a dialog page is edited.
  D->AddDialogForm();
  EXPECT_FALSE(Obj->Visible());
  EXPECT_TRUE(Ctl->Visible());
  // The window goes first, while its buttons' classes are still registered; the registry then has
  // to be empty again for other tests.
  delete D;
  D = nullptr;
  frUnRegisterObject("TTestAddIn");
  frUnRegisterObject("TTestControl");
  EXPECT_EQ(frAddInCount(), 0);
}

TEST_F(FrDesgnTest, TheUndoBufferKeepsTheNewestHundredEntries) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 40, 20);
  Open();
  D->SelectObject(M->Name);
  // 101 entries with x from 0 to 100. The limit of 100 drops the oldest one, so the buffer begins
  // with 1 and ends with 100.
  for (Integer I = 0; I < 101; ++I) {
    M->x = I;
    D->BeforeChange();
  }
  ASSERT_EQ(D->UndoBuffer.size(), 100u);
  EXPECT_EQ(D->UndoBuffer.front().Objects[0].Copy->x, 1);
  EXPECT_EQ(D->UndoBuffer.back().Objects[0].Copy->x, 100);
  // The copy keeps the ID of its object, by which an entry can be matched to the object on the
  // page.
  EXPECT_EQ(D->UndoBuffer.back().Objects[0].Copy->ID, M->ID);
}

TEST_F(FrDesgnTest, TheInsertionRectangleFollowsThePointerAndEscDropsTheTool) {
  Open();
  D->OB[1]->Click();
  Move(101, 102);
  // The default text size at the grid-rounded point, drawn in XOR silver while hovering.
  EXPECT_EQ(OldRect, (TRect{100, 100, 196, 118}));
  EXPECT_TRUE(D->PageView->Inserting());
  // One point lies on the rectangle's top edge, the other inside it. x 150 is no multiple of the
  // grid step, so no dot can cause the difference.
  EXPECT_NE(cctest::pixel(D->PageView, 150, 100), cctest::pixel(D->PageView, 150, 104));
  // Leaving the page puts it out of sight.
  D->PageView->Perform(CM_MOUSELEAVE, 0, 0);
  // The rectangle isn't cleared but shifted 10000 pixels to the left, so it can still be drawn
  // without being seen.
  EXPECT_EQ(OldRect.Left, 100 - 10000);
  // Esc gives the select tool back.
  D->OB[1]->Click();
  Move(101, 102);
  Word Key = VK_ESCAPE;
  D->OnKeyDown(D, Key, TShiftState{});
  EXPECT_EQ(D->ToolTag(), -1);
  EXPECT_FALSE(D->PageView->Inserting());
}

TEST_F(FrDesgnTest, MenusShowTheirButtonsGlyphsAndShortcutColumns) {
  auto* M = Add<TfrMemoView>(0, 20, 20, 50, 20);
  Open();
  D->SelectObject(M->Name);  // "C&ut" enabled; "&Paste" drawn embossed with the clipboard empty
  D->N16->SetChecked(true);  // a checked item shows the check mark instead of a glyph
  // Filled in while the menu is open, since that is when its items have a place on the screen.
  TRect Cut, Sep;
  bool Navy = false, MarkSeen = false;
  menutest::whenOpen([&] {
    HWND W = GetOpenMenuWindow();
    GetMenuItemRect(nullptr, D->Popup1->Handle(), 0, &Cut);
    GetMenuItemRect(nullptr, D->Popup1->Handle(), 5, &Sep);
    TRect WR;
    GetWindowRect(W, &WR);
    HDC DC = GetWindowDC(W);
    auto Box = [&](const TRect& Item, COLORREF Want) {
      // Item rectangles are in screen coordinates and the pixels are read from the menu window, so
      // its corner is taken off. The 16-pixel glyph sits centred: in an item 19 high it starts 1
      // pixel down.
      Integer X0 = Item.Left - WR.Left + 1, Y0 = Item.Top - WR.Top + (Item.Height() - 16) / 2;
      for (Integer Y = 0; Y < 16; ++Y)
        for (Integer X = 0; X < 16; ++X)
          if (GetPixel(DC, X0 + X, Y0 + Y) == Want) return true;
      return false;
    };
    Navy = Box(Cut, RGB(0, 0, 128));  // the scissors of "Cut"
    TRect All;
    // Item 4 is "Select &all", checked above, so black pixels in the glyph's place mean the check
    // mark.
    GetMenuItemRect(nullptr, D->Popup1->Handle(), 4, &All);
    MarkSeen = Box(All, RGB(0, 0, 0));
    ReleaseDC(W, DC);
    // Pictures are saved only if the variable names a directory; the checks don't depend on it.
    if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
      SaveWindowToPng(W, (String(Dir) + "/designer-popup.png").c_str());
    // Esc closes the menu. Without it the call that opened the menu wouldn't return and the test
    // would hang.
    SimulateKey(VK_ESCAPE, true);
    SimulateKey(VK_ESCAPE, false);
  });
  D->Popup1->Popup(200, 200);
  // The main menu's items are drawn the same way.
  TRect Save;
  menutest::whenOpen([&] {
    GetMenuItemRect(nullptr, D->FileMenu->Handle(), 2, &Save);
    if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
      SaveWindowToPng(GetOpenMenuWindow(), (String(Dir) + "/designer-file-menu.png").c_str());
    SimulateKey(VK_ESCAPE, true);
    SimulateKey(VK_ESCAPE, false);
  });
  // Opens the File submenu as a popup of its own, so its items can be measured without working the
  // menu bar.
  TrackPopupMenu(D->FileMenu->Handle(), 0, 100, 100, 0, D->Handle(), nullptr);
  EXPECT_EQ(Save.Height(), 19);
  EXPECT_EQ(Cut.Height(), 19);
  EXPECT_EQ(Sep.Height(), 10);
  EXPECT_TRUE(Navy);
  EXPECT_TRUE(MarkSeen);
}

TEST_F(FrDesgnTest, TheWorkAreaPopupAddsTheItemsOfAUniformSelection) {
  auto* Band = AddBand(btMasterData, 100, 60);
  auto* A = Add<TfrMemoView>(0, 20, 110, 50, 20);
  auto* B = Add<TfrMemoView>(0, 100, 110, 50, 20);
  auto* Pic = Add<TfrPictureView>(0, 200, 110, 50, 20);
  Open();
  auto Select = [&](std::initializer_list<TfrView*> Views) {
    for (TfrView* V : D->Page()->Objects) V->Selected = false;
    for (TfrView* V : Views) V->Selected = true;
    SelNum = Integer(Views.size());
    // Calls the handler directly: the items are built just as on opening, but no menu appears that
    // would have to be closed.
    D->Popup1->OnPopup(D->Popup1);
    return D->Popup1->Items()->Count();
  };
  struct Case {
    std::initializer_list<TfrView*> Views;
    bool OwnItems;
  };
  // One band or two memos are uniform and get extra items. A band with a memo, a memo with a
  // picture, or an empty selection doesn't.
  const Case Cases[] = {{{Band}, true}, {{Band, A}, false}, {{A, B}, true}, {{A, Pic}, false}, {{}, false}};
  for (const Case& C : Cases) {
    Integer N = Select(C.Views);
    EXPECT_EQ(N > 7, C.OwnItems) << C.Views.size() << " " << N;
    // Every item, the objects' own too, is drawn by the designer; the fixed ones with their glyphs.
    for (Integer I = 0; I < N; ++I)
      EXPECT_TRUE(D->Popup1->Items()->Items(I)->OnAdvancedDrawItem) << I;
  }
  EXPECT_EQ(D->MenuItemButton(D->N2), D->CutB);
  // The fixed items follow the selection.
  Select({A});
  EXPECT_TRUE(D->N2->Enabled() && D->N7->Enabled());
  Select({A, B});
  // Editing needs exactly one object, so the item is disabled for two although both are memos.
  EXPECT_FALSE(D->N7->Enabled());
  Select({});
  EXPECT_FALSE(D->N2->Enabled() || D->N4->Enabled() || D->N3->Enabled());
}

TEST_F(FrDesgnTest, OutlineDisplayMovesOutlinesAndPaintsTheObjectsOnRelease) {
  auto* M = Add<TfrMemoView>(0, 40, 40, 50, 20);
  M->FrameTyp = 15;
  Open();
  // Mode 0 shows outlines while dragging, so the object's data and its picture differ until the
  // button is released.
  D->ShapeMode = 0;
  D->SelectObject(M->Name);
  Move(60, 50);
  Down(60, 50);
  Move(100, 50);
  // Moved already, but painted where it was; a dotted outline one pixel outside where it goes.
  EXPECT_EQ(M->x, 80);
  // The old left frame line is still painted. Row 51 is no grid row, so the black can't be a dot.
  EXPECT_EQ(cctest::pixel(D->PageView, 40, 51), cctest::sys(clBlack));
  EXPECT_EQ(cctest::pixel(D->PageView, 110, 51), cctest::sys(clWhite));
  bool Outline = false;
  // Column 79 is one pixel left of the new x 80 and bears no grid dots. The outline is dotted, so
  // ten rows are searched for one pixel that isn't white.
  for (Integer Y = 45; Y < 55; ++Y) Outline = Outline || cctest::pixel(D->PageView, 79, Y) != cctest::sys(clWhite);
  EXPECT_TRUE(Outline);
  cctest::savePng(D, "designer-outline-drag.png");
  Up(100, 50);
  EXPECT_EQ(M->x, 80);
  EXPECT_EQ(cctest::pixel(D->PageView, 41, 56), cctest::sys(clWhite));
  EXPECT_EQ(cctest::pixel(D->PageView, 80, 56), cctest::sys(clBlack));
}

// The page keeps its place by the option whatever narrows or widens the scroll box: maximising, or
// a tool docked beside it, which leaves the window as it was.
TEST_F(FrDesgnTest, PageKeepsItsPlaceWhenTheScrollBoxChangesWidth) {
  struct Case {
    Integer Position;
    const char* Place;
  } Cases[] = {{3, "left"}, {5, "centre"}, {4, "right"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Place);
    Open(C.Position);
    auto Placed = [&] {
      Integer Free = D->ScrollBox1->ClientWidth() - D->PageView->Width();
      // With more than 20 pixels free, the left and right places can't coincide. The ASSERT leaves
      // this lambda only, not the whole test.
      ASSERT_GT(Free, 20);
      // Left keeps a margin of 10, right one of 11, and centre halves the free width.
      Integer Expected = C.Position == 3 ? 10 : C.Position == 5 ? Free / 2 : Free - 11;
      EXPECT_EQ(D->PageView->Left(), Expected);
    };
    D->SetWindowState(wsMaximized);
    Application->ProcessMessages();
    Placed();
    // The panel takes 60 pixels from the scroll box while the window keeps its size, so no resize
    // of the window can trigger the new placing. D owns the panel and frees it.
    auto* Docked = new TPanel(D);
    Docked->SetWidth(60);
    Docked->SetAlign(alRight);
    Docked->SetParent(D);
    Application->ProcessMessages();
    Placed();
    cctest::savePng(D, (String("designer-page-") + C.Place + ".png").c_str());
    delete D;
    D = nullptr;
  }
}
