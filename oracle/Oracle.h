// Sessions and statements over the Oracle client library, with the helpers
// every part of the access layer shares: the server error, the 7-byte DATE,
// buffer-to-Variant conversion and the bind-variable scan.
#pragma once

#include "oracle/OracleCI.h"
#include "oracle/OracleTypes.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Threads.h"
#include "platform/Variants.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class TOracleSession;
class TOracleQuery;
class TLOBLocator;
class TOracleObject;

// A server error: its number and the server's text.
class EOracleError : public Exception {
public:
  // The last failed client call of Session. ErrorSource is the OCI8 error
  // handle in OCI8 mode, or the OCI7 return code in OCI7 mode. Releases the
  // session's lock, which every failing call took first.
  EOracleError(TOracleSession* Session, NativeInt ErrorSource);
  EOracleError(Integer Code, const String& Message) : Exception(Message), ErrorCode(Code) {}
  const char* ClassName() const override { return "EOracleError"; }
  Integer ErrorCode = 0;
};

// The error text is cut after this many characters (when below 4001).
extern Integer MaxErrorMessageLength;

// The server's external data type codes used throughout the access layer.
enum : Integer {
  otSubst = 1,  // substitution text, pasted into the SQL unbound
  otInteger = 3,
  otFloat = 4,
  otString = 5,
  otLong = 8,
  otLongString = 10,
  otDate = 12,
  otLongRaw = 24,
  otCharZ = 97,
  otObject = 108,
  otReference = 110,
  otCLOB = 112,
  otBLOB = 113,
  otBFile = 114,
  otCursor = 116,
};

namespace Oracle {
void DateTimeToOracleDate(TDateTime Value, void* Buffer);
TDateTime OracleDateToDateTime(const void* Buffer);
// The checks of both readers below, inline in each: each runs for every fetched date.
[[gnu::always_inline]] inline bool UsualOracleDate(const Byte* E, unsigned& Year) {
#if defined(__SSE2__)
  // The seven bytes against their ranges at once: century and year of it 100..199, month
  // 1..12, day 1..31, hour, minute and second (each one up) 1..24, 1..60, 1..60.
  std::uint32_t Low, High;
  std::memcpy(&Low, E, 4);
  std::memcpy(&High, E + 3, 4);
  const __m128i X = _mm_cvtsi64_si128(static_cast<long long>(Low | std::uint64_t(High) << 24));
  const __m128i From = _mm_cvtsi64_si128(0x0001010101016464), To = _mm_cvtsi64_si128(0x003C3C181F0CC7C7);
  const __m128i In = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(X, From), X), _mm_cmpeq_epi8(_mm_min_epu8(X, To), X));
  if ((_mm_movemask_epi8(In) & 0xFF) != 0xFF) return false;
  Year = (unsigned(E[0]) - 100) * 100 + (unsigned(E[1]) - 100);
  const unsigned Month = E[2], Day = E[3];
  if (Year < 1) return false;
#else
  if (E[0] < 100 || E[0] > 199 || E[1] < 100 || E[1] > 199 || E[4] < 1 || E[4] > 24 || E[5] < 1 || E[5] > 60 ||
      E[6] < 1 || E[6] > 60)
    return false;
  Year = (unsigned(E[0]) - 100) * 100 + (unsigned(E[1]) - 100);
  const unsigned Month = E[2], Day = E[3];
  if (Year < 1 || Month < 1 || Month > 12 || Day < 1) return false;
#endif
  if (Day <= 28) return true;
  const bool Leap = Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
  return Day <= unsigned(MonthDays[Leap][Month - 1]);
}
// The usual date and time (years 1 to 9999, every byte in range) straight into a stamp,
// without a TDateTime in between; false for the rest, which OracleDateToDateTime reads.
inline bool OracleDateToTimeStamp(const void* Buffer, TTimeStamp& Stamp) {
  const Byte* E = static_cast<const Byte*>(Buffer);
  unsigned Year = 0;
  if (!UsualOracleDate(E, Year)) return false;
  // Days from 0001-01-01 counted from March, so that February's length comes last.
  const unsigned Month = E[2], Y = Month <= 2 ? Year - 1 : Year, M = Month <= 2 ? Month + 9 : Month - 3;
  Stamp.Date = Integer(Y * 365 + Y / 4 - Y / 100 + Y / 400 + (153 * M + 2) / 5 + E[3] - 306);
  Stamp.Time = ((Integer(E[4] - 1) * 60 + Integer(E[5] - 1)) * 60 + Integer(E[6] - 1)) * 1000;
  return true;
}
using TOracleDateFields = TDateTimeFields;
// The same dates as their fields, false for the same rest.
inline bool OracleDateToFields(const void* Buffer, TOracleDateFields& Fields) {
  const Byte* E = static_cast<const Byte*>(Buffer);
  unsigned Year = 0;
  if (!UsualOracleDate(E, Year)) return false;
  Fields = {Word(Year), E[2], E[3], Word(E[4] - 1), Word(E[5] - 1), Word(E[6] - 1)};
  return true;
}
#if defined(__SSE2__)
// The rest of FetchedTextLength once the sixteen bytes at At (Mask of them) hold a byte below
// 14: which it is, and the scan goes on past it when it is neither a terminator nor a line break.
std::size_t FetchedTextStop(const char* Text, std::size_t Size, std::size_t At, unsigned Mask,
                            const void* BufferEnd, bool& LineBreak);
// Which of the sixteen bytes at At are below 14. The terminator and both line-break bytes are
// all below 14, which text rarely has: one test finds any such byte.
[[gnu::always_inline]] inline unsigned LowTextBytes(const char* At) {
  const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(V, _mm_set1_epi8(13)), V)));
}
// Whether the Size bytes at Text (16 or more) are all 14 and up: the usual fetched text, its
// length as fetched, with nothing to convert.
[[gnu::always_inline]] inline bool NoLowTextBytes(const char* Text, std::size_t Size) {
  for (std::size_t At = 0;; At = std::min(At + 16, Size - 16)) {
    if (LowTextBytes(Text + At) != 0) return false;
    if (At + 16 == Size) return true;
  }
}
#endif
// The bytes of a fetched text before its terminator, at most Length of them (Length 0 or
// less: a terminated text), and whether a CR or LF byte is among them. BufferEnd is where
// the buffer that holds the text ends: bytes up to it may be read.
// Inline: every fetched text of every row is measured here.
[[gnu::always_inline]] inline std::size_t FetchedTextLength(const char* Text, Integer Length, const void* BufferEnd, bool& LineBreak) {
  auto plain = [&](std::size_t N) {
    LineBreak = std::memchr(Text, '\r', N) || std::memchr(Text, '\n', N);
    return N;
  };
  if (Length <= 0) return plain(std::strlen(Text));
  const std::size_t Size = std::size_t(Length);
#if defined(__SSE2__)
  // Sixteen bytes a step, the low bytes found at once and only then told apart.
  // A short text is read as sixteen bytes when its buffer holds them, its bytes past Length
  // set aside; a longer one ends with the sixteen bytes before Length, again over what was read.
  auto low = LowTextBytes;
  std::size_t At = 0;
  unsigned Mask = 0xFFFF;
  if (Size < 16) {
    if (static_cast<std::size_t>(static_cast<const char*>(BufferEnd) - Text) < 16) return plain(strnlen(Text, Size));
    Mask = (1u << Size) - 1;
    if ((low(Text) & Mask) == 0) {
      LineBreak = false;
      return Size;
    }
  } else {
    while (low(Text + At) == 0) {
      if (At + 16 == Size) {
        LineBreak = false;
        return Size;
      }
      At = std::min(At + 16, Size - 16);
    }
  }
  return FetchedTextStop(Text, Size, At, Mask, BufferEnd, LineBreak);
#else
  (void)BufferEnd;
  return plain(strnlen(Text, Size));
#endif
}
// Session may be nil (then line breaks are converted).
void BufferToVariant(const void* Buffer, Integer ExternalType, Integer Length, Variant& Value,
                     TOracleSession* Session);
// Text fetched from the server: CR LF line breaks unless the session says not.
String FetchedText(const String& Text, TOracleSession* Session);
// Text bound to the server: without CR bytes unless the session says not.
String BoundText(const String& Text, TOracleSession* Session);
// The upper-cased names after ":" outside quotes and comments; each item's
// object is the 1-based position of its colon (see VariablePosition). The
// caller frees the list.
TStringList* FindVariables(const String& SQL, bool IncludeDuplicates);
Integer VariablePosition(TStringList* List, Integer Index);
Integer NextInstanceNumber();
// Raises unless Session is connected in OCI8 mode.
void CheckOCI8(TOracleSession* Session, const String& FeatureName);
// The text of a ROWID: 18 base-64 digits for an extended one (Object not 0),
// else "block.slot.file" in hexadecimal.
String RowIdText(uint32_t Object, uint32_t File, uint32_t Block, uint32_t Slot);
}  // namespace Oracle

// Shows the text of a query in Debug mode (SQL and variables); the forms
// layer installs it.
using TDebugMessageHook = void (*)(const String& Text);
extern TDebugMessageHook OracleDebugHook;

VELTRANE_ENUM(TNullValueOption, nvUnAssigned, nvNull);
VELTRANE_ENUM(TSQLTraceOption, stUnchanged, stTrue, stFalse);
VELTRANE_ENUM(TOptimizerGoalOption, ogUnchanged, ogChoose, ogFirstRows, ogAllRows, ogRule);
VELTRANE_ENUM(TIsolationLevelOption, ilUnchanged, ilReadCommitted, ilSerializable);
VELTRANE_ENUM(TBytesPerCharacterOption, bcAutoDetect, bc1Byte, bc2Bytes, bc3Bytes, bc4Bytes);

using TOracleSessionEvent = TNotifyEvent;
using TCursor = Smallint;
// The session's busy cursor unless told otherwise: the hour-glass (-11 in the
// screen's numbering), kept as a number so this layer needs no controls.
constexpr TCursor OracleDefaultCursor = -11;

// Sets the screen cursor and returns the one it replaced; the forms layer
// installs it. Without it the session leaves the cursor alone.
using TScreenCursorHook = TCursor (*)(TCursor NewCursor);
extern TScreenCursorHook OracleScreenCursorHook;

class TOracleSession;
// Runs a client call that may take long (a statement's execution, a fetch) of
// Session: the forms layer installs one that keeps the screen alive meanwhile
// and lets the user break the statement (TOracleSession::BreakExecution). It
// must call Call(Context) exactly once before it returns. Without it the call
// runs in place.
using TLongCallHook = void (*)(TOracleSession* Session, void (*Call)(void* Context), void* Context);
extern TLongCallHook OracleLongCallHook;

class TSessionPreferences : public TPersistent {
  DECLARE_CLASS(TSessionPreferences, TPersistent)
  explicit TSessionPreferences(TOracleSession* Session);
  void Assign(TPersistent* Source) override;

  Integer FloatPrecision() const { return FFloatPrecision; }
  void SetFloatPrecision(Integer Value);
  Integer IntegerPrecision() const { return FIntegerPrecision; }
  void SetIntegerPrecision(Integer Value);
  Integer SmallIntPrecision() const { return FSmallIntPrecision; }
  void SetSmallIntPrecision(Integer Value) { FSmallIntPrecision = Value; }
  bool UseOCI7() const { return FUseOCI7; }
  void SetUseOCI7(bool Value);
  bool ConvertCRLF() const { return FConvertCRLF; }
  void SetConvertCRLF(bool Value);
  bool TrimStringFields() const { return FTrimStringFields; }
  void SetTrimStringFields(bool Value) { FTrimStringFields = Value; }
  Integer MaxStringFieldSize() const { return FMaxStringFieldSize; }
  void SetMaxStringFieldSize(Integer Value);
  bool ZeroDateIsNull() const { return FZeroDateIsNull; }
  void SetZeroDateIsNull(bool Value) { FZeroDateIsNull = Value; }
  TOracleSession* Session() const { return FSession; }

private:
  void PrecisionChanged();
  TOracleSession* FSession;
  Integer FFloatPrecision = 0;
  Integer FIntegerPrecision = 0;
  Integer FSmallIntPrecision = -1;
  bool FUseOCI7 = false;
  bool FConvertCRLF = true;
  bool FTrimStringFields = true;
  Integer FMaxStringFieldSize = 0;
  bool FZeroDateIsNull = true;
};

// The lists of a session's dependants: queries, datasets, then further
// kinds registered by the large-object and object-type code.
enum TSessionDependant { sdQueries, sdDataSets, sdLOBs, sdObjects, sdReferences, sdTypes, sdOther };
constexpr Integer SessionDependantLists = 7;

class TOracleSession : public TComponent {
  DECLARE_CLASS(TOracleSession, TComponent)
  explicit TOracleSession(TComponent* Owner);
  ~TOracleSession() override;

  const String& LogonUsername() const { return FLogonUsername; }
  void SetLogonUsername(const String& Value);
  const String& LogonPassword() const { return FLogonPassword; }
  void SetLogonPassword(const String& Value);
  const String& LogonDatabase() const { return FLogonDatabase; }
  void SetLogonDatabase(const String& Value);
  bool Connected() const { return FConnected; }
  void SetConnected(bool Value);
  bool RollbackOnDisconnect() const { return FRollbackOnDisconnect; }
  void SetRollbackOnDisconnect(bool Value) { FRollbackOnDisconnect = Value; }
  bool DesignConnection() const { return FDesignConnection; }
  void SetDesignConnection(bool Value) { FDesignConnection = Value; }
  bool AutoCommit() const { return FAutoCommit; }
  void SetAutoCommit(bool Value);
  TNullValueOption NullValue() const { return FNullValue; }
  void SetNullValue(TNullValueOption Value) { FNullValue = Value; }
  TSQLTraceOption SQLTrace() const { return FSQLTrace; }
  void SetSQLTrace(TSQLTraceOption Value);
  TOptimizerGoalOption OptimizerGoal() const { return FOptimizerGoal; }
  void SetOptimizerGoal(TOptimizerGoalOption Value);
  TIsolationLevelOption IsolationLevel() const { return FIsolationLevel; }
  void SetIsolationLevel(TIsolationLevelOption Value);
  bool ThreadSafe() const { return FThreadSafe; }
  void SetThreadSafe(bool Value);
  TBytesPerCharacterOption BytesPerCharacter() const { return FBytesPerCharacter; }
  void SetBytesPerCharacter(TBytesPerCharacterOption Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  const String& MessageTable() const { return FMessageTable; }
  void SetMessageTable(const String& Value) { FMessageTable = Value; }
  TSessionPreferences* Preferences() const { return FPreferences.get(); }
  void SetPreferences(TSessionPreferences* Value) { FPreferences->Assign(Value); }
  TOracleSessionEvent BeforeLogOn;
  TOracleSessionEvent AfterLogOn;
  TOracleSessionEvent OnChange;

  // Handles supplied by a host that owns the connection.
  Lda_Def* ExternalLDA = nullptr;
  OCISvcCtx* ExternalSVC = nullptr;
  bool Shared() const { return ExternalLDA || ExternalSVC; }

  void LogOn();
  void LogOff();
  void Commit();
  void Rollback();
  void Savepoint(const String& Name);
  void RollbackToSavepoint(const String& Name);
  void ChangePassword(const String& NewPassword);
  void BreakExecution();
  void ExecSQL(const String& SQL, bool ShowCursor);
  void WaitLock();
  void ReleaseLock();
  Integer LastErrorCode();
  NativeInt ErrorSource();
  Lda_Def* GetLDA() { return ExternalLDA ? ExternalLDA : &FLDA; }
  String ErrorMessage(Integer Code);
  void NumberType(Integer Precision, Integer Scale, bool ForceString, Integer& Size, Integer& ExternalType);
  Integer BytesPerChar();
  Integer MaxVarcharSize();
  Integer DateTextLength();
  const String& LogonWarning() const { return FLogonWarning; }
  Integer InstanceNumber() const { return FInstanceNumber; }
  // Runs in OCI8 mode (for this connection).
  bool OCI8Mode() const { return FOCI8Mode; }
  bool ODBCMode() const { return FODBC; }
  void ReactivateDataSets();
  TThreadList* Dependants(TSessionDependant List) { return FDependants[List].get(); }
  // The datasets' dictionary information on this connection, made on first
  // use with items of ItemClass; forgotten at log-off.
  TCollection* TableInfos(TClass ItemClass);

  // Client handles and the last return code, for the queries of this session.
  OCIEnv* EnvHandle() const { return FEnv; }
  OCISvcCtx* SvcHandle() const { return FSvc; }
  OCIError* ErrorHandle() const { return FErr; }
  OCIServer* ServerHandle() const { return FSrv; }
  OCISession* UserHandle() const { return FUsr; }
  sword LastReturnCode() const { return FRC; }
  void SetLastReturnCode(sword Value) { FRC = Value; }
  // Raises EOracleError for the last failed session call.
  [[noreturn]] void RaiseError();
  // Every session in the process.
  static TThreadList* Sessions();

  void Loaded() override;
  void BusyCursor();
  void RestoreCursor();
  // The session's busy cursor for a scope (nothing for a nil session).
  class TBusyCursor {
  public:
    explicit TBusyCursor(TOracleSession* S) : FS(S) {
      if (FS) FS->BusyCursor();
    }
    ~TBusyCursor() {
      if (FS) FS->RestoreCursor();
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

  private:
    TOracleSession* FS;
  };

private:
  bool IsDesignConnectionLoading() const;
  void UpdateODBCFlags();
  void SplitLogon();
  void AttachServer();
  void FreeHandles();
  void CloseAttached();
  void Check(sword RC);
  void CheckLDA();
  void LoadClient();
  void EndTransaction(bool Commit);
  TOracleQuery* InternalQuery();
  void AlterSession(const String& Option, const char* Text);

  String FLogonUsername, FLogonPassword, FLogonDatabase;
  bool FConnected = false;
  bool FRollbackOnDisconnect = false;
  bool FDesignConnection = false;
  bool FAutoCommit = false;
  TNullValueOption FNullValue = nvUnAssigned;
  TSQLTraceOption FSQLTrace = stUnchanged;
  TOptimizerGoalOption FOptimizerGoal = ogUnchanged;
  TIsolationLevelOption FIsolationLevel = ilUnchanged;
  bool FThreadSafe = false;
  TBytesPerCharacterOption FBytesPerCharacter = bc1Byte;
  TCursor FCursor = OracleDefaultCursor;
  String FMessageTable;
  std::unique_ptr<TSessionPreferences> FPreferences;

  bool FODBC = false, FOCA60 = false;
  bool FOCI8Mode = false, FAttached = false, FConverted = false;
  bool FDestroying = false;
  OCIEnv* FEnv = nullptr;
  OCISvcCtx* FSvc = nullptr;
  OCIError* FErr = nullptr;
  OCIError* FErr2 = nullptr;
  OCIServer* FSrv = nullptr;
  OCISession* FUsr = nullptr;
  Lda_Def FLDA{};
  ub1 FHDA[HDA_SIZE]{};
  sword FRC = 0;
  String FLogonWarning;
  Integer FInstanceNumber = 0;
  HANDLE FMutex = nullptr;
  TOracleQuery* FInternalQuery = nullptr;
  Integer FBytesPerChar = 0;
  Integer FDateTextLength = -1;
  std::unique_ptr<TThreadList> FDependants[SessionDependantLists];
  std::unique_ptr<TCollection> FTableInfos;
  TCursor FSavedCursor = 0;
  Integer FCursorDepth = 0;
};

class TQueryThread;

using TOracleQueryEvent = TMethodEvent<void(TOracleQuery* Sender)>;
// A row of an array DML failed; Continue := false stops the run.
using TArrayErrorEvent =
    TMethodEvent<void(TOracleQuery* Sender, Integer Index, Integer ErrorCode, const String& ErrorMessage, bool& Continue)>;
using TThreadErrorEvent = TMethodEvent<void(TOracleQuery* Sender, Integer ErrorCode, const String& ErrorMessage)>;

// One SQL statement or PL/SQL block on a session, with its bind variables.
class TOracleQuery : public TComponent {
  DECLARE_CLASS(TOracleQuery, TComponent)
  explicit TOracleQuery(TComponent* Owner);
  ~TOracleQuery() override;

  TStrings* SQL() const { return FSQL.get(); }
  void SetSQL(TStrings* Value);
  TOracleSession* Session() const { return FSession; }
  void SetSession(TOracleSession* Value);
  Integer ReadBuffer() const { return FReadBuffer; }
  void SetReadBuffer(Integer Value) { FReadBuffer = Value < 1 ? 1 : Value; }
  bool Optimize() const { return FOptimize; }
  void SetOptimize(bool Value) { FOptimize = Value; }
  bool Debug() const { return FDebug; }
  void SetDebug(bool Value) { FDebug = Value; }
  TVariables* Variables() const { return FVariables.get(); }
  void SetVariables(TVariables* Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  bool StringFieldsOnly() const { return FStringFieldsOnly; }
  void SetStringFieldsOnly(bool Value) { FStringFieldsOnly = Value; }
  bool Threaded() const { return FThreaded; }
  void SetThreaded(bool Value) { FThreaded = Value; }
  bool ThreadSynchronized() const { return FThreadSynchronized; }
  void SetThreadSynchronized(bool Value) { FThreadSynchronized = Value; }
  TOracleQueryEvent BeforeQuery;
  TOracleQueryEvent AfterQuery;
  TArrayErrorEvent OnArrayError;
  TOracleQueryEvent OnThreadExecuted;
  TOracleQueryEvent OnThreadRecord;
  TOracleQueryEvent OnThreadFinished;
  TThreadErrorEvent OnThreadError;

  // Runs the statement, in the query thread when Threaded.
  virtual void Execute();
  // Array DML over elements Index .. Index + Count - 1 of the array
  // variables; answers the rows processed. A failing row goes to
  // OnArrayError, and without a handler raises.
  Integer ExecuteArray(Integer Index, Integer Count);
  // Parses and describes without executing.
  void DescribeOnly();
  void Next();
  void Close();
  void Clear();
  void OpenCursor();
  bool Eof() const { return FEof; }
  Integer RowsProcessed();
  Integer FunctionType() const { return FFunctionCode; }
  Integer ErrorLine() const { return FErrorLine; }
  Integer ErrorPosition() const { return FErrorPosition; }
  Integer LastErrorCode();
  NativeInt ErrorSource();
  Integer InstanceNumber() const { return FInstanceNumber; }
  // The statement handle (OCI8) for the large-object and dataset code.
  OCIStmt* StatementHandle() const { return FStmt; }
  OCIError* ErrorHandle() const { return FErr; }
  // A thread run is in progress.
  bool ThreadRunning() const;

  // Fields of the current row.
  Integer FieldCount() const { return FFieldCount; }
  TFieldData* FieldData(Integer Index) const;
  // The current row's bytes of a column in its fetch buffer, with its indicator
  // (-1 NULL) and length: the dataset decodes every row from them.
  const Byte* FieldElement(const TFieldData* F, sb2& Indicator, Integer& Length) const {
    if (FEof) RaiseBeyondEof();
    const std::size_t Row = std::size_t(FRowIndex);
    Indicator = F->Indicators[Row];
    Length = F->Lengths[Row];
    return F->Buffer.data() + Row * std::size_t(F->ElementSize);
  }
  // The current row's place in the fetch buffers, as FieldElement reads it.
  std::size_t RowInBlock() const {
    if (FEof) RaiseBeyondEof();
    return std::size_t(FRowIndex);
  }
  // The rows of the fetched block from the current one to its end, for a reader that takes
  // them at once, and the move to the K-th of them on (K below that count) once it has.
  Integer RowsLeftInBlock() const {
    if (FEof) RaiseBeyondEof();
    return FRowCount - FRowIndex;
  }
  void MoveInBlock(Integer K) { FRowIndex += K; }
  // Changes whenever the fields are made again (describe, parse, close): a
  // TFieldData taken from FieldData stays valid while it stands.
  Integer FieldsSet() const { return FFieldsSet; }
  String FieldName(Integer Index) const;
  Integer FieldIndex(const String& Name) const;
  Integer FindFieldIndex(const String& Name) const;
  Integer FieldType(Integer Index) const;
  Integer FieldInternalType(Integer Index) const;
  Integer FieldPrecision(Integer Index) const;
  Integer FieldScale(Integer Index) const;
  Integer FieldSize(Integer Index) const;
  bool FieldOptional(Integer Index) const;
  bool FieldIsNull(Integer Index) const;
  Variant Field(Integer Index) const;
  Variant Field(const String& Name) const { return Field(FieldIndex(Name)); }
  String FieldAsString(Integer Index) const;
  // FieldAsString's text written into Space or seen where it was fetched, without a string of
  // its own: valid until the next row, or until Space is used again.
  std::string_view FieldText(Integer Index, TTextSpace& Space) const;
  Integer FieldAsInteger(Integer Index) const;
  double FieldAsFloat(Integer Index) const;
  TDateTime FieldAsDate(Integer Index) const;
  void* FieldDataPointer(Integer Index) const;
  // The current row's locator of a CLOB, BLOB or BFILE column; the query
  // keeps it with the row's buffers.
  TLOBLocator* LOBField(Integer Index) const;
  // Copies up to Length bytes of a LONG or LONG RAW value from byte Offset on.
  Integer GetLongField(Integer Index, void* Buffer, Integer Length, Integer Offset) const;
  // The ROWID of the current row (of the last DML in OCI8 mode).
  String RowId();

  // Bind variables. Names are normalised: upper case with a leading ":".
  // A substitution variable (otSubst) is not bound: its text is pasted into
  // the SQL before the parse, as it stands. Never give it text a user typed
  // unchecked; it can change the statement itself.
  void DeclareVariable(const String& Name, Integer Type);
  void DeclarePLSQLTable(const String& Name, Integer TableSize, Integer StringSize);
  void DeleteVariable(const String& Name);
  void DeleteVariables();
  void SetVariable(const String& Name, const Variant& Value);
  Variant GetVariable(const String& Name) const;
  void SetComplexVariable(const String& Name, TObject* Object);
  Integer VariableCount() const { return FVariables->Count(); }
  String VariableName(Integer Index) const;
  Integer VariableType(Integer Index) const;
  Integer VariableIndex(const String& Name) const;
  // Bound as a cursor variable of another statement.
  bool BoundAsCursor() const { return FBoundAsCursor; }

  // The session is going away: forget it without closing.
  void DetachSession();
  static String NormalizedName(const String& Name);

private:
  friend class TQueryThread;
  Integer InternalExecute(Integer From, Integer Count);
  void ExecuteStatement(bool DescribeOnly, Integer Count, Integer Offset);
  void NoteReturnedNulls();
  void LoadClient();
  void ShowDebug();
  String SubstitutedText() const;
  void Parse();
  void AllocStatement();
  void BindVariables();
  void Describe();
  void DefineColumns();
  void ClearLongPieces();
  void FetchBlock(bool First);
  // Next beyond the rows of the block: the next block, or the end.
  void NextBlock();
  void ComputeErrorPosition();
  void FreeStatement();
  void Check(sword RC);
  [[noreturn]] void RaiseError();
  // A failed fetch: its error is kept as the answer to every later fetch (RaiseError).
  [[noreturn]] void RaiseFetchError();
  // A failed parse or execution: notes the error position and forgets the parse.
  [[noreturn]] void RaiseStatementError();
  // Inline: every field read of every row starts here.
  TFieldData* CheckField(Integer Index) const {
    if (unsigned(Index) >= unsigned(FFieldCount)) RaiseNoField(Index);
    return FFieldList[std::size_t(Index)];
  }
  const Byte* Element(const TFieldData* F) const {
    if (FEof) RaiseBeyondEof();
    return F->Buffer.data() + std::size_t(FRowIndex) * std::size_t(F->ElementSize);
  }
  [[noreturn]] static void RaiseBeyondEof();
  [[noreturn]] static void RaiseNoField(Integer Index);
  // The fetched integer or double of the current row, read in place.
  Integer BufferInteger(const TFieldData* F) const;
  double BufferFloat(const TFieldData* F) const;
  String LongValue(const TFieldData* F) const;
  String LOBValue(const TFieldData* F, const Byte* Element) const;
  TVariableData* FindVariable(const String& Name) const;
  Variant NullValue() const;
  bool OCI8() const;
  void CloseIfODBC();
  static sb4 LongPieceCallback(dvoid* Context, OCIDefine* Define, ub4 Iteration, dvoid** Buffer, ub4** Length,
                               ub1* Piece, dvoid** Indicator, ub2** ReturnCode);

  std::unique_ptr<TStringList> FSQL;
  TOracleSession* FSession = nullptr;
  Integer FReadBuffer = 25;
  bool FOptimize = true;
  bool FDebug = false;
  TCursor FCursor = 0;
  bool FStringFieldsOnly = false;
  bool FThreaded = false;
  bool FThreadSynchronized = true;
  std::unique_ptr<TVariables> FVariables;
  Integer FInstanceNumber = 0;
  Integer FSessionInstance = 0;
  std::unique_ptr<TCollection> FFields;
  // The fields' items and their count as the collection holds them, kept beside it after each
  // describe and clear: every field read of every row finds its field here.
  std::vector<TFieldData*> FFieldList;
  Integer FFieldCount = 0;
  Integer FFieldsSet = 0;
  void ClearFields();
  void NoteFields();
  OCIError* FErr = nullptr;
  OCIError* FErr2 = nullptr;
  OCIRowid* FRowid = nullptr;
  OCIStmt* FStmt = nullptr;
  Cda_Def FCDA{};
  sword FRC = 0;
  String FParsedText;
  Integer FFunctionCode = 0;
  Integer FErrorLine = 0, FErrorPosition = 0;
  bool FEof = true;
  Integer FRowIndex = 0, FRowCount = 0, FFetchSize = 25;
  Integer FArrayRows = 0;
  bool FOpened = false, FDescribed = false, FBoundAsCursor = false, FInQuery = false;
  bool FFirstBlockFetched = false;
  // The error of a fetch that failed: the cursor holds no more rows, and no fetch may take that
  // for their end. Kept until the query runs again or closes.
  std::optional<EOracleError> FFetchError;
  Integer FExecuting = 0;
  TQueryThread* FThread = nullptr;
};

// Runs a query in the background: execute, then every record, then wait
// for the next Execute.
class TQueryThread : public TThread {
  DECLARE_CLASS(TQueryThread, TThread)
  explicit TQueryThread(TOracleQuery* Query);
  ~TQueryThread() override;
  // Between a request and the end of its run.
  bool Running() const { return FRunning; }
  // Starts one run.
  void Run();
  // Ends the thread after the current run.
  void Stop();

protected:
  void Execute() override;

private:
  void Fire(const std::function<void()>& Event);
  TOracleQuery* FQuery;
  std::atomic<bool> FRunning{false};
  std::mutex FWakeLock;
  std::condition_variable FWake;
  bool FPending = false;
  bool FStopping = false;
};

// ---------------------------------------------------------------------------
// Large objects

// A stream over one server CLOB, BLOB or BFILE through its locator. Bound
// as a variable of type 112-114, or reached as a LOB column of a row or an
// attribute of an object. Positions count from 0; the server's from 1.
class TLOBLocator : public TStream, public IOracleBindable {
  DECLARE_CLASS(TLOBLocator, TStream)
  // A locator of its own (otCLOB, otBLOB or otBFile).
  TLOBLocator(TOracleSession* Session, Integer LOBType);
  // A locator that lives elsewhere (a fetched row, an object's value): Slot
  // holds it; Indicator, when given, is its null indicator there.
  TLOBLocator(TOracleSession* Session, Integer LOBType, OCILobLocator** Slot, TOracleObject* Owner = nullptr,
              const String& AttributeName = String(), sb2* Indicator = nullptr);
  ~TLOBLocator() override;

  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  using TStream::Seek;
  Int64 Size() override;
  void SetSize(Int64 NewSize) override;

  bool IsNull();
  // Makes the value empty: a fresh locator (for an attribute, a new one in
  // the object's value).
  void Clear();
  // Writes made while buffering reach the server.
  void Flush();
  bool Buffering() const { return FBuffering; }
  void SetBuffering(bool Value);
  bool FileIsOpen();
  void OpenFile();
  void CloseFile();

  Integer LOBType() const { return FLOBType; }
  TOracleSession* Session() const { return FSession; }
  OCILobLocator* Locator() const { return FLocatorRef ? *FLocatorRef : nullptr; }
  Integer InstanceNumber() const { return FInstanceNumber; }
  const String& Name() const { return FName; }

  dvoid* BindHandle() override { return Locator(); }
  bool BindIsNull() override;

  // The session frees its client handles or goes away.
  void SessionHandlesFreed();
  void SessionDestroyed();

private:
  void Init(TOracleSession* Session, Integer LOBType);
  void Check(sword Status);
  void EnsureLocator();
  void ReportChange();
  bool LocatorIsInit();
  void FreeHandles();

  OCILobLocator* FLocator = nullptr;
  OCILobLocator** FLocatorRef = nullptr;
  TOracleSession* FSession = nullptr;
  OCIError* FErr = nullptr;
  std::int32_t FPosition = 0;
  ub4 FDescriptorKind = 0;
  bool FBuffering = false;
  bool FNeedsFlush = false;
  TOracleObject* FOwner = nullptr;
  String FAttributeName;
  sb2* FIndicator = nullptr;
  Integer FLOBType = 0;
  Integer FInstanceNumber = 0;
  String FName;
};

// ---------------------------------------------------------------------------
// Object types and references

class TOracleReference;

// One attribute of an object type: where its value and its null indicator
// lie in an instance. Attributes of embedded objects follow their parent,
// named "PARENT.CHILD".
class TObjectAttribute : public TCollectionItem {
  DECLARE_CLASS(TObjectAttribute, TCollectionItem)
  explicit TObjectAttribute(TCollection* Collection) : TCollectionItem(Collection) {}
  ~TObjectAttribute() override;

  String Name;
  // The server's type code and the program's (5 text, 3 integer, 4 float, ...).
  Integer DataType = 0;
  Integer AttributeType = 0;
  Integer Precision = 0;
  Integer Scale = 0;
  // Objects and references: schema + "." + name, and a REF to the type.
  String TypeName;
  OCIRef* TypeRef = nullptr;
  // Objects: the type's own code; a named collection is 122.
  Integer TypeCode = 0;
  bool IsCollection = false;
  std::int16_t DataSize = 0;
  Integer ValueOffset = 0;
  Integer IndicatorOffset = 0;

  // The object whose type holds the attribute, for freeing the type REF.
  TOracleObject* Owner = nullptr;
};

// An instance of a server object type in the client's object cache, with its
// null indicators and the attributes described from its type.
class TOracleObject : public TObject, public IOracleBindable {
  DECLARE_CLASS(TOracleObject, TObject)
  explicit TOracleObject(TOracleSession* Session);
  // A new instance of the named type ("schema.type" or "type").
  TOracleObject(TOracleSession* Session, const String& TypeName);
  ~TOracleObject() override;

  // Takes an instance: Indicator nil asks the client for it. The type is
  // described (once per type REF) into the attributes.
  void SetInstance(dvoid* Instance, dvoid* Indicator, const String& TypeName, OCIRef* TypeDescriptorRef);
  // The instance a reference points at, pinned in the cache.
  void PinReference(TOracleReference* Reference);
  // Describes the type again with pointer-held attributes in slots of
  // PointerSize bytes (the build's own by default).
  void DescribeType(Integer PointerSize = Integer(sizeof(dvoid*)));

  TCollection* Attributes();
  Integer AttributeCount() { return Attributes()->Count(); }
  TObjectAttribute* Attribute(Integer Index) { return static_cast<TObjectAttribute*>(Attributes()->Items(Index)); }
  TObjectAttribute* AttributeByName(const String& Name, bool MustExist);
  void MarkUpdate(bool Mark);
  // An attribute got a value: the object and every parent of the attribute
  // are no longer NULL.
  void AttributeChanged(const String& Name);
  // Streams and references over attributes of the instance; freed with the object.
  TLOBLocator* LOBAttribute(const String& Name);
  TOracleReference* ReferenceAttribute(const String& Name);

  TOracleSession* Session() const { return FSession; }
  dvoid* Instance() const { return FInstance; }
  dvoid* Indicator() const { return FIndicator; }
  const String& TypeName() const { return FTypeName; }
  Integer TypeCode() const { return FTypeCode; }
  Integer CollectionTypeCode() const { return FCollectionTypeCode; }
  Integer InstanceNumber() const { return FInstanceNumber; }
  const String& Name() const { return FName; }
  bool Marked() const { return FMarked; }

  dvoid* BindHandle() override { return FInstance; }
  OCIType* BindType() override { return FTypeDescriptor; }
  dvoid* BindIndicator() override { return FIndicator; }
  bool BindIsNull() override;

  void SessionHandlesFreed();
  void SessionDestroyed();

private:
  friend class TObjectAttribute;
  void Init(TOracleSession* Session);
  void Check(sword Status);
  void ReleaseAll();
  void FreeHandedOut();
  void FreeInstance();
  void DescribeLevel(OCIParam* Type, const String& Prefix, Integer PointerSize, Integer& ValueOffset,
                     Integer& IndicatorOffset, bool Top);
  TObjectAttribute* AddAttribute(OCIParam* Param, const String& Prefix);
  sb2* IndicatorAt(Integer Offset) const;

  TOracleSession* FSession = nullptr;
  OCIError* FErr = nullptr;
  OCIDescribe* FDescribe = nullptr;
  dvoid* FInstance = nullptr;
  dvoid* FIndicator = nullptr;
  String FTypeName;
  OCIRef* FTypeRef = nullptr;
  OCIType* FTypeDescriptor = nullptr;
  std::unique_ptr<TCollection> FAttributes;
  Integer FTypeCode = 0;
  Integer FCollectionTypeCode = 0;
  Integer FElementTypeCode = 0;
  std::unique_ptr<TList> FLOBs, FReferences;
  bool FMarked = false;
  // The instance was made here; through a REF it was pinned instead.
  bool FOwnsInstance = false;
  bool FPinned = false;
  TOracleObject* FOwner = nullptr;
  Integer FInstanceNumber = 0;
  String FName;
};

// A REF to an object of a named type.
class TOracleReference : public TObject, public IOracleBindable {
  DECLARE_CLASS(TOracleReference, TObject)
  // TypeDescriptorRef given: the type is taken from it; otherwise the type is
  // described by its (upper-cased) name.
  TOracleReference(TOracleSession* Session, const String& TypeName, OCIRef* TypeDescriptorRef = nullptr);
  // A REF that lives in an object's value.
  TOracleReference(TOracleSession* Session, const String& TypeName, OCIRef* TypeDescriptorRef, OCIRef** Slot,
                   TOracleObject* Owner, const String& AttributeName, sb2* Indicator);
  ~TOracleReference() override;

  bool IsNull();
  void Clear();
  OCIRef* Ref() const { return FRefSlot ? *FRefSlot : nullptr; }
  OCIRef* TypeRef() const { return FTypeRef; }
  OCIType* TypeDescriptor() const { return FTypeDescriptor; }
  const String& TypeName() const { return FTypeName; }
  TOracleSession* Session() const { return FSession; }
  Integer InstanceNumber() const { return FInstanceNumber; }
  const String& Name() const { return FName; }

  dvoid* BindHandle() override { return Ref(); }
  OCIType* BindType() override { return FTypeDescriptor; }
  bool BindIsNull() override { return IsNull(); }
  void BindReturnedNull() override { ReportChange(); }

  void SessionHandlesFreed();
  void SessionDestroyed();

private:
  void Init(TOracleSession* Session, const String& TypeName, OCIRef* TypeDescriptorRef);
  void Check(sword Status);
  void ReportChange();
  void FreeHandles();

  TOracleSession* FSession = nullptr;
  OCIError* FErr = nullptr;
  OCIRef* FRef = nullptr;
  OCIRef** FRefSlot = nullptr;
  OCIRef* FTypeRef = nullptr;
  OCIType* FTypeDescriptor = nullptr;
  String FTypeName;
  TOracleObject* FOwner = nullptr;
  String FAttributeName;
  sb2* FIndicator = nullptr;
  Integer FInstanceNumber = 0;
  String FName;
};
