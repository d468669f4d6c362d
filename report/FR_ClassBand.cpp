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
constexpr char KeySep = '\x01';

// While totals are registered: the data band that collects them and the
// band that shows them.
TfrBand* GCollectBand = nullptr;
TfrBand* GShowBand = nullptr;

bool IsStretcheable(TfrView* V) { return dynamic_cast<TfrStretcheable*>(V) != nullptr; }

// The data type that drives the totals of a band showing them.
Integer DrivingType(Integer ShowType) {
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

std::vector<String> SplitKey(const String& Key) {
  std::vector<String> R;
  size_t From = 0;
  for (size_t I = Key.find(KeySep); I != String::npos; From = I + 1, I = Key.find(KeySep, From))
    R.push_back(Key.substr(From, I - From));
  R.push_back(Key.substr(From));
  return R;
}

String ArgText(const Variant& V) { return VarIsNull(V) || VarIsEmpty(V) ? String() : Trim(V.AsString()); }

bool SameValue(const Variant& A, const Variant& B) {
  if (VarIsNull(A) || VarIsNull(B)) return VarIsNull(A) && VarIsNull(B);
  return VarToStr(A) == VarToStr(B);
}
}  // namespace

// ===========================================================================
// Errors

void frSetCalcError(TfrView* View, TfrBand* Band, const String& Message) {
  if (ErrorFlag) return;
  String S = frLoadStr(frCalcErrorText);
  if (View)
    for (Integer I = 0; I < View->Memo->Count(); ++I) S += "\r" + View->Memo->Strings(I);
  S += "\r" + frLoadStr(frReportText) + " " + (CurReport ? CurReport->Name() : String());
  if (Band) S += "\r" + frLoadStr(frBandText) + " " + frBandName(Band->Typ) + ":";
  S += "\r\r" + Message;
  ErrorStr = S;
  ErrorFlag = true;
  if (CurReport) CurReport->Terminated = true;
  if (MasterReport) MasterReport->Terminated = true;
}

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
  if (DataSet) {
    try {
      DataSet->Exit();
    } catch (...) {
      // A dataset that cannot close leaves nothing to give back.
    }
    if (IsVirtualDS) delete DataSet;
  }
  if (CurBand == this) CurBand = nullptr;
}

bool TfrBand::Printable() const { return View || (Typ == btNone && !Objects.empty()); }

void TfrBand::SetDataSource(const String& Text) {
  if (Typ == btGroupHeader) {
    GroupCondition = frParser.ToPostfix(Text);
    return;
  }
  if (Text.find(';') == String::npos && !Trim(Text).empty()) {
    String Name = Trim(Text);
    if (CurReport) Name = CurReport->Dictionary->GetRealDataSourceName(Name);
    DataSet = frGetDataSet(CurReport ? CurReport->Owner() : nullptr, Name, IsVirtualDS);
  }
  if (!DataSet && Typ == btMasterData && CurReport && CurReport->ReportType == rtSimple && CurReport->Dataset()) {
    DataSet = CurReport->Dataset();
    IsVirtualDS = false;
    DataSet->Init();
  }
}

Integer TfrBand::OwnHeight() {
  if (CalculatedHeight >= 0) return CalculatedHeight;
  Integer H = dy;
  if (Stretched)
    for (TfrView* V : Objects) {
      if (V->Parent != this || !IsStretcheable(V)) continue;
      auto* S = static_cast<TfrStretcheable*>(V);
      Integer Need = 0;
      if (!Guarded(V, [&] {
            CurView = V;
            Need = S->CalcHeight();
          }))
        break;
      H = std::max(H, Need + V->y);
    }
  CalculatedHeight = H;
  return H;
}

Integer TfrBand::CalcHeight() {
  if (IsDataBand() && DataSet && Next && !Next->DataSet) {
    Integer H = 0;
    for (TfrBand* B = this; B; B = B->Next) {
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

void TfrBand::StretchObjects(Integer MaxHeight) {
  FSavedHeights.clear();
  for (TfrView* V : Objects) {
    FSavedHeights.push_back({V, V->dy});
    if (IsStretcheable(V) && (V->Flags & flStretched) && V->dy >= 1) V->dy = MaxHeight - V->y;
  }
}

void TfrBand::UnStretchObjects() {
  for (auto& [V, H] : FSavedHeights) V->dy = H;
  FSavedHeights.clear();
}

bool TfrBand::CheckPageBreak(Integer ay, Integer ady, bool TestOnly) {
  TfrBand* CF = Parent->Bands[btColumnFooter];
  Integer Footer = CF && CF->Printable() ? CF->dy : 0;
  bool NotFit = ay + ady + Footer > Parent->CurBottomY;
  if (NotFit && !TestOnly) Parent->NewColumn(this);
  return NotFit;
}

void TfrBand::PrintObjects() {
  TfrEMFPages* E = MasterReport ? MasterReport->EMFPages : nullptr;
  if (!E || PageNo < 0 || PageNo >= E->Count()) return;
  TStream* Stream = E->Pages(PageNo)->Stream;
  for (TfrView* V : Objects) {
    if (V->Typ == gtSubReport) break;
    if (V->Parent != this) continue;
    if (frFirstPassDraw && !Breaked) continue;
    Integer OX = V->x, OY = V->y;
    V->x += Parent->XAdjust - Parent->LeftEdge();
    V->y += y;
    auto* M = dynamic_cast<TfrMemoView*>(V);
    bool Whole = M && M->DrawMode != 2;
    Guarded(V, [&] {
      CurView = V;
      V->Print(Stream);
    });
    if (Whole && !ErrorFlag)
      for (TfrView* H : Parent->HookObjects) H->OnHook(V);
    V->x = OX;
    V->y = OY;
    if (MasterReport->Terminated) break;
  }
}

void TfrBand::DoPrint() {
  bool FollowsY = Typ != btPageFooter && Typ != btOverlay && Typ != btNone;
  if (FollowsY) y = Parent->CurY;
  if (Stretched) {
    Integer H = OwnHeight();
    if (H > dy) StretchObjects(H);
    maxdy = H;
    if (FollowsY && !Breaked) {
      CheckPageBreak(y, H, false);
      y = Parent->CurY;
    }
    PrintObjects();
    UnStretchObjects();
    if (FollowsY) Parent->CurY += H;
  } else {
    if (FollowsY && !Breaked) {
      CheckPageBreak(y, dy, false);
      y = Parent->CurY;
    }
    PrintObjects();
    if (FollowsY) Parent->CurY += dy;
  }
  if (Parent->LastBand != this) {
    CurColumn = 1;
    Parent->LastBand = this;
  }
  y = DesignY;
  if (IsDataBand()) DoAggregate();
}

bool TfrBand::Draw() {
  bool Result = false;
  CurBand = this;
  CurView = View;
  CalculatedHeight = -1;
  ForceNewPage = ForceNewColumn = false;
  if (CurReport) CurReport->OnBeginBand(this);
  if (Script->Count() > 0) {
    static TInterpretator Interp;
    Guarded(View, [&] { Interp.DoScript(Script.get()); });
  }
  if (MasterReport && MasterReport->Terminated) return false;
  if (ForceNewPage) {
    Parent->CurColumn = Parent->RunColumns - 1;
    Parent->NewColumn(this);
  }
  if (ForceNewColumn) Parent->NewColumn(this);
  if (Visible) {
    if (Typ == btColumnHeader) Parent->ColPos = Parent->CurY;
    if (Typ == btPageFooter) y = Parent->CurBottomY;
    if (Printable() && Typ != btPageFooter && Typ != btOverlay && Typ != btNone) {
      if (CalcHeight() + Parent->CurY > Parent->CurBottomY && !Breaked) {
        Result = true;
        CheckPageBreak(Parent->CurY, 10000, false);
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
  } else {
    if (ChildBand && PrintChildIfInvisible) ChildBand->Draw();
    CurBand = this;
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
  FEntryCounts.resize(size_t(Values.Count()), 0);
  String LastExpr;
  Variant LastValue;
  bool HaveLast = false;
  for (Integer I = 0; I < Values.Count(); ++I) {
    std::vector<String> F = SplitKey(Values.GetName(I));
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
    if (HaveLast && Expr == LastExpr) {
      V = LastValue;
    } else {
      bool Ok = Guarded(CurView, [&] { V = frParser.Calc(Expr); });
      if (!Ok) return;
      LastExpr = Expr;
      LastValue = V;
      HaveLast = true;
    }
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
  if (Code == frAggCount) {
    BandName = ArgText(p1);
    Flag = ArgText(p2);
  } else {
    Expr = ArgText(p1);
    BandName = ArgText(p2);
    Flag = ArgText(p3);
  }
  if (frAggrCollecting) {
    Val = 0;
    TfrBand* D = GCollectBand;
    TfrBand* S = GShowBand;
    if (!D || !S) return;
    bool Match = BandName.empty() ? DrivingType(S->Typ) == D->Typ : SameText(BandName, D->Name);
    if (!Match) return;
    D->AddAggregateValue(S->Name + KeySep + Char(Code) + KeySep + Expr + KeySep + Flag);
    S->AggrBand = D;
    return;
  }
  TfrBand* S = CurBand;
  if (!S || !S->AggrBand) {
    Val = 0;
    return;
  }
  Val = S->AggrBand->GetAggregateValue(S->Name + KeySep + Char(Code) + KeySep + Expr + KeySep + Flag);
}

// Registers the totals band S shows on data band D.
void frRegisterAggregates(TfrBand* D, TfrBand* S) {
  TStringList Calls;
  TAggregateFunctionsSplitter Splitter(&Calls, CurReport ? &CurReport->Dictionary->Variables : nullptr);
  Splitter.SplitScript(S->Script.get());
  for (TfrView* V : S->Objects) {
    if (V->Parent != S) continue;
    Splitter.SplitMemo(V->Memo.get());
    Splitter.SplitScript(V->Script.get());
  }
  if (Calls.Count() == 0) return;
  bool Saved = frAggrCollecting;
  frAggrCollecting = true;
  GCollectBand = D;
  GShowBand = S;
  for (Integer I = 0; I < Calls.Count(); ++I) {
    try {
      frParser.Calc(Calls.Strings(I));
    } catch (...) {
      // A call that does not evaluate registers nothing; printing reports it.
    }
  }
  GCollectBand = GShowBand = nullptr;
  frAggrCollecting = Saved;
}

// ===========================================================================
// TAggregateFunctionsSplitter

namespace {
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
