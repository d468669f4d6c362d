/*
 * Carries window messages into controls and control properties into windows. ControlWindowProc
 * finds the control for a handle, WndProc filters the message, Dispatch picks its handler and
 * DefaultHandler ends it; mouse messages over a windowless child are passed on by its parent.
 * Changed bounds go through SetBounds, which asks the parent to align its children, while
 * gAnchorMove marks moves that leave the anchor origin alone. Windows are made on demand, parent
 * first, and a window's text is saved when it is destroyed. A drag keeps its state in DragState
 * and reaches its targets as CM_DRAG.
 */
#include "platform/Controls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/Menus.h"
#include "platform/WinControls.h"

// ===========================================================================
// Shift states and cursors

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  // GetKeyState is negative while the key is down; the toggle state in its low bit does not affect
  // the sign.
  if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
  // Bit 29 of the key data is set while Alt is down, so Alt comes from the message itself and not
  // from the current key state.
  if (keyData & 0x20000000) s << ssAlt;
  return s;
}

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s << ssShift;
  if (keys & MK_CONTROL) s << ssCtrl;
  if (keys & MK_LBUTTON) s << ssLeft;
  if (keys & MK_RBUTTON) s << ssRight;
  if (keys & MK_MBUTTON) s << ssMiddle;
  // The MK_ flags of a mouse message have no bit for Alt, so it is asked of the keyboard.
  if (GetKeyState(VK_MENU) < 0) s << ssAlt;
  return s;
}

TShiftState GetShiftStateNow() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s << ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) s << ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s << ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s << ssMiddle;
  return s;
}

namespace {
// crSizeAll has two entries, so that the name crSize is read as the same cursor.
const TIdentMapEntry kCursors[] = {
    {crDefault, "crDefault"},   {crNone, "crNone"},         {crArrow, "crArrow"},
    {crCross, "crCross"},       {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},     {crSizeNWSE, "crSizeNWSE"}, {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},   {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},     {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"}, {crNo, "crNo"},
    {crAppStart, "crAppStart"}, {crHelp, "crHelp"},         {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},   {crSizeAll, "crSize"},
};
}  // namespace

bool CursorToIdent(Int64 cursor, String& ident) {
  return IntToIdent(cursor, ident, kCursors, std::size(kCursors));
}
bool IdentToCursor(const String& ident, Int64& cursor) {
  return IdentToInt(ident, cursor, kCursors, std::size(kCursors));
}
// A cursor without a name in the table becomes its number, which StringToCursor reads back through
// StrToInt.
String CursorToString(TCursor cursor) {
  String s;
  if (CursorToIdent(cursor, s)) return s;
  return IntToStr(cursor);
}
TCursor StringToCursor(const String& s) {
  Int64 v;
  if (IdentToCursor(s, v)) return TCursor(v);
  return TCursor(StrToInt(s));
}

// ===========================================================================
// Window registry: which control owns which window

namespace {
// The map is allocated on first use and not deleted, so a control destroyed while the program's
// statics are going can still look itself up. The list in Canvases() is kept the same way.
std::unordered_map<HWND, TWinControl*>& Windows() {
  static auto* m = new std::unordered_map<HWND, TWinControl*>;
  return *m;
}
// The control whose CreateWindowEx call is under way. Its first messages arrive before that call
// returns a handle, and ControlWindowProc uses this to tell whose they are.
thread_local TWinControl* gCreating = nullptr;
// The windowless control that has the mouse capture while its parent's window holds it for the
// system. It is null when a windowed control captures for itself.
TControl* gCaptureControl = nullptr;
// Bounds set by alignment do not move the anchor origin.
bool gAnchorMove = false;
// The control the last mouse message reached, for CM_MOUSEENTER/LEAVE.
TControl* gMouseControl = nullptr;
std::vector<TControlCanvas*>& Canvases() {
  static auto* v = new std::vector<TControlCanvas*>;
  return *v;
}

// Must be called from inside a catch block: without an Application the bare throw passes on the
// exception being handled.
void SafeHandleException(TObject* sender) {
  if (Application) Application->HandleException(sender);
  else throw;
}
}  // namespace

TWinControl* FindControl(HWND handle) {
  if (!handle) return nullptr;
  auto it = Windows().find(handle);
  return it == Windows().end() ? nullptr : it->second;
}

LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWinControl* c = FindControl(hwnd);
  // The first message of a new window finds no control registered, so the one being created is
  // bound to the handle here. gCreating is cleared at once, or the next unknown window to get a
  // message would be bound to the same control.
  if (!c && gCreating) {
    c = gCreating;
    gCreating = nullptr;
    c->FHandle = hwnd;
    Windows()[hwnd] = c;
  }
  if (!c) return DefWindowProc(hwnd, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  try {
    c->WndProc(m);
  } catch (...) {
    SafeHandleException(c);
  }
  return m.Result;
}

TControl* GetCaptureControl() {
  HWND cap = GetCapture();
  if (!cap) return nullptr;
  // The windowless control counts as capturing just while its parent's window really holds the
  // capture. If the system has given the capture to another window, that window's own control is
  // the answer.
  if (gCaptureControl && gCaptureControl->Parent() && gCaptureControl->Parent()->HandleAllocated() &&
      gCaptureControl->Parent()->Handle() == cap)
    return gCaptureControl;
  return FindControl(cap);
}

// Drops the old capture first, then takes the new one. A windowless control is remembered in
// gCaptureControl and its parent's window captures in its place; IsControlMouseMsg then sends the
// mouse on to it. A windowless control without a parent ends with no capture at all.
void SetCaptureControl(TControl* control) {
  ReleaseCapture();
  gCaptureControl = nullptr;
  if (!control) return;
  if (!dynamic_cast<TWinControl*>(control)) {
    if (!control->Parent()) return;
    gCaptureControl = control;
    control = control->Parent();
  }
  SetCapture(static_cast<TWinControl*>(control)->Handle());
}

namespace {
// Moves on whenever a control that has children leaves its parent: every top found before may be stale.
unsigned long long TopStamp = 1;
}  // namespace

// Finds the outermost parent and caches it along the way. For a button in a panel in a form, the
// first call climbs to the form and stores it in all three; the next call on the button reads its
// own cache. An entry counts while its FTopStamp equals TopStamp and its pointer is set.
TControl* TControl::TopParent() {
  auto known = [](TControl* c) { return c->FTopStamp == TopStamp && c->FTopCache; };
  // Up to the first control whose top is known; every control passed learns the top too, so that
  // a nesting freed from its deepest control up asks each level once.
  TControl* c = this;
  while (!known(c) && c->FParent) c = c->FParent;
  // If nothing on the way was known, the climb ended at a control without a parent, which is the
  // top itself.
  TControl* top = known(c) ? c->FTopCache : c;
  // Since the top was found, its tree may have been put into another control.
  while (top->FParent) top = top->FParent;
  for (TControl* p = this;; p = p->FParent) {
    p->FTopCache = top;
    p->FTopStamp = TopStamp;
    if (p == c) break;
  }
  return top;
}

TCustomForm* GetParentForm(TControl* control) {
  // The form is asked for what it is now: a form being freed is no longer one.
  return control ? dynamic_cast<TCustomForm*>(control->TopParent()) : nullptr;
}

// For callers that cannot go on without a form: instead of returning null it raises
// EInvalidOperation with the control's name.
TCustomForm* ValidParentForm(TControl* control) {
  TCustomForm* f = GetParentForm(control);
  if (!f) throw EInvalidOperation(Format(SParentRequired, {control ? control->Name() : String()}));
  return f;
}

// The first single ampersand decides. "E&xit" answers to X in either case; in "A&&B" the pair
// stands for a plain ampersand and is stepped over. An ampersand at the very end has no letter
// after it and is not looked at.
bool IsAccel(Word vk, const String& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i)
    if (caption[i] == '&') {
      if (caption[i + 1] == '&') {
        ++i;
        continue;
      }
      return std::toupper(static_cast<unsigned char>(caption[i + 1])) == std::toupper(vk & 0xFF);
    }
  return false;
}

// Returns the child under the screen point, or the windowed control itself where no child is hit.
// It is null when neither the window there nor one of its parents belongs to a control.
TControl* FindDragTarget(TPoint pos, bool allowDisabled) {
  HWND h = WindowFromPoint(pos);
  TWinControl* w = FindControl(h);
  // A window of someone else's: walk up to one of ours.
  while (!w && h) {
    h = GetParent(h);
    w = FindControl(h);
  }
  if (!w) return nullptr;
  TPoint p = w->ScreenToClient(pos);
  TControl* c = w->ControlAtPos(p, allowDisabled);
  return c ? c : w;
}

TControl* FindVCLWindow(TPoint pos) { return FindDragTarget(pos, true); }

// Called by WMContextMenu with the menu, the control and the screen point. Returning true ends the
// search for a menu; while the hook is empty, popup menus are passed over and the parent is asked.
std::function<bool(TPopupMenu*, TControl*, TPoint)> PopupMenuHook;
// Gets a key before the child-key and dialog-key steps of CNKeyDown. True means the key is used
// up.
std::function<bool(TWinControl*, TMessage&)> MenuKeyHook;

// Draws with the canvas's font and colour on a transparent background and then puts the DC's own
// font, colour and mode back. The result is DrawText's height, and with DT_CALCRECT in the format
// rect receives the measured size.
int DrawCanvasText(TCanvas* canvas, const String& text, TRect& rect, UINT format) {
  HDC dc = canvas->Handle();
  HGDIOBJ old = SelectObject(dc, canvas->Font()->Handle());
  COLORREF oldColor = SetTextColor(dc, COLORREF(ColorToRGB(canvas->Font()->Color())));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  int r = DrawText(dc, text.c_str(), int(text.size()), &rect, format);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  SelectObject(dc, old);
  return r;
}

// ===========================================================================
// TSizeConstraints

IMPLEMENT_CLASS(TSizeConstraints, p) {
  p.Prop("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
  p.Prop("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
  p.Prop("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
  p.Prop("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

void TSizeConstraints::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TSizeConstraints*>(source)) {
    // The fields are copied directly, so that the limits do not adjust one another halfway through
    // and the control hears of one change, not four.
    FMinHeight = s->FMinHeight;
    FMaxHeight = s->FMaxHeight;
    FMinWidth = s->FMinWidth;
    FMaxWidth = s->FMaxWidth;
    Change();
    return;
  }
  TPersistent::Assign(source);
}

// A maximum below the minimum raises the minimum's partner, as the original does.
void TSizeConstraints::SetMaxHeight(TConstraintSize v) {
  if (v == FMaxHeight) return;
  // Zero means no limit, and negative values become zero. With MinHeight 50, setting MaxHeight to
  // 30 brings MinHeight down to 30 too, so the two do not contradict each other. The width works
  // the same way.
  FMaxHeight = std::max(0, v);
  if (FMaxHeight > 0 && FMaxHeight < FMinHeight) FMinHeight = FMaxHeight;
  Change();
}
void TSizeConstraints::SetMaxWidth(TConstraintSize v) {
  if (v == FMaxWidth) return;
  FMaxWidth = std::max(0, v);
  if (FMaxWidth > 0 && FMaxWidth < FMinWidth) FMinWidth = FMaxWidth;
  Change();
}
void TSizeConstraints::SetMinHeight(TConstraintSize v) {
  if (v == FMinHeight) return;
  // The mirror of SetMaxHeight: with MaxHeight 30, setting MinHeight to 50 moves MaxHeight up to
  // 50. A maximum of zero is no limit and stays zero.
  FMinHeight = std::max(0, v);
  if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMaxHeight = FMinHeight;
  Change();
}
void TSizeConstraints::SetMinWidth(TConstraintSize v) {
  if (v == FMinWidth) return;
  FMinWidth = std::max(0, v);
  if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMaxWidth = FMinWidth;
  Change();
}
void TSizeConstraints::Change() {
  // The control applies the new limits to its present bounds before OnChange is heard.
  if (FControl) FControl->DoConstraintsChange(this);
  OnChange(this);
}

// ===========================================================================
// TControlCanvas

IMPLEMENT_CLASS(TControlCanvas, p) {}

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* control) {
  if (FControl == control) return;
  // The DC belongs to the old control's window, so it is given back before the canvas changes
  // over.
  FreeHandle();
  FControl = control;
}

// Fetches a DC when the canvas needs one outside of painting. If the control is missing or its
// window does not exist yet, the canvas is left without a handle.
void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  HWND wnd = FControl->GetDeviceContextWindow();
  if (!wnd) return;
  HDC dc = GetDC(wnd);
  if (!dc) return;
  if (!dynamic_cast<TWinControl*>(FControl)) {
    // A graphic control draws on its parent's client, moved to its own origin.
    SetViewportOrgEx(dc, FControl->Left(), FControl->Top(), nullptr);
    // Clipping comes after the origin is moved, because the rectangle is in the moved coordinates.
    // A control at 10, 20 sized 30 by 40 is thereby held to 10, 20 to 40, 60 of its parent.
    IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
  }
  FDeviceContext = dc;
  FWindow = wnd;
  // Listed so that FreeDeviceContexts and FreeCanvasesOf can find the canvases that hold a DC.
  Canvases().push_back(this);
  SetHandle(dc);
}

// Does nothing unless the canvas fetched the DC itself. A DC lent by PaintWindow or by a paint
// message is not in FDeviceContext, so it is not released here.
void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  Lock();
  // The canvas lets go of the DC before it goes back to the window.
  SetHandle(nullptr);
  ReleaseDC(FWindow, FDeviceContext);
  FDeviceContext = nullptr;
  FWindow = nullptr;
  auto& v = Canvases();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  Unlock();
}

void TControlCanvas::FreeDeviceContexts() {
  // FreeHandle takes the canvas out of the list, so the loop runs over a copy. A locked canvas is
  // in use and keeps its DC.
  auto copy = Canvases();
  for (TControlCanvas* c : copy)
    if (c->LockCount() == 0) c->FreeHandle();
}

namespace {
// A window going away takes the DCs drawn on it.
void FreeCanvasesOf(HWND wnd) {
  // Unlike FreeDeviceContexts this frees locked canvases as well, since their window is about to
  // be gone. The copy is needed for the same reason as there.
  auto copy = Canvases();
  for (TControlCanvas* c : copy)
    if (c->Window() == wnd) c->FreeHandle();
}
}  // namespace

// ===========================================================================
// TControl

// A control's Notification clears only its popup menu, which it asks FreeNotification of.
[[maybe_unused]] static const bool QuietControls = (TComponent::DeclareQuietNotification(TControl::StaticClass()), true);

IMPLEMENT_CLASS(TControl, p) {
  p.Prop("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  p.Prop("Left", &TControl::Left, &TControl::SetLeft).NoDefault();
  p.Prop("Top", &TControl::Top, &TControl::SetTop).NoDefault();
  p.Prop("Width", &TControl::Width, &TControl::SetWidth).NoDefault();
  p.Prop("Height", &TControl::Height, &TControl::SetHeight).NoDefault();
  p.Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  p.Prop("Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop});
  p.Prop("Constraints", &TControl::Constraints, &TControl::SetConstraints);
  p.Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  p.Prop("Enabled", &TControl::GetEnabled, &TControl::SetEnabled).Default(true);
  // An empty caption is not stored.
  p.Prop("Caption", &TControl::GetText, &TControl::SetText).Stored([](TControl* c) { return !c->GetText().empty(); });
  p.Prop("Color", &TControl::Color, &TControl::SetColor)
      .Default(clWindow)
      .Idents(ColorIdentToInt, ColorIntToIdent)
      .Stored(&TControl::IsColorStored);
  p.Prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true);
  p.Prop("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
  p.Prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
  p.Prop("Ctl3D", &TControl::Ctl3D, &TControl::SetCtl3D).Default(true);
  p.Prop("ParentCtl3D", &TControl::ParentCtl3D, &TControl::SetParentCtl3D).Default(true);
  p.Prop("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault).Idents(IdentToCursor, CursorToIdent);
  p.Prop("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).Default(crDrag).Idents(IdentToCursor, CursorToIdent);
  p.Prop("DragKind", &TControl::DragKind, &TControl::SetDragKind).Default(dkDrag);
  p.Prop("DragMode", &TControl::DragMode, &TControl::SetDragMode).Default(dmManual);
  p.Prop("Hint", &TControl::Hint, &TControl::SetHint);
  p.Prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
  p.Prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
  p.Prop("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0);
  p.Prop("OnClick", &TControl::OnClick);
  p.Prop("OnDblClick", &TControl::OnDblClick);
  p.Prop("OnMouseDown", &TControl::OnMouseDown);
  p.Prop("OnMouseMove", &TControl::OnMouseMove);
  p.Prop("OnMouseUp", &TControl::OnMouseUp);
  p.Prop("OnDragOver", &TControl::OnDragOver);
  p.Prop("OnDragDrop", &TControl::OnDragDrop);
  p.Prop("OnStartDrag", &TControl::OnStartDrag);
  p.Prop("OnEndDrag", &TControl::OnEndDrag);
  p.Prop("OnResize", &TControl::OnResize);
  p.Prop("OnCanResize", &TControl::OnCanResize);
  p.Prop("OnContextPopup", &TControl::OnContextPopup);
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
  FConstraints = new TSizeConstraints(this);
  FFont = new TFont();
  // Changes made directly on the Font object also arrive at FontChanged this way, not just those
  // made through SetFont.
  FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
  FAnchorBounds = BoundsRect();
}

TControl::~TControl() {
  // The unlinking of BeforeDestruction is done again here. Once FParent and the two globals no
  // longer refer to the control, those steps have nothing to do.
  if (Application) Application->Notification(this, opRemove);
  if (FParent) FParent->RemoveControl(this);
  if (gCaptureControl == this) gCaptureControl = nullptr;
  if (gMouseControl == this) gMouseControl = nullptr;
  delete FFont;
  delete FConstraints;
}

void TControl::BeforeDestruction() {
  // Set first, so that code called by the following steps can already see that the control is
  // going.
  Destroying();
  if (Application) Application->Notification(this, opRemove);
  if (gMouseControl == this) gMouseControl = nullptr;
  // Goes through SetCaptureControl rather than clearing the pointer, so that the window's capture
  // is released too.
  if (gCaptureControl == this) SetCaptureControl(nullptr);
  if (DragObjectNow()) {
    // A drag is cancelled if this control is the one being dragged; drags that belong to other
    // controls go on.
    auto* d = dynamic_cast<TBaseDragControlObject*>(DragObjectNow());
    if (d && d->Control() == this) CancelDrag();
  }
  if (FParent) FParent->RemoveControl(this);
  TComponent::BeforeDestruction();
}

void TControl::SetName(const String& newName) {
  // A control still captioned with its name follows a new name.
  bool changeText = FControlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                    Name() == GetText() &&
                    !(Owner() && dynamic_cast<TControl*>(Owner()) && Owner()->ComponentState().Contains(csLoading));
  // Whether the caption follows was decided above, because it compares the text with the old name.
  // A control named and captioned Button1 gets both changed; one captioned Save keeps its caption.
  TComponent::SetName(newName);
  if (changeText) SetText(newName);
}

// Runs the message through WndProc directly, without a window or a queue, so it works for
// windowless controls and returns when the handlers are done.
LRESULT TControl::Perform(UINT msg, WPARAM wp, LPARAM lp) {
  TMessage m{msg, wp, lp, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
    if (!FControlStyle.Contains(csDoubleClicks)) switch (m.Msg) {
        case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
          // A control that does not want double clicks sees a second press instead. The distance
          // from double click to press is 2 for the three buttons alike: WM_RBUTTONDBLCLK 0x206
          // becomes WM_RBUTTONDOWN 0x204.
          m.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      }
    switch (m.Msg) {
      case WM_MOUSEMOVE:
        if (gMouseControl != this) {
          TControl* old = gMouseControl;
          // Set before the two messages go out, so that their handlers see the new state. The old
          // control hears of the leave before this one hears of the enter.
          gMouseControl = this;
          if (old) old->Perform(CM_MOUSELEAVE, 0, LPARAM(old));
          Perform(CM_MOUSEENTER, 0, LPARAM(this));
        }
        if (Application) Application->HintMouseMessage(this, m);
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // With automatic dragging a left press starts the drag and ends here, so the control gets
        // no mouse-down event and no click from it.
        if (FDragMode == dmAutomatic && !ComponentState().Contains(csDesigning)) {
          BeginDrag(true);
          return;
        }
        // Remembers that a press is open; WMCancelMode uses it to decide whether a release must be
        // made up.
        FControlState << csLButtonDown;
        break;
      case WM_LBUTTONUP: FControlState >> csLButtonDown; break;
    }
  }
  Dispatch(m);
}

// Picks the handler for a message by its number. Derived classes override this, take their own
// messages and pass the rest down; what nobody takes ends in DefaultHandler.
void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE: WMMouseMove(m); return;
    case WM_LBUTTONDOWN: WMLButtonDown(m); return;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(m); return;
    case WM_RBUTTONDOWN: WMRButtonDown(m); return;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(m); return;
    case WM_MBUTTONDOWN: WMMButtonDown(m); return;
    case WM_MBUTTONDBLCLK: WMMButtonDblClk(m); return;
    case WM_LBUTTONUP: WMLButtonUp(m); return;
    case WM_RBUTTONUP: WMRButtonUp(m); return;
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    case WM_MBUTTONUP: WMMButtonUp(m); return;
    case WM_CANCELMODE: WMCancelMode(m); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(m); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(m); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(m); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(m); return;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(m); return;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(m); return;
    case CM_HITTEST: CMHitTest(m); return;
    case CM_MOUSEENTER: CMMouseEnter(m); return;
    case CM_MOUSELEAVE: CMMouseLeave(m); return;
    case CM_DRAG: CMDrag(m); return;
  }
  DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage& m) {
  // A control without a window answers text questions from its own text.
  switch (m.Msg) {
    case WM_GETTEXT: {
      // WParam is the buffer's size with room for the closing zero: size 4 and the text Hello give
      // Hel and a result of 3. A size of zero must be caught here, because the subtraction below
      // would wrap around.
      if (!m.LParam || !m.WParam) {
        m.Result = 0;
        return;
      }
      auto* buf = reinterpret_cast<char*>(m.LParam);
      size_t n = std::min(FText.size(), size_t(m.WParam) - 1);
      std::memcpy(buf, FText.data(), n);
      buf[n] = 0;
      m.Result = LRESULT(n);
      return;
    }
    case WM_GETTEXTLENGTH: m.Result = LRESULT(FText.size()); return;
    case WM_SETTEXT: FText = m.LParam ? reinterpret_cast<const char*>(m.LParam) : ""; m.Result = 1; return;
  }
}

// ---- geometry ----

void TControl::DoConstrainedResize(Integer& newWidth, Integer& newHeight) {
  // Local copies of the limits go to ConstrainedResize, so FConstraints stays as it is. A limit of
  // zero is skipped: with a minimum of 50 and a maximum of 100, a width of 120 becomes 100 and one
  // of 20 becomes 50.
  Integer minW = FConstraints->MinWidth(), minH = FConstraints->MinHeight();
  Integer maxW = FConstraints->MaxWidth(), maxH = FConstraints->MaxHeight();
  ConstrainedResize(minW, minH, maxW, maxH);
  if (maxW > 0 && newWidth > maxW) newWidth = maxW;
  else if (minW > 0 && newWidth < minW) newWidth = minW;
  if (maxH > 0 && newHeight > maxH) newHeight = maxH;
  else if (minH > 0 && newHeight < minH) newHeight = minH;
}

// An OnCanResize handler can refuse through resize or correct the two sizes it is given. Without a
// handler the answer is yes.
bool TControl::CanResize(Integer& newWidth, Integer& newHeight) {
  bool resize = true;
  OnCanResize(this, newWidth, newHeight, resize);
  return resize;
}

void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  // A refused resize still lets the control move: just the size goes back to the current one.
  if (!CanResize(width, height)) {
    width = FWidth;
    height = FHeight;
  }
  DoConstrainedResize(width, height);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  // Marks the old area for repainting while the fields still describe it; the Invalidate below
  // covers the new area.
  InvalidateControl(FVisible, false);
  bool resized = width != FWidth || height != FHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  // A move asked for by the program becomes the new starting point for the anchors. A move made by
  // alignment or scrolling must not, or the distances to the parent's sides would drift.
  if (!gAnchorMove) UpdateAnchorRules();
  Invalidate();
  RequestAlign();
  if (resized && !ComponentState().Contains(csLoading)) Resize();
}

void TControl::Resize() { OnResize(this); }

// Takes bounds over as they are, without constraints, repainting, aligning or a Resize call.
void TControl::UpdateBoundsRect(const TRect& r) {
  FLeft = r.Left;
  FTop = r.Top;
  FWidth = r.Width();
  FHeight = r.Height();
  if (!gAnchorMove) UpdateAnchorRules();
}

TRect TControl::GetClientRect() { return {0, 0, FWidth, FHeight}; }

// The difference between width and client width is the frame, which is added back. With a width of
// 100 and a client width of 96, asking for 50 sets the width to 54.
void TControl::SetClientWidth(Integer v) { SetWidth(FWidth - ClientWidth() + v); }
void TControl::SetClientHeight(Integer v) { SetHeight(FHeight - ClientHeight() + v); }

// Adds up the offsets through the parents until a windowed control answers from its window.
// Without a parent there is no place on the screen, hence the exception.
TPoint TControl::GetClientOrigin() {
  if (!FParent) throw EInvalidOperation(Format(SParentRequired, {Name()}));
  TPoint p = FParent->ClientOrigin();
  return {p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint p) {
  TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) {
  TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetAlign(TAlign value) {
  if (FAlign == value) return;
  TAlign old = FAlign;
  FAlign = value;
  // An alignment brings its own set of anchors from the table and replaces those set before.
  FAnchors = AnchorAlign[value];
  // Tells the parent to count again whether it has children to align; AlignControls reads -1 as
  // not known.
  if (FParent) FParent->FAlignWork = -1;
  if (!ComponentState().Contains(csLoading) && (old == alNone || value == alNone || old == alCustom)) {
    // Leaving or entering the aligned set moves nothing by itself.
  }
  RequestAlign();
  // A control leaving alignment is anchored from where it now stands.
  if (!ComponentState().Contains(csLoading) && value == alNone && old != alNone) UpdateAnchorRules();
}

void TControl::SetAnchors(TAnchors value) {
  if (FAnchors == value) return;
  FAnchors = value;
  // The new anchors may be the first, or the last, in this parent that need aligning, so its
  // cached answer is dropped.
  if (FParent) FParent->FAlignWork = -1;
  if (!ComponentState().Contains(csLoading)) UpdateAnchorRules();
}

// Records the bounds and the parent's client size that anchoring starts from. AlignControls works
// from this pair and not from the last result, so halved or clamped sizes do not add up over many
// resizes. A size of -1 means there is no starting point yet, and anchoring leaves the control
// alone.
void TControl::UpdateAnchorRules() {
  FAnchorBounds = BoundsRect();
  if (FParent && !ComponentState().Contains(csLoading)) {
    TRect r = FParent->ClientRect();
    FAnchorParentSize = {r.Width(), r.Height()};
  } else {
    FAnchorParentSize = {-1, -1};
  }
}

void TControl::AnchorsChanged() { UpdateAnchorRules(); }

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

void TControl::Realign_Parent() { RequestAlign(); }

void TControl::DoConstraintsChange(TObject*) {
  // Setting the same bounds again is enough: SetBounds applies the new limits and returns early if
  // they change nothing.
  if (!ComponentState().Contains(csLoading)) SetBounds(FLeft, FTop, FWidth, FHeight);
}

// ---- parent and visibility ----

void TControl::SetParent(TWinControl* parent) {
  if (FParent == parent) return;
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  // FParent is written by RemoveControl and InsertControl, not here, so between the two calls the
  // control has no parent.
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() { return FParent; }

void TControl::SetParentComponent(TComponent* value) {
  // A value that is no windowed control, null included, leaves the parent as it is.
  if (auto* w = dynamic_cast<TWinControl*>(value)) SetParent(w);
}

void TControl::SetVisible(bool value) {
  if (FVisible == value) return;
  // Called while FVisible still has its old value.
  VisibleChanging();
  FVisible = value;
  Perform(CM_VISIBLECHANGED, WPARAM(value), 0);
  RequestAlign();
}

void TControl::Show() {
  // The parents are asked first, so that the control is revealed within something that can be
  // seen.
  if (FParent) FParent->ShowControl(this);
  if (!ComponentState().Contains(csDesigning) || Parent()) SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

// A windowless control shows when it is visible and its parent is showing. Without a parent it
// does not show.
bool TControl::IsShowing() {
  if (!FVisible) return false;
  return FParent && FParent->IsShowing();
}

void TControl::SetEnabled(bool value) {
  if (FEnabled == value) return;
  FEnabled = value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

// The end of FControls is the top: PaintControls draws from the front, and ControlAtPos searches
// from the back. A control that is not in that list is left where it is.
void TControl::SetZOrder(bool topMost) {
  if (!FParent) return;
  auto& v = FParent->FControls;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  if (topMost) v.push_back(this);
  else v.insert(v.begin(), this);
  InvalidateControl(FVisible, true);
}

void TControl::SetZOrderPosition(Integer position) {
  if (!FParent) return;
  auto& v = FParent->FControls;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  // The position counts among the other controls, as this one is already taken out. With three
  // controls in the list, 9 becomes 2, the top.
  position = std::clamp<Integer>(position, 0, Integer(v.size()));
  v.insert(v.begin() + position, this);
  InvalidateControl(FVisible, true);
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

// ---- appearance ----

void TControl::SetColor(TColor value) {
  if (FColor == value) return;
  FColor = value;
  // A colour of its own ends following the parent. CMParentColorChanged calls this method too and
  // sets the flag again afterwards.
  FParentColor = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool value) {
  if (FParentColor == value) return;
  FParentColor = value;
  // Turning it on takes the parent's colour at once. While the control is being read this waits
  // for Loaded, when the parent has its final values.
  if (FParent && value && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetFont(TFont* value) { FFont->Assign(value); }

void TControl::FontChanged(TObject*) {
  // A change to the font, by whatever way, ends following the parent; CMParentFontChanged sets the
  // flag again after copying the parent's font.
  FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value) {
  if (FParentFont == value) return;
  FParentFont = value;
  if (FParent && value && !ComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetCtl3D(bool value) {
  if (FCtl3D == value) return;
  FCtl3D = value;
  FParentCtl3D = false;
  Perform(CM_CTL3DCHANGED, 0, 0);
}

void TControl::SetParentCtl3D(bool value) {
  if (FParentCtl3D == value) return;
  FParentCtl3D = value;
  if (FParent && value && !ComponentState().Contains(csReading)) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor value) {
  if (FCursor == value) return;
  FCursor = value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* value) {
  FPopupMenu = value;
  // Asks to be told when the menu is destroyed, so that Notification can clear FPopupMenu.
  if (value) reinterpret_cast<TComponent*>(value)->FreeNotification(this);
}

void TControl::SetShowHint(bool value) {
  if (FShowHint == value) return;
  FShowHint = value;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool value) {
  if (FParentShowHint == value) return;
  FParentShowHint = value;
  if (FParent && value && !ComponentState().Contains(csReading)) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

// ---- text ----

Integer TControl::GetTextLen() { return Integer(Perform(WM_GETTEXTLENGTH, 0, 0)); }

Integer TControl::GetTextBuf(char* buffer, Integer size) {
  return Integer(Perform(WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

String TControl::GetTextValue() {
  Integer len = GetTextLen();
  // One character more than the text, for the closing zero that WM_GETTEXT writes. The string is
  // then cut to the count really copied, which may be less than the length reported.
  String s(size_t(len) + 1, '\0');
  Integer n = GetTextBuf(s.data(), len + 1);
  s.resize(size_t(std::max(0, n)));
  return s;
}

void TControl::SetTextValue(const String& value) {
  // Setting the same text again sends no messages, so CM_TEXTCHANGED stands for a real difference.
  if (GetTextValue() == value) return;
  Perform(WM_SETTEXT, 0, LPARAM(value.c_str()));
  Perform(CM_TEXTCHANGED, 0, 0);
}

String TControl::GetText() { return GetTextValue(); }
void TControl::SetText(const String& value) { SetTextValue(value); }

// ---- painting ----

HWND TControl::GetDeviceContextWindow() {
  // Does not make the parent's window: without one there is nothing to draw on and the result is
  // null.
  return FParent && FParent->HandleAllocated() ? FParent->Handle() : nullptr;
}

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
  if ((isVisible || ComponentState().Contains(csDesigning)) && FParent && FParent->HandleAllocated()) {
    TRect r = BoundsRect();
    // The background is erased unless the control or its parent covers the area itself, which
    // spares an opaque control the flicker.
    InvalidateRect(FParent->Handle(), &r, !(isOpaque || FParent->ControlStyle().Contains(csOpaque)));
  }
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  if (!(FVisible || ComponentState().Contains(csDesigning)) || !FParent || !FParent->HandleAllocated()) return;
  // An opaque control needs no background, so it is drawn at once, along with the windowless
  // controls above it, clipped to its own area. Other controls need the parent painted below them
  // and go through the window's paint message.
  if (FControlStyle.Contains(csOpaque)) {
    HDC dc = GetDC(FParent->Handle());
    IntersectClipRect(dc, FLeft, FTop, FLeft + FWidth, FTop + FHeight);
    FParent->PaintControls(dc, this);
    ReleaseDC(FParent->Handle(), dc);
  } else {
    Invalidate();
    Update();
  }
}

// ---- mouse ----

bool TControl::MouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
  // Releasing has an effect just for the control that holds the capture; another one's capture is
  // left alone.
  if (MouseCapture() == value) return;
  SetCaptureControl(value ? this : nullptr);
}

// Tells the form's active control that the mouse is being used by sender, or by nobody in
// particular when it is null.
void TControl::SendCancelMode(TControl* sender) {
  if (auto* f = GetParentForm(this))
    if (f->ActiveControl()) f->ActiveControl()->Perform(CM_CANCELMODE, 0, LPARAM(sender));
}

void TControl::Click() { OnClick(this); }
void TControl::DblClick() { OnDblClick(this); }

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) { OnMouseMove(this, shift, x, y); }
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  OnMouseUp(this, button, shift, x, y);
}

void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse mm{m};
  MouseDown(button, KeysToShiftState(mm.Keys()) + shift, mm.XPos(), mm.YPos());
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse mm{m};
  MouseUp(button, KeysToShiftState(mm.Keys()), mm.XPos(), mm.YPos());
}

void TControl::WMMouseMove(TMessage& m) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse mm{m};
  MouseMove(KeysToShiftState(mm.Keys()), mm.XPos(), mm.YPos());
}

void TControl::WMLButtonDown(TMessage& m) {
  SendCancelMode(this);
  // With the capture, the button's release comes here even if the mouse has left the control by
  // then.
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // A click is armed by the press and decided in WMLButtonUp.
  if (FControlStyle.Contains(csClickEvents)) FControlState << csClicked;
  DoMouseDown(m, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& m) {
  SendCancelMode(this);
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // csClicked is not set here, so the release after a double click brings no further Click.
  if (FControlStyle.Contains(csClickEvents)) DblClick();
  DoMouseDown(m, mbLeft, {ssDouble});
}

void TControl::WMRButtonDown(TMessage& m) { DoMouseDown(m, mbRight, {}); }
void TControl::WMRButtonDblClk(TMessage& m) { DoMouseDown(m, mbRight, {ssDouble}); }
void TControl::WMMButtonDown(TMessage& m) { DoMouseDown(m, mbMiddle, {}); }
void TControl::WMMButtonDblClk(TMessage& m) { DoMouseDown(m, mbMiddle, {ssDouble}); }

void TControl::WMLButtonUp(TMessage& m) {
  // The capture is given up before the click is reported, so that a handler that opens another
  // window does not do so with the mouse still held.
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (FControlState.Contains(csClicked)) {
    // Cleared first, because Click may run for a long time and take other messages meanwhile.
    FControlState >> csClicked;
    TWMMouse mm{m};
    TRect r = ClientRect();
    // A release outside the client area cancels the click. Inside it, Click comes before the
    // mouse-up event below.
    if (PtInRect(&r, mm.Pos())) Click();
  }
  DoMouseUp(m, mbLeft);
}

void TControl::WMRButtonUp(TMessage& m) {
  DoMouseUp(m, mbRight);
  // The release of the right button asks for a context menu, at the screen point.
  if (m.Result == 0 && !ComponentState().Contains(csDesigning)) {
    TWMMouse mm{m};
    TPoint p = ClientToScreen(mm.Pos());
    auto* self = dynamic_cast<TWinControl*>(this);
    // WM_CONTEXTMENU names a window; a windowless control gives its parent's.
    HWND h = self ? self->Handle() : (FParent ? FParent->Handle() : nullptr);
    m.Result = Perform(WM_CONTEXTMENU, WPARAM(h), PointToLParam(p));
  }
}

// Offers the menu in a fixed order: the OnContextPopup event, then the control's own popup menu,
// then the parent. The first to take it sets Result to 1 and ends the search.
void TControl::WMContextMenu(TMessage& m) {
  if (m.Result != 0 || ComponentState().Contains(csDesigning)) return;
  TPoint screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  // The point -1, -1 is how Windows marks a menu asked for by key. It has no place in the control,
  // so the event gets 0, 0 and the menu opens at the control's origin.
  bool fromKeyboard = screen.X == -1 && screen.Y == -1;
  TPoint local = fromKeyboard ? TPoint{0, 0} : ScreenToClient(screen);
  TRect r = ClientRect();
  // A point on the frame or a scroll bar belongs to the window's own handling, not to the
  // control's menu.
  if (!fromKeyboard && !PtInRect(&r, local)) {
    DefaultHandler(m);
    return;
  }
  bool handled = false;
  DoContextPopup(local, handled);
  if (handled) {
    m.Result = 1;
    return;
  }
  if (TPopupMenu* menu = GetPopupMenu(); menu && PopupMenuHook) {
    // The form's active control can close what it has open before the menu appears.
    SendCancelMode(nullptr);
    if (fromKeyboard) screen = ClientToScreen({0, 0});
    if (PopupMenuHook(menu, this, screen)) {
      m.Result = 1;
      return;
    }
  }
  // Nobody here took it: the parent may have a menu for us.
  if (FParent) m.Result = FParent->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled) { OnContextPopup(this, mousePos, handled); }

void TControl::WMMButtonUp(TMessage& m) { DoMouseUp(m, mbMiddle); }

// Ends a press that something else has interrupted. The capture goes first, then a release is made
// up at -1, -1, which lies outside the client area, so csClicked is cleared without a Click.
void TControl::WMCancelMode(TMessage& m) {
  if (MouseCapture()) {
    SetMouseCapture(false);
    if (FControlState.Contains(csLButtonDown)) {
      TMessage up{WM_LBUTTONUP, 0, PointToLParam({-1, -1}), 0};
      Perform(up.Msg, up.WParam, up.LParam);
    }
  } else {
    FControlState >> csLButtonDown;
  }
  DefaultHandler(m);
}

void TControl::WMWindowPosChanged(TMessage& m) { DefaultHandler(m); }

// ---- component messages ----

void TControl::CMVisibleChanged(TMessage& m) {
  // The area is marked for repainting as if the control were visible, because after hiding it is
  // the parent that must paint there. For the same reason it counts as opaque only while it is
  // visible.
  if (!ComponentState().Contains(csDesigning) || FControlStyle.Contains(csNoDesignVisible))
    InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque));
  DefaultHandler(m);
}

void TControl::CMEnabledChanged(TMessage& m) {
  Invalidate();
  DefaultHandler(m);
}

void TControl::CMFontChanged(TMessage& m) {
  Invalidate();
  DefaultHandler(m);
}

void TControl::CMColorChanged(TMessage& m) {
  Invalidate();
  DefaultHandler(m);
}

void TControl::CMParentFontChanged(TMessage& m) {
  if (FParentFont) {
    // A non-zero WParam means that LParam carries the font; otherwise the parent's is taken.
    if (m.WParam) SetFont(reinterpret_cast<TFont*>(m.LParam));
    else if (FParent) SetFont(FParent->Font());
    // SetFont runs FontChanged, which clears the flag, so it is set again for the next change of
    // the parent.
    FParentFont = true;
  }
}

void TControl::CMParentColorChanged(TMessage& m) {
  if (FParentColor) {
    if (m.WParam) SetColor(TColor(m.LParam));
    else if (FParent) SetColor(FParent->Color());
    // SetColor clears the flag, and the control would stop following after its first change. The
    // Ctl3D and ShowHint handlers below set theirs again for the same reason.
    FParentColor = true;
  }
}

void TControl::CMParentCtl3DChanged(TMessage&) {
  if (FParentCtl3D && FParent) {
    SetCtl3D(FParent->Ctl3D());
    FParentCtl3D = true;
  }
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (FParentShowHint && FParent) {
    SetShowHint(FParent->ShowHint());
    FParentShowHint = true;
  }
}

void TControl::CMHitTest(TMessage& m) { m.Result = HTCLIENT; }
void TControl::CMMouseEnter(TMessage& m) {
  FMouseInControl = true;
  // The parent hears of it too, with LParam still naming the control that the mouse entered.
  if (FParent) FParent->Perform(CM_MOUSEENTER, 0, m.LParam);
}
void TControl::CMMouseLeave(TMessage& m) {
  FMouseInControl = false;
  if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, m.LParam);
}

void TControl::Loaded() {
  TComponent::Loaded();
  // While reading, the setters do not fetch the parent's values, so those still following it do so
  // now.
  if (FParent) {
    if (FParentColor) {
      Perform(CM_PARENTCOLORCHANGED, 0, 0);
    }
    if (FParentFont) Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    if (FParentCtl3D) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
  }
  // The bounds and the parent's size are both known now, so anchoring can start from them.
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::ReadState(TReader* reader) {
  // Keeps UpdateShowing from making or showing a window while the properties are still coming in.
  FControlState << csReadingState;
  // The parent is set before the properties are read, so that they find it in place.
  if (auto* p = dynamic_cast<TWinControl*>(reader->Parent()); p && p != this) SetParent(p);
  auto* self = dynamic_cast<TWinControl*>(this);
  // Children read inside are aligned once, at the end.
  if (self) self->DisableAlign();
  // Undone when the read fails: by a guard rather than a catch, so that an error deep in a nesting is
  // not caught and thrown again at every level. The read's error is the one that goes on.
  struct Undo {
    TControl* Control;
    TWinControl* Self;
    bool Armed = true;
    ~Undo() {
      if (!Armed) return;
      Control->FControlState >> csReadingState;
      try {
        if (Self) Self->EnableAlign();
      } catch (...) {
      }
    }
  } undo{this, self};
  TComponent::ReadState(reader);
  // Disarmed before the normal ending, or an exception from EnableAlign would enable the alignment
  // twice.
  undo.Armed = false;
  FControlState >> csReadingState;
  if (self) self->EnableAlign();
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == reinterpret_cast<TComponent*>(FPopupMenu)) FPopupMenu = nullptr;
}

// ===========================================================================
// Drag and drop, within the process: a drag object follows the mouse through
// a hidden window that holds the capture; targets hear CM_DRAG.

IMPLEMENT_CLASS(TDragObject, p) {}
IMPLEMENT_CLASS(TBaseDragControlObject, p) {}
IMPLEMENT_CLASS(TDragControlObject, p) {}

void TDragObject::Assign(TDragObject* source) {
  FDragTarget = source->FDragTarget;
  FDragHandle = source->FDragHandle;
  FDragPos = source->FDragPos;
  FDragTargetPos = source->FDragTargetPos;
}
String TDragObject::GetName() { return ClassName(); }
void TDragObject::HideDragImage() {}
void TDragObject::ShowDragImage() {}
TCursor TDragObject::GetDragCursor(bool accepted, int, int) { return accepted ? crDrag : crNoDrop; }

void TBaseDragControlObject::Assign(TDragObject* source) {
  TDragObject::Assign(source);
  // The dragged control is copied when the source carries one; another kind of drag object leaves
  // FControl as it was.
  if (auto* s = dynamic_cast<TBaseDragControlObject*>(source)) FControl = s->FControl;
}

TCursor TDragControlObject::GetDragCursor(bool accepted, int x, int y) {
  if (accepted) return FControl ? FControl->DragCursor() : crDrag;
  return crNoDrop;
}
TDragImageList* TDragControlObject::GetDragImages() { return FControl ? FControl->GetDragImages() : nullptr; }
void TDragControlObject::HideDragImage() {
  if (TDragImageList* images = GetDragImages()) images->HideDragImage();
}
void TDragControlObject::ShowDragImage() {
  if (TDragImageList* images = GetDragImages()) images->ShowDragImage();
}
// A refused drop is reported as a cancel first, and the end of the drag then names no target.
void TDragControlObject::Finished(TObject* target, int x, int y, bool accepted) {
  if (!FControl) return;
  if (!accepted) {
    FControl->DragCanceled();
    target = nullptr;
  }
  FControl->DoEndDrag(target, x, y);
}

// The one drag of the process, kept in static fields. Control is set from Begin until Done and
// means that a drag is in progress; Object exists from Start, once the mouse has moved far enough.
// Begin, MoveTo and Done are the steps, driven by the messages of the hidden window.
struct DragState {
  static inline TControl* Control = nullptr;  // the control the drag belongs to
  static inline TDragObject* Object = nullptr;
  static inline bool Active = false;          // past the threshold
  static inline bool OwnObject = false;
  static inline TPoint StartPos;
  static inline Integer Threshold = DragThresholdDefault;
  static inline HWND Capture = nullptr;
  static inline HCURSOR SaveCursor = nullptr;
  static inline TObject* Target = nullptr;    // the control (or object) under the mouse that heard dmDragEnter

  // A target that is no control is not asked and counts as refusing. Otherwise the result is
  // CMDrag's: non-zero when the target accepts.
  static LRESULT SendDrag(TObject* target, TDragMessage msg, TPoint pos) {
    auto* c = dynamic_cast<TControl*>(target);
    if (!c) return 0;
    TDragRec rec;
    rec.Pos = pos;
    rec.Source = Object;
    rec.Target = target;
    return c->Perform(CM_DRAG, WPARAM(msg), LPARAM(&rec));
  }

  // Climbs from the window under the point to one with a control, then lets that control name the
  // target. For a label on a panel the panel's window is found, and dmFindTarget gives the label.
  static TObject* FindTarget(TPoint pos) {
    HWND h = WindowFromPoint(pos);
    TWinControl* w = nullptr;
    while (h && !(w = FindControl(h))) h = GetParent(h);
    if (!w) return nullptr;
    TDragRec rec;
    rec.Pos = pos;
    rec.Source = Object;
    TObject* t = reinterpret_cast<TObject*>(w->Perform(CM_DRAG, WPARAM(dmFindTarget), LPARAM(&rec)));
    return t;
  }

  static void Start() {
    Active = true;
    TDragObject* obj = nullptr;
    // Runs the program's OnStartDrag, which may supply its own drag object or end the drag from
    // inside, so Control must be looked at again afterwards.
    Control->DoStartDrag(obj);
    // OnStartDrag gave the drag up (CancelDrag, or a box that took the capture).
    if (!Control) {
      if (obj && obj->AutoFree) delete obj;
      return;
    }
    if (!obj) {
      obj = new TDragControlObject(Control);
      // Decides who deletes the object at the end: the default one is ours, while a supplied one
      // is ours when its AutoFree says so.
      OwnObject = true;
    } else {
      OwnObject = obj->AutoFree;
    }
    Object = obj;
    SaveCursor = GetCursor();
    // The drag image follows the mouse over the whole screen.
    if (TDragImageList* images = obj->GetDragImages()) images->BeginDrag(nullptr, StartPos.X, StartPos.Y);
  }

  static void MoveTo(TPoint pos) {
    if (!Active) {
      // The drag starts when either axis reaches the threshold. With a threshold of 5, a move by 4
      // and 3 is still part of a click and one by 5 and 0 starts the drag.
      if (std::abs(pos.X - StartPos.X) < Threshold && std::abs(pos.Y - StartPos.Y) < Threshold) return;
      Start();
      // The drag may have been given up while starting, in which case Object is not set.
      if (!Control) return;
    }
    TObject* target = FindTarget(pos);
    if (target != Target) {
      // The old target hears the leave while it is still recorded in the drag object; after that
      // the new one hears the enter.
      SendDrag(Target, dmDragLeave, pos);
      Object->FDragTarget = target;
      Target = target;
      Object->FDragPos = pos;
      SendDrag(Target, dmDragEnter, pos);
    }
    Object->FDragPos = pos;
    if (TDragImageList* images = Object->GetDragImages()) {
      images->DragMove(pos.X, pos.Y);
      // Shown only over controls that want it drawn over them.
      auto* tc = dynamic_cast<TControl*>(target);
      if (tc && tc->ControlStyle().Contains(csDisplayDragImage)) Object->ShowDragImage();
      else Object->HideDragImage();
    }
    // The target is asked at each move, since the answer can depend on the place within it, and
    // the cursor shows the answer.
    bool accepted = target && SendDrag(target, dmDragMove, pos) != 0;
    TPoint local = pos;
    if (auto* c = dynamic_cast<TControl*>(target)) local = c->ScreenToClient(pos);
    TCursor cur = Object->GetDragCursor(accepted, local.X, local.Y);
    ::SetCursor(Screen ? Screen->Cursors(cur) : LoadCursor(nullptr, IDC_ARROW));
  }

  // Ends the drag by a drop or a cancel. The state is copied to locals and cleared before the
  // capture window goes, because releasing the capture sends WM_CAPTURECHANGED back to
  // CaptureProc; a second call then finds Control null and returns.
  static void Done(bool drop) {
    if (!Control) return;
    TControl* control = Control;
    TDragObject* obj = Object;
    bool wasActive = Active;
    TObject* target = Target;
    HWND cap = Capture;
    // The object stays the drag's source for the targets until the drag is over.
    Control = nullptr;
    Active = false;
    Target = nullptr;
    Capture = nullptr;
    // Released just when our window still holds it, as another window may have taken it over.
    if (GetCapture() == cap) ReleaseCapture();
    if (cap) DestroyWindow(cap);
    // Not started, or ended while starting: there is no object yet.
    if (!wasActive || !obj) {
      Object = nullptr;
      return;
    }
    TPoint pos = obj->FDragPos;
    bool accepted = false;
    if (TDragImageList* images = obj->GetDragImages()) images->EndDrag();
    if (target) {
      // The target is asked once more at the last position, so that the drop goes by its present
      // answer. Without acceptance it hears a leave instead of a drop.
      accepted = drop && SendDrag(target, dmDragMove, pos) != 0;
      if (accepted) {
        obj->FDropped = true;
        SendDrag(target, dmDragDrop, pos);
      } else {
        SendDrag(target, dmDragLeave, pos);
      }
    }
    obj->FCancelling = !drop;
    if (SaveCursor) ::SetCursor(SaveCursor);
    TPoint local = pos;
    if (auto* c = dynamic_cast<TControl*>(target)) local = c->ScreenToClient(pos);
    // Cleared before Finished, whose handlers may begin another drag and set these fields anew.
    // The locals keep what is needed to delete this object.
    Object = nullptr;
    bool own = OwnObject;
    OwnObject = false;
    try {
      obj->Finished(accepted ? target : nullptr, local.X, local.Y, accepted);
    } catch (...) {
      // An error in the program's OnEndDrag must not keep an owned object alive; it is deleted and
      // the error goes on.
      if (own) delete obj;
      throw;
    }
    (void)control;
    if (own) delete obj;
  }

  // Receives the mouse and keys for the whole drag through the capture. The left button's release
  // drops; the right button and Escape cancel.
  static LRESULT CaptureProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    try {
      switch (msg) {
        case WM_MOUSEMOVE: {
          TPoint p;
          GetCursorPos(&p);
          MoveTo(p);
          return 0;
        }
        case WM_LBUTTONUP: Done(true); return 0;
        case WM_RBUTTONDOWN: Done(false); return 0;
        case WM_CAPTURECHANGED:
          // Losing the capture to another window cancels the drag. When Done itself releases it,
          // Capture is already null and nothing happens here.
          if (Capture == h && HWND(lp) != h) Done(false);
          return 0;
        case CN_KEYDOWN:
        case WM_KEYDOWN:
          if (wp == VK_ESCAPE) {
            Done(false);
            // A non-zero result reports the key as used.
            return 1;
          }
          return 0;
      }
    } catch (...) {
      SafeHandleException(nullptr);
    }
    return DefWindowProc(h, msg, wp, lp);
  }

  static void Begin(TControl* control, bool immediate, Integer threshold) {
    // A drag still open is cancelled before its fields are taken over.
    if (Control) Done(false);
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc;
      wc.lpfnWndProc = CaptureProc;
      wc.lpszClassName = "VeltraneDragCapture";
      RegisterClass(&wc);
      registered = true;
    }
    Control = control;
    Object = nullptr;
    Active = false;
    OwnObject = false;
    Target = nullptr;
    GetCursorPos(&StartPos);
    // A negative threshold stands for the system's own drag distance, raised to at least 1.
    Threshold = threshold < 0 ? std::max(GetSystemMetrics(SM_CXDRAG), 1) : threshold;
    // The window has no size and is not shown; it gets the mouse because it holds the capture.
    Capture = CreateWindowEx(0, "VeltraneDragCapture", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetCapture(Capture);
    if (immediate) {
      // An immediate drag does not wait for movement: it starts here, and the first move at the
      // same point finds the target below the mouse.
      Start();
      MoveTo(StartPos);
    }
  }
};

TDragObject* DragObjectNow() { return DragState::Object; }
void CancelDrag() { DragState::Done(false); }

void TControl::BeginDrag(bool immediate, Integer threshold) {
  if (ComponentState().Contains(csDesigning)) return;
  if (DragState::Control) return;
  // The press now belongs to the drag, so a later WM_CANCELMODE makes up no release for it.
  FControlState >> csLButtonDown;
  DragState::Begin(this, immediate, threshold);
}

bool TControl::Dragging() { return DragState::Control == this; }

void TControl::EndDrag(bool drop) {
  if (Dragging()) DragState::Done(drop);
}

void TControl::DoStartDrag(TDragObject*& dragObject) { OnStartDrag(this, dragObject); }

void TControl::DoEndDrag(TObject* target, int x, int y) { OnEndDrag(this, target, x, y); }

// Without an OnDragOver handler the control refuses. With one, accept starts as true, so a handler
// that leaves it alone accepts.
void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  accept = false;
  if (OnDragOver) {
    accept = true;
    OnDragOver(this, source, x, y, state, accept);
  }
}

void TControl::DragDrop(TObject* source, int x, int y) { OnDragDrop(this, source, x, y); }

void TControl::CMDrag(TMessage& m) {
  auto* rec = reinterpret_cast<TDragRec*>(m.LParam);
  auto kind = TDragMessage(m.WParam);
  if (kind == dmFindTarget) {
    // Converted to TObject before it becomes a number, because FindTarget turns the number back
    // into a TObject pointer.
    m.Result = LRESULT(static_cast<TObject*>(this));
    return;
  }
  if (!rec) return;
  TPoint p = ScreenToClient(rec->Pos);
  // The events see the dragged control, not the object that carries it.
  TObject* source = rec->Source;
  if (auto* dc = dynamic_cast<TDragControlObject*>(rec->Source)) source = dc->Control();
  switch (kind) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
      bool accept = false;
      TDragState st = kind == dmDragEnter ? dsDragEnter : kind == dmDragLeave ? dsDragLeave : dsDragMove;
      DragOver(source, p.X, p.Y, st, accept);
      m.Result = accept ? 1 : 0;
      break;
    }
    case dmDragDrop: DragDrop(source, p.X, p.Y); break;
    default: break;
  }
}

// ===========================================================================
// TWinControl

IMPLEMENT_CLASS(TWinControl, p) {
  p.Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
  p.Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
  p.Prop("OnKeyDown", &TWinControl::OnKeyDown);
  p.Prop("OnKeyPress", &TWinControl::OnKeyPress);
  p.Prop("OnKeyUp", &TWinControl::OnKeyUp);
  p.Prop("OnEnter", &TWinControl::OnEnter);
  p.Prop("OnExit", &TWinControl::OnExit);
  p.Prop("OnMouseWheel", &TWinControl::OnMouseWheel);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  FBrush = new TBrush();
  // The brush carries the control's colour from the start; CMColorChangedW and CreateWnd bring it
  // up to date later.
  FBrush->SetColor(FColor);
}

TWinControl::~TWinControl() {
  if (FParent) FParent->RemoveControl(this);
  // By now virtual calls stop at this class, so what a derived class adds to destroying its window
  // must have run earlier.
  if (FHandle) DestroyHandle();
  // Children go with their parent, whoever owns them.
  while (ControlCount() > 0) {
    TControl* c = Controls(ControlCount() - 1);
    // Taken off before it is deleted, so that ControlCount falls and the loop ends. The last
    // control goes first.
    RemoveControl(c);
    delete c;
  }
  delete FBrush;
}

void TWinControl::BeforeDestruction() {
  Destroying();
  if (FParent) FParent->RemoveControl(this);
  // The window goes while the control is still complete, and its text can still be saved.
  if (FHandle) DestroyHandle();
  TControl::BeforeDestruction();
}

TWinControl* TWinControl::CreateParented(HWND parentWindow, TClass cls) {
  auto* c = dynamic_cast<TWinControl*>(cls->Create(nullptr));
  if (c) c->SetParentWindow(parentWindow);
  return c;
}

TControl* TWinControl::Controls(Integer index) const {
  if (index < 0 || index >= ControlCount()) TList::Error(SListIndexError, index);
  size_t i = size_t(index);
  // One index runs over both lists, windowless controls first. With two windowless and one
  // windowed child, index 2 is FWinControls[0].
  if (i < FControls.size()) return FControls[i];
  return FWinControls[i - FControls.size()];
}

// ---- messages ----

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
      if (TCustomForm* f = GetParentForm(this))
        if (!f->SetFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      if (FControlState.Contains(csFocusing)) return;
      break;
    case WM_MOUSELEAVE:
      // The mouse left our window for someone else's: whoever had it hears so.
      if (gMouseControl && (gMouseControl == this || gMouseControl->FParent == this)) {
        TControl* old = gMouseControl;
        gMouseControl = nullptr;
        old->Perform(CM_MOUSELEAVE, 0, LPARAM(old));
      }
      break;
    case WM_SYSCOLORCHANGE:
      Perform(CM_SYSCOLORCHANGE, 0, 0);
      break;
    default:
      // The wheel is left out because its position is in screen coordinates and it is meant for
      // the control with the focus, not for a child under the mouse.
      if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL) {
        if (m.Msg == WM_MOUSEMOVE && FHandle) {
          TRACKMOUSEEVENT tme;
          tme.dwFlags = TME_LEAVE;
          tme.hwndTrack = FHandle;
          // One request brings one WM_MOUSELEAVE, so it is made again with each move over the
          // window.
          TrackMouseEvent(&tme);
        }
        if (IsControlMouseMsg(m)) {
          // The graphic control took it; the window still gets its default.
          if (m.Result == 0 && FHandle) DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
          return;
        }
      } else if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) {
        // While this control is dragged, keys do not reach it.
        if (Dragging()) return;
      }
  }
  TControl::WndProc(m);
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      // Set for a window built on a standard class. For others the events are handled in the usual
      // way by the base class.
      if (FDefWndProc) {
        // A sub-classed window tracks the mouse itself; the control's events follow.
        const bool press = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK;
        const bool held = GetKeyState(VK_LBUTTON) < 0;
        DefWndProc(m);
        LRESULT r = m.Result;
        // The window may have been destroyed by its own handling, for example by a handler that
        // closed the form; the events are then left out.
        if (FHandle) TControl::Dispatch(m);
        // A modal window shown by the window's own handling (a question asked
        // as its selection changes) took the button's release: a capture taken
        // now would swallow the next click anywhere.
        if (press && held && GetKeyState(VK_LBUTTON) >= 0 && MouseCapture()) SetMouseCapture(false);
        // The window's answer is returned, whatever the control's events left in Result.
        m.Result = r;
        return;
      }
      break;
    case WM_PAINT: WMPaint(m); return;
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_COMMAND: WMCommand(m); return;
    case WM_NOTIFY: WMNotify(m); return;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM: {
      // Reflected to the child the notification concerns.
      HWND child = nullptr;
      // Which field names the child depends on the message: a handle in the structure, an
      // identifier looked up with GetDlgItem, or a handle in LParam.
      switch (m.Msg) {
        case WM_DRAWITEM: child = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->hwndItem; break;
        case WM_MEASUREITEM: {
          // The item's control by its identifier.
          auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
          if (FHandle) child = GetDlgItem(FHandle, int(mi->CtlID));
          break;
        }
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
          if (FHandle) child = GetDlgItem(FHandle, int(m.WParam));
          break;
        default: child = HWND(m.LParam); break;
      }
      if (TWinControl* c = FindControl(child); c && c != this) {
        // The child gets its own parent's notification under a number raised by CN_BASE, so it
        // cannot be taken for one from the child's own children.
        m.Result = c->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
        return;
      }
      DefaultHandler(m);
      return;
    }
    case WM_SIZE: WMSize(m); return;
    case WM_MOVE: WMMove(m); return;
    case WM_WINDOWPOSCHANGED: {
      UpdateBounds();
      DefaultHandler(m);
      return;
    }
    case WM_SETCURSOR: WMSetCursor(m); return;
    case WM_KEYDOWN: WMKeyDown(m); return;
    case WM_SYSKEYDOWN: WMSysKeyDown(m); return;
    case WM_KEYUP:
    case WM_SYSKEYUP: WMKeyUp(m); return;
    case WM_CHAR: WMChar(m); return;
    case WM_SYSCHAR: WMSysChar(m); return;
    case WM_SETFOCUS: WMSetFocus(m); return;
    case WM_KILLFOCUS: WMKillFocus(m); return;
    case WM_MOUSEWHEEL: WMMouseWheel(m); return;
    case WM_DESTROY: WMDestroy(m); return;
    case WM_NCDESTROY: WMNCDestroy(m); return;
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(m); return;
    case CN_CHAR:
    case CN_SYSCHAR: CNChar(m); return;
    case CM_ENTER: CMEnter(m); return;
    case CM_EXIT: CMExit(m); return;
    case CM_DIALOGKEY: CMDialogKey(m); return;
    case CM_DIALOGCHAR: CMDialogChar(m); return;
    case CM_FOCUSCHANGED: CMFocusChanged(m); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(m); return;
    case CM_VISIBLECHANGED: CMVisibleChangedW(m); return;
    case CM_ENABLEDCHANGED: CMEnabledChangedW(m); return;
    case CM_COLORCHANGED: CMColorChangedW(m); return;
    case CM_FONTCHANGED: CMFontChangedW(m); return;
    case CM_CTL3DCHANGED: CMCtl3DChanged(m); return;
    case CM_SYSCOLORCHANGE: CMSysColorChange(m); return;
    case CM_SHOWHINTCHANGED: CMShowHintChanged(m); return;
    case CM_RECREATEWND: CMRecreateWnd(m); return;
    case CM_INVALIDATE: CMInvalidate(m); return;
    case CM_DRAG:
      if (TDragMessage(m.WParam) == dmFindTarget) {
        auto* rec = reinterpret_cast<TDragRec*>(m.LParam);
        // The point is looked up among the direct children. A disabled one is passed over, so the
        // target is then what lies below it or this control.
        TControl* c = ControlAtPos(ScreenToClient(rec->Pos), false);
        m.Result = LRESULT(static_cast<TObject*>(c ? c : this));
        return;
      }
      break;
  }
  TControl::Dispatch(m);
}

void TWinControl::DefaultHandler(TMessage& m) {
  // Reached when the parent has reflected a colour question. The returned brush still belongs to
  // FBrush, and the text colours are set in the DC that is being painted.
  if (m.Msg >= CN_CTLCOLORMSGBOX && m.Msg <= CN_CTLCOLORSTATIC) {
    // A standard window asks its colours: the control's own font and colour.
    SetTextColor(HDC(m.WParam), ColorToRGB(Font()->Color()));
    SetBkColor(HDC(m.WParam), ColorToRGB(FBrush->Color()));
    m.Result = LRESULT(FBrush->Handle());
    return;
  }
  if (FHandle) {
    // Text questions of a windowed control go to its window.
    DefWndProc(m);
    return;
  }
  TControl::DefaultHandler(m);
}

// Ends a message in the window procedure of the standard class the control is built on, or in the
// system's default when there is none.
void TWinControl::DefWndProc(TMessage& m) {
  if (FDefWndProc) {
    m.Result = CallWindowProc(FDefWndProc, FHandle, m.Msg, m.WParam, m.LParam);
    return;
  }
  m.Result = DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
}

void TWinControl::CreateSubClass(TCreateParams& p, LPCSTR className) {
  RegisterStandardControls();
  WNDCLASS wc;
  if (!GetClassInfo(nullptr, className, &wc)) throw EOutOfResources(Format("Window class %s is not registered", {String(className)}));
  const DWORD keep = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // Passing on the class's procedure makes CreateWnd keep it in FDefWndProc, while the window
  // itself is registered with ControlWindowProc.
  p.WindowClass.lpfnWndProc = wc.lpfnWndProc;
  // The redraw and double-click bits stay as the control chose them; the other style bits come
  // from the standard class.
  p.WindowClass.style = (p.WindowClass.style & keep) | (wc.style & ~keep);
  if (wc.hCursor) p.WindowClass.hCursor = wc.hCursor;
  p.WindowClass.hbrBackground = wc.hbrBackground;
}

// ---- window creation ----

HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  // A child window needs its parent's handle, so the chain is made from the outside in.
  // CreateHandle checks again, as making the parent can already have made this window.
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

void TWinControl::SetParentWindow(HWND value) {
  // A window from outside serves as parent for controls without a parent control; with FParent set
  // the call has no effect.
  if (FParent || FParentWindow == value) return;
  // An existing window is moved over if it had a parent window and gets another one. Otherwise it
  // is destroyed and UpdateControlState makes it again when it should show.
  if (FHandle && FParentWindow && value) {
    ::SetParent(FHandle, value);
  } else {
    DestroyHandle();
  }
  FParentWindow = value;
  UpdateControlState();
}

// Set while a control's styles are read for its client rectangle.
static int gStylesOnly = 0;

// Fills in the plain child window that derived classes then alter. It must not make the control's
// own window, as it is also called to work out the client area before there is one.
void TWinControl::CreateParams(TCreateParams& p) {
  p = TCreateParams();
  p.Caption = FText;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (FControlStyle.Contains(csAcceptsControls)) p.Style |= WS_CLIPCHILDREN;
  if (!FEnabled) p.Style |= WS_DISABLED;
  if (FTabStop) p.Style |= WS_TABSTOP;
  p.X = FLeft;
  p.Y = FTop;
  p.Width = FWidth;
  p.Height = FHeight;
  // Asking for Handle would make the parent's window. While just the styles are wanted, a parent
  // without a window is passed over.
  if (FParent) p.WndParent = gStylesOnly && !FParent->HandleAllocated() ? nullptr : FParent->Handle();
  else p.WndParent = FParentWindow;
  p.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  p.WindowClass.lpfnWndProc = DefWindowProc;
  p.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  p.WindowClass.hbrBackground = nullptr;
  p.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  // Constructors set their colour straight into the field; the brush the
  // window answers its colour questions with must carry it.
  FBrush->SetColor(FColor);
  TCreateParams p;
  CreateParams(p);
  if ((p.Style & WS_CHILD) && !p.WndParent) {
    if (!FParent && !FParentWindow) throw EInvalidOperation(Format(SParentRequired, {Name()}));
  }
  // Keeps the procedure the window would have had, for DefWndProc to call; null stands for
  // DefWindowProc.
  FDefWndProc = p.WindowClass.lpfnWndProc == DefWindowProc ? nullptr : p.WindowClass.lpfnWndProc;
  WNDCLASS existing;
  // A window class is registered once per class name, and later controls of that class share it.
  // Its procedure is ControlWindowProc, which is how messages find their control.
  if (!GetClassInfo(nullptr, p.WinClassName.c_str(), &existing)) {
    WNDCLASS wc = p.WindowClass;
    wc.lpfnWndProc = ControlWindowProc;
    wc.lpszClassName = p.WinClassName.c_str();
    RegisterClass(&wc);
  }
  // Set before the window exists, so that the WM_SIZE sent during creation is not taken for a
  // resize.
  FResizeSize = {FWidth, FHeight};
  CreateWindowHandle(p);
  if (!FHandle) throw EOutOfResources("Error creating window");
  // From here on the window holds the text. DestroyWnd reads it back into FText.
  FText.clear();
  FFont->Handle();
  Perform(WM_SETFONT, WPARAM(FFont->Handle()), 1);
}

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  // Creating one window can lead to creating another from a message handler, so the outer control
  // is remembered and put back, on failure too.
  TWinControl* prev = gCreating;
  gCreating = this;
  HWND h = nullptr;
  try {
    h = CreateWindowEx(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                       p.WndParent, nullptr, nullptr, p.Param);
  } catch (...) {
    gCreating = prev;
    throw;
  }
  gCreating = prev;
  // ControlWindowProc normally binds the handle at the first message. This covers a window for
  // which no message came that way.
  if (h && !FHandle) {
    FHandle = h;
    Windows()[h] = this;
  }
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  // A new window comes up on top; this puts it at its place in the parent's list.
  if (FParent) SetWindowPos(FHandle, PrecedingWindow(this), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The client size may differ now that a real window answers, so the children's anchors start
  // from it. Children still loading get theirs in Loaded.
  for (Integer i = 0; i < ControlCount(); ++i)
    if (!Controls(i)->ComponentState().Contains(csLoading)) Controls(i)->UpdateAnchorRules();
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // The children go first, so that each can save its text before the system takes their windows
  // along with this one. A copy of the list is used in case it changes meanwhile.
  for (TWinControl* c : std::vector<TWinControl*>(FWinControls)) c->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  // The text lives in the window; keep it for the next one.
  FText = GetTextValue();
  // The DCs must go back while the window still exists.
  FreeCanvasesOf(FHandle);
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  FControlState << csDestroyingHandle;
  // Kept aside because WMNCDestroy clears FHandle during the DestroyWindow call, and the entry in
  // the registry is erased by this value.
  HWND h = FHandle;
  ::DestroyWindow(h);
  FControlState >> csDestroyingHandle;
  Windows().erase(h);
  FHandle = nullptr;
  FShowing = false;
}

void TWinControl::WMDestroy(TMessage& m) { DefaultHandler(m); }

// The last message of a window, also when the system destroys it together with its parent. The
// handle is read first, since the registry and the canvases are cleaned by it after the default
// handling.
void TWinControl::WMNCDestroy(TMessage& m) {
  HWND h = FHandle;
  DefaultHandler(m);
  FreeCanvasesOf(h);
  Windows().erase(h);
  FHandle = nullptr;
  FShowing = false;
}

void TWinControl::RecreateWnd() {
  if (FHandle) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage&) {
  // The focus goes back to whichever of ours had it.
  TWinControl* focused = FindControl(GetFocus());
  // A focus outside this control and its children is not touched.
  if (focused && focused != this && !ContainsControl(focused)) focused = nullptr;
  bool wasShowing = FShowing;
  FRecreating = true;
  try {
    DestroyHandle();
    // Makes the window again when the parents are showing. If that did not happen although it was
    // showing before, it is made directly below.
    UpdateControlState();
    if (!FHandle && wasShowing) {
      HandleNeeded();
      UpdateShowing();
    }
  } catch (...) {
    FRecreating = false;
    throw;
  }
  FRecreating = false;
  // The control that had the focus has a new handle by now, or none if it was not made again.
  if (focused && focused->HandleAllocated()) ::SetFocus(focused->FHandle);
}

// Brings the window into line with the visible state: a control that should show gets a window and
// so do its children, after it. Hiding keeps the window and changes just its state.
void TWinControl::UpdateShowing() {
  bool show = (FVisible || (ComponentState().Contains(csDesigning) && !FControlStyle.Contains(csNoDesignVisible))) &&
              !FControlState.Contains(csReadingState);
  if (show) {
    if (!FHandle) CreateHandle();
    // A copy, because creating or showing a child can run handlers that change the list.
    for (TWinControl* c : std::vector<TWinControl*>(FWinControls)) c->UpdateShowing();
  }
  if (FHandle && FShowing != show) {
    FShowing = show;
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      // Put back on failure, so that the next call sees the difference and tries again.
      FShowing = !show;
      throw;
    }
  }
}

// Goes up to the outermost parent and stops at the first one not showing, since windows below it
// can wait. The top must be a form or sit in a window from outside; a loose tree of controls makes
// no windows.
void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->FParent) {
    c = c->FParent;
    if (!c->FShowing) return;
  }
  if (dynamic_cast<TCustomForm*>(c) || c->FParentWindow) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  // Size, position, order and focus are left alone; the two entries differ in hiding or showing,
  // and FShowing picks one.
  static const UINT kShow[2] = {SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW,
                                SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW};
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, kShow[FShowing ? 1 : 0]);
}

void TWinControl::CMVisibleChangedW(TMessage& m) {
  if (!FVisible && FParent) {
    // A hidden control gives up the focus.
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
  }
  if (!ComponentState().Contains(csDesigning) || FControlStyle.Contains(csNoDesignVisible)) UpdateControlState();
  (void)m;
}

// Copies the window's real place into the fields. A child window's screen rectangle is turned into
// its parent's client coordinates, which is what FLeft and FTop hold; other windows stay in screen
// coordinates.
void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  TRect r;
  GetWindowRect(FHandle, &r);
  if (GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) {
    HWND parent = GetParent(FHandle);
    if (parent) {
      TPoint tl = r.TopLeft(), br = r.BottomRight();
      ::ScreenToClient(parent, &tl);
      ::ScreenToClient(parent, &br);
      r = {tl.X, tl.Y, br.X, br.Y};
    }
  }
  if (r.Left != FLeft || r.Top != FTop || r.Width() != FWidth || r.Height() != FHeight) {
    FLeft = r.Left;
    FTop = r.Top;
    FWidth = r.Width();
    FHeight = r.Height();
    if (!gAnchorMove) UpdateAnchorRules();
  }
}

void TWinControl::SetWindowStyleBit(DWORD bit, bool on, bool ex) {
  if (!FHandle) return;
  int idx = ex ? GWL_EXSTYLE : GWL_STYLE;
  LONG_PTR s = GetWindowLong(FHandle, idx);
  LONG_PTR n = on ? (s | LONG_PTR(bit)) : (s & ~LONG_PTR(bit));
  // Written only when the bit changes. Without a window there is nothing to do, as CreateParams
  // sets the styles of the next one.
  if (n != s) SetWindowLong(FHandle, idx, n);
}

HWND TWinControl::PrecedingWindow(TWinControl* control) {
  // With the list A, B, C the answer for A is B's window, or C's if B has none. For C, the
  // topmost, it is HWND_TOP.
  auto it = std::find(FWinControls.begin(), FWinControls.end(), control);
  if (it == FWinControls.end()) return HWND_TOP;
  // Our list runs bottom first; the window above this one is the next allocated one.
  for (++it; it != FWinControls.end(); ++it)
    if ((*it)->FHandle) return (*it)->FHandle;
  return HWND_TOP;
}

// ---- geometry ----

void TWinControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (!CanResize(width, height)) {
    width = FWidth;
    height = FHeight;
  }
  DoConstrainedResize(width, height);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  bool resized = width != FWidth || height != FHeight;
  // A minimised window does not have its normal place on the screen, so the fields alone are
  // changed, as for a control without a window.
  if (FHandle && !IsIconic(FHandle)) {
    // The window tells us back through WM_WINDOWPOSCHANGED and WM_SIZE.
    SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Reads back what the window really got, which may differ from what was asked.
    UpdateBounds();
  } else {
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (resized) {
      // Without a window no WM_SIZE will come, so the work of WMSize is done here: the children
      // first, then the size remembered, then Resize.
      Realign();
      FResizeSize = {FWidth, FHeight};
      if (!ComponentState().Contains(csLoading)) Resize();
    }
  }
  if (!gAnchorMove) UpdateAnchorRules();
  RequestAlign();
}

TRect TWinControl::GetClientRect() {
  if (FHandle) {
    TRect r;
    ::GetClientRect(FHandle, &r);
    return r;
  }
  // Without a window: what the window would have, from the frame its styles give.
  // Only the styles are wanted, so the parent's window is not made for them.
  TCreateParams p;
  // A counter rather than a flag, so nested calls keep it set until the outermost one is done; it
  // is lowered on failure too.
  ++gStylesOnly;
  try {
    CreateParams(p);
  } catch (...) {
    --gStylesOnly;
    throw;
  }
  --gStylesOnly;
  TRect frame{0, 0, 0, 0};
  // The frame around an empty client area gives the borders alone. A border of 1 on each side
  // makes -1, -1, 1, 1, a width of 2, so a control 100 wide has 98 inside.
  AdjustWindowRectEx(&frame, p.Style, false, p.ExStyle);
  return {0, 0, std::max(0, FWidth - frame.Width()), std::max(0, FHeight - frame.Height())};
}

TPoint TWinControl::GetClientOrigin() {
  TPoint p{0, 0};
  ::ClientToScreen(Handle(), &p);
  return p;
}

// The fields are brought up to date before the children are aligned, and the children are in place
// when OnResize is called.
void TWinControl::WMSize(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
  Realign();
  // Only a real change of size is a resize (a new window reports its size too).
  if (FResizeSize != TPoint{FWidth, FHeight}) {
    FResizeSize = {FWidth, FHeight};
    if (!ComponentState().Contains(csLoading)) Resize();
  }
}

void TWinControl::WMMove(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
}

void TWinControl::ScrollBy(Integer dx, Integer dy) {
  // Scrolling moves the children without changing where their anchors start, and alignment is held
  // back so that it does not pull them into place again.
  gAnchorMove = true;
  DisableAlign();
  try {
    for (TControl* c : FControls) c->SetBounds(c->FLeft + dx, c->FTop + dy, c->FWidth, c->FHeight);
    if (FHandle) {
      ScrollWindowEx(FHandle, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
      // The system has already moved the child windows together with the content; the fields just
      // have to follow.
      for (TWinControl* c : FWinControls) c->UpdateBounds();
    } else {
      for (TWinControl* c : FWinControls) c->SetBounds(c->FLeft + dx, c->FTop + dy, c->FWidth, c->FHeight);
    }
  } catch (...) {
    gAnchorMove = false;
    EnableAlign();
    throw;
  }
  gAnchorMove = false;
  FAlignLevel--;  // no realign for a scroll
  if (FAlignLevel < 0) FAlignLevel = 0;
}

// ---- children ----

void TWinControl::InsertControl(TControl* control) {
  control->ValidateContainer(this);
  // Windowed and windowless children are kept in separate lists. New ones go to the end, which is
  // the top of the order and the last place in the tab order.
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    FWinControls.push_back(w);
    FTabList.push_back(w);
  } else {
    FControls.push_back(control);
  }
  control->FParent = this;
  FAlignWork = -1;
  // The control takes over colour, font, hints and Ctl3D from its new parent where it follows
  // them. A control being read does this in Loaded.
  if (!control->ComponentState().Contains(csReading)) {
    control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    control->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
  }
  control->UpdateAnchorRules();
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    // A window the control already has is moved into the parent's instead of being made again.
    if (FHandle && w->FHandle) ::SetParent(w->FHandle, FHandle);
    w->UpdateControlState();
  } else {
    control->Invalidate();
  }
  AlignControl(control);
  Perform(CM_CONTROLCHANGE, WPARAM(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
  // Sent while the control is still in the list and knows its parent; InsertControl sends its
  // message, with 1, when everything is in place.
  Perform(CM_CONTROLCHANGE, WPARAM(control), 0);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    // The form must let go of the control before it leaves, or it would keep an active control
    // that is no longer its own.
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(w, true);
    // From the back: a parent freed takes its children off newest first.
    auto it = std::find(FWinControls.rbegin(), FWinControls.rend(), w);
    if (it == FWinControls.rend()) return;
    // A reverse iterator's base lies one element behind it, so the next one's base is the element
    // found.
    FWinControls.erase(std::next(it).base());
    auto tab = std::find(FTabList.rbegin(), FTabList.rend(), w);
    if (tab != FTabList.rend()) FTabList.erase(std::next(tab).base());
    // A windowed control leaving its parent takes no window along.
    if (w->FHandle && !ComponentState().Contains(csDestroying)) w->DestroyHandle();
  } else {
    auto it = std::find(FControls.rbegin(), FControls.rend(), control);
    if (it == FControls.rend()) return;
    control->InvalidateControl(control->FVisible, false);
    FControls.erase(std::next(it).base());
  }
  if (gCaptureControl == control) gCaptureControl = nullptr;
  control->FParent = nullptr;
  FAlignWork = -1;
  // Its own top is itself now; with children, theirs changed too.
  control->FTopCache = nullptr;
  // Raising the stamp makes the cached tops of the whole program stale at once. A control without
  // children has no one below it that could hold an old answer, so clearing its own is enough.
  if (auto* w = dynamic_cast<TWinControl*>(control); w && w->ControlCount() > 0) ++TopStamp;
  if (!ComponentState().Contains(csDestroying)) Realign();
}

// A control contains itself, and null is contained in nothing.
bool TWinControl::ContainsControl(TControl* control) {
  while (control && control != this) control = control->FParent;
  return control == this;
}

// Searches the direct children from the top down, windowed ones first as their windows lie over
// the windowless. The control can still decline the point by answering zero to CM_HITTEST.
TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  auto hit = [&](TControl* c) {
    if (!(c->FVisible || (c->ComponentState().Contains(csDesigning) && !c->FControlStyle.Contains(csNoDesignVisible))))
      return false;
    if (!c->FEnabled && !allowDisabled) return false;
    TRect r = c->BoundsRect();
    if (!PtInRect(&r, pos)) return false;
    // The hit test gets the point in the child's own coordinates.
    TPoint local{pos.X - c->FLeft, pos.Y - c->FTop};
    return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
  };
  if (allowWinControls)
    for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

// Sends one message to the children in turn and stops at the first that sets Result. A child that
// leaves it at zero lets the next one have it.
void TWinControl::Broadcast(TMessage& m) {
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->WndProc(m);
    if (m.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT msg) {
  TMessage m{msg, 0, 0, 0};
  Broadcast(m);
}

void TWinControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Children owned by another component are left out, so they are not streamed with this root.
    if (c->Owner() == root) proc(c);
  }
}

// Hands a mouse message to the windowless child it is meant for. While this window holds the
// capture, that is the capturing child, wherever the mouse is; otherwise it is the child below the
// point. A windowed child gets its messages from its own window.
bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* control = nullptr;
  TWMMouse mm{m};
  if (FHandle && GetCapture() == FHandle) {
    if (gCaptureControl && gCaptureControl->FParent == this) control = gCaptureControl;
  } else {
    control = ControlAtPos(mm.Pos(), false);
  }
  if (!control || dynamic_cast<TWinControl*>(control)) return false;
  // With the mouse at 50, 40 and the child at 30, 10 the child sees 20, 30.
  TPoint p{mm.XPos() - control->FLeft, mm.YPos() - control->FTop};
  m.Result = control->Perform(m.Msg, m.WParam, PointToLParam(p));
  return true;
}

// ---- alignment ----

void TWinControl::DisableAlign() { ++FAlignLevel; }

// Calls nest, and just the one that brings the level to zero aligns, if something asked for it
// meanwhile.
void TWinControl::EnableAlign() {
  if (--FAlignLevel <= 0) {
    FAlignLevel = 0;
    if (FControlState.Contains(csAlignmentNeeded)) Realign();
  }
}

void TWinControl::Realign() { AlignControl(nullptr); }

// While alignment is held back or the control is loading, the request is noted and answered later.
// Otherwise the children are aligned now, with control favoured; null favours none.
void TWinControl::AlignControl(TControl* control) {
  if (ComponentState().Contains(csDestroying)) return;
  if (FAlignLevel != 0 || ComponentState().Contains(csLoading)) {
    FControlState << csAlignmentNeeded;
    return;
  }
  // Moving a child makes it call back here. With the level raised those calls merely set
  // csAlignmentNeeded, which is cleared below, so one pass does not start another.
  DisableAlign();
  try {
    TRect r = GetClientRect();
    AlignControls(control, r);
  } catch (...) {
    FControlState >> csAlignmentNeeded;
    FAlignLevel = std::max(0, FAlignLevel - 1);
    throw;
  }
  FControlState >> csAlignmentNeeded;
  EnableAlign();
}

namespace {
// Tells whether c1 is placed before c2 at the same side: the higher one for alTop, the one
// reaching lowest for alBottom. At equal positions alBottom and alRight put c1 first and alTop and
// alLeft put it after.
bool InsertBefore(TControl* c1, TControl* c2, TAlign align) {
  switch (align) {
    case alTop: return c1->Top() < c2->Top();
    case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
    default: return false;
  }
}
}  // namespace

void TWinControl::AlignControls(TControl* aControl, TRect& rect) {
  // A derived class can take a margin off the area before the children share it.
  AdjustClientRect(rect);
  // FAlignWork remembers whether there is anything to do: -1 not known, 0 none, 1 some. Most of
  // the cost of a parent whose children all sit at the top left is saved by this.
  if (FAlignWork < 0) {
    FAlignWork = 0;
    for (Integer i = 0; i < ControlCount() && !FAlignWork; ++i) {
      TControl* c = Controls(i);
      if (c->FAlign != alNone || c->FAnchors != TAnchors{akLeft, akTop}) FAlignWork = 1;
    }
  }
  if (!FAlignWork) return;
  TRect parentClient = GetClientRect();
  auto shown = [](TControl* c) {
    return c->Visible() || (c->ComponentState().Contains(csDesigning) && !c->ControlStyle().Contains(csNoDesignVisible));
  };
  auto doPosition = [&](TControl* c, TAlign align) {
    Integer left = c->FLeft, top = c->FTop, width = c->FWidth, height = c->FHeight;
    if (align == alNone) {
      // Anchored to the right or bottom: keep the distances to those sides.
      if (c->FAnchorParentSize.X < 0) return;
      // Growth of the parent since the anchors started. From 200 to 250 wide it is 50: a control
      // at 120, 60 wide, moves to 170 if anchored right alone, grows to 110 wide if anchored left
      // and right, and moves to 145 if anchored to neither.
      Integer dw = parentClient.Width() - c->FAnchorParentSize.X;
      Integer dh = parentClient.Height() - c->FAnchorParentSize.Y;
      const TRect& o = c->FAnchorBounds;
      TAnchors a = c->FAnchors;
      if (a.Contains(akRight)) {
        if (a.Contains(akLeft)) width = o.Width() + dw;
        else left = o.Left + dw;
      } else if (!a.Contains(akLeft)) {
        left = o.Left + dw / 2;
      }
      if (a.Contains(akBottom)) {
        if (a.Contains(akTop)) height = o.Height() + dh;
        else top = o.Top + dh;
      } else if (!a.Contains(akTop)) {
        top = o.Top + dh / 2;
      }
    } else {
      // An aligned control takes its side of what is left in rect, which shrinks after each. In an
      // area 100 high a top control of 20 leaves the next one starting at 20.
      switch (align) {
        case alTop:
          left = rect.Left;
          top = rect.Top;
          width = rect.Width();
          break;
        case alBottom:
          left = rect.Left;
          top = rect.Bottom - height;
          width = rect.Width();
          break;
        case alLeft:
          left = rect.Left;
          top = rect.Top;
          height = rect.Height();
          break;
        case alRight:
          left = rect.Right - width;
          top = rect.Top;
          height = rect.Height();
          break;
        case alClient:
          left = rect.Left;
          top = rect.Top;
          width = rect.Width();
          height = rect.Height();
          break;
        default: break;
      }
    }
    // The old value is put back instead of false, because this may run inside a move that has
    // already set it.
    bool saved = gAnchorMove;
    gAnchorMove = true;
    try {
      c->SetBounds(left, top, std::max(0, width), std::max(0, height));
    } catch (...) {
      gAnchorMove = saved;
      throw;
    }
    gAnchorMove = saved;
    // The space taken is what the control really got (constraints may differ).
    switch (align) {
      case alTop: rect.Top += c->FHeight; break;
      case alBottom: rect.Bottom -= c->FHeight; break;
      case alLeft: rect.Left += c->FWidth; break;
      case alRight: rect.Right -= c->FWidth; break;
      default: break;
    }
  };
  // Gathers the children with one alignment in the order they lie at that side, then places them.
  // The control that caused the pass is listed first and the others are compared with it, so it
  // wins or loses a tie by InsertBefore's rule.
  auto doAlign = [&](TAlign align) {
    std::vector<TControl*> list;
    if (aControl && aControl->FParent == this && aControl->FAlign == align && (align == alNone || shown(aControl)))
      list.push_back(aControl);
    for (Integer i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (c == aControl || c->FAlign != align) continue;
      if (align != alNone && !shown(c)) continue;
      if (align == alNone) {
        // None goes before another: the order is the controls' own, and those anchored to the top
        // left stay where they are.
        if (c->FAnchors != TAnchors{akLeft, akTop}) list.push_back(c);
        continue;
      }
      size_t j = 0;
      while (j < list.size() && !InsertBefore(c, list[j], align)) ++j;
      list.insert(list.begin() + long(j), c);
    }
    for (TControl* c : list) {
      if (align == alNone && c->FAnchors == TAnchors{akLeft, akTop}) continue;
      doPosition(c, align);
    }
  };
  // The order decides who gets the corners: top and bottom controls take the full width, left and
  // right share the height between them, and alClient gets the rest. Anchored controls come last
  // and do not use rect.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone}) doAlign(a);
}

// ---- focus and tabs ----

Integer TWinControl::TabOrder() {
  if (!FParent) return -1;
  // The order is the position in the parent's list, not a stored number, so it shifts when other
  // controls come or go.
  auto& v = FParent->FTabList;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : Integer(it - v.begin());
}

void TWinControl::SetTabOrder(Integer value) {
  if (!FParent) return;
  auto& v = FParent->FTabList;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  // Counted without the control itself. A negative value or one past the end puts it last.
  if (value < 0 || value > Integer(v.size())) value = Integer(v.size());
  v.insert(v.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
  if (FTabStop == value) return;
  FTabStop = value;
  SetWindowStyleBit(WS_TABSTOP, value);
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

// Needs the control and its parents up to the form to be visible and enabled, and the form as
// well. Without a form just the control's own state counts.
bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return FVisible && FEnabled;
  for (TControl* c = this; c && c != form; c = c->FParent)
    if (!(c->FVisible && c->FEnabled)) return false;
  return form->Visible() && form->Enabled();
}

bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  if (TCustomForm* f = GetParentForm(this)) {
    f->FocusControl(this);
  } else if (FParentWindow) {
    ::SetFocus(Handle());
  } else {
    // There is neither a form nor a parent window, so this call raises the exception that says so.
    ValidParentForm(this);
  }
}

// A control comes before its own children, and these come before its next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : FTabList) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool goForward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  Integer n = Integer(list.size());
  auto it = std::find(list.begin(), list.end(), cur);
  // Chosen so that the first step lands on an end of the list when cur is not in it: forward from
  // n - 1 wraps to 0, backward from 0 wraps to n - 1.
  Integer start = it == list.end() ? (goForward ? n - 1 : 0) : Integer(it - list.begin());
  Integer i = start;
  do {
    // Goes round once. With three controls, starting at 1 forward, it tries 2, 0 and then 1
    // itself, so cur is the last resort. Adding n keeps the backward step from going negative.
    i = goForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[size_t(i)];
    if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->FParent == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* cur, bool goForward, bool checkTabStop) {
  // The last argument ties the two modes together: looking for tab stops goes through the whole
  // nesting, while ignoring them stays among the direct children.
  if (TWinControl* c = FindNextControl(cur, goForward, checkTabStop, !checkTabStop)) c->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return;
  // A control with a tab stop is preferred; failing that, one that can take the focus at all.
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  if (!c) c = FindNextControl(nullptr, true, false, false);
  if (c) c->SetFocus();
}

void TWinControl::DoEnter() { OnEnter(this); }
void TWinControl::DoExit() { OnExit(this); }

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
void TWinControl::CMFocusChanged(TMessage& m) {
  // Told to every control of a form when its focused control changes.
  TMessage copy = m;
  Broadcast(copy);
}

void TWinControl::WMSetFocus(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

// ---- keyboard ----

void TWinControl::KeyDown(Word& key, TShiftState shift) { OnKeyDown(this, key, shift); }
void TWinControl::KeyUp(Word& key, TShiftState shift) { OnKeyUp(this, key, shift); }
void TWinControl::KeyPress(char& key) { OnKeyPress(this, key); }

bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  // With KeyPreview the form sees the key first and can use it up.
  if (form && form != this && form->KeyPreview() && form->DoKeyDown(m)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    Word key = Word(m.WParam);
    KeyDown(key, KeyDataToShiftState(m.LParam));
    // A handler can replace the key, and the window then gets the new one. Setting it to zero uses
    // it up, and WMKeyDown skips the default handling.
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(m)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    Word key = Word(m.WParam);
    KeyUp(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(m)) return true;
  if (!FControlStyle.Contains(csNoStdEvents)) {
    char ch = char(m.WParam);
    KeyPress(ch);
    // Goes through unsigned char because char may be signed: the character 0xE9 would otherwise
    // turn into a huge value.
    m.WParam = WPARAM(static_cast<unsigned char>(ch));
    if (ch == 0) return true;
  }
  return false;
}

void TWinControl::WMKeyDown(TMessage& m) {
  if (!DoKeyDown(m)) DefaultHandler(m);
}
void TWinControl::WMSysKeyDown(TMessage& m) {
  if (!DoKeyDown(m)) DefaultHandler(m);
}
void TWinControl::WMKeyUp(TMessage& m) {
  if (!DoKeyUp(m)) DefaultHandler(m);
}
void TWinControl::WMChar(TMessage& m) {
  if (!DoKeyPress(m)) DefaultHandler(m);
}
void TWinControl::WMSysChar(TMessage& m) { DefaultHandler(m); }

// Decides whether a key is for the control or for the form around it. The menu hook is asked
// first, then CM_CHILDKEY, then the form by CM_DIALOGKEY. Result 1 means it is used up; 0 lets it
// go on to the control as an ordinary key.
void TWinControl::CNKeyDown(TMessage& m) {
  m.Result = 1;
  if (ComponentState().Contains(csDesigning)) {
    m.Result = 0;
    return;
  }
  if (MenuKeyHook && MenuKeyHook(this, m)) return;
  if (Perform(CM_CHILDKEY, m.WParam, LPARAM(this)) != 0) return;
  LRESULT mask = 0;
  // The mask is what the control must claim in WM_GETDLGCODE to keep this key for itself. Other
  // keys have no mask and are not offered to the form as dialog keys.
  switch (m.WParam) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
  }
  if (mask && Perform(CM_WANTSPECIALKEY, m.WParam, m.LParam) == 0 && (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0)
    if (TCustomForm* f = GetParentForm(this))
      if (f->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
  m.Result = 0;
}

void TWinControl::CNChar(TMessage& m) {
  // A character stays with the control unless the form takes it as an accelerator, which sets
  // Result to 1.
  m.Result = 0;
  if (ComponentState().Contains(csDesigning)) return;
  // With Alt the letter is an accelerator even for a control that takes characters.
  if (m.Msg == CN_SYSCHAR || (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0)
    if (TCustomForm* f = GetParentForm(this))
      if (f->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) m.Result = 1;
}

void TWinControl::CMDialogKey(TMessage& m) {
  // The form starts this, and the children pass it to theirs, until one of them takes the key.
  Broadcast(m);
}

void TWinControl::CMDialogChar(TMessage& m) {
  Broadcast(m);
}

bool TWinControl::DialogChar(UINT) { return false; }

bool TWinControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TWinControl::WMMouseWheel(TMessage& m) {
  // The low word of WParam holds the MK_ keys and the high word the distance turned. The position
  // is in screen coordinates.
  TShiftState shift = KeysToShiftState(LOWORD(m.WParam));
  if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(m.WParam), {GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)})) {
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

// ---- notifications reflected to children ----

void TWinControl::WMCommand(TMessage& m) {
  // Menu commands have no window in LParam, so no control is found and the default handling gets
  // them.
  if (TWinControl* c = FindControl(HWND(m.LParam)); c && c != this) {
    m.Result = c->Perform(CN_COMMAND, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

void TWinControl::WMNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  if (hdr)
    if (TWinControl* c = FindControl(hdr->hwndFrom); c && c != this) {
      m.Result = c->Perform(CN_NOTIFY, m.WParam, m.LParam);
      return;
    }
  DefaultHandler(m);
}

// ---- cursors ----

void TWinControl::WMSetCursor(TMessage& m) {
  // Only the client area of this very window is decided here; frames and child windows are left to
  // the default handling.
  if (HWND(m.WParam) == FHandle && LOWORD(std::uintptr_t(m.LParam)) == HTCLIENT) {
    // A cursor set for the whole screen wins. After it comes that of the child below the mouse,
    // and then the control's own when the child has the default.
    TCursor cursor = Screen ? Screen->Cursor() : crDefault;
    if (cursor == crDefault) {
      TPoint p;
      GetCursorPos(&p);
      p = ScreenToClient(p);
      TControl* c = ControlAtPos(p, false);
      cursor = c ? c->Cursor() : FCursor;
      if (cursor == crDefault) cursor = FCursor;
    }
    if (cursor != crDefault && Screen) {
      ::SetCursor(Screen->Cursors(cursor));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

// ---- appearance ----

void TWinControl::CMEnabledChangedW(TMessage& m) {
  // A disabled control gives up the focus before its window is disabled.
  if (!FEnabled && FParent)
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
  if (FHandle && !ComponentState().Contains(csDesigning)) EnableWindow(FHandle, FEnabled);
  TControl::CMEnabledChanged(m);
}

void TWinControl::CMColorChangedW(TMessage& m) {
  // The brush is changed first, since it paints the background that the steps below cause to be
  // drawn again.
  FBrush->SetColor(FColor);
  NotifyControls(CM_PARENTCOLORCHANGED);
  TControl::CMColorChanged(m);
}

void TWinControl::CMFontChangedW(TMessage& m) {
  // The window gets the font before the children are told, and the children fetch it from this
  // control if they follow it.
  if (FHandle) Perform(WM_SETFONT, WPARAM(FFont->Handle()), 0);
  NotifyControls(CM_PARENTFONTCHANGED);
  TControl::CMFontChanged(m);
}

void TWinControl::CMCtl3DChanged(TMessage&) { NotifyControls(CM_PARENTCTL3DCHANGED); }
void TWinControl::CMSysColorChange(TMessage& m) {
  Broadcast(m);
}
void TWinControl::CMShowHintChanged(TMessage&) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }
void TWinControl::CMInvalidate(TMessage&) {
  if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::ShowControl(TControl* control) {
  // Passes the request outwards; a container that can bring a child into view overrides this.
  if (FParent) FParent->ShowControl(this);
}

void TWinControl::SetParent(TWinControl* parent) {
  if (FParent == parent) return;
  // The window is destroyed while FParent still links the control to its form. Moving straight to
  // another parent is left to RemoveControl and InsertControl.
  if (!parent && FHandle && !ComponentState().Contains(csDestroying)) DestroyHandle();
  TControl::SetParent(parent);
  if (FParent) UpdateControlState();
}

// ---- painting ----

void TWinControl::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  // The whole client area is filled, and the result 1 tells the system that no further erasing is
  // needed.
  TRect r = GetClientRect();
  ::FillRect(HDC(m.WParam), &r, FBrush->Handle());
  m.Result = 1;
}

void TWinControl::WMPaint(TMessage& m) {
  if (m.WParam) {
    // Painting into a given DC (WM_PRINTCLIENT, PaintTo).
    PaintWindow(HDC(m.WParam));
    PaintControls(HDC(m.WParam), nullptr);
    return;
  }
  PaintHandler(m);
}

// Paints in two layers: the window's own picture, then the windowless children over it. BeginPaint
// must be matched by EndPaint even on failure, or the area would stay marked and be asked for
// again.
void TWinControl::PaintHandler(TMessage& m) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, &ps);
  try {
    int saved = SaveDC(dc);
    // The areas of opaque children are cut out while the window paints itself, so they are not
    // drawn twice and do not flicker. RestoreDC brings them back for PaintControls.
    for (TControl* c : FControls)
      if ((c->FVisible || c->ComponentState().Contains(csDesigning)) && c->FControlStyle.Contains(csOpaque))
        ExcludeClipRect(dc, c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight);
    PaintWindow(dc);
    RestoreDC(dc, saved);
    PaintControls(dc, nullptr);
  } catch (...) {
    EndPaint(FHandle, &ps);
    throw;
  }
  EndPaint(FHandle, &ps);
  (void)m;
}

// The standard window paints itself into the DC it is given; TCustomControl replaces this with its
// canvas.
void TWinControl::PaintWindow(HDC dc) {
  TMessage m{WM_PAINT, WPARAM(dc), 0, 0};
  DefaultHandler(m);
}

// Draws the windowless children from the bottom up. With first given it starts there, so that this
// control and those over it are drawn; if it is not in the list, all are.
void TWinControl::PaintControls(HDC dc, TControl* first) {
  auto it = FControls.begin();
  if (first) {
    it = std::find(FControls.begin(), FControls.end(), first);
    if (it == FControls.end()) it = FControls.begin();
  }
  for (; it != FControls.end(); ++it) {
    TControl* c = *it;
    if (!(c->FVisible || (c->ComponentState().Contains(csDesigning) && !c->FControlStyle.Contains(csNoDesignVisible))))
      continue;
    TRect r = c->BoundsRect();
    if (!RectVisible(dc, &r)) continue;
    int saved = SaveDC(dc);
    // The child draws from its own 0, 0 and cannot draw outside its bounds. The DC is restored
    // after each, so the shifts do not add up.
    OffsetViewportOrgEx(dc, c->FLeft, c->FTop, nullptr);
    IntersectClipRect(dc, 0, 0, c->FWidth, c->FHeight);
    c->Perform(WM_PAINT, WPARAM(dc), 0);
    RestoreDC(dc, saved);
  }
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
  int saved = SaveDC(dc);
  OffsetViewportOrgEx(dc, x, y, nullptr);
  IntersectClipRect(dc, 0, 0, FWidth, FHeight);
  // The window paints frame, background, content and children into the DC. Without a window
  // nothing is drawn.
  if (FHandle) SendMessage(FHandle, WM_PRINT, WPARAM(dc), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
  RestoreDC(dc, saved);
}

// ===========================================================================
// TCustomControl, TGraphicControl

IMPLEMENT_CLASS(TCustomControl, p) {}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
  auto* c = new TControlCanvas();
  // Ties the canvas to this control, so that drawing outside of a paint message fetches a DC of
  // its window.
  c->SetControl(this);
  FCanvas = c;
}

TCustomControl::~TCustomControl() {
  // The window goes first, because freeing its DCs still reaches the canvas.
  if (FHandle) DestroyHandle();
  delete FCanvas;
  FCanvas = nullptr;
}

void TCustomControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    // Marks that painting is under way; the mark is taken off on failure too.
    FControlState << csCustomPaint;
    try {
      TWinControl::Dispatch(m);
    } catch (...) {
      FControlState >> csCustomPaint;
      throw;
    }
    FControlState >> csCustomPaint;
    return;
  }
  if (m.Msg == WM_PRINTCLIENT) {
    // A request to draw into a given DC becomes a paint message carrying it, which WMPaint
    // recognises by its WParam.
    TMessage p{WM_PAINT, m.WParam, 0, 0};
    TWinControl::Dispatch(p);
    return;
  }
  TWinControl::Dispatch(m);
}

// Lends the DC to the canvas for the length of Paint. The lock keeps FreeDeviceContexts away from
// it, and a DC the canvas had fetched itself is given back first. The handle is taken out again in
// the end, as it belongs to the caller.
void TCustomControl::PaintWindow(HDC dc) {
  auto* c = static_cast<TControlCanvas*>(FCanvas);
  c->Lock();
  c->FreeHandle();
  c->SetHandle(dc);
  try {
    Paint();
  } catch (...) {
    c->SetHandle(nullptr);
    c->Unlock();
    throw;
  }
  c->SetHandle(nullptr);
  c->Unlock();
}

IMPLEMENT_CLASS(TGraphicControl, p) {}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
  auto* c = new TControlCanvas();
  c->SetControl(this);
  FCanvas = c;
}

TGraphicControl::~TGraphicControl() {
  // Leaves the parent while the canvas still exists, so that the parent has no chance to paint a
  // control without one.
  if (FParent) FParent->RemoveControl(this);
  delete FCanvas;
  FCanvas = nullptr;
}

void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    // A windowless control paints just with a DC from its parent, whose origin PaintControls has
    // already moved. The canvas borrows it in the same way as in TCustomControl::PaintWindow.
    if (m.WParam) {
      auto* c = static_cast<TControlCanvas*>(FCanvas);
      c->Lock();
      c->FreeHandle();
      c->SetHandle(HDC(m.WParam));
      try {
        Paint();
      } catch (...) {
        c->SetHandle(nullptr);
        c->Unlock();
        throw;
      }
      c->SetHandle(nullptr);
      c->Unlock();
    }
    return;
  }
  TControl::Dispatch(m);
}
