/*
 * Runs the forms side of the program: the life of a form from construction to release, its window,
 * modal loops and focus, plus the message loop, the hints and the lists of open forms. Messages
 * leave the queue in TApplication::ProcessMessage, where OnMessage, the hint logic and the key
 * preprocessing see them before DispatchMessage. TCustomForm::Dispatch sorts what reaches a form,
 * and focus changes go through SetFocusedControl to TScreen::SetActive. The globals Application
 * and Screen tie the parts together; the form constructor calls InitApplication, so a form may be
 * made before either exists.
 */
#include "platform/Forms.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/Menus.h"
#include "platform/Modules.h"
#include "platform/Threads.h"

// Both globals are null until InitApplication runs and null again once their object is destroyed,
// which is why code that may run early or late tests them first.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;
// ActivateHint copies this into THintInfo for each hint, so a new value takes effect with the next
// hint shown.
THintWindowClass HintWindowClass = THintWindow::StaticClass();

namespace {
// Registered by the TApplication constructor as a lookup for global components. Forms are searched
// before data modules, so a form wins when both bear the name.
TComponent* FindGlobalForm(const String& name) {
  if (!Screen) return nullptr;
  for (Integer i = 0; i < Screen->CustomFormCount(); ++i)
    if (SameIdent(Screen->CustomForms(i)->Name(), name)) return Screen->CustomForms(i);
  for (Integer i = 0; i < Screen->DataModuleCount(); ++i)
    if (SameIdent(Screen->DataModules(i)->Name(), name)) return Screen->DataModules(i);
  return nullptr;
}
// Allocated on first use and never deleted, so the map can be used while other statics are being
// set up or torn down.
std::map<String, TModalFormHook>& ModalFormHooks() {
  static auto* hooks = new std::map<String, TModalFormHook>;
  return *hooks;
}

// Walks from the form's own class up through its ancestors, so the hook of the nearest class wins.
// The result is a copy: a hook may replace or remove itself in the map while it runs.
TModalFormHook FindModalFormHook(TClass cls) {
  for (; cls; cls = cls->ClassParent()) {
    auto it = ModalFormHooks().find(UpperCase(cls->ClassName()));
    if (it != ModalFormHooks().end()) return it->second;
  }
  return nullptr;
}

// A hook that keeps giving an answer the form refuses would loop for ever.
constexpr int kModalHookAttempts = 20;
}  // namespace

// Hands back the hook that was set before, so a caller can put it back later. An empty hook only
// removes the entry. The key is in upper case, as in FindModalFormHook, so the case of the class
// name does not matter.
TModalFormHook SetModalFormHook(const String& className, TModalFormHook hook) {
  String key = UpperCase(className);
  TModalFormHook old;
  auto it = ModalFormHooks().find(key);
  if (it != ModalFormHooks().end()) {
    old = std::move(it->second);
    ModalFormHooks().erase(it);
  }
  if (hook) ModalFormHooks()[key] = std::move(hook);
  return old;
}

// The TScreen constructor installs this as DataModuleListHook. With added false the module is
// taken off the list, and one that is not listed changes nothing.
void ScreenAddDataModule(TDataModule* module, bool added) {
  if (!Screen) return;
  auto& v = Screen->FDataModules;
  if (added) v.push_back(module);
  else v.erase(std::remove(v.begin(), v.end(), module), v.end());
}

// May be called any number of times; only a missing object is created.
void InitApplication() {
  if (!Screen) Screen = new TScreen(nullptr);
  if (!Application) Application = new TApplication(nullptr);
}

// For "Save|Saves the file" this gives "Save" and GetLongHint gives "Saves the file". Without a
// bar both give the whole text. A hint starting with a bar has an empty short part, so
// ActivateHint shows no window for it.
String GetShortHint(const String& hint) {
  auto bar = hint.find('|');
  return bar == String::npos ? hint : hint.substr(0, bar);
}

String GetLongHint(const String& hint) {
  auto bar = hint.find('|');
  return bar == String::npos ? hint : hint.substr(bar + 1);
}

// ===========================================================================
// TCustomForm

IMPLEMENT_CLASS(TCustomForm, p) {
  p.Prop("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
  p.Prop("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
      .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  p.Prop("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  p.Prop("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
  p.Prop("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
  p.Prop("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false);
  p.Prop("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
  p.Prop("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  // The client size follows from the bounds and the frame, hence Stored(false): it can be set but
  // is not kept as a value of its own.
  p.Prop("ClientWidth", [](TCustomForm* f) { return f->ClientWidth(); }, &TCustomForm::SetClientWidth).Stored(false);
  p.Prop("ClientHeight", [](TCustomForm* f) { return f->ClientHeight(); }, &TCustomForm::SetClientHeight).Stored(false);
  p.Prop("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
  p.Prop("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled).Default(true);
  p.Prop("HelpFile", &TCustomForm::HelpFile);
  // TextHeight and OldCreateOrder have no field behind them. Reading gives a constant and the
  // setter drops the value, so a form description that carries them can still be read.
  p.Prop("TextHeight", [](TCustomForm*) { return Integer(13); }, [](TCustomForm*, Integer) {}).Stored(false);
  p.Prop("OldCreateOrder", [](TCustomForm*) { return false; }, [](TCustomForm*, bool) {}).Stored(false);
  p.Prop("OnCreate", &TCustomForm::OnCreate);
  p.Prop("OnDestroy", &TCustomForm::OnDestroy);
  p.Prop("OnShow", &TCustomForm::OnShow);
  p.Prop("OnHide", &TCustomForm::OnHide);
  p.Prop("OnActivate", &TCustomForm::OnActivate);
  p.Prop("OnDeactivate", &TCustomForm::OnDeactivate);
  p.Prop("OnClose", &TCustomForm::OnClose);
  p.Prop("OnCloseQuery", &TCustomForm::OnCloseQuery);
  p.Prop("OnPaint", &TCustomForm::OnPaint);
}

// Fields are set directly rather than through their setters, as there is no window yet to update.
// InitApplication has to come first because the last line enters the form in Screen's list.
TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  InitApplication();
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FVisible = false;
  FColor = clBtnFace;
  FParentColor = false;
  FParentFont = false;
  FBrush->SetColor(FColor);
  FLeft = 0;
  FTop = 0;
  FWidth = 320;
  FHeight = 240;
  auto* c = new TControlCanvas();
  c->SetControl(this);
  FCanvas = c;
  // Stays set until DoCreate, the step that fires OnCreate.
  FFormState << fsCreating;
  Screen->AddForm(this);
}

// Repeats the clean-up of BeforeDestruction, which does no harm: a form already off the list is
// not found, and the main form has already been cleared. The window goes before the canvas that
// paints on it.
TCustomForm::~TCustomForm() {
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
  if (FHandle) DestroyHandle();
  delete FCanvas;
  FCanvas = nullptr;
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  DoCreate();
}

// OnDestroy fires here, before any destructor has run, so the handler still finds the whole form
// with its components. It fires at most once, and only for a form that got as far as DoCreate.
void TCustomForm::BeforeDestruction() {
  if (!FDestroyed && FCreated) {
    FDestroyed = true;
    DoDestroy();
  }
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
  TWinControl::BeforeDestruction();
}

// Reached from AfterConstruction, Loaded and the first showing, whichever comes first. FCreated is
// set before the event, so a handler that shows the form does not fire OnCreate a second time.
void TCustomForm::DoCreate() {
  FFormState >> fsCreating;
  if (FCreated) return;
  FCreated = true;
  OnCreate(this);
}

void TCustomForm::DoDestroy() { OnDestroy(this); }
void TCustomForm::DoShow() { OnShow(this); }
void TCustomForm::DoHide() { OnHide(this); }
void TCustomForm::DoClose(TCloseAction& action) { OnClose(this, action); }
void TCustomForm::Activate() { OnActivate(this); }
void TCustomForm::Deactivate() { OnDeactivate(this); }
void TCustomForm::Resize() { TWinControl::Resize(); }

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  // A form that reads its description in its constructor is complete now:
  // OnCreate runs before whoever made the form goes on with it.
  if (!FCreated && !ComponentState().Contains(csDesigning)) DoCreate();
}

// Components without a parent control, such as menus, are reported here because the base class
// would only know the child controls.
void TCustomForm::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (!Components(i)->HasParent()) proc(Components(i));
  TWinControl::GetChildren(proc, root);
}

// Drops the pointers to a component that is being freed. SetActiveControl, SetFocusedControl and
// SetMenu call FreeNotification to be told of it here.
void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove) {
    if (component == FActiveControl) FActiveControl = nullptr;
    if (component == FFocusedControl) FFocusedControl = nullptr;
    if (component == FMenu) SetMenu(nullptr);
  }
}

TRect TCustomForm::GetClientRect() {
  TRect r = TWinControl::GetClientRect();
  // Before the window exists its frame has no bar yet: the bar's room is taken here.
  if (!FHandle && FMenu && !FParent && !FParentWindow) r.Bottom = std::max(0, r.Bottom - GetSystemMetrics(SM_CYMENU));
  return r;
}

// Without a window only the field changes, and CreateWnd attaches the menu later. With one, the
// bar is swapped at once and the controls are realigned, because the bar takes room from the
// client area. An embedded form has no bar, so its menu is only remembered.
void TCustomForm::SetMenu(TMainMenu* value) {
  if (FMenu == value) return;
  if (FMenu) FMenu->SetWindowHandle(nullptr);
  FMenu = value;
  if (value) value->FreeNotification(this);
  if (FHandle && !FParent) {
    ::SetMenu(FHandle, value ? value->Handle() : nullptr);
    if (value) value->SetWindowHandle(FHandle);
    Realign();
  }
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      // The menu gets the first look at these messages. What it does not handle, such as a command
      // from a button, goes on to the base class below the switch.
      if (FMenu && FMenu->DispatchMenuMessage(m)) return;
      break;
    case WM_CLOSE: WMClose(m); return;
    case WM_ACTIVATE: WMActivate(m); return;
    case WM_SYSCOMMAND: WMSysCommand(m); return;
    case WM_ACTIVATEAPP:
      // Keeps the application's active flag in step when the user switches programs, which also
      // cancels a hint and fires OnActivate or OnDeactivate.
      if (Application) Application->SetActive(m.WParam != 0);
      DefaultHandler(m);
      return;
    case CM_ACTIVATE: CMActivate(m); return;
    case CM_DEACTIVATE: CMDeactivate(m); return;
    case CM_DIALOGKEY: CMDialogKeyF(m); return;
    case CM_RELEASE: CMRelease(m); return;
    case CM_SHOWINGCHANGED: CMShowingChangedF(m); return;
    case WM_PRINTCLIENT: {
      // Printing is turned into a paint message with the caller's device context in WParam, so
      // both take the same path.
      TMessage p{WM_PAINT, m.WParam, 0, 0};
      TWinControl::Dispatch(p);
      return;
    }
  }
  TWinControl::Dispatch(m);
}

// ---- window ----

void TCustomForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  // Replaces the class style the base class chose instead of adding to it.
  p.WindowClass.style = CS_DBLCLKS;
  if (FParent || FParentWindow) {
    // Put into another control: a child window without a frame.
    p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!FEnabled) p.Style |= WS_DISABLED;
    return;
  }
  // A top-level form has no owner window, so it does not stay above or get minimized with another
  // one.
  p.WndParent = nullptr;
  p.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  p.ExStyle = 0;
  switch (FBorderStyle) {
    case bsNone: p.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: p.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: p.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION;
      p.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) p.ExStyle |= WS_EX_TOOLWINDOW;
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu)) p.Style |= WS_SYSMENU;
    // Only these two borders can carry the minimize and maximize boxes. A bsDialog form with all
    // three border icons still gets just the system menu.
    if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
      if (FBorderIcons.Contains(biMinimize)) p.Style |= WS_MINIMIZEBOX;
      if (FBorderIcons.Contains(biMaximize)) p.Style |= WS_MAXIMIZEBOX;
    }
  }
  if (FFormStyle == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  if (!FEnabled) p.Style |= WS_DISABLED;
}

void TCustomForm::CreateWnd() {
  // The base class makes the window, so FHandle is valid only after this call. A menu set earlier
  // is attached now.
  TWinControl::CreateWnd();
  if (FMenu && !FParent) {
    ::SetMenu(FHandle, FMenu->Handle());
    FMenu->SetWindowHandle(FHandle);
  }
  if (!FParent && FWindowState == wsMaximized) SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::DestroyWnd() {
  // Cleared by hand so that the form does not count as active while it has no window.
  FActive = false;
  TWinControl::DestroyWnd();
}

void TCustomForm::SetParent(TWinControl* parent) {
  if (FParent == parent) return;
  // Top-level and child windows differ in kind: the window is made anew.
  if (FHandle) DestroyHandle();
  // An embedded form is no longer a candidate for the focused top-level form. With the pointer
  // left in place, the next focus change would send it CM_DEACTIVATE.
  if (parent && Screen && Screen->FFocusedForm == this) Screen->FFocusedForm = nullptr;
  TWinControl::SetParent(parent);
  // A visible form taken out of its parent gets its own window and is shown again.
  if (!FParent && FVisible) UpdateControlState();
}

// CreateParams reads the styles only when a window is made, so a change of border means a new
// window. Before the first window there is nothing to do, and an embedded form has no frame to
// change.
void TCustomForm::UpdateWindowStyles() {
  if (FHandle && !FParent) RecreateWnd();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (FBorderStyle == value) return;
  FBorderStyle = value;
  UpdateWindowStyles();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
  if (FBorderIcons == value) return;
  FBorderIcons = value;
  UpdateWindowStyles();
}

// Staying on top can be switched on a living window, so it is not recreated as it is for a new
// border. CreateParams covers the case without a window.
void TCustomForm::SetFormStyle(TFormStyle value) {
  if (FFormStyle == value) return;
  FFormStyle = value;
  if (FHandle && !FParent)
    SetWindowPos(FHandle, value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The window is asked first because the user can change its state without any setter being called.
// While it is hidden and neither minimized nor maximized, the stored value counts: it is the state
// the form will have when shown.
TWindowState TCustomForm::WindowState() {
  if (FHandle && !FParent) {
    if (IsIconic(FHandle)) return wsMinimized;
    if (IsZoomed(FHandle)) return wsMaximized;
    if (IsWindowVisible(FHandle)) return wsNormal;
  }
  return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState value) {
  // A window already in that state is left as it is: showing it again would activate it and redraw its frame.
  const bool changes = WindowState() != value;
  // Stored even when nothing changes on screen, since CMShowingChangedF uses it as the command for
  // the next showing.
  FWindowState = value;
  if (changes && FHandle && !FParent && FShowing) {
    // Indexed by TWindowState, so the order must match that of wsNormal, wsMinimized and
    // wsMaximized. CMShowingChangedF has a table of the same kind.
    static const int cmd[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    ShowWindow(FHandle, cmd[value]);
  }
}

// Lends the paint message's device context to the form's canvas for the length of Paint. The
// canvas must let go of it on both ways out, also when OnPaint throws, because the context is not
// valid after the paint message.
void TCustomForm::PaintWindow(HDC dc) {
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

void TCustomForm::Paint() { OnPaint(this); }

// ---- showing ----

void TCustomForm::Show() {
  // Does the real work through the showing change, which ends in CMShowingChangedF. For a form
  // that is already visible only the line below has an effect, raising it above the other windows.
  SetVisible(true);
  if (FHandle && !FParent) BringWindowToTop(FHandle);
}

void TCustomForm::Hide() { SetVisible(false); }

// Turns a change of FShowing into events and window calls. On the way in the order is OnCreate if
// still due, placing, OnShow, then ShowWindow, so handlers prepare the form before the user sees
// it. On the way out OnHide fires while the window is still there. An embedded form leaves the
// window part to the base class.
void TCustomForm::CMShowingChangedF(TMessage& m) {
  if (FShowing) {
    if (!FCreated) DoCreate();
    // A window made anew (RecreateWnd) is no new showing of the form.
    if (FParent) {
      if (!FRecreating) DoShow();
      TWinControl::CMShowingChanged(m);
      return;
    }
    // Placed before OnShow, so that the handler sees where the form will be.
    if (!FPositioned) {
      // Centering happens only at the first showing, so a form the user has moved comes back where
      // it was left.
      FPositioned = true;
      TRect wa = GetWorkArea();
      TRect target = wa;
      if (FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) {
        TCustomForm* ref = FPosition == poMainFormCenter ? (Application ? Application->MainForm() : nullptr)
                                                         : dynamic_cast<TCustomForm*>(Owner());
        // If the reference form is missing, is this form itself or has no window, the target stays
        // the work area and the form is centered there.
        if (ref && ref != this && ref->HandleAllocated()) GetWindowRect(ref->Handle(), &target);
      }
      // For a work area from 0,0 to 1000,700 and a form of 320 by 240, the left edge becomes (1000
      // - 320) / 2 = 340 and the top (700 - 240) / 2 = 230. Other positions keep the bounds they
      // have.
      if (FPosition == poScreenCenter || FPosition == poDesktopCenter || FPosition == poMainFormCenter ||
          FPosition == poOwnerFormCenter)
        SetBounds(target.Left + (target.Width() - FWidth) / 2, target.Top + (target.Height() - FHeight) / 2, FWidth,
                  FHeight);
    }
    if (!FRecreating) DoShow();
    static const int cmd[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    // FWindowState is read after OnShow, so a handler that sets WindowState decides how the window
    // appears.
    ShowWindow(FHandle, cmd[FWindowState]);
    FFormState << fsVisible;
  } else {
    DoHide();
    FFormState >> fsVisible;
    if (FParent) {
      TWinControl::CMShowingChanged(m);
      return;
    }
    ShowWindow(FHandle, SW_HIDE);
  }
}

// Shows the form and runs a message loop of its own until FModalResult is no longer mrNone and the
// form has agreed to close. The form is hidden at the end but not freed, so the caller can still
// read its controls, unless OnClose asked for caFree.
TModalResult TCustomForm::ShowModal() {
  if (FVisible || !FEnabled || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation(SCannotShowModal);
  // A control that holds the mouse, for example in the middle of a drag, is told to stop;
  // otherwise it would go on receiving the mouse input meant for the new form.
  if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  FFormState << fsModal;
  HWND activeBefore = GetActiveWindow();
  // Every other window of ours waits while the form is up.
  std::vector<HWND> disabled;
  if (Screen)
    for (Integer i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* f = Screen->CustomForms(i);
      // Only windows that are enabled now are taken down and remembered. If A opens B and B opens
      // C, then C disables just B, and closing C enables B again while A keeps waiting for B.
      if (f != this && f->HandleAllocated() && !f->Parent() && IsWindowVisible(f->FHandle) &&
          IsWindowEnabled(f->FHandle)) {
        EnableWindow(f->FHandle, false);
        disabled.push_back(f->FHandle);
      }
    }
  // Enables before it activates, since input cannot go to a disabled window. Each handle is tested
  // because a window may have been destroyed while the form was up. Runs on the normal way out and
  // on an exception.
  auto restore = [&]() {
    for (HWND h : disabled)
      if (IsWindow(h)) EnableWindow(h, true);
    if (activeBefore && IsWindow(activeBefore)) SetActiveWindow(activeBefore);
    FFormState >> fsModal;
  };
  try {
    Show();
    // Cleared after Show, so a result set in OnShow is lost and does not close the form.
    FModalResult = mrNone;
    if (TModalFormHook hook = FindModalFormHook(ClassType())) {
      // Lets the messages queued by the showing run first, so the hook meets a form that has
      // painted and settled.
      Application->ProcessMessages();
      for (int attempt = 1; FModalResult == mrNone; ++attempt) {
        // A hook answers either by its return value or by acting on the form so that FModalResult
        // gets set. If neither happens, the form goes on to the normal loop below.
        TModalResult r = hook(this);
        if (r != mrNone) FModalResult = r;
        if (FModalResult == mrNone) break;  // runs as usual
        CloseModal();
        // CloseModal puts FModalResult back to mrNone when the form refuses, and the hook is then
        // asked again. After the 20th refusal the form is closed as cancelled without its consent.
        if (FModalResult == mrNone && attempt >= kModalHookAttempts) {
          std::fprintf(stderr, "Form %s refused every answer of its test hook; taken as cancelled\n",
                       ClassName().c_str());
          FModalResult = mrCancel;
        }
      }
    }
    while (FModalResult == mrNone) {
      Application->HandleMessage();
      // When the program ends the form is not asked: the loop stops with mrCancel. In the other
      // case CloseModal may reset the result, and then the loop goes on.
      if (Application->Terminated()) FModalResult = mrCancel;
      else if (FModalResult != mrNone) CloseModal();
    }
    if (FVisible) Hide();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return FModalResult;
}

// Asks the form whether the result just set may close it. If OnCloseQuery or OnClose refuses, the
// result goes back to mrNone, which keeps ShowModal's loop running.
void TCustomForm::CloseModal() {
  // The starting value means refusal, so a query answered with no and a query that threw both end
  // in the caNone case below.
  TCloseAction action = caNone;
  // A close query that fails (a save that could not be written) is said as any error is, and the
  // form stays with its work.
  bool canClose = false;
  try {
    canClose = CloseQuery();
  } catch (...) {
    Application->HandleException(this);
  }
  if (canClose) {
    action = caHide;
    DoClose(action);
  }
  switch (action) {
    case caNone: FModalResult = mrNone; break;
    // The release is only posted, and ShowModal still hides the form and returns the result before
    // the message is handled.
    case caFree: Release(); break;
    default: break;
  }
}

// Without a handler the answer stays true.
bool TCustomForm::CloseQuery() {
  bool canClose = true;
  OnCloseQuery(this, canClose);
  return canClose;
}

// A modal form only gets mrCancel here; its ShowModal loop then runs CloseModal, so the questions
// are asked once. Otherwise OnCloseQuery comes first, then OnClose, which may change the action.
void TCustomForm::Close() {
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = FFormStyle == fsMDIChild ? caMinimize : caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the program. It is not freed here even for caFree, because the
  // application owns the forms made by CreateForm and destroys them itself.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    if (action == caHide) Hide();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
  // Posted, so that the handler that asked finishes first.
  PostMessage(Handle(), CM_RELEASE, 0, 0);
}

// The object is gone after this call, so nothing may touch the form afterwards; Dispatch returns
// at once.
void TCustomForm::CMRelease(TMessage&) { Free(); }

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMSysCommand(TMessage& m) {
  // Closing from the system menu goes through Close (WM_CLOSE), with its questions.
  DefaultHandler(m);
}

// ---- activation and focus ----

void TCustomForm::WMActivate(TMessage& m) {
  bool active = LOWORD(m.WParam) != WA_INACTIVE;
  FActive = active;
  if (active && Application) Application->SetActive(true);
  if (active) {
    // A form activated without an active control picks the first one the search finds. While
    // designing nothing is chosen.
    if (!FActiveControl && !ComponentState().Contains(csDesigning)) {
      TWinControl* first = FindNextControl(nullptr, true, true, false);
      if (first) FActiveControl = first;
    }
    SetWindowFocus();
    FFormState << fsActivated;
  }
}

void TCustomForm::SetWindowFocus() {
  if (!FHandle) return;
  // If the active control cannot take the focus, the form's own window gets it, so the keyboard
  // still goes to this form.
  HWND focus = FActiveControl && FActiveControl->CanFocus() ? FActiveControl->Handle() : FHandle;
  ::SetFocus(focus);
}

// An active form already has the focus where it belongs, so nothing is done. A hidden or disabled
// one cannot take it and throws.
void TCustomForm::SetFocus() {
  if (!FActive) {
    if (!(FVisible && FEnabled)) throw EInvalidOperation(SCannotFocus);
    SetWindowFocus();
  }
}

// SetActiveControl moves the focus itself when the form is active. Otherwise it only records the
// control, and SetFocus has to bring the form forward; hence the flag taken beforehand.
void TCustomForm::FocusControl(TWinControl* control) {
  bool wasActive = FActive;
  SetActiveControl(control);
  if (!wasActive && FVisible && FEnabled) SetFocus();
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (FActiveControl == control) return;
  // While the form is being read, a control may not be ready for the focus yet. The test for
  // CanFocus is skipped and the focus is not moved.
  bool loading = ComponentState().Contains(csLoading);
  // Before the form shows the control is kept, to be focused when it does.
  if (control && (control == this || GetParentForm(control) != this || (!loading && Showing() && !control->CanFocus())))
    throw EInvalidOperation(SCannotFocus);
  FActiveControl = control;
  if (control) control->FreeNotification(this);
  if (!loading && FActive) SetWindowFocus();
}

// Called for a control that can no longer keep the focus. When it is being removed,
// FFocusedControl moves to its parent, so the next walk in SetFocusedControl starts from a control
// that still exists.
void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  if (removing && control->ContainsControl(FFocusedControl)) FFocusedControl = control->Parent();
  if (control->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
  // Nor does the screen keep a control that leaves (or is freed on) a form.
  if (removing && Screen && control->ContainsControl(Screen->FActiveControl)) {
    Screen->FActiveControl = nullptr;
    Screen->OnActiveControlChange(Screen);
  }
}

// Records the new focus in the form and the screen, then tells everything between the old and the
// new control that it was left or entered. Returns false when the same control is already in the
// middle of this, as the handlers called below can set the focus again.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
  // The form itself as focus is stored as null, which is why the tests for movedOn compare with
  // null in that case.
  FActiveControl = control != this ? control : nullptr;
  if (FActiveControl) FActiveControl->FreeNotification(this);
  if (Screen) Screen->SetActive(this, control);
  if (control->ControlState().Contains(csFocusing)) return false;
  // Must be taken off on every way out, so the catch below clears it too. A control that kept the
  // mark would have all its later focus changes cut short.
  control->SetControlState(control->ControlState() + TControlState{csFocusing});
  auto send = [](TWinControl* c, UINT msg) {
    HWND h = c->FHandle;
    c->Perform(msg, 0, 0);
    // The control may have moved the focus elsewhere meanwhile.
    return !h || GetFocus() == h || true;
  };
  try {
    // Moving to another form tells the old one first. FFocusedForm is null during that call, so a
    // nested focus change does not deactivate the old form twice.
    if (Screen && Screen->FFocusedForm != this) {
      if (TCustomForm* old = Screen->FFocusedForm) {
        Screen->FFocusedForm = nullptr;
        send(old, CM_DEACTIVATE);
      }
      Screen->FFocusedForm = this;
      send(this, CM_ACTIVATE);
    }
    if (!FFocusedControl) FFocusedControl = this;
    if (FFocusedControl != control) {
      // A control that moves the focus on while it is left or entered (an
      // edit handing it to its inner editor) ends this walk: the nested one
      // has finished the job.
      bool movedOn = false;
      // Climbs from the old control to the first ancestor that also contains the new one, then
      // goes down. From an edit in panel A to one in panel B of the same form: exit edit, exit A,
      // enter B, enter the new edit. The shared form gets neither message.
      while (!movedOn && FFocusedControl && !FFocusedControl->ContainsControl(control)) {
        TWinControl* leaving = FFocusedControl;
        // Moved up before the message goes out, so that a handler which changes the focus starts
        // its own walk from the right place.
        FFocusedControl = FFocusedControl->Parent();
        send(leaving, CM_EXIT);
        movedOn = FActiveControl != (control != this ? control : nullptr);
      }
      while (!movedOn && FFocusedControl != control) {
        // Climbs from the target to the child directly below FFocusedControl, so each round enters
        // one level, the outermost first.
        TWinControl* c = control;
        while (c->Parent() != FFocusedControl) c = c->Parent();
        FFocusedControl = c;
        send(c, CM_ENTER);
        movedOn = FActiveControl != (control != this ? control : nullptr);
      }
      // Only a walk that ran to its end announces the change; otherwise the nested one has done so
      // for the control that really got the focus.
      if (!movedOn) {
        TMessage fc{CM_FOCUSCHANGED, 0, LPARAM(control), 0};
        Broadcast(fc);
      }
    }
  } catch (...) {
    control->SetControlState(control->ControlState() - TControlState{csFocusing});
    throw;
  }
  control->SetControlState(control->ControlState() - TControlState{csFocusing});
  return true;
}

void TCustomForm::CMActivate(TMessage&) { Activate(); }
void TCustomForm::CMDeactivate(TMessage&) { Deactivate(); }

void TCustomForm::CMDialogKeyF(TMessage& m) {
  // GetKeyState is negative while a key is down, so ">= 0" means not pressed. With Alt held, none
  // of the keys below moves the focus.
  if (GetKeyState(VK_MENU) >= 0) {
    switch (m.WParam) {
      case VK_TAB:
        // Tab goes forward, Shift+Tab backward. Ctrl+Tab leaves the switch and is passed to the
        // base class.
        if (GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          m.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        // Arrow keys move only among the children of the active control's parent, right and down
        // forward, left and up backward. Without an active control the key is left unhandled.
        if (FActiveControl && FActiveControl->Parent()) {
          FActiveControl->Parent()->SelectNext(FActiveControl, m.WParam == VK_RIGHT || m.WParam == VK_DOWN, false);
          m.Result = 1;
        }
        return;
    }
  }
  TWinControl::Dispatch(m);
}

IMPLEMENT_CLASS(TForm, p) {}

// ===========================================================================
// THintWindow

IMPLEMENT_CLASS(THintWindow, p) {}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  FColor = clInfoBk;
  FParentColor = false;
  FParentFont = false;
  FBrush->SetColor(FColor);
  if (Screen) FFont->Assign(Screen->HintFont());
  FFont->OnChange = TNotifyEvent(this, &THintWindow::FontChanged);
  FVisible = false;
}

// A borderless-style popup without an owner that floats on top. WS_EX_NOACTIVATE is essential: a
// hint that took the activation would take the focus from the control it describes.
void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  p.WndParent = nullptr;
  p.WindowClass.style |= CS_SAVEBITS;
}

void THintWindow::Dispatch(TMessage& m) {
  if (m.Msg == WM_NCHITTEST) {
    // The hint is no target for the mouse, so clicks and moves go to the window under it.
    m.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::Dispatch(m);
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  InflateRect(&r, -2, -2);
  FCanvas->Brush()->SetColor(FColor);
  FCanvas->Font()->SetColor(clInfoText);
  FCanvas->Brush()->SetStyle(bsClear);
  String text = GetText();
  DrawCanvasText(FCanvas, text, r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

// The extra 6 pixels of width make up for the 2-pixel inset Paint takes on each side and leave 2
// for the border. A text 100 wide gives a rectangle 106 wide, so the lines break as they were
// measured.
TRect THintWindow::CalcHintRect(Integer maxWidth, const String& hint, void*) {
  TRect r = ScreenTextRect(FFont, hint, maxWidth, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

// Expects screen coordinates. The bounds are stored before Handle is asked for, so a window made
// here starts out in the right place. FShowing is set by hand because the window is shown directly
// and not through Visible.
void THintWindow::ActivateHint(TRect rect, const String& hint) {
  SetText(hint);
  rect = FitIntoWorkArea(rect);
  FLeft = rect.Left;
  FTop = rect.Top;
  FWidth = rect.Width();
  FHeight = rect.Height();
  HWND h = Handle();
  SetWindowPos(h, HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FShowing = true;
  Invalidate();
  Update();
}

namespace {
// The messages that end a hint: keys, presses, activation changes.
bool CancelsHint(const MSG& msg) {
  // WM_MOUSEMOVE itself is left out by the ">" below: moving the mouse is judged in
  // HintMouseMessage. Moving over a window's frame does end the hint.
  return (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
         (msg.message == CM_ACTIVATE || msg.message == CM_DEACTIVATE) || msg.message == CM_APPKEYDOWN ||
         msg.message == CM_APPSYSCOMMAND || msg.message == WM_COMMAND ||
         (msg.message > WM_MOUSEMOVE && msg.message <= WM_MOUSELAST) || msg.message == WM_NCMOUSEMOVE;
}
}  // namespace

bool THintWindow::IsHintMsg(const MSG& msg) { return CancelsHint(msg); }

void THintWindow::ReleaseHandle() { DestroyHandle(); }

// ===========================================================================
// TApplication

IMPLEMENT_CLASS(TApplication, p) {}

namespace {
// One timer serves both phases of a hint. FTimerKind tells whether it waits to show or to hide,
// and 0 means that no timer runs.
constexpr UINT_PTR kHintTimer = 1;
constexpr int kTimerShow = 1;
constexpr int kTimerHide = 2;
}  // namespace

LRESULT ApplicationWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Woken by a thread that waits in Synchronize.
  if (msg == WM_NULL) {
    try {
      CheckSynchronize();
    } catch (...) {
      if (Application) Application->HandleException(Application);
    }
    return 0;
  }
  // Application can be null here: the window is created inside the TApplication constructor and
  // gets messages before the global is assigned.
  if (Application && !Application->FWindowHooks.empty()) {
    TMessage m{msg, wp, lp, 0};
    // A hook may remove itself (or others) while it runs.
    const std::vector<TWindowHook> hooks = Application->FWindowHooks;
    try {
      // The first hook that returns true ends the handling and supplies the result. Exceptions are
      // caught here, because they must not travel through the window system that called this
      // procedure.
      for (const TWindowHook& hook : hooks)
        if (hook(m)) return m.Result;
    } catch (...) {
      Application->HandleException(Application);
    }
  }
  if (msg == WM_TIMER && wp == kHintTimer && Application) {
    try {
      Application->HintTimerExpired();
    } catch (...) {
      Application->HandleException(Application);
    }
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// The window is made right here and not on first need, because the wake-up of other threads posts
// to it. The lambda keeps the handle itself, so a posting thread does not have to read
// Application.
TApplication::TApplication(TComponent* owner) : TComponent(owner) {
  if (!Screen) Screen = new TScreen(nullptr);
  RegisterFindGlobalComponentProc(FindGlobalForm);
  FTitle = ExtractFileName(ChangeFileExt(ExeName(), ""));
  // A thread's Synchronize wakes the loop through a message to our window (any thread may post).
  HWND h = Handle();
  SetWakeMainThread([h] { PostMessage(h, WM_NULL, 0, 0); });
}

TApplication::~TApplication() {
  // First of all, so that no thread posts to a window that is about to go.
  SetWakeMainThread(nullptr);
  StopHintTimer();
  if (FHintWindow) {
    delete FHintWindow;
    FHintWindow = nullptr;
  }
  // Forms and data modules the application owns go before its window.
  DestroyComponents();
  if (FHandle) DestroyWindow(FHandle);
  if (Application == this) Application = nullptr;
}

// Creates a window of no size that is never made visible here. It carries the hint timer, the
// wake-up messages and the hooks of HookMainWindow. The window class is registered once per
// process.
HWND TApplication::Handle() {
  if (!FHandle) {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc;
      wc.lpfnWndProc = ApplicationWndProc;
      wc.lpszClassName = "TApplication";
      RegisterClass(&wc);
      registered = true;
    }
    FHandle = CreateWindowEx(WS_EX_TOOLWINDOW, "TApplication", FTitle.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
  }
  return FHandle;
}

String TApplication::ExeName() const { return ParamStr(0); }

// A hook already in the list is not added again, so one UnhookMainWindow is enough to remove it.
void TApplication::HookMainWindow(const TWindowHook& hook) {
  if (std::find(FWindowHooks.begin(), FWindowHooks.end(), hook) == FWindowHooks.end()) FWindowHooks.push_back(hook);
}

void TApplication::UnhookMainWindow(const TWindowHook& hook) {
  auto it = std::find(FWindowHooks.begin(), FWindowHooks.end(), hook);
  if (it != FWindowHooks.end()) FWindowHooks.erase(it);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FMainForm) FMainForm = nullptr;
  // A hint must not outlive its control: the window goes away, and the timer stops before it could
  // ask for a control that is gone.
  if (component == FHintControl) {
    FHintControl = nullptr;
    HideHint();
    StopHintTimer();
  }
  if (component == FMouseControl) FMouseControl = nullptr;
  if (component == FHintWindow) FHintWindow = nullptr;
}

// The caller's variable is filled only after the constructor has returned, so code run during
// construction cannot rely on it. The application owns the new object. The first form made becomes
// the main form; a data module made earlier does not count.
void TApplication::CreateForm(TClass cls, void* reference) {
  TComponent* instance = cls->Create(this);
  if (reference) *static_cast<TComponent**>(reference) = instance;
  if (!FMainForm)
    if (auto* f = dynamic_cast<TCustomForm*>(instance)) FMainForm = f;
}

void TApplication::Run() {
  if (FMainForm && ShowMainForm) FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

// Offers a key message to the control as CN_BASE plus the message before it is translated;
// WM_KEYDOWN, for instance, arrives as CN_KEYDOWN. A result other than 0 means the control used
// it, and ProcessMessage then drops it. The window that has captured the mouse is asked before the
// one the key was meant for.
bool TApplication::IsKeyMsg(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND wnd = GetCapture();
  if (!wnd) {
    wnd = msg.hwnd;
    // A window of someone else's inside one of ours: ask ours.
    while (wnd && !FindControl(wnd)) wnd = GetParent(wnd);
    if (!wnd) return false;
  }
  return SendMessage(wnd, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

// Returns false only when the queue was empty. WM_QUIT also counts as a message and sets the flag
// that ends Run and every ShowModal loop.
bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  bool handled = false;
  // The program's own handler comes first; once it reports the message as handled, neither the
  // hint logic nor any window gets to see it.
  OnMessage(msg, handled);
  if (handled) return true;
  // Until the first hint shows there is no window to ask, yet a pending one must
  // still be cancelled by a press or a key.
  if (msg.message != WM_COMMAND && (FHintWindow ? FHintWindow->IsHintMsg(msg) : FHintControl && CancelsHint(msg)))
    CancelHint();
  if (IsKeyMsg(msg)) return true;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
  return true;
}

// Takes one message, or goes idle when there is none. Exceptions from handlers end here, so the
// loop survives them.
void TApplication::HandleMessage() {
  MSG msg;
  try {
    if (!ProcessMessage(msg)) Idle(msg);
  } catch (...) {
    HandleException(this);
  }
}

// Empties the queue without ever waiting or going idle. The limit lets it return even if the
// handlers keep posting new messages, and a message that threw counts as processed, so the rest
// still gets its turn.
void TApplication::ProcessMessages() {
  MSG msg;
  for (int guard = 0; guard < 100000; ++guard) {
    bool any = false;
    try {
      any = ProcessMessage(msg);
    } catch (...) {
      HandleException(this);
      any = true;
    }
    if (!any) break;
  }
}

// Runs once each time the queue is found empty. OnIdle can set done to false to be called again
// without a wait; otherwise the thread sleeps until the next message. Shared device contexts are
// given back before that sleep.
void TApplication::Idle(const MSG&) {
  DoMouseIdle();
  CheckSynchronize();
  bool done = true;
  OnIdle(this, done);
  TControlCanvas::FreeDeviceContexts();
  if (done) WaitMessage();
}

void TApplication::DoMouseIdle() {
  TPoint p;
  GetCursorPos(&p);
  TControl* c = FindDragTarget(p, true);
  // Freed controls clear it through Notification (TControl tells the application).
  FMouseControl = c;
}

// Only posts the request, so the handler that asked runs to its end. FTerminated changes when
// ProcessMessage takes WM_QUIT from the queue.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::SetActive(bool value) {
  if (FActive == value) return;
  FActive = value;
  if (!value) CancelHint();
  if (value) OnActivate(this);
  else OnDeactivate(this);
}

// Must be called from a catch block, since the bare throw below raises the current exception again
// to learn its type. An exception that arrives while another is still being shown is dropped, so
// message boxes do not pile up. EAbort ends silently.
void TApplication::HandleException(TObject* sender) {
  if (FHandlingException) return;
  FHandlingException = true;
  try {
    throw;
  } catch (EAbort&) {
  } catch (Exception& e) {
    if (OnException) OnException(sender, &e);
    else ShowException(e);
  } catch (std::exception& e) {
    // Foreign exceptions are wrapped, so OnException and ShowException have to deal with one type
    // only.
    Exception ex(e.what());
    if (OnException) OnException(sender, &ex);
    else ShowException(ex);
  } catch (...) {
    Exception ex("Unknown exception");
    if (OnException) OnException(sender, &ex);
    else ShowException(ex);
  }
  FHandlingException = false;
}

void TApplication::ShowException(const Exception& e) {
  String msg = e.Message();
  // A message ending in a letter or digit gets a full stop: "File not found" becomes "File not
  // found." One ending in "." or "!" or ")" stays as it is, as these do not sort above the full
  // stop.
  if (!msg.empty() && msg.back() > '.') msg += '.';
  MessageBox(msg, FTitle, MB_OK | MB_ICONSTOP);
}

void TApplication::BringToFront() {
  if (FMainForm && FMainForm->HandleAllocated()) BringWindowToTop(FMainForm->Handle());
}

// ---- hints ----

void TApplication::SetHint(const String& v) {
  if (FHint == v) return;
  FHint = v;
  OnHint(this);
}

void TApplication::SetShowHint(bool v) {
  if (FShowHint == v) return;
  FShowHint = v;
  if (!v) CancelHint();
}

TControl* TApplication::GetHintControl(TControl* control) {
  while (control && !control->ShowHint()) control = control->Parent();
  if (control && control->ComponentState().Contains(csDesigning)) control = nullptr;
  return control;
}

// Replaces a running timer, so showing and hiding are never both pending. A pause of 0 or less
// becomes 1 millisecond.
void TApplication::StartHintTimer(Integer pause, int kind) {
  StopHintTimer();
  FTimerKind = kind;
  SetTimer(Handle(), kHintTimer, UINT(std::max(1, pause)), nullptr);
}

void TApplication::StopHintTimer() {
  if (FTimerKind && FHandle) KillTimer(FHandle, kHintTimer);
  FTimerKind = 0;
}

void TApplication::HintMouseMessage(TControl* control, TMessage& m) {
  TWMMouse mm{m};
  TPoint screen;
  // A control without a window to measure against may throw here; such a mouse message has no
  // bearing on hints and is ignored.
  try {
    screen = control->ClientToScreen(mm.Pos());
  } catch (Exception&) {
    return;
  }
  TControl* under = FindDragTarget(screen, true);
  if (!under) under = control;
  // The long hint of what is under the mouse goes to the status line.
  TControl* withHint = under;
  while (withHint && withHint->Hint().empty()) withHint = withHint->Parent();
  SetHint(withHint ? GetLongHint(withHint->Hint()) : String());
  TControl* hc = GetHintControl(under);
  if (!hc || !FShowHint) {
    CancelHint();
    return;
  }
  // Nothing happens while the pointer stays in the area of the current hint. Until ActivateHint
  // sets the area anew it is still that of the last hint, so moves outside it start the pause
  // again and the hint waits for the mouse to rest.
  if (hc != FHintControl || !PtInRect(&FHintCursorRect, screen)) {
    bool wasActive = FHintActive;
    // Once a hint has been shown, the next control gets the short pause, also after the first hint
    // timed out, since HideHint leaves FHintActive alone. The control may change the pause through
    // CM_HINTSHOWPAUSE.
    Integer pause = wasActive ? HintShortPause : HintPause;
    hc->Perform(CM_HINTSHOWPAUSE, WPARAM(wasActive), LPARAM(&pause));
    if (FHintControl != hc) {
      if (FHintControl) FHintControl->RemoveFreeNotification(this);
      FHintControl = hc;
      hc->FreeNotification(this);
    }
    HideHint();
    FHintActive = wasActive;
    StartHintTimer(pause, kTimerShow);
  }
}

void TApplication::HintTimerExpired() {
  // Saved first, because StopHintTimer sets the kind back to 0. Stopping makes the repeating timer
  // fire just once.
  int kind = FTimerKind;
  StopHintTimer();
  if (kind == kTimerShow) {
    TPoint p;
    GetCursorPos(&p);
    ActivateHint(p);
  } else if (kind == kTimerHide) {
    HideHint();
  }
}

// Collects the defaults in a THintInfo, lets the control and then OnShowHint change or refuse
// them, and shows the window. Ends by starting the timer that hides it again.
void TApplication::ActivateHint(TPoint cursorPos) {
  if (!FHintControl || !FShowHint) return;
  TControl* hc = FHintControl;
  THintInfo info;
  info.HintControl = hc;
  info.CursorPos = hc->ScreenToClient(cursorPos);
  info.CursorRect = hc->ClientRect();
  info.HintMaxWidth = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
  info.HintColor = HintColor;
  info.HideTimeout = HintHidePause;
  info.HintWindowClass = HintWindowClass;
  TControl* withHint = hc;
  while (withHint && withHint->Hint().empty()) withHint = withHint->Parent();
  info.HintStr = withHint ? GetShortHint(withHint->Hint()) : String();
  // Below the pointer, clear of the cursor's shape.
  info.HintPos = {cursorPos.X, cursorPos.Y + 20};
  // A result other than 0 refuses the hint, and then OnShowHint is not asked. The control gets the
  // address of info, so it can change text, place, color and window class.
  bool canShow = hc->Perform(CM_HINTSHOW, 0, LPARAM(&info)) == 0;
  if (canShow) OnShowHint(info.HintStr, canShow, info);
  TPoint tl = hc->ClientToScreen(info.CursorRect.TopLeft());
  TPoint br = hc->ClientToScreen(info.CursorRect.BottomRight());
  // Set from CursorRect after the handlers had their say, and also when the hint is refused. The
  // pointer can then move within that area without the question being asked again.
  FHintCursorRect = {tl.X, tl.Y, br.X, br.Y};
  if (!canShow || info.HintStr.empty()) {
    HideHint();
    FHintActive = false;
    return;
  }
  // The window is kept from hint to hint and made anew only when another class is wanted.
  if (!FHintWindow || FHintWindow->ClassType() != info.HintWindowClass) {
    delete FHintWindow;
    FHintWindow = nullptr;
    TClass cls = info.HintWindowClass ? info.HintWindowClass : THintWindow::StaticClass();
    FHintWindow = dynamic_cast<THintWindow*>(cls->Create(this));
    if (!FHintWindow) return;
  }
  FHintWindow->SetColor(info.HintColor);
  TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  OffsetRect(&r, info.HintPos.X, info.HintPos.Y);
  FHintWindow->ActivateHintData(r, info.HintStr, info.HintData);
  FHintActive = true;
  StartHintTimer(info.HideTimeout, kTimerHide);
}

// Hides the window only. FHintControl stays, so the same hint does not come back while the pointer
// rests in its area; CancelHint forgets it altogether.
void TApplication::HideHint() {
  if (FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle())) {
    ShowWindow(FHintWindow->Handle(), SW_HIDE);
  }
}

void TApplication::CancelHint() {
  if (FHintControl) {
    HideHint();
    FHintControl->RemoveFreeNotification(this);
    FHintControl = nullptr;
    FHintActive = false;
    StopHintTimer();
  }
}

// ===========================================================================
// TScreen

IMPLEMENT_CLASS(TScreen, p) {}

namespace {
// A 32x32 cursor drawn with GDI: black lines on a white-filled shape.
HCURSOR MakeCursor(int xHot, int yHot, const std::function<void(HDC)>& shape, const std::function<void(HDC)>& fill) {
  // Makes two bitmaps with the same drawing calls: the mask, where black marks the pixels of the
  // cursor, and the colors. The caller's functions must draw with the pen and brush already
  // selected, because these differ between the two passes.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP color = CreateCompatibleBitmap(screen, 32, 32);
  HBITMAP mask = CreateCompatibleBitmap(screen, 32, 32);
  ReleaseDC(nullptr, screen);
  TRect all{0, 0, 32, 32};
  // Mask: white is transparent; the shape's area black.
  HGDIOBJ old = SelectObject(dc, mask);
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  fill(dc);
  shape(dc);
  SelectObject(dc, color);
  // Outside the shape the colors must be black: where the mask is white, the color is combined
  // with the screen, and black leaves it unchanged.
  FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  fill(dc);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  shape(dc);
  // The bitmap has to leave the device context, as one that is still selected cannot be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  HCURSOR c = CreateCursorFromBitmap(color, mask, xHot, yHot);
  DeleteObject(color);
  DeleteObject(mask);
  return c;
}

void Arrow(HDC dc) {
  // The tip lies at 0,0, the hot spot of the cursors drawn with this arrow.
  TPoint pts[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
  Polygon(dc, pts, 7);
}

void RegisterStandardCursors() {
  struct {
    TCursor id;
    LPCSTR idc;
  } const std[] = {
      {crDefault, IDC_ARROW},    {crArrow, IDC_ARROW},       {crCross, IDC_CROSS},     {crIBeam, IDC_IBEAM},
      {crSizeNESW, IDC_SIZENESW}, {crSizeNS, IDC_SIZENS},    {crSizeNWSE, IDC_SIZENWSE}, {crSizeWE, IDC_SIZEWE},
      {crUpArrow, IDC_UPARROW},  {crHourGlass, IDC_WAIT},    {crNo, IDC_NO},           {crAppStart, IDC_APPSTARTING},
      {crHelp, IDC_HELP},        {crHandPoint, IDC_HAND},    {crSizeAll, IDC_SIZEALL},
  };
  // Fills the numbered table that TScreen::Cursors reads. The drawn cursors below are those
  // without a system shape in this list.
  for (auto& s : std) SetNumberedCursor(s.id, LoadCursor(nullptr, s.idc));
  SetNumberedCursor(crNone, nullptr);
  auto none = [](HDC) {};
  // Drag: the arrow with a page below it.
  SetNumberedCursor(crDrag, MakeCursor(0, 0, none, [](HDC dc) {
    Arrow(dc);
    Rectangle(dc, 8, 18, 20, 27);
  }));
  SetNumberedCursor(crMultiDrag, MakeCursor(0, 0, none, [](HDC dc) {
    // The rear page is drawn first, so the front one covers part of it.
    Arrow(dc);
    Rectangle(dc, 11, 16, 23, 25);
    Rectangle(dc, 8, 19, 20, 28);
  }));
  // No drop: a ring with a bar.
  SetNumberedCursor(crNoDrop, MakeCursor(10, 10, [](HDC dc) {
    MoveToEx(dc, 4, 4, nullptr);
    LineTo(dc, 17, 17);
  }, [](HDC dc) { Ellipse(dc, 1, 1, 20, 20); }));
  // Splitters: two bars with arrows out.
  SetNumberedCursor(crHSplit, MakeCursor(11, 11, none, [](HDC dc) {
    // The bars lie on both sides of the hot spot at 11,11, and the arrow tips at x = 1 and x = 22
    // point away from them.
    Rectangle(dc, 9, 2, 11, 21);
    Rectangle(dc, 12, 2, 14, 21);
    TPoint l[] = {{1, 11}, {6, 6}, {6, 16}};
    TPoint r[] = {{22, 11}, {17, 6}, {17, 16}};
    Polygon(dc, l, 3);
    Polygon(dc, r, 3);
  }));
  SetNumberedCursor(crVSplit, MakeCursor(11, 11, none, [](HDC dc) {
    Rectangle(dc, 2, 9, 21, 11);
    Rectangle(dc, 2, 12, 21, 14);
    TPoint u[] = {{11, 1}, {6, 6}, {16, 6}};
    TPoint d[] = {{11, 22}, {6, 17}, {16, 17}};
    Polygon(dc, u, 3);
    Polygon(dc, d, 3);
  }));
  // Waiting for the database: the arrow with an hourglass and a barrel.
  SetNumberedCursor(crSQLWait, MakeCursor(0, 0, none, [](HDC dc) {
    Arrow(dc);
    TPoint glass[] = {{14, 12}, {24, 12}, {19, 18}, {24, 24}, {14, 24}, {19, 18}};
    Polygon(dc, glass, 6);
    Ellipse(dc, 22, 20, 31, 24);
    Rectangle(dc, 22, 22, 31, 30);
  }));
}
}  // namespace

TScreen::TScreen(TComponent* owner) : TComponent(owner) {
  RegisterStandardCursors();
  FHintFont = new TFont();
  FIconFont = new TFont();
  // Data modules report to the screen through this pointer. The destructor clears it only if it is
  // still this function, so a hook set by someone else survives.
  DataModuleListHook = ScreenAddDataModule;
}

TScreen::~TScreen() {
  if (DataModuleListHook == ScreenAddDataModule) DataModuleListHook = nullptr;
  delete FFonts;
  delete FHintFont;
  delete FIconFont;
  if (Screen == this) Screen = nullptr;
}

// For crDefault the window under the pointer is asked to choose, as if the mouse had just moved
// there, so the right shape appears without waiting for a real move. Any other value is set at
// once.
void TScreen::SetCursor(TCursor value) {
  FCursor = value;
  if (value == crDefault) {
    TPoint p;
    GetCursorPos(&p);
    HWND h = WindowFromPoint(p);
    if (h) SendMessage(h, WM_SETCURSOR, WPARAM(h), MAKELPARAM(WORD(HTCLIENT), WORD(WM_MOUSEMOVE)));
    else ::SetCursor(Cursors(crArrow));
  } else {
    ::SetCursor(Cursors(value));
  }
}

HCURSOR TScreen::Cursors(Integer index) { return GetNumberedCursor(index); }

void TScreen::SetCursors(Integer index, HCURSOR handle) {
  // The default cursor cannot be removed, since controls without one of their own fall back on it.
  if (index == crDefault && !handle) return;
  SetNumberedCursor(index, handle);
}

Integer TScreen::FormCount() const {
  Integer n = 0;
  for (TCustomForm* f : FCustomForms)
    if (dynamic_cast<TForm*>(f)) ++n;
  return n;
}

// Counts only the TForm objects, as FormCount does: the index goes down just for those. With a
// TForm, a plain custom form and a TForm in the list, index 1 gives the third entry. An index out
// of range ends in the list error.
TForm* TScreen::Forms(Integer index) const {
  for (TCustomForm* f : FCustomForms)
    if (auto* t = dynamic_cast<TForm*>(f))
      if (index-- == 0) return t;
  TList::Error(SListIndexError, index);
}

TForm* TScreen::ActiveForm() const { return dynamic_cast<TForm*>(FActiveCustomForm); }

// Read once and kept, so fonts installed later do not appear. The list belongs to the screen and
// must not be freed by the caller. Sorting is switched on after filling, so the names are sorted
// once.
TStrings* TScreen::Fonts() {
  if (!FFonts) {
    auto* list = new TStringList();
    for (const String& f : GetFontFamilies()) list->Add(f);
    list->SetSorted(true);
    FFonts = list;
  }
  return FFonts;
}

Integer TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
Integer TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
Integer TScreen::PixelsPerInch() const { return ScreenPixelsPerInch(); }

void TScreen::AddForm(TCustomForm* form) {
  FCustomForms.push_back(form);
}

// Clears every pointer to the form before OnActiveFormChange fires. A second call for the same
// form finds nothing and fires nothing, which BeforeDestruction and the destructor rely on.
void TScreen::RemoveForm(TCustomForm* form) {
  FCustomForms.erase(std::remove(FCustomForms.begin(), FCustomForms.end(), form), FCustomForms.end());
  bool formChanged = false;
  if (FActiveCustomForm == form) {
    FActiveCustomForm = nullptr;
    formChanged = true;
  }
  if (FFocusedForm == form) FFocusedForm = nullptr;
  if (FActiveControl && GetParentForm(FActiveControl) == form) {
    FActiveControl = nullptr;
    OnActiveControlChange(this);
  }
  if (formChanged) OnActiveFormChange(this);
}

// Both fields are set before either event fires, so a handler sees the new form together with its
// new control. Nothing fires when neither has changed.
void TScreen::SetActive(TCustomForm* form, TWinControl* control) {
  bool formChanged = FActiveCustomForm != form;
  bool controlChanged = FActiveControl != control;
  FActiveCustomForm = form;
  FActiveControl = control;
  if (controlChanged) OnActiveControlChange(this);
  if (formChanged) OnActiveFormChange(this);
}
