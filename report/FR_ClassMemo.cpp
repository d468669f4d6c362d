// The memo's text: expansion of bracketed expressions, wrapping (with
// syllable breaks for Cyrillic words), drawing aligned and turned, printing
// into prepared pages, and the designer's popup items.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "report/FR_Class.h"
#include "report/FR_DBSet.h"
#include "report/FR_Fmted.h"

namespace {
// The values run on from the first, so frHideZerosItem is 53838. DefinePopupMenu passes them to
// frLoadStr as caption numbers, so a name inserted in the middle would shift the captions of the
// items after it.
enum : Integer {
  frVarFormatItem = 53831, frFontItem, frClearContentsItem, frWordWrapItem, frAutoSizeItem, frTextOnlyItem,
  frSuppressItem, frHideZerosItem
};

bool IsDelimiter(char C) { return C == ' ' || C == ',' || C == '-' || C == '.'; }
bool IsLineBreak(char C) { return C == '\r' || C == '\n'; }

// Strips the mark wherever it stands in the line, since it is a flag for the layout code and must
// be neither measured nor drawn.
String WithoutMark(const String& S) {
  String R = S;
  R.erase(std::remove(R.begin(), R.end(), frParagraphMark), R.end());
  return R;
}

// Has to be asked of the line as wrapped, before WithoutMark has removed the mark. The drawing
// code uses it to leave a paragraph's last line unjustified.
bool EndsParagraph(const String& S) { return !S.empty() && S.back() == frParagraphMark; }

// Capitals of code page 1251 for the syllable rules: а..я and ё.
Byte Upper1251(Byte C) {
  if (C >= 224) return Byte(C - 32);
  if (C == 184) return 168;
  return C;
}
// Expects a code that has been through Upper1251; a lower-case vowel would count as a consonant.
bool IsVowel1251(Byte C) {
  switch (C) {
    case 168: case 192: case 197: case 200: case 206: case 211: case 219: case 221: case 222: case 223:
      return true;
    default: return false;
  }
}
bool IsSign1251(Byte C) { return C == 218 || C == 220; }
}  // namespace

// The places after which a word may be broken, counted in characters from
// its start, in increasing order.
static std::vector<Integer> frBreakPositions(const String& Word) {
  // Works on vowel patterns: a break falls between two vowels, after a vowel followed by consonant
  // and vowel, or between two consonants before a vowel, unless the second is a sign.
  // Consonant-vowel three times over gives 2 and 4; consonant, vowel, consonant, consonant, vowel,
  // consonant gives 3. A word without a listed vowel gets no break at all.
  std::vector<Integer> R;
  Integer N = Integer(Word.size());
  if (N < 5) return R;
  std::vector<Byte> U(size_t(N) + 1);
  for (Integer I = 1; I <= N; ++I) U[size_t(I)] = Upper1251(Byte(Word[size_t(I - 1)]));
  auto V = [&](Integer I) { return IsVowel1251(U[size_t(I)]); };
  // These bounds leave at least two characters on each side of a break and keep I + 2 within the
  // word.
  for (Integer I = 2; I <= N - 2; ++I) {
    bool Break = (V(I) && V(I + 1)) || (V(I) && !V(I + 1) && V(I + 2)) ||
                 (!V(I) && !V(I + 1) && !IsSign1251(U[size_t(I + 1)]) && V(I + 2));
    if (Break) R.push_back(I);
  }
  return R;
}

// One list serves every memo, and WrapMemo clears it. A result has to be copied out, as Draw and
// CalcHeight do into Memo1, before the next memo is wrapped.
TStringList* TfrMemoView::WrapList() {
  static TStringList* L = new TStringList;
  return L;
}

// A one-pixel bitmap made on first use and shared from then on, so text can be measured without a
// visible canvas. Its font and character spacing are left over from the last user and must be set
// before measuring.
TCanvas* TfrMemoView::MeasureCanvas() {
  static TBitmap* B = [] {
    auto* Bmp = new TBitmap;
    Bmp->SetSize(1, 1);
    return Bmp;
  }();
  return B->Canvas();
}

void TfrMemoView::SetCanvasFont(TCanvas* C, double Scale) {
  C->Font()->Assign(Font);
  // Converts points to pixels at 96 per inch: 12 points give 16 pixels at scale 1 and 32 at scale
  // 2. The negative sign asks Windows for a character height, without the internal leading.
  C->Font()->SetHeight(-frRound(Font->Size() * 96 / 72.0 * Scale));
}

// ---------------------------------------------------------------- expansion

void TfrMemoView::ExpandMemo() {
  // Memo keeps the text with its expressions and Memo1 receives the result, so the next record can
  // be expanded from the same source.
  Memo1->Clear();
  TStringList Parts;
  for (Integer I = 0; I < Memo->Count(); ++I) {
    String S = Memo->Strings(I);
    if (S.empty()) {
      Memo1->Add(S);
      continue;
    }
    if (!(Flags & flTextOnly)) frExpandVariables(S);
    // A value with line breaks becomes several lines.
    Parts.SetText(S);
    // An expression that expands to nothing still takes up a line, so the lines below it do not
    // move up.
    if (Parts.Count() == 0) Memo1->Add(String());
    for (Integer J = 0; J < Parts.Count(); ++J) Memo1->Add(Parts.Strings(J));
  }
}

// ----------------------------------------------------------------- wrapping

void TfrMemoView::OutLine(const String& S) { WrapList()->Add(S); }

void TfrMemoView::WrapLine(const String& S, Integer MaxWidth, Integer MaxLines) {
  TCanvas* C = MeasureCanvas();
  TStringList* Out = WrapList();
  auto Width = [C](const String& T) { return C->TextWidth(T); };
  size_t N = S.size();
  bool HasBreak = S.find_first_of("\r\n") != String::npos;
  // Text that fits, or has fewer than two characters, goes out as one closed paragraph. An empty
  // string becomes a line holding just the mark.
  if (!HasBreak && (N < 2 || Width(S) <= MaxWidth)) {
    OutLine(S + frParagraphMark);
    return;
  }
  const size_t None = String::npos;
  size_t Beg = 0, Cand = None, I = 0;
  auto Paragraph = [&](size_t From) {
    size_t E = From;
    while (E < N && !IsLineBreak(S[E])) ++E;
    return E;
  };
  // A space at the break is dropped, while other delimiters stay at the line's end: "ab cd" yields
  // "ab", but "ab-cd" yields "ab-".
  auto UpToCandidate = [&]() { return S.substr(Beg, (S[Cand] == ' ' ? Cand : Cand + 1) - Beg); };
  while (I < N) {
    // Counts the whole list, lines of earlier strings included. What is left of S at that point is
    // dropped.
    if (Out->Count() >= MaxLines) return;
    char Ch = S[I];
    // A run of break characters ends one paragraph, however long it is: "a\r\n\r\nb" gives two
    // lines and no blank one between them.
    if (IsLineBreak(Ch)) {
      OutLine(S.substr(Beg, I - Beg) + frParagraphMark);
      while (I < N && IsLineBreak(S[I])) ++I;
      Beg = I;
      Cand = None;
      continue;
    }
    // Spaces are exempt, so blanks at a line's end may hang over the edge without forcing a break.
    if (Ch != ' ' && Width(S.substr(Beg, I - Beg + 1)) > MaxWidth) {
      if (Flags & flWordBreak) {
        // Finds the whole word that overflows, not just the part scanned so far, because the
        // syllable rules need the letters after the break too.
        size_t WStart = Cand == None ? Beg : Cand + 1, WEnd = WStart;
        while (WEnd < N && !IsDelimiter(S[WEnd]) && !IsLineBreak(S[WEnd])) ++WEnd;
        size_t Cut = None;
        // Positions come in increasing order, so the last one that fits wins. The width is taken
        // from Beg and includes the hyphen, so words already on the line count as well.
        for (Integer P : frBreakPositions(S.substr(WStart, WEnd - WStart)))
          if (Width(S.substr(Beg, WStart + size_t(P) - Beg) + "-") <= MaxWidth) Cut = WStart + size_t(P);
        if (Cut != None) {
          OutLine(S.substr(Beg, Cut - Beg) + "-");
          Beg = I = Cut;
          Cand = None;
          continue;
        }
        // No syllable fits: the rest of the paragraph stays whole.
        if (Cand != None) OutLine(UpToCandidate());
        size_t From = Cand == None ? Beg : Cand + 1, End = Paragraph(From);
        OutLine(S.substr(From, End - From) + frParagraphMark);
        I = End;
        while (I < N && IsLineBreak(S[I])) ++I;
        Beg = I;
        Cand = None;
        if (End == N) return;
        continue;
      }
      if (Cand == None) {
        // A word longer than the line is cut; a line takes at least one
        // character, so a box narrower than one never stops the walk.
        size_t Cut = I > Beg ? I : I + 1;
        // Reached when the final character alone is wider than the box: it still goes out, and as
        // the paragraph's end.
        if (Cut >= N) {
          OutLine(S.substr(Beg) + frParagraphMark);
          return;
        }
        OutLine(S.substr(Beg, Cut - Beg));
        Beg = I = Cut;
        continue;
      }
      OutLine(UpToCandidate());
      // The scan steps back to just behind the delimiter, so the start of the overflowing word is
      // measured again on its new line. For "aaa bbb" that overflows in the second word, Cand is 3
      // and the walk resumes at 4.
      Beg = I = Cand + 1;
      Cand = None;
      continue;
    }
    if (IsDelimiter(Ch)) Cand = I;
    ++I;
  }
  // Nothing is left when the text ended with a line break, so "a\r\n" does not gain an empty last
  // line.
  if (Beg < N) OutLine(S.substr(Beg) + frParagraphMark);
}

// Expects dx, dy and the gaps at scale 1, which its callers arrange through ScaleCoords. It leaves
// the lines in WrapList and sets LineHeight and TextHeight, which ShowMemo scales later. Turned
// text runs along the box's height, so dy limits its line length and dx the number of lines.
void TfrMemoView::WrapMemo(bool OnlyShown) {
  TCanvas* C = MeasureCanvas();
  SetCanvasFont(C, 1.0);
  SetTextCharacterExtra(C->Handle(), CharSpacing);
  TStringList* L = WrapList();
  L->Clear();
  bool Turned = (Alignment & frtaVertical) != 0;
  // A 10-point font gives 13 pixels; with a LineSpacing of 2 the lines stand 15 apart.
  LineHeight = frRound(Font->Size() * 96 / 72.0) + LineSpacing;
  Integer MaxWidth = Turned ? dy - 2 * GapY : dx - 2 * GapX;
  // Lines below the box are clipped away; one more is partly shown.
  const Integer MaxLines =
      OnlyShown && LineHeight > 0 ? std::max(0, Turned ? dx - GapX : dy - GapY) / LineHeight + 2
                                  : std::numeric_limits<Integer>::max();
  for (Integer I = 0; I < Memo1->Count() && L->Count() < MaxLines; ++I) {
    const String S = Memo1->Strings(I);
    // Lines that were wrapped earlier pass through as they are; wrapping them again could break
    // them elsewhere and would add further marks.
    if (PreWrapped) OutLine(S);
    else if (Flags & flWordWrap) WrapLine(S, MaxWidth, MaxLines);
    else OutLine(Turned ? S : S + frParagraphMark);
  }
  // Counts the lines in the list, so with OnlyShown it may be less than the height of the full
  // text. Middle and bottom placement need the full figure.
  TextHeight = L->Count() * LineHeight + 2 * GapY;
  // The canvas is shared, so the spacing must not carry over into another measurement.
  SetTextCharacterExtra(C->Handle(), 0);
}

// ------------------------------------------------------------------ drawing

Integer TfrMemoView::AutoWidthOf() {
  // Measures the raw Memo text, because Memo1 has not been filled yet when Draw asks for the
  // width.
  String S = WithoutMark(Memo->Text());
  if (S.size() >= 2 && S.compare(S.size() - 2, 2, "\r\n") == 0) S.resize(S.size() - 2);
  else if (!S.empty() && IsLineBreak(S.back())) S.pop_back();
  TCanvas* C = Canvas;
  SetCanvasFont(C, ScaleY);
  TRect R{0, 0, 0, 0};
  DrawText(C->Handle(), S.c_str(), Integer(S.size()), &R, DT_CALCRECT);
  double Sx = ScaleX != 0 ? ScaleX : 1.0;
  // The text was measured at the drawing scale and is brought back to unscaled units before the
  // frame and gaps are added. 200 pixels at ScaleX 2, with a FrameWidth of 1 and a GapX of 2, give
  // 100 + 1 + 4 + 1 = 106.
  return frRound(R.Width() / Sx + FrameWidth + 2 * GapX + 1);
}

// Lays the text out at scale 1 first and paints at the real scale afterwards. Zooming therefore
// changes the size of the lines, not where they break.
void TfrMemoView::Draw(TCanvas* ACanvas) {
  bool Printing = DocMode == dmPrinting;
  BeginDraw(ACanvas);
  if ((Flags & flAutoSize) && Printing && Memo->Count() > 0) {
    Integer W = AutoWidthOf();
    if (Alignment & frtaVertical) {
      dy = W;
    } else {
      // Keeps the right edge in place, and must run while dx still holds the old width: x 100, dx
      // 50 and W 80 move x to 70, with the edge still at 150.
      if ((Alignment & frtaHorizontal) == frtaRight) x = x + dx - W;
      dx = W;
    }
  }
  Memo1->Assign(Memo.get());
  if (Memo1->Count() > 0) {
    // A paragraph mark anywhere means the lines were already wrapped. This has to be read before
    // the next line drops a final lone mark, which Print adds for just this test.
    PreWrapped = Memo1->Text().find(frParagraphMark) != String::npos;
    if (Memo1->Strings(Memo1->Count() - 1) == String(1, frParagraphMark)) Memo1->Delete(Memo1->Count() - 1);
    // Wrapped at scale 1, so that the lines are those of the printed page.
    double Sx = ScaleX, Sy = ScaleY;
    ScaleX = ScaleY = 1.0;
    ScaleCoords();
    // The slack keeps a line that AutoWidthOf has just fitted from wrapping over a small
    // difference in measured width.
    if ((Flags & flAutoSize) && Printing) dx += 100;
    // Text placed from the top or left edge shows only its first lines; centred or bottom text and an
    // export need them all.
    WrapMemo(!Exporting && !(Alignment & (frtaMiddle | frtaDown)));
    RestoreCoords();
    ScaleX = Sx;
    ScaleY = Sy;
    Memo1->Assign(WrapList());
  }
  ScaleCoords();
  if (!Exporting) {
    DrawBackground();
    DrawFrame();
  }
  // On a first pass the wrapping above still happens, but no text is put out.
  if (Memo1->Count() > 0 && !frFirstPassDraw) ShowMemo();
  SetTextCharacterExtra(Canvas->Handle(), 0);
  RestoreCoords();
}

// Justified text starts at the left edge like left-aligned text. With x 10, dx 100, GapX 2 and a
// text width of 40, right alignment starts at 67 and centring at 40.
void TfrMemoView::DrawLine(const String& Line, Integer& CurY, Integer LineH, const TRect& Clip, Integer Index,
                           Integer Count) {
  TCanvas* C = Canvas;
  String S = WithoutMark(Line);
  Integer TW = C->TextWidth(S);
  Integer X = x + GapX;
  switch (Alignment & frtaHorizontal) {
    case frtaRight: X = x + dx - 1 - GapX - TW; break;
    case frtaCenter: X = x + GapX + (dx - 2 * GapX - TW) / 2; break;
    default: break;
  }
  if (Exporting) {
    // Each line is exported as a cell of its own. Dropping the inner top and bottom sides makes
    // the cells together show one frame around the memo; a single line keeps both.
    Integer Sides = FrameTyp;
    if (Index > 0) Sides &= ~frbTop;
    if (Index < Count - 1) Sides &= ~frbBottom;
    if (CurReport) CurReport->InternalOnExportText(TRect{x, CurY, x + dx, CurY + LineH}, X, CurY, S, Sides);
    return;
  }
  HDC Dc = C->Handle();
  bool Justify = (Alignment & frtaHorizontal) == frtaJustify && !EndsParagraph(Line);
  Integer Blanks = Integer(std::count(S.begin(), S.end(), ' '));
  // Shares the free width among the blanks: dx 100, GapX 2 and a text width of 80 leave 16 pixels
  // to spread. The setting belongs to the device context, so it is cleared after the line or later
  // text would be stretched too.
  if (Justify && Blanks > 0) SetTextJustification(Dc, dx - 2 * GapX - TW, Blanks);
  C->TextRect(Clip, X, CurY, S);
  if (Justify && Blanks > 0) SetTextJustification(C->Handle(), 0, 0);
}

// Turned text starts low and runs upward, so Y is where its first character stands. With y 0, dy
// 100, GapY 2 and a text width of 40, the default start is 98, right alignment starts at 42 and
// centring at 69.
void TfrMemoView::DrawTurnedLine(const String& Line, Integer& CurX, Integer LineH, Integer Index, Integer Count) {
  TCanvas* C = Canvas;
  String S = WithoutMark(Line);
  Integer TW = C->TextWidth(S);
  Integer Y = y + dy - GapY;
  switch (Alignment & frtaHorizontal) {
    case frtaRight: Y = y + GapY + TW; break;
    case frtaCenter: Y = y + dy - 1 - GapY - (dy - 2 * GapY - TW) / 2; break;
    default: break;
  }
  if (Exporting) {
    if (CurReport) CurReport->InternalOnExportText(TRect{CurX, y, CurX + LineH, y + dy}, CurX, Y, S, FrameTyp);
    return;
  }
  HDC Dc = C->Handle();
  HFONT F = frCreateRotatedFont(C->Font());
  HGDIOBJ Old = SelectObject(Dc, F);
  SetBkMode(Dc, TRANSPARENT);
  // The rotated font is selected by hand and carries no colour, so the colour has to be set on the
  // context itself.
  SetTextColor(Dc, ColorToRGB(C->Font()->Color()));
  bool Justify = (Alignment & frtaHorizontal) == frtaJustify && !EndsParagraph(Line);
  Integer Blanks = Integer(std::count(S.begin(), S.end(), ' '));
  if (Justify && Blanks > 0) SetTextJustification(Dc, dy - 2 * GapY - TW, Blanks);
  TRect Clip{DRect.Left + 1, DRect.Top, DRect.Right - 2, DRect.Bottom - 1};
  ExtTextOut(Dc, CurX, Y, ETO_CLIPPED, &Clip, S.c_str(), UINT(S.size()), nullptr);
  if (Justify && Blanks > 0) SetTextJustification(Dc, 0, 0);
  // The old font must go back first: Windows does not delete a font that is still selected into a
  // context.
  SelectObject(Dc, Old);
  DeleteObject(F);
}

// Relies on the LineHeight and TextHeight left by WrapMemo and scales them here. The running
// position stays fractional and is rounded per line: at 16.5 pixels a line, the third starts at
// exactly 33 instead of drifting.
void TfrMemoView::ShowMemo() {
  TCanvas* C = Canvas;
  bool Turned = (Alignment & frtaVertical) != 0;
  double Scale = Turned ? ScaleX : ScaleY;
  SetCanvasFont(C, ScaleY);
  C->Brush()->SetStyle(bsClear);
  SetTextCharacterExtra(C->Handle(), frRound(CharSpacing * ScaleX));
  TRect Clip{DRect.Left + 1, DRect.Top, DRect.Right - 2, DRect.Bottom - 1};
  double LineH = LineHeight * Scale;
  Integer TH = frRound(TextHeight * Scale);
  Integer Count = Memo1->Count();
  if (Turned) {
    double CurX = x + GapX;
    if (Alignment & frtaMiddle) CurX += (dx - TH) / 2;
    if (Alignment & frtaDown) CurX += dx - TH;
    for (Integer I = 0; I < Count; ++I) {
      Integer X = frRound(CurX);
      // Under Limit a line that would reach past the box is left out whole, and so are those after
      // it.
      if (Limit && frRound(CurX + LineH) > x + dx) break;
      DrawTurnedLine(Memo1->Strings(I), X, frRound(LineH), I, Count);
      CurX += LineH;
    }
  } else {
    double CurY = y + GapY;
    Integer Lines = Count;
    if (Exporting) {
      // Vertical placement as empty lines, whole line heights only.
      Integer Shift = 0;
      if (Alignment & frtaMiddle) Shift = (dy - TH) / 2;
      if (Alignment & frtaDown) Shift = dy - TH;
      Integer Above = LineH > 0 ? Integer(Shift / LineH) : 0;
      for (Integer I = 0; I < Above; ++I, CurY += LineH) {
        Integer Y = frRound(CurY);
        if (CurReport) CurReport->InternalOnExportText(TRect{x, Y, x + dx, Y + frRound(LineH)}, x + GapX, Y, "", 0);
      }
    } else if (!Limit) {
      // With Limit set the text starts at the top whatever its alignment, so a line that does not
      // fit is cut from the end.
      if (Alignment & frtaMiddle) CurY += (dy - TH) / 2;
      if (Alignment & frtaDown) CurY += dy - TH;
    }
    for (Integer I = 0; I < Lines; ++I) {
      if (Limit && frRound(CurY + LineH) > y + dy) break;
      Integer Y = frRound(CurY);
      DrawLine(Memo1->Strings(I), Y, frRound(LineH), Clip, I, Count);
      CurY += LineH;
    }
    // Empty rows fill the remaining height for as long as a whole one fits. A zero line height
    // would never advance CurY, hence the test.
    if (Exporting && LineH > 0)
      for (; CurY + LineH <= y + dy; CurY += LineH) {
        Integer Y = frRound(CurY);
        if (CurReport) CurReport->InternalOnExportText(TRect{x, Y, x + dx, Y + frRound(LineH)}, x + GapX, Y, "", 0);
      }
  }
  C->Brush()->SetStyle(bsSolid);
}

// ----------------------------------------------------------------- printing

bool TfrMemoView::HighlightOn() {
  // No expression, an empty result and a value that does not convert to a truth value all count as
  // off. An error raised while calculating does go on to the caller.
  if (Trim(HighlightStr).empty()) return false;
  Variant V = frParser.Calc(HighlightStr);
  if (VarIsNull(V) || VarIsEmpty(V)) return false;
  try {
    return static_cast<bool>(V);
  } catch (...) {
    return false;
  }
}

namespace {
// Font and fill of a memo while its highlight holds.
struct TSavedLook {
  // Copies the font's contents rather than its pointer, because the caller goes on to change that
  // same font object. The destructor puts the looks back on an exception as well.
  explicit TSavedLook(TfrMemoView* V) : View(V), Font(new TFont), Fill(V->FillColor) { Font->Assign(V->Font); }
  ~TSavedLook() {
    View->Font->Assign(Font.get());
    View->FillColor = Fill;
  }
  TfrMemoView* View;
  std::unique_ptr<TFont> Font;
  TColor Fill;
};
}  // namespace

// DrawMode decides what is still to be done. At 0 the script, the handler and the expansion run
// here; after CalcHeight it is 1 and Memo1 already holds wrapped lines, so running them again
// would repeat their effects. At 2 a part is printed. Each exit after printing sets DrawMode back
// to 0 for the next record.
void TfrMemoView::Print(TStream* Stream) {
  BeginDraw(MeasureCanvas());
  Limit = true;
  if (DrawMode == 0) RunScript();
  bool Expand = DrawMode == 0;
  if (DrawMode == 0) {
    Memo1->Assign(Memo.get());
    String Before = Memo1->Text();
    if (CurReport) CurReport->InternalOnBeforePrint(Memo1.get(), this);
    // Text a handler (or a blob) put there is printed as it is.
    Expand = Memo1->Text() == Before;
  }
  if (Expand) ExpandMemo();
  // Tested after the script, which may have changed it.
  if (!Visible) {
    DrawMode = 0;
    Limit = false;
    return;
  }
  {
    // The highlight's looks hold for this print only.
    std::optional<TSavedLook> Saved;
    if (HighlightOn()) {
      Saved.emplace(this);
      Font->SetStyle(frGetFontStyle(Highlight.FontStyle));
      Font->SetColor(Highlight.FontColor);
      FillColor = Highlight.FillColor;
    }
    std::unique_ptr<TStringList> Whole;
    if (DrawMode == 2) {
      // The lines that fit the height given; the rest stays for the next part.
      Integer Fit = LineHeight > 0 ? std::max(0, (dy - 2 * GapY) / LineHeight) : Memo1->Count();
      // With dy 100, GapY 2 and a LineHeight of 15, six lines fit; of ten lines, four stay for the
      // next part.
      LinesDone = std::min(Fit, Memo1->Count());
      Whole = std::make_unique<TStringList>();
      Whole->Assign(Memo1.get());
      while (Memo1->Count() > LinesDone) Memo1->Delete(Memo1->Count() - 1);
      // A part cut from the middle of a long paragraph may hold no mark at all. The lone one tells
      // Draw that the lines are already wrapped, and Draw removes it again.
      if (Memo1->Text().find(frParagraphMark) == String::npos) Memo1->Add(String(1, frParagraphMark));
    }
    Integer SavedFormat = Format;
    // The tag is expanded with Format at 0, so the memo's own format is not in force for it. Both
    // are put back, and the tag keeps its expression for the next record.
    Format = 0;
    String SavedTag = Tag;
    if (Tag.find('[') != String::npos) frExpandVariables(Tag);
    Format = SavedFormat;
    bool Write = true;
    if (Flags & flSuppressRepeated) {
      String Text = Memo1->Text();
      // Compares with the text of the previous print, whether or not that was written: the values
      // A, A, B, A write the first, third and fourth.
      Write = Text != LastValue;
      LastValue = Text;
    }
    if (Write) {
      try {
        WriteRecord(Stream);
      } catch (...) {
        Tag = SavedTag;
        DrawMode = 0;
        Limit = false;
        throw;
      }
    }
    Tag = SavedTag;
    if (Whole) {
      Memo1->Assign(Whole.get());
      // Takes the printed lines off the front, so Memo1 holds what is left and RemainHeight can
      // count it.
      for (Integer I = 0; I < LinesDone && Memo1->Count() > 0; ++I) Memo1->Delete(0);
    }
  }
  DrawMode = 0;
  Limit = false;
}

// Does the script, handler and expansion that Print would do, and leaves the wrapped lines in
// Memo1. DrawMode 1 tells the following Print to use them as they are.
Integer TfrMemoView::CalcHeight() {
  DrawMode = 1;
  BeginDraw(MeasureCanvas());
  RunScript();
  if (!Visible) return 0;
  Memo1->Assign(Memo.get());
  String Before = Memo1->Text();
  if (CurReport) CurReport->InternalOnBeforePrint(Memo1.get(), this);
  if (Memo1->Text() == Before) ExpandMemo();
  Integer Result = 0;
  {
    std::optional<TSavedLook> Saved;
    // The highlight's font has to be in force while measuring, since Print writes the text with
    // it. The fill does not affect the height and is left alone.
    if (HighlightOn()) {
      Saved.emplace(this);
      Font->SetStyle(frGetFontStyle(Highlight.FontStyle));
      Font->SetColor(Highlight.FontColor);
    }
    if (Memo1->Count() > 0) {
      PreWrapped = false;
      ScaleX = ScaleY = 1.0;
      OffsX = OffsY = 0;
      ScaleCoords();
      WrapMemo();
      RestoreCoords();
      Memo1->Assign(WrapList());
      Result = TextHeight;
    }
  }
  ActualHeight = Result;
  return Result;
}

Integer TfrMemoView::MinHeight() {
  // Before any wrapping has set LineHeight, the same formula as in WrapMemo stands in for it.
  return LineHeight > 0 ? LineHeight : frRound(Font->Size() * 96 / 72.0) + LineSpacing;
}

Integer TfrMemoView::RemainHeight() { return Memo1->Count() * MinHeight(); }

void TfrMemoView::ExportData() {
  TfrView::ExportData();
  // Makes Draw hand its lines to the report's export event instead of painting them. It must be
  // cleared on failure too, or later drawing would go on exporting.
  Exporting = true;
  try {
    Draw(MeasureCanvas());
  } catch (...) {
    Exporting = false;
    throw;
  }
  Exporting = false;
}

// Fills Memo1, not Memo. Text that arrives there during the before-print event differs from the
// source, so it is printed without expansion.
void TfrMemoView::GetBlob(TField* B) { frAssignBlobTo(B, Memo1.get()); }

void TfrMemoView::ShowEditor() { frMemoEditor(nullptr); }

// ------------------------------------------------------------- popup items

namespace {
// The memos of the designer's page that the items act on.
std::vector<TfrMemoView*> SelectedMemos(Word Restriction) {
  // Restriction is a bit mask: an object with any of its bits set is passed over, as are selected
  // objects that are not memos. Without a current page the list is empty.
  std::vector<TfrMemoView*> R;
  if (!CurPage) return R;
  for (TfrView* V : CurPage->Objects)
    if (V->Selected && !(V->Restrictions & Restriction))
      if (auto* M = dynamic_cast<TfrMemoView*>(V)) R.push_back(M);
  return R;
}

}  // namespace

// The dialog opens with this memo's format, but the result goes to all selected memos that may be
// modified. The designer hears of a change only after OK.
void TfrMemoView::VariableFormatClick(TObject*) {
  auto* F = new TfrFmtForm(nullptr);
  F->Format = Format;
  F->FormatStr = FormatStr;
  TModalResult R = mrCancel;
  try {
    R = F->ShowModal();
  } catch (...) {
    delete F;
    throw;
  }
  if (R == mrOk) {
    if (frDesigner) frDesigner->BeforeChange();
    for (TfrMemoView* M : SelectedMemos(frrfDontModify)) {
      M->Format = F->Format;
      M->FormatStr = F->FormatStr;
    }
    if (frDesigner) frDesigner->AfterChange();
  }
  delete F;
}

void TfrMemoView::FontClick(TObject*) {
  TFontDialog D(nullptr);
  D.SetFont(Font);
  if (!D.Execute()) return;
  TFont* N = D.Font();
  if (frDesigner) frDesigner->BeforeChange();
  // Only what was changed in the dialog goes to the other memos.
  for (TfrMemoView* M : SelectedMemos(frrfDontModify)) {
    if (N->Name() != Font->Name()) M->Font->SetName(N->Name());
    if (N->Size() != Font->Size()) M->Font->SetSize(N->Size());
    if (N->Style() != Font->Style()) M->Font->SetStyle(N->Style());
    if (N->Color() != Font->Color()) M->Font->SetColor(N->Color());
    if (N->Charset() != Font->Charset()) M->Font->SetCharset(N->Charset());
  }
  if (frDesigner) frDesigner->AfterChange();
}

void TfrMemoView::ClearContentsClick(TObject*) {
  if (frDesigner) frDesigner->BeforeChange();
  // Goes over the objects directly instead of through SelectedMemos, because clearing applies to
  // selected objects of every kind, and under a different restriction.
  if (CurPage)
    for (TfrView* V : CurPage->Objects)
      if (V->Selected && !(V->Restrictions & frrfDontEditContents)) V->Memo->Clear();
  if (frDesigner) frDesigner->AfterChange();
}

void TfrMemoView::DefinePopupMenu(TPopupMenu* Popup) {
  auto Add = [&](Integer Id, void (TfrMemoView::*Handler)(TObject*)) {
    auto* M = new TMenuItem(Popup);
    M->SetCaption(frLoadStr(Id));
    // The handler holds a plain pointer to this memo, so the menu items must not be used after the
    // memo is gone.
    M->OnClick = TNotifyEvent([this, Handler](TObject* Sender) { (this->*Handler)(Sender); });
    Popup->Items()->Add(M);
  };
  Add(frVarFormatItem, &TfrMemoView::VariableFormatClick);
  Add(frFontItem, &TfrMemoView::FontClick);
  Add(frClearContentsItem, &TfrMemoView::ClearContentsClick);
  TfrView::DefinePopupMenu(Popup);
  AddFlagItem(Popup, frLoadStr(frWordWrapItem), flWordWrap, true);
  AddFlagItem(Popup, frLoadStr(frAutoSizeItem), flAutoSize, true);
  AddFlagItem(Popup, frLoadStr(frTextOnlyItem), flTextOnly, true);
  AddFlagItem(Popup, frLoadStr(frSuppressItem), flSuppressRepeated, true);
  AddFlagItem(Popup, frLoadStr(frHideZerosItem), flHideZeros, true);
}
