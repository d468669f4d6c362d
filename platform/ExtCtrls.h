// Extra controls of the class library: the timer, panels, bevels, shapes,
// paint boxes, images, splitters and scroll boxes.
#pragma once

#include "platform/Controls.h"

// Fires OnTimer every Interval milliseconds while enabled and assigned, on the
// thread's message loop, through a hidden window of its own.
class TTimer : public TComponent {
  DECLARE_CLASS(TTimer, TComponent)
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return FInterval; }
  void SetInterval(Cardinal value);
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& value);

protected:
  virtual void Timer();

private:
  friend LRESULT TimerWindowProc(HWND, UINT, WPARAM, LPARAM);
  void UpdateTimer();
  bool FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  HWND FWindow = nullptr;
  bool FRunning = false;
};

// Draws a 3D frame of width lines inside rect (top-left in topColor, bottom-right
// in bottomColor) and leaves rect shrunk by the frame.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width);

// ---------------------------------------------------------------------------
// Panels: a windowed container in the button face colour with up to two
// bevels, a border between them and a centred caption.
VELTRANE_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace);
using TPanelBevel = TBevelCut;
using TBevelWidth = Integer;
using TBorderWidth = Integer;

class TCustomPanel : public TCustomControl {
  DECLARE_CLASS(TCustomPanel, TCustomControl)
  explicit TCustomPanel(TComponent* owner);
  void Dispatch(TMessage& message) override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel value);
  TBevelWidth BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(TBevelWidth value);
  TBorderWidth BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(TBorderWidth value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool value) { FFullRepaint = value; }
  // The client rectangle less border and bevels: where aligned children go.
  void AdjustClientRect(TRect& rect) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  // Bevels and border together, in pixels on each side.
  Integer FrameWidth() const;
  void FrameChanged();

  TAlignment FAlignment = taCenter;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  TBevelWidth FBevelWidth = 1;
  TBorderWidth FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
  DECLARE_CLASS(TPanel, TCustomPanel)
  explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

// ---------------------------------------------------------------------------
// A bevel: lines or a box drawn lowered or raised, no window of its own.
VELTRANE_ENUM(TBevelStyle, bsLowered, bsRaised);
VELTRANE_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer);

class TBevel : public TGraphicControl {
  DECLARE_CLASS(TBevel, TGraphicControl)
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape value);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle value);

protected:
  void Paint() override;

private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// ---------------------------------------------------------------------------
// A shape drawn with its own pen and brush.
VELTRANE_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle);

class TShape : public TGraphicControl {
  DECLARE_CLASS(TShape, TGraphicControl)
  explicit TShape(TComponent* owner);
  ~TShape() override;
  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType value);
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* value) { FPen->Assign(value); }
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* value) { FBrush->Assign(value); }
  // Pen or brush changed: repaint.
  void StyleChanged(TObject* sender);

protected:
  void Paint() override;

private:
  TShapeType FShape = stRectangle;
  TPen* FPen;
  TBrush* FBrush;
};

// ---------------------------------------------------------------------------
// A paint box: OnPaint draws on its canvas.
class TPaintBox : public TGraphicControl {
  DECLARE_CLASS(TPaintBox, TGraphicControl)
  explicit TPaintBox(TComponent* owner);
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
};

// ---------------------------------------------------------------------------
// An image: shows a picture; a canvas on it makes it a bitmap of the control's size.
class TImage : public TGraphicControl {
  DECLARE_CLASS(TImage, TGraphicControl)
  explicit TImage(TComponent* owner);
  ~TImage() override;
  TPicture* Picture() const { return FPicture; }
  void SetPicture(TPicture* value) { FPicture->Assign(value); }
  // The picture's bitmap canvas (a bitmap of the control's size is made when
  // the picture is empty); raises EInvalidOperation for other graphics.
  TCanvas* Canvas();
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool Center() const { return FCenter; }
  void SetCenter(bool value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  // Where the picture is drawn in client coordinates.
  TRect DestRect();

protected:
  void Paint() override;

private:
  void PictureChanged(TObject* sender);
  TPicture* FPicture;
  bool FAutoSize = false;
  bool FCenter = false;
  bool FStretch = false;
  bool FTransparent = false;
  bool FDrawing = false;
};

// ---------------------------------------------------------------------------
// A splitter: dragged with the mouse, it resizes the aligned control it
// touches on the side it is aligned to.
VELTRANE_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern);
using TCanResizeSplitterEvent = TMethodEvent<void(TObject* sender, Integer& newSize, bool& accept)>;

class TSplitter : public TGraphicControl {
  DECLARE_CLASS(TSplitter, TGraphicControl)
  explicit TSplitter(TComponent* owner);
  void SetAlign(TAlign value);
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool value);
  Integer MinSize() const { return FMinSize; }
  void SetMinSize(Integer value) { FMinSize = value < 1 ? 1 : value; }
  bool AutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool value) { FAutoSnap = value; }
  TResizeStyle ResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle value) { FResizeStyle = value; }
  // The control the splitter resizes: the aligned sibling that touches it
  // on its aligned side, or nullptr.
  TControl* FindControl();

  TCanResizeSplitterEvent OnCanResize;
  TNotifyEvent OnMoved;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void UpdateControlSize(Integer newSize);
  Integer SizeFor(int x, int y);
  TControl* FControl = nullptr;
  TPoint FDownPos;
  Integer FOldSize = 0;
  Integer FMaxSize = 0;
  Integer FMinSize = 30;
  bool FBeveled = false;
  bool FAutoSnap = true;
  TResizeStyle FResizeStyle = rsPattern;
  bool FDragging = false;
};

// ---------------------------------------------------------------------------
// A scroll box: a bordered container whose scroll bars reach children placed
// beyond its client area.
class TScrollingWinControl;

class TControlScrollBar : public TPersistent {
  DECLARE_CLASS(TControlScrollBar, TPersistent)
  TControlScrollBar(TScrollingWinControl* control = nullptr, TScrollBarKind kind = sbHorizontal)
      : FControl(control), FKind(kind) {}
  void Assign(TPersistent* source) override;
  TScrollBarKind Kind() const { return FKind; }
  // How far the content reaches: set, or (with the owner's AutoScroll) computed from the children.
  Integer Range() const { return FRange; }
  void SetRange(Integer value);
  Integer Position() const { return FPosition; }
  void SetPosition(Integer value);
  Integer Increment() const { return FIncrement; }
  void SetIncrement(Integer value) { FIncrement = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Tracking() const { return FTracking; }
  void SetTracking(bool value) { FTracking = value; }
  // Shown: visible and the content reaches beyond the client area.
  bool IsScrollBarVisible();

private:
  friend class TScrollingWinControl;
  void ScrollMessage(WPARAM code);
  Integer ClientSize();
  void Update();
  TScrollingWinControl* FControl;
  TScrollBarKind FKind;
  Integer FRange = 0;
  Integer FCalcRange = 0;
  Integer FPosition = 0;
  Integer FIncrement = 8;
  bool FVisible = true;
  bool FTracking = false;
  bool FUpdating = false;
};

class TScrollingWinControl : public TWinControl {
  DECLARE_CLASS(TScrollingWinControl, TWinControl)
  explicit TScrollingWinControl(TComponent* owner);
  ~TScrollingWinControl() override;
  void Dispatch(TMessage& message) override;
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
  void SetHorzScrollBar(TControlScrollBar* value) { FHorzScrollBar->Assign(value); }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar; }
  void SetVertScrollBar(TControlScrollBar* value) { FVertScrollBar->Assign(value); }
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool value);
  // Scrolls so that the control is wholly in view (as much as fits).
  void ScrollInView(TControl* control);
  void AlignControls(TControl* control, TRect& rect) override;
  // Recomputes the ranges from the children and updates the bars.
  void UpdateScrollBars();

protected:
  void CreateWnd() override;
  void AdjustClientRect(TRect& rect) override;

private:
  friend class TControlScrollBar;
  TControlScrollBar* FHorzScrollBar;
  TControlScrollBar* FVertScrollBar;
  bool FAutoScroll = true;
  bool FUpdatingScrollBars = false;
};

class TScrollBox : public TScrollingWinControl {
  DECLARE_CLASS(TScrollBox, TScrollingWinControl)
  explicit TScrollBox(TComponent* owner);
  void Dispatch(TMessage& message) override;
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

protected:
  void CreateParams(TCreateParams& params) override;
  void PaintWindow(HDC dc) override;

private:
  TBorderStyle FBorderStyle = bsSingle;
};

// Makes the classes of this unit known to form descriptions.
void RegisterExtCtrlsClasses();
