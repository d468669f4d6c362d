// The printer object's Qt edge: the system's printers through Qt's print
// support, and pages put on a QPdfWriter or a QPrinter.
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPolygonF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/Classes.h"
#include "platform/PrintPrivate.h"
#include "platform/SysUtils.h"
#include "platform/WinPrivate.h"

namespace printpriv {
namespace {

// Paper sources of Qt and the device mode's bin codes.
struct SourceName {
  QPrinter::PaperSource Source;
  short Code;
  const char* Name;
};
// SystemJob::Page looks up the page's bin code here to find Qt's source.
constexpr SourceName kSources[] = {
    {QPrinter::OnlyOne, DMBIN_ONLYONE, "Only One"},
    {QPrinter::Lower, DMBIN_LOWER, "Lower"},
    {QPrinter::Middle, DMBIN_MIDDLE, "Middle"},
    {QPrinter::Manual, DMBIN_MANUAL, "Manual Feed"},
    {QPrinter::Envelope, DMBIN_ENVELOPE, "Envelope"},
    {QPrinter::EnvelopeManual, DMBIN_ENVMANUAL, "Envelope Manual Feed"},
    {QPrinter::Auto, DMBIN_AUTO, "Automatically Select"},
    {QPrinter::Tractor, DMBIN_TRACTOR, "Tractor"},
    {QPrinter::SmallFormat, DMBIN_SMALLFMT, "Small Format"},
    {QPrinter::LargeFormat, DMBIN_LARGEFMT, "Large Format"},
    {QPrinter::LargeCapacity, DMBIN_LARGECAPACITY, "Large Capacity"},
    {QPrinter::Cassette, DMBIN_CASSETTE, "Cassette"},
    {QPrinter::FormSource, DMBIN_FORMSOURCE, "Form Source"},
};

// Gives the sheet in portrait measure and lets the orientation turn it. ExactMatch keeps Qt from
// taking a sheet of nearly standard size for the standard one. The margins are zero because
// PaintPage shifts to the printable area itself.
QPageLayout LayoutOf(const PageSetup& setup) {
  QString name = QStringLiteral("Veltrane %1x%2").arg(setup.WidthMM).arg(setup.HeightMM);
  QPageSize size(QSizeF(setup.WidthMM, setup.HeightMM), QPageSize::Millimeter, name, QPageSize::ExactMatch);
  return QPageLayout(size, setup.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Qt applies the step added last first: the window origin is taken off, the rest scaled, the
// viewport origin added. With window origin 100, extents 500 over 1000 and viewport origin 10,
// logical 300 becomes (300 - 100) * 0.5 + 10 = 110. A zero window extent keeps the scale at 1,
// which avoids a division by zero.
QTransform LogicalToDevice(const TMetafileRecord& r) {
  double sx = 1, sy = 1;
  if (r.MapMode != MM_TEXT && r.WindowExt.cx && r.WindowExt.cy) {
    sx = double(r.ViewportExt.cx) / r.WindowExt.cx;
    sy = double(r.ViewportExt.cy) / r.WindowExt.cy;
  }
  QTransform t;
  t.translate(r.ViewportOrg.X, r.ViewportOrg.Y);
  t.scale(sx, sy);
  t.translate(-r.WindowOrg.X, -r.WindowOrg.Y);
  return t;
}

// A DC to measure text with, as the recording DC measured it.
HDC MeasuringDC() {
  // One DC serves all texts and is never deleted, so whoever selects a font into it must put the
  // old one back before deleting that font.
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

// Text as text: the glyphs GDI would draw, at the positions GDI gives them.
void PaintText(QPainter& p, const TMetafileRecord& r) {
  // Parameters 0 and 1 are the reference point, 2 the ETO_ options, and 3 to 6, when there, the
  // rectangle.
  const auto& a = r.Params;
  if (a.size() < 3) return;
  UINT options = UINT(a[2]);
  bool hasRect = a.size() >= 7;
  // The record's right and bottom edges lie outside the rectangle, while a QRect made of two
  // points includes both. Edges 10 and 20 become the points 10 and 19, a width of 10.
  QRect rect = hasRect ? QRect(QPoint(a[3], a[4]), QPoint(a[5] - 1, a[6] - 1)) : QRect();
  p.save();
  // The clip rectangles are in device pixels of the printable area, so they must be set before the
  // record's own mapping joins the transform. The ETO_CLIPPED rectangle is logical and is set
  // after it.
  if (r.Clipped) {
    QRegion clip;
    for (const TRect& c : r.Clip) clip += QRect(c.Left, c.Top, c.Width(), c.Height());
    p.setClipRegion(clip, Qt::IntersectClip);
  }
  p.setTransform(LogicalToDevice(r), true);
  QColor bk = ColorOf(r.BkColor);
  if ((options & ETO_OPAQUE) && hasRect) p.fillRect(rect, bk);
  if ((options & ETO_CLIPPED) && hasRect) p.setClipRect(rect, Qt::IntersectClip);
  int len = int(r.Text.size());
  if (len > 0) {
    HDC dc = MeasuringDC();
    HFONT font = CreateFontIndirect(&r.Font);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextCharacterExtra(dc, r.CharExtra);
    SetTextJustification(dc, r.BreakExtra, r.BreakCount);
    // Receives the running width up to the end of each character. Advances of 7, 5 and 6 give 7,
    // 12 and 18, so the glyphs start at 0, 7 and 12 from the left edge.
    std::vector<int> ends(size_t(len), 0);
    TSize size{};
    GetTextExtentExPoint(dc, r.Text.data(), len, INT32_MAX, nullptr, ends.data(), &size);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The DC is shared, so the justification is taken back here; the character extra is set anew
    // for each text.
    SetTextJustification(dc, 0, 0);
    SelectObject(dc, old);
    DeleteObject(font);
    int total = size.cx;
    int x = a[0], y = a[1];
    // With TA_UPDATECP the text starts at the current position noted in the record, and the
    // coordinates passed are ignored.
    if (r.TextAlign & TA_UPDATECP) x = r.CurrentPos.X, y = r.CurrentPos.Y;
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT and so serves as the mask for both; left alignment is
    // zero and keeps x. For x 100 and a width of 40, right gives 60 and centre 80.
    switch (r.TextAlign & TA_CENTER) {
      case TA_RIGHT: left = x - total; break;
      case TA_CENTER: left = x - total / 2; break;
    }
    // Glyphs are placed by their baseline, so each vertical alignment is turned into one. With y
    // 50, ascent 12 and descent 3, top gives 62, bottom 47 and baseline 50. TA_BASELINE contains
    // the bit of TA_BOTTOM and is the mask.
    int baseline = y + tm.tmAscent;
    switch (r.TextAlign & TA_BASELINE) {
      case TA_BOTTOM: baseline = y - tm.tmDescent; break;
      case TA_BASELINE: baseline = y; break;
    }
    if (r.Font.lfEscapement) {
      // The escapement is in tenths of a degree counterclockwise, while Qt turns clockwise on a y
      // axis that points down, hence the minus: 900 turns by -90 and the text runs upwards. The
      // two shifts make the reference point the centre of the turn.
      p.translate(x, y);
      p.rotate(-double(r.Font.lfEscapement) / 10.0);
      p.translate(-x, -y);
    } else if (r.BkMode == OPAQUE) {
      p.fillRect(QRect(left, baseline - tm.tmAscent, total, tm.tmAscent + tm.tmDescent), bk);
    }
    QFont qf = winpriv::qtFontOf(r.Font, tm.tmHeight, false);
    QRawFont raw = QRawFont::fromFont(qf);
    QString text = winpriv::toQt(r.Text.data(), len);
    QVector<quint32> glyphs;
    QVector<QPointF> pos;
    // Pairs each byte of the text with the character of the same index in the converted string,
    // since the widths were measured per byte.
    for (int i = 0; i < len && i < text.size(); ++i) {
      char c = r.Text[size_t(i)];
      // Control characters get no glyph but keep their advance, because later positions come from
      // the running widths.
      if (c == '\t' || c == '\r' || c == '\n') continue;
      auto gi = raw.glyphIndexesForString(QString(text.at(i)));
      // Glyph 0 is the font's own sign for a missing character, so the glyph and position lists
      // stay equally long.
      glyphs.push_back(gi.isEmpty() ? 0 : gi[0]);
      pos.push_back(QPointF(left + (i ? ends[size_t(i) - 1] : 0), baseline));
    }
    if (!glyphs.isEmpty()) {
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(glyphs);
      run.setPositions(pos);
      p.setPen(ColorOf(r.TextColor));
      p.drawGlyphRun(QPointF(0, 0), run);
    }
    // Lines under and through the text span its advances, as GDI draws them.
    if (r.Font.lfUnderline || r.Font.lfStrikeOut) {
      // Positions and thickness are rounded to whole units and the thickness is at least 1, so
      // that the line of a small font does not vanish.
      QFontMetricsF m(qf);
      double thick = std::max(1.0, std::round(m.lineWidth()));
      if (r.Font.lfUnderline)
        p.fillRect(QRectF(left, baseline + std::max(1.0, std::round(m.underlinePos())), total, thick), ColorOf(r.TextColor));
      if (r.Font.lfStrikeOut)
        p.fillRect(QRectF(left, baseline - std::round(m.strikeOutPos()), total, thick), ColorOf(r.TextColor));
    }
  }
  p.restore();
}

// Drawing kept as shapes: solid fills, frames, ellipses, polygons and lines in plain copy mode
// at the device's own scale. What else there is goes through our GDI.
bool Vector(const TMetafileRecord& r) {
  // Other raster operations mix with what is already on the page, which a plain shape cannot do.
  // PaintShape only shifts by the origins and never scales, so it needs MM_TEXT.
  if (r.Rop2 != R2_COPYPEN || r.MapMode != MM_TEXT) return false;
  int pen = int(r.Pen.lopnStyle & PS_STYLE_MASK);
  bool penOk = pen == PS_SOLID || pen == PS_NULL || pen == PS_INSIDEFRAME;
  bool brushOk = r.Brush.lbStyle == BS_SOLID || r.Brush.lbStyle == BS_NULL;
  switch (r.Type) {
    // Filling uses no pen, so the pen style is not asked for.
    case EMR_FILLRECT: return r.Brush.lbStyle == BS_SOLID || r.Brush.lbStyle == BS_NULL;
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT:
    case EMR_ELLIPSE:
    case EMR_POLYGON: return penOk && brushOk;
    case EMR_LINETO:
    case EMR_POLYLINE: return penOk;
  }
  return false;
}

// Draws one record that Vector has accepted, and relies on it: the pen is taken as solid unless
// PS_NULL, and a brush that is not BS_SOLID as none. Records with too few parameters or points
// draw nothing.
void PaintShape(QPainter& p, const TMetafileRecord& r) {
  const auto& a = r.Params;
  p.save();
  if (r.Clipped) {
    QRegion clip;
    for (const TRect& c : r.Clip) clip += QRect(c.Left, c.Top, c.Width(), c.Height());
    p.setClipRegion(clip, Qt::IntersectClip);
  }
  p.translate(r.ViewportOrg.X - r.WindowOrg.X, r.ViewportOrg.Y - r.WindowOrg.Y);
  int style = int(r.Pen.lopnStyle & PS_STYLE_MASK);
  // GDI draws a pen of width 0 one pixel wide, whereas Qt would make it a hairline that ignores
  // the page's scale.
  int width = std::max<int>(1, r.Pen.lopnWidth.X);
  QPen pen(ColorOf(r.Pen.lopnColor), width, Qt::SolidLine, width > 1 ? Qt::RoundCap : Qt::FlatCap,
           width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
  bool hasPen = style != PS_NULL;
  QBrush brush = r.Brush.lbStyle == BS_SOLID ? QBrush(ColorOf(r.Brush.lbColor)) : QBrush(Qt::NoBrush);
  // A GDI coordinate names a pixel, a Qt coordinate the corner of one. Half a unit moves the line
  // to the pixel's centre: at x 10 a one-pixel pen covers exactly 10 to 11.
  auto pt = [](long x, long y) { return QPointF(x + 0.5, y + 0.5); };
  switch (r.Type) {
    case EMR_FILLRECT:
      if (a.size() >= 4 && r.Brush.lbStyle == BS_SOLID) p.fillRect(QRectF(a[0], a[1], a[2] - a[0], a[3] - a[1]), brush);
      break;
    case EMR_RECTANGLE: {
      if (a.size() < 4) break;
      // The corners may come in either order; sorting them keeps the widths below from going
      // negative.
      long l = std::min(a[0], a[2]), t = std::min(a[1], a[3]), rr = std::max(a[0], a[2]), b = std::max(a[1], a[3]);
      if (rr - l < 1 || b - t < 1) break;
      if (!hasPen) {
        // Without a pen GDI leaves out the last column and row as well: edges 10 and 20 fill 10 to
        // 19.
        p.fillRect(QRectF(l, t, rr - l - 1, b - t - 1), brush);
        break;
      }
      // The pen runs along the pixels of the edge; an inside-frame pen stays within it.
      int in = style == PS_INSIDEFRAME && width > 1 ? width / 2 : 0;
      // Edges 10 and 20 with a one-pixel pen give a line from 10.5 to 19.5, whose ink covers 10 to
      // 20. An inside-frame pen of width 4 moves in by 2, giving 12.5 to 17.5 and ink from 10.5 to
      // 19.5.
      QRectF edge(l + in + 0.5, t + in + 0.5, rr - l - 2 * in - 1, b - t - 2 * in - 1);
      p.setPen(pen);
      p.setBrush(brush);
      p.drawRect(edge);
      break;
    }
    case EMR_ROUNDRECT:
    case EMR_ELLIPSE: {
      if (a.size() < 4) break;
      long l = std::min(a[0], a[2]), t = std::min(a[1], a[3]), rr = std::max(a[0], a[2]), b = std::max(a[1], a[3]);
      int in = style == PS_INSIDEFRAME && width > 1 ? width / 2 : 0;
      if (r.Type == EMR_ROUNDRECT) in = 0;
      QRectF box(l + in + 0.5, t + in + 0.5, rr - l - 1 - 2 * in, b - t - 1 - 2 * in);
      p.setPen(hasPen ? pen : QPen(Qt::NoPen));
      p.setBrush(brush);
      // Parameters 4 and 5 are the full width and height of the corner ellipse, while Qt wants
      // radii: 20 becomes 10.
      if (r.Type == EMR_ELLIPSE) p.drawEllipse(box);
      else if (a.size() >= 6) p.drawRoundedRect(box, a[4] / 2.0, a[5] / 2.0);
      break;
    }
    case EMR_POLYGON:
      if (r.Points.size() >= 2) {
        QPolygonF poly;
        for (const TPoint& q : r.Points) poly << pt(q.X, q.Y);
        p.setPen(hasPen ? pen : QPen(Qt::NoPen));
        p.setBrush(brush);
        p.drawPolygon(poly, r.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
      }
      break;
    case EMR_LINETO:
      if (a.size() >= 2 && hasPen) {
        p.setPen(pen);
        // The record holds only the end point as parameters; the start is the current position
        // saved with it.
        p.drawLine(pt(r.CurrentPos.X, r.CurrentPos.Y), pt(a[0], a[1]));
      }
      break;
    case EMR_POLYLINE:
      if (r.Points.size() >= 2 && hasPen) {
        QPolygonF line;
        for (const TPoint& q : r.Points) line << pt(q.X, q.Y);
        p.setPen(pen);
        p.drawPolyline(line);
      }
      break;
  }
  p.restore();
}

// A run of records drawn by our GDI over the area they cover. Drawn once on
// white and once on black: what differs is what they left untouched, which
// stays transparent so that the page beneath shows. A large area is drawn
// at a lower resolution rather than not at all.
void PaintRaster(QPainter& p, const std::vector<const TMetafileRecord*>& run, const PageSetup& setup) {
  // Joins the bounds of all records and cuts them to the printable area, so only the part that can
  // show costs a bitmap.
  QRect area;
  for (const TMetafileRecord* r : run) area |= QRect(r->Bounds.Left, r->Bounds.Top, r->Bounds.Width(), r->Bounds.Height());
  area &= QRect(0, 0, setup.Width, setup.Height);
  if (area.isEmpty()) return;
  constexpr double kMaxPixels = 24e6;
  // The area shrinks by the square root because k applies to both sides. 6000 by 8000 is 48
  // million pixels, so k is about 0.707 and the bitmap 4243 by 5657, close to the limit of 24
  // million. A smaller area keeps k at 1.
  double k = std::min(1.0, std::sqrt(kMaxPixels / (double(area.width()) * area.height())));
  int w = std::max(1, int(std::ceil(area.width() * k))), h = std::max(1, int(std::ceil(area.height() * k)));
  // A lone picture copied whole covers its area: one drawing tells all.
  const TMetafileRecord& first = *run.front();
  // Parameter 8 is the raster operation. A plain copy without a clip replaces whatever lies below,
  // so the second drawing on black is left out.
  bool opaque = run.size() == 1 && !first.Clipped && first.Params.size() >= 9 && DWORD(first.Params[8]) == SRCCOPY &&
                (first.Type == EMR_BITBLT || first.Type == EMR_STRETCHBLT);
  HBITMAP layers[2] = {CreateBitmap(w, h, 1, 32, nullptr), opaque ? nullptr : CreateBitmap(w, h, 1, 32, nullptr)};
  HDC mem = CreateCompatibleDC(nullptr);
  for (int i = 0; i < 2 && layers[i]; ++i) {
    HGDIOBJ old = SelectObject(mem, layers[i]);
    PatBlt(mem, 0, 0, w, h, i == 0 ? WHITENESS : BLACKNESS);
    // The scale and offsets bring the area's corner to the bitmap's 0, 0: with left 1000 and k
    // 0.5, device x 1200 lands at 100.
    for (const TMetafileRecord* r : run) PlayMetafileRecord(mem, *r, k, -area.left() * k, k, -area.top() * k);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  QImage* onWhite = layers[0] ? winpriv::bitmapImage(layers[0]) : nullptr;
  // With a single layer both pointers name the same image, so every pixel compares equal below and
  // stays opaque.
  QImage* onBlack = layers[1] ? winpriv::bitmapImage(layers[1]) : onWhite;
  if (onWhite && onBlack) {
    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      auto* a = reinterpret_cast<const QRgb*>(onWhite->constScanLine(y));
      auto* b = reinterpret_cast<const QRgb*>(onBlack->constScanLine(y));
      // An untouched pixel is FFFFFF on one layer and 000000 on the other and becomes transparent;
      // one painted red is FF0000 on both and is kept as opaque. The masks leave the alpha byte
      // out of the comparison.
      for (int x = 0; x < w; ++x) dst[x] = (a[x] & 0xFFFFFF) == (b[x] & 0xFFFFFF) ? (a[x] | 0xFF000000) : 0;
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, k < 1);
    // Line art: a lossy image would blur every rule and frame.
    p.setRenderHint(QPainter::LosslessImageRendering);
    p.drawImage(QRectF(area.left(), area.top(), area.width(), area.height()), out);
    p.restore();
  }
  for (HBITMAP b : layers)
    if (b) DeleteObject(b);
}

// One page, the painter's unit being scale device pixels from the sheet's
// corner; the records are drawn in their order.
void PaintPage(QPainter& p, const std::vector<TMetafileRecord>& records, const PageSetup& setup, double scale) {
  // The scale comes first, so that the offset, the clip and all records count in the device pixels
  // of the setup, not in those of the painter's device.
  p.save();
  p.scale(scale, scale);
  p.translate(setup.OffsetX, setup.OffsetY);
  p.setClipRect(QRect(0, 0, setup.Width, setup.Height));
  // Collects neighbouring records for PaintRaster so that they share one image. Text or a shape
  // flushes them first, or things would cover each other in the wrong order: blit, blit, text,
  // blit gives image, text, image. The pointers refer into records, which must not change
  // meanwhile.
  std::vector<const TMetafileRecord*> run;
  auto flush = [&] {
    if (!run.empty()) PaintRaster(p, run, setup);
    run.clear();
  };
  for (const TMetafileRecord& r : records) {
    if (r.Type == EMR_EXTTEXTOUTA) {
      flush();
      PaintText(p, r);
    } else if (Vector(r)) {
      flush();
      PaintShape(p, r);
    } else {
      run.push_back(&r);
    }
  }
  flush();
  p.restore();
}

String CannotWrite(const String& fileName) { return Format(SCannotWritePrintFile, {fileName}); }

// The print file as the PDF writer sees it: a device over a safe file stream,
// so that the file is put in place only when the job ends whole. What the
// stream raises stays here (Qt does not pass exceptions) until the job asks.
class SafeFileDevice : public QIODevice {
public:
  explicit SafeFileDevice(const String& fileName) : FStream(fileName) { open(QIODevice::WriteOnly); }
  bool Failed() const { return !FError.empty(); }
  const String& Error() const { return FError; }
  void Commit() {
    // Closing comes first, so that the device takes no more data once the stream is committed. An
    // exception from the commit goes on to the caller, PdfJob::Finish.
    close();
    FStream.Commit();
  }
  qint64 size() const override { return FWritten; }
  bool seek(qint64 pos) override {
    try {
      // Moves the stream and then Qt's own position; both must agree, because writeData reckons
      // with pos().
      FStream.Seek(pos, soBeginning);
    } catch (const Exception& e) {
      FError = e.Message();
      return false;
    }
    return QIODevice::seek(pos);
  }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override {
    if (Failed()) return -1;
    try {
      FStream.WriteBuffer(data, Integer(len));
    } catch (const Exception& e) {
      FError = e.Message();
      setErrorString(QString::fromLatin1(FError.c_str()));
      return -1;
    }
    // The size is the furthest end reached, not the sum of the writes. After 100 bytes, going back
    // to 20 and writing 10 leaves it at 100, since pos() is still the place before this write.
    FWritten = std::max<qint64>(FWritten, pos() + len);
    return len;
  }

private:
  TSafeFileStream FStream;
  String FError;
  qint64 FWritten = 0;
};

// Writes a job to a PDF file: Page for each page, then Finish, or Cancel to drop it. The painter
// draws on the writer and the writer on the file device, so they are always taken down in that
// order.
class PdfJob : public Job {
public:
  PdfJob(const String& fileName, const String& title) : FName(fileName) {
    try {
      FFile = std::make_unique<SafeFileDevice>(fileName);
    } catch (const Exception& e) {
      throw EPrinter(CannotWrite(fileName) + ": " + e.Message());
    }
    FWriter = std::make_unique<QPdfWriter>(FFile.get());
    FWriter->setTitle(winpriv::toQt(title.c_str(), int(title.size())));
    FWriter->setCreator(QStringLiteral("Veltrane"));
  }
  // After Finish the writer and device are gone and this does nothing; a job left unfinished is
  // dropped.
  ~PdfJob() override { Cancel(); }

  void Page(const std::vector<TMetafileRecord>& records, const PageSetup& setup) override {
    // A layout applies to the page begun next, so it is set before begin or newPage.
    FWriter->setPageLayout(LayoutOf(setup));
    if (!FPainter.isActive()) {
      FWriter->setResolution(setup.Dpi);
      if (!FPainter.begin(FWriter.get())) Fail();
    } else if (!FWriter->newPage()) {
      Fail();
    }
    // The resolution is fixed with the first page, and later pages are scaled to it: a 600 dpi
    // page in a job begun at 300 dpi is drawn at 0.5.
    PaintPage(FPainter, records, setup, double(FWriter->resolution()) / setup.Dpi);
    // A write error cannot come through Qt as an exception, so the device is asked after each
    // page.
    if (FFile->Failed()) Fail();
  }

  void Finish() override {
    // Ending the painter makes the writer put out the rest of the document, which can still fail.
    // Hence the order: end, free the writer, ask the device, and only then commit.
    if (FPainter.isActive() && !FPainter.end()) Fail();
    FWriter.reset();
    if (FFile->Failed()) Fail();
    try {
      FFile->Commit();
    } catch (const Exception& e) {
      throw EPrinter(CannotWrite(FName) + ": " + e.Message());
    }
    FFile.reset();
  }

  void Cancel() override {
    if (FPainter.isActive()) FPainter.end();
    FWriter.reset();
    // Freed without a commit, the stream leaves the old file as it was.
    FFile.reset();
  }

private:
  [[noreturn]] void Fail() {
    // Adds the stream's own reason when there is one; a refusal by Qt alone gives just the general
    // text.
    throw EPrinter(FFile && FFile->Failed() ? CannotWrite(FName) + ": " + FFile->Error() : CannotWrite(FName));
  }
  String FName;
  std::unique_ptr<SafeFileDevice> FFile;
  std::unique_ptr<QPdfWriter> FWriter;
  QPainter FPainter;
};

// Sends a job to a system printer. The job's settings are made once in the constructor, while
// sheet and paper source are set anew for each page.
class SystemJob : public Job {
public:
  SystemJob(const PrinterInfo& info, const String& title, const DEVMODE& dm)
      : FPrinter(QPrinterInfo::printerInfo(winpriv::toQt(info.Name.c_str(), int(info.Name.size()))),
                 QPrinter::HighResolution) {
    if (!FPrinter.isValid()) throw EPrinter(SInvalidPrinter);
    FPrinter.setDocName(winpriv::toQt(title.c_str(), int(title.size())));
    // A device mode may carry 0 copies, which counts as one.
    FPrinter.setCopyCount(std::max<int>(1, dm.dmCopies));
    FPrinter.setCollateCopies(dm.dmCollate == DMCOLLATE_TRUE);
    FPrinter.setColorMode(dm.dmColor == DMCOLOR_MONOCHROME ? QPrinter::GrayScale : QPrinter::Color);
    FPrinter.setDuplex(dm.dmDuplex == DMDUP_VERTICAL     ? QPrinter::DuplexLongSide
                       : dm.dmDuplex == DMDUP_HORIZONTAL ? QPrinter::DuplexShortSide
                                                         : QPrinter::DuplexNone);
    // Puts the painter's origin at the sheet's corner. PaintPage adds the offset of the printable
    // area, and without this the margin would count twice.
    FPrinter.setFullPage(true);
  }
  ~SystemJob() override { Cancel(); }

  void Page(const std::vector<TMetafileRecord>& records, const PageSetup& setup) override {
    FPrinter.setPageLayout(LayoutOf(setup));
    // A bin code that is not in the table leaves the paper source as it was.
    for (const SourceName& s : kSources)
      if (s.Code == setup.Bin) FPrinter.setPaperSource(s.Source);
    if (!FPainter.isActive()) {
      if (!FPainter.begin(&FPrinter)) throw EPrinter(SInvalidPrinter);
    } else if (!FPrinter.newPage()) {
      throw EPrinter(SInvalidPrinter);
    }
    PaintPage(FPainter, records, setup, double(FPrinter.resolution()) / setup.Dpi);
  }

  void Finish() override {
    if (FPainter.isActive() && !FPainter.end()) throw EPrinter(SInvalidPrinter);
  }

  void Cancel() override {
    // Makes the destructor harmless after Finish or before the first page. Otherwise the abort
    // must precede the end, which would complete the job.
    if (!FPainter.isActive()) return;
    FPrinter.abort();
    FPainter.end();
  }

private:
  QPrinter FPrinter;
  QPainter FPainter;
};

}  // namespace

std::vector<PrinterInfo> SystemPrinters(String* defaultName) {
  winpriv::ensureQt();
  std::vector<PrinterInfo> out;
  if (defaultName) *defaultName = winpriv::fromQt(QPrinterInfo::defaultPrinterName());
  for (const QPrinterInfo& qi : QPrinterInfo::availablePrinters()) {
    PrinterInfo p;
    p.Name = winpriv::fromQt(qi.printerName());
    p.Driver = winpriv::fromQt(qi.makeAndModel().isEmpty() ? QStringLiteral("winspool") : qi.makeAndModel());
    p.Port = winpriv::fromQt(qi.location());
    p.Dpi = 300;
    std::set<int> codes;
    short next = DMPAPER_USER + 1;
    for (const QPageSize& ps : qi.supportedPageSizes()) {
      QSizeF mm = ps.size(QPageSize::Millimeter);
      int id = ps.windowsId();
      // Keeps the Windows paper code when Qt knows one and no earlier sheet has taken it. Others
      // get numbers from DMPAPER_USER + 1 on, as DMPAPER_USER itself stands for the custom size.
      // Codes thus stay distinct within a printer.
      short code = id > 0 && id < DMPAPER_USER && !codes.count(id) ? short(id) : next++;
      codes.insert(code);
      // Sizes are kept in tenths of a millimetre: 210 mm becomes 2100.
      p.Papers.push_back({code, winpriv::fromQt(ps.name()), int(std::lround(mm.width() * 10)),
                          int(std::lround(mm.height() * 10))});
    }
    if (qi.supportsCustomPageSizes()) p.Papers.push_back({DMPAPER_USER, "Custom", 0, 0});
    if (p.Papers.empty()) p.Papers = StandardPapers();
    int def = qi.defaultPageSize().windowsId();
    // A default sheet that is not in the list under its Windows code gives way to the first one
    // listed.
    p.DefaultPaper = FindPaper(p.Papers, short(def)) ? short(def) : p.Papers.front().Code;
    p.Duplex = qi.supportedDuplexModes().contains(QPrinter::DuplexLongSide);
    // Qt does not list a printer's trays; the device picks one itself.
    p.Bins = {{DMBIN_AUTO, "Automatically Select"}, {DMBIN_MANUAL, "Manual Feed"}};
    p.DefaultBin = DMBIN_AUTO;
    // The printer information has no margins, so a printer object is made just to ask for them.
    QPrinter probe(qi, QPrinter::HighResolution);
    QMarginsF m = probe.pageLayout().minimumMargins();
    QPageLayout::Unit unit = probe.pageLayout().units();
    // Brings the margins to millimetres: 18 points times 25.4 / 72 is 6.35. Units not named here
    // are taken as they are.
    double k = unit == QPageLayout::Millimeter ? 1.0 : unit == QPageLayout::Point ? 25.4 / 72 : unit == QPageLayout::Inch ? 25.4 : 1.0;
    p.MarginLeft = m.left() * k;
    p.MarginTop = m.top() * k;
    p.MarginRight = m.right() * k;
    p.MarginBottom = m.bottom() * k;
    out.push_back(std::move(p));
  }
  return out;
}

std::unique_ptr<Job> OpenPdfJob(const String& fileName, const String& title) {
  winpriv::ensureQt();
  return std::make_unique<PdfJob>(fileName, title);
}

std::unique_ptr<Job> OpenSystemJob(const PrinterInfo& printer, const String& title, const DEVMODE& dm) {
  winpriv::ensureQt();
  return std::make_unique<SystemJob>(printer, title, dm);
}

String DocumentsFolder() {
  winpriv::ensureQt();
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Without a documents folder the home directory serves. The path is created if need be, so that
  // a file can be written there at once.
  if (dir.isEmpty()) dir = QDir::homePath();
  QDir().mkpath(dir);
  QByteArray b = QFile::encodeName(dir);
  return String(b.constData(), size_t(b.size()));
}

}  // namespace printpriv
