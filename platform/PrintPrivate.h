// Internals of the printer object shared with its Qt edge. Not for use
// outside platform/.
#pragma once

#include <memory>
#include <vector>

#include "platform/Printers.h"

namespace printpriv {

struct Paper {
  short Code = 0;
  String Name;
  int Width = 0, Length = 0;  // tenths of a millimetre, portrait
};

struct Bin {
  short Code = 0;
  String Name;
};

struct PrinterInfo {
  String Name, Driver, Port;
  bool Pdf = false;
  int Dpi = 300;
  std::vector<Paper> Papers;
  std::vector<Bin> Bins;
  short DefaultPaper = DMPAPER_A4;
  short DefaultBin = DMBIN_AUTO;
  // Unprintable margins of the sheet as fed, millimetres.
  double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
  bool Color = true;
  bool Duplex = false;
  int MaxCopies = 999;
};

// The sheets the "PDF file" printer offers (every code of the DMPAPER table
// that names a fixed size).
const std::vector<Paper>& StandardPapers();
const Paper* FindPaper(const std::vector<Paper>& papers, short code);

// One page as the device gets it.
struct PageSetup {
  double WidthMM = 0, HeightMM = 0;  // the sheet, portrait
  bool Landscape = false;
  short PaperCode = 0;
  short Bin = 0;
  int Dpi = 300;
  int OffsetX = 0, OffsetY = 0;      // device pixels of the printable area's corner
  int Width = 0, Height = 0;         // printable area, device pixels
};

class Job {
public:
  virtual ~Job() = default;
  // Puts one page (records in the printer DC's device pixels) on the device.
  virtual void Page(const std::vector<TMetafileRecord>& records, const PageSetup& setup) = 0;
  // Completes the job; raises EPrinter when the output cannot be written.
  virtual void Finish() = 0;
  // Drops the job and whatever it wrote.
  virtual void Cancel() = 0;
};

// The system's printers; defaultName gets the default one's name ("" for none).
std::vector<PrinterInfo> SystemPrinters(String* defaultName);
std::unique_ptr<Job> OpenPdfJob(const String& fileName, const String& title);
std::unique_ptr<Job> OpenSystemJob(const PrinterInfo& printer, const String& title, const DEVMODE& dm);
// The user's documents folder (UTF-8 path bytes as the file functions take them).
String DocumentsFolder();

}  // namespace printpriv
