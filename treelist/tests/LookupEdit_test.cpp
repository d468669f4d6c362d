/*
 * Tests an in-place lookup editor that shows the city belonging to a record's key and changes that
 * key by typing or from a drop-down list. The fixture joins two small tables, Records with one row
 * and Cities with three, through a lookup field. Tests send keys and characters to the editor,
 * then read back the key, the editor's text and the list's visibility. Open has to run before any
 * input, because it loads the editor from its container and shows it.
 */
#include "treelist/dxDBEdtr.h"

#include <gtest/gtest.h>

#include "platform/Variants.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

namespace {

// A container that permits every edit and every character, so a refusal seen in a test comes from
// the editor or the field, not from here.
class TLookupHost : public TCustomdxContainer {
public:
  explicit TLookupHost(TComponent* owner) : TCustomdxContainer(owner) {}
  TField* Field = nullptr;
  String GetEditText() override { return Field ? Field->Text() : String(); }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }
};

// Answers the editor's virtual queries from plain members, so a test can swap the field, the
// drop-down mode or the clear key at any point.
class TTestLookupEdit : public TdxInplaceLookupEdit {
public:
  explicit TTestLookupEdit(TComponent* owner) : TdxInplaceLookupEdit(owner) {}
  TField* GetField() override { return Field; }
  bool GetImmediateDropDown() override { return Immediate; }
  TShortCut GetClearKey() override { return ClearKey; }
  TField* Field = nullptr;
  bool Immediate = true;
  TShortCut ClearKey = 0;
};

class LookupEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The previous hook is kept because TearDown has to put it back: this lambda captures the
    // fixture and must not outlive it.
    oldBeep = SetMessageBeepHook([this](UINT) { beeps++; });
    Cities.AddFieldDef("CODE", ftInteger);
    Cities.AddFieldDef("CITY", ftString, 20);
    Cities.AddRow({1, "New York"});
    Cities.AddRow({2, "Newark"});
    Cities.AddRow({3, "Boston"});
    auto* name = new TStringField(&Fields);
    name->SetFieldName("NAME");
    name->SetSize(10);
    name->SetDataSet(&Records);
    Key = new TIntegerField(&Fields);
    Key->SetFieldName("KEY");
    Key->SetDataSet(&Records);
    City = new TStringField(&Fields);
    City->SetFieldName("CITY");
    // KEY in Records is matched against CODE in Cities and the field shows CITY, so Ann's key 3
    // reads as "Boston".
    City->SetFieldKind(fkLookup);
    City->SetLookupDataSet(&Cities);
    City->SetKeyFields("KEY");
    City->SetLookupKeyFields("CODE");
    City->SetLookupResultField("CITY");
    City->SetDataSet(&Records);
    Records.AddFieldDef("NAME", ftString, 10);
    Records.AddFieldDef("KEY", ftInteger);
    Records.AddRow({"Ann", 3});
    Records.Open();

    Form = form(400, 300, 40, 40);
    Host = make<TLookupHost>(Form, 10, 10, 350, 250);
    Host->Field = City;
    Edit = new TTestLookupEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Edit->Field = City;
    Form->Show();
  }
  void TearDown() override {
    delete Edit;
    SetMessageBeepHook(oldBeep);
    ControlsTest::TearDown();
  }
  void Open() {
    Edit->LoadFromContainer();
    Edit->ShowAtRect(TRect{20, 30, 140, 48});
    Application->ProcessMessages();
  }
  // Sends characters only, without key-down messages. The cast keeps a char above 127 from being
  // sign-extended into a huge WPARAM.
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) SendMessage(Edit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 0);
  }
  // Pumps the queue after the key, so that posted messages are handled before the test looks at
  // the result.
  void Key_(Word vk) {
    SendMessage(Edit->Handle(), WM_KEYDOWN, vk, 0);
    SendMessage(Edit->Handle(), WM_KEYUP, vk, 0);
    Application->ProcessMessages();
  }
  // The handle check comes first, so a list that has no window yet counts as hidden without its
  // handle being requested.
  bool ListShows() { return Edit->ListBox()->HandleAllocated() && IsWindowVisible(Edit->ListBox()->Handle()); }
  TMessageBeepHook oldBeep;
  int beeps = 0;
  TTestDataSet Cities, Records;
  // Owns the fields. Being declared after the data sets, it is destroyed before them, while the
  // fields' data sets still exist.
  TComponent Fields{nullptr};
  TIntegerField* Key;
  TStringField* City;
  TForm* Form;
  TLookupHost* Host;
  TTestLookupEdit* Edit;
};

}  // namespace

TEST_F(LookupEdit, TypingLocatesTheRowAndWritesItsKey) {
  Open();
  EXPECT_EQ(Edit->GetText(), "Boston");
  // Both "New York" and "Newark" start with "ne"; the earlier row wins. The two typed characters
  // stay unselected and the other 6 of 8 are selected.
  Type("ne");
  EXPECT_EQ(Key->AsInteger(), 1);
  EXPECT_EQ(Edit->GetText(), "New York");
  EXPECT_EQ(Edit->GetSelStart(), 2);
  EXPECT_EQ(Edit->GetSelLength(), 6);
  EXPECT_TRUE(ListShows());
  // A third character that matches nothing is refused: the match stays.
  Type("x");
  EXPECT_EQ(Key->AsInteger(), 1);
  EXPECT_EQ(Edit->GetText(), "New York");
  EXPECT_EQ(Edit->SearchText(), "ne");
  // The refused "x" left the search at "ne", so this goes on to "new", still New York, and then
  // "newa", which only Newark matches.
  Type("wa");
  EXPECT_EQ(Key->AsInteger(), 2);
  EXPECT_EQ(Edit->GetText(), "Newark");
}

TEST_F(LookupEdit, WithoutImmediateDropDownAFailedMatchEndsTheSearchAndOpensTheList) {
  Edit->Immediate = false;
  Open();
  Type("ne");
  EXPECT_EQ(Key->AsInteger(), 1);
  EXPECT_FALSE(ListShows());
  // Unlike the immediate mode, the failed character ends the search, yet the key found by "ne"
  // stays written.
  Type("x");
  EXPECT_FALSE(Edit->Searching());
  EXPECT_EQ(Edit->GetText(), City->Text());
  EXPECT_EQ(Key->AsInteger(), 1);
  EXPECT_TRUE(ListShows());
}

TEST_F(LookupEdit, TheClearKeyEmptiesTheKey) {
  Edit->ClearKey = ShortCut(VK_DELETE, TShiftState{ssCtrl});
  Open();
  // The shortcut includes Ctrl, so the modifier is simulated as a held key around Delete; Key_
  // would send Delete alone.
  SimulateKey(VK_CONTROL, true);
  SimulateKey(VK_DELETE, true);
  SimulateKey(VK_DELETE, false);
  SimulateKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_TRUE(Key->IsNull());
  EXPECT_EQ(Edit->GetText(), "");
}

TEST_F(LookupEdit, EscapeWritesNothingAndDisconnectsTheLookupDataSet) {
  Open();
  Key_(VK_F4);
  ASSERT_TRUE(ListShows());
  EXPECT_EQ(Edit->ListDataSource()->DataSet(), &Cities);
  EXPECT_EQ(Edit->ListBox()->KeyValue(), Variant(3));
  // Moves the list from 3 to 2 without touching the record, which is why Escape can leave the key
  // at 3.
  Key_(VK_UP);
  Key_(VK_ESCAPE);
  EXPECT_FALSE(ListShows());
  EXPECT_EQ(Key->AsInteger(), 3);
  EXPECT_EQ(Edit->ListDataSource()->DataSet(), nullptr);
  EXPECT_EQ(Edit->ListBox()->ListSource(), nullptr);
  // Enter takes the row chosen in the list.
  Key_(VK_F4);
  // The reopened list starts from the record's key 3 again, not from the abandoned choice, so one
  // step up gives 2.
  Key_(VK_UP);
  Key_(VK_RETURN);
  EXPECT_FALSE(ListShows());
  EXPECT_EQ(Key->AsInteger(), 2);
  EXPECT_EQ(Edit->GetText(), "Newark");
}

TEST_F(LookupEdit, HidingTheEditorClosesTheListWhichOpensAgainLater) {
  Open();
  Key_(VK_F4);
  ASSERT_TRUE(ListShows());
  Edit->HideEdit();
  Application->ProcessMessages();
  EXPECT_FALSE(ListShows());
  EXPECT_EQ(Edit->ListDataSource()->DataSet(), nullptr);
  // Hiding disconnected the lookup data set, so this second round shows that the same editor can
  // connect it again and still write a key.
  Open();
  Key_(VK_F4);
  EXPECT_TRUE(ListShows());
  Key_(VK_UP);
  Key_(VK_RETURN);
  EXPECT_EQ(Key->AsInteger(), 2);
}

TEST_F(LookupEdit, AFieldThatIsNoLookupOpensNoList) {
  // A plain integer field has no lookup data set to list; the null field below must be tolerated
  // in the same way.
  Edit->Field = Key;
  Open();
  Key_(VK_F4);
  EXPECT_FALSE(Edit->DroppedDown());
  Edit->Field = nullptr;
  Key_(VK_F4);
  EXPECT_FALSE(Edit->DroppedDown());
}

TEST_F(LookupEdit, AReadOnlyKeyIsNotWrittenButTheListCloses) {
  Key->SetReadOnly(true);
  Open();
  Key_(VK_F4);
  ASSERT_TRUE(ListShows());
  // The choice moves to Newark in the list, but Enter cannot store it: the list closes and the
  // text stays with the unchanged key.
  Key_(VK_UP);
  Key_(VK_RETURN);
  EXPECT_FALSE(ListShows());
  EXPECT_EQ(Key->AsInteger(), 3);
  EXPECT_EQ(Edit->GetText(), "Boston");
}

TEST_F(LookupEdit, ALookupOverTwoKeyFieldsIsShownButNotEdited) {
  // The data set is closed while the field's key lists change and reopened afterwards, so the
  // lookup is set up with both pairs.
  Records.Close();
  City->SetKeyFields("KEY;NAME");
  City->SetLookupKeyFields("CODE;CITY");
  Records.Open();
  Open();
  EXPECT_NO_THROW(Type("ne"));
  // One beep for each of the two refused characters.
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(Key->AsInteger(), 3);
  Key_(VK_F4);
  EXPECT_FALSE(Edit->DroppedDown());
}

TEST_F(LookupEdit, PictureOfTheOpenList) {
  Host->SetColor(clWindow);
  Open();
  Key_(VK_F4);
  ASSERT_TRUE(ListShows());
  TRect cell{}, list{};
  GetWindowRect(Edit->Handle(), &cell);
  GetWindowRect(Edit->ListBox()->Handle(), &list);
  // Both rectangles are in screen coordinates, so equality means the list hangs directly below the
  // editor with no gap.
  EXPECT_EQ(list.Top, cell.Bottom);
  Application->ProcessMessages();
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/treelist-lookup-list.png").c_str());
}
