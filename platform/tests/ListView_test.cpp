/*
 * Checks the list view control from two sides, the TListView component and the window behind it,
 * and compares what the two hold. A typical test builds a form through the ListViewTest helpers,
 * fills the view, shows it, drives it with simulated mouse, keys or LVM_ messages, then reads back
 * captions, states, rectangles or pixels. TRecordingListView and Events keep ordered logs, so a
 * test can assert the sequence of notifications as well as their number. RawListView leaves the
 * component out and puts the bare window class under a parent whose static log and answer outlive
 * a single window, so they must be reset around each use. Forms in the fixture's owned list must
 * be taken out of it before a test deletes them itself.
 */
#include "platform/ListView.h"

#include <gtest/gtest.h>

#include "platform/StdCtrls.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {
class ListViewTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterListViewClasses();
  }
  // Three columns of 80 pixels make 240, so at the default width of 280 a strip on the right
  // belongs to no column. Tests rely on these numbers: x = 120 is in the second column (80 to
  // 159), the first divider is at 80, and x = 260 or 270 misses the items. Changing a width here
  // moves all those points.
  TListView* report(TForm* f, int w = 280, int h = 160) {
    auto* lv = make<TListView>(f, 10, 10, w, h);
    lv->SetViewStyle(vsReport);
    for (const char* c : {"Name", "Type", "Size"}) {
      TListColumn* col = lv->Columns()->Add();
      col->SetCaption(c);
      col->SetWidth(80);
    }
    return lv;
  }
  // The item joins the list before it has a caption, so a sorted view first places it with an
  // empty text and has to move it when SetCaption runs. The returned pointer lets callers chain
  // one more setter, such as SetChecked or SetData.
  static TListItem* add(TListView* lv, const String& caption, std::initializer_list<const char*> subs = {}) {
    TListItem* it = lv->Items()->Add();
    it->SetCaption(caption);
    for (const char* s : subs) it->SubItems()->Add(s);
    return it;
  }
  // Sends a full press and release and then pumps messages, so the effect can be checked as soon
  // as it returns. A modifier is held by calling SimulateKey for it before and after, which key
  // does not touch.
  static void key(BYTE vk) {
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    Application->ProcessMessages();
  }
  // Gives a point in the view's client coordinates, as click and GetItemAt take them. It may lie
  // outside the visible part when the item is scrolled away or placed above the top edge, so
  // callers make the item visible first or test the sign.
  static TPoint centre(TListItem* it, TDisplayCode code = drLabel) {
    TRect r = it->DisplayRect(code);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // Reads the order the component holds. Comparing it with windowTexts shows whether a sort or an
  // edit reached both the item objects and the window.
  static std::vector<String> captions(TListView* lv) {
    std::vector<String> r;
    for (Integer i = 0; i < lv->Items()->Count(); ++i) r.push_back(lv->Items()->Item(i)->Caption());
    return r;
  }
  // The texts the window holds, in its order.
  static std::vector<String> windowTexts(TListView* lv, int sub = 0) {
    std::vector<String> r;
    int n = int(SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // Zeroed, so an item without the asked sub-item reads back as an empty string. The size
      // limits a text to 63 characters and the terminator.
      char buf[64] = {0};
      LVITEM it;
      // The message takes the row from wParam and the column from iSubItem: 0 is the caption and 1
      // the first entry of SubItems.
      it.iSubItem = sub;
      it.pszText = buf;
      it.cchTextMax = sizeof buf;
      SendMessage(lv->Handle(), LVM_GETITEMTEXT, WPARAM(i), LPARAM(&it));
      r.push_back(buf);
    }
    return r;
  }
};

// A list view that records the state changes its window reports.
struct StateChange {
  UINT code;
  int item;
  UINT oldState, newState;
  // Member-wise equality is what lets EXPECT_EQ compare whole vectors of changes, including their
  // order.
  bool operator==(const StateChange&) const = default;
};

// The window reports to its parent by WM_NOTIFY, and the parent hands the message back to the
// control as CN_NOTIFY. Dispatch notes it there before the inherited handling runs the events, so
// a change that OnChanging refuses is still recorded as asked.
class TRecordingListView : public TListView {
  DECLARE_CLASS(TRecordingListView, TListView)
  using TListView::TListView;
  std::vector<StateChange> changes;
  int activations = 0;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_NOTIFY) {
      auto* n = reinterpret_cast<NMLISTVIEW*>(m.LParam);
      if (n->hdr.code == LVN_ITEMACTIVATE) ++activations;
      // The code is tested before the other fields are read, because the data after hdr has the
      // NMLISTVIEW layout just for certain codes. The LVIF_STATE test then drops changes of text
      // or image, which carry no useful old and new state.
      if ((n->hdr.code == LVN_ITEMCHANGING || n->hdr.code == LVN_ITEMCHANGED) && (n->uChanged & LVIF_STATE))
        changes.push_back({n->hdr.code, n->iItem, n->uOldState, n->uNewState});
    }
    TListView::Dispatch(m);
  }
};
IMPLEMENT_CLASS(TRecordingListView, p) {}

// Handlers that write into one shared log, so the order between different events can be asserted.
// It derives from TObject because the event types bind an object together with a method.
struct Events : TObject {
  std::vector<String> log;
  // The answer Changing gives. Set to false, it makes the view keep the state it had.
  bool allow = true;
  void Changing(TObject*, TListItem* item, TItemChange change, bool& allowChange) {
    log.push_back("changing " + item->Caption());
    allowChange = allow;
  }
  void Change(TObject*, TListItem* item, TItemChange change) {
    log.push_back(String(change == ctState ? "state " : "change ") + item->Caption());
  }
  void SelectItem(TObject*, TListItem* item, bool selected) {
    log.push_back((selected ? "select " : "unselect ") + item->Caption());
  }
  void Deletion(TObject*, TListItem* item) { log.push_back("delete " + item->Caption()); }
  void ColumnClick(TObject*, TListColumn* column) { log.push_back("column " + column->Caption()); }
  void Edited(TObject*, TListItem* item, String& s) {
    // Logged before the text is changed: typing "bee" leaves "edited b -> bee" in the log, while
    // the item ends up with the upper-cased "BEE". The two results together show that the handler
    // saw the typed text and that its own version was taken.
    log.push_back("edited " + item->Caption() + " -> " + s);
    s = UpperCase(s);
  }
};
}  // namespace

TEST_F(ListViewTest, ReportFromADescriptionShowsHeaderRowsAndGridInTheClassicLook) {
  const char* text =
      "object Form1: TForm\n"
      "  Width = 320\n  Height = 200\n  BorderStyle = bsNone\n  Color = clBtnFace\n"
      "  object ListView1: TListView\n"
      "    Left = 8\n    Top = 8\n    Width = 300\n    Height = 180\n"
      "    Checkboxes = True\n    GridLines = True\n    RowSelect = True\n    HideSelection = False\n"
      "    ViewStyle = vsReport\n"
      "    Columns = <\n"
      "      item\n        Caption = 'Table'\n        Width = 110\n      end\n"
      "      item\n        Caption = 'Owner'\n        Width = 80\n      end\n"
      "      item\n        Alignment = taRightJustify\n        Caption = 'Rows'\n        Width = 70\n      end>\n"
      "  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  // The form has no owner, so the fixture's list is what frees it. It is entered before the text
  // is read, so a failing ASSERT further down, which leaves the function at once, does not leak
  // it.
  owned.push_back(f);
  StringToComponent(text, f);
  auto* lv = dynamic_cast<TListView*>(f->FindComponent("ListView1"));
  ASSERT_TRUE(lv);
  EXPECT_EQ(lv->ViewStyle(), vsReport);
  ASSERT_EQ(lv->Columns()->Count(), 3);
  EXPECT_EQ(lv->Column(2)->Alignment(), taRightJustify);
  EXPECT_TRUE(lv->Checkboxes());
  // Items go in before Show, so the checks on the window also prove that texts, check marks and
  // the selection are handed over when the window is made.
  add(lv, "EMP", {"SCOTT", "14"});
  add(lv, "DEPT", {"SCOTT", "4"})->SetChecked(true);
  add(lv, "SALGRADE", {"SCOTT", "5"});
  lv->Items()->Item(1)->SetSelected(true);
  f->Show();
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETCOLUMNWIDTH, 1, 0), 80);
  EXPECT_EQ(windowTexts(lv, 2), (std::vector<String>{"14", "4", "5"}));

  // Header: button-face sections with a raised edge, the white edge on top.
  TRect first = lv->Items()->Item(0)->DisplayRect(drBounds);
  // The first row begins where the header ends, so its Top is the header's height and half of it
  // is a point in the middle of the header.
  ASSERT_GT(first.Top, 12);
  EXPECT_EQ(pixel(lv, 50, first.Top / 2), sys(clBtnFace));
  EXPECT_EQ(pixel(lv, 50, 1), sys(clBtnHighlight));
  // The first section is 110 wide and covers x = 0 to 109. The shadow line of its raised edge is
  // read at 108, one pixel in from the right end.
  EXPECT_EQ(pixel(lv, 108, first.Top / 2), sys(clBtnShadow));
  // Rows: window colour, the whole selected row in the highlight while the view has the focus.
  ASSERT_TRUE(lv->Focused());
  // x = 250 is in the third column, which runs from 190 to 259. A highlight found there on the
  // selected row means that RowSelect paints past the caption.
  EXPECT_EQ(pixel(lv, 250, first.Top + 3), sys(clWindow));
  TRect sel = lv->Items()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(pixel(lv, 250, sel.Top + 3), sys(clHighlight));
  // Grid lines below each row.
  EXPECT_EQ(pixel(lv, 250, first.Bottom - 1), sys(clBtnFace));
  savePng(f, "listview-report-focused.png");
  // Without the focus the selection still shows (HideSelection off), in button face.
  ::SetFocus(f->Handle());
  Application->ProcessMessages();
  EXPECT_EQ(pixel(lv, 250, sel.Top + 3), sys(clBtnFace));
  savePng(f, "listview-report.png");
}

TEST_F(ListViewTest, CustomSortOrdersItemsWithOrWithoutAWindow) {
  // Without a window the component has to sort its own list and pass the order on at Show; with
  // one, the item objects and the window's rows have to move together. Both paths must end in the
  // same order.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "not shown");
    TForm* f = form();
    TListView* lv = report(f);
    // The items keep the addresses of these numbers, so the array has to live as long as the sort
    // reads them. Items a, b and c get 2, 3 and 1.
    int data[] = {2, 3, 1};
    for (int k = 0; k < 3; ++k) add(lv, String(1, char('a' + k)), {"x"})->SetData(&data[k]);
    lv->Items()->Item(0)->SetSelected(true);
    if (shown) f->Show();
    // By data, highest first.
    ASSERT_TRUE(lv->CustomSort(
        [](LPARAM a, LPARAM b, LPARAM) {
          // The two values are the TListItem pointers themselves, not their Data. Subtracting a's
          // number from b's sorts downwards: 3, 2, 1 gives b, a, c.
          return *static_cast<int*>(reinterpret_cast<TListItem*>(b)->Data()) -
                 *static_cast<int*>(reinterpret_cast<TListItem*>(a)->Data());
        },
        0));
    EXPECT_EQ(captions(lv), (std::vector<String>{"b", "a", "c"}));
    // An item's Index must follow its new place and not keep the one it was added at.
    EXPECT_EQ(lv->Items()->Item(1)->Index(), 1);
    EXPECT_EQ(lv->Selected(), lv->Items()->Item(1));  // the selection follows its item
    f->Show();
    EXPECT_EQ(windowTexts(lv), (std::vector<String>{"b", "a", "c"}));
    // OnCompare decides AlphaSort when set; otherwise the captions do.
    lv->AlphaSort();
    EXPECT_EQ(captions(lv), (std::vector<String>{"a", "b", "c"}));
    // The result goes back through the last parameter. Comparing b with a instead of a with b
    // turns the order round, so AlphaSort now gives c, b, a, which the default comparison could
    // not.
    lv->OnCompare = TLVCompareEvent([](TObject*, TListItem* a, TListItem* b, Integer, Integer& r) {
      r = AnsiCompareText(b->Caption(), a->Caption());
    });
    lv->AlphaSort();
    EXPECT_EQ(captions(lv), (std::vector<String>{"c", "b", "a"}));
    EXPECT_EQ(windowTexts(lv), (std::vector<String>{"c", "b", "a"}));
  }
}

TEST_F(ListViewTest, SortTypeKeepsCaptionOrderAsItemsComeAndChange) {
  TForm* f = form();
  TListView* lv = report(f);
  lv->SetSortType(stText);
  f->Show();
  add(lv, "pear");
  add(lv, "apple");
  // The pointer is kept because the item moves but stays the same object. It first sorts to index
  // 1, between apple and pear; renamed to zucchini it has to move to index 2 without another call
  // to sort.
  TListItem* fig = add(lv, "fig");
  EXPECT_EQ(windowTexts(lv), (std::vector<String>{"apple", "fig", "pear"}));
  fig->SetCaption("zucchini");
  EXPECT_EQ(captions(lv), (std::vector<String>{"apple", "pear", "zucchini"}));
}

TEST_F(ListViewTest, GetItemAtFindsTheItemUnderAPointInEveryView) {
  struct Case {
    TViewStyle view;
    bool rowSelect;
  };
  for (Case c : {Case{vsIcon, false}, Case{vsSmallIcon, false}, Case{vsList, false}, Case{vsReport, false},
                 Case{vsReport, true}}) {
    // Packs the case into one number: the view style times ten, plus one for whole-row selection.
    SCOPED_TRACE(int(c.view) * 10 + c.rowSelect);
    TForm* f = form();
    TListView* lv = report(f);
    // Replaces the report style that the helper set. The columns stay defined, so the same items
    // serve the icon and list views too.
    lv->SetViewStyle(c.view);
    lv->SetRowSelect(c.rowSelect);
    for (const char* s : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}) add(lv, s, {"sub1", "sub2"});
    f->Show();
    for (Integer i = 0; i < lv->Items()->Count(); ++i) {
      TListItem* it = lv->Items()->Item(i);
      TPoint p = centre(it);
      EXPECT_EQ(lv->GetItemAt(p.X, p.Y), it) << i;
    }
    EXPECT_EQ(lv->GetItemAt(270, 150), nullptr);  // below and right of the items
    if (c.view == vsReport) {
      // The second column holds item 2 only with whole-row selection.
      TRect r = lv->Items()->Item(2)->DisplayRect(drBounds);
      TListItem* got = lv->GetItemAt(120, (r.Top + r.Bottom) / 2);
      EXPECT_EQ(got, c.rowSelect ? lv->Items()->Item(2) : nullptr);
      // The sub-item hit test does not depend on RowSelect: in both report cases it names item 2
      // and column 1, even where GetItemAt answers nullptr for the same point.
      LVHITTESTINFO info;
      info.pt = {120, (r.Top + r.Bottom) / 2};
      EXPECT_EQ(SendMessage(lv->Handle(), LVM_SUBITEMHITTEST, 0, LPARAM(&info)), 2);
      EXPECT_EQ(info.iSubItem, 1);
    }
  }
}

TEST_F(ListViewTest, IconsThatTheProgramPlacesStayWhereTheyArePut) {
  for (TViewStyle view : {vsIcon, vsSmallIcon, vsList}) {
    SCOPED_TRACE(int(view));
    TForm* f = form();
    auto* lv = make<TListView>(f, 10, 10, 260, 170);
    lv->SetViewStyle(view);
    for (const char* s : {"alpha", "beta", "gamma"}) add(lv, s);
    f->Show();
    TListItem* beta = lv->Items()->Item(1);
    TRect before = beta->DisplayRect(drBounds), icon = beta->DisplayRect(drIcon);
    TRect alpha = lv->Items()->Item(0)->DisplayRect(drBounds);
    // The position travels as two 16-bit halves. -4 is packed as 0xFFFC and must be read back as
    // signed; read as unsigned it would place the item at 65532. In the list view the message is
    // refused and returns zero.
    bool placed = SendMessage(lv->Handle(), LVM_SETITEMPOSITION, 1, MAKELPARAM(WORD(150), WORD(-4)));
    EXPECT_EQ(placed, view != vsList);
    TRect after = beta->DisplayRect(drBounds);
    if (view == vsList) {
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_EQ(beta->Position(), (TPoint{150, -4}));
    EXPECT_EQ(after.Left, 150);
    EXPECT_EQ(after.Top, -4);
    EXPECT_EQ(after.Width(), before.Width());
    // the parts move with the item; the others stay
    TRect moved = beta->DisplayRect(drIcon);
    // Compares the icon's offset inside the item before and after the move. The offset must not
    // change, which shows that icon and bounds moved by the same distance.
    EXPECT_EQ(moved.Left - after.Left, icon.Left - before.Left);
    EXPECT_EQ(moved.Top - after.Top, icon.Top - before.Top);
    EXPECT_EQ(lv->Items()->Item(0)->DisplayRect(drBounds), alpha);
    TPoint c = centre(beta, drIcon);
    // With the item's top at -4 the icon's centre could fall above the client area, where no hit
    // is possible, so the check is made just for a point inside it.
    if (c.Y >= 0) { EXPECT_EQ(lv->GetItemAt(c.X, c.Y), beta); }
    // arranging puts every item back in the grid
    lv->Arrange();
    // No item or size has changed since before was taken, so arranging must give exactly that
    // rectangle again.
    EXPECT_EQ(beta->DisplayRect(drBounds), before);
  }
}

TEST_F(ListViewTest, AListWithoutScrollingNeverScrollsItsItems) {
  TForm* f = form();
  auto* lv = make<TListView>(f, 10, 10, 120, 100);
  // Twelve icons do not fit into 120 by 100 pixels, so both MakeVisible on the last one and the
  // scroll message would normally move the first one.
  for (int i = 0; i < 12; i++) add(lv, "item" + IntToStr(i));
  f->Show();
  // Adds the bit to the style the window already has, so the view type and the other options stay
  // as they were.
  SetWindowLong(lv->Handle(), GWL_STYLE, GetWindowLong(lv->Handle(), GWL_STYLE) | LVS_NOSCROLL);
  TRect first = lv->Items()->Item(0)->DisplayRect(drBounds);
  lv->Items()->Item(11)->MakeVisible(false);
  EXPECT_EQ(lv->Items()->Item(0)->DisplayRect(drBounds), first);
  SendMessage(lv->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(lv->Items()->Item(0)->DisplayRect(drBounds), first);
}

TEST_F(ListViewTest, ItemChangeNotificationsCarryOldAndNewState) {
  TForm* f = form();
  auto* lv = new TRecordingListView(f);
  lv->SetParent(f);
  lv->SetBounds(0, 0, 250, 150);
  lv->SetViewStyle(vsReport);
  // A report view needs a column for its captions; this view is built by hand because the report
  // helper makes a plain TListView without the recorder.
  lv->Columns()->Add()->SetWidth(100);
  Events ev;
  lv->OnChanging = TLVChangingEvent(&ev, &Events::Changing);
  lv->OnChange = TLVChangeEvent(&ev, &Events::Change);
  lv->OnSelectItem = TLVSelectItemEvent(&ev, &Events::SelectItem);
  add(lv, "one");
  add(lv, "two");
  f->Show();
  // Sets the starting point, then both logs are emptied so that adding, showing and this first
  // selection do not count.
  lv->Items()->Item(0)->SetSelected(true);
  lv->changes.clear();
  ev.log.clear();
  lv->Items()->Item(1)->SetSelected(true);  // single selection: the first one lets go
  const UINT S = LVIS_SELECTED;
  // The new item is selected completely before the old one is asked to let go, so the order is
  // item 1 changing and changed, then item 0 changing and changed. For a moment both are selected,
  // even in a single selection view.
  EXPECT_EQ(lv->changes, (std::vector<StateChange>{{LVN_ITEMCHANGING, 1, 0, S},
                                                  {LVN_ITEMCHANGED, 1, 0, S},
                                                  {LVN_ITEMCHANGING, 0, S, 0},
                                                  {LVN_ITEMCHANGED, 0, S, 0}}));
  // One state change reaches three handlers in a fixed order: OnChanging, then OnChange, then
  // OnSelectItem, the last one also for the item that loses the selection.
  EXPECT_EQ(ev.log, (std::vector<String>{"changing two", "state two", "select two", "changing one", "state one",
                                         "unselect one"}));
  // A handler that refuses keeps the state as it was.
  ev.allow = false;
  lv->changes.clear();
  lv->Items()->Item(0)->SetSelected(true);
  EXPECT_FALSE(lv->Items()->Item(0)->Selected());
  // The refusal ends the step at its first notification: no LVN_ITEMCHANGED follows, and since the
  // new item comes first, item 1 is not asked to let go at all.
  EXPECT_EQ(lv->changes, (std::vector<StateChange>{{LVN_ITEMCHANGING, 0, 0, S}}));
  // Check state travels in the state image bits.
  ev.allow = true;
  lv->SetCheckboxes(true);
  // Emptied after SetCheckboxes, so that whatever giving the items their boxes reports is left out
  // of the count of two.
  lv->changes.clear();
  lv->Items()->Item(1)->SetChecked(true);
  ASSERT_EQ(lv->changes.size(), 2u);
  // INDEXTOSTATEIMAGEMASK shifts the image number left by 12 bits. Image 1 is the empty box
  // (0x1000) and image 2 the ticked one (0x2000), so a tick changes the masked state from the
  // first to the second.
  EXPECT_EQ(lv->changes[1].oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(lv->changes[1].newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
}

TEST_F(ListViewTest, CheckBoxesToggleByClickAndSpace) {
  TForm* f = form();
  TListView* lv = report(f);
  lv->SetCheckboxes(true);
  add(lv, "one");
  add(lv, "two");
  f->Show();
  TListItem* one = lv->Items()->Item(0);
  TListItem* two = lv->Items()->Item(1);
  // StateIndex counts from 0 while the window's state images count from 1, with 0 meaning none. An
  // empty box is therefore image 1 in the window and StateIndex 0 here.
  EXPECT_EQ(one->StateIndex(), 0);  // a box, unchecked
  TPoint box = centre(one, drBounds);
  // Nine pixels from the row's left edge falls on the check box, clear of the label; the height
  // comes from the middle of the row.
  box.X = one->DisplayRect(drBounds).Left + 9;
  click(lv, box.X, box.Y);
  EXPECT_TRUE(one->Checked());
  EXPECT_FALSE(one->Selected());  // the box is not the label
  click(lv, box.X, box.Y);
  EXPECT_FALSE(one->Checked());
  // Space toggles the focused item.
  TPoint label = centre(two);
  // Clicking the label gives the item the focus, and Space acts on the focused item, so this has
  // to come before the keys.
  click(lv, label.X, label.Y);
  EXPECT_TRUE(two->Focused());
  key(VK_SPACE);
  EXPECT_TRUE(two->Checked());
  key(VK_SPACE);
  EXPECT_FALSE(two->Checked());
  // The third press leaves the item ticked, so the new window has a state to keep that differs
  // from the first item's.
  key(VK_SPACE);
  // What the boxes show survives a new window.
  lv->SetBorderStyle(bsNone);
  EXPECT_TRUE(two->Checked());
  EXPECT_FALSE(one->Checked());
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), LRESULT(INDEXTOSTATEIMAGEMASK(2)));
}

TEST_F(ListViewTest, ItemsAndTheirStatesSurviveANewWindow) {
  TForm* f = form();
  TListView* lv = report(f);
  lv->SetMultiSelect(true);
  int tag = 7;
  // The three items have two, one and no sub-items, so the check on column 1 after the change also
  // covers a row that has nothing there and reads as an empty string.
  add(lv, "one", {"1a", "1b"})->SetData(&tag);
  add(lv, "two", {"2a"});
  add(lv, "three");
  f->Show();
  lv->Items()->Item(0)->SetSelected(true);
  lv->Items()->Item(2)->SetSelected(true);
  lv->Items()->Item(2)->SetFocused(true);
  // Sets the width through the window, as a drag of the header would, without telling the
  // component. The new window gets 120 only if the width is read back from the old one.
  SendMessage(lv->Handle(), LVM_SETCOLUMNWIDTH, 0, 120);
  HWND before = lv->Handle();
  lv->SetBorderStyle(bsNone);
  // Proves that the window really was replaced; without this the checks below would pass on an
  // untouched window.
  EXPECT_NE(lv->Handle(), before);
  EXPECT_EQ(windowTexts(lv), (std::vector<String>{"one", "two", "three"}));
  EXPECT_EQ(windowTexts(lv, 1), (std::vector<String>{"1a", "2a", ""}));
  EXPECT_EQ(lv->SelCount(), 2);
  EXPECT_EQ(lv->ItemFocused(), lv->Items()->Item(2));
  EXPECT_EQ(lv->Items()->Item(0)->Data(), &tag);
  EXPECT_EQ(lv->Column(0)->Width(), 120);  // the width the user gave
  // Items added while there is no window arrive with it.
  auto* g = form();
  // Has an owner but no parent yet, so no window can exist. The item and its selection must wait
  // in the component until the form is shown.
  auto* lone = new TListView(g);
  add(lone, "early")->SetSelected(true);
  lone->SetParent(g);
  g->Show();
  EXPECT_EQ(windowTexts(lone), (std::vector<String>{"early"}));
  EXPECT_EQ(lone->Selected(), lone->Items()->Item(0));
}

TEST_F(ListViewTest, MouseAndKeysSelectOneOrManyItems) {
  TForm* f = form();
  TListView* lv = report(f);
  lv->SetMultiSelect(true);
  for (const char* s : {"a", "b", "c", "d", "e"}) add(lv, s);
  f->Show();
  auto at = [&](int i) { return centre(lv->Items()->Item(i)); };
  // Draws the selection as one character per item, x for selected and a dot for not, so a failure
  // shows the whole pattern at once.
  auto selected = [&] {
    String s;
    for (Integer i = 0; i < lv->Items()->Count(); ++i) s += lv->Items()->Item(i)->Selected() ? "x" : ".";
    return s;
  };
  click(lv, at(1).X, at(1).Y);
  EXPECT_EQ(selected(), ".x...");
  SimulateKey(VK_SHIFT, true);
  click(lv, at(3).X, at(3).Y);
  // The modifier must be let go before the next step, or later clicks and arrows would go on
  // extending the selection.
  SimulateKey(VK_SHIFT, false);
  EXPECT_EQ(selected(), ".xxx.");
  // Control toggles single items: from items 1 to 3, the click on 2 takes it out and the click on
  // 4 adds it, which leaves 1, 3 and 4. The item clicked last also gets the focus.
  SimulateKey(VK_CONTROL, true);
  click(lv, at(2).X, at(2).Y);
  click(lv, at(4).X, at(4).Y);
  SimulateKey(VK_CONTROL, false);
  EXPECT_EQ(selected(), ".x.xx");
  EXPECT_EQ(lv->ItemFocused(), lv->Items()->Item(4));
  // Arrows move a single selection; Shift extends from the anchor.
  key(VK_UP);
  // Up starts from the focused item 4, moves to 3 and drops the rest. Item 3 is then the anchor,
  // so two steps with Shift reach item 1 and select 1 to 3.
  EXPECT_EQ(selected(), "...x.");
  SimulateKey(VK_SHIFT, true);
  key(VK_UP);
  key(VK_UP);
  SimulateKey(VK_SHIFT, false);
  EXPECT_EQ(selected(), ".xxx.");
  key(VK_HOME);
  EXPECT_EQ(selected(), "x....");
  key(VK_END);
  EXPECT_EQ(selected(), "....x");
  // A click on nothing clears the selection.
  click(lv, 260, 140);
  EXPECT_EQ(lv->SelCount(), 0);
}

TEST_F(ListViewTest, KeysScrollTheFocusedItemIntoView) {
  TForm* f = form();
  TListView* lv = report(f, 280, 100);
  for (int i = 0; i < 30; ++i) add(lv, IntToStr(i));
  f->Show();
  Integer perPage = lv->VisibleRowCount();
  // The formulas below need more than one row to a page and more rows than fit. Outside that range
  // nothing would scroll and they would prove little.
  ASSERT_GT(perPage, 1);
  ASSERT_LT(perPage, 30);
  TPoint p = centre(lv->Items()->Item(0));
  click(lv, p.X, p.Y);
  key(VK_END);
  // The view scrolls just far enough for the last row to be complete at the bottom. With 5 rows to
  // a page, item 25 would be on top and items 25 to 29 visible.
  EXPECT_EQ(lv->TopItem(), lv->Items()->Item(30 - perPage));
  key(VK_HOME);
  EXPECT_EQ(lv->TopItem(), lv->Items()->Item(0));
  lv->Items()->Item(20)->MakeVisible(false);
  // Coming from the top, item 20 must become the last visible row and not the first. With 5 rows
  // to a page that shows items 16 to 20, so the top item is 21 - 5 = 16.
  EXPECT_EQ(lv->TopItem(), lv->Items()->Item(21 - perPage));
  // After the last item is gone the view still shows a full page.
  lv->Items()->BeginUpdate();
  while (lv->Items()->Count() > 25) lv->Items()->Delete(lv->Items()->Count() - 1);
  lv->Items()->EndUpdate();
  // 25 items are left, so a higher top index would leave blank rows under the last one. With 5
  // rows to a page the limit is 20; a smaller index is fine, hence the comparison instead of
  // equality.
  EXPECT_LE(SendMessage(lv->Handle(), LVM_GETTOPINDEX, 0, 0), 25 - perPage);
}

TEST_F(ListViewTest, CustomDrawSkipsAnItemAndRecoloursASubItem) {
  TForm* f = form();
  TListView* lv = report(f);
  // Both rows have the same texts, so a difference in their pixels comes from the handlers. The
  // row of wide letters gives plenty of pixels in the pure text colour to count.
  add(lv, "WWWWWW", {"WWWWWW", "x"});
  add(lv, "WWWWWW", {"WWWWWW", "x"});
  std::vector<String> stages;
  lv->OnCustomDrawItem = TLVCustomDrawItemEvent([&](TCustomListView*, TListItem* item, TCustomDrawState, bool& dd) {
    stages.push_back("item " + IntToStr(item->Index()));
    // Answers false for item 0, which stops its default drawing and also the sub-item calls for
    // it. Item 1 goes on to its three columns.
    dd = item->Index() != 0;
  });
  lv->OnCustomDrawSubItem =
      TLVCustomDrawSubItemEvent([&](TCustomListView* v, TListItem* item, Integer sub, TCustomDrawState, bool&) {
        stages.push_back("sub " + IntToStr(item->Index()) + "." + IntToStr(sub));
        // Changes the font just before the second column is drawn. The first column was drawn
        // before this and keeps the window text colour, which the pixel counts confirm.
        if (sub == 1) v->Canvas()->Font()->SetColor(clRed);
      });
  f->Show();
  Application->ProcessMessages();
  UpdateWindow(lv->Handle());
  // Describes exactly one paint. A second one before this line would add its stages to the vector
  // and fail the comparison.
  EXPECT_EQ(stages, (std::vector<String>{"item 0", "item 1", "sub 1.0", "sub 1.1", "sub 1.2"}));
  auto count = [&](TRect r, COLORREF c) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += pixel(lv, x, y) == c;
    return n;
  };
  TRect skipped = lv->Items()->Item(0)->DisplayRect(drBounds);
  TRect drawn = lv->Items()->Item(1)->DisplayRect(drBounds);
  // Columns are 80 wide, so the first covers x = 0 to 79 and the second 80 to 159.
  TRect col1{80, drawn.Top, 160, drawn.Bottom};
  TRect col0{0, drawn.Top, 80, drawn.Bottom};
  EXPECT_EQ(count(skipped, sys(clWindowText)), 0);  // skipped: nothing drawn
  EXPECT_GT(count(col0, sys(clWindowText)), 10);
  EXPECT_GT(count(col1, RGB(255, 0, 0)), 10);
  EXPECT_EQ(count(col1, sys(clWindowText)), 0);
  savePng(f, "listview-customdraw.png");
}

TEST_F(ListViewTest, DeletionColumnClickAndLabelEditReachTheEvents) {
  TForm* f = form();
  TListView* lv = report(f);
  Events ev;
  lv->OnDeletion = TLVDeletedEvent(&ev, &Events::Deletion);
  lv->OnColumnClick = TLVColumnClickEvent(&ev, &Events::ColumnClick);
  lv->OnEdited = TLVEditedEvent(&ev, &Events::Edited);
  for (const char* s : {"a", "b", "c"}) add(lv, s);
  f->Show();
  // A click on the second header section.
  click(lv, 120, 5);
  EXPECT_EQ(ev.log, (std::vector<String>{"column Type"}));
  ev.log.clear();
  // F2 edits the focused item; Enter takes the text as the handler leaves it.
  TPoint p = centre(lv->Items()->Item(1));
  click(lv, p.X, p.Y);
  key(VK_F2);
  ASSERT_TRUE(lv->IsEditing());
  // The edit box exists just while a label is being edited, so its handle is asked for anew each
  // time and not kept across edits.
  HWND edit = HWND(SendMessage(lv->Handle(), LVM_GETEDITCONTROL, 0, 0));
  SetWindowText(edit, "bee");
  key(VK_RETURN);
  EXPECT_FALSE(lv->IsEditing());
  EXPECT_EQ(lv->Items()->Item(1)->Caption(), "BEE");
  EXPECT_EQ(windowTexts(lv)[1], "BEE");
  EXPECT_EQ(ev.log, (std::vector<String>{"edited b -> bee"}));
  ev.log.clear();
  // Read-only views refuse to edit; Escape drops the text.
  lv->SetReadOnly(true);
  key(VK_F2);
  EXPECT_FALSE(lv->IsEditing());
  lv->SetReadOnly(false);
  key(VK_F2);
  SetWindowText(HWND(SendMessage(lv->Handle(), LVM_GETEDITCONTROL, 0, 0)), "zzz");
  key(VK_ESCAPE);
  EXPECT_EQ(lv->Items()->Item(1)->Caption(), "BEE");
  // Covers both cases above: the refused F2 started no edit, and the one ended by Escape did not
  // reach OnEdited.
  EXPECT_TRUE(ev.log.empty());
  // One deletion event per item, by Delete and by Clear.
  lv->Items()->Item(0)->Delete();
  lv->Items()->Clear();
  // Deleting "a" leaves BEE and c, and Clear then removes them from the end, so c is told before
  // BEE.
  EXPECT_EQ(ev.log, (std::vector<String>{"delete a", "delete c", "delete BEE"}));
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
  // A view freed on its own tells of its items; one going with its form does not.
  ev.log.clear();
  add(lv, "last");
  // The form stays alive, so this is the view going on its own; the handler is still connected and
  // must hear of the one remaining item.
  delete lv;
  EXPECT_EQ(ev.log, (std::vector<String>{"delete last"}));
  ev.log.clear();
  TForm* g = form();
  TListView* other = report(g);
  other->OnDeletion = TLVDeletedEvent(&ev, &Events::Deletion);
  add(other, "quiet");
  g->Show();
  // The fixture must forget the form first, or it would be deleted a second time when the test
  // ends.
  owned.erase(std::find(owned.begin(), owned.end(), g));
  delete g;
  EXPECT_TRUE(ev.log.empty());
}

TEST_F(ListViewTest, FindCaptionAndGetNextItemSearchFromAnItem) {
  TForm* f = form();
  TListView* lv = report(f);
  lv->SetMultiSelect(true);
  for (const char* s : {"EMP", "DEPT", "EMPLOYEES", "BONUS"}) add(lv, s);
  f->Show();
  TListItems* items = lv->Items();
  // The three flags are, in order, partial match, start item included, and wrap round. The first
  // call finds "emp" at the start item itself, so letter case does not count. The second leaves
  // out item 0 and accepts a beginning of a caption, so it reaches EMPLOYEES.
  EXPECT_EQ(lv->FindCaption(0, "emp", false, true, false), items->Item(0));
  EXPECT_EQ(lv->FindCaption(0, "EMP", true, false, false), items->Item(2));
  EXPECT_EQ(lv->FindCaption(3, "DEPT", false, true, false), nullptr);
  // The same search as the one before except for the last flag: going on from the end to the start
  // brings it to item 1.
  EXPECT_EQ(lv->FindCaption(3, "DEPT", false, true, true), items->Item(1));
  items->Item(1)->SetSelected(true);
  items->Item(3)->SetSelected(true);
  // A null start means from the first item on. Given an item, the search begins after it, which is
  // why starting at item 1 finds item 3 and starting at item 3 finds nothing.
  EXPECT_EQ(lv->GetNextItem(nullptr, sdAll, {isSelected}), items->Item(1));
  EXPECT_EQ(lv->GetNextItem(items->Item(1), sdAll, {isSelected}), items->Item(3));
  EXPECT_EQ(lv->GetNextItem(items->Item(3), sdAll, {isSelected}), nullptr);
  // An empty set of states puts no condition on the item, so the next row down is taken although
  // it is not selected.
  EXPECT_EQ(lv->GetNextItem(items->Item(1), sdBelow, {}), items->Item(2));
}

TEST_F(ListViewTest, IconAndListViewsDrawTheirLabels) {
  TForm* f = form(420, 200);
  auto* icons = make<TListView>(f, 0, 0, 200, 200);
  auto* list = make<TListView>(f, 210, 0, 200, 200);
  list->SetViewStyle(vsList);
  for (TListView* lv : {icons, list})
    for (const char* s : {"Queries", "Reports", "Tables", "Views", "Sequences"}) add(lv, s);
  icons->Items()->Item(1)->SetSelected(true);
  f->Show();
  // A selection is painted in the highlight colour while the view has the focus, so the pixel
  // check below depends on this.
  icons->SetFocus();
  Application->ProcessMessages();
  // Icons: in rows, labels under the icon places; the list: one column downwards.
  TRect i0 = icons->Items()->Item(0)->DisplayRect(drBounds), i1 = icons->Items()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(i0.Top, i1.Top);
  EXPECT_LT(i0.Left, i1.Left);
  TRect l0 = list->Items()->Item(0)->DisplayRect(drBounds), l1 = list->Items()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(l0.Left, l1.Left);
  EXPECT_LT(l0.Top, l1.Top);
  TRect sel = icons->Items()->Item(1)->DisplayRect(drLabel);
  // One pixel below the label's top edge lies above the letters, so the point shows the background
  // of the label and not its text.
  EXPECT_EQ(pixel(icons, (sel.Left + sel.Right) / 2, sel.Top + 1), sys(clHighlight));
  savePng(f, "listview-icon-list.png");
}

TEST_F(ListViewTest, ItemsTravelInFormDescriptions) {
  TForm* f = form();
  f->SetName("Form1");
  TListView* lv = report(f);
  lv->SetName("Tables");
  lv->SetCheckboxes(true);
  add(lv, "EMP", {"SCOTT", "14"})->SetImageIndex(3);
  add(lv, "DEPT")->SetChecked(true);
  // The components need names before this: FindComponent looks the copy up by the name that the
  // text carries.
  String text = ComponentToString(f);
  EXPECT_NE(text.find("Items.Data"), String::npos);
  auto* g = new TForm(nullptr);
  owned.push_back(g);
  StringToComponent(text, g);
  auto* copy = dynamic_cast<TListView*>(g->FindComponent("Tables"));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->Items()->Count(), 2);
  TListItem* emp = copy->Items()->Item(0);
  EXPECT_EQ(emp->Caption(), "EMP");
  EXPECT_EQ(emp->ImageIndex(), 3);
  // Each sub-item is ended by a line break, the last one included.
  EXPECT_EQ(emp->SubItems()->Text(), "SCOTT\r\n14\r\n");
  EXPECT_FALSE(emp->Checked());
  EXPECT_TRUE(copy->Items()->Item(1)->Checked());

  // A block written by a later writer carries one image index per sub-item at the end.
  String block;
  // Appends a 32-bit value with its lowest byte first: 1 becomes 01 00 00 00 and -1 becomes FF
  // four times. The change to an unsigned type makes the shift of a negative value well defined.
  auto i32 = [&](Integer v) {
    for (int k = 0; k < 4; ++k) block += char((std::uint32_t(v) >> (8 * k)) & 0xFF);
  };
  // A text is one length byte followed by its characters, so it can hold at most 255 of them.
  auto str = [&](const String& s) { block += char(s.size()), block += s; };
  // The second number is how many items follow.
  i32(0), i32(1);
  // Five numbers open an item: the second is the state index, the third the overlay index, the
  // fourth the number of sub-items and the fifth the data value. The caption and then the
  // sub-items come after them.
  i32(0), i32(-1), i32(-1), i32(1), i32(0), str("BONUS"), str("x");
  // The extra number for the one sub-item. The reader must accept the block although it goes on
  // past the last text.
  i32(-1);
  String hex;
  // Widened through an unsigned byte so that 0xFF gives "FF"; a signed char would become -1 first
  // and could give more than two digits.
  for (char c : block) hex += IntToHex(std::uint8_t(c), 2);
  String described = "object Form2: TForm\n  object Other: TListView\n    ViewStyle = vsList\n    Items.Data = {\n      " +
                     hex + "}\n  end\nend\n";
  auto* h = new TForm(nullptr);
  owned.push_back(h);
  StringToComponent(described, h);
  auto* other = dynamic_cast<TListView*>(h->FindComponent("Other"));
  ASSERT_TRUE(other);
  ASSERT_EQ(other->Items()->Count(), 1);
  EXPECT_EQ(other->Items()->Item(0)->Caption(), "BONUS");
  EXPECT_EQ(other->Items()->Item(0)->SubItems()->Strings(0), "x");
  EXPECT_EQ(other->Items()->Item(0)->StateIndex(), -1);
}

TEST_F(ListViewTest, MessagesWithIndexesPastTheItemsAreRefused) {
  TForm* f = form();
  TListView* lv = report(f);
  // Selected on purpose: a search that started over from the first item would find it, so the
  // answer of -1 shows that the start index really was judged to be past the end.
  add(lv, "EMP", {"SCOTT"})->SetSelected(true);
  add(lv, "DEPT");
  f->Show();
  HWND h = lv->Handle();
  LVFINDINFO find;
  find.flags = LVFI_STRING | LVFI_WRAP;
  find.psz = "EMP";
  LVITEM it;
  it.stateMask = LVIS_SELECTED;
  it.state = LVIS_SELECTED;
  // 0x7FFFFFFF is the largest signed 32-bit index, so adding 1 to it overflows. A handler has to
  // compare it with the count before stepping on from it. The wanted answers differ: the wrapping
  // search goes round and finds EMP at 0, and the redraw request reports success though it covers
  // no item.
  struct Case {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT want;
  } cases[] = {
      {LVM_GETNEXTITEM, WPARAM(0x7FFFFFFF), LVNI_SELECTED, -1},
      {LVM_GETNEXTITEM, WPARAM(0x7FFFFFFF), LVNI_SELECTED | LVNI_BELOW, -1},
      {LVM_FINDITEM, WPARAM(0x7FFFFFFF), LPARAM(&find), 0},
      {LVM_SETITEMSTATE, WPARAM(0x7FFFFFFF), LPARAM(&it), FALSE},
      {LVM_DELETEITEM, WPARAM(0x7FFFFFFF), 0, FALSE},
      {LVM_REDRAWITEMS, WPARAM(0x7FFFFFFF), 0x7FFFFFFF, TRUE},
  };
  for (const Case& c : cases) EXPECT_EQ(SendMessage(h, c.msg, c.wp, c.lp), c.want) << std::hex << c.msg;
  // Shows that the delete message removed nothing, beyond having answered FALSE.
  EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 2);
}

TEST_F(ListViewTest, DamagedItemFieldsInFormDescriptionsAreNotTrusted) {
  // data holds an address from another run; state and overlay indexes beyond their bits.
  struct Case {
    // The window keeps the state image in four bits, 0 to 15, and StateIndex is one less, so -1 to
    // 14 is the whole range. The largest integer must end at 14 and the smallest at -1. The
    // smallest is written as a subtraction because 0x80000000 is an unsigned literal.
    Integer state, overlay, data, wantState;
  } cases[] = {
      {-1, -1, 0x41414141, -1},
      {-1, 16, 0, -1},
      {0x7FFFFFFF, 0x7FFFFFFF, 0, 14},
      {-0x7FFFFFFF - 1, -0x7FFFFFFF - 1, 0, -1},
  };
  for (const Case& c : cases) {
    String block;
    auto i32 = [&](Integer v) {
      for (int k = 0; k < 4; ++k) block += char((std::uint32_t(v) >> (8 * k)) & 0xFF);
    };
    i32(0), i32(1);
    // A count of zero sub-items stands before the data value, so the caption, with its length byte
    // of 3, ends the block.
    i32(0), i32(c.state), i32(c.overlay), i32(0), i32(c.data), block += char(3), block += "EMP";
    String hex;
    for (char ch : block) hex += IntToHex(std::uint8_t(ch), 2);
    auto* g = new TForm(nullptr);
    owned.push_back(g);
    StringToComponent("object Form3: TForm\n  object Bad: TListView\n    Items.Data = {\n      " + hex +
                          "}\n  end\nend\n",
                      g);
    auto* bad = dynamic_cast<TListView*>(g->FindComponent("Bad"));
    ASSERT_TRUE(bad);
    ASSERT_EQ(bad->Items()->Count(), 1);
    TListItem* it = bad->Items()->Item(0);
    EXPECT_EQ(it->Caption(), "EMP");
    // The number in the block could be taken for a pointer by whoever reads Data, so it has to be
    // dropped even when it is not zero.
    EXPECT_EQ(it->Data(), nullptr) << c.data;
    EXPECT_EQ(it->StateIndex(), c.wantState) << c.state << " " << c.overlay;
  }
}

namespace {
// A bare parent window for the list view window class: records notifications and
// answers custom draw as the test says.
struct RawParent {
  // Static because a window procedure is a plain function without an object. Both members
  // therefore keep their values from one window to the next, and a test has to clear or set them
  // itself.
  static inline std::vector<String> log;
  static inline std::function<LRESULT(NMLVCUSTOMDRAW*)> answer;
  static LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_NOTIFY) return DefWindowProc(h, msg, wp, lp);
    auto* n = reinterpret_cast<NMHDR*>(lp);
    if (n->code == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
      DWORD st = cd->nmcd.dwDrawStage;
      String s = st == CDDS_PREPAINT ? "pre" : st == CDDS_POSTPAINT ? "post" : "?";
      // The plain stages cover the whole view. With the CDDS_ITEM bit set the message is about one
      // row, and with CDDS_SUBITEM added about one cell, so the row and column are read just in
      // those cases.
      if (st & CDDS_ITEM) {
        s = (st & CDDS_SUBITEM) ? "sub " + IntToStr(Integer(cd->nmcd.dwItemSpec)) + "." + IntToStr(cd->iSubItem)
                                : "item " + IntToStr(Integer(cd->nmcd.dwItemSpec));
        // Takes the sub-item bit out before comparing, so the stage after painting is marked for
        // rows and cells alike.
        if ((st & ~CDDS_SUBITEM) == CDDS_ITEMPOSTPAINT) s += " post";
      }
      log.push_back(s);
      // With no function set the answer is the default one, which asks for no further stages.
      return answer ? answer(cd) : CDRF_DODEFAULT;
    }
    // The structure behind lParam depends on the code: the drag message has an NMLISTVIEW and the
    // click an NMITEMACTIVATE, so each cast stays under its own test.
    if (n->code == LVN_BEGINDRAG) log.push_back("drag " + IntToStr(reinterpret_cast<NMLISTVIEW*>(lp)->iItem));
    if (n->code == NM_CLICK) log.push_back("click " + IntToStr(reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem));
    return 0;
  }
};

// Returns the list view and hands the parent back through the argument. The caller destroys the
// parent, and its child window goes with it.
HWND RawListView(HWND& parent) {
  RegisterListViewClass();
  WNDCLASS wc;
  // A class name can be registered once in a process, so a later call finds the class and uses it
  // again.
  if (!GetClassInfo(nullptr, "ListViewTestParent", &wc)) {
    wc = WNDCLASS();
    wc.lpfnWndProc = RawParent::Proc;
    wc.lpszClassName = "ListViewTestParent";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClass(&wc);
  }
  parent = CreateWindowEx(0, "ListViewTestParent", "", WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, nullptr, nullptr,
                          nullptr, nullptr);
  HWND lv = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 200, parent,
                           HMENU(1), nullptr, nullptr);
  // Made on the first call and shared by later ones. WM_SETFONT does not pass ownership to the
  // window, so the font has to outlive it. The negative height asks for characters of 11 pixels,
  // without the spacing above them.
  static HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  SendMessage(lv, WM_SETFONT, WPARAM(font), 0);
  for (int c = 0; c < 2; ++c) {
    LVCOLUMN col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 100;
    col.pszText = const_cast<char*>(c ? "Two" : "One");
    SendMessage(lv, LVM_INSERTCOLUMN, WPARAM(c), LPARAM(&col));
  }
  for (int i = 0; i < 2; ++i) {
    LVITEM it;
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = const_cast<char*>(i ? "beta" : "alpha");
    SendMessage(lv, LVM_INSERTITEM, 0, LPARAM(&it));
    // The structure still points at the caption, so the second column gets the same text: the rows
    // read alpha, alpha and beta, beta.
    it.iSubItem = 1;
    SendMessage(lv, LVM_SETITEMTEXT, WPARAM(i), LPARAM(&it));
  }
  return lv;
}
}  // namespace

TEST_F(ListViewTest, CustomDrawAsksAtEachStageTheAnswersRequest) {
  HWND parent;
  HWND lv = RawListView(parent);
  struct Case {
    const char* name;
    std::function<LRESULT(NMLVCUSTOMDRAW*)> answer;
    std::vector<String> expected;
  };
  std::vector<Case> cases = {
      {"default", nullptr, {"pre"}},
      {"skip all", [](NMLVCUSTOMDRAW*) { return CDRF_SKIPDEFAULT; }, {"pre"}},
      {"items and post",
       [](NMLVCUSTOMDRAW* cd) {
         // Each answer decides which stages follow. The first one asks for the rows and for a call
         // after the whole paint. Row 0 is then skipped, so it gets no cell calls and no closing
         // call, while row 1 gets its two cells and "item 1 post".
         if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
         if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
           return cd->nmcd.dwItemSpec == 0 ? CDRF_SKIPDEFAULT : CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
         return CDRF_DODEFAULT;
       },
       {"pre", "item 0", "item 1", "sub 1.0", "sub 1.1", "item 1 post", "post"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared right before the repaint. UpdateWindow sends the paint at once, so the log holds the
    // stages of one paint when it is compared.
    RawParent::log.clear();
    RawParent::answer = c.answer;
    InvalidateRect(lv, nullptr, TRUE);
    UpdateWindow(lv);
    EXPECT_EQ(RawParent::log, c.expected);
  }
  // Skipping everything leaves the rows unpainted: no text in the first column.
  RawParent::answer = [](NMLVCUSTOMDRAW*) { return CDRF_SKIPDEFAULT; };
  InvalidateRect(lv, nullptr, TRUE);
  UpdateWindow(lv);
  HDC dc = GetDC(lv);
  int dark = 0;
  // The area is the first column (x below 100) from y = 20, under the header, to 59, which takes
  // in rows that would otherwise show black text.
  for (int y = 20; y < 60; ++y)
    for (int x = 0; x < 100; ++x) dark += GetPixel(dc, x, y) == 0;
  ReleaseDC(lv, dc);
  EXPECT_EQ(dark, 0);
  // The function is static and would go on skipping the drawing of later windows.
  RawParent::answer = nullptr;
  // A press that moves past the drag distance starts a drag of the item; a click is a click.
  TRect r;
  // LVM_GETITEMRECT takes the wanted part in the Left field and then overwrites the rectangle with
  // the result.
  r.Left = LVIR_LABEL;
  SendMessage(lv, LVM_GETITEMRECT, 1, LPARAM(&r));
  TPoint p{r.Left + 5, (r.Top + r.Bottom) / 2};
  ClientToScreen(lv, &p);
  RawParent::log.clear();
  SimulateClick(p.X, p.Y);
  ProcessPendingMessages();
  p.Y -= r.Bottom - r.Top;  // the first item: a press on the second again would be a double click
  SetCursorPos(p.X, p.Y);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  SetCursorPos(p.X + 20, p.Y + 20);
  mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  ProcessPendingMessages();
  std::vector<String> seen;
  // The log also has the custom draw stages of repaints caused by the mouse. rfind at position 0
  // acts as "starts with" and keeps the two kinds that matter. No "click 0" may appear, since a
  // press that became a drag is not a click as well.
  for (const String& s : RawParent::log)
    if (s.rfind("drag", 0) == 0 || s.rfind("click", 0) == 0) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<String>{"click 1", "drag 0"}));
  DestroyWindow(parent);
}

TEST_F(ListViewTest, ImagesDrawBesideTheLabelsInEachView) {
  // Makes a row of square pictures, one for each colour. The two pixels round each stay fuchsia,
  // the colour that is masked out: two colours at size 16 give a 32 by 16 bitmap with 12 by 12
  // squares in it.
  auto strip = [](int size, std::initializer_list<TColor> colours) {
    auto* b = new TBitmap;
    b->SetSize(size * int(colours.size()), size);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, b->Width(), size));
    int x = 0;
    for (TColor col : colours) {
      c->Brush()->SetColor(col);
      c->FillRect(Rect(x + 2, 2, x + size - 2, size - 2));
      x += size;
    }
    return b;
  };
  TForm* f = form(420, 330);
  auto* small = new TImageList(f, 16, 16);
  auto* large = new TImageList(f, 32, 32);
  auto* states = new TImageList(f, 16, 16);
  std::unique_ptr<TBitmap> s(strip(16, {clRed, clBlue})), l(strip(32, {clRed, clBlue})), st(strip(16, {clLime, clYellow}));
  small->AddMasked(s.get(), clFuchsia);
  large->AddMasked(l.get(), clFuchsia);
  states->AddMasked(st.get(), clFuchsia);
  TListView* rep = report(f, 200, 150);
  auto* icons = make<TListView>(f, 215, 10, 200, 150);
  auto* smallIcons = make<TListView>(f, 10, 170, 200, 150);
  smallIcons->SetViewStyle(vsSmallIcon);
  for (TListView* lv : {rep, icons, smallIcons}) {
    // The views get both lists with the same colours at the same indexes, so one colour check
    // serves them all. The width of 32 checked further on tells that the icon view took the large
    // list.
    lv->SetSmallImages(small);
    lv->SetLargeImages(large);
    add(lv, "Query", {"SQL"})->SetImageIndex(0);
    add(lv, "Report", {"FRF"})->SetImageIndex(1);
  }
  rep->SetStateImages(states);
  // Counted from 0, so this is the second state picture, the yellow one.
  rep->Items()->Item(0)->SetStateIndex(1);
  f->Show();
  auto colourAt = [](TListView* lv, int item, TDisplayCode code) {
    TRect r = lv->Items()->Item(item)->DisplayRect(code);
    return pixel(lv, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  for (TListView* lv : {rep, icons, smallIcons}) {
    EXPECT_EQ(colourAt(lv, 0, drIcon), sys(clRed));
    EXPECT_EQ(colourAt(lv, 1, drIcon), sys(clBlue));
  }
  EXPECT_EQ(icons->Items()->Item(0)->DisplayRect(drIcon).Width(), 32);
  // The state image stands left of the small icon in the report.
  TRect icon = rep->Items()->Item(0)->DisplayRect(drIcon);
  // The state picture is 16 wide and ends where the small icon begins, so 8 pixels to the left is
  // its middle.
  EXPECT_EQ(pixel(rep, icon.Left - 8, (icon.Top + icon.Bottom) / 2), sys(clYellow));
  savePng(f, "listview-images.png");
  // OnGetImageIndex is asked as the window draws.
  std::vector<String> asked;
  icons->OnGetImageIndex = TLVNotifyEvent([&](TObject*, TListItem* item) {
    asked.push_back(item->Caption());
    // Gives index 0 to whichever item is asked about. Report was blue with index 1, so red on the
    // screen proves that the handler ran before the icon was drawn, and the stored index changes
    // with it.
    item->SetImageIndex(0);
  });
  InvalidateRect(icons->Handle(), nullptr, TRUE);
  EXPECT_EQ(colourAt(icons, 1, drIcon), sys(clRed));
  EXPECT_EQ(icons->Items()->Item(1)->ImageIndex(), 0);
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Report"), asked.end());
}

TEST_F(ListViewTest, HeaderDividersSizeColumnsAndScrollBarsMoveTheRows) {
  TForm* f = form();
  TListView* lv = report(f, 280, 100);
  for (int i = 0; i < 20; ++i) add(lv, IntToStr(i), {"x", "y"});
  f->Show();
  // Dragging the divider right of the first column by 30 pixels.
  TPoint p = lv->ClientToScreen({80, 5});
  press(p, true);
  moveTo({p.X + 30, p.Y});
  press({p.X + 30, p.Y}, false);
  EXPECT_EQ(lv->Column(0)->Width(), 110);
  EXPECT_EQ(lv->Items()->Item(0)->DisplayRect(drBounds).Width(), 270);
  // Scroll bar lines and pages move the top row.
  SendMessage(lv->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(lv->TopItem(), lv->Items()->Item(1));
  SendMessage(lv->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  // The bottom position still fills the page: with 5 visible rows, item 15 of the 20 is on top.
  EXPECT_EQ(lv->TopItem(), lv->Items()->Item(20 - lv->VisibleRowCount()));
  SendMessage(lv->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(lv->TopItem(), lv->Items()->Item(0));
}

TEST_F(ListViewTest, ASecondSlowClickOnTheSelectedLabelStartsEditing) {
  TForm* f = form();
  TListView* lv = report(f);
  add(lv, "alpha");
  add(lv, "beta");
  f->Show();
  SetManualClock(true);
  TPoint p = centre(lv->Items()->Item(1));
  click(lv, p.X, p.Y);
  // Twice the double-click time has two uses: an edit wrongly started by the first click would
  // show by now, and the next click can no longer pair with it as a double click.
  RunMessagesFor(GetDoubleClickTime() * 2);
  EXPECT_FALSE(lv->IsEditing());  // the first click only selects
  click(lv, p.X, p.Y);
  EXPECT_FALSE(lv->IsEditing());  // not before the double-click time is past
  // The edit waits until a double click is ruled out, so it opens just after that time has run
  // out; 10 milliseconds more are enough.
  RunMessagesFor(GetDoubleClickTime() + 10);
  ASSERT_TRUE(lv->IsEditing());
  key(VK_ESCAPE);
  EXPECT_FALSE(lv->IsEditing());
  EXPECT_EQ(lv->Items()->Item(1)->Caption(), "beta");
}

TEST_F(ListViewTest, ClearingFromADeletionHandlerTellsOfEachItemOnce) {
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "not shown");
    TForm* f = form();
    TListView* lv = report(f);
    for (const char* s : {"a", "b", "c"}) add(lv, s);
    if (shown) f->Show();
    std::vector<String> told;
    lv->OnDeletion = TLVDeletedEvent([&](TObject*, TListItem* item) {
      told.push_back(item->Caption());
      // Clears the list while the deletion of "b" is still being told. Clear must pass over the
      // item already on its way out, and Delete must cope with the list being empty when the
      // handler returns.
      if (item->Caption() == "b") lv->Items()->Clear();
    });
    lv->Items()->Delete(1);
    // Sorted because what matters is that each item is told once, not the order in which the
    // nested calls do it.
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<String>{"a", "b", "c"}));
    EXPECT_EQ(lv->Items()->Count(), 0);
    if (shown) {
      EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
    }
  }
}

TEST_F(ListViewTest, DoubleClickAndViewChangesKeepTheFocusedItem) {
  TForm* f = form();
  TListView* lv = report(f, 280, 100);
  for (int i = 0; i < 40; ++i) add(lv, "item " + IntToStr(i));
  int dbl = 0;
  lv->OnDblClick = TNotifyEvent([&](TObject*) { ++dbl; });
  f->Show();
  lv->Items()->Item(30)->SetFocused(true);
  lv->Items()->Item(30)->SetSelected(true);
  lv->Items()->Item(30)->MakeVisible(false);
  // Taken after MakeVisible, because a row scrolled out of view has its centre outside the window
  // and the clicks would miss it.
  TPoint p = centre(lv->Items()->Item(30));
  TPoint s = lv->ClientToScreen(p);
  // Two clicks at one point with no waiting between them make a double click. It must raise
  // OnDblClick once and leave the selection alone.
  SimulateClick(s.X, s.Y);
  SimulateClick(s.X, s.Y);
  Application->ProcessMessages();
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(30));
  // Each view shows the focused item after the switch.
  for (TViewStyle v : {vsList, vsIcon, vsSmallIcon, vsReport}) {
    SCOPED_TRACE(int(v));
    lv->SetViewStyle(v);
    TRect r = lv->Items()->Item(30)->DisplayRect(drBounds);
    TRect c = lv->ClientRect();
    // One pixel of overhang at the right and bottom is allowed. The point is that each switch
    // scrolls item 30 of 40 into the new layout.
    EXPECT_TRUE(r.Top >= 0 && r.Left >= 0 && r.Right <= c.Right + 1 && r.Bottom <= c.Bottom + 1)
        << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

TEST_F(ListViewTest, EnterAndEscapeEndTheLabelEditNotTheForm) {
  TForm* f = form(300, 240);
  TListView* lv = report(f);
  add(lv, "alpha");
  int ok = 0, cancel = 0;
  auto* okButton = make<TButton>(f, 10, 200, 75, 25);
  // With a default and a cancel button on the form, Enter and Escape have another taker. While a
  // label is edited the keys must end the edit and press neither button.
  okButton->SetDefault(true);
  okButton->OnClick = TNotifyEvent([&](TObject*) { ++ok; });
  auto* cancelButton = make<TButton>(f, 100, 200, 75, 25);
  cancelButton->SetCancel(true);
  cancelButton->OnClick = TNotifyEvent([&](TObject*) { ++cancel; });
  f->Show();
  TPoint p = centre(lv->Items()->Item(0));
  click(lv, p.X, p.Y);
  for (BYTE end : {VK_RETURN, VK_ESCAPE}) {
    key(VK_F2);
    ASSERT_TRUE(lv->IsEditing());
    key(end);
    EXPECT_FALSE(lv->IsEditing());
  }
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(cancel, 0);
  // Without an edit the keys are the form's.
  key(VK_RETURN);
  // The counterpart to the zeros above: the same key does press the default button once no edit is
  // open, so those zeros are not due to a button that does not work.
  EXPECT_EQ(ok, 1);
}

TEST_F(ListViewTest, FreeingAViewOrItsFormWhileALabelIsEditedIsSafe) {
  for (bool wholeForm : {false, true}) {
    SCOPED_TRACE(wholeForm ? "form" : "view");
    TForm* f = form();
    TListView* lv = report(f);
    add(lv, "alpha");
    std::vector<String> edited;
    lv->OnEdited = TLVEditedEvent([&](TObject*, TListItem* item, String& s) { edited.push_back(s); });
    f->Show();
    ASSERT_TRUE(lv->Items()->Item(0)->EditCaption());
    // Leaves a changed text waiting in the edit box, so an edit that was wrongly accepted on the
    // way out would show in the log.
    SetWindowText(HWND(SendMessage(lv->Handle(), LVM_GETEDITCONTROL, 0, 0)), "changed");
    if (wholeForm) {
      owned.erase(std::find(owned.begin(), owned.end(), f));
      delete f;
    } else {
      delete lv;
    }
    // Lets messages still queued from the destruction run before the log is checked.
    Application->ProcessMessages();
    EXPECT_TRUE(edited.empty());  // an edit cut short by the view going is not taken
  }
}

TEST_F(ListViewTest, AutoSizedColumnsShareTheWidthTheOthersLeave) {
  TForm* f = form(400, 200);
  auto* lv = make<TListView>(f, 0, 0, 300, 150);
  lv->SetViewStyle(vsReport);
  // Without a border the columns have the full width to share. Of 300 the fixed column takes 100
  // and the two others get 200 / 2 = 100 each; at 380 they get 280 / 2 = 140.
  lv->SetBorderStyle(bsNone);
  lv->Columns()->Add()->SetWidth(100);
  lv->Columns()->Add()->SetAutoSize(true);
  lv->Columns()->Add()->SetAutoSize(true);
  f->Show();
  EXPECT_EQ(lv->Column(1)->Width(), 100);
  EXPECT_EQ(lv->Column(2)->Width(), 100);
  lv->SetWidth(380);
  EXPECT_EQ(lv->Column(1)->Width(), 140);
  EXPECT_EQ(lv->Column(0)->Width(), 100);
}

namespace {
// Whether some pixel row of an item's label runs in the colour for most of the
// text's width: the label is underlined.
bool Underlined(TListView* lv, TListItem* item, COLORREF colour) {
  Application->ProcessMessages();
  UpdateWindow(lv->Handle());
  TRect r = item->DisplayRect(drLabel);
  int w = int(SendMessage(lv->Handle(), LVM_GETSTRINGWIDTH, 0, LPARAM(item->Caption().c_str())));
  HDC dc = GetDC(lv->Handle());
  bool found = false;
  for (int y = r.Top; y < r.Bottom && !found; ++y) {
    int run = 0;
    for (int x = r.Left + 2; x < r.Left + 2 + w; ++x) run += GetPixel(dc, x, y) == colour;
    // Nine tenths of the text's width must match. Rows through the letters have gaps and stay
    // below that, while an underline runs unbroken: a text 40 wide needs 36 matching pixels in one
    // row.
    found = run >= w * 9 / 10;
  }
  ReleaseDC(lv->Handle(), dc);
  return found;
}

// Pixels of the colour inside a rectangle of a control.
int CountColour(TWinControl* c, TRect r, COLORREF colour) {
  // Waiting messages and the pending paint are run first, or the pixels would be those of the
  // picture before the last change.
  Application->ProcessMessages();
  UpdateWindow(c->Handle());
  HDC dc = GetDC(c->Handle());
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += GetPixel(dc, x, y) == colour;
  ReleaseDC(c->Handle(), dc);
  return n;
}
}  // namespace

TEST_F(ListViewTest, IconOptionsArrangeTheIconsAndWrapTheirLabels) {
  TForm* f = form(420, 320);
  auto* lv = make<TListView>(f, 10, 10, 320, 280);
  for (const char* s : {"alpha", "beta", "gamma", "A label long enough for two lines"}) add(lv, s);
  f->Show();
  TListItem *alpha = lv->Items()->Item(0), *beta = lv->Items()->Item(1), *longOne = lv->Items()->Item(3);
  // In rows from the top, or in columns from the left.
  EXPECT_EQ(beta->Position().Y, alpha->Position().Y);
  EXPECT_GT(beta->Position().X, alpha->Position().X);
  // Fills columns from the left, so beta goes from beside alpha to below it, at the same X.
  lv->IconOptions()->SetArrangement(iaLeft);
  EXPECT_EQ(beta->Position().X, alpha->Position().X);
  EXPECT_GT(beta->Position().Y, alpha->Position().Y);
  EXPECT_TRUE(GetWindowLong(lv->Handle(), GWL_STYLE) & LVS_ALIGNLEFT);

  // A long label takes a second line unless WrapText is off; the second line shows text only then.
  TRect twoLines = longOne->DisplayRect(drLabel);
  int line = alpha->DisplayRect(drLabel).Height();
  EXPECT_GT(twoLines.Height(), line);
  // The strip under the first text line. It is kept in place after wrapping is turned off, so the
  // later count of zero looks at the same spot where text was found before.
  TRect second{twoLines.Left, twoLines.Top + line, twoLines.Right, twoLines.Bottom};
  EXPECT_GT(CountColour(lv, second, sys(clWindowText)), 0);
  savePng(f, "listview-wrapped-labels.png");
  lv->IconOptions()->SetWrapText(false);
  EXPECT_EQ(longOne->DisplayRect(drLabel).Height(), line);
  EXPECT_EQ(CountColour(lv, second, sys(clWindowText)), 0);
  savePng(f, "listview-one-line-labels.png");

  // Placed items stay until the view arranges itself; then it places nothing more.
  TPoint grid = beta->Position();
  ASSERT_TRUE(SendMessage(lv->Handle(), LVM_SETITEMPOSITION, 1, MAKELPARAM(WORD(200), WORD(150))));
  EXPECT_EQ(beta->Position(), (TPoint{200, 150}));
  // Turning the option on rearranges at once, which undoes the placing above. From then on the
  // window refuses a new position, so the message returns zero.
  lv->IconOptions()->SetAutoArrange(true);
  EXPECT_EQ(beta->Position(), grid);
  EXPECT_FALSE(SendMessage(lv->Handle(), LVM_SETITEMPOSITION, 1, MAKELPARAM(WORD(200), WORD(150))));
  EXPECT_EQ(beta->Position(), grid);
  // A new window takes the options again.
  lv->RecreateWnd();
  DWORD style = DWORD(GetWindowLong(lv->Handle(), GWL_STYLE));
  EXPECT_TRUE(style & LVS_ALIGNLEFT);
  EXPECT_TRUE(style & LVS_AUTOARRANGE);
  // The style bit is the reverse of the property: WrapText off sets it.
  EXPECT_TRUE(style & LVS_NOLABELWRAP);
  EXPECT_EQ(beta->Position().X, alpha->Position().X);
}

TEST_F(ListViewTest, HotTrackStylesUnderlineAndPointAtItemsUnderTheMouse) {
  TForm* f = form(300, 200);
  auto* lv = make<TRecordingListView>(f, 10, 10, 260, 150);
  lv->SetViewStyle(vsList);
  for (const char* s : {"Queries", "Reports", "Tables"}) add(lv, s);
  lv->SetHotTrack(true);
  lv->SetHotTrackStyles({htUnderlineHot});
  f->Show();
  TListItem *queries = lv->Items()->Item(0), *reports = lv->Items()->Item(1);
  moveTo(lv->ClientToScreen(centre(reports)));
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETHOTITEM, 0, 0), 1);
  // The underline has the colour of the text it belongs to: the hot-tracking colour for the item
  // under the mouse, the normal text colour for the others.
  COLORREF hot = GetSysColor(COLOR_HOTLIGHT), text = sys(clWindowText);
  EXPECT_TRUE(Underlined(lv, reports, hot));
  EXPECT_FALSE(Underlined(lv, queries, text));
  savePng(f, "listview-underline-hot.png");
  // Cold: every item but the hot one.
  lv->SetHotTrackStyles({htUnderlineCold});
  EXPECT_FALSE(Underlined(lv, reports, text));
  EXPECT_TRUE(Underlined(lv, queries, text));
  // The mouse leaving ends the hot item.
  moveTo(f->ClientToScreen({5, 5}));
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETHOTITEM, 0, 0), -1);
  EXPECT_TRUE(Underlined(lv, reports, text));
  // Without HotTrack the styles underline nothing.
  lv->SetHotTrack(false);
  EXPECT_FALSE(Underlined(lv, queries, text));

  // The hand point: the hand over an item, the arrow elsewhere, and one click activates.
  lv->SetHotTrack(true);
  lv->SetHotTrackStyles({htHandPoint});
  EXPECT_TRUE(lv->ExtendedStyle() & LVS_EX_ONECLICKACTIVATE);
  auto cursorAt = [&](TPoint p) {
    moveTo(lv->ClientToScreen(p));
    // Sent directly with the client area as hit code, so the cursor is chosen before GetCursor
    // reads it and does not depend on when the system would ask.
    SendMessage(lv->Handle(), WM_SETCURSOR, WPARAM(lv->Handle()), MAKELPARAM(WORD(HTCLIENT), WORD(WM_MOUSEMOVE)));
    return GetCursor();
  };
  EXPECT_EQ(cursorAt(centre(reports)), LoadCursor(nullptr, IDC_HAND));
  EXPECT_NE(cursorAt({250, 140}), LoadCursor(nullptr, IDC_HAND));
  click(lv, centre(reports).X, centre(reports).Y);
  EXPECT_EQ(lv->Selected(), reports);
  // With one-click activation a single click must both select and activate, and do so once. The
  // number comes from the recorder's count of LVN_ITEMACTIVATE.
  EXPECT_EQ(lv->activations, 1);
}

TEST_F(ListViewTest, WithoutFullDragTheColumnsWaitForTheDividersRelease) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full drag" : "line");
    TForm* f = form();
    TListView* lv = report(f, 280, 100);
    lv->SetFullDrag(full);
    add(lv, "alpha", {"x", "y"});
    f->Show();
    TPoint p = lv->ClientToScreen({80, 5});
    press(p, true);
    moveTo({p.X + 30, p.Y});
    // Mid-drag: the rows follow with full drag; else a line shows where the divider goes.
    EXPECT_EQ(lv->Items()->Item(0)->DisplayRect(drBounds).Width(), full ? 270 : 240);
    // The divider has moved to 110, so the line is at x = 109. The strip is one pixel wide and 40
    // high, and a full line gives exactly 40 pixels of the text colour. With full drag the count
    // must differ.
    EXPECT_EQ(CountColour(lv, {109, 40, 110, 80}, sys(clWindowText)) == 40, !full);
    if (!full) savePng(f, "listview-divider-line.png");
    press({p.X + 30, p.Y}, false);
    EXPECT_EQ(lv->Column(0)->Width(), 110);
    EXPECT_EQ(lv->Items()->Item(0)->DisplayRect(drBounds).Width(), 270);
    // The line is a temporary mark, so nothing of it may remain once the button is up.
    EXPECT_EQ(CountColour(lv, {109, 40, 110, 80}, sys(clWindowText)), 0);
  }
}

TEST_F(ListViewTest, FlatScrollBarsFullDragHotTrackStylesAndIconOptionsTravelInDescriptions) {
  const char* text =
      "object Form1: TForm\n"
      "  object Files: TListView\n"
      "    FlatScrollBars = True\n"
      "    FullDrag = True\n"
      "    HotTrack = True\n"
      "    HotTrackStyles = [htHandPoint, htUnderlineHot]\n"
      "    IconOptions.Arrangement = iaLeft\n"
      "    IconOptions.AutoArrange = True\n"
      "    IconOptions.WrapText = False\n"
      "  end\n"
      "end\n";
  TForm* f = described(text);
  auto* lv = dynamic_cast<TListView*>(f->FindComponent("Files"));
  ASSERT_TRUE(lv);
  EXPECT_TRUE(lv->FlatScrollBars());
  EXPECT_TRUE(lv->FullDrag());
  EXPECT_EQ(lv->HotTrackStyles(), (THotTrackStyles{htHandPoint, htUnderlineHot}));
  EXPECT_EQ(lv->IconOptions()->Arrangement(), iaLeft);
  EXPECT_TRUE(lv->IconOptions()->AutoArrange());
  EXPECT_FALSE(lv->IconOptions()->WrapText());
  // Each option must also reach the window as an extended style bit, with htHandPoint showing as
  // one-click activation.
  DWORD ex = lv->ExtendedStyle();
  for (DWORD bit : {LVS_EX_FLATSB, LVS_EX_HEADERFULLDRAG, LVS_EX_TRACKSELECT, LVS_EX_ONECLICKACTIVATE, LVS_EX_UNDERLINEHOT})
    EXPECT_TRUE(ex & bit) << bit;
  EXPECT_FALSE(ex & LVS_EX_UNDERLINECOLD);
  String written = ComponentToString(f);
  for (const char* line : {"FlatScrollBars = True", "FullDrag = True", "HotTrackStyles = [htHandPoint, htUnderlineHot]",
                           "IconOptions.Arrangement = iaLeft", "IconOptions.AutoArrange = True",
                           "IconOptions.WrapText = False"})
    EXPECT_NE(written.find(line), String::npos) << line << "\n" << written;
  dispose(f);
  // Reading the written text and writing it again must give the same text. This catches a property
  // that is written in a form the reader loses or changes.
  EXPECT_EQ(ComponentToString(described(written)), written);
  // At their defaults they are not written.
  TForm* h = form();
  h->SetName("Form3");
  // A view with nothing set but its name and place, so an option name found in its text would be a
  // default written out needlessly.
  make<TListView>(h, 0, 0, 100, 100)->SetName("Plain");
  String plain = ComponentToString(h);
  for (const char* name : {"FlatScrollBars", "FullDrag", "HotTrackStyles", "IconOptions"})
    EXPECT_EQ(plain.find(name), String::npos) << name;
}
