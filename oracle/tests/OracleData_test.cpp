// The Oracle dataset as a component: defaults, obsolete properties, form
// descriptions, and the SQL text helpers.
#include "oracle/OracleData.h"

#include "platform/Streaming.h"

#include <gtest/gtest.h>

#include "OracleTestEnv.h"

using oratest::ErrorOf;

namespace {

// Pins the state of a dataset that has no owner, session or SQL, so that a changed default shows
// up here before it alters datasets that rely on it.
TEST(OracleDataSet, NewDataSetDefaults) {
  TOracleDataSet DS(nullptr);
  EXPECT_EQ(DS.LockingMode, lmCheckImmediate);
  EXPECT_TRUE(DS.QueryAllRecords);
  EXPECT_FALSE(DS.CountAllRecords);
  EXPECT_TRUE(DS.CommitOnPost);
  EXPECT_EQ(DS.ReadBuffer(), 25);
  EXPECT_TRUE(DS.RefreshOptions.Empty());
  // With no refresh options set, the old property reads as rmObsolete and not as one of the real
  // modes.
  EXPECT_EQ(DS.RefreshMode(), rmObsolete);
  EXPECT_EQ(DS.SequenceField()->ApplyMoment, amOnPost);
  EXPECT_TRUE(DS.QBEDefinition()->SaveQBEValues);
  EXPECT_TRUE(DS.QBEDefinition()->AllowFileWildCards);
  EXPECT_TRUE(DS.Optimize());
  EXPECT_TRUE(DS.AutoCalcFields());
  EXPECT_FALSE(DS.CachedUpdates);
  EXPECT_FALSE(DS.QBEMode());
  EXPECT_EQ(DS.Session(), nullptr);
  EXPECT_EQ(DS.Master(), nullptr);
  EXPECT_FALSE(DS.Active());
  // The sub-queries share the dataset's serial number family: every one is new.
  TOracleDataSet Other(nullptr);
  EXPECT_NE(DS.InstanceNumber(), Other.InstanceNumber());
}

// Direct assignment raises, while the same property is still accepted from a form description, as
// the next test shows. Keep the two routes apart when changing the setter.
TEST(OracleDataSet, RefreshModeIsRefusedAtRunTime) {
  TOracleDataSet DS(nullptr);
  EXPECT_EQ(ErrorOf([&] { DS.SetRefreshMode(rmAfterInsert); }), "RefreshMode is obsolete, use RefreshOptions instead");
  // The refused call must not leave a half-made conversion behind in RefreshOptions.
  EXPECT_TRUE(DS.RefreshOptions.Empty());
}

TEST(OracleDataSet, OldFormDescriptionsTurnRefreshModeIntoOptions) {
  // The old modes are cumulative: rmAfterUpdate also covers inserts, so it becomes two options,
  // rmAfterInsert becomes one and rmNever gives the empty set.
  struct {
    const char* Mode;
    TRefreshOptions Expected;
  } Cases[] = {
      {"rmAfterUpdate", {roAfterInsert, roAfterUpdate}},
      {"rmAfterInsert", {roAfterInsert}},
      {"rmNever", {}},
  };
  for (auto& C : Cases) {
    TDataModule Module(nullptr);
    // RefreshMode is the only property in the text, so whatever RefreshOptions holds afterwards
    // can only come from the conversion.
    StringToComponent(String("object Data: TDataModule\r\n"
                             "  object DS: TOracleDataSet\r\n"
                             "    RefreshMode = ") +
                          C.Mode +
                          "\r\n"
                          "  end\r\n"
                          "end\r\n",
                      &Module);
    auto* DS = dynamic_cast<TOracleDataSet*>(Module.FindComponent("DS"));
    ASSERT_NE(DS, nullptr);
    EXPECT_EQ(DS->RefreshOptions, C.Expected) << C.Mode;
  }
}

TEST(OracleDataSet, StoredOpenOnAnUnconnectedSessionLoadsClosed) {
  TDataModule Module(nullptr);
  // Session1 is described after the dataset that refers to it, so the reference can be resolved
  // only once the later object exists. Active = True also comes before that object, and opening
  // must therefore not be tried while the line is being read.
  EXPECT_NO_THROW(StringToComponent("object Data: TDataModule\r\n"
                                    "  object DS: TOracleDataSet\r\n"
                                    "    SQL.Strings = (\r\n"
                                    "      'select * from dual')\r\n"
                                    "    ReadBuffer = 10\r\n"
                                    "    SequenceField.Field = 'ID'\r\n"
                                    "    SequenceField.ApplyMoment = amOnNewRecord\r\n"
                                    "    QBEDefinition.SaveQBEValues = False\r\n"
                                    "    LockingMode = lmLockDelayed\r\n"
                                    "    Session = Session1\r\n"
                                    "    Active = True\r\n"
                                    "  end\r\n"
                                    "  object Session1: TOracleSession\r\n"
                                    "  end\r\n"
                                    "end\r\n",
                                    &Module));
  auto* DS = dynamic_cast<TOracleDataSet*>(Module.FindComponent("DS"));
  ASSERT_NE(DS, nullptr);
  // The stored Active is dropped without an exception because Session1 has no connection; the
  // properties checked below must still have loaded in full.
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(DS->Session(), Module.FindComponent("Session1"));
  // Text() ends each line with CR LF, the last one included, so a single stored line comes back
  // with a break that the description does not show.
  EXPECT_EQ(DS->SQL()->Text(), "select * from dual\r\n");
  EXPECT_EQ(DS->ReadBuffer(), 10);
  EXPECT_EQ(DS->SequenceField()->Field, "ID");
  EXPECT_EQ(DS->SequenceField()->ApplyMoment, amOnNewRecord);
  EXPECT_FALSE(DS->QBEDefinition()->SaveQBEValues);
  EXPECT_EQ(DS->LockingMode, lmLockDelayed);
}

TEST(OracleDataSet, WritesItsDescriptionAndReadsItBack) {
  TDataModule Module(nullptr);
  Module.SetName("Data");
  // Module is passed as the owner, which makes the dataset part of the module's description and is
  // why the test does not delete it.
  auto* DS = new TOracleDataSet(&Module);
  DS->SetName("DS");
  DS->SQL()->SetText("select 1 from dual");
  DS->CountAllRecords = true;
  DS->RefreshOptions = {roAfterUpdate};
  DS->SequenceField()->Sequence = "S1";
  String Text = ComponentToString(&Module);
  // The obsolete properties are never written.
  EXPECT_EQ(Text.find("RefreshMode"), String::npos) << Text;
  // This is a plain substring search, so it would also match a dotted property name ending in
  // EnforceConstraints. It holds as long as this dataset's dictionary option is left alone.
  EXPECT_EQ(Text.find("EnforceConstraints ="), String::npos) << Text;
  TDataModule Copy(nullptr);
  StringToComponent(Text, &Copy);
  auto* DS2 = dynamic_cast<TOracleDataSet*>(Copy.FindComponent("DS"));
  ASSERT_NE(DS2, nullptr);
  EXPECT_TRUE(DS2->CountAllRecords);
  EXPECT_EQ(DS2->RefreshOptions, TRefreshOptions{roAfterUpdate});
  EXPECT_EQ(DS2->SequenceField()->Sequence, "S1");
  EXPECT_EQ(DS2->SQL()->Text(), "select 1 from dual\r\n");
}

// There is one stored value behind both names. The test writes through the dataset and reads the
// dictionary, then does the reverse, so a second copy kept in the dataset would fail one of the
// two checks.
TEST(OracleDataSet, EnforceConstraintsIsTheDictionarysOption) {
  TOracleDataSet DS(nullptr);
  DS.SetEnforceConstraints(true);
  EXPECT_TRUE(DS.OracleDictionary()->EnforceConstraints);
  DS.OracleDictionary()->EnforceConstraints = false;
  EXPECT_FALSE(DS.EnforceConstraints());
}

TEST(OracleDataSet, VariablesForwardToTheInternalQuery) {
  TOracleDataSet DS(nullptr);
  // Names are declared without a colon and matched without regard to case, but reported in upper
  // case with a colon: start_date is listed as :START_DATE.
  DS.DeclareVariable("start_date", otString);
  DS.SetVariable("START_DATE", "01-jan-2026");
  EXPECT_EQ(DS.VariableCount(), 1);
  EXPECT_EQ(DS.VariableName(0), ":START_DATE");
  EXPECT_EQ(DS.VariableType(0), otString);
  EXPECT_EQ(DS.VariableIndex("start_date"), 0);
  EXPECT_EQ(DS.GetVariable("start_date").AsString(), "01-jan-2026");
  // An index past the end raises, whereas looking up an unknown name, as in the last check,
  // returns -1.
  EXPECT_EQ(ErrorOf([&] { DS.VariableName(3); }), "Variable 3 does not exist");
  DS.DeleteVariables();
  EXPECT_EQ(DS.VariableCount(), 0);
  EXPECT_EQ(DS.VariableIndex("start_date"), -1);
}

TEST(OracleDataSet, CircularMastersAreRefused) {
  TOracleDataSet A(nullptr), B(nullptr);
  // This link is legal by itself; only the opposite one below closes the loop from A through B
  // back to A.
  B.SetMaster(&A);
  EXPECT_EQ(ErrorOf([&] { A.SetMaster(&B); }), "Circular master/detail dependency not allowed");
  // The check must come before the assignment, so that a refused master leaves the old value, here
  // null, in place.
  EXPECT_EQ(A.Master(), nullptr);
}

TEST(OracleDataSet, QBEFieldSettingsTravelInTheFormDescription) {
  TDataModule Module(nullptr);
  Module.SetName("Data");
  auto* DS = new TOracleDataSet(&Module);
  DS->SetName("DS");
  String Plain = ComponentToString(&Module);
  // An empty list of field settings is left out of the description altogether.
  EXPECT_EQ(Plain.find("QBEFieldDefs"), String::npos) << Plain;
  auto* Def = DS->QBEDefinition()->FieldDefs()->AddItem<TQBEFieldDef>();
  Def->FieldName = "ENAME";
  Def->Queryable = false;
  Def->WholeDay = true;
  String Text = ComponentToString(&Module);
  ASSERT_NE(Text.find("QBEDefinition.QBEFieldDefs = {"), String::npos) << Text;
  TDataModule Copy(nullptr);
  StringToComponent(Text, &Copy);
  auto* DS2 = dynamic_cast<TOracleDataSet*>(Copy.FindComponent("DS"));
  ASSERT_NE(DS2, nullptr);
  // The lookup ignores case: the setting was stored as ENAME.
  TQBEFieldDef* Read = DS2->QBEDefinition()->FindFieldDef("ename");
  ASSERT_NE(Read, nullptr);
  EXPECT_FALSE(Read->Queryable);
  // PartialMatch was never set on the original, so this shows that an untouched flag also survives
  // the trip.
  EXPECT_FALSE(Read->PartialMatch);
  EXPECT_TRUE(Read->WholeDay);

  // An older stream has no whole-day flag; a newer one is refused.
  auto Load = [](const char* Hex) {
    TDataModule M(nullptr);
    StringToComponent(String("object Data: TDataModule\r\n  object DS: TOracleDataSet\r\n"
                             "    QBEDefinition.QBEFieldDefs = {") +
                          Hex + "}\r\n  end\r\nend\r\n",
                      &M);
    TQBEFieldDef* D = static_cast<TOracleDataSet*>(M.FindComponent("DS"))->QBEDefinition()->FindFieldDef("ENAME");
    return D ? String(D->Queryable ? "Q" : "-") + (D->PartialMatch ? "P" : "-") + (D->IgnoreCase ? "I" : "-") +
                   (D->WholeDay ? "W" : "-")
             : String("none");
  };
  EXPECT_EQ(Load("010000000100000005000000454E414D45010100"), "QP--");
  EXPECT_NE(ErrorOf([&] { Load("030000000000000000"); }).find("Invalid version of QBEDefinition"), String::npos);
}

TEST(OracleSQL, StripSQLComments) {
  struct {
    const char* SQL;
    const char* Expected;
  } Cases[] = {
      {"select * /* all */ from t", "select *  from t"},
      {"select a -- first\r\nfrom t", "select a from t"},
      {"select a -- first\nfrom t", "select a from t"},
      {"select * from t where name like '%--%'", "select * from t where name like '%--%'"},
      {"select '/*' a, \"x--y\" from t /* c */", "select '/*' a, \"x--y\" from t"},
      {"  /* only */  ", ""},
  };
  for (auto& C : Cases) EXPECT_EQ(OracleSQL::StripSQLComments(C.SQL), C.Expected) << C.SQL;
}

TEST(OracleSQL, SplitWhereClause) {
  // Keyword is filled in even when there is no condition, telling the caller which word a new
  // condition needs. After a group by that word is having, and the group by stays in Head; order
  // by and for update go to Tail. A where inside parentheses or a quoted string does not split the
  // statement.
  struct {
    const char* SQL;
    const char* Head;
    const char* Keyword;
    const char* Condition;
    const char* Tail;
  } Cases[] = {
      {"select * from t where a = 1 order by b", "select * from t", "where", "a = 1", "order by b"},
      {"select * from t", "select * from t", "where", "", ""},
      {"select * from t for update", "select * from t", "where", "", "for update"},
      {"select d, count(*) from t group by d order by 1", "select d, count(*) from t group by d", "having", "",
       "order by 1"},
      {"select * from t where x in (select y from u where z = 1) and w = 'where'",
       "select * from t", "where", "x in (select y from u where z = 1) and w = 'where'", ""},
  };
  for (auto& C : Cases) {
    String Head, Keyword, Condition, Tail;
    OracleSQL::SplitWhereClause(C.SQL, Head, Keyword, Condition, Tail);
    EXPECT_EQ(Head, C.Head) << C.SQL;
    EXPECT_EQ(Keyword, C.Keyword) << C.SQL;
    EXPECT_EQ(Condition, C.Condition) << C.SQL;
    EXPECT_EQ(Tail, C.Tail) << C.SQL;
  }
  // Positions count from 1: "select a" is 8 characters and CR LF 2 more, so the word starts at 11.
  // The line break counts as a word boundary.
  EXPECT_EQ(OracleSQL::FindSQLWord("where", "select a\r\nwhere b"), 11);
  // Zero means not found; the "where" inside "nowhere" is not a whole word.
  EXPECT_EQ(OracleSQL::FindSQLWord("where", "select nowhere"), 0);
}

TEST(OracleDataSet, UpdatingTableComesFromTheFirstFrom) {
  // The name is given in upper case without its quotes, so scott."Emp" becomes SCOTT.EMP. When a
  // subquery follows the first from, the table is taken from inside it, and a text without any
  // from gives an empty name.
  struct {
    const char* SQL;
    const char* Table;
  } Cases[] = {
      {"select a.*, a.rowid from uddsql a", "UDDSQL"},
      {"select * from scott.\"Emp\" e where 1 = 1", "SCOTT.EMP"},
      {"select * from (select * from dept) d", "DEPT"},
      {"select 1 from dual -- from elsewhere", "DUAL"},
      {"begin null; end;", ""},
  };
  for (auto& C : Cases) {
    TOracleDataSet DS(nullptr);
    DS.SQL()->SetText(C.SQL);
    EXPECT_EQ(DS.GetUpdatingTable(), C.Table) << C.SQL;
  }
  TOracleDataSet DS(nullptr);
  DS.SQL()->SetText("select * from emp");
  // A name set by hand wins over the one found in the SQL and is returned as typed, not in upper
  // case.
  DS.SetUpdatingTable("dept");
  EXPECT_EQ(DS.GetUpdatingTable(), "dept");
}

}  // namespace
