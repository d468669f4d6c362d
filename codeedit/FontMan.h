// The widths of the 256 byte values and the vertical metrics of the fonts
// measured last, so that a text's width is a sum of table entries and a hit
// test a walk over them: the graphics system is asked once per font.
#pragma once

#include "platform/Classes.h"
#include "platform/WinGdi.h"

#include <functional>

struct TFontMetricsRec {
  Integer Overhang = 0;
  Integer Ascent = 0;
  Integer Descent = 0;
};

// Fills the 256 advance widths and the metrics of a font; false when the
// graphics system refused.
using TFontMeasurer = std::function<bool(HFONT Font, Integer* Widths, TFontMetricsRec& Metrics)>;

class TFontManager : public TObject {
  DECLARE_CLASS(TFontManager, TObject)
  TFontManager();
  ~TFontManager() override;

  Integer TextWidth(HFONT Font, const char* Text, Integer Length, TFontMetricsRec* Metrics = nullptr);
  // The characters that fit into Limit pixels from the start (or the end); a
  // character counts when more than half of it fits, unless NoRounding.
  Integer HitTest(HFONT Font, const char* Text, Integer Length, Integer Limit, bool FromEnd, bool NoRounding,
                  Integer& Width);
  const TFontMetricsRec* Metrics(HFONT Font);
  // Whether the font's widths are cached.
  bool Holds(HFONT Font) const;
  // Replaces how fonts are measured (nullptr: the screen) and forgets every entry.
  TFontMeasurer SetMeasurer(TFontMeasurer Measurer);
  void Clear();

  static constexpr Integer EntryCount = 32;

private:
  struct TEntry {
    HFONT Font = nullptr;
    TFontMetricsRec Metrics;
    Integer Widths[256] = {};
  };
  TEntry* Find(HFONT Font);
  void Fill(TEntry* Entry, HFONT Font);
  void Forget(HGDIOBJ Font);
  bool MeasureOnScreen(HFONT Font, Integer* Widths, TFontMetricsRec& Metrics);

  TEntry FEntries[EntryCount];
  // Most recently used first; entries in use before the empty ones.
  TEntry* FOrder[EntryCount];
  HDC FScreen = nullptr;
  char FChars[257];
  TFontMeasurer FMeasurer;
};

// The process's cache.
TFontManager* FontManager();
Integer FontTextWidth(HFONT Font, const char* Text, Integer Length, TFontMetricsRec* Metrics = nullptr);
Integer FontTextHitTest(HFONT Font, const char* Text, Integer Length, Integer Limit, bool FromEnd, bool NoRounding,
                        Integer& Width);
const TFontMetricsRec* FontMetrics(HFONT Font);
