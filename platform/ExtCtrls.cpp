/*
 * Implements a timer component and a set of simple controls: panel, bevel, shape, paint box,
 * image, splitter and scrolling containers. Property setters store a value and then invalidate,
 * realign, recreate the window or restart the timer, depending on what the value affects; Paint
 * later draws from the stored fields. The timer gets its ticks through a hidden window whose
 * handle is mapped back to the object. The splitter measures on mouse down and resizes its
 * neighbour from those figures while dragging. A scrolling container works out how far its
 * children reach, and its two bar objects turn that into ranges, positions and movement of the
 * children.
 */
#include "platform/ExtCtrls.h"

#include <algorithm>
#include <unordered_map>

#include "platform/Forms.h"

namespace {
// Maps each hidden timer window to its owner. The map is allocated once and never deleted, so a
// timer destroyed during program shutdown can still remove its entry.
std::unordered_map<HWND, TTimer*>& TimerWindows() {
  static auto* m = new std::unordered_map<HWND, TTimer*>;
  return *m;
}
}  // namespace

// Shared by the windows of all timers. A tick whose window is no longer in the map is swallowed
// without calling anything.
LRESULT TimerWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    auto it = TimerWindows().find(h);
    if (it != TimerWindows().end()) {
      try {
        it->second->Timer();
      } catch (...) {
        // The exception is reported with the timer as its sender and does not pass out through the
        // window system's dispatch. Before Application exists there is nobody to report to, so it
        // is rethrown.
        if (Application) Application->HandleException(it->second);
        else throw;
      }
    }
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

IMPLEMENT_CLASS(TTimer, p) {
  p.Prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
  p.Prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
  p.Prop("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
}

// The window class is registered once, by the first timer created. Each timer then gets its own
// message-only window, which is never shown, and so can use the fixed timer id 1 without clashing
// with other timers.
TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    wc.lpfnWndProc = TimerWindowProc;
    wc.lpszClassName = "TTimerWindow";
    RegisterClass(&wc);
    registered = true;
  }
  FWindow = CreateWindowEx(0, "TTimerWindow", "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  TimerWindows()[FWindow] = this;
}

// With FEnabled cleared first, UpdateTimer can only stop the system timer and not start it again.
// The map entry goes before the window, so the window procedure cannot find an object that is
// being destroyed.
TTimer::~TTimer() {
  FEnabled = false;
  UpdateTimer();
  TimerWindows().erase(FWindow);
  DestroyWindow(FWindow);
}

// Brings the system timer in line with the properties: it stops a running one, then starts anew
// only if enabled, with an interval above 0, a handler assigned and not in the designer. Every
// call that restarts it begins a full interval again. If SetTimer fails, FRunning stays false, so
// a later call does not kill a timer that was never set.
void TTimer::UpdateTimer() {
  if (FRunning) KillTimer(FWindow, 1);
  FRunning = false;
  if (FEnabled && FInterval > 0 && FOnTimer && !ComponentState().Contains(csDesigning)) {
    if (!SetTimer(FWindow, 1, FInterval, nullptr)) throw EOutOfResources("Not enough timers available");
    FRunning = true;
  }
}

void TTimer::SetEnabled(bool value) {
  if (FEnabled == value) return;
  FEnabled = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (FInterval == value) return;
  FInterval = value;
  UpdateTimer();
}

// Having a handler is one of the conditions for running, so assigning one can start the timer and
// clearing it stops it. Unlike the other setters this one does not compare first; assigning to a
// running timer restarts its interval.
void TTimer::SetOnTimer(const TNotifyEvent& value) {
  FOnTimer = value;
  UpdateTimer();
}

// KillTimer does not remove a WM_TIMER already in the queue, so a tick can still arrive after the
// timer was disabled. The test drops it.
void TTimer::Timer() {
  if (FEnabled) FOnTimer(this);
}

// ===========================================================================
// Frames

void Frame3D(TCanvas* canvas, TRect& r, TColor topColor, TColor bottomColor, Integer width) {
  // Draws one ring per pass and shrinks r by a pixel on every side, so the caller gets back the
  // area inside the frame: {0,0,10,10} with width 2 returns {2,2,8,8}. The top and left strips
  // stop one pixel short, which leaves the top right and bottom left corners to bottomColor. The
  // loop ends early once the rectangle is used up.
  for (Integer i = 0; i < width && r.Right > r.Left && r.Bottom > r.Top; ++i) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(topColor);
    canvas->FillRect({r.Left, r.Top, r.Right - 1, r.Top + 1});
    canvas->FillRect({r.Left, r.Top, r.Left + 1, r.Bottom - 1});
    canvas->Brush()->SetColor(bottomColor);
    canvas->FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
    canvas->FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
    InflateRect(&r, -1, -1);
  }
}

namespace {
// Gives the two edge colours for light falling from the top left. Bevel kinds other than lowered
// and raised get the face colour on both edges, so their frame takes up room but cannot be seen.
void BevelColors(TBevelCut bevel, TColor face, TColor& top, TColor& bottom) {
  switch (bevel) {
    case bvLowered: top = clBtnShadow; bottom = clBtnHighlight; break;
    case bvRaised: top = clBtnHighlight; bottom = clBtnShadow; break;
    default: top = bottom = face; break;
  }
}
}  // namespace

// ===========================================================================
// TCustomPanel

IMPLEMENT_CLASS(TCustomPanel, p) {
  p.Prop("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment).Default(taCenter);
  p.Prop("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner).Default(bvNone);
  p.Prop("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(bvRaised);
  p.Prop("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1);
  p.Prop("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth).Default(0);
  p.Prop("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle).Default(bsNone);
  p.Prop("FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint).Default(true);
}
IMPLEMENT_CLASS(TPanel, p) {}

// FColor is written straight to the field here, not through a setter, so the brush has to be given
// the same colour by hand.
TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                   csReplicatable};
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
}

// The border is part of the window styles, which are read when the window is created. That is why
// SetBorderStyle and the CM_CTL3DCHANGED case recreate an existing window.
void TCustomPanel::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
  // Without these class styles the system does not repaint the whole panel on every resize. The
  // WM_SIZE case in Dispatch decides that instead.
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      Invalidate();
      return;
    // Ctl3D only chooses between the two kinds of single border, so a panel without a border keeps
    // its window.
    case CM_CTL3DCHANGED:
      TCustomControl::Dispatch(m);
      if (FBorderStyle == bsSingle && HandleAllocated()) RecreateWnd();
      return;
    // With FullRepaint off and no caption, only the newly uncovered part is repainted. A caption
    // forces a full repaint because its position depends on the size.
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      // Bevels sit on the edges: a new size moves them.
      if (FFullRepaint || !GetText().empty()) Invalidate();
      return;
    default: TCustomControl::Dispatch(m);
  }
}

// Total inset on each side. BorderWidth 2 and BevelWidth 1 with both bevels on give 2 + 1 + 1 = 4.
// Paint eats up the same amount through its Frame3D calls, so a change to one must be made in the
// other, or aligned children will cover the bevels or leave a gap.
Integer TCustomPanel::FrameWidth() const {
  Integer w = FBorderWidth;
  if (FBevelOuter != bvNone) w += FBevelWidth;
  if (FBevelInner != bvNone) w += FBevelWidth;
  return w;
}

void TCustomPanel::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  Integer w = FrameWidth();
  InflateRect(&r, -w, -w);
}

// The frame settings change the area left for aligned children as well as the look, so a repaint
// alone would leave the children where they were.
void TCustomPanel::FrameChanged() {
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment v) {
  FAlignment = v;
  Invalidate();
}
void TCustomPanel::SetBevelInner(TPanelBevel v) {
  FBevelInner = v;
  FrameChanged();
}
void TCustomPanel::SetBevelOuter(TPanelBevel v) {
  FBevelOuter = v;
  FrameChanged();
}
// Widths below 1 become 1; a bevel is removed with bvNone, not with a width of 0.
void TCustomPanel::SetBevelWidth(TBevelWidth v) {
  FBevelWidth = v < 1 ? 1 : v;
  FrameChanged();
}
void TCustomPanel::SetBorderWidth(TBorderWidth v) {
  FBorderWidth = v < 0 ? 0 : v;
  FrameChanged();
}
void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  if (HandleAllocated()) RecreateWnd();
}

// Works from the outside in: outer bevel, border strip, inner bevel, face, caption. Each Frame3D
// call shrinks r, so the order of the calls sets the layout and r ends up as the area for the
// text.
void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  TColor top, bottom;
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, Color(), top, bottom);
    Frame3D(c, r, top, bottom, FBevelWidth);
  }
  // Both edges take the face colour: this paints the plain strip between the bevels and also moves
  // r inwards by BorderWidth.
  Frame3D(c, r, Color(), Color(), FBorderWidth);
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, Color(), top, bottom);
    Frame3D(c, r, top, bottom, FBevelWidth);
  }
  // Frame3D leaves its last edge colour in the brush, so style and colour are set again before the
  // face is filled.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  String text = GetText();
  if (text.empty()) return;
  c->Font()->Assign(Font());
  // A clear brush keeps the text background unfilled. Otherwise the second pass for a disabled
  // caption would wipe out the highlight copy beneath it.
  c->Brush()->SetStyle(bsClear);
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
  fmt |= FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER;
  // A disabled caption looks engraved: a highlight copy one pixel down and right, then the
  // shadow-coloured text on top. The Assign above brings back the normal font colour on each
  // paint, so these changes do not last.
  if (!Enabled()) {
    TRect shade = r;
    OffsetRect(&shade, 1, 1);
    c->Font()->SetColor(clBtnHighlight);
    DrawCanvasText(c, text, shade, fmt);
    c->Font()->SetColor(clBtnShadow);
  }
  DrawCanvasText(c, text, r, fmt);
}

// ===========================================================================
// TBevel

IMPLEMENT_CLASS(TBevel, p) {
  p.Prop("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
  p.Prop("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  FControlStyle << csReplicatable;
  FWidth = 50;
  FHeight = 50;
}

void TBevel::SetShape(TBevelShape v) {
  if (FShape == v) return;
  FShape = v;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* c = Canvas();
  // c1 is the upper or left colour and c2 the lower or right one. Lowered puts the shadow first,
  // raised the highlight; the shapes below use the pair without looking at the style again.
  TColor c1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor c2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  Integer w = Width(), h = Height();
  auto line = [&](TColor col, TRect r) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(col);
    c->FillRect(r);
  };
  switch (FShape) {
    case bsBox: {
      TRect r{0, 0, w, h};
      Frame3D(c, r, c1, c2, 1);
      break;
    }
    case bsFrame: {
      // Etched: a frame in the first colour, the same one pixel down and right in the second.
      TRect r{1, 1, w, h};
      // The c2 frame must come first, since the c1 frame overlaps it and has to stay on top. For a
      // 50 by 50 bevel they cover {1,1,50,50} and {0,0,49,49}.
      Frame3D(c, r, c2, c2, 1);
      r = {0, 0, w - 1, h - 1};
      Frame3D(c, r, c1, c1, 1);
      break;
    }
    // Each line shape is a pair of one-pixel strips lying against the named edge. With a height of
    // 50, bsBottomLine fills row 48 with c1 and row 49 with c2.
    case bsTopLine: line(c1, {0, 0, w, 1}); line(c2, {0, 1, w, 2}); break;
    case bsBottomLine: line(c1, {0, h - 2, w, h - 1}); line(c2, {0, h - 1, w, h}); break;
    case bsLeftLine: line(c1, {0, 0, 1, h}); line(c2, {1, 0, 2, h}); break;
    case bsRightLine: line(c1, {w - 2, 0, w - 1, h}); line(c2, {w - 1, 0, w, h}); break;
    case bsSpacer: break;
  }
}

// ===========================================================================
// TShape

IMPLEMENT_CLASS(TShape, p) {
  p.Prop("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
  p.Prop("Pen", &TShape::Pen, &TShape::SetPen);
  p.Prop("Brush", &TShape::Brush, &TShape::SetBrush);
}

// The shape owns its pen and brush. Their change events lead to StyleChanged, so editing a pen or
// brush in place repaints the shape without going through a property setter.
TShape::TShape(TComponent* owner) : TGraphicControl(owner), FPen(new TPen), FBrush(new TBrush) {
  FControlStyle << csReplicatable;
  FWidth = 65;
  FHeight = 65;
  FPen->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
  FBrush->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
}

TShape::~TShape() {
  delete FPen;
  delete FBrush;
}

void TShape::SetShape(TShapeType v) {
  if (FShape == v) return;
  FShape = v;
  Invalidate();
}

void TShape::StyleChanged(TObject*) { Invalidate(); }

void TShape::Paint() {
  TCanvas* c = Canvas();
  c->SetPen(FPen);
  c->SetBrush(FBrush);
  // A wide pen draws on both sides of its path, so the outline is moved inwards to keep the stroke
  // within the control. At width 65 a pen of 3 gives x = 1 and w = 63, and a pen of 1 gives x = 0
  // and w = 65.
  Integer pw = FPen->Width();
  Integer x = pw / 2, y = x;
  Integer w = Width() - pw + 1, h = Height() - pw + 1;
  // A pen of width 0 still draws a one-pixel line. The formula above would give 66 for a width of
  // 65; taking one off yields the same outline as a pen of 1.
  if (pw == 0) {
    --w;
    --h;
  }
  // The equal-sided shapes use the shorter side and are centred along the longer one. With a pen
  // of 1, a 65 by 41 control gives s = 41, x = 12 and y = 0.
  Integer s = w < h ? w : h;
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare: c->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    case stRoundSquare: c->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    case stEllipse:
    case stCircle: c->Ellipse(x, y, x + w, y + h); break;
  }
}

// ===========================================================================
// TPaintBox

IMPLEMENT_CLASS(TPaintBox, p) { p.Prop("OnPaint", &TPaintBox::OnPaint); }

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
  FControlStyle << csReplicatable;
  FWidth = 105;
  FHeight = 105;
}

// The canvas gets the control's font and colour before each OnPaint, so the handler starts from
// them whatever an earlier paint left behind. In the designer a dashed outline is drawn first, to
// make an empty box visible.
void TPaintBox::Paint() {
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetColor(Color());
  if (ComponentState().Contains(csDesigning)) {
    Canvas()->Pen()->SetStyle(psDash);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Rectangle(0, 0, Width(), Height());
  }
  OnPaint(this);
}

// ===========================================================================
// TImage

IMPLEMENT_CLASS(TImage, p) {
  p.Prop("Picture", &TImage::Picture, &TImage::SetPicture);
  p.Prop("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
  p.Prop("Center", &TImage::Center, &TImage::SetCenter).Default(false);
  p.Prop("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
  p.Prop("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(new TPicture) {
  FControlStyle << csReplicatable;
  FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
  FWidth = 105;
  FHeight = 105;
}

TImage::~TImage() { delete FPicture; }

// Stretch takes precedence over Center. A centred picture larger than the control gets a negative
// offset, which crops both sides equally: 140 wide in a client width of 100 starts at -20.
TRect TImage::DestRect() {
  Integer w = FPicture->Width(), h = FPicture->Height();
  if (FStretch) return ClientRect();
  TRect r{0, 0, w, h};
  if (FCenter) OffsetRect(&r, (ClientWidth() - w) / 2, (ClientHeight() - h) / 2);
  return r;
}

// Draws on the control's own canvas, named through the base class because TImage::Canvas returns
// the canvas of the bitmap instead.
void TImage::Paint() {
  TCanvas* c = TGraphicControl::Canvas();
  if (ComponentState().Contains(csDesigning)) {
    c->Pen()->SetStyle(psDash);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, Width(), Height());
  }
  // While this is set, PictureChanged does not invalidate. A change notice raised by drawing the
  // graphic would otherwise ask for another paint each time. It is cleared on the exception path
  // too, or later changes would no longer show.
  FDrawing = true;
  try {
    if (TGraphic* g = FPicture->Graphic()) c->StretchDraw(DestRect(), g);
  } catch (...) {
    FDrawing = false;
    throw;
  }
  FDrawing = false;
}

// Gives access to the picture's pixels. An empty picture first gets a bitmap of the control's
// current size; a graphic that is not a bitmap raises EInvalidOperation.
TCanvas* TImage::Canvas() {
  if (!FPicture->Graphic()) {
    auto* b = new TBitmap;
    try {
      b->SetWidth(Width());
      b->SetHeight(Height());
      FPicture->SetGraphic(b);
    } catch (...) {
      delete b;
      throw;
    }
    // The local bitmap is freed once the picture has been given it, so the canvas returned must
    // come from the graphic the picture now holds, which is fetched again below.
    delete b;
  }
  auto* bmp = dynamic_cast<TBitmap*>(FPicture->Graphic());
  if (!bmp) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
  return bmp->Canvas();
}

// Common path for a changed picture and for the property setters: fits the size, passes on the
// transparency, then repaints. A picture with no width or height leaves the bounds alone, so
// AutoSize does not collapse an empty image.
void TImage::PictureChanged(TObject*) {
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  // SetTransparent is called only when the value differs, so a change notice that it raises finds
  // nothing left to do and the calls do not go round in circles.
  if (TGraphic* g = FPicture->Graphic()) {
    // Drawing on the bitmap must not turn transparency back on or off.
    if (!dynamic_cast<TMetafile*>(g) && g->Transparent() != FTransparent) g->SetTransparent(FTransparent);
  }
  if (!FDrawing) Invalidate();
}

void TImage::SetAutoSize(bool v) {
  FAutoSize = v;
  PictureChanged(this);
}
void TImage::SetCenter(bool v) {
  if (FCenter == v) return;
  FCenter = v;
  PictureChanged(this);
}
void TImage::SetStretch(bool v) {
  if (FStretch == v) return;
  FStretch = v;
  PictureChanged(this);
}
void TImage::SetTransparent(bool v) {
  if (FTransparent == v) return;
  FTransparent = v;
  PictureChanged(this);
}

// ===========================================================================
// TSplitter

IMPLEMENT_CLASS(TSplitter, p) {
  // The defaults for Align, Width and Cursor are the values that the constructor assigns; change
  // them together.
  p.Prop("Align", &TSplitter::Align, &TSplitter::SetAlign).Default(alLeft);
  p.Prop("Width", &TSplitter::Width, &TSplitter::SetWidth).Default(3);
  p.Prop("Cursor", &TSplitter::Cursor, &TSplitter::SetCursor).Default(crHSplit).Idents(IdentToCursor, CursorToIdent);
  p.Prop("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled).Default(false);
  p.Prop("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30);
  p.Prop("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap).Default(true);
  p.Prop("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern);
  p.Prop("OnCanResize", &TSplitter::OnCanResize);
  p.Prop("OnMoved", &TSplitter::OnMoved);
}

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  FAlign = alLeft;
  FWidth = 3;
  FHeight = 100;
  FCursor = crHSplit;
}

// The cursor follows the new side, replacing one set earlier; alNone and alClient leave it as it
// is. Turning a 3 by 100 splitter from alLeft to alTop makes it 100 by 3 before the new alignment
// applies.
void TSplitter::SetAlign(TAlign v) {
  bool wasVertical = FAlign == alLeft || FAlign == alRight;
  bool vertical = v == alLeft || v == alRight;
  if (v == alTop || v == alBottom) SetCursor(crVSplit);
  else if (vertical) SetCursor(crHSplit);
  // Turned across at run time, the thickness moves to the other axis; a
  // description being read gives Width and Height for the new Align already.
  bool across = !ComponentState().Contains(csLoading) && wasVertical != vertical &&
                (v == alLeft || v == alRight || v == alTop || v == alBottom);
  // One alignment for both changes: one between them would stretch the old
  // thickness along the new side.
  TWinControl* parent = across ? Parent() : nullptr;
  if (parent) parent->DisableAlign();
  try {
    if (across) SetBounds(Left(), Top(), Height(), Width());
    TControl::SetAlign(v);
  } catch (...) {
    if (parent) parent->EnableAlign();
    throw;
  }
  // DisableAlign and EnableAlign have to be paired on both the normal and the exception path, or
  // the parent would stop laying out its children.
  if (parent) parent->EnableAlign();
}

void TSplitter::SetBeveled(bool v) {
  FBeveled = v;
  Invalidate();
}

void TSplitter::Paint() {
  TCanvas* c = TGraphicControl::Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (!FBeveled) return;
  // The frame is pushed 2 pixels past both ends so that only its long edges show. A vertical
  // splitter 5 wide and 100 high gives {1,-2,4,102}: highlight in column 1, shadow in column 3,
  // and the end strips fall outside the control.
  if (FAlign == alLeft || FAlign == alRight) InflateRect(&r, -1, 2);
  else InflateRect(&r, 2, -1);
  Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
}

// Finds the sibling to resize by probing a point just past the splitter on the side it is aligned
// to: an alLeft splitter at Left 120 probes x = 119 on its top row. The sibling must be visible,
// enabled and have the same alignment; otherwise there is no drag.
TControl* TSplitter::FindControl() {
  if (!Parent() || FAlign == alNone || FAlign == alClient) return nullptr;
  TPoint p;
  switch (FAlign) {
    case alLeft: p = {Left() - 1, Top()}; break;
    case alRight: p = {Left() + Width(), Top()}; break;
    case alTop: p = {Left(), Top() - 1}; break;
    case alBottom: p = {Left(), Top() + Height()}; break;
    default: return nullptr;
  }
  for (Integer i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this || !c->Visible() || !c->GetEnabled() || c->Align() != FAlign) continue;
    TRect r = c->BoundsRect();
    // A control of no width still counts as touching.
    if (r.Right == r.Left) (FAlign == alLeft ? r.Left : r.Right) += FAlign == alLeft ? -1 : 1;
    // The same for height. PtInRect never matches an empty rectangle, so without these two lines a
    // control snapped down to 0 could not be dragged open again.
    if (r.Bottom == r.Top) (FAlign == alTop ? r.Top : r.Bottom) += FAlign == alTop ? -1 : 1;
    if (PtInRect(&r, p)) return c;
  }
  return nullptr;
}

// Turns a mouse position, relative to the splitter, into the size wanted for the control. If the
// press was at parent x = 101 and the splitter now stands at 110 with the mouse at x = 6, delta is
// 110 + 6 - 101 = 15.
Integer TSplitter::SizeFor(int x, int y) {
  bool horizontal = FAlign == alLeft || FAlign == alRight;
  // In the parent's coordinates: the splitter moves while it resizes.
  Integer delta = horizontal ? Left() + x - FDownPos.X : Top() + y - FDownPos.Y;
  // On the right and bottom the control lies beyond the splitter, so moving towards it makes it
  // smaller.
  if (FAlign == alRight || FAlign == alBottom) delta = -delta;
  Integer newSize = FOldSize + delta;
  Integer maxSize = FMaxSize;
  // The upper limit is applied before MinSize, so MinSize wins when the parent is too small for
  // both. With MinSize 30 and AutoSnap, 14 snaps to 0 while 15 becomes 30; without AutoSnap both
  // become 30.
  if (newSize > maxSize) newSize = maxSize;
  if (newSize < FMinSize) newSize = FAutoSnap && newSize < FMinSize / 2 ? 0 : FMinSize;
  if (newSize < 0) newSize = 0;
  return newSize;
}

// Starts a drag and fixes the figures SizeFor relies on: the press point in parent coordinates,
// the starting size and the largest size allowed. Without a control to resize, FDragging stays
// false and the later mouse events do nothing.
void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  FControl = FindControl();
  if (!FControl) return;
  FDownPos = {Left() + x, Top() + y};
  bool horizontal = FAlign == alLeft || FAlign == alRight;
  FOldSize = horizontal ? FControl->Width() : FControl->Height();
  // The room there is, measured once: the drag changes the sizes it is made of.
  FMaxSize = (horizontal ? Parent()->ClientWidth() : Parent()->ClientHeight()) - FMinSize + FOldSize;
  // The loop subtracts the dragged control as well, which is why FOldSize was added above. With a
  // client width of 400, a left control of 100, this splitter of 3 and MinSize 30, the limit is
  // 400 - 30 + 100 - 100 - 3 = 367, leaving 30 free.
  for (Integer i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (!c->Visible()) continue;
    if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) FMaxSize -= c->Width();
    if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) FMaxSize -= c->Height();
  }
  FDragging = true;
}

// Resizes during the drag if OnCanResize accepts. With rsNone the handler is still asked, but the
// control keeps its size until the button is released.
void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!FDragging || !FControl || !shift.Contains(ssLeft)) return;
  Integer newSize = SizeFor(x, y);
  bool accept = true;
  OnCanResize(this, newSize, accept);
  if (accept && FResizeStyle != rsNone) UpdateControlSize(newSize);
}

// Works out the size once more from the release point, which for rsNone is the only resize.
// OnMoved fires even if OnCanResize refused, and by then the drag state is already cleared.
void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!FDragging) return;
  FDragging = false;
  if (!FControl) return;
  Integer newSize = SizeFor(x, y);
  bool accept = true;
  OnCanResize(this, newSize, accept);
  if (accept) UpdateControlSize(newSize);
  FControl = nullptr;
  OnMoved(this);
}

// Right and bottom controls move as they resize so that their outer edge stays put: an alRight
// control at Left 300 and width 100, set to 120, goes to Left 280. Alignment is held back during
// the change, then Update repaints the parent at once so the drag shows.
void TSplitter::UpdateControlSize(Integer newSize) {
  TControl* c = FControl;
  Integer cur = (FAlign == alLeft || FAlign == alRight) ? c->Width() : c->Height();
  if (cur == newSize) return;
  Parent()->DisableAlign();
  try {
    switch (FAlign) {
      case alLeft: c->SetWidth(newSize); break;
      case alTop: c->SetHeight(newSize); break;
      case alRight: c->SetBounds(c->Left() + c->Width() - newSize, c->Top(), newSize, c->Height()); break;
      case alBottom: c->SetBounds(c->Left(), c->Top() + c->Height() - newSize, c->Width(), newSize); break;
      default: break;
    }
  } catch (...) {
    Parent()->EnableAlign();
    throw;
  }
  Parent()->EnableAlign();
  Parent()->Update();
}

// ===========================================================================
// TControlScrollBar, TScrollingWinControl, TScrollBox

IMPLEMENT_CLASS(TControlScrollBar, p) {
  p.Prop("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement).Default(8);
  p.Prop("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange).Default(0);
  p.Prop("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0);
  p.Prop("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(true);
  p.Prop("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking).Default(false);
}

// Range is set before Position because SetPosition clamps to the range. The link to the control
// and the computed range stay this bar's own.
void TControlScrollBar::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TControlScrollBar*>(source)) {
    FIncrement = s->FIncrement;
    FTracking = s->FTracking;
    SetVisible(s->FVisible);
    SetRange(s->FRange);
    SetPosition(s->FPosition);
    return;
  }
  TPersistent::Assign(source);
}

Integer TControlScrollBar::ClientSize() {
  if (!FControl) return 0;
  TRect r = FControl->GetClientRect();
  return FKind == sbHorizontal ? r.Width() : r.Height();
}

// The effective range is the larger of the one set by hand and the one computed from the children.
// The bar is needed only when it exceeds the view.
bool TControlScrollBar::IsScrollBarVisible() {
  Integer range = FRange > FCalcRange ? FRange : FCalcRange;
  return FVisible && range > ClientSize();
}

void TControlScrollBar::SetRange(Integer v) {
  FRange = v < 0 ? 0 : v;
  if (FControl) FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool v) {
  FVisible = v;
  if (FControl) FControl->UpdateScrollBars();
}

// Keeps the position within 0 and range minus view: range 500 and view 200 allow up to 300. The
// lower limit comes last, so content smaller than the view gives 0 and not a negative position.
void TControlScrollBar::SetPosition(Integer v) {
  Integer range = FRange > FCalcRange ? FRange : FCalcRange;
  Integer maxPos = range - ClientSize();
  if (v > maxPos) v = maxPos;
  if (v < 0) v = 0;
  if (v == FPosition) return;
  Integer old = FPosition;
  // Stored before the children move, because AdjustClientRect and UpdateScrollBars read it.
  // Children shift the opposite way to the position: going from 0 to 50 moves them by -50.
  FPosition = v;
  if (FControl) {
    if (FKind == sbHorizontal) FControl->ScrollBy(old - v, 0);
    else FControl->ScrollBy(0, old - v);
    if (FControl->HandleAllocated())
      SetScrollPos(FControl->Handle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, v, TRUE);
  }
}

void TControlScrollBar::Update() {
  if (!FControl) return;
  Integer range = FRange > FCalcRange ? FRange : FCalcRange;
  Integer client = ClientSize();
  bool show = FVisible && range > client;
  // A shorter range or a larger view can leave the position past the end; it is pulled back, or
  // set to 0 when the bar goes away. This happens before the handle test, so it works without a
  // window too.
  if (!show && FPosition != 0) SetPosition(0);
  else if (show && FPosition > range - client) SetPosition(range - client);
  if (!FControl->HandleAllocated()) return;
  int bar = FKind == sbHorizontal ? SB_HORZ : SB_VERT;
  if (show) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // The system limits the thumb to nMax - nPage + 1. Range 500 and view 200 give 499 - 200 + 1 =
    // 300, the same limit that SetPosition uses.
    si.nMax = range - 1;
    si.nPage = UINT(client < 0 ? 0 : client);
    si.nPos = FPosition;
    ShowScrollBar(FControl->Handle(), bar, TRUE);
    SetScrollInfo(FControl->Handle(), bar, &si, TRUE);
  } else {
    ShowScrollBar(FControl->Handle(), bar, FALSE);
  }
}

void TControlScrollBar::ScrollMessage(WPARAM wp) {
  Integer client = ClientSize();
  // A page is nine tenths of the view, so part of the old content stays visible: 180 for a view of
  // 200. At least 1 keeps paging from standing still in a tiny view.
  Integer page = client * 9 / 10;
  if (page < 1) page = 1;
  Integer pos = FPosition;
  switch (LOWORD(wp)) {
    case SB_LINEUP: pos -= FIncrement; break;
    case SB_LINEDOWN: pos += FIncrement; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION: pos = Integer(HIWORD(wp)); break;
    // Without Tracking the content waits for SB_THUMBPOSITION, sent when the thumb is released.
    case SB_THUMBTRACK:
      if (!FTracking) return;
      pos = Integer(HIWORD(wp));
      break;
    case SB_TOP: pos = 0; break;
    // This is past the last valid position on purpose; SetPosition brings it back to range minus
    // view.
    case SB_BOTTOM: pos = FRange > FCalcRange ? FRange : FCalcRange; break;
    default: return;
  }
  SetPosition(pos);
}

IMPLEMENT_CLASS(TScrollingWinControl, p) {
  p.Prop("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar);
  p.Prop("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar);
  p.Prop("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll).Default(true);
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner),
      FHorzScrollBar(new TControlScrollBar(this, sbHorizontal)),
      FVertScrollBar(new TControlScrollBar(this, sbVertical)) {
  FControlStyle << csAcceptsControls;
}

TScrollingWinControl::~TScrollingWinControl() {
  // The bars must not reach back into a control that is going.
  FHorzScrollBar->FControl = nullptr;
  FVertScrollBar->FControl = nullptr;
  delete FHorzScrollBar;
  delete FVertScrollBar;
}

void TScrollingWinControl::SetAutoScroll(bool v) {
  FAutoScroll = v;
  UpdateScrollBars();
}

void TScrollingWinControl::AdjustClientRect(TRect& r) {
  // Aligned children fill the whole scrolled area, not only the part in view.
  Integer w = r.Width(), h = r.Height();
  // Only a range set by hand widens the area; the computed one does not count. Range 500, a view
  // of 200 and position 50 give a rectangle from -50 to 450.
  Integer hr = FHorzScrollBar->FRange > w ? FHorzScrollBar->FRange : w;
  Integer vr = FVertScrollBar->FRange > h ? FVertScrollBar->FRange : h;
  r = {-FHorzScrollBar->FPosition, -FVertScrollBar->FPosition, -FHorzScrollBar->FPosition + hr,
       -FVertScrollBar->FPosition + vr};
}

// Layout may have moved or resized children, so the computed ranges are refreshed after it.
void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
  TWinControl::AlignControls(control, rect);
  UpdateScrollBars();
}

// Recomputes how far the children reach and updates both bars. Showing or hiding a bar changes the
// client size and can come back here through WM_SIZE, so the flag stops nested runs. Nothing is
// done while loading or being destroyed. With AutoScroll off the computed ranges are 0 and only
// ranges set by hand count.
void TScrollingWinControl::UpdateScrollBars() {
  if (FUpdatingScrollBars || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
    return;
  FUpdatingScrollBars = true;
  try {
    Integer hr = 0, vr = 0;
    if (FAutoScroll) {
      for (Integer i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible()) continue;
        // Aligned controls follow the area; they do not stretch it.
        if (c->Align() != alLeft && c->Align() != alRight && c->Align() != alClient && c->Align() != alTop &&
            c->Align() != alBottom) {
          // Children sit at scrolled coordinates, so the position is added back to get their place
          // in the content. A child at Left 150 with width 80 and position 50 reaches 280,
          // whatever the scroll state.
          hr = std::max<Integer>(hr, c->Left() + c->Width() + FHorzScrollBar->FPosition);
          vr = std::max<Integer>(vr, c->Top() + c->Height() + FVertScrollBar->FPosition);
        } else if (c->Align() == alLeft || c->Align() == alRight) {
          vr = std::max<Integer>(vr, 0);
        }
      }
    }
    FHorzScrollBar->FCalcRange = hr;
    FVertScrollBar->FCalcRange = vr;
    // Showing one bar takes room from the other direction: settle twice.
    FHorzScrollBar->Update();
    FVertScrollBar->Update();
    FHorzScrollBar->Update();
  } catch (...) {
    FUpdatingScrollBars = false;
    throw;
  }
  FUpdatingScrollBars = false;
}

// Update cannot set the native bars before there is a handle, so they are brought up to date as
// soon as the window exists.
void TScrollingWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBars();
}

// Scrolls just far enough to show the control, each axis on its own. A control nested deeper is
// first converted to this window's coordinates through the screen.
void TScrollingWinControl::ScrollInView(TControl* control) {
  if (!control || !ContainsControl(control)) return;
  TRect r = control->BoundsRect();
  if (control->Parent() != this) {
    TPoint o = ScreenToClient(control->Parent()->ClientToScreen({r.Left, r.Top}));
    OffsetRect(&r, o.X - r.Left, o.Y - r.Top);
  }
  TRect client = GetClientRect();
  if (r.Left < 0) FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + r.Left);
  else if (r.Right > client.Right) {
    Integer d = r.Right - client.Right;
    // For a control larger than the view, the near edge takes priority. With a view of 200, a
    // control at Left 150 and 300 wide would need 250, but is scrolled only 150, which puts its
    // left edge at 0.
    if (d > r.Left) d = r.Left;
    FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + d);
  }
  if (r.Top < 0) FVertScrollBar->SetPosition(FVertScrollBar->FPosition + r.Top);
  else if (r.Bottom > client.Bottom) {
    Integer d = r.Bottom - client.Bottom;
    if (d > r.Top) d = r.Top;
    FVertScrollBar->SetPosition(FVertScrollBar->FPosition + d);
  }
}

void TScrollingWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_HSCROLL:
      // LParam is 0 when the message comes from the window's own scroll bar. Otherwise it names a
      // separate scroll bar control, and the message goes on to the base class.
      if (m.LParam == 0) {
        FHorzScrollBar->ScrollMessage(m.WParam);
        return;
      }
      break;
    case WM_VSCROLL:
      if (m.LParam == 0) {
        FVertScrollBar->ScrollMessage(m.WParam);
        return;
      }
      break;
    // The base class handles the new size first, so the bars are worked out from the layout that
    // results.
    case WM_SIZE:
      TWinControl::Dispatch(m);
      UpdateScrollBars();
      return;
    default: break;
  }
  TWinControl::Dispatch(m);
}

IMPLEMENT_CLASS(TScrollBox, p) {
  p.Prop("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle);
}

// The style set is assigned, not added to, and so replaces the one built by the base constructors;
// csAcceptsControls has to be listed again.
TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
}

void TScrollBox::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
}

void TScrollBox::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  if (HandleAllocated()) RecreateWnd();
}

void TScrollBox::PaintWindow(HDC dc) {}

void TScrollBox::Dispatch(TMessage& m) {
  // In the designer the whole window, scroll bars and border included, counts as client area, so a
  // click there arrives as an ordinary client click and does not operate the bars.
  if (m.Msg == WM_NCHITTEST && ComponentState().Contains(csDesigning)) {
    m.Result = HTCLIENT;
    return;
  }
  TScrollingWinControl::Dispatch(m);
}

// Only the classes listed here are registered; a new component class in this unit needs its own
// entry.
void RegisterExtCtrlsClasses() {
  RegisterClasses({TTimer::StaticClass(), TPanel::StaticClass(), TBevel::StaticClass(), TShape::StaticClass(),
                   TPaintBox::StaticClass(), TImage::StaticClass(), TSplitter::StaticClass(),
                   TScrollBox::StaticClass()});
}
