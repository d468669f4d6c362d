/*
 * Turns pictures written as text into masked images and adds them to image lists. AddArtImage
 * takes a picture of 16 strings, looks up each character through ArtColor, sets one bitmap pixel
 * for it and passes the bitmap to the list with fuchsia as the mask colour. The four list
 * functions feed it fixed sequences of pictures. Callers find an image by its position, so the
 * order inside those sequences is part of the interface. Some pictures go into more than one list,
 * and an edit to such a picture shows in each of them.
 */
#include "app/AppImages.h"

#include "platform/Graphics.h"

namespace {

// Case matters: the small letters are separate, mostly softer shades, so 'Y' is pure yellow while
// 'y' is the darker tone used for folders and the door.
TColor ArtColor(char C) {
  switch (C) {
    case 'K': return clBlack;
    case 'W': return clWhite;
    case 'N': return clNavy;
    case 'B': return clBlue;
    // RGB packs its bytes as 0x00BBGGRR, the layout TColor has for plain colours, so a cast is
    // enough: RGB(120, 170, 240) becomes 0x00F0AA78.
    case 'b': return TColor(RGB(120, 170, 240));
    case 'G': return clGreen;
    case 'g': return TColor(RGB(110, 210, 110));
    case 'R': return clRed;
    case 'M': return clMaroon;
    case 'Y': return clYellow;
    case 'y': return TColor(RGB(200, 160, 40));
    case 'O': return TColor(RGB(240, 140, 30));
    case 'S': return clSilver;
    case 'D': return clGray;
    case 'P': return clPurple;
    case 'T': return clTeal;
    case 'c': return TColor(RGB(250, 220, 180));
    // The "." of the pictures ends here, and so does any letter without a case, which therefore
    // leaves a hole instead of raising an error. The colour must stay equal to the mask in
    // AddArtImage, and no case above may return it.
    default: return clFuchsia;
  }
}

using TArt = const char* const[16];

// clang-format off
TArt PeopleArt = {
  "................",
  "....KKK.........",
  "...KcccK..KKK...",
  "...KcccK.KcccK..",
  "...KcccK.KcccK..",
  "....KcK..KcccK..",
  "..KKBBBKK.KcK...",
  ".KBBBBBBBKGGGK..",
  ".KBBBBBBBGGGGGK.",
  ".KBBBBBBBGGGGGK.",
  ".KBKBBBKBGGGGGK.",
  ".KBKBBBKBKGGGKK.",
  ".KKKBBBKKKGGGK..",
  "...KBBBK.KGGGK..",
  "...KKKKK.KKKKK..",
  "................"};
// The red stamp is a 3 x 3 ring at columns 9 to 11, rows 11 to 13, with its centre left white.
TArt OrdersArt = {
  "................",
  "..KKKKKKKKK.....",
  "..KWWWWWWWKK....",
  "..KWKKKKWWKWK...",
  "..KWWWWWWWKKKK..",
  "..KWKKKKKKWWWK..",
  "..KWWWWWWWWWWK..",
  "..KWKKKKKKKWWK..",
  "..KWWWWWWWWWWK..",
  "..KWKKKKKWWWWK..",
  "..KWWWWWWWWWWK..",
  "..KWWWWWWRRRWK..",
  "..KWWWWWWRWRWK..",
  "..KWWWWWWRRRWK..",
  "..KKKKKKKKKKKK..",
  "................"};
// The navy heading band and the narrow first column (2, 5 and 3 pixels wide inside the rules) tell
// this grid from TableArt at small size.
TArt LinesArt = {
  "................",
  ".KKKKKKKKKKKKKK.",
  ".KNNNNNNNNNNNNK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWKWWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWKWWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWKWWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWKWWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWKWWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  "................",
  "................"};
// The single marked day is the 2 x 2 blue square at columns 10 and 11, rows 9 and 10.
TArt CalendarArt = {
  "................",
  "...K......K.....",
  ".KKSKKKKKKSKKKK.",
  ".KRRRRRRRRRRRRK.",
  ".KRRRRRRRRRRRRK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWWWWWWWWWWK.",
  ".KWKWKWKWKWKWWK.",
  ".KWWWWWWWWWWWWK.",
  ".KWKWKWKWKBBWWK.",
  ".KWWWWWWWWBBWWK.",
  ".KWKWKWKWKWKWWK.",
  ".KWWWWWWWWWWWWK.",
  ".KKKKKKKKKKKKKK.",
  "................",
  "................"};
// Column 1 and row 13 are the axes. The bars stand on row 13, with their tops at rows 8, 5 and 2,
// so they rise in steps of three.
TArt ChartArt = {
  "................",
  ".K..............",
  ".K.........KKK..",
  ".K.........KRK..",
  ".K.........KRK..",
  ".K.....KKK.KRK..",
  ".K.....KGK.KRK..",
  ".K.....KGK.KRK..",
  ".K.KKK.KGK.KRK..",
  ".K.KBK.KGK.KRK..",
  ".K.KBK.KGK.KRK..",
  ".K.KBK.KGK.KRK..",
  ".K.KBK.KGK.KRK..",
  ".KKKKKKKKKKKKKK.",
  "................",
  "................"};
// The hole in the key's head is "." and not 'W', so the background shows through it at columns 4
// and 5 of rows 5 and 6.
TArt KeyArt = {
  "................",
  "................",
  "...KKKK.........",
  "..KYYYYK........",
  ".KYYKKYYK.......",
  ".KYK..KYK.......",
  ".KYK..KYK.......",
  ".KYYKKYYKKKKKKK.",
  "..KYYYYYYYYYYYYK",
  "...KKKKKKKKYKYK.",
  "..........KYKYK.",
  "..........KKKKK.",
  "................",
  "................",
  "................",
  "................"};
// Teal heading, two columns of 4 and 7 pixels, and three body bands two pixels high.
TArt TableArt = {
  "................",
  "................",
  ".KKKKKKKKKKKKKK.",
  ".KTTTTTTTTTTTTK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWWKWWWWWWWK.",
  ".KWWWWKWWWWWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWWKWWWWWWWK.",
  ".KWWWWKWWWWWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWWKWWWWWWWK.",
  ".KWWWWKWWWWWWWK.",
  ".KKKKKKKKKKKKKK.",
  "................",
  "................"};
// Used in two lists: the last tab image and the tgFind glyph. FindNextArt repeats this lens, so a
// change of shape belongs in both.
TArt MagnifierArt = {
  "................",
  "....KKKK........",
  "..KKbbbbKK......",
  ".KbbWWbbbbK.....",
  ".KbWWbbbbbK.....",
  "KbbWbbbbbbbK....",
  "KbbbbbbbbbbK....",
  "KbbbbbbbbbbK....",
  ".KbbbbbbbbK.....",
  ".KbbbbbbbbK.....",
  "..KKbbbbKKKK....",
  "....KKKK.KDDK...",
  ".........KDDDK..",
  "..........KDDDK.",
  "...........KDDK.",
  "............KK.."};
// The folder is 'y' and the star 'Y'; swapping the case would blend the two together.
TArt NewRootArt = {
  "................",
  ".KKKKK......Y...",
  ".KyyyK...Y..Y..Y",
  ".KyyyyKKK.Y.Y.Y.",
  ".KyyyyyyK..YYY..",
  ".KyyyyyyKYYYYYYY",
  ".KyyyyyyK..YYY..",
  ".KKKKKKKK.Y.Y.Y.",
  "...K.....Y..Y..Y",
  "...K........Y...",
  "...KKKK.........",
  "...K............",
  "...K............",
  "...KKKK.........",
  "................",
  "................"};
// The star overlaps the right end of the middle node, replacing part of its outline, which marks
// that node as the added one.
TArt NewChildArt = {
  "................",
  ".KKKKKK.........",
  ".KyyyyK.........",
  ".KKKKKK.........",
  "...K............",
  "...K........Y...",
  "...KKKKKKKK.Y.Y.",
  "...K.KyyyyyK.YY.",
  "...K.KyyyyyYYYYY",
  "...K.KyyyyyK.YY.",
  "...K.KKKKKKKY.Y.",
  "...K............",
  "...KKKKKK.......",
  "......KyyK......",
  "......KKKK......",
  "................"};
// Drawn without a black outline: the strokes are bare red on transparent, crossing at row 7.
TArt DeleteArt = {
  "................",
  "................",
  "..RR.......RR...",
  "..RRR.....RRR...",
  "...RRR...RRR....",
  "....RRR.RRR.....",
  ".....RRRRR......",
  "......RRR.......",
  ".....RRRRR......",
  "....RRR.RRR.....",
  "...RRR...RRR....",
  "..RRR.....RRR...",
  "..RR.......RR...",
  "................",
  "................",
  "................"};
// The fill grows by one pixel a row from none at row 2 to six at row 8, then shrinks again, so the
// triangle is symmetric about row 8.
TArt RunArt = {
  "................",
  "................",
  "....KK..........",
  "....KgK.........",
  "....KggK........",
  "....KgggK.......",
  "....KggggK......",
  "....KgggggK.....",
  "....KggggggK....",
  "....KgggggK.....",
  "....KggggK......",
  "....KgggK.......",
  "....KggK........",
  "....KgK.........",
  "....KK..........",
  "................"};
// The white bar covers rows 7 and 8, the two middle rows of a 16-row picture, and so sits exactly
// in the centre of the disc.
TArt CancelArt = {
  "................",
  ".....KKKKKK.....",
  "...KKRRRRRRKK...",
  "..KRRRRRRRRRRK..",
  "..KRRRRRRRRRRK..",
  ".KRRRRRRRRRRRRK.",
  ".KRRRRRRRRRRRRK.",
  ".KRWWWWWWWWWWRK.",
  ".KRWWWWWWWWWWRK.",
  ".KRRRRRRRRRRRRK.",
  ".KRRRRRRRRRRRRK.",
  "..KRRRRRRRRRRK..",
  "..KRRRRRRRRRRK..",
  "...KKRRRRRRKK...",
  ".....KKKKKK.....",
  "................"};
// Rows 0 to 7 equal those of MagnifierArt. The green arrow, its tip at column 15 of row 10, is
// drawn over part of the handle.
TArt FindNextArt = {
  "................",
  "....KKKK........",
  "..KKbbbbKK......",
  ".KbbWWbbbbK.....",
  ".KbWWbbbbbK.....",
  "KbbWbbbbbbbK....",
  "KbbbbbbbbbbK....",
  "KbbbbbbbbbbK....",
  ".KbbbbbbbbK..G..",
  ".KbbbbbbbbK..GG.",
  "..KKbbbbKKKGGGGG",
  "....KKKK.KDDKGG.",
  ".........KDDDG..",
  "..........KDDDK.",
  "...........KDDK.",
  "............KK.."};
// The green arrow points right and the red one left, between a sheet with black text and one with
// blue text.
TArt ReplaceArt = {
  "................",
  ".KKKKKKK........",
  ".KWWWWWK........",
  ".KWKKKWK...G....",
  ".KWWWWWK...GG...",
  ".KWKKKWK.GGGGG..",
  ".KWWWWWK...GG...",
  ".KKKKKKK...G....",
  "........KKKKKKK.",
  "....R...KWWWWWK.",
  "...RR...KWBBBWK.",
  "..RRRRR.KWWWWWK.",
  "...RR...KWBBBWK.",
  "....R...KWWWWWK.",
  "........KKKKKKK.",
  "................"};
// Row 4 carries the link: columns 7 to 9 are black and join the first table's border to the
// second's. The third table stands apart.
TArt BuildQueryArt = {
  "................",
  ".KKKKKK.........",
  ".KTTTTK.........",
  ".KWWWWK...KKKKKK",
  ".KWWWWKKKKKTTTTK",
  ".KWWWWK...KWWWWK",
  ".KKKKKK...KWWWWK",
  "..........KWWWWK",
  "..........KKKKKK",
  "....KKKKKK......",
  "....KTTTTK......",
  "....KWWWWK......",
  "....KWWWWK......",
  "....KWWWWK......",
  "....KKKKKK......",
  "................"};
// The blank blue row 9 separates the hook of the question mark from its dot in rows 10 and 11.
TArt HelpArt = {
  "................",
  ".....KKKKKK.....",
  "...KKBBBBBBKK...",
  "..KBBBWWWWBBBK..",
  "..KBBWWBBWWBBK..",
  ".KBBBBBBBWWBBBK.",
  ".KBBBBBBWWBBBBK.",
  ".KBBBBBWWBBBBBK.",
  ".KBBBBBWWBBBBBK.",
  ".KBBBBBBBBBBBBK.",
  ".KBBBBBWWBBBBBK.",
  "..KBBBBWWBBBBK..",
  "..KBBBBBBBBBBK..",
  "...KKBBBBBBKK...",
  ".....KKKKKK.....",
  "................"};
// Black stands for the names and light blue for the values, on three lines; the yellow ring below
// lies partly outside the sheet.
TArt ParamSetArt = {
  "................",
  ".KKKKKKKKKKKK...",
  ".KWWWWWWWWWWK...",
  ".KWKKKWWbbbWK...",
  ".KWWWWWWWWWWK...",
  ".KWKKKWWbbbWK...",
  ".KWWWWWWWWWWK...",
  ".KWKKKWWbbbWK...",
  ".KWWWWWWWWWWK...",
  ".KKKKKKKKKKKK...",
  "...........KKK..",
  "..........KYYYK.",
  "..........KYKYK.",
  "..........KYYYK.",
  "...........KKK..",
  "................"};
// Rows 4 to 6 are one disc of the stack and repeat unchanged as rows 7 to 9 and 10 to 12.
TArt DatabaseArt = {
  "................",
  "....KKKKKKK.....",
  "..KKyyyyyyyKK...",
  ".KyyyyyyyyyyyK..",
  ".KKyyyyyyyyyKK..",
  ".KyKKKKKKKKKyK..",
  ".KyyyyyyyyyyyK..",
  ".KKyyyyyyyyyKK..",
  ".KyKKKKKKKKKyK..",
  ".KyyyyyyyyyyyK..",
  ".KKyyyyyyyyyKK..",
  ".KyKKKKKKKKKyK..",
  ".KyyyyyyyyyyyK..",
  "..KKyyyyyyyKK...",
  "....KKKKKKK.....",
  "................"};
// The lower left corner is cut by starting row 12 at column 2 and row 13 at column 3.
TArt SaveArt = {
  "................",
  ".KKKKKKKKKKKKKK.",
  ".KNKWWWWWWWWKNK.",
  ".KNKWWWWWWWWKNK.",
  ".KNKWWWWWWWWKNK.",
  ".KNKWWWWWWWWKNK.",
  ".KNNKKKKKKKKNNK.",
  ".KNNNNNNNNNNNNK.",
  ".KNNKKKKKKKKNNK.",
  ".KNNKSSSSKDKNNK.",
  ".KNNKSSSSKDKNNK.",
  ".KNNKSSSSKDKNNK.",
  "..KNKKKKKKKKNNK.",
  "...KKKKKKKKKKKK.",
  "................",
  "................"};
// The grey middle column is the one singled out. The grid stops at row 10 to leave the last five
// rows for the eye.
TArt ShowHideArt = {
  "................",
  "................",
  ".KKKKKKKKKKKKKK.",
  ".KTTTKTTTTKTTTK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWKDDDDKWWWK.",
  ".KWWWKDDDDKWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWKDDDDKWWWK.",
  ".KWWWKDDDDKWWWK.",
  ".KKKKKKKKKKKKKK.",
  "......KKKK......",
  ".....KKWWKK.....",
  "....KWWKKWWK....",
  ".....KKWWKK.....",
  "......KKKK......"};
// The orange pencil runs diagonally across the page's right edge, so the border is broken there on
// purpose of the drawing. This picture is in both the tool bar and data window lists.
TArt DesignReportArt = {
  "................",
  ".KKKKKKKKK......",
  ".KWWWWWWWKK.....",
  ".KWKKKKKWKWK....",
  ".KWWWWWWWKKKK...",
  ".KWKKKKKKKWWK...",
  ".KWWWWWWWWWWK...",
  ".KWKKKKKKWWWK.K.",
  ".KWWWWWWWWWWKKOK",
  ".KWKKKKWWWWWKOK.",
  ".KWWWWWWWWWKOK..",
  ".KWWWWWWWWKOKK..",
  ".KWWWWWWWKKKWK..",
  ".KWWWWWWWKKWWK..",
  ".KKKKKKKKKKKKK..",
  "................"};
// Fills columns 1 to 14; FunnelClearArt is a narrower drawing, not this one with a cross laid over
// it.
TArt FunnelArt = {
  "................",
  ".KKKKKKKKKKKKKK.",
  ".KbbbbbbbbbbbbK.",
  "..KbbbbbbbbbbK..",
  "...KbbbbbbbbK...",
  "....KbbbbbbK....",
  ".....KbbbbK.....",
  "......KbbK......",
  "......KbbK......",
  "......KbbK......",
  "......KbbK......",
  "......KbbK......",
  "......KbbKK.....",
  "......KbbbK.....",
  "......KKKKK.....",
  "................"};
// The stem is one blue pixel wide and ends at column 8, which keeps column 9 clear between it and
// the red cross at columns 10 to 15.
TArt FunnelClearArt = {
  "................",
  ".KKKKKKKKKKKKK..",
  ".KbbbbbbbbbbbK..",
  "..KbbbbbbbbbK...",
  "...KbbbbbbbK....",
  "....KbbbbbK.....",
  ".....KbbbK......",
  "......KbK.......",
  "......KbK.RR..RR",
  "......KbK..RRRR.",
  "......KbK...RR..",
  "......KbK..RRRR.",
  "......KbK.RR..RR",
  "......KKK.......",
  "................",
  "................"};
// The horizontal arm takes columns 2 to 13 of rows 6 to 9, the same box as MinusArt, so the two
// line up side by side.
TArt PlusArt = {
  "................",
  "................",
  "......KKKK......",
  "......KggK......",
  "......KggK......",
  "......KggK......",
  "..KKKKKggKKKKK..",
  "..KggggggggggK..",
  "..KggggggggggK..",
  "..KKKKKggKKKKK..",
  "......KggK......",
  "......KggK......",
  "......KggK......",
  "......KKKK......",
  "................",
  "................"};
TArt MinusArt = {
  "................",
  "................",
  "................",
  "................",
  "................",
  "................",
  "..KKKKKKKKKKKK..",
  "..KRRRRRRRRRRK..",
  "..KRRRRRRRRRRK..",
  "..KKKKKKKKKKKK..",
  "................",
  "................",
  "................",
  "................",
  "................",
  "................"};
// The two green pixels at columns 11 and 12 of row 7 are the lamp, in a dark and a light shade.
TArt PrinterArt = {
  "................",
  "....KKKKKKKK....",
  "....KWWWWWWK....",
  "....KWKKKKWK....",
  "....KWWWWWWK....",
  "..KKKKKKKKKKKK..",
  ".KSSSSSSSSSSSSK.",
  ".KSSSSSSSSSGgSK.",
  ".KSSSSSSSSSSSSK.",
  ".KDDDDDDDDDDDDK.",
  ".KSKWWWWWWWWKSK.",
  ".KKKWKKKKKKWKKK.",
  "...KWWWWWWWWK...",
  "...KWKKKKKWWK...",
  "...KKKKKKKKKK...",
  "................"};
// Rows 12 to 15 hold a downward arrow that PageArt repeats in blue; the shared outline makes the
// two read as a pair.
TArt SheetArt = {
  "................",
  ".KKKKKKKKKKKKKK.",
  ".KGGGGGGGGGGGGK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWKWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWKWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWKWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  ".KWWWKWWWWKWWWK.",
  ".KKKKKKKKKKKKKK.",
  "...KGGK..KGGK...",
  "....KGGKKGGK....",
  ".....KGGGGK.....",
  "......KKKK......"};
// Differs from OrdersArt in its blue text and in ending at row 11, which frees the last four rows
// for the arrow.
TArt PageArt = {
  "................",
  "..KKKKKKKKK.....",
  "..KWWWWWWWKK....",
  "..KWBBBBBWKWK...",
  "..KWWWWWWWKKKK..",
  "..KWBBWBBBBWWK..",
  "..KWWWWWWWWWWK..",
  "..KWBBBWBBBBWK..",
  "..KWWWWWWWWWWK..",
  "..KWBBBBBWBBWK..",
  "..KWWWWWWWWWWK..",
  "..KKKKKKKKKKKK..",
  "...KBBK..KBBK...",
  "....KBBKKBBK....",
  ".....KBBBBK.....",
  "......KKKK......"};
// The arrow's tip at column 10 breaks into the door's right edge, so row 7 has its black border
// two columns further left.
TArt ExitArt = {
  "................",
  "...KKKKKKKKK....",
  "...KyyyyyyyK....",
  "...KyyyyyyyK....",
  "...KyyyyyyyK....",
  "...KyyyyyyyK.R..",
  "...KyyyyyyyKRR..",
  "...KyyyyyKRRRRR.",
  "...KyyyyyyyKRR..",
  "...KyyyyyyyK.R..",
  "...KyyyyyyyK....",
  "...KyyyyyyyK....",
  "...KyyyyyyyK....",
  "...KKKKKKKKK....",
  "................",
  "................"};
// clang-format on

}  // namespace

// Rows must point to 16 readable strings; neither the pointer nor the lengths are checked here.
void AddArtImage(TCustomImageList* List, const char* const Rows[16]) {
  TBitmap Bmp;
  Bmp.SetSize(16, 16);
  // Y picks the string and X the character in it. For KeyArt, Y = 3 and X = 3 give 'Y', so that
  // pixel becomes clYellow.
  for (Integer Y = 0; Y < 16; ++Y)
    for (Integer X = 0; X < 16; ++X) Bmp.Canvas()->SetPixels(X, Y, ArtColor(Rows[Y][X]));
  // Pixels of the mask colour become transparent, which is why ArtColor's default must be this
  // same constant.
  List->AddMasked(&Bmp, clFuchsia);
}

// The images are appended, so the documented numbers hold only when List is empty before the call.
// The same goes for the three functions below.
void AddTabImages(TCustomImageList* List) {
  for (auto* Art : {PeopleArt, OrdersArt, LinesArt, CalendarArt, ChartArt, KeyArt, TableArt, MagnifierArt}) AddArtImage(List, Art);
}

// The order must follow TToolGlyph: MagnifierArt is sixth because tgFind is 5, and DesignReportArt
// is last because tgDesignReport is 14. A new glyph needs its enum value and its picture at the
// same place.
void AddToolImages(TCustomImageList* List) {
  for (auto* Art : {NewRootArt, NewChildArt, DeleteArt, RunArt, CancelArt, MagnifierArt, FindNextArt, ReplaceArt, BuildQueryArt, HelpArt, ParamSetArt,
                    DatabaseArt, SaveArt, ShowHideArt, DesignReportArt})
    AddArtImage(List, Art);
}

// Positions here are independent of TToolGlyph: DesignReportArt is 3 in this list but 14 in the
// tool bar's.
void AddDataWindowImages(TCustomImageList* List) {
  for (auto* Art : {FunnelArt, FunnelClearArt, PrinterArt, DesignReportArt, ShowHideArt, SheetArt, PageArt, ExitArt})
    AddArtImage(List, Art);
}

// The funnels change places compared with the data window's list: clearing is 0 here and filtering
// 3.
void AddFilterImages(TCustomImageList* List) {
  for (auto* Art : {FunnelClearArt, PlusArt, MinusArt, FunnelArt}) AddArtImage(List, Art);
}
