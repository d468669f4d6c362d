// Report files, templates and the form description's copy of a report.
#include <exception>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "report/FR_Class.h"

namespace {
constexpr Byte PageMarker = 0xFF, DictMarker = 0xFE, AddOnMarker = 0xFD;
constexpr const char* SVirtualPrinterName = "Virtual printer";

void ShowError(const String& Text) {
  if (Application) Application->MessageBox(Text, frLoadStr(frErrorCaption), MB_OK | MB_ICONERROR);
}

// Thrown for a stream that is no report body.
struct EBadReport : Exception {
  EBadReport() : Exception("") {}
};

void WriteBool16(TStream* S, bool V) { frWriteWord(S, V ? 0xFFFF : 0); }
}  // namespace

void TfrReport::SavePage(TfrPage* P, TStream* S) {
  frWriteInteger(S, -1);
  frWriteInteger(S, P->pgSize);
  frWriteInteger(S, P->pgWidth);
  frWriteInteger(S, P->pgHeight);
  for (Integer V : {P->pgMargins.Left, P->pgMargins.Top, P->pgMargins.Right, P->pgMargins.Bottom}) frWriteInteger(S, V);
  frWriteByte(S, Byte(P->pgOr));
  frWriteInteger(S, P->pgBin);
  frWriteWord(S, P->PrintToPrevPage);
  frWriteWord(S, P->UseMargins);
  frWriteInteger(S, P->ColCount);
  frWriteInteger(S, P->ColGap);
  frWriteByte(S, Byte(P->PageType));
  frWriteString(S, P->Name);
  frWriteByte(S, Byte(P->BorderStyle));
  frWriteString(S, P->Caption);
  frWriteInteger(S, P->Color);
  frWriteInteger(S, P->FormRect.Left);
  frWriteInteger(S, P->FormRect.Top);
  frWriteInteger(S, P->FormRect.Width());
  frWriteInteger(S, P->FormRect.Height());
  frWriteByte(S, Byte(P->Position));
  frWriteMemo(S, P->Script.get());
}

namespace {
// Bounds of a dialog page's form, in pixels.
constexpr Integer MaxFormExtent = 10000;
// Page columns a page may have.
constexpr Integer MaxPageColumns = 256;

bool Within(Int64 V, Int64 Lo, Int64 Hi) { return V >= Lo && V <= Hi; }
}  // namespace

void TfrReport::LoadPage(TfrPage* P, TStream* S) {
  Integer First = frReadInteger(S);
  bool Marked = First == -1;
  Integer Size = Marked ? frReadInteger(S) : First;
  Integer W = frReadInteger(S), H = frReadInteger(S);
  TRect M;
  M.Left = frReadInteger(S);
  M.Top = frReadInteger(S);
  M.Right = frReadInteger(S);
  M.Bottom = frReadInteger(S);
  P->pgMargins = M;
  Integer Or = frReadByte(S);
  if (frVersion < 23) S->Seek(6, soCurrent);
  Integer Bin = frVersion > 23 ? frReadInteger(S) : -1;
  P->PrintToPrevPage = frReadWord(S);
  P->UseMargins = frReadWord(S);
  P->ColCount = frReadInteger(S);
  P->ColGap = frReadInteger(S);
  if (frVersion > 23) {
    P->PageType = TfrPageType(frReadByte(S) ? 1 : 0);
    P->Name = frReadString(S);
    P->BorderStyle = frReadByte(S);
    P->Caption = frReadString(S);
    P->Color = frReadInteger(S);
    Integer L = frReadInteger(S), T = frReadInteger(S), FW = frReadInteger(S), FH = frReadInteger(S);
    if (!Within(L, -MaxFormExtent, MaxFormExtent) || !Within(T, -MaxFormExtent, MaxFormExtent) ||
        !Within(FW, 0, MaxFormExtent) || !Within(FH, 0, MaxFormExtent))
      throw EBadReport();
    P->FormRect = {L, T, L + FW, T + FH};
    P->Position = frReadByte(S);
    if (Marked) frReadMemo(S, P->Script.get());
  } else {
    P->Name = Pages->UniqueName();
  }
  // A damaged page is refused whole: a paper no printer has, margins that
  // leave no band area, columns past reason.
  const Integer MaxPaper = frMaxPaperSize();
  if (!Within(Size, 0, 0x7FFF) || !Within(W, 0, MaxPaper) || !Within(H, 0, MaxPaper) || Or > 1 ||
      !Within(Bin, -1, 0xFFFF) || !Within(P->ColCount, 0, MaxPageColumns))
    throw EBadReport();
  P->ChangePaper(Size, W, H, Bin, Or);
  const TfrPrnInfo& I = P->PrnInfo;
  if (M.Left < 0 || M.Top < 0 || M.Right < 0 || M.Bottom < 0 || !Within(P->ColGap, 0, I.Pgw) ||
      (M.Left || M.Right ? Int64(M.Left) + M.Right >= I.Pgw : false) ||
      (M.Top || M.Bottom ? Int64(M.Top) + M.Bottom >= I.Pgh : false))
    throw EBadReport();
}

namespace {
// Whether a record that failed to read was cut by the stream's end (a read short at the end) rather
// than damaged with bytes behind what failed.
bool CutByTheEnd(TStream* Stream, std::exception_ptr Failure) {
  try {
    std::rethrow_exception(Failure);
  } catch (const EReadError&) {
    return Stream->Position() >= Stream->Size();
  } catch (...) {
    return false;
  }
}
}  // namespace

void TfrReport::LoadBody(TStream* Stream) {
  Clear();
  EndedEarly = false;
  Damaged = false;
  PrintToDefault = frReadWord(Stream);
  DoublePass = frReadWord(Stream);
  String Printer = frReadStringByVersion(Stream);
  if (Printer == "\x01") Printer = SVirtualPrinterName;
  SelectPrinter(Printer);
  // Our files end with the dictionary: one without it was cut short.
  bool Complete = frVersion < frCurrentVersion;
  // A record that does not read whole ends the reading; what was read whole before it stays, and
  // the report says why it stopped. With nothing whole read (no page) the file is refused.
  auto Stop = [&](std::exception_ptr Failure) {
    if (Pages->Count() == 0) std::rethrow_exception(Failure);
    if (CutByTheEnd(Stream, Failure)) EndedEarly = true;
    else Damaged = true;
  };
  while (Stream->Position() < Stream->Size()) {
    Byte Marker = frReadByte(Stream);
    if (Marker == PageMarker) {
      auto* P = new TfrPage(9, 0, 0, -1, 0);
      Pages->Insert(Pages->Count(), P);
      try {
        LoadPage(P, Stream);
      } catch (...) {
        Pages->Delete(Pages->Count() - 1);
        Stop(std::current_exception());
        break;
      }
    } else if (Marker == DictMarker) {
      try {
        Dictionary->LoadFromStream(Stream);
      } catch (...) {
        // Its lists read whole stay (the variables come first).
        Stop(std::current_exception());
        break;
      }
      Complete = true;
    } else if (Marker == AddOnMarker) {
      Complete = true;
      break;
    } else if (Marker > gtAddIn) {
      Stop(std::make_exception_ptr(EBadReport()));
      break;
    } else if (!LoadObject(Marker, Stream)) {
      break;
    }
  }
  if (!Complete && !Damaged) EndedEarly = true;
  // Nothing whole was read: refused.
  if (Pages->Count() == 0 && (EndedEarly || Damaged)) throw EBadReport();
  if (frMissingObjects) throw EClassNotFound(frMissingText);
  for (Integer I = 0; I < Pages->Count(); ++I)
    for (TfrView* V : (*Pages)[I]->Objects) V->Loaded();
}

bool TfrReport::LoadObject(Byte Typ, TStream* Stream) {
  const Int64 Start = Stream->Position() - 1;
  String ClassName;
  bool Framed = false;
  Byte PageIndex = 0;
  Int64 End = -1;
  try {
    if (Typ == gtAddIn) {
      ClassName = frReadStringByVersion(Stream);
      if (UpperCase(ClassName) == "TFRFRAMEDMEMOVIEW") {
        Typ = gtMemo;
        Framed = true;
      }
    }
    PageIndex = frReadByte(Stream);
    if (frVersion >= 24) End = frReadInteger(Stream);
  } catch (const EReadError&) {
    // The file ends inside the record's head, or the head is damaged.
    (Stream->Position() < Stream->Size() ? Damaged : EndedEarly) = true;
    return false;
  }
  // An end that is not past the record's start would loop: the record is damaged, and so is where
  // the next one starts.
  if (End >= 0 && End <= Start) {
    Damaged = true;
    return false;
  }
  // An end past the stream: the file's end cut the record, or its end position is damaged. The
  // record tells which: cut, it does not read whole; damaged, it reads whole before the stream ends.
  const bool EndBeyond = End > Stream->Size();
  try {
    // Placed on its page only once it has read whole.
    std::unique_ptr<TfrView> V(frCreateObject(Typ, ClassName));
    if (!V) {
      // A class not plugged in, said at the end: its record is passed over, unless the file's end
      // cut it.
      if (EndBeyond) {
        EndedEarly = true;
        return false;
      }
    } else {
      if (PageIndex >= Pages->Count()) throw EBadReport();
      V->StreamMode = 0;
      V->LoadFromStream(Stream);
      // Data read past the record's end belonged to the next record.
      if (End >= 0 && Stream->Position() > End) throw EBadReport();
      V->SetPropValue("Name", V->Name);
      if (Framed) Stream->Seek(8, soCurrent);
      if (EndBeyond) {
        Damaged = true;
        return false;
      }
      (*Pages)[PageIndex]->Add(V.release());
    }
  } catch (...) {
    // A failing object is left out. One that goes past the stream was cut; so was an older file's
    // record (without an end) that failed at the stream's end, else reading goes on where it stopped.
    if (EndBeyond || (End < 0 && Stream->Position() >= Stream->Size())) {
      EndedEarly = true;
      return false;
    }
    Damaged = true;
  }
  if (End >= 0) Stream->SetPosition(End);
  return true;
}

bool TfrReport::ReadVersion(TStream* Stream) {
  CurReport = this;
  Dictionary->Clear();
  frVersion = frReadByte(Stream);
  if (frVersion < 21) {
    frVersion = 21;
    Stream->SetPosition(0);
  }
  frMissingObjects = false;
  frMissingText.clear();
  return frVersion <= frCurrentVersion;
}

void TfrReport::LoadFromStream(TStream* Stream) {
  if (!ReadVersion(Stream)) {
    ShowError(frLoadStr(frUnsupportedFormat));
    return;
  }
  LoadBodyReporting(Stream);
}

void TfrReport::ReadFromStream(TStream* Stream) {
  if (!ReadVersion(Stream)) throw EReadError(frLoadStr(frUnsupportedFormat));
  ReadBody(Stream);
}

void TfrReport::LoadBodyReporting(TStream* Stream) {
  try {
    ReadBody(Stream);
  } catch (const EReadError& E) {
    ShowError(E.Message());
  }
}

void TfrReport::ReadBody(TStream* Stream) {
  try {
    LoadBody(Stream);
  } catch (const EClassNotFound& E) {
    throw EReadError(frLoadStr(frMissingComponents) + "\r" + E.Message() + frLoadStr(frUseComponents));
  } catch (...) {
    // Nothing of a refused file stays, the dictionary read before the fault included.
    Clear();
    Pages->Add();
    EndedEarly = Damaged = false;
    throw EReadError(frLoadStr(frUnsupportedFormat));
  }
}

void TfrReport::SaveBody(TStream* Stream) {
  // Page indexes are one byte: objects on later pages cannot be stored.
  for (Integer I = 256; I < Pages->Count(); ++I)
    if ((*Pages)[I]->Count() > 0)
      throw Exception(Format("Objects of page %d (%s) cannot be saved: a report file places objects on its first "
                             "256 pages only",
                             {I + 1, (*Pages)[I]->Name}));
  WriteBool16(Stream, PrintToDefault);
  WriteBool16(Stream, DoublePass);
  String Printer = Prn->Printers()->Strings(Prn->PrinterIndex());
  frWriteString(Stream, Printer == SVirtualPrinterName ? String("\x01") : Printer);
  for (Integer I = 0; I < Pages->Count(); ++I) {
    frWriteByte(Stream, PageMarker);
    SavePage((*Pages)[I], Stream);
  }
  for (Integer I = 0; I < Pages->Count(); ++I)
    for (TfrView* V : (*Pages)[I]->Objects) {
      frWriteByte(Stream, V->Typ);
      if (V->Typ == gtAddIn) frWriteString(Stream, V->ClassName());
      frWriteByte(Stream, Byte(I));
      Int64 Pos = Stream->Position();
      frWriteInteger(Stream, 0);
      Byte Mode = V->StreamMode;
      V->StreamMode = 0;
      V->SaveToStream(Stream);
      V->StreamMode = Mode;
      Int64 End = Stream->Position();
      Stream->SetPosition(Pos);
      frWriteInteger(Stream, Integer(End));
      Stream->SetPosition(End);
    }
  frWriteByte(Stream, DictMarker);
  Dictionary->SaveToStream(Stream);
}

void TfrReport::SaveToStream(TStream* Stream) {
  CurReport = this;
  frVersion = frCurrentVersion;
  // Built apart first: nothing reaches the stream when the report cannot be
  // stored. End positions count from the file's start, version byte included.
  TMemoryStream Body;
  frWriteByte(&Body, Byte(frCurrentVersion));
  SaveBody(&Body);
  Body.SetPosition(0);
  Stream->CopyFrom(&Body, Body.Size());
}

bool TfrReport::LoadFromFile(const String& FName) {
  if (!FileExists(FName)) return false;
  TFileStream F(FName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&F);
  FileName = FName;
  return true;
}

bool TfrReport::LoadFromFileChecked(const String& FName) {
  if (!FileExists(FName)) return false;
  TFileStream F(FName, fmOpenRead | fmShareDenyWrite);
  ReadFromStream(&F);
  FileName = FName;
  return true;
}

void TfrReport::SaveToFile(const String& FName) {
  TMemoryStream M;
  SaveToStream(&M);
  M.SaveToFile(FName);
}

void TfrReport::SaveTemplate(const String& FName, TStrings* Desc, TBitmap* Bmp) {
  CurReport = this;
  frVersion = frCurrentVersion;
  TMemoryStream S;
  frWriteMemo(&S, Desc);
  Int64 Pos = S.Position();
  frWriteInteger(&S, 0);
  if (!Bmp || Bmp->Empty()) {
    frWriteByte(&S, 0);
  } else {
    frWriteByte(&S, 1);
    Bmp->SaveToStream(&S);
  }
  Int64 End = S.Position();
  S.SetPosition(Pos);
  frWriteInteger(&S, Integer(End));
  S.SetPosition(End);
  SaveBody(&S);
  S.SaveToFile(FName);
}

void TfrReport::LoadTemplate(const String& FName, TStrings* Desc, TBitmap* Bmp, bool Load) {
  TFileStream F(FName, fmOpenRead | fmShareDenyWrite);
  TStringList TempDesc;
  TBitmap TempBmp;
  TStrings* D = Load || !Desc ? &TempDesc : Desc;
  TBitmap* B = Load || !Bmp ? &TempBmp : Bmp;
  frReadMemoByVersion(&F, D);
  Integer Body = frReadInteger(&F);
  B->Assign(nullptr);
  if (frReadByte(&F) == 1) B->LoadFromStream(&F);
  if (!Load) return;
  CurReport = this;
  F.SetPosition(Body);
  frMissingObjects = false;
  frMissingText.clear();
  LoadBodyReporting(&F);
}

void TfrReport::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "ReportForm", [this](TStream* S) { ReadBinaryData(S); }, [this](TStream* S) { WriteBinaryData(S); }, true);
}

void TfrReport::ReadBinaryData(TStream* Stream) {
  frReadInteger(Stream);
  if (!StoreInDFM || Stream->Position() >= Stream->Size()) return;
  Integer N = frReadInteger(Stream);
  if (N <= 0 || N > Stream->Size() - Stream->Position()) return;
  TMemoryStream M;
  M.CopyFrom(Stream, N);
  M.SetPosition(0);
  LoadFromStream(&M);
}

void TfrReport::WriteBinaryData(TStream* Stream) {
  frWriteInteger(Stream, frCurrentVersion);
  if (!StoreInDFM) return;
  TMemoryStream M;
  SaveToStream(&M);
  frWriteInteger(Stream, Integer(M.Size()));
  M.SetPosition(0);
  Stream->CopyFrom(&M, M.Size());
}
