// Small metafiles of the window system's standard formats, written byte by
// byte for the tests: one drawing (a red line, a blue rectangle, a text and a
// four-colour bitmap) as an enhanced metafile, as a placeable Windows metafile
// and as a Windows metafile without the placeable header. Each is 96 by 48
// pixels; the checks below name where each part lands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace metafiletest {

enum class Kind { Enhanced, Placeable, Bare };

inline void Put16(std::string& s, std::uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Where the parts of the sample land, in the picture's pixels (the text at its
// usual place, 50 pixels in).
constexpr int kWidth = 96, kHeight = 48;
struct Spot {
  int X, Y;
  std::uint32_t Color;  // 0x00BBGGRR
};
constexpr Spot kLine{50, 40, 0x0000FF};
constexpr Spot kRectangle{25, 15, 0xFF0000};
constexpr Spot kText{53, 10, 0x000000};  // inside the first character's box
constexpr Spot kBitmap[4] = {{65, 32, 0x00FF00}, {75, 32, 0x00FFFF}, {65, 40, 0xFF00FF}, {75, 40, 0xFFFF00}};

// A 2 x 2 DIB, 24 bits, bottom row first: magenta, cyan; then green, yellow.
inline std::string SampleDib() {
  std::string d;
  Put32(d, 40), Put32(d, 2), Put32(d, 2), Put16(d, 1), Put16(d, 24);
  for (int i = 0; i < 6; ++i) Put32(d, 0);
  auto px = [&](std::uint32_t bgr) {
    d += char((bgr >> 16) & 0xFF), d += char((bgr >> 8) & 0xFF), d += char(bgr & 0xFF);
  };
  px(0xFF00FF), px(0xFFFF00), d += std::string(2, '\0');
  px(0x00FF00), px(0x00FFFF), d += std::string(2, '\0');
  return d;
}
constexpr int kDibHeader = 40;

// The platform's face of boxes, whose pixels do not depend on installed fonts.
constexpr const char* kFace = "Veltrane Fixed Metrics";

// ---------------------------------------------------------------- enhanced

struct Emf {
  std::string Records;
  int Count = 0;
  void Rec(std::uint32_t type, std::initializer_list<std::int32_t> fields) {
    std::string r;
    for (std::int32_t f : fields) Put32(r, std::uint32_t(f));
    Raw(type, r);
  }
  void Raw(std::uint32_t type, const std::string& body) {
    std::string b = body;
    while (b.size() % 4) b += '\0';
    Put32(Records, type);
    Put32(Records, std::uint32_t(8 + b.size()));
    Records += b;
    ++Count;
  }
  // The header for a frame in hundredths of a millimetre on a 96-per-inch device.
  std::string Finish(int frameW, int frameH, int handles) {
    Rec(14, {0, 16, 20});  // end
    std::string h;
    Put32(h, 1), Put32(h, 88);
    for (int v : {0, 0, 0, 0}) Put32(h, std::uint32_t(v));                    // bounds
    for (int v : {0, 0, frameW, frameH}) Put32(h, std::uint32_t(v));          // frame
    Put32(h, 0x464D4520), Put32(h, 0x10000);
    Put32(h, std::uint32_t(88 + Records.size())), Put32(h, std::uint32_t(Count + 1));
    Put16(h, std::uint32_t(handles)), Put16(h, 0);
    Put32(h, 0), Put32(h, 0), Put32(h, 0);
    Put32(h, 960), Put32(h, 960), Put32(h, 254), Put32(h, 254);  // 96 pixels per inch
    return h + Records;
  }
};

// Logical units of a tenth of a pixel.
inline std::string EnhancedSample(const std::u16string& text = u"H\u00e9", const char* faceName = kFace,
                                  int textX = 50) {
  Emf e;
  e.Rec(17, {8});                 // anisotropic
  e.Rec(9, {960, 480});           // window extent
  e.Rec(11, {96, 48});            // viewport extent
  e.Rec(38, {1, 0, 0, 0, 0x0000FF});  // red pen
  e.Rec(37, {1});
  e.Rec(27, {50, 400});
  e.Rec(54, {900, 400});
  e.Rec(200, {1, 2, 3});  // a kind nobody draws
  e.Rec(39, {2, 0, 0xFF0000, 0});  // blue brush
  e.Rec(37, {2});
  e.Rec(37, {std::int32_t(0x80000008)});  // the stock null pen
  e.Rec(43, {100, 50, 400, 250});
  {
    std::string f;
    Put32(f, 3);
    for (int v : {160, 0, 0, 0, 400}) Put32(f, std::uint32_t(v));
    Put32(f, 0), Put32(f, 0);
    std::string face(64, '\0');
    for (size_t i = 0; faceName[i]; ++i) face[2 * i] = faceName[i];
    e.Raw(82, f + face);
  }
  e.Rec(37, {3});
  e.Rec(18, {1});  // transparent
  e.Rec(24, {0});
  e.Rec(22, {0});
  {
    // Text at (500, 50), no rectangle, the characters after the fixed part.
    std::string t;
    for (int v : {0, 0, 0, 0}) Put32(t, std::uint32_t(v));
    Put32(t, 1), Put32(t, 0), Put32(t, 0);  // graphics mode, scales
    Put32(t, std::uint32_t(textX * 10)), Put32(t, 50), Put32(t, std::uint32_t(text.size()));
    Put32(t, 76), Put32(t, 0);                              // string offset, options
    for (int v : {0, 0, 0, 0}) Put32(t, std::uint32_t(v));  // rectangle
    Put32(t, 0);                                              // no spacing
    for (char16_t c : text) Put16(t, c);
    e.Raw(84, t);
  }
  {
    std::string dib = SampleDib(), s;
    for (int v : {0, 0, 0, 0}) Put32(s, std::uint32_t(v));
    for (int v : {600, 280, 0, 0, 2, 2}) Put32(s, std::uint32_t(v));  // target, source, source size
    Put32(s, 80), Put32(s, kDibHeader), Put32(s, 80 + kDibHeader), Put32(s, std::uint32_t(dib.size() - kDibHeader));
    Put32(s, 0), Put32(s, 0x00CC0020);
    Put32(s, 200), Put32(s, 160);
    e.Raw(81, s + dib);
  }
  return e.Finish(2540, 1270, 4);
}

// ---------------------------------------------------------------- Windows

struct Wmf {
  std::string Records;
  std::uint32_t Largest = 0;
  void Rec(std::uint16_t fn, std::initializer_list<std::int32_t> words) {
    std::string b;
    for (std::int32_t w : words) Put16(b, std::uint32_t(w) & 0xFFFF);
    Raw(fn, b);
  }
  void Raw(std::uint16_t fn, const std::string& body) {
    std::string b = body;
    if (b.size() % 2) b += '\0';
    std::uint32_t words = std::uint32_t(3 + b.size() / 2);
    Largest = std::max(Largest, words);
    Put32(Records, words);
    Put16(Records, fn);
    Records += b;
  }
  std::string Finish(bool placeable, int boxW, int boxH, int inch, int objects) {
    Rec(0, {});
    std::string h;
    Put16(h, 1), Put16(h, 9), Put16(h, 0x300);
    Put32(h, std::uint32_t(9 + Records.size() / 2));
    Put16(h, std::uint32_t(objects));
    Put32(h, Largest);
    Put16(h, 0);
    if (!placeable) return h + Records;
    std::string p;
    Put32(p, 0x9AC6CDD7), Put16(p, 0);
    Put16(p, 0), Put16(p, 0), Put16(p, std::uint32_t(boxW)), Put16(p, std::uint32_t(boxH));
    Put16(p, std::uint32_t(inch)), Put32(p, 0);
    std::uint16_t sum = 0;
    for (size_t i = 0; i < p.size(); i += 2) sum ^= std::uint16_t(std::uint8_t(p[i]) | std::uint8_t(p[i + 1]) << 8);
    Put16(p, sum);
    return p + h + Records;
  }
};

// Twips in a placeable file (15 to the pixel), pixels in a bare one.
inline std::string WindowsSample(bool placeable, const std::string& text = "Hi", const char* faceName = kFace,
                                 int textX = 50) {
  int k = placeable ? 15 : 1;
  Wmf w;
  w.Rec(0x020B, {0, 0});
  w.Rec(0x020C, {48 * k, 96 * k});
  w.Rec(0x02FA, {0, 0, 0, 0x00FF, 0});  // red pen: slot 0
  w.Rec(0x02FC, {0, 0x0000, 0x00FF, 0});  // blue brush: slot 1
  {
    std::string f;
    for (int v : {16 * k, 0, 0, 0, 400}) Put16(f, std::uint32_t(v));
    f += std::string(8, '\0');
    f += faceName;
    f += '\0';
    w.Raw(0x02FB, f);  // slot 2
  }
  w.Rec(0x012D, {0});
  w.Rec(0x0214, {40 * k, 5 * k});
  w.Rec(0x0213, {40 * k, 90 * k});
  w.Rec(0x0999, {7, 7});  // a kind nobody draws
  w.Rec(0x02FA, {5, 0, 0, 0, 0});  // null pen: slot 3
  w.Rec(0x012D, {3});
  w.Rec(0x012D, {1});
  w.Rec(0x041B, {25 * k, 40 * k, 5 * k, 10 * k});
  w.Rec(0x012D, {2});
  w.Rec(0x0102, {1});
  w.Rec(0x0209, {0, 0});
  {
    std::string t;
    Put16(t, std::uint32_t(text.size()));
    t += text;
    if (text.size() % 2) t += '\0';
    Put16(t, std::uint32_t(5 * k)), Put16(t, std::uint32_t(textX * k));
    w.Raw(0x0521, t);
  }
  {
    std::string s;
    Put32(s, 0x00CC0020), Put16(s, 0);
    for (int v : {2, 2, 0, 0, 16 * k, 20 * k, 28 * k, 60 * k}) Put16(s, std::uint32_t(v));
    w.Raw(0x0F43, s + SampleDib());
  }
  return w.Finish(placeable, 96 * k, 48 * k, 1440, 4);
}

inline std::string Sample(Kind kind) {
  return kind == Kind::Enhanced ? EnhancedSample() : WindowsSample(kind == Kind::Placeable);
}

inline const char* Name(Kind kind) {
  return kind == Kind::Enhanced ? "enhanced" : kind == Kind::Placeable ? "placeable" : "bare";
}

}  // namespace metafiletest
