/*
 * Drives an in-place pick editor with window messages and checks the completed text, the drop-down
 * list and the values written back. A fixture builds a form, a host container and the editor, and
 * its Open step copies the editor's value into the host before the editor loads and appears. Keys
 * and characters then go to the editor's window. What the editor stores comes back through
 * SetEditValue, which logs it, so a test can tell a choice that was written from one that was only
 * shown.
 */
#include "treelist/dxExEdtr.h"

#include <gtest/gtest.h>

#include "platform/SysUtils.h"
#include "platform/WinControls.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

// Agrees to every edit and character, so a refusal seen in a test does not come from the host.
class TPickHost : public TCustomdxContainer {
public:
  explicit TPickHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String Text;
  String GetEditText() override { return Text; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }
};

// A pick editor over a string list; the value is a plain string.
class TTestPickEdit : public TdxInplacePickEdit {
public:
  explicit TTestPickEdit(TComponent* owner) : TdxInplacePickEdit(owner) {}
  // Null comes back only when the list is empty and NoItems is set; an empty list alone is still
  // handed out.
  TStrings* GetItems() override { return Items.Count() || !NoItems ? &Items : nullptr; }
  String GetFieldText() override { return Value; }
  void SetEditValue(const String& value) override {
    Value = value;
    Writes.push_back(value);
  }
  bool GetDropDownListStyle() override { return ListStyle; }
  bool GetCycleOnDblClick() override { return Cycle; }
  TStringList Items;
  String Value;
  std::vector<String> Writes;
  bool ListStyle = false, Cycle = false, NoItems = false;
};

// Sets the work area for one test.
struct WorkArea {
  explicit WorkArea(TRect r) { SystemParametersInfo(SPI_SETWORKAREA, 0, &r, 0); }
  // The work area is a system setting that outlives the form. Undoing it in the destructor also
  // covers a test that returns early on a failed ASSERT.
  ~WorkArea() { SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0); }
};

class PickEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 300, 40, 40);
    Host = make<TPickHost>(Form, 10, 10, 350, 250);
    Edit = new TTestPickEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Edit->Items.SetCommaText("Apple,banana,Bay");
    Form->Show();
  }
  // Host->Text must be set before the load, since GetEditText hands it to the editor. A test that
  // changes Value has to call Open again for the editor to pick it up.
  void Open(TRect at = TRect{20, 30, 140, 48}) {
    Host->Text = Edit->Value;
    Edit->LoadFromContainer();
    Edit->ShowAtRect(at);
    Application->ProcessMessages();
  }
  void Type(const char* text) {
    // Without the cast, a char above 127 could be negative and widen into a huge WPARAM.
    for (const char* p = text; *p; ++p) SendMessage(Edit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 0);
  }
  // Sent straight to the window, the key yields no WM_CHAR; text has to go through Type.
  void Key(Word vk) {
    SendMessage(Edit->Handle(), WM_KEYDOWN, vk, 0);
    SendMessage(Edit->Handle(), WM_KEYUP, vk, 0);
    Application->ProcessMessages();
  }
  // HandleAllocated comes first because reading Handle would create the window of a list that
  // never opened.
  bool ListShows() { return Edit->ListBox()->HandleAllocated() && IsWindowVisible(Edit->ListBox()->Handle()); }
  TRect ListRect() {
    TRect r{};
    GetWindowRect(Edit->ListBox()->Handle(), &r);
    return r;
  }
  TForm* Form;
  TPickHost* Host;
  TTestPickEdit* Edit;
};

}  // namespace

TEST_F(PickEdit, TypingCompletesToTheFirstItemInAlphabeticalOrder) {
  Open();
  Type("b");
  EXPECT_EQ(Edit->Value, "banana");
  EXPECT_TRUE(ListShows());  // typing opens the list at once
  Type("a");
  EXPECT_EQ(Edit->GetText(), "banana");
  // The two typed letters stay outside the selection, which covers the completed "nana", so the
  // next letter replaces it.
  EXPECT_EQ(Edit->GetSelStart(), 2);
  EXPECT_EQ(Edit->GetSelLength(), 4);
  EXPECT_EQ(Edit->ListBox()->ItemIndex(), 1);
  Type("y");  // "bay" is the other item
  EXPECT_EQ(Edit->Value, "Bay");
  EXPECT_EQ(Edit->GetText(), "Bay");
  // Backspace shortens the search and completes again.
  Type("\b");
  EXPECT_EQ(Edit->GetText(), "banana");
  EXPECT_EQ(Edit->SearchText(), "ba");
  // A character that matches nothing is plain editing.
  Key(VK_ESCAPE);
  // The completions above have already written values; the log must start empty to show that "x"
  // writes none.
  Edit->Writes.clear();
  Open();
  Edit->SelectAll();
  Type("x");
  EXPECT_EQ(Edit->GetText(), "x");
  EXPECT_TRUE(Edit->Writes.empty());
}

// The result is a position in the unsorted list. For "a", apricot, Apple and APPLE2 all match
// regardless of case, and Apple sorts first, giving 2. An empty text finds nothing, and neither
// does one longer than the item it begins like.
TEST_F(PickEdit, FindItemIndexIsTheAlphabeticallyFirstMatch) {
  Edit->Items.SetCommaText("Pear,apricot,Apple,APPLE2,banana");
  struct Case {
    const char* text;
    Integer index;
  } cases[] = {{"a", 2}, {"AP", 2}, {"apr", 1}, {"APPLE2", 3}, {"p", 0}, {"x", -1}, {"", -1}, {"bananas", -1}};
  for (const Case& c : cases) EXPECT_EQ(Edit->FindItemIndex(c.text), c.index) << c.text;
}

TEST_F(PickEdit, TheListIsAsHighAsItsRowsAndAsWideAsItsWidestItem) {
  Open();
  Key(VK_F4);
  ASSERT_TRUE(ListShows());
  EXPECT_EQ(Edit->ListBox()->ClientHeight(), 3 * Edit->ListBox()->ItemHeight());
  EXPECT_EQ(Edit->ListBox()->Width(), Edit->Width());
  Key(VK_F4);
  EXPECT_FALSE(ListShows());
  Edit->Items.SetCommaText("1,2,3,4,5,6,7,8,9,a-rather-long-item-that-is-wider-than-the-cell");
  Open();
  Key(VK_F4);
  // Ten items, yet only seven rows show.
  EXPECT_EQ(Edit->ListBox()->ClientHeight(), 7 * Edit->ListBox()->ItemHeight());
  Integer widest = Edit->ListBox()->Canvas()->TextWidth(Edit->Items.Strings(9));
  // Makes sure the item really is wider than the cell; otherwise the next check would prove
  // little.
  EXPECT_GT(widest, Edit->Width());
  EXPECT_GE(Edit->ListBox()->ClientWidth(), widest);
  // Without items no list opens and typing is plain editing.
  Key(VK_ESCAPE);
  Edit->Items.Clear();
  Edit->NoItems = true;
  Open();
  Key(VK_F4);
  EXPECT_FALSE(Edit->DroppedDown());
  Type("b");
  EXPECT_EQ(Edit->GetText(), "b");
}

TEST_F(PickEdit, TheListStaysInsideTheWorkArea) {
  WorkArea area(TRect{0, 0, 1024, 768});
  // Near the bottom: above the cell.
  Form->SetBounds(0, 600, 400, 160);
  // The host sits 10 down in the form, so the cell ends at 600 + 10 + 118 = 728 or lower, leaving
  // at most 40 pixels for three rows.
  Open(TRect{20, 100, 140, 118});
  Key(VK_F4);
  TRect cell{};
  GetWindowRect(Edit->Handle(), &cell);
  EXPECT_EQ(ListRect().Bottom, cell.Top);
  Key(VK_F4);
  // Near the right edge: moved left to end on it.
  Form->SetBounds(960, 100, 120, 200);
  // The cell starts at 960 + 10 + 20 = 990 or further right and is 90 wide, so a list aligned with
  // it would pass 1024.
  Open(TRect{20, 30, 110, 48});
  Key(VK_F4);
  GetWindowRect(Edit->Handle(), &cell);
  EXPECT_EQ(ListRect().Right, 1024);
  EXPECT_EQ(ListRect().Top, cell.Bottom);
}

TEST_F(PickEdit, EscapeWritesNothingEnterAndAClickWriteTheSelectedItem) {
  Edit->Value = "Apple";
  Open();
  Key(VK_F4);
  EXPECT_EQ(Edit->ListBox()->ItemIndex(), 0);
  Key(VK_DOWN);
  EXPECT_EQ(Edit->ListBox()->ItemIndex(), 1);
  Key(VK_ESCAPE);
  EXPECT_FALSE(ListShows());
  EXPECT_TRUE(Edit->Writes.empty());
  EXPECT_EQ(Edit->GetText(), "Apple");

  Key(VK_F4);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(ListShows());
  // Comparing the whole log shows that Enter wrote once and the two Down keys wrote nothing.
  EXPECT_EQ(Edit->Writes, (std::vector<String>{"Bay"}));
  EXPECT_EQ(Edit->GetText(), "Bay");

  Key(VK_F4);
  TRect item = Edit->ListBox()->ItemRect(1);
  cctest::click(Edit->ListBox(), item.Left + 5, item.Top + 3);
  EXPECT_FALSE(ListShows());
  EXPECT_EQ(Edit->Writes.back(), "banana");
  EXPECT_EQ(Edit->GetText(), "banana");
}

TEST_F(PickEdit, TheOpenListSearchesWhatIsTypedIntoIt) {
  // The search depends on the time between keys, so the test moves the clock itself.
  SetManualClock(true);
  Edit->Items.SetCommaText("alpha,beta,bravo,charlie");
  Open();
  Key(VK_F4);
  TPopupListbox* list = Edit->ListBox();
  list->Perform(WM_CHAR, 'b', 0);
  AdvanceClock(500);
  list->Perform(WM_CHAR, 'r', 0);
  EXPECT_EQ(list->SearchText(), "br");
  // "b" alone would stop at beta, so index 2 shows that both letters were used. The longer pause
  // below starts a new search instead.
  EXPECT_EQ(list->ItemIndex(), 2);
  AdvanceClock(2500);
  list->Perform(WM_CHAR, 'c', 0);
  EXPECT_EQ(list->SearchText(), "c");
  EXPECT_EQ(list->ItemIndex(), 3);
  // With the "c" before them these make 41 characters, but the search text stops at 32.
  for (int i = 0; i < 40; i++) list->Perform(WM_CHAR, 'z', 0);
  EXPECT_EQ(list->SearchText().size(), 32u);
  list->Perform(WM_CHAR, 27, 0);
  EXPECT_EQ(list->SearchText(), "");
}

TEST_F(PickEdit, AListStyleEditorIsReadOnlyButStillPicks) {
  Edit->ListStyle = true;
  Open();
  EXPECT_TRUE(GetWindowLongPtr(Edit->Handle(), GWL_STYLE) & ES_READONLY);
  Type("ba");
  EXPECT_EQ(Edit->Value, "banana");
  EXPECT_TRUE(ListShows());
  // No F4 is needed: typing has opened the list on banana, and one step down is Bay.
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(Edit->Writes.back(), "Bay");
  EXPECT_EQ(Edit->GetText(), "Bay");
}

TEST_F(PickEdit, ADoubleClickStepsToTheNextItemWhenAsked) {
  Edit->Value = "banana";
  Open();
  cctest::doubleClick(Edit, 5, 5);
  EXPECT_TRUE(Edit->Writes.empty());
  Edit->Cycle = true;
  cctest::doubleClick(Edit, 5, 5);
  EXPECT_EQ(Edit->Value, "Bay");
  cctest::doubleClick(Edit, 5, 5);
  EXPECT_EQ(Edit->Value, "Apple");  // after the last comes the first
  EXPECT_EQ(Edit->GetSelLength(), 5);
}

TEST_F(PickEdit, HidingTheEditorClosesTheListWhichOpensAgainLater) {
  Open();
  Key(VK_F4);
  // Without this, the checks after hiding would also pass for a list that never opened.
  ASSERT_TRUE(ListShows());
  Edit->HideEdit();
  Application->ProcessMessages();
  EXPECT_FALSE(ListShows());
  EXPECT_FALSE(Edit->DroppedDown());
  Open();
  Key(VK_F4);
  EXPECT_TRUE(ListShows());
  // Value was never set and matches no item, so the first Down lands on Apple, not banana.
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(Edit->Writes.back(), "Apple");
}

TEST_F(PickEdit, PictureOfTheOpenList) {
  Host->SetColor(clWindow);
  Edit->Items.SetCommaText("Apple,banana,Bay,Cherry,Damson");
  Edit->Value = "Bay";
  Open();
  Key(VK_F4);
  ASSERT_TRUE(ListShows());
  EXPECT_EQ(Edit->ListBox()->ItemIndex(), 2);
  Application->ProcessMessages();
  UpdateWindow(Edit->ListBox()->Handle());
  // The selected row is drawn in the highlight colour.
  TRect row = Edit->ListBox()->ItemRect(2);
  // Sampled near the right end of the row, away from the short text at its left.
  EXPECT_EQ(cctest::pixel(Edit->ListBox(), row.Right - 2, row.Top + 2), cctest::sys(clHighlight));
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/treelist-pick-list.png").c_str());
}
