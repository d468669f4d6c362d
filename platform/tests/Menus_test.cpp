#include "platform/Menus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/Streaming.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/MenuTestKit.h"

namespace {

void press(BYTE vk, char ch = 0) {
  SimulateKey(vk, true, ch);
  SimulateKey(vk, false, ch);
}

void withKey(BYTE modifier, const std::function<void()>& inner) {
  SimulateKey(modifier, true);
  inner();
  SimulateKey(modifier, false);
}

using menutest::whenOpen;

TPoint center(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

class MenusTest : public ControlsTest {
protected:
  void TearDown() override {
    menutest::cancelWhenOpen();
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) delete *it;
    menus.clear();
    ControlsTest::TearDown();
  }
  // A menu item with a caption, added to parent and counting its clicks in clicks[caption].
  TMenuItem* item(TMenuItem* parent, const String& caption, TShortCut sc = 0) {
    auto* i = new TMenuItem(nullptr);
    i->SetCaption(caption);
    i->SetShortCut(sc);
    i->OnClick = [this, caption](TObject*) { clicked.push_back(caption); };
    parent->Add(i);
    return i;
  }
  template <class M>
  M* menu() {
    auto* m = new M(nullptr);
    menus.push_back(m);
    return m;
  }
  std::vector<TComponent*> menus;
  std::vector<String> clicked;
};

// ---- shortcuts and captions ----

TEST(MenuShortCuts, TextAndKeysConvertBothWays) {
  struct Case {
    TShortCut sc;
    const char* text;
  } cases[] = {
      {ShortCut('S', {ssCtrl}), "Ctrl+S"},
      {ShortCut(VK_DELETE, {ssShift}), "Shift+Del"},
      {ShortCut(VK_F5, {}), "F5"},
      {ShortCut(VK_INSERT, {ssCtrl}), "Ctrl+Ins"},
      {ShortCut('A', {ssShift, ssCtrl, ssAlt}), "Shift+Ctrl+Alt+A"},
      {ShortCut(VK_RETURN, {ssAlt}), "Alt+Enter"},
      {ShortCut(VK_F12, {}), "F12"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ShortCutToText(c.sc), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.sc) << c.text;
  }
  EXPECT_EQ(TextToShortCut("ctrl+s"), ShortCut('S', {ssCtrl}));  // any case
  EXPECT_EQ(TextToShortCut("Ctrl+Nothing"), 0);
  EXPECT_EQ(TextToShortCut(""), 0);
  EXPECT_EQ(ShortCutToText(0), "");
  Word key;
  TShiftState shift;
  ShortCutToKey(ShortCut('Q', {ssCtrl, ssShift}), key, shift);
  EXPECT_EQ(key, 'Q');
  EXPECT_EQ(shift, (TShiftState{ssCtrl, ssShift}));
  EXPECT_EQ(StripHotkey("&Save && E&xit"), "Save & Exit");
  EXPECT_EQ(GetHotkey("Save && E&xit"), 'X');
  EXPECT_EQ(GetHotkey("No key"), 0);
}

// ---- the item tree and its menu handle ----

TEST_F(MenusTest, RunTimeEditsKeepTheHandleInStep) {
  auto* m = menu<TPopupMenu>();
  TMenuItem* root = m->Items();
  TMenuItem* open = item(root, "&Open");
  TMenuItem* save = item(root, "&Save", ShortCut('S', {ssCtrl}));
  HMENU h = m->Handle();
  ASSERT_EQ(GetMenuItemCount(h), 2);
  TMenuItem* line = NewLine();
  root->Insert(1, line);
  TMenuItem* quit = item(root, "E&xit");
  EXPECT_EQ(root->Count(), 4);
  EXPECT_EQ(root->IndexOf(quit), 3);
  EXPECT_EQ(root->Find("exit"), quit);  // without "&", any case
  EXPECT_EQ(root->Find("Close"), nullptr);
  EXPECT_EQ((*root)[1], line);
  ASSERT_EQ(GetMenuItemCount(h), 4);
  EXPECT_EQ(GetMenuItemID(h, 0), open->Command());
  EXPECT_EQ(GetMenuState(h, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  char text[64];
  GetMenuString(h, save->Command(), text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Save\tCtrl+S");
  // States follow the items.
  save->SetEnabled(false);
  open->SetChecked(true);
  EXPECT_TRUE(GetMenuState(h, save->Command(), MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(h, open->Command(), MF_BYCOMMAND) & MF_CHECKED);
  // Hidden items leave the handle; a separator left first, last or doubled goes too.
  open->SetVisible(false);
  EXPECT_EQ(GetMenuItemCount(h), 2);
  EXPECT_EQ(GetMenuItemID(h, 0), save->Command());
  open->SetVisible(true);
  root->Remove(save);
  delete save;
  EXPECT_EQ(GetMenuItemCount(h), 3);
  root->Delete(0);  // taken out, not freed
  EXPECT_EQ(open->Parent(), nullptr);
  EXPECT_EQ(GetMenuItemCount(h), 1);  // the leading separator is dropped
  root->Add(open);
  EXPECT_EQ(open->MenuIndex(), 2);
  EXPECT_THROW(root->Delete(7), EMenuError);
  EXPECT_THROW(root->Add(open), EMenuError);  // already in a menu
  // Sub-menus carry a handle of their own; freeing an item takes its children along.
  TMenuItem* more = item(root, "&More");
  TMenuItem* deep = item(more, "Deep");
  EXPECT_EQ(GetSubMenu(h, GetMenuItemCount(h) - 1), more->Handle());
  EXPECT_EQ(m->FindItem(UINT_PTR(more->Handle()), fkHandle), more);
  EXPECT_EQ(m->FindItem(deep->Command(), fkCommand), deep);
  UINT deepCommand = deep->Command();
  root->Clear();
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(GetMenuItemCount(h), 0);
  EXPECT_EQ(m->FindItem(deepCommand, fkCommand), nullptr);
}

TEST_F(MenusTest, RadioItemsOfAGroupCheckOneAtATime) {
  auto* m = menu<TPopupMenu>();
  TMenuItem* a = item(m->Items(), "200%");
  TMenuItem* b = item(m->Items(), "100%");
  TMenuItem* c = item(m->Items(), "Other");
  for (TMenuItem* i : {a, b}) {
    i->SetRadioItem(true);
    i->SetGroupIndex(1);
  }
  c->SetRadioItem(true);  // group 0: not touched by group 1
  c->SetChecked(true);
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked());
  EXPECT_TRUE(GetMenuState(m->Handle(), b->Command(), MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(m->Handle(), a->Command(), MF_BYCOMMAND) & MF_CHECKED);
  // An auto-check item toggles when clicked; a disabled one runs nothing.
  a->SetAutoCheck(true);
  a->Click();
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  b->SetEnabled(false);
  b->Click();
  EXPECT_EQ(clicked, (std::vector<String>{"200%"}));
}

// ---- pop-up menus ----

TEST_F(MenusTest, PopupNavigatedWithArrowsAndEnterRunsTheChosenItem) {
  TForm* f = form(300, 200);
  f->Show();
  auto* m = menu<TPopupMenu>();
  item(m->Items(), "&Open");
  item(m->Items(), "&Print")->SetEnabled(false);
  item(m->Items(), "-");
  item(m->Items(), "E&xit");
  int popups = 0;
  m->OnPopup = [&](TObject*) { ++popups; };
  // Down to the disabled item and Enter: nothing is chosen, the menu closes.
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_RETURN);
  m->Popup(50, 40);
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(GetOpenMenuWindow(), nullptr);
  // Up wraps to the last item, skipping the separator on the way back.
  press(VK_UP);
  press(VK_UP);
  press(VK_DOWN);
  press(VK_RETURN);
  m->Popup(50, 40);
  EXPECT_EQ(clicked, (std::vector<String>{"E&xit"}));
  EXPECT_EQ(popups, 2);
  // The form kept the activation throughout.
  EXPECT_EQ(GetActiveWindow(), f->Handle());
}

TEST_F(MenusTest, PopupWindowShowsAtThePointWithoutTakingActivation) {
  TForm* f = form(300, 200);
  f->Show();
  auto* m = menu<TPopupMenu>();
  item(m->Items(), "&Open");
  item(m->Items(), "&Close");
  HWND seen = nullptr, active = nullptr;
  TRect where;
  whenOpen([&] {
    seen = GetOpenMenuWindow();
    active = GetActiveWindow();
    GetWindowRect(seen, &where);
    press(VK_ESCAPE);
  });
  m->Popup(120, 70);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(active, f->Handle());
  EXPECT_EQ(where.Left, 120);
  EXPECT_EQ(where.Top, 70);
  EXPECT_FALSE(IsWindow(seen));  // gone after the menu closed
  EXPECT_TRUE(clicked.empty());
  // Right alignment puts the menu's right edge at the point.
  m->SetAlignment(paRight);
  whenOpen([&] {
    GetWindowRect(GetOpenMenuWindow(), &where);
    press(VK_ESCAPE);
  });
  m->Popup(220, 70);
  EXPECT_EQ(where.Right, 220);
}

TEST_F(MenusTest, AcceleratorsSubMenusAndEscape) {
  TForm* f = form(300, 200);
  f->Show();
  auto* m = menu<TPopupMenu>();
  TMenuItem* zoom = item(m->Items(), "&Zoom");
  item(zoom, "&200%");
  item(zoom, "&100%");
  item(m->Items(), "E&xit");
  int opened = 0;
  zoom->OnClick = [&](TObject*) { ++opened; };  // runs as its sub-menu opens
  // Z opens the sub-menu with its first item selected; Down, Enter chooses 100%.
  press('Z');
  press(VK_DOWN);
  press(VK_RETURN);
  m->Popup(10, 10);
  EXPECT_EQ(clicked, (std::vector<String>{"&100%"}));
  EXPECT_EQ(opened, 1);
  // Right opens, Left and Escape close level by level, nothing is chosen.
  clicked.clear();
  press(VK_DOWN);
  press(VK_RIGHT);
  press(VK_LEFT);
  press(VK_ESCAPE);
  m->Popup(10, 10);
  EXPECT_TRUE(clicked.empty());
  // An accelerator of a plain item chooses it at once.
  press('X');
  m->Popup(10, 10);
  EXPECT_EQ(clicked, (std::vector<String>{"E&xit"}));
}

TEST_F(MenusTest, MouseChoosesAnItemAndAClickOutsideCancels) {
  TForm* f = form(300, 200);
  f->Show();
  auto* m = menu<TPopupMenu>();
  item(m->Items(), "&Open");
  TMenuItem* off = item(m->Items(), "&Disabled");
  off->SetEnabled(false);
  item(m->Items(), "&Close");
  auto clickItem = [&](int index) {
    whenOpen([&, index] {
      TRect r;
      ASSERT_TRUE(GetMenuItemRect(nullptr, m->Handle(), UINT(index), &r));
      TPoint p = center(r);
      SetCursorPos(p.X, p.Y);
      mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
      SimulateClick(p.X, p.Y);
      press(VK_ESCAPE);  // ends the menu when the click chose nothing
    });
    m->Popup(40, 30);
  };
  clickItem(2);
  EXPECT_EQ(clicked, (std::vector<String>{"&Close"}));
  clickItem(1);
  EXPECT_EQ(clicked.size(), 1u);  // the disabled item is not chosen
  whenOpen([] { SimulateClick(280, 190); });
  m->Popup(40, 30);
  EXPECT_EQ(clicked.size(), 1u);
  EXPECT_EQ(GetOpenMenuWindow(), nullptr);
}

TEST_F(MenusTest, RightClickOnAControlPopsUpItsMenu) {
  TForm* f = form(300, 200);
  auto* c = make<TLogControl>(f, 10, 10, 100, 50);
  f->Show();
  auto* m = menu<TPopupMenu>();
  item(m->Items(), "&Copy");
  c->SetPopupMenu(m);
  TPoint at;
  whenOpen([&] {
    TRect r;
    GetWindowRect(GetOpenMenuWindow(), &r);
    at = {r.Left, r.Top};
    press(VK_RETURN);  // nothing selected yet: nothing happens
    press(VK_DOWN);
    press(VK_RETURN);
  });
  TPoint p = c->ClientToScreen({20, 30});
  SimulateClick(p.X, p.Y, 1);
  Application->ProcessMessages();
  EXPECT_EQ(at, p);
  EXPECT_EQ(clicked, (std::vector<String>{"&Copy"}));
  EXPECT_EQ(m->PopupComponent(), c);
  // From the keyboard (the menu key) the menu opens at the control's corner.
  clicked.clear();
  c->SetFocus();
  whenOpen([&] {
    TRect r;
    GetWindowRect(GetOpenMenuWindow(), &r);
    at = {r.Left, r.Top};
    press(VK_DOWN);
    press(VK_RETURN);
  });
  press(VK_APPS);
  Application->ProcessMessages();
  EXPECT_EQ(at, c->ClientToScreen({0, 0}));
  EXPECT_EQ(clicked, (std::vector<String>{"&Copy"}));
  // Without AutoPopup the control shows nothing.
  m->SetAutoPopup(false);
  bool opened = false;
  m->OnPopup = [&](TObject*) { opened = true; };
  SimulateClick(p.X, p.Y, 1);
  Application->ProcessMessages();
  EXPECT_FALSE(opened);
  // A freed menu leaves no dangling pointer behind.
  delete m;
  std::erase(menus, m);
  EXPECT_EQ(c->PopupMenu(), nullptr);
}

TEST_F(MenusTest, OwnerDrawnItemsAreMeasuredAndDrawnThroughTheirEvents) {
  TForm* f = form(300, 200);
  f->Show();
  auto* m = menu<TPopupMenu>();
  m->SetOwnerDraw(true);
  TMenuItem* a = item(m->Items(), "Alpha");
  TMenuItem* b = item(m->Items(), "Beta");
  b->SetEnabled(false);
  int measured = 0;
  std::vector<std::pair<String, TOwnerDrawState>> drawn;
  for (TMenuItem* i : {a, b}) {
    i->OnMeasureItem = [&](TObject*, TCanvas*, Integer& w, Integer& h) {
      ++measured;
      w = 120;
      h = 30;
    };
    i->OnAdvancedDrawItem = [&](TObject* s, TCanvas* canvas, TRect r, TOwnerDrawState st) {
      drawn.push_back({static_cast<TMenuItem*>(s)->Caption(), st});
      EXPECT_EQ(r.Height(), 30);
      canvas->Brush()->SetColor(clRed);
      canvas->FillRect(r);
    };
  }
  TRect where;
  COLORREF pixel = 0;
  whenOpen([&] {
    HWND w = GetOpenMenuWindow();
    GetWindowRect(w, &where);
    HDC dc = GetWindowDC(w);
    pixel = GetPixel(dc, 10, 10);
    ReleaseDC(w, dc);
    press(VK_DOWN);
    press(VK_ESCAPE);
  });
  m->Popup(0, 0);
  EXPECT_EQ(measured, 2);
  EXPECT_EQ(where.Height(), 2 * 30 + 6);
  EXPECT_GE(where.Width(), 120);
  EXPECT_EQ(pixel, RGB(255, 0, 0));  // the event's drawing shows
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[1].first, "Beta");
  EXPECT_TRUE(drawn[1].second.Contains(odGrayed));
  EXPECT_EQ(drawn.back().first, "Alpha");  // redrawn when Down selected it
  EXPECT_TRUE(drawn.back().second.Contains(odSelected));
}

TEST_F(MenusTest, ImagesDrawBesideTheItemsInTheClassicLook) {
  TForm* f = form(300, 200);
  f->Show();
  auto* images = new TImageList(nullptr);
  menus.insert(menus.begin(), images);  // freed after the menu
  images->SetWidth(16);
  images->SetHeight(16);
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetWidth(16);
  bmp->SetHeight(16);
  bmp->Canvas()->Brush()->SetColor(clRed);
  bmp->Canvas()->FillRect(TRect{0, 0, 16, 16});
  images->AddMasked(bmp.get(), clOlive);
  auto* m = menu<TPopupMenu>();
  m->SetImages(images);
  TMenuItem* copy = item(m->Items(), "&Copy", ShortCut('C', {ssCtrl}));
  copy->SetImageIndex(0);
  TMenuItem* plain = item(m->Items(), "&Plain");
  plain->SetChecked(true);
  // Images make the items owner-drawn, drawn by the items themselves.
  EXPECT_TRUE(GetMenuState(m->Handle(), copy->Command(), MF_BYCOMMAND) & MF_OWNERDRAW);
  TRect r0, r1;
  COLORREF image = 0, face = 0;
  whenOpen([&] {
    HWND w = GetOpenMenuWindow();
    GetMenuItemRect(nullptr, m->Handle(), 0, &r0);
    GetMenuItemRect(nullptr, m->Handle(), 1, &r1);
    TRect wr;
    GetWindowRect(w, &wr);
    HDC dc = GetWindowDC(w);
    image = GetPixel(dc, r0.Left - wr.Left + 8, center(r0).Y - wr.Top);
    face = GetPixel(dc, r0.Right - wr.Left - 3, r0.Top - wr.Top + 1);
    ReleaseDC(w, dc);
    if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
      SaveWindowToPng(w, (String(dir) + "/menu-images.png").c_str());
    press(VK_ESCAPE);
  });
  m->Popup(30, 30);
  EXPECT_EQ(image, RGB(255, 0, 0));
  EXPECT_EQ(face, GetSysColor(COLOR_MENU));
  EXPECT_GE(r0.Height(), 19);  // the image's height and a margin
  // Without images the items are plain again.
  m->SetImages(nullptr);
  EXPECT_FALSE(GetMenuState(m->Handle(), copy->Command(), MF_BYCOMMAND) & MF_OWNERDRAW);
}

// The window system's menus on their own: the owner hears the menu's messages.
// The owner told of a step may change the items under the open menu: the menu closes
// rather than act on items that are gone.
TEST_F(MenusTest, AMenuWhoseItemsTheOwnerRemovesWhileTrackingCloses) {
  static HMENU menu = nullptr;
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_MENUSELECT && (HIWORD(wp) & MF_HILITE))
      while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    return DefWindowProc(h, msg, wp, lp);
  };
  wc.lpszClassName = "MenusTestEmptyingOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "MenusTestEmptyingOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  SetActiveWindow(owner);
  menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 10, "&First");
  AppendMenu(menu, MF_STRING, 11, "&Second");
  press(VK_DOWN);
  press(VK_RETURN);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 0);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  Application->ProcessMessages();
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST_F(MenusTest, TrackPopupMenuTellsTheOwnerAndSendsTheCommand) {
  static std::vector<std::pair<UINT, WPARAM>> heard;
  heard.clear();
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_ENTERMENULOOP || msg == WM_INITMENU || msg == WM_INITMENUPOPUP || msg == WM_MENUSELECT ||
        msg == WM_COMMAND || msg == WM_EXITMENULOOP)
      heard.push_back({msg, wp});
    return DefWindowProc(h, msg, wp, lp);
  };
  wc.lpszClassName = "MenusTestOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "MenusTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  SetActiveWindow(owner);
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 30, "Inner");
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 10, "&First");
  AppendMenu(menu, MF_POPUP, UINT_PTR(sub), "&Sub");
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_RIGHT);
  press(VK_RETURN);
  EXPECT_EQ(TrackPopupMenu(menu, 0, 10, 10, 0, owner, nullptr), 1);
  auto count = [&](UINT msg, WPARAM wp) {
    return std::count(heard.begin(), heard.end(), std::pair<UINT, WPARAM>{msg, wp});
  };
  EXPECT_EQ(heard.front().first, UINT(WM_ENTERMENULOOP));
  EXPECT_EQ(count(WM_INITMENUPOPUP, WPARAM(menu)), 1);
  EXPECT_EQ(count(WM_INITMENUPOPUP, WPARAM(sub)), 1);
  EXPECT_EQ(count(WM_MENUSELECT, MAKEWPARAM(10, MF_HILITE)), 1);
  EXPECT_EQ(count(WM_MENUSELECT, MAKEWPARAM(1, MF_POPUP | MF_HILITE)), 1);  // a sub-menu by position
  EXPECT_EQ(count(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF)), 1);                 // closing
  EXPECT_EQ(heard.back(), (std::pair<UINT, WPARAM>{WM_COMMAND, 30}));
  // With TPM_RETURNCMD the command comes back instead.
  heard.clear();
  press(VK_DOWN);
  press(VK_RETURN);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, 0, owner, nullptr), 10);
  EXPECT_TRUE(heard.empty());
  // A sub-menu goes with its menu; an item changed in place keeps its sub-menu.
  EXPECT_TRUE(ModifyMenu(menu, 1, MF_BYPOSITION | MF_OWNERDRAW, 77, nullptr));
  EXPECT_EQ(GetSubMenu(menu, 1), sub);
  EXPECT_EQ(GetMenuState(menu, 77, MF_BYCOMMAND) & (MF_POPUP | MF_OWNERDRAW), MF_POPUP | MF_OWNERDRAW);
  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(sub));
  DestroyWindow(owner);
}

// ---- the form's menu bar ----

class MenuBarTest : public MenusTest {
protected:
  TForm* barForm() {
    TForm* f = form(300, 200, 20, 20);
    f->SetBorderStyle(bsSizeable);
    bar = menu<TMainMenu>();
    file = item(bar->Items(), "&File");
    open = item(file, "&Open...", ShortCut('O', {ssCtrl}));
    item(file, "-");
    quit = item(file, "E&xit");
    edit = item(bar->Items(), "&Edit");
    paste = item(edit, "&Paste", ShortCut('V', {ssCtrl}));
    file->OnClick = nullptr;  // these run as their menus drop down
    edit->OnClick = nullptr;
    return f;
  }
  TMainMenu* bar = nullptr;
  TMenuItem *file = nullptr, *open = nullptr, *quit = nullptr, *edit = nullptr, *paste = nullptr;
};

TEST_F(MenuBarTest, AFormWithAMenuGivesTheBarRoomAboveItsClient) {
  TForm* f = barForm();
  f->Show();
  Integer before = f->ClientHeight();
  f->SetMenu(bar);
  EXPECT_EQ(GetMenu(f->Handle()), bar->Handle());
  EXPECT_EQ(f->ClientHeight(), before - GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(f->Height(), 200);
  // The bar's items answer a hit test as the menu.
  TRect r;
  ASSERT_TRUE(GetMenuItemRect(f->Handle(), bar->Handle(), 1, &r));
  EXPECT_EQ(SendMessage(f->Handle(), WM_NCHITTEST, 0, PointToLParam(center(r))), HTMENU);
  f->SetMenu(nullptr);
  EXPECT_EQ(f->ClientHeight(), before);
  // A window made after Menu was set gets the bar at once.
  f->SetMenu(bar);
  f->RecreateWnd();
  f->HandleNeeded();
  EXPECT_EQ(GetMenu(f->Handle()), bar->Handle());
  EXPECT_EQ(f->ClientHeight(), before - GetSystemMetrics(SM_CYMENU));
  // A client height set before the window exists holds once it is shown.
  TForm* g = barForm();
  g->SetMenu(bar);
  g->SetClientHeight(150);
  g->Show();
  EXPECT_EQ(g->ClientHeight(), 150);
}

TEST_F(MenuBarTest, KeyboardReachesTheBarThroughAltAndF10) {
  TForm* f = barForm();
  f->SetMenu(bar);
  f->Show();
  Application->ProcessMessages();
  // Alt+F drops "File" down with its first item selected.
  withKey(VK_MENU, [] { press('F'); });
  press(VK_DOWN);  // past the separator to Exit
  press(VK_RETURN);
  Application->ProcessMessages();
  EXPECT_EQ(clicked, (std::vector<String>{"E&xit"}));
  // F10 highlights the bar; Right moves to Edit, Down opens it.
  clicked.clear();
  press(VK_F10);
  press(VK_RIGHT);
  press(VK_DOWN);
  press(VK_RETURN);
  Application->ProcessMessages();
  EXPECT_EQ(clicked, (std::vector<String>{"&Paste"}));
  // Alt pressed and released alone does the same; Escape twice leaves.
  clicked.clear();
  press(VK_MENU);
  press(VK_DOWN);
  press(VK_ESCAPE);
  press(VK_ESCAPE);
  Application->ProcessMessages();
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(GetOpenMenuWindow(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenuBarTest, ShortcutsOfTheFormsMenuRunFromAnyControl) {
  TForm* f = barForm();
  f->SetMenu(bar);
  auto* c = make<TLogControl>(f, 10, 10, 100, 50);
  auto* m = menu<TPopupMenu>();
  item(m->Items(), "Refresh", ShortCut(VK_F5, {}));
  c->SetPopupMenu(m);
  f->Show();
  c->SetFocus();
  Application->ProcessMessages();
  withKey(VK_CONTROL, [] { press('O'); });
  press(VK_F5);
  Application->ProcessMessages();
  EXPECT_EQ(clicked, (std::vector<String>{"&Open...", "Refresh"}));
  EXPECT_TRUE(c->keys.empty() || std::find(c->keys.begin(), c->keys.end(), Word('O')) == c->keys.end());
  // A disabled item's shortcut goes on to the control.
  clicked.clear();
  paste->SetEnabled(false);
  withKey(VK_CONTROL, [] { press('V'); });
  Application->ProcessMessages();
  EXPECT_TRUE(clicked.empty());
  EXPECT_NE(std::find(c->keys.begin(), c->keys.end(), Word('V')), c->keys.end());
}

TEST_F(MenuBarTest, ClickingTheBarOpensItsMenuAndItemsRunByMouse) {
  TForm* f = barForm();
  f->SetMenu(bar);
  f->Show();
  Application->ProcessMessages();
  std::vector<UINT> heard;
  whenOpen([&] {
    TRect r;
    ASSERT_TRUE(GetMenuItemRect(f->Handle(), file->Handle(), 0, &r));
    SetCursorPos(center(r).X, center(r).Y);
    mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
    SimulateClick(center(r).X, center(r).Y);
  });
  TRect r;
  ASSERT_TRUE(GetMenuItemRect(f->Handle(), bar->Handle(), 0, &r));
  SimulateClick(center(r).X, center(r).Y);
  Application->ProcessMessages();
  EXPECT_EQ(clicked, (std::vector<String>{"&Open..."}));
  EXPECT_EQ(GetActiveWindow(), f->Handle());
}

TEST_F(MenuBarTest, MenusChangedOrFreedWhileOpenCloseSafely) {
  TForm* f = barForm();
  f->SetMenu(bar);
  f->Show();
  Application->ProcessMessages();
  // Items taken away under an open pop-up: it closes, choosing nothing.
  auto* m = menu<TPopupMenu>();
  item(m->Items(), "&One");
  item(m->Items(), "&Two");
  whenOpen([&] { m->Items()->Clear(); });
  m->Popup(10, 10);
  EXPECT_EQ(GetOpenMenuWindow(), nullptr);
  // The form's menu freed while its bar runs.
  whenOpen([&] {
    delete bar;
    std::erase(menus, static_cast<TComponent*>(bar));
    bar = nullptr;
  });
  withKey(VK_MENU, [] { press('F'); });
  Application->ProcessMessages();
  EXPECT_EQ(GetOpenMenuWindow(), nullptr);
  EXPECT_EQ(f->Menu(), nullptr);
  EXPECT_EQ(GetMenu(f->Handle()), nullptr);
  EXPECT_TRUE(clicked.empty());
}

// ---- form descriptions ----

TEST_F(MenusTest, MenusLoadFromAFormDescriptionWithNestedItems) {
  const char* text =
      "object Form1: TForm\n"
      "  Left = 0\n  Top = 0\n  Width = 300\n  Height = 200\n"
      "  Menu = MainMenu1\n"
      "  object Box: TTestBox\n    PopupMenu = Popup1\n  end\n"
      "  object MainMenu1: TMainMenu\n"
      "    object File1: TMenuItem\n"
      "      Caption = '&File'\n"
      "      object Open1: TMenuItem\n        Caption = '&Open...'\n        ShortCut = 16463\n"
      "        Hint = 'Opens a file'\n      end\n"
      "      object N1: TMenuItem\n        Caption = '-'\n      end\n"
      "      object Exit1: TMenuItem\n        Caption = 'E&xit'\n        Enabled = False\n        Tag = 7\n      end\n"
      "    end\n"
      "  end\n"
      "  object Popup1: TPopupMenu\n"
      "    Alignment = paRight\n    AutoPopup = False\n"
      "    object N2001: TMenuItem\n      Caption = '200%'\n      GroupIndex = 1\n      RadioItem = True\n"
      "      Checked = True\n    end\n"
      "  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* main = dynamic_cast<TMainMenu*>(f->FindComponent("MainMenu1"));
  auto* popup = dynamic_cast<TPopupMenu*>(f->FindComponent("Popup1"));
  auto* exit1 = dynamic_cast<TMenuItem*>(f->FindComponent("Exit1"));
  ASSERT_TRUE(main && popup && exit1);
  EXPECT_EQ(f->Menu(), main);
  EXPECT_EQ(dynamic_cast<TControl*>(f->FindComponent("Box"))->PopupMenu(), popup);
  ASSERT_EQ(main->Items()->Count(), 1);
  TMenuItem* file1 = main->Items()->Items(0);
  EXPECT_EQ(file1->Name(), "File1");
  ASSERT_EQ(file1->Count(), 3);
  EXPECT_EQ(file1->Items(0)->ShortCut(), ShortCut('O', {ssCtrl}));
  EXPECT_EQ(file1->Items(0)->Hint(), "Opens a file");
  EXPECT_TRUE(file1->Items(1)->IsLine());
  EXPECT_EQ(exit1->Parent(), file1);
  EXPECT_FALSE(exit1->Enabled());
  EXPECT_EQ(exit1->Tag(), 7);
  EXPECT_EQ(popup->Alignment(), paRight);
  EXPECT_FALSE(popup->AutoPopup());
  EXPECT_TRUE(popup->Items()->Items(0)->RadioItem());
  // Written back, the items nest under their menu again.
  String written = ComponentToString(f);
  auto at = [&](const char* s) { return written.find(s); };
  ASSERT_NE(at("object Open1: TMenuItem"), String::npos);
  EXPECT_LT(at("object File1: TMenuItem"), at("object Open1: TMenuItem"));
  EXPECT_LT(at("object MainMenu1: TMainMenu"), at("object File1: TMenuItem"));
  EXPECT_NE(at("Menu = MainMenu1"), String::npos);
  EXPECT_NE(at("ShortCut = 16463"), String::npos);
  String items = written.substr(at("object MainMenu1"), at("object Popup1") - at("object MainMenu1"));
  EXPECT_EQ(items.find("Visible ="), String::npos);  // defaults stay out
  EXPECT_NE(items.find("Enabled = False"), String::npos);
  // Freeing the menu leaves the form without one.
  delete main;
  EXPECT_EQ(f->Menu(), nullptr);
}

// The look, for a person to check: a form with its bar and an open pop-up.
TEST_F(MenuBarTest, RendersTheBarAndAnOpenMenu) {
  const char* dir = std::getenv("VELTRANE_PNG_DIR");
  TForm* f = barForm();
  f->SetCaption("Menus");
  f->SetMenu(bar);
  open->SetDefault(true);
  TMenuItem* view = item(edit, "&View");
  item(view, "&Toolbar")->SetChecked(true);
  view->OnClick = nullptr;
  TMenuItem* radio = item(view, "&Large");
  radio->SetRadioItem(true);
  radio->SetChecked(true);
  item(edit, "Pa&ste special")->SetEnabled(false);
  f->Show();
  Application->ProcessMessages();
  COLORREF barPixel = 0;
  whenOpen([&] {
    if (dir) SaveWindowToPng(GetOpenMenuWindow(), (String(dir) + "/menu-edit.png").c_str());
    press(VK_DOWN);  // from Paste to View
    press(VK_RIGHT);
    whenOpen([&] {
      HDC dc = GetWindowDC(f->Handle());
      barPixel = GetPixel(dc, 6, 4 + 18 + 1 + 2);
      ReleaseDC(f->Handle(), dc);
      // The bar keeps Edit pressed while its menu is open.
      TRect r;
      GetMenuItemRect(f->Handle(), bar->Handle(), 1, &r);
      EXPECT_EQ(GetMenuItemRect(f->Handle(), view->Handle(), 0, &r), TRUE);  // the sub-menu is open
      if (dir) {
        SaveWindowToPng(f->Handle(), (String(dir) + "/menubar.png").c_str());
        SaveWindowToPng(GetOpenMenuWindow(), (String(dir) + "/menu-sub.png").c_str());
      }
      press(VK_ESCAPE);
      press(VK_ESCAPE);
      press(VK_ESCAPE);
    });
  });
  withKey(VK_MENU, [] { press('E'); });
  Application->ProcessMessages();
  EXPECT_EQ(barPixel, GetSysColor(COLOR_MENU));
  EXPECT_TRUE(clicked.empty());
}

}  // namespace

TEST_F(MenusTest, AWindowsSystemMenuIsItsOwnToChange) {
  TForm* f = form();
  HWND h = f->Handle();
  auto commands = [](HMENU m) {
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(m); i++) ids.push_back(GetMenuItemID(m, i));
    return ids;
  };
  const std::vector<UINT> standard{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
  HMENU m = GetSystemMenu(h, FALSE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(commands(m), standard);
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), UINT(SC_CLOSE));
  // Changes stay with the window; another window keeps the standard items.
  DeleteMenu(m, 5, MF_BYPOSITION);
  DeleteMenu(m, SC_SIZE, MF_BYCOMMAND);
  EXPECT_EQ(GetSystemMenu(h, FALSE), m);
  EXPECT_EQ(commands(m), (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}));
  EXPECT_EQ(commands(GetSystemMenu(form()->Handle(), FALSE)), standard);
  // Reverting drops the copy; the next call makes a standard one again.
  EXPECT_EQ(GetSystemMenu(h, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(m));
  EXPECT_EQ(commands(GetSystemMenu(h, FALSE)), standard);
  EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
}
