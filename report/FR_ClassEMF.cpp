// Prepared pages: the object stream of each built page, drawing it on a
// screen or a printer, clicks on its objects, and the prepared-report file.
#include <algorithm>
#include <memory>

#include "platform/SysUtils.h"
#include "report/FR_Class.h"

namespace {
TfrCompressor GCompressor;

// A page block holds at least its end offset and paper: 2 + 4 + 4 + 1 bytes
// after the offset, the bin, the margins flag and the margins rect.
constexpr Int64 MinPageBlock = 4 + 2 + 4 + 4 + 1 + 1;

void ReadError() { throw EReadError("Stream read error"); }

// Returns the bytes read, four integers of four bytes. The order of the sides must match
// WriteRect.
Integer ReadRect(TStream* S, TRect& R) {
  R.Left = frReadInteger(S);
  R.Top = frReadInteger(S);
  R.Right = frReadInteger(S);
  R.Bottom = frReadInteger(S);
  return 16;
}

void WriteRect(TStream* S, const TRect& R) {
  for (Integer V : {R.Left, R.Top, R.Right, R.Bottom}) frWriteInteger(S, V);
}

// The page count a stream can hold at most from its position.
void CheckCount(TStream* S, Integer Count, Int64 MinBlock) {
  // The product is taken in 64 bits so that a huge count cannot wrap round and pass. With 100
  // bytes left and blocks of 16, a count of 6 needs 96 and passes; 7 needs 112 and is refused.
  if (Count < 0 || Int64(Count) * MinBlock > S->Size() - S->Position()) ReadError();
}

// An end offset that does not move past Start, or lies beyond the stream,
// would loop or read anywhere.
void CheckEnd(TStream* S, Int64 Start, Int64 End) {
  if (End <= Start || End > S->Size()) ReadError();
}

// Draw divides by both sizes, so it asks this first.
bool HasGeometry(const TfrPrnInfo& P) { return P.Pgw > 0 && P.Pgh > 0; }
}  // namespace

// Saving looks at its Enabled flag, but loading goes by the compression byte in the file, so a
// packed file loads with the flag off too.
TfrCompressor* frCompressor = &GCompressor;

// ===========================================================================
// TfrExportFilter

IMPLEMENT_CLASS(TfrExportFilter, p) {}

TfrExportFilter::TfrExportFilter(TStream* AStream) : Stream(AStream) {}

TfrExportFilter::~TfrExportFilter() { ClearLines(); }

// Each entry of Lines is the head of a chain of records that the filter owns. The next pointer
// must be taken before its record is deleted.
void TfrExportFilter::ClearLines() {
  for (TfrTextRec* R : Lines)
    while (R) {
      TfrTextRec* N = R->Next;
      delete R;
      R = N;
    }
  Lines.clear();
}

// ===========================================================================
// TfrEMFPages

TfrEMFPages::TfrEMFPages(TfrReport* Parent) : FParent(Parent) {}

TfrEMFPages::~TfrEMFPages() { Clear(); }

void TfrEMFPages::Clear() {
  while (Count() > 0) Delete(0);
}

// The page settings are copied, and the new page starts with a stream that holds only the version
// byte; ObjectsToPage fills in objects later. An index outside 0 to Count() - 1 appends the page.
void TfrEMFPages::Insert(Integer Index, TfrPage* APage) {
  auto P = std::make_unique<TfrPageInfo>();
  P->Stream = new TMemoryStream;
  // Each page stream opens with this byte. The readers put it into frVersion before they read any
  // object, so it must stay first.
  frWriteByte(P->Stream, Byte(frCurrentVersion));
  P->pgSize = Word(APage->pgSize);
  P->pgWidth = APage->pgWidth;
  P->pgHeight = APage->pgHeight;
  P->pgOr = Byte(APage->pgOr);
  P->pgBin = APage->pgBin;
  P->UseMargins = APage->UseMargins != 0;
  P->pgMargins = APage->pgMargins;
  P->PrnInfo = APage->PrnInfo;
  if (Index < 0 || Index >= Count()) FPages.push_back(P.release());
  else FPages.insert(FPages.begin() + Index, P.release());
}

// The page is in the list before the events fire. The comparison of the two reports keeps one
// report from getting the event twice for the same page.
void TfrEMFPages::Add(TfrPage* APage) {
  Insert(Count(), APage);
  if (CurReport && CurReport->OnBeginPage) CurReport->OnBeginPage(PageNo);
  if (MasterReport && MasterReport != CurReport && MasterReport->OnBeginPage) MasterReport->OnBeginPage(PageNo);
}

// The page info owns both its objects and its stream, so both go before it does. An index out of
// range is ignored.
void TfrEMFPages::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) return;
  TfrPageInfo* P = FPages[size_t(Index)];
  delete P->Page;
  delete P->Stream;
  delete P;
  FPages.erase(FPages.begin() + Index);
}

// Writes the live objects back into the page's stream, so that changes to them survive when the
// objects are freed; PageToObjects is the reverse. A page whose objects are not loaded keeps its
// stream as it is.
void TfrEMFPages::ObjectsToPage(Integer Index) {
  TfrPageInfo* P = Pages(Index);
  if (!P->Page) return;
  P->Stream->Clear();
  // Reading an older page leaves its version in this global, so it is set to match the version
  // byte written next.
  frVersion = frCurrentVersion;
  frWriteByte(P->Stream, Byte(frCurrentVersion));
  for (TfrView* V : P->Page->Objects) {
    V->StreamMode = 1;
    frWriteByte(P->Stream, V->Typ);
    // Only add-ins carry a class name, between type and data; ReadObject expects the same order.
    if (V->Typ == gtAddIn) frWriteString(P->Stream, V->ClassName());
    V->Memo1->Assign(V->Memo.get());
    V->SaveToStream(P->Stream);
    V->StreamMode = 0;
  }
}

namespace {
// The next object of a prepared-page stream, read in printing mode. A class
// this program lacks makes the page unreadable, not the report's loader
// list of missing classes.
TfrView* ReadObject(TStream* S) {
  Byte Typ = frReadByte(S);
  String ClassName;
  if (Typ == gtAddIn) ClassName = frReadString(S);
  std::unique_ptr<TfrView> V;
  // Trying to create an unknown class may note it in these globals, so their state is kept and put
  // back before the read error is raised.
  bool Missing = frMissingObjects;
  String MissingText = frMissingText;
  try {
    V.reset(frCreateObject(Typ, ClassName));
  } catch (const EClassNotFound&) {
    frMissingObjects = Missing;
    frMissingText = MissingText;
    ReadError();
  }
  if (!V) ReadError();
  // The mode must be set before the load, since the data was saved in it. The unique_ptr frees the
  // object if the load throws; on success the caller owns it.
  V->StreamMode = 1;
  V->LoadFromStream(S);
  V->StreamMode = 0;
  return V.release();
}
}  // namespace

namespace {
// Every object of a page block reads, or EReadError.
void CheckObjects(TfrPageInfo* P) {
  P->Stream->SetPosition(0);
  // The objects are read only to see that they can be and are freed at once. frVersion keeps the
  // page's version afterwards, so the caller has to set it back.
  frVersion = frReadByte(P->Stream);
  while (P->Stream->Position() < P->Stream->Size()) delete ReadObject(P->Stream);
}
}  // namespace

void TfrEMFPages::PageToObjects(Integer Index) {
  TfrPageInfo* P = Pages(Index);
  delete P->Page;
  // The pointer is cleared before reading starts, and the new page is attached only when all its
  // objects are read. A failure in between leaves no pointer to freed memory and no half-filled
  // page.
  P->Page = nullptr;
  auto Page = std::make_unique<TfrPage>(P->pgSize, P->pgWidth, P->pgHeight, P->pgBin, P->pgOr);
  P->Stream->SetPosition(0);
  frVersion = frReadByte(P->Stream);
  while (P->Stream->Position() < P->Stream->Size()) Page->Add(ReadObject(P->Stream));
  P->Page = Page.release();
}

// Reads the objects from the stream one at a time and frees each after its export, so P->Page is
// neither needed nor changed.
void TfrEMFPages::ExportData(Integer Index) {
  TfrPageInfo* P = Pages(Index);
  P->Stream->SetPosition(0);
  frVersion = frReadByte(P->Stream);
  while (P->Stream->Position() < P->Stream->Size()) {
    std::unique_ptr<TfrView> V(ReadObject(P->Stream));
    // ReadObject hands the object back with the mode reset to 0, so it is set again for the
    // export.
    V->StreamMode = 1;
    V->ExportData();
  }
}

void TfrEMFPages::Draw(Integer Index, TCanvas* Canvas, TRect DrawRect) {
  TfrPageInfo* P = Pages(Index);
  TPrinter* Prt = Printer();
  // True only when a print job is running and the canvas is the printer's own; a preview drawn
  // during printing still counts as screen output.
  bool Printing = Prt->Printing() && Canvas->Handle() == Prt->Handle();
  DocMode = dmPrinting;
  if (!P->Visible) {
    // A hidden page gives up its objects to save memory; PageToObjects builds them again from the
    // stream when the page is next drawn.
    delete P->Page;
    P->Page = nullptr;
    return;
  }
  // A page without geometry (a custom paper of size 0) shows nothing.
  if (!HasGeometry(P->PrnInfo)) return;
  if (!P->Page) PageToObjects(Index);
  // Page units are scaled to the target: a page 1000 wide drawn into a rectangle 500 wide gives Kx
  // 0.5, so an object at x 200 lands 100 to the right of DrawRect.Left.
  double Kx = double(DrawRect.Width()) / P->PrnInfo.Pgw;
  double Ky = double(DrawRect.Height()) / P->PrnInfo.Pgh;
  for (TfrView* V : P->Page->Objects) {
    if (!Printing) {
      // On screen, objects outside the visible region are skipped. The rectangle is widened by 10
      // on each side so that one lying just at the edge is still drawn. In printing nothing is
      // skipped.
      TRect R{frRound(V->x * Kx) + DrawRect.Left - 10, frRound(V->y * Ky) + DrawRect.Top - 10,
              frRound((V->x + V->dx) * Kx) + DrawRect.Left + 10, frRound((V->y + V->dy) * Ky) + DrawRect.Top + 10};
      if (!RectVisible(Canvas->Handle(), &R)) continue;
    }
    V->ScaleX = Kx;
    V->ScaleY = Ky;
    V->OffsX = DrawRect.Left;
    V->OffsY = DrawRect.Top;
    V->IsPrinting = Printing;
    V->Draw(Canvas);
  }
}

bool TfrEMFPages::DoClick(Integer Index, TPoint Pos, bool Click, TCursor& Cursor) {
  TfrPageInfo* P = Pages(Index);
  // The objects may not be loaded yet, or may have been freed by Draw.
  if (!P->Page) PageToObjects(Index);
  double Kx = 1, Ky = 1;
  Integer Dx = 0, Dy = 0;
  if (!P->UseMargins) {
    const TfrPrnInfo& I = P->PrnInfo;
    Integer W = I.Pw - (P->pgMargins.Left + P->pgMargins.Right);
    Integer H = I.Ph - (P->pgMargins.Top + P->pgMargins.Bottom);
    // A page without printable area takes no clicks.
    if (W <= 0 || H <= 0) return false;
    Kx = double(I.Pgw) / W;
    Ky = double(I.Pgh) / H;
    Dx = I.Ofx + P->pgMargins.Left;
    Dy = I.Ofy + P->pgMargins.Top;
  }
  TfrReport* Rep = FParent;
  // Draw paints from first to last, so the search runs backwards to meet the topmost object first.
  for (Integer J = P->Page->Count() - 1; J >= 0; --J) {
    TfrView* V = P->Page->Object(J);
    TRect R{frRound(V->x * Kx + Dx), frRound(V->y * Ky + Dy), frRound((V->x + V->dx) * Kx + Dx),
            frRound((V->y + V->dy) * Ky + Dy)};
    if (!PtInRect(&R, Pos)) continue;
    if (Click && Rep && Rep->OnObjectClick) {
      Rep->OnObjectClick(V);
      return true;
    }
    if (!Click && Rep && Rep->OnMouseOverObject) {
      Rep->OnMouseOverObject(V, Cursor);
      return true;
    }
    // The topmost object under the point decides alone: without a handler for this event the
    // answer is false, and objects beneath it are not tried.
    return false;
  }
  return false;
}

// ------------------------------------------------------------------- files

namespace {
// A prepared-report file holds lines of at most 65535 characters, which the pages in memory may pass:
// such pages are refused before a byte of the file is written.
void CheckFileTexts(TfrPageInfo* P) {
  // The destructor puts frVersion back on every way out, also when an unreadable object or a
  // refused text throws.
  struct TCurrentAfter {
    ~TCurrentAfter() { frVersion = frCurrentVersion; }
  } Restore;
  P->Stream->SetPosition(0);
  frVersion = frReadByte(P->Stream);
  while (P->Stream->Position() < P->Stream->Size()) {
    std::unique_ptr<TfrView> V(ReadObject(P->Stream));
    for (Integer I = 0; I < V->Memo->Count(); ++I) frCheckFileText(V->Memo->Strings(I));
  }
}
}  // namespace

void TfrEMFPages::SaveToStream(TStream* Stream) {
  for (TfrPageInfo* P : FPages) CheckFileTexts(P);
  frWriteByte(Stream, Byte(frCurrentVersion));
  frWriteByte(Stream, frCompressor->Enabled ? 1 : 0);
  frWriteString(Stream, Prn->Printers()->Strings(Prn->PrinterIndex()));
  frWriteInteger(Stream, Count());
  for (TfrPageInfo* P : FPages) {
    Int64 Pos = Stream->Position();
    // Holds the place for the block's end offset, which is known only once the page data, possibly
    // compressed, is written.
    frWriteInteger(Stream, 0);
    frWriteWord(Stream, P->pgSize);
    frWriteInteger(Stream, P->pgWidth);
    frWriteInteger(Stream, P->pgHeight);
    frWriteByte(Stream, P->pgOr);
    frWriteInteger(Stream, P->pgBin);
    frWriteByte(Stream, P->UseMargins ? 1 : 0);
    WriteRect(Stream, P->pgMargins);
    P->Stream->SetPosition(0);
    if (frCompressor->Enabled) {
      TMemoryStream Tmp;
      frCompressor->Compress(P->Stream, &Tmp);
      Stream->CopyFrom(&Tmp, 0);
    } else {
      Stream->CopyFrom(P->Stream, 0);
    }
    Int64 End = Stream->Position();
    // Goes back to fill in the end offset, counted from the start of the stream. A block that
    // starts at 100 and takes 500 bytes gets 600 written at 100, and writing goes on at 600. The
    // stream must therefore be seekable.
    Stream->SetPosition(Pos);
    frWriteInteger(Stream, Integer(End));
    Stream->SetPosition(End);
  }
}

void TfrEMFPages::LoadFromStream(TStream* Stream) {
  Clear();
  Integer V = frReadByte(Stream);
  // A first byte outside 24 to 31 is no version byte but already the compression byte, so it is
  // read again and V becomes 0, which means page heads without bin and margins.
  if (V < 24 || V > 31) {
    V = 0;
    Stream->SetPosition(0);
  }
  Byte Compr = frReadByte(Stream);
  // Any other value means that neither byte was a header: the data is in the older layout, which
  // ReadOldLayout reads from the start.
  if (Compr != 0 && Compr != 1 && Compr != 255) {
    Stream->SetPosition(0);
    ReadOldLayout(Stream);
    return;
  }
  String PrinterName = frReadString(Stream);
  if (FParent) FParent->SelectPrinter(PrinterName);
  Integer N = frReadInteger(Stream);
  // With a version byte, each page head also has a four-byte bin and a 16-byte margins rectangle,
  // so a block takes at least 16 + 20 = 36 bytes.
  CheckCount(Stream, N, MinPageBlock + (V > 23 ? 4 + 16 : 0));
  for (Integer I = 0; I < N; ++I) {
    Int64 End = 0;
    TfrPageInfo* P = ReadPageHead(Stream, V > 23, End);
    Int64 Left = End - Stream->Position();
    if (Compr != 0) {
      TMemoryStream Tmp;
      if (Left > 0) Tmp.CopyFrom(Stream, Left);
      Tmp.SetPosition(0);
      frCompressor->DeCompress(&Tmp, P->Stream);
    } else if (Left > 0) {
      P->Stream->CopyFrom(Stream, Left);
    }
    // The order matters: the paper must be set before FillPrnInfo can take its measures, and
    // CheckMargins compares the margins with those measures.
    Prn->SetPrinterInfo(P->pgSize, P->pgWidth, P->pgHeight, P->pgOr, P->pgBin);
    Prn->FillPrnInfo(P->PrnInfo);
    CheckMargins(P);
    // A damaged page refuses the file now rather than when it is drawn.
    CheckObjects(P);
    // The next block starts at the stored end offset, wherever the reading of this one stopped.
    Stream->SetPosition(End);
  }
  // CheckObjects has left the version of the last page here.
  frVersion = frCurrentVersion;
}

TfrPageInfo* TfrEMFPages::ReadPageHead(TStream* Stream, bool BinAndMargins, Int64& End) {
  Int64 Start = Stream->Position();
  End = frReadInteger(Stream);
  CheckEnd(Stream, Start, End);
  auto* P = new TfrPageInfo;
  // The list owns the page from here on, so a read error further down does not leak it: Clear
  // frees it with the others.
  FPages.push_back(P);
  P->Stream = new TMemoryStream;
  P->pgSize = frReadWord(Stream);
  P->pgWidth = frReadIntegerIn(Stream, 0, frMaxPaperSize());
  P->pgHeight = frReadIntegerIn(Stream, 0, frMaxPaperSize());
  P->pgOr = frReadByte(Stream);
  // Older page heads hold no bin, and -1 stands in for it; their margins are not read either.
  P->pgBin = BinAndMargins ? frReadIntegerIn(Stream, -1, 0xFFFF) : -1;
  P->UseMargins = frReadByte(Stream) != 0;
  if (BinAndMargins) ReadRect(Stream, P->pgMargins);
  // The end may not lie inside the head just read, so callers can count on End minus the position
  // being zero or more. The orientation must be 0 or 1.
  if (End < Stream->Position() || P->pgOr > 1) ReadError();
  return P;
}

void TfrEMFPages::CheckMargins(TfrPageInfo* P) {
  // Margins that leave no area, or none at all, are no page's.
  const TRect& M = P->pgMargins;
  const TfrPrnInfo& I = P->PrnInfo;
  // The two margins are added in 64 bits to avoid overflow. With Pgw 1000, margins of 400 and 599
  // pass and 400 and 600 are refused. A direction with both margins 0 is not compared, so a page
  // of size 0 still loads.
  if (M.Left < 0 || M.Top < 0 || M.Right < 0 || M.Bottom < 0 ||
      ((M.Left || M.Right) && Int64(M.Left) + M.Right >= I.Pgw) ||
      ((M.Top || M.Bottom) && Int64(M.Top) + M.Bottom >= I.Pgh))
    ReadError();
}

void TfrEMFPages::ReadOldLayout(TStream* Stream) {
  TStringList Names;
  frReadMemo22(Stream, &Names);
  // The first memo line names the printer.
  if (Names.Count() > 0 && FParent) FParent->SelectPrinter(Names.Strings(0));
  Integer N = frReadInteger(Stream);
  CheckCount(Stream, N, MinPageBlock);
  for (Integer I = 0; I < N; ++I) {
    Int64 End = 0;
    TfrPageInfo* P = ReadPageHead(Stream, false, End);
    Int64 Left = End - Stream->Position();
    std::vector<Byte> Bytes(static_cast<size_t>(Left));
    if (Left > 0) Stream->ReadBuffer(Bytes.data(), Integer(Left));
    Prn->SetPrinterInfo(P->pgSize, P->pgWidth, P->pgHeight, P->pgOr, P->pgBin);
    Prn->FillPrnInfo(P->PrnInfo);
    // The page was one metafile: it becomes one picture the size of the page.
    TfrPictureView Pict;
    Pict.SetBounds(0, 0, P->PrnInfo.Pgw, P->PrnInfo.Pgh);
    auto Meta = std::make_unique<TMetafile>();
    try {
      TMemoryStream M;
      if (!Bytes.empty()) M.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
      M.SetPosition(0);
      Meta->LoadFromStream(&M);
      Pict.Picture->SetGraphic(Meta.get());
    } catch (const EInvalidGraphic&) {
      // Data that does not read as a metafile does not stop the load: the bytes are kept as they
      // are in the picture object.
      Pict.RawKind = 2;
      Pict.RawGraphic = std::move(Bytes);
    }
    // Builds the stream in the form ObjectsToPage gives it, a version byte and then type and data,
    // so that drawing and export need no special case for old files.
    frWriteByte(P->Stream, Byte(frCurrentVersion));
    frWriteByte(P->Stream, gtPicture);
    Pict.StreamMode = 1;
    Pict.SaveToStream(P->Stream);
    Stream->SetPosition(End);
  }
  frVersion = frCurrentVersion;
}

// ===========================================================================
// The report's prepared-report operations

void TfrReport::SelectPrinter(const String& Name) {
  if (PrintToDefault) return;
  Integer I = Prn->Printers()->IndexOf(Name);
  if (I >= 0 && I != Prn->PrinterIndex()) Prn->SetPrinterIndex(I);
}

void TfrReport::LoadPreparedReport(const String& FName) {
  // Other programs may read the file meanwhile but not write to it.
  TFileStream S(FName, fmOpenRead | fmShareDenyWrite);
  // A file that does not read leaves the pages as they were.
  auto Loaded = std::make_unique<TfrEMFPages>(this);
  try {
    Loaded->LoadFromStream(&S);
  } catch (const EReadError& E) {
    // Said of the file, not only of the stream: the one opened may be no prepared report at all.
    throw EReadError("The file " + FName + " could not be read as a prepared report (.frp): " + E.Message());
  }
  // Reached only after a complete load, so the old pages are given up when the new ones are ready
  // to take over.
  delete EMFPages;
  EMFPages = Loaded.release();
  CanRebuild = false;
}

void TfrReport::SavePreparedReport(const String& FName) {
  SaveFileSafely(FName, [this](TStream* S) { EMFPages->SaveToStream(S); });
}

// Passes the object on to the export filter in use; without one, nothing happens.
void TfrReport::InternalOnExportData(TfrView* View) {
  if (CurrentFilter) CurrentFilter->OnData(View->x, View->y, View);
}

void TfrReport::InternalOnExportText(TRect DrawRect, Integer x, Integer y, const String& Text, Integer FrameTyp) {
  if (CurrentFilter) CurrentFilter->OnText(DrawRect, x, y, Text, FrameTyp);
}
