/*
 * Provides the drawing layer: font, pen and brush descriptions, a canvas over a DC, bitmap, icon
 * and metafile graphics, and a picture that owns one graphic. GDI handles are built lazily from
 * the descriptions; a change frees the handle and, through OnChange, makes the canvas put a stock
 * object in its DC until the next drawing call asks RequiredState for the real one. Bitmaps keep
 * their pixels in a QImage, and code that touches those pixels first takes the bitmap out of its
 * canvas's DC with FreeContext. Loading runs from file, resource or clipboard through a stream or
 * handle into DecodeDib or the metafile readers, and two shared registration tables tell a picture
 * which class to create. Metafile drawing is caught by a recording DC and stored with the full
 * drawing state of the moment, so that a record can be replayed on its own.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/Clipbrd.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/WinMetafile.h"
#include "platform/WinPrivate.h"

#include <QBuffer>
#include <QImage>

// ============================================================== colours

namespace {

// Serves both directions, value to name and name to value. GetColorValues hands the names out in
// this order, so moving a line changes what such a list shows.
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

// The numbers are the ones a TFont keeps in FCharset and LogFont copies into lfCharSet.
const TIdentMapEntry kCharsets[] = {
    {0, "ANSI_CHARSET"},         {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},         {128, "SHIFTJIS_CHARSET"},   {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},      {134, "GB2312_CHARSET"},     {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"},    {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},     {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},    {222, "THAI_CHARSET"},       {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
};

// Takes the length from the array's type, so a table can grow by a line without a count to update.
// A plain pointer does not match the template and fails to compile.
template <size_t N>
size_t Count(const TIdentMapEntry (&)[N]) { return N; }

}  // namespace

// A negative value has its top bit set and names a system colour by the index in its low byte:
// $80000019 asks GetSysColor for index 0x19, that is 25. Other values are returned as they are,
// even those that are no plain RGB.
Integer ColorToRGB(TColor color) {
  if (color < 0) return Integer(GetSysColor(color & 0xFF));
  return color;
}

// The RGB value a colour stands for when matching pixels; clNone and other
// values that are no RGB match nothing.
static bool MatchColor(TColor color, std::uint32_t& rgb) {
  Integer c = ColorToRGB(color);
  // A plain colour has an empty top byte, so 0x00FF8000 passes and 0x01000000 does not. On false
  // rgb keeps what the caller put in it, which is why the callers start it at 0.
  if (c & 0xFF000000) return false;
  rgb = std::uint32_t(c);
  return true;
}

bool ColorToIdent(Integer color, String& ident) {
  return IntToIdent(color, ident, kColors, Count(kColors));
}

// The main names are tried before the aliases. An unknown name leaves color as it was, and
// StringToColor relies on the result to go on and try a number.
bool IdentToColor(const String& ident, Integer& color) {
  Int64 v = 0;
  if (!IdentToInt(ident, v, kColors, Count(kColors)) &&
      !IdentToInt(ident, v, kColorAliases, Count(kColorAliases)))
    return false;
  color = Integer(v);
  return true;
}

// This and ColorIntToIdent are the 64-bit forms which the Color properties of font, pen and brush
// pass to Idents.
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
  // A colour without a name becomes a dollar sign and hex digits, a form StringToColor reads back:
  // 0x00123456 gives "$00123456".
  return "$" + IntToHex(color, 8);
}

// Tries the name first, then a number. The accepted range runs from INT32_MIN to UINT32_MAX, so a
// 32-bit value may be spelled signed or unsigned; beyond that, or for text that is neither,
// EConvertError is thrown.
TColor StringToColor(const String& s) {
  Integer c = 0;
  if (IdentToColor(s, c)) return c;
  Int64 v = 0;
  // System colours written as numbers ("$80000019") do not fit a signed Integer.
  if (!TryStrToInt64(s, v) || v < INT32_MIN || v > Int64(UINT32_MAX))
    throw EConvertError(Format("'%s' is not a valid integer value", {s}));
  // Going through 32 unsigned bits folds both spellings into one value: "$80000019" is 2147483673
  // as a number and becomes -2147483623, the negative form ColorToRGB takes for a system colour.
  return TColor(std::uint32_t(UInt64(v)));
}

// The aliases clLtGray and clDkGray are left out, so a list built from this shows a name just
// once.
void GetColorValues(const std::function<void(const String&)>& proc) {
  for (const auto& e : kColors) proc(e.Name);
}

bool CharsetToIdent(Integer charset, String& ident) {
  return IntToIdent(charset, ident, kCharsets, Count(kCharsets));
}

// An unknown name returns false and leaves charset untouched.
bool IdentToCharset(const String& ident, Integer& charset) {
  Int64 v = 0;
  if (!IdentToInt(ident, v, kCharsets, Count(kCharsets))) return false;
  charset = Integer(v);
  return true;
}

// The 64-bit pair below is what the Charset property of TFont passes to Idents.
bool CharsetIdentToInt(const String& ident, Int64& value) {
  return IdentToInt(ident, value, kCharsets, Count(kCharsets));
}

bool CharsetIntToIdent(Int64 value, String& ident) {
  return IntToIdent(value, ident, kCharsets, Count(kCharsets));
}

// Measured on the first call and kept for the life of the process, so a later change of the
// screen's resolution is not seen. TFont takes its resolution from here when it is constructed.
Integer ScreenPixelsPerInch() {
  static Integer ppi = [] {
    HDC dc = GetDC(nullptr);
    int v = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ReleaseDC(nullptr, dc);
    // Without a screen DC, or with a useless answer from it, 96 is assumed. The value must not be
    // zero because TFont::Size divides by it.
    return v > 0 ? v : 96;
  }();
  return ppi;
}

// ============================================================== graphics objects

IMPLEMENT_CLASS(TGraphicsObject, p) {}

// Frees the handle without going through Changed, so no listener is called with an object that is
// being destroyed.
TGraphicsObject::~TGraphicsObject() { FreeHandle(); }

void TGraphicsObject::FreeHandle() {
  // A DC still holding the object keeps it until it selects something else.
  if (FHandle) DeleteObject(FHandle);
  // An empty handle tells Handle() to build a new one from the description, and makes a second
  // call here do nothing.
  FHandle = nullptr;
}

// The setters store the new value before they call this, and the old handle goes before the
// listeners hear of it. A listener that asks for Handle() therefore gets one made from the new
// description.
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
  // Size is computed from Height, so storing both would give a reader two sources for the same
  // value.
  p.Prop("Size", &TFont::Size, &TFont::SetSize).Stored(false);
  p.Prop("Style", &TFont::Style, &TFont::SetStyle).NoDefault();
}

// Starts at 8 points on the screen's resolution. At 96 pixels per inch that is MulDiv(8, 96, 72) =
// 11, stored as -11; a negative height asks GDI for character height rather than the height of the
// whole cell.
TFont::TFont() : FName("MS Sans Serif"), FPixelsPerInch(ScreenPixelsPerInch()) {
  FHeight = -MulDiv(8, FPixelsPerInch, 72);
}

// Copies the description and keeps this font's own FPixelsPerInch. With the same resolution the
// height is taken over as it is; otherwise it is worked out again from the point size: 9 points is
// -12 at 96 pixels per inch and -18 at 144.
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
    // FreeHandle is used instead of Changed because a handle may still be set below, and the
    // listeners should hear once, at the end.
    FreeHandle();
    // A character width given by handle is no part of the description: the
    // copy shares that font until it is described anew.
    LOGFONT lf;
    // The font is recreated from the source's handle just when that handle has an explicit
    // character width and the height was not rescaled. CreateFontIndirect gives this font a handle
    // of its own, so both fonts can delete theirs. In other cases FHandle stays empty and is built
    // on demand.
    if (f->FHandle && FHeight == f->FHeight && GetObject(f->FHandle, sizeof lf, &lf) > 0 && lf.lfWidth != 0)
      FHandle = CreateFontIndirect(&lf);
    OnChange(this);
    return;
  }
  TGraphicsObject::Assign(source);
}

void TFont::AssignTo(TPersistent* dest) { TGraphicsObject::AssignTo(dest); }

// Turns the description into what CreateFontIndirect needs. The colour is missing here since GDI
// keeps it in the DC; the canvas sets it when it selects the font.
LOGFONT TFont::LogFont() const {
  LOGFONT lf;
  lf.lfHeight = FHeight;
  // Weight is reduced to bold or normal. A handle of weight 900 taken over by SetHandle is
  // remembered as fsBold, and comes back as FW_BOLD once a later change makes the font build its
  // own handle.
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  std::strncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
  return lf;
}

// Built on first demand and kept until the description changes. The font owns the handle; callers
// borrow it.
HFONT TFont::Handle() {
  if (!FHandle) {
    LOGFONT lf = LogFont();
    FHandle = CreateFontIndirect(&lf);
  }
  return FHandle;
}

// Reads the description back from the handle and takes ownership of it. A null handle, or one
// GetObject cannot describe, is ignored and leaves the font as it was.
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
  // The low two bits of lfPitchAndFamily hold the pitch; the family in the higher bits is dropped,
  // as the description has no field for it.
  int pitch = lf.lfPitchAndFamily & 3;
  FPitch = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
  // The handle first: a listener that asks for it must not make one of its own.
  FreeHandle();
  FHandle = value;
  OnChange(this);
}

void TFont::SetName(const TFontName& value) {
  // A face name is kept as a font description holds it: at most 31 characters.
  const TFontName name = value.substr(0, LF_FACESIZE - 1);
  // The comparison is made after the cut, so a longer name with the same first 31 characters
  // counts as no change. An empty name is ignored.
  if (name.empty() || name == FName) return;
  FName = name;
  Changed();
}

// The inverse of SetSize, with MulDiv rounding to the nearest: at 96 pixels per inch a height of
// -11 gives 8.25 and so 8 points. A positive height comes out as a negative size.
Integer TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// 10 points at 96 pixels per inch are 13.33, stored as a height of -13; Size() turns that into
// 9.75 and rounds back to 10.
void TFont::SetSize(Integer value) { SetHeight(-MulDiv(value, FPixelsPerInch, 72)); }

// Setting the current value again returns early, so the handle stays and no listener is told. The
// font's other setters do the same.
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

// The handle is not shared: this pen frees its own and builds another from the copied fields. The
// listeners are told once, after the four fields are set.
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
    // Indexed by FStyle, so the order has to follow TPenStyle. SetHandle holds the table for the
    // opposite direction, indexed by the GDI number.
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    FHandle = CreatePen(styles[FStyle], FWidth, COLORREF(ColorToRGB(FColor)));
  }
  return FHandle;
}

void TPen::SetHandle(HPEN value) {
  LOGPEN lp;
  if (!value || GetObject(value, sizeof lp, &lp) == 0) return;
  static const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame};
  // The GDI style is checked against the last entry before it is used as an index; a style beyond
  // PS_INSIDEFRAME reads as solid.
  FStyle = lp.lopnStyle <= PS_INSIDEFRAME ? styles[lp.lopnStyle] : psSolid;
  // GDI keeps a pen's width in the X member of a point and leaves Y unused.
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

// Negative widths are ignored. Zero is allowed, and GDI draws such a pen one pixel wide whatever
// the scale.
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

// A pattern bitmap is taken over as a reference, so both brushes then refer to the same TBitmap;
// the GDI handle is not shared.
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
    // A pattern bitmap takes precedence over colour and style. BrushBitmapHandle gives null for an
    // empty bitmap, and the brush then falls back to colour and style.
    if (HBITMAP pattern = FBitmap ? BrushBitmapHandle(FBitmap) : nullptr) {
      FHandle = CreatePatternBrush(pattern);
    } else {
      LOGBRUSH lb;
      lb.lbColor = COLORREF(ColorToRGB(FColor));
      if (FStyle == bsSolid) lb.lbStyle = BS_SOLID;
      else if (FStyle == bsClear) lb.lbStyle = BS_HOLLOW;
      else {
        lb.lbStyle = BS_HATCHED;
        // The hatch number is the distance from bsHorizontal, which is 0 for HS_HORIZONTAL itself.
        // It relies on the hatched styles of TBrushStyle standing in the order of the HS_
        // constants; SetHandle adds the same offset back.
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
  // The description now comes from the handle, so an earlier pattern bitmap must not go on winning
  // in Handle().
  FBitmap = nullptr;
  FColor = TColor(lb.lbColor);
  // Hollow becomes bsClear, a known hatch its own style, and the rest, pattern brushes included,
  // read as solid.
  if (lb.lbStyle == BS_HOLLOW) FStyle = bsClear;
  else if (lb.lbStyle == BS_HATCHED && lb.lbHatch <= HS_DIAGCROSS) FStyle = TBrushStyle(bsHorizontal + lb.lbHatch);
  else FStyle = bsSolid;
  Changed();
  FHandle = value;
}

// Giving a clear brush a colour makes it solid. That is why an equal colour counts as no change
// just while the brush is not clear: setting white on a clear white brush still has to fill from
// then on.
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

// Stores the pointer without copying the bitmap's pixels. The pattern is fetched when Handle()
// next builds the brush, so the bitmap has to be alive at that time.
void TBrush::SetBitmap(TBitmap* value) {
  if (value == FBitmap) return;
  FBitmap = value;
  Changed();
}

// ============================================================== canvas

IMPLEMENT_CLASS(TCanvas, p) {}

// The canvas owns the three objects and listens to them, which is how a change of colour or width
// marks the DC's copy as stale. Code that overwrites one of these OnChange handlers would leave
// the old object selected in the DC.
TCanvas::TCanvas() : FFont(new TFont), FPen(new TPen), FBrush(new TBrush) {
  FFont->OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
  FPen->OnChange = TNotifyEvent(this, &TCanvas::PenChanged);
  FBrush->OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

// The DC is let go first: SetHandle puts stock objects back while font, pen and brush still exist,
// and their destructors then delete handles that no DC holds through this canvas.
TCanvas::~TCanvas() {
  SetHandle(nullptr);
  delete FFont;
  delete FPen;
  delete FBrush;
}

HDC TCanvas::Handle() {
  // Raw calls on the DC draw with the canvas's font, pen and brush.
  RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC value) {
  if (value == FHandle) return;
  if (FHandle) {
    // The DC may live on after the canvas leaves it, so the canvas's own objects are replaced by
    // stock ones before FHandle is forgotten. The DC itself is not deleted here.
    DeselectHandles();
    // Has to run while FHandle is still set, because PenPos asks the DC. The position is kept in
    // FPenPos and written into the next DC attached, so the drawing position survives the switch.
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

// Does just the work that is missing: with the handle and brush valid, a request for handle, pen
// and brush calls CreatePen alone. Drawing methods call this before they touch FHandle, since
// font, pen and brush changes leave stock objects in the DC until then.
void TCanvas::RequiredState(TCanvasStates state) {
  TCanvasStates needed = state - FState;
  if (needed.Empty()) return;
  // The DC comes first because the three steps after it select into it. CreateHandle may leave
  // FHandle empty, as a bitmap canvas without a bitmap does, and that ends in EInvalidOperation.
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
  // The text colour belongs to the DC, not to the font handle. It is set together with the font,
  // which is why TFont::SetColor has to tell the canvas although the handle stays.
  SetTextColor(FHandle, COLORREF(ColorToRGB(FFont->Color())));
  FState.Include(csFontValid);
}

void TCanvas::CreatePen() {
  // Indexed by TPenMode, so the entries must keep the order of that enumeration. The drawing mode
  // is set on the DC along with the pen.
  static const int modes[] = {R2_BLACK,      R2_WHITE,       R2_NOP,        R2_NOT,         R2_COPYPEN,  R2_NOTCOPYPEN,
                              R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                              R2_MASKPEN,    R2_NOTMASKPEN,  R2_XORPEN,     R2_NOTXORPEN};
  SelectObject(FHandle, FPen->Handle());
  SetROP2(FHandle, modes[FPen->Mode()]);
  FState.Include(csPenValid);
}

void TCanvas::CreateBrush() {
  // UnrealizeObject makes GDI reset the brush origin at the next selection, so it has to come
  // before SelectObject.
  UnrealizeObject(FBrush->Handle());
  SelectObject(FHandle, FBrush->Handle());
  // Text and hatches are opaque on a solid brush only.
  if (FBrush->Style() == bsSolid) {
    SetBkColor(FHandle, COLORREF(ColorToRGB(FBrush->Color())));
    SetBkMode(FHandle, OPAQUE);
  } else {
    // For hatched and clear brushes the background colour is the inverse of the brush colour, cut
    // to 24 bits: white 0xFFFFFF gives 0. With the TRANSPARENT mode set next, gaps in text and
    // hatches are not painted with it.
    SetBkColor(FHandle, ~COLORREF(ColorToRGB(FBrush->Color())) & 0xFFFFFF);
    SetBkMode(FHandle, TRANSPARENT);
  }
  FState.Include(csBrushValid);
}

// Puts stock objects in the DC and clears the three flags, so the next RequiredState selects the
// canvas's own again. csHandleValid stays, as the DC is still attached. When none of the flags is
// set, nothing of the canvas is selected and the DC is left alone.
void TCanvas::DeselectHandles() {
  if (!FHandle) return;
  TCanvasStates objs{csFontValid, csPenValid, csBrushValid};
  if ((FState * objs).Empty()) return;
  SelectObject(FHandle, GetStockObject(BLACK_PEN));
  SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  FState -= objs;
}

// Runs on a change of the font. The stock font replaces the stale one at once, but the new one is
// not built before a call needs it, so several changes in a row cost one CreateFont. Pen and brush
// work alike below.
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

// Drawing methods call Changing before and Changed after the GDI call. A TBitmap hooks both on its
// canvas: the first drops its cached mask, the second marks the bitmap modified and tells its
// listeners.
void TCanvas::Changed() { OnChange(this); }
void TCanvas::Changing() { OnChanging(this); }

// For use after other code has selected objects into the DC, as TMetafile::Draw does: it makes the
// next drawing call select font, pen and brush anew.
void TCanvas::Refresh() { DeselectHandles(); }

// With a DC attached the DC is asked, because LineTo moves the position there without touching
// FPenPos.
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
  // CLR_INVALID, which GetPixel gives for a point outside the clipping region, is returned as -1.
  return c == CLR_INVALID ? TColor(-1) : TColor(c);
}

void TCanvas::SetPixels(Integer x, Integer y, TColor color) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  SetPixel(FHandle, x, y, COLORREF(ColorToRGB(color)));
  Changed();
}

// The first two points bound the ellipse; the last two give the rays from its centre at which the
// arc starts and ends. An arc has no interior, so no brush is asked for, unlike Chord and Pie.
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

void TCanvas::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor color) {
  if (!bitmap || bitmap->Empty()) return;
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  // The brush first, then every pixel but those of color over it.
  ::FillRect(FHandle, &dest, FBrush->Handle());
  HDC src = bitmap->Canvas()->Handle();
  std::uint32_t key = 0;
  // When color is a plain RGB, pixels of that colour are skipped and the brush filled above shows
  // through. When it is not, nothing can match and the whole source is copied over the fill.
  if (MatchColor(color, key))
    ::TransparentBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), src, source.Left, source.Top,
                     source.Width(), source.Height(), UINT(key));
  else
    ::StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), src, source.Left, source.Top,
                 source.Width(), source.Height(), SRCCOPY);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
  Changing();
  // Font and brush are required for the colours they bring along: when a monochrome source is
  // copied to a colour target, GDI takes the text and background colours of the DC. A copy mode
  // that uses a pattern also needs the brush.
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->FHandle, source.Left, source.Top,
             source.Width(), source.Height(), DWORD(FCopyMode));
  Changed();
}

// Draws at the graphic's own size with x, y as the top left corner. A null or empty graphic
// returns before Changing, so listeners hear nothing.
void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  SetBkColor(FHandle, COLORREF(ColorToRGB(FBrush->Color())));
  graphic->Draw(this, Rect(x, y, x + graphic->Width(), y + graphic->Height()));
  Changed();
}

// Unlike Draw, an empty graphic still fires Changing and Changed here; whether anything is painted
// is left to the graphic's own Draw.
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
  // A border fill stops at colour c, and GDI does it. The other style fills the connected area
  // that has colour c, and is done by hand below.
  if (fillStyle == fsBorder) {
    ::FloodFill(FHandle, x, y, c);
  } else {
    // Surface: every connected pixel of colour c takes the brush.
    COLORREF start = GetPixel(FHandle, x, y);
    if (start != c) {
      // Closes the Changing made above, so listeners get the pair on this early exit too. It is
      // taken when the start pixel has another colour or lies outside the clip, where GetPixel
      // gives CLR_INVALID.
      Changed();
      return;
    }
    HBRUSH br = FBrush->Handle();
    // An explicit stack instead of recursion, since a large area would need a call depth as large
    // as its pixel count.
    std::vector<TPoint> stack{{x, y}};
    std::vector<TPoint> done;
    TRect clip;
    GetClipBox(FHandle, &clip);
    std::vector<bool> seen(size_t(std::max(0, clip.Width())) * size_t(std::max(0, clip.Height())), false);
    // Place of a pixel in seen, row by row from the clip's corner: with the clip at (10, 5) and
    // 100 wide, (12, 7) gives 2 * 100 + 2 = 202.
    auto index = [&](TPoint p) { return size_t(p.Y - clip.Top) * size_t(clip.Width()) + size_t(p.X - clip.Left); };
    while (!stack.empty()) {
      TPoint p = stack.back();
      stack.pop_back();
      // Must come before the index is used, as points pushed from the clip's edge lie outside of
      // seen.
      if (p.X < clip.Left || p.Y < clip.Top || p.X >= clip.Right || p.Y >= clip.Bottom) continue;
      if (seen[index(p)] || GetPixel(FHandle, p.X, p.Y) != c) continue;
      seen[index(p)] = true;
      // The pixels are collected and painted after the search. Painting along the way would change
      // what GetPixel reads for the pixels still to be visited.
      done.push_back(p);
      // Neighbours are left, right, above and below; areas that touch at a corner alone stay
      // separate.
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
  // The brush is required for a line because its background colour and mode decide how the gaps of
  // a dashed pen are painted.
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(FHandle, x, y);
  Changed();
}

// Sets the position in both places, so it also works before a DC exists; SetHandle passes FPenPos
// on later. Nothing is painted, hence no Changing or Changed.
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

// GDI wants a start point and three more for each curve: 4 points draw one curve, 7 draw two.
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

// x3 and y3 are the width and height of the ellipse that rounds the corners, not a point.
void TCanvas::RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::RoundRect(FHandle, x1, y1, x2, y2, x3, y3);
  Changed();
}

TSize TCanvas::TextExtent(const String& text) {
  // Measuring needs the font selected but changes no pixel, so there is no Changing or Changed
  // here.
  RequiredState({csHandleValid, csFontValid});
  TSize s;
  GetTextExtentPoint32(FHandle, text.data(), Integer(text.size()), &s);
  return s;
}

namespace {
// Lends the screen DC with the font selected to measure. The old font is selected back before the
// release, as the font's handle belongs to the TFont and may be deleted at any time afterwards.
template <class F>
void WithScreenFont(TFont* font, F&& measure) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->Handle());
  measure(dc);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}
}  // namespace

TSize ScreenTextExtent(TFont* font, const String& text) {
  TSize s{0, 0};
  WithScreenFont(font, [&](HDC dc) { GetTextExtentPoint32(dc, text.data(), Integer(text.size()), &s); });
  return s;
}

// DT_CALCRECT makes DrawText compute the rectangle without drawing. With DT_WORDBREAK in flags,
// width is the wrapping width and the bottom grows with the lines.
TRect ScreenTextRect(TFont* font, const String& text, Integer width, UINT flags) {
  TRect r{0, 0, width, 0};
  WithScreenFont(font, [&](HDC dc) { DrawText(dc, text.data(), int(text.size()), &r, DT_CALCRECT | flags); });
  return r;
}

void TCanvas::TextOut(Integer x, Integer y, const String& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ::ExtTextOut(FHandle, x, y, UINT(FTextFlags), nullptr, text.data(), UINT(text.size()), nullptr);
  // Leaves the pen position at the end of the text, so a following TextOut at PenPos continues the
  // line: text 40 pixels wide drawn at x = 10 moves it to 50.
  MoveTo(x + TextWidth(text), y);
  Changed();
}

void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, const String& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  UINT options = ETO_CLIPPED | UINT(FTextFlags);
  // With ETO_OPAQUE the whole rectangle is filled in the background colour before the text; a
  // clear brush leaves what is there.
  if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
  ::ExtTextOut(FHandle, x, y, options, &rect, text.data(), UINT(text.size()), nullptr);
  Changed();
}

// The count is raised after the lock is taken and lowered before it is released, so it changes
// while the lock is held.
void TCanvas::Lock() {
  FLock.lock();
  ++FLockCount;
}

void TCanvas::Unlock() {
  // With a count of zero nothing is released, because unlocking a mutex that is not held is
  // undefined.
  if (FLockCount <= 0) return;
  --FLockCount;
  FLock.unlock();
}

// Returns at once instead of waiting; after true the caller owes an Unlock.
bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

// ============================================================== graphics

IMPLEMENT_CLASS(TGraphic, p) {}

// Setting the flag goes through Changed and so tells the listeners; clearing it is silent.
void TGraphic::SetModified(bool value) {
  if (value) Changed(this);
  else FModified = false;
}

void TGraphic::SetTransparent(bool value) {
  // An unchanged value, or a graphic with nothing to show, is stored without a notification.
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
  // Other programs may read the file while it is open here, but not write to it.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& fileName) {
  SaveFileSafely(fileName, [this](TStream* stream) { SaveToStream(stream); });
}

// This and the method below are the defaults for a class that brings no clipboard form of its own:
// they refuse.
void TGraphic::LoadFromClipboardFormat(Word, HANDLE, HPALETTE) {
  throw EInvalidGraphicOperation(SUnknownClipboardFormat);
}

void TGraphic::SaveToClipboardFormat(Word&, HANDLE&, HPALETTE&) {
  throw EInvalidGraphicOperation(SUnknownClipboardFormat);
}

void TGraphic::AssignTo(TPersistent* dest) {
  // The clipboard takes a graphic in its clipboard format.
  if (auto* cb = dynamic_cast<TClipboard*>(dest)) {
    Word fmt = 0;
    HANDLE data = nullptr;
    HPALETTE pal = nullptr;
    SaveToClipboardFormat(fmt, data, pal);
    // A null handle means there was nothing to copy, as with an empty bitmap, and the clipboard is
    // left as it is.
    if (data) cb->SetAsHandle(fmt, data);
    return;
  }
  TPersistent::AssignTo(dest);
}

void TGraphic::DefineProperties(TFiler* filer) {
  // The last argument says whether there is data to store, so an empty graphic writes no Data
  // property.
  filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, !Empty());
}

void TGraphic::ReadData(TStream* stream) { LoadFromStream(stream); }
void TGraphic::WriteData(TStream* stream) { SaveToStream(stream); }

// ============================================================== file formats

namespace {

// One registered extension. Several entries may share a class, as emf and wmf do, and one
// extension may be registered more than once.
struct FileFormat {
  String Extension;  // lower case, no dot
  String Description;
  TGraphicClass Class;
};
// Position matters: the lookups take the first entry that fits, so an earlier format is preferred
// when the clipboard holds several.
struct ClipFormat {
  Word Format;
  TGraphicClass Class;
};

// Declared here and defined further down, next to TPicture. Both hold function-local statics,
// which are built at the first call, so registering from a static initialiser elsewhere works
// whatever the order of initialisation.
std::vector<FileFormat>& FileFormats();
std::vector<ClipFormat>& ClipFormats();

// Makes ".BMP" and "bmp" the same key. One leading dot is removed, no more.
String NoDot(const String& ext) {
  String e = ext;
  if (!e.empty() && e[0] == '.') e.erase(0, 1);
  return LowerCase(e);
}

// Walks up the Parent chain starting with cls itself, so a class counts as its own descendant. A
// null cls gives false.
bool InheritsFrom(TClass cls, TClass base) {
  for (TClass c = cls; c; c = c->Parent)
    if (c == base) return true;
  return false;
}

}  // namespace

void RegisterGraphicFileFormat(const String& extension, const String& description, TGraphicClass graphicClass) {
  // Appended without a check for duplicates; GraphicClassForExtension searches from the back, so
  // the new entry takes the extension over.
  FileFormats().push_back({NoDot(extension), description, graphicClass});
}

void RegisterGraphicClipboardFormat(Word format, TGraphicClass graphicClass) {
  // Appended too, but clipboard lookups go from the front. A format that is already in the table
  // keeps its earlier class.
  ClipFormats().push_back({format, graphicClass});
}

void UnregisterGraphicClass(TGraphicClass graphicClass) {
  auto& f = FileFormats();
  // Removes entries of derived classes along with the class itself; unregistering TGraphic would
  // empty both tables.
  f.erase(std::remove_if(f.begin(), f.end(), [&](const FileFormat& x) { return InheritsFrom(x.Class, graphicClass); }),
          f.end());
  auto& c = ClipFormats();
  c.erase(std::remove_if(c.begin(), c.end(), [&](const ClipFormat& x) { return InheritsFrom(x.Class, graphicClass); }),
          c.end());
}

// Joins the extensions of the class and its descendants: with the built-in table TMetafile gives
// "*.emf;*.wmf". No match gives an empty string.
String GraphicFileMask(TGraphicClass graphicClass) {
  String mask;
  for (const FileFormat& f : FileFormats()) {
    if (!InheritsFrom(f.Class, graphicClass)) continue;
    if (!mask.empty()) mask += ';';
    mask += "*." + f.Extension;
  }
  return mask;
}

String GraphicFilter(TGraphicClass graphicClass) {
  String all = GraphicFileMask(graphicClass);
  String filter;
  int n = 0;
  for (const FileFormat& f : FileFormats()) {
    if (!InheritsFrom(f.Class, graphicClass)) continue;
    // Each entry starts with its own separator. With several entries that separator follows the
    // "All" part; with one it is cut off below.
    filter += "|" + f.Description + " (*." + f.Extension + ")|*." + f.Extension;
    ++n;
  }
  // For TMetafile and the built-in table this gives "All (*.emf;*.wmf)|*.emf;*.wmf|Enhanced
  // Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf", while TBitmap, with one entry, gives
  // "Bitmaps (*.bmp)|*.bmp".
  if (n > 1) filter = "All (" + all + ")|" + all + filter;
  else if (!filter.empty()) filter.erase(0, 1);
  return filter;
}

// An entry for exactly this class is preferred to one of a descendant, so TMetafile gives "emf",
// its first entry. TGraphic has no entry itself and gets the first one derived from it.
String GraphicExtension(TGraphicClass graphicClass) {
  for (const FileFormat& f : FileFormats())
    if (f.Class == graphicClass) return f.Extension;
  for (const FileFormat& f : FileFormats())
    if (InheritsFrom(f.Class, graphicClass)) return f.Extension;
  return String();
}

// Takes the extension with or without its dot and in any case. Null means unknown, which
// TPicture::LoadFromFile turns into an exception.
TGraphicClass GraphicClassForExtension(const String& extension) {
  String e = NoDot(extension);
  // The latest registration wins, so that a program can take an extension over.
  auto& f = FileFormats();
  for (auto it = f.rbegin(); it != f.rend(); ++it)
    if (it->Extension == e) return it->Class;
  return nullptr;
}

// ============================================================== pixels

namespace {

// The image is the bitmap's own pixel store, so writing to it changes the bitmap. The pointer must
// not be used after the bitmap is deleted.
QImage* ImageOf(HBITMAP b) { return winpriv::bitmapImage(b); }

// A bitmap of the window system holding img (converted to 32 bits).
HBITMAP BitmapFromImage(const QImage& img, bool mono) {
  // An empty image gives a null handle, which the bitmap code takes to mean no picture.
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) return nullptr;
  HBITMAP b = CreateBitmap(img.width(), img.height(), 1, mono ? 1 : 32, nullptr);
  QImage* dst = ImageOf(b);
  QImage conv = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < conv.height(); ++y) {
    auto* s = reinterpret_cast<const QRgb*>(conv.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(dst->scanLine(y));
    for (int x = 0; x < conv.width(); ++x) {
      // The alpha byte is forced to opaque, as the rest of the code compares and copies 32-bit
      // pixels and gives alpha no meaning in a bitmap.
      QRgb c = s[x] | 0xFF000000;
      // Monochrome bitmaps are also written as 32-bit pixels, holding pure black or white. Grey
      // 128 and above turns white.
      if (mono) c = qGray(c) >= 128 ? 0xFFFFFFFF : 0xFF000000;
      d[x] = c;
    }
  }
  return b;
}

// A copy of its own with the same depth, monochrome or colour, owned by the caller. Null when src
// has no image.
HBITMAP CopyBitmapHandle(HBITMAP src) {
  QImage* img = ImageOf(src);
  if (!img) return nullptr;
  return BitmapFromImage(*img, winpriv::bitmapIsMono(src));
}

// Reads little-endian byte by byte, so alignment and the byte order of the machine do not matter.
// The top byte is made unsigned first, because shifting it as an int could run into the sign bit.
// The caller has checked that four bytes are there.
std::uint32_t U32(const Byte* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const Byte* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
void Put32(String& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
void Put16(String& s, std::uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}

// A device-independent bitmap: header, colour table, pixels (and for icons the
// AND mask after them, the height counting both).
struct Dib {
  QImage Image;               // RGB32
  std::vector<bool> AndMask;  // icons: true where transparent
  // The depth of the source data. Image is 32-bit whatever that was, so callers use this to choose
  // monochrome and the pixel format they report.
  int BitCount = 0;
  // True when at least one pixel has an alpha above zero. A channel of zeros counts as no alpha;
  // taken literally it would make the whole picture invisible.
  bool HasAlpha = false;
};

// Number of zero bits below the mask: 0x7C00 gives 10. An empty mask gives 0 instead of looping
// for ever.
int MaskShift(std::uint32_t m) {
  int s = 0;
  while (m && !(m & 1)) m >>= 1, ++s;
  return s;
}
// Width of the run of ones in the mask: 0x7C00 gives 5. MaskShift brings the run down to bit 0
// first.
int MaskBits(std::uint32_t m) {
  m >>= MaskShift(m);
  int b = 0;
  while (m & 1) m >>= 1, ++b;
  return b;
}
// Brings a channel of any width to 0..255. Five bits map 31 to 255 and 16 to 131; wider channels
// keep their top eight bits, so 1023 of ten bits gives 255. A channel without a mask becomes 0.
int Scale(std::uint32_t v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return int(v >> (bits - 8)) & 0xFF;
  return int(v * 255 / ((1u << bits) - 1));
}

// Builds the 14 bytes that precede a DIB in a BMP file. offBits counts from the start of the DIB,
// so 14 is added: pixels right after a 40-byte header are at 54 in the file.
String FileHeaderFor(const Byte* dib, size_t size, size_t offBits) {
  String h = "BM";
  Put32(h, std::uint32_t(14 + size));
  Put32(h, 0);
  Put32(h, std::uint32_t(14 + offBits));
  (void)dib;
  return h;
}

// Reads a DIB that starts at its info header, without the BMP file header, into a top-down RGB32
// image. fileOffBits is where the pixels start, counted from p; 0 means right behind header, masks
// and colour table. On false, out may already be partly filled, so callers use it on success
// alone.
bool DecodeDib(const Byte* p, size_t n, bool icon, Dib& out, size_t fileOffBits = 0) {
  if (n < 12) return false;
  std::uint32_t hs = U32(p);
  int w, h, bpp;
  std::uint32_t compression = 0, clrUsed = 0;
  // The old 12-byte header has 16-bit sizes, three-byte colours and no compression field.
  bool core = hs == 12;
  if (core) {
    w = U16(p + 4);
    h = std::int16_t(U16(p + 6));
    bpp = U16(p + 10);
  } else {
    // The other headers have at least 40 bytes. Once n covers hs, the fields read below are known
    // to be inside the data.
    if (hs < 40 || n < hs) return false;
    w = std::int32_t(U32(p + 4));
    h = std::int32_t(U32(p + 8));
    bpp = U16(p + 14);
    compression = U32(p + 16);
    clrUsed = U32(p + 32);
  }
  // A negative height says the rows are stored from the top down; the usual order starts with the
  // bottom row.
  bool topDown = h < 0;
  h = std::abs(h);
  // An icon's height counts picture and mask together: 64 for a 32 x 32 icon.
  if (icon) h /= 2;
  // Bounds both sides before sizes are multiplied and the image is allocated.
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768) return false;
  size_t pos = hs;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == 3 || compression == 6) {  // bit fields
    // Headers of 52 bytes or more hold the colour masks inside themselves, from offset 40, and
    // from 56 bytes an alpha mask as well. Behind a shorter header the three masks follow as 12
    // extra bytes, and pos has to step over them to reach the pixels.
    if (hs >= 52) {
      for (int i = 0; i < 3; ++i) masks[i] = U32(p + 40 + 4 * i);
      if (hs >= 56) masks[3] = U32(p + 52);
    } else {
      if (n < pos + 12) return false;
      for (int i = 0; i < 3; ++i) masks[i] = U32(p + pos + 4 * i);
      pos += 12;
    }
  } else if (bpp == 16) {
    // Without explicit masks, 16-bit pixels have five bits per channel with red on top. 32-bit
    // ones, below, have eight per channel with blue in the lowest byte. The alpha mask stays 0 in
    // both cases.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  std::vector<QRgb> palette;
  if (bpp <= 8) {
    // A count of zero means the full table for the depth: 16 entries for 4 bits, 256 for 8.
    size_t count = clrUsed ? clrUsed : (size_t(1) << bpp);
    size_t entry = core ? 3 : 4;
    if (n < pos + count * entry) return false;
    for (size_t i = 0; i < count; ++i) {
      const Byte* q = p + pos + i * entry;
      // Colours are stored blue, green, red. The fourth byte, where there is one, is skipped.
      palette.push_back(qRgb(q[2], q[1], q[0]));
    }
    pos += count * entry;
  }
  // The offset given by a file header overrides the computed place, so a gap between the colour
  // table and the pixels does no harm.
  if (fileOffBits) pos = fileOffBits;
  out.BitCount = bpp;
  if (compression == 1 || compression == 2) {
    // Run-length coded: Qt's reader knows them.
    String file = FileHeaderFor(p, n, pos) + String(reinterpret_cast<const char*>(p), n);
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "BMP")) return false;
    out.Image = img.convertToFormat(QImage::Format_RGB32);
    return true;
  }
  if (compression != 0 && compression != 3 && compression != 6) return false;
  // Rows are padded to a multiple of four bytes: three pixels of 24 bits are 9 bytes and take 12.
  // The arithmetic is in size_t, so it does not overflow an int.
  size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  // The whole pixel block must be there before the loop starts, which reads rows without further
  // checks.
  if (n < pos + stride * size_t(h)) return false;
  out.Image = QImage(w, h, QImage::Format_RGB32);
  std::vector<int> alpha;
  bool anyAlpha = false;
  // Alpha is looked at for 32-bit pixels with an alpha mask or without compression, where it is
  // the top byte. With colour masks but no alpha mask the remaining bits mean nothing and are not
  // read.
  if (bpp == 32 && (masks[3] || compression == 0)) alpha.assign(size_t(w) * h, 255);
  for (int y = 0; y < h; ++y) {
    // Output row 0 is the top one: for ten bottom-up rows it is read from stored row 9.
    const Byte* row = p + pos + size_t(topDown ? y : h - 1 - y) * stride;
    auto* line = reinterpret_cast<QRgb*>(out.Image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      QRgb c = 0;
      switch (bpp) {
        // The leftmost pixel is the highest bit of its byte. This and the cases below give black
        // for an index beyond the colour table, since a file may declare fewer colours than its
        // pixels use.
        case 1: c = palette.size() > 1 ? palette[(row[x / 8] >> (7 - x % 8)) & 1] : 0; break;
        case 4: {
          // Two pixels share a byte, the left one in the high half.
          size_t i = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
          c = i < palette.size() ? palette[i] : 0;
          break;
        }
        case 8: c = row[x] < palette.size() ? palette[row[x]] : 0; break;
        case 24: c = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
        case 16:
        case 32: {
          std::uint32_t v = bpp == 16 ? U16(row + x * 2) : U32(row + x * 4);
          c = qRgb(Scale((v & masks[0]) >> MaskShift(masks[0]), MaskBits(masks[0])),
                   Scale((v & masks[1]) >> MaskShift(masks[1]), MaskBits(masks[1])),
                   Scale((v & masks[2]) >> MaskShift(masks[2]), MaskBits(masks[2])));
          if (!alpha.empty()) {
            // The alpha mask is used when there is one, else the top byte.
            int a = masks[3] ? Scale((v & masks[3]) >> MaskShift(masks[3]), MaskBits(masks[3])) : int(v >> 24);
            alpha[size_t(y) * w + x] = a;
            if (a) anyAlpha = true;
          }
          break;
        }
        // A depth outside the list ends the decoding on the first pixel.
        default: return false;
      }
      line[x] = c | 0xFF000000;
    }
  }
  out.HasAlpha = anyAlpha;
  if (icon) {
    // Mask rows have one bit per pixel and the same padding: 32 pixels take 4 bytes, 48 take 8.
    // The mask follows the colour rows directly.
    size_t mstride = ((size_t(w) + 31) / 32) * 4;
    size_t mpos = pos + stride * size_t(h);
    out.AndMask.assign(size_t(w) * h, false);
    // An icon whose data ends before its mask is still accepted, and is opaque unless its alpha
    // says otherwise.
    bool haveMask = n >= mpos + mstride * size_t(h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool t = false;
        // Real alpha takes precedence over the stored mask. Below 128 a pixel is transparent,
        // since AndMask knows no steps in between.
        if (anyAlpha) t = alpha[size_t(y) * w + x] < 128;
        else if (haveMask) t = (p[mpos + size_t(topDown ? y : h - 1 - y) * mstride + x / 8] >> (7 - x % 8)) & 1;
        out.AndMask[size_t(y) * w + x] = t;
      }
  }
  return true;
}

// A DIB (no file header) of the image: 1 bit for monochrome, else 24 or 32.
String EncodeDib(const QImage& img, bool mono, int bpp, const std::vector<bool>* iconMask = nullptr) {
  int w = img.width(), h = img.height();
  // Monochrome decides the depth, whatever the caller passed as bpp.
  if (mono) bpp = 1;
  size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  size_t mstride = ((size_t(w) + 31) / 32) * 4;
  String s;
  Put32(s, 40);
  Put32(s, std::uint32_t(w));
  // With a mask the header's height is doubled, the form DecodeDib halves again for icons.
  Put32(s, std::uint32_t(iconMask ? h * 2 : h));
  Put16(s, 1);
  Put16(s, std::uint16_t(bpp));
  Put32(s, 0);
  Put32(s, std::uint32_t(stride * h + (iconMask ? mstride * h : 0)));
  // Pixels per metre across and down; 3780 is about 96 per inch.
  Put32(s, 3780);
  Put32(s, 3780);
  Put32(s, mono ? 2 : 0);
  Put32(s, 0);
  if (mono) {
    // The two colours of a monochrome image: index 0 is black and 1 is white. The pixel loop sets
    // a bit for anything but black, so it depends on this order.
    Put32(s, 0x00000000);
    Put32(s, 0x00FFFFFF);
  }
  // The height was written as positive, so the bottom row has to go first.
  for (int y = h - 1; y >= 0; --y) {
    // Starting from a zero-filled row takes care of the padding at its end.
    String row(stride, '\0');
    auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      QRgb c = line[x];
      if (bpp == 1) {
        if (c & 0xFFFFFF) row[size_t(x / 8)] = char(Byte(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
      } else if (bpp == 24) {
        row[size_t(x) * 3] = char(qBlue(c));
        row[size_t(x) * 3 + 1] = char(qGreen(c));
        row[size_t(x) * 3 + 2] = char(qRed(c));
      } else {
        // For icons the alpha byte repeats the mask, 0 for transparent and 255 for the rest,
        // because DecodeDib prefers alpha when it finds some. Plain 32-bit bitmaps get 255
        // throughout.
        bool transparent = iconMask && (*iconMask)[size_t(y) * w + x];
        row[size_t(x) * 4] = char(qBlue(c));
        row[size_t(x) * 4 + 1] = char(qGreen(c));
        row[size_t(x) * 4 + 2] = char(qRed(c));
        row[size_t(x) * 4 + 3] = char(transparent ? 0 : 0xFF);
      }
    }
    s += row;
  }
  if (iconMask) {
    // The mask rows go bottom first as well, with a set bit where the icon is transparent.
    for (int y = h - 1; y >= 0; --y) {
      String row(mstride, '\0');
      for (int x = 0; x < w; ++x)
        if ((*iconMask)[size_t(y) * w + x]) row[size_t(x / 8)] = char(Byte(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
      s += row;
    }
  }
  return s;
}

// A size of zero or less gives an empty string without touching the stream; ReadBitmap turns that
// into an empty bitmap.
String ReadAll(TStream* stream, Int64 size) {
  String data;
  if (size <= 0) return data;
  data.resize(size_t(size));
  stream->ReadBuffer(data.data(), Integer(size));
  return data;
}

}  // namespace

// ============================================================== TBitmap

IMPLEMENT_CLASS(TBitmap, p) {}

// An empty bitmap gives null, so the brush goes back to its colour and style. Handle() also takes
// the bitmap out of its canvas's DC, which lets a brush be made from it.
static HBITMAP BrushBitmapHandle(TBitmap* bitmap) { return bitmap->Empty() ? nullptr : bitmap->Handle(); }

TBitmap::TBitmap() = default;

// The canvas goes first, as its DC may still have the bitmap selected. After that the image and
// the cached mask can be deleted.
TBitmap::~TBitmap() {
  delete FCanvas;
  FCanvas = nullptr;
  if (FHandle) DeleteObject(FHandle);
  if (FMaskHandle) DeleteObject(FMaskHandle);
}

// Made on first use. Its two events tie it to the bitmap: before drawing the cached mask is
// dropped, after drawing the bitmap reports a change.
TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = new TBitmapCanvas(this);
    FCanvas->OnChanging = TNotifyEvent(this, &TBitmap::Changing);
    FCanvas->OnChange = TNotifyEvent(this, &TBitmap::Changed);
  }
  return FCanvas;
}

// Takes the image out of the canvas's DC and deletes that DC. Methods call it before they read,
// replace or hand out the image; the next drawing call makes a new DC.
void TBitmap::FreeContext() {
  if (FCanvas) FCanvas->FreeContext();
}

void TBitmap::Changing(TObject*) {
  // The mask is worked out from the pixels and the transparent colour, so it is stale as soon as
  // either changes. MaskHandle builds it again on demand.
  if (FMaskHandle) DeleteObject(FMaskHandle);
  FMaskHandle = nullptr;
}

void TBitmap::Changed(TObject* sender) { TGraphic::Changed(sender); }

// The one place where the image is swapped: it takes ownership of handle and deletes the old
// image. It does not notify, so callers finish their other fields first and then call Changed
// once. Pixel format and transparency are left to them.
void TBitmap::NewImage(HBITMAP handle, Integer width, Integer height, bool monochrome) {
  // Before the deletion below, because a bitmap that is selected into a DC cannot be deleted.
  FreeContext();
  Changing(this);
  if (FHandle && FHandle != handle) DeleteObject(FHandle);
  FHandle = handle;
  FWidth = handle ? width : std::max(0, width);
  FHeight = handle ? height : std::max(0, height);
  FMonochrome = monochrome;
}

void TBitmap::SetSize(Integer width, Integer height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == FWidth && height == FHeight) return;
  HBITMAP nb = nullptr;
  // With one side zero there is no image, but the other side is still remembered. A size can thus
  // be given in two steps: (10, 0) and then (10, 20) makes a 10 x 20 image.
  if (width > 0 && height > 0) {
    nb = CreateBitmap(width, height, 1, FMonochrome ? 1 : 32, nullptr);
    QImage* img = ImageOf(nb);
    // New area takes the canvas's brush colour if a canvas has been made, white otherwise. The old
    // picture is copied over the top left part afterwards.
    COLORREF fill = FCanvas ? COLORREF(ColorToRGB(FCanvas->Brush()->Color())) : RGB(255, 255, 255);
    img->fill(qRgb(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
    // A monochrome image may hold pure black or white alone, so the fill colour is reduced by the
    // same threshold as in BitmapFromImage.
    if (FMonochrome) img->fill(qGray(img->pixel(0, 0)) >= 128 ? 0xFFFFFFFF : 0xFF000000);
    if (FHandle) {
      FreeContext();
      QImage* old = ImageOf(FHandle);
      // Copies the part both sizes share, four bytes per pixel whatever the depth: from 100 x 50
      // to 80 x 70 that is 50 rows of 320 bytes.
      for (int y = 0; y < std::min(height, FHeight); ++y)
        std::memcpy(img->scanLine(y), old->constScanLine(y), size_t(std::min(width, FWidth)) * 4);
    }
  }
  NewImage(nb, width, height, FMonochrome);
  FWidth = width;
  FHeight = height;
  Changed(this);
}

// The caller may select the bitmap into a DC of its own and draw on it, so it is taken out of the
// canvas first and the mask is dropped. The bitmap keeps ownership.
HBITMAP TBitmap::Handle() {
  FreeContext();
  Changing(this);
  return FHandle;
}

void TBitmap::SetHandle(HBITMAP value) {
  if (value == FHandle) return;
  BITMAP bm;
  // Checked before anything is changed, so a bad handle leaves the bitmap as it was. A good one
  // belongs to the bitmap from here on.
  if (value && GetObject(value, sizeof bm, &bm) == 0) throw EInvalidGraphic(SInvalidBitmap);
  NewImage(value, value ? bm.bmWidth : 0, value ? bm.bmHeight : 0, value && bm.bmBitsPixel == 1);
  FPixelFormat = pfDevice;
  Changed(this);
}

// Ownership passes to the caller and the bitmap is empty afterwards. Listeners are not told.
HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  Changing(this);
  HBITMAP h = FHandle;
  FHandle = nullptr;
  FWidth = FHeight = 0;
  return h;
}

// Builds the mask on first demand and keeps it until Changing. White marks the transparent pixels,
// black the rest.
HBITMAP TBitmap::MaskHandle() {
  if (!FMaskHandle && FHandle) {
    FreeContext();
    QImage* img = ImageOf(FHandle);
    std::uint32_t tc = 0;
    // When the transparent colour is no plain RGB nothing matches, and the mask comes out black
    // throughout.
    bool any = MatchColor(TransparentColor(), tc);
    // GDI colours have red in the low byte, QImage pixels have blue there, so the key is rebuilt:
    // red is 0x0000FF as a GDI colour and 0xFF0000 as a pixel.
    QRgb key = qRgb(GetRValue(tc), GetGValue(tc), GetBValue(tc)) & 0xFFFFFF;
    FMaskHandle = CreateBitmap(FWidth, FHeight, 1, 1, nullptr);
    QImage* m = ImageOf(FMaskHandle);
    for (int y = 0; y < FHeight; ++y) {
      auto* s = reinterpret_cast<const QRgb*>(img->constScanLine(y));
      auto* d = reinterpret_cast<QRgb*>(m->scanLine(y));
      for (int x = 0; x < FWidth; ++x) d[x] = any && (s[x] & 0xFFFFFF) == key ? 0xFFFFFFFF : 0xFF000000;
    }
  }
  return FMaskHandle;
}

// The mask belongs to the bitmap from now on and replaces the computed one, until the next
// Changing drops it.
void TBitmap::SetMaskHandle(HBITMAP value) {
  if (value == FMaskHandle) return;
  if (FMaskHandle) DeleteObject(FMaskHandle);
  FMaskHandle = value;
}

// Builds the mask if there is none, then forgets it, so the caller has to delete it.
HBITMAP TBitmap::ReleaseMaskHandle() {
  HBITMAP m = MaskHandle();
  FMaskHandle = nullptr;
  return m;
}

// With an image, the pixels are converted: to monochrome by the grey threshold of BitmapFromImage,
// which loses the colours, so turning it off again does not bring them back. Without one, just the
// flag is set, for the next SetSize.
void TBitmap::SetMonochrome(bool value) {
  if (value == FMonochrome) return;
  if (!FHandle) {
    FMonochrome = value;
    return;
  }
  FreeContext();
  HBITMAP nb = BitmapFromImage(*ImageOf(FHandle), value);
  NewImage(nb, FWidth, FHeight, value);
  Changed(this);
}

TPixelFormat TBitmap::PixelFormat() const { return FMonochrome ? pf1bit : FPixelFormat; }

// pf1bit is the one format that changes the storage. The others share 32-bit pixels, and the value
// is remembered for SaveToStream, which writes 32 bits for pf32bit and 24 for the rest.
void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == pf1bit) {
    SetMonochrome(true);
    return;
  }
  FPixelFormat = value;
  SetMonochrome(false);
}

// A fixed colour wins. In automatic mode a monochrome image uses white, a colour image its bottom
// left pixel, and without an image the answer is clDefault.
TColor TBitmap::TransparentColor() {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return ColorToRGB(FTransparentColor);
  if (FMonochrome) return clWhite;
  if (!FHandle) return clDefault;
  QImage* img = ImageOf(FHandle);
  QRgb c = img->pixel(0, FHeight - 1);
  return TColor(RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c))));
}

void TBitmap::SetTransparentColor(TColor value) {
  if (value == FTransparentColor) return;
  FTransparentColor = value;
  // The mode follows the colour: clDefault means automatic, another value fixes it.
  FTransparentMode = value == clDefault ? tmAuto : tmFixed;
  // The mask depends on this colour, so it is dropped before the listeners hear of the change.
  Changing(this);
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == FTransparentMode) return;
  // Goes through SetTransparentColor, which sets the mode as well. Switching to fixed takes the
  // colour that automatic mode picks at this moment and keeps it, even if that corner pixel is
  // painted over later.
  if (value == tmAuto) SetTransparentColor(clDefault);
  else SetTransparentColor(TransparentColor());
}

// Gives the caller a pointer into the image itself, row 0 at the top and four bytes per pixel
// whatever PixelFormat says. The context and the mask go first, as the caller may write through
// it. Such writes send no Changed, and the pointer is dead once the image is replaced.
void* TBitmap::ScanLine(Integer row) {
  if (!FHandle || row < 0 || row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  FreeContext();
  Changing(this);
  return ImageOf(FHandle)->scanLine(row);
}

// Turns the bitmap itself into its monochrome mask: white where the colour matched, black
// elsewhere. MaskHandle makes the same picture but leaves the bitmap alone.
void TBitmap::Mask(TColor transparentColor) {
  if (!FHandle) return;
  FreeContext();
  std::uint32_t tc = 0;
  bool any = MatchColor(transparentColor, tc);
  QRgb key = qRgb(GetRValue(tc), GetGValue(tc), GetBValue(tc)) & 0xFFFFFF;
  QImage src = *ImageOf(FHandle);
  HBITMAP nb = CreateBitmap(FWidth, FHeight, 1, 1, nullptr);
  QImage* m = ImageOf(nb);
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x)
      m->setPixel(x, y, any && (src.pixel(x, y) & 0xFFFFFF) == key ? 0xFFFFFFFF : 0xFF000000);
  NewImage(nb, FWidth, FHeight, true);
  Changed(this);
}

// Null empties the bitmap, another bitmap is copied in full, another kind of graphic is drawn, and
// the clipboard is asked for CF_BITMAP. Assigning a bitmap to itself does nothing, which matters
// because NewImage would delete the image being copied.
void TBitmap::Assign(TPersistent* source) {
  if (!source || dynamic_cast<TBitmap*>(source)) {
    auto* b = static_cast<TBitmap*>(source);
    if (b == this) return;
    HBITMAP nb = nullptr;
    if (b && b->FHandle) {
      b->FreeContext();
      // A copy of the pixels, so each bitmap owns and deletes its own handle.
      nb = CopyBitmapHandle(b->FHandle);
    }
    NewImage(nb, b ? b->FWidth : 0, b ? b->FHeight : 0, b && b->FMonochrome);
    if (b) {
      FPixelFormat = b->FPixelFormat;
      FHandleType = b->FHandleType;
      FTransparentColor = b->FTransparentColor;
      FTransparentMode = b->FTransparentMode;
      FTransparent = b->FTransparent;
      FIgnorePalette = b->FIgnorePalette;
    } else {
      FTransparentColor = clDefault;
      FTransparentMode = tmAuto;
    }
    Changed(this);
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    // Any other graphic is drawn onto a bitmap of its size, on white.
    if (g->Empty()) {
      Assign(nullptr);
      return;
    }
    // Drops the old image and the monochrome flag first; otherwise SetSize would carry old pixels
    // over and colours would be lost.
    NewImage(nullptr, 0, 0, false);
    SetSize(g->Width(), g->Height());
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
    Canvas()->Draw(0, 0, g);
    return;
  }
  if (dynamic_cast<TClipboard*>(source)) {
    auto* cb = static_cast<TClipboard*>(source);
    cb->Open();
    try {
      HANDLE h = cb->GetAsHandle(CF_BITMAP);
      // Thrown inside the try, so the clipboard is closed on this way out too.
      if (!h) throw EInvalidGraphic(SUnknownClipboardFormat);
      LoadFromClipboardFormat(CF_BITMAP, h, nullptr);
    } catch (...) {
      cb->Close();
      throw;
    }
    cb->Close();
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::AssignTo(TPersistent* dest) { TGraphic::AssignTo(dest); }

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (!FHandle) return;
  HDC src = Canvas()->Handle();
  HDC dst = canvas->Handle();
  COLORREF oldText = 0, oldBk = 0;
  // A monochrome image shows black and white, whatever the target's colours.
  if (FMonochrome) {
    // In a blit from monochrome, black pixels take the target's text colour and white ones its
    // background colour, so black and white are set for the time of the copy.
    oldText = SetTextColor(dst, 0);
    oldBk = SetBkColor(dst, 0xFFFFFF);
  }
  std::uint32_t key = 0;
  // Pixels of the transparent colour are skipped here, and the canvas's copy mode is not used. It
  // applies in the other branch.
  if (Transparent() && MatchColor(TransparentColor(), key))
    TransparentBlt(dst, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, FWidth, FHeight, UINT(key));
  else
    StretchBlt(dst, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, FWidth, FHeight,
               DWORD(canvas->CopyMode()));
  if (FMonochrome) {
    // The canvas still believes its font and brush colours are set in the DC, so they have to be
    // put back.
    SetTextColor(dst, oldText);
    SetBkColor(dst, oldBk);
  }
}

void TBitmap::ReadBitmap(TStream* stream, Int64 size) {
  String data = ReadAll(stream, size);
  if (data.empty()) {
    Assign(nullptr);
    return;
  }
  auto* p = reinterpret_cast<const Byte*>(data.data());
  // 14 bytes of file header and the smallest DIB header of 12 must be there before they are read.
  if (data.size() < 14 + 12 || p[0] != 'B' || p[1] != 'M') throw EInvalidGraphic(SInvalidBitmap);
  Dib dib;
  // The offset at byte 10 counts from the start of the file. The decoder starts 14 bytes later, so
  // a usual 54 becomes 40.
  if (!DecodeDib(p + 14, data.size() - 14, false, dib, U32(p + 10) - 14)) throw EInvalidGraphic(SInvalidBitmap);
  bool mono = dib.BitCount == 1;
  NewImage(BitmapFromImage(dib.Image, mono), dib.Image.width(), dib.Image.height(), mono);
  // Indexed by the bit count up to 8, with names for 1, 4 and 8 bits. The format is remembered
  // though the pixels are kept in 32 bits.
  static const TPixelFormat formats[] = {pfDevice, pf1bit, pfDevice, pfDevice, pf4bit, pfDevice, pfDevice, pfDevice,
                                         pf8bit};
  FPixelFormat = dib.BitCount <= 8 ? formats[dib.BitCount] : dib.BitCount == 16 ? pf16bit
                                     : dib.BitCount == 24                       ? pf24bit
                                                                                : pf32bit;
  Changed(this);
}

// Takes everything from the current position to the end, so a stream that goes on with other data
// needs ReadData and its length.
void TBitmap::LoadFromStream(TStream* stream) { ReadBitmap(stream, stream->Size() - stream->Position()); }

void TBitmap::SaveToStream(TStream* stream) {
  // An empty bitmap writes nothing, and ReadBitmap reads nothing as an empty bitmap.
  if (!FHandle) return;
  FreeContext();
  String dib = EncodeDib(*ImageOf(FHandle), FMonochrome, FPixelFormat == pf32bit ? 32 : 24);
  // Where the pixels start within the DIB: the 40-byte header, plus two colours of four bytes for
  // monochrome.
  size_t offBits = 40 + (FMonochrome ? 8 : 0);
  String file = FileHeaderFor(nullptr, dib.size(), offBits) + dib;
  stream->WriteBuffer(file.data(), Integer(file.size()));
}

// The form used inside a form or component stream: a four-byte length in front of the BMP file, so
// that more data can follow. WriteData stores length 0 for an empty bitmap, which comes back here
// as one.
void TBitmap::ReadData(TStream* stream) {
  std::int32_t size = 0;
  stream->ReadBuffer(&size, 4);
  ReadBitmap(stream, size);
}

void TBitmap::WriteData(TStream* stream) {
  // Written to memory first, because the length has to go out before the data.
  TMemoryStream m;
  SaveToStream(&m);
  std::int32_t size = std::int32_t(m.Size());
  stream->WriteBuffer(&size, 4);
  if (size) stream->WriteBuffer(m.Memory(), size);
}

void TBitmap::LoadFromResourceName(NativeUInt instance, const String& name) {
  TResourceStream s(instance, name, RT_BITMAP);
  LoadFromStream(&s);
}

void TBitmap::LoadFromResourceID(NativeUInt instance, Integer id) { LoadFromResourceName(instance, IntToStr(id)); }

void TBitmap::LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE) {
  if (format == CF_BITMAP) {
    BITMAP bm;
    if (!data || GetObject(data, sizeof bm, &bm) == 0) throw EInvalidGraphic(SInvalidBitmap);
    // The clipboard keeps its handle, so the bitmap takes a copy.
    NewImage(CopyBitmapHandle(data), bm.bmWidth, bm.bmHeight, bm.bmBitsPixel == 1);
    Changed(this);
  } else if (format == CF_DIB) {
    // CF_DIB data starts at the info header without a file header, so no pixel offset is passed
    // and the decoder works it out.
    auto* p = static_cast<const Byte*>(GlobalLock(data));
    Dib dib;
    if (!p || !DecodeDib(p, GlobalSize(data), false, dib)) {
      // The memory is unlocked on the failing path as well; GlobalUnlock comes before the throw.
      GlobalUnlock(data);
      throw EInvalidGraphic(SInvalidBitmap);
    }
    GlobalUnlock(data);
    bool mono = dib.BitCount == 1;
    NewImage(BitmapFromImage(dib.Image, mono), dib.Image.width(), dib.Image.height(), mono);
    Changed(this);
  } else {
    throw EInvalidGraphic(SUnknownClipboardFormat);
  }
}

void TBitmap::SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) {
  FreeContext();
  format = CF_BITMAP;
  // Hands out a copy that the receiver owns. An empty bitmap gives null, and TGraphic::AssignTo
  // then leaves the clipboard alone.
  data = FHandle ? CopyBitmapHandle(FHandle) : nullptr;
  palette = nullptr;
}

// ---- TBitmapCanvas

IMPLEMENT_CLASS(TBitmapCanvas, p) {}

void TBitmapCanvas::CreateHandle() {
  // Without a bitmap no DC is made, and RequiredState throws.
  if (!FBitmap) return;
  FDC = CreateCompatibleDC(nullptr);
  // The bitmap that was in the new DC is kept, to be selected back before the DC is deleted. An
  // empty TBitmap still gets a DC, just without its own image.
  if (FBitmap->FHandle) FOldBitmap = SelectObject(FDC, FBitmap->FHandle);
  SetHandle(FDC);
}

void TBitmapCanvas::FreeContext() {
  if (!FDC) return;
  HDC dc = FDC;
  FDC = nullptr;
  // Has to run while the DC still exists: it selects the stock objects and saves the pen position.
  // After it the original bitmap goes back in, which frees the TBitmap's image, and then the DC
  // can be deleted.
  SetHandle(nullptr);
  if (FOldBitmap) SelectObject(dc, FOldBitmap);
  FOldBitmap = nullptr;
  DeleteDC(dc);
}

// ============================================================== TIcon

IMPLEMENT_CLASS(TIcon, p) {}

TIcon::~TIcon() { Clear(); }

// An icon lives in two forms, a handle and the pixels with their mask, and each can be made from
// the other. Both are dropped here, and a handle is destroyed just when it is owned. Listeners are
// not told; callers do that.
void TIcon::Clear() {
  if (FHandle && FOwnsHandle) DestroyIcon(FHandle);
  FHandle = nullptr;
  FOwnsHandle = false;
  FWidth = FHeight = 0;
  FPixels.clear();
  FMask.clear();
}

void TIcon::SetWidth(Integer) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(Integer) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

// Builds the handle from pixels and mask on first demand; the icon owns it. With neither handle
// nor pixels the result is null.
HICON TIcon::Handle() {
  if (!FHandle && FWidth > 0) {
    HBITMAP color = CreateBitmap(FWidth, FHeight, 1, 32, nullptr);
    HBITMAP mask = CreateBitmap(FWidth, FHeight, 1, 1, nullptr);
    QImage* ci = ImageOf(color);
    QImage* mi = ImageOf(mask);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) {
        size_t i = size_t(y) * FWidth + x;
        ci->setPixel(x, y, 0xFF000000 | FPixels[i]);
        mi->setPixel(x, y, FMask[i] ? 0xFFFFFFFF : 0xFF000000);
      }
    ICONINFO info;
    info.hbmColor = color;
    info.hbmMask = mask;
    FHandle = CreateIconIndirect(&info);
    FOwnsHandle = true;
    // CreateIconIndirect copies both bitmaps, so these are deleted here.
    DeleteObject(color);
    DeleteObject(mask);
  }
  return FHandle;
}

// Takes ownership of the handle and reads size and pixels from it at once, so saving and copying
// work without it later.
void TIcon::SetHandle(HICON value) {
  Clear();
  FHandle = value;
  FOwnsHandle = value != nullptr;
  if (value) ImageFromHandle();
  Changed(this);
}

// The caller owns the handle afterwards. The pixels stay, so the icon is still usable and builds a
// new handle when asked.
HICON TIcon::ReleaseHandle() {
  HICON h = Handle();
  FOwnsHandle = false;
  FHandle = nullptr;
  return h;
}

// The pixels of an icon of the window system: drawn once on black and once on
// white; what differs is transparent.
void TIcon::ImageFromHandle() {
  TSize size;
  // An icon whose size cannot be found is taken as 32 x 32.
  if (!GetIconSize(FHandle, &size) || size.cx <= 0 || size.cy <= 0) size = {32, 32};
  FWidth = size.cx;
  FHeight = size.cy;
  QImage shots[2];
  for (int k = 0; k < 2; ++k) {
    HBITMAP b = CreateBitmap(FWidth, FHeight, 1, 32, nullptr);
    ImageOf(b)->fill(k ? 0xFFFFFFFF : 0xFF000000);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    DrawIconEx(dc, 0, 0, FHandle, FWidth, FHeight, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Keeps the picture in a QImage of its own, so the bitmap can be deleted right after.
    shots[k] = *ImageOf(b);
    DeleteObject(b);
  }
  FPixels.assign(size_t(FWidth) * FHeight, 0);
  FMask.assign(size_t(FWidth) * FHeight, false);
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x) {
      QRgb a = shots[0].pixel(x, y) & 0xFFFFFF, b = shots[1].pixel(x, y) & 0xFFFFFF;
      size_t i = size_t(y) * FWidth + x;
      // An opaque red pixel is FF0000 in both shots, a transparent one 000000 and FFFFFF. A half
      // transparent pixel differs too and so counts as transparent.
      FMask[i] = a != b;
      FPixels[i] = a;
    }
}

void TIcon::Assign(TPersistent* source) {
  if (!source) {
    Clear();
    Changed(this);
    return;
  }
  if (auto* i = dynamic_cast<TIcon*>(source)) {
    if (i == this) return;
    // Copies pixels and mask but no handle; this icon builds its own when needed, so no handle is
    // destroyed twice.
    Clear();
    if (i->FWidth == 0 && i->FHandle) i->ImageFromHandle();
    FWidth = i->FWidth;
    FHeight = i->FHeight;
    FPixels = i->FPixels;
    FMask = i->FMask;
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

void TIcon::AssignTo(TPersistent* dest) {
  if (auto* b = dynamic_cast<TBitmap*>(dest)) {
    // The icon on the bitmap's brush colour (white by default).
    b->Assign(nullptr);
    // An empty icon leaves an empty bitmap behind.
    if (Empty()) return;
    b->SetSize(Width(), Height());
    b->Canvas()->Draw(0, 0, this);
    return;
  }
  TGraphic::AssignTo(dest);
}

// DrawIconEx scales the icon to the rectangle and applies the mask.
void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
  HICON h = Handle();
  if (!h) return;
  DrawIconEx(canvas->Handle(), rect.Left, rect.Top, h, rect.Width(), rect.Height(), 0, nullptr, DI_NORMAL);
}

void TIcon::LoadFromStream(TStream* stream) {
  String data = ReadAll(stream, stream->Size() - stream->Position());
  auto* p = reinterpret_cast<const Byte*>(data.data());
  // Checks the 6-byte directory and one 16-byte entry: reserved word 0, type 1 for icons or 2 for
  // cursors, and at least one entry.
  if (data.size() < 6 + 16 || U16(p) != 0 || (U16(p + 2) != 1 && U16(p + 2) != 2) || U16(p + 4) == 0)
    throw EInvalidGraphic(SInvalidIcon);
  // The first entry; ICO entries are in the order the file gives them.
  const Byte* e = p + 6;
  // Size and place of the image data, the place counted from the start of the file. Both are
  // checked against the data before the pointer is used.
  size_t size = U32(e + 8), offset = U32(e + 12);
  if (offset + size > data.size() || size < 12) throw EInvalidGraphic(SInvalidIcon);
  const Byte* img = p + offset;
  // The old icon goes here, after the directory has been checked. An image that cannot be decoded
  // after this point leaves the icon empty.
  Clear();
  // An entry can hold a whole PNG file instead of a DIB; its first bytes tell.
  if (size >= 8 && std::memcmp(img, "\x89PNG", 4) == 0) {
    QImage q;
    if (!q.loadFromData(img, int(size), "PNG")) throw EInvalidGraphic(SInvalidIcon);
    q = q.convertToFormat(QImage::Format_ARGB32);
    FWidth = q.width();
    FHeight = q.height();
    FPixels.resize(size_t(FWidth) * FHeight);
    FMask.resize(FPixels.size());
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) {
        QRgb c = q.pixel(x, y);
        FPixels[size_t(y) * FWidth + x] = c & 0xFFFFFF;
        // The mask knows transparent or not, so alpha below 128 counts as transparent. DecodeDib
        // uses the same limit.
        FMask[size_t(y) * FWidth + x] = qAlpha(c) < 128;
      }
  } else {
    Dib dib;
    // The icon flag makes the decoder halve the height and fill AndMask.
    if (!DecodeDib(img, size, true, dib)) throw EInvalidGraphic(SInvalidIcon);
    FWidth = dib.Image.width();
    FHeight = dib.Image.height();
    FPixels.resize(size_t(FWidth) * FHeight);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) FPixels[size_t(y) * FWidth + x] = dib.Image.pixel(x, y) & 0xFFFFFF;
    FMask = dib.AndMask;
  }
  Changed(this);
}

void TIcon::SaveToStream(TStream* stream) {
  // An icon that so far has a handle but no pixels reads them from it first. One with neither
  // writes nothing.
  if (FWidth == 0 && FHandle) ImageFromHandle();
  if (FWidth == 0) return;
  QImage img(FWidth, FHeight, QImage::Format_RGB32);
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x) img.setPixel(x, y, 0xFF000000 | FPixels[size_t(y) * FWidth + x]);
  // 32 bits per pixel with the mask behind them, in the form DecodeDib reads with its icon flag.
  String dib = EncodeDib(img, false, 32, &FMask);
  String file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, 1);
  // A side has one byte in the directory, so 256 and more is written as 0; the DIB header still
  // has the real size.
  file += char(FWidth >= 256 ? 0 : FWidth);
  file += char(FHeight >= 256 ? 0 : FHeight);
  file += char(0);
  file += char(0);
  Put16(file, 1);
  Put16(file, 32);
  Put32(file, std::uint32_t(dib.size()));
  // The image follows the directory and its single entry, so it starts at byte 22.
  Put32(file, 6 + 16);
  file += dib;
  stream->WriteBuffer(file.data(), Integer(file.size()));
}

void TIcon::LoadFromResourceName(NativeUInt instance, const String& name) {
  TResourceStream s(instance, name, RT_ICON);
  LoadFromStream(&s);
}

HBITMAP winpriv::bitmapFromDib(const unsigned char* data, size_t size, size_t bitsOffset) {
  Dib dib;
  // A bitsOffset of 0 lets the decoder work out where the pixels start. The result is a 32-bit
  // bitmap for monochrome sources too, and belongs to the caller.
  if (!DecodeDib(data, size, false, dib, bitsOffset)) return nullptr;
  HBITMAP b = CreateBitmap(dib.Image.width(), dib.Image.height(), 1, 32, nullptr);
  *ImageOf(b) = dib.Image.convertToFormat(QImage::Format_RGB32);
  return b;
}

bool winpriv::decodeDib(const unsigned char* data, size_t size, bool icon, QImage& image,
                        std::vector<bool>& andMask) {
  Dib dib;
  if (!DecodeDib(data, size, icon, dib)) return false;
  image = dib.Image;
  andMask = dib.AndMask;
  return true;
}

// ============================================================== metafiles

namespace {

// A copy of the pixels of a DC's area (device pixels of a memory DC, or what
// BitBlt reads from any other DC).
void CaptureSource(HDC src, const TRect& area, TMetafileRecord& r) {
  // A stretched copy can have a negative width or height; its size is what counts here. When there
  // is no source or the area is empty or too large, the record stays without pixels.
  int w = std::abs(area.Width()), h = std::abs(area.Height());
  if (!src || w <= 0 || h <= 0 || w > 16384 || h > 16384) return;
  bool mono = false;
  if (HGDIOBJ b = GetCurrentObject(src, OBJ_BITMAP)) mono = winpriv::bitmapIsMono(b);
  HBITMAP tmp = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, tmp);
  BitBlt(dc, 0, 0, w, h, src, std::min(area.Left, area.Right), std::min(area.Top, area.Bottom), SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  QImage* img = ImageOf(tmp);
  r.ImageWidth = w;
  r.ImageHeight = h;
  // The depth is recorded so that replaying a monochrome source goes through the target's text and
  // background colours again.
  r.ImageMono = mono;
  r.Image.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<const QRgb*>(img->constScanLine(y));
    for (int x = 0; x < w; ++x) r.Image[size_t(y) * w + x] = line[x] & 0xFFFFFF;
  }
  DeleteObject(tmp);
}

// The selected brush's pattern as the DC paints it (8 x 8, in the DC's colours).
void CapturePattern(HDC dc, TMetafileRecord& r) {
  HBITMAP tmp = CreateBitmap(8, 8, 1, 32, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, tmp);
  HGDIOBJ oldBrush = SelectObject(mem, GetCurrentObject(dc, OBJ_BRUSH));
  // A monochrome pattern is painted in the text and background colours of the DC, so the memory DC
  // needs those of the recorded one.
  SetTextColor(mem, GetTextColor(dc));
  SetBkColor(mem, GetBkColor(dc));
  PatBlt(mem, 0, 0, 8, 8, PATCOPY);
  SelectObject(mem, oldBrush);
  SelectObject(mem, old);
  DeleteDC(mem);
  QImage* img = ImageOf(tmp);
  r.PatternWidth = r.PatternHeight = 8;
  r.Pattern.resize(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) r.Pattern[size_t(y) * 8 + x] = img->pixel(x, y) & 0xFFFFFF;
  DeleteObject(tmp);
}

// Stores the whole drawing state with a record instead of recording the changes to it. A record
// can therefore be played alone or out of order, at the price of its size.
void CaptureState(HDC dc, TMetafileRecord& r) {
  GetObject(GetCurrentObject(dc, OBJ_PEN), sizeof r.Pen, &r.Pen);
  GetObject(GetCurrentObject(dc, OBJ_BRUSH), sizeof r.Brush, &r.Brush);
  GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof r.Font, &r.Font);
  if (r.Brush.lbStyle == BS_PATTERN) CapturePattern(dc, r);
  // For a pattern brush lbHatch holds a handle, which means nothing in a stored record. It is kept
  // for hatched brushes alone, where it is the hatch number.
  r.Brush.lbHatch = r.Brush.lbStyle == BS_HATCHED ? r.Brush.lbHatch : 0;
  r.TextColor = GetTextColor(dc);
  r.BkColor = GetBkColor(dc);
  r.BkMode = GetBkMode(dc);
  r.Rop2 = GetROP2(dc);
  r.PolyFillMode = GetPolyFillMode(dc);
  r.TextAlign = GetTextAlign(dc);
  r.CharExtra = GetTextCharacterExtra(dc);
  winpriv::textJustification(dc, r.BreakExtra, r.BreakCount);
  r.MapMode = GetMapMode(dc);
  GetViewportOrgEx(dc, &r.ViewportOrg);
  GetWindowOrgEx(dc, &r.WindowOrg);
  GetViewportExtEx(dc, &r.ViewportExt);
  GetWindowExtEx(dc, &r.WindowExt);
  GetCurrentPositionEx(dc, &r.CurrentPos);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // The result is 1 just when the DC has a clip region. The rectangles are in device units, as
  // Bounds is.
  if (GetClipRgn(dc, rgn) == 1) {
    r.Clipped = true;
    r.Clip = GetRegionRects(rgn);
  }
  DeleteObject(rgn);
}

TRect DeviceRect(HDC dc, LONG l, LONG t, LONG rr, LONG b) {
  TPoint p[2] = {{l, t}, {rr, b}};
  LPtoDP(dc, p, 2);
  // The mapping may flip an axis, so the converted corners are sorted again.
  return {std::min(p[0].X, p[1].X), std::min(p[0].Y, p[1].Y), std::max(p[0].X, p[1].X), std::max(p[0].Y, p[1].Y)};
}

TRect Union(const TRect& a, const TRect& b) {
  // An empty rectangle adds nothing, so a union can start from TRect{} without pulling the result
  // towards the origin.
  if (a.Right <= a.Left || a.Bottom <= a.Top) return b;
  if (b.Right <= b.Left || b.Bottom <= b.Top) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

TRect Inflated(TRect r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// Reads "10:20,30:40" as (10, 20) and (30, 40). Reading stops where no further colon is found.
std::vector<TPoint> ParsePoints(const String& s) {
  std::vector<TPoint> pts;
  size_t i = 0;
  while (i < s.size()) {
    size_t colon = s.find(':', i), comma = s.find(',', i);
    if (colon == String::npos) break;
    if (comma == String::npos) comma = s.size();
    pts.push_back({LONG(std::stol(s.substr(i, colon - i))), LONG(std::stol(s.substr(colon + 1, comma - colon - 1)))});
    i = comma + 1;
  }
  return pts;
}

// The text between the first and the last quote.
String QuotedText(const String& s) {
  // Searching from both ends keeps quotes inside the text: "a"b" in quotes gives a"b. A missing or
  // single quote gives an empty string.
  size_t a = s.find('"'), b = s.rfind('"');
  if (a == String::npos || b <= a) return String();
  return s.substr(a + 1, b - a - 1);
}

// The six hex digits after # are taken directly as the colour number. Without a # the result is 0.
COLORREF ParseColor(const String& s) {
  size_t h = s.find('#');
  if (h == String::npos) return 0;
  return COLORREF(std::stoul(s.substr(h + 1, 6), nullptr, 16));
}

// Turns the calls made on a metafile DC into records; calls made inside other
// calls (the text lines of DrawText) come as their own calls and are the ones kept.
struct Recorder {
  std::shared_ptr<std::vector<TMetafileRecord>> Records;

  void operator()(HDC dc, const winpriv::GdiCall& c) const {
    // Maps the name of a call to its record type. A call that is not listed here is not recorded,
    // and PlayRecord needs a case for each type that is.
    static const struct {
      const char* Name;
      DWORD Type;
    } kinds[] = {
        {"ExtTextOut", EMR_EXTTEXTOUTA}, {"LineTo", EMR_LINETO},
        {"Polyline", EMR_POLYLINE},      {"Polygon", EMR_POLYGON},
        {"PolyPolygon", EMR_POLYPOLYGON},
        {"PolyBezier", EMR_POLYBEZIER},  {"Rectangle", EMR_RECTANGLE},
        {"RoundRect", EMR_ROUNDRECT},    {"Ellipse", EMR_ELLIPSE},
        {"Arc", EMR_ARC},                {"Chord", EMR_CHORD},
        {"Pie", EMR_PIE},                {"FillRect", EMR_FILLRECT},
        {"FrameRect", EMR_FRAMERECT},    {"InvertRect", EMR_INVERTRECT},
        {"PatBlt", EMR_PATBLT},          {"BitBlt", EMR_BITBLT},
        {"StretchBlt", EMR_STRETCHBLT},  {"TransparentBlt", EMR_TRANSPARENTBLT},
        {"SetPixel", EMR_SETPIXELV},     {"FloodFill", EMR_EXTFLOODFILL},
        {"DrawFocusRect", EMR_DRAWFOCUSRECT}, {"DrawEdge", EMR_DRAWEDGE},
        {"DrawFrameControl", EMR_DRAWFRAMECONTROL},
    };
    DWORD type = 0;
    for (const auto& k : kinds)
      if (std::strcmp(k.Name, c.name) == 0) type = k.Type;
    if (!type) return;
    TMetafileRecord r;
    r.Type = type;
    // The arguments are kept in call order, and PlayRecord reads them by position. The cases below
    // append to them where more is needed.
    for (long long a : c.args) r.Params.push_back(LONG(a));
    CaptureState(dc, r);
    // Refers to the vector, not to its elements, so it stays good when a case appends parameters.
    const auto& a = r.Params;
    // How far a line reaches to either side of its path: width 1 gives 0, width 5 gives 2.
    int penHalf = std::max<int>(1, r.Pen.lopnWidth.X) / 2;
    switch (type) {
      case EMR_EXTTEXTOUTA: {
        r.Text = QuotedText(c.extra);
        if (c.extra.size() && c.extra[0] != '"') {
          // The clip rectangle comes first: "l,t,r,b,".
          LONG v[4] = {0, 0, 0, 0};
          std::sscanf(c.extra.c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
          // The rectangle becomes parameters 3 to 6, so seven parameters in all tell PlayRecord
          // that the text has one.
          r.Params.insert(r.Params.end(), v, v + 4);
        }
        LONG x = a[0], y = a[1];
        // With TA_UPDATECP text starts at the current position and the given x and y are ignored.
        if (r.TextAlign & TA_UPDATECP) x = r.CurrentPos.X, y = r.CurrentPos.Y;
        TSize ext;
        GetTextExtentPoint32(dc, r.Text.data(), Integer(r.Text.size()), &ext);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        LONG w = ext.cx, h = tm.tmHeight;
        // The alignment constants share bits: TA_CENTER contains the bit of TA_RIGHT, as
        // TA_BASELINE contains that of TA_BOTTOM. The wider one has to be compared in full and
        // first.
        if ((r.TextAlign & TA_CENTER) == TA_CENTER) x -= w / 2;
        else if (r.TextAlign & TA_RIGHT) x -= w;
        if ((r.TextAlign & TA_BASELINE) == TA_BASELINE) y -= tm.tmAscent;
        else if (r.TextAlign & TA_BOTTOM) y -= h;
        r.Bounds = DeviceRect(dc, x, y, x + w, y + h);
        if (r.Params.size() >= 7) {
          TRect clip = DeviceRect(dc, r.Params[3], r.Params[4], r.Params[5], r.Params[6]);
          if (a[2] & ETO_CLIPPED) {
            // Clipped text cannot reach beyond the rectangle. An opaque one fills it, so the
            // bounds then grow to take it in.
            IntersectRect(&r.Bounds, &r.Bounds, &clip);
          }
          if (a[2] & ETO_OPAQUE) r.Bounds = Union(r.Bounds, clip);
        }
        break;
      }
      case EMR_LINETO:
        r.Bounds = Inflated(DeviceRect(dc, std::min(r.CurrentPos.X, a[0]), std::min(r.CurrentPos.Y, a[1]),
                                       std::max(r.CurrentPos.X, a[0]) + 1, std::max(r.CurrentPos.Y, a[1]) + 1),
                            penHalf);
        break;
      case EMR_POLYLINE:
      case EMR_POLYGON:
      case EMR_POLYBEZIER: {
        r.Points = ParsePoints(c.extra);
        // Starts inside out, so the first point sets all four sides. Right and bottom get one more
        // because they are exclusive.
        TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (TPoint p : r.Points) b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X + 1),
                                       std::max(b.Bottom, p.Y + 1)};
        if (!r.Points.empty()) r.Bounds = Inflated(DeviceRect(dc, b.Left, b.Top, b.Right, b.Bottom), penHalf);
        break;
      }
      case EMR_POLYPOLYGON: {
        // "3 4|x:y,...": the counts, then the points.
        size_t bar = c.extra.find('|');
        if (bar == String::npos) return;
        // The call's own arguments are replaced: for this type the parameters are the number of
        // points in each polygon.
        r.Params.clear();
        for (size_t i = 0; i < bar;) {
          // The last number ends at the bar, where find gives a position beyond it or none at all;
          // min covers both.
          size_t end = std::min(c.extra.find(' ', i), bar);
          r.Params.push_back(LONG(std::stol(c.extra.substr(i, end - i))));
          i = end + 1;
        }
        r.Points = ParsePoints(c.extra.substr(bar + 1));
        TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (TPoint p : r.Points) b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X + 1),
                                       std::max(b.Bottom, p.Y + 1)};
        if (!r.Points.empty()) r.Bounds = Inflated(DeviceRect(dc, b.Left, b.Top, b.Right, b.Bottom), penHalf);
        break;
      }
      case EMR_PATBLT:
        r.Bounds = DeviceRect(dc, a[0], a[1], a[0] + a[2], a[1] + a[3]);
        break;
      case EMR_BITBLT:
      case EMR_STRETCHBLT:
      case EMR_TRANSPARENTBLT:
        r.Bounds = DeviceRect(dc, a[0], a[1], a[0] + a[2], a[1] + a[3]);
        // The pixels are copied now, since the source DC may be redrawn or gone when the record is
        // played. Parameters 4 to 7 are the source rectangle.
        CaptureSource(c.source, Rect(a[4], a[5], a[4] + a[6], a[5] + a[7]), r);
        break;
      case EMR_SETPIXELV:
        // The colour becomes the third parameter, where PlayRecord looks for it; flood fill does
        // the same.
        r.Params.push_back(LONG(ParseColor(c.extra)));
        r.Bounds = DeviceRect(dc, a[0], a[1], a[0] + 1, a[1] + 1);
        break;
      case EMR_EXTFLOODFILL: {
        r.Params.push_back(LONG(ParseColor(c.extra)));
        TRect clip;
        GetClipBox(dc, &clip);
        // How far the fill spreads is not known here, so the bounds are the whole clip box.
        r.Bounds = DeviceRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
        break;
      }
      case EMR_FILLRECT:
      case EMR_FRAMERECT: {
        // The brush given to the call, as the recording DC describes it.
        if (c.extra == "Brush:null") r.Brush.lbStyle = BS_NULL;
        else if (c.extra.rfind("Brush:#", 0) == 0) {
          r.Brush.lbStyle = BS_SOLID;
          r.Brush.lbColor = ParseColor(c.extra);
          // The pattern was taken from the brush selected in the DC, but this call brings its own
          // brush.
          r.Pattern.clear();
        }
        r.Bounds = DeviceRect(dc, a[0], a[1], a[2], a[3]);
        break;
      }
      default:  // shapes and the rest: their rectangle first
        // The pen's reach is added for the type numbers from EMR_ELLIPSE to EMR_PIE, a range that
        // also holds rectangle, rounded rectangle, arc and chord. The others draw inside their
        // rectangle.
        r.Bounds = Inflated(DeviceRect(dc, a[0], a[1], a[2], a[3]), type >= EMR_ELLIPSE && type <= EMR_PIE ? penHalf : 0);
        break;
    }
    // Clipped drawing touches no more than its clip.
    if (r.Clipped) {
      TRect box{};
      for (const TRect& cr : r.Clip) box = Union(box, cr);
      IntersectRect(&r.Bounds, &r.Bounds, &box);
    }
    Records->push_back(std::move(r));
  }
};

// ---- stream form

// Version 2 adds the text justification of each record.
constexpr char kMetafileMagic[4] = {'V', 'M', 'F', '2'};
// Streams of the earlier form are still read, and ReadRecord then skips the two justification
// values. Writing uses the other mark.
constexpr char kMetafileMagic1[4] = {'V', 'M', 'F', '1'};

// Numbers take eight bytes, lowest first: 258 is written as 02 01 and six zeros. Strings and pixel
// lists have their count in front. In reads the same form back.
struct Out {
  String s;
  void I(Int64 v) {
    for (int i = 0; i < 8; ++i) s += char((UInt64(v) >> (8 * i)) & 0xFF);
  }
  void Str(const String& v) {
    I(Int64(v.size()));
    s += v;
  }
  void Pt(TPoint p) { I(p.X), I(p.Y); }
  void Rc(const TRect& r) { I(r.Left), I(r.Top), I(r.Right), I(r.Bottom); }
  void Px(const std::vector<std::uint32_t>& v) {
    I(Int64(v.size()));
    for (auto x : v) I(x);
  }
};

// Holds a reference to the data, so the string has to outlive it. Reading past the end throws
// EInvalidGraphic.
struct In {
  const String& s;
  size_t pos = 0;
  Int64 I() {
    if (pos + 8 > s.size()) throw EInvalidGraphic(SInvalidMetafile);
    UInt64 v = 0;
    for (int i = 0; i < 8; ++i) v |= UInt64(Byte(s[pos + i])) << (8 * i);
    pos += 8;
    return Int64(v);
  }
  // A count may not exceed the number of bytes left. An element takes at least one byte, so a
  // damaged count is refused before memory is reserved or a long loop is started.
  size_t Len() {
    Int64 n = I();
    if (n < 0 || UInt64(n) > s.size() - pos) throw EInvalidGraphic(SInvalidMetafile);
    return size_t(n);
  }
  String Str() {
    size_t n = Len();
    String v = s.substr(pos, n);
    pos += n;
    return v;
  }
  TPoint Pt() {
    TPoint p;
    p.X = LONG(I());
    p.Y = LONG(I());
    return p;
  }
  TRect Rc() {
    TRect r;
    r.Left = LONG(I());
    r.Top = LONG(I());
    r.Right = LONG(I());
    r.Bottom = LONG(I());
    return r;
  }
  std::vector<std::uint32_t> Px() {
    size_t n = Len();
    std::vector<std::uint32_t> v(n);
    for (auto& x : v) x = std::uint32_t(I());
    return v;
  }
};

// The order of the fields is the file format. ReadRecord takes them in the same order, so a field
// added or moved here needs the same step there and a new mark for the stream.
void WriteRecord(Out& o, const TMetafileRecord& r) {
  o.I(r.Type);
  o.Rc(r.Bounds);
  o.I(Int64(r.Params.size()));
  for (LONG p : r.Params) o.I(p);
  o.I(Int64(r.Points.size()));
  for (TPoint p : r.Points) o.Pt(p);
  o.Str(r.Text);
  o.I(r.Pen.lopnStyle), o.I(r.Pen.lopnWidth.X), o.I(r.Pen.lopnColor);
  o.I(r.Brush.lbStyle), o.I(r.Brush.lbColor), o.I(Int64(r.Brush.lbHatch));
  // The font goes out as the raw bytes of the structure with their length in front; ReadRecord
  // refuses a length that differs from its own structure.
  o.Str(String(reinterpret_cast<const char*>(&r.Font), sizeof r.Font));
  o.I(r.TextColor), o.I(r.BkColor), o.I(r.BkMode), o.I(r.Rop2), o.I(r.PolyFillMode), o.I(r.TextAlign);
  o.I(r.CharExtra), o.I(r.MapMode);
  o.Pt(r.ViewportOrg), o.Pt(r.WindowOrg), o.I(r.ViewportExt.cx), o.I(r.ViewportExt.cy), o.I(r.WindowExt.cx),
      o.I(r.WindowExt.cy), o.Pt(r.CurrentPos);
  o.I(r.Clipped);
  o.I(Int64(r.Clip.size()));
  for (const TRect& c : r.Clip) o.Rc(c);
  o.I(r.ImageWidth), o.I(r.ImageHeight), o.I(r.ImageMono), o.Px(r.Image);
  o.I(r.PatternWidth), o.I(r.PatternHeight), o.I(r.PatternMono), o.Px(r.Pattern);
  o.I(r.BreakExtra), o.I(r.BreakCount);
}

TMetafileRecord ReadRecord(In& in, bool justified) {
  TMetafileRecord r;
  r.Type = DWORD(in.I());
  r.Bounds = in.Rc();
  size_t n = in.Len();
  for (size_t i = 0; i < n; ++i) r.Params.push_back(LONG(in.I()));
  n = in.Len();
  for (size_t i = 0; i < n; ++i) r.Points.push_back(in.Pt());
  r.Text = in.Str();
  r.Pen.lopnStyle = UINT(in.I());
  r.Pen.lopnWidth.X = LONG(in.I());
  r.Pen.lopnColor = COLORREF(in.I());
  r.Brush.lbStyle = UINT(in.I());
  r.Brush.lbColor = COLORREF(in.I());
  r.Brush.lbHatch = ULONG_PTR(in.I());
  String font = in.Str();
  if (font.size() != sizeof r.Font) throw EInvalidGraphic(SInvalidMetafile);
  std::memcpy(&r.Font, font.data(), sizeof r.Font);
  // The bytes come from outside, so the face name is ended by force before it is used as a string.
  r.Font.lfFaceName[LF_FACESIZE - 1] = 0;
  r.TextColor = COLORREF(in.I());
  r.BkColor = COLORREF(in.I());
  r.BkMode = int(in.I());
  r.Rop2 = int(in.I());
  r.PolyFillMode = int(in.I());
  r.TextAlign = UINT(in.I());
  r.CharExtra = int(in.I());
  r.MapMode = int(in.I());
  r.ViewportOrg = in.Pt();
  r.WindowOrg = in.Pt();
  r.ViewportExt.cx = LONG(in.I());
  r.ViewportExt.cy = LONG(in.I());
  r.WindowExt.cx = LONG(in.I());
  r.WindowExt.cy = LONG(in.I());
  r.CurrentPos = in.Pt();
  r.Clipped = in.I() != 0;
  n = in.Len();
  for (size_t i = 0; i < n; ++i) r.Clip.push_back(in.Rc());
  r.ImageWidth = Integer(in.I());
  r.ImageHeight = Integer(in.I());
  r.ImageMono = in.I() != 0;
  r.Image = in.Px();
  r.PatternWidth = Integer(in.I());
  r.PatternHeight = Integer(in.I());
  r.PatternMono = in.I() != 0;
  r.Pattern = in.Px();
  if (justified) {
    r.BreakExtra = int(in.I());
    r.BreakCount = int(in.I());
  }
  // BitmapFromPixels indexes the pixels by width and height without a check, so the counts must
  // agree here. Negative sizes count as zero.
  if (r.Image.size() != size_t(std::max(0, r.ImageWidth)) * size_t(std::max(0, r.ImageHeight)) ||
      r.Pattern.size() != size_t(std::max(0, r.PatternWidth)) * size_t(std::max(0, r.PatternHeight)))
    throw EInvalidGraphic(SInvalidMetafile);
  return r;
}

// px must hold w * h values, as ReadRecord and the capture functions ensure. An empty size gives
// null. The caller deletes the bitmap.
HBITMAP BitmapFromPixels(const std::vector<std::uint32_t>& px, int w, int h, bool mono) {
  if (w <= 0 || h <= 0) return nullptr;
  HBITMAP b = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
  QImage* img = ImageOf(b);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img->scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = 0xFF000000 | px[size_t(y) * w + x];
  }
  return b;
}

// Axis-wise a * p + b from metafile logical units to the target's device pixels.
struct Mapping {
  double ax = 1, bx = 0, ay = 1, by = 0;
};

// Sets up the DC from the record's stored state, makes the one call and restores the DC, so
// nothing carries over to the next record.
void PlayRecord(HDC dc, const TMetafileRecord& r, const Mapping& page) {
  // Recorded logical -> metafile pixels -> target device.
  double kx = 1, ky = 1;
  // Scale of the mapping in force when the call was recorded: a viewport of 200 over a window of
  // 100 gives 2. MM_TEXT has no scale, and a zero extent would divide by zero.
  if (r.MapMode != MM_TEXT && r.WindowExt.cx && r.WindowExt.cy) {
    kx = double(r.ViewportExt.cx) / r.WindowExt.cx;
    ky = double(r.ViewportExt.cy) / r.WindowExt.cy;
  }
  // A point x lands at bx + ax * (x - WindowOrg). With kx 2, page scale 0.5, page offset 100,
  // ViewportOrg 5 and WindowOrg 10, ax is 1 and bx 102.5, so x = 30 lands at 122.5 before
  // rounding.
  double ax = page.ax * kx, ay = page.ay * ky;
  double bx = page.bx + page.ax * r.ViewportOrg.X, by = page.by + page.ay * r.ViewportOrg.Y;
  SaveDC(dc);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  if (ax == 1 && ay == 1) {
    SetMapMode(dc, MM_TEXT);
  } else {
    SetMapMode(dc, MM_ANISOTROPIC);
    // A mapping mode takes whole numbers, so the scale is given as a fraction of 16384: 0.5
    // becomes 8192 to 16384.
    constexpr int unit = 1 << 14;
    SetWindowExtEx(dc, unit, unit, nullptr);
    SetViewportExtEx(dc, LONG(std::lround(ax * unit)), LONG(std::lround(ay * unit)), nullptr);
  }
  SetWindowOrgEx(dc, r.WindowOrg.X, r.WindowOrg.Y, nullptr);
  SetViewportOrgEx(dc, LONG(std::lround(bx)), LONG(std::lround(by)), nullptr);
  if (r.Clipped) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (const TRect& c : r.Clip) {
      // The clip was recorded in the metafile's device pixels, so it is converted by the page
      // mapping alone, without the record's own scale.
      HRGN part = CreateRectRgn(LONG(std::lround(page.bx + page.ax * c.Left)), LONG(std::lround(page.by + page.ay * c.Top)),
                                LONG(std::lround(page.bx + page.ax * c.Right)),
                                LONG(std::lround(page.by + page.ay * c.Bottom)));
      CombineRgn(rgn, rgn, part, RGN_OR);
      DeleteObject(part);
    }
    // Intersects with the clip the target already has, so playing stays within it. A record
    // clipped to nothing gives an empty region and draws nothing.
    ExtSelectClipRgn(dc, rgn, RGN_AND);
    DeleteObject(rgn);
  }
  HPEN pen = CreatePenIndirect(&r.Pen);
  HBITMAP pattern = nullptr;
  HBRUSH brush;
  if (r.Brush.lbStyle == BS_PATTERN && !r.Pattern.empty()) {
    pattern = BitmapFromPixels(r.Pattern, r.PatternWidth, r.PatternHeight, false);
    brush = CreatePatternBrush(pattern);
  } else {
    LOGBRUSH lb = r.Brush;
    // A pattern brush without stored pixels is drawn in its plain colour, since there is nothing
    // to build the pattern from.
    if (lb.lbStyle == BS_PATTERN) lb.lbStyle = BS_SOLID;
    brush = CreateBrushIndirect(&lb);
  }
  HFONT font = CreateFontIndirect(&r.Font);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SelectObject(dc, font);
  SetTextColor(dc, r.TextColor);
  SetBkColor(dc, r.BkColor);
  SetBkMode(dc, r.BkMode);
  SetROP2(dc, r.Rop2);
  SetPolyFillMode(dc, r.PolyFillMode);
  SetTextAlign(dc, r.TextAlign);
  SetTextCharacterExtra(dc, r.CharExtra);
  SetTextJustification(dc, r.BreakExtra, r.BreakCount);
  // LineTo starts from here, and so does text with TA_UPDATECP.
  MoveToEx(dc, r.CurrentPos.X, r.CurrentPos.Y, nullptr);
  const auto& a = r.Params;
  // Records can come from a stream, so the number of parameters is checked before they are read by
  // position. A record with too few draws nothing.
  auto need = [&](size_t n) { return a.size() >= n; };
  switch (r.Type) {
    case EMR_EXTTEXTOUTA:
      if (need(3)) {
        TRect clip;
        // Seven parameters mean the recorder appended a clip rectangle; with three the text has
        // none.
        bool hasRect = need(7);
        if (hasRect) clip = {a[3], a[4], a[5], a[6]};
        ExtTextOut(dc, a[0], a[1], UINT(a[2]), hasRect ? &clip : nullptr, r.Text.data(), UINT(r.Text.size()), nullptr);
      }
      break;
    case EMR_LINETO:
      if (need(2)) LineTo(dc, a[0], a[1]);
      break;
    case EMR_POLYLINE: Polyline(dc, r.Points.data(), int(r.Points.size())); break;
    case EMR_POLYGON: Polygon(dc, r.Points.data(), int(r.Points.size())); break;
    case EMR_POLYBEZIER: PolyBezier(dc, r.Points.data(), DWORD(r.Points.size())); break;
    case EMR_POLYPOLYGON: {
      // Counts that do not add up to the points (a damaged stream) draw nothing.
      std::vector<int> counts(a.begin(), a.end());
      Int64 total = 0;
      // A negative count is replaced by a very large negative number, so that {5, -1} does not
      // pass as a match for four points.
      for (int n : counts) total += n < 0 ? INT32_MIN : n;
      if (total == Int64(r.Points.size())) PolyPolygon(dc, r.Points.data(), counts.data(), int(counts.size()));
      break;
    }
    case EMR_RECTANGLE:
      if (need(4)) Rectangle(dc, a[0], a[1], a[2], a[3]);
      break;
    case EMR_ROUNDRECT:
      if (need(6)) RoundRect(dc, a[0], a[1], a[2], a[3], a[4], a[5]);
      break;
    case EMR_ELLIPSE:
      if (need(4)) Ellipse(dc, a[0], a[1], a[2], a[3]);
      break;
    case EMR_ARC:
      if (need(8)) Arc(dc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
      break;
    case EMR_CHORD:
      if (need(8)) Chord(dc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
      break;
    case EMR_PIE:
      if (need(8)) Pie(dc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
      break;
    case EMR_FILLRECT:
    case EMR_FRAMERECT:
      // The recorder marks a fill that was given no brush with BS_NULL, and such a call paints
      // nothing.
      if (need(4) && r.Brush.lbStyle != BS_NULL) {
        TRect rc{a[0], a[1], a[2], a[3]};
        if (r.Type == EMR_FILLRECT) FillRect(dc, &rc, brush);
        else FrameRect(dc, &rc, brush);
      }
      break;
    case EMR_INVERTRECT:
      if (need(4)) {
        TRect rc{a[0], a[1], a[2], a[3]};
        InvertRect(dc, &rc);
      }
      break;
    case EMR_PATBLT:
      if (need(5)) PatBlt(dc, a[0], a[1], a[2], a[3], DWORD(a[4]));
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_TRANSPARENTBLT:
      if (need(9)) {
        // The captured pixels hold just the source area, so they are copied from (0, 0) rather
        // than from the recorded source position.
        HBITMAP img = BitmapFromPixels(r.Image, r.ImageWidth, r.ImageHeight, r.ImageMono);
        HDC mem = img ? CreateCompatibleDC(nullptr) : nullptr;
        HGDIOBJ old = mem ? SelectObject(mem, img) : nullptr;
        int ws = r.ImageWidth ? r.ImageWidth : a[6], hs = r.ImageHeight ? r.ImageHeight : a[7];
        if (r.Type == EMR_TRANSPARENTBLT) {
          if (mem) TransparentBlt(dc, a[0], a[1], a[2], a[3], mem, 0, 0, ws, hs, UINT(a[8]));
        } else {
          StretchBlt(dc, a[0], a[1], a[2], a[3], mem, 0, 0, ws, hs, DWORD(a[8]));
        }
        if (mem) {
          SelectObject(mem, old);
          DeleteDC(mem);
        }
        if (img) DeleteObject(img);
      }
      break;
    case EMR_SETPIXELV:
      if (need(3)) SetPixelV(dc, a[0], a[1], COLORREF(a[2]));
      break;
    case EMR_EXTFLOODFILL:
      if (need(3)) FloodFill(dc, a[0], a[1], COLORREF(a[2]));
      break;
    case EMR_DRAWFOCUSRECT:
      if (need(4)) {
        TRect rc{a[0], a[1], a[2], a[3]};
        DrawFocusRect(dc, &rc);
      }
      break;
    case EMR_DRAWEDGE:
      if (need(6)) {
        TRect rc{a[0], a[1], a[2], a[3]};
        // BF_ADJUST would make DrawEdge write the inner rectangle back, which nobody reads from
        // this local copy. DFCS_ADJUSTRECT is taken out below for the same reason.
        DrawEdge(dc, &rc, UINT(a[4]), UINT(a[5]) & ~BF_ADJUST);
      }
      break;
    case EMR_DRAWFRAMECONTROL:
      if (need(6)) {
        TRect rc{a[0], a[1], a[2], a[3]};
        DrawFrameControl(dc, &rc, UINT(a[4]), UINT(a[5]) & ~DFCS_ADJUSTRECT);
      }
      break;
    default: break;
  }
  // Also takes the objects made above out of the DC, which has to happen before they are deleted.
  RestoreDC(dc, -1);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(font);
  if (pattern) DeleteObject(pattern);
}

}  // namespace

// ---- TMetafile

IMPLEMENT_CLASS(TMetafile, p) {}

void TMetafile::Clear() {
  FRecords.clear();
  FFileData.clear();
  FWidth = FHeight = 0;
  FCreatedBy.clear();
  FDescription.clear();
  Changed(this);
}

// The size is the frame that Play stretches onto its target; the records are not touched. Doubling
// the width therefore draws the contents half as wide in the same rectangle. Negative values are
// stored as 0.
void TMetafile::SetWidth(Integer value) {
  if (value == FWidth) return;
  FWidth = std::max(0, value);
  Changed(this);
}

void TMetafile::SetHeight(Integer value) {
  if (value == FHeight) return;
  FHeight = std::max(0, value);
  Changed(this);
}

const TMetafileRecord& TMetafile::Records(Integer index) const {
  if (index < 0 || index >= RecordCount()) throw EListError(Format(SListIndexError, {index}));
  return FRecords[size_t(index)];
}

// proc stops the walk by returning false.
void TMetafile::EnumRecords(const std::function<bool(const TMetafileRecord&)>& proc) const {
  for (const TMetafileRecord& r : FRecords)
    if (!proc(r)) break;
}

// Works out one mapping for the whole metafile and plays the records through it in order. A
// metafile 200 wide drawn from x = 50 to 150 in device pixels gets scale 0.5 and offset 50, so x =
// 100 lands at 100.
void TMetafile::Play(HDC dc, const TRect& rect) const {
  Mapping page;
  // The target's own mapping: where rect lands in its device pixels.
  TPoint corner[2] = {rect.TopLeft(), rect.BottomRight()};
  LPtoDP(dc, corner, 2);
  int w = FWidth, h = FHeight;
  // Without a size the extent of the records is used, at least 1 on each side, as the scales below
  // divide by it.
  if (w <= 0 || h <= 0) {
    TRect all{};
    for (const auto& r : FRecords) all = Union(all, r.Bounds);
    w = std::max<int>(1, all.Right);
    h = std::max<int>(1, all.Bottom);
  }
  page.ax = double(corner[1].X - corner[0].X) / w;
  page.ay = double(corner[1].Y - corner[0].Y) / h;
  page.bx = corner[0].X;
  page.by = corner[0].Y;
  for (const TMetafileRecord& r : FRecords) PlayRecord(dc, r, page);
}

void TMetafile::Draw(TCanvas* canvas, const TRect& rect) {
  HDC dc = canvas->Handle();
  Play(dc, rect);
  // The canvas's objects were selected out by the records' state.
  canvas->Refresh();
}

void TMetafile::Assign(TPersistent* source) {
  // A metafile is copied with its records and, if it came from a standard file, that file's bytes.
  // Null resets the fields to an empty enhanced metafile.
  if (!source || dynamic_cast<TMetafile*>(source)) {
    auto* m = static_cast<TMetafile*>(source);
    if (m == this) return;
    FRecords = m ? m->FRecords : std::vector<TMetafileRecord>();
    FFileData = m ? m->FFileData : String();
    FWidth = m ? m->FWidth : 0;
    FHeight = m ? m->FHeight : 0;
    FEnhanced = m ? m->FEnhanced : true;
    FCreatedBy = m ? m->FCreatedBy : String();
    FDescription = m ? m->FDescription : String();
    Changed(this);
    return;
  }
  if (dynamic_cast<TClipboard*>(source)) {
    auto* cb = static_cast<TClipboard*>(source);
    String bytes = cb->GetBuffer(CF_ENHMETAFILE);
    // The enhanced form is tried first and the older one just when that is empty.
    if (bytes.empty()) bytes = cb->GetBuffer(CF_METAFILEPICT);
    if (bytes.empty()) throw EInvalidGraphic(SUnknownClipboardFormat);
    TStringStream s(bytes);
    LoadFromStream(&s);
    return;
  }
  TGraphic::Assign(source);
}

void TMetafile::AssignTo(TPersistent* dest) {
  auto* cb = dynamic_cast<TClipboard*>(dest);
  // For anything but the clipboard the usual conversion applies. The clipboard gets two forms: the
  // metafile itself, and a bitmap of it for programs that take no metafile.
  if (!cb) return TGraphic::AssignTo(dest);
  constexpr Integer kMaxSide = 2048;
  cb->Open();
  try {
    TGraphic::AssignTo(dest);
    if (FWidth > 0 && FHeight > 0) {
      // Shrinks large drawings so that the longer side is at most kMaxSide, and does not enlarge
      // small ones: 4096 x 1000 gives scale 0.5 and 2048 x 500. The max with 1 below keeps a very
      // thin drawing from losing a side.
      const double scale = std::min(1.0, double(kMaxSide) / std::max(FWidth, FHeight));
      TBitmap picture;
      picture.SetSize(std::max(1, Integer(FWidth * scale)), std::max(1, Integer(FHeight * scale)));
      // The records paint just what they cover, so the bitmap is made white first.
      picture.Canvas()->Brush()->SetColor(clWhite);
      picture.Canvas()->FillRect(TRect{0, 0, picture.Width(), picture.Height()});
      picture.Canvas()->StretchDraw(TRect{0, 0, picture.Width(), picture.Height()}, this);
      cb->Assign(&picture);
    }
  } catch (...) {
    cb->Close();
    throw;
  }
  cb->Close();
}

void TMetafile::SaveToStream(TStream* stream) {
  // A metafile read from a standard file is written back byte for byte, which keeps its format and
  // whatever the records do not hold.
  if (!FFileData.empty()) {
    stream->WriteBuffer(FFileData.data(), Integer(FFileData.size()));
    return;
  }
  Out o;
  o.s.append(kMetafileMagic, 4);
  o.I(FWidth);
  o.I(FHeight);
  o.I(FEnhanced);
  o.Str(FCreatedBy);
  o.Str(FDescription);
  o.I(Int64(FRecords.size()));
  for (const auto& r : FRecords) WriteRecord(o, r);
  stream->WriteBuffer(o.s.data(), Integer(o.s.size()));
}

void TMetafile::LoadFromStream(TStream* stream) {
  String data = ReadAll(stream, stream->Size() - stream->Position());
  // Standard metafiles are recognised by their contents, not by extension. The stream form written
  // here has its own four-byte mark and is tried after them.
  if (winpriv::standardMetafileFormat(data) != winpriv::MetafileFormat::None) {
    std::vector<TMetafileRecord> records;
    // Read into a local list first, so an exception from the reader leaves the metafile as it was.
    winpriv::StandardMetafile info = winpriv::readStandardMetafile(data, records);
    FRecords = std::move(records);
    FFileData = std::move(data);
    FWidth = info.Width;
    FHeight = info.Height;
    if (FWidth <= 0 || FHeight <= 0) {
      // A file that names no size: the drawing's extent from the origin.
      TRect all{};
      for (const auto& r : FRecords) all = Union(all, r.Bounds);
      FWidth = std::max<LONG>(0, all.Right);
      FHeight = std::max<LONG>(0, all.Bottom);
    }
    FEnhanced = info.Enhanced;
    FCreatedBy.clear();
    FDescription = info.Description;
    Changed(this);
    return;
  }
  bool v2 = data.size() >= 4 && data.compare(0, 4, kMetafileMagic, 4) == 0;
  if (!v2 && (data.size() < 4 || data.compare(0, 4, kMetafileMagic1, 4) != 0)) throw EInvalidGraphic(SInvalidMetafile);
  // Starts behind the four bytes of the mark.
  In in{data, 4};
  Integer w = Integer(in.I()), h = Integer(in.I());
  bool enhanced = in.I() != 0;
  String createdBy = in.Str(), description = in.Str();
  size_t n = in.Len();
  // Size, texts and records are kept in locals until the last record is read; a stream that ends
  // early throws before a field is changed.
  std::vector<TMetafileRecord> records;
  for (size_t i = 0; i < n; ++i) records.push_back(ReadRecord(in, v2));
  FRecords = std::move(records);
  FWidth = std::max(0, w);
  FHeight = std::max(0, h);
  FEnhanced = enhanced;
  FCreatedBy = createdBy;
  FDescription = description;
  Changed(this);
}

void TMetafile::LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE) {
  if ((format != CF_ENHMETAFILE && format != CF_METAFILEPICT) || !data)
    throw EInvalidGraphic(SUnknownClipboardFormat);
  auto* p = static_cast<const char*>(GlobalLock(data));
  String bytes(p ? p : "", p ? GlobalSize(data) : 0);
  // The bytes have been copied, so the handle is unlocked before the loading, which may throw.
  GlobalUnlock(data);
  TStringStream s(bytes);
  LoadFromStream(&s);
}

void TMetafile::SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) {
  TMemoryStream m;
  SaveToStream(&m);
  // CF_METAFILEPICT is used for data kept from a file that is not enhanced. Recorded drawings go
  // out as CF_ENHMETAFILE, in the stream form of SaveToStream.
  format = !FFileData.empty() && !FEnhanced ? CF_METAFILEPICT : CF_ENHMETAFILE;
  palette = nullptr;
  // The memory block belongs to the receiver, which TGraphic::AssignTo makes the clipboard.
  data = GlobalAlloc(GHND, size_t(m.Size()));
  if (void* p = GlobalLock(data)) std::memcpy(p, m.Memory(), size_t(m.Size()));
  GlobalUnlock(data);
}

// ---- TMetafileCanvas

IMPLEMENT_CLASS(TMetafileCanvas, p) {}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC referenceDevice)
    : TMetafileCanvas(metafile, referenceDevice, String(), String()) {}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC, const String& createdBy, const String& description)
    : FMetafile(metafile),
      FCreatedBy(createdBy),
      FDescription(description),
      FRecords(std::make_shared<std::vector<TMetafileRecord>>()) {
  // Area of the recording DC when the metafile has no size yet; the real extent is worked out from
  // the records at the end.
  TRect extent{0, 0, 32767, 32767};
  if (metafile && metafile->Width() > 0 && metafile->Height() > 0)
    extent = {0, 0, metafile->Width(), metafile->Height()};
  // The recorder holds a second reference to the same list, so what is drawn on the DC turns up in
  // FRecords.
  FDC = winpriv::createHookDC(Recorder{FRecords}, extent);
  SetHandle(FDC);
}

// The drawing reaches the metafile here and not before: a metafile canvas has to be destroyed
// before its metafile is played or saved, and the metafile must still exist then.
TMetafileCanvas::~TMetafileCanvas() {
  SetHandle(nullptr);
  // After this no more calls can arrive, so the list can be moved out. It replaces the earlier
  // records of the metafile and does not add to them.
  DeleteDC(FDC);
  if (!FMetafile) return;
  FMetafile->FRecords = std::move(*FRecords);
  // Bytes kept from a loaded file no longer match the drawing, and SaveToStream would prefer them.
  FMetafile->FFileData.clear();
  if (FMetafile->FWidth <= 0 || FMetafile->FHeight <= 0) {
    // No size given: the drawing's extent from the origin.
    TRect all{};
    for (const auto& r : FMetafile->FRecords) all = Union(all, r.Bounds);
    FMetafile->FWidth = std::max<LONG>(0, all.Right);
    FMetafile->FHeight = std::max<LONG>(0, all.Bottom);
  }
  FMetafile->FCreatedBy = FCreatedBy;
  FMetafile->FDescription = FDescription;
  FMetafile->Changed(FMetafile);
}

// Records into the caller's list while drawing goes on, without a TMetafile or a canvas. The
// caller deletes the DC.
HDC CreateMetafileRecordingDC(std::shared_ptr<std::vector<TMetafileRecord>> records, const TRect& extent) {
  return winpriv::createHookDC(Recorder{std::move(records)}, extent);
}

// The four numbers map a metafile pixel to a device pixel: x goes to ax * x + bx, y to ay * y +
// by.
void PlayMetafileRecord(HDC dc, const TMetafileRecord& record, double ax, double bx, double ay, double by) {
  Mapping page;
  page.ax = ax;
  page.bx = bx;
  page.ay = ay;
  page.by = by;
  PlayRecord(dc, record, page);
}

// ============================================================== TPicture

IMPLEMENT_CLASS(TPicture, p) {}

namespace {
std::vector<FileFormat>& FileFormats() {
  static std::vector<FileFormat> f = {
      {"bmp", "Bitmaps", TBitmap::StaticClass()},
      {"ico", "Icons", TIcon::StaticClass()},
      {"emf", "Enhanced Metafiles", TMetafile::StaticClass()},
      {"wmf", "Metafiles", TMetafile::StaticClass()},
  };
  return f;
}
std::vector<ClipFormat>& ClipFormats() {
  // Metafiles first: a metafile copied comes with a bitmap of it, which pasting passes over.
  static std::vector<ClipFormat> f = {
      {CF_ENHMETAFILE, TMetafile::StaticClass()},
      {CF_METAFILEPICT, TMetafile::StaticClass()},
      {CF_BITMAP, TBitmap::StaticClass()},
      {CF_DIB, TBitmap::StaticClass()},
  };
  return f;
}
}  // namespace

// A new empty graphic of that class.
static TGraphic* NewGraphic(TGraphicClass cls) {
  auto* g = dynamic_cast<TGraphic*>(cls->NewInstance());
  // Thrown when the created object is not a TGraphic. Callers pass a class that is not null.
  if (!g) throw EInvalidGraphic(SInvalidBitmap);
  return g;
}

TPicture::~TPicture() { delete FGraphic; }

// Takes ownership of g and deletes the previous graphic, so pointers got earlier from Bitmap(),
// Icon() or Metafile() are dead afterwards. It then listens to the new graphic and reports one
// change.
void TPicture::SetOwnGraphic(TGraphic* g) {
  delete FGraphic;
  FGraphic = g;
  if (FGraphic) FGraphic->OnChange = TNotifyEvent(this, &TPicture::Changed);
  Changed(this);
}

void TPicture::Changed(TObject*) { OnChange(this); }

// The picture keeps a copy of the same class, and value stays with the caller. The copy is
// finished before the old graphic is deleted, so a failing Assign leaves the picture as it was.
void TPicture::SetGraphic(TGraphic* value) {
  if (value == FGraphic) return;
  TGraphic* copy = nullptr;
  if (value) {
    copy = NewGraphic(value->ClassType());
    copy->Assign(value);
  }
  SetOwnGraphic(copy);
}

// Compares the exact class. A graphic of another class, even a derived one, is replaced by a new
// empty one, so asking a picture that holds an icon for its Bitmap() discards the icon.
void TPicture::ForceType(TGraphicClass cls) {
  if (FGraphic && FGraphic->ClassType() == cls) return;
  SetOwnGraphic(NewGraphic(cls));
}

TBitmap* TPicture::Bitmap() {
  ForceType(TBitmap::StaticClass());
  return static_cast<TBitmap*>(FGraphic);
}

TIcon* TPicture::Icon() {
  ForceType(TIcon::StaticClass());
  return static_cast<TIcon*>(FGraphic);
}

TMetafile* TPicture::Metafile() {
  ForceType(TMetafile::StaticClass());
  return static_cast<TMetafile*>(FGraphic);
}

void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetOwnGraphic(nullptr);
    return;
  }
  if (auto* p = dynamic_cast<TPicture*>(source)) {
    if (p != this) SetGraphic(p->FGraphic);
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(g);
    return;
  }
  if (auto* cb = dynamic_cast<TClipboard*>(source)) {
    cb->Open();
    try {
      // Goes through the table in order and takes the first format that the clipboard holds with a
      // handle.
      for (const ClipFormat& f : ClipFormats())
        if (HANDLE h = cb->HasFormat(f.Format) ? cb->GetAsHandle(f.Format) : nullptr) {
          LoadFromClipboardFormat(f.Format, h, nullptr);
          // The clipboard is closed on each of the three ways out: here, after an exception, and
          // when no format fits.
          cb->Close();
          return;
        }
    } catch (...) {
      cb->Close();
      throw;
    }
    cb->Close();
    throw EInvalidGraphic(SUnknownClipboardFormat);
  }
  TPersistent::Assign(source);
}

void TPicture::AssignTo(TPersistent* dest) {
  // A graphic takes the picture's graphic, or becomes empty with an empty picture.
  if (dynamic_cast<TGraphic*>(dest) || (FGraphic && dynamic_cast<TClipboard*>(dest))) {
    dest->Assign(FGraphic);
    return;
  }
  TPersistent::AssignTo(dest);
}

void TPicture::LoadFromFile(const String& fileName) {
  String ext = ExtractFileExt(fileName);
  // The class is chosen by the extension alone, not by the contents of the file.
  TGraphicClass cls = GraphicClassForExtension(ext);
  if (!cls) throw EInvalidGraphic(Format(SUnknownExtension, {NoDot(ext)}));
  // Loads into a new graphic and swaps it in when that has worked, so an unreadable file keeps the
  // current picture. The unique_ptr deletes the new one on an exception.
  std::unique_ptr<TGraphic> g(NewGraphic(cls));
  g->LoadFromFile(fileName);
  SetOwnGraphic(g.release());
}

void TPicture::SaveToFile(const String& fileName) {
  // An empty picture writes no file.
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

bool TPicture::SupportsClipboardFormat(Word format) {
  for (const ClipFormat& f : ClipFormats())
    if (f.Format == format) return true;
  return false;
}

// Looks at the formats on offer without fetching their data.
bool ClipboardHasPicture() {
  TClipboard* clipboard = Clipboard();
  for (Integer i = 0, n = clipboard->FormatCount(); i < n; ++i)
    if (TPicture::SupportsClipboardFormat(clipboard->Formats(i))) return true;
  return false;
}

// Creates a graphic of the registered class and lets it read the handle. As in LoadFromFile, the
// current picture is replaced after success.
void TPicture::LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette) {
  for (const ClipFormat& f : ClipFormats())
    if (f.Format == format) {
      std::unique_ptr<TGraphic> g(NewGraphic(f.Class));
      g->LoadFromClipboardFormat(format, data, palette);
      SetOwnGraphic(g.release());
      return;
    }
  throw EInvalidGraphic(SUnknownClipboardFormat);
}

void TPicture::SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) {
  // An empty picture leaves the three results as the caller set them.
  if (FGraphic) FGraphic->SaveToClipboardFormat(format, data, palette);
}

void TPicture::DefineProperties(TFiler* filer) {
  filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); },
      FGraphic && !FGraphic->Empty());
}

// Reads what WriteData stores: one byte of length, the class name, then the graphic's own data.
// For a bitmap that is 7, "TBitmap", a four-byte length and the BMP file.
void TPicture::ReadData(TStream* stream) {
  Byte len = 0;
  stream->ReadBuffer(&len, 1);
  String name(len, '\0');
  if (len) stream->ReadBuffer(name.data(), len);
  TClass cls = GetClass(name);
  // The name comes from the stream, so it has to belong to a known class that is a graphic before
  // an object is made of it.
  if (!cls || !cls->InheritsFrom(TGraphic::StaticClass())) throw EInvalidGraphic(SInvalidBitmap);
  std::unique_ptr<TGraphic> g(NewGraphic(cls));
  g->ReadData(stream);
  SetOwnGraphic(g.release());
}

void TPicture::WriteData(TStream* stream) {
  String name = FGraphic ? String(FGraphic->ClassName()) : String();
  // The length is a single byte, so a class name has to fit in 255 characters. An empty picture
  // writes 0 and nothing more.
  Byte len = Byte(name.size());
  stream->WriteBuffer(&len, 1);
  if (len) stream->WriteBuffer(name.data(), len);
  if (FGraphic) FGraphic->WriteData(stream);
}
