/*
 * Checks that a property store on a form saves the listed properties and the form's placement to
 * the registry, and that the next form gets them back. MakeForm streams the form from text, and
 * that loading also restores the stored values, so the tests need no separate load call. Each test
 * works in a temporary registry directory that is closed only after the base fixture has been torn
 * down.
 */
#include "toolkit/dccommon.h"

#include "platform/Dialogs.h"
#include "platform/StdCtrls.h"
#include "platform/tests/ControlsTestKit.h"
#include "toolkit/tests/TempRegistry.h"

namespace {

class TPSForm1 : public TForm {
  DECLARE_CLASS(TPSForm1, TForm)
  explicit TPSForm1(TComponent* Owner) : TForm(Owner) {}
  TEdit* Edit1 = nullptr;
  TDCPropStore* DCPropStore1 = nullptr;
};
IMPLEMENT_CLASS(TPSForm1, p) {
  // The names must match the objects in the form text, as the reader uses them to fill the
  // pointers.
  p.Field("Edit1", &TPSForm1::Edit1);
  p.Field("DCPropStore1", &TPSForm1::DCPropStore1);
}

// The text is static so that the returned pointer stays valid after the return; the next call
// overwrites it. IgnoreErrors is written only when false, which leaves the component's default in
// force otherwise.
const char* FormText(bool IgnoreErrors = true) {
  static String text;
  text = String("object Form1: TPSForm1\r\n"
                "  Left = 10\r\n  Top = 20\r\n  Width = 300\r\n  Height = 200\r\n"
                "  Caption = 'Start'\r\n"
                "  object Edit1: TEdit\r\n    Left = 8\r\n    Top = 8\r\n    Width = 100\r\n    Height = 21\r\n"
                "    Text = 'Edit1'\r\n  end\r\n"
                "  object DCPropStore1: TDCPropStore\r\n"
                "    PropList.Strings = (\r\n      'Edit1.Text'\r\n      'Caption')\r\n") +
         (IgnoreErrors ? "" : "    IgnoreErrors = False\r\n") + "  end\r\nend\r\n";
  return text.c_str();
}

class PropStoreTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Registry.Open();
  }
  void TearDown() override {
    // Hooks set by the tests refer to their local variables, so none may stay installed.
    SetMessageBoxHook(nullptr);
    ControlsTest::TearDown();
    Registry.Close();
  }
  TPSForm1* MakeForm(bool IgnoreErrors = true) {
    auto* f = new TPSForm1(nullptr);
    StringToComponent(FormText(IgnoreErrors), f);
    return f;
  }
  TTempRegistryDir Registry;
};

}  // namespace

TEST_F(PropStoreTest, ClosingTheFormSavesItsListedPropertiesAndPlacementForTheNextForm) {
  TPSForm1* f = MakeForm();
  // The key joins the form's name and the component's name.
  EXPECT_EQ(f->DCPropStore1->EffectiveKey(), "Form1DCPropStore1");
  f->Edit1->SetText("hello");
  f->SetCaption("First");
  f->Show();
  f->SetBounds(33, 44, 320, 210);
  f->Close();
  delete f;

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(ToolkitBase));
  EXPECT_EQ(reg.GetDataType("Form1DCPropStore1"), rdBinary);
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKeyReadOnly(ToolkitBase + "\\Forms\\Form1DCPropStore1"));
  Byte winPos[64] = {};
  ASSERT_EQ(reg.GetDataSize("WinPos"), 44);
  reg.ReadBinaryData("WinPos", winPos, 44);
  // 0x2C is 44, the size of the record, stored in its first four bytes with the lowest byte first.
  EXPECT_EQ(winPos[0], 0x2C);
  EXPECT_EQ(winPos[1] | winPos[2] | winPos[3], 0);
  EXPECT_EQ(reg.GetDataType("WindowState"), rdInteger);
  reg.CloseKey();

  TPSForm1* again = MakeForm();
  EXPECT_EQ(again->Edit1->Text(), "hello");
  EXPECT_EQ(again->Caption(), "First");
  // The right edge is 33 + 320 = 353 and the bottom edge is 44 + 210 = 254.
  EXPECT_EQ(again->BoundsRect(), (TRect{33, 44, 353, 254}));
  delete again;
}

TEST_F(PropStoreTest, AValueBackAtItsDefaultIsRestoredAsSuch) {
  TPSForm1* f = MakeForm();
  // The form text sets 'Edit1', so the empty text has to be stored too; if it were skipped as a
  // default, the next form would show 'Edit1' again.
  f->Edit1->SetText("");
  f->DCPropStore1->Save();
  delete f;
  TPSForm1* again = MakeForm();
  EXPECT_EQ(again->Edit1->Text(), "");
  EXPECT_EQ(again->Caption(), "Start");
  delete again;
}

TEST_F(PropStoreTest, ACutValueLoadsQuietlyOrAsksWhenErrorsAreNotIgnored) {
  TPSForm1* f = MakeForm();
  f->Edit1->SetText("hello");
  f->SetCaption("First");
  TMemoryStream full;
  f->DCPropStore1->SaveToStream(&full);
  delete f;
  // Cut inside the second group's block: the first group still arrives.
  Integer cut = static_cast<Integer>(full.Size()) - 6;
  // The properties are stored in list order, Edit1.Text and then Caption. Losing the last 6 bytes
  // spoils only the caption, which keeps 'Start' from the form text.
  WriteLongRegBinary("Form1DCPropStore1", full.Memory(), cut);

  std::vector<String> boxes;
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    boxes.push_back(r.Caption);
    return mrCancel;
  });
  TPSForm1* quiet = MakeForm();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(quiet->Edit1->Text(), "hello");
  EXPECT_EQ(quiet->Caption(), "Start");
  delete quiet;

  TPSForm1* asking = MakeForm(false);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error reading properties");
  // The value read before the error stays in place although the box was answered with Cancel.
  EXPECT_EQ(asking->Edit1->Text(), "hello");
  delete asking;
}

TEST_F(PropStoreTest, AHandlerCanTakeOverLoadingAndSaving) {
  TPSForm1* f = MakeForm();
  int saves = 0;
  f->DCPropStore1->OnSaveChanges = [&](TObject*, bool& handled) {
    saves++;
    handled = true;
  };
  f->DCPropStore1->Save();
  EXPECT_EQ(saves, 1);
  // A size of -1 means that there is no such value: a handled save writes nothing.
  EXPECT_EQ(GetLongRegDataSize("Form1DCPropStore1"), -1);
  delete f;
}
