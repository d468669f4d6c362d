/*
 * Tests the font combo box against the installed font families, a registry key of its own and real
 * window messages. SetUp ties the combo to the key and fills it with Reset; a test then picks
 * fonts through Choose, which sends the notification a list selection causes. Each pick should
 * move the font to the recent section at the top of the list and into the values Font0 to Font4
 * with their FontType partners. The key is deleted before and after a test, so the recent section
 * starts empty.
 */
#include "reportdesigner/FR_Combo.h"

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "platform/WinGdi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

// Kept apart from the control's default key, so that a test run does not touch the program's own
// recent fonts.
const char* const TestKey = "\\Software\\Corvane\\MRUFontTest";

class FrComboTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    TRegistry R;
    // Deleted here as well as in TearDown, in case an aborted run left entries behind.
    R.DeleteKey(TestKey);
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(50, 50, 400, 300);
    Combo = new TfrFontComboBox(Form.get());
    // Has to come before Reset, which reads the recent fonts from this key.
    Combo->SetMRURegKey(TestKey);
    Combo->SetParent(Form.get());
    Combo->SetBounds(10, 10, 150, 22);
    Combo->OnClick = [this](TObject*) { ++Clicks; };
    Form->Show();
    Combo->Reset();
  }
  void TearDown() override {
    // The form goes first and takes the combo with it, so the key is deleted after its last user.
    Form.reset();
    TRegistry R;
    R.DeleteKey(TestKey);
    ControlsTest::TearDown();
  }
  // Picks the font's entry in the main (alphabetical) part of the list, as the user does.
  void Choose(const String& Name) {
    // A recent font is listed twice, at the top and in its alphabetical place. Searching from the
    // end finds the latter; -1 means the font is not listed.
    Integer I = Combo->Items()->Count() - 1;
    while (I >= 0 && Combo->Items()->Strings(I) != Name) --I;
    ASSERT_GE(I, 0) << Name;
    Combo->SetItemIndex(I);
    // Setting the index only marks the entry. The notification code, in the high word, is what
    // makes the combo treat it as chosen.
    Combo->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELENDOK), 0);
  }
  std::vector<String> Top(Integer N) {
    std::vector<String> R;
    for (Integer I = 0; I < N; ++I) R.push_back(Combo->Items()->Strings(I));
    return R;
  }
  String Stored(const String& Value) {
    TRegistry R;
    EXPECT_TRUE(R.OpenKey(TestKey, false));
    // The marker tells a missing value from one stored as an empty string.
    return R.ValueExists(Value) ? R.ReadString(Value) : String("<none>");
  }
  Integer StoredType(Integer I) {
    TRegistry R;
    EXPECT_TRUE(R.OpenKey(TestKey, false));
    return R.ReadInteger("FontType" + IntToStr(I));
  }
  std::unique_ptr<TForm> Form;
  TfrFontComboBox* Combo = nullptr;
  Integer Clicks = 0;
};

TEST_F(FrComboTest, TheFontListHoldsTheFamiliesWithTheirTrueTypeBits) {
  std::vector<String> Families = GetFontFamilies();
  ASSERT_EQ(Combo->Items()->Count(), Integer(Families.size()));
  EXPECT_EQ(Combo->MRUCount(), 0);
  for (Integer I = 1; I < Combo->Items()->Count(); ++I)
    EXPECT_LE(CompareText(Combo->Items()->Strings(I - 1), Combo->Items()->Strings(I)), 0);
  // The item's object slot holds flag bits, not a pointer, hence the cast to an integer and the
  // mask.
  EXPECT_EQ(reinterpret_cast<intptr_t>(Combo->Items()->Objects(0)) & TfrFontComboBox::TrueTypeBit,
            TfrFontComboBox::TrueTypeBit);
  // A fresh key gets every place written empty.
  EXPECT_EQ(Stored("Font0"), "");
  // Place 4 is the last of the five, counted from 0.
  EXPECT_EQ(StoredType(4), 0);
  EXPECT_EQ(Clicks, 0);  // filling is no click
  // The defaults.
  TfrFontComboBox Fresh(nullptr);
  EXPECT_TRUE(Fresh.ReadOnly());
  EXPECT_EQ(Fresh.DropDownCount(), 12);
  EXPECT_EQ(Fresh.Width(), 150);
  EXPECT_EQ(Fresh.LeftImageWidth(), 16);
  EXPECT_EQ(Fresh.MRURegKey(), "\\Software\\Corvane\\MRUFont");
  Fresh.SetMRURegKey("x");
  // An empty key falls back to the default; "x" was set first so that the fallback is visible.
  Fresh.SetMRURegKey("");
  EXPECT_EQ(Fresh.MRURegKey(), "\\Software\\Corvane\\MRUFont");
}

TEST_F(FrComboTest, RecentFontsKeepTheFiveNewestAtTheTop) {
  std::vector<String> Families = GetFontFamilies();
  ASSERT_GE(Families.size(), 7u);
  // Six fonts are one more than the recent section holds, so Six[0], picked first, must drop out.
  std::vector<String> Six(Families.end() - 6, Families.end());
  for (const String& F : Six) Choose(F);
  EXPECT_EQ(Combo->MRUCount(), 5);
  EXPECT_EQ(Top(5), (std::vector<String>{Six[5], Six[4], Six[3], Six[2], Six[1]}));
  EXPECT_EQ(Stored("Font0"), Six[5]);
  EXPECT_EQ(Stored("Font4"), Six[1]);
  EXPECT_EQ(StoredType(0), Integer(TRUETYPE_FONTTYPE));
  // Recent entries are added on top of the full list rather than moved out of it.
  EXPECT_EQ(Combo->Items()->Count(), Integer(Families.size()) + 5);
  EXPECT_EQ(Combo->ItemIndex(), 0);
  // One of them again goes to the top without a second entry.
  Choose(Six[3]);
  // Six[3] stood third; it moves to the front and the two before it slip down one place.
  EXPECT_EQ(Top(5), (std::vector<String>{Six[3], Six[5], Six[4], Six[2], Six[1]}));
  EXPECT_EQ(Combo->Items()->Count(), Integer(Families.size()) + 5);
  // So does the entry chosen up in the recent section.
  Combo->SetItemIndex(2);
  Combo->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELENDOK), 0);
  EXPECT_EQ(Top(3), (std::vector<String>{Six[4], Six[3], Six[5]}));
  // A font no longer installed is cleared at the next fill.
  {
    TRegistry R;
    ASSERT_TRUE(R.OpenKey(TestKey, false));
    // Place 2 held Six[5], which is overwritten behind the combo's back. The next fill must clear
    // it, leaving four.
    R.WriteString("Font2", "No Such Font");
    R.WriteInteger("FontType2", 4);
  }
  Combo->Reset();
  EXPECT_EQ(Stored("Font2"), "");
  EXPECT_EQ(StoredType(2), 0);
  EXPECT_EQ(Combo->MRUCount(), 4);
  EXPECT_EQ(Top(2), (std::vector<String>{Six[4], Six[3]}));
  // Eight picks were made by message and none of them raised OnClick.
  EXPECT_EQ(Clicks, 0);
}

TEST_F(FrComboTest, WithoutRecentFontsTheRegistryIsLeftAlone) {
  TRegistry R;
  // Removes the key that the Reset in SetUp wrote; neither the fill nor the pick below may create
  // it again.
  R.DeleteKey(TestKey);
  Combo->SetShowMRU(false);
  Combo->Reset();
  Choose(GetFontFamilies().back());
  EXPECT_EQ(Combo->MRUCount(), 0);
  EXPECT_FALSE(R.KeyExists(TestKey));
}

TEST_F(FrComboTest, TheEditPartSitsBesideTheImageAndTakesReadOnly) {
  HWND Edit = Combo->EditHandle();
  ASSERT_NE(Edit, nullptr);
  TRect R;
  GetWindowRect(Edit, &R);
  TPoint At = Combo->ScreenToClient(TPoint{R.Left, R.Top});
  // 16 for the image and a margin of 3; the same margin above and below leaves a height of 22 - 6
  // = 16.
  EXPECT_EQ(At, (TPoint{16 + 3, 3}));
  EXPECT_EQ(R.Width(), 150 - TfrCustomComboBox::ButtonWidth - 7 - 16);
  EXPECT_EQ(R.Height(), 22 - 6);
  EXPECT_TRUE(GetWindowLong(Edit, GWL_STYLE) & ES_READONLY);
  Combo->SetReadOnly(false);
  EXPECT_FALSE(GetWindowLong(Edit, GWL_STYLE) & ES_READONLY);
  // The list's height: at most DropDownCount rows, plus 4.
  Integer H = Combo->ItemHeight();
  EXPECT_EQ(Combo->ListHeight(), 12 * H + 4);
  auto* Plain = new TfrComboBox(Form.get());
  Plain->SetParent(Form.get());
  // An empty list still gets the height of one row.
  EXPECT_EQ(Plain->ListHeight(), Plain->ItemHeight() + 4);
  Plain->Items()->Add("1");
  Plain->Items()->Add("2");
  EXPECT_EQ(Plain->ListHeight(), 2 * Plain->ItemHeight() + 4);
  EXPECT_FALSE(Plain->ReadOnly());
}

TEST_F(FrComboTest, DroppingDownShowsThePreviewBesideTheList) {
  Choose(GetFontFamilies().back());
  Combo->SetDroppedDown(true);
  // Lets the pending messages run before the preview window is looked at.
  Application->ProcessMessages();
  ASSERT_NE(Combo->Preview(), nullptr);
  HWND P = Combo->Preview()->Handle();
  EXPECT_TRUE(IsWindowVisible(P));
  TRect PR, CR;
  GetWindowRect(P, &PR);
  GetWindowRect(Combo->Handle(), &CR);
  EXPECT_EQ(PR.Left, CR.Right);
  EXPECT_EQ(PR.Width(), 200);
  EXPECT_EQ(PR.Height(), 50);
  EXPECT_EQ(Combo->Preview()->Panel1->Caption(), GetFontFamilies().back());
  Combo->SetDroppedDown(false);
  Application->ProcessMessages();
  EXPECT_FALSE(IsWindowVisible(P));
}

}  // namespace
