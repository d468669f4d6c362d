/*
 * Tests the dialog that appears when a form being loaded contains something the reader cannot set.
 * A form text with two unknown properties is registered as a resource, and creating the form then
 * runs into both errors. A hook stands in for the user: it records the dialog's message and clicks
 * a chosen button, so the tests can compare how far loading gets with each answer.
 */
#include "toolkit/RerrDlg.h"

#include "platform/Resources.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

// The constructor loads the form from the resource with the class's name, so creating the object
// is what brings up the errors.
class TRerrForm : public TForm {
  DECLARE_CLASS(TRerrForm, TForm)
  explicit TRerrForm(TComponent* Owner) : TForm(Owner) { InitInheritedComponent(this, TForm::StaticClass()); }
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
};
IMPLEMENT_CLASS(TRerrForm, p) {
  p.Field("Button1", &TRerrForm::Button1);
  p.Field("Button2", &TRerrForm::Button2);
}

// Each unknown property stands before the caption of its button, so a caption that arrives proves
// that reading went on past the error.
const String RerrFormText =
    "object RerrForm: TRerrForm\n"
    "  Caption = 'Loaded'\n"
    "  object Button1: TButton\n    Bogus = 1\n    Caption = 'One'\n  end\n"
    "  object Button2: TButton\n    Missing = 2\n    Caption = 'Two'\n  end\n"
    "end\n";

class ReaderErrorDlgTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The resource has to be registered before the first form is created. The text is a global
    // constant, so its data outlives each test.
    RegisterResource("TRerrForm", RT_RCDATA, RerrFormText.data(), RerrFormText.size());
    InstallReaderErrorHandler();
  }
  void TearDown() override {
    SetModalFormHook("TReaderErrorDlg", nullptr);
    ControlsTest::TearDown();
  }
  // Answers every error dialog with Button, recording its text.
  void Answer(const char* Button) {
    // Only the pointer to the button's name is captured, so callers pass string literals, which
    // stay valid until the hook runs.
    SetModalFormHook<TReaderErrorDlg>([this, Button](TReaderErrorDlg* d) {
      Texts.push_back(d->MessageLabel->Caption());
      // A name other than "Ignore" or "Cancel" picks the Ignore All button.
      TButton* b = String(Button) == "Ignore" ? d->IgnoreButton
                   : String(Button) == "Cancel" ? d->CancelButton
                                                 : d->IgnoreAllButton;
      b->Click();
      // mrNone leaves the outcome to the button just clicked.
      return mrNone;
    });
  }
  std::vector<String> Texts;
};

}  // namespace

TEST_F(ReaderErrorDlgTest, IgnoreReadsTheRestOfTheForm) {
  Answer("Ignore");
  std::unique_ptr<TRerrForm> f(new TRerrForm(nullptr));
  EXPECT_EQ(f->Caption(), "Loaded");
  EXPECT_EQ(f->Button1->Caption(), "One");
  EXPECT_EQ(f->Button2->Caption(), "Two");
  ASSERT_EQ(Texts.size(), 2u);
  EXPECT_NE(Texts[0].find("Bogus"), String::npos);
  const String tail =
      ".  Ignore the error and continue?  NOTE: Ignoring the error may cause components to be deleted or property "
      "values to be lost.";
  // Only the end is compared, because the message begins with the reader's own error text.
  EXPECT_EQ(Texts[0].substr(Texts[0].size() - tail.size()), tail);
}

TEST_F(ReaderErrorDlgTest, CancelRaisesAndIgnoreAllAsksOnce) {
  Answer("Cancel");
  EXPECT_THROW(new TRerrForm(nullptr), EReadError);
  // Cancel stops at the first error, so the one in Button2 is never reached.
  EXPECT_EQ(Texts.size(), 1u);
  Texts.clear();
  Answer("All");
  std::unique_ptr<TRerrForm> f(new TRerrForm(nullptr));
  // The second error is passed over without a dialog, and the caption after it is still read.
  EXPECT_EQ(Texts.size(), 1u);
  EXPECT_EQ(f->Button2->Caption(), "Two");
}

TEST_F(ReaderErrorDlgTest, TheDialogShowsTheErrorAndItsThreeButtons) {
  TReaderErrorDlg dialog(nullptr);
  dialog.SetErrorMessage("Error reading Button1.Bogus: Property Bogus does not exist");
  EXPECT_EQ(dialog.Caption(), "Error Reading Form");
  EXPECT_EQ(dialog.IgnoreButton->Caption(), "&Ignore");
  EXPECT_EQ(dialog.CancelButton->Caption(), "Cancel");
  EXPECT_EQ(dialog.IgnoreAllButton->Caption(), "Ignore &All");
  dialog.Show();
  cctest::savePng(&dialog, "reader-error-dialog.png");
  // The wrapped text reaches below the first line.
  TRect r = dialog.MessageLabel->BoundsRect();
  bool inkOnSecondLine = false;
  // Looks for black text 18 to 29 pixels below the label's top, where only a wrapped second line
  // would be, and stops at the first column that has some.
  for (int x = r.Left; x < r.Right && !inkOnSecondLine; x++)
    for (int y = r.Top + 18; y < r.Top + 30; y++)
      if (cctest::pixel(&dialog, x, y) == RGB(0, 0, 0)) inkOnSecondLine = true;
  EXPECT_TRUE(inkOnSecondLine);
}
