// The RTF writer byte for byte, and the reader's pieces with their fonts.
#include "codeedit/dcexport.h"
#include "codeedit/dcimport.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace rtf_test {

// Runs Body on an exporter over a memory stream and returns the bytes found there. They are read
// while the exporter still exists, so Body itself has to bring the output to the stream, normally
// with EndDocument.
String Written(const std::function<void(TDCRTFExporter&)>& Body) {
  TMemoryStream stream;
  TDCRTFExporter e(&stream);
  Body(e);
  return String(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

TEST(RtfExport, DocumentsByteForByte) {
  EXPECT_EQ(Written([](TDCRTFExporter& e) {
              e.BeginDocument();
              e.WriteText("ab");
              e.EndDocument();
            }),
            "{\\rtf1\\ansi {\\fonttbl\r\n{\\f0\\fcharset1 \\fnil Times New Roman;}\r\n}\r\n\r\n{\\plain \r\nab}}");
  // The font and colour tables come before the text that first uses them. Size 10 becomes \fs20,
  // as RTF counts half points, and 0xFF0000 becomes blue, as a TColor keeps red in its low byte.
  EXPECT_EQ(Written([](TDCRTFExporter& e) {
              e.BeginDocument();
              e.BeginFont("Courier New");
              e.BeginFontSize(10);
              e.BeginBold();
              e.BeginColor(static_cast<TColor>(0xFF0000));
              e.WriteText(e.EscapeText("a{b}"));
              e.EndColor();
              e.EndBold();
              e.EndFontSize();
              e.EndFont();
              e.WriteLineBreak();
              e.WriteText("c");
              e.EndDocument();
            }),
            "{\\rtf1\\ansi {\\fonttbl\r\n{\\f0\\fcharset1 \\fnil Times New Roman;}\r\n{\\f1\\fcharset1 Courier "
            "New;}\r\n}\r\n{\\colortbl\r\n\\red0\\green0\\blue255;\r\n}\r\n\r\n{\\plain \r\n{\\f1 {\\fs20 \r\n{\\b "
            "\r\n{\\cf0 a\\{b\\}}}}}{\\line \r\n}c}}");
}

TEST(RtfExport, Rules) {
  TDCRTFExporter e(nullptr);
  EXPECT_EQ(e.EscapeText("a{b}\\c\t"), "a\\{b\\}\\\\c\\tab ");
  // The steps go down by three points, giving 9, 6 and 3 points as half points 18, 12 and 6; the
  // fourth stops at \fs1 instead of reaching zero. An explicit size of 10 inside them is still
  // \fs20.
  String smaller = Written([](TDCRTFExporter& x) {
    x.BeginDocument();
    for (int i = 0; i < 4; i++) x.BeginSmaller();
    x.BeginFontSize(10);
    x.EndDocument();
  });
  for (const char* word : {"{\\fs18 ", "{\\fs12 ", "{\\fs6 ", "{\\fs1 ", "{\\fs20 "})
    EXPECT_NE(smaller.find(word), String::npos) << word;
  // A BeginFont without a charset reuses the entry already made for that name, so both uses of
  // Arial are \f1 and no \f2 appears in the table.
  String fonts = Written([](TDCRTFExporter& x) {
    x.BeginDocument();
    x.BeginFontCharset("Arial", 0);
    x.WriteText("x");
    x.EndFont();
    x.BeginFont("Arial");
    x.EndFont();
    x.EndDocument();
  });
  EXPECT_NE(fonts.find("{\\f1\\fcharset0 Arial;}"), String::npos);
  EXPECT_EQ(fonts.find("{\\f2"), String::npos);
  EXPECT_NE(fonts.find("{\\f1 x}{\\f1 }"), String::npos);
  // \cellx holds right edges, not widths, so they add up: 100 gives 2835 and 200 more gives 2835 +
  // 5670 = 8505. A cell of width 0 still gets an edge, here 9922.
  struct {
    Integer A, B;
    const char* Edges;
  } tables[] = {{100, 200, "\\cellx2835\r\n\\cellx8505\r\n"}, {100, 0, "\\cellx2835\r\n\\cellx9922\r\n"}};
  for (auto& t : tables) {
    String s = Written([&](TDCRTFExporter& x) {
      x.BeginDocument();
      x.BeginTable(0, 0, 7, 0, 0);
      x.WriteText("dropped");
      x.BeginRow();
      x.BeginCell(t.A);
      x.WriteText("one");
      x.EndCell();
      x.BeginCell(t.B);
      x.WriteText("two");
      x.EndCell();
      x.EndRow();
      x.EndTable();
      x.EndDocument();
    });
    EXPECT_NE(s.find(t.Edges), String::npos) << s;
    EXPECT_NE(s.find("\\pard \\intbl one\\cell\r\n\\pard \\intbl two\\cell\r\n\\row\\pard}\r\n}"), String::npos) << s;
    EXPECT_EQ(s.find("dropped"), String::npos);
  }
  // No document is begun here, so the body sends the writer's content to the stream itself.
  String rule = Written([](TDCRTFExporter& x) { x.WriteRule(); x.Writer()->WriteToStream(x.Stream()); });
  EXPECT_EQ(rule, "\\par\\pard\\brdrt\\brdrs{\\f0\\fs2\\cf0  }\\par\\pard ");
}

TEST(RtfExport, TextIsAlwaysText) {
  TDCRTFExporter e(nullptr);
  // Bytes above 127 and controls as escapes of the code page; the tab stays a control word.
  EXPECT_EQ(e.EscapeText("\xe9 \xef \x80\x01\t~"), "\\'e9 \\'ef \\'80\\'01\\tab ~");

  // Text that holds "_page" is no help topic; only BeginTopic starts one.
  String doc = Written([&](TDCRTFExporter& x) {
    x.BeginDocument();
    for (const char* text : {"_page", "select first_page, last_page", "{\\_page\\x}"}) {
      x.WriteText(x.EscapeText(text));
      x.WriteLineBreak();
    }
    x.EndDocument();
  });
  EXPECT_EQ(doc.find("\\page}"), String::npos) << doc;
  EXPECT_EQ(doc.find("footnote"), String::npos) << doc;
  EXPECT_NE(doc.find("select first_page, last_page"), String::npos);
  // The keyword entry joins a topic name and a keyword with "!", and only "start" reaches the K
  // footnote of Intro2. The # and A footnotes keep the full name, while the $ one shows "Intro"
  // without the trailing digit.
  String topic = Written([](TDCRTFExporter& x) {
    x.BeginDocument();
    x.Writer()->Keywords()->Add("Intro2!start");
    x.BeginTopic("Intro2");
    x.WriteText("body");
    x.EndTopic();
    x.EndDocument();
  });
  EXPECT_NE(topic.find("{\r\n{\\page}\\super #{\\footnote {\\super # }Intro2}\\super ${\\footnote {\\super $ }Intro}"
                       "\\super K{\\footnote {\\super K }{start}}\\super A{\\footnote {\\super A }Intro2}\r\nbody}"),
            String::npos)
      << topic;
}

struct TPiece {
  String Text, Font;
  Integer Charset, Size;
  TColor Color;
  bool Bold;
  TColor Back;
};

// Collects one TPiece for each call of OnImport, in order. The font's values are copied out
// instead of its pointer, so nothing returned depends on the importer, which ends with this
// function.
std::vector<TPiece> Pieces(const String& Rtf) {
  std::vector<TPiece> out;
  TDCRtfImporter imp;
  imp.OnImport = [&](TDCImporter*, const String& Text, TFont* F, TColor Back) {
    out.push_back({Text, F->Name(), F->Charset(), F->Size(), F->Color(), F->Style().Contains(fsBold), Back});
  };
  imp.Import(Rtf);
  return out;
}

TEST(RtfImport, PiecesWithTheirFonts) {
  const String head = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\\f0";
  auto p = Pieces(head + "\\fs20 a\\b b\\b0 c\\par}");
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].Text, "a");
  EXPECT_EQ(p[0].Font, "Arial");
  EXPECT_EQ(p[0].Charset, 0);
  EXPECT_EQ(p[0].Size, 10);
  EXPECT_FALSE(p[0].Bold);
  EXPECT_EQ(p[0].Color, 0);
  EXPECT_EQ(p[0].Back, -1);
  EXPECT_EQ(p[1].Text, "b");
  EXPECT_TRUE(p[1].Bold);
  EXPECT_EQ(p[2].Text, "c");
  EXPECT_FALSE(p[2].Bold);
  EXPECT_EQ(p[3].Text, "\r\n");
  // The colour table opens with an empty entry, so \cf1 is the red one. The colour has to survive
  // the font changes that \b and \b0 make.
  auto red = Pieces(head + "\\cf1\\fs20 a\\b b\\b0 c\\par}");
  ASSERT_EQ(red.size(), 4u);
  for (auto& piece : red) EXPECT_EQ(piece.Color, 255) << piece.Text;

  // Without a font table nothing is reported at all. Neighbouring hex escapes share a piece, but
  // raw text before or after them gets its own, and a blank after \'80 belongs to the text.
  struct {
    const char* Name;
    String Rtf;
    std::vector<String> Texts;
  } cases[] = {
      {"no font table", "{\\rtf1\\ansi hello}", {}},
      {"skipped groups", head + " {\\*\\generator x}{\\stylesheet {\\s1 Normal;}}z}", {"z"}},
      {"hex and escapes", head + " \\'e9\\\\}", {"\xe9", "\\"}},
      {"raw bytes and escapes", head + " \xe9 \\'ef\\'80 x}", {"\xe9 ", "\xef\x80", " x"}},
      {"a picture", head + " {\\pict 0123abcd}y}", {"y"}},
  };
  for (auto& c : cases) {
    std::vector<String> texts;
    for (auto& piece : Pieces(c.Rtf)) texts.push_back(piece.Text);
    EXPECT_EQ(texts, c.Texts) << c.Name;
  }
  auto hl = Pieces("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red0\\green0\\blue255;}\\highlight0 x\\highlight1 y}");
  ASSERT_EQ(hl.size(), 2u);
  // Entry 0 is the empty one and means no background, reported as -1; entry 1 is blue, which sits
  // in the third byte.
  EXPECT_EQ(hl[0].Back, -1);
  EXPECT_EQ(hl[1].Back, 255 << 16);
}

TEST(RtfImport, HostileInput) {
  // A huge font number is ignored rather than growing the font list up to it.
  auto p = Pieces("{\\rtf1{\\fonttbl{\\f2000000000 Arial;}{\\f1 Courier;}}\\f1 x}");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].Font, "Courier");
  // A number that is no integer is not skipped like junk: the conversion error leaves Import and
  // reaches the caller.
  EXPECT_THROW(Pieces("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f1.5 x}"), EConvertError);
  // Colour components beyond a byte are held to one, not added into the next.
  auto loud = Pieces("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red300\\green-5\\blue44444;}\\highlight1 x}");
  ASSERT_EQ(loud.size(), 1u);
  EXPECT_EQ(loud[0].Back, 255 | (255 << 16));
  for (const char* junk : {"{\\rtf1{\\fonttbl", "{\\rtf1{\\fonttbl{\\f", "{\\rtf1\\'", "}}}{{{\\b\\", "{\\rtf1 \\fs-"})
    EXPECT_NO_THROW(Pieces(junk)) << junk;

  TDCRtfImporter imp;
  struct {
    const char* Data;
    bool Rtf;
    Integer PositionAfter;
  } streams[] = {{"{\\rtf1", true, 0}, {"{\\rt", false, 2}, {"hello", false, 0}};
  for (auto& s : streams) {
    TMemoryStream m;
    m.WriteBuffer(s.Data, static_cast<Integer>(std::strlen(s.Data)));
    m.SetPosition(2);
    // Streams of five bytes or more are tested from the start; the four-byte one stays at 2, to
    // show that CanImport leaves the stream at whatever position it found.
    if (std::strlen(s.Data) >= 5) m.SetPosition(0);
    EXPECT_EQ(imp.CanImport(&m), s.Rtf) << s.Data;
    EXPECT_EQ(m.Position(), s.PositionAfter) << s.Data;
  }
}

}  // namespace rtf_test
