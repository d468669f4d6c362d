/*
 * Checks the helper functions on small inputs: which texts count as mail or web addresses, how
 * menu separators are thinned out, what fonts report, and how forms and components are found from
 * a control or by name. The last test also counts designer notices and commit messages, to see
 * that one call delivers exactly one.
 */
#include "toolkit/dccommon.h"

#include "platform/DesignIntf.h"

#include "platform/tests/ControlsTestKit.h"

IMPLEMENT_CLASS(TTestBox, p) {}

TEST(Addresses, MailAndWebAddressesAreRecognised) {
  struct Case {
    const char* Text;
    bool Mail, Web;
  };
  // In these cases a mail address needs a single @ with a dot later, but not right after it, or
  // else mailto: somewhere in the text. Letter case and leading spaces do not matter for web
  // addresses, and a bare host name is no address.
  const Case cases[] = {
      {"a@b", false, false},
      {"see MaILtO:x", true, false},
      {"john.doe@mail.example.com", true, false},
      {"a@.b", false, false},
      {"a@b@c.d", false, false},
      {"_x@_y.z", true, false},
      {"ftp://x", false, true},
      {"  www.x ", false, true},
      {"Http://host", false, true},
      {"mail.example.com", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMailAddress(c.Text), c.Mail) << c.Text;
    EXPECT_EQ(IsWebAddress(c.Text), c.Web) << c.Text;
    EXPECT_EQ(IsURL(c.Text), c.Mail || c.Web) << c.Text;
  }
}

TEST(Menus, RedundantSeparatorsGo) {
  TMenuItem root(nullptr);
  // The separators at both ends go and the doubled one shrinks to one, leaving A, -, B.
  for (const char* caption : {"-", "A", "-", "-", "B", "-"}) {
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(caption);
    root.Add(item);
  }
  RemoveMenuSeparators(&root);
  std::vector<String> left;
  for (Integer i = 0; i < root.Count(); i++) left.push_back(root.Items(i)->Caption());
  EXPECT_EQ(left, (std::vector<String>{"A", "-", "B"}));
  ClearMenu(&root, true);
  EXPECT_EQ(root.Count(), 0);
  EXPECT_FALSE(root.Enabled());
}

class CommonHelpersTest : public ControlsTest {};

TEST_F(CommonHelpersTest, FontMetricsComeFromTheFont) {
  TFont font;
  font.SetName("Courier New");
  font.SetSize(10);
  EXPECT_TRUE(IsFixedPitchFont(&font));
  EXPECT_GT(GetFontAveCharWidth(&font), 0);
  font.SetName("Arial");
  EXPECT_FALSE(IsFixedPitchFont(&font));
  EXPECT_GT(GetFontHeight(&font), 0);
  EXPECT_LE(GetSampleTextHeight(&font), GetFontHeight(&font));
}

TEST_F(CommonHelpersTest, OwnerFormsAndGlobalComponentsAreFound) {
  TForm* f = form();
  f->SetName("HostForm");
  auto* box = make<TTestBox>(f, 0, 0, 50, 50);
  box->SetName("Box1");
  auto* inner = make<TTestBox>(box, 0, 0, 20, 20);
  EXPECT_EQ(FindOwnerForm(inner), f);
  EXPECT_EQ(FindOwnerModule(inner), f);
  EXPECT_EQ(FindDCGlobalComponent("hostform"), f);
  EXPECT_EQ(FindDCGlobalComponent("HostForm.Box1"), box);
  EXPECT_EQ(FindDCGlobalComponent("Nobody"), nullptr);

  struct TCommitLog : TTestBox {
    using TTestBox::TTestBox;
    int commits = 0;
    void Dispatch(TMessage& m) override {
      if (m.Msg == DCM_COMMITEDIT) commits++;
      TTestBox::Dispatch(m);
    }
  };
  struct TDesigner : IDesigner {
    void Modified() override { Count++; }
    int Count = 0;
  } designer;
  NotifyDesignerModified(inner);
  SetRootDesigner(f, &designer);
  NotifyDesignerModified(inner);
  // The designer is a local object, so the form must let go of it before the test ends. Count is 1
  // because the first notice came before it was set.
  SetRootDesigner(f, nullptr);
  EXPECT_EQ(designer.Count, 1);

  auto* log = new TCommitLog(f);
  log->SetParent(f);
  CommitChildEdits(f);
  EXPECT_EQ(log->commits, 1);
}
