// The designer's menus as they open: the work-area popup for the selection,
// and the owner-drawn items with their glyphs and shortcut column.
#include <gtest/gtest.h>

#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrDesgnMenusTest : public FrDesgnTest {
protected:
  static void EmptyClipboard() {
    if (!frClipboard) return;
    for (Integer I = 0; I < frClipboard->Count(); ++I) delete static_cast<TMemoryStream*>(frClipboard->Items(I));
    frClipboard->Clear();
  }
  void Select(std::initializer_list<TfrView*> Views) {
    for (TfrView* V : D->Page()->Objects) V->Selected = false;
    for (TfrView* V : Views) V->Selected = true;
    SelNum = Integer(Views.size());
    D->SelectionChanged();
  }
  // Right-clicks the work area at (X, Y) and leaves the popup with the keys given (Esc when none); the
  // number of items of the popup as it opened.
  Integer RightClick(Integer X, Integer Y, std::vector<Word> Keys = {VK_ESCAPE}) {
    Integer Count = -1;
    menutest::whenOpen([&] {
      Count = GetMenuItemCount(D->Popup1->Handle());
      // Released where the menu opened, the button chooses nothing.
      mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
      for (Word K : Keys) {
        SimulateKey(BYTE(K), true);
        SimulateKey(BYTE(K), false);
      }
    });
    Move(X, Y);
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    Application->ProcessMessages();
    menutest::cancelWhenOpen();
    return Count;
  }
};

TEST_F(FrDesgnMenusTest, RightClickingShowsTheFixedItemsAndThoseOfAUniformSelection) {
  TfrBandView* Band = AddBand(btMasterData, 100, 60);
  auto* A = Add<TfrMemoView>(0, 20, 110, 50, 20);
  auto* B = Add<TfrMemoView>(0, 100, 110, 50, 20);
  auto* Pic = Add<TfrPictureView>(0, 200, 110, 50, 20);
  Open();
  const TPoint OnBand{400, 140}, OnA{30, 115};
  Select({A});
  const Integer MemoItems = RightClick(OnA.X, OnA.Y);
  EXPECT_GT(MemoItems, 7);
  struct Case {
    std::initializer_list<TfrView*> Views;
    TPoint At;
    bool Own;
  };
  const Case Cases[] = {{{Band}, OnBand, true}, {{Band, A}, OnA, false}, {{A, B}, OnA, true}, {{A, Pic}, OnA, false}};
  for (const Case& C : Cases) {
    Select(C.Views);
    Integer N = RightClick(C.At.X, C.At.Y);
    if (C.Own) {
      EXPECT_GT(N, 7) << C.Views.size();
    } else {
      EXPECT_EQ(N, 7) << C.Views.size();
    }
    // Two text objects share the text object's own items.
    if (C.Own && C.Views.size() == 2) {
      EXPECT_EQ(N, MemoItems);
    }
    // The right button keeps the selection it met.
    for (TfrView* V : C.Views) EXPECT_TRUE(V->Selected) << V->Name;
  }
  // A fixed item chosen runs its command: "&Copy", the second.
  EmptyClipboard();
  Select({A, B});
  RightClick(OnA.X, OnA.Y, {VK_DOWN, VK_DOWN, VK_RETURN});
  ASSERT_TRUE(frClipboard);
  EXPECT_EQ(frClipboard->Count(), 2);
}

TEST_F(FrDesgnMenusTest, TheEditMenuDrawsGlyphsAnEmbossedPasteAndOneShortcutColumn) {
  auto* M = Add<TfrMemoView>(0, 20, 20, 50, 20);
  Open();
  EmptyClipboard();
  D->SelectObject(M->Name);  // cut and copy enabled, paste not
  ASSERT_FALSE(D->N13->Enabled());
  ASSERT_TRUE(D->N11->Enabled());
  const COLORREF Back = cctest::sys(clMenu), Shadow = cctest::sys(clBtnShadow), Light = cctest::sys(clBtnHighlight);
  // The buttons' glyphs as the menu should show them.
  auto Glyph = [&](TfrSpeedButton* Btn, bool Enabled) {
    auto Bmp = std::make_unique<TBitmap>();
    Bmp->SetSize(16, 16);
    Bmp->Canvas()->Brush()->SetColor(clMenu);
    Bmp->Canvas()->FillRect(TRect{0, 0, 16, 16});
    Btn->DrawGlyph(Bmp->Canvas(), 0, 0, Enabled);
    return Bmp;
  };
  std::unique_ptr<TBitmap> PasteGlyph = Glyph(D->PstB, false), CutGlyph = Glyph(D->CutB, true);
  Integer PasteDiff = -1, CutDiff = -1, PasteLight = 0, PasteShadow = 0, SepShadow = 0, SepLight = 0;
  TRect Sep;
  std::vector<Integer> Starts;
  std::vector<bool> Beyond;
  menutest::whenOpen([&] {
    HWND W = GetOpenMenuWindow();
    HMENU Menu = D->EditMenu->Handle();
    TRect WR;
    GetWindowRect(W, &WR);
    HDC DC = GetWindowDC(W);
    auto Item = [&](Integer I) {
      TRect R;
      GetMenuItemRect(nullptr, Menu, I, &R);
      OffsetRect(&R, -WR.Left, -WR.Top);
      return R;
    };
    auto BoxDiff = [&](const TRect& R, TBitmap* Want) {
      Integer X0 = R.Left + 1, Y0 = R.Top + (R.Height() - 16) / 2, Diff = 0;
      for (Integer Y = 0; Y < 16; ++Y)
        for (Integer X = 0; X < 16; ++X)
          if (GetPixel(DC, X0 + X, Y0 + Y) != COLORREF(Want->Canvas()->Pixels(X, Y))) ++Diff;
      return Diff;
    };
    PasteDiff = BoxDiff(Item(5), PasteGlyph.get());
    CutDiff = BoxDiff(Item(3), CutGlyph.get());
    // The disabled caption: highlight under the shadow.
    TRect P = Item(5);
    for (Integer Y = P.Top; Y < P.Bottom; ++Y)
      for (Integer X = P.Left + 20; X < P.Right; ++X) {
        COLORREF C = GetPixel(DC, X, Y);
        PasteLight += C == Light;
        PasteShadow += C == Shadow;
      }
    // The separator under "Redo": an etched line 4 pixels down.
    Sep = Item(2);
    for (Integer X = Sep.Left + 4; X < Sep.Right - 4; ++X) {
      SepShadow += GetPixel(DC, X, Sep.Top + 4) == Shadow;
      SepLight += GetPixel(DC, X, Sep.Top + 5) == Light;
    }
    // Each shortcut begins after the first gap of 8 blank columns that follows the caption.
    for (Integer I : {0, 1, 3, 4, 5, 6, 7}) {
      TRect R = Item(I);
      Integer Gap = 0, Start = -1, CaptionEnd = -1;
      for (Integer X = R.Left + 20; X < R.Right && Start < 0; ++X) {
        bool Ink = false;
        for (Integer Y = R.Top; Y < R.Bottom && !Ink; ++Y) Ink = GetPixel(DC, X, Y) != Back;
        if (Ink && CaptionEnd >= 0 && Gap >= 8) Start = X;
        if (Ink) {
          CaptionEnd = X;
          Gap = 0;
        } else ++Gap;
      }
      Starts.push_back(Start);
    }
    ReleaseDC(W, DC);
    if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
      SaveWindowToPng(W, (String(Dir) + "/designer-edit-menu.png").c_str());
    SimulateKey(VK_ESCAPE, true);
    SimulateKey(VK_ESCAPE, false);
  });
  TrackPopupMenu(D->EditMenu->Handle(), 0, 100, 100, 0, D->Handle(), nullptr);
  EXPECT_EQ(PasteDiff, 0);
  EXPECT_EQ(CutDiff, 0);
  EXPECT_GT(PasteLight, 10);
  EXPECT_GT(PasteShadow, 10);
  EXPECT_EQ(Sep.Height(), 10);
  EXPECT_GT(SepShadow, 20);
  EXPECT_GT(SepLight, 20);
  ASSERT_EQ(Starts.size(), 7u);
  for (Integer S : Starts) {
    EXPECT_GT(S, 0);
    EXPECT_NEAR(S, Starts[0], 1);
  }
}

TEST_F(FrDesgnMenusTest, InADialogPageCtrlCAndCtrlVCopyAndPasteAndTheCloseButtonDoesNothing) {
  Open();
  EmptyClipboard();
  D->PgB4->Click();
  ASSERT_NE(D->DialogForm, nullptr);
  auto* A = Add<TfrMemoView>(1, 10, 10, 40, 20);
  Add<TfrMemoView>(1, 10, 40, 40, 20);
  D->SelectObject(A->Name);
  D->DialogForm->SetFocus();
  Application->ProcessMessages();
  auto Press = [&](Word Key) {
    SimulateKey(VK_CONTROL, true);
    SimulateKey(BYTE(Key), true);
    SimulateKey(BYTE(Key), false);
    SimulateKey(VK_CONTROL, false);
    Application->ProcessMessages();
  };
  Press('C');
  ASSERT_TRUE(frClipboard);
  EXPECT_EQ(frClipboard->Count(), 1);
  EXPECT_EQ(D->Page()->Count(), 2);
  Press('V');
  EXPECT_EQ(D->Page()->Count(), 3);
  // The stand-in's close button: the window stays.
  PostMessage(D->DialogForm->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  Application->ProcessMessages();
  ASSERT_NE(D->DialogForm, nullptr);
  EXPECT_TRUE(D->DialogForm->Visible());
  EXPECT_EQ(D->Page()->Count(), 3);
}

}  // namespace
