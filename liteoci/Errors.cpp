// Oracle error codes and texts, and the translation of SQLite's errors into them.
#include "liteoci/Internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace liteoci {

namespace {

struct Msg {
  int code;
  const char* text;
};

const Msg kMessages[] = {
    {1, "unique constraint (.) violated"},
    {54, "resource busy and acquire with NOWAIT specified"},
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
    {1849, "hour must be between 1 and 12"},
    {1850, "hour must be between 0 and 23"},
    {1851, "minutes must be between 0 and 59"},
    {1852, "seconds must be between 0 and 59"},
    {1853, "seconds in day must be between 0 and 86399"},
    {1855, "AM/A.M. or PM/P.M. required"},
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
};

}  // namespace

std::string oraMessage(int code) {
  for (const Msg& m : kMessages)
    if (m.code == code) return m.text;
  return "Message " + std::to_string(code) + " not found";
}

std::string oraFormat(int code, const std::string& text) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ORA-%05d: ", code);
  return buf + text;
}

OraError ora(int code) { return OraError{code, oraMessage(code), -1}; }
OraError ora(int code, std::string text) { return OraError{code, std::move(text), -1}; }

namespace {

// The text between the first pair of delimiters after "prefix", or empty.
std::string after(const std::string& msg, const char* prefix) {
  size_t p = msg.find(prefix);
  if (p == std::string::npos) return {};
  return msg.substr(p + std::strlen(prefix));
}

// Where a missing table is named in the statement (SQLite gives no offset for it): the
// first whole-word occurrence of its last name part, or -1.
int wordOffset(const std::string& sql, const std::string& qualified) {
  std::string name = upper(qualified.substr(qualified.rfind('.') == std::string::npos ? 0 : qualified.rfind('.') + 1));
  if (name.empty()) return -1;
  std::string text = upper(sql);
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; };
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
  int columns = 0, values = 0;
  size_t has = msg.find(" has ");
  if (has != std::string::npos && msg.find("values were supplied") != std::string::npos &&
      std::sscanf(msg.c_str() + has, " has %d columns but %d values", &columns, &values) == 2) {
  } else if (std::sscanf(msg.c_str(), "%d values for %d columns", &values, &columns) == 2) {
  } else {
    return false;
  }
  e = ora(values > columns ? 913 : 947);
  return true;
}

}  // namespace

namespace {

// A damaged file met while running: named by the check of each attached file, else the
// session's own file is named.
OraError damagedFileError(sqlite3* h, const std::string& msg) {
  const char* own = h ? sqlite3_db_filename(h, "main") : nullptr;
  std::string file = own ? own : "";
  sqlite3_stmt* st = nullptr;
  if (h && sqlite3_prepare_v2(h, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const char* f = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      OraError e;
      if (f && *f && !verifyDatabaseFile(f, e)) {
        sqlite3_finalize(st);
        return e;
      }
    }
  }
  sqlite3_finalize(st);
  std::string damaged = damagedSchemaFile(h);
  if (!damaged.empty()) file = damaged;
  return ora(1122, "database file '" + file + "' failed verification check: " + msg);
}

// The server's own functions that the library does not carry: a call to one is refused by
// name, never taken for an unknown identifier.
bool serverFunction(const std::string& name) {
  static const char* const kNames[] = {
      "ANY_VALUE", "APPROX_COUNT", "APPROX_COUNT_DISTINCT", "APPROX_MEDIAN", "APPROX_PERCENTILE", "APPROX_RANK",
      "APPROX_SUM", "ASCIISTR", "BIN_TO_NUM", "CARDINALITY", "COLLECT", "COMPOSE", "CONVERT", "CORR_K", "CORR_S",
      "DBTIMEZONE", "DECOMPOSE", "DUMP", "FROM_TZ", "GROUP_ID", "INSTRB", "JSON_ARRAY", "JSON_ARRAYAGG",
      "JSON_OBJECT", "JSON_OBJECTAGG", "JSON_QUERY", "JSON_VALUE", "LNNVL", "NANVL", "NEW_TIME", "NLSSORT",
      "NLS_CHARSET_ID", "NLS_CHARSET_NAME", "ORA_HASH", "RAWTONHEX", "REMAINDER", "REVERSE", "ROUND_TIES_TO_EVEN",
      "SCN_TO_TIMESTAMP", "SESSIONTIMEZONE", "STANDARD_HASH", "STATS_BINOMIAL_TEST", "STATS_CROSSTAB",
      "STATS_F_TEST", "STATS_KS_TEST", "STATS_MODE", "STATS_MW_TEST", "STATS_ONE_WAY_ANOVA", "STATS_T_TEST_INDEP",
      "STATS_T_TEST_INDEPU", "STATS_T_TEST_ONE", "STATS_T_TEST_PAIRED", "STATS_WSR_TEST", "SUBSTRB",
      "SYS_CONTEXT", "SYS_EXTRACT_UTC", "SYS_GUID", "SYS_TYPEID", "SYS_XMLAGG", "TIMESTAMP_TO_SCN",
      "TO_BINARY_DOUBLE", "TO_BINARY_FLOAT", "TO_BLOB", "TO_CLOB", "TO_DSINTERVAL", "TO_LOB", "TO_MULTI_BYTE",
      "TO_NCLOB", "TO_SINGLE_BYTE", "TO_TIMESTAMP_TZ", "TO_YMINTERVAL", "TZ_OFFSET", "UNISTR", "USERENV", "VSIZE",
      "XMLAGG", "XMLELEMENT", "XMLFOREST"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

}  // namespace

OraError sqliteError(sqlite3* h, int rc, const std::string& sql) {
  std::string msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
  int offset = h ? sqlite3_error_offset(h) : -1;
  int prim = rc & 0xff;
  OraError e;
  if (fileFailureError(h, rc, e)) {
  } else if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED) {
    e = ora(54);
  } else if (prim == SQLITE_INTERRUPT) {
    e = ora(1013);
  } else if (prim == SQLITE_CORRUPT || prim == SQLITE_NOTADB) {
    e = damagedFileError(h, msg);
  } else if (prim == SQLITE_CONSTRAINT) {
    if (rc == SQLITE_CONSTRAINT_NOTNULL || msg.find("NOT NULL") != std::string::npos) {
      // "NOT NULL constraint failed: T.C"
      std::string col = after(msg, "failed: ");
      size_t dot = col.find('.');
      std::string tail = dot == std::string::npos ? col : col.substr(0, dot) + "\".\"" + col.substr(dot + 1);
      e = ora(1400, "cannot insert NULL into (\"" + tail + "\")");
    } else if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ||
               msg.rfind("UNIQUE constraint failed", 0) == 0) {
      std::string what = after(msg, "failed: ");
      e = ora(1, "unique constraint (" + upper(what) + ") violated");
    } else if (rc == SQLITE_CONSTRAINT_FOREIGNKEY || msg.rfind("FOREIGN KEY constraint failed", 0) == 0) {
      e = ora(2291, "integrity constraint violated - parent key not found");
    } else if (rc == SQLITE_CONSTRAINT_CHECK || msg.rfind("CHECK constraint failed", 0) == 0) {
      e = ora(2290, "check constraint (" + upper(after(msg, "failed: ")) + ") violated");
    } else {
      e = ora(1, msg);
    }
  } else if (msg.rfind("no such table: ", 0) == 0 || msg.rfind("no such view", 0) == 0) {
    e = ora(942);
  } else if (msg.rfind("no such column: ", 0) == 0) {
    // Oracle quotes each part of a qualified name: "E"."NOSUCH".
    std::string name = upper(msg.substr(16));
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 3))
      name.replace(dot, 1, "\".\"");
    e = ora(904, "\"" + name + "\": invalid identifier");
  } else if (msg.rfind("no such function: ", 0) == 0) {
    std::string name = upper(msg.substr(18));
    e = serverFunction(name) ? ora(3001, "unimplemented feature: " + name)
                             : ora(904, "\"" + name + "\": invalid identifier");
  } else if (msg.find("ambiguous column name") != std::string::npos) {
    e = ora(918);
  } else if (msg.find("already exists") != std::string::npos) {
    e = ora(955);
  } else if (msg.find("duplicate column name") != std::string::npos) {
    e = ora(957);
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
    near = upper(near.substr(0, near.find('"')));
    static const char* const kMissing[] = {"FROM", "WHERE", ",", ")", "GROUP", "ORDER", "HAVING", "UNION",
                                           "AND",  "OR",    "THEN", "ELSE", "END", "INTO", "VALUES", "SET"};
    bool missing = false;
    for (const char* k : kMissing)
      if (near == k) missing = true;
    e = ora(missing ? 936 : 933);
  } else if (msg.find("wrong number of arguments") != std::string::npos) {
    e = ora(909);
  } else if (valueCountError(msg, e)) {
  } else if (msg.find("ORDER BY term out of range") != std::string::npos) {
    e = ora(1785, "ORDER BY item must be the number of a SELECT-list expression");
  } else if (msg.find("cannot commit - no transaction") != std::string::npos) {
    e = ora(0, "");
  } else if (msg.find("no such savepoint") != std::string::npos) {
    e = ora(1086, "savepoint '" + upper(after(msg, "no such savepoint: ")) + "' never established");
  } else if (msg.find("datatype mismatch") != std::string::npos) {
    e = ora(1722);
  } else if (msg.rfind("ORA-", 0) == 0 && msg.size() > 11) {
    // raised by one of our SQL functions: "ORA-nnnnn: text"
    e.code = std::atoi(msg.c_str() + 4);
    e.text = msg.substr(11);
  } else {
    e = ora(600, "internal error code, arguments: [liteoci], [" + msg + "]");
  }
  if (offset < 0 && msg.rfind("no such table: ", 0) == 0) offset = wordOffset(sql, msg.substr(15));
  if (offset >= 0 && offset <= static_cast<int>(sql.size())) e.offset = offset;
  return e;
}

}  // namespace liteoci
