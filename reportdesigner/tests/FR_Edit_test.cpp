/*
 * Runs the text editor window on objects of a report page and checks what it shows, what OK writes
 * back and what cancelling leaves alone. The editor works on the designer's selection, so a test
 * adds its object, opens the designer and selects the object before the editor starts. The
 * callback that plays the user copies what it sees into locals, which are checked once the window
 * has closed. The last test goes through the designer's own choice of editor instead.
 */
#include "reportdesigner/FR_Edit.h"

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "report/FR_Dock.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrEditTest : public FrDesgnTest {
protected:
  // Opens the editor on the selected object; Answer acts in it and gives the button to press.
  void Edit(std::function<TModalResult(TfrEditorForm*)> Answer) {
    // The hook holds its own copy of Answer, but locals that an answer captures by reference must
    // live until the window has closed.
    SetModalFormHook<TfrEditorForm>([Answer](TCustomForm* F) { return Answer(static_cast<TfrEditorForm*>(F)); });
    frMemoEditor(nullptr);
  }
  // The selection is kept in three places, the flags of the objects, SelNum and LastSelected, and
  // they have to agree. V must be on the current page, or SelNum would count an object that no
  // flag marks.
  void SelectOnly(TfrView* V) {
    for (TfrView* W : D->Page()->Objects) W->Selected = W == V;
    SelNum = 1;
    LastSelected = V;
  }
};

TEST_F(FrEditTest, AnEmptyScriptOpensWithTheTemplateAndStaysEmpty) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 96, 18);
  M->Memo->Add("Total");
  M->Font->SetName("Courier New");
  Open();
  SelectOnly(M);
  std::vector<String> Script;
  String TextFont, ScriptFont;
  Integer TextSize = 0;
  Edit([&](TfrEditorForm* F) {
    for (Integer I = 0; I < F->M2->Lines()->Count(); ++I) Script.push_back(F->M2->Lines()->Strings(I));
    TextFont = F->M1->Font()->Name();
    TextSize = F->M1->Font()->Size();
    ScriptFont = F->M2->Font()->Name() + " " + IntToStr(F->M2->Font()->Size());
    EXPECT_TRUE(F->ScriptBtn->Down());
    EXPECT_TRUE(F->ScriptPanel->Visible());
    F->OkBtn->Click();
    // The click on OK has already set the result; mrNone leaves it as it is.
    return mrNone;
  });
  EXPECT_EQ(Script, (std::vector<String>{"begin", "  ", "end"}));
  EXPECT_EQ(TextFont, "Courier New");  // the object's font, at size 10
  EXPECT_EQ(TextSize, 10);
  EXPECT_EQ(ScriptFont, "Courier New 10");
  // The template was shown but not changed, so OK must not store its three lines as a script.
  EXPECT_EQ(M->Script->Count(), 0);
  EXPECT_EQ(M->Memo->Strings(0), "Total");
  // OK records an undo entry even though neither text was changed.
  EXPECT_EQ(D->UndoBuffer.back().Action, acEdit);
}

TEST_F(FrEditTest, AScriptErrorKeepsTheWindowOpenWithTheCaretOnIt) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 96, 18);
  M->Script->Add("begin");
  M->Script->Add("  a := 1;");
  M->Script->Add("  b := ;");
  M->Script->Add("end");
  // This restriction locks the memo alone; the script stays editable, so its error can still be
  // met.
  M->Restrictions = frrfDontEditMemo;
  Open();
  SelectOnly(M);
  String Error;
  Integer Caret = -1;
  // Each flag starts as the opposite of what is expected, so a callback that did not run fails the
  // test. From here on the name Open means this local and no longer the fixture's method.
  bool Open = false, TextReadOnly = false, ScriptReadOnly = true;
  Edit([&](TfrEditorForm* F) {
    TextReadOnly = F->M1->ReadOnly();
    ScriptReadOnly = F->M2->ReadOnly();
    F->M1->SetText("changed");
    F->OkBtnClick(F->OkBtn);
    // A result still at mrNone after the OK handler means that the window refused to close.
    Open = F->ModalResult() == mrNone;
    Error = F->ErrorPanel->Visible() ? F->ErrorPanel->Caption() : String();
    Caret = F->M2->SelStart();
    return mrCancel;
  });
  EXPECT_TRUE(Open);
  EXPECT_TRUE(TextReadOnly);
  EXPECT_FALSE(ScriptReadOnly);
  ASSERT_EQ(Error.compare(0, 6, " Line "), 0) << Error;
  // "Line n/c": the caret sits after the first c - 1 characters of line n.
  Integer Line = StrToInt(Error.substr(6, Error.find('/') - 6));
  Integer Col = StrToInt(Error.substr(Error.find('/') + 1, Error.find(':') - Error.find('/') - 1));
  EXPECT_EQ(Line, 3);
  // Each line before the error counts its text and two characters for the line break: 5 + 2 and 9
  // + 2 make 18, so column 8 would put the caret at 25.
  Integer Want = Integer(String("begin").size() + 2 + String("  a := 1;").size() + 2) + Col - 1;
  EXPECT_EQ(Caret, Want);
  // Cancel left the object as it was.
  EXPECT_EQ(M->Memo->Count(), 0);
  EXPECT_EQ(M->Script->Count(), 4);
}

TEST_F(FrEditTest, ADialogControlShowsOnlyItsScriptAndEscapeKeepsIt) {
  auto* C = new TfrControl;
  C->SetBounds(10, 10, 80, 24);
  (*Report->Pages)[0]->Add(C);
  C->CreateUniqueName();
  C->Script->Add("begin");
  C->Script->Add("end");
  Open();
  SelectOnly(C);
  bool MemoShown = true, ScriptShown = false, StaysDown = false;
  TModalResult AfterEscape = mrNone;
  Edit([&](TfrEditorForm* F) {
    MemoShown = F->MemoPanel->Visible();
    ScriptShown = F->ScriptPanel->Visible();
    // Pressing the script button up cannot hide the only thing shown.
    F->ScriptBtn->Click();
    StaysDown = F->ScriptBtn->Down() && F->ScriptPanel->Visible();
    // A changed script makes the test of Escape real: two lines afterwards, not three, show that
    // the edit was dropped.
    F->M2->SetText("begin\r\n  x := 1;\r\nend");
    // The key handler takes the key by reference, so it needs a variable.
    Word Esc = VK_ESCAPE;
    F->M2->OnKeyDown(F->M2, Esc, TShiftState{});
    AfterEscape = F->ModalResult();
    return mrNone;
  });
  EXPECT_FALSE(MemoShown);
  EXPECT_TRUE(ScriptShown);
  EXPECT_TRUE(StaysDown);
  EXPECT_EQ(AfterEscape, mrCancel);
  ASSERT_EQ(C->Script->Count(), 2);
  EXPECT_EQ(C->Script->Strings(1), "end");
}

TEST_F(FrEditTest, FontsComeFromTheDesignersSettings) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 96, 18);
  Open();
  {
    TRegistry R;
    ASSERT_TRUE(R.OpenKey(frDesignerRegRoot + "\\Form\\" + D->Name(), true));
    // With this off, the text takes the stored font instead of the object's own. No script size is
    // stored, which is why the script is expected at 10.
    R.WriteBool("UseDefaultFont", false);
    R.WriteString("TextFontName", "Times New Roman");
    R.WriteInteger("TextFontSize", 14);
    R.WriteString("ScriptFontName", "Arial");
  }
  SelectOnly(M);
  String Fonts;
  Edit([&](TfrEditorForm* F) {
    Fonts = F->M1->Font()->Name() + " " + IntToStr(F->M1->Font()->Size()) + ", " + F->M2->Font()->Name() + " " +
            IntToStr(F->M2->Font()->Size());
    return mrCancel;
  });
  TRegistry R;
  // The key goes before the check so that these fonts do not reach later tests.
  R.DeleteKey(frDesignerRegRoot + "\\Form\\" + D->Name());
  EXPECT_EQ(Fonts, "Times New Roman 14, Arial 10");
}

// A size nobody could read or fit on a line falls back to 10 rather than reaching the editor.
TEST_F(FrEditTest, StoredFontSizesOutOfReachFallBack) {
  auto* M = Add<TfrMemoView>(0, 10, 10, 96, 18);
  Open();
  // Sizes may be stored as text or as an integer, and both kinds are tried. "14" and 16 are kept,
  // while zero, negative, huge, empty and non-numeric values give 10.
  const struct {
    const char* Stored;  // nullptr: a registry integer of Number
    Integer Number;
    Integer Shown;
  } Cases[] = {{"14", 0, 14}, {"0", 0, 10}, {"-12", 0, 10}, {"2147483647", 0, 10}, {"twelve", 0, 10},
               {"", 0, 10},   {nullptr, 0, 10}, {nullptr, -8, 10}, {nullptr, 100000, 10}, {nullptr, 16, 16}};
  for (const auto& C : Cases) {
    {
      // The block closes the registry key before the editor reads it.
      TRegistry R;
      ASSERT_TRUE(R.OpenKey(frDesignerRegRoot + "\\Form\\" + D->Name(), true));
      R.WriteBool("UseDefaultFont", false);
      for (const char* Name : {"TextFontSize", "ScriptFontSize"})
        if (C.Stored) R.WriteString(Name, C.Stored);
        else R.WriteInteger(Name, C.Number);
    }
    SelectOnly(M);
    Integer Text = 0, Script = 0;
    Edit([&](TfrEditorForm* F) {
      Text = F->M1->Font()->Size();
      Script = F->M2->Font()->Size();
      return mrCancel;
    });
    const String Case = C.Stored ? String(C.Stored) : IntToStr(C.Number);
    EXPECT_EQ(Text, C.Shown) << Case;
    EXPECT_EQ(Script, C.Shown) << Case;
  }
  TRegistry R;
  R.DeleteKey(frDesignerRegRoot + "\\Form\\" + D->Name());
}

TEST_F(FrEditTest, DoubleClicksOpenTheRightEditorOrNone) {
  auto* Footer = AddBand(btPageFooter, 300, 30);
  Report->Pages->Add();
  auto* Sub = Add<TfrSubReportView>(0, 10, 100, 60, 40);
  // Index 1 is the page added just above, and editing the subreport has to switch the designer to
  // it.
  Sub->SubPage = 1;
  auto* Locked = Add<TfrMemoView>(0, 200, 10, 60, 20);
  Locked->Restrictions = frrfDontEditContents;
  Open();
  Integer Opened = 0;
  SetModalFormHook<TfrEditorForm>([&](TCustomForm*) {
    ++Opened;
    return mrCancel;
  });
  SelectOnly(Footer);
  D->EditObject(false);
  SelectOnly(Locked);
  D->EditObject(false);
  // Neither a page footer band nor an object with locked contents may open the text editor.
  EXPECT_EQ(Opened, 0);
  SelectOnly(Sub);
  D->EditObject(false);
  EXPECT_EQ(D->CurPageIndex(), 1);
}

}  // namespace
