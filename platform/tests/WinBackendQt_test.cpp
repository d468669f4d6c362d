// What the Qt backend makes of Qt's own input events. Runs in the suite's pass
// through the Qt backend on a virtual display; the headless pass skips it.
#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/Resources.h"
#include "platform/tests/WinTestKit.h"

namespace {

class WinQtBackend : public WinTest {
protected:
  void SetUp() override {
    if (GetWindowBackendName() != "qt") GTEST_SKIP() << "needs the Qt backend";
    WinTest::SetUp();
  }
  // The Qt window showing one of our top-levels, found by its unique title.
  static QWindow* QtWindowOf(HWND h) {
    char title[64] = {};
    GetWindowText(h, title, sizeof title);
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->title() == QString::fromLatin1(title)) return w;
    return nullptr;
  }
  // A top-level given the keyboard, and the Qt window showing it.
  QWindow* KeyTarget(const char* Title, HWND* H) {
    *H = top(40, 40, 100, 80, WS_POPUP | WS_VISIBLE);
    SetWindowText(*H, Title);
    SetActiveWindow(*H);
    SetFocus(*H);
    ProcessPendingMessages();
    return QtWindowOf(*H);
  }
  // A key pressed and let go on the Qt window, as the desktop sends it.
  static void Stroke(QWindow* Q, int Key, Qt::KeyboardModifiers Mods, const char* Text) {
    QKeyEvent Press(QEvent::KeyPress, Key, Mods, QString::fromUtf8(Text));
    QCoreApplication::sendEvent(Q, &Press);
    QKeyEvent Release(QEvent::KeyRelease, Key, Mods, QString::fromUtf8(Text));
    QCoreApplication::sendEvent(Q, &Release);
    ProcessPendingMessages();
  }
  struct KeyCase {
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;  // as the desktop gives it
    WPARAM vk;
    int ch;  // -1: no WM_CHAR
  };
  // A stroke makes one key down with the code, the character (or none) and one key up.
  void ExpectStroke(QWindow* Q, HWND H, const KeyCase& C) {
    log.clear();
    Stroke(Q, C.key, C.mods, C.text);
    auto downs = messages(WM_KEYDOWN, H), chars = messages(WM_CHAR, H);
    ASSERT_EQ(downs.size(), 1u) << C.text;
    EXPECT_EQ(downs[0].wp, C.vk) << C.text;
    if (C.ch < 0) {
      EXPECT_TRUE(chars.empty()) << C.text;
    } else {
      ASSERT_EQ(chars.size(), 1u) << C.text;
      EXPECT_EQ(chars[0].wp, WPARAM(C.ch)) << C.text;
    }
    EXPECT_EQ(messages(WM_KEYUP, H).size(), 1u) << C.text;
  }
};

TEST_F(WinQtBackend, ATopLevelCarriesItsCaptionFromCreation) {
  HWND h = CreateWindowEx(0, "TestWnd", "caption given at creation", WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, nullptr,
                          nullptr, nullptr, nullptr);
  made.push_back(h);
  ProcessPendingMessages();
  EXPECT_NE(QtWindowOf(h), nullptr);
}

TEST_F(WinQtBackend, DesktopDoubleClickIsOneDownThenOneDoubleClick) {
  HWND h = top(40, 40, 100, 80, WS_POPUP | WS_VISIBLE, 0, "TestDblWnd");
  SetWindowText(h, "double-click target");
  ProcessPendingMessages();
  QWindow* q = QtWindowOf(h);
  ASSERT_NE(q, nullptr);
  log.clear();
  const QPointF local(10, 10), global(50, 50);
  auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    QMouseEvent e(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(q, &e);
  };
  // Qt's order for a double click: press, release, press, double click, release.
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  ProcessPendingMessages();
  std::vector<UINT> buttons;
  for (auto& m : log)
    if (m.h == h && m.msg >= WM_LBUTTONDOWN && m.msg <= WM_LBUTTONDBLCLK) buttons.push_back(m.msg);
  EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  auto down = messages(WM_LBUTTONDOWN, h);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(down[0].lp), 10);
  EXPECT_EQ(GET_Y_LPARAM(down[0].lp), 10);
}

TEST_F(WinQtBackend, DesktopKeysBecomeVirtualKeysAndCharacters) {
  HWND h;
  QWindow* q = KeyTarget("key target", &h);
  ASSERT_NE(q, nullptr);
  const KeyCase cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", 'A', 'a'},
      {Qt::Key_Exclam, Qt::ShiftModifier, "!", '1', '!'},
      {Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, '\r'},
      {Qt::Key_Plus, Qt::KeypadModifier, "+", VK_ADD, '+'},
      {Qt::Key_F5, Qt::NoModifier, "", VK_F5, -1},
      {Qt::Key_Left, Qt::NoModifier, "", VK_LEFT, -1},
      // Keys of a national layout with no code of their own still type.
      {Qt::Key_Eacute, Qt::NoModifier, "\u00e9", 0xE7, 0xE9},
      {0x20AC, Qt::NoModifier, "\u20ac", 0xE7, 0x80},
  };
  for (const KeyCase& c : cases) ExpectStroke(q, h, c);
}

// Only keys that type on Windows give a character. X11 gives Delete the text DEL (0x7F), and a
// desktop may give others a text of their own: none of it reaches the window. Escape types its
// control code as on Windows; an edit ignores it.
TEST_F(WinQtBackend, KeysThatTypeNothingOnWindowsGiveNoCharacter) {
  HWND h;
  QWindow* q = KeyTarget("silent key target", &h);
  ASSERT_NE(q, nullptr);
  const KeyCase silent[] = {
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", VK_DELETE, -1},
      {Qt::Key_Delete, Qt::KeypadModifier, "\x7f", VK_DELETE, -1},
      {Qt::Key_Insert, Qt::NoModifier, "\x10", VK_INSERT, -1},
      {Qt::Key_Left, Qt::NoModifier, "\x10", VK_LEFT, -1},
      {Qt::Key_Right, Qt::NoModifier, "\x10", VK_RIGHT, -1},
      {Qt::Key_Up, Qt::NoModifier, "\x10", VK_UP, -1},
      {Qt::Key_Down, Qt::NoModifier, "\x10", VK_DOWN, -1},
      {Qt::Key_Home, Qt::NoModifier, "\x10", VK_HOME, -1},
      {Qt::Key_End, Qt::KeypadModifier, "\x10", VK_END, -1},
      {Qt::Key_PageUp, Qt::NoModifier, "\x10", VK_PRIOR, -1},
      {Qt::Key_PageDown, Qt::NoModifier, "\x10", VK_NEXT, -1},
      {Qt::Key_F1, Qt::NoModifier, "\x10", VK_F1, -1},
      {Qt::Key_F12, Qt::NoModifier, "\x10", VK_F12, -1},
      {Qt::Key_Pause, Qt::NoModifier, "\x10", VK_PAUSE, -1},
      {Qt::Key_Menu, Qt::NoModifier, "\x10", VK_APPS, -1},
  };
  for (const KeyCase& c : silent) ExpectStroke(q, h, c);
  const KeyCase typing[] = {
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", VK_ESCAPE, 27},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", VK_BACK, 8},
      {Qt::Key_Tab, Qt::NoModifier, "\t", VK_TAB, 9},
      {Qt::Key_Space, Qt::NoModifier, " ", VK_SPACE, ' '},
      {Qt::Key_5, Qt::KeypadModifier, "5", VK_NUMPAD0 + 5, '5'},
      {Qt::Key_Period, Qt::KeypadModifier, ".", VK_DECIMAL, '.'},
      {Qt::Key_Semicolon, Qt::NoModifier, ";", VK_OEM_1, ';'},
  };
  for (const KeyCase& c : typing) ExpectStroke(q, h, c);
}

// A dead key is composed with the next key by the desktop, and only for a window
// that takes typed text: the window says so, and each letter composed types as
// a key of its own.
TEST_F(WinQtBackend, LettersComposedFromDeadKeysAreTyped) {
  HWND h;
  QWindow* q = KeyTarget("composing key target", &h);
  ASSERT_NE(q, nullptr);
  QInputMethodQueryEvent asked(Qt::ImEnabled);
  QCoreApplication::sendEvent(q, &asked);
  EXPECT_TRUE(asked.value(Qt::ImEnabled).toBool());
  const struct {
    const char* text;
    std::vector<WPARAM> chars;
  } cases[] = {{"\u00ea", {0xEA}}, {"^", {'^'}}, {"\u00e0\u20ac", {0xE0, 0x80}}, {"", {}}};
  for (const auto& c : cases) {
    log.clear();
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8(c.text));
    QCoreApplication::sendEvent(q, &composed);
    ProcessPendingMessages();
    std::vector<WPARAM> typed;
    for (const auto& m : messages(WM_CHAR, h)) typed.push_back(m.wp);
    EXPECT_EQ(typed, c.chars) << c.text;
    EXPECT_EQ(messages(WM_KEYDOWN, h).size(), c.chars.size()) << c.text;
    EXPECT_EQ(messages(WM_KEYUP, h).size(), c.chars.size()) << c.text;
  }
}

// A dead key the desktop cannot combine with the next key types before it, as on
// Windows: ^ then x is "^x", not "x". The desktop swallows the dead key's press and
// hands on the next key alone; the backend saw both presses on the X connection
// first. A spare key of the virtual display is made a dead key for the test: ^,
// with Shift ´. The other keys are the display's own (53 x, 24 q, 26 e, 39 s, 38 a,
// 50 Shift, 37 Ctrl, 113 Left).
TEST_F(WinQtBackend, ADeadKeyThatCombinesWithNothingTypesBeforeTheNextKey) {
  HWND h;
  QWindow* q = KeyTarget("dead key target", &h);
  ASSERT_NE(q, nullptr);
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* c = x11->connection();
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_keycode_t spare = 0;
  for (int code = setup->max_keycode; code > setup->min_keycode && !spare; code--) {
    xcb_get_keyboard_mapping_reply_t* r =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, xcb_keycode_t(code), 1), nullptr);
    if (!r) continue;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    bool empty = true;
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(r); i++) empty = empty && syms[i] == 0;
    if (empty) spare = xcb_keycode_t(code);
    std::free(r);
  }
  ASSERT_NE(spare, 0) << "no free key on the display's map";
  auto map = [&](xcb_keysym_t plain, xcb_keysym_t shifted) {
    const xcb_keysym_t syms[2] = {plain, shifted};
    ASSERT_EQ(xcb_request_check(c, xcb_change_keyboard_mapping_checked(c, 1, spare, 2, syms)), nullptr);
  };
  map(0xFE52, 0xFE51);  // dead_circumflex, dead_acute
  struct Unmap {
    std::function<void()> undo;
    ~Unmap() { undo(); }
  } unmap{[&] { map(0, 0); }};

  quint32 time = 1000;
  // A press as the X connection brings it; the backend looks at it before Qt does.
  auto native = [&](quint32 code, quint16 state) {
    xcb_key_press_event_t e{};
    e.response_type = XCB_KEY_PRESS;
    e.detail = xcb_keycode_t(code);
    e.state = state;
    e.time = ++time;
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &e, &result);
  };
  // The key of the last press as Qt delivers it, carrying that press's time.
  auto delivered = [&](quint32 code, int key, Qt::KeyboardModifiers mods, const char* text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent e(type, key, mods, code, 0, 0, QString::fromUtf8(text));
      e.setTimestamp(time);
      QCoreApplication::sendEvent(q, &e);
    }
  };
  auto composed = [&](const char* text) {
    QInputMethodEvent e;
    e.setCommitString(QString::fromUtf8(text));
    QCoreApplication::sendEvent(q, &e);
  };
  const quint16 shift = XCB_MOD_MASK_SHIFT;
  const struct {
    const char* name;
    std::function<void()> keys;
    std::vector<WPARAM> chars;
  } cases[] = {
      {"^ x", [&] { native(spare, 0), native(53, 0), delivered(53, Qt::Key_X, Qt::NoModifier, "x"); }, {'^', 'x'}},
      {"´ q", [&] { native(spare, shift), native(24, 0), delivered(24, Qt::Key_Q, Qt::NoModifier, "q"); },
       {0xB4, 'q'}},
      {"^ Shift+X", [&] {
         native(spare, 0), native(50, 0), delivered(50, Qt::Key_Shift, Qt::NoModifier, "");
         native(53, shift), delivered(53, Qt::Key_X, Qt::ShiftModifier, "X");
       }, {'^', 'X'}},
      // Composed: the letter alone, and the key after it types alone.
      {"^ e, x", [&] {
         native(spare, 0), native(26, 0), composed("\u00ea");
         native(53, 0), delivered(53, Qt::Key_X, Qt::NoModifier, "x");
       }, {0xEA, 'x'}},
      // A letter no Windows layout composes, outside the code page: the two keys.
      {"^ s", [&] { native(spare, 0), native(39, 0), composed("\u015d"); }, {'^', 's'}},
      // A key that types nothing takes the dead key along.
      {"^ Left, x", [&] {
         native(spare, 0), native(113, 0), delivered(113, Qt::Key_Left, Qt::NoModifier, "");
         native(53, 0), delivered(53, Qt::Key_X, Qt::NoModifier, "x");
       }, {'x'}},
  };
  for (const auto& k : cases) {
    log.clear();
    k.keys();
    ProcessPendingMessages();
    std::vector<WPARAM> typed;
    for (const auto& m : messages(WM_CHAR, h)) typed.push_back(m.wp);
    EXPECT_EQ(typed, k.chars) << k.name;
  }

  // While a dead key waits the desktop takes Ctrl's press as well. Ctrl with the next
  // key is a command all the same, composed into a letter or not: Ctrl goes down
  // first, then the key with its control code.
  const struct {
    const char* name;
    std::function<void()> keys;
    std::vector<WPARAM> downs, chars;
  } commands[] = {
      {"^ Ctrl+A composed", [&] {
         native(spare, 0), native(37, 0), native(38, XCB_MOD_MASK_CONTROL), composed("\u00e2");
       }, {VK_CONTROL, 'A'}, {1}},
      {"^ Ctrl+X", [&] {
         native(spare, 0), native(37, 0), native(53, XCB_MOD_MASK_CONTROL);
         delivered(53, Qt::Key_X, Qt::ControlModifier, "\x18");
       }, {VK_CONTROL, 'X'}, {0x18}},
  };
  for (const auto& k : commands) {
    log.clear();
    k.keys();
    ProcessPendingMessages();
    std::vector<WPARAM> downs, typed;
    for (const auto& m : messages(WM_KEYDOWN, h)) downs.push_back(m.wp);
    for (const auto& m : messages(WM_CHAR, h)) typed.push_back(m.wp);
    EXPECT_EQ(downs, k.downs) << k.name;
    EXPECT_EQ(typed, k.chars) << k.name;
    EXPECT_LT(GetKeyState(VK_CONTROL), 0) << k.name;
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 37, 0, 0, "");
    QCoreApplication::sendEvent(q, &up);
    ProcessPendingMessages();
    EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0) << k.name;
  }
}

// With Ctrl held a key types only a control code, as on Windows: Ctrl+1 is a
// command, not a "1". AltGr is Windows' Ctrl+Alt and types the layout's characters.
TEST_F(WinQtBackend, CtrlTypesOnlyControlCodesAndAltGrTypesTheLayoutsCharacters) {
  HWND h;
  QWindow* q = KeyTarget("ctrl key target", &h);
  ASSERT_NE(q, nullptr);
  auto press = [&](int Key, Qt::KeyboardModifiers Mods, bool Down) {
    QKeyEvent e(Down ? QEvent::KeyPress : QEvent::KeyRelease, Key, Mods);
    QCoreApplication::sendEvent(q, &e);
    ProcessPendingMessages();
  };
  const KeyCase withCtrl[] = {
      {Qt::Key_1, Qt::ControlModifier, "1", '1', -1},
      {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, "!", '1', -1},
      {Qt::Key_0, Qt::ControlModifier, "0", '0', -1},
      {Qt::Key_Percent, Qt::ControlModifier | Qt::ShiftModifier, "%", '5', -1},
      {Qt::Key_Period, Qt::ControlModifier, ".", VK_OEM_PERIOD, -1},
      {Qt::Key_Eacute, Qt::ControlModifier, "\u00e9", 0xE7, -1},
      {Qt::Key_A, Qt::ControlModifier, "\x01", 'A', 1},
      {Qt::Key_BracketLeft, Qt::ControlModifier, "\x1b", VK_OEM_4, 27},
  };
  press(Qt::Key_Control, Qt::NoModifier, true);
  for (const KeyCase& c : withCtrl) ExpectStroke(q, h, c);
  press(Qt::Key_Control, Qt::NoModifier, false);
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);

  // AltGr holds Ctrl and Alt; its characters come as keys and characters, not system keys,
  // from a key that only carries a character: Ctrl+Alt with the key's own code would be a command.
  press(Qt::Key_AltGr, Qt::GroupSwitchModifier, true);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetAsyncKeyState(VK_MENU), 0);
  const KeyCase withAltGr[] = {
      {Qt::Key_At, Qt::GroupSwitchModifier, "@", 0xE7, '@'},
      {Qt::Key_BraceLeft, Qt::GroupSwitchModifier, "{", 0xE7, '{'},
      {0x20AC, Qt::GroupSwitchModifier, "\u20ac", 0xE7, 0x80},
      {Qt::Key_Left, Qt::GroupSwitchModifier, "", VK_LEFT, -1},
  };
  for (const KeyCase& c : withAltGr) {
    ExpectStroke(q, h, c);
    EXPECT_TRUE(messages(WM_SYSCHAR, h).empty()) << c.text;
    EXPECT_LT(GetKeyState(VK_CONTROL), 0) << c.text;
    EXPECT_LT(GetKeyState(VK_MENU), 0) << c.text;
  }
  log.clear();
  press(Qt::Key_AltGr, Qt::NoModifier, false);
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
  // Let go, the next key types plainly.
  Stroke(q, Qt::Key_A, Qt::NoModifier, "a");
  auto chars = messages(WM_CHAR, h);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wp, WPARAM('a'));
}

// A key's code is the key's own, as the display's keyboard map names it, whatever
// character it types: a German keyboard's Shift+6 types "&" and its Shift+0 "=",
// yet they are the keys 6 and 0. The cases give what such a layout's Qt events say
// (key, character) over a key of the virtual display's own map (its scan code).
TEST_F(WinQtBackend, AKeysCodeComesFromTheKeyNotFromTheCharacterItTypes) {
  HWND h;
  QWindow* q = KeyTarget("scan code target", &h);
  ASSERT_NE(q, nullptr);
  struct ScanCase {
    quint32 scan;  // the display's keys: 15 "6", 19 "0", 20 "-", 38 "a"
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
    WPARAM vk;
    int ch;  // -1: no WM_CHAR
  };
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  const ScanCase cases[] = {
      {15, Qt::Key_Ampersand, ctrlShift, "&", '6', -1},
      {19, Qt::Key_Equal, ctrlShift, "=", '0', -1},
      {15, Qt::Key_Ampersand, Qt::ShiftModifier, "&", '6', '&'},
      {19, Qt::Key_0, Qt::ControlModifier, "0", '0', -1},
      {38, Qt::Key_Q, Qt::NoModifier, "q", 'A', 'q'},
      {20, Qt::Key_ssharp, Qt::NoModifier, "\u00df", VK_OEM_MINUS, 0xDF},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The modifiers go down before the key and up after it, as a hand holds them.
    std::vector<int> held;
    if (c.mods & Qt::ControlModifier) held.push_back(Qt::Key_Control);
    if (c.mods & Qt::ShiftModifier) held.push_back(Qt::Key_Shift);
    for (int key : held) {
      QKeyEvent e(QEvent::KeyPress, key, c.mods);
      QCoreApplication::sendEvent(q, &e);
    }
    ProcessPendingMessages();
    log.clear();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent e(type, c.key, c.mods, c.scan, 0, 0, QString::fromUtf8(c.text));
      QCoreApplication::sendEvent(q, &e);
    }
    ProcessPendingMessages();
    auto downs = messages(WM_KEYDOWN, h), ups = messages(WM_KEYUP, h), chars = messages(WM_CHAR, h);
    for (int key : held) {
      QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
      QCoreApplication::sendEvent(q, &e);
    }
    ProcessPendingMessages();
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wp, c.vk);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].wp, c.vk);
    if (c.ch < 0) {
      EXPECT_TRUE(chars.empty());
    } else {
      ASSERT_EQ(chars.size(), 1u);
      EXPECT_EQ(chars[0].wp, WPARAM(c.ch));
    }
  }
}

// The desktop's own Alt+F4 (or Alt+Tab) keeps the release of Alt to itself: the
// next key or click, which the desktop sends without Alt, finds Alt up, so that
// the window it reaches takes typing again rather than Alt-keys.
TEST_F(WinQtBackend, AModifierLetGoWhileTheDesktopHadTheKeyboardIsUpAtTheNextEvent) {
  HWND h;
  QWindow* q = KeyTarget("stuck modifier target", &h);
  ASSERT_NE(q, nullptr);
  // Alt's press reaches us, its release does not.
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
  QCoreApplication::sendEvent(q, &alt);
  ProcessPendingMessages();
  ASSERT_LT(GetAsyncKeyState(VK_MENU), 0);
  log.clear();
  Stroke(q, Qt::Key_Z, Qt::NoModifier, "z");
  EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
  EXPECT_TRUE(messages(WM_SYSKEYDOWN, h).empty());
  auto chars = messages(WM_CHAR, h);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wp, WPARAM('z'));
  // A modifier the desktop says is held stays down, and Ctrl's own press counts it.
  QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  QCoreApplication::sendEvent(q, &ctrl);
  ProcessPendingMessages();
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  log.clear();
  Stroke(q, Qt::Key_A, Qt::ControlModifier, "");
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  // A click without it, after the desktop took the release, finds it up.
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(50, 50), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(q, &click);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(50, 50), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(q, &release);
  ProcessPendingMessages();
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
  auto downs = messages(WM_LBUTTONDOWN, h);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].wp & MK_CONTROL, 0u);
}

// The desktop's close of a window disabled under a modal one is refused, as a
// click on it would be; enabled again, the window closes.
TEST_F(WinQtBackend, TheDesktopClosesNoWindowDisabledUnderAModalOne) {
  HWND h = top(40, 40, 100, 80, WS_POPUP | WS_VISIBLE);
  SetWindowText(h, "disabled close target");
  ProcessPendingMessages();
  QWindow* q = QtWindowOf(h);
  ASSERT_NE(q, nullptr);
  EnableWindow(h, false);
  log.clear();
  QCloseEvent refused;
  QCoreApplication::sendEvent(q, &refused);
  ProcessPendingMessages();
  EXPECT_TRUE(messages(WM_CLOSE, h).empty());
  ASSERT_TRUE(IsWindow(h));  // its view goes with it
  EnableWindow(h, true);
  QCloseEvent taken;
  QCoreApplication::sendEvent(q, &taken);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_CLOSE, h).size(), 1u);
}

// Minimised by its caption button, a window becomes the desktop's icon; the
// desktop's restore (its task bar button) makes it a window again here too.
TEST_F(WinQtBackend, AMinimisedWindowIsTheDesktopsIconUntilTheDesktopRestoresIt) {
  HWND h = top(40, 40, 200, 120, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetWindowText(h, "minimise target");
  ProcessPendingMessages();
  QWindow* q = QtWindowOf(h);
  ASSERT_NE(q, nullptr);
  SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ProcessPendingMessages();
  EXPECT_TRUE(IsIconic(h));
  EXPECT_TRUE(q->windowStates().testFlag(Qt::WindowMinimized));
  q->setWindowStates(Qt::WindowNoState);
  ProcessPendingMessages();
  EXPECT_FALSE(IsIconic(h));
  // Restored by the program, the desktop's icon goes as well.
  ShowWindow(h, SW_MINIMIZE);
  ShowWindow(h, SW_RESTORE);
  ProcessPendingMessages();
  EXPECT_FALSE(IsIconic(h));
  EXPECT_FALSE(q->windowStates().testFlag(Qt::WindowMinimized));
  TRect r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (TRect{40, 40, 240, 160}));
}

// A cursor of the program's resources is the desktop's pointer shape over
// our windows, with its own pixels and hot spot.
TEST_F(WinQtBackend, ACursorFromTheResourcesIsTheDesktopsPointerShape) {
  HWND h = top(40, 40, 100, 80, WS_POPUP | WS_VISIBLE);
  SetWindowText(h, "cursor target");
  ProcessPendingMessages();
  QWindow* q = QtWindowOf(h);
  ASSERT_NE(q, nullptr);
  HCURSOR drill = LoadCursor(HInstance, "CRDRILLDOWN");
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(drill, &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  HCURSOR old = SetCursor(drill);
  QCursor shown = q->cursor();
  EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
  EXPECT_EQ(shown.pixmap().size(), QSize(32, 32));
  EXPECT_EQ(shown.hotSpot(), QPoint(int(info.xHotspot), int(info.yHotspot)));
  QImage img = shown.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(img.pixel(0, 0), 0xFF000000u);     // the arrow's tip
  EXPECT_EQ(qAlpha(img.pixel(31, 0)), 0);       // clear beside it
  SetCursor(LoadCursor(nullptr, IDC_IBEAM));
  EXPECT_EQ(q->cursor().shape(), Qt::IBeamCursor);
  SetCursor(old);
}

}  // namespace
