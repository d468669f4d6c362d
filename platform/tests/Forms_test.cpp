/*
 * Drives forms, the application object, the screen object and their hooks with window messages,
 * simulated clicks and direct calls, then checks the events and state that follow. Calls that
 * block, such as ShowModal and Run, get their input from OnShow or from a modal-form hook, because
 * the test body does not continue until they return. Application and Screen outlive a test, so
 * handlers and hooks that capture a test's local variables are taken off again before those
 * variables go. Forms built with new are either put on the fixture's owned list or deleted in the
 * test. Tests about pauses and timers switch to the manual clock and let time pass through
 * RunMessagesFor.
 */
#include "platform/Forms.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/Calendars.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Grids.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/Streaming.h"
#include "platform/Threads.h"
#include "platform/WinPrivate.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

// Puts the pointer at p, then raises a move with zero offsets so that controls hear of it where
// the pointer now is. Messages are processed before returning, so a caller can check at once what
// the move set off.
void moveTo(TPoint p) {
  SetCursorPos(p.X, p.Y);
  mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
  Application->ProcessMessages();
}

using FormsTest = ControlsTest;

// ---- modal forms ----

TEST_F(FormsTest, ShowModalRunsANestedLoopUntilAButtonSetsTheResult) {
  TForm* main = form(300, 200, 0, 0);
  main->Show();
  // Placed at x = 320, to the right of the 300 wide main form, so a click meant for the dialog
  // cannot land on the main form.
  TForm* dlg = form(200, 100, 320, 0);
  auto* target = make<TLogControl>(dlg, 0, 0, 50, 20);
  auto* ok = make<TLogControl>(dlg, 60, 0, 50, 20);
  ok->OnClick = [dlg](TObject*) { dlg->SetModalResult(mrOk); };
  bool mainDisabled = false;
  // The input comes from OnShow because ShowModal returns once a result is set; a click written
  // after the call would come too late to end the loop.
  dlg->OnShow = [&](TObject*) {
    PostMessage(target->Handle(), WM_APP + 1, 0, 0);
    SimulateClick(ok->ClientOrigin().X + 5, ok->ClientOrigin().Y + 5);
  };
  target->OnMouseDown = nullptr;
  // Sampled during the press, while the modal loop still runs. After ShowModal the main form is
  // enabled again, so the disabled state could not be seen from the lines below.
  ok->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    mainDisabled = !IsWindowEnabled(main->Handle());
  };
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(target->custom, (std::vector<UINT>{WM_APP + 1}));
  EXPECT_TRUE(mainDisabled);
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_FALSE(dlg->Visible());
  EXPECT_FALSE(dlg->FormState().Contains(fsModal));
  EXPECT_THROW(main->ShowModal(), EInvalidOperation);  // already visible
}

TEST_F(FormsTest, ModalFormClosedWithCaFreeIsFreedAfterTheLoop) {
  // Kept off the owned list: caFree makes the form free itself, and a second owner would delete it
  // twice.
  auto* dlg = new TForm(nullptr);
  dlg->SetBorderStyle(bsNone);
  dlg->SetBounds(0, 0, 100, 100);
  bool destroyed = false;
  dlg->OnDestroy = [&](TObject*) { destroyed = true; };
  dlg->OnShow = [&](TObject*) { PostMessage(dlg->Handle(), WM_CLOSE, 0, 0); };
  dlg->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  // Closing a modal form only asks it to end with mrCancel.
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  // The form outlives the return of ShowModal, so a caller can still read its fields. The freeing
  // waits for the next round of messages.
  EXPECT_FALSE(destroyed);
  Application->ProcessMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Screen->CustomFormCount(), 0);
}

TEST_F(FormsTest, CloseActsOnTheCloseAction) {
  // Each row pairs what the handlers answer with the state expected afterwards. In the last row
  // the query refuses, so caHide is not carried out and the form stays visible; with the same
  // action and a granted query, the first row ends hidden.
  struct Case {
    TCloseAction action;
    bool allow;
    bool visibleAfter;
    bool freed;
  } const cases[] = {
      {caHide, true, false, false},
      {caNone, true, true, false},
      {caFree, true, false, true},
      {caHide, false, true, false},
  };
  for (auto& c : cases) {
    auto* f = new TForm(nullptr);
    f->SetBorderStyle(bsNone);
    bool destroyed = false;
    f->OnDestroy = [&](TObject*) { destroyed = true; };
    f->OnCloseQuery = [&](TObject*, bool& can) { can = c.allow; };
    f->OnClose = [&](TObject*, TCloseAction& a) { a = c.action; };
    f->Show();
    // The close is handled within SendMessage, but a form closed with caFree goes later, so the
    // messages have to be processed before destroyed is checked.
    SendMessage(f->Handle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(destroyed, c.freed) << int(c.action);
    // After caFree the pointer f dangles. The flag set by OnDestroy decides whether the form may
    // still be touched and whether the test has to delete it.
    if (!destroyed) {
      EXPECT_EQ(f->Visible(), c.visibleAfter) << int(c.action);
      delete f;
    }
  }
}

TEST_F(FormsTest, FormEventsRunInOrder) {
  std::vector<String> events;
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  f->SetBorderStyle(bsNone);
  // Assigned after the constructor has returned and still expected to run, so the event is raised
  // later than construction, and ahead of the first OnShow.
  f->OnCreate = [&](TObject*) { events.push_back("create"); };
  f->OnShow = [&](TObject*) { events.push_back("show"); };
  f->OnActivate = [&](TObject*) { events.push_back("activate"); };
  f->OnDeactivate = [&](TObject*) { events.push_back("deactivate"); };
  f->OnHide = [&](TObject*) { events.push_back("hide"); };
  f->OnResize = [&](TObject*) { events.push_back("resize"); };
  f->Show();
  Application->ProcessMessages();
  TForm* other = form(50, 50, 400, 0);
  other->Show();
  // Moving the focus to the other form is what deactivates f. When f is hidden afterwards it is no
  // longer active, so no second deactivate is recorded.
  other->SetFocus();
  f->SetBounds(0, 0, 120, 80);
  f->Hide();
  EXPECT_EQ(events, (std::vector<String>{"create", "show", "activate", "deactivate", "resize", "hide"}));
  EXPECT_EQ(Screen->ActiveCustomForm(), other);
}

TEST_F(FormsTest, SettingTheStateAWindowIsInLeavesItInactive) {
  TForm* a = form(100, 100, 0, 0);
  TForm* b = form(100, 100, 200, 0);
  a->SetBorderStyle(bsSizeable);
  std::vector<String> events;
  a->OnActivate = [&](TObject*) { events.push_back("activate"); };
  a->Show();
  b->Show();
  b->SetFocus();
  // Drops the activation that a's own Show recorded, so what is left in the list can come from
  // SetWindowState alone.
  events.clear();
  // The window is in wsNormal already. Applying the state again by showing the window would
  // activate a and take the focus from b.
  a->SetWindowState(wsNormal);
  EXPECT_EQ(GetActiveWindow(), b->Handle());
  EXPECT_TRUE(events.empty());
  // A change still shows it so.
  a->SetWindowState(wsMaximized);
  EXPECT_TRUE(IsZoomed(a->Handle()));
  EXPECT_EQ(a->WindowState(), wsMaximized);
  a->SetWindowState(wsNormal);
  EXPECT_FALSE(IsZoomed(a->Handle()));
  EXPECT_EQ(a->WindowState(), wsNormal);
}

TEST_F(FormsTest, RunShowsTheMainFormAndEndsWhenItCloses) {
  // CreateForm makes the first form the main form, so the test needs an application that has none
  // yet.
  ASSERT_EQ(Application->MainForm(), nullptr);
  TForm* main = nullptr;
  Application->CreateForm(main);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Owner(), Application);
  EXPECT_EQ(Application->MainForm(), main);
  // A later form leaves the main form as it is, although it is created by the same call.
  TForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), main);
  bool shown = false;
  // The close is posted from inside the show because Run blocks until the main form has closed.
  main->OnShow = [&](TObject*) {
    shown = true;
    PostMessage(main->Handle(), WM_CLOSE, 0, 0);
  };
  Application->Run();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Application->Terminated());
  // Run leaves the application terminated. The flag lives on in the shared object, so it is put
  // back for the tests that follow.
  Application->SetTerminated(false);
  // Application owns both forms and outlives the test, so they are deleted here. Deleting the main
  // form also clears the pointer that MainForm returns.
  delete second;
  delete main;
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(FormsTest, ApplicationActivationFollowsItsWindows) {
  TForm* a = form(100, 100, 0, 0);
  TForm* b = form(100, 100, 200, 0);
  a->Show();
  b->Show();
  std::vector<String> events;
  Application->OnActivate = [&](TObject*) { events.push_back("activate"); };
  Application->OnDeactivate = [&](TObject*) { events.push_back("deactivate"); };
  // Every top-level hears of it; the application tells once.
  SendMessage(a->Handle(), WM_ACTIVATEAPP, FALSE, 0);
  SendMessage(b->Handle(), WM_ACTIVATEAPP, FALSE, 0);
  // The first message has already made the application inactive; the second finds nothing to
  // change, which is why two messages give one event.
  EXPECT_FALSE(Application->Active());
  SendMessage(a->Handle(), WM_ACTIVATEAPP, TRUE, 0);
  SendMessage(b->Handle(), WM_ACTIVATEAPP, TRUE, 0);
  // The handlers hold a reference to the local events vector and must be off the application
  // before the test ends.
  Application->OnActivate = nullptr;
  Application->OnDeactivate = nullptr;
  EXPECT_EQ(events, (std::vector<String>{"deactivate", "activate"}));
}

TEST_F(FormsTest, BorderStyleIconsAndFormStyleShapeTheWindow) {
  // has and hasNot are masks over the window style, exHas one over the extended style. The
  // bsDialog row asks for biMaximize and yet lists WS_MAXIMIZEBOX under hasNot: the border style
  // outweighs the icon.
  struct Case {
    TFormBorderStyle border;
    TBorderIcons icons;
    TFormStyle style;
    DWORD has, hasNot, exHas;
  } const cases[] = {
      {bsSizeable, {biSystemMenu, biMinimize, biMaximize}, fsNormal,
       WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_POPUP, 0},
      {bsSingle, {biSystemMenu}, fsNormal, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MAXIMIZEBOX, 0},
      {bsDialog, {biSystemMenu, biMaximize}, fsNormal, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MAXIMIZEBOX,
       WS_EX_DLGMODALFRAME},
      {bsToolWindow, {biSystemMenu}, fsStayOnTop, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW | WS_EX_TOPMOST},
      {bsNone, {biSystemMenu}, fsNormal, WS_POPUP, WS_CAPTION | WS_SYSMENU, 0},
  };
  TForm* f = form(200, 150, 10, 10);
  int shows = 0;
  f->OnShow = [&](TObject*) { ++shows; };
  f->Show();
  for (auto& c : cases) {
    f->SetBorderStyle(c.border);
    f->SetBorderIcons(c.icons);
    f->SetFormStyle(c.style);
    // Rebuilds the window so that it is made with the new settings. Its handle changes with that,
    // which is why Handle() is asked for again below instead of being kept from before the loop.
    f->RecreateWnd();
    DWORD style = DWORD(GetWindowLong(f->Handle(), GWL_STYLE));
    DWORD ex = DWORD(GetWindowLong(f->Handle(), GWL_EXSTYLE));
    EXPECT_EQ(style & c.has, c.has) << int(c.border);
    EXPECT_EQ(style & c.hasNot, 0u) << int(c.border);
    EXPECT_EQ(ex & c.exHas, c.exHas) << int(c.border);
    // The form was visible before its window was rebuilt, so the new window has to be visible as
    // well.
    EXPECT_TRUE(IsWindowVisible(f->Handle())) << int(c.border);
  }
  EXPECT_EQ(shows, 1);  // a new window is no new showing
}

// ---- forms inside controls ----

TEST_F(FormsTest, AFormCanBePutIntoAControlAndTakenOutAgain) {
  TForm* host = form(300, 200);
  auto* panel = make<TTestBox>(host, 10, 10, 200, 150);
  host->Show();
  auto* inner = new TForm(nullptr);
  owned.push_back(inner);
  inner->SetBorderStyle(bsSingle);
  auto* child = make<TLogControl>(inner, 5, 5, 30, 20);
  child->SetText("kept");
  inner->SetParent(panel);
  // The inner form then fills the panel: its bounds become 0, 0, 200, 150 whatever size it had
  // before.
  inner->SetAlign(alClient);
  inner->Show();
  ASSERT_TRUE(inner->HandleAllocated());
  EXPECT_EQ(GetParent(inner->Handle()), panel->Handle());
  EXPECT_TRUE(GetWindowLong(inner->Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(inner->BoundsRect(), (TRect{0, 0, 200, 150}));
  EXPECT_TRUE(IsWindowVisible(child->Handle()));
  // The search climbs past the inner form, since that has a parent itself, and ends at the
  // outermost one.
  EXPECT_EQ(GetParentForm(child), host);

  // The alignment goes first, then the parent, and the bounds are set last, once the form is a
  // top-level window and no panel decides its size.
  inner->SetAlign(alNone);
  inner->SetParent(nullptr);
  inner->SetBounds(50, 60, 200, 150);
  inner->Show();
  ASSERT_TRUE(inner->HandleAllocated());
  EXPECT_EQ(GetAncestor(inner->Handle(), GA_PARENT), nullptr);
  EXPECT_EQ(GetWindowLong(inner->Handle(), GWL_STYLE) & WS_CAPTION, LONG_PTR(WS_CAPTION));
  EXPECT_TRUE(IsWindowVisible(child->Handle()));
  // The child's window may be made anew when the form changes its parent; its text has to survive
  // that.
  EXPECT_EQ(child->GetText(), "kept");
  // With no parent above it, the inner form is the end of the climb again.
  EXPECT_EQ(GetParentForm(child), inner);
  EXPECT_EQ(panel->ControlCount(), 0);
}

// ---- many controls ----

TEST_F(FormsTest, ReferencesToFreedSiblingsAreClearedAmongHundredsOfControls) {
  TForm* f = form(300, 200);
  auto* menu = new TPopupMenu(f);
  auto* edit = make<TEdit>(f, 0, 0, 50, 20);
  std::vector<TPanel*> panels;
  // The remainders spread the panels over the form: panel 5 lies at 5, 5 and panel 250 at 0, 100.
  for (int i = 0; i < 300; i++) panels.push_back(make<TPanel>(f, i % 250, i % 150, 40, 30));
  // Controls placed long before they take a reference: the popup menu is a sibling they ask to hear of.
  panels[5]->SetPopupMenu(menu);
  panels[250]->SetPopupMenu(menu);
  auto* label = make<TLabel>(f, 0, 180, 40, 15);
  label->SetFocusControl(edit);
  // These come after the references were taken, so the notification has to reach its holders with
  // controls placed both before and after them.
  for (int i = 0; i < 50; i++) make<TPanel>(f, i, i, 10, 10);
  // The panels hold plain pointers to the menu. Unless they are told of its end, PopupMenu() would
  // return freed memory.
  delete menu;
  EXPECT_EQ(panels[5]->PopupMenu(), nullptr);
  EXPECT_EQ(panels[250]->PopupMenu(), nullptr);
  delete edit;
  EXPECT_EQ(label->FocusControl(), nullptr);

  // The form hears of the control it keeps active going.
  f->Show();
  auto* focus = make<TEdit>(f, 100, 100, 50, 20);
  f->SetActiveControl(focus);
  ASSERT_EQ(f->ActiveControl(), focus);
  // The same rule for the form's own reference: deleting the active control must leave null
  // behind, not a stale pointer.
  delete focus;
  EXPECT_EQ(f->ActiveControl(), nullptr);
}

TEST_F(FormsTest, AControlFindsItsFormAfterEveryMove) {
  TForm* a = form(300, 200);
  TForm* b = form(300, 200, 320, 0);
  auto* outer = make<TPanel>(a, 0, 0, 200, 150);
  auto* inner = new TPanel(a);  // the form keeps it when its parent goes
  inner->SetParent(outer);
  auto* leaf = make<TLogControl>(inner, 5, 5, 30, 20);
  auto* lone = new TPanel(nullptr);  // a tree of its own, then put into a form
  owned.push_back(lone);
  auto* loneChild = make<TPanel>(lone, 0, 0, 10, 10);
  auto* guest = new TForm(nullptr);  // a form put into another form's panel and taken out again
  owned.push_back(guest);
  auto* guestChild = make<TLogControl>(guest, 0, 0, 10, 10);
  // The steps run in order and each starts from the tree the one before it left, so they cannot be
  // reordered. "Its parent put back" expects b, for example, because outer was moved into b two
  // steps earlier.
  struct Step {
    const char* What;
    std::function<void()> Do;
    TControl* Control;
    TCustomForm* Form;
  };
  const Step steps[] = {
      {"where it was made", [] {}, leaf, a},
      {"its parent's parent moved to another form", [&] { outer->SetParent(b); }, leaf, b},
      {"its parent moved out of every form", [&] { inner->SetParent(nullptr); }, leaf, nullptr},
      {"its parent put back", [&] { inner->SetParent(outer); }, leaf, b},
      {"moved itself", [&] { leaf->SetParent(a); }, leaf, a},
      {"taken out", [&] { leaf->SetParent(nullptr); }, leaf, nullptr},
      {"in a tree of its own", [] {}, loneChild, nullptr},
      {"its tree put into a form", [&] { lone->SetParent(a); }, loneChild, a},
      {"in a form of its own", [] {}, guestChild, guest},
      {"its form put into another form", [&] { guest->SetParent(inner); }, guestChild, b},
      {"its form taken out again", [&] { guest->SetParent(nullptr); }, guestChild, guest},
      {"its old form freed", [&] {
         ASSERT_EQ(GetParentForm(inner), b);
         // inner is taken out of b's tree before b is disposed of, so the answer afterwards must
         // be null and not the form it found a moment ago.
         inner->SetParent(nullptr);
         dispose(b);
       }, inner, nullptr},
  };
  for (const Step& step : steps) {
    step.Do();
    // A form remembered from an earlier step would show up here, because the moves are mostly made
    // on a control above the one that is asked.
    EXPECT_EQ(GetParentForm(step.Control), step.Form) << step.What;
    // Asked twice: the second answer comes from what the first found.
    EXPECT_EQ(GetParentForm(step.Control), step.Form) << step.What;
  }
  // Having no form must not stick either: once it has a parent again, the control finds the new
  // form.
  inner->SetParent(a);
  EXPECT_EQ(GetParentForm(inner), a);
}

// ---- screen ----

TEST_F(FormsTest, ScreenKnowsFormsAndDataModulesInCreationOrder) {
  TForm* a = form();
  // A plain TCustomForm counts among the CustomForms but not among the Forms, which hold TForm and
  // its descendants. That is why the counts below are 3 and 2, and why Forms(1) is b.
  auto* c = new TCustomForm(nullptr);
  owned.push_back(c);
  TForm* b = form();
  ASSERT_EQ(Screen->CustomFormCount(), 3);
  EXPECT_EQ(Screen->CustomForms(0), a);
  EXPECT_EQ(Screen->CustomForms(1), c);
  ASSERT_EQ(Screen->FormCount(), 2);
  EXPECT_EQ(Screen->Forms(0), a);
  EXPECT_EQ(Screen->Forms(1), b);
  auto* m1 = new TDataModule(nullptr);
  auto* m2 = new TDataModule(nullptr);
  m1->SetName("Module1");
  ASSERT_EQ(Screen->DataModuleCount(), 2);
  EXPECT_EQ(Screen->DataModules(1), m2);
  // Found although the case differs from the name that was set.
  EXPECT_EQ(FindGlobalComponent("module1"), m1);
  delete m1;
  EXPECT_EQ(Screen->DataModuleCount(), 1);
  delete m2;
  delete b;
  // b was the last form put on the list, so popping one entry removes the pointer just deleted and
  // keeps the fixture from freeing it again.
  owned.pop_back();
  EXPECT_EQ(Screen->FormCount(), 1);
}

TEST_F(FormsTest, ScreenCursorsByNumber) {
  EXPECT_EQ(Screen->Cursors(crHourGlass), LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(Screen->Cursors(crIBeam), LoadCursor(nullptr, IDC_IBEAM));
  EXPECT_EQ(Screen->Cursors(crDefault), LoadCursor(nullptr, IDC_ARROW));
  // The class library's own cursors are drawn by us: each distinct, none a standard one.
  std::vector<HCURSOR> own;
  for (TCursor c : {crDrag, crNoDrop, crMultiDrag, crHSplit, crVSplit, crSQLWait}) {
    HCURSOR h = Screen->Cursors(c);
    ASSERT_NE(h, nullptr);
    // A result of 0 means the handle belongs to no standard cursor, so a fallback to the arrow
    // would be noticed here.
    EXPECT_EQ(GetStandardCursorId(h), 0) << c;
    for (HCURSOR o : own) EXPECT_NE(h, o) << c;
    own.push_back(h);
  }
  Screen->SetCursor(crSQLWait);
  // The new cursor shows at once, without waiting for the mouse to move.
  EXPECT_EQ(GetCursor(), Screen->Cursors(crSQLWait));
  Screen->SetCursor(crDefault);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(CursorToString(crSQLWait), "crSQLWait");
  EXPECT_EQ(StringToCursor("crHourGlass"), crHourGlass);
  EXPECT_GT(Screen->Fonts()->Count(), 0);
  EXPECT_EQ(Screen->Width(), GetSystemMetrics(SM_CXSCREEN));
}

// ---- hints ----

TEST_F(FormsTest, HintShowsAfterHintPauseAndHidesAfterHintHidePause) {
  // With the manual clock the pauses below are measured in the time given to RunMessagesFor, not
  // in how fast the machine runs.
  SetManualClock(true);
  TForm* f = form(300, 200, 0, 0);
  auto* a = make<TLogControl>(f, 10, 10, 50, 50);
  auto* b = make<TLogControl>(f, 100, 10, 50, 50);
  // Set on the form alone; a and b show hints because they take the setting over from it.
  f->SetShowHint(true);
  // The bar splits the hint: the part before it goes into the hint window, the part after it into
  // Application->Hint().
  a->SetHint("Short A|Long A");
  b->SetHint("Short B");
  f->Show();
  Application->HintPause = 500;
  Application->HintShortPause = 50;
  Application->HintHidePause = 2500;
  auto shown = [] {
    THintWindow* h = Application->HintWindow();
    return h && h->HandleAllocated() && IsWindowVisible(h->Handle());
  };
  moveTo(a->ClientToScreen({5, 5}));
  // The long part is available as soon as the pointer enters, before any pause has passed.
  EXPECT_EQ(Application->Hint(), "Long A");
  // 490 is just short of the HintPause of 500; the 20 that follow bring the total to 510 and past
  // it.
  RunMessagesFor(490);
  EXPECT_FALSE(shown());
  RunMessagesFor(20);
  ASSERT_TRUE(shown());
  EXPECT_EQ(Application->HintWindow()->GetText(), "Short A");
  // Saves a picture of the screen for viewing when the variable names a directory; the checks do
  // not depend on it.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(dir) + "/hint.png").c_str());
  TRect hr;
  GetWindowRect(Application->HintWindow()->Handle(), &hr);
  // The window opens below the pointer, so it does not cover the spot being pointed at.
  EXPECT_GT(hr.Top, a->ClientToScreen({5, 5}).Y);

  // Moving within the control keeps it; to another one, the short pause.
  moveTo(a->ClientToScreen({6, 6}));
  EXPECT_TRUE(shown());
  moveTo(b->ClientToScreen({5, 5}));
  EXPECT_FALSE(shown());
  // 60 is enough for the HintShortPause of 50 but far below the full 500, so the hint proves that
  // the short pause was used.
  RunMessagesFor(60);
  ASSERT_TRUE(shown());
  EXPECT_EQ(Application->HintWindow()->GetText(), "Short B");
  // 2510 passes the HintHidePause of 2500 while the pointer rests on the control.
  RunMessagesFor(2510);
  EXPECT_FALSE(shown());

  // Without ShowHint nothing shows; CancelHint stops a pending one.
  moveTo(a->ClientToScreen({5, 5}));
  Application->CancelHint();
  // 600 is longer than both pauses, so a hint that was still pending would have shown by now.
  RunMessagesFor(600);
  EXPECT_FALSE(shown());
  // The control's own setting overrides the one it took from the form.
  a->SetShowHint(false);
  moveTo(a->ClientToScreen({7, 7}));
  RunMessagesFor(600);
  EXPECT_FALSE(shown());

  // A press cancels a pending hint also before any hint window exists (else a
  // button that opens a dialog gets its hint drawn over the dialog).
  a->SetShowHint(true);
  delete Application->HintWindow();
  ASSERT_EQ(Application->HintWindow(), nullptr);
  // The pointer goes to the other control first, so that the click enters a anew and starts a
  // fresh hint for its press to cancel.
  moveTo(b->ClientToScreen({5, 5}));
  TPoint at = a->ClientToScreen({8, 8});
  SimulateClick(at.X, at.Y);
  Application->ProcessMessages();
  RunMessagesFor(600);
  EXPECT_FALSE(shown());
}

// ---- timer ----

TEST_F(FormsTest, TimerFiresEveryIntervalWhileEnabled) {
  SetManualClock(true);
  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(100);
  timer.SetOnTimer([&](TObject*) { ++ticks; });
  // In 350 the interval of 100 runs out at 100, 200 and 300, which gives three ticks.
  RunMessagesFor(350);
  EXPECT_EQ(ticks, 3);
  timer.SetEnabled(false);
  RunMessagesFor(300);
  EXPECT_EQ(ticks, 3);
  // Enabled again but with an interval of 0: such a timer does not fire, so the count stays at 3.
  timer.SetEnabled(true);
  timer.SetInterval(0);
  RunMessagesFor(300);
  EXPECT_EQ(ticks, 3);
}

// ---- threads ----

TEST_F(FormsTest, TheMessageLoopRunsWhatAThreadSynchronizes) {
  // The worker's function runs on the main thread inside HandleMessage, so the loop below can read
  // the flag without a lock.
  bool ran = false;  // written on the main thread only
  DWORD ranIn = 0;
  std::thread worker([&] {
    TThread::Synchronize(nullptr, [&] {
      ran = true;
      ranIn = GetCurrentThreadId();
    });
  });
  // The loop sleeps in WaitMessage until the thread's request wakes it.
  while (!ran) Application->HandleMessage();
  // Joined after the loop has run the request. Joining earlier would deadlock: the worker waits
  // for the main thread, which would be waiting for the worker.
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranIn, MainThreadID());
}

// ---- exceptions ----

TEST_F(FormsTest, AnExceptionInAHandlerShowsAMessageBox) {
  TForm* f = form();
  auto* c = make<TLogControl>(f, 0, 0, 50, 50);
  // The exception must not travel out through SendMessage into the test; it is caught on the way
  // and turned into a message box.
  c->OnClick = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
  f->Show();
  Application->SetTitle("Veltrane");
  std::vector<String> seen;
  // Takes the place of the box, so nothing waits for a user. Caption and text are joined into one
  // string to be checked together.
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    seen.push_back(r.Caption + ": " + r.Text);
    return mrOk;
  });
  SendMessage(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessage(c->Handle(), WM_LBUTTONUP, 0, 0);
  SetMessageBoxHook(nullptr);
  // The caption is the application's title, and the text has gained a full stop that the
  // exception's message did not have.
  EXPECT_EQ(seen, (std::vector<String>{"Veltrane: 'x' is not a valid integer value."}));
  // A silent exception stays silent; OnException takes the others.
  c->OnClick = [](TObject*) { Abort(); };
  SendMessage(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessage(c->Handle(), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(seen.size(), 1u);
}

// A modal form whose close query fails (its save could not be written) stays up with the error shown
// as any other; the next close that succeeds ends it.
TEST_F(FormsTest, AModalFormWhoseCloseQueryRaisesStaysOpenAndShowsTheError) {
  TForm* dlg = form(200, 100, 0, 0);
  int queries = 0;
  // The first query raises and the second leaves the answer as it was passed in, which allows the
  // close.
  dlg->OnCloseQuery = [&](TObject*, bool&) {
    if (++queries == 1) throw EFCreateError("Cannot create file \"/tmp/x/r.frf\". Not a directory");
  };
  // Both closes are queued up front: the first meets the error, and the second arrives once the
  // box is answered and ends the loop with mrCancel.
  dlg->OnShow = [&](TObject*) {
    PostMessage(dlg->Handle(), WM_CLOSE, 0, 0);
    PostMessage(dlg->Handle(), WM_CLOSE, 0, 0);
  };
  Application->SetTitle("Veltrane");
  std::vector<String> seen;
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    // Looks at the dialog while the error is being shown. The suffix appears if the form is still
    // visible and modal at that moment, not merely after the fact.
    seen.push_back(r.Caption + ": " + r.Text + (dlg->Visible() && dlg->FormState().Contains(fsModal) ? " (open)" : ""));
    return mrOk;
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(seen, (std::vector<String>{"Veltrane: Cannot create file \"/tmp/x/r.frf\". Not a directory. (open)"}));
  EXPECT_EQ(queries, 2);
  EXPECT_FALSE(dlg->Visible());
}

// ---- the modal-form hook of tests ----

// A dialog as the program writes them: OK reads the edit in OnClose, and a
// close may be refused while the edit is empty.
class TfrmAsk : public TForm {
  DECLARE_CLASS(TfrmAsk, TForm)
  explicit TfrmAsk(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsNone);
    SetBounds(0, 0, 200, 100);
    Edit1 = new TEdit(this);
    Edit1->SetParent(this);
    OK = new TButton(this);
    OK->SetParent(this);
    OK->SetBounds(10, 40, 60, 24);
    OK->SetModalResult(mrOk);
    // Keeps the edit's text at each show, so the number of entries tells how often the form was
    // shown.
    OnShow = [this](TObject*) { shows.push_back(Edit1->Text()); };
    // Refuses one combination, mrOk with an empty edit. Closing with another result goes through
    // whatever the edit holds.
    OnCloseQuery = [this](TObject*, bool& canClose) {
      ++queries;
      canClose = !(ModalResult() == mrOk && Edit1->Text().empty());
    };
    // Stores the text on mrOk alone, so a cancelled dialog keeps the Answer of an earlier run.
    OnClose = [this](TObject*, TCloseAction&) {
      if (ModalResult() == mrOk) Answer = Edit1->Text();
    };
  }
  TEdit* Edit1;
  TButton* OK;
  String Answer;
  std::vector<String> shows;
  int queries = 0;
};
IMPLEMENT_CLASS(TfrmAsk, p) {}

// Adds nothing to its base. It gives the hook lookup a class without a hook of its own, whose
// parent class has one.
class TfrmAskMore : public TfrmAsk {
  DECLARE_CLASS(TfrmAskMore, TfrmAsk)
  explicit TfrmAskMore(TComponent* owner) : TfrmAsk(owner) {}
};
IMPLEMENT_CLASS(TfrmAskMore, p) {}

class ModalFormHookTest : public FormsTest {
protected:
  // Hooks are kept by class name outside the fixture and hold references to a test's local
  // variables, so a hook left behind would be called with dead ones. They are removed before the
  // base fixture does its own tidying.
  void TearDown() override {
    for (const char* name : {"TfrmAsk", "TfrmAskMore", "TForm"}) SetModalFormHook(name, nullptr);
    FormsTest::TearDown();
  }
  // Makes a form without an owner and puts it on the owned list, so the fixture frees it even when
  // a check fails.
  template <class T>
  T* dialog() {
    auto* f = new T(nullptr);
    owned.push_back(f);
    return f;
  }
};

TEST_F(ModalFormHookTest, AHookFillsTheFormAndPressesAButtonWithoutAUser) {
  RegisterStandardControls();
  TfrmAsk* f = dialog<TfrmAsk>();
  f->Edit1->SetText("start");
  bool shownWhenAsked = false;
  // Called from inside ShowModal once the form is up, in place of a user. The class given as
  // template argument decides which forms it answers for and the type it receives.
  SetModalFormHook<TfrmAsk>([&](TfrmAsk* d) {
    // The form must be visible and modal, and OnShow must have run once, before the hook is asked;
    // otherwise a hook could fill in fields that OnShow then overwrites.
    shownWhenAsked = d->Visible() && d->FormState().Contains(fsModal) && d->shows.size() == 1;
    d->Edit1->SetText("SCOTT");
    // The button carries mrOk as its modal result, so clicking it sets the form's result. The
    // mrNone returned next adds none and lets the click's result stand.
    d->OK->Click();
    return mrNone;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_TRUE(shownWhenAsked);
  EXPECT_EQ(f->Answer, "SCOTT");  // OnClose ran as after a real click
  EXPECT_FALSE(f->Visible());
  EXPECT_FALSE(f->FormState().Contains(fsModal));

  // A returned result closes the same way.
  SetModalFormHook("TFRMASK", [](TCustomForm*) { return mrCancel; });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  // The text still comes from the first run, as OnClose stores nothing on mrCancel.
  EXPECT_EQ(f->Answer, "SCOTT");
}

TEST_F(ModalFormHookTest, ARefusedCloseAsksTheHookAgain) {
  RegisterStandardControls();
  TfrmAsk* f = dialog<TfrmAsk>();
  int asked = 0;
  SetModalFormHook<TfrmAsk>([&](TfrmAsk* d) {
    // The first answer leaves the edit empty, which the form refuses.
    if (++asked == 2) d->Edit1->SetText("TIGER");
    return mrOk;
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
  // One query for each answer: the refused one and the accepted one.
  EXPECT_EQ(f->queries, 2);
  EXPECT_EQ(f->Answer, "TIGER");

  // An answer refused for ever ends as Cancel instead of hanging.
  f->Edit1->SetText("");
  asked = 0;
  SetModalFormHook<TfrmAsk>([&](TfrmAsk*) { ++asked; return mrOk; });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  // ShowModal gives up after asking 20 times, so a hook that keeps giving a refused answer fails
  // its test instead of stopping it.
  EXPECT_EQ(asked, 20);
}

TEST_F(ModalFormHookTest, TheNearestClassWithAHookAnswersAndMrNoneLetsTheFormRun) {
  RegisterStandardControls();
  std::vector<String> answeredBy;
  // A hook for the base class would fit each form here, so the order in answeredBy shows which one
  // was chosen.
  SetModalFormHook("TForm", [&](TCustomForm*) { answeredBy.push_back("TForm"); return mrAbort; });
  SetModalFormHook<TfrmAsk>([&](TfrmAsk*) { answeredBy.push_back("TfrmAsk"); return mrYes; });
  // TfrmAskMore has no hook, so the search goes up to TfrmAsk and stops there; the TForm hook is
  // not asked as well.
  EXPECT_EQ(dialog<TfrmAskMore>()->ShowModal(), mrYes);
  EXPECT_EQ(form()->ShowModal(), mrAbort);
  EXPECT_EQ(answeredBy, (std::vector<String>{"TfrmAsk", "TForm"}));

  // Removing the hook hands back the one installed; mrNone runs the loop,
  // which a posted close then ends.
  EXPECT_TRUE(SetModalFormHook("TfrmAsk", nullptr) != nullptr);
  EXPECT_FALSE(SetModalFormHook("TfrmAsk", nullptr));
  SetModalFormHook("TForm", [&](TCustomForm* d) {
    PostMessage(d->Handle(), WM_CLOSE, 0, 0);
    return mrNone;
  });
  // With its own hook gone, TfrmAsk falls through to the one for TForm. That returns mrNone, and
  // the posted WM_CLOSE ends the loop as a cancel.
  EXPECT_EQ(dialog<TfrmAsk>()->ShowModal(), mrCancel);
}

// ---- form descriptions ----

class TfrmDescribed : public TForm {
  DECLARE_CLASS(TfrmDescribed, TForm)
  explicit TfrmDescribed(TComponent* owner) : TForm(owner) {}
  // Filled by the reader when it meets a component of that name; null until then.
  TTestBox* Box1 = nullptr;
  TLogControl* Log1 = nullptr;
  int created = 0, clicked = 0;
  void FormCreate(TObject*) { ++created; }
  void Log1Click(TObject*) { ++clicked; }
};
// Ties the names used in a description to members of the class. The reader needs them to set the
// pointers and to connect events, and the writer to turn a handler back into its name.
IMPLEMENT_CLASS(TfrmDescribed, p) {
  p.Field("Box1", &TfrmDescribed::Box1);
  p.Field("Log1", &TfrmDescribed::Log1);
  p.Method("FormCreate", &TfrmDescribed::FormCreate);
  p.Method("Log1Click", &TfrmDescribed::Log1Click);
}

TEST_F(FormsTest, FormDescriptionsCreateControlsWithPropertiesAndEvents) {
  const char* text =
      "object frmDescribed: TfrmDescribed\n"
      "  Left = 10\n  Top = 20\n  Width = 300\n  Height = 200\n"
      "  BorderStyle = bsNone\n  Caption = 'Described'\n  Color = clTeal\n"
      "  OnCreate = FormCreate\n"
      "  object Box1: TTestBox\n"
      "    Left = 0\n    Top = 0\n    Width = 100\n    Height = 40\n    Align = alTop\n"
      "    object Log1: TLogControl\n"
      "      Left = 5\n      Top = 6\n      Width = 30\n      Height = 20\n"
      "      Cursor = crHandPoint\n      Hint = 'tip'\n      TabOrder = 0\n"
      "      OnClick = Log1Click\n"
      "    end\n"
      "  end\n"
      "  object Timer1: TTimer\n"
      "    Interval = 250\n"
      "    Left = 8\n"
      "    Top = 8\n"
      "  end\n"
      "end\n";
  auto* f = new TfrmDescribed(nullptr);
  owned.push_back(f);
  // Reads into the form that exists already, so its fields and handlers are the ones connected.
  StringToComponent(text, f);
  ASSERT_NE(f->Box1, nullptr);
  ASSERT_NE(f->Log1, nullptr);
  EXPECT_EQ(f->Box1->Parent(), f);
  EXPECT_EQ(f->Log1->Parent(), f->Box1);
  // alTop stretches the box over the form's width: the 100 in the text becomes 300, while the
  // height of 40 is kept.
  EXPECT_EQ(f->Box1->BoundsRect(), (TRect{0, 0, 300, 40}));
  // Left and top plus size: 5 + 30 = 35 and 6 + 20 = 26.
  EXPECT_EQ(f->Log1->BoundsRect(), (TRect{5, 6, 35, 26}));
  EXPECT_EQ(f->Log1->Cursor(), crHandPoint);
  // The text gives the control no colour; it comes from the form through the box between them.
  EXPECT_EQ(f->Log1->Color(), clTeal);
  EXPECT_EQ(f->GetText(), "Described");
  // OnCreate ran once the description was read, before anyone shows the form.
  EXPECT_EQ(f->created, 1);
  f->Show();
  EXPECT_EQ(f->created, 1);
  // A press and a release on the control make up the click that must reach the handler named in
  // the text.
  SendMessage(f->Log1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessage(f->Log1->Handle(), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(f->clicked, 1);

  String written = ComponentToString(f);
  EXPECT_NE(written.find("object Log1: TLogControl"), String::npos);
  EXPECT_NE(written.find("Align = alTop"), String::npos);
  EXPECT_NE(written.find("Cursor = crHandPoint"), String::npos);
  EXPECT_NE(written.find("OnClick = Log1Click"), String::npos);
  // The class has no field for the timer, so it is looked up by name among the form's components.
  auto* timer = dynamic_cast<TTimer*>(f->FindComponent("Timer1"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 250u);
  EXPECT_NE(written.find("object Timer1: TTimer"), String::npos);
  EXPECT_NE(written.find("Interval = 250"), String::npos);
  // The search starts at Box1 to skip the form's own colour, which stands earlier in the text and
  // is stored.
  EXPECT_EQ(written.find("Color = clTeal", written.find("object Box1")), String::npos);  // inherited colour not stored
}

TEST_F(FormsTest, AControlReadInsideAParentThatFailsIsFreedOnceWithIt) {
  // The button is read whole; then its panel fails, and freeing the panel takes the button with it.
  const char* text =
      "object F: TForm\n"
      "  object P: TPanel\n"
      "    object B: TButton\n"
      "    end\n"
      "    x\n"
      "  end\n"
      "end\n";
  try {
    // The pointer would free the component if reading succeeded; as it must raise, the line after
    // it reports a failure.
    std::unique_ptr<TComponent> c(StringToComponent(text));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("on line 5"), String::npos) << e.Message();
  }
  // The second reading goes into a form that exists. The form survives the failure but must not
  // keep the half-read panel or its button, either as components or as controls.
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  EXPECT_THROW(StringToComponent(text, f), Exception);
  EXPECT_EQ(f->ComponentCount(), 0);
  EXPECT_EQ(f->ControlCount(), 0);
}

// ---- hooks on the application's window ----

TEST_F(FormsTest, MainWindowHooksSeeTheApplicationsMessagesUntilRemoved) {
  struct Listener : TObject {
    std::vector<UINT> seen;
    bool swallow = false;
    // Notes each message and lets it pass by returning false; with swallow set it supplies a
    // result and returns true, which ends the handling.
    bool Hook(TMessage& m) {
      seen.push_back(m.Msg);
      if (!swallow) return false;
      m.Result = 42;
      return true;
    }
  } a, b;
  TWindowHook hookA(&a, &Listener::Hook), hookB(&b, &Listener::Hook);
  Application->HookMainWindow(hookA);
  // Had the hook been added twice, a.seen would hold two entries after the single message below.
  Application->HookMainWindow(hookA);  // held once
  Application->HookMainWindow(hookB);
  HWND app = Application->Handle();
  SendMessage(app, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(a.seen, std::vector<UINT>{WM_ACTIVATEAPP});
  EXPECT_EQ(b.seen, std::vector<UINT>{WM_ACTIVATEAPP});
  // A hook that answers true keeps the message from the later hooks and the window.
  a.swallow = true;
  // 42 is the result the hook stored, so it is also what the sender gets back; b still counts one
  // message.
  EXPECT_EQ(SendMessage(app, WM_APP + 7, 0, 0), 42);
  EXPECT_EQ(b.seen.size(), 1u);
  Application->UnhookMainWindow(hookA);
  Application->UnhookMainWindow(hookB);
  SendMessage(app, WM_ACTIVATEAPP, TRUE, 0);
  // The two entries are the first WM_ACTIVATEAPP and the swallowed message; the one sent after
  // unhooking is not among them.
  EXPECT_EQ(a.seen.size(), 2u);
  EXPECT_EQ(b.seen.size(), 1u);
}

// A box that hands the focus to its first child when it is entered.
class TForwardingBox : public TTestBox {
public:
  explicit TForwardingBox(TComponent* owner) : TTestBox(owner) {}
  TWinControl* inner = nullptr;
  int enters = 0;
  // Passes the focus on before the base class sees the message. The focus test keeps the box from
  // focusing a child that has the focus already, as when the child was clicked directly.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_ENTER) {
      ++enters;
      if (inner && GetFocus() != inner->Handle()) inner->SetFocus();
    }
    TTestBox::Dispatch(m);
  }
};

TEST_F(FormsTest, AControlThatPassesTheFocusOnWhenEnteredEndsWithItsChildFocused) {
  TForm* f = form(300, 200);
  auto* other = make<TLogControl>(f, 200, 0, 50, 20);
  auto* box = make<TForwardingBox>(f, 0, 0, 100, 100);
  auto* inner = make<TLogControl>(box, 10, 10, 50, 20);
  box->inner = inner;
  f->Show();
  other->SetFocus();
  SetFocus(box->Handle());  // the window system focuses the box itself
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), inner->Handle());
  EXPECT_EQ(f->ActiveControl(), inner);
  // The focus going from the box to its own child is not another entry, so passing it on must not
  // raise CM_ENTER again.
  EXPECT_EQ(box->enters, 1);
  other->SetFocus();
  // The form still follows later moves of the focus once it has been passed on.
  EXPECT_EQ(f->ActiveControl(), other);
}

// The active control of a description, named before its control is read, is
// the focused one when the form shows; set in code before the show, too.
TEST_F(FormsTest, AnActiveControlSetBeforeTheShowIsFocusedWhenTheFormShows) {
  const char* text =
      "object Form1: TForm\n"
      "  BorderStyle = bsNone\n  Width = 200\n  Height = 100\n"
      "  ActiveControl = Second\n"
      "  object First: TEdit\n    Left = 4\n    Top = 4\n  end\n"
      "  object Second: TEdit\n    Left = 4\n    Top = 40\n  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* second = dynamic_cast<TEdit*>(f->FindComponent("Second"));
  ASSERT_NE(second, nullptr);
  // The name is resolved once the control has been read, though it stands in the text before the
  // control does.
  EXPECT_EQ(f->ActiveControl(), second);
  f->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(second->Focused());
  TForm* g = form(200, 100);
  // A second place the focus could go, so finding it on the later edit shows that the form kept to
  // the choice made in code.
  make<TEdit>(g, 4, 4, 100, 21);
  auto* late = make<TEdit>(g, 4, 40, 100, 21);
  g->SetActiveControl(late);
  g->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(late->Focused());
}

// ---- a window moved, maximised and restored ----

// Clicks at the screen points where a day, a list item, a cell and a dropped-down
// item show select them wherever the window went: moved or sized by the desktop,
// maximised and restored by its caption or by the desktop. The points are the
// window's new place plus where each target lies in it.
TEST_F(FormsTest, ClicksHitWhatShowsThereAfterTheWindowIsMovedMaximisedOrRestored) {
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  f->SetBounds(100, 80, 430, 320);
  auto* cal = make<TMonthCalendar>(f, 8, 8, 198, 160);
  auto* list = make<TListBox>(f, 220, 8, 90, 130);
  auto* grid = make<TStringGrid>(f, 8, 180, 200, 100);
  auto* combo = make<TComboBox>(f, 320, 8, 90, 21);
  for (const char* item : {"a", "b", "c", "d", "e", "f", "g"}) {
    list->Items()->Add(item);
    combo->Items()->Add(item);
  }
  grid->SetDefaultColWidth(40);
  grid->SetDefaultRowHeight(18);
  f->Show();
  Application->ProcessMessages();
  // Both days lie in the same month, so the page that shows the 14th also has the 24th to click.
  const TDateTime shown = EncodeDate(2026, 9, 14), picked = EncodeDate(2026, 9, 24);
  cal->SetDate(shown);
  HWND h = f->Handle();
  TRect start;
  GetWindowRect(h, &start);
  // Each target's place in the form's client, found once.
  TPoint day{-1, -1};
  // Asks the calendar itself what lies at points two pixels apart until one is the wanted day, so
  // the test needs no knowledge of its layout. A negative X means not found yet and also ends both
  // loops once it is set.
  for (int y = 0; y < cal->Height() && day.X < 0; y += 2)
    for (int x = 0; x < cal->Width() && day.X < 0; x += 2) {
      MCHITTESTINFO info;
      info.pt = {x, y};
      SendMessage(cal->Handle(), MCM_HITTEST, 0, LPARAM(&info));
      // The first hit is at the edge of the day's cell; four pixels further right and down moves
      // the point inside it.
      if (info.uHit == MCHT_CALENDARDATE && SameDate(SystemTimeToDateTime(info.st), picked)) day = {x + 4, y + 4};
    }
  ASSERT_GE(day.X, 0);
  // Turns a point in a control into one in the form's client by taking away the client's origin,
  // so the result stays valid wherever the window goes.
  auto inForm = [&](TControl* c, TPoint p) {
    TPoint s = c->ClientToScreen(p), o = f->ClientOrigin();
    return TPoint{s.X - o.X, s.Y - o.Y};
  };
  const TPoint dayAt = inForm(cal, day);
  const TRect item = list->ItemRect(5);
  const TPoint itemAt = inForm(list, {item.Left + 10, (item.Top + item.Bottom) / 2});
  const TRect cell = grid->CellRect(2, 3);
  const TPoint cellAt = inForm(grid, {(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
  // A point in the dropped-down list, below the box: the full height, two items, half an item and
  // two pixels. If the box were 21 high and the items 16, that is 21 + 32 + 8 + 2 = 63, in the
  // middle of item 2.
  const TPoint comboAt = inForm(combo, {10, combo->Height() + combo->ItemHeight() * 2 + combo->ItemHeight() / 2 + 2});

  const TRect work = GetWorkArea();
  // The stages build on each other. Both restores expect 300, 200 because the second stage moved
  // the window there and maximising must not overwrite that place.
  struct Stage {
    const char* name;
    std::function<void()> go;
    TPoint place;  // where the window shows afterwards
  };
  const std::vector<Stage> stages{
      {"as shown", [] {}, start.TopLeft()},
      {"moved by the desktop", [&] { winpriv::deviceMoved(h, Bounds(300, 200, start.Width(), start.Height())); },
       {300, 200}},
      {"maximised", [&] { SendMessage(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }, work.TopLeft()},
      {"restored", [&] { SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0); }, {300, 200}},
      {"maximised by the desktop",
       [&] {
         // The desktop tells of the new state and then of the new place, both without a command
         // from the window itself.
         winpriv::deviceMaximized(h, true);
         winpriv::deviceMoved(h, work);
       },
       work.TopLeft()},
      {"restored by its caption", [&] { SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0); }, {300, 200}},
      {"sized by the desktop", [&] { winpriv::deviceMoved(h, Bounds(40, 30, 600, 500)); }, {40, 30}},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    stage.go();
    Application->ProcessMessages();
    TRect now;
    GetWindowRect(h, &now);
    // Stops here if the window is elsewhere, as the clicks below are worked out from the expected
    // place.
    ASSERT_EQ(now.TopLeft(), stage.place);
    // The client lies in the window as the frame of its state puts it.
    const TPoint client = f->ClientOrigin();
    // The expected place plus the frame's width and caption height. With the window at 300, 200
    // and a client 4 right and 23 down from its corner, clicks start from 304, 223.
    const TPoint origin{stage.place.X + client.X - now.Left, stage.place.Y + client.Y - now.Top};
    auto clickAt = [&](TPoint p) {
      cctest::press({origin.X + p.X, origin.Y + p.Y}, true);
      cctest::press({origin.X + p.X, origin.Y + p.Y}, false);
    };
    // Sets the selections to something other than the targets. Without this a click that missed
    // would still pass on what the stage before had selected.
    cal->SetDate(shown);
    list->SetItemIndex(-1);
    grid->SetCol(1);
    grid->SetRow(1);
    combo->SetItemIndex(-1);
    clickAt(dayAt);
    EXPECT_TRUE(SameDate(cal->Date(), picked)) << DateToStr(cal->Date());
    clickAt(itemAt);
    EXPECT_EQ(list->ItemIndex(), 5);
    clickAt(cellAt);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 3);
    // The list must be open before the click, since the point lies below the box. Choosing an item
    // closes it again, which is checked last.
    combo->SetDroppedDown(true);
    Application->ProcessMessages();
    clickAt(comboAt);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_FALSE(combo->DroppedDown());
  }
  // Restored after the desktop maximised it, the window went back to where it was before.
  EXPECT_FALSE(IsZoomed(h));
}

}  // namespace
