/*
 * Exercises the bind variables of TOracleQuery: declaring, assigning and reading them back,
 * carrying them through streams and form descriptions, and refusing bad calls with exact messages.
 * Stream and Load pass a variable list through a memory stream, Int and Bytes build stream data by
 * hand, and ErrorOf turns a raised exception into comparable text. No test logs on to a server. A
 * session object appears only where its preferences or its null value setting affect the result,
 * and it is attached to the query before the values in question are set.
 */
#include "oracle/OracleTypes.h"

#include "oracle/Oracle.h"
#include "platform/Streaming.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The length is passed explicitly so that zero bytes inside binary data stay part of the string
// instead of ending it.
String Bytes(const void* Data, size_t Size) { return String(static_cast<const char*>(Data), Size); }

String Hex(const String& S) {
  String out;
  char b[3];
  // The unsigned loop variable matters: a signed char above 127 would be sign-extended and print
  // as FFFFFFC7 instead of C7. The buffer of three holds two digits and the terminator.
  for (unsigned char c : S) {
    snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

String Stream(TVariables* V) {
  TMemoryStream s;
  V->WriteData(&s);
  return Bytes(s.Memory(), size_t(s.Size()));
}

void Load(TVariables* V, const String& Data) {
  TMemoryStream s;
  s.WriteString(Data);
  // Writing leaves the position at the end of the stream, so without this rewind ReadData would
  // find nothing to read.
  s.SetPosition(0);
  V->ReadData(&s);
}

// Copies the four bytes in the machine's own order. The expected dump in the first test starts
// with 03000000, so the stream's integers are little-endian.
String Int(Integer V) { return Bytes(&V, 4); }

String ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EOracleError& e) {
    // Handlers are tried in order, so this one precedes the general one. The prefix lets a test
    // tell an EOracleError from a plain Exception with the same message.
    return "EOracleError " + e.Message();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(Variables, StreamOfOneStringVariable) {
  TOracleQuery q(nullptr);
  q.DeclareVariable("a", otString);
  q.SetVariable("A", "x");
  // Field by field: version 3, one variable, a name of 2 bytes, ":A" in upper case with its colon,
  // type 5 (otString), 2 bytes of value, "x" with its terminator, and a closing four-byte field
  // that is zero here.
  EXPECT_EQ(Hex(Stream(q.Variables())), "03000000" "01000000" "02000000" "3A41" "05000000" "02000000" "7800" "00000000");
}

TEST(Variables, StreamRoundTrip) {
  TOracleQuery q(nullptr);
  q.DeclareVariable("s", otString);
  q.DeclareVariable("n", otInteger);
  q.SetVariable("n", 42);
  q.DeclareVariable("d", otDate);
  q.SetVariable("d", Variant::FromDateTime(EncodeDateTime(2001, 2, 3, 4, 5, 6, 0)));
  q.DeclareVariable("l", otLong);
  q.SetVariable("l", "long\r\ntext");
  q.DeclareVariable("t", otString);
  q.DeclarePLSQLTable("t", 10, 20);
  q.DeclareVariable("tab", otSubst);
  q.SetVariable("tab", "emp");
  TOracleQuery r(nullptr);
  // This variable is there to be lost: loading replaces the whole list and does not add to it, so
  // six variables remain and "old" is no longer found.
  r.DeclareVariable("old", otFloat);
  Load(r.Variables(), Stream(q.Variables()));
  ASSERT_EQ(r.VariableCount(), 6);
  EXPECT_EQ(r.VariableIndex("old"), -1);
  EXPECT_TRUE(VarIsEmpty(r.GetVariable("s")));
  EXPECT_EQ(r.GetVariable("n").AsInteger(), 42);
  EXPECT_DOUBLE_EQ(r.GetVariable("d").AsDateTime(), EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
  EXPECT_EQ(r.GetVariable("l").AsString(), "long\r\ntext");
  EXPECT_EQ(r.GetVariable("tab").AsString(), "emp");
  TVariableData* t = r.Variables()->Items(r.VariableIndex("t"));
  EXPECT_TRUE(t->IsPLSQLTable);
  EXPECT_EQ(t->ArrayCount, 10);
  // Each string element has room for the declared 20 characters and a terminating zero, hence 21.
  EXPECT_EQ(t->BufferSize, 21);
  EXPECT_FALSE(r.Variables()->DiffersFrom(q.Variables()));
  // Comparing the bytes as well catches a field that DiffersFrom might not look at but that would
  // change on a second save.
  EXPECT_EQ(Stream(r.Variables()), Stream(q.Variables()));
}

TEST(Variables, StreamRefusals) {
  TOracleQuery q(nullptr);
  q.DeclareVariable("keep", otInteger);
  // Version 4 is one above what the writer produces. The version has to be checked before the
  // current list is touched, since "keep" must still be there afterwards.
  EXPECT_EQ(ErrorOf([&] { Load(q.Variables(), Int(4) + Int(0)); }), "Invalid version of Query variables");
  EXPECT_EQ(q.VariableCount(), 1) << "a refused stream declares nothing";
  // A truncated stream is a read error, not a crash.
  String data = Int(3) + Int(1) + Int(2) + ":A" + Int(otString) + Int(100) + "xy";
  // The header promises 100 bytes of value but only "xy" follows, so the read runs out in the
  // middle of a variable.
  EXPECT_EQ(ErrorOf([&] { Load(q.Variables(), data); }), "Stream read error");
}

TEST(Variables, StoredValueLargerThanTheBufferIsCut) {
  // An integer stored with 6 bytes, a string with 4010: each keeps what fits
  // and the next variable still reads from the right place.
  String big(4009, 'y');
  // The data is in version 2 layout, where the next name follows the value directly, without the
  // closing field of version 3. The integer takes 4 of its 6 bytes, giving 7, and "zz" has to be
  // skipped or the length of ":S" would be read from the wrong place. The string buffer holds 4001
  // bytes, so 4000 of the 4009 characters remain.
  String data = Int(2) + Int(3) + Int(2) + ":N" + Int(otInteger) + Int(6) + Int(7) + "zz" + Int(2) + ":S" +
                Int(otString) + Int(4010) + big + String(1, '\0') + Int(2) + ":D" + Int(otFloat) + Int(8);
  double d = 2.5;
  data += Bytes(&d, 8);
  TOracleQuery q(nullptr);
  Load(q.Variables(), data);
  ASSERT_EQ(q.VariableCount(), 3);
  EXPECT_EQ(q.GetVariable("N").AsInteger(), 7);
  EXPECT_EQ(q.GetVariable("S").AsString(), String(4000, 'y'));
  EXPECT_EQ(q.GetVariable("D").AsDouble(), 2.5);
}

TEST(Variables, DiffersFromAncestor) {
  // Builds a fresh query for each case, with "a" set and "b" declared but still null, so that a
  // change made for one case cannot leak into the next.
  auto make = [](const std::function<void(TOracleQuery&)>& F) {
    auto q = std::make_unique<TOracleQuery>(nullptr);
    q->DeclareVariable("a", otString);
    q->SetVariable("a", "x");
    q->DeclareVariable("b", otInteger);
    F(*q);
    return q;
  };
  auto base = make([](TOracleQuery&) {});
  struct {
    const char* What;
    std::function<void(TOracleQuery&)> Change;
    bool Differs;
  } cases[] = {
      {"same", [](TOracleQuery&) {}, false},
      {"same text, other bytes after the zero",
       [](TOracleQuery& q) {
         // The longer text goes in first so that bytes of it can remain behind the zero of "x".
         // The comparison has to stop at the end of the text to call the two equal.
         q.SetVariable("a", "xyz");
         q.SetVariable("a", "x");
       },
       false},
      {"value", [](TOracleQuery& q) { q.SetVariable("a", "y"); }, true},
      {"null state", [](TOracleQuery& q) { q.SetVariable("b", 0); }, true},
      {"type", [](TOracleQuery& q) { q.DeclareVariable("b", otFloat); }, true},
      {"name", [](TOracleQuery& q) { q.DeleteVariable("b"); q.DeclareVariable("c", otInteger); }, true},
      {"count", [](TOracleQuery& q) { q.DeleteVariable("b"); }, true},
      {"table", [](TOracleQuery& q) { q.DeclarePLSQLTable("b", 5, 0); }, true},
  };
  for (auto& c : cases) EXPECT_EQ(make(c.Change)->Variables()->DiffersFrom(base->Variables()), c.Differs) << c.What;
  TOracleQuery empty(nullptr);
  // A missing ancestor counts as an empty list: a query without variables equals it, one with
  // variables differs.
  EXPECT_FALSE(empty.Variables()->DiffersFrom(nullptr));
  EXPECT_TRUE(base->Variables()->DiffersFrom(nullptr));
}

TEST(Variables, KeptInFormDescriptions) {
  TComponent owner(nullptr);
  auto* q = new TOracleQuery(&owner);
  q->SetName("Query1");
  q->DeclareVariable("uname", otString);
  q->SetVariable("uname", "SCOTT");
  String text = ComponentToString(q);
  EXPECT_NE(text.find("Variables.Data = {"), String::npos) << text;
  TOracleQuery r(nullptr);
  StringToComponent(text, &r);
  ASSERT_EQ(r.VariableCount(), 1);
  EXPECT_EQ(r.GetVariable("uname").AsString(), "SCOTT");
  TOracleQuery bare(nullptr);
  // A query without variables must leave the property out altogether.
  EXPECT_EQ(ComponentToString(&bare).find("Variables"), String::npos);
  // Against an ancestor the data is written only when it differs.
  TOracleQuery ancestor(nullptr);
  ancestor.DeclareVariable("uname", otString);
  ancestor.SetVariable("uname", "SCOTT");
  // Writes the description anew at every call, so the same lambda shows the result before and
  // after the value of q changes.
  auto descendant = [&] {
    TMemoryStream out;
    out.WriteDescendent(q, &ancestor);
    return String(static_cast<const char*>(out.Memory()), size_t(out.Size()));
  };
  EXPECT_EQ(descendant().find("Variables.Data"), String::npos) << descendant();
  q->SetVariable("uname", "ADAMS");
  EXPECT_NE(descendant().find("Variables.Data"), String::npos);
}

TEST(Variables, ElementBuffers) {
  TOracleSession s(nullptr);
  TOracleQuery q(nullptr);
  q.SetSession(&s);
  q.DeclareVariable("s", otString);
  TVariableData* v = q.Variables()->Items(0);
  // Up to 4000 characters plus the terminating zero; the 5000 character value below is cut to that
  // length without an error.
  EXPECT_EQ(v->BufferSize, 4001);
  q.SetVariable("s", "abc");
  EXPECT_EQ(Bytes(v->Buffer(), 4), String("abc\0", 4));
  EXPECT_EQ(v->Indicators[0], 0);
  q.SetVariable("s", String(5000, 'q'));
  EXPECT_EQ(q.GetVariable("s").AsString(), String(4000, 'q'));
  q.SetVariable("s", "a\r\nb");
  EXPECT_EQ(q.GetVariable("s").AsString(), "a\r\nb") << "CR removed when bound, put back when read";
  EXPECT_EQ(Bytes(v->Buffer(), 4), String("a\nb\0", 4));

  q.DeclareVariable("d", otDate);
  TVariableData* d = q.Variables()->Items(1);
  q.SetVariable("d", Variant::FromDateTime(0));
  // Indicator -1 marks a null. By default the zero date is bound as null, and the value is bound
  // as a real date once the preference is off.
  EXPECT_EQ(d->Indicators[0], -1);
  s.Preferences()->SetZeroDateIsNull(false);
  q.SetVariable("d", Variant::FromDateTime(0));
  EXPECT_EQ(d->Indicators[0], 0);
  // Day zero is 30 December 1899: 0x76 is 118 for century 18 plus 100, 0xC7 is 199 for year 99
  // plus 100, then month 12 and day 30. Hour, minute and second are stored one higher, so midnight
  // is 1, 1, 1.
  EXPECT_EQ(Bytes(d->Buffer(), 7), String("\x76\xC7\x0C\x1E\x01\x01\x01", 7));
  // Text is converted to a date on assignment, here with the month first, giving 2 January.
  q.SetVariable("d", "1/2/2003");
  EXPECT_DOUBLE_EQ(q.GetVariable("d").AsDateTime(), EncodeDate(2003, 1, 2));

  q.DeclareVariable("r", otLongRaw);
  q.SetVariable("r", VarArrayOfBytes(String("\x00\x01\xFF", 3)));
  // Raw data can contain zeros, so its length is kept in ActualLength and cannot be found by
  // looking for a terminator.
  EXPECT_EQ(q.Variables()->Items(2)->ActualLength, 3);
  Variant raw = q.GetVariable("r");
  EXPECT_EQ(VarArrayToBytes(raw), String("\x00\x01\xFF", 3));
  q.SetVariable("r", "bytes");
  EXPECT_EQ(VarArrayToBytes(q.GetVariable("r")), "bytes");
  q.SetVariable("r", Null());
  EXPECT_TRUE(VarIsEmpty(q.GetVariable("r")));
}

TEST(Variables, NamesAndArrays) {
  TOracleSession s(nullptr);
  TOracleQuery q(nullptr);
  q.SetSession(&s);
  q.DeclareVariable("p1", otString);
  // Names are matched without regard to case or to a leading colon, so this sets the variable
  // declared as "p1" and adds none.
  q.SetVariable(":P1", "x");
  EXPECT_EQ(q.VariableCount(), 1);
  EXPECT_EQ(q.VariableName(0), ":P1");
  EXPECT_EQ(q.GetVariable("P1").AsString(), "x");
  EXPECT_EQ(q.VariableType(0), otString);
  // A second declaration replaces the first in its place.
  q.DeclareVariable("p2", otInteger);
  q.DeclareVariable(":p1", otFloat);
  EXPECT_EQ(q.VariableName(0), ":P1");
  EXPECT_EQ(q.VariableType(0), otFloat);
  EXPECT_TRUE(VarIsEmpty(q.GetVariable("p1")));
  s.SetNullValue(nvNull);
  // An unset variable reads as Empty or as Null depending on the session. The setting is put back
  // at once because the checks below expect Empty.
  EXPECT_TRUE(VarIsNull(q.GetVariable("p1")));
  s.SetNullValue(nvUnAssigned);

  // The array starts at 1, and the bounds read back must be 1 to 3 too. The null in the middle
  // comes back as Empty without moving its neighbours.
  Variant values = VarArrayCreate({1, 3}, varVariant);
  values[1] = 10;
  values[2] = Null();
  values[3] = 30;
  q.SetVariable("p2", values);
  EXPECT_EQ(q.Variables()->Items(1)->ArrayCount, 3);
  Variant back = q.GetVariable("p2");
  ASSERT_TRUE(VarIsArray(back));
  EXPECT_EQ(VarArrayLowBound(back, 1), 1);
  EXPECT_EQ(VarArrayHighBound(back, 1), 3);
  EXPECT_EQ(back[1].AsInteger(), 10);
  EXPECT_TRUE(VarIsEmpty(back[2]));
  EXPECT_EQ(back[3].AsInteger(), 30);
  q.SetVariable("p2", 5);
  EXPECT_EQ(q.GetVariable("p2").AsInteger(), 5);

  q.DeclareVariable("t", otInteger);
  q.DeclarePLSQLTable("t", 4, 0);
  q.SetVariable("t", VarArrayOf({1, 2}));
  Variant table = q.GetVariable("t");
  // VarArrayOf counts from 0, so a high bound of 1 means the two assigned elements come back, not
  // the four the table was declared with.
  EXPECT_EQ(VarArrayHighBound(table, 1), 1);
  q.SetVariable("t", Null());
  EXPECT_TRUE(VarIsEmpty(q.GetVariable("t")));
}

TEST(Variables, Refusals) {
  TOracleQuery q(nullptr);
  q.DeclareVariable("n", otInteger);
  q.DeclareVariable("c", otCursor);
  q.DeclareVariable("sub", otSubst);
  q.DeclareVariable("t", otString);
  q.DeclarePLSQLTable("t", 2, 10);
  q.DeclareVariable("dt", otDate);
  TComponent notAQuery(nullptr);
  struct {
    std::function<void()> Call;
    const char* Text;
  } cases[] = {
      {[&] { q.DeclareVariable("", otString); }, "You cannot declare a variable with an empty name"},
      {[&] { q.DeclareVariable("x", 2); }, "Unsupported variable type"},
      {[&] { q.SetVariable("nope", 1); }, "Variable :NOPE not declared"},
      {[&] { q.GetVariable("nope"); }, "Unknown variable: :NOPE"},
      {[&] { q.DeleteVariable("nope"); }, "Variable :NOPE not declared"},
      {[&] { q.SetVariable("n", "abc"); }, "Variant conversion error for variable :N"},
      {[&] { q.SetVariable("c", VarArrayOf({1})); }, ":C is a complex variable and cannot be an array"},
      {[&] { q.SetVariable("sub", VarArrayOf({1})); }, ":SUB is a substitution variable and cannot be an array"},
      {[&] { q.SetVariable("t", VarArrayOf({"a", "b", "c"})); }, "Array is larger than PL/SQL Table (3 > 2)"},
      {[&] { q.SetVariable("t", "a"); }, ":T is a PL/SQL Table, assign a variant array to it"},
      {[&] { q.SetVariable("c", "x"); }, "Pass LongInt(Object) to complex variable :C"},
      {[&] { q.SetComplexVariable("n", nullptr); }, ":N is not a complex variable"},
      {[&] { q.SetComplexVariable("c", &notAQuery); }, "Assign TOracleQuery instance to variable :C"},
      {[&] { q.DeclarePLSQLTable("nope", 1, 0); }, "Variable :NOPE not declared"},
      {[&] { q.DeclarePLSQLTable("c", 1, 0); }, "Only PL/SQL Tables of strings, integers, floats and dates supported"},
      {[&] { q.DeclarePLSQLTable("t", 1, 0); }, "You must specify a string size for a PL/SQL Table of strings"},
      {[&] { q.DeclarePLSQLTable("n", 1, 5); }, "You can only specify a string size for a PL/SQL Table of strings"},
      {[&] { q.DeclarePLSQLTable("n", 0, 0); }, "You must specify the size of the PL/SQL Table"},
      {[&] { q.SetVariable("dt", "not a date"); }, "Variant conversion error for variable :DT"},
      {[&] { q.VariableName(9); }, "Variable 9 does not exist"},
  };
  // The cases run in order against the same query, so a refused call must leave it as it was; the
  // count of five after the loop checks that none added or removed a variable.
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.Call), c.Text);
  EXPECT_EQ(q.VariableCount(), 5);
  TOracleQuery target(nullptr);
  q.SetComplexVariable("c", &target);
  // A cursor variable holds the address of the target query as a number, so target has to outlive
  // its use through q.
  EXPECT_EQ(q.GetVariable("c").AsInt64(), Int64(reinterpret_cast<NativeInt>(&target)));
}

TEST(Variables, RowIdText) {
  // With an object number the text has base 64 digits, A for 0: six for the object, three for the
  // file, six for the block and three for the row. Here object and file are 1.
  EXPECT_EQ(Oracle::RowIdText(1, 1, 0, 0), "AAAAABAABAAAAAAAAA");
  // The slash is digit 63, so file 4095 is A// (63 * 64 + 63) and row 65 is ABB (64 + 1).
  EXPECT_EQ(Oracle::RowIdText(64, 4095, 63, 65), "AAAABAA//AAAAA/ABB");
  // Object number 0 selects the older form: block, row and file in hexadecimal, separated by dots,
  // in another order than the arguments.
  EXPECT_EQ(Oracle::RowIdText(0, 3, 0x1A2B, 7), "00001a2b.0007.0003");
}

}  // namespace
