/*
 * Exercises the lists and boxes that pop up under an edit or stand free, along with the graphic
 * edits, control backgrounds and the hint window. The tests build a form, open or draw a control,
 * feed it mouse, key or message input and read back its state, screen rectangle or single pixels.
 * A list under an edit hands its choice to the edit's text when it closes. The free-standing list
 * reports an index to a callback instead, with -1 for no choice, and is deleted by the test that
 * opened it.
 */
#include <gtest/gtest.h>

#include "platform/WinGdi.h"
#include "toolkit/tests/DCEditTestKit.h"

namespace {

// A control that shows its background's buffer.
class TBackgroundBox : public TCustomControl {
public:
  explicit TBackgroundBox(TComponent* owner) : TCustomControl(owner), Background(this) {}
  TControlBackground Background;

protected:
  void Paint() override {
    // With no background set the box draws nothing of its own, so the pixels read in the tests
    // come from the background's buffer.
    if (Background.HasBackground()) Canvas()->Draw(0, 0, Background.Bitmap());
  }
};

using cctest::click;
using cctest::pixel;
using cctest::press;
using cctest::sys;

class PopupListTest : public DCEditFixture {
protected:
  // Numbering starts at 0, so "item 3" sits at index 3 in a list that was empty before. Existing
  // items are kept, which is why callers that refill a list clear it first.
  static void fill(TStrings* s, int n, const char* prefix = "item ") {
    for (int i = 0; i < n; i++) s->Add(prefix + IntToStr(i));
  }
  // Sends the key down and up and then handles the waiting messages, so the effect of the key can
  // be checked as soon as this returns.
  static void key(BYTE vk) {
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    Application->ProcessMessages();
  }
};

// ---- the list under an edit ----

TEST_F(PopupListTest, AnEditsListShowsOneToSevenRows) {
  // The form is created by edit() too and comes back through f.
  TForm* f;
  TDCEdit* e = edit(f);
  auto* list = dynamic_cast<TPopupListBox*>(e->PopupControl());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(e->PopupClassName(), "TPopupListBox");
  // The row count is the item count held between 1 and 7: 12 items give 7 rows, and an empty list
  // still opens with 1.
  struct Case {
    int items, rows;
  } cases[] = {{12, 7}, {3, 3}, {0, 1}, {7, 7}};
  for (const Case& c : cases) {
    list->Items()->Clear();
    fill(list->Items(), c.items);
    e->DropDown();
    ASSERT_TRUE(e->DroppedDown());
    EXPECT_EQ(list->ClientHeight(), c.rows * list->ItemHeight()) << c.items;
    EXPECT_GE(list->Width(), e->Width());
    // Closed without taking an item, so the next round opens the list afresh and its height is
    // worked out for the new items.
    e->CloseUp(false);
  }
}

TEST_F(PopupListTest, TheListsTextIsItsSelectedItem) {
  TForm* f;
  TDCEdit* e = edit(f);
  auto* list = static_cast<TPopupListBox*>(e->PopupControl());
  fill(list->Items(), 5);
  // Setting the list's text looks for an item with that text and selects it. A text that is not
  // found clears the selection to -1; the earlier index 3 does not stay.
  list->Perform(WM_SETTEXT, 0, LPARAM("item 3"));
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_EQ(list->GetText(), "item 3");
  list->Perform(WM_SETTEXT, 0, LPARAM("no such item"));
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(list->GetText(), "");
  // The edit's text selects its item when the list opens.
  e->SetEditText("item 2");
  e->DropDown();
  EXPECT_EQ(list->ItemIndex(), 2);
  e->CloseUp(false);
}

TEST_F(PopupListTest, DraggingOverTheListAndReleasingInsideTakesTheItem) {
  TForm* f;
  TDCEdit* e = edit(f);
  auto* list = static_cast<TPopupListBox*>(e->PopupControl());
  fill(list->Items(), 5);
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  e->DropDown();
  ASSERT_TRUE(e->DroppedDown());
  const Integer ih = list->ItemHeight();
  // The middle of row n is at n * ih + ih / 2, so 2 * ih + ih / 2 is in item 2. Aiming at the
  // middle keeps the points away from the row borders.
  press(list->ClientToScreen({10, ih / 2}), true);
  EXPECT_EQ(list->ItemIndex(), 0);
  cctest::moveTo(list->ClientToScreen({10, 2 * ih + ih / 2}));
  EXPECT_EQ(list->ItemIndex(), 2);
  press(list->ClientToScreen({10, 2 * ih + ih / 2}), false);
  EXPECT_FALSE(e->DroppedDown());
  EXPECT_EQ(e->GetEditText(), "item 2");
  // That the edit reports a change matters here, not how often it does.
  EXPECT_GE(changes, 1);
  // Released outside: nothing is taken.
  e->DropDown();
  press(list->ClientToScreen({10, ih / 2}), true);
  cctest::moveTo(list->ClientToScreen({10, 3 * ih + ih / 2}));
  // The release is beside the list, 40 pixels past its right edge. Item 3 was under the mouse
  // during the drag, yet the text keeps "item 2" from the first drag.
  press(list->ClientToScreen({list->ClientWidth() + 40, ih / 2}), false);
  EXPECT_FALSE(e->DroppedDown());
  EXPECT_EQ(e->GetEditText(), "item 2");
}

TEST_F(PopupListTest, HoldingTheButtonBelowTheListScrollsOneItemPerTick) {
  SetManualClock(true);
  TForm* f;
  TDCEdit* e = edit(f);
  auto* list = static_cast<TPopupListBox*>(e->PopupControl());
  fill(list->Items(), 12);
  e->DropDown();
  const Integer ih = list->ItemHeight();
  press(list->ClientToScreen({10, ih / 2}), true);
  cctest::moveTo(list->ClientToScreen({10, list->ClientHeight() + 10}));
  // Read after the move, because the move itself may already change the index and only the later
  // ticks are to be measured.
  const Integer after = list->ItemIndex();
  // 100 ms hold about five ticks, but the check below asks only that the index grew, not by how
  // much.
  RunMessagesFor(100);  // the edit's 20 ms ticks go on while the mouse stands still
  EXPECT_GT(list->ItemIndex(), after);
  press(list->ClientToScreen({10, list->ClientHeight() + 10}), false);
  EXPECT_FALSE(e->DroppedDown());
}

// ---- the free-standing column list ----

struct Chosen {
  // Each call adds one entry, so the size tells how often the callback ran as well as what was
  // chosen.
  std::vector<Integer> picks;
  void Select(TObject*, Integer index) { picks.push_back(index); }
};

TEST_F(PopupListTest, ColumnsShowTheBoldRunAndTheRightAlignedColumn) {
  TForm* f = form(400, 300);
  auto* target = make<TTestBox>(f, 20, 20, 200, 100);
  target->SetColor(clWhite);
  f->Show();
  TStringList items;
  // The bar separates columns and a pair of tildes encloses a bold run: this item shows "Count" in
  // the first column and "integer" with a bold "int" in the second.
  items.Add("Count|~int~eger");
  items.Add("Name|varchar2");
  Chosen chosen;
  TFont font;  // large enough for the bold run to stand out in the picture
  font.SetName("Arial");
  font.SetHeight(-13);
  // The position is in the target's client coordinates, and the list's top left corner must land
  // on the same point of the screen.
  TDCPopupListBox* list = ShowPopupListBox(target, &items, 10, 10, {lrLeftJustify, lrRightJustify}, &font,
                                           TPopupSelectEvent(&chosen, &Chosen::Select));
  ASSERT_TRUE(list->Visible());
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(windowRect(list).TopLeft(), target->ClientToScreen({10, 10}));
  HDC dc = GetDC(nullptr);
  TSize count, integer;
  // The measured texts end in a blank, so a column has to be at least one blank wider than its
  // text.
  MeasureBoldText(dc, font.Handle(), list->BoldFont()->Handle(), count, "Count ");
  MeasureBoldText(dc, font.Handle(), list->BoldFont()->Handle(), integer, "~int~eger ");
  ReleaseDC(nullptr, dc);
  EXPECT_GE(list->ColumnWidth(0), count.cx);
  EXPECT_GE(list->ColumnWidth(1), integer.cx);  // the widest of the column's texts
  EXPECT_GE(list->ClientWidth(), 8 + list->ColumnWidth(0) + list->ColumnWidth(1));
  // Item 1 (not selected) in black on white: where its text ends.
  list->SetItemIndex(-1);
  const Integer ih = list->ItemHeight();
  Integer firstDark = -1, lastDark = -1;
  // The outer loop goes from left to right, so the first hit is the left end of the text and the
  // last hit is its right end.
  for (int x = 0; x < list->ClientWidth(); x++)
    for (int y = 0; y < ih; y++)
      if (pixel(list, x, y) != sys(clWindow)) {
        if (firstDark < 0) firstDark = x;
        lastDark = x;
      }
  // The right end of the second column, after a margin of 2 pixels. Right-aligned text must stop
  // at most 4 pixels before it; left-aligned text would normally stop earlier.
  const Integer right = 2 + list->ColumnWidth(0) + list->ColumnWidth(1);
  EXPECT_LE(firstDark, 4);
  EXPECT_LE(lastDark, right);
  EXPECT_GE(lastDark, right - 4);
  list->SetItemIndex(0);
  cctest::savePng(f, "popup-columns-form.png");
  // The picture of the screen is written only when the variable names a directory; the checks do
  // not depend on it.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/popup-columns.png").c_str());
  // Closing without taking reports -1 even though item 0 is selected.
  list->CloseUp(false);
  EXPECT_EQ(chosen.picks, std::vector<Integer>{-1});
  // Closing only hides the list, so it still has to be deleted.
  delete list;
}

TEST_F(PopupListTest, EscAndEnterInTheControlCloseTheListOnce) {
  TForm* f = form(400, 300);
  auto* target = make<TEdit>(f, 20, 20, 200, 24);
  f->Show();
  target->SetFocus();
  TStringList items;
  fill(&items, 4);
  Chosen chosen;
  TDCPopupListBox* list =
      ShowPopupListBox(target, &items, 0, 24, {lrLeftJustify}, nullptr, TPopupSelectEvent(&chosen, &Chosen::Select));
  // No font was passed, so the list uses this default.
  EXPECT_EQ(list->Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(list->Font()->Size(), 8);
  // The keyboard focus is in the edit, yet the key closes the list: while it is open, the list
  // acts on the keys of its target.
  key(VK_ESCAPE);
  EXPECT_EQ(chosen.picks, std::vector<Integer>{-1});
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(ActivePopup(), nullptr);
  // The edit has its keys back.
  key(VK_ESCAPE);
  EXPECT_EQ(chosen.picks.size(), 1u);
  delete list;
  list = ShowPopupListBox(target, &items, 0, 24, {lrLeftJustify}, nullptr, TPopupSelectEvent(&chosen, &Chosen::Select));
  // The list opens on item 0, so two steps down reach item 2. The picks hold the -1 of the first
  // list and then this 2.
  key(VK_DOWN);
  key(VK_DOWN);
  key(VK_RETURN);
  EXPECT_EQ(chosen.picks, (std::vector<Integer>{-1, 2}));
  // The choice goes to the callback; the list does not write it into the edit.
  EXPECT_EQ(target->GetText(), "");
  delete list;
}

TEST_F(PopupListTest, NearTheScreenEdgesTheListOpensLeftOrAbove) {
  const Integer sw = Screen->Width(), sh = Screen->Height();
  // The form fills the bottom right corner of the screen, so the point (190, 90) in it is about 10
  // pixels from both edges, too close for the list to open right or down.
  TForm* f = form(200, 100, sw - 200, sh - 100);
  auto* target = make<TTestBox>(f, 0, 0, 200, 100);
  f->Show();
  TStringList items;
  fill(&items, 6, "a rather long item ");
  TDCPopupListBox* list = ShowPopupListBox(target, &items, 190, 90, {lrLeftJustify}, nullptr, nullptr);
  const TRect r = windowRect(list);
  const TPoint at = target->ClientToScreen({190, 90});
  // The list is turned over at the requested point: its right and bottom edges meet there, where
  // otherwise its left and top edges would.
  EXPECT_EQ(r.Right, at.X);
  EXPECT_EQ(r.Bottom, at.Y);
  EXPECT_LE(r.Right, sw);
  EXPECT_LE(r.Bottom, sh);
  // A press outside closes it.
  click(f, 5, 5);
  EXPECT_FALSE(list->Visible());
  delete list;
}

TEST_F(PopupListTest, FillingInsideAnUpdateMeasuresEachItemOnce) {
  TForm* f = form(400, 300);
  auto* list = make<TDCListBox>(f, 0, 0, 200, 200);
  list->SetShowColumns(true);
  // The window is created before the counter is read, so measuring done at creation stays out of
  // the differences below.
  list->HandleNeeded();
  TStringList items;
  fill(&items, 200, "a|");
  const Integer before = list->MeasuredItems();
  list->Items()->Assign(&items);
  // Assign fills the list inside one update, so the 200 items are measured once at its end and not
  // again after each addition.
  EXPECT_EQ(list->MeasuredItems() - before, 200);
  EXPECT_EQ(list->AutoWidthCount(), 2);
  // One more item outside an update measures the list again.
  list->Items()->Add("b|c");
  // The list now has 201 items and all are measured again, which makes 200 + 201 = 401.
  EXPECT_EQ(list->MeasuredItems() - before, 401);
  // A fixed column size wins over the measured width.
  list->Columns()->Add()->SetColumnSize(77);
  EXPECT_EQ(list->ColumnWidth(0), 77);
}

// ---- colour, brush and pen boxes ----

TEST_F(PopupListTest, AColourEditOpensTheColourBoxOnItsColour) {
  TForm* f;
  TDCEdit* e = edit(f);
  // The class names decide which controls the edit works with, so both are set before the popup
  // control is fetched and cast.
  e->SetEditClassName("TColorEdit");
  e->SetPopupClassName("TPopupColorBox");
  auto* box = dynamic_cast<TPopupColorBox*>(e->PopupControl());
  ASSERT_NE(box, nullptr);
  e->SetEditText("clInfoBk");
  e->DropDown();
  ASSERT_TRUE(e->DroppedDown());
  ASSERT_EQ(box->Items()->Count(), 42);
  EXPECT_EQ(box->Items()->Strings(0), "clBlack");
  EXPECT_EQ(box->Items()->Strings(41), "clNone");
  ASSERT_EQ(box->ItemIndex(), 40);
  // The caption drops the "cl" prefix that the item's text keeps, and it is the text that goes
  // back to the edit.
  EXPECT_EQ(box->ItemCaption(40), "InfoBk");
  EXPECT_EQ(box->GetText(), "clInfoBk");
  e->CloseUp(true);
  EXPECT_EQ(e->GetEditText(), "clInfoBk");
  EXPECT_EQ(box->Value(), clInfoBk);
  // A colour outside the list selects nothing, and taking the value changes nothing.
  e->SetEditText("$00123456");
  e->DropDown();
  EXPECT_EQ(box->ItemIndex(), -1);
  e->CloseUp(true);
  EXPECT_EQ(e->GetEditText(), "$00123456");
  // Not a colour at all: the conversion error.
  EXPECT_THROW(e->EditControl()->Perform(WM_SETTEXT, 0, LPARAM("clNoSuchColour")), EConvertError);
}

TEST_F(PopupListTest, BrushAndPenBoxesNameTheirItemsAndSizeForTheLongestName) {
  TForm* f;
  TDCEdit* e = edit(f, 150, 10);
  e->SetEditClassName("TBrushStyleEdit");
  e->SetPopupClassName("TPopupBrushBox");
  auto* brushes = dynamic_cast<TPopupBrushBox*>(e->PopupControl());
  ASSERT_NE(brushes, nullptr);
  e->SetEditText("bsClear");
  e->DropDown();
  ASSERT_EQ(brushes->ItemIndex(), 1);
  EXPECT_EQ(brushes->GetText(), "bsClear");
  // The clear item's swatch is plain clInfoBk inside its black frame.
  brushes->SetItemIndex(0);
  const TRect item = brushes->ItemRect(1);
  // The frame's corner is 2 pixels inside the item, so the scan starts at 3 to test only the
  // filling.
  for (int x = item.Left + 3; x < item.Left + 23; x++)
    for (int y = item.Top + 3; y < item.Bottom - 3; y++) ASSERT_EQ(pixel(brushes, x, y), sys(clInfoBk)) << x << "," << y;
  EXPECT_EQ(pixel(brushes, item.Left + 2, item.Top + 2), RGB(0, 0, 0));
  e->CloseUp(false);

  TDCEdit* pens = new TDCEdit(f);
  pens->SetParent(f);
  pens->SetBounds(10, 60, 80, 21);  // narrower than the box: it keeps its own width
  pens->SetEditClassName("TPenStyleEdit");
  pens->SetPopupClassName("TPopupPenBox");
  auto* box = static_cast<TPopupPenBox*>(pens->PopupControl());
  EXPECT_FALSE(box->DisplayNames());
  box->SetDisplayNames(true);
  pens->SetEditText("psDashDot");
  pens->DropDown();
  HDC dc = GetDC(nullptr);
  // The box's font has to be selected for the measurement to match its drawing, and the old font
  // goes back before the context is released.
  HGDIOBJ old = SelectObject(dc, box->Font()->Handle());
  TSize size;
  GetTextExtentPoint32(dc, "InsideFrame", 11, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // With names shown, the width is 42 pixels for the rest of the item plus the longest name, whose
  // 11 characters were measured above.
  EXPECT_EQ(box->Width(), 42 + size.cx);
  EXPECT_EQ(box->ItemIndex(), 3);
  EXPECT_EQ(box->ItemCaption(3), "DashDot");
  pens->CloseUp(true);
  EXPECT_EQ(pens->GetEditText(), "psDashDot");
}

TEST_F(PopupListTest, GraphicEditsDrawTheirValueAndAnswerTheDrawMessage) {
  TForm* f;
  TDCEdit* e = edit(f);
  e->SetEditClassName("TColorEdit");
  e->SetEditText("clRed");
  auto* colour = static_cast<TColorEdit*>(e->EditControl());
  EXPECT_EQ(pixel(colour, 10, colour->Height() / 2), sys(clRed));
  // Drawn on another canvas at a point of its own.
  TBitmap target;
  target.SetSize(200, 40);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(TRect{0, 0, 200, 40});
  // The value is drawn from the point (50, 10) on, so the swatch's frame, 2 pixels in, appears at
  // (52, 12). The pixel at x = 45 lies left of the point and must stay white.
  TDrawValueRecord rec{target.Canvas(), {50, 10}};
  EXPECT_EQ(colour->Perform(DCM_DRAWVALUE, 0, LPARAM(&rec)), 1);
  EXPECT_EQ(GetPixel(target.Canvas()->Handle(), 52, 12), RGB(0, 0, 0));  // the swatch's frame
  EXPECT_EQ(GetPixel(target.Canvas()->Handle(), 60, 18), sys(clRed));
  EXPECT_EQ(GetPixel(target.Canvas()->Handle(), 45, 18), RGB(255, 255, 255));
  // Disabled, the name is drawn in the shadow colour.
  auto shadowPixels = [&] {
    int n = 0;
    // Counting starts at x = 28, to the right of the swatch, so only the name's area is looked at.
    for (int x = 28; x < colour->Width(); x++)
      for (int y = 0; y < colour->Height(); y++) n += pixel(colour, x, y) == sys(clBtnShadow);
    return n;
  };
  EXPECT_EQ(shadowPixels(), 0);
  e->SetEnabled(false);
  EXPECT_GT(shadowPixels(), 10);
}

TEST_F(PopupListTest, HintBackgroundsAndDroppedBoxesLookRight) {
  TForm* f = form(520, 300);
  f->SetColor(clBtnFace);
  auto* tiled = make<TBackgroundBox>(f, 10, 10, 150, 90);
  auto* gradient = make<TBackgroundBox>(f, 170, 10, 150, 90);
  f->Show();
  TBitmap tile;
  tile.SetSize(16, 16);
  tile.Canvas()->Brush()->SetColor(clYellow);
  tile.Canvas()->FillRect(TRect{0, 0, 16, 16});
  tile.Canvas()->Brush()->SetColor(clTeal);
  // Two opposite quarters of the tile become teal and the other two stay yellow, so (2, 2) and
  // (10, 2) must differ once it is tiled.
  tile.Canvas()->FillRect(TRect{0, 0, 8, 8});
  tile.Canvas()->FillRect(TRect{8, 8, 16, 16});
  tiled->Background.SetBackground(&tile);
  tiled->Background.SetBkgndOption(boTile);
  gradient->Background.SetGradientBeginColor(clNavy);
  gradient->Background.SetGradientEndColor(clAqua);
  gradient->Background.SetBkgndOption(boVertGradient);
  EXPECT_EQ(pixel(tiled, 2, 2), sys(clTeal));
  EXPECT_EQ(pixel(tiled, 10, 2), sys(clYellow));
  // Both points have the same x, so a difference can only come from the vertical run of colours.
  EXPECT_NE(pixel(gradient, 5, 2), pixel(gradient, 5, 85));

  auto* colours = new TDCEdit(f);
  colours->SetParent(f);
  colours->SetBounds(10, 120, 150, 21);
  colours->SetEditClassName("TColorEdit");
  colours->SetPopupClassName("TPopupColorBox");
  colours->SetEditText("clTeal");
  auto* pens = new TDCEdit(f);
  pens->SetParent(f);
  pens->SetBounds(250, 120, 150, 21);
  pens->SetEditClassName("TPenStyleEdit");
  pens->SetPopupClassName("TPopupPenBox");
  static_cast<TPopupPenBox*>(pens->PopupControl())->SetDisplayNames(true);
  pens->SetEditText("psDash");
  colours->DropDown();
  ASSERT_TRUE(colours->DroppedDown());
  // Both boxes show at once for the picture: the colour box is shown again by hand.
  TWinControl* colourBox = colours->PopupControl();
  // The rectangle is read while the colour box is still open, because the pen box is dropped next
  // and the colour box then has to be put back at the same place.
  const TRect colourRect = [&] {
    TRect r;
    GetWindowRect(colourBox->Handle(), &r);
    return r;
  }();
  pens->DropDown();
  // SWP_NOACTIVATE shows the box without activating it, so the open pen box is not disturbed.
  SetWindowPos(colourBox->Handle(), HWND_TOPMOST, colourRect.Left, colourRect.Top, colourRect.Width(),
               colourRect.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);

  TDCHint hint(nullptr);
  // The hint must stay until the picture is taken and is then hidden by the explicit call.
  hint.SetAutoHide(false);
  const TPoint at = f->ClientToScreen({340, 20});
  hint.ShowHintAt(at, "First line with a ~bold run~ in it\r\nsecond ~line~");
  ASSERT_TRUE(hint.Visible());
  Application->ProcessMessages();
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(dir) + "/hint-backgrounds-boxes.png").c_str());
  hint.HideHint();
  pens->CloseUp(false);
  // The box was shown past its edit, so it is hidden the same way and not through CloseUp.
  ShowWindow(colourBox->Handle(), SW_HIDE);
}

}  // namespace
