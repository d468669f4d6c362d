// The editor unit's start and end.
#include "treelist/dxExEdtr.h"

#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"

#include <map>

namespace {

// Holds the cursor registration, time constants and texts that the extra editors share. The first
// dxExEdtrInitialize fills them and the last matching dxExEdtrFinalize clears them, with
// gExEdtrRefs counting the holders in between. The accessors only read, so each start needs its
// own end.
Integer gExEdtrRefs = 0;
TdxExEdtrUnit gExEdtr;
std::map<Integer, String> gTexts;

constexpr Integer kFirstText = 38905, kLastText = 38926;

}  // namespace

void dxExEdtrInitialize() {
  if (gExEdtrRefs++ > 0) return;
  if (!Screen) InitApplication();
  Screen->SetCursors(crdxHandPoint, LoadCursor(HInstance, "DX_HANDPOINT"));
  gExEdtr.OneSecond = EncodeTime(0, 0, 1, 0);
  gExEdtr.OneMinute = EncodeTime(0, 1, 0, 0);
  gExEdtr.OneHour = EncodeTime(1, 0, 0, 0);
  gExEdtr.MinTime = EncodeTime(0, 0, 0, 0);
  gExEdtr.MaxTime = EncodeTime(23, 59, 59, 0);
  for (Integer id = kFirstText; id <= kLastText; id++) gTexts[id] = LoadStr(id);
}

void dxExEdtrFinalize() {
  // A surplus call at zero returns before the decrement, so the count cannot go negative and the
  // next start still loads everything.
  if (gExEdtrRefs == 0 || --gExEdtrRefs > 0) return;
  // The platform keeps the loaded cursor; the screen forgets it.
  if (Screen) Screen->SetCursors(crdxHandPoint, nullptr);
  gTexts.clear();
  gExEdtr = TdxExEdtrUnit();
}

const TdxExEdtrUnit& dxExEdtrUnit() { return gExEdtr; }

String dxExEdtrText(Integer id) {
  auto it = gTexts.find(id);
  return it == gTexts.end() ? String() : it->second;
}
