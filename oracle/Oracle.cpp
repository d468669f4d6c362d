/*
 * Drives the Oracle client library: a session logs on and owns the client handles, a query runs
 * one statement, and a thread object runs a query in the background. Logon settles whether OCI8
 * handles or the OCI7 logon and cursor areas are used, and both classes branch on that mode. An
 * execution passes through Parse, BindVariables, the execute call, Describe, DefineColumns and
 * FetchBlock; Next then steps through the fetched block, and the Field methods read its buffers. A
 * session lists its dependants so they close before its handles go. A failing call throws
 * EOracleError, which also gives up the session lock.
 */
#include "oracle/Oracle.h"

#include "platform/DB.h"
#include "platform/ShortStr.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// EOracleError cuts its text at this length when the value lies in 0..4000. A negative or larger
// value leaves the text as long as the 4001-byte buffer allows.
Integer MaxErrorMessageLength = 1023;
// Receives the cursor to show and returns the one shown before; BusyCursor keeps that result and
// RestoreCursor hands it back. While it is null, cursor handling does nothing.
TScreenCursorHook OracleScreenCursorHook = nullptr;
// Receives the session, a function and its context. It has to run the function before it returns,
// because the context lies on the caller's stack and the statement's return code is read from it
// afterwards.
TLongCallHook OracleLongCallHook = nullptr;

namespace {

const char* const CRLF = "\r\n";
constexpr size_t ErrorBufferSize = 4001;

// The process-wide session list and the mutex that guards the instance counter.
struct TUnitState {
  // Holds the live sessions: the session constructor adds itself as its last step and the
  // destructor removes itself just before closing its mutex.
  TThreadList Sessions;
  // Lives as long as the process: other units may still count at exit.
  HANDLE Global = CreateMutex(nullptr, false, nullptr);
  // Raised under Global, so sessions and queries draw their numbers from one series and the first
  // number handed out is 1.
  Integer Instances = 0;
};
// A static inside the function is built at the first call, so a component constructed during
// static initialization of another unit finds it ready whatever the initialization order.
TUnitState& Unit() {
  static TUnitState state;
  return state;
}

// Decides where a variable name ends in FindVariables. Bytes from 128 up count as name characters,
// so accented or multi-byte letters do not cut a name short; a dot, a space or an operator does.
bool IsNameChar(unsigned char c) {
  return c == '#' || c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z') || c >= 128;
}

// A statement's execution or fetch through the program's long-call hook, when it has one.
template <class F>
sword LongClientCall(TOracleSession* Session, F&& Call) {
  // Without a hook the call runs directly on this thread and its result goes straight back.
  if (!OracleLongCallHook) return Call();
  // The hook takes a plain function and a context pointer, so the callable and the place for its
  // result travel together in this local. It holds a reference to Call, and both live just until
  // this function returns.
  struct TCallState {
    F& Call;
    sword Result = 0;
  } State{Call};
  OracleLongCallHook(
      Session, [](void* Context) {
        auto* S = static_cast<TCallState*>(Context);
        S->Result = S->Call();
      },
      &State);
  return State.Result;
}

// Packs a number into the object slot of a string list entry. Nothing is allocated and the pointer
// must not be dereferenced; Oracle::VariablePosition turns it back.
TObject* NumberObject(Integer n) { return reinterpret_cast<TObject*>(static_cast<NativeInt>(n)); }

// Takes the bytes up to the first zero, or Max bytes when there is none, so a value that fills its
// buffer without a terminator is not read past its end.
String ZeroTerminated(const char* Buffer, size_t Max) {
  return String(Buffer, strnlen(Buffer, Max));
}

// "Oracle7 Server Release 7.3.4" runs the OCI7 call set; any later server
// keeps OCI8 mode.
bool IsPreOracle8Server(const String& Banner) {
  // The first "ORACLE" directly followed by a digit decides: "Oracle7 Server" gives 7 and true,
  // "Oracle8i" gives 8 and false. If no such word exists, the number after "RELEASE " is used, so
  // "Oracle Database Release 19.0" gives 19 and false. A banner with neither counts as a later
  // server.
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
  // A name already in quotes keeps its case. An unquoted one is upper-cased first because quoting
  // makes the server compare case, and it stores unquoted names in upper case: emp becomes "EMP".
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
  // ErrorSource means two things: in OCI8 mode it is the error handle's address, in OCI7 mode the
  // return code itself. The buffer starts zeroed, so when the client's message function is missing
  // the text is empty instead of undefined.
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
  // The failing caller still holds the lock and its own ReleaseLock is skipped by the throw, so it
  // is given up here. The text is fetched first, since another thread could overwrite the
  // session's error state once the lock is free.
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

// Writes the 7-byte Oracle DATE form: century and year each plus 100, month and day as they are,
// and hour, minute and second each plus 1. For 1999-12-31 23:59:58 the bytes are 119, 199, 12, 31,
// 24, 60, 59. Milliseconds are dropped. Buffer must have room for 7 bytes.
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

// Undoes the offsets of DateTimeToOracleDate: bytes 119 and 199 give (119 - 100) * 100 + 99 =
// 1999.
TDateTime OracleDateToDateTime(const void* Buffer) {
  const Byte* b = static_cast<const Byte*>(Buffer);
  Integer year = (Integer(b[0]) - 100) * 100 + (Integer(b[1]) - 100);
  // Years before 1 (BC) have no date-time: the encoding refuses them.
  TDateTime date = EncodeDate(Word(year < 1 || year > 9999 ? 0 : year), b[2], b[3]);
  TDateTime time = EncodeTime(Word(Integer(b[4]) - 1), Word(Integer(b[5]) - 1), Word(Integer(b[6]) - 1), 0);
  // In a negative date-time the whole part counts days backwards while the fraction still runs
  // forward through the day. Day -1 at 06:00 is therefore -1.25, which needs the time subtracted.
  return date < 0 ? date - time : date + time;
}

// The way out of the database: line breaks are adjusted unless the session's ConvertCRLF is off.
// Without a session the conversion is done, in the same way as in BoundText.
String FetchedText(const String& Text, TOracleSession* Session) {
  if (!Session || Session->Preferences()->ConvertCRLF()) return AdjustLineBreaks(Text);
  return Text;
}

// The way into the database: each carriage return is removed, so "a\r\nb" is sent as "a\nb". With
// ConvertCRLF off the text goes unchanged.
String BoundText(const String& Text, TOracleSession* Session) {
  if (!Session || Session->Preferences()->ConvertCRLF()) {
    String s = Text;
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
  }
  return Text;
}

// Turns one raw element into a Variant by its external type. Numbers are copied with memcpy
// because an element in a packed array need not be aligned for its type. An unknown type gives an
// empty Variant. NULL is not handled here: callers test the indicator first.
void BufferToVariant(const void* Buffer, Integer ExternalType, Integer Length, Variant& Value,
                     TOracleSession* Session) {
  const char* p = static_cast<const char*>(Buffer);
  switch (ExternalType) {
    case otSubst:
    case otString:
    case otLongString:
    case otCharZ: {
      // A positive Length is an upper bound, and the text still ends at the first zero inside it.
      // With zero or less the text must be zero-terminated.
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
      // Length alone decides here, so a LONG may contain zero bytes. Its line breaks are left as
      // stored; GetVariable converts them afterwards for a variable of this type.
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

// Walks the text as a small state machine: S is plain text, V a name after a colon, Q a quoted
// string and C a comment, so colons inside strings and comments are ignored. Names come back
// upper-cased without the colon, each with its position as the entry's object. The caller owns the
// returned list.
TStringList* FindVariables(const String& SQL, bool IncludeDuplicates) {
  enum { S, V, Q, C } state = S;
  auto* list = new TStringList();
  // The added line break closes a name that ends the statement: a variable is recorded when the
  // first character after it is seen, so ":id" as the last word would otherwise be lost.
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
          // The colon's index plus 1, which is its position counted from 1. In "select :a from
          // dual" the colon has index 7 and the stored position is 8; SubstitutedText subtracts 1
          // to get back to the colon.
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
        // A doubled quote inside a string closes it here, and the second quote opens a string
        // again at once, so the text after it is still treated as quoted.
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
          // The name is empty after a colon that starts no variable, as in the assignment ":=",
          // and nothing is recorded. Without IncludeDuplicates a repeated name keeps its first
          // position.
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
  // The mutex makes the increment and the read of its result one step, so two components created
  // on different threads cannot get the same number.
  WaitForSingleObject(unit.Global, INFINITE);
  Integer result = ++unit.Instances;
  ReleaseMutex(unit.Global);
  return result;
}

// Guards features that exist in OCI8 mode alone. A session that is missing or not logged on fails
// as well, since the mode is settled at logon. The message depends on whether the client library
// offers OCI8 at all.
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

// Text fields are limited to 255 when the owner's class derives directly from the remote data
// module class; just the immediate parent's name is compared, so a deeper descendant keeps the
// default. FSession may be null, and the setters below test for it.
TSessionPreferences::TSessionPreferences(TOracleSession* Session) : FSession(Session) {
  TComponent* owner = Session ? Session->Owner() : nullptr;
  if (owner && owner->ClassParent() && UpperCase(owner->ClassParent()->Name) == "TREMOTEDATAMODULE")
    FMaxStringFieldSize = 255;
}

// Most values go through their setters, so this session's own rules apply: copying a different
// UseOCI7 or ConvertCRLF into a connected session raises. The values copied before that point stay
// changed. A source of another class is left to the base class.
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

// A designer sees the new field types at once.
void TSessionPreferences::PrecisionChanged() {
  if (FSession && FSession->ComponentState().Contains(csDesigning) && !FSession->ComponentState().Contains(csLoading))
    FSession->ReactivateDataSets();
}

void TSessionPreferences::SetFloatPrecision(Integer Value) {
  if (Value == FFloatPrecision) return;
  FFloatPrecision = Value;
  PrecisionChanged();
}

void TSessionPreferences::SetIntegerPrecision(Integer Value) {
  if (Value == FIntegerPrecision) return;
  FIntegerPrecision = Value;
  PrecisionChanged();
}

void TSessionPreferences::SetMaxStringFieldSize(Integer Value) {
  if (Value == FMaxStringFieldSize) return;
  FMaxStringFieldSize = Value;
  PrecisionChanged();
}

void TSessionPreferences::SetUseOCI7(bool Value) {
  if (Value == FUseOCI7) return;
  // LogOn derives the call mode from this value, and open statements hold handles of that mode, so
  // it has to stay fixed until logoff.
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
  p.Prop("Cursor", &TOracleSession::Cursor, &TOracleSession::SetCursor).Default(OracleDefaultCursor);
  p.Prop("MessageTable", &TOracleSession::MessageTable, &TOracleSession::SetMessageTable);
  p.Prop("Preferences", &TOracleSession::Preferences, &TOracleSession::SetPreferences);
  p.Prop("BeforeLogOn", &TOracleSession::BeforeLogOn);
  p.Prop("AfterLogOn", &TOracleSession::AfterLogOn);
  p.Prop("OnChange", &TOracleSession::OnChange);
}

TThreadList* TOracleSession::Sessions() { return &Unit().Sessions; }

// The query, dataset and other dependant lists must exist before anything can attach itself, and
// the session enters the process-wide list last, when it is complete.
TOracleSession::TOracleSession(TComponent* Owner)
    : TComponent(Owner), FMutex(CreateMutex(nullptr, false, nullptr)) {
  FPreferences = std::make_unique<TSessionPreferences>(this);
  FInstanceNumber = Oracle::NextInstanceNumber();
  for (auto& list : FDependants) list = std::make_unique<TThreadList>();
  Sessions()->Add(this);
}

TOracleSession::~TOracleSession() {
  // Set before LogOff, which then leaves out OnChange: a handler would otherwise be called with a
  // half-destroyed session.
  FDestroying = true;
  try {
    LogOff();
  } catch (const Exception&) {
    // Going away: a failing logoff must not stop the destruction.
  }
  // Queries are detached newest first, and the internal query is left for the delete below, since
  // this session owns it. The dependant lists must still exist here because a query removes itself
  // from its list while detaching.
  std::vector<Pointer> attached = Snapshot(FDependants[sdQueries].get());
  for (auto it = attached.rbegin(); it != attached.rend(); ++it)
    if (*it != FInternalQuery) static_cast<TOracleQuery*>(*it)->DetachSession();
  delete FInternalQuery;
  FInternalQuery = nullptr;
  for (Pointer p : Snapshot(FDependants[sdLOBs].get())) static_cast<TLOBLocator*>(p)->SessionDestroyed();
  for (Pointer p : Snapshot(FDependants[sdObjects].get())) static_cast<TOracleObject*>(p)->SessionDestroyed();
  for (Pointer p : Snapshot(FDependants[sdReferences].get())) static_cast<TOracleReference*>(p)->SessionDestroyed();
  // LogOff normally freed the handles already and this call finds nothing left. It matters when
  // the logoff failed above and its exception was swallowed.
  FreeHandles();
  Sessions()->Remove(this);
  CloseHandle(FMutex);
}

// True while a form is being loaded at run time with DesignConnection set. The logon properties
// and Connected then ignore the stored values, so a connection made for designing does not carry
// over into the running program.
bool TOracleSession::IsDesignConnectionLoading() const {
  return FDesignConnection && !ComponentState().Contains(csDesigning) && ComponentState().Contains(csLoading);
}

void TOracleSession::UpdateODBCFlags() {
  // Either the database or the user name may carry the "ODBC:" mark. The registry is read just for
  // such a session, because the second test is skipped when FODBC is false.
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
  // Runs before a logon or an unconnected password change. It does nothing when a password is set.
  // Otherwise the database, if present, is appended again so that one text is split.
  if (!FLogonPassword.empty()) return;
  String s = FLogonUsername;
  if (!FLogonDatabase.empty()) s += "@" + FLogonDatabase;
  size_t slash = s.find('/');
  // The search for "@" starts at the slash. "user/pw@db" has the slash at 4 and the "@" at 7, so
  // the password is 7 - 4 - 1 = 2 characters long. Without a slash "user@db" still gives a user
  // and a database, and the password stays empty.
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

// Calls nest: just the first one changes the cursor and saves the old one, and the depth counter
// has to come back to 0 in RestoreCursor before it is restored. A session whose Cursor is 0 takes
// no part.
void TOracleSession::BusyCursor() {
  if (FCursor == 0 || !OracleScreenCursorHook) return;
  if (FCursorDepth++ == 0) FSavedCursor = OracleScreenCursorHook(FCursor);
}

void TOracleSession::RestoreCursor() {
  if (FCursor == 0 || !OracleScreenCursorHook || FCursorDepth == 0) return;
  if (--FCursorDepth == 0) OracleScreenCursorHook(FSavedCursor);
}

// Keeps the return code before testing it, because LastErrorCode decides from FRC whether the
// error handle has something to say. Success with information does not raise; LogOn looks at it
// separately.
void TOracleSession::Check(sword RC) {
  FRC = RC;
  if (RC != OCI_SUCCESS && RC != OCI_SUCCESS_WITH_INFO) RaiseError();
}

void TOracleSession::CheckLDA() {
  FRC = sword(GetLDA()->rc);
  if (FRC != 0) RaiseError();
}

void TOracleSession::LoadClient() {
  // The library name must be chosen before InitOCI loads it. A name already in OCIDLL wins, and so
  // does an installation for which FOCA60 is set.
  if (FODBC && !FOCA60 && OCIDLL.empty()) OCIDLL = "ora73.dll";
  TBusyCursor busy(this);
  InitOCI();
}

void TOracleSession::RaiseError() { throw EOracleError(this, ErrorSource()); }

// Makes the handles once per environment and connects them to a server. LogOn and an unconnected
// ChangePassword both come through here, so a server attached earlier is detached first. FAttached
// changes with each step, so LogOff knows whether there is something to detach.
void TOracleSession::AttachServer() {
  if (!FEnv) {
    // The environment goes without the client's own mutexes just when the session is not
    // ThreadSafe and the client is older than 8.1. The mode belongs to the environment, which is
    // one reason why ThreadSafe cannot change while connected.
    ub4 mode = FThreadSafe || OCI81Available ? OCI_DEFAULT : OCI_ENV_NO_MUTEX;
    AskForProgramCharset();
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
  // The service context is what later calls receive, so it must point at both the server and the
  // user session before OCISessionBegin is called.
  OCI.OCIAttrSet(FSvc, OCI_HTYPE_SVCCTX, FSrv, 0, OCI_ATTR_SERVER, FErr);
  OCI.OCIAttrSet(FSvc, OCI_HTYPE_SVCCTX, FUsr, 0, OCI_ATTR_SESSION, FErr);
}

void TOracleSession::FreeHandles() {
  // Locators, objects and references free what they hold while the
  // environment lives; each list is read only when its turn comes, as an
  // object frees the locators it handed out.
  for (Pointer p : Snapshot(FDependants[sdLOBs].get())) static_cast<TLOBLocator*>(p)->SessionHandlesFreed();
  for (Pointer p : Snapshot(FDependants[sdObjects].get())) static_cast<TOracleObject*>(p)->SessionHandlesFreed();
  for (Pointer p : Snapshot(FDependants[sdReferences].get())) static_cast<TOracleReference*>(p)->SessionHandlesFreed();
  // When there is no environment or the library is gone, the pointers are just forgotten. In both
  // branches everything ends up null, so a second call from the destructor frees nothing twice.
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

// Logs on in steps whose order matters: load the client, end a previous connection, choose the
// mode, connect, then send the session settings. A session that works on handles given from
// outside skips the connecting and the settings. A failure leaves FConnected false.
void TOracleSession::LogOn() {
  // Called first, so a handler can still fill in the user, password or database that the steps
  // below read.
  if (BeforeLogOn) BeforeLogOn(this);
  LoadClient();
  LogOff();
  // Worked out after LogOff, because that call may clear ExternalLDA and set FOCI8Mode itself.
  // OCI7 is used when it is asked for, when the library has no OCI8, for an ODBC database, or when
  // a logon area was handed in.
  FOCI8Mode = !FPreferences->UseOCI7() && UseOCI8 && !FODBC && !ExternalLDA;
  FConverted = false;
  if (!Shared()) {
    SplitLogon();
    std::memset(FHDA, 0, sizeof FHDA);
    std::memset(&FLDA, 0, sizeof FLDA);
    TBusyCursor busy(this);
    FRC = OCI_SUCCESS;
    String warning;
    if (FOCI8Mode) {
      AttachServer();
      // With neither user name nor password the server is asked to accept the operating system's
      // identification. As soon as one of them is given, both are sent and checked by the
      // database.
      ub4 credentials = OCI_CRED_EXT;
      if (!FLogonUsername.empty() || !FLogonPassword.empty()) {
        OCI.OCIAttrSet(FUsr, OCI_HTYPE_SESSION, const_cast<char*>(FLogonUsername.c_str()),
                       ub4(FLogonUsername.size()), OCI_ATTR_USERNAME, FErr);
        OCI.OCIAttrSet(FUsr, OCI_HTYPE_SESSION, const_cast<char*>(FLogonPassword.c_str()),
                       ub4(FLogonPassword.size()), OCI_ATTR_PASSWORD, FErr);
        credentials = OCI_CRED_RDBMS;
      }
      FRC = OCI.OCISessionBegin(FSvc, FErr, FUsr, credentials, OCI_DEFAULT);
      // The warning stays in the error handle only until the next call.
      if (FRC == OCI_SUCCESS_WITH_INFO && LastErrorCode() == 28002)
        warning = EOracleError(this, ErrorSource()).Message();
      if (FRC == OCI_SUCCESS || FRC == OCI_SUCCESS_WITH_INFO) {
        char banner[501] = {};
        OCI.OCIServerVersion(FSrv, FErr, reinterpret_cast<OraText*>(banner), sizeof banner, OCI_HTYPE_SERVER);
        // An older server is reached through OCI8 calls first and then switched: its service
        // context becomes an LDA and the session continues in OCI7 mode. FConverted remembers
        // this, since LogOff must turn the area back before it can end the session.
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
    // A saved warning takes precedence, because by now the error handle may describe a later call.
    // Code 28002 counts as a successful logon: its text goes to FLogonWarning and the return codes
    // are reset. Another nonzero code raises.
    Integer code = warning.empty() ? LastErrorCode() : 28002;
    if (code == 28002) {
      FLogonWarning = warning.empty() ? EOracleError(this, ErrorSource()).Message() : warning;
      FRC = OCI_SUCCESS;
      FLDA.rc = 0;
    } else {
      FLogonWarning.clear();
      if (code != 0) RaiseError();
    }
  }
  // A service context from outside puts the session into OCI8 mode whatever the preferences say.
  // The server and user session handles are read out of it instead of being created.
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
  // The setters ignore a value equal to the current one and talk to the server just when
  // connected. Each stored setting is therefore put back to its neutral value and set again now
  // that FConnected is true, which makes the setter send it to the new session.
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
  // While a form is still loading the handlers may not be assigned yet, so both events are left to
  // Loaded.
  if (!ComponentState().Contains(csLoading)) {
    if (AfterLogOn) AfterLogOn(this);
    if (OnChange) OnChange(this);
  }
}

// The dataset list holds TDataSet objects; they close before the queries.
void TOracleSession::CloseAttached() {
  std::vector<Pointer> dataSets = Snapshot(FDependants[sdDataSets].get());
  for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it) static_cast<TDataSet*>(*it)->Close();
  std::vector<Pointer> queries = Snapshot(FDependants[sdQueries].get());
  for (auto it = queries.rbegin(); it != queries.rend(); ++it) static_cast<TOracleQuery*>(*it)->Close();
}

// Created at the first request with the item class of that request; later calls get the same
// collection whatever class they pass. LogOff drops it, so a caller must not keep the pointer
// across a logoff.
TCollection* TOracleSession::TableInfos(TClass ItemClass) {
  if (!FTableInfos) FTableInfos = std::make_unique<TCollection>(ItemClass);
  return FTableInfos.get();
}

// Ends the connection if there is one, then detaches and frees whatever handles remain. The last
// two steps stand outside the FConnected test because a failed logon or an unconnected password
// change can leave a server attached.
void TOracleSession::LogOff() {
  // The next logon may reach another schema or database.
  FTableInfos.reset();
  if (FConnected) {
    // Rollback and closing come while FConnected is still true: EndTransaction and
    // TOracleQuery::Close return at once on a session that is not connected, and the cursors would
    // stay open.
    if (FRollbackOnDisconnect && !Shared()) Rollback();
    CloseAttached();
    // Cleared before the calls that end the session, so a failing logoff still leaves the session
    // marked as disconnected. The date text length and bytes per character were measured on this
    // connection and must be measured again on the next one.
    FConnected = false;
    FDateTextLength = -1;
    FBytesPerChar = 0;
    // The handles of a shared connection belong to whoever supplied them. They are forgotten here,
    // not ended or freed, and the null FEnv also keeps FreeHandles from being called below.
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

// Sends the events that LogOn held back while the form was loading.
void TOracleSession::Loaded() {
  TComponent::Loaded();
  if (FConnected) {
    if (AfterLogOn) AfterLogOn(this);
    if (OnChange) OnChange(this);
  }
}

// Does nothing when not connected, so LogOff may call Rollback without testing. When the client
// reports a failure, the exception releases the lock taken here.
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

// In OCI8 mode this works without a logon: the server is attached and the old user and password go
// along with the request. The OCI7 way is an ordinary statement and needs a connection. The stored
// password changes after success alone, so a refused change keeps the one that still works.
void TOracleSession::ChangePassword(const String& NewPassword) {
  LoadClient();
  // Without a connection the mode is not settled yet, so the same conditions as in LogOn are
  // applied.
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

// Meant to be called from another thread while a statement runs. It does not wait for the session
// lock: in OCI7 mode the running statement holds that lock, so a wait would last until the
// statement had ended by itself.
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

// One query is kept for the session's own statements and emptied at each request. Its text and
// variables are therefore lost when the next caller asks for it.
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

// Serializes OCI7 calls, which share the session's one logon area; in OCI8 mode no lock is taken.
// A Windows mutex can be taken again by the thread that owns it, but each wait then needs its own
// release.
void TOracleSession::WaitLock() {
  if (FThreadSafe && !FOCI8Mode) WaitForSingleObject(FMutex, INFINITE);
}

void TOracleSession::ReleaseLock() {
  if (FThreadSafe && !FOCI8Mode) ReleaseMutex(FMutex);
}

// Gives the Oracle error number, not the call status. The error handle has an entry just after an
// error or a success with information; for another status the status itself is returned, so a
// plain success gives 0.
Integer TOracleSession::LastErrorCode() {
  if (!FOCI8Mode) return GetLDA()->rc;
  if (FRC != OCI_ERROR && FRC != OCI_SUCCESS_WITH_INFO) return FRC;
  sb4 code = 0;
  if (FErr && OCI.OCIErrorGet) OCI.OCIErrorGet(FErr, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR);
  return code;
}

// Has to match what the EOracleError constructor expects for the same mode: the return code in
// OCI7 mode, the error handle's address in OCI8 mode.
NativeInt TOracleSession::ErrorSource() {
  if (!FOCI8Mode) return GetLDA()->rc;
  return reinterpret_cast<NativeInt>(FErr);
}

String TOracleSession::ErrorMessage(Integer Code) {
  char buffer[2001] = {};
  WaitLock();
  if (OCI.oerhms) {
    if (FOCI8Mode) {
      // In OCI8 mode there is no logon area to pass, so a zeroed one stands in for it.
      Lda_Def area{};
      OCI.oerhms(&area, sb2(Code), reinterpret_cast<OraText*>(buffer), sizeof buffer);
    } else {
      OCI.oerhms(GetLDA(), sb2(Code), reinterpret_cast<OraText*>(buffer), sizeof buffer);
    }
  } else if (OCI.OCIErrorGet && FErr) {
    // Without the OCI7 call the error handle still knows the last error's text.
    sb4 code = 0;
    OCI.OCIErrorGet(FErr, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), sizeof buffer, OCI_HTYPE_ERROR);
    // The handle knows one error, and its text is used just when it belongs to the code asked for.
    // Otherwise the result is the bare number padded to five digits: 942 gives "ORA-00942".
    if (code != Code) buffer[0] = 0;
  }
  ReleaseLock();
  buffer[sizeof buffer - 1] = 0;
  if (buffer[0] == 0) return Format("ORA-%.5d", {Code});
  return buffer;
}

// Chooses the buffer type of a NUMBER column from its precision and scale. With default
// preferences NUMBER(9) becomes a 4-byte integer, NUMBER(10,2) an 8-byte float. With
// FloatPrecision 15, NUMBER(20,2) becomes text. ForceString makes each number text.
void TOracleSession::NumberType(Integer Precision, Integer Scale, bool ForceString, Integer& Size,
                                Integer& ExternalType) {
  Integer intLimit = FPreferences->IntegerPrecision();
  // Nine digits reach 999,999,999, which fits a 32-bit integer, while ten digits need not. ODBC
  // sessions use a limit of ten instead. A preference other than 0 replaces the default.
  if (intLimit == 0) intLimit = FODBC ? 10 : 9;
  Integer floatLimit = FPreferences->FloatPrecision();
  // Scale -127 marks a number declared without a fixed scale. It is treated like a column without
  // precision, which counts as 38 digits and so cannot end up as an integer under the default
  // limit.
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
    // Room for the digits, a sign and the terminator, plus a decimal point when there is a scale:
    // 20 digits with 2 decimals need 23 bytes, 20 digits without need 22.
    Size = Scale > 0 ? Precision + 3 : Precision + 2;
  }
}

// Measured or looked up once and kept until logoff or a new BytesPerCharacter. The result is at
// least 1, which MaxVarcharSize relies on when it divides.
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

// The server's limit counts bytes: with 3 bytes per character an OCI8 session gets 4000 / 3 = 1333
// characters.
Integer TOracleSession::MaxVarcharSize() { return (FOCI8Mode ? 4000 : 2000) / BytesPerChar(); }

// How long a date becomes as text depends on the session's date format, and month names differ in
// length. One date in each of the twelve months is therefore converted by the server and the
// longest result is kept. Not connected, or with no usable answer, the length is 40.
Integer TOracleSession::DateTextLength() {
  if (FDateTextLength < 0 && FConnected) {
    String sql;
    for (Integer m = 1; m <= 12; ++m) {
      // The separator goes before each part but the first, so the text is twelve selects joined by
      // eleven "union all".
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
  // In OCI7 mode the client keeps a switch on the connection, which must be set now. In OCI8 mode
  // there is none: ExecuteStatement reads the property and asks for a commit with each execution.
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
  // Indexed by the option's value, so the order must follow the enumeration. The empty first text
  // belongs to the unchanged option, for which AlterSession sends nothing. The same holds for the
  // two setters below.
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
  // The value decided the mode in which the environment was created, and WaitLock and ReleaseLock
  // test it as well. A change between the two would leave a taken mutex unreleased.
  if (FConnected) throw Exception("Cannot change ThreadSafe property when connected");
  FThreadSafe = Value;
}

void TOracleSession::SetBytesPerCharacter(TBytesPerCharacterOption Value) {
  FBytesPerCharacter = Value;
  FBytesPerChar = 0;
}

// Closes each dataset and reopens those that were active, so their fields are built again under
// the new settings. The first failure stops the loop and is raised with the dataset's name; later
// datasets are then left as they were.
void TOracleSession::ReactivateDataSets() {
  for (Pointer p : Snapshot(FDependants[sdDataSets].get())) {
    auto* dataSet = static_cast<TDataSet*>(p);
    bool active = dataSet->Active();
    try {
      dataSet->Close();
      if (active) dataSet->Open();
    } catch (const Exception& e) {
      throw Exception("Error reactivating dataset " + dataSet->Name() + ":\r\n" + e.Message());
    }
  }
}

// ---------------------------------------------------------------------------
// TOracleQuery

TDebugMessageHook OracleDebugHook = nullptr;

namespace {

// Statements whose parse an unchanged text may reuse.
bool KeepsParse(Integer FunctionCode) {
  static const Integer kept[] = {3, 4, 5, 9, 33, 34, 35, 54, 55, 56};
  return std::find(std::begin(kept), std::end(kept), FunctionCode) != std::end(kept);
}

bool IsLongType(Integer Type) { return Type == otLong || Type == otLongRaw; }
bool IsLOBType(Integer Type) { return Type == otCLOB || Type == otBLOB || Type == otBFile; }

// Whether Object's class is, or derives from, the class named Name.
bool IsA(TObject* Object, const char* Name) {
  for (TClass c = Object->ClassType(); c; c = c->Parent)
    if (c->Name == Name) return true;
  return false;
}

const char* const RowIdDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Fills from the right with 6 bits per digit, and unused places stay 'A', which stands for 0. The
// value 65 in 3 digits is "ABB", as 65 = 1 * 64 + 1.
String Base64Digits(uint32_t Value, Integer Digits) {
  String s(size_t(Digits), 'A');
  for (Integer i = Digits - 1; i >= 0; --i) {
    s[size_t(i)] = RowIdDigits[Value & 63];
    Value >>= 6;
  }
  return s;
}

}  // namespace

namespace Oracle {

// With an object number the text is 6 + 3 + 6 + 3 = 18 characters in base 64. Without one it is
// the older hexadecimal form block.slot.file: block 16, slot 2, file 1 give "00000010.0002.0001".
// That is also 18 characters, which fits the 19 bytes Describe reserves for a rowid column.
String RowIdText(uint32_t Object, uint32_t File, uint32_t Block, uint32_t Slot) {
  if (Object != 0)
    return Base64Digits(Object, 6) + Base64Digits(File, 3) + Base64Digits(Block, 6) + Base64Digits(Slot, 3);
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%8.8x.%4.4x.%4.4x", Block, Slot, File);
  return buffer;
}

}  // namespace Oracle

IMPLEMENT_CLASS(TOracleQuery, p) {
  p.Prop("SQL", &TOracleQuery::SQL, &TOracleQuery::SetSQL);
  p.Prop("Session", &TOracleQuery::Session, &TOracleQuery::SetSession);
  p.Prop("ReadBuffer", &TOracleQuery::ReadBuffer, &TOracleQuery::SetReadBuffer).Default(25);
  p.Prop("Optimize", &TOracleQuery::Optimize, &TOracleQuery::SetOptimize).Default(true);
  p.Prop("Debug", &TOracleQuery::Debug, &TOracleQuery::SetDebug).Default(false);
  p.Prop("Variables", &TOracleQuery::Variables, &TOracleQuery::SetVariables);
  p.Prop("Cursor", &TOracleQuery::Cursor, &TOracleQuery::SetCursor).Default(0);
  p.Prop("StringFieldsOnly", &TOracleQuery::StringFieldsOnly, &TOracleQuery::SetStringFieldsOnly).Default(false);
  p.Prop("Threaded", &TOracleQuery::Threaded, &TOracleQuery::SetThreaded).Default(false);
  p.Prop("ThreadSynchronized", &TOracleQuery::ThreadSynchronized, &TOracleQuery::SetThreadSynchronized)
      .Default(true);
  p.Prop("BeforeQuery", &TOracleQuery::BeforeQuery);
  p.Prop("AfterQuery", &TOracleQuery::AfterQuery);
  p.Prop("OnArrayError", &TOracleQuery::OnArrayError);
  p.Prop("OnThreadExecuted", &TOracleQuery::OnThreadExecuted);
  p.Prop("OnThreadRecord", &TOracleQuery::OnThreadRecord);
  p.Prop("OnThreadFinished", &TOracleQuery::OnThreadFinished);
  p.Prop("OnThreadError", &TOracleQuery::OnThreadError);
}

TOracleQuery::TOracleQuery(TComponent* Owner)
    : TComponent(Owner),
      FSQL(std::make_unique<TStringList>()),
      FVariables(std::make_unique<TVariables>(this)),
      FFields(std::make_unique<TCollection>(TFieldData::StaticClass())) {
  FInstanceNumber = Oracle::NextInstanceNumber();
}

TOracleQuery::~TOracleQuery() {
  // The thread works on this query, so it must have ended before anything else is torn down. After
  // that the cursor is closed, with failures ignored, and the query takes itself off its session's
  // list.
  if (FThread) {
    FThread->Stop();
    delete FThread;
    FThread = nullptr;
  }
  try {
    Close();
  } catch (const Exception&) {
  }
  SetSession(nullptr);
}

void TOracleQuery::SetSQL(TStrings* Value) { FSQL->Assign(Value); }

// Copies through a stream, so the two collections share no variable objects. Assigning a
// collection to itself is skipped, as reading the data back would replace the source.
void TOracleQuery::SetVariables(TVariables* Value) {
  if (Value == FVariables.get() || !Value) return;
  TMemoryStream data;
  Value->WriteData(&data);
  data.SetPosition(0);
  FVariables->ReadData(&data);
}

// An open cursor belongs to the old session and is closed there first. If that fails the query is
// just marked as not opened and the change goes on. The query is always on the list of its current
// session, which is how logoff and destruction find it.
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
  FSessionInstance = FSession ? FSession->InstanceNumber() : 0;
  if (FSession) FSession->Dependants(sdQueries)->Add(this);
}

// Called from the session's destructor. Handles are forgotten, not freed, since the environment
// they were made in no longer exists. Env is cleared in the fields first because ClearFields
// destroys them right after. With FOpened false and no session, a later Close does nothing.
void TOracleQuery::DetachSession() {
  if (FSession) FSession->Dependants(sdQueries)->Remove(this);
  // The session's environment is gone, and every handle made in it.
  for (Integer i = 0; i < FFields->Count(); ++i) static_cast<TFieldData*>(FFields->Items(i))->Env = nullptr;
  ClearFields();
  FSession = nullptr;
  FOpened = false;
  FDescribed = false;
  FStmt = nullptr;
  FErr = FErr2 = nullptr;
  FRowid = nullptr;
  FParsedText.clear();
  FEof = true;
}

bool TOracleQuery::OCI8() const { return FSession && FSession->OCI8Mode(); }

bool TOracleQuery::ThreadRunning() const { return FThread && FThread->Running(); }

// Like the session's Check, but errors are read from this query's own error handle, so two queries
// of a session do not mix up their messages.
void TOracleQuery::Check(sword RC) {
  FRC = RC;
  if (RC != OCI_SUCCESS && RC != OCI_SUCCESS_WITH_INFO) RaiseError();
}

// Throws for the last failed call. If BeforeQuery has been fired, AfterQuery follows first;
// FInQuery is cleared before the handler is called, so the pair fires once even when the failure
// is reported again.
void TOracleQuery::RaiseError() {
  if (FInQuery) {
    FInQuery = false;
    if (AfterQuery) AfterQuery(this);
  }
  throw EOracleError(FSession, ErrorSource());
}

// Keeps a copy of the error before passing it on. NextBlock raises that copy again when a caller
// goes on after a failed fetch, so an incomplete result does not look like a normal end of rows.
void TOracleQuery::RaiseFetchError() {
  try {
    RaiseError();
  } catch (const EOracleError& E) {
    FFetchError = E;
    throw;
  }
}

// Brings both modes to the same numbers: no data in OCI8 mode is reported as 1403, the code OCI7
// uses, and success with information counts as 0.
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

// Does nothing when already open, so Parse may call it each time. In OCI8 mode it makes two error
// handles and a rowid descriptor. FOpened is set at the very end, after the calls that can fail.
void TOracleQuery::OpenCursor() {
  if (FOpened) return;
  FSession->WaitLock();
  if (OCI8()) {
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr));
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FErr2), OCI_HTYPE_ERROR, 0, nullptr));
    Check(OCI.OCIDescriptorAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FRowid), OCI_DTYPE_ROWID, 0,
                                 nullptr));
  } else if (!FBoundAsCursor) {
    // A cursor variable under OCI7 skips this step: its cursor area is filled by the statement
    // that returns it, and opening it here would be a second cursor.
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

void TOracleQuery::AllocStatement() {
  FreeStatement();
  Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FStmt), OCI_HTYPE_STMT, 0, nullptr));
  // Both prefetch limits are zero, so the client reads ahead no further than the rows FetchBlock
  // asks for.
  ub4 zero = 0;
  OCI.OCIAttrSet(FStmt, OCI_HTYPE_STMT, &zero, sizeof zero, OCI_ATTR_PREFETCH_ROWS, FErr);
  OCI.OCIAttrSet(FStmt, OCI_HTYPE_STMT, &zero, sizeof zero, OCI_ATTR_PREFETCH_MEMORY, FErr);
  // Bind handles belong to the statement that was just freed. They are reset so that the next bind
  // makes new ones for the new statement.
  for (Integer i = 0; i < FVariables->Count(); ++i) {
    FVariables->Items(i)->BindHandle = nullptr;
    FVariables->Items(i)->ObjectIndicator = nullptr;
  }
}

// Puts the values of substitution variables into the text itself, as they may stand where the
// server accepts no bind variable, for instance a table name. Without such a variable the text is
// returned unscanned. A null value becomes empty text.
String TOracleQuery::SubstitutedText() const {
  String text = FSQL->Text();
  bool any = false;
  for (Integer i = 0; i < FVariables->Count() && !any; ++i) any = FVariables->Items(i)->DataType == otSubst;
  if (!any) return text;
  std::unique_ptr<TStringList> found(Oracle::FindVariables(text, true));
  // Goes from the last occurrence to the first, because a replacement shifts what follows it while
  // the earlier positions stay valid. Duplicates were asked for, so repeated uses of a variable
  // are replaced as well.
  for (Integer i = found->Count() - 1; i >= 0; --i) {
    String name = found->Strings(i);
    TVariableData* v = FindVariable(name);
    if (!v || v->DataType != otSubst) continue;
    String value = v->IsNull(0) || v->Data.empty()
                       ? String()
                       : String(reinterpret_cast<const char*>(v->Buffer()), size_t(v->ActualLength));
    size_t at = size_t(Oracle::VariablePosition(found.get(), i) - 1);
    // The name was stored without its colon, hence the extra 1: for ":a" two characters are
    // replaced.
    text.replace(at, name.size() + 1, value);
  }
  return text;
}

// Prepares the text unless the last prepared one can be used again. Reuse needs Optimize, the same
// text after substitution and a kind that KeepsParse accepts. It returns before ClearFields, so
// the described columns and their defined buffers stay, which lets ExecuteStatement fetch rows
// together with the execution.
void TOracleQuery::Parse() {
  FErrorLine = 0;
  FErrorPosition = 0;
  OpenCursor();
  if (FBoundAsCursor) {
    // The server opens such a cursor through the statement that returned it. There is no text to
    // prepare, and code 4 sends it down the path of a select.
    FFunctionCode = 4;
    return;
  }
  String text = SubstitutedText();
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (text.empty()) text = " ";
  if (OCI8()) {
    // Piecewise, array and table binds need a freshly prepared statement.
    for (Integer i = 0; i < FVariables->Count(); ++i) {
      TVariableData* v = FVariables->Items(i);
      if (IsLongType(v->DataType) || v->IsPLSQLTable || v->ArrayCount > 1) FParsedText.clear();
    }
  }
  if (FOptimize && text == FParsedText && KeepsParse(FFunctionCode)) return;
  ClearFields();
  // Stored before the prepare, because ComputeErrorPosition counts lines in it if that fails.
  // RaiseStatementError then empties it, so a faulty text is not taken as already parsed the next
  // time.
  FParsedText = text;
  FSession->WaitLock();
  FFunctionCode = 0;
  sword rc;
  if (OCI8()) {
    AllocStatement();
    rc = OCI.OCIStmtPrepare(FStmt, FErr, reinterpret_cast<const OraText*>(text.c_str()), ub4(text.size()),
                            OCI_NTV_SYNTAX, OCI_DEFAULT);
    FRC = rc;
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) {
      ub2 type = 0;
      OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, FErr);
      // Translates the statement type to the function codes that OCI7 reports itself, so the rest
      // of the class tests one set of numbers.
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
    RaiseStatementError();
  }
  FSession->ReleaseLock();
  FDescribed = false;
}

// The order matters: the position is counted in the parsed text, which is cleared next, and the
// throw comes last. The position is read with the second error handle, so the first still holds
// the message.
void TOracleQuery::RaiseStatementError() {
  ComputeErrorPosition();
  FParsedText.clear();
  RaiseError();
}

void TOracleQuery::ComputeErrorPosition() {
  Integer offset = 0;
  if (OCI8()) {
    ub2 value = 0;
    if (FStmt) OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &value, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, FErr2);
    offset = value;
  } else {
    offset = FCDA.peo;
  }
  Integer line = 0, column = 0;
  for (Integer i = 0; i < offset && i < Integer(FParsedText.size()); ++i) {
    if (FParsedText[size_t(i)] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  FErrorLine = line + 1;
  FErrorPosition = column + 1;
}

// Hands each variable's memory to the client by address. The client reads it at the execution and
// writes results back there, so buffers, indicators and BoundHandle must stay in place until the
// statement has run. Substitution variables are skipped, being part of the text already.
// FArrayRows ends up as the number of iterations.
void TOracleQuery::BindVariables() {
  FArrayRows = 0;
  if (FBoundAsCursor) return;
  for (Integer i = 0; i < FVariables->Count(); ++i) {
    TVariableData* v = FVariables->Items(i);
    if (v->DataType == otSubst) continue;
    ub2 type = v->DataType;
    if (type == otLongString) type = otString;
    if (type == otCursor && !OCI8()) type = 102;
    dvoid* buffer = v->Buffer();
    sb4 size = v->BufferSize;
    if (IsLongType(v->DataType) && v->BufferSize <= 65535) size = v->ActualLength;
    IOracleBindable* bindable = v->Complex ? dynamic_cast<IOracleBindable*>(v->Object) : nullptr;
    // The indicator is taken from the object now, because a locator may have changed between null
    // and not null since it was assigned to the variable. References do the same below.
    if (IsLOBType(v->DataType)) {
      Oracle::CheckOCI8(FSession, "A LOB Locator variable");
      if (!v->Object) throw Exception("LOB variable " + v->Name + " cannot be nil");
      if (!bindable) throw Exception("Assign TLOBLocator instance to variable " + v->Name);
      v->Indicators[0] = bindable->BindIsNull() ? -1 : 0;
    } else if (v->DataType == otCursor) {
      auto* cursor = dynamic_cast<TOracleQuery*>(v->Object);
      if (!cursor) throw Exception("Cursor variable " + v->Name + " cannot be nil");
      // Clear also resets FBoundAsCursor, so the flag is set after it and before OpenCursor, which
      // tests it. The cursor query loses its text and variables; it is then ready to receive the
      // result set, as a new statement handle in OCI8 mode or as the cursor area in OCI7 mode.
      cursor->Close();
      cursor->Clear();
      cursor->FBoundAsCursor = true;
      cursor->OpenCursor();
      if (OCI8()) {
        cursor->AllocStatement();
        buffer = &cursor->FStmt;
        size = 0;
      } else {
        buffer = &cursor->FCDA;
        size = sizeof cursor->FCDA;
      }
    } else if (v->DataType == otReference) {
      Oracle::CheckOCI8(FSession, "A reference variable");
      if (!v->Object) throw Exception("Reference variable " + v->Name + " cannot be nil");
      if (!bindable) throw Exception("Assign TOracleReference instance to variable " + v->Name);
      v->Indicators[0] = bindable->BindIsNull() ? -1 : 0;
    } else if (v->DataType == otObject) {
      Oracle::CheckOCI8(FSession, "An object variable");
      if (!v->Object) throw Exception("Object variable " + v->Name + " cannot be nil");
      if (!bindable) throw Exception("Assign TOracleObject instance to variable " + v->Name);
    }
    if (bindable) {
      // The client takes the address of the handle; objects and references bind it apart.
      v->BoundHandle = bindable->BindHandle();
      // Objects and references get a bind without address or size here and are attached through
      // OCIBindObject once the bind handle exists.
      bool apart = v->DataType == otObject || v->DataType == otReference;
      buffer = apart ? nullptr : &v->BoundHandle;
      size = apart ? 0 : sb4(sizeof(dvoid*));
    }
    // Plain variables need one common array size: two arrays of 10 give 10 iterations, 10 and 9
    // raise. A PL/SQL table goes to a single execution as one value, whatever its size.
    if (!v->IsPLSQLTable) {
      if (FArrayRows == 0)
        FArrayRows = v->ArrayCount;
      else if (FArrayRows != v->ArrayCount)
        throw Exception("All arrays must be of equal size for Array DML");
    } else {
      FArrayRows = 1;
    }
    // The extra byte is for the terminator. The limit is in characters per session mode, so a
    // buffer declared larger is bound with what the server accepts.
    if (v->DataType == otString || v->DataType == otCharZ) size = std::min(size, FSession->MaxVarcharSize() + 1);
    // For a table the client gets both its capacity and the address of RowCount. It reads the
    // number of filled rows there and writes back how many the block returned.
    ub4 tableSize = v->IsPLSQLTable ? ub4(v->ArrayCount) : 0;
    ub4* rowCount = v->IsPLSQLTable ? &v->RowCount : nullptr;
    FSession->WaitLock();
    if (OCI8()) {
      sword rc = OCI.OCIBindByName(FStmt, &v->BindHandle, FErr, reinterpret_cast<const OraText*>(v->Name.c_str()),
                                   sb4(v->Name.size()), buffer, size, type, v->Indicators.data(), nullptr, nullptr,
                                   tableSize, rowCount, OCI_DEFAULT);
      Check(rc);
      if (bindable && v->DataType == otObject) {
        v->ObjectIndicator = bindable->BindIndicator();
        Check(OCI.OCIBindObject(v->BindHandle, FErr, bindable->BindType(), &v->BoundHandle, nullptr,
                                v->ObjectIndicator ? &v->ObjectIndicator : nullptr, nullptr));
      } else if (bindable && v->DataType == otReference) {
        Check(OCI.OCIBindObject(v->BindHandle, FErr, bindable->BindType(), &v->BoundHandle, nullptr, nullptr,
                                nullptr));
      }
    } else {
      OCI.obndra(&FCDA, reinterpret_cast<OraText*>(v->Name.data()), -1, static_cast<ub1*>(buffer), size, type, -1,
                 v->Indicators.data(), nullptr, nullptr, tableSize, rowCount, nullptr, -1, -1);
      if (FCDA.rc != 0) RaiseError();
    }
    FSession->ReleaseLock();
  }
}

// Removes the columns and gives the now empty set a new number, so code that remembers FFieldsSet
// can tell that its field pointers are out of date.
void TOracleQuery::ClearFields() {
  // Numbered across all queries, so that a number names one set of fields.
  static std::atomic<Integer> Sets{0};
  FFields->Clear();
  NoteFields();
  FFieldsSet = ++Sets;
}

// FFieldList and FFieldCount mirror the collection for quick access. They hold bare pointers, so
// this must run after each change of FFields.
void TOracleQuery::NoteFields() {
  FFieldList.clear();
  for (Integer i = 0; i < FFields->Count(); ++i) FFieldList.push_back(static_cast<TFieldData*>(FFields->Items(i)));
  FFieldCount = FFields->Count();
}

// Asks the client for the select list, then chooses a buffer type and size for each column and
// allocates room for a whole block. FFetchSize is settled here, before DefineColumns passes the
// buffers on.
void TOracleQuery::Describe() {
  ClearFields();
  // Noted however the describe ends, a failed one included.
  struct TNote {
    TOracleQuery* Q;
    ~TNote() { Q->NoteFields(); }
  } Note{this};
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
      TFieldData* f = FFields->AddItem<TFieldData>();
      f->Name = String(reinterpret_cast<char*>(name), std::min<ub4>(name ? nameLength : 0, 30));
      f->InternalType = type;
      f->Size = size;
      f->Precision = precision;
      f->Scale = scale;
      f->Optional = isNull != 0;
      if (type == SQLT_NTY || type == SQLT_REF) {
        OraText* text = nullptr;
        ub4 length = 0;
        if (OCI.OCIAttrGet(param, OCI_DTYPE_PARAM, &text, &length, OCI_ATTR_TYPE_NAME, FErr) == OCI_SUCCESS && text)
          f->TypeName.assign(reinterpret_cast<char*>(text), length);
        text = nullptr;
        length = 0;
        if (OCI.OCIAttrGet(param, OCI_DTYPE_PARAM, &text, &length, OCI_ATTR_SCHEMA_NAME, FErr) == OCI_SUCCESS && text)
          f->SchemaName.assign(reinterpret_cast<char*>(text), length);
      }
    }
  } else {
    // A select list has at most 1000 columns; a client that never reports
    // the end must not keep us here.
    for (sword pos = 1; pos <= 1000; ++pos) {
      sb4 size = 0, nameLength = 30, displaySize = 0;
      sb2 type = 0, precision = 0, scale = 0, nullOk = 0;
      sb1 name[31] = {};
      OCI.odescr(&FCDA, pos, &size, &type, name, &nameLength, &displaySize, &precision, &scale, &nullOk);
      // Code 1007 is the regular end of the list in this loop; another nonzero code is an error.
      if (FCDA.rc == 1007) break;
      if (FCDA.rc != 0) RaiseError();
      TFieldData* f = FFields->AddItem<TFieldData>();
      f->Name = String(reinterpret_cast<char*>(name), size_t(std::clamp<sb4>(nameLength, 0, 30)));
      f->InternalType = type;
      f->Size = size;
      f->Precision = precision;
      f->Scale = scale;
      f->Optional = nullOk != 0;
    }
  }
  NoteFields();
  FFetchSize = FReadBuffer;
  for (Integer i = 0; i < FFields->Count(); ++i) {
    TFieldData* f = static_cast<TFieldData*>(FFields->Items(i));
    f->Env = FSession->EnvHandle();
    f->Err = FErr;
    // Sizes are bytes per row and include the terminator for text. VARCHAR2(20) needs 21 bytes and
    // RAW(16), shown as two hexadecimal digits per byte, needs 33. Handles such as locators and
    // cursors take one pointer.
    switch (f->InternalType) {
      case SQLT_NUM:
        FSession->NumberType(f->Precision, f->Scale, FStringFieldsOnly, f->ElementSize, f->ExternalType);
        break;
      case SQLT_LNG:
      case SQLT_LBI:
        f->ExternalType = f->InternalType;
        // OCI8 delivers the value in pieces through LongPieceCallback and needs no fixed buffer.
        // OCI7 puts up to 2000 bytes into the row, a size GetLongField relies on to tell whether
        // more is waiting. A single such column makes the whole query fetch one row at a time.
        f->ElementSize = OCI8() ? 0 : 2000;
        FFetchSize = 1;
        break;
      case SQLT_RID:
      case SQLT_RDD:
        f->ExternalType = otString;
        f->ElementSize = 19;
        break;
      case SQLT_DAT:
        if (FStringFieldsOnly) {
          f->ExternalType = otString;
          f->ElementSize = FSession->DateTextLength() + 1;
        } else {
          f->ExternalType = otDate;
          f->ElementSize = 7;
        }
        break;
      case SQLT_BIN:
        f->ExternalType = otString;
        f->ElementSize = f->Size * 2 + 1;
        break;
      case SQLT_OSL:
        f->ExternalType = otString;
        f->ElementSize = 255;
        break;
      case SQLT_NTY:
        Oracle::CheckOCI8(FSession, "A query with objects");
        f->ExternalType = otObject;
        f->ElementSize = sizeof(dvoid*);
        break;
      case SQLT_REF:
        Oracle::CheckOCI8(FSession, "A query with references");
        f->ExternalType = otReference;
        f->ElementSize = sizeof(dvoid*);
        break;
      case SQLT_CLOB:
      case SQLT_BLOB:
      case SQLT_BFILEE:
        Oracle::CheckOCI8(FSession, "A query with LOB's");
        f->ExternalType = f->InternalType;
        f->ElementSize = sizeof(dvoid*);
        break;
      case SQLT_RSET:
        Oracle::CheckOCI8(FSession, "A query with sub-queries");
        f->ExternalType = otCursor;
        f->ElementSize = sizeof(dvoid*);
        break;
      default:
        f->ExternalType = otString;
        f->ElementSize = f->Size + 1;
        break;
    }
  }
  // A second pass, because a LONG column anywhere in the list lowers FFetchSize for the columns
  // before it too. A 21-byte column with 25 rows gets 525 bytes. Indicators start at -1, so a row
  // counts as NULL until it is fetched.
  for (Integer i = 0; i < FFields->Count(); ++i) {
    TFieldData* f = static_cast<TFieldData*>(FFields->Items(i));
    size_t rows = size_t(FFetchSize);
    f->Buffer.assign(size_t(f->ElementSize) * rows, 0);
    f->Indicators.assign(rows, -1);
    f->Lengths.assign(rows, 0);
    f->ReturnCodes.assign(rows, 0);
    if (f->ExternalType == otObject || f->ExternalType == otReference) {
      f->Objects.assign(rows, nullptr);
      f->ObjectIndicators.assign(rows, nullptr);
    }
    if (IsLOBType(f->ExternalType)) {
      // One locator per row, written into the row's element.
      ub4 type = f->ExternalType == otBFile ? OCI_DTYPE_FILE : OCI_DTYPE_LOB;
      for (size_t r = 0; r < rows; ++r) {
        dvoid* locator = nullptr;
        Check(OCI.OCIDescriptorAlloc(FSession->EnvHandle(), &locator, type, 0, nullptr));
        std::memcpy(f->Buffer.data() + r * sizeof locator, &locator, sizeof locator);
      }
    }
  }
}

// The client calls this each time it needs room for the next part of a LONG. Pieces grow from 2000
// over 4000, 8000 and 16000 to 32000 bytes and stay at that size, so small values waste little and
// large ones need few calls.
sb4 TOracleQuery::LongPieceCallback(dvoid* Context, OCIDefine*, ub4, dvoid** Buffer, ub4** Length, ub1*,
                                    dvoid** Indicator, ub2** ReturnCode) {
  auto* f = static_cast<TFieldData*>(Context);
  ub4 capacity = 2000;
  if (Integer n = f->Pieces->Count()) {
    ub4 last = ub4(static_cast<TLongPiece*>(f->Pieces->Items(n - 1))->Data.size());
    capacity = last < 32000 ? last * 2 : 32000;
  }
  // The client writes the data and the length after this function has returned, so the piece must
  // stay where it is until the fetch ends.
  TLongPiece* piece = f->AddPiece(capacity);
  *Buffer = piece->Data.data();
  *Length = &piece->Size;
  *Indicator = f->Indicators.data();
  *ReturnCode = nullptr;
  return OCI_CONTINUE;
}

// Passes the address of each column's buffer, indicators and lengths to the client, which fills
// them at each fetch. Those vectors must therefore keep their size and place as long as the
// statement is reused; Describe allocates them anew before this runs again.
void TOracleQuery::DefineColumns() {
  for (Integer i = 0; i < FFields->Count(); ++i) {
    TFieldData* f = static_cast<TFieldData*>(FFields->Items(i));
    ub4 pos = ub4(i + 1);
    // The label type keeps its internal type; other columns are converted by the client to the
    // external type Describe chose.
    ub2 type = ub2(f->InternalType == SQLT_OSL ? SQLT_OSL : f->ExternalType);
    FSession->WaitLock();
    if (OCI8()) {
      if (IsLongType(f->ExternalType)) {
        Check(OCI.OCIDefineByPos(FStmt, &f->Define, FErr, pos, nullptr, 2147483647, type, f->Indicators.data(),
                                 nullptr, nullptr, OCI_DYNAMIC_FETCH));
        Check(OCI.OCIDefineDynamic(f->Define, FErr, f, &TOracleQuery::LongPieceCallback));
      } else {
        // No column return codes: nothing reads them, and the client would write one for
        // every column of every row (the indicator tells NULL and truncation).
        Check(OCI.OCIDefineByPos(FStmt, &f->Define, FErr, pos, f->Buffer.data(), sb4(f->ElementSize), type,
                                 f->Indicators.data(), f->Lengths.data(), nullptr, OCI_DEFAULT));
        if (f->ExternalType == otObject && f->TypeDescriptor)
          Check(OCI.OCIDefineObject(f->Define, FErr, static_cast<OCIType*>(f->TypeDescriptor), f->Objects.data(),
                                    nullptr, f->ObjectIndicators.data(), nullptr));
      }
    } else {
      OCI.odefin(&FCDA, sword(pos), f->Buffer.data(), f->ElementSize, type, -1, f->Indicators.data(), nullptr, -1,
                 -1, f->Lengths.data(), f->ReturnCodes.data());
      if (FCDA.rc != 0) RaiseError();
    }
    FSession->ReleaseLock();
  }
}

// LongPieceCallback appends to the list, so the pieces of the previous row have to go before each
// fetch or the two values would run together.
void TOracleQuery::ClearLongPieces() {
  for (TFieldData* f : FFieldList)
    if (IsLongType(f->ExternalType)) f->Pieces->Clear();
}

// Chooses the library by the same rule as the session, for a query executed before the client was
// loaded. The name has to be set before InitOCI.
void TOracleQuery::LoadClient() {
  if (OCILoaded()) return;
  if (FSession->ODBCMode() && OCIDLL.empty() && ReadLocalMachineString("SOFTWARE\\ORACLE", "OCA60").empty())
    OCIDLL = "ora73.dll";
  TOracleSession::TBusyCursor busy(FSession);
  InitOCI();
}

// Appends one line per variable to the statement and passes it to the debug hook. Tables, arrays
// and complex types are caught first, so GetVariable is left with single values.
void TOracleQuery::ShowDebug() {
  String text = FSQL->Text();
  for (Integer i = 0; i < FVariables->Count(); ++i) {
    TVariableData* v = FVariables->Items(i);
    String value;
    if (v->IsPLSQLTable) value = "(PL/SQL Table)";
    else if (v->ArrayCount > 1) value = "(Array)";
    else if (v->DataType == otLong) value = "(Long)";
    else if (v->DataType == otLongRaw) value = "(Long Raw)";
    else if (v->DataType == otCursor) value = "(Cursor)";
    else if (v->DataType == otCLOB) value = "(CLOB)";
    else if (v->DataType == otBLOB) value = "(BLOB)";
    else if (v->DataType == otBFile) value = "(BFile)";
    else if (v->DataType == otReference) value = "(Reference)";
    else if (v->DataType == otObject) value = "(Object)";
    else if (v->IsNull(0)) value = "Null";
    else value = VarToStr(GetVariable(v->Name));
    text += "\r\n" + v->Name + " = " + value;
  }
  if (OracleDebugHook) OracleDebugHook(text);
}

// LOB and reference variables the statement set to NULL take their null state.
void TOracleQuery::NoteReturnedNulls() {
  if (!OCI8()) return;
  for (Integer i = 0; i < FVariables->Count(); ++i) {
    TVariableData* v = FVariables->Items(i);
    if (!IsLOBType(v->DataType) && v->DataType != otReference) continue;
    // The indicator is -1 when the statement returned NULL. The object is told and the indicator
    // goes back to 0, so from then on the object itself carries the null state.
    if (v->Indicators[0] != -1) continue;
    if (auto* bindable = dynamic_cast<IOracleBindable*>(v->Object)) bindable->BindReturnedNull();
    v->Indicators[0] = 0;
  }
}

// Does one execution. Statements other than a select are bound and run once or once per array
// element. A select is executed, described and defined if that is still to be done, and its first
// block is fetched. FEof is set at the start, so a failure leaves no row that could be read.
void TOracleQuery::ExecuteStatement(bool DescribeOnly, Integer Count, Integer Offset) {
  if (!FSession) throw Exception("Session undefined");
  FEof = true;
  FFetchError.reset();
  FArrayRows = 0;
  LoadClient();
  if (!FSession->Connected()) throw Exception("Not logged on");
  if (FDebug && !DescribeOnly && !FBoundAsCursor) ShowDebug();
  TOracleSession::TBusyCursor busy(FSession);
  Parse();
  if (FFunctionCode != 4) {
    BindVariables();
    FSession->WaitLock();
    Integer rows = FArrayRows;
    // Count is the index just behind the last element to run and Offset the first. Without a range
    // the whole array runs; a single value is one execution whatever range was passed.
    if (rows > 1 && Count <= 0) Count = rows;
    if (rows <= 1) {
      Count = 1;
      Offset = 0;
    }
    if (!DescribeOnly) {
      sword rc;
      if (OCI8()) {
        ub4 mode = FSession->AutoCommit() ? OCI_COMMIT_ON_SUCCESS : OCI_DEFAULT;
        // The client counts iterations from the offset on.
        const ub4 iterations = ub4(std::max(Count - Offset, 0));
        rc = LongClientCall(FSession, [&] {
          return OCI.OCIStmtExecute(FSession->SvcHandle(), FStmt, FErr, iterations, ub4(Offset), nullptr, nullptr,
                                    mode);
        });
        FRC = rc;
        if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) {
          ub2 code = 0;
          // Uses the second error handle, leaving the first with whatever the execution reported.
          OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &code, nullptr, OCI_ATTR_SQLFNCODE, FErr2);
          FFunctionCode = code;
        }
      } else {
        OCI.oexn(&FCDA, Count, Offset);
        rc = FCDA.rc;
        FFunctionCode = FCDA.ft;
      }
      if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
        RaiseStatementError();
      }
    }
    FSession->ReleaseLock();
    NoteReturnedNulls();
    return;
  }
  BindVariables();
  FFirstBlockFetched = false;
  if (OCI8() && !FBoundAsCursor) {
    FSession->WaitLock();
    sword rc;
    // The columns of a reused select are already defined, so the execution can bring the first
    // FFetchSize rows along and save a round trip. FFirstBlockFetched tells FetchBlock not to
    // fetch again. No data is accepted below, since it just means fewer rows than asked for.
    if (FDescribed && !DescribeOnly) {
      ClearLongPieces();
      rc = LongClientCall(FSession, [&] {
        return OCI.OCIStmtExecute(FSession->SvcHandle(), FStmt, FErr, ub4(FFetchSize), 0, nullptr, nullptr,
                                  OCI_DEFAULT);
      });
      FFirstBlockFetched = true;
    } else {
      // Without defined columns no row can be received, so the select runs with 0 iterations. For
      // a describe it is not run at all.
      const ub4 mode = DescribeOnly ? OCI_DESCRIBE_ONLY : OCI_DEFAULT;
      rc = LongClientCall(FSession, [&] {
        return OCI.OCIStmtExecute(FSession->SvcHandle(), FStmt, FErr, 0, 0, nullptr, nullptr, mode);
      });
    }
    FRC = rc;
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO && rc != OCI_NO_DATA) {
      RaiseStatementError();
    }
    FSession->ReleaseLock();
  }
  if (!FDescribed) {
    Describe();
    DefineColumns();
    FDescribed = true;
  }
  // Fields and buffers stay prepared, so a following Execute of the same text can reuse them.
  // There are no rows, hence the end-of-file state.
  if (DescribeOnly) {
    FEof = true;
    return;
  }
  FetchBlock(true);
  NoteReturnedNulls();
}

// Fetches the next block of rows (the first comes with the execution when
// the statement was described before).
void TOracleQuery::FetchBlock(bool First) {
  // OCI8 tells the rows of the last fetch (or execution) itself; OCI7 only the running count.
  const bool oci8 = OCI8();
  // OCI7 knows just the running total, so the size of a block is the difference: 25 before and 40
  // after means 15 new rows.
  Integer before = First || oci8 ? 0 : RowsProcessed();
  FSession->WaitLock();
  // A fetch that succeeded without a word filled every row it was asked for.
  bool fullBlock = false;
  if (oci8) {
    // Skips the client when the execution already filled the buffers; the row count is still read
    // below.
    if (!(First && FFirstBlockFetched)) {
      ClearLongPieces();
      sword rc = LongClientCall(
          FSession, [&] { return OCI.OCIStmtFetch(FStmt, FErr, ub4(FFetchSize), OCI_FETCH_NEXT, OCI_DEFAULT); });
      FRC = rc;
      if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO && rc != OCI_NO_DATA) RaiseFetchError();
      fullBlock = rc == OCI_SUCCESS;
    }
  } else {
    if (First && !FBoundAsCursor)
      OCI.oexfet(&FCDA, ub4(FFetchSize), 0, 0);
    else
      OCI.ofen(&FCDA, FFetchSize);
    if (FCDA.rc != 0 && FCDA.rc != 1403) RaiseFetchError();
  }
  // From here on a returned cursor is handled like an ordinary open one: later blocks come with a
  // normal fetch, and Close has something to close.
  FBoundAsCursor = false;
  FFirstBlockFetched = false;
  FSession->ReleaseLock();
  FRowIndex = 0;
  if (fullBlock) {
    FRowCount = FFetchSize;
  } else if (oci8) {
    ub4 rows = 0;
    OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROWS_FETCHED, FErr2);
    FRowCount = Integer(rows);
  } else {
    FRowCount = RowsProcessed() - before;
  }
  FEof = FRowCount <= 0;
  // The row locators now hold other rows' values: their streams start over.
  for (TFieldData* f : FFieldList)
    for (TObject* o : f->RowObjects)
      if (auto* lob = dynamic_cast<TLOBLocator*>(o)) lob->Seek(0, soBeginning);
}

// Runs elements From to From + Count - 1 of an array, or everything when both are -1, and returns
// the number of rows processed. After a failing element it asks OnArrayError and continues behind
// that element. A select adds nothing to the total. Count 0 returns before any event fires.
Integer TOracleQuery::InternalExecute(Integer From, Integer Count) {
  if (Count == 0) return 0;
  FExecuting = 1;
  // Puts the state back to 0 however the function is left, an exception included.
  struct TIdle {
    Integer& State;
    ~TIdle() { State = 0; }
  } idle{FExecuting};
  if (BeforeQuery) BeforeQuery(this);
  FInQuery = true;
  bool whole = From == -1 && Count == -1;
  Integer end = whole ? 0 : From + Count;
  Integer start = whole ? 0 : From;
  Integer total = 0;
  for (;;) {
    try {
      ExecuteStatement(false, end, start);
      total += FFunctionCode == 4 ? 0 : RowsProcessed();
      break;
    } catch (const EOracleError& e) {
      // A statement without an array has no next element to go on with, so its error is passed on.
      if (FArrayRows <= 1) throw;
      if (end == 0) end = FArrayRows;
      Integer done = RowsProcessed();
      // With an insert of 10 rows that fails at element 3, done is 3 and start becomes 4; the
      // handler is told index 3, and the next turn runs elements 4 to 9. When the failing element
      // was the last, start reaches end and the loop stops.
      start += done + 1;
      total += done;
      // Without a handler every failing row raises, whatever the range.
      if (!OnArrayError) throw;
      bool cont = true;
      OnArrayError(this, start - 1, e.ErrorCode, e.Message(), cont);
      if (!cont || start >= end) break;
    }
  }
  // Other statements leave FEof true and finish here. A select that has rows stays open, and
  // NextBlock fires AfterQuery when the last row has been passed.
  if (FEof && FInQuery) {
    FInQuery = false;
    if (AfterQuery) AfterQuery(this);
  }
  return total;
}

// In threaded mode it returns at once and the results are reported through the thread events. The
// thread object is made at the first use and kept for later executions. A second call while one is
// running raises.
void TOracleQuery::Execute() {
  if (FThreaded) {
    if (ThreadRunning()) throw Exception("Query thread is still in progress");
    if (!FThread) FThread = new TQueryThread(this);
    FThread->Run();
    return;
  }
  if (ThreadRunning()) throw Exception("Query thread is still in progress");
  InternalExecute(-1, -1);
}

// Works on the calling thread even when Threaded is set.
Integer TOracleQuery::ExecuteArray(Integer Index, Integer Count) {
  if (ThreadRunning()) throw Exception("Query thread is still in progress");
  return InternalExecute(Index, Count);
}

// Parses, binds and describes without running the statement, and without the BeforeQuery and
// AfterQuery events.
void TOracleQuery::DescribeOnly() {
  if (ThreadRunning()) throw Exception("Query thread is still in progress");
  ExecuteStatement(true, 0, 0);
}

// Rows handled by the statement so far: for a select it grows with each block, for other
// statements it belongs to the last execution. Read with the second error handle, so it can be
// called while an error is being handled.
Integer TOracleQuery::RowsProcessed() {
  if (!FSession) return 0;
  ub4 rows = 0;
  if (OCI8()) {
    if (FStmt) OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, FErr2);
  } else {
    rows = FCDA.rpc;
  }
  return Integer(rows);
}

namespace {
// Out of line, so that a step within the block takes no frame.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseNotReady(bool HasSession) {
  throw Exception(HasSession ? "Not logged on" : "Session undefined");
}
}  // namespace

// Moving inside the block is a mere increment; NextBlock takes over at its last row. A call at the
// end of the rows does nothing.
void TOracleQuery::Next() {
  if (FEof) return;
  if (!FSession || !FSession->Connected()) [[unlikely]]
    RaiseNotReady(FSession != nullptr);
  // Within the block nothing runs that could see the query busy.
  if (FRowIndex + 1 < FRowCount) {
    ++FRowIndex;
    return;
  }
  NextBlock();
}

void TOracleQuery::NextBlock() {
  // Whatever the client would answer now (a server: fetch out of sequence), the rows ended with
  // this error, not at their end.
  if (FFetchError) throw EOracleError(*FFetchError);
  FExecuting = 2;
  struct TIdle {
    Integer& State;
    ~TIdle() { State = 0; }
  } idle{FExecuting};
  ++FRowIndex;
  if (FRowIndex >= FRowCount) {
    // A block that was not full was the last one. With 60 rows and a block of 25 the third block
    // holds 10, and the end is known without asking the server. With 50 rows a third fetch is
    // needed, which returns none.
    if (FRowCount == FFetchSize) {
      TOracleSession::TBusyCursor busy(FSession);
      FetchBlock(false);
    } else {
      FEof = true;
    }
  }
  if (FEof && FInQuery) {
    FInQuery = false;
    if (AfterQuery) AfterQuery(this);
  }
}

// Releases the cursor but keeps the text and the variables, so the query can be executed again. It
// does nothing without a live connection, as the handles then have no session to be freed in.
void TOracleQuery::Close() {
  if (!FSession || !FSession->Connected() || !FOpened) return;
  // Cleared first, so a close that fails is not repeated. The fields go before the handles because
  // each of them refers to FErr.
  FOpened = false;
  FDescribed = false;
  ClearFields();
  FParsedText.clear();
  FEof = true;
  FFetchError.reset();
  FSession->WaitLock();
  if (OCI8()) {
    if (FErr) OCI.OCIHandleFree(FErr, OCI_HTYPE_ERROR);
    if (FErr2) OCI.OCIHandleFree(FErr2, OCI_HTYPE_ERROR);
    FErr = FErr2 = nullptr;
    if (FRowid) OCI.OCIDescriptorFree(FRowid, OCI_DTYPE_ROWID);
    FRowid = nullptr;
    FreeStatement();
  } else {
    OCI.oclose(&FCDA);
    sword rc = FCDA.rc;
    std::memset(&FCDA, 0, sizeof FCDA);
    if (rc != 0) {
      // The area was wiped so that nothing of the closed cursor remains, but the error constructor
      // reads the code from it. It is therefore put back just for the throw.
      FCDA.rc = ub2(rc);
      RaiseError();
    }
  }
  FSession->ReleaseLock();
}

// Empties the text and the variables. The cursor stays open except in ODBC sessions, where
// deleting variables closes it.
void TOracleQuery::Clear() {
  DeleteVariables();
  FSQL->Clear();
  FDescribed = false;
  FBoundAsCursor = false;
}

// ---------------------------------------------------------------------------
// Fields

void TOracleQuery::RaiseNoField(Integer Index) { throw Exception("Field " + IntToStr(Index) + " does not exist"); }

TFieldData* TOracleQuery::FieldData(Integer Index) const { return CheckField(Index); }

String TOracleQuery::FieldName(Integer Index) const { return CheckField(Index)->Name; }

// Ignores case and returns the first match, so of two columns with one name the later can be
// reached by index alone. A missing name gives -1; FieldIndex raises instead.
Integer TOracleQuery::FindFieldIndex(const String& Name) const {
  for (Integer i = 0; i < FieldCount(); ++i)
    if (SameText(static_cast<TFieldData*>(FFields->Items(i))->Name, Name)) return i;
  return -1;
}

Integer TOracleQuery::FieldIndex(const String& Name) const {
  Integer i = FindFieldIndex(Name);
  if (i < 0) throw Exception("Field " + Name + " does not exist");
  return i;
}

Integer TOracleQuery::FieldType(Integer Index) const { return CheckField(Index)->ExternalType; }
Integer TOracleQuery::FieldInternalType(Integer Index) const { return CheckField(Index)->InternalType; }
Integer TOracleQuery::FieldPrecision(Integer Index) const { return CheckField(Index)->Precision; }
Integer TOracleQuery::FieldScale(Integer Index) const { return CheckField(Index)->Scale; }
bool TOracleQuery::FieldOptional(Integer Index) const { return CheckField(Index)->Optional; }

// The characters a text column can hold, without the terminator counted in ElementSize. Other
// types report 0.
Integer TOracleQuery::FieldSize(Integer Index) const {
  const TFieldData* f = CheckField(Index);
  return f->ExternalType == otString ? f->ElementSize - 1 : 0;
}

void TOracleQuery::RaiseBeyondEof() { throw Exception("You cannot access field data beyond Eof"); }

Integer TOracleQuery::BufferInteger(const TFieldData* F) const {
  Integer v;
  std::memcpy(&v, Element(F), sizeof v);
  return v;
}

double TOracleQuery::BufferFloat(const TFieldData* F) const {
  double v;
  std::memcpy(&v, Element(F), sizeof v);
  return v;
}

// The session's NullValue decides whether a NULL appears as Null or as an empty Variant. Without a
// session it is the empty one.
Variant TOracleQuery::NullValue() const {
  return FSession && FSession->NullValue() == nvNull ? Null() : Variant();
}

bool TOracleQuery::FieldIsNull(Integer Index) const {
  const TFieldData* f = CheckField(Index);
  Element(f);
  // Objects have no column indicator of their own: the server delivers a structure whose first
  // number is 0 for an object that is not null. A missing structure counts as null too.
  if (f->ExternalType == otObject) {
    auto* ind = static_cast<const sb2*>(f->ObjectIndicators[size_t(FRowIndex)]);
    return !ind || *ind != 0;
  }
  return f->Indicators[size_t(FRowIndex)] == -1;
}

// Points into the fetch buffer, so the contents change with the next block and the pointer is lost
// when the fields are cleared.
void* TOracleQuery::FieldDataPointer(Integer Index) const {
  const TFieldData* f = CheckField(Index);
  return const_cast<Byte*>(Element(f));
}

// Makes one locator object per row position at its first use and returns the same one afterwards.
// It is given the address of the buffer slot, not a copy of the locator, so it follows the value
// when the next block is fetched. A caller that needs the old row must finish with it before
// moving to another block.
TLOBLocator* TOracleQuery::LOBField(Integer Index) const {
  TFieldData* f = CheckField(Index);
  if (!IsLOBType(f->ExternalType)) throw Exception("Field " + IntToStr(Index) + " is not a LOB");
  const Byte* e = Element(f);
  size_t row = size_t(FRowIndex);
  if (f->RowObjects.size() <= row) f->RowObjects.resize(size_t(FFetchSize), nullptr);
  if (!f->RowObjects[row]) {
    auto* slot = reinterpret_cast<OCILobLocator**>(const_cast<Byte*>(e));
    f->RowObjects[row] = new TLOBLocator(FSession, f->ExternalType, slot);
  }
  return static_cast<TLOBLocator*>(f->RowObjects[row]);
}

String TOracleQuery::LongValue(const TFieldData* F) const {
  String value;
  if (OCI8()) {
    value.reserve(F->LongLength());
    for (Integer i = 0; i < F->Pieces->Count(); ++i) {
      auto* piece = static_cast<TLongPiece*>(F->Pieces->Items(i));
      // Size is what the client reported, and it is limited to the memory the piece has.
      value.append(reinterpret_cast<const char*>(piece->Data.data()), std::min<size_t>(piece->Size, piece->Data.size()));
    }
    return value;
  }
  // OCI7: the first 2000 bytes came with the row; the rest is read in growing chunks.
  Integer chunk = 1000;
  Integer offset = 0;
  for (;;) {
    chunk = chunk < 32000 ? std::min(chunk * 2, 32000) : 32000;
    String part(size_t(chunk), '\0');
    Integer n = GetLongField(F->Index(), part.data(), chunk, offset);
    value.append(part.data(), size_t(n));
    offset += n;
    if (n < chunk) break;
  }
  return value;
}

// The whole value behind a row's LOB locator.
String TOracleQuery::LOBValue(const TFieldData* F, const Byte* Element) const {
  (void)F;
  dvoid* locator = nullptr;
  std::memcpy(&locator, Element, sizeof locator);
  auto* self = const_cast<TOracleQuery*>(this);
  auto* lob = static_cast<OCILobLocator*>(locator);
  ub4 length = 0;
  FSession->WaitLock();
  self->Check(OCI.OCILobGetLength(FSession->SvcHandle(), FErr, lob, &length));
  String value(length, '\0');
  if (length > 0) {
    // The amount goes in as what is wanted and comes back as what was read, and the text is
    // shortened to it. Offset 1 is the start, since LOB positions count from 1.
    ub4 amount = length;
    self->Check(OCI.OCILobRead(FSession->SvcHandle(), FErr, lob, &amount, 1, value.data(), length, nullptr, nullptr,
                               0, 0));
    value.resize(amount);
  }
  FSession->ReleaseLock();
  return value;
}

// Copies up to Length bytes from Offset on and returns how many were copied. NULL, a Length of 0
// or less and a negative Offset give 0, so a caller can loop until it gets less than it asked for.
// No terminator is added.
Integer TOracleQuery::GetLongField(Integer Index, void* Buffer, Integer Length, Integer Offset) const {
  const TFieldData* f = CheckField(Index);
  if (!IsLongType(f->ExternalType)) throw Exception("Field " + IntToStr(Index) + " is not a Long");
  const Byte* element = Element(f);
  char* out = static_cast<char*>(Buffer);
  if (f->Indicators[size_t(FRowIndex)] == -1 || Length <= 0 || Offset < 0) return 0;
  if (OCI8()) {
    Integer copied = 0, position = 0;
    for (Integer i = 0; i < f->Pieces->Count() && copied < Length; ++i) {
      auto* piece = static_cast<TLongPiece*>(f->Pieces->Items(i));
      Integer size = Integer(std::min<size_t>(piece->Size, piece->Data.size()));
      // position is where the current piece starts in the whole value. With pieces of 2000 and
      // 4000 bytes and offset 2500 the first piece is passed over and copying starts 500 bytes
      // into the second. After that piece from is 0.
      Integer from = std::max(Offset - position, 0);
      if (from < size) {
        Integer n = std::min(size - from, Length - copied);
        std::memcpy(out + copied, piece->Data.data() + from, size_t(n));
        copied += n;
      }
      position += size;
    }
    return copied;
  }
  // OCI7: the fetched part, then the rest read from the server.
  Integer fetched = f->Lengths[size_t(FRowIndex)];
  Integer copied = 0;
  if (Offset < fetched) {
    copied = std::min(fetched - Offset, Length);
    std::memcpy(out, element + Offset, size_t(copied));
  }
  // Exactly 2000 fetched bytes mean the row buffer was full and the value may go on; a shorter
  // part was the whole value and the server is not asked.
  if (copied < Length && fetched == 2000) {
    Integer position = Offset + copied;
    Integer step = Length >= 64001 ? 64000 : Length - copied;
    auto* self = const_cast<TOracleQuery*>(this);
    while (copied < Length) {
      ub4 got = 0;
      FSession->WaitLock();
      OCI.oflng(&self->FCDA, sword(Index + 1), reinterpret_cast<ub1*>(out + copied),
                sb4(std::min(step, Length - copied)), sword(f->ExternalType), &got, sb4(position));
      // Code 1406 reports that the value was cut to the buffer, which is expected when reading in
      // steps.
      if (self->FCDA.rc != 0 && self->FCDA.rc != 1406) self->RaiseError();
      FSession->ReleaseLock();
      copied += Integer(got);
      position += Integer(got);
      // copied already includes this read, so got is added back to find how much was asked for.
      // Less than that means the value has ended.
      if (Integer(got) < std::min(step, Length - copied + Integer(got))) break;
    }
  }
  return copied;
}

// The value as a Variant by column type. Objects, references and cursors have no Variant form and
// give the null value, as does a LOB without content. CLOB and LONG text passes through the line
// break conversion, binary data becomes a byte array.
Variant TOracleQuery::Field(Integer Index) const {
  const TFieldData* f = CheckField(Index);
  const Byte* e = Element(f);
  if (f->Indicators[size_t(FRowIndex)] == -1 || f->ExternalType == otObject || f->ExternalType == otReference ||
      f->ExternalType == otCursor)
    return NullValue();
  switch (f->ExternalType) {
    case otLong: return Oracle::FetchedText(LongValue(f), FSession);
    case otLongRaw: return VarArrayOfBytes(LongValue(f));
    case otCLOB:
    case otBLOB:
    case otBFile: {
      String value = LOBValue(f, e);
      if (value.empty()) return NullValue();
      if (f->ExternalType == otCLOB) return Oracle::FetchedText(value, FSession);
      return VarArrayOfBytes(value);
    }
    default: break;
  }
  Variant v;
  Oracle::BufferToVariant(e, f->ExternalType, f->Lengths[size_t(FRowIndex)], v, FSession);
  return v;
}

#if defined(__SSE2__)
// Examines 16 bytes at once for a terminator or a line break and returns the length of the whole
// text. 16 bytes must be readable at Text + At, and Mask leaves out those that do not belong to
// the text. LineBreak is set for breaks inside the text alone.
std::size_t Oracle::FetchedTextStop(const char* Text, std::size_t Size, std::size_t At, unsigned Mask,
                                    const void* BufferEnd, bool& LineBreak) {
  const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + At));
  const unsigned End = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(V, _mm_setzero_si128()))) & Mask;
  const unsigned Break =
      unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(V, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(V, _mm_set1_epi8('\n'))))) &
      Mask;
  if (End != 0) {
    // The lowest set bit minus 1 covers the positions before it: a terminator at position 4 gives
    // 10000, minus 1 is 01111. A break at position 2 counts, one at position 6 lies behind the end
    // and does not.
    const unsigned Before = (End & (0u - End)) - 1;  // the bits before the first terminator
    LineBreak = (Break & Before) != 0;
    return At + unsigned(__builtin_ctz(End));
  }
  if (Break != 0) {
    LineBreak = true;
    // One break is enough to require conversion, so just the end remains to be found.
    return At + strnlen(Text + At, Size - At);
  }
  // Only other low bytes (a tab, say): the text goes on.
  if (At + 16 >= Size) {
    LineBreak = false;
    return Size;
  }
  // Nothing of interest in these 16 bytes, so measuring goes on behind them, and the result is
  // relative to that point.
  const std::size_t N = FetchedTextLength(Text + At + 16, Integer(Size - At - 16), BufferEnd, LineBreak);
  return At + 16 + N;
}
#endif

namespace {

// A fetched text as a string: measured once, and made a string once unless it has line
// breaks to convert. Apart from FieldAsString, whose common ways then need no frame.
// A text with line breaks: converted unless the session says not. Out of line, so that the
// usual way keeps no registers.
[[gnu::noinline]] String FetchedTextWithBreaks(const char* P, size_t N, TOracleSession* Session) {
  if (!Session || Session->Preferences()->ConvertCRLF()) return AdjustLineBreaks(String(P, N));
  return String(P, N);
}

[[gnu::noinline]] String FetchedTextString(const Byte* E, Integer Length, const Byte* BufferEnd,
                                           TOracleSession* Session) {
  const char* p = reinterpret_cast<const char*>(E);
  bool lineBreak = false;
  const size_t n = Oracle::FetchedTextLength(p, Length, BufferEnd, lineBreak);
  if (lineBreak) [[unlikely]]
    return FetchedTextWithBreaks(p, n, Session);
  // The short way takes text of up to 15 characters but needs 16 readable bytes at the start. An
  // element near the end of the fetch buffer may not have them and is copied in the usual way.
  if (n <= 15 && BufferEnd - E >= 16) return ShortStrOfReadable(p, n);
  return String(p, n);
}

// A text of 16 bytes or more as it was fetched. Out of line, so that FieldAsString keeps no
// registers for it.
[[gnu::noinline]] String LongFetchedText(const char* P, size_t N) { return String(P, N); }

// A fetched date as the date, and the time after it unless it is midnight.
[[gnu::noinline]] String FetchedDateString(const Byte* E) {
  Oracle::TOracleDateFields d;
  if (Oracle::OracleDateToFields(E, d))
    return DateTimeFieldsToStr(d);
  return DateTimeToStr(Oracle::OracleDateToDateTime(E));
}

// Raised for column types that have no text form in FieldAsString and FieldText, such as LONG and
// LOB columns.
[[noreturn, gnu::noinline]] void RaiseNoText(const TFieldData* F) {
  throw Exception("Cannot convert field " + F->Name + " to a String");
}

}  // namespace

// NULL gives an empty string, so FieldIsNull is needed to tell it from empty text. LONG, LOB,
// object and cursor columns raise; Field reads LONG and LOB values.
[[gnu::flatten]] String TOracleQuery::FieldAsString(Integer Index) const {
  const TFieldData* f = CheckField(Index);
  const Byte* e = Element(f);
  const size_t row = size_t(FRowIndex);
  if (f->Indicators[row] == -1) return String();
  // Read straight from the fetch buffer: this runs for every field of every row shown.
  switch (f->ExternalType) {
    case otInteger: {
      Integer v;
      std::memcpy(&v, e, sizeof v);
      return IntToStr(v);
    }
    case otFloat: {
      double v;
      std::memcpy(&v, e, sizeof v);
      return FloatToStr(v);
    }
    case otString: {
      const Integer n = f->Lengths[row];
      const Byte* end = f->Buffer.data() + f->Buffer.size();
#if defined(__SSE2__)
      // The usual text, without a byte to look at twice, made here; the rest measured there.
      const char* p = reinterpret_cast<const char*>(e);
      if (n > 0 && n < 16) {
        // The mask keeps the bits of the text's own bytes: for a length of 5 it is 11111. Bytes
        // behind the text may hold anything and must not send it the slow way. The test reads 16
        // bytes, so the room in the buffer is checked first.
        if (end - e >= 16 && (Oracle::LowTextBytes(p) & ((1u << n) - 1)) == 0) return ShortStrOfReadable(p, size_t(n));
      } else if (n >= 16 && Oracle::NoLowTextBytes(p, size_t(n))) {
        return LongFetchedText(p, size_t(n));
      }
#endif
      return FetchedTextString(e, n, end, FSession);
    }
    case otDate: return FetchedDateString(e);
    default: RaiseNoText(f);
  }
}

// Like FieldAsString without making a string where that can be avoided. The view points into the
// fetch buffer or into Space, so it holds until the next fetch, a close or the next use of the
// same Space.
std::string_view TOracleQuery::FieldText(Integer Index, TTextSpace& Space) const {
  const TFieldData* f = CheckField(Index);
  const Byte* e = Element(f);
  const size_t row = size_t(FRowIndex);
  if (f->Indicators[row] == -1) return {};
  switch (f->ExternalType) {
    case otInteger: {
      Integer v;
      std::memcpy(&v, e, sizeof v);
      return IntToText(Space, v);
    }
    case otFloat: {
      double v;
      std::memcpy(&v, e, sizeof v);
      return FloatToText(Space, v);
    }
    case otString: {
      // Seen in the fetch buffer unless its line breaks are converted.
      const char* p = reinterpret_cast<const char*>(e);
      bool lineBreak = false;
      const size_t n = Oracle::FetchedTextLength(p, f->Lengths[row], f->Buffer.data() + f->Buffer.size(), lineBreak);
      if (!lineBreak) [[likely]]
        return {p, n};
      // The converted text needs memory of its own, which Space keeps alive for the view.
      Space.Text = FetchedTextWithBreaks(p, n, FSession);
      return Space.Text;
    }
    case otDate: {
      Oracle::TOracleDateFields d;
      if (Oracle::OracleDateToFields(e, d))
        if (const char* end = DateTimeFieldsToStrBuf(Space.Buffer, d)) return {Space.Buffer, size_t(end - Space.Buffer)};
      Space.Text = FetchedDateString(e);
      return Space.Text;
    }
    default: RaiseNoText(f);
  }
}

// NULL gives 0. A float is cut towards zero, so 2.9 becomes 2 and -2.9 becomes -2; a date gives
// its day number. Text is trimmed and must hold an integer.
Integer TOracleQuery::FieldAsInteger(Integer Index) const {
  const TFieldData* f = CheckField(Index);
  Element(f);
  if (f->Indicators[size_t(FRowIndex)] == -1) return 0;
  switch (f->ExternalType) {
    case otInteger: return BufferInteger(f);
    case otFloat: return Integer(Trunc(BufferFloat(f)));
    case otString: return StrToInt(Trim(FieldAsString(Index)));
    case otDate: return Integer(Trunc(FieldAsDate(Index)));
    default: throw Exception("Cannot convert field " + f->Name + " to an Integer");
  }
}

double TOracleQuery::FieldAsFloat(Integer Index) const {
  const TFieldData* f = CheckField(Index);
  Element(f);
  if (f->Indicators[size_t(FRowIndex)] == -1) return 0;
  switch (f->ExternalType) {
    case otInteger: return BufferInteger(f);
    case otFloat: return BufferFloat(f);
    case otString: return StrToFloat(Trim(FieldAsString(Index)));
    case otDate: return FieldAsDate(Index);
    default: throw Exception("Cannot convert field " + f->Name + " to a Float");
  }
}

// A number is taken as a date-time value directly, in days with the time as fraction. NULL gives
// 0, which is also the value of a real date, so the two can be told apart with FieldIsNull alone.
TDateTime TOracleQuery::FieldAsDate(Integer Index) const {
  const TFieldData* f = CheckField(Index);
  const Byte* e = Element(f);
  if (f->Indicators[size_t(FRowIndex)] == -1) return 0;
  switch (f->ExternalType) {
    case otInteger: return BufferInteger(f);
    case otFloat: return BufferFloat(f);
    case otString: return StrToDateTime(FieldAsString(Index));
    case otDate: return Oracle::OracleDateToDateTime(e);
    default: throw Exception("Cannot convert field " + f->Name + " to a Date");
  }
}

// The rowid of the row last handled by the statement. In OCI8 mode the empty string means there is
// none or the statement is not open.
String TOracleQuery::RowId() {
  uint32_t object = 0, file = 0, block = 0, slot = 0;
  if (OCI8()) {
    if (!FStmt || !FRowid) return String();
    if (OCI.OCIAttrGet(FStmt, OCI_HTYPE_STMT, FRowid, nullptr, OCI_ATTR_ROWID, FErr2) != OCI_SUCCESS)
      return String();
    const Byte* b = reinterpret_cast<const Byte*>(FRowid);
    // Reads a number with its high byte first: the bytes 1 and 2 give 1 * 256 + 2 = 258.
    auto be = [b](Integer at, Integer n) {
      uint32_t v = 0;
      for (Integer i = 0; i < n; ++i) v = v << 8 | b[at + i];
      return v;
    };
    object = be(OCI_ROWID_IMAGE_OBJECT, 4);
    file = be(OCI_ROWID_IMAGE_FILE, 2);
    block = be(OCI_ROWID_IMAGE_BLOCK, 4);
    slot = be(OCI_ROWID_IMAGE_SLOT, 2);
  } else {
    object = FCDA.rid.rd.rcs4;
    file = FCDA.rid.rd.rcs5;
    block = FCDA.rid.rcs7;
    slot = FCDA.rid.rcs8;
  }
  return Oracle::RowIdText(object, file, block, slot);
}

// ---------------------------------------------------------------------------
// Variables

String TOracleQuery::NormalizedName(const String& Name) {
  if (Name.empty()) return Name;
  String n = UpperCase(Name);
  return n[0] == ':' ? n : ":" + n;
}

Integer TOracleQuery::VariableIndex(const String& Name) const {
  String n = NormalizedName(Name);
  for (Integer i = 0; i < FVariables->Count(); ++i)
    if (FVariables->Items(i)->Name == n) return i;
  return -1;
}

TVariableData* TOracleQuery::FindVariable(const String& Name) const {
  Integer i = VariableIndex(Name);
  return i < 0 ? nullptr : FVariables->Items(i);
}

String TOracleQuery::VariableName(Integer Index) const {
  if (Index < 0 || Index >= VariableCount()) throw Exception("Variable " + IntToStr(Index) + " does not exist");
  return FVariables->Items(Index)->Name;
}

Integer TOracleQuery::VariableType(Integer Index) const {
  if (Index < 0 || Index >= VariableCount()) throw Exception("Variable " + IntToStr(Index) + " does not exist");
  return FVariables->Items(Index)->DataType;
}

// An ODBC session gives up its cursor whenever the set of variables changes, so the next execution
// parses and binds from the beginning.
void TOracleQuery::CloseIfODBC() {
  if (FSession && FSession->ODBCMode()) Close();
}

// Declares a variable holding one NULL value. A name that exists already is replaced at the same
// index, so the other variables keep their positions. Complex types own no buffer here; their
// object comes later through SetComplexVariable.
void TOracleQuery::DeclareVariable(const String& Name, Integer Type) {
  if (Name.empty()) throw Exception("You cannot declare a variable with an empty name");
  Integer size = VariableElementSize(Type);
  String name = NormalizedName(Name);
  Integer index = VariableIndex(name);
  CloseIfODBC();
  TVariableData* v;
  if (index >= 0) {
    FVariables->Delete(index);
    v = FVariables->Insert(index);
  } else {
    v = FVariables->Add();
  }
  v->Name = name;
  v->DataType = Word(Type);
  v->Complex = IsComplexType(Type);
  v->OwnsBuffer = !v->Complex;
  v->BufferSize = std::max(size, 0);
  v->Data.assign(size_t(v->BufferSize), 0);
  v->Indicators.assign(1, -1);
  v->ArrayCount = 1;
}

// Turns a declared variable into a table. ArrayCount becomes its capacity and RowCount the number
// of filled rows, which starts at 0. Strings need a size because the elements lie in one block of
// equal parts.
void TOracleQuery::DeclarePLSQLTable(const String& Name, Integer TableSize, Integer StringSize) {
  TVariableData* v = FindVariable(Name);
  if (!v) throw Exception("Variable " + NormalizedName(Name) + " not declared");
  if (v->DataType != otInteger && v->DataType != otFloat && v->DataType != otString && v->DataType != otDate)
    throw Exception("Only PL/SQL Tables of strings, integers, floats and dates supported");
  if (v->DataType == otString && StringSize <= 0)
    throw Exception("You must specify a string size for a PL/SQL Table of strings");
  if (v->DataType != otString && StringSize != 0)
    throw Exception("You can only specify a string size for a PL/SQL Table of strings");
  if (TableSize <= 0) throw Exception("You must specify the size of the PL/SQL Table");
  v->IsPLSQLTable = true;
  v->RowCount = 0;
  SetArrayCount(v, TableSize, StringSize, FSession);
}

void TOracleQuery::DeleteVariable(const String& Name) {
  Integer index = VariableIndex(Name);
  if (index < 0) throw Exception("Variable " + NormalizedName(Name) + " not declared");
  FVariables->Delete(index);
  CloseIfODBC();
}

void TOracleQuery::DeleteVariables() {
  FVariables->Clear();
  CloseIfODBC();
}

void TOracleQuery::SetVariable(const String& Name, const Variant& Value) {
  TVariableData* v = FindVariable(Name);
  if (!v) throw Exception("Variable " + NormalizedName(Name) + " not declared");
  // A byte array for a LONG RAW variable is one value, not one value per element, so it takes the
  // single-value path below.
  if (VarIsArray(Value) && v->DataType != otLongRaw) {
    if (v->Complex) throw Exception(v->Name + " is a complex variable and cannot be an array");
    if (v->DataType == otSubst) throw Exception(v->Name + " is a substitution variable and cannot be an array");
    Integer low = VarArrayLowBound(Value, 1), high = VarArrayHighBound(Value, 1);
    Integer rows = high - low + 1;
    if (v->IsPLSQLTable) {
      // A table keeps its declared capacity, and assigning just changes how many rows are filled.
      // A plain variable is instead resized to the array.
      if (rows > v->ArrayCount)
        throw Exception("Array is larger than PL/SQL Table (" + IntToStr(rows) + " > " + IntToStr(v->ArrayCount) +
                        ")");
      v->RowCount = ub4(std::max(rows, 0));
    } else {
      SetArrayCount(v, rows, -1, FSession);
    }
    // Elements are stored from 0 on whatever the array's bounds are: 1..3 go to 0..2. The lower
    // bound is kept so that GetVariable can return an array with the same bounds.
    v->LowIndex = low;
    for (Integer i = low; i <= high; ++i) VariantToBuffer(v, i - low, Value[i], FSession);
    return;
  }
  // Null or empty is the way to clear a table; another single value is refused.
  if (v->IsPLSQLTable) {
    if (!VarIsEmpty(Value) && !VarIsNull(Value))
      throw Exception(v->Name + " is a PL/SQL Table, assign a variant array to it");
    v->RowCount = 0;
    return;
  }
  // A variable that held an array goes back to one element here, otherwise the next execution
  // would still run once per old element.
  SetArrayCount(v, 1, -1, FSession);
  v->ArrayCount = 1;
  v->LowIndex = 0;
  VariantToBuffer(v, 0, Value, FSession);
}

// Arrays come back as a Variant array from LowIndex on, for a table just the filled rows. A
// complex variable gives its object's address as an integer. NULL follows the session's NullValue.
Variant TOracleQuery::GetVariable(const String& Name) const {
  TVariableData* v = FindVariable(Name);
  if (!v) throw Exception("Unknown variable: " + NormalizedName(Name));
  if (v->IsPLSQLTable || v->ArrayCount != 1) {
    Integer n = v->IsPLSQLTable ? Integer(v->RowCount) : v->ArrayCount;
    if (n <= 0) return NullValue();
    Variant result = VarArrayCreate({v->LowIndex, v->LowIndex + n - 1}, varVariant);
    for (Integer i = 0; i < n; ++i) {
      Variant e = NullValue();
      if (!v->IsNull(i)) Oracle::BufferToVariant(v->Element(i), v->DataType, v->BufferSize, e, FSession);
      result[v->LowIndex + i] = e;
    }
    return result;
  }
  if (v->Complex) return Int64(reinterpret_cast<NativeInt>(v->Object));
  if (v->IsNull(0)) return NullValue();
  Variant result;
  Integer type = v->DataType == otSubst ? Integer(otString) : v->DataType;
  Oracle::BufferToVariant(v->Buffer(), type, v->ActualLength, result, FSession);
  if (v->DataType == otLong) result = Oracle::FetchedText(result.AsString(), FSession);
  return result;
}

// Stores the object's address, and BindVariables uses it at each execution, so the object has to
// live as long as the variable may be bound. The class is checked here, where a wrong one can
// still be reported by name. Null is accepted and sets the indicator to NULL.
void TOracleQuery::SetComplexVariable(const String& Name, TObject* Object) {
  TVariableData* v = FindVariable(Name);
  if (!v) throw Exception("Unknown variable: " + NormalizedName(Name));
  if (!v->Complex) throw Exception(v->Name + " is not a complex variable");
  if (Object) {
    switch (v->DataType) {
      case otObject:
        if (!IsA(Object, "TOracleObject")) throw Exception("Assign TOracleObject instance to variable " + v->Name);
        break;
      case otReference:
        if (!IsA(Object, "TOracleReference"))
          throw Exception("Assign TOracleReference instance to variable " + v->Name);
        break;
      case otCursor:
        if (!dynamic_cast<TOracleQuery*>(Object)) throw Exception("Assign TOracleQuery instance to variable " + v->Name);
        break;
      default:
        if (!IsA(Object, "TLOBLocator")) throw Exception("Assign TLOBLocator instance to variable " + v->Name);
        break;
    }
  }
  v->Object = Object;
  v->Indicators[0] = Object ? 0 : -1;
}

// ---------------------------------------------------------------------------
// TQueryThread

IMPLEMENT_CLASS(TQueryThread, p) {}

// Created suspended: the thread begins to work when Run or Stop starts it.
TQueryThread::TQueryThread(TOracleQuery* Query) : TThread(true), FQuery(Query) {}

TQueryThread::~TQueryThread() { Stop(); }

// FRunning is set before the thread wakes, so a second Execute is refused at once and not just
// after the thread has begun. FPending keeps the request even if the thread is not waiting yet,
// when the notification alone would be lost.
void TQueryThread::Run() {
  {
    std::lock_guard<std::mutex> lock(FWakeLock);
    FRunning = true;
    FPending = true;
  }
  FWake.notify_all();
  Start();
}

// Asks the thread to end and waits for it. A thread that never ran is started as well, so that it
// can see FStopping and finish. The query's destructor calls this and the thread's own destructor
// calls it again.
void TQueryThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(FWakeLock);
    FStopping = true;
  }
  Terminate();
  FWake.notify_all();
  Start();
  if (!Finished()) WaitFor();
}

void TQueryThread::Fire(const std::function<void()>& Event) {
  // Handlers run either through Synchronize, which hands them to the main thread and waits, or
  // directly on this one. Handlers that touch the user interface need the first.
  if (FQuery->ThreadSynchronized())
    Synchronize(Event);
  else
    Event();
}

// One turn of the loop is one execution: run the query, report it, report each row, then report
// the end and wait again. Errors go to OnThreadError and do not end the thread, so the query can
// be executed again.
void TQueryThread::Execute() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(FWakeLock);
      // The condition is tested again after each wake-up. FStopping wins over a pending request,
      // so a query being destroyed starts no further execution.
      FWake.wait(lock, [this] { return FPending || FStopping; });
      if (FStopping) return;
      FPending = false;
    }
    TOracleQuery* q = FQuery;
    try {
      q->InternalExecute(-1, -1);
      Fire([q] {
        if (q->OnThreadExecuted) q->OnThreadExecuted(q);
      });
      // The event comes before Next, so the handler sees the row the query stands on. A
      // termination request is noticed between two rows.
      while (!q->Eof() && !Terminated()) {
        Fire([q] {
          if (q->OnThreadRecord) q->OnThreadRecord(q);
        });
        q->Next();
      }
    } catch (const EOracleError& e) {
      Integer code = e.ErrorCode;
      String text = e.Message();
      Fire([q, code, text] {
        if (q->OnThreadError) q->OnThreadError(q, code, text);
      });
    } catch (const Exception& e) {
      String text = e.Message();
      Fire([q, text] {
        // Errors that do not come from Oracle are reported with code 0 and their text.
        if (q->OnThreadError) q->OnThreadError(q, 0, text);
      });
    }
    if (Terminated()) return;
    // Cleared before OnThreadFinished, so the handler may call Execute again. When the thread is
    // terminated, neither this nor the event happens.
    FRunning = false;
    Fire([q] {
      if (q->OnThreadFinished) q->OnThreadFinished(q);
    });
  }
}
