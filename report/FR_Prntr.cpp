/*
 * Keeps one page setup (paper, orientation, bin) in step with either a real device or the virtual
 * printer. Selecting a device reads its device mode and capability lists into the public fields;
 * SetPrinterInfo goes the other way, writing the fields to the device mode and reading back what
 * holds afterwards. The virtual printer is the last list entry and takes its papers from
 * frPaperInfo. FillPrnInfo derives the page geometry from whichever is selected. Prn leads to a
 * single instance, made and attached to the platform's printer on first use.
 */
#include "report/FR_Prntr.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "report/FR_Utils.h"

// The first test is negated so that NaN, which fails every comparison, enters it too and gives 0.
// The limits lie half a unit outside Integer's range, so what passes both still fits after
// rounding: 2147483647.4 gives 2147483647.
Integer frRound(double X) {
  // Out of range (a damaged size from a file) saturates rather than wraps.
  if (!(X > -2147483648.5)) return X != X ? 0 : std::numeric_limits<Integer>::min();
  if (!(X < 2147483647.5)) return std::numeric_limits<Integer>::max();
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return Integer(std::nearbyint(X));
}

// Worked out once, on the first call; the present table gives 11176, from code 26.
Integer frMaxPaperSize() {
  static const Integer Max = [] {
    Integer M = 0;
    for (const TfrPaperInfo& P : frPaperInfo) M = std::max({M, P.X, P.Y});
    return M;
  }();
  return Max;
}

// The row number, not the code, selects the paper's name, so a row added in the middle needs its
// string at the same place. The codes have a gap: 50 follows 47 and sits in row 47, named by
// string 55008 + 47 = 55055. The last row is the custom paper; its zero size means that the size
// comes from the caller.
const TfrPaperInfo frPaperInfo[frPaperCount] = {
    {1, 2159, 2794},
    {2, 2159, 2794},
    {3, 2794, 4318},
    {4, 4318, 2794},
    {5, 2159, 3556},
    {6, 1397, 2159},
    {7, 1842, 2667},
    {8, 2970, 4200},
    {9, 2100, 2970},
    {10, 2100, 2970},
    {11, 1480, 2100},
    {12, 2500, 3540},
    {13, 1820, 2570},
    {14, 2159, 3302},
    {15, 2150, 2750},
    {16, 2540, 3556},
    {17, 2794, 4318},
    {18, 2159, 2794},
    {19, 984, 2254},
    {20, 1048, 2413},
    {21, 1143, 2635},
    {22, 1207, 2794},
    {23, 1270, 2921},
    {24, 4318, 5588},
    {25, 5588, 8636},
    {26, 8636, 11176},
    {27, 1100, 2200},
    {28, 1620, 2290},
    {29, 3240, 4580},
    {30, 2290, 3240},
    {31, 1140, 1620},
    {32, 1140, 2290},
    {33, 2500, 3530},
    {34, 1760, 2500},
    {35, 1760, 1250},
    {36, 1100, 2300},
    {37, 984, 1905},
    {38, 920, 1651},
    {39, 3778, 2794},
    {40, 2159, 3048},
    {41, 2159, 3302},
    {42, 2500, 3530},
    {43, 1000, 1480},
    {44, 2286, 2794},
    {45, 2540, 2794},
    {46, 3810, 2794},
    {47, 2200, 2200},
    {50, 2355, 3048},
    {51, 2355, 3810},
    {52, 2969, 4572},
    {53, 2354, 3223},
    {54, 2101, 2794},
    {55, 2100, 2970},
    {56, 2355, 3048},
    {57, 2270, 3560},
    {58, 3050, 4870},
    {59, 2159, 3223},
    {60, 2100, 3300},
    {61, 1480, 2100},
    {62, 1820, 2570},
    {63, 3220, 4450},
    {64, 1740, 2350},
    {65, 2010, 2760},
    {66, 4200, 5940},
    {67, 2970, 4200},
    {68, 3220, 4450},
    {256, 0, 0},
};

namespace {
constexpr Integer frPaperNamesFirst = 55008;
constexpr const char* SVirtualPrinter = "Virtual printer";
constexpr const char* SDefaultBin = "Default";
constexpr Integer frBorder = 50;  // the virtual printer's margin: 5 mm

std::vector<String>& PaperNameTable() {
  static std::vector<String> Names;
  return Names;
}

// One capability list of the device: Count items of Size bytes.
std::vector<char> Capability(const char* Device, const char* Port, WORD What, Integer Size, Integer& Count) {
  // The first call passes no buffer and only asks for the count; a failure (-1) becomes an empty
  // list.
  Count = std::max(0, DeviceCapabilities(Device, Port, What, nullptr));
  // The extra byte keeps the buffer non-empty, so data() can be handed to memcpy even when Count
  // is 0.
  std::vector<char> Out(size_t(Count) * size_t(Size) + 1);
  if (Count > 0) DeviceCapabilities(Device, Port, What, Out.data());
  return Out;
}
}  // namespace

String frPaperName(Integer I) {
  auto& T = PaperNameTable();
  return I >= 0 && I < Integer(T.size()) ? T[size_t(I)] : String();
}

// The name table is shared by all instances, so it is cleared first; otherwise a second instance
// would append its names after the old ones. Both indexes are still 0 here, so IsVirtual holds
// until SetPrinter runs.
TfrPrinter::TfrPrinter()
    : FPrinters(new TStringList), FPaperNames(new TStringList), FBinNames(new TStringList) {
  auto& T = PaperNameTable();
  T.clear();
  for (Integer I = 0; I < frPaperCount; ++I) T.push_back(frLoadStr(frPaperNamesFirst + I));
}

// Only the lists are owned; the platform printer belongs to others.
TfrPrinter::~TfrPrinter() {
  delete FPrinters;
  delete FPaperNames;
  delete FBinNames;
}

// The devices come first and the virtual printer is appended, so device indexes match the
// platform's. With three devices the virtual printer has index 3; with none it has index 0, which
// is also the selected one.
void TfrPrinter::SetPrinter(TPrinter* Value) {
  FPrinters->Clear();
  FPrinterIndex = 0;
  FPrinter = Value;
  if (FPrinter && FPrinter->Printers()->Count() > 0) {
    FPrinters->Assign(FPrinter->Printers());
    FPrinterIndex = FPrinter->PrinterIndex();
    GetSettings();
  }
  FPrinters->Add(SVirtualPrinter);
  FDefPrinterIndex = FPrinters->Count() - 1;
  // IsVirtual gives the right answer only once FDefPrinterIndex is set, so this test comes last.
  if (IsVirtual()) SetSettings();
}

// The virtual index is never passed on to FPrinter, whose list does not have it.
void TfrPrinter::SetPrinterIndex(Integer Value) {
  FPrinterIndex = Value;
  if (IsVirtual()) SetSettings();
  else if (FPrinter && FPrinter->Printers()->Count() > 0) {
    FPrinter->SetPrinterIndex(Value);
    GetSettings();
  }
}

// Asks once more when the first call brings no handle. If there is still none, GetSettings leaves
// the fields as they were and SetSettings applies nothing.
bool TfrPrinter::FetchDeviceMode() {
  FPrinter->GetPrinter(FDevice, FDriver, FPort, FDeviceMode);
  if (!FDeviceMode) FPrinter->GetPrinter(FDevice, FDriver, FPort, FDeviceMode);
  return FDeviceMode != nullptr;
}

void TfrPrinter::GetSettings() {
  if (!FPrinter || !FetchDeviceMode()) return;
  // FMode is valid only between this lock and the unlock below, so it is reset to null afterwards.
  FMode = static_cast<DEVMODE*>(GlobalLock(FDeviceMode));
  if (!FMode) return;
  PaperSize = FMode->dmPaperSize;
  TPoint Phys{0, 0};
  HDC Dc = FPrinter->Handle();
  Escape(Dc, GETPHYSPAGESIZE, 0, nullptr, &Phys);
  Integer Dx = GetDeviceCaps(Dc, LOGPIXELSX), Dy = GetDeviceCaps(Dc, LOGPIXELSY);
  // Pixels over pixels per inch, times 254, gives tenths of a millimetre: 4960 pixels at 600 per
  // inch give 2099.7, so 2100. Without a resolution the old size stays.
  if (Dx > 0 && Dy > 0) {
    PaperWidth = frRound(double(Phys.X) / Dx * 254);
    PaperHeight = frRound(double(Phys.Y) / Dy * 254);
  }
  Integer Count = 0;
  std::vector<char> Codes = Capability(FDevice, FPort, DC_PAPERS, sizeof(WORD), Count);
  PaperSizes.assign(size_t(Count), 0);
  std::memcpy(PaperSizes.data(), Codes.data(), size_t(Count) * sizeof(WORD));
  // Stored now because Count is reused for the lists that follow.
  PaperSizesNum = Count;
  // Names arrive in fields of fixed width, and one that fills its field has no terminating zero,
  // hence strnlen.
  std::vector<char> Names = Capability(FDevice, FPort, DC_PAPERNAMES, CCHPAPERNAME, Count);
  FPaperNames->Clear();
  for (Integer I = 0; I < Count; ++I) FPaperNames->Add(String(&Names[size_t(I) * CCHPAPERNAME], strnlen(&Names[size_t(I) * CCHPAPERNAME], CCHPAPERNAME)));
  Bin = FMode->dmDefaultSource;
  std::vector<char> BinCodes = Capability(FDevice, FPort, DC_BINS, sizeof(WORD), Count);
  // Entry 0 is the added default bin and the device's own bins start at 1, so a device with two
  // bins gives BinsNum 3. FBinNames gets the same extra first entry to keep the indexes aligned.
  Bins.assign(size_t(Count) + 1, 0);
  Bins[0] = 0xFFFF;
  std::memcpy(Bins.data() + 1, BinCodes.data(), size_t(Count) * sizeof(WORD));
  BinsNum = Count + 1;
  std::vector<char> BinNames = Capability(FDevice, FPort, DC_BINNAMES, CCHBINNAME, Count);
  FBinNames->Clear();
  FBinNames->Add(SDefaultBin);
  for (Integer I = 0; I < Count; ++I)
    FBinNames->Add(String(&BinNames[size_t(I) * CCHBINNAME], strnlen(&BinNames[size_t(I) * CCHBINNAME], CCHBINNAME)));
  GlobalUnlock(FDeviceMode);
  FMode = nullptr;
}

void TfrPrinter::SetSettings() {
  if (IsVirtual()) {
    FPaperNames->Clear();
    PaperSizes.assign(frPaperCount, 0);
    for (Integer I = 0; I < frPaperCount; ++I) {
      FPaperNames->Add(frPaperName(I));
      PaperSizes[size_t(I)] = Word(frPaperInfo[I].Typ);
    }
    PaperSizesNum = frPaperCount;
    // No bins but the default one.
    FBinNames->Clear();
    FBinNames->Add(SDefaultBin);
    Bins.assign(1, 0xFFFF);
    BinsNum = 1;
    // A custom paper keeps the size it was given, as does a code missing from the table. Otherwise
    // landscape swaps the sides: code 9 is 2100 by 2970 upright and 2970 by 2100 across.
    if (PaperSize != frCustomPaper)
      for (const auto& P : frPaperInfo)
        if (P.Typ == PaperSize) {
          PaperWidth = Orientation == 1 ? P.Y : P.X;
          PaperHeight = Orientation == 1 ? P.X : P.Y;
          break;
        }
    return;
  }
  if (!FPrinter || !FetchDeviceMode()) return;
  FMode = static_cast<DEVMODE*>(GlobalLock(FDeviceMode));
  if (!FMode) return;
  // The flags tell the driver to heed the two sizes, which the device mode also holds in tenths of
  // a millimetre.
  if (PaperSize == frCustomPaper) {
    FMode->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    FMode->dmPaperLength = short(PaperHeight);
    FMode->dmPaperWidth = short(PaperWidth);
  }
  // From here on a member is written only if the device mode marks it as in use.
  if (FMode->dmFields & DM_PAPERSIZE) FMode->dmPaperSize = short(PaperSize);
  if (FMode->dmFields & DM_ORIENTATION) FMode->dmOrientation = Orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // Copies are printed as repeated pages.
  if (FMode->dmFields & DM_COPIES) FMode->dmCopies = 1;
  // Only the low 16 bits are compared, so -1 and 0xFFFF both mean the default bin and leave the
  // driver's source alone.
  if ((FMode->dmFields & DM_DEFAULTSOURCE) && (Bin & 0xFFFF) != 0xFFFF) FMode->dmDefaultSource = short(Bin);
  GlobalUnlock(FDeviceMode);
  FMode = nullptr;
  FPrinter->SetPrinter(FDevice, FDriver, FPort, FDeviceMode);
  // Reads the setup back, so the fields show what the device now reports rather than what was
  // asked for.
  GetSettings();
}

// For a custom paper the size counts and the bin must match exactly. For other papers the code
// settles the size, so width and height are ignored, and a request for the default bin matches
// whatever bin is set.
bool TfrPrinter::IsEqual(Integer PSize, Integer PWidth, Integer PHeight, Integer POr, Integer PBin) const {
  if (PSize == PaperSize && PSize == frCustomPaper)
    return PWidth == PaperWidth && PHeight == PaperHeight && POr == Orientation && PBin == Bin;
  return PSize == PaperSize && POr == Orientation && (PBin == Bin || (PBin & 0xFFFF) == 0xFFFF);
}

void TfrPrinter::SetPrinterInfo(Integer PSize, Integer PWidth, Integer PHeight, Integer POr, Integer PBin) {
  if (IsEqual(PSize, PWidth, PHeight, POr, PBin)) return;
  // The fields must be stored first, since SetSettings takes its values from them.
  PaperSize = PSize;
  PaperWidth = PWidth;
  PaperHeight = PHeight;
  Orientation = POr;
  Bin = PBin;
  SetSettings();
}

void TfrPrinter::FillPrnInfo(TfrPrnInfo& P) {
  if (IsVirtual() || !FPrinter) {
    // For a width of 2100 this gives 752 pixels; the 5 mm margin gives 18, so the printable width
    // is 752 - 36 = 716.
    P.Pgw = frRound(PaperWidth * frScreenPixelsPerInchX / 254);
    P.Pgh = frRound(PaperHeight * frScreenPixelsPerInchY / 254);
    P.Ofx = frRound(frBorder * frScreenPixelsPerInchX / 254);
    P.Ofy = frRound(frBorder * frScreenPixelsPerInchY / 254);
    P.Pw = P.Pgw - P.Ofx * 2;
    P.Ph = P.Pgh - P.Ofy * 2;
    return;
  }
  HDC Dc = FPrinter->Handle();
  Integer Dx = GetDeviceCaps(Dc, LOGPIXELSX), Dy = GetDeviceCaps(Dc, LOGPIXELSY);
  // Factors from printer to screen pixels: at 600 per inch, 4960 pixels become 752. A missing
  // resolution gives 0 instead of a division by zero.
  double Kx = Dx > 0 ? frScreenPixelsPerInchX / Dx : 0, Ky = Dy > 0 ? frScreenPixelsPerInchY / Dy : 0;
  P.PPgw = GetDeviceCaps(Dc, PHYSICALWIDTH);
  P.Pgw = frRound(P.PPgw * Kx);
  P.PPgh = GetDeviceCaps(Dc, PHYSICALHEIGHT);
  P.Pgh = frRound(P.PPgh * Ky);
  P.POfx = GetDeviceCaps(Dc, PHYSICALOFFSETX);
  P.Ofx = frRound(P.POfx * Kx);
  P.POfy = GetDeviceCaps(Dc, PHYSICALOFFSETY);
  P.Ofy = frRound(P.POfy * Ky);
  P.PPw = FPrinter->PageWidth();
  P.Pw = frRound(P.PPw * Kx);
  P.PPh = FPrinter->PageHeight();
  P.Ph = frRound(P.PPh * Ky);
}

// In the virtual printer's list the last entry is the custom paper, so unknown codes land there.
// An empty list gives -1.
Integer TfrPrinter::GetPaperIndex(Integer Code) const {
  for (Integer I = 0; I < PaperSizesNum; ++I)
    if (Integer(PaperSizes[size_t(I)]) == Code) return I;
  return PaperSizesNum - 1;
}

// Bins holds unsigned words, so -1 finds no match, yet the fallback 0 is the default bin as well.
Integer TfrPrinter::GetBinIndex(Integer Code) const {
  for (Integer I = 0; I < BinsNum; ++I)
    if (Integer(Bins[size_t(I)]) == Code) return I;
  return 0;
}

namespace {
std::unique_ptr<TfrPrinter>& PrnInstance() {
  static std::unique_ptr<TfrPrinter> P;
  return P;
}
}  // namespace

// Prn itself holds no state; each use of it comes through here.
TfrPrinter* TfrPrnRef::Get() {
  auto& P = PrnInstance();
  if (!P) {
    P = std::make_unique<TfrPrinter>();
    P->SetPrinter(::Printer());
  }
  return P.get();
}

const TfrPrnRef Prn;
