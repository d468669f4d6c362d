// Basic types of the window system: handles, geometry, colours.
#pragma once

#include <cstdint>

#include "platform/System.h"

using BOOL = bool;
// BOOL is the C++ bool here, not an int, so any nonzero value becomes true and comparing with TRUE
// works. It can't carry a third result such as -1, which would turn into TRUE.
inline constexpr BOOL TRUE = true;
inline constexpr BOOL FALSE = false;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using SHORT = std::int16_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t;
using LPCSTR = const char*;
using LPSTR = char*;

// Handles are opaque; the GDI object kinds share one type so that the result of
// SelectObject can be kept without a cast.
using HANDLE = void*;
using HGDIOBJ = void*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;
using HINSTANCE = void*;
using HMODULE = void*;
using HMENU = void*;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HWND = struct HWND__*;
using HDC = struct HDC__*;
using HHOOK = struct HHOOK__*;

struct TPoint {
  LONG X = 0;
  LONG Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  LONG cx = 0;
  LONG cy = 0;
  bool operator==(const TSize&) const = default;
};

// Right and Bottom lie just outside the area, so {10, 20, 30, 25} is 20 wide and 5 high. Nothing
// orders the edges: a rectangle with Right below Left has a negative width.
struct TRect {
  LONG Left = 0;
  LONG Top = 0;
  LONG Right = 0;
  LONG Bottom = 0;
  LONG Width() const { return Right - Left; }
  LONG Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
  bool operator==(const TRect&) const = default;
};

using POINT = TPoint;
using SIZE = TSize;
using RECT = TRect;
using PPoint = TPoint*;
using PRect = TRect*;

inline TPoint Point(LONG x, LONG y) { return {x, y}; }
inline TRect Rect(LONG l, LONG t, LONG r, LONG b) { return {l, t, r, b}; }
// Takes a size where Rect takes the far corner: Bounds(10, 20, 5, 5) gives {10, 20, 15, 25}.
inline TRect Bounds(LONG l, LONG t, LONG w, LONG h) { return {l, t, l + w, t + h}; }

inline constexpr WORD LOWORD(std::uintptr_t v) { return WORD(v & 0xFFFF); }
// Reads bits 16 to 31 only; on a 64-bit build the upper half of the value is dropped.
inline constexpr WORD HIWORD(std::uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
inline constexpr BYTE LOBYTE(std::uintptr_t v) { return BYTE(v & 0xFF); }
inline constexpr BYTE HIBYTE(std::uintptr_t v) { return BYTE((v >> 8) & 0xFF); }
inline constexpr LONG MAKELONG(WORD lo, WORD hi) { return LONG(DWORD(lo) | (DWORD(hi) << 16)); }
// The step through DWORD stops sign extension on 64-bit builds: a high word of 0x8000 gives
// 0x80000000, not 0xFFFFFFFF80000000.
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return WPARAM(DWORD(MAKELONG(lo, hi))); }
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return LPARAM(DWORD(MAKELONG(lo, hi))); }
// Signed coordinates packed in an LPARAM.
inline constexpr int GET_X_LPARAM(LPARAM lp) { return int(SHORT(LOWORD(std::uintptr_t(lp)))); }
// The cast to SHORT restores the sign, so 0xFFFB reads as -5, as happens left of or above the
// origin.
inline constexpr int GET_Y_LPARAM(LPARAM lp) { return int(SHORT(HIWORD(std::uintptr_t(lp)))); }
// Keeps the low 16 bits of each coordinate, so only -32768 to 32767 survive the round trip; 40000
// comes back as -25536.
inline constexpr LPARAM PointToLParam(TPoint p) { return MAKELPARAM(WORD(p.X), WORD(p.Y)); }

// Red is the lowest byte: RGB(0x10, 0x20, 0x30) is 0x00302010. The top byte stays zero, so no
// result equals the CLR_ markers below.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
// Same value as CLR_NONE, so only the context tells them apart. Check for markers before splitting
// a colour, since CLR_DEFAULT would read as black.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;
