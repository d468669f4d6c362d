// Printing: the class library's printer object over the system's printers
// (Qt's print support) and a "PDF file" printer that is always there, device
// modes, device capabilities and paper/bin lists.
//
// The printer's Handle is a DC of our window system. It records what is drawn
// on the page; the page goes to the device when it ends (NewPage, EndDoc):
// text as text, everything else rasterised at the DC's resolution. A change
// of paper or orientation while a job runs (Orientation, SetPrinter, ResetDC)
// lays out the pages from the next one on, in the same job.
#pragma once

#include <memory>
#include <vector>

#include "platform/Classes.h"
#include "platform/Clipbrd.h"  // HGLOBAL and the global memory blocks
#include "platform/Graphics.h"
#include "platform/WinGdi.h"

VELTRANE_EXCEPTION(EPrinter, Exception);

inline constexpr const char* SPrinting = "Printing in progress";
inline constexpr const char* SNotPrinting = "Printer is not currently printing";
inline constexpr const char* SInvalidPrinter = "Printer selected is not valid";
inline constexpr const char* SPrinterIndexError = "Printer index out of range";
inline constexpr const char* SDeviceOnPort = "%s on %s";
inline constexpr const char* SCannotWritePrintFile = "Cannot write the print file %s";

// The printer that writes PDF files; always in Printers.
inline constexpr const char* SPdfPrinterName = "PDF file";

// ---- Device modes ----
inline constexpr int CCHDEVICENAME = 32;
inline constexpr int CCHFORMNAME = 32;

inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_SCALE = 0x00000010;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_TTOPTION = 0x00004000;
inline constexpr DWORD DM_COLLATE = 0x00008000;
inline constexpr DWORD DM_FORMNAME = 0x00010000;

inline constexpr short DMORIENT_PORTRAIT = 1;
inline constexpr short DMORIENT_LANDSCAPE = 2;

inline constexpr short DMPAPER_LETTER = 1;
inline constexpr short DMPAPER_LETTERSMALL = 2;
inline constexpr short DMPAPER_TABLOID = 3;
inline constexpr short DMPAPER_LEDGER = 4;
inline constexpr short DMPAPER_LEGAL = 5;
inline constexpr short DMPAPER_STATEMENT = 6;
inline constexpr short DMPAPER_EXECUTIVE = 7;
inline constexpr short DMPAPER_A3 = 8;
inline constexpr short DMPAPER_A4 = 9;
inline constexpr short DMPAPER_A4SMALL = 10;
inline constexpr short DMPAPER_A5 = 11;
inline constexpr short DMPAPER_B4 = 12;
inline constexpr short DMPAPER_B5 = 13;
inline constexpr short DMPAPER_FOLIO = 14;
inline constexpr short DMPAPER_QUARTO = 15;
inline constexpr short DMPAPER_10X14 = 16;
inline constexpr short DMPAPER_11X17 = 17;
inline constexpr short DMPAPER_NOTE = 18;
inline constexpr short DMPAPER_ENV_9 = 19;
inline constexpr short DMPAPER_ENV_10 = 20;
inline constexpr short DMPAPER_ENV_11 = 21;
inline constexpr short DMPAPER_ENV_12 = 22;
inline constexpr short DMPAPER_ENV_14 = 23;
inline constexpr short DMPAPER_CSHEET = 24;
inline constexpr short DMPAPER_DSHEET = 25;
inline constexpr short DMPAPER_ESHEET = 26;
inline constexpr short DMPAPER_ENV_DL = 27;
inline constexpr short DMPAPER_ENV_C5 = 28;
inline constexpr short DMPAPER_ENV_C3 = 29;
inline constexpr short DMPAPER_ENV_C4 = 30;
inline constexpr short DMPAPER_ENV_C6 = 31;
inline constexpr short DMPAPER_ENV_C65 = 32;
inline constexpr short DMPAPER_ENV_B4 = 33;
inline constexpr short DMPAPER_ENV_B5 = 34;
inline constexpr short DMPAPER_ENV_B6 = 35;
inline constexpr short DMPAPER_ENV_ITALY = 36;
inline constexpr short DMPAPER_ENV_MONARCH = 37;
inline constexpr short DMPAPER_ENV_PERSONAL = 38;
inline constexpr short DMPAPER_FANFOLD_US = 39;
inline constexpr short DMPAPER_FANFOLD_STD_GERMAN = 40;
inline constexpr short DMPAPER_FANFOLD_LGL_GERMAN = 41;
inline constexpr short DMPAPER_ISO_B4 = 42;
inline constexpr short DMPAPER_JAPANESE_POSTCARD = 43;
inline constexpr short DMPAPER_A4_EXTRA = 53;
inline constexpr short DMPAPER_A4_TRANSVERSE = 55;
inline constexpr short DMPAPER_A4_PLUS = 60;
inline constexpr short DMPAPER_A5_TRANSVERSE = 61;
inline constexpr short DMPAPER_A3_EXTRA = 63;
inline constexpr short DMPAPER_A2 = 66;
inline constexpr short DMPAPER_A3_TRANSVERSE = 67;
inline constexpr short DMPAPER_USER = 256;  // size from dmPaperWidth/dmPaperLength

inline constexpr short DMBIN_UPPER = 1;
inline constexpr short DMBIN_ONLYONE = 1;
inline constexpr short DMBIN_LOWER = 2;
inline constexpr short DMBIN_MIDDLE = 3;
inline constexpr short DMBIN_MANUAL = 4;
inline constexpr short DMBIN_ENVELOPE = 5;
inline constexpr short DMBIN_ENVMANUAL = 6;
inline constexpr short DMBIN_AUTO = 7;
inline constexpr short DMBIN_TRACTOR = 8;
inline constexpr short DMBIN_SMALLFMT = 9;
inline constexpr short DMBIN_LARGEFMT = 10;
inline constexpr short DMBIN_LARGECAPACITY = 11;
inline constexpr short DMBIN_CASSETTE = 14;
inline constexpr short DMBIN_FORMSOURCE = 15;
inline constexpr short DMBIN_USER = 256;

inline constexpr short DMRES_DRAFT = -1;
inline constexpr short DMRES_LOW = -2;
inline constexpr short DMRES_MEDIUM = -3;
inline constexpr short DMRES_HIGH = -4;

inline constexpr short DMCOLOR_MONOCHROME = 1;
inline constexpr short DMCOLOR_COLOR = 2;
inline constexpr short DMDUP_SIMPLEX = 1;
inline constexpr short DMDUP_VERTICAL = 2;
inline constexpr short DMDUP_HORIZONTAL = 3;
inline constexpr short DMCOLLATE_FALSE = 0;
inline constexpr short DMCOLLATE_TRUE = 1;

// A printer's settings. Paper lengths and widths are tenths of a millimetre,
// of the sheet as it is fed (portrait); dmFields says which members count.
struct DEVMODE {
  char dmDeviceName[CCHDEVICENAME] = {};
  WORD dmSpecVersion = 0x0401;
  WORD dmDriverVersion = 0;
  WORD dmSize = 0;
  WORD dmDriverExtra = 0;
  DWORD dmFields = 0;
  short dmOrientation = DMORIENT_PORTRAIT;
  short dmPaperSize = DMPAPER_A4;
  short dmPaperLength = 0;
  short dmPaperWidth = 0;
  short dmScale = 100;
  short dmCopies = 1;
  short dmDefaultSource = DMBIN_AUTO;
  short dmPrintQuality = 0;  // DMRES_* or dots per inch
  short dmColor = DMCOLOR_COLOR;
  short dmDuplex = DMDUP_SIMPLEX;
  short dmYResolution = 0;
  short dmTTOption = 0;
  short dmCollate = DMCOLLATE_TRUE;
  char dmFormName[CCHFORMNAME] = {};
  WORD dmLogPixels = 0;
  DWORD dmBitsPerPel = 0;
  DWORD dmPelsWidth = 0;
  DWORD dmPelsHeight = 0;
  DWORD dmDisplayFlags = 0;
  DWORD dmDisplayFrequency = 0;
};
using TDeviceMode = DEVMODE;
using PDeviceMode = DEVMODE*;

// ---- Device capabilities ----
inline constexpr WORD DC_FIELDS = 1;
inline constexpr WORD DC_PAPERS = 2;      // WORD codes
inline constexpr WORD DC_PAPERSIZE = 3;   // TPoint sizes, tenths of a millimetre
inline constexpr WORD DC_MINEXTENT = 4;   // TPoint packed in the result (x low word)
inline constexpr WORD DC_MAXEXTENT = 5;
inline constexpr WORD DC_BINS = 6;        // WORD codes
inline constexpr WORD DC_DUPLEX = 7;
inline constexpr WORD DC_SIZE = 8;
inline constexpr WORD DC_EXTRA = 9;
inline constexpr WORD DC_VERSION = 10;
inline constexpr WORD DC_DRIVER = 11;
inline constexpr WORD DC_BINNAMES = 12;   // 24 characters each
inline constexpr WORD DC_ENUMRESOLUTIONS = 13;  // pairs of LONG, x and y dots per inch
inline constexpr WORD DC_FILEDEPENDENCIES = 14;
inline constexpr WORD DC_TRUETYPE = 15;
inline constexpr WORD DC_PAPERNAMES = 16; // 64 characters each
inline constexpr WORD DC_ORIENTATION = 17;
inline constexpr WORD DC_COPIES = 18;
inline constexpr int CCHPAPERNAME = 64;
inline constexpr int CCHBINNAME = 24;

// What the device named offers. output may be nullptr to ask for the count;
// -1 for an unknown device or capability.
int DeviceCapabilities(LPCSTR device, LPCSTR port, WORD capability, LPSTR output,
                       const DEVMODE* devMode = nullptr);

// A printer's device mode: mode 0 answers the size of a DEVMODE; with
// DM_OUT_BUFFER the printer's defaults, merged with in under DM_IN_BUFFER as
// the printer takes them, go to out. printer is unused (the device is named).
// IDOK, or -1 for an unknown device.
inline constexpr DWORD DM_UPDATE = 1;
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
LONG DocumentProperties(HWND wnd, HANDLE printer, LPCSTR device, DEVMODE* out, const DEVMODE* in, DWORD mode);

// Applies devMode to the printer whose DC dc is, as SetPrinter does.
HDC ResetDC(HDC dc, const DEVMODE* devMode);

// Printer escapes on the printer's DC.
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int GETPHYSPAGESIZE = 12;     // out: TPoint, device pixels
inline constexpr int GETPRINTINGOFFSET = 13;   // out: TPoint, device pixels
// > 0 when done, 0 when the escape is not supported.
int Escape(HDC dc, int escape, int inSize, LPCSTR inData, void* outData);

// ---- The printer object ----
VELTRANE_ENUM(TPrinterOrientation, poPortrait, poLandscape);
VELTRANE_ENUM(TPrinterCapability, pcCopies, pcOrientation, pcCollation);
using TPrinterCapabilities = TSet<TPrinterCapability>;

namespace printpriv {
class Job;
struct PrinterInfo;
}

class TPrinter : public TObject {
  DECLARE_CLASS(TPrinter, TObject)
  TPrinter();
  ~TPrinter() override;

  // Starts a job on the selected printer; the first page is begun. Raises
  // EPrinter SPrinting while a job runs, or when the output cannot be opened.
  void BeginDoc();
  // Ends the last page and the job: the "PDF file" printer writes its file now.
  void EndDoc();
  void NewPage();
  // Drops the job: nothing reaches the device, no file is written.
  void Abort();
  bool Aborted() const { return FAborted; }
  bool Printing() const { return FPrinting; }
  // 1 for the first page of a job.
  Integer PageNumber() const { return FPageNumber; }

  TCanvas* Canvas() const;
  HDC Handle() const;
  // Device pixels of the printable area (the page being drawn while printing).
  Integer PageWidth() const;
  Integer PageHeight() const;

  // The job's name; the "PDF file" printer's default file name comes from it.
  const String& Title() const { return FTitle; }
  void SetTitle(const String& value) { FTitle = value; }
  // Where the "PDF file" printer writes, a name in Windows-1252 as
  // TFileStream takes it. Empty: Title (or "Untitled") with ".pdf" in the
  // user's documents folder, numbered so that no file is replaced.
  const String& FileName() const { return FFileName; }
  void SetFileName(const String& value) { FFileName = value; }
  // The file the last finished job wrote, "" for other printers.
  const String& OutputFileName() const { return FOutputFileName; }

  TStrings* Printers() const { return FPrinters; }
  // -1 selects the default printer (the system's, else "PDF file").
  Integer PrinterIndex() const { return FPrinterIndex; }
  void SetPrinterIndex(Integer value);
  // Reads the system's printers again; the selection follows the name.
  void Refresh();
  TStrings* Fonts();
  TPrinterCapabilities Capabilities() const;

  TPrinterOrientation Orientation() const;
  void SetOrientation(TPrinterOrientation value);
  // The device's copies of each job; the "PDF file" printer writes every page once.
  Integer Copies() const;
  void SetCopies(Integer value);

  // The selected printer's names and its device mode (a block that stays the
  // printer's: lock it to read or change it, then hand it back with SetPrinter).
  void GetPrinter(char* device, char* driver, char* port, HGLOBAL& deviceMode);
  // Selects the printer named device and applies deviceMode (copied; nullptr:
  // the printer's defaults). Raises EPrinter SInvalidPrinter for an unknown name.
  void SetPrinter(const char* device, const char* driver, const char* port, HGLOBAL deviceMode);

  // The device mode in effect (validated: what the printer refused keeps its value).
  DEVMODE DeviceMode() const;
  void SetDeviceMode(const DEVMODE& dm);

private:
  friend HDC ResetDC(HDC, const DEVMODE*);
  friend int Escape(HDC, int, int, LPCSTR, void*);
  friend int DeviceCapabilities(LPCSTR, LPCSTR, WORD, LPSTR, const DEVMODE*);
  friend LONG DocumentProperties(HWND, HANDLE, LPCSTR, DEVMODE*, const DEVMODE*, DWORD);
  void CheckPrinting(bool printing) const;
  void LoadPrinters();
  void Select(Integer index, const DEVMODE* dm);
  const printpriv::PrinterInfo& Info() const;
  DEVMODE ReadBlock() const;
  void WriteBlock(const DEVMODE& dm);
  void Apply(const DEVMODE& dm);
  void UpdateLayout();
  void StartPage();
  void FinishPage();
  void EndJob();
  String DefaultFileName() const;
  int DeviceCaps(int index) const;

  struct Layout {
    int Dpi = 300;
    int PhysWidth = 0, PhysHeight = 0;  // device pixels, as the sheet lies
    int OffsetX = 0, OffsetY = 0;
    int Width = 0, Height = 0;          // printable area
    double WidthMM = 0, HeightMM = 0;
    bool Landscape = false;
    short PaperCode = 0, Bin = 0;
  };
  static Layout LayoutFor(const printpriv::PrinterInfo& info, const DEVMODE& dm);

  TStringList* FPrinters = nullptr;
  TStringList* FFonts = nullptr;
  std::vector<std::shared_ptr<printpriv::PrinterInfo>> FInfos;
  Integer FPrinterIndex = -1;
  Integer FDefaultIndex = 0;
  HGLOBAL FDevMode = nullptr;
  DEVMODE FApplied;      // the settings the next page takes
  Layout FLayout;        // the settings the DC answers for (the current page while printing)
  TCanvas* FCanvas = nullptr;
  HDC FDC = nullptr;
  std::shared_ptr<std::vector<TMetafileRecord>> FPage;
  std::unique_ptr<printpriv::Job> FJob;
  String FTitle;
  String FFileName;
  String FOutputFileName;
  String FJobFile;
  Integer FPageNumber = 0;
  bool FPrinting = false;
  bool FAborted = false;
};

// The process's printer object, made on first use.
TPrinter* Printer();
// Replaces it (the old one is returned, not freed); nullptr: a new default on next use.
TPrinter* SetPrinter(TPrinter* newPrinter);
