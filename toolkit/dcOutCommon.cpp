#include "toolkit/dcOutCommon.h"

#include <algorithm>
#include <cstdlib>

#include "platform/WinGdi.h"

void GradientFill(HDC DC, Integer Width, Integer Height, TColor BeginColor, TColor EndColor, bool Vertical) {
  const Integer length = Vertical ? Height : Width;
  if (length <= 0) return;
  const COLORREF b = COLORREF(ColorToRGB(BeginColor));
  const COLORREF e = COLORREF(ColorToRGB(EndColor));
  const int r0 = GetRValue(b), g0 = GetGValue(b), b0 = GetBValue(b);
  const int dR = int(GetRValue(e)) - r0, dG = int(GetGValue(e)) - g0, dB = int(GetBValue(e)) - b0;
  const int bands = MaxOf3(std::abs(dR), std::abs(dG), std::abs(dB)) + 1;
  const int size = length / bands + 1;
  TRect band = Vertical ? TRect{0, 0, Width, size} : TRect{0, 0, size, Height};
  // The bands end at the area: past it (the last bands of a steep gradient) nothing is painted,
  // whatever the device context would let through.
  const TRect area{0, 0, Width, Height};
  for (int i = 0; i < bands && (Vertical ? band.Top : band.Left) < length; ++i) {
    // C++ division truncates toward zero, as the rule asks; the sum wraps at 256.
    auto part = [&](int begin, int d) { return BYTE((begin + (Int64(i) * size * d) / length) & 0xFF); };
    HBRUSH brush = CreateSolidBrush(RGB(part(r0, dR), part(g0, dG), part(b0, dB)));
    TRect inside;
    IntersectRect(&inside, &band, &area);
    FillRect(DC, &inside, brush);
    DeleteObject(brush);
    if (Vertical) OffsetRect(&band, 0, size);
    else OffsetRect(&band, size, 0);
  }
}

void CenterRectHorz(TRect& R, const TRect& Bounds) {
  const Integer w = R.Width();
  R.Left = (Bounds.Left + Bounds.Right - w) / 2;
  R.Right = R.Left + w;
}

Integer MaxOf3(Integer A, Integer B, Integer C) { return std::max(A, std::max(B, C)); }

void RaiseError(const String& Message) { throw Exception(Message); }

void RaiseErrorFmt(const String& Fmt, const std::vector<TVarRec>& Args) { throw Exception(Format(Fmt, Args)); }
