/*
 * Tests a memo bound to a dataset field through TDBMemoSource. The fixture builds a two-row
 * dataset, a data source and a shown memo; each test attaches a field, acts through window
 * messages or editor calls, and compares the memo text, the dataset state and the stored values.
 * Attach must come before typing, because it makes the binding and gives the memo the focus.
 */
#include "codeedit/dcdbmemo.h"
#include "codeedit/dcmemo.h"
#include "platform/Clipbrd.h"
#include "platform/Dialogs.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

#include <gtest/gtest.h>

namespace {

class DBMemoTest : public ControlsTest {
protected:
  // The source is created here but bound to nothing until Attach, so a test can first change
  // settings such as PlainText.
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(420, 220);
    Data = new TTestDataSet(Form);
    Data->AddFieldDef("ID", ftInteger);
    Data->AddFieldDef("SQLTEXT", ftMemo);
    Data->AddFieldDef("N", ftInteger);
    // The limit of 20 characters is what the test of overlong text runs into.
    Data->AddFieldDef("NOTE", ftString, 20);
    Data->AddRow({1, "select 1 from dual", 5, "short"});
    Data->AddRow({2, "select 2\r\nfrom dual", 6});
    Data->Open();
    Link = new TDataSource(Form);
    Link->SetDataSet(Data);
    Source = new TDBMemoSource(Form);
    Memo = make<TDCMemo>(Form, 0, 0, 400, 200);
    Form->Show();
  }
  // AutoDisplay is set before the field, so that it already holds when the first record is shown.
  void Attach(const String& Field, bool AutoDisplay = true) {
    Source->SetAutoDisplay(AutoDisplay);
    Source->SetDataSource(Link);
    Source->SetDataField(Field);
    Memo->SetMemoSource(Source);
    Memo->SetFocus();
    Application->ProcessMessages();
  }
  // The cast keeps characters above 127 from being sign-extended into a wrong WPARAM.
  void Char(char C) { SendMessage(Memo->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(C)), 0); }

  TForm* Form = nullptr;
  TTestDataSet* Data = nullptr;
  TDataSource* Link = nullptr;
  TDBMemoSource* Source = nullptr;
  TDCMemo* Memo = nullptr;
};

TEST_F(DBMemoTest, TypingEditsTheRecordAndPostStoresTheText) {
  Attach("SQLTEXT");
  EXPECT_EQ(Memo->GetText(), "select 1 from dual");
  EXPECT_EQ(Data->State(), dsBrowse);
  // The first key alone takes the dataset from browsing to editing; the caret is at the start, so
  // the x lands in front.
  Char('x');
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Memo->GetText(), "xselect 1 from dual");
  Data->Post();
  EXPECT_EQ(Data->StoredValue(0, "SQLTEXT").AsString(), "xselect 1 from dual");
  EXPECT_FALSE(Source->Modified());
}

TEST_F(DBMemoTest, WithoutPlainTextTheFieldHoldsRtf) {
  Memo->SetPlainText(false);
  Attach("SQLTEXT");
  // Plain text in the field still reads as its lines.
  EXPECT_EQ(Memo->GetText(), "select 1 from dual");
  Char('x');
  Data->Post();
  String stored = Data->StoredValue(0, "SQLTEXT").AsString();
  EXPECT_EQ(stored.rfind("{\\rtf1\\ansi ", 0), 0u);
  EXPECT_NE(stored.find("xselect 1 from dual"), String::npos);
  // Going to the next record and back makes the memo read the stored RTF again instead of showing
  // the text it still had.
  Data->Next();
  Data->Prior();
  Application->ProcessMessages();
  EXPECT_EQ(Memo->GetText(), "xselect 1 from dual");
  EXPECT_FALSE(Source->Modified());
  EXPECT_EQ(Data->State(), dsBrowse);
}

TEST_F(DBMemoTest, WithoutAutoDisplayThePlaceholderWaitsForEnter) {
  Attach("SQLTEXT", false);
  ASSERT_EQ(Memo->Lines()->Count(), 1);
  EXPECT_EQ(Memo->Lines()->Strings(0), "(SQLTEXT)");
  // Typing must not change the placeholder or start an edit, or "(SQLTEXT)" could be stored as the
  // field's value.
  Char('x');
  EXPECT_EQ(Memo->GetText(), "(SQLTEXT)");
  EXPECT_EQ(Data->State(), dsBrowse);
  // Stands for Enter: here it loads the field instead of breaking a line.
  Source->NewLine();
  EXPECT_EQ(Memo->GetText(), "select 1 from dual");
  EXPECT_TRUE(Source->FieldLoaded());
  Source->SetAutoDisplay(true);
  Data->Next();
  EXPECT_EQ(Memo->GetText(), "select 2\r\nfrom dual");
}

TEST_F(DBMemoTest, LeavingTheEditorWritesTheTextFirst) {
  Attach("SQLTEXT");
  Char('y');
  ASSERT_TRUE(Source->Focused());
  // Sends the exit notice directly, so no second control is needed to take the focus.
  Memo->Perform(CM_EXIT, 0, 0);
  EXPECT_FALSE(Source->Focused());
  // The text is in the field already although nothing has been posted.
  EXPECT_EQ(Data->FieldByName("SQLTEXT")->AsString(), "yselect 1 from dual");
  EXPECT_FALSE(Source->Modified());
}

TEST_F(DBMemoTest, AnotherRecordReplacesTheTextAndTheUndoLists) {
  Attach("SQLTEXT");
  Char('z');
  Source->Undo();
  // Shows that there is something to redo, so that its absence after the move means the lists were
  // cleared.
  EXPECT_TRUE(Source->CanRedo());
  Data->Cancel();
  Data->Next();
  EXPECT_EQ(Memo->GetText(), "select 2\r\nfrom dual");
  EXPECT_FALSE(Source->CanUndo());
  EXPECT_FALSE(Source->CanRedo());
}

TEST_F(DBMemoTest, AFieldRefusesCharactersWithABeep) {
  int beeps = 0;
  TMessageBeepHook old = SetMessageBeepHook([&](UINT) { beeps++; });
  Attach("N");
  EXPECT_EQ(Memo->GetText(), "5");
  // Behind the 5, so that an accepted 7 gives 57.
  Memo->Source()->SetCaret(1, 0);
  Char('a');
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(Memo->GetText(), "5");
  Char('7');
  EXPECT_EQ(Memo->GetText(), "57");
  // The hook captures a local counter by reference and must be gone before the test returns.
  SetMessageBeepHook(old);
}

// A browsed record is edited by pasting and replacing as by typing; without
// AutoEdit, or when nothing matches, it stays browsed and the text unchanged.
TEST_F(DBMemoTest, PastingAndReplacingEditABrowsedRecord) {
  std::vector<String> boxes;
  // Answers each message box with OK and records its text, so the test never waits for a user.
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    boxes.push_back(r.Text);
    return mrOk;
  });
  auto replaceAll = [&](const String& Find, const String& With) {
    // The options are process-wide, so every one that steers the replacement is set anew for each
    // call.
    TSearchOptions* o = GetSearchOptions();
    o->CaseSensitive = o->WholeWordsOnly = o->RegularExpr = o->PromptOnReplace = false;
    o->Direction = sdForward;
    o->Scope = ssGlobal;
    o->Origin = soEntireScope;
    o->TextToFind = Find;
    o->ReplaceWith = With;
    o->ReplaceAll = true;
    Source->Replace();
  };
  Attach("SQLTEXT");
  Clipboard()->SetAsText("x ");
  Memo->PasteFromClipboard();
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Memo->GetText(), "x select 1 from dual");
  Data->Post();
  replaceAll("zzz", "y");
  EXPECT_EQ(Data->State(), dsBrowse);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Search string 'zzz' not found");
  replaceAll("dual", "DUAL");
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Memo->GetText(), "x select 1 from DUAL");
  Data->Post();
  EXPECT_EQ(Data->StoredValue(0, "SQLTEXT").AsString(), "x select 1 from DUAL");

  // Without AutoEdit neither the paste nor the matching replacement may start an edit.
  Link->SetAutoEdit(false);
  Memo->PasteFromClipboard();
  replaceAll("DUAL", "dual");
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Memo->GetText(), "x select 1 from DUAL");
  SetMessageBoxHook(nullptr);
}

// A text longer than its string field is refused whole: leaving the editor
// keeps it there unwritten, posting says why; the field keeps its old value.
TEST_F(DBMemoTest, ATextTooLongForItsFieldIsNeitherCutNorLost) {
  Attach("NOTE");
  const String Long = "select 1 from dual where 1 = 1";
  Clipboard()->SetAsText(Long);
  // The paste replaces the whole of "short", leaving exactly the 30 characters named in the
  // message.
  Source->SelectAll();
  Memo->PasteFromClipboard();
  ASSERT_EQ(Memo->GetText(), Long);
  try {
    Data->Post();
    FAIL() << "the post went through";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(String(E.what()), "The text for NOTE is 10 characters too long: its column holds 20 characters and the "
                                "text has 30; nothing was stored.");
  }
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Memo->GetText(), Long);
  Memo->Perform(CM_EXIT, 0, 0);
  EXPECT_FALSE(Source->Focused());
  EXPECT_EQ(Memo->GetText(), Long);
  EXPECT_THROW(Data->Post(), EDatabaseError);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "short");
  Source->SetCaret(20, 0);
  // Removing characters 21 to 30 leaves 20, which just fits, and the post succeeds.
  Source->DeleteChars(10);
  Data->Post();
  EXPECT_EQ(Data->StoredValue(0, "NOTE").AsString(), "select 1 from dual w");
}

TEST_F(DBMemoTest, FreeingTheDataSourceForgetsIt) {
  Attach("SQLTEXT");
  // The source must drop its reference by itself; a kept pointer would dangle.
  Link->Free();
  EXPECT_EQ(Source->DataSource(), nullptr);
  EXPECT_EQ(Source->Field(), nullptr);
}

}  // namespace
