/*
 * Exercises docking toolbars: stacking in rows, dragging, floating, separators, and storing
 * toolbar and form places in the registry. MakeDock and MakeBar build the controls, with the form
 * as owner and the dock as the toolbar's parent, and DragGrip moves a toolbar as a user would.
 * AdjustBounds has to run after bounds or contents are changed by hand, since it recomputes rows
 * and sizes. The registry is redirected to a temporary directory, so stored settings do not pass
 * from one test to the next. A horizontal toolbar row is 26 high and a dock adds one pixel, which
 * explains heights such as 27, 53 and 79.
 */
#include "report/FR_Dock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/Registry.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "report/FR_Color.h"
#include "report/FR_Ctrls.h"

namespace {

using cctest::sys;

class FrDockTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The process id keeps test programs running at the same time out of each other's registry.
    Dir = std::filesystem::temp_directory_path() / ("frdock-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    SetRegistryDirectory(Dir.string());
    ResetRegistry();
  }
  void TearDown() override {
    // The controls go first and the directory last, after everything that might still use the
    // registry in it.
    ControlsTest::TearDown();
    ResetRegistry();
    std::filesystem::remove_all(Dir);
  }
  // A bordered form (the float windows belong to a real one).
  TForm* Window(int W = 500, int H = 300) {
    auto* F = form(W, H, 40, 40);
    F->SetName("TestForm");
    return F;
  }
  static TfrDock* MakeDock(TForm* F, const char* Name, TAlign A) {
    auto* D = new TfrDock(F);
    D->SetName(Name);
    D->SetParent(F);
    D->SetAlign(A);
    // Sizes the still empty dock, which shrinks to a single pixel.
    D->AdjustBounds();
    return D;
  }
  // A toolbar of N flat buttons (22 wide) added to the dock's inner row.
  static TfrToolBar* MakeBar(TForm* F, TfrDock* D, const char* Name, Integer Buttons) {
    auto* T = new TfrToolBar(F);
    T->SetName(Name);
    T->SetCaption(Name);
    T->SetParent(D);
    for (Integer I = 0; I < Buttons; ++I) {
      auto* B = new TfrTBButton(F);
      // Rising Left values, 100, 130, 160 and so on, fix the order of the buttons before alignment
      // gives them their real places.
      B->SetLeft(100 + I * 30);
      B->SetParent(T);
    }
    T->AddToDock(D);
    return T;
  }
  // Drags the toolbar's grip by (DX, DY) in steps.
  static void DragGrip(TfrToolBar* T, Integer DX, Integer DY) {
    // Taken once, in screen coordinates: the grip moves with the toolbar during the drag, so
    // converting again later would shift the target.
    TPoint P = T->DragBox()->ClientToScreen({5, 5});
    cctest::press(P, true);
    cctest::moveTo({P.X + DX, P.Y + DY});
    cctest::press({P.X + DX, P.Y + DY}, false);
  }
  std::filesystem::path Dir;
};

TEST_F(FrDockTest, ToolbarsStackInRowsAndEmptyRowsClose) {
  auto* F = Window();
  auto* D = MakeDock(F, "frDock1", alTop);
  EXPECT_EQ(D->Height(), 1);
  auto* A = MakeBar(F, D, "A", 3);
  auto* B = MakeBar(F, D, "B", 2);
  auto* C = MakeBar(F, D, "C", 1);
  // Three rows: 3 * 26 + 1.
  EXPECT_EQ(D->Height(), 79);
  EXPECT_EQ(A->Top(), 0);
  EXPECT_EQ(B->Top(), 26);
  EXPECT_EQ(C->Top(), 52);
  // Grip 11 + three buttons + 4.
  EXPECT_EQ(A->Width(), 11 + 66 + 4);
  EXPECT_EQ(A->Height(), 26);
  delete B;
  EXPECT_EQ(D->Height(), 53);
  EXPECT_EQ(C->Top(), 26);
  A->SetIsVisible(false);
  // A hidden toolbar takes no row, so C moves up to the top and one row remains.
  EXPECT_EQ(D->Height(), 27);
  EXPECT_EQ(C->Top(), 0);
}

TEST_F(FrDockTest, BottomDockKeepsItsOuterEdge) {
  auto* F = Window();
  auto* D = MakeDock(F, "frDock3", alBottom);
  auto* A = MakeBar(F, D, "A", 2);
  auto* B = MakeBar(F, D, "B", 2);
  Application->ProcessMessages();
  EXPECT_EQ(D->Height(), 53);
  EXPECT_EQ(D->Top() + D->Height(), F->ClientHeight());
  // The first toolbar stays at the border, the new row is above it.
  EXPECT_GT(A->Top(), B->Top());
  // The dock's extra pixel is on the inner side here, so A covers 27 to 53, and 1 to 27 once B is
  // gone.
  EXPECT_EQ(A->Top() + A->Height(), 53);
  delete B;
  EXPECT_EQ(D->Height(), 27);
  EXPECT_EQ(A->Top() + A->Height(), 27);
}

TEST_F(FrDockTest, DraggedPastTheStartFloatsOnlyBeyondTwentyPixels) {
  struct Case {
    Integer DX;
    bool CanFloat, Floats;
  } Cases[] = {{-20, true, false}, {-21, true, true}, {-21, false, false}, {-60, false, false}};
  for (const auto& K : Cases) {
    auto* F = Window();
    F->Show();
    auto* D = MakeDock(F, "frDock1", alTop);
    auto* T = MakeBar(F, D, "Text", 3);
    T->SetCanFloat(K.CanFloat);
    Application->ProcessMessages();
    DragGrip(T, K.DX, 0);
    EXPECT_EQ(T->IsFloat(), K.Floats) << K.DX << " " << K.CanFloat;
    if (!K.Floats) {
      EXPECT_EQ(T->Parent(), D);
      EXPECT_EQ(T->Left(), 0);
    } else {
      ASSERT_NE(T->FloatWindow(), nullptr);
      EXPECT_EQ(T->Parent(), T->FloatWindow());
      EXPECT_TRUE(T->FloatWindow()->Visible());
      // The toolbar has left for its float window, so the dock is empty again.
      EXPECT_EQ(D->Height(), 1);
    }
    delete F;
    // The form has just been deleted by hand, so the fixture's record of it is dropped before the
    // next round makes a new one.
    owned.clear();
  }
}

TEST_F(FrDockTest, DragAlongTheRowIsPushedOffItsNeighbour) {
  auto* F = Window();
  F->Show();
  auto* D = MakeDock(F, "frDock1", alTop);
  auto* A = MakeBar(F, D, "A", 2);
  auto* B = MakeBar(F, D, "B", 2);
  // Puts B into the first row beside A; the following AdjustBounds closes the row it left.
  B->SetBounds(200, 0, B->Width(), B->Height());
  D->AdjustBounds();
  ASSERT_EQ(D->Height(), 27);
  // A dragged right onto B stops at B's start.
  DragGrip(A, 150, 0);
  // A is 11 + 2 * 22 + 4 = 59 wide. Moved by 150 it would reach 209 and overlap B, so it is pushed
  // back to start at 141.
  EXPECT_EQ(A->Left() + A->Width(), 200);
  EXPECT_EQ(A->Top(), 0);
  // Dragged a row down it opens a second row.
  DragGrip(A, 0, 30);
  EXPECT_EQ(A->Top(), 26);
  EXPECT_EQ(D->Height(), 53);
  EXPECT_FALSE(A->IsFloat());
}

TEST_F(FrDockTest, FloatingToolbarDocksWhereItsOrientationAllows) {
  auto* F = Window(500, 400);
  F->Show();
  auto* Top = MakeDock(F, "frDock1", alTop);
  auto* Left = MakeDock(F, "frDock2", alLeft);
  // Holds one row of the top dock open while the other toolbar floats, and shows later that
  // docking does not displace it.
  auto* Keep = MakeBar(F, Top, "Keep", 2);
  auto* T = MakeBar(F, Top, "Text", 3);
  T->SetOrientation(toHorzOnly);
  T->FloatTo(F->Left() + 200, F->Top() + 200);
  ASSERT_TRUE(T->IsFloat());
  EXPECT_EQ(T->FloatWindow()->ClientWidth(), T->Width());
  EXPECT_EQ(Top->Height(), 27);
  Application->ProcessMessages();
  auto DragWindow = [&](TPoint To) {
    // By the caption, which drags like the client area.
    TRect WR;
    GetWindowRect(T->FloatWindow()->Handle(), &WR);
    TPoint P{WR.Left + 20, WR.Top + 5};
    // The window reports its caption as client area, so a press there arrives as an ordinary mouse
    // message and starts the toolbar's own drag. A failed assertion leaves only this lambda, not
    // the test.
    ASSERT_EQ(SendMessage(T->FloatWindow()->Handle(), WM_NCHITTEST, 0, MAKELPARAM(P.X, P.Y)), HTCLIENT);
    cctest::press(P, true);
    // A stop halfway makes the drag arrive as more than one move.
    cctest::moveTo({(P.X + To.X) / 2, (P.Y + To.Y) / 2});
    cctest::moveTo(To);
    cctest::press(To, false);
  };
  DragWindow(Left->ClientToScreen({5, 150}));
  // The left dock would need a vertical toolbar, which toHorzOnly refuses, so the drop leaves it
  // floating and just ends the drag.
  EXPECT_TRUE(T->IsFloat());
  EXPECT_FALSE(T->FloatWindow()->Dragging());
  DragWindow(Top->ClientToScreen({150, 10}));
  EXPECT_FALSE(T->IsFloat());
  EXPECT_EQ(T->Parent(), Top);
  // The toolbar gets a new row under Keep instead of sharing the first one.
  EXPECT_EQ(T->Top(), 26);
  EXPECT_EQ(Top->Height(), 53);
  EXPECT_EQ(Keep->Top(), 0);
  Application->ProcessMessages();  // the released float window goes
}

TEST_F(FrDockTest, SeparatorTurnsWithTheToolbar) {
  auto* F = Window();
  F->Show();
  auto* Left = MakeDock(F, "frDock2", alLeft);
  auto* Top = MakeDock(F, "frDock1", alTop);
  auto* V = MakeBar(F, Left, "V", 1);
  auto* H = MakeBar(F, Top, "H", 1);
  auto* SV = new TfrTBSeparator(F);
  SV->SetParent(V);
  auto* SH = new TfrTBSeparator(F);
  SH->SetParent(H);
  // The separators were added after the toolbars were laid out, so their alignment is settled only
  // by this call.
  V->AdjustBounds();
  H->AdjustBounds();
  EXPECT_EQ(SV->Align(), alTop);
  EXPECT_EQ(SH->Align(), alLeft);
  EXPECT_EQ(V->Width(), 26);
  auto Lines = [](TfrTBSeparator* S) {
    HDC Rec = CreateRecordingDC();
    // The recording context goes in as the paint message's WPARAM, so the drawing calls can be
    // read back as text instead of pixels.
    S->Perform(WM_PAINT, WPARAM(Rec), 0);
    std::vector<String> L;
    for (const String& X : GetDCRecording(Rec))
      if (X.rfind("MoveToEx", 0) == 0 || X.rfind("LineTo", 0) == 0) L.push_back(X);
    DeleteDC(Rec);
    // The last two lines drawn (the fill may move the pen first).
    if (L.size() > 4) L.erase(L.begin(), L.end() - 4);
    return L;
  };
  Integer W = SV->Width(), Hh = SV->Height();
  // In a vertical toolbar the two lines run across, side by side at the middle of the height and
  // two pixels short of each edge. In the horizontal one below, width and height change roles.
  EXPECT_EQ(Lines(SV), (std::vector<String>{Format("MoveToEx(2,%d)", {Hh / 2 - 1}), Format("LineTo(%d,%d)", {W - 2, Hh / 2 - 1}),
                                            Format("MoveToEx(2,%d)", {Hh / 2}), Format("LineTo(%d,%d)", {W - 2, Hh / 2})}));
  W = SH->Width();
  Hh = SH->Height();
  EXPECT_EQ(Lines(SH), (std::vector<String>{Format("MoveToEx(%d,2)", {W / 2 - 1}), Format("LineTo(%d,%d)", {W / 2 - 1, Hh - 2}),
                                            Format("MoveToEx(%d,2)", {W / 2}), Format("LineTo(%d,%d)", {W / 2, Hh - 2})}));
  // Shadow above highlight on the screen.
  TPoint P = SV->ClientToScreen({SV->Width() / 2, SV->Height() / 2 - 1});
  // The pixel is read through the toolbar's window, so the point is converted from the separator
  // to the screen and on to V.
  P = V->ScreenToClient(P);
  EXPECT_EQ(cctest::pixel(V, P.X, P.Y), sys(clBtnShadow));
  EXPECT_EQ(cctest::pixel(V, P.X, P.Y + 1), sys(clBtnHighlight));
}

TEST_F(FrDockTest, ToolbarSettingsComeBack) {
  {
    auto* F = Window();
    auto* D1 = MakeDock(F, "frDock1", alTop);
    MakeDock(F, "frDock2", alLeft);
    auto* T = MakeBar(F, D1, "Text", 0);
    auto* Fill = new TfrTBPanel(F);
    Fill->SetParent(T);
    // 11 for the grip, 185 for the panel and 4 more give the width of 200 checked below.
    Fill->SetWidth(185);
    auto* Other = MakeBar(F, D1, "Other", 2);
    T->AdjustBounds();
    // The second row starts at 26. Other is put into the first row, so that no empty row above
    // makes this one move up.
    T->SetBounds(30, 26, T->Width(), T->Height());
    Other->SetBounds(0, 0, Other->Width(), Other->Height());
    D1->AdjustBounds();
    ASSERT_EQ(T->BoundsRect(), (TRect{30, 26, 230, 52}));
    WriteToolBarSettings(T);
    Other->FloatTo(300, 300);
    // Written while floating, so its entry has a position but no dock name.
    WriteToolBarSettings(Other);
    delete F;
    owned.clear();
  }
  {
    TRegIniFile Ini("Software\\Corvane");
    const String S = "ToolBar\\Text";
    EXPECT_EQ(Ini.ReadString(S, "DockName", ""), "frDock1");
    EXPECT_EQ(Ini.ReadInteger(S, "XPosition", -1), 30);
    EXPECT_EQ(Ini.ReadInteger(S, "YPosition", -1), 26);
    EXPECT_EQ(Ini.ReadInteger(S, "Width", -1), 200);
    EXPECT_EQ(Ini.ReadInteger(S, "Height", -1), 26);
    // The defaults here are the opposite of the expected values, so a missing entry fails the
    // check rather than passing by luck.
    EXPECT_FALSE(Ini.ReadBool(S, "isFloat", true));
    EXPECT_TRUE(Ini.ReadBool(S, "isVisible", false));
    std::vector<String> Other = Ini.SectionIdents("ToolBar\\Other");
    EXPECT_EQ(std::count(Other.begin(), Other.end(), "DockName"), 0);
    EXPECT_EQ(std::count(Other.begin(), Other.end(), "XPosition"), 1);
    EXPECT_TRUE(Ini.ReadBool("ToolBar\\Other", "isFloat", false));
  }
  // A fresh form with the toolbar designed in another dock.
  auto* F = Window();
  auto* D1 = MakeDock(F, "frDock1", alTop);
  auto* D2 = MakeDock(F, "frDock2", alBottom);
  auto* Keep = MakeBar(F, D1, "Keep", 2);
  auto* T = MakeBar(F, D2, "Text", 0);
  auto* Fill = new TfrTBPanel(F);
  Fill->SetParent(T);
  Fill->SetWidth(185);
  T->AdjustBounds();
  ReadToolBarSettings(T);
  // The stored dock name wins over the dock the toolbar was created in, and the bottom dock closes
  // once it has left.
  EXPECT_EQ(T->Parent(), D1);
  EXPECT_EQ(T->BoundsRect(), (TRect{30, 26, 230, 52}));
  EXPECT_TRUE(T->Visible());
  EXPECT_EQ(Keep->Top(), 0);
  EXPECT_EQ(D2->Height(), 1);
  // A stored dock name that names no dock leaves it where it is.
  {
    TRegIniFile Ini("Software\\Corvane");
    // "Keep" exists on the form but is a toolbar, not a dock.
    Ini.WriteString("ToolBar\\Text", "DockName", "Keep");
    Ini.WriteInteger("ToolBar\\Text", "XPosition", 60);
  }
  ReadToolBarSettings(T);
  EXPECT_EQ(T->Parent(), D1);
  // With no usable dock the stored position is ignored as well: it stays at 30 instead of going to
  // 60.
  EXPECT_EQ(T->Left(), 30);
}

TEST_F(FrDockTest, FormSettings) {
  auto* F = Window(400, 300);
  F->SetBorderStyle(bsSizeable);
  F->SetBounds(10, 20, 400, 300);
  // Nothing is stored yet, so reading must leave the form as it is.
  ReadFormSettings(F);
  EXPECT_EQ(F->BoundsRect(), (TRect{10, 20, 410, 320}));
  EXPECT_EQ(F->WindowState(), wsNormal);
  F->SetBounds(15, 25, 350, 250);
  WriteFormSettings(F);
  TRegIniFile Ini("Software\\Corvane");
  // The key uses the form's class, not its name, so forms of one class share an entry.
  EXPECT_FALSE(Ini.ReadBool("Form\\TForm", "Maximized", true));
  F->SetBounds(0, 0, 100, 100);
  ReadFormSettings(F);
  EXPECT_EQ(F->BoundsRect(), (TRect{15, 25, 365, 275}));
  // A place beyond the work area (a larger screen's) is brought into it, a size larger than it cut to it.
  const TRect Area = GetWorkArea();
  struct Case {
    TRect Stored, Read;
  };
  // A 200 x 100 form stored at Right - 50 keeps its size and moves left to Right - 200; one stored
  // at Left - 300 moves right to Left. The last is larger than the area in both directions and
  // becomes the area itself.
  for (const Case& C : {Case{{Area.Right - 50, Area.Bottom + 10, Area.Right + 150, Area.Bottom + 110},
                             {Area.Right - 200, Area.Bottom - 100, Area.Right, Area.Bottom}},
                        Case{{Area.Left - 300, Area.Top - 20, Area.Left - 100, Area.Top + 80},
                             {Area.Left, Area.Top, Area.Left + 200, Area.Top + 100}},
                        Case{{Area.Left + 40, Area.Top, Area.Right + 500, Area.Bottom + 500}, Area}}) {
    F->SetBoundsRect(C.Stored);
    WriteFormSettings(F);
    // Small bounds first, so that a read that did nothing would be noticed.
    F->SetBounds(0, 0, 100, 100);
    ReadFormSettings(F);
    EXPECT_EQ(F->BoundsRect(), C.Read);
  }
}

// The widgets together, rendered for a look.
TEST_F(FrDockTest, ToolbarFormRendersToPng) {
  auto* F = form(520, 320, 40, 40);
  F->SetName("RenderForm");
  F->SetColor(clAppWorkSpace);
  auto* Top = MakeDock(F, "frDock1", alTop);
  auto* Left = MakeDock(F, "frDock2", alLeft);
  auto Glyph = [](TBitmap& B, TColor C, bool Ring) {
    B.SetSize(16, 16);
    B.Canvas()->Brush()->SetColor(clOlive);
    B.Canvas()->FillRect(TRect{0, 0, 16, 16});
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->Pen()->SetColor(clBlack);
    if (Ring) B.Canvas()->Ellipse(2, 2, 14, 14);
    else B.Canvas()->Rectangle(3, 3, 13, 13);
  };
  TColor Colours[] = {clRed, clBlue, clGreen, clYellow, clFuchsia, clTeal};
  auto Fill = [&](TfrToolBar* T, Integer N, bool Separators) {
    for (Integer I = 0; I < N; ++I) {
      if (Separators && I == 2) {
        auto* S = new TfrTBSeparator(F);
        // For I = 2 this gives 155, between the second button at 130 and the third at 160, so the
        // separator lands between them.
        S->SetLeft(100 + I * 30 - 5);
        S->SetParent(T);
      }
      auto* B = new TfrTBButton(F);
      B->SetLeft(100 + I * 30);
      // Top rises in step with Left, so the order also holds in the vertical toolbar of the left
      // dock.
      B->SetTop(100 + I * 30);
      TBitmap G;
      Glyph(G, Colours[I % 6], I % 2 == 0);
      B->SetGlyph(&G);
      B->SetParent(T);
    }
    T->AdjustBounds();
  };
  auto* T1 = MakeBar(F, Top, "Standard", 0);
  Fill(T1, 6, true);
  auto* T2 = MakeBar(F, Top, "Format", 0);
  Fill(T2, 5, true);
  auto* T3 = MakeBar(F, Left, "Objects", 0);
  Fill(T3, 4, true);
  auto* Floating = MakeBar(F, Top, "Align", 0);
  Fill(Floating, 3, false);
  // One button down in a group, one disabled.
  auto* Grouped = static_cast<TfrTBButton*>(T1->Controls(T1->ControlCount() - 1));
  Grouped->SetGroupIndex(1);
  Grouped->SetDown(true);
  static_cast<TfrTBButton*>(T2->Controls(T2->ControlCount() - 1))->SetEnabled(false);
  F->Show();
  Floating->FloatTo(F->Left() + 300, F->Top() + 180);
  auto* Sel = new TColorSelector(F);
  Sel->SetParent(F);
  Sel->SetBounds(120, 120, 96, 132);
  Sel->SetColor(clRed);
  Application->ProcessMessages();
  // The pointer over the first button of the first toolbar.
  TControl* Hot = T1->Controls(1);
  cctest::moveTo(Hot->ClientToScreen({5, 5}));
  Application->ProcessMessages();
  // Standard and Format fill two rows; the floating toolbar no longer takes one.
  EXPECT_EQ(Top->Height(), 53);
  EXPECT_EQ(T3->Width(), 26);
  cctest::savePng(F, "report-toolbars.png");
  // The float window is saved separately, and only if this variable names a directory, which is
  // not created here.
  if (const char* Dir = std::getenv("VELTRANE_PNG_DIR")) {
    std::string Path = std::string(Dir) + "/report-toolbars-float.png";
    SaveWindowToPng(Floating->FloatWindow()->Handle(), Path.c_str());
  }
  // The red square of the selector is pressed: dithered around the square.
  EXPECT_TRUE(Sel->Button(10)->Down());
}

}  // namespace
