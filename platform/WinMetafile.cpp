/*
 * Replays enhanced and Windows metafiles into a recording device context, so that a foreign
 * picture becomes a list of TMetafileRecord. The format is told from the first bytes, and the
 * matching player then reads the header, which fixes the picture's size and scale, before it walks
 * the records and turns each one it knows into a drawing call. Both players share a base that
 * composes the file's mapping with the picture's, keeps saved states in step with the DC and owns
 * the objects made. Bytes are read through a bounds-checked view of one record, and a field
 * outside it ends the import with an exception.
 */
#include "platform/WinMetafile.h"

#include <uemf.h>
#include <uemf_safe.h>
#include <uwmf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/WinPrivate.h"

#include <QString>

namespace winpriv {
namespace {

// Checks fail by throwing, so a caller needs no error path of its own; unwinding runs the player's
// destructor, which restores the DC and deletes the objects made so far.
[[noreturn]] void Damaged() { throw EInvalidGraphic(SInvalidMetafile); }

// Little-endian fields of one record; a field outside it means a damaged file.
struct Fields {
  const Byte* P;
  // The bound for the checked reads. The players first set it to the bytes left in the file, read
  // the record's size field, then narrow it to that size, so that later reads cannot stray into
  // the next record.
  size_t N;
  // Subtracts instead of adding, so that a huge off or len cannot wrap. With N = 10, off 8 and len
  // 2 pass because 2 <= 10 - 8; off 12 fails the first test before the subtraction is made.
  bool Has(size_t off, size_t len) const { return off <= N && len <= N - off; }
  void Need(size_t off, size_t len) const {
    if (!Has(off, len)) Damaged();
  }
  std::uint16_t U16(size_t off) const {
    Need(off, 2);
    return std::uint16_t(P[off] | P[off + 1] << 8);
  }
  std::int16_t S16(size_t off) const { return std::int16_t(U16(off)); }
  std::uint32_t U32(size_t off) const {
    Need(off, 4);
    return std::uint32_t(P[off]) | std::uint32_t(P[off + 1]) << 8 | std::uint32_t(P[off + 2]) << 16 |
           std::uint32_t(P[off + 3]) << 24;
  }
  std::int32_t S32(size_t off) const { return std::int32_t(U32(off)); }
  // A coordinate: no drawing has any beyond this, and sums of two stay numbers.
  std::int32_t Co(size_t off) const { return std::clamp<std::int32_t>(S32(off), -(1 << 27), 1 << 27); }
  // count items of size bytes at off, all inside the record.
  void NeedArray(size_t off, size_t count, size_t size) const {
    // Dividing first keeps count * size from wrapping to a small number that Need would then
    // accept.
    if (size && count > N / size) Damaged();
    Need(off, count * size);
  }
};

// Coordinates beyond what the drawing calls take are clamped, never wrapped.
int Clamp(double v) { return int(std::clamp(std::round(v), -1e9, 1e9)); }

// UTF-16 text (little-endian) as our 8-bit text.
String FromUtf16(const Byte* p, size_t count) {
  // The caller must already have checked that 2 * count bytes are there, since p carries no bound.
  // Units are joined byte by byte, so p need not be aligned.
  std::u16string w(count, u'\0');
  for (size_t i = 0; i < count; ++i) w[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
  return fromQt(QString::fromUtf16(w.data(), qsizetype(w.size())));
}

// What both formats share: the DC being recorded, the file's mapping of its
// logical units onto the picture, the object table and the saved states.
class Player {
 public:
  // The saved level marks the DC's state before the file touches it; the destructor goes back to
  // it, however many saves the file left open.
  Player(HDC dc) : FDC(dc) { FBase = SaveDC(dc); }
  ~Player() {
    // This has to come before the deletions, because it takes the file's objects out of the DC.
    RestoreDC(FDC, FBase);
    // Objects die only now: a saved state may still hold a deleted one.
    for (HGDIOBJ o : FMade) DeleteObject(o);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

 protected:
  // The file's own mapping state, kept apart from the DC, which holds just the composed result.
  // Apply divides by WinExt, so the code that sets extents turns zeros away.
  struct Mapping {
    int Mode = MM_TEXT;
    TPoint WinOrg{0, 0}, VpOrg{0, 0};
    TSize WinExt{1, 1}, VpExt{1, 1};
  };

  // Picture pixels = Ox + Sx * reference pixel; reference pixels per millimetre
  // give the fixed mapping modes their size.
  double Sx = 1, Sy = 1, Ox = 0, Oy = 0;
  // 96 pixels to the inch, about 3.78 to the millimetre, holds until an enhanced header gives
  // usable device sizes.
  double PxPerMmX = 96 / 25.4, PxPerMmY = 96 / 25.4;
  Mapping Map;
  double Ky = 1;  // picture pixels per logical unit down the page
  // The picture's size, where drawing can show.
  double FrameW = 32767, FrameH = 32767;

  // Sets the DC's mapping to the file's, composed with the picture's.
  void Apply() {
    // Reference pixels per logical unit. They stay 1 for MM_TEXT; in the fixed metric and English
    // modes y grows upwards, hence the negative fy.
    double fx = 1, fy = 1;
    switch (Map.Mode) {
      case MM_LOMETRIC: fx = PxPerMmX / 10, fy = -PxPerMmY / 10; break;
      case MM_HIMETRIC: fx = PxPerMmX / 100, fy = -PxPerMmY / 100; break;
      // A unit of MM_LOENGLISH is a hundredth of an inch, 0.254 mm, and one of MM_HIENGLISH a
      // tenth of that.
      case MM_LOENGLISH: fx = PxPerMmX * 0.254, fy = -PxPerMmY * 0.254; break;
      case MM_HIENGLISH: fx = PxPerMmX * 0.0254, fy = -PxPerMmY * 0.0254; break;
      // A twip is 1/1440 inch: at 96 pixels to the inch, 1440 units come to 96 pixels.
      case MM_TWIPS: fx = PxPerMmX * 25.4 / 1440, fy = -PxPerMmY * 25.4 / 1440; break;
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC:
        fx = double(Map.VpExt.cx) / Map.WinExt.cx;
        fy = double(Map.VpExt.cy) / Map.WinExt.cy;
        if (Map.Mode == MM_ISOTROPIC) {
          // Both axes take the smaller scale but keep their own direction: fx = 2 and fy = -0.5
          // become 0.5 and -0.5.
          double m = std::min(std::abs(fx), std::abs(fy));
          fx = std::copysign(m, fx), fy = std::copysign(m, fy);
        }
        break;
    }
    double kx = Sx * fx, ky = Sy * fy;
    // Kept for Font, which needs the vertical scale to tell how many pixels a height would take.
    Ky = ky;
    // The DC takes whole-number extents, so the scale is passed as the fraction ex / q. A scale of
    // 0.1 gives 6554 / 65536. A scale of 20000 would pass 1e9 with q = 65536, so q is halved once,
    // to 32768.
    int q = 1 << 16;
    while (q > 1 && (std::abs(kx) * q > 1e9 || std::abs(ky) * q > 1e9)) q >>= 1;
    int ex = Clamp(kx * q), ey = Clamp(ky * q);
    // A scale too small for the fraction would round to an extent of 0 and leave no usable
    // mapping; the smallest step in the same direction stands in.
    if (!ex) ex = kx < 0 ? -1 : 1;
    if (!ey) ey = ky < 0 ? -1 : 1;
    // The mode goes first, since the extent calls have no effect in the fixed modes.
    SetMapMode(FDC, MM_ANISOTROPIC);
    SetWindowExtEx(FDC, q, q, nullptr);
    SetViewportExtEx(FDC, ex, ey, nullptr);
    SetWindowOrgEx(FDC, Map.WinOrg.X, Map.WinOrg.Y, nullptr);
    // The viewport origin is in the file's device pixels, so it passes through the picture's scale
    // and offset; the window origin is logical and goes in unchanged.
    SetViewportOrgEx(FDC, Clamp(Ox + Sx * Map.VpOrg.X), Clamp(Oy + Sy * Map.VpOrg.Y), nullptr);
  }

  // Height, width, escapement, orientation and weight; then italic,
  // underline, strike-out, charset, precisions, quality and pitch, a byte each.
  static LOGFONT LogFont(const std::array<LONG, 5>& n, const Byte* bytes, const String& face) {
    LOGFONT lf;
    lf.lfHeight = n[0], lf.lfWidth = n[1], lf.lfEscapement = n[2], lf.lfOrientation = n[3], lf.lfWeight = n[4];
    lf.lfItalic = bytes[0], lf.lfUnderline = bytes[1], lf.lfStrikeOut = bytes[2], lf.lfCharSet = bytes[3];
    lf.lfOutPrecision = bytes[4], lf.lfClipPrecision = bytes[5], lf.lfQuality = bytes[6];
    lf.lfPitchAndFamily = bytes[7];
    // Cut one short of the field, so that the copy leaves its last byte for the ending zero.
    String name = face.substr(0, LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, name.data(), name.size());
    return lf;
  }

  // Solid, hatched or hollow; other kinds (patterns named by handle) paint solid.
  HGDIOBJ Brush(UINT style, COLORREF color, ULONG_PTR hatch) {
    LOGBRUSH lb;
    lb.lbStyle = style == BS_NULL || style == BS_HATCHED ? style : BS_SOLID;
    // The high byte of a COLORREF can ask for a palette entry; masking it off, here and at the
    // other colour fields, leaves plain RGB.
    lb.lbColor = color & 0xFFFFFF;
    lb.lbHatch = hatch;
    return Keep(CreateBrushIndirect(&lb));
  }

  // A font taller than any picture's text (a damaged or hostile file) is
  // made smaller: glyphs of thousands of pixels cost seconds and gigabytes.
  HFONT Font(LOGFONT lf) {
    // Limits height and width to 1024 pixels each, measured with the mapping in force when the
    // font is created. A height of -2048 at Ky = 1 is 2048 pixels, so it is halved to -1024; the
    // sign, which tells cell height from character height, survives.
    constexpr double most = 1024;
    double px = std::abs(double(lf.lfHeight) * Ky), wide = std::abs(double(lf.lfWidth) * Ky);
    if (px > most) lf.lfHeight = LONG(lf.lfHeight * (most / px));
    if (wide > most) lf.lfWidth = LONG(lf.lfWidth * (most / wide));
    return static_cast<HFONT>(Keep(CreateFontIndirect(&lf)));
  }

  // The DC and Map are saved as a pair. The DC knows the composed mapping alone, from which the
  // file's own extents and origins could not be recovered.
  void Save() {
    SaveDC(FDC);
    FSaved.push_back(Map);
  }
  // That many states back (relative < 0); beyond the file's own saves, nothing.
  void Restore(int relative) {
    size_t depth = FSaved.size();
    // Widened before negating, because the smallest int has no positive counterpart. Zero and
    // positive values give 0 and are ignored below.
    size_t back = relative < 0 ? size_t(-(long long)relative) : 0;
    if (back == 0 || back > depth) return;
    // Levels are absolute: the file's first save is FBase + 1. With FBase = 1 and three saves,
    // going back one restores level 1 + (3 - 1) + 1 = 4, the latest. This holds as long as other
    // code here pairs its own SaveDC with a RestoreDC.
    RestoreDC(FDC, FBase + int(depth - back) + 1);
    Map = FSaved[depth - back];
    FSaved.resize(depth - back);
    // Recomputes Ky as well, which RestoreDC knows nothing of.
    Apply();
  }

  // Takes ownership of a new object until the player dies. An object must pass through here just
  // once, or it would be deleted twice; null is handed back without being noted.
  HGDIOBJ Keep(HGDIOBJ o) {
    if (o) FMade.push_back(o);
    return o;
  }

  // A bitmap from a packed DIB (header, colours, pixels at bitsOff); none when
  // the record has none. A DIB that does not hold together damages the record.
  HBITMAP Dib(const Fields& f, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits) {
    // A null result is a normal case: Blt then fills with the current brush, and the brush records
    // store an empty slot.
    if (!cbBmi) return nullptr;
    f.Need(offBmi, cbBmi);
    f.Need(offBits, cbBits);
    // Header and pixels side by side, as the decoder takes them.
    std::vector<Byte> dib(f.P + offBmi, f.P + offBmi + cbBmi);
    dib.insert(dib.end(), f.P + offBits, f.P + offBits + cbBits);
    // The third argument is where the pixels start in the joined buffer, straight after the header
    // and colours, wherever they lay in the record.
    HBITMAP b = bitmapFromDib(dib.data(), dib.size(), cbBmi);
    if (!b) Damaged();
    return static_cast<HBITMAP>(Keep(b));
  }

  // a0..a1 and b0..b1 run together; keeps the part where a lies in lo..hi.
  static bool Within(double& a0, double& a1, double& b0, double& b1, double lo, double hi) {
    // Cuts a to its limits and moves b by the same proportion. With a = -50..50, b = 0..200 and
    // limits from 0, k is 2, so a becomes 0..50 and b becomes 100..200. Ranges that run backwards,
    // as in a mirrored transfer, stay backwards; false means that nothing is left to copy.
    double n0 = std::clamp(a0, lo, hi), n1 = std::clamp(a1, lo, hi);
    if (n0 == n1 || a0 == a1) return false;
    double k = (b1 - b0) / (a1 - a0);
    double m0 = b0 + k * (n0 - a0), m1 = b0 + k * (n1 - a0);
    a0 = n0, a1 = n1, b0 = m0, b1 = m1;
    return true;
  }

  // Only the part of a transfer inside the picture and inside its bitmap is
  // made: a huge target or source would otherwise be scaled whole.
  void Blt(int x, int y, int w, int h, HBITMAP src, int xs, int ys, int ws, int hs, DWORD rop) {
    // Without a source the raster operation works on brush and target alone, as in a pattern fill.
    if (!src) {
      PatBlt(FDC, x, y, w, h, rop);
      return;
    }
    BITMAP bm{};
    GetObject(src, sizeof bm, &bm);
    TPoint c[2] = {{x, y}, {Clamp(double(x) + w), Clamp(double(y) + h)}};
    // Clipping needs picture pixels, so both corners go through the current mapping; a flipped
    // axis or a negative size simply makes the second corner the smaller one.
    LPtoDP(FDC, c, 2);
    double dx0 = c[0].X, dx1 = c[1].X, dy0 = c[0].Y, dy1 = c[1].Y;
    double sx0 = xs, sx1 = double(xs) + ws, sy0 = ys, sy1 = double(ys) + hs;
    // Each axis is cut twice, since either cut can shorten the other range: first the target to
    // the picture, carrying the source along, then the source to the bitmap, carrying the target
    // along.
    if (!Within(dx0, dx1, sx0, sx1, 0, FrameW) || !Within(sx0, sx1, dx0, dx1, 0, bm.bmWidth) ||
        !Within(dy0, dy1, sy0, sy1, 0, FrameH) || !Within(sy0, sy1, dy0, dy1, 0, bm.bmHeight))
      return;
    // Sizes are differences of rounded edges rather than rounded lengths, so tiles that share an
    // edge still meet after rounding.
    int X = Clamp(dx0), Y = Clamp(dy0), W = Clamp(dx1) - X, H = Clamp(dy1) - Y;
    int XS = Clamp(sx0), YS = Clamp(sy0), WS = Clamp(sx1) - XS, HS = Clamp(sy1) - YS;
    // A sliver can be left after clipping and still round to zero pixels.
    if (!W || !H || !WS || !HS) return;
    // In the picture's pixels.
    SaveDC(FDC);
    // The corners are already pixels, so the file's mapping must not be applied again. The
    // surrounding save and restore bring it back and keep the level count that Restore depends on.
    SetMapMode(FDC, MM_TEXT);
    SetWindowOrgEx(FDC, 0, 0, nullptr);
    SetViewportOrgEx(FDC, 0, 0, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, src);
    StretchBlt(FDC, X, Y, W, H, mem, XS, YS, WS, HS, rop);
    // Selects the bitmap out before the memory DC goes; the bitmap itself stays with FMade.
    SelectObject(mem, old);
    DeleteDC(mem);
    RestoreDC(FDC, -1);
  }

  // The source row of a DIB call, which counts from the bottom of a DIB
  // stored bottom row first, counted from the top.
  static int FromTop(HBITMAP b, const Fields& f, size_t offBmi, int y, int h) {
    // A 12-byte header keeps a 16-bit height at offset 6, the longer ones a 32-bit height at
    // offset 8. A negative height means the top row is stored first, so y already counts from the
    // top.
    bool core = f.U32(offBmi) == 12;
    if ((core ? f.S16(offBmi + 6) : f.S32(offBmi + 8)) < 0) return y;
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    // In a bitmap 100 rows high, a strip of 10 rows starting at 0 from the bottom starts at row 90
    // from the top.
    return Clamp(double(bm.bmHeight) - y - h);
  }

  void Text(int x, int y, UINT options, const TRect* rect, const String& s) {
    // Other option bits are dropped, and the rectangle is passed on only when one of these two
    // needs it, so callers may give a null or blank one otherwise.
    options &= ETO_OPAQUE | ETO_CLIPPED;
    ExtTextOut(FDC, x, y, options, options ? rect : nullptr, s.data(), UINT(s.size()), nullptr);
  }

  // Borrowed: the player leaves the DC as it found it, and whoever created it deletes it.
  HDC FDC;

 private:
  int FBase;
  // FSaved[i] belongs to DC level FBase + 1 + i; the two stacks must grow and shrink together.
  std::vector<Mapping> FSaved;
  std::vector<HGDIOBJ> FMade;
};

// ---------------------------------------------------------------- enhanced

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// Plays an enhanced metafile. Header has to run before Play, because it sets the scale, the frame
// and the size of the object table. Records that carry counts or offsets go through the library's
// check first, then through the bounds of Fields.
class EmfPlayer : public Player {
 public:
  EmfPlayer(HDC dc, const String& data) : Player(dc), FData(data) {}

  // Reads the header: the picture's size and the reference device.
  StandardMetafile Header() {
    // Covers the whole file at first, so that signature and size can be read, and is narrowed to
    // the header record once its size has been checked.
    Fields h{reinterpret_cast<const Byte*>(FData.data()), FData.size()};
    if (h.U32(0) != U_EMR_HEADER || h.U32(offsetof(U_EMRHEADER, dSignature)) != kEmfSignature) Damaged();
    std::uint32_t size = h.U32(4);
    // The fixed fields read below lie before cbPixelFormat, so a header reaching that far is long
    // enough; later additions are optional.
    if (size < offsetof(U_EMRHEADER, cbPixelFormat) || size % 4 || size > FData.size()) Damaged();
    h.N = size;
    Safe(h);
    StandardMetafile info;
    info.Enhanced = true;
    TRect frame{h.S32(offsetof(U_EMRHEADER, rclFrame)), h.S32(offsetof(U_EMRHEADER, rclFrame) + 4),
                h.S32(offsetof(U_EMRHEADER, rclFrame) + 8), h.S32(offsetof(U_EMRHEADER, rclFrame) + 12)};
    std::int32_t devX = h.S32(offsetof(U_EMRHEADER, szlDevice)), devY = h.S32(offsetof(U_EMRHEADER, szlDevice) + 4);
    std::int32_t mmX = h.S32(offsetof(U_EMRHEADER, szlMillimeters)),
                 mmY = h.S32(offsetof(U_EMRHEADER, szlMillimeters) + 4);
    // With a device of 1920 pixels over 480 mm this gives 4 pixels per millimetre. Sizes that are
    // zero or negative leave the 96-per-inch default.
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) PxPerMmX = double(devX) / mmX, PxPerMmY = double(devY) / mmY;
    double fw = double(frame.Right) - frame.Left, fh = double(frame.Bottom) - frame.Top;
    if (fw > 0 && fh > 0) {
      // The frame (hundredths of a millimetre) fills the picture.
      info.Width = Clamp(std::min(fw * 96 / 2540, 32767.0));
      info.Height = Clamp(std::min(fh * 96 / 2540, 32767.0));
      // The frame's size in reference pixels, against which the picture is scaled. A frame 2540
      // wide is one inch: 96 picture pixels, or 25.4 * 4 = 101.6 reference pixels at 4 per
      // millimetre, so Sx is about 0.945.
      double rx = fw / 100 * PxPerMmX, ry = fh / 100 * PxPerMmY;
      Sx = info.Width / rx, Sy = info.Height / ry;
      // Shifts the picture so that the frame's left and top edges land on pixel 0.
      Ox = -Sx * frame.Left / 100 * PxPerMmX, Oy = -Sy * frame.Top / 100 * PxPerMmY;
      FrameW = info.Width, FrameH = info.Height;
    }
    std::uint32_t nDesc = h.U32(offsetof(U_EMRHEADER, nDescription)), offDesc = h.U32(offsetof(U_EMRHEADER, offDescription));
    if (nDesc && offDesc) {
      h.NeedArray(offDesc, nDesc, 2);
      // The text up to the first zero is kept; without a zero, the whole string.
      String d = FromUtf16(h.P + offDesc, nDesc);
      // The creator and the title, each ended by a zero.
      info.Description = d.substr(0, d.find('\0'));
    }
    // The count includes index 0, so it can size the table in Play directly.
    FHandles = h.U16(offsetof(U_EMRHEADER, nHandles));
    return info;
  }

  void Play() {
    FObjects.assign(FHandles, nullptr);
    // Sets the picture's scale before the first record, since a file need not contain any mapping
    // record.
    Apply();
    const Byte* p = reinterpret_cast<const Byte*>(FData.data());
    size_t n = FData.size(), pos = 0;
    while (pos < n) {
      // Eight bytes hold the type and size that each record starts with.
      if (n - pos < 8) Damaged();
      Fields f{p + pos, n - pos};
      std::uint32_t type = f.U32(0), size = f.U32(4);
      // A size under 8 must be refused here: with 0 the loop would never move on.
      if (size < 8 || size % 4 || size > n - pos) Damaged();
      f.N = size;
      // The end record finishes the picture; bytes after it are not looked at.
      if (type == U_EMR_EOF) return;
      // The header comes through here too, as the first record, and falls into the default case.
      Record(type, f);
      pos += size;
    }
    Damaged();  // cut short: no end record
  }

 private:
  // The library's own check of the offsets and counts inside a record; it
  // wants the record aligned, as a file read whole would hold it.
  void Safe(const Fields& f) {
    // Copied into 32-bit words, which gives the alignment. The check goes by the size field inside
    // the record, so f.N must already have been set to that size.
    FAligned.assign((f.N + 3) / 4, 0);
    std::memcpy(FAligned.data(), f.P, f.N);
    if (!U_emf_record_safe(reinterpret_cast<const char*>(FAligned.data()))) Damaged();
  }

  TPoint Pt(const Fields& f, size_t off) { return {f.Co(off), f.Co(off + 4)}; }
  TRect Rc(const Fields& f, size_t off) { return {f.Co(off), f.Co(off + 4), f.Co(off + 8), f.Co(off + 12)}; }

  std::vector<TPoint> Points(const Fields& f, size_t off, std::uint32_t count, bool small) {
    // Checked before the vector is made, so a false count cannot ask for more memory than the
    // record's size justifies.
    f.NeedArray(off, count, small ? 4 : 8);
    std::vector<TPoint> pts(count);
    for (std::uint32_t i = 0; i < count; ++i)
      pts[i] = small ? TPoint{f.S16(off + 4 * i), f.S16(off + 4 * i + 2)} : Pt(f, off + 8 * i);
    return pts;
  }

  void Store(std::uint32_t index, HGDIOBJ o) {
    // Index 0 stands for the metafile itself.
    if (index == 0 || index >= FObjects.size()) return;
    // Changes the table alone. An object replaced or cleared here lives on in FMade, because the
    // DC or a saved state may still be using it.
    FObjects[index] = o;
  }

  // Draws one record, whose bounds the caller has set. Fields the drawing calls cannot use, such
  // as zero extents or unknown modes, are mostly passed over and leave the state as it was, while
  // a record too short for its fields throws.
  void Record(std::uint32_t type, const Fields& f) {
    constexpr size_t body = 8;  // after type and size
    switch (type) {
      case U_EMR_POLYBEZIER: case U_EMR_POLYGON: case U_EMR_POLYLINE: case U_EMR_POLYBEZIERTO: case U_EMR_POLYLINETO:
      case U_EMR_POLYBEZIER16: case U_EMR_POLYGON16: case U_EMR_POLYLINE16: case U_EMR_POLYBEZIERTO16:
      case U_EMR_POLYLINETO16: {
        Safe(f);
        bool small = type >= U_EMR_POLYBEZIER16;
        // The 16-bit kinds run in the same order as the 32-bit ones, so a shift maps one onto the
        // other: U_EMR_POLYLINE16 lies two past U_EMR_POLYBEZIER16 and becomes U_EMR_POLYLINE, two
        // past U_EMR_POLYBEZIER.
        std::uint32_t kind = small ? type - U_EMR_POLYBEZIER16 + U_EMR_POLYBEZIER : type;
        // A bounding rectangle of 16 bytes comes first, then the point count, then the points.
        std::vector<TPoint> pts = Points(f, body + 20, f.U32(body + 16), small);
        Poly(kind, pts);
        break;
      }
      case U_EMR_POLYPOLYLINE: case U_EMR_POLYPOLYGON: case U_EMR_POLYPOLYLINE16: case U_EMR_POLYPOLYGON16: {
        Safe(f);
        bool small = type >= U_EMR_POLYPOLYLINE16;
        std::uint32_t polys = f.U32(body + 16), total = f.U32(body + 20);
        f.NeedArray(body + 24, polys, 4);
        std::vector<int> counts(polys);
        std::uint64_t sum = 0;
        for (std::uint32_t i = 0; i < polys; ++i) sum += counts[i] = int(std::min<std::uint32_t>(f.U32(body + 24 + 4 * i), total));
        // PolyPolygon and PolyPolyline walk the points by these counts, so they must add up to
        // just the number read: 4 and 6 fit a total of 10, while 4 and 7 do not.
        if (sum != total) Damaged();
        std::vector<TPoint> pts = Points(f, body + 24 + 4 * size_t(polys), total, small);
        if (type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16) {
          PolyPolygon(FDC, pts.data(), counts.data(), int(polys));
        } else {
          std::vector<DWORD> c(counts.begin(), counts.end());
          PolyPolyline(FDC, pts.data(), c.data(), DWORD(polys));
        }
        break;
      }
      case U_EMR_SETWINDOWEXTEX:
      case U_EMR_SETVIEWPORTEXTEX: {
        TSize s{f.S32(body), f.S32(body + 4)};
        // Zero would be a division by zero in Apply, or a picture squeezed to nothing; the old
        // extent stays.
        if (!s.cx || !s.cy) break;
        (type == U_EMR_SETWINDOWEXTEX ? Map.WinExt : Map.VpExt) = s;
        Apply();
        break;
      }
      case U_EMR_SETWINDOWORGEX: Map.WinOrg = Pt(f, body), Apply(); break;
      case U_EMR_SETVIEWPORTORGEX: Map.VpOrg = Pt(f, body), Apply(); break;
      case U_EMR_SCALEVIEWPORTEXTEX:
      case U_EMR_SCALEWINDOWEXTEX: {
        std::int32_t xn = f.S32(body), xd = f.S32(body + 4), yn = f.S32(body + 8), yd = f.S32(body + 12);
        if (!xn || !xd || !yn || !yd) break;
        TSize& e = type == U_EMR_SCALEWINDOWEXTEX ? Map.WinExt : Map.VpExt;
        // Worked out in double, as the product of two 32-bit values can overflow: an extent of 100
        // scaled by 3 / 2 becomes 150. A result that rounds to 0 is ignored below.
        TSize s{Clamp(double(e.cx) * xn / xd), Clamp(double(e.cy) * yn / yd)};
        if (!s.cx || !s.cy) break;
        e = s;
        Apply();
        break;
      }
      case U_EMR_SETMAPMODE: {
        std::uint32_t m = f.U32(body);
        if (m < MM_TEXT || m > MM_ANISOTROPIC) break;
        Map.Mode = int(m);
        Apply();
        break;
      }
      case U_EMR_SETPIXELV: SetPixelV(FDC, f.Co(body), f.Co(body + 4), f.U32(body + 8) & 0xFFFFFF); break;
      case U_EMR_SETBKMODE: SetBkMode(FDC, int(f.U32(body))); break;
      case U_EMR_SETPOLYFILLMODE: SetPolyFillMode(FDC, int(f.U32(body))); break;
      case U_EMR_SETROP2: SetROP2(FDC, int(f.U32(body))); break;
      case U_EMR_SETSTRETCHBLTMODE: SetStretchBltMode(FDC, int(f.U32(body))); break;
      case U_EMR_SETTEXTALIGN: SetTextAlign(FDC, UINT(f.U32(body))); break;
      case U_EMR_SETTEXTCOLOR: SetTextColor(FDC, f.U32(body) & 0xFFFFFF); break;
      case U_EMR_SETBKCOLOR: SetBkColor(FDC, f.U32(body) & 0xFFFFFF); break;
      case U_EMR_MOVETOEX: MoveToEx(FDC, f.Co(body), f.Co(body + 4), nullptr); break;
      case U_EMR_LINETO: LineTo(FDC, f.Co(body), f.Co(body + 4)); break;
      case U_EMR_EXCLUDECLIPRECT:
      case U_EMR_INTERSECTCLIPRECT: {
        TRect r = Rc(f, body);
        if (type == U_EMR_EXCLUDECLIPRECT) ExcludeClipRect(FDC, r.Left, r.Top, r.Right, r.Bottom);
        else IntersectClipRect(FDC, r.Left, r.Top, r.Right, r.Bottom);
        break;
      }
      case U_EMR_EXTSELECTCLIPRGN: ClipRegion(f); break;
      case U_EMR_SAVEDC: Save(); break;
      case U_EMR_RESTOREDC: Restore(f.S32(body)); break;
      case U_EMR_SELECTOBJECT: {
        std::uint32_t i = f.U32(body);
        HGDIOBJ o = nullptr;
        // The top bit marks a stock object: 0x80000005 asks for stock object 5. Other values index
        // the file's own table.
        if (i & 0x80000000u) {
          std::uint32_t stock = i & 0x7FFFFFFFu;
          // Pens, brushes and fonts; the palette (15) is not one we select.
          if (stock <= DC_PEN && stock != 9 && stock != 15) o = GetStockObject(int(stock));
        } else if (i < FObjects.size()) {
          o = FObjects[i];
        }
        // An empty slot or an unknown index leaves the current selection in place.
        if (o) SelectObject(FDC, o);
        break;
      }
      // Frees the index for reuse; the object itself is deleted with the player.
      case U_EMR_DELETEOBJECT: Store(f.U32(body), nullptr); break;
      case U_EMR_CREATEPEN: {
        LOGPEN lp;
        lp.lopnStyle = UINT(f.U32(body + 4));
        // A LOGPEN's width is a point of which x alone counts, so y is skipped and the colour is
        // read after it, at body + 16.
        lp.lopnWidth = {std::clamp<LONG>(f.S32(body + 8), 0, 1 << 20), 0};
        lp.lopnColor = f.U32(body + 16) & 0xFFFFFF;
        Store(f.U32(body), Keep(CreatePenIndirect(&lp)));
        break;
      }
      case U_EMR_EXTCREATEPEN: {
        Safe(f);
        size_t elp = offsetof(U_EMREXTCREATEPEN, elp);
        std::uint32_t style = f.U32(elp), width = f.U32(elp + 4), brush = f.U32(elp + 8);
        COLORREF color = f.U32(elp + 12) & 0xFFFFFF;
        // An extended pen is reduced to a plain one: the mask keeps the line style and drops the
        // bits for type, caps and joins. A null brush means the pen draws nothing.
        int s = brush == BS_NULL ? PS_NULL : int(style & PS_STYLE_MASK);
        // Limited while still unsigned, so a width above the int range becomes the maximum and not
        // a negative number.
        Store(f.U32(body), Keep(CreatePen(s, int(std::min<std::uint32_t>(width, 1u << 20)), color)));
        break;
      }
      case U_EMR_CREATEBRUSHINDIRECT: {
        Store(f.U32(body), Brush(UINT(f.U32(body + 4)), f.U32(body + 8), f.U32(body + 12)));
        break;
      }
      case U_EMR_CREATEDIBPATTERNBRUSHPT:
      case U_EMR_CREATEMONOBRUSH: {
        Safe(f);
        HBITMAP b = Dib(f, f.U32(body + 8), f.U32(body + 12), f.U32(body + 16), f.U32(body + 20));
        // The bitmap stays in FMade beside the brush made from it. When the record has no bitmap,
        // the index is cleared.
        Store(f.U32(body), b ? Keep(CreatePatternBrush(b)) : nullptr);
        break;
      }
      case U_EMR_EXTCREATEFONTINDIRECTW: {
        size_t lf = body + 4;
        // Five 32-bit numbers and eight single bytes make 28, followed by the face name in 16-bit
        // units.
        f.Need(lf, 28 + 2 * LF_FACESIZE);
        size_t len = 0;
        while (len < LF_FACESIZE && f.U16(lf + 28 + 2 * len)) ++len;
        LOGFONT font = LogFont({f.S32(lf), f.S32(lf + 4), f.S32(lf + 8), f.S32(lf + 12), f.S32(lf + 16)}, f.P + lf + 20,
                               FromUtf16(f.P + lf + 28, len));
        Store(f.U32(body), Font(font));
        break;
      }
      case U_EMR_ELLIPSE: case U_EMR_RECTANGLE: {
        TRect r = Rc(f, body);
        if (type == U_EMR_ELLIPSE) Ellipse(FDC, r.Left, r.Top, r.Right, r.Bottom);
        else Rectangle(FDC, r.Left, r.Top, r.Right, r.Bottom);
        break;
      }
      case U_EMR_ROUNDRECT: {
        TRect r = Rc(f, body);
        RoundRect(FDC, r.Left, r.Top, r.Right, r.Bottom, f.Co(body + 16), f.Co(body + 20));
        break;
      }
      case U_EMR_ARC: case U_EMR_CHORD: case U_EMR_PIE: {
        TRect r = Rc(f, body);
        TPoint a = Pt(f, body + 16), b = Pt(f, body + 24);
        auto fn = type == U_EMR_ARC ? Arc : type == U_EMR_CHORD ? Chord : Pie;
        fn(FDC, r.Left, r.Top, r.Right, r.Bottom, a.X, a.Y, b.X, b.Y);
        break;
      }
      case U_EMR_BITBLT: case U_EMR_STRETCHBLT: {
        Safe(f);
        // Both kinds share the layout of U_EMRBITBLT; the stretching one adds the source size at
        // its end.
        TPoint d = Pt(f, offsetof(U_EMRBITBLT, Dest)), cd = Pt(f, offsetof(U_EMRBITBLT, cDest)),
               s = Pt(f, offsetof(U_EMRBITBLT, Src));
        DWORD rop = f.U32(offsetof(U_EMRBITBLT, dwRop));
        HBITMAP b = Dib(f, f.U32(offsetof(U_EMRBITBLT, offBmiSrc)), f.U32(offsetof(U_EMRBITBLT, cbBmiSrc)),
                        f.U32(offsetof(U_EMRBITBLT, offBitsSrc)), f.U32(offsetof(U_EMRBITBLT, cbBitsSrc)));
        // A plain transfer stores no source size and copies at the target's.
        TPoint cs = type == U_EMR_STRETCHBLT ? Pt(f, offsetof(U_EMRSTRETCHBLT, cSrc)) : cd;
        Blt(d.X, d.Y, cd.X, cd.Y, b, s.X, s.Y, cs.X, cs.Y, rop);
        break;
      }
      case U_EMR_STRETCHDIBITS: {
        Safe(f);
        TPoint d = Pt(f, offsetof(U_EMRSTRETCHDIBITS, Dest)), s = Pt(f, offsetof(U_EMRSTRETCHDIBITS, Src)),
               cs = Pt(f, offsetof(U_EMRSTRETCHDIBITS, cSrc)), cd = Pt(f, offsetof(U_EMRSTRETCHDIBITS, cDest));
        HBITMAP b = Dib(f, f.U32(offsetof(U_EMRSTRETCHDIBITS, offBmiSrc)), f.U32(offsetof(U_EMRSTRETCHDIBITS, cbBmiSrc)),
                        f.U32(offsetof(U_EMRSTRETCHDIBITS, offBitsSrc)),
                        f.U32(offsetof(U_EMRSTRETCHDIBITS, cbBitsSrc)));
        if (b) s.Y = FromTop(b, f, f.U32(offsetof(U_EMRSTRETCHDIBITS, offBmiSrc)), s.Y, cs.Y);
        Blt(d.X, d.Y, cd.X, cd.Y, b, s.X, s.Y, cs.X, cs.Y, f.U32(offsetof(U_EMRSTRETCHDIBITS, dwRop)));
        break;
      }
      case U_EMR_EXTTEXTOUTA: case U_EMR_EXTTEXTOUTW: {
        Safe(f);
        size_t t = offsetof(U_EMREXTTEXTOUTW, emrtext);
        TPoint at = Pt(f, t);
        std::uint32_t count = f.U32(t + 8), off = f.U32(t + 12), options = f.U32(t + 16);
        TRect r{};
        // With U_ETO_NO_RECT no rectangle is used; the options are passed as 0 further down, so
        // the blank r is not used either.
        if (!(options & U_ETO_NO_RECT)) r = Rc(f, t + 20);
        bool wide = type == U_EMR_EXTTEXTOUTW;
        f.NeedArray(off, count, wide ? 2 : 1);
        // Glyph numbers of a font we do not have are no text.
        if (options & ETO_GLYPH_INDEX) break;
        String s = wide ? FromUtf16(f.P + off, count) : String(reinterpret_cast<const char*>(f.P + off), count);
        Text(at.X, at.Y, options & U_ETO_NO_RECT ? 0 : options, &r, s);
        break;
      }
      default: break;  // kinds the platform does not draw
    }
  }

  void Poly(std::uint32_t kind, std::vector<TPoint>& pts) {
    int n = int(pts.size());
    switch (kind) {
      case U_EMR_POLYBEZIER: PolyBezier(FDC, pts.data(), DWORD(n)); break;
      case U_EMR_POLYGON: Polygon(FDC, pts.data(), n); break;
      case U_EMR_POLYLINE: Polyline(FDC, pts.data(), n); break;
      case U_EMR_POLYLINETO:
        // Line by line, so the current position moves along and ends on the last point, where the
        // next record goes on.
        for (TPoint p : pts) LineTo(FDC, p.X, p.Y);
        break;
      case U_EMR_POLYBEZIERTO: {
        if (pts.empty()) break;
        TPoint cur;
        // The record holds just the points after the start, while PolyBezier wants the start as
        // well and does not move the current position. The position is therefore put in front, and
        // set to the last point afterwards.
        GetCurrentPositionEx(FDC, &cur);
        pts.insert(pts.begin(), cur);
        PolyBezier(FDC, pts.data(), DWORD(pts.size()));
        MoveToEx(FDC, pts.back().X, pts.back().Y, nullptr);
        break;
      }
    }
  }

  // Region data are in the reference device's pixels.
  void ClipRegion(const Fields& f) {
    Safe(f);
    std::uint32_t cb = f.U32(8), mode = f.U32(12);
    if (mode == RGN_COPY && cb == 0) {
      // A copy without data removes the clipping altogether.
      SelectClipRgn(FDC, nullptr);
      return;
    }
    // Other ways of combining are passed over, leaving the clip as it was.
    if (mode != RGN_COPY && mode != RGN_AND) return;
    // After type, size, data length and mode comes a region header of 32 bytes, with the rectangle
    // count 8 bytes in; the rectangles follow it, 16 bytes each.
    size_t head = 16;
    std::uint32_t count = f.U32(head + 8);
    f.NeedArray(head + 32, count, 16);
    // Starts empty and gathers the rectangles, so a count of 0 gives an empty region, which clips
    // everything away.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
      TRect r = Rc(f, head + 32 + 16 * size_t(i));
      // Clip regions take device pixels and bypass the DC's mapping, so the picture's scale is
      // applied by hand: with Ox = 0 and Sx = 0.5, an edge at 30 moves to 15.
      HRGN part = CreateRectRgn(Clamp(Ox + Sx * r.Left), Clamp(Oy + Sy * r.Top), Clamp(Ox + Sx * r.Right),
                                Clamp(Oy + Sy * r.Bottom));
      CombineRgn(rgn, rgn, part, RGN_OR);
      DeleteObject(part);
    }
    ExtSelectClipRgn(FDC, rgn, mode == RGN_COPY ? RGN_COPY : RGN_AND);
    // The DC works from a copy of the region, so ours is deleted here.
    DeleteObject(rgn);
  }

  // A reference: the caller's data must outlive the player.
  const String& FData;
  std::uint16_t FHandles = 0;
  std::vector<HGDIOBJ> FObjects;
  std::vector<std::uint32_t> FAligned;
};

// ---------------------------------------------------------------- Windows

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Plays a Windows metafile. Header must run before Play: it finds the first record, sizes the slot
// table and sets the window. The viewport is fixed to the picture's size, so the file moves and
// scales its drawing through the window alone.
class WmfPlayer : public Player {
 public:
  WmfPlayer(HDC dc, const String& data) : Player(dc), FData(data) {}

  StandardMetafile Header() {
    Fields h{reinterpret_cast<const Byte*>(FData.data()), FData.size()};
    U_WMRPLACEABLE placeable{};
    U_WMRHEADER header{};
    int size = wmfheader_get(FData.data(), FData.data() + FData.size(), &placeable, &header);
    if (size <= 0 || size_t(size) > FData.size()) Damaged();
    FStart = size_t(size);
    // The size covers an optional placeable header as well, so the standard header is found by
    // counting back from its end.
    size_t at = FStart - U_SIZE_WMRHEADER;
    // Memory or disk metafile, a header of nine words, version 1 or 3.
    std::uint16_t kind = h.U16(at), words = h.U16(at + 2), version = h.U16(at + 4);
    if ((kind != 1 && kind != 2) || words != 9 || (version != 0x0100 && version != 0x0300)) Damaged();
    FSlots.assign(h.U16(at + 10), Slot{});
    StandardMetafile info;
    if (h.U32(0) == kPlaceableKey) {
      TRect box{h.S16(6), h.S16(8), h.S16(10), h.S16(12)};
      // The number of units to the inch, taken as 1440 when it is zero. A box 2880 units wide at
      // 1440 to the inch is 2 * 96 = 192 pixels.
      int inch = h.U16(14) ? h.U16(14) : 1440;
      if (box.Right != box.Left && box.Bottom != box.Top) {
        info.Width = Clamp(std::abs(double(box.Right) - box.Left) * 96 / inch);
        info.Height = Clamp(std::abs(double(box.Bottom) - box.Top) * 96 / inch);
        Map.WinOrg = box.TopLeft();
        // Signed, unlike the picture's size: a box stored right to left gives a negative extent,
        // which still maps its Left edge to pixel 0.
        Map.WinExt = {box.Right - box.Left, box.Bottom - box.Top};
      }
    } else {
      // No box: the window the file sets first is the picture, one unit a pixel.
      SizeFromRecords(info);
    }
    // The window the file sets maps onto the whole picture.
    Map.Mode = MM_ANISOTROPIC;
    Map.VpExt = {std::max<LONG>(1, info.Width), std::max<LONG>(1, info.Height)};
    // Without a size, equal extents make one unit one pixel, and the frame keeps its widest
    // limits.
    if (!info.Width || !info.Height) Map.WinExt = Map.VpExt;
    else FrameW = info.Width, FrameH = info.Height;
    return info;
  }

  void Play() {
    Apply();
    Walk([&](std::uint16_t fn, const Fields& f) { Record(fn, f); });
  }

 private:
  struct Slot {
    // Separate from Object, because a slot taken by a kind that is not drawn has no object and
    // must still not be given out again.
    bool Used = false;
    HGDIOBJ Object = nullptr;  // none for kinds we do not draw
  };

  // Calls proc with each record up to the end record; a record running past
  // the data, or no end record, damages the file.
  template <typename Proc>
  void Walk(Proc proc) {
    const Byte* p = reinterpret_cast<const Byte*>(FData.data());
    size_t n = FData.size(), pos = FStart;
    while (pos < n) {
      Fields f{p + pos, n - pos};
      std::uint32_t words = f.U32(0);
      std::uint16_t fn = f.U16(4);
      // Sizes count 16-bit words, and three hold the size and function number. Comparing with half
      // of what is left means the doubling below cannot overflow.
      if (words < 3 || words > (n - pos) / 2) Damaged();
      f.N = size_t(words) * 2;
      if (fn == 0) return;
      proc(fn, f);
      pos += f.N;
    }
    Damaged();
  }

  void SizeFromRecords(StandardMetafile& info) {
    bool org = false, ext = false;
    // Only the first origin and the first extent without a zero count. The walk covers the whole
    // file, so one cut short is refused before anything is drawn.
    Walk([&](std::uint16_t fn, const Fields& f) {
      if (fn == 0x020B && !org) Map.WinOrg = {f.S16(8), f.S16(6)}, org = true;
      if (fn == 0x020C && !ext && f.S16(6) && f.S16(8)) {
        Map.WinExt = {f.S16(8), f.S16(6)};
        info.Width = std::abs(Map.WinExt.cx);
        info.Height = std::abs(Map.WinExt.cy);
        ext = true;
      }
    });
  }

  // Records name objects by slot number, so each creating record must take a slot even when o is
  // null; otherwise later numbers would point at the wrong objects. When the table is full the
  // object is left out of it, though FMade still owns it.
  void Add(HGDIOBJ o) {
    // The lowest free slot, as the window system fills its table.
    for (Slot& s : FSlots)
      if (!s.Used) {
        s = Slot{true, o};
        return;
      }
  }

  static TRect Rect16(const Fields& f, size_t off) {
    // Stored bottom, right, top, left.
    return {f.S16(off + 6), f.S16(off + 4), f.S16(off + 2), f.S16(off)};
  }

  std::vector<TPoint> Points(const Fields& f, size_t off, size_t count) {
    f.NeedArray(off, count, 4);
    std::vector<TPoint> pts(count);
    for (size_t i = 0; i < count; ++i) pts[i] = {f.S16(off + 4 * i), f.S16(off + 4 * i + 2)};
    return pts;
  }

  // A packed DIB that runs to the end of the record.
  HBITMAP PackedDib(const Fields& f, size_t off) {
    // A packed DIB does not say where its pixels start, so the lengths of header and colour table
    // are worked out from the header's fields.
    f.Need(off, 4);
    std::uint32_t head = f.U32(off);
    if (head != 12 && head < 40) Damaged();
    f.Need(off, head);
    size_t colours = 0;
    if (head >= 40) {
      std::uint16_t bits = f.U16(off + 14);
      std::uint32_t used = f.U32(off + 32), compression = f.U32(off + 16);
      // Entries of four bytes, with a count of 0 meaning the full table: 8 bits give 256 * 4 =
      // 1024 bytes, so the pixels start at 40 + 1024 = 1064.
      if (bits <= 8) colours = (used ? used : 1u << bits) * 4;
      // Compression 3 puts three 32-bit colour masks after a 40-byte header; longer headers
      // contain them.
      if (compression == 3 && head == 40) colours = 12;
    } else {
      std::uint16_t bits = f.U16(off + 10);
      // The 12-byte header has three bytes a colour and no count: 4 bits give 16 * 3 = 48 bytes.
      if (bits <= 8) colours = (size_t(1) << bits) * 3;
    }
    if (!f.Has(off, head + colours)) Damaged();
    size_t bmi = head + colours;
    return Dib(f, std::uint32_t(off), std::uint32_t(bmi), std::uint32_t(off + bmi), std::uint32_t(f.N - off - bmi));
  }

  String Chars(const Fields& f, size_t off, size_t count) {
    f.Need(off, count);
    return String(reinterpret_cast<const char*>(f.P + off), count);
  }

  // Draws one record, chosen by its function number. Because of the reversed order y comes before
  // x, so points are read as a + 2, then a.
  void Record(std::uint16_t fn, const Fields& f) {
    constexpr size_t a = 6;  // the parameters, stored last argument first
    switch (fn) {
      case 0x0201: SetBkColor(FDC, f.U32(a) & 0xFFFFFF); break;
      case 0x0209: SetTextColor(FDC, f.U32(a) & 0xFFFFFF); break;
      case 0x0102: SetBkMode(FDC, f.U16(a)); break;
      case 0x0104: SetROP2(FDC, f.U16(a)); break;
      case 0x0106: SetPolyFillMode(FDC, f.U16(a)); break;
      case 0x0107: SetStretchBltMode(FDC, f.U16(a)); break;
      case 0x0108: SetTextCharacterExtra(FDC, f.S16(a)); break;
      case 0x012E: SetTextAlign(FDC, f.U16(a)); break;
      case 0x020A: SetTextJustification(FDC, f.S16(a + 2), f.S16(a)); break;
      // The picture's frame holds the viewport: only the window is the file's.
      case 0x020B: Map.WinOrg = {f.S16(a + 2), f.S16(a)}, Apply(); break;
      case 0x020F:
        // Limited each time, so that a long run of offsets cannot add up to an overflow.
        Map.WinOrg = {std::clamp<LONG>(Map.WinOrg.X + f.S16(a + 2), -(1 << 27), 1 << 27),
                      std::clamp<LONG>(Map.WinOrg.Y + f.S16(a), -(1 << 27), 1 << 27)};
        Apply();
        break;
      case 0x020C:
        if (f.S16(a) && f.S16(a + 2)) Map.WinExt = {f.S16(a + 2), f.S16(a)}, Apply();
        break;
      case 0x0410: {
        int yd = f.S16(a), yn = f.S16(a + 2), xd = f.S16(a + 4), xn = f.S16(a + 6);
        if (!yd || !yn || !xd || !xn) break;
        // Stored as yd, yn, xd, xn: a width of 1000 with xn = 1 and xd = 2 becomes 500. Divisors
        // of 0 have been turned away above.
        TSize s{Clamp(double(Map.WinExt.cx) * xn / xd), Clamp(double(Map.WinExt.cy) * yn / yd)};
        if (s.cx && s.cy) Map.WinExt = s, Apply();
        break;
      }
      case 0x0213: LineTo(FDC, f.S16(a + 2), f.S16(a)); break;
      case 0x0214: MoveToEx(FDC, f.S16(a + 2), f.S16(a), nullptr); break;
      case 0x0415: case 0x0416: {
        TRect r = Rect16(f, a);
        if (fn == 0x0415) ExcludeClipRect(FDC, r.Left, r.Top, r.Right, r.Bottom);
        else IntersectClipRect(FDC, r.Left, r.Top, r.Right, r.Bottom);
        break;
      }
      case 0x0418: case 0x041B: {
        TRect r = Rect16(f, a);
        if (fn == 0x0418) Ellipse(FDC, r.Left, r.Top, r.Right, r.Bottom);
        else Rectangle(FDC, r.Left, r.Top, r.Right, r.Bottom);
        break;
      }
      case 0x061C: {
        TRect r = Rect16(f, a + 4);
        RoundRect(FDC, r.Left, r.Top, r.Right, r.Bottom, f.S16(a + 2), f.S16(a));
        break;
      }
      case 0x0817: case 0x0830: case 0x081A: {
        // End y, end x, start y, start x, then the box.
        TRect r = Rect16(f, a + 8);
        int ye = f.S16(a), xe = f.S16(a + 2), ys = f.S16(a + 4), xs = f.S16(a + 6);
        auto draw = fn == 0x0817 ? Arc : fn == 0x0830 ? Chord : Pie;
        draw(FDC, r.Left, r.Top, r.Right, r.Bottom, xs, ys, xe, ye);
        break;
      }
      case 0x061D: PatBlt(FDC, f.S16(a + 10), f.S16(a + 8), f.S16(a + 6), f.S16(a + 4), f.U32(a)); break;
      case 0x041F: SetPixelV(FDC, f.S16(a + 6), f.S16(a + 4), f.U32(a) & 0xFFFFFF); break;
      case 0x0521: {
        int count = f.S16(a);
        if (count < 0) Damaged();
        // Text is filled up to a whole word, and the position follows it: five characters take six
        // bytes, so y lies at a + 8 and x at a + 10.
        size_t padded = (size_t(count) + 1) & ~size_t(1);
        String s = Chars(f, a + 2, size_t(count));
        Text(f.S16(a + 2 + padded + 2), f.S16(a + 2 + padded), 0, nullptr, s);
        break;
      }
      case 0x0A32: {
        int y = f.S16(a), x = f.S16(a + 2), count = f.S16(a + 4);
        UINT options = f.U16(a + 6);
        if (count < 0) Damaged();
        if (options & ETO_GLYPH_INDEX) break;
        size_t at = a + 8;
        TRect r{};
        // The rectangle is stored only with one of these options; without it the text starts eight
        // bytes earlier.
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
          r = {f.S16(at), f.S16(at + 2), f.S16(at + 4), f.S16(at + 6)};
          at += 8;
        }
        Text(x, y, options, &r, Chars(f, at, size_t(count)));
        break;
      }
      case 0x0324: case 0x0325: {
        std::vector<TPoint> pts = Points(f, a + 2, f.U16(a));
        if (fn == 0x0324) Polygon(FDC, pts.data(), int(pts.size()));
        else Polyline(FDC, pts.data(), int(pts.size()));
        break;
      }
      case 0x0538: {
        std::uint16_t polys = f.U16(a);
        f.NeedArray(a + 2, polys, 2);
        std::vector<int> counts(polys);
        size_t total = 0;
        // The total decides how many points are read and checked, so the counts given to
        // PolyPolygon cannot lead past them.
        for (size_t i = 0; i < polys; ++i) total += size_t(counts[i] = f.U16(a + 2 + 2 * i));
        std::vector<TPoint> pts = Points(f, a + 2 + 2 * size_t(polys), total);
        PolyPolygon(FDC, pts.data(), counts.data(), int(polys));
        break;
      }
      case 0x0940: case 0x0B41: case 0x0F43: Bitmap(fn, f); break;
      case 0x001E: Save(); break;
      case 0x0127: Restore(f.S16(a)); break;
      case 0x012D: {
        std::uint16_t i = f.U16(a);
        if (i < FSlots.size() && FSlots[i].Object) SelectObject(FDC, FSlots[i].Object);
        break;
      }
      case 0x01F0: {
        std::uint16_t i = f.U16(a);
        // The slot becomes the next candidate for Add, while the object lives on in case it is
        // still selected.
        if (i < FSlots.size()) FSlots[i] = Slot{};
        break;
      }
      case 0x02FA: {
        LOGPEN lp;
        lp.lopnStyle = f.U16(a);
        lp.lopnWidth = {std::max<LONG>(0, f.S16(a + 2)), 0};
        lp.lopnColor = f.U32(a + 6) & 0xFFFFFF;
        Add(Keep(CreatePenIndirect(&lp)));
        break;
      }
      case 0x02FC: {
        Add(Brush(f.U16(a), f.U32(a + 2), f.U16(a + 6)));
        break;
      }
      case 0x02FB: {
        f.Need(a, 18);
        // The name ends at a zero, at the field's limit or at the record's end, since the record
        // may be cut to the name's length.
        size_t len = 0;
        while (len < LF_FACESIZE - 1 && f.Has(a + 18 + len, 1) && f.P[a + 18 + len]) ++len;
        LOGFONT font = LogFont({f.S16(a), f.S16(a + 2), f.S16(a + 4), f.S16(a + 6), f.S16(a + 8)}, f.P + a + 10,
                               Chars(f, a + 18, len));
        Add(Font(font));
        break;
      }
      case 0x0142: {
        // Two words come before the DIB.
        HBITMAP b = PackedDib(f, a + 4);
        Add(b ? Keep(CreatePatternBrush(b)) : nullptr);
        break;
      }
      // Objects we do not draw still take their slot.
      case 0x00F7: case 0x01F9: case 0x06FF: case 0x06FE: case 0x02FD: Add(nullptr); break;
      default: break;
    }
  }

  void Bitmap(std::uint16_t fn, const Fields& f) {
    constexpr size_t a = 6;
    DWORD rop = f.U32(a);
    if (fn == 0x0F43) {
      // Rop, colour use, source h, w, y, x, target h, w, y, x, DIB.
      int hs = f.S16(a + 6), ws = f.S16(a + 8), ys = f.S16(a + 10), xs = f.S16(a + 12);
      int h = f.S16(a + 14), w = f.S16(a + 16), y = f.S16(a + 18), x = f.S16(a + 20);
      HBITMAP b = PackedDib(f, a + 22);
      if (b) ys = FromTop(b, f, a + 22, ys, hs);
      Blt(x, y, w, h, b, xs, ys, ws, hs, rop);
      return;
    }
    bool stretch = fn == 0x0B41;
    // Without a bitmap the record carries a reserved word instead.
    size_t plain = 3 + (fn >> 8);
    bool withBitmap = f.N / 2 != plain;
    size_t at = a + 4;
    int hs = 0, ws = 0;
    if (stretch) hs = f.S16(at), ws = f.S16(at + 2), at += 4;
    int ys = f.S16(at), xs = f.S16(at + 2);
    // Steps over the source position, and over the reserved word when there is one.
    at += withBitmap ? 4 : 6;
    int h = f.S16(at), w = f.S16(at + 2), y = f.S16(at + 4), x = f.S16(at + 6);
    // A plain transfer keeps its size, so the source is as large as the target.
    if (!stretch) hs = h, ws = w;
    HBITMAP b = withBitmap ? PackedDib(f, at + 8) : nullptr;
    Blt(x, y, w, h, b, xs, ys, ws, hs, rop);
  }

  const String& FData;
  size_t FStart = 0;
  std::vector<Slot> FSlots;
};

}  // namespace

MetafileFormat standardMetafileFormat(const String& data) {
  Fields f{reinterpret_cast<const Byte*>(data.data()), data.size()};
  // The signature lies at bytes 40 to 43, hence the 44. A bare Windows header of kind 1 reads as
  // 0x00090001 here, so it cannot be taken for U_EMR_HEADER, which is 1.
  if (f.Has(0, 44) && f.U32(0) == U_EMR_HEADER && f.U32(40) == kEmfSignature) return MetafileFormat::Enhanced;
  if (f.Has(0, 4) && f.U32(0) == kPlaceableKey) return MetafileFormat::Windows;
  // A bare header: memory or disk kind, nine words, version 1 or 3.
  if (f.Has(0, 6) && (f.U16(0) == 1 || f.U16(0) == 2) && f.U16(2) == 9 && (f.U16(4) == 0x0100 || f.U16(4) == 0x0300))
    return MetafileFormat::Windows;
  return MetafileFormat::None;
}

StandardMetafile readStandardMetafile(const String& data, std::vector<TMetafileRecord>& records) {
  // Just the first bytes are looked at here; the players check the rest while reading.
  MetafileFormat format = standardMetafileFormat(data);
  if (format == MetafileFormat::None) Damaged();
  auto out = std::make_shared<std::vector<TMetafileRecord>>();
  StandardMetafile info;
  {
    // Recorded at the picture's own size; the records keep the file's logical units.
    HDC dc = CreateMetafileRecordingDC(out, TRect{0, 0, 32767, 32767});
    // Deletes the DC on an exception too. The player is declared in an inner block, so it restores
    // the DC and deletes its objects before the DC goes.
    struct Closer {
      HDC dc;
      ~Closer() { DeleteDC(dc); }
    } closer{dc};
    if (format == MetafileFormat::Enhanced) {
      EmfPlayer player(dc, data);
      // Header before Play in both branches, as the scale and object table come from it.
      info = player.Header();
      player.Play();
    } else {
      WmfPlayer player(dc, data);
      info = player.Header();
      player.Play();
    }
  }
  // Reached only when the whole file has played and the DC is gone, so the caller's records stay
  // untouched if the file turns out to be damaged.
  records = std::move(*out);
  return info;
}

}  // namespace winpriv
