// The designer window's controls: menus, the six toolbars with their glyphs,
// the popups, and the texts from the string table.
#include "reportdesigner/FR_Desgn.h"

#include <functional>
#include <memory>

#include "platform/Forms.h"
#include "platform/Resources.h"
#include "report/FR_Utils.h"
#include "reportdesigner/FR_About.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {


// clang-format off
TArt NewArt = {
  "................", "..KKKKKKKK......", "..KWWWWWWKK.....", "..KWWWWWWKWK....",
  "..KWWWWWWKKKK...", "..KWWWWWWWWWK...", "..KWWWWWWWWWK...", "..KWWWWWWWWWK...",
  "..KWWWWWWWWWK...", "..KWWWWWWWWWK...", "..KWWWWWWWWWK...", "..KWWWWWWWWWK...",
  "..KWWWWWWWWWK...", "..KWWWWWWWWWK...", "..KKKKKKKKKKK...", "................"};
// Sixteen strings of sixteen characters, one character per pixel, like the other drawings in this
// group. SetArt hands the table to frArtBitmap, so a redrawn glyph has to keep the 16 by 16 shape.
TArt OpenArt = {
  "................", "................", "..........KKK...", ".........K...K.K",
  "..............KK", ".KKK.........KKK", "KYWYKKKKKKK.....", "KWYWYWYWYWK.....",
  "KYWYWYWYWYK.....", "KWYWYKKKKKKKKKK.", "KYWYKyyyyyyyyyK.", "KWYKyyyyyyyyyK..",
  "KYKyyyyyyyyyK...", "KKyyyyyyyyyK....", "KKKKKKKKKKK.....", "................"};
TArt SaveArt = {
  "................", ".KKKKKKKKKKKKKK.", ".KNKWWWWWWWWKNK.", ".KNKWWWWWWWWKNK.",
  ".KNKWWWWWWWWKNK.", ".KNKWWWWWWWWKNK.", ".KNNKKKKKKKKNNK.", ".KNNNNNNNNNNNNK.",
  ".KNNKKKKKKKKNNK.", ".KNNKSSSKKSSKNK.", ".KNNKSSSKKSSKNK.", ".KNNKSSSKKSSKNK.",
  "..KNKKKKKKKKKNK.", "...KKKKKKKKKKKK.", "................", "................"};
TArt PreviewArt = {
  "................", ".KKKKKKKK.......", ".KWWWWWWKK......", ".KWKKKKWKWK.....",
  ".KWWWWWWKKKK....", ".KWKKKKKKWWK....", ".KWWWWWKKKKK....", ".KWKKKKSYWSK....",
  ".KWWWWKYWSWYK...", ".KWKKKKSWSWSK...", ".KWWWWKYSWSYK...", ".KKKKKKKKKKKKK..",
  "..........KKKK..", "...........KKKK.", "............KKK.", "................"};
TArt CutArt = {
  "................", "....K.....K.....", "....K.....K.....", "....K.....K.....",
  "....KK...KK.....", ".....K...K......", ".....KK.KK......", "......KKK.......",
  ".......K........", "......NKN.......", "....NNN.NNN.....", "...N..N.N..N....",
  "...N..N.N..N....", "...N..N.N..N....", "....NN...NN.....", "................"};
TArt CopyArt = {
  "................", "KKKKKK..........", "KWWWWKK.........", "KWKKWKWK........",
  "KWWWWKKKKKKK....", "KWKKKKWWWWKK....", "KWWWWKWKKWKWK...", "KWKKKKWWWWKKKK..",
  "KWWWWKWKKKKKWK..", "KKKKKKWWWWWWWK..", ".....KWKKKKKWK..", ".....KWWWWWWWK..",
  ".....KWKKKKKWK..", ".....KWWWWWWWK..", ".....KKKKKKKKK..", "................"};
TArt PasteArt = {
  "................", ".....KKKK.......", "..KKKKSSKKKK....", ".KyyKSKKSKyyK...",
  ".KyKSSSSSSKyK...", ".KyKKKKKKKKyK...", ".KyyyyyyyyyyK...", ".KyyyyKKKKKKKK..",
  ".KyyyyKWWWWWKWK.", ".KyyyyKWKKKWKKK.", ".KyyyyKWWWWWWWK.", ".KyyyyKWKKKKKWK.",
  ".KyyyyKWWWWWWWK.", ".KKKKKKWKKKKKWK.", "......KWWWWWWWK.", "......KKKKKKKKK."};
// RedoArt is this drawing mirrored left to right, row by row. A change to one needs the same
// change, reversed, in the other to keep the pair matching.
TArt UndoArt = {
  "................", "................", "................", "....N...........",
  "...NN...........", "..NNNNNNNNN.....", ".NNNNNNNNNNN....", "..NN.......NN...",
  "...N........N...", "............N...", "............N...", "...........N....",
  "..........N.....", "........NN......", "................", "................"};
TArt RedoArt = {
  "................", "................", "................", "...........N....",
  "...........NN...", ".....NNNNNNNNN..", "....NNNNNNNNNNN.", "...NN.......NN..",
  "...N........N...", "...N............", "...N............", "....N...........",
  ".....N..........", "......NN........", "................", "................"};
// The two overlapping squares sit in the same places here and in BackArt; only their letters are
// exchanged, so the N-filled square lies on top here and underneath there.
TArt FrontArt = {
  "................", ".DDDDDDDDD......", ".DWWWWWWWD......", ".DWWWWWWWD......",
  ".DWWWKKKKKKKKK..", ".DWWWKNNNNNNNK..", ".DWWWKNNNNNNNK..", ".DWWWKNNNNNNNK..",
  ".DDDDKNNNNNNNK..", ".....KNNNNNNNK..", ".....KNNNNNNNK..", ".....KKKKKKKKK..",
  "................", "................", "................", "................"};
TArt BackArt = {
  "................", ".KKKKKKKKK......", ".KNNNNNNNK......", ".KNNNNNNNK......",
  ".KNNNDDDDDDDDD..", ".KNNNDWWWWWWWD..", ".KNNNDWWWWWWWD..", ".KNNNDWWWWWWWD..",
  ".KKKKDWWWWWWWD..", ".....DWWWWWWWD..", ".....DWWWWWWWD..", ".....DDDDDDDDD..",
  "................", "................", "................", "................"};
TArt SelAllArt = {
  "................", ".K.K.K.K.K.K.K..", "................", ".K.KKKKK.....K..",
  "...KWWWK........", ".K.KWWWK.....K..", "...KKKKK........", ".K........KKKK..",
  ".........KWWWK..", ".K.KKKK..KWWWK..", "...KWWK..KKKKK..", ".K.KKKK......K..",
  "................", ".K.K.K.K.K.K.K..", "................", "................"};
TArt AddPageArt = {
  "................", ".KKKKKKKK.......", ".KWWWWWWKK......", ".KWWWWWWKWK.....",
  ".KWWWWWWKKKK....", ".KWWWWWWWWWK....", ".KWWWWWWWWWK....", ".KWWWWWWWWWK....",
  ".KWWWWWWWWGG....", ".KWWWWWWWWGG....", ".KWWWWWWGGGGGG..", ".KWWWWWWGGGGGG..",
  ".KWWWWWWWWGG....", ".KKKKKKKKKGG....", "................", "................"};
// Rows 0 to 7 are the same page outline as in AddPageArt. The difference starts at row 8, where
// the cross replaces the plus sign.
TArt RemovePageArt = {
  "................", ".KKKKKKKK.......", ".KWWWWWWKK......", ".KWWWWWWKWK.....",
  ".KWWWWWWKKKK....", ".KWWWWWWWWWK....", ".KWWWWWWWWWK....", ".KWWWWWWWWWK....",
  ".KWWWWWWrr..rr..", ".KWWWWWWWrrrr...", ".KWWWWWWWWrr....", ".KWWWWWWWrrrr...",
  ".KWWWWWWrr..rr..", ".KKKKKKKKKKK....", "................", "................"};
TArt PageOptionsArt = {
  "................", ".KKKKKKKK.......", ".KWWWWWWKK......", ".KWDDDDWKWK.....",
  ".KWWWWWWKKKK....", ".KWDDDDDDDWK....", ".KWWWWWWWWWK....", ".KWDDDDDDDWK....",
  ".KWWWWWWWWWK....", ".KWDDDDDDDWK....", ".KWWWWWWWWWK....", ".KWDDDDDDDWK....",
  ".KWWWWWWWWWK....", ".KKKKKKKKKKK....", "................", "................"};
TArt DialogArt = {
  "................", "................", ".KKKKKKKKKKKKKK.", ".KNNNNNNNNNNNNK.",
  ".KNNNNNNNNNNNNK.", ".KSSSSSSSSSSSSK.", ".KSWWWWWWWWWWSK.", ".KSWDDDDDDDDWSK.",
  ".KSWWWWWWWWWWSK.", ".KSSSSSSSSSSSSK.", ".KSSSSKKKKKSSSK.", ".KSSSSKSSSKSSSK.",
  ".KSSSSKKKKKSSSK.", ".KSSSSSSSSSSSSK.", ".KKKKKKKKKKKKKK.", "................"};
TArt GridArt = {
  "................", ".K...K...K...K..", "................", "................",
  "................", ".K...K...K...K..", "................", "................",
  "................", ".K...K...K...K..", "................", "................",
  "................", ".K...K...K...K..", "................", "................"};
// The dots are those of GridArt, four pixels apart. The box begins at column 5 and row 5, exactly
// on a dot, which is what tells this glyph from the plain grid.
TArt GridAlignArt = {
  "................", ".K...K...K...K..", "................", "................",
  "................", ".K...NNNNNNNNK..", ".....NWWWWWWN...", ".....NWWWWWWN...",
  ".....NWWWWWWN...", ".K...NNNNNNNNK..", "................", "................",
  "................", ".K...K...K...K..", "................", "................"};
TArt FitGridArt = {
  "................", ".K...K...K...K..", "................", "..NNNNN.........",
  "..NWWWN.........", ".KNNNNNK...K...K", "................", "....rr..........",
  ".....rr.........", ".K....rrNNNNNK..", ".....rrNWWWWN...", "....rr.NWWWWN...",
  "........WWWWN...", ".K...KNNNNNNNK..", "................", "................"};
TArt HelpArt = {
  "................", "K...............", "KK..............", "KWK.............",
  "KWWK......NNNN..", "KWWWK....NN..NN.", "KWWWWK...NN..NN.", "KWWWWWK......NN.",
  "KWWKKKKK....NN..", "KWK........NN...", "KK.........NN...", "K...............",
  "...........NN...", "...........NN...", "................", "................"};
TArt ExitArt = {
  "................", "....KKKKKKKK....", "....KyyyyyyK....", "....KyyyyyyK....",
  "....KyyyyyyK....", "....KyyyyyyK....", "....KyyyyyyK....", "....KyyyyKyK....",
  "....KyyyyyyK....", "....KyyyyyyK....", "....KyyyyyyK....", "....KyyyyyyK....",
  "....KyyyyyyK....", "....KKKKKKKK....", "................", "................"};
TArt BoldArt = {
  "................", "................", "...KKKKKKK......", "....KKK..KK.....",
  "....KKK..KKK....", "....KKK..KKK....", "....KKK..KK.....", "....KKKKKK......",
  "....KKK..KKK....", "....KKK...KKK...", "....KKK...KKK...", "....KKK...KKK...",
  "....KKK..KKK....", "...KKKKKKKK.....", "................", "................"};
TArt ItalicArt = {
  "................", "................", ".......KKKKK....", ".........KK.....",
  ".........KK.....", "........KK......", "........KK......", ".......KK.......",
  ".......KK.......", "......KK........", "......KK........", ".....KK.........",
  ".....KK.........", "....KKKKK.......", "................", "................"};
TArt UnderlineArt = {
  "................", "................", "...KKK...KKK....", "....K.....K.....",
  "....K.....K.....", "....K.....K.....", "....K.....K.....", "....K.....K.....",
  "....K.....K.....", "....K.....K.....", ".....K...K......", "......KKK.......",
  "................", "...KKKKKKKKK....", "................", "................"};
TArt RotateArt = {
  "................", "................", "................", "..KKKKKKKKKKK...",
  "..K....K........", "..K....K........", "..K....K........", "..KKKKKKKKKKK...",
  "................", "................", "....NNNNN.......", "...N.....N......",
  "...N.....N......", "..NNN...NNN.....", "...N.....N......", "................"};
// The r bar in rows 13 to 15 is the part that frColorGlyph recolours, here as well as in
// FillColorArt and FrameColorArt. Keep it in those rows: frColorGlyph paints over row 13 by number
// when there is no colour.
TArt FontColorArt = {
  "................", "......KK........", ".....KKKK.......", ".....KKKK.......",
  "....KK..KK......", "....KK..KK......", "...KKKKKKKK.....", "...KK....KK.....",
  "..KK......KK....", "..KK......KK....", ".KKKK....KKKK...", "................",
  "................", ".rrrrrrrrrrrrrr.", ".rrrrrrrrrrrrrr.", ".rrrrrrrrrrrrrr."};
TArt HighlightArt = {
  "................", ".KKKKKKKKKKKKK..", ".KYYYYYYYYYYYK..", ".KYKKKKKKKKKYK..",
  ".KYYYYYYYYYYYK..", ".KKKKKKKKKKKKK..", ".KWWWWWWWWWWWK..", ".KWKKKKKKKKKWK..",
  ".KWWWWWWWWWWWK..", ".KKKKKKKKKKKKK..", ".KYYYYYYYYYYYK..", ".KYKKKKKKKKKYK..",
  ".KYYYYYYYYYYYK..", ".KKKKKKKKKKKKK..", "................", "................"};
TArt FillColorArt = {
  "................", "......K.........", ".....KWK........", "....KWWWK.......",
  "...KWWWWWK......", "..KWWWWWWWKD....", "...KWWWWWKDDD...", "....KWWWKDDDD...",
  ".....KWK..DDD...", "......K....D....", "................", "................",
  "................", ".rrrrrrrrrrrrrr.", ".rrrrrrrrrrrrrr.", ".rrrrrrrrrrrrrr."};
TArt FrameColorArt = {
  "................", "..........KK....", ".........KWWK...", "........KWWK....",
  ".......KWWK.....", "......KWWK......", ".....KWWK.......", "....KWWK........",
  "...KKWK.........", "...KKK..........", "..KK............", "................",
  "................", ".rrrrrrrrrrrrrr.", ".rrrrrrrrrrrrrr.", ".rrrrrrrrrrrrrr."};
TArt LineStyleArt = {
  "................", "................", "..KKKKKKKKKKKK..", "................",
  "................", "..KK.KK.KK.KK...", "................", "................",
  "..K.K.K.K.K.K...", "................", "................", "..KKKK.K.KKKK.K.",
  "................", "................", "................", "................"};
TArt SelectArt = {
  "................", "................", "....K...........", "....KK..........",
  "....KWK.........", "....KWWK........", "....KWWWK.......", "....KWWWWK......",
  "....KWWWWWK.....", "....KWWKKKKK....", "....KWKKWK......", "....KK..KWK.....",
  "....K....KWK....", ".........KWK....", "..........K.....", "................"};
TArt TextArt = {
  "................", ".KKKKKKKKKKKKKK.", ".KWWWWWWWWWWWWK.", ".KWWWWWKKWWWWWK.",
  ".KWWWWKKKKWWWWK.", ".KWWWWKWWKWWWWK.", ".KWWWKKWWKKWWWK.", ".KWWWKKKKKKWWWK.",
  ".KWWKKWWWWKKWWK.", ".KWWKKWWWWKKWWK.", ".KWWWWWWWWWWWWK.", ".KKKKKKKKKKKKKK.",
  "................", "................", "................", "................"};
TArt BandArt = {
  "................", "................", "DDDDDDDDDDDDDDDD", "SSSSSSSSSSSSSSSS",
  "SSKKKKSSSSSSSSSS", "SSSSSSSSSSSSSSSS", "DDDDDDDDDDDDDDDD", "................",
  "DDDDDDDDDDDDDDDD", "SSSSSSSSSSSSSSSS", "SSKKKKKKSSSSSSSS", "SSSSSSSSSSSSSSSS",
  "DDDDDDDDDDDDDDDD", "................", "................", "................"};
TArt PictureArt = {
  "................", "KKKKKKKKKKKKKKKK", "KBBBBBBBBBBBBBBK", "KBBBBBBBBBYYBBBK",
  "KBBBBBBBBYYYYBBK", "KBBBBBBBBBYYBBBK", "KBBBBGBBBBBBBBBK", "KBBBGGGBBBBBBBBK",
  "KBBGGGGGBBBGBBBK", "KBGGGGGGGBGGGBBK", "KGGGGGGGGGGGGGGK", "KGGGGGGGGGGGGGGK",
  "KKKKKKKKKKKKKKKK", "................", "................", "................"};
TArt SubreportArt = {
  "................", "KKKKKKKKKK......", "KWWWWWWWWK......", "KWKKKKKKWK......",
  "KWWWWWWWWK......", "KWKKKKKKWK......", "KWWWWWKKKKKKKKK.", "KWKKKKKWWWWWWWK.",
  "KWWWWWKWKKKKKWK.", "KKKKKKKWWWWWWWK.", "......KWKKKKKWK.", "......KWWWWWWWK.",
  "......KWKKKKKWK.", "......KWWWWWWWK.", "......KKKKKKKKK.", "................"};
// This drawing does not go onto a toolbar button; DrawFieldsGlyph puts it into Image2.
TArt FieldsArt = {
  "................", ".KKKKKKKKKKKKK..", ".KNNNNNNNNNNNK..", ".KKKKKKKKKKKKK..",
  ".KWWWWWWWWWWWK..", ".KWKKKKKKKWWWK..", ".KWWWWWWWWWWWK..", ".KWKKKKKWWWWWK..",
  ".KWWWWWWWWWWWK..", ".KWKKKKKKWWWWK..", ".KWWWWWWWWWKKKKK", ".KKKKKKKKKKKYYYK",
  "...........KKKKK", "................", "................", "................"};
TArt PencilArt = {
  "................", "...........KK...", "..........KrrK..", ".........KWKrK..",
  "........KyWWK...", ".......KyyWK....", "......KyyyK.....", ".....KyyyK......",
  "....KyyyK.......", "...KSyyK........", "...KSSK.........", "..KKKK..........",
  "..KK............", "................", "KKKKKKKKKKKKKKKK", "................"};
// clang-format on

void SetArt(TfrSpeedButton* B, TArt& Rows) { B->SetGlyph(frArtBitmap(Rows).get()); }

// A frame-side button: a dotted square with the given sides drawn solid.
void SetFrameGlyph(TfrSpeedButton* B, Integer Sides) {
  // The bitmap is owned here and freed on return, after SetGlyph has been given it. The dots come
  // first, so that the solid sides can cover them.
  std::unique_ptr<TBitmap> G(frNewGlyph());
  TCanvas* C = G->Canvas();
  for (Integer I = 2; I <= 13; I += 2) {
    for (TPoint P : {TPoint{I, 2}, TPoint{I, 13}, TPoint{2, I}, TPoint{13, I}}) C->SetPixels(P.X, P.Y, clGray);
  }
  // Both ends are included, so equal X values give a vertical line one pixel wide and equal Y
  // values a horizontal one.
  auto Line = [&](Integer X0, Integer Y0, Integer X1, Integer Y1) {
    for (Integer X = X0; X <= X1; ++X)
      for (Integer Y = Y0; Y <= Y1; ++Y) C->SetPixels(X, Y, clBlack);
  };
  // Sides is a bit mask: 8 top, 4 left, 2 bottom, 1 right. The value 15 draws the whole frame, and
  // 0 leaves just the dotted square.
  if (Sides & 8) Line(2, 2, 13, 2);
  if (Sides & 4) Line(2, 2, 2, 13);
  if (Sides & 2) Line(2, 13, 13, 13);
  if (Sides & 1) Line(13, 2, 13, 13);
  B->SetGlyph(G.get());
}

// Text alignment: lines of text; Horz 0 left, 1 right, 2 centre, 3 width;
// Vert -1 none, 0 top, 1 centre, 2 bottom.
void SetTextAlignGlyph(TfrSpeedButton* B, Integer Horz, Integer Vert) {
  std::unique_ptr<TBitmap> G(frNewGlyph());
  TCanvas* C = G->Canvas();
  // The uneven widths make the alignment visible: 12, 8, 12 and 6 pixels, from the first line
  // down. The vertical glyphs use the first two entries.
  const Integer Widths[] = {12, 8, 12, 6};
  Integer Lines = Vert < 0 ? 4 : 2;
  // First pixel row of the text; further lines follow three rows apart. Horizontal glyphs use rows
  // 3, 6, 9 and 12. Vertical ones use 2 and 5 for top, 6 and 9 for centre, 10 and 13 for bottom,
  // between the grey rules drawn at rows 0 and 15.
  Integer Top = Vert < 0 ? 3 : Vert == 0 ? 2 : Vert == 1 ? 6 : 10;
  if (Vert >= 0)
    for (Integer X = 1; X < 15; ++X) {
      C->SetPixels(X, 0, clGray);
      C->SetPixels(X, 15, clGray);
    }
  for (Integer L = 0; L < Lines; ++L) {
    Integer W = Horz == 3 ? 12 : Widths[L];
    Integer X0 = Horz == 1 ? 14 - W : Horz == 2 ? 8 - W / 2 : 2;
    for (Integer X = X0; X < X0 + W; ++X) C->SetPixels(X, Top + L * 3, clBlack);
  }
  B->SetGlyph(G.get());
}

// The alignment palette: boxes lined up against a red guide; tools 0..4 work
// across (guides upright), 5..9 down (the same drawing turned).
void SetAlignGlyph(TfrSpeedButton* B, Integer Index) {
  std::unique_ptr<TBitmap> G(frNewGlyph());
  TCanvas* C = G->Canvas();
  // Index % 5 picks the drawing and this flag its direction. Index 7, for example, uses case 2,
  // the same as index 2, with the axes swapped.
  bool Across = Index < 5;
  // A and LA are position and length along the alignment axis, D and LD those across it. The cases
  // below are written once in these terms, and the swapped rectangle turns them for the vertical
  // tools. The far edges of the rectangle are exclusive, as usual for FillRect.
  auto Fill = [&](TColor Color, Integer A, Integer D, Integer LA, Integer LD) {
    C->Brush()->SetColor(Color);
    C->FillRect(Across ? TRect{A, D, A + LA, D + LD} : TRect{D, A, D + LD, A + LA});
  };
  auto Box = [&](Integer A, Integer D, Integer LA) { Fill(clNavy, A, D, LA, 4); };
  auto Guide = [&](TColor Color, Integer At) { Fill(Color, At, 0, 1, 16); };
  switch (Index % 5) {
    case 0:
      // The guide fills pixel 1 and both boxes start at pixel 2, so their near edges touch it
      // while their lengths differ.
      Guide(clRed, 1);
      Box(2, 2, 10);
      Box(2, 9, 6);
      break;
    case 1:
      Guide(clRed, 7);
      // Both boxes are centred on the guide at 7: one covers 2 to 12, the other 5 to 9.
      Box(2, 2, 11);
      Box(5, 9, 5);
      break;
    case 2:
      Guide(clGray, 0);
      Guide(clGray, 15);
      // The box covers 4 to 11, leaving four pixels to each end of the glyph, where the grey
      // guides mark the edges.
      Box(4, 6, 8);
      break;
    case 3:
      // Three boxes of length 3 start five pixels apart, so the two gaps between them are two
      // pixels each.
      Box(1, 6, 3);
      Box(6, 6, 3);
      Box(11, 6, 3);
      break;
    case 4:
      Guide(clRed, 13);
      // Both boxes end at pixel 12, against the guide at 13: 3 + 10 and 7 + 6 give the same
      // exclusive end.
      Box(3, 2, 10);
      Box(7, 9, 6);
      break;
  }
  B->SetGlyph(G.get());
}

// Builds a menu item under Parent.
TMenuItem* NewItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const String& Caption, TShortCut Key = 0,
                   TNotifyEvent Click = {}) {
  // Owner frees the item; Parent decides where it appears. Items are appended, so the order of the
  // calls is the order in the menu.
  auto* I = new TMenuItem(Owner);
  // Separators come with a null name and stay unnamed, since component names must be unique within
  // one owner.
  if (Name) I->SetName(Name);
  I->SetCaption(Caption);
  I->SetShortCut(Key);
  I->OnClick = Click;
  Parent->Add(I);
  return I;
}

// Key must be a capital letter or a digit, because those characters equal their virtual key codes.
// A small 'n' has the code of the decimal key on the number pad.
TShortCut Ctrl(char Key) { return ShortCut(Word(Key), TShiftState{ssCtrl}); }

}  // namespace

// Has to run before BuildToolBars, which sets the click handlers of the edit items created here,
// and before LinkMenuItems, which walks the finished menus. Handlers that need no toolbar
// counterpart are set right away.
void TfrDesignerForm::BuildMenus() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  MainMenu1->SetAutoHotkeys(true);
  MainMenu1->SetAutoLineReduction(true);
  TMenuItem* M = MainMenu1->Items();
  // Text is a string table id, not a caption. Leaving out Key or Click gives an item without a
  // shortcut or, for the moment, without a handler.
  auto Item = [&](TMenuItem* Parent, const char* Name, Integer Text, TShortCut Key = 0, TNotifyEvent Click = {}) {
    return NewItem(this, Parent, Name, frLoadStr(Text), Key, Click);
  };
  auto Sep = [&](TMenuItem* Parent) { NewItem(this, Parent, nullptr, "-"); };
  const TNotifyEvent AddPageClick(this, &TfrDesignerForm::PgB1Click),
      RemovePageClick(this, &TfrDesignerForm::PgB2Click), AddDialogClick(this, &TfrDesignerForm::PgB4Click),
      PageOptions(this, &TfrDesignerForm::PageOptionsClick), Exit(this, &TfrDesignerForm::ExitClick);

  FileMenu = Item(M, "FileMenu", 53148);
  // Ctrl+N leads to the template choice in N23Click, while the toolbar's FileBtn1 starts a blank
  // report through FileBtn1Click.
  N23 = Item(FileMenu, "N23", 53149, Ctrl('N'), TNotifyEvent(this, &TfrDesignerForm::N23Click));
  N19 = Item(FileMenu, "N19", 53150, Ctrl('O'), TNotifyEvent(this, &TfrDesignerForm::FileBtn2Click));
  // The item names and the handler names do not pair up: item N20 runs FileBtn3Click, and N20Click
  // belongs to item N17 below.
  N20 = Item(FileMenu, "N20", 53151, Ctrl('S'), TNotifyEvent(this, &TfrDesignerForm::FileBtn3Click));
  N17 = Item(FileMenu, "N17", 53152, 0, TNotifyEvent(this, &TfrDesignerForm::N20Click));
  Sep(FileMenu);
  N42 = Item(FileMenu, "N42", 53153, 0, TNotifyEvent(this, &TfrDesignerForm::N42Click));
  N8 = Item(FileMenu, "N8", 53154, 0, TNotifyEvent(this, &TfrDesignerForm::N8Click));
  N9 = Item(FileMenu, "N9", 53155, 0, PageOptions);
  Sep(FileMenu);
  N39 = Item(FileMenu, "N39", 53156, Ctrl('P'), TNotifyEvent(this, &TfrDesignerForm::FileBtn4Click));
  Sep(FileMenu);
  N10 = Item(FileMenu, "N10", 53157, 0, Exit);

  EditMenu = Item(M, "EditMenu", 53158);
  // The edit items without a handler here receive CommandClick at the end of the wiring in
  // BuildToolBars, together with the matching buttons.
  N46 = Item(EditMenu, "N46", 53159, Ctrl('Z'));
  N48 = Item(EditMenu, "N48", 53160, Ctrl('Y'));
  Sep(EditMenu);
  N11 = Item(EditMenu, "N11", 53161, Ctrl('X'));
  N12 = Item(EditMenu, "N12", 53162, Ctrl('C'));
  N13 = Item(EditMenu, "N13", 53163, Ctrl('V'));
  N27 = Item(EditMenu, "N27", 53164, ShortCut(VK_DELETE, TShiftState{}));
  N28 = Item(EditMenu, "N28", 53168, Ctrl('A'));
  N5 = Item(EditMenu, "N5", 53169);
  Sep(EditMenu);
  N29 = Item(EditMenu, "N29", 53165, 0, AddPageClick);
  N15 = Item(EditMenu, "N15", 53166, 0, AddDialogClick);
  N30 = Item(EditMenu, "N30", 53167, 0, RemovePageClick);
  Sep(EditMenu);
  N32 = Item(EditMenu, "N32", 53170);
  N33 = Item(EditMenu, "N33", 53171);

  ToolMenu = Item(M, "ToolMenu", 53172);
  N37 = Item(ToolMenu, "N37", 53173, 0, TNotifyEvent(this, &TfrDesignerForm::N37Click));
  // In the menu's order; the tag picks what the item shows or hides.
  const struct {
    TMenuItem** It;
    const char* Name;
    Integer Text, Tag;
  } Pans[] = {{&Pan2, "Pan2", 53174, 1}, {&Pan3, "Pan3", 53175, 2}, {&Pan1, "Pan1", 53176, 0},
              {&Pan4, "Pan4", 53177, 3}, {&Pan6, "Pan6", 53178, 4}, {&Pan7, "Pan7", 53179, 6},
              {&Pan5, "Pan5", 53180, 5}, {&Pan8, "Pan8", 53450, 7}};
  // It points at the form's own member, so the loop fills Pan1 to Pan8 while it creates the items.
  // Positions and tags differ: Pan1 stands third with tag 0, and Pan7 with tag 6 comes before Pan5
  // with tag 5.
  for (const auto& P : Pans) {
    *P.It = Item(N37, P.Name, P.Text, 0, TNotifyEvent(this, &TfrDesignerForm::Pan2Click));
    (*P.It)->SetTag(P.Tag);
  }
  MastMenu = Item(ToolMenu, "MastMenu", 53181);
  // Created empty and disabled. LinkMenuItems later pairs whatever items it then has with the
  // buttons of Panel6.
  MastMenu->SetEnabled(false);
  N14 = Item(ToolMenu, "N14", 53182, 0, TNotifyEvent(this, &TfrDesignerForm::N14Click));

  HelpMenu = Item(M, "HelpMenu", 53183);
  N22 = Item(HelpMenu, "N22", 53184, ShortCut(VK_F1, TShiftState{}), TNotifyEvent(this, &TfrDesignerForm::N22Click));
  N35 = Item(HelpMenu, "N35", 53185, ShortCut(VK_F1, TShiftState{ssShift}),
             TNotifyEvent(this, &TfrDesignerForm::HelpBtnClick));
  Sep(HelpMenu);
  N34 = Item(HelpMenu, "N34", 53186, 0, TNotifyEvent(this, &TfrDesignerForm::N34Click));
  SetMenu(MainMenu1);

  Popup1 = new TPopupMenu(this);
  Popup1->SetName("Popup1");
  // Popup1Popup runs at each opening and keeps the first seven items by count. The separator N6 is
  // one of them, so adding or removing a fixed item below means changing that number too.
  Popup1->OnPopup = TNotifyEvent(this, &TfrDesignerForm::Popup1Popup);
  TMenuItem* P = Popup1->Items();
  N2 = Item(P, "N2", 53161, Ctrl('X'));
  N1 = Item(P, "N1", 53162, Ctrl('C'));
  N3 = Item(P, "N3", 53163, Ctrl('V'));
  N4 = Item(P, "N4", 53164, ShortCut(VK_DELETE, TShiftState{}));
  N16 = Item(P, "N16", 53187, Ctrl('A'));
  N6 = NewItem(this, P, "N6", "-");
  N7 = Item(P, "N7", 53169);

  // The page popup repeats commands of the main menus and shares their handler values, so both
  // routes lead into the same methods.
  Popup2 = new TPopupMenu(this);
  Popup2->SetName("Popup2");
  TMenuItem* T = Popup2->Items();
  N41 = Item(T, "N41", 53165, 0, AddPageClick);
  N45 = Item(T, "N45", 53166, 0, AddDialogClick);
  N43 = Item(T, "N43", 53167, 0, RemovePageClick);
  N44 = Item(T, "N44", 53188, 0, PageOptions);
}

// Builds each bar in the same order: create it, add its controls, set glyphs and groups, then dock
// it. The menus must exist already, because the command wiring in the middle goes through their
// items.
void TfrDesignerForm::BuildToolBars() {
  auto Bar = [&](const char* Name, Integer Caption, TfrDock* Dock) {
    auto* T = new TfrToolBar(this);
    T->SetName(Name);
    T->SetCaption(frLoadStr(Caption));
    T->SetParent(Dock);
    return T;
  };
  // Runs on across all the bars and is never reset. Each new button, gap or combo is placed 30
  // pixels further right and down than the one before, so positions increase in the order of
  // creation.
  Integer Order = 0;
  auto Btn = [&](TfrToolBar* On, const char* Name, Integer Hint, Integer Tag) {
    auto* B = new TfrTBButton(this);
    B->SetName(Name);
    B->SetHint(frLoadStr(Hint));
    B->SetTag(Tag);
    ++Order;
    B->SetBounds(1000 + Order * 30, 1000 + Order * 30, 22, 22);
    B->SetParent(On);
    return B;
  };
  // A gap counts in Order like a button, which keeps its place between its neighbours.
  auto Gap = [&](TfrToolBar* On) {
    auto* S = new TfrTBSeparator(this);
    ++Order;
    S->SetBounds(1000 + Order * 30, 1000 + Order * 30, 8, 8);
    S->SetParent(On);
  };
  // The caller creates the combo and this sets it up, so the font combo and the plain ones can
  // share the code. The list may be empty, as it is for C2, which is filled by its own Reset
  // afterwards.
  auto Combo = [&](TfrCustomComboBox* C, TfrToolBar* On, const char* Name, Integer Hint, Integer Tag, Integer W,
                   std::initializer_list<const char*> Items) {
    C->SetName(Name);
    C->SetHint(frLoadStr(Hint));
    C->SetTag(Tag);
    ++Order;
    C->SetBounds(1000 + Order * 30, 1000 + Order * 30, W, 21);
    C->SetParent(On);
    C->SetDropDownCount(12);
    for (const char* S : Items) C->Items()->Add(S);
    C->SetText("");
    frAlignToParent(C, On);
    C->OnClick = TNotifyEvent(this, &TfrDesignerForm::DoClick);
    return C;
  };

  // Standard toolbar.
  Panel2 = Bar("Panel2", 53082, frDock1);
  FileBtn1 = Btn(Panel2, "FileBtn1", 53087, 40);
  FileBtn2 = Btn(Panel2, "FileBtn2", 53088, 41);
  FileBtn3 = Btn(Panel2, "FileBtn3", 53089, 42);
  FileBtn4 = Btn(Panel2, "FileBtn4", 53090, 43);
  Gap(Panel2);
  CutB = Btn(Panel2, "CutB", 53091, 44);
  CopyB = Btn(Panel2, "CopyB", 53092, 45);
  PstB = Btn(Panel2, "PstB", 53093, 46);
  Gap(Panel2);
  UndoB = Btn(Panel2, "UndoB", 53094, 47);
  RedoB = Btn(Panel2, "RedoB", 53095, 48);
  Gap(Panel2);
  ZB1 = Btn(Panel2, "ZB1", 53096, 49);
  ZB2 = Btn(Panel2, "ZB2", 53097, 50);
  SelAllB = Btn(Panel2, "SelAllB", 53098, 51);
  Gap(Panel2);
  PgB1 = Btn(Panel2, "PgB1", 53099, 52);
  PgB2 = Btn(Panel2, "PgB2", 53100, 53);
  PgB3 = Btn(Panel2, "PgB3", 53101, 54);
  PgB4 = Btn(Panel2, "PgB4", 53191, 0);
  Gap(Panel2);
  GB1 = Btn(Panel2, "GB1", 53102, 55);
  GB2 = Btn(Panel2, "GB2", 53103, 56);
  GB3 = Btn(Panel2, "GB3", 53104, 57);
  Gap(Panel2);
  HelpBtn = Btn(Panel2, "HelpBtn", 53105, 0);
  Gap(Panel2);
  ExitB = Btn(Panel2, "ExitB", 53106, 58);
  ExitB->SetCaption(frLoadStr(53192));
  // Wider than the other buttons' 22 pixels, because this one shows a caption beside its glyph.
  ExitB->SetWidth(60);
  ExitB->SetSpacing(4);
  // Pairs each button with its drawing. A new button on this bar needs an entry here, or it stays
  // without a glyph.
  for (auto [B, Art] : std::initializer_list<std::pair<TfrTBButton*, TArt*>>{
           {FileBtn1, &NewArt}, {FileBtn2, &OpenArt},   {FileBtn3, &SaveArt},    {FileBtn4, &PreviewArt},
           {CutB, &CutArt},     {CopyB, &CopyArt},      {PstB, &PasteArt},       {UndoB, &UndoArt},
           {RedoB, &RedoArt},   {ZB1, &FrontArt},       {ZB2, &BackArt},         {SelAllB, &SelAllArt},
           {PgB1, &AddPageArt}, {PgB2, &RemovePageArt}, {PgB3, &PageOptionsArt}, {PgB4, &DialogArt},
           {GB1, &GridArt},     {GB2, &GridAlignArt},   {GB3, &FitGridArt},      {HelpBtn, &HelpArt},
           {ExitB, &ExitArt}})
    SetArt(B, *Art);
  FileBtn1->OnClick = TNotifyEvent(this, &TfrDesignerForm::FileBtn1Click);
  FileBtn2->OnClick = TNotifyEvent(this, &TfrDesignerForm::FileBtn2Click);
  FileBtn3->OnClick = TNotifyEvent(this, &TfrDesignerForm::FileBtn3Click);
  FileBtn4->OnClick = TNotifyEvent(this, &TfrDesignerForm::FileBtn4Click);
  PgB1->OnClick = TNotifyEvent(this, &TfrDesignerForm::PgB1Click);
  PgB2->OnClick = TNotifyEvent(this, &TfrDesignerForm::PgB2Click);
  PgB3->OnClick = TNotifyEvent(this, &TfrDesignerForm::PageOptionsClick);
  PgB4->OnClick = TNotifyEvent(this, &TfrDesignerForm::PgB4Click);
  for (TfrTBButton* B : {GB1, GB2}) {
    B->SetAllowAllUp(true);
    // Each of the two has a group of its own and may be released, so they switch on and off
    // independently. The group is set before SetDown, since a speed button without a group cannot
    // stay down.
    B->SetGroupIndex(B == GB1 ? 1 : 2);
    B->SetDown(true);
    B->OnClick = TNotifyEvent(this, &TfrDesignerForm::GBClick);
  }
  GB3->OnClick = TNotifyEvent(this, &TfrDesignerForm::GB3Click);
  // Held down while the help tool waits for its click.
  HelpBtn->SetAllowAllUp(true);
  HelpBtn->SetGroupIndex(3);
  HelpBtn->OnClick = TNotifyEvent(this, &TfrDesignerForm::HelpBtnClick);
  OnMouseDown = TMouseEvent(this, &TfrDesignerForm::FormMouseDown);
  ExitB->OnClick = TNotifyEvent(this, &TfrDesignerForm::ExitClick);
  // Docked only after the bar has all its controls and their final widths.
  Panel2->AddToDock(frDock1);

  // Text toolbar.
  Panel3 = Bar("Panel3", 53083, frDock1);
  C2 = new TfrFontComboBox(this);
  Combo(C2, Panel3, "C2", 53107, 7, 150, {});
  C2->Reset();
  C3 = new TfrComboBox(this);
  Combo(
      C3, Panel3, "C3", 53108, 8, 42,
      {"5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
  Gap(Panel3);
  FnB1 = Btn(Panel3, "FnB1", 53109, 9);
  FnB2 = Btn(Panel3, "FnB2", 53110, 10);
  FnB3 = Btn(Panel3, "FnB3", 53111, 18);
  Gap(Panel3);
  AlB1 = Btn(Panel3, "AlB1", 53112, 11);
  AlB2 = Btn(Panel3, "AlB2", 53113, 12);
  AlB3 = Btn(Panel3, "AlB3", 53114, 13);
  AlB8 = Btn(Panel3, "AlB8", 53115, 22);
  Gap(Panel3);
  AlB4 = Btn(Panel3, "AlB4", 53116, 14);
  AlB5 = Btn(Panel3, "AlB5", 53117, 15);
  AlB6 = Btn(Panel3, "AlB6", 53118, 15);
  AlB7 = Btn(Panel3, "AlB7", 53119, 15);
  Gap(Panel3);
  ClB2 = Btn(Panel3, "ClB2", 53120, 17);
  HlB1 = Btn(Panel3, "HlB1", 53121, 59);
  SetArt(FnB1, BoldArt);
  SetArt(FnB2, ItalicArt);
  SetArt(FnB3, UnderlineArt);
  SetArt(AlB4, RotateArt);
  SetArt(ClB2, FontColorArt);
  SetArt(HlB1, HighlightArt);
  // Button, horizontal and vertical argument of SetTextAlignGlyph. The first four pass -1 and show
  // four text lines; the last three show two lines at the centre, the top and the bottom.
  for (auto [B, H, V] : std::initializer_list<std::tuple<TfrTBButton*, Integer, Integer>>{
           {AlB1, 0, -1}, {AlB2, 1, -1}, {AlB3, 2, -1}, {AlB8, 3, -1}, {AlB5, 0, 1}, {AlB6, 0, 0}, {AlB7, 0, 2}})
    SetTextAlignGlyph(B, H, V);
  // Independent toggles: the tag makes each group number unique on this bar, for example 20 + 9 =
  // 29 for FnB1 and 20 + 14 = 34 for AlB4.
  for (TfrTBButton* B : {FnB1, FnB2, FnB3, AlB4}) {
    B->SetAllowAllUp(true);
    B->SetGroupIndex(20 + Integer(B->Tag()));
  }
  // Radio groups without AllowAllUp, so pressing one button releases the others and a pressed one
  // cannot be released by itself. Panel2 uses the numbers 2 and 3 as well, for GB2 and HelpBtn,
  // but on a different bar.
  for (TfrTBButton* B : {AlB1, AlB2, AlB3, AlB8}) B->SetGroupIndex(2);
  for (TfrTBButton* B : {AlB5, AlB6, AlB7}) B->SetGroupIndex(3);
  Panel3->AddToDock(frDock1);

  // Rectangle toolbar.
  Panel1 = Bar("Panel1", 53081, frDock1);
  FrB1 = Btn(Panel1, "FrB1", 53122, 1);
  FrB2 = Btn(Panel1, "FrB2", 53123, 2);
  FrB3 = Btn(Panel1, "FrB3", 53124, 3);
  FrB4 = Btn(Panel1, "FrB4", 53125, 4);
  Gap(Panel1);
  FrB5 = Btn(Panel1, "FrB5", 53126, 20);
  FrB6 = Btn(Panel1, "FrB6", 53127, 21);
  Gap(Panel1);
  ClB1 = Btn(Panel1, "ClB1", 53128, 5);
  ClB3 = Btn(Panel1, "ClB3", 53129, 19);
  C4 = new TfrComboBox(this);
  Combo(C4, Panel1, "C4", 53130, 6, 42, {"0,1", "0,5", "1", "1,5", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  StB1 = Btn(Panel1, "StB1", 53131, 0);
  // Masks for SetFrameGlyph in the order of Frames: top, left, bottom, right, all sides, none. The
  // two arrays must stay in step.
  const Integer Sides[] = {8, 4, 2, 1, 15, 0};
  TfrTBButton* Frames[] = {FrB1, FrB2, FrB3, FrB4, FrB5, FrB6};
  for (Integer I = 0; I < 6; ++I) SetFrameGlyph(Frames[I], Sides[I]);
  // Just the four single sides are toggles. FrB5 and FrB6 stand for all sides and none, so they
  // get no group and spring back after a click.
  for (Integer I = 0; I < 4; ++I) {
    Frames[I]->SetAllowAllUp(true);
    Frames[I]->SetGroupIndex(30 + I);
  }
  SetArt(ClB1, FillColorArt);
  SetArt(ClB3, FrameColorArt);
  SetArt(StB1, LineStyleArt);
  Panel1->AddToDock(frDock1);
  LinePanel = new TPanel(this);
  LinePanel->SetName("LinePanel");
  LinePanel->SetVisible(false);
  LinePanel->SetParent(this);
  // Six buttons of 22 pixels plus a margin of 2 on either side make 136; the height is 22 plus the
  // same margins. The last button starts at 112 and ends at 134.
  LinePanel->SetBounds(0, 0, 6 * 22 + 4, 26);
  for (Integer I = 0; I < 6; ++I) {
    auto* S = new TfrSpeedButton(this);
    S->SetName("frSpeedButton" + IntToStr(I + 1));
    // Tags 25 to 30 number the styles from left to right, while the names count from 1, so tag 25
    // belongs to frSpeedButton1.
    S->SetTag(25 + I);
    S->SetFlat(true);
    S->SetBounds(2 + I * 22, 2, 22, 22);
    S->SetParent(LinePanel);
    S->OnClick = TNotifyEvent(this, &TfrDesignerForm::LineStyleClick);
    frSpeedButton[I] = S;
  }
  for (TfrTBButton* B : {FnB1, FnB2, FnB3, AlB1, AlB2, AlB3, AlB8, AlB4, AlB5, AlB6, AlB7, FrB1, FrB2, FrB3, FrB4, FrB5,
                         FrB6})
    B->OnClick = TNotifyEvent(this, &TfrDesignerForm::DoClick);
  for (TfrTBButton* B : {ClB1, ClB2, ClB3}) B->OnClick = TNotifyEvent(this, &TfrDesignerForm::ColorButtonClick);
  StB1->OnClick = TNotifyEvent(this, &TfrDesignerForm::StB1Click);
  // One handler serves the buttons, the edit menu and Popup1, so a command behaves the same from
  // all three. The separator N6 is left out of the list.
  const TNotifyEvent Command(this, &TfrDesignerForm::CommandClick);
  for (TfrTBButton* B : {UndoB, RedoB, CutB, CopyB, PstB, SelAllB, ZB1, ZB2}) B->OnClick = Command;
  for (TMenuItem* I : {N46, N48, N11, N12, N13, N27, N28, N5, N32, N33, N2, N1, N3, N4, N16, N7}) I->OnClick = Command;

  // Object toolbar: one radio group, add-ins after the six.
  Panel4 = Bar("Panel4", 53084, frDock2);
  const char* Names[] = {"OB1", "OB2", "OB3", "OB4", "OB5", "OB6"};
  // The tool tags follow neither the button order nor the array index: the arrow has -1, and bands
  // have 2 although they come before pictures with 1. Names, Tags and Arts are parallel, so a new
  // tool needs an entry in each.
  const Integer Tags[] = {-1, 0, 2, 1, 3, 4};
  TArt* Arts[] = {&SelectArt, &TextArt, &BandArt, &PictureArt, &SubreportArt, &PencilArt};
  for (Integer I = 0; I < 6; ++I) {
    // The hints are consecutive string ids, 53132 to 53137, so a tool inserted in the middle would
    // shift the texts of those after it.
    OB[I] = Btn(Panel4, Names[I], 53132 + I, Tags[I]);
    OB[I]->SetGroupIndex(10);
    OB[I]->OnClick = TNotifyEvent(this, &TfrDesignerForm::ToolClick);
    SetArt(OB[I], *Arts[I]);
  }
  // The group does not allow all buttons up, so the selection arrow starts pressed and one tool is
  // active from the beginning.
  OB[0]->SetDown(true);
  Panel4->AddToDock(frDock2);

  // Alignment palette: the horizontal tools, then the vertical ones.
  Panel5 = Bar("Panel5", 53085, frDock2);
  for (Integer I = 0; I < 10; ++I) {
    // Names run from Align1 to Align10 and hints from 53138 to 53147. The tag is 60 on all ten, so
    // it cannot tell the tools apart; the position in Align can.
    Align[I] = Btn(Panel5, ("Align" + IntToStr(I + 1)).c_str(), 53138 + I, 60);
    SetAlignGlyph(Align[I], I);
    Align[I]->OnClick = TNotifyEvent(this, &TfrDesignerForm::AlignClick);
  }
  Panel5->AddToDock(frDock2);
  Panel6 = Bar("Panel6", 53086, frDock2);
  // Docked without any buttons. LinkMenuItems looks through whatever controls it has by the time
  // of that call.
  Panel6->AddToDock(frDock2);
}

void TfrDesignerForm::DrawFieldsGlyph() { Image2->Picture()->SetBitmap(frArtBitmap(FieldsArt).get()); }

// Hooks one item up for owner drawing and records its button. Btn may be null: the item is then
// drawn by the designer as well, just without a glyph.
void TfrDesignerForm::LinkItem(TMenuItem* Item, TfrSpeedButton* Btn) {
  Item->OnMeasureItem = TMenuMeasureItemEvent(this, &TfrDesignerForm::MeasureMenuItem);
  Item->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent(this, &TfrDesignerForm::DrawMenuItem);
  // An item that is already listed gets its button replaced instead of a second entry. Popup1Popup
  // depends on this, as it links the same fixed items again at each opening. The list holds plain
  // pointers, so an entry must be erased before its item is deleted.
  for (TfrMenuItemInfo& I : MenuItems)
    if (I.MenuItem == Item) {
      I.Btn = Btn;
      return;
    }
  MenuItems.push_back({Item, Btn});
}

// Null covers two cases, an item linked without a button and an item never linked, and
// DrawMenuItem treats both as having no glyph.
TfrSpeedButton* TfrDesignerForm::MenuItemButton(TMenuItem* Item) const {
  for (const TfrMenuItemInfo& I : MenuItems)
    if (I.MenuItem == Item) return I.Btn;
  return nullptr;
}

// Call it once the menus and toolbars are complete: the table below copies the button and item
// pointers as they are at that moment. It may be run again, because LinkItem updates entries that
// exist.
void TfrDesignerForm::LinkMenuItems() {
  // Several items can share one button: N12 and N1 both show the glyph of CopyB. Items that are
  // not listed are still linked, with a null button.
  const std::pair<TMenuItem*, TfrSpeedButton*> Links[] = {
      {N23, FileBtn1}, {N19, FileBtn2}, {N20, FileBtn3}, {N39, FileBtn4}, {N10, ExitB}, {N46, UndoB}, {N48, RedoB},
      {N11, CutB},     {N12, CopyB},    {N13, PstB},     {N28, SelAllB},  {N29, PgB1},  {N30, PgB2},  {N15, PgB4},
      {N32, ZB1},      {N33, ZB2},      {N35, HelpBtn},  {N41, PgB1},     {N43, PgB2},  {N44, PgB3},  {N45, PgB4},
      {N2, CutB},      {N1, CopyB},     {N3, PstB},      {N16, SelAllB}};
  // Every item of the main menus and the popups is drawn by the designer; some
  // show a glyph.
  std::function<void(TMenuItem*)> Walk = [&](TMenuItem* Parent) {
    for (Integer I = 0; I < Parent->Count(); ++I) {
      TMenuItem* Item = Parent->Items(I);
      TfrSpeedButton* Btn = nullptr;
      for (auto [M, B] : Links)
        if (M == Item) Btn = B;
      LinkItem(Item, Btn);
      Walk(Item);
    }
  };
  // Starts the running maxima of MeasureMenuItem from zero for the first menu that opens.
  FWidestText = FWidestShortCut = 0;
  for (TMenu* M : std::initializer_list<TMenu*>{MainMenu1, Popup1, Popup2}) {
    M->SetOwnerDraw(true);
    Walk(M->Items());
  }
  // The n-th tool follows the n-th button of the Tools toolbar.
  Integer N = 0;
  // Walk has already linked the items of MastMenu without a button, and these calls replace that.
  // N advances on buttons alone, so separators on the bar do not shift the pairing, and the loop
  // ends when either side runs out.
  for (Integer I = 0; I < Panel6->ControlCount() && N < MastMenu->Count(); ++I)
    if (auto* B = dynamic_cast<TfrTBButton*>(Panel6->Controls(I))) LinkItem(MastMenu->Items(N++), B);
}

// Called for each item of a menu before that menu is drawn. It gathers the widest text and the
// widest shortcut seen so far, so the menu ends up wide enough for two columns, with the shortcuts
// lined up.
void TfrDesignerForm::MeasureMenuItem(TObject* Sender, TCanvas* Canvas, Integer& Width, Integer& Height) {
  auto* Item = static_cast<TMenuItem*>(Sender);
  if (Item->Parent() == MainMenu1->Items()) {
    // The bar's own items: their text only.
    Width = Canvas->TextWidth(StripHotkey(Item->Caption())) + 14;
    Height = 19;
    return;
  }
  String Parent = Item->Parent() ? Item->Parent()->Name() : String();
  // The room of 31 holds the glyph column and some space after the text. With texts of 100 and 60
  // pixels this becomes 131 and stays 131 for the second item; shortcuts 40 pixels wide add 55, so
  // both items report 186.
  FWidestText = std::max(FWidestText, Canvas->TextWidth(StripHotkey(Item->Caption())) + 31);
  // Kept per parent name, because DrawMenuItem needs the text width after it has cleared the
  // maxima. The value can grow but not shrink, and parents without a name share one entry.
  Integer& Stored = FMenuTextWidths[Parent];
  Stored = std::max(Stored, FWidestText);
  if (Item->ShortCut())
    FWidestShortCut = std::max(FWidestShortCut, Canvas->TextWidth(ShortCutToText(Item->ShortCut())) + 15);
  // That platform adds the shortcut's room itself.
  Width = frGetWindowsVersion() == "98" ? FWidestText : FWidestText + FWidestShortCut;
  Height = Item->IsLine() ? 10 : 19;
}

// Paints a whole item, background included. There are three layouts: an item of the menu bar, a
// separator, and an ordinary item with glyph, text and shortcut. Each path that changes the brush
// style sets it back to solid, because the next item fills its background with it.
void TfrDesignerForm::DrawMenuItem(TObject* Sender, TCanvas* Canvas, TRect Rect, TOwnerDrawState State) {
  auto* Item = static_cast<TMenuItem*>(Sender);
  // Measuring is over once drawing begins, so the maxima are cleared here for the next menu to be
  // opened. Without this, a narrow menu would inherit the width of a wide one shown earlier.
  FWidestText = FWidestShortCut = 0;
  bool Selected = State.Contains(odSelected);
  Canvas->Brush()->SetColor(Selected ? clHighlight : clMenu);
  Canvas->Font()->SetColor(Selected ? clHighlightText : clMenuText);
  if (Item->Parent() == MainMenu1->Items()) {
    Canvas->FillRect(Rect);
    // The background is already filled; a clear brush keeps DrawText from painting its own box
    // behind the letters.
    Canvas->Brush()->SetStyle(bsClear);
    DrawText(Canvas->Handle(), Item->Caption().c_str(), -1, &Rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    Canvas->Brush()->SetStyle(bsSolid);
    return;
  }
  if (Item->IsLine()) {
    Canvas->FillRect(Rect);
    TRect Line = Rect;
    // The etched line is two pixels high, so an offset of 4 centres it in the separator's height
    // of 10.
    Line.Top += 4;
    DrawEdge(Canvas->Handle(), &Line, EDGE_ETCHED, BF_TOP);
    return;
  }
  Canvas->FillRect(Rect);
  // The glyph box, vertically centred; the check marks or the linked button's glyph.
  Integer GX = Rect.Left + 1, GY = Rect.Top + (Rect.Height() - 16) / 2;
  // A check mark takes the place of the button's glyph, as both use the same box. If the mark's
  // bitmap is not found, the box stays empty.
  if (Item->Checked()) {
    if (TBitmap* Mark = MenuMark(Item->RadioItem())) Canvas->Draw(GX, GY, Mark);
  } else if (TfrSpeedButton* B = MenuItemButton(Item))
    B->DrawGlyph(Canvas, GX, GY, Item->Enabled());
  TRect Text = Rect;
  // The text starts 22 pixels after the glyph box begins: 16 for the glyph and 6 of space. With GX
  // one pixel in, that is 23 from the left edge, inside the 31 that MeasureMenuItem allows.
  Text.Left = GX + 16 + 4 + 2;
  Canvas->Brush()->SetStyle(bsClear);
  const UINT Format = DT_LEFT | DT_SINGLELINE | DT_VCENTER;
  // Draws caption and shortcut in one colour, moved by Shift in both directions. It works on a
  // copy of the rectangle, so a second call starts from the same place.
  auto Write = [&](TColor Color, Integer Shift) {
    Canvas->Font()->SetColor(Color);
    TRect R = Text;
    OffsetRect(&R, Shift, Shift);
    DrawText(Canvas->Handle(), Item->Caption().c_str(), -1, &R, Format);
    if (!Item->ShortCut()) return;
    auto It = FMenuTextWidths.find(Item->Parent() ? Item->Parent()->Name() : String());
    // The shortcut column starts 6 pixels after the widest text stored for this menu, so it is the
    // same for all its items. For a stored width of 131 it lies at Rect.Left + 137.
    R.Left = Rect.Left + (It != FMenuTextWidths.end() ? It->second : 0) + 6 + Shift;
    DrawText(Canvas->Handle(), ShortCutToText(Item->ShortCut()).c_str(), -1, &R, Format | DT_NOPREFIX);
  };
  // Disabled text looks engraved: a light copy one pixel down and right, then the shadow colour
  // over it. The order matters, since the light copy would otherwise cover the dark one. On the
  // selection background a single shadow copy is drawn.
  if (!Item->Enabled() && !Selected) {
    Write(clBtnHighlight, 1);
    Write(clBtnShadow, 0);
  } else if (!Item->Enabled()) Write(clBtnShadow, 0);
  else Write(Selected ? clHighlightText : clMenuText, 0);
  Canvas->Brush()->SetStyle(bsSolid);
}

// Rebuilds the object popup just before it shows: remove the items of the last selection, enable
// the fixed ones, let the selected object add its own, then link everything for drawing.
void TfrDesignerForm::Popup1Popup(TObject*) {
  TMenuItem* Items = Popup1->Items();
  // Only the seven fixed items stay; the objects' own items are made again.
  while (Items->Count() > 7) {
    TMenuItem* Extra = Items->Items(Items->Count() - 1);
    // The entry goes before the item does, or MenuItems would keep a pointer to freed memory.
    // Deleting a menu item also takes it out of its parent, which is what lets the loop end.
    std::erase_if(MenuItems, [&](const TfrMenuItemInfo& I) { return I.MenuItem == Extra; });
    delete Extra;
  }
  // Cut, copy and delete need at least one selected object, paste needs something on the
  // designer's clipboard, and N7 needs exactly one object.
  N2->SetEnabled(SelNum > 0);
  N1->SetEnabled(SelNum > 0);
  N4->SetEnabled(SelNum > 0);
  N3->SetEnabled(frClipboard && frClipboard->Count() > 0);
  N7->SetEnabled(SelNum == 1);
  TfrView* Top = nullptr;
  // There is no break, so the last selected object in the page's list wins. Top stays null when
  // there is no page or nothing is selected.
  if (FPage)
    for (TfrView* V : FPage->Objects)
      if (V->Selected) Top = V;
  // A single object of any kind may add items. With several selected, a band on top adds none.
  if (SelNum == 1 && Top) Top->DefinePopupMenu(Popup1);
  else if (SelNum > 1 && Top && Top->Typ != gtBand) {
    // Several objects share the items of the top one when all are of its kind.
    bool Uniform = true;
    for (TfrView* V : FPage->Objects)
      if (V->Selected) {
        // Add-ins share one Typ, so they are compared by class name; other kinds are compared by
        // Typ. Two different add-ins selected together therefore get no common items.
        bool Same = (Top->Typ == gtMemo && V->Typ == gtMemo) ||
                    (Top->Typ != gtAddIn ? V->Typ == Top->Typ : V->ClassName() == Top->ClassName());
        Uniform = Uniform && Same;
      }
    if (Uniform) Top->DefinePopupMenu(Popup1);
  }
  // Runs last so that items added by DefinePopupMenu get the measure and draw handlers too. The
  // fixed items must be given their buttons again here, since LinkItem would overwrite them with
  // null. A changed link has to be made both here and in LinkMenuItems.
  for (Integer I = 0; I < Items->Count(); ++I) {
    TMenuItem* Item = Items->Items(I);
    LinkItem(Item, Item == N2 ? CutB : Item == N1 ? CopyB : Item == N3 ? PstB : Item == N16 ? SelAllB : nullptr);
  }
}

// Loads a mark at its first use and keeps it in the form, which owns it; callers must not free the
// pointer. The result is null when the resource is absent, and the lookup is then repeated at the
// next call.
TBitmap* TfrDesignerForm::MenuMark(bool Radio) {
  std::unique_ptr<TBitmap>& Mark = Radio ? FRadioMark : FCheckMark;
  const char* Name = Radio ? "FR_RADIO" : "FR_CHECK";
  if (!Mark && FindResourceEntry(Name, RT_BITMAP)) {
    Mark = std::make_unique<TBitmap>();
    Mark->LoadFromResourceName(HInstance, Name);
    Mark->SetTransparent(true);
  }
  return Mark.get();
}

// Shows the last used fill, font and frame colours on their buttons. The glyphs do not follow
// these fields by themselves, so this has to be called after a change.
void TfrDesignerForm::PaintColorButtons() {
  PaintColorButton(ClB1, LastFillColor);
  PaintColorButton(ClB2, LastFontColor);
  PaintColorButton(ClB3, LastFrameColor);
}

// B is compared with ClB1 and ClB2; any other button gets the frame drawing, so a fourth colour
// button would need a case of its own.
void TfrDesignerForm::PaintColorButton(TfrSpeedButton* B, TColor Color) {
  B->SetGlyph(frColorGlyph(B == ClB1 ? cgFill : B == ClB2 ? cgFont : cgFrame, Color).get());
}

// Returns a new bitmap that the caller owns. The shared drawing is only read, so each call can ask
// for another colour.
std::unique_ptr<TBitmap> frColorGlyph(TfrColorGlyph Kind, TColor Color) {
  // The template's pure red takes the colour; no colour leaves a face-coloured
  // line at row 13.
  TArt* Art = Kind == cgFill ? &FillColorArt : Kind == cgFont ? &FontColorArt : &FrameColorArt;
  // clTransparentColor stands for no colour and cannot be painted as a bar, so olive is used in
  // its place. Row 13 is then painted over across all 16 columns, which leaves the bar in rows 14
  // and 15 and makes it thinner than a real colour's.
  bool None = Color == clTransparentColor;
  std::unique_ptr<TBitmap> G = frArtBitmap(*Art, None ? clOlive : Color);
  if (None)
    for (Integer X = 0; X < 16; ++X) G->Canvas()->SetPixels(X, 13, clBtnFace);
  return G;
}

void TfrDesignerForm::N34Click(TObject*) {
  // Created without an owner, so the pointer frees the dialog once ShowModal has returned.
  std::unique_ptr<TfrAboutForm> About(new TfrAboutForm(nullptr));
  About->ShowModal();
}
