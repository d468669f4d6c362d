// The Qt backend: one frameless Qt window per top-level window of ours. It
// shows the retained pixels (and the caret over them) and turns Qt's mouse and
// key events into device input. Frames, captions and scroll bars are ours.
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/WinApi.h"
#include "platform/WinPrivate.h"

using namespace winpriv;

namespace {

// Windows' code for a key that only carries a character.
constexpr int kCharacterKey = 0xE7;

int vkOfQtKey(int key, Qt::KeyboardModifiers mods) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (mods & Qt::KeypadModifier) ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Asterisk: return (mods & Qt::KeypadModifier) ? VK_MULTIPLY : '8';
    case Qt::Key_Plus: return (mods & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return (mods & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return (mods & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
  }
  return 0;
}

// Whether a key types on Windows: letters, digits, the space, punctuation (the OEM keys), the
// number pad's digits and operators, Backspace, Tab, Enter and Escape. The others (Delete,
// Insert, the arrows, Home, End, the page and function keys) type nothing, whatever text the
// desktop gives with them: X11's for Delete is DEL (0x7F).
bool keyTypes(int vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return true;
  if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) return vk != VK_SEPARATOR;
  if ((vk >= 0xBA && vk <= 0xC0) || (vk >= 0xDB && vk <= 0xDF) || (vk >= 0xE1 && vk <= 0xE4)) return true;
  switch (vk) {
    case VK_SPACE: case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: case kCharacterKey: return true;
  }
  return false;
}

// The code of a key that types sym on its first level: letters and the
// punctuation that has a code of its own; 0 for any other symbol.
int vkOfKeysym(quint32 sym) {
  if (sym >= 'a' && sym <= 'z') return int(sym) - 32;
  if (sym >= 'A' && sym <= 'Z') return int(sym);
  switch (sym) {
    case ';': return VK_OEM_1;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
  }
  return 0;
}

// A key's symbols as the display maps them now (the layout may change while we
// run): group 1 level 1 and 2, group 2's, then group 1 level 3 and 4; none
// without an X display.
std::vector<quint32> keySymbols(quint32 keycode) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c || keycode < 8 || keycode > 255) return {};
  xcb_get_keyboard_mapping_reply_t* r =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, xcb_keycode_t(keycode), 1), nullptr);
  if (!r) return {};
  const int n = xcb_get_keyboard_mapping_keysyms_length(r);
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
  std::vector<quint32> out(syms, syms + std::max(n, 0));
  std::free(r);
  return out;
}

// Whether state selects the second keyboard group (a layout switched to).
bool secondGroup(const std::vector<quint32>& syms, quint32 state) {
  return ((state >> 13) & 3) == 1 && syms.size() >= 4 && syms[2];
}

// The symbols of a key's first two levels in the keyboard group of state.
std::pair<quint32, quint32> keyLevels(quint32 keycode, quint32 state) {
  std::vector<quint32> syms = keySymbols(keycode);
  const size_t at = secondGroup(syms, state) ? 2 : 0;
  return {at < syms.size() ? syms[at] : 0, at + 1 < syms.size() ? syms[at + 1] : 0};
}

// The symbol a key gives with the modifiers of state: Shift picks the second
// level, AltGr (the level-three shift, Mod5) the third or fourth.
quint32 keySymbolAt(quint32 keycode, quint32 state) {
  std::vector<quint32> syms = keySymbols(keycode);
  const bool shift = state & XCB_MOD_MASK_SHIFT;
  size_t at = secondGroup(syms, state) ? 2 : 0;
  if (state & XCB_MOD_MASK_5) at = syms.size() >= 5 && syms[4] ? 4 : at;
  if (shift && at + 1 < syms.size() && syms[at + 1]) at++;
  return at < syms.size() ? syms[at] : 0;
}

// The character a dead key types by itself on Windows (^ then x is "^x"); 0 for
// other symbols and for accents without a character of their own in the code page.
char deadKeyCharacter(quint32 sym) {
  switch (sym) {
    case 0xFE50: return '`';
    case 0xFE51: return '\xB4';
    case 0xFE52: return '^';
    case 0xFE53: return '~';
    case 0xFE54: return '\xAF';
    case 0xFE57: return '\xA8';
    case 0xFE58: return '\xB0';
    case 0xFE5B: return '\xB8';
  }
  return 0;
}

// Symbols of the modifier keys (Shift, Ctrl, Caps Lock, Alt, the level shifts):
// pressed between a dead key and the key it waits for, they leave it waiting.
bool modifierSymbol(quint32 sym) { return (sym >= 0xFFE1 && sym <= 0xFFEE) || (sym >= 0xFE01 && sym <= 0xFE0F); }

// A key's code comes from the key, not from the character it types with Shift or
// the layout's other levels: a key of the digit row is its digit, unshifted or
// shifted (a French keyboard types "&" unshifted on its "1"), a letter or
// punctuation key what it types unshifted. Keys without a symbol of that kind
// take Qt's name for them.
int vkOfKey(const QKeyEvent* e) {
  if (!(e->modifiers() & Qt::KeypadModifier) && e->nativeScanCode()) {
    auto [plain, shifted] = keyLevels(e->nativeScanCode(), e->nativeModifiers());
    for (quint32 sym : {plain, shifted})
      if (sym >= '0' && sym <= '9') return int(sym);
    if (int vk = vkOfKeysym(plain)) return vk;
  }
  return vkOfQtKey(e->key(), e->modifiers());
}

Qt::CursorShape shapeOf(int id) {
  switch (id) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32640: case 32646: return Qt::SizeAllCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
  }
  return Qt::ArrowCursor;
}

// A dead key waits for the next key. The desktop composes the pair into one
// letter (^ then e is "ê") and swallows the dead key's press either way; where
// they do not combine it hands on the second key alone, and the dead key would
// be lost. The key presses are seen here before the desktop composes them: the
// press after a dead key is noted, and if it comes as a key of its own (not as
// composed text) the dead key's character is typed before it, as on Windows.
struct DeadKeyFilter : QAbstractNativeEventFilter {
  char waiting = 0;  // the character of a dead key waiting for the next key
  // The presses that followed a dead key, by their key and time (which name them
  // among the presses Qt delivers later), with that dead key's character.
  struct Next {
    quint32 key = 0, time = 0;
    char dead = 0, own = 0;  // own: what the key types alone (Latin-1), or 0
    quint32 state = 0;       // the modifiers held with it
    bool ctrl = false;       // held with Ctrl (not AltGr): a command
  };
  std::deque<Next> next;
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    auto* k = static_cast<xcb_key_press_event_t*>(message);
    const quint32 sym = keySymbolAt(k->detail, k->state);
    if (modifierSymbol(sym)) return false;
    const char dead = deadKeyCharacter(sym);
    // Two dead keys go to the desktop together (^ twice is "^").
    if (dead && !waiting) {
      waiting = dead;
      return false;
    }
    if (waiting && !dead) {
      const char own = (sym >= 0x20 && sym < 0x7F) || (sym >= 0xA0 && sym <= 0xFF) ? char(sym) : 0;
      const bool ctrl = (k->state & XCB_MOD_MASK_CONTROL) && !(k->state & XCB_MOD_MASK_5);
      next.push_back({k->detail, k->time, waiting, own, k->state, ctrl});
      if (next.size() > 16) next.pop_front();
    }
    waiting = 0;
    return false;
  }
  // The dead key's character if e is a press that followed one; the presses
  // noted before it are past.
  char takeFor(const QKeyEvent* e) {
    for (auto it = next.begin(); it != next.end(); ++it)
      if (it->key == e->nativeScanCode() && it->time == quint32(e->timestamp())) {
        const char dead = it->dead;
        next.erase(next.begin(), it + 1);
        return dead;
      }
    return 0;
  }
  // The oldest press noted and not delivered: the one the desktop composed now.
  Next takeComposed() {
    if (next.empty()) return {};
    Next n = next.front();
    next.pop_front();
    return n;
  }
};

DeadKeyFilter& deadKeys() {
  static auto* filter = new DeadKeyFilter;
  return *filter;
}

class TopView : public QRasterWindow {
public:
  explicit TopView(HWND h) : h_(h) {}
  HWND h_;

  // Places the view where the window is; what the display reports of it later
  // is no news (a view not yet made on the display reports nothing).
  void place(const QRect& r) {
    if (geometry() == r) return;
    if (handle()) {
      asked_.push_back(r);
      if (asked_.size() > 16) asked_.pop_front();
    }
    setGeometry(r);
  }

protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    TPoint o;
    if (QImage* img = topImage(h_, &o)) p.drawImage(e->rect(), *img, e->rect());
    HWND owner = nullptr;
    TRect caret = GetVisibleCaretRect(&owner);
    if (owner && GetAncestor(owner, GA_ROOT) == h_ && !IsRectEmpty(&caret)) {
      TPoint at{caret.Left, caret.Top};
      ClientToScreen(owner, &at);
      TRect wr;
      GetWindowRect(h_, &wr);
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.fillRect(QRect(at.X - wr.Left, at.Y - wr.Top, caret.Width(), caret.Height()), Qt::white);
    }
  }
  void mousePressEvent(QMouseEvent* e) override { button(e, true); }
  // Qt reports the second press of a double click twice (press, then double
  // click); the window system makes its own double clicks from the presses.
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent* e) override { button(e, false); }
  void mouseMoveEvent(QMouseEvent* e) override {
    QPoint g = e->globalPosition().toPoint();
    // A move to where the pointer already is (after SetCursorPos, say) says nothing.
    TPoint cur;
    GetCursorPos(&cur);
    if (cur.X == g.x() && cur.Y == g.y()) return;
    inputMouse(WM_MOUSEMOVE, g.x(), g.y(), 0, 0);
  }
  void wheelEvent(QWheelEvent* e) override {
    QPoint g = e->globalPosition().toPoint();
    int d = e->angleDelta().y();
    if (d) inputMouse(WM_MOUSEWHEEL, g.x(), g.y(), d, 0);
  }
  // The desktop (a window manager, a tool) may move or size the view itself.
  void moveEvent(QMoveEvent*) override { follow(); }
  void resizeEvent(QResizeEvent* e) override {
    QRasterWindow::resizeEvent(e);
    follow();
  }
  void keyPressEvent(QKeyEvent* e) override { key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (!e->isAutoRepeat()) key(e, false);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Close) {
      // A window disabled under a modal one takes no close from the desktop, as it
      // takes no click: closing the program's main form there would end it under
      // the open window and its question.
      if (IsWindowEnabled(h_)) PostMessage(h_, WM_SYSCOMMAND, SC_CLOSE, 0);
      e->ignore();
      return true;
    }
    // The desktop composes accented letters from a dead key and the next key (^ then e is
    // "ê", ^ then space "^") only for a window that says it takes typed text; what it
    // composed comes as text of its own, typed as the keys of a national layout are.
    if (e->type() == QEvent::InputMethodQuery) {
      auto* q = static_cast<QInputMethodQueryEvent*>(e);
      if (q->queries() & Qt::ImEnabled) q->setValue(Qt::ImEnabled, true);
      q->accept();
      return true;
    }
    if (e->type() == QEvent::InputMethod) {
      const QString commit = static_cast<QInputMethodEvent*>(e)->commitString();
      String typed = fromQt(commit);
      // A letter the code page has no place for (^ then s is "ŝ") is no letter of a
      // Windows layout either: it types the dead key and the key, as Windows does.
      DeadKeyFilter::Next pair;
      if (!commit.isEmpty()) pair = deadKeys().takeComposed();
      // With Ctrl the key is a command (^ then Ctrl+Z undoes), which the desktop
      // took for a letter.
      if (pair.dead && pair.ctrl) {
        commandKey(pair.key, pair.state);
        e->accept();
        return true;
      }
      if (pair.dead && pair.own && typed.size() == 1 && typed[0] == '?' && commit != QStringLiteral("?"))
        typed = String{pair.dead, pair.own};
      for (char ch : typed) {
        if (static_cast<unsigned char>(ch) < 0x20) continue;
        inputKey(kCharacterKey, true, ch, 0);
        inputKey(kCharacterKey, false, 0, 0);
      }
      e->accept();
      return true;
    }
    return QRasterWindow::event(e);
  }

private:
  // Our own placements come back in order, possibly after later ones were asked
  // for; any other geometry is the desktop's, and the window takes it.
  void follow() {
    QRect g = geometry();
    for (auto it = asked_.begin(); it != asked_.end(); ++it)
      if (*it == g) {
        asked_.erase(asked_.begin(), it + 1);
        return;
      }
    asked_.clear();
    TRect ours;
    if (!GetWindowRect(h_, &ours)) return;
    if (QRect(ours.Left, ours.Top, std::max<int>(1, ours.Width()), std::max<int>(1, ours.Height())) == g) return;
    deviceMoved(h_, TRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()});
  }
  std::deque<QRect> asked_;
  // One keyboard for all the views: the codes of the keys down, by their scan
  // codes, and whether AltGr is down (the display may not say so in a key's
  // modifiers).
  static inline std::map<quint32, int> pressed_;
  static inline bool altGrHeld_ = false;

  // The modifiers as the desktop has them; those of the key itself (whose own
  // press may not count it yet) are left to its press and release. AltGr holds
  // Ctrl and Alt, as on Windows.
  static void followModifiers(Qt::KeyboardModifiers m, int vk = 0) {
    deviceModifiersHeld(vk == VK_SHIFT || (m & Qt::ShiftModifier),
                        vk == VK_CONTROL || (m & (Qt::ControlModifier | Qt::GroupSwitchModifier)),
                        vk == VK_MENU || (m & (Qt::AltModifier | Qt::GroupSwitchModifier)));
  }

  void button(QMouseEvent* e, bool down) {
    followModifiers(e->modifiers());
    QPoint g = e->globalPosition().toPoint();
    UINT kind = e->button() == Qt::RightButton ? WM_RBUTTONDOWN : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    inputMouse(down ? kind : kind + 1, g.x(), g.y(), 0, 0);
  }
  void key(QKeyEvent* e, bool down) {
    Qt::KeyboardModifiers mods = e->modifiers();
    if (e->key() == Qt::Key_AltGr) {
      altGrHeld_ = down;
      // Windows' AltGr is Ctrl+Alt; Alt first, so that Ctrl's press keeps the
      // menu bar from taking Alt's release. A Ctrl or Alt held as well stays down.
      followModifiers(mods, VK_MENU);
      if (down || !(mods & Qt::AltModifier)) inputKey(VK_MENU, down, 0, 0);
      if (down || !(mods & Qt::ControlModifier)) inputKey(VK_CONTROL, down, 0, 0);
      return;
    }
    int vk = vkOfKey(e);
    char ch = 0;
    if (!e->text().isEmpty()) {
      String t = fromQt(e->text());
      if (!t.empty()) ch = t[0];
    }
    // A key we have no code for still types its character (é, € and the like
    // of a national layout), as Windows' character-only key does. So does a key
    // that types with AltGr: its own code would hold Ctrl and Alt and make it a
    // command (AltGr+Q is "@" on a German keyboard, Ctrl+Alt+Q a command).
    const bool altGr = (mods & Qt::GroupSwitchModifier) || altGrHeld_;
    if ((!vk || altGr) && static_cast<unsigned char>(ch) >= (altGr ? 0x20 : 0x80)) vk = kCharacterKey;
    // The release gives the code of the press, whatever was let go between.
    if (const quint32 scan = e->nativeScanCode()) {
      if (down) {
        pressed_[scan] = vk;
      } else if (auto it = pressed_.find(scan); it != pressed_.end()) {
        vk = it->second;
        pressed_.erase(it);
      }
    }
    const char dead = down ? deadKeys().takeFor(e) : 0;
    followModifiers(mods, vk);
    if (!vk) return;
    // The desktop took the modifiers' presses along with the dead key's.
    if (dead && !altGr) pressHeldModifiers(mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
    if (!keyTypes(vk)) ch = 0;
    // With Ctrl a key types at most a control code (Ctrl+A is 1): Ctrl+1 or
    // Ctrl+% is a command and types nothing. AltGr types its characters.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::GroupSwitchModifier) && static_cast<unsigned char>(ch) >= 32)
      ch = 0;
    // A dead key the desktop could not combine with this key types first.
    if (dead && static_cast<unsigned char>(ch) >= 0x20) {
      inputKey(kCharacterKey, true, dead, 0);
      inputKey(kCharacterKey, false, 0, 0);
    }
    inputKey(vk, down, down ? ch : 0, 0);
  }
  // Shift or Ctrl that the desktop holds but whose press never reached us (the
  // input method takes it while a dead key waits) goes down before the key, so
  // that the key is the command it is on Windows; its release comes as usual.
  static void pressHeldModifiers(bool shift, bool ctrl) {
    if (shift && GetAsyncKeyState(VK_SHIFT) >= 0) inputKey(VK_SHIFT, true, 0, 0);
    if (ctrl && GetAsyncKeyState(VK_CONTROL) >= 0) inputKey(VK_CONTROL, true, 0, 0);
  }
  // The press of a key held with Ctrl that reached us only as composed text: its
  // code and control code (Ctrl+A is 1), its release to come as a key of its own.
  void commandKey(quint32 keycode, quint32 state) {
    const quint32 plain = keyLevels(keycode, 0).first;
    int vk = plain >= '0' && plain <= '9' ? int(plain) : vkOfKeysym(plain);
    if (!vk) return;
    pressHeldModifiers(state & XCB_MOD_MASK_SHIFT, true);
    pressed_[keycode] = vk;
    inputKey(vk, true, vk >= 'A' && vk <= 'Z' ? char(vk - 'A' + 1) : 0, 0);
  }
};

class QtBackend : public Backend {
public:
  const char* name() const override { return "qt"; }

  void windowCreated(HWND top) override {
    ensureQt();
    // The key presses, seen before Qt composes them; once per application, as a
    // test program may make a new one.
    if (filterApp_ != qApp) {
      filterApp_ = qApp;
      qApp->installNativeEventFilter(&deadKeys());
    }
    if (!connected_) {
      connected_ = true;
      // Activation the desktop gives one of our windows (keyboard switching, say)
      // becomes ours; activation we asked for ourselves is already done.
      QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [this](QWindow* w) {
        auto* v = dynamic_cast<TopView*>(w);
        if (!v || pending_.erase(v)) return;
        for (auto& [h, view] : views_)
          if (view == v) deviceActivated(h);
      });
      // The desktop activated another program (not one of our windows on its way to
      // activation): our active window and the application are told.
      QObject::connect(qApp, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || !pending_.empty() || QGuiApplication::focusWindow()) return;
        deviceAppDeactivated();
      });
    }
    auto* v = new TopView(top);
    DWORD style = DWORD(GetWindowLong(top, GWL_STYLE)), ex = DWORD(GetWindowLong(top, GWL_EXSTYLE));
    Qt::WindowFlags f = Qt::FramelessWindowHint;
    bool popup = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
    if (popup || (ex & WS_EX_NOACTIVATE)) f |= Qt::ToolTip | Qt::WindowDoesNotAcceptFocus;
    else if (ex & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    else f |= Qt::Window;
    if (ex & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    v->setFlags(f);
    // Minimised, maximised or restored by the desktop; its geometry follows as a move.
    QObject::connect(v, &QWindow::windowStateChanged, [top](Qt::WindowState state) {
      deviceMinimized(top, state == Qt::WindowMinimized);
      if (state != Qt::WindowMinimized) deviceMaximized(top, state == Qt::WindowMaximized || state == Qt::WindowFullScreen);
    });
    views_[top] = v;
  }
  void windowDestroyed(HWND top) override {
    auto it = views_.find(top);
    if (it == views_.end()) return;
    if (grabbing_ == it->second) grabbing_ = nullptr;
    pending_.erase(it->second);
    delete it->second;
    views_.erase(it);
  }
  void windowGeometry(HWND top, const TRect& r) override {
    if (TopView* v = view(top)) v->place(QRect(r.Left, r.Top, std::max<int>(1, r.Width()), std::max<int>(1, r.Height())));
  }
  void windowShown(HWND top, bool visible, bool activate) override {
    TopView* v = view(top);
    if (!v) return;
    if (!visible) {
      v->hide();
      return;
    }
    // Shown without activation: the desktop must not focus it either, until we activate it.
    if (!activate) v->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    v->show();
    windowZOrder();
  }
  void windowZOrder() override {
    std::vector<HWND> order;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if (TopView* v = view(*it))
        if (v->isVisible()) v->raise();
    // Keys reach only the focused Qt window: keep it the active window's.
    TopView* a = view(GetActiveWindow());
    if (a && a->isVisible() && QGuiApplication::focusWindow() != a && !a->flags().testFlag(Qt::ToolTip)) {
      if (a->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) a->setFlag(Qt::WindowDoesNotAcceptFocus, false);
      pending_.insert(a);
      a->requestActivate();
    }
  }
  void windowMinimized(HWND top, bool minimized) override {
    if (TopView* v = view(top)) v->setWindowStates(minimized ? v->windowStates() | Qt::WindowMinimized
                                                             : v->windowStates() & ~Qt::WindowMinimized);
  }
  void windowTitle(HWND top, const String& text) override {
    if (TopView* v = view(top)) v->setTitle(toQt(text.c_str(), int(text.size())));
  }
  void imageChanged(HWND top, const TRect& r) override {
    if (TopView* v = view(top)) v->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
  }
  void cursorChanged(HCURSOR c) override {
    QCursor cur(Qt::BlankCursor);
    int id = 0;
    QImage img;
    TPoint hot;
    if (cursorLook(c, &id, &img, &hot)) cur = id || img.isNull() ? QCursor(shapeOf(id)) : QCursor(QPixmap::fromImage(img), hot.X, hot.Y);
    for (auto& [h, v] : views_) v->setCursor(cur);
  }
  // The device pointer stays where the user left it: warping it would send
  // Qt's late moves from the old place after ours.
  void setCursorPos(int, int) override {}
  void caretChanged(HWND top, const TRect& r) override {
    if (TopView* v = view(top)) v->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
  }
  void captureChanged(HWND top) override {
    TopView* v = view(top);
    if (v && !v->isVisible()) v = nullptr;
    if (v == grabbing_) return;
    if (grabbing_) grabbing_->setMouseGrabEnabled(false);
    grabbing_ = v;
    if (v) v->setMouseGrabEnabled(true);
  }
  void pump() override {
    ensureQt();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  void wait(DWORD ms) override {
    ensureQt();
    if (!timer_) {
      timer_ = new QTimer;
      timer_->setSingleShot(true);
    }
    if (ms != 0xFFFFFFFF) timer_->start(int(std::min<DWORD>(ms, 1000000)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer_->stop();
  }
  void wake() override {
    if (QCoreApplication::instance())
      if (auto* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) d->wakeUp();
  }
  TPoint screen() override {
    ensureQt();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {1024, 768};
    return {s->geometry().width(), s->geometry().height()};
  }
  TRect workArea() override {
    ensureQt();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {0, 0, 1024, 740};
    QRect a = s->availableGeometry();
    return {a.left(), a.top(), a.right() + 1, a.bottom() + 1};
  }
  void beep() override { QApplication::beep(); }

private:
  TopView* view(HWND h) {
    auto it = views_.find(h);
    return it == views_.end() ? nullptr : it->second;
  }
  std::map<HWND, TopView*> views_;
  std::set<TopView*> pending_;
  TopView* grabbing_ = nullptr;  // the window holding the device's pointer for our capture
  bool connected_ = false;
  QPointer<QCoreApplication> filterApp_;
  QTimer* timer_ = nullptr;
};

}  // namespace

Backend* winpriv::makeQtBackend() { return new QtBackend; }
