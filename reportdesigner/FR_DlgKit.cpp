/*
 * Turns 16 x 16 character art into bitmaps and helps dialogs with combo boxes and owner-drawn
 * lists. Each art character passes through frArtColor onto a bitmap prefilled with olive, the
 * colour that later counts as transparent. List pictures are built on first request and kept in
 * one shared map, from which frDrawListItem can be given its picture.
 */
#include "reportdesigner/FR_DlgKit.h"

#include <algorithm>
#include <map>

#include "platform/WinControls.h"

// Without a window handle both offsets stay 0, so Text goes in front of the existing text. With
// "abcdef", a selection from 2 to 4 and Text "X", the result is "abXef" and the caret lands at 3.
void frReplaceComboSelection(TComboBox* C, const String& Text) {
  DWORD Start = 0, End = 0;
  String S = C->Text();
  if (C->HandleAllocated()) SendMessage(C->Handle(), CB_GETEDITSEL, WPARAM(&Start), LPARAM(&End));
  // Start is limited first because it is the lower bound for End; together they keep both substr
  // calls within S.
  Start = std::min<DWORD>(Start, DWORD(S.size()));
  End = std::clamp<DWORD>(End, Start, DWORD(S.size()));
  C->SetText(S.substr(0, Start) + Text + S.substr(End));
  if (C->HandleAllocated()) {
    // SetText replaces the whole text, so the caret is placed afterwards. Equal start and end
    // values leave nothing selected.
    DWORD Caret = Start + DWORD(Text.size());
    SendMessage(C->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(Caret, Caret));
  }
}

// Case matters: 'R' is maroon while 'r' is red. An unlisted character turns olive just as '.'
// does, so a typing slip in the art shows up as a hole.
TColor frArtColor(char C) {
  switch (C) {
    case 'K': return clBlack;
    case 'W': return clWhite;
    case 'D': return clGray;
    case 'S': return clSilver;
    case 'N': return clNavy;
    case 'B': return clBlue;
    case 'R': return clMaroon;
    case 'r': return clRed;
    case 'Y': return clYellow;
    case 'y': return TColor(RGB(200, 160, 40));
    case 'G': return clGreen;
    case 'T': return clTeal;
    default: return clOlive;
  }
}

// The caller owns the returned bitmap; frArtBitmap puts it in a unique_ptr at once.
TBitmap* frNewGlyph() {
  auto* B = new TBitmap;
  B->SetSize(16, 16);
  B->Canvas()->Brush()->SetColor(clOlive);
  B->Canvas()->FillRect(TRect{0, 0, 16, 16});
  return B;
}

std::unique_ptr<TBitmap> frArtBitmap(TArt& Rows, TColor Red) {
  std::unique_ptr<TBitmap> G(frNewGlyph());
  // A row shorter than 16 characters stops at its terminating zero, and the rest of that row keeps
  // the olive fill. There must still be 16 rows.
  for (Integer Y = 0; Y < 16; ++Y)
    for (Integer X = 0; X < 16 && Rows[Y][X]; ++X)
      G->Canvas()->SetPixels(X, Y, Rows[Y][X] == 'r' ? Red : frArtColor(Rows[Y][X]));
  return G;
}

namespace {
// clang-format off
TArt DatasetArt = {
  "................", "....KKKKKKKK....", "..KKSSSSSSSSKK..", ".KSSWWWWWWWWSSK.",
  ".KKSSSSSSSSSSKK.", ".KWKKSSSSSSKKWK.", ".KWWWKKKKKKWWWK.", ".KKWWWWWWWWWWKK.",
  ".KWKKWWWWWWKKWK.", ".KWWWKKKKKKWWWK.", ".KKWWWWWWWWWWKK.", ".KWKKWWWWWWKKWK.",
  ".KWWWKKKKKKWWWK.", "..KKWWWWWWWWKK..", "....KKKKKKKK....", "................"};
TArt FieldArt = {
  "................", "................", "................", "..KKKKKKKKKKKK..",
  "..KWWWWWWWWWWK..", "..KWNNNNNNNNWK..", "..KWWWWWWWWWWK..", "..KKKKKKKKKKKK..",
  "................", "................", "................", "................",
  "................", "................", "................", "................"};
// The same outline as FieldArt, with silver in place of white and gray in place of navy.
TArt HiddenFieldArt = {
  "................", "................", "................", "..KKKKKKKKKKKK..",
  "..KSSSSSSSSSSK..", "..KSDDDDDDDDSK..", "..KSSSSSSSSSSK..", "..KKKKKKKKKKKK..",
  "................", "................", "................", "................",
  "................", "................", "................", "................"};
TArt CategoryArt = {
  "................", "................", "..KKKKK.........", ".KYyYyYK........",
  ".KyYyYyKKKKKKKK.", ".KYyYyYyYyYyYyK.", ".KyYyYyYyYyYyYK.", ".KYyYyYyYyYyYyK.",
  ".KyYyYyYyYyYyYK.", ".KYyYyYyYyYyYyK.", ".KyYyYyYyYyYyYK.", ".KYyYyYyYyYyYyK.",
  ".KKKKKKKKKKKKKK.", "................", "................", "................"};
TArt VariableArt = {
  "................", "................", "................", "................",
  "...BB.....BB....", "...BB.....BB....", "....BB...BB.....", "....BB...BB.....",
  ".....BB.BB......", ".....BB.BB......", "......BBB.......", "......BBB.......",
  ".......B........", "................", "................", "................"};
TArt DataSourceArt = {
  "................", "....KKKKKKKK....", "..KKTTTTTTTTKK..", ".KTTWWWWWWWWTTK.",
  ".KKTTTTTTTTTTKK.", ".KTKKTTTTTTKKTK.", ".KTTTKKKKKKTTTK.", ".KKTTTTTTTTTTKK.",
  ".KTKKTTTTTTKKTK.", ".KTTTKKKKKKTTTK.", ".KKTTTTTTTTTTKK.", ".KTKKTTTTTTKKTK.",
  ".KTTTKKKKKKTTTK.", "..KKTTTTTTTTKK..", "....KKKKKKKK....", "................"};
TArt SystemArt = {
  "................", "................", "..KKKKKKKKKKKK..", "..KSSSSSSSSSSK..",
  "..KSNNNNNNNNSK..", "..KSNTTTTTTNSK..", "..KSNTTTTTTNSK..", "..KSNTTTTTTNSK..",
  "..KSNNNNNNNNSK..", "..KSSSSSSSSSSK..", "..KKKKKKKKKKKK..", ".....KSSSK......",
  "...KKKKKKKKK....", "...KSSSSSSSK....", "...KKKKKKKKK....", "................"};
TArt FolderArt = {
  "................", "................", "..KKKKK.........", ".KWWWWWK........",
  ".KWYYYYKKKKKKKK.", ".KWYYYYYYYYYYYK.", ".KWYYYYYYYYYYYK.", ".KWYYYYYYYYYYYK.",
  ".KWYYYYYYYYYYYK.", ".KWYYYYYYYYYYYK.", ".KWYYYYYYYYYYYK.", ".KWYYYYYYYYYYYK.",
  ".KKKKKKKKKKKKKK.", "................", "................", "................"};
// clang-format on
}  // namespace

// The map keeps ownership, so callers must not delete the bitmap, and changing it changes the
// picture for every later user.
TBitmap* frListPicture(TfrListPicture Kind) {
  // Made once for the program's run.
  static std::map<TfrListPicture, std::unique_ptr<TBitmap>> Made;
  // The lookup adds an empty pointer for a new Kind. B is a reference, so assigning to it fills
  // the map entry itself.
  std::unique_ptr<TBitmap>& B = Made[Kind];
  if (!B) {
    // Kind is used as the index, so this order must follow TfrListPicture: lpCategory is 3 and
    // picks CategoryArt. A new picture needs its place in both.
    TArt* Arts[] = {&DatasetArt, &FieldArt, &HiddenFieldArt, &CategoryArt,
                    &VariableArt, &DataSourceArt, &SystemArt, &FolderArt};
    B = frArtBitmap(*Arts[Kind]);
    B->SetTransparent(true);
    B->SetTransparentColor(clOlive);
  }
  return B.get();
}

// Uses the brush and font already set on C. The fill comes first because it would cover the
// picture and text. A 16-pixel picture ends at left + 18, two pixels before the text.
void frDrawListItem(TCanvas* C, const TRect& R, TBitmap* Picture, const String& Text) {
  C->FillRect(R);
  if (Picture) C->Draw(R.Left + 2, R.Top, Picture);
  C->TextOut(R.Left + 20, R.Top + 1, Text);
}
