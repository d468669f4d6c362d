// The class library's graphics: colours, fonts, pens, brushes, the canvas over
// a device context of our window system, and the graphic classes (bitmaps,
// icons, recorded metafiles) with the picture that holds any of them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Classes.h"
#include "platform/WinApi.h"
#include "platform/WinGdi.h"

class TCanvas;
class TGraphic;
class TBitmap;

VELTRANE_EXCEPTION(EInvalidGraphic, Exception);
VELTRANE_EXCEPTION(EInvalidGraphicOperation, Exception);
inline constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";
inline constexpr const char* SUnknownClipboardFormat = "Unsupported clipboard format";
inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SInvalidIcon = "Icon image is not valid";
inline constexpr const char* SInvalidMetafile = "Metafile is not valid";
inline constexpr const char* SNoCanvasHandle = "Canvas does not allow drawing";

// ---------------------------------------------------------------------------
// Colours: an RGB value (0x00BBGGRR), a system colour (clSystemColor | COLOR_*)
// resolved when drawn, or one of the special values clNone and clDefault.
using TColor = Integer;

inline constexpr TColor clSystemColor = TColor(0x80000000u);

inline constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
inline constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
inline constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
inline constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
inline constexpr TColor clMenu = clSystemColor | COLOR_MENU;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
inline constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
inline constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
inline constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
inline constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
inline constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
inline constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
inline constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
inline constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
inline constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
inline constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
inline constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
inline constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
inline constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
inline constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// A system colour becomes its current RGB value; any other value is returned as is.
Integer ColorToRGB(TColor color);
// "clBtnFace" for a named colour, else "$00RRGGBB"-style hex of eight digits.
String ColorToString(TColor color);
// A colour name or a number ("$0000FF", "255"); raises EConvertError otherwise.
TColor StringToColor(const String& s);
bool ColorToIdent(Integer color, String& ident);
bool IdentToColor(const String& ident, Integer& color);
// Calls proc with the name of every named colour, in the usual order.
void GetColorValues(const std::function<void(const String&)>& proc);
// The name maps that form descriptions read and write (for `.Idents(...)`).
bool ColorIdentToInt(const String& ident, Int64& value);
bool ColorIntToIdent(Int64 value, String& ident);

// Charsets of fonts, with their names (ANSI_CHARSET ...) for form descriptions.
using TFontCharset = Byte;
bool CharsetToIdent(Integer charset, String& ident);
bool IdentToCharset(const String& ident, Integer& charset);
bool CharsetIdentToInt(const String& ident, Int64& value);
bool CharsetIntToIdent(Int64 value, String& ident);

// The screen's logical pixels per inch (LOGPIXELSY of the screen), 96 when unknown.
Integer ScreenPixelsPerInch();

// ---------------------------------------------------------------------------
// Graphics objects: a description plus a handle made on demand. A change frees
// the handle and fires OnChange (a canvas that holds the object in its DC
// selects it out first).
VELTRANE_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut);
using TFontStyles = TSet<TFontStyle>;
VELTRANE_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed);
using TFontName = String;

VELTRANE_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame);
VELTRANE_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
              pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor);
VELTRANE_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
              bsDiagCross);

class TGraphicsObject : public TPersistent {
  DECLARE_CLASS(TGraphicsObject, TPersistent)
  TGraphicsObject() = default;
  ~TGraphicsObject() override;
  TNotifyEvent OnChange;
  // True once a handle was made and not yet given up.
  bool HandleAllocated() const { return FHandle != nullptr; }

protected:
  // Gives up the handle (deleted once no DC holds it) and fires OnChange.
  virtual void Changed();
  void FreeHandle();
  HGDIOBJ FHandle = nullptr;
};

class TFont : public TGraphicsObject {
  DECLARE_CLASS(TFont, TGraphicsObject)
  TFont();
  void Assign(TPersistent* source) override;

  HFONT Handle();
  // Takes over the font's description and the handle itself.
  void SetHandle(HFONT value);
  const TFontName& Name() const { return FName; }
  void SetName(const TFontName& value);
  // Points; from Height by the font's PixelsPerInch. A negative size gives a
  // positive (cell) height and back.
  Integer Size() const;
  void SetSize(Integer value);
  // Pixels: negative is the character height, positive the cell height
  // (character plus internal leading).
  Integer Height() const { return FHeight; }
  void SetHeight(Integer value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch value);
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer value) { FPixelsPerInch = value > 0 ? value : FPixelsPerInch; }
  // The description the handle is made from.
  LOGFONT LogFont() const;

protected:
  void AssignTo(TPersistent* dest) override;

private:
  TFontName FName;
  Integer FHeight = 0;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  Integer FPixelsPerInch = 96;
};

class TPen : public TGraphicsObject {
  DECLARE_CLASS(TPen, TGraphicsObject)
  TPen() = default;
  void Assign(TPersistent* source) override;

  HPEN Handle();
  void SetHandle(HPEN value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);

private:
  TColor FColor = clBlack;
  TPenMode FMode = pmCopy;
  TPenStyle FStyle = psSolid;
  Integer FWidth = 1;
};

class TBrush : public TGraphicsObject {
  DECLARE_CLASS(TBrush, TGraphicsObject)
  TBrush() = default;
  ~TBrush() override;
  void Assign(TPersistent* source) override;

  HBRUSH Handle();
  void SetHandle(HBRUSH value);
  TColor Color() const { return FColor; }
  // Setting a colour makes a cleared brush solid again.
  void SetColor(TColor value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle value);
  // An 8x8 pattern the brush paints with instead of its style (not owned: the
  // caller keeps it alive and frees it after setting nullptr here).
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* value);

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
};

// ---------------------------------------------------------------------------
// The canvas: drawing on a DC with the canvas's pen, brush and font, selected
// into the DC only when a call needs them. The DC stays usable for raw calls
// through Handle().
VELTRANE_ENUM(TCanvasState, csHandleValid, csFontValid, csPenValid, csBrushValid);
using TCanvasStates = TSet<TCanvasState>;
VELTRANE_ENUM(TFillStyle, fsSurface, fsBorder);

using TCopyMode = LongInt;
inline constexpr TCopyMode cmBlackness = BLACKNESS;
inline constexpr TCopyMode cmDstInvert = DSTINVERT;
inline constexpr TCopyMode cmMergeCopy = MERGECOPY;
inline constexpr TCopyMode cmMergePaint = MERGEPAINT;
inline constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
inline constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
inline constexpr TCopyMode cmPatCopy = PATCOPY;
inline constexpr TCopyMode cmPatInvert = PATINVERT;
inline constexpr TCopyMode cmPatPaint = PATPAINT;
inline constexpr TCopyMode cmSrcAnd = SRCAND;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmSrcErase = SRCERASE;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmSrcPaint = SRCPAINT;
inline constexpr TCopyMode cmWhiteness = WHITENESS;

class TCanvas : public TPersistent {
  DECLARE_CLASS(TCanvas, TPersistent)
  TCanvas();
  ~TCanvas() override;

  // The DC; a canvas without one asks CreateHandle and raises EInvalidOperation
  // "Canvas does not allow drawing" when it still has none.
  HDC Handle();
  // Selects the canvas's objects out of the old DC; the canvas never frees a DC.
  void SetHandle(HDC value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont* Font() const { return FFont; }
  void SetFont(TFont* value) { FFont->Assign(value); }
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* value) { FPen->Assign(value); }
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* value) { FBrush->Assign(value); }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode value) { FCopyMode = value; }
  TPoint PenPos();
  void SetPenPos(const TPoint& p) { MoveTo(p.X, p.Y); }
  // ExtTextOut options of TextOut (ETO_*), 0 by default.
  Integer TextFlags() const { return FTextFlags; }
  void SetTextFlags(Integer value) { FTextFlags = value; }
  // The clip box in logical coordinates.
  TRect ClipRect();
  TColor Pixels(Integer x, Integer y);
  void SetPixels(Integer x, Integer y, TColor color);
  TCanvasStates State() const { return FState; }

  void Arc(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
  void Chord(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
  void Pie(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
  // Copies source's area of bitmap with color replaced by the brush.
  void BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor color);
  void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);
  void Draw(Integer x, Integer y, TGraphic* graphic);
  void StretchDraw(const TRect& rect, TGraphic* graphic);
  void DrawFocusRect(const TRect& rect);
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void FillRect(const TRect& rect);
  void FloodFill(Integer x, Integer y, TColor color, TFillStyle fillStyle);
  void FrameRect(const TRect& rect);
  void LineTo(Integer x, Integer y);
  void MoveTo(Integer x, Integer y);
  void Polygon(const TPoint* points, Integer count);
  void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), Integer(points.size())); }
  void Polyline(const TPoint* points, Integer count);
  void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), Integer(points.size())); }
  void PolyBezier(const TPoint* points, Integer count);
  void PolyBezier(const std::vector<TPoint>& points) { PolyBezier(points.data(), Integer(points.size())); }
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3);
  // Selects the canvas's objects out of the DC; they are selected again when next needed.
  void Refresh();
  TSize TextExtent(const String& text);
  Integer TextHeight(const String& text) { return TextExtent(text).cy; }
  Integer TextWidth(const String& text) { return TextExtent(text).cx; }
  // Draws at (x, y) and moves the pen position to the end of the text.
  void TextOut(Integer x, Integer y, const String& text);
  // Draws clipped to rect, filling it first unless the brush is clear.
  void TextRect(const TRect& rect, Integer x, Integer y, const String& text);

  // One thread at a time draws on a locked canvas; counted.
  void Lock();
  void Unlock();
  bool TryLock();
  Integer LockCount() const { return FLockCount; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  virtual void Changed();
  virtual void Changing();
  // Called when a DC is needed and none is set; a descendant sets one here.
  virtual void CreateHandle() {}
  void RequiredState(TCanvasStates state);

private:
  void CreateFont();
  void CreatePen();
  void CreateBrush();
  void DeselectHandles();
  void FontChanged(TObject*);
  void PenChanged(TObject*);
  void BrushChanged(TObject*);

  HDC FHandle = nullptr;
  TCanvasStates FState;
  TFont* FFont;
  TPen* FPen;
  TBrush* FBrush;
  TPoint FPenPos;
  TCopyMode FCopyMode = cmSrcCopy;
  Integer FTextFlags = 0;
  std::recursive_mutex FLock;
  Integer FLockCount = 0;
};

// ---------------------------------------------------------------------------
// Graphics: something that can draw itself on a canvas and be read from and
// written to streams, files and the clipboard.
class TGraphic : public TPersistent {
  DECLARE_CLASS(TGraphic, TPersistent)
  TGraphic() = default;

  virtual bool Empty() const = 0;
  virtual Integer Width() const = 0;
  virtual void SetWidth(Integer value) = 0;
  virtual Integer Height() const = 0;
  virtual void SetHeight(Integer value) = 0;
  bool Modified() const { return FModified; }
  void SetModified(bool value);
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);

  virtual void LoadFromFile(const String& fileName);
  virtual void SaveToFile(const String& fileName);
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  // Clipboard transfer: Format is a CF_* number; Data a clipboard handle.
  virtual void LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette);
  virtual void SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette);

  TNotifyEvent OnChange;

protected:
  friend class TCanvas;
  friend class TPicture;
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
  virtual void Changed(TObject* sender);
  void DefineProperties(TFiler* filer) override;
  // The "Data" of form descriptions: the graphic's stream form.
  virtual void ReadData(TStream* stream);
  virtual void WriteData(TStream* stream);
  bool FModified = false;
  bool FTransparent = false;
};
using TGraphicClass = TClass;
