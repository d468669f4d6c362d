// The class library's control classes over our window system: TControl (a
// rectangle on a parent), TWinControl (a control with a window of its own),
// TCustomControl (a windowed control with a canvas to paint on) and
// TGraphicControl (no window: painted by its parent, mouse routed to it), the
// component messages (CM_*), reflected notifications (CN_*) and the
// in-process drag and drop.
//
// Messages reach a control through WndProc -> Dispatch -> the message
// handlers -> DefaultHandler. A class handles a message by overriding
// Dispatch with a switch on the message number and passing everything else
// to inherited::Dispatch; a handler's "inherited" is inherited::Dispatch.
#pragma once

#include <functional>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/WinApi.h"

class TControl;
class TWinControl;
class TCustomForm;
class TDragObject;
class TDragImageList;
class TPopupMenu;

// ---- The class library's component messages ----
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
inline constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
inline constexpr UINT CM_CANCELMODE = CM_BASE + 4;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_HITTEST = CM_BASE + 10;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
inline constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
inline constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
inline constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
inline constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
inline constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
inline constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
inline constexpr UINT CM_RELEASE = CM_BASE + 33;
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
inline constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
inline constexpr UINT CM_WININICHANGE = CM_BASE + 37;
inline constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
inline constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
inline constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
inline constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
inline constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
inline constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
inline constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
inline constexpr UINT CM_GETDATALINK = CM_BASE + 45;
inline constexpr UINT CM_CHILDKEY = CM_BASE + 46;
inline constexpr UINT CM_DRAG = CM_BASE + 47;
inline constexpr UINT CM_HINTSHOW = CM_BASE + 48;
inline constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
inline constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
inline constexpr UINT CM_RECREATEWND = CM_BASE + 51;
inline constexpr UINT CM_INVALIDATE = CM_BASE + 52;
inline constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
inline constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
inline constexpr UINT CM_CHANGED = CM_BASE + 55;
inline constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
inline constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
inline constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;

// Notifications a parent reflects to the child they concern.
inline constexpr UINT CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
inline constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
inline constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
inline constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
inline constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
inline constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
inline constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
inline constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
inline constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
inline constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
inline constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
inline constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
inline constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
inline constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
inline constexpr UINT CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
inline constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
inline constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
inline constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
inline constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
inline constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
inline constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// ---- Message records: typed views of a TMessage ----
struct TWMMouse {
  TMessage& M;
  WPARAM Keys() const { return M.WParam; }
  int XPos() const { return GET_X_LPARAM(M.LParam); }
  int YPos() const { return GET_Y_LPARAM(M.LParam); }
  TPoint Pos() const { return {XPos(), YPos()}; }
};
struct TWMKey {
  TMessage& M;
  Word CharCode() const { return Word(M.WParam); }
  void SetCharCode(Word c) { M.WParam = c; }
  LPARAM KeyData() const { return M.LParam; }
};

// ---- Shift state, mouse buttons, cursors ----
VELTRANE_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble);
using TShiftState = TSet<TShiftStateItem>;
// How an owner-drawn item is to be drawn (list boxes, combo boxes, menus).
VELTRANE_ENUM(TOwnerDrawStateItem, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
              odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit);
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
VELTRANE_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle);
// The modifier keys of a key message's data (Alt from its context bit).
TShiftState KeyDataToShiftState(LPARAM keyData);
// Buttons and modifiers of a mouse message's key flags.
TShiftState KeysToShiftState(WPARAM keys);
// The modifier keys and buttons held now (as of the last input message).
TShiftState GetShiftStateNow();

using TCursor = Smallint;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSize = crSizeAll;
bool CursorToIdent(Int64 cursor, String& ident);
bool IdentToCursor(const String& ident, Int64& cursor);
String CursorToString(TCursor cursor);
TCursor StringToCursor(const String& s);

// ---- Layout ----
// Which way a scroll bar lies (scrolling controls and the scroll bar control).
VELTRANE_ENUM(TScrollBarKind, sbHorizontal, sbVertical);
VELTRANE_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom);
using TAlignSet = TSet<TAlign>;
VELTRANE_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom);
using TAnchors = TSet<TAnchorKind>;
inline const TAnchors AnchorAlign[] = {
    {akLeft, akTop},                             // alNone
    {akLeft, akTop, akRight},                    // alTop
    {akLeft, akRight, akBottom},                 // alBottom
    {akLeft, akTop, akBottom},                   // alLeft
    {akRight, akTop, akBottom},                  // alRight
    {akLeft, akTop, akRight, akBottom},          // alClient
    {akLeft, akTop},                             // alCustom
};

VELTRANE_ENUM(TControlStateItem, csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded,
              csFocusing, csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking);
using TControlState = TSet<TControlStateItem>;
VELTRANE_ENUM(TControlStyleItem, csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents,
              csFramed, csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
              csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents);
using TControlStyle = TSet<TControlStyleItem>;

VELTRANE_ENUM(TBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin);
using TFormBorderStyle = TBorderStyle;
VELTRANE_ENUM(TDragMode, dmManual, dmAutomatic);
VELTRANE_ENUM(TDragKind, dkDrag, dkDock);
VELTRANE_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove);
VELTRANE_ENUM(TDragMessage, dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget);

using TModalResult = Integer;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;      // IDOK
inline constexpr TModalResult mrCancel = 2;  // IDCANCEL
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = mrNo + 1;
inline constexpr TModalResult mrNoToAll = mrAll + 1;
inline constexpr TModalResult mrYesToAll = mrNoToAll + 1;

using TCaption = String;

// ---- Events ----
using TMouseEvent = TMethodEvent<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = TMethodEvent<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = TMethodEvent<void(TObject* sender, Word& key, TShiftState shift)>;
using TKeyPressEvent = TMethodEvent<void(TObject* sender, char& key)>;
using TDragOverEvent = TMethodEvent<void(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = TMethodEvent<void(TObject* sender, TObject* source, int x, int y)>;
using TStartDragEvent = TMethodEvent<void(TObject* sender, TDragObject*& dragObject)>;
using TEndDragEvent = TMethodEvent<void(TObject* sender, TObject* target, int x, int y)>;
using TMouseWheelEvent = TMethodEvent<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
using TContextPopupEvent = TMethodEvent<void(TObject* sender, TPoint mousePos, bool& handled)>;
using TCanResizeEvent = TMethodEvent<void(TObject* sender, int& newWidth, int& newHeight, bool& resize)>;

// ---- Size constraints ----
using TConstraintSize = Integer;
class TSizeConstraints : public TPersistent {
  DECLARE_CLASS(TSizeConstraints, TPersistent)
  explicit TSizeConstraints(TControl* control = nullptr) : FControl(control) {}
  void Assign(TPersistent* source) override;
  TConstraintSize MaxHeight() const { return FMaxHeight; }
  TConstraintSize MaxWidth() const { return FMaxWidth; }
  TConstraintSize MinHeight() const { return FMinHeight; }
  TConstraintSize MinWidth() const { return FMinWidth; }
  void SetMaxHeight(TConstraintSize v);
  void SetMaxWidth(TConstraintSize v);
  void SetMinHeight(TConstraintSize v);
  void SetMinWidth(TConstraintSize v);
  TControl* Control() const { return FControl; }
  TNotifyEvent OnChange;

protected:
  virtual void Change();

private:
  TControl* FControl;
  TConstraintSize FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
};

// ---- Drag objects ----
struct TDragRec;
class TDragObject : public TObject {
  DECLARE_CLASS(TDragObject, TObject)
  TDragObject() = default;
  virtual void Assign(TDragObject* source);
  virtual String GetName();
  virtual void HideDragImage();
  virtual void ShowDragImage();
  virtual TDragImageList* GetDragImages() { return nullptr; }
  // The cursor over a target: accepted or not.
  virtual TCursor GetDragCursor(bool accepted, int x, int y);
  virtual void Finished(TObject* target, int x, int y, bool accepted) {}
  HWND DragTargetHandle() const { return FDragHandle; }
  TPoint DragPos() const { return FDragPos; }
  TObject* DragTarget() const { return FDragTarget; }
  bool Cancelling() const { return FCancelling; }
  bool Dropped() const { return FDropped; }
  // Free at the drag's end (objects the drag made itself).
  bool AutoFree = false;

private:
  friend class TControl;
  friend struct DragState;
  HWND FDragHandle = nullptr;
  TPoint FDragPos;
  TObject* FDragTarget = nullptr;
  TPoint FDragTargetPos;
  bool FCancelling = false;
  bool FDropped = false;
};

class TBaseDragControlObject : public TDragObject {
  DECLARE_CLASS(TBaseDragControlObject, TDragObject)
  explicit TBaseDragControlObject(TControl* control = nullptr) : FControl(control) {}
  void Assign(TDragObject* source) override;
  TControl* Control() const { return FControl; }
  void SetControl(TControl* c) { FControl = c; }

protected:
  TControl* FControl;
};

class TDragControlObject : public TBaseDragControlObject {
  DECLARE_CLASS(TDragControlObject, TBaseDragControlObject)
  explicit TDragControlObject(TControl* control = nullptr) : TBaseDragControlObject(control) {}
  TCursor GetDragCursor(bool accepted, int x, int y) override;
  TDragImageList* GetDragImages() override;
  void HideDragImage() override;
  void ShowDragImage() override;
  void Finished(TObject* target, int x, int y, bool accepted) override;
};

// What a CM_DRAG message carries (LParam points at it; WParam is the TDragMessage).
struct TDragRec {
  TPoint Pos;              // screen coordinates
  TDragObject* Source = nullptr;
  TObject* Target = nullptr;
  bool Docking = false;
};

// The drag in progress, if any.
TDragObject* DragObjectNow();
// A drag image list is shown while dragging when the source offers one; the
// image list class declares what it needs (BeginDrag/DragMove/EndDrag/...).
// The drag threshold: pixels the mouse moves before a deferred drag starts.
inline constexpr int DragThresholdDefault = 5;

// ---- TControl ----
class TControl : public TComponent {
  DECLARE_CLASS(TControl, TComponent)
  explicit TControl(TComponent* owner);
  ~TControl() override;
  void BeforeDestruction() override;

  void SetName(const String& newName) override;

  // Messages.
  virtual void WndProc(TMessage& message);
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);
  LRESULT Perform(UINT msg, WPARAM wp = 0, LPARAM lp = 0);

  // Geometry.
  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  void SetLeft(Integer v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(Integer v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(Integer v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(Integer v) { SetBounds(FLeft, FTop, FWidth, v); }
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);
  virtual TRect GetClientRect();
  TRect ClientRect() { return GetClientRect(); }
  Integer ClientWidth() { return ClientRect().Right; }
  Integer ClientHeight() { return ClientRect().Bottom; }
  void SetClientWidth(Integer v);
  void SetClientHeight(Integer v);
  virtual TPoint GetClientOrigin();
  TPoint ClientOrigin() { return GetClientOrigin(); }
  TPoint ClientToScreen(TPoint p);
  TPoint ScreenToClient(TPoint p);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors value);
  TSizeConstraints* Constraints() const { return FConstraints; }
  void SetConstraints(TSizeConstraints* value) { FConstraints->Assign(value); }
  void Realign_Parent();

  // Parent and visibility.
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);
  bool HasParent() override { return true; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* value) override;
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  void Show();
  void Hide();
  // Visible and every parent visible up to a window that shows.
  virtual bool IsShowing();
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool value);
  bool GetEnabled() const { return FEnabled; }
  void BringToFront();
  void SendToBack();
  void SetZOrder(bool topMost);
  virtual void SetZOrderPosition(Integer position);

  // Appearance.
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* value);

  // Text: the window's text while the window exists.
  String Caption() { return GetText(); }
  void SetCaption(const String& s) { SetText(s); }
  String Text() { return GetText(); }
  String GetText();
  void SetText(const String& value);
  Integer GetTextLen();
  Integer GetTextBuf(char* buffer, Integer size);
  void SetTextBuf(const char* buffer) { SetText(buffer ? buffer : ""); }

  // Hints.
  const String& Hint() const { return FHint; }
  void SetHint(const String& v) { FHint = v; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool value);

  // Style and state.
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle s) { FControlStyle = s; }
  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState s) { FControlState = s; }
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer v) { FHelpContext = v; }

  // Painting.
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }

  // Mouse.
  bool MouseCapture();
  void SetMouseCapture(bool value);
  // Between CM_MOUSEENTER and CM_MOUSELEAVE.
  bool MouseInClient() const { return FMouseInControl; }
  virtual void Click();
  virtual void DblClick();

  // Drag and drop.
  TDragMode DragMode() const { return FDragMode; }
  virtual void SetDragMode(TDragMode value) { FDragMode = value; }
  TDragKind DragKind() const { return FDragKind; }
  void SetDragKind(TDragKind v) { FDragKind = v; }
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor v) { FDragCursor = v; }
  // Immediate: the drag starts now; else once the mouse moved Threshold
  // pixels (negative: the platform's drag distance) with the button held.
  void BeginDrag(bool immediate, Integer threshold = -1);
  bool Dragging();
  void EndDrag(bool drop);
  virtual void DragDrop(TObject* source, int x, int y);
  virtual TDragImageList* GetDragImages() { return nullptr; }

  // Finds the parent form (the top of the parent chain, when it is a form).
  bool IsRightToLeft() const { return false; }

  // Events.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;
  TContextPopupEvent OnContextPopup;

protected:
  friend class TWinControl;
  friend class TSizeConstraints;
  friend class TDragControlObject;
  friend struct DragState;

  // Messages handled here.
  void WMMouseMove(TMessage& m);
  void WMLButtonDown(TMessage& m);
  void WMLButtonDblClk(TMessage& m);
  void WMRButtonDown(TMessage& m);
  void WMRButtonDblClk(TMessage& m);
  void WMMButtonDown(TMessage& m);
  void WMMButtonDblClk(TMessage& m);
  void WMLButtonUp(TMessage& m);
  void WMRButtonUp(TMessage& m);
  void WMMButtonUp(TMessage& m);
  void WMCancelMode(TMessage& m);
  void WMContextMenu(TMessage& m);
  void WMWindowPosChanged(TMessage& m);
  void CMVisibleChanged(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void CMFontChanged(TMessage& m);
  void CMColorChanged(TMessage& m);
  void CMParentFontChanged(TMessage& m);
  void CMParentColorChanged(TMessage& m);
  void CMParentCtl3DChanged(TMessage& m);
  void CMParentShowHintChanged(TMessage& m);
  void CMHitTest(TMessage& m);
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMDrag(TMessage& m);

  // Overridables.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void DoContextPopup(TPoint mousePos, bool& handled);
  virtual void DoStartDrag(TDragObject*& dragObject);
  virtual void DoEndDrag(TObject* target, int x, int y);
  virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
  virtual void DragCanceled() {}
  virtual void Resize();
  virtual void ConstrainedResize(Integer& minW, Integer& minH, Integer& maxW, Integer& maxH) {}
  virtual bool CanResize(Integer& newWidth, Integer& newHeight);
  virtual void DoConstraintsChange(TObject* sender);
  void DoConstrainedResize(Integer& newWidth, Integer& newHeight);
  virtual String GetTextValue();
  virtual void SetTextValue(const String& value);
  virtual void ChangeScale(Integer m, Integer d) {}
  virtual void Changed() { Perform(CM_CHANGED, 0, LPARAM(this)); }
  virtual void VisibleChanging() {}
  virtual void UpdateBoundsRect(const TRect& r);
  virtual void RequestAlign();
  // Invalidates the control's rectangle on its parent (graphic controls).
  void InvalidateControl(bool isVisible, bool isOpaque);
  virtual HWND GetDeviceContextWindow();
  friend class TControlCanvas;
  virtual TPopupMenu* GetPopupMenu() { return FPopupMenu; }
  void SendCancelMode(TControl* sender);
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void ReadState(TReader* reader) override;
  bool IsColorStored() const { return !FParentColor; }
  bool IsFontStored() const { return !FParentFont; }
  bool IsShowHintStored() const { return !FParentShowHint; }
  void DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift);
  void DoMouseUp(TMessage& m, TMouseButton button);
  void FontChanged(TObject* sender);
  void UpdateAnchorRules();
  void AnchorsChanged();

  TWinControl* FParent = nullptr;
  // The top of the parent chain as last found (GetParentForm asks it of every control in a deep nesting):
  // good while no control with children left its parent since.
  TControl* FTopCache = nullptr;
  unsigned long long FTopStamp = 0;
  TControl* TopParent();
  friend TCustomForm* GetParentForm(TControl* control);
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  // Where the anchors measure from: the bounds and the parent's client size
  // when the control was last placed by hand.
  TRect FAnchorBounds;
  TPoint FAnchorParentSize{-1, -1};
  TSizeConstraints* FConstraints = nullptr;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  TFont* FFont = nullptr;
  bool FParentFont = true;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  TCursor FCursor = crDefault;
  TPopupMenu* FPopupMenu = nullptr;
  String FText;
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState FControlState;
  Integer FHelpContext = 0;
  TDragMode FDragMode = dmManual;
  TDragKind FDragKind = dkDrag;
  TCursor FDragCursor = crDrag;
  bool FMouseInControl = false;
};

using TControlClass = TClass;

// ---- TWinControl ----
struct TCreateParams {
  String Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASS WindowClass;
  String WinClassName;
};

class TWinControl : public TControl {
  DECLARE_CLASS(TWinControl, TControl)
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;
  void BeforeDestruction() override;
  // A control living in a window of someone else's.
  static TWinControl* CreateParented(HWND parentWindow, TClass cls);

  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

  // The window.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND value);
  // Destroys the window and makes a new one: text, bounds, children and focus stay.
  void RecreateWnd();
  bool Showing() const { return FShowing; }
  bool IsShowing() override { return FShowing; }
  TBrush* Brush() const { return FBrush; }

  // Children.
  // Graphic children first, then windowed ones, each in z-order bottom first.
  Integer ControlCount() const { return Integer(FControls.size() + FWinControls.size()); }
  TControl* Controls(Integer index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(TControl* control);
  // The child at a client point; allowDisabled also finds disabled ones.
  TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false);
  void Broadcast(TMessage& message);
  void NotifyControls(UINT msg);
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root) override;

  // Alignment.
  void DisableAlign();
  void EnableAlign();
  void Realign();
  bool AlignDisabled() const { return FAlignLevel != 0; }
  virtual void AlignControls(TControl* control, TRect& rect);
  void AlignControl(TControl* control);
  virtual void AdjustClientRect(TRect& rect) {}
  void ScrollBy(Integer deltaX, Integer deltaY);

  // Focus and tab order.
  Integer TabOrder();
  void SetTabOrder(Integer value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  virtual bool CanFocus();
  virtual bool Focused();
  virtual void SetFocus();
  // Depth first; a control may put another in its own place.
  virtual void GetTabOrderList(std::vector<TWinControl*>& list);
  TWinControl* FindNextControl(TWinControl* cur, bool goForward, bool checkTabStop, bool checkParent);
  void SelectNext(TWinControl* cur, bool goForward, bool checkTabStop);
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  TRect GetClientRect() override;
  TPoint GetClientOrigin() override;
  void SetParent(TWinControl* parent) override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void PaintTo(HDC dc, int x, int y);

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TMouseWheelEvent OnMouseWheel;

protected:
  friend class TControl;
  friend class TCustomForm;
  friend class TApplication;
  // Window creation.
  virtual void CreateParams(TCreateParams& params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& params);
  virtual void CreateHandle();
  virtual void DestroyHandle();
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  virtual void DefWndProc(TMessage& message);
  // Builds the window on a registered window class (EDIT, LISTBOX, ...): the
  // control's own class takes that class's styles, and messages the control
  // leaves go on to that class's window procedure.
  void CreateSubClass(TCreateParams& params, LPCSTR className);
  void UpdateShowing();
  void UpdateControlState();
  void UpdateBounds();
  virtual void ShowControl(TControl* control);
  HWND PrecedingWindow(TWinControl* control);
  void SetWindowStyleBit(DWORD bit, bool on, bool ex = false);

  // Painting.
  virtual void PaintWindow(HDC dc);
  void PaintHandler(TMessage& m);
  void PaintControls(HDC dc, TControl* first);

  // Keys.
  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyUp(Word& key, TShiftState shift);
  virtual void KeyPress(char& key);
  bool DoKeyDown(TMessage& m);
  bool DoKeyUp(TMessage& m);
  bool DoKeyPress(TMessage& m);
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
  virtual void DoEnter();
  virtual void DoExit();
  bool IsControlMouseMsg(TMessage& m);
  virtual void SelectFirst();
  virtual bool DialogChar(UINT ch);
  void AlignControlsNow();

  // Messages handled here.
  void WMPaint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMCommand(TMessage& m);
  void WMNotify(TMessage& m);
  void WMSize(TMessage& m);
  void WMMove(TMessage& m);
  void WMSetCursor(TMessage& m);
  void WMKeyDown(TMessage& m);
  void WMKeyUp(TMessage& m);
  void WMChar(TMessage& m);
  void WMSysKeyDown(TMessage& m);
  void WMSysChar(TMessage& m);
  void WMSetFocus(TMessage& m);
  void WMKillFocus(TMessage& m);
  void WMMouseWheel(TMessage& m);
  void WMNCDestroy(TMessage& m);
  void WMDestroy(TMessage& m);
  void CNKeyDown(TMessage& m);
  void CNChar(TMessage& m);
  void CMEnter(TMessage& m);
  void CMExit(TMessage& m);
  void CMDialogKey(TMessage& m);
  void CMDialogChar(TMessage& m);
  void CMFocusChanged(TMessage& m);
  void CMShowingChanged(TMessage& m);
  void CMVisibleChangedW(TMessage& m);
  void CMEnabledChangedW(TMessage& m);
  void CMColorChangedW(TMessage& m);
  void CMFontChangedW(TMessage& m);
  void CMCtl3DChanged(TMessage& m);
  void CMSysColorChange(TMessage& m);
  void CMShowHintChanged(TMessage& m);
  void CMRecreateWnd(TMessage& m);
  void CMInvalidate(TMessage& m);
  void CMTextChanged(TMessage& m) {}

  friend LRESULT ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  WNDPROC FDefWndProc = nullptr;  // the sub-classed window class's procedure
  std::vector<TControl*> FControls;        // graphic children
  std::vector<TWinControl*> FWinControls;  // windowed children
  std::vector<TWinControl*> FTabList;    // windowed children in tab order
  TBrush* FBrush = nullptr;
  bool FShowing = false;
  bool FTabStop = false;
  Integer FAlignLevel = 0;
  // Whether any child is aligned or anchored but to the top left (-1: not known since the children or
  // their alignment changed): a form of many placed controls aligns nothing each time one loads.
  signed char FAlignWork = -1;
  bool FRecreating = false;
  bool FAlignPending = false;
  TPoint FResizeSize{-1, -1};  // the size Resize last reported
};

// A windowed control with a canvas: Paint draws on it.
class TCustomControl : public TWinControl {
  DECLARE_CLASS(TCustomControl, TWinControl)
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas; }
  void Dispatch(TMessage& message) override;

protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;
  TCanvas* FCanvas = nullptr;
};

// A control without a window: its parent paints it and hands it its mouse.
class TGraphicControl : public TControl {
  DECLARE_CLASS(TGraphicControl, TControl)
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return FCanvas; }
  void Dispatch(TMessage& message) override;

protected:
  virtual void Paint() {}
  TCanvas* FCanvas = nullptr;
};

// The control whose window this is (ours only), or nullptr.
TWinControl* FindControl(HWND handle);
// The control under a screen point (graphic controls included).
TControl* FindDragTarget(TPoint pos, bool allowDisabled);
TControl* FindVCLWindow(TPoint pos);
// The control that has the mouse captured (a graphic control included).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// Cancels a drag in progress, as Esc does.
void CancelDrag();
// The form the control sits on (the top of its parent chain), or nullptr.
TCustomForm* GetParentForm(TControl* control);
TCustomForm* ValidParentForm(TControl* control);
bool IsAccel(Word vk, const String& caption);

// DrawText on a canvas with the canvas's font and font colour, background left as it is.
int DrawCanvasText(TCanvas* canvas, const String& text, TRect& rect, UINT format);

// Shows a control's pop-up menu at a screen point; the menus unit sets it.
// Answers whether a menu came up.
extern std::function<bool(TPopupMenu* menu, TControl* control, TPoint screenPos)> PopupMenuHook;
// Finds a key (CN_KEYDOWN/CN_SYSKEYDOWN) among the shortcuts of the menus of the
// control, its parents and its form, and runs the item; the menus unit sets it.
extern std::function<bool(TWinControl* control, TMessage& key)> MenuKeyHook;

// The window procedure of every control's window class.
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// A canvas on a control: outside painting it draws through a DC of its own
// (the parent's, clipped and moved, for a graphic control), released by
// FreeHandle, when the window goes and when the application is idle.
class TControlCanvas : public TCanvas {
  DECLARE_CLASS(TControlCanvas, TCanvas)
  TControlCanvas() = default;
  ~TControlCanvas() override;
  TControl* Control() const { return FControl; }
  void SetControl(TControl* control);
  void FreeHandle();
  HWND Window() const { return FWindow; }
  // Every control canvas drops the DC it holds.
  static void FreeDeviceContexts();

protected:
  void CreateHandle() override;

private:
  TControl* FControl = nullptr;
  HDC FDeviceContext = nullptr;
  HWND FWindow = nullptr;
};
