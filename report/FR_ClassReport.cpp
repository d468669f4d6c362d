// The report component's long work: printing prepared pages (and, further
// on, building and exporting), inside the progress window or directly.
#include <algorithm>
#include <exception>
#include <set>

#include "platform/Printers.h"
#include "platform/SysUtils.h"
#include "report/FR_Class.h"
#include "report/FR_DSet.h"
#include "report/FR_View.h"
#include "report/FR_progr.h"

namespace {
// The values count up from 53800, so frFromText is 53804, and they serve as string numbers for
// frLoadStr. An entry put in the middle would shift the ones after it.
enum : Integer {
  frReportPreparing = 53800, frFirstPassText, frProcessingPage, frPrintingPage, frFromText
};

// The pages a page-number text names: blanks removed, empty for every page,
// a trailing "-" running to the last page, numbers and "a-b" ranges between
// commas. EConvertError, naming the item, for anything else: a number that is
// no page (0), a range that ends before it begins, or text.
std::set<Integer> PageList(const String& Text, Integer PageCount) {
  // With 10 pages, "2, 5-7, 9-" loses its blanks, gains "10" at the end and yields 2, 5, 6, 7, 9,
  // 10. The set drops duplicates and overlaps.
  std::set<Integer> R;
  String S;
  for (char C : Text)
    if (C != ' ') S += C;
  if (S.empty()) return R;
  // Only a dash at the very end of the text is open. With 10 pages "12-" becomes "12-10" and is
  // refused below as a range that ends before it begins.
  if (S.back() == '-') S += IntToStr(PageCount);
  // The closing comma lets the loop end every item at a comma, the last one included.
  S += ',';
  size_t From = 0;
  for (size_t I = S.find(','); I != String::npos; From = I + 1, I = S.find(',', From)) {
    String Item = S.substr(From, I - From);
    // Doubled commas are tolerated: "1,,3" is 1 and 3, and a lone "," names nothing at all.
    if (Item.empty()) continue;
    auto Page = [&](const String& Digits) {
      // The digit test refuses signs and further dashes, so "1-2-3" fails on its second half
      // "2-3"; TryStrToInt then refuses numbers too large for an Integer.
      Integer N = 0;
      if (Digits.empty() || Digits.find_first_not_of("0123456789") != String::npos || !TryStrToInt(Digits, N) ||
          N < 1)
        throw EConvertError("\"" + Item + "\" is not a page number or a range of pages: give them as 1,3,5-12.");
      return N;
    };
    size_t Dash = Item.find('-');
    if (Dash == String::npos) {
      R.insert(Page(Item));
      continue;
    }
    Integer A = Page(Item.substr(0, Dash)), B = Page(Item.substr(Dash + 1));
    if (B < A) throw EConvertError("\"" + Item + "\" is no range of pages: it ends before it begins.");
    // Capping at PageCount keeps a range such as 1-2000000000 from filling the set. It also means
    // that a range wholly past the end adds nothing, which PagesToPrint has to tell from "every
    // page".
    for (Integer P = A; P <= B && P <= PageCount; ++P) R.insert(P);
  }
  return R;
}

// Whether page Index (from 0) is among those List and Mode ask for.
bool PageWanted(const std::set<Integer>& List, Integer Mode, Integer Index) {
  // The list holds page numbers from 1, hence the + 1. Mode 0 takes both kinds, 1 the odd and 2
  // the even numbers: index 0 is page 1 and so odd. Another mode matches no page.
  if (!List.empty() && !List.count(Index + 1)) return false;
  return Mode == 0 || (Mode == 1 && (Index + 1) % 2 == 1) || (Mode == 2 && (Index + 1) % 2 == 0);
}

// The pages to print, or an EConvertError saying why there is none: a print
// that names no page of the report must not end as a blank sheet reported done.
std::set<Integer> PagesToPrint(const String& PageNumbers, Integer Mode, Integer PageCount) {
  std::set<Integer> List = PageList(PageNumbers, PageCount);
  // An empty list stands for every page, unless the text named pages (past the last one).
  const bool Named = !Trim(PageNumbers).empty();
  // A report without pages passes without an error, and blank text in mode 0 has nothing to check.
  if (PageCount <= 0 || (!Named && Mode == 0)) return List;
  // When the text named pages but the list is empty, as "12-20" does with 10 pages, the search is
  // skipped: PageWanted would take the empty list for every page. Otherwise one wanted page is
  // enough.
  if (!Named || !List.empty())
    for (Integer I = 0; I < PageCount; ++I)
      if (PageWanted(List, Mode, I)) return List;
  // Puts the request into words for the message: "12" with mode 1 reads: pages "12", odd pages
  // only. Blank text leaves just the odd or even part.
  String Asked = Trim(PageNumbers).empty() ? String() : "pages \"" + Trim(PageNumbers) + "\"";
  if (Mode == 1 || Mode == 2) Asked += String(Asked.empty() ? "" : ", ") + (Mode == 1 ? "odd" : "even") + " pages only";
  throw EConvertError("Nothing was printed: the report has " +
                      (PageCount == 1 ? String("1 page, and it is not") : IntToStr(PageCount) + " pages, and none of them is") +
                      " among those asked for (" + Asked + ").");
}

// Guards the divisions by Pgw and Pgh in PrintPage.
bool HasGeometry(const TfrPrnInfo& P) { return P.Pgw > 0 && P.Pgh > 0; }
}  // namespace

String TfrReport::ProgressCaption() const {
  String S = frLoadStr(frReportPreparing);
  return Title.empty() ? S : Title + " - " + S;
}

// An OnProgress handler takes the place of the progress window altogether; with neither handler
// nor ShowProgress the call does nothing.
void TfrReport::InternalOnProgress(Integer Percent) {
  if (OnProgress) {
    OnProgress(Percent);
    return;
  }
  if (!ShowProgress) return;
  TfrProgressForm* F = frProgressForm();
  String S = F->FirstCaption + "  " + IntToStr(Percent);
  // The total is added only where it is known beforehand: in the final pass of two, counted by the
  // first, and in an export. DoPrepareReport turns DoublePass on again for this test.
  if ((DoublePass && FinalPass) || CurrentFilter) S += " " + frLoadStr(frFromText) + " " + IntToStr(TotalPages);
  F->Label1->SetCaption(S);
  // Lets the label repaint and a click on Cancel arrive while the work keeps the thread busy.
  if (Application) Application->ProcessMessages();
}

// The window is modal, so the work runs inside it, from its OnBeforeModal handler, and the
// handler's end sets the modal result that closes it.
TModalResult TfrReport::RunWithProgress(const String& First, const String& Label,
                                        const std::function<void()>& Work) {
  TfrProgressForm* F = frProgressForm();
  F->SetCaption(ProgressCaption());
  F->FirstCaption = First;
  F->Label1->SetCaption(Label);
  std::exception_ptr Failed;
  // The handler captures this function's locals by reference. It must therefore be taken off the
  // form on every way out, as the form outlives the call.
  F->OnBeforeModal = TNotifyEvent([&](TObject*) {
    try {
      Work();
    } catch (...) {
      // The exception is kept, not passed through the modal loop; it is thrown again once the
      // window is done and the handler is off.
      Failed = std::current_exception();
    }
    // The work's result, unless Cancel left its own.
    if (F->ModalResult() == mrNone) F->SetModalResult(Terminated || Failed ? mrCancel : mrOk);
  });
  TModalResult R = mrNone;
  try {
    R = F->Show_Modal(this);
  } catch (...) {
    F->OnBeforeModal = nullptr;
    throw;
  }
  F->OnBeforeModal = nullptr;
  if (Failed) std::rethrow_exception(Failed);
  return R;
}

// Makes PrintStep's test without starting a job: the set is dropped, and only the possible
// EConvertError matters.
void frCheckPagesToPrint(const String& PageNumbers, Integer Mode, Integer PageCount) {
  PagesToPrint(PageNumbers, Mode, PageCount);
}

// The choices go into fields because PrintStep takes no arguments and may run inside the progress
// window. Terminated is cleared on each way out, so a cancelled print does not stop later work.
void TfrReport::PrintPreparedReport(const String& PageNumbers, Integer Copies, bool Collate, Integer Mode) {
  CurReport = MasterReport = this;
  Terminated = false;
  FPageNumbers = PageNumbers;
  FCopies = Copies;
  FCollate = Collate;
  FPrintMode = Mode;
  // A preview placed on a form holds the pages: they come back for the print.
  auto* Embedded = dynamic_cast<TfrPreview*>(FPreview);
  // Pages are borrowed only when this report has none and the embedded preview's window holds
  // some.
  bool Lent = Embedded && EMFPages->Count() == 0 && Embedded->Window()->EMFPages();
  if (Lent) Embedded->Disconnect();
  // A destructor does the returning, so the preview gets its pages back even when PrintStep
  // throws, for instance over a bad page number.
  struct TGiveBack {
    TfrPreview* P;
    TfrReport* R;
    bool Lent;
    ~TGiveBack() {
      if (Lent) P->Connect(R);
    }
  } GiveBack{Embedded, this, Lent};
  if (OnProgress || !ShowProgress) {
    // Without the window, the mouse-over handler is off while printing and comes back on both ways
    // out.
    TMouseOverObjectEvent Saved = OnMouseOverObject;
    OnMouseOverObject = nullptr;
    try {
      PrintStep();
    } catch (...) {
      OnMouseOverObject = Saved;
      Terminated = false;
      throw;
    }
    OnMouseOverObject = Saved;
  } else {
    try {
      RunWithProgress(frLoadStr(frPrintingPage), frLoadStr(frPrintingPage), [this] { PrintStep(); });
    } catch (...) {
      Terminated = false;
      throw;
    }
  }
  Terminated = false;
}

// The page choice is checked before BeginDoc, so a request that fails leaves no print job behind.
void TfrReport::PrintStep() {
  Prn->SetPrinter(Printer());
  Integer Count = EMFPages->Count();
  std::set<Integer> List = PagesToPrint(FPageNumbers, FPrintMode, Count);
  Integer Copies = FCopies < 1 ? 1 : FCopies;
  auto Wanted = [&](Integer I) { return PageWanted(List, FPrintMode, I); };
  // The first sheet takes the paper of the first page that prints.
  Integer FirstIndex = 0;
  while (FirstIndex < Count && !Wanted(FirstIndex)) ++FirstIndex;
  if (FirstIndex < Count) {
    TfrPageInfo* P = EMFPages->Pages(FirstIndex);
    Prn->SetPrinterInfo(P->pgSize, P->pgWidth, P->pgHeight, P->pgOr, P->pgBin);
  }
  TPrinter* Prt = Printer();
  Prt->SetTitle("Corvane: " + (Title.empty() ? String("Untitled") : Title));
  Prt->BeginDoc();
  // Shared by all copies through PrintPage's reference: only the job's first sheet goes without
  // NewPage, and the second copy starts on a new one.
  bool First = true;
  // Tells whether to go on. A page not wanted counts as a success; a cancel aborts the job, after
  // which EndDoc must not be called.
  auto Print = [&](Integer I) {
    if (!Wanted(I)) return true;
    PrintPage(I, First);
    if (Terminated) {
      Prt->Abort();
      return false;
    }
    return true;
  };
  bool Going = true;
  // Two copies of three pages come out as 1 2 3 1 2 3 when collated, otherwise as 1 1 2 2 3 3.
  if (FCollate) {
    for (Integer C = 0; C < Copies && Going; ++C)
      for (Integer I = 0; I < Count && Going; ++I) Going = Print(I);
  } else {
    for (Integer I = 0; I < Count && Going; ++I)
      for (Integer C = 0; C < Copies && Going; ++C) Going = Print(I);
  }
  if (Going) Prt->EndDoc();
}

void TfrReport::PrintPage(Integer Index, bool& FirstPage) {
  TfrPageInfo* P = EMFPages->Pages(Index);
  TPrinter* Prt = Printer();
  // Another paper starts its sheet with its own layout in the same job: a
  // second job would replace the file the first one wrote.
  if (!Prn->IsEqual(P->pgSize, P->pgWidth, P->pgHeight, P->pgOr, P->pgBin))
    Prn->SetPrinterInfo(P->pgSize, P->pgWidth, P->pgHeight, P->pgOr, P->pgBin);
  // BeginDoc has already opened the first sheet. For later ones the paper is set above, before
  // NewPage, so that it applies to the sheet being opened.
  if (!FirstPage) Prt->NewPage();
  FirstPage = false;
  // Refreshes the page's metrics from the current printer, since the rectangle below is computed
  // in its pixels.
  Prn->FillPrnInfo(P->PrnInfo);
  const TfrPrnInfo& I = P->PrnInfo;
  TRect R{0, 0, 0, 0};
  if (P->UseMargins) {
    // The whole sheet, moved back by the unprintable offset because the canvas starts at the
    // printable corner: with POfx 100 and PPgw 5000 it runs from -100 to 4900.
    R = {-I.POfx, -I.POfy, I.PPgw - I.POfx, I.PPgh - I.POfy};
  } else if (HasGeometry(I)) {
    // Margins scale from page units to printer pixels: a left margin of 40 on Pgw 800 and PPgw
    // 4800 becomes 240. Right and bottom are taken off the full size.
    double W = I.PPgw, H = I.PPgh;
    const TRect& M = P->pgMargins;
    R = {frRound(M.Left * W / I.Pgw), frRound(M.Top * H / I.Pgh), frRound(W) - frRound(M.Right * W / I.Pgw),
         frRound(H) - frRound(M.Bottom * H / I.Pgh)};
  }
  P->Visible = true;
  EMFPages->Draw(Index, Prt->Canvas(), R);
  P->Visible = false;
  EMFPages->Draw(Index, Prt->Canvas(), TRect{0, 0, 0, 0});
  InternalOnProgress(Index + 1);
  // Also needed when an OnProgress handler is set, as InternalOnProgress returns early then. A
  // cancel that arrives here is seen by PrintStep right after this page.
  if (Application) Application->ProcessMessages();
}

// ===========================================================================
// Building

bool TfrReport::PrepareReport() {
  // Prepares the globals and brackets the build with OnBeginDoc and OnEndDoc. When the build
  // throws, FinalPass is still reset but OnEndDoc is not called.
  DocMode = dmPrinting;
  // Taken once, before the build, so both passes show the same date and time.
  ReportDate = Date();
  ReportTime = Time();
  CurPage = nullptr;
  CurBand = nullptr;
  MasterReport = CurReport = this;
  OnBeginDoc();
  bool Result = false;
  try {
    Result = DoPrepareReport();
  } catch (...) {
    FinalPass = false;
    throw;
  }
  FinalPass = false;
  OnEndDoc();
  return Result;
}

// Runs once for a simple report and twice for two passes. With DoublePass on it starts the first
// pass; BuildBeforeModal then turns DoublePass off and calls this again for the final one, nested
// inside the first call.
bool TfrReport::DoPrepareReport() {
  bool Result = true;
  Terminated = false;
  frAppendPage = false;
  frFirstPassDraw = false;
  FinalPass = true;
  frFirstPass = true;
  PageNo = 0;
  // In the second pass this drops the sheets of the first, which is why BuildBeforeModal counts
  // them beforehand.
  EMFPages->Clear();
  bool UseWindow = !OnProgress && ShowProgress;
  auto Build = [this] { BuildBeforeModal(); };
  if (DoublePass) {
    frFirstPassDraw = true;
    FinalPass = false;
    if (UseWindow) RunWithProgress(frLoadStr(frFirstPassText), frLoadStr(frFirstPassText) + "  1", Build);
    else BuildBeforeModal();
    return Result;
  }
  TfrProgressForm* F = UseWindow ? frProgressForm() : nullptr;
  if (F && F->Visible()) {
    // The final pass of two, inside the window of the first.
    F->FirstCaption = frLoadStr(frProcessingPage);
    // BuildBeforeModal had turned this off to get here. It is on again so that InternalOnProgress
    // adds the total, unless the first pass was cut short and its count is incomplete.
    if (!FStopInFirstPass) DoublePass = true;
    BuildBeforeModal();
  } else {
    // A single pass has no total. In the second pass the value is the first pass's count and must
    // stay.
    if (!FSecondPass) TotalPages = 0;
    if (F) {
      String First = frLoadStr(frProcessingPage);
      if (RunWithProgress(First, First + "  1", Build) == mrCancel) Result = false;
    } else {
      BuildBeforeModal();
    }
  }
  Terminated = false;
  return Result;
}

// Builds once, and after a first pass also starts the final one, while the progress window of the
// first is still open.
void TfrReport::BuildBeforeModal() {
  DoBuildReport();
  if (FinalPass) {
    TfrProgressForm* F = frProgressForm();
    // Only a build inside the open window closes it, and a result already set by Cancel is left
    // alone.
    if (!OnProgress && ShowProgress && F->Visible() && F->ModalResult() == mrNone)
      F->SetModalResult(Terminated ? mrCancel : mrOk);
    return;
  }
  // Saved here because the nested DoPrepareReport clears Terminated.
  FStopInFirstPass = Terminated;
  TotalPages = EMFPages->Count();
  DoublePass = false;
  frFirstPass = false;
  // Tells the nested calls to keep TotalPages and frStopped. It is switched back, together with
  // DoublePass, on both ways out, so the report can be prepared again with two passes.
  FSecondPass = true;
  try {
    DoPrepareReport();
  } catch (...) {
    FSecondPass = false;
    DoublePass = true;
    throw;
  }
  FSecondPass = false;
  DoublePass = true;
}

// Initialises dialog pages, then report pages, then builds the pages not skipped, once or once for
// each record of the master dataset. Finish closes everything, after an exception too.
void TfrReport::DoBuildReport() {
  CanRebuild = true;
  DocMode = dmPrinting;
  CurReport = this;
  Dictionary->ClearCache();
  ErrorFlag = false;
  ErrorStr.clear();
  bool UseMaster = FDataset && ReportType == rtMultiple;
  if (UseMaster) {
    FDataset->Init();
    FDataset->First();
  }
  // A stop in the first pass of two carries over, so the second does not begin anew.
  if (!FSecondPass) frStopped = false;
  // Cleared ahead of the InitReport calls, as the flags are read again only after them, when Built
  // is collected.
  for (Integer I = 0; I < Pages->Count(); ++I) (*Pages)[I]->Skip = false;
  auto Finish = [&] {
    // A dialog page's answers serve both passes of two.
    for (Integer I = 0; I < Pages->Count(); ++I)
      if ((*Pages)[I]->PageType != ptDialog || FinalPass) (*Pages)[I]->DoneReport();
    CurPage = nullptr;
    CurBand = nullptr;
    if (UseMaster) FDataset->Exit();
  };
  try {
    // Dialog pages come first, since frStopped can end the run here before a report page is
    // initialised.
    for (Integer I = 0; I < Pages->Count() && !frStopped; ++I) {
      TfrPage* P = (*Pages)[I];
      if (P->PageType != ptDialog) continue;
      CurPage = P;
      P->InitReport();
    }
    if (!frStopped) {
      for (Integer I = 0; I < Pages->Count(); ++I) {
        TfrPage* P = (*Pages)[I];
        if (P->PageType != ptReport) continue;
        CurPage = P;
        P->InitReport();
      }
      // The pages the loop builds: sub-report and dialog pages are skipped.
      std::vector<TfrPage*> Built;
      for (Integer I = 0; I < Pages->Count(); ++I)
        if (!(*Pages)[I]->Skip) Built.push_back((*Pages)[I]);
      // The end is tested at the bottom, so the pages are built once even without a master dataset
      // or with an empty one.
      for (;;) {
        InternalOnProgress(PageNo + 1);
        for (size_t I = 0; I < Built.size(); ++I) {
          TfrPage* P = Built[I];
          CurPage = P;
          P->CurColumn = 0;
          // A manual handler replaces FormPage for the page; numbering and appending below work
          // the same either way.
          if (OnManualBuild) OnManualBuild(P);
          else P->FormPage();
          frAppendPage = false;
          bool Last = I + 1 == Built.size();
          // The report's last sheet goes on with the next report of a
          // composite one, after the master dataset's last record.
          bool Continued = Last ? frCompositeAppend && !UseMaster : Built[I + 1]->PrintToPrevPage != 0;
          // The next page goes on with the sheet just made, so the number steps back and
          // frAppendPage says so. Otherwise PageNo becomes the count of sheets done: after three
          // it is 3.
          if (Continued) {
            --PageNo;
            frAppendPage = true;
          } else {
            PageNo = MasterReport->EMFPages->Count();
            InternalOnProgress(PageNo);
          }
          if (MasterReport->Terminated) break;
        }
        InternalOnProgress(PageNo);
        if (UseMaster) {
          FDataset->Next();
          // For a report with a master dataset the last page cannot know whether it is the end, so
          // the step back for the next report waits until Next has reached Eof.
          if (FDataset->Eof() && frCompositeAppend && !MasterReport->Terminated) {
            --PageNo;
            frAppendPage = true;
          }
        }
        if (MasterReport->Terminated || !UseMaster || FDataset->Eof()) break;
      }
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

IMPLEMENT_CLASS(TfrCompositeReport, p) {}
IMPLEMENT_CLASS(TfrDialogForm, p) {}

// Builds the reports one after the other into a single run. Only here is PageNo set to 0, so each
// report carries on the numbering of the one before; empty entries are passed over.
void TfrCompositeReport::DoBuildReport() {
  CanRebuild = true;
  PageNo = 0;
  for (size_t I = 0; I < Reports.size(); ++I) {
    TfrReport* R = Reports[I];
    if (!R) continue;
    TfrReport* Next = I + 1 < Reports.size() ? Reports[I + 1] : nullptr;
    // Set before the build because the report's last page must already know whether the next
    // report's first page continues its sheet.
    frCompositeAppend = Next && Next->Pages->Count() > 0 && (*Next->Pages)[0]->PrintToPrevPage;
    if (frFirstPass) R->OnBeginDoc();
    try {
      R->DoBuildReport();
    } catch (...) {
      frCompositeAppend = false;
      // Each report makes itself current while it builds, so the composite has to be put back,
      // here and at the end.
      CurReport = this;
      throw;
    }
    // Sent in the final pass only, so a report built twice ends once.
    if (FinalPass) R->OnEndDoc();
    frCompositeAppend = false;
    if (Terminated) break;
  }
  CurReport = this;
}

// ===========================================================================
// Showing, exporting, printers and editing prepared pages

namespace {
enum : Integer { frPreviewCaption = 53805, frInvalidPrinter = 53806, frSaveChanges = 53807, frConfirm = 53808 };
constexpr Integer frErrorCaptionText = 53763;

// Without an Application the text is dropped silently.
void ErrorBox(const String& Text) {
  if (Application) Application->MessageBox(Text, frLoadStr(frErrorCaptionText), MB_OK | MB_ICONERROR);
}
}  // namespace

// A static inside the function exists from the first call on, so filters can register from other
// static initialisers whatever their order.
std::vector<TfrExportFilterInfo>& frFilters() {
  static std::vector<TfrExportFilterInfo> F;
  return F;
}

void frRegisterExportFilter(TfrExportFilterClass FilterClass, const String& Desc, const String& Ext) {
  auto& F = frFilters();
  // The list holds at most 32 filters; further ones are ignored without an error.
  if (F.size() < 32) F.push_back({FilterClass, Desc, Ext});
}

// PrepareReport's result is not looked at: ErrorFlag and frStopped decide. After an error the
// pages already built are dropped, so none are left to show.
void TfrReport::ShowReport() {
  PrepareReport();
  if (ErrorFlag) {
    ErrorBox(ErrorStr);
    EMFPages->Clear();
  } else if (!frStopped) {
    ShowPreparedReport();
  }
}

void TfrReport::ShowPreparedReport() {
  CurReport = MasterReport = this;
  DocMode = dmPrinting;
  if (EMFPages->Count() == 0) return;
  // A preview component is used only in a running program; while designing, the report opens a
  // window of its own.
  if (auto* P = dynamic_cast<TfrPreview*>(FPreview); P && !(ComponentState().Contains(csDesigning))) {
    P->Connect(this);
    return;
  }
  auto* F = new TfrPreviewForm(nullptr);
  String S = frLoadStr(frPreviewCaption);
  F->SetCaption(Title.empty() ? S : Title + " - " + S);
  F->ShowPreview(this);
}

// Checks the class, asks through the filter's dialog, then runs the pages through it with
// CurrentFilter set. Each page is framed by OnBeginPage and OnEndPage.
void TfrReport::ExportTo(TfrExportFilterClass FilterClass, const String& FName) {
  if (!FilterClass || !FilterClass->InheritsFrom(TfrExportFilter::StaticClass()))
    throw Exception((FilterClass ? FilterClass->ClassName() : String("nil")) + " is not export filter");
  // The file is put in place only when the export ends whole: a cancelled dialog or export, or a
  // failure, leaves a file of that name as it was.
  TSafeFileStream Stream(FName);
  std::unique_ptr<TfrExportFilter> F(dynamic_cast<TfrExportFilter*>(FilterClass->NewInstance()));
  if (!F) throw Exception(FilterClass->ClassName() + " is not export filter");
  F->Stream = &Stream;
  F->FileName = FName;
  // Any answer but 1 leaves before Commit, and nothing has been changed globally yet.
  if (F->ShowModal() != 1) return;
  // A plain pointer to an object that dies with this call, so it is reset on the normal way out
  // and on the exception's.
  CurrentFilter = F.get();
  auto Export = [&] {
    if (Application) Application->ProcessMessages();
    for (Integer I = 0; I < EMFPages->Count(); ++I) {
      F->OnBeginPage();
      EMFPages->ExportData(I);
      InternalOnProgress(I + 1);
      if (Application) Application->ProcessMessages();
      F->OnEndPage();
      if (Terminated) break;
    }
    // Runs after a cancel too; whether the file is kept is decided later, by Commit.
    F->OnEndDoc();
  };
  try {
    F->OnBeginDoc();
    CurReport = MasterReport = this;
    TotalPages = EMFPages->Count();
    Terminated = false;
    if (!OnProgress && ShowProgress) {
      String First = frLoadStr(frProcessingPage);
      RunWithProgress(First, First + "  1", Export);
    }
    else Export();
  } catch (...) {
    CurrentFilter = nullptr;
    Terminated = false;
    throw;
  }
  // Read before Terminated is cleared, since the decision to commit depends on it.
  const bool Cancelled = Terminated;
  CurrentFilter = nullptr;
  Terminated = false;
  if (!Cancelled) Stream.Commit();
}

// Switches the printer and has each page's paper accepted anew by it. If that throws, the user is
// told, the old printer is tried again and the result is false.
bool TfrReport::ChangePrinter(Integer OldIndex, Integer NewIndex) {
  auto PaperAgain = [this] {
    for (Integer I = 0; I < Pages->Count(); ++I) {
      TfrPage* P = (*Pages)[I];
      P->ChangePaper(P->pgSize, P->pgWidth, P->pgHeight, P->pgBin, P->pgOr);
    }
  };
  try {
    Prn->SetPrinterIndex(NewIndex);
    Prn->PaperSize = -1;
    PaperAgain();
  } catch (const std::exception&) {
    ErrorBox(frLoadStr(frInvalidPrinter));
    try {
      Prn->SetPrinterIndex(OldIndex);
      Prn->PaperSize = -1;
      PaperAgain();
    } catch (const std::exception&) {
      // The old printer had the pages' paper before: nothing more to do.
    }
    return false;
  }
  return true;
}

// Lends one prepared page to the report as its only design page, runs a designer on it and then
// restores the real definition from memory.
void TfrReport::EditPreparedReport(Integer Index) {
  if (!frDesignerClass || Index < 0 || Index >= EMFPages->Count()) return;
  TCursor OldCursor = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  TfrReportDesigner* Remembered = frDesigner;
  std::unique_ptr<TfrReportDesigner> D;
  TMemoryStream Definition;
  TfrPageInfo* P = EMFPages->Pages(Index);
  try {
    D.reset(TfrReportDesigner::CreateDesigner(frDesignerClass, false));
    // The definition must be saved before Clear, which frees its pages.
    SaveToStream(&Definition);
    Pages->Clear();
    EMFPages->PageToObjects(Index);
    Pages->Insert(0, P->Page);
    CurReport = this;
  } catch (...) {
    // The borrowed page is taken out so that it is not freed with the list while EMFPages still
    // uses it.
    if (Pages->Count() == 1 && (*Pages)[0] == P->Page) Pages->Extract(0);
    if (Screen) Screen->SetCursor(OldCursor);
    throw;
  }
  if (Screen) Screen->SetCursor(OldCursor);
  frDesigner = D.get();
  // The order matters: first the borrowed page leaves, then the definition is loaded over the
  // list, and the designer goes before frDesigner returns to its former value.
  auto Restore = [&] {
    // The page belongs to the prepared pages: out of the list without freeing.
    if (Pages->Count() > 0 && (*Pages)[0] == P->Page) Pages->Extract(0);
    // Saving left the position at the end of the stream; loading has to start at the beginning.
    Definition.SetPosition(0);
    LoadFromStream(&Definition);
    D.reset();
    frDesigner = Remembered;
  };
  try {
    D->ShowModal();
    // The changes are written back before Restore, while the page is still in the list. Without an
    // Application no question can be asked, and they are dropped.
    if (D->GetModified() && Application &&
        Application->MessageBox(frLoadStr(frSaveChanges) + "?", frLoadStr(frConfirm), MB_YESNO | MB_ICONQUESTION) ==
            IDYES)
      EMFPages->ObjectsToPage(Index);
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
}
