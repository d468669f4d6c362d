/*
 * Tests the base behaviour of controls on real windows: layout, mouse and keyboard input, focus,
 * cursors, dragging and context menus. A test builds a form through the ControlsTest fixture,
 * which frees it afterwards, and fills it with logging controls whose recorded calls are then
 * compared. Input comes either as a message sent straight to a window, with exact flags and
 * coordinates, or as simulated mouse and key events that travel through the system queue and need
 * ProcessMessages before their effect shows. Screen, the cursor and the menu hook are shared by
 * the tests, so a test that changes them puts them back.
 */
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/Resources.h"
#include "platform/tests/ControlsTestKit.h"

// The kit's header holds the DECLARE_CLASS half of these three classes; this is the matching half,
// kept in a source file.
IMPLEMENT_CLASS(TTestBox, p) {}
IMPLEMENT_CLASS(TLogControl, p) {}
IMPLEMENT_CLASS(TLogGraphic, p) {}

namespace {

TRect rectOf(TControl* c) { return c->BoundsRect(); }

// Moves the real pointer to a screen point. The queue is emptied before returning, so handlers
// have run by the time the caller checks.
void moveTo(TPoint p) {
  SetCursorPos(p.X, p.Y);
  mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
  Application->ProcessMessages();
}

// Presses or releases the left button at a screen point. The two halves are separate calls so that
// a test can release somewhere else, as a drag or a cancelled click needs.
void pressAt(TPoint p, bool down) {
  moveTo(p);
  mouse_event(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  Application->ProcessMessages();
}

// ---- alignment, anchors, constraints ----

TEST_F(ControlsTest, AlignmentFollowsTopBottomLeftRightClientOrder) {
  // The children are made in the order client, left, top, so the expected layout cannot come from
  // creation order. Top takes the full width and 40 pixels of height, left gets 50 pixels of what
  // remains, and client the rest.
  TForm* f = form(300, 200);
  ASSERT_EQ(f->ClientRect(), (TRect{0, 0, 300, 200}));
  auto* client = make<TTestBox>(f, 5, 5, 10, 10);
  client->SetAlign(alClient);
  auto* left = make<TTestBox>(f, 0, 0, 50, 10);
  left->SetAlign(alLeft);
  auto* top = make<TTestBox>(f, 0, 0, 10, 40);
  top->SetAlign(alTop);
  EXPECT_EQ(rectOf(top), (TRect{0, 0, 300, 40}));
  EXPECT_EQ(rectOf(left), (TRect{0, 40, 50, 200}));
  EXPECT_EQ(rectOf(client), (TRect{50, 40, 300, 200}));

  // A hidden control gives up its space: left and client move up by the 40 pixels that top held,
  // and showing it takes them back.
  top->Hide();
  EXPECT_EQ(rectOf(left), (TRect{0, 0, 50, 200}));
  EXPECT_EQ(rectOf(client), (TRect{50, 0, 300, 200}));
  top->Show();
  EXPECT_EQ(rectOf(left), (TRect{0, 40, 50, 200}));

  // The same once the windows exist, and after the form is resized.
  f->Show();
  ASSERT_TRUE(client->HandleAllocated());
  f->SetBounds(0, 0, 400, 250);
  EXPECT_EQ(rectOf(top), (TRect{0, 0, 400, 40}));
  EXPECT_EQ(rectOf(client), (TRect{50, 40, 400, 250}));
  TRect wr;
  // GetWindowRect answers in screen coordinates. They equal the parent's client coordinates here
  // because the form has no border and sits at 0, 0.
  GetWindowRect(client->Handle(), &wr);
  EXPECT_EQ(wr, (TRect{50, 40, 400, 250}));
}

TEST_F(ControlsTest, AlignedSiblingsStackByPositionAndFromTheFarSides) {
  TForm* f = form(300, 200);
  // b is made first but lies at y 5, while a lies at y 0, so a must end up above b: the position
  // decides the stacking, not the age.
  auto* b = make<TTestBox>(f, 0, 5, 10, 20);
  auto* a = make<TTestBox>(f, 0, 0, 10, 10);
  auto* bottom = make<TTestBox>(f, 0, 0, 10, 30);
  auto* right = make<TTestBox>(f, 0, 0, 60, 10);
  auto* rest = make<TTestBox>(f, 0, 0, 10, 10);
  // With alignment off, the SetAlign calls leave the starting positions alone. EnableAlign then
  // lays everything out once from those positions.
  f->DisableAlign();
  b->SetAlign(alTop);
  a->SetAlign(alTop);
  bottom->SetAlign(alBottom);
  right->SetAlign(alRight);
  rest->SetAlign(alClient);
  f->EnableAlign();
  EXPECT_EQ(rectOf(a), (TRect{0, 0, 300, 10}));
  EXPECT_EQ(rectOf(b), (TRect{0, 10, 300, 30}));
  // Top and bottom controls are served before the sides: a and b use up 30 pixels, bottom starts
  // at 200 - 30 = 170, and right gets only the height between them.
  EXPECT_EQ(rectOf(bottom), (TRect{0, 170, 300, 200}));
  EXPECT_EQ(rectOf(right), (TRect{240, 30, 300, 170}));
  EXPECT_EQ(rectOf(rest), (TRect{0, 30, 240, 170}));
  // An aligned control held by its constraints takes only what it got.
  a->Constraints()->SetMaxHeight(5);
  EXPECT_EQ(rectOf(a), (TRect{0, 0, 300, 5}));
  EXPECT_EQ(rectOf(b), (TRect{0, 5, 300, 25}));
}

TEST_F(ControlsTest, AnchorsKeepDistancesWhenTheParentResizes) {
  TForm* f = form(300, 200);
  // The form grows by 100 across and 50 down. A control anchored to one side keeps its distance
  // from it, and one anchored to both sides stretches. With neither left nor right it moves by
  // half the growth, so in the last case the left edge goes from 10 to 60.
  struct Case {
    TAnchors anchors;
    TRect after;
  } const cases[] = {
      {{akLeft, akTop}, {10, 10, 60, 30}},
      {{akRight, akBottom}, {110, 60, 160, 80}},
      {{akLeft, akTop, akRight}, {10, 10, 160, 30}},
      {{akLeft, akTop, akRight, akBottom}, {10, 10, 160, 80}},
      {{akTop}, {60, 10, 110, 30}},
  };
  std::vector<TTestBox*> boxes;
  for (auto& c : cases) {
    auto* b = make<TTestBox>(f, 10, 10, 50, 20);
    b->SetAnchors(c.anchors);
    boxes.push_back(b);
  }
  f->SetBounds(0, 0, 400, 250);
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(rectOf(boxes[i]), cases[i].after) << "case " << i;
}

TEST_F(ControlsTest, ConstraintsHoldTheSize) {
  TForm* f = form();
  auto* b = make<TTestBox>(f, 0, 0, 40, 40);
  b->Constraints()->SetMinWidth(30);
  b->Constraints()->SetMaxHeight(50);
  b->SetBounds(0, 0, 10, 100);
  EXPECT_EQ(b->Width(), 30);
  EXPECT_EQ(b->Height(), 50);
  b->Constraints()->SetMaxWidth(20);  // below the minimum: the minimum follows
  EXPECT_EQ(b->Constraints()->MinWidth(), 20);
  // The new limit acts at once: the width drops from 30 to 20 without another SetBounds.
  EXPECT_EQ(b->Width(), 20);
}

// ---- mouse ----

TEST_F(ControlsTest, MouseMessagesReachHandlersInClientCoordinatesWithShiftState) {
  TForm* f = form(300, 200, 0, 0);
  auto* c = make<TLogControl>(f, 40, 30, 100, 50);
  f->Show();
  // SendMessage runs the handler before it returns, so no queue has to be emptied. The expected
  // shift state comes from the flags in wParam, not from keys that are held down.
  SendMessage(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 6));
  SendMessage(c->Handle(), WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MAKELPARAM(7, 8));
  SendMessage(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(9, 10));
  ASSERT_EQ(c->calls.size(), 3u);
  EXPECT_EQ(c->calls[0].kind, 'd');
  EXPECT_EQ(c->calls[0].button, mbLeft);
  EXPECT_EQ(c->calls[0].shift, (TShiftState{ssShift, ssLeft}));
  EXPECT_EQ(c->calls[0].x, 5);
  EXPECT_EQ(c->calls[0].y, 6);
  EXPECT_EQ(c->calls[1].kind, 'm');
  EXPECT_EQ(c->calls[1].shift, (TShiftState{ssCtrl, ssLeft}));
  EXPECT_EQ(c->calls[2].kind, 'u');
  EXPECT_EQ(c->clicks, 1);

  // Real input: a click at a screen point lands in client coordinates.
  c->calls.clear();
  TPoint p = c->ClientToScreen({12, 13});
  pressAt(p, true);
  pressAt(p, false);
  // Moving the pointer logs move calls as well, and their number is not fixed. They are removed so
  // that just the press and the release are compared.
  std::erase_if(c->calls, [](const MouseCall& m) { return m.kind == 'm'; });
  ASSERT_EQ(c->calls.size(), 2u);
  EXPECT_EQ(c->calls.front().kind, 'd');
  EXPECT_EQ(c->calls.front().x, 12);
  EXPECT_EQ(c->calls.front().y, 13);
  EXPECT_EQ(c->calls.back().kind, 'u');
  EXPECT_EQ(c->clicks, 2);

  // Released outside: no click.
  pressAt(c->ClientToScreen({5, 5}), true);
  // The release comes 20 pixels left of the control, so the count stays at 2 although the press
  // was inside.
  pressAt(c->ClientToScreen({-20, 5}), false);
  EXPECT_EQ(c->clicks, 2);
}

TEST_F(ControlsTest, GraphicControlInAPanelGetsTheClicksOnIt) {
  TForm* f = form(300, 200, 0, 0);
  auto* panel = make<TLogControl>(f, 20, 20, 200, 100);
  // TLogControl does not accept children by itself, so the style is added before the graphic
  // control is put in.
  panel->SetControlStyle(panel->ControlStyle() + TControlStyle{csAcceptsControls});
  auto* g = make<TLogGraphic>(panel, 10, 10, 20, 20);
  panel->SetColor(clYellow);
  f->Show();
  // Painting has to happen before the pixels are read, so the waiting messages are handled first.
  Application->ProcessMessages();
  EXPECT_GT(g->paints, 0);
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(f->Handle(), (String(dir) + "/graphic.png").c_str());
  // The graphic control's red shows on the panel, the panel's yellow around it.
  HDC dc = GetDC(panel->Handle());
  // The graphic control covers 10 to 30 both ways on the panel, so 15, 15 is inside it and 50, 50
  // is not.
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 50, 50), RGB(255, 255, 0));
  ReleaseDC(panel->Handle(), dc);

  // The graphic control has no window, so the click arrives at the panel's window and is passed
  // on. The panel's 15, 17 less the control's position 10, 10 gives the expected 5, 7.
  TPoint p = panel->ClientToScreen({15, 17});
  pressAt(p, true);
  pressAt(p, false);
  ASSERT_EQ(g->calls.size(), 2u);
  EXPECT_EQ(g->calls[0].kind, 'd');
  EXPECT_EQ(g->calls[0].x, 5);
  EXPECT_EQ(g->calls[0].y, 7);
  EXPECT_EQ(g->clicks, 1);
  EXPECT_TRUE(panel->calls.empty());

  // Beside it the panel gets the click; a hidden graphic control gets none.
  pressAt(panel->ClientToScreen({100, 50}), true);
  pressAt(panel->ClientToScreen({100, 50}), false);
  EXPECT_EQ(g->calls.size(), 2u);
  EXPECT_EQ(panel->clicks, 1);
  g->Hide();
  // The same point as the first click: with the graphic control hidden, it now counts for the
  // panel.
  pressAt(p, true);
  pressAt(p, false);
  EXPECT_EQ(g->calls.size(), 2u);
  EXPECT_EQ(panel->clicks, 2);
}

// ---- windows ----

TEST_F(ControlsTest, RecreateWndKeepsTextBoundsChildrenAndFocus) {
  TForm* f = form(300, 200);
  auto* box = make<TTestBox>(f, 10, 20, 150, 120);
  auto* inner = make<TLogControl>(box, 5, 6, 40, 30);
  inner->SetText("inner text");
  box->SetText("box text");
  f->Show();
  inner->SetFocus();
  ASSERT_TRUE(inner->Focused());
  // The old handles are kept to prove that both windows were replaced: Windows destroys child
  // windows along with their parent.
  HWND oldBox = box->Handle(), oldInner = inner->Handle();
  // The text was set before any window existed, so its length of 8 shows that it reached the
  // window when that was made.
  EXPECT_EQ(GetWindowTextLength(oldBox), 8);

  box->RecreateWnd();
  ASSERT_TRUE(box->HandleAllocated());
  EXPECT_FALSE(IsWindow(oldBox));
  EXPECT_FALSE(IsWindow(oldInner));
  EXPECT_EQ(box->GetText(), "box text");
  EXPECT_EQ(inner->GetText(), "inner text");
  EXPECT_EQ(rectOf(box), (TRect{10, 20, 160, 140}));
  ASSERT_TRUE(inner->HandleAllocated());
  EXPECT_EQ(GetParent(inner->Handle()), box->Handle());
  EXPECT_TRUE(IsWindowVisible(inner->Handle()));
  TRect wr;
  GetWindowRect(inner->Handle(), &wr);
  // The positions add up through the parents: 10 + 5 = 15 and 20 + 6 = 26, with the form at the
  // screen's origin.
  EXPECT_EQ(wr, (TRect{15, 26, 55, 56}));
  EXPECT_TRUE(inner->Focused());
  EXPECT_EQ(box->ControlCount(), 1);
}

TEST_F(ControlsTest, AControlWithoutParentWindowRefusesAHandle) {
  // A child window needs a parent window, so asking for the handle throws instead of making one.
  TLogControl c(nullptr);
  EXPECT_THROW(c.Handle(), EInvalidOperation);
}

// Reading a client rectangle answers from the bounds and the frame the styles
// give; it makes no window, not even one for a control without a parent yet.
TEST_F(ControlsTest, TheClientRectOfAControlWithoutAWindowComesFromItsBoundsAndMakesNone) {
  TLogControl loose(nullptr);
  loose.SetBounds(0, 0, 120, 40);
  EXPECT_EQ(loose.ClientRect(), (TRect{0, 0, 120, 40}));
  EXPECT_FALSE(loose.HandleAllocated());

  TForm* f = form();
  auto* c = make<TLogControl>(f, 10, 10, 100, 50);
  EXPECT_FALSE(f->HandleAllocated());
  EXPECT_EQ(c->ClientRect(), (TRect{0, 0, 100, 50}));
  EXPECT_FALSE(c->HandleAllocated());
  // The form is checked too, because making the child's window would have needed the form's first.
  EXPECT_FALSE(f->HandleAllocated());
  // Once made, the window's own answer is the same.
  f->Show();
  EXPECT_EQ(c->ClientRect(), (TRect{0, 0, 100, 50}));
}

TEST_F(ControlsTest, NotificationsAreReflectedToTheChildTheyConcern) {
  TForm* f = form();
  auto* c = make<TLogControl>(f, 0, 0, 20, 20);
  f->Show();
  // Windows sends these three messages to the parent. The child is named by lParam in the first,
  // by hwndFrom in the second and by hwndItem in the third; the form uses that handle to send the
  // CN_ form on to the child, whose Dispatch logs it.
  SendMessage(f->Handle(), WM_COMMAND, MAKEWPARAM(0, 0), LPARAM(c->Handle()));
  NMHDR hdr;
  hdr.hwndFrom = c->Handle();
  SendMessage(f->Handle(), WM_NOTIFY, 0, LPARAM(&hdr));
  DRAWITEMSTRUCT dis;
  dis.hwndItem = c->Handle();
  SendMessage(f->Handle(), WM_DRAWITEM, 0, LPARAM(&dis));
  EXPECT_EQ(c->custom, (std::vector<UINT>{CN_COMMAND, CN_NOTIFY, CN_DRAWITEM}));
}

// ---- appearance ----

TEST_F(ControlsTest, ParentColorFontAndShowHintFollowTheParentUntilSet) {
  TForm* f = form();
  f->SetColor(clTeal);
  f->Font()->SetSize(14);
  f->SetShowHint(true);
  // Made after the form got its values, so the first checks show them being taken over on joining
  // the parent. The later changes show that the link stays live.
  auto* c = make<TLogControl>(f, 0, 0, 20, 20);
  EXPECT_EQ(c->Color(), clTeal);
  EXPECT_EQ(c->Font()->Size(), 14);
  EXPECT_TRUE(c->ShowHint());
  f->SetColor(clOlive);
  f->Font()->SetSize(9);
  EXPECT_EQ(c->Color(), clOlive);
  EXPECT_EQ(c->Font()->Size(), 9);
  EXPECT_TRUE(c->ParentColor());
  EXPECT_TRUE(c->ParentFont());
  // Setting a value of its own clears the matching Parent flag, which is why the form's blue and
  // size 8 no longer reach the control.
  c->SetColor(clRed);
  c->Font()->SetSize(20);
  EXPECT_FALSE(c->ParentColor());
  EXPECT_FALSE(c->ParentFont());
  f->SetColor(clBlue);
  f->Font()->SetSize(8);
  EXPECT_EQ(c->Color(), clRed);
  EXPECT_EQ(c->Font()->Size(), 20);
}

// ---- focus and keys ----

TEST_F(ControlsTest, TabMovesTheFocusInTabOrderWithEnterAndExit) {
  TForm* f = form();
  auto* a = make<TLogControl>(f, 0, 0, 20, 20);
  auto* b = make<TLogControl>(f, 30, 0, 20, 20);
  auto* c = make<TLogControl>(f, 60, 0, 20, 20);
  for (auto* x : {a, b, c}) x->SetTabStop(true);
  // Moving c to the front pushes a to 1 and b to 2.
  c->SetTabOrder(0);  // c, a, b
  EXPECT_EQ(a->TabOrder(), 1);
  std::vector<String> events;
  for (auto* x : {a, b, c}) {
    x->SetName(x == a ? "A" : x == b ? "B" : "C");
    x->OnEnter = [&events, x](TObject*) { events.push_back("enter " + x->Name()); };
    x->OnExit = [&events, x](TObject*) { events.push_back("exit " + x->Name()); };
  }
  f->Show();
  // No control is given the focus by name here: once active, the form picks the first in tab
  // order, which is c.
  SetActiveWindow(f->Handle());
  Application->ProcessMessages();
  EXPECT_EQ(f->ActiveControl(), c);
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(Screen->ActiveControl(), c);

  SimulateKey(VK_TAB, true);
  SimulateKey(VK_TAB, false);
  Application->ProcessMessages();
  EXPECT_TRUE(a->Focused());
  EXPECT_TRUE(a->keys.empty());  // the form took the Tab
  f->SelectNext(a, true, true);
  EXPECT_TRUE(b->Focused());
  f->SelectNext(b, true, true);
  EXPECT_TRUE(c->Focused());
  b->SetEnabled(false);
  // Starting from a, the disabled b is passed over and c is next. It has the focus already, so no
  // further event is logged and the list ends with the enter for C.
  f->SelectNext(a, true, true);
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(events, (std::vector<String>{"enter C", "exit C", "enter A", "exit A", "enter B", "exit B", "enter C"}));

  // Other keys reach the focused control; a form with KeyPreview sees them first.
  SimulateKey('X', true);
  SimulateKey('X', false);
  Application->ProcessMessages();
  EXPECT_EQ(c->keys, (std::vector<Word>{Word('X')}));
  f->SetKeyPreview(true);
  // The key comes by reference, and setting it to 0 uses it up. The log of c therefore still holds
  // just the X.
  f->OnKeyDown = [](TObject*, Word& key, TShiftState) {
    if (key == 'Y') key = 0;
  };
  SimulateKey('Y', true);
  SimulateKey('Y', false);
  Application->ProcessMessages();
  EXPECT_EQ(c->keys, (std::vector<Word>{Word('X')}));
}

TEST_F(ControlsTest, AFocusedControlFreedBeforeItsFormLeavesTheScreenToo) {
  // Neither object goes into owned, since the order matters here: the control is deleted before
  // its form, and TearDown must not free them again.
  auto* f = new TForm(nullptr);
  f->SetBounds(0, 0, 200, 100);
  auto* a = new TLogControl(nullptr);
  a->SetParent(f);
  a->SetBounds(0, 0, 20, 20);
  a->SetTabStop(true);
  f->Show();
  SetActiveWindow(f->Handle());
  Application->ProcessMessages();
  ASSERT_EQ(Screen->ActiveControl(), a);
  // As a dialog leaves it: hidden, its controls freed before it.
  f->Hide();
  Application->ProcessMessages();
  delete a;
  // Only the pointer's value is compared, as the object is gone by now.
  EXPECT_NE(Screen->ActiveControl(), static_cast<TWinControl*>(a));
  delete f;
}

TEST_F(ControlsTest, ControlCursorShowsOverIt) {
  TForm* f = form(300, 200);
  auto* c = make<TLogControl>(f, 10, 10, 50, 50);
  auto* g = make<TLogGraphic>(f, 100, 10, 20, 20);
  c->SetCursor(crHandPoint);
  g->SetCursor(crHSplit);
  f->Show();
  moveTo(c->ClientToScreen({5, 5}));
  // The graphic control has no window of its own, yet its cursor must show in the same way as the
  // windowed control's.
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  moveTo(g->ClientToScreen({5, 5}));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHSplit));
  // A cursor set on Screen overrides those of the controls. The pointer then moves by one pixel so
  // that the cursor is chosen again.
  Screen->SetCursor(crHourGlass);
  moveTo(c->ClientToScreen({6, 6}));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass));
  // Screen outlives the test, so an hourglass left on it would carry over into later tests.
  Screen->SetCursor(crDefault);
}

// An application's own cursor number, loaded from the program's resources.
TEST_F(ControlsTest, AControlShowsACursorOfTheProgramsResources) {
  const TCursor crDrillDown = 5;
  HCURSOR drill = LoadCursor(HInstance, "CRDRILLDOWN");
  ASSERT_NE(drill, nullptr);
  // Once registered under a number, the loaded cursor can be given to a control like a built-in
  // one. The entry is cleared at the end because Screen is shared.
  Screen->SetCursors(crDrillDown, drill);
  TForm* f = form(300, 200);
  auto* c = make<TLogControl>(f, 10, 10, 50, 50);
  c->SetCursor(crDrillDown);
  f->Show();
  moveTo(c->ClientToScreen({5, 5}));
  EXPECT_EQ(GetCursor(), drill);
  moveTo(f->ClientToScreen({150, 150}));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crDefault));
  Screen->SetCursors(crDrillDown, nullptr);
}

// ---- drag and drop ----

TEST_F(ControlsTest, DragAndDropBetweenControls) {
  TForm* f = form(300, 200);
  auto* src = make<TLogControl>(f, 10, 10, 50, 50);
  auto* dst = make<TLogControl>(f, 100, 10, 50, 50);
  auto* no = make<TLogControl>(f, 200, 10, 50, 50);
  src->SetDragMode(dmAutomatic);
  f->Show();
  std::vector<TDragState> states;
  TObject* dropped = nullptr;
  TPoint dropAt;
  dst->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState st, bool& accept) {
    states.push_back(st);
    accept = source == src;
  };
  dst->OnDragDrop = [&](TObject*, TObject* source, int x, int y) {
    dropped = source;
    dropAt = {x, y};
  };
  std::vector<TObject*> ends;
  src->OnEndDrag = [&](TObject*, TObject* target, int, int) { ends.push_back(target); };

  // With dmAutomatic the press alone begins the drag, so Dragging is already true before the
  // pointer has moved.
  pressAt(src->ClientToScreen({5, 5}), true);
  EXPECT_TRUE(src->Dragging());
  moveTo(dst->ClientToScreen({10, 12}));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crDrag));
  moveTo(dst->ClientToScreen({11, 12}));
  pressAt(dst->ClientToScreen({11, 12}), false);
  EXPECT_FALSE(src->Dragging());
  EXPECT_EQ(dropped, src);
  EXPECT_EQ(dropAt, (TPoint{11, 12}));
  // How many drag-over calls arrive depends on the moves delivered, so the test asks for at least
  // two and checks only that the first is the enter.
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states.front(), dsDragEnter);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], dst);

  // Over a control that does not accept: the no-drop cursor; released there, no target.
  dropped = nullptr;
  pressAt(src->ClientToScreen({5, 5}), true);
  // This control has no OnDragOver handler, so nothing accepts the drag and OnEndDrag later gets a
  // null target.
  moveTo(no->ClientToScreen({5, 5}));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crNoDrop));
  pressAt(no->ClientToScreen({5, 5}), false);
  EXPECT_EQ(dropped, nullptr);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1], nullptr);

  // Cancelled with Esc while over the target: no drop, a leave for the target.
  pressAt(src->ClientToScreen({5, 5}), true);
  moveTo(dst->ClientToScreen({5, 5}));
  // Cleared after the pointer has entered the target, so that what remains is what Esc causes: a
  // single leave.
  states.clear();
  SimulateKey(VK_ESCAPE, true);
  Application->ProcessMessages();
  EXPECT_FALSE(src->Dragging());
  EXPECT_EQ(dropped, nullptr);
  EXPECT_EQ(states, (std::vector<TDragState>{dsDragLeave}));
  SimulateKey(VK_ESCAPE, false);
  // The button is still down after Esc. Letting it go over the target must not drop anything, and
  // it leaves the button up for the next test.
  pressAt(dst->ClientToScreen({5, 5}), false);
  EXPECT_EQ(dropped, nullptr);
}

TEST_F(ControlsTest, ManualDragStartsPastTheThreshold) {
  TForm* f = form(300, 200);
  auto* src = make<TLogControl>(f, 10, 10, 50, 50);
  f->Show();
  bool started = false;
  src->OnStartDrag = [&](TObject*, TDragObject*&) { started = true; };
  moveTo(src->ClientToScreen({5, 5}));
  // With false the drag waits for the pointer to move 5 pixels. Dragging is true during that wait,
  // but OnStartDrag has not been called.
  src->BeginDrag(false, 5);
  EXPECT_TRUE(src->Dragging());
  // From 5 to 9 is 4 pixels, one short of the threshold; the next move, to 10, reaches it.
  moveTo(src->ClientToScreen({9, 5}));
  EXPECT_FALSE(started);
  moveTo(src->ClientToScreen({10, 5}));
  EXPECT_TRUE(started);
  src->EndDrag(false);
  EXPECT_FALSE(src->Dragging());
}

// OnStartDrag may give the drag up: nothing is dragged, nothing dropped, and
// the next drag starts as usual.
TEST_F(ControlsTest, CancelDragInOnStartDragGivesTheDragUp) {
  TForm* f = form(300, 200);
  auto* src = make<TLogControl>(f, 10, 10, 50, 50);
  auto* dst = make<TLogControl>(f, 100, 10, 50, 50);
  src->SetDragMode(dmAutomatic);
  f->Show();
  bool refuse = true;
  int drops = 0;
  src->OnStartDrag = [&](TObject*, TDragObject*&) {
    if (refuse) CancelDrag();
  };
  dst->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  dst->OnDragDrop = [&](TObject*, TObject*, int, int) { ++drops; };
  // The same gesture runs twice, first refused and then allowed. The second round proves that the
  // cancelled drag left nothing behind that blocks a new one.
  for (bool r : {true, false}) {
    refuse = r;
    pressAt(src->ClientToScreen({5, 5}), true);
    moveTo(src->ClientToScreen({30, 5}));
    EXPECT_EQ(src->Dragging(), !r);
    moveTo(dst->ClientToScreen({5, 5}));
    pressAt(dst->ClientToScreen({5, 5}), false);
    EXPECT_FALSE(src->Dragging());
    EXPECT_EQ(drops, r ? 0 : 1);
  }
}

}  // namespace

namespace {

// A logging control that supplies its own drag image. The image list is a member without an owner,
// so it lives exactly as long as the control.
class TImageSource : public TLogControl {
public:
  explicit TImageSource(TComponent* owner) : TLogControl(owner), images(nullptr, 16, 16) {
    TBitmap bmp;
    bmp.SetSize(16, 16);
    bmp.Canvas()->Brush()->SetColor(clBlue);
    bmp.Canvas()->FillRect({0, 0, 16, 16});
    images.AddMasked(&bmp, clNone);
    // Picks image 0 with its hot spot at 2, 2.
    images.SetDragImage(0, 2, 2);
  }
  TDragImageList images;
  TDragImageList* GetDragImages() override { return &images; }
};

TEST_F(ControlsTest, TheSourcesDragImageShowsOverTargetsThatWantIt) {
  TForm* f = form(300, 200);
  auto* src = new TImageSource(f);
  src->SetParent(f);
  src->SetBounds(10, 10, 50, 50);
  auto* wants = make<TLogControl>(f, 100, 10, 50, 50);
  // Just this control asks for the image; plain keeps its style, so the two targets differ in
  // nothing else that matters here.
  wants->SetControlStyle(wants->ControlStyle() + TControlStyle{csDisplayDragImage});
  auto* plain = make<TLogControl>(f, 200, 10, 50, 50);
  src->SetDragMode(dmAutomatic);
  f->Show();
  pressAt(src->ClientToScreen({5, 5}), true);
  EXPECT_TRUE(src->images.Dragging());
  moveTo(wants->ClientToScreen({10, 10}));
  // An empty rectangle means that the image is hidden. The drag itself goes on over plain, and it
  // ends with the release.
  EXPECT_FALSE(src->images.ImageRect().Width() == 0);
  moveTo(plain->ClientToScreen({10, 10}));
  EXPECT_EQ(src->images.ImageRect().Width(), 0);
  pressAt(plain->ClientToScreen({10, 10}), false);
  EXPECT_FALSE(src->images.Dragging());
}

TEST_F(ControlsTest, MouseEnterAndLeaveFollowThePointer) {
  TForm* f = form(300, 200);
  auto* a = make<TLogControl>(f, 10, 10, 50, 50);
  auto* g = make<TLogGraphic>(f, 100, 10, 20, 20);
  f->Show();
  moveTo(a->ClientToScreen({5, 5}));
  EXPECT_TRUE(a->MouseInClient());
  moveTo(g->ClientToScreen({5, 5}));
  EXPECT_FALSE(a->MouseInClient());
  EXPECT_TRUE(g->MouseInClient());
  // The far corner of the screen lies away from the form, so the pointer leaves g without entering
  // another control of the test.
  moveTo({Screen->Width() - 1, Screen->Height() - 1});
  EXPECT_FALSE(g->MouseInClient());
}

}  // namespace

namespace {

TEST_F(ControlsTest, DoubleClicksWheelAndScrollBy) {
  TForm* f = form(300, 200);
  auto* c = make<TLogControl>(f, 10, 10, 100, 100);
  f->Show();
  int dbl = 0;
  c->OnDblClick = [&](TObject*) { ++dbl; };
  // Sending the double-click message directly keeps the system's double-click time out of the
  // test.
  SendMessage(c->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4));
  EXPECT_EQ(dbl, 1);
  ASSERT_FALSE(c->calls.empty());
  EXPECT_TRUE(c->calls.back().shift.Contains(ssDouble));
  // Without double clicks the second press is a plain press.
  c->SetControlStyle(c->ControlStyle() - TControlStyle{csDoubleClicks});
  c->calls.clear();
  SendMessage(c->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4));
  EXPECT_EQ(dbl, 1);
  ASSERT_EQ(c->calls.size(), 1u);
  EXPECT_FALSE(c->calls[0].shift.Contains(ssDouble));
  // Ends the press begun above, so that it does not reach into the wheel part.
  SendMessage(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 4));

  int delta = 0;
  c->OnMouseWheel = [&](TObject*, TShiftState, int d, TPoint, bool& handled) {
    delta = d;
    handled = true;
  };
  // The distance travels in the high word of wParam, where -120 is stored as 65416 and read back
  // as signed. The result 1 tells that the handler took the message.
  EXPECT_EQ(SendMessage(c->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0), 1);
  EXPECT_EQ(delta, -120);

  auto* inner = make<TLogControl>(c, 5, 5, 20, 20);
  auto* g = make<TLogGraphic>(c, 30, 5, 10, 10);
  // Children move by the distances given: inner goes from 5, 5 to 8, 3 and g from 30, 5 to 33, 3.
  // The last check shows that the real window of inner moved too.
  c->ScrollBy(3, -2);
  EXPECT_EQ(rectOf(inner), (TRect{8, 3, 28, 23}));
  EXPECT_EQ(rectOf(g), (TRect{33, 3, 43, 13}));
  TRect wr;
  GetWindowRect(inner->Handle(), &wr);
  EXPECT_EQ(wr.TopLeft(), c->ClientToScreen({8, 3}));
}

TEST_F(ControlsTest, ACaptionThatIsTheNameFollowsRenaming) {
  TForm* f = form();
  auto* c = make<TLogControl>(f, 0, 0, 10, 10);
  c->SetName("Log1");
  EXPECT_EQ(c->GetText(), "Log1");
  c->SetName("Log2");
  EXPECT_EQ(c->GetText(), "Log2");
  // Up to here the text equalled the name and was carried along. A text that differs breaks the
  // link, so the next renaming leaves it alone.
  c->SetText("Own");
  c->SetName("Log3");
  EXPECT_EQ(c->GetText(), "Own");
}

}  // namespace

namespace {

TEST_F(ControlsTest, RightClickAsksForTheContextMenuOfTheControlOrItsParent) {
  TForm* f = form(300, 200);
  auto* c = make<TLogControl>(f, 10, 10, 100, 100);
  auto* g = make<TLogGraphic>(c, 10, 10, 20, 20);
  f->Show();
  TComponent menuOfForm(nullptr), menuOfControl(nullptr);
  f->SetPopupMenu(reinterpret_cast<TPopupMenu*>(&menuOfForm));
  std::vector<std::pair<TComponent*, TControl*>> shown;
  auto installed = PopupMenuHook;  // the menus unit's, put back afterwards
  // The hook notes which menu was asked for and on which control, and returns true to report the
  // request as handled.
  PopupMenuHook = [&](TPopupMenu* m, TControl* on, TPoint) {
    shown.push_back({reinterpret_cast<TComponent*>(m), on});
    return true;
  };
  // The point 2, 2 of c lies outside g, which starts at 10, 10, so the two can be clicked
  // separately.
  auto rightClick = [&](TControl* on) {
    TPoint p = on->ClientToScreen({2, 2});
    SetCursorPos(p.X, p.Y);
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    Application->ProcessMessages();
  };
  rightClick(c);  // no menu of its own: the form's
  rightClick(g);
  c->SetPopupMenu(reinterpret_cast<TPopupMenu*>(&menuOfControl));
  // g has no menu, so the search stops at c, its parent, which now has one; before, it went on to
  // the form.
  rightClick(g);
  bool handled = true;
  c->OnContextPopup = [&](TObject*, TPoint, bool& h) { h = handled; };
  rightClick(c);  // the handler took it
  // Put back before the ASSERT, which would leave the test at once on failure: the hook refers to
  // local variables that end with the test.
  PopupMenuHook = installed;
  // Four right clicks give three entries, because OnContextPopup reported the last one as handled.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].first, &menuOfForm);
  EXPECT_EQ(shown[0].second, f);
  EXPECT_EQ(shown[1].first, &menuOfForm);
  EXPECT_EQ(shown[2].first, &menuOfControl);
  EXPECT_EQ(shown[2].second, c);
  // The menus are local and end before TearDown frees the form, so the controls must not keep
  // pointers to them.
  c->SetPopupMenu(nullptr);
  f->SetPopupMenu(nullptr);
}

}  // namespace
