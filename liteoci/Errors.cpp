// Oracle error codes and texts, and the translation of SQLite's errors into them.
#include "liteoci/Internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace liteoci {

namespace {

// Turns a failed SQLite call into an Oracle-numbered error with a text and, where it can be found,
// a position in the statement. sqliteError copies the connection's last message and offset, then
// walks one long chain of tests: first result codes for busy, locked, interrupted, damaged and
// constraint failures, then the wording of the message, then userMistake, and at the end a general
// 600. The first test that matches decides, so narrow tests must stay ahead of wider ones. Errors
// are built through ora, which takes its text from the table below or from the caller. The only
// shared state is the connection's last error, which the next call on the same handle may replace.
struct Msg {
  int code;
  const char* text;
};

// The rows are in no particular order, so a lookup has to scan them and a new row can go anywhere.
// A code that is raised only with its own text, such as 1122 or 2436 below, needs no row here.
const Msg kMessages[] = {
    {1, "unique constraint (.) violated"},
    {51, "timeout occurred while waiting for a resource"},
    {54, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {60, "deadlock detected while waiting for resource"},
    {600, "internal error code"},
    {900, "invalid SQL statement"},
    {901, "invalid CREATE command"},
    {902, "invalid datatype"},
    {903, "invalid table name"},
    {904, "invalid identifier"},
    {905, "missing keyword"},
    {906, "missing left parenthesis"},
    {907, "missing right parenthesis"},
    {909, "invalid number of arguments"},
    {911, "invalid character"},
    {913, "too many values"},
    {917, "missing comma"},
    {918, "column ambiguously defined"},
    {920, "invalid relational operator"},
    {921, "unexpected end of SQL command"},
    {923, "FROM keyword not found where expected"},
    {932, "inconsistent datatypes"},
    {933, "SQL command not properly ended"},
    {936, "missing expression"},
    {937, "not a single-group group function"},
    {942, "table or view does not exist"},
    {947, "not enough values"},
    {955, "name is already used by an existing object"},
    {957, "duplicate column name"},
    {979, "not a GROUP BY expression"},
    {988, "missing or invalid password(s)"},
    {1001, "invalid cursor"},
    {1002, "fetch out of sequence"},
    {1007, "variable not in select list"},
    {1008, "not all variables bound"},
    {1013, "user requested cancel of current operation"},
    {1017, "invalid username/password; logon denied"},
    {1036, "illegal variable name/number"},
    {1086, "savepoint never established"},
    {1400, "cannot insert NULL"},
    {1410, "invalid ROWID"},
    {1426, "numeric overflow"},
    {1740, "missing double quote in identifier"},
    {1918, "user does not exist"},
    {1935, "missing user or role name"},
    {3001, "unimplemented feature"},
    {4030, "out of process memory"},
    {30005, "missing or invalid WAIT interval"},
    {30006, "resource busy; acquire with WAIT timeout expired"},
    {28001, "the password has expired"},
    {28002, "the password will expire within 7 days"},
    {24334, "no descriptor for this position"},
    {24391, "invalid fetch operation"},
    {1401, "inserted value too large for column"},
    {1403, "no data found"},
    {1405, "fetched column value is NULL"},
    {1406, "fetched column value was truncated"},
    {1407, "cannot update to NULL"},
    {1422, "exact fetch returns more than requested number of rows"},
    {1427, "single-row subquery returns more than one row"},
    {1438, "value larger than specified precision allowed for this column"},
    {1455, "converting column overflows integer datatype"},
    {1460, "unimplemented or unreasonable conversion requested"},
    {1465, "invalid hex number"},
    {1476, "divisor is equal to zero"},
    {1480, "trailing null missing from STR bind value"},
    {1722, "invalid number"},
    {1756, "quoted string not properly terminated"},
    {1821, "date format not recognized"},
    {1830, "date format picture ends before converting entire input string"},
    {1839, "date not valid for month specified"},
    {1840, "input value not long enough for date format"},
    {1841, "(full) year must be between -4713 and +9999, and not be 0"},
    {1843, "not a valid month"},
    {1846, "not a valid day of the week"},
    {1847, "day of month must be between 1 and last day of month"},
    {1848, "day of year must be between 1 and 365 (366 for leap year)"},
    {1849, "hour must be between 1 and 12"},
    {1850, "hour must be between 0 and 23"},
    {1851, "minutes must be between 0 and 59"},
    {1852, "seconds must be between 0 and 59"},
    {1853, "seconds in day must be between 0 and 86399"},
    {1855, "AM/A.M. or PM/P.M. required"},
    {1856, "BC/B.C. or AD/A.D. required"},
    {1858, "a non-numeric character was found where a numeric was expected"},
    {1861, "literal does not match format string"},
    {1862, "the numeric value does not match the length of the format item"},
    {2091, "transaction rolled back"},
    {2289, "sequence does not exist"},
    {2291, "integrity constraint (.) violated - parent key not found"},
    {2292, "integrity constraint (.) violated - child record found"},
    {2290, "check constraint (.) violated"},
    {3113, "end-of-file on communication channel"},
    {3114, "not connected to ORACLE"},
    {4043, "object does not exist"},
    {6502, "PL/SQL: numeric or value error"},
    {6550, "line 1, column 1:\nPLS-00103: unsupported PL/SQL construct"},
    {1790, "expression must have same datatype as corresponding expression"},
    {2287, "sequence number not allowed here"},
    {8002, "sequence CURRVAL is not yet defined in this session"},
    {25137, "Data value out of range"},
    {8177, "can't serialize access for this transaction"},
    {12154, "TNS:could not resolve the connect identifier specified"},
    {12899, "value too large for column"},
    {22275, "invalid LOB locator specified"},
    {24313, "user already authenticated"},
    {24315, "illegal attribute type"},
    {24324, "service handle not initialized"},
    {24327, "need explicit attach before authenticating a user"},
    {24333, "zero iteration count"},
    {24337, "statement handle not prepared"},
    {24338, "statement handle not executed"},
    {24345, "A Truncation or null fetch error occurred"},
    {24374, "define not done before fetch or execute and fetch"},
    {24801, "illegal parameter value in OCI lob function"},
    {28000, "the account is locked"},
    {934, "group function is not allowed here"},
    {939, "too many arguments for function"},
    {984, "column not allowed here"},
    {1027, "bind variables not allowed for data definition operations"},
    {1418, "specified index does not exist"},
    {1425, "escape character must be character string of length 1"},
    {1428, "argument is out of range"},
    {1489, "result of string concatenation is too long"},
    {1727, "numeric precision specifier is out of range (1 to 38)"},
    {1728, "numeric scale specifier is out of range (-84 to 127)"},
    {1731, "circular view definition encountered"},
    {1732, "data manipulation operation not legal on this view"},
    {1743, "only pure functions can be indexed"},
    {1785, "ORDER BY item must be the number of a SELECT-list expression"},
    {1789, "query block has incorrect number of result columns"},
    {1792, "maximum number of columns in a table or view is 1000"},
    {1873, "the leading precision of the interval is too small"},
    {2251, "subquery not allowed here"},
    {2256, "number of referencing columns must match referenced columns"},
    {2260, "table can have only one primary key"},
    {2270, "no matching unique or primary key for this column-list"},
    {4063, "view has errors"},
    {12983, "cannot drop all columns in a table"},
    {30483, "window  functions are not allowed here"},
    {30486, "invalid window aggregation group in the window specification"},
    {32031, "illegal reference of a query name in WITH clause"},
    {32039, "recursive WITH clause must have column alias list"},
    {32040, "recursive WITH clause must use a UNION ALL operation"},
    {32044, "cycle detected while executing recursive WITH query"},
    {922, "missing or invalid option"},
    {908, "missing NULL keyword"},
    {925, "missing INTO keyword"},
    {928, "missing SELECT keyword"},
    {1430, "column being added already exists in table"},
    {1452, "cannot CREATE UNIQUE INDEX; duplicate keys found"},
    {1730, "invalid number of column names specified"},
    {32038, "number of WITH clause column names does not match number of elements in select list"},
    {32486, "unsupported operation in recursive branch of recursive WITH clause"},
};

}  // namespace

// Scans the table from the top and returns the first row with this code. The cost is linear, which
// matters little because it runs only when an error is being built.
std::string oraMessage(int code) {
  for (const Msg& m : kMessages)
    if (m.code == code) return m.text;
  // An unlisted code still yields a text, so a caller gets "Message 1234 not found" for 1234 and
  // not an empty string.
  return "Message " + std::to_string(code) + " not found";
}

// Pads the code to five digits, so 54 gives "ORA-00054: " in front of the text. That prefix is 11
// characters long for codes of up to five digits, and sqliteError relies on the same length when
// it takes such a message apart again.
std::string oraFormat(int code, const std::string& text) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ORA-%05d: ", code);
  return buf + text;
}

// The -1 means that no position in the statement is known; sqliteError replaces it when it finds
// one.
OraError ora(int code) { return OraError{code, oraMessage(code), -1}; }
// Use this form when the text names an object or when the code has no row in kMessages, since the
// table is not consulted here.
OraError ora(int code, std::string text) { return OraError{code, std::move(text), -1}; }

namespace {

// The text between the first pair of delimiters after "prefix", or empty.
std::string after(const std::string& msg, const char* prefix) {
  // The result runs from the end of the prefix to the end of the message, and is empty when the
  // prefix is absent. A caller that wants only a quoted word cuts at the closing quote itself, as
  // the syntax error case in sqliteError does.
  size_t p = msg.find(prefix);
  if (p == std::string::npos) return {};
  return msg.substr(p + std::strlen(prefix));
}

// Where a missing table is named in the statement (SQLite gives no offset for it): the
// first whole-word occurrence of its last name part, or -1.
int wordOffset(const std::string& sql, const std::string& qualified) {
  // Keeps what follows the last dot, so "main.emp" is searched for as EMP. Without a dot the whole
  // name is used.
  std::string name = upper(qualified.substr(qualified.rfind('.') == std::string::npos ? 0 : qualified.rfind('.') + 1));
  if (name.empty()) return -1;
  // Both sides are upper-cased to compare without regard to case. The position found here is
  // handed back as a position in the original sql, so upper must keep the length of the text.
  std::string text = upper(sql);
  // The characters that can continue an Oracle identifier. The cast to unsigned char is needed
  // because isalnum is undefined for negative values, which bytes above 127 are where char is
  // signed.
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; };
  // For "select * from emp2, emp" and EMP, the hit at 14 is refused because a 2 follows it, and
  // the search goes on from 15 to return 20.
  for (size_t p = text.find(name); p != std::string::npos; p = text.find(name, p + 1)) {
    bool before = p == 0 || !word(text[p - 1]);
    bool after = p + name.size() >= text.size() || !word(text[p + name.size()]);
    if (before && after) return static_cast<int>(p);
  }
  return -1;
}

// "table T has 3 columns but 4 values were supplied", "4 values for 3 columns": too many
// values or not enough, as the counts say.
bool valueCountError(const std::string& msg, OraError& e) {
  // Each form below fills both counts in the order its wording gives them, and counts as matched
  // only when sscanf reports two conversions. A failed attempt may leave one count set, which does
  // no harm because the form that matches overwrites both.
  int columns = 0, values = 0;
  size_t has = msg.find(" has ");
  // The scan starts at " has " so that the table name in front of it, whatever characters it
  // holds, need not be parsed. In the IN(...) form further down, the skipped set of "s" and blank
  // accepts both "1 term - expected 2" and "3 terms - expected 2".
  if (has != std::string::npos && msg.find("values were supplied") != std::string::npos &&
      std::sscanf(msg.c_str() + has, " has %d columns but %d values", &columns, &values) == 2) {
  } else if (std::sscanf(msg.c_str(), "%d values for %d columns", &values, &columns) == 2) {
  } else if (std::sscanf(msg.c_str(), "%d columns assigned %d values", &columns, &values) == 2) {
  } else if (std::sscanf(msg.c_str(), "IN(...) element has %d term%*[s ]- expected %d", &values, &columns) == 2) {
  } else {
    // A message such as "table W has 1 values for 2 columns" ends here, because it neither speaks
    // of supplied values nor begins with a number. It is left for userMistake, which gives it
    // 32038.
    return false;
  }
  // "4 values for 3 columns" gives 4 > 3 and so 913, too many values; 2 values for 3 columns give
  // 947, not enough.
  e = ora(values > columns ? 913 : 947);
  return true;
}

}  // namespace

namespace {

// A damaged file met while running: named by the check of each attached file, else the
// session's own file is named.
OraError damagedFileError(sqlite3* h, const std::string& msg) {
  // The name is copied into a string at once and becomes empty when there is no handle or SQLite
  // returns null. It is only the fallback for the message at the end.
  const char* own = h ? sqlite3_db_filename(h, "main") : nullptr;
  std::string file = own ? own : "";
  sqlite3_stmt* st = nullptr;
  // This runs a new statement on the handle that has just failed, which replaces its last error.
  // That is why the original message comes in as a parameter and is not read here.
  if (h && sqlite3_prepare_v2(h, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const char* f = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      OraError e;
      if (f && *f && !verifyDatabaseFile(f, e)) {
        // The early return has to finalize the statement itself; the error found by
        // verifyDatabaseFile is returned unchanged, without the engine's message.
        sqlite3_finalize(st);
        return e;
      }
    }
  }
  // Reached also when the prepare failed or there was no handle. The statement is then null, which
  // sqlite3_finalize accepts as a no-op.
  sqlite3_finalize(st);
  std::string damaged = damagedSchemaFile(h);
  // A file named by damagedSchemaFile takes precedence over the main one, so the main file is
  // blamed only when neither check points to another.
  if (!damaged.empty()) file = damaged;
  return ora(1122, "database file '" + file + "' failed verification check: " + msg);
}

// The engine's word for a name it quotes or not, as the server names it: "X" for x, "X"."Y" for x.y.
std::string quotedName(std::string name) {
  // Quotes already in the name are dropped first, so that x and "x" both come out as "X" with a
  // single pair around each part.
  name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  name = upper(name);
  // Each dot grows into three characters, and the search resumes three past its old place.
  // Resuming any earlier would find the dot just inserted and never finish: e.nosuch becomes
  // E"."NOSUCH, and the outer quotes are added last.
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 3))
    name.replace(dot, 1, "\".\"");
  return "\"" + name + "\"";
}

// rfind with position 0 can match only at the start, so a long message is not searched through.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The engine's messages for mistakes in a user's SQL that reach it past the checks the
// rewriting makes, each as the server's error for the mistake; false for any other message.
bool userMistake(const std::string& msg, OraError& e) {
  // The order of the tests is part of the logic. "cannot drop column" with no other columns left
  // must be seen before the general "cannot drop ", and the index wording of "non-deterministic"
  // before the general one; swapping either pair would give the wider code to the narrower
  // mistake.
  auto has = [&](const char* part) { return msg.find(part) != std::string::npos; };
  // The prefix must be known to occur in the message, since a failed find is not checked for. Each
  // caller has just tested for text that contains it.
  auto tail = [&](const char* prefix) { return msg.substr(msg.find(prefix) + std::strlen(prefix)); };
  if (startsWith(msg, "misuse of aggregate") || has("aggregate functions are not allowed")) {
    e = ora(934);
  } else if (startsWith(msg, "misuse of window function") || startsWith(msg, "misuse of aliased window")) {
    e = ora(30483);
  } else if (startsWith(msg, "SELECTs to the left and right of")) {
    e = ora(1789);
  } else if (startsWith(msg, "table ") && has(" has no column named ")) {
    e = ora(904, quotedName(tail(" has no column named ")) + ": invalid identifier");
  } else if (startsWith(msg, "cannot join using column ")) {
    std::string name = tail("cannot join using column ");
    // The column name ends at the first blank, where the engine's explanation begins.
    e = ora(904, quotedName(name.substr(0, name.find(' '))) + ": invalid identifier");
  } else if (startsWith(msg, "sub-select returns ")) {
    int got = 0, want = 0;
    // "sub-select returns 1 columns - expected 2" has 1 < 2 and gives 947, while 3 returned for 1
    // expected gives 913. Counts that cannot be read also give 913.
    e = ora(std::sscanf(msg.c_str(), "sub-select returns %d columns - expected %d", &got, &want) == 2 && got < want
                ? 947
                : 913);
  } else if (startsWith(msg, "no such index: ")) {
    e = ora(1418);
  } else if (has("has more than one primary key")) {
    e = ora(2260);
  } else if (startsWith(msg, "duplicate WITH table name: ")) {
    std::string name = quotedName(tail("duplicate WITH table name: "));
    e = ora(955, "name " + name + " is given to two queries of the WITH clause");
  } else if (msg == "no tables specified") {
    e = ora(923);
  } else if (msg == "row value misused") {
    e = ora(920);
  } else if (has("ORDER BY term does not match any column in the result set")) {
    e = ora(1785);
  } else if (has("GROUP BY term out of range")) {
    e = ora(979);
  } else if (msg == "parameters are not allowed in views") {
    e = ora(1027);
  } else if (startsWith(msg, "subqueries prohibited in")) {
    e = ora(2251);
  } else if (has("may not have an ON or USING clause") || has("cannot have both ON and USING") ||
             msg == "all VALUES must have the same number of terms") {
    e = ora(933);
  } else if (startsWith(msg, "no such window: ")) {
    e = ora(906);
  } else if (startsWith(msg, "Cannot add a ")) {
    e = ora(3001, "unimplemented feature: ALTER TABLE ADD of a " + tail("Cannot add a "));
  } else if (startsWith(msg, "object name reserved for internal use: ")) {
    e = ora(3001, "unimplemented feature: names beginning with SQLITE_ (" + upper(tail("internal use: ")) + ")");
  } else if (has(" may not be dropped") || startsWith(msg, "unknown database ")) {
    e = ora(942);
  } else if (has("requires one ORDER BY expression") || startsWith(msg, "unsupported frame ")) {
    // a window's frame the engine refuses
    e = ora(30486);
  } else if (has("must be a non-negative") || has("must be a positive integer")) {
    e = ora(1428);
  } else if (msg == "integer overflow") {
    e = ora(1426);
  } else if (msg == "string or blob too big") {
    e = ora(1489);
  } else if (startsWith(msg, "non-deterministic functions prohibited in index")) {
    e = ora(1743);
  } else if (startsWith(msg, "non-deterministic") || startsWith(msg, "unable to use function")) {
    // Code 2436 is not in kMessages, so the text has to be given here. The longer wording about an
    // index has been dealt with by the test before this one.
    e = ora(2436, "date or system variable wrongly specified in CHECK constraint");
  } else if (startsWith(msg, "too many columns")) {
    e = ora(1792);
  } else if (startsWith(msg, "too many arguments on function")) {
    e = ora(939);
  } else if (startsWith(msg, "too many terms in compound SELECT") || startsWith(msg, "at most ") ||
             startsWith(msg, "too many FROM clause terms") || startsWith(msg, "too many SQL variables")) {
    e = ora(3001, "unimplemented feature: a statement this large (" + msg + ")");
  } else if (startsWith(msg, "ESCAPE expression must be")) {
    e = ora(1425);
  } else if (startsWith(msg, "LIKE or GLOB pattern too complex")) {
    e = ora(3001, "unimplemented feature: a LIKE pattern this long");
  } else if (startsWith(msg, "cannot modify ") && has("because it is a view")) {
    e = ora(1732);
  } else if (has("is circularly defined")) {
    e = ora(1731);
  } else if (startsWith(msg, "circular reference: ") || startsWith(msg, "recursive reference in a subquery") ||
             startsWith(msg, "multiple references to recursive table")) {
    e = ora(32031);
  } else if (startsWith(msg, "error in view ")) {
    std::string view = tail("error in view ");
    // The view name ends at the colon, after which the engine gives its own reason; that reason is
    // not carried into the text.
    e = ora(4063, "view " + quotedName(view.substr(0, view.find(':'))) + " has errors");
  } else if (startsWith(msg, "default value of column")) {
    e = ora(984);
  } else if (startsWith(msg, "foreign key mismatch")) {
    e = ora(2270);
  } else if (startsWith(msg, "number of columns in foreign key")) {
    e = ora(2256);
  } else if (startsWith(msg, "unknown column ") && has("in foreign key definition")) {
    std::string name = tail("unknown column ");
    // The engine may put the column in quotes, which quotedName removes before adding its own.
    // Cutting at " in foreign key" and not at the first blank keeps a name with blanks whole.
    e = ora(904, quotedName(name.substr(0, name.find(" in foreign key"))) + ": invalid identifier");
  } else if (startsWith(msg, "cannot drop column ") && has("no other columns exist")) {
    e = ora(12983);
  } else if (startsWith(msg, "unknown table option")) {
    e = ora(922);
  } else if (startsWith(msg, "recursive aggregate queries") || startsWith(msg, "multiple recursive references") ||
             startsWith(msg, "cannot use window functions in recursive")) {
    e = ora(32486);
  } else if (startsWith(msg, "table ") && has(" values for ") && has(" columns")) {
    // "table W has 1 values for 2 columns": a WITH query's column names against its select list
    e = ora(32038);
  } else if (startsWith(msg, "expected ") && has(" columns for '")) {
    // a view whose column names do not match its query, met when it is read
    e = ora(1730);
  } else if (startsWith(msg, "ON clause references tables to its right")) {
    e = ora(904, "invalid identifier: a condition of a join reads a table joined after it");
  } else if (startsWith(msg, "too many references to ") || startsWith(msg, "too many terms in ")) {
    e = ora(3001, "unimplemented feature: a statement this large (" + msg + ")");
  } else if (startsWith(msg, "cannot drop ")) {
    e = ora(3001, "unimplemented feature: ALTER TABLE DROP of a column in a key or an index");
  } else {
    // Leaves e untouched, so that sqliteError can go on to its general 600.
    return false;
  }
  return true;
}

}  // namespace

OraError sqliteError(sqlite3* h, int rc, const std::string& sql) {
  // The message and the offset are copied before anything else, because the helpers below may use
  // the same handle and replace its last error. Without a handle only the generic text for rc is
  // available and no offset.
  std::string msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
  int offset = h ? sqlite3_error_offset(h) : -1;
  // The low byte is the primary result code: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is
  // 19, SQLITE_CONSTRAINT. The full rc is kept for telling the kinds of constraint apart, with the
  // message wording as a second way when rc holds only the primary code.
  int prim = rc & 0xff;
  OraError e;
  if (fileFailureError(h, rc, e)) {
  } else if (prim == SQLITE_BUSY) {
    // The database takes one writing transaction at a time: the wait for it ran out.
    e = ora(51, "timeout occurred while waiting for a resource: the database is busy with another session's change");
  } else if (prim == SQLITE_LOCKED) {
    e = ora(54);
  } else if (prim == SQLITE_INTERRUPT) {
    e = ora(1013);
  } else if (prim == SQLITE_CORRUPT || prim == SQLITE_NOTADB) {
    e = damagedFileError(h, msg);
  } else if (prim == SQLITE_CONSTRAINT) {
    // The size test asks for at least one character after the 11-character prefix, so the substr
    // below gives a non-empty text. For "ORA-20001: stop", atoi starts after the dash and ends at
    // the colon with 20001, and the text is "stop".
    if (rc == SQLITE_CONSTRAINT_TRIGGER && msg.rfind("ORA-", 0) == 0 && msg.size() > 11) {
      // raised by one of our triggers: "ORA-nnnnn: text"
      e.code = std::atoi(msg.c_str() + 4);
      e.text = msg.substr(11);
    } else if (rc == SQLITE_CONSTRAINT_NOTNULL || msg.find("NOT NULL") != std::string::npos) {
      // "NOT NULL constraint failed: T.C"
      std::string col = after(msg, "failed: ");
      size_t dot = col.find('.');
      // Only the inner quotes are put in here: EMP.ID becomes EMP"."ID, and the next line adds the
      // outer pair to give ("EMP"."ID").
      std::string tail = dot == std::string::npos ? col : col.substr(0, dot) + "\".\"" + col.substr(dot + 1);
      e = ora(1400, "cannot insert NULL into (\"" + tail + "\")");
    } else if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ||
               msg.rfind("UNIQUE constraint failed", 0) == 0) {
      std::string what = after(msg, "failed: ");
      // Building a unique index over rows that already hold duplicates fails in the engine just as
      // an insert does, so the statement's first words tell the two apart. For an insert the
      // columns stand in for the constraint name, as in "unique constraint (T.A, T.B) violated".
      if (startsWith(upper(sql), "CREATE UNIQUE INDEX")) e = ora(1452);
      else e = ora(1, "unique constraint (" + upper(what) + ") violated");
    } else if (rc == SQLITE_CONSTRAINT_FOREIGNKEY || msg.rfind("FOREIGN KEY constraint failed", 0) == 0) {
      e = ora(2291, "integrity constraint violated - parent key not found");
    } else if (rc == SQLITE_CONSTRAINT_CHECK || msg.rfind("CHECK constraint failed", 0) == 0) {
      e = ora(2290, "check constraint (" + upper(after(msg, "failed: ")) + ") violated");
    } else {
      // Any other constraint failure, such as a trigger's message without the ORA- prefix, keeps
      // the engine's wording under code 1.
      e = ora(1, msg);
    }
  } else if (msg.rfind("no such table: ", 0) == 0 || msg.rfind("no such view", 0) == 0) {
    e = ora(942);
  } else if (msg.rfind("no such column: ", 0) == 0) {
    // Oracle quotes each part of a qualified name: "E"."NOSUCH".
    e = ora(904, quotedName(msg.substr(16)) + ": invalid identifier");
  } else if (msg.rfind("no such function: ", 0) == 0) {
    std::string name = upper(msg.substr(18));
    // A name that serverFunction recognises is reported as unimplemented, which tells the user
    // that the name itself is right. Any other name is an invalid identifier.
    e = serverFunction(name) ? ora(3001, "unimplemented feature: " + name)
                             : ora(904, "\"" + name + "\": invalid identifier");
  } else if (msg.find("ambiguous column name") != std::string::npos) {
    e = ora(918);
  } else if (msg.find("already exists") != std::string::npos || msg.rfind("there is already ", 0) == 0) {
    e = ora(955);
  } else if (msg.find("duplicate column name") != std::string::npos) {
    // The engine words both cases alike: adding a column that the table already has gives 1430,
    // and naming one twice in a new table gives 957.
    e = ora(startsWith(upper(sql), "ALTER TABLE") ? 1430 : 957);
  } else if (msg.find("parser stack overflow") != std::string::npos ||
             msg.rfind("Expression tree is too large", 0) == 0) {
    // The engine nests less than the limit checked while reading allows.
    e = ora(900, "statement nested too deeply: its sub-queries, calls or parentheses go deeper than can be run");
  } else if (msg.find("unrecognized token") != std::string::npos) {
    e = ora(911);
  } else if (msg.find("incomplete input") != std::string::npos) {
    e = ora(936);
  } else if (msg.find("syntax error") != std::string::npos) {
    // 'near "X": syntax error': a missing operand when X closes or separates, else extra text.
    std::string near = after(msg, "near \"");
    // For near "from": syntax error, the helper leaves from": syntax error, and cutting at the
    // quote gives FROM.
    near = upper(near.substr(0, near.find('"')));
    static const char* const kMissing[] = {"FROM", "WHERE", ",", ")", "GROUP", "ORDER", "HAVING", "UNION",
                                           "AND",  "OR",    "THEN", "ELSE", "END", "INTO", "VALUES", "SET"};
    bool missing = false;
    for (const char* k : kMissing)
      if (near == k) missing = true;
    // "select from t" stops at FROM, where an expression should have stood, and gives 936. A stray
    // word such as the last one in "select 1 from t a b" is not in the list and gives 933.
    e = ora(missing ? 936 : 933);
  } else if (msg.find("wrong number of arguments") != std::string::npos) {
    e = ora(909);
  } else if (valueCountError(msg, e)) {
  } else if (msg.find("ORDER BY term out of range") != std::string::npos) {
    e = ora(1785, "ORDER BY item must be the number of a SELECT-list expression");
  } else if (msg.find("cannot commit - no transaction") != std::string::npos) {
    // Oracle lets a session commit when nothing is open, so this becomes code 0 with an empty
    // text.
    e = ora(0, "");
  } else if (msg.find("no such savepoint") != std::string::npos) {
    e = ora(1086, "savepoint '" + upper(after(msg, "no such savepoint: ")) + "' never established");
  } else if (msg.find("datatype mismatch") != std::string::npos) {
    e = ora(1722);
  } else if (msg.rfind("ORA-", 0) == 0 && msg.size() > 11) {
    // raised by one of our SQL functions: "ORA-nnnnn: text"
    e.code = std::atoi(msg.c_str() + 4);
    e.text = msg.substr(11);
  } else if (prim == SQLITE_NOMEM) {
    e = ora(4030);
  } else if (userMistake(msg, e)) {
  } else {
    // The last resort keeps the engine's message inside the text, so a wording that no test knows
    // can still be read from the error.
    e = ora(600, "internal error code, arguments: [liteoci], [" + msg + "]");
  }
  // This works from the message alone, so it applies whichever branch chose the code. An offset
  // supplied by the engine is preferred.
  if (offset < 0 && msg.rfind("no such table: ", 0) == 0) offset = wordOffset(sql, msg.substr(15));
  // An offset equal to the length is accepted, since an error can lie at the very end of the
  // statement. One beyond it cannot belong to this sql and is dropped.
  if (offset >= 0 && offset <= static_cast<int>(sql.size())) e.offset = offset;
  return e;
}

}  // namespace liteoci
