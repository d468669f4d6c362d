// Report values: names and functions of expressions, function libraries and
// the report-side script interpreter.
#include <set>

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "report/FR_Class.h"

// Holds what scripts assign to names not claimed elsewhere, and array cells under keys starting
// with "Arr_". GetVariableValue asks it after the dictionary and the report's own names, so those
// shadow an entry of the same name.
TfrVariables frVariables;
// While true, a name met again during its own evaluation yields an empty value instead of raising
// EParserError.
bool frAggrCollecting = false;
// Receives the text when a script assigns PROGRESS. It may be left unset, so it is tested before
// the call.
std::function<void(const String&)> frProgressTextHook;

namespace {
// The parser asks the report being worked on.
TfrParser MakeParser() {
  // The callbacks look up CurReport when they run, not when the parser is built, so one parser
  // serves whichever report is current. Without a report they leave the result as it was.
  TfrParser P;
  P.OnGetValue = [](const String& Name, Variant& Value) {
    if (CurReport) CurReport->GetVariableValue(Name, Value);
  };
  P.OnFunction = [](const String& Name, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) {
    if (CurReport) CurReport->DoFunction(Name, p1, p2, p3, Val);
  };
  return P;
}

struct TColorName {
  const char* Name;
  TColor Value;
};
// The position is the colour index: these 17 entries take indexes 0 to 16 in frColorName and
// frColorValue, which have the 17 written out.
const TColorName ColorNames[] = {
    {"clWhite", clWhite}, {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen},
    {"clOlive", clOlive}, {"clNavy", clNavy},   {"clPurple", clPurple}, {"clTeal", clTeal},
    {"clGray", clGray},   {"clSilver", clSilver}, {"clRed", clRed},     {"clLime", clLime},
    {"clYellow", clYellow}, {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua},
    {"clTransparent", TColor(0x1FFFFFFF)}};
// The position is also the Windows system colour number, so the order must not change. The 25
// entries follow the plain colours as indexes 17 to 41.
const char* const SystemColorNames[] = {
    "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow",
    "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder", "clInactiveBorder",
    "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow", "clGrayText",
    "clBtnText", "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk"};

}  // namespace

// The index is not checked: it must lie between 0 and 41.
String frColorName(Integer Index) {
  return Index < 17 ? ColorNames[Index].Name : SystemColorNames[Index - 17];
}

// A system colour is its number with the top bit set: index 32 gives 32 - 17 = 15, so 0x8000000F,
// the value of clBtnFace.
TColor frColorValue(Integer Index) {
  return Index < 17 ? ColorNames[Index].Value : TColor(0x80000000u | unsigned(Index - 17));
}

namespace {

// Compares without regard to case and leaves Value untouched when no name fits.
bool ColorByName(const String& Name, Variant& Value) {
  for (const auto& C : ColorNames)
    if (SameText(Name, C.Name)) {
      Value = Integer(C.Value);
      return true;
    }
  for (Integer I = 0; I < 25; ++I)
    if (SameText(Name, SystemColorNames[I])) {
      Value = Integer(0x80000000u | unsigned(I));
      return true;
    }
  return false;
}

// An unassigned value and an empty string both count as "no answer". GetVariableValue uses this to
// decide whether the OnGetValue handler dealt with the name.
bool IsEmptyValue(const Variant& V) { return VarIsEmpty(V) || (VarIsStr(V) && V.AsString().empty()); }

// A property of an object of the current page by "Object.Property", or of
// the object being printed.
bool ObjectProperty(const String& Name, Variant& Value) {
  // The name is cut at the first dot, so "Memo1.Font.Size" asks Memo1 for "Font.Size". If the
  // object exists but gives null, the search ends there. If no object has that name, the whole
  // text is tried on CurView, which lets a bare "Font.Size" reach the view being printed.
  auto Dot = Name.find('.');
  if (Dot != String::npos) {
    String Obj = Name.substr(0, Dot), Prop = Name.substr(Dot + 1);
    if (CurPage)
      if (TfrView* V = CurPage->FindObject(Obj)) {
        Variant R = V->GetPropValue(Prop);
        if (!VarIsNull(R)) {
          Value = R;
          return true;
        }
        return false;
      }
  }
  if (CurView) {
    Variant R = CurView->GetPropValue(Name);
    if (!VarIsNull(R)) {
      Value = R;
      return true;
    }
  }
  return false;
}

// The fixed names are compared exactly, so they must arrive in upper case. Object properties are
// tried before colour names. The page measures give 0 when there is no current page.
bool BuiltInName(const String& Name, Variant& Value) {
  if (Name == "MROK") Value = 1;
  else if (Name == "MRCANCEL") Value = 2;
  else if (Name == "CRLF") Value = String("\r\n");
  else if (Name == "CURY") Value = CurPage ? CurPage->CurY : 0;
  else if (Name == "FREESPACE") Value = CurPage ? CurPage->CurBottomY - CurPage->CurY : 0;
  else if (Name == "FINALPASS") Value = CurReport && CurReport->FinalPass;
  else if (Name == "PAGEHEIGHT") Value = CurPage ? CurPage->CurBottomY : 0;
  else if (Name == "PAGEWIDTH") Value = CurPage ? CurPage->RightEdge() : 0;
  else if (ObjectProperty(Name, Value)) return true;
  else return ColorByName(Name, Value);
  return true;
}

// Names being evaluated as expressions right now.
std::multiset<String>& Evaluating() {
  static std::multiset<String> S;
  return S;
}

// Builds the variable name of an array cell. With a name, X and index 3 give "Arr_X_3"; without
// one, index 3 gives "Arr_3". The index is evaluated as an expression, while the array name is
// used as plain text.
String ArrayKey(const Variant& p1, const Variant& p2, bool Named) {
  Integer Index = static_cast<Integer>(frParser.Calc(Named ? p2 : p1));
  if (!Named) return "Arr_" + IntToStr(Index);
  return "Arr_" + Trim(p1.AsString()) + "_" + IntToStr(Index);
}

// Tells the named array form from the unnamed one: the named form fills one more parameter.
bool HasArg(const Variant& V) { return !VarIsEmpty(V) && !VarIsNull(V) && !Trim(V.AsString()).empty(); }
}  // namespace

TfrParser frParser = MakeParser();

// Sources are asked in a fixed order: the OnGetValue handler, the dictionary, the report's own
// names, frVariables, then built-in names, object properties and colours. What is left is
// evaluated as an expression.
void TfrReport::GetVariableValue(const String& Name, Variant& Value) {
  Value = Unassigned();
  if (OnGetValue) {
    OnGetValue(Name, Value);
    if (!IsEmptyValue(Value)) return;
  }
  auto& Guard = Evaluating();
  // frParser.Calc at the end can ask for the same name again through the parser's OnGetValue.
  // Without this check an unknown name could recurse without end.
  if (Guard.count(Name)) {
    if (frAggrCollecting) {
      Value = Unassigned();
      return;
    }
    throw EParserError(frLoadStr(frUndefinedSymbol) + " \"" + Name + "\"");
  }
  // Takes the name out again on every way out, exceptions included. Erasing by iterator removes
  // just this call's entry.
  struct TGuard {
    std::multiset<String>& S;
    std::multiset<String>::iterator It;
    ~TGuard() { S.erase(It); }
  } Hold{Guard, Guard.insert(Name)};
  // The default for branches that return without a value of their own, such as VALUE, or LINE#
  // when no band has a dataset.
  Value = 0;
  if (Dictionary->IsVariable(Name)) {
    Value = Dictionary->GetValue(Name);
    return;
  }
  if (Name == "VALUE") return;  // the value being formatted, set while memos print
  if (Name == "PAGE#") {
    Value = PageNo + 1;
    return;
  }
  if (Name == "DATE") {
    Value = Variant::FromDateTime(ReportDate);
    return;
  }
  if (Name == "TIME") {
    Value = Variant::FromDateTime(ReportTime);
    return;
  }
  if (Name == "LINE#" || Name == "LINETHROUGH#") {
    // The current band's, or that of the data band its links lead to.
    TfrBand* B = CurBand;
    // The counter ends the walk even if the DataBand links form a circle.
    for (Integer Guard = 0; B && !B->DataSet && Guard < frBandTypeCount; ++Guard) B = B->DataBand;
    if (B && B->DataSet) Value = B->Positions[Name == "LINE#" ? 0 : 1];
    return;
  }
  if (Name == "COLUMN#") {
    // CurColumn counts from 0, so the first column shows as 1. Without a page the answer is also
    // 1.
    Value = CurPage ? CurPage->CurColumn + 1 : 1;
    return;
  }
  if (Name == "CURRENT#") {
    Value = CurPage ? CurPage->CurPos : 0;
    return;
  }
  if (Name == "TOTALPAGES") {
    Value = TotalPages;
    return;
  }
  Integer I = frVariables.IndexOf(Name);
  if (I >= 0) {
    Value = frVariables.GetValue(I);
    return;
  }
  // Drops the default of 0, so that a name which nobody resolves does not pass for a number.
  Value = Unassigned();
  if (BuiltInName(Name, Value)) return;
  Value = frParser.Calc(Name);
}

// Libraries come first, and the first one that knows the name ends the search even if its result
// is empty. The user handler, by contrast, counts as having answered only if it leaves a value in
// Val. An unknown name leaves Val as it came in.
void TfrReport::DoFunction(const String& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                           Variant& Val) {
  for (TfrFunctionLibrary* L : frFunctionLibraries())
    if (L->OnFunction(Name, p1, p2, p3, Val)) return;
  if (OnUserFunction) {
    OnUserFunction(Name, p1, p2, p3, Val);
    if (!VarIsEmpty(Val)) return;
  }
  String N = UpperCase(Name);
  if (N == "STOPREPORT") {
    // This and the next two commands just set a flag on the report or the band; nothing stops or
    // moves at this point.
    if (CurReport) CurReport->Terminated = true;
  } else if (N == "NEWPAGE") {
    if (CurBand) CurBand->ForceNewPage = true;
  } else if (N == "NEWCOLUMN") {
    if (CurBand) CurBand->ForceNewColumn = true;
  } else if (N == "SHOWBAND") {
    String Band = Trim(VarToStr(p1));
    // Takes off one matching pair of quotes, so 'Child1' becomes Child1. The length test keeps a
    // lone quote from being taken for both ends.
    if (Band.size() >= 2 && (Band[0] == '\'' || Band[0] == '"') && Band.back() == Band[0])
      Band = Band.substr(1, Band.size() - 2);
    if (CurPage) CurPage->ShowBandByName(Band);
  } else if (N == "SETARRAY") {
    // X[i] := e arrives as SETARRAY(X, i, e): the cell belongs to X.
    bool Named = HasArg(p3);
    // X[2] := 5 stores 5 under "Arr_X_2". In the unnamed form p1 is the index and p2 the value.
    frVariables.SetVariable(ArrayKey(p1, p2, Named), frParser.Calc(Named ? p3 : p2));
  } else if (N == "GETARRAY") {
    bool Named = HasArg(p2);
    Integer I = frVariables.IndexOf(ArrayKey(p1, p2, Named));
    // A cell that was never set reads as 0.
    Val = I >= 0 ? frVariables.GetValue(I) : Variant(0);
  } else if (N == "SETINDEXPROPERTY" || N == "GETINDEXPROPERTY") {
    // obj.prop[index]: the object's method of that name.
    TfrView* V = CurPage ? CurPage->FindObject(Trim(p1.AsString())) : nullptr;
    // The index p2 is passed on unevaluated, while the new value p3 is evaluated first.
    if (V) Val = V->DoMethod(N, p2, frParser.Calc(p3), Null());
  } else if (auto Dot = N.find('.'); Dot != String::npos && CurPage) {
    // "Band1.Next": a method of an object of the page.
    if (TfrView* V = CurPage->FindObject(Name.substr(0, Dot))) Val = V->DoMethod(N.substr(Dot + 1), p1, p2, p3);
  }
}

// Text after " #" overrides the view's format for this one value, and the part before it is the
// expression. Without the marker the whole text is evaluated and the view's own format applies.
void TfrReport::InternalOnGetValue(const String& ParName, String& ParValue) {
  String Expr = ParName;
  Integer Code = CurView ? CurView->Format : 0;
  String FormatStr = CurView ? CurView->FormatStr : String();
  auto Hash = ParName.find(" #");
  if (Hash != String::npos) {
    Expr = ParName.substr(0, Hash);
    frParseFormatText(ParName.substr(Hash + 2), Code, FormatStr);
  }
  Variant V = frParser.Calc(Expr);
  // Zero is tested before formatting, so 0.001 still prints even if its format rounds it to 0.00.
  // A value that cannot become a number raises an exception, which is swallowed so that the text
  // is shown as usual.
  if (CurView && (CurView->Flags & flHideZeros) && CurView->Typ == gtMemo && !VarIsNull(V) && !VarIsEmpty(V)) {
    bool Zero = false;
    try {
      Zero = V.AsDouble() == 0;
    } catch (...) {
    }
    if (Zero) {
      ParValue.clear();
      return;
    }
  }
  ParValue = frFormatValue(V, Code, FormatStr);
}

// ===========================================================================
// Function libraries

std::vector<TfrFunctionLibrary*>& frFunctionLibraries() {
  // Built on the first call, so other static objects can register libraries during start-up. The
  // list deletes its entries at exit, so a library added here must come from new and must not be
  // deleted elsewhere.
  static struct TLibs {
    std::vector<TfrFunctionLibrary*> L;
    TLibs() { L.push_back(new TfrStdFunctionLibrary); }
    ~TLibs() {
      for (auto* P : L) delete P;
    }
  } Libs;
  return Libs.L;
}

// The list is sorted, so the number handed to DoFunction is the alphabetical position, not the
// order in which the names are passed.
void TfrFunctionLibrary::SetNames(std::initializer_list<const char*> Names) {
  FList.SetSorted(true);
  for (const char* N : Names) FList.Add(N);
}

bool TfrFunctionLibrary::OnFunction(const String& FName, const Variant& p1, const Variant& p2, const Variant& p3,
                                    Variant& Val) {
  Integer I = FList.IndexOf(UpperCase(FName));
  if (I < 0) return false;
  DoFunction(I, p1, p2, p3, Val);
  return true;
}

TfrStdFunctionLibrary::TfrStdFunctionLibrary() {
  // The case labels in DoFunction are positions in this sorted list: AVG is 0, YEAROF is 15. A new
  // name shifts the numbers of all names sorted after it, and their cases must shift too.
  SetNames({"AVG", "COUNT", "DAYOF", "FORMATDATETIME", "FORMATFLOAT", "INPUT", "LENGTH", "LOWERCASE", "MAX", "MIN",
            "MONTHOF", "NAMECASE", "SUM", "TRIM", "UPPERCASE", "YEAROF"});
}

void TfrStdFunctionLibrary::DoFunction(Integer FNo, const Variant& p1, const Variant& p2, const Variant& p3,
                                       Variant& Val) {
  // Parameters arrive as unevaluated expressions and are calculated here. The aggregates get p1 to
  // p3 as they came.
  auto Arg = [](const Variant& P) { return frParser.Calc(P); };
  auto Text = [&](const Variant& P) { return VarToStr(Arg(P)); };
  auto DatePart = [&](const char* Fmt) { return StrToInt(FormatDateTime(Fmt, VarToDateTime(Arg(p1)))); };
  switch (FNo) {
    case 2: Val = DatePart("d"); break;
    case 3: Val = FormatDateTime(Text(p1), VarToDateTime(Arg(p2))); break;
    case 4: Val = FormatFloat(Text(p1), Arg(p2).AsDouble()); break;
    case 5: Val = InputBox("", Text(p1), Text(p2)); break;
    case 6: Val = Integer(Text(p1).size()); break;
    // The case functions turn accented letters of the text's code page too.
    case 7: Val = AnsiLowerCase(Text(p1)); break;
    case 10: Val = DatePart("m"); break;
    // Only the first character is raised: "JOHN SMITH" becomes "John smith".
    case 11: {
      String S = AnsiLowerCase(Text(p1));
      if (!S.empty()) S[0] = AnsiUpCase(S[0]);
      Val = S;
      break;
    }
    case 13: Val = Trim(Text(p1)); break;
    case 14: Val = AnsiUpperCase(Text(p1)); break;
    case 15: Val = DatePart("yyyy"); break;
    case 0: frAggregate(frAggAvg, p1, p2, p3, Val); break;
    case 1: frAggregate(frAggCount, p1, p2, p3, Val); break;
    case 8: frAggregate(frAggMax, p1, p2, p3, Val); break;
    case 9: frAggregate(frAggMin, p1, p2, p3, Val); break;
    case 12: frAggregate(frAggSum, p1, p2, p3, Val); break;
    default: break;
  }
}

// ===========================================================================
// TInterpretator

void TInterpretator::GetValue(const String& Name, Variant& Value) {
  if (CurReport) CurReport->GetVariableValue(Name, Value);
}

void TInterpretator::DoFunction(const String& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                                Variant& Val) {
  if (CurReport) CurReport->DoFunction(Name, p1, p2, p3, Val);
}

// An existing variable wins, so once a name is in frVariables later assignments stay there. Then
// come dictionary variables, the special names and object properties; anything else becomes a new
// variable.
void TInterpretator::SetValue(const String& Name, const Variant& Value) {
  Integer I = frVariables.IndexOf(Name);
  if (I >= 0) {
    frVariables.SetValue(I, Value);
    return;
  }
  if (CurReport && CurReport->Dictionary->IsVariable(Name)) {
    CurReport->Dictionary->Variables.SetVariable(Name, Value);
    return;
  }
  String U = UpperCase(Name);
  if (U == "MODALRESULT") {
    // The form of the dialog page being shown.
    if (CurPage && CurPage->DialogForm) CurPage->DialogForm->SetModalResult(TModalResult(static_cast<Integer>(Value)));
    return;
  }
  if (U == "CURY") {
    if (CurPage) CurPage->CurY = static_cast<Integer>(Value);
    return;
  }
  if (U == "PROGRESS") {
    if (frProgressTextHook) frProgressTextHook(VarToStr(Value));
    // Lets the windows repaint during a long run. Event handlers may therefore run before the
    // assignment returns.
    if (Application) Application->ProcessMessages();
    return;
  }
  auto Dot = Name.find('.');
  if (Dot != String::npos) {
    String Obj = Name.substr(0, Dot), Prop = Name.substr(Dot + 1);
    if (TfrView* V = CurPage ? CurPage->FindObject(Obj) : nullptr) {
      V->SetPropValue(Prop, Value);
      return;
    }
    // The view being printed gets the whole dotted name, but only if it knows the part before the
    // dot as a property.
    if (CurView && !VarIsNull(CurView->GetPropValue(Obj))) {
      CurView->SetPropValue(Name, Value);
      return;
    }
  } else if (CurView && !VarIsNull(CurView->GetPropValue(Name))) {
    CurView->SetPropValue(Name, Value);
    return;
  }
  frVariables.SetVariable(Name, Value);
}
