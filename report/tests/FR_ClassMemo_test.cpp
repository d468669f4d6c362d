/*
 * Checks how a TfrMemoView wraps, measures, draws and prints its text, and how scripts and the
 * popup menu change it. The result is observed in two ways: Print writes records to a memory
 * stream that ReadBack turns into lines again, and Draw goes to a recording DC whose log is parsed
 * into positions and texts. Box widths for the wrapping cases are measured in the memo's font
 * instead of being fixed, so a case states which words fit rather than how many pixels they take.
 */
#include <gtest/gtest.h>

#include <regex>

#include "report/tests/ReportTestKit.h"

namespace {
using namespace reporttest;

// Ends the last line of each paragraph in wrapped output: "aaa bbb ccc" cut after "bbb" comes back
// as "aaa bbb" and "ccc" plus this character.
constexpr char Mark = '\x01';

class FrMemoTest : public ReportTest {
protected:
  // Width of a text in the memo's font as wrapping measures it.
  static Integer Width(const String& S) {
    TCanvas* C = TfrMemoView::MeasureCanvas();
    C->Font()->SetName("Arial");
    C->Font()->SetStyle({});
    C->Font()->SetHeight(-13);
    // Extra character spacing stays set on a device context and counts in text widths, so a value
    // left by an earlier measurement would change the result.
    SetTextCharacterExtra(C->Handle(), 0);
    return C->TextWidth(S);
  }
  // The lines a memo writes into a prepared page after its height was
  // calculated, as the band engine prints stretched bands.
  std::vector<String> Printed(TfrMemoView* M) {
    M->CalcHeight();
    TMemoryStream S;
    M->Print(&S);
    // Takes the first record only, and front() needs one to exist, so the helper does not suit
    // memos that print nothing.
    return ReadBack(S).front();
  }
  // The text of every record in a stream of printed objects.
  static std::vector<std::vector<String>> ReadBack(TMemoryStream& S) {
    std::vector<std::vector<String>> R;
    S.SetPosition(0);
    while (S.Position() < S.Size()) {
      // A type byte precedes each object and picks the class to create. It must be consumed here,
      // because LoadFromStream starts behind it.
      std::unique_ptr<TfrView> V(frCreateObject(frReadByte(&S), ""));
      // Has to be set before LoadFromStream, which here reads what Print wrote.
      V->StreamMode = 1;
      V->LoadFromStream(&S);
      std::vector<String> Lines;
      for (Integer I = 0; I < V->Memo->Count(); ++I) Lines.push_back(V->Memo->Strings(I));
      R.push_back(Lines);
    }
    return R;
  }
  // Each text output of a drawing on a recording DC: x, y and the text.
  struct TOut {
    Integer X, Y;
    String Text;
  };
  static std::vector<TOut> Outputs(HDC Dc) {
    std::vector<TOut> R;
    // The groups are x, y and the quoted text. The greedy middle part runs up to the last possible
    // opening quote, so texts drawn in these tests must not contain quotes themselves.
    std::regex Re(R"re(^ExtTextOut\((-?\d+),(-?\d+),.*"(.*)"\)$)re");
    for (const String& L : GetDCRecording(Dc)) {
      std::smatch M;
      if (std::regex_match(L, M, Re)) R.push_back({std::stoi(M[1]), std::stoi(M[2]), M[3]});
    }
    return R;
  }
  std::vector<TOut> DrawRecorded(TfrMemoView* M, std::vector<String>* Log = nullptr) {
    DocMode = dmPrinting;
    HDC Dc = CreateRecordingDC();
    TCanvas C;
    C.SetHandle(Dc);
    M->Draw(&C);
    std::vector<TOut> R = Outputs(Dc);
    // The log belongs to the DC, so it is copied before DeleteDC.
    if (Log) *Log = GetDCRecording(Dc);
    // Detaches the canvas first, so that it does not keep a handle to a deleted DC.
    C.SetHandle(nullptr);
    DeleteDC(Dc);
    return R;
  }
};

TEST_F(FrMemoTest, WrapsAtBlanksCutsLongWordsAndKeepsSourceLinesWithoutWordWrap) {
  struct Case {
    const char* Name;
    String Text;
    Integer Width;  // usable width
    Word Flags;
    // Expected lines. Without word wrap the width of 20 is ignored and each source line ends in
    // its own Mark; at width 1 a line still takes one letter, so wrapping always advances.
    std::vector<String> Want;
  } Cases[] = {
      {"short line", "abc", 196, flWordWrap, {String("abc") + Mark}},
      {"cut at the blank", "aaa bbb ccc", Width("aaa bbb"), flWordWrap, {"aaa bbb", String("ccc") + Mark}},
      {"long word cut", "abcdefghij", Width("abcde"), flWordWrap, {"abcde", String("fghij") + Mark}},
      {"no word wrap", "aaa bbb ccc ddd\r\neee fff ggg hhh", 20, 0,
       {String("aaa bbb ccc ddd") + Mark, String("eee fff ggg hhh") + Mark}},
      {"narrower than a letter", "abc", 1, flWordWrap, {"a", "b", String("c") + Mark}},
  };
  for (const Case& C : Cases) {
    // Two pixels on each side are not usable for text, hence the 4 added to the usable width.
    TfrMemoView* M = Memo(0, 0, C.Width + 4, 100, C.Text);
    M->Flags = Word(flStretched | C.Flags);
    EXPECT_EQ(Printed(M), C.Want) << C.Name;
  }
}

TEST_F(FrMemoTest, CyrillicWordsBreakAtSyllablesOnlyWhenLongEnough) {
  // "рыба" (four letters) and "молоко" in code page 1251.
  String Fish = "\xF0\xFB\xE1\xE0", Milk = "\xEC\xEE\xEB\xEE\xEA\xEE";
  TfrMemoView* M = Memo(0, 0, Width(Fish.substr(0, 2)) + 4, 100, Fish);
  M->Flags = flStretched | flWordWrap | flWordBreak;
  // The box has room for two letters, yet the four-letter word stays whole: it is neither
  // hyphenated nor cut.
  EXPECT_EQ(Printed(M), std::vector<String>{Fish + Mark});
  // The hyphen is measured too, since it is printed on the line it ends. Four letters and the
  // hyphen fit, which leaves the last two letters for the second line.
  TfrMemoView* N = Memo(0, 0, Width("\xEC\xEE\xEB\xEE-") + 4, 100, Milk);
  N->Flags = flStretched | flWordWrap | flWordBreak;
  EXPECT_EQ(Printed(N), (std::vector<String>{"\xEC\xEE\xEB\xEE-", String("\xEA\xEE") + Mark}));
}

TEST_F(FrMemoTest, HeightIsLinesTimesFontHeightAndSpacingPlusBothGaps) {
  TfrMemoView* M = Memo(0, 0, 200, 10, "one\r\ntwo\r\nthree");
  // Three lines of 15 pixels plus 2 for the gaps: 3 * 15 + 2 = 47.
  EXPECT_EQ(M->CalcHeight(), 47);
  EXPECT_EQ(M->MinHeight(), 15);
  M->Memo->Clear();
  // An empty memo has no height at all, not even the gaps; the same holds below for a hidden memo
  // that has text.
  EXPECT_EQ(M->CalcHeight(), 0);
  M->Memo->SetText("x");
  M->Visible = false;
  EXPECT_EQ(M->CalcHeight(), 0);
}

TEST_F(FrMemoTest, LinesStartWhereTheirAlignmentPutsThem) {
  String Text = "Sales";
  Integer W = Width(Text);
  // The box spans 10 to 210. Left text starts at 10 + 2 = 12, right text at 207 - W, and centred
  // text shares out the 196 usable pixels left over by W, rounded down.
  struct Case {
    Integer Alignment, X;
  } Cases[] = {{frtaLeft, 12}, {frtaRight, 10 + 200 - 1 - 2 - W}, {frtaCenter, 12 + (196 - W) / 2}};
  for (const Case& C : Cases) {
    TfrMemoView* M = Memo(10, 40, 200, 30, Text);
    M->Alignment = C.Alignment;
    std::vector<TOut> O = DrawRecorded(M);
    ASSERT_EQ(O.size(), 1u);
    EXPECT_EQ(O[0].X, C.X) << C.Alignment;
    EXPECT_EQ(O[0].Y, 41);
    EXPECT_EQ(O[0].Text, Text);
  }
}

// A box shows a few lines of a long text: drawing from the top wraps only those (a large text column
// is drawn as fast as a short one), while text placed at the bottom still ends with its own last line.
TEST_F(FrMemoTest, DrawingWrapsAsFarAsTheBoxShows) {
  String Text = "w0";
  for (int I = 1; I < 3000; ++I) Text += " w" + IntToStr(I);
  struct Case {
    Integer Alignment;
    size_t MostLines;
    const char* Last;
  } Cases[] = {{frtaLeft, 5, nullptr}, {frtaLeft | frtaDown, 3000, "w2999"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Alignment);
    // Room for three lines of 15 pixels.
    TfrMemoView* M = Memo(0, 0, Width("w2998 w2999") + 4, 46, Text);
    M->Alignment = C.Alignment;
    std::vector<TOut> O = DrawRecorded(M);
    ASSERT_GE(O.size(), 3u);
    // The top-aligned case allows 5 outputs, a little more than the three lines that fit, while
    // 3000 is one line per word and so no real limit.
    EXPECT_LE(O.size(), C.MostLines);
    String Shown;
    for (const TOut& L : O) Shown += (Shown.empty() ? "" : " ") + L.Text;
    if (C.Last) {
      EXPECT_EQ(O.back().Text.substr(O.back().Text.size() - 5), C.Last);
    } else {
      // Wrapping drops the blank at each cut. Joining the lines with blanks must therefore give
      // back the start of the source text.
      EXPECT_EQ(Text.compare(0, Shown.size(), Shown), 0) << Shown;
    }
  }
}

TEST_F(FrMemoTest, JustificationSpreadsEveryLineButTheParagraphsLast) {
  TfrMemoView* M = Memo(0, 0, Width("aaa bbb") + 4, 100, "aaa bbb ccc ddd eee");
  M->Alignment = frtaJustify;
  std::vector<String> Log;
  std::vector<TOut> O = DrawRecorded(M, &Log);
  ASSERT_EQ(O.size(), 3u);
  Integer Spread = 0;
  // Counts calls that set a real spread and leaves out the (0,0) resets. The lines are "aaa bbb",
  // "ccc ddd" and "eee", so two are spread and the last is not.
  for (const String& L : Log)
    if (L.rfind("SetTextJustification(", 0) == 0 && L != "SetTextJustification(0,0)") ++Spread;
  EXPECT_EQ(Spread, 2);
  EXPECT_EQ(O[2].Text, "eee");
}

TEST_F(FrMemoTest, TurnedTextUsesAnEscapedFontAndStartsAtTheBottom) {
  TfrMemoView* M = Memo(20, 30, 40, 150, "Up");
  M->Alignment = frtaVertical;
  DocMode = dmPrinting;
  TMetafile Meta;
  {
    // The metafile receives the drawing when its canvas is destroyed, so this block must close
    // before the records are read.
    TMetafileCanvas C(&Meta, nullptr);
    M->Draw(&C);
  }
  bool Found = false;
  Meta.EnumRecords([&](const TMetafileRecord& R) {
    if (R.Type != EMR_EXTTEXTOUTA) return true;
    // Escapement is in tenths of a degree, so 900 is a quarter turn and the text runs upwards. It
    // starts at x 20 + 2 and at the box's last row, 30 + 150 - 1 = 179.
    EXPECT_EQ(R.Font.lfEscapement, 900);
    EXPECT_EQ(R.Params[0], 22);
    EXPECT_EQ(R.Params[1], 30 + 150 - 1);
    Found = true;
    return false;
  });
  EXPECT_TRUE(Found);
}

TEST_F(FrMemoTest, WrappedTextIsNotWrappedAgain) {
  // Only 26 pixels are usable, too few for this text, but the closing Mark tells that it is
  // already wrapped. It is drawn as one line, without the Mark.
  TfrMemoView* M = Memo(0, 0, 30, 100, String("aaa bbb ccc") + Mark);
  std::vector<TOut> O = DrawRecorded(M);
  ASSERT_EQ(O.size(), 1u);
  EXPECT_EQ(O[0].Text, "aaa bbb ccc");
}

TEST_F(FrMemoTest, SuppressWritesARepeatedValueOnce) {
  TfrMemoView* M = Memo(0, 0, 100, 18, "[V]");
  M->Flags |= flSuppressRepeated;
  Integer V = 0;
  Report->OnGetValue = TDetailEvent([&](const String& Name, Variant& Value) {
    if (Name == "V") Value = V;
  });
  TMemoryStream S;
  // All three prints go to one stream. The second 5 adds no record, not even an empty one, so two
  // records remain.
  for (Integer Each : {5, 5, 6}) {
    V = Each;
    M->Print(&S);
  }
  auto R = ReadBack(S);
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[0], std::vector<String>{"5"});
  EXPECT_EQ(R[1], std::vector<String>{"6"});
}

TEST_F(FrMemoTest, TextOnlyAndBeforePrintTextStayUnexpanded) {
  TfrMemoView* M = Memo(0, 0, 100, 18, "[X]");
  M->Flags |= flTextOnly;
  TMemoryStream S;
  M->Print(&S);
  TfrMemoView* N = Memo(0, 20, 100, 18, "[NOSUCH]");
  // Installed after the first memo has printed, so it touches only the second. Its text replaces
  // "[NOSUCH]", and the brackets it contains are printed as they are.
  Report->OnBeforePrint = TBeforePrintEvent([](TStrings* Lines, TfrView*) { Lines->SetText("[Y] by hand"); });
  N->Print(&S);
  auto R = ReadBack(S);
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[0], std::vector<String>{"[X]"});
  EXPECT_EQ(R[1], std::vector<String>{"[Y] by hand"});
}

TEST_F(FrMemoTest, HighlightLooksGoIntoTheRecordAndAreUndoneAfterwards) {
  TfrMemoView* M = Memo(0, 0, 100, 18, "x");
  M->HighlightStr = "[V] > 0";
  // Style 1 is expected to arrive as italic in the record, with red text on a yellow fill.
  M->Highlight = {1, clRed, clYellow};
  M->FillColor = clWhite;
  Integer V = 0;
  Report->OnGetValue = TDetailEvent([&](const String& Name, Variant& Value) {
    if (Name == "V") Value = V;
  });
  for (Integer Each : {1, 0}) {
    V = Each;
    TMemoryStream S;
    M->Print(&S);
    S.SetPosition(0);
    // Skips the type byte, as the class is known here.
    frReadByte(&S);
    TfrMemoView Back;
    Back.StreamMode = 1;
    Back.LoadFromStream(&S);
    bool On = Each > 0;
    EXPECT_EQ(Back.Font->Color(), On ? clRed : clBlack) << Each;
    EXPECT_EQ(Back.FillColor, On ? clYellow : clWhite) << Each;
    EXPECT_EQ(Back.Font->Style().Contains(fsItalic), On) << Each;
    // The memo itself must show its own looks again after each print, or the highlight would carry
    // over to the next record.
    EXPECT_EQ(M->Font->Color(), clBlack);
    EXPECT_EQ(M->FillColor, clWhite);
    EXPECT_TRUE(M->Font->Style().Empty());
  }
}

TEST_F(FrMemoTest, ScriptPropertiesReachFontAlignmentAndFlags) {
  TfrMemoView* M = Memo(0, 0, 100, 18, "x");
  M->SetPropValue("FONT.SIZE", 14);
  M->SetPropValue("ALIGNMENT", frtaCenter | frtaDown);
  M->SetPropValue("SUPPRESS", true);
  M->SetPropValue("wordwrap", false);
  EXPECT_EQ(M->Font->Size(), 14);
  EXPECT_EQ(M->Alignment, frtaCenter | frtaDown);
  // One comparison covers both flags: the suppress flag is set and the word wrap flag is cleared,
  // although its name was given in lower case.
  EXPECT_EQ(M->Flags & (flSuppressRepeated | flWordWrap), flSuppressRepeated);
  EXPECT_EQ(static_cast<bool>(M->GetPropValue("HIDEZEROS")), false);
}

TEST_F(FrMemoTest, PopupOffersTheMemoItemsInOrder) {
  TfrMemoView* M = Memo(0, 0, 100, 18, "x");
  std::unique_ptr<TPopupMenu> Holder(new TPopupMenu(nullptr));
  TPopupMenu& Popup = *Holder;
  M->DefinePopupMenu(&Popup);
  std::vector<String> Captions;
  for (Integer I = 0; I < Popup.Items()->Count(); ++I) Captions.push_back(Popup.Items()->Items(I)->Caption());
  EXPECT_EQ(Captions, (std::vector<String>{"Variable format...", "Font...", "Clear contents", "-", "Stretched",
                                           "Word wrap", "Auto size", "Text only", "Suppress repeated values",
                                           "Hide zeros"}));
  // Toggles act on the selected memos that may be modified.
  TfrMemoView* Locked = Memo(0, 20, 100, 18, "y");
  M->Selected = Locked->Selected = true;
  // The first restriction keeps the flags from changing, the second protects the text from "Clear
  // contents".
  Locked->Restrictions = frrfDontModify | frrfDontEditContents;
  // Items are addressed by position in the list above: 6 is "Auto size" and 2 is "Clear contents".
  Popup.Items()->Items(6)->Click();
  EXPECT_TRUE(M->Flags & flAutoSize);
  EXPECT_FALSE(Locked->Flags & flAutoSize);
  M->Memo->SetText("gone");
  Popup.Items()->Items(2)->Click();
  EXPECT_EQ(M->Memo->Count(), 0);
  EXPECT_EQ(Locked->Memo->Text(), "y\r\n");
}

}  // namespace
