/*
 * Drives the picture, tag and highlight editors with no one at the screen. Each test puts a view
 * on the page, opens the designer, selects the view and sets a hook for a form class before it
 * calls the editor function. The hook plays the user: it works the form's controls and returns the
 * modal result. The test then checks the view itself, and in several cases the length of the undo
 * buffer, which tells a stored change from a dropped one.
 */
#include "reportdesigner/FR_GEdit.h"

#include <gtest/gtest.h>

#include "platform/Clipbrd.h"
#include "platform/tests/MetafileTestKit.h"
#include "reportdesigner/FR_AttrE.h"
#include "reportdesigner/FR_Expr.h"
#include "reportdesigner/FR_Hilit.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrObjEditorsTest : public FrDesgnTest {
protected:
  // Hooks stay set after a test body ends, and several capture its locals by reference, so they
  // are cleared before the base fixture's own teardown.
  void TearDown() override {
    for (const char* C : {"TfrGEditorForm", "TfrAttrEditorForm", "TfrHilightForm", "TfrExprForm"})
      SetModalFormHook(C, TModalFormHook());
    SetCommonDialogHook(nullptr);
    FrDesgnTest::TearDown();
  }
  // V has to be on the current page: the count is set to 1 without looking whether a flag matched.
  // Flags and count are in place before SelectionChanged, so whatever reacts to it sees both
  // agree.
  void SelectOnly(TfrView* V) {
    for (TfrView* W : D->Page()->Objects) W->Selected = W == V;
    SelNum = 1;
    D->SelectionChanged();
  }
  static std::unique_ptr<TBitmap> Filled(Integer W, Integer H, TColor C) {
    auto B = std::make_unique<TBitmap>();
    B->SetSize(W, H);
    B->Canvas()->Brush()->SetColor(C);
    B->Canvas()->FillRect(TRect{0, 0, W, H});
    return B;
  }
};

TEST_F(FrObjEditorsTest, ThePicturePaintsCentredWhenItFitsAndStretchedOtherwise) {
  auto* P = Add<TfrPictureView>(0, 10, 10, 100, 100);
  Open();
  SelectOnly(P);
  // 50 pixels fit the editor's box and 600 do not, so the two passes cover the centred and the
  // stretched painting.
  for (Integer Size : {50, 600}) {
    P->Picture->SetBitmap(Filled(Size, Size, clRed).get());
    COLORREF Corner = 0, Centre = 0, Beside = 0;
    Integer Undo = Integer(D->UndoBuffer.size());
    SetModalFormHook<TfrGEditorForm>([&](TCustomForm* F) {
      auto* G = static_cast<TfrGEditorForm*>(F);
      TScrollBox* Box = G->ScrollBox1;
      const Integer W = G->PB1->Width(), H = G->PB1->Height();
      Corner = cctest::pixel(Box, 2, 2);
      Centre = cctest::pixel(Box, W / 2, H / 2);
      // A centred 50-pixel picture starts at (W - 50) / 2, so this point lies two pixels left of
      // it: with W = 300 the picture starts at 125 and 123 is read.
      Beside = cctest::pixel(Box, (W - 50) / 2 - 2, H / 2);
      if (Size == 50) cctest::savePng(F, "designer-picture-editor.png");
      G->Button4Click(G->Button4);  // cleared, then cancelled
      return mrCancel;
    });
    frPictureEditor(nullptr);
    EXPECT_EQ(Centre, cctest::sys(clRed)) << Size;
    EXPECT_EQ(Corner, Size == 50 ? cctest::sys(clWindow) : cctest::sys(clRed)) << Size;
    if (Size == 50) {
      EXPECT_EQ(Beside, cctest::sys(clWindow));
    }
    // Cancel leaves the picture and the undo history alone.
    EXPECT_EQ(P->Picture->Width(), Size);
    EXPECT_EQ(Integer(D->UndoBuffer.size()), Undo);
  }
  // OK with a cleared picture empties the view's, with one undo entry.
  SetModalFormHook<TfrGEditorForm>([](TCustomForm* F) {
    auto* G = static_cast<TfrGEditorForm*>(F);
    G->Button4Click(G->Button4);
    return mrOk;
  });
  Integer Undo = Integer(D->UndoBuffer.size());
  frPictureEditor(nullptr);
  EXPECT_EQ(P->Picture->Width(), 0);
  EXPECT_EQ(Integer(D->UndoBuffer.size()), Undo + 1);
  // Contents that may not be edited open nothing.
  P->Restrictions = frrfDontEditContents;
  bool Opened = false;
  SetModalFormHook<TfrGEditorForm>([&](TCustomForm*) {
    Opened = true;
    return mrCancel;
  });
  frPictureEditor(nullptr);
  EXPECT_FALSE(Opened);
}

TEST_F(FrObjEditorsTest, ALoadedFileThatCannotBeReadLeavesTheWorkingCopy) {
  auto* P = Add<TfrPictureView>(0, 10, 10, 100, 100);
  P->Picture->SetBitmap(Filled(20, 20, clBlue).get());
  const std::string Path = testing::TempDir() + "foreign.wmf";
  {
    // The extension promises a metafile but the contents are plain text, so loading fails on what
    // the file holds, not on a missing file.
    FILE* F = std::fopen(Path.c_str(), "wb");
    std::fputs("not a metafile of ours", F);
    std::fclose(F);
  }
  Open();
  SelectOnly(P);
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    R.FileName = Path;
    return true;
  });
  String Shown;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    Shown = R.Text;
    return mrOk;
  });
  Integer Width = -1;
  SetModalFormHook<TfrGEditorForm>([&](TCustomForm* F) {
    auto* G = static_cast<TfrGEditorForm*>(F);
    G->Button3Click(G->Button3);
    Width = G->Image1->Picture()->Width();
    // OK rather than Cancel: the working copy is written back, so the last check would catch a
    // failed load that had emptied it.
    return mrOk;
  });
  frPictureEditor(nullptr);
  std::remove(Path.c_str());
  EXPECT_FALSE(Shown.empty());
  EXPECT_EQ(Width, 20);
  EXPECT_EQ(P->Picture->Width(), 20);
}

// Ctrl+V with a metafile on the clipboard, offered in its format alone: the editor shows it and OK
// gives the view its bytes as they came, as a loaded file's are kept.
TEST_F(FrObjEditorsTest, PastingAnEnhancedOrWindowsMetafileKeepsItsBytesAndShowsIt) {
  using metafiletest::Kind;
  auto* P = Add<TfrPictureView>(0, 10, 10, 100, 100);
  Open();
  SelectOnly(P);
  for (Kind K : {Kind::Enhanced, Kind::Placeable, Kind::Bare}) {
    SCOPED_TRACE(metafiletest::Name(K));
    const std::string Bytes = metafiletest::Sample(K);
    // Placeable and bare samples both go on as CF_METAFILEPICT; what tells them apart is their
    // bytes, compared at the end.
    const Word Format = K == Kind::Enhanced ? CF_ENHMETAFILE : CF_METAFILEPICT;
    Clipboard()->SetBuffer(Format, Bytes.data(), Integer(Bytes.size()));
    ASSERT_EQ(Clipboard()->FormatCount(), 1);
    COLORREF Rectangle = 0, Corner = 0;
    SetModalFormHook<TfrGEditorForm>([&](TCustomForm* F) {
      auto* G = static_cast<TfrGEditorForm*>(F);
      // The keys are simulated, not passed to a handler, so the form is brought to the front
      // first. ProcessMessages then lets the paste be handled before the pixels are read.
      SetForegroundWindow(G->Handle());
      SimulateKey(VK_CONTROL, true);
      SimulateKey('V', true);
      SimulateKey('V', false);
      SimulateKey(VK_CONTROL, false);
      Application->ProcessMessages();
      // Smaller than the box: centred at its own size.
      const Integer L = (G->PB1->Width() - metafiletest::kWidth) / 2, T = (G->PB1->Height() - metafiletest::kHeight) / 2;
      Rectangle = cctest::pixel(G->ScrollBox1, L + metafiletest::kRectangle.X, T + metafiletest::kRectangle.Y);
      Corner = cctest::pixel(G->ScrollBox1, 2, 2);
      if (K == Kind::Enhanced) cctest::savePng(F, "designer-picture-editor-metafile.png");
      return mrOk;
    });
    frPictureEditor(nullptr);
    EXPECT_EQ(Rectangle & 0xFFFFFF, metafiletest::kRectangle.Color);
    EXPECT_EQ(Corner, cctest::sys(clWindow));
    auto* M = dynamic_cast<TMetafile*>(P->Picture->Graphic());
    ASSERT_NE(M, nullptr);
    TStringStream Saved{String()};
    M->SaveToStream(&Saved);
    EXPECT_EQ(Saved.DataString(), Bytes);
    EXPECT_EQ(M->Enhanced(), K == Kind::Enhanced);
  }
  Clipboard()->Clear();
}

TEST_F(FrObjEditorsTest, TheTagEditorWritesOnlyOnOk) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 100, 20);
  M->Tag = "old";
  Open();
  SelectOnly(M);
  // This form opens from inside the other one: the button click in the hook below starts the
  // expression builder, and this hook answers it with [X].
  SetModalFormHook<TfrExprForm>([](TCustomForm* F) {
    static_cast<TfrExprForm*>(F)->ExprMemo->SetText("[X]");
    return mrOk;
  });
  // Cancel has to come first: both passes expect the editor to open on "old", and the OK pass
  // overwrites it.
  for (TModalResult Answer : {mrCancel, mrOk}) {
    SetModalFormHook<TfrAttrEditorForm>([&](TCustomForm* F) {
      auto* A = static_cast<TfrAttrEditorForm*>(F);
      EXPECT_EQ(A->Edit1->Text(), "old");
      A->Edit1->SetText("");
      A->Edit1->Button()->Click();  // the builder's expression goes in
      return Answer;
    });
    Integer Undo = Integer(D->UndoBuffer.size());
    frTagEditor(nullptr);
    if (Answer == mrCancel) {
      EXPECT_EQ(M->Tag, "old");
      EXPECT_EQ(Integer(D->UndoBuffer.size()), Undo);
    } else {
      EXPECT_EQ(M->Tag, "[X]");
      EXPECT_EQ(Integer(D->UndoBuffer.size()), Undo + 1);
    }
  }
}

TEST_F(FrObjEditorsTest, TheHighlightEditorStoresConditionColoursAndStyle) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 100, 20);
  Open();
  SelectOnly(M);
  Integer Undo = Integer(D->UndoBuffer.size());
  SetModalFormHook<TfrHilightForm>([](TCustomForm* F) {
    auto* H = static_cast<TfrHilightForm*>(F);
    H->Edit1->SetText("Value > 0");
    // The same answer serves both colour buttons, so green reaches the font colour through
    // SpeedButton1 and the fill through SpeedButton2.
    SetCommonDialogHook([](TCommonDialogRequest& R) {
      R.Color = clGreen;
      return true;
    });
    H->SpeedButton1Click(H->SpeedButton1);
    H->RB2->SetChecked(true);
    // RBClick is called by hand after the check mark is set, so the fill button's state is settled
    // before it is tested, whatever SetChecked itself raises.
    H->RBClick(H->RB2);
    EXPECT_TRUE(H->SpeedButton2->Enabled());
    H->SpeedButton2Click(H->SpeedButton2);
    EXPECT_EQ(H->FillColor, clGreen);
    // Transparent after a fill was picked stores no fill.
    H->RB1->SetChecked(true);
    H->RBClick(H->RB1);
    EXPECT_FALSE(H->SpeedButton2->Enabled());
    H->CB1->SetChecked(true);
    H->CB3->SetChecked(true);
    return mrOk;
  });
  frHighlightEditor(nullptr);
  EXPECT_EQ(M->HighlightStr, "Value > 0");
  EXPECT_EQ(M->Highlight.FontColor, clGreen);
  EXPECT_EQ(M->Highlight.FillColor, clTransparentFill);
  // CB1 and CB3 together give 6; the sum alone does not show which box sets which bit.
  EXPECT_EQ(M->Highlight.FontStyle, 2 | 4);
  EXPECT_EQ(Integer(D->UndoBuffer.size()), Undo + 1);
  // A fill other than none opens with "Other" checked.
  M->Highlight.FillColor = clYellow;
  bool Other = false;
  SetModalFormHook<TfrHilightForm>([&](TCustomForm* F) {
    Other = static_cast<TfrHilightForm*>(F)->RB2->Checked();
    return mrCancel;
  });
  frHighlightEditor(nullptr);
  EXPECT_TRUE(Other);
}

}  // namespace
