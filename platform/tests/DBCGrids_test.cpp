// The control grid: a panel of data controls repeated for each record.
#include "platform/DBCGrids.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/DBCtrls.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

using namespace cctest;

namespace {

// A data label that notes the text of every paint, copies included.
class TRecordingDBText : public TDBText {
public:
  explicit TRecordingDBText(TComponent* owner) : TDBText(owner) {}
  std::vector<String> painted;

protected:
  void Paint() override {
    painted.push_back(GetText());
    TDBText::Paint();
  }
};

class DBCGridsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterDBCtrlsClasses();
    RegisterDBCGridsClasses();
    emp = std::make_unique<TTestDataSet>();
    emp->AddFieldDef("ID", ftInteger);
    emp->AddFieldDef("NAME", ftString, 20);
    emp->AddFieldDef("FLAG", ftString, 1);
    for (int i = 1; i <= 10; ++i) emp->AddRow({i, "NAME " + IntToStr(i), i % 2 ? "Y" : "N"});
    emp->Open();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(emp.get());
  }
  void TearDown() override {
    ControlsTest::TearDown();
    source.reset();
    emp.reset();
  }
  // A grid of four rows with a label and an edit on its panel.
  TDBCtrlGrid* grid(TForm* f) {
    auto* g = new TDBCtrlGrid(f);
    g->SetParent(f);
    g->SetBounds(10, 10, 0, 0);
    g->SetRowCount(4);
    g->SetPanelHeight(40);
    g->SetPanelWidth(220);
    g->SetDataSource(source.get());
    text = new TRecordingDBText(f);
    text->SetParent(g->Panel());
    text->SetBounds(8, 4, 80, 17);
    text->SetDataSource(source.get());
    text->SetDataField("ID");
    edit = new TDBEdit(f);
    edit->SetParent(g->Panel());
    edit->SetBounds(90, 8, 120, 24);
    edit->SetDataSource(source.get());
    edit->SetDataField("NAME");
    check = new TDBCheckBox(f);
    check->SetParent(g->Panel());
    check->SetBounds(8, 22, 60, 17);
    check->SetCaption("Flag");
    check->SetValueChecked("Y");
    check->SetValueUnchecked("N");
    check->SetDataSource(source.get());
    check->SetDataField("FLAG");
    return g;
  }
  void key(BYTE vk) {
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    Application->ProcessMessages();
  }
  void paint(TDBCtrlGrid* g) {
    text->painted.clear();
    g->Invalidate();
    g->Panel()->Invalidate();
    Application->ProcessMessages();
    UpdateWindow(g->Handle());
    UpdateWindow(g->Panel()->Handle());
  }

  std::unique_ptr<TTestDataSet> emp;
  std::unique_ptr<TDataSource> source;
  TRecordingDBText* text = nullptr;
  TDBEdit* edit = nullptr;
  TDBCheckBox* check = nullptr;
};

}  // namespace

TEST_F(DBCGridsTest, FourRowsShowFourRecordsInTheirPanelCopies) {
  TForm* f = form(300, 200);
  TDBCtrlGrid* g = grid(f);
  std::map<Integer, String> panels;
  g->OnPaintPanel = [&](TDBCtrlGrid*, Integer index) { panels[index] = emp->FieldByName("NAME")->AsString(); };
  f->Show();
  paint(g);
  EXPECT_EQ(g->PanelCount(), 4);
  EXPECT_EQ(g->Height(), 160);
  // Each panel painted with its own record current, the dataset left where it was.
  ASSERT_EQ(panels.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(panels[i], "NAME " + IntToStr(i + 1)) << i;
  std::vector<String> ids(text->painted.begin(), text->painted.end());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<String>{"1", "2", "3", "4"}));
  EXPECT_EQ(emp->RecNo(), 1);
  EXPECT_EQ(edit->GetText(), "NAME 1");
  // The copies differ where their records do, pixel for pixel: the edit's
  // text of the second and third panels is not the same picture.
  auto band = [&](int panel) {
    std::vector<COLORREF> px;
    for (int x = 92; x < 200; ++x)
      for (int y = 12; y < 28; ++y) px.push_back(pixel(g, x, panel * 40 + y));
    return px;
  };
  EXPECT_NE(band(1), band(2));
  // The edit's copy shows the field's text in the window colour, framed like the edit.
  EXPECT_EQ(pixel(g, 205, 40 + 20), sys(clWindow));
  // The check box of each copy shows its own record: records 2 and 4 are unchecked,
  // 3 is checked, so the box of panel 2 matches the live one of record 1 (checked).
  auto box = [&](int panel) {
    std::vector<COLORREF> px;
    for (int x = 8; x < 22; ++x)
      for (int y = 22; y < 39; ++y) px.push_back(pixel(g, x, panel * 40 + y));
    return px;
  };
  EXPECT_NE(box(1), box(2));
  EXPECT_EQ(box(1), box(3));
  EXPECT_TRUE(check->Checked());
  savePng(f, "dbctrlgrid.png");
}

TEST_F(DBCGridsTest, ClickingTheThirdRowMakesItsRecordCurrent) {
  TForm* f = form(300, 200);
  TDBCtrlGrid* g = grid(f);
  f->Show();
  Application->ProcessMessages();
  click(g, 40, 2 * 40 + 30);
  EXPECT_EQ(emp->RecNo(), 3);
  EXPECT_EQ(g->PanelIndex(), 2);
  EXPECT_EQ(g->Panel()->Top(), 80);
  EXPECT_EQ(edit->GetText(), "NAME 3");
  paint(g);
  EXPECT_EQ(std::count(text->painted.begin(), text->painted.end(), "3"), 1);
  savePng(f, "dbctrlgrid-third.png");
  // A click below the records there are does nothing.
  emp->Last();
  click(g, 40, 3 * 40 + 30);
  EXPECT_EQ(emp->RecNo(), 10);
}

// A click into an edit of another record's panel makes that record current and the keys typed next
// go into the edit clicked, at the place clicked, wherever the focus was before.
TEST_F(DBCGridsTest, TypingAfterAClickIntoAnotherRecordsEditGoesIntoThatEdit) {
  TForm* f = form(300, 200);
  TDBCtrlGrid* g = grid(f);
  f->Show();
  Application->ProcessMessages();
  struct Case {
    const char* FocusBefore;
    Integer Panel;
  };
  for (const Case& C : {Case{"grid", 2}, Case{"edit", 1}, Case{"check box", 3}}) {
    SCOPED_TRACE(C.FocusBefore);
    emp->First();
    if (String(C.FocusBefore) == "grid") g->SetFocus();
    else if (String(C.FocusBefore) == "edit") edit->SetFocus();
    else check->SetFocus();
    Application->ProcessMessages();
    // Right of the text "NAME n" in the edit of that panel.
    click(g, 90 + 110, C.Panel * 40 + 8 + 12);
    EXPECT_EQ(emp->RecNo(), C.Panel + 1);
    EXPECT_EQ(GetFocus(), edit->Handle());
    for (char Ch : String("XY")) {
      PostMessage(GetFocus(), WM_CHAR, WPARAM(static_cast<unsigned char>(Ch)), 1);
      Application->ProcessMessages();
    }
    EXPECT_EQ(edit->GetText(), "NAME " + IntToStr(C.Panel + 1) + "XY");
    key(VK_DOWN);  // leaving the record posts it
    EXPECT_EQ(emp->StoredValue(C.Panel, "NAME").AsString(), "NAME " + IntToStr(C.Panel + 1) + "XY");
    EXPECT_EQ(emp->StoredValue(0, "NAME").AsString(), "NAME 1");
    EXPECT_EQ(emp->StoredValue(0, "FLAG").AsString(), "Y");
  }
}

TEST_F(DBCGridsTest, UpAndDownMoveTheRecordAndScrollThePanels) {
  TForm* f = form(300, 200);
  TDBCtrlGrid* g = grid(f);
  f->Show();
  g->SetFocus();
  Application->ProcessMessages();
  for (int i = 0; i < 5; ++i) key(VK_DOWN);
  EXPECT_EQ(emp->RecNo(), 6);
  EXPECT_EQ(g->PanelIndex(), 3);  // the last panel; the window moved
  paint(g);
  std::vector<String> ids = text->painted;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<String>{"3", "4", "5", "6"}));
  key(VK_UP);
  EXPECT_EQ(emp->RecNo(), 5);
  EXPECT_EQ(g->PanelIndex(), 2);
  key(VK_NEXT);
  EXPECT_EQ(emp->RecNo(), 9);
  // Keys typed in a control on the panel move the grid as well.
  edit->SetFocus();
  Application->ProcessMessages();
  key(VK_DOWN);
  EXPECT_EQ(emp->RecNo(), 10);
  EXPECT_EQ(edit->GetText(), "NAME 10");
}

TEST_F(DBCGridsTest, TheScrollBarShowsThePanelsWindowAndMovesIt) {
  TForm* f = form(300, 200);
  TDBCtrlGrid* g = grid(f);
  f->Show();
  Application->ProcessMessages();
  auto info = [&] {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(g->Handle(), SB_VERT, &si);
    return si;
  };
  EXPECT_EQ(info().nMax, 9);
  EXPECT_EQ(info().nPage, 4u);
  EXPECT_EQ(info().nPos, 0);
  SendMessage(g->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(emp->RecNo(), 5);
  EXPECT_EQ(info().nPos, 1);  // records 2 to 5 shown
  SendMessage(g->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 6), 0);
  EXPECT_EQ(info().nPos, 6);
  EXPECT_EQ(emp->RecNo(), 10);
  SendMessage(g->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(emp->RecNo(), 1);
  EXPECT_EQ(info().nPos, 0);
}

TEST_F(DBCGridsTest, AClosedDatasetLeavesTheScrollBarWithoutRange) {
  TForm* f = form(300, 200);
  TDBCtrlGrid* g = grid(f);
  f->Show();
  Application->ProcessMessages();
  SendMessage(g->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  emp->Close();
  Application->ProcessMessages();
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(g->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 0);
  EXPECT_EQ(si.nPos, 0);
}

TEST_F(DBCGridsTest, HorizontalGridAndPanelBounds) {
  TForm* f = form(600, 200);
  auto* g = new TDBCtrlGrid(f);
  g->SetParent(f);
  g->SetColCount(3);
  g->SetRowCount(2);
  g->SetPanelWidth(100);
  g->SetPanelHeight(50);
  struct Case {
    TDBCtrlGridOrientation o;
    int index;
    TRect want;
  } cases[] = {
      {goVertical, 1, {100, 0, 200, 50}},
      {goVertical, 3, {0, 50, 100, 100}},
      {goHorizontal, 1, {0, 50, 100, 100}},
      {goHorizontal, 2, {100, 0, 200, 50}},
  };
  for (const Case& c : cases) {
    g->SetOrientation(c.o);
    EXPECT_EQ(g->PanelBounds(c.index), c.want) << int(c.o) << " " << c.index;
  }
  EXPECT_EQ(g->PanelAt(150, 60), 3);  // horizontal: column 1, row 1
  EXPECT_EQ(g->Width(), 300 + GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(g->Height(), 100);
}

TEST_F(DBCGridsTest, ControlsOnThePanelLoadFromADescriptionAndWriteBack) {
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  auto* src = new TDataSource(f);
  src->SetName("EmpSource");
  src->SetDataSet(emp.get());
  const char* text =
      "object Form1: TForm\n"
      "  Width = 300\n  Height = 200\n  BorderStyle = bsNone\n"
      "  object Grid: TDBCtrlGrid\n"
      "    Left = 4\n    Top = 4\n    DataSource = EmpSource\n    RowCount = 4\n"
      "    PanelHeight = 30\n    PanelWidth = 200\n"
      "    object NameEdit: TDBEdit\n"
      "      Left = 4\n      Top = 2\n      DataField = 'NAME'\n      DataSource = EmpSource\n"
      "    end\n"
      "  end\n"
      "end\n";
  StringToComponent(text, f);
  auto* g = dynamic_cast<TDBCtrlGrid*>(f->FindComponent("Grid"));
  auto* e = dynamic_cast<TDBEdit*>(f->FindComponent("NameEdit"));
  ASSERT_TRUE(g && e);
  EXPECT_EQ(e->Parent(), g->Panel());
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->Height(), 120);
  EXPECT_EQ(e->GetText(), "NAME 1");
  String written = ComponentToString(f);
  size_t gridAt = written.find("object Grid: TDBCtrlGrid");
  size_t editAt = written.find("object NameEdit: TDBEdit");
  ASSERT_NE(gridAt, String::npos);
  ASSERT_NE(editAt, String::npos);
  EXPECT_LT(gridAt, editAt);
  EXPECT_NE(written.find("RowCount = 4"), String::npos);
  EXPECT_EQ(written.find("TDBCtrlPanel"), String::npos);
}
