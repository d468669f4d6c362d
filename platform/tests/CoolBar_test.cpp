#include "platform/CoolBar.h"

#include <gtest/gtest.h>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {
class CoolBarTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterComCtrlsClasses();
    RegisterExtCtrlsClasses();
    RegisterStdCtrlsClasses();
  }
};

const char* kDescribed =
    "object Form1: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 420\n"
    "  Height = 160\n"
    "  object CoolBar1: TCoolBar\n"
    "    Left = 0\n"
    "    Top = 0\n"
    "    Width = 412\n"
    "    Height = 60\n"
    "    AutoSize = True\n"
    "    Bands = <\n"
    "      item\n"
    "        Control = ToolBar1\n"
    "        MinHeight = 26\n"
    "        Text = 'Tools'\n"
    "        Width = 150\n"
    "      end\n"
    "      item\n"
    "        Break = False\n"
    "        Control = Address\n"
    "        Text = 'Address'\n"
    "        Width = 200\n"
    "      end\n"
    "      item\n"
    "        Text = 'Hidden'\n"
    "        Visible = False\n"
    "        Width = 100\n"
    "      end>\n"
    "    object ToolBar1: TToolBar\n"
    "      Left = 12\n"
    "      Top = 2\n"
    "      Width = 100\n"
    "      Height = 22\n"
    "      Align = alNone\n"
    "    end\n"
    "    object Address: TEdit\n"
    "      Left = 220\n"
    "      Top = 2\n"
    "      Width = 180\n"
    "      Height = 21\n"
    "      TabOrder = 1\n"
    "    end\n"
    "  end\n"
    "end\n";
}  // namespace

TEST_F(CoolBarTest, BandsStandSideBySideInRowsWithTheirTextAndControl) {
  TForm* f = form(420, 200, 20, 20);
  f->SetColor(clBtnFace);
  auto* bar = new TCoolBar(f);
  bar->SetParent(f);
  auto* tools = make<TPanel>(bar, 0, 0, 80, 22);
  auto* edit = make<TEdit>(bar, 0, 0, 100, 21);
  auto* third = make<TPanel>(bar, 0, 0, 60, 30);
  // Controls put on the bar get a band each, in that order.
  ASSERT_EQ(bar->Bands()->Count(), 3);
  EXPECT_EQ(bar->Bands()->Items(1)->Control(), edit);
  bar->Bands()->Items(0)->SetText("Tools");
  bar->Bands()->Items(0)->SetWidth(150);
  bar->Bands()->Items(1)->SetText("Address");
  bar->Bands()->Items(1)->SetBreak(false);
  bar->SetAutoSize(true);
  f->Show();
  Application->ProcessMessages();

  TRect b0 = bar->BandRect(0), b1 = bar->BandRect(1), b2 = bar->BandRect(2);
  EXPECT_EQ(b0.Left, 0);
  EXPECT_EQ(b0.Width(), 150);
  EXPECT_EQ(b1.Left, b0.Right);
  EXPECT_EQ(b1.Top, b0.Top);
  EXPECT_EQ(b1.Right, bar->ClientWidth());  // the last of a row takes the rest
  EXPECT_EQ(b2.Top, b0.Bottom);             // a band that breaks starts the next row
  EXPECT_EQ(b2.Height(), 30 + 4);           // its control is taller than the least height
  EXPECT_EQ(bar->ClientHeight(), b2.Bottom);
  // Each control fills its band after the grip and the text.
  for (Integer i = 0; i < 3; i++) {
    TWinControl* c = bar->Bands()->Items(i)->Control();
    EXPECT_EQ(c->BoundsRect(), bar->BandClientRect(i)) << i;
    EXPECT_GT(c->Left(), bar->BandRect(i).Left + 10) << i;
  }
  EXPECT_GT(tools->Left(), third->Left());  // text before the tools' control
  savePng(f, "coolbar.png");
  // Etched band edges on the button face; the grip's raised lines.
  EXPECT_EQ(pixel(bar, b1.Left, b1.Top + 10), sys(clBtnShadow));
  EXPECT_EQ(pixel(bar, b1.Left + 4, b1.Top + 10), sys(clBtnHighlight));
  EXPECT_EQ(pixel(bar, b1.Left + 5, b1.Top + 10), sys(clBtnShadow));

  // A hidden band takes no room and hides its control; freeing a control empties its band.
  bar->Bands()->Items(0)->SetVisible(false);
  EXPECT_FALSE(tools->Visible());
  EXPECT_EQ(bar->BandRect(1).Left, 0);
  EXPECT_EQ(bar->BandRect(1).Top, 0);
  delete edit;
  EXPECT_EQ(bar->Bands()->Items(1)->Control(), nullptr);
  EXPECT_EQ(bar->Bands()->Count(), 3);
  // Giving a band a control of another band moves it.
  bar->Bands()->Items(1)->SetControl(third);
  EXPECT_EQ(bar->Bands()->Items(2)->Control(), nullptr);
  EXPECT_EQ(third->BoundsRect(), bar->BandClientRect(1));
}

TEST_F(CoolBarTest, BandsTravelInFormDescriptions) {
  TForm* f = described(kDescribed);
  auto* bar = dynamic_cast<TCoolBar*>(f->FindComponent("CoolBar1"));
  ASSERT_TRUE(bar);
  // Read controls keep the bands the description gives: no band of their own.
  ASSERT_EQ(bar->Bands()->Count(), 3);
  TCoolBand* tools = bar->Bands()->Items(0);
  EXPECT_EQ(tools->Control(), f->FindComponent("ToolBar1"));
  EXPECT_EQ(tools->Text(), "Tools");
  EXPECT_EQ(tools->MinHeight(), 26);
  EXPECT_TRUE(tools->Break());
  EXPECT_FALSE(bar->Bands()->Items(1)->Break());
  EXPECT_EQ(bar->Bands()->Items(1)->Control(), f->FindComponent("Address"));
  EXPECT_FALSE(bar->Bands()->Items(2)->Visible());
  EXPECT_EQ(bar->Bands()->Items(2)->DisplayName(), "Hidden");
  EXPECT_EQ(bar->Height(), 26);  // sized to its one row
  EXPECT_EQ(tools->Control()->BoundsRect(), bar->BandClientRect(0));

  // Written back and read again, the description stays as it was.
  String written = ComponentToString(f);
  dispose(f);
  EXPECT_EQ(ComponentToString(described(written)), written);
  for (const char* line : {"Control = ToolBar1", "Control = Address", "Break = False", "Text = 'Address'",
                           "Visible = False", "MinHeight = 26", "Width = 200"})
    EXPECT_NE(written.find(line), String::npos) << line << "\n" << written;
}
