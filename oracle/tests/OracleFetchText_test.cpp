// The texts of fetched numbers and dates, through the query and through the
// dataset, in every format the program shows them in. The expected texts are
// fixed: a faster path must give them byte for byte.
#include "oracle/OracleData.h"

#include "OracleTestEnv.h"

#include <sqlite3.h>

#include <cstring>
#include <vector>

using namespace oratest;

namespace {

class TFetchText : public TDataSetFixture {};

// Every row's texts of the query's columns through FieldAsString, read in blocks of Buffer rows;
// FieldText reads each the same.
std::vector<std::vector<String>> QueryTexts(TOracleSession* Session, const String& SQL, Integer Buffer) {
  TOracleQuery Q(nullptr);
  Q.SetSession(Session);
  Q.SetReadBuffer(Buffer);
  Q.SQL()->SetText(SQL);
  Q.Execute();
  std::vector<std::vector<String>> Rows;
  TTextSpace Space;
  for (; !Q.Eof(); Q.Next()) {
    Rows.emplace_back();
    for (Integer C = 0; C < Q.FieldCount(); ++C) {
      Rows.back().push_back(Q.FieldAsString(C));
      EXPECT_EQ(Q.FieldText(C, Space), Rows.back().back()) << Rows.size() << " " << C;
    }
  }
  return Rows;
}

// The number's texts: query text, field text, then FormatFloat with the
// dictionary's money format and the report's two formats, then FloatToStr of
// the fetched value.
String NumberTexts(TOracleQuery& Q, TField* F) {
  if (F->IsNull()) return "NULL|" + Q.FieldAsString(0) + "|" + F->AsString() + "|" + F->DisplayText();
  double X = F->AsFloat();
  return Q.FieldAsString(0) + "|" + F->AsString() + "|" + FormatFloat("#,###,##0.00", X) + "|" +
         FormatFloat("##0.##", X) + "|" + FormatFloat("#,##0.##", X) + "|" + FormatFloat("0.###E+00", X) + "|" +
         FloatToStr(X);
}

String DateTexts(TOracleQuery& Q, TField* F) {
  if (F->IsNull()) return "NULL|" + Q.FieldAsString(1) + "|" + F->AsString() + "|" + F->DisplayText();
  TDateTime D = F->AsDateTime();
  return Q.FieldAsString(1) + "|" + F->AsString() + "|" + FormatDateTime("dd-mmm-yyyy", D) + "|" +
         FormatDateTime("c", D) + "|" + FormatDateTime("ddddd", D) + "|" + FormatDateTime("ddddd tt", D) + "|" +
         FormatDateTime("yyyy-mm-dd hh:nn:ss", D) + "|" + FormatDateTime("dddd d mmmm yy, h:n:s am/pm", D);
}

TEST_F(TFetchText, NumbersAndDatesKeepTheirTexts) {
  S->ExecSQL("create table v (k number(3), n number, m number(12,3), d date)", false);
  struct TCase {
    const char* Number;
    const char* Date;
    const char* NumberTexts;
    const char* MoneyText;  // DisplayText of the NUMBER(12,3) column
    const char* DateTexts;
  };
  const TCase Cases[] = {
      {"0", "to_date('1899-12-30', 'YYYY-MM-DD')", "0|0|0.00|0|0|0E+00|0", "0.000",
       "12/30/1899|12/30/1899|30-Dec-1899|12/30/1899|12/30/1899|12/30/1899 12:00:00 AM|1899-12-30 00:00:00|"
       "Saturday 30 December 99, 12:0:0 am"},
      {"-0.5", "to_date('2024-02-29 23:59:59', 'YYYY-MM-DD HH24:MI:SS')", "-0.5|-0.5|-0.50|-0.5|-0.5|-5E-01|-0.5",
       "-0.500",
       "2/29/2024 11:59:59 PM|2/29/2024 11:59:59 PM|29-Feb-2024|2/29/2024 11:59:59 PM|2/29/2024|"
       "2/29/2024 11:59:59 PM|2024-02-29 23:59:59|Thursday 29 February 24, 11:59:59 pm"},
      {"1e15", "null", "1E15|1E15|1,000,000,000,000,000.00|1000000000000000|1,000,000,000,000,000|1E+15|1E15",
       "1,000,000,000,000,000.000", "NULL|||"},
      {"1e-5", "to_date('2000-01-01 00:00:01', 'YYYY-MM-DD HH24:MI:SS')", "1E-5|1E-5|0.00|0|0|1E-05|1E-5", "0.000",
       "1/1/2000 12:00:01 AM|1/1/2000 12:00:01 AM|01-Jan-2000|1/1/2000 12:00:01 AM|1/1/2000|1/1/2000 12:00:01 AM|"
       "2000-01-01 00:00:01|Saturday 1 January 00, 12:0:1 am"},
      {"123456789012345678", "to_date('0001-01-01', 'YYYY-MM-DD')",
       "1.23456789012346E17|1.23456789012346E17|123,456,789,012,346,000.00|123456789012346000|"
       "123,456,789,012,346,000|1.235E+17|1.23456789012346E17",
       "123,456,789,012,346,000.000",
       "1/1/0001|1/1/0001|01-Jan-0001|1/1/0001|1/1/0001|1/1/0001 12:00:00 AM|0001-01-01 00:00:00|"
       "Monday 1 January 01, 12:0:0 am"},
      {"2.675", "to_date('1999-12-31 12:00:00', 'YYYY-MM-DD HH24:MI:SS')", "2.675|2.675|2.68|2.68|2.68|2.675E+00|2.675",
       "2.675",
       "12/31/1999 12:00:00 PM|12/31/1999 12:00:00 PM|31-Dec-1999|12/31/1999 12:00:00 PM|12/31/1999|"
       "12/31/1999 12:00:00 PM|1999-12-31 12:00:00|Friday 31 December 99, 12:0:0 pm"},
      {"null", "to_date('1899-12-29 06:00:00', 'YYYY-MM-DD HH24:MI:SS')", "NULL|||", "",
       "12/29/1899 6:00:00 AM|12/29/1899 6:00:00 AM|29-Dec-1899|12/29/1899 6:00:00 AM|12/29/1899|"
       "12/29/1899 6:00:00 AM|1899-12-29 06:00:00|Friday 29 December 99, 6:0:0 am"},
      {"-1234567.891", "null", "-1234567.891|-1234567.891|-1,234,567.89|-1234567.89|-1,234,567.89|-1.235E+06|-1234567.891",
       "-1,234,567.891", "NULL|||"},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    String Value = Cases[I].Number;
    S->ExecSQL("insert into v values (" + IntToStr(Integer(I)) + ", " + Value + ", " +
                   (Value == "1e15" || Value == "123456789012345678" ? String("null") : Value) + ", " + Cases[I].Date +
                   ")",
               false);
  }
  TOracleQuery Q(nullptr);
  Q.SetSession(S.get());
  Q.SQL()->SetText("select n, d from v order by k");
  Q.Execute();
  DS->OracleDictionary()->SetDisplayFormats(true);
  Open("select k, n, m, d from v order by k");
  DS->First();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Number);
    ASSERT_FALSE(Q.Eof());
    ASSERT_FALSE(DS->Eof());
    EXPECT_EQ(NumberTexts(Q, DS->FieldByName("N")), C.NumberTexts);
    if (String(C.Number) != "1e15" && String(C.Number) != "123456789012345678") {
      EXPECT_EQ(DS->FieldByName("M")->DisplayText(), C.MoneyText);
    }
    EXPECT_EQ(DateTexts(Q, DS->FieldByName("D")), C.DateTexts);
    Q.Next();
    DS->Next();
  }
}

// Every day of three years (a common century year, a leap century year, a leap year) at
// times that walk through the day, midnights among them: the query's text and the field's
// are those of the fetched moment as a TDateTime, byte for byte.
TEST_F(TFetchText, EveryDayKeepsItsText) {
  S->ExecSQL("create table e (k number(6), d date)", false);
  TOracleQuery Ins(nullptr);
  Ins.SetSession(S.get());
  Ins.SQL()->SetText("insert into e values (:k, :d)");
  Ins.DeclareVariable("K", otInteger);
  Ins.DeclareVariable("D", otDate);
  Integer K = 0, Walk = 0;
  for (Word Y : {1900, 2000, 2024})
    for (Word M = 1; M <= 12; ++M)
      for (Word D = 1; D <= DaysInMonth(Y, M); ++D) {
        Walk = (Walk + 37 * 60 + 11) % 86400;
        const Integer T = D % 5 == 0 ? 0 : Walk;
        Ins.SetVariable("K", K++);
        Ins.SetVariable("D", VarFromDateTime(EncodeDateTime(Y, M, D, Word(T / 3600), Word(T / 60 % 60),
                                                             Word(T % 60), 0)));
        Ins.Execute();
      }
  S->Commit();
  TOracleQuery Q(nullptr);
  Q.SetSession(S.get());
  Q.SQL()->SetText("select d from e order by k");
  Q.Execute();
  Open("select k, d from e order by k");
  TField* F = DS->FieldByName("D");
  Integer Rows = 0;
  TTextSpace Space;
  for (DS->First(); !DS->Eof(); DS->Next(), Q.Next(), ++Rows) {
    ASSERT_FALSE(Q.Eof());
    const TDateTime DT = Q.FieldAsDate(0);
    ASSERT_EQ(Q.FieldAsString(0), FormatDateTime(Frac(DT) == 0 ? "ddddd" : "ddddd tt", DT)) << Rows;
    ASSERT_EQ(Q.FieldText(0, Space), Q.FieldAsString(0)) << Rows;
    ASSERT_EQ(F->AsString(), FormatDateTime("c", DT)) << Rows;
    ASSERT_EQ(F->AsText(Space), F->AsString()) << Rows;
  }
  EXPECT_EQ(Rows, K);
  EXPECT_TRUE(Q.Eof());
}

// A fetched text's length and line-break test, read sixteen bytes at a time, against a
// plain count: every length up to 40 with a terminator and a CR or LF at each place (or
// none), another byte below 14 (a tab, a form feed) at each place or none, the text ending
// its buffer (nothing past it may be read) or followed by bytes that must not count; and a
// terminated text without a length.
TEST(FetchTexts, LengthsAndLineBreaksMatchAPlainCount) {
  const char OtherBytes[] = {'\t', 1, 11, 12, 8};
  for (int Length = 1; Length <= 40; ++Length)
    for (bool AtEnd : {false, true}) {
      std::vector<char> Buffer(size_t(AtEnd ? Length : Length + 20));
      for (int Nul = -1; Nul < Length; ++Nul)
        for (int Brk = -1; Brk < Length; ++Brk)
          for (int Other = -1; Other < Length; ++Other) {
            std::fill(Buffer.begin(), Buffer.end(), '\n');
            char* Text = Buffer.data();
            for (int I = 0; I < Length; ++I) Text[I] = char('a' + I % 26);
            if (!AtEnd) Text[Length + 3] = 0;
            if (Other >= 0) Text[Other] = OtherBytes[Other % 5];
            if (Brk >= 0) Text[Brk] = (Brk + Other) % 2 ? '\r' : '\n';
            if (Nul >= 0) Text[Nul] = 0;
            const size_t WantN = strnlen(Text, size_t(Length));
            const bool WantBreak = std::memchr(Text, '\r', WantN) || std::memchr(Text, '\n', WantN);
            bool Got = !WantBreak;
            ASSERT_EQ(Oracle::FetchedTextLength(Text, Length, Buffer.data() + Buffer.size(), Got), WantN)
                << Length << " " << Nul << " " << Brk << " " << Other << " " << AtEnd;
            ASSERT_EQ(Got, WantBreak) << Length << " " << Nul << " " << Brk << " " << Other << " " << AtEnd;
          }
    }
  const char Terminated[] = "one\r\ntwo";
  bool Break = false;
  EXPECT_EQ(Oracle::FetchedTextLength(Terminated, 0, Terminated + sizeof Terminated, Break), 8u);
  EXPECT_TRUE(Break);
}

// The server's date bytes read straight into a stamp or their fields give what the way
// through TDateTime gives, for every day of years 1 to 9999 with times across the day; bytes out of range
// (month 13, 31 April, 29 February of a common year, hour 24, year 0) are left to that way.
TEST(FetchDates, BytesToStampMatchTheDateTimeRoute) {
  const int Times[][3] = {{0, 0, 0}, {0, 0, 1}, {11, 59, 59}, {12, 0, 0}, {23, 59, 59}, {6, 30, 15}};
  long Checked = 0;
  for (int Year = 1; Year <= 9999; ++Year)
    for (int Month = 1; Month <= 12; ++Month)
      for (int Day = 1; Day <= DaysInMonth(Word(Year), Word(Month)); ++Day) {
        const int* T = Times[(Year + Month + Day) % std::size(Times)];
        const Byte E[7] = {Byte(Year / 100 + 100), Byte(Year % 100 + 100), Byte(Month), Byte(Day),
                           Byte(T[0] + 1),         Byte(T[1] + 1),         Byte(T[2] + 1)};
        TTimeStamp Got{}, Want = DateTimeToTimeStamp(Oracle::OracleDateToDateTime(E));
        ASSERT_TRUE(Oracle::OracleDateToTimeStamp(E, Got)) << Year << "-" << Month << "-" << Day;
        ASSERT_EQ(Got.Date, Want.Date) << Year << "-" << Month << "-" << Day;
        ASSERT_EQ(Got.Time, Want.Time) << Year << "-" << Month << "-" << Day;
        Oracle::TOracleDateFields F{};
        ASSERT_TRUE(Oracle::OracleDateToFields(E, F)) << Year << "-" << Month << "-" << Day;
        ASSERT_TRUE(F.Year == Year && F.Month == Month && F.Day == Day && F.Hour == T[0] && F.Minute == T[1] &&
                    F.Second == T[2])
            << Year << "-" << Month << "-" << Day;
        ++Checked;
      }
  EXPECT_EQ(Checked, 3652059);
  const Byte Refused[][7] = {{120, 124, 13, 1, 1, 1, 1}, {120, 124, 4, 31, 1, 1, 1}, {120, 123, 2, 29, 1, 1, 1},
                             {120, 124, 1, 1, 25, 1, 1}, {100, 100, 1, 1, 1, 1, 1},  {120, 124, 0, 1, 1, 1, 1},
                             {120, 124, 1, 0, 1, 1, 1},  {99, 124, 1, 1, 1, 1, 1},   {120, 124, 1, 1, 1, 61, 1}};
  for (const auto& E : Refused) {
    TTimeStamp Stamp{};
    Oracle::TOracleDateFields F{};
    EXPECT_FALSE(Oracle::OracleDateToTimeStamp(E, Stamp)) << int(E[0]) << " " << int(E[1]) << " " << int(E[2]);
    EXPECT_FALSE(Oracle::OracleDateToFields(E, F)) << int(E[0]) << " " << int(E[1]) << " " << int(E[2]);
  }
}

// Each kind of number and date field takes the fetched value, row by row against the
// query's own values, nulls and the ends of the ranges among them: a small integer (read
// the general way), an integer, a float and a date (read straight into their slots).
TEST_F(TFetchText, NumberAndDateFieldsTakeTheFetchedValue) {
  S->ExecSQL("create table p (k number(3), i number(8), s number(3), f number(12,2), d date)", false);
  const char* Rows[] = {
      "1, 1, 7, 12.75, to_date('2024-02-29 23:59:59', 'YYYY-MM-DD HH24:MI:SS')",
      "2, -40000, -5, -0.5, to_date('1899-12-30', 'YYYY-MM-DD')",
      "3, null, null, null, null",
      "4, 99999999, 999, 9999999999.99, to_date('0001-01-01 00:00:01', 'YYYY-MM-DD HH24:MI:SS')",
      "5, 0, -999, -1234567.89, to_date('9999-12-31 12:00:00', 'YYYY-MM-DD HH24:MI:SS')",
  };
  for (const char* R : Rows) S->ExecSQL(String("insert into p values (") + R + ")", false);
  S->Commit();
  S->Preferences()->SetSmallIntPrecision(4);
  const char* Select = "select i, s, f, d from p order by k";
  TOracleQuery Q(nullptr);
  Q.SetSession(S.get());
  Q.SQL()->SetText(Select);
  Q.Execute();
  Open(Select);
  TField* I = DS->FieldByName("I");
  TField* Small = DS->FieldByName("S");
  TField* F = DS->FieldByName("F");
  TField* D = DS->FieldByName("D");
  ASSERT_EQ(I->DataType(), ftInteger);
  ASSERT_EQ(Small->DataType(), ftSmallint);
  ASSERT_EQ(F->DataType(), ftFloat);
  ASSERT_EQ(D->DataType(), ftDateTime);
  Integer Row = 0;
  TTextSpace FieldSpace, QuerySpace;
  for (DS->First(); !DS->Eof(); DS->Next(), Q.Next(), ++Row) {
    ASSERT_FALSE(Q.Eof());
    for (Integer C = 0; C < 4; ++C) ASSERT_EQ(DS->Fields()->Fields(C)->IsNull(), Q.FieldIsNull(C)) << Row << " " << C;
    for (Integer C = 0; C < 4; ++C) {
      EXPECT_EQ(DS->Fields()->Fields(C)->AsString(), Q.FieldAsString(C)) << Row << " " << C;
      EXPECT_EQ(DS->Fields()->Fields(C)->AsText(FieldSpace), Q.FieldText(C, QuerySpace)) << Row << " " << C;
      EXPECT_TRUE(FieldSpace.Text.empty() && QuerySpace.Text.empty()) << "a string made for " << Row << " " << C;
    }
    if (Q.FieldIsNull(0)) continue;
    EXPECT_EQ(I->AsInteger(), Q.FieldAsInteger(0)) << Row;
    EXPECT_EQ(Small->AsInteger(), Q.FieldAsInteger(1)) << Row;
    EXPECT_EQ(F->AsFloat(), Q.FieldAsFloat(2)) << Row;
    EXPECT_EQ(D->AsDateTime(), Q.FieldAsDate(3)) << Row;
  }
  EXPECT_EQ(Row, 5);
  EXPECT_TRUE(Q.Eof());
}

// Texts of every length up to a column's width, read in blocks whose last rows end near the
// fetch buffer's end: each row's text through the query is its own bytes, whether it is copied
// as a short block or as it stands.
TEST_F(TFetchText, TextsNearTheBufferEndKeepTheirBytes) {
  S->ExecSQL("create table n (k number(3), a varchar2(3), b varchar2(20))", false);
  std::vector<String> Short, Long;
  for (int I = 0; I < 42; ++I) {
    Short.push_back(String("abc").substr(0, size_t(I % 4)));
    Long.push_back(String("abcdefghijklmnopqrst").substr(0, size_t(I % 21)));
    S->ExecSQL("insert into n values (" + IntToStr(I) + ", '" + Short.back() + "', '" + Long.back() + "')", false);
  }
  S->Commit();
  for (Integer Buffer : {1, 5, 25}) {
    const auto Rows = QueryTexts(S.get(), "select a, b from n order by k", Buffer);
    ASSERT_EQ(Rows.size(), Short.size()) << Buffer;
    for (size_t Row = 0; Row < Rows.size(); ++Row) {
      EXPECT_EQ(Rows[Row].at(0), Short[Row]) << Buffer << " " << Row;
      EXPECT_EQ(Rows[Row].at(1), Long[Row]) << Buffer << " " << Row;
    }
  }
}

// Texts of every length to 40 through FieldAsString, plain or with a tab, a line break or a
// CR LF at a place that moves along them: each as fetched, its line breaks as CR LF.
TEST_F(TFetchText, TextsOfEveryLengthWithOrWithoutControlBytes) {
  S->ExecSQL("create table c (k number(4), t varchar2(60))", false);
  const char* Inserted[] = {"", "chr(9)", "chr(10)", "chr(13) || chr(10)"};
  const char* Fetched[] = {"", "\t", "\r\n", "\r\n"};
  std::vector<String> Want;
  for (int Len = 1; Len <= 40; ++Len)
    for (int Kind = 0; Kind < 4; ++Kind) {
      const String Text = String("abcdefghijklmnopqrstuvwxyz0123456789ABCD").substr(0, size_t(Len));
      const size_t At = size_t((Len * 7 + Kind) % Len);
      const String Sql = Kind == 0 ? "'" + Text + "'"
                                   : "'" + Text.substr(0, At) + "' || " + Inserted[Kind] + " || '" + Text.substr(At) + "'";
      S->ExecSQL("insert into c values (" + IntToStr(Integer(Want.size())) + ", " + Sql + ")", false);
      Want.push_back(Kind == 0 ? Text : Text.substr(0, At) + Fetched[Kind] + Text.substr(At));
    }
  S->Commit();
  for (Integer Buffer : {1, 25}) {
    const auto Rows = QueryTexts(S.get(), "select t from c order by k", Buffer);
    ASSERT_EQ(Rows.size(), Want.size()) << Buffer;
    for (size_t Row = 0; Row < Rows.size(); ++Row) EXPECT_EQ(Rows[Row].at(0), Want[Row]) << Buffer << " " << Row;
  }
}

// Text columns as the dataset stores them: line breaks as CR LF, trailing
// blanks trimmed or kept, a long column as a memo, NULL and empty alike.
TEST_F(TFetchText, TextsKeepTheirBytes) {
  S->ExecSQL("create table w (k number(3), s varchar2(12), l varchar2(400))", false);
  const char* Rows[] = {
      "1, 'abc', 'plain'",
      "2, 'a b  ', 'one' || chr(10) || 'two' || chr(13) || chr(10) || 'three' || chr(13)",
      "3, null, null",
      "4, '  lead', rpad('x', 300, 'y') || '  '",
      "5, chr(9) || 'tab' || chr(9), 'end '",
      "6, 'abcdefghijkl', 'x'",  // the short column's full width
  };
  for (const char* R : Rows) S->ExecSQL(String("insert into w values (") + R + ")", false);
  S->Commit();
  auto Texts = [&] {
    String Result;
    for (DS->First(); !DS->Eof(); DS->Next()) {
      TField* Short = DS->FieldByName("S");
      TField* Long = DS->FieldByName("L");
      Result += "[" + Short->AsString() + "|" + (Short->IsNull() ? "null" : "") + "|" + Long->AsString() + "|" +
                IntToStr(Integer(Long->AsString().size())) + "]";
    }
    return Result;
  };
  String Long = "x" + String(299, 'y');
  S->Preferences()->SetTrimStringFields(true);
  Open("select * from w order by k");
  EXPECT_EQ(DS->FieldByName("L")->DataType(), ftString);
  EXPECT_EQ(Texts(), "[abc||plain|5][a b||one\r\ntwo\r\nthree|15][|null||0][  lead||" + Long + "|300]" +
                         "[\ttab||end|3][abcdefghijkl||x|1]");
  S->Preferences()->SetTrimStringFields(false);
  Open("select * from w order by k");
  EXPECT_EQ(Texts(), "[abc||plain|5][a b  ||one\r\ntwo\r\nthree\r\n|17][|null||0][  lead||" + Long + "  |302]" +
                         "[\ttab\t||end |4][abcdefghijkl||x|1]");
  // A column longer than the longest string field is a memo, trimmed the same way.
  S->Preferences()->SetMaxStringFieldSize(100);
  S->Preferences()->SetTrimStringFields(true);
  Open("select * from w order by k");
  EXPECT_EQ(DS->FieldByName("L")->DataType(), ftMemo);
  EXPECT_EQ(Texts(), "[abc||plain|5][a b||one\r\ntwo\r\nthree|15][|null||0][  lead||" + Long + "|300]" +
                         "[\ttab||end|3][abcdefghijkl||x|1]");
}

}  // namespace

// Rows taken a block at a time, a column at a time, give the records the same rows give one
// at a time (a LONG column sends every row that way): every kind of column null in turn,
// texts with trailing blanks and line breaks, blocks of one to many rows, blocks that a chunk
// of the record store cuts, and a bad date in a block, which stores the rows before it and
// raises as the one-at-a-time way does.
TEST_F(TFetchText, BlocksOfRowsStoreWhatSingleRowsStore) {
  S->ExecSQL("create table b (o number(6), k number(9), n number, d date, s varchar2(12), t varchar2(60), l long)",
             false);
  TOracleQuery Ins(nullptr);
  Ins.SetSession(S.get());
  Ins.SQL()->SetText("insert into b values (:o, :k, :n, :d, :s, :t, 'x')");
  Ins.DeclareVariable("O", otInteger);
  Ins.DeclareVariable("K", otInteger);
  Ins.DeclareVariable("N", otFloat);
  Ins.DeclareVariable("D", otDate);
  Ins.DeclareVariable("S", otString);
  Ins.DeclareVariable("T", otString);
  const Integer Total = 77;
  for (Integer I = 0; I < Total; ++I) {
    auto NullOr = [&](Integer Column, const Variant& V) { return (I + Column) % 5 == 0 ? Null() : V; };
    Ins.SetVariable("O", Variant(I));
    Ins.SetVariable("K", NullOr(0, Variant(I * 7 - 100)));
    Ins.SetVariable("N", NullOr(1, Variant(I * 1.25 - 3)));
    Ins.SetVariable("D", NullOr(2, VarFromDateTime(EncodeDateTime(Word(1990 + I % 40), Word(1 + I % 12), Word(1 + I % 28),
                                                                   Word(I % 24), Word(I % 60), Word(I * 7 % 60), 0))));
    const String Text[] = {"plain", "blanks  ", "one\ntwo", "one\r\ntwo  ", "a\tb", ""};
    Ins.SetVariable("S", NullOr(3, Variant(Text[I % 6])));
    Ins.SetVariable("T", NullOr(4, Variant(Text[(I + 2) % 6] + " and more of row " + IntToStr(I))));
    Ins.Execute();
  }
  S->Commit();
  const char* Fields[] = {"K", "N", "D", "S", "T"};
  auto Records = [&](TOracleDataSet* D) {
    std::vector<String> Result;
    for (D->First(); !D->Eof(); D->Next()) {
      String Row;
      for (const char* F : Fields) Row += (D->FieldByName(F)->IsNull() ? String("<null>") : D->FieldByName(F)->AsString()) + "|";
      Result.push_back(Row);
    }
    return Result;
  };
  auto OneByOne = NewDataSet("One");
  OneByOne->SQL()->SetText("select k, n, d, s, t, l from b order by o");
  OneByOne->Open();
  const std::vector<String> Want = Records(OneByOne.get());
  ASSERT_EQ(Integer(Want.size()), Total);
  for (bool Trim : {false, true})
    for (Integer ReadBuffer : {1, 3, 25, 26, 100}) {
      SCOPED_TRACE(std::to_string(ReadBuffer) + (Trim ? " trimmed" : ""));
      S->Preferences()->SetTrimStringFields(Trim);
      OneByOne->Close();
      OneByOne->Open();
      const std::vector<String> Rows = Records(OneByOne.get());
      // A new dataset: the read buffer counts from the statement's describe on.
      auto Blocks = NewDataSet("Blocks");
      Blocks->SetReadBuffer(ReadBuffer);
      Blocks->SQL()->SetText("select k, n, d, s, t from b order by o");
      Blocks->Open();
      ASSERT_EQ(Blocks->RecordCount(), Total);
      EXPECT_EQ(Records(Blocks.get()), Rows);
    }
  // A date before year 1 has no date-time: the rows before it are stored, then it raises.
  // Written past the client, which stores no such date.
  sqlite3* Db = nullptr;
  ASSERT_EQ(sqlite3_open((DatabaseDir + "/SCOTT.db").c_str(), &Db), SQLITE_OK);
  const int Updated = sqlite3_exec(Db, "update b set d = '-005-03-01 00:00:00' where o = 40", nullptr, nullptr, nullptr);
  const int Changes = sqlite3_changes(Db);
  sqlite3_close(Db);
  ASSERT_EQ(Updated, SQLITE_OK);
  ASSERT_EQ(Changes, 1);
  DS->Close();
  DS->SetReadBuffer(25);
  DS->QueryAllRecords = false;
  Open("select k, n, d, s, t from b order by o");
  EXPECT_THROW(DS->Last(), EConvertError);
  EXPECT_EQ(DS->RecordCount(), 40);
}

// A browsed text field's text is its slot's text up to the terminator, for every length
// that fits slots either side of sixteen bytes (read sixteen at a time) and below.
TEST_F(TFetchText, TextFieldsReadEveryLengthFromTheirSlots) {
  const Integer Sizes[] = {1, 14, 15, 16, 17, 31, 32, 33};
  String Columns, Names;
  for (Integer Size : Sizes) {
    Columns += (Columns.empty() ? "" : ", ") + String("c") + IntToStr(Size) + " varchar2(" + IntToStr(Size) + ")";
    Names += (Names.empty() ? "" : ", ") + String("c") + IntToStr(Size);
  }
  S->ExecSQL("create table w (o number(3), " + Columns + ")", false);
  const String Letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  for (Integer Length = 1; Length <= 33; ++Length) {
    String Values;
    for (Integer Size : Sizes) Values += ", '" + Letters.substr(0, std::size_t(std::min(Length, Size))) + "'";
    S->ExecSQL("insert into w values (" + IntToStr(Length) + Values + ")", false);
  }
  S->Commit();
  Open("select " + Names + " from w order by o");
  Integer Length = 1;
  TTextSpace Space;
  for (DS->First(); !DS->Eof(); DS->Next(), ++Length)
    for (Integer Size : Sizes) {
      const String Want = Letters.substr(0, std::size_t(std::min(Length, Size)));
      ASSERT_EQ(DS->FieldByName("C" + IntToStr(Size))->AsString(), Want) << Size << " " << Length;
      ASSERT_EQ(DS->FieldByName("C" + IntToStr(Size))->AsText(Space), Want) << Size << " " << Length;
    }
  EXPECT_EQ(Length, 34);
}
