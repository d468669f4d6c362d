// The tree-list unit's shared resources (cursors, indicator images, expand
// button bitmaps, the screen DC) and the drawing routines of buttons, cells,
// expand buttons and focus frames.
#include "treelist/dxTL.h"

#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/WinApi.h"
#include "treelist/dxUtils.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Unit resources.

namespace {

// Counts the dxTLInitialize calls that dxTLFinalize has not yet matched. The first call builds
// gUnit and the last one tears it down, so nested users share one set of resources.
Integer gUnitRefs = 0;
TdxTreeListUnit gUnit;

struct CursorEntry {
  TCursor Id;
  const char* Name;
};
constexpr CursorEntry kCursors[] = {
    {crdxTLDelete, "DXTLDELETECURSOR"},           {crdxTLFullScroll, "DXTL_FULLSCROLLCURSOR"},
    {crdxTLHorScroll, "DXTL_HORSCROLLCURSOR"},     {crdxTLVerScroll, "DXTL_VERSCROLLCURSOR"},
    {crdxTLUpScroll, "DXTL_UPSCROLLCURSOR"},       {crdxTLRightScroll, "DXTL_RIGHTSCROLLCURSOR"},
    {crdxTLDownScroll, "DXTL_DOWNSCROLLCURSOR"},   {crdxTLLeftScroll, "DXTL_LEFTSCROLLCURSOR"},
};
// The order fixes the picture codes: the entries go into the image list in turn, and
// DrawIndicatorButton draws image imageCode - 1, so code 3 shows "DXGRID_INSERT".
constexpr const char* kIndicatorBitmaps[] = {"DXGRID_ARROW", "DXGRID_EDIT", "DXGRID_INSERT", "DXGRID_MULTIDOT",
                                             "DXGRID_MULTIARROW"};

// The unit bitmaps are only created here, still empty; InitExpandButtonBitmaps paints slots 1 and
// 2. The first indicator is loaded once ahead of the loop because the image list needs its size at
// construction, and that size then serves for every indicator.
void LoadIndicatorImages() {
  for (TBitmap*& bitmap : gUnit.Bitmaps) bitmap = new TBitmap();
  TBitmap load;
  load.LoadFromResourceName(HInstance, kIndicatorBitmaps[0]);
  gUnit.IndicatorImages = new TImageList(nullptr, load.Width(), load.Height());
  for (const char* name : kIndicatorBitmaps) {
    load.LoadFromResourceName(HInstance, name);
    gUnit.IndicatorImages->AddMasked(&load, TColor(0x00FFFFFF));
  }
}

}  // namespace

TdxTreeListUnit& dxTLUnit() { return gUnit; }

void dxTLInitialize() {
  if (gUnitRefs++ > 0) return;
  dxUtilsInitialize();
  RegisterClasses({TdxTreeListColumn::StaticClass(), TdxTreeListMaskColumn::StaticClass()});
  // Screen has to exist before the cursors can be registered in it on the next line.
  if (!Screen) InitApplication();
  for (const CursorEntry& c : kCursors) Screen->SetCursors(c.Id, LoadCursor(HInstance, c.Name));
  gUnit.ScrollTimerID = gUnit.EditTimerID = gUnit.DragTimerID = -1;
  LoadIndicatorImages();
  gUnit.CustomizeCaption = LoadStr(dxSCustomizeCaption);
  gUnit.BandsCaption = LoadStr(dxSBandsCaption);
  gUnit.HeadersCaption = LoadStr(dxSHeadersCaption);
  gUnit.DragImages = new TDragImageList(nullptr, 1, 1);
  gUnit.DragImages->SetAllocBy(1);
  gUnit.ScreenDC = GetDC(nullptr);
}

void dxTLFinalize() {
  // At a count of 0 the first test returns before the decrement, so an extra call cannot drive the
  // count negative. At 2 the decrement leaves 1 and the resources stay.
  if (gUnitRefs == 0 || --gUnitRefs > 0) return;
  ReleaseDC(nullptr, gUnit.ScreenDC);
  delete gUnit.DragImages;
  delete gUnit.IndicatorImages;
  for (TBitmap* bitmap : gUnit.Bitmaps) delete bitmap;
  // Resource cursors stay loaded in the platform; the screen forgets them.
  if (Screen)
    for (const CursorEntry& c : kCursors) Screen->SetCursors(c.Id, nullptr);
  // dxTLUnit hands out a reference to this same object, so the reset leaves its holders with a
  // fresh state instead of pointers to deleted objects.
  gUnit = TdxTreeListUnit();
  dxUtilsFinalize();
}

// The bars use fixed bitmap coordinates, so rect has to be the 12 by 12 square at the origin.
// There the face fill covers pixels 1 to 9 each way, the horizontal bar pixels 3 to 7 of row 5,
// and the vertical bar pixels 3 to 7 of column 5, which puts the crossing in the middle of the
// face.
void DrawExpandButtonBitmap(TBitmap* bitmap, const TRect& rect, bool plus) {
  HDC dc = bitmap->Canvas()->Handle();
  TRect r = rect;
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
  InflateRect(&r, -1, -1);
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
  r.Right--;
  r.Bottom--;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  TRect bar{3, 5, 8, 6};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNTEXT));
  if (plus) {
    bar = TRect{5, 3, 6, 8};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNTEXT));
  }
}

void InitExpandButtonBitmaps() {
  // The slot is null until dxTLInitialize has run. System colours are read on each call, so
  // calling this again repaints both buttons in the current colours.
  if (!gUnit.Bitmaps[1]) return;
  TBitmap work;
  work.SetSize(12, 12);
  DrawExpandButtonBitmap(&work, TRect{0, 0, 12, 12}, true);
  gUnit.Bitmaps[1]->Assign(&work);
  // The same work bitmap serves twice: the new face fill paints over the vertical bar left by the
  // first picture.
  DrawExpandButtonBitmap(&work, TRect{0, 0, 12, 12}, false);
  gUnit.Bitmaps[2]->Assign(&work);
}

// The + 1 puts an odd spare pixel on the left and top: an image 15 wide in 0..20 starts at (20 -
// 15 + 1) / 2 = 3, leaving 3 pixels before it and 2 after. An index outside the list draws
// nothing.
void DrawCenteredImage(TCanvas* canvas, const TRect& rect, TCustomImageList* images, Integer index) {
  if (!images || index < 0 || index >= images->Count()) return;
  images->Draw(canvas, (rect.Left + rect.Right - images->Width() + 1) / 2,
               (rect.Top + rect.Bottom - images->Height() + 1) / 2, index);
}

void DrawCenteredGraphic(TCanvas* canvas, const TRect& rect, TGraphic* graphic) {
  if (!graphic) return;
  canvas->Draw((rect.Left + rect.Right - graphic->Width() + 1) / 2,
               (rect.Top + rect.Bottom - graphic->Height() + 1) / 2, graphic);
}

// ---------------------------------------------------------------------------
// Drawing routines.

namespace {

// A pen selected into a DC for a while, restored and deleted afterwards.
class TSelectedPen {
public:
  TSelectedPen(HDC dc, COLORREF color) : FDC(dc), FPen(CreatePen(PS_SOLID, 1, color)) {
    FOld = SelectObject(dc, FPen);
  }
  ~TSelectedPen() {
    // The old pen goes back first, because GDI does not delete a pen that is still selected into a
    // DC.
    SelectObject(FDC, FOld);
    DeleteObject(FPen);
  }
  TSelectedPen(const TSelectedPen&) = delete;
  TSelectedPen& operator=(const TSelectedPen&) = delete;

private:
  HDC FDC;
  HPEN FPen;
  HGDIOBJ FOld;
};

// LineTo leaves out the end point, so callers aim one step past the last pixel they want painted.
void Line(HDC dc, Integer x1, Integer y1, Integer x2, Integer y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Takes the rectangle by value because DrawEdge wants a pointer it may write to; the caller's
// rectangle stays as it was.
void Edge(HDC dc, TRect r, UINT edge, UINT flags) { DrawEdge(dc, &r, edge, flags); }

// The DC a buffered painter draws into: the bitmap, grown to size, with the
// target's font and text colour, handed back to the target afterwards.
class TBufferDC {
public:
  TBufferDC(HDC target, TBitmap* bitmap, Integer width, Integer height) : FTarget(target) {
    // The bitmap may be larger than asked for, so users copy back only their own width and height.
    // Its DC is fetched after the sizing.
    EnsureBitmapSize(bitmap, width, height);
    FDC = bitmap->Canvas()->Handle();
    FOldFont = SelectObject(FDC, GetCurrentObject(target, OBJ_FONT));
    FOldColor = SetTextColor(FDC, GetTextColor(target));
  }
  ~TBufferDC() {
    // What goes back is the buffer's own earlier colour and font; the target is only read. The
    // borrowed font must not stay selected in the bitmap's DC after the drawing ends.
    SetTextColor(FDC, FOldColor);
    SelectObject(FDC, FOldFont);
  }
  TBufferDC(const TBufferDC&) = delete;
  TBufferDC& operator=(const TBufferDC&) = delete;
  HDC DC() const { return FDC; }

private:
  HDC FTarget;
  HDC FDC;
  HGDIOBJ FOldFont;
  COLORREF FOldColor;
};

}  // namespace

UINT dxAlignmentFlags(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// The mark is 7 rows high around the middle of rect: for 0,0,16,20 left is 4, top 7 and bottom 14.
// Shadow strokes form the left side (and the top of a down mark), light strokes the right side
// (and the base of an up mark), which gives the raised look.
void DrawSortMark(HDC dc, const TRect& rect, bool up) {
  Integer left = (rect.Left + rect.Right) / 2 - 4;
  Integer top = (rect.Top + rect.Bottom) / 2 - 3;
  Integer bottom = top + 7;
  {
    TSelectedPen shadow(dc, GetSysColor(COLOR_BTNSHADOW));
    if (up) {
      Line(dc, left + 3, top, left, bottom);
      Line(dc, left + 2, top + 1, left, bottom - 1);
    } else {
      MoveToEx(dc, left + 7, top, nullptr);
      LineTo(dc, left, top);
      LineTo(dc, left + 3, bottom);
      Line(dc, left + 1, top + 1, left + 3, bottom - 1);
    }
  }
  TSelectedPen light(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  if (up) {
    MoveToEx(dc, left + 1, bottom - 1, nullptr);
    LineTo(dc, left + 7, bottom - 1);
    // Aiming at top - 1 makes the stroke's last painted row top, since the end point itself is not
    // drawn.
    LineTo(dc, left + 4, top - 1);
    Line(dc, left + 4, top + 1, left + 7, bottom - 1);
  } else {
    Line(dc, left + 7, top, left + 4, bottom);
    Line(dc, left + 6, top + 1, left + 4, bottom - 1);
  }
}

// Shrinks rect to the area left for content. From 0,0,20,20 a raised button leaves 1,1,18,18, a
// pressed one 1,1,19,19 and a flat one 2,1,18,19. Flat buttons ignore down here; DrawButton and
// DrawHeaderBuffered show it by inverting the finished picture.
void DrawButtonFrame(HDC dc, TRect& rect, HBRUSH brush, bool flat, bool down, Integer flatJoint) {
  TRect& r = rect;
  if (!flat) {
    Edge(dc, r, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
    r.Right--;
    r.Bottom--;
    if (!down) {
      Edge(dc, r, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
      Edge(dc, r, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
      InflateRect(&r, -1, -1);
    } else {
      Edge(dc, r, BDR_SUNKENOUTER, BF_LEFT | BF_TOP);
      r.Left++;
      r.Top++;
    }
    FillRect(dc, &r, brush);
    return;
  }
  if (flatJoint == 0) {
    Edge(dc, r, BDR_RAISEDINNER, BF_RECT);
    InflateRect(&r, -1, -1);
    FillRect(dc, &r, brush);
    InflateRect(&r, -1, 0);
    return;
  }
  // This fill covers the whole rectangle, so it has to come before the edges or it would paint
  // them over.
  FillRect(dc, &r, brush);
  Edge(dc, r, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM);
  // flatJoint 1 marks the left side as shared with a neighbour, 2 the right side and 3 both. A
  // shared side is drawn from 2 pixels below the top to 2 above the bottom, so it reads as a short
  // separator instead of a full border.
  bool leftShared = flatJoint == 1 || flatJoint == 3;
  bool rightShared = flatJoint == 2 || flatJoint == 3;
  Edge(dc, leftShared ? TRect{r.Left, r.Top + 2, r.Right, r.Bottom - 2} : TRect{r.Left, r.Top + 1, r.Right, r.Bottom - 1},
       BDR_RAISEDINNER, BF_LEFT);
  Edge(dc, rightShared ? TRect{r.Left, r.Top + 2, r.Right, r.Bottom - 2} : TRect{r.Left, r.Top, r.Right, r.Bottom - 1},
       BDR_RAISEDINNER, BF_RIGHT);
  InflateRect(&r, -2, -1);
}

void DrawButton(HDC dc, const TRect& rect, HBRUSH brush, bool flat, bool down, Integer flatJoint) {
  TRect r = rect;
  DrawButtonFrame(dc, r, brush, flat, down, flatJoint);
  // Uses rect and not r, which DrawButtonFrame has shrunk, so that the border is inverted too.
  if (flat && down) PatBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), DSTINVERT);
}

// Space is handed out in order: the sort mark takes the right end, the glyph the left end, and the
// caption what remains. A flat pressed header is not inverted here; DrawHeaderBuffered does that
// afterwards.
void DrawHeaderButton(HDC dc, const TRect& rect, HBRUSH brush, const String& caption, bool flat, bool down,
                      bool multiLine, TAlignment alignment, TdxTreeListColumnSort sortMark, TBitmap* glyph,
                      Integer flatJoint) {
  TRect r = rect;
  DrawButtonFrame(dc, r, brush, flat, down, flatJoint);
  bool standardDown = !flat && down;
  // These offsets make the pressed content the raised content moved by 2 pixels both ways. For
  // 0,0,100,20 raised content ends up in 2,2,97,16 and pressed content in 4,4,99,18.
  if (standardDown) {
    r.Left += 3;
    r.Top += 3;
    r.Bottom--;
  } else {
    InflateRect(&r, -1, -1);
    r.Bottom--;
  }
  // The mark needs 16 pixels; in a narrower header it is dropped and the caption keeps the room.
  if (sortMark != csNone && r.Width() >= 16) {
    TRect mark{r.Right - 16, r.Top, r.Right, r.Bottom};
    r.Right -= 16;
    DrawSortMark(dc, mark, sortMark == csUp);
  }
  if (glyph && !glyph->Empty() && r.Width() > 0) {
    // Goes back out over the margin just taken off, so the glyph's background fills the height
    // inside the frame. The limit on g.Right below cuts a wide glyph at the frame or at the sort
    // mark.
    TRect g{r.Left - 1, r.Top - 1, r.Left + glyph->Width(), r.Bottom + 2 - (standardDown ? 1 : 0)};
    if (flat) OffsetRect(&g, -1, 0);
    g.Right = std::min<Integer>(g.Right, flat ? r.Right + 2 : (down ? r.Right : r.Right + 1));
    DrawTransparentBitmap(dc, brush, g, glyph);
    r.Left = g.Right;
  }
  int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
           (multiLine ? dxHeaderMultiLineFlags : dxHeaderTextFlags) | dxAlignmentFlags(alignment));
  SetBkMode(dc, oldMode);
}

void DrawHeaderBuffered(HDC dc, const TRect& rect, const TRect& clip, HBRUSH brush, TBitmap* bitmap,
                        const String& caption, bool flat, bool down, bool multiLine, TAlignment alignment,
                        TdxTreeListColumnSort sortMark, TBitmap* glyph, Integer flatJoint) {
  Integer w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return;
  TBufferDC buffer(dc, bitmap, w, h);
  DrawHeaderButton(buffer.DC(), TRect{0, 0, w, h}, brush, caption, flat, down, multiLine, alignment, sortMark, glyph,
                   flatJoint);
  // Inverting inside the buffer means the target never shows the header in its uninverted state.
  if (flat && down) PatBlt(buffer.DC(), 0, 0, w, h, DSTINVERT);
  TRect part;
  if (!IntersectRect(&part, &rect, &clip)) return;
  // The buffer starts at 0,0, so the source is shifted by the header's position: with a header at
  // 100..180 and a clip of 120..300, the strip 120..180 is copied from buffer column 20.
  BitBlt(dc, part.Left, part.Top, part.Width(), part.Height(), buffer.DC(), part.Left - rect.Left,
         part.Top - rect.Top, SRCCOPY);
}

void DrawIndicatorButton(HDC dc, const TRect& rect, const TRect& clip, HBRUSH brush, TBitmap* bitmap, bool flat,
                         Integer imageCode) {
  Integer w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return;
  TBufferDC buffer(dc, bitmap, w, h);
  TRect r{0, 0, w, h};
  DrawButtonFrame(buffer.DC(), r, brush, flat, false, 0);
  TImageList* images = gUnit.IndicatorImages;
  // Codes count from 1, and 0 or a code beyond the list leaves the button blank. The image is
  // centred in the area DrawButtonFrame left in r.
  if (imageCode > 0 && images && imageCode <= images->Count())
    images->DrawImage(imageCode - 1, buffer.DC(), (r.Left + r.Right - images->Width()) / 2,
                      (r.Top + r.Bottom - images->Height()) / 2, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_TRANSPARENT);
  TRect part;
  if (!IntersectRect(&part, &rect, &clip)) return;
  BitBlt(dc, part.Left, part.Top, part.Width(), part.Height(), buffer.DC(), part.Left - rect.Left,
         part.Top - rect.Top, SRCCOPY);
}

// Two ways to draw. Plain single-line text on a colour the device shows exactly goes out through
// ExtTextOut, which paints text and background in one call without a buffer. Multi-line text,
// ellipses and colours that are not exact take FillRect and DrawText, through the bitmap if
// buffered. The color argument is only tested: ETO_OPAQUE fills with the DC's current background
// colour, which has to match brush beforehand.
void DrawCellText(HDC dc, const TRect& rect, HBRUSH brush, const char* text, Integer length, TAlignment alignment,
                  bool endEllipsis, bool multiLine, bool buffered, TBitmap* bitmap, TColor color, bool topOffsetTwo,
                  bool keepBackground) {
  Integer offset = topOffsetTwo ? 2 : 1;
  COLORREF rgb = ColorToRGB(color);
  if (keepBackground || (!multiLine && !endEllipsis && GetNearestColor(dc, rgb) == rgb)) {
    TRect r = rect;
    // Text keeps 2 pixels clear of the right border, and of the left one unless left-aligned,
    // where x does that. Right-aligned text 30 wide in 10..60 gets strips 58..60 and 10..12 and
    // starts at 12 + (46 - 30) = 28. The clamps keep the strips inside cells narrower than 2
    // pixels.
    TRect rightStrip{std::max(r.Right - 2, r.Left), r.Top, r.Right, r.Bottom};
    r.Right = rightStrip.Left;
    TRect leftStrip{r.Left, r.Top, r.Left, r.Bottom};
    if (alignment != taLeftJustify) {
      leftStrip.Right = std::min(r.Left + 2, r.Right);
      r.Left = leftStrip.Right;
    }
    Integer x = r.Left + 2;
    if (alignment != taLeftJustify) {
      TSize size{};
      GetTextExtentPoint32(dc, text, length, &size);
      x = alignment == taRightJustify ? r.Left + (r.Width() - size.cx) : r.Left + r.Width() / 2 - size.cx / 2;
    }
    Integer y = rect.Top + offset;
    if (keepBackground) {
      // Only the box behind the characters is painted here; the rest of the cell keeps what was
      // already drawn.
      SetBkMode(dc, OPAQUE);
      ExtTextOut(dc, x, y, ETO_CLIPPED, &r, text, static_cast<UINT>(length), nullptr);
      return;
    }
    ExtTextOut(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &r, text, static_cast<UINT>(length), nullptr);
    // The opaque text call covered only r, so the strips cut off above still need the brush.
    if (!IsRectEmpty(&rightStrip)) FillRect(dc, &rightStrip, brush);
    if (!IsRectEmpty(&leftStrip)) FillRect(dc, &leftStrip, brush);
    return;
  }
  UINT flags = (multiLine ? dxCellMultiLineFlags : dxCellTextFlags) | (endEllipsis ? DT_END_ELLIPSIS : 0) |
               dxAlignmentFlags(alignment);
  auto draw = [&](HDC target, TRect r) {
    // The fill runs before the rectangle is inset, so the margins get the brush as well.
    FillRect(target, &r, brush);
    int oldMode = SetBkMode(target, TRANSPARENT);
    InflateRect(&r, -2, -offset);
    DrawText(target, text, length, &r, flags);
    SetBkMode(target, oldMode);
  };
  if (!buffered || !bitmap || rect.Width() <= 0 || rect.Height() <= 0) {
    draw(dc, rect);
    return;
  }
  TBufferDC buffer(dc, bitmap, rect.Width(), rect.Height());
  draw(buffer.DC(), TRect{0, 0, rect.Width(), rect.Height()});
  BitBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), buffer.DC(), 0, 0, SRCCOPY);
}

// The text has to be null-terminated, since its length is passed as -1, and font must not be null.
// The indent moves only the text; the brush still covers the full rectangle.
void DrawIndentedText(HDC dc, const TRect& rect, HBRUSH brush, const char* text, TColor textColor, TFont* font,
                      Integer indent, bool buffered, TBitmap* bitmap) {
  auto draw = [&](HDC target, TRect r) {
    FillRect(target, &r, brush);
    int oldMode = SetBkMode(target, TRANSPARENT);
    InflateRect(&r, -1, -1);
    r.Left += indent;
    // Colour and font are set on the DC actually drawn to, replacing what TBufferDC copied from
    // the target, and are restored before the lambda returns.
    COLORREF oldColor = SetTextColor(target, ColorToRGB(textColor));
    HGDIOBJ oldFont = SelectObject(target, font->Handle());
    DrawText(target, text, -1, &r, dxPreviewTextFlags);
    SelectObject(target, oldFont);
    SetTextColor(target, oldColor);
    SetBkMode(target, oldMode);
  };
  if (!buffered || !bitmap || rect.Width() <= 0 || rect.Height() <= 0) {
    draw(dc, rect);
    return;
  }
  TBufferDC buffer(dc, bitmap, rect.Width(), rect.Height());
  draw(buffer.DC(), TRect{0, 0, rect.Width(), rect.Height()});
  BitBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), buffer.DC(), 0, 0, SRCCOPY);
}

// DrawFocusRect works by XOR, so a second call with the same rectangle removes the frame. Fixed
// black and white keep the pattern independent of the colours the DC happened to have.
void DrawFocusRectBW(HDC dc, const TRect& rect) {
  COLORREF oldBack = SetBkColor(dc, RGB(0, 0, 0));
  COLORREF oldText = SetTextColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &rect);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

void InvertFrame(HDC dc, const TRect& rect) {
  const TRect& r = rect;
  // In a rectangle at least 2 pixels each way the strips do not overlap; a pixel inverted twice
  // would look untouched. For 0,0,10,6 the top takes columns 0..9, the sides rows 1..5 and the
  // bottom columns 1..8. Calling this again restores the picture.
  TRect parts[] = {{r.Left, r.Top, r.Right, r.Top + 1},
                   {r.Right - 1, r.Top + 1, r.Right, r.Bottom},
                   {r.Left, r.Top + 1, r.Left + 1, r.Bottom},
                   {r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom}};
  for (const TRect& part : parts)
    if (!IsRectEmpty(&part)) InvertRect(dc, &part);
}

// Draws a 9 by 9 box with its middle row on y: for columns 0..20 and y = 10 the square is
// 5,6,14,15, the minus lies on row 10 and the plus stroke in column 9. The inside is not filled,
// so the background has to be painted first, also when a plus turns into a minus.
void DrawTreeExpandButton(HDC dc, const TRect& rect, Integer y, bool collapsed) {
  Integer left = (rect.Left + rect.Right - 9) / 2, top = y - 4;
  TRect square{left, top, left + 9, top + 9};
  FrameRect(dc, &square, GetSysColorBrush(COLOR_GRAYTEXT));
  HBRUSH text = GetSysColorBrush(COLOR_WINDOWTEXT);
  TRect minus{left + 2, top + 4, square.Right - 2, top + 5};
  FillRect(dc, &minus, text);
  if (collapsed) {
    TRect plus{left + 4, top + 2, left + 5, square.Bottom - 2};
    FillRect(dc, &plus, text);
  }
}

void DrawExpandButtonCentered(HDC dc, const TRect& rect, bool plus) {
  TBitmap* bitmap = gUnit.Bitmaps[plus ? 1 : 2];
  // The slot is null outside the unit's lifetime and empty until InitExpandButtonBitmaps has
  // painted it; in both cases nothing is drawn.
  if (!bitmap || bitmap->Empty()) return;
  Integer w = bitmap->Width(), h = bitmap->Height();
  BitBlt(dc, (rect.Left + rect.Right - w + 1) / 2, (rect.Top + rect.Bottom - h + 1) / 2, w, h,
         bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void FillCellMargins(TdxTreeListColumn* column, HDC dc, TRect& rect, HBRUSH brush, Integer flags) {
  (void)column;
  TRect r{rect.Left, rect.Top, rect.Right, rect.Top + 1};
  FillRect(dc, &r, brush);
  r = TRect{rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom};
  FillRect(dc, &r, brush);
  // Shrinking before the side strips keeps them off the corners already filled. With both flags
  // 0,0,50,20 comes back as 1,1,49,19, the area left for the cell's content.
  rect.Top++;
  rect.Bottom--;
  if (flags & dxcmLeft) {
    r = TRect{rect.Left, rect.Top, rect.Left + 1, rect.Bottom};
    FillRect(dc, &r, brush);
    rect.Left++;
  }
  if (flags & dxcmRight) {
    r = TRect{rect.Right - 1, rect.Top, rect.Right, rect.Bottom};
    FillRect(dc, &r, brush);
    rect.Right--;
  }
}
