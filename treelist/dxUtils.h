// Device-context helpers shared by the grid's drawing routines, the editors'
// buttons and the popup toolbar: growing an off-screen bitmap, a dithered
// highlight, and a bitmap drawn with its transparent colour replaced by a brush.
#pragma once

#include "platform/Graphics.h"

// Counted start and end of the module: the first start makes the halftone
// brush, the matching last end deletes it.
void dxUtilsInitialize();
void dxUtilsFinalize();

// An 8 x 8 pattern brush, black where x and y are both even or both odd and
// white elsewhere; nullptr outside the module's lifetime. Never delete it.
HBRUSH HalftoneBrush();

// Grows the graphic to at least width x height; it never shrinks.
void EnsureBitmapSize(TGraphic* graphic, Integer width, Integer height);

// Shows the highlight colour on every pixel of r whose x and y have equal
// parity (in the DC's coordinates) and leaves the others as they are.
void DrawHalftoneHighlight(HDC dc, const TRect& r);

// Copies the bitmap to r's top-left corner, cut to r's size, its pixels of
// the bitmap's transparent colour replaced by the brush.
void DrawTransparentBitmap(HDC dc, HBRUSH brush, const TRect& r, TBitmap* bitmap);
