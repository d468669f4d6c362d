// The kinds of views: text, band, sub-report, picture, line, dialog controls.
#include <algorithm>
#include <memory>

#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "report/FR_Class.h"
#include "report/FR_DBSet.h"

namespace {
// Sets every font attribute the captions depend on, because the canvas still carries the font of
// whatever was drawn before.
void SetSmallFont(TCanvas* C) {
  C->Font()->SetName("Arial");
  C->Font()->SetSize(8);
  C->Font()->SetStyle({});
  C->Font()->SetColor(clBlack);
  C->Font()->SetCharset(TFontCharset(frCharset));
}

// Names and Bits run in parallel and must both hold at least Count entries. S must already be in
// upper case. Bit is left alone when no name fits.
bool FlagProp(const String& S, const char* const Names[], const Word Bits[], Integer Count, Word& Bit) {
  for (Integer I = 0; I < Count; ++I)
    if (S == Names[I]) {
      Bit = Bits[I];
      return true;
    }
  return false;
}

// The casts bring the result back to a Word, since the bit operators work in int and ~Bit would
// carry set upper bits.
void SetFlag(Word& Flags, Word Bit, bool On) { Flags = On ? Word(Flags | Bit) : Word(Flags & ~Bit); }

// What a report file may hold: anything past these is a damaged record.
constexpr Integer MaxFontSize = 1000;   // points
constexpr Integer MaxSpacing = 10000;   // pixels between lines or characters
// The loader accepts 0 to 256 columns; 0 and 1 both draw no column lines.
constexpr Integer MaxBandColumns = 256;
}  // namespace

// ===========================================================================
// TfrMemoView: fields, properties and records (wrapping, drawing and
// printing of the text are in FR_ClassMemo.cpp).

TfrMemoView::TfrMemoView() : Font(new TFont) {
  Typ = gtMemo;
  BaseName = "Memo";
  Flags = flStretched | flWordWrap;
  Font->SetName("Arial");
  Font->SetSize(10);
  Font->SetColor(clBlack);
  Font->SetCharset(TFontCharset(frCharset));
}

// The view owns the font that its constructor creates.
TfrMemoView::~TfrMemoView() { delete Font; }

namespace {
// Entry by entry the partner of MemoFlagBits. Both property methods pass the count 6, so a new
// flag needs an entry in each table and a new count in both calls.
const char* const MemoFlagNames[] = {"WORDWRAP", "WORDBREAK", "AUTOWIDTH", "TEXTONLY", "SUPPRESS", "HIDEZEROS"};
const Word MemoFlagBits[] = {flWordWrap, flWordBreak, flAutoSize, flTextOnly, flSuppressRepeated, flHideZeros};
}  // namespace

// Names are compared in upper case, but the base class gets the name as it was written.
// "Stretched" is not in the memo's table and so goes to the base class. A font style arrives as a
// number, which frGetFontStyle turns into a style set.
void TfrMemoView::SetPropValue(const String& Index, const Variant& Value) {
  String S = UpperCase(Index);
  Word Bit = 0;
  if (S == "FONT.NAME") Font->SetName(Value.AsString());
  else if (S == "FONT.SIZE") Font->SetSize(static_cast<Integer>(Value));
  else if (S == "FONT.STYLE") Font->SetStyle(frGetFontStyle(static_cast<Integer>(Value)));
  else if (S == "FONT.COLOR") Font->SetColor(static_cast<Integer>(Value));
  else if (S == "ALIGNMENT") Alignment = static_cast<Integer>(Value);
  else if (S == "LINESPACING") LineSpacing = static_cast<Integer>(Value);
  else if (S == "CHARSPACING") CharSpacing = static_cast<Integer>(Value);
  else if (FlagProp(S, MemoFlagNames, MemoFlagBits, 6, Bit)) SetFlag(Flags, Bit, static_cast<bool>(Value));
  else TfrView::SetPropValue(Index, Value);
}

Variant TfrMemoView::GetPropValue(const String& Index) {
  String S = UpperCase(Index);
  Word Bit = 0;
  if (S == "FONT.NAME") return Font->Name();
  if (S == "FONT.SIZE") return Font->Size();
  // Despite its name this call changes nothing: it turns the style set into the number that
  // SetPropValue takes back.
  if (S == "FONT.STYLE") return frSetFontStyle(Font->Style());
  if (S == "FONT.COLOR") return Integer(Font->Color());
  if (S == "ALIGNMENT") return Alignment;
  if (S == "LINESPACING") return LineSpacing;
  if (S == "CHARSPACING") return CharSpacing;
  if (FlagProp(S, MemoFlagNames, MemoFlagBits, 6, Bit)) return (Flags & Bit) != 0;
  return TfrView::GetPropValue(Index);
}

// Some of the names listed here, such as GapX and Stretched, have no branch in the memo's own
// property methods; they are answered by TfrView.
void TfrMemoView::DefineProperties() {
  TfrView::DefineProperties();
  for (const char* N : {"Font.Name", "Font.Size", "Font.Style"}) AddProperty(N, 0);
  AddProperty("Font.Color", frdtColor);
  AddProperty("Font", frdtHasEditor);
  AddProperty("Alignment", 0);
  AddProperty("DisplayFormat", frdtHasEditor);
  AddProperty("Highlight", frdtHasEditor, frHighlightEditor);
  AddProperty("LineSpacing", frdtInteger);
  AddProperty("CharSpacing", frdtInteger);
  AddProperty("GapX", frdtInteger);
  AddProperty("GapY", frdtInteger);
  for (const char* N : {"Stretched", "WordWrap", "WordBreak", "AutoWidth", "TextOnly", "Suppress", "HideZeros"})
    AddProperty(N, frdtBoolean);
}

// Reads in the exact order in which SaveToStream writes. A field added to one must be added at the
// same place in the other, behind a version test so that older reports still load.
void TfrMemoView::LoadFromStream(TStream* Stream) {
  TfrView::LoadFromStream(Stream);
  Font->SetName(frReadStringByVersion(Stream));
  // The lower bound is negative, so a size of -8 is within the range.
  Font->SetSize(frReadIntegerIn(Stream, -MaxFontSize, MaxFontSize));
  Font->SetStyle(frGetFontStyle(frReadWord(Stream)));
  Font->SetColor(frReadInteger(Stream));
  Alignment = frReadInteger(Stream);
  Word Charset = frReadWord(Stream);
  // Below version 23 the stored word is read to keep the position right, but frCharset is used
  // instead. Later files use the low byte: 0x01CC gives 0xCC.
  Font->SetCharset(TFontCharset(frVersion < 23 ? frCharset : Integer(Charset & 0xFF)));
  // The highlight belongs to the record in mode 0 alone. Reading must use the same StreamMode as
  // writing, or every field after this point is read from the wrong place.
  if (StreamMode == 0) {
    Highlight.FontStyle = frReadWord(Stream);
    Highlight.FontColor = frReadInteger(Stream);
    Highlight.FillColor = frReadInteger(Stream);
    HighlightStr = frReadStringByVersion(Stream);
  }
  if (frVersion >= 24) {
    LineSpacing = frReadIntegerIn(Stream, -MaxSpacing, MaxSpacing);
    CharSpacing = frReadIntegerIn(Stream, -MaxSpacing, MaxSpacing);
  }
  // In version 21 files word wrap is switched on whatever the stored flags say.
  if (frVersion == 21) Flags |= flWordWrap;
}

void TfrMemoView::SaveToStream(TStream* Stream) {
  TfrView::SaveToStream(Stream);
  frWriteString(Stream, Font->Name());
  frWriteInteger(Stream, Font->Size());
  frWriteWord(Stream, Word(frSetFontStyle(Font->Style())));
  frWriteInteger(Stream, Font->Color());
  frWriteInteger(Stream, Alignment);
  frWriteWord(Stream, Word(Font->Charset()));
  if (StreamMode == 0) {
    frWriteWord(Stream, Highlight.FontStyle);
    frWriteInteger(Stream, Highlight.FontColor);
    frWriteInteger(Stream, Highlight.FillColor);
    frWriteString(Stream, HighlightStr);
  }
  // Both spacings are written without a version test, so what is saved here has to be read with
  // frVersion at 24 or above.
  frWriteInteger(Stream, LineSpacing);
  frWriteInteger(Stream, CharSpacing);
}

// ===========================================================================
// TfrBandView

TfrBandView::TfrBandView() {
  Typ = gtBand;
  BaseName = "Band";
  Flags = flBandOnFirstPage | flBandOnLastPage;
  Format = 0;
}

namespace {
// Runs in parallel with BandFlagBits; both property methods pass 7 as the count.
const char* const BandFlagNames[] = {"FORMNEWPAGE", "PRINTIFSUBSETEMPTY", "BREAKED", "ONFIRSTPAGE",
                                     "ONLASTPAGE", "REPEATHEADER", "PRINTCHILDIFINVISIBLE"};
const Word BandFlagBits[] = {flBandNewPageAfter, flBandPrintIfSubsetEmpty, flBandBreaked, flBandOnFirstPage,
                             flBandOnLastPage, flBandRepeatHeader, flBandPrintChildIfInvisible};

bool In(Integer T, std::initializer_list<Integer> L) { return std::find(L.begin(), L.end(), T) != L.end(); }
}  // namespace

// A change is kept in the view and, where it matters while a report is being built, also passed to
// the run-time band. Without that band, setting VISIBLE does nothing.
void TfrBandView::SetPropValue(const String& Index, const Variant& Value) {
  String S = UpperCase(Index);
  Word Bit = 0;
  TfrBand* B = Parent;  // the run-time band while a report is built
  if (S == "CHILDBAND") {
    ChildBand = Value.AsString();
    if (B) {
      // The old link is cleared before the search, so an empty or unknown name leaves the band
      // without a child. A band cannot become its own child, and bands without a view are passed
      // over.
      B->ChildBand = nullptr;
      for (TfrBand* C : B->Parent->AllBands)
        if (C != B && C->View && SameText(C->Name, ChildBand)) {
          B->ChildBand = C;
          break;
        }
    }
  } else if (FlagProp(S, BandFlagNames, BandFlagBits, 7, Bit)) SetFlag(Flags, Bit, static_cast<bool>(Value));
  else if (S == "CONDITION") FormatStr = Value.AsString();
  else if (S == "COLUMNS") Columns = static_cast<Integer>(Value);
  else if (S == "COLUMNGAP") ColumnGap = static_cast<Integer>(Value);
  else if (S == "COLUMNWIDTH") ColumnWidth = static_cast<Integer>(Value);
  else if (S == "NEWCOLUMNAFTER") NewColumnAfter = static_cast<Integer>(Value);
  else if (S == "VISIBLE") {
    // Only the run-time band's: the design keeps what it says.
    if (B) B->Visible = static_cast<bool>(Value);
  } else {
    // The base class stores the value first; the run-time band then copies the result from the
    // view's fields. TOP also sets DesignY, so the new position replaces the designed one as well.
    TfrView::SetPropValue(Index, Value);
    if (!B) return;
    if (S == "LEFT") B->x = x;
    else if (S == "TOP") B->y = B->DesignY = y;
    else if (S == "WIDTH") B->dx = dx;
    else if (S == "HEIGHT") B->dy = dy;
  }
}

Variant TfrBandView::GetPropValue(const String& Index) {
  String S = UpperCase(Index);
  Word Bit = 0;
  TfrBand* B = Parent;
  // While a report is built the answer comes from the actual link, so a child name that matched no
  // band reads as empty. In the designer it is the stored text.
  if (S == "CHILDBAND") return B ? (B->ChildBand ? B->ChildBand->Name : String()) : ChildBand;
  if (FlagProp(S, BandFlagNames, BandFlagBits, 7, Bit)) return (Flags & Bit) != 0;
  // A band keeps its condition in FormatStr, the field that holds the display format in other
  // views.
  if (S == "CONDITION") return FormatStr;
  if (S == "COLUMNS") return Columns;
  if (S == "COLUMNGAP") return ColumnGap;
  if (S == "COLUMNWIDTH") return ColumnWidth;
  if (S == "NEWCOLUMNAFTER") return NewColumnAfter;
  // A band without a dataset has nothing to go on with.
  if (S == "EOF") return !B || !B->DataSet || B->DataSet->AtLast();
  // With a run-time band, scripts see where the band is now rather than where it was designed.
  // Without one, these names go to the base class.
  if (B) {
    if (S == "LEFT") return B->x;
    if (S == "TOP") return B->y;
    if (S == "WIDTH") return B->dx;
    if (S == "HEIGHT") return B->dy;
    if (S == "VISIBLE") return B->Visible;
  }
  return TfrView::GetPropValue(Index);
}

// Moves the run-time band's own dataset or switches its visibility; the parameters are not used.
// Once there is a run-time band, an unknown method is ignored and gives null instead of reaching
// the base class.
Variant TfrBandView::DoMethod(const String& MethodName, const Variant& Par1, const Variant& Par2,
                              const Variant& Par3) {
  String S = UpperCase(MethodName);
  TfrBand* B = Parent;
  if (!B) return TfrView::DoMethod(MethodName, Par1, Par2, Par3);
  if (S == "HIDE" || S == "SHOW") B->Visible = S == "SHOW";
  else if (TfrDataset* D = B->DataSet) {
    if (S == "FIRST") D->First();
    else if (S == "NEXT") D->Next();
    else if (S == "PRIOR") D->Prior();
  }
  return Null();
}

// The numbers in the lists are BandType() values. DefinePopupMenu repeats most of these lists for
// the matching menu items, so a change here usually needs the same change there.
void TfrBandView::DefineProperties() {
  TfrView::DefineProperties();
  Integer T = BandType();
  if (T != btPageFooter) {
    String Children;
    // The choices are gathered only in the designer, from the child bands of the current page
    // other than this one. They are joined as "Child1;Child2".
    if (CurPage && DocMode == dmDesigning)
      for (TfrView* V : CurPage->Objects)
        if (V != this && V->Typ == gtBand && static_cast<TfrBandView*>(V)->BandType() == btChild)
          Children += (Children.empty() ? "" : ";") + V->Name;
    AddProperty("ChildBand", frdtOneObject | frdtEnum | frdtString, TNotifyEvent(), Children);
    AddProperty("PrintChildIfInvisible", frdtBoolean);
  }
  if (In(T, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18, 21})) AddProperty("Stretched", frdtBoolean);
  if (In(T, {0, 1, 5, 6, 8, 9, 11, 12, 16})) AddProperty("FormNewPage", frdtBoolean);
  if (In(T, {5, 8})) AddProperty("PrintIfSubsetEmpty", frdtBoolean);
  if (In(T, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 21})) AddProperty("Breaked", frdtBoolean);
  if (In(T, {2, 3})) AddProperty("OnFirstPage", frdtBoolean);
  if (T == 3) AddProperty("OnLastPage", frdtBoolean);
  if (In(T, {4, 7, 10, 16, 18})) AddProperty("RepeatHeader", frdtBoolean);
  if (T == btCrossData) AddProperty("DataSource", frdtHasEditor, frCrossDataSourceEditor);
  if (In(T, {5, 8, 11})) {
    AddProperty("Columns", frdtInteger);
    AddProperty("ColumnWidth", frdtSize);
    AddProperty("ColumnGap", frdtSize);
    AddProperty("DataSource", frdtHasEditor, frDataSourceEditor);
  }
  if (T == btGroupHeader) AddProperty("Condition", frdtString);
  AddProperty("EOF", 0);
}

void TfrBandView::DefinePopupMenu(TPopupMenu* Popup) {
  Integer T = BandType();
  // A type missing from this list, such as 3, gets none of the base class's items and starts with
  // its own.
  if (In(T, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18, 21})) TfrView::DefinePopupMenu(Popup);
  if (In(T, {0, 1, 5, 6, 8, 9, 11, 12, 16})) AddFlagItem(Popup, frLoadStr(frNewPageItem), flBandNewPageAfter, true);
  if (In(T, {5, 8})) AddFlagItem(Popup, frLoadStr(frPrintIfEmptyItem), flBandPrintIfSubsetEmpty, true);
  if (In(T, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 21}))
    AddFlagItem(Popup, frLoadStr(frBreakedItem), flBandBreaked, true);
  if (In(T, {2, 3})) AddFlagItem(Popup, frLoadStr(frOnFirstPageItem), flBandOnFirstPage, false);
  if (T == 3) AddFlagItem(Popup, frLoadStr(frOnLastPageItem), flBandOnLastPage, false);
  if (In(T, {4, 7, 10, 16, 18})) AddFlagItem(Popup, frLoadStr(frRepeatHeaderItem), flBandRepeatHeader, false);
  // Unlike the items above, this one also depends on the view's restrictions.
  if (T != btPageFooter && !(Restrictions & frrfDontModify))
    AddFlagItem(Popup, frLoadStr(frPrintChildItem), flBandPrintChildIfInvisible, false);
}

// The tab is 18 wide and at least 100 long: a caption of 60 gives 68 and is raised to 100, one of
// 120 gives 128. Cross bands have it to the left of the band, the others above it. Without a
// canvas the text cannot be measured, and 100 is used. With one, its font is changed as a side
// effect.
TRect TfrBandView::TitleRect() const {
  Integer Len = 100;
  if (Canvas) {
    TCanvas* C = Canvas;
    SetSmallFont(C);
    Len = std::max<Integer>(100, C->TextWidth(frBandName(BandType())) + 8);
  }
  bool Cross = BandType() >= btCrossHeader && BandType() <= btCrossFooter;
  if (Cross) return {x - 18, y, x, y + Len};
  return {x, y - 18, x + Len, y};
}

// A cross band runs over the full page height and keeps its x and width; any other band runs over
// the full width and keeps its y and height. The view's own fields are overwritten.
void TfrBandView::SpanPage(const TfrPage* Page) {
  Integer T = BandType();
  if (T >= btCrossHeader && T <= btCrossFooter) {
    y = 0;
    dy = Page->PrnInfo.Pgh;
  } else {
    x = 0;
    dx = Page->PrnInfo.Pgw;
  }
}

void TfrBandView::Draw(TCanvas* ACanvas) {
  FrameWidth = 1.0f;
  Integer T = BandType();
  bool Cross = T >= btCrossHeader && T <= btCrossFooter;
  // Must come before ScaleCoords, because it writes page sizes into the coordinates that are then
  // scaled.
  if (CurPage) SpanPage(CurPage);
  BeginDraw(ACanvas);
  ScaleCoords();
  TCanvas* C = Canvas;
  C->Brush()->SetStyle(bsClear);
  C->Pen()->SetWidth(1);
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(clGray);
  // Rectangle leaves out its right and bottom edges, hence the + 1.
  C->Rectangle(x, y, x + dx + 1, y + dy + 1);
  if (Columns > 1 && CurPage) {
    C->Pen()->SetColor(clGray);
    // Draws the right edge of each column. With a left edge of 30, a width of 200 and a gap of 10,
    // the lines stand at 230 and 440.
    for (Integer I = 1; I <= Columns; ++I) {
      Integer X = CurPage->LeftEdge() + (I - 1) * (ColumnWidth + ColumnGap) + ColumnWidth;
      C->MoveTo(X, y);
      C->LineTo(X, y + dy);
    }
  }
  SetSmallFont(C);
  String Title = frBandName(T);
  std::unique_ptr<TFont> Turned;
  auto TextTurned = [&](Integer X, Integer Y) {
    // The turned font is selected straight into the device context, so text colour and background
    // mode are set there too. The old font must be selected back before DeleteObject, as a font
    // still in use by a context must not be deleted.
    HFONT F = frCreateRotatedFont(C->Font());
    HGDIOBJ Old = SelectObject(C->Handle(), F);
    SetBkMode(C->Handle(), TRANSPARENT);
    SetTextColor(C->Handle(), ColorToRGB(clBlack));
    TextOut(C->Handle(), X, Y, Title.c_str(), Integer(Title.size()));
    SelectObject(C->Handle(), Old);
    DeleteObject(F);
  };
  if (frShowBandTitles) {
    TRect R = TitleRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->Pen()->SetColor(clGray);
    // The tab ends at y, which Rectangle would leave out. The extra pixel puts its lower line onto
    // the band's upper frame line.
    C->Rectangle(R.Left, R.Top, R.Right, R.Bottom + (Cross ? 0 : 1));
    C->Brush()->SetStyle(bsClear);
    // The turned caption starts near the bottom of the tab, not the top.
    if (Cross) TextTurned(R.Left + 2, R.Bottom - 4);
    else C->TextOut(R.Left + 4, R.Top + 3, Title);
  } else {
    C->Brush()->SetStyle(bsClear);
    if (Cross) TextTurned(x + 2, y + dy - 4);
    else C->TextOut(x + 2, y + 2, Title);
  }
  // Both title branches leave the brush clear, so it is set back to solid before the canvas is
  // handed on.
  C->Brush()->SetStyle(bsSolid);
  RestoreCoords();
}

// With titles shown, the region is the band joined with its tab, so that the tab is covered as
// well. Growing widens the band's rectangle by 10 on each side but not the tab. The caller
// receives a new region handle and has to free it.
HRGN TfrBandView::GetClipRgn(bool Grown) {
  if (!frShowBandTitles) return TfrView::GetClipRgn(Grown);
  TRect R{x, y, x + dx + 1, y + dy + 1};
  if (Grown) InflateRect(&R, 10, 10);
  HRGN Band = CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
  TRect Tab = TitleRect();
  HRGN TabRgn = CreateRectRgn(Tab.Left, Tab.Top, Tab.Right, Tab.Bottom);
  CombineRgn(Band, Band, TabRgn, RGN_OR);
  // CombineRgn has merged the tab into Band, so the tab's own region is no longer needed.
  DeleteObject(TabRgn);
  return Band;
}

void TfrBandView::LoadFromStream(TStream* Stream) {
  TfrView::LoadFromStream(Stream);
  // Records before version 24 end with the base part. For them the child band and column fields
  // keep the values they had.
  if (frVersion >= 24) {
    ChildBand = frReadString(Stream);
    Columns = frReadIntegerIn(Stream, 0, MaxBandColumns);
    ColumnWidth = frReadCoordinate(Stream);
    ColumnGap = frReadCoordinate(Stream);
    NewColumnAfter = frReadInteger(Stream);
  }
}

void TfrBandView::SaveToStream(TStream* Stream) {
  TfrView::SaveToStream(Stream);
  frWriteString(Stream, ChildBand);
  // The order has to match LoadFromStream: count, width, gap, then NewColumnAfter.
  for (Integer V : {Columns, ColumnWidth, ColumnGap, NewColumnAfter}) frWriteInteger(Stream, V);
}

// ===========================================================================
// TfrSubReportView

TfrSubReportView::TfrSubReportView() {
  Typ = gtSubReport;
  BaseName = "SubReport";
}

void TfrSubReportView::Draw(TCanvas* ACanvas) {
  FrameWidth = 1.0f;
  BeginDraw(ACanvas);
  ScaleCoords();
  TCanvas* C = Canvas;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(clBlack);
  C->Rectangle(x, y, x + dx + 1, y + dy + 1);
  SetSmallFont(C);
  C->Brush()->SetStyle(bsClear);
  // Lies inside the one-pixel frame, so a long caption is cut off before it covers the border.
  TRect R{x + 1, y + 1, x + dx, y + dy};
  // SubPage counts from 0 but is shown from 1: a stored 1 reads as 2.
  C->TextRect(R, x + 2, y + 2, frLoadStr(frSubReportText) + " " + IntToStr(SubPage + 1));
  C->Brush()->SetStyle(bsSolid);
  RestoreCoords();
}

void TfrSubReportView::LoadFromStream(TStream* Stream) {
  TfrView::LoadFromStream(Stream);
  // Stored as read, with no check here that such a page exists.
  SubPage = frReadInteger(Stream);
}

void TfrSubReportView::SaveToStream(TStream* Stream) {
  TfrView::SaveToStream(Stream);
  frWriteInteger(Stream, SubPage);
}

// ===========================================================================
// TfrPictureView

TfrPictureView::TfrPictureView() : Picture(new TPicture) {
  Typ = gtPicture;
  BaseName = "Picture";
  // A new picture is stretched to its view but keeps its proportions.
  Flags = flStretched | flPictRatio;
}

// The view owns the picture that its constructor creates.
TfrPictureView::~TfrPictureView() { delete Picture; }

// BLOBTYPE is cut down to a byte without a range check. GetBlob treats 1 and anything above 3 as
// no kind and loads nothing.
void TfrPictureView::SetPropValue(const String& Index, const Variant& Value) {
  String S = UpperCase(Index);
  if (S == "CENTER") SetFlag(Flags, flPictCenter, static_cast<bool>(Value));
  else if (S == "KEEPASPECT") SetFlag(Flags, flPictRatio, static_cast<bool>(Value));
  else if (S == "BLOBTYPE") BlobType = Byte(static_cast<Integer>(Value));
  else TfrView::SetPropValue(Index, Value);
}

Variant TfrPictureView::GetPropValue(const String& Index) {
  String S = UpperCase(Index);
  if (S == "CENTER") return (Flags & flPictCenter) != 0;
  if (S == "KEEPASPECT") return (Flags & flPictRatio) != 0;
  if (S == "BLOBTYPE") return Integer(BlobType);
  return TfrView::GetPropValue(Index);
}

void TfrPictureView::DefineProperties() {
  TfrView::DefineProperties();
  AddProperty("Picture", frdtHasEditor, frPictureEditor);
  AddProperty("Stretched", frdtBoolean);
  AddProperty("Center", frdtBoolean);
  AddProperty("KeepAspect", frdtBoolean);
  AddProperty("DataField", frdtOneObject | frdtHasEditor | frdtString, frDataFieldEditor);
  // In the order of the stored values: 0 bitmap, 1 none, 2 metafile, 3 icon.
  AddProperty("BlobType", frdtEnum, TNotifyEvent(), "btBMP;btJPG;btWMF;btICO");
}

void TfrPictureView::ShowEditor() { frPictureEditor(nullptr); }

void TfrPictureView::DefinePopupMenu(TPopupMenu* Popup) {
  TfrView::DefinePopupMenu(Popup);
  AddFlagItem(Popup, frLoadStr(frCenterPictureItem), flPictCenter, true);
  AddFlagItem(Popup, frLoadStr(frKeepAspectItem), flPictRatio, true);
  // Picks up the item just added, so the aspect item must stay the last one at this point. It is
  // greyed out and unchecked without Stretched, because Draw ignores the ratio then.
  TMenuItem* Keep = Popup->Items()->Items(Popup->Items()->Count() - 1);
  bool Stretched = (Flags & flStretched) != 0;
  Keep->SetEnabled(Stretched);
  Keep->SetChecked(Stretched && (Flags & flPictRatio));
}

void TfrPictureView::KeepAspectClick(TObject*) {}

// There are three cases. With no picture at all, a placeholder is drawn in the designer and
// nothing elsewhere; with raw bytes that could not be loaded, a crossed frame; otherwise the
// graphic itself. The view's frame is drawn in all of them.
void TfrPictureView::Draw(TCanvas* ACanvas) {
  BeginDraw(ACanvas);
  ScaleCoords();
  DrawBackground();
  TCanvas* C = Canvas;
  TGraphic* G = Picture->Graphic();
  // The picture's own area: the view's size, not the frame's outer pixel.
  TRect R{DRect.Left, DRect.Top, DRect.Right - 1, DRect.Bottom - 1};
  if ((!G || G->Empty()) && RawGraphic.empty()) {
    if (DocMode == dmDesigning) {
      SetSmallFont(C);
      C->Brush()->SetStyle(bsClear);
      C->TextRect(R, x + 20, y + 3, frLoadStr(frPictureText));
      C->Brush()->SetStyle(bsSolid);
      // The picture is optional: without the resource just the caption is shown.
      if (FindResourceEntry("FR_EMPTY", RT_BITMAP)) {
        TBitmap Empty;
        Empty.LoadFromResourceName(HInstance, "FR_EMPTY");
        C->Draw(x + 1, y + 2, &Empty);
      }
    }
  } else if (!G || G->Empty()) {
    // A graphic this platform cannot play: a crossed frame.
    C->Pen()->SetColor(clGray);
    C->MoveTo(R.Left, R.Top);
    C->LineTo(R.Right - 1, R.Bottom - 1);
    C->MoveTo(R.Right - 1, R.Top);
    C->LineTo(R.Left, R.Bottom - 1);
  } else {
    Integer W = R.Width(), H = R.Height();
    Integer GW = G->Width(), GH = G->Height();
    TRect D;
    if (!(Flags & flStretched)) {
      // An unstretched picture still follows the zoom: 100 pixels at a scale of 1.5 take 150.
      Integer PW = frRound(GW * ScaleX), PH = frRound(GH * ScaleY);
      D = {R.Left, R.Top, R.Left + PW, R.Top + PH};
      // The offset turns negative when the picture is larger than the view: 140 in 100 gives -20,
      // so it hangs over equally on both sides.
      if (Flags & flPictCenter) OffsetRect(&D, (W - PW) / 2, (H - PH) / 2);
    } else {
      D = R;
      if ((Flags & flPictRatio) && GW > 0 && GH > 0) {
        // The smaller factor wins, so the picture fits both ways. A 100 by 100 graphic in a 200 by
        // 100 view has KX = 2 and KY = 1, so the width becomes 100, and centring moves it right by
        // 50.
        double KX = double(W) / GW, KY = double(H) / GH;
        if (KX < KY) D.Bottom = D.Top + frRound(GH * KX);
        else D.Right = D.Left + frRound(GW * KY);
        if (Flags & flPictCenter) OffsetRect(&D, (W - D.Width()) / 2, (H - D.Height()) / 2);
      }
    }
    if (dynamic_cast<TMetafile*>(G)) {
      // A metafile plays straight onto the canvas, clipped to the view: its
      // texts stay texts for the printer and for the preview's search.
      HDC Dc = C->Handle();
      // Saving the context lets RestoreDC remove the clip again, so that the frame and later views
      // are not cut off.
      Integer Saved = SaveDC(Dc);
      IntersectClipRect(Dc, R.Left, R.Top, R.Right, R.Bottom);
      C->StretchDraw(D, G);
      RestoreDC(Dc, Saved);
    } else {
      // Through a bitmap of the graphic's size, stretched colour on colour.
      TBitmap B;
      // Keeps the bitmap at least one pixel in size even if the graphic reports 0.
      B.SetSize(std::max(1, GW), std::max(1, GH));
      // Transparent parts of the graphic show this colour: the view's fill, or white if it has
      // none.
      B.Canvas()->Brush()->SetColor(FillColor == clTransparentFill ? clWhite : FillColor);
      B.Canvas()->FillRect(TRect{0, 0, GW, GH});
      B.Canvas()->Draw(0, 0, G);
      HDC Dc = C->Handle();
      // The mode belongs to the context, so the old one is put back after the copy.
      Integer OldMode = SetStretchBltMode(Dc, COLORONCOLOR);
      StretchBlt(Dc, D.Left, D.Top, D.Width(), D.Height(), B.Canvas()->Handle(), 0, 0, GW, GH, SRCCOPY);
      SetStretchBltMode(Dc, OldMode);
    }
  }
  // Drawn last, so that the picture does not cover the frame.
  DrawFrame();
  RestoreCoords();
}

namespace {
// These numbers are written into report streams, so they must keep their meaning. Any other number
// gives null, which callers have to test.
std::unique_ptr<TGraphic> NewGraphic(Byte Kind) {
  switch (Kind) {
    case 1: return std::make_unique<TBitmap>();
    case 2: return std::make_unique<TMetafile>();
    case 3: return std::make_unique<TIcon>();
    default: return nullptr;
  }
}

// The reverse of NewGraphic. A graphic of any other class gives 0, and SaveToStream then writes no
// data for it.
Byte KindOf(TGraphic* G) {
  if (!G) return 0;
  if (dynamic_cast<TBitmap*>(G)) return 1;
  if (dynamic_cast<TMetafile*>(G)) return 2;
  if (dynamic_cast<TIcon*>(G)) return 3;
  return 0;
}
}  // namespace

// Replaces the picture with the field's contents; a missing or null field empties it. The raw
// bytes go first, or Draw would show a crossed frame for the previous picture.
void TfrPictureView::GetBlob(TField* B) {
  RawGraphic.clear();
  if (!B || B->IsNull()) {
    Picture->Assign(nullptr);
    return;
  }
  // 0 bitmap, 2 metafile, 3 icon; 1 names no kind and loads nothing.
  Byte Kind = BlobType == 0 ? 1 : BlobType == 2 ? 2 : BlobType == 3 ? 3 : 0;
  std::unique_ptr<TGraphic> G = NewGraphic(Kind);
  if (!G) {
    Picture->Assign(nullptr);
    return;
  }
  TMemoryStream S;
  frAssignBlobToStream(B, &S);
  // A load error is not caught here and reaches the caller, unlike in LoadFromStream.
  G->LoadFromStream(&S);
  Picture->SetGraphic(G.get());
}

void TfrPictureView::LoadFromStream(TStream* Stream) {
  TfrView::LoadFromStream(Stream);
  Byte Kind = frReadByte(Stream);
  // Version 1.0 gives 10 and has no BlobType byte; version 1.1 gives 11 and has one.
  if (ObjectVersionMajor * 10 + ObjectVersionMinor > 10) BlobType = frReadByte(Stream);
  // This is the stream position at which the graphic ends, not its length.
  Int64 End = frReadInteger(Stream);
  Int64 Start = Stream->Position();
  // An end before the graphic or past the stream is no picture record.
  if (End < Start || End > Stream->Size()) throw EReadError("Stream read error");
  Picture->Assign(nullptr);
  RawGraphic.clear();
  RawKind = 0;
  if (Kind != 0 && End > Start) {
    std::vector<Byte> Bytes(size_t(End - Start));
    Stream->ReadBuffer(Bytes.data(), Integer(Bytes.size()));
    // The bytes have already been read, so for an unknown kind they are simply dropped and the
    // picture stays empty.
    std::unique_ptr<TGraphic> G = NewGraphic(Kind);
    if (G) {
      TMemoryStream S;
      S.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
      S.SetPosition(0);
      try {
        G->LoadFromStream(&S);
        Picture->SetGraphic(G.get());
      } catch (const EInvalidGraphic&) {
        // The bytes of a graphic that cannot be loaded are kept with their kind. Draw shows a
        // crossed frame for them, and SaveToStream writes them back unchanged, so the picture is
        // not lost from the report.
        RawKind = Kind;
        RawGraphic = std::move(Bytes);
      }
    }
  }
  // Continues at the recorded end however much the graphic used, so that the next record starts in
  // the right place.
  Stream->SetPosition(End);
}

void TfrPictureView::SaveToStream(TStream* Stream) {
  TfrView::SaveToStream(Stream);
  TGraphic* G = Picture->Graphic();
  // Raw bytes count only while no usable graphic has taken their place.
  bool Raw = !RawGraphic.empty() && (!G || G->Empty());
  Byte Kind = Raw ? RawKind : (G && !G->Empty() ? KindOf(G) : 0);
  frWriteByte(Stream, Kind);
  frWriteByte(Stream, BlobType);
  Int64 Pos = Stream->Position();
  // Reserves room for the end position, which is not known yet. If the number sits at 100 to 103
  // and 500 bytes follow, 604 is written back at 100, and the stream then returns to 604.
  frWriteInteger(Stream, 0);
  if (Raw) Stream->WriteBuffer(RawGraphic.data(), Integer(RawGraphic.size()));
  else if (Kind != 0) G->SaveToStream(Stream);
  Int64 End = Stream->Position();
  Stream->SetPosition(Pos);
  frWriteInteger(Stream, Integer(End));
  Stream->SetPosition(End);
}

// ===========================================================================
// TfrLineView

TfrLineView::TfrLineView() {
  Typ = gtLine;
  BaseName = "Line";
  FrameTyp = frbLeft;
}

void TfrLineView::DefineProperties() {
  TfrView::DefineProperties();
  AddProperty("Stretched", frdtBoolean);
}

// A line is a view with a single frame side. A size of 5 by 80 becomes a vertical line with dx 0
// and the left side; 80 by 5 becomes a horizontal one with dy 0 and the top side. Equal sizes
// count as vertical.
void TfrLineView::Orient() {
  if (dx <= dy) {
    dx = 0;
    FrameTyp = frbLeft;
  } else {
    dy = 0;
    FrameTyp = frbTop;
  }
}

void TfrLineView::Draw(TCanvas* ACanvas) {
  BeginDraw(ACanvas);
  // Must precede DrawFrame, since it chooses the frame side that is drawn.
  Orient();
  ScaleCoords();
  DrawFrame();
  RestoreCoords();
}

void TfrLineView::Print(TStream* Stream) {
  // FRemain was set to the full height by CalcHeight. In mode 2 the printed height is taken off
  // it, and the mode is then reset to 0 before the base class prints.
  if (DrawMode == 2) FRemain -= dy;
  DrawMode = 0;
  TfrView::Print(Stream);
}

Integer TfrLineView::CalcHeight() {
  FRemain = dy;
  return dy;
}

// Widens the bare line by the thickness of its pen. A single line of width 3 reaches 2 pixels to
// the near side and 1 to the far side; a double one needs about three times the width. The caller
// has to free the returned region.
HRGN TfrLineView::GetClipRgn(bool Grown) {
  TRect R{x, y, x + dx + 1, y + dy + 1};
  double W = FrameWidth;
  Integer Near = FrameStyle == fsDouble ? frRound(1.5 * W) : frRound(W / 2);
  Integer Far = FrameStyle == fsDouble ? frRound((W - 1) / 2 + W) : frRound((W - 1) / 2);
  // The same test as in Orient, so the region is widened across the line even if Orient has not
  // run yet.
  bool Vertical = dx <= dy;
  if (Vertical) {
    R.Left -= Near;
    R.Right += Far;
  } else {
    R.Top -= Near;
    R.Bottom += Far;
  }
  if (Grown) InflateRect(&R, 10, 10);
  return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

// ===========================================================================
// Dialog controls

TfrControl::TfrControl() {
  Typ = gtAddIn;
  FillColor = clBtnFace;
  FrameTyp = 0;
}

void TfrControl::DefineProperties() {
  // The base class's properties are left out on purpose of this list: it is cleared and built up
  // from scratch, so a control shows just these names.
  ClearPropList();
  AddProperty("Name", frdtOneObject | frdtString);
  for (const char* N : {"Left", "Top", "Width", "Height"}) AddProperty(N, frdtSize);
  AddProperty("Visible", frdtBoolean);
  AddProperty("Restrictions", frdtHasEditor, frRestrEditor);
}

// The control paints itself into a bitmap, which is then copied to the view's place. The extra
// pixel in each direction covers the right and bottom edges.
void TfrControl::PaintToCanvas(TCanvas* ACanvas) {
  TBitmap B;
  B.SetSize(dx + 1, dy + 1);
  B.Canvas()->Brush()->SetColor(clBtnFace);
  B.Canvas()->FillRect(TRect{0, 0, dx + 1, dy + 1});
  if (Control) {
    // The control paints in its own coordinates, so it is moved to the origin. PlaceControl gives
    // it its real position on the form.
    Control->SetBounds(0, 0, dx, dy);
    HDC Dc = B.Canvas()->Handle();
    if (auto* W = dynamic_cast<TWinControl*>(Control)) {
      // A window control needs a parent before its handle can be created. Without one, just the
      // background is shown.
      if (W->Parent()) SendMessage(W->Handle(), WM_PRINTCLIENT, WPARAM(Dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    } else {
      // A control without a window of its own cannot be sent window messages, so they are
      // performed on it directly.
      Control->Perform(WM_ERASEBKGND, WPARAM(Dc), 0);
      Control->Perform(WM_PAINT, WPARAM(Dc), 0);
    }
  }
  ACanvas->Draw(x, y, &B);
}

void TfrControl::Draw(TCanvas* ACanvas) {
  BeginDraw(ACanvas);
  ScaleCoords();
  PaintToCanvas(Canvas);
  RestoreCoords();
}

// Puts the control on the form at the view's position and size; a view without a control is
// skipped.
void TfrControl::PlaceControl(TWinControl* Form) {
  if (!Control) return;
  Control->SetParent(Form);
  Control->SetBounds(x, y, dx, dy);
}

TfrNonVisualControl::TfrNonVisualControl() {
  // The size is fixed. Draw sets it again, so a size changed by loading or dragging does not last.
  dx = dy = 28;
  // If the resource is missing, FBmp stays null and Draw leaves the icon out.
  if (FindResourceEntry("FR_NONVISUALCOMPONENT", RT_BITMAP)) {
    FBmp = std::make_unique<TBitmap>();
    FBmp->LoadFromResourceName(HInstance, "FR_NONVISUALCOMPONENT");
  }
}

TfrNonVisualControl::~TfrNonVisualControl() = default;

void TfrNonVisualControl::SetPropValue(const String& Index, const Variant& Value) {
  TfrControl::SetPropValue(Index, Value);
  // Keeps the component's name in step with the view's. The base class goes first, so if it throws
  // the component keeps its old name.
  if (UpperCase(Index) == "NAME" && Component) Component->SetName(Value.AsString());
}

void TfrNonVisualControl::DefineProperties() {
  // Position and size are left out of the list, as is Visible, which TfrControl offers.
  ClearPropList();
  AddProperty("Name", frdtOneObject | frdtString);
  AddProperty("Restrictions", frdtHasEditor, frRestrEditor);
}

void TfrNonVisualControl::Draw(TCanvas* ACanvas) {
  dx = dy = 28;
  BeginDraw(ACanvas);
  ScaleCoords();
  Canvas->Brush()->SetColor(clBtnFace);
  Canvas->FillRect(DRect);
  DrawBackground();
  // A copy is passed because DrawEdge takes a rectangle it may change, and DRect is still needed
  // to place the icon.
  TRect R = DRect;
  DrawEdge(Canvas->Handle(), &R, EDGE_RAISED, BF_RECT);
  Canvas->Refresh();
  if (FBmp) {
    FBmp->SetTransparent(true);
    Canvas->Draw(DRect.Left + 2, DRect.Top + 2, FBmp.get());
  }
  RestoreCoords();
}
