/*
 * Answers text widths, hit tests and metrics from a table of at most 32 measured fonts. Each query
 * goes through Find, which searches FOrder, calls Fill when the font is not there, and moves the
 * entry to the front. FOrder points into FEntries and must hold every entry exactly once, those in
 * use first. Forget, called back when a font handle is deleted, keeps that order by moving the
 * emptied entry to the end. The free functions at the end forward to one shared manager.
 */
#include "codeedit/FontMan.h"

#include "platform/SysUtils.h"
#include "platform/WinApi.h"

#include <algorithm>

IMPLEMENT_CLASS(TFontManager, p) {}

TFontManager::TFontManager() {
  for (Integer i = 0; i < EntryCount; i++) FOrder[i] = &FEntries[i];
  for (Integer i = 0; i < 256; i++) FChars[i] = static_cast<char>(i);
  FChars[256] = 0;
}

TFontManager::~TFontManager() {
  // The callbacks registered by Fill capture this, so they have to go before the manager does.
  RemoveDeleteNotify(nullptr, this);
  if (FScreen) ReleaseDC(nullptr, FScreen);
}

// Hands back the former measurer, so a caller can restore it later. The cache is cleared because
// widths from two measurers must not stand side by side.
TFontMeasurer TFontManager::SetMeasurer(TFontMeasurer Measurer) {
  TFontMeasurer old = FMeasurer;
  FMeasurer = std::move(Measurer);
  Clear();
  return old;
}

void TFontManager::Clear() {
  RemoveDeleteNotify(nullptr, this);
  for (TEntry& e : FEntries) e = TEntry();
  for (Integer i = 0; i < EntryCount; i++) FOrder[i] = &FEntries[i];
}

// Measures into local variables first, so a refusal leaves the caller's Widths and Metrics
// untouched. The screen DC is fetched at the first call and kept until the destructor.
bool TFontManager::MeasureOnScreen(HFONT Font, Integer* Widths, TFontMetricsRec& Metrics) {
  if (!FScreen) FScreen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(FScreen, Font);
  int widths[256];
  TEXTMETRIC tm{};
  bool ok = GetCharWidth32(FScreen, 0, 255, widths) && GetTextMetrics(FScreen, &tm);
  // The font must not stay selected in the kept DC, since its owner may delete it at any time.
  SelectObject(FScreen, old);
  if (!ok) return false;
  std::copy(widths, widths + 256, Widths);
  Metrics = TFontMetricsRec{tm.tmOverhang, tm.tmAscent, tm.tmDescent};
  return true;
}

void TFontManager::Fill(TEntry* Entry, HFONT Font) {
  // The entry is about to serve another font. This must precede the reset below, which clears the
  // handle that the notification is found by.
  if (Entry->Font) RemoveDeleteNotify(Entry->Font, this);
  // A failed fill leaves the entry empty rather than half filled.
  *Entry = TEntry();
  Integer widths[256];
  TFontMetricsRec metrics;
  bool ok = FMeasurer ? FMeasurer(Font, widths, metrics) : MeasureOnScreen(Font, widths, metrics);
  if (!ok) RaiseLastOSError();
  std::copy(widths, widths + 256, Entry->Widths);
  Entry->Metrics = metrics;
  Entry->Font = Font;
  // A handle the platform gives again to another font must not find these widths.
  AddDeleteNotify(Font, this, [this](HGDIOBJ Obj) { Forget(Obj); });
}

// The entries behind the freed one move up: with A, B, C in use, forgetting B leaves A, C and then
// the empty ones.
void TFontManager::Forget(HGDIOBJ Font) {
  for (Integer p = 0; p < EntryCount; p++) {
    TEntry* e = FOrder[p];
    if (e->Font != Font) continue;
    *e = TEntry();
    // Empty entries go to the end, where the search stops.
    std::rotate(FOrder + p, FOrder + p + 1, FOrder + EntryCount);
    return;
  }
}

TFontManager::TEntry* TFontManager::Find(HFONT Font) {
  // The search stops at the first empty entry: none in use follows one.
  Integer p = 0;
  while (p < EntryCount - 1 && FOrder[p]->Font && FOrder[p]->Font != Font) p++;
  // With all 32 entries in use and a new font asked for, p has stopped at 31, the entry used
  // longest ago, and that one is refilled.
  TEntry* e = FOrder[p];
  // An empty entry or the least recently used one; a failed fill leaves it empty where it is.
  if (e->Font != Font) Fill(e, Font);
  // Moves entry p to the front and the ones before it back by one: A, B, C becomes C, A, B when C
  // was asked for.
  std::rotate(FOrder, FOrder + p, FOrder + p + 1);
  return e;
}

Integer TFontManager::TextWidth(HFONT Font, const char* Text, Integer Length, TFontMetricsRec* Metrics) {
  TEntry* e = Find(Font);
  Integer w = 0;
  // The cast keeps bytes from 128 up inside the table; as a signed char, 0xE9 would index it at
  // -23. Overhang is not part of the sum, but the caller can get it through Metrics.
  for (Integer i = 0; i < Length; i++) w += e->Widths[static_cast<unsigned char>(Text[i])];
  if (Metrics) *Metrics = e->Metrics;
  return w;
}

Integer TFontManager::HitTest(HFONT Font, const char* Text, Integer Length, Integer Limit, bool FromEnd,
                              bool NoRounding, Integer& Width) {
  Width = 0;
  if (Length <= 0) return 0;
  TEntry* e = Find(Font);
  Integer sum = 0;
  for (Integer n = 0; n < Length; n++) {
    Integer w = e->Widths[static_cast<unsigned char>(Text[FromEnd ? Length - 1 - n : n])];
    // The first character that does not fit whole decides. With widths of 10 and a Limit of 25,
    // two fit and 5 pixels remain, not more than half, so the result is 2 with Width 20. A Limit
    // of 26 leaves 6 and gives 3 with Width 30: rounding up can put Width past Limit.
    if (sum + w > Limit) {
      Width = sum;
      if (NoRounding || Limit - sum <= w / 2) return n;
      Width = sum + w;
      return n + 1;
    }
    sum += w;
  }
  Width = sum;
  return Length;
}

// The pointer leads into the cache entry, so its values change once the entry is cleared or
// refilled for another font. Copy them to keep them.
const TFontMetricsRec* TFontManager::Metrics(HFONT Font) { return &Find(Font)->Metrics; }

// Neither measures nor changes the order of use. A null Font is refused because empty entries
// carry null too.
bool TFontManager::Holds(HFONT Font) const {
  for (const TEntry& e : FEntries)
    if (Font && e.Font == Font) return true;
  return false;
}

// Made at the first call and not deleted, so it can still be used while static objects are
// destroyed at exit.
TFontManager* FontManager() {
  static TFontManager* manager = new TFontManager;
  return manager;
}

Integer FontTextWidth(HFONT Font, const char* Text, Integer Length, TFontMetricsRec* Metrics) {
  return FontManager()->TextWidth(Font, Text, Length, Metrics);
}

Integer FontTextHitTest(HFONT Font, const char* Text, Integer Length, Integer Limit, bool FromEnd, bool NoRounding,
                        Integer& Width) {
  return FontManager()->HitTest(Font, Text, Length, Limit, FromEnd, NoRounding, Width);
}

const TFontMetricsRec* FontMetrics(HFONT Font) { return FontManager()->Metrics(Font); }
