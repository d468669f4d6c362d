// The band engine: what printing one band means while a report is built
// (its height, stretching, page breaks, its objects written into the
// prepared page) and the running totals that footers show.
#include <algorithm>
#include <cctype>

#include "platform/SysUtils.h"
#include "report/FR_Class.h"
#include "report/FR_DBSet.h"
#include "report/FR_DSet.h"

namespace {
enum : Integer { frCalcErrorText = 55200, frReportText, frBandText };
// Joins the fields of a totals key: showing band name, one function character, expression, flag.
// Keys of cross-tab cells carry a column field in front, giving five fields instead of four.
constexpr char KeySep = '\x01';

// While totals are registered: the data band that collects them and the
// band that shows them, and whether the calls come from cells of cross
// bands (their totals are kept per cross-tab column).
TfrBand* GCollectBand = nullptr;
TfrBand* GShowBand = nullptr;
bool GCollectCross = false;
// While a cross-tab row prints: the column field the totals its cells read
// start with ("0" is the whole row of cells, else the column number).
bool GInCross = false;
String GCrossPrefix;

bool IsStretcheable(TfrView* V) { return dynamic_cast<TfrStretcheable*>(V) != nullptr; }

// Space kept free above the bottom limit for the column footer; zero when that band is absent or
// has nothing to print.
Integer ColumnFooterHeight(TfrPage* P) {
  TfrBand* CF = P->Bands[btColumnFooter];
  return CF && CF->Printable() ? CF->dy : 0;
}

// A key's first field is a cross-tab column number.
bool IsColumnField(const String& F) {
  // The emptiness test matters because all_of is true for an empty range, which would make a blank
  // field look like a column number.
  return !F.empty() && std::all_of(F.begin(), F.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// The data type that drives the totals of a band showing them.
Integer DrivingType(Integer ShowType) {
  // The result is compared with a data band's type when a total names no band; -1 stands for a
  // showing band with no such default.
  switch (ShowType) {
    case btReportSummary:
    case btPageFooter:
    case btMasterFooter:
    case btGroupFooter: return btMasterData;
    case btDetailFooter: return btDetailData;
    case btSubDetailFooter: return btSubDetailData;
    case btCrossFooter: return btCrossData;
    default: return -1;
  }
}

// Empty fields are kept, also at the end, so a key whose flag is blank still splits into four
// fields. The result holds at least one field even for an empty key, which callers rely on when
// they read the first.
std::vector<String> SplitKey(const String& Key) {
  std::vector<String> R;
  size_t From = 0;
  for (size_t I = Key.find(KeySep); I != String::npos; From = I + 1, I = Key.find(KeySep, From))
    R.push_back(Key.substr(From, I - From));
  R.push_back(Key.substr(From));
  return R;
}

// Null, unset and blank arguments become the same empty text, so the key built while registering
// equals the one built while printing.
String ArgText(const Variant& V) { return VarIsNull(V) || VarIsEmpty(V) ? String() : Trim(V.AsString()); }

}  // namespace

// ===========================================================================
// Errors

void frSetCalcError(TfrView* View, TfrBand* Band, const String& Message) {
  // The first error wins: later failures, often consequences of it, do not overwrite the message.
  if (ErrorFlag) return;
  String S = frLoadStr(frCalcErrorText);
  if (View)
    for (Integer I = 0; I < View->Memo->Count(); ++I) S += "\r" + View->Memo->Strings(I);
  S += "\r" + frLoadStr(frReportText) + " " + (CurReport ? CurReport->Name() : String());
  if (Band) S += "\r" + frLoadStr(frBandText) + " " + frBandName(Band->Typ) + ":";
  S += "\r\r" + Message;
  ErrorStr = S;
  ErrorFlag = true;
  // Both reports are flagged because the printing loops test MasterReport, while CurReport may be
  // a different report at that moment.
  if (CurReport) CurReport->Terminated = true;
  if (MasterReport) MasterReport->Terminated = true;
}

// Runs F and turns an exception into the report's calculation error, naming the view and this
// band. Returns false on failure, so a caller can stop using a half-computed result; the raised
// Terminated flags end the surrounding loops.
template <class Fn>
bool TfrBand::Guarded(TfrView* V, Fn&& F) {
  try {
    F();
    return true;
  } catch (const Exception& E) {
    frSetCalcError(V, this, E.Message());
  } catch (const std::exception& E) {
    frSetCalcError(V, this, E.what());
  }
  return false;
}

// ===========================================================================
// TfrBand

TfrBand::TfrBand(Integer ATyp, TfrPage* AParent)
    : Parent(AParent), Typ(ATyp), Memo(std::make_unique<TStringList>()), Script(std::make_unique<TStringList>()) {}

TfrBand::~TfrBand() {
  // Both datasets are closed, but deleted only if the matching virtual flag says the band owns
  // them. The report's own dataset, for example, is taken over with that flag false.
  for (auto [D, Owned] : {std::pair{DataSet, IsVirtualDS}, std::pair{CrossDataSet, IsVirtualCDS}}) {
    if (!D) continue;
    try {
      D->Exit();
    } catch (...) {
      // A dataset that cannot close leaves nothing to give back.
    }
    if (Owned) delete D;
  }
  // Without this the global current band would point at a destroyed object.
  if (CurBand == this) CurBand = nullptr;
}

// A band of type btNone has no view of its own, so it counts as printable as soon as it holds
// objects.
bool TfrBand::Printable() const { return View || (Typ == btNone && !Objects.empty()); }

void TfrBand::SetDataSource(const String& Text) {
  // For a group header the text is an expression rather than a dataset name. It is stored in
  // postfix form, and InitValues evaluates it to remember the group's value.
  if (Typ == btGroupHeader) {
    GroupCondition = frParser.ToPostfix(Text);
    return;
  }
  if (Text.find(';') == String::npos && !Trim(Text).empty()) {
    String Name = Trim(Text);
    if (CurReport) Name = CurReport->Dictionary->GetRealDataSourceName(Name);
    DataSet = frGetDataSet(CurReport ? CurReport->Owner() : nullptr, Name, IsVirtualDS);
  }
  // A master data band left without a dataset, by blank text for instance, falls back to the one
  // given to a simple report. The flag is cleared so that the destructor does not delete it.
  if (!DataSet && Typ == btMasterData && CurReport && CurReport->ReportType == rtSimple && CurReport->Dataset()) {
    DataSet = CurReport->Dataset();
    IsVirtualDS = false;
    DataSet->Init();
  }
}

Integer TfrBand::OwnHeight() {
  // A negative value means not measured yet. Measuring evaluates memos and may walk the cross
  // dataset, so the result is kept until Draw or CalcHeight resets it to -1.
  if (CalculatedHeight >= 0) return CalculatedHeight;
  Integer H = dy;
  // The height the band's own objects (or its cells) need.
  auto Measure = [&](bool Cells) {
    for (TfrView* V : Objects) {
      // Picks one of two groups: with Cells false the band's own objects, with Cells true those
      // whose parent is another band. Views that cannot stretch do not affect the height.
      if ((V->Parent != this) != Cells || !IsStretcheable(V)) continue;
      Integer Need = 0;
      if (!Guarded(V, [&] {
            CurView = V;
            Need = static_cast<TfrStretcheable*>(V)->CalcHeight();
          }))
        return false;
      // The need is counted from the band's top: with dy 20, a memo at y 4 needing 30 raises the
      // height to 34.
      H = std::max(H, Need + V->y);
    }
    return true;
  };
  if (Stretched && Measure(false) && HasCross && Typ != btPageFooter) {
    // Every column of the cross-tab may need another height.
    TfrBand* CD = Parent->Bands[btCrossData];
    TfrDataset* DS = CrossDataSet ? CrossDataSet : CD ? CD->DataSet : nullptr;
    if (CD && CD->Printable() && DS) {
      // The walk leaves the cross dataset at its end; DrawCross calls First again before printing.
      DS->First();
      for (Integer Col = 1; !DS->Eof() && !MasterReport->Terminated; ++Col, DS->Next()) {
        Integer W = CD->dx;
        // The same event is raised again when DrawCross prints the column, so for a stretched row
        // a handler can run more than once per column.
        if (CurReport) CurReport->OnPrintColumn(Col, W);
        // Set before measuring so that cell expressions depending on the column number are
        // evaluated for the column being measured.
        Parent->CrossColumn = Col;
        if (!Measure(true)) break;
      }
    } else {
      Measure(true);
    }
    // Cells expand again when printed, each for its own column.
    for (TfrView* V : Objects)
      if (V->Parent != this && IsStretcheable(V)) static_cast<TfrStretcheable*>(V)->DrawMode = 0;
  }
  CalculatedHeight = H;
  return H;
}

// Height used by Draw to decide whether the band fits: the band together with what prints directly
// under it. That is either the linked data bands that share its dataset, or the chain of child
// bands.
Integer TfrBand::CalcHeight() {
  if (IsDataBand() && DataSet && Next && !Next->DataSet) {
    Integer H = 0;
    for (TfrBand* B = this; B; B = B->Next) {
      // Draw passes linked bands straight to DoPrint, which does not clear a cached height, so the
      // value of the previous record is discarded here.
      B->CalculatedHeight = -1;
      H += B->OwnHeight();
    }
    return H;
  }
  Integer H = OwnHeight();
  for (TfrBand* C = ChildBand; C && C != this; C = C->ChildBand) {
    C->CalculatedHeight = -1;
    H += C->OwnHeight();
    C->CalculatedHeight = -1;
  }
  return H;
}

// Lets stretched views reach the band's bottom: at MaxHeight 50 a view at y 10 becomes 40 high.
// Heights are saved for the band's whole object list, so UnStretchObjects must follow before the
// next record is measured.
void TfrBand::StretchObjects(Integer MaxHeight) {
  FSavedHeights.clear();
  for (TfrView* V : Objects) {
    FSavedHeights.push_back({V, V->dy});
    if (IsStretcheable(V) && (V->Flags & flStretched) && V->dy >= 1) V->dy = MaxHeight - V->y;
  }
}

void TfrBand::UnStretchObjects() {
  for (auto& [V, H] : FSavedHeights) V->dy = H;
  // Emptying the list makes a call without a preceding stretch do nothing, which happens when a
  // stretched band did not need to grow.
  FSavedHeights.clear();
}

bool TfrBand::CheckPageBreak(Integer ay, Integer ady, bool TestOnly) {
  // The column footer's height is part of the test: at 900 with height 80, a footer of 40 and a
  // bottom of 1000, the sum 1020 does not fit. An exact 1000 would.
  bool NotFit = ay + ady + ColumnFooterHeight(Parent) > Parent->CurBottomY;
  // A page built as a sub-report never starts pages: its parent does.
  if (NotFit && !TestOnly && Parent->Mode == TfrPage::pmNormal) {
    Parent->NewColumn(this);
    // Bands drawn during the move make themselves current, so this band is put back.
    CurBand = this;
  }
  // Tells how things stood before the move, so true can come back after a new column was started.
  // Callers must read the page's CurY again instead of relying on the position they passed.
  return NotFit;
}

TStream* TfrBand::CurStream() const {
  TfrEMFPages* E = MasterReport ? MasterReport->EMFPages : nullptr;
  // Null means there is no sheet to write to. Callers then skip the output while the layout goes
  // on.
  if (!E || PageNo < 0 || PageNo >= E->Count()) return nullptr;
  return E->Pages(PageNo)->Stream;
}

void TfrBand::PrintObject(TfrView* V, TStream* Stream) {
  Integer OX = V->x, OY = V->y;
  // Moves the view from band to page coordinates for the time of printing: x 30 with XAdjust 250
  // and a left edge of 50 gives 230. The design position is restored below, since the same view
  // prints again for the next record.
  V->x += Parent->XAdjust - Parent->LeftEdge();
  V->y += y;
  auto* M = dynamic_cast<TfrMemoView*>(V);
  // Taken before Print. Draw mode 2 marks one part of a split memo, and hooks are called for
  // undivided memos only.
  bool Whole = M && M->DrawMode != 2;
  Guarded(V, [&] {
    CurView = V;
    V->Print(Stream);
  });
  if (Whole && !ErrorFlag)
    for (TfrView* H : Parent->HookObjects) H->OnHook(V);
  V->x = OX;
  V->y = OY;
}

void TfrBand::PrintObjects() {
  TStream* Stream = CurStream();
  if (!Stream) return;
  for (TfrView* V : Objects) {
    // Tested before the parent and first-pass checks, so sub-reports are laid out in that pass
    // too. DoSubReports handles the object list from SubIndex to its end, hence the loop stops
    // here.
    if (V->Typ == gtSubReport) {
      DoSubReports();
      break;
    }
    // Cells belonging to cross bands are printed by PrintCrossCells, at their column's position.
    if (V->Parent != this) continue;
    if (frFirstPassDraw && !Breaked) continue;
    PrintObject(V, Stream);
    if (MasterReport->Terminated) break;
  }
}

// ------------------------------------------------------------ sub-reports

bool TfrBand::DoSubReports() {
  // Plays the sub-reports of this band side by side. True means they are unfinished and the
  // enclosing page, itself played as a sub-report, must get room first; SubStarted and SubDone
  // then keep the state, and the next call resumes instead of starting over. Draw learns of this
  // through PendingBand, as PrintObjects drops the result.
  TfrPage* P = Parent;
  TfrPages* Pages = CurReport ? CurReport->Pages : nullptr;
  if (SubIndex < 0 || !Pages) return false;
  // Objects from SubIndex to the end are cast to sub-report views without a check, so nothing else
  // may stand behind the first one.
  const size_t N = Objects.size() - size_t(SubIndex);
  TfrPage* SavedPage = CurPage;
  auto View = [&](size_t I) { return static_cast<TfrSubReportView*>(Objects[size_t(SubIndex) + I]); };
  auto Sub = [&](size_t I) { return (*Pages)[View(I)->SubPage]; };
  bool Resumed = SubStarted;
  if (!SubStarted) {
    SubStarted = true;
    SubDone.assign(N, false);
    for (size_t I = 0; I < N; ++I) {
      TfrSubReportView* V = View(I);
      TfrPage* S = V->SubPage >= 0 && V->SubPage < Pages->Count() ? Sub(I) : nullptr;
      // A page cannot show itself, nor a page already playing in a view.
      if (!S || S == P || S->PageType != ptReport || S->Mode != TfrPage::pmNormal || S->AllBands.empty()) {
        SubDone[I] = true;
        continue;
      }
      // This mode keeps CheckPageBreak from starting pages and makes Draw return true when room
      // runs out. It also marks the page as playing, so a second view of the same page is skipped
      // by the test above.
      S->Mode = TfrPage::pmBuildList;
      S->RecList.clear();
      S->PlayFrom = 0;
      S->PendingBand = nullptr;
      for (TfrBand* B : S->AllBands) B->NewPageAfter = B->Breaked = false;
      S->CurColumn = 0;
      S->RunColumns = 1;
      CurPage = S;
      S->FormPage();
      CurPage = SavedPage;
      // The page's cursor starts at the view's place on the sheet: the band's top plus the view's
      // own offset, and likewise for x below.
      S->CurY = y + V->y;
      S->CurBottomY = P->CurBottomY;
      S->XAdjust = P->XAdjust + V->x;
    }
  } else {
    for (size_t I = 0; I < N; ++I)
      if (!SubDone[I]) {
        // After a resume the old position belongs to a previous sheet, so unfinished pages
        // continue at the parent's present position.
        Sub(I)->CurY = P->CurY;
        Sub(I)->CurBottomY = P->CurBottomY;
      }
  }
  // Rounds side by side: each plays until its list ends or the area is full.
  bool Fresh = Resumed, NewSheet = Resumed;
  Integer MaxY = 0;
  for (;;) {
    MaxY = 0;
    bool All = true;
    for (size_t I = 0; I < N; ++I) {
      if (SubDone[I]) continue;
      TfrPage* S = Sub(I);
      // Start height and freshness let Draw recognise a band that does not fit although nothing
      // has been printed in a new area. It prints there; asking for room again would repeat
      // without end.
      S->RoundStartY = S->CurY;
      S->FreshRound = Fresh;
      CurPage = S;
      // A false result means the page's list has been played to its end.
      if (!S->PlayRecList()) SubDone[I] = true;
      else All = false;
      MaxY = std::max(MaxY, S->CurY);
    }
    CurPage = SavedPage;
    if (All || MasterReport->Terminated) break;
    // A nested page may not start sheets. It records this band as pending and hands the request
    // outwards, leaving SubStarted set.
    if (P->Mode == TfrPage::pmBuildList) {
      P->PendingBand = this;
      CurBand = this;
      return true;
    }
    P->NewPage();
    Fresh = NewSheet = true;
    for (size_t I = 0; I < N; ++I)
      if (!SubDone[I]) {
        Sub(I)->CurY = P->CurY;
        Sub(I)->CurBottomY = P->CurBottomY;
      }
  }
  for (size_t I = 0; I < N; ++I) {
    TfrSubReportView* V = View(I);
    if (V->SubPage < 0 || V->SubPage >= Pages->Count()) continue;
    TfrPage* S = Sub(I);
    // Pages refused at the start are not in list mode and stay untouched; a page shown by two
    // views is reset once.
    if (S->Mode != TfrPage::pmBuildList || S == P) continue;
    S->RecList.clear();
    S->PlayFrom = 0;
    S->PendingBand = nullptr;
    S->Mode = TfrPage::pmNormal;
  }
  // Below the lowest sub-report; on the band's own sheet not above the band.
  P->CurY = NewSheet ? MaxY : std::max(MaxY, y + FPrintHeight);
  SubStarted = false;
  CurBand = this;
  return false;
}

// ------------------------------------------------------------------ printing

void TfrBand::DrawPageBreak() {
  // Splits the band's objects over sheets. During the loop a view's y is relative to the top of
  // the current part, and a negative y means that it began on an earlier sheet. Original positions
  // are kept in Items and put back at the end.
  TfrPage* P = Parent;
  struct TItem {
    TfrView* V;
    Integer Y, DY;
    bool Pending;
  };
  std::vector<TItem> Items;
  for (TfrView* V : Objects)
    if (V->Parent == this && V->Typ != gtSubReport) Items.push_back({V, V->y, V->dy, true});
  Integer Used = maxdy;
  if (!CheckPageBreak(y, maxdy, true)) {
    PrintObjects();
  } else {
    // Memos wrap their text now unless the band measured them already.
    for (TItem& I : Items)
      if (auto* S = dynamic_cast<TfrStretcheable*>(I.V)) {
        if (S->DrawMode != 1) Guarded(S, [&] {
            CurView = S;
            S->CalcHeight();
          });
        // Sums the height printed so far over the parts of this view; compared with its design
        // height once the last part is out.
        S->ActualHeight = 0;
      }
    bool Fresh = false;
    while (!MasterReport->Terminated) {
      TStream* Stream = CurStream();
      // Room left below the band's top: bottom 1000, footer 40 and y 700 give 258.
      const Integer Limit = P->CurBottomY - ColumnFooterHeight(P) - y - 2;
      Integer Lowest = 0;
      auto Print = [&](TItem& I, Integer Top, Integer Height) {
        Integer SavedY = I.V->y, SavedDY = I.V->dy;
        I.V->y = Top;
        I.V->dy = Height;
        if (Stream) PrintObject(I.V, Stream);
        I.V->y = SavedY;
        I.V->dy = SavedDY;
      };
      // Top down, so that what a memo pushes down is met after it.
      std::vector<TItem*> Order;
      for (TItem& I : Items)
        if (I.Pending) Order.push_back(&I);
      std::stable_sort(Order.begin(), Order.end(), [](TItem* A, TItem* B) { return A->V->y < B->V->y; });
      for (TItem* IP : Order) {
        TItem& I = *IP;
        TfrView* V = I.V;
        auto* S = dynamic_cast<TfrStretcheable*>(V);
        if (V->y >= 0 && V->y < Limit) {
          if (V->y + V->dy < Limit) {
            Print(I, V->y, V->dy);
            I.Pending = false;
            Lowest = std::max(Lowest, V->y + V->dy);
            continue;
          }
          // Height of the first part: at y 200 with Limit 258 it is 59. The item stays pending,
          // and after the shift by Limit its y is -58, which leads to the continuation branch on
          // the next sheet.
          Integer H = Limit - V->y + 1;
          if (S && S->MinHeight() < H) {
            S->DrawMode = 2;
            Print(I, V->y, H);
            S->ActualHeight += H;
          } else if (Fresh && V->y == 0) {
            // At the top of a fresh page and still too tall: printed here,
            // clipped to the space, rather than pushed on page after page.
            Print(I, 0, Limit);
            I.Pending = false;
            Lowest = std::max(Lowest, Limit);
          } else {
            // Too little room for even a first part. Placed at Limit, the view lands at y 0 once
            // Limit is subtracted for the next sheet.
            V->y = Limit;
          }
        } else if (S && V->y < 0 && V->y + V->dy >= 0) {
          // What is left of the text plus both vertical gaps and one unit: a remainder of 30 with
          // GapY 2 makes 35.
          const Integer Rest = S->RemainHeight() + 2 * V->GapY + 1;
          if (V->y + V->dy >= Limit || Rest > Limit) {
            S->DrawMode = 2;
            Print(I, 0, Limit);
            S->ActualHeight += Limit;
          } else {
            S->DrawMode = 2;
            Print(I, 0, Rest);
            S->ActualHeight += Rest - 1;
            I.Pending = false;
            Lowest = std::max(Lowest, Rest);
            // What lay below it moves down by what the split made it grow.
            const Integer Grown = S->ActualHeight - I.DY;
            for (TItem& O : Items)
              if (O.V != V && O.Pending && O.V->y >= V->y + V->dy && O.V->x < V->x + V->dx &&
                  O.V->x + O.V->dx > V->x)
                O.V->y += Grown;
          }
        }
      }
      // Overwritten for each sheet: the page cursor finally advances by what the last sheet used,
      // counted from the band's top there.
      Used = Lowest;
      for (TItem& I : Items) I.V->y -= Limit;
      if (std::none_of(Items.begin(), Items.end(), [](const TItem& I) { return I.Pending; })) break;
      // A height of 10000 is used in place of a real one so that the fit test fails and the page
      // moves on even if some room is left.
      CheckPageBreak(y, 10000, false);
      if (P->Mode != TfrPage::pmNormal) break;
      y = P->CurY;
      Fresh = true;
    }
  }
  for (TItem& I : Items) {
    I.V->y = I.Y;
    I.V->dy = I.DY;
    if (auto* S = dynamic_cast<TfrStretcheable*>(I.V)) S->DrawMode = 0;
  }
  P->CurY += Used;
}

void TfrBand::PrintCrossCells(TfrBand* CB, Integer X) {
  CB->Positions[0] = Positions[0];
  CB->Positions[1] = Positions[1];
  TStream* Stream = CurStream();
  // Nothing is written in the first pass, yet DrawCross still advances through the columns and
  // adds up totals.
  if (frFirstPassDraw || !Stream) return;
  // The cross footer of a data row shows the totals across the row; every
  // other cell reads this row band's totals of its column (or of them all).
  bool RowTotals = CB->Typ == btCrossFooter && IsDataBand();
  // frAggregate puts this in front of the key: in column 3 a data cell reads "3", a cross header
  // cell "0". An empty prefix selects the plain key without a column field.
  GCrossPrefix = RowTotals ? String() : CB->Typ == btCrossData ? IntToStr(Parent->CrossColumn) : String("0");
  for (TfrView* V : CB->Objects) {
    // A cell prints where row and column bands meet, so it must be in the object lists of both.
    if (std::find(Objects.begin(), Objects.end(), V) == Objects.end()) continue;
    Integer OX = V->x, OY = V->y;
    TfrBand* OP = V->Parent;
    V->x = X + OX;
    V->y = y + OY;
    V->Parent = this;
    // Totals are looked up under the name of CurBand, so this choice decides whose totals the cell
    // shows.
    CurBand = RowTotals ? CB : this;
    auto* M = dynamic_cast<TfrMemoView*>(V);
    Guarded(V, [&] {
      CurView = V;
      V->Print(Stream);
    });
    if (M && !ErrorFlag)
      for (TfrView* H : Parent->HookObjects) H->OnHook(V);
    V->x = OX;
    V->y = OY;
    V->Parent = OP;
    if (MasterReport->Terminated) break;
  }
  // Totals read after the cells must use plain keys again.
  GCrossPrefix.clear();
  CurBand = this;
}

void TfrBand::DrawCross() {
  // A band printed while a row prints (a page header of a continuation
  // sheet) does not start a cross-tab of its own.
  if (GInCross) return;
  TfrPage* P = Parent;
  TfrBand* CH = P->Bands[btCrossHeader];
  TfrBand* CD = P->Bands[btCrossData];
  TfrBand* CF = P->Bands[btCrossFooter];
  TfrReport* R = CurReport;
  TfrEMFPages* E = MasterReport->EMFPages;
  P->CrossColumn = 1;
  if (R) R->OnBeginColumn(this);
  GInCross = true;
  // Columns may run on to further sheets. PageNo returns to this one at the end, so the next row
  // starts beside the first column again.
  const Integer RowPage = PageNo;
  Integer X = 0, SheetStart = -1;
  // A column passing the right edge goes on at the left of the next sheet.
  auto Fit = [&](Integer W) {
    // SheetStart is where the first column of a continuation sheet begins. A column wider than the
    // sheet is printed there rather than moved on forever.
    if (X + W <= P->RightEdge() || X == SheetStart) return;
    X = P->LeftEdge();
    ++PageNo;
    // The first row that runs over creates the sheet; later rows find it and reuse it.
    if (PageNo >= E->Count()) {
      // Creating the sheet and drawing its overlay and header move the page's cursor. It is
      // restored because the row continues at the same height on the new sheet.
      Integer SavedY = P->CurY, SavedX = P->XAdjust;
      TfrBand* SavedLast = P->LastBand;
      E->Add(P);
      P->CurY = P->TopEdge();
      P->ShowBand(P->Bands[btOverlay]);
      TfrBand* PH = P->Bands[btPageHeader];
      if (RowPage > 0 || (PH->Flags & flBandOnFirstPage)) P->ShowBand(PH);
      P->CurY = SavedY;
      P->XAdjust = SavedX;
      P->LastBand = SavedLast;
    }
    CurBand = this;
    if (R) R->InternalOnProgress(PageNo + 1);
    if (CH->Printable() && (CH->Flags & flBandRepeatHeader)) {
      PrintCrossCells(CH, X);
      X += CH->dx;
    }
    SheetStart = X;
  };
  if (CH->Printable()) {
    PrintCrossCells(CH, CH->x);
    X = CH->x + CH->dx;
  }
  TfrDataset* DS = CrossDataSet ? CrossDataSet : CD->DataSet;
  if (CD->Printable() && DS) {
    // X is still 0 when no cross header was printed; the columns then start at the data band's own
    // position.
    if (X == 0) X = CD->x;
    DS->First();
    while (!DS->Eof() && !MasterReport->Terminated) {
      Integer W = CD->dx;
      if (R) R->OnPrintColumn(P->CrossColumn, W);
      Fit(W);
      PrintCrossCells(CD, X);
      // Both totals are taken after the cells are printed and before the dataset moves: the cross
      // band's for the footer across the row, the row band's for the current column.
      CD->DoAggregate();
      if (IsDataBand()) DoAggregate();
      X += W;
      ++P->CrossColumn;
      DS->Next();
    }
  }
  if (CF->Printable() && !MasterReport->Terminated) {
    if (X == 0) X = CF->x;
    Fit(CF->dx);
    PrintCrossCells(CF, X);
    // Clears the totals across the row so that the next row starts from zero.
    CF->InitValues();
  }
  PageNo = RowPage;
  GInCross = false;
  CurBand = this;
}

void TfrBand::DoPrint() {
  TfrPage* P = Parent;
  // A row of band columns another band left: back to its origin, below it.
  if (TfrBand* L = P->LastBand; L && L != this && L->CurColumn > 1) {
    P->XAdjust = L->ColumnXAdjust;
    P->CurY += L->ColumnRowHeight;
    L->CurColumn = 1;
  }
  // Page footers, overlays and loose objects stand at their own y and do not advance the page's
  // cursor.
  bool FollowsY = Typ != btPageFooter && Typ != btOverlay && Typ != btNone;
  if (FollowsY) y = P->CurY;
  // Cells and sub-reports are laid out across the band and are not split.
  bool Split = Breaked && !HasCross && SubIndex < 0;
  Integer H = dy;
  if (Stretched) {
    H = OwnHeight();
    if (H > dy) StretchObjects(H);
  } else if (Split) {
    H = OwnHeight();
  }
  // DrawPageBreak reads this as the band's undivided height.
  maxdy = H;
  if (FollowsY && !Split) {
    CheckPageBreak(y, H, false);
    // The fit test may have moved to a new column or page, so the position is read again.
    y = P->CurY;
  }
  FPrintHeight = H;
  bool SubRan = false;
  if (Split) {
    DrawPageBreak();
  } else {
    // DoSubReports sets the page's cursor itself, so the height must not be added again below.
    SubRan = SubIndex >= 0;
    PrintObjects();
    if (HasCross && !ErrorFlag) DrawCross();
  }
  if (Stretched) UnStretchObjects();
  if (FollowsY && !Split && !SubRan) P->CurY += H;
  if (P->LastBand != this) {
    CurColumn = 1;
    P->LastBand = this;
  }
  // Band columns: the next record prints beside this one until the row is full.
  if (View && View->Columns >= 2 && View->NewColumnAfter == 1 && FollowsY && !Split && !SubRan) {
    if (CurColumn == 1) {
      ColumnXAdjust = P->XAdjust;
      ColumnRowHeight = 0;
    }
    ColumnRowHeight = std::max(ColumnRowHeight, H);
    if (++CurColumn <= View->Columns) {
      // With origin 50, width 200 and gap 10, three columns print at 50, 260 and 470. The cursor
      // goes back up by H so that the next record stands beside this one.
      P->XAdjust = ColumnXAdjust + (View->ColumnWidth + View->ColumnGap) * (CurColumn - 1);
      P->CurY -= H;
    } else {
      P->XAdjust = ColumnXAdjust;
      // H has been added already, so just the difference to the tallest band of the row is
      // missing.
      P->CurY += ColumnRowHeight - H;
      CurColumn = 1;
    }
  }
  y = DesignY;
  // Totals follow the printing, so a footer shown later includes this record.
  if (IsDataBand()) DoAggregate();
}

// Returns true when the band must be drawn again after the enclosing page made room. When the fit
// test refuses it, nothing has been printed and OnEndBand has not run, but OnBeginBand and the
// script have; they run again on the repeat.
bool TfrBand::Draw() {
  bool Result = false;
  CurBand = this;
  CurView = View;
  CalculatedHeight = -1;
  // Cleared before the event and the script, which can then request a new page or column for this
  // record.
  ForceNewPage = ForceNewColumn = false;
  if (CurReport) CurReport->OnBeginBand(this);
  if (Script->Count() > 0) {
    static TInterpretator Interp;
    Guarded(View, [&] { Interp.DoScript(Script.get()); });
  }
  if (MasterReport && MasterReport->Terminated) return false;
  bool Listed = Parent->Mode == TfrPage::pmBuildList;
  if (!Listed) {
    if (ForceNewPage) {
      // Set to the last column so that the following NewColumn moves to a new page instead of the
      // next column.
      Parent->CurColumn = Parent->RunColumns - 1;
      Parent->NewColumn(this);
    }
    if (ForceNewColumn) Parent->NewColumn(this);
    CurBand = this;
  }
  if (Visible) {
    if (Typ == btColumnHeader) Parent->ColPos = Parent->CurY;
    if (Typ == btPageFooter) y = Parent->CurBottomY;
    if (Printable() && Typ != btPageFooter && Typ != btOverlay && Typ != btNone) {
      // Children and linked bands are part of this height, so they stay together with the band. A
      // band marked Breaked is let through, because DoPrint can split it.
      if (CalcHeight() + Parent->CurY > Parent->CurBottomY && !Breaked) {
        if (Listed) {
          // The sub-report's parent makes room; a band too tall for a whole
          // fresh page prints there all the same.
          if (!Parent->FreshRound || Parent->CurY != Parent->RoundStartY) return true;
        } else {
          CheckPageBreak(Parent->CurY, 10000, false);
          CurBand = this;
          CurView = View;
        }
      }
    }
    if (IsDataBand() && DataSet && Next && !Next->DataSet) {
      for (TfrBand* B = this; B && !MasterReport->Terminated; B = B->Next) {
        CurBand = B;
        B->DoPrint();
      }
      CurBand = this;
    } else {
      DoPrint();
      if (ChildBand && ChildBand != this && !MasterReport->Terminated) ChildBand->Draw();
      CurBand = this;
      if (NewPageAfter && !IsDataBand() && Typ != btGroupHeader) Parent->NewPage();
    }
    if (Parent->PendingBand == this) Result = true;
  } else {
    if (ChildBand && PrintChildIfInvisible) ChildBand->Draw();
    CurBand = this;
    // A hidden data band still counts its record, but DoAggregate then limits itself to totals
    // whose flag is "1".
    if (IsDataBand()) DoAggregate();
  }
  if (!DisableInit) {
    if (Typ != btPageFooter) InitValues();
    else if (MasterReport && PageNo == MasterReport->EMFPages->Count() - 1) InitValues();
  }
  if (CurReport) CurReport->OnEndBand(this);
  return Result;
}

// ------------------------------------------------------------------ totals

void TfrBand::AddAggregateValue(const String& Key) {
  // Registering a key twice keeps the running total already stored.
  if (Values.IndexOf(Key) >= 0) return;
  Values.SetVariable(Key, 0);
  FEntryCounts.resize(size_t(Values.Count()), 0);
}

Variant TfrBand::GetAggregateValue(const String& Key) {
  Integer I = Values.IndexOf(Key);
  if (I < 0) return 0;
  Variant V = Values.GetValue(I);
  std::vector<String> F = SplitKey(Key);
  if (F.size() >= 2 && !F[1].empty() && Byte(F[1][0]) == frAggAvg) {
    // Each average counts its own records; none yet gives 0.
    Integer N = FEntryCounts[size_t(I)];
    return N > 0 ? Variant(V.AsDouble() / N) : Variant(0);
  }
  return V;
}

void TfrBand::DoAggregate() {
  // A row band of a cross-tab keeps the totals of its cells per column: in
  // the row's cross-tab every entry registered as column "0" gets a twin
  // for the column printing now; "0" itself adds up every cell.
  const String Col = GInCross && HasCross ? IntToStr(Parent->CrossColumn) : String();
  if (!Col.empty())
    for (Integer I = 0, N = Values.Count(); I < N; ++I) {
      String Key = Values.GetName(I);
      if (Key.rfind(String("0") + KeySep, 0) == 0) AddAggregateValue(Col + Key.substr(1));
    }
  FEntryCounts.resize(size_t(Values.Count()), 0);
  String LastExpr;
  Variant LastValue;
  bool HaveLast = false;
  for (Integer I = 0; I < Values.Count(); ++I) {
    std::vector<String> F = SplitKey(Values.GetName(I));
    // Five fields with a leading number mark a cell total; the column field is dropped so that the
    // rest is read like a plain key.
    if (F.size() >= 5 && IsColumnField(F[0])) {
      // Cells count only inside the row's cross-tab, each in its column.
      if (Col.empty() || (F[0] != Col && F[0] != "0")) continue;
      F.erase(F.begin());
    } else if (!Col.empty()) {
      // Plain totals are skipped during the cross-tab and counted by the call at the end of
      // DoPrint; otherwise a record would count once per column.
      continue;
    }
    if (F.size() < 4 || F[1].empty()) continue;
    Integer Code = Byte(F[1][0]);
    const String& Expr = F[2];
    if (!Visible && F[3] != "1") continue;
    Integer& N = FEntryCounts[size_t(I)];
    if (Code == frAggCount) {
      Values.SetValue(I, Values.GetValue(I).AsInteger() + 1);
      ++N;
      continue;
    }
    Variant V;
    // Neighbouring entries with the same expression, such as a sum and an average, share one
    // evaluation.
    if (HaveLast && Expr == LastExpr) {
      V = LastValue;
    } else {
      bool Ok = Guarded(CurView, [&] { V = frParser.Calc(Expr); });
      if (!Ok) return;
      LastExpr = Expr;
      LastValue = V;
      HaveLast = true;
    }
    // Null and blank values leave the entry's count alone, so they do not weigh on an average or
    // seed a minimum.
    if (VarIsNull(V) || VarIsEmpty(V) || (VarIsStr(V) && Trim(V.AsString()).empty())) continue;
    double D = 0;
    try {
      D = V.AsDouble();
    } catch (...) {
      continue;
    }
    double Old = Values.GetValue(I).AsDouble();
    switch (Code) {
      case frAggSum:
      case frAggAvg: Values.SetValue(I, Old + D); break;
      // The first value a minimum or maximum sees is its start.
      case frAggMin: Values.SetValue(I, N == 0 ? D : std::min(Old, D)); break;
      case frAggMax: Values.SetValue(I, N == 0 ? D : std::max(Old, D)); break;
      default: break;
    }
    ++N;
  }
  ++Count;
}

void TfrBand::InitValues() {
  if (AggrBand) {
    TfrBand* A = AggrBand;
    A->FEntryCounts.resize(size_t(A->Values.Count()), 0);
    for (Integer I = 0; I < A->Values.Count(); ++I) {
      std::vector<String> F = SplitKey(A->Values.GetName(I));
      // With a column number in front the band name is the second field. Totals that other bands
      // show from the same data band are left as they are.
      const String& Owner = !F.empty() && !F[0].empty() && isdigit(Byte(F[0][0])) && F.size() > 1 ? F[1] : F[0];
      if (SameText(Owner, Name)) {
        A->Values.SetValue(I, 0);
        A->FEntryCounts[size_t(I)] = 0;
      }
    }
    A->Count = 0;
  }
  if (Typ == btGroupHeader)
    for (TfrBand* G = this; G; G = G->Next)
      if (!G->GroupCondition.empty()) Guarded(G->View, [&] { G->LastGroupValue = frParser.CalcPostfix(G->GroupCondition); });
}

// ------------------------------------------------------------- aggregates

void frAggregate(Integer Code, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) {
  String Expr, BandName, Flag;
  // A count has no expression, so its band name and flag come one argument earlier.
  if (Code == frAggCount) {
    BandName = ArgText(p1);
    Flag = ArgText(p2);
  } else {
    Expr = ArgText(p1);
    BandName = ArgText(p2);
    Flag = ArgText(p3);
  }
  // One function serves two phases: while collecting it registers the key on the data band and
  // returns 0, while printing it reads the total.
  if (frAggrCollecting) {
    Val = 0;
    TfrBand* D = GCollectBand;
    TfrBand* S = GShowBand;
    if (!D || !S) return;
    bool Match = BandName.empty() ? DrivingType(S->Typ) == D->Typ : SameText(BandName, D->Name);
    if (!Match) return;
    String Key = S->Name + KeySep + Char(Code) + KeySep + Expr + KeySep + Flag;
    D->AddAggregateValue(GCollectCross ? String("0") + KeySep + Key : Key);
    // This link is what reading and InitValues follow later; a band without it shows 0.
    S->AggrBand = D;
    return;
  }
  TfrBand* S = CurBand;
  if (!S || !S->AggrBand) {
    Val = 0;
    return;
  }
  // Must be composed exactly as in the collecting branch, otherwise the lookup finds nothing.
  String Key = S->Name + KeySep + Char(Code) + KeySep + Expr + KeySep + Flag;
  Val = S->AggrBand->GetAggregateValue(GCrossPrefix.empty() ? Key : GCrossPrefix + KeySep + Key);
}

// Registers the totals band S shows on data band D; the cells of cross
// bands that S lists keep theirs per column.
void frRegisterAggregates(TfrBand* D, TfrBand* S) {
  TStringList Calls, CellCalls;
  TfrVariables* Vars = CurReport ? &CurReport->Dictionary->Variables : nullptr;
  TAggregateFunctionsSplitter Splitter(&Calls, Vars), CellSplitter(&CellCalls, Vars);
  Splitter.SplitScript(S->Script.get());
  for (TfrView* V : S->Objects) {
    if (V->Typ == gtSubReport) continue;
    TAggregateFunctionsSplitter& Sp = V->Parent == S ? Splitter : CellSplitter;
    Sp.SplitMemo(V->Memo.get());
    Sp.SplitScript(V->Script.get());
  }
  if (Calls.Count() == 0 && CellCalls.Count() == 0) return;
  bool Saved = frAggrCollecting;
  frAggrCollecting = true;
  GCollectBand = D;
  GShowBand = S;
  for (TStringList* L : {&Calls, &CellCalls}) {
    GCollectCross = L == &CellCalls;
    for (Integer I = 0; I < L->Count(); ++I) {
      try {
        // Evaluated for its side effect: the call reaches frAggregate, which registers the total.
        // The result is discarded.
        frParser.Calc(L->Strings(I));
      } catch (...) {
        // A call that does not evaluate registers nothing; printing reports it.
      }
    }
  }
  GCollectCross = false;
  GCollectBand = GShowBand = nullptr;
  // The earlier state comes back rather than false, so a call made during collecting does not end
  // it.
  frAggrCollecting = Saved;
}

// ===========================================================================
// TAggregateFunctionsSplitter

namespace {
// Built on first use and kept for the life of the program, as the splitters hold on to the
// pointer.
TStrings* AggregateNames() {
  static TStringList* L = [] {
    auto* N = new TStringList;
    for (const char* S : {"AVG", "COUNT", "MAX", "MIN", "SUM"}) N->Add(S);
    return N;
  }();
  return L;
}
}  // namespace

TAggregateFunctionsSplitter::TAggregateFunctionsSplitter(TStrings* SplitTo, TfrVariables* Variables)
    : TfrFunctionSplitter(AggregateNames(), SplitTo, Variables), FSplitTo(SplitTo), FVariables(Variables) {}

void TAggregateFunctionsSplitter::SplitMemo(TStrings* Memo) {
  for (Integer I = 0; I < Memo->Count(); ++I) {
    String S = Memo->Strings(I);
    Integer Start = 1;
    for (;;) {
      Integer A = 0, B = 0;
      String Expr = GetBracketedVariable(S, Start, A, B);
      if (A == 0 || B == 0) break;
      // The brackets are put back because the variable's text comes without them.
      Split("[" + Expr + "]");
      Start = B + 1;
    }
  }
}

void TAggregateFunctionsSplitter::SplitScript(TStrings* Script) {
  if (!Script || Script->Count() == 0) return;
  TfrInterpretator Interp;
  Interp.SplitExpressions(Script, AggregateNames(), FSplitTo, FVariables);
}
