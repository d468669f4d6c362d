// Forms, the application object, the screen and hint windows.
//
// A form is a windowed control whose window is a top-level one (or a child
// window while it has a parent). The application runs the message loop,
// times hints and turns exceptions that reach a window procedure into a
// message box; the screen knows the forms and data modules in creation
// order, the active form and control, and the cursors by number.
#pragma once

#include <functional>
#include <vector>

#include "platform/Controls.h"

class TApplication;
class TScreen;
class THintWindow;
class TMainMenu;

VELTRANE_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop);
VELTRANE_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp);
using TBorderIcons = TSet<TBorderIcon>;
VELTRANE_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
              poDesktopCenter, poMainFormCenter, poOwnerFormCenter);
VELTRANE_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized);
VELTRANE_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize);
VELTRANE_ENUM(TFormStateItem, fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated);
using TFormState = TSet<TFormStateItem>;

using TCloseEvent = TMethodEvent<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = TMethodEvent<void(TObject* sender, bool& canClose)>;

inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";
inline constexpr const char* SCannotFocus = "Cannot focus a disabled or invisible window";
inline constexpr const char* SParentRequired = "Control '%s' has no parent window";

class TCustomForm : public TWinControl {
  DECLARE_CLASS(TCustomForm, TWinControl)
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& message) override;

  TCanvas* Canvas() const { return FCanvas; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons value);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }
  TWindowState WindowState();
  void SetWindowState(TWindowState value);
  // The menu bar shown above the client area.
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* value);
  TRect GetClientRect() override;
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool v) { FKeyPreview = v; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* control);
  TFormState FormState() const { return FFormState; }
  bool Active() const { return FActive; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer v) { FPixelsPerInch = v; }
  bool Scaled() const { return FScaled; }
  void SetScaled(bool v) { FScaled = v; }
  String HelpFile;

  void Show();
  void Hide();
  virtual TModalResult ShowModal();
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the messages pending now have been handled.
  void Release();
  void FocusControl(TWinControl* control);
  bool SetFocusedControl(TWinControl* control);
  void DefocusControl(TWinControl* control, bool removing);
  void SetFocus() override;
  // The writer stores the form's non-visual components first, then its controls.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  // Into another control (a child window) and out again (a top-level one).
  void SetParent(TWinControl* parent) override;
  bool CanFocus() override { return Visible() && Enabled(); }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnPaint;

protected:
  friend class TScreen;
  friend class TApplication;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void PaintWindow(HDC dc) override;
  virtual void Paint();
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Resize() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void CloseModal();
  void SetWindowFocus();
  void UpdateWindowStyles();

  void WMClose(TMessage& m);
  void WMActivate(TMessage& m);
  void WMSysCommand(TMessage& m);
  void WMEraseBkgndF(TMessage& m);
  void CMActivate(TMessage& m);
  void CMDeactivate(TMessage& m);
  void CMDialogKeyF(TMessage& m);
  void CMRelease(TMessage& m);
  void CMShowingChangedF(TMessage& m);
  void CMVisibleChangedF(TMessage& m);

  TCanvas* FCanvas = nullptr;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle FFormStyle = fsNormal;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  bool FKeyPreview = false;
  TMainMenu* FMenu = nullptr;
  bool FActive = false;
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TFormState FFormState;
  TModalResult FModalResult = mrNone;
  Integer FPixelsPerInch = 96;
  bool FScaled = true;
  bool FCreated = false;
  bool FDestroyed = false;
  bool FPositioned = false;
};

class TForm : public TCustomForm {
  DECLARE_CLASS(TForm, TCustomForm)
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
  void Restore() { SetWindowState(wsNormal); }
};

using TFormClass = TClass;

// Tests answer a ShowModal without a user. The hook gets the form once it is
// shown (OnShow and OnActivate have run), sets its fields, and returns a
// modal result or presses a button (which sets ModalResult); the form then
// closes the usual way (OnCloseQuery, OnClose), and a close refused there
// asks the hook again. Returning mrNone without a ModalResult lets the form
// run modally as usual.
using TModalFormHook = std::function<TModalResult(TCustomForm* form)>;
// Installs Hook for forms of the class named ClassName and of classes derived
// from it (the nearest class with a hook answers); nullptr removes it.
// Returns the hook that was installed for that name.
TModalFormHook SetModalFormHook(const String& className, TModalFormHook hook);
template <class F, class Fn>
TModalFormHook SetModalFormHook(Fn fn) {
  return SetModalFormHook(F::StaticClass()->ClassName(),
                          [fn](TCustomForm* f) -> TModalResult { return fn(static_cast<F*>(f)); });
}

// ---------------------------------------------------------------------------
// Hint windows.
class THintWindow : public TCustomControl {
  DECLARE_CLASS(THintWindow, TCustomControl)
  explicit THintWindow(TComponent* owner);
  // Shows the window at rect (screen coordinates) with the text.
  virtual void ActivateHint(TRect rect, const String& hint);
  virtual void ActivateHintData(TRect rect, const String& hint, void* data) { ActivateHint(rect, hint); }
  // The rectangle the text needs, at (0, 0), wrapped at maxWidth.
  virtual TRect CalcHintRect(Integer maxWidth, const String& hint, void* data);
  virtual bool IsHintMsg(const MSG& msg);
  void ReleaseHandle();

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void Dispatch(TMessage& message) override;
};
using THintWindowClass = TClass;
extern THintWindowClass HintWindowClass;

struct THintInfo {
  TControl* HintControl = nullptr;
  TCursor HintCursor = crDefault;
  String HintStr;
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;
  TPoint CursorPos;
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  THintWindowClass HintWindowClass = nullptr;
  TPoint HintPos;  // screen point of the hint window's top left
  void* HintData = nullptr;
};
using TShowHintEvent = TMethodEvent<void(String& hintStr, bool& canShow, THintInfo& hintInfo)>;
using TExceptionEvent = TMethodEvent<void(TObject* sender, Exception* e)>;
using TIdleEvent = TMethodEvent<void(TObject* sender, bool& done)>;
using TMessageEvent = TMethodEvent<void(MSG& msg, bool& handled)>;
// Sees the messages of the application's window before it does; answering
// true marks the message handled (its Result is returned).
using TWindowHook = TMethodEvent<bool(TMessage& message)>;
// Answers a help request itself (true: shown); callHelp left true passes it on to the help file.
using THelpEvent = TMethodEvent<bool(Word command, NativeInt data, bool& callHelp)>;

// "Short|long": the part before the bar, and after it (the whole text without one).
String GetShortHint(const String& hint);
String GetLongHint(const String& hint);

// ---------------------------------------------------------------------------
class TApplication : public TComponent {
  DECLARE_CLASS(TApplication, TComponent)
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // A hidden window of its own (timers, the clipboard's owner).
  HWND Handle();
  String Title() const { return FTitle; }
  void SetTitle(const String& v) { FTitle = v; }
  String HelpFile;
  String ExeName() const;
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* f) { FMainForm = f; }
  bool Terminated() const { return FTerminated; }
  // Cleared again for the next run (tests run several loops in one process).
  void SetTerminated(bool v) { FTerminated = v; }
  bool ShowMainForm = true;

  void Initialize() {}
  // Creates a form (or data module) owned by the application; the first form becomes the main form.
  void CreateForm(TClass cls, void* reference);
  template <class T>
  void CreateForm(T*& reference) { CreateForm(T::StaticClass(), &reference); }
  // Shows the main form and loops until the main form closes or Terminate.
  void Run();
  void ProcessMessages();
  void HandleMessage();
  void Terminate();
  void HandleException(TObject* sender);
  void ShowException(const Exception& e);
  // A message box drawn as our own form; flags MB_*; answers an ID* value.
  Integer MessageBox(const String& text, const String& caption, UINT flags = MB_OK);
  // Whether one of our windows is the active one (WM_ACTIVATEAPP); fires OnActivate/OnDeactivate.
  bool Active() const { return FActive; }
  void SetActive(bool value);
  void Minimize() {}
  void Restore() {}
  void BringToFront();
  bool IsKeyMsg(MSG& msg);
  // Hooks on the application's window (WM_ACTIVATEAPP and the rest), called
  // in the order added; a hook is held once.
  void HookMainWindow(const TWindowHook& hook);
  void UnhookMainWindow(const TWindowHook& hook);

  // Help: OnHelp first; then, unless it says otherwise, WinHelp with the active
  // form's HelpFile or else the application's (a file or an address). When there
  // is none, or it cannot be shown, the user is told so and the answer is false.
  bool HelpCommand(Integer command, NativeInt data);
  bool HelpContext(Integer context);
  bool HelpJump(const String& jumpID);
  THelpEvent OnHelp;

  // Hints.
  String Hint() const { return FHint; }
  void SetHint(const String& v);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v);
  TColor HintColor = clInfoBk;
  Integer HintPause = 500;
  Integer HintShortPause = 50;
  Integer HintHidePause = 2500;
  void CancelHint();
  void ActivateHint(TPoint cursorPos);
  void HideHint();
  void HintMouseMessage(TControl* control, TMessage& m);
  THintWindow* HintWindow() const { return FHintWindow; }
  TControl* HintControl() const { return FHintControl; }

  TNotifyEvent OnHint;
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TShowHintEvent OnShowHint;
  TMessageEvent OnMessage;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  void Notification(TComponent* component, TOperation operation) override;

private:
  friend LRESULT ApplicationWndProc(HWND, UINT, WPARAM, LPARAM);
  bool ProcessMessage(MSG& msg);
  void Idle(const MSG& msg);
  void DoMouseIdle();
  void HintTimerExpired();
  void StartHintTimer(Integer pause, int kind);
  void StopHintTimer();
  TControl* GetHintControl(TControl* control);

  HWND FHandle = nullptr;
  String FTitle;
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  String FHint;
  bool FShowHint = true;
  THintWindow* FHintWindow = nullptr;
  TControl* FHintControl = nullptr;
  TControl* FMouseControl = nullptr;
  bool FHintActive = false;
  int FTimerKind = 0;  // 0 none, 1 show, 2 hide
  TRect FHintCursorRect;
  std::vector<TWindowHook> FWindowHooks;
  bool FHandlingException = false;
  bool FActive = false;
};

// ---------------------------------------------------------------------------
class TScreen : public TComponent {
  DECLARE_CLASS(TScreen, TComponent)
  explicit TScreen(TComponent* owner);
  ~TScreen() override;

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  HCURSOR Cursors(Integer index);
  void SetCursors(Integer index, HCURSOR handle);

  // The forms that are TForms, in creation order.
  Integer FormCount() const;
  TForm* Forms(Integer index) const;
  Integer CustomFormCount() const { return Integer(FCustomForms.size()); }
  TCustomForm* CustomForms(Integer index) const { return FCustomForms.at(size_t(index)); }
  Integer DataModuleCount() const { return Integer(FDataModules.size()); }
  TDataModule* DataModules(Integer index) const { return FDataModules.at(size_t(index)); }
  TForm* ActiveForm() const;
  TCustomForm* ActiveCustomForm() const { return FActiveCustomForm; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  TStrings* Fonts();
  Integer Width() const;
  Integer Height() const;
  Integer PixelsPerInch() const;
  TRect WorkAreaRect() const { return GetWorkArea(); }
  Integer WorkAreaLeft() const { return WorkAreaRect().Left; }
  Integer WorkAreaTop() const { return WorkAreaRect().Top; }
  Integer WorkAreaWidth() const { return WorkAreaRect().Width(); }
  Integer WorkAreaHeight() const { return WorkAreaRect().Height(); }
  TFont* HintFont() const { return FHintFont; }
  TFont* IconFont() const { return FIconFont; }

  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

private:
  friend class TCustomForm;
  friend class TApplication;
  friend void ScreenAddDataModule(TDataModule*, bool);
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void SetActive(TCustomForm* form, TWinControl* control);

  TCursor FCursor = crDefault;
  std::vector<TCustomForm*> FCustomForms;  // creation order
  std::vector<TDataModule*> FDataModules;
  TCustomForm* FActiveCustomForm = nullptr;
  TWinControl* FActiveControl = nullptr;
  TCustomForm* FFocusedForm = nullptr;
  TStrings* FFonts = nullptr;
  TFont* FHintFont = nullptr;
  TFont* FIconFont = nullptr;
};

extern TApplication* Application;
extern TScreen* Screen;

// The hourglass for the duration of a scope, unless it shows already.
class TBusyCursor {
public:
  TBusyCursor() : FSaved(Screen ? Screen->Cursor() : crDefault) {
    if (Screen && FSaved != crHourGlass) Screen->SetCursor(crHourGlass);
  }
  ~TBusyCursor() {
    if (Screen && FSaved != crHourGlass) Screen->SetCursor(FSaved);
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  TCursor FSaved;
};
// Makes Application and Screen when they are not there yet (tests, the program's start).
void InitApplication();
