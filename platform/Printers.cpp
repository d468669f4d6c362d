/*
 * Keeps a list of printers, checks requested device modes against what the selected one offers,
 * and turns the accepted mode into the page geometry that its recording DC reports. Setters read
 * the shared memory block, change it and pass it through Validate; the result becomes FApplied and
 * is written back to the block. FLayout is derived from FApplied at once when idle, but only at
 * the next page during a job. Drawing collects in FPage, which the DC shares, and FinishPage hands
 * it to the job. Jobs run BeginDoc, NewPage as needed, then EndDoc or Abort.
 */
#include "platform/Printers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/PrintPrivate.h"
#include "platform/SysUtils.h"
#include "platform/WinPrivate.h"

using printpriv::Bin;
using printpriv::Paper;
using printpriv::PrinterInfo;

namespace printpriv {

// Sizes are width, then length, in tenths of a millimetre. The last entry has no size of its own;
// its presence in a printer's list is what lets Validate accept custom sheets.
const std::vector<Paper>& StandardPapers() {
  static const std::vector<Paper> papers = {
      {1, "Letter", 2159, 2794},
      {2, "Letter Small", 2159, 2794},
      {3, "Tabloid", 2794, 4318},
      {4, "Ledger", 4318, 2794},
      {5, "Legal", 2159, 3556},
      {6, "Statement", 1397, 2159},
      {7, "Executive", 1842, 2667},
      {8, "A3", 2970, 4200},
      {9, "A4", 2100, 2970},
      {10, "A4 Small", 2100, 2970},
      {11, "A5", 1480, 2100},
      {12, "B4", 2500, 3540},
      {13, "B5", 1820, 2570},
      {14, "Folio", 2159, 3302},
      {15, "Quarto", 2150, 2750},
      {16, "10x14", 2540, 3556},
      {17, "11x17", 2794, 4318},
      {18, "Note", 2159, 2794},
      {19, "Envelope #9", 984, 2254},
      {20, "Envelope #10", 1048, 2413},
      {21, "Envelope #11", 1143, 2635},
      {22, "Envelope #12", 1207, 2794},
      {23, "Envelope #14", 1270, 2921},
      {24, "C size sheet", 4318, 5588},
      {25, "D size sheet", 5588, 8636},
      {26, "E size sheet", 8636, 11176},
      {27, "Envelope DL", 1100, 2200},
      {28, "Envelope C5", 1620, 2290},
      {29, "Envelope C3", 3240, 4580},
      {30, "Envelope C4", 2290, 3240},
      {31, "Envelope C6", 1140, 1620},
      {32, "Envelope C65", 1140, 2290},
      {33, "Envelope B4", 2500, 3530},
      {34, "Envelope B5", 1760, 2500},
      {35, "Envelope B6", 1760, 1250},
      {36, "Envelope Italy", 1100, 2300},
      {37, "Envelope Monarch", 984, 1905},
      {38, "6 3/4 Envelope", 920, 1651},
      {39, "US Std Fanfold", 3778, 2794},
      {40, "German Std Fanfold", 2159, 3048},
      {41, "German Legal Fanfold", 2159, 3302},
      {42, "B4 (ISO)", 2500, 3530},
      {43, "Japanese Postcard", 1000, 1480},
      {44, "9x11", 2286, 2794},
      {45, "10x11", 2540, 2794},
      {46, "15x11", 3810, 2794},
      {47, "Envelope Invite", 2200, 2200},
      {50, "Letter Extra", 2355, 3048},
      {51, "Legal Extra", 2355, 3810},
      {52, "Tabloid Extra", 2969, 4572},
      {53, "A4 Extra", 2354, 3223},
      {54, "Letter Transverse", 2101, 2794},
      {55, "A4 Transverse", 2100, 2970},
      {56, "Letter Extra Transverse", 2355, 3048},
      {57, "Super A", 2270, 3560},
      {58, "Super B", 3050, 4870},
      {59, "Letter Plus", 2159, 3223},
      {60, "A4 Plus", 2100, 3300},
      {61, "A5 Transverse", 1480, 2100},
      {62, "B5 (JIS) Transverse", 1820, 2570},
      {63, "A3 Extra", 3220, 4450},
      {64, "A5 Extra", 1740, 2350},
      {65, "B5 (ISO) Extra", 2010, 2760},
      {66, "A2", 4200, 5940},
      {67, "A3 Transverse", 2970, 4200},
      {68, "A3 Extra Transverse", 3220, 4450},
      {DMPAPER_USER, "Custom", 0, 0},
  };
  return papers;
}

// The result points into the given list, so it is good only while that list lives unchanged. An
// absent code gives nullptr.
const Paper* FindPaper(const std::vector<Paper>& papers, short code) {
  for (const Paper& p : papers)
    if (p.Code == code) return &p;
  return nullptr;
}

}  // namespace printpriv

namespace {

// Custom sheets between 1 cm and the largest a short holds.
constexpr int kMinCustom = 100;
constexpr int kMaxCustom = 32767;

// Takes the whole standard list, custom entry included, so this printer accepts free sheet sizes.
PrinterInfo PdfPrinterInfo() {
  PrinterInfo p;
  p.Name = SPdfPrinterName;
  p.Driver = "Veltrane PDF";
  p.Port = "FILE:";
  p.Pdf = true;
  p.Dpi = 300;
  p.Papers = printpriv::StandardPapers();
  p.Bins = {{DMBIN_AUTO, "Automatically Select"}};
  p.DefaultPaper = DMPAPER_A4;
  p.DefaultBin = DMBIN_AUTO;
  p.Color = true;
  p.MaxCopies = 999;
  return p;
}

// The same mask answers DC_FIELDS and is stamped on each validated mode. DM_FORMNAME is not in it:
// a requested form name is ignored, and Validate fills in the name of the paper it chose.
DWORD SupportedFields(const PrinterInfo& info) {
  DWORD f = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
            DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLLATE | DM_COLOR;
  if (info.Duplex) f |= DM_DUPLEX;
  return f;
}

// Needs size of at least 1, as size - 1 would wrap at 0. The zero fill supplies the terminator, so
// a 32-byte field holds at most 31 characters.
void CopyName(char* dst, size_t size, const String& s) {
  std::memset(dst, 0, size);
  std::memcpy(dst, s.data(), std::min(size - 1, s.size()));
}

DEVMODE DefaultDevMode(const PrinterInfo& info) {
  DEVMODE dm;
  CopyName(dm.dmDeviceName, sizeof dm.dmDeviceName, info.Name);
  dm.dmSize = WORD(sizeof(DEVMODE));
  dm.dmFields = SupportedFields(info);
  dm.dmOrientation = DMORIENT_PORTRAIT;
  const Paper* p = printpriv::FindPaper(info.Papers, info.DefaultPaper);
  // A default code missing from the list falls back to the first paper; an empty list falls back
  // to A4, 2100 by 2970.
  if (!p && !info.Papers.empty()) p = &info.Papers.front();
  dm.dmPaperSize = p ? p->Code : DMPAPER_A4;
  dm.dmPaperWidth = short(p ? p->Width : 2100);
  dm.dmPaperLength = short(p ? p->Length : 2970);
  if (p) CopyName(dm.dmFormName, sizeof dm.dmFormName, p->Name);
  dm.dmCopies = 1;
  dm.dmDefaultSource = info.DefaultBin;
  dm.dmPrintQuality = short(info.Dpi);
  dm.dmYResolution = short(info.Dpi);
  dm.dmColor = info.Color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmCollate = DMCOLLATE_TRUE;
  return dm;
}

// What the printer makes of a requested device mode: every field it does
// not take keeps the value of current.
DEVMODE Validate(const PrinterInfo& info, const DEVMODE& current, const DEVMODE& req) {
  DEVMODE dm = current;
  DWORD f = req.dmFields;
  if ((f & DM_ORIENTATION) && (req.dmOrientation == DMORIENT_PORTRAIT || req.dmOrientation == DMORIENT_LANDSCAPE))
    dm.dmOrientation = req.dmOrientation;
  // A custom sheet is asked for by its code, or by both sizes without a paper code. When
  // DM_PAPERSIZE is set with another code, that code wins: a mode with dmPaperSize 9 and a changed
  // dmPaperWidth still gives plain A4 if the printer lists it.
  bool customAsked = ((f & DM_PAPERSIZE) && req.dmPaperSize == DMPAPER_USER) ||
                     (!(f & DM_PAPERSIZE) && (f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH));
  if (customAsked) {
    const Paper* custom = printpriv::FindPaper(info.Papers, DMPAPER_USER);
    // With DMPAPER_USER both sizes are read even if their own flag bits are clear. If either is
    // out of range, code, sizes and form name all stay as they were.
    bool fits = req.dmPaperWidth >= kMinCustom && req.dmPaperWidth <= kMaxCustom &&
                req.dmPaperLength >= kMinCustom && req.dmPaperLength <= kMaxCustom;
    if (custom && fits) {
      dm.dmPaperSize = DMPAPER_USER;
      dm.dmPaperWidth = req.dmPaperWidth;
      dm.dmPaperLength = req.dmPaperLength;
      CopyName(dm.dmFormName, sizeof dm.dmFormName, custom->Name);
    }
  } else if (f & DM_PAPERSIZE) {
    // Sizes come from the printer's table and not from the request, which keeps code, sizes and
    // form name in agreement.
    if (const Paper* p = printpriv::FindPaper(info.Papers, req.dmPaperSize)) {
      dm.dmPaperSize = p->Code;
      dm.dmPaperWidth = short(p->Width);
      dm.dmPaperLength = short(p->Length);
      CopyName(dm.dmFormName, sizeof dm.dmFormName, p->Name);
    }
  }
  // An out-of-range count is dropped, not clamped: asking the PDF printer for 1000 copies when its
  // limit is 999 keeps the earlier count.
  if ((f & DM_COPIES) && req.dmCopies >= 1 && req.dmCopies <= info.MaxCopies) dm.dmCopies = req.dmCopies;
  if (f & DM_DEFAULTSOURCE)
    for (const Bin& b : info.Bins)
      if (b.Code == req.dmDefaultSource) dm.dmDefaultSource = b.Code;
  // Monochrome is accepted by every printer, colour only by one that has it.
  if ((f & DM_COLOR) && (req.dmColor == DMCOLOR_MONOCHROME || (req.dmColor == DMCOLOR_COLOR && info.Color)))
    dm.dmColor = req.dmColor;
  if ((f & DM_DUPLEX) && info.Duplex && req.dmDuplex >= DMDUP_SIMPLEX && req.dmDuplex <= DMDUP_HORIZONTAL)
    dm.dmDuplex = req.dmDuplex;
  if ((f & DM_COLLATE) && (req.dmCollate == DMCOLLATE_FALSE || req.dmCollate == DMCOLLATE_TRUE))
    dm.dmCollate = req.dmCollate;
  // The resolution is the device's own: the page DC has a fixed one.
  dm.dmPrintQuality = dm.dmYResolution = short(info.Dpi);
  // The result flags everything the printer supports, whatever the request flagged, so a mode read
  // back and changed in one member is applied as a whole.
  dm.dmFields = SupportedFields(info);
  dm.dmSize = WORD(sizeof(DEVMODE));
  dm.dmDriverExtra = 0;
  CopyName(dm.dmDeviceName, sizeof dm.dmDeviceName, info.Name);
  return dm;
}

// Rounds to the nearest pixel: 210 mm at 300 dpi is 2480.3, so 2480; 297 mm is 3507.9, so 3508.
int Pixels(double mm, int dpi) { return int(std::lround(mm * dpi / 25.4)); }

TPrinter* GPrinter = nullptr;

// Every printer object, to find the one a printer DC belongs to.
std::vector<TPrinter*>& AllPrinters() {
  static std::vector<TPrinter*> all;
  return all;
}

// Calls Handle on the printers it passes, which empties the page record of any that is not
// printing. ResetDC and Escape therefore also discard what was drawn outside a job.
TPrinter* PrinterOf(HDC dc) {
  for (TPrinter* p : AllPrinters())
    if (p->Handle() == dc) return p;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- TPrinter

IMPLEMENT_CLASS(TPrinter, p) {}

// The order matters: Select writes the block and resizes the DC, so both must exist, along with
// the canvas whose font it adjusts and the loaded printer list. The DC starts at 1 by 1 pixel
// until Select gives it the real area. The object is registered last, once its handle can be
// matched.
TPrinter::TPrinter()
    : FPrinters(new TStringList),
      FPage(std::make_shared<std::vector<TMetafileRecord>>()) {
  FDevMode = GlobalAlloc(GHND, sizeof(DEVMODE));
  FDC = CreateMetafileRecordingDC(FPage, TRect{0, 0, 1, 1});
  FCanvas = new TCanvas;
  LoadPrinters();
  Select(-1, nullptr);
  FCanvas->SetHandle(FDC);
  AllPrinters().push_back(this);
}

// Leaves the registry first so that no DC lookup reaches a half-destroyed object. A job still
// running is cancelled, and the canvas goes before the DC it draws on.
TPrinter::~TPrinter() {
  auto& all = AllPrinters();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  // Clears the global only if it is this object, so deleting a printer that SetPrinter replaced
  // leaves the new one in place.
  if (GPrinter == this) GPrinter = nullptr;
  if (FJob) FJob->Cancel();
  FJob.reset();
  delete FCanvas;
  DeleteDC(FDC);
  GlobalFree(FDevMode);
  delete FPrinters;
  delete FFonts;
}

// The argument is the state the caller requires: true throws SNotPrinting when no job runs, false
// throws SPrinting when one does.
void TPrinter::CheckPrinting(bool printing) const {
  if (FPrinting != printing) throw EPrinter(printing ? SNotPrinting : SPrinting);
}

// FInfos and FPrinters are filled in step, so one index serves both. The PDF printer goes last,
// which keeps the list from ever being empty and gives a default: with two system printers it has
// index 2 and is the default unless the system names one of the others. Callers must follow with
// Select, since FPrinterIndex still refers to the old list.
void TPrinter::LoadPrinters() {
  String defaultName;
  std::vector<PrinterInfo> sys = printpriv::SystemPrinters(&defaultName);
  FInfos.clear();
  FPrinters->Clear();
  for (PrinterInfo& p : sys) {
    if (SameText(p.Name, SPdfPrinterName)) continue;  // the name stays ours
    FInfos.push_back(std::make_shared<PrinterInfo>(std::move(p)));
  }
  FInfos.push_back(std::make_shared<PrinterInfo>(PdfPrinterInfo()));
  FDefaultIndex = Integer(FInfos.size()) - 1;
  for (size_t i = 0; i < FInfos.size(); ++i) {
    FPrinters->Add(FInfos[i]->Name);
    if (!defaultName.empty() && FInfos[i]->Name == defaultName) FDefaultIndex = Integer(i);
  }
}

// Name and settings are saved before the reload replaces the list. If the name is still there, its
// settings are validated against the fresh data; if it is gone, index -1 selects the default
// printer with its own defaults.
void TPrinter::Refresh() {
  CheckPrinting(false);
  String current = FPrinterIndex >= 0 && FPrinterIndex < Integer(FInfos.size()) ? FInfos[FPrinterIndex]->Name : String();
  DEVMODE dm = ReadBlock();
  LoadPrinters();
  Integer i = FPrinters->IndexOf(current);
  Select(i, i >= 0 ? &dm : nullptr);
}

// Relies on Select having stored a valid index. The reference must not be kept across
// LoadPrinters, which drops the entries.
const PrinterInfo& TPrinter::Info() const { return *FInfos[size_t(FPrinterIndex)]; }

// Choosing the printer that is already selected also resets its settings to the defaults.
void TPrinter::SetPrinterIndex(Integer value) {
  CheckPrinting(false);
  if (value < -1 || value >= Integer(FInfos.size())) throw EPrinter(SPrinterIndexError);
  Select(value, nullptr);
}

// The index is stored first because Info reads it. A passed mode is laid over the new printer's
// defaults, so a value it refuses becomes its default and not the previous printer's setting.
void TPrinter::Select(Integer index, const DEVMODE* dm) {
  FPrinterIndex = index < 0 ? FDefaultIndex : index;
  FApplied = DefaultDevMode(Info());
  if (dm) FApplied = Validate(Info(), FApplied, *dm);
  WriteBlock(FApplied);
  UpdateLayout();
}

// Starts from FApplied, so a failed lock or a block shorter than DEVMODE leaves the applied values
// in the uncovered part. Changes a caller made directly in the block are picked up here.
DEVMODE TPrinter::ReadBlock() const {
  DEVMODE dm = FApplied;
  if (void* p = GlobalLock(FDevMode)) {
    std::memcpy(&dm, p, std::min(sizeof dm, GlobalSize(FDevMode)));
    GlobalUnlock(FDevMode);
  }
  return dm;
}

// Writes a full DEVMODE, so the block must keep at least the size the constructor gave it. Callers
// who lock it then see what was accepted, not what was asked.
void TPrinter::WriteBlock(const DEVMODE& dm) {
  if (void* p = GlobalLock(FDevMode)) {
    std::memcpy(p, &dm, sizeof dm);
    GlobalUnlock(FDevMode);
  }
}

void TPrinter::Apply(const DEVMODE& dm) {
  FApplied = Validate(Info(), FApplied, dm);
  WriteBlock(FApplied);
  // A running job takes the new layout with its next page.
  if (!FPrinting) UpdateLayout();
}

// Edits made in the block do not show here until a setter or SetPrinter applies them.
DEVMODE TPrinter::DeviceMode() const { return FApplied; }

void TPrinter::SetDeviceMode(const DEVMODE& dm) { Apply(dm); }

// WidthMM and HeightMM stay as the sheet is fed, while the pixel sizes follow the orientation.
// Landscape A4 at 300 dpi has WidthMM 210 and HeightMM 297, but PhysWidth 3508 and PhysHeight
// 2480.
TPrinter::Layout TPrinter::LayoutFor(const PrinterInfo& info, const DEVMODE& dm) {
  Layout l;
  l.Dpi = info.Dpi;
  l.Landscape = dm.dmOrientation == DMORIENT_LANDSCAPE;
  l.PaperCode = dm.dmPaperSize;
  l.Bin = dm.dmDefaultSource;
  double w = dm.dmPaperWidth / 10.0, h = dm.dmPaperLength / 10.0;
  if (w <= 0 || h <= 0) w = 210, h = 297;
  l.WidthMM = w;
  l.HeightMM = h;
  // Landscape turns the sheet a quarter to the left: its top edge becomes the left one.
  double ml = info.MarginLeft, mt = info.MarginTop, mr = info.MarginRight, mb = info.MarginBottom;
  if (l.Landscape) {
    std::swap(w, h);
    // Each margin moves one edge round, so the new values need temporaries before the old ones are
    // overwritten. Left 3, top 5, right 4, bottom 12 become left 5, top 4, right 12, bottom 3.
    double nl = mt, nt = mr, nr = mb, nb = ml;
    ml = nl, mt = nt, mr = nr, mb = nb;
  }
  l.PhysWidth = Pixels(w, l.Dpi);
  l.PhysHeight = Pixels(h, l.Dpi);
  l.OffsetX = Pixels(ml, l.Dpi);
  l.OffsetY = Pixels(mt, l.Dpi);
  // At least one pixel remains even if the margins exceed the sheet. Portrait A4 at 300 dpi with 5
  // mm side margins gives 2480 - 59 - 59 = 2362.
  l.Width = std::max(1, l.PhysWidth - l.OffsetX - Pixels(mr, l.Dpi));
  l.Height = std::max(1, l.PhysHeight - l.OffsetY - Pixels(mb, l.Dpi));
  return l;
}

// The DC asks DeviceCaps through the callback each time, so its answers follow FLayout. The
// callback holds this printer's pointer, which is why the DC must not outlive the object.
void TPrinter::UpdateLayout() {
  FLayout = LayoutFor(Info(), FApplied);
  winpriv::setDCDevice(FDC, TRect{0, 0, FLayout.Width, FLayout.Height},
                       [this](int index, int& value) {
                         value = DeviceCaps(index);
                         return true;
                       });
  // Point sizes keep their size on the printer's resolution.
  TFont* font = FCanvas->Font();
  if (font->PixelsPerInch() != FLayout.Dpi) {
    Integer size = font->Size();
    font->SetPixelsPerInch(FLayout.Dpi);
    font->SetSize(size);
  }
}

// Geometry comes from FLayout, the page now on the DC, but colour depth comes from FApplied: a
// colour change during a job shows at once, a paper change only with the next page. Unlisted
// indexes answer 0.
int TPrinter::DeviceCaps(int index) const {
  const Layout& l = FLayout;
  switch (index) {
    case DRIVERVERSION: return 0x0400;
    case TECHNOLOGY: return DT_RASPRINTER;
    // Millimetres are worked back from the printable pixels: 2362 at 300 dpi gives 200.
    case HORZSIZE: return int(std::lround(l.Width * 25.4 / l.Dpi));
    case VERTSIZE: return int(std::lround(l.Height * 25.4 / l.Dpi));
    case HORZRES: return l.Width;
    case VERTRES: return l.Height;
    case BITSPIXEL: return FApplied.dmColor == DMCOLOR_MONOCHROME ? 1 : 24;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case ASPECTX:
    case ASPECTY: return l.Dpi;
    // Resolution along the diagonal: 300 dpi gives 424.
    case ASPECTXY: return int(std::lround(l.Dpi * std::sqrt(2.0)));
    case LOGPIXELSX:
    case LOGPIXELSY: return l.Dpi;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return l.PhysWidth;
    case PHYSICALHEIGHT: return l.PhysHeight;
    case PHYSICALOFFSETX: return l.OffsetX;
    case PHYSICALOFFSETY: return l.OffsetY;
  }
  return 0;
}

// Drawing outside a job goes nowhere.
TCanvas* TPrinter::Canvas() const {
  // The DC records into this same vector, so it is emptied in place and never replaced.
  if (!FPrinting) FPage->clear();
  return FCanvas;
}

HDC TPrinter::Handle() const {
  if (!FPrinting) FPage->clear();
  return FDC;
}

Integer TPrinter::PageWidth() const { return FLayout.Width; }
Integer TPrinter::PageHeight() const { return FLayout.Height; }

TPrinterOrientation TPrinter::Orientation() const {
  return FApplied.dmOrientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
}

// Works on the block and not on FApplied, so other edits a caller left in the block take effect
// with this call too.
void TPrinter::SetOrientation(TPrinterOrientation value) {
  DEVMODE dm = ReadBlock();
  dm.dmFields |= DM_ORIENTATION;
  dm.dmOrientation = value == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  Apply(dm);
}

Integer TPrinter::Copies() const { return FApplied.dmCopies; }

void TPrinter::SetCopies(Integer value) {
  DEVMODE dm = ReadBlock();
  dm.dmFields |= DM_COPIES;
  // The clamp keeps a large value from wrapping negative in a short. Validate still decides: 0, or
  // 32767 on the PDF printer, leaves the count unchanged.
  dm.dmCopies = short(std::clamp<Integer>(value, 0, 32767));
  Apply(dm);
}

// Returns the same list object on each call, refilled. The printer owns it.
TStrings* TPrinter::Fonts() {
  if (!FFonts) FFonts = new TStringList;
  FFonts->Clear();
  for (const String& f : GetFontFamilies()) FFonts->Add(f);
  return FFonts;
}

TPrinterCapabilities TPrinter::Capabilities() const {
  TPrinterCapabilities c;
  c << pcCopies << pcOrientation << pcCollation;
  return c;
}

void TPrinter::GetPrinter(char* device, char* driver, char* port, HGLOBAL& deviceMode) {
  const PrinterInfo& info = Info();
  // Buffers of the class library's size (at least 80 characters).
  auto put = [](char* dst, const String& s) {
    if (!dst) return;
    size_t n = std::min<size_t>(s.size(), 79);
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
  };
  put(device, info.Name);
  put(driver, info.Driver);
  put(port, info.Port);
  deviceMode = FDevMode;
}

// Only the device name selects, without regard to case. Naming the current printer is allowed
// during a job and affects the next page; changing to another printer is not. For the current
// printer a null deviceMode changes nothing.
void TPrinter::SetPrinter(const char* device, const char* driver, const char* port, HGLOBAL deviceMode) {
  (void)driver;
  (void)port;
  Integer index = -1;
  for (size_t i = 0; device && i < FInfos.size(); ++i)
    if (SameText(FInfos[i]->Name, device)) index = Integer(i);
  if (index < 0) throw EPrinter(SInvalidPrinter);
  DEVMODE dm{};
  bool given = false;
  if (deviceMode) {
    if (void* p = GlobalLock(deviceMode)) {
      // The handle may be the printer's own block from GetPrinter, which Select and Apply rewrite,
      // so they work from this copy. A shorter block leaves the remaining members at DEVMODE's
      // defaults.
      std::memcpy(&dm, p, std::min(sizeof dm, GlobalSize(deviceMode)));
      GlobalUnlock(deviceMode);
      given = true;
    }
  }
  if (index != FPrinterIndex) {
    CheckPrinting(false);
    Select(index, given ? &dm : nullptr);
  } else if (given) {
    Apply(dm);
  }
}

// ---- jobs

String TPrinter::DefaultFileName() const {
  String base = FileNameOfText(FTitle);
  if (base.empty()) base = "Untitled";
  String dir = IncludeTrailingPathDelimiter(Utf8ToAnsi(printpriv::DocumentsFolder()));
  String name = dir + base + ".pdf";
  // Numbering starts at 2: Report.pdf, then Report (2).pdf, then Report (3).pdf.
  for (int n = 2; FileExists(name); ++n) name = dir + base + " (" + IntToStr(n) + ").pdf";
  return name;
}

// The job is opened before any state changes, so if opening throws, the printer stays idle. For
// system printers the file name stays empty, and EndDoc later reports that as the output name.
void TPrinter::BeginDoc() {
  CheckPrinting(false);
  const PrinterInfo& info = Info();
  String file;
  if (info.Pdf) {
    // Names are Windows-1252 like every file name in the program.
    file = FFileName.empty() ? DefaultFileName() : FFileName;
    FJob = printpriv::OpenPdfJob(AnsiToUtf8(file), FTitle);
  } else {
    FJob = printpriv::OpenSystemJob(info, FTitle, FApplied);
  }
  // Held back until EndDoc succeeds, so an aborted or failed job leaves OutputFileName at the last
  // finished one.
  FJobFile = file;
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
  // A job starts on a fresh device: a clip left by an earlier (perhaps aborted) job does not carry over.
  SelectClipRgn(FDC, nullptr);
  StartPage();
}

// This is where settings applied during the previous page take hold: turning to landscape on page
// 1 first shows on page 2.
void TPrinter::StartPage() {
  FPage->clear();
  UpdateLayout();
}

// Describes the page from FLayout and not FApplied, so it goes out with the geometry it was drawn
// for even if the settings have changed since.
void TPrinter::FinishPage() {
  printpriv::PageSetup setup;
  setup.WidthMM = FLayout.WidthMM;
  setup.HeightMM = FLayout.HeightMM;
  setup.Landscape = FLayout.Landscape;
  setup.PaperCode = FLayout.PaperCode;
  setup.Bin = FLayout.Bin;
  setup.Dpi = FLayout.Dpi;
  setup.OffsetX = FLayout.OffsetX;
  setup.OffsetY = FLayout.OffsetY;
  setup.Width = FLayout.Width;
  setup.Height = FLayout.Height;
  std::vector<TMetafileRecord> records;
  // Swapping takes the records without copying and leaves the shared vector empty for the DC to go
  // on using.
  records.swap(*FPage);
  try {
    FJob->Page(records, setup);
  } catch (...) {
    // Returns the printer to idle before passing the error on. The caller must not Abort
    // afterwards, as that would throw SNotPrinting.
    EndJob();
    throw;
  }
}

// Common exit for aborted and failed jobs. The layout is refreshed after the job ends because
// settings applied during its last page were still waiting.
void TPrinter::EndJob() {
  if (FJob) FJob->Cancel();
  FJob.reset();
  FPrinting = false;
  FPage->clear();
  UpdateLayout();
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  FinishPage();
  ++FPageNumber;
  StartPage();
}

// The current page is sent even if nothing was drawn, so BeginDoc followed directly by EndDoc
// yields one page.
void TPrinter::EndDoc() {
  CheckPrinting(true);
  FinishPage();
  try {
    FJob->Finish();
  } catch (...) {
    EndJob();
    throw;
  }
  FJob.reset();
  FOutputFileName = FJobFile;
  FPrinting = false;
  FPage->clear();
  UpdateLayout();
}

void TPrinter::Abort() {
  CheckPrinting(true);
  EndJob();
  // Stays set until the next BeginDoc. A job that fails with an exception does not set it.
  FAborted = true;
}

// ---------------------------------------------------------------- functions

TPrinter* Printer() {
  if (!GPrinter) GPrinter = new TPrinter;
  return GPrinter;
}

TPrinter* SetPrinter(TPrinter* newPrinter) {
  TPrinter* old = GPrinter;
  GPrinter = newPrinter;
  return old;
}

// No buffer size is passed, so callers ask for the count first with a null output. The PDF printer
// lists 67 papers, so DC_PAPERNAMES needs 67 * 64 = 4288 bytes.
int DeviceCapabilities(LPCSTR device, LPCSTR port, WORD capability, LPSTR output, const DEVMODE* devMode) {
  (void)port;
  TPrinter* prn = Printer();
  const PrinterInfo* info = nullptr;
  for (const auto& p : prn->FInfos)
    if (device && SameText(p->Name, device)) info = p.get();
  if (!info) return -1;
  switch (capability) {
    case DC_FIELDS: return int(SupportedFields(*info));
    case DC_PAPERS:
      if (output)
        for (size_t i = 0; i < info->Papers.size(); ++i) reinterpret_cast<WORD*>(output)[i] = WORD(info->Papers[i].Code);
      return int(info->Papers.size());
    case DC_PAPERNAMES:
      if (output)
        for (size_t i = 0; i < info->Papers.size(); ++i) CopyName(output + i * CCHPAPERNAME, CCHPAPERNAME, info->Papers[i].Name);
      return int(info->Papers.size());
    case DC_PAPERSIZE:
      if (output)
        for (size_t i = 0; i < info->Papers.size(); ++i) {
          const Paper& p = info->Papers[i];
          TPoint size{p.Width, p.Length};
          // The custom entry has a size only if devMode currently selects it; otherwise it reports
          // 0 by 0.
          if (p.Code == DMPAPER_USER)
            size = devMode && devMode->dmPaperSize == DMPAPER_USER ? TPoint{devMode->dmPaperWidth, devMode->dmPaperLength}
                                                                  : TPoint{0, 0};
          reinterpret_cast<TPoint*>(output)[i] = size;
        }
      return int(info->Papers.size());
    case DC_BINS:
      if (output)
        for (size_t i = 0; i < info->Bins.size(); ++i) reinterpret_cast<WORD*>(output)[i] = WORD(info->Bins[i].Code);
      return int(info->Bins.size());
    case DC_BINNAMES:
      if (output)
        for (size_t i = 0; i < info->Bins.size(); ++i) CopyName(output + i * CCHBINNAME, CCHBINNAME, info->Bins[i].Name);
      return int(info->Bins.size());
    case DC_MINEXTENT: return MAKELONG(kMinCustom, kMinCustom);
    case DC_MAXEXTENT: return MAKELONG(kMaxCustom, kMaxCustom);
    case DC_DUPLEX: return info->Duplex ? 1 : 0;
    case DC_SIZE: return int(sizeof(DEVMODE));
    case DC_EXTRA: return 0;
    case DC_VERSION: return 0x0401;
    case DC_DRIVER: return 0x0400;
    case DC_ENUMRESOLUTIONS:
      // The count is of x and y pairs, so a result of 1 needs room for two LONGs.
      if (output) {
        reinterpret_cast<LONG*>(output)[0] = info->Dpi;
        reinterpret_cast<LONG*>(output)[1] = info->Dpi;
      }
      return 1;
    case DC_TRUETYPE: return 1;
    // Degrees counter-clockwise from portrait to landscape, matching the turn to the left in
    // LayoutFor.
    case DC_ORIENTATION: return 90;
    case DC_COPIES: return info->MaxCopies;
  }
  return -1;
}

// Starts from the named printer's defaults and not from the settings in effect, and changes no
// printer. Mode 0 is answered before the device is looked up. No dialog is shown for DM_PROMPT.
// The result is built in a local, so in and out may be the same structure.
LONG DocumentProperties(HWND, HANDLE, LPCSTR device, DEVMODE* out, const DEVMODE* in, DWORD mode) {
  if (mode == 0) return LONG(sizeof(DEVMODE));
  const PrinterInfo* info = nullptr;
  for (const auto& p : Printer()->FInfos)
    if (device && SameText(p->Name, device)) info = p.get();
  if (!info) return -1;
  if (mode & DM_OUT_BUFFER) {
    if (!out) return -1;
    DEVMODE dm = DefaultDevMode(*info);
    if ((mode & DM_IN_BUFFER) && in) dm = Validate(*info, dm, *in);
    *out = dm;
  }
  return IDOK;
}

// A DC that belongs to no printer gives nullptr; a null devMode leaves the settings alone and
// returns dc.
HDC ResetDC(HDC dc, const DEVMODE* devMode) {
  TPrinter* prn = PrinterOf(dc);
  if (!prn) return nullptr;
  if (devMode) prn->Apply(*devMode);
  return dc;
}

// Answers from the layout of the page being drawn. A null outData still counts as done and returns
// 1.
int Escape(HDC dc, int escape, int inSize, LPCSTR inData, void* outData) {
  TPrinter* prn = PrinterOf(dc);
  if (!prn) return 0;
  const auto& l = prn->FLayout;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (!inData || inSize < int(sizeof(int))) return 0;
      int asked;
      // Copied bytewise because inData is a char pointer and need not be aligned for an int.
      std::memcpy(&asked, inData, sizeof asked);
      return asked == QUERYESCSUPPORT || asked == GETPHYSPAGESIZE || asked == GETPRINTINGOFFSET ? 1 : 0;
    }
    case GETPHYSPAGESIZE:
      if (outData) *static_cast<TPoint*>(outData) = TPoint{l.PhysWidth, l.PhysHeight};
      return 1;
    case GETPRINTINGOFFSET:
      if (outData) *static_cast<TPoint*>(outData) = TPoint{l.OffsetX, l.OffsetY};
      return 1;
  }
  return 0;
}
