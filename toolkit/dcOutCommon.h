// Drawing and error helpers shared by the side bar, list backgrounds and hints.
#pragma once

#include <vector>

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

// The version tag every toolkit control publishes; information only.
using TDCVersion = String;
inline constexpr const char* DCVersionText = "3.51";

// Fills (0, 0, Width, Height) of DC with bands running from BeginColor to
// EndColor, down the height when Vertical, else across the width. One band per
// step of the largest colour difference; bands past the area are clipped.
void GradientFill(HDC DC, Integer Width, Integer Height, TColor BeginColor, TColor EndColor, bool Vertical);

// Moves R horizontally, keeping its width, to the middle of Bounds.
void CenterRectHorz(TRect& R, const TRect& Bounds);

Integer MaxOf3(Integer A, Integer B, Integer C);

// Side-bar errors are plain exceptions.
[[noreturn]] void RaiseError(const String& Message);
[[noreturn]] void RaiseErrorFmt(const String& Fmt, const std::vector<TVarRec>& Args);
