/*
 * Builds a combo-style edit from three replaceable parts: an inner editor control, a pop-up window
 * and a value source, with up to two speed buttons at the right edge. The editor's window
 * procedure is hooked, so its keys, clicks and focus changes pass the edit first, which hands the
 * keys to the pop-up while that is open. Values travel as text through WM_SETTEXT and WM_GETTEXT:
 * opening pushes the edit's text into the pop-up, accepting pulls the choice back and runs it
 * through the source. One record for the whole process holds the tracked pop-up and its mouse
 * hook, so opening one closes another. The rest are list, colour, brush and pen pop-ups, the
 * editors that match them, and the registration that ties both to value types.
 */
#include "toolkit/dcedit.h"

#include <algorithm>
#include <exception>

#include "platform/Resources.h"
#include "platform/WinGdi.h"

namespace {
// One timer id serves two jobs: following the pointer over an open pop-up every 20 ms, and the
// repaint 10 ms after the pointer left. TimerTick tells them apart by FLeavePending.
constexpr UINT_PTR kEditTimer = 1;
// Window properties that carry the owner's pointer to the static window procedures. The names
// differ so that one window could carry both hooks without one overwriting the other's pointer.
constexpr const char* kEditorProp = "DCEditOwner";
constexpr const char* kPopupParentProp = "DCPopupListOwner";

// Sends a window's messages to Proc first, which finds Owner under Prop; the
// window's own procedure comes back.
WNDPROC HookWindowProc(HWND h, const char* Prop, void* Owner, WNDPROC Proc) {
  // The property goes in before the procedure is swapped: the new procedure looks its owner up on
  // every message and falls back to DefWindowProc when it finds none.
  SetProp(h, Prop, HANDLE(Owner));
  return reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, LONG_PTR(Proc)));
}

// The metrics of Font on the screen: heights are worked out before there is a window.
TEXTMETRIC ScreenTextMetrics(TFont* Font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm;
}

// Undoes HookWindowProc on Hooked, if that is still a window, and forgets both.
void UnhookWindowProc(HWND& Hooked, WNDPROC& Old, const char* Prop, WNDPROC Proc) {
  HWND h = Hooked;
  // A second call finds null here, so callers may unhook without first asking whether anything is
  // hooked.
  if (!h) return;
  Hooked = nullptr;
  if (IsWindow(h)) {
    // Put back only while the procedure is still ours; someone may have sub-classed after us.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_WNDPROC)) == Proc)
      SetWindowLongPtr(h, GWLP_WNDPROC, LONG_PTR(Old));
    // The property goes even if a later subclass kept the procedure in its chain; our procedure
    // then finds no owner and never reaches the object again.
    RemoveProp(h, Prop);
  }
  Old = nullptr;
}

// The one tracked pop-up of the process.
struct TPopupState {
  TWinControl* Popup = nullptr;
  // Null for a list shown without an edit, as TDCPopupListBox::Open does.
  TCustomDCEdit* Owner = nullptr;
  // Lives exactly as long as the tracking: TrackPopup sets it, UntrackPopup removes it.
  HHOOK Hook = nullptr;
};
TPopupState gPopup;

TPoint CursorPos() {
  TPoint p;
  GetCursorPos(&p);
  return p;
}

Integer ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Answers WM_GETTEXT with Text: as much as the caller's buffer holds, ended by a zero.
void AnswerGetText(TMessage& M, const String& Text) {
  auto* buf = reinterpret_cast<char*>(M.LParam);
  // A size of 0 leaves no room even for the closing zero, and the subtraction below would wrap
  // round.
  if (!buf || M.WParam == 0) {
    M.Result = 0;
    return;
  }
  // WParam counts the closing zero, the result does not. "False" into a buffer of 4 gives n =
  // min(5, 3) = 3: "Fal", a zero, and the answer 3.
  const size_t n = std::min(Text.size(), size_t(M.WParam) - 1);
  std::copy_n(Text.data(), n, buf);
  buf[n] = '\0';
  M.Result = LRESULT(n);
}

// A control's whole text through the text protocol (its length first).
String ReadText(TControl* Control) {
  const LRESULT len = Control->Perform(WM_GETTEXTLENGTH, 0, 0);
  // One character more than the length, for the zero that WM_GETTEXT writes. "True" answers 4, so
  // the buffer is 5 and is cut back to 4 below.
  String s(size_t(std::max<LRESULT>(len, 0)) + 1, '\0');
  const LRESULT got = Control->Perform(WM_GETTEXT, WPARAM(s.size()), LPARAM(s.data()));
  // The answer is held between 0 and the buffer less its zero, so a control that reports an odd
  // count cannot stretch the string.
  s.resize(size_t(std::clamp<LRESULT>(got, 0, LRESULT(s.size()) - 1)));
  return s;
}

// Closes the tracked pop-up without taking its value.
void CloseTrackedPopup() {
  if (!gPopup.Popup) return;
  // A list closes through its own CloseUp, which also serves a list tracked without an owner; any
  // other window is closed by the edit that opened it.
  if (auto* list = dynamic_cast<TPopupListBox*>(gPopup.Popup)) list->CloseUp(false);
  else if (TCustomDCEdit* owner = gPopup.Owner) owner->CloseUp(false);
  // If closing did nothing, because the edit did not count itself as open, the tracking and its
  // mouse hook still have to end here.
  if (gPopup.Popup) UntrackPopup(gPopup.Popup);
}

// Sees the thread's mouse messages while a pop-up is tracked. A button event outside both the
// pop-up and its edit closes the pop-up, a press inside gives it the capture, and moves are passed
// on to it while it has the capture.
LRESULT PopupMouseHook(int code, WPARAM wp, LPARAM lp) {
  // Copied first: closing the pop-up below resets gPopup, and CallNextHookEx at the end still
  // takes the handle.
  HHOOK hook = gPopup.Hook;
  if (code != HC_ACTION || !gPopup.Popup || !gPopup.Popup->HandleAllocated())
    return CallNextHookEx(hook, code, wp, lp);
  const auto* mh = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lp);
  HWND popup = gPopup.Popup->Handle();
  TRect popupRect, ownerRect{0, 0, 0, 0};
  GetWindowRect(popup, &popupRect);
  // The edit and its visible buttons count as inside. Were the pop-up closed on the press,
  // ButtonClicked would find it closed on the release and open it again instead of taking the
  // value.
  if (TCustomDCEdit* owner = gPopup.Owner; owner && owner->HandleAllocated()) {
    GetWindowRect(owner->Handle(), &ownerRect);
    for (TButtonParams* b : {owner->Button1Params(), owner->Button2Params()})
      if (b->Visible()) ownerRect.Right += b->Button()->Width();
  }
  const bool outside = !PtInRect(&popupRect, mh->pt) && !PtInRect(&ownerRect, mh->pt);
  switch (wp) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
      // The message goes on to the next hook after closing, so the click also reaches whatever was
      // hit. The capture set on a press inside keeps moves beyond the pop-up's edge coming to it,
      // which lets a list scroll.
      if (outside) CloseTrackedPopup();
      else if ((wp == WM_LBUTTONDOWN || wp == WM_NCLBUTTONDOWN) && PtInRect(&popupRect, mh->pt)) SetCapture(popup);
      break;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (GetCapture() == popup) {
        TPoint p = mh->pt;
        ScreenToClient(popup, &p);
        // The hook's data does not tell which buttons are down, so the button flag comes from the
        // key state; a negative value means pressed.
        SendMessage(popup, WM_MOUSEMOVE, GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0, MAKELPARAM(p.X, p.Y));
        // Ends this hook's chain early, but a result of 0 still lets the message itself through.
        if (outside) return 0;
      }
      break;
  }
  return CallNextHookEx(hook, code, wp, lp);
}
}  // namespace

TWinControl* ActivePopup() { return gPopup.Popup; }
TCustomDCEdit* ActivePopupOwner() { return gPopup.Owner; }

void TrackPopup(TWinControl* Popup, TCustomDCEdit* Owner) {
  // Only one pop-up is tracked: an open one goes first, hook and all.
  if (gPopup.Popup && gPopup.Popup != Popup) CloseTrackedPopup();
  // Reached when the same pop-up is tracked again: its old hook is removed before a new one is
  // set, otherwise the old handle would be lost.
  if (gPopup.Popup) UntrackPopup(gPopup.Popup);
  gPopup.Popup = Popup;
  gPopup.Owner = Owner;
  // A hook for this thread only, hence no module handle. Clicks in other programs do not arrive
  // here; the pop-up then closes through AppHook on WM_ACTIVATEAPP.
  gPopup.Hook = SetWindowsHookEx(WH_MOUSE, PopupMouseHook, nullptr, GetCurrentThreadId());
}

void UntrackPopup(TWinControl* Popup) {
  // A window that is not the tracked one is ignored, so closing code can call this without
  // checking and cannot end another pop-up's tracking.
  if (gPopup.Popup != Popup) return;
  if (gPopup.Hook) UnhookWindowsHookEx(gPopup.Hook);
  gPopup = TPopupState();
}

// ---------------------------------------------------------------------------
// Glyphs

namespace {
TBitmap* LoadGlyph(const char* name) {
  auto* b = new TBitmap();
  b->LoadFromResourceName(HInstance, name);
  return b;
}
}  // namespace

// Shared by every edit for the life of the program.
TBitmap* DropDownGlyph() {
  static TBitmap* glyph = LoadGlyph("DCEDIT_DROPDOWN");
  return glyph;
}

TBitmap* DotsGlyph() {
  static TBitmap* glyph = LoadGlyph("DCEDIT_DOTS");
  return glyph;
}

// ---------------------------------------------------------------------------
// TEditButton

IMPLEMENT_CLASS(TEditButton, p) {}

TEditButton::TEditButton(TComponent* AOwner) : TSpeedButton(AOwner) {
  SetWidth(ScrollBarWidth());
  // With csNoDesignVisible a button that is switched off is hidden in the designer as well.
  SetControlStyle(ControlStyle() + TControlStyle{csNoDesignVisible});
  SetVisible(true);
  // The edit passes itself as owner and so becomes the parent at once. Click and Paint find the
  // edit again through Owner.
  if (auto* parent = dynamic_cast<TWinControl*>(AOwner)) SetParent(parent);
}

void TEditButton::Click() {
  // Inside an edit the click goes to ButtonClicked, which chooses between the button's OnClick and
  // the pop-up. The speed button's own Click serves only a button owned by something else.
  if (auto* edit = dynamic_cast<TCustomDCEdit*>(Owner())) edit->ButtonClicked(this);
  else TSpeedButton::Click();
}

void TEditButton::Paint() {
  TSpeedButton::Paint();
  auto* edit = dynamic_cast<TCustomDCEdit*>(Owner());
  // The lines below go over the normal speed button face, and only in the flat looks.
  if (!edit || !(edit->Flat() || edit->UseFlatBorder())) return;
  TCanvas* c = Canvas();
  const TRect r{0, 0, Width(), Height()};
  // -1 stands for Flat without UseFlatBorder; otherwise this is the edit's border code, 0 to 8.
  const Integer code = edit->UseFlatBorder() ? edit->FlatBorder() : -1;
  auto line = [c](TColor color, int x1, int y1, int x2, int y2) {
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    // LineTo leaves out its end point, so the coordinates passed in reach one pixel past the last
    // one drawn.
    c->LineTo(x2, y2);
  };
  if (!edit->IsHot()) {
    // Cold: the button sinks into the edit's face.
    c->Brush()->SetColor(edit->Color());
    c->FrameRect(r);
    line(clBtnFace, 0, 1, r.Right - 1, 1);
    line(clBtnFace, r.Right - 2, 1, r.Right - 2, r.Bottom - 1);
    line(clBtnFace, 1, r.Bottom - 2, r.Right - 1, r.Bottom - 2);
    // Codes 6 and 7 give the edit a two-pixel system edge; the button adds a second face ring and
    // a highlight on its left side.
    if (code == 6 || code == 7) {
      c->Brush()->SetColor(clBtnFace);
      c->FrameRect(TRect{1, 1, r.Right - 1, r.Bottom - 1});
      line(clBtnHighlight, 1, 1, 1, r.Bottom - 1);
    }
    return;
  }
  line(clBtnFace, 0, 0, 0, r.Bottom);
  line(clBtnFace, 0, 0, r.Right, 0);
  line(clBtnHighlight, 1, 1, 1, r.Bottom - 1);
  line(clBtnHighlight, 1, 1, r.Right - 1, 1);
  if (code >= 0 && code <= 5) {
    c->Brush()->SetColor(clBtnFace);
    c->FrameRect(r);
    // Continues the edit's lower line across the button. With a client height of 21 the button
    // starts at 1 and is 19 high, so its last row, 18, lies on the edit's row 19, where PaintFrame
    // draws the same colour for codes 2 and 3.
    if (code == 2) line(clBtnShadow, 0, r.Bottom - 1, r.Right, r.Bottom - 1);
    if (code == 3) line(clBtnHighlight, 0, r.Bottom - 1, r.Right, r.Bottom - 1);
  } else if (code < 0) {
    c->Pen()->SetColor(clBlack);
    line(clBlack, r.Right - 2, 0, r.Right, 0);
  }
}

// ---------------------------------------------------------------------------
// TButtonParams

IMPLEMENT_CLASS(TButtonParams, p) {
  p.Prop("Width", &TButtonParams::Width, &TButtonParams::SetWidth).Default(0);
  p.Prop("Cursor", &TButtonParams::Cursor, &TButtonParams::SetCursor)
      .Default(crDefault)
      .Idents(IdentToCursor, CursorToIdent);
  // Kind and Visible start out differently for the two buttons (drop-down and shown, dots and
  // hidden), so neither has one default that would fit both.
  p.Prop("Kind", &TButtonParams::Kind, &TButtonParams::SetKind).NoDefault();
  p.Prop("Glyph", &TButtonParams::Glyph, &TButtonParams::SetGlyph).Stored(&TButtonParams::IsGlyphStored);
  p.Prop("Hint", &TButtonParams::Hint, &TButtonParams::SetHint);
  p.Prop("ShowHint", &TButtonParams::ShowHint, &TButtonParams::SetShowHint).Default(false);
  p.Prop("ParentShowHint", &TButtonParams::ParentShowHint, &TButtonParams::SetParentShowHint).Default(true);
  p.Prop("NumGlyphs", &TButtonParams::NumGlyphs, &TButtonParams::SetNumGlyphs).Default(1);
  p.Prop("Visible", &TButtonParams::Visible, &TButtonParams::SetVisible).NoDefault();
}

TButtonParams::TButtonParams(TCustomDCEdit* AEdit, TEditButton* AButton)
    : FEdit(AEdit), FButton(AButton), FGlyph(new TBitmap()) {
  // Every change of the bitmap, whether by SetGlyph or made directly on it, arrives in
  // GlyphChanged.
  FGlyph->OnChange = TNotifyEvent(this, &TButtonParams::GlyphChanged);
}

TButtonParams::~TButtonParams() { delete FGlyph; }

void TButtonParams::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TButtonParams*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  SetWidth(other->FWidth);
  SetCursor(other->FCursor);
  // SetGlyph makes the kind bkCustom by itself. For the other kinds the picture is shared, so the
  // source's own bitmap is not copied.
  if (other->FKind == bkCustom) SetGlyph(other->FGlyph);
  else SetKind(other->FKind);
  // Comes after the kind, because SetNumGlyphs limits the count according to FKind.
  SetNumGlyphs(other->FNumGlyphs);
  SetHint(other->Hint());
  SetShowHint(other->ShowHint());
  SetParentShowHint(other->ParentShowHint());
  SetVisible(other->Visible());
}

Integer TButtonParams::ButtonWidth() const {
  // A width of 0 means automatic: the glyph's width plus 4 for a custom picture (12 gives 16), the
  // width of a scroll bar for the shared ones.
  if (FWidth != 0) return FWidth;
  if (FKind == bkCustom) return FGlyph->Width() + 4;
  return ScrollBarWidth();
}

void TButtonParams::ApplyWidth() {
  if (FButton) FButton->SetWidth(ButtonWidth());
  // The edit has tied this event to its ParamsChanged, which is how it learns of a new width.
  OnChange(this);
}

void TButtonParams::SetWidth(Integer Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  ApplyWidth();
}

void TButtonParams::SetKind(TButtonKind Value) {
  // An equal value is not skipped: this call also gives the button its shared glyph, and the
  // edit's constructor relies on that.
  FKind = Value;
  if (Value == bkCustom) {
    // A custom picture reaches the button through GlyphChanged, so only the width is brought up to
    // date here.
    ApplyWidth();
    return;
  }
  // The shared glyph; our own bitmap stays as it is (it is not stored).
  if (FButton) FButton->SetGlyph(Value == bkDropDown ? DropDownGlyph() : DotsGlyph());
  // Brings the count back to 1, since each shared glyph is used as a single picture.
  SetNumGlyphs(FNumGlyphs);
  ApplyWidth();
}

void TButtonParams::SetGlyph(TBitmap* Value) {
  // The kind changes before the bitmap does: Assign fires the bitmap's OnChange, and GlyphChanged
  // ignores it for any kind but bkCustom.
  FKind = bkCustom;
  OnChange(this);
  FGlyph->Assign(Value);
}

void TButtonParams::GlyphChanged(TObject*) {
  if (FKind != bkCustom) return;
  if (FButton) FButton->SetGlyph(FGlyph);
  // An automatic width follows the new picture; a fixed one needs only a repaint.
  if (FWidth == 0) ApplyWidth();
  else if (FButton) FButton->Invalidate();
}

// Hint, ShowHint, ParentShowHint and Visible are kept in the button itself. Without a button the
// getters give fixed answers and the setters do nothing.
String TButtonParams::Hint() const { return FButton ? FButton->Hint() : String(); }
void TButtonParams::SetHint(const String& Value) {
  if (FButton) FButton->SetHint(Value);
}
bool TButtonParams::ShowHint() const { return FButton && FButton->ShowHint(); }
void TButtonParams::SetShowHint(bool Value) {
  if (FButton) FButton->SetShowHint(Value);
}
bool TButtonParams::ParentShowHint() const { return !FButton || FButton->ParentShowHint(); }
void TButtonParams::SetParentShowHint(bool Value) {
  if (FButton) FButton->SetParentShowHint(Value);
}

void TButtonParams::SetNumGlyphs(TNumGlyphs Value) {
  // Custom pictures hold 1 to 4 images side by side, one for each button state. A value of 6
  // becomes 4 for a custom glyph and 1 for a shared one.
  FNumGlyphs = FKind == bkCustom ? std::clamp<TNumGlyphs>(Value, 1, 4) : 1;
  if (FButton) FButton->SetNumGlyphs(FNumGlyphs);
}

bool TButtonParams::Visible() const { return FButton && FButton->Visible(); }

void TButtonParams::SetVisible(bool Value) {
  if (!FButton || FButton->Visible() == Value) return;
  FButton->SetVisible(Value);
  // The edit's button count follows from which buttons are visible, so it is worked out again, and
  // the layout with it.
  if (FEdit) FEdit->RecountButtons();
}

// ---------------------------------------------------------------------------
// TCustomDCEdit

LRESULT DCEditorWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* edit = static_cast<TCustomDCEdit*>(GetProp(hwnd, kEditorProp));
  if (!edit) return DefWindowProc(hwnd, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  // An exception must not travel through the system's call into a window procedure. It is shown by
  // the application, and the message is answered with the result reached so far.
  try {
    edit->EditWndProc(m);
  } catch (...) {
    if (Application) Application->HandleException(edit);
  }
  return m.Result;
}

IMPLEMENT_CLASS(TCustomDCEdit, p) { p.Prop("Version", &TCustomDCEdit::Version, nullptr).Stored(false); }

TCustomDCEdit::TCustomDCEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(true);
  FWidth = 121;
  FHeight = 21;
  SetParentColor(false);
  // The buttons are components owned by the edit and go with it; the two parameter objects are not
  // and are deleted in the destructor.
  FButton1Params = new TButtonParams(this, new TEditButton(this));
  FButton2Params = new TButtonParams(this, new TEditButton(this));
  // Connected before SetKind, so that the widths set there are already reported.
  FButton1Params->OnChange = TNotifyEvent(this, &TCustomDCEdit::ParamsChanged);
  FButton2Params->OnChange = TNotifyEvent(this, &TCustomDCEdit::ParamsChanged);
  FButton1Params->SetKind(bkDropDown);
  FButton2Params->SetKind(bkDots);
  // Set on the button rather than through its parameters, so no recount runs; the count is written
  // by hand to match.
  Button2()->SetVisible(false);
  FButtonCount = 1;
  auto* dummy = new TDummyPopup(this);
  dummy->SetVisible(false);
  FPopupControl = dummy;
  FEditSource = new TDummyEditSource(this);
}

TCustomDCEdit::~TCustomDCEdit() {
  delete FButton1Params;
  delete FButton2Params;
}

void TCustomDCEdit::BeforeDestruction() {
  // Set first: from here on CloseUp no longer moves the focus and EditWndProc only passes messages
  // through.
  FDestroying = true;
  if (FDroppedDown) CloseUp(false);
  // Covers a pop-up tracked for this edit although FDroppedDown is not set; gPopup must not keep a
  // pointer to a dying edit.
  if (gPopup.Owner == this) UntrackPopup(gPopup.Popup);
  if (FAppHooked && Application) Application->UnhookMainWindow(TWindowHook(this, &TCustomDCEdit::AppHook));
  // Done while the editor's window still exists; its later messages must not reach an object that
  // is half gone.
  UnhookEditor();
  TCustomControl::BeforeDestruction();
}

void TCustomDCEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FEditControl) {
    UnhookEditor();
    FEditControl = nullptr;
  }
  if (AComponent == FPopupControl) {
    // The pop-up is being freed, so CloseUp, which would still use its window, is not called. Only
    // the open state and the tracking are dropped.
    if (FDroppedDown) {
      FDroppedDown = false;
      UntrackPopup(FPopupControl);
    }
    FPopupControl = nullptr;
  }
  if (AComponent == FEditSource) FEditSource = nullptr;
}

// ---- parts ----

namespace {
// A stored name may only bring in a class listed in the matching registry. The callers replace any
// other class with their default or a dummy.
bool IsRegistered(TCollection* Registry, TClass Class) {
  for (Integer i = 0; i < Registry->Count(); i++)
    if (static_cast<TClassEditorInfo*>(Registry->Items(i))->EditorClass == Class) return true;
  return false;
}
}  // namespace

// Answers the first owned component of exactly this class, compared by name. Parts read from a
// form are already owned by the edit and are taken up this way rather than created a second time.
TComponent* TCustomDCEdit::FindOwnedOfClass(TClass Class) {
  for (Integer i = 0; i < ComponentCount(); i++)
    if (TComponent* c = Components(i); SameIdent(c->ClassName(), Class->ClassName())) return c;
  return nullptr;
}

void TCustomDCEdit::SetEditClassName(const String& Value) {
  if (Value == FEditClassName) return;
  FEditClassName = Value;
  // While the names are still pending or the form is loading, the name is only kept. SetParent or
  // Loaded applies all three names together later.
  if (!FNamesPending && !ComponentState().Contains(csLoading)) ApplyEditClass();
}

void TCustomDCEdit::SetPopupClassName(const String& Value) {
  if (Value == FPopupClassName) return;
  FPopupClassName = Value;
  if (!FNamesPending && !ComponentState().Contains(csLoading)) ApplyPopupClass();
}

void TCustomDCEdit::SetEditSourceClassName(const String& Value) {
  if (Value == FEditSourceClassName) return;
  FEditSourceClassName = Value;
  if (!FNamesPending && !ComponentState().Contains(csLoading)) ApplyEditSourceClass();
}

void TCustomDCEdit::ApplyEditSourceClass() {
  TClass cls = GetClass(FEditSourceClassName);
  // A name that is unknown or not registered gives the dummy source, so the edit is left with a
  // source in any case.
  if (!cls || !IsRegistered(GetEditSourceClassInfos(), cls)) cls = TDummyEditSource::StaticClass();
  if (FEditSource) {
    TEditSource* old = FEditSource;
    // The pointer is cleared before the delete, so the removal notice no longer matches it. The
    // old part also has to go before the search below, which could otherwise find it again.
    FEditSource = nullptr;
    delete old;
  }
  TComponent* found = FindOwnedOfClass(cls);
  FEditSource = dynamic_cast<TEditSource*>(found ? found : cls->Create(this));
}

void TCustomDCEdit::ApplyEditClass() {
  TClass cls = GetClass(FEditClassName);
  if (!cls || !IsRegistered(GetEditClassInfos(), cls)) cls = GetDefaultEditClass();
  if (FEditControl) {
    TControl* old = FEditControl;
    // Unhooked while the old editor's window is still there to get its procedure back.
    UnhookEditor();
    FEditControl = nullptr;
    delete old;
  }
  TComponent* found = FindOwnedOfClass(cls);
  SetEditor(dynamic_cast<TControl*>(found ? found : cls->Create(this)));
}

void TCustomDCEdit::ApplyPopupClass() {
  // Closing needs the pop-up, so it comes before the pop-up is deleted.
  if (FDroppedDown) CloseUp(false);
  if (FPopupControl) {
    TWinControl* old = FPopupControl;
    FPopupControl = nullptr;
    delete old;
  }
  TClass cls = GetClass(FPopupClassName);
  // A name of no class: no pop-up at all.
  if (!cls) return;
  // A known class that is not registered gets the dummy, which DropDown will not open.
  if (!IsRegistered(GetPopupClassInfos(), cls)) cls = TDummyPopup::StaticClass();
  TComponent* found = FindOwnedOfClass(cls);
  SetPopup(dynamic_cast<TWinControl*>(found ? found : cls->Create(this)));
}

void TCustomDCEdit::SetEditor(TControl* Editor) {
  FEditControl = Editor;
  if (!Editor) return;
  // Asks for a notice when the editor is freed, also when something other than the edit owns it;
  // Notification then clears the pointer.
  Editor->FreeNotification(this);
  if (auto* win = dynamic_cast<TWinControl*>(Editor)) {
    // The edit draws the frame and takes part in the tab order itself, so its editor has neither a
    // border nor a tab stop.
    win->SetCtl3D(false);
    win->SetTabStop(false);
    win->SetVisible(true);
  }
  Editor->SetColor(Color());
  if (auto* edit = dynamic_cast<TCustomEdit*>(Editor)) edit->SetBorderStyle(bsNone);
  Editor->SetParent(this);
  LayoutButtons();
  // Works only once the editor has a window. If it gets one later, WM_PARENTNOTIFY brings the hook
  // and the read-only state.
  HookEditor();
  UpdateReadOnly();
}

void TCustomDCEdit::SetPopup(TWinControl* Popup) {
  FPopupControl = Popup;
  if (!Popup) return;
  Popup->FreeNotification(this);
  Popup->SetVisible(false);
  // The control must not take the capture on its own: the mouse hook sets it on a press inside the
  // pop-up.
  Popup->SetControlStyle(Popup->ControlStyle() - TControlStyle{csCaptureMouse} + TControlStyle{csNoDesignVisible});
  Popup->SetTabStop(false);
  Popup->SetParent(this);
  PopupToDesktop();
}

void TCustomDCEdit::PopupToDesktop() {
  // The pop-up is our child as a control but a top-level window, so that it
  // can reach past the form's edges.
  if (FPopupControl && FPopupControl->HandleAllocated() && GetParent(FPopupControl->Handle()) != nullptr)
    ::SetParent(FPopupControl->Handle(), nullptr);
}

TClass TCustomDCEdit::GetDefaultEditClass() { return TDCSimpleEdit::StaticClass(); }

TClass TCustomDCEdit::GetDefaultPopupClass() { return TPopupListBox::StaticClass(); }

void TCustomDCEdit::CreateDefaultParts() {
  TClass editClass = GetDefaultEditClass();
  AdjustEditClass(editClass);
  // An editor that is already exactly of this class stays; anything else is unhooked and replaced.
  if (editClass && !(FEditControl && FEditControl->ClassType() == editClass)) {
    if (FEditControl) {
      TControl* old = FEditControl;
      UnhookEditor();
      FEditControl = nullptr;
      delete old;
    }
    SetEditor(static_cast<TControl*>(editClass->Create(this)));
  }
  if (TClass popupClass = GetDefaultPopupClass()) {
    if (FPopupControl) {
      TWinControl* old = FPopupControl;
      FPopupControl = nullptr;
      delete old;
    }
    SetPopup(static_cast<TWinControl*>(popupClass->Create(this)));
    // Recorded so that SetParent sees this name as already applied and does not build the pop-up
    // twice.
    FPopupClassName = popupClass->ClassName();
  }
}

void TCustomDCEdit::SetParent(TWinControl* AParent) {
  // Worked out before the inherited call, which changes Parent(). Only the first parent given
  // counts.
  const bool first = AParent && !Parent() && FNamesPending;
  TCustomControl::SetParent(AParent);
  // When the form is being read, Loaded creates the parts instead, after all names and children
  // have arrived.
  if (!first || ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  if (FAutoCreateClasses) CreateDefaultParts();
  FNamesPending = false;
  if (!FEditSourceClassName.empty()) ApplyEditSourceClass();
  if (!FEditClassName.empty()) ApplyEditClass();
  if (!FPopupClassName.empty() && !(FPopupControl && FPopupControl->ClassName() == FPopupClassName))
    ApplyPopupClass();
}

void TCustomDCEdit::Loaded() {
  TCustomControl::Loaded();
  // From here on a new class name takes effect at once.
  FNamesPending = false;
  if (!FEditSourceClassName.empty()) ApplyEditSourceClass();
  if (!FEditClassName.empty()) {
    ApplyEditClass();
    if (FEditControl) FEditControl->SetParent(this);
  }
  if (!FPopupClassName.empty()) ApplyPopupClass();
  // The fallback for an edit whose stored names gave it no editor.
  if (FAutoCreateClasses && !FEditControl) {
    TClass editClass = GetDefaultEditClass();
    AdjustEditClass(editClass);
    if (editClass) SetEditor(static_cast<TControl*>(editClass->Create(this)));
  }
  LayoutButtons();
  if (Focused()) MouseEntered();
}

// A part is written with the form only if its class was named. Parts made by default are created
// again on loading, the named ones are found by FindOwnedOfClass.
void TCustomDCEdit::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  if (!FPopupClassName.empty() && FPopupControl) Proc(FPopupControl);
  if (!FEditSourceClassName.empty() && FEditSource) Proc(FEditSource);
  if (!FEditClassName.empty() && FEditControl) Proc(FEditControl);
}

// ---- the editor's window procedure ----

void TCustomDCEdit::HookEditor() {
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  if (!editor || !editor->HandleAllocated()) return;
  HWND h = editor->Handle();
  // Hooking the same window twice would store our own procedure as the old one, and each message
  // would call itself without end.
  if (FHookedEditor == h) return;
  UnhookEditor();
  FOldEditProc = HookWindowProc(h, kEditorProp, this, &DCEditorWndProc);
  FHookedEditor = h;
  // With this style the editor's window would not tell its parent about being created or
  // destroyed, and WMParentNotify depends on those messages.
  SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_NOPARENTNOTIFY));
}

void TCustomDCEdit::UnhookEditor() {
  UnhookWindowProc(FHookedEditor, FOldEditProc, kEditorProp, &DCEditorWndProc);
}

void TCustomDCEdit::WMParentNotify(TMessage& M) {
  const WORD event = LOWORD(M.WParam);
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  if (event == WM_CREATE) {
    // An editor may get a new window at any time. The hook and the read-only state belonged to the
    // old one and are set again.
    if (editor && HWND(M.LParam) == (editor->HandleAllocated() ? editor->Handle() : nullptr)) {
      HookEditor();
      UpdateReadOnly();
    }
    // Runs for the creation of any child, so a pop-up whose window has just been made as our child
    // is moved to the desktop too.
    PopupToDesktop();
  } else if (event == WM_DESTROY && HWND(M.LParam) == FHookedEditor) {
    UnhookEditor();
  }
}

void TCustomDCEdit::EditWndProc(TMessage& M) {
  // The window and its old procedure are copied because a handler called below can unhook the
  // editor, which clears both fields while callOld still needs them.
  HWND h = FHookedEditor;
  WNDPROC old = FOldEditProc;
  auto callOld = [&] {
    if (old) M.Result = CallWindowProc(old, h, M.Msg, M.WParam, M.LParam);
  };
  // During destruction, or once unhooked, messages go straight to the old procedure without
  // touching the parts.
  if (FDestroying || !h) {
    callOld();
    if (M.Msg == WM_NCDESTROY) UnhookEditor();
    return;
  }
  const TShiftState shift = GetShiftStateNow();
  // The position is relative to the edit, not to the editor, because the mouse events raised below
  // are the edit's own.
  const TPoint pos = ScreenToClient(CursorPos());
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  bool textCheck = false;
  bool clicked = false;
  switch (M.Msg) {
    case WM_LBUTTONDOWN: {
      // Cleared just before the handlers run; the WM_KILLFOCUS case sets it again if the focus
      // leaves the editor meanwhile, even if it comes back.
      FEditorLeft = false;
      MouseDown(mbLeft, shift + TShiftState{ssLeft}, pos.X, pos.Y);
      // A handler that moved the focus elsewhere keeps the click from the editor.
      if (!Focused() || FEditorLeft) {
        M.Result = 0;
        return;
      }
      break;
    }
    case WM_LBUTTONDBLCLK: MouseDown(mbLeft, shift + TShiftState{ssLeft, ssDouble}, pos.X, pos.Y); break;
    // Only noted here. The pop-up opens at the end, after the editor has finished its own handling
    // of the release.
    case WM_LBUTTONUP: clicked = FDropDownOnClick && !FDroppedDown; break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      if (FDroppedDown) {
        // The key comes as WM_KEYDOWN and goes to the pop-up; no dialog key meanwhile.
        M.Result = 0;
        return;
      }
      // Return commits before the key goes on to the dialog, so that a default button acts on the
      // committed value.
      if (M.WParam == VK_RETURN) CommitEdit();
      // The edit is asked whether it wants the key for itself, such as the arrows. A wanted key is
      // answered with 0 and so is not used for dialog navigation.
      if (Perform(CM_WANTSPECIALKEY, M.WParam, M.LParam) != 0) {
        M.Result = 0;
        return;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      if (FDroppedDown) {
        if (FPopupControl && FPopupControl->HandleAllocated())
          M.Result = SendMessage(FPopupControl->Handle(), M.Msg, M.WParam, M.LParam);
        // Alt+Up also runs the edit's own key handling, since KeyDown is where it closes the
        // pop-up and takes the value. A copy is passed so that the pop-up's answer stays in M.
        if (M.Msg == WM_SYSKEYDOWN && M.WParam == VK_UP) {
          TMessage key = M;
          DoKeyDown(key);
        }
        return;
      }
      if (M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN) {
        TMessage key = M;
        // The edit's key events run first. A handled key never reaches the editor, and a key the
        // handler changed goes on in its new form.
        if (DoKeyDown(key)) return;
        M.WParam = key.WParam;
        // Delete and Alt combinations can change the text without a WM_CHAR, so the text is
        // compared around them too. WM_CHAR is always checked.
        textCheck = M.WParam == VK_DELETE || M.Msg == WM_SYSKEYDOWN;
      } else if (M.Msg == WM_CHAR) {
        TMessage key = M;
        if (DoKeyPress(key)) return;
        M.WParam = key.WParam;
        textCheck = true;
      }
      break;
    case WM_KILLFOCUS:
      FEditorLeft = true;
      if (!FDroppedDown) {
        // The focus leaving the form's window altogether commits the value.
        HWND to = HWND(M.WParam);
        TCustomForm* form = GetParentForm(this);
        // Focus that stays within the form is left to CMExit, which commits as well. A null window
        // means that the focus went out of this thread.
        if (!form || !form->HandleAllocated() || !to || !IsChild(form->Handle(), to)) CommitEdit();
      }
      break;
  }
  // Read only for keys that can change the text. Comparing afterwards keeps Change silent for keys
  // that left it as it was.
  const String before = textCheck ? GetEditText() : String();
  // Our own key handling ran already: the form's key preview is not asked twice.
  TCustomForm* form = GetParentForm(this);
  const bool keyMsg = M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN || M.Msg == WM_CHAR;
  const bool preview = form && form->KeyPreview();
  if (keyMsg && preview) form->SetKeyPreview(false);
  try {
    callOld();
  } catch (...) {
    // The form's preview has to come back on this path too, or the form would stop seeing keys
    // after one failed message.
    if (keyMsg && preview) form->SetKeyPreview(true);
    throw;
  }
  if (keyMsg && preview) form->SetKeyPreview(true);
  switch (M.Msg) {
    // The editor's answer is combined with the edit's, so keys wanted by either are delivered.
    case WM_GETDLGCODE: M.Result |= Perform(WM_GETDLGCODE, 0, 0); break;
    case WM_SETFOCUS:
      // Must follow the editor's own handling, which creates and shows the caret when the focus
      // arrives.
      if (FPopupOnly) HideCaret(h);
      break;
    case WM_KILLFOCUS:
      if (FShowFocusRect && !FFlat) Invalidate();
      break;
    case WM_NCDESTROY: UnhookEditor(); return;
  }
  // With the pop-up open by now, neither a click nor a text check has anything more to do.
  if (!FDroppedDown) {
    if (clicked && editor && Focused()) DropDown();
    if (textCheck && GetEditText() != before) Change();
  }
}

// ---- text, source and pop-up protocol ----

void TCustomDCEdit::RestoreEditText() {
  // An empty saved text is not written, so text the new editor already has stays.
  if (!FSavedText.empty()) SetEditText(FSavedText);
}

void TCustomDCEdit::SetEditText(const String& Value) {
  // An equal text is not written, so assigning the same value again raises no Change.
  if (!FEditControl || GetEditText() == Value) return;
  // Kept so that CreateWnd can put the value back into a new window.
  FSavedText = Value;
  FEditControl->Perform(WM_SETTEXT, 0, LPARAM(Value.c_str()));
  FEditControl->Perform(CM_TEXTCHANGED, 0, 0);
  Change();
}

String TCustomDCEdit::GetEditText() {
  if (!FEditControl) return String();
  return ReadText(FEditControl);
}

void TCustomDCEdit::UpdateReadOnly() {
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  if (!editor || !editor->HandleAllocated()) return;
  // PopupOnly locks typing just as ReadOnly does, but values chosen in the pop-up still come in
  // through SetEditText.
  const bool ro = GetReadOnly() || FPopupOnly;
  editor->Perform(EM_SETREADONLY, ro, 0);
  // An editor with its own ReadOnly property gets that set too, so the property and its window
  // agree, also after the window is made again.
  if (GetPropInfo(editor, "ReadOnly", TTypeKinds{tkEnumeration})) SetOrdProp(editor, "ReadOnly", ro);
}

void TCustomDCEdit::UpdatePopup() {
  if (!FPopupControl) return;
  const String text = GetEditText();
  FPopupControl->Perform(WM_SETTEXT, 0, LPARAM(text.c_str()));
}

void TCustomDCEdit::AcceptPopupValue() {
  if (!FPopupControl) return;
  // The whole value, however long.
  const String s = ReadText(FPopupControl);
  // An empty answer means that nothing is selected in the pop-up, so the present text stays.
  if (s.empty()) return;
  SetEditText(s);
  // SetEditText is silent for an equal text; choosing the same item again is still reported here.
  Change();
}

bool TCustomDCEdit::GetModified() {
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  // The window knows best whether the user changed the text; the field answers while there is no
  // window.
  if (editor && editor->HandleAllocated()) return editor->Perform(EM_GETMODIFY, 0, 0) != 0;
  return FModified;
}

bool TCustomDCEdit::GetReadOnly() { return FReadOnly; }

void TCustomDCEdit::UpdateSource() {
  if (FEditSource) FEditSource->SetValue(GetEditText());
}

void TCustomDCEdit::CommitEdit() {
  // No commit while an exception is unwinding, while commits are switched off, or from within a
  // running commit: the source may move the focus, and losing the focus commits too.
  if (std::uncaught_exceptions() > 0 || FNoCommit || FCommitting) return;
  FCommitting = true;
  try {
    UpdateSource();
  } catch (...) {
    FCommitting = false;
    throw;
  }
  FCommitting = false;
}

void TCustomDCEdit::Change() {
  OnChange(this);
  Changed();
}

// ---- opening and closing ----

void TCustomDCEdit::DropDown() {
  // Nothing to open: no pop-up, only the dummy, or one that is already down.
  if (!FPopupControl || dynamic_cast<TDummyPopup*>(FPopupControl) || FDroppedDown) return;
  // Only one pop-up is open at a time: another one closes first, hook and all.
  if (gPopup.Popup && gPopup.Popup != FPopupControl) CloseTrackedPopup();
  TWinControl* popup = FPopupControl;
  popup->SetClientWidth(ClientWidth());
  // The handler may still fill or resize the pop-up. The text is pushed in afterwards, so that it
  // is matched against the filled list.
  OnDropDown(this);
  UpdatePopup();
  // The handler may have replaced the pop-up or taken the edit off its parent; the local pointer
  // would then be stale.
  if (FPopupControl != popup || !Parent()) return;
  // Below the client area; a wider pop-up keeps its right edge on ours, a narrower one is widened.
  const TPoint origin = Parent()->ScreenToClient(ClientOrigin());
  // Two pixels to the left allow for the border outside the client area. A flat border is painted
  // inside it and needs no shift.
  Integer x = origin.X - (FUseFlatBorder ? 0 : 2);
  Integer y = origin.Y + ClientHeight();
  // With the origin at 100 x starts at 98. A pop-up of 150 under an edit of 121 moves left by 29
  // to 69, so both end at 219.
  if (popup->Width() > Width()) x -= popup->Width() - Width();
  else popup->SetWidth(Width());
  // Past the parent's left edge the pop-up starts at the edit's left side instead.
  if (x < 0) x = origin.X - 2;
  SetFocus();
  TPoint p = Parent()->ClientToScreen({x, y});
  const Integer screenH = Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN);
  // Without room below it goes above the edit. With its top at 750, a pop-up of 100, an edit of 21
  // and a screen of 768, the top becomes 750 - 121 = 629 and the pop-up ends where the edit
  // begins.
  if (p.Y + popup->Height() > screenH) p.Y -= popup->Height() + Height();
  // Shown without being activated: the focus stays in the editor and the keys are passed on from
  // there.
  SetWindowPos(popup->Handle(), HWND_TOPMOST, p.X, p.Y, popup->Width(), popup->Height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  popup->SetVisible(true);
  TrackPopup(popup, this);
  if (Application && !FAppHooked) {
    Application->HookMainWindow(TWindowHook(this, &TCustomDCEdit::AppHook));
    FAppHooked = true;
  }
  // Mouse messages stop when the pointer rests or leaves our windows; TimerTick fills the gap.
  SetTimer(Handle(), kEditTimer, 20, nullptr);
  // Set last, so that the focus and size messages sent above do not find an open pop-up and close
  // it again.
  FDroppedDown = true;
}

void TCustomDCEdit::CloseUp(bool Accept) {
  if (!FDroppedDown) return;
  TWinControl* popup = FPopupControl;
  // Makes whichever window has the capture give it up, normally the pop-up itself.
  if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
  UntrackPopup(popup);
  if (HandleAllocated()) KillTimer(Handle(), kEditTimer);
  if (FAppHooked && Application) {
    Application->UnhookMainWindow(TWindowHook(this, &TCustomDCEdit::AppHook));
    FAppHooked = false;
  }
  if (popup) {
    if (popup->HandleAllocated())
      SetWindowPos(popup->Handle(), nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    popup->SetVisible(false);
  }
  // The focus comes back only in an active form; otherwise closing because another program came
  // forward would pull it back.
  if (TCustomForm* form = GetParentForm(this); form && form->Active() && !FDestroying) SetFocus();
  // Cleared first: what follows may look at the state (and an exception must not leave it open).
  FDroppedDown = false;
  if (Accept) {
    AcceptPopupValue();
    if (FEditSource) {
      // The source may store the value in another form. Its version is read back and shown, and
      // only a real difference is written.
      const String text = GetEditText();
      FEditSource->SetValue(text);
      const String normalised = FEditSource->GetValue();
      if (normalised != text) SetEditText(normalised);
    }
  }
  if (popup) popup->SetTabStop(false);
  // Selects the whole text (0 to -1), so typing replaces the value.
  if (FEditControl) FEditControl->Perform(EM_SETSEL, 0, LPARAM(-1));
}

bool TCustomDCEdit::AppHook(TMessage& Message) {
  if (Message.Msg == WM_ACTIVATEAPP) CloseUp(false);
  // False lets the message go on to the application and its other hooks.
  return false;
}

void TCustomDCEdit::TimerTick() {
  // The repaint requested by MouseLeft. If the pointer only moved on to a part of the edit,
  // MouseEntered has cleared the outside flag by now and the frame is painted hot.
  if (FLeavePending) {
    FLeavePending = false;
    Invalidate();
    // The same timer tracks an open pop-up: it goes on at its own pace.
    if (FDroppedDown) SetTimer(Handle(), kEditTimer, 20, nullptr);
    else KillTimer(Handle(), kEditTimer);
    return;
  }
  // Sends the pointer's position even when it rests. Held below or above a list it moves the
  // selection by one item per tick, which scrolls the list.
  if (FDroppedDown && FPopupControl && FPopupControl->HandleAllocated() &&
      GetCapture() == FPopupControl->Handle()) {
    TPoint p = CursorPos();
    ::ScreenToClient(FPopupControl->Handle(), &p);
    SendMessage(FPopupControl->Handle(), WM_MOUSEMOVE, GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0,
                MAKELPARAM(p.X, p.Y));
  }
}

// ---- buttons and layout ----

void TCustomDCEdit::SetButtonCount(Integer Value) {
  // Only 0, 1 and 2 are accepted; anything else leaves the count as it was. The second button is
  // shown only together with the first.
  if (Value < 0 || Value > 2) return;
  FButtonCount = Value;
  // Set on the buttons directly: the parameters' SetVisible would call RecountButtons and come
  // back here.
  Button1()->SetVisible(Value >= 1);
  Button2()->SetVisible(Value == 2);
  LayoutButtons();
}

void TCustomDCEdit::RecountButtons() {
  SetButtonCount((Button1()->Visible() ? 1 : 0) + (Button2()->Visible() ? 1 : 0));
}

void TCustomDCEdit::LayoutButtons() {
  if (!HandleAllocated()) return;
  const TRect client = ClientRect();
  const Integer cw = client.Right, ch = client.Bottom;
  const bool flat = FFlat || FUseFlatBorder;
  // The margin kept free for the painted border: 2 for the system edges of codes 6 and 7, 1 for
  // other flat looks, 0 when the border lies outside the client area.
  const Integer m = (FUseFlatBorder && (FFlatBorder == 6 || FFlatBorder == 7)) ? 2 : (flat ? 1 : 0);
  Integer x = cw - m;
  Integer shown = 0;
  // Placed from the right. With a flat client width of 117 and buttons of 17, the second starts at
  // 99 and the first at 82. The editor starts at 2 and is 117 - 34 - 4 = 79 wide, so it ends at
  // 81.
  if (FButtonCount == 2) {
    TEditButton* b2 = Button2();
    x = cw - b2->Width() - m;
    b2->SetBounds(x, m, b2->Width(), ch - 2 * m);
    shown += b2->Width();
  }
  if (FButtonCount >= 1) {
    TEditButton* b1 = Button1();
    b1->SetBounds(x - b1->Width(), m, b1->Width(), ch - 2 * m);
    shown += b1->Width();
  }
  if (FEditControl) {
    FEditControl->SetBounds(flat ? 2 : 0, flat ? 3 : 1, cw - shown - (flat ? 4 : 0), ch - (flat ? 4 : 0) - 1);
    if (auto* editor = dynamic_cast<TWinControl*>(FEditControl); editor && editor->HandleAllocated()) {
      TRect r{1, flat ? 3 : 1, cw - (flat ? 4 : 0) - 2, ch - 2 - (flat ? 4 : 0)};
      // Multi-line edits take this as their text area; a single-line edit ignores the message.
      editor->Perform(EM_SETRECT, 0, LPARAM(&r));
    }
  }
  // An open pop-up was placed for the old size and would no longer line up.
  if (FDroppedDown) CloseUp(false);
}

void TCustomDCEdit::ButtonClicked(TEditButton* Button) {
  SetFocus();
  // A handler on the button replaces the opening and closing of the pop-up altogether.
  if (Button->OnClick.Assigned()) {
    Button->OnClick(Button);
    return;
  }
  // A click while the pop-up is open takes the selected value, unlike a click outside, which drops
  // it.
  if (FDroppedDown) CloseUp(true);
  else DropDown();
}

// ---- appearance ----

void TCustomDCEdit::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is a window style set in CreateParams, so it needs a new window. DestroyWnd saves
  // the text and CreateWnd puts it back.
  RecreateWnd();
}

void TCustomDCEdit::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  RecreateWnd();
}

void TCustomDCEdit::SetUseFlatBorder(bool Value) {
  if (Value == FUseFlatBorder) return;
  FUseFlatBorder = Value;
  // This border is painted inside the client area, so moving the parts and repainting is enough;
  // no new window is needed.
  LayoutButtons();
  Invalidate();
}

void TCustomDCEdit::SetFlatBorder(Integer Value) {
  // Codes outside 0 to 8 are ignored; PaintFrame and the buttons rely on that range.
  if (Value == FFlatBorder || Value < 0 || Value > 8) return;
  FFlatBorder = Value;
  LayoutButtons();
  Invalidate();
}

void TCustomDCEdit::SetBorderColor(TColor Value) {
  if (Value == FBorderColor) return;
  FBorderColor = Value;
  Invalidate();
}

void TCustomDCEdit::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  UpdateReadOnly();
}

void TCustomDCEdit::SetPopupOnly(bool Value) {
  if (Value == FPopupOnly) return;
  FPopupOnly = Value;
  UpdateReadOnly();
}

void TCustomDCEdit::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Caption = FText;
  // Both border bits are cleared first so that at most one of them is set below. Flat gets
  // neither, because PaintFrame draws its border.
  Params.Style &= ~DWORD(WS_BORDER);
  Params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
  if (FBorderStyle == bsSingle && !FFlat) {
    if (Ctl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
}

void TCustomDCEdit::CreateWnd() {
  // The new window invalidates the place and the timer of an open pop-up, so it is closed first.
  // The text comes last, when the editor is laid out and hooked.
  if (FDroppedDown) CloseUp(false);
  TCustomControl::CreateWnd();
  LayoutButtons();
  HookEditor();
  RestoreEditText();
}

void TCustomDCEdit::DestroyWnd() {
  // The text is read while the editor's window still exists; CreateWnd restores it.
  FSavedText = GetEditText();
  if (FDroppedDown) CloseUp(false);
  TCustomControl::DestroyWnd();
}

bool TCustomDCEdit::IsHot() {
  // Cold needs all four: Flat, the pointer outside, no focus, and not in the designer. An edit
  // with only UseFlatBorder is therefore hot all the time.
  return !(FFlat && FMouseOutside && !Focused() && !ComponentState().Contains(csDesigning));
}

void TCustomDCEdit::Paint() {
  TCustomControl::Paint();
  PaintFrame();
}

void TCustomDCEdit::PaintFrame() {
  if (!(FFlat || FUseFlatBorder) || !HandleAllocated()) return;
  TCanvas* c = Canvas();
  const Integer w = ClientWidth(), h = ClientHeight();
  const TRect r{0, 0, w, h};
  const bool hot = IsHot();
  // Remembers what is on the screen, so that MouseEntered repaints only when the look really
  // changes.
  FPaintedHot = hot ? 1 : 0;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FrameRect(r);
  // The right and bottom sides of this second frame fall outside the client area, so it adds just
  // row 1 and column 1.
  c->FrameRect(TRect{1, 1, w + 1, h + 1});
  c->SetPixels(0, h - 1, clBtnFace);
  c->SetPixels(w - 1, 0, clBtnFace);
  // A cold edit shows only the face-coloured frame.
  if (!hot) return;
  Integer code = FFlatBorder;
  // Without UseFlatBorder only raised or sunken remain: 1 and 3 become 1, every other code becomes
  // 0.
  if (!FUseFlatBorder) code = (code == 1 || code == 3) ? 1 : 0;
  auto line = [c](TColor color, int x1, int y1, int x2, int y2) {
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  auto bevel = [&](TColor topLeft, TColor bottomRight) {
    line(topLeft, 0, h - 1, 0, 0);
    line(topLeft, 0, 0, w, 0);
    line(bottomRight, w - 1, 0, w - 1, h);
    line(bottomRight, 0, h - 1, w, h - 1);
  };
  TRect edge = r;
  // 0 is sunken, 1 raised, 2 and 3 a grooved or ridged line at the bottom, 4 a plain line there, 5
  // a full frame in the border colour, 6 and 7 the system's edges. Code 8 draws nothing more.
  switch (code) {
    case 0: bevel(clBtnShadow, clBtnHighlight); break;
    case 1: bevel(clBtnHighlight, clBtnShadow); break;
    case 2:
      line(clBtnShadow, 0, h - 2, w, h - 2);
      line(clBtnHighlight, 0, h - 1, w, h - 1);
      break;
    case 3:
      line(clBtnHighlight, 0, h - 2, w, h - 2);
      line(clBtnShadow, 0, h - 1, w, h - 1);
      break;
    case 4: line(FBorderColor, 0, h - 1, w, h - 1); break;
    case 5:
      c->Brush()->SetColor(FBorderColor);
      c->FrameRect(r);
      break;
    case 6: DrawEdge(c->Handle(), &edge, EDGE_SUNKEN, BF_RECT); break;
    case 7: DrawEdge(c->Handle(), &edge, EDGE_RAISED, BF_RECT); break;
    default: break;
  }
}

void TCustomDCEdit::MouseEntered() {
  FMouseOutside = false;
  if (!(FFlat || FUseFlatBorder)) return;
  // Both the frame and the buttons depend on the hot state, so all three are repainted together.
  if (FPaintedHot != (IsHot() ? 1 : 0)) {
    Invalidate();
    Button1()->Invalidate();
    Button2()->Invalidate();
  }
}

void TCustomDCEdit::MouseLeft() {
  FMouseOutside = true;
  if (!(FFlat || FUseFlatBorder) || !HandleAllocated()) return;
  // Moving onto the editor or a button leaves us and enters again at once: repaint a moment later.
  FLeavePending = true;
  // With a pop-up open this shortens the timer that is already running; TimerTick sets it back to
  // 20 ms.
  SetTimer(Handle(), kEditTimer, 10, nullptr);
}

// ---- focus ----

bool TCustomDCEdit::EditorFocused() {
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  return editor && editor->HandleAllocated() && GetFocus() == editor->Handle();
}

// The edit counts as focused when the focus is in its editor, which is where it normally is.
bool TCustomDCEdit::Focused() { return (HandleAllocated() && GetFocus() == Handle()) || EditorFocused(); }

void TCustomDCEdit::FocusEditor() {
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  if (editor && editor->CanFocus()) {
    editor->SetFocus();
    if (FShowFocusRect && !FFlat) editor->Invalidate();
  }
}

void TCustomDCEdit::SetFocus() {
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  // Without an editor that can take the focus the edit keeps it itself.
  if (!editor || !Visible() || !Enabled() || !editor->CanFocus()) {
    TCustomControl::SetFocus();
    return;
  }
  FocusEditor();
  // A focused edit is shown hot, so it is treated as if the pointer were over it.
  FMouseOutside = false;
  Invalidate();
}

void TCustomDCEdit::GetTabOrderList(std::vector<TWinControl*>& List) {
  // The caller has just added this edit at the end, at place at - 1, and the inherited call
  // appends its children behind it. {A, edit} with the editor among the children becomes {A,
  // editor}.
  const size_t at = List.size();
  TCustomControl::GetTabOrderList(List);
  // While the editor is the form's active control it stands in our place, so
  // that Shift+Tab from it does not come back to us.
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  TCustomForm* form = GetParentForm(this);
  if (!editor || !form || form->ActiveControl() != editor || at == 0 || List[at - 1] != this) return;
  List.erase(std::remove(List.begin() + Integer(at), List.end(), editor), List.end());
  List[at - 1] = editor;
}

void TCustomDCEdit::CMEnter(TMessage& M) {
  // Focusing the editor can send CM_ENTER here again; the flag keeps that from running in circles
  // and is cleared on an exception as well.
  if (!FEntering) {
    FEntering = true;
    try {
      if (!EditorFocused()) FocusEditor();
    } catch (...) {
      FEntering = false;
      throw;
    }
    FEntering = false;
  }
  TCustomControl::Dispatch(M);
}

void TCustomDCEdit::CMExit(TMessage& M) {
  FMouseOutside = true;
  // Committed before DoExit, so that the exit handler already sees the new value.
  CommitEdit();
  Invalidate();
  DoExit();
}

void TCustomDCEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press on the edit closes an open pop-up without its value, and the focus is taken before the
  // mouse handlers run.
  if (FDroppedDown) CloseUp(false);
  if (!Focused() && CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

// ---- keys ----

void TCustomDCEdit::KeyDown(Word& Key, TShiftState Shift) {
  // The key handler runs first and can change or clear the key that the switch below acts on.
  TCustomControl::KeyDown(Key, Shift);
  const bool alt = Shift.Contains(ssAlt);
  // The tab order holds the editor in our place while it is active.
  TCustomForm* form = GetParentForm(this);
  auto* editor = dynamic_cast<TWinControl*>(FEditControl);
  TWinControl* current = editor && form && form->ActiveControl() == editor ? editor : this;
  switch (Key) {
    case VK_RETURN:
      // Return is used up while the pop-up is closed; the commit has already been made on
      // CN_KEYDOWN.
      if (!FDroppedDown) Key = 0;
      break;
    case VK_UP:
      // Alt+Up closes and takes the value. Without Alt the arrow moves the focus to the previous
      // control. The key is used up either way.
      if (alt) {
        if (FDroppedDown) CloseUp(true);
      } else if (Parent()) {
        if (TWinControl* c = Parent()->FindNextControl(current, false, true, false)) c->SetFocus();
      }
      Key = 0;
      break;
    case VK_DOWN:
      if (alt) {
        // Alt+Down opens only while the first button shows, so an edit without its drop-down
        // button cannot be opened from the keyboard.
        if (!FDroppedDown && Button1()->Visible()) DropDown();
      } else if (Parent()) {
        if (TWinControl* c = Parent()->FindNextControl(current, true, true, false)) c->SetFocus();
      }
      Key = 0;
      break;
  }
}

void TCustomDCEdit::KeyPress(char& Key) {
  // Only the event handler sees Return and Escape. A single-line edit would beep at them.
  if (Key == '\r' || Key == '\x1B') {
    if (OnKeyPress.Assigned()) OnKeyPress(this, Key);
    Key = 0;
    return;
  }
  TCustomControl::KeyPress(Key);
}

// ---- messages ----

void TCustomDCEdit::CMFontChanged(TMessage& M) {
  TCustomControl::Dispatch(M);
  const TEXTMETRIC tm = ScreenTextMetrics(Font());
  const Integer border = GetSystemMetrics(SM_CYBORDER);
  // Text height plus borders: a font of 13 with a border of 1 gives 21 for a 3-D or flat edit and
  // 19 otherwise. 21 is also the height the constructor sets.
  SetHeight(tm.tmHeight + border * ((Ctl3D() || FFlat) ? 8 : 6));
  if (FEditControl) FEditControl->SetFont(Font());
}

void TCustomDCEdit::WMSetCursor(TMessage& M) {
  // Child windows send this message up with their own handle; only our own client area is handled
  // here. In the designer the normal cursor stays.
  if (HWND(M.WParam) != FHandle || LOWORD(M.LParam) != HTCLIENT || ComponentState().Contains(csDesigning) ||
      !Screen) {
    TCustomControl::Dispatch(M);
    return;
  }
  const Integer x = ScreenToClient(CursorPos()).X;
  TCursor cursor = Cursor();
  // The second button lies further right, so it is tested first; a pointer over it is also past
  // the first button's left edge.
  if (Button2()->Visible() && x >= Button2()->Left()) cursor = FButton2Params->Cursor();
  else if (Button1()->Visible() && x >= Button1()->Left()) cursor = FButton1Params->Cursor();
  if (cursor == crDefault) cursor = crArrow;
  ::SetCursor(Screen->Cursors(cursor));
  // Marks the message as answered, so that nobody sets another cursor after this.
  M.Result = 1;
}

void TCustomDCEdit::WndProc(TMessage& Message) {
  // While open, the keys that reach the edit itself belong to the pop-up.
  if (FDroppedDown && FPopupControl && FPopupControl->HandleAllocated() &&
      (Message.Msg == WM_KEYDOWN || Message.Msg == WM_KEYUP || Message.Msg == WM_CHAR)) {
    Message.Result = SendMessage(FPopupControl->Handle(), Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  TCustomControl::WndProc(Message);
}

void TCustomDCEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_PARENTNOTIFY:
      WMParentNotify(M);
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(M);
      // The inherited handling comes first, so that the layout works with the new size.
      LayoutButtons();
      return;
    case WM_TIMER:
      if (M.WParam == kEditTimer) {
        TimerTick();
        return;
      }
      break;
    case WM_SETCURSOR: WMSetCursor(M); return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(M);
      // The pop-up is closed before the commit, so what is committed is the edit's text and not a
      // choice still open in the list.
      if (FDroppedDown) CloseUp(false);
      CommitEdit();
      Invalidate();
      return;
    case CM_ENTER: CMEnter(M); return;
    case CM_EXIT: CMExit(M); return;
    case CM_MOUSEENTER:
      TCustomControl::Dispatch(M);
      MouseEntered();
      return;
    case CM_MOUSELEAVE:
      TCustomControl::Dispatch(M);
      MouseLeft();
      return;
    case CM_FONTCHANGED: CMFontChanged(M); return;
    case CM_CTL3DCHANGED:
      TCustomControl::Dispatch(M);
      // CreateParams picks the border style by Ctl3D, so a bordered edit needs a new window.
      if (FBorderStyle == bsSingle) RecreateWnd();
      LayoutButtons();
      return;
    case CM_COLORCHANGED:
      TCustomControl::Dispatch(M);
      if (FEditControl) FEditControl->SetColor(Color());
      return;
    case CM_ENABLEDCHANGED:
      TCustomControl::Dispatch(M);
      if (FEditControl) {
        FEditControl->SetEnabled(Enabled());
        FEditControl->Invalidate();
      }
      Invalidate();
      return;
    case CM_VISIBLECHANGED:
      if (FDroppedDown) CloseUp(false);
      break;
    case CM_WANTSPECIALKEY:
      switch (M.WParam) {
        // The arrows are always wanted, because KeyDown uses them. Return and Escape are wanted
        // only while the pop-up is open; otherwise they are left to the dialog's buttons.
        case VK_UP:
        case VK_DOWN: M.Result = 1; return;
        case VK_RETURN:
        case VK_ESCAPE:
          if (FDroppedDown) {
            M.Result = 1;
            return;
          }
          break;
      }
      break;
    case CM_DIALOGCHAR:
      if (IsAccel(Word(M.WParam), GetText()) && CanFocus() && FEditControl) {
        // The accelerator clicks the editor instead of only focusing it, so that the editor can
        // act on the click.
        FEditControl->Click();
        M.Result = 1;
        return;
      }
      break;
    case DCM_COMMITEDIT: CommitEdit(); return;
  }
  TCustomControl::Dispatch(M);
}

// ---------------------------------------------------------------------------
// TDCSimpleEdit and TDCMaskEdit

namespace {
// Whether the left button is down over the control (a click is focusing it).
bool LeftButtonDownOn(TWinControl* Control) {
  // GetKeyState tells the button at the time of the message, GetAsyncKeyState at this moment;
  // either one counts as pressed.
  if (GetKeyState(VK_LBUTTON) >= 0 && GetAsyncKeyState(VK_LBUTTON) >= 0) return false;
  return Control->HandleAllocated() && WindowFromPoint(CursorPos()) == Control->Handle();
}
}  // namespace

void inneredit::Make(TCustomEdit* Edit) {
  Edit->SetCtl3D(false);
  Edit->SetBorderStyle(bsNone);
  Edit->SetAutoSize(false);
}

void inneredit::Borderless(TCreateParams& Params) {
  Params.Style |= WS_CLIPCHILDREN;
  Params.Style &= ~DWORD(WS_BORDER);
  Params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
}

bool inneredit::Entered(TCustomEdit* Edit, TMessage& Message) {
  if (Message.Msg != CM_ENTER) return false;
  // Entering by keyboard selects all the text. After a mouse click the caret should stay where the
  // click puts it.
  if (!LeftButtonDownOn(Edit)) Edit->SelectAll();
  // Calls TWinControl directly and so passes over what the edit classes in between do on CM_ENTER.
  Edit->TWinControl::Dispatch(Message);
  return true;
}

IMPLEMENT_CLASS(TDCSimpleEdit, p) {
  p.Prop("CharCase", &TDCSimpleEdit::CharCase, &TDCSimpleEdit::SetCharCase).Default(ecNormal);
  p.Prop("MaxLength", &TDCSimpleEdit::MaxLength, &TDCSimpleEdit::SetMaxLength).Default(0);
  p.Prop("OEMConvert", &TDCSimpleEdit::OEMConvert, &TDCSimpleEdit::SetOEMConvert).Default(false);
}

IMPLEMENT_CLASS(TDCMaskEdit, p) {
  p.Prop("CharCase", &TDCMaskEdit::CharCase, &TDCMaskEdit::SetCharCase).Default(ecNormal);
  p.Prop("EditMask", &TDCMaskEdit::EditMask, &TDCMaskEdit::SetEditMask);
  p.Prop("MaxLength", &TDCMaskEdit::MaxLength, &TDCMaskEdit::SetMaxLength).Default(0);
  p.Prop("OEMConvert", &TDCMaskEdit::OEMConvert, &TDCMaskEdit::SetOEMConvert).Default(false);
}

// ---------------------------------------------------------------------------
// TCheckEdit

IMPLEMENT_CLASS(TCheckEdit, p) {
  p.Prop("Checked", &TCheckEdit::Checked, &TCheckEdit::SetChecked).Default(false);
  p.Prop("Inverted", &TCheckEdit::Inverted, &TCheckEdit::SetInverted).Default(false);
  p.Prop("CheckFlat", &TCheckEdit::CheckFlat, &TCheckEdit::SetCheckFlat).Default(false);
  p.Prop("CheckFullHeight", &TCheckEdit::CheckFullHeight, &TCheckEdit::SetCheckFullHeight).Default(false);
  p.Prop("ClickAnywhere", &TCheckEdit::ClickAnywhere, &TCheckEdit::SetClickAnywhere).Default(false);
}

TCheckEdit::TCheckEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  // It paints its whole area, hence csOpaque. Without csSetCaption its name is not turned into a
  // text, which here would be read as a value.
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque} - TControlStyle{csSetCaption});
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomDCEdit* TCheckEdit::OwnerEdit() const { return dynamic_cast<TCustomDCEdit*>(Owner()); }

void TCheckEdit::SetChecked(bool Value) {
  // Setting the property neither marks the value as modified nor reports a change; Toggle, the
  // user's way, does both.
  if (Value == FChecked) return;
  FChecked = Value;
  Invalidate();
}

void TCheckEdit::SetCheckFlat(bool Value) {
  if (Value == FCheckFlat) return;
  FCheckFlat = Value;
  Invalidate();
}

void TCheckEdit::SetCheckFullHeight(bool Value) {
  if (Value == FCheckFullHeight) return;
  FCheckFullHeight = Value;
  Invalidate();
}

void TCheckEdit::Toggle() {
  TCustomDCEdit* edit = OwnerEdit();
  // A read-only edit blocks the user's toggling; WM_SETTEXT and the property still change the
  // value.
  if (edit && edit->GetReadOnly()) return;
  FChecked = !FChecked;
  FModified = true;
  if (edit) edit->Change();
  Invalidate();
}

void TCheckEdit::SetFocus() {
  TCustomControl::SetFocus();
  Invalidate();
}

void TCheckEdit::Click() {
  if (CanFocus()) SetFocus();
  const TPoint p = ScreenToClient(CursorPos());
  // A square slightly larger than the control is high: a height of 19 gives 21 by 21 at the left.
  // Clicks further right toggle only with ClickAnywhere.
  const TRect box{0, 0, Height() + 2, Height() + 2};
  if (FClickAnywhere || PtInRect(&box, p)) Toggle();
  OnClick(this);
}

void TCheckEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_SPACE) Toggle();
  TCustomControl::KeyDown(Key, Shift);
}

void TCheckEdit::Paint() { DrawValue(Canvas(), {0, 0}); }

void TCheckEdit::DrawValue(TCanvas* Target, TPoint Pos) {
  // Everything is drawn into a bitmap and copied in one step, which avoids flicker and lets
  // DCM_DRAWVALUE put the same picture on another canvas.
  const Integer w = ClientWidth(), h = ClientHeight();
  if (w <= 0 || h <= 0) return;
  TBitmap buffer;
  buffer.SetSize(w, h);
  TCanvas* c = buffer.Canvas();
  UINT state = GetCheckStyle();
  if (FChecked) state |= DFCS_CHECKED;
  if (!Enabled()) state |= DFCS_INACTIVE;
  if (FCheckFlat) state |= DFCS_FLAT;
  c->Brush()->SetColor(Color());
  c->FillRect(TRect{0, 0, w, h});
  Integer size = h, top = 0;
  if (!FCheckFullHeight) {
    // The box never grows beyond the height. A box of 13 in a height of 19 starts at (19 - 13) / 2
    // = 3.
    size = std::min<Integer>(GetCheckBoxCellSize().cx, h);
    top = (h - size) / 2;
  }
  TCustomDCEdit* edit = OwnerEdit();
  const Integer left = edit ? 0 : 2;
  // The caption is the edit's text, because this control's own text stands for its value.
  const String caption = edit ? edit->Text() : String();
  TRect box{left, top, left + size, top + size};
  DrawFrameControl(c->Handle(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | state);
  if (!caption.empty()) {
    c->Font()->Assign(Font());
    TRect r{size + 7, 0, w, h};
    TRect measured = r;
    // DT_CALCRECT only measures; the height found centres the line and later sizes the focus
    // frame.
    DrawText(c->Handle(), caption.c_str(), int(caption.size()), &measured, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
    const Integer th = measured.Height();
    r.Top = (h - th) / 2;
    r.Bottom = h;
    c->Brush()->SetStyle(bsClear);
    if (Enabled()) {
      c->Font()->SetColor(Font()->Color());
      DrawCanvasText(c, caption, r, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
    } else {
      // A disabled caption looks engraved: a highlight copy one pixel down and right, with the
      // shadow colour over it.
      TRect shadow = r;
      OffsetRect(&shadow, 1, 1);
      c->Font()->SetColor(clBtnHighlight);
      DrawCanvasText(c, caption, shadow, DT_SINGLELINE | DT_LEFT);
      c->Font()->SetColor(clBtnShadow);
      DrawCanvasText(c, caption, r, DT_SINGLELINE | DT_LEFT);
    }
    if (edit && edit->ShowFocusRect() && !edit->Flat() && edit->Focused()) {
      TRect focus{r.Left - 2, r.Top, std::min<Integer>(r.Left + measured.Width(), w) + 2, r.Top + th};
      c->Brush()->SetStyle(bsSolid);
      c->DrawFocusRect(focus);
    }
  }
  Target->Draw(Pos.X, Pos.Y, &buffer);
}

void TCheckEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SETTEXT: {
      const char* s = reinterpret_cast<const char*>(M.LParam);
      const char first = s ? s[0] : '\0';
      // Only the first letter counts: T or Y in either case is true, and anything else is false,
      // an empty or null text too.
      const bool value = first == 'T' || first == 't' || first == 'Y' || first == 'y';
      if (value != Value()) {
        // Flipped rather than set, because Value() need not be the same as FChecked.
        FChecked = !FChecked;
        Invalidate();
      }
      FModified = false;
      M.Result = 1;
      return;
    }
    case WM_GETTEXT: AnswerGetText(M, Value() ? "True" : "False"); return;
    // The lengths of "True" and "False" as WM_GETTEXT answers them; the three have to agree.
    case WM_GETTEXTLENGTH: M.Result = Value() ? 4 : 5; return;
    case EM_GETMODIFY: M.Result = FModified ? 1 : 0; return;
    // Nothing is erased, since DrawValue fills the whole client area.
    case WM_ERASEBKGND: M.Result = 1; return;
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case CM_ENABLEDCHANGED:
      TCustomControl::Dispatch(M);
      Invalidate();
      return;
    case DCM_DRAWVALUE: {
      if (auto* rec = reinterpret_cast<TDrawValueRecord*>(M.LParam); rec && rec->Canvas) {
        DrawValue(rec->Canvas, rec->Pos);
        M.Result = 1;
      }
      return;
    }
  }
  TCustomControl::Dispatch(M);
}

// ---------------------------------------------------------------------------
// Columns

IMPLEMENT_CLASS(TDCListBoxColumn, p) {
  p.Prop("ColumnSize", &TDCListBoxColumn::ColumnSize, &TDCListBoxColumn::SetColumnSize).Default(0);
  p.Prop("Alignment", &TDCListBoxColumn::Alignment, &TDCListBoxColumn::SetAlignment).Default(lrLeftJustify);
}

void TDCListBoxColumn::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TDCListBoxColumn*>(Source)) {
    FColumnSize = other->FColumnSize;
    FAlignment = other->FAlignment;
    // One notice for both fields; going through the setters could repaint the list twice.
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TDCListBoxColumn::SetColumnSize(Integer Value) {
  if (Value == FColumnSize) return;
  FColumnSize = Value;
  Changed(false);
}

void TDCListBoxColumn::SetAlignment(TLeftRightAlign Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Changed(false);
}

IMPLEMENT_CLASS(TDCListBoxColumns, p) {}

TDCListBoxColumns::TDCListBoxColumns(TDCListBox* AListBox)
    : TCollection(TDCListBoxColumn::StaticClass()), FListBox(AListBox) {}

TPersistent* TDCListBoxColumns::GetOwner() { return FListBox; }

void TDCListBoxColumns::Update(TCollectionItem*) {
  if (FListBox) FListBox->Invalidate();
}

// ---------------------------------------------------------------------------
// TDCListBox

IMPLEMENT_CLASS(TDCListBox, p) {
  p.Prop("Columns", &TDCListBox::Columns, &TDCListBox::SetColumns);
  p.Prop("ShowColumns", &TDCListBox::ShowColumns, &TDCListBox::SetShowColumns).Default(false);
}

TDCListBox::TDCListBox(TComponent* AOwner)
    : TCustomListBox(AOwner), FColumns(new TDCListBoxColumns(this)), FBoldFont(new TFont()) {
  // The bold font is a copy of the list's font, so it has to be renewed whenever that font
  // changes.
  UpdateBoldFont();
}

TDCListBox::~TDCListBox() {
  delete FBoldFont;
  delete FColumns;
}

void TDCListBox::UpdateBoldFont() {
  FBoldFont->Assign(Font());
  FBoldFont->SetStyle(FBoldFont->Style() + TFontStyles{fsBold});
}

void TDCListBox::SetShowColumns(bool Value) {
  if (Value == FShowColumns) return;
  FShowColumns = Value;
  // Drawing by the owner is a style chosen when the window is created, so the switch needs a new
  // window.
  if (HandleAllocated()) RecreateWnd();
  UpdateAutoWidths();
}

Integer TDCListBox::ColumnWidth(Integer Index) {
  // A size set on the column wins; 0 means the measured width. A column that no item has yet is 0
  // wide.
  if (Index < FColumns->Count() && FColumns->Items(Index)->ColumnSize() != 0)
    return FColumns->Items(Index)->ColumnSize();
  return Index < Integer(FAutoWidths.size()) ? FAutoWidths[size_t(Index)] : 0;
}

void TDCListBox::UpdateAutoWidths() {
  // Measuring goes through all items, so it waits until the last suspension of redrawing ends.
  if (!FShowColumns || FRedrawSuspended > 0) return;
  FAutoWidths.clear();
  const Integer count = Items()->Count();
  if (count == 0) return;
  HDC dc = GetDC(nullptr);
  HFONT font = Font()->Handle(), bold = FBoldFont->Handle();
  for (Integer i = 0; i < count; i++) {
    const String item = Items()->Strings(i);
    Integer pos = 1;
    String part;
    // "ab|c" gives "ab" and moves pos to 4, then "c" and moves it to 5, past the 4 characters. The
    // width list grows as soon as an item has more parts than those before it.
    for (size_t j = 0; pos <= Integer(item.size()); j++) {
      ExtractDelimited(item, pos, part);
      if (FAutoWidths.size() <= j) FAutoWidths.resize(j + 1, 0);
      TSize size{0, 0};
      // The added blank leaves a gap between one column and the next.
      MeasureBoldText(dc, font, bold, size, part + " ");
      FAutoWidths[j] = std::max<Integer>(FAutoWidths[j], size.cx);
    }
  }
  FMeasuredItems += count;
  ReleaseDC(nullptr, dc);
}

void TDCListBox::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  UpdateBoldFont();
  if (FShowColumns) Params.Style |= LBS_OWNERDRAWFIXED;
}

void TDCListBox::CreateWnd() {
  // The saved items go into the new window one by one: measured once, after.
  FRedrawSuspended++;
  try {
    TCustomListBox::CreateWnd();
  } catch (...) {
    FRedrawSuspended--;
    throw;
  }
  FRedrawSuspended--;
  UpdateAutoWidths();
}

void TDCListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  // A handler of the user's, or a list without columns, gets the ordinary drawing.
  if (OnDrawItem.Assigned() || !FShowColumns) {
    TCustomListBox::DrawItem(Index, Rect, State);
    return;
  }
  TCanvas* canvas = Canvas();
  canvas->FillRect(Rect);
  // An index outside the items gets only its background.
  if (Index < 0 || Index >= Items()->Count()) return;
  HDC dc = canvas->Handle();
  SetBkMode(dc, TRANSPARENT);
  Rect.Left += 2;
  Rect.Right -= 2;
  const String item = Items()->Strings(Index);
  Integer pos = 1, column = 0, start = 0, len = 0;
  String part, plain;
  while (pos <= Integer(item.size())) {
    ExtractDelimited(item, pos, part);
    SplitBold(part, start, len, plain);
    const Integer width = ColumnWidth(column);
    // The last column is cut at the row's edge, but the next one still starts a full column width
    // further on.
    TRect r{Rect.Left, Rect.Top, std::min<Integer>(Rect.Left + width, Rect.Right), Rect.Bottom};
    const bool right = column < FColumns->Count() && FColumns->Items(column)->Alignment() == lrRightJustify;
    DrawBoldText(dc, canvas->Font()->Handle(), FBoldFont->Handle(), right, len, start, plain, r);
    Rect.Left += width;
    column++;
  }
}

void TDCListBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
      TCustomListBox::Dispatch(M);
      // Measured after the inherited call, when the item has been added or removed.
      UpdateAutoWidths();
      return;
    case WM_SETREDRAW:
      // Suspensions nest and the count never drops below 0. Many items added between switching off
      // and on are therefore measured once, at the end.
      if (M.WParam) FRedrawSuspended = std::max<Integer>(FRedrawSuspended - 1, 0);
      else FRedrawSuspended++;
      TCustomListBox::Dispatch(M);
      UpdateAutoWidths();
      return;
    case CM_FONTCHANGED:
      TCustomListBox::Dispatch(M);
      UpdateBoldFont();
      return;
  }
  TCustomListBox::Dispatch(M);
}

// ---------------------------------------------------------------------------
// TPopupListBox

IMPLEMENT_CLASS(TPopupListBox, p) {
  p.Prop("ItemHeight", &TPopupListBox::ItemHeight, &TPopupListBox::SetItemHeight);
  p.Prop("Items", &TPopupListBox::Items, &TPopupListBox::SetItems);
  p.Prop("Sorted", &TPopupListBox::Sorted, &TPopupListBox::SetSorted).Default(false);
  p.Prop("OnKeyDown", static_cast<TKeyEvent TPopupListBox::*>(&TPopupListBox::OnKeyDown));
  p.Prop("OnKeyPress", static_cast<TKeyPressEvent TPopupListBox::*>(&TPopupListBox::OnKeyPress));
}

TPopupListBox::TPopupListBox(TComponent* AOwner) : TDCListBox(AOwner) {
  SetVisible(false);
  SetTabStop(false);
}

void TPopupListBox::CreateParams(TCreateParams& Params) {
  TDCListBox::CreateParams(Params);
  // The style is written anew and drops all that was inherited, so the owner-draw and sort bits
  // are added again below. The window starts hidden, as WS_VISIBLE is left out.
  Params.Style = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  if (Style() == lbOwnerDrawFixed || ShowColumns()) Params.Style |= LBS_OWNERDRAWFIXED;
  else if (Style() == lbOwnerDrawVariable) Params.Style |= LBS_OWNERDRAWVARIABLE;
  if (Sorted()) Params.Style |= LBS_SORT;
  // As a tool window the list gets no taskbar button once it stands on the desktop.
  Params.ExStyle = WS_EX_TOOLWINDOW;
  Params.WindowClass.style |= CS_SAVEBITS;
}

void TPopupListBox::CreateWnd() {
  TDCListBox::CreateWnd();
  // Lets a descendant act on each new window; TDCPopupListBox moves it to the desktop here.
  PopupHandleCreated();
}

String TPopupListBox::SelectedText() {
  // Without a window there is no selection and the text is empty.
  const Integer i = HandleAllocated() ? ItemIndex() : -1;
  return i >= 0 && i < Items()->Count() ? Items()->Strings(i) : String();
}

void TPopupListBox::CloseUp(bool Accept) {
  if (TCustomDCEdit* edit = OwnerEdit()) edit->CloseUp(Accept);
}

void TPopupListBox::TrackMouse(TPoint P) {
  const TRect client = ClientRect();
  const Integer count = Items()->Count();
  if (count == 0) return;
  Integer index = ItemIndex();
  // Below the list the selection moves to the next item and above it to the previous one, stopping
  // at the ends. Repeated calls from the timer make it scroll.
  if (P.Y >= client.Bottom) index = std::min<Integer>(index + 1, count - 1);
  else if (P.Y < client.Top) index = std::max<Integer>(index - 1, 0);
  else {
    // X is pulled into the client area, so a pointer beside the list still picks the row at its
    // height.
    const Integer at = ItemAtPos({std::clamp<Integer>(P.X, 0, std::max<Integer>(client.Right - 1, 0)), P.Y}, true);
    if (at >= 0) index = at;
  }
  if (index != ItemIndex()) SetItemIndex(index);
}

void TPopupListBox::KeyDown(Word& Key, TShiftState Shift) {
  // Only without Shift, Ctrl or Alt: Return takes the selection, Escape drops it. The key is
  // cleared so that nothing else acts on it after closing.
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && Shift.Empty()) {
    const bool accept = Key == VK_RETURN;
    Key = 0;
    CloseUp(accept);
    return;
  }
  TDCListBox::KeyDown(Key, Shift);
}

void TPopupListBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(M.LParam);
      // Searches all items from the start for the whole text, without regard to case. If none
      // matches, nothing is selected.
      const LRESULT found = SendMessage(Handle(), LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text ? text : ""));
      SetItemIndex(found == LB_ERR ? -1 : Integer(found));
      // High enough for 1 to 7 items: 3 items of 14 give 42, 20 items give 98 and a scroll bar.
      SetClientHeight(ItemHeight() * std::clamp<Integer>(Items()->Count(), 1, 7));
      M.Result = 1;
      return;
    }
    case WM_GETTEXTLENGTH: M.Result = LRESULT(SelectedText().size()); return;
    case WM_GETTEXT: AnswerGetText(M, SelectedText()); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const Integer at = ItemAtPos({GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)}, true);
      // The press only selects. Closing waits for the release, so the user can still drag to
      // another item.
      if (at >= 0) SetItemIndex(at);
      M.Result = 0;
      return;
    }
    case WM_MOUSEMOVE:
      if (GetAsyncKeyState(VK_LBUTTON) < 0) TrackMouse({GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)});
      M.Result = 0;
      return;
    case WM_LBUTTONUP: {
      const TPoint p{GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)};
      const TRect client = ClientRect();
      // The capture is given back before closing, so the list does not hold it while hidden.
      if (GetCapture() == Handle()) ReleaseCapture();
      // Releasing inside the list takes the item; releasing outside drops it.
      CloseUp(PtInRect(&client, p) != 0);
      M.Result = 0;
      return;
    }
    // A click in the list must not activate it, or the edit would lose the focus and close it.
    case WM_MOUSEACTIVATE: M.Result = MA_NOACTIVATE; return;
    case CM_WANTSPECIALKEY:
      if (M.WParam == VK_ESCAPE) {
        M.Result = 1;
        return;
      }
      break;
    case CM_FONTCHANGED: {
      TDCListBox::Dispatch(M);
      const TEXTMETRIC tm = ScreenTextMetrics(Font());
      // One pixel more than the font's height, and at least 9.
      SetItemHeight(std::max<Integer>(tm.tmHeight + 1, 9));
      if (HandleAllocated()) RecreateWnd();
      return;
    }
    case CN_COMMAND:
      if (HIWORD(M.WParam) == LBN_SELCHANGE)
        if (TCustomDCEdit* edit = OwnerEdit()) edit->Change();
      break;
  }
  TDCListBox::Dispatch(M);
}

// ---------------------------------------------------------------------------
// TDCPopupListBox

LRESULT PopupParentWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* list = static_cast<TDCPopupListBox*>(GetProp(hwnd, kPopupParentProp));
  // Reached if the procedure is still called after UnhookParent removed the property.
  if (!list) return DefWindowProc(hwnd, msg, wp, lp);
  // While the list shows, the parent's keys are the list's.
  if (msg >= WM_KEYDOWN && msg <= WM_SYSDEADCHAR && list->HandleAllocated())
    return SendMessage(list->Handle(), msg, wp, lp);
  return CallWindowProc(list->FOldParentProc, hwnd, msg, wp, lp);
}

IMPLEMENT_CLASS(TDCPopupListBox, p) {}

TDCPopupListBox::TDCPopupListBox(TComponent* AOwner) : TPopupListBox(AOwner) { SetShowColumns(true); }

TDCPopupListBox::~TDCPopupListBox() {
  // The parent's window may outlive the list and must not keep a pointer to it.
  UnhookParent();
  if (ActivePopup() == this) UntrackPopup(this);
  if (FAppHooked && Application) Application->UnhookMainWindow(TWindowHook(this, &TDCPopupListBox::AppHook));
}

void TDCPopupListBox::PopupHandleCreated() {
  // A top-level window: it may reach past the parent's edges.
  ::SetParent(Handle(), nullptr);
}

void TDCPopupListBox::HookParent() {
  TWinControl* parent = Parent();
  // An existing hook is kept, so opening an already open list does not hook the parent twice.
  if (!parent || !parent->HandleAllocated() || FHookedParent) return;
  HWND h = parent->Handle();
  FOldParentProc = HookWindowProc(h, kPopupParentProp, this, &PopupParentWndProc);
  FHookedParent = h;
}

void TDCPopupListBox::UnhookParent() {
  UnhookWindowProc(FHookedParent, FOldParentProc, kPopupParentProp, &PopupParentWndProc);
}

bool TDCPopupListBox::AppHook(TMessage& Message) {
  if (Message.Msg == WM_ACTIVATEAPP) CloseUp(false);
  return false;
}

void TDCPopupListBox::Open(Integer X, Integer Y) {
  // Asking for the handle creates the window, and with it the column widths that are summed below.
  HWND h = Handle();
  Integer sum = 8;
  for (Integer j = 0; j < AutoWidthCount(); j++) sum += ColumnWidth(j);
  // Wide enough for all columns plus 8: widths of 60 and 40 ask for 108. A list that is already
  // wider keeps its width.
  SetClientWidth(std::max<Integer>(ClientWidth(), sum));
  const Integer screenW = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
  const Integer screenH = Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN);
  // Without room below, the list goes above the point: 700 with a height of 120 on a screen of 768
  // becomes 580. To the right it works the same way.
  if (Y + Height() > screenH) Y -= Height();
  if (X + Width() > screenW) X -= Width();
  // The first item is selected, so Return has something to take at once.
  if (Items()->Count() > 0) SetItemIndex(0);
  SetWindowPos(h, HWND_TOPMOST, X, Y, Width(), Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetVisible(true);
  // No owner: the mouse hook then knows only the list's own rectangle as inside.
  TrackPopup(this, nullptr);
  if (Application && !FAppHooked) {
    Application->HookMainWindow(TWindowHook(this, &TDCPopupListBox::AppHook));
    FAppHooked = true;
  }
  HookParent();
}

void TDCPopupListBox::CloseUp(bool Accept) {
  UnhookParent();
  if (FAppHooked && Application) {
    Application->UnhookMainWindow(TWindowHook(this, &TDCPopupListBox::AppHook));
    FAppHooked = false;
  }
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  // Asked before the tracking ends, since afterwards the answer would be no in any case.
  const bool wasOpen = ActivePopup() == this;
  UntrackPopup(this);
  if (HandleAllocated()) KillTimer(Handle(), 1);
  // Closing a list that is not showing ends here, so OnSelect fires once for each time it was
  // shown.
  if (!wasOpen && !Visible()) return;
  // -1 tells the handler that nothing was chosen.
  const Integer index = Accept ? ItemIndex() : -1;
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // Hidden before the handler runs, so that whatever the handler shows is not covered by the list.
  SetVisible(false);
  OnSelect(this, index);
}

void TDCPopupListBox::DestroyWnd() {
  // The parent's keys must not go to a list whose window is about to disappear.
  UnhookParent();
  if (HandleAllocated()) KillTimer(Handle(), 1);
  TPopupListBox::DestroyWnd();
}

TDCPopupListBox* ShowPopupListBox(TWinControl* Control, TStrings* Items, Integer X, Integer Y,
                                  const std::vector<TLeftRightAlign>& Columns, TFont* Font,
                                  const TPopupSelectEvent& OnSelect) {
  // Made without an owner and handed back to the caller; closing only hides it.
  auto* list = new TDCPopupListBox(nullptr);
  const TPoint screen = Control->ClientToScreen({X, Y});
  for (TLeftRightAlign a : Columns) list->Columns()->Add()->SetAlignment(a);
  // The parent comes before the font and the items, and everything is in place before Open
  // measures and shows the list.
  list->SetParent(Control);
  if (Font) {
    list->Font()->Assign(Font);
  } else {
    list->Font()->SetName("MS Sans Serif");
    list->Font()->SetSize(8);
  }
  list->OnSelect = OnSelect;
  list->Items()->Assign(Items);
  list->Open(screen.X, screen.Y);
  return list;
}

// ---------------------------------------------------------------------------
// Colour, brush and pen boxes

const String& BrushStyleName(TBrushStyle Style) {
  // The order has to be that of TBrushStyle, whose value is the index. The "bs" in front is left
  // out and added by ItemValueText.
  static const String names[] = {"Solid", "Clear", "Horizontal", "Vertical", "FDiagonal", "BDiagonal", "Cross",
                                 "DiagCross"};
  return names[std::clamp<Integer>(Integer(Style), 0, 7)];
}

const std::vector<TColor>& PopupColorList() {
  // The place in this list is also the item's index in the colour box: FillItems adds in this
  // order, and ValueIndex and SetValue count in it.
  static const std::vector<TColor> colors = {
      clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver, clRed, clLime, clYellow,
      clBlue, clFuchsia, clAqua, clWhite, clScrollBar, clBackground, clActiveCaption, clInactiveCaption, clMenu,
      clWindow, clWindowFrame, clMenuText, clWindowText, clCaptionText, clActiveBorder, clInactiveBorder,
      clAppWorkSpace, clHighlight, clHighlightText, clBtnFace, clBtnShadow, clGrayText, clBtnText,
      clInactiveCaptionText, clBtnHighlight, cl3DDkShadow, cl3DLight, clInfoText, clInfoBk, clNone};
  return colors;
}

namespace {
// A swatch framed in black; answers the rectangle inside the frame.
TRect FramedSwatch(TCanvas* Canvas, const TRect& R) {
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(clBlack);
  Canvas->FrameRect(R);
  return TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
}

// Black hatching of a brush style over clInfoBk (the clear style: clInfoBk alone).
void FillBrushStyle(TCanvas* Canvas, TBrush* Brush, TBrushStyle Style, const TRect& R) {
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(clInfoBk);
  Canvas->FillRect(R);
  if (Style == bsClear) return;
  Brush->SetColor(clBlack);
  Brush->SetStyle(Style);
  HDC dc = Canvas->Handle();
  // A transparent background keeps the gaps of the hatching in clInfoBk; the old mode is put back
  // for later drawing.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  FillRect(dc, &R, Brush->Handle());
  SetBkMode(dc, oldMode);
}

void PenStyleLine(TCanvas* Canvas, TPenStyle Style, Integer X1, Integer X2, Integer Y) {
  Canvas->Pen()->SetColor(clBlack);
  // The system draws dashes and dots with a simple pen only at width 1.
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(Style);
  Canvas->MoveTo(X1, Y);
  Canvas->LineTo(X2, Y);
  // Back to solid, so that later lines on this canvas are not dashed.
  Canvas->Pen()->SetStyle(psSolid);
}

String PenStyleText(Integer Style) { return GetEnumName(VeltraneEnumInfo(static_cast<TPenStyle*>(nullptr)), Style); }

void DrawCaption(TCanvas* Canvas, const String& Text, TRect R, TColor Color) {
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Font()->SetColor(Color);
  DrawCanvasText(Canvas, Text, R, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  Canvas->Brush()->SetStyle(bsSolid);
}
}  // namespace

IMPLEMENT_CLASS(TGraphicPopupBox, p) {
  p.Prop("DisplayNames", &TGraphicPopupBox::DisplayNames, &TGraphicPopupBox::SetDisplayNames);
}

// The rows hold pictures, so each is drawn by DrawItem.
TGraphicPopupBox::TGraphicPopupBox(TComponent* AOwner) : TPopupListBox(AOwner) { SetStyle(lbOwnerDrawFixed); }

void TGraphicPopupBox::SetDisplayNames(bool Value) {
  if (Value == FDisplayNames) return;
  FDisplayNames = Value;
  Invalidate();
}

void TGraphicPopupBox::CreateWnd() {
  TPopupListBox::CreateWnd();
  // A recreated window gets its saved items back; only an empty list is filled.
  if (Items()->Count() == 0) FillItems();
}

void TGraphicPopupBox::Click() {
  // The value is taken first, so that click handlers already read the new one.
  TakeSelected();
  TPopupListBox::Click();
}

void TGraphicPopupBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem.Assigned()) {
    TPopupListBox::DrawItem(Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  if (Index < 0 || Index >= Items()->Count()) return;
  // Both colours are remembered before the swatch changes the brush; they differ for a selected
  // row.
  const TColor text = c->Font()->Color();
  const TColor back = c->Brush()->Color();
  // With names the swatch goes from 2 to 24 and the name starts at 28. Without them it fills the
  // row.
  const TRect swatch{Rect.Left + 2, Rect.Top + 2, FDisplayNames ? Rect.Left + 24 : Rect.Right - 3, Rect.Bottom - 2};
  DrawSwatch(c, Index, swatch);
  c->Brush()->SetColor(back);
  if (FDisplayNames) DrawCaption(c, ItemCaption(Index), TRect{Rect.Left + 28, Rect.Top, Rect.Right, Rect.Bottom}, text);
}

void TGraphicPopupBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      const Integer i = HandleAllocated() ? ItemIndex() : -1;
      const String s = i >= 0 ? ItemValueText(i) : String();
      // Reading the text also takes the selected item into the box's value, so the two agree once
      // the edit has accepted it.
      if (i >= 0) TakeSelected();
      if (M.Msg == WM_GETTEXTLENGTH) M.Result = LRESULT(s.size());
      else AnswerGetText(M, s);
      return;
    }
    case WM_SETTEXT: {
      HandleNeeded();
      if (Items()->Count() == 0) FillItems();
      // Room for the swatch and margins, and for the longest name when names are shown.
      SetWidth(42 + (FDisplayNames ? ScreenTextExtent(Font(), LongestName()).cx : 0));
      // The box's own value is only the starting point; inside an edit the search below replaces
      // it.
      SetItemIndex(ValueIndex());
      // The owner's text decides; a text of no item selects nothing.
      if (TCustomDCEdit* edit = OwnerEdit()) {
        const String text = edit->GetEditText();
        Integer found = -1;
        // Stops at the first item whose text matches, without regard to case.
        for (Integer i = 0; i < Items()->Count() && found < 0; i++)
          if (SameText(ItemValueText(i), text)) found = i;
        SetItemIndex(found);
      }
      M.Result = 1;
      return;
    }
  }
  TPopupListBox::Dispatch(M);
}

IMPLEMENT_CLASS(TPopupColorBox, p) {
  p.Prop("DisplayNames", &TPopupColorBox::DisplayNames, &TPopupColorBox::SetDisplayNames).Default(true);
  p.Prop("Value", &TPopupColorBox::Value, &TPopupColorBox::SetValue)
      .Default(clBlack)
      .Idents(ColorIdentToInt, ColorIntToIdent);
}

void TPopupColorBox::FillItems() {
  // The colour itself is stored in the item's object pointer and read back from there; it is not
  // an object.
  for (TColor c : PopupColorList()) Items()->AddObject(ColorToString(c), reinterpret_cast<TObject*>(NativeInt(c)));
}

String TPopupColorBox::ItemValueText(Integer Index) {
  return ColorToString(TColor(reinterpret_cast<NativeInt>(Items()->Objects(Index))));
}

// Leaves out the first two letters, so "clRed" is shown as "Red".
String TPopupColorBox::ItemCaption(Integer Index) { return Copy(ItemValueText(Index), 3, 40); }

void TPopupColorBox::DrawSwatch(TCanvas* Canvas, Integer Index, const TRect& Swatch) {
  const TRect inside = FramedSwatch(Canvas, Swatch);
  Canvas->Brush()->SetColor(TColor(reinterpret_cast<NativeInt>(Items()->Objects(Index))));
  Canvas->FillRect(inside);
}

Integer TPopupColorBox::ValueIndex() {
  const auto& list = PopupColorList();
  auto it = std::find(list.begin(), list.end(), FValue);
  // -1 for a colour that is not in the list, which selects nothing.
  return it == list.end() ? -1 : Integer(it - list.begin());
}

void TPopupColorBox::TakeSelected() {
  const Integer i = ItemIndex();
  if (i >= 0) FValue = TColor(reinterpret_cast<NativeInt>(Items()->Objects(i)));
}

void TPopupColorBox::SetValue(TColor Value) {
  // An equal value is skipped only when an item is already selected; otherwise the selection still
  // has to be set.
  if (HandleAllocated() && ItemIndex() >= 0 && Value == FValue) return;
  const auto& list = PopupColorList();
  auto it = std::find(list.begin(), list.end(), Value);
  // A colour that is not in the list is ignored and the old value stays.
  if (it == list.end()) return;
  FValue = Value;
  if (HandleAllocated()) SetItemIndex(Integer(it - list.begin()));
}

void TPopupColorBox::Click() {
  TakeSelected();
  // Sent after the value is taken, so the edit can read the new colour from the box passed along.
  if (TCustomDCEdit* edit = OwnerEdit()) edit->Perform(CM_CHANGED, 0, LPARAM(this));
  TGraphicPopupBox::Click();
}

IMPLEMENT_CLASS(TPopupBrushBox, p) {
  p.Prop("DisplayNames", &TPopupBrushBox::DisplayNames, &TPopupBrushBox::SetDisplayNames).Default(true);
  p.Prop("Value", &TPopupBrushBox::Value, &TPopupBrushBox::SetValue).Default(bsSolid);
}

TPopupBrushBox::TPopupBrushBox(TComponent* AOwner) : TStylePopupBox(AOwner), FBrush(new TBrush()) {}

TPopupBrushBox::~TPopupBrushBox() { delete FBrush; }

void TPopupBrushBox::FillItems() {
  // One item per style in the order of the enum, so the item's index is the style.
  for (Integer i = 0; i <= Integer(bsDiagCross); i++) Items()->Add(BrushStyleName(TBrushStyle(i)));
}

String TPopupBrushBox::ItemValueText(Integer Index) { return "bs" + BrushStyleName(TBrushStyle(Index)); }

String TPopupBrushBox::ItemCaption(Integer Index) { return BrushStyleName(TBrushStyle(Index)); }

void TPopupBrushBox::DrawSwatch(TCanvas* Canvas, Integer Index, const TRect& Swatch) {
  FillBrushStyle(Canvas, FBrush, TBrushStyle(Index), FramedSwatch(Canvas, Swatch));
}

IMPLEMENT_CLASS(TPopupPenBox, p) {
  p.Prop("DisplayNames", &TPopupPenBox::DisplayNames, &TPopupPenBox::SetDisplayNames).Default(false);
  p.Prop("Value", &TPopupPenBox::Value, &TPopupPenBox::SetValue).Default(psSolid);
}

TPopupPenBox::TPopupPenBox(TComponent* AOwner) : TStylePopupBox(AOwner) { FDisplayNames = false; }

void TPopupPenBox::FillItems() {
  // Pen styles too are added in enum order, and the index is used as the style when drawing.
  for (Integer i = 0; i <= Integer(psInsideFrame); i++)
    Items()->AddObject(PenStyleText(i), reinterpret_cast<TObject*>(NativeInt(i)));
}

String TPopupPenBox::ItemValueText(Integer Index) { return PenStyleText(Index); }

String TPopupPenBox::ItemCaption(Integer Index) { return Copy(PenStyleText(Index), 3); }

void TPopupPenBox::DrawSwatch(TCanvas* Canvas, Integer Index, const TRect& Swatch) {
  PenStyleLine(Canvas, TPenStyle(Index), Swatch.Left, Swatch.Right, (Swatch.Top + Swatch.Bottom) / 2);
}

// ---------------------------------------------------------------------------
// Graphic edits

IMPLEMENT_CLASS(TGraphicEdit, p) {}

TGraphicEdit::TGraphicEdit(TComponent* AOwner) : TCustomControl(AOwner) { SetParentCtl3D(false); }

void TGraphicEdit::SetValueText(const String& Value) { FValueText = Value; }

bool TGraphicEdit::ShowsFocus() {
  auto* edit = dynamic_cast<TCustomDCEdit*>(Owner());
  return edit && edit->ShowFocusRect() && !edit->Flat() && edit->Focused();
}

TColor TGraphicEdit::CaptionColor() { return Enabled() ? Font()->Color() : clBtnShadow; }

void TGraphicEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SETTEXT:
      // A null text counts as empty. A descendant may refuse the text by raising, and then no
      // change is reported.
      SetValueText(M.LParam ? reinterpret_cast<const char*>(M.LParam) : "");
      if (auto* edit = dynamic_cast<TCustomDCEdit*>(Owner())) edit->Change();
      Invalidate();
      M.Result = 1;
      return;
    case WM_GETTEXTLENGTH: M.Result = LRESULT(GetValueText().size()); return;
    case WM_GETTEXT: AnswerGetText(M, GetValueText()); return;
    // The drawing covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: M.Result = 1; return;
    case CM_ENABLEDCHANGED:
      TCustomControl::Dispatch(M);
      Invalidate();
      return;
    case DCM_DRAWVALUE:
      if (auto* rec = reinterpret_cast<TDrawValueRecord*>(M.LParam); rec && rec->Canvas) {
        DrawValue(rec->Canvas, rec->Pos.X, rec->Pos.Y);
        M.Result = 1;
      }
      return;
  }
  TCustomControl::Dispatch(M);
}

namespace {
// Draws through an off-screen bitmap of the client size, copied to (X, Y).
template <class F>
void DrawBuffered(TGraphicEdit* Edit, TCanvas* Target, Integer X, Integer Y, F draw) {
  const Integer w = Edit->ClientWidth(), h = Edit->ClientHeight();
  // An area without width or height has nothing to draw and needs no bitmap.
  if (w <= 0 || h <= 0) return;
  TBitmap buffer;
  buffer.SetSize(w, h);
  TCanvas* c = buffer.Canvas();
  c->Font()->Assign(Edit->Font());
  draw(c, TRect{0, 0, w, h});
  Target->Draw(X, Y, &buffer);
}
}  // namespace

IMPLEMENT_CLASS(TColorEdit, p) {}

void TColorEdit::SetValueText(const String& Value) {
  // Called only for its error: a text that is no colour raises here, before the old value is
  // replaced.
  StringToColor(Value);
  TGraphicEdit::SetValueText(Value);
}

void TColorEdit::DrawValue(TCanvas* Target, Integer X, Integer Y) {
  const bool focus = ShowsFocus();
  DrawBuffered(this, Target, X, Y, [&](TCanvas* c, const TRect& r) {
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    const TRect inside = FramedSwatch(c, TRect{r.Left + 2, r.Top + 2, r.Left + 24, r.Bottom - 2});
    c->Brush()->SetColor(StringToColor(FValueText));
    c->FillRect(inside);
    c->Brush()->SetColor(Color());
    // The name is shown without its first two letters: "clNavy" becomes "Navy".
    DrawCaption(c, Copy(FValueText, 3), TRect{r.Left + 28, r.Top, r.Right, r.Bottom}, CaptionColor());
    if (focus) c->DrawFocusRect(r);
  });
}

IMPLEMENT_CLASS(TPenStyleEdit, p) {}

void TPenStyleEdit::DrawValue(TCanvas* Target, Integer X, Integer Y) {
  const bool focus = ShowsFocus();
  DrawBuffered(this, Target, X, Y, [&](TCanvas* c, const TRect& r) {
    c->Brush()->Assign(Brush());
    c->FillRect(r);
    const Integer style = GetEnumValue(VeltraneEnumInfo(static_cast<TPenStyle*>(nullptr)), FValueText);
    // An unknown name gives -1, which is raised to 0, the solid style, so a line is still drawn.
    PenStyleLine(c, TPenStyle(std::max<Integer>(style, 0)), r.Left + 2, r.Right - 2, (r.Top + r.Bottom) / 2);
    if (focus) c->DrawFocusRect(r);
  });
}

IMPLEMENT_CLASS(TBrushStyleEdit, p) {}

TBrushStyleEdit::TBrushStyleEdit(TComponent* AOwner) : TGraphicEdit(AOwner), FBrush(new TBrush()) {
  // Starts with a valid style name, so the first drawing has something to show.
  FValueText = "bsSolid";
  FBrush->SetColor(clBlack);
}

TBrushStyleEdit::~TBrushStyleEdit() { delete FBrush; }

void TBrushStyleEdit::DrawValue(TCanvas* Target, Integer X, Integer Y) {
  const bool focus = ShowsFocus();
  DrawBuffered(this, Target, X, Y, [&](TCanvas* c, const TRect& r) {
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    const Integer style = GetEnumValue(VeltraneEnumInfo(static_cast<TBrushStyle*>(nullptr)), FValueText);
    // As with pens, an unknown name is drawn as the solid style.
    FillBrushStyle(c, FBrush, TBrushStyle(std::max<Integer>(style, 0)),
                   FramedSwatch(c, TRect{r.Left + 2, r.Top + 2, r.Left + 24, r.Bottom - 2}));
    c->Brush()->SetColor(Color());
    DrawCaption(c, Copy(FValueText, 3), TRect{r.Left + 28, r.Top, r.Right, r.Bottom}, CaptionColor());
    if (focus) c->DrawFocusRect(r);
  });
}

// ---------------------------------------------------------------------------
// Registration

namespace {
TClassEditorInfo* AddEntry(TCollection* Registry, PTypeInfo ValueType, TClass Class, const String& Argument,
                           bool IsDefault) {
  TClassEditorInfo* info = AddClassEditorInfo(Registry, nullptr, Class, Argument, IsDefault);
  info->ValueType = ValueType;
  return info;
}
}  // namespace

void RegisterEditClass(PTypeInfo ValueType, TClass EditClass, const String& Argument, bool IsDefault) {
  AddEntry(GetEditClassInfos(), ValueType, EditClass, Argument, IsDefault);
}

void RegisterPopupClass(PTypeInfo ValueType, TClass PopupClass) {
  AddEntry(GetPopupClassInfos(), ValueType, PopupClass, String(), false);
}

// The full 32-bit range is needed, since system colours have their high bits set and are negative
// as integers.
PTypeInfo ColorTypeInfo() { return IntegerTypeInfo("TColor", INT32_MIN, INT32_MAX); }

void RegisterDCEditClasses() {
  static bool done = false;
  // Runs once: the initialiser below calls it at program start, and later calls return at once.
  if (done) return;
  done = true;
  RegisterClassOnce(TDCSimpleEdit::StaticClass());
  RegisterClassOnce(TDummyEditSource::StaticClass());
  RegisterClassOnce(TDummyPopup::StaticClass());
  RegisterClasses({TDCEdit::StaticClass(), TDCMaskEdit::StaticClass(), TCheckEdit::StaticClass()});
  RegisterClasses({TPopupListBox::StaticClass(), TDCPopupListBox::StaticClass(), TPopupColorBox::StaticClass(),
                   TPopupPenBox::StaticClass(), TPopupBrushBox::StaticClass(), TColorEdit::StaticClass(),
                   TPenStyleEdit::StaticClass(), TBrushStyleEdit::StaticClass()});
  RegisterPopupClass(StringTypeInfo(), TPopupListBox::StaticClass());
  RegisterEditClass(StringTypeInfo(), TDCSimpleEdit::StaticClass(), String(), true);
  RegisterEditClass(StringTypeInfo(), TDCMaskEdit::StaticClass(), " ", true);
  RegisterPopupClass(ColorTypeInfo(), TPopupColorBox::StaticClass());
  RegisterEditClass(ColorTypeInfo(), TColorEdit::StaticClass());
  RegisterPopupClass(VeltraneEnumInfo(static_cast<TPenStyle*>(nullptr)), TPopupPenBox::StaticClass());
  RegisterEditClass(VeltraneEnumInfo(static_cast<TPenStyle*>(nullptr)), TPenStyleEdit::StaticClass());
  RegisterPopupClass(VeltraneEnumInfo(static_cast<TBrushStyle*>(nullptr)), TPopupBrushBox::StaticClass());
  RegisterEditClass(VeltraneEnumInfo(static_cast<TBrushStyle*>(nullptr)), TBrushStyleEdit::StaticClass());
  // Booleans get no pop-up; their check box is toggled in place.
  RegisterPopupClass(BooleanTypeInfo(), nullptr);
  RegisterEditClass(BooleanTypeInfo(), TCheckEdit::StaticClass());
}

namespace {
// Its initialiser registers everything before main starts, so forms can find these classes by
// name.
[[maybe_unused]] const bool gRegistered = (RegisterDCEditClasses(), true);
}  // namespace

IMPLEMENT_CLASS(TEditSource, p) {}
IMPLEMENT_CLASS(TDummyEditSource, p) {}
IMPLEMENT_CLASS(TDummyPopup, p) {}

IMPLEMENT_CLASS(TDCEdit, p) {
  p.Prop("EditClassName", &TDCEdit::EditClassName, &TDCEdit::SetEditClassName);
  p.Prop("PopupClassName", &TDCEdit::PopupClassName, &TDCEdit::SetPopupClassName);
  p.Prop("EditSourceClassName", &TDCEdit::EditSourceClassName, &TDCEdit::SetEditSourceClassName);
  p.Prop("Button1Params", &TDCEdit::Button1Params, &TDCEdit::SetButton1Params);
  p.Prop("Button2Params", &TDCEdit::Button2Params, &TDCEdit::SetButton2Params);
  // A value equal to its default is not stored, so each default has to match what a new edit
  // starts with: the constructor sets one button, TabStop on and ParentColor off.
  p.Prop("ButtonCount", &TDCEdit::ButtonCount, &TDCEdit::SetButtonCount).Default(1);
  p.Prop("BorderStyle", &TDCEdit::BorderStyle, &TDCEdit::SetBorderStyle).Default(bsSingle);
  p.Prop("Flat", &TDCEdit::Flat, &TDCEdit::SetFlat).Default(false);
  p.Prop("UseFlatBorder", &TDCEdit::UseFlatBorder, &TDCEdit::SetUseFlatBorder).Default(false);
  p.Prop("FlatBorder", &TDCEdit::FlatBorder, &TDCEdit::SetFlatBorder).Default(0);
  p.Prop("BorderColor", &TDCEdit::BorderColor, &TDCEdit::SetBorderColor)
      .Default(cl3DDkShadow)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("ReadOnly", &TDCEdit::ReadOnly, &TDCEdit::SetReadOnly).Default(false);
  p.Prop("PopupOnly", &TDCEdit::PopupOnly, &TDCEdit::SetPopupOnly).Default(false);
  p.Prop("DropDownOnClick", &TDCEdit::DropDownOnClick, &TDCEdit::SetDropDownOnClick).Default(false);
  p.Prop("ShowFocusRect", &TDCEdit::ShowFocusRect, &TDCEdit::SetShowFocusRect).Default(true);
  p.Prop("AutoCreateClasses", &TDCEdit::AutoCreateClasses, &TDCEdit::SetAutoCreateClasses).Default(true);
  p.Prop("Text", &TDCEdit::GetText, &TDCEdit::SetText);
  p.Prop("TabStop", &TDCEdit::TabStop, &TDCEdit::SetTabStop).Default(true);
  p.Prop("ParentColor", &TDCEdit::ParentColor, &TDCEdit::SetParentColor).Default(false);
  p.Prop("OnDropDown", static_cast<TNotifyEvent TDCEdit::*>(&TDCEdit::OnDropDown));
  p.Prop("OnChange", static_cast<TNotifyEvent TDCEdit::*>(&TDCEdit::OnChange));
}
