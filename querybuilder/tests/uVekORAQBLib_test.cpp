/*
 * Drives the query builder on a live form: table boxes in the area, the links drawn between them
 * and the grid that holds the chosen columns. A test usually creates boxes with the fixture's Box,
 * links two of their list items by index through the area, and reads back names, bounds, marks or
 * grid cells. Boxes take their aliases in order of creation, so the order of the Box calls decides
 * the expected A, B and C. Mouse tests send real input at screen positions, and pixel tests first
 * run the message loop and force an update, because they read what is on the window. Expected
 * geometry rests on list rows 14 pixels high.
 */
#include "querybuilder/uVekORAQBLib.h"

#include "platform/tests/MenuTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "querybuilder/tests/QBTestEnv.h"
#include "querybuilder/uVekORAQBSQLink.h"

using qbtest::QBFixture;

namespace {

std::vector<String> ItemsOf(TStrings* s) {
  std::vector<String> r;
  for (Integer i = 0; i < s->Count(); ++i) r.push_back(s->Strings(i));
  return r;
}

// Gives one mark per list item, in item order, so a whole box can be compared at once. In these
// tests 1 stands for a column that has a link and 0 for one that has none.
std::vector<int32_t> MarksOf(TVekOraQBTable* t) {
  std::vector<int32_t> r;
  for (Integer i = 0; i < t->Lbx()->Items()->Count(); ++i) r.push_back(t->Lbx()->LinkMark(i));
  return r;
}

class QBModelTest : public QBFixture {};

TEST_F(QBModelTest, BoxReadsItsColumnsAndSizesItself) {
  // The position is passed top first: 10 comes back as Top and 20 as Left.
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  EXPECT_EQ(emp->Name(), "EMP");
  EXPECT_EQ(emp->TableName(), "SCOTT.EMP");
  EXPECT_EQ(emp->Hint(), "SCOTT.EMP");
  EXPECT_TRUE(emp->ShowHint());
  EXPECT_EQ(emp->Alias(), "A");
  EXPECT_EQ(emp->CaptionPanel()->Caption(), " EMP");
  // TColor keeps blue in the high byte, so 0x800000 is a dark blue, not a dark red.
  EXPECT_EQ(emp->CaptionPanel()->Color(), TColor(0x800000));
  EXPECT_EQ(emp->Top(), 10);
  EXPECT_EQ(emp->Left(), 20);
  EXPECT_EQ(ItemsOf(emp->Lbx()->Items()),
            (std::vector<String>{"EMPNO", "ENAME", "JOB", "MGR", "HIREDATE", "SAL", "COMM", "DEPTNO"}));
  EXPECT_EQ(ItemsOf(emp->FldTypes()), (std::vector<String>{"NUMBER", "VARCHAR2", "VARCHAR2", "NUMBER", "DATE",
                                                           "NUMBER", "NUMBER", "NUMBER"}));
  EXPECT_EQ(MarksOf(emp), std::vector<int32_t>(8, 0));
  EXPECT_FALSE(emp->Lbx()->TabStop());
  EXPECT_FALSE(emp->Lbx()->Font()->Style().Contains(fsBold));
  EXPECT_EQ(emp->Lbx()->Font()->Size(), 8);

  // The list started 97 high; the width fits the widest column or 110.
  EXPECT_EQ(emp->Height(), 97 + 22);
  Integer w = 110;
  for (const String& s : ItemsOf(emp->Lbx()->Items())) w = std::max(w, emp->Canvas()->TextWidth(s));
  EXPECT_EQ(emp->Width(), emp->Lbx()->GetCheckWidth() + w + 20);

  const char* hints[] = {"Close", "Unlink", "Max", "Min", "Select All"};
  for (Integer i = 0; i < 5; ++i) {
    SCOPED_TRACE(hints[i]);
    // The buttons are laid out from the right edge leftwards, 12 pixels apart: Close starts 19
    // from the edge and Select All, with i = 4, starts 19 + 48 = 67 from it.
    EXPECT_EQ(emp->CaptionButton(i)->Left(), emp->ClientWidth() - 19 - 12 * i);
    EXPECT_EQ(emp->CaptionButton(i)->Top(), 4);
    EXPECT_EQ(emp->CaptionButton(i)->Width(), 12);
    EXPECT_EQ(emp->CaptionButton(i)->Hint(), hints[i]);
    EXPECT_FALSE(emp->CaptionButton(i)->Glyph()->Empty());
  }

  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  EXPECT_EQ(dept->Alias(), "B");
  // A dollar sign is legal in an Oracle name but not in a component name, so it is dropped from
  // Name.
  EXPECT_EQ(Box("EMP$HIST", 200, 20)->Name(), "EMPHIST");
}

TEST_F(QBModelTest, ALongObjectNameWidensTheBox) {
  S->ExecSQL("create table A_TABLE_WITH_A_RATHER_LONG_NAME_X (ID NUMBER)", false);
  TVekOraQBTable* t = Box("A_TABLE_WITH_A_RATHER_LONG_NAME_X", 10, 10);
  // The only column, ID, is far too short to matter, so the caption decides the width here: its
  // text plus 34.
  EXPECT_EQ(t->Width(), t->Canvas()->TextWidth("A_TABLE_WITH_A_RATHER_LONG_NAME_X") + 34);
}

// A box is named after its object as a component can be, by the first name no other box has:
// EMP of another owner is a box of its own.
TEST_F(QBModelTest, BoxesTakeTheFirstFreeNameMadeFromTheirObject) {
  // The second EMP has to exist in HR's own schema before a box can read its columns.
  Connect("hr/hr@db")->ExecSQL("create table EMP (ID NUMBER)", false);
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  TVekOraQBTable* hrEmp = Box("EMP", 40, 300, "HR");
  EXPECT_EQ(Area->Tables(), (std::vector<TVekOraQBTable*>{emp, dept, hrEmp}));
  EXPECT_EQ(emp->Name(), "EMP");
  // SCOTT's box already holds EMP, so the name gets a numeric suffix. The alias still follows the
  // order of creation, which makes it C, and FindTable tells the two boxes apart by owner and
  // table.
  EXPECT_EQ(hrEmp->Name(), "EMP_2");
  EXPECT_EQ(hrEmp->TableName(), "HR.EMP");
  EXPECT_EQ(hrEmp->Alias(), "C");
  EXPECT_EQ(Area->FindTable("HR.EMP"), hrEmp);
  EXPECT_EQ(Area->FindTable("SCOTT.EMP"), emp);
  // Deleting the box frees its name. HR's box stays EMP_2, yet the next box for SCOTT.EMP is plain
  // EMP again rather than EMP_3.
  delete emp;
  EXPECT_EQ(Box("EMP", 10, 400)->Name(), "EMP");
}

TEST_F(QBModelTest, ColumnQueryWithoutBindVariablesIsRefused) {
  TTestDataSet plain(nullptr);
  plain.SetName("Plain");
  // The data set has no parameters, so creating the box must raise an error that names the query.
  // The area must not be left with a half-built box in its list.
  Area->SetQTableFields(&plain);
  String error = oratest::ErrorOf([&] { Box("EMP", 10, 20); });
  EXPECT_EQ(error, "The column query Plain has no bind variables for the owner and the object.");
  EXPECT_TRUE(Area->Tables().empty());
  // The data set is a local of this test while the area belongs to the fixture, so the pointer is
  // taken back before the local goes away.
  Area->SetQTableFields(nullptr);
}

TEST_F(QBModelTest, AliasesRunOutAfterZ) {
  // Twenty-six boxes use up A to Z. The next one is still created, with an empty alias instead of
  // an error.
  for (char c = 'A'; c <= 'Z'; ++c) {
    String name = String("TAB_") + c;
    S->ExecSQL("create table " + name + " (ID NUMBER)", false);
    EXPECT_EQ(Box(name, 10, 10)->Alias(), String(1, c));
  }
  S->ExecSQL("create table TAB_27 (ID NUMBER)", false);
  EXPECT_EQ(Box("TAB_27", 10, 10)->Alias(), "");
}

TEST_F(QBModelTest, LinksCopyTheirEndsAndRefuseDuplicates) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  // Columns are given by list index: 7 is DEPTNO in EMP and 0 is DEPTNO in DEPT. The last argument
  // decides whether a refused duplicate is reported to the user, as the calls further down show.
  TVekOraQBLink* l = Area->CreateLink(emp, dept, 7, 0, true);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->FldNam1(), "DEPTNO");
  EXPECT_EQ(l->FldNam2(), "DEPTNO");
  EXPECT_EQ(l->Alias1(), "A");
  EXPECT_EQ(l->Alias2(), "B");
  EXPECT_EQ(l->LinkOpt(), 0);
  EXPECT_EQ(l->LinkType(), 0);
  EXPECT_TRUE(l->Visible());
  EXPECT_EQ(emp->Lbx()->LinkMark(7), 1);
  EXPECT_EQ(dept->Lbx()->LinkMark(0), 1);
  ASSERT_EQ(l->Popup()->Items()->Count(), 4);
  EXPECT_EQ(l->Popup()->Items()->Items(0)->Caption(), "SCOTT.EMP :: SCOTT.DEPT");
  // The first item serves as a heading that names the two tables, so it is disabled. The caption
  // "-" below it makes a separator.
  EXPECT_FALSE(l->Popup()->Items()->Items(0)->Enabled());
  EXPECT_EQ(l->Popup()->Items()->Items(1)->Caption(), "-");
  EXPECT_EQ(l->Popup()->Items()->Items(2)->Caption(), "Link options");
  EXPECT_EQ(l->Popup()->Items()->Items(3)->Caption(), "Unlink");

  // The mirrored link is the same link.
  EXPECT_EQ(Area->CreateLink(dept, emp, 0, 7, true), nullptr);
  EXPECT_EQ(Messages, (std::vector<String>{"These tables are already linked."}));
  // The same duplicate with the last argument false is refused too, but silently: the message
  // count stays at 1.
  EXPECT_EQ(Area->CreateLink(emp, dept, 7, 0, false), nullptr);
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Area->Links().size(), 1u);

  // An end outside a list links nothing.
  for (auto [a, b] : {std::pair{8, 0}, {-1, 0}, {7, 3}, {7, -1}}) EXPECT_EQ(Area->CreateLink(emp, dept, a, b, true), nullptr);
  // EMP has items 0 to 7 and DEPT 0 to 2, so 8 and 3 are the first indexes past the end. Such
  // calls return null without a message, even with reporting switched on.
  EXPECT_EQ(Area->Links().size(), 1u);
  EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(QBModelTest, MarksFollowTheLastLinkOfAColumn) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  TVekOraQBLink* first = Area->CreateLink(emp, dept, 7, 0, true);
  TVekOraQBLink* second = Area->CreateLink(emp, dept, 7, 1, true);
  ASSERT_NE(second, nullptr);
  // Both links start at EMP's DEPTNO. Removing the first must leave that mark set, since the
  // second still uses the column, while DEPT's item 0 has lost its only link. Clearing marks
  // without looking at the remaining links would fail here.
  Area->RemoveLink(first);
  EXPECT_EQ(emp->Lbx()->LinkMark(7), 1);
  EXPECT_EQ(dept->Lbx()->LinkMark(0), 0);
  EXPECT_EQ(dept->Lbx()->LinkMark(1), 1);
  Area->RemoveLink(second);
  EXPECT_EQ(emp->Lbx()->LinkMark(7), 0);
  EXPECT_EQ(dept->Lbx()->LinkMark(1), 0);

  TVekOraQBTable* bonus = Box("BONUS", 200, 20);
  Area->CreateLink(emp, dept, 7, 0, true);
  Area->CreateLink(bonus, emp, 0, 1, true);
  TVekOraQBLink* kept = Area->CreateLink(bonus, dept, 1, 2, true);
  // EMP is the first end of one link and the second end of another, and both must go. Only BONUS
  // item 1 to DEPT item 2 remains, so BONUS item 0 loses its mark and item 1 keeps it.
  Area->UnlinkTable(emp);
  EXPECT_EQ(Area->Links(), (std::vector<TVekOraQBLink*>{kept}));
  EXPECT_EQ(MarksOf(emp), std::vector<int32_t>(8, 0));
  EXPECT_EQ(MarksOf(dept), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(MarksOf(bonus), (std::vector<int32_t>{0, 1, 0, 0}));
}

TEST_F(QBModelTest, LinkPlacementBetweenBoxes) {
  // Left and width of box a, then of box b, then the expected horizontal span and case. Cases 1
  // and 4 cross the gap between the boxes: in the fifth row b ends at 45 + 150 = 195, 5 short of
  // a, and the link runs from 195 to 200. With a gap of 4 it becomes a bracket from the nearer
  // right edge to 15 past the farther one: 196 to 300 + 15 = 315. The bracket is case 2 when b
  // reaches farther right and case 3 when a does.
  struct Case {
    Integer la, wa, lb, wb, x0, x1, horz;
  } cases[] = {
      {20, 150, 200, 120, 170, 200, 1}, {20, 150, 180, 100, 170, 180, 1}, {20, 150, 174, 100, 170, 289, 2},
      {200, 100, 20, 150, 170, 200, 4}, {200, 100, 45, 150, 195, 200, 4}, {200, 100, 46, 150, 196, 315, 3},
      {100, 100, 50, 100, 150, 215, 3}, {100, 100, 50, 200, 200, 265, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.la);
    TQBLinkPlace p = QBLinkPlacement(false, c.la, c.wa, c.lb, c.wb, 50, 80, 0);
    EXPECT_EQ(p.X0, c.x0);
    EXPECT_EQ(p.X1, c.x1);
    EXPECT_EQ(p.HorzCase, c.horz);
  }
  // A box linked to itself: a bracket right of it, the case as it was.
  TQBLinkPlace self = QBLinkPlacement(true, 100, 100, 100, 100, 50, 80, 3);
  EXPECT_EQ(self.X0, 200);
  EXPECT_EQ(self.X1, 215);
  EXPECT_EQ(self.HorzCase, 3);

  // Row heights of the two ends, then the expected vertical span and case. The span leaves 7
  // pixels above the upper end and below the lower one: 50 - 7 = 43 and 80 + 7 = 87. The case is 1
  // only when a is the higher end, so two ends at the same height give 2.
  struct Vert {
    Integer ya, yb, top, bottom, vert;
  } verts[] = {{50, 80, 43, 87, 1}, {80, 50, 43, 87, 2}, {60, 60, 53, 67, 2}};
  for (const Vert& v : verts) {
    SCOPED_TRACE(v.ya);
    TQBLinkPlace p = QBLinkPlacement(false, 20, 150, 200, 120, v.ya, v.yb, 0);
    EXPECT_EQ(p.Top, v.top);
    EXPECT_EQ(p.Bottom, v.bottom);
    EXPECT_EQ(p.VertCase, v.vert);
  }
}

TEST_F(QBModelTest, PlacedLinkJoinsTheTwoRows) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  TVekOraQBLink* l = Area->CreateLink(emp, dept, 4, 0, true);
  Integer ya = emp->ColumnY(4), yb = dept->ColumnY(0);
  // The list's top in the area, measured on its outside as the box sees it.
  Integer listTop = Area->ScreenToClient(emp->ClientToScreen({0, emp->Lbx()->Top()})).Y;
  // Item 4 has four rows of 14 above it; half a row and one pixel more lead to its middle.
  EXPECT_EQ(ya, listTop + 4 * 14 + 14 / 2 + 1);
  EXPECT_EQ(l->Left(), emp->Left() + emp->Width());
  EXPECT_EQ(l->Left() + l->Width(), dept->Left());
  // DEPT's row 0 is higher than EMP's row 4, so the second end sets the top and the first end sets
  // the bottom, which is vertical case 2.
  EXPECT_EQ(l->Top(), yb - 7);
  EXPECT_EQ(l->Top() + l->Height(), ya + 7);
  EXPECT_EQ(l->HorzCase(), 1);
  EXPECT_EQ(l->VertCase(), 2);
  // DEPTNO is below the six items the box shows: its end sits just above the list.
  TVekOraQBLink* hidden = Area->CreateLink(emp, dept, 7, 1, true);
  EXPECT_EQ(emp->ColumnY(7), listTop - 6);
  EXPECT_EQ(hidden->Top(), listTop - 6 - 7);
  // Showing every item brings it down to its row.
  emp->MaxClick(nullptr);
  EXPECT_EQ(emp->ColumnY(7), listTop + 7 * 14 + 8);
  EXPECT_EQ(hidden->Top() + hidden->Height(), emp->ColumnY(7) + 7);

  // A self-link goes from the box's right edge, 15 wide.
  TVekOraQBLink* self = Area->CreateLink(emp, emp, 0, 3, true);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->Left(), emp->Left() + emp->Width());
  EXPECT_EQ(self->Width(), 15);
}

// Boxes stand 10 pixels apart as Add Table places them: the link is seen across the gap from
// one row to the other, in either direction.
TEST_F(QBModelTest, LinkAcrossANarrowGapIsSeenWhole) {
  TVekOraQBTable* emp = Box("EMP", 10, 10);
  TVekOraQBTable* dept = Box("DEPT", 10, emp->Left() + emp->Width() + 10);
  // The pairs put the first end in the left box and in the right one, with the line stepping down,
  // stepping up or, for 1 and 1, staying flat.
  struct Ends {
    TVekOraQBTable *a, *b;
    Integer fa, fb;
  } ends[] = {{emp, dept, 4, 0}, {emp, dept, 0, 2}, {dept, emp, 1, 5}, {dept, emp, 2, 1}, {emp, dept, 1, 1}};
  Integer gapL = emp->Left() + emp->Width(), gapR = dept->Left();
  for (const Ends& e : ends) {
    SCOPED_TRACE(e.a->Name() + " " + IntToStr(e.fa) + "-" + IntToStr(e.fb));
    TVekOraQBLink* l = Area->CreateLink(e.a, e.b, e.fa, e.fb, true);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Left(), gapL);
    EXPECT_EQ(l->Width(), gapR - gapL);
    // The link has to be on the window before GetPixel can find it.
    Application->ProcessMessages();
    UpdateWindow(Form->Handle());
    // Sorts the ends by side rather than by link order: yl is the row in EMP, the left box, and yr
    // the row in DEPT, even when the link starts at DEPT.
    Integer yl = (e.a == emp ? e.a : e.b)->ColumnY(e.a == emp ? e.fa : e.fb);
    Integer yr = (e.a == dept ? e.a : e.b)->ColumnY(e.a == dept ? e.fa : e.fb);
    HDC dc = GetDC(Area->Handle());
    // A COLORREF holds red in its low byte, so 0x00FFFF is red plus green, which is yellow. The
    // mask drops the unused high byte.
    auto yellow = [&](Integer x, Integer y) { return (GetPixel(dc, x, y) & 0xFFFFFF) == COLORREF(0x00FFFF); };
    EXPECT_TRUE(yellow(gapL + 1, yl));
    EXPECT_TRUE(yellow(gapR - 1, yr));
    // The step in the middle of the gap covers every row between the two ends.
    Integer mid = gapL + (gapR - gapL) / 2;
    for (Integer y = std::min(yl, yr); y <= std::max(yl, yr); ++y) {
      // One pixel of tolerance on either side allows for the rounding of the middle and the exact
      // column of the pen.
      bool seen = yellow(mid - 1, y) || yellow(mid, y) || yellow(mid + 1, y);
      EXPECT_TRUE(seen) << "at y " << y;
      if (!seen) break;
    }
    ReleaseDC(Area->Handle(), dc);
    cctest::savePng(Form, "qb-link-across-narrow-gap.png");
    // All pairs share the same gap, so a link left in place could supply the yellow pixels the
    // next one is checked for.
    Area->RemoveLink(l);
  }
}

// Two columns on the same row of boxes that stand side by side (Add Table puts
// them 10 pixels apart): the link is a flat line across the gap, and the middle
// of the gap takes a click on it and opens its menu, whatever the gap.
TEST_F(QBModelTest, AFlatLinkAcrossTheGapTakesAClickOnItsLine) {
  TVekOraQBTable* emp = Box("EMP", 10, 10);
  // Even and odd gaps are both tried, because the middle is found by integer division: a gap of 11
  // puts it at 5.
  for (Integer gap : {10, 11, 20, 29, 40}) {
    SCOPED_TRACE("gap " + IntToStr(gap));
    TVekOraQBTable* dept = Box("DEPT", 10, emp->Left() + emp->Width() + gap);
    TVekOraQBLink* l = Area->CreateLink(emp, dept, 1, 1, true);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Width(), gap);
    Area->Invalidate();
    Application->ProcessMessages();
    UpdateWindow(Area->Handle());
    // ColumnY is measured in the area, while InHitRegion takes coordinates of the link itself.
    const Integer y = emp->ColumnY(1) - l->Top();
    for (Integer x : {gap / 2 - 3, gap / 2, gap / 2 + 3}) EXPECT_TRUE(l->InHitRegion(x, y)) << "at x " << x;
    EXPECT_FALSE(l->InHitRegion(gap / 2, y + 8));
    String seen;
    // An open popup menu holds up the click until it closes. The callback therefore has to be set
    // before the click; it notes the heading and closes the menu with Escape.
    menutest::whenOpen([&] {
      seen = l->Popup()->Items()->Items(0)->Caption();
      SimulateKey(VK_ESCAPE, true);
      SimulateKey(VK_ESCAPE, false);
    });
    cctest::click(Area, l->Left() + gap / 2, l->Top() + y);
    EXPECT_EQ(seen, "SCOTT.EMP :: SCOTT.DEPT");
    // Withdraws the callback in case no menu opened, so that it cannot answer a later one.
    menutest::cancelWhenOpen();
    Area->RemoveLink(l);
    // EMP stays for the next round, while DEPT is built anew at the next distance.
    delete dept;
  }
}

TEST_F(QBModelTest, ItemMidYAttachesScrolledOutItemsAboveTheList) {
  auto* lbx = new TVekOraQBLbx(Form);
  lbx->SetParent(Form);
  lbx->SetBounds(400, 10, 100, 100);
  for (int i = 0; i < 12; ++i) lbx->Items()->Add("C" + IntToStr(i));
  ASSERT_EQ(lbx->ItemHeight(), 14);
  // Rows are 14 high, so item 6 has its middle at 6 * 14 + 8 = 92, still inside the list of height
  // 100. Item 7 does not fit and gets -6, a point just above the list.
  EXPECT_EQ(lbx->ItemMidY(6), 92);
  EXPECT_EQ(lbx->ItemMidY(7), -6);
  lbx->SetTopIndex(2);
  ASSERT_EQ(lbx->TopIndex(), 2);
  // With item 2 on top, item 7 is in row 5: 5 * 14 + 8 = 78. Item 1 is now scrolled off the upper
  // edge and gets the same -6 as an item below the lower one.
  EXPECT_EQ(lbx->ItemMidY(7), 78);
  EXPECT_EQ(lbx->ItemMidY(1), -6);
}

TEST_F(QBModelTest, ABoxOfMoreColumnsThanShowHasItsScrollBar) {
  String cols;
  // Builds C001 to C030, with a comma before each column but the first.
  for (int i = 1; i <= 30; ++i) cols += Format("%sC%.3d NUMBER", {i > 1 ? ", " : "", i});
  S->ExecSQL("create table WIDE (" + cols + ")", false);
  TVekOraQBTable* wide = Box("WIDE", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 200);
  HWND h = wide->Lbx()->Handle();
  ASSERT_EQ(wide->Lbx()->Items()->Count(), 30);
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(h, SB_VERT, &si);
  // The range runs over item indexes, so 30 items end at 29. A page size between 1 and 29 means
  // that some of the items, but not all, are in view.
  EXPECT_EQ(si.nMax, 29);
  EXPECT_GT(si.nPage, 0u);
  EXPECT_LT(si.nPage, 30u);
  EXPECT_FALSE(GetWindowLong(dept->Lbx()->Handle(), GWL_STYLE) & WS_VSCROLL);  // its three fit
  cctest::savePng(Form, "qb-box-of-thirty-columns.png");
}

TEST_F(QBModelTest, LinkDrawsItsStepAndTakesClicksOnlyOnIt) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  TVekOraQBLink* l = Area->CreateLink(emp, dept, 7, 0, true);
  // The first placement row with the lower end on the right.
  l->SetHorzCase(1);
  l->SetVertCase(1);
  // A link 30 wide and 44 high gives round numbers: the ends lie 7 from the top and 44 - 7 = 37
  // down, and the step is at half the width, 15.
  l->SetBounds(170, 40, 30, 44);
  // The recording context keeps the drawing calls as text, so the exact points can be compared
  // without reading pixels.
  HDC rec = CreateRecordingDC();
  TCanvas canvas;
  canvas.SetHandle(rec);
  l->DrawLink(&canvas);
  String polyline;
  for (const String& line : GetDCRecording(rec))
    if (line.rfind("Polyline", 0) == 0) polyline = line;
  // The canvas must let go of the context before the context is deleted.
  canvas.SetHandle(nullptr);
  DeleteDC(rec);
  EXPECT_EQ(polyline, "Polyline(0:7,15:7,15:37,30:37)");
  // The clickable strip surrounds the step at x = 15 by 5 pixels each way: x from 10 to 20, with
  // slanted ends at 7 - 5 = 2 and 7 + 5 = 12 above, and 37 + 5 = 42 and 37 - 5 = 32 below.
  EXPECT_EQ(l->HitPolygon(), (std::array<TPoint, 4>{TPoint{20, 2}, TPoint{10, 12}, TPoint{10, 42}, TPoint{20, 32}}));
  EXPECT_EQ(l->Pen()->Color(), TColor(0x00FFFF));

  // Painted where it belongs, the link takes a click on its line and opens its menu.
  Area->Invalidate();
  Application->ProcessMessages();
  UpdateWindow(Area->Handle());
  const auto& hp = l->HitPolygon();
  TPoint mid{(hp[0].X + hp[2].X) / 2, (hp[0].Y + hp[2].Y) / 2};
  // Opposite corners of the strip average to (15, 22), a point on the step itself.
  ASSERT_TRUE(l->InHitRegion(mid.X, mid.Y));
  String seen;
  menutest::whenOpen([&] {
    seen = l->Popup()->Items()->Items(0)->Caption();
    SimulateKey(VK_ESCAPE, true);
    SimulateKey(VK_ESCAPE, false);
  });
  cctest::click(Area, l->Left() + mid.X, l->Top() + mid.Y);
  EXPECT_EQ(seen, "SCOTT.EMP :: SCOTT.DEPT");
  menutest::cancelWhenOpen();

  // 10 pixels off the line the area below gets the click.
  struct Log : TObject {
    int downs = 0;
    void Down(TObject*, TMouseButton, TShiftState, int, int) { ++downs; }
  } log;
  Area->OnMouseDown = TMouseEvent(&log, &Log::Down);
  seen.clear();
  TPoint off{mid.X + 10, mid.Y};
  ASSERT_FALSE(l->InHitRegion(off.X, off.Y));
  // The point at x = 25 has to lie inside the link's rectangle of width 30. Otherwise the click
  // would reach the area anyway and prove nothing about the hit region.
  ASSERT_LT(off.X, l->Width());
  cctest::click(Area, l->Left() + off.X, l->Top() + off.Y);
  EXPECT_EQ(log.downs, 1);
  EXPECT_EQ(seen, "");
}

TEST_F(QBModelTest, LinkOptionsDialogShowsAndStoresTheChoice) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  TVekOraQBLink* l = Area->CreateLink(emp, dept, 7, 0, true);
  std::vector<String> shown;
  // Installs a hook that stands in for the user: it records what the dialog shows, picks other
  // options in both groups and closes with the given result. Cancel and OK thus make the same
  // choice and differ only in whether the link takes it over.
  auto answer = [&](TModalResult result) {
    SetModalFormHook<TfrmVekORAQBSQLink>([&, result](TfrmVekORAQBSQLink* f) {
      shown = {f->Caption(), f->txtTable1->Caption(), f->txtCol1->Caption(), f->txtTable2->Caption(),
               f->txtCol2->Caption(), f->RadioOpt->Caption(), f->RadioType->Caption(),
               IntToStr(f->RadioOpt->ItemIndex()), IntToStr(f->RadioType->ItemIndex())};
      f->RadioOpt->SetItemIndex(f->RadioOpt->Items()->IndexOf("<>"));
      f->RadioType->SetItemIndex(f->RadioType->Items()->IndexOf("Left Outer"));
      return result;
    });
  };
  answer(mrCancel);
  l->LinkOptionsClick(nullptr);
  EXPECT_EQ(l->LinkOpt(), 0);
  EXPECT_EQ(l->LinkType(), 0);
  answer(mrOk);
  l->LinkOptionsClick(nullptr);
  // Removes the hook, which captures locals of this test by reference.
  SetModalFormHook("TfrmVekORAQBSQLink", nullptr);
  // These values come from the second opening. The zeros show that the choice made before Cancel
  // was not carried over.
  EXPECT_EQ(shown, (std::vector<String>{"Vek SQL Builder Link Options", "SCOTT.EMP", "DEPTNO", "SCOTT.DEPT", "DEPTNO",
                                        "Join Operator", "Join Type", "0", "0"}));
  // The link stores the positions in the radio groups: "<>" is at index 5 and "Left Outer" at
  // index 1.
  EXPECT_EQ(l->LinkOpt(), 5);
  EXPECT_EQ(l->LinkType(), 1);
}

TEST_F(QBModelTest, UnlinkFromTheMenuRemovesTheLinkAfterTheMenu) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  TVekOraQBLink* l = Area->CreateLink(emp, dept, 7, 0, true);
  l->Popup()->Items()->Items(3)->Click();
  EXPECT_EQ(Area->Links().size(), 1u);  // still tracked
  // The click only queues the removal, because the menu being clicked belongs to the link. Once
  // the messages are processed, l must no longer be used.
  Application->ProcessMessages();
  EXPECT_TRUE(Area->Links().empty());
  EXPECT_EQ(emp->Lbx()->LinkMark(7), 0);
}

TEST_F(QBModelTest, DraggingTheCaptionMovesTheBoxByTheOffset) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  TVekOraQBLink* l = Area->CreateLink(emp, dept, 1, 2, true);
  TRect before = l->BoundsRect();
  TPoint from = emp->CaptionPanel()->ClientToScreen({30, 9});
  cctest::press(from, true);
  // Three moves of (10, 5) add up to (30, 15), which takes the box from left 20, top 10 to left
  // 50, top 25.
  for (int i = 1; i <= 3; ++i) cctest::moveTo({from.X + 10 * i, from.Y + 5 * i});
  cctest::press({from.X + 30, from.Y + 15}, false);
  EXPECT_EQ(emp->Left(), 50);
  EXPECT_EQ(emp->Top(), 25);
  EXPECT_TRUE(emp->Visible());
  // Letting go of the button must release the mouse capture and leave the cursor free to move over
  // the whole screen.
  EXPECT_EQ(GetCapture(), nullptr);
  TRect clip;
  GetClipCursor(&clip);
  EXPECT_EQ(clip, (TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  // The link moved along: its left end is the box's new right edge.
  EXPECT_EQ(l->Left(), std::min(emp->Left() + emp->Width(), dept->Left() + dept->Width()));
  EXPECT_NE(l->BoundsRect(), before);
  EXPECT_EQ(l->Top(), std::min(emp->ColumnY(1), dept->ColumnY(2)) - 7);

  // No outline is left behind: the pixels are those of a fresh paint.
  Application->ProcessMessages();
  UpdateWindow(Form->Handle());
  std::vector<COLORREF> drawn, fresh;
  auto grab = [&](std::vector<COLORREF>& into) {
    HDC dc = GetDC(Form->Handle());
    for (int y = 0; y < 300; y += 1)
      for (int x = 0; x < 640; x += 1) into.push_back(GetPixel(dc, x, y));
    ReleaseDC(Form->Handle(), dc);
  };
  grab(drawn);
  // Repaints the form and its children at once, giving a clean picture to compare with the one the
  // drag left.
  RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  grab(fresh);
  EXPECT_TRUE(drawn == fresh);
}

// A box that counts how often it was hidden.
class TWatchedBox : public TVekOraQBTable {
public:
  using TVekOraQBTable::TVekOraQBTable;
  int hides = 0;
  void Dispatch(TMessage& m) override {
    // The VCL sends this message with the new visibility in WParam, so 0 means hidden. The message
    // is counted and then passed on, so the box behaves as usual.
    if (m.Msg == CM_VISIBLECHANGED && m.WParam == 0) ++hides;
    TVekOraQBTable::Dispatch(m);
  }
};

TEST_F(QBModelTest, PressWithoutMovementKeepsTheBoxButRePlacesLinks) {
  // Constructed directly, since the test needs the counting subclass rather than the plain box it
  // gets from Box.
  auto* emp = new TWatchedBox(Area, 10, 20, "EMP", "PRODUCTION", "SCOTT");
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  TVekOraQBLink* l = Area->CreateLink(emp, dept, 7, 0, true);
  TRect placed = l->BoundsRect();
  // Puts the link in a wrong place on purpose; only a new placement can bring the old bounds back.
  l->SetBounds(0, 0, 5, 5);
  TPoint at = emp->CaptionPanel()->ClientToScreen({30, 9});
  cctest::press(at, true);
  cctest::press(at, false);
  EXPECT_EQ(emp->hides, 0);
  EXPECT_EQ(emp->Left(), 20);
  EXPECT_EQ(emp->Top(), 10);
  EXPECT_EQ(l->BoundsRect(), placed);
  // A right button's release re-places them too.
  l->SetBounds(0, 0, 5, 5);
  // A point in the lower right corner of the box, away from its caption.
  TPoint p = emp->ClientToScreen({emp->Width() - 3, emp->Height() - 2});
  SetCursorPos(p.X, p.Y);
  // These events carry no position of their own and act where the cursor is, so SetCursorPos has
  // to come first.
  mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(l->BoundsRect(), placed);
}

TEST_F(QBModelTest, CaptionButtonsSizeTheBoxAndTickEverything) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  emp->MinClick(nullptr);
  // Min leaves six rows, 6 * 14 + 22 = 106, and Max shows all eight, 8 * 14 + 22 = 134.
  EXPECT_EQ(emp->Height(), 6 * 14 + 22);
  emp->MaxClick(nullptr);
  EXPECT_EQ(emp->Height(), 8 * 14 + 22);

  // ColumnTicked is given no item and works on the current one, so the index has to be set before
  // it is called.
  emp->Lbx()->SetItemIndex(0);
  emp->Lbx()->SetChecked(0, true);
  emp->Lbx()->ColumnTicked(nullptr);
  // EMPNO is in the grid already. Select All must add the other seven columns without adding it
  // twice.
  cctest::click(emp->CaptionButton(4), 6, 6);
  EXPECT_EQ(Fieldnames(),
            (std::vector<String>{"EMPNO", "ENAME", "JOB", "MGR", "HIREDATE", "SAL", "COMM", "DEPTNO"}));
  for (Integer i = 0; i < 8; ++i) EXPECT_TRUE(emp->Lbx()->Checked(i));

  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  Area->CreateLink(emp, dept, 7, 0, true);
  cctest::click(emp->CaptionButton(1), 6, 6);
  EXPECT_TRUE(Area->Links().empty());
}

TEST_F(QBModelTest, DraggingAnItemOntoAnotherListLinksThem) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  // DEPTNO is the eighth item and the box starts with six in view, so it has to be enlarged before
  // the mouse can reach the item.
  emp->MaxClick(nullptr);
  MouseDrag(ItemPoint(emp, 7), ItemPoint(dept, 0));
  ASSERT_EQ(Area->Links().size(), 1u);
  TVekOraQBLink* l = Area->Links()[0];
  // The list where the drag began becomes the first end and the list under the drop the second.
  EXPECT_EQ(l->Tbl1(), emp);
  EXPECT_EQ(l->FldN1(), 7);
  EXPECT_EQ(l->Tbl2(), dept);
  EXPECT_EQ(l->FldN2(), 0);
  EXPECT_EQ(emp->Left(), 20);  // the box stayed

  // Onto another item of the same list: a self-link right of the box.
  MouseDrag(ItemPoint(dept, 0), ItemPoint(dept, 2));
  ASSERT_EQ(Area->Links().size(), 2u);
  TVekOraQBLink* self = Area->Links()[1];
  EXPECT_EQ(self->Tbl1(), dept);
  EXPECT_EQ(self->Tbl2(), dept);
  EXPECT_EQ(self->FldN1(), 0);
  EXPECT_EQ(self->FldN2(), 2);
  EXPECT_EQ(self->Left(), dept->Left() + dept->Width());
  EXPECT_EQ(self->Width(), 15);
}

TEST_F(QBModelTest, DropsThatFindNoItemsLinkNothing) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  // Below DEPT's three items.
  TPoint below = dept->Lbx()->ClientToScreen({40, 3 * 14 + 20});
  MouseDrag(ItemPoint(emp, 1), below);
  // A list onto its own current item.
  MouseDrag(ItemPoint(emp, 2), ItemPoint(emp, 2, 60));
  // A list without a current item (pressed below its items).
  dept->Lbx()->SetItemIndex(-1);
  MouseDrag(below, ItemPoint(emp, 3));
  // All three drops are ignored without a message, unlike a duplicate link.
  EXPECT_TRUE(Area->Links().empty());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(QBModelTest, TicksAddAndRemoveGridColumns) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  // Separate clicks, not double clicks: a second passes between them.
  SetManualClock(true);
  // Clicks the check box of an item through the real mouse path, advancing the clock first so that
  // two ticks of one item do not merge into a double click.
  auto tick = [&](Integer item) {
    AdvanceClock(1000);
    TRect r = emp->Lbx()->ItemRect(item);
    cctest::click(emp->Lbx(), r.Left + 6, (r.Top + r.Bottom) / 2);  // on the check box
  };
  tick(1);
  ASSERT_TRUE(emp->Lbx()->Checked(1));
  EXPECT_FALSE(Grid->isEmpty());
  EXPECT_EQ(Grid->ColCount(), 2);
  // Cells are joined from the top row down: field, table, alias, empty field alias, type and Show,
  // then four empty cells.
  EXPECT_EQ(Column(1), "ENAME|SCOTT.EMP|A||VARCHAR2|Show||||");

  emp->Lbx()->SetItemIndex(0);
  emp->Lbx()->SetChecked(0, true);
  emp->Lbx()->ColumnTicked(nullptr);
  Grid->AddColumn(-1, "ENAME", "A", "SCOTT.EMP", "VARCHAR2");  // a second ENAME column
  EXPECT_EQ(Fieldnames(), (std::vector<String>{"ENAME", "EMPNO", "ENAME"}));
  // Clearing the tick removes both ENAME columns, including the one added straight to the grid,
  // and leaves EMPNO alone.
  tick(1);
  ASSERT_FALSE(emp->Lbx()->Checked(1));
  EXPECT_EQ(Fieldnames(), (std::vector<String>{"EMPNO"}));

  // While the list is loading, a click still changes the check mark but leaves the grid as it is.
  emp->Lbx()->SetLoading(true);
  tick(1);
  EXPECT_TRUE(emp->Lbx()->Checked(1));
  EXPECT_EQ(Fieldnames(), (std::vector<String>{"EMPNO"}));
  // Gives the real clock back to the tests that follow.
  SetManualClock(false);
}

TEST_F(QBModelTest, GridColumnOperations) {
  EXPECT_TRUE(Grid->isEmpty());
  // An empty grid still has two columns, the captions and one blank, so ColCount cannot tell it
  // from a grid with one field.
  EXPECT_EQ(Grid->ColCount(), 2);
  EXPECT_EQ(Grid->RowCount(), 10);
  EXPECT_EQ(Column(0), "Field|Table|Alias|FieldAlias|FieldType|Show|Constraint|Sort|Function|Group");
  EXPECT_TRUE(Grid->Options().Contains(goColMoving));
  EXPECT_TRUE(Grid->Options().Contains(goColSizing));

  // An empty grid fills column 1 whatever column is asked for.
  Grid->SetCell(1, qbrFieldAlias, "KEEP");
  Grid->AddColumn(5, "EMPNO", "A", "SCOTT.EMP", "NUMBER");
  EXPECT_EQ(Column(1), "EMPNO|SCOTT.EMP|A|KEEP|NUMBER|Show||||");
  Grid->AddColumn(-1, "ENAME", "A", "SCOTT.EMP", "VARCHAR2");
  Grid->AddColumn(-1, "DNAME", "B", "SCOTT.DEPT", "VARCHAR2");
  Grid->SetCell(2, qbrSort, "DESC");
  // Inserting at 2 pushes ENAME to column 3. Its sort order must move with it, and the new column
  // must start without one.
  Grid->AddColumn(2, "LOC", "B", "SCOTT.DEPT", "VARCHAR2");
  EXPECT_EQ(Fieldnames(), (std::vector<String>{"EMPNO", "LOC", "ENAME", "DNAME"}));
  EXPECT_EQ(Grid->Cell(3, qbrSort), "DESC");
  EXPECT_EQ(Grid->Cell(2, qbrSort), "");
  EXPECT_EQ(Grid->FindColumn("SCOTT.DEPT", "DNAME"), 4);
  EXPECT_EQ(Grid->FindColumn("SCOTT.EMP", "DNAME"), -1);

  Grid->AddColumn(-1, "ENAME", "C", "SCOTT.BONUS", "VARCHAR2");
  // ENAME now stands in column 3 for SCOTT.EMP and in column 5 for SCOTT.BONUS. The check goes by
  // field name across tables.
  EXPECT_TRUE(Grid->FieldShownElsewhere(3));
  EXPECT_FALSE(Grid->FieldShownElsewhere(1));

  // The two DEPT columns are not neighbours, at 2 and 4, so the removal has to cope with columns
  // shifting under it.
  Grid->RemoveTableColumns("SCOTT.DEPT");
  EXPECT_EQ(Fieldnames(), (std::vector<String>{"EMPNO", "ENAME", "ENAME"}));
  // Removing from the right keeps the remaining indexes valid. The last column is blanked rather
  // than deleted, which also clears the alias kept from the start.
  Grid->RemoveColumn(3);
  Grid->RemoveColumn(2);
  Grid->RemoveColumn(1);
  EXPECT_TRUE(Grid->isEmpty());
  EXPECT_EQ(Grid->ColCount(), 2);
  EXPECT_EQ(Column(1), "|||||||||");

  // No cell can be selected.
  TGridCoord before{Grid->Col(), Grid->Row()};
  // Clicks a cell in the blank column; the current cell must stay where it was.
  cctest::click(Grid, Grid->CellRect(1, 3).Left + 5, Grid->CellRect(1, 3).Top + 5);
  EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), before);
}

TEST_F(QBModelTest, ClearAreaTakesBoxesLinksAndTheirColumns) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  Area->CreateLink(emp, dept, 7, 0, true);
  Grid->AddColumn(-1, "EMPNO", "A", "SCOTT.EMP", "NUMBER");
  // No box stands for this table, so its column must survive when the boxes take theirs away.
  Grid->AddColumn(-1, "X", "Z", "OTHER.T", "NUMBER");
  Grid->AddColumn(-1, "DNAME", "B", "SCOTT.DEPT", "VARCHAR2");
  Area->ClearArea();
  // Both counts matter: the first covers the controls shown in the area, the second the components
  // it owns.
  EXPECT_EQ(Area->ControlCount(), 0);
  EXPECT_EQ(Area->ComponentCount(), 0);
  EXPECT_EQ(Fieldnames(), (std::vector<String>{"X"}));
}

TEST_F(QBModelTest, AreaAcceptsEveryDragAndIgnoresDrops) {
  bool accept = false;
  // The handlers are called directly. Starting from false shows that the handler itself set the
  // flag.
  Area->OnDragOver(Area, Grid, 5, 5, dsDragMove, accept);
  EXPECT_TRUE(accept);
  Area->OnDragDrop(Area, Grid, 5, 5);
  EXPECT_EQ(Area->ControlCount(), 0);
}

TEST_F(QBModelTest, PictureOfTwoLinkedBoxes) {
  TVekOraQBTable* emp = Box("EMP", 10, 20);
  TVekOraQBTable* dept = Box("DEPT", 10, 190);
  emp->MaxClick(nullptr);
  for (TVekOraQBTable* t : {emp, dept}) {
    Integer i = t->Lbx()->Items()->IndexOf("DEPTNO");
    t->Lbx()->SetItemIndex(i);
    t->Lbx()->SetChecked(i, true);
    t->Lbx()->ColumnTicked(nullptr);
    // Clears the current item so that no highlighted row shows in the picture.
    t->Lbx()->SetItemIndex(-1);
  }
  TVekOraQBLink* l = Area->CreateLink(emp, dept, 7, 0, true);
  Application->ProcessMessages();
  UpdateWindow(Form->Handle());
  cctest::savePng(Form, "qb-two-linked-boxes.png");
  // The link's pixels are yellow along its first segment, the area teal beside.
  HDC dc = GetDC(Area->Handle());
  // The first segment leaves EMP 7 pixels below the link's top if that end is the higher one,
  // otherwise 7 above its bottom.
  EXPECT_EQ(GetPixel(dc, l->Left() + 3, l->Top() + (l->VertCase() == 1 ? 7 : l->Height() - 7)) & 0xFFFFFF,
            COLORREF(0x00FFFF)) << "at " << l->Left() << "," << l->Top();
  EXPECT_EQ(GetPixel(dc, 5, 290), cctest::sys(clTeal));
  ReleaseDC(Area->Handle(), dc);
  // The caption bar is navy with white text.
  EXPECT_EQ(cctest::pixel(emp->CaptionPanel(), 2, 2), cctest::sys(TColor(0x800000)));
}

}  // namespace

