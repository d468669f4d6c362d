// Page building: a report page prepared for a build (run-time copies of its
// objects on run-time bands), the loop over its data that decides which band
// prints when, and the changes of page and column.
#include <algorithm>
#include <memory>

#include "platform/SysUtils.h"
#include "report/FR_Class.h"
#include "report/FR_DBSet.h"
#include "report/FR_DSet.h"
#include "report/FR_progr.h"

namespace {
// What one page leaves to the next: where it ended, its bottom limit and
// whether its page footer printed.
Integer GPrevY = 0, GPrevBottomY = 0;
bool GWasPF = false;

bool InRange(Integer V, Integer Lo, Integer Hi) { return V >= Lo && V <= Hi; }

// The three levels of data with their headers and footers.
struct TLevel {
  Integer Header, Data, Footer;
};
// Indexed by level number less one, so Levels[0] is the master level. The order is also the
// nesting that the page loop follows.
constexpr TLevel Levels[] = {{btMasterHeader, btMasterData, btMasterFooter},
                             {btDetailHeader, btDetailData, btDetailFooter},
                             {btSubDetailHeader, btSubDetailData, btSubDetailFooter}};

// Replaces a script in place with its prepared form. It is called on the run-time copies, and an
// empty script is left as it is.
void Compile(TStrings* Script) {
  if (Script->Count() == 0) return;
  TfrInterpretator Interp;
  TStringList Out, Err;
  Interp.PrepareScript(Script, &Out, &Err);
  Script->Assign(&Out);
}

// The page's script; an error in it stops the build with its text.
bool RunPageScript(TStrings* Script) {
  if (Script->Count() == 0) return true;
  TInterpretator Interp;
  // The prepared text goes to a local list, so the page keeps its source and can prepare it again
  // on a later run.
  TStringList Compiled, Err;
  Interp.PrepareScript(Script, &Compiled, &Err);
  try {
    Interp.DoScript(&Compiled);
  } catch (const Exception& E) {
    frSetCalcError(nullptr, nullptr, E.Message());
    return false;
  }
  return true;
}

// Counts on the cross band types being declared side by side, from btCrossHeader to btCrossFooter.
bool IsCrossType(Integer T) { return T >= btCrossHeader && T <= btCrossFooter; }

// Fills a run-time band from its view (the run-time copy of Design), and
// links both views to the band.
void FillBand(TfrBand* B, TfrBandView* BV, TfrView* Design) {
  B->Memo->Assign(BV->Memo.get());
  B->Script->Assign(BV->Script.get());
  B->x = BV->x;
  B->dx = BV->dx;
  B->y = B->DesignY = BV->y;
  B->dy = BV->dy;
  B->View = BV;
  // The design view outlives the band, so this link has to be cleared before the band is deleted;
  // DoneReport does that.
  BV->Parent = Design->Parent = B;
  B->Flags = BV->Flags;
  B->Stretched = BV->Flags & flStretched;
  B->PrintIfSubsetEmpty = BV->Flags & flBandPrintIfSubsetEmpty;
  B->NewPageAfter = BV->Flags & flBandNewPageAfter;
  B->Breaked = BV->Flags & flBandBreaked;
  B->PrintChildIfInvisible = BV->Flags & flBandPrintChildIfInvisible;
  B->Visible = BV->Visible;
  B->Name = BV->Name;
  B->CurColumn = 1;
  B->SetDataSource(BV->FormatStr);
}
}  // namespace

// The lowest Y that bands may fill once room is kept for a printable page footer. With a limit of
// 1000 and a footer 60 high it gives 940.
Integer TfrPage::BuildBottomLimit() const {
  TfrBand* PF = Bands[btPageFooter];
  return BottomLimit() - (PF && PF->Printable() ? PF->dy : 0);
}

// Returns the first run-time object of that name, ignoring case, or null when there is none.
TfrView* TfrPage::FindRTObject(const String& AName) const {
  for (TfrView* V : RTObjects)
    if (SameText(V->Name, AName)) return V;
  return nullptr;
}

// Prepares the page in steps that depend on each other: copies of the objects, cross bands, row
// bands, then the links between bands, which need the sorted chains and design positions. A dialog
// page takes none of these steps; it is marked Skip and shown through InitDialog.
void TfrPage::InitReport() {
  if (PageType == ptDialog) {
    Skip = true;
    // The final pass of two keeps what the dialog was answered in the first.
    if (!Initialised) InitDialog();
    return;
  }
  DoneReport();
  // Each band type gets a band even when the design has none. Later code can then read Bands[T]
  // without a null test and tell an absent band by its empty View.
  for (Integer T = 0; T < frBandTypeCount; ++T) AllBands.push_back(Bands[T] = new TfrBand(T, this));

  // Run-time copies of the design objects: RTObjects[K] copies Objects[K].
  std::vector<bool> Placed;
  for (TfrView* V : Objects) {
    TfrView* T = frCreateObject(V->Typ, V->ClassName());
    T->Assign(V);
    T->Parent = nullptr;
    RTObjects.push_back(T);
    // Band views count as placed from the start, so they are never attached to another band as
    // objects.
    Placed.push_back(T->Typ == gtBand);
    if (T->Flags & flWantHook) HookObjects.push_back(T);
    Compile(T->Script.get());
    if (T->Typ == gtSubReport && CurReport) {
      // The page a sub-report view shows is marked Skip; an index outside the page list is
      // ignored.
      Integer P = static_cast<TfrSubReportView*>(T)->SubPage;
      if (P >= 0 && P < CurReport->Pages->Count()) (*CurReport->Pages)[P]->Skip = true;
    }
  }

  // Cross bands: what lies across one of them is its cell, and stays to be
  // listed in the band it lies in too.
  for (Integer Typ = btCrossHeader; Typ <= btCrossFooter; ++Typ)
    for (size_t K = 0; K < RTObjects.size(); ++K) {
      TfrView* V = RTObjects[K];
      if (V->Typ != gtBand || static_cast<TfrBandView*>(V)->BandType() != Typ) continue;
      TfrBand* B = Bands[Typ];
      FillBand(B, static_cast<TfrBandView*>(V), Objects[K]);
      for (size_t I = 0; I < RTObjects.size(); ++I) {
        TfrView* O = RTObjects[I];
        // The object must lie within the band's width. With a band at x 100, 50 wide, an object at
        // 110 and 30 wide ends at 140 and is taken, its x becoming 10. Placed stays false on
        // purpose, so a row band can list the same object later and make its y relative too. The
        // Parent test gives an object to the first cross band that takes it.
        if (Placed[I] || O->Parent || O->x < B->x || O->x + O->dx > B->x + B->dx) continue;
        O->Parent = B;
        O->x -= B->x;
        B->Objects.push_back(O);
      }
      // One view for each cross type is used; later ones of the same type are passed over.
      break;
    }

  // Bands, type after type, their objects attached by top (ends inclusive).
  for (Integer Typ = 0; Typ <= btChild; ++Typ) {
    if (IsCrossType(Typ)) continue;
    std::vector<TfrBand*> Chain;
    for (size_t K = 0; K < RTObjects.size(); ++K) {
      TfrView* V = RTObjects[K];
      if (V->Typ != gtBand) continue;
      auto* BV = static_cast<TfrBandView*>(V);
      if (BV->BandType() != Typ) continue;
      // The first view of a type takes the band made above, and further ones get new bands. New
      // bands also go into AllBands, the list DoneReport deletes from.
      TfrBand* B = Chain.empty() ? Bands[Typ] : new TfrBand(Typ, this);
      if (!Chain.empty()) AllBands.push_back(B);
      Chain.push_back(B);
      FillBand(B, BV, Objects[K]);
      Integer Top = BV->y, Bottom = BV->y + BV->dy;
      auto Attach = [&](auto Wanted) {
        for (size_t I = 0; I < RTObjects.size(); ++I) {
          TfrView* O = RTObjects[I];
          // Placed has to be tested because y turns relative once an object is attached, and a
          // second band would compare that against page positions. As both ends count, a band at y
          // 40 and 40 high takes an object at y 80, and a band below starting at 80 finds it gone.
          if (Placed[I] || !Wanted(O) || !InRange(O->y, Top, Bottom)) continue;
          if (!O->Parent) O->Parent = B;
          O->y -= Top;
          Placed[I] = true;
          B->Objects.push_back(O);
        }
      };
      // Three passes fix the order in the band's list: plain objects, then cells of cross bands,
      // then sub-reports.
      Attach([](TfrView* O) { return !O->Parent && O->Typ != gtSubReport; });
      Attach([](TfrView* O) { return O->Parent && O->Typ != gtSubReport; });
      Attach([](TfrView* O) { return O->Typ == gtSubReport; });
    }
    // Sorted by top; equal tops keep their order.
    std::stable_sort(Chain.begin(), Chain.end(), [](TfrBand* A, TfrBand* B) { return A->y < B->y; });
    for (size_t I = 0; I < Chain.size(); ++I) {
      Chain[I]->Prev = I > 0 ? Chain[I - 1] : nullptr;
      Chain[I]->Next = I + 1 < Chain.size() ? Chain[I + 1] : nullptr;
    }
    if (!Chain.empty()) {
      // After sorting, the head of the chain is the topmost band, which need not be the one made
      // first for this type.
      Bands[Typ] = Chain.front();
      Bands[Typ]->LastBand = Chain.back();
    }
  }
  // Whatever lies in no band prints with the page, at its own place.
  for (size_t I = 0; I < RTObjects.size(); ++I)
    if (!Placed[I] && !RTObjects[I]->Parent) {
      RTObjects[I]->Parent = Bands[btNone];
      Bands[btNone]->Objects.push_back(RTObjects[I]);
    }
  for (TfrBand* B : AllBands) {
    // Sub-report views print after everything else of their band.
    std::stable_partition(B->Objects.begin(), B->Objects.end(), [](TfrView* O) { return O->Typ != gtSubReport; });
    for (size_t I = 0; I < B->Objects.size(); ++I) {
      TfrView* O = B->Objects[I];
      if (O->Typ == gtSubReport && B->SubIndex < 0) B->SubIndex = Integer(I);
      // A listed object whose parent is a cross band is a cell, so this row band has to be printed
      // across the columns.
      if (O->Parent && O->Parent != B && IsCrossType(O->Parent->Typ) && !IsCrossType(B->Typ)) B->HasCross = true;
    }
  }

  // Headers and footers of each level find their data bands.
  for (const TLevel& L : Levels) {
    for (TfrBand* H = Bands[L.Header]; H && H->View; H = H->Next)
      for (TfrBand* D = Bands[L.Data]; D && D->View; D = D->Next)
        if (D->y >= H->y + H->dy) {
          // A header looks at the first data band that starts at or below its bottom edge. If
          // another header already has that band, this one stays unpaired and does not try the
          // next.
          if (!D->HeaderBand) {
            D->HeaderBand = H;
            H->DataBand = D;
          }
          break;
        }
    for (TfrBand* F = Bands[L.Footer]; F && F->View; F = F->Next) {
      TfrBand* Found = nullptr;
      // The search runs on to the last data band that ends at or above the footer. With data bands
      // ending at 100 and 200 and a footer at 220, the second one gets it, unless an earlier
      // footer has claimed it.
      for (TfrBand* D = Bands[L.Data]; D && D->View; D = D->Next)
        if (D->y + D->dy <= F->y) Found = D;
      if (Found && !Found->FooterBand) {
        Found->FooterBand = F;
        F->DataBand = Found;
      }
    }
  }
  // Group headers and footers pair from the inside out.
  TfrBand* GH = Bands[btGroupHeader]->View ? Bands[btGroupHeader]->LastBand : nullptr;
  TfrBand* GF = Bands[btGroupFooter]->View ? Bands[btGroupFooter] : nullptr;
  // Headers are walked from the last and footers from the first: headers H1, H2 and footers F1, F2
  // pair as H2 with F1 and H1 with F2. Headers left over have no footer.
  for (; GH && GF; GH = GH->Prev, GF = GF->Next) GH->FooterBand = GF;

  // The cross data band may name the dataset of the columns per row band:
  // "band=dataset" pairs between ";".
  TfrBand* CD = Bands[btCrossData];
  const String CrossSource = CD->View ? CD->View->FormatStr : String();
  // Without ";" or "=" the text is not a list of pairs, and this block is passed over.
  if (CD->Printable() && (CrossSource.find(';') != String::npos || CrossSource.find('=') != String::npos)) {
    size_t From = 0;
    while (From < CrossSource.size()) {
      size_t End = CrossSource.find(';', From);
      if (End == String::npos) End = CrossSource.size();
      String Pair = CrossSource.substr(From, End - From);
      From = End + 1;
      size_t Eq = Pair.find('=');
      if (Eq == String::npos) continue;
      String BandName = Trim(Pair.substr(0, Eq)), DSName = Trim(Pair.substr(Eq + 1));
      for (TfrBand* B : AllBands) {
        if (B->Typ < btMasterHeader || B->Typ > btGroupFooter || !B->View || !SameText(B->Name, BandName)) continue;
        // Only a virtual dataset belongs to the band and is deleted here; others are just let go.
        // Clearing both fields lets a later pair for the same band start afresh.
        if (B->IsVirtualCDS) delete B->CrossDataSet;
        B->CrossDataSet = nullptr;
        B->IsVirtualCDS = false;
        if (!DSName.empty()) {
          String Name = CurReport ? CurReport->Dictionary->GetRealDataSourceName(DSName) : DSName;
          try {
            B->CrossDataSet = frGetDataSet(CurReport ? CurReport->Owner() : nullptr, Name, B->IsVirtualCDS);
          } catch (const Exception&) {
            // A name that is no dataset leaves the band on the cross band's own.
            B->CrossDataSet = nullptr;
          }
        }
      }
    }
  }

  // Child bands by name.
  std::vector<TfrBand*> All;
  for (Integer T = 0; T < frBandTypeCount; ++T)
    for (TfrBand* B = Bands[T]; B; B = B->Next) All.push_back(B);
  for (TfrBand* B : All)
    if (B->View && !B->View->ChildBand.empty())
      for (TfrBand* C : All)
        if (C != B && C->View && SameText(C->Name, B->View->ChildBand)) {
          // The first band of that name wins, whatever its type, and a band cannot be its own
          // child.
          B->ChildBand = C;
          break;
        }

  // No columns count as one; the design keeps what it says.
  RunColumns = ColCount == 0 ? 1 : ColCount;
  // The gaps come off before dividing: 700 wide with 3 columns and gaps of 20 gives (700 - 40) / 3
  // = 220.
  ColWidth = (RightEdge() - LeftEdge() - (RunColumns - 1) * ColGap) / RunColumns;

  // Data-field references, for objects showing blobs.
  for (TfrView* V : RTObjects) {
    V->DataField.clear();
    String S = V->Memo->Text();
    while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
    if (S.size() <= 2 || S[0] != '[') continue;
    auto Close = S.rfind(']');
    if (Close == String::npos || Close < 1) continue;
    // Takes what stands between the opening bracket and the last closing one, so "[Orders.Photo]"
    // gives "Orders.Photo". If that names a variable, the variable's value is used as the field
    // name instead.
    String Inner = S.substr(1, Close - 1);
    if (CurReport && CurReport->Dictionary->IsVariable(Inner)) {
      Integer I = CurReport->Dictionary->Variables.IndexOf(Inner);
      if (I >= 0) Inner = VarToStr(CurReport->Dictionary->Variables.GetValue(I));
    }
    TDataSet* DS = nullptr;
    String Field;
    if (CurReport && frGetDataSetAndField(CurReport->Owner(), Inner, DS, Field)) V->DataField = Field;
  }

  // Totals: each data band against the bands that show them.
  struct TShow {
    Integer Data;
    std::vector<Integer> Shown;
  } Shows[] = {{btMasterData, {btPageFooter, btMasterFooter, btGroupFooter, btReportSummary}},
               {btDetailData, {btPageFooter, btMasterFooter, btDetailFooter, btGroupFooter, btReportSummary}},
               {btSubDetailData,
                {btPageFooter, btMasterFooter, btDetailFooter, btSubDetailFooter, btGroupFooter, btReportSummary}}};
  for (const TShow& S : Shows)
    for (TfrBand* D = Bands[S.Data]; D && D->DataSet; D = D->Next)
      for (Integer T : S.Shown)
        for (TfrBand* B = Bands[T]; B && B->View; B = B->Next)
          for (TfrBand* C = B; C; C = C->ChildBand) {
            // The children of a footer or summary are registered as well, so totals placed in them
            // are computed too.
            frRegisterAggregates(D, C);
            if (C->ChildBand == B) break;
          }
  // The cross footer totals what the cross data band's columns hold.
  if (CD->Printable() && Bands[btCrossFooter]->Printable()) frRegisterAggregates(CD, Bands[btCrossFooter]);
  CurPos = 1;
  CrossColumn = 1;
}

// Builds the dialog from run-time copies, runs the page script and shows the form modally if it
// has visual controls. The form stays alive afterwards, so its answers can still be read until
// DoneReport frees it.
void TfrPage::InitDialog() {
  DoneReport();
  auto* F = new TfrDialogForm(nullptr);
  DialogForm = F;
  bool Visual = false;
  for (TfrView* V : Objects) {
    TfrView* T = frCreateObject(V->Typ, V->ClassName());
    if (!T) continue;
    RTObjects.push_back(T);
    // A non-visual component is made anew under its name only.
    if (dynamic_cast<TfrNonVisualControl*>(T)) {
      T->Name = V->Name;
      continue;
    }
    T->Assign(V);
    if (auto* C = dynamic_cast<TfrControl*>(T); C && C->Control) {
      C->PlaceControl(F);
      Visual = true;
    }
  }
  // Set before the script runs, so a script error or a cancelled dialog does not make the next
  // InitReport build the dialog again.
  Initialised = true;
  if (!Visual) {
    RunPageScript(Script.get());
    return;
  }
  TfrReport* R = MasterReport ? MasterReport : CurReport;
  TfrProgressForm* Progress = R && R->ShowProgress && !R->OnProgress ? frProgressForm() : nullptr;
  bool Hidden = Progress && Progress->Visible();
  if (Hidden) Progress->Hide();
  F->SetBorderStyle(bsDialog);
  F->SetCaption(Caption);
  F->SetColor(Color);
  F->SetBounds(FormRect.Left, FormRect.Top, FormRect.Width(), FormRect.Height());
  if (Position == 1) F->SetPosition(poScreenCenter);
  // Brings the hidden progress window back on both ways out below, including the early return
  // after a script error.
  struct TShowAgain {
    TfrProgressForm* P;
    ~TShowAgain() {
      if (P) P->Show();
    }
  } ShowAgain{Hidden ? Progress : nullptr};
  if (!RunPageScript(Script.get())) return;
  if (F->ShowModal() == mrCancel) frStopped = true;
}

// Frees what a build made and puts the page back to its starting state. Both init methods call it
// first. A repeated call finds empty lists and a null form, so there is nothing left to free.
void TfrPage::DoneReport() {
  // No band view keeps a link to a band freed here.
  for (TfrView* V : Objects)
    if (V->Typ == gtBand) V->Parent = nullptr;
  for (TfrBand*& B : Bands) B = nullptr;
  for (TfrBand* B : AllBands) delete B;
  AllBands.clear();
  // The copies first: a control they free leaves the form it lies on.
  for (TfrView* V : RTObjects) delete V;
  RTObjects.clear();
  HookObjects.clear();
  delete DialogForm;
  DialogForm = nullptr;
  Initialised = false;
  LastBand = nullptr;
  RecList.clear();
  PlayFrom = 0;
  PendingBand = nullptr;
  Mode = pmNormal;
}

// The one gate for printing a band. While a list is built, the band is only recorded for
// PlayRecList; otherwise it is drawn at once.
void TfrPage::ShowBand(TfrBand* Band) {
  if (!Band || !Band->Printable()) return;
  if (Mode == pmBuildList) RecList.push_back({Band, raShow});
  else Band->Draw();
}

void TfrPage::AddRecord(TfrBand* Band, TRecordAction Action) {
  if (Mode == pmBuildList) RecList.push_back({Band, Action});
}

// Replays the recorded steps, moving the datasets as the loop did. It returns true when a band
// could not be finished, leaving PlayFrom on that record so the next call resumes there. False
// means the list is at its end or the report was terminated.
bool TfrPage::PlayRecList() {
  while (PlayFrom < RecList.size()) {
    if (MasterReport && MasterReport->Terminated) return false;
    const TRecord R = RecList[PlayFrom];
    TfrDataset* D = R.Band->DataSet;
    switch (R.Action) {
      case raShow:
        if (TfrBand* P = PendingBand) {
          // The band printed before this page filled; its sub-reports go on.
          if (P->DoSubReports()) return true;
          PendingBand = nullptr;
        } else if (R.Band->Draw()) {
          return true;
        }
        break;
      case raFirst:
        if (D) D->First();
        R.Band->Positions[0] = 1;
        break;
      case raNext:
        if (D) D->Next();
        ++CurPos;
        ++R.Band->Positions[0];
        ++R.Band->Positions[1];
        break;
      // raPrior and raStep move the dataset without touching the counters: they are the step back
      // and forth around group footers, and raNext has already counted the record.
      case raPrior:
        if (D) D->Prior();
        break;
      case raStep:
        if (D) D->Next();
        break;
    }
    ++PlayFrom;
  }
  return false;
}

// Shows the first band of that name. It goes through ShowBand, so during list building the band is
// recorded like the others.
void TfrPage::ShowBandByName(const String& AName) {
  for (Integer T = 0; T < frBandTypeCount; ++T)
    for (TfrBand* B = Bands[T]; B; B = B->Next)
      if (B->View && SameText(B->Name, AName)) {
        ShowBand(B);
        return;
      }
}

// Closes the current page and opens the next. Outside normal mode it does nothing, so the loop may
// call it freely while a list is built.
void TfrPage::NewPage() {
  TfrReport* M = MasterReport;
  if (Mode != pmNormal) return;
  // PageNo counts from zero: when page 0 ends, the page about to start is number 2.
  if (CurReport) CurReport->InternalOnProgress(PageNo + 2);
  ShowBand(Bands[btColumnFooter]);
  CurColumn = 0;
  XAdjust = LeftEdge();
  TfrBand* PF = Bands[btPageFooter];
  if (PageNo == 0 && !(PF->Flags & flBandOnFirstPage)) {
    // The footer is not wanted on the first page, so jumping to the page count passes over the
    // loop that prints footers.
    PageNo = M->EMFPages->Count();
  } else {
    // Usually one turn: with PageNo 3 and 4 pages it closes page 3. If more pages were added
    // meanwhile, each gets its footer in turn.
    while (PageNo < M->EMFPages->Count()) {
      // When this page was appended to one whose footer had already printed, a second footer must
      // not go on it.
      if (!(frAppendPage && GWasPF)) {
        if (CurReport) CurReport->OnEndPage(PageNo);
        if (M != CurReport) M->OnEndPage(PageNo);
        ShowBand(PF);
      }
      ++PageNo;
    }
  }
  PageNo = M->EMFPages->Count();
  CurBottomY = BuildBottomLimit();
  M->EMFPages->Add(this);
  frAppendPage = false;
  ShowBand(Bands[btOverlay]);
  // Set after the overlay, so the page's bands start at the top wherever the overlay left CurY.
  CurY = TopEdge();
  ShowBand(Bands[btPageHeader]);
  // Columns start below the page header, or where a column header says.
  ColPos = CurY;
  ShowBand(Bands[btColumnHeader]);
}

// Moves to the next column, or to a new page after the last one. CurColumn counts from zero: with
// 3 columns, 0 and 1 move on and 2 calls NewPage.
void TfrPage::NewColumn(TfrBand* Band) {
  if (CurColumn < RunColumns - 1) {
    ShowBand(Bands[btColumnFooter]);
    ++CurColumn;
    XAdjust += ColWidth + ColGap;
    CurY = ColPos;
    ShowBand(Bands[btColumnHeader]);
  } else {
    NewPage();
  }
  // Headers marked to repeat come again on the new page or column.
  for (TfrBand* G = Bands[btGroupHeader]; G && G->View && G != Band; G = G->Next)
    if (G->Flags & flBandRepeatHeader) {
      // DisableInit is raised just around the repeat, because the group is still running and its
      // next ordinary header must find the flag down. The loop stops at Band, as that header and
      // those inside it have yet to print.
      G->DisableInit = true;
      ShowBand(G);
      G->DisableInit = false;
    }
  if (Band && Band->IsDataBand() && Band->HeaderBand && (Band->HeaderBand->Flags & flBandRepeatHeader)) {
    Band->HeaderBand->DisableInit = true;
    ShowBand(Band->HeaderBand);
    Band->HeaderBand->DisableInit = false;
  }
}

// ------------------------------------------------------------------ the loop

namespace {
// Walks the data levels by recursion. Headers and data bands wait in Pending until the deepest
// level has a record, so a master whose details are empty can still be dropped before it prints.
class TPageBuilder {
public:
  explicit TPageBuilder(TfrPage* P) : Page(P) {}
  void Run();

private:
  void DoLoop(Integer Level);
  void ShowStack();
  // A list only shows its group headers later: their values are kept now,
  // while the dataset stands where the headers will print.
  bool RememberGroups(TfrBand* From);
  TfrPage* Page;
  // Reads Page, so it must stay declared after it: members are set in the order of declaration.
  const bool Listed = Page->Mode == TfrPage::pmBuildList;
  std::vector<TfrBand*> Pending;
  Integer MaxLevel = 0;
  bool HasGroups = false;
};

void TPageBuilder::ShowStack() {
  std::vector<TfrBand*> Bands;
  // Pending is emptied before printing starts; DoLoop takes an empty stack to mean that the
  // waiting bands have been shown.
  Bands.swap(Pending);
  for (TfrBand* B : Bands) Page->ShowBand(B);
}

bool TPageBuilder::RememberGroups(TfrBand* From) {
  if (!Listed) return true;
  for (TfrBand* G = From; G; G = G->Next) {
    if (G->GroupCondition.empty()) continue;
    try {
      G->LastGroupValue = frParser.CalcPostfix(G->GroupCondition);
    } catch (const Exception& E) {
      frSetCalcError(G->View, G, E.Message());
      return false;
    }
  }
  return true;
}

void TPageBuilder::DoLoop(Integer Level) {
  TfrReport* M = MasterReport;
  const TLevel& L = Levels[Level - 1];
  for (TfrBand* B = Page->Bands[L.Data]; B && B->DataSet && !M->Terminated; B = B->Next) {
    TfrDataset* D = B->DataSet;
    D->First();
    if (Listed) Page->AddRecord(B, TfrPage::raFirst);
    else B->Positions[0] = 1;
    for (TfrBand* G = Page->Bands[btGroupHeader]; G; G = G->Next) G->Positions[0] = G->Positions[1] = 0;
    // An empty dataset prints neither header nor footer of this band, and the loop goes on to the
    // next band of the level.
    if (D->Eof()) continue;
    if (B->HeaderBand) Pending.push_back(B->HeaderBand);
    if (Level == 1 && HasGroups) {
      for (TfrBand* G = Page->Bands[btGroupHeader]; G; G = G->Next) {
        Page->ShowBand(G);
        ++G->Positions[0];
        ++G->Positions[1];
      }
      if (!RememberGroups(Page->Bands[btGroupHeader])) return;
    }
    if (B->FooterBand) B->FooterBand->InitValues();
    while (!D->Eof() && !M->Terminated) {
      if (Application) Application->ProcessMessages();
      Pending.push_back(B);
      bool Counted = true;
      if (Level < MaxLevel) {
        DoLoop(Level + 1);
        // Whatever still waits here found no inner record. PrintIfSubsetEmpty prints it anyway;
        // otherwise just this data band is taken off, and its header keeps waiting for a later
        // record.
        if (!Pending.empty()) {
          if (B->PrintIfSubsetEmpty) {
            ShowStack();
          } else {
            Pending.pop_back();
            Counted = false;
          }
        }
      } else {
        ShowStack();
      }
      // The report may have been terminated inside the inner loop, so the dataset is not moved any
      // further.
      if (M->Terminated) break;
      D->Next();
      Page->AddRecord(B, TfrPage::raNext);
      if (Level == 1 && HasGroups) {
        // Groups are tested from the outermost in. The first that changed ends itself and all
        // inside it, hence the break. At the end of the data the outermost one ends, which closes
        // them all.
        for (TfrBand* G = Page->Bands[btGroupHeader]; G; G = G->Next) {
          bool Ended = D->Eof();
          if (!Ended) {
            Variant Now;
            try {
              Now = frParser.CalcPostfix(G->GroupCondition);
            } catch (const Exception& E) {
              frSetCalcError(G->View, G, E.Message());
              return;
            }
            // Values are compared as text, and nullness separately, because a null and an empty
            // string can give the same text.
            if (VarToStr(Now) == VarToStr(G->LastGroupValue) && VarIsNull(Now) == VarIsNull(G->LastGroupValue))
              continue;
          }
          if (!Ended) {
            // The dataset already stands on the next group's first record. It goes back one so
            // that the footers see the last record of the group they close.
            D->Prior();
            Page->AddRecord(B, TfrPage::raPrior);
          }
          // Inner footers come first: if the outer of two groups changes, the inner footer prints,
          // then the outer one, and after it the outer and inner headers.
          for (TfrBand* I = Page->Bands[btGroupHeader]->LastBand; I && I != G; I = I->Prev) {
            Page->ShowBand(I->FooterBand);
            I->Positions[0] = 0;
          }
          Page->ShowBand(G->FooterBand);
          if (!Ended) {
            D->Next();
            Page->AddRecord(B, TfrPage::raStep);
            if (G->NewPageAfter) Page->NewPage();
            for (TfrBand* I = G; I; I = I->Next) {
              Page->ShowBand(I);
              ++I->Positions[0];
              ++I->Positions[1];
            }
            if (!RememberGroups(G)) return;
            // The count below raises this to 1, so the first record of the new group is number 1
            // again.
            B->Positions[0] = 0;
          }
          break;
        }
      }
      // In a list these counters are left alone, since PlayRecList raises them when it replays
      // raNext.
      if (Counted && !Listed) {
        ++Page->CurPos;
        ++B->Positions[0];
        ++B->Positions[1];
        // The end test keeps a page break from following the last record.
        if (!D->Eof() && B->NewPageAfter) Page->NewPage();
      }
    }
    if (Pending.empty()) Page->ShowBand(B->FooterBand);
    else Pending.pop_back();
  }
}

// Finds the deepest level with a printable data band and runs the loop from the master level. With
// no such level no data prints, but FormPage still prints its other bands.
void TPageBuilder::Run() {
  for (Integer Level = 1; Level <= 3; ++Level)
    if (Page->Bands[Levels[Level - 1].Data]->Printable()) MaxLevel = Level;
  HasGroups = Page->Bands[btGroupHeader]->Printable();
  if (MaxLevel > 0) DoLoop(1);
}
}  // namespace

// In normal mode prints the whole page: title, headers, data, summary and footer. In the other
// modes it just runs the data loop, which in pmBuildList fills RecList.
void TfrPage::FormPage() {
  TfrReport* M = MasterReport;
  const bool Normal = Mode == pmNormal;
  if (Normal) {
    if (!RunPageScript(Script.get())) return;
    // The page before ended at its very limit, so there is no room to append and this page starts
    // on a new sheet.
    if (frAppendPage && GPrevY == GPrevBottomY) {
      frAppendPage = false;
      GWasPF = false;
      PageNo = M->EMFPages->Count();
    }
    // Appending below a page whose footer has printed keeps that page's limit, since the footer's
    // room is already taken. In the other cases this page's own limit holds.
    CurBottomY = frAppendPage && GWasPF ? GPrevBottomY : BuildBottomLimit();
    CurColumn = 0;
    XAdjust = LeftEdge();
    if (!frAppendPage) {
      M->EMFPages->Add(this);
      CurY = TopEdge();
      ShowBand(Bands[btOverlay]);
      ShowBand(Bands[btNone]);
    } else {
      CurY = GPrevY;
    }
    Integer Pages = M->EMFPages->Count();
    ShowBand(Bands[btReportTitle]);
    // If the title ran over to another page, NewPage has already printed the headers there and set
    // ColPos; doing it again would double them.
    if (M->EMFPages->Count() == Pages) {
      TfrBand* PH = Bands[btPageHeader];
      if (PH->Printable() && (PH->Flags & flBandOnFirstPage)) ShowBand(PH);
      ColPos = CurY;
      ShowBand(Bands[btColumnHeader]);
    }
  }
  TPageBuilder(this).Run();
  if (Normal) {
    ShowBand(Bands[btColumnFooter]);
    ShowBand(Bands[btReportSummary]);
    GPrevY = CurY;
    GPrevBottomY = CurBottomY;
    // Columns filled in part leave no clean space below, so the page is marked full and the next
    // one cannot be appended to it.
    if (CurColumn > 0) GPrevY = GPrevBottomY;
    CurColumn = 0;
    XAdjust = LeftEdge();
    GWasPF = false;
    TfrBand* PF = Bands[btPageFooter];
    // A page footer for the first page alone prints here when the report has a single page so far;
    // flBandOnLastPage prints it on any page count.
    if ((M->EMFPages->Count() == 1 && (PF->Flags & flBandOnFirstPage)) || (PF->Flags & flBandOnLastPage)) {
      Word Saved = PF->Flags;
      // The first-page flag is lent for this one call and then restored, because NewPage reads the
      // same flag later.
      PF->Flags |= flBandOnFirstPage;
      ShowBand(PF);
      PF->Flags = Saved;
      GWasPF = PF->Printable();
    }
    ++PageNo;
  }
  LastBand = nullptr;
}
