// What the server's dialect has not, or this library does not carry, refused by name before a
// statement is read any further. The engine's own functions, operators and quoting would
// otherwise answer where the server refuses (JSON_ARRAY(1, 2), PRINTF, 5 % 3, [NAME]), and the
// server's own forms that the rewriting cannot read (JSON_OBJECT(KEY 'a' VALUE 1),
// MATCH_RECOGNIZE) would fail as malformed SQL, which tells the user the wrong thing.
#include "liteoci/Sql.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace liteoci {

namespace {

bool refusedIs(const Token& t, const char* w) { return t.isWord(w); }

bool refusedOp(const Token& t, const char* o) { return t.type == Token::Op && t.text == o; }

// The engine's functions as it lists them: the argument counts of its own (-1: any) and of
// those this library registers, by upper-case name. Read once: every session registers the same.
struct EngineFunctions {
  std::map<std::string, std::set<int>> builtin, registered;
};

const EngineFunctions& engineFunctions(sqlite3* h) {
  static EngineFunctions f;
  static std::once_flag once;
  std::call_once(once, [h] {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT name, builtin, narg FROM pragma_function_list", -1, &st, nullptr) != SQLITE_OK)
      return;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* name = sqlite3_column_text(st, 0);
      if (!name) continue;
      auto& to = sqlite3_column_int(st, 1) ? f.builtin : f.registered;
      to[upper(reinterpret_cast<const char*>(name))].insert(sqlite3_column_int(st, 2));
    }
    sqlite3_finalize(st);
  });
  return f;
}

// The engine's functions that are the server's too, with the same meaning: they answer as
// they are. MAX and MIN only with one argument (the engine's take several).
bool serverHasEngineFunction(const std::string& name) {
  static const char* const kNames[] = {"AVG",       "COUNT",        "MAX",       "MIN",        "SUM",
                                       "COALESCE",  "NULLIF",       "ROW_NUMBER", "RANK",      "DENSE_RANK",
                                       "PERCENT_RANK", "CUME_DIST", "NTILE",     "LAG",        "LEAD",
                                       "FIRST_VALUE", "LAST_VALUE", "NTH_VALUE", "SOUNDEX"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// The server's XML and JSON functions: none is carried, whatever its arguments look like.
bool xmlOrJsonFunction(const std::string& name) {
  static const char* const kNames[] = {
      "APPENDCHILDXML", "DELETEXML", "DEPTH", "EXISTSNODE", "EXTRACTVALUE", "INSERTCHILDXML",
      "INSERTCHILDXMLAFTER", "INSERTCHILDXMLBEFORE", "INSERTXMLAFTER", "INSERTXMLBEFORE", "JSON",
      "JSON_ARRAY", "JSON_ARRAYAGG", "JSON_DATAGUIDE", "JSON_EQUAL", "JSON_EXISTS", "JSON_MERGEPATCH",
      "JSON_OBJECT", "JSON_OBJECTAGG", "JSON_QUERY", "JSON_SCALAR", "JSON_SERIALIZE", "JSON_TABLE",
      "JSON_TRANSFORM", "JSON_VALUE", "SYS_DBURIGEN", "SYS_XMLAGG", "SYS_XMLGEN", "UPDATEXML", "XMLAGG",
      "XMLATTRIBUTES", "XMLCAST", "XMLCDATA", "XMLCOLATTVAL", "XMLCOMMENT", "XMLCONCAT", "XMLDIFF",
      "XMLELEMENT", "XMLEXISTS", "XMLFOREST", "XMLISVALID", "XMLNAMESPACES", "XMLPARSE", "XMLPATCH", "XMLPI",
      "XMLQUERY", "XMLROOT", "XMLSEQUENCE", "XMLSERIALIZE", "XMLTABLE", "XMLTRANSFORM", "XMLTYPE"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// Index of the ")" that closes the "(" at i, or sig.size().
size_t closingParen(const std::vector<Token>& sig, size_t i) {
  int depth = 0;
  for (size_t k = i; k < sig.size(); ++k) {
    if (refusedOp(sig[k], "(")) ++depth;
    else if (refusedOp(sig[k], ")") && --depth == 0) return k;
  }
  return sig.size();
}

// The arguments between the "(" at i and its ")": commas at their own level, plus one.
int argumentCount(const std::vector<Token>& sig, size_t i, size_t close) {
  if (close == i + 1) return 0;
  int depth = 0, count = 1;
  for (size_t k = i + 1; k < close; ++k) {
    if (refusedOp(sig[k], "(")) ++depth;
    else if (refusedOp(sig[k], ")")) --depth;
    else if (depth == 0 && refusedOp(sig[k], ",")) ++count;
  }
  return count;
}

// Words after which an expression begins: a word after one of these is no value.
bool leadsExpression(const Token& t) {
  static const char* const kWords[] = {"SELECT", "WHERE", "AND", "OR", "NOT", "THEN", "ELSE", "WHEN", "CASE",
                                       "BY", "HAVING", "SET", "RETURN", "RETURNING", "IN", "LIKE", "BETWEEN",
                                       "IS", "DISTINCT", "ON", "VALUES", "FROM", "INTO", "AS", "ALL", "ANY",
                                       "SOME", "EXISTS", "PRIOR", "UNION", "MINUS", "INTERSECT", "USING", "JOIN",
                                       "DEFAULT", "CHECK", "START", "CONNECT", "WITH", "TABLE", "ESCAPE"};
  for (const char* w : kWords)
    if (refusedIs(t, w)) return true;
  return false;
}

// Whether the token ends a value, so that a word after it is an operator or an alias.
bool endsValue(const Token& t) {
  return t.type == Token::Str || t.type == Token::Num || t.type == Token::Bind || t.type == Token::QIdent ||
         refusedOp(t, ")") || (t.type == Token::Word && !leadsExpression(t));
}

bool startsValue(const Token& t) {
  return t.type == Token::Str || t.type == Token::Num || t.type == Token::Bind || refusedOp(t, "(");
}

// Whether the name at i, followed by "(", names a table, a query or a type (INSERT INTO T (...),
// WITH Q (A) AS (...), CREATE INDEX I ON T (...), CAST(X AS CHAR(3))) rather than calls a function.
bool namesTable(const std::vector<Token>& sig, size_t i, size_t close) {
  if (i > 0) {
    const Token& before = sig[i - 1];
    static const char* const kBefore[] = {"TABLE", "INTO", "VIEW", "REFERENCES", "UPDATE"};
    for (const char* w : kBefore)
      if (refusedIs(before, w)) return true;
    if (refusedIs(before, "ON") && (refusedIs(sig[0], "CREATE") || refusedIs(sig[0], "ALTER"))) return true;
    // a type after a column's name or AS: C CHAR(3), CAST(X AS DATE)
    bool type = refusedIs(sig[i], "CHAR") || refusedIs(sig[i], "DATE");
    if (type && (refusedIs(before, "AS") || (endsValue(before) && !refusedOp(before, ")")))) return true;
  }
  return close + 2 < sig.size() && refusedIs(sig[close + 1], "AS") && refusedOp(sig[close + 2], "(");
}

OraError refusedAt(const Token& t, OraError e) {
  e.offset = static_cast<int>(t.pos);
  return e;
}

OraError unimplemented(const Token& t, const std::string& what) {
  return refusedAt(t, ora(3001, "unimplemented feature: " + what));
}

using Arities = std::map<std::string, std::set<int>>;

// A call of name at i: the server's function not carried (ORA-03001), an engine function the
// server has not (ORA-00904), or one of its argument counts the server's has not (ORA-00909).
bool checkCall(const std::vector<Token>& sig, size_t i, Connection* c, OraError& err) {
  const Token& t = sig[i];
  std::string name = t.type == Token::QIdent ? t.text.substr(1, t.text.size() - 2) : upper(t.text);
  std::string key = upper(name);
  if (key == "LIKE") return true;  // X LIKE ('A%')
  size_t close = closingParen(sig, i + 1);
  if (namesTable(sig, i, close)) return true;
  if (key == "CHAR" || key == "DATE") {  // the types, which are no functions
    err = refusedAt(t, ora(936));
    return false;
  }
  bool server = xmlOrJsonFunction(key) || serverFunction(key);
  if (server && key == name) {
    err = unimplemented(t, name);
    return false;
  }
  const EngineFunctions* f = c && c->h ? &engineFunctions(c->h) : nullptr;
  Arities::const_iterator b, r;
  bool engine = f && (b = f->builtin.find(key)) != f->builtin.end();
  bool registered = f && (r = f->registered.find(key)) != f->registered.end();
  // "json_object" and "nvl" are names the server does not know: it calls only upper-case names
  if (key != name) {
    if (!server && !engine && !registered) return true;
    err = refusedAt(t, ora(904, "\"" + name + "\": invalid identifier"));
    return false;
  }
  int args = argumentCount(sig, i + 1, close);
  if ((key == "MAX" || key == "MIN") && args > 1) {
    err = refusedAt(t, ora(909));
    return false;
  }
  if (!engine || serverHasEngineFunction(key)) return true;
  if (!registered) {
    err = refusedAt(t, ora(904, "\"" + name + "\": invalid identifier"));
    return false;
  }
  if (r->second.count(args) || r->second.count(-1) || !(b->second.count(args) || b->second.count(-1))) return true;
  err = refusedAt(t, ora(909));
  return false;
}

// The server's clauses the library does not carry, by the words that begin them.
bool checkClause(const std::vector<Token>& sig, size_t i, OraError& err) {
  const Token& t = sig[i];
  auto next = [&](size_t k) -> const Token* { return i + k < sig.size() ? &sig[i + k] : nullptr; };
  auto nextIs = [&](size_t k, const char* w) { return next(k) && refusedIs(*next(k), w); };
  auto nextOpen = [&](size_t k) { return next(k) && refusedOp(*next(k), "("); };
  if ((refusedIs(t, "MATCH_RECOGNIZE") || refusedIs(t, "LATERAL")) && nextOpen(1)) {
    err = unimplemented(t, upper(t.text));
    return false;
  }
  if ((refusedIs(t, "CROSS") || refusedIs(t, "OUTER")) && nextIs(1, "APPLY")) {
    err = unimplemented(t, upper(t.text) + " APPLY");
    return false;
  }
  if (refusedIs(t, "MODEL") && i > 0) {
    static const char* const kAfter[] = {"PARTITION", "DIMENSION", "RETURN", "IGNORE", "KEEP", "UNIQUE", "MAIN",
                                         "REFERENCE"};
    for (const char* w : kAfter)
      if (nextIs(1, w)) {
        err = unimplemented(t, "MODEL");
        return false;
      }
  }
  if (refusedIs(t, "SAMPLE") && i > 0 && (nextOpen(1) || (nextIs(1, "BLOCK") && nextOpen(2)))) {
    err = unimplemented(t, "SAMPLE");
    return false;
  }
  if (refusedIs(t, "AS") && nextIs(1, "OF") && (nextIs(2, "TIMESTAMP") || nextIs(2, "SCN") || nextIs(2, "PERIOD"))) {
    err = unimplemented(t, "AS OF (flashback query)");
    return false;
  }
  if (refusedIs(t, "VERSIONS") && (nextIs(1, "BETWEEN") || nextIs(1, "PERIOD"))) {
    err = unimplemented(t, "VERSIONS BETWEEN (flashback query)");
    return false;
  }
  // the engine's clock in its own zone; the server has no such function
  if (refusedIs(t, "CURRENT_TIME") && !(next(1) && refusedOp(*next(1), "("))) {
    err = refusedAt(t, ora(904, "\"CURRENT_TIME\": invalid identifier"));
    return false;
  }
  if (refusedIs(t, "IS") && (nextIs(1, "JSON") || (nextIs(1, "NOT") && nextIs(2, "JSON")))) {
    err = unimplemented(t, "IS JSON");
    return false;
  }
  if (refusedIs(t, "COLLATE") && i > 0 && endsValue(sig[i - 1]) && next(1) &&
      (next(1)->type == Token::QIdent || (next(1)->type == Token::Word && !leadsExpression(*next(1))))) {
    err = unimplemented(t, "COLLATE");
    return false;
  }
  // VALUES (...), (...): the server's INSERT takes one row of values
  if (refusedIs(t, "VALUES") && nextOpen(1)) {
    size_t close = closingParen(sig, i + 1);
    if (close + 1 < sig.size() && refusedOp(sig[close + 1], ",")) {
      err = refusedAt(sig[close + 1], ora(933));
      return false;
    }
  }
  // The engine's operators that read as words: where one stands between two values.
  if (i > 0 && endsValue(sig[i - 1]) && next(1) && startsValue(*next(1))) {
    if (refusedIs(t, "GLOB") || refusedIs(t, "REGEXP") || refusedIs(t, "MATCH")) {
      err = refusedAt(t, ora(920));
      return false;
    }
    if (refusedIs(t, "LIMIT")) {
      err = refusedAt(t, ora(933));
      return false;
    }
  }
  return true;
}

// A JOIN that is neither CROSS nor NATURAL needs its ON or USING before the clause or join that
// follows; the engine would take it for a cross join.
bool joinHasCondition(const std::vector<Token>& sig, size_t i) {
  size_t k = i;
  while (k > 0 && (refusedIs(sig[k - 1], "INNER") || refusedIs(sig[k - 1], "LEFT") ||
                   refusedIs(sig[k - 1], "RIGHT") || refusedIs(sig[k - 1], "FULL") || refusedIs(sig[k - 1], "OUTER")))
    --k;
  if (k > 0 && (refusedIs(sig[k - 1], "CROSS") || refusedIs(sig[k - 1], "NATURAL"))) return true;
  static const char* const kEnds[] = {"JOIN",  "WHERE", "GROUP", "ORDER",     "CONNECT", "START", "UNION",
                                      "MINUS", "INTERSECT", "EXCEPT", "LEFT", "RIGHT",  "FULL",  "INNER",
                                      "CROSS", "NATURAL", "HAVING", "FOR",   "OFFSET",    "FETCH", "MODEL"};
  int depth = 0;
  for (k = i + 1; k < sig.size(); ++k) {
    const Token& t = sig[k];
    if (refusedOp(t, "(")) ++depth;
    else if (refusedOp(t, ")") && --depth < 0) return false;
    if (depth > 0) continue;
    if (refusedIs(t, "ON") || refusedIs(t, "USING")) return true;
    if (refusedOp(t, ",") || refusedOp(t, ";")) return false;
    for (const char* w : kEnds)
      if (refusedIs(t, w)) return false;
  }
  return false;
}

// The engine's own forms of statements and conditions, which the server's SQL has not and
// which would otherwise run: INSERT OR REPLACE, ON CONFLICT, RETURNING without INTO, FILTER,
// a VALUES list as a query, X IS 1, X ISNULL, X NOT NULL, a JOIN without its condition.
bool checkEngineForm(const std::vector<Token>& sig, size_t i, OraError& err) {
  const Token& t = sig[i];
  auto next = [&](size_t k) -> const Token* { return i + k < sig.size() ? &sig[i + k] : nullptr; };
  auto nextIs = [&](size_t k, const char* w) { return next(k) && refusedIs(*next(k), w); };
  auto fail = [&](const Token& at, int code) {
    err = refusedAt(at, ora(code));
    return false;
  };
  const bool plsql = refusedIs(sig[0], "BEGIN") || refusedIs(sig[0], "DECLARE");
  const bool ddl = refusedIs(sig[0], "CREATE") || refusedIs(sig[0], "ALTER");
  const Token* before = i > 0 ? &sig[i - 1] : nullptr;
  if (refusedIs(t, "INSERT") && nextIs(1, "OR")) return fail(*next(1), 925);
  if (refusedIs(t, "ON") && nextIs(1, "CONFLICT") && next(2) &&
      (refusedOp(*next(2), "(") || refusedIs(*next(2), "DO") || refusedIs(*next(2), "REPLACE") ||
       refusedIs(*next(2), "IGNORE") || refusedIs(*next(2), "ABORT") || refusedIs(*next(2), "FAIL") ||
       refusedIs(*next(2), "ROLLBACK")))
    return fail(t, 933);
  if (ddl && refusedIs(t, "WITHOUT") && nextIs(1, "ROWID")) return fail(t, 922);
  if (ddl && refusedIs(t, "STRICT") && before && refusedOp(*before, ")") && (!next(1) || refusedOp(*next(1), ",")))
    return fail(t, 922);
  if (refusedIs(t, "FILTER") && before && refusedOp(*before, ")") && next(1) && refusedOp(*next(1), "(") &&
      nextIs(2, "WHERE"))
    return fail(t, 923);
  if (refusedIs(t, "VALUES") && before &&
      (refusedOp(*before, "(") || refusedIs(*before, "UNION") || refusedIs(*before, "ALL") ||
       refusedIs(*before, "MINUS") || refusedIs(*before, "INTERSECT") || refusedIs(*before, "EXCEPT")))
    return fail(t, 928);
  if (i == 0 && refusedIs(t, "EXPLAIN") && !nextIs(1, "PLAN")) return fail(next(1) ? *next(1) : t, 905);
  if ((refusedIs(t, "INDEXED") && nextIs(1, "BY")) || (refusedIs(t, "NOT") && nextIs(1, "INDEXED")))
    return fail(t, 933);
  if (plsql) return true;
  if (refusedIs(t, "RETURNING") && (refusedIs(sig[0], "INSERT") || refusedIs(sig[0], "UPDATE") ||
                                    refusedIs(sig[0], "DELETE"))) {
    bool into = false;
    for (size_t k = i + 1; k < sig.size() && !into; ++k) into = refusedIs(sig[k], "INTO");
    if (!into) return fail(t, 925);
  }
  // X IS 1, X IS DISTINCT FROM Y, X IS TRUE: the server's IS takes NULL and a few words only.
  if (refusedIs(t, "IS")) {
    const Token* what = nextIs(1, "NOT") ? next(2) : next(1);
    if (what && (what->type == Token::Str || what->type == Token::Num || what->type == Token::Bind ||
                 refusedIs(*what, "DISTINCT") || refusedIs(*what, "TRUE") || refusedIs(*what, "FALSE")))
      return fail(*what, 908);
  }
  if (before && endsValue(*before) && !refusedIs(*before, "NULL")) {
    if (refusedIs(t, "ISNULL") || refusedIs(t, "NOTNULL")) return fail(t, 920);
    if (!ddl && refusedIs(t, "NOT") && nextIs(1, "NULL")) return fail(t, 920);
  }
  if (refusedIs(t, "JOIN") && !joinHasCondition(sig, i)) return fail(t, 905);
  return true;
}

// Operators in places the server's SQL has them not: SELECT N, *; SELECT *, N; X IN ().
bool checkOperatorPlace(const std::vector<Token>& sig, size_t i, OraError& err) {
  const Token& t = sig[i];
  const Token* before = i > 0 ? &sig[i - 1] : nullptr;
  const Token* after = i + 1 < sig.size() ? &sig[i + 1] : nullptr;
  // a literal past NUMBER's range, which the engine would carry as infinity (1E300D is a double)
  const bool binary = after && after->type == Token::Word && after->pos == t.pos + t.text.size() &&
                      (refusedIs(*after, "D") || refusedIs(*after, "F"));
  if (t.type == Token::Num && !binary && !(std::fabs(std::strtod(t.text.c_str(), nullptr)) < 1e126)) {
    err = refusedAt(t, ora(1426));
    return false;
  }
  if (t.type != Token::Op) return true;
  int code = 0;
  if (t.text == "*" && before && refusedOp(*before, ",")) code = 936;
  else if (t.text == "*" && before && after && refusedOp(*after, ",") &&
           (refusedIs(*before, "SELECT") || refusedIs(*before, "DISTINCT") || refusedIs(*before, "UNIQUE") ||
            refusedIs(*before, "ALL")))
    code = 923;
  else if (t.text == "(" && before && after && refusedOp(*after, ")") &&
           (refusedIs(*before, "IN") || refusedIs(*before, "ANY") || refusedIs(*before, "SOME") ||
            refusedIs(*before, "ALL")))
    code = 936;
  if (code == 0) return true;
  err = refusedAt(code == 936 && t.text == "(" ? *after : t, ora(code));
  return false;
}

// CREATE VIEW V (A, B) AS SELECT X FROM ...: the names must match the query's columns, which
// the engine checks only when the view is read.
bool checkViewColumns(const std::vector<Token>& sig, OraError& err) {
  if (sig.empty() || !refusedIs(sig[0], "CREATE")) return true;
  size_t i = 1;
  while (i < sig.size() && !refusedIs(sig[i], "VIEW")) {
    if (!(refusedIs(sig[i], "OR") || refusedIs(sig[i], "REPLACE") || refusedIs(sig[i], "FORCE") ||
          refusedIs(sig[i], "NOFORCE") || refusedIs(sig[i], "EDITIONABLE") || refusedIs(sig[i], "NONEDITIONABLE")))
      return true;
    ++i;
  }
  i += 2;  // VIEW and its name
  if (i + 1 < sig.size() && refusedOp(sig[i], ".")) i += 2;
  if (i >= sig.size() || !refusedOp(sig[i], "(")) return true;
  const size_t open = i, close = closingParen(sig, open);
  if (close + 1 >= sig.size() || !refusedIs(sig[close + 1], "AS")) return true;
  for (size_t c = open; c < close; ++c)
    if (refusedIs(sig[c], "CONSTRAINT") || refusedIs(sig[c], "PRIMARY") || refusedIs(sig[c], "UNIQUE")) return true;
  // the query's select list: after the first SELECT at its own level (a WITH's queries are in parentheses)
  size_t k = close + 2;
  int depth = 0;
  for (; k < sig.size(); ++k) {
    if (refusedOp(sig[k], "(")) ++depth;
    else if (refusedOp(sig[k], ")")) --depth;
    else if (depth == 0 && refusedIs(sig[k], "SELECT")) break;
  }
  if (k >= sig.size()) return true;
  int columns = 1;
  depth = 0;
  for (++k; k < sig.size(); ++k) {
    const Token& t = sig[k];
    if (refusedOp(t, "(")) ++depth;
    else if (refusedOp(t, ")")) --depth;
    else if (depth == 0 && refusedOp(t, "*") &&
             (refusedOp(sig[k - 1], ".") || refusedOp(sig[k - 1], ",") || refusedIs(sig[k - 1], "SELECT") ||
              refusedIs(sig[k - 1], "DISTINCT") || refusedIs(sig[k - 1], "UNIQUE") || refusedIs(sig[k - 1], "ALL")))
      return true;  // SELECT *, T.*: known when it runs
    else if (depth == 0 && refusedOp(t, ",")) ++columns;
    else if (depth == 0 && refusedIs(t, "FROM")) break;
  }
  if (argumentCount(sig, open, close) == columns) return true;
  err = refusedAt(sig[open], ora(1730));
  return false;
}

// A condition in [b, e): its parts joined by AND and OR (the AND of a BETWEEN aside), each after
// its NOTs a condition in parentheses or a comparison or predicate. The engine takes any value
// for a condition (WHERE N, CASE WHEN 1); the server says ORA-00920. Returns the part that is
// no condition, or e.
size_t notACondition(const std::vector<Token>& sig, size_t b, size_t e) {
  auto depthStep = [&](const Token& t, int& depth) {
    if (refusedOp(t, "(") || refusedIs(t, "CASE")) ++depth;
    else if (refusedOp(t, ")") || refusedIs(t, "END")) --depth;
  };
  size_t part = b;
  int depth = 0;
  bool between = false;
  for (size_t k = b; k <= e; ++k) {
    bool split = k == e;
    if (!split) {
      const Token& t = sig[k];
      if (depth == 0 && refusedIs(t, "BETWEEN")) between = true;
      else if (depth == 0 && refusedIs(t, "AND") && between) between = false;
      else if (depth == 0 && (refusedIs(t, "AND") || refusedIs(t, "OR"))) split = true;
      depthStep(t, depth);
    }
    if (!split) continue;
    size_t p = part;
    while (p < k && refusedIs(sig[p], "NOT")) ++p;
    part = k + 1;
    if (p == k) continue;  // nothing there: the engine says what is missing
    if (refusedOp(sig[p], "(") && closingParen(sig, p) + 1 == k) {
      if (p + 1 < k && (refusedIs(sig[p + 1], "SELECT") || refusedIs(sig[p + 1], "WITH"))) return p;
      size_t inner = notACondition(sig, p + 1, k - 1);
      if (inner != k - 1) return inner;
      continue;
    }
    bool predicate = false;
    int d = 0;
    for (size_t q = p; q < k && !predicate; ++q) {
      const Token& t = sig[q];
      if (d == 0)
        predicate = (t.type == Token::Op && t.text.find_first_of("=<>") != std::string::npos && t.text != "=>") ||
                    refusedIs(t, "LIKE") || refusedIs(t, "LIKEC") || refusedIs(t, "LIKE2") || refusedIs(t, "LIKE4") ||
                    refusedIs(t, "IN") || refusedIs(t, "BETWEEN") || refusedIs(t, "IS") || refusedIs(t, "EXISTS") ||
                    refusedIs(t, "MEMBER") || refusedIs(t, "SUBMULTISET") || refusedIs(t, "REGEXP_LIKE") ||
                    refusedIs(t, "OF");
      depthStep(t, d);
    }
    if (!predicate) return p;
  }
  return e;
}

// Where the statement's conditions begin and end: after WHERE, HAVING, a join's ON, START WITH,
// CONNECT BY and a searched CASE's WHEN, up to the clause that follows at their level.
bool checkConditions(const std::vector<Token>& sig, OraError& err) {
  if (sig.empty()) return true;
  static const char* const kStatements[] = {"SELECT", "WITH", "INSERT", "UPDATE", "DELETE", "MERGE"};
  bool dml = false;
  for (const char* w : kStatements) dml = dml || refusedIs(sig[0], w);
  if (!dml) return true;
  static const char* const kEnds[] = {
      "GROUP", "ORDER",  "HAVING", "CONNECT", "START", "UNION", "INTERSECT", "MINUS",  "EXCEPT", "WINDOW",
      "FOR",   "FETCH",  "OFFSET", "RETURNING", "RETURN", "LOG", "MODEL",  "WHERE",  "JOIN",   "LEFT",
      "RIGHT", "FULL",   "INNER",  "CROSS",  "NATURAL", "WHEN", "DELETE", "INSERT", "THEN",   "SEARCH", "CYCLE"};
  for (size_t i = 0; i < sig.size(); ++i) {
    const Token& t = sig[i];
    size_t b = sig.size();
    bool searchedWhen = false;
    if (refusedIs(t, "WHERE") || refusedIs(t, "HAVING")) b = i + 1;
    else if (refusedIs(t, "ON") && i + 1 < sig.size() && !refusedIs(sig[i + 1], "OVERFLOW") &&
             !refusedIs(sig[i + 1], "CONVERSION") && !refusedIs(sig[i + 1], "NULL") &&
             !refusedIs(sig[i + 1], "ERROR") && !refusedIs(sig[i + 1], "EMPTY"))
      b = i + 1;
    else if (refusedIs(t, "WITH") && i > 0 && refusedIs(sig[i - 1], "START")) b = i + 1;
    else if (refusedIs(t, "BY") && i > 0 && refusedIs(sig[i - 1], "CONNECT"))
      b = i + 1 < sig.size() && refusedIs(sig[i + 1], "NOCYCLE") ? i + 2 : i + 1;
    else if (refusedIs(t, "CASE") && i + 1 < sig.size() && refusedIs(sig[i + 1], "WHEN")) {
      // every WHEN of this CASE: at its own level up to its END
      int depth = 0;
      for (size_t k = i + 1; k < sig.size(); ++k) {
        if (refusedOp(sig[k], "(") || refusedIs(sig[k], "CASE")) ++depth;
        else if (refusedOp(sig[k], ")") || refusedIs(sig[k], "END")) {
          if (--depth < 0) break;
        } else if (depth == 0 && refusedIs(sig[k], "WHEN")) {
          size_t then = k + 1;
          int d = 0;
          for (; then < sig.size(); ++then) {
            if (refusedOp(sig[then], "(") || refusedIs(sig[then], "CASE")) ++d;
            else if (refusedOp(sig[then], ")") || refusedIs(sig[then], "END")) --d;
            else if (d == 0 && refusedIs(sig[then], "THEN")) break;
            if (d < 0) break;
          }
          if (then >= sig.size() || !refusedIs(sig[then], "THEN")) return true;  // malformed: the engine says so
          size_t bad = notACondition(sig, k + 1, then);
          if (bad != then) {
            err = refusedAt(sig[bad], ora(920));
            return false;
          }
        }
      }
      searchedWhen = true;
    }
    if (searchedWhen || b >= sig.size()) continue;
    size_t e = b;
    int depth = 0;
    for (; e < sig.size(); ++e) {
      const Token& u = sig[e];
      if (refusedOp(u, "(") || refusedIs(u, "CASE")) ++depth;
      else if (refusedOp(u, ")") || refusedIs(u, "END")) {
        if (--depth < 0) break;
      } else if (depth == 0) {
        bool end = refusedOp(u, ",") || refusedOp(u, ";");
        for (const char* w : kEnds) end = end || refusedIs(u, w);
        if (end) break;
      }
    }
    if (e == b) continue;  // nothing there: the engine says what is missing
    size_t bad = notACondition(sig, b, e);
    if (bad != e) {
      err = refusedAt(sig[bad < e ? bad : b], ora(920));
      return false;
    }
  }
  return true;
}

// Characters the server's SQL has no use for, which the engine reads as operators, quotes or
// parameters: ? $NAME [NAME] `NAME` ~ & | % { } \.
bool checkCharacter(const Token& t, OraError& err) {
  bool bad = false;
  if (t.type == Token::Op && t.text.size() == 1) bad = std::strchr("?[]`~&|%{}\\", t.text[0]) != nullptr;
  if (t.type == Token::Word && (t.text[0] == '$' || t.text[0] == '_')) bad = true;
  if (bad) err = refusedAt(t, ora(911));
  return !bad;
}

}  // namespace

// The columns of a table or view by the names they were made with, in quotes or not; none for a
// name that is no table. Kept beside the declared types (under a key no table has), which DDL
// clears.
const std::vector<std::pair<std::string, std::string>>& madeColumns(Connection* c, const std::string& db,
                                                                    const std::string& name) {
  std::string key = "\x01" + db + "." + name;
  auto it = c->columnCache.find(key);
  if (it != c->columnCache.end()) return it->second;
  std::vector<std::pair<std::string, std::string>> cols;
  if (name.find('"') == std::string::npos && db.find('"') == std::string::npos) {
    sqlite3_stmt* st = nullptr;
    std::string sql = "PRAGMA \"" + db + "\".table_info(\"" + name + "\")";
    if (sqlite3_prepare_v2(c->h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* n = sqlite3_column_text(st, 1)) cols.emplace_back(reinterpret_cast<const char*>(n), "");
    sqlite3_finalize(st);
  }
  return c->columnCache[key] = std::move(cols);
}

// Words after which a name is read as a column or a table, never as an alias it defines.
bool namesFollow(const Token& t) {
  static const char* const kWords[] = {
      "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "BY", "ON", "SET", "INTO", "VALUES", "HAVING", "WHEN",
      "THEN", "ELSE", "CASE", "IN", "IS", "LIKE", "BETWEEN", "DISTINCT", "UNIQUE", "ALL", "ANY", "SOME", "UNION",
      "MINUS", "INTERSECT", "JOIN", "USING", "PRIOR", "RETURNING", "RETURN", "UPDATE", "DELETE", "INSERT",
      "TABLE", "WITH", "EXISTS", "ESCAPE", "OF", "NOCYCLE", "OVER", "CYCLE", "TO", "DEFAULT", "MERGE"};
  if (t.type != Token::Word) return false;
  for (const char* w : kWords)
    if (t.isWord(w)) return true;
  return false;
}

// The server's reserved words and pseudo-columns, which an unquoted name never is (LEVEL is no
// column "Level"; DATE '...' is a literal).
bool reservedOrPseudo(const Token& t) {
  static const char* const kWords[] = {
      "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR", "CHECK",
      "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DATE", "DECIMAL", "DEFAULT",
      "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM", "GRANT",
      "GROUP", "HAVING", "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT", "INTEGER",
      "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS", "MLSLABEL", "MODE",
      "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER", "OF", "OFFLINE", "ON", "ONLINE",
      "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR", "PUBLIC", "RAW", "RENAME", "RESOURCE", "REVOKE", "ROW", "ROWID",
      "ROWNUM", "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START", "SUCCESSFUL", "SYNONYM",
      "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE", "UPDATE", "USER", "VALIDATE",
      "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH", "CASE", "WHEN", "END",
      "CONNECT_BY_ISLEAF", "CONNECT_BY_ISCYCLE", "CONNECT_BY_ROOT", "SYSTIMESTAMP", "CURRENT_DATE",
      "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "NEXTVAL", "CURRVAL", "TIMESTAMP", "INTERVAL"};
  if (t.type != Token::Word) return false;
  for (const char* w : kWords)
    if (t.isWord(w)) return true;
  return false;
}

// Quoted names keep their case on the server: "Val" is found only as "Val", never as VAL, val or
// "VAL". The engine finds names without regard to case, so a name of a statement that would
// reach a column of its tables only that way is refused as the server refuses it (ORA-00904).
bool checkNameCase(const std::vector<Token>& sig, Connection* c, OraError& err) {
  if (!c || !c->h || sig.empty()) return true;
  const Token& first = sig[0];
  if (!(first.isWord("SELECT") || first.isWord("WITH") || first.isWord("INSERT") || first.isWord("UPDATE") ||
        first.isWord("DELETE") || first.isWord("MERGE") || refusedOp(first, "(")))
    return true;
  auto ident = [&](size_t i) { return i < sig.size() && (sig[i].type == Token::Word || sig[i].type == Token::QIdent); };
  auto nameAt = [&](size_t i) {
    const Token& t = sig[i];
    return t.type == Token::QIdent ? t.text.substr(1, t.text.size() - 2) : upper(t.text);
  };
  auto opAt = [&](size_t i, const char* o) { return i < sig.size() && refusedOp(sig[i], o); };
  // The tables the statement names, in the own schema or another's (OWNER.TABLE).
  std::vector<const std::vector<std::pair<std::string, std::string>>*> tables;
  std::set<std::string> tableNames;
  bool someMadeInQuotes = false;
  for (size_t i = 0; i < sig.size(); ++i) {
    if (!ident(i)) continue;  // INTO T (COLS): a table followed by "("
    std::string db = "main";
    if (i >= 2 && opAt(i - 1, ".")) db = ident(i - 2) ? schemaDatabase(c, nameAt(i - 2)) : "";
    if (db.empty()) continue;
    const auto& cols = madeColumns(c, db, nameAt(i));
    if (cols.empty()) continue;
    tables.push_back(&cols);
    tableNames.insert(nameAt(i));
    for (const auto& col : cols)
      someMadeInQuotes = someMadeInQuotes || col.first != upper(col.first);
  }
  if (!someMadeInQuotes) return true;
  // Names the statement defines: aliases, and the column lists of WITH queries and views.
  auto definesAlias = [&](size_t i) {
    if (i == 0) return false;
    const Token& p = sig[i - 1];
    if (p.isWord("AS") || p.type == Token::Str || p.type == Token::Num || p.type == Token::QIdent) return true;
    if (refusedOp(p, ")")) return true;
    return p.type == Token::Word && !namesFollow(p);
  };
  std::set<std::string> defined;
  for (size_t i = 0; i < sig.size(); ++i) {
    if (ident(i) && !opAt(i + 1, ".") && !opAt(i + 1, "(") && definesAlias(i)) defined.insert(nameAt(i));
    if (ident(i) && opAt(i + 1, "(")) {
      size_t close = closingParen(sig, i + 1);
      if (close + 1 < sig.size() && sig[close + 1].isWord("AS"))
        for (size_t k = i + 2; k < close; ++k)
          if (ident(k)) defined.insert(nameAt(k));
    }
  }
  for (size_t i = 0; i < sig.size(); ++i) {
    if (!ident(i) || opAt(i + 1, "(") || opAt(i + 1, ".") || definesAlias(i) || reservedOrPseudo(sig[i])) continue;
    std::string name = nameAt(i);
    if (defined.count(name) || tableNames.count(name)) continue;
    bool exact = false, byCase = false;
    for (const auto* cols : tables)
      for (const auto& col : *cols) {
        if (col.first == name) exact = true;
        else if (upper(col.first) == upper(name)) byCase = true;
      }
    if (!byCase || exact) continue;
    std::string shown = "\"" + name + "\"";
    if (i >= 2 && opAt(i - 1, ".") && ident(i - 2)) shown = "\"" + nameAt(i - 2) + "\"." + shown;
    err = refusedAt(sig[i], ora(904, shown + ": invalid identifier"));
    return false;
  }
  return true;
}

bool refuseUncarried(const std::vector<Token>& sig, Connection* c, OraError& err) {
  if (!checkViewColumns(sig, err)) return false;
  if (!checkNameCase(sig, c, err)) return false;
  for (size_t i = 0; i < sig.size(); ++i) {
    const Token& t = sig[i];
    if (!checkCharacter(t, err) || !checkOperatorPlace(sig, i, err)) return false;
    if (t.type != Token::Word && t.type != Token::QIdent) continue;
    if (t.text.size() - (t.type == Token::QIdent ? 2 : 0) > 128) {
      err = refusedAt(t, ora(972, "identifier is too long"));
      return false;
    }
    if (t.type == Token::Word && (!checkClause(sig, i, err) || !checkEngineForm(sig, i, err))) return false;
    if (i + 1 < sig.size() && refusedOp(sig[i + 1], "(") && !(i > 0 && refusedOp(sig[i - 1], ".")) &&
        !checkCall(sig, i, c, err))
      return false;
  }
  return checkConditions(sig, err);
}

// The server's own functions that the library does not carry: a call to one is refused by
// name, never taken for an unknown identifier.
bool serverFunction(const std::string& name) {
  static const char* const kNames[] = {
      "ANY_VALUE", "APPROX_COUNT", "APPROX_COUNT_DISTINCT", "APPROX_MEDIAN", "APPROX_PERCENTILE", "APPROX_RANK",
      "APPROX_SUM", "ASCIISTR", "BIN_TO_NUM", "CARDINALITY", "COLLECT", "COMPOSE", "CONVERT", "CORR_K", "CORR_S",
      "DBTIMEZONE", "DECOMPOSE", "DUMP", "FROM_TZ", "GROUP_ID", "INSTRB", "LNNVL", "NANVL", "NEW_TIME", "NLSSORT",
      "NLS_CHARSET_ID", "NLS_CHARSET_NAME", "ORA_HASH", "RAWTONHEX", "REMAINDER", "REVERSE", "ROUND_TIES_TO_EVEN",
      "SCN_TO_TIMESTAMP", "SESSIONTIMEZONE", "STANDARD_HASH", "STATS_BINOMIAL_TEST", "STATS_CROSSTAB",
      "STATS_F_TEST", "STATS_KS_TEST", "STATS_MODE", "STATS_MW_TEST", "STATS_ONE_WAY_ANOVA", "STATS_T_TEST_INDEP",
      "STATS_T_TEST_INDEPU", "STATS_T_TEST_ONE", "STATS_T_TEST_PAIRED", "STATS_WSR_TEST", "SUBSTRB",
      "SYS_CONTEXT", "SYS_EXTRACT_UTC", "SYS_GUID", "SYS_TYPEID", "TIMESTAMP_TO_SCN", "TO_BINARY_DOUBLE",
      "TO_BINARY_FLOAT", "TO_BLOB", "TO_CLOB", "TO_DSINTERVAL", "TO_LOB", "TO_MULTI_BYTE", "TO_NCLOB",
      "TO_SINGLE_BYTE", "TO_TIMESTAMP_TZ", "TO_YMINTERVAL", "TZ_OFFSET", "UNISTR", "USERENV", "VSIZE"};
  for (const char* n : kNames)
    if (name == n) return true;
  return xmlOrJsonFunction(name);
}

}  // namespace liteoci
