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
// "clBtnFace" for a named colour, else "$" and the value in eight hex digits ("$00FF8000").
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

  // The DC with the canvas's font, pen and brush selected; a canvas without
  // one asks CreateHandle and raises EInvalidOperation "Canvas does not allow
  // drawing" when it still has none.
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

// Text measured on the screen in a font, for layout worked out before a
// control, or its parent, has a window to draw on.
// The extent of text as one line.
TSize ScreenTextExtent(TFont* font, const String& text);
// The rectangle DrawText with DT_CALCRECT gives text from (0, 0) within width
// (0: no limit) under the other DT_ flags.
TRect ScreenTextRect(TFont* font, const String& text, Integer width, UINT flags);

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
  void AssignTo(TPersistent* dest) override;
  void DefineProperties(TFiler* filer) override;
  // The "Data" of form descriptions: the graphic's stream form.
  virtual void ReadData(TStream* stream);
  virtual void WriteData(TStream* stream);
  bool FModified = false;
  bool FTransparent = false;
};
using TGraphicClass = TClass;

// The picture file formats and clipboard formats known to TPicture; the class
// library registers bitmaps (bmp), icons (ico) and metafiles (emf, wmf).
// Description is shown in file dialogs ("Bitmaps").
void RegisterGraphicFileFormat(const String& extension, const String& description, TGraphicClass graphicClass);
void RegisterGraphicClipboardFormat(Word format, TGraphicClass graphicClass);
void UnregisterGraphicClass(TGraphicClass graphicClass);
// "All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps (*.bmp)|*.bmp|..." for the formats of
// graphicClass and its descendants (TGraphic: every format).
String GraphicFilter(TGraphicClass graphicClass);
// The first extension registered for the class ("bmp"), empty when none.
String GraphicExtension(TGraphicClass graphicClass);
// "*.bmp;*.ico" for the class and its descendants.
String GraphicFileMask(TGraphicClass graphicClass);
// The class registered for a file extension (with or without the dot), nullptr when none.
TGraphicClass GraphicClassForExtension(const String& extension);

// ---------------------------------------------------------------------------
// Bitmaps: an image of Width x Height pixels, colour or monochrome, with its
// own canvas. Drawn transparently, the pixels of TransparentColor leave the
// target as it was.
VELTRANE_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom);
VELTRANE_ENUM(TTransparentMode, tmAuto, tmFixed);
VELTRANE_ENUM(TBitmapHandleType, bmDIB, bmDDB);

class TBitmapCanvas;

class TBitmap : public TGraphic {
  DECLARE_CLASS(TBitmap, TGraphic)
  TBitmap();
  ~TBitmap() override;
  void Assign(TPersistent* source) override;

  // A canvas drawing on the bitmap; made on first use, owned by the bitmap.
  TCanvas* Canvas();
  bool Empty() const override { return FHandle == nullptr; }
  Integer Width() const override { return FWidth; }
  void SetWidth(Integer value) override { SetSize(value, FHeight); }
  Integer Height() const override { return FHeight; }
  void SetHeight(Integer value) override { SetSize(FWidth, value); }
  // Keeps the pixels that still fit; new ones take the canvas's brush colour (white).
  void SetSize(Integer width, Integer height);

  // The bitmap, taken out of the canvas's DC so that it can be selected elsewhere.
  HBITMAP Handle();
  // Takes over the bitmap (its size and format) and frees the old one.
  void SetHandle(HBITMAP value);
  // Hands the bitmap to the caller; the TBitmap becomes empty.
  HBITMAP ReleaseHandle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  // A monochrome bitmap of the same size: white where the pixel has the
  // transparent colour, black elsewhere. Owned by the bitmap; remade after changes.
  HBITMAP MaskHandle();
  void SetMaskHandle(HBITMAP value);
  HBITMAP ReleaseMaskHandle();

  bool Monochrome() const { return FMonochrome; }
  void SetMonochrome(bool value);
  TPixelFormat PixelFormat() const;
  // pf1bit makes the bitmap monochrome; other formats are kept as colour.
  void SetPixelFormat(TPixelFormat value);
  TBitmapHandleType HandleType() const { return FHandleType; }
  void SetHandleType(TBitmapHandleType value) { FHandleType = value; }
  bool IgnorePalette() const { return FIgnorePalette; }
  void SetIgnorePalette(bool value) { FIgnorePalette = value; }
  // tmAuto: the bottom-left pixel (white for a monochrome bitmap); tmFixed:
  // the colour set. Always an RGB value.
  TColor TransparentColor();
  // clDefault goes back to tmAuto, any other colour to tmFixed.
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode value);

  // A row of pixels: 4 bytes per pixel, blue, green, red, unused, top row 0.
  // Raises EInvalidGraphicOperation "Scan line index out of range".
  void* ScanLine(Integer row);
  // Turns the bitmap into its own mask for that colour (monochrome: white
  // where the pixel had it, black elsewhere).
  void Mask(TColor transparentColor);
  // Kept for callers that release memory; the image stays whole.
  void Dormant() {}
  void FreeImage() {}

  // BMP files: 1, 4, 8, 16, 24 and 32 bits per pixel and run-length coded ones.
  // Saved as 1 bit for monochrome bitmaps, 32 for pf32bit and 24 otherwise.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  // A bitmap of resources/ by name (extension .bmp).
  void LoadFromResourceName(NativeUInt instance, const String& name);
  void LoadFromResourceID(NativeUInt instance, Integer id);
  // CF_BITMAP (a bitmap handle) and CF_DIB (a BMP without its file header).
  void LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette) override;
  void SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) override;

protected:
  friend class TBitmapCanvas;
  void AssignTo(TPersistent* dest) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void Changed(TObject* sender) override;
  // Before the pixels change: the mask no longer fits.
  void Changing(TObject* sender);
  // Form descriptions store the BMP file with its byte count in front.
  void ReadData(TStream* stream) override;
  void WriteData(TStream* stream) override;

private:
  void ReadBitmap(TStream* stream, Int64 size);
  void NewImage(HBITMAP handle, Integer width, Integer height, bool monochrome);
  void FreeContext();
  HBITMAP FHandle = nullptr;
  HBITMAP FMaskHandle = nullptr;
  Integer FWidth = 0;
  Integer FHeight = 0;
  bool FMonochrome = false;
  TPixelFormat FPixelFormat = pfDevice;
  TBitmapHandleType FHandleType = bmDIB;
  bool FIgnorePalette = false;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  TBitmapCanvas* FCanvas = nullptr;
};

// The bitmap's canvas: a memory DC made when drawing starts, holding the bitmap.
class TBitmapCanvas : public TCanvas {
  DECLARE_CLASS(TBitmapCanvas, TCanvas)
  explicit TBitmapCanvas(TBitmap* bitmap = nullptr) : FBitmap(bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }
  // Gives the DC back; the next drawing call makes a new one.
  void FreeContext();

protected:
  void CreateHandle() override;

private:
  TBitmap* FBitmap;
  HDC FDC = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
};

// ---------------------------------------------------------------------------
// Icons: an image with its mask, drawn transparently; ICO files.
class TIcon : public TGraphic {
  DECLARE_CLASS(TIcon, TGraphic)
  TIcon() = default;
  ~TIcon() override;
  void Assign(TPersistent* source) override;

  bool Empty() const override { return FWidth == 0 && !FHandle; }
  Integer Width() const override { return FWidth ? FWidth : 32; }
  Integer Height() const override { return FHeight ? FHeight : 32; }
  // Raise EInvalidGraphicOperation "Cannot change the size of an icon".
  void SetWidth(Integer value) override;
  void SetHeight(Integer value) override;
  bool Transparent() const override { return true; }

  // The icon of the window system, made from the image on first use and owned.
  HICON Handle();
  // Takes over an icon of the window system (a standard icon is drawn as itself).
  void SetHandle(HICON value);
  HICON ReleaseHandle();
  bool HandleAllocated() const { return FHandle != nullptr; }

  // ICO files: the first image (BMP or PNG coded) is used; saved as one 32-bit image.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void LoadFromResourceName(NativeUInt instance, const String& name);

protected:
  void AssignTo(TPersistent* dest) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;

private:
  void Clear();
  void ImageFromHandle();
  HICON FHandle = nullptr;
  bool FOwnsHandle = false;
  Integer FWidth = 0;
  Integer FHeight = 0;
  std::vector<std::uint32_t> FPixels;  // 0x00RRGGBB, top row first
  std::vector<bool> FMask;             // true: transparent
};

// ---------------------------------------------------------------------------
// Metafiles: a recorded picture in our own format. A TMetafileCanvas writes
// down every drawing call made on it (through its methods or raw calls on its
// Handle) as one record that carries the drawing state it needs; the records
// play back into any canvas and can be enumerated. The window system's own
// formats (Windows metafiles, placeable or not, and enhanced metafiles) load
// too: they are played into records once, and their bytes are kept to be
// saved unchanged.
//
// Record kinds: the window system's enhanced-metafile numbers where one exists,
// our own above 1000 for calls it records differently.
inline constexpr DWORD EMR_POLYBEZIER = 2;
inline constexpr DWORD EMR_POLYGON = 3;
inline constexpr DWORD EMR_POLYLINE = 4;
inline constexpr DWORD EMR_POLYPOLYGON = 8;  // Params: the point count of each polygon
inline constexpr DWORD EMR_SETPIXELV = 15;
inline constexpr DWORD EMR_ELLIPSE = 42;
inline constexpr DWORD EMR_RECTANGLE = 43;
inline constexpr DWORD EMR_ROUNDRECT = 44;
inline constexpr DWORD EMR_ARC = 45;
inline constexpr DWORD EMR_CHORD = 46;
inline constexpr DWORD EMR_PIE = 47;
inline constexpr DWORD EMR_EXTFLOODFILL = 53;
inline constexpr DWORD EMR_LINETO = 54;
inline constexpr DWORD EMR_BITBLT = 76;
inline constexpr DWORD EMR_STRETCHBLT = 77;
inline constexpr DWORD EMR_EXTTEXTOUTA = 83;  // 8-bit text
inline constexpr DWORD EMR_EXTTEXTOUTW = 84;  // never written: our text is 8-bit
inline constexpr DWORD EMR_TRANSPARENTBLT = 116;
inline constexpr DWORD EMR_FILLRECT = 1001;        // Params: rect; Brush: the brush given
inline constexpr DWORD EMR_FRAMERECT = 1002;
inline constexpr DWORD EMR_INVERTRECT = 1003;
inline constexpr DWORD EMR_PATBLT = 1004;          // Params: x, y, w, h, rop
inline constexpr DWORD EMR_DRAWFOCUSRECT = 1005;
inline constexpr DWORD EMR_DRAWEDGE = 1006;        // Params: rect, edge, flags
inline constexpr DWORD EMR_DRAWFRAMECONTROL = 1007;  // Params: rect, kind, state

struct TMetafileRecord {
  DWORD Type = 0;
  // The metafile pixels the record touches (right and bottom exclusive).
  TRect Bounds;
  // The call's numbers in the call's order, in the recording DC's logical units:
  // text: x, y, options, then the clip rectangle when options has one;
  // shapes: their rectangle and points; blts: x, y, w, h, xSrc, ySrc, wSrc, hSrc,
  // rop (transparent colour for EMR_TRANSPARENTBLT); EMR_SETPIXELV: x, y, colour.
  std::vector<LONG> Params;
  std::vector<TPoint> Points;
  String Text;  // text records: the characters
  Integer Count() const { return Integer(Text.size()); }

  // The DC's state at the call.
  LOGPEN Pen;
  LOGBRUSH Brush;  // lbHatch unused: a pattern lies in Pattern
  LOGFONT Font;
  COLORREF TextColor = 0;
  COLORREF BkColor = 0xFFFFFF;
  int BkMode = OPAQUE;
  int Rop2 = R2_COPYPEN;
  int PolyFillMode = ALTERNATE;
  UINT TextAlign = 0;
  int CharExtra = 0;
  int BreakExtra = 0, BreakCount = 0;  // text justification (SetTextJustification)
  int MapMode = MM_TEXT;
  TPoint ViewportOrg, WindowOrg;
  TSize ViewportExt{1, 1}, WindowExt{1, 1};
  TPoint CurrentPos;  // where EMR_LINETO starts
  bool Clipped = false;
  std::vector<TRect> Clip;  // metafile pixels

  // Pixels (0x00RRGGBB, rows top first) of a blt's source and of a pattern brush.
  Integer ImageWidth = 0, ImageHeight = 0;
  bool ImageMono = false;
  std::vector<std::uint32_t> Image;
  Integer PatternWidth = 0, PatternHeight = 0;
  bool PatternMono = false;
  std::vector<std::uint32_t> Pattern;
};

class TMetafile : public TGraphic {
  DECLARE_CLASS(TMetafile, TGraphic)
  TMetafile() = default;
  void Assign(TPersistent* source) override;

  bool Empty() const override { return FRecords.empty() && FWidth == 0 && FHeight == 0; }
  void Clear();
  // Pixels at 96 per inch; recording fills in the drawing's extent when unset.
  Integer Width() const override { return FWidth; }
  void SetWidth(Integer value) override;
  Integer Height() const override { return FHeight; }
  void SetHeight(Integer value) override;
  // Hundredths of a millimetre.
  Integer MMWidth() const { return MulDiv(FWidth, 2540, 96); }
  void SetMMWidth(Integer value) { SetWidth(MulDiv(value, 96, 2540)); }
  Integer MMHeight() const { return MulDiv(FHeight, 2540, 96); }
  void SetMMHeight(Integer value) { SetHeight(MulDiv(value, 96, 2540)); }
  bool Enhanced() const { return FEnhanced; }
  void SetEnhanced(bool value) { FEnhanced = value; }
  const String& CreatedBy() const { return FCreatedBy; }
  const String& Description() const { return FDescription; }

  Integer RecordCount() const { return Integer(FRecords.size()); }
  const TMetafileRecord& Records(Integer index) const;
  // Calls proc with each record in order; proc answers false to stop.
  void EnumRecords(const std::function<bool(const TMetafileRecord&)>& proc) const;
  // Plays the records into dc so that the metafile's (0, 0, Width, Height) fills rect.
  void Play(HDC dc, const TRect& rect) const;

  // Our own format or a standard one; anything else, or a damaged file, raises
  // EInvalidGraphic "Metafile is not valid". A standard file is saved as it
  // was read until the picture is recorded anew or cleared.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  // CF_ENHMETAFILE: a block holding the stream form (an enhanced metafile's
  // bytes as read, or our own format); CF_METAFILEPICT: a block holding a
  // Windows metafile's bytes, placeable or not. Saving gives the format of the
  // bytes kept.
  void LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette) override;
  void SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) override;

protected:
  friend class TMetafileCanvas;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  // The clipboard takes the metafile in its format and, for programs that
  // take only pictures, a bitmap of it (at most 2048 pixels a side).
  void AssignTo(TPersistent* dest) override;

private:
  std::vector<TMetafileRecord> FRecords;
  String FFileData;  // a standard file's bytes as read
  Integer FWidth = 0;
  Integer FHeight = 0;
  bool FEnhanced = true;
  String FCreatedBy;
  String FDescription;
};

// Records into a metafile until it is freed; then the metafile holds what was
// drawn (replacing what it held). The reference device gives the resolution
// (the screen when nullptr).
class TMetafileCanvas : public TCanvas {
  DECLARE_CLASS(TMetafileCanvas, TCanvas)
  TMetafileCanvas(TMetafile* metafile, HDC referenceDevice);
  TMetafileCanvas(TMetafile* metafile, HDC referenceDevice, const String& createdBy, const String& description);
  ~TMetafileCanvas() override;

private:
  TMetafile* FMetafile;
  String FCreatedBy, FDescription;
  std::shared_ptr<std::vector<TMetafileRecord>> FRecords;
  HDC FDC = nullptr;
};

// A DC that records into records as a metafile canvas does, for a device
// that keeps its drawing (the printer's page); extent is its device area.
// The caller frees it with DeleteDC.
HDC CreateMetafileRecordingDC(std::shared_ptr<std::vector<TMetafileRecord>> records, const TRect& extent);
// Plays one record into dc, the recording's device pixels mapped by
// x' = ax * x + bx, y' = ay * y + by onto dc's device pixels.
void PlayMetafileRecord(HDC dc, const TMetafileRecord& record, double ax, double bx, double ay, double by);

// ---------------------------------------------------------------------------
// A picture holds one graphic of any registered class and reads files by
// their extension.
class TPicture : public TPersistent {
  DECLARE_CLASS(TPicture, TPersistent)
  TPicture() = default;
  ~TPicture() override;
  // From a picture, a graphic (copied) or the clipboard; nullptr empties it.
  void Assign(TPersistent* source) override;

  // nullptr when empty.
  TGraphic* Graphic() const { return FGraphic; }
  // A copy of value (of its own class); nullptr empties the picture.
  void SetGraphic(TGraphic* value);
  // The graphic as that class; anything else is replaced by an empty one.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* value) { SetGraphic(value); }
  TIcon* Icon();
  void SetIcon(TIcon* value) { SetGraphic(value); }
  TMetafile* Metafile();
  void SetMetafile(TMetafile* value) { SetGraphic(value); }
  Integer Width() const { return FGraphic ? FGraphic->Width() : 0; }
  Integer Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // By the file's extension; raises EInvalidGraphic "Unknown picture file
  // extension (.xyz)" for an extension nobody registered.
  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName);
  // From the first registered format the clipboard offers.
  void LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette);
  void SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette);
  static bool SupportsClipboardFormat(Word format);
  static void RegisterFileFormat(const String& extension, const String& description, TGraphicClass graphicClass) {
    RegisterGraphicFileFormat(extension, description, graphicClass);
  }
  static void RegisterClipboardFormat(Word format, TGraphicClass graphicClass) {
    RegisterGraphicClipboardFormat(format, graphicClass);
  }
  static void UnregisterGraphicClass(TGraphicClass graphicClass) { ::UnregisterGraphicClass(graphicClass); }

  TNotifyEvent OnChange;

protected:
  void AssignTo(TPersistent* dest) override;
  // Form descriptions: the graphic's class name, then its data.
  void DefineProperties(TFiler* filer) override;
  virtual void Changed(TObject* sender);

private:
  void ForceType(TGraphicClass cls);
  void SetOwnGraphic(TGraphic* g);
  void ReadData(TStream* stream);
  void WriteData(TStream* stream);
  TGraphic* FGraphic = nullptr;
};

// True when the clipboard offers a format that a picture can load.
bool ClipboardHasPicture();

