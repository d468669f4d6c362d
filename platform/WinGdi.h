// Graphics: device contexts on windows, the screen, memory bitmaps and
// recorders; pens, brushes, fonts, bitmaps and regions; drawing and text.
#pragma once

#include <functional>
#include <vector>

#include "platform/WinTypes.h"

// ---- Object kinds and stock objects ----
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_METADC = 4;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
inline constexpr DWORD OBJ_METAFILE = 9;
inline constexpr DWORD OBJ_MEMDC = 10;
inline constexpr DWORD OBJ_EXTPEN = 11;
inline constexpr DWORD OBJ_ENHMETADC = 12;
inline constexpr DWORD OBJ_ENHMETAFILE = 13;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
// Same value as NULL_BRUSH, so a switch over stock indexes can hold a case for only one of the two
// names.
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
// The index jumps from 8 to 10; a table addressed directly by these values needs an unused slot at
// 9 and 20 slots in total to reach DC_PEN.
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;
// This stock brush takes its colour from the DC, through SetDCBrushColor, so a new colour needs no
// new brush object; DC_PEN works the same way with SetDCPenColor.
inline constexpr int DC_BRUSH = 18;
inline constexpr int DC_PEN = 19;

// ---- Pens and brushes ----
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int PS_USERSTYLE = 7;
inline constexpr int PS_ALTERNATE = 8;
// Cuts the line style out of a combined pen style. PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH is
// 0x00010201, and masking it with 0x0F leaves 1, PS_DASH.
inline constexpr int PS_STYLE_MASK = 0x0000000F;
// Zero, like PS_JOIN_ROUND and PS_COSMETIC, so it can't be tested with a bitwise and; round is
// what a style means when neither the square nor the flat bit is set.
inline constexpr int PS_ENDCAP_ROUND = 0x00000000;
inline constexpr int PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr int PS_ENDCAP_FLAT = 0x00000200;
inline constexpr int PS_JOIN_ROUND = 0x00000000;
inline constexpr int PS_JOIN_BEVEL = 0x00001000;
inline constexpr int PS_JOIN_MITER = 0x00002000;
inline constexpr int PS_COSMETIC = 0x00000000;
inline constexpr int PS_GEOMETRIC = 0x00010000;

inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = 1;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;
inline constexpr UINT BS_DIBPATTERN = 5;
// The HS_ values are hatch patterns, not brush styles: they go into lbHatch or the hatch argument.
// As this one is 0, a BS_HATCHED LOGBRUSH with lbHatch left alone asks for horizontal lines.
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  // GDI takes the pen width from x alone; y is there only because the field is a point.
  TPoint lopnWidth;
  COLORREF lopnColor = 0;
};
struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  // Its meaning hangs on lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN. It
  // is pointer-sized so that a handle fits.
  ULONG_PTR lbHatch = 0;
};

// ---- Fonts ----
inline constexpr int LF_FACESIZE = 32;
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_EXTRALIGHT = 200;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_REGULAR = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_EXTRABOLD = 800;
inline constexpr int FW_HEAVY = 900;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE EASTEUROPE_CHARSET = 238;
inline constexpr BYTE RUSSIAN_CHARSET = 204;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
// Pitch sits in the low bits and family in the high four, so the two are or-ed into one byte:
// FIXED_PITCH | FF_MODERN is 0x31, and masking with 0xF0 gives back 0x30.
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;
// Beware of FIXED_PITCH, which is also 1 but means the opposite: a fixed font is requested with
// bit 0 set in lfPitchAndFamily and reported with bit 0 clear in tmPitchAndFamily.
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set when the font is NOT fixed pitch
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
inline constexpr BYTE TMPF_DEVICE = 0x08;

// The member initialisers matter: clearing the struct with memset instead turns the weight from
// 400 to FW_DONTCARE and the character set from DEFAULT_CHARSET to ANSI_CHARSET.
struct LOGFONT {
  // A point size becomes a character height by scaling with the resolution and negating: 10 points
  // at 96 dots per inch is -(10 * 96 / 72), about -13.
  LONG lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
  LONG lfWidth = 0;
  LONG lfEscapement = 0;  // tenths of a degree, counter-clockwise
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = OUT_DEFAULT_PRECIS;
  BYTE lfClipPrecision = CLIP_DEFAULT_PRECIS;
  BYTE lfQuality = DEFAULT_QUALITY;
  BYTE lfPitchAndFamily = DEFAULT_PITCH;
  // Room for 31 characters and the closing NUL; a longer name has to be cut before it is copied
  // in.
  char lfFaceName[LF_FACESIZE] = {};
};
using TLogFont = LOGFONT;

// Height is ascent plus descent, and external leading comes on top of it, so lines are spaced by
// tmHeight + tmExternalLeading. For the fixed metrics face at cell height 16 that is 12 + 4 + 0 =
// 16.
struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 96;
  LONG tmDigitizedAspectY = 96;
  BYTE tmFirstChar = 0x20;
  BYTE tmLastChar = 0xFF;
  BYTE tmDefaultChar = 0x1F;
  BYTE tmBreakChar = 0x20;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = ANSI_CHARSET;
};
using TTextMetric = TEXTMETRIC;

// ---- Bitmaps ----
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  // The step from one row to the next, padding included. A 32-bit bitmap 10 pixels wide has 40
  // bytes a row; at lower depths padding can make the step larger than the pixels need.
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 32;
  void* bmBits = nullptr;
};

struct BITMAPINFOHEADER {
  // Holds the size of the header alone, not of BITMAPINFO with its colours; readers use it to tell
  // header layouts apart, so it must stay set when the other fields are refilled.
  DWORD biSize = sizeof(BITMAPINFOHEADER);
  LONG biWidth = 0;
  // With a positive height the first row in memory is the bottom one, so row y from the top is at
  // (biHeight - 1 - y) * stride; a negative height means top-down rows. The stride is rounded up
  // to 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  LONG biHeight = 0;  // > 0: bottom-up rows
  WORD biPlanes = 1;
  WORD biBitCount = 32;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
// Blue comes first in memory, while a COLORREF keeps red in its lowest byte. Pure red is the bytes
// 0, 0, 255, 0 here but 0x000000FF as a COLORREF, so copying one over the other swaps red and
// blue.
struct RGBQUAD {
  BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // A full table of 256 is held inside the struct, enough for 8-bit images without allocating
  // extra space; 1-bit images use the first 2 entries and 4-bit ones the first 16.
  RGBQUAD bmiColors[256];
};
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

// ---- Modes ----
inline constexpr int R2_BLACK = 1;
// Each R2_ code is a truth table plus one, where bit (pen * 2 + destination) gives the result.
// R2_COPYPEN is 13, and 12 is binary 1100: set wherever the pen bit is 1. R2_XORPEN is 7, and 6 is
// 0110: set where the two differ.
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
// Drawing the same shape twice in this mode puts the old pixels back, which suits rubber bands and
// drag outlines.
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Bits 16 to 23 of a raster code are its truth table, indexed by pattern * 4 + source * 2 +
// destination. Here 0xCC is 11001100, set wherever the source bit is 1; SRCAND's 0x88 is set only
// where source and destination both are.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
// The table byte 0xF0 depends on the pattern alone. Codes whose result ignores the source, such as
// this one, PATINVERT, DSTINVERT, BLACKNESS and WHITENESS, are the ones that fit PatBlt, which has
// no source DC.
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int MM_TEXT = 1;
// From here to MM_TWIPS a logical unit is a physical length and y grows upwards, so drawing below
// the origin takes negative y. MM_TWIPS has 1440 units to the inch, which is 15 per pixel at 96
// dots per inch.
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;
// Fills points enclosed an odd number of times, whereas WINDING fills those with a nonzero winding
// count. The centre of a five-pointed star drawn in one stroke is wound twice, so it stays empty
// here and is filled with WINDING.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
// Another name for COLORONCOLOR, with the same value 3.
inline constexpr int STRETCH_DELETESCANS = 3;

inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Contains the TA_RIGHT bit, so testing for TA_RIGHT with a plain and also hits centred text. Mask
// with TA_CENTER first and compare: 2 is right, 6 is centre. TA_BASELINE contains TA_BOTTOM in the
// same way.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT TA_RTLREADING = 256;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT ETO_GLYPH_INDEX = 0x0010;

// ---- DrawText ----
inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
// DrawText heeds this and DT_BOTTOM only together with DT_SINGLELINE.
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
// With this flag bits 8 to 15 of the format hold the tab width, which are the same bits as
// DT_NOCLIP up to DT_END_ELLIPSIS. A tab of 4 characters is 0x0400, the value of DT_CALCRECT, so
// those flags can't be combined with it.
inline constexpr UINT DT_TABSTOP = 0x00000080;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_EXTERNALLEADING = 0x00000200;
// Measures instead of drawing: the result is written back into the rectangle passed to DrawText,
// so a caller that still needs the old one keeps a copy.
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_INTERNAL = 0x00001000;
inline constexpr UINT DT_EDITCONTROL = 0x00002000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;
inline constexpr UINT DT_MODIFYSTRING = 0x00010000;
inline constexpr UINT DT_RTLREADING = 0x00020000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
inline constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
inline constexpr UINT DT_HIDEPREFIX = 0x00100000;
inline constexpr UINT DT_PREFIXONLY = 0x00200000;

// ---- Edges and frame controls ----
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
// A mask for both outer bits, 1 | 2, as BDR_INNER is 4 | 8 for the inner ones; an edge is one
// choice from each pair.
inline constexpr UINT BDR_OUTER = 0x0003;
inline constexpr UINT BDR_INNER = 0x000C;
inline constexpr UINT BDR_RAISED = 0x0005;
inline constexpr UINT BDR_SUNKEN = 0x000A;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
// Mixing the pairs gives a groove: sunken outside and raised inside, 2 | 4 = 6. EDGE_BUMP is the
// reverse, 1 | 8 = 9.
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
inline constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
inline constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_DIAGONAL = 0x0010;
inline constexpr UINT BF_MIDDLE = 0x0800;
inline constexpr UINT BF_SOFT = 0x1000;
inline constexpr UINT BF_ADJUST = 0x2000;
inline constexpr UINT BF_FLAT = 0x4000;
inline constexpr UINT BF_MONO = 0x8000;

inline constexpr UINT DFC_CAPTION = 1;
inline constexpr UINT DFC_MENU = 2;
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFC_POPUPMENU = 5;
// The low DFCS_ values mean something only together with the DFC_ kind: 1 is minimise for a
// caption, a check mark for a menu, down for a scroll bar and a radio image for a button. The bits
// from DFCS_INACTIVE upwards are shared between kinds.
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr UINT DFCS_CAPTIONMIN = 0x0001;
inline constexpr UINT DFCS_CAPTIONMAX = 0x0002;
inline constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
inline constexpr UINT DFCS_CAPTIONHELP = 0x0004;
inline constexpr UINT DFCS_MENUARROW = 0x0000;
inline constexpr UINT DFCS_MENUCHECK = 0x0001;
inline constexpr UINT DFCS_MENUBULLET = 0x0002;
inline constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;
inline constexpr UINT DFCS_SCROLLUP = 0x0000;
inline constexpr UINT DFCS_SCROLLDOWN = 0x0001;
inline constexpr UINT DFCS_SCROLLLEFT = 0x0002;
inline constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
inline constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
inline constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
inline constexpr UINT DFCS_SCROLLSIZEGRIPRIGHT = 0x0010;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
inline constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004;
inline constexpr UINT DFCS_BUTTON3STATE = 0x0008;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_TRANSPARENT = 0x0800;
inline constexpr UINT DFCS_HOT = 0x1000;
inline constexpr UINT DFCS_ADJUSTRECT = 0x2000;
inline constexpr UINT DFCS_FLAT = 0x4000;
inline constexpr UINT DFCS_MONO = 0x8000;

// ---- Regions ----
inline constexpr int ERROR = 0;
// An empty region is a success, distinct from ERROR, which is 0; a caller checking for failure
// compares with ERROR and not with NULLREGION.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
// The one mode where the order of the operands counts: it keeps what is in the first region and
// not in the second.
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// ---- Device capabilities ----
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int NUMRESERVED = 106;
inline constexpr int COLORRES = 108;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
// The three DT_ names here are answers to a TECHNOLOGY query and have nothing to do with the
// DrawText flags, though DT_RASDISPLAY and DT_CENTER are both 1.
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
// A bit to test in the RASTERCAPS answer, not an index for GetDeviceCaps.
inline constexpr int RC_BITBLT = 1;
inline constexpr int RC_STRETCHBLT = 0x0800;

// ---- Objects ----
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
// styles lists dash and gap lengths in turn, styleCount of them, and is for PS_USERSTYLE; other
// styles go with a count of 0.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount,
                  const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A brush from a bitmap; a monochrome bitmap paints its 0 bits in the DC's text
// colour and its 1 bits in the background colour.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
// A face for layout tests whose figures must not depend on the installed
// fonts: for a cell height H (lfHeight, either sign; 16 for 0) the ascent is
// H - H/4, the descent H/4, no leading, every character H/2 wide (lfWidth when
// given), and each visible character is drawn as a solid box of its cell
// (one pixel narrower, from one row below the top to the baseline).
inline constexpr const char* FixedMetricsFontName = "Veltrane Fixed Metrics";
// Equal descriptions (face names without regard to case) give the same handle;
// each call adds a reference that a DeleteObject takes back.
HFONT CreateFontIndirect(const LOGFONT* lf);
// The arguments follow the order of LOGFONT's fields. With the fixed metrics face, height 20 and
// width 0 give ascent 15, descent 5 and characters 10 wide, so "Hello" measures 50.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Pass the window or screen DC, not a fresh memory DC: that one holds a 1x1 monochrome bitmap, and
// a bitmap compatible with it is monochrome too.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// The address stored in bits is the bitmap's own pixel memory. It belongs to the bitmap, isn't
// freed separately and must not be used once the bitmap is gone.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HGDIOBJ GetStockObject(int index);
// Hands back the object that was selected before; keep it and select it again before deleting your
// own, because an object still held by a DC isn't really destroyed. Regions differ: the result is
// a complexity code such as SIMPLEREGION.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
// Holders of an object (a font whose handle keys a cache) hear once, by proc,
// when it is really destroyed: its last reference deleted and no DC holding
// it. One registration per object and holder; a second replaces the first.
void AddDeleteNotify(HGDIOBJ obj, const void* holder, std::function<void(HGDIOBJ)> proc);
// Drops the holder's registration for obj (nullptr: for every object).
void RemoveDeleteNotify(HGDIOBJ obj, const void* holder);
// Live objects of the process that are not stock ones: pens, brushes, fonts,
// bitmaps, regions and DCs; only those of one kind with type (OBJ_FONT,
// OBJ_DC, OBJ_MEMDC, ...). Tests prove with it that painting frees what it makes.
int GetGdiObjectCount(DWORD type = 0);
DWORD GetObjectType(HGDIOBJ obj);
// LOGPEN, LOGBRUSH, LOGFONT or BITMAP by the object's kind; returns the bytes written.
int GetObject(HGDIOBJ obj, int size, void* out);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
BOOL UnrealizeObject(HGDIOBJ obj);
// A 10 by 10 bitmap needs a buffer of 10 * 10 * 4 = 400 bytes in this format.
LONG GetBitmapBits(HBITMAP bmp, LONG size, void* bits);  // 32-bit BGRA rows
LONG SetBitmapBits(HBITMAP bmp, DWORD size, const void* bits);
int GetDIBits(HDC dc, HBITMAP bmp, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop);
BOOL GetBitmapDimensionEx(HBITMAP bmp, TSize* size);

// ---- Device contexts ----
HDC CreateCompatibleDC(HDC dc);  // a memory DC with a 1x1 monochrome bitmap
// Frees the DC but not a bitmap the caller made and selected into it; that one needs its own
// DeleteObject.
BOOL DeleteDC(HDC dc);
// Returns the level to hand to RestoreDC, 0 on failure. Three saves on a new DC give 1, 2 and 3;
// RestoreDC with -2 or with 2 then goes back to the second state and drops the third as well.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);  // negative: relative to the latest
int GetDeviceCaps(HDC dc, int index);
// A DC that writes down every call made on it, one line each ("LineTo(10,20)"),
// and, when given a target, draws it there as well.
HDC CreateRecordingDC(HDC target = nullptr);
// The result is a reference, so a caller that needs the lines after ClearDCRecording or more
// drawing copies them first.
const std::vector<String>& GetDCRecording(HDC dc);
void ClearDCRecording(HDC dc);

COLORREF SetTextColor(HDC dc, COLORREF c);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF c);
COLORREF SetDCPenColor(HDC dc, COLORREF c);
// A point is mapped by subtracting the window origin, scaling by viewport extent over window
// extent and adding the viewport origin. In MM_TEXT with window origin 10 and viewport origin 100,
// logical x 15 lands on device x 105.
BOOL SetViewportOrgEx(HDC dc, int x, int y, TPoint* old);
BOOL GetViewportOrgEx(HDC dc, TPoint* p);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old);
// Works against the viewport origin: raising the window origin by 10 moves the output 10 units
// left or up in MM_TEXT.
BOOL SetWindowOrgEx(HDC dc, int x, int y, TPoint* old);
BOOL GetWindowOrgEx(HDC dc, TPoint* p);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* old);
// Extents can be changed only in MM_ISOTROPIC and MM_ANISOTROPIC, so SetMapMode comes first; in
// the isotropic mode the window extent has to be set before this one. Window 1000 and viewport 500
// halve each length.
BOOL SetViewportExtEx(HDC dc, int x, int y, TSize* old);
BOOL GetViewportExtEx(HDC dc, TSize* s);
BOOL SetWindowExtEx(HDC dc, int x, int y, TSize* old);
BOOL GetWindowExtEx(HDC dc, TSize* s);
BOOL LPtoDP(HDC dc, TPoint* pts, int count);
BOOL DPtoLP(HDC dc, TPoint* pts, int count);
BOOL SetBrushOrgEx(HDC dc, int x, int y, TPoint* old);
BOOL GetBrushOrgEx(HDC dc, TPoint* p);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
// breakExtra is the total to spread over breakCount break characters, not the amount for each. It
// stays in force for later text, so set both back to 0 after the justified line.
BOOL SetTextJustification(HDC dc, int breakExtra, int breakCount);
BOOL GetCurrentPositionEx(HDC dc, TPoint* p);

// ---- Clipping (regions in device coordinates) ----
int SelectClipRgn(HDC dc, HRGN rgn);  // copies the region; null removes the clip
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
// rgn must be a region that already exists; its old contents are replaced by a copy of the clip.
int GetClipRgn(HDC dc, HRGN rgn);  // 1 with a clip, 0 without one, -1 on error
int GetClipBox(HDC dc, TRect* r);  // logical coordinates
int ExcludeClipRect(HDC dc, int l, int t, int r, int b);
// Can only narrow the clip. To widen it again, restore a state saved with SaveDC or select another
// region.
int IntersectClipRect(HDC dc, int l, int t, int r, int b);
int OffsetClipRgn(HDC dc, int dx, int dy);
BOOL RectVisible(HDC dc, const TRect* r);
BOOL PtVisible(HDC dc, int x, int y);

// ---- Drawing ----
BOOL MoveToEx(HDC dc, int x, int y, TPoint* old);
BOOL LineTo(HDC dc, int x, int y);  // the end point itself stays undrawn
BOOL Polyline(HDC dc, const TPoint* pts, int count);
// Starts at the current position and leaves it at the last point, whereas Polyline neither uses
// nor moves it.
BOOL PolylineTo(HDC dc, const TPoint* pts, DWORD count);
BOOL PolyPolyline(HDC dc, const TPoint* pts, const DWORD* counts, DWORD polylines);
BOOL Polygon(HDC dc, const TPoint* pts, int count);
// pts holds the polygons one after another and counts says how many points each takes: counts of 3
// and 4 use up 7 points.
BOOL PolyPolygon(HDC dc, const TPoint* pts, const int* counts, int polygons);
// count must be 3 * n + 1 for n curves, since each curve starts where the last one ended: 4 points
// make one curve, 7 make two.
BOOL PolyBezier(HDC dc, const TPoint* pts, DWORD count);
// The right and bottom edges are left out: 0, 0, 10, 10 touches columns and rows 0 to 9.
BOOL Rectangle(HDC dc, int l, int t, int r, int b);
BOOL RoundRect(HDC dc, int l, int t, int r, int b, int w, int h);
BOOL Ellipse(HDC dc, int l, int t, int r, int b);
BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
// The added 1 keeps colour index 0 apart from a null brush handle.
int FillRect(HDC dc, const TRect* r, HBRUSH br);  // br may be a COLOR_* index + 1
int FrameRect(HDC dc, const TRect* r, HBRUSH br);
BOOL InvertRect(HDC dc, const TRect* r);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH br);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH br, int w, int h);
BOOL PaintRgn(HDC dc, HRGN rgn);
BOOL InvertRgn(HDC dc, HRGN rgn);
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, HBITMAP mask,
             int xMask, int yMask, DWORD rop);
BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                    int hSrc, UINT transparent);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the clip
// The colour a DC shows for an RGB value: every device here shows every RGB
// value, so the value itself (palette flags dropped); CLR_INVALID without a DC.
COLORREF GetNearestColor(HDC dc, COLORREF color);
BOOL FloodFill(HDC dc, int x, int y, COLORREF border);
BOOL DrawFocusRect(HDC dc, const TRect* r);  // dotted and XOR: a second call removes it
// r isn't const because BF_ADJUST shrinks it to the inside of the edge. EDGE_RAISED has an outer
// and an inner line, so with BF_RECT a 0, 0, 100, 20 rectangle becomes 2, 2, 98, 18.
BOOL DrawEdge(HDC dc, TRect* r, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC dc, TRect* r, UINT kind, UINT state);
// Call it before reading or writing a DIB section's pixels directly, so that drawing still queued
// has reached them.
BOOL GdiFlush();

// ---- Text (Windows-1252 bytes) ----
BOOL TextOut(HDC dc, int x, int y, LPCSTR s, int len);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* r, LPCSTR s, UINT len,
                const int* dx);
int DrawText(HDC dc, LPCSTR s, int len, TRect* r, UINT format);  // len -1: up to the NUL
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR s, int len, int tabCount, const int* tabs,
                   int tabOrigin);
// Packs both sizes into one value, width in the low word and height in the high word: 0x00100032
// is 50 wide and 16 high.
DWORD GetTabbedTextExtent(HDC dc, LPCSTR s, int len, int tabCount, const int* tabs);
BOOL GetTextExtentPoint32(HDC dc, LPCSTR s, int len, TSize* size);
BOOL GetTextExtentPoint(HDC dc, LPCSTR s, int len, TSize* size);
// dx receives running totals, not single widths, and fit the number of characters within
// maxExtent. With characters 8 wide, "Hello" gives 8, 16, 24, 32, 40, and a maxExtent of 30 fits
// 3.
BOOL GetTextExtentExPoint(HDC dc, LPCSTR s, int len, int maxExtent, int* fit, int* dx,
                          TSize* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm);
// last is included, so widths needs last - first + 1 entries: 224 for 0x20 to 0xFF.
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths);
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, int* widths);
int GetTextFace(HDC dc, int size, LPSTR name);
BOOL GrayString(HDC dc, HBRUSH br, void* proc, LPARAM data, int len, int x, int y, int w, int h);

// ---- Fonts installed ----
// The font families a font picker offers: the platform's usual names that map
// to installed fonts, then the installed families themselves, sorted.
std::vector<String> GetFontFamilies();
// The installed family a face name is drawn with.
String GetFontSubstitute(const String& face);
// The font type bits an enumeration reports; every family here is scalable.
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
using FONTENUMPROC = int (*)(const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM);
// The callback steers the loop: a nonzero return goes on and 0 stops it. lp is handed through to
// the callback unchanged.
int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM lp);

// ---- Regions ----
HRGN CreateRectRgn(int l, int t, int r, int b);
// The caller owns the region returned here, as with the other Create calls, and gives it back with
// DeleteObject.
HRGN CreateRectRgnIndirect(const TRect* r);
HRGN CreateEllipticRgn(int l, int t, int r, int b);
HRGN CreateEllipticRgnIndirect(const TRect* r);
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
HRGN CreatePolygonRgn(const TPoint* pts, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const TPoint* pts, const int* counts, int polygons, int fillMode);
// dst must already exist, as its contents are replaced, and it may be the same handle as a or b.
// With RGN_DIFF, 0, 0, 10, 10 minus 0, 0, 10, 4 leaves 0, 4, 10, 10 and the result is
// SIMPLEREGION.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
// Reshapes an existing region in place, which saves a delete and create when one scratch region is
// reused.
BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, TRect* r);
// Right and bottom edges are outside: in a region of 0, 0, 10, 10 the point 9, 9 is in and 10, 10
// isn't.
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const TRect* r);
BOOL EqualRgn(HRGN a, HRGN b);
// The rectangles that make up the region, top to bottom, left to right.
std::vector<TRect> GetRegionRects(HRGN rgn);
