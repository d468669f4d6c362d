// Strings, numbers, dates, formatting, exceptions and file helpers of the
// class library.
//
// Strings are Windows-1252 byte strings (see System.h). Positions are 1-based
// where the class library counts from 1 (Pos, Copy, Delete, Insert).
//
// Format takes its arguments either as a braced list or as plain arguments:
//     Format("%s: %d", {name, n})        Format("%s: %d", name, n)
// Each argument becomes a TVarRec (integers, floats, strings, chars, booleans,
// pointers, Currency; Variants once platform/Variants.h is included). A
// run-time argument list is passed as std::vector<TVarRec>.
//
// Locale: one settings object, FormatSettings, with English (United States)
// defaults: ShortDateFormat "M/d/yyyy", DateSeparator '/', LongTimeFormat
// "h:mm:ss AMPM", DecimalSeparator '.', ThousandSeparator ',', CurrencyString
// "$". The class library's global names (ShortDateFormat, DateSeparator, ...)
// are references into it. Functions that format or parse also take an explicit
// TFormatSettings where a fixed format is needed (e.g. dates passed to SQL).
#pragma once

#include "platform/System.h"

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

// ---------------------------------------------------------------------------
// Exceptions

VELTRANE_EXCEPTION(EConvertError, Exception);
VELTRANE_EXCEPTION(EInvalidCast, Exception);
VELTRANE_EXCEPTION(EVariantError, Exception);
VELTRANE_EXCEPTION(EVariantTypeCastError, EVariantError);
VELTRANE_EXCEPTION(EVariantOverflowError, EVariantError);
VELTRANE_EXCEPTION(EVariantBadIndexError, EVariantError);
VELTRANE_EXCEPTION(EVariantInvalidOpError, EVariantError);
VELTRANE_EXCEPTION(EVariantArrayCreateError, EVariantError);
VELTRANE_EXCEPTION(EExternal, Exception);
VELTRANE_EXCEPTION(EIntError, EExternal);
VELTRANE_EXCEPTION(EDivByZero, EIntError);
VELTRANE_EXCEPTION(ERangeError, EIntError);
VELTRANE_EXCEPTION(EIntOverflow, EIntError);
VELTRANE_EXCEPTION(EMathError, EExternal);
VELTRANE_EXCEPTION(EInvalidOp, EMathError);
VELTRANE_EXCEPTION(EZeroDivide, EMathError);
VELTRANE_EXCEPTION(EOverflow, EMathError);
VELTRANE_EXCEPTION(EUnderflow, EMathError);
VELTRANE_EXCEPTION(EAccessViolation, EExternal);
VELTRANE_EXCEPTION(EOutOfMemory, Exception);
VELTRANE_EXCEPTION(EInvalidPointer, Exception);
VELTRANE_EXCEPTION(EInOutError, Exception);
VELTRANE_EXCEPTION(EAssertionFailed, Exception);
VELTRANE_EXCEPTION(EAbstractError, Exception);
VELTRANE_EXCEPTION(EOSError, Exception);
VELTRANE_EXCEPTION(ENotImplemented, Exception);
VELTRANE_EXCEPTION(EOutOfResources, Exception);
VELTRANE_EXCEPTION(EPropertyError, Exception);
VELTRANE_EXCEPTION(EPropReadOnly, EPropertyError);
VELTRANE_EXCEPTION(EPropWriteOnly, EPropertyError);
VELTRANE_EXCEPTION(EPropertyConvertError, Exception);
// Raised by the lists, streams and component streaming (Classes).
VELTRANE_EXCEPTION(EListError, Exception);
VELTRANE_EXCEPTION(EStringListError, Exception);
VELTRANE_EXCEPTION(EBitsError, Exception);
VELTRANE_EXCEPTION(EStreamError, Exception);
VELTRANE_EXCEPTION(EFCreateError, EStreamError);
VELTRANE_EXCEPTION(EFOpenError, EStreamError);
VELTRANE_EXCEPTION(EFilerError, EStreamError);
VELTRANE_EXCEPTION(EReadError, EFilerError);
VELTRANE_EXCEPTION(EWriteError, EFilerError);
VELTRANE_EXCEPTION(EClassNotFound, EFilerError);
VELTRANE_EXCEPTION(EMethodNotFound, EFilerError);
VELTRANE_EXCEPTION(EInvalidImage, EFilerError);
VELTRANE_EXCEPTION(EResNotFound, Exception);
VELTRANE_EXCEPTION(EComponentError, Exception);
VELTRANE_EXCEPTION(EParserError, Exception);
VELTRANE_EXCEPTION(EInvalidOperation, Exception);

// ---------------------------------------------------------------------------
// Currency: fixed point with four decimals, held as a scaled 64-bit integer.

struct Currency {
  Int64 Scaled = 0;  // value * 10000

  constexpr Currency() = default;
  Currency(double v);  // rounds half to even at the fourth decimal
  Currency(int v) : Scaled(Int64(v) * 10000) {}
  Currency(Int64 v) : Scaled(v * 10000) {}
  static constexpr Currency FromScaled(Int64 s) {
    Currency c;
    c.Scaled = s;
    return c;
  }
  double ToDouble() const { return double(Scaled) / 10000.0; }
  explicit operator double() const { return ToDouble(); }

  friend Currency operator+(Currency a, Currency b) { return FromScaled(a.Scaled + b.Scaled); }
  friend Currency operator-(Currency a, Currency b) { return FromScaled(a.Scaled - b.Scaled); }
  friend Currency operator-(Currency a) { return FromScaled(-a.Scaled); }
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);
  Currency& operator+=(Currency b) { Scaled += b.Scaled; return *this; }
  Currency& operator-=(Currency b) { Scaled -= b.Scaled; return *this; }
  friend auto operator<=>(const Currency&, const Currency&) = default;
  friend bool operator==(const Currency&, const Currency&) = default;
};

// ---------------------------------------------------------------------------
// Locale settings

struct TFormatSettings {
  Char CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  Char NegCurrFormat = 0;    // 0 "($1)" ... 15, as the class library numbers them
  Char ThousandSeparator = ',';
  Char DecimalSeparator = '.';
  Byte CurrencyDecimals = 2;
  Char DateSeparator = '/';
  Char TimeSeparator = ':';
  Char ListSeparator = ',';
  String CurrencyString = "$";
  String ShortDateFormat = "M/d/yyyy";
  String LongDateFormat = "dddd, MMMM dd, yyyy";
  String TimeAMString = "AM";
  String TimePMString = "PM";
  String ShortTimeFormat = "h:mm AMPM";
  String LongTimeFormat = "h:mm:ss AMPM";
  String ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  String LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
  String ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  String LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // Two-digit years fall within this many years before the current one.
  Word TwoDigitYearCenturyWindow = 50;
};

// The process-wide settings; English defaults.
extern TFormatSettings FormatSettings;
// The settings with their English defaults, for text that must not follow
// the user's changes (e.g. dates passed to SQL as "dd-mmm-yyyy").
const TFormatSettings& DefaultFormatSettings();

// The class library's global variable names, as references into FormatSettings.
inline Char& CurrencyFormat = FormatSettings.CurrencyFormat;
inline Char& NegCurrFormat = FormatSettings.NegCurrFormat;
inline Char& ThousandSeparator = FormatSettings.ThousandSeparator;
inline Char& DecimalSeparator = FormatSettings.DecimalSeparator;
inline Byte& CurrencyDecimals = FormatSettings.CurrencyDecimals;
inline Char& DateSeparator = FormatSettings.DateSeparator;
inline Char& TimeSeparator = FormatSettings.TimeSeparator;
inline Char& ListSeparator = FormatSettings.ListSeparator;
inline String& CurrencyString = FormatSettings.CurrencyString;
inline String& ShortDateFormat = FormatSettings.ShortDateFormat;
inline String& LongDateFormat = FormatSettings.LongDateFormat;
inline String& TimeAMString = FormatSettings.TimeAMString;
inline String& TimePMString = FormatSettings.TimePMString;
inline String& ShortTimeFormat = FormatSettings.ShortTimeFormat;
inline String& LongTimeFormat = FormatSettings.LongTimeFormat;
inline String (&ShortMonthNames)[12] = FormatSettings.ShortMonthNames;
inline String (&LongMonthNames)[12] = FormatSettings.LongMonthNames;
inline String (&ShortDayNames)[7] = FormatSettings.ShortDayNames;
inline String (&LongDayNames)[7] = FormatSettings.LongDayNames;
inline Word& TwoDigitYearCenturyWindow = FormatSettings.TwoDigitYearCenturyWindow;

// ---------------------------------------------------------------------------
// String helpers (1-based)

// Position of Sub in S counting from 1; 0 when absent.
Integer Pos(const String& Sub, const String& S);
// Pos starting the search at Offset (1-based).
Integer PosEx(const String& Sub, const String& S, Integer Offset = 1);
// Count characters from Index (1-based); out-of-range parts are clipped.
String Copy(const String& S, Integer Index, Integer Count = 0x7FFFFFFF);
void Delete(String& S, Integer Index, Integer Count);
void Insert(const String& Source, String& S, Integer Index);
Integer Length(const String& S);
void SetLength(String& S, Integer NewLength);
String StringOfChar(Char C, Integer Count);

String Trim(const String& S);       // removes spaces and control characters
String TrimLeft(const String& S);
String TrimRight(const String& S);
// ASCII-only case mapping.
String UpperCase(const String& S);
String LowerCase(const String& S);
Char UpCase(Char C);
// Windows-1252-aware case mapping and comparison.
String AnsiUpperCase(const String& S);
String AnsiLowerCase(const String& S);
Char AnsiUpCase(Char C);
Char AnsiLoCase(Char C);
// <0, 0, >0. CompareStr/CompareText compare bytes (text: ASCII case folded);
// the Ansi variants fold 1252 letters and order accented letters next to
// their base letters.
Integer CompareStr(const String& S1, const String& S2);
Integer CompareText(const String& S1, const String& S2);
Integer AnsiCompareStr(const String& S1, const String& S2);
Integer AnsiCompareText(const String& S1, const String& S2);
bool SameText(const String& S1, const String& S2);
bool SameStr(const String& S1, const String& S2);
bool AnsiSameText(const String& S1, const String& S2);
bool AnsiSameStr(const String& S1, const String& S2);
Integer AnsiPos(const String& Sub, const String& S);
bool AnsiStartsText(const String& Sub, const String& S);
bool AnsiEndsText(const String& Sub, const String& S);
bool AnsiStartsStr(const String& Sub, const String& S);
bool AnsiEndsStr(const String& Sub, const String& S);
bool AnsiContainsText(const String& S, const String& Sub);
bool AnsiContainsStr(const String& S, const String& Sub);

// 'It''s' quoting; AnsiDequotedStr undoes it (text returned as-is when not quoted).
String QuotedStr(const String& S);
String AnsiQuotedStr(const String& S, Char Quote);
String AnsiDequotedStr(const String& S, Char Quote);
// Reads a quoted string at the front of S; returns the unquoted text and
// moves Pos (0-based) past the closing quote. Returns "" if S does not start with Quote.
String AnsiExtractQuotedStr(const String& S, std::size_t& Pos, Char Quote);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = int;  // rfReplaceAll | rfIgnoreCase
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     TReplaceFlags Flags = 0);
String AdjustLineBreaks(const String& S);  // CR, LF and CR LF -> CR LF
bool IsDelimiter(const String& Delimiters, const String& S, Integer Index);
Integer LastDelimiter(const String& Delimiters, const String& S);
bool IsValidIdent(const String& Ident);
String WrapText(const String& Line, Integer MaxCol = 45);
String LeftStr(const String& S, Integer Count);
String RightStr(const String& S, Integer Count);
String DupeString(const String& S, Integer Count);
// Zero-terminated buffers (client library and OS edges).
String StrPas(const char* P);
Integer StrLen(const char* P);
// Copies at most MaxLen characters and the terminator; returns Dest.
char* StrPLCopy(char* Dest, const String& Source, Integer MaxLen);

// Windows-1252 <-> UTF-8 at the platform's edges. Characters outside 1252 become '?'.
String Utf8ToAnsi(std::string_view Utf8);
std::string AnsiToUtf8(std::string_view Ansi);

// ---------------------------------------------------------------------------
// Numbers <-> text

String IntToStr(Int64 Value);
// Negative values as two's complement of the argument's width.
String IntToHex(Integer Value, Integer Digits);
String IntToHex(Cardinal Value, Integer Digits);
String IntToHex(Int64 Value, Integer Digits);
String IntToHex(UInt64 Value, Integer Digits);
String UIntToStr(UInt64 Value);
// Decimal, or hex with a "$" / "0x" prefix; EConvertError
// "'abc' is not a valid integer value" otherwise.
Integer StrToInt(const String& S);
Int64 StrToInt64(const String& S);
Integer StrToIntDef(const String& S, Integer Default);
Int64 StrToInt64Def(const String& S, Int64 Default);
bool TryStrToInt(const String& S, Integer& Value);
bool TryStrToInt64(const String& S, Int64& Value);
// "True"/"False", or a number (non-zero is true).
bool StrToBool(const String& S);
bool StrToBoolDef(const String& S, bool Default);
bool TryStrToBool(const String& S, bool& Value);
String BoolToStr(bool B, bool UseBoolStrs = false);  // "-1"/"0", or "True"/"False"

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// 15 significant digits, shortest form: FloatToStr(12.0) == "12".
String FloatToStr(Extended Value);
String FloatToStr(Extended Value, const TFormatSettings& FS);
// The texts of IntToStr and FloatToStr written into Buffer (48 bytes at least) rather than
// made strings, for a store that keeps many texts side by side: each returns the text's end.
char* IntToStrBuf(char* Buffer, Int64 Value);
char* FloatToStrBuf(char* Buffer, Extended Value);
// Where a value's text is read without a string of its own, by the paths that read many rows
// (TField::AsText, TOracleQuery::FieldText): a number's or a date's text is written into
// Buffer, a stored text is seen where it lies, and only the rare other text takes Text.
struct TTextSpace {
  char Buffer[64];
  String Text;
};
// The texts of IntToStr and FloatToStr written into Space and seen there.
std::string_view IntToText(TTextSpace& Space, Int64 Value);
std::string_view FloatToText(TTextSpace& Space, Extended Value);
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits);
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                   const TFormatSettings& FS);
// Sections "positive;negative;zero" of 0 # . , E+ E- and quoted literals.
String FormatFloat(const String& Format, Extended Value);
String FormatFloat(const String& Format, Extended Value, const TFormatSettings& FS);
String FormatCurr(const String& Format, Currency Value);
String CurrToStr(Currency Value);
String CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits);
// Text with DecimalSeparator; EConvertError "'x' is not a valid floating point value".
Extended StrToFloat(const String& S);
Extended StrToFloat(const String& S, const TFormatSettings& FS);
Extended StrToFloatDef(const String& S, Extended Default);
bool TryStrToFloat(const String& S, Extended& Value);
bool TryStrToFloat(const String& S, Extended& Value, const TFormatSettings& FS);
Currency StrToCurr(const String& S);
Currency StrToCurrDef(const String& S, Currency Default);
bool TryStrToCurr(const String& S, Currency& Value);

// Rounding as the class library does: Round is banker's rounding (2.5 -> 2,
// 3.5 -> 4); Trunc, Int and Frac cut toward zero.
Int64 Round(Extended X);
Int64 Trunc(Extended X);
Extended Int(Extended X);
Extended Frac(Extended X);
// Pascal's div and mod: truncate toward zero; EDivByZero on zero.
Int64 Div(Int64 A, Int64 B);
Int64 Mod(Int64 A, Int64 B);

// ---------------------------------------------------------------------------
// Format

// One argument of Format.
struct TVarRec {
  enum Kind : Byte { vtInteger, vtInt64, vtBoolean, vtChar, vtExtended, vtString, vtPointer, vtCurrency };
  Kind VType = vtInteger;
  Int64 VInteger = 0;      // vtInteger, vtInt64, vtBoolean, vtChar
  Extended VExtended = 0;  // vtExtended
  String VString;          // vtString
  const void* VPointer = nullptr;
  Currency VCurrency;

  TVarRec() = default;
  TVarRec(int v) : VType(vtInteger), VInteger(v) {}
  TVarRec(unsigned v) : VType(vtInt64), VInteger(Int64(v)) {}
  TVarRec(long v) : VType(sizeof(long) > 4 ? vtInt64 : vtInteger), VInteger(v) {}
  TVarRec(unsigned long v) : VType(vtInt64), VInteger(Int64(v)) {}
  TVarRec(long long v) : VType(vtInt64), VInteger(v) {}
  TVarRec(unsigned long long v) : VType(vtInt64), VInteger(Int64(v)) {}
  TVarRec(short v) : VType(vtInteger), VInteger(v) {}
  TVarRec(unsigned short v) : VType(vtInteger), VInteger(v) {}
  TVarRec(signed char v) : VType(vtInteger), VInteger(v) {}
  TVarRec(unsigned char v) : VType(vtInteger), VInteger(v) {}
  TVarRec(bool v) : VType(vtBoolean), VInteger(v) {}
  TVarRec(char v) : VType(vtChar), VInteger(static_cast<unsigned char>(v)) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(float v) : VType(vtExtended), VExtended(v) {}
  TVarRec(long double v) : VType(vtExtended), VExtended(double(v)) {}
  TVarRec(const String& v) : VType(vtString), VString(v) {}
  TVarRec(String&& v) : VType(vtString), VString(std::move(v)) {}
  TVarRec(std::string_view v) : VType(vtString), VString(v) {}
  TVarRec(const char* v) : VType(vtString), VString(v ? v : "") {}
  TVarRec(char* v) : TVarRec(static_cast<const char*>(v)) {}
  TVarRec(const void* v) : VType(vtPointer), VPointer(v) {}
  TVarRec(std::nullptr_t) : VType(vtPointer) {}
  TVarRec(Currency v) : VType(vtCurrency), VCurrency(v) {}
  // Other types (Variant) join through a ToVarRec(const T&) found by lookup.
  template <class T>
    requires requires(const T& t) {
      { ToVarRec(t) } -> std::same_as<TVarRec>;
    }
  TVarRec(const T& v) : TVarRec(ToVarRec(v)) {}
  template <class T>
    requires(std::is_pointer_v<T*> && !std::is_same_v<std::remove_cv_t<T>, char>)
  TVarRec(T* v) : VType(vtPointer), VPointer(v) {}
};

// "%" [index ":"] ["-"] [width] ["." precision] type, with types
// d u x e f g n m p s (any case) and "*" taking width, precision or index
// from the arguments. "%%" is a percent sign. A bad directive or argument
// raises EConvertError "Format '%x' invalid or incompatible with argument";
// a missing argument "No argument for format '%d'". Integers are accepted by
// the float directives.
String Format(const String& Fmt, std::initializer_list<TVarRec> Args);
String Format(const String& Fmt, const std::vector<TVarRec>& Args);
String Format(const String& Fmt, const std::vector<TVarRec>& Args, const TFormatSettings& FS);
inline String Format(const String& Fmt) { return Format(Fmt, std::vector<TVarRec>{}); }
template <class... A>
  requires(sizeof...(A) > 0 && (std::is_constructible_v<TVarRec, const A&> && ...))
String Format(const String& Fmt, const A&... Args) {
  return Format(Fmt, std::vector<TVarRec>{TVarRec(Args)...});
}

// ---------------------------------------------------------------------------
// Dates and times

constexpr Integer HoursPerDay = 24;
constexpr Integer MinsPerDay = 24 * 60;
constexpr Integer SecsPerDay = MinsPerDay * 60;
constexpr Integer MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 to 1899-12-30.
constexpr Integer DateDelta = 693594;
constexpr Integer MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                      {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

struct TTimeStamp {
  Integer Time;  // milliseconds since midnight
  Integer Date;  // days since 0001-01-01, plus one
};

bool IsLeapYear(Word Year);
Word DaysInMonth(Word Year, Word Month);
// EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(Word Year, Word Month, Word Day);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec);
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time);
// Before 1899-12-30 the integer part still names the day and the fraction,
// taken as positive, the time of day: -1.25 is 1899-12-29 06:00.
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day);
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec);
void DecodeDateTime(TDateTime DT, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min,
                    Word& Sec, Word& MSec);
TTimeStamp DateTimeToTimeStamp(TDateTime DT);
TDateTime TimeStampToDateTime(const TTimeStamp& TS);
// A time stamp as milliseconds since 0001-01-01 less one day, and back.
double TimeStampToMSecs(const TTimeStamp& TS);
TTimeStamp MSecsToTimeStamp(double MSecs);
// -1, 0 or 1; SameDate compares the days only.
Integer CompareDateTime(TDateTime A, TDateTime B);
bool SameDate(TDateTime A, TDateTime B);
Integer DaysBetween(TDateTime A, TDateTime B);
// 1 = Sunday ... 7 = Saturday.
Integer DayOfWeek(TDateTime DT);
TDateTime Now();
TDateTime Date();
TDateTime Time();
// Same day in a month NumberOfMonths away, clipped to that month's last day.
TDateTime IncMonth(TDateTime DT, Integer NumberOfMonths = 1);
void IncAMonth(Word& Year, Word& Month, Word& Day, Integer NumberOfMonths = 1);
// Monday 1 ... Sunday 7 (ISO).
Word DayOfTheWeek(TDateTime DT);
Word YearOf(TDateTime DT);
Word MonthOf(TDateTime DT);
Word DayOf(TDateTime DT);
Word HourOf(TDateTime DT);
Word MinuteOf(TDateTime DT);
Word SecondOf(TDateTime DT);
TDateTime IncDay(TDateTime DT, Integer Days = 1);
TDateTime StartOfTheMonth(TDateTime DT);
TDateTime EndOfTheMonth(TDateTime DT);
TDateTime DateOf(TDateTime DT);
TDateTime TimeOf(TDateTime DT);

// Tokens (case-insensitive): c d dd ddd dddd ddddd dddddd m mm mmm mmmm
// yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : and '...' "..."
// literals; m after h is minutes. An empty format means "c".
String FormatDateTime(const String& Format, TDateTime DT);
String FormatDateTime(const String& Format, TDateTime DT, const TFormatSettings& FS);
// The text FormatDateTime gives for TimeStampToDateTime(TS), without the way
// through TDateTime (a date field keeps its value as a time stamp).
String FormatTimeStamp(const String& Format, const TTimeStamp& TS);
// The text FormatDateTime gives for EncodeDateTime of these fields, without a day number in
// between (a fetched date comes as its fields); raises as EncodeDateTime does.
String FormatDateFields(const String& Format, Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec,
                        Word MSec);
// The same for fields already known to make a valid date and time (years 1 to 9999, a day
// within its month, hours below 24, minutes and seconds below 60): a fetched date is checked
// where its bytes are read, and is not checked twice.
String FormatValidDateFields(const String& Format, Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec);
// A date and time as its fields.
struct TDateTimeFields {
  Word Year, Month, Day, Hour, Minute, Second;
};
// FormatValidDateFields("c", ...) of fields as valid as it takes them: the date, and the time
// unless it is midnight, by a shorter way while the settings' short date and long time formats
// have the usual forms.
String DateTimeFieldsToStr(const TDateTimeFields& F);
// The same text written into Buffer (48 bytes at least) while the formats have the usual
// forms: its end; else nullptr, and DateTimeFieldsToStr takes the general way.
char* DateTimeFieldsToStrBuf(char* Buffer, const TDateTimeFields& F);
// FormatTimeStamp("c", TS) so written; nullptr also for a stamp with milliseconds or
// outside 0001-01-01 .. 9999-12-31.
char* TimeStampToStrBuf(char* Buffer, const TTimeStamp& TS);
String DateToStr(TDateTime DT);
String TimeToStr(TDateTime DT);
String DateTimeToStr(TDateTime DT);
String DateToStr(TDateTime DT, const TFormatSettings& FS);
String TimeToStr(TDateTime DT, const TFormatSettings& FS);
String DateTimeToStr(TDateTime DT, const TFormatSettings& FS);

// Parse in the order of ShortDateFormat with DateSeparator (month names are
// accepted where the format has mmm). Two numbers mean the current year;
// two-digit years follow TwoDigitYearCenturyWindow. EConvertError
// "'x' is not a valid date" / "... time" / "... date and time".
TDateTime StrToDate(const String& S);
TDateTime StrToDate(const String& S, const TFormatSettings& FS);
TDateTime StrToDateDef(const String& S, TDateTime Default);
bool TryStrToDate(const String& S, TDateTime& Value);
bool TryStrToDate(const String& S, TDateTime& Value, const TFormatSettings& FS);
TDateTime StrToTime(const String& S);
TDateTime StrToTime(const String& S, const TFormatSettings& FS);
TDateTime StrToTimeDef(const String& S, TDateTime Default);
bool TryStrToTime(const String& S, TDateTime& Value);
bool TryStrToTime(const String& S, TDateTime& Value, const TFormatSettings& FS);
TDateTime StrToDateTime(const String& S);
TDateTime StrToDateTime(const String& S, const TFormatSettings& FS);
TDateTime StrToDateTimeDef(const String& S, TDateTime Default);
bool TryStrToDateTime(const String& S, TDateTime& Value);
bool TryStrToDateTime(const String& S, TDateTime& Value, const TFormatSettings& FS);

// ---------------------------------------------------------------------------
// Files (POSIX paths; '/' is the delimiter)

constexpr Char PathDelim = '/';
constexpr Char DriveDelim = '\0';
constexpr Char PathSep = ':';

String ExtractFilePath(const String& FileName);  // with trailing '/'
String ExtractFileDir(const String& FileName);   // without trailing '/'
String ExtractFileName(const String& FileName);
String ExtractFileExt(const String& FileName);   // with the dot
String ChangeFileExt(const String& FileName, const String& Extension);
// A text (a title, a description) made fit to name a file: blanks at the ends
// go, and the characters a file name cannot hold here or on the systems files
// travel to ("/\\:*?\"<>|" and control characters) become '_'; a text past 80
// characters is cut there, so that the name with a number and an extension
// added still fits every file system.
String FileNameOfText(const String& Text);
String IncludeTrailingPathDelimiter(const String& S);
String ExcludeTrailingPathDelimiter(const String& S);
String IncludeTrailingBackslash(const String& S);
String ExcludeTrailingBackslash(const String& S);
String ExpandFileName(const String& FileName);
bool FileExists(const String& FileName);
bool DirectoryExists(const String& Directory);
bool ForceDirectories(const String& Dir);
bool CreateDir(const String& Dir);
bool RemoveDir(const String& Dir);
bool DeleteFile(const String& FileName);
bool RenameFile(const String& OldName, const String& NewName);
String GetCurrentDir();
bool SetCurrentDir(const String& Dir);
// The temporary directory, with a trailing '/'.
String GetTempDir();
// Creates a new, empty file in Dir (the temporary directory if empty) named
// Prefix plus a unique part, and returns its name; "" on failure.
String CreateTempFile(const String& Dir = String(), const String& Prefix = "tmp");
// Modification time as seconds since 1970 (UTC); -1 if the file does not exist.
Integer FileAge(const String& FileName);
// Local time of a FileAge value.
TDateTime FileDateToDateTime(Integer FileDate);
Int64 FileSize(const String& FileName);  // -1 if absent

// Directory listings. Attributes of an entry: a directory has faDirectory, a
// name starting with "." (but "." and "..") faHidden, one without the owner's
// write bit faReadOnly, anything but a file or directory faSysFile.
constexpr Integer faReadOnly = 0x01;
constexpr Integer faHidden = 0x02;
constexpr Integer faSysFile = 0x04;
constexpr Integer faVolumeID = 0x08;
constexpr Integer faDirectory = 0x10;
constexpr Integer faArchive = 0x20;
constexpr Integer faAnyFile = 0x3F;
// The system's error codes that the file functions answer.
constexpr Integer ERROR_FILE_NOT_FOUND = 2;
constexpr Integer ERROR_PATH_NOT_FOUND = 3;
constexpr Integer ERROR_NO_MORE_FILES = 18;

struct TSearchRec {
  Integer Time = 0;  // as FileAge
  Int64 Size = 0;
  Integer Attr = 0;
  String Name;       // without the folder
  Integer ExcludeAttr = 0;
  std::shared_ptr<struct TFindState> FindHandle;
};
// Path is a folder and a name that may hold the wildcards "*" and "?"
// ("*.*" is every name), matched without regard to case. Entries with
// faHidden, faSysFile or faDirectory are found only when Attr asks for them;
// "." and ".." count as folders. The entries come sorted by name. Returns 0
// with F holding the first entry, else ERROR_FILE_NOT_FOUND (nothing matches)
// or ERROR_PATH_NOT_FOUND (no such folder).
Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F);
// 0 with F holding the next entry, ERROR_NO_MORE_FILES after the last.
Integer FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);
// Whether Name matches the pattern as FindFirst matches it.
bool MatchesFileMask(const String& Name, const String& Mask);

// The environment variable's value, "" when unset.
String GetEnvVar(const String& Name);

String SysErrorMessage(Integer ErrorCode);
// EOSError with the text of errno (or of ErrorCode when given).
[[noreturn]] void RaiseLastOSError(Integer ErrorCode = -1);
