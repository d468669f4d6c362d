/*
 * Tests sessions of the Oracle client layer: logon and logoff, transactions, options, character
 * sets, error texts and the choice between the OCI8 and OCI7 call sets. The database fixtures give
 * each test a fresh database of the bundled client, while TOCI7 loads a stub library. To see or
 * steer client calls, tests replace function pointers in the global OCI table with lambdas. A
 * lambda can become such a pointer only if it captures nothing, so recorded calls go to static
 * variables, which are cleared before use.
 */
#include "oracle/Oracle.h"

#include "OracleTestEnv.h"
#include "platform/tests/TestDataSet.h"

#include <chrono>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <future>
#include <vector>

using namespace oratest;

namespace {

// The bundled client runs the OCI8 call set; the OCI7 paths run against the
// stub client further down.
class TSession : public TDatabaseTest {
protected:
  std::unique_ptr<TOracleSession> Open(const String& Logon = "scott/tiger@db") { return Connect(Logon); }
  // Gives the first column of the first row, or -1 when there is no row, so an empty table (0)
  // differs from an empty result. A new query each time means no earlier rows are seen.
  static Integer Count(TOracleSession* S, const String& SQL) {
    TOracleQuery q(nullptr);
    q.SetSession(S);
    q.SQL()->SetText(SQL);
    q.Execute();
    return q.Eof() ? -1 : q.FieldAsInteger(0);
  }
};

TEST_F(TSession, CombinedLogonTextFillsTheThreeProperties) {
  auto s = Open();
  EXPECT_TRUE(s->Connected());
  EXPECT_TRUE(s->OCI8Mode());
  EXPECT_EQ(s->LogonUsername(), "scott");
  EXPECT_EQ(s->LogonPassword(), "tiger");
  EXPECT_EQ(s->LogonDatabase(), "db");
  s->ExecSQL("create table t (n number)", false);
  EXPECT_EQ(Count(s.get(), "select count(*) from t"), 0);
}

TEST_F(TSession, SeparatePropertiesAreNotSplitAgain) {
  // The fixture's database has only scott and hr, so pat is created in the same directory, the one
  // the alias db names. The password holds an @, the mark that would start the database part if
  // the text were split.
  String command = String(LITEOCI_SQL) + " --create " + DatabaseDir + " pat/p@ss";
  ASSERT_EQ(std::system(command.c_str()), 0);
  TOracleSession s(nullptr);
  s.SetLogonUsername("pat");
  s.SetLogonPassword("p@ss");
  s.SetLogonDatabase("db");
  s.SetConnected(true);
  EXPECT_TRUE(s.Connected());
  EXPECT_EQ(s.LogonPassword(), "p@ss");
  EXPECT_EQ(s.LogonDatabase(), "db");
}

TEST_F(TSession, WrongPasswordRaisesServerError) {
  TOracleSession s(nullptr);
  s.SetLogonUsername("scott/lion@db");
  try {
    s.LogOn();
    FAIL() << "logged on with a wrong password";
  } catch (const EOracleError& e) {
    // The server's number must arrive unchanged in ErrorCode, since callers tell errors apart by
    // it.
    EXPECT_EQ(e.ErrorCode, 1017);
    EXPECT_NE(e.Message().find("invalid username/password"), String::npos) << e.Message();
  }
  EXPECT_FALSE(s.Connected());
  // A later good logon works on the same session.
  s.SetLogonPassword("tiger");
  // Only the password was replaced, so the failed attempt must have left scott and db usable as
  // separate values.
  s.LogOn();
  EXPECT_TRUE(s.Connected());
}

TEST_F(TSession, ConnectionSettersRefuseWhileConnected) {
  auto s = Open();
  struct {
    std::function<void()> Set;
    const char* Text;
  } cases[] = {
      {[&] { s->SetThreadSafe(true); }, "Cannot change ThreadSafe property when connected"},
      {[&] { s->Preferences()->SetUseOCI7(true); }, "Cannot change UseOCI7 property when session is connected"},
      {[&] { s->Preferences()->SetConvertCRLF(false); },
       "Cannot change ConvertCRLF property when session is connected"},
  };
  // ADD_FAILURE records a failure and goes on, where FAIL would leave the test and skip the
  // remaining cases.
  for (auto& c : cases) {
    try {
      c.Set();
      ADD_FAILURE() << c.Text;
    } catch (const EOracleError&) {
      ADD_FAILURE() << "not a server error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Text);
    }
  }
  // A refused setter must raise before it stores anything, so the old values are still there.
  EXPECT_FALSE(s->ThreadSafe());
  EXPECT_FALSE(s->Preferences()->UseOCI7());
  // The logon values may change; they count from the next logon.
  s->SetLogonPassword("other");
  EXPECT_TRUE(s->Connected());
}

TEST_F(TSession, TransactionsAsSeenFromASecondSession) {
  auto a = Open();
  auto b = Connect("scott/tiger@db");
  a->ExecSQL("create table t (n number)", false);
  a->ExecSQL("insert into t values (1)", false);
  // The result is 0 and not an error: the new table is already visible to the second session, the
  // uncommitted row is not.
  EXPECT_EQ(Count(b.get(), "select count(*) from t"), 0);
  a->Commit();
  EXPECT_EQ(Count(b.get(), "select count(*) from t"), 1);
  a->ExecSQL("insert into t values (2)", false);
  a->Savepoint("sp");
  a->ExecSQL("insert into t values (3)", false);
  // Undoes only the 3. The 2 was inserted before the savepoint and is committed next, so the sum
  // becomes 1 + 2 = 3.
  a->RollbackToSavepoint("sp");
  a->Commit();
  EXPECT_EQ(Count(b.get(), "select sum(n) from t"), 3);
  a->ExecSQL("insert into t values (4)", false);
  a->Rollback();
  // Read through the session that rolled back, which would see its own uncommitted row: 3 shows
  // the 4 is gone, 7 would show it kept.
  EXPECT_EQ(Count(a.get(), "select sum(n) from t"), 3);
  // Uncommitted work is rolled back on logoff when asked.
  a->ExecSQL("insert into t values (5)", false);
  a->SetRollbackOnDisconnect(true);
  a->LogOff();
  // The sum would be 8 if logging off had committed the 5.
  EXPECT_EQ(Count(b.get(), "select sum(n) from t"), 3);
}

TEST_F(TSession, OptionsReachTheServerAtLogon) {
  static std::vector<String> Sent;
  Sent.clear();
  TOracleSession s(nullptr);
  s.SetLogonUsername("scott/tiger@db");
  s.SetIsolationLevel(ilSerializable);
  EXPECT_EQ(s.IsolationLevel(), ilSerializable);
  // The client is loaded first, so that the pointer saved on the next line is the client's own and
  // the replacement below stays in place for the logon.
  InitOCI();
  auto prepare = OCI.OCIStmtPrepare;
  static decltype(OCI.OCIStmtPrepare) RealPrepare = prepare;
  OCI.OCIStmtPrepare = [](OCIStmt* st, OCIError* e, const OraText* text, ub4 len, ub4 lang, ub4 mode) {
    Sent.emplace_back(reinterpret_cast<const char*>(text), len);
    return RealPrepare(st, e, text, len, lang, mode);
  };
  // The isolation level was set before there was a connection and is sent during this call. The
  // optimizer goal below is set while connected and goes out at once; stUnchanged sends nothing,
  // which leaves exactly two statements.
  s.LogOn();
  s.SetOptimizerGoal(ogFirstRows);
  s.SetSQLTrace(stUnchanged);
  OCI.OCIStmtPrepare = prepare;
  EXPECT_EQ(Sent, (std::vector<String>{"ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE\n",
                                       "ALTER SESSION SET OPTIMIZER_GOAL = FIRST_ROWS\n"}));
}

TEST_F(TSession, PasswordChange) {
  auto s = Open();
  s->ChangePassword("lion");
  EXPECT_EQ(s->LogonPassword(), "lion");
  // Logging on again works only if ChangePassword also updated the stored password; with the old
  // one the server would refuse.
  s->LogOff();
  s->SetConnected(true);
  EXPECT_TRUE(s->Connected());
}

TEST_F(TSession, ErrorMessageWithoutTheOCI7Call) {
  TOracleSession s(nullptr);
  s.SetLogonUsername("scott/lion@db");
  String raised;
  try {
    s.LogOn();
  } catch (const EOracleError& e) {
    raised = e.Message();
  }
  ASSERT_FALSE(raised.empty());
  EXPECT_EQ(s.ErrorMessage(1017), raised);
  auto oerhms = OCI.oerhms;
  // Without this entry the text for 1017 must still equal the one raised at logon. 942 has not
  // occurred in this session, so only the code remains, padded to five digits.
  OCI.oerhms = nullptr;
  String fallback = s.ErrorMessage(1017);
  String unknown = s.ErrorMessage(942);
  OCI.oerhms = oerhms;
  EXPECT_EQ(fallback, raised);
  EXPECT_EQ(unknown, "ORA-00942");
}

TEST_F(TSession, CharacterWidthAndDateText) {
  TOracleSession s(nullptr);
  s.SetBytesPerCharacter(bcAutoDetect);
  EXPECT_EQ(s.BytesPerChar(), 1);
  s.SetLogonUsername("scott/tiger@db");
  s.LogOn();
  EXPECT_EQ(s.BytesPerChar(), 1) << "cached until logoff";
  s.SetBytesPerCharacter(bc2Bytes);
  EXPECT_EQ(s.MaxVarcharSize(), 2000);
  s.LogOff();
  s.SetBytesPerCharacter(bc3Bytes);
  EXPECT_EQ(s.BytesPerChar(), 3);
}

// The program's text is Windows-1252: it asks the client for that character set whatever NLS_LANG
// names, keeping its language and territory, so its text is stored and fetched a byte a character.
TEST_F(TSession, ProgramTextStaysWindows1252WhateverNlsLangNames) {
  // The part after the dot is replaced, or added when there is no dot. An empty value gets a
  // default language and territory, and a missing language stays missing, as in _GERMANY.
  const struct {
    const char* NlsLang;
    const char* Asked;
  } cases[] = {{"", "AMERICAN_AMERICA.WE8MSWIN1252"},
               {"GERMAN_GERMANY.AL32UTF8", "GERMAN_GERMANY.WE8MSWIN1252"},
               {"FRENCH_FRANCE", "FRENCH_FRANCE.WE8MSWIN1252"},
               {"_GERMANY.UTF8", "_GERMANY.WE8MSWIN1252"}};
  for (const auto& c : cases) EXPECT_EQ(ProgramNlsLang(c.NlsLang), c.Asked) << c.NlsLang;

  // The fixture does not restore NLS_LANG, and logging on changes it in this process, so the guard
  // keeps the change from reaching later tests.
  TEnvGuard lang("NLS_LANG");
  setenv("NLS_LANG", "AMERICAN_AMERICA.AL32UTF8", 1);
  auto s = Open();
  EXPECT_EQ(GetEnvironmentVariable("NLS_LANG"), "AMERICAN_AMERICA.WE8MSWIN1252");
  // Five bytes are just enough at one byte a character. In UTF-8 the same texts need more: Grüße
  // takes 7 bytes.
  s->ExecSQL("create table t (s varchar2(5))", false);
  TOracleQuery q(nullptr);
  q.SetSession(s.get());
  q.SQL()->SetText("insert into t values (:s)");
  q.DeclareVariable("s", otString);
  // The literal is split because e is a hexadecimal digit and would otherwise be read as part of
  // the \xDF escape.
  q.SetVariable("s", String("Gr\xFC\xDF" "e"));
  q.Execute();
  s->ExecSQL("insert into t values ('\xC6r\xF8 \x80')", false);
  // The command-line client below reads the table from a process of its own, so the rows must be
  // committed.
  s->Commit();
  TOracleQuery r(nullptr);
  r.SetSession(s.get());
  r.SQL()->SetText("select s, length(s), lengthb(s), upper(s) from t order by s");
  r.Execute();
  std::vector<String> rows;
  for (; !r.Eof(); r.Next())
    rows.push_back(r.FieldAsString(0) + "|" + r.FieldAsString(1) + "|" + r.FieldAsString(2) + "|" + r.FieldAsString(3));
  // length and lengthb agree at 5, which shows one byte a character. upper changes \xFC to \xDC
  // and \xF8 to \xD8 and leaves \xDF and \x80 alone.
  EXPECT_EQ(rows, (std::vector<String>{"Gr\xFC\xDF" "e|5|5|GR\xDC\xDF" "E", "\xC6r\xF8 \x80|5|5|\xC6R\xD8 \x80"}));
  // A client of UTF-8 reads the same characters, and what it stores the program reads in its own.
  String command = "printf \"insert into t values ('Zoë €');\\ncommit;\\nselect s from t order by s;\\n\" | "
                   "NLS_LANG=AMERICAN_AMERICA.AL32UTF8 " + String(LITEOCI_SQL) + " scott/tiger@" + DatabaseDir;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, p);
  pclose(p);
  EXPECT_EQ(String(buf, n), "S\nGrüße\nZoë €\nÆrø €\n");
  TOracleQuery z(nullptr);
  z.SetSession(s.get());
  z.SQL()->SetText("select s, length(s) from t where s like 'Zo%'");
  z.Execute();
  ASSERT_FALSE(z.Eof());
  EXPECT_EQ(z.FieldAsString(0), "Zo\xEB \x80");
  // Length counts the bytes of the fetched text and the server counts characters, so they are
  // equal only when each character came back as one byte.
  EXPECT_EQ(Length(z.FieldAsString(0)), z.FieldAsInteger(1));
}

// An ODBC alias runs the OCI7 call set; a server older than Oracle8 turns
// the OCI8 connection into an OCI7 one until logoff.
TEST_F(TSession, OlderCallSetByAliasAndByServer) {
  static std::vector<String> Calls;
  Calls.clear();
  InitOCI();
  // The whole table is copied, so one assignment at the end puts back all the entries replaced
  // here.
  TOCIEntryPoints saved = OCI;
  OCI.olog = [](Lda_Def*, ub1*, OraText*, sword, OraText*, sword, OraText* conn, sword connl, ub4) {
    Calls.push_back("olog " + String(reinterpret_cast<char*>(conn), size_t(connl)));
    return 0;
  };
  OCI.ologof = [](Lda_Def*) {
    Calls.push_back("ologof");
    return 0;
  };
  {
    TOracleSession s(nullptr);
    s.SetLogonUsername("scott/tiger@ODBC:source");
    s.LogOn();
    EXPECT_TRUE(s.Connected());
    EXPECT_FALSE(s.OCI8Mode());
    s.LogOff();
  }
  EXPECT_EQ(Calls, (std::vector<String>{"olog ODBC:source", "ologof"}));
  Calls.clear();
  // Only the version text is made up; the logon itself still runs through the bundled client.
  OCI.OCIServerVersion = [](dvoid*, OCIError*, OraText* buf, ub4 size, ub1) {
    snprintf(reinterpret_cast<char*>(buf), size, "Oracle7 Server Release 7.3.4.0.0 - Production");
    return sword(OCI_SUCCESS);
  };
  OCI.OCISvcCtxToLda = [](OCISvcCtx*, OCIError*, Lda_Def*) {
    Calls.push_back("to lda");
    return sword(OCI_SUCCESS);
  };
  OCI.OCILdaToSvcCtx = [](OCISvcCtx**, OCIError*, Lda_Def*) {
    Calls.push_back("to svc");
    return sword(OCI_SUCCESS);
  };
  {
    // The session lives in its own block so that it is destroyed while the replaced entries are
    // still in place. It turns to the older calls at logon and back at logoff, one conversion each
    // way.
    auto s = Open();
    EXPECT_FALSE(s->OCI8Mode());
    s->LogOff();
    EXPECT_TRUE(s->OCI8Mode());
  }
  OCI = saved;
  EXPECT_EQ(Calls, (std::vector<String>{"to lda", "to svc"}));
}

// Uses the fixture with no client library to be found, so the logon must fail while loading. The
// alias is in lower case here and still selects the old client.
TEST_F(TLoaderTest, ODBCAliasWithoutOCA60LoadsTheOldClient) {
  TOracleSession s(nullptr);
  s.SetLogonUsername("scott/tiger@odbc:source");
  try {
    s.LogOn();
    FAIL();
  } catch (const EOracleError&) {
    FAIL() << "a loading failure is not a server error";
  } catch (const Exception& e) {
    // rfind from position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(e.Message().rfind("Initialization error\r\nCould not load \"ora73.dll\"", 0), 0u) << e.Message();
  }
  EXPECT_FALSE(s.Connected());
}

TEST_F(TSession, LogOffClosesAttachedDataSetsAndReactivationReopens) {
  auto s = Open();
  TTestDataSet a, b;
  for (TTestDataSet* d : {&a, &b}) {
    d->AddFieldDef("N", ftInteger);
    d->AddRow({1});
    s->Dependants(sdDataSets)->Add(d);
  }
  a.Open();
  // Nothing has been closed by a logoff yet, so this must leave a open and must not open b, which
  // was never active.
  s->ReactivateDataSets();
  EXPECT_TRUE(a.Active());
  EXPECT_FALSE(b.Active());
  b.Open();
  s->LogOff();
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(b.Active());
  // a and b are declared after s and are destroyed before it, so the session must not keep
  // pointers to them.
  s->Dependants(sdDataSets)->Clear();
}

using TSessionLifetime = TDatabaseTest;

TEST_F(TSessionLifetime, LogOffFreesHandlesInOrder) {
  {
    auto s = Connect();
    static std::vector<ub4> Freed;
    static decltype(OCI.OCIHandleFree) Real = OCI.OCIHandleFree;
    auto saved = OCI.OCIHandleFree;
    OCI.OCIHandleFree = [](dvoid* h, ub4 type) {
      Freed.push_back(type);
      return Real(h, type);
    };
    TOracleQuery q(nullptr);
    q.SetSession(s.get());
    s->ExecSQL("create table t (n number)", false);
    q.SQL()->SetText("select count(*) from t");
    q.Execute();
    // Drops what was freed while the statements ran, so that the list holds the logoff alone.
    Freed.clear();
    s->LogOff();
    OCI.OCIHandleFree = saved;
    // The queries' handles first (the internal one too), then the session's: server, service context,
    // both error handles, user session, environment.
    EXPECT_EQ(Freed, (std::vector<ub4>{2, 2, 4, 2, 2, 4, 8, 3, 2, 2, 9, 1}));
    EXPECT_TRUE(q.Eof());
  }
}

TEST_F(TSessionLifetime, EventsAndDetachedQueries) {
  std::vector<String> events;
  // Created with new because the session has to be deleted while q is still attached to it.
  auto* s = new TOracleSession(nullptr);
  s->BeforeLogOn = [&](TObject*) { events.push_back("before"); };
  s->AfterLogOn = [&](TObject*) { events.push_back("after"); };
  // The handler reads Connected itself, so the recorded texts also show that the state has changed
  // before the event fires.
  s->OnChange = [&](TObject*) { events.push_back(s->Connected() ? "change on" : "change off"); };
  s->SetLogonUsername("scott/tiger@db");
  s->SetConnected(true);
  s->SetConnected(false);
  EXPECT_EQ(events, (std::vector<String>{"before", "after", "change on", "change off"}));
  TOracleQuery q(nullptr);
  q.SetSession(s);
  // LockList leaves the list locked until UnlockList. EXPECT does not leave the test on failure,
  // so the unlock below is reached either way.
  EXPECT_EQ(TOracleSession::Sessions()->LockList()->IndexOf(s) >= 0, true);
  TOracleSession::Sessions()->UnlockList();
  delete s;
  // Deleting the session must clear the pointer in its queries; Execute then reports a missing
  // session instead of using a freed one.
  EXPECT_EQ(q.Session(), nullptr);
  try {
    q.Execute();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Session undefined");
  }
  TOracleSession idle(nullptr);
  q.SetSession(&idle);
  OCIDLL = LiteOCIPath;
  try {
    q.Execute();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Not logged on");
  }
  // idle is declared after q and is destroyed first, so the query lets go of it here.
  q.SetSession(nullptr);
}

// OCI7 mode, through a client that answers every call with success.
class TOCI7 : public TLoaderTest {
protected:
  // The library name is set after the base SetUp, which clears it. Loading at once lets a test
  // replace entries before its first logon.
  void SetUp() override {
    TLoaderTest::SetUp();
    OCIDLL = OCI_STUB_LIBRARY;
    InitOCI();
    Calls.clear();
  }
  std::unique_ptr<TOracleSession> Connect(const String& User, const String& Password = "", const String& Db = "") {
    auto s = std::make_unique<TOracleSession>(nullptr);
    s->SetLogonUsername(User);
    s->SetLogonPassword(Password);
    s->SetLogonDatabase(Db);
    s->LogOn();
    return s;
  }
  // A negative length marks a text that ends with a zero; otherwise exactly Length characters are
  // taken.
  static String Text(const OraText* T, sword Length) {
    const char* p = reinterpret_cast<const char*>(T);
    return Length < 0 ? String(p) : String(p, size_t(Length));
  }
  static inline std::vector<String> Calls;
};

TEST_F(TOCI7, LogonPassesTheThreePartsApart) {
  OCI.olog = [](Lda_Def*, ub1*, OraText* uid, sword uidl, OraText* pw, sword pwl, OraText* conn, sword connl, ub4) {
    Calls.push_back(Text(uid, uidl) + "|" + Text(pw, pwl) + "|" + Text(conn, connl));
    return 0;
  };
  auto s = Connect("pat", "p@ss", "db");
  EXPECT_TRUE(s->Connected());
  EXPECT_FALSE(s->OCI8Mode());
  s = Connect("scott/tiger@db");
  // The slash stays in the username because password and database are given separately; only a
  // text that carries all three parts is split.
  s = Connect("dom/ann", "pw", "db");
  EXPECT_EQ(Calls, (std::vector<String>{"pat|p@ss|db", "scott|tiger|db", "dom/ann|pw|db"}));
  // Without olog the older call takes one text.
  OCI.olog = nullptr;
  OCI.orlon = [](Lda_Def*, ub1*, OraText* uid, sword uidl, OraText*, sword, sword) {
    Calls.push_back(Text(uid, uidl));
    return 0;
  };
  s = Connect("scott", "tiger", "db");
  EXPECT_EQ(Calls.back(), "scott/tiger@db");
}

TEST_F(TOCI7, PasswordChangeQuotesUserAndPassword) {
  OCI.oparse = [](Cda_Def*, OraText* text, sb4 len, sword, ub4) {
    Calls.push_back(Text(text, len));
    return 0;
  };
  auto s = Connect("scott; drop table x", "tiger", "db");
  s->ChangePassword("new\"pw");
  // The username is put in upper case and quoted as one identifier, so its semicolon ends nothing.
  // The quote inside the password is doubled in the statement, while LogonPassword keeps it
  // single.
  EXPECT_EQ(Calls, (std::vector<String>{"ALTER USER \"SCOTT; DROP TABLE X\" IDENTIFIED BY \"new\"\"pw\"\n"}));
  EXPECT_EQ(s->LogonPassword(), "new\"pw");
}

TEST_F(TOCI7, ThreadSafeLockIsReleasedByTheError) {
  static std::atomic<int> Failures;
  Failures = 1;
  // A client sets the return code on every call.
  OCI.oparse = [](Cda_Def* cda, OraText*, sb4, sword, ub4) {
    cda->rc = 0;
    return 0;
  };
  OCI.oexn = [](Cda_Def* cda, sword, sword) {
    // Failures starts at 1: the first execution finds 1 and fails with 942, the second finds 0 and
    // succeeds. It is atomic because the second one runs on another thread.
    if (Failures-- > 0) {
      cda->rc = 942;
      return -942;
    }
    cda->rc = 0;
    return 0;
  };
  auto s = std::make_unique<TOracleSession>(nullptr);
  s->SetThreadSafe(true);
  s->SetLogonUsername("scott/tiger@db");
  s->LogOn();
  try {
    s->ExecSQL("update t set n = 1", false);
    FAIL();
  } catch (const EOracleError& e) {
    EXPECT_EQ(e.ErrorCode, 942);
  }
  // A second thread is needed, as the thread that already holds a lock may be able to enter it
  // again. The time limit turns a kept lock into a failed check.
  auto other = std::async(std::launch::async, [&] { s->ExecSQL("update t set n = 2", false); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the lock was kept";
  try {
    // get raises again here whatever the statement raised on its own thread.
    other.get();
  } catch (const EOracleError& e) {
    FAIL() << e.ErrorCode;
  }
}

TEST_F(TOCI7, LongServerMessagesAreCut) {
  OCI.oerhms = [](Lda_Def*, sb2, OraText* buf, sword size) {
    String text = "ORA-00942: " + String(3000, 'x');
    // Fills the buffer to its end with no closing zero when the text is longer. This one has 11 +
    // 3000 = 3011 characters, and the message must come out as 1023.
    std::memcpy(buf, text.c_str(), std::min<size_t>(text.size() + 1, size_t(size)));
    return sword(0);
  };
  auto s = Connect("scott/tiger@db");
  EOracleError e(s.get(), 942);
  EXPECT_EQ(e.ErrorCode, 942);
  EXPECT_EQ(e.Message().size(), 1023u);
  EXPECT_EQ(e.Message().rfind("ORA-00942: xxx", 0), 0u);
}

TEST_F(TOCI7, AutoCommitSwitchesOnTheServer) {
  OCI.ocon = [](Lda_Def*) {
    Calls.push_back("on");
    return 0;
  };
  OCI.ocof = [](Lda_Def*) {
    Calls.push_back("off");
    return 0;
  };
  TOracleSession s(nullptr);
  s.SetAutoCommit(true);
  // Without a connection the setting is only remembered. LogOn then sends it as "on", and the
  // later change is sent at once as "off".
  EXPECT_TRUE(Calls.empty());
  s.SetLogonUsername("scott/tiger@db");
  s.LogOn();
  s.SetAutoCommit(false);
  EXPECT_EQ(Calls, (std::vector<String>{"on", "off"}));
}

}  // namespace
