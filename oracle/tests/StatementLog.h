// Test helper: a recording wrapper of the statement entry points, so that a
// test sees every statement a session runs (its lines and its bound values),
// and its commits and rollbacks. A statement prepared before the log was made
// and run again unchanged shows no lines: make the log first.
#pragma once

#include "oracle/OracleCI.h"
#include "platform/SysUtils.h"

#include <cstring>
#include <map>
#include <vector>

namespace oratest {

struct TLoggedStatement {
  std::vector<String> Lines;
  // Bound values by upper-case name with colon, as text ("NULL" for none).
  std::map<String, String> Binds;
  // The external type each variable is bound with, by the same names.
  std::map<String, Integer> BindTypes;
};

class TStatementLog {
public:
  // Records what runs on Only's service context (all of them when nil).
  explicit TStatementLog(OCISvcCtx* Only = nullptr) {
    FOnly = Only;
    Log().clear();
    FPrepare = OCI.OCIStmtPrepare;
    FBind = OCI.OCIBindByName;
    FExecute = OCI.OCIStmtExecute;
    FCommit = OCI.OCITransCommit;
    FRollback = OCI.OCITransRollback;
    OCI.OCIStmtPrepare = [](OCIStmt* S, OCIError* E, const OraText* Text, ub4 Length, ub4 Syntax, ub4 Mode) {
      Texts()[S] = String(reinterpret_cast<const char*>(Text), Length);
      Binds()[S].clear();
      return FPrepare(S, E, Text, Length, Syntax, Mode);
    };
    OCI.OCIBindByName = [](OCIStmt* S, OCIBind** B, OCIError* E, const OraText* Name, sb4 NameLength, dvoid* Value,
                           sb4 Size, ub2 Type, dvoid* Ind, ub2* Len, ub2* Code, ub4 Max, ub4* Cur, ub4 Mode) {
      String N = UpperCase(NameLength < 0 ? String(reinterpret_cast<const char*>(Name))
                                          : String(reinterpret_cast<const char*>(Name), std::size_t(NameLength)));
      Binds()[S][N] = TBind{Value, Size, Type, static_cast<sb2*>(Ind)};
      return FBind(S, B, E, Name, NameLength, Value, Size, Type, Ind, Len, Code, Max, Cur, Mode);
    };
    OCI.OCIStmtExecute = [](OCISvcCtx* Svc, OCIStmt* S, OCIError* E, ub4 Iters, ub4 Offset, const OCISnapshot* In,
                            OCISnapshot* Out, ub4 Mode) {
      if (FOnly == nullptr || FOnly == Svc) Record(S);
      return FExecute(Svc, S, E, Iters, Offset, In, Out, Mode);
    };
    OCI.OCITransCommit = [](OCISvcCtx* Svc, OCIError* E, ub4 Flags) {
      if (FOnly == nullptr || FOnly == Svc) Log().push_back({{"COMMIT"}, {}});
      return FCommit(Svc, E, Flags);
    };
    OCI.OCITransRollback = [](OCISvcCtx* Svc, OCIError* E, ub4 Flags) {
      if (FOnly == nullptr || FOnly == Svc) Log().push_back({{"ROLLBACK"}, {}});
      return FRollback(Svc, E, Flags);
    };
  }
  ~TStatementLog() {
    OCI.OCIStmtPrepare = FPrepare;
    OCI.OCIBindByName = FBind;
    OCI.OCIStmtExecute = FExecute;
    OCI.OCITransCommit = FCommit;
    OCI.OCITransRollback = FRollback;
    Texts().clear();
    Binds().clear();
  }
  TStatementLog(const TStatementLog&) = delete;
  TStatementLog& operator=(const TStatementLog&) = delete;

  static std::vector<TLoggedStatement>& Log() {
    static std::vector<TLoggedStatement> L;
    return L;
  }
  void Clear() { Log().clear(); }
  // The lines of every recorded statement, in order.
  std::vector<std::vector<String>> Statements() const {
    std::vector<std::vector<String>> Result;
    for (auto& S : Log()) Result.push_back(S.Lines);
    return Result;
  }
  // Statements whose first line begins with Prefix (case-insensitive).
  std::vector<TLoggedStatement> Matching(const String& Prefix) const {
    std::vector<TLoggedStatement> Result;
    for (auto& S : Log())
      if (!S.Lines.empty() && UpperCase(S.Lines[0]).rfind(UpperCase(Prefix), 0) == 0) Result.push_back(S);
    return Result;
  }

private:
  struct TBind {
    dvoid* Value;
    sb4 Size;
    ub2 Type;
    sb2* Ind;
  };
  static std::map<OCIStmt*, String>& Texts() {
    static std::map<OCIStmt*, String> T;
    return T;
  }
  static std::map<OCIStmt*, std::map<String, TBind>>& Binds() {
    static std::map<OCIStmt*, std::map<String, TBind>> B;
    return B;
  }
  static void Record(OCIStmt* S) {
    TLoggedStatement Entry;
    String Text = Texts()[S];
    std::size_t Start = 0;
    while (Start < Text.size()) {
      std::size_t End = Text.find('\n', Start);
      if (End == String::npos) End = Text.size();
      String Line = Text.substr(Start, End - Start);
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      Entry.Lines.push_back(Line);
      Start = End + 1;
    }
    for (auto& [Name, B] : Binds()[S]) {
      String Value = "?";
      if (B.Ind && *B.Ind == -1)
        Value = "NULL";
      else if ((B.Type == 5 || B.Type == 1) && B.Value)
        Value = String(static_cast<const char*>(B.Value), strnlen(static_cast<const char*>(B.Value), std::size_t(B.Size)));
      else if (B.Type == 3 && B.Value && B.Size == 4)
        Value = IntToStr(*static_cast<const std::int32_t*>(B.Value));
      else if (B.Type == 4 && B.Value && B.Size == 8)
        Value = FloatToStr(*static_cast<const double*>(B.Value));
      Entry.Binds[Name] = Value;
      Entry.BindTypes[Name] = B.Type;
    }
    Log().push_back(Entry);
  }
  static inline OCISvcCtx* FOnly = nullptr;
  static inline decltype(OCI.OCIStmtPrepare) FPrepare = nullptr;
  static inline decltype(OCI.OCIBindByName) FBind = nullptr;
  static inline decltype(OCI.OCIStmtExecute) FExecute = nullptr;
  static inline decltype(OCI.OCITransCommit) FCommit = nullptr;
  static inline decltype(OCI.OCITransRollback) FRollback = nullptr;
};

}  // namespace oratest
