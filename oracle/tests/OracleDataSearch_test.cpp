// Searching a dataset's rows against the bundled client: SearchRecord with
// its options, fetching on the way, Locate and Lookup.
#include "oracle/OracleData.h"

#include "OracleTestEnv.h"

using namespace oratest;

namespace {

// Searches an open dataset for records by value and checks both the answer and where the cursor
// ends up. Names stores five people whose names differ just enough to separate case, wildcard and
// partial matches, and Name tells the current record. SearchRecord takes its options as a bit
// mask, while Locate and Lookup are the standard dataset calls. Further tests cover a table read
// in small portions and a field computed on the client.
class TSearchTest : public TDataSetFixture {
protected:
  void Names() {
    S->ExecSQL("create table people (id number(9), name varchar2(20), hired date, sal number)", false);
    const char* Rows[] = {"1, 'ADAMS', to_date('1981-02-20 10:30', 'yyyy-mm-dd hh24:mi'), 1100.5",
                          "2, 'SCOTT_TIGER', to_date('1981-02-21', 'yyyy-mm-dd'), 3000",
                          "3, 'scott', null, 800", "4, 'SCOTT*', null, 950", "5, null, null, null"};
    for (const char* R : Rows) S->ExecSQL(String("insert into people values (") + R + ")", false);
    S->Commit();
  }
  // Answers the ID, not the NAME, of the current record.
  String Name() { return DS->FieldByName("ID")->AsString(); }
};

TEST_F(TSearchTest, OptionsDecideStartDirectionAndComparison) {
  Names();
  Open("select * from people order by id");
  // Here the star is a wildcard, so SCOTT_TIGER matches first, then the name that really ends in a
  // star. The third call finds nothing more and leaves the cursor on 4.
  EXPECT_TRUE(DS->SearchRecord("NAME", "SCOTT*", 0x88));
  EXPECT_EQ(Name(), "2");
  EXPECT_TRUE(DS->SearchRecord("NAME", "SCOTT*", 0x84));
  EXPECT_EQ(Name(), "4");
  EXPECT_FALSE(DS->SearchRecord("NAME", "SCOTT*", 0x84));
  EXPECT_EQ(Name(), "4");

  // The same value finds different rows under different options: "SCOTT*" taken literally matches
  // only record 4. A partial match must begin at the start of the text, so "AD" finds ADAMS and
  // "DAMS" does not. Null and an empty string both find the record with no name.
  struct {
    Variant Value;
    Integer Options;
    const char* Found;  // the current ID afterwards; "-" when not found
  } Cases[] = {
      {"SCOTT*", 0x08, "4"},       {"SCOTT", 0x28, "3"},  {"AD", 0x108, "1"},   {"DAMS", 0x108, "-"},
      {Null(), 0x08, "5"},         {"", 0x08, "5"},       {"sc?tt*", 0xA8, "2"}, {"SCOTT*", 0x12, "4"},
      {"SCOTT*", 0x90, "4"},       {"ADAMS", 0x10, "1"},
  };
  for (auto& C : Cases) {
    // Puts each case on record 5, so the result does not depend on the case before it.
    DS->Last();
    bool Found = DS->SearchRecord("NAME", C.Value, C.Options);
    EXPECT_EQ(Found, String(C.Found) != "-") << VarToStr(C.Value) << " " << C.Options;
    if (Found) {
      EXPECT_EQ(Name(), C.Found) << VarToStr(C.Value) << " " << C.Options;
    }
  }
  // Backward from the current record; forward from it by default.
  DS->Last();
  EXPECT_TRUE(DS->SearchRecord("NAME", "SCOTT*", 0x82));
  EXPECT_EQ(Name(), "4");
  EXPECT_TRUE(DS->SearchRecord("NAME", "SCOTT*", 0x82));
  EXPECT_EQ(Name(), "2");
  EXPECT_FALSE(DS->SearchRecord("NAME", "SCOTT*", 0x82));
  EXPECT_TRUE(DS->SearchRecord("NAME", "scott", 0));
  EXPECT_EQ(Name(), "3");
  // No move: found, and the cursor stays.
  DS->First();
  EXPECT_TRUE(DS->SearchRecord("NAME", "scott", 0x208));
  EXPECT_EQ(Name(), "1");
  // Several fields with an array of values.
  EXPECT_TRUE(DS->SearchRecord("ID;NAME", VarArrayOf({4, "SCOTT*"}), 0x08));
  EXPECT_EQ(Name(), "4");
  EXPECT_FALSE(DS->SearchRecord("ID;NAME", VarArrayOf({3, "SCOTT*"}), 0x08));
  EXPECT_TRUE(DS->SearchRecord("SAL", 1100.5, 0x08));
  EXPECT_EQ(Name(), "1");
}

TEST_F(TSearchTest, RefusedCallsAndRowIds) {
  Names();
  Open("select * from people order by id");
  for (Integer Options : {0x18, 0x0C, 0x14, 0x03, 0x11, 0x0A})
    EXPECT_EQ(ErrorOf([&] { DS->SearchRecord("NAME", "X", Options); }), "Q.SearchRecord options invalid") << Options;
  // Two fields need an array of two values; a single value is refused.
  EXPECT_EQ(ErrorOf([&] { DS->SearchRecord("NAME;ID", "X", 0x08); }),
            "Q.SearchRecord: number of fields and values do not match");
  EXPECT_EQ(ErrorOf([&] { DS->SearchRecord("NOPE", "X", 0x08); }), "Q: Field 'NOPE' not found");
  // The name is recognised with blanks around it and in lower case, but this select list holds no
  // rowid to compare with.
  EXPECT_EQ(ErrorOf([&] { DS->SearchRecord(" rowid ", "X", 0x08); }),
            "You cannot search a rowid if it is not included in the select list");

  Open("select p.*, p.rowid from people p order by id");
  // From the last record one step back is record 4, whose rowid is then looked for from record 1.
  DS->Last();
  DS->Prior();
  String Wanted = DS->RowId();
  ASSERT_EQ(Wanted.size(), 18u);
  DS->First();
  EXPECT_TRUE(DS->SearchRecord("ROWID", Wanted, 0x08));
  EXPECT_EQ(Name(), "4");
  EXPECT_FALSE(DS->SearchRecord("ROWID", LowerCase(Wanted), 0x08));  // exact case

  // Dates: whole days with srIgnoreTime, else the exact moment.
  DS->First();
  // Standing on record 2 means that finding record 1 proves the search began at the top.
  DS->Next();
  // Record 1 was hired at 10:30 and the value is midnight, so it matches only while the time is
  // ignored.
  EXPECT_TRUE(DS->SearchRecord("HIRED", VarFromDateTime(EncodeDate(1981, 2, 20)), 0x48));
  EXPECT_EQ(Name(), "1");
  EXPECT_FALSE(DS->SearchRecord("HIRED", VarFromDateTime(EncodeDate(1981, 2, 20)), 0x08));
  // The text is read as month, day, year. Record 2 has no time of day, so the exact comparison
  // succeeds.
  EXPECT_TRUE(DS->SearchRecord("HIRED", "2/21/1981", 0x08));
  EXPECT_EQ(Name(), "2");
  // Not active.
  DS->Close();
  EXPECT_NE(ErrorOf([&] { DS->SearchRecord("NAME", "X", 0x08); }), "(no error)");
}

TEST_F(TSearchTest, SearchingFetchesFurtherRows) {
  S->ExecSQL("create table r (id number(9), name varchar2(20))", false);
  InsertEach(S.get(), "insert into r values (:n, 'ROW' || lpad(:n, 4, '0'))", 1000);
  S->Commit();
  // A small read buffer, with QueryAllRecords off, leaves most of the 1000 rows unread after
  // opening.
  DS->SetReadBuffer(25);
  DS->QueryAllRecords = false;
  Open("select * from r order by id");
  EXPECT_LT(DS->Records()->Count(), 100);
  EXPECT_TRUE(DS->SearchRecord("NAME", "ROW0900", 0x88));
  EXPECT_EQ(DS->RecNo(), 900);
  // Fetching stops once the match is found instead of running to the end.
  EXPECT_LT(DS->Records()->Count(), 1000);
  // From the end: every row first.
  EXPECT_TRUE(DS->SearchRecord("NAME", "ROW09*", 0x90));
  EXPECT_EQ(DS->Records()->Count(), 1000);
  // ROW1000 does not fit the pattern, so the last match is ROW0999.
  EXPECT_EQ(DS->RecNo(), 999);

  Open("select * from r order by id");
  EXPECT_TRUE(DS->Locate("NAME", "row01", TLocateOptions{loCaseInsensitive, loPartialKey}));
  // The first name beginning with ROW01 is ROW0100; ROW0010 begins with ROW00.
  EXPECT_EQ(DS->RecNo(), 100);
  EXPECT_FALSE(DS->Locate("NAME", "row01", TLocateOptions{loPartialKey}));
  DS->First();
  EXPECT_EQ(VarToStr(DS->Lookup("ID", 3, "NAME")), "ROW0003");
  // Lookup reads from another record without moving the cursor. It answers null when nothing
  // matches and an array when several result fields are asked for.
  EXPECT_EQ(DS->RecNo(), 1);
  EXPECT_TRUE(VarIsNull(DS->Lookup("ID", 5000, "NAME")));
  Variant Both = DS->Lookup("ID", 3, "NAME;ID");
  ASSERT_TRUE(VarIsArray(Both));
  EXPECT_EQ(VarToStr(Both[0]), "ROW0003");
  EXPECT_EQ(Integer(Both[1]), 3);
  EXPECT_EQ(DS->RecNo(), 1);
}

TEST_F(TSearchTest, CalculatedFieldsAreComputedForTheRecordUnderTest) {
  Names();
  auto* Id = new TIntegerField(DS.get());
  Id->SetFieldName("ID");
  Id->SetDataSet(DS.get());
  auto* Label = new TStringField(DS.get());
  Label->SetFieldName("LABEL");
  Label->SetSize(10);
  Label->SetFieldKind(fkCalculated);
  Label->SetDataSet(DS.get());
  // The label is built from whatever Id holds at that moment, so it is right only if the fields
  // show the record being computed.
  DS->OnCalcFields = [&](TDataSet*) { Label->SetAsString("#" + Id->AsString()); };
  Open("select id from people order by id");
  // One calculated field in the list is enough for true.
  EXPECT_TRUE(DS->IsCalculatedField("ID;LABEL"));
  EXPECT_FALSE(DS->IsCalculatedField("ID"));
  EXPECT_TRUE(DS->SearchRecord("LABEL", "#4", 0x08));
  EXPECT_EQ(Id->AsInteger(), 4);
  DS->First();
  EXPECT_EQ(VarToStr(DS->Lookup("ID", 3, "LABEL")), "#3");
  // After a lookup that had to compute the label of record 3, both fields show record 1 again.
  EXPECT_EQ(Id->AsInteger(), 1);
  EXPECT_EQ(Label->AsString(), "#1");
}

}  // namespace
