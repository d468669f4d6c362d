#include "oracle/Oracle.h"

#include <algorithm>
#include <cstring>

Integer MaxErrorMessageLength = 1023;
TScreenCursorHook OracleScreenCursorHook = nullptr;

namespace {

const char* const CRLF = "\r\n";
constexpr size_t ErrorBufferSize = 4001;

// The process-wide session list and the mutex that guards the instance counter.
struct TUnitState {
  TThreadList Sessions;
  // Lives as long as the process: other units may still count at exit.
  HANDLE Global = CreateMutex(nullptr, false, nullptr);
  Integer Instances = 0;
};
TUnitState& Unit() {
  static TUnitState state;
  return state;
}

bool IsNameChar(unsigned char c) {
  return c == '#' || c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z') || c >= 128;
}

TObject* NumberObject(Integer n) { return reinterpret_cast<TObject*>(static_cast<NativeInt>(n)); }

String ZeroTerminated(const char* Buffer, size_t Max) {
  return String(Buffer, strnlen(Buffer, Max));
}

// "Oracle7 Server Release 7.3.4" runs the OCI7 call set; any later server
// keeps OCI8 mode.
bool IsPreOracle8Server(const String& Banner) {
  String text = UpperCase(Banner);
  size_t p = text.find("ORACLE");
  while (p != String::npos) {
    size_t q = p + 6;
    if (q < text.size() && text[q] >= '0' && text[q] <= '9') return std::atoi(text.c_str() + q) < 8;
    p = text.find("ORACLE", q);
  }
  p = text.find("RELEASE ");
  if (p != String::npos && p + 8 < text.size() && text[p + 8] >= '0' && text[p + 8] <= '9')
    return std::atoi(text.c_str() + p + 8) < 8;
  return false;
}

// An identifier for a statement: as typed when already quoted, else the
// upper-cased name in double quotes.
String QuotedIdentifier(const String& Name) {
  if (Name.size() >= 2 && Name.front() == '"' && Name.back() == '"') return Name;
  return AnsiQuotedStr(UpperCase(Name), '"');
}

// The items of a thread-safe list, copied under its lock.
std::vector<Pointer> Snapshot(TThreadList* List) {
  TList* list = List->LockList();
  std::vector<Pointer> items(list->List(), list->List() + list->Count());
  List->UnlockList();
  return items;
}

}  // namespace

bool ServerBannerIsPreOracle8(const String& Banner) { return IsPreOracle8Server(Banner); }

// ---------------------------------------------------------------------------
// EOracleError

EOracleError::EOracleError(TOracleSession* Session, NativeInt ErrorSource) {
  char buffer[ErrorBufferSize] = {};
  sb4 code = 0;
  if (Session && Session->OCI8Mode()) {
    if (OCI.OCIErrorGet)
      OCI.OCIErrorGet(reinterpret_cast<dvoid*>(ErrorSource), 1, nullptr, &code,
                      reinterpret_cast<OraText*>(buffer), ErrorBufferSize, OCI_HTYPE_ERROR);
  } else {
    if (OCI.oerhms && Session)
      OCI.oerhms(Session->GetLDA(), static_cast<sb2>(ErrorSource), reinterpret_cast<OraText*>(buffer),
                 ErrorBufferSize);
    code = static_cast<sb4>(ErrorSource);
  }
  if (Session) Session->ReleaseLock();
  if (MaxErrorMessageLength >= 0 && MaxErrorMessageLength < Integer(ErrorBufferSize))
    buffer[MaxErrorMessageLength] = 0;
  buffer[ErrorBufferSize - 1] = 0;
  SetMessage(buffer);
  ErrorCode = code;
}

// ---------------------------------------------------------------------------
// Free routines

namespace Oracle {

void DateTimeToOracleDate(TDateTime Value, void* Buffer) {
  Word year, month, day, hour, min, sec, msec;
  DecodeDateTime(Value, year, month, day, hour, min, sec, msec);
  // Outside the years 1..9999 there is no date to store.
  if (year == 0) throw EConvertError(Format("%g is not a valid date", {Value}));
  Byte* b = static_cast<Byte*>(Buffer);
  b[0] = Byte(year / 100 + 100);
  b[1] = Byte(year % 100 + 100);
  b[2] = Byte(month);
  b[3] = Byte(day);
  b[4] = Byte(hour + 1);
  b[5] = Byte(min + 1);
  b[6] = Byte(sec + 1);
}

TDateTime OracleDateToDateTime(const void* Buffer) {
  const Byte* b = static_cast<const Byte*>(Buffer);
  Integer year = (Integer(b[0]) - 100) * 100 + (Integer(b[1]) - 100);
  // Years before 1 (BC) have no date-time: the encoding refuses them.
  TDateTime date = EncodeDate(Word(year < 1 || year > 9999 ? 0 : year), b[2], b[3]);
  TDateTime time = EncodeTime(Word(Integer(b[4]) - 1), Word(Integer(b[5]) - 1), Word(Integer(b[6]) - 1), 0);
  return date < 0 ? date - time : date + time;
}

String FetchedText(const String& Text, TOracleSession* Session) {
  if (!Session || Session->Preferences()->ConvertCRLF()) return AdjustLineBreaks(Text);
  return Text;
}

String BoundText(const String& Text, TOracleSession* Session) {
  if (!Session || Session->Preferences()->ConvertCRLF()) {
    String s = Text;
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
  }
  return Text;
}

void BufferToVariant(const void* Buffer, Integer ExternalType, Integer Length, Variant& Value,
                     TOracleSession* Session) {
  const char* p = static_cast<const char*>(Buffer);
  switch (ExternalType) {
    case otSubst:
    case otString:
    case otLongString:
    case otCharZ: {
      size_t max = Length > 0 ? size_t(Length) : strlen(p);
      Value = FetchedText(ZeroTerminated(p, max), Session);
      break;
    }
    case otInteger: {
      Integer v;
      std::memcpy(&v, p, sizeof v);
      Value = v;
      break;
    }
    case otFloat: {
      double v;
      std::memcpy(&v, p, sizeof v);
      Value = v;
      break;
    }
    case otLong:
      Value = String(p, size_t(std::max(Length, 0)));
      break;
    case otDate:
      Value = Variant::FromDateTime(OracleDateToDateTime(p));
      break;
    case otLongRaw:
      Value = VarArrayOfBytes(String(p, size_t(std::max(Length, 0))));
      break;
    case otObject:
    case otReference:
    case otCLOB:
    case otBLOB:
    case otBFile:
    case otCursor: {
      // Handles are pointers: they need 64 bits here.
      void* h;
      std::memcpy(&h, p, sizeof h);
      Value = Int64(reinterpret_cast<NativeInt>(h));
      break;
    }
    default:
      Value = Variant();
      break;
  }
}

TStringList* FindVariables(const String& SQL, bool IncludeDuplicates) {
  enum { S, V, Q, C } state = S;
  auto* list = new TStringList();
  const String text = SQL + CRLF;
  const size_t n = text.size();
  String endMark, name;
  size_t start = 0;
  auto at = [&](size_t i) -> char { return i < n ? text[i] : '\0'; };
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    switch (state) {
      case S:
        if (c == ':') {
          state = V;
          name.clear();
          start = i + 1;
        } else if (c == '\'') {
          state = Q;
          endMark = "'";
        } else if (c == '/' && at(i + 1) == '*') {
          state = C;
          endMark = "*/";
        } else if (c == '-' && at(i + 1) == '-') {
          state = C;
          endMark = CRLF;
        }
        break;
      case Q:
        if (c == endMark[0]) state = S;
        break;
      case C:
        if (c == endMark[0] && at(i + 1) == endMark[1]) {
          state = S;
        } else if (endMark[0] == '\r' && c == '\n') {
          // A line comment also ends at a bare line feed, as on the server.
          state = S;
        }
        break;
      case V:
        if (IsNameChar(static_cast<unsigned char>(c))) {
          name += c;
        } else {
          name = UpperCase(name);
          if (!name.empty() && (IncludeDuplicates || list->IndexOf(name) < 0))
            list->AddObject(name, NumberObject(Integer(start)));
          state = S;
        }
        break;
    }
  }
  return list;
}

Integer VariablePosition(TStringList* List, Integer Index) {
  return static_cast<Integer>(reinterpret_cast<NativeInt>(List->Objects(Index)));
}

Integer NextInstanceNumber() {
  TUnitState& unit = Unit();
  WaitForSingleObject(unit.Global, INFINITE);
  Integer result = ++unit.Instances;
  ReleaseMutex(unit.Global);
  return result;
}

void CheckOCI8(TOracleSession* Session, const String& FeatureName) {
  if (Session && Session->Connected() && Session->OCI8Mode()) return;
  if (OCI8Available) throw Exception(FeatureName + " requires OCI8 mode, but OCI7 mode is used.");
  throw Exception(FeatureName + " requires Net8, which is not detected on this PC");
}

}  // namespace Oracle

// ---------------------------------------------------------------------------
// TSessionPreferences

IMPLEMENT_CLASS(TSessionPreferences, p) {
  p.Prop("FloatPrecision", &TSessionPreferences::FloatPrecision, &TSessionPreferences::SetFloatPrecision)
      .Default(0);
  p.Prop("IntegerPrecision", &TSessionPreferences::IntegerPrecision, &TSessionPreferences::SetIntegerPrecision)
      .Default(0);
  p.Prop("SmallIntPrecision", &TSessionPreferences::SmallIntPrecision,
         &TSessionPreferences::SetSmallIntPrecision)
      .Default(-1);
  p.Prop("UseOCI7", &TSessionPreferences::UseOCI7, &TSessionPreferences::SetUseOCI7).Default(false);
  p.Prop("ConvertCRLF", &TSessionPreferences::ConvertCRLF, &TSessionPreferences::SetConvertCRLF).Default(true);
  p.Prop("TrimStringFields", &TSessionPreferences::TrimStringFields, &TSessionPreferences::SetTrimStringFields)
      .Default(true);
  p.Prop("MaxStringFieldSize", &TSessionPreferences::MaxStringFieldSize,
         &TSessionPreferences::SetMaxStringFieldSize);
  p.Prop("ZeroDateIsNull", &TSessionPreferences::ZeroDateIsNull, &TSessionPreferences::SetZeroDateIsNull)
      .Default(true);
}

TSessionPreferences::TSessionPreferences(TOracleSession* Session) : FSession(Session) {
  TComponent* owner = Session ? Session->Owner() : nullptr;
  if (owner && owner->ClassParent() && UpperCase(owner->ClassParent()->Name) == "TREMOTEDATAMODULE")
    FMaxStringFieldSize = 255;
}

void TSessionPreferences::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TSessionPreferences*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  SetFloatPrecision(s->FFloatPrecision);
  SetIntegerPrecision(s->FIntegerPrecision);
  FSmallIntPrecision = s->FSmallIntPrecision;
  SetUseOCI7(s->FUseOCI7);
  SetConvertCRLF(s->FConvertCRLF);
  FTrimStringFields = s->FTrimStringFields;
  SetMaxStringFieldSize(s->FMaxStringFieldSize);
  FZeroDateIsNull = s->FZeroDateIsNull;
}

void TSessionPreferences::SetFloatPrecision(Integer Value) { FFloatPrecision = Value; }
void TSessionPreferences::SetIntegerPrecision(Integer Value) { FIntegerPrecision = Value; }
void TSessionPreferences::SetMaxStringFieldSize(Integer Value) { FMaxStringFieldSize = Value; }

void TSessionPreferences::SetUseOCI7(bool Value) {
  if (Value == FUseOCI7) return;
  if (FSession && FSession->Connected())
    throw Exception("Cannot change UseOCI7 property when session is connected");
  FUseOCI7 = Value;
}

void TSessionPreferences::SetConvertCRLF(bool Value) {
  if (Value == FConvertCRLF) return;
  if (FSession && FSession->Connected())
    throw Exception("Cannot change ConvertCRLF property when session is connected");
  FConvertCRLF = Value;
}

// ---------------------------------------------------------------------------
// TOracleSession

IMPLEMENT_CLASS(TOracleSession, p) {
  p.Prop("LogonUsername", &TOracleSession::LogonUsername, &TOracleSession::SetLogonUsername);
  p.Prop("LogonPassword", &TOracleSession::LogonPassword, &TOracleSession::SetLogonPassword);
  p.Prop("LogonDatabase", &TOracleSession::LogonDatabase, &TOracleSession::SetLogonDatabase);
  p.Prop("Connected", &TOracleSession::Connected, &TOracleSession::SetConnected).Default(false);
  p.Prop("RollbackOnDisconnect", &TOracleSession::RollbackOnDisconnect, &TOracleSession::SetRollbackOnDisconnect)
      .Default(false);
  p.Prop("DesignConnection", &TOracleSession::DesignConnection, &TOracleSession::SetDesignConnection)
      .Default(false);
  p.Prop("AutoCommit", &TOracleSession::AutoCommit, &TOracleSession::SetAutoCommit).Default(false);
  p.Prop("NullValue", &TOracleSession::NullValue, &TOracleSession::SetNullValue).Default(nvUnAssigned);
  p.Prop("SQLTrace", &TOracleSession::SQLTrace, &TOracleSession::SetSQLTrace).Default(stUnchanged);
  p.Prop("OptimizerGoal", &TOracleSession::OptimizerGoal, &TOracleSession::SetOptimizerGoal).Default(ogUnchanged);
  p.Prop("IsolationLevel", &TOracleSession::IsolationLevel, &TOracleSession::SetIsolationLevel)
      .Default(ilUnchanged);
  p.Prop("ThreadSafe", &TOracleSession::ThreadSafe, &TOracleSession::SetThreadSafe).Default(false);
  p.Prop("BytesPerCharacter", &TOracleSession::BytesPerCharacter, &TOracleSession::SetBytesPerCharacter)
      .Default(bc1Byte);
  p.Prop("Cursor", &TOracleSession::Cursor, &TOracleSession::SetCursor).Default(crSQLWait);
  p.Prop("MessageTable", &TOracleSession::MessageTable, &TOracleSession::SetMessageTable);
  p.Prop("Preferences", &TOracleSession::Preferences, &TOracleSession::SetPreferences);
  p.Prop("BeforeLogOn", &TOracleSession::BeforeLogOn);
  p.Prop("AfterLogOn", &TOracleSession::AfterLogOn);
  p.Prop("OnChange", &TOracleSession::OnChange);
}

TThreadList* TOracleSession::Sessions() { return &Unit().Sessions; }

TOracleSession::TOracleSession(TComponent* Owner)
    : TComponent(Owner), FMutex(CreateMutex(nullptr, false, nullptr)) {
  FPreferences = std::make_unique<TSessionPreferences>(this);
  FInstanceNumber = Oracle::NextInstanceNumber();
  for (auto& list : FDependants) list = std::make_unique<TThreadList>();
  Sessions()->Add(this);
}

TOracleSession::~TOracleSession() {
  FDestroying = true;
  try {
    LogOff();
  } catch (const Exception&) {
    // Going away: a failing logoff must not stop the destruction.
  }
  std::vector<Pointer> attached = Snapshot(FDependants[sdQueries].get());
  for (auto it = attached.rbegin(); it != attached.rend(); ++it)
    if (*it != FInternalQuery) static_cast<TOracleQuery*>(*it)->DetachSession();
  delete FInternalQuery;
  FInternalQuery = nullptr;
  FreeHandles();
  Sessions()->Remove(this);
  CloseHandle(FMutex);
}

bool TOracleSession::IsDesignConnectionLoading() const {
  return FDesignConnection && !ComponentState().Contains(csDesigning) && ComponentState().Contains(csLoading);
}

void TOracleSession::UpdateODBCFlags() {
  FODBC = UpperCase(FLogonDatabase).find("ODBC:") != String::npos ||
          UpperCase(FLogonUsername).find("ODBC:") != String::npos;
  FOCA60 = FODBC && !ReadLocalMachineString("SOFTWARE\\ORACLE", "OCA60").empty();
}

void TOracleSession::SetLogonUsername(const String& Value) {
  if (Value == FLogonUsername || IsDesignConnectionLoading()) return;
  FLogonUsername = Value;
  UpdateODBCFlags();
}

void TOracleSession::SetLogonPassword(const String& Value) {
  if (Value == FLogonPassword || IsDesignConnectionLoading()) return;
  FLogonPassword = Value;
  UpdateODBCFlags();
}

void TOracleSession::SetLogonDatabase(const String& Value) {
  if (Value == FLogonDatabase || IsDesignConnectionLoading()) return;
  FLogonDatabase = Value;
  UpdateODBCFlags();
}

// A user name typed as user/password@database fills the three properties.
// Separately set properties stay as they are: a password may hold "@" and a
// user name "/".
void TOracleSession::SplitLogon() {
  if (!FLogonPassword.empty()) return;
  String s = FLogonUsername;
  if (!FLogonDatabase.empty()) s += "@" + FLogonDatabase;
  size_t slash = s.find('/');
  size_t at = s.find('@', slash == String::npos ? 0 : slash);
  if (slash != String::npos) {
    FLogonUsername = s.substr(0, slash);
    FLogonPassword = s.substr(slash + 1, (at == String::npos ? s.size() : at) - slash - 1);
  } else if (at != String::npos) {
    FLogonUsername = s.substr(0, at);
  }
  FLogonDatabase = at != String::npos && at + 1 < s.size() ? s.substr(at + 1) : String();
  UpdateODBCFlags();
}

void TOracleSession::BusyCursor() {
  if (FCursor == 0 || !OracleScreenCursorHook) return;
  if (FCursorDepth++ == 0) FSavedCursor = OracleScreenCursorHook(FCursor);
}

void TOracleSession::RestoreCursor() {
  if (FCursor == 0 || !OracleScreenCursorHook || FCursorDepth == 0) return;
  if (--FCursorDepth == 0) OracleScreenCursorHook(FSavedCursor);
}

void TOracleSession::Check(sword RC) {
  FRC = RC;
  if (RC != OCI_SUCCESS && RC != OCI_SUCCESS_WITH_INFO) RaiseError();
}

void TOracleSession::CheckLDA() {
  FRC = sword(GetLDA()->rc);
  if (FRC != 0) RaiseError();
}

void TOracleSession::LoadClient() {
  if (FODBC && !FOCA60 && OCIDLL.empty()) OCIDLL = "ora73.dll";
  TBusyCursor busy(this);
  InitOCI();
}

void TOracleSession::RaiseError() { throw EOracleError(this, ErrorSource()); }

void TOracleSession::AttachServer() {
  if (!FEnv) {
    ub4 mode = FThreadSafe || OCI81Available ? OCI_DEFAULT : OCI_ENV_NO_MUTEX;
    Check(OCI.OCIEnvInit(&FEnv, mode, 0, nullptr));
    OCI.OCIHandleAlloc(FEnv, reinterpret_cast<dvoid**>(&FSvc), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCI.OCIHandleAlloc(FEnv, reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr);
    OCI.OCIHandleAlloc(FEnv, reinterpret_cast<dvoid**>(&FErr2), OCI_HTYPE_ERROR, 0, nullptr);
    OCI.OCIHandleAlloc(FEnv, reinterpret_cast<dvoid**>(&FSrv), OCI_HTYPE_SERVER, 0, nullptr);
    OCI.OCIHandleAlloc(FEnv, reinterpret_cast<dvoid**>(&FUsr), OCI_HTYPE_SESSION, 0, nullptr);
  }
  if (FAttached) {
    OCI.OCIServerDetach(FSrv, FErr2, OCI_DEFAULT);
    FAttached = false;
  }
  Check(OCI.OCIServerAttach(FSrv, FErr, reinterpret_cast<const OraText*>(FLogonDatabase.c_str()),
                            sb4(FLogonDatabase.size()), OCI_DEFAULT));
  FAttached = true;
  OCI.OCIAttrSet(FSvc, OCI_HTYPE_SVCCTX, FSrv, 0, OCI_ATTR_SERVER, FErr);
  OCI.OCIAttrSet(FSvc, OCI_HTYPE_SVCCTX, FUsr, 0, OCI_ATTR_SESSION, FErr);
}

void TOracleSession::FreeHandles() {
  if (!FEnv || !OCI.OCIHandleFree) {
    FEnv = nullptr;
    FSvc = nullptr;
    FErr = FErr2 = nullptr;
    FSrv = nullptr;
    FUsr = nullptr;
    return;
  }
  if (FSrv) OCI.OCIHandleFree(FSrv, OCI_HTYPE_SERVER);
  if (FSvc) OCI.OCIHandleFree(FSvc, OCI_HTYPE_SVCCTX);
  if (FErr) OCI.OCIHandleFree(FErr, OCI_HTYPE_ERROR);
  if (FErr2) OCI.OCIHandleFree(FErr2, OCI_HTYPE_ERROR);
  if (FUsr) OCI.OCIHandleFree(FUsr, OCI_HTYPE_SESSION);
  OCI.OCIHandleFree(FEnv, OCI_HTYPE_ENV);
  FEnv = nullptr;
  FSvc = nullptr;
  FErr = FErr2 = nullptr;
  FSrv = nullptr;
  FUsr = nullptr;
}

void TOracleSession::LogOn() {
  if (BeforeLogOn) BeforeLogOn(this);
  LoadClient();
  LogOff();
  FOCI8Mode = !FPreferences->UseOCI7() && UseOCI8 && !FODBC && !ExternalLDA;
  FConverted = false;
  if (!Shared()) {
    SplitLogon();
    std::memset(FHDA, 0, sizeof FHDA);
    std::memset(&FLDA, 0, sizeof FLDA);
    TBusyCursor busy(this);
    FRC = OCI_SUCCESS;
    if (FOCI8Mode) {
      AttachServer();
      ub4 credentials = OCI_CRED_EXT;
      if (!FLogonUsername.empty() || !FLogonPassword.empty()) {
        OCI.OCIAttrSet(FUsr, OCI_HTYPE_SESSION, const_cast<char*>(FLogonUsername.c_str()),
                       ub4(FLogonUsername.size()), OCI_ATTR_USERNAME, FErr);
        OCI.OCIAttrSet(FUsr, OCI_HTYPE_SESSION, const_cast<char*>(FLogonPassword.c_str()),
                       ub4(FLogonPassword.size()), OCI_ATTR_PASSWORD, FErr);
        credentials = OCI_CRED_RDBMS;
      }
      FRC = OCI.OCISessionBegin(FSvc, FErr, FUsr, credentials, OCI_DEFAULT);
      if (FRC == OCI_SUCCESS || FRC == OCI_SUCCESS_WITH_INFO) {
        char banner[501] = {};
        OCI.OCIServerVersion(FSrv, FErr, reinterpret_cast<OraText*>(banner), sizeof banner, OCI_HTYPE_SERVER);
        if (IsPreOracle8Server(banner)) {
          Check(OCI.OCISvcCtxToLda(FSvc, FErr, &FLDA));
          FOCI8Mode = false;
          FConverted = true;
        }
      }
    } else {
      // olog takes the three parts apart, so none of them is re-split.
      if (OCI.olog) {
        OCI.olog(&FLDA, FHDA, reinterpret_cast<OraText*>(FLogonUsername.data()), sword(FLogonUsername.size()),
                 reinterpret_cast<OraText*>(FLogonPassword.data()), sword(FLogonPassword.size()),
                 reinterpret_cast<OraText*>(FLogonDatabase.data()), sword(FLogonDatabase.size()), 0);
      } else {
        String s = FLogonUsername;
        if (!FLogonPassword.empty()) s += "/" + FLogonPassword;
        if (!FLogonDatabase.empty()) s += "@" + FLogonDatabase;
        OCI.orlon(&FLDA, FHDA, reinterpret_cast<OraText*>(s.data()), -1, nullptr, -1, 0);
      }
      FRC = sword(FLDA.rc);
    }
    Integer code = LastErrorCode();
    if (code == 28002) {
      EOracleError warning(this, ErrorSource());
      FLogonWarning = warning.Message();
      FRC = OCI_SUCCESS;
      FLDA.rc = 0;
    } else {
      FLogonWarning.clear();
      if (code != 0) RaiseError();
    }
  }
  if (ExternalSVC) {
    FOCI8Mode = true;
    FSvc = ExternalSVC;
    OCIEnv* env = nullptr;
    OCIError* err = nullptr;
    OCI.OCIEnvInit(&env, OCI_DEFAULT, 0, nullptr);
    OCI.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    OCI.OCIAttrGet(FSvc, OCI_HTYPE_SVCCTX, &FSrv, nullptr, OCI_ATTR_SERVER, err);
    OCI.OCIAttrGet(FSvc, OCI_HTYPE_SVCCTX, &FUsr, nullptr, OCI_ATTR_SESSION, err);
    OCI.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr);
    OCI.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&FErr2), OCI_HTYPE_ERROR, 0, nullptr);
    OCI.OCIHandleFree(err, OCI_HTYPE_ERROR);
    OCI.OCIHandleFree(env, OCI_HTYPE_ENV);
  }
  FConnected = true;
  if (!Shared()) {
    if (FAutoCommit) {
      FAutoCommit = false;
      SetAutoCommit(true);
    }
    if (FSQLTrace != stUnchanged) {
      TSQLTraceOption v = FSQLTrace;
      FSQLTrace = stUnchanged;
      SetSQLTrace(v);
    }
    if (FOptimizerGoal != ogUnchanged) {
      TOptimizerGoalOption v = FOptimizerGoal;
      FOptimizerGoal = ogUnchanged;
      SetOptimizerGoal(v);
    }
    if (FIsolationLevel != ilUnchanged) {
      TIsolationLevelOption v = FIsolationLevel;
      FIsolationLevel = ilUnchanged;
      SetIsolationLevel(v);
    }
  }
  RestoreCurrentDir();
  if (!ComponentState().Contains(csLoading)) {
    if (AfterLogOn) AfterLogOn(this);
    if (OnChange) OnChange(this);
  }
}

void TOracleSession::CloseAttached() {
  for (TSessionDependant kind : {sdDataSets, sdQueries}) {
    std::vector<Pointer> items = Snapshot(FDependants[kind].get());
    if (kind != sdQueries) continue;  // datasets close through their own query
    for (auto it = items.rbegin(); it != items.rend(); ++it) static_cast<TOracleQuery*>(*it)->Close();
  }
}

void TOracleSession::LogOff() {
  if (FConnected) {
    if (FRollbackOnDisconnect && !Shared()) Rollback();
    CloseAttached();
    FConnected = false;
    FDateTextLength = -1;
    FBytesPerChar = 0;
    if (Shared()) {
      ExternalLDA = nullptr;
      ExternalSVC = nullptr;
      FEnv = nullptr;
      FSvc = nullptr;
      FSrv = nullptr;
      FUsr = nullptr;
    } else {
      TBusyCursor busy(this);
      if (FConverted) {
        OCI.OCILdaToSvcCtx(&FSvc, FErr, &FLDA);
        FOCI8Mode = true;
        FConverted = false;
      }
      if (FOCI8Mode) {
        Check(OCI.OCISessionEnd(FSvc, FErr, FUsr, OCI_DEFAULT));
      } else {
        OCI.ologof(&FLDA);
        CheckLDA();
      }
    }
    if (!FDestroying && OnChange) OnChange(this);
  }
  if (FAttached) {
    FAttached = false;
    Check(OCI.OCIServerDetach(FSrv, FErr, OCI_DEFAULT));
  }
  if (FEnv && OCILoaded()) FreeHandles();
}

void TOracleSession::SetConnected(bool Value) {
  if (Value == FConnected || IsDesignConnectionLoading()) return;
  if (Value)
    LogOn();
  else
    LogOff();
}

void TOracleSession::Loaded() {
  TComponent::Loaded();
  if (FConnected) {
    if (AfterLogOn) AfterLogOn(this);
    if (OnChange) OnChange(this);
  }
}

void TOracleSession::EndTransaction(bool Commit) {
  if (!FConnected) return;
  WaitLock();
  if (FOCI8Mode) {
    Check(Commit ? OCI.OCITransCommit(FSvc, FErr, OCI_DEFAULT) : OCI.OCITransRollback(FSvc, FErr, OCI_DEFAULT));
  } else {
    (Commit ? OCI.ocom : OCI.orol)(GetLDA());
    CheckLDA();
  }
  ReleaseLock();
}

void TOracleSession::Commit() { EndTransaction(true); }

void TOracleSession::Rollback() { EndTransaction(false); }

void TOracleSession::Savepoint(const String& Name) { ExecSQL("SAVEPOINT " + Name, false); }

void TOracleSession::RollbackToSavepoint(const String& Name) { ExecSQL("ROLLBACK TO SAVEPOINT " + Name, false); }

void TOracleSession::ChangePassword(const String& NewPassword) {
  LoadClient();
  bool oci8 = FConnected ? FOCI8Mode : !FPreferences->UseOCI7() && UseOCI8 && !FODBC && !ExternalLDA;
  if (oci8) {
    if (!FAttached) {
      SplitLogon();
      AttachServer();
    }
    Check(OCI.OCIPasswordChange(FSvc, FErr, reinterpret_cast<const OraText*>(FLogonUsername.c_str()),
                                ub4(FLogonUsername.size()), reinterpret_cast<const OraText*>(FLogonPassword.c_str()),
                                ub4(FLogonPassword.size()), reinterpret_cast<const OraText*>(NewPassword.c_str()),
                                ub4(NewPassword.size()), OCI_DEFAULT));
  } else {
    ExecSQL("ALTER USER " + QuotedIdentifier(FLogonUsername) + " IDENTIFIED BY " +
                AnsiQuotedStr(NewPassword, '"'),
            true);
  }
  FLogonPassword = NewPassword;
}

void TOracleSession::BreakExecution() {
  if (FOCI8Mode) {
    if (!FSvc) return;
    sword rc = OCI.OCIBreak(FSvc, FErr);
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
      FRC = rc;
      RaiseError();
    }
  } else if (FConnected && OCI.obreak) {
    OCI.obreak(GetLDA());
  }
}

TOracleQuery* TOracleSession::InternalQuery() {
  if (!FInternalQuery) {
    FInternalQuery = new TOracleQuery(nullptr);
    FInternalQuery->SetSession(this);
  } else {
    FInternalQuery->Clear();
  }
  return FInternalQuery;
}

void TOracleSession::ExecSQL(const String& SQL, bool ShowCursor) {
  TBusyCursor busy(ShowCursor ? this : nullptr);
  TOracleQuery* q = InternalQuery();
  q->SQL()->SetText(SQL);
  q->Execute();
}

void TOracleSession::WaitLock() {
  if (FThreadSafe && !FOCI8Mode) WaitForSingleObject(FMutex, INFINITE);
}

void TOracleSession::ReleaseLock() {
  if (FThreadSafe && !FOCI8Mode) ReleaseMutex(FMutex);
}

Integer TOracleSession::LastErrorCode() {
  if (!FOCI8Mode) return GetLDA()->rc;
  if (FRC != OCI_ERROR && FRC != OCI_SUCCESS_WITH_INFO) return FRC;
  sb4 code = 0;
  if (FErr && OCI.OCIErrorGet) OCI.OCIErrorGet(FErr, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR);
  return code;
}

NativeInt TOracleSession::ErrorSource() {
  if (!FOCI8Mode) return GetLDA()->rc;
  return reinterpret_cast<NativeInt>(FErr);
}

String TOracleSession::ErrorMessage(Integer Code) {
  char buffer[2001] = {};
  WaitLock();
  if (OCI.oerhms) {
    if (FOCI8Mode) {
      Lda_Def area{};
      OCI.oerhms(&area, sb2(Code), reinterpret_cast<OraText*>(buffer), sizeof buffer);
    } else {
      OCI.oerhms(GetLDA(), sb2(Code), reinterpret_cast<OraText*>(buffer), sizeof buffer);
    }
  } else if (OCI.OCIErrorGet && FErr) {
    // Without the OCI7 call the error handle still knows the last error's text.
    sb4 code = 0;
    OCI.OCIErrorGet(FErr, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), sizeof buffer, OCI_HTYPE_ERROR);
    if (code != Code) buffer[0] = 0;
  }
  ReleaseLock();
  buffer[sizeof buffer - 1] = 0;
  if (buffer[0] == 0) return Format("ORA-%.5d", {Code});
  return buffer;
}

void TOracleSession::NumberType(Integer Precision, Integer Scale, bool ForceString, Integer& Size,
                                Integer& ExternalType) {
  Integer intLimit = FPreferences->IntegerPrecision();
  if (intLimit == 0) intLimit = FODBC ? 10 : 9;
  Integer floatLimit = FPreferences->FloatPrecision();
  if (Scale == -127) {
    Precision = 0;
    Scale = 0;
  }
  if (Precision == 0 && Scale == 0) Precision = 38;
  if (Scale <= 0 && Precision <= intLimit && !ForceString) {
    ExternalType = otInteger;
    Size = 4;
  } else if ((floatLimit == 0 || Precision <= floatLimit) && !ForceString) {
    ExternalType = otFloat;
    Size = 8;
  } else {
    ExternalType = otString;
    Size = Scale > 0 ? Precision + 3 : Precision + 2;
  }
}

Integer TOracleSession::BytesPerChar() {
  if (FBytesPerChar == 0) {
    if (FBytesPerCharacter == bcAutoDetect && FConnected) {
      TOracleQuery q(nullptr);
      q.SetSession(this);
      q.SQL()->SetText("SELECT LENGTH(CHR(2000000000)) FROM DUAL");
      q.Execute();
      FBytesPerChar = q.Eof() ? 0 : q.FieldAsInteger(0);
    } else {
      switch (FBytesPerCharacter) {
        case bc2Bytes: FBytesPerChar = 2; break;
        case bc3Bytes: FBytesPerChar = 3; break;
        case bc4Bytes: FBytesPerChar = 4; break;
        default: FBytesPerChar = 1; break;
      }
    }
    if (FBytesPerChar <= 0) FBytesPerChar = 1;
  }
  return FBytesPerChar;
}

Integer TOracleSession::MaxVarcharSize() { return (FOCI8Mode ? 4000 : 2000) / BytesPerChar(); }

Integer TOracleSession::DateTextLength() {
  if (FDateTextLength < 0 && FConnected) {
    String sql;
    for (Integer m = 1; m <= 12; ++m) {
      if (m > 1) sql += "union all\r\n";
      sql += Format("select to_char(to_date('10-%d-1999 10:10:10', 'dd-mm-yyyy hh24:mi:ss')) from dual\r\n", {m});
    }
    TOracleQuery q(nullptr);
    q.SetSession(this);
    q.SQL()->SetText(sql);
    q.Execute();
    Integer longest = 0;
    while (!q.Eof()) {
      longest = std::max(longest, Integer(q.FieldAsString(0).size()));
      q.Next();
    }
    FDateTextLength = longest <= 0 ? 40 : longest;
  }
  return FDateTextLength < 0 ? 40 : FDateTextLength;
}

void TOracleSession::SetAutoCommit(bool Value) {
  if (Value == FAutoCommit) return;
  // Obsolete at design time: only run-time code may still switch it on.
  if (Value && ComponentState().Contains(csDesigning)) return;
  if (FConnected && !FOCI8Mode) {
    WaitLock();
    if (Value)
      OCI.ocon(GetLDA());
    else
      OCI.ocof(GetLDA());
    CheckLDA();
    ReleaseLock();
  }
  FAutoCommit = Value;
}

// Sends "ALTER SESSION SET Option = text" when connected and the member has
// a text; the value is kept only when the server took it.
void TOracleSession::AlterSession(const String& Option, const char* Text) {
  if (FConnected && *Text) ExecSQL("ALTER SESSION SET " + Option + " = " + Text, true);
}

void TOracleSession::SetSQLTrace(TSQLTraceOption Value) {
  static const char* const texts[] = {"", "TRUE", "FALSE"};
  if (Value == FSQLTrace) return;
  AlterSession("SQL_TRACE", texts[Value]);
  FSQLTrace = Value;
}

void TOracleSession::SetOptimizerGoal(TOptimizerGoalOption Value) {
  static const char* const texts[] = {"", "CHOOSE", "FIRST_ROWS", "ALL_ROWS", "RULE"};
  if (Value == FOptimizerGoal) return;
  AlterSession("OPTIMIZER_GOAL", texts[Value]);
  FOptimizerGoal = Value;
}

void TOracleSession::SetIsolationLevel(TIsolationLevelOption Value) {
  static const char* const texts[] = {"", "READ COMMITTED", "SERIALIZABLE"};
  if (Value == FIsolationLevel) return;
  AlterSession("ISOLATION_LEVEL", texts[Value]);
  FIsolationLevel = Value;
}

void TOracleSession::SetThreadSafe(bool Value) {
  if (Value == FThreadSafe) return;
  if (FConnected) throw Exception("Cannot change ThreadSafe property when connected");
  FThreadSafe = Value;
}

void TOracleSession::SetBytesPerCharacter(TBytesPerCharacterOption Value) {
  FBytesPerCharacter = Value;
  FBytesPerChar = 0;
}

void TOracleSession::ReactivateDataSets() {}

// ---------------------------------------------------------------------------
// TOracleQuery

IMPLEMENT_CLASS(TOracleQuery, p) {
  p.Prop("SQL", &TOracleQuery::SQL, &TOracleQuery::SetSQL);
  p.Prop("Session", &TOracleQuery::Session, &TOracleQuery::SetSession);
  p.Prop("ReadBuffer", &TOracleQuery::ReadBuffer, &TOracleQuery::SetReadBuffer).Default(25);
  p.Prop("Optimize", &TOracleQuery::Optimize, &TOracleQuery::SetOptimize).Default(true);
  p.Prop("Cursor", &TOracleQuery::Cursor, &TOracleQuery::SetCursor).Default(0);
  p.Prop("StringFieldsOnly", &TOracleQuery::StringFieldsOnly, &TOracleQuery::SetStringFieldsOnly).Default(false);
  p.Prop("BeforeQuery", &TOracleQuery::BeforeQuery);
  p.Prop("AfterQuery", &TOracleQuery::AfterQuery);
}

TOracleQuery::TOracleQuery(TComponent* Owner) : TComponent(Owner), FSQL(std::make_unique<TStringList>()) {
  FInstanceNumber = Oracle::NextInstanceNumber();
}

TOracleQuery::~TOracleQuery() {
  try {
    Close();
  } catch (const Exception&) {
  }
  SetSession(nullptr);
}

void TOracleQuery::SetSQL(TStrings* Value) { FSQL->Assign(Value); }

void TOracleQuery::SetSession(TOracleSession* Value) {
  if (Value == FSession) return;
  if (FSession) {
    try {
      Close();
    } catch (const Exception&) {
      FOpened = false;
    }
    FSession->Dependants(sdQueries)->Remove(this);
  }
  FSession = Value;
  if (FSession) FSession->Dependants(sdQueries)->Add(this);
}

void TOracleQuery::DetachSession() {
  if (FSession) FSession->Dependants(sdQueries)->Remove(this);
  FSession = nullptr;
  FOpened = false;
  FDescribed = false;
  FStmt = nullptr;
  FErr = FErr2 = nullptr;
  FParsedText.clear();
}

bool TOracleQuery::OCI8() const { return FSession && FSession->OCI8Mode(); }

void TOracleQuery::Check(sword RC) {
  FRC = RC;
  if (RC != OCI_SUCCESS && RC != OCI_SUCCESS_WITH_INFO) RaiseError();
}

void TOracleQuery::RaiseError() {
  throw EOracleError(FSession, ErrorSource());
}

Integer TOracleQuery::LastErrorCode() {
  if (!OCI8()) return FCDA.rc;
  switch (FRC) {
    case OCI_ERROR:
    case OCI_INVALID_HANDLE: {
      sb4 code = 0;
      if (FErr) OCI.OCIErrorGet(FErr, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR);
      return code;
    }
    case OCI_SUCCESS_WITH_INFO:
    case OCI_NEED_DATA:
      return 0;
    case OCI_NO_DATA:
      return 1403;
    default:
      return FRC;
  }
}

NativeInt TOracleQuery::ErrorSource() {
  if (OCI8()) return reinterpret_cast<NativeInt>(FErr);
  return FCDA.rc;
}

void TOracleQuery::OpenCursor() {
  if (FOpened) return;
  FSession->WaitLock();
  if (OCI8()) {
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr));
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FErr2), OCI_HTYPE_ERROR, 0, nullptr));
  } else {
    std::memset(&FCDA, 0, sizeof FCDA);
    OCI.oopen(&FCDA, FSession->GetLDA(), nullptr, -1, -1, nullptr, -1);
    if (FCDA.rc != 0) RaiseError();
  }
  FSession->ReleaseLock();
  FOpened = true;
}

void TOracleQuery::FreeStatement() {
  if (FStmt) OCI.OCIHandleFree(FStmt, OCI_HTYPE_STMT);
  FStmt = nullptr;
}

void TOracleQuery::Parse() {
  FErrorLine = 0;
  FErrorPosition = 0;
  OpenCursor();
  String text = FSQL->Text();
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (text.empty()) text = " ";
  static const Integer kept[] = {3, 4, 5, 9, 33, 34, 35, 54, 55, 56};
  if (FOptimize && text == FParsedText && std::find(std::begin(kept), std::end(kept), FFunctionCode) != std::end(kept))
    return;
  FFields.clear();
  FParsedText = text;
  FSession->WaitLock();
  FFunctionCode = 0;
  sword rc;
  if (OCI8()) {
    FreeStatement();
    OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FStmt), OCI_HTYPE_STMT, 0, nullptr);
    ub4 zero = 0;
    OCI.OCIAttrSet(FStmt, OCI_HTYPE_STMT, &zero, sizeof zero, OCI_ATTR_PREFETCH_ROWS, FErr);
    OCI.OCIAttrSet(FStmt, OCI_HTYPE_STMT, &zero, sizeof zero, OCI_ATTR_PREFETCH_MEMORY, FErr);
    rc = OCI.OCIStmtPrepare(FStmt, FErr, reinterpret_cast<const OraText*>(text.c_str()), ub4(text.size()),
                            OCI_NTV_SYNTAX, OCI_DEFAULT);
    FRC = rc;
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) {
      ub2 type = 0;
      OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, FErr);
      switch (type) {
        case OCI_STMT_SELECT: FFunctionCode = 4; break;
        case OCI_STMT_UPDATE: FFunctionCode = 5; break;
        case OCI_STMT_DELETE: FFunctionCode = 9; break;
        case OCI_STMT_INSERT: FFunctionCode = 3; break;
        case OCI_STMT_BEGIN:
        case OCI_STMT_DECLARE: FFunctionCode = 34; break;
        default: FFunctionCode = -1; break;
      }
    }
  } else {
    OCI.oparse(&FCDA, reinterpret_cast<OraText*>(text.data()), -1, 1, 2);
    rc = FCDA.rc;
    FFunctionCode = FCDA.ft;
  }
  if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
    FParsedText.clear();
    RaiseError();
  }
  FSession->ReleaseLock();
  FDescribed = false;
}

void TOracleQuery::Describe() {
  FFields.clear();
  if (OCI8()) {
    ub4 count = 0;
    OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, FErr);
    for (ub4 i = 1; i <= count; ++i) {
      OCIParam* param = nullptr;
      Check(OCI.OCIParamGet(FStmt, OCI_HTYPE_STMT, FErr, reinterpret_cast<dvoid**>(&param), i));
      ub2 size = 0, type = 0;
      sb2 precision = 0;
      sb1 scale = 0;
      ub1 isNull = 1;
      OraText* name = nullptr;
      ub4 nameLength = 0;
      OCI.OCIAttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, FErr);
      OCI.OCIAttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, FErr);
      OCI.OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameLength, OCI_ATTR_NAME, FErr);
      OCI.OCIAttrGet(param, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, FErr);
      OCI.OCIAttrGet(param, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, FErr);
      OCI.OCIAttrGet(param, OCI_DTYPE_PARAM, &isNull, nullptr, OCI_ATTR_IS_NULL, FErr);
      TOracleField f;
      f.Name = String(reinterpret_cast<char*>(name), std::min<ub4>(nameLength, 30));
      f.InternalType = type;
      f.Size = size;
      f.Precision = precision;
      f.Scale = scale;
      f.Optional = isNull != 0;
      FFields.push_back(std::move(f));
    }
  } else {
    for (sword pos = 1;; ++pos) {
      sb4 size = 0, nameLength = 30, displaySize = 0;
      sb2 type = 0, precision = 0, scale = 0, nullOk = 0;
      sb1 name[31] = {};
      OCI.odescr(&FCDA, pos, &size, &type, name, &nameLength, &displaySize, &precision, &scale, &nullOk);
      if (FCDA.rc == 1007) break;
      if (FCDA.rc != 0) RaiseError();
      TOracleField f;
      f.Name = String(reinterpret_cast<char*>(name), size_t(std::clamp<sb4>(nameLength, 0, 30)));
      f.InternalType = type;
      f.Size = size;
      f.Precision = precision;
      f.Scale = scale;
      f.Optional = nullOk != 0;
      FFields.push_back(std::move(f));
    }
  }
  for (TOracleField& f : FFields) {
    switch (f.InternalType) {
      case SQLT_NUM:
        FSession->NumberType(f.Precision, f.Scale, FStringFieldsOnly, f.ElementSize, f.ExternalType);
        break;
      case SQLT_RID:
      case SQLT_RDD:
        f.ExternalType = otString;
        f.ElementSize = 19;
        break;
      case SQLT_DAT:
        if (FStringFieldsOnly) {
          f.ExternalType = otString;
          f.ElementSize = FSession->DateTextLength() + 1;
        } else {
          f.ExternalType = otDate;
          f.ElementSize = 7;
        }
        break;
      case SQLT_BIN:
        f.ExternalType = otString;
        f.ElementSize = f.Size * 2 + 1;
        break;
      case SQLT_OSL:
        f.ExternalType = otString;
        f.ElementSize = 255;
        break;
      default:
        f.ExternalType = otString;
        f.ElementSize = f.Size + 1;
        break;
    }
    size_t rows = size_t(FReadBuffer);
    f.Buffer.assign(size_t(f.ElementSize) * rows, 0);
    f.Indicators.assign(rows, -1);
    f.Lengths.assign(rows, 0);
    f.ReturnCodes.assign(rows, 0);
  }
  sword pos = 1;
  for (TOracleField& f : FFields) {
    FSession->WaitLock();
    if (OCI8()) {
      Check(OCI.OCIDefineByPos(FStmt, &f.Define, FErr, ub4(pos), f.Buffer.data(), sb4(f.ElementSize),
                               ub2(f.ExternalType), f.Indicators.data(), f.Lengths.data(), f.ReturnCodes.data(),
                               OCI_DEFAULT));
    } else {
      OCI.odefin(&FCDA, pos, f.Buffer.data(), f.ElementSize, f.ExternalType, -1, f.Indicators.data(), nullptr, -1,
                 -1, f.Lengths.data(), f.ReturnCodes.data());
      if (FCDA.rc != 0) RaiseError();
    }
    FSession->ReleaseLock();
    ++pos;
  }
  FDescribed = true;
}

void TOracleQuery::Execute() {
  if (!FSession) throw Exception("Session undefined");
  FEof = true;
  if (!OCILoaded()) InitOCI();
  if (!FSession->Connected()) throw Exception("Not logged on");
  if (BeforeQuery) BeforeQuery(this);
  TOracleSession::TBusyCursor busy(FSession);
  Parse();
  FSession->WaitLock();
  if (FFunctionCode != 4) {
    sword rc;
    if (OCI8()) {
      ub4 mode = FSession->AutoCommit() ? OCI_COMMIT_ON_SUCCESS : OCI_DEFAULT;
      rc = OCI.OCIStmtExecute(FSession->SvcHandle(), FStmt, FErr, 1, 0, nullptr, nullptr, mode);
      FRC = rc;
      if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) {
        ub2 code = 0;
        OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &code, nullptr, OCI_ATTR_SQLFNCODE, FErr2);
        FFunctionCode = code;
      }
    } else {
      OCI.oexn(&FCDA, 1, 0);
      rc = FCDA.rc;
    }
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
      FParsedText.clear();
      RaiseError();
    }
    FSession->ReleaseLock();
    FRowsProcessed = ReadRowsProcessed();
    if (AfterQuery) AfterQuery(this);
    return;
  }
  if (OCI8()) {
    sword rc = OCI.OCIStmtExecute(FSession->SvcHandle(), FStmt, FErr, 0, 0, nullptr, nullptr, OCI_DEFAULT);
    FRC = rc;
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO && rc != OCI_NO_DATA) {
      FParsedText.clear();
      RaiseError();
    }
  }
  FSession->ReleaseLock();
  if (!FDescribed) Describe();
  FRowsProcessed = 0;
  Fetch(true);
  if (FEof && AfterQuery) AfterQuery(this);
}

Integer TOracleQuery::ReadRowsProcessed() {
  ub4 rows = 0;
  if (OCI8())
    OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, FErr2);
  else
    rows = FCDA.rpc;
  return Integer(rows);
}

void TOracleQuery::Fetch(bool First) {
  Integer before = FRowsProcessed;
  TOracleSession::TBusyCursor busy(FSession);
  FSession->WaitLock();
  if (OCI8()) {
    sword rc = OCI.OCIStmtFetch(FStmt, FErr, ub4(FReadBuffer), OCI_FETCH_NEXT, OCI_DEFAULT);
    FRC = rc;
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO && rc != OCI_NO_DATA) RaiseError();
  } else {
    if (First)
      OCI.oexfet(&FCDA, ub4(FReadBuffer), 0, 0);
    else
      OCI.ofen(&FCDA, FReadBuffer);
    if (FCDA.rc != 0 && FCDA.rc != 1403) RaiseError();
  }
  FSession->ReleaseLock();
  FRowsProcessed = ReadRowsProcessed();
  FRowIndex = 0;
  FRowCount = FRowsProcessed - before;
  FEof = FRowCount <= 0;
}

void TOracleQuery::Next() {
  if (FEof) return;
  if (!FSession) throw Exception("Session undefined");
  if (!FSession->Connected()) throw Exception("Not logged on");
  ++FRowIndex;
  if (FRowIndex >= FRowCount) {
    if (FRowCount == FReadBuffer)
      Fetch(false);
    else
      FEof = true;
  }
  if (FEof && AfterQuery) AfterQuery(this);
}

void TOracleQuery::Close() {
  if (!FSession || !FSession->Connected() || !FOpened) return;
  FOpened = false;
  FDescribed = false;
  FFields.clear();
  FParsedText.clear();
  FEof = true;
  FSession->WaitLock();
  if (OCI8()) {
    if (FErr) OCI.OCIHandleFree(FErr, OCI_HTYPE_ERROR);
    if (FErr2) OCI.OCIHandleFree(FErr2, OCI_HTYPE_ERROR);
    FErr = FErr2 = nullptr;
    FreeStatement();
  } else {
    OCI.oclose(&FCDA);
    sword rc = FCDA.rc;
    std::memset(&FCDA, 0, sizeof FCDA);
    if (rc != 0) {
      FCDA.rc = ub2(rc);
      RaiseError();
    }
  }
  FSession->ReleaseLock();
}

void TOracleQuery::Clear() {
  FSQL->Clear();
  FDescribed = false;
}

const TOracleField& TOracleQuery::CheckField(Integer Index) const {
  if (Index < 0 || Index >= FieldCount()) throw Exception("Field " + IntToStr(Index) + " does not exist");
  return FFields[size_t(Index)];
}

String TOracleQuery::FieldName(Integer Index) const { return CheckField(Index).Name; }

Integer TOracleQuery::FindFieldIndex(const String& Name) const {
  for (Integer i = 0; i < FieldCount(); ++i)
    if (SameText(FFields[size_t(i)].Name, Name)) return i;
  return -1;
}

Integer TOracleQuery::FieldIndex(const String& Name) const {
  Integer i = FindFieldIndex(Name);
  if (i < 0) throw Exception("Field " + Name + " does not exist");
  return i;
}

Integer TOracleQuery::FieldType(Integer Index) const { return CheckField(Index).ExternalType; }

const Byte* TOracleQuery::Element(const TOracleField& F) const {
  if (FEof) throw Exception("You cannot access field data beyond Eof");
  return F.Buffer.data() + size_t(FRowIndex) * size_t(F.ElementSize);
}

bool TOracleQuery::FieldIsNull(Integer Index) const {
  const TOracleField& f = CheckField(Index);
  Element(f);
  return f.Indicators[size_t(FRowIndex)] == -1;
}

Variant TOracleQuery::Field(Integer Index) const {
  const TOracleField& f = CheckField(Index);
  const Byte* e = Element(f);
  if (f.Indicators[size_t(FRowIndex)] == -1)
    return FSession && FSession->NullValue() == nvNull ? Null() : Variant();
  Variant v;
  Oracle::BufferToVariant(e, f.ExternalType, f.Lengths[size_t(FRowIndex)], v, FSession);
  return v;
}

String TOracleQuery::FieldAsString(Integer Index) const {
  const TOracleField& f = CheckField(Index);
  const Byte* e = Element(f);
  if (f.Indicators[size_t(FRowIndex)] == -1) return String();
  switch (f.ExternalType) {
    case otInteger:
    case otFloat:
    case otString: return VarToStr(Field(Index));
    case otDate: {
      TDateTime d = Oracle::OracleDateToDateTime(e);
      return FormatDateTime(Frac(d) == 0 ? "ddddd" : "ddddd tt", d);
    }
    default: throw Exception("Cannot convert field " + f.Name + " to a String");
  }
}

Integer TOracleQuery::FieldAsInteger(Integer Index) const {
  const TOracleField& f = CheckField(Index);
  Element(f);
  if (f.Indicators[size_t(FRowIndex)] == -1) return 0;
  switch (f.ExternalType) {
    case otInteger: return Field(Index).AsInteger();
    case otFloat: return Integer(Trunc(Field(Index).AsDouble()));
    case otString: return StrToInt(Trim(FieldAsString(Index)));
    case otDate: return Integer(Trunc(FieldAsDate(Index)));
    default: throw Exception("Cannot convert field " + f.Name + " to an Integer");
  }
}

double TOracleQuery::FieldAsFloat(Integer Index) const {
  const TOracleField& f = CheckField(Index);
  Element(f);
  if (f.Indicators[size_t(FRowIndex)] == -1) return 0;
  switch (f.ExternalType) {
    case otInteger:
    case otFloat: return Field(Index).AsDouble();
    case otString: return StrToFloat(Trim(FieldAsString(Index)));
    case otDate: return FieldAsDate(Index);
    default: throw Exception("Cannot convert field " + f.Name + " to a Float");
  }
}

TDateTime TOracleQuery::FieldAsDate(Integer Index) const {
  const TOracleField& f = CheckField(Index);
  const Byte* e = Element(f);
  if (f.Indicators[size_t(FRowIndex)] == -1) return 0;
  switch (f.ExternalType) {
    case otInteger:
    case otFloat: return Field(Index).AsDouble();
    case otString: return StrToDateTime(FieldAsString(Index));
    case otDate: return Oracle::OracleDateToDateTime(e);
    default: throw Exception("Cannot convert field " + f.Name + " to a Date");
  }
}
