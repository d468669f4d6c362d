// The common dialogs on the desktop: Qt's own file, font, colour, print and
// folder dialogs, each a separate modal window.
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

#include "platform/CommonDialogsPrivate.h"
#include "platform/WinPrivate.h"

namespace {

// Q and A are the two ways across the Qt edge: class library text goes in through Q with its
// length, and Qt's answers come back through A.
QString Q(const String& s) { return winpriv::toQt(s.c_str(), int(s.size())); }
String A(const QString& s) { return winpriv::fromQt(s); }

QStringList Filters(const String& filter) {
  QStringList out;
  for (const String& f : DesktopNameFilters(filter)) out << Q(f);
  return out;
}

// The request is written only after the dialog is accepted, so a cancel leaves FileName, Files and
// FilterIndex as the caller gave them. The filter list made here is kept to the end, because the
// chosen filter is found in it again by its text.
bool FileDialog(TCommonDialogRequest& r) {
  QFileDialog d(nullptr, Q(r.Title));
  bool save = r.Kind == cdkSave;
  d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A save may name a file that does not exist yet. When opening, ofAllowMultiSelect is tested
  // first and asks for existing files even without ofFileMustExist.
  if (save) d.setFileMode(QFileDialog::AnyFile);
  else if (r.Options.Contains(ofAllowMultiSelect)) d.setFileMode(QFileDialog::ExistingFiles);
  else d.setFileMode(r.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The overwrite question is ours, asked as the class library asks it.
  d.setOption(QFileDialog::DontConfirmOverwrite, true);
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  if (r.Options.Contains(ofReadOnly)) d.setOption(QFileDialog::ReadOnly, true);
  QStringList filters = Filters(r.Filter);
  if (!filters.isEmpty()) {
    d.setNameFilters(filters);
    // FilterIndex counts from 1: a value of 2 selects filters[1]. With 0 or a value past the end
    // nothing is selected here and Qt's own choice stands.
    if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size()) d.selectNameFilter(filters[r.FilterIndex - 1]);
  }
  if (!r.InitialDir.empty()) d.setDirectory(Q(r.InitialDir));
  // Set after the directory, so that a full path in FileName has the last word on where the dialog
  // opens.
  if (!r.FileName.empty()) d.selectFile(Q(r.FileName));
  if (!r.DefaultExt.empty()) d.setDefaultSuffix(Q(r.DefaultExt));
  if (d.exec() != QDialog::Accepted) return false;
  r.Files.clear();
  for (const QString& f : d.selectedFiles()) r.Files.push_back(A(f));
  r.FileName = r.Files.empty() ? String() : r.Files.front();
  int index = filters.indexOf(d.selectedNameFilter());
  // Back to counting from 1. With an empty filter list indexOf gives -1 and FilterIndex keeps its
  // value.
  if (index >= 0) r.FilterIndex = index + 1;
  return true;
}

bool FontDialog(TCommonDialogRequest& r) {
  if (!r.Font) return false;
  QFont initial(Q(r.Font->Name()), int(r.Font->Size()));
  initial.setBold(r.Font->Style().Contains(fsBold));
  initial.setItalic(r.Font->Style().Contains(fsItalic));
  initial.setUnderline(r.Font->Style().Contains(fsUnderline));
  initial.setStrikeOut(r.Font->Style().Contains(fsStrikeOut));
  QFontDialog::FontDialogOptions opts = QFontDialog::DontUseNativeDialog;
  if (r.FontOptions.Contains(fdFixedPitchOnly)) opts |= QFontDialog::MonospacedFonts;
  if (r.FontOptions.Contains(fdScalableOnly) || r.FontOptions.Contains(fdTrueTypeOnly)) opts |= QFontDialog::ScalableFonts;
  bool ok = false;
  QFont f = QFontDialog::getFont(&ok, initial, nullptr, Q(r.Title), opts);
  // getFont hands back the initial font on Cancel, so ok is what tells the two apart.
  if (!ok) return false;
  r.Font->SetName(A(f.family()));
  // pointSize is -1 for a font measured in pixels; the old size then stays.
  if (f.pointSize() > 0) r.Font->SetSize(f.pointSize());
  // Built up from an empty set, so that a style switched off in the dialog is taken off the font.
  TFontStyles st;
  if (f.bold()) st << fsBold;
  if (f.italic()) st << fsItalic;
  if (f.underline()) st << fsUnderline;
  if (f.strikeOut()) st << fsStrikeOut;
  r.Font->SetStyle(st);
  return true;
}

// A COLORREF holds red in its low byte and blue in its third: 0x0000FF is pure red and becomes
// QColor(255, 0, 0).
QColor FromRef(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF ToRef(const QColor& c) { return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue())); }

// The sixteen custom colours, kept as "ColorA=RRGGBB" .. "ColorP=..." lines
// (hex of the colour value, as the class library stores them).
void CustomColorsToQt(TStrings* list) {
  if (!list) return;
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
    String v = list->Values(String("Color") + char('A' + i));
    if (v.empty()) continue;
    Int64 n = 0;
    // The $ makes the text read as hexadecimal: FF0000 becomes $FF0000, which is blue in a
    // COLORREF. A value that does not parse leaves Qt's slot as it was.
    if (TryStrToInt64("$" + v, n)) QColorDialog::setCustomColor(i, FromRef(COLORREF(n)));
  }
}

void CustomColorsFromQt(TStrings* list) {
  if (!list) return;
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
    list->SetValues(String("Color") + char('A' + i), IntToHex(Int64(ToRef(QColorDialog::customColor(i))), 6));
}

bool ColorDialog(TCommonDialogRequest& r) {
  CustomColorsToQt(r.CustomColors);
  QColor c = QColorDialog::getColor(FromRef(COLORREF(ColorToRGB(r.Color))), nullptr, Q(r.Title),
                                    QColorDialog::DontUseNativeDialog);
  // An invalid colour means Cancel. Returning before CustomColorsFromQt leaves the caller's list
  // alone.
  if (!c.isValid()) return false;
  CustomColorsFromQt(r.CustomColors);
  r.Color = TColor(ToRef(c));
  return true;
}

bool PrintDialog(TCommonDialogRequest& r) {
  QPrinter printer;
  if (r.PrinterIndex >= 0 && r.PrinterIndex < int(r.Printers.size()))
    printer.setPrinterName(Q(r.Printers[size_t(r.PrinterIndex)]));
  printer.setCopyCount(std::max<Integer>(1, r.Copies));
  printer.setCollateCopies(r.Collate);
  printer.setPageOrientation(r.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintDialog d(&printer);
  d.setWindowTitle(Q(r.Title));
  QAbstractPrintDialog::PrintDialogOptions opts;
  if (r.Kind == cdkPrint) {
    // The options and the page range are set for cdkPrint; for cdkPrinterSetup opts stays empty.
    if (r.PrintOptions.Contains(poPageNums)) opts |= QAbstractPrintDialog::PrintPageRange;
    if (r.PrintOptions.Contains(poSelection)) opts |= QAbstractPrintDialog::PrintSelection;
    if (r.PrintOptions.Contains(poPrintToFile) && !r.PrintOptions.Contains(poDisablePrintToFile))
      opts |= QAbstractPrintDialog::PrintToFile;
    opts |= QAbstractPrintDialog::PrintCollateCopies;
    if (r.MinPage || r.MaxPage) d.setMinMax(int(r.MinPage), int(r.MaxPage));
    if (r.PrintRange == prPageNums) {
      printer.setFromTo(int(r.FromPage), int(r.ToPage));
      d.setPrintRange(QAbstractPrintDialog::PageRange);
    } else if (r.PrintRange == prSelection) {
      d.setPrintRange(QAbstractPrintDialog::Selection);
    }
  }
  d.setOptions(opts);
  if (d.exec() != QDialog::Accepted) return false;
  String name = A(printer.printerName());
  // The chosen printer is looked up by name, and a name absent from Printers leaves PrinterIndex
  // unchanged.
  for (size_t i = 0; i < r.Printers.size(); ++i)
    if (r.Printers[i] == name) r.PrinterIndex = Integer(i);
  r.Copies = printer.copyCount();
  r.Collate = printer.collateCopies();
  r.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  r.PrintToFile = !printer.outputFileName().isEmpty();
  switch (d.printRange()) {
    case QAbstractPrintDialog::PageRange:
      r.PrintRange = prPageNums;
      r.FromPage = printer.fromPage();
      r.ToPage = printer.toPage();
      break;
    case QAbstractPrintDialog::Selection: r.PrintRange = prSelection; break;
    default: r.PrintRange = prAllPages; break;
  }
  return true;
}

bool FolderDialog(TCommonDialogRequest& r) {
  QString start = Q(r.Directory.empty() ? r.Root : r.Directory);
  QString dir = QFileDialog::getExistingDirectory(nullptr, Q(r.Title), start,
                                                  QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (dir.isEmpty()) return false;
  r.Directory = A(dir);
  return true;
}

}  // namespace

bool RunDesktopDialog(TCommonDialogRequest& r) {
  // Comes before the switch because Qt widgets need an application object to exist.
  winpriv::ensureQt();
  switch (r.Kind) {
    case cdkOpen:
    case cdkSave: return FileDialog(r);
    case cdkFont: return FontDialog(r);
    case cdkColor: return ColorDialog(r);
    case cdkPrint:
    case cdkPrinterSetup: return PrintDialog(r);
    case cdkFolder: return FolderDialog(r);
  }
  return false;
}
