/*
 * Checks the option object that memos share: its defaults, its way through the registry and its
 * reach into live memos. Each test runs on a temporary registry opened before the option masters
 * are dropped, so GetMemoEnvOptions builds its master from that registry. A change to the master
 * goes on to memos with UseGlobalOptions set, while an object from NewOptions stays apart until
 * Apply. The last test covers the special symbols, which a memo holds itself.
 */
#include "codeedit/dcmemo.h"
#include "platform/tests/ControlsTestKit.h"
#include "toolkit/tests/TempRegistry.h"

#include <gtest/gtest.h>

namespace {

class MemoOptionsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Registry.Open();
    // The options as a program start finds them: read from this registry.
    SaveAndFreeOptionMasters();
  }
  // The masters go while the temporary registry is still open, so nothing they write at that point
  // can land elsewhere.
  void TearDown() override {
    ControlsTest::TearDown();
    SaveAndFreeOptionMasters();
    Registry.Close();
  }
  TDCMemo* memo() {
    TForm* f = form(220, 120);
    auto* m = make<TDCMemo>(f, 0, 0, 200, 100);
    f->Show();
    Application->ProcessMessages();
    return m;
  }
  TTempRegistryDir Registry;
};

TEST_F(MemoOptionsTest, DefaultsWithAnEmptyRegistry) {
  TMemoEnvOptions* o = GetMemoEnvOptions();
  EXPECT_EQ(o->MarginPos(), 80);
  EXPECT_EQ(o->GutterWidth(), 32);
  EXPECT_EQ(o->Options(), (TMemoOptions{moDrawMargin, moDrawGutter, moThumbTracking, moColorSyntax}));
  EXPECT_EQ(o->KeyMapping(), "Default");
  EXPECT_EQ(o->GutterBrush()->Color(), clBtnFace);
  EXPECT_EQ(o->GutterBrush()->Style(), bsSolid);
  EXPECT_EQ(o->MarginPen()->Width(), 1);
  EXPECT_EQ(o->MarginPen()->Style(), psSolid);
  EXPECT_EQ(o->MarginPen()->Color(), clGrayText);
  EXPECT_EQ(o->Font()->Name(), "Courier New");
  EXPECT_EQ(o->Font()->Size(), 10);
  EXPECT_EQ(o->Font()->Color(), clBlack);
  EXPECT_EQ(o->Color(), clWindow);
  EXPECT_EQ(o->TextStyles()->Count(), 15);
  EXPECT_FALSE(o->LineHighlight()->Visible());
  EXPECT_EQ(o->LineHighlight()->Brush()->Color(), clBtnFace);
  // The setter limits the width: 4 goes in and 2 comes back.
  o->LineSeparator()->Pen()->SetWidth(4);
  EXPECT_EQ(o->LineSeparator()->Pen()->Width(), 2);
}

TEST_F(MemoOptionsTest, SavedOptionsComeBackInAFreshMaster) {
  TMemoEnvOptions* o = GetMemoEnvOptions();
  o->SetMarginPos(100);
  o->Font()->SetSize(12);
  o->Save();
  // Dropping the master makes the next GetMemoEnvOptions read the registry again. The old pointer
  // is dead after this, so it is fetched anew.
  SaveAndFreeOptionMasters();
  o = GetMemoEnvOptions();
  EXPECT_EQ(o->MarginPos(), 100);
  EXPECT_EQ(o->Font()->Size(), 12);
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(ToolkitBase + "\\CodeEdit", false));
  EXPECT_TRUE(reg.ValueExists("MarginPos"));
}

TEST_F(MemoOptionsTest, ChangesReachTheMemosThatUseThem) {
  TDCMemo* a = memo();
  TDCMemo* b = memo();
  a->SetUseGlobalOptions(true);
  EXPECT_EQ(a->Font()->Name(), "Courier New");
  EXPECT_EQ(a->GutterBrush()->Color(), clBtnFace);
  TMemoEnvOptions* o = GetMemoEnvOptions();
  o->SetMarginPos(100);
  o->SetKeyMapping("Brief");
  EXPECT_EQ(a->MarginPos(), 100);
  EXPECT_EQ(a->KeyMapping(), "Brief");
  // Memo b has not joined yet and keeps 80; joining below brings it the current 100 at once.
  EXPECT_EQ(b->MarginPos(), 80);
  EXPECT_EQ(b->KeyMapping(), "Default");
  b->SetUseGlobalOptions(true);
  EXPECT_EQ(b->MarginPos(), 100);
  EXPECT_EQ(b->KeyMapping(), "Brief");
  EXPECT_TRUE(b->InternalSource()->UseGlobalOptions());

  // The copy starts from the master's 100. Its 120 reaches neither master nor memo before Apply.
  auto* copy = NewOptions<TMemoEnvOptions>();
  EXPECT_EQ(copy->MarginPos(), 100);
  copy->SetMarginPos(120);
  EXPECT_EQ(a->MarginPos(), 100);
  copy->Apply();
  EXPECT_EQ(o->MarginPos(), 120);
  EXPECT_EQ(a->MarginPos(), 120);
  delete copy;
}

TEST_F(MemoOptionsTest, SpecialSymbolsAssignAndRepaint) {
  TSpecialSymbols from, to;
  from.SetEOLString("<");
  from.SetEOFString("#");
  from.SetSpaceChar('.');
  to.SetTabChar('>');
  // Assign carries the two strings but no characters: the space character stays 0 and the tab
  // character set on the target survives.
  to.Assign(&from);
  EXPECT_EQ(to.EOLString(), "<");
  EXPECT_EQ(to.EOFString(), "#");
  EXPECT_EQ(to.SpaceChar(), 0);
  EXPECT_EQ(to.TabChar(), '>');

  TDCMemo* m = memo();
  auto pending = [&] {
    TRect r;
    return GetUpdateRect(m->Handle(), &r, FALSE) != 0;
  };
  // Painting empties the update region, so a pending one later can only come from the setter.
  UpdateWindow(m->Handle());
  ASSERT_FALSE(pending());
  m->SpecialSymbols()->SetEOLString("$");
  EXPECT_FALSE(pending());
  m->SetOptions(m->Options() + TMemoOptions{moDrawSpecialSymbols});
  UpdateWindow(m->Handle());
  m->SpecialSymbols()->SetEOLString("%");
  EXPECT_TRUE(pending());
}

}  // namespace
