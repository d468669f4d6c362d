/*
 * Drives an open designer window through its page-level commands: fitting to the grid, the
 * alignment palette, the tab strip with its popup, and the page options dialog. A test puts
 * objects or pages into Report, opens the window as D, then works the real buttons and tabs and
 * reads geometry, page order or undo buffers back. Selection is partly global state, so Select
 * writes the objects' flags together with SelNum and LastSelected. Modal dialogs and message boxes
 * are answered by hooks, which have to be set before the click that opens them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "reportdesigner/FR_pgopt.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrDesgnPageTest : public FrDesgnTest {
protected:
  // Memos at the given lefts (or tops), selected, the first one the anchor unless told otherwise.
  std::vector<TfrMemoView*> Memos(const std::vector<TRect>& Bounds) {
    // Right and Bottom of a rectangle carry width and height here, not edges: {13, 4, 30, 3} gives
    // a memo that reaches from 13 to 43 and from 4 to 7.
    std::vector<TfrMemoView*> R;
    for (const TRect& B : Bounds) R.push_back(Add<TfrMemoView>(0, B.Left, B.Top, B.Right, B.Bottom));
    return R;
  }
  // Needs an open designer, because the old flags are cleared on its current page. The views
  // should lie on that page, and SelNum has to agree with the number of flags set.
  void Select(const std::vector<TfrMemoView*>& Views, TfrView* Anchor) {
    for (TfrView* V : D->Page()->Objects) V->Selected = false;
    for (TfrView* V : Views) V->Selected = true;
    SelNum = Integer(Views.size());
    LastSelected = Anchor;
  }
  // Edges, not sizes: the far corner is worked out from place plus size, so the result can't be
  // fed back into Memos.
  static TRect Box(const TfrView* V) { return TRect{V->x, V->y, V->x + V->dx, V->y + V->dy}; }
  // A click in the middle of a page's tab; the pointer moves onto it and, held
  // down, onto the same point again, as a hand does.
  static void ClickTab(TfrDesignerForm* D, Integer Index) {
    // Tab widths depend on the captions, so the tab's extent is found by probing along its row. If
    // the index has no tab, First stays -1 and the ASSERT leaves this helper only; the calling
    // test goes on.
    Integer First = -1, Last = -1;
    for (Integer X = 0; X < D->Tab1->Width(); ++X)
      if (D->Tab1->IndexOfTabAt(X, 8) == Index) {
        if (First < 0) First = X;
        Last = X;
      }
    ASSERT_GE(First, 0);
    cctest::click(D->Tab1, (First + Last) / 2, 8);
  }
  // Keeps the order of Views, not the order on the page, so an expected list names the objects as
  // the test created them.
  static std::vector<Integer> Lefts(const std::vector<TfrMemoView*>& Views) {
    std::vector<Integer> R;
    for (TfrView* V : Views) R.push_back(V->x);
    return R;
  }
};

TEST_F(FrDesgnPageTest, FitToGridRoundsPlaceAndSizeWithOneStepAtLeast) {
  auto M = Memos({{13, 4, 30, 3}, {20, 20, 12, 12}});
  Open();
  D->SetGridSize(8);
  Select({M[0], M[1]}, M[0]);
  D->GB3->Click();
  // In steps of 8: 13 is 1.625 and goes to 2, 4 is 0.5 and goes to the even 0, 30 is 3.75 and goes
  // to 4. The height 3 would round to 0 and is raised to one step.
  EXPECT_EQ(Box(M[0]), (TRect{16, 0, 48, 8}));
  EXPECT_EQ(Box(M[1]), (TRect{16, 16, 32, 32}));  // 20 / 8 = 2.5 and 12 / 8 = 1.5 go to even
  // One click makes one undo entry for both objects, so a single undo is enough to bring the old
  // bounds back.
  ASSERT_EQ(D->UndoBuffer.size(), 1u);
  D->N46->Click();
  EXPECT_EQ(Box(M[0]), (TRect{13, 4, 43, 7}));
}

TEST_F(FrDesgnPageTest, ThePaletteAlignsCentresAndSpacesTheMovableObjects) {
  auto M = Memos({{100, 10, 50, 20}, {0, 40, 20, 10}, {7, 80, 33, 30}, {300, 120, 10, 10}});
  M[3]->Restrictions = frrfDontMove;
  Open();
  struct Case {
    Integer Button;
    std::vector<Integer> Want;  // lefts of M[1] and M[2], or tops when vertical
  };
  // The anchor M[0] spans 100 to 150 across and 10 to 30 down. Right edges, for example, give 150
  // - 20 = 130 and 150 - 33 = 117; centres give 125 - 10 = 115 and, with 33 div 2 = 16, 125 - 16 =
  // 109.
  const Case Cases[] = {
      {0, {100, 100}},  // left edges
      {4, {130, 117}},  // right edges: 100 + 50 - width
      {1, {115, 109}},  // horizontal centres: 100 + 25 - width div 2
      {5, {10, 10}},    // tops
      {9, {20, 0}},     // bottoms: 10 + 20 - height
      {6, {15, 5}},     // vertical centres: 10 + 10 - height div 2
  };
  for (const Case& C : Cases) {
    // The previous case moved these two, so they go back to the same start before the next button
    // is tried.
    M[1]->SetBounds(0, 40, 20, 10);
    M[2]->SetBounds(7, 80, 33, 30);
    Select({M[0], M[1], M[2], M[3]}, M[0]);
    D->UndoBuffer.clear();
    D->Align[C.Button]->Click();
    // Of the buttons tried here, those below 5 change lefts and the others change tops, so one
    // pair of wanted numbers serves both directions.
    const bool Horizontal = C.Button < 5;
    EXPECT_EQ((std::vector<Integer>{Horizontal ? M[1]->x : M[1]->y, Horizontal ? M[2]->x : M[2]->y}), C.Want)
        << C.Button;
    EXPECT_EQ(M[3]->x, 300) << C.Button;  // may not move
    EXPECT_EQ(D->UndoBuffer.size(), 1u) << C.Button;
  }
  // Below the count a button needs nothing happens.
  Select({M[1]}, M[1]);
  D->UndoBuffer.clear();
  D->Align[0]->Click();
  D->Align[3]->Click();
  EXPECT_TRUE(D->UndoBuffer.empty());
}

TEST_F(FrDesgnPageTest, SpacingEquallyKeepsTheEndsAndCentringUsesTheWorkArea) {
  auto Three = Memos({{0, 0, 5, 5}, {10, 10, 5, 5}, {100, 20, 5, 5}});
  auto Four = Memos({{0, 100, 5, 5}, {30, 110, 5, 5}, {8, 120, 5, 5}, {7, 130, 5, 5}});
  Open();
  Select(Three, Three[0]);
  D->Align[3]->Click();
  // The ends stay at 0 and 100, and the middle memo goes halfway, from 10 to 50.
  EXPECT_EQ(Lefts(Three), (std::vector<Integer>{0, 50, 100}));
  Select(Four, Four[0]);
  D->Align[3]->Click();
  // Spacing goes by position, not by list order: sorted lefts 0, 7, 8, 30 become 0, 10, 20, 30.
  // The memo at 7 is last in the list, hence the 20, 10 at the end.
  EXPECT_EQ(Lefts(Four), (std::vector<Integer>{0, 30, 20, 10}));
  // Vertically by tops: 0, 10, 20 stay evenly spaced.
  Select(Three, Three[0]);
  D->Align[8]->Click();
  EXPECT_EQ(Three[1]->y, 10);

  auto* One = Add<TfrMemoView>(0, 10, 300, 100, 20);
  Select({}, nullptr);
  One->Selected = true;
  SelNum = 1;
  // A fixed width makes the result independent of the paper: (600 - 100) / 2 = 250. LastSelected
  // is null here, so centring on the page has to work without an anchor.
  D->PageView->SetWidth(600);
  D->Align[2]->Click();
  EXPECT_EQ(One->x, 250);
}

TEST_F(FrDesgnPageTest, DroppingATabMovesThePageAndItsSubreportReferences) {
  Report->Pages->Add();
  Report->Pages->Add();
  auto* Sub = Add<TfrSubReportView>(1, 10, 10, 100, 20);
  Sub->SubPage = 0;  // odd but allowed: it shows the first page
  auto* Other = Add<TfrSubReportView>(1, 10, 50, 100, 20);
  Other->SubPage = 2;
  TfrPage* Third = (*Report->Pages)[2];
  Open();
  D->SetCurPage(2);
  // Both buffers get an entry first; otherwise finding them empty after the drop would prove
  // nothing.
  D->AddAction(D->UndoBuffer, acEdit, {});
  D->AddAction(D->RedoBuffer, acEdit, {});
  // A drop beside the tabs is ignored.
  D->Tab1DragDrop(D->Tab1, D->Tab1, D->Tab1->Width() - 2, 5);
  EXPECT_EQ((*Report->Pages)[2], Third);
  // Looks for a point that really lies on the first tab, since the drop position decides the
  // target index.
  Integer X = 0;
  while (X < D->Tab1->Width() && D->Tab1->IndexOfTabAt(X, 8) != 0) ++X;
  ASSERT_LT(X, D->Tab1->Width());
  bool Accept = false;
  D->Tab1DragOver(D->Tab1, D->Tab1, X, 8, dsDragMove, Accept);
  EXPECT_TRUE(Accept);
  D->Tab1DragDrop(D->Tab1, D->Tab1, X, 8);
  EXPECT_EQ((*Report->Pages)[0], Third);
  // The order 0, 1, 2 becomes 2, 0, 1. A reference to page 0 therefore has to read 1, and the one
  // to page 2 has to read 0.
  EXPECT_EQ(Sub->SubPage, 1);
  EXPECT_EQ(Other->SubPage, 0);
  EXPECT_EQ(D->CurPageIndex(), 0);
  EXPECT_TRUE(D->UndoBuffer.empty());
  EXPECT_TRUE(D->RedoBuffer.empty());
  EXPECT_EQ(D->Tab1->Tabs()->Count(), 3);
  // The tab of a page shown by a subreport bears the subreport's name, and that name has to travel
  // with the page.
  EXPECT_EQ(D->Tab1->Tabs()->Strings(0), Other->Name);
}

// A click on a tab shows its page however often the user goes back and forth.
TEST_F(FrDesgnPageTest, EveryClickOnATabShowsItsPage) {
  Report->Pages->Add();
  Report->Pages->Add();
  Open();
  for (Integer Page : {1, 0, 2, 1}) {
    ClickTab(D, Page);
    EXPECT_EQ(D->CurPageIndex(), Page);
    EXPECT_EQ(D->Tab1->TabIndex(), Page);
  }
  // ClickTab also moves the pointer while the button is down, so a plain click must not leave a
  // tab drag pending.
  EXPECT_FALSE(D->Tab1->Dragging());
}

TEST_F(FrDesgnPageTest, TheTabsPopupRunsThePageCommandsOfTheMenus) {
  Open();
  struct Item {
    TMenuItem *Popup, *Menu;
    const char* Caption;
  };
  for (const Item& I : {Item{D->N41, D->N29, "&Add page"}, Item{D->N45, D->N15, "Add dialog &form"},
                        Item{D->N43, D->N30, "&Remove page"}, Item{D->N44, D->N9, "&Page options..."}}) {
    EXPECT_EQ(I.Popup->Caption(), I.Caption);
    EXPECT_EQ(I.Menu->Caption(), I.Caption);
  }
  Integer Options = 0;
  // Answering OK keeps the added page; the counter tells how often a command led to the options
  // dialog.
  SetModalFormHook("TfrPgoptForm", [&](TCustomForm*) {
    ++Options;
    return mrOk;
  });
  Integer Questions = 0;
  SetMessageBoxHook([&](TMessageBoxRequest&) {
    ++Questions;
    return mrYes;
  });
  // Right-clicks the first tab and chooses the N-th item of the popup; the popup's item count.
  auto Choose = [&](Integer N) {
    // Stays -1 if the popup doesn't open, so the check on the item count fails instead of passing
    // by chance.
    Integer Count = -1;
    // The callback is set up before the right button goes down, because the release and the keys
    // have to arrive while the menu is open.
    menutest::whenOpen([&] {
      Count = GetMenuItemCount(D->Popup2->Handle());
      mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
      // The first Down key lands on the first item, so N counts from 1: three presses and Return
      // choose "&Remove page".
      for (Integer I = 0; I < N; ++I) {
        SimulateKey(VK_DOWN, true);
        SimulateKey(VK_DOWN, false);
      }
      SimulateKey(VK_RETURN, true);
      SimulateKey(VK_RETURN, false);
    });
    cctest::moveTo(D->Tab1->ClientToScreen(TPoint{12, 8}));
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    Application->ProcessMessages();
    menutest::cancelWhenOpen();
    return Count;
  };
  EXPECT_EQ(Choose(1), 4);  // "&Add page", which asks for the new page's options
  EXPECT_EQ(Report->Pages->Count(), 2);
  EXPECT_EQ(Options, 1);
  Choose(4);  // "&Page options..."
  EXPECT_EQ(Options, 2);
  Choose(2);  // "Add dialog &form"
  ASSERT_EQ(Report->Pages->Count(), 3);
  EXPECT_EQ((*Report->Pages)[2]->PageType, ptDialog);
  Choose(3);  // "&Remove page", after its question
  EXPECT_EQ(Questions, 1);
  EXPECT_EQ(Report->Pages->Count(), 2);
}

}  // namespace

namespace {

class FrPageOptionsTest : public FrDesgnPageTest {
protected:
  static Integer CustomIndex(TfrPgoptForm* F) {
    // Looks the entry up by its paper code, since its place in the combo box depends on the paper
    // list; -1 if the code isn't there.
    auto It = std::find(F->PaperCodes.begin(), F->PaperCodes.end(), Word(256));
    return It == F->PaperCodes.end() ? -1 : Integer(It - F->PaperCodes.begin());
  }
};

TEST_F(FrPageOptionsTest, TheDialogShowsMillimetresAndOkStoresTenthsAndPixels) {
  TfrPage* P = (*Report->Pages)[0];
  // The rectangle holds four margins in pixels: left, top, right, bottom. 18 pixels are 5 mm, so
  // the dialog has to show 5 and 10.
  P->pgMargins = TRect{18, 36, 0, 0};
  Open();
  String Shown;
  SetModalFormHook<TfrPgoptForm>([&](TCustomForm* Form) {
    auto* F = static_cast<TfrPgoptForm*>(Form);
    Shown = F->E3->Text() + ";" + F->E4->Text() + ";" + F->Edit1->Text();
    // Width and height are locked while a paper of fixed size is chosen; choosing code 256 unlocks
    // them.
    EXPECT_FALSE(F->E1->Enabled() || F->E2->Enabled() || F->Label1->Enabled());
    EXPECT_EQ(F->E2->Color(), clBtnFace);
    F->ComB1->SetItemIndex(CustomIndex(F));
    F->ComB1Click(F->ComB1);
    EXPECT_TRUE(F->E1->Enabled() && F->E2->Enabled() && F->Label2->Enabled());
    EXPECT_EQ(F->E2->Color(), clWindow);
    F->E1->SetText("210");
    F->E2->SetText("297");
    F->E3->SetText("10");
    F->E4->SetText("5");
    // A decimal comma is accepted here: 2.5 mm at 3.6 pixels a millimetre gives the right margin
    // of 9.
    F->E5->SetText("2,5");
    F->E6->SetText("0");
    F->E7->SetText("5");
    F->Edit1->SetText("0");
    // The column count doesn't go below 0; the two clicks on SB1 then raise it to the 2 stored in
    // ColCount.
    F->SB2->Click();
    EXPECT_EQ(F->Edit1->Text(), "0");
    F->SB1->Click();
    F->SB1->Click();
    F->RB2->SetChecked(true);
    return mrOk;
  });
  D->PgB3->Click();
  EXPECT_EQ(Shown, "5;10;0");
  EXPECT_EQ(P->pgSize, 256);
  EXPECT_EQ(P->pgWidth, 2100);
  EXPECT_EQ(P->pgHeight, 2970);
  EXPECT_EQ(P->pgOr, 1);
  EXPECT_EQ(P->pgMargins, (TRect{36, 18, 9, 0}));
  EXPECT_EQ(P->ColCount, 2);
  EXPECT_EQ(P->ColGap, 18);
  EXPECT_TRUE(D->GetModified());
  EXPECT_TRUE(frSaveDone);
}

TEST_F(FrPageOptionsTest, AFieldWithoutAUsableNumberKeepsTheDialogOpenAndThePageAsItWas) {
  TfrPage* P = (*Report->Pages)[0];
  P->pgMargins = TRect{18, 18, 18, 18};
  Open();
  struct Case {
    const char* Field;
    const char* Text;
    const char* Message;
  };
  const Case Cases[] = {{"E3", "1O", "'1O' is not a valid floating point value."},
                        {"E1", "0", "'0' is out of range."},
                        {"Edit1", "two", "'two' is not a valid integer value."}};
  for (const Case& C : Cases) {
    // The hook runs once per showing. Its first run enters the bad text and presses OK; the
    // refusal shows the dialog again, and the second run checks the focus and cancels.
    Integer Attempts = 0;
    String Told;
    SetMessageBoxHook([&](TMessageBoxRequest& R) {
      Told = R.Text;
      return mrOk;
    });
    SetModalFormHook<TfrPgoptForm>([&](TCustomForm* Form) {
      auto* F = static_cast<TfrPgoptForm*>(Form);
      if (++Attempts > 1) {
        EXPECT_EQ(F->ActiveControl(), F->FindComponent(C.Field)) << C.Field;
        return mrCancel;
      }
      F->ComB1->SetItemIndex(CustomIndex(F));
      F->ComB1Click(F->ComB1);
      F->E1->SetText("100");
      F->E2->SetText("100");
      // Written after the valid sizes, so in the E1 case it replaces the "100" just entered.
      static_cast<TEdit*>(F->FindComponent(C.Field))->SetText(C.Text);
      return mrOk;
    });
    D->PgB3->Click();
    EXPECT_EQ(Attempts, 2) << C.Field;
    EXPECT_EQ(Told, C.Message) << C.Field;
    EXPECT_EQ(P->pgSize, 9) << C.Field;
    EXPECT_EQ(P->pgMargins, (TRect{18, 18, 18, 18})) << C.Field;
    EXPECT_FALSE(D->GetModified()) << C.Field;
    EXPECT_FALSE(frSaveDone) << C.Field;
  }
}

// With nothing selected the inspector shows the current page as it is now:
// when the designer opens, after OK in Page options and after a tab change.
TEST_F(FrPageOptionsTest, TheInspectorShowsTheCurrentPageAsItIsNow) {
  Report->Pages->Add();
  (*Report->Pages)[1]->ChangePaper(9, 0, 0, -1, 1);
  Open();
  // Name, orientation, width and height; an A4 page is 756 x 1069 pixels.
  auto Shown = [&] {
    String R = D->Insp->CurObjectName;
    for (const char* Name : {"Orientation", "Width", "Height"}) {
      // This text stays in the result if the inspector has no such row, so a missing row shows up
      // in the failed comparison.
      String Text = "(no row)";
      for (Integer I = 0; I < D->Insp->Count(); ++I)
        if (D->Insp->RowName(I) == Name) Text = D->Insp->Row(I)->Text;
      R += " " + Text;
    }
    return R;
  };
  EXPECT_EQ(Shown(), "Page1 poPortrait 756 1069");
  SetModalFormHook<TfrPgoptForm>([](TCustomForm* Form) {
    static_cast<TfrPgoptForm*>(Form)->RB2->SetChecked(true);
    return mrOk;
  });
  D->PgB3->Click();
  ASSERT_EQ((*Report->Pages)[0]->pgOr, 1);
  EXPECT_EQ(Shown(), "Page1 poLandscape 1069 756");
  ClickTab(D, 1);
  EXPECT_EQ(Shown(), "Page2 poLandscape 1069 756");
}

TEST_F(FrPageOptionsTest, ThePaperPageShowsTheOrientationPicture) {
  (*Report->Pages)[0]->ChangePaper(9, 0, 0, -1, 1);
  Open();
  SetModalFormHook<TfrPgoptForm>([](TCustomForm* Form) {
    auto* F = static_cast<TfrPgoptForm*>(Form);
    EXPECT_TRUE(F->RB2->Checked());
    EXPECT_TRUE(F->imgLandScape->Visible());
    EXPECT_FALSE(F->imgPortrait->Visible());
    // Compares the code behind the chosen entry rather than its position in the list.
    EXPECT_EQ(F->PaperCodes[size_t(F->ComB1->ItemIndex())], 9);
    cctest::savePng(F, "page-options-paper.png");
    return mrCancel;
  });
  D->PgB3->Click();
}

}  // namespace
