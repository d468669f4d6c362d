/*
 * Checks how a tree list paints its rows, headers, footer, bands and lines. A logging tree
 * overrides the painting hooks: it answers them from sets and maps the test fills, records each
 * cell request, then lets the base class draw the cell. The fixture sends WM_PRINTCLIENT to paint
 * either into a magenta bitmap, for pixel checks, or into a recording DC, for checks on the GDI
 * calls; both clear the log first, so it describes that one paint. Tests set up columns, nodes and
 * options, refresh the layout where geometry changes, paint, and then read the log, the pixels or
 * the recorded lines. One test calls the line indent calculation directly, without painting.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/StdCtrls.h"
#include "platform/WinApi.h"
#include "platform/tests/GraphicsTestKit.h"
#include "treelist/tests/TreeListTestKit.h"

namespace {

// A tree whose painting hooks write down what they are asked, and whose
// answers a test sets: group panel, group rows, selection, preview texts,
// footer cells and the drag-over source.
class TPaintLogTree : public TdxTreeList {
public:
  explicit TPaintLogTree(TComponent* owner) : TdxTreeList(owner) {}
  Integer GetGroupPanelHeight() override { return GroupPanel; }
  Integer GetGrIndicatorWidth() override { return IndicatorWidth; }
  void DrawGroupPanel(TCanvas* canvas, const TRect& rect, HBRUSH brush) override { Log.push_back("panel"); }
  bool IsGroupNode(TdxTreeListNode* node) override { return Groups.count(node) > 0; }
  // Selection comes from Chosen alone, so a test can select a node without going through the
  // tree's own selection code.
  bool IsNodeSelected(TdxTreeListNode* node) override { return Chosen.count(node) > 0; }
  Integer GetSelectedCount() override { return static_cast<Integer>(Chosen.size()); }
  String GetPreviewText(TdxTreeListNode* node) override {
    auto it = Previews.find(node);
    return it == Previews.end() ? String() : it->second;
  }
  void DrawCell(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, TdxTreeListNode* node, Integer column,
                Integer footerIndex, bool selected, bool focused, TColor color, HBRUSH brush, bool multiLine,
                Integer kind, bool leftMost, bool rightMost) override {
    String who = node == nullptr ? "nil" : node->Strings(0);
    // The entry reads kind, node text, column, footer index: "cell 0 r1 1 -1" is an ordinary cell
    // of node r1 in column 1. In these tests kind 1 is a footer panel cell without a node, 2 a
    // new-item row cell and 3 a group row.
    Log.push_back("cell " + std::to_string(kind) + " " + who + " " + std::to_string(column) + " " +
                  std::to_string(footerIndex));
    // The text colour is read back from the DC, since it is not an argument: the caller has
    // selected it before this call.
    Cells.push_back({kind, node, column, color, TColor(GetTextColor(canvas->Handle())), rect, selected});
    TdxTreeList::DrawCell(canvas, rect, bitmap, node, column, footerIndex, selected, focused, color, brush, multiLine,
                          kind, leftMost, rightMost);
  }
  // The text depends on the column alone; node and index are ignored, so one entry serves whatever
  // footer asks for that column.
  String GetRowFooterText(TdxTreeListNode* node, Integer column, Integer index) override {
    auto it = FooterTexts.find(column);
    return it == FooterTexts.end() ? String() : it->second;
  }
  void SetDragOver(TObject* source) { FDragOverSource = source; }
  void SetNewItemRowFocused(bool value) { FNewItemRowFocused = value; }
  // Writes the scroll offset directly, with no range check, so a test can scroll a tree whose
  // columns would all fit.
  void SetLeft(Integer value) {
    FLeftCoord = value;
    Invalidate();
  }
  struct Cell {
    Integer Kind;
    TdxTreeListNode* Node;
    Integer Column;
    TColor Color;
    TColor Text;
    TRect Rect;
    bool Selected;
  };
  // The background of the first cell logged for a node and column.
  const Cell* Find(TdxTreeListNode* node, Integer column) const {
    for (const Cell& c : Cells)
      if (c.Node == node && c.Column == column && c.Kind == 0) return &c;
    return nullptr;
  }
  Integer GroupPanel = 0;
  Integer IndicatorWidth = 12;
  std::vector<String> Log;
  std::vector<Cell> Cells;
  std::set<TdxTreeListNode*> Groups, Chosen;
  std::map<TdxTreeListNode*, String> Previews;
  std::map<Integer, String> FooterTexts;
};

class PaintRowsTest : public TreeListLayoutTest {
protected:
  void SetUp() override {
    TreeListLayoutTest::SetUp();
    Tree->SetVisible(false);
    T = new TPaintLogTree(Form);
    T->SetBorderStyle(bsNone);
    T->SetScrollBars(ssNone);
    T->SetParent(Form);
    T->SetBounds(0, 0, 400, 200);
    for (TFont* f : {T->Font(), T->BandFont(), T->HeaderFont(), T->PreviewFont()}) UseTestFont(f);
    T->RefreshLayout();
  }
  // Columns are numbered in the order they are created, and an empty caption leaves the column's
  // own one in place.
  TdxTreeListColumn* Column(Integer width, const String& caption = String()) {
    auto* c = T->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
    c->SetWidth(width);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
  }
  TdxTreeListNode* Root(const String& text) {
    TdxTreeListNode* n = T->Add();
    n->SetStrings(0, text);
    return n;
  }
  // Paints the tree into a memory bitmap first filled with magenta, so that
  // any pixel the paint leaves alone shows.
  std::unique_ptr<MemCanvas> PaintToMemory() {
    auto m = std::make_unique<MemCanvas>(T->Width(), T->Height(), RGB(255, 0, 255));
    // Window paints triggered by ProcessMessages are logged as well, so old entries must go before
    // this paint.
    T->Log.clear();
    T->Cells.clear();
    T->Perform(WM_PRINTCLIENT, WPARAM(m->dc), PRF_CLIENT);
    return m;
  }
  // Returns the GDI calls of one paint as text lines in call order. The recording is fetched
  // before DeleteDC, since it belongs to the DC.
  std::vector<String> PaintRecorded() {
    HDC rec = CreateRecordingDC();
    T->Log.clear();
    T->Cells.clear();
    T->Perform(WM_PRINTCLIENT, WPARAM(rec), PRF_CLIENT);
    std::vector<String> lines = GetDCRecording(rec);
    DeleteDC(rec);
    return lines;
  }
  TPaintLogTree* T = nullptr;
};

// System colours such as clWindow are flagged indexes, not RGB values, and must be resolved before
// they can be compared with a pixel.
COLORREF Rgb(TColor c) { return COLORREF(ColorToRGB(c)); }

// A colour as the recording DC writes it.
String Recorded(TColor c) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", unsigned(Rgb(c)));
  return b;
}

}  // namespace

TEST_F(PaintRowsTest, StepsRunInTheirOrder) {
  T->GroupPanel = 20;
  T->SetShowBands(true);
  T->SetShowNewItemRow(true);
  T->SetShowIndicator(true);
  T->SetShowFooter(true);
  Column(100, "A");
  Column(100, "B");
  Root("r0");
  Root("r1");
  // The handlers append to the tree's own log, which puts events and cells into one sequence and
  // makes their relative order testable.
  struct Events : TObject {
    std::vector<String>* log;
    void Band(TObject*, TdxTreeListBand* band, TCanvas*, TRect, String& text, TColor&, TFont*, TAlignment&, bool&) {
      log->push_back("band " + std::to_string(band->Index()));
    }
    void TreeHeader(TObject*, TdxTreeListColumn* c, TCanvas*, TRect, String&, TColor&, TFont*, TAlignment&,
                    TdxTreeListColumnSort&, bool&) {
      log->push_back("tree header " + std::to_string(c->GetIndex()));
    }
    void ColumnHeader(TObject*, TdxTreeListColumn* c, TCanvas*, TRect, String&, TColor&, TFont*, TAlignment&,
                      TdxTreeListColumnSort&, bool&) {
      log->push_back("column header " + std::to_string(c->GetIndex()));
    }
    // Just column 0 has a footer cell, so the expected list holds a single kind 1 entry.
    void Exist(TObject*, Integer column, bool& exist) { exist = column == 0; }
  } events;
  events.log = &T->Log;
  T->OnCustomDrawBand = TdxTLCustomDrawBand(&events, &Events::Band);
  T->OnCustomDrawColumnHeader = TdxTLCustomDrawHeader(&events, &Events::TreeHeader);
  for (Integer i = 0; i < 2; i++)
    T->Columns(i)->OnCustomDrawColumnHeader = TdxTLCustomDrawHeader(&events, &Events::ColumnHeader);
  T->OnIsExistFooterCell = TdxTLIsExistFooterCell(&events, &Events::Exist);
  T->RefreshLayout();
  PaintRecorded();
  // For each column the tree's header event comes before the column's own. The new-item cells
  // carry r0 as their node, and the footer cell is painted before the ordinary rows.
  EXPECT_EQ(T->Log, (std::vector<String>{"panel", "band 0", "tree header 0", "column header 0", "tree header 1",
                                         "column header 1", "cell 2 r0 0 -1", "cell 2 r0 1 -1", "cell 1 nil 0 -1",
                                         "cell 0 r0 0 -1", "cell 0 r0 1 -1", "cell 0 r1 0 -1", "cell 0 r1 1 -1"}));

  // Without a visible band nothing but the blank areas is painted, in Color.
  T->Bands()->Items(0)->SetVisible(false);
  T->SetShowIndicator(false);
  T->SetShowFooter(false);
  T->GroupPanel = 0;
  T->RefreshLayout();
  auto m = PaintToMemory();
  EXPECT_TRUE(T->Cells.empty());
  for (int y = 0; y < m->h; y += 3)
    for (int x = 0; x < m->w; x += 3) ASSERT_EQ(m->at(x, y), Rgb(clWindow)) << x << "," << y;
}

TEST_F(PaintRowsTest, RowColoursFollowFocusSelectionAndColumns) {
  Column(100);
  TdxTreeListColumn* red = Column(100);
  red->SetColor(clRed);
  TdxTreeListNode* a = Root("a");
  TdxTreeListNode* b = Root("b");
  // At y = 300 the edit lies below the 200 px tree, and gives the keyboard focus somewhere else to
  // go.
  auto* other = make<TEdit>(Form, 0, 300, 50, 20);
  Form->Show();
  Application->ProcessMessages();
  auto focus = [&](bool inside) {
    if (inside) T->SetFocus();
    else other->SetFocus();
    Application->ProcessMessages();
  };
  // Each case fixes where the focus is, whether a drag is over the tree, whether node a is chosen
  // and whether selection hides without focus. In the first case nothing is chosen and the focus
  // is outside, yet the focused node is highlighted because of the drag.
  struct Case {
    const char* name;
    bool focusInside;
    bool dragOver;
    bool selected;
    bool hideSelection;
    TColor want;
  } cases[] = {
      {"drag over focused node", false, true, false, true, clHighlight},
      {"selected, focus inside", true, false, true, true, clHighlight},
      {"selected, focus outside, shown", false, false, true, false, clBtnFace},
      {"selected, focus outside, hidden", false, false, true, true, clWindow},
      {"plain", true, false, false, true, clWindow},
  };
  // With multi-select on, Chosen decides the highlight and being the focused node is not enough:
  // in the plain case a is focused, yet its background is clWindow.
  T->SetOptions(T->Options() | tloMultiSelect);
  T->SetFocusedNode(a);
  // A bare object will do, as the test needs no more than a non-null drag source.
  TObject source;
  for (const Case& c : cases) {
    focus(c.focusInside);
    T->SetDragOver(c.dragOver ? &source : nullptr);
    T->Chosen.clear();
    if (c.selected) T->Chosen.insert(a);
    T->SetHideSelection(c.hideSelection);
    PaintToMemory();
    const auto* cell = T->Find(a, 0);
    ASSERT_NE(cell, nullptr) << c.name;
    EXPECT_EQ(Rgb(cell->Color), Rgb(c.want)) << c.name;
    // The red column keeps its colour only where no other rule applies.
    const auto* redCell = T->Find(b, 1);
    ASSERT_NE(redCell, nullptr) << c.name;
    EXPECT_EQ(Rgb(redCell->Color), Rgb(clRed)) << c.name;
    EXPECT_EQ(Rgb(redCell->Text), Rgb(T->Font()->Color())) << c.name;
  }
  T->SetDragOver(nullptr);

  // Grid mode: a group row takes the group colour and the font's text colour,
  // or the level colour the event answers.
  T->SetGridMode(true);
  // Node b is the last row and no footer is shown, so its group cell is the last one logged and
  // Cells.back() finds it.
  T->Groups.insert(b);
  T->Chosen.clear();
  PaintToMemory();
  ASSERT_EQ(T->Cells.back().Kind, 3);
  EXPECT_EQ(T->Cells.back().Color, clBtnFace);
  EXPECT_EQ(Rgb(T->Cells.back().Text), Rgb(T->Font()->Color()));
  struct Level : TObject {
    void Get(TObject*, Integer level, TColor& color) { color = clYellow; }
  } level;
  T->OnGetLevelColor = TdxTLGetLevelColor(&level, &Level::Get);
  PaintToMemory();
  EXPECT_EQ(T->Cells.back().Color, clYellow);
}

TEST_F(PaintRowsTest, InvertSelectAndTheNewItemRowChangeWhatIsHighlighted) {
  Column(80);
  Column(80);
  Column(80);
  TdxTreeListNode* a = Root("a");
  TdxTreeListNode* b = Root("b");
  Form->Show();
  T->SetFocus();
  Application->ProcessMessages();
  T->SetOptionsEx(T->OptionsEx() | tlxInvertSelect);
  T->SetFocusedNode(a);
  T->SetFocusedColumn(1);
  std::vector<String> lines = PaintRecorded();
  // The highlight is turned inside out: cells 0 and 2 of the focused row are highlighted, while
  // the focused cell 1 keeps the window colour.
  for (Integer c = 0; c < 3; c++)
    EXPECT_EQ(Rgb(T->Find(a, c)->Color), Rgb(c == 1 ? clWindow : clHighlight)) << c;
  // The row's focus frame instead of the cell's: one dotted rectangle across the row.
  const auto* first = T->Find(a, 0);
  String frame = "DrawFocusRect(" + std::to_string(first->Rect.Left - 1);
  int frames = 0;
  // rfind with position 0 can match just at the start of the line, which makes it a prefix test.
  for (const String& l : lines) frames += l.rfind("DrawFocusRect(", 0) == 0;
  EXPECT_EQ(frames, 1);

  // With the new-item row focused, the selected row is plain unless multi-select is on.
  T->SetOptionsEx(T->OptionsEx() & ~tlxInvertSelect);
  T->SetOptions(T->Options() | tloRowSelect);
  T->SetNewItemRowFocused(true);
  PaintRecorded();
  EXPECT_EQ(Rgb(T->Find(a, 0)->Color), Rgb(clWindow));
  T->SetOptions(T->Options() | tloMultiSelect);
  // Under multi-select the chosen set still shows while the new-item row has the focus; b, which
  // is not chosen, stays plain.
  T->Chosen = {a};
  T->SetNewItemRowFocused(true);
  PaintRecorded();
  EXPECT_EQ(Rgb(T->Find(a, 0)->Color), Rgb(clHighlight));
  EXPECT_EQ(Rgb(T->Find(b, 0)->Color), Rgb(clWindow));
}

TEST_F(PaintRowsTest, GridLinesAreOneBatchInTheGridColour) {
  Column(100);
  Column(100);
  // Far more rows than the 200 px height can show, so drawing lines row by row would give many
  // calls instead of one.
  for (int i = 0; i < 50; i++) Root("n" + std::to_string(i));
  T->SetShowGrid(true);
  // Counts the PolyPolyline calls and hands back the pen in force at the last of them, by
  // remembering the latest pen selection seen on the way. If there is no such call, pen keeps its
  // old value.
  auto polylines = [&](const std::vector<String>& lines, String& pen) {
    int n = 0;
    String current;
    for (const String& l : lines) {
      if (l.rfind("SelectObject(Pen:", 0) == 0) current = l;
      if (l.rfind("PolyPolyline(", 0) == 0) {
        n++;
        pen = current;
      }
    }
    return n;
  };
  String pen;
  EXPECT_EQ(polylines(PaintRecorded(), pen), 1);
  EXPECT_NE(pen.find(Recorded(clBtnShadow)), String::npos) << pen;
  T->SetGridLineColor(clRed);
  polylines(PaintRecorded(), pen);
  EXPECT_NE(pen.find(Recorded(clRed)), String::npos) << pen;
  // Switching the grid off does not drop the batch: the same lines are drawn in the window colour,
  // so their pixels are still covered.
  T->SetShowGrid(false);
  EXPECT_EQ(polylines(PaintRecorded(), pen), 1);
  EXPECT_NE(pen.find(Recorded(clWindow)), String::npos) << pen;

  // A group row is one cell of kind 3 on column 0.
  T->Groups.insert(T->Items(1));
  PaintRecorded();
  int groupCells = 0, otherCells = 0;
  // The conditional picks which counter to raise: a cell of kind 3 on column 0 is the expected
  // one, and anything else painted for that node counts as a stray.
  for (const auto& c : T->Cells)
    if (c.Node == T->Items(1)) (c.Kind == 3 && c.Column == 0 ? groupCells : otherCells)++;
  EXPECT_EQ(groupCells, 1);
  EXPECT_EQ(otherCells, 0);
  EXPECT_NE(std::find(T->Log.begin(), T->Log.end(), "cell 3 n1 0 -1"), T->Log.end());
}

TEST_F(PaintRowsTest, FlatHeadersShareTheirInnerEdges) {
  T->SetLookAndFeel(lfFlat);
  for (int i = 0; i < 3; i++) Column(80, "C" + std::to_string(i));
  Root("r");
  T->RefreshLayout();
  auto m = PaintToMemory();
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // Joints 2, 3, 1: the first has its full left edge, the last its full right edge.
  Integer left[3] = {0, 80, 160}, right[3] = {80, 160, 240};
  bool fullLeft[3] = {true, false, false}, fullRight[3] = {false, false, true};
  for (int i = 0; i < 3; i++) {
    // At y = 1 inner edges are missing, so light shows there just for the first header's left side
    // and shadow just for the last one's right side. At y = 8 each header has both edges.
    EXPECT_EQ(m->at(left[i], 1) == light, fullLeft[i]) << i;
    EXPECT_EQ(m->at(right[i] - 1, 1) == shadow, fullRight[i]) << i;
    EXPECT_EQ(m->at(left[i], 8), light) << i;
    EXPECT_EQ(m->at(right[i] - 1, 8), shadow) << i;
  }
}

TEST_F(PaintRowsTest, AColumnAloneInItsRowHasNoSharedEdges) {
  T->SetLookAndFeel(lfFlat);
  Column(80, "Only");
  Root("r");
  T->RefreshLayout();
  auto m = PaintToMemory();
  // Being first and last at once, the lone header has its light left edge at x = 0 and its shadow
  // at x = 79 already at y = 1.
  EXPECT_EQ(m->at(0, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(m->at(79, 1), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(TreeListLayoutTest, RowLineIndentFollowsTheNextRow) {
  TdxTreeListNode* r0 = Tree->Add();
  TdxTreeListNode* a = r0->AddChild();
  TdxTreeListNode* x = a->AddChild();
  TdxTreeListNode* b = r0->AddChild();
  // This child stays hidden because b is not expanded, so the row after b is c.
  b->AddChild();
  TdxTreeListNode* c = r0->AddChild();
  r0->SetExpanded(true);
  a->SetExpanded(true);
  ASSERT_EQ(Tree->LevelIndent(), 16);
  // The indent depends on the level of the row below. After a comes x at level 2, giving 2 * 16 -
  // 1 = 31; after x and after b comes a level 1 row, giving 16; c is the last row and gives 0.
  EXPECT_EQ(Tree->GetRowLineIndent(a, 1), 31);
  EXPECT_EQ(Tree->GetRowLineIndent(x, 2), 16);
  EXPECT_EQ(Tree->GetRowLineIndent(b, 3), 16);
  EXPECT_EQ(Tree->GetRowLineIndent(c, 4), 0);
}

TEST_F(PaintRowsTest, TreeLinesEndAtTheFirstNodeAndTheLastChildAndKeepTheirPhase) {
  Column(200);
  TdxTreeListNode* r0 = Root("r0");
  TdxTreeListNode* child = r0->AddChild();
  child->SetStrings(0, "c");
  TdxTreeListNode* r1 = Root("r1");
  (void)r1;
  r0->SetExpanded(true);
  T->SetShowIndicator(true);
  T->RefreshLayout();
  const COLORREF line = Rgb(clGrayText);
  // Collects the y positions in one pixel column, from top up to but not including bottom, that
  // have the tree line colour.
  auto lineRows = [&](MemCanvas& m, int x, int top, int bottom) {
    std::vector<int> ys;
    for (int y = top; y < bottom; y++)
      if (m.at(x, y) == line) ys.push_back(y);
    return ys;
  };
  auto m = PaintToMemory();
  Integer rowsTop = T->HeaderPanelHeight(), h = T->DefaultRowHeight();
  Integer left = 12;  // the indicator
  // Root r0: with a button, no line above its middle (it is the first node).
  EXPECT_TRUE(lineRows(*m, left + 7, rowsTop, rowsTop + h / 2 - 5).empty());
  // The child is a last child: nothing below its middle at its own level.
  Integer childTop = rowsTop + h;
  EXPECT_FALSE(lineRows(*m, left + 16 + 7, childTop, childTop + h / 2).empty());
  EXPECT_TRUE(lineRows(*m, left + 16 + 7, childTop + h / 2 + 1, childTop + h).empty());
  // The root line goes on past the child towards r1, dotted on fixed screen rows.
  std::vector<int> even = lineRows(*m, left + 7, childTop, childTop + h);
  ASSERT_FALSE(even.empty());
  // Moving the tree one pixel right must leave the dots on the same y positions. A pattern based
  // on x + y would swap dotted and empty rows here.
  T->IndicatorWidth = 13;
  T->RefreshLayout();
  auto odd = PaintToMemory();
  EXPECT_EQ(lineRows(*odd, 13 + 7, childTop, childTop + h), even);
}

TEST_F(PaintRowsTest, IndicatorFooterAndEmptyBandsWhenScrolled) {
  T->SetShowIndicator(true);
  T->SetShowFooter(true);
  T->SetShowBands(true);
  Column(100);
  Column(100);
  // Columns start out in band 0, so this second band has none and turns up as the one entry in
  // EmptyBands.
  T->Bands()->Add()->SetCaption("empty");
  Root("r0");
  Root("r1");
  T->RefreshLayout();
  auto m = PaintToMemory();
  TRect footer = T->GetRowsRect();
  // The footer starts where the rows area ends.
  Integer footerTop = footer.Bottom;
  // The footer's frame: its light left edge on the client's first column.
  EXPECT_EQ(m->at(0, footerTop + 4), Rgb(clBtnHighlight));
  // The footer's frame moves left with the columns, so after 30 px the first client column shows
  // plain face colour. The indicator, 12 px wide, does not scroll.
  T->SetLeft(30);
  m = PaintToMemory();
  // Scrolled, the footer's left frame is out of view; the indicator keeps its cells.
  EXPECT_EQ(m->at(0, footerTop + 4), Rgb(clBtnFace));
  Integer rowTop = footer.Top;
  for (int y = rowTop + 2; y < rowTop + 10; y++) EXPECT_EQ(m->at(5, y), Rgb(clBtnFace)) << y;
  T->SetLeft(0);

  // A band without columns: button shadow in the header panel, Color in its rows.
  m = PaintToMemory();
  TdxTreeListViewInfo info;
  T->CalcViewInfo(info);
  ASSERT_EQ(info.EmptyBands.size(), 1u);
  TRect empty = info.EmptyBands[0].Rect;
  EXPECT_EQ(m->at(empty.Left + 5, empty.Top + 3), Rgb(clBtnShadow));
  EXPECT_EQ(m->at(empty.Left + 5, info.RowsRect.Top + 3), Rgb(clWindow));
}

TEST_F(PaintRowsTest, AShortColumnBesideATallOneLeavesNoGap) {
  T->SetShowGrid(true);
  T->SetHeaderPanelRowCount(2);
  TdxTreeListColumn* shortOne = Column(100);
  TdxTreeListColumn* tall = Column(100);
  // Limited to one line, this column leaves the second header line free beneath it, while the
  // limit of 0 lets its neighbour fill both. The blank part under the short cells is where
  // unpainted pixels could appear.
  shortOne->SetHeaderMaxLineCount(1);
  tall->SetHeaderMaxLineCount(0);
  Root("r0");
  Root("r1");
  T->RefreshLayout();
  auto m = PaintToMemory();
  TdxTreeListViewInfo info;
  T->CalcViewInfo(info);
  const TRect& rows = info.RowsRect;
  // A negative LastRowBottom means there is no last row edge to use, so the whole rows area is
  // checked. Otherwise the extra 1 takes in the line at the row's bottom.
  Integer bottom = info.LastRowBottom >= 0 ? info.LastRowBottom + 1 : rows.Bottom;
  for (int y = rows.Top; y < bottom; y++)
    for (int x = rows.Left; x < rows.Right; x++) ASSERT_NE(m->at(x, y), RGB(255, 0, 255)) << x << "," << y;
  // The line between them runs down the tall column's whole height.
  Integer h = T->DefaultRowHeight();
  // x = 99 is the last pixel of the first 100 px column, and the height is one and a half row
  // heights down, beside the lower part of the tall cell. x = 50 is mid-column and must not carry
  // the line.
  EXPECT_EQ(m->at(99, rows.Top + h + h / 2), Rgb(clBtnShadow));
  EXPECT_NE(m->at(50, rows.Top + h + h / 2), Rgb(clBtnShadow));
}

TEST_F(PaintRowsTest, RendersATreeWithBandsHeadersFooterAndPreview) {
  T->SetBounds(0, 0, 640, 320);
  for (TFont* f : {T->Font(), T->BandFont(), T->HeaderFont()}) {
    f->SetName("MS Sans Serif");
    f->SetHeight(-11);
  }
  T->PreviewFont()->SetName("MS Sans Serif");
  T->PreviewFont()->SetHeight(-11);
  // With the default layout off, the columns can be spread over two bands. The band widths match
  // their columns: 200 + 130 = 330 and 120 + 140 = 260.
  T->SetDefaultLayout(false);
  T->SetShowBands(true);
  T->SetShowIndicator(true);
  T->SetShowFooter(true);
  T->SetShowGrid(true);
  T->Bands()->Items(0)->SetCaption("Customer");
  T->Bands()->Items(0)->SetWidth(330);
  TdxTreeListBand* orders = T->Bands()->Add();
  orders->SetCaption("Orders");
  orders->SetWidth(260);
  Column(200, "Name");
  Column(130, "City");
  TdxTreeListColumn* amount = Column(120, "Amount");
  TdxTreeListColumn* date = Column(140, "Date");
  amount->SetBandIndex(1);
  date->SetBandIndex(1);
  // The number is in COLORREF order, blue E0, green F0, red FF, so the painted pixel can be
  // compared with the same number at the end.
  amount->SetColor(TColor(0xE0F0FF));
  amount->SetAlignment(taRightJustify);
  date->SetSorted(csUp);
  struct Exist : TObject {
    void Cell(TObject*, Integer column, bool& exist) { exist = column == 2; }
  } exist;
  T->OnIsExistFooterCell = TdxTLIsExistFooterCell(&exist, &Exist::Cell);
  T->FooterTexts[2] = "1,585.00";
  // Fills the four columns and returns the node, so that it can be added, filled and kept in one
  // expression.
  auto row = [&](TdxTreeListNode* n, const char* a, const char* b, const char* c, const char* d) {
    n->SetStrings(0, a);
    n->SetStrings(1, b);
    n->SetStrings(2, c);
    n->SetStrings(3, d);
    return n;
  };
  TdxTreeListNode* acme = row(T->Add(), "Acme Trading", "Berlin", "", "");
  TdxTreeListNode* east = row(acme->AddChild(), "East office", "Potsdam", "", "");
  row(east->AddChild(), "Order 1041", "Potsdam", "120.00", "3/5/2024");
  TdxTreeListNode* focused = row(east->AddChild(), "Order 1042", "Potsdam", "980.50", "3/9/2024");
  TdxTreeListNode* west = row(acme->AddChild(), "West office", "Cologne", "484.50", "4/1/2024");
  TdxTreeListNode* zenith = row(T->Add(), "Zenith Ltd", "Boston", "", "");
  row(zenith->AddChild(), "Head office", "Boston", "", "");
  row(T->Add(), "Quillmar", "Lyon", "", "");
  // Zenith Ltd is left collapsed, so its child takes up no row, while both levels under Acme
  // Trading are open.
  acme->SetExpanded(true);
  east->SetExpanded(true);
  T->SetOptions(T->Options() | tloPreview);
  T->SetOptionsEx(T->OptionsEx() | tlxAutoCalcPreviewLines);
  T->SetPreviewLines(1);
  // West office is the single node with a preview text; the others return an empty one.
  T->Previews[west] = "Rush order: deliver before the trade fair";
  T->RefreshLayout();
  Form->SetBounds(0, 0, 640, 320);
  Form->Show();
  T->SetFocus();
  T->SetFocusedNode(focused);
  Application->ProcessMessages();
  // Forces a full, immediate repaint, so that a saved picture shows the final state.
  T->Invalidate();
  UpdateWindow(T->Handle());
  // The picture is written just when the variable names a directory; the checks that follow do not
  // depend on it.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(T->Handle(), (String(dir) + "/treelist-rows.png").c_str());
  // What a person sees, in a few pixels: the focused row highlighted, the
  // coloured column, grey grid lines and the indicator cells.
  auto m = PaintToMemory();
  TRect cell = T->GetCellRect(focused, 1);
  EXPECT_EQ(m->at(cell.Left + 40, cell.Top + 2), Rgb(clHighlight));
  TRect other = T->GetCellRect(T->Items(2), 2);
  EXPECT_EQ(m->at(other.Left + 3, other.Top + 2), COLORREF(0xE0F0FF));
  // Bottom is exclusive, so this pixel lies just below the cell, on the grid line.
  EXPECT_EQ(m->at(other.Left + 3, other.Bottom), Rgb(clBtnShadow));
  EXPECT_EQ(m->at(3, other.Top + 4), Rgb(clBtnFace));
}
