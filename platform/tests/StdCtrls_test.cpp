/*
 * Drives the standard controls, from edits, list boxes and combo boxes to buttons, scroll bars and
 * context menus, with window messages and simulated input, and checks the messages' answers
 * against the controls' properties and events. A typical test makes a form and controls, shows and
 * focuses them, simulates keys or clicks and lets Application->ProcessMessages deliver them; a
 * check before that call could see the old state. Focus, cursor and clipboard are shared between
 * tests, so a test sets up what it relies on. Loading from a form description, GDI object counts
 * and the placement of pop-ups are covered at the end.
 */
#include "platform/StdCtrls.h"

#include <gtest/gtest.h>

#include "platform/Calendars.h"
#include "platform/CheckLst.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/MenuTestKit.h"
#include "platform/tests/WinTestKit.h"

namespace {

// Adds the input helpers to the forms and controls that ControlsTest makes. The helpers take
// client coordinates of a control and turn them into screen coordinates, so a test need not know
// where its form stands.
class StdCtrlsTest : public ControlsTest {
protected:
  // A shown form whose control has the focus.
  TForm* shown(TWinControl* focus = nullptr) {
    TForm* f = form(400, 300, 10, 10);
    pending = f;
    return f;
  }
  // Queues a click of a button (MOUSEEVENTF_LEFTDOWN or _RIGHTDOWN) at a point of c.
  void queueClick(TControl* c, TPoint at, DWORD down) {
    TPoint p = c->ClientToScreen(at);
    // The button events below carry no position, so they happen where the cursor has just been
    // put. The caller has to process the messages itself.
    SetCursorPos(p.X, p.Y);
    mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
    mouse_event(down, 0, 0, 0, 0);
    // In the MOUSEEVENTF flags a button's up bit follows its down bit: 0x02 and 0x04 for the left
    // one, 0x08 and 0x10 for the right one.
    mouse_event(down << 1, 0, 0, 0, 0);  // the matching release
  }
  // Shows first and focuses afterwards, then works through the queue, so that the messages caused
  // by showing and focusing are done before the test sends its own input.
  void showAndFocus(TForm* f, TWinControl* c) {
    f->Show();
    if (c) c->SetFocus();
    Application->ProcessMessages();
  }
  // Sends a press and a release for one character after another and processes the queue each time,
  // so that what a key causes has happened before the next one comes. The virtual key is the
  // capital's code; the character goes along as it is, which keeps lower case and code page
  // letters.
  void type(const String& keys) {
    for (char ch : keys) {
      // The cast matters for letters above 0x7F: toupper is not defined for the negative values a
      // signed char would give.
      BYTE vk = BYTE(std::toupper(static_cast<unsigned char>(ch)));
      if (ch == '\t') vk = VK_TAB;
      SimulateKey(vk, true, ch);
      SimulateKey(vk, false, ch);
      Application->ProcessMessages();
    }
  }
  void click(TControl* c, int x, int y) {
    TPoint p = c->ClientToScreen({x, y});
    SimulateClick(p.X, p.Y);
    Application->ProcessMessages();
  }
  // Two clicks that make a double click however slowly a loaded machine delivers them.
  void doubleClick(TControl* c, int x, int y) {
    UINT old = GetDoubleClickTime();
    SetDoubleClickTime(60000);
    click(c, x, y);
    click(c, x, y);
    // Without the old interval back in place, two later single clicks at one spot would count as a
    // double click even a long time apart.
    SetDoubleClickTime(old);
  }
  // Reads both ends through the pointers, since the message's return value has just 16 bits for
  // each end.
  static std::pair<int, int> sel(HWND h) {
    DWORD a = 0, b = 0;
    SendMessage(h, EM_GETSEL, WPARAM(&a), LPARAM(&b));
    return {int(a), int(b)};
  }
  TForm* pending = nullptr;
};

// ---- EDIT ----

TEST_F(StdCtrlsTest, EditSelectionMessages) {
  TForm* f = shown();
  auto* e = make<TEdit>(f, 10, 10, 120, 24);
  e->SetText("Hello world");
  HWND h = e->Handle();
  struct Case {
    int start, end;
    std::pair<int, int> want;
  } const cases[] = {
      {0, -1, {0, 11}},  // all
      {6, 11, {6, 11}},
      {8, 3, {3, 8}},    // reversed: the lower one starts
      {4, 99, {4, 11}},  // past the end: to the end
      {-1, 0, {11, 11}}, // -1 drops the selection, the caret stays where it was
  };
  // The cases run on one edit, and the last builds on the one before: 4..99 is cut to 4..11 and
  // leaves the caret at 11, so dropping the selection gives 11..11. Changing the order would
  // change that result.
  for (const Case& c : cases) {
    SendMessage(h, EM_SETSEL, WPARAM(c.start), LPARAM(c.end));
    EXPECT_EQ(sel(h), c.want) << c.start << ".." << c.end;
  }
  SendMessage(h, EM_SETSEL, 6, 11);
  EXPECT_EQ(e->SelText(), "world");
  // TRUE makes the replacement undoable, which the WM_UNDO below needs. The caret ends behind the
  // new text: 6 plus the five letters of "there" is 11.
  SendMessage(h, EM_REPLACESEL, TRUE, LPARAM("there"));
  EXPECT_EQ(e->GetText(), "Hello there");
  EXPECT_EQ(sel(h), std::make_pair(11, 11));
  EXPECT_TRUE(e->Modified());
  SendMessage(h, WM_UNDO, 0, 0);
  EXPECT_EQ(e->GetText(), "Hello world");
}

TEST_F(StdCtrlsTest, TypingFollowsTheCaseAndLimitAndReadOnlyStyles) {
  // A maxLength of 0 means no limit. In the cases, want is the whole text after typing, so the
  // read-only edit is expected to show the x it started with.
  struct Case {
    TEditCharCase charCase;
    Integer maxLength;
    bool readOnly;
    const char* typed;
    const char* want;
  } const cases[] = {
      {ecUpperCase, 0, false, "abc", "ABC"},
      {ecLowerCase, 0, false, "ABC", "abc"},
      // The code page's letters too (Windows-1252); sharp s has no capital there.
      {ecUpperCase, 0, false, "m\xFCller gr\xF6\xDF""e \xE9\x9A\xFF", "M\xDCLLER GR\xD6\xDF""E \xC9\x8A\x9F"},
      {ecLowerCase, 0, false, "M\xDCLLER \xC9\x8A\x9F", "m\xFCller \xE9\x9A\xFF"},
      {ecNormal, 2, false, "abc", "ab"},
      {ecNormal, 0, true, "abc", "x"},
  };
  for (const Case& c : cases) {
    TForm* f = form(300, 100, 10, 10);
    auto* e = make<TEdit>(f, 10, 10, 120, 24);
    e->SetText("x");
    e->SetCharCase(c.charCase);
    e->SetMaxLength(c.maxLength);
    e->SetReadOnly(c.readOnly);
    int changes = 0;
    // Connected after the text and the styles are set, so that what it counts comes from the
    // typing.
    e->OnChange = [&](TObject*) { ++changes; };
    showAndFocus(f, e);
    // Selecting the initial x lets the first typed letter replace it; otherwise the first case
    // would end as xABC. With a limit of 2, a and b then fit and c is refused.
    if (!c.readOnly) SendMessage(e->Handle(), EM_SETSEL, 0, -1);
    TBeepCounter beeps;
    type(c.typed);
    EXPECT_EQ(e->GetText(), c.want) << c.typed;
    EXPECT_EQ(changes > 0, !c.readOnly) << c.typed;
    // Each refused key beeps: all three when read-only, the one past the limit.
    EXPECT_EQ(beeps.Count(), c.readOnly ? 3 : c.maxLength ? 1 : 0) << c.typed;
    f->Hide();
  }
}

TEST_F(StdCtrlsTest, ATabCharacterTakenFromTheQueueIsNotTyped) {
  TForm* f = form();
  auto* m = make<TMemo>(f, 10, 10, 200, 100);
  // Makes the memo take Tab as text instead of leaving it to move the focus between controls.
  m->SetWantTabs(true);
  showAndFocus(f, m);
  type("a\t");
  EXPECT_EQ(m->GetText(), "a\t");
  // A key handler that removes the pending character: the memo never sees it.
  m->OnKeyDown = [](TObject*, Word& key, TShiftState) {
    if (key != VK_TAB) return;
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
    key = 0;
  };
  HWND h = m->Handle();
  // The key is delivered in two steps to fix the order. TranslateMessage puts the tab's WM_CHAR in
  // the queue, then the sent WM_KEYDOWN runs the handler, which takes that character out again.
  // ProcessMessages finds no character left, so the text still holds the one tab typed earlier.
  MSG down{h, WM_KEYDOWN, VK_TAB, 1};
  TranslateMessage(&down);  // queues the WM_CHAR
  SendMessage(h, WM_KEYDOWN, VK_TAB, 1);
  Application->ProcessMessages();
  EXPECT_EQ(m->GetText(), "a\t");
}

TEST_F(StdCtrlsTest, ClipboardMessagesAndPassword) {
  TForm* f = form();
  auto* e = make<TEdit>(f, 10, 10, 120, 24);
  e->SetText("secret");
  HWND h = e->Handle();
  // Characters 0 to 3 are "sec". The cut leaves "ret", and pasting at position 3, its end, gives
  // "retsec"; clearing the first character then leaves "etsec" and does not touch the clipboard.
  SendMessage(h, EM_SETSEL, 0, 3);
  SendMessage(h, WM_CUT, 0, 0);
  EXPECT_EQ(e->GetText(), "ret");
  EXPECT_EQ(Clipboard()->AsText(), "sec");
  SendMessage(h, EM_SETSEL, 3, 3);
  SendMessage(h, WM_PASTE, 0, 0);
  EXPECT_EQ(e->GetText(), "retsec");
  SendMessage(h, EM_SETSEL, 0, 1);
  SendMessage(h, WM_CLEAR, 0, 0);
  EXPECT_EQ(e->GetText(), "etsec");
  // A password edit shows its character and never copies its text out.
  e->SetPasswordChar('*');
  EXPECT_EQ(SendMessage(h, EM_GETPASSWORDCHAR, 0, 0), '*');
  // Puts a known text on the clipboard, so that a copy or cut that got through would show as a
  // change.
  Clipboard()->SetAsText("kept");
  SendMessage(h, EM_SETSEL, 0, -1);
  SendMessage(h, WM_COPY, 0, 0);
  EXPECT_EQ(Clipboard()->AsText(), "kept");
  SendMessage(h, WM_CUT, 0, 0);  // nor cuts it away
  EXPECT_EQ(e->GetText(), "etsec");
  EXPECT_EQ(Clipboard()->AsText(), "kept");
}

TEST_F(StdCtrlsTest, MultiLineEditLinesAndRects) {
  TForm* f = form();
  auto* m = make<TMemo>(f, 10, 10, 200, 100);
  // Without wrapping, the lines are those of the text itself, so the counts and positions below do
  // not depend on the memo's width or font.
  m->SetWordWrap(false);
  m->Lines()->SetText("one\r\ntwo\r\nthree");
  HWND h = m->Handle();
  EXPECT_EQ(m->Lines()->Count(), 3);
  EXPECT_EQ(m->Lines()->Strings(2), "three");
  EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 1, 0), 5);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 2, 0), 10);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 3, 0), -1);
  EXPECT_EQ(SendMessage(h, EM_LINEFROMCHAR, 7, 0), 1);
  SendMessage(h, EM_SETSEL, 7, 7);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, WPARAM(-1), 0), 5);  // the caret's line
  m->Lines()->Add("four");
  EXPECT_EQ(m->GetText(), "one\r\ntwo\r\nthree\r\nfour");
  // Empty lines added stay lines, also the last one.
  m->Lines()->Add("");
  EXPECT_EQ(m->Lines()->Count(), 5);
  m->Lines()->Add("six");
  EXPECT_EQ(m->Lines()->Count(), 6);
  EXPECT_EQ(m->Lines()->Strings(4), "");
  EXPECT_EQ(m->GetText(), "one\r\ntwo\r\nthree\r\nfour\r\n\r\nsix");
  // Removes "six", which makes the empty line the last one again; it still has to count as a line.
  m->Lines()->Delete(5);
  EXPECT_EQ(m->Lines()->Count(), 5);
  TRect r{3, 2, 150, 80};
  // EM_SETRECTNP differs from EM_SETRECT in that it does not repaint. The rectangle has to come
  // back unchanged, without an adjustment to the font or border.
  SendMessage(h, EM_SETRECTNP, 0, LPARAM(&r));
  TRect got;
  SendMessage(h, EM_GETRECT, 0, LPARAM(&got));
  EXPECT_EQ(got, r);
  // The left margin travels in the low word and the right one in the high word, both when they are
  // set and when they are read.
  SendMessage(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 7));
  EXPECT_EQ(SendMessage(h, EM_GETMARGINS, 0, 0), MAKELONG(5, 7));
}

// ---- LISTBOX ----

TEST_F(StdCtrlsTest, ListBoxFindsAndSelectsRegardlessOfCase) {
  TForm* f = form();
  auto* lb = make<TListBox>(f, 10, 10, 120, 100);
  for (const char* s : {"Alpha", "beta", "Gamma", "alphabet"}) lb->Items()->Add(s);
  HWND h = lb->Handle();
  // The search starts behind the item given in after, and -1 starts it at the top. It runs round
  // the end and comes back to the starting item last, which is how an exact "alpha" after item 0
  // finds item 0. The prefix "ALPH" after item 0 meets "alphabet" at 3 first.
  struct Case {
    UINT msg;
    int after;
    const char* text;
    int want;
  } const cases[] = {
      {LB_FINDSTRINGEXACT, -1, "ALPHA", 0},
      {LB_FINDSTRINGEXACT, -1, "Beta", 1},
      {LB_FINDSTRINGEXACT, 0, "alpha", 0},  // wraps round to the start
      {LB_FINDSTRINGEXACT, -1, "alph", LB_ERR},
      {LB_FINDSTRING, 0, "ALPH", 3},        // prefix, after item 0
      {LB_FINDSTRING, -1, "gam", 2},
      {LB_FINDSTRING, -1, "delta", LB_ERR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(h, c.msg, WPARAM(c.after), LPARAM(c.text)), c.want) << c.text;
  EXPECT_EQ(lb->Items()->IndexOf("GAMMA"), 2);
  // This message compares prefixes, so "BE" is enough to find "beta", and it selects the item that
  // it finds.
  EXPECT_EQ(SendMessage(h, LB_SELECTSTRING, WPARAM(-1), LPARAM("BE")), 1);
  EXPECT_EQ(lb->ItemIndex(), 1);
  EXPECT_EQ(SendMessage(h, LB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 3);
  SendMessage(h, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(lb->ItemIndex(), 2);  // the selection moves with its item
  // Inserting at the top pushes the selected "alphabet" from index 2 back to 3.
  SendMessage(h, LB_INSERTSTRING, 0, LPARAM("zero"));
  EXPECT_EQ(lb->Items()->Strings(0), "zero");
  EXPECT_EQ(lb->ItemIndex(), 3);
}

TEST_F(StdCtrlsTest, OwnerDrawVariableAsksEachItemsHeightOnce) {
  TForm* f = form();
  auto* lb = make<TListBox>(f, 10, 10, 150, 120);
  lb->SetStyle(lbOwnerDrawVariable);
  std::vector<Integer> asked;
  // Gives heights of 10, 15 and 20, so the items start at 0, 10 and 25 and the last one ends at
  // 45. The rectangle of item 1 and the hit at y = 30 in item 2 follow from this.
  lb->OnMeasureItem = [&](TWinControl*, Integer index, Integer& height) {
    asked.push_back(index);
    height = 10 + index * 5;
  };
  std::vector<Integer> drawn;
  lb->OnDrawItem = [&](TWinControl*, Integer index, TRect, TOwnerDrawState) { drawn.push_back(index); };
  showAndFocus(f, lb);
  for (const char* s : {"a", "b", "c"}) lb->Items()->Add(s);
  // Several paints in a row: they must work with the stored heights, so asked still holds one
  // entry per item afterwards.
  lb->Invalidate();
  lb->Update();
  lb->Repaint();
  EXPECT_EQ(asked, (std::vector<Integer>{0, 1, 2}));
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(lb->ItemRect(1), (TRect{0, 10, lb->ClientWidth(), 25}));
  EXPECT_EQ(lb->ItemAtPos({5, 30}, true), 2);
  EXPECT_EQ(lb->ItemAtPos({5, 100}, true), -1);
  // Below the last item the flag decides the answer: true asks for an existing item and gives -1,
  // false gives the item count, the place where a new item would go.
  EXPECT_EQ(lb->ItemAtPos({5, 100}, false), 3);
}

// A list without strings keeps only its owner's data: finding looks for that data.
TEST_F(StdCtrlsTest, ListWithoutStringsFindsItemsByTheirData) {
  TForm* f = form();
  // The window is made by its class name and not through a TListBox, so the class has to be
  // registered before CreateWindowEx.
  RegisterStandardControls();
  // Owner-drawn and without LBS_HASSTRINGS: the list keeps the LPARAM of LB_ADDSTRING as the
  // item's data and must not read it as a pointer to text. The small numbers used here would be
  // invalid addresses.
  HWND h = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | LBS_OWNERDRAWFIXED, 0, 0, 100, 80, f->Handle(), nullptr, nullptr,
                          nullptr);
  ASSERT_TRUE(h);
  for (LPARAM data : {111, 222, 111}) SendMessage(h, LB_ADDSTRING, 0, data);
  struct Case {
    UINT msg;
    int after;
    LPARAM data;
    int want;
  } const cases[] = {
      {LB_FINDSTRING, -1, 222, 1},
      {LB_FINDSTRINGEXACT, -1, 111, 0},
      {LB_FINDSTRINGEXACT, 0, 111, 2},  // after item 0
      {LB_FINDSTRING, 2, 111, 0},       // wraps round to the start
      {LB_FINDSTRING, -1, 333, LB_ERR},
  };
  for (const Case& c : cases) EXPECT_EQ(SendMessage(h, c.msg, WPARAM(c.after), c.data), c.want) << c.data;
  // No control object stands behind this window, so the test destroys it itself.
  DestroyWindow(h);
}

// An index comes in a full-width word: only its low int counts, as with every other item message.
TEST_F(StdCtrlsTest, ItemHeightMessagesReadTheIndexAsAnInt) {
  TForm* f = form();
  auto* lb = make<TListBox>(f, 10, 10, 150, 120);
  lb->SetStyle(lbOwnerDrawVariable);
  lb->OnMeasureItem = [](TWinControl*, Integer index, Integer& height) { height = 10 + index * 5; };
  for (const char* s : {"a", "b"}) lb->Items()->Add(s);
  HWND h = lb->Handle();
  // A bit above the low 32: high | 1 has to be read as index 1, whose measured height is 10 + 1 *
  // 5 = 15. Taken in full width it would be far out of range.
  const WPARAM high = WPARAM(1) << 40;
  EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, high | 1, 0), 15);
  EXPECT_EQ(SendMessage(h, LB_SETITEMHEIGHT, high | 1, 40), 0);
  EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, 1, 0), 40);
  // Two items have the indexes 0 and 1, so 2 is refused.
  EXPECT_EQ(SendMessage(h, LB_SETITEMHEIGHT, WPARAM(2), 40), LB_ERR);
}

// An item's object may be -1, the value the window answers for a wrong index.
TEST_F(StdCtrlsTest, ListBoxItemObjectsReadBackAlsoWhenMinusOne) {
  TForm* f = form();
  auto* lb = make<TListBox>(f, 10, 10, 120, 100);
  // Makes the window first, so that the objects are stored in it and read back from it. Its answer
  // for a wrong index, LB_ERR, is -1 as well.
  lb->HandleNeeded();
  lb->Items()->AddObject("none", reinterpret_cast<TObject*>(std::intptr_t(-1)));
  lb->Items()->AddObject("two", reinterpret_cast<TObject*>(std::intptr_t(2)));
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(lb->Items()->Objects(0)), -1);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(lb->Items()->Objects(1)), 2);
  // An index past the end still has to throw, so the two meanings of -1 must be told apart by more
  // than the value itself.
  EXPECT_THROW(lb->Items()->Objects(2), EStringListError);
}

TEST_F(StdCtrlsTest, ListBoxMouseAndKeysNotifyItsOwner) {
  TForm* f = form();
  auto* lb = make<TListBox>(f, 10, 10, 120, 100);
  for (const char* s : {"one", "two", "three"}) lb->Items()->Add(s);
  int clicks = 0, dbl = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  lb->OnDblClick = [&](TObject*) { ++dbl; };
  showAndFocus(f, lb);
  int ih = lb->ItemHeight();
  // One row and a half down is the middle of the second item. Working from ItemHeight keeps the
  // click right for whatever font is in use.
  click(lb, 5, ih + ih / 2);
  EXPECT_EQ(lb->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  SimulateKey(VK_DOWN, true);
  SimulateKey(VK_DOWN, false);
  Application->ProcessMessages();
  EXPECT_EQ(lb->ItemIndex(), 2);
  EXPECT_EQ(clicks, 2);
  lb->SetItemIndex(0);  // by program: no notification
  EXPECT_EQ(clicks, 2);
  doubleClick(lb, 5, ih / 2);
  EXPECT_EQ(dbl, 1);
}

// With automatic dragging a press still chooses the item and a double click still reaches the list;
// the drag begins once the mouse moves.
TEST_F(StdCtrlsTest, AnAutomaticDragListChoosesThePressedItemAndDragsIt) {
  TForm* f = form();
  auto* lb = make<TListBox>(f, 10, 10, 120, 100);
  auto* target = make<TListBox>(f, 200, 10, 80, 80);
  for (const char* s : {"one", "two", "three"}) lb->Items()->Add(s);
  lb->SetDragMode(dmAutomatic);
  int dbl = 0;
  lb->OnDblClick = [&](TObject*) { ++dbl; };
  String dropped;
  // Accepts a drag from lb and refuses other sources; the drop handler then reads the item that is
  // selected in lb at that moment.
  target->OnDragOver = [&](TObject*, TObject* src, int, int, TDragState, bool& accept) { accept = src == lb; };
  target->OnDragDrop = [&](TObject*, TObject*, int, int) { dropped = lb->Items()->Strings(lb->ItemIndex()); };
  showAndFocus(f, lb);
  const int ih = lb->ItemHeight();
  const TPoint p = lb->ClientToScreen({5, ih + ih / 2});
  // The button stays down from here until the release over the target. The press alone selects
  // item 1 and starts no drag, so a plain click remains a click.
  cctest::press(p, true);
  EXPECT_EQ(lb->ItemIndex(), 1);
  EXPECT_EQ(DragObjectNow(), nullptr);
  // Moving with the button held begins the drag and takes it over the target. The release there
  // drops it, and the handler finds "two", the item chosen by the press.
  cctest::moveTo(target->ClientToScreen({10, 10}));
  cctest::moveTo(target->ClientToScreen({12, 12}));
  EXPECT_TRUE(lb->Dragging());
  cctest::press(target->ClientToScreen({12, 12}), false);
  EXPECT_FALSE(lb->Dragging());
  EXPECT_EQ(dropped, "two");
  // Pressed and released in place: a click, no drag left behind.
  click(lb, 5, ih / 2);
  EXPECT_EQ(lb->ItemIndex(), 0);
  EXPECT_FALSE(lb->Dragging());
  doubleClick(lb, 5, ih / 2);
  EXPECT_EQ(dbl, 1);
  // Below the last item nothing is dragged.
  click(lb, 5, 3 * ih + 5);
  EXPECT_FALSE(lb->Dragging());
}

// A list box that counts the redraw switches its window receives.
class TRedrawCountingListBox : public TListBox {
public:
  explicit TRedrawCountingListBox(TComponent* owner) : TListBox(owner) {}
  // The WParam of the WM_SETREDRAW messages in the order they came: FALSE holds painting back,
  // TRUE allows it again.
  std::vector<WPARAM> redraws;
  void Dispatch(TMessage& m) override {
    // Records first and then passes the message on, so that the list box still acts on it.
    if (m.Msg == WM_SETREDRAW) redraws.push_back(m.WParam);
    TListBox::Dispatch(m);
  }
};

TEST_F(StdCtrlsTest, ListBoxItemsHoldRedrawingDuringAnUpdate) {
  TForm* f = form();
  auto* lb = make<TRedrawCountingListBox>(f, 10, 10, 120, 100);
  // The switches are messages to a window, so there has to be one before the items are assigned.
  lb->HandleNeeded();
  TStringList source;
  for (const char* s : {"one", "two", "three"}) source.Add(s);
  lb->Items()->Assign(&source);
  // Three items arrive in one Assign and cause a single pair of switches, not a pair for each
  // item.
  EXPECT_EQ(lb->redraws, (std::vector<WPARAM>{FALSE, TRUE}));
  EXPECT_EQ(lb->Items()->Count(), 3);
  lb->redraws.clear();
  lb->Items()->Add("four");  // no update: no switch
  EXPECT_TRUE(lb->redraws.empty());
}

// A box that records the list notifications it is sent.
class TNoticeBox : public TTestBox {
public:
  explicit TNoticeBox(TComponent* owner) : TTestBox(owner) {}
  std::vector<WORD> notices;
  int drawn = 0;
  void Dispatch(TMessage& m) override {
    // WM_COMMAND carries the notification code in the high word of its WParam; the low word is the
    // control's id.
    if (m.Msg == WM_COMMAND) notices.push_back(HIWORD(m.WParam));
    // An owner-drawn list asks another window to paint its items. A count above zero shows that
    // this box is still the one asked.
    if (m.Msg == WM_DRAWITEM) ++drawn;
    TTestBox::Dispatch(m);
  }
};

TEST_F(StdCtrlsTest, AListMovedToTheDesktopStillNotifiesTheParentItWasMadeIn) {
  TForm* f = form();
  auto* box = make<TNoticeBox>(f, 0, 0, 200, 150);
  f->Show();
  // LBS_NOTIFY is needed for the selection notice checked below, and LBS_OWNERDRAWFIXED for the
  // WM_DRAWITEM messages. The list starts as a child of box, and box has to stay its partner after
  // the move.
  HWND list = CreateWindowEx(WS_EX_TOOLWINDOW, "LISTBOX", "",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                             100, 80, box->Handle(), nullptr, nullptr, nullptr);
  for (const char* s : {"a", "b", "c"}) SendMessage(list, LB_ADDSTRING, 0, LPARAM(s));
  SetParent(list, nullptr);
  // Shows the list above other windows but without activating it, so the form keeps its
  // activation, as it would under a drop-down list.
  SetWindowPos(list, HWND_TOPMOST, 300, 300, 100, 80, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Paints at once instead of waiting for the queue, so drawn is up to date in the next line.
  UpdateWindow(list);
  EXPECT_GT(box->drawn, 0);
  TPoint p{10, 5};
  ClientToScreen(list, &p);
  SimulateClick(p.X, p.Y);
  Application->ProcessMessages();
  EXPECT_NE(std::find(box->notices.begin(), box->notices.end(), WORD(LBN_SELCHANGE)), box->notices.end());
  DestroyWindow(list);
}

TEST_F(StdCtrlsTest, ListBoxTopIndexAndMultiSelect) {
  TForm* f = form();
  auto* lb = make<TListBox>(f, 10, 10, 120, 60);
  // Twenty items in a list 60 high cannot all show, which gives the scrolling checks below
  // something to scroll.
  for (int i = 0; i < 20; ++i) lb->Items()->Add(Format("item %d", {i}));
  HWND h = lb->Handle();
  EXPECT_EQ(SendMessage(h, LB_GETTOPINDEX, 0, 0), 0);
  lb->SetItemIndex(10);
  EXPECT_GT(lb->TopIndex(), 0);  // scrolled into view
  lb->SetTopIndex(19);
  EXPECT_LT(lb->TopIndex(), 19);  // the last page stays full
  lb->SetMultiSelect(true);
  EXPECT_EQ(lb->Items()->Count(), 20);  // kept over the new window
  lb->SetSelected(2, true);
  lb->SetSelected(5, true);
  EXPECT_EQ(lb->SelCount(), 2);
  EXPECT_TRUE(lb->Selected(5));
  EXPECT_FALSE(lb->Selected(4));
  // A multi-select list has no single current item, so the message is refused. The handle is asked
  // for again because SetMultiSelect made a new window, and h still names the old one.
  EXPECT_EQ(SendMessage(lb->Handle(), LB_SETCURSEL, 1, 0), LB_ERR);
}

// A list shows its bar while its items do not fit and hides it when they do, also after it
// was made empty (the bar's style bit follows what shows).
TEST_F(StdCtrlsTest, ListsShowTheirBarWhileTheItemsDoNotFit) {
  TForm* f = form();
  struct Case {
    const char* kind;
    TCustomListBox* list;
  };
  // Both kinds of list go through the same steps, so a check list box has to keep the behaviour of
  // a plain one.
  for (Case c : {Case{"list box", make<TListBox>(f, 10, 10, 120, 60)},
                 Case{"check list box", make<TCheckListBox>(f, 140, 10, 120, 60)}}) {
    SCOPED_TRACE(c.kind);
    f->Show();
    HWND h = c.list->Handle();
    // Reads the style from the window at each call, so the same lambda can be used after each
    // change to the items.
    auto bar = [&] { return (GetWindowLong(h, GWL_STYLE) & WS_VSCROLL) != 0; };
    EXPECT_FALSE(bar());
    for (int i = 0; i < 30; ++i) c.list->Items()->Add(Format("item %d", {i}));
    EXPECT_TRUE(bar());
    SCROLLINFO si;
    // The bar counts in items: thirty of them give the range 0 to 29. The page is the number of
    // rows that show, at least one and fewer than thirty.
    si.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(h, SB_VERT, &si);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 29);
    EXPECT_GT(si.nPage, 0u);
    EXPECT_LT(si.nPage, 30u);
    // The list does not take 29 as its top, because its last page stays full. The bar has to
    // report the top index that was really reached, not the one asked for.
    c.list->SetTopIndex(29);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), c.list->TopIndex());
    EXPECT_GT(c.list->TopIndex(), 0);
    c.list->Items()->Clear();
    EXPECT_FALSE(bar());
    c.list->Items()->Add("one");
    EXPECT_FALSE(bar());
    // Comes on top of the one item already there, so the list goes from fitting to overflowing for
    // the second time.
    for (int i = 0; i < 30; ++i) c.list->Items()->Add("more");
    EXPECT_TRUE(bar());  // back after it was hidden
    while (c.list->Items()->Count() > 1) c.list->Items()->Delete(0);
    EXPECT_FALSE(bar());
  }
}

// ---- COMBOBOX ----

TEST_F(StdCtrlsTest, DropDownListIsAPopupThatLeavesTheFormActive) {
  TForm* f = form(300, 200, 50, 50);
  auto* cb = make<TComboBox>(f, 10, 10, 120, 24);
  cb->SetStyle(csDropDownList);
  for (const char* s : {"red", "green", "blue"}) cb->Items()->Add(s);
  int changes = 0, drops = 0, closes = 0;
  cb->OnChange = [&](TObject*) {
    ++changes;
    EXPECT_FALSE(cb->DroppedDown());  // closed before the change is told
  };
  cb->OnDropDown = [&](TObject*) { ++drops; };
  cb->OnCloseUp = [&](TObject*) { ++closes; };
  showAndFocus(f, cb);
  // The form has to be active before the list drops; otherwise the later checks that it is still
  // active would prove nothing.
  ASSERT_EQ(GetActiveWindow(), f->Handle());
  click(cb, 5, 5);
  ASSERT_TRUE(cb->DroppedDown());
  EXPECT_EQ(drops, 1);
  TRect dropped;
  // The rectangle is in screen coordinates, so a point inside it can go straight to
  // WindowFromPoint, which finds the list's own window.
  SendMessage(cb->Handle(), CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  HWND list = WindowFromPoint({dropped.Left + 5, dropped.Top + 5});
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_POPUP);
  EXPECT_EQ(GetActiveWindow(), f->Handle());
  // Clicking the second item picks it and closes the list.
  int ih = int(SendMessage(cb->Handle(), CB_GETITEMHEIGHT, 0, 0));
  // One pixel of border, one row for "red" and half a row more: the middle of "green".
  SimulateClick(dropped.Left + 5, dropped.Top + 1 + ih + ih / 2);
  Application->ProcessMessages();
  EXPECT_FALSE(cb->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(cb->ItemIndex(), 1);
  EXPECT_EQ(cb->GetText(), "green");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(GetActiveWindow(), f->Handle());
  EXPECT_EQ(FindControl(GetFocus()), cb);
  // A click elsewhere closes it without a change.
  click(cb, 5, 5);
  ASSERT_TRUE(cb->DroppedDown());
  // This point of the form is outside the combo box and its list.
  click(f, 250, 150);
  EXPECT_FALSE(cb->DroppedDown());
  EXPECT_EQ(cb->ItemIndex(), 1);
  EXPECT_EQ(changes, 1);
}

// A dropped list of more items than it shows has its scroll bar; the wheel
// scrolls it, over the list or over the field, and leaves the selection; the
// last item is then reached with the mouse.
TEST_F(StdCtrlsTest, ADroppedListThatHoldsMoreThanItShowsScrollsWithTheWheel) {
  TForm* f = form(300, 300, 50, 50);
  auto* cb = make<TComboBox>(f, 10, 10, 120, 24);
  cb->SetStyle(csDropDownList);
  for (const char* s : {"=", "<>", "<", ">", "<=", ">=", "LIKE", "IS NULL", "IS NOT NULL"}) cb->Items()->Add(s);
  cb->SetItemIndex(0);
  showAndFocus(f, cb);
  click(cb, 5, 5);
  ASSERT_TRUE(cb->DroppedDown());
  COMBOBOXINFO info;
  ASSERT_TRUE(GetComboBoxInfo(cb->Handle(), &info));
  HWND list = info.hwndList;
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
  TRect dropped;
  SendMessage(cb->Handle(), CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  auto wheel = [](TPoint At, int Delta) {
    // The wheel turns at the cursor, so the cursor goes there first and its move is processed
    // before the wheel event is sent.
    SetCursorPos(At.X, At.Y);
    Application->ProcessMessages();
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(Delta), 0);
    Application->ProcessMessages();
  };
  // A negative delta scrolls down. The list shows eight of its nine items, so one step to top
  // index 1 already brings it to its end.
  wheel({dropped.Left + 5, dropped.Top + 5}, -WHEEL_DELTA);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(cb->ItemIndex(), 0);
  TPoint field = cb->ClientToScreen(TPoint{5, 5});
  // Here the cursor is over the closed part of the combo box, not over the list; the wheel still
  // has to scroll the open list and must not change the chosen item.
  wheel(field, WHEEL_DELTA);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  wheel(field, -WHEEL_DELTA);
  ASSERT_TRUE(cb->DroppedDown());
  int ih = int(SendMessage(cb->Handle(), CB_GETITEMHEIGHT, 0, 0));
  // With item 1 at the top, the row with index 7 is item 8, "IS NOT NULL". The leading 1 skips the
  // list's border.
  SimulateClick(dropped.Left + 5, dropped.Top + 1 + 7 * ih + ih / 2);
  Application->ProcessMessages();
  EXPECT_FALSE(cb->DroppedDown());
  EXPECT_EQ(cb->GetText(), "IS NOT NULL");
}

TEST_F(StdCtrlsTest, ComboBoxInfoNamesTheEditPartAndTheListWindow) {
  TForm* f = form(300, 200, 50, 50);
  auto* cb = make<TComboBox>(f, 10, 10, 120, 24);
  auto* dl = make<TComboBox>(f, 10, 50, 120, 24);
  dl->SetStyle(csDropDownList);
  cb->Items()->Add("red");
  f->Show();
  COMBOBOXINFO info;
  ASSERT_TRUE(GetComboBoxInfo(cb->Handle(), &info));
  EXPECT_EQ(info.hwndCombo, cb->Handle());
  // A combo box with an edit field reports a separate child window for it, unlike the drop-down
  // list below.
  ASSERT_NE(info.hwndItem, cb->Handle());
  EXPECT_EQ(GetParent(info.hwndItem), cb->Handle());
  EXPECT_TRUE(GetWindowLong(info.hwndList, GWL_STYLE) & WS_POPUP);
  // Allows the field to end exactly where the button begins, but not to reach under it.
  EXPECT_LT(info.rcItem.Right, info.rcButton.Left + 1);
  cb->SetDroppedDown(true);
  TRect dropped;
  SendMessage(cb->Handle(), CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  // The window named in the info has to be the very one that appears on the screen when the list
  // drops.
  EXPECT_EQ(WindowFromPoint({dropped.Left + 5, dropped.Top + 5}), info.hwndList);
  cb->SetDroppedDown(false);
  // A drop-down list has no edit part: the field is the combo itself.
  ASSERT_TRUE(GetComboBoxInfo(dl->Handle(), &info));
  EXPECT_EQ(info.hwndItem, dl->Handle());
  EXPECT_FALSE(GetComboBoxInfo(nullptr, &info));
}

TEST_F(StdCtrlsTest, ComboBoxKeysAndEditField) {
  TForm* f = form(300, 200, 50, 50);
  auto* cb = make<TComboBox>(f, 10, 10, 120, 24);
  for (const char* s : {"red", "green", "blue"}) cb->Items()->Add(s);
  int changes = 0;
  cb->OnChange = [&](TObject*) { ++changes; };
  showAndFocus(f, cb);
  // Nothing is chosen yet, so Down goes to the first item; it also fills the edit field and counts
  // as a change, with the list still closed.
  SimulateKey(VK_DOWN, true);
  SimulateKey(VK_DOWN, false);
  Application->ProcessMessages();
  EXPECT_EQ(cb->ItemIndex(), 0);
  EXPECT_EQ(cb->GetText(), "red");
  EXPECT_EQ(changes, 1);
  type("x");  // the edit field types over its selected text
  EXPECT_EQ(cb->GetText(), "x");
  EXPECT_EQ(changes, 2);
  // Finding ignores case and answers the index, but it does not choose the item; the next line
  // does that.
  EXPECT_EQ(SendMessage(cb->Handle(), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("BLUE")), 2);
  cb->SetItemIndex(2);
  EXPECT_EQ(cb->GetText(), "blue");
}

// A case-forced combo box maps what is typed into it and its list by the code page.
TEST_F(StdCtrlsTest, ACaseForcedComboBoxMapsItsFieldAndListByTheCodePage) {
  for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
    TForm* f = form(300, 200, 50, 50);
    auto* cb = make<TComboBox>(f, 10, 10, 120, 24);
    cb->SetStyle(style);
    cb->SetCharCase(ecUpperCase);
    // The literal is split because e is a hexadecimal digit: written together, \xDFe would be read
    // as one escape.
    cb->Items()->Add("stra\xDF""e");
    cb->Items()->Add("m\xFCller");
    showAndFocus(f, cb);
    // Two items were added before the form was shown and this one comes after it, so the mapping
    // has to work at both times.
    cb->Items()->Add("\xE9t\xE9");
    EXPECT_EQ(cb->Items()->Strings(0), "STRA\xDF""E");
    EXPECT_EQ(cb->Items()->Strings(1), "M\xDCLLER");
    EXPECT_EQ(cb->Items()->Strings(2), "\xC9T\xC9");
    // A drop-down list has no field to type into, so for that style the mapped text is checked by
    // choosing an item.
    if (style == csDropDown) {
      type("\xFC\xF6");
      EXPECT_EQ(cb->GetText(), "\xDC\xD6");
    } else {
      cb->SetItemIndex(1);
      EXPECT_EQ(cb->GetText(), "M\xDCLLER");
    }
    f->Hide();
  }
}

TEST_F(StdCtrlsTest, AClickInAComboBoxsEditFieldMakesTheComboTheActiveControl) {
  TForm* f = form(300, 200, 50, 50);
  auto* edit = make<TEdit>(f, 10, 10, 120, 21);
  auto* cb = make<TComboBox>(f, 10, 40, 120, 24);
  cb->Items()->Add("red");
  int enters = 0;
  cb->OnEnter = [&](TObject*) { ++enters; };
  showAndFocus(f, edit);
  // The point lies in the combo box's edit part, a child window that takes the focus for itself.
  // The form still has to name the combo box as its active control, and OnEnter must come once,
  // although the focused window is not the combo's own.
  queueClick(cb, {20, 10}, MOUSEEVENTF_LEFTDOWN);
  Application->ProcessMessages();
  EXPECT_NE(GetFocus(), edit->Handle());
  EXPECT_EQ(f->ActiveControl(), cb);
  EXPECT_EQ(enters, 1);
}

TEST_F(StdCtrlsTest, SimpleAndOwnerDrawnComboBoxes) {
  TForm* f = form(300, 200, 50, 50);
  auto* simple = make<TComboBox>(f, 10, 10, 120, 100);
  simple->SetStyle(csSimple);
  for (const char* s : {"red", "green", "blue"}) simple->Items()->Add(s);
  int changes = 0;
  simple->OnChange = [&](TObject*) { ++changes; };
  auto* drawn = make<TComboBox>(f, 150, 10, 120, 24);
  drawn->SetStyle(csOwnerDrawFixed);
  drawn->SetItemHeight(20);
  for (const char* s : {"one", "two"}) drawn->Items()->Add(s);
  std::vector<std::pair<Integer, bool>> draws;  // item, drawn as the field
  drawn->OnDrawItem = [&](TWinControl*, Integer i, TRect, TOwnerDrawState st) {
    draws.push_back({i, st.Contains(odComboBoxEdit)});
  };
  // Chosen before the form is shown, so that the first painting of the closed box already has item
  // 1 to draw.
  drawn->SetItemIndex(1);
  showAndFocus(f, simple);
  // The simple box's list is always there, under its field.
  int field = int(SendMessage(simple->Handle(), CB_GETITEMHEIGHT, WPARAM(-1), 0)) + 6;
  int ih = int(SendMessage(simple->Handle(), CB_GETITEMHEIGHT, 0, 0));
  // Goes past the field and one and a half rows, to the middle of "green".
  click(simple, 10, field + 2 + ih + ih / 2);
  EXPECT_EQ(simple->ItemIndex(), 1);
  EXPECT_EQ(simple->GetText(), "green");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(SendMessage(drawn->Handle(), CB_GETITEMHEIGHT, 0, 0), 20);
  // The closed box draws its chosen item with odComboBoxEdit set. Rows of the dropped list come
  // without it, which is what the second search below looks for.
  EXPECT_NE(std::find(draws.begin(), draws.end(), std::make_pair(Integer(1), true)), draws.end());
  draws.clear();
  drawn->SetDroppedDown(true);
  ProcessPendingMessages();
  Application->ProcessMessages();
  EXPECT_NE(std::find(draws.begin(), draws.end(), std::make_pair(Integer(0), false)), draws.end());
  drawn->SetDroppedDown(false);
}

// ---- BUTTON ----

TEST_F(StdCtrlsTest, ButtonsClickAndCloseModalForms) {
  TForm* f = form();
  auto* ok = make<TButton>(f, 10, 10, 75, 25);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  auto* cancel = make<TButton>(f, 100, 10, 75, 25);
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  auto* edit = make<TEdit>(f, 10, 50, 100, 24);
  int clicks = 0;
  ok->OnClick = [&](TObject*) { ++clicks; };
  // Runs while ShowModal is opening the form, so the keys are waiting when the modal loop begins.
  // Enter in the edit presses the default button, whose modal result closes the form and becomes
  // the answer of ShowModal.
  f->OnShow = [&](TObject*) {
    edit->SetFocus();
    SimulateKey(VK_RETURN, true);
    SimulateKey(VK_RETURN, false);
  };
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(clicks, 1);
  // Replaces the handler above. Escape presses the button marked as cancel, so the form closes
  // with mrCancel and the clicks of ok stay at 1.
  f->OnShow = [&](TObject*) {
    SimulateKey(VK_ESCAPE, true);
    SimulateKey(VK_ESCAPE, false);
  };
  EXPECT_EQ(f->ShowModal(), mrCancel);
  f->OnShow = [&](TObject*) {
    TPoint p = ok->ClientToScreen({10, 10});
    SimulateClick(p.X, p.Y);
  };
  EXPECT_EQ(f->ShowModal(), mrOk);
  // One click came from Enter and one from the mouse; the round with Escape added none.
  EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrlsTest, CheckBoxesAndRadioButtons) {
  TForm* f = form();
  auto* cb = make<TCheckBox>(f, 10, 10, 100, 17);
  cb->SetAllowGrayed(true);
  auto* r1 = make<TRadioButton>(f, 10, 40, 100, 17);
  auto* r2 = make<TRadioButton>(f, 10, 60, 100, 17);
  int clicks = 0;
  cb->OnClick = [&](TObject*) { ++clicks; };
  showAndFocus(f, cb);
  TCheckBoxState seen[3];
  // With grayed allowed, a click goes from unchecked to grayed, then to checked and back to
  // unchecked. The states are collected first and compared after the loop.
  for (auto& s : seen) {
    click(cb, 5, 8);
    s = cb->State();
  }
  EXPECT_EQ(seen[0], cbGrayed);
  EXPECT_EQ(seen[1], cbChecked);
  EXPECT_EQ(seen[2], cbUnchecked);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(SendMessage(cb->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  click(r1, 5, 8);
  EXPECT_TRUE(r1->Checked());
  // Both radio buttons have the form as their parent and so make one group: checking the second
  // one clears the first.
  click(r2, 5, 8);
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
  EXPECT_EQ(SendMessage(r1->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// Alt and the underlined letter press a button, toggle a check box and check a
// radio button, focusing the boxes; a label hands the focus to its control. They
// answer also while an edit or a memo, which take letters, has the focus.
TEST_F(StdCtrlsTest, AltAndTheUnderlinedLetterReachButtonsBoxesAndLabels) {
  TForm* f = form();
  auto* edit = make<TEdit>(f, 10, 10, 100, 21);
  auto* memo = make<TMemo>(f, 10, 40, 100, 40);
  auto* copy = make<TButton>(f, 150, 10, 75, 25);
  copy->SetCaption("&Copy");
  int copies = 0;
  copy->OnClick = [&](TObject*) { ++copies; };
  auto* autoCommit = make<TCheckBox>(f, 150, 40, 100, 17);
  autoCommit->SetCaption("&Auto commit");
  auto* r1 = make<TRadioButton>(f, 150, 60, 100, 17);
  r1->SetCaption("&First");
  auto* r2 = make<TRadioButton>(f, 150, 80, 100, 17);
  r2->SetCaption("&Second");
  auto* target = make<TEdit>(f, 10, 120, 100, 21);
  auto* label = make<TLabel>(f, 10, 100, 100, 15);
  label->SetCaption("&Name:");
  label->SetFocusControl(target);
  // Alt stays down around the letter, as on a real keyboard, and the queue is processed at the
  // end, so the caller can check the effect at once.
  auto alt = [&](char letter) {
    SimulateKey(VK_MENU, true);
    SimulateKey(BYTE(letter), true);
    SimulateKey(BYTE(letter), false);
    SimulateKey(VK_MENU, false);
    Application->ProcessMessages();
  };
  for (TWinControl* from : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo)}) {
    SCOPED_TRACE(from->ClassName());
    r1->SetChecked(false);
    r2->SetChecked(false);
    autoCommit->SetChecked(false);
    copies = 0;
    // The first round ends with the focus in target, so it goes back to the control that this
    // round starts from.
    showAndFocus(f, from);
    // With nothing to stop it, this letter would go to the edit or the memo; it must reach the
    // button instead and leave the focus where it is.
    alt('C');
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(from->Focused());  // a push button is pressed, not focused
    alt('A');
    EXPECT_TRUE(autoCommit->Checked());
    EXPECT_TRUE(autoCommit->Focused());
    // A second press toggles the box back, which also shows that the letter works while the box
    // itself has the focus.
    alt('A');
    EXPECT_FALSE(autoCommit->Checked());
    alt('S');
    EXPECT_TRUE(r2->Checked());
    EXPECT_TRUE(r2->Focused());
    alt('N');
    EXPECT_TRUE(target->Focused());
    // No letter was typed into the edits.
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(memo->Text(), "");
  }
}

// ---- STANDARD CONTEXT MENU ----

// An edit or memo that keeps the menu it was told is opening.
template <class Base>
class MenuWatched : public Base {
public:
  using Base::Base;
  HMENU menu = nullptr;
  void Dispatch(TMessage& m) override {
    // The message comes before the menu is shown and carries its handle in WParam, so the handle
    // is known when the test looks at the open menu.
    if (m.Msg == WM_INITMENUPOPUP) menu = HMENU(m.WParam);
    Base::Dispatch(m);
  }
};

TEST_F(StdCtrlsTest, EditsShowTheStandardContextMenuWithItemsEnabledAsTheyApply) {
  enum Way { rightClick, shiftF10, menuKey };
  struct Case {
    const char* name;
    Way way;
    bool readOnly;
    int selStart, selLength;
    const char* clipboard;
    std::vector<UINT> enabled;  // of Undo, Cut, Copy, Paste, Delete, Select All
    char choose;                // the accelerator pressed in the menu
    const char* textAfter;
    int selLengthAfter;
  };
  // In the second case t cuts "hello" and leaves " world". In the third, p replaces the whole text
  // with the x from the clipboard. Select All is missing from that case's enabled items because
  // all eleven characters are already selected.
  const std::vector<Case> cases = {
      {"nothing selected, empty clipboard", rightClick, false, 11, 0, "", {EM_SETSEL}, 'a', "hello world", 11},
      {"a word selected", shiftF10, false, 0, 5, "x", {WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_SETSEL}, 't', " world", 0},
      {"everything selected", menuKey, false, 0, 11, "x", {WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR}, 'p', "x", 0},
      {"read-only", rightClick, true, 0, 5, "x", {WM_COPY, EM_SETSEL}, 'c', "hello world", 5},
  };
  // The menu items have the edit messages as their ids. The loop below collects the enabled ones
  // in this order, so a case has to list them in the same order to compare equal.
  const UINT all[] = {WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_SETSEL};
  TForm* f = form();
  auto* edit = make<MenuWatched<TEdit>>(f, 10, 10, 150, 21);
  auto* memo = make<MenuWatched<TMemo>>(f, 10, 40, 150, 60);
  // Takes auto* because the edit and the memo are different instances of MenuWatched, whose menu
  // member has no common base class.
  auto run = [&](auto* c) {
    for (const Case& k : cases) {
      SCOPED_TRACE(String(c->ClassName()) + ": " + k.name);
      c->SetReadOnly(k.readOnly);
      c->SetText("hello world");
      showAndFocus(f, c);
      c->SetSelStart(k.selStart);
      c->SetSelLength(k.selLength);
      Clipboard()->SetAsText(k.clipboard);
      // An empty text stands for a clipboard with nothing on it: the contents are removed
      // altogether, so that Paste has nothing to offer.
      if (!*k.clipboard) Clipboard()->Clear();
      c->menu = nullptr;
      std::vector<UINT> enabled;
      String captions;
      // Set up before the input that opens the menu. An open menu holds up ProcessMessages until
      // it closes, so this callback is where the menu can be read, and its key press is what
      // closes it again.
      menutest::whenOpen([&] {
        for (UINT id : all)
          if (c->menu && !(GetMenuState(c->menu, id, MF_BYCOMMAND) & MF_GRAYED)) enabled.push_back(id);
        for (int i = 0; c->menu && i < GetMenuItemCount(c->menu); ++i) {
          char buf[64] = "";
          // A separator has no text and adds an empty caption, which appears as two bars side by
          // side in the expected string.
          GetMenuString(c->menu, UINT(i), buf, sizeof buf, MF_BYPOSITION);
          captions += String(buf) + "|";
        }
        SimulateKey(BYTE(std::toupper(k.choose)), true);
        SimulateKey(BYTE(std::toupper(k.choose)), false);
      });
      if (k.way == rightClick) {
        queueClick(c, {20, 8}, MOUSEEVENTF_RIGHTDOWN);
      } else if (k.way == shiftF10) {
        SimulateKey(VK_SHIFT, true);
        SimulateKey(VK_F10, true);
        SimulateKey(VK_F10, false);
        SimulateKey(VK_SHIFT, false);
      } else {
        SimulateKey(VK_APPS, true);
        SimulateKey(VK_APPS, false);
      }
      Application->ProcessMessages();
      menutest::cancelWhenOpen();
      ASSERT_NE(c->menu, nullptr);
      EXPECT_EQ(captions, "&Undo||Cu&t|&Copy|&Paste|&Delete||Select &All|");
      // Setting the text leaves nothing to undo, so Undo is on no case's list; the part after the
      // loop covers it.
      EXPECT_EQ(enabled, k.enabled);
      EXPECT_EQ(c->Text(), k.textAfter);
      EXPECT_EQ(c->SelLength(), k.selLengthAfter);
      EXPECT_EQ(GetOpenMenuWindow(), nullptr);
      if (k.choose == 'c') {
        // The read-only case selects the first five characters, and copying has to work there
        // although nothing may be changed.
        EXPECT_EQ(Clipboard()->AsText(), "hello");
      }
    }
    // What was cut can be undone from the menu.
    c->SetReadOnly(false);
    c->SetText("hello world");
    c->SetSelStart(0);
    // Six characters, "hello" and the blank, are cut, and U in the menu has to bring them back.
    c->SetSelLength(6);
    c->CutToClipboard();
    c->menu = nullptr;
    bool undoEnabled = false;
    menutest::whenOpen([&] {
      undoEnabled = c->menu && !(GetMenuState(c->menu, WM_UNDO, MF_BYCOMMAND) & MF_GRAYED);
      SimulateKey('U', true);
      SimulateKey('U', false);
    });
    SimulateKey(VK_APPS, true);
    SimulateKey(VK_APPS, false);
    Application->ProcessMessages();
    EXPECT_TRUE(undoEnabled);
    EXPECT_EQ(c->Text(), "hello world");
  };
  run(edit);
  run(memo);
}

TEST_F(StdCtrlsTest, AnEditWithAPopupMenuOfItsOwnShowsThatOneInstead) {
  TForm* f = form();
  auto* edit = make<MenuWatched<TEdit>>(f, 10, 10, 150, 21);
  // The form owns the menu and the menu owns the item, so the test frees neither.
  auto* own = new TPopupMenu(f);
  auto* item = new TMenuItem(own);
  item->SetCaption("&Mine");
  int mine = 0;
  item->OnClick = [&](TObject*) { ++mine; };
  own->Items()->Add(item);
  edit->SetPopupMenu(own);
  showAndFocus(f, edit);
  menutest::whenOpen([] {
    SimulateKey('M', true);
    SimulateKey('M', false);
  });
  queueClick(edit, {20, 8}, MOUSEEVENTF_RIGHTDOWN);
  Application->ProcessMessages();
  menutest::cancelWhenOpen();
  EXPECT_EQ(mine, 1);
  // The edit gets no WM_INITMENUPOPUP for the menu assigned to it, so a null handle means that the
  // standard menu did not open.
  EXPECT_EQ(edit->menu, nullptr);
}

// ---- SCROLL BAR ----

TEST_F(StdCtrlsTest, ScrollBarMovesByItsChangesAndTellsItsOwner) {
  TForm* f = form();
  auto* sb = make<TScrollBar>(f, 10, 10, 150, GetSystemMetrics(SM_CYHSCROLL));
  // Position 0 in a range from 0 to 50; the small change stays as it is.
  sb->SetParams(0, 0, 50);
  sb->SetLargeChange(10);
  std::vector<TScrollCode> codes;
  int changes = 0;
  sb->OnScroll = [&](TObject*, TScrollCode code, Integer&) { codes.push_back(code); };
  sb->OnChange = [&](TObject*) { ++changes; };
  showAndFocus(f, sb);
  click(sb, 150 - 4, 4);  // the right arrow
  EXPECT_EQ(sb->Position(), 1);
  ASSERT_FALSE(codes.empty());
  // Compares just the first code, since one click may report more than one, such as the end of the
  // scrolling.
  EXPECT_EQ(codes.front(), scLineDown);
  // A click on the track moves by the large change: 1 + 10 = 11.
  click(sb, 100, 4);  // the track right of the thumb
  EXPECT_EQ(sb->Position(), 11);
  SimulateKey(VK_END, true);
  SimulateKey(VK_END, false);
  Application->ProcessMessages();
  EXPECT_EQ(sb->Position(), 50);
  EXPECT_EQ(GetScrollPos(sb->Handle(), SB_HORZ), 50);
  // One change each for the arrow, the track and the End key, however many scroll codes were
  // reported.
  EXPECT_EQ(changes, 3);
  sb->SetPosition(80);  // held inside the range
  EXPECT_EQ(sb->Position(), 50);
  // A minimum of 10 above a maximum of 5 is refused with an exception, unlike a position outside
  // the range, which is moved into it.
  EXPECT_THROW(sb->SetParams(0, 10, 5), EInvalidOperation);
}

// ---- form descriptions and the look ----

class TStdDemoForm : public TForm {
  DECLARE_CLASS(TStdDemoForm, TForm)
  explicit TStdDemoForm(TComponent* owner) : TForm(owner) {}
  // These members are filled in by name while the description loads. A new control needs a member
  // here, a Field line below and an object in kDemo with the same name.
  TEdit* Edit1 = nullptr;
  TListBox* ListBox1 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TButton* Button1 = nullptr;
  TMemo* Memo1 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TRadioButton* RadioButton1 = nullptr;
  TLabel* Label1 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TCheckListBox* CheckListBox1 = nullptr;
  TMaskEdit* MaskEdit1 = nullptr;
  TScrollBar* ScrollBar1 = nullptr;
};
// Ties the names in the description to the members, so that loading can store the created controls
// in them; they start as null.
IMPLEMENT_CLASS(TStdDemoForm, p) {
  p.Field("Edit1", &TStdDemoForm::Edit1);
  p.Field("ListBox1", &TStdDemoForm::ListBox1);
  p.Field("ComboBox1", &TStdDemoForm::ComboBox1);
  p.Field("Button1", &TStdDemoForm::Button1);
  p.Field("Memo1", &TStdDemoForm::Memo1);
  p.Field("CheckBox1", &TStdDemoForm::CheckBox1);
  p.Field("RadioButton1", &TStdDemoForm::RadioButton1);
  p.Field("Label1", &TStdDemoForm::Label1);
  p.Field("GroupBox1", &TStdDemoForm::GroupBox1);
  p.Field("CheckListBox1", &TStdDemoForm::CheckListBox1);
  p.Field("MaskEdit1", &TStdDemoForm::MaskEdit1);
  p.Field("ScrollBar1", &TStdDemoForm::ScrollBar1);
}

// Label1 names Edit1, which comes later in the text, so the reference cannot be resolved until
// Edit1 has been read. CheckBox1 and RadioButton1 stand inside GroupBox1 and get it as their
// parent.
const char* kDemo = R"(object StdDemoForm: TStdDemoForm
  Left = 0
  Top = 0
  Width = 420
  Height = 300
  Caption = 'Standard controls'
  Color = clBtnFace
  object Label1: TLabel
    Left = 12
    Top = 14
    Width = 60
    Height = 13
    Caption = '&Name:'
    FocusControl = Edit1
  end
  object Edit1: TEdit
    Left = 70
    Top = 10
    Width = 150
    Height = 21
    CharCase = ecUpperCase
    MaxLength = 20
    TabOrder = 0
    Text = 'SCOTT'
  end
  object ComboBox1: TComboBox
    Left = 240
    Top = 10
    Width = 150
    Height = 21
    Style = csDropDownList
    DropDownCount = 5
    Items.Strings = (
      'Inner'
      'Left outer'
      'Right outer')
    TabOrder = 1
  end
  object ListBox1: TListBox
    Left = 12
    Top = 44
    Width = 120
    Height = 100
    ItemHeight = 16
    Items.Strings = (
      'EMP'
      'DEPT'
      'SALGRADE')
    TabOrder = 2
  end
  object Memo1: TMemo
    Left = 144
    Top = 44
    Width = 150
    Height = 100
    Lines.Strings = (
      'select *'
      'from emp')
    ScrollBars = ssVertical
    TabOrder = 3
  end
  object GroupBox1: TGroupBox
    Left = 12
    Top = 156
    Width = 200
    Height = 80
    Caption = 'Options'
    TabOrder = 4
    object CheckBox1: TCheckBox
      Left = 12
      Top = 20
      Width = 150
      Height = 17
      Caption = 'Distinct rows'
      Checked = True
      State = cbChecked
      TabOrder = 0
    end
    object RadioButton1: TRadioButton
      Left = 12
      Top = 46
      Width = 150
      Height = 17
      Caption = 'Ascending'
      Checked = True
      TabOrder = 1
    end
  end
  object CheckListBox1: TCheckListBox
    Left = 306
    Top = 44
    Width = 96
    Height = 100
    ItemHeight = 16
    Items.Strings = (
      'EMPNO'
      'ENAME'
      'SAL')
    TabOrder = 6
  end
  object MaskEdit1: TMaskEdit
    Left = 230
    Top = 170
    Width = 100
    Height = 21
    EditMask = '!99/99/0000;1;_'
    MaxLength = 10
    TabOrder = 7
    Text = '12/31/1999'
  end
  object ScrollBar1: TScrollBar
    Left = 230
    Top = 206
    Width = 172
    Height = 16
    Max = 20
    Position = 5
    TabOrder = 8
  end
  object Button1: TButton
    Left = 310
    Top = 250
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 5
  end
end
)";

TEST_F(StdCtrlsTest, ControlsLoadFromAFormDescriptionAndDrawTheClassicLook) {
  // The description names its controls by class, so the classes have to be registered before
  // StringToComponent can create them.
  RegisterStdCtrlsClasses();
  RegisterCheckLstClasses();
  RegisterMaskClasses();
  auto* f = new TStdDemoForm(nullptr);
  owned.push_back(f);
  StringToComponent(kDemo, f);
  ASSERT_NE(f->Edit1, nullptr);
  EXPECT_EQ(f->Edit1->CharCase(), ecUpperCase);
  EXPECT_EQ(f->Edit1->MaxLength(), 20);
  EXPECT_EQ(f->Edit1->GetText(), "SCOTT");
  EXPECT_EQ(f->ComboBox1->Style(), csDropDownList);
  EXPECT_EQ(f->ComboBox1->DropDownCount(), 5);
  EXPECT_EQ(f->ComboBox1->Items()->Count(), 3);
  EXPECT_EQ(f->ListBox1->Items()->Strings(2), "SALGRADE");
  EXPECT_EQ(f->Memo1->Lines()->Count(), 2);
  EXPECT_EQ(f->Memo1->ScrollBars(), ssVertical);
  EXPECT_TRUE(f->CheckBox1->Checked());
  EXPECT_TRUE(f->RadioButton1->Checked());
  EXPECT_EQ(f->RadioButton1->Parent(), f->GroupBox1);
  EXPECT_TRUE(f->Button1->Default());
  // The description writes the result as the number 1, which is mrOk.
  EXPECT_EQ(f->Button1->ModalResult(), mrOk);
  EXPECT_EQ(f->Label1->FocusControl(), f->Edit1);
  EXPECT_EQ(f->CheckListBox1->Items()->Count(), 3);
  EXPECT_EQ(f->MaskEdit1->EditMask(), "!99/99/0000;1;_");
  EXPECT_TRUE(f->MaskEdit1->IsMasked());
  EXPECT_EQ(f->ScrollBar1->Max(), 20);
  EXPECT_EQ(f->ScrollBar1->Position(), 5);
  EXPECT_EQ(f->MaskEdit1->GetText(), "12/31/1999");
  f->CheckListBox1->SetChecked(1, true);
  f->ComboBox1->SetItemIndex(1);
  // Chooses the second item, whose highlighted row is looked for in the pixel checks below.
  f->ListBox1->SetItemIndex(1);
  f->Show();
  f->Edit1->SetFocus();
  Application->ProcessMessages();
  // The written description carries the same values back.
  String written = ComponentToString(f);
  EXPECT_NE(written.find("CharCase = ecUpperCase"), String::npos);
  EXPECT_NE(written.find("'SALGRADE'"), String::npos);
  // The look: button face around, a white field in the edit, highlighted list selection.
  auto pixel = [](TWinControl* c, int x, int y) {
    HDC dc = GetDC(c->Handle());
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(c->Handle(), dc);
    return color;
  };
  // A spot of the form that no control covers: it lies below CheckListBox1 and above ScrollBar1.
  EXPECT_EQ(pixel(f, 400, 200), GetSysColor(COLOR_BTNFACE));
  // Close to the right edge, where the short text does not reach, so the colour is that of the
  // empty field.
  EXPECT_EQ(pixel(f->Edit1, f->Edit1->ClientWidth() - 4, 3), GetSysColor(COLOR_WINDOW));
  // The item height is 16, so 16 + 8 is the middle of the second row, which was selected above;
  // near the right edge there is no letter in the way.
  EXPECT_EQ(pixel(f->ListBox1, f->ListBox1->ClientWidth() - 4, 16 + 8), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(pixel(f->GroupBox1, 2, f->GroupBox1->ClientHeight() - 2), GetSysColor(COLOR_BTNSHADOW));  // etched frame
  // Check boxes and radio buttons sit on the button face, not on white bands.
  for (TWinControl* c : {static_cast<TWinControl*>(f->CheckBox1), static_cast<TWinControl*>(f->RadioButton1)})
    EXPECT_EQ(pixel(c, c->ClientWidth() - 2, 1), GetSysColor(COLOR_BTNFACE)) << c->Name();
  // Saves a picture for viewing when the variable names a directory. No check depends on it.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveWindowToPng(f->Handle(), (String(dir) + "/stdctrls.png").c_str());
}

}  // namespace

// Painting makes its pens, brushes, fonts and DCs and frees them again.
TEST_F(StdCtrlsTest, RepaintingLeavesNoGdiObjectBehind) {
  TForm* f = shown();
  auto* edit = make<TEdit>(f, 10, 10, 120, 24);
  edit->SetText("text");
  make<TButton>(f, 140, 10, 75, 25)->SetCaption("&OK");
  make<TCheckBox>(f, 10, 40, 120, 20)->SetCaption("&Check");
  make<TRadioButton>(f, 140, 40, 120, 20)->SetCaption("&Radio");
  auto* list = make<TListBox>(f, 10, 70, 120, 80);
  list->Items()->Add("one");
  list->Items()->Add("two");
  auto* combo = make<TComboBox>(f, 140, 70, 120, 24);
  combo->Items()->Add("first");
  auto* memo = make<TMemo>(f, 10, 160, 250, 60);
  memo->Lines()->Add("a line");
  make<TGroupBox>(f, 270, 10, 100, 100)->SetCaption("Group");
  showAndFocus(f, edit);
  // RDW_UPDATENOW paints the form and its children within the call, so the count that follows is
  // taken after the painting.
  auto repaint = [&] {
    RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
  };
  // One painting goes ahead of the count, so that objects made once and then kept are already
  // there. What is left to find is growth from one painting to the next.
  repaint();
  const int before = GetGdiObjectCount();
  for (int i = 0; i < 3; ++i) repaint();
  // Moving the focus changes what the controls draw. It ends in the edit again, so the last count
  // is taken in the same state as the first.
  list->SetFocus();
  repaint();
  edit->SetFocus();
  repaint();
  EXPECT_EQ(GetGdiObjectCount(), before);
}

// A work area set by a test holds maximized windows, and every pop-up opened
// near its corner stays inside it.
TEST_F(StdCtrlsTest, PopUpsKeepInsideTheWorkArea) {
  TRect wa{20, 10, 420, 310};
  ASSERT_TRUE(SystemParametersInfo(SPI_SETWORKAREA, 0, &wa, 0));
  // Puts the default work area back when the test ends, also when an ASSERT returns early;
  // otherwise later tests would run with the small area.
  struct Restore {
    ~Restore() { SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0); }
  } restore;
  TRect got;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &got, 0));
  EXPECT_EQ(got, wa);
  // Left and right are both 5, so the area has no width. It has to be refused, and the area set
  // before must stay.
  TRect empty{5, 5, 5, 50};
  EXPECT_FALSE(SystemParametersInfo(SPI_SETWORKAREA, 0, &empty, 0));
  EXPECT_EQ(Screen->WorkAreaRect(), wa);

  // At 20, 10 and 400 by 300 the form covers the work area exactly, so the controls near its lower
  // right corner have little room for a pop-up below or beside them.
  TForm* f = form(400, 300, 20, 10);
  auto* combo = make<TComboBox>(f, 300, 260, 90, 24);
  for (const char* s : {"one", "two", "three", "four", "five", "six", "seven", "eight"}) combo->Items()->Add(s);
  auto* picker = make<TDateTimePicker>(f, 300, 230, 95, 24);
  auto* tip = make<TLogControl>(f, 330, 160, 65, 30);
  tip->SetShowHint(true);
  tip->SetHint("a hint that is rather long, to reach past the right edge");
  showAndFocus(f, combo);
  // The visible top-level windows besides the form: the pop-ups.
  auto popUps = [&] {
    // Walks the top-level windows from the top down and takes the visible ones. The checks for
    // exactly one rectangle also show that the pop-up opened before has gone.
    std::vector<TRect> rects;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
      TRect r;
      if (h != f->Handle() && IsWindowVisible(h) && GetWindowRect(h, &r)) rects.push_back(r);
    }
    return rects;
  };
  auto inside = [&](const TRect& r) {
    return r.Left >= wa.Left && r.Top >= wa.Top && r.Right <= wa.Right && r.Bottom <= wa.Bottom;
  };

  combo->SetDroppedDown(true);
  Application->ProcessMessages();
  auto rects = popUps();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(inside(rects[0])) << rects[0].Left << "," << rects[0].Top << "," << rects[0].Right << "," << rects[0].Bottom;
  EXPECT_LE(rects[0].Bottom, combo->ClientToScreen({0, 0}).Y);  // above the field: no room below
  combo->SetDroppedDown(false);

  picker->SetFocus();
  // F4 drops the picker's calendar, and Escape below closes it, so that it is not counted with the
  // pop-ups that follow.
  SimulateKey(VK_F4, true);
  SimulateKey(VK_F4, false);
  Application->ProcessMessages();
  rects = popUps();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(inside(rects[0]));
  SimulateKey(VK_ESCAPE, true);
  SimulateKey(VK_ESCAPE, false);
  Application->ProcessMessages();
  EXPECT_TRUE(popUps().empty());

  // Static because the timer procedure is a plain function pointer and cannot capture a local
  // variable. It is emptied each time, so that a rectangle from an earlier run cannot pass the
  // check.
  static TRect menuRect;
  menuRect = {};
  auto* menu = new TPopupMenu(f);
  for (const char* s : {"&Cut", "&Copy", "&Paste", "&Delete", "Select &All"}) {
    auto* item = new TMenuItem(menu);
    item->SetCaption(s);
    menu->Items()->Add(item);
  }
  // Popup does not return until the menu closes, so a timer set beforehand measures the open menu
  // and then ends it. It removes itself first, so it does not fire again.
  SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    GetWindowRect(GetOpenMenuWindow(), &menuRect);
    EndMenu();
  });
  // Five pixels from the corner, where the menu would reach past both edges if it opened at that
  // point.
  menu->Popup(wa.Right - 5, wa.Bottom - 5);
  EXPECT_GT(menuRect.Width(), 0);
  EXPECT_TRUE(inside(menuRect));

  // From here the time is moved on by the test: RunMessagesFor lets the hint's delay and 20 more
  // pass, so that the hint comes without depending on the machine's speed.
  SetManualClock(true);
  // Just inside the lower right corner of the control, which is 65 by 30; the long hint text would
  // run past the right edge from there.
  TPoint corner = tip->ClientToScreen({60, 25});
  SetCursorPos(corner.X, corner.Y);
  mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
  Application->ProcessMessages();
  RunMessagesFor(Application->HintPause + 20);
  ASSERT_TRUE(Application->HintWindow() && IsWindowVisible(Application->HintWindow()->Handle()));
  GetWindowRect(Application->HintWindow()->Handle(), &got);
  EXPECT_TRUE(inside(got));
  Application->CancelHint();

  // A window maximizes into it.
  ShowWindow(f->Handle(), SW_SHOWMAXIMIZED);
  GetWindowRect(f->Handle(), &got);
  EXPECT_TRUE(inside(got));
  ShowWindow(f->Handle(), SW_RESTORE);
}
