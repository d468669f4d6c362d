// Formatted text: the attribute table, formatting the selection through the
// selection attributes, undo, the typing attribute and RTF that keeps its
// fonts and colours.
#include "codeedit/dcmemo.h"
#include "codeedit/dcparser.h"
#include "platform/Clipbrd.h"
#include "platform/SysUtils.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "codeedit/tests/MemoTestKit.h"

#include <gtest/gtest.h>

namespace memo_attrs {

class MemoAttributesTest : public MemoControlsTest {
protected:
  // "hello world" in a memo without parser.
  TDCMemo* hello() {
    TDCMemo* m = memo();
    m->SetText("hello world");
    return m;
  }
  static void select(TCustomDCMemo* M, Integer From, Integer To, Integer Line = 0) {
    M->Source()->SelectRange(smStream, From, Line, To, Line);
  }
  // The attribute bytes of a line as digits (10 and more as letters from 'a').
  static String bytes(TCustomDCMemo* M, Integer Line = 0) {
    String out;
    for (char c : M->Source()->GetLineAttributes(Line)) {
      auto b = static_cast<unsigned char>(c);
      out += static_cast<char>(b < 10 ? '0' + b : 'a' + b - 10);
    }
    return out;
  }
  static TMemoAttributes* entry(TCustomDCMemo* M, Integer Index) { return M->AttributeParser()->Items(Index); }
  static TMemoAttributes* at(TCustomDCMemo* M, Integer Column, Integer Line = 0) {
    return entry(M, static_cast<unsigned char>(M->Source()->GetLineAttributes(Line)[static_cast<size_t>(Column)]));
  }
};

TEST_F(MemoAttributesTest, FormattingTheSelectionFillsTheTable) {
  TDCMemo* m = hello();
  ASSERT_EQ(m->SyntaxParser(), nullptr);
  select(m, 6, 11);
  m->GetSelAttributes()->SetStyle(TFontStyles{fsBold});
  TAttributeParser* p = m->AttributeParser();
  ASSERT_NE(p, nullptr) << "formatting installs the attribute parser";
  EXPECT_EQ(p->Count(), 2);
  EXPECT_EQ(bytes(m), "00000011111");
  EXPECT_TRUE(entry(m, 1)->Style().Contains(fsBold));
  EXPECT_EQ(entry(m, 1)->Name(), m->Font()->Name());
  EXPECT_FALSE(entry(m, 0)->Style().Contains(fsBold)) << "the default stays as it was";

  select(m, 0, 5);
  m->GetSelAttributes()->SetStyle(TFontStyles{fsBold});
  EXPECT_EQ(p->Count(), 2) << "the same look takes the same entry";
  EXPECT_EQ(bytes(m), "11111011111");

  // Ten more looks (each character of "hello world" but the blank in a colour of its own) take 2 to 11;
  // the eleventh goes to 13, entry 12 being the link style.
  const Integer columns[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 0};
  for (Integer i = 0; i < 11; i++) {
    select(m, columns[i], columns[i] + 1);
    m->GetSelAttributes()->SetColor(static_cast<TColor>(RGB(10 + i, 0, 0)));
  }
  EXPECT_EQ(bytes(m), "d34560789ab");
  ASSERT_EQ(p->Count(), 14);
  TTextStyle* url = m->TextStyles()->Items(tokUrl);
  EXPECT_EQ(entry(m, 12)->Color(), url->Font()->Color());
  EXPECT_EQ(entry(m, 12)->Style(), url->Font()->Style());

  // One undo: the last change's bytes come back, and only them; redo puts them back.
  m->Source()->Undo();
  EXPECT_EQ(bytes(m), "234560789ab");
  m->Source()->Redo();
  EXPECT_EQ(bytes(m), "d34560789ab");
}

TEST_F(MemoAttributesTest, AFullTableReusesIndexesNoLineHolds) {
  TDCMemo* m = hello();
  m->GetSelAttributes();
  TAttributeParser* p = m->AttributeParser();
  TMemoAttributes look(nullptr);
  look.AssignLook(m->Font(), m->Color());
  for (Integer i = 1; p->Count() < 256; i++) {
    look.SetColor(static_cast<TColor>(RGB(0, i, 0)));
    p->AddAttribute(&look);
  }
  // The line holds 1 to 11: the next free index is 13, never 12 nor 0.
  m->Source()->ReplaceLineAttributes(0, 0, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b");
  m->SetAllowUndo(false);
  look.SetColor(clRed);
  EXPECT_EQ(p->AddAttribute(&look), 13);
  EXPECT_EQ(p->Items(13)->Color(), clRed);
  EXPECT_EQ(p->AddAttribute(&look), 13) << "found again by its look";
  look.SetColor(clBlue);
  EXPECT_EQ(p->AddAttribute(&look), 14);
  // Undo may still hold the old indexes: with it on a new look gets the default.
  m->SetAllowUndo(true);
  look.SetColor(clLime);
  EXPECT_EQ(p->AddAttribute(&look), 0);
  p->SetReuseIndexes(true);
  EXPECT_EQ(p->AddAttribute(&look), 15);
}

TEST_F(MemoAttributesTest, ConsistentMaskAndSetters) {
  TDCMemo* m = hello();
  select(m, 6, 11);
  m->GetSelAttributes()->SetStyle(TFontStyles{fsBold});
  select(m, 0, 11);
  Word mask = m->GetSelAttributes()->GetConsistentMask();
  EXPECT_EQ(mask & maBold, 0) << "bold and plain";
  EXPECT_EQ(mask & maStyle, 0);
  EXPECT_NE(mask & maName, 0) << "one face";
  EXPECT_NE(mask & maSize, 0);

  // The size it has over one size: no step.
  TCustomMemoSource* s = m->Source();
  Integer steps = s->UndoList()->Count();
  m->GetSelAttributes()->SetSize(m->Font()->Size());
  EXPECT_EQ(s->UndoList()->Count(), steps);

  // Over two sizes the same value is applied to all of it.
  select(m, 6, 11);
  m->GetSelAttributes()->SetSize(14);
  EXPECT_EQ(at(m, 6)->Size(), 14);
  select(m, 0, 11);
  TMemoAttributes* a = m->GetSelAttributes();
  EXPECT_EQ(a->Size(), m->Font()->Size()) << "loaded from the first character";
  a->SetSize(a->Size());
  EXPECT_GT(s->UndoList()->Count(), steps);
  EXPECT_EQ(at(m, 6)->Size(), m->Font()->Size());
  EXPECT_TRUE(at(m, 6)->Style().Contains(fsBold)) << "only the size changed";

  // Several fields in one bracket: one step for each line touched.
  steps = s->UndoList()->Count();
  a = m->GetSelAttributes();
  a->BeginUpdate();
  a->SetName("Arial");
  a->SetColor(clGreen);
  a->EndUpdate();
  EXPECT_EQ(s->UndoList()->Count(), steps + 1);
  EXPECT_EQ(at(m, 0)->Name(), "Arial");
  EXPECT_EQ(at(m, 10)->Color(), clGreen);
}

TEST_F(MemoAttributesTest, TheTypingAttribute) {
  TDCMemo* m = hello();
  TCustomMemoSource* s = m->Source();
  s->SetCaret(11, 0);
  m->GetSelAttributes()->SetColor(clRed);
  Char(m, 'x');
  Char(m, 'y');
  EXPECT_EQ(m->Lines()->Strings(0), "hello worldxy");
  EXPECT_EQ(at(m, 11)->Color(), clRed);
  EXPECT_EQ(at(m, 12)->Color(), clRed);
  EXPECT_EQ(at(m, 10)->Color(), m->Font()->Color());
  // Elsewhere typing takes the neighbour's look again.
  s->SetCaret(5, 0);
  Char(m, 'z');
  EXPECT_EQ(m->Lines()->Strings(0), "helloz worldxy");
  EXPECT_EQ(at(m, 5)->Color(), m->Font()->Color());
  // Next to red text, red.
  s->SetCaret(14, 0);
  Char(m, '!');
  EXPECT_EQ(at(m, 14)->Color(), clRed);
}

TEST_F(MemoAttributesTest, BlockSelectionAndEditsKeepTheirAttributes) {
  TDCMemo* m = memo();
  m->SetText("abcd\r\nefgh\r\n\r\nijkl");
  TCustomMemoSource* s = m->Source();
  s->SelectRange(smBlock, 1, 0, 2, 3);
  m->GetSelAttributes()->SetStyle(TFontStyles{fsItalic});
  EXPECT_EQ(bytes(m, 0), "0110");
  EXPECT_EQ(bytes(m, 1), "0110");
  EXPECT_EQ(bytes(m, 2), "");
  EXPECT_EQ(bytes(m, 3), "0110");
  // A break and a join carry the bytes with the text.
  s->SetSelectionMode(smNone);
  s->SetCaret(2, 0);
  s->BreakLine();
  EXPECT_EQ(bytes(m, 0), "01");
  EXPECT_EQ(bytes(m, 1), "10");
  s->SetCaret(2, 0);
  s->JoinLines();
  EXPECT_EQ(bytes(m, 0), "0110");
  // A change of text styles colours the lines again but keeps their attributes.
  m->TextStyles()->Items(0)->Font()->SetColor(clNavy);
  EXPECT_EQ(bytes(m, 3), "0110");
}

TEST_F(MemoAttributesTest, RtfKeepsFontsAndColours) {
  const String rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\cf1\\fs20 "
      "a\\b b\\b0 c\\par}";
  TDCMemo* m = memo();
  m->GetSelAttributes();
  TMemoryStream in;
  in.WriteBuffer(rtf.data(), Length(rtf));
  m->InsertRtf(&in);
  ASSERT_EQ(m->Lines()->Strings(0), "abc");
  for (Integer x = 0; x < 3; x++) {
    TMemoAttributes* a = at(m, x);
    EXPECT_EQ(a->Name(), "Arial") << x;
    EXPECT_EQ(a->Size(), 10) << x;
    EXPECT_EQ(ColorToRGB(a->Color()), RGB(255, 0, 0)) << x;
    EXPECT_EQ(a->Style().Contains(fsBold), x == 1) << x;
  }
  // Undone and redone with its attributes.
  m->Source()->Undo();
  EXPECT_EQ(m->GetText(), "");
  m->Source()->Redo();
  EXPECT_EQ(m->Lines()->Strings(0), "abc");
  EXPECT_TRUE(at(m, 1)->Style().Contains(fsBold));
  EXPECT_FALSE(at(m, 2)->Style().Contains(fsBold));

  // SQL coloured by its parser, copied as RTF and pasted into formatted text.
  TDCMemo* sql = memo();
  sql->SetSyntaxParser(new TSqlParser(sql->Owner()));
  sql->SetClipboardType(cbRtf);
  sql->SetText("select x");
  sql->Source()->SelectAll();
  sql->CopyToClipboard();
  TDCMemo* formatted = memo();
  formatted->GetSelAttributes();
  formatted->SetClipboardType(cbRtf);
  formatted->PasteFromClipboard();
  ASSERT_EQ(formatted->Lines()->Strings(0), "select x");
  EXPECT_TRUE(at(formatted, 0)->Style().Contains(fsBold));
  EXPECT_EQ(ColorToRGB(at(formatted, 5)->Color()), ColorToRGB(clBlue));
  EXPECT_FALSE(at(formatted, 7)->Style().Contains(fsBold));

  // Loading a whole text starts the table afresh.
  TMemoryStream plain;
  const String rtf2 = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain\\par}";
  plain.WriteBuffer(rtf2.data(), Length(rtf2));
  formatted->LoadFromRtf(&plain);
  EXPECT_EQ(formatted->Lines()->Strings(0), "plain");
  EXPECT_EQ(formatted->AttributeParser()->Count(), 2) << "the default and the plain text's look";
  EXPECT_EQ(bytes(formatted), "11111");
}

TEST_F(MemoAttributesTest, BlankWidthIsTheFontsAtThePosition) {
  TDCMemo* m = hello();
  select(m, 6, 11);
  TMemoAttributes* a = m->GetSelAttributes();
  a->BeginUpdate();
  a->SetName("Times New Roman");
  a->SetSize(40);
  a->EndUpdate();
  Integer plain = m->GetBlankWidth(1, TPoint{3, 0});
  Integer big = m->GetBlankWidth(1, TPoint{20, 0});
  EXPECT_EQ(plain, m->GetCharWidth()) << "Courier New's blank";
  EXPECT_GT(big, plain) << "past the end: the last character's font";
  // The typing attribute does not decide what is stored there.
  m->Source()->SetSelectionMode(smNone);
  m->Source()->SetCaret(20, 0);
  m->GetSelAttributes()->SetSize(8);
  EXPECT_EQ(m->GetBlankWidth(1, TPoint{20, 0}), big);
  EXPECT_EQ(m->GetBlankWidth(3, TPoint{20, 0}), 3 * big);
}

// A Delphi unit beside formatted text, on one form.
TEST_F(MemoAttributesTest, PictureOfDelphiAndFormattedText) {
  TForm* f = form(640, 240);
  auto* delphi = make<TDCMemo>(f, 0, 0, 330, 240);
  delphi->SetBorderStyle(bsNone);
  delphi->Font()->SetName("Courier New");
  delphi->Font()->SetSize(10);
  delphi->SetSyntaxParser(new TDelphiParser(f));
  delphi->SetOptions(TMemoOptions{moDrawGutter, moLineNumbers, moLineNumbersOnGutter, moColorSyntax});
  delphi->SetText(
      "unit Fast;\r\n{ Sums the bytes,\r\n  quickly }\r\ninterface\r\n\r\nfunction Sum(P: Pointer): Integer;\r\n"
      "begin\r\n  asm\r\n    mov eax, 1 // one\r\n    add eax, 2\r\n  end;\r\nend;");
  auto* text = make<TDCMemo>(f, 340, 0, 300, 240);
  text->SetBorderStyle(bsNone);
  text->Font()->SetName("Arial");
  text->Font()->SetSize(14);
  text->SetUseMonoFont(false);
  text->SetText("Formatted text:\r\none bold red word,\r\none in Times.\r\nThe rest is plain.");
  text->Source()->SelectRange(smStream, 4, 1, 8, 1);
  TMemoAttributes* a = text->GetSelAttributes();
  a->BeginUpdate();
  a->SetStyle(TFontStyles{fsBold});
  a->SetColor(clRed);
  a->EndUpdate();
  text->Source()->SelectRange(smStream, 7, 2, 12, 2);
  a = text->GetSelAttributes();
  a->BeginUpdate();
  a->SetName("Times New Roman");
  a->SetSize(14);
  a->EndUpdate();
  text->Source()->SetSelectionMode(smNone);
  f->Show();
  Application->ProcessMessages();

  auto count = [](TCustomDCMemo* M, TRect R, COLORREF C) {
    int n = 0;
    for (Integer y = R.Top; y < R.Bottom; y++)
      for (Integer x = R.Left; x < R.Right; x++) n += cctest::pixel(M, x, y) == C;
    return n;
  };
  Integer lh = delphi->GetLineHeight(), tl = delphi->GetTextLeft(), w = delphi->ClientWidth();
  EXPECT_GT(count(delphi, TRect{tl, 8 * lh, w, 9 * lh}, COLORREF(clGreen)), 20) << "assembler";
  EXPECT_GT(count(delphi, TRect{tl, 2 * lh, w, 3 * lh}, COLORREF(clGray)), 20) << "the comment's second line";
  EXPECT_GT(count(delphi, TRect{tl, 10 * lh, w, 11 * lh}, COLORREF(clBlue)), 10) << "the end of the block";
  Integer th = text->GetLineHeight();
  EXPECT_GT(count(text, TRect{0, th, text->ClientWidth(), 3 * th}, COLORREF(clRed)), 20) << "the red word";
  cctest::savePng(f, "memo-delphi-and-formatted.png");
}

}  // namespace memo_attrs
