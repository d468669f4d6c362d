// The report engine's view of the printer: the installed printers plus the
// "Virtual printer" (reports design and preview without any printer), the
// selected printer's papers and bins, the page setup applied to the device
// mode, and the page geometry in printer pixels and in screen pixels at 100 %.
#pragma once

#include <vector>

#include "platform/Classes.h"
#include "platform/Printers.h"

// Screen pixels per inch at 100 % zoom, across and down.
constexpr double frScreenPixelsPerInchX = 90.99804305283757;
constexpr double frScreenPixelsPerInchY = 91.6256157635468;

// Nearest integer, halves to the even neighbour.
Integer frRound(double X);

// One paper of the table the virtual printer offers: code and size in
// tenths of a millimetre (the names come from the string table).
struct TfrPaperInfo {
  Integer Typ;
  Integer X, Y;
};
constexpr Integer frPaperCount = 67;
extern const TfrPaperInfo frPaperInfo[frPaperCount];
constexpr Integer frCustomPaper = 256;
// The largest side of the paper table, in tenths of a millimetre: no page
// read from a file may be larger.
Integer frMaxPaperSize();
// The name of table row I, as loaded by the last TfrPrinter created.
String frPaperName(Integer I);

// Page geometry: sizes and offsets in printer pixels and in screen pixels at
// 100 % (entries 0 to 11 in this order).
struct TfrPrnInfo {
  Integer PPgw = 0, PPgh = 0, Pgw = 0, Pgh = 0;  // physical page
  Integer POfx = 0, POfy = 0, Ofx = 0, Ofy = 0;  // printable area's offset
  Integer PPw = 0, PPh = 0, Pw = 0, Ph = 0;      // printable area
  Integer& operator[](Integer I) { return (&PPgw)[I]; }
};

class TfrPrinter {
public:
  TfrPrinter();
  ~TfrPrinter();
  TfrPrinter(const TfrPrinter&) = delete;
  TfrPrinter& operator=(const TfrPrinter&) = delete;

  TPrinter* Printer() const { return FPrinter; }
  void SetPrinter(TPrinter* Value);
  TStrings* Printers() const { return FPrinters; }
  Integer PrinterIndex() const { return FPrinterIndex; }
  void SetPrinterIndex(Integer Value);
  bool IsVirtual() const { return FPrinterIndex == FDefPrinterIndex; }
  Integer VirtualPrinterIndex() const { return FDefPrinterIndex; }

  TStrings* PaperNames() const { return FPaperNames; }
  TStrings* BinNames() const { return FBinNames; }

  // Stores and applies the setup unless it equals the current one.
  void SetPrinterInfo(Integer PSize, Integer PWidth, Integer PHeight, Integer POr, Integer PBin);
  bool IsEqual(Integer PSize, Integer PWidth, Integer PHeight, Integer POr, Integer PBin) const;
  // Fills the geometry of the current setup; the virtual printer leaves the
  // printer-pixel entries as they were.
  void FillPrnInfo(TfrPrnInfo& P);
  // The code's index in PaperSizes, else the last one.
  Integer GetPaperIndex(Integer Code) const;
  // The code's index in Bins, else 0 (the default bin).
  Integer GetBinIndex(Integer Code) const;

  Integer Orientation = 0;  // 0 portrait, 1 landscape
  Integer PaperSize = 9;
  Integer PaperWidth = 0, PaperHeight = 0;
  Integer Bin = -1;
  std::vector<Word> PaperSizes;
  Integer PaperSizesNum = 0;
  std::vector<Word> Bins;
  Integer BinsNum = 0;

  const char* Device() const { return FDevice; }

private:
  void GetSettings();
  void SetSettings();
  bool FetchDeviceMode();
  TPrinter* FPrinter = nullptr;
  TStringList* FPrinters;
  TStringList* FPaperNames;
  TStringList* FBinNames;
  Integer FPrinterIndex = 0;
  Integer FDefPrinterIndex = 0;
  char FDevice[128] = {}, FDriver[128] = {}, FPort[128] = {};
  HGLOBAL FDeviceMode = nullptr;
  DEVMODE* FMode = nullptr;
};

// The run-wide printer wrapper over the platform's printer object, made on
// first use and freed at the end of the run.
struct TfrPrnRef {
  TfrPrinter* operator->() const { return Get(); }
  operator TfrPrinter*() const { return Get(); }
  static TfrPrinter* Get();
};
extern const TfrPrnRef Prn;
