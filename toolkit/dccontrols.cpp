/*
 * Measures and draws hint text that may hold one bold run, shows it in a timed pop-up window, and
 * composes background pictures and gradients for controls. A hint starts in ShowHintAt, which
 * measures the text and sets a small state machine going; TimerTick then shows the window, keeps
 * it or hides it by elapsed time and pointer position. CalcHintSize also leaves the split lines in
 * the hint window, and Paint draws from them, so a text has to be measured before it is painted.
 * The background class draws into a bitmap of its own whenever its settings or size change, then
 * invalidates the control.
 */
#include "toolkit/dccontrols.h"

#include <algorithm>
#include <cstdlib>

#include "platform/WinGdi.h"

// ---------------------------------------------------------------------------
// Bold markup

void SplitBold(const String& S, Integer& Start, Integer& Len, String& Plain) {
  // Start is a 1-based position in Plain, not in S. With M as the marker, "aMbMc" gives Plain
  // "abc", Start 2 and Len 1. Without a marker Start and Len are 0 and Plain equals S.
  Plain = S;
  const String marker(1, ListColumnMarker);
  Start = Pos(marker, Plain);
  if (Start == 0) {
    Len = 0;
    return;
  }
  // Once the first marker is gone, Start is the position of the run's first character, so the
  // search for the closing marker begins there. Markers after the second stay in Plain as ordinary
  // characters.
  Delete(Plain, Start, 1);
  const Integer next = PosEx(marker, Plain, Start);
  if (next > 0) {
    Delete(Plain, next, 1);
    Len = next - Start;
  } else {
    // With no closing marker the run reaches the end of the text: "aMbc" gives Start 2 and Len 3 -
    // 2 + 1 = 2.
    Len = Integer(Plain.size()) - Start + 1;
  }
}

namespace {
TSize ExtentIn(HDC DC, HFONT Font, const String& S) {
  // The previous font goes back into the DC before returning, so the caller's selection is kept
  // and Font is not left selected.
  HGDIOBJ old = SelectObject(DC, Font);
  TSize size{0, 0};
  GetTextExtentPoint32(DC, S.c_str(), int(S.size()), &size);
  SelectObject(DC, old);
  return size;
}

// The parts of a marked-up text: before the first marker, the run, after it.
struct TBoldParts {
  String Before, Run, After;
  bool Marked = false;
};
TBoldParts MarkedParts(const String& S) {
  TBoldParts parts;
  Integer start = 0, len = 0;
  String plain;
  SplitBold(S, start, len, plain);
  if (start == 0) {
    // Unmarked text goes into Before as a whole, which lets MeasureBoldText stop after measuring
    // that one part.
    parts.Before = plain;
    return parts;
  }
  parts.Marked = true;
  parts.Before = Copy(plain, 1, start - 1);
  parts.Run = Copy(plain, start, len);
  parts.After = Copy(plain, start + len);
  return parts;
}
}  // namespace

// Size is overwritten, not added to. The widths of the three parts add up, while the height is
// that of the tallest, since the bold font may be higher than the normal one.
void MeasureBoldText(HDC DC, HFONT Font, HFONT BoldFont, TSize& Size, const String& S) {
  const TBoldParts parts = MarkedParts(S);
  Size = ExtentIn(DC, Font, parts.Before);
  if (!parts.Marked) return;
  const TSize run = ExtentIn(DC, BoldFont, parts.Run);
  const TSize after = ExtentIn(DC, Font, parts.After);
  Size.cx += run.cx + after.cx;
  Size.cy = MaxOf3(Size.cy, run.cy, after.cy);
}

// S is the text without markers, with Start and Len as SplitBold returned them. R is used up as
// the parts are drawn, so a caller that still needs its rectangle passes a copy.
void DrawBoldText(HDC DC, HFONT Font, HFONT BoldFont, bool RightAlign, Integer Len, Integer Start,
                  const String& S, TRect& R) {
  // Measured by extents, so drawn without prefix processing: an "&" shows as itself.
  String before, run, after;
  if (Start > 0) {
    before = Copy(S, 1, Start - 1);
    run = Copy(S, Start, Len);
    after = Copy(S, Start + Len);
  } else {
    // Start 0 means no bold run; the whole text is then drawn as the last part in the normal font,
    // and the empty parts are skipped.
    after = S;
  }
  HGDIOBJ old = SelectObject(DC, Font);
  auto part = [&](const String& text, HFONT font) {
    if (text.empty()) return;
    SelectObject(DC, font);
    TSize size{0, 0};
    GetTextExtentPoint32(DC, text.c_str(), int(text.size()), &size);
    DrawText(DC, text.c_str(), int(text.size()), &R, (RightAlign ? DT_RIGHT : DT_LEFT) | DT_NOPREFIX);
    if (RightAlign) R.Right -= size.cx;
    else R.Left += size.cx;
  };
  // Right-aligned parts are drawn from last to first, because each is set against R's right edge,
  // which then moves left. With R from 0 to 100 and widths 10, 20 and 30, the last part takes 70
  // to 100, the run 50 to 70 and the first 40 to 50.
  if (RightAlign) {
    part(after, Font);
    part(run, BoldFont);
    part(before, Font);
  } else {
    part(before, Font);
    part(run, BoldFont);
    part(after, Font);
  }
  SelectObject(DC, old);
}

// Takes the token starting at the 1-based Pos and moves Pos behind its delimiter. "ab|c" from 1
// gives "ab" and Pos 4, then "c" and Pos 5. At length + 1 the token is empty and Pos stays, so a
// caller ends its loop by comparing Pos with the length.
void ExtractDelimited(const String& S, Integer& Pos, String& Token) {
  const Integer length = Integer(S.size());
  Integer end = std::max<Integer>(Pos, 1);
  while (end <= length && S[size_t(end - 1)] != '|') end++;
  Token = Copy(S, Pos, end - Pos);
  Pos = end <= length ? end + 1 : length + 1;
}

// The divisor comes first: CeilDiv(30, 100) is 4. It must not be zero, and the rounding up holds
// for values that are not negative.
Integer CeilDiv(Integer Divisor, Integer Dividend) {
  return Dividend / Divisor + (Dividend % Divisor != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// TDCHintWindow

IMPLEMENT_CLASS(TDCHintWindow, p) {}

TDCHintWindow::TDCHintWindow(TComponent* AOwner)
    : THintWindow(AOwner), FBoldFont(new TFont()), FLines(new TStringList()) {
  FBoldFont->Assign(Font());
  FBoldFont->SetStyle(FBoldFont->Style() + TFontStyles{fsBold});
}

TDCHintWindow::~TDCHintWindow() {
  delete FLines;
  delete FBoldFont;
}

// Copies the font, so the caller keeps its own. The flag stops CreateWnd from replacing the copy
// with one derived from the window's font.
void TDCHintWindow::SetBoldFont(TFont* Value) {
  FBoldFont->Assign(Value);
  FBoldFontSet = true;
  if (HandleAllocated()) Invalidate();
}

void TDCHintWindow::CreateWnd() {
  THintWindow::CreateWnd();
  SetColor(Application ? Application->HintColor : clInfoBk);
  // A bold font its hint chose stays; otherwise the window's font made bold.
  if (!FBoldFontSet) {
    FBoldFont->Assign(Font());
    FBoldFont->SetStyle(FBoldFont->Style() + TFontStyles{fsBold});
  }
}

void TDCHintWindow::ActivateHint(TRect R, const String& Text) {
  // Compared before SetText changes the text. While the flag is set, the CM_TEXTCHANGED handler in
  // Dispatch does not measure and resize the window again.
  FSameText = Text == GetText();
  SetText(Text);
  R.Bottom += 4;
  const Integer width = R.Width(), height = R.Height();
  const Integer screenW = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
  const Integer screenH = Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN);
  Integer left = R.Left, top = R.Top;
  // The bottom and right edges are corrected first and the top and left last, so a window larger
  // than the screen still shows its beginning. On a screen 1024 wide, a window of 100 at 1000
  // moves to 924.
  if (top + height > screenH) top = screenH - height;
  if (left + width > screenW) left = screenW - width;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  // SWP_NOACTIVATE leaves the focus with the window the user is working in.
  SetWindowPos(Handle(), HWND_TOPMOST, left, top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FShowing = true;
  Invalidate();
  Update();
  FSameText = false;
}

void TDCHintWindow::DrawEdgeNow() {
  if (!HandleAllocated()) return;
  // The window DC covers the frame too and has its origin at the window's corner, hence a
  // rectangle from 0, 0 with the full size.
  HDC dc = GetWindowDC(Handle());
  TRect r{0, 0, FWidth, FHeight};
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  ReleaseDC(Handle(), dc);
}

void TDCHintWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCPAINT:
      DrawEdgeNow();
      Message.Result = 0;
      return;
    case CM_TEXTCHANGED:
      // Caption changed while shown: the window takes the new text's size.
      if (!FSameText && HandleAllocated()) {
        TSize size{0, 0};
        // Measuring also refills the line list, so the next Paint draws the new text's lines.
        CalcHintSize(this, GetText(), size);
        SetBounds(FLeft, FTop, size.cx + 4, size.cy + 4);
      }
      break;
  }
  THintWindow::Dispatch(Message);
}

void TDCHintWindow::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  canvas->Font()->SetColor(clInfoText);
  canvas->Brush()->SetStyle(bsClear);
  HDC dc = canvas->Handle();
  SetTextColor(dc, COLORREF(ColorToRGB(clInfoText)));
  SetBkMode(dc, TRANSPARENT);
  TRect r = ClientRect();
  r.Left += 2;
  Integer start = 0, len = 0;
  String plain;
  // Several lines come from the list that CalcHintSize filled; an empty list means a single line,
  // taken from the window's text.
  if (FLines->Count() > 0) {
    for (Integer i = 0; i < FLines->Count(); i++) {
      // DrawBoldText narrows the rectangle it is given, so each line works on a copy and r keeps
      // its left edge.
      TRect line = r;
      SplitBold(FLines->Strings(i), start, len, plain);
      DrawBoldText(dc, Font()->Handle(), FBoldFont->Handle(), false, len, start, plain, line);
      // The object slot holds the line's height as a plain number, not a pointer to an object.
      r.Top += Integer(reinterpret_cast<NativeInt>(FLines->Objects(i)));
    }
  } else {
    SplitBold(GetText(), start, len, plain);
    DrawBoldText(dc, Font()->Handle(), FBoldFont->Handle(), false, len, start, plain, r);
  }
  DrawEdgeNow();
}

void CalcHintSize(TDCHintWindow* Window, const String& Text, TSize& Size) {
  HDC dc = GetDC(nullptr);
  HFONT font = Window->Font()->Handle();
  HFONT bold = Window->BoldFont()->Handle();
  TStringList* lines = Window->Lines();
  // Cleared first, so that a single-line text leaves the list empty and Paint does not draw the
  // lines of an earlier hint.
  lines->Clear();
  if (Pos("\r\n", Text) == 0) {
    MeasureBoldText(dc, font, bold, Size, Text);
  } else {
    Size.cy = ScreenTextRect(Window->Font(), Text, 0, DT_LEFT | DT_NOPREFIX).Height();
    Size.cx = 0;
    Integer from = 1;
    const Integer length = Integer(Text.size());
    // For "ab\r\ncd" the first pass finds the break at 3, takes "ab" and goes on from 5; the
    // second finds none, takes "cd" and stops. A break at the very end adds no empty line.
    while (from <= length) {
      Integer at = PosEx("\r\n", Text, from);
      const String line = Copy(Text, from, (at > 0 ? at : length + 1) - from);
      TSize lineSize{0, 0};
      MeasureBoldText(dc, font, bold, lineSize, line);
      Size.cx = std::max<Integer>(Size.cx, lineSize.cx + 8);
      // The height is stored in the object slot for Paint to step down by. It must never be used
      // or freed as an object.
      lines->AddObject(line, reinterpret_cast<TObject*>(NativeInt(lineSize.cy)));
      if (at == 0) break;
      from = at + 2;
    }
  }
  ReleaseDC(nullptr, dc);
}

// ---------------------------------------------------------------------------
// TDCHint

IMPLEMENT_CLASS(TDCHint, p) {
  p.Prop("AutoHide", &TDCHint::AutoHide, &TDCHint::SetAutoHide).Default(true);
  // Equals the interval the constructor gives the timer. Streaming leaves out a property at its
  // default, so the two have to change together.
  p.Prop("Interval", &TDCHint::Interval, &TDCHint::SetInterval).Default(50);
  p.Prop("Immediate", &TDCHint::Immediate, &TDCHint::SetImmediate).Default(true);
  p.Prop("BoldFont", &TDCHint::BoldFont, &TDCHint::SetBoldFont);
  p.Prop("Visible", &TDCHint::Visible, &TDCHint::SetVisible).Stored(false);
  p.Prop("Caption", &TDCHint::Caption, &TDCHint::SetCaption);
  p.Prop("Version", &TDCHint::Version, nullptr).Stored(false);
  p.Prop("OnVisibleChanged", &TDCHint::OnVisibleChanged);
}

// The timer and the window are owned components and are freed with this one; only the font needs
// deleting in the destructor. The font's change event is connected last, when the window that
// BoldFontChanged uses exists and the font is set up.
TDCHint::TDCHint(TComponent* AOwner) : TComponent(AOwner), FBoldFont(new TFont()) {
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(50);
  FTimer->SetOnTimer(TNotifyEvent(this, &TDCHint::TimerFired));
  FHintWindow = new TDCHintWindow(this);
  FBoldFont->Assign(FHintWindow->Font());
  FBoldFont->SetStyle(FBoldFont->Style() + TFontStyles{fsBold});
  FHintWindow->SetBoldFont(FBoldFont);
  FBoldFont->OnChange = TNotifyEvent(this, &TDCHint::BoldFontChanged);
}

TDCHint::~TDCHint() { delete FBoldFont; }

void TDCHint::BoldFontChanged(TObject*) { FHintWindow->SetBoldFont(FBoldFont); }

// Checking for a handle first keeps a mere question from creating the window.
bool TDCHint::Visible() { return FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()); }

void TDCHint::SetVisible(bool Value) {
  if (Value == Visible()) return;
  if (Value) {
    TPoint p;
    GetCursorPos(&p);
    // The offset is set after this call because ShowHintAt ends by zeroing it.
    ShowHintAt(p, FCaption);
    // A window that comes up at a later tick stands below the pointer.
    FOffset = 20;
  } else {
    HideHint();
  }
}

void TDCHint::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  if (Visible()) {
    FHintWindow->SetText(Value);
    FHintWindow->Invalidate();
  }
}

void TDCHint::ShowHintAt(TPoint P, const String& Text) {
  if (Text.empty()) {
    HideHint();
  } else {
    TSize size{0, 0};
    CalcHintSize(FHintWindow, Text, size);
    // Text measuring 60 by 16 shown at 100, 200 gives 100 to 168 across and 200 to 216 down.
    // TimerTick tests the pointer against this rectangle; ActivateHint adds its 4 pixels of height
    // to a copy.
    FHintRect = {P.X, P.Y, P.X + size.cx + 8, P.Y + size.cy};
    FTimer->SetEnabled(true);
    FState = hsPending;
    FTickCount = 0;
    FCaption = Text;
    // Runs the first tick at once instead of waiting for the timer, so state, tick count and
    // caption have to be set before it.
    if (FImmediate) TimerTick();
  }
  FOffset = 0;
}

void TDCHint::HideHint() {
  HideWindow();
  FTickCount = 0;
  FTimer->SetEnabled(false);
}

void TDCHint::ShowNow() {
  const bool was = Visible();
  // The offset is applied to a copy, so FHintRect, and with it the pointer test, stays where the
  // hint was asked for.
  TRect r = FHintRect;
  OffsetRect(&r, 0, FOffset);
  FHintWindow->ActivateHint(r, FCaption);
  if (!was) DoVisibleChanged();
}

void TDCHint::HideWindow() {
  if (Visible()) {
    ShowWindow(FHintWindow->Handle(), SW_HIDE);
  }
  DoVisibleChanged();
}

void TDCHint::DoVisibleChanged() { OnVisibleChanged(this); }

bool TDCHint::PointerInHintArea(const TRect& Rect, TPoint P) {
  // Extends the rectangle upwards by its own height: 200 to 216 becomes 184 to 216. A pointer
  // slightly above the hint still counts as inside.
  const TRect area{Rect.Left, 2 * Rect.Top - Rect.Bottom, Rect.Right, Rect.Bottom};
  return PtInRect(&area, P);
}

// One step of the hint's states: pending until the pause is over, shown until the pointer leaves
// or the time is up, then hidden. Time is counted in ticks since the last state change that zeroed
// the count, so at an interval of 50 a pause of 500 is reached when FTickCount is 10.
void TDCHint::TimerTick() {
  const Integer elapsed = Interval() * FTickCount;
  TPoint p;
  GetCursorPos(&p);
  const bool inside = PointerInHintArea(FHintRect, p);
  switch (FState) {
    case hsPending: {
      if (FAutoHide && !inside) {
        FState = hsHidden;
        break;
      }
      // While a window is still up from an earlier hint, the next one follows after the shorter
      // pause.
      const Integer pause = Visible() ? Application->HintShortPause : Application->HintPause;
      if (FImmediate || elapsed >= pause) {
        ShowNow();
        FTickCount = 0;
        FState = hsShown;
      } else {
        FTickCount++;
      }
      break;
    }
    case hsShown:
      // Without AutoHide neither the pointer nor the time limit ends this state.
      if (FAutoHide && (!inside || elapsed > Application->HintHidePause)) {
        HideWindow();
        FTickCount = 0;
        FState = hsHidden;
      } else {
        FTickCount++;
      }
      break;
    case hsHidden:
      HideWindow();
      FTickCount = 0;
      // The timer runs on until the pointer has left the area.
      if (!inside) FTimer->SetEnabled(false);
      break;
  }
}

// ---------------------------------------------------------------------------
// Backgrounds

void BackgroundGradientFill(HDC DC, Integer Width, Integer Height, TColor BeginColor, TColor EndColor,
                            bool Vertical) {
  if (Width <= 0 || Height <= 0) return;
  const Integer length = Vertical ? Height : Width;
  const COLORREF b = COLORREF(ColorToRGB(BeginColor));
  const COLORREF e = COLORREF(ColorToRGB(EndColor));
  const int r0 = GetRValue(b), g0 = GetGValue(b), b0 = GetBValue(b);
  const int dR = int(GetRValue(e)) - r0, dG = int(GetGValue(e)) - g0, dB = int(GetBValue(e)) - b0;
  // One band for each step of the colour component that changes most, plus one; equal colours give
  // a single band.
  const int bands = MaxOf3(std::abs(dR), std::abs(dG), std::abs(dB)) + 1;
  // The added 1 keeps the size above zero and makes the bands cover the whole length. From black
  // to full blue over 512 pixels there are 256 possible bands of 512 / 256 + 1 = 3 pixels, and the
  // loop stops after 171, when the start passes the end.
  const int size = length / bands + 1;
  for (int i = 0; i < bands; ++i) {
    const int from = i * size;
    if (from >= length) break;
    auto part = [&](int begin, int d) { return BYTE((begin + (Int64(i) * size * d) / length) & 0xFF); };
    const TRect band = Vertical ? TRect{0, from, Width, from + size} : TRect{from, 0, from + size, Height};
    HBRUSH brush = CreateSolidBrush(RGB(part(r0, dR), part(g0, dG), part(b0, dB)));
    FillRect(DC, &band, brush);
    // Each band makes its own brush, which has to be deleted here or GDI handles would pile up
    // with each fill.
    DeleteObject(brush);
  }
}

IMPLEMENT_CLASS(TControlBackground, p) {
  p.Prop("Background", &TControlBackground::Background, &TControlBackground::SetBackground);
  p.Prop("BkgndOption", &TControlBackground::BkgndOption, &TControlBackground::SetBkgndOption).Default(boNone);
  p.Prop("GradientBeginColor", &TControlBackground::GradientBeginColor, &TControlBackground::SetGradientBeginColor)
      .Default(clBlue)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("GradientEndColor", &TControlBackground::GradientEndColor, &TControlBackground::SetGradientEndColor)
      .Default(clBlack)
      .Idents(ColorIdentToInt, ColorIntToIdent);
}

TControlBackground::TControlBackground(TWinControl* AControl)
    : FControl(AControl), FBackground(new TBitmap()), FBitmap(new TBitmap()) {
  FBackground->OnChange = TNotifyEvent(this, &TControlBackground::BackgroundChanged);
}

TControlBackground::~TControlBackground() {
  delete FBitmap;
  delete FBackground;
}

void TControlBackground::Assign(TPersistent* Source) {
  // Going through the setters redraws the composed bitmap where needed. The control is not copied:
  // each object stays with its own.
  if (auto* other = dynamic_cast<TControlBackground*>(Source)) {
    SetBackground(other->FBackground);
    SetBkgndOption(other->FBkgndOption);
    SetGradientBeginColor(other->FGradientBeginColor);
    SetGradientEndColor(other->FGradientEndColor);
    return;
  }
  TPersistent::Assign(Source);
}

void TControlBackground::GetBackgroundRect(TRect& R) {
  // A control without a window yields an empty rectangle, which makes HasBackground false and so
  // keeps Paint from running too early.
  if (FControl && FControl->HandleAllocated()) R = FControl->ClientRect();
  else R = TRect{0, 0, 0, 0};
}

// The brush belongs to the control, its canvas or the system, so the caller must not delete it.
HBRUSH TControlBackground::GetBrushHandle() {
  if (auto* custom = dynamic_cast<TCustomControl*>(FControl)) return custom->Canvas()->Brush()->Handle();
  return FControl ? FControl->Brush()->Handle() : HBRUSH(GetStockObject(WHITE_BRUSH));
}

bool TControlBackground::HasBackground() {
  TRect r;
  GetBackgroundRect(r);
  if (IsRectEmpty(&r)) return false;
  switch (FBkgndOption) {
    case boHorzGradient:
    case boVertGradient: return true;
    case boNone: return false;
    // The picture modes need a picture with a size; this also keeps the divisors in Paint's tiling
    // from being zero.
    default: return FBackground->Width() != 0 && FBackground->Height() != 0;
  }
}

// Composes the background in FBitmap, not on the screen; the Invalidate at the end makes the
// control redraw.
void TControlBackground::Paint() {
  if (!HasBackground()) return;
  TRect r;
  GetBackgroundRect(r);
  FBitmap->SetSize(r.Width(), r.Height());
  TCanvas* canvas = FBitmap->Canvas();
  const Integer bw = FBitmap->Width(), bh = FBitmap->Height();
  const Integer pw = FBackground->Width(), ph = FBackground->Height();
  switch (FBkgndOption) {
    case boStretch: canvas->StretchDraw(r, FBackground); break;
    case boCenter: {
      FillRect(canvas->Handle(), &r, GetBrushHandle());
      // A picture 50 wide in an area of 200 starts at 75. A larger one gets a negative start and
      // is cropped on both sides.
      canvas->Draw((bw - r.Left - pw) / 2 + r.Left, (bh - ph) / 2 + r.Top, FBackground);
      break;
    }
    case boTile: {
      // For a picture 30 wide in 100 pixels this gives 4 columns. The loops include the upper
      // bound, and the tile drawn there, at 120, falls outside the bitmap.
      const Integer cols = CeilDiv(pw, bw - r.Left), rows = CeilDiv(ph, bh);
      for (Integer c = 0; c <= cols; c++)
        for (Integer row = 0; row <= rows; row++) canvas->Draw(c * pw + r.Left, row * ph, FBackground);
      break;
    }
    case boHorzGradient:
    case boVertGradient:
      BackgroundGradientFill(canvas->Handle(), bw, bh, FGradientBeginColor, FGradientEndColor,
                             FBkgndOption == boVertGradient);
      break;
    case boNone: break;
  }
  if (FControl) FControl->Invalidate();
}

void TControlBackground::Resize() {
  // The composed bitmap has the size of the client area, so it has to be made again when that
  // changes.
  if (HasBackground()) Paint();
}

void TControlBackground::BackgroundChanged(TObject*) {
  if (HasBackground()) Paint();
}

void TControlBackground::SetBkgndOption(TBkgndOption Value) {
  if (Value == FBkgndOption) return;
  FBkgndOption = Value;
  if (HasBackground()) Paint();
  // Needed for the change to boNone, where Paint does not run and the old background would stay on
  // the screen.
  if (FControl) FControl->Invalidate();
}

void TControlBackground::SetGradientBeginColor(TColor Value) {
  if (Value == FGradientBeginColor) return;
  FGradientBeginColor = Value;
  if (HasBackground()) Paint();
}

void TControlBackground::SetGradientEndColor(TColor Value) {
  if (Value == FGradientEndColor) return;
  FGradientEndColor = Value;
  if (HasBackground()) Paint();
}
