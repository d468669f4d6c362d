// The data dictionary: ALL_ and USER_ views over every schema of the session, made as
// temporary views at logon from SQLite's own catalogue, the library's catalogue and the
// constraints read from each table's CREATE statement.
#include "liteoci/Stmt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

namespace liteoci {

// Declared in the enclosing namespace on purpose: inside the unnamed namespace below, the same
// line would declare a different function, local to this unit. fnObjInfo calls it before it reads
// a table's or view's row.
int64_t objectNumber(Connection& c, const std::string& owner, const std::string& name);

namespace {

// The user data is the Connection whose address createDictionary gives when it registers the
// functions, so that object must stay at its address as long as SQL can still run on its handle.
Connection& connOf(sqlite3_context* ctx) { return *static_cast<Connection*>(sqlite3_user_data(ctx)); }

// An SQL NULL arrives here as the empty string, so a function that has to tell the two apart must
// look at sqlite3_value_type first, as fnDefault does.
std::string argText(sqlite3_value* v) {
  const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return p ? p : "";
}

std::string json(const std::string& s) {
  std::string out = "\"";
  // Taken as unsigned so that bytes from 0x80 up are not negative and do not fall under the
  // control character test.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out + "\"";
}

// ---- Column types as the dictionary shows them ------------------------------------

// A scale may be negative (NUMBER(5,-2)): an unknown one has a mark of its own.
constexpr int kNoScale = std::numeric_limits<int>::min();

// Splits a declared type into the columns the dictionary shows. Absent parts are marked rather
// than zeroed: -1 for the precision, kNoScale for the scale. fnTypePart turns those marks into
// NULL.
void typeParts(const std::string& decl, std::string& name, int& len, int& prec, int& scale) {
  ColumnDesc c;
  parseDeclType(decl, c);
  prec = -1;
  scale = kNoScale;
  len = c.size;
  switch (c.type) {
    case SQLT_CHR: name = upper(decl).rfind("NVARCHAR", 0) == 0 ? "NVARCHAR2" : "VARCHAR2"; break;
    case SQLT_AFC: name = "CHAR"; break;
    case SQLT_NUM:
      name = upper(decl).rfind("FLOAT", 0) == 0 ? "FLOAT" : "NUMBER";
      // A precision of 0 means none was declared, so prec keeps its -1.
      if (c.precision) prec = c.precision;
      // A scale of -127 counts as not given and leaves kNoScale in place; other negative scales
      // are real ones and go through.
      if (c.scale != -127) scale = c.scale;
      // The integer words show as NUMBER with no precision and a scale of 0, whatever the parsed
      // description holds, so INTEGER gives NUMBER, NULL, 0.
      if (upper(decl).rfind("INT", 0) == 0) {
        prec = -1;
        scale = 0;
      }
      break;
    case SQLT_DAT: name = "DATE"; break;
    case SQLT_LNG: name = "LONG"; break;
    case SQLT_LBI: name = "LONG RAW"; break;
    case SQLT_BIN: name = "RAW"; break;
    case SQLT_CLOB: name = "CLOB"; break;
    case SQLT_BLOB: name = "BLOB"; break;
    case SQLT_BFILEE: name = "BFILE"; break;
    case SQLT_RID: name = "ROWID"; break;
    // A type outside this list is shown as it was declared, in upper case.
    default: name = upper(decl);
  }
}

void fnTypeName(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string n;
  int l, p, s;
  typeParts(argText(argv[0]), n, l, p, s);
  sqlite3_result_text(ctx, n.c_str(), -1, SQLITE_TRANSIENT);
}

// ORA_TYPEPART(type, 'L' | 'P' | 'S'): length, precision or scale, each worked out afresh from the
// declared text.
void fnTypePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string n;
  int l, p, s;
  typeParts(argText(argv[0]), n, l, p, s);
  std::string what = argText(argv[1]);
  int v = what == "L" ? l : what == "P" ? p : s;
  // The scale needs its own test because a negative one is valid: NUMBER(5,-2) must answer 5 for
  // 'P' and -2 for 'S'. For length and precision a negative value can only mean absent.
  if (what == "S" ? v == kNoScale : v < 0) sqlite3_result_null(ctx);
  else sqlite3_result_int(ctx, v);
}

// ORA_COLTYPE(owner, table, 'table' | 'view', cid, type): the declared type, or for a view's
// computed column, which SQLite keeps without a type of the server's, the type its text describes.
void fnColType(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The declared type is the answer unless every test below succeeds, so a table's column or a
  // view that cannot be described keeps what SQLite reports.
  std::string type = argText(argv[4]);
  std::vector<Described> cols;
  int cid = sqlite3_value_int(argv[3]);
  if (engineTypeWord(type) && argText(argv[2]) == "view" &&
      describeView(connOf(ctx), argText(argv[0]), argText(argv[1]), cols) && cid >= 0 &&
      static_cast<size_t>(cid) < cols.size() && cols[static_cast<size_t>(cid)].known)
    type = oracleTypeName(cols[static_cast<size_t>(cid)]);
  sqlite3_result_text(ctx, type.c_str(), -1, SQLITE_TRANSIENT);
}

// SQLite keeps defaults as written in the rewritten DDL; show the Oracle text.
void fnDefault(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // A column without a default must show NULL; argText would have made it an empty string.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string d = argText(argv[0]);
  while (d.size() >= 2 && d.front() == '(' && d.back() == ')') d = d.substr(1, d.size() - 2);
  // ORA_SYSDATE ( ), ORA_USER(), ORA_NEXTVAL('OWNER', 'SEQ') ...: back to the words written
  auto skipBlanks = [&](size_t p) {
    while (p < d.size() && d[p] == ' ') ++p;
    return p;
  };
  // Reads one quoted name at p, blanks allowed on both sides. On success out holds the name
  // without its quotes and p stands on the next character that matters; on failure the caller
  // gives up on this call and leaves its text alone.
  auto quoted = [&](size_t& p, std::string& out) {
    p = skipBlanks(p);
    if (p >= d.size() || d[p] != '\'') return false;
    size_t e = d.find('\'', p + 1);
    if (e == std::string::npos) return false;
    out = d.substr(p + 1, e - p - 1);
    p = skipBlanks(e + 1);
    return true;
  };
  // Engine function on the left, the word the server knows on the right. ORA_NEXTVAL is the one
  // with arguments and has a branch of its own below.
  static const std::pair<const char*, const char*> kWords[] = {
      {"ORA_SYSDATE", "SYSDATE"}, {"ORA_USER", "USER"}, {"ORA_UID", "UID"}, {"ORA_NEXTVAL", "NEXTVAL"}};
  for (const auto& [fn, word] : kWords) {
    // The search goes on from at + 1 after a replacement as well as after a mismatch, so the loop
    // always advances and several calls in one default are all visited.
    for (size_t at = d.find(fn); at != std::string::npos; at = d.find(fn, at + 1)) {
      size_t p = skipBlanks(at + std::strlen(fn));
      // The parenthesis proves that the whole function name was matched: ORA_USER is also the
      // start of ORA_USERS_JSON, where the next character is an S.
      if (p >= d.size() || d[p] != '(') continue;
      std::string text = word, owner, seq;
      // The two quoted arguments become a dotted name: ORA_NEXTVAL('SCOTT', 'EMP_SEQ') turns into
      // SCOTT.EMP_SEQ.NEXTVAL.
      if (std::strcmp(fn, "ORA_NEXTVAL") == 0) {
        ++p;
        if (!quoted(p, owner) || p >= d.size() || d[p] != ',') continue;
        ++p;
        if (!quoted(p, seq)) continue;
        text = owner + "." + seq + ".NEXTVAL";
      } else {
        p = skipBlanks(p + 1);
      }
      if (p >= d.size() || d[p] != ')') continue;
      // p is on the closing parenthesis, so the length includes it. For ORA_SYSDATE() at 0, p is
      // 12 and 13 characters give way to SYSDATE.
      d.replace(at, p + 1 - at, text);
    }
  }
  sqlite3_result_text(ctx, d.c_str(), -1, SQLITE_TRANSIENT);
}

// ---- The library's catalogue --------------------------------------------------------

std::vector<Row> catalogRows(Connection& c, const char* sql, const std::vector<std::string>& args) {
  // Runs one query on the library's catalogue, with args bound as text to the ? marks in order,
  // and returns the rows read. A query that cannot be prepared gives no rows, which callers see
  // just like an empty result.
  std::vector<Row> rows;
  // Held until the function returns, through preparing, stepping and finalizing. The mutex is not
  // recursive, so a caller must not hold it already.
  std::lock_guard<std::mutex> lock(c.db->mu);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(c.db->catalog, sql, -1, &st, nullptr) != SQLITE_OK) return rows;
  for (size_t i = 0; i < args.size(); ++i)
    sqlite3_bind_text(st, static_cast<int>(i) + 1, args[i].c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) rows.push_back(readRow(st));
  sqlite3_finalize(st);
  return rows;
}

// The users come out as one JSON array because the session's SQL runs on c.h while the catalogue
// is read through c.db->catalog; ALL_USERS unfolds the array with json_each. The short keys must
// agree with the paths in that view.
void fnUsersJson(sqlite3_context* ctx, int, sqlite3_value**) {
  Connection& c = connOf(ctx);
  std::string out = "[";
  for (const Row& r : catalogRows(c, "SELECT name, user_id, created FROM users ORDER BY user_id", {})) {
    // out starts as "[", so a size above 1 means an element is already there and a comma is due.
    if (out.size() > 1) out += ',';
    out += "{\"u\":" + json(r[0].s) + ",\"i\":" + std::to_string(r[1].i) + ",\"c\":" + json(r[2].s) + "}";
  }
  out += "]";
  sqlite3_result_text(ctx, out.c_str(), -1, SQLITE_TRANSIENT);
}

// Feeds both ALL_SEQUENCES and the sequence rows at the end of ALL_OBJECTS, which is why the
// object number and dates are joined in. The join is a LEFT one so that a sequence without a row
// in objects is still listed.
void fnSequencesJson(sqlite3_context* ctx, int, sqlite3_value**) {
  Connection& c = connOf(ctx);
  std::string out = "[";
  for (const Row& r : catalogRows(c,
                                  "SELECT s.owner, s.name, min_value, max_value, increment_by, cycle_flag,"
                                  " last_number, cache_size, o.object_id, o.created, o.last_ddl FROM sequences s"
                                  " LEFT JOIN objects o ON o.owner = s.owner AND o.name = s.name AND"
                                  " o.type = 'SEQUENCE' ORDER BY s.owner, s.name",
                                  {})) {
    if (out.size() > 1) out += ',';
    // Numbers are written without quotes so that json_extract gives integers back and the views
    // compare and sort them as numbers. The cycle flag becomes Y for any value but 0.
    out += "{\"o\":" + json(r[0].s) + ",\"n\":" + json(r[1].s) + ",\"mn\":" + std::to_string(r[2].i) +
           ",\"mx\":" + std::to_string(r[3].i) + ",\"inc\":" + std::to_string(r[4].i) + ",\"cy\":" +
           json(r[5].i ? "Y" : "N") + ",\"last\":" + std::to_string(r[6].i) + ",\"cache\":" +
           std::to_string(r[7].i) + ",\"id\":" + std::to_string(r[8].i) + ",\"cr\":" + json(r[9].s) +
           ",\"dd\":" + json(r[10].s) + "}";
  }
  out += "]";
  sqlite3_result_text(ctx, out.c_str(), -1, SQLITE_TRANSIENT);
}

// The same scheme for ALL_SYNONYMS: owner and name of the synonym, then owner and name of what it
// points to. All four values are text.
void fnSynonymsJson(sqlite3_context* ctx, int, sqlite3_value**) {
  Connection& c = connOf(ctx);
  std::string out = "[";
  for (const Row& r :
       catalogRows(c, "SELECT owner, name, table_owner, table_name FROM synonyms ORDER BY owner, name", {})) {
    if (out.size() > 1) out += ',';
    out += "{\"o\":" + json(r[0].s) + ",\"n\":" + json(r[1].s) + ",\"to\":" + json(r[2].s) + ",\"tn\":" +
           json(r[3].s) + "}";
  }
  out += "]";
  sqlite3_result_text(ctx, out.c_str(), -1, SQLITE_TRANSIENT);
}

// ORA_OBJINFO(owner, name, type, 'ID' | 'CREATED' | 'LAST_DDL')
void fnObjInfo(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Connection& c = connOf(ctx);
  std::string owner = argText(argv[0]), name = argText(argv[1]), type = argText(argv[2]), what = argText(argv[3]);
  // The number returned is dropped here. The call has to come before the query so that a row it
  // may record for the table or view is already found, and before catalogRows takes its lock.
  if (type == "TABLE" || type == "VIEW") objectNumber(c, owner, name);
  auto rows = catalogRows(c, "SELECT object_id, created, last_ddl FROM objects WHERE owner = ? AND name = ? AND type = ?",
                          {owner, name, type});
  // An object without a catalogue row, which an index may be, shows NULL for its number and dates
  // rather than failing the whole view.
  if (rows.empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  // The number goes back as an integer, the dates as text. Any word other than ID and CREATED is
  // answered with the last DDL time.
  if (what == "ID") sqlite3_result_int64(ctx, rows[0][0].i);
  else sqlite3_result_text(ctx, (what == "CREATED" ? rows[0][1] : rows[0][2]).s.c_str(), -1, SQLITE_TRANSIENT);
}

// ORA_VIEWTEXT(owner, name, sql): the text kept in the catalogue for the view or, when there is
// none, the third argument, for which ALL_VIEWS passes the statement SQLite stores.
void fnViewText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Connection& c = connOf(ctx);
  auto rows = catalogRows(c, "SELECT text FROM view_texts WHERE owner = ? AND name = ?",
                          {argText(argv[0]), argText(argv[1])});
  if (rows.empty()) sqlite3_result_value(ctx, argv[2]);
  else sqlite3_result_text(ctx, rows[0][0].s.c_str(), -1, SQLITE_TRANSIENT);
}

// ---- Constraints from CREATE TABLE ------------------------------------------------------

struct Constraint {
  // One constraint as read from the DDL. type is P, U, C or R; cond is filled only for C, refTable
  // and refCols only for R. name stays empty for an unnamed constraint until constraintsOf gives
  // it one.
  std::string name, type, cond, refTable;
  // Both lists keep the order of the statement. Key positions and the comparison with the columns
  // of an error message depend on it.
  std::vector<std::string> cols, refCols;
  bool rowidAlias = false;  // INTEGER PRIMARY KEY: no index of its own
};

// The name as the dictionary stores it: emp becomes EMP, while "Emp" loses its quotes and keeps
// its case.
std::string ident(const Token& t) {
  if (t.type == Token::QIdent) return t.text.substr(1, t.text.size() - 2);
  return upper(t.text);
}

std::vector<Constraint> parseConstraints(const std::string& sql) {
  // Works in passes: tokenize, drop blanks and comments, split the bracketed list into
  // definitions, read the constraints of each, then complete the table-level checks. The order of
  // the result is the order of the statement, and generatedName and fnIndexName both count on it.
  // An empty statement gives an empty list.
  std::vector<Constraint> out;
  // all keeps the comments, which writtenAfter needs to find the original condition; t holds only
  // the tokens with meaning, so the parsing below can look at t[i + 1] without skipping blanks.
  std::vector<Token> all, t;
  OraError ignored;
  tokenize(sql, all, ignored);
  // The condition as written, kept in a comment right after its parentheses.
  auto writtenAfter = [&](size_t pos) -> std::string {
    // Only the first token after pos that is not a blank counts. If it is a comment starting with
    // the mark, its text is returned without the mark and without the two characters that close
    // it.
    for (const Token& x : all) {
      if (x.pos <= pos || x.type == Token::Space) continue;
      if (x.type == Token::Comment && x.text.rfind(kCheckTextMark, 0) == 0)
        return x.text.substr(std::strlen(kCheckTextMark), x.text.size() - std::strlen(kCheckTextMark) - 2);
      break;
    }
    // A value no condition would have, so that condText can tell "nothing kept" from a kept text
    // that is empty.
    return std::string("\x01");
  };
  for (Token& x : all)
    if (x.type != Token::Space && x.type != Token::Comment) t.push_back(x);
  // The first parenthesis opens the column list. A statement without one leaves open at the end of
  // t, and no definitions are found.
  size_t open = 0;
  while (open < t.size() && t[open].text != "(") ++open;
  // split the definitions at depth 1
  std::vector<std::pair<size_t, size_t>> defs;
  int depth = 0;
  size_t start = open + 1;
  // Each definition is a half-open range of token indexes. Only commas at depth 1 separate them:
  // in T (A NUMBER(5,2), B INT) the comma inside NUMBER(5,2) is at depth 2, so the result is two
  // definitions. What follows the closing parenthesis of the list is not read.
  for (size_t i = open; i < t.size(); ++i) {
    if (t[i].text == "(") ++depth;
    if (t[i].text == ")") {
      if (--depth == 0) {
        defs.emplace_back(start, i);
        break;
      }
    }
    if (depth == 1 && t[i].text == ",") {
      defs.emplace_back(start, i);
      start = i + 1;
    }
  }
  // Reads a bracketed list of names and moves i past its closing parenthesis. Without an opening
  // one i stays put and the list is empty, as for REFERENCES DEPT with no columns named.
  auto parenList = [&](size_t& i, size_t e) {
    std::vector<std::string> cols;
    if (i < e && t[i].text == "(") {
      for (++i; i < e && t[i].text != ")"; ++i)
        if (t[i].type == Token::Word || t[i].type == Token::QIdent) cols.push_back(ident(t[i]));
      ++i;
    }
    return cols;
  };
  // Takes the condition between a CHECK's parentheses and leaves i after them. Nested parentheses
  // are counted, so SAL > (1 + 2) is not cut at the inner one.
  auto condText = [&](size_t& i, size_t e) {
    std::string s;
    if (i < e && t[i].text == "(") {
      int d = 0;
      size_t a = i;
      for (; i < e; ++i) {
        if (t[i].text == "(") ++d;
        if (t[i].text == ")" && --d == 0) break;
      }
      // Cut from the statement itself by token positions, not put together from tokens, so the
      // spacing and case inside the condition are kept; only blanks at the ends go.
      size_t from = t[a].pos + 1, to = t[i].pos;
      s = sql.substr(from, to - from);
      size_t x = s.find_first_not_of(' '), y = s.find_last_not_of(' ');
      s = x == std::string::npos ? std::string() : s.substr(x, y - x + 1);
      // The condition as first written, when it was kept, takes precedence over the rewritten one
      // SQLite runs.
      std::string written = writtenAfter(t[i].pos);
      if (written != "\x01") s = written;
      ++i;
    }
    return s;
  };
  for (auto [a, e] : defs) {
    if (a >= e) continue;
    // The first word tells a table-level constraint from a column definition. For a column, that
    // first token is its name and the next one its type.
    bool tableLevel = t[a].isWord("CONSTRAINT") || t[a].isWord("PRIMARY") || t[a].isWord("UNIQUE") ||
                      t[a].isWord("FOREIGN") || t[a].isWord("CHECK");
    std::string column = tableLevel ? "" : ident(t[a]);
    std::string colType = !tableLevel && a + 1 < e ? upper(t[a + 1].text) : "";
    size_t i = tableLevel ? a : a + 1;
    // A CONSTRAINT clause only names what comes after it, so the name waits here until the
    // constraint itself has been read.
    std::string pendingName;
    while (i < e) {
      if (t[i].isWord("CONSTRAINT") && i + 1 < e) {
        pendingName = ident(t[i + 1]);
        i += 2;
        continue;
      }
      Constraint c;
      c.name = pendingName;
      if (t[i].isWord("PRIMARY") && i + 1 < e && t[i + 1].isWord("KEY")) {
        i += 2;
        c.type = "P";
        c.cols = tableLevel ? parenList(i, e) : std::vector<std::string>{column};
        // SQLite makes a column declared INTEGER PRIMARY KEY the rowid itself and builds no index
        // for it, whereas INT PRIMARY KEY gets one. fnIndexName must leave the first kind out when
        // it counts.
        c.rowidAlias = !tableLevel && colType == "INTEGER";
      } else if (t[i].isWord("UNIQUE")) {
        ++i;
        c.type = "U";
        c.cols = tableLevel ? parenList(i, e) : std::vector<std::string>{column};
      } else if (t[i].isWord("CHECK")) {
        ++i;
        c.type = "C";
        c.cond = condText(i, e);
        // A column's own check belongs to that column. For a table-level one the list stays empty
        // here, which is the sign for the last pass to fill it.
        c.cols = tableLevel ? std::vector<std::string>{} : std::vector<std::string>{column};
      } else if (t[i].isWord("FOREIGN") || t[i].isWord("REFERENCES")) {
        c.type = "R";
        if (t[i].isWord("FOREIGN")) {
          i += 2;  // FOREIGN KEY
          c.cols = parenList(i, e);
        } else {
          c.cols = {column};
        }
        // The table form and the column form meet here: after FOREIGN KEY (...) the word
        // REFERENCES follows, and in the column form it is the current token.
        if (i < e && t[i].isWord("REFERENCES")) ++i;
        if (i < e) c.refTable = ident(t[i++]);
        // For a qualified table the name after the dot replaces the first part: SCOTT.DEPT is kept
        // as DEPT, and the schema is not recorded.
        if (i + 1 < e && t[i].text == ".") {
          c.refTable = ident(t[i + 1]);
          i += 2;
        }
        c.refCols = parenList(i, e);
      } else {
        // Anything else, such as the type, its size, DEFAULT, NOT NULL or ON DELETE, is passed one
        // token at a time until a constraint word turns up.
        ++i;
        continue;
      }
      // The name is used up, so a second constraint in the same definition does not inherit it.
      pendingName.clear();
      out.push_back(std::move(c));
    }
  }
  // A table-level check names the table's columns its condition uses, as the server lists them.
  std::vector<std::string> columns;
  // The column names can only be gathered once all definitions are known, because a check may
  // stand before a column it uses.
  for (auto [a, e] : defs) {
    if (a >= e) continue;
    bool tableLevel = t[a].isWord("CONSTRAINT") || t[a].isWord("PRIMARY") || t[a].isWord("UNIQUE") ||
                      t[a].isWord("FOREIGN") || t[a].isWord("CHECK");
    if (!tableLevel) columns.push_back(ident(t[a]));
  }
  for (Constraint& c : out) {
    if (c.type != "C" || !c.cols.empty()) continue;
    std::vector<Token> words;
    tokenize(c.cond, words, ignored);
    // Words of the condition that are column names are added once each, in order of first use:
    // LOSAL < HISAL AND LOSAL > 0 gives LOSAL, HISAL. Keywords and functions drop out because they
    // match no column.
    for (const Token& w : words) {
      if (w.type != Token::Word && w.type != Token::QIdent) continue;
      std::string name = ident(w);
      if (std::find(columns.begin(), columns.end(), name) != columns.end() &&
          std::find(c.cols.begin(), c.cols.end(), name) == c.cols.end())
        c.cols.push_back(name);
    }
  }
  return out;
}

// Makes a name for an unnamed constraint from a 32-bit FNV-1a hash of OWNER.TABLE and its position
// k. Nothing is stored, so the name must come out the same on every call; otherwise the views and
// the error messages would disagree.
std::string generatedName(const std::string& owner, const std::string& table, size_t k) {
  uint32_t h = 2166136261u;
  for (char ch : owner + "." + table) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  char buf[32];
  // The hash gives 0 to 89999 and k the last digit, so the number stays within six digits: a
  // remainder of 1234 with k = 2 gives SYS_C012342.
  std::snprintf(buf, sizeof buf, "SYS_C%06u", (h % 90000u) * 10u + static_cast<unsigned>(k % 10));
  return buf;
}

// The CREATE statement SQLite keeps for a table. db is the name SQLite knows the schema by, main
// for the session's own. An unknown schema or table gives an empty string, from which
// parseConstraints reads no constraints.
std::string tableSql(sqlite3* h, const std::string& db, const std::string& table) {
  std::string sql = "SELECT sql FROM \"" + db + "\".sqlite_master WHERE type = 'table' AND name = ?";
  sqlite3_stmt* st = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out = p ? p : "";
    }
  }
  // Finalizing a null statement does nothing, so the path where preparing failed needs no test.
  sqlite3_finalize(st);
  return out;
}

std::vector<Constraint> constraintsOf(sqlite3* h, const std::string& db, const std::string& owner,
                                      const std::string& table) {
  // Read and parsed anew on each call, so a changed table is seen at once. The position k covers
  // named constraints too: an unnamed one that is third in the statement gets k = 2 even if the
  // first two have names.
  std::vector<Constraint> cs = parseConstraints(tableSql(h, db, table));
  for (size_t k = 0; k < cs.size(); ++k)
    if (cs[k].name.empty()) cs[k].name = generatedName(owner, table, k);
  return cs;
}

// ORA_CONSTRAINTS_JSON(db, owner): every constraint of every table of a schema.
void fnConstraintsJson(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3* h = sqlite3_context_db_handle(ctx);
  std::string db = argText(argv[0]), owner = argText(argv[1]);
  // The table names are collected and the statement finished first; constraintsOf then prepares
  // statements of its own on the same handle.
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  std::string sql = "SELECT name FROM \"" + db + "\".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'";
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  std::string out = "[";
  for (const std::string& table : tables) {
    for (const Constraint& c : constraintsOf(h, db, owner, table)) {
      // A foreign key shows the name of the primary key of the table it refers to, looked up in
      // the same schema. It stays empty when that table has none.
      std::string rName;
      if (c.type == "R")
        for (const Constraint& r : constraintsOf(h, db, owner, c.refTable))
          if (r.type == "P") rName = r.name;
      if (out.size() > 1) out += ',';
      // Fields that do not apply to the type are written as a JSON null, which json_extract turns
      // into an SQL NULL. Whether a name counts as generated is judged by its SYS_C prefix alone.
      out += "{\"n\":" + json(c.name) + ",\"t\":" + json(c.type) + ",\"tb\":" + json(table) + ",\"cond\":" +
             (c.type == "C" ? json(c.cond) : "null") + ",\"ro\":" + (c.type == "R" ? json(owner) : "null") +
             ",\"rn\":" + (c.type == "R" ? json(rName) : "null") + ",\"g\":" +
             json(c.name.rfind("SYS_C", 0) == 0 ? "GENERATED NAME" : "USER NAME") + ",\"cols\":[";
      // The columns are an array inside the element; ALL_CONS_COLUMNS opens it with a second
      // json_each to get one row per column.
      for (size_t i = 0; i < c.cols.size(); ++i) out += (i ? "," : "") + json(c.cols[i]);
      out += "]}";
    }
  }
  out += "]";
  sqlite3_result_text(ctx, out.c_str(), -1, SQLITE_TRANSIENT);
}

// ORA_INDEXNAME(db, owner, table, index): the constraint's name for SQLite's own indexes.
void fnIndexName(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string db = argText(argv[0]), owner = argText(argv[1]), table = argText(argv[2]), index = argText(argv[3]);
  // SQLite names the indexes it builds for keys sqlite_autoindex_TABLE_N, with N from 1 in the
  // order of the constraints. Any other index has a name given by the user and is returned
  // unchanged.
  std::string prefix = "sqlite_autoindex_" + table + "_";
  if (index.rfind(prefix, 0) != 0) {
    sqlite3_result_text(ctx, index.c_str(), -1, SQLITE_TRANSIENT);
    return;
  }
  int n = std::atoi(index.c_str() + prefix.size());
  int k = 0;
  for (const Constraint& c : constraintsOf(sqlite3_context_db_handle(ctx), db, owner, table)) {
    // Counts just the constraints that have an index of their own. With ID INTEGER PRIMARY KEY,
    // CODE UNIQUE and UNIQUE (A, B), index 2 belongs to the key on A and B, because the primary
    // key is the rowid and is not counted.
    if ((c.type == "P" && !c.rowidAlias) || c.type == "U") {
      if (++k == n) {
        sqlite3_result_text(ctx, c.name.c_str(), -1, SQLITE_TRANSIENT);
        return;
      }
    }
  }
  // When no constraint has that number the index still gets a generated name, the same on each
  // call, instead of SQLite's internal one.
  std::string g = generatedName(owner, table, static_cast<size_t>(n) + 5);
  sqlite3_result_text(ctx, g.c_str(), -1, SQLITE_TRANSIENT);
}

// An SQL string literal with inner quotes doubled: O'NEIL becomes 'O''NEIL'. The view bodies are
// built as text, so owner names go in through here.
std::string q(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Joins one SELECT per schema with UNION ALL. The first schema is the one SQLite calls main, but
// its owner is shown by its real name. The list is read while the view text is built, so a schema
// added to it later does not appear in views already made.
std::string unionOf(const Connection& c, const std::function<std::string(const std::string& db, const std::string& owner)>& part) {
  std::string sql;
  for (size_t i = 0; i < c.schemas.size(); ++i) {
    if (i) sql += " UNION ALL ";
    sql += part(i == 0 ? "main" : c.schemas[i], c.schemas[i]);
  }
  return sql;
}

// Goes straight after a column name in the view text and hides SQLite's own tables and automatic
// indexes.
const char* const kNotInternal = " NOT LIKE 'sqlite%'";

}  // namespace

// A UNIQUE key of several columns takes on the server any number of rows whose key is all NULL,
// but only one of each other key, NULLs compared as equal: (1, NULL) twice is refused. The
// engine's own index takes rows with any NULL: a trigger refuses those that repeat a key, with
// the engine's message of a unique key, which then names the constraint.
void guardUniqueKeys(Connection& c, const std::string& owner, const std::string& table) {
  // The session's own schema is open as main; the others go by their own names.
  std::string db = owner == c.user ? "main" : owner;
  auto quote = [](const std::string& n, char q) {
    std::string out(1, q);
    for (char ch : n) {
      if (ch == q) out += q;
      out += ch;
    }
    return out + q;
  };
  std::vector<Constraint> cs = constraintsOf(c.h, db, owner, table);
  for (size_t k = 0; k < cs.size(); ++k) {
    const Constraint& u = cs[k];
    // A key of one column needs no trigger: if its value is NULL the whole key is NULL, and any
    // number of those is allowed.
    if (u.type != "U" || u.cols.size() < 2) continue;
    // Four lists built side by side. For UNIQUE (A, B): some NEW value is NULL, some NEW value is
    // not, the row's columns equal the NEW ones, and T.A, T.B for the message.
    std::string anyNull, anyValue, same, names;
    for (size_t i = 0; i < u.cols.size(); ++i) {
      std::string col = quote(u.cols[i], '"');
      anyNull += (i ? " OR NEW." : "NEW.") + col + " IS NULL";
      anyValue += (i ? " OR NEW." : "NEW.") + col + " IS NOT NULL";
      // IS instead of = makes NULL equal to NULL, which is the comparison the server's rule asks
      // for.
      same += (i ? " AND " : "") + col + " IS NEW." + col;
      names += (i ? ", " : "") + table + "." + u.cols[i];
    }
    // Left open inside the EXISTS subquery, so that the update trigger can add one more condition
    // before the parentheses are closed. The message has the form of SQLite's own so that
    // refineConstraintError can find the columns in it.
    std::string raise = "SELECT RAISE(ABORT, " + quote("UNIQUE constraint failed: " + names, '\'') + ") WHERE EXISTS "
                        "(SELECT 1 FROM " + quote(table, '"') + " WHERE " + same;
    // Fires only for keys that are partly NULL. A key without NULLs is left to the index, and one
    // that is all NULL is always accepted.
    std::string when = " WHEN (" + anyNull + ") AND (" + anyValue + ") BEGIN " + raise;
    // The constraint's position in the statement is part of the trigger name, so several keys of
    // one table do not clash, and IF NOT EXISTS lets the function run again on the same table.
    auto trigger = [&](const char* suffix) {
      return "CREATE TRIGGER IF NOT EXISTS " + quote(db, '"') + "." +
             quote("ORA$UK_" + table + "_" + std::to_string(k) + suffix, '"');
    };
    std::string cols;
    for (size_t i = 0; i < u.cols.size(); ++i) cols += (i ? ", " : "") + quote(u.cols[i], '"');
    // Before an insert the new row is not yet in the table, so any match is a repeat. On an update
    // the old row is still there and would match itself when its key does not change, hence the
    // ROWID test.
    std::string sql = trigger("_I") + " BEFORE INSERT ON " + quote(table, '"') + when + "); END; " + trigger("_U") +
                      " BEFORE UPDATE OF " + cols + " ON " + quote(table, '"') + when + " AND ROWID <> OLD.ROWID); END;";
    sqlite3_exec(c.h, sql.c_str(), nullptr, nullptr, nullptr);
  }
}

// Names the constraint a DML statement violated, as the server's messages do:
// "unique constraint (SCOTT.PK_EMP) violated".
void refineConstraintError(Connection& c, const Translation& tr, OraError& e) {
  // Without a table known from the translated statement there is nothing to look up, and the error
  // keeps its general text.
  if (tr.dmlTable.empty()) return;
  std::string owner = tr.dmlSchema.empty() ? c.user : tr.dmlSchema;
  std::string db = owner == c.user ? "main" : owner;
  // Finds the name of the first constraint of a type on the statement's table. An empty column
  // list matches any of that type; otherwise the columns must be the same and in the same order.
  auto named = [&](const char* type, const std::vector<std::string>& cols) -> std::string {
    for (const Constraint& k : constraintsOf(c.h, db, owner, tr.dmlTable))
      if (k.type == type && (cols.empty() || k.cols == cols)) return k.name;
    return {};
  };
  if (e.code == 1732) {
    // a view made WITH READ ONLY refuses every change as the server does
    auto rows = catalogRows(c, "SELECT text FROM view_texts WHERE owner = ? AND name = ?", {owner, tr.dmlTable});
    std::vector<Token> toks, sig;
    OraError ignored;
    if (!rows.empty() && rows[0][0].kind == Value::Text && tokenize(rows[0][0].s, toks, ignored)) {
      for (Token& t : toks)
        if (t.type != Token::Space && t.type != Token::Comment && t.text != ";") sig.push_back(std::move(t));
      char option;
      viewOptionAt(sig, option);
      // Only a view with the read-only option changes the error; other views keep code 1732.
      if (option == 'R') e = ora(42399, "cannot perform a DML operation on a read-only view");
    }
  } else if (e.code == 1) {
    // the text holds "(T.A, T.B)" from SQLite's message
    std::vector<std::string> cols;
    size_t open = e.text.find('('), close = e.text.rfind(')');
    // Example: (EMP.ENAME, EMP.DEPTNO) is split at the comma and each part cut after its last dot,
    // leaving ENAME and DEPTNO to compare with the constraints' columns.
    std::string list = open == std::string::npos ? "" : e.text.substr(open + 1, close - open - 1);
    size_t p = 0;
    while (p < list.size()) {
      size_t comma = list.find(',', p);
      std::string item = list.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
      size_t dot = item.rfind('.');
      item = item.substr(dot == std::string::npos ? 0 : dot + 1);
      size_t a = item.find_first_not_of(' ');
      cols.push_back(a == std::string::npos ? item : item.substr(a));
      if (comma == std::string::npos) break;
      p = comma + 1;
    }
    // The primary key is tried first, then the unique ones. If neither has these columns, the text
    // stays as it came.
    std::string name = named("P", cols);
    if (name.empty()) name = named("U", cols);
    if (!name.empty()) e.text = "unique constraint (" + owner + "." + name + ") violated";
  } else if (e.code == 1400) {
    // The text ends in a quoted column and a parenthesis, as in "ENAME"). Searching back from the
    // third character from the end skips the closing quote and finds the opening one.
    std::string col = e.text.substr(e.text.rfind('"', e.text.size() - 3) + 1);
    col = col.substr(0, col.find('"'));
    std::string target = "(\"" + owner + "\".\"" + tr.dmlTable + "\".\"" + col + "\")";
    // The server has separate codes for the two cases: 1407 for an update to NULL, while an insert
    // keeps 1400.
    if (tr.kind == StmtKind::Update) e = ora(1407, "cannot update " + target + " to NULL");
    else e.text = "cannot insert NULL into " + target;
  } else if (e.code == 2290) {
    // What stands in the parentheses may be the constraint's name or, for an unnamed one, its
    // condition. It is compared with both, and when nothing matches it serves as the name itself.
    std::string what = e.text.substr(e.text.find('(') + 1);
    what = what.substr(0, what.rfind(')'));
    std::string name = what;
    for (const Constraint& k : constraintsOf(c.h, db, owner, tr.dmlTable))
      if (k.type == "C" && (upper(k.cond) == what || k.name == what)) name = k.name;
    e.text = "check constraint (" + owner + "." + name + ") violated";
  } else if (e.code == 2291) {
    // SQLite's foreign key failure names neither the constraint nor the side at fault, so both are
    // worked out here: the first foreign key of this table, and the first one in the schema that
    // refers to it.
    std::string name = named("R", {});
    // The foreign keys of the schema's other tables that point at this one.
    std::string childKey;
    {
      sqlite3_stmt* st = nullptr;
      std::string sql = "SELECT name FROM \"" + db + "\".sqlite_master WHERE type = 'table'";
      std::vector<std::string> tables;
      if (sqlite3_prepare_v2(c.h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) tables.push_back(upper(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
      sqlite3_finalize(st);
      for (const std::string& t : tables)
        for (const Constraint& k : constraintsOf(c.h, db, owner, t))
          if (k.type == "R" && upper(k.refTable) == tr.dmlTable && childKey.empty()) childKey = k.name;
    }
    // Deleting a parent, or changing its key, finds child rows.
    if (tr.kind == StmtKind::Delete || (tr.kind == StmtKind::Update && name.empty() && !childKey.empty())) {
      // A delete can only fail on child rows. An update is taken that way only when this table has
      // no foreign key itself but another refers to it; otherwise the missing parent is reported.
      name = childKey;
      e = ora(2292, "integrity constraint (" + owner + "." + (name.empty() ? "FOREIGN_KEY" : name) +
                        ") violated - child record found");
    } else {
      // FOREIGN_KEY fills the place of the name when no constraint was found, so the message keeps
      // its form.
      e.text = "integrity constraint (" + owner + "." + (name.empty() ? "FOREIGN_KEY" : name) +
               ") violated - parent key not found";
    }
  }
}

void createDictionary(Connection& c) {
  // The functions the view bodies call. SQLite looks a function up by name and number of
  // arguments, so a count here must match the calls in the views or their queries fail.
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  } fns[] = {{"ORA_TYPENAME", 1, fnTypeName},         {"ORA_TYPEPART", 2, fnTypePart},
             {"ORA_COLTYPE", 5, fnColType},
             {"ORA_DEFAULT", 1, fnDefault},           {"ORA_USERS_JSON", 0, fnUsersJson},
             {"ORA_SEQUENCES_JSON", 0, fnSequencesJson}, {"ORA_OBJINFO", 4, fnObjInfo},
             {"ORA_SYNONYMS_JSON", 0, fnSynonymsJson},
             {"ORA_VIEWTEXT", 3, fnViewText},         {"ORA_CONSTRAINTS_JSON", 2, fnConstraintsJson},
             {"ORA_INDEXNAME", 4, fnIndexName}};
  // Registered without SQLITE_DETERMINISTIC: the answers depend on the catalogue and the current
  // tables, which can change between calls. The address of c travels along for connOf.
  for (const Fn& f : fns) sqlite3_create_function_v2(c.h, f.name, f.args, SQLITE_UTF8, &c, f.fn, nullptr, nullptr, nullptr);

  // Pairs of view name and SELECT, created in this order at the end. Each name after AS is what
  // applications select by.
  std::vector<std::pair<std::string, std::string>> views{
      {"ALL_USERS", "SELECT json_extract(value, '$.u') AS USERNAME, json_extract(value, '$.i') AS USER_ID,"
                    " json_extract(value, '$.c') AS CREATED FROM json_each(ORA_USERS_JSON())"}};
  // Columns SQLite has no counterpart for are constants, and the row count is NULL. TEMPORARY is
  // quoted because it is a keyword to SQLite.
  views.emplace_back("ALL_TABLES", unionOf(c, [](const std::string& db, const std::string& o) {
                       return "SELECT " + q(o) + " AS OWNER, name AS TABLE_NAME, 'USERS' AS TABLESPACE_NAME,"
                              " 'VALID' AS STATUS, NULL AS NUM_ROWS, 'N' AS \"TEMPORARY\" FROM \"" + db +
                              "\".sqlite_master WHERE type = 'table' AND name" + kNotInternal;
                     }));
  views.emplace_back("ALL_VIEWS", unionOf(c, [](const std::string& db, const std::string& o) {
                       return "SELECT " + q(o) + " AS OWNER, name AS VIEW_NAME, length(ORA_VIEWTEXT(" + q(o) +
                              ", name, sql)) AS TEXT_LENGTH, ORA_VIEWTEXT(" + q(o) + ", name, sql) AS TEXT FROM \"" +
                              db + "\".sqlite_master WHERE type = 'view'";
                     }));
  views.emplace_back(
      "ALL_OBJECTS",
      unionOf(c,
              [](const std::string& db, const std::string& o) {
                // SQLite writes types in lower case while the catalogue is asked for TABLE and
                // VIEW, hence upper(type). The sequences joined on afterwards must supply the same
                // 11 columns in the same order, because UNION ALL matches them by position.
                return "SELECT " + q(o) + " AS OWNER, name AS OBJECT_NAME, NULL AS SUBOBJECT_NAME, ORA_OBJINFO(" +
                       q(o) + ", name, upper(type), 'ID') AS OBJECT_ID, ORA_OBJINFO(" + q(o) +
                       ", name, upper(type), 'ID') AS DATA_OBJECT_ID, upper(type) AS OBJECT_TYPE, ORA_OBJINFO(" +
                       q(o) + ", name, upper(type), 'CREATED') AS CREATED, ORA_OBJINFO(" + q(o) +
                       ", name, upper(type), 'LAST_DDL') AS LAST_DDL_TIME, 'VALID' AS STATUS, 'N' AS \"TEMPORARY\","
                       " 'N' AS \"GENERATED\" FROM \"" +
                       db + "\".sqlite_master WHERE type IN ('table', 'view', 'index') AND name" + kNotInternal;
              }) +
          " UNION ALL SELECT json_extract(value, '$.o'), json_extract(value, '$.n'), NULL, json_extract(value, '$.id'),"
          " NULL, 'SEQUENCE', json_extract(value, '$.cr'), json_extract(value, '$.dd'), 'VALID', 'N', 'N'"
          " FROM json_each(ORA_SEQUENCES_JSON())");
  views.emplace_back("ALL_TAB_COLUMNS", unionOf(c, [](const std::string& db, const std::string& o) {
                       // An SQL expression, not a value: it is pasted into each column that needs
                       // the type, so that a view's computed column is resolved before its parts
                       // are taken.
                       std::string type = "ORA_COLTYPE(" + q(o) + ", m.name, m.type, p.cid, p.type)";
                       return "SELECT " + q(o) + " AS OWNER, m.name AS TABLE_NAME, p.name AS COLUMN_NAME,"
                              " ORA_TYPENAME(" + type + ") AS DATA_TYPE, ORA_TYPEPART(" + type + ", 'L') AS DATA_LENGTH,"
                              " ORA_TYPEPART(" + type + ", 'P') AS DATA_PRECISION, ORA_TYPEPART(" + type +
                              ", 'S') AS DATA_SCALE, CASE WHEN p.\"notnull\" OR p.pk THEN 'N' ELSE 'Y' END AS NULLABLE,"
                              " p.cid + 1 AS COLUMN_ID, ORA_DEFAULT(p.dflt_value) AS DATA_DEFAULT,"
                              " ORA_TYPEPART(" + type + ", 'L') AS CHAR_LENGTH FROM \"" +
                              db + "\".sqlite_master m, pragma_table_info(m.name, '" + db +
                              "') p WHERE m.type IN ('table', 'view') AND m.name" + kNotInternal;
                     }));
  views.emplace_back("ALL_INDEXES", unionOf(c, [](const std::string& db, const std::string& o) {
                       // The name filter looks at the table, not the index, so the automatic
                       // indexes of keys are listed here, under their constraint's name.
                       return "SELECT " + q(o) + " AS OWNER, ORA_INDEXNAME('" + db + "', " + q(o) +
                              ", m.name, il.name) AS INDEX_NAME, 'NORMAL' AS INDEX_TYPE, " + q(o) +
                              " AS TABLE_OWNER, m.name AS TABLE_NAME, 'TABLE' AS TABLE_TYPE,"
                              " CASE WHEN il.\"unique\" THEN 'UNIQUE' ELSE 'NONUNIQUE' END AS UNIQUENESS,"
                              " 'VALID' AS STATUS FROM \"" +
                              db + "\".sqlite_master m, pragma_index_list(m.name, '" + db +
                              "') il WHERE m.type = 'table' AND m.name" + kNotInternal;
                     }));
  // The index's columns come from functions of the table and the index, so they are joined in that order:
  // left free, SQLite may scan them first when the view is joined to itself and grouped, and find none.
  views.emplace_back("ALL_IND_COLUMNS", unionOf(c, [](const std::string& db, const std::string& o) {
                       return "SELECT " + q(o) + " AS INDEX_OWNER, ORA_INDEXNAME('" + db + "', " + q(o) +
                              ", m.name, il.name) AS INDEX_NAME, " + q(o) +
                              " AS TABLE_OWNER, m.name AS TABLE_NAME, ix.name AS COLUMN_NAME,"
                              " ix.seqno + 1 AS COLUMN_POSITION, coalesce((SELECT ORA_TYPEPART(p.type, 'L') FROM"
                              " pragma_table_info(m.name, '" + db + "') p WHERE p.cid = ix.cid), 22) AS COLUMN_LENGTH,"
                              " CASE WHEN ix.\"desc\" THEN 'DESC' ELSE 'ASC' END AS DESCEND FROM \"" +
                              db + "\".sqlite_master m CROSS JOIN pragma_index_list(m.name, '" + db +
                              "') il CROSS JOIN pragma_index_xinfo(il.name, '" + db +
                              "') ix WHERE m.type = 'table' AND m.name" + kNotInternal +
                              " AND ix.key = 1 AND ix.cid >= 0";
                     }));
  views.emplace_back("ALL_CONSTRAINTS", unionOf(c, [](const std::string& db, const std::string& o) {
                       // One row per element of the schema's JSON array. The delete rule, status
                       // and the like are fixed texts, not read from the statement.
                       return "SELECT " + q(o) + " AS OWNER, json_extract(value, '$.n') AS CONSTRAINT_NAME,"
                              " json_extract(value, '$.t') AS CONSTRAINT_TYPE, json_extract(value, '$.tb') AS TABLE_NAME,"
                              " json_extract(value, '$.cond') AS SEARCH_CONDITION, json_extract(value, '$.ro') AS R_OWNER,"
                              " json_extract(value, '$.rn') AS R_CONSTRAINT_NAME, 'NO ACTION' AS DELETE_RULE,"
                              " 'ENABLED' AS STATUS, 'NOT DEFERRABLE' AS \"DEFERRABLE\", 'VALIDATED' AS VALIDATED,"
                              " json_extract(value, '$.g') AS \"GENERATED\" FROM json_each(ORA_CONSTRAINTS_JSON('" +
                              db + "', " + q(o) + "))";
                     }));
  views.emplace_back("ALL_CONS_COLUMNS", unionOf(c, [](const std::string& db, const std::string& o) {
                       // k.key is the zero-based place in the column array, so + 1 gives the
                       // position in the key. A constraint with an empty array gives no rows.
                       return "SELECT " + q(o) + " AS OWNER, json_extract(c.value, '$.n') AS CONSTRAINT_NAME,"
                              " json_extract(c.value, '$.tb') AS TABLE_NAME, k.value AS COLUMN_NAME,"
                              " k.key + 1 AS POSITION FROM json_each(ORA_CONSTRAINTS_JSON('" +
                              db + "', " + q(o) + ")) c, json_each(json_extract(c.value, '$.cols')) k";
                     }));
  // No union over schemas here or for the sequences: the catalogue function already returns the
  // rows of every owner.
  views.emplace_back("ALL_SYNONYMS",
                     "SELECT json_extract(value, '$.o') AS OWNER, json_extract(value, '$.n') AS SYNONYM_NAME,"
                     " json_extract(value, '$.to') AS TABLE_OWNER, json_extract(value, '$.tn') AS TABLE_NAME,"
                     " NULL AS DB_LINK FROM json_each(ORA_SYNONYMS_JSON())");
  views.emplace_back("ALL_SEQUENCES",
                     "SELECT json_extract(value, '$.o') AS SEQUENCE_OWNER, json_extract(value, '$.n') AS SEQUENCE_NAME,"
                     " json_extract(value, '$.mn') AS MIN_VALUE, json_extract(value, '$.mx') AS MAX_VALUE,"
                     " json_extract(value, '$.inc') AS INCREMENT_BY, json_extract(value, '$.cy') AS CYCLE_FLAG,"
                     " 'N' AS ORDER_FLAG, json_extract(value, '$.cache') AS CACHE_SIZE,"
                     " json_extract(value, '$.last') AS LAST_NUMBER FROM json_each(ORA_SEQUENCES_JSON())");
  // The database's settings: its character set is the code page the text functions work by.
  views.emplace_back("NLS_DATABASE_PARAMETERS",
                     "SELECT column1 AS PARAMETER, column2 AS VALUE FROM (VALUES ('NLS_LANGUAGE', 'AMERICAN'),"
                     " ('NLS_TERRITORY', 'AMERICA'), ('NLS_CURRENCY', '$'), ('NLS_ISO_CURRENCY', 'AMERICA'),"
                     " ('NLS_NUMERIC_CHARACTERS', '.,'), ('NLS_CHARACTERSET', '" +
                         std::string(charsetName(kDatabaseCharset)) +
                         "'), ('NLS_CALENDAR', 'GREGORIAN'), ('NLS_DATE_FORMAT', 'DD-MON-RR'),"
                         " ('NLS_DATE_LANGUAGE', 'AMERICAN'), ('NLS_SORT', 'BINARY'), ('NLS_COMP', 'BINARY'),"
                         " ('NLS_LENGTH_SEMANTICS', 'BYTE'), ('NLS_NCHAR_CHARACTERSET', 'AL16UTF16'),"
                         " ('NLS_NCHAR_CONV_EXCP', 'FALSE'))");
  // The USER_ and DBA_ views are selections from the ALL_ ones. ownerCol names the column to
  // compare with the session's user; a null one means no filter, so the DBA_ views show the same
  // rows as their ALL_ views.
  struct UserView {
    const char* name;
    const char* from;
    const char* ownerCol;
  } userViews[] = {{"USER_USERS", "ALL_USERS", "USERNAME"},         {"USER_OBJECTS", "ALL_OBJECTS", "OWNER"},
                   {"USER_TABLES", "ALL_TABLES", "OWNER"},          {"USER_VIEWS", "ALL_VIEWS", "OWNER"},
                   {"USER_TAB_COLUMNS", "ALL_TAB_COLUMNS", "OWNER"}, {"USER_INDEXES", "ALL_INDEXES", "OWNER"},
                   {"USER_IND_COLUMNS", "ALL_IND_COLUMNS", "INDEX_OWNER"},
                   {"USER_CONSTRAINTS", "ALL_CONSTRAINTS", "OWNER"}, {"USER_CONS_COLUMNS", "ALL_CONS_COLUMNS", "OWNER"},
                   {"USER_SYNONYMS", "ALL_SYNONYMS", "OWNER"},      {"USER_SEQUENCES", "ALL_SEQUENCES", "SEQUENCE_OWNER"},
                   {"DBA_USERS", "ALL_USERS", nullptr},             {"DBA_OBJECTS", "ALL_OBJECTS", nullptr},
                   {"DBA_TABLES", "ALL_TABLES", nullptr},           {"DBA_TAB_COLUMNS", "ALL_TAB_COLUMNS", nullptr}};
  for (const UserView& u : userViews)
    views.emplace_back(u.name, std::string("SELECT * FROM ") + u.from +
                                   (u.ownerCol ? std::string(" WHERE ") + u.ownerCol + " = " + q(c.user) : ""));
  for (auto& [name, body] : views) {
    // Temporary views belong to this connection alone and, unlike a view stored in one database,
    // may refer to tables of every attached one.
    std::string sql = "CREATE TEMP VIEW \"" + name + "\" AS " + body;
    sqlite3_exec(c.h, sql.c_str(), nullptr, nullptr, nullptr);
  }
}

}  // namespace liteoci
