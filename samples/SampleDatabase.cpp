/*
 * Builds the sample database in a working directory beside the target and renames it into place as
 * the last step. The client library first creates the accounts there. A writer object then keeps
 * one open session per account, runs three SQL scripts through them and adds the generated rows
 * with array inserts. Both kinds of rows go through the same sessions, so they stay uncommitted
 * until the one commit at the end, unless a script itself ends the transaction. The sessions must
 * be closed before the rename, and the anchor day is stored as a small text file inside the
 * directory.
 */
#include "samples/SampleDatabase.h"

#include "liteoci/liteoci.h"
#include "oracle/Oracle.h"
#include "platform/SysUtils.h"
#include "samples/SampleRows.h"
#include "samples/SampleScript.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Lies inside the database directory and is written before the rename, so it moves into place
// together with the data.
constexpr const char* kAnchorFile = "anchor";

struct TSchema {
  const char* User;
  const char* Password;
};
// InsertGeneratedRows logs on with these same names and passwords, so a change here has to be made
// there too.
const TSchema kSchemas[] = {{"QORVEX", "QORVEX"}, {"STAFF", "STAFF"}};

// The accounts are made by the bundled library itself: a directory becomes a
// database only through it.
void CreateAccounts(const String& Dir) {
  // Must come first: OCIHandle, used on the next line, is the handle of the library loaded here.
  InitOCI();
  auto create = reinterpret_cast<decltype(&LiteOciCreateUser)>(GetProcAddress(OCIHandle, "LiteOciCreateUser"));
  // Another client library can load without trouble but lacks this entry point, so the run stops
  // here, before any account is made.
  if (!create)
    throw Exception("The sample database needs the bundled client library " + String(BundledOCIName) + ", but " +
                    OCIDLL + " was loaded");
  for (const TSchema& s : kSchemas) {
    // Zeroed, so the message below is a terminated string even if the call writes nothing into it.
    char err[512] = {0};
    if (create(Dir.c_str(), s.User, s.Password, err, sizeof err) != 0)
      throw Exception("Cannot create the account " + String(s.User) + ": " + err);
  }
}

// Owns the sessions from their first use until its destruction. If it is destroyed before
// CommitAll, as when an exception passes through, the open work is rolled back.
class TSampleWriter {
public:
  TSampleWriter(const String& Dir, TDateTime Today) : FDir(Dir), FToday(Today) {}
  ~TSampleWriter() {
    for (auto& [user, s] : FSessions)
      try {
        s->LogOff();  // ends without committing what a failure left open
      } catch (...) {
      }
  }

  // Sessions are found by user name alone; the password counts only at the first call for a user.
  // The pointer stays owned by FSessions and is valid as long as the writer.
  TOracleSession* Session(const String& User, const String& Password) {
    auto& s = FSessions[User];
    if (!s) {
      s = std::make_unique<TOracleSession>(nullptr);
      s->SetLogonUsername(User);
      s->SetLogonPassword(Password);
      s->SetLogonDatabase(FDir);
      // The destructor relies on this: LogOff then discards whatever CommitAll has not committed.
      s->SetRollbackOnDisconnect(true);
      s->LogOn();
    }
    return s.get();
  }

  // Runs a built-in file; its statements may use :TODAY, the anchor day.
  void RunFile(const String& Name) {
    // Stays null until the script's first connect, which the check below turns into an error with
    // the line number.
    TOracleSession* session = nullptr;
    for (const TSampleStatement& st : SplitSampleScript(SampleScriptText(Name))) {
      // A connect only selects the session for the statements after it. The previous session stays
      // open with its uncommitted work, so a script can switch back to it.
      if (!st.ConnectUser.empty()) {
        session = Session(st.ConnectUser, st.ConnectPassword);
        continue;
      }
      if (!session) throw Exception(Format("%s, line %d: no connect before the first statement", {Name, st.Line}));
      // A new query for each statement, so no variable declared for one is carried into the next.
      TOracleQuery q(nullptr);
      q.SetSession(session);
      q.SQL()->SetText(st.Text);
      std::unique_ptr<TStringList> vars(Oracle::FindVariables(st.Text, false));
      for (Integer i = 0; i < vars->Count(); ++i) {
        // TODAY is the one name that has a value here; another name stops the script before the
        // statement runs.
        if (vars->Strings(i) != "TODAY")
          throw Exception(Format("%s, line %d: unknown variable :%s", {Name, st.Line, vars->Strings(i)}));
        q.DeclareVariable("TODAY", otDate);
        q.SetVariable("TODAY", VarFromDateTime(FToday));
      }
      try {
        q.Execute();
      } catch (const Exception& e) {
        throw Exception(Format("%s, line %d: %s", {Name, st.Line, e.Message()}));
      }
    }
  }

  // A TDateTime counts in days, so subtracting a whole number moves the date back by that many
  // days.
  TDateTime DaysAgo(Integer Days) const { return FToday - Days; }

  // The sessions commit one after another. If a later one fails, the earlier ones are already
  // committed, but CreateSampleDatabase then removes the whole working directory.
  void CommitAll() {
    for (auto& [user, s] : FSessions) s->Commit();
  }

private:
  String FDir;
  TDateTime FToday;
  std::map<String, std::unique_ptr<TOracleSession>> FSessions;
};

// Name serves both as the column and as its bind variable. Values holds one entry per row, in the
// same row order for all columns of a table.
struct TBulkColumn {
  String Name;
  Integer Type;
  std::vector<Variant> Values;
};

// One array insert of equally long columns.
void InsertRows(TOracleSession* Session, const String& Table, const std::vector<TBulkColumn>& Columns) {
  String names, binds;
  for (const TBulkColumn& c : Columns) {
    // For DEPARTMENTS the two lists become "DEPT_ID, DEPT_NAME, LOCATION" and ":DEPT_ID,
    // :DEPT_NAME, :LOCATION".
    names += (names.empty() ? "" : ", ") + c.Name;
    binds += (binds.empty() ? ":" : ", :") + c.Name;
  }
  TOracleQuery q(nullptr);
  q.SetSession(Session);
  q.SQL()->SetText("insert into " + Table + " (" + names + ") values (" + binds + ")");
  for (const TBulkColumn& c : Columns) {
    q.DeclareVariable(c.Name, c.Type);
    // Binding an array makes the single Execute below insert one row per element.
    q.SetVariable(c.Name, VarArrayOf(c.Values));
  }
  try {
    q.Execute();
  } catch (const Exception& e) {
    throw Exception("Generated rows of " + Table + ": " + e.Message());
  }
}

// Money travels as a number of whole cents over 100, which the NUMBER(p,2)
// columns keep exactly.
Variant Money(Int64 Cents) { return static_cast<double>(Cents) / 100.0; }

// Tables are filled so that rows come after those they refer to: orders after customers and
// products, order lines after orders, employees after departments. The indexes into c follow the
// order of the column list above each loop, so both must change together.
void InsertGeneratedRows(TSampleWriter& W, const TSampleRows& Rows) {
  TOracleSession* q = W.Session("QORVEX", "QORVEX");
  TOracleSession* s = W.Session("STAFF", "STAFF");
  auto day = [&](Integer DaysAgo) { return VarFromDateTime(W.DaysAgo(DaysAgo)); };
  {
    std::vector<TBulkColumn> c{{"CUST_ID", otInteger, {}}, {"NAME", otString, {}},    {"CITY", otString, {}},
                               {"REGION", otString, {}},   {"SEGMENT", otString, {}}, {"CREATED", otDate, {}}};
    for (const TSampleCustomer& r : Rows.Customers) {
      c[0].Values.push_back(r.Id);
      c[1].Values.push_back(r.Name);
      c[2].Values.push_back(r.City);
      c[3].Values.push_back(r.Region);
      c[4].Values.push_back(r.Segment);
      c[5].Values.push_back(day(r.CreatedDaysAgo));
    }
    InsertRows(q, "CUSTOMERS", c);
  }
  {
    std::vector<TBulkColumn> c{{"PRODUCT_ID", otInteger, {}}, {"NAME", otString, {}},
                               {"CATEGORY", otString, {}},    {"UNIT_PRICE", otFloat, {}}};
    for (const TSampleProduct& r : Rows.Products) {
      c[0].Values.push_back(r.Id);
      c[1].Values.push_back(r.Name);
      c[2].Values.push_back(r.Category);
      c[3].Values.push_back(Money(r.PriceCents));
    }
    InsertRows(q, "PRODUCTS", c);
  }
  {
    std::vector<TBulkColumn> c{{"ORDER_ID", otInteger, {}}, {"CUST_ID", otInteger, {}}, {"ORDER_DATE", otDate, {}},
                               {"STATUS", otString, {}},    {"AMOUNT", otFloat, {}}};
    for (const TSampleOrder& r : Rows.Orders) {
      c[0].Values.push_back(r.Id);
      c[1].Values.push_back(r.CustId);
      c[2].Values.push_back(day(r.DaysAgo));
      c[3].Values.push_back(r.Status);
      c[4].Values.push_back(Money(r.AmountCents));
    }
    InsertRows(q, "ORDERS", c);
  }
  {
    std::vector<TBulkColumn> c{{"ORDER_ID", otInteger, {}}, {"LINE_NO", otInteger, {}},  {"PRODUCT_ID", otInteger, {}},
                               {"QUANTITY", otInteger, {}}, {"UNIT_PRICE", otFloat, {}}, {"AMOUNT", otFloat, {}}};
    for (const TSampleOrderLine& r : Rows.OrderLines) {
      c[0].Values.push_back(r.OrderId);
      c[1].Values.push_back(r.LineNo);
      c[2].Values.push_back(r.ProductId);
      c[3].Values.push_back(r.Quantity);
      c[4].Values.push_back(Money(r.PriceCents));
      c[5].Values.push_back(Money(r.AmountCents));
    }
    InsertRows(q, "ORDER_LINES", c);
  }
  {
    std::vector<TBulkColumn> c{{"DEPT_ID", otInteger, {}}, {"DEPT_NAME", otString, {}}, {"LOCATION", otString, {}}};
    for (const TSampleDepartment& r : Rows.Departments) {
      c[0].Values.push_back(r.Id);
      c[1].Values.push_back(r.Name);
      c[2].Values.push_back(r.Location);
    }
    InsertRows(s, "DEPARTMENTS", c);
  }
  {
    std::vector<TBulkColumn> c{{"EMP_ID", otInteger, {}},    {"NAME", otString, {}},  {"JOB", otString, {}},
                               {"MGR_ID", otInteger, {}},    {"HIRE_DATE", otDate, {}}, {"SALARY", otFloat, {}},
                               {"DEPT_ID", otInteger, {}}};
    for (const TSampleEmployee& r : Rows.Employees) {
      c[0].Values.push_back(r.Id);
      c[1].Values.push_back(r.Name);
      c[2].Values.push_back(r.Job);
      // A MgrId of 0 means that the employee has no manager and is stored as null.
      c[3].Values.push_back(r.MgrId ? Variant(r.MgrId) : Null());
      c[4].Values.push_back(day(r.HiredDaysAgo));
      c[5].Values.push_back(Money(r.SalaryCents));
      c[6].Values.push_back(r.DeptId);
    }
    InsertRows(s, "EMPLOYEES", c);
  }
}

// Gives an absolute path without a trailing slash. CreateSampleDatabase appends a suffix to it,
// and with "dir/" the working directory would end up inside dir instead of beside it.
fs::path TargetPath(const String& Dir) {
  fs::path p = fs::absolute(fs::path(Dir)).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();  // "dir/" names dir
  return p;
}

}  // namespace

void CreateSampleDatabase(const String& Dir, TDateTime Today) {
  fs::path target = TargetPath(Dir);
  std::error_code ec;
  // Lets a missing path or an empty directory pass; a plain file or a directory with content is
  // refused untouched.
  if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec)))
    throw Exception(target.string() + " is not empty: the sample is only made in a new or empty directory");
  fs::create_directories(target.parent_path(), ec);
  fs::path work = target;
  // Being in the same parent directory lets the final rename move it in one step. The process id
  // keeps two simultaneous runs apart, as in "sample.part-4242".
  work += ".part-" + std::to_string(getpid());
  // Clears what an earlier process with the same id may have left.
  fs::remove_all(work, ec);
  try {
    CreateAccounts(work.string());
    {
      TSampleWriter w(work.string(), Today);
      w.RunFile("schema.sql");
      w.RunFile("repository.sql");
      w.RunFile("fixed-data.sql");
      InsertGeneratedRows(w, GenerateSampleRows());
      w.CommitAll();
    }  // every session ends before the directory moves
    std::ofstream(work / kAnchorFile) << SampleDayText(Today) << "\n";
    fs::rename(work, target);  // takes the place of an empty directory too
  } catch (const fs::filesystem_error& e) {
    // The error_code form does not throw a file system error of its own, so the first failure is
    // the one reported.
    fs::remove_all(work, ec);
    throw Exception("Cannot put the sample into " + target.string() + ": " + e.code().message());
  } catch (...) {
    fs::remove_all(work, ec);
    throw;
  }
}

// A missing file, an empty one or an unreadable first line all give false.
bool ReadSampleAnchorDay(const String& Dir, TDateTime& Day) {
  std::ifstream in(TargetPath(Dir) / kAnchorFile);
  String text;
  return in && std::getline(in, text) && TryParseSampleDay(text, Day);
}

String SampleDayText(TDateTime Day) { return FormatDateTime("yyyy-mm-dd", Day, DefaultFormatSettings()); }

bool TryParseSampleDay(const String& Text, TDateTime& Day) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The length check refuses short forms such as "2024-1-5". The extra %c catches trailing text:
  // "2024-1-15x" has ten characters but gives four conversions instead of three.
  if (Text.size() != 10 || std::sscanf(Text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  // TryEncodeDate refuses days the calendar does not have, such as 30 February.
  return y >= 1900 && TryEncodeDate(Word(y), Word(m), Word(d), Day);
}
