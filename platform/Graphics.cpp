#include "platform/Graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/SysUtils.h"

// ============================================================== colours

namespace {

const TIdentMapEntry kColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};
// Names accepted when reading but never written (the writer uses the first name).
const TIdentMapEntry kColorAliases[] = {
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
};

const TIdentMapEntry kCharsets[] = {
    {0, "ANSI_CHARSET"},         {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},         {128, "SHIFTJIS_CHARSET"},   {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},      {134, "GB2312_CHARSET"},     {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"},    {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},     {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},    {222, "THAI_CHARSET"},       {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
};

template <size_t N>
size_t Count(const TIdentMapEntry (&)[N]) { return N; }

}  // namespace

Integer ColorToRGB(TColor color) {
  if (color < 0) return Integer(GetSysColor(color & 0xFF));
  return color;
}

bool ColorToIdent(Integer color, String& ident) {
  return IntToIdent(color, ident, kColors, Count(kColors));
}

bool IdentToColor(const String& ident, Integer& color) {
  Int64 v = 0;
  if (!IdentToInt(ident, v, kColors, Count(kColors)) &&
      !IdentToInt(ident, v, kColorAliases, Count(kColorAliases)))
    return false;
  color = Integer(v);
  return true;
}

bool ColorIdentToInt(const String& ident, Int64& value) {
  Integer c = 0;
  if (!IdentToColor(ident, c)) return false;
  value = c;
  return true;
}

bool ColorIntToIdent(Int64 value, String& ident) { return ColorToIdent(Integer(value), ident); }

String ColorToString(TColor color) {
  String s;
  if (ColorToIdent(color, s)) return s;
  return "$" + IntToHex(color, 8);
}

TColor StringToColor(const String& s) {
  Integer c = 0;
  if (IdentToColor(s, c)) return c;
  Int64 v = 0;
  // System colours written as numbers ("$80000019") do not fit a signed Integer.
  if (!TryStrToInt64(s, v) || v < INT32_MIN || v > Int64(UINT32_MAX))
    throw EConvertError(Format("'%s' is not a valid integer value", {s}));
  return TColor(std::uint32_t(UInt64(v)));
}

void GetColorValues(const std::function<void(const String&)>& proc) {
  for (const auto& e : kColors) proc(e.Name);
}

bool CharsetToIdent(Integer charset, String& ident) {
  return IntToIdent(charset, ident, kCharsets, Count(kCharsets));
}

bool IdentToCharset(const String& ident, Integer& charset) {
  Int64 v = 0;
  if (!IdentToInt(ident, v, kCharsets, Count(kCharsets))) return false;
  charset = Integer(v);
  return true;
}

bool CharsetIdentToInt(const String& ident, Int64& value) {
  return IdentToInt(ident, value, kCharsets, Count(kCharsets));
}

bool CharsetIntToIdent(Int64 value, String& ident) {
  return IntToIdent(value, ident, kCharsets, Count(kCharsets));
}

Integer ScreenPixelsPerInch() {
  static Integer ppi = [] {
    HDC dc = GetDC(nullptr);
    int v = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ReleaseDC(nullptr, dc);
    return v > 0 ? v : 96;
  }();
  return ppi;
}

// ============================================================== graphics objects

IMPLEMENT_CLASS(TGraphicsObject, p) {}

TGraphicsObject::~TGraphicsObject() { FreeHandle(); }

void TGraphicsObject::FreeHandle() {
  // A DC still holding the object keeps it until it selects something else.
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TGraphicsObject::Changed() {
  FreeHandle();
  OnChange(this);
}

// ---- TFont

IMPLEMENT_CLASS(TFont, p) {
  p.Prop("Charset", &TFont::Charset, &TFont::SetCharset).Idents(CharsetIdentToInt, CharsetIntToIdent).NoDefault();
  p.Prop("Color", &TFont::Color, &TFont::SetColor).Idents(ColorIdentToInt, ColorIntToIdent).NoDefault();
  p.Prop("Height", &TFont::Height, &TFont::SetHeight).NoDefault();
  p.Prop("Name", &TFont::Name, &TFont::SetName);
  p.Prop("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
  p.Prop("Size", &TFont::Size, &TFont::SetSize).Stored(false);
  p.Prop("Style", &TFont::Style, &TFont::SetStyle).NoDefault();
}

TFont::TFont() : FName("MS Sans Serif"), FPixelsPerInch(ScreenPixelsPerInch()) {
  FHeight = -MulDiv(8, FPixelsPerInch, 72);
}

void TFont::Assign(TPersistent* source) {
  if (auto* f = dynamic_cast<TFont*>(source)) {
    if (f == this) return;
    FName = f->FName;
    FHeight = f->FHeight;
    FStyle = f->FStyle;
    FColor = f->FColor;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    // The same point size on another resolution.
    if (FPixelsPerInch != f->FPixelsPerInch) FHeight = -MulDiv(f->Size(), FPixelsPerInch, 72);
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

void TFont::AssignTo(TPersistent* dest) { TGraphicsObject::AssignTo(dest); }

LOGFONT TFont::LogFont() const {
  LOGFONT lf;
  lf.lfHeight = FHeight;
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  std::strncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
  return lf;
}

HFONT TFont::Handle() {
  if (!FHandle) {
    LOGFONT lf = LogFont();
    FHandle = CreateFontIndirect(&lf);
  }
  return FHandle;
}

void TFont::SetHandle(HFONT value) {
  LOGFONT lf;
  if (!value || GetObject(value, sizeof lf, &lf) == 0) return;
  FName = lf.lfFaceName;
  FHeight = lf.lfHeight;
  FStyle.Clear();
  if (lf.lfWeight >= FW_BOLD) FStyle.Include(fsBold);
  if (lf.lfItalic) FStyle.Include(fsItalic);
  if (lf.lfUnderline) FStyle.Include(fsUnderline);
  if (lf.lfStrikeOut) FStyle.Include(fsStrikeOut);
  FCharset = lf.lfCharSet;
  int pitch = lf.lfPitchAndFamily & 3;
  FPitch = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
  Changed();
  FHandle = value;
}

void TFont::SetName(const TFontName& value) {
  if (value.empty() || value == FName) return;
  FName = value;
  Changed();
}

Integer TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(Integer value) { SetHeight(-MulDiv(value, FPixelsPerInch, 72)); }

void TFont::SetHeight(Integer value) {
  if (value == FHeight) return;
  FHeight = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TFont::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  // The colour is no part of the handle: keep it, only tell the listeners.
  OnChange(this);
}

void TFont::SetCharset(TFontCharset value) {
  if (value == FCharset) return;
  FCharset = value;
  Changed();
}

void TFont::SetPitch(TFontPitch value) {
  if (value == FPitch) return;
  FPitch = value;
  Changed();
}

// ---- TPen

IMPLEMENT_CLASS(TPen, p) {
  p.Prop("Color", &TPen::Color, &TPen::SetColor).Idents(ColorIdentToInt, ColorIntToIdent).Default(clBlack);
  p.Prop("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy);
  p.Prop("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid);
  p.Prop("Width", &TPen::Width, &TPen::SetWidth).Default(1);
}

void TPen::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TPen*>(source)) {
    if (s == this) return;
    FColor = s->FColor;
    FMode = s->FMode;
    FStyle = s->FStyle;
    FWidth = s->FWidth;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

HPEN TPen::Handle() {
  if (!FHandle) {
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    FHandle = CreatePen(styles[FStyle], FWidth, COLORREF(ColorToRGB(FColor)));
  }
  return FHandle;
}

void TPen::SetHandle(HPEN value) {
  LOGPEN lp;
  if (!value || GetObject(value, sizeof lp, &lp) == 0) return;
  static const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame};
  FStyle = lp.lopnStyle <= PS_INSIDEFRAME ? styles[lp.lopnStyle] : psSolid;
  FWidth = lp.lopnWidth.X;
  FColor = TColor(lp.lopnColor);
  Changed();
  FHandle = value;
}

void TPen::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TPen::SetMode(TPenMode value) {
  if (value == FMode) return;
  FMode = value;
  // The mode is the DC's, not the pen's: the handle stays.
  OnChange(this);
}

void TPen::SetStyle(TPenStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TPen::SetWidth(Integer value) {
  if (value < 0 || value == FWidth) return;
  FWidth = value;
  Changed();
}

// ---- TBrush

// The pattern of a brush bitmap (defined with the bitmaps below).
static HBITMAP BrushBitmapHandle(TBitmap* bitmap);

IMPLEMENT_CLASS(TBrush, p) {
  p.Prop("Color", &TBrush::Color, &TBrush::SetColor).Idents(ColorIdentToInt, ColorIntToIdent).Default(clWhite);
  p.Prop("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TBrush*>(source)) {
    if (s == this) return;
    FColor = s->FColor;
    FStyle = s->FStyle;
    FBitmap = s->FBitmap;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

HBRUSH TBrush::Handle() {
  if (!FHandle) {
    if (HBITMAP pattern = FBitmap ? BrushBitmapHandle(FBitmap) : nullptr) {
      FHandle = CreatePatternBrush(pattern);
    } else {
      LOGBRUSH lb;
      lb.lbColor = COLORREF(ColorToRGB(FColor));
      if (FStyle == bsSolid) lb.lbStyle = BS_SOLID;
      else if (FStyle == bsClear) lb.lbStyle = BS_HOLLOW;
      else {
        lb.lbStyle = BS_HATCHED;
        lb.lbHatch = ULONG_PTR(FStyle - bsHorizontal);
      }
      FHandle = CreateBrushIndirect(&lb);
    }
  }
  return FHandle;
}

void TBrush::SetHandle(HBRUSH value) {
  LOGBRUSH lb;
  if (!value || GetObject(value, sizeof lb, &lb) == 0) return;
  FBitmap = nullptr;
  FColor = TColor(lb.lbColor);
  if (lb.lbStyle == BS_HOLLOW) FStyle = bsClear;
  else if (lb.lbStyle == BS_HATCHED && lb.lbHatch <= HS_DIAGCROSS) FStyle = TBrushStyle(bsHorizontal + lb.lbHatch);
  else FStyle = bsSolid;
  Changed();
  FHandle = value;
}

void TBrush::SetColor(TColor value) {
  if (value == FColor && FStyle != bsClear) return;
  FColor = value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TBrush::SetBitmap(TBitmap* value) {
  if (value == FBitmap) return;
  FBitmap = value;
  Changed();
}

// ============================================================== canvas

IMPLEMENT_CLASS(TCanvas, p) {}

TCanvas::TCanvas() : FFont(new TFont), FPen(new TPen), FBrush(new TBrush) {
  FFont->OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
  FPen->OnChange = TNotifyEvent(this, &TCanvas::PenChanged);
  FBrush->OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas() {
  SetHandle(nullptr);
  delete FFont;
  delete FPen;
  delete FBrush;
}

HDC TCanvas::Handle() {
  RequiredState({csHandleValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC value) {
  if (value == FHandle) return;
  if (FHandle) {
    DeselectHandles();
    FPenPos = PenPos();
    FHandle = nullptr;
    FState.Exclude(csHandleValid);
  }
  if (value) {
    FState.Include(csHandleValid);
    FHandle = value;
    // The DC's current position becomes the canvas's.
    MoveToEx(FHandle, FPenPos.X, FPenPos.Y, nullptr);
  }
}

void TCanvas::RequiredState(TCanvasStates state) {
  TCanvasStates needed = state - FState;
  if (needed.Empty()) return;
  if (needed.Contains(csHandleValid)) {
    CreateHandle();
    if (!FHandle) throw EInvalidOperation(SNoCanvasHandle);
  }
  if (needed.Contains(csFontValid)) CreateFont();
  if (needed.Contains(csPenValid)) CreatePen();
  if (needed.Contains(csBrushValid)) CreateBrush();
}

void TCanvas::CreateFont() {
  SelectObject(FHandle, FFont->Handle());
  SetTextColor(FHandle, COLORREF(ColorToRGB(FFont->Color())));
  FState.Include(csFontValid);
}

void TCanvas::CreatePen() {
  static const int modes[] = {R2_BLACK,      R2_WHITE,       R2_NOP,        R2_NOT,         R2_COPYPEN,  R2_NOTCOPYPEN,
                              R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                              R2_MASKPEN,    R2_NOTMASKPEN,  R2_XORPEN,     R2_NOTXORPEN};
  SelectObject(FHandle, FPen->Handle());
  SetROP2(FHandle, modes[FPen->Mode()]);
  FState.Include(csPenValid);
}

void TCanvas::CreateBrush() {
  UnrealizeObject(FBrush->Handle());
  SelectObject(FHandle, FBrush->Handle());
  // Text and hatches are opaque on a solid brush only.
  if (FBrush->Style() == bsSolid) {
    SetBkColor(FHandle, COLORREF(ColorToRGB(FBrush->Color())));
    SetBkMode(FHandle, OPAQUE);
  } else {
    SetBkColor(FHandle, ~COLORREF(ColorToRGB(FBrush->Color())) & 0xFFFFFF);
    SetBkMode(FHandle, TRANSPARENT);
  }
  FState.Include(csBrushValid);
}

void TCanvas::DeselectHandles() {
  if (!FHandle) return;
  TCanvasStates objs{csFontValid, csPenValid, csBrushValid};
  if ((FState * objs).Empty()) return;
  SelectObject(FHandle, GetStockObject(BLACK_PEN));
  SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  FState -= objs;
}

void TCanvas::FontChanged(TObject*) {
  if (FState.Contains(csFontValid)) {
    FState.Exclude(csFontValid);
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
}

void TCanvas::PenChanged(TObject*) {
  if (FState.Contains(csPenValid)) {
    FState.Exclude(csPenValid);
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
  }
}

void TCanvas::BrushChanged(TObject*) {
  if (FState.Contains(csBrushValid)) {
    FState.Exclude(csBrushValid);
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  }
}

void TCanvas::Changed() { OnChange(this); }
void TCanvas::Changing() { OnChanging(this); }

void TCanvas::Refresh() { DeselectHandles(); }

TPoint TCanvas::PenPos() {
  if (!FHandle) return FPenPos;
  TPoint p;
  GetCurrentPositionEx(FHandle, &p);
  return p;
}

TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  TRect r;
  GetClipBox(FHandle, &r);
  return r;
}

TColor TCanvas::Pixels(Integer x, Integer y) {
  RequiredState({csHandleValid});
  COLORREF c = GetPixel(FHandle, x, y);
  return c == CLR_INVALID ? TColor(-1) : TColor(c);
}

void TCanvas::SetPixels(Integer x, Integer y, TColor color) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  SetPixel(FHandle, x, y, COLORREF(ColorToRGB(color)));
  Changed();
}

void TCanvas::Arc(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  ::Arc(FHandle, x1, y1, x2, y2, x3, y3, x4, y4);
  Changed();
}

void TCanvas::Chord(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Chord(FHandle, x1, y1, x2, y2, x3, y3, x4, y4);
  Changed();
}

void TCanvas::Pie(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Pie(FHandle, x1, y1, x2, y2, x3, y3, x4, y4);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->FHandle, source.Left, source.Top,
             source.Width(), source.Height(), DWORD(FCopyMode));
  Changed();
}

void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  SetBkColor(FHandle, COLORREF(ColorToRGB(FBrush->Color())));
  graphic->Draw(this, Rect(x, y, x + graphic->Width(), y + graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
  if (!graphic) return;
  Changing();
  RequiredState({csHandleValid});
  graphic->Draw(this, rect);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::DrawFocusRect(FHandle, &rect);
  Changed();
}

void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Ellipse(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::FillRect(const TRect& rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FillRect(FHandle, &rect, FBrush->Handle());
  Changed();
}

void TCanvas::FloodFill(Integer x, Integer y, TColor color, TFillStyle fillStyle) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  COLORREF c = COLORREF(ColorToRGB(color));
  if (fillStyle == fsBorder) {
    ::FloodFill(FHandle, x, y, c);
  } else {
    // Surface: every connected pixel of colour c takes the brush.
    COLORREF start = GetPixel(FHandle, x, y);
    if (start != c) {
      Changed();
      return;
    }
    HBRUSH br = FBrush->Handle();
    std::vector<TPoint> stack{{x, y}};
    std::vector<TPoint> done;
    TRect clip;
    GetClipBox(FHandle, &clip);
    std::vector<bool> seen(size_t(std::max(0, clip.Width())) * size_t(std::max(0, clip.Height())), false);
    auto index = [&](TPoint p) { return size_t(p.Y - clip.Top) * size_t(clip.Width()) + size_t(p.X - clip.Left); };
    while (!stack.empty()) {
      TPoint p = stack.back();
      stack.pop_back();
      if (p.X < clip.Left || p.Y < clip.Top || p.X >= clip.Right || p.Y >= clip.Bottom) continue;
      if (seen[index(p)] || GetPixel(FHandle, p.X, p.Y) != c) continue;
      seen[index(p)] = true;
      done.push_back(p);
      stack.push_back({p.X + 1, p.Y});
      stack.push_back({p.X - 1, p.Y});
      stack.push_back({p.X, p.Y + 1});
      stack.push_back({p.X, p.Y - 1});
    }
    for (TPoint p : done) {
      TRect r{p.X, p.Y, p.X + 1, p.Y + 1};
      ::FillRect(FHandle, &r, br);
    }
  }
  Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FrameRect(FHandle, &rect, FBrush->Handle());
  Changed();
}

void TCanvas::LineTo(Integer x, Integer y) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(FHandle, x, y);
  Changed();
}

void TCanvas::MoveTo(Integer x, Integer y) {
  FPenPos = {x, y};
  if (FHandle) ::MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::Polygon(const TPoint* points, Integer count) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polygon(FHandle, points, count);
  Changed();
}

void TCanvas::Polyline(const TPoint* points, Integer count) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polyline(FHandle, points, count);
  Changed();
}

void TCanvas::PolyBezier(const TPoint* points, Integer count) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::PolyBezier(FHandle, points, DWORD(count));
  Changed();
}

void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::Rectangle(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::RoundRect(FHandle, x1, y1, x2, y2, x3, y3);
  Changed();
}

TSize TCanvas::TextExtent(const String& text) {
  RequiredState({csHandleValid, csFontValid});
  TSize s;
  GetTextExtentPoint32(FHandle, text.data(), Integer(text.size()), &s);
  return s;
}

void TCanvas::TextOut(Integer x, Integer y, const String& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ::ExtTextOut(FHandle, x, y, UINT(FTextFlags), nullptr, text.data(), UINT(text.size()), nullptr);
  MoveTo(x + TextWidth(text), y);
  Changed();
}

void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, const String& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  UINT options = ETO_CLIPPED | UINT(FTextFlags);
  if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
  ::ExtTextOut(FHandle, x, y, options, &rect, text.data(), UINT(text.size()), nullptr);
  Changed();
}

void TCanvas::Lock() {
  FLock.lock();
  ++FLockCount;
}

void TCanvas::Unlock() {
  if (FLockCount <= 0) return;
  --FLockCount;
  FLock.unlock();
}

bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

// ============================================================== graphics

IMPLEMENT_CLASS(TGraphic, p) {}

void TGraphic::SetModified(bool value) {
  if (value) Changed(this);
  else FModified = false;
}

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent || Empty()) {
    FTransparent = value;
    return;
  }
  FTransparent = value;
  Changed(this);
}

void TGraphic::Changed(TObject*) {
  FModified = true;
  OnChange(this);
}

void TGraphic::LoadFromFile(const String& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

void TGraphic::LoadFromClipboardFormat(Word, HANDLE, HPALETTE) {
  throw EInvalidGraphicOperation(SUnknownClipboardFormat);
}

void TGraphic::SaveToClipboardFormat(Word&, HANDLE&, HPALETTE&) {
  throw EInvalidGraphicOperation(SUnknownClipboardFormat);
}

void TGraphic::DefineProperties(TFiler* filer) {
  filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, !Empty());
}

void TGraphic::ReadData(TStream* stream) { LoadFromStream(stream); }
void TGraphic::WriteData(TStream* stream) { SaveToStream(stream); }

// Bitmaps come next; until then a brush has no pattern.
static HBITMAP BrushBitmapHandle(TBitmap*) { return nullptr; }
