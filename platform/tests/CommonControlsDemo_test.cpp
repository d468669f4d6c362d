// The item controls side by side on one form read from a description, for the eye:
// VELTRANE_PNG_DIR=dir saves it as common-controls-demo.png.
#include <gtest/gtest.h>

#include "platform/Calendars.h"
#include "platform/ComCtrls.h"
#include "platform/Grids.h"
#include "platform/ListView.h"
#include "platform/Streaming.h"
#include "platform/TreeView.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {
// Streaming makes the child controls from the class names in the text, so the classes are
// registered before the test body reads its description. The base SetUp runs first because it
// initialises the application.
class CommonControlsDemoTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterComCtrlsClasses();
    RegisterTreeViewClasses();
    RegisterListViewClasses();
    RegisterGridsClasses();
    RegisterCalendarsClasses();
  }
};
}  // namespace

TEST_F(CommonControlsDemoTest, TreeListGridAndCalendarFromOneDescription) {
  const char* text =
      "object Demo: TForm\n"
      "  Left = 10\n  Top = 10\n  Width = 640\n  Height = 420\n  BorderStyle = bsNone\n  Color = clBtnFace\n"
      "  object Tree: TTreeView\n"
      "    Left = 8\n    Top = 8\n    Width = 200\n    Height = 200\n    Indent = 19\n    HideSelection = False\n"
      "  end\n"
      "  object List: TListView\n"
      "    Left = 216\n    Top = 8\n    Width = 416\n    Height = 200\n    GridLines = True\n"
      "    RowSelect = True\n    HideSelection = False\n    ViewStyle = vsReport\n"
      "    Columns = <\n"
      "      item\n        Caption = 'Query'\n        Width = 180\n      end\n"
      "      item\n        Caption = 'Owner'\n        Width = 100\n      end\n"
      "      item\n        Alignment = taRightJustify\n        Caption = 'Rows'\n        Width = 80\n      end>\n"
      "  end\n"
      "  object Grid: TStringGrid\n"
      "    Left = 8\n    Top = 216\n    Width = 380\n    Height = 196\n    ColCount = 4\n    RowCount = 8\n"
      "    DefaultRowHeight = 18\n    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]\n"
      "  end\n"
      "  object Calendar: TMonthCalendar\n"
      "    Left = 396\n    Top = 216\n    Width = 236\n    Height = 196\n    Date = 45351.000000000000000000\n"
      "  end\n"
      "end\n";
  // The form enters owned before the text is read, so TearDown frees it even if reading throws or
  // an ASSERT ends the test early.
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* tree = dynamic_cast<TTreeView*>(f->FindComponent("Tree"));
  auto* list = dynamic_cast<TListView*>(f->FindComponent("List"));
  auto* grid = dynamic_cast<TStringGrid*>(f->FindComponent("Grid"));
  auto* cal = dynamic_cast<TMonthCalendar*>(f->FindComponent("Calendar"));
  // A cast gives null both for a name that was not found and for a control of another class, so
  // one check covers both before the pointers are used.
  ASSERT_TRUE(tree && list && grid && cal);
  EXPECT_EQ(list->Columns()->Count(), 3);
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->DefaultRowHeight(), 18);
  // 45351 counts days from 30 December 1899, which comes to 29 February 2024.
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 2, 29));

  // The form owns both image lists. Index 1, set on the nodes below, is the second square of a
  // list: clAqua here, clLime in the state images.
  tree->SetImages(colourImages(f, {clYellow, clAqua}));
  tree->SetStateImages(colourImages(f, {clWhite, clLime, clRed}));
  TTreeNode* root = tree->Items()->Add(nullptr, "Repository");
  for (const char* q : {"Employees", "Departments", "Salaries"}) {
    TTreeNode* n = tree->Items()->AddChild(root, q);
    n->SetImageIndex(1);
    n->SetSelectedIndex(1);
    n->SetStateIndex(1);
  }
  TTreeNode* reports = tree->Items()->Add(nullptr, "Reports");
  tree->Items()->AddChild(reports, "Monthly");
  // Expanded once its children are there, so that the child selected next, Departments at index 1,
  // can be seen in the picture.
  root->SetExpanded(true);
  root->Item(1)->SetSelected(true);

  struct Row { const char* query; const char* owner; const char* rows; };
  for (Row r : {Row{"Employees by department", "SCOTT", "14"}, Row{"Departments", "SCOTT", "4"},
                Row{"Salary grades", "SCOTT", "5"}}) {
    // The caption fills the first column and SubItems the ones after it: SCOTT goes under Owner,
    // 14 under Rows.
    TListItem* it = list->Items()->Add();
    it->SetCaption(r.query);
    it->SubItems()->Add(r.owner);
    it->SubItems()->Add(r.rows);
  }
  list->Items()->Item(0)->SetSelected(true);

  const char* head[] = {"", "EMPNO", "ENAME", "SAL"};
  // Cells takes the column first, then the row. Row 0 holds the headings, column 0 the row
  // numbers.
  for (int c = 0; c < 4; ++c) grid->Cells[c][0] = head[c];
  const char* names[] = {"SMITH", "ALLEN", "WARD", "JONES"};
  for (int r = 1; r <= 4; ++r) {
    grid->Cells[0][r] = IntToStr(r);
    grid->Cells[1][r] = IntToStr(7360 + r * 10);
    grid->Cells[2][r] = names[r - 1];
    grid->Cells[3][r] = IntToStr(800 + r * 150);
  }

  f->Show();
  savePng(f, "common-controls-demo.png");
  // This point lies in the margin, since Tree starts at 8, 8.
  EXPECT_EQ(pixel(f, 4, 4), sys(clBtnFace));
  // The grid's fixed cells are button face, its others window colour.
  EXPECT_EQ(pixel(grid, 5, 5), sys(clBtnFace));
  // The point is 350, 186. Eight rows of 18 pixels end near 150, so it lies below the last row.
  EXPECT_EQ(pixel(grid, 380 - 30, 196 - 10), sys(clWindow));
}
