// Rewriting Oracle's dialect into SQLite's. The statement is read as a tree of
// parenthesised groups; each level is rewritten after the groups it contains:
// pseudo columns and schema prefixes, arithmetic and concatenation (which must treat
// dates and NULLs as Oracle does), comparisons of DATE columns with text, select-list
// names, FOR UPDATE, ROWNUM limits, RETURNING ... INTO, column types of DDL.
#include "liteoci/Sql.h"
#include "liteoci/Stmt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace liteoci {

int64_t objectNumber(Connection& c, const std::string& owner, const std::string& name);  // Rows.cpp

namespace {

struct Node {
  Token t;
  bool group = false;
  size_t closePos = 0;
  std::vector<Node> kids;
};

Node tok(Token::Type type, const std::string& text, size_t pos = 0) {
  Node n;
  n.t.type = type;
  n.t.text = text;
  n.t.pos = pos;
  return n;
}
Node word(const std::string& w, size_t pos = 0) { return tok(Token::Word, w, pos); }
Node op(const std::string& o, size_t pos = 0) { return tok(Token::Op, o, pos); }
Node strLit(const std::string& s, size_t pos = 0) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += '\'';
    q += c;
  }
  return tok(Token::Str, q + "'", pos);
}
Node num(int64_t v, size_t pos = 0) { return tok(Token::Num, std::to_string(v), pos); }
Node group(std::vector<Node> kids, size_t pos = 0) {
  Node n = op("(", pos);
  n.group = true;
  n.kids = std::move(kids);
  return n;
}
// name(arg, arg, ...) as two nodes
void appendCall(std::vector<Node>& out, const std::string& name, std::vector<std::vector<Node>> args, size_t pos) {
  std::vector<Node> kids;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) kids.push_back(op(","));
    for (Node& n : args[i]) kids.push_back(std::move(n));
  }
  out.push_back(word(name, pos));
  out.push_back(group(std::move(kids), pos));
}

void add(std::vector<Node>& to, std::vector<Node> from) {
  for (Node& n : from) to.push_back(std::move(n));
}

bool is(const Node& n, const char* w) { return !n.group && n.t.isWord(w); }
bool isOp(const Node& n, const char* o) { return !n.group && n.t.type == Token::Op && n.t.text == o; }

bool buildTree(std::vector<Token>& toks, size_t& i, std::vector<Node>& out, bool nested, OraError& err) {
  while (i < toks.size()) {
    Token& t = toks[i];
    if (t.type == Token::Op && t.text == ")") {
      if (!nested) {
        err = ora(933);
        err.offset = static_cast<int>(t.pos);
        return false;
      }
      return true;
    }
    if (t.type == Token::Op && t.text == "(") {
      Node g;
      g.t = t;
      g.group = true;
      ++i;
      if (!buildTree(toks, i, g.kids, true, err)) return false;
      if (i >= toks.size()) {
        err = ora(907);
        err.offset = static_cast<int>(t.pos);
        return false;
      }
      g.closePos = toks[i].pos;
      ++i;
      // ((x)) is (x): the engine's parser holds every open parenthesis, and runs out at
      // fewer than a hundred. A list keeps its parentheses (((1, 2)) is a row), and so does a
      // sub-query, which f((select ...)) passes as an argument.
      if (g.kids.size() == 1 && g.kids[0].group) {
        const std::vector<Node>& k0 = g.kids[0].kids;
        bool list = !k0.empty() && (k0[0].t.isWord("SELECT") || k0[0].t.isWord("WITH"));
        for (const Node& k : k0) list = list || isOp(k, ",");
        if (!list) {
          std::vector<Node> inner = std::move(g.kids[0].kids);
          g.kids = std::move(inner);
        }
      }
      out.push_back(std::move(g));
      continue;
    }
    Node n;
    n.t = std::move(t);
    out.push_back(std::move(n));
    ++i;
  }
  return true;
}

void flatten(const std::vector<Node>& in, std::vector<Token>& out) {
  for (const Node& n : in) {
    if (n.group) {
      Token o = n.t;
      o.type = Token::Op;
      o.text = "(";
      out.push_back(o);
      flatten(n.kids, out);
      Token c;
      c.type = Token::Op;
      c.text = ")";
      c.pos = n.closePos;
      out.push_back(c);
    } else {
      out.push_back(n.t);
    }
  }
}

// Nodes of a piece of SQL this library writes itself; its positions lie past any statement.
constexpr size_t kMadePos = size_t(1) << 30;

std::vector<Node> made(const std::string& text) {
  std::vector<Token> toks, sig;
  OraError e;
  tokenize(text, toks, e);
  for (Token& t : toks)
    if (t.type != Token::Space && t.type != Token::Comment) {
      t.pos = kMadePos;
      sig.push_back(std::move(t));
    }
  std::vector<Node> out;
  size_t i = 0;
  buildTree(sig, i, out, false, e);
  return out;
}

const char* const kKeywords[] = {
    "SELECT", "FROM",   "WHERE",  "GROUP",   "ORDER",     "BY",      "HAVING", "UNION",   "ALL",     "INTERSECT",
    "MINUS",  "EXCEPT", "AND",    "OR",      "NOT",       "BETWEEN", "IN",     "LIKE",    "IS",      "AS",
    "ON",     "JOIN",   "LEFT",   "RIGHT",   "FULL",      "INNER",   "OUTER",  "CROSS",   "WHEN",    "THEN",
    "ELSE",   "END",    "ASC",    "DESC",    "FOR",       "CONNECT", "START",  "WITH",    "INTO",    "VALUES",
    "SET",    "RETURNING", "RETURN", "NULLS", "ESCAPE",   "DISTINCT", "EXISTS", "PRIOR",  "USING",   "NATURAL",
    "LIMIT",  "OFFSET", "UPDATE", "DELETE",  "INSERT",    "CASE",    "NOWAIT", "WAIT",    "OF",      "UNIQUE",
    "TABLE",  "VIEW",   "CREATE", "DROP",    "ALTER",     "ADD",     "MODIFY", "PRIMARY", "KEY",     "REFERENCES",
    "CONSTRAINT", "DEFAULT", "CHECK", "INDEX", "SEQUENCE", "REPLACE", "ROWS",  "ROW",     "ONLY",    "FETCH"};

bool isKeyword(const Node& n) {
  if (n.group || n.t.type != Token::Word) return false;
  for (const char* k : kKeywords)
    if (n.t.isWord(k)) return true;
  return false;
}

bool isIdent(const Node& n) { return !n.group && (n.t.type == Token::QIdent || (n.t.type == Token::Word && !isKeyword(n))); }

std::string identText(const Node& n) {
  if (n.t.type == Token::QIdent) {
    // only names made here hold a quote, doubled (an item named by its text: 'a"b' || x)
    std::string s = n.t.text.substr(1, n.t.text.size() - 2);
    for (size_t q = s.find("\"\""); q != std::string::npos; q = s.find("\"\"", q + 1)) s.erase(q, 1);
    return s;
  }
  return upper(n.t.text);
}

// ---- Primaries, terms and chains ---------------------------------------------------------

// End (exclusive) of the primary starting at i, or i when none starts there.
size_t primaryEnd(const std::vector<Node>& L, size_t i) {
  if (i >= L.size()) return i;
  const Node& n = L[i];
  if (n.group) return i + 1;
  switch (n.t.type) {
    case Token::Num:
    case Token::Str:
    case Token::Bind: return i + 1;
    case Token::Word:
      if (n.t.isWord("CASE")) {
        int depth = 0;
        for (size_t j = i; j < L.size(); ++j) {
          if (is(L[j], "CASE")) ++depth;
          if (is(L[j], "END") && --depth == 0) return j + 1;
        }
        return L.size();
      }
      if (n.t.isWord("NULL")) return i + 1;
      if (isKeyword(n)) return i;
      [[fallthrough]];
    case Token::QIdent: {
      size_t j = i + 1;
      while (j + 1 < L.size() && isOp(L[j], ".") && (isIdent(L[j + 1]) || isOp(L[j + 1], "*") || is(L[j + 1], "ROWID")))
        j += 2;
      if (j < L.size() && L[j].group) {  // function call, with what may follow an aggregate
        ++j;
        if (j + 1 < L.size() && is(L[j], "KEEP") && L[j + 1].group) j += 2;
        if (j + 2 < L.size() && is(L[j], "WITHIN") && is(L[j + 1], "GROUP") && L[j + 2].group) j += 3;
        if (j + 1 < L.size() && is(L[j], "OVER") && (L[j + 1].group || isIdent(L[j + 1]))) j += 2;
      }
      if (j < L.size() && isOp(L[j], "(+)")) ++j;
      return j;
    }
    default: return i;
  }
}

size_t termEnd(const std::vector<Node>& L, size_t i) {
  size_t j = i;
  for (;;) {
    while (j < L.size() && (isOp(L[j], "-") || isOp(L[j], "+"))) ++j;
    size_t e = primaryEnd(L, j);
    if (e == j) return i;  // not a term
    j = e;
    if (j < L.size() && (isOp(L[j], "*") || isOp(L[j], "/"))) {
      ++j;
      continue;
    }
    return j;
  }
}

std::vector<Node> slice(const std::vector<Node>& L, size_t a, size_t b) {
  return std::vector<Node>(L.begin() + static_cast<long>(a), L.begin() + static_cast<long>(b));
}

// Moves L[a, b) to the end of out.
void moveRange(std::vector<Node>& L, size_t a, size_t b, std::vector<Node>& out) {
  for (size_t i = a; i < b; ++i) out.push_back(std::move(L[i]));
}

// The operator of a chain as the chain functions name it: + - | * /, else 0.
char chainOp(const Node& n) {
  if (n.group || n.t.type != Token::Op) return 0;
  if (n.t.text == "||") return '|';
  return n.t.text == "+" || n.t.text == "-" || n.t.text == "*" || n.t.text == "/" ? n.t.text[0] : 0;
}

// Operands of one call: SQLite takes at most 127 arguments.
constexpr size_t kChainArgs = 100;

// a op b op c ... as calls evaluated left to right. Two operands take the operator's own
// function: a / b is ORA_DIV (SQLite divides integers as integers and answers NULL for a
// zero divisor, where the server gives 3.5 for 7 / 2 and ORA-01476), a * b ORA_MUL (the
// decimal the server would give: 3 * 0.1 is 0.3), + - || ORA_ADD, ORA_SUB, ORA_CAT (dates
// and Oracle's NULL rules). More operands make one ORA_CHAIN(operators, operands...), and
// past what one call takes they travel in ORA_LIST groups (lists of lists for very long
// chains), so that a chain of any length nests no deeper than a few calls.
// The operators of the chain call o (ORA_ADD(a, b), ORA_CHAIN('+-', a, b, c) ...), else "".
std::string chainOps(const std::vector<Node>& o) {
  if (o.size() != 2 || o[0].group || o[0].t.type != Token::Word || !o[1].group || o[1].kids.empty()) return {};
  static const char* const kBinary[][2] = {{"ORA_ADD", "+"}, {"ORA_SUB", "-"}, {"ORA_CAT", "|"}, {"ORA_MUL", "*"},
                                           {"ORA_DIV", "/"}};
  for (const auto& b : kBinary)
    if (o[0].t.text == b[0]) return b[1];
  const Node& first = o[1].kids[0];
  if (o[0].t.text != "ORA_CHAIN" || first.group || first.t.type != Token::Str) return {};
  return first.t.text.substr(1, first.t.text.size() - 2);
}

// A parenthesised operand needs no parentheses as an argument (a sub-query and a list keep
// theirs), and the operands of a chain that feeds another chain join it where that keeps the
// order of evaluation: always in first place, elsewhere when every operator is the same
// + || or *, so that (1 + (2 + (3 + ...))) does not nest one call per level.
void spliceOperands(const std::string& opsIn, std::vector<std::vector<Node>>& operandsIn, std::string& ops,
                    std::vector<std::vector<Node>>& operands) {
  for (size_t k = 0; k < operandsIn.size(); ++k) {
    std::vector<Node>& o = operandsIn[k];
    if (o.size() == 1 && o[0].group && !o[0].kids.empty() && !is(o[0].kids[0], "SELECT") &&
        !is(o[0].kids[0], "WITH")) {
      bool list = false;
      for (const Node& n : o[0].kids) list = list || isOp(n, ",");
      if (!list) {
        std::vector<Node> inner = std::move(o[0].kids);
        o = std::move(inner);
      }
    }
    char op = k ? opsIn[k - 1] : 0;
    std::string inner = chainOps(o);
    bool splice = !inner.empty() && (k == 0 || ((op == '+' || op == '|' || op == '*') &&
                                                inner.find_first_not_of(op) == std::string::npos));
    if (k) ops += op;
    if (!splice) {
      operands.push_back(std::move(o));
      continue;
    }
    std::vector<Node>& args = o[1].kids;
    size_t start = o[0].t.text == "ORA_CHAIN" ? 2 : 0;  // after the operators' literal and its comma
    for (size_t i = start, from = start; i <= args.size(); ++i) {
      if (i < args.size() && !isOp(args[i], ",")) continue;
      operands.emplace_back();
      moveRange(args, from, i, operands.back());
      from = i + 1;
    }
    ops += inner;
  }
}

void appendChain(std::vector<Node>& out, const std::string& opsIn, std::vector<std::vector<Node>> operandsIn,
                 size_t pos) {
  std::string ops;
  std::vector<std::vector<Node>> operands;
  spliceOperands(opsIn, operandsIn, ops, operands);
  if (operands.size() == 2) {
    static const char* const kBinary[] = {"ORA_ADD", "ORA_SUB", "ORA_CAT", "ORA_MUL", "ORA_DIV"};
    appendCall(out, kBinary[std::string("+-|*/").find(ops[0])], std::move(operands), pos);
    return;
  }
  const char* fn = "ORA_CHAIN";
  if (operands.size() + 1 > kChainArgs) {
    fn = "ORA_CHAINL";
    const char* list = "ORA_LIST";
    do {
      std::vector<std::vector<Node>> lists;
      for (size_t i = 0; i < operands.size(); i += kChainArgs) {
        size_t e = std::min(operands.size(), i + kChainArgs);
        std::vector<Node> call;
        appendCall(call, list,
                   std::vector<std::vector<Node>>(std::make_move_iterator(operands.begin() + static_cast<long>(i)),
                                                  std::make_move_iterator(operands.begin() + static_cast<long>(e))),
                   pos);
        lists.push_back(std::move(call));
      }
      operands = std::move(lists);
      list = "ORA_LISTS";
    } while (operands.size() + 1 > kChainArgs);
  }
  std::vector<std::vector<Node>> args;
  args.reserve(operands.size() + 1);
  args.push_back({strLit(ops, pos)});
  for (std::vector<Node>& o : operands) args.push_back(std::move(o));
  appendCall(out, fn, std::move(args), pos);
}

// The term L[a, b) (signs, then factors joined by * and /) moved to out with its
// products rewritten.
void appendProduct(std::vector<Node>& L, size_t a, size_t b, std::vector<Node>& out) {
  size_t i = a;
  while (i < b && (isOp(L[i], "-") || isOp(L[i], "+"))) out.push_back(std::move(L[i++]));
  size_t e = primaryEnd(L, i);
  if (e == i || e >= b) {
    moveRange(L, i, b, out);
    return;
  }
  std::vector<std::vector<Node>> factors(1);
  std::string ops;
  size_t pos = L[e].t.pos;
  moveRange(L, i, e, factors.back());
  i = e;
  while (i < b && chainOp(L[i]) && (isOp(L[i], "*") || isOp(L[i], "/"))) {
    size_t k = i + 1;
    while (k < b && (isOp(L[k], "-") || isOp(L[k], "+"))) ++k;
    size_t e2 = primaryEnd(L, k);
    if (e2 == k) break;
    ops += chainOp(L[i]);
    factors.emplace_back();
    moveRange(L, i + 1, e2, factors.back());
    i = e2;
  }
  if (factors.size() == 1) add(out, std::move(factors[0]));
  else appendChain(out, ops, std::move(factors), pos);
  moveRange(L, i, b, out);
}

// Rewrites the chains of + - || (and * / inside their terms) of a level into calls that know
// dates and Oracle's NULL rules; every node is moved once, so long chains take linear time.
void rewriteChains(std::vector<Node>& L) {
  // the parts of a CASE are expressions of their own, which a chain takes whole
  std::vector<Node> src;
  src.reserve(L.size());
  for (size_t i = 0; i < L.size();) {
    size_t e = is(L[i], "CASE") ? primaryEnd(L, i) : i;
    if (e > i + 2 && is(L[e - 1], "END")) {
      src.push_back(std::move(L[i]));
      std::vector<Node> inner(std::make_move_iterator(L.begin() + static_cast<long>(i) + 1),
                              std::make_move_iterator(L.begin() + static_cast<long>(e) - 1));
      rewriteChains(inner);
      add(src, std::move(inner));
      src.push_back(std::move(L[e - 1]));
      i = e;
      continue;
    }
    src.push_back(std::move(L[i++]));
  }
  std::vector<Node> out;
  out.reserve(src.size());
  size_t i = 0;
  while (i < src.size()) {
    bool canStart = out.empty() || !(out.back().group || out.back().t.type == Token::Num ||
                                     out.back().t.type == Token::Str || out.back().t.type == Token::Bind ||
                                     (isIdent(out.back()) && !is(out.back(), "NOT")) || is(out.back(), "END") ||
                                     is(out.back(), "NULL"));
    size_t e = canStart ? termEnd(src, i) : i;
    if (e == i) {
      out.push_back(std::move(src[i++]));
      continue;
    }
    // the terms of the chain first, then their products, while the nodes are all in place
    std::vector<std::pair<size_t, size_t>> terms{{i, e}};
    std::string ops;
    size_t j = e;
    while (j < src.size() && (isOp(src[j], "+") || isOp(src[j], "-") || isOp(src[j], "||"))) {
      size_t e2 = termEnd(src, j + 1);
      if (e2 == j + 1) break;
      ops += chainOp(src[j]);
      terms.emplace_back(j + 1, e2);
      j = e2;
    }
    if (terms.size() == 1) {
      appendProduct(src, i, e, out);
    } else {
      std::vector<std::vector<Node>> operands(terms.size());
      for (size_t k = 0; k < terms.size(); ++k) {
        appendProduct(src, terms[k].first, terms[k].second, operands[k]);
        // text added or subtracted is a number to the server ('2024-01-01' - 1 is ORA-01722),
        // never a date
        char o = ops[k ? k - 1 : 0];
        std::vector<Node>& v = operands[k];
        if ((o == '+' || o == '-') && v.size() == 1 && !v[0].group && v[0].t.type == Token::Str) {
          std::vector<Node> call;
          size_t at = v[0].t.pos;
          appendCall(call, "ORA_TONUM", {std::move(v)}, at);
          v = std::move(call);
        }
      }
      appendChain(out, ops, std::move(operands), src[e].t.pos);
    }
    i = j;
  }
  L = std::move(out);
}

// ---- Scope: the tables of a query level ---------------------------------------------------

struct TableRef {
  std::string db;     // SQLite database name: main, an attached schema, temp
  std::string owner;  // Oracle owner
  std::string name;   // table or view name, upper case
  std::string alias;  // upper case; the name when none
};

struct Scope {
  std::vector<TableRef> tables;
  const Scope* outer = nullptr;
  // Inline views of the level that name a column twice: their alias (or none) and that name.
  std::vector<std::pair<std::string, std::string>> twiceNamed;
  bool unnamedGroup = false;  // a parenthesised FROM item without alias: its tables are not read here
};

struct Ctx {
  Connection* conn = nullptr;
  const std::string* src = nullptr;
  Translation* out = nullptr;
  bool topDone = false;
  OraError* err = nullptr;
  bool failed = false;
  bool plsqlExpression = false;  // TranslateContext::plsqlExpression
  // The type families of the items of a set operation's first query, for the next to match.
  const std::string* setTypes = nullptr;
  bool setBranch = false;  // the query processed next follows a set operator
  bool seqAllowed = false;  // the query processed next may take sequence values in its select list
  bool view = false;  // the query of a CREATE VIEW, kept and read again in another session
  // Queries of WITH clauses that name a column twice, by their name, and that name.
  std::vector<std::pair<std::string, std::string>> withTwice;
  int bindMarks = 0;  // text compared with a bind, marked for the bind's type (bindTypedSql)
};

const char* const kDictViews[] = {"ALL_USERS",       "ALL_OBJECTS",      "ALL_TABLES",      "ALL_VIEWS",
                                  "ALL_TAB_COLUMNS", "ALL_INDEXES",      "ALL_IND_COLUMNS", "ALL_CONSTRAINTS",
                                  "ALL_CONS_COLUMNS", "ALL_SYNONYMS",    "ALL_SEQUENCES",   "USER_USERS",
                                  "USER_OBJECTS",    "USER_TABLES",      "USER_VIEWS",      "USER_TAB_COLUMNS",
                                  "USER_INDEXES",    "USER_IND_COLUMNS", "USER_CONSTRAINTS", "USER_CONS_COLUMNS",
                                  "USER_SYNONYMS",   "USER_SEQUENCES",   "DUAL",            "DBA_USERS",
                                  "DBA_OBJECTS",     "DBA_TABLES",       "DBA_TAB_COLUMNS"};

bool isDictView(const std::string& n) {
  for (const char* v : kDictViews)
    if (n == v) return true;
  return false;
}

// SQLite database name of an Oracle owner; empty when it is not a schema of this session.
std::string dbOf(Connection* c, const std::string& owner) {
  if (!c) return {};
  if (owner == c->user) return "main";
  for (size_t i = 1; i < c->schemas.size(); ++i)
    if (c->schemas[i] == owner) return owner;
  return {};
}

const std::vector<std::pair<std::string, std::string>>& columnsOf(Connection* c, const std::string& db,
                                                                   const std::string& name) {
  static const std::vector<std::pair<std::string, std::string>> kNone;
  if (!c || name.empty()) return kNone;
  std::string key = db + "." + name;
  auto it = c->columnCache.find(key);
  if (it != c->columnCache.end()) return it->second;
  std::vector<std::pair<std::string, std::string>> cols;
  sqlite3_stmt* st = nullptr;
  std::string sql = "PRAGMA \"" + db + "\".table_info(\"" + name + "\")";
  if (sqlite3_prepare_v2(c->h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      cols.emplace_back(upper(n ? n : ""), upper(t ? t : ""));
    }
  }
  sqlite3_finalize(st);
  return c->columnCache[key] = std::move(cols);
}

// A column's default as the engine keeps it (already in its dialect), or "NULL" where it has none.
std::string columnDefault(Connection* c, const std::string& db, const std::string& table, const std::string& col) {
  std::string out = "NULL";
  sqlite3_stmt* st = nullptr;
  std::string sql = "PRAGMA \"" + db + "\".table_info(\"" + table + "\")";
  if (c && sqlite3_prepare_v2(c->h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      const char* d = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
      if (n && upper(n) == col && d && *d) out = std::string("(") + d + ")";
    }
  }
  sqlite3_finalize(st);
  return out;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& declaredColumns(Connection* c, const std::string& db,
                                                                        const std::string& name) {
  return columnsOf(c, db, name);
}
std::string schemaDatabase(Connection* c, const std::string& owner) { return dbOf(c, owner); }
bool isDictionaryView(const std::string& name) { return isDictView(name); }

namespace {

std::string quoteIdent(const std::string& n);
std::string nameGivenTwice(const std::vector<Node>& q, const std::string& src);
void failWith(Ctx& ctx, OraError e);

// The own schema's prefix on the names of a DDL statement (OWNER.T) is the main database's.
void ownSchemaPrefixes(std::vector<Node>& L, Ctx& ctx) {
  for (size_t k = 0; k + 2 < L.size(); ++k)
    if (isIdent(L[k]) && isOp(L[k + 1], ".") && dbOf(ctx.conn, identText(L[k])) == "main")
      L[k].t = Token{Token::Word, "MAIN", L[k].t.pos};
}

// Reads "[schema.]name [alias]" at i; rewrites the schema prefix and a synonym.
// In a FROM list a synonym stays the name its columns are qualified with.
// Returns the end.
size_t readTableRef(std::vector<Node>& L, size_t i, Ctx& ctx, Scope& scope, bool fromList = false) {
  if (i >= L.size()) return i;
  if (L[i].group) {
    size_t j = i + 1;
    if (j < L.size() && is(L[j], "AS")) ++j;
    std::string twice = ctx.src ? nameGivenTwice(L[i].kids, *ctx.src) : std::string();
    if (!twice.empty()) scope.twiceNamed.emplace_back(j < L.size() && isIdent(L[j]) ? identText(L[j]) : "", twice);
    if (!(j < L.size() && isIdent(L[j]))) scope.unnamedGroup = true;
    if (j < L.size() && isIdent(L[j])) {
      // An inline view's alias is found before a schema of the same name (A.ENAME logged on as A).
      TableRef view;
      view.alias = identText(L[j]);
      scope.tables.push_back(view);
      ++j;
    }
    return j;
  }
  if (!isIdent(L[i]) && !is(L[i], "DUAL")) return i + 1;
  TableRef r;
  size_t j = i + 1;
  std::string first = identText(L[i]), synonym;
  if (j + 1 < L.size() && isOp(L[j], ".") && isIdent(L[j + 1])) {
    std::string second = identText(L[j + 1]);
    if (first == "SYS" || first == "PUBLIC") {
      // SYS.ALL_OBJECTS and the like: the dictionary views of this session
      L.erase(L.begin() + static_cast<long>(i), L.begin() + static_cast<long>(i) + 2);
      r.db = "temp";
      r.owner = "SYS";
      r.name = second;
      j = i + 1;
    } else {
      std::string db = dbOf(ctx.conn, first);
      if (db == "main") L[i].t = Token{Token::Word, "MAIN", L[i].t.pos};
      r.db = db.empty() ? first : db;
      r.owner = first;
      r.name = second;
      j += 2;
    }
  } else {
    r.name = first;
    r.db = isDictView(first) ? "temp" : "main";
    r.owner = isDictView(first) ? "SYS" : (ctx.conn ? ctx.conn->user : "");
    std::string toOwner, toTable, toDb;
    if (!isDictView(first) && ctx.conn && columnsOf(ctx.conn, "main", first).empty() &&
        synonymTarget(*ctx.conn, first, toOwner, toTable) && !(toDb = dbOf(ctx.conn, toOwner)).empty()) {
      L[i].t = Token{Token::QIdent, quoteIdent(toTable), L[i].t.pos};
      L.insert(L.begin() + static_cast<long>(i), {word(toDb == "main" ? "MAIN" : toDb), op(".")});
      j = i + 3;
      r.db = toDb;
      r.owner = toOwner;
      r.name = toTable;
      synonym = first;
    }
  }
  r.alias = synonym.empty() ? r.name : synonym;
  size_t at = i;
  if (j < L.size() && is(L[j], "AS")) ++j;
  bool aliased = j < L.size() && isIdent(L[j]) && !is(L[j], "WHERE");
  if (aliased) {
    r.alias = identText(L[j]);
    ++j;
  } else if (!synonym.empty() && fromList) {
    L.insert(L.begin() + static_cast<long>(j), {word("AS"), tok(Token::QIdent, quoteIdent(synonym))});
    j += 2;
  }
  // The dictionary views are made for each session apart from the schemas: a view kept in a
  // schema cannot read them, so DUAL becomes its one row and the others are refused.
  if (ctx.view && r.db == "temp") {
    if (r.name != "DUAL") {
      OraError e = ora(3001, "unimplemented feature: a view over the dictionary view " + r.name);
      e.offset = static_cast<int>(L[at].t.pos);
      failWith(ctx, e);
      return j;
    }
    L[at] = group(made("SELECT 'X' AS \"DUMMY\""), L[at].t.pos);
    if (!aliased) {
      L.insert(L.begin() + static_cast<long>(at) + 1, word("DUAL"));
      ++j;
    }
  }
  for (const auto& [query, twice] : ctx.withTwice)
    if (synonym.empty() && r.db == "main" && query == r.name) scope.twiceNamed.emplace_back(r.alias, twice);
  scope.tables.push_back(r);
  return j;
}

// The FROM list of a query level: table references separated by commas or joins.
void readFrom(std::vector<Node>& L, size_t from, Ctx& ctx, Scope& scope) {
  size_t i = from + 1;
  bool expectTable = true;
  while (i < L.size()) {
    const Node& n = L[i];
    if (is(n, "WHERE") || is(n, "GROUP") || is(n, "ORDER") || is(n, "HAVING") || is(n, "UNION") ||
        is(n, "INTERSECT") || is(n, "MINUS") || is(n, "EXCEPT") || is(n, "CONNECT") || is(n, "START") ||
        is(n, "FOR"))
      return;
    if (expectTable) {
      i = readTableRef(L, i, ctx, scope, true);
      expectTable = false;
      continue;
    }
    if (isOp(n, ",") || is(n, "JOIN")) expectTable = true;
    ++i;
  }
}

const TableRef* findTable(const Scope* s, const std::string& alias) {
  for (; s; s = s->outer)
    for (const TableRef& t : s->tables)
      if (t.alias == alias || t.name == alias) return &t;
  return nullptr;
}

// Declared type of a column reference node range, or empty when unknown.
std::string columnType(Ctx& ctx, const Scope* scope, const std::vector<Node>& L, size_t a, size_t b) {
  if (b - a == 1 && isIdent(L[a])) {
    std::string col = identText(L[a]);
    for (const Scope* s = scope; s; s = s->outer)
      for (const TableRef& t : s->tables)
        for (auto& [n, ty] : columnsOf(ctx.conn, t.db, t.name))
          if (n == col) return ty.empty() ? "?" : ty;
    return {};
  }
  if (b - a == 3 && isIdent(L[a]) && isOp(L[a + 1], ".") && isIdent(L[a + 2])) {
    const TableRef* t = findTable(scope, identText(L[a]));
    if (!t) return {};
    std::string col = identText(L[a + 2]);
    for (auto& [n, ty] : columnsOf(ctx.conn, t->db, t->name))
      if (n == col) return ty.empty() ? "?" : ty;
  }
  return {};
}

bool isDateType(const std::string& t) { return t.rfind("DATE", 0) == 0 || t.rfind("TIMESTAMP", 0) == 0; }

bool isNumberType(const std::string& t) {
  static const char* const kTypes[] = {"NUMBER", "INTEGER", "INT", "SMALLINT", "FLOAT", "DECIMAL", "NUMERIC", "REAL",
                                       "DOUBLE"};
  for (const char* k : kTypes) {
    size_t l = std::strlen(k);
    if (t.compare(0, l, k) == 0 && (t.size() == l || t[l] == '(' || t[l] == ' ')) return true;
  }
  return false;
}

bool isDateFunction(const Node& n) {
  static const char* const kFns[] = {"ORA_SYSDATE", "TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "SYSDATE",
                                     "ORA_LITDATE"};
  for (const char* f : kFns)
    if (is(n, f)) return true;
  return false;
}

// ---- Expression types for describe -------------------------------------------------------

int exprType(Ctx& ctx, const Scope* scope, const std::vector<Node>& L, size_t a, size_t b);
int chainType(Ctx& ctx, const Scope* scope, const std::vector<Node>& args);

int callType(Ctx& ctx, const Scope* scope, const Node& fn, const Node& args) {
  std::string f = upper(fn.t.text);
  if (f == "ORA_CHAIN" || f == "ORA_CHAINL") return chainType(ctx, scope, args.kids);
  static const char* const kText[] = {"TO_CHAR", "SUBSTR", "LPAD",  "RPAD",    "LTRIM", "RTRIM", "TRIM",
                                      "UPPER",   "LOWER",  "INITCAP", "CHR",   "CONCAT", "REPLACE", "TRANSLATE",
                                      "ORA_CAT", "USER",   "ORA_USER", "RAWTOHEX", "SOUNDEX", "ORA_LISTAGG",
                                      "ORA_INTERVAL", "ORA_TRIM", "REGEXP_SUBSTR", "REGEXP_REPLACE", "ORA_ROWID",
                                      "ROWIDTOCHAR"};
  static const char* const kNum[] = {"COUNT", "SUM", "AVG", "LENGTH", "INSTR", "TO_NUMBER", "MOD", "POWER", "SIGN",
                                     "CEIL", "FLOOR", "ABS", "ASCII", "MONTHS_BETWEEN", "ORA_UID", "UID", "SQRT",
                                     "STDDEV", "VARIANCE", "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP",
                                     "COVAR_POP", "COVAR_SAMP", "CORR", "REGR_SLOPE", "REGR_INTERCEPT", "REGR_COUNT",
                                     "REGR_R2", "REGR_AVGX", "REGR_AVGY", "REGR_SXX", "REGR_SYY", "REGR_SXY", "ORA_HYPO_RANK",
                                     "ORA_HYPO_DENSE_RANK", "ORA_HYPO_PERCENT_RANK", "ORA_HYPO_CUME_DIST",
                                     "EXP", "LN", "LOG", "ROWNUM", "ORA_NEXTVAL", "ORA_DIV", "ORA_MUL",
                                     "ORA_CURRVAL", "ORA_EXTRACT", "REGEXP_INSTR", "REGEXP_COUNT"};
  static const char* const kDate[] = {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "ORA_SYSDATE", "ORA_LITDATE",
                                      "ORA_TIMESTAMP"};
  for (const char* x : kText)
    if (f == x) return SQLT_CHR;
  for (const char* x : kNum)
    if (f == x) return SQLT_NUM;
  for (const char* x : kDate)
    if (f == x) return SQLT_DAT;
  // Type of the first argument: NVL, DECODE (its first result), GREATEST, TRUNC, ROUND, MIN, MAX ...
  const std::vector<Node>& k = args.kids;
  if (f == "ORA_DECODEN") return SQLT_NUM;
  if (f == "ORA_DECODEC") return SQLT_CHR;
  if (f == "ORA_KEEP" && !k.empty() && k[0].t.text == "'COUNT'") return SQLT_NUM;
  size_t start = 0, idx = 0,
         want = f == "DECODE" ? 2 : (f == "NVL2" ? 1 : (f == "ORA_KEEP" || f == "ORA_PERCENTILE" ? 3 : 0));
  if (f == "ORA_LAST")  // the type of its last argument
    for (const Node& n : k) want += isOp(n, ",");
  for (size_t i = 0; i <= k.size(); ++i) {
    if (i == k.size() || isOp(k[i], ",")) {
      if (idx == want) {
        if (f == "ORA_ADD" || f == "ORA_SUB") {
          // date +/- number is a date; date - date a number
          int t1 = exprType(ctx, scope, k, 0, i);
          size_t j = i + 1;
          int t2 = exprType(ctx, scope, k, j, k.size());
          if (t1 == SQLT_DAT && t2 == SQLT_DAT) return SQLT_NUM;
          if (t1 == SQLT_DAT || (t2 == SQLT_DAT && f == "ORA_ADD")) return SQLT_DAT;
          return SQLT_NUM;
        }
        return exprType(ctx, scope, k, start, i);
      }
      ++idx;
      start = i + 1;
    }
  }
  return 0;
}

int exprType(Ctx& ctx, const Scope* scope, const std::vector<Node>& L, size_t a, size_t b) {
  if (a >= b) return 0;
  if (b - a == 1) {
    const Node& n = L[a];
    if (n.group) return exprType(ctx, scope, n.kids, 0, n.kids.size());
    if (n.t.type == Token::Num) return SQLT_NUM;
    if (n.t.type == Token::Str) return SQLT_CHR;
    if (is(n, "SYSDATE")) return SQLT_DAT;
  }
  if (b - a >= 2 && L[a + 1].group && L[a].t.type == Token::Word &&
      (b - a == 2 || (b - a == 4 && is(L[a + 2], "OVER"))))
    return callType(ctx, scope, L[a], L[a + 1]);
  if (is(L[a], "CASE")) {
    for (size_t i = a; i < b; ++i)
      if (is(L[i], "THEN")) {
        size_t j = i + 1;
        while (j < b && !is(L[j], "WHEN") && !is(L[j], "ELSE") && !is(L[j], "END")) ++j;
        return exprType(ctx, scope, L, i + 1, j);
      }
  }
  std::string ct = columnType(ctx, scope, L, a, b);
  if (!ct.empty()) {
    if (isDateType(ct)) return SQLT_DAT;
    return 0;  // described from the column itself
  }
  if (b - a >= 2 && (isOp(L[a], "-") || isOp(L[a], "+"))) return SQLT_NUM;
  for (size_t i = a; i < b; ++i)
    if (isOp(L[i], "*") || isOp(L[i], "/")) return SQLT_NUM;
  return 0;
}

// ---- Select lists ---------------------------------------------------------------------------

struct Item {
  size_t a, b;  // node range
};

std::vector<Item> splitItems(const std::vector<Node>& L, size_t a, size_t b) {
  std::vector<Item> items;
  size_t start = a;
  for (size_t i = a; i <= b; ++i)
    if (i == b || isOp(L[i], ",")) {
      items.push_back({start, i});
      start = i + 1;
    }
  return items;
}

// A chain's type: its operands' types combined left to right as its operators combine them.
int chainType(Ctx& ctx, const Scope* scope, const std::vector<Node>& args) {
  std::vector<Item> items = splitItems(args, 0, args.size());
  if (items.empty() || items[0].b != items[0].a + 1 || args[items[0].a].t.type != Token::Str) return 0;
  const std::string& quoted = args[items[0].a].t.text;
  std::string ops = quoted.substr(1, quoted.size() - 2);
  std::vector<std::pair<const std::vector<Node>*, Item>> operands;
  std::function<void(const std::vector<Node>&, const Item&)> collect = [&](const std::vector<Node>& V, const Item& it) {
    if (it.b == it.a + 2 && (is(V[it.a], "ORA_LIST") || is(V[it.a], "ORA_LISTS")) && V[it.a + 1].group) {
      const std::vector<Node>& k = V[it.a + 1].kids;
      for (const Item& x : splitItems(k, 0, k.size())) collect(k, x);
      return;
    }
    operands.emplace_back(&V, it);
  };
  for (size_t n = 1; n < items.size(); ++n) collect(args, items[n]);
  if (operands.size() != ops.size() + 1) return 0;
  auto typeOf = [&](size_t n) { return exprType(ctx, scope, *operands[n].first, operands[n].second.a, operands[n].second.b); };
  int t = typeOf(0);
  for (size_t n = 0; n < ops.size(); ++n) {
    char o = ops[n];
    if (o == '|' || o == '*' || o == '/') {
      t = o == '|' ? SQLT_CHR : SQLT_NUM;
      continue;
    }
    int u = typeOf(n + 1);
    if (o == '+') t = t == SQLT_DAT || u == SQLT_DAT ? SQLT_DAT : SQLT_NUM;
    else t = t == SQLT_DAT && u == SQLT_DAT ? SQLT_NUM : t == SQLT_DAT ? SQLT_DAT : SQLT_NUM;
  }
  return t;
}

size_t endPos(const Node& n) { return n.group ? n.closePos + 1 : n.t.end() + (n.t.type == Token::Bind ? 1 : 0); }

// Names an item as the server does: its alias, the column's name, or the expression's text.
// Returns false for "*" items.
bool itemName(const std::vector<Node>& L, const Item& it, const std::string& src, std::string& name, bool& hasAlias) {
  hasAlias = false;
  if (it.b <= it.a) return false;
  const Node& last = L[it.b - 1];
  if (isOp(last, "*")) return false;
  if (it.b - it.a >= 2 && isIdent(last)) {
    const Node& prev = L[it.b - 2];
    if (is(prev, "AS") || prev.group || (!isOp(prev, ".") && !isOp(prev, "+") && !isOp(prev, "-") &&
                                         !isOp(prev, "*") && !isOp(prev, "/") && !isOp(prev, "||") &&
                                         !is(prev, "DISTINCT") && !is(prev, "ALL") && !is(prev, "UNIQUE") &&
                                         !is(prev, "PRIOR") && !is(prev, "CONNECT_BY_ROOT"))) {
      name = identText(last);
      hasAlias = true;
      return true;
    }
  }
  bool chain = isIdent(L[it.a]) || is(L[it.a], "ROWID");
  for (size_t i = it.a + 1; i < it.b && chain; ++i)
    chain = (i - it.a) % 2 == 1 ? isOp(L[i], ".") : (isIdent(L[i]) || is(L[i], "ROWID"));
  if (chain && (it.b - it.a) % 2 == 1) {
    name = identText(last);
    return true;
  }
  const Node& first = L[it.a];
  if (first.t.pos >= src.size()) {
    name.clear();
    return true;
  }
  size_t e = std::min(src.size(), endPos(last));
  name = expressionName(src.substr(first.t.pos, e - first.t.pos));
  return true;
}

std::string quoteIdent(const std::string& n) {
  std::string out = "\"";
  for (char c : n) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A name the select list of query q gives two of its items, or empty: read as an inline view,
// such a column is ambiguous.
std::string nameGivenTwice(const std::vector<Node>& q, const std::string& src) {
  if (q.empty() || !is(q[0], "SELECT")) return {};
  size_t a = 1, b = q.size();
  while (a < q.size() && (is(q[a], "DISTINCT") || is(q[a], "ALL") || is(q[a], "UNIQUE"))) ++a;
  for (size_t i = a; i < q.size() && b == q.size(); ++i)
    if (is(q[i], "FROM") || is(q[i], "UNION") || is(q[i], "INTERSECT") || is(q[i], "MINUS")) b = i;
  std::vector<std::string> names;
  for (const Item& it : splitItems(q, a, b)) {
    std::string name;
    bool alias = false;
    if (!itemName(q, it, src, name, alias)) return {};  // "*": the columns are not known here
    if (name.empty()) continue;
    if (std::find(names.begin(), names.end(), name) != names.end()) return name;
    names.push_back(name);
  }
  return {};
}

void failWith(Ctx& ctx, OraError e);

// ---- Result types of CASE and DECODE -----------------------------------------------------------

// The type family of an expression when it is known here: N(umber), C(haracter) or D(ate), else 0.
char typeClass(Ctx& ctx, const Scope* scope, const std::vector<Node>& L, size_t a, size_t b) {
  if (b == a + 1 && is(L[a], "NULL")) return 0;
  std::string ct = columnType(ctx, scope, L, a, b);
  if (!ct.empty() && ct != "?") {
    if (isDateType(ct)) return 'D';
    if (isNumberType(ct)) return 'N';
    if (ct.find("CHAR") != std::string::npos || ct.rfind("CLOB", 0) == 0) return 'C';
    return 0;
  }
  switch (exprType(ctx, scope, L, a, b)) {
    case SQLT_NUM: return 'N';
    case SQLT_CHR: return 'C';
    case SQLT_DAT: return 'D';
    default: return 0;
  }
}

const char* typeName(char c) { return c == 'N' ? "NUMBER" : c == 'D' ? "DATE" : "CHAR"; }

// The type family of a value compared with another, as typeClass gives it, also through the
// functions that take the type of an argument (NVL(CODE, '0') is text where CODE is) and the one
// item of a sub-query over known tables: N, C, D, or 0 where it is not known here.
char valueFamily(Ctx& ctx, const Scope* scope, const std::vector<Node>& L, size_t a, size_t b) {
  if (b == a + 1 && L[a].group) {
    const std::vector<Node>& k = L[a].kids;
    if (k.empty() || !is(k[0], "SELECT")) return valueFamily(ctx, scope, k, 0, k.size());
    std::vector<Node> q = k;  // a copy: reading its FROM rewrites names
    size_t from = 0;
    while (from < q.size() && !is(q[from], "FROM")) ++from;
    if (from >= q.size()) return 0;
    for (size_t i = from; i < q.size(); ++i)
      if (is(q[i], "UNION") || is(q[i], "INTERSECT") || is(q[i], "MINUS") || is(q[i], "EXCEPT")) return 0;
    std::vector<Item> items = splitItems(q, 1, from);
    if (items.size() != 1) return 0;
    Scope inner;
    inner.outer = scope;
    readFrom(q, from, ctx, inner);
    std::string name;
    bool alias = false;
    if (!itemName(q, items[0], std::string(), name, alias)) return 0;
    size_t e = alias ? items[0].b - 1 - (is(q[items[0].b - 2], "AS") ? 1 : 0) : items[0].b;
    return valueFamily(ctx, &inner, q, items[0].a, e);
  }
  if (b == a + 2 && !L[a].group && L[a].t.type == Token::Word && L[a + 1].group) {
    // the argument whose type the function takes: NVL's first, DECODE's first result ...
    static const struct {
      const char* name;
      size_t arg;
    } kLike[] = {{"NVL", 0}, {"COALESCE", 0}, {"NULLIF", 0}, {"GREATEST", 0}, {"LEAST", 0}, {"MIN", 0},
                 {"MAX", 0},  {"NVL2", 1},     {"DECODE", 2}, {"TRIM", 0},     {"LTRIM", 0}, {"RTRIM", 0}};
    const std::vector<Node>& k = L[a + 1].kids;
    for (const auto& f : kLike) {
      if (!is(L[a], f.name)) continue;
      std::vector<Item> args = splitItems(k, 0, k.size());
      if (f.arg >= args.size() || (b + 1 < L.size() && is(L[b], "OVER"))) return 0;
      return valueFamily(ctx, scope, k, args[f.arg].a, args[f.arg].b);
    }
    if (is(L[a], "ORA_TONUM") || is(L[a], "TO_NUMBER")) return 'N';
    if ((is(L[a], "ORA_CAST") || is(L[a], "CAST")) && !k.empty()) {
      // the type it casts to: ORA_CAST(value, 'TYPE') once rewritten, CAST(value AS TYPE) before
      std::string type;
      if (k.back().t.type == Token::Str) type = upper(literalText(k.back().t.text));
      for (size_t j = 0; j + 1 < k.size(); ++j)
        if (is(k[j], "AS") && !k[j + 1].group) type = upper(k[j + 1].t.text);
      if (isDateType(type)) return 'D';
      if (isNumberType(type) || type.rfind("DEC", 0) == 0 || type.rfind("BINARY_", 0) == 0) return 'N';
      if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos) return 'C';
    }
  }
  return typeClass(ctx, scope, L, a, b);
}

// The server types CASE by its first result: every other result (and, in a simple CASE, every
// value compared) must be of its family, else ORA-00932. DECODE converts its results to the
// type of the first: a number where that is a number (ORA_DECODEN, ORA-01722 for other text),
// text where that is text or NULL (ORA_DECODEC); a number beside a date is ORA-00932.
void checkResultTypes(std::vector<Node>& L, Ctx& ctx, const Scope* scope) {
  auto clash = [&](char want, char got, size_t pos) {
    OraError e = ora(932, std::string("inconsistent datatypes: expected ") + typeName(want) + " got " + typeName(got));
    e.offset = static_cast<int>(pos);
    failWith(ctx, e);
  };
  for (size_t i = 0; i < L.size() && !ctx.failed; ++i) {
    if (is(L[i], "DECODE") && i + 1 < L.size() && L[i + 1].group) {
      std::vector<Node>& args = L[i + 1].kids;
      std::vector<Item> items = splitItems(args, 0, args.size());
      if (items.size() < 3) continue;
      // results: the 3rd, 5th ... argument, and a last one of an even count (the default)
      std::vector<size_t> results;
      for (size_t k = 2; k < items.size(); k += 2) results.push_back(k);
      if (items.size() % 2 == 0) results.push_back(items.size() - 1);
      char first = typeClass(ctx, scope, args, items[2].a, items[2].b);
      bool firstNull = items[2].b == items[2].a + 1 && is(args[items[2].a], "NULL");
      for (size_t k : results) {
        char t = typeClass(ctx, scope, args, items[k].a, items[k].b);
        if ((first == 'N' && t == 'D') || (first == 'D' && t == 'N')) {
          clash(first, t, items[k].a < args.size() ? args[items[k].a].t.pos : L[i].t.pos);
          return;
        }
      }
      if (first == 'N') L[i].t.text = "ORA_DECODEN";
      else if (first == 'C' || firstNull) L[i].t.text = "ORA_DECODEC";
      continue;
    }
    if ((is(L[i], "COALESCE") || is(L[i], "NULLIF")) && i + 1 < L.size() && L[i + 1].group &&
        !(i > 0 && isOp(L[i - 1], "."))) {
      // Unlike NVL, these convert nothing: every value is of the first's family.
      std::vector<Node>& args = L[i + 1].kids;
      char want = 0;
      for (const Item& it : splitItems(args, 0, args.size())) {
        char t = it.b > it.a ? typeClass(ctx, scope, args, it.a, it.b) : 0;
        if (!t) continue;
        if (!want) want = t;
        else if (t != want) {
          clash(want, t, args[it.a].t.pos);
          return;
        }
      }
      continue;
    }
    if (!is(L[i], "CASE")) continue;
    size_t end = primaryEnd(L, i);
    if (end <= i + 1 || !is(L[end - 1], "END")) continue;
    // the parts of this CASE: the value after CASE, after each WHEN, after THEN and ELSE
    struct Part {
      size_t a, b;
      bool result;
    };
    std::vector<Part> parts;
    size_t start = i + 1;
    bool result = false, simple = !is(L[i + 1], "WHEN");
    for (size_t j = i + 1; j < end; ++j) {
      bool boundary = is(L[j], "WHEN") || is(L[j], "THEN") || is(L[j], "ELSE") || j == end - 1;
      if (is(L[j], "CASE")) {
        j = primaryEnd(L, j) - 1;
        continue;
      }
      if (!boundary) continue;
      if (j > start) parts.push_back({start, j, result});
      result = is(L[j], "THEN") || is(L[j], "ELSE");
      start = j + 1;
    }
    char want = 0, cmp = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
      const Part& p = parts[k];
      bool compared = simple && !p.result;  // the CASE value and the values of its WHENs
      if (!p.result && !compared) continue;
      char t = typeClass(ctx, scope, L, p.a, p.b);
      if (!t) continue;
      char& w = p.result ? want : cmp;
      if (!w) w = t;
      else if (w != t) {
        clash(w, t, L[p.a].t.pos);
        return;
      }
    }
    // A bind among the compared values has its type only as the statement runs: checked then.
    // PL/SQL's own CASE converts a variable's text to the numbers it is compared with instead.
    for (size_t k = 0; simple && (cmp == 'N' || cmp == 'C') && k < parts.size(); ++k) {
      const Part& p = parts[k];
      if (p.result || p.b != p.a + 1 || L[p.a].group || L[p.a].t.type != Token::Bind) continue;
      if (ctx.plsqlExpression && cmp == 'C') continue;
      size_t pos = L[p.a].t.pos;
      std::vector<Node> call;
      if (ctx.plsqlExpression)
        appendCall(call, "ORA_TONUM", {{std::move(L[p.a])}}, pos);
      else
        appendCall(call, "ORA_CASEBIND",
                   {{std::move(L[p.a])}, {strLit(std::string(1, cmp), pos)}, {num(k == 0 ? 1 : 0)}}, pos);
      L[p.a] = group(std::move(call), pos);
    }
    i = end - 1;
  }
}

// ---- The level rewriter ------------------------------------------------------------------

void processLevel(std::vector<Node>& L, Ctx& ctx, const Scope* outer, bool top);

void processGroups(std::vector<Node>& L, Ctx& ctx, const Scope* scope) {
  for (Node& n : L)
    if (n.group) {
      bool sub = !n.kids.empty() && (is(n.kids[0], "SELECT") || is(n.kids[0], "WITH"));
      processLevel(n.kids, ctx, scope, false);
      (void)sub;
    }
}

// The precision and scale of NUMBER(p, s) (also DECIMAL, NUMERIC, DEC) at L[i], L[i + 1]: p from
// 1 to 38 or *, s from -84 to 127, else ORA-01727 or ORA-01728 as on the server.
bool numberSizeInRange(const std::vector<Node>& L, size_t i, OraError& e) {
  if (!(is(L[i], "NUMBER") || is(L[i], "DECIMAL") || is(L[i], "NUMERIC") || is(L[i], "DEC")) || i + 1 >= L.size() ||
      !L[i + 1].group)
    return true;
  const std::vector<Node>& k = L[i + 1].kids;
  auto valueAt = [&](size_t at, double& v) {
    bool minus = at < k.size() && isOp(k[at], "-");
    if (minus) ++at;
    if (at >= k.size() || k[at].group || k[at].t.type != Token::Num) return false;
    v = std::strtod(k[at].t.text.c_str(), nullptr) * (minus ? -1 : 1);
    return true;
  };
  double p = 0, sc = 0;
  size_t comma = 0;
  while (comma < k.size() && !isOp(k[comma], ",")) ++comma;
  bool star = !k.empty() && isOp(k[0], "*");
  if (!star && valueAt(0, p) && (p < 1 || p > 38 || p != std::floor(p))) e = ora(1727);
  else if (comma < k.size() && valueAt(comma + 1, sc) && (sc < -84 || sc > 127 || sc != std::floor(sc))) e = ora(1728);
  if (!e.code) return true;
  e.offset = static_cast<int>(L[i + 1].t.pos);
  return false;
}

// The arguments of CAST(x AS type) as ORA_CAST's: x, 'TYPE(p,s)'. The types carried are
// those of dates, numbers and text; text types need their length, as on the server.
bool rewriteCast(Node& args, Ctx& ctx) {
  std::vector<Node>& k = args.kids;
  size_t as = k.size();
  for (size_t j = 0; j < k.size(); ++j)
    if (is(k[j], "AS")) as = j;
  if (as == 0 || as + 1 >= k.size() || k[as + 1].group || k[as + 1].t.type != Token::Word) {
    OraError e = ora(936, "missing expression");
    e.offset = static_cast<int>(args.t.pos);
    failWith(ctx, e);
    return false;
  }
  std::string type;
  size_t j = as + 1;
  for (; j < k.size() && !k[j].group; ++j) type += (type.empty() ? "" : " ") + upper(k[j].t.text);
  bool sized = j < k.size() && k[j].group;
  if (sized) {
    type += "(";
    for (const Node& p : k[j].kids)  // VARCHAR2(10 CHAR) is VARCHAR2(10) in a single-byte character set
      if (!is(p, "CHAR") && !is(p, "BYTE")) type += p.group ? "?" : upper(p.t.text);
    type += ")";
  }
  auto head = [&](const char* w) { return type.rfind(w, 0) == 0 && (type.size() == std::strlen(w) ||
                                                                    type[std::strlen(w)] == '(' ||
                                                                    type[std::strlen(w)] == ' '); };
  static const char* const kCarried[] = {"DATE", "TIMESTAMP", "NUMBER", "NUMERIC", "DECIMAL", "DEC", "INTEGER",
                                         "INT", "SMALLINT", "FLOAT", "REAL", "DOUBLE PRECISION", "BINARY_DOUBLE",
                                         "BINARY_FLOAT", "VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR", "NCHAR",
                                         "CHARACTER", "CLOB", "NCLOB"};
  bool carried = false;
  for (const char* w : kCarried) carried = carried || head(w);
  if (type.find("TIME ZONE") != std::string::npos) carried = false;
  OraError e;
  if (!carried) e = ora(3001, "unimplemented feature: CAST to " + type);
  else if (!sized && (head("VARCHAR2") || head("VARCHAR") || head("NVARCHAR2"))) e = ora(906);
  else if (sized && j == as + 2) numberSizeInRange(k, as + 1, e);
  if (e.code) {
    e.offset = static_cast<int>(k[as + 1].t.pos);
    failWith(ctx, e);
    return false;
  }
  k.erase(k.begin() + static_cast<long>(as), k.end());
  add(k, {op(","), strLit(type, args.t.pos)});
  return true;
}

// Pseudo columns, functions without parentheses, sequence references, schema prefixes.
void rewriteWords(std::vector<Node>& L, Ctx& ctx, const Scope* scope) {
  std::vector<Node> out;
  for (size_t i = 0; i < L.size(); ++i) {
    Node& n = L[i];
    bool afterDot = !out.empty() && isOp(out.back(), ".");
    bool beforeDot = i + 1 < L.size() && isOp(L[i + 1], ".");
    bool call = i + 1 < L.size() && L[i + 1].group;
    if (!n.group && n.t.type == Token::Word && !afterDot && !beforeDot && !call) {
      if (n.t.isWord("SYSDATE") || n.t.isWord("SYSTIMESTAMP") || n.t.isWord("CURRENT_DATE") ||
          n.t.isWord("CURRENT_TIMESTAMP") || n.t.isWord("LOCALTIMESTAMP")) {
        appendCall(out, "ORA_SYSDATE", {}, n.t.pos);
        continue;
      }
      if (n.t.isWord("USER")) {
        appendCall(out, "ORA_USER", {}, n.t.pos);
        continue;
      }
      if (n.t.isWord("UID")) {
        appendCall(out, "ORA_UID", {}, n.t.pos);
        continue;
      }
    }
    // CAST(x AS type) becomes ORA_CAST(x, 'type'), which converts, rounds and checks as the
    // server does; SQLite's own CAST would read a DATE as a number.
    if (is(n, "CAST") && call && !afterDot) {
      if (rewriteCast(L[i + 1], ctx)) n.t.text = "ORA_CAST";
    }
    // EXTRACT(HOUR FROM a TIMESTAMP column): the column has a time of day to give
    if (is(n, "ORA_EXTRACT") && call && L[i + 1].kids.size() > 2 && isOp(L[i + 1].kids[1], ",")) {
      std::vector<Node>& k = L[i + 1].kids;
      if (columnType(ctx, scope, k, 2, k.size()).rfind("TIMESTAMP", 0) == 0) add(k, {op(","), strLit("T")});
    }
    // DATE 'YYYY-MM-DD'
    if (!n.group && n.t.isWord("DATE") && !afterDot && i + 1 < L.size() && !L[i + 1].group &&
        L[i + 1].t.type == Token::Str) {
      appendCall(out, "TO_DATE", {{L[i + 1]}, {strLit("YYYY-MM-DD")}}, n.t.pos);
      ++i;
      continue;
    }
    if (!n.group && n.t.type == Token::Word && !afterDot && (n.t.isWord("EMPTY_CLOB") || n.t.isWord("EMPTY_BLOB")) &&
        call) {
      out.push_back(tok(Token::Op, n.t.isWord("EMPTY_CLOB") ? "''" : "X''", n.t.pos));
      ++i;  // the empty argument list
      continue;
    }
    // seq.NEXTVAL, owner.seq.NEXTVAL
    if (!n.group && isIdent(n) && !afterDot && i + 2 < L.size() && isOp(L[i + 1], ".")) {
      std::string owner = ctx.conn ? ctx.conn->user : "", seq = identText(n);
      size_t j = i + 2;
      if (j + 2 < L.size() + 0 && isIdent(L[j]) && j + 1 < L.size() && isOp(L[j + 1], ".") && j + 2 < L.size() &&
          (is(L[j + 2], "NEXTVAL") || is(L[j + 2], "CURRVAL"))) {
        owner = seq;
        seq = identText(L[j]);
        j += 2;
      }
      if (is(L[j], "NEXTVAL") || is(L[j], "CURRVAL")) {
        appendCall(out, is(L[j], "NEXTVAL") ? "ORA_NEXTVAL" : "ORA_CURRVAL",
                   {{strLit(owner)}, {strLit(seq)}}, n.t.pos);
        i = j;
        continue;
      }
      // owner.table.column and owner.table: the own schema is SQLite's "main"
      std::string db = dbOf(ctx.conn, identText(n));
      if (db == "main" && !findTable(scope, identText(n))) {
        Node m = word("MAIN", n.t.pos);
        out.push_back(m);
        continue;
      }
      if ((identText(n) == "SYS" || identText(n) == "PUBLIC") && isIdent(L[i + 2]) && isDictView(identText(L[i + 2]))) {
        ++i;  // drop "SYS" and the dot
        continue;
      }
    }
    // '' is NULL
    if (!n.group && n.t.type == Token::Str && n.t.text == "''") {
      out.push_back(word("NULL", n.t.pos));
      continue;
    }
    out.push_back(std::move(n));
  }
  L = std::move(out);
}

// ROWID references: "alias.ROWID" and "ROWID" become the SQLite rowid of the right table;
// in select lists they read as Oracle's 18-character text.
void rewriteRowids(std::vector<Node>& L, Ctx& ctx, const Scope* scope, size_t listA, size_t listB) {
  // Inside a function's arguments the tables are those of the query around it.
  const Scope* level = scope;
  while (level && level->tables.empty() && level->outer) level = level->outer;
  auto tableFor = [&](const std::string& alias) -> const TableRef* {
    if (!alias.empty()) return findTable(scope, alias);
    return level && !level->tables.empty() ? &level->tables[0] : nullptr;
  };
  std::vector<Node> out;
  for (size_t i = 0; i < L.size(); ++i) {
    std::string alias;
    size_t start = i;
    bool hit = false;
    if (is(L[i], "ROWID") && !(i > 0 && isOp(L[i - 1], "."))) {
      hit = true;
    } else if (isIdent(L[i]) && i + 2 < L.size() && isOp(L[i + 1], ".") && is(L[i + 2], "ROWID")) {
      alias = identText(L[i]);
      hit = true;
      i += 2;
    }
    if (!hit) {
      out.push_back(std::move(L[i]));
      continue;
    }
    const TableRef* t = tableFor(alias);
    size_t count = level ? level->tables.size() : 0;
    std::string qual = !alias.empty() ? quoteIdent(alias) : (count > 1 && t ? quoteIdent(t->alias) : std::string());
    Node ref = tok(Token::Op, (qual.empty() ? std::string() : qual + ".") + "ROWID", L[start].t.pos);
    int64_t obj = t && ctx.conn && !t->name.empty() ? objectNumber(*ctx.conn, t->owner, t->name) : 0;
    bool inList = start >= listA && start < listB;
    // Compared with a value: the value is decoded to the row number.
    bool compared = false;
    size_t k = i + 1;
    if (k + 1 < L.size() + 0 && k < L.size() &&
        (isOp(L[k], "=") || isOp(L[k], "<>") || isOp(L[k], "!=") || isOp(L[k], "^="))) {
      size_t e = primaryEnd(L, k + 1);
      if (e > k + 1) {
        out.push_back(ref);
        out.push_back(std::move(L[k]));
        // Another ROWID gives its row number as it is; any other value is read as a ROWID's text.
        std::vector<Node> value = slice(L, k + 1, e);
        bool rowid = is(value.back(), "ROWID") && (value.size() == 1 || (value.size() == 3 && isOp(value[1], ".")));
        if (!rowid) {
          add(value, {word("AS"), word("TEXT")});
          value = {word("CAST"), group(std::move(value))};
        }
        appendCall(out, "ORA_ROWNUM", {std::move(value), {num(obj)}}, L[k].t.pos);
        i = e - 1;
        compared = true;
      }
    }
    if (compared) continue;
    // ROWID IN (values): each value must be a ROWID's text (ORA-01410).
    size_t in = i + 1 + (i + 1 < L.size() && is(L[i + 1], "NOT") ? 1 : 0);
    if (in + 1 < L.size() && is(L[in], "IN") && L[in + 1].group && !L[in + 1].kids.empty() &&
        !is(L[in + 1].kids[0], "SELECT") && !is(L[in + 1].kids[0], "WITH")) {
      std::vector<Node> values;
      for (const Item& it : splitItems(L[in + 1].kids, 0, L[in + 1].kids.size())) {
        if (!values.empty()) values.push_back(op(","));
        appendCall(values, "CHARTOROWID", {slice(L[in + 1].kids, it.a, it.b)}, L[in + 1].t.pos);
      }
      L[in + 1].kids = std::move(values);
    }
    // Anywhere else ROWID is its 18-character text, as on the server: length(ROWID) is
    // 18 and ROWIDs sort as their texts.
    appendCall(out, "ORA_ROWID", {{num(obj)}, {ref}}, L[start].t.pos);
    (void)inList;
  }
  L = std::move(out);
}

// Text compared with a DATE column (or a date expression) converts by the date format.
void rewriteDateComparisons(std::vector<Node>& L, Ctx& ctx, const Scope* scope) {
  auto isValue = [](const Node& n) { return !n.group && (n.t.type == Token::Str || n.t.type == Token::Bind); };
  // The conversion a value compared with L[a, b) needs: ORA_TODATE for dates, ORA_TONUM for
  // numbers (text that is no number fails with ORA-01722, as on the server), else none.
  auto isSign = [](const Node& n) { return isOp(n, "-") || isOp(n, "+"); };
  auto convSide = [&](size_t a, size_t b) -> const char* {
    if (b <= a) return nullptr;
    if (b > a + 1 && isSign(L[a])) return "ORA_TONUM";  // -9: a signed value is a number
    if (b - a == 1 && !L[a].group && L[a].t.type == Token::Num) return "ORA_TONUM";
    std::string t = columnType(ctx, scope, L, a, b);
    if (!t.empty()) return isDateType(t) ? "ORA_TODATE" : isNumberType(t) ? "ORA_TONUM" : nullptr;
    if (b - a == 2 && isDateFunction(L[a]) && L[a + 1].group) return "ORA_TODATE";
    // trunc(HIRED), HIRED + 30, count(*) ...
    int type = b - a == 2 && L[a + 1].group && !L[a].group && L[a].t.type == Token::Word ? exprType(ctx, scope, L, a, b)
                                                                                           : 0;
    return type == SQLT_DAT ? "ORA_TODATE" : type == SQLT_NUM ? "ORA_TONUM" : nullptr;
  };
  // Text meeting a number converts to a number, as on the server (ORA-01722 where it is none):
  // L[a, b) becomes fn(L[a, b)), one node.
  auto wrapRange = [&](size_t a, size_t b, const char* fn) {
    size_t pos = L[a].t.pos;
    std::vector<Node> call;
    appendCall(call, fn, {slice(L, a, b)}, pos);
    L.erase(L.begin() + static_cast<long>(a) + 1, L.begin() + static_cast<long>(b));
    L[a] = group(std::move(call), pos);
  };
  auto family = [&](size_t a, size_t b) -> char {
    if (b > a + 1 && isSign(L[a])) return 'N';
    return b > a ? valueFamily(ctx, scope, L, a, b) : 0;
  };
  // End of the operand at k, a sign before it included (-9 is two nodes here).
  auto operandEnd = [&](size_t k) {
    size_t j = k;
    while (j < L.size() && isSign(L[j])) ++j;
    size_t e = primaryEnd(L, j);
    return e == j ? k : e;
  };
  // Text compared with a bind: which it compares as depends on the bind's type, known when the
  // statement runs (a number converts the text, as the server does). The text is marked in
  // comments that bindTypedSql reads; unchanged, it compares as text and keeps its index.
  auto isBind = [](const Node& n) { return !n.group && n.t.type == Token::Bind; };
  // binds, when given, are those of BETWEEN or IN, each tagged after it ('T')
  auto markForBind = [&](size_t a, size_t b, char side, std::vector<Node*> binds = {}) {
    size_t pos = L[a].t.pos;
    std::string id = std::to_string(++ctx.bindMarks);
    for (Node* n : binds) {
      std::vector<Node> tagged{std::move(*n), tok(Token::Op, std::string(kBindMark) + id + "T*/", pos)};
      *n = group(std::move(tagged), pos);
    }
    std::vector<Node> marked{tok(Token::Op, std::string(kBindMark) + id + side + "(*/", pos)};
    add(marked, slice(L, a, b));
    marked.push_back(tok(Token::Op, std::string(kBindMark) + id + ")*/", pos));
    L.erase(L.begin() + static_cast<long>(a) + 1, L.begin() + static_cast<long>(b));
    L[a] = group(std::move(marked), pos);
  };
  auto wrapWith = [&](std::vector<Node>& V, size_t i, const char* fn) {
    // A literal of the statement reads by the session's format alone.
    if (std::strcmp(fn, "ORA_TODATE") == 0 && !V[i].group && V[i].t.type == Token::Str) fn = "ORA_LITDATE";
    // The call goes in parentheses, one node in place of the value, so that wrapping each
    // of many values does not shift the rest of the level every time.
    size_t pos = V[i].t.pos;
    std::vector<Node> call;
    appendCall(call, fn, {{std::move(V[i])}}, pos);
    V[i] = group(std::move(call), pos);
  };
  // Left operand: the column chain (or call) that ends right before index i.
  auto leftStart = [&](size_t i) -> size_t {
    if (i == 0) return i;
    size_t j = i - 1;
    if (L[j].group && j > 0 && !L[j - 1].group && L[j - 1].t.type == Token::Word && !isKeyword(L[j - 1])) return j - 1;
    if ((isValue(L[j]) || (!L[j].group && L[j].t.type == Token::Num)) && (j == 0 || !isOp(L[j - 1], "."))) return j;
    if (!isIdent(L[j])) return i;
    while (j >= 2 && isOp(L[j - 1], ".") && isIdent(L[j - 2])) j -= 2;
    return j;
  };
  // A text literal compared with a fixed CHAR(n) column compares blank-padded, as on the
  // server: the literal is padded to n (a bind compares as it is).
  auto padForChar = [&](size_t a, size_t b, Node& value) {
    if (value.group || value.t.type != Token::Str || b <= a) return;
    std::string t = columnType(ctx, scope, L, a, b);
    if (t.empty()) return;
    ColumnDesc col;
    parseDeclType(t, col);
    if (col.type != SQLT_AFC) return;
    std::string s = literalText(value.t.text);
    if (s.size() >= col.size) return;
    s.append(col.size - s.size(), ' ');
    value = strLit(s, value.t.pos);
  };
  // Two text literals (both CHAR) compare blank-padded: the shorter is padded to the longer. An
  // empty one is NULL and stays; so do literals that are operands of something else.
  auto padLiterals = [&](size_t a, size_t b) {
    auto operatorAt = [&](size_t k) {
      return k < L.size() && (isOp(L[k], "||") || isOp(L[k], "+") || isOp(L[k], "-") || isOp(L[k], "*") ||
                              isOp(L[k], "/"));
    };
    if (L[a].group || L[b].group || L[a].t.type != Token::Str || L[b].t.type != Token::Str ||
        (a > 0 && operatorAt(a - 1)) || operatorAt(b + 1))
      return;
    std::string x = literalText(L[a].t.text), y = literalText(L[b].t.text);
    if (x.empty() || y.empty() || x.size() == y.size()) return;
    Node& shorter = x.size() < y.size() ? L[a] : L[b];
    std::string& text = x.size() < y.size() ? x : y;
    text.append(std::max(x.size(), y.size()) - text.size(), ' ');
    shorter = strLit(text, shorter.t.pos);
  };
  for (size_t i = 0; i < L.size(); ++i) {
    // NVL(date, 'text') and NVL(number, 'text'): the text takes the first value's type
    if (is(L[i], "NVL") && i + 1 < L.size() && L[i + 1].group) {
      auto& k = L[i + 1].kids;
      size_t comma = 0;
      while (comma < k.size() && !isOp(k[comma], ",")) ++comma;
      if (comma > 0 && comma + 2 == k.size() && isValue(k[comma + 1])) {
        std::string t = columnType(ctx, scope, k, 0, comma);
        int type = t.empty() ? exprType(ctx, scope, k, 0, comma) : isDateType(t) ? SQLT_DAT : isNumberType(t) ? SQLT_NUM : 0;
        if (type == SQLT_DAT || type == SQLT_NUM) wrapWith(k, comma + 1, type == SQLT_DAT ? "ORA_TODATE" : "ORA_TONUM");
      }
    }
    bool cmp = isOp(L[i], "=") || isOp(L[i], "<>") || isOp(L[i], "!=") || isOp(L[i], "^=") || isOp(L[i], "<") ||
               isOp(L[i], ">") || isOp(L[i], "<=") || isOp(L[i], ">=");
    if (cmp) {
      size_t ls = leftStart(i);
      size_t re = operandEnd(i + 1);
      if (ls < i && i + 1 < L.size() && re == i + 2) padForChar(ls, i, L[i + 1]);
      if (ls + 1 == i && re > i + 1) padForChar(i + 1, re, L[ls]);
      if (ls + 1 == i && re == i + 2) padLiterals(ls, i + 1);
      const char* fn = nullptr;
      if (ls < i && i + 1 < L.size() && isValue(L[i + 1]) && re == i + 2 && (fn = convSide(ls, i))) {
        wrapWith(L, i + 1, fn);
      } else if (ls + 1 == i && isValue(L[ls]) && re > i + 1 && (fn = convSide(i + 1, re))) {
        wrapWith(L, ls, fn);
      } else if (ls < i && re == i + 2 && isBind(L[i + 1]) && family(ls, i) == 'C') {
        markForBind(ls, i, '>');
      } else if (ls + 1 == i && re > i + 1 && isBind(L[ls]) && family(i + 1, re) == 'C') {
        markForBind(i + 1, re, '<');
        i = ls + 1;
      } else if (ls < i && re > i + 1) {
        char left = family(ls, i), right = family(i + 1, re);
        // A number is never read as a date: a literal or a NUMBER column compared with a date fails.
        auto plainNumber = [&](size_t a, size_t b) {
          if (b == a + 1 && !L[a].group && L[a].t.type == Token::Num) return true;
          std::string t = columnType(ctx, scope, L, a, b);
          return !t.empty() && isNumberType(t);
        };
        if ((left == 'D' && right == 'N' && plainNumber(i + 1, re)) ||
            (left == 'N' && right == 'D' && plainNumber(ls, i))) {
          OraError e = ora(932, std::string("inconsistent datatypes: expected ") + typeName(left) + " got " +
                                    typeName(right));
          e.offset = static_cast<int>(L[i + 1].t.pos);
          failWith(ctx, e);
          return;
        }
        if (left == 'N' && right == 'C') wrapRange(i + 1, re, "ORA_TONUM");
        if (left == 'C' && right == 'N') {
          wrapRange(ls, i, "ORA_TONUM");
          i = ls + 1;
        }
      }
      continue;
    }
    // 'a ' IN ('a', 'b'): a literal against a list of literals compares blank-padded too, so all
    // are padded to the longest (none of them empty, which is NULL).
    if (is(L[i], "IN") && i + 1 < L.size() && L[i + 1].group && !L[i + 1].kids.empty()) {
      size_t left = i > 0 && is(L[i - 1], "NOT") ? i - 1 : i;
      bool literals = left > 0 && !L[left - 1].group && L[left - 1].t.type == Token::Str &&
                      (left < 2 || !(isOp(L[left - 2], "||") || isOp(L[left - 2], "+") || isOp(L[left - 2], "-")));
      size_t longest = literals ? literalText(L[left - 1].t.text).size() : 0;
      for (size_t k = 0; literals && k < L[i + 1].kids.size(); ++k) {
        const Node& n = L[i + 1].kids[k];
        if (k % 2) literals = isOp(n, ",");
        else literals = !n.group && n.t.type == Token::Str && !literalText(n.t.text).empty();
        if (literals && k % 2 == 0) longest = std::max(longest, literalText(n.t.text).size());
      }
      if (literals && L[i + 1].kids.size() % 2 == 1 && !literalText(L[left - 1].t.text).empty()) {
        auto pad = [&](Node& n) {
          std::string v = literalText(n.t.text);
          if (v.size() < longest) n = strLit(v + std::string(longest - v.size(), ' '), n.t.pos);
        };
        pad(L[left - 1]);
        for (size_t k = 0; k < L[i + 1].kids.size(); k += 2) pad(L[i + 1].kids[k]);
      }
    }
    if (is(L[i], "BETWEEN")) {
      size_t le = i > 0 && is(L[i - 1], "NOT") ? i - 1 : i;  // the end of the left operand
      size_t ls = leftStart(le);
      const char* fn = ls < le ? convSide(ls, le) : nullptr;
      size_t e1 = operandEnd(i + 1);
      bool second = e1 + 1 < L.size() && is(L[e1], "AND");
      size_t e2 = second ? operandEnd(e1 + 1) : e1;
      if (ls < le) {  // a CHAR column compares blank-padded with its bounds
        if (e1 == i + 2) padForChar(ls, le, L[i + 1]);
        if (second && e2 == e1 + 2) padForChar(ls, le, L[e1 + 1]);
      }
      // CODE BETWEEN :A AND :B: as the binds' types say
      if (!fn && ls < le && second && e1 == i + 2 && e2 == e1 + 2 && isBind(L[i + 1]) && isBind(L[e1 + 1]) &&
          family(ls, le) == 'C') {
        markForBind(ls, le, 'T', {&L[i + 1], &L[e1 + 1]});
        i -= le - ls - 1;
        continue;
      }
      // :X BETWEEN 9 AND 100, CODE BETWEEN :A AND 100, CODE BETWEEN '1' AND 50: the server
      // compares with each bound on its own, each comparison converting as its two sides' types
      // say, so it becomes the two.
      bool bindLeft = ls + 1 == le && isBind(L[ls]);
      bool oneBind = second && (e1 == i + 2 && isBind(L[i + 1])) != (e2 == e1 + 2 && isBind(L[e1 + 1]));
      bool oneNumber = second && (family(i + 1, e1) == 'N') != (family(e1 + 1, e2) == 'N');
      if (!fn && ls < le && second && e1 > i + 1 && e2 > e1 + 1 &&
          (bindLeft || ((oneBind || oneNumber) && family(ls, le) == 'C'))) {
        size_t pos = L[ls].t.pos;
        std::vector<Node> both = slice(L, ls, le);
        both.push_back(op(">=", pos));
        add(both, slice(L, i + 1, e1));
        both.push_back(word("AND", pos));
        add(both, slice(L, ls, le));
        both.push_back(op("<=", pos));
        add(both, slice(L, e1 + 1, e2));
        rewriteDateComparisons(both, ctx, scope);
        if (ctx.failed) return;
        std::vector<Node> with;
        if (le < i) with.push_back(word("NOT", pos));
        with.push_back(group(std::move(both), pos));
        L.erase(L.begin() + static_cast<long>(ls), L.begin() + static_cast<long>(e2));
        L.insert(L.begin() + static_cast<long>(ls), std::make_move_iterator(with.begin()),
                 std::make_move_iterator(with.end()));
        i = ls + with.size() - 1;
        continue;
      }
      // CODE BETWEEN 5 AND 50: the text converts to a number
      if (!fn && ls < le && family(ls, le) == 'C' &&
          (family(i + 1, e1) == 'N' || (second && family(e1 + 1, e2) == 'N'))) {
        wrapRange(ls, le, "ORA_TONUM");
        i -= le - ls - 1;
        continue;
      }
      // :X BETWEEN 0 AND 100: the text converts to a number
      if (!fn && ls + 1 == le && isValue(L[ls]) && e1 == i + 2 && (fn = convSide(i + 1, e1)) &&
          std::strcmp(fn, "ORA_TONUM") == 0) {
        wrapWith(L, ls, fn);
        continue;
      }
      if (fn) {
        // the second operand first, so that the first's index stays put
        if (second && isValue(L[e1 + 1]) && e2 == e1 + 2) wrapWith(L, e1 + 1, fn);
        if (i + 1 < L.size() && isValue(L[i + 1]) && e1 == i + 2) wrapWith(L, i + 1, fn);
      }
      continue;
    }
    if (is(L[i], "IN") && i + 1 < L.size() && L[i + 1].group) {
      size_t le = i > 0 && is(L[i - 1], "NOT") ? i - 1 : i;
      size_t ls = leftStart(le);
      if (ls < le)
        for (Node& k : L[i + 1].kids) padForChar(ls, le, k);
      const char* fn = ls < le ? convSide(ls, le) : nullptr;
      // CODE IN (7, 42) and CODE IN (SELECT DEPTNO ...): the text converts to a number where every
      // value of the list is one; so does a bind's text (:X IN (7, 42))
      bool bindLeft = ls + 1 == le && isBind(L[ls]);
      if (!fn && ls < le && (bindLeft || family(ls, le) == 'C')) {
        auto& k = L[i + 1].kids;
        bool numbers = false, others = false;  // NULL stands beside either
        std::vector<Node> texts, values, binds;
        if (!k.empty() && is(k[0], "SELECT")) {
          numbers = family(i + 1, i + 2) == 'N';
        } else {
          for (const Item& it : splitItems(k, 0, k.size())) {
            bool number = it.b > it.a + 1 && isSign(k[it.a]) ? true : valueFamily(ctx, scope, k, it.a, it.b) == 'N';
            numbers = numbers || number;
            others = others || !(number || (it.b == it.a + 1 && is(k[it.a], "NULL")));
            bool bind = !bindLeft && it.b == it.a + 1 && isBind(k[it.a]);
            std::vector<Node>& to = number ? values : bind ? binds : texts;
            if (!to.empty()) to.push_back(op(","));
            add(to, slice(k, it.a, it.b));
          }
        }
        if (numbers && !others) {
          wrapRange(ls, le, "ORA_TONUM");
          i -= le - ls - 1;
          continue;
        }
        // CODE IN (:A, :B): as the binds' types say
        std::vector<Node*> listBinds;
        bool allBinds = !bindLeft && !k.empty() && !is(k[0], "SELECT");
        for (size_t j = 0; j < k.size() && allBinds; ++j) {
          if (j % 2) allBinds = isOp(k[j], ",");
          else if (isBind(k[j])) listBinds.push_back(&k[j]);
          else allBinds = is(k[j], "NULL");
        }
        if (allBinds && !listBinds.empty() && k.size() % 2 == 1) {
          markForBind(ls, le, 'T', listBinds);
          i -= le - ls - 1;
          continue;
        }
        if (numbers || (!binds.empty() && !texts.empty())) {
          // CODE IN ('A1', :B, 42) is CODE = 'A1' OR CODE = :B OR CODE = 42: the text meets the
          // numbers as a number, the binds as their types say
          size_t pos = L[ls].t.pos;
          std::vector<Node> left = slice(L, ls, le), either;
          for (std::vector<Node>* part : {&texts, &binds}) {
            if (part->empty()) continue;
            if (!either.empty()) either.push_back(word("OR"));
            add(either, left);
            add(either, {word("IN"), group(std::move(*part), pos)});
          }
          if (!values.empty()) {
            if (!either.empty()) either.push_back(word("OR"));
            appendCall(either, "ORA_TONUM", {std::move(left)}, pos);
            add(either, {word("IN"), group(std::move(values), pos)});
          }
          rewriteDateComparisons(either, ctx, scope);
          if (ctx.failed) return;
          std::vector<Node> with;
          if (le < i) with.push_back(word("NOT", pos));
          with.push_back(group(std::move(either), pos));
          L.erase(L.begin() + static_cast<long>(ls), L.begin() + static_cast<long>(i) + 2);
          L.insert(L.begin() + static_cast<long>(ls), std::make_move_iterator(with.begin()),
                   std::make_move_iterator(with.end()));
          i = ls + with.size() - 1;
          continue;
        }
      }
      if (fn) {
        auto& k = L[i + 1].kids;
        for (size_t j = 0; j < k.size(); ++j)
          if (isValue(k[j]) && (j == 0 || isOp(k[j - 1], ",")) && (j + 1 == k.size() || isOp(k[j + 1], ",")))
            wrapWith(k, j, fn);
      }
    }
  }
}

// Values stored into DATE columns convert by the date format.
void wrapDateValue(std::vector<Node>& L, size_t a, size_t b) {
  std::vector<Node> call;
  appendCall(call, "ORA_TODATE", {slice(L, a, b)}, a < L.size() ? L[a].t.pos : 0);
  L.erase(L.begin() + static_cast<long>(a), L.begin() + static_cast<long>(b));
  L.insert(L.begin() + static_cast<long>(a), call.begin(), call.end());
}

size_t find(const std::vector<Node>& L, const char* w, size_t from = 0) {
  for (size_t i = from; i < L.size(); ++i)
    if (is(L[i], w)) return i;
  return L.size();
}

void processSelect(std::vector<Node>& L, size_t sel, Ctx& ctx, const Scope* outer, bool top);

// ---- Sequence values of a row ------------------------------------------------------------------

bool isSubquery(const Node& n) { return n.group && !n.kids.empty() && (is(n.kids[0], "SELECT") || is(n.kids[0], "WITH")); }

// The position of the first NEXTVAL or CURRVAL in L[a, b), sub-queries aside; npos when none.
size_t sequenceRef(const std::vector<Node>& L, size_t a, size_t b) {
  for (size_t i = a; i < b && i < L.size(); ++i) {
    if ((is(L[i], "ORA_NEXTVAL") || is(L[i], "ORA_CURRVAL")) && i + 1 < L.size() && L[i + 1].group) return L[i].t.pos;
    if (L[i].group && !isSubquery(L[i]) && sequenceRef(L[i].kids, 0, L[i].kids.size()) != std::string::npos)
      return sequenceRef(L[i].kids, 0, L[i].kids.size());
  }
  return std::string::npos;
}

bool refuseSequence(Ctx& ctx, size_t pos) {
  if (pos == std::string::npos) return false;
  OraError e = ora(2287);
  e.offset = static_cast<int>(pos);
  failWith(ctx, e);
  return true;
}

// The server takes one value of a sequence per row: every NEXTVAL of the row steps it once and
// reads the new value, as does every CURRVAL of it there. The references of each stepped sequence
// in the ranges become CURRVAL, and the expression the row evaluates first, V[a, b), steps the
// sequences before it is read: ORA_LAST(ORA_NEXTVAL('OWNER', 'SEQ'), ..., expression).
void stepSequencesOnce(std::vector<std::pair<std::vector<Node>*, Item>> ranges, std::vector<Node>& V, size_t a,
                       size_t b) {
  std::vector<std::string> stepped;  // the argument text of each stepped sequence
  auto key = [](const Node& args) {
    std::string k;
    for (const Node& n : args.kids) k += n.group ? "(" : n.t.text;
    return k;
  };
  std::function<void(std::vector<Node>&, size_t, size_t, bool)> walk = [&](std::vector<Node>& L, size_t x, size_t y,
                                                                            bool rename) {
    for (size_t i = x; i < y && i < L.size(); ++i) {
      bool ref = (is(L[i], "ORA_NEXTVAL") || is(L[i], "ORA_CURRVAL")) && i + 1 < L.size() && L[i + 1].group;
      if (ref && !rename && is(L[i], "ORA_NEXTVAL") &&
          std::find(stepped.begin(), stepped.end(), key(L[i + 1])) == stepped.end())
        stepped.push_back(key(L[i + 1]));
      if (ref && rename && std::find(stepped.begin(), stepped.end(), key(L[i + 1])) != stepped.end())
        L[i].t.text = "ORA_CURRVAL";
      if (!ref && L[i].group && !isSubquery(L[i])) walk(L[i].kids, 0, L[i].kids.size(), rename);
    }
  };
  for (auto& r : ranges) walk(*r.first, r.second.a, r.second.b, false);
  if (stepped.empty() || b <= a) return;
  for (auto& r : ranges) walk(*r.first, r.second.a, r.second.b, true);
  std::vector<std::vector<Node>> args;
  for (const std::string& k : stepped) {
    args.emplace_back();
    appendCall(args.back(), "ORA_NEXTVAL", {made(k)}, V[a].t.pos);
  }
  args.push_back(slice(V, a, b));
  std::vector<Node> call;
  appendCall(call, "ORA_LAST", std::move(args), V[a].t.pos);
  V.erase(V.begin() + static_cast<long>(a), V.begin() + static_cast<long>(b));
  V.insert(V.begin() + static_cast<long>(a), std::make_move_iterator(call.begin()), std::make_move_iterator(call.end()));
}

void processLevel(std::vector<Node>& L, Ctx& ctx, const Scope* outer, bool top) {
  if (ctx.failed) return;
  size_t sel = find(L, "SELECT");
  bool query = sel < L.size() && (sel == 0 || is(L[0], "WITH") || is(L[0], "CREATE") || is(L[0], "INSERT"));
  if (query && !is(L[0], "INSERT")) {
    processSelect(L, sel, ctx, outer, top);
    return;
  }
  Scope scope;
  scope.outer = outer;
  processGroups(L, ctx, &scope);
  rewriteWords(L, ctx, &scope);
  checkResultTypes(L, ctx, &scope);
  rewriteRowids(L, ctx, &scope, 0, 0);
  rewriteChains(L);
  rewriteDateComparisons(L, ctx, &scope);
}

// FROM of the SELECT at sel, and the end of its part of a set operation.
void bounds(const std::vector<Node>& L, size_t sel, size_t& from, size_t& end) {
  from = L.size();
  end = L.size();
  for (size_t i = sel + 1; i < L.size(); ++i) {
    if (is(L[i], "UNION") || is(L[i], "INTERSECT") || is(L[i], "MINUS") || is(L[i], "EXCEPT")) {
      end = i;
      break;
    }
    if (from == L.size() && is(L[i], "FROM")) from = i;
  }
}

// An outer-join mark of this query level: sub-queries keep theirs.
bool hasOuterMark(const std::vector<Node>& L, size_t a, size_t b) {
  for (size_t i = a; i < b && i < L.size(); ++i) {
    if (isOp(L[i], "(+)")) return true;
    const auto& k = L[i].kids;
    if (L[i].group && !(!k.empty() && (is(k[0], "SELECT") || is(k[0], "WITH"))) && hasOuterMark(k, 0, k.size()))
      return true;
  }
  return false;
}

void failWith(Ctx& ctx, OraError e) {
  if (ctx.failed) return;
  *ctx.err = std::move(e);
  ctx.failed = true;
}

// Oracle's outer joins: "a.x = b.x(+)" in WHERE. Each outer-joined table leaves the
// comma list and comes back as "LEFT JOIN b ON (its conditions)", the marks removed.
void rewriteOuterJoins(std::vector<Node>& L, size_t from, size_t end, Ctx& ctx, const Scope& scope) {
  size_t where = find(L, "WHERE", from);
  if (where >= end || !hasOuterMark(L, where, end)) return;
  size_t whereEnd = where + 1;
  while (whereEnd < end && !is(L[whereEnd], "GROUP") && !is(L[whereEnd], "ORDER") && !is(L[whereEnd], "HAVING") &&
         !is(L[whereEnd], "CONNECT") && !is(L[whereEnd], "START") && !is(L[whereEnd], "FOR"))
    ++whereEnd;
  for (size_t i = from + 1; i < where; ++i)
    if (is(L[i], "JOIN")) {
      failWith(ctx, ora(25156, "old style outer join (+) cannot be used with ANSI joins"));
      return;
    }
  // The conditions joined by AND (the AND of a BETWEEN belongs to it); a parenthesised
  // condition with a mark is opened up.
  std::vector<std::vector<Node>> conds;
  std::function<void(const std::vector<Node>&, size_t, size_t)> split = [&](const std::vector<Node>& V, size_t a,
                                                                           size_t b) {
    std::vector<Node> cur;
    bool between = false;
    auto flush = [&] {
      if (cur.size() == 1 && cur[0].group && hasOuterMark(cur[0].kids, 0, cur[0].kids.size()))
        split(cur[0].kids, 0, cur[0].kids.size());
      else
        conds.push_back(std::move(cur));
      cur.clear();
    };
    for (size_t i = a; i < b; ++i) {
      if (is(V[i], "BETWEEN")) between = true;
      if (is(V[i], "AND")) {
        if (!between) {
          flush();
          continue;
        }
        between = false;
      }
      cur.push_back(V[i]);
    }
    flush();
  };
  split(L, where + 1, whereEnd);
  // The FROM items and the names that qualify their columns.
  std::vector<std::vector<Node>> items(1);
  for (size_t i = from + 1; i < where; ++i) {
    if (isOp(L[i], ",")) items.emplace_back();
    else items.back().push_back(L[i]);
  }
  std::vector<std::string> names;
  for (const auto& it : items) {
    std::string n;
    if (!it.empty() && isIdent(it.back())) n = identText(it.back());
    names.push_back(n);
  }
  auto itemOf = [&](const std::string& q) -> int {
    for (size_t k = 0; k < names.size(); ++k)
      if (names[k] == q) return static_cast<int>(k);
    for (const TableRef& t : scope.tables)
      if (t.alias == q || t.name == q)
        for (size_t k = 0; k < names.size(); ++k)
          if (names[k] == t.alias) return static_cast<int>(k);
    return -1;
  };
  // Which item an unqualified column belongs to: the one table that has it.
  auto itemOfColumn = [&](const std::string& col) -> int {
    int found = -1;
    for (const TableRef& t : scope.tables)
      for (auto& [n, ty] : columnsOf(ctx.conn, t.db, t.name))
        if (n == col) {
          int k = itemOf(t.alias);
          if (found >= 0 && k != found) return -2;
          found = k;
        }
    return found;
  };
  std::vector<std::vector<std::vector<Node>>> onConds(items.size());
  std::vector<std::vector<Node>> kept;
  for (auto& c : conds) {
    if (!hasOuterMark(c, 0, c.size())) {
      kept.push_back(std::move(c));
      continue;
    }
    int target = -1;
    std::vector<Node> stripped;
    for (size_t i = 0; i < c.size(); ++i) {
      if (is(c[i], "OR")) {
        failWith(ctx, ora(1719, "outer join operator (+) not allowed in operand of OR or IN"));
        return;
      }
      if (c[i].group && hasOuterMark(c[i].kids, 0, c[i].kids.size())) {
        failWith(ctx, ora(3001, "unimplemented feature: outer join operator (+) inside parentheses"));
        return;
      }
      if (!isOp(c[i], "(+)")) {
        stripped.push_back(c[i]);
        continue;
      }
      int k = -1;
      if (i >= 3 && isIdent(c[i - 1]) && isOp(c[i - 2], ".") && isIdent(c[i - 3])) k = itemOf(identText(c[i - 3]));
      else if (i >= 1 && isIdent(c[i - 1])) k = itemOfColumn(identText(c[i - 1]));
      if (k < 0) {
        failWith(ctx, ora(3001, "unimplemented feature: the table of an outer-joined column is not known"));
        return;
      }
      if (target >= 0 && target != k) {
        failWith(ctx, ora(1468, "a predicate may reference only one outer-joined table"));
        return;
      }
      target = k;
    }
    onConds[static_cast<size_t>(target)].push_back(std::move(stripped));
  }
  std::vector<Node> out(L.begin(), L.begin() + static_cast<long>(from) + 1);
  bool first = true;
  for (size_t k = 0; k < items.size(); ++k) {
    if (!onConds[k].empty()) continue;
    if (!first) out.push_back(op(","));
    first = false;
    for (Node& n : items[k]) out.push_back(std::move(n));
  }
  if (first) {
    failWith(ctx, ora(1416, "two tables cannot be outer-joined to each other"));
    return;
  }
  for (size_t k = 0; k < items.size(); ++k) {
    if (onConds[k].empty()) continue;
    out.push_back(word("LEFT"));
    out.push_back(word("JOIN"));
    for (Node& n : items[k]) out.push_back(std::move(n));
    out.push_back(word("ON"));
    std::vector<Node> on;
    for (auto& c : onConds[k]) {
      if (!on.empty()) on.push_back(word("AND"));
      on.push_back(group(std::move(c)));
    }
    out.push_back(group(std::move(on)));
  }
  if (!kept.empty()) {
    out.push_back(word("WHERE"));
    for (size_t k = 0; k < kept.size(); ++k) {
      if (k) out.push_back(word("AND"));
      for (Node& n : kept[k]) out.push_back(std::move(n));
    }
  }
  for (size_t i = whereEnd; i < L.size(); ++i) out.push_back(std::move(L[i]));
  L = std::move(out);
}

// ---- Checks the server makes of a query level -------------------------------------------------

bool isAggregateCall(const std::vector<Node>& L, size_t i) {
  static const char* const kAggregates[] = {
      "COUNT",      "SUM",       "AVG",        "MIN",       "MAX",          "STDDEV",     "VARIANCE",
      "STDDEV_POP", "STDDEV_SAMP", "VAR_POP",  "VAR_SAMP",  "COVAR_POP",    "COVAR_SAMP", "CORR",
      "REGR_SLOPE", "REGR_INTERCEPT", "REGR_COUNT", "REGR_R2", "REGR_AVGX", "REGR_AVGY",  "REGR_SXX",
      "REGR_SYY",   "REGR_SXY",  "ORA_LISTAGG", "ORA_KEEP", "ORA_PERCENTILE",
      "ORA_HYPO_RANK", "ORA_HYPO_DENSE_RANK", "ORA_HYPO_PERCENT_RANK", "ORA_HYPO_CUME_DIST"};
  if (L[i].group || L[i].t.type != Token::Word || i + 1 >= L.size() || !L[i + 1].group) return false;
  if (i + 2 < L.size() && is(L[i + 2], "OVER")) return false;  // analytic, one value per row
  for (const char* a : kAggregates)
    if (is(L[i], a)) return true;
  return false;
}

// Words that read like column names but are not: pseudo columns and the like.
bool isPseudoWord(const Node& n) {
  static const char* const kWords[] = {"ROWNUM", "ROWID", "SYSDATE", "SYSTIMESTAMP", "USER", "UID", "LEVEL",
                                       "NULL", "CURRENT_DATE", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "TRUE",
                                       "FALSE", "DATE", "INTERVAL", "TIMESTAMP"};
  for (const char* w : kWords)
    if (is(n, w)) return true;
  return false;
}

// The words of an analytic function's window that read like column names.
bool isWindowWord(const Node& n) {
  static const char* const kWords[] = {"PARTITION", "RANGE",     "GROUPS", "UNBOUNDED", "PRECEDING", "FOLLOWING",
                                       "CURRENT",   "FIRST",     "LAST",   "EXCLUDE",   "TIES",      "OTHERS",
                                       "NO"};
  for (const char* w : kWords)
    if (is(n, w)) return true;
  return false;
}

std::string exprKey(const std::vector<Node>& L, size_t a, size_t b);

// Expressions (their exprKey and length in nodes) whose column references count as one value.
using Covered = std::vector<std::pair<std::string, size_t>>;

// The column references of L[a, b) outside aggregate calls and sub-queries, as written
// ("E.SAL" or "SAL"), with the position of each; those inside an expression of covered are none.
void columnRefs(const std::vector<Node>& L, size_t a, size_t b, std::vector<std::pair<std::string, size_t>>& out,
                bool& aggregate, bool window = false, const Covered* covered = nullptr) {
  for (size_t i = a; i < b; ++i) {
    const Node& n = L[i];
    bool inCovered = false;
    for (size_t k = 0; covered && k < covered->size() && !inCovered; ++k) {
      const auto& [key, length] = (*covered)[k];
      if (i + length <= b && exprKey(L, i, i + length) == key) {
        inCovered = true;
        i += length - 1;
      }
    }
    if (inCovered) continue;
    if (n.group) {
      if (!n.kids.empty() && (is(n.kids[0], "SELECT") || is(n.kids[0], "WITH"))) continue;
      columnRefs(n.kids, 0, n.kids.size(), out, aggregate, i > 0 && is(L[i - 1], "OVER"), covered);
      continue;
    }
    if (window && isWindowWord(n)) continue;
    if (isAggregateCall(L, i)) {
      aggregate = true;
      ++i;  // its arguments
      if (i + 1 < b && is(L[i + 1], "OVER")) i += 2;
      continue;
    }
    if (!isIdent(n) || isPseudoWord(n) || (i + 1 < b && L[i + 1].group)) continue;
    if (i > a && isOp(L[i - 1], ".")) continue;
    std::string name = identText(n);
    size_t j = i;
    while (j + 2 < b && isOp(L[j + 1], ".") && isIdent(L[j + 2])) {
      j += 2;
      name += "." + identText(L[j]);
    }
    if (j + 1 < b && L[j + 1].group) {  // owner.package.function(...)
      i = j;
      continue;
    }
    out.emplace_back(name, n.t.pos);
    i = j;
  }
}

// Whether an aggregate call stands in L (outside sub-queries and analytic calls), and whether
// one holds another in its arguments.
void aggregateCalls(const std::vector<Node>& L, bool inside, bool& any, bool& nested) {
  for (size_t i = 0; i < L.size(); ++i) {
    if (L[i].group) {
      if (L[i].kids.empty() || !(is(L[i].kids[0], "SELECT") || is(L[i].kids[0], "WITH")))
        aggregateCalls(L[i].kids, inside, any, nested);
      continue;
    }
    if (!isAggregateCall(L, i)) continue;
    any = true;
    nested = nested || inside;
    aggregateCalls(L[i + 1].kids, true, any, nested);
    ++i;
  }
}

std::string exprKey(const std::vector<Node>& L, size_t a, size_t b) {
  std::string k;
  for (size_t i = a; i < b; ++i) {
    if (L[i].group) k += "(" + exprKey(L[i].kids, 0, L[i].kids.size()) + ")";
    else k += upper(L[i].t.text) + " ";
  }
  return k;
}

// What the server refuses in a select list: a condition where a value belongs (ORA-00923),
// a column beside an aggregate without GROUP BY (ORA-00937), a column neither grouped nor
// aggregated (ORA-00979). GROUP BY 2 groups by the constant 2 there, not by the second item.
bool checkSelectLevel(std::vector<Node>& L, size_t listA, size_t listB, size_t from, size_t end, Ctx& ctx) {
  std::vector<Item> items = splitItems(L, listA, listB);
  for (const Item& it : items) {
    int caseDepth = 0;
    for (size_t i = it.a; i < it.b; ++i) {
      const Node& n = L[i];
      if (is(n, "CASE")) ++caseDepth;
      else if (is(n, "END") && caseDepth > 0) --caseDepth;
      bool condition = isOp(n, "=") || isOp(n, "<") || isOp(n, ">") || isOp(n, "<=") || isOp(n, ">=") ||
                       isOp(n, "<>") || isOp(n, "!=") || isOp(n, "^=") || is(n, "LIKE") || is(n, "BETWEEN") ||
                       is(n, "IS") || is(n, "IN") || is(n, "AND") || is(n, "OR");
      if (condition && caseDepth == 0) {
        OraError e = ora(923);
        e.offset = static_cast<int>(n.t.pos);
        failWith(ctx, e);
        return false;
      }
    }
  }
  size_t groupBy = end, groupEnd = end;
  for (size_t i = from; i + 1 < end; ++i)
    if (is(L[i], "GROUP") && is(L[i + 1], "BY")) {
      groupBy = i + 2;
      groupEnd = groupBy;
      while (groupEnd < end && !is(L[groupEnd], "HAVING") && !is(L[groupEnd], "ORDER") && !is(L[groupEnd], "UNION") &&
             !is(L[groupEnd], "INTERSECT") && !is(L[groupEnd], "MINUS") && !is(L[groupEnd], "FOR"))
        ++groupEnd;
      break;
    }
  std::vector<std::string> groupKeys, groupColumns;
  Covered grouped;  // the grouped expressions, whose columns HAVING and ORDER BY may read
  if (groupBy < end) {
    for (const Item& g : splitItems(L, groupBy, groupEnd)) {
      if (g.b == g.a + 1 && L[g.a].t.type == Token::Num && !L[g.a].group)
        L[g.a] = strLit(L[g.a].t.text, L[g.a].t.pos);  // a constant, not a position
      groupKeys.push_back(exprKey(L, g.a, g.b));
      if (g.b > g.a) grouped.emplace_back(groupKeys.back(), g.b - g.a);
      std::vector<std::pair<std::string, size_t>> refs;
      bool agg = false;
      columnRefs(L, g.a, g.b, refs, agg);
      if (refs.size() == 1 && g.b - g.a <= 3) groupColumns.push_back(refs[0].first);
    }
  }
  // HAVING, and ORDER BY where no set operator sorts the rows of several queries
  size_t having = end, havingEnd = end, order = end, orderEnd = end;
  bool setOperation = false;
  for (size_t i = from; i < L.size(); ++i)
    setOperation = setOperation || is(L[i], "UNION") || is(L[i], "INTERSECT") || is(L[i], "MINUS") ||
                   is(L[i], "EXCEPT");
  for (size_t i = from; i < end; ++i) {
    if (is(L[i], "HAVING") && having == end) having = i + 1;
    if (is(L[i], "ORDER") && i + 1 < end && is(L[i + 1], "BY") && order == end && !setOperation) order = i + 2;
    if (is(L[i], "FOR") && i + 1 < end && is(L[i + 1], "UPDATE")) orderEnd = std::min(orderEnd, i);
  }
  for (size_t i = having; i < end && havingEnd == end; ++i)
    if (is(L[i], "ORDER") || is(L[i], "FOR") || is(L[i], "GROUP")) havingEnd = i;
  bool aggregateLevel = groupBy < end || having < end, anyAggregate = false, nested = false;
  aggregateCalls(slice(L, listA, listB), false, anyAggregate, nested);
  if (nested) {
    failWith(ctx, groupBy < end ? ora(3001, "unimplemented feature: nested aggregate functions")
                                : ora(978, "nested group function without GROUP BY"));
    return false;
  }
  // Each item without its alias.
  std::vector<size_t> itemEnds;
  for (const Item& it : items) {
    bool hasAlias = false;
    std::string name;
    itemName(L, it, std::string(), name, hasAlias);
    itemEnds.push_back(hasAlias ? it.b - 1 - (it.b >= it.a + 3 && is(L[it.b - 2], "AS") ? 1 : 0) : it.b);
  }
  std::vector<std::vector<std::pair<std::string, size_t>>> itemRefs;
  for (size_t k = 0; k < items.size(); ++k) {
    itemRefs.emplace_back();
    bool agg = false;
    columnRefs(L, items[k].a, itemEnds[k], itemRefs.back(), agg);
    aggregateLevel = aggregateLevel || agg;
  }
  if (!aggregateLevel) return true;
  auto lastName = [](const std::string& n) { return n.substr(n.rfind('.') == std::string::npos ? 0 : n.rfind('.') + 1); };
  auto groupedColumn = [&](const std::string& ref) {
    for (const std::string& g : groupColumns)
      if (g == ref || (lastName(g) == lastName(ref) && (g.find('.') == std::string::npos ||
                                                       ref.find('.') == std::string::npos)))
        return true;
    return false;
  };
  auto notGrouped = [&](size_t pos, int code) {
    OraError e = ora(code);
    e.offset = static_cast<int>(pos);
    failWith(ctx, e);
    return false;
  };
  if (having < end) {
    std::vector<std::pair<std::string, size_t>> refs;
    bool agg = false;
    columnRefs(L, having, havingEnd, refs, agg, false, &grouped);
    for (const auto& [ref, pos] : refs)
      if (!groupedColumn(ref)) return notGrouped(pos, 979);
  }
  if (order < end) {
    std::vector<std::string> aliases;
    for (const Item& it : items) {
      std::string name;
      bool hasAlias = false;
      if (itemName(L, it, std::string(), name, hasAlias) && hasAlias) aliases.push_back(name);
    }
    for (const Item& key : splitItems(L, order, orderEnd)) {
      size_t b = key.b;  // without ASC, DESC and NULLS FIRST|LAST
      while (b > key.a && (is(L[b - 1], "ASC") || is(L[b - 1], "DESC") || is(L[b - 1], "FIRST") ||
                           is(L[b - 1], "LAST") || is(L[b - 1], "NULLS")))
        --b;
      std::vector<std::pair<std::string, size_t>> refs;
      bool agg = false;
      columnRefs(L, key.a, b, refs, agg, false, &grouped);
      for (const auto& [ref, pos] : refs)
        if (!groupedColumn(ref) && std::find(aliases.begin(), aliases.end(), ref) == aliases.end())
          return notGrouped(pos, groupBy < end ? 979 : 937);
    }
  }
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    if (it.b > it.a && isOp(L[it.b - 1], "*")) {  // "*" beside an aggregate
      failWith(ctx, ora(groupBy < end ? 979 : 937));
      return false;
    }
    if (itemRefs[k].empty()) continue;
    std::string key = exprKey(L, it.a, itemEnds[k]);
    bool grouped = false;
    for (const std::string& g : groupKeys) grouped = grouped || g == key;
    if (grouped) continue;
    for (const auto& [ref, pos] : itemRefs[k]) {
      bool ok = false;
      for (const std::string& g : groupColumns)
        ok = ok || g == ref || (lastName(g) == lastName(ref) && (g.find('.') == std::string::npos ||
                                                                 ref.find('.') == std::string::npos));
      if (!ok) {
        OraError e = ora(groupBy < end ? 979 : 937);
        e.offset = static_cast<int>(pos);
        failWith(ctx, e);
        return false;
      }
    }
  }
  return true;
}

// A select-list alias names its item in ORDER BY alone: in WHERE, GROUP BY, HAVING, START WITH
// and CONNECT BY the server reads the name as a column of the level's tables (ORA-00904 where
// none has it), where the engine would take the item. Decided only where every table's columns
// are known here.
bool checkAliasUse(const std::vector<Node>& L, size_t listA, size_t listB, size_t from, size_t end, Ctx& ctx,
                   const Scope& scope) {
  if (from >= end || !ctx.src) return true;
  std::vector<std::string> aliases;
  for (const Item& it : splitItems(L, listA, listB)) {
    std::string name;
    bool hasAlias = false;
    if (itemName(L, it, std::string(), name, hasAlias) && hasAlias && L[it.b - 1].t.pos < ctx.src->size())
      aliases.push_back(name);
  }
  if (aliases.empty()) return true;
  for (const Scope* sc = &scope; sc; sc = sc->outer)
    for (const TableRef& t : sc->tables)
      if (columnsOf(ctx.conn, t.db, t.name).empty()) return true;
  auto isColumn = [&](const std::string& name) {
    for (const Scope* sc = &scope; sc; sc = sc->outer)
      for (const TableRef& t : sc->tables)
        for (const auto& col : columnsOf(ctx.conn, t.db, t.name))
          if (col.first == name) return true;
    return false;
  };
  size_t clause = end, stop = end;
  for (size_t i = from; i < end && clause == end; ++i)
    if (is(L[i], "WHERE") || is(L[i], "GROUP") || is(L[i], "HAVING") || is(L[i], "START") || is(L[i], "CONNECT"))
      clause = i;
  for (size_t i = clause; i + 1 < end && stop == end; ++i)
    if (is(L[i], "ORDER") && is(L[i + 1], "BY")) stop = i;
  std::vector<std::pair<std::string, size_t>> refs;
  bool agg = false;
  columnRefs(L, clause, stop, refs, agg);
  for (const auto& [ref, pos] : refs) {
    if (pos >= ctx.src->size() || std::find(aliases.begin(), aliases.end(), ref) == aliases.end() || isColumn(ref))
      continue;
    OraError e = ora(904, quoteIdent(ref) + ": invalid identifier");
    e.offset = static_cast<int>(pos);
    failWith(ctx, e);
    return false;
  }
  return true;
}

// A column of FOR UPDATE OF at i is one of the level's tables' (ORA-00904 where it is not);
// a table whose columns are not known here takes any.
bool lockedColumnKnown(const std::vector<Node>& L, size_t i, Ctx& ctx, const Scope& scope) {
  if (i >= L.size() || !isIdent(L[i])) return true;
  std::string qual, col = identText(L[i]);
  if (i + 2 < L.size() && isOp(L[i + 1], ".") && isIdent(L[i + 2])) {
    qual = col;
    col = identText(L[i + 2]);
  }
  bool known = false, unsure = scope.unnamedGroup;
  for (const TableRef& t : scope.tables) {
    if (!qual.empty() && t.alias != qual) continue;
    const auto& cols = columnsOf(ctx.conn, t.db, t.name);
    unsure = unsure || cols.empty();
    for (const auto& c : cols) known = known || c.first == col;
  }
  if (known || unsure) return true;
  OraError e = ora(904, (qual.empty() ? "" : quoteIdent(qual) + ".") + quoteIdent(col) + ": invalid identifier");
  e.offset = static_cast<int>(L[i].t.pos);
  failWith(ctx, e);
  return false;
}

// What a level's select list and clauses name that its FROM list does not give: "A.*" of no
// table of the level (ORA-00904), a column an inline view names twice (ORA-00918).
bool checkLevelNames(const std::vector<Node>& L, size_t listA, size_t listB, size_t from, size_t end, Ctx& ctx,
                     const Scope& scope) {
  std::vector<Item> items = splitItems(L, listA, listB);
  auto starOf = [&](const Item& it) {
    return it.b == it.a + 3 && isIdent(L[it.a]) && isOp(L[it.a + 1], ".") && isOp(L[it.a + 2], "*");
  };
  for (const Item& it : items) {
    if (!starOf(it) || scope.unnamedGroup || from >= end) continue;
    std::string q = identText(L[it.a]);
    bool known = false;
    for (const TableRef& t : scope.tables) known = known || t.alias == q;
    if (known) continue;
    OraError e = ora(904, quoteIdent(q) + ": invalid identifier");
    e.offset = static_cast<int>(L[it.a].t.pos);
    failWith(ctx, e);
    return false;
  }
  if (scope.twiceNamed.empty()) return true;
  std::vector<std::pair<std::string, size_t>> refs;
  bool aggregate = false;
  for (const Item& it : items) {
    std::string name;
    bool alias = false;
    itemName(L, it, std::string(), name, alias);
    size_t b = alias ? it.b - 1 : it.b;
    if (alias && b > it.a && is(L[b - 1], "AS")) --b;
    columnRefs(L, it.a, b, refs, aggregate);
    if (it.b == it.a + 1 && isOp(L[it.a], "*")) refs.emplace_back("*", L[it.a].t.pos);
    if (starOf(it)) refs.emplace_back(identText(L[it.a]) + ".*", L[it.a].t.pos);
  }
  size_t clause = end;
  for (size_t i = from; i < end && clause == end; ++i)
    if (is(L[i], "WHERE") || is(L[i], "GROUP") || is(L[i], "HAVING") || is(L[i], "ORDER") || is(L[i], "START") ||
        is(L[i], "CONNECT"))
      clause = i;
  columnRefs(L, clause, end, refs, aggregate);
  for (const auto& [alias, name] : scope.twiceNamed)
    for (const auto& [ref, pos] : refs) {
      if (ref != "*" && ref != name && (alias.empty() || (ref != alias + ".*" && ref != alias + "." + name)))
        continue;
      OraError e = ora(918);
      e.offset = static_cast<int>(pos);
      failWith(ctx, e);
      return false;
    }
  return true;
}

// A query that takes DISTINCT sorts by what it selects only: an item, its alias or its number
// (ORA-01791 for anything else).
bool checkDistinctOrder(const std::vector<Node>& L, size_t listA, size_t listB, size_t from, size_t end, Ctx& ctx) {
  if (listA == 0 || !is(L[listA - 1], "DISTINCT") || from >= end) return true;
  size_t order = end;
  for (size_t i = from; i + 1 < end && order == end; ++i)
    if (is(L[i], "ORDER") && is(L[i + 1], "BY")) order = i + 2;
  if (order >= end) return true;
  std::vector<std::string> names, keys;
  for (const Item& it : splitItems(L, listA, listB)) {
    std::string name;
    bool alias = false;
    if (!itemName(L, it, std::string(), name, alias)) return true;  // "*": not known here
    size_t b = alias ? it.b - 1 : it.b;
    if (alias && b > it.a && is(L[b - 1], "AS")) --b;
    names.push_back(name);
    keys.push_back(exprKey(L, it.a, b));
  }
  for (const Item& it : splitItems(L, order, end)) {
    size_t b = it.b;
    while (b > it.a && (is(L[b - 1], "ASC") || is(L[b - 1], "DESC") || is(L[b - 1], "FIRST") ||
                        is(L[b - 1], "LAST") || is(L[b - 1], "NULLS")))
      --b;
    if (b <= it.a || (b == it.a + 1 && !L[it.a].group && L[it.a].t.type == Token::Num)) continue;
    if (std::find(keys.begin(), keys.end(), exprKey(L, it.a, b)) != keys.end()) continue;
    bool chain = isIdent(L[it.a]);
    for (size_t i = it.a + 1; i < b && chain; ++i) chain = (i - it.a) % 2 ? isOp(L[i], ".") : isIdent(L[i]);
    if (chain && (b - it.a) % 2 == 1 && std::find(names.begin(), names.end(), identText(L[b - 1])) != names.end())
      continue;
    OraError e = ora(1791, "not a SELECTed expression");
    e.offset = static_cast<int>(L[it.a].t.pos);
    failWith(ctx, e);
    return false;
  }
  return true;
}

// Joins by USING (cols) and NATURAL joins of a level: the columns they join on belong to no one
// table, so a qualifier on them is refused (ORA-25154, ORA-25155), and "*" lists them first, then
// the other columns of each table in turn, as the server does.
bool checkJoinedColumns(std::vector<Node>& L, size_t listA, size_t listB, size_t from, size_t end, Ctx& ctx,
                        const Scope& scope) {
  if (from >= end || scope.unnamedGroup) return true;
  struct Join {
    size_t table;                    // index of the table joined
    std::vector<std::string> names;  // the columns it joins on
    bool natural;
  };
  std::vector<Join> joins;
  size_t tables = 0;
  bool natural = false;
  for (size_t i = from + 1; i < end; ++i) {
    if (is(L[i], "WHERE") || is(L[i], "GROUP") || is(L[i], "ORDER") || is(L[i], "HAVING") || is(L[i], "CONNECT") ||
        is(L[i], "START") || is(L[i], "FOR"))
      break;
    if (is(L[i], "NATURAL")) natural = true;
    if (isOp(L[i], ",") || is(L[i], "JOIN")) {
      ++tables;
      if (natural && tables < scope.tables.size()) {
        // the columns the joined table has in common with the tables before it
        Join j{tables, {}, true};
        for (const auto& c : columnsOf(ctx.conn, scope.tables[tables].db, scope.tables[tables].name))
          for (size_t t = 0; t < tables; ++t)
            for (const auto& d : columnsOf(ctx.conn, scope.tables[t].db, scope.tables[t].name))
              if (c.first == d.first && std::find(j.names.begin(), j.names.end(), c.first) == j.names.end())
                j.names.push_back(c.first);
        joins.push_back(j);
      }
      natural = false;
    }
    if (is(L[i], "USING") && i + 1 < end && L[i + 1].group) {
      Join j{tables, {}, false};
      for (const Node& n : L[i + 1].kids)
        if (isIdent(n)) j.names.push_back(identText(n));
      joins.push_back(j);
    }
  }
  if (joins.empty()) return true;
  std::vector<std::pair<std::string, size_t>> refs;
  bool aggregate = false;
  columnRefs(L, listA, listB, refs, aggregate);
  size_t clause = end;
  for (size_t i = from; i < end && clause == end; ++i)
    if (is(L[i], "WHERE") || is(L[i], "GROUP") || is(L[i], "HAVING") || is(L[i], "ORDER")) clause = i;
  columnRefs(L, clause, end, refs, aggregate);
  for (const Join& j : joins)
    for (const auto& [ref, pos] : refs) {
      size_t dot = ref.rfind('.');
      if (dot == std::string::npos || std::find(j.names.begin(), j.names.end(), ref.substr(dot + 1)) == j.names.end())
        continue;
      OraError e = j.natural ? ora(25155, "column used in NATURAL join cannot have qualifier")
                             : ora(25154, "column part of USING clause cannot have qualifier");
      e.offset = static_cast<int>(pos);
      failWith(ctx, e);
      return false;
    }
  // "*" alone: the joined columns first, where every table's columns are known here
  if (!(listB == listA + 1 && isOp(L[listA], "*")) || tables + 1 != scope.tables.size()) return true;
  std::vector<std::pair<std::string, std::string>> list;  // qualifier (none for a joined column), column
  for (size_t t = 0; t < scope.tables.size(); ++t) {
    const TableRef& r = scope.tables[t];
    const auto& cols = columnsOf(ctx.conn, r.db, r.name);
    if (cols.empty()) return true;
    const Join* j = nullptr;
    for (const Join& x : joins)
      if (x.table == t) j = &x;
    std::vector<std::pair<std::string, std::string>> next;
    if (j)
      for (const std::string& n : j->names) next.emplace_back("", n);
    auto joined = [&](const std::string& n) { return j && std::find(j->names.begin(), j->names.end(), n) != j->names.end(); };
    for (const auto& c : list)
      if (!joined(c.second)) next.push_back(c);
    for (const auto& c : cols)
      if (!joined(c.first)) next.emplace_back(r.alias, c.first);
    list = std::move(next);
  }
  std::vector<Node> items;
  for (const auto& [qual, col] : list) {
    if (!items.empty()) items.push_back(op(",", L[listA].t.pos));
    if (!qual.empty()) add(items, {tok(Token::QIdent, quoteIdent(qual), L[listA].t.pos), op(".", L[listA].t.pos)});
    items.push_back(tok(Token::QIdent, quoteIdent(col), L[listA].t.pos));
  }
  L.erase(L.begin() + static_cast<long>(listA));
  L.insert(L.begin() + static_cast<long>(listA), std::make_move_iterator(items.begin()),
           std::make_move_iterator(items.end()));
  return true;
}

// The server numbers rows before it groups them, takes DISTINCT or computes analytic functions:
// on such a level the limit of ROWNUM applies to the rows of the FROM and WHERE clauses, which
// become a limited query of their own, named as the table was. The limit is then used up.
bool limitBeforeGrouping(std::vector<Node>& L, size_t sel, size_t listA, size_t listB, std::vector<Node>& limit,
                         Ctx& ctx) {
  size_t from, end;
  bounds(L, sel, from, end);
  bool grouped = listA > sel + 1 && is(L[listA - 1], "DISTINCT");
  for (size_t i = listB; i < end && !grouped; ++i) grouped = is(L[i], "GROUP") || is(L[i], "HAVING");
  for (size_t i = listA; i < listB && !grouped; ++i) grouped = isAggregateCall(L, i) || is(L[i], "OVER");
  if (!grouped) return true;
  size_t tableEnd = from + 1;
  while (tableEnd < end && !is(L[tableEnd], "WHERE") && !is(L[tableEnd], "GROUP") && !is(L[tableEnd], "HAVING") &&
         !is(L[tableEnd], "ORDER"))
    ++tableEnd;
  bool oneTable = sel == 0 && end == L.size() && from < end && tableEnd > from + 1;
  for (size_t i = from + 1; i < tableEnd && oneTable; ++i) oneTable = !isOp(L[i], ",") && !is(L[i], "JOIN");
  if (!oneTable) {
    failWith(ctx, ora(3001, "unimplemented feature: ROWNUM with grouping over several tables"));
    return false;
  }
  size_t whereEnd = tableEnd;
  if (whereEnd < end && is(L[whereEnd], "WHERE"))
    while (whereEnd < end && !is(L[whereEnd], "GROUP") && !is(L[whereEnd], "HAVING") && !is(L[whereEnd], "ORDER"))
      ++whereEnd;
  std::vector<Node> alias;
  const Node& last = L[tableEnd - 1];
  if (!last.group && isIdent(last)) alias.push_back(last);
  std::vector<Node> inner{word("SELECT"), op("*"), word("FROM")};
  moveRange(L, from + 1, whereEnd, inner);
  inner.push_back(word("LIMIT"));
  add(inner, std::move(limit));
  limit.clear();
  // An OFFSET keeps SQLite from folding the limited rows into the window's sort, which would
  // rank the whole table and keep the first rows of that order.
  add(inner, {word("OFFSET"), num(0)});
  std::vector<Node> rows{group(std::move(inner), L[from].t.pos)};
  add(rows, std::move(alias));
  L.erase(L.begin() + static_cast<long>(from) + 1, L.begin() + static_cast<long>(whereEnd));
  L.insert(L.begin() + static_cast<long>(from) + 1, std::make_move_iterator(rows.begin()),
           std::make_move_iterator(rows.end()));
  return true;
}

// OFFSET n ROWS and FETCH FIRST|NEXT [m] ROWS ONLY|WITH TIES at the end of a query level,
// taken out of L: the number of rows to skip and to give (one when FETCH names none).
struct RowLimit {
  bool any = false, ties = false;
  std::vector<Node> offset, count;
};

// The rows OFFSET and FETCH let through: LIMIT and OFFSET (a count below one gives no row);
// WITH TIES also gives the rows that sort level with the last, numbered and ranked by the
// ORDER BY in hidden columns of the level and chosen by a query around it.
void applyRowLimit(std::vector<Node>& L, size_t sel, size_t listA, const std::vector<std::string>& names, bool star,
                   RowLimit& r, Ctx& ctx) {
  std::vector<Node> offset = r.offset.empty() ? std::vector<Node>{num(0)} : r.offset;
  auto whole = [](std::vector<Node> v) {
    std::vector<Node> out;
    appendCall(out, "CAST", {{group(std::move(v)), word("AS"), word("INTEGER")}}, 0);
    return out;
  };
  size_t from, end;
  bounds(L, sel, from, end);
  size_t order = end;
  for (size_t i = from; i + 1 < end; ++i)
    if (is(L[i], "ORDER") && is(L[i + 1], "BY")) order = i;
  if (!r.ties || order == end) {
    L.push_back(word("LIMIT"));
    if (r.count.empty()) {
      L.push_back(num(-1));
    } else {
      std::vector<Node> count;
      appendCall(count, "MAX", {{num(0)}, whole(r.count)}, 0);
      add(L, std::move(count));
    }
    L.push_back(word("OFFSET"));
    add(L, whole(offset));
    return;
  }
  if (star || names.empty() || sel != 0 || end != L.size()) {
    failWith(ctx, ora(3001, "unimplemented feature: FETCH ... WITH TIES here"));
    return;
  }
  // the sort keys, a select item's expression for its position
  std::vector<Item> items = splitItems(L, listA, from);
  std::vector<Node> keys;
  for (const Item& it : splitItems(L, order + 2, end)) {
    if (!keys.empty()) keys.push_back(op(","));
    size_t a = it.a;
    if (a < it.b && L[a].t.type == Token::Num && !L[a].group) {
      size_t k = static_cast<size_t>(std::atoi(L[a].t.text.c_str()));
      if (k >= 1 && k <= items.size()) {
        size_t b = items[k - 1].b;
        if (b >= items[k - 1].a + 2 && is(L[b - 2], "AS")) b -= 2;
        add(keys, slice(L, items[k - 1].a, b));
        ++a;
      }
    }
    add(keys, slice(L, a, it.b));
  }
  std::vector<Node> hidden{op(",")};
  std::vector<Node> over{word("ORDER"), word("BY")};
  add(over, keys);
  add(hidden, made("RANK() OVER"));
  hidden.push_back(group(over));
  add(hidden, made("AS \"ORA$RK\", ROW_NUMBER() OVER"));
  hidden.push_back(group(over));
  add(hidden, made("AS \"ORA$RN\""));
  L.insert(L.begin() + static_cast<long>(from), std::make_move_iterator(hidden.begin()),
           std::make_move_iterator(hidden.end()));
  std::vector<Node> q{word("SELECT")};
  for (size_t k = 0; k < names.size(); ++k) {
    if (k) q.push_back(op(","));
    q.push_back(tok(Token::QIdent, quoteIdent(names[k])));
  }
  q.push_back(word("FROM"));
  q.push_back(group(std::move(L)));
  add(q, made("WHERE \"ORA$RN\" >"));
  add(q, whole(offset));
  add(q, made("AND \"ORA$RK\" <="));
  add(q, whole(offset));
  q.push_back(op("+"));
  add(q, whole(r.count));
  add(q, made("ORDER BY \"ORA$RN\""));
  L = std::move(q);
}

bool takeRowLimit(std::vector<Node>& L, size_t sel, RowLimit& r, Ctx& ctx) {
  size_t at = L.size();
  for (size_t i = sel + 1; i < L.size() && at == L.size(); ++i)
    if (is(L[i], "OFFSET") || (is(L[i], "FETCH") && i + 1 < L.size() && (is(L[i + 1], "FIRST") || is(L[i + 1], "NEXT"))))
      at = i;
  if (at == L.size()) return true;
  r.any = true;
  size_t i = at;
  auto rowsWord = [&](size_t k) { return k < L.size() && (is(L[k], "ROW") || is(L[k], "ROWS")); };
  auto fail = [&](int code, const std::string& text) {
    OraError e = text.empty() ? ora(code) : ora(code, text);
    e.offset = static_cast<int>(i < L.size() ? L[i].t.pos : L.back().t.pos);
    failWith(ctx, e);
    return false;
  };
  if (is(L[i], "OFFSET")) {
    size_t e = i + 1;
    while (e < L.size() && !rowsWord(e)) ++e;
    if (e == i + 1 || e == L.size()) return fail(933, "");
    r.offset = slice(L, i + 1, e);
    i = e + 1;
  }
  if (i < L.size() && is(L[i], "FETCH")) {
    if (!(i + 1 < L.size() && (is(L[i + 1], "FIRST") || is(L[i + 1], "NEXT")))) return fail(933, "");
    size_t e = i + 2;
    while (e < L.size() && !rowsWord(e) && !is(L[e], "PERCENT")) ++e;
    if (e < L.size() && is(L[e], "PERCENT")) {
      i = e;
      return fail(3001, "unimplemented feature: FETCH ... PERCENT");
    }
    if (e == L.size()) return fail(933, "");
    r.count = e > i + 2 ? slice(L, i + 2, e) : std::vector<Node>{num(1)};
    i = e + 1;
    if (i < L.size() && is(L[i], "ONLY")) ++i;
    else if (i + 1 < L.size() && is(L[i], "WITH") && is(L[i + 1], "TIES")) {
      r.ties = true;
      i += 2;
    } else {
      return fail(905, "missing keyword");
    }
  }
  if (i < L.size()) return fail(933, "");
  L.erase(L.begin() + static_cast<long>(at), L.end());
  return true;
}

void processSelect(std::vector<Node>& L, size_t sel, Ctx& ctx, const Scope* outer, bool top) {
  Scope scope;
  scope.outer = outer;
  const std::string* setTypes = ctx.setTypes;
  bool setBranch = ctx.setBranch, seqAllowed = ctx.seqAllowed;
  ctx.setTypes = nullptr;
  ctx.setBranch = false;
  ctx.seqAllowed = false;
  RowLimit rowLimit;
  if (!takeRowLimit(L, sel, rowLimit, ctx)) return;
  // WITH name AS (query), ...: a query without a column list that names a column twice
  for (size_t i = 1; ctx.src && !L.empty() && is(L[0], "WITH") && i + 2 < sel; ++i)
    if (isIdent(L[i]) && is(L[i + 1], "AS") && L[i + 2].group) {
      std::string twice = nameGivenTwice(L[i + 2].kids, *ctx.src);
      if (!twice.empty()) ctx.withTwice.emplace_back(identText(L[i]), twice);
    }
  // Set operations: each SELECT of the level has its own list and FROM.
  size_t from, end;
  bounds(L, sel, from, end);
  if (from < end) readFrom(L, from, ctx, scope);
  // recompute: readFrom may have removed SYS prefixes
  bounds(L, sel, from, end);
  if (from < end) {
    rewriteOuterJoins(L, from, end, ctx, scope);
    for (size_t i = from; i + 1 < end && i + 1 < L.size(); ++i)
      if ((is(L[i], "CONNECT") && is(L[i + 1], "BY")) || (is(L[i], "START") && is(L[i + 1], "WITH")))
        failWith(ctx, ora(3001, "unimplemented feature: hierarchical queries (CONNECT BY)"));
    if (ctx.failed) return;
    bounds(L, sel, from, end);
  }
  size_t listA = sel + 1;
  while (listA < L.size() && (is(L[listA], "DISTINCT") || is(L[listA], "ALL") || is(L[listA], "UNIQUE"))) {
    if (is(L[listA], "UNIQUE")) L[listA].t.text = "DISTINCT";
    ++listA;
  }
  size_t listB = std::min(from, end);
  if (!checkAliasUse(L, listA, listB, from, end, ctx, scope) || !checkSelectLevel(L, listA, listB, from, end, ctx) ||
      !checkLevelNames(L, listA, listB, from, end, ctx, scope) ||
      !checkJoinedColumns(L, listA, listB, from, end, ctx, scope) ||
      (!setBranch && end == L.size() && !checkDistinctOrder(L, listA, listB, from, end, ctx)))
    return;
  bounds(L, sel, from, end);
  listB = std::min(from, end);
  // Names and types of the items, from the text as written.
  std::vector<std::string> names;
  std::vector<bool> named;
  std::vector<int> hints, tail;
  std::string families;  // N, C, D or 0 for each item
  bool star = false;
  for (const Item& it : splitItems(L, listA, listB)) {
    std::string name;
    bool alias = false;
    bool ok = itemName(L, it, *ctx.src, name, alias);
    if (ok) families += typeClass(ctx, &scope, L, it.a, alias ? it.b - 1 - (is(L[it.b - 2], "AS") ? 1 : 0) : it.b);
    names.push_back(ok ? name : std::string());
    named.push_back(ok && !name.empty());
    if (!ok) star = true;
    bool isRowid = (it.b > it.a && is(L[it.b - 1], "ROWID")) ||
                   (alias && it.b >= it.a + 2 && is(L[it.b - 2 - (is(L[it.b - 2], "AS") ? 1 : 0)], "ROWID"));
    int h = isRowid ? SQLT_RDD : exprType(ctx, &scope, L, it.a, alias ? it.b - 1 - (is(L[it.b - 2], "AS") ? 1 : 0) : it.b);
    // a "*" stands for columns not known here: the items after the last one count from the end
    if (!ok) tail.clear();
    else (star ? tail : hints).push_back(h);
  }
  // The queries of a set operation give each column one type family (NUMBER, text, DATE).
  if (star) families.clear();
  for (size_t k = 0; setTypes && k < std::min(families.size(), setTypes->size()); ++k) {
    char a = (*setTypes)[k], b = families[k];
    if (a && b && a != b) {
      OraError e = ora(1790);
      e.offset = static_cast<int>(L[sel].t.pos);
      failWith(ctx, e);
      return;
    }
    if (!b) families[k] = a;
  }
  if (top && !ctx.topDone) {
    ctx.out->colHints = hints;
    ctx.out->colHintsTail = tail;
    ctx.topDone = true;
  }

  // FOR UPDATE [OF cols] [NOWAIT | WAIT n] at the end of the statement
  if (top) {
    size_t fu = L.size();
    for (size_t i = listB; i + 1 < L.size(); ++i)
      if (is(L[i], "FOR") && is(L[i + 1], "UPDATE")) fu = i;
    if (fu < L.size()) {
      ctx.out->forUpdate = true;
      std::string alias;
      for (size_t i = fu + 2; i < L.size(); ++i) {
        if (is(L[i], "NOWAIT")) ctx.out->nowait = true;
        if (is(L[i], "WAIT")) {
          const Token* n = i + 1 < L.size() && !L[i + 1].group ? &L[i + 1].t : nullptr;
          if (!n || n->type != Token::Num || n->text.find_first_not_of("0123456789") != std::string::npos ||
              n->text.size() > 9) {
            OraError e = ora(30005, "missing or invalid WAIT interval");
            e.offset = static_cast<int>(L[i].t.pos);
            failWith(ctx, e);
            return;
          }
          ctx.out->waitSeconds = std::stoi(n->text);
        }
        if (is(L[i], "OF") && i + 1 < L.size() && isIdent(L[i + 1]) && i + 2 < L.size() && isOp(L[i + 2], "."))
          alias = identText(L[i + 1]);
        if ((is(L[i], "OF") || isOp(L[i], ",")) && !lockedColumnKnown(L, i + 1, ctx, scope)) return;
      }
      L.erase(L.begin() + static_cast<long>(fu), L.end());
      const TableRef* t = alias.empty() ? (scope.tables.empty() ? nullptr : &scope.tables[0]) : findTable(&scope, alias);
      if (t) {
        ctx.out->lockTable = t->name;
        ctx.out->lockSchema = t->owner;
        ctx.out->lockAlias = t->alias;
      }
      if (end > L.size()) end = L.size();
      if (from > L.size()) from = L.size();
    }
  }

  // ROWNUM: in the select list a row counter. A comparison of ROWNUM that is a condition of
  // the WHERE clause (joined by AND only) limits the rows, as the server numbers them while
  // it filters; anywhere else it is refused rather than answered differently.
  std::vector<Node> limit;
  {
    size_t where = find(L, "WHERE", from);
    if (where < end) {
      size_t whereEnd = where + 1;
      while (whereEnd < end && !is(L[whereEnd], "GROUP") && !is(L[whereEnd], "ORDER") &&
             !is(L[whereEnd], "HAVING") && !is(L[whereEnd], "CONNECT") && !is(L[whereEnd], "START") &&
             !is(L[whereEnd], "FOR"))
        ++whereEnd;
      bool anyOr = false;
      for (size_t k = where + 1; k < whereEnd; ++k) anyOr = anyOr || is(L[k], "OR");
      auto cmpOp = [&](const Node& n) {
        return isOp(n, "<=") || isOp(n, "<") || isOp(n, "=") || isOp(n, ">") || isOp(n, ">=") || isOp(n, "<>") ||
               isOp(n, "!=") || isOp(n, "^=");
      };
      std::vector<std::vector<Node>> limits;
      for (size_t i = where + 1; i < whereEnd; ++i) {
        if (!is(L[i], "ROWNUM")) continue;
        // ROWNUM BETWEEN a AND b: ROWNUM >= a AND ROWNUM <= b
        if (i + 4 < whereEnd && is(L[i + 1], "BETWEEN") && primaryEnd(L, i + 2) == i + 3 && is(L[i + 3], "AND") &&
            primaryEnd(L, i + 4) == i + 5 && (is(L[i - 1], "WHERE") || is(L[i - 1], "AND"))) {
          Node a = L[i + 2], b = L[i + 4];
          size_t pos = L[i].t.pos;
          std::vector<Node> both{L[i], op(">=", pos), std::move(a), word("AND"), word("ROWNUM", pos), op("<=", pos),
                                 std::move(b)};
          L.erase(L.begin() + static_cast<long>(i), L.begin() + static_cast<long>(i) + 5);
          L.insert(L.begin() + static_cast<long>(i), std::make_move_iterator(both.begin()),
                   std::make_move_iterator(both.end()));
          whereEnd += 2;
          end += 2;
        }
        std::string opText;
        size_t a = i, valueAt = 0;
        if (i + 2 < whereEnd && cmpOp(L[i + 1]) && primaryEnd(L, i + 2) == i + 3) {
          opText = L[i + 1].t.text;
          valueAt = i + 2;
        } else if (i >= where + 3 && cmpOp(L[i - 1]) && primaryEnd(L, i - 2) == i - 1) {
          std::string o = L[i - 1].t.text;  // x op ROWNUM is ROWNUM op' x
          opText = o == "<" ? ">" : o == ">" ? "<" : o == "<=" ? ">=" : o == ">=" ? "<=" : o;
          valueAt = i - 2;
          a = i - 2;
        }
        bool conjunct = !opText.empty() && !anyOr && (is(L[a - 1], "WHERE") || is(L[a - 1], "AND")) &&
                        (a + 3 == whereEnd || is(L[a + 3], "AND"));
        if (!conjunct) {
          failWith(ctx, ora(3001, "unimplemented feature: ROWNUM in this condition"));
          return;
        }
        std::vector<Node> call;
        appendCall(call, "ORA_RNLIMIT", {{strLit(opText)}, {L[valueAt]}}, L[i].t.pos);
        limits.push_back(std::move(call));
        // the condition itself becomes "1 = 1", so that the surrounding ANDs stay whole
        L[a] = num(1);
        L[a + 1] = op("=");
        L[a + 2] = num(1);
        i = a + 2;
      }
      if (limits.size() == 1) limit = std::move(limits[0]);
      else if (limits.size() > 1) appendCall(limit, "MIN", std::move(limits), 0);
    }
  }

  processGroups(L, ctx, &scope);
  rewriteWords(L, ctx, &scope);
  checkResultTypes(L, ctx, &scope);
  if (ctx.failed) return;
  // recompute list bounds after word rewriting (removed SYS. prefixes are outside the list)
  bounds(L, sel, from, end);
  listB = std::min(from, end);
  // NEXTVAL and CURRVAL stand only in the select list of a statement's own query, one that
  // neither sorts, groups, takes DISTINCT nor meets another by a set operator (ORA-02287).
  {
    bool plain = seqAllowed && !setBranch && end == L.size() && !(listA > sel + 1 && is(L[listA - 1], "DISTINCT"));
    for (size_t i = listB; i + 1 < end && plain; ++i)
      plain = !((is(L[i], "GROUP") || is(L[i], "ORDER")) && is(L[i + 1], "BY"));
    for (size_t i = listA; i < listB && plain; ++i) plain = !isAggregateCall(L, i);
    if (refuseSequence(ctx, sequenceRef(L, plain ? listB : listA, end))) return;
  }
  rewriteRowids(L, ctx, &scope, listA, listB);
  bounds(L, sel, from, end);
  for (size_t i = 0; i < end; ++i)  // the queries after a set operator count their own rows
    if (is(L[i], "ROWNUM")) L[i] = word("ROW_NUMBER", L[i].t.pos);
  // ROW_NUMBER needs "() OVER ()"
  for (size_t i = 0; i < L.size(); ++i)
    if (is(L[i], "ROW_NUMBER") && !(i + 1 < L.size() && L[i + 1].group)) {
      L.insert(L.begin() + static_cast<long>(i) + 1, {group({}), word("OVER"), group({})});
    }
  rewriteChains(L);
  rewriteDateComparisons(L, ctx, &scope);

  // Aliases: every named item gets the server's name, so SQLite reports it as Oracle would.
  bounds(L, sel, from, end);
  listB = std::min(from, end);
  std::vector<Item> items = splitItems(L, listA, listB);
  if (items.size() == names.size()) {
    for (size_t k = items.size(); k-- > 0;) {
      if (!named[k]) continue;
      Item it = items[k];
      // drop an existing alias
      std::string dummy;
      bool alias = false;
      std::string n2;
      itemName(L, it, std::string(), n2, alias);
      size_t b = it.b;
      if (alias) {
        b = it.b - 1;
        if (b > it.a && is(L[b - 1], "AS")) --b;
        L.erase(L.begin() + static_cast<long>(b), L.begin() + static_cast<long>(it.b));
      }
      L.insert(L.begin() + static_cast<long>(b), {word("AS"), tok(Token::QIdent, quoteIdent(names[k]))});
    }
  }
  // One value of each sequence per row: the first item the row evaluates steps it.
  if (seqAllowed && !ctx.failed) {
    bounds(L, sel, from, end);
    listB = std::min(from, end);
    for (const Item& it : splitItems(L, listA, listB)) {
      if (it.b <= it.a || isOp(L[it.b - 1], "*")) continue;
      size_t b = it.b >= it.a + 3 && is(L[it.b - 2], "AS") && L[it.b - 1].t.type == Token::QIdent ? it.b - 2 : it.b;
      stepSequencesOnce({{&L, Item{listA, listB}}}, L, it.a, b);
      break;
    }
  }
  // The locked rows' row numbers ride along in a last column.
  if (top && ctx.out->forUpdate && !ctx.out->lockTable.empty()) {
    std::string qual = scope.tables.size() > 1 ? quoteIdent(ctx.out->lockAlias) + "." : std::string();
    size_t at = std::min(from, end);
    for (size_t i = sel + 1; i < L.size(); ++i)
      if (is(L[i], "FROM")) {
        at = i;
        break;
      }
    L.insert(L.begin() + static_cast<long>(at),
             {op(","), tok(Token::Op, qual + "ROWID"), word("AS"), tok(Token::QIdent, "\"LITEOCI$LOCK\"")});
  }
  // NULLs sort last ascending and first descending on the server; SQLite does the opposite.
  bounds(L, sel, from, end);
  for (size_t i = from; i + 1 < end; ++i) {
    if (!(is(L[i], "ORDER") && is(L[i + 1], "BY"))) continue;
    size_t stop = i + 2;
    while (stop < end && !is(L[stop], "LIMIT") && !is(L[stop], "FOR")) ++stop;
    std::vector<Item> items = splitItems(L, i + 2, stop);
    for (size_t k = items.size(); k-- > 0;) {
      const Item& it = items[k];
      bool hasNulls = false;
      for (size_t j = it.a; j < it.b; ++j) hasNulls = hasNulls || is(L[j], "NULLS");
      if (hasNulls || it.b <= it.a) continue;
      bool desc = is(L[it.b - 1], "DESC");
      L.insert(L.begin() + static_cast<long>(it.b), {word("NULLS"), word(desc ? "FIRST" : "LAST")});
    }
    break;
  }
  if (!limit.empty() && !limitBeforeGrouping(L, sel, listA, listB, limit, ctx)) return;
  if (!limit.empty() && rowLimit.any) {
    failWith(ctx, ora(3001, "unimplemented feature: ROWNUM with OFFSET or FETCH"));
    return;
  }
  bounds(L, sel, from, end);
  if (!limit.empty() && (setBranch || end < L.size())) {
    // One query of a set operation: its limit holds for its own rows, not for the whole, and
    // an ORDER BY at its end sorts the whole.
    size_t stop = end;
    if (setBranch && end == L.size())
      for (size_t i = from; i + 1 < end; ++i)
        if (is(L[i], "ORDER") && is(L[i + 1], "BY")) stop = i;
    std::vector<Node> inner = slice(L, sel, stop);
    inner.push_back(word("LIMIT"));
    add(inner, std::move(limit));
    limit.clear();
    std::vector<Node> q{word("SELECT"), op("*"), word("FROM"), group(std::move(inner), L[sel].t.pos)};
    L.erase(L.begin() + static_cast<long>(sel), L.begin() + static_cast<long>(stop));
    L.insert(L.begin() + static_cast<long>(sel), std::make_move_iterator(q.begin()), std::make_move_iterator(q.end()));
    end = end - (stop - sel) + 4;
  }
  if (!limit.empty()) {
    // The server numbers rows as it fetches them, before it sorts: a query with ROWNUM and
    // ORDER BY sorts the rows the limit let through. The sort moves to a query around it,
    // its columns named as the inner query names them.
    bounds(L, sel, from, end);
    size_t order = end;
    for (size_t i = from; i + 1 < end; ++i)
      if (is(L[i], "ORDER") && is(L[i + 1], "BY")) order = i;
    bool wrap = order < end && sel == 0 && end == L.size() && !(top && ctx.out->forUpdate);
    std::vector<Node> sort, hidden, outerList;
    if (wrap && !star && !names.empty()) {
      // Sort values ride along as hidden columns; the query around names the real ones.
      sort = {word("ORDER"), word("BY")};
      int k = 0;
      for (const Item& it : splitItems(L, order + 2, end)) {
        size_t e = it.b;
        while (e > it.a && (is(L[e - 1], "ASC") || is(L[e - 1], "DESC") || is(L[e - 1], "NULLS") ||
                            is(L[e - 1], "FIRST") || is(L[e - 1], "LAST")))
          --e;
        if (sort.size() > 2) sort.push_back(op(","));
        // a select item's name (its alias first) sorts by that item, as the server reads it
        auto named = e == it.a + 1 && (L[it.a].t.type == Token::Word || L[it.a].t.type == Token::QIdent) && isIdent(L[it.a])
                         ? std::find(names.begin(), names.end(), identText(L[it.a]))
                         : names.end();
        if (e == it.a + 1 && L[it.a].t.type == Token::Num) {
          sort.push_back(L[it.a]);
        } else if (named != names.end()) {
          sort.push_back(tok(Token::QIdent, quoteIdent(*named), L[it.a].t.pos));
        } else {
          std::string col = "\"ORA$O" + std::to_string(++k) + "\"";
          hidden.push_back(op(","));
          for (size_t i = it.a; i < e; ++i) hidden.push_back(L[i]);
          hidden.push_back(word("AS"));
          hidden.push_back(tok(Token::QIdent, col));
          sort.push_back(tok(Token::QIdent, col));
        }
        for (size_t i = e; i < it.b; ++i) sort.push_back(L[i]);
      }
      for (size_t k2 = 0; k2 < names.size(); ++k2) {
        if (k2) outerList.push_back(op(","));
        outerList.push_back(tok(Token::QIdent, quoteIdent(names[k2])));
      }
      L.erase(L.begin() + static_cast<long>(order), L.begin() + static_cast<long>(end));
      L.insert(L.begin() + static_cast<long>(from), hidden.begin(), hidden.end());
    } else if (wrap) {
      for (size_t i = order; i < end; ++i) {
        if (isIdent(L[i]) && i + 2 < end && isOp(L[i + 1], ".") && (isIdent(L[i + 2]) || is(L[i + 2], "ROWID"))) {
          ++i;  // the qualifier and its dot: outside, the columns have no table
          continue;
        }
        sort.push_back(L[i]);
      }
      L.erase(L.begin() + static_cast<long>(order), L.begin() + static_cast<long>(end));
    }
    // LIMIT goes at the very end, after ORDER BY
    L.push_back(word("LIMIT"));
    for (Node& n : limit) L.push_back(n);
    if (wrap) {
      // An OFFSET keeps SQLite from folding the limited query into the sorting one.
      L.push_back(word("OFFSET"));
      L.push_back(num(0));
      if (outerList.empty()) outerList.push_back(op("*"));
      std::vector<Node> outerQuery{word("SELECT")};
      add(outerQuery, std::move(outerList));
      outerQuery.push_back(word("FROM"));
      outerQuery.push_back(group(std::move(L)));
      for (Node& n : sort) outerQuery.push_back(std::move(n));
      L = std::move(outerQuery);
    }
  }
  // The ORDER BY of a set operation names the first query's columns, or gives their numbers.
  if (!setBranch && !star && end < L.size()) {
    size_t order = L.size();
    for (size_t i = end; i + 1 < L.size(); ++i)
      if (is(L[i], "ORDER") && is(L[i + 1], "BY")) order = i;
    for (const Item& it : splitItems(L, std::min(order + 2, L.size()), L.size())) {
      if (order == L.size() || it.b <= it.a || !isIdent(L[it.a]) || L[it.a].t.type != Token::Word) continue;
      size_t b = it.a + 1;
      if (!(b == it.b || is(L[b], "ASC") || is(L[b], "DESC") || is(L[b], "NULLS"))) continue;
      std::string name = identText(L[it.a]);
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      OraError e = ora(904, quoteIdent(name) + ": invalid identifier");
      e.offset = static_cast<int>(L[it.a].t.pos);
      failWith(ctx, e);
      return;
    }
  }
  // Further SELECTs of a set operation
  if (end < L.size()) {
    size_t nextSel = find(L, "SELECT", end);
    if (nextSel < L.size()) {
      std::vector<Node> rest = slice(L, nextSel, L.size());
      L.erase(L.begin() + static_cast<long>(nextSel), L.end());
      ctx.setTypes = star ? nullptr : &families;
      ctx.setBranch = true;
      processSelect(rest, 0, ctx, outer, false);
      for (Node& n : rest) L.push_back(std::move(n));
    }
  }
  if (rowLimit.any && !ctx.failed) applyRowLimit(L, sel, listA, names, star, rowLimit, ctx);
}

// ---- DML and DDL ------------------------------------------------------------------------------

// RETURNING exprs INTO :a, :b -> RETURNING exprs; the names are kept for the out-binds.
void splitReturning(std::vector<Node>& L, Ctx& ctx) {
  size_t r = find(L, "RETURNING");
  if (r == L.size()) r = find(L, "RETURN");
  if (r == L.size()) return;
  size_t into = find(L, "INTO", r);
  if (into == L.size()) return;
  for (size_t i = into + 1; i < L.size(); ++i)
    if (L[i].t.type == Token::Bind) ctx.out->returningBinds.push_back(L[i].t.text);
  L.erase(L.begin() + static_cast<long>(into), L.end());
  L[r].t.text = "RETURNING";
  for (const Item& it : splitItems(L, r + 1, L.size()))
    ctx.out->returningExprs.push_back(it.b == it.a + 1 && isIdent(L[it.a]) ? identText(L[it.a]) : std::string());
  // the row number of each returned row rides along last (for LOB locators)
  L.push_back(op(","));
  L.push_back(tok(Token::Op, "ROWID"));
}

// A column named twice in an INSERT's column list or an UPDATE's SET list is ORA-00957. The
// columns are the names of L[a, b) (a column list), or those before "=" in each item of a SET list.
bool columnNamedTwice(const std::vector<Node>& L, size_t a, size_t b, bool setList, Ctx& ctx) {
  std::vector<std::pair<std::string, size_t>> names;
  auto take = [&](const std::vector<Node>& V, size_t x, size_t y) {
    for (size_t k = x; k < y; ++k)
      if (isIdent(V[k]) && !(k + 1 < y && isOp(V[k + 1], "."))) names.emplace_back(identText(V[k]), V[k].t.pos);
  };
  if (!setList) {
    take(L, a, b);
  } else {
    for (const Item& it : splitItems(L, a, b)) {
      size_t eq = it.a;
      while (eq < it.b && !isOp(L[eq], "=")) ++eq;
      if (eq == it.a + 1 && L[it.a].group) take(L[it.a].kids, 0, L[it.a].kids.size());
      else take(L, it.a, eq);
    }
  }
  for (size_t k = 1; k < names.size(); ++k)
    for (size_t j = 0; j < k; ++j)
      if (names[j].first == names[k].first) {
        OraError e = ora(957);
        e.offset = static_cast<int>(names[k].second);
        failWith(ctx, e);
        return true;
      }
  return false;
}

void processDml(std::vector<Node>& L, Ctx& ctx) {
  Scope scope;
  // DELETE table: the server takes it without FROM, the engine does not
  if (is(L[0], "DELETE") && L.size() > 1 && !is(L[1], "FROM")) L.insert(L.begin() + 1, word("FROM"));
  size_t i = 1;
  if (is(L[0], "INSERT") || is(L[0], "DELETE")) {
    while (i < L.size() && (is(L[i], "INTO") || is(L[i], "FROM"))) ++i;
  }
  size_t targetAt = i;
  if (is(L[0], "UPDATE")) {
    size_t set = find(L, "SET");
    size_t stop = std::min({find(L, "WHERE", set), find(L, "RETURNING", set), find(L, "FROM", set)});
    if (set < L.size() && columnNamedTwice(L, set + 1, stop, true, ctx)) return;
  } else if (is(L[0], "INSERT")) {
    size_t list = targetAt + 1;
    while (list < L.size() && !L[list].group && !is(L[list], "VALUES") && !is(L[list], "SELECT")) ++list;
    if (list < L.size() && L[list].group && !L[list].kids.empty() && !is(L[list].kids[0], "SELECT") &&
        !is(L[list].kids[0], "WITH") && columnNamedTwice(L[list].kids, 0, L[list].kids.size(), false, ctx))
      return;
  }
  readTableRef(L, i, ctx, scope);
  // UPDATE ... SET ... FROM source: the source's columns are known to the level too
  size_t setAt = is(L[0], "UPDATE") ? find(L, "SET") : L.size();
  size_t fromAt = setAt < L.size() ? find(L, "FROM", setAt) : L.size();
  if (fromAt < L.size() && !scope.tables.empty()) readFrom(L, fromAt, ctx, scope);
  if (!scope.tables.empty()) {
    const TableRef& t = scope.tables[0];
    ctx.out->dmlTable = t.name;
    ctx.out->dmlSchema = t.owner;
    // UPDATE/DELETE with an alias: SQLite wants "table AS alias"
    if (t.alias != t.name) {
      size_t j = targetAt + 1;
      if (j + 1 < L.size() && isOp(L[j], ".")) j += 2;
      if (j < L.size() && !is(L[j], "AS") && isIdent(L[j]) && identText(L[j]) == t.alias)
        L.insert(L.begin() + static_cast<long>(j), word("AS"));
    }
    // SET alias.column = ...: the engine takes no qualifier on a column it sets
    size_t set = is(L[0], "UPDATE") ? find(L, "SET") : L.size();  // past the AS added above
    if (set < L.size()) {
      size_t stop = std::min({find(L, "WHERE", set), find(L, "RETURNING", set), find(L, "RETURN", set),
                              find(L, "FROM", set)});
      for (size_t k = set + 1; k + 3 < stop; ++k)
        if ((k == set + 1 || isOp(L[k - 1], ",")) && isIdent(L[k]) && isOp(L[k + 1], ".") && isIdent(L[k + 2]) &&
            isOp(L[k + 3], "=") && (identText(L[k]) == t.alias || identText(L[k]) == t.name)) {
          L.erase(L.begin() + static_cast<long>(k), L.begin() + static_cast<long>(k) + 2);
          stop -= 2;
        }
      // SET (alias.a, alias.b) = (SELECT ...) likewise
      auto own = [&](const Node& n) { return isIdent(n) && (identText(n) == t.alias || identText(n) == t.name); };
      for (size_t k = set + 1; k + 1 < stop; ++k) {
        if (!L[k].group || !isOp(L[k + 1], "=") || !(k == set + 1 || isOp(L[k - 1], ","))) continue;
        std::vector<Node>& cols = L[k].kids;
        for (size_t c = 0; c + 2 < cols.size(); ++c)
          if ((c == 0 || isOp(cols[c - 1], ",")) && own(cols[c]) && isOp(cols[c + 1], ".") && isIdent(cols[c + 2]))
            cols.erase(cols.begin() + static_cast<long>(c), cols.begin() + static_cast<long>(c) + 2);
      }
    }
  }
  splitReturning(L, ctx);
  // INSERT ... SELECT: the query is a level of its own, over its own tables
  std::vector<Node> query;
  if (is(L[0], "INSERT")) {
    size_t sel = std::min(find(L, "SELECT"), find(L, "WITH"));
    if (sel < L.size()) {
      query = slice(L, sel, L.size());
      L.erase(L.begin() + static_cast<long>(sel), L.end());
      ctx.seqAllowed = true;
      processLevel(query, ctx, nullptr, false);
    }
  }
  const TableRef* t = scope.tables.empty() ? nullptr : &scope.tables[0];
  auto dateCol = [&](const std::string& col) {
    if (!t) return false;
    for (auto& [n, ty] : columnsOf(ctx.conn, t->db, t->name))
      if (n == col) return isDateType(ty);
    return false;
  };
  // Values for sized columns (VARCHAR2(n), NUMBER(p,s), RAW(n)) pass ORA_FIT, which rounds to
  // the scale and refuses what does not fit, as the server does.
  auto fitValue = [&](std::vector<Node>& V, size_t a, size_t b, const std::string& col) {
    if (!t || b <= a) return;
    for (auto& [n, ty] : columnsOf(ctx.conn, t->db, t->name)) {
      if (n != col) continue;
      if (ty.find('(') == std::string::npos && ty.rfind("INT", 0) != 0 && ty.rfind("NUMBER", 0) != 0) return;
      if (isDateType(ty) || ty.rfind("FLOAT", 0) == 0) return;
      std::vector<Node> call;
      appendCall(call, "ORA_FIT",
                 {slice(V, a, b), {strLit(ty)}, {strLit("\"" + t->owner + "\".\"" + t->name + "\".\"" + col + "\"")}},
                 V[a].t.pos);
      V.erase(V.begin() + static_cast<long>(a), V.begin() + static_cast<long>(b));
      V.insert(V.begin() + static_cast<long>(a), call.begin(), call.end());
      return;
    }
  };
  // INSERT: values for DATE columns convert text by the date format.
  if (is(L[0], "INSERT") && t) {
    size_t j = targetAt + 1;
    while (j < L.size() && !L[j].group && !is(L[j], "VALUES") && !is(L[j], "SELECT")) ++j;
    std::vector<std::string> cols;
    if (j < L.size() && L[j].group) {
      for (const Node& n : L[j].kids)
        if (isIdent(n)) cols.push_back(identText(n));
      ++j;
    } else {
      for (auto& [n, ty] : columnsOf(ctx.conn, t->db, t->name)) cols.push_back(n);
    }
    // INSERT ... SELECT: the query's values convert and fit as VALUES do. The query goes
    // into a WITH of numbered columns, so that its items are read by position.
    size_t count = 0;
    bool known = !query.empty();
    for (size_t q = 1; known && q < query.size() && !is(query[q], "FROM"); ++q) {
      if (isOp(query[q], "*")) known = false;
      if (isOp(query[q], ",")) ++count;
    }
    if (known && count + 1 == cols.size()) {
      std::vector<Node> names, list;
      for (size_t c = 0; c < cols.size(); ++c) {
        std::string n = "\"C" + std::to_string(c + 1) + "\"";
        if (c) {
          names.push_back(op(","));
          list.push_back(op(","));
        }
        names.push_back(tok(Token::QIdent, n));
        std::vector<Node> v{tok(Token::QIdent, n)};
        if (dateCol(cols[c])) wrapDateValue(v, 0, 1);
        else fitValue(v, 0, 1, cols[c]);
        add(list, std::move(v));
      }
      std::vector<Node> wrapped{word("WITH"), tok(Token::QIdent, "\"ORA$I\""), group(std::move(names)), word("AS"),
                                group(std::move(query)), word("SELECT")};
      add(wrapped, std::move(list));
      add(wrapped, {word("FROM"), tok(Token::QIdent, "\"ORA$I\"")});
      query = std::move(wrapped);
    }
    if (j < L.size() && is(L[j], "VALUES") && j + 1 < L.size() && L[j + 1].group) {
      auto& k = L[j + 1].kids;
      std::vector<Item> items = splitItems(k, 0, k.size());
      for (size_t c = items.size(); c-- > 0;) {
        if (items[c].b == items[c].a + 1 && is(k[items[c].a], "DEFAULT")) {
          // DEFAULT: what the column takes when the INSERT leaves it out
          k[items[c].a] = c < cols.size() ? tok(Token::Op, columnDefault(ctx.conn, t->db, t->name, cols[c]),
                                                k[items[c].a].t.pos)
                                          : word("NULL", k[items[c].a].t.pos);
          if (c < cols.size()) fitValue(k, items[c].a, items[c].b, cols[c]);
          continue;
        }
        if (c >= cols.size() || items[c].b <= items[c].a) continue;
        if (dateCol(cols[c])) wrapDateValue(k, items[c].a, items[c].b);
        else fitValue(k, items[c].a, items[c].b, cols[c]);
      }
    }
  }
  if (is(L[0], "UPDATE") && t) {
    size_t set = find(L, "SET");
    size_t stop = std::min({find(L, "WHERE"), find(L, "RETURNING"), set < L.size() ? find(L, "FROM", set) : L.size()});
    if (set < L.size()) {
      std::vector<Item> items = splitItems(L, set + 1, std::min(stop, L.size()));
      for (size_t c = items.size(); c-- > 0;) {
        const Item& it = items[c];
        if (it.b == it.a + 3 && isIdent(L[it.a]) && isOp(L[it.a + 1], "=") && is(L[it.a + 2], "DEFAULT")) {
          L[it.a + 2] = tok(Token::Op, columnDefault(ctx.conn, t->db, t->name, identText(L[it.a])), L[it.a + 2].t.pos);
          fitValue(L, it.a + 2, it.b, identText(L[it.a]));
        } else if (it.b >= it.a + 3 && isIdent(L[it.a]) && isOp(L[it.a + 1], "=")) {
          if (dateCol(identText(L[it.a]))) wrapDateValue(L, it.a + 2, it.b);
          else fitValue(L, it.a + 2, it.b, identText(L[it.a]));
        }
      }
    }
  }
  processGroups(L, ctx, &scope);
  rewriteWords(L, ctx, &scope);
  checkResultTypes(L, ctx, &scope);
  size_t ret = find(L, "RETURNING");
  rewriteRowids(L, ctx, &scope, ret, L.size());
  rewriteChains(L);
  rewriteDateComparisons(L, ctx, &scope);
  // One value of each sequence per row: the row's values are computed in the table's column
  // order, so the value of the first column there steps the sequences.
  if (t && (is(L[0], "INSERT") || is(L[0], "UPDATE"))) {
    const auto& tableCols = columnsOf(ctx.conn, t->db, t->name);
    auto order = [&](const std::string& col) {
      for (size_t k = 0; k < tableCols.size(); ++k)
        if (tableCols[k].first == col) return k;
      return tableCols.size();
    };
    std::vector<Node>* V = nullptr;
    std::vector<std::pair<std::string, Item>> values;  // column and value
    if (is(L[0], "INSERT")) {
      size_t v = find(L, "VALUES", targetAt);
      std::vector<std::string> cols;
      for (size_t j = targetAt + 1; j < v && cols.empty(); ++j)
        if (L[j].group)
          for (const Node& n : L[j].kids)
            if (isIdent(n)) cols.push_back(identText(n));
      if (cols.empty())
        for (auto& [n, ty] : tableCols) cols.push_back(n);
      if (v + 1 < L.size() && L[v + 1].group) {
        V = &L[v + 1].kids;
        std::vector<Item> items = splitItems(*V, 0, V->size());
        for (size_t c = 0; c < items.size() && c < cols.size(); ++c) values.emplace_back(cols[c], items[c]);
      }
    } else {
      size_t set = find(L, "SET");
      size_t stop = std::min({find(L, "WHERE"), find(L, "RETURNING"), set < L.size() ? find(L, "FROM", set) : L.size()});
      V = &L;
      if (set < L.size())
        for (const Item& it : splitItems(L, set + 1, std::min(stop, L.size())))
          if (it.b >= it.a + 3 && isIdent(L[it.a]) && isOp(L[it.a + 1], "="))
            values.emplace_back(identText(L[it.a]), Item{it.a + 2, it.b});
    }
    if (V && !values.empty()) {
      size_t first = 0;
      std::vector<std::pair<std::vector<Node>*, Item>> ranges;
      for (size_t k = 0; k < values.size(); ++k) {
        ranges.emplace_back(V, values[k].second);
        if (order(values[k].first) < order(values[first].first)) first = k;
      }
      stepSequencesOnce(ranges, *V, values[first].second.a, values[first].second.b);
    }
  }
  for (Node& n : query) L.push_back(std::move(n));
  // SELECT ROWID FROM <target> WHERE <condition>: the rows an UPDATE or DELETE will touch
  if (is(L[0], "UPDATE") || is(L[0], "DELETE")) {
    size_t from = is(L[0], "DELETE") && L.size() > 1 && is(L[1], "FROM") ? 2 : 1;
    size_t stop = is(L[0], "UPDATE") ? find(L, "SET") : find(L, "WHERE");
    size_t where = find(L, "WHERE"), end = find(L, "RETURNING");
    std::vector<Node> q = {word("SELECT"), tok(Token::Op, "ROWID"), word("FROM")};
    for (size_t k = from; k < stop && k < L.size(); ++k) q.push_back(L[k]);
    for (size_t k = where; k < end && k < L.size(); ++k) q.push_back(L[k]);
    flatten(q, ctx.out->lockCheckTokens);
  }
}

// Column types in CREATE/ALTER TABLE keep their Oracle name (describe reports it) and
// gain a word that gives SQLite the right affinity.
void rewriteDefaultWords(std::vector<Node>& L, Ctx& ctx) {
  for (Node& n : L)
    if (n.group) rewriteDefaultWords(n.kids, ctx);
  rewriteWords(L, ctx, nullptr);
}

void rewriteColumnTypes(std::vector<Node>& L, Ctx& ctx) {
  for (size_t i = 0; i < L.size(); ++i) {
    if (L[i].group) {
      rewriteColumnTypes(L[i].kids, ctx);
      continue;
    }
    OraError size;
    if (!numberSizeInRange(L, i, size)) {
      failWith(ctx, size);
      return;
    }
    if (is(L[i], "LONG")) {
      if (i + 1 < L.size() && is(L[i + 1], "RAW")) {
        L[i + 1].t = Token{Token::Op, "RAW BLOB", L[i + 1].t.pos};
      } else {
        L[i].t = Token{Token::Op, "LONG TEXT", L[i].t.pos};
      }
    } else if (is(L[i], "NUMBER") && i + 1 < L.size() && L[i + 1].group && !L[i + 1].kids.empty() &&
               isOp(L[i + 1].kids[0], "*")) {
      // NUMBER(*,s): the largest precision with that scale; NUMBER(*) is NUMBER
      auto& k = L[i + 1].kids;
      if (k.size() == 1) L.erase(L.begin() + static_cast<long>(i) + 1);
      else k[0].t = Token{Token::Num, "38", k[0].t.pos};
    } else if ((is(L[i], "BYTE") || is(L[i], "CHAR")) && i > 0 && L[i - 1].t.type == Token::Num && i + 1 == L.size()) {
      L.erase(L.begin() + static_cast<long>(i));  // VARCHAR2(30 BYTE)
      --i;
    } else if (is(L[i], "DEFAULT") && i + 1 < L.size() && L[i + 1].group) {
      rewriteDefaultWords(L[i + 1].kids, ctx);
    } else if (is(L[i], "DEFAULT") && i + 1 < L.size()) {
      // DEFAULT SYSDATE / USER / seq.nextval ...: SQLite wants an expression in parentheses
      Node& v = L[i + 1];
      if (v.t.type == Token::Word && !is(v, "NULL")) {
        size_t e = primaryEnd(L, i + 1);
        std::vector<Node> expr = slice(L, i + 1, e);
        // SYSDATE and USER become the registered functions; a bare word is no constant to SQLite
        rewriteDefaultWords(expr, ctx);
        L.erase(L.begin() + static_cast<long>(i) + 1, L.begin() + static_cast<long>(e));
        L.insert(L.begin() + static_cast<long>(i) + 1, group(std::move(expr), v.t.pos));
      }
    }
  }
}

// A check condition as written follows its CHECK (...) as a comment in the stored
// DDL, so that the dictionary shows it as the server does (the rewrite respaces it).
void keepCheckTexts(std::vector<Node>& L, Ctx& ctx) {
  for (size_t i = 0; i < L.size(); ++i) {
    if (L[i].group) {
      keepCheckTexts(L[i].kids, ctx);
      continue;
    }
    if (!is(L[i], "CHECK") || i + 1 >= L.size() || !L[i + 1].group || !ctx.src) continue;
    const Node& g = L[i + 1];
    if (g.closePos <= g.t.pos || g.closePos > ctx.src->size()) continue;
    std::string text = ctx.src->substr(g.t.pos + 1, g.closePos - g.t.pos - 1);
    size_t a = text.find_first_not_of(" \t\r\n"), b = text.find_last_not_of(" \t\r\n");
    text = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
    for (size_t p = text.find("*/"); p != std::string::npos; p = text.find("*/", p)) text.replace(p, 2, "* /");
    L.insert(L.begin() + static_cast<long>(i) + 2, tok(Token::Comment, std::string(kCheckTextMark) + text + "*/", g.closePos));
    i += 2;
  }
}

// Physical attributes of tables and indexes (TABLESPACE, STORAGE, PCTFREE, LOGGING, USING
// INDEX ...) mean nothing here and go; a DISABLE'd constraint cannot be kept and is refused.
bool stripStorage(std::vector<Node>& L, Ctx& ctx) {
  std::vector<Node> out;
  for (size_t i = 0; i < L.size(); ++i) {
    Node& n = L[i];
    if (n.group) {
      if (!stripStorage(n.kids, ctx)) return false;
      out.push_back(std::move(n));
      continue;
    }
    auto next = [&](size_t k) -> const Node* { return i + k < L.size() ? &L[i + k] : nullptr; };
    // the first word of a column definition is a column's name, whatever it is
    if (out.empty() || isOp(out.back(), ",")) {
      out.push_back(std::move(n));
      continue;
    }
    if (is(n, "DISABLE")) {
      failWith(ctx, ora(3001, "unimplemented feature: disabled constraints"));
      return false;
    }
    if (is(n, "TABLESPACE") && next(1) && isIdent(*next(1))) {
      ++i;
      continue;
    }
    if ((is(n, "PCTFREE") || is(n, "PCTUSED") || is(n, "INITRANS") || is(n, "MAXTRANS") || is(n, "FREELISTS")) &&
        next(1) && next(1)->t.type == Token::Num) {
      ++i;
      continue;
    }
    if (is(n, "STORAGE") && next(1) && next(1)->group) {
      ++i;
      continue;
    }
    if ((is(n, "USING") && next(1) && is(*next(1), "INDEX")) || (is(n, "COMPUTE") && next(1) && is(*next(1), "STATISTICS"))) {
      ++i;
      continue;
    }
    if (is(n, "PARALLEL")) {
      if (next(1) && next(1)->t.type == Token::Num) ++i;
      continue;
    }
    static const char* const kWords[] = {"LOGGING", "NOLOGGING", "COMPRESS", "NOCOMPRESS", "CACHE", "NOCACHE",
                                         "NOPARALLEL", "MONITORING", "NOMONITORING", "ENABLE", "VALIDATE",
                                         "NOVALIDATE", "NOSORT"};
    bool drop = false;
    for (const char* w : kWords) drop = drop || is(n, w);
    if (!drop) out.push_back(std::move(n));
  }
  L = std::move(out);
  return true;
}

// What CREATE and ALTER this library can carry; the rest fails clearly instead of half-working.
// CREATE INDEX over a list of columns that an index of the table (a key's too) already has in
// that order is ORA-01408; false then.
bool indexedAlready(const std::vector<Node>& L, size_t k, Ctx& ctx) {
  size_t on = find(L, "ON", k);
  if (!ctx.conn || on + 2 >= L.size()) return true;
  size_t t = on + 1;
  std::string owner = ctx.conn->user;
  if (t + 2 < L.size() && isIdent(L[t]) && isOp(L[t + 1], ".")) {
    owner = identText(L[t]);
    t += 2;
  }
  if (!isIdent(L[t]) || t + 1 >= L.size() || !L[t + 1].group) return true;
  std::string table = identText(L[t]), db = dbOf(ctx.conn, owner);
  std::vector<std::string> cols;
  for (const Item& it : splitItems(L[t + 1].kids, 0, L[t + 1].kids.size())) {
    const auto& kids = L[t + 1].kids;
    if (it.b == it.a + 1 && isIdent(kids[it.a])) cols.push_back(identText(kids[it.a]));
    else return true;  // an expression or an order: not compared here
  }
  if (db.empty() || cols.empty()) return true;
  auto column = [](sqlite3_stmt* st, int i) {
    const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return v ? upper(v) : std::string();
  };
  std::vector<std::string> indexes;
  sqlite3_stmt* st = nullptr;
  std::string sql = "PRAGMA \"" + db + "\".index_list(\"" + table + "\")";
  if (sqlite3_prepare_v2(ctx.conn->h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) indexes.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  for (const std::string& index : indexes) {
    std::vector<std::string> has;
    sql = "PRAGMA \"" + db + "\".index_info(\"" + index + "\")";
    if (sqlite3_prepare_v2(ctx.conn->h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) has.push_back(column(st, 2));
    sqlite3_finalize(st);
    if (has == cols) {
      OraError e = ora(1408, "such column list already indexed");
      e.offset = static_cast<int>(L[t + 1].t.pos);
      failWith(ctx, e);
      return false;
    }
  }
  return true;
}

bool checkDdl(std::vector<Node>& L, Ctx& ctx, bool create) {
  auto refuse = [&](OraError e) {
    failWith(ctx, std::move(e));
    return false;
  };
  // A column named ROWID in any case would hide the engine's row number, which ROWID, row locks
  // and LOB locators read.
  // The server's pseudo-columns are reserved words: no column takes one unquoted.
  auto namesRowid = [](const Node& n) {
    if (n.group) return false;
    if (n.t.type == Token::QIdent) return upper(identText(n)) == "ROWID";
    for (const char* w : {"LEVEL", "ROWNUM", "ROWID", "SYSDATE", "USER", "UID"})
      if (n.t.isWord(w)) return true;
    return false;
  };
  auto refuseRowidColumn = [&](const Node& n) {
    OraError e = n.t.type == Token::QIdent ? ora(3001, "unimplemented feature: a column named ROWID")
                                           : ora(904, ": invalid identifier");
    e.offset = static_cast<int>(n.t.pos);
    return refuse(e);
  };
  size_t k = 1;
  while (k < L.size() && (is(L[k], "OR") || is(L[k], "REPLACE") || is(L[k], "FORCE") || is(L[k], "GLOBAL") ||
                          is(L[k], "TEMPORARY") || is(L[k], "UNIQUE") || is(L[k], "PUBLIC")))
    ++k;
  if (k >= L.size()) return true;
  std::string kind = upper(L[k].t.text);
  if (create) {
    static const char* const kKinds[] = {"TABLE", "VIEW", "INDEX", "SEQUENCE", "USER", "SYNONYM"};
    bool known = false;
    for (const char* x : kKinds) known = known || kind == x;
    if (!known) return refuse(ora(3001, "unimplemented feature: CREATE " + kind));
    if ((kind == "TABLE" || kind == "INDEX") && !stripStorage(L, ctx)) return false;
    if (kind == "INDEX") return indexedAlready(L, k, ctx);
    if (kind != "TABLE" || k + 2 >= L.size()) return true;
    // The column list: every column's type must be one of the server's.
    size_t g = k + 2;
    if (g + 1 < L.size() && isOp(L[g], ".")) g += 2;
    if (g >= L.size() || !L[g].group) return true;
    static const char* const kTypes[] = {"VARCHAR2", "VARCHAR",  "NVARCHAR2", "CHAR",    "NCHAR",   "NUMBER",
                                         "INTEGER",  "INT",      "SMALLINT",  "FLOAT",   "REAL",    "DOUBLE",
                                         "DECIMAL",  "NUMERIC",  "DATE",      "TIMESTAMP", "LONG",  "RAW",
                                         "CLOB",     "NCLOB",    "BLOB",      "ROWID",   "UROWID",  "BINARY_FLOAT",
                                         "BINARY_DOUBLE"};
    std::vector<Node>& kids = L[g].kids;
    // The engine finds names without regard to case: columns "a" and "A", two on the server,
    // would be one name here.
    std::vector<std::string> seen;
    for (const Item& it : splitItems(kids, 0, kids.size())) {
      if (it.b <= it.a || !isIdent(kids[it.a]) || is(kids[it.a], "CONSTRAINT")) continue;
      if (namesRowid(kids[it.a])) return refuseRowidColumn(kids[it.a]);
      std::string name = identText(kids[it.a]);
      if (std::any_of(seen.begin(), seen.end(), [&](const std::string& o) { return o != name && upper(o) == upper(name); })) {
        OraError e = ora(3001, "unimplemented feature: column names that differ only in case");
        e.offset = static_cast<int>(kids[it.a].t.pos);
        return refuse(e);
      }
      seen.push_back(name);
    }
    // A constraint checked at the end of the transaction is not carried; the words that say
    // what holds anyway go.
    for (size_t j = 0; j < kids.size(); ++j) {
      bool notDeferrable = j + 1 < kids.size() && is(kids[j], "NOT") && is(kids[j + 1], "DEFERRABLE");
      bool immediate = j + 1 < kids.size() && is(kids[j], "INITIALLY") && is(kids[j + 1], "IMMEDIATE");
      if (notDeferrable || immediate) {
        kids.erase(kids.begin() + static_cast<long>(j), kids.begin() + static_cast<long>(j) + 2);
        --j;
      } else if (is(kids[j], "DEFERRABLE") || (is(kids[j], "INITIALLY") && j + 1 < kids.size() &&
                                                is(kids[j + 1], "DEFERRED"))) {
        OraError e = ora(3001, "unimplemented feature: DEFERRABLE constraints");
        e.offset = static_cast<int>(kids[j].t.pos);
        return refuse(e);
      }
    }
    for (size_t j = 0; j + 2 < kids.size(); ++j)
      if (is(kids[j], "REFERENCES") && isOp(kids[j + 2], "."))
        return refuse(ora(3001, "unimplemented feature: foreign keys to a table of another schema"));
    for (const Item& it : splitItems(kids, 0, kids.size())) {
      if (it.b <= it.a + 1) continue;
      const Node& first = kids[it.a];
      if (is(first, "CONSTRAINT") || is(first, "PRIMARY") || is(first, "UNIQUE") || is(first, "CHECK") ||
          is(first, "FOREIGN"))
        continue;
      const Node& type = kids[it.a + 1];
      std::string t = type.group ? std::string() : upper(type.t.text);
      if (t == "BFILE") return refuse(ora(3001, "unimplemented feature: BFILE columns"));
      bool ok = false;
      for (const char* x : kTypes) ok = ok || t == x;
      if (!ok) {
        OraError e = ora(902);
        e.offset = static_cast<int>(type.t.pos);
        return refuse(e);
      }
    }
    // A primary key holds no NULL, which the engine lets into a key of any but an integer column.
    std::vector<std::string> keyColumns;
    for (const Item& it : splitItems(kids, 0, kids.size()))
      for (size_t j = it.a; j + 2 < it.b; ++j)
        if (is(kids[j], "PRIMARY") && is(kids[j + 1], "KEY") && kids[j + 2].group)
          for (const Node& n : kids[j + 2].kids)
            if (isIdent(n)) keyColumns.push_back(identText(n));
    std::vector<Item> items = splitItems(kids, 0, kids.size());
    for (size_t c = items.size(); c-- > 0;) {
      const Item& it = items[c];
      if (it.b <= it.a || !isIdent(kids[it.a]) || is(kids[it.a], "CONSTRAINT")) continue;
      bool key = std::find(keyColumns.begin(), keyColumns.end(), identText(kids[it.a])) != keyColumns.end(),
           notNull = false;
      for (size_t j = it.a + 1; j + 1 < it.b; ++j) {
        key = key || (is(kids[j], "PRIMARY") && is(kids[j + 1], "KEY"));
        notNull = notNull || (is(kids[j], "NOT") && is(kids[j + 1], "NULL"));
      }
      if (key && !notNull)
        kids.insert(kids.begin() + static_cast<long>(it.b), {word("NOT", kMadePos), word("NULL", kMadePos)});
    }
    return true;
  }
  // ALTER TABLE t ADD (column) / ADD column / DROP COLUMN c / DROP (c) / RENAME ...
  if (kind != "TABLE") return true;
  for (size_t i = k + 1; i + 1 < L.size(); ++i) {
    if (!is(L[i], "ADD") && !(is(L[i], "TO") && i >= 2 && is(L[i - 2], "COLUMN"))) continue;
    const Node* name = &L[i + 1];
    if (name->group && !name->kids.empty()) name = &name->kids[0];
    else if (is(*name, "COLUMN") && i + 2 < L.size()) name = &L[i + 2];
    if (namesRowid(*name)) return refuseRowidColumn(*name);
  }
  for (size_t i = k + 1; i < L.size(); ++i) {
    if (is(L[i], "MODIFY")) return refuse(ora(3001, "unimplemented feature: ALTER TABLE MODIFY"));
    if (is(L[i], "ADD") || is(L[i], "DROP")) {
      bool add = is(L[i], "ADD");
      if (i + 1 >= L.size()) return true;
      Node& next = L[i + 1];
      if (is(next, "CONSTRAINT") || is(next, "PRIMARY") || is(next, "UNIQUE") || is(next, "CHECK") ||
          is(next, "FOREIGN"))
        return refuse(ora(3001, std::string("unimplemented feature: ALTER TABLE ") + (add ? "ADD" : "DROP") +
                                    " CONSTRAINT"));
      if (next.group) {
        std::vector<Item> cols = splitItems(next.kids, 0, next.kids.size());
        if (cols.size() != 1)
          return refuse(ora(3001, std::string("unimplemented feature: ALTER TABLE ") + (add ? "ADD" : "DROP") +
                                      " of several columns at once"));
        std::vector<Node> inner = std::move(next.kids);
        L.erase(L.begin() + static_cast<long>(i) + 1);
        L.insert(L.begin() + static_cast<long>(i) + 1, inner.begin(), inner.end());
        L.insert(L.begin() + static_cast<long>(i) + 1, word("COLUMN"));
      }
      return true;
    }
  }
  return true;
}

// ---- ROLLUP, CUBE and GROUPING SETS ----------------------------------------------------------

using Exprs = std::vector<std::vector<Node>>;  // the expressions of one grouping set

// The expressions of L[a, b) between its commas; none for an empty range.
Exprs splitExprs(const std::vector<Node>& L, size_t a, size_t b) {
  Exprs out;
  if (a < b)
    for (const Item& it : splitItems(L, a, b)) out.push_back(slice(L, it.a, it.b));
  return out;
}

bool isQuery(const Node& n) { return n.group && !n.kids.empty() && (is(n.kids[0], "SELECT") || is(n.kids[0], "WITH")); }

// An element of ROLLUP, CUBE or GROUPING SETS: (a, b) is one unit of two expressions, () none.
Exprs unitOf(const std::vector<Node>& e) {
  if (e.size() == 1 && e[0].group && !isQuery(e[0])) return splitExprs(e[0].kids, 0, e[0].kids.size());
  return {e};
}

bool isGroupingConstruct(const std::vector<Node>& it) {
  return (it.size() == 2 && (is(it[0], "ROLLUP") || is(it[0], "CUBE")) && it[1].group) ||
         (it.size() == 3 && is(it[0], "GROUPING") && is(it[1], "SETS") && it[2].group);
}

// The grouping sets one item of GROUP BY stands for: ROLLUP(a, b) for (a, b), (a), ();
// CUBE(a, b) for every subset; GROUPING SETS for its elements; anything else for itself.
bool setsOf(const std::vector<Node>& it, std::vector<Exprs>& sets, Ctx& ctx) {
  if (it.size() == 2 && (is(it[0], "ROLLUP") || is(it[0], "CUBE")) && it[1].group) {
    std::vector<Exprs> units;
    for (const auto& e : splitExprs(it[1].kids, 0, it[1].kids.size())) units.push_back(unitOf(e));
    size_t n = units.size();
    bool rollup = is(it[0], "ROLLUP");
    if (!rollup && n > 12) {
      failWith(ctx, ora(3001, "unimplemented feature: CUBE of more than 12 elements"));
      return false;
    }
    size_t count = rollup ? n + 1 : size_t(1) << n;
    for (size_t k = count; k-- > 0;) {
      Exprs set;
      for (size_t u = 0; u < n; ++u)
        if (rollup ? u < k : (k >> (n - 1 - u)) & 1)
          for (const auto& e : units[u]) set.push_back(e);
      sets.push_back(std::move(set));
    }
    return true;
  }
  if (it.size() == 3 && is(it[0], "GROUPING") && is(it[1], "SETS") && it[2].group) {
    for (const auto& e : splitExprs(it[2].kids, 0, it[2].kids.size())) {
      if (isGroupingConstruct(e)) {
        if (!setsOf(e, sets, ctx)) return false;
      } else {
        sets.push_back(unitOf(e));
      }
    }
    return true;
  }
  sets.push_back({it});
  return true;
}

// The column a reference names ("SAL" for SAL and E.SAL), empty for anything else.
std::string columnOf(const std::vector<Node>& L, size_t a, size_t b) {
  if (b == a + 1 && isIdent(L[a])) return identText(L[a]);
  if (b == a + 3 && isIdent(L[a]) && isOp(L[a + 1], ".") && isIdent(L[a + 2])) return identText(L[a + 2]);
  return {};
}

// What a grouping set makes of an expression of the select list or HAVING: GROUPING(x) is 0
// when x is grouped in the set and 1 when it is rolled up, GROUPING_ID(x, y, ...) those bits
// as a number, and an expression rolled up reads NULL. Arguments of aggregates and
// sub-queries keep what they read.
class GroupingSet {
public:
  GroupingSet(const Exprs& grouped, const Exprs& all) {
    for (const auto& e : all) {
      bool in = false;
      for (const auto& g : grouped) in = in || exprKey(g, 0, g.size()) == exprKey(e, 0, e.size());
      (in ? grouped_ : rolled_).push_back(e);
    }
  }

  std::vector<Node> apply(const std::vector<Node>& V, size_t a, size_t b) const {
    std::vector<Node> out;
    for (size_t i = a; i < b;) {
      if (isAggregateCall(V, i)) {
        size_t e = i + 2;
        if (e + 1 < b + 1 && e < V.size() && is(V[e], "OVER") && e + 1 < V.size()) e += 2;
        add(out, slice(V, i, std::min(e, b)));
        i = e;
        continue;
      }
      if ((is(V[i], "GROUPING") || is(V[i], "GROUPING_ID")) && i + 1 < b && V[i + 1].group) {
        int64_t bits = 0;
        for (const Item& it : splitItems(V[i + 1].kids, 0, V[i + 1].kids.size()))
          bits = bits * 2 + (find(rolled_, V[i + 1].kids, it.a, it.b) ? 1 : 0);
        out.push_back(num(bits, V[i].t.pos));
        i += 2;
        continue;
      }
      if (size_t n = match(rolled_, V, i, b)) {
        out.push_back(word("NULL", V[i].t.pos));
        i += n;
        continue;
      }
      Node n = V[i];
      if (n.group && !isQuery(n)) n.kids = apply(n.kids, 0, n.kids.size());
      out.push_back(std::move(n));
      ++i;
    }
    return out;
  }

private:
  Exprs grouped_, rolled_;

  // The length of the rolled-up expression that starts at V[i], or 0.
  static size_t match(const Exprs& exprs, const std::vector<Node>& V, size_t i, size_t b) {
    size_t refEnd = i + 1;
    if (isIdent(V[i]) && i + 2 < b && isOp(V[i + 1], ".") && isIdent(V[i + 2])) refEnd = i + 3;
    bool whole = refEnd >= b || !(isOp(V[refEnd], ".") || V[refEnd].group);
    if (i > 0 && isOp(V[i - 1], ".")) return 0;
    std::string column = whole ? columnOf(V, i, refEnd) : std::string();
    for (const auto& e : exprs) {
      if (!column.empty() && columnOf(e, 0, e.size()) == column) return refEnd - i;
      if (i + e.size() <= b && exprKey(V, i, i + e.size()) == exprKey(e, 0, e.size()) &&
          (i + e.size() == b || !isOp(V[i + e.size()], ".")))
        return e.size();
    }
    return 0;
  }
  static bool find(const Exprs& exprs, const std::vector<Node>& V, size_t a, size_t b) {
    return b > a && match(exprs, V, a, b) == b - a;
  }
};

// GROUP BY with ROLLUP, CUBE or GROUPING SETS becomes one SELECT per grouping set, joined by
// UNION ALL, the largest set first (its columns name and type the result). An ORDER BY sorts
// the union: by position where a term is a select item, else through hidden columns of a
// query around the union. GROUPING() beside a plain GROUP BY is 0.
// The outer aggregates of L (those not inside another): each one's arguments, which hold the
// inner aggregates, become a column of the grouped query ("ORA$Nk", in inner) and the aggregate
// takes that column. False, with the server's error, where something else than an aggregate of
// aggregates reads a column or an outer aggregate holds none.
bool liftInnerAggregates(std::vector<Node>& L, std::vector<Node>& inner, size_t& count, Ctx& ctx) {
  for (size_t i = 0; i < L.size(); ++i) {
    if (L[i].group) {
      if (!L[i].kids.empty() && (is(L[i].kids[0], "SELECT") || is(L[i].kids[0], "WITH"))) continue;
      if (!liftInnerAggregates(L[i].kids, inner, count, ctx)) return false;
      continue;
    }
    if (!isAggregateCall(L, i)) continue;
    std::vector<Node>& args = L[i + 1].kids;
    bool any = false, nested = false;
    aggregateCalls(args, false, any, nested);
    if (!any) {
      failWith(ctx, ora(937));
      return false;
    }
    size_t a = !args.empty() && (is(args[0], "DISTINCT") || is(args[0], "ALL") || is(args[0], "UNIQUE")) ? 1 : 0;
    std::string name = "\"ORA$N" + std::to_string(++count) + "\"";
    if (inner.size() > 1) inner.push_back(op(","));  // after SELECT
    add(inner, slice(args, a, args.size()));
    add(inner, {word("AS"), tok(Token::QIdent, name)});
    args.erase(args.begin() + static_cast<long>(a), args.end());
    args.push_back(tok(Token::QIdent, name));
    ++i;
  }
  return true;
}

// A level whose aggregates nest (MAX(COUNT(*)) ... GROUP BY ...) aggregates the groups: it
// becomes a query of one row over the grouped query, which computes the inner aggregates.
void rewriteNestedAggregates(std::vector<Node>& L, Ctx& ctx) {
  for (Node& n : L)
    if (n.group) rewriteNestedAggregates(n.kids, ctx);
  if (ctx.failed || L.empty()) return;
  if (!is(L[0], "SELECT")) {  // the query of CREATE ... AS, INSERT ... or WITH ...
    size_t sel = find(L, "SELECT");
    if (sel == L.size()) return;
    std::vector<Node> query = slice(L, sel, L.size());
    rewriteNestedAggregates(query, ctx);
    L.erase(L.begin() + static_cast<long>(sel), L.end());
    add(L, std::move(query));
    return;
  }
  size_t from = L.size(), groupAt = L.size(), orderAt = L.size();
  for (size_t i = 1; i < L.size(); ++i) {
    if (is(L[i], "UNION") || is(L[i], "INTERSECT") || is(L[i], "MINUS") || is(L[i], "EXCEPT")) return;
    if (is(L[i], "FROM") && from == L.size()) from = i;
    if (i + 1 < L.size() && is(L[i], "GROUP") && is(L[i + 1], "BY")) groupAt = i;
    if (i + 1 < L.size() && is(L[i], "ORDER") && is(L[i + 1], "BY")) orderAt = i;
  }
  size_t listA = 1 + (L.size() > 1 && (is(L[1], "DISTINCT") || is(L[1], "UNIQUE") || is(L[1], "ALL")));
  if (from == L.size() || groupAt == L.size() || groupAt < from || listA >= from) return;
  bool any = false, nested = false;
  aggregateCalls(slice(L, listA, from), false, any, nested);
  if (!nested) return;
  std::vector<Node> outer = slice(L, 0, listA), inner{word("SELECT", L[0].t.pos)};
  size_t count = 0;
  std::vector<Item> items = splitItems(L, listA, from);
  for (size_t k = 0; k < items.size(); ++k) {
    bool hasAlias = false;
    std::string name;
    itemName(L, items[k], ctx.src ? *ctx.src : std::string(), name, hasAlias);
    size_t b = hasAlias ? items[k].b - 1 - (items[k].b >= items[k].a + 3 && is(L[items[k].b - 2], "AS") ? 1 : 0)
                        : items[k].b;
    std::vector<Node> item = slice(L, items[k].a, b);
    std::vector<std::pair<std::string, size_t>> refs;
    bool agg = false;
    columnRefs(item, 0, item.size(), refs, agg);
    if (!refs.empty()) {
      failWith(ctx, ora(937));
      return;
    }
    if (!liftInnerAggregates(item, inner, count, ctx)) return;
    if (k) outer.push_back(op(","));
    add(outer, std::move(item));
    if (!name.empty()) add(outer, {word("AS"), tok(Token::QIdent, quoteIdent(name))});
  }
  // one row: its order is no matter
  add(inner, slice(L, from, orderAt));
  outer.push_back(word("FROM"));
  outer.push_back(group(std::move(inner), L[from].t.pos));
  L = std::move(outer);
}

void rewriteGroupingSets(std::vector<Node>& L, Ctx& ctx) {
  for (Node& n : L)
    if (n.group) rewriteGroupingSets(n.kids, ctx);
  if (ctx.failed || L.empty() || !is(L[0], "SELECT")) return;
  size_t from = L.size(), groupAt = L.size();
  bool setOps = false, groupingCalls = false;
  for (size_t i = 1; i < L.size(); ++i) {
    if (is(L[i], "FROM") && from == L.size()) from = i;
    if (is(L[i], "GROUP") && i + 1 < L.size() && is(L[i + 1], "BY") && groupAt == L.size()) groupAt = i;
    if (is(L[i], "UNION") || is(L[i], "INTERSECT") || is(L[i], "MINUS") || is(L[i], "EXCEPT")) setOps = true;
    groupingCalls = groupingCalls || ((is(L[i], "GROUPING") || is(L[i], "GROUPING_ID")) && i + 1 < L.size() &&
                                      L[i + 1].group);
  }
  if (groupAt == L.size() || from > groupAt) return;
  size_t groupEnd = groupAt + 2;
  while (groupEnd < L.size() && !is(L[groupEnd], "HAVING") && !is(L[groupEnd], "ORDER") && !is(L[groupEnd], "UNION") &&
         !is(L[groupEnd], "INTERSECT") && !is(L[groupEnd], "MINUS") && !is(L[groupEnd], "EXCEPT"))
    ++groupEnd;
  Exprs items = splitExprs(L, groupAt + 2, groupEnd);
  bool constructs = false;
  for (const auto& it : items) constructs = constructs || isGroupingConstruct(it);
  if ((!constructs && (!groupingCalls || setOps))) return;
  if (setOps) {
    failWith(ctx, ora(3001, "unimplemented feature: ROLLUP, CUBE or GROUPING SETS in a UNION, INTERSECT or MINUS"));
    return;
  }
  std::vector<Exprs> sets{Exprs()};
  for (const auto& it : items) {
    std::vector<Exprs> itemSets, product;
    if (!setsOf(it, itemSets, ctx)) return;
    for (const Exprs& left : sets)
      for (const Exprs& right : itemSets) {
        Exprs both = left;
        for (const auto& e : right) both.push_back(e);
        product.push_back(std::move(both));
      }
    sets = std::move(product);
  }
  Exprs all;
  for (const Exprs& set : sets)
    for (const auto& e : set) {
      bool known = false;
      for (const auto& g : all) known = known || exprKey(g, 0, g.size()) == exprKey(e, 0, e.size());
      if (!known) all.push_back(e);
    }
  std::stable_sort(sets.begin(), sets.end(), [](const Exprs& x, const Exprs& y) { return x.size() > y.size(); });
  size_t having = groupEnd < L.size() && is(L[groupEnd], "HAVING") ? groupEnd : L.size();
  size_t order = L.size();
  for (size_t i = groupEnd; i + 1 < L.size(); ++i)
    if (is(L[i], "ORDER") && is(L[i + 1], "BY")) order = i;
  size_t havingEnd = std::min(order, L.size());
  size_t listA = 1;
  while (listA < from && (is(L[listA], "DISTINCT") || is(L[listA], "ALL") || is(L[listA], "UNIQUE"))) ++listA;

  // The select items: their expressions without an alias, and their names.
  struct SelectItem {
    size_t a, b;  // the expression
    std::vector<Node> alias;
    std::string name;
  };
  std::vector<SelectItem> list;
  for (const Item& it : splitItems(L, listA, from)) {
    SelectItem si{it.a, it.b, {}, {}};
    bool hasAlias = false;
    itemName(L, it, *ctx.src, si.name, hasAlias);
    if (hasAlias) {
      si.b = it.b - 1 - (it.b >= it.a + 3 && is(L[it.b - 2], "AS") ? 1 : 0);
      si.alias = slice(L, si.b, it.b);
    }
    list.push_back(std::move(si));
  }
  // ORDER BY terms: the term, its ASC/DESC/NULLS words, and the select item it is (0: none).
  struct Term {
    std::vector<Node> expr, suffix;
    size_t item = 0;
  };
  std::vector<Term> terms;
  bool hidden = false;
  if (order < L.size()) {
    for (const Item& it : splitItems(L, order + 2, L.size())) {
      size_t e = it.b;
      while (e > it.a + 1 && (is(L[e - 1], "ASC") || is(L[e - 1], "DESC") || is(L[e - 1], "NULLS") ||
                              is(L[e - 1], "FIRST") || is(L[e - 1], "LAST")))
        --e;
      Term t{slice(L, it.a, e), slice(L, e, it.b), 0};
      if (e == it.a + 1 && !L[it.a].group && L[it.a].t.type == Token::Num) {
        t.item = static_cast<size_t>(std::atoll(L[it.a].t.text.c_str()));
      } else {
        std::string key = exprKey(L, it.a, e);
        std::string single = e == it.a + 1 && isIdent(L[it.a]) ? identText(L[it.a]) : std::string();
        for (size_t k = 0; k < list.size() && !t.item; ++k)
          if (exprKey(L, list[k].a, list[k].b) == key ||
              (!single.empty() && !list[k].alias.empty() && identText(list[k].alias.back()) == single))
            t.item = k + 1;
      }
      hidden = hidden || t.item == 0 || t.item > list.size();
      terms.push_back(std::move(t));
    }
  }

  std::vector<Node> out;
  for (size_t s = 0; s < sets.size(); ++s) {
    GroupingSet set(sets[s], all);
    if (s) add(out, {word("UNION"), word("ALL")});
    out.push_back(L[0]);
    add(out, slice(L, 1, listA));
    for (size_t k = 0; k < list.size(); ++k) {
      if (k) out.push_back(op(","));
      if (k == 0 && sets[s].empty()) {
        // the grand total is one row, whether the items aggregate or not
        std::vector<Node> count = made("COUNT(*) ,");
        add(count, set.apply(L, list[k].a, list[k].b));
        out.push_back(word("ORA_LAST"));
        out.push_back(group(std::move(count)));
      } else {
        add(out, set.apply(L, list[k].a, list[k].b));
      }
      std::string alias = hidden ? "ORA$C" + std::to_string(k + 1) : list[k].name;
      if (!hidden && !list[k].alias.empty()) add(out, list[k].alias);
      else if (!alias.empty()) add(out, {word("AS"), tok(Token::QIdent, quoteIdent(alias))});
    }
    for (size_t t = 0; hidden && t < terms.size(); ++t) {
      if (terms[t].item) continue;
      out.push_back(op(","));
      add(out, set.apply(terms[t].expr, 0, terms[t].expr.size()));
      add(out, {word("AS"), tok(Token::QIdent, "\"ORA$H" + std::to_string(t + 1) + "\"")});
    }
    add(out, slice(L, from, groupAt));
    if (!sets[s].empty()) {
      add(out, {word("GROUP", L[groupAt].t.pos), word("BY")});
      for (size_t e = 0; e < sets[s].size(); ++e) {
        if (e) out.push_back(op(","));
        add(out, sets[s][e]);
      }
    }
    if (having < L.size()) {
      out.push_back(L[having]);
      add(out, set.apply(L, having + 1, havingEnd));
    }
  }
  if (hidden) {
    // A query around the union names the items and sorts by the hidden columns.
    std::vector<Node> outer{word("SELECT", L[0].t.pos)};
    for (size_t k = 0; k < list.size(); ++k) {
      if (k) outer.push_back(op(","));
      std::string name = !list[k].alias.empty() ? identText(list[k].alias.back()) : list[k].name;
      outer.push_back(tok(Token::QIdent, "\"ORA$C" + std::to_string(k + 1) + "\""));
      if (!name.empty()) add(outer, {word("AS"), tok(Token::QIdent, quoteIdent(name))});
    }
    outer.push_back(word("FROM"));
    outer.push_back(group(std::move(out)));
    out = std::move(outer);
  }
  if (!terms.empty()) {
    add(out, {word("ORDER"), word("BY")});
    for (size_t t = 0; t < terms.size(); ++t) {
      if (t) out.push_back(op(","));
      if (!hidden) out.push_back(num(static_cast<int64_t>(terms[t].item)));
      else if (terms[t].item)
        out.push_back(tok(Token::QIdent, "\"ORA$C" + std::to_string(terms[t].item) + "\""));
      else
        out.push_back(tok(Token::QIdent, "\"ORA$H" + std::to_string(t + 1) + "\""));
      add(out, terms[t].suffix);
    }
  }
  L = std::move(out);
}

}  // namespace

// EXTRACT(YEAR FROM d) becomes ORA_EXTRACT('YEAR', d), an ordinary call, at every level;
// TO_DATE('text') reads the literal by the session's format alone.
void rewriteExtract(std::vector<Node>& L) {
  for (size_t i = 0; i < L.size(); ++i) {
    if (L[i].group) rewriteExtract(L[i].kids);
    if (is(L[i], "TO_DATE") && i + 1 < L.size() && L[i + 1].group && L[i + 1].kids.size() == 1 &&
        !L[i + 1].kids[0].group && L[i + 1].kids[0].t.type == Token::Str)
      L[i].t.text = "ORA_LITDATE";
    if (is(L[i], "EXTRACT") && i + 1 < L.size() && L[i + 1].group && L[i + 1].kids.size() > 2 &&
        L[i + 1].kids[0].t.type == Token::Word && is(L[i + 1].kids[1], "FROM")) {
      std::vector<Node>& kids = L[i + 1].kids;
      L[i].t.text = "ORA_EXTRACT";
      Node field = strLit(upper(kids[0].t.text), kids[0].t.pos);
      kids.erase(kids.begin(), kids.begin() + 2);
      // A TIMESTAMP has hours, minutes and seconds to extract; a DATE has not (ORA-30076).
      bool stamp = kids.size() == 1 && (is(kids[0], "SYSTIMESTAMP") || is(kids[0], "LOCALTIMESTAMP") ||
                                        is(kids[0], "CURRENT_TIMESTAMP"));
      stamp = stamp || (kids.size() == 2 && is(kids[0], "TIMESTAMP") && kids[1].t.type == Token::Str);
      if (kids.size() == 2 && is(kids[0], "CAST") && kids[1].group) {
        const std::vector<Node>& c = kids[1].kids;
        for (size_t k = 0; k + 1 < c.size(); ++k) stamp = stamp || (is(c[k], "AS") && is(c[k + 1], "TIMESTAMP"));
      }
      kids.insert(kids.begin(), {field, op(",")});
      if (stamp) add(kids, {op(","), strLit("T")});
      rewriteExtract(kids);
    }
  }
}

// The keys of ORDER BY key [ASC|DESC] [NULLS FIRST|LAST], ... in order[from, end): each key
// moved to keys after a comma, its direction added to directions as A or D and F or L.
void orderKeys(std::vector<Node>& order, size_t from, std::string& directions, std::vector<Node>& keys) {
  for (const Item& it : splitItems(order, from, order.size())) {
    size_t b = it.b;
    bool desc = false, nullsFirst = false, nullsGiven = false;
    while (b > it.a + 1) {
      if (is(order[b - 1], "ASC") || is(order[b - 1], "DESC")) desc = is(order[--b], "DESC");
      else if (b > it.a + 2 && is(order[b - 2], "NULLS") && (is(order[b - 1], "FIRST") || is(order[b - 1], "LAST"))) {
        nullsFirst = is(order[b - 1], "FIRST");
        nullsGiven = true;
        b -= 2;
      } else {
        break;
      }
    }
    directions += desc ? 'D' : 'A';
    directions += (nullsGiven ? nullsFirst : desc) ? 'F' : 'L';
    keys.push_back(op(","));
    moveRange(order, it.a, b, keys);
  }
}

// Literals and forms of the server's that read as calls: TIMESTAMP 'text' becomes
// ORA_TIMESTAMP('text'); INTERVAL 'text' unit [(p)] [TO unit [(p)]] ORA_INTERVAL('text',
// 'unit', 'unit'), an interval's text that date arithmetic knows; TRIM([LEADING | TRAILING |
// BOTH] [c] FROM s) LTRIM, RTRIM or ORA_TRIM(s, c).
// HAVING may come before GROUP BY on the server: it goes after it, where every step looks for it.
void havingAfterGroupBy(std::vector<Node>& L) {
  for (Node& n : L)
    if (n.group) havingAfterGroupBy(n.kids);
  auto ends = [&](size_t i) {
    return is(L[i], "ORDER") || is(L[i], "UNION") || is(L[i], "INTERSECT") || is(L[i], "MINUS") ||
           is(L[i], "EXCEPT") || is(L[i], "OFFSET") || is(L[i], "FETCH") || is(L[i], "FOR") || is(L[i], "HAVING") ||
           is(L[i], "CONNECT") || is(L[i], "START") || is(L[i], "SELECT") || is(L[i], "MODEL");
  };
  for (size_t h = 0; h < L.size(); ++h) {
    if (!is(L[h], "HAVING")) continue;
    size_t g = h + 1;
    while (g < L.size() && !(is(L[g], "GROUP") && g + 1 < L.size() && is(L[g + 1], "BY")) && !ends(g)) ++g;
    if (g >= L.size() || !is(L[g], "GROUP")) continue;
    size_t e = g + 2;
    while (e < L.size() && !ends(e)) ++e;
    // [h, g) is the HAVING clause, [g, e) the GROUP BY clause: swapped
    std::rotate(L.begin() + static_cast<long>(h), L.begin() + static_cast<long>(g), L.begin() + static_cast<long>(e));
    h = e - 1;
  }
}

void rewriteLiterals(std::vector<Node>& L) {
  static const char* const kUnits[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
  auto unitAt = [&](size_t i) {
    if (i >= L.size()) return false;
    for (const char* u : kUnits)
      if (is(L[i], u)) return true;
    return false;
  };
  for (size_t i = 0; i < L.size(); ++i) {
    if (L[i].group) rewriteLiterals(L[i].kids);
    bool str = i + 1 < L.size() && !L[i + 1].group && L[i + 1].t.type == Token::Str;
    if (is(L[i], "TIMESTAMP") && str) {
      L[i].t.text = "ORA_TIMESTAMP";
      size_t last = L[i + 1].t.pos + L[i + 1].t.text.size() - 1;  // the item is named up to here
      L[i + 1] = group({L[i + 1]}, L[i + 1].t.pos);
      L[i + 1].closePos = last;
      continue;
    }
    if (is(L[i], "INTERVAL") && str && unitAt(i + 2)) {
      size_t pos = L[i].t.pos;
      std::string from = upper(L[i + 2].t.text), to = from;
      size_t e = i + 3;
      if (e < L.size() && L[e].group) ++e;  // precision
      if (e + 1 < L.size() && is(L[e], "TO") && unitAt(e + 1)) {
        to = upper(L[e + 1].t.text);
        e += 2;
        if (e < L.size() && L[e].group) ++e;
      }
      std::vector<Node> call;
      appendCall(call, "ORA_INTERVAL", {{L[i + 1]}, {strLit(from, pos)}, {strLit(to, pos)}}, pos);
      const Node& last = L[e - 1];  // the item is named up to here
      call.back().closePos = last.group ? last.closePos : last.t.pos + last.t.text.size() - 1;
      L.erase(L.begin() + static_cast<long>(i), L.begin() + static_cast<long>(e));
      L.insert(L.begin() + static_cast<long>(i), std::make_move_iterator(call.begin()),
               std::make_move_iterator(call.end()));
      ++i;
      continue;
    }
    if (is(L[i], "TRIM") && i + 1 < L.size() && L[i + 1].group) {
      std::vector<Node>& k = L[i + 1].kids;
      size_t from = 0;
      while (from < k.size() && !is(k[from], "FROM")) ++from;
      if (from == k.size()) continue;
      size_t a = 0;
      const char* fn = "ORA_TRIM";
      if (a < from && (is(k[a], "LEADING") || is(k[a], "TRAILING") || is(k[a], "BOTH"))) {
        fn = is(k[a], "LEADING") ? "LTRIM" : is(k[a], "TRAILING") ? "RTRIM" : "ORA_TRIM";
        ++a;
      }
      std::vector<Node> c = a < from ? slice(k, a, from) : std::vector<Node>{strLit(" ", k[from].t.pos)};
      std::vector<Node> args = slice(k, from + 1, k.size());
      std::vector<Node> kids = std::move(args);
      kids.push_back(op(","));
      appendCall(kids, "ORA_TRIMCHAR", {std::move(c)}, k[from].t.pos);
      L[i].t.text = fn;
      size_t closePos = L[i + 1].closePos;
      L[i + 1] = group(std::move(kids), L[i + 1].t.pos);
      L[i + 1].closePos = closePos;
    }
  }
}

// Whether an OVER clause follows at L[i] and orders its rows (fails the statement then: the
// function takes a partition, never an order).
bool overOrders(std::vector<Node>& L, size_t i, Ctx& ctx) {
  if (!(i + 1 < L.size() && is(L[i], "OVER") && L[i + 1].group)) return false;
  for (const Node& n : L[i + 1].kids)
    if (is(n, "ORDER")) {
      failWith(ctx, ora(30487, "ORDER BY not allowed here"));
      return true;
    }
  return false;
}

bool constantNodes(const std::vector<Node>& L) {
  for (const Node& n : L)
    if (n.group ? !constantNodes(n.kids) : n.t.type == Token::Word && !is(n, "NULL")) return false;
  return true;
}

// MEDIAN(x) and PERCENTILE_CONT|DISC(p) WITHIN GROUP (ORDER BY key [ASC|DESC] [NULLS ...])
// become ORA_PERCENTILE('C' or 'D', p, 'keys', key): MEDIAN is PERCENTILE_CONT(0.5). An OVER
// clause after them stays; it may only partition. False where L[i] is none of them.
bool rewritePercentile(std::vector<Node>& L, size_t i, Ctx& ctx) {
  if (L[i].group || i + 1 >= L.size() || !L[i + 1].group) return false;
  bool median = is(L[i], "MEDIAN"), cont = median || is(L[i], "PERCENTILE_CONT");
  if (!cont && !is(L[i], "PERCENTILE_DISC")) return false;
  if (median && i + 2 < L.size() && is(L[i + 2], "KEEP")) return false;  // refused by name as KEEP's
  size_t pos = L[i].t.pos, end = i + 2, closePos = L[i + 1].closePos;
  std::vector<Item> args = splitItems(L[i + 1].kids, 0, L[i + 1].kids.size());
  if (args.size() != 1 || args[0].a == args[0].b) {
    failWith(ctx, ora(909, "invalid number of arguments"));
    return true;
  }
  std::string directions = "AL";
  std::vector<Node> p{tok(Token::Num, "0.5", pos)}, keys{op(",")};
  if (median) {
    add(keys, std::move(L[i + 1].kids));
  } else {
    if (!(end + 2 < L.size() && is(L[end], "WITHIN") && is(L[end + 1], "GROUP") && L[end + 2].group)) {
      failWith(ctx, ora(2000, "missing WITHIN keyword"));
      return true;
    }
    std::vector<Node>& order = L[end + 2].kids;
    if (!(order.size() > 2 && is(order[0], "ORDER") && is(order[1], "BY"))) {
      failWith(ctx, ora(30491, "missing ORDER BY clause"));
      return true;
    }
    directions.clear();
    keys.clear();
    orderKeys(order, 2, directions, keys);
    if (directions.size() != 2) {
      failWith(ctx, ora(907, "missing right parenthesis"));
      return true;
    }
    p = std::move(L[i + 1].kids);
    if (!constantNodes(p)) {
      failWith(ctx, ora(30496, "Argument should be a constant."));
      return true;
    }
    closePos = L[end + 2].closePos;
    end += 3;
  }
  if (overOrders(L, end, ctx)) return true;
  std::vector<Node> kids{strLit(cont ? "C" : "D", pos), op(",")};
  add(kids, std::move(p));
  add(kids, {op(","), strLit(directions, pos)});
  add(kids, std::move(keys));
  L[i].t.text = "ORA_PERCENTILE";
  L[i + 1] = group(std::move(kids), L[i + 1].t.pos);
  L[i + 1].closePos = closePos;
  L.erase(L.begin() + static_cast<long>(i) + 2, L.begin() + static_cast<long>(end));
  return true;
}

// The hypothetical RANK, DENSE_RANK, PERCENT_RANK and CUME_DIST(v, ...) WITHIN GROUP (ORDER BY
// key, ...) become the aggregate ORA_HYPO_fn('keys', v, ..., key, ...): the rank the row of
// values would take among the group's rows. Any other function before WITHIN GROUP is refused.
void rewriteHypothetical(std::vector<Node>& L, size_t i, Ctx& ctx) {
  std::string fn = upper(L[i].t.text);
  bool known = fn == "RANK" || fn == "DENSE_RANK" || fn == "PERCENT_RANK" || fn == "CUME_DIST";
  bool over = i + 5 < L.size() && is(L[i + 5], "OVER");
  if (!known || over || i + 4 >= L.size() || !L[i + 4].group) {
    failWith(ctx, ora(3001, "unimplemented feature: " + fn + " ... WITHIN GROUP" + (over ? " ... OVER" : "")));
    return;
  }
  std::vector<Node>& order = L[i + 4].kids;
  if (!(order.size() > 2 && is(order[0], "ORDER") && is(order[1], "BY"))) {
    failWith(ctx, ora(30491, "missing ORDER BY clause"));
    return;
  }
  std::string directions;
  std::vector<Node> keys;
  orderKeys(order, 2, directions, keys);
  std::vector<Item> values = splitItems(L[i + 1].kids, 0, L[i + 1].kids.size());
  if (values.size() != directions.size() / 2) {
    failWith(ctx, ora(909, "invalid number of arguments"));
    return;
  }
  size_t pos = L[i].t.pos, closePos = L[i + 4].closePos;
  std::vector<Node> kids{strLit(directions, pos), op(",")};
  add(kids, std::move(L[i + 1].kids));
  add(kids, std::move(keys));
  L[i].t.text = "ORA_HYPO_" + fn;
  L[i + 1] = group(std::move(kids), L[i + 1].t.pos);
  L[i + 1].closePos = closePos;
  L.erase(L.begin() + static_cast<long>(i) + 2, L.begin() + static_cast<long>(i) + 5);
}

// Where a null treatment (RESPECT NULLS, IGNORE NULLS) stands at L[k]: true, and whether it
// ignores them.
bool nullTreatment(const std::vector<Node>& L, size_t k, bool& ignore) {
  if (!(k + 1 < L.size() && (is(L[k], "IGNORE") || is(L[k], "RESPECT")) && is(L[k + 1], "NULLS"))) return false;
  ignore = is(L[k], "IGNORE");
  return true;
}

// FIRST_VALUE, LAST_VALUE and NTH_VALUE(x[, n]) with IGNORE NULLS (inside the parentheses or
// after them) or FROM LAST become ORA_NTH(x, n, 'F' or 'L', 0 or 1) over the same window: the
// nth value of the frame from its first or last row, NULLs skipped or not. LAG and LEAD (x [, n
// [, default]]) IGNORE NULLS become NVL(ORA_NTH(x, n, 'L' or 'F', 1) over the rows before (after)
// the row, default). RESPECT NULLS and FROM FIRST, the defaults, go. False where L[i] is none.
bool rewriteNullTreatment(std::vector<Node>& L, size_t i, Ctx& ctx) {
  if (L[i].group || i + 1 >= L.size() || !L[i + 1].group) return false;
  bool lag = is(L[i], "LAG"), lead = is(L[i], "LEAD"), nth = is(L[i], "NTH_VALUE");
  bool last = is(L[i], "LAST_VALUE");
  if (!lag && !lead && !nth && !last && !is(L[i], "FIRST_VALUE")) return false;
  std::vector<Node>& inner = L[i + 1].kids;
  bool ignore = false, given = false, fromLast = false;
  for (size_t k = 0; k < inner.size(); ++k)
    if (nullTreatment(inner, k, ignore)) {
      inner.erase(inner.begin() + static_cast<long>(k), inner.begin() + static_cast<long>(k) + 2);
      given = true;
      break;
    }
  size_t j = i + 2;
  if (nth && j + 1 < L.size() && is(L[j], "FROM") && (is(L[j + 1], "FIRST") || is(L[j + 1], "LAST"))) {
    fromLast = is(L[j + 1], "LAST");
    j += 2;
  }
  if (nullTreatment(L, j, ignore)) {
    given = true;
    j += 2;
  }
  if (j == i + 2 && !given) return false;
  L.erase(L.begin() + static_cast<long>(i) + 2, L.begin() + static_cast<long>(j));
  if (!ignore && !fromLast) return true;
  if (!(i + 3 < L.size() && is(L[i + 2], "OVER") && L[i + 3].group)) {
    failWith(ctx, ora(30484, "missing window specification for this function"));
    return true;
  }
  size_t pos = L[i].t.pos;
  std::vector<Item> args = splitItems(inner, 0, inner.size());
  if (args.empty() || args.size() > (lag || lead ? 3u : nth ? 2u : 1u) || (nth && args.size() < 2)) {
    failWith(ctx, ora(909, "invalid number of arguments"));
    return true;
  }
  std::vector<Node> value = slice(inner, args[0].a, args[0].b);
  std::vector<Node> n = args.size() > 1 ? slice(inner, args[1].a, args[1].b) : std::vector<Node>{num(1, pos)};
  bool back = last || fromLast || lag;
  std::vector<Node> call;
  appendCall(call, "ORA_NTH", {std::move(value), std::move(n), {strLit(back ? "L" : "F", pos)},
                               {num(ignore ? 1 : 0, pos)}}, pos);
  Node over = L[i + 3];
  if (lag || lead) add(over.kids, made(lag ? "ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING"
                                           : "ROWS BETWEEN 1 FOLLOWING AND UNBOUNDED FOLLOWING"));
  add(call, {word("OVER", pos), std::move(over)});
  size_t closePos = L[i + 3].closePos;
  if (args.size() == 3) {
    call.push_back(op(","));
    add(call, slice(inner, args[2].a, args[2].b));
    L[i] = word("NVL", pos);
    L[i + 1] = group(std::move(call), L[i + 1].t.pos);
    L[i + 1].closePos = closePos;
    L.erase(L.begin() + static_cast<long>(i) + 2, L.begin() + static_cast<long>(i) + 4);
    return true;
  }
  L[i] = group(std::move(call), pos);
  L[i].closePos = closePos;
  L.erase(L.begin() + static_cast<long>(i) + 1, L.begin() + static_cast<long>(i) + 4);
  return true;
}

// LISTAGG([DISTINCT] value [, delimiter] [ON OVERFLOW ERROR]) WITHIN GROUP (ORDER BY key
// [ASC|DESC] [NULLS FIRST|LAST], ...) becomes ORA_LISTAGG(value, delimiter, 'keys', key, ...),
// an aggregate (and window function) that sorts the values by the keys; 'keys' holds A or D and
// F or L for each key, after a U for DISTINCT. An OVER clause after it stays.
// AGG(value) KEEP (DENSE_RANK FIRST|LAST ORDER BY key, ...) becomes
// ORA_KEEP('AGG', 'F' or 'L', 'keys', value, key, ...) in the same way: the aggregate of the
// values of the rows that rank first (or last) by the keys.
// RATIO_TO_REPORT(x) OVER (...) is x divided by SUM(x) OVER (...), NULL where that is 0.
void rewriteListagg(std::vector<Node>& L, Ctx& ctx) {
  for (size_t i = 0; i < L.size(); ++i) {
    if (L[i].group) rewriteListagg(L[i].kids, ctx);
    if (ctx.failed) return;
    if (rewritePercentile(L, i, ctx) || rewriteNullTreatment(L, i, ctx)) {
      if (ctx.failed) return;
      --i;  // the call as rewritten, its arguments too
      continue;
    }
    if (i + 2 < L.size() && L[i + 1].group && is(L[i + 2], "OVER") && !L[i + 1].kids.empty() &&
        is(L[i + 1].kids[0], "DISTINCT") && L[i].t.type == Token::Word && !L[i].group) {
      // the smallest or largest of the distinct values is that of all of them
      if (!is(L[i], "MIN") && !is(L[i], "MAX")) {
        failWith(ctx, ora(3001, "unimplemented feature: DISTINCT in analytic function " + upper(L[i].t.text)));
        return;
      }
      L[i + 1].kids.erase(L[i + 1].kids.begin());
    }
    if (is(L[i], "RATIO_TO_REPORT") && i + 1 < L.size() && L[i + 1].group) {
      if (!(i + 3 < L.size() && is(L[i + 2], "OVER") && L[i + 3].group)) {
        failWith(ctx, ora(30484, "missing window specification for this function"));
        return;
      }
      for (const Node& n : L[i + 3].kids)
        if (is(n, "ORDER")) {
          failWith(ctx, ora(30487, "ORDER BY not allowed here"));
          return;
        }
      size_t pos = L[i].t.pos;
      std::vector<Node> sum{word("SUM", pos), L[i + 1], word("OVER", pos), L[i + 3]};
      std::vector<Node> kids{group(L[i + 1].kids, pos), op("/", pos)};
      appendCall(kids, "NULLIF", {sum, {num(0, pos)}}, pos);
      L[i] = group(std::move(kids), pos);
      L[i].closePos = L[i + 3].closePos;
      L.erase(L.begin() + static_cast<long>(i) + 1, L.begin() + static_cast<long>(i) + 4);
      continue;
    }
    if (i + 3 < L.size() && L[i + 1].group && is(L[i + 2], "KEEP") && L[i + 3].group && !L[i].group &&
        L[i].t.type == Token::Word) {
      std::string fn = upper(L[i].t.text);
      std::vector<Node>& keep = L[i + 3].kids;
      bool known = fn == "MIN" || fn == "MAX" || fn == "SUM" || fn == "AVG" || fn == "COUNT" ||
                   fn == "STDDEV" || fn == "VARIANCE";
      if (!known) {
        failWith(ctx, ora(3001, "unimplemented feature: KEEP with " + fn));
        return;
      }
      if (!(keep.size() > 4 && is(keep[0], "DENSE_RANK") && (is(keep[1], "FIRST") || is(keep[1], "LAST")) &&
            is(keep[2], "ORDER") && is(keep[3], "BY"))) {
        failWith(ctx, ora(905, "missing keyword"));
        return;
      }
      std::vector<Node>& args = L[i + 1].kids;
      if (args.size() == 1 && isOp(args[0], "*")) args = {num(1)};  // COUNT(*)
      if (!args.empty() && (is(args[0], "DISTINCT") || is(args[0], "ALL"))) {
        failWith(ctx, ora(3001, "unimplemented feature: DISTINCT with KEEP"));
        return;
      }
      std::string directions;
      std::vector<Node> keys;
      bool last = is(keep[1], "LAST");
      orderKeys(keep, 4, directions, keys);
      size_t pos = L[i].t.pos;
      std::vector<Node> kids{strLit(fn, pos), op(","), strLit(last ? "L" : "F", pos), op(","),
                             strLit(directions, pos), op(",")};
      add(kids, std::move(args));
      add(kids, std::move(keys));
      Node call = group(std::move(kids), L[i + 1].t.pos);
      call.closePos = L[i + 3].closePos;
      L[i].t.text = "ORA_KEEP";
      L[i + 1] = std::move(call);
      L.erase(L.begin() + static_cast<long>(i) + 2, L.begin() + static_cast<long>(i) + 4);
      continue;
    }
    if (i + 3 < L.size() && L[i + 1].group && is(L[i + 2], "WITHIN") && is(L[i + 3], "GROUP") &&
        !is(L[i], "LISTAGG") && L[i].t.type == Token::Word) {
      rewriteHypothetical(L, i, ctx);
      if (ctx.failed) return;
      continue;
    }
    if (!is(L[i], "LISTAGG") || i + 1 >= L.size() || !L[i + 1].group) continue;
    std::vector<Node>& inner = L[i + 1].kids;
    for (size_t k = 0; k + 2 < inner.size(); ++k) {
      if (!is(inner[k], "ON") || !is(inner[k + 1], "OVERFLOW")) continue;
      if (!is(inner[k + 2], "ERROR")) {  // the default is ORA-01489, as without the clause
        failWith(ctx, ora(3001, "unimplemented feature: LISTAGG ... ON OVERFLOW TRUNCATE"));
        return;
      }
      inner.erase(inner.begin() + static_cast<long>(k), inner.begin() + static_cast<long>(k) + 3);
      break;
    }
    bool distinct = !inner.empty() && is(inner[0], "DISTINCT");
    if (distinct || (!inner.empty() && is(inner[0], "ALL"))) inner.erase(inner.begin());
    std::vector<Item> args = splitItems(L[i + 1].kids, 0, L[i + 1].kids.size());
    if (args.empty() || args.size() > 2 || args[0].b == args[0].a) continue;
    std::vector<Node> kids = std::move(L[i + 1].kids);
    size_t closePos = L[i + 1].closePos;
    if (args.size() == 1) add(kids, {op(","), word("NULL")});
    std::string directions = distinct ? "U" : "";
    std::vector<Node> keys;
    size_t end = i + 2;
    if (end + 2 < L.size() + 0 && is(L[end], "WITHIN") && is(L[end + 1], "GROUP") && L[end + 2].group) {
      std::vector<Node>& order = L[end + 2].kids;
      closePos = L[end + 2].closePos;
      if (order.size() > 2 && is(order[0], "ORDER") && is(order[1], "BY")) orderKeys(order, 2, directions, keys);
      end += 3;
    }
    add(kids, {op(","), strLit(directions, L[i].t.pos)});
    add(kids, std::move(keys));
    Node args2 = group(std::move(kids), L[i + 1].t.pos);
    args2.closePos = closePos;
    L[i].t.text = "ORA_LISTAGG";
    L[i + 1] = std::move(args2);
    L.erase(L.begin() + static_cast<long>(i) + 2, L.begin() + static_cast<long>(end));
  }
}

// A sub-query used as a value gives one row or fails with ORA-01427: its one item
// becomes ORA_SINGLE(item), an aggregate that refuses a second row. Sub-queries that
// cannot give more than one row (aggregates) or whose rows are counted (ROWNUM) stay.
void singleRow(std::vector<Node>& K) {
  size_t a = 1;
  bool distinct = a < K.size() && (is(K[a], "DISTINCT") || is(K[a], "UNIQUE"));
  if (distinct) ++a;
  size_t from = a;
  while (from < K.size() && !is(K[from], "FROM")) {
    if (isOp(K[from], ",") || isAggregateCall(K, from)) return;
    ++from;
  }
  if (from >= K.size() || from == a || isOp(K[from - 1], "*")) return;
  for (const Node& n : K)
    if (is(n, "GROUP") || is(n, "ROWNUM") || is(n, "UNION") || is(n, "INTERSECT") || is(n, "MINUS") ||
        is(n, "CONNECT") || is(n, "HAVING"))
      return;
  bool hasAlias = false;
  std::string name;
  itemName(K, Item{a, from}, std::string(), name, hasAlias);
  size_t b = hasAlias ? from - 1 - (from >= a + 3 && is(K[from - 2], "AS") ? 1 : 0) : from;
  // The item is named and counted in a query of its own: an aggregate over the outer query's
  // columns alone would be the outer query's to the engine (select (select t.m + 1 from dual) from t).
  size_t pos = K[a].t.pos;
  std::vector<Node> outer{K[0]};
  std::vector<Node> inner(std::make_move_iterator(K.begin()), std::make_move_iterator(K.begin() + static_cast<long>(b)));
  add(inner, {word("AS", pos), tok(Token::QIdent, "\"ORA$V\"", pos)});
  for (size_t i = from; i < K.size(); ++i) inner.push_back(std::move(K[i]));
  appendCall(outer, "ORA_SINGLE", {{tok(Token::QIdent, "\"ORA$V\"", pos)}}, pos);
  outer.push_back(word("FROM", pos));
  outer.push_back(group(std::move(inner), pos));
  K = std::move(outer);
}

bool isComparison(const Node& n) {
  return isOp(n, "=") || isOp(n, "<>") || isOp(n, "!=") || isOp(n, "^=") || isOp(n, "<") || isOp(n, ">") ||
         isOp(n, "<=") || isOp(n, ">=");
}

// A sub-query of more than one item compared with one value: the server finds too many values
// where the engine would call it a misused row value.
bool comparedWithTooMany(const std::vector<Node>& L, size_t i, Ctx& ctx) {
  const std::vector<Node>& k = L[i].kids;
  auto manyItems = [](const std::vector<Node>& q) {
    for (size_t j = 1; j < q.size() && !is(q[j], "FROM"); ++j)
      if (isOp(q[j], ",")) return true;
    return false;
  };
  auto rowValue = [&](size_t j) {
    if (j >= L.size() || !L[j].group) return false;
    const auto& r = L[j].kids;
    if (!r.empty() && (is(r[0], "SELECT") || is(r[0], "WITH"))) return manyItems(r);
    for (const Node& x : r)
      if (isOp(x, ",")) return true;
    return false;
  };
  if (!manyItems(k)) return false;
  bool left = i >= 1 && isComparison(L[i - 1]), right = i + 1 < L.size() && isComparison(L[i + 1]);
  if ((left && (i < 2 || rowValue(i - 2))) || (right && rowValue(i + 2)) || (!left && !right)) return false;
  OraError e = ora(913);
  e.offset = static_cast<int>(L[i].t.pos);
  failWith(ctx, e);
  return true;
}

void wrapScalarSubqueries(std::vector<Node>& L, bool argList, Ctx& ctx) {
  bool inList = false;  // between SELECT and FROM of this level
  for (size_t i = 0; i < L.size(); ++i) {
    Node& n = L[i];
    if (is(n, "SELECT")) inList = true;
    else if (is(n, "FROM")) inList = false;
    if (!n.group) continue;
    const Node* prev = i ? &L[i - 1] : nullptr;
    if (!n.kids.empty() && is(n.kids[0], "SELECT") && comparedWithTooMany(L, i, ctx)) return;
    if (!n.kids.empty() && is(n.kids[0], "SELECT")) {
      bool value = false;
      if (!prev) value = argList;
      else if (isOp(*prev, ",")) value = argList || inList;
      else if (!prev->group && prev->t.type == Token::Op)
        value = isOp(*prev, "=") || isOp(*prev, "<>") || isOp(*prev, "!=") || isOp(*prev, "^=") ||
                isOp(*prev, "<") || isOp(*prev, ">") || isOp(*prev, "<=") || isOp(*prev, ">=") ||
                isOp(*prev, "+") || isOp(*prev, "-") || isOp(*prev, "*") || isOp(*prev, "/") || isOp(*prev, "||");
      else
        value = is(*prev, "SELECT") || is(*prev, "THEN") || is(*prev, "ELSE") || is(*prev, "WHEN");
      if (value) singleRow(n.kids);
    }
    bool call = prev && isIdent(*prev) && !is(*prev, "ANY") && !is(*prev, "SOME");
    wrapScalarSubqueries(n.kids, call, ctx);
    if (ctx.failed) return;
  }
}

// ---- Hierarchical queries -----------------------------------------------------------------------

// A condition or value of the table's rows read inside the recursive step: PRIOR col is the
// parent's (the row found so far, parent), every other column the child's, LEVEL the child's level.
void qualifyForStep(std::vector<Node>& L, const std::string& alias, const std::string& parent = "ORA$H") {
  std::vector<Node> out;
  for (size_t i = 0; i < L.size(); ++i) {
    Node& n = L[i];
    if (n.group) {
      if (!(!n.kids.empty() && is(n.kids[0], "SELECT"))) qualifyForStep(n.kids, alias, parent);
      out.push_back(std::move(n));
      continue;
    }
    bool afterDot = !out.empty() && isOp(out.back(), ".");
    if (is(n, "PRIOR")) {
      size_t j = i + 1;
      if (j + 2 < L.size() + 0 && isIdent(L[j]) && j + 1 < L.size() && isOp(L[j + 1], ".")) j += 2;  // alias.col
      if (j < L.size() && isIdent(L[j])) {
        add(out, made(parent + " ."));
        out.push_back(std::move(L[j]));
        i = j;
        continue;
      }
    }
    if (is(n, "LEVEL") && !afterDot) {
      add(out, made("(" + parent + ".\"ORA$LEVEL\" + 1)"));
      continue;
    }
    bool call = i + 1 < L.size() && L[i + 1].group;
    bool qualified = i + 1 < L.size() && isOp(L[i + 1], ".");
    if (isIdent(n) && !afterDot && !call && !qualified && !isPseudoWord(n)) add(out, made(quoteIdent(alias) + " ."));
    out.push_back(std::move(n));
  }
  L = std::move(out);
}

// START WITH ... CONNECT BY PRIOR ... over one table becomes a recursive WITH that SQLite walks
// depth first: its queue is ordered by LEVEL, deepest first, then by a key of the row among its
// siblings (ORDER SIBLINGS BY's values, else the order rows are met), so that rows come out as
// the server returns them, parents before their children, each row carrying only its own key.
// Each row carries its LEVEL, its paths for SYS_CONNECT_BY_PATH and its root's values for
// CONNECT_BY_ROOT; CONNECT_BY_ISLEAF asks whether the row has a child. With PRIOR a row met
// again on its own path is ORA-01436.
void rewriteHierarchy(std::vector<Node>& L, Ctx& ctx) {
  for (Node& n : L)
    if (n.group) rewriteHierarchy(n.kids, ctx);
  if (L.empty() || !is(L[0], "SELECT")) return;
  auto at = [&](const char* a, const char* b, size_t from) {
    for (size_t i = from; i + 1 < L.size(); ++i)
      if (is(L[i], a) && is(L[i + 1], b)) return i;
    return L.size();
  };
  size_t connect = at("CONNECT", "BY", 0);
  if (connect == L.size()) return;
  size_t from = find(L, "FROM");
  for (size_t i = 0; i < L.size(); ++i)
    if (is(L[i], "UNION") || is(L[i], "INTERSECT") || is(L[i], "MINUS")) return;  // left to refuse
  if (from >= connect) return;
  // The clauses after FROM, in any order the server allows.
  auto rowLimitAt = [&](size_t i) {
    return is(L[i], "OFFSET") || (is(L[i], "FETCH") && i + 1 < L.size() && (is(L[i + 1], "FIRST") || is(L[i + 1], "NEXT")));
  };
  auto clauseEnd = [&](size_t i) {
    while (i < L.size() && !is(L[i], "WHERE") && !is(L[i], "GROUP") && !is(L[i], "ORDER") &&
           !(is(L[i], "START") && i + 1 < L.size() && is(L[i + 1], "WITH")) &&
           !(is(L[i], "CONNECT") && i + 1 < L.size() && is(L[i + 1], "BY")) && !rowLimitAt(i))
      ++i;
    return i;
  };
  size_t tableEnd = clauseEnd(from + 1);
  std::vector<Node> table = slice(L, from + 1, tableEnd);
  for (const Node& n : table)
    if (isOp(n, ",") || is(n, "JOIN")) return;  // one table only; the rest is refused later
  std::string alias;
  size_t nameEnd = table.size();
  if (table.size() >= 2 && isIdent(table.back()) && !isOp(table[table.size() - 2], ".")) {
    alias = identText(table.back());
    nameEnd = table.size() - 1;
  } else if (!table.empty() && isIdent(table.back())) {
    alias = identText(table.back());
  }
  if (alias.empty()) return;
  std::vector<Node> tableName = slice(table, 0, nameEnd);
  std::vector<Node> where, start, cond, groupBy, order, rowLimit;
  bool siblings = false, nocycle = false;
  for (size_t i = tableEnd; i < L.size();) {
    size_t e;
    if (is(L[i], "WHERE")) {
      e = clauseEnd(i + 1);
      where = slice(L, i + 1, e);
    } else if (is(L[i], "START")) {
      e = clauseEnd(i + 2);
      start = slice(L, i + 2, e);
    } else if (is(L[i], "CONNECT")) {
      size_t a = i + 2;
      if (a < L.size() && is(L[a], "NOCYCLE")) {
        nocycle = true;
        ++a;
      }
      e = clauseEnd(a);
      cond = slice(L, a, e);
    } else if (is(L[i], "GROUP")) {
      e = clauseEnd(i + 2);
      groupBy = slice(L, i, e);
    } else if (is(L[i], "ORDER")) {
      size_t a = i + 1;
      if (a < L.size() && is(L[a], "SIBLINGS")) {
        siblings = true;
        ++a;
      }
      e = a + 1;
      while (e < L.size() && !rowLimitAt(e)) ++e;
      order = slice(L, a + 1, e);
    } else if (rowLimitAt(i)) {
      e = L.size();
      rowLimit = slice(L, i, e);  // OFFSET and FETCH stay at the end of the query
    } else {
      return;
    }
    i = e;
  }
  std::vector<Item> items = splitItems(L, 1, from);
  for (const Item& it : items)
    if (it.b > it.a && isOp(L[it.b - 1], "*")) {
      failWith(ctx, ora(3001, "unimplemented feature: * in a hierarchical query"));
      return;
    }
  // Without PRIOR (CONNECT BY LEVEL <= n, the row generator) the server sees no loop.
  bool prior = false;
  std::function<void(const std::vector<Node>&)> findPrior = [&](const std::vector<Node>& V) {
    for (const Node& n : V) {
      prior = prior || is(n, "PRIOR");
      if (n.group) findPrior(n.kids);
    }
  };
  findPrior(cond);
  std::string h = quoteIdent(alias);
  // Whether a row has a child: the CONNECT BY condition with the row as the parent.
  auto leafTest = [&]() {
    std::vector<Node> c = cond;
    qualifyForStep(c, "ORA$C", h);
    std::vector<Node> q = made("CASE WHEN EXISTS");
    std::vector<Node> sub = made("SELECT 1 FROM");
    add(sub, tableName);
    add(sub, made("\"ORA$C\" WHERE"));
    sub.push_back(group(std::move(c)));
    q.push_back(group(std::move(sub)));
    add(q, made("THEN 0 ELSE 1 END"));
    return group(std::move(q));
  };
  // The row under NOCYCLE has a child that is one of the rows of its path: 1, else 0.
  auto cycleTest = [&]() {
    std::vector<Node> c = cond;
    qualifyForStep(c, "ORA$C", h);
    std::vector<Node> sub = made("SELECT 1 FROM");
    add(sub, tableName);
    add(sub, made("\"ORA$C\" WHERE"));
    sub.push_back(group(std::move(c)));
    add(sub, made("AND"));
    std::vector<Node> mark = made("'/' ||");
    mark.push_back(tok(Token::Op, "\"ORA$C\".ROWID"));
    add(mark, made("|| '/'"));
    appendCall(sub, "INSTR", {made(h + ".\"ORA$RIDS\""), std::move(mark)}, kMadePos);
    add(sub, made("> 0"));
    std::vector<Node> q = made("CASE WHEN EXISTS");
    q.push_back(group(std::move(sub)));
    add(q, made("THEN 1 ELSE 0 END"));
    return group(std::move(q));
  };
  // SYS_CONNECT_BY_PATH(value, separator): a path column each; CONNECT_BY_ROOT x: a column
  // with the root's value each.
  std::vector<std::pair<std::vector<Node>, std::vector<Node>>> paths;  // value, separator
  std::vector<std::vector<Node>> roots;
  std::vector<Node> priors;  // PRIOR col: the columns
  // V with its hierarchical operators read from the row's columns; true when it changed.
  std::function<bool(std::vector<Node>&)> readSpecials = [&](std::vector<Node>& V) {
    bool changed = false;
    std::vector<Node> out;
    for (size_t i = 0; i < V.size(); ++i) {
      if (V[i].group && !isQuery(V[i])) changed = readSpecials(V[i].kids) || changed;
      if (is(V[i], "SYS_CONNECT_BY_PATH") && i + 1 < V.size() && V[i + 1].group) {
        std::vector<Node>& args = V[i + 1].kids;
        size_t comma = 0;
        while (comma < args.size() && !isOp(args[comma], ",")) ++comma;
        if (comma < args.size()) {
          paths.emplace_back(slice(args, 0, comma), slice(args, comma + 1, args.size()));
          add(out, made(h + ".\"ORA$P" + std::to_string(paths.size()) + "\""));
          ++i;
          changed = true;
          continue;
        }
      }
      if (is(V[i], "CONNECT_BY_ROOT") && i + 1 < V.size()) {
        size_t e = primaryEnd(V, i + 1);
        if (e > i + 1) {
          roots.push_back(slice(V, i + 1, e));
          add(out, made(h + ".\"ORA$R" + std::to_string(roots.size()) + "\""));
          i = e - 1;
          changed = true;
          continue;
        }
      }
      // LEVEL by a name of its own: a column "Level" of the table is another name to the server
      // but the same to the engine.
      if (is(V[i], "LEVEL") && !(i > 0 && isOp(V[i - 1], "."))) {
        add(out, made(h + ".\"ORA$LEVEL\""));
        changed = true;
        continue;
      }
      if (is(V[i], "CONNECT_BY_ISLEAF")) {
        out.push_back(leafTest());
        changed = true;
        continue;
      }
      if (is(V[i], "CONNECT_BY_ISCYCLE")) {
        if (!nocycle) {
          OraError e = ora(30930, "NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudo-column");
          e.offset = static_cast<int>(V[i].t.pos);
          failWith(ctx, e);
          return false;
        }
        out.push_back(prior ? cycleTest() : num(0));
        changed = true;
        continue;
      }
      // PRIOR col outside CONNECT BY: the parent's value, NULL for a root
      if (is(V[i], "PRIOR") && i + 1 < V.size() && isIdent(V[i + 1])) {
        size_t col = i + 1;
        if (col + 2 < V.size() && isOp(V[col + 1], ".") && isIdent(V[col + 2])) col += 2;
        priors.push_back(V[col]);
        add(out, made(h + ".\"ORA$Q" + std::to_string(priors.size()) + "\""));
        i = col;
        changed = true;
        continue;
      }
      out.push_back(std::move(V[i]));
    }
    V = std::move(out);
    return changed;
  };
  std::vector<Node> list;
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    std::string name;
    bool hasAlias = false;
    itemName(L, it, *ctx.src, name, hasAlias);
    std::vector<Node> item = slice(L, it.a, it.b);
    bool changed = readSpecials(item);
    if (k) list.push_back(op(","));
    add(list, std::move(item));
    if (changed && !hasAlias && !name.empty()) add(list, {word("AS"), tok(Token::QIdent, quoteIdent(name))});
  }
  readSpecials(where);
  readSpecials(groupBy);
  if (!siblings) readSpecials(order);
  if (ctx.failed) return;
  // The sibling key: ORDER SIBLINGS BY's values, else the order the rows are met.
  auto siblingKey = [&](bool step) {
    std::vector<Node> key;
    if (!siblings || order.empty()) {
      appendCall(key, "ORA_ROWSEQ", {}, kMadePos);
      return key;
    }
    for (const Item& it : splitItems(order, 0, order.size())) {
      size_t b = it.b;
      bool desc = b > it.a && is(order[b - 1], "DESC");
      if (b > it.a && (is(order[b - 1], "DESC") || is(order[b - 1], "ASC"))) --b;
      std::vector<Node> value = slice(order, it.a, b);
      if (step) qualifyForStep(value, alias);
      if (!key.empty()) key.push_back(op("||"));
      appendCall(key, "ORA_SORTKEY", {value, {num(desc ? 1 : 0)}}, kMadePos);
    }
    return key;
  };
  std::vector<Node> first = made("SELECT " + h + ".*, 1 AS \"ORA$LEVEL\"");
  std::vector<Node> next = made("SELECT " + h + ".*, ORA$H.\"ORA$LEVEL\" + 1");
  for (size_t k = 0; k < paths.size(); ++k) {
    std::string col = "\"ORA$P" + std::to_string(k + 1) + "\"";
    first.push_back(op(","));
    add(first, paths[k].second);
    first.push_back(op("||"));
    first.push_back(group(paths[k].first));
    add(first, made("AS " + col));
    std::vector<Node> value = paths[k].first;
    qualifyForStep(value, alias);
    next.push_back(op(","));
    add(next, made("ORA$H." + col + " ||"));
    add(next, paths[k].second);
    next.push_back(op("||"));
    next.push_back(group(std::move(value)));
  }
  for (size_t k = 0; k < roots.size(); ++k) {
    std::string col = "\"ORA$R" + std::to_string(k + 1) + "\"";
    first.push_back(op(","));
    first.push_back(group(roots[k]));
    add(first, made("AS " + col));
    add(next, made(", ORA$H." + col));
  }
  for (size_t k = 0; k < priors.size(); ++k) {
    std::string col = "\"ORA$Q" + std::to_string(k + 1) + "\"";
    add(first, made(", NULL AS " + col));
    add(next, made(", ORA$H ."));
    next.push_back(priors[k]);
  }
  first.push_back(op(","));
  add(first, siblingKey(false));
  add(first, made("AS \"ORA$ORD\""));
  next.push_back(op(","));
  add(next, siblingKey(true));
  if (prior) {
    // The rows of the last steps of the path, where a loop shows at once, and the LEVEL: a
    // path longer than the table has rows meets a row twice.
    // the engine's own rowid, kept from the ROWID translation as an operator token
    Node rowid = tok(Token::Op, h + ".ROWID");
    add(first, made(", '/' ||"));
    first.push_back(rowid);
    add(first, made("|| '/' AS \"ORA$RIDS\""));
    std::vector<Node> count = made("SELECT COUNT(*) FROM");
    add(count, tableName);
    next.push_back(op(","));
    if (nocycle) {
      // the whole path, which a child on it does not join (below)
      add(next, made("ORA$H.\"ORA$RIDS\" ||"));
      next.push_back(rowid);
      add(next, made("|| '/'"));
    } else {
      appendCall(next, "ORA_NOCYCLE",
                 {made("ORA$H.\"ORA$RIDS\""), {rowid}, made("ORA$H.\"ORA$LEVEL\""), {group(std::move(count))}},
                 kMadePos);
    }
  }
  add(first, made("FROM"));
  add(first, tableName);
  first.push_back(tok(Token::QIdent, h));
  if (!start.empty()) {
    // the roots' LEVEL
    std::function<void(std::vector<Node>&)> rootLevel = [&](std::vector<Node>& V) {
      for (size_t i = 0; i < V.size(); ++i) {
        if (V[i].group && !isQuery(V[i])) rootLevel(V[i].kids);
        else if (is(V[i], "LEVEL") && !(i > 0 && isOp(V[i - 1], "."))) V[i] = num(1);
      }
    };
    rootLevel(start);
    first.push_back(word("WHERE"));
    first.push_back(group(start));
  }
  add(next, made("FROM"));
  add(next, tableName);
  next.push_back(tok(Token::QIdent, h));
  add(next, made(", ORA$H WHERE"));
  qualifyForStep(cond, alias);
  next.push_back(group(cond));
  if (prior && nocycle) {
    // NOCYCLE: a child that is already on the path is not followed
    add(next, made("AND"));
    std::vector<Node> mark = made("'/' ||");
    mark.push_back(tok(Token::Op, h + ".ROWID"));
    add(mark, made("|| '/'"));
    appendCall(next, "INSTR", {made("ORA$H.\"ORA$RIDS\""), std::move(mark)}, kMadePos);
    add(next, made("= 0"));
  }

  std::vector<Node> body = std::move(first);
  add(body, made("UNION ALL"));
  add(body, std::move(next));
  // (the LIMIT keeps SQLite from dropping the queue's order when the query around it sorts)
  add(body, made("ORDER BY \"ORA$LEVEL\" DESC, \"ORA$ORD\" LIMIT -1"));
  std::vector<Node> q = made("WITH ORA$H AS");
  q.push_back(group(std::move(body)));
  q.push_back(word("SELECT", L[0].t.pos));
  add(q, std::move(list));
  add(q, made("FROM ORA$H"));
  q.push_back(tok(Token::QIdent, h));
  if (!where.empty()) {
    q.push_back(word("WHERE"));
    add(q, std::move(where));
  }
  add(q, std::move(groupBy));
  // Without an ORDER BY of the query the rows keep the order the walk gives them; where a loop
  // may be met (PRIOR), all of them are walked before the first is returned, so that the loop
  // fails the query before any row.
  if (!siblings && !order.empty()) {
    add(q, made("ORDER BY"));
    add(q, std::move(order));
  } else if (groupBy.empty() && prior) {
    add(q, made("ORDER BY ORA_ROWSEQ()"));
  }
  add(q, std::move(rowLimit));
  L = std::move(q);
}

// ---- Recursive WITH ---------------------------------------------------------------------------

// Where the branch [a, b) of a query reads the query name in its FROM clause, or b.
size_t nameReadAt(const std::vector<Node>& L, size_t a, size_t b, const std::string& name) {
  size_t from = a;
  while (from < b && !is(L[from], "FROM")) ++from;
  for (size_t i = from + 1; i < b; ++i) {
    const Node& n = L[i];
    if (is(n, "WHERE") || is(n, "GROUP") || is(n, "ORDER") || is(n, "HAVING") || is(n, "CONNECT") || is(n, "START"))
      break;
    bool tablePlace = is(L[i - 1], "FROM") || is(L[i - 1], "JOIN") || isOp(L[i - 1], ",");
    if (tablePlace && isIdent(n) && identText(n) == name && !(i + 1 < b && isOp(L[i + 1], "."))) return i;
  }
  return b;
}

struct SearchBy {
  size_t column;   // its place in the column list
  bool desc = false;
  bool nullsFirst = false;
};

// A recursive WITH query runs as the engine's own, which has no end on a cycle. Each row carries
// a state of its path in a hidden column (ORA_RCYCLE): without a CYCLE clause a row of the
// path kept at each power of two of the depth, which a repeated row meets within twice the
// loop's length (ORA-32044), at no cost growing with the depth; with CYCLE the values of the
// cycle columns of the whole path, so that the row that repeats one is marked and not followed.
// SEARCH numbers the rows in the order asked for: by the key of the path (depth first) or by
// the level (breadth first). A query of the same name around it shows only the named columns.
void rewriteRecursiveWith(std::vector<Node>& L, Ctx& ctx) {
  for (Node& n : L)
    if (n.group) rewriteRecursiveWith(n.kids, ctx);
  for (size_t w = 0; w + 2 < L.size() && !ctx.failed; ++w) {
    if (!is(L[w], "WITH") || !isIdent(L[w + 1])) continue;
    if (!(is(L[w + 2], "AS") || (L[w + 2].group && w + 3 < L.size() && is(L[w + 3], "AS")))) continue;
    for (size_t q = w + 1; q < L.size() && !ctx.failed;) {
      // name [(columns)] AS (query) [SEARCH ...] [CYCLE ...] [, ...]
      if (!isIdent(L[q])) break;
      std::string name = identText(L[q]);
      size_t cols = L.size(), as = q + 1;
      if (as < L.size() && L[as].group) cols = as++;
      if (as + 1 >= L.size() || !is(L[as], "AS") || !isQuery(L[as + 1])) break;
      size_t bodyAt = as + 1;
      std::vector<Node>& body = L[bodyAt].kids;
      size_t end = bodyAt + 1;
      // The branches of the query and the operators between them.
      std::vector<std::pair<size_t, size_t>> branches;
      bool onlyUnionAll = true;
      for (size_t i = 0, start = 0; i <= body.size(); ++i) {
        if (i < body.size() && !is(body[i], "UNION") && !is(body[i], "INTERSECT") && !is(body[i], "MINUS") &&
            !is(body[i], "EXCEPT"))
          continue;
        branches.emplace_back(start, i);
        if (i == body.size()) break;
        bool all = is(body[i], "UNION") && i + 1 < body.size() && is(body[i + 1], "ALL");
        onlyUnionAll = onlyUnionAll && all;
        start = i + (all ? 2 : 1);
        i = start - 1;
      }
      bool recursive = false;
      for (auto [a, b] : branches) recursive = recursive || nameReadAt(body, a, b, name) < b;
      // The clauses after the query.
      size_t searchAt = L.size(), cycleAt = L.size();
      bool depthFirst = true;
      std::vector<SearchBy> by;
      std::vector<size_t> cycleCols;
      std::string orderName, markName;
      Node cycleValue, noCycleValue;
      std::vector<std::string> names;
      if (cols < L.size())
        for (const Item& it : splitItems(L[cols].kids, 0, L[cols].kids.size()))
          names.push_back(it.b == it.a + 1 && isIdent(L[cols].kids[it.a]) ? identText(L[cols].kids[it.a]) : "");
      auto columnAt = [&](const Node& n, size_t& at) {
        for (at = 0; at < names.size(); ++at)
          if (isIdent(n) && names[at] == identText(n)) return true;
        OraError e = ora(904, quoteIdent(identText(n)) + ": invalid identifier");
        e.offset = static_cast<int>(n.t.pos);
        failWith(ctx, e);
        return false;
      };
      auto malformed = [&](size_t at) {
        OraError e = ora(at < L.size() ? 933 : 921);
        e.offset = static_cast<int>(at < L.size() ? L[at].t.pos : ctx.src->size());
        failWith(ctx, e);
      };
      if (end < L.size() && is(L[end], "SEARCH")) {
        searchAt = end;
        size_t i = end + 1;
        if (i + 2 >= L.size() || !(is(L[i], "DEPTH") || is(L[i], "BREADTH")) || !is(L[i + 1], "FIRST") ||
            !is(L[i + 2], "BY"))
          return malformed(std::min(i + 2, L.size()));
        depthFirst = is(L[i], "DEPTH");
        for (i += 3; i < L.size() && !ctx.failed;) {
          SearchBy s;
          if (!columnAt(L[i], s.column)) return;
          ++i;
          if (i < L.size() && (is(L[i], "ASC") || is(L[i], "DESC"))) s.desc = is(L[i++], "DESC");
          s.nullsFirst = s.desc;
          if (i + 1 < L.size() && is(L[i], "NULLS") && (is(L[i + 1], "FIRST") || is(L[i + 1], "LAST"))) {
            s.nullsFirst = is(L[i + 1], "FIRST");
            i += 2;
          }
          by.push_back(s);
          if (i < L.size() && isOp(L[i], ",")) {
            ++i;
            continue;
          }
          break;
        }
        if (i + 1 >= L.size() || !is(L[i], "SET") || !isIdent(L[i + 1])) return malformed(i);
        orderName = identText(L[i + 1]);
        end = i + 2;
      }
      if (end < L.size() && is(L[end], "CYCLE")) {
        cycleAt = end;
        size_t i = end + 1;
        for (; i < L.size() && !ctx.failed;) {
          size_t at;
          if (!columnAt(L[i], at)) return;
          cycleCols.push_back(at);
          if (++i < L.size() && isOp(L[i], ",")) {
            ++i;
            continue;
          }
          break;
        }
        if (i + 5 >= L.size() || !is(L[i], "SET") || !isIdent(L[i + 1]) || !is(L[i + 2], "TO") ||
            L[i + 3].t.type != Token::Str || !is(L[i + 4], "DEFAULT") || L[i + 5].t.type != Token::Str || L[i + 5].group)
          return malformed(i);
        markName = identText(L[i + 1]);
        cycleValue = L[i + 3];
        noCycleValue = L[i + 5];
        end = i + 6;
      }
      if (ctx.failed) return;
      if (!recursive) {
        if (searchAt < L.size() || cycleAt < L.size()) return malformed(std::min(searchAt, cycleAt));
        q = end + 1;
        if (end >= L.size() || !isOp(L[end], ",")) break;
        continue;
      }
      auto fail = [&](int code, size_t at) {
        OraError e = ora(code);
        e.offset = static_cast<int>(L[at].t.pos);
        failWith(ctx, e);
      };
      if (cols == L.size()) return fail(32039, q);
      if (!onlyUnionAll) return fail(32040, bodyAt);
      for (const std::string& n : names)
        if (n.empty()) return malformed(cols);
      std::string walk = quoteIdent("ORA$W" + name);
      std::string markCol = markName.empty() ? "" : quoteIdent(markName);
      // Each branch with the hidden columns after its items.
      std::vector<Node> rebuilt;
      for (size_t k = 0; k < branches.size(); ++k) {
        auto [a, b] = branches[k];
        std::vector<Node> B = slice(body, a, b);
        if (k) add(rebuilt, made("UNION ALL"));
        size_t sel = 0;
        size_t from = find(B, "FROM");
        if (B.empty() || !is(B[0], "SELECT") || from == B.size()) {
          failWith(ctx, ora(3001, "unimplemented feature: a recursive WITH query of other than SELECT ... FROM"));
          return;
        }
        size_t listA = sel + 1;
        if (listA < B.size() && is(B[listA], "ALL")) ++listA;
        std::vector<Item> items = splitItems(B, listA, from);
        if (items.size() != names.size()) {
          OraError e = ora(1789);
          e.offset = static_cast<int>(B[0].t.pos);
          return failWith(ctx, e);
        }
        std::vector<std::vector<Node>> values;
        for (const Item& it : items) {
          std::string itemName_;
          bool alias = false;
          if (!itemName(B, it, *ctx.src, itemName_, alias) || is(B[listA], "DISTINCT")) {
            failWith(ctx, ora(3001, "unimplemented feature: * or DISTINCT in a recursive WITH query"));
            return;
          }
          size_t e = alias ? it.b - 1 - (is(B[it.b - 2], "AS") ? 1 : 0) : it.b;
          values.push_back(slice(B, it.a, e));
        }
        size_t ref = nameReadAt(B, 0, B.size(), name);
        bool step = ref < B.size();
        std::string parent;
        if (step) {
          if (ref + 1 < B.size() && isIdent(B[ref + 1])) {
            parent = quoteIdent(identText(B[ref + 1]));
            B[ref] = tok(Token::QIdent, walk, B[ref].t.pos);
          } else {
            parent = quoteIdent(name);
            B[ref] = tok(Token::QIdent, walk, B[ref].t.pos);
            B.insert(B.begin() + static_cast<long>(ref) + 1, tok(Token::QIdent, parent));
          }
        }
        std::string state = step ? parent + ".\"ORA$CYC\"" : "NULL";
        std::vector<Node> extra;
        auto call = [&](const std::string& fn, std::vector<Node> first, std::vector<Node> second,
                        const std::vector<size_t>& of) {
          std::vector<std::vector<Node>> args{std::move(first), std::move(second)};
          for (size_t c : of) args.push_back(values[c]);
          std::vector<Node> out;
          appendCall(out, fn, std::move(args), kMadePos);
          return out;
        };
        std::vector<size_t> all(names.size());
        for (size_t c = 0; c < all.size(); ++c) all[c] = c;
        if (!markName.empty()) {
          extra.push_back(op(","));
          if (step) {
            add(extra, made("CASE WHEN"));
            add(extra, call("ORA_RCYCLE", {num(2)}, made(state), cycleCols));
            add(extra, made("= 1 THEN"));
            extra.push_back(cycleValue);
            extra.push_back(word("ELSE"));
            extra.push_back(noCycleValue);
            extra.push_back(word("END"));
          } else {
            extra.push_back(noCycleValue);
          }
        }
        extra.push_back(op(","));
        add(extra, markName.empty() ? call("ORA_RCYCLE", {num(0)}, made(state), all)
                                    : call("ORA_RCYCLE", {num(1)}, made(state), cycleCols));
        if (!orderName.empty()) {
          add(extra, made(step ? ", " + parent + ".\"ORA$LVL\" + 1" : ", 1"));
          std::string flags;
          std::vector<size_t> of;
          for (const SearchBy& s : by) {
            flags += s.desc ? 'D' : 'A';
            flags += s.nullsFirst ? 'F' : 'L';
            of.push_back(s.column);
          }
          extra.push_back(op(","));
          add(extra, call("ORA_SEARCHKEY", made(step ? parent + ".\"ORA$KEY\"" : "NULL"), {strLit(flags)}, of));
        }
        B.insert(B.begin() + static_cast<long>(from), extra.begin(), extra.end());
        if (step && !markName.empty()) {
          // A row marked as a cycle is not followed.
          size_t where = find(B, "WHERE"), stop = B.size();
          for (size_t i = std::min(where, B.size()); i < B.size(); ++i)
            if (is(B[i], "GROUP") || is(B[i], "ORDER") || is(B[i], "HAVING")) {
              stop = i;
              break;
            }
          std::vector<Node> cond = made(parent + "." + markCol + " =");
          cond.push_back(noCycleValue);
          if (where < B.size()) {
            std::vector<Node> own = slice(B, where + 1, stop);
            B.erase(B.begin() + static_cast<long>(where) + 1, B.begin() + static_cast<long>(stop));
            cond.push_back(word("AND"));
            cond.push_back(group(std::move(own)));
            B.insert(B.begin() + static_cast<long>(where) + 1, cond.begin(), cond.end());
          } else {
            cond.insert(cond.begin(), word("WHERE"));
            B.insert(B.begin() + static_cast<long>(stop), cond.begin(), cond.end());
          }
        }
        add(rebuilt, std::move(B));
      }
      body = std::move(rebuilt);
      // The columns: the named ones, then the order and the mark as the server adds them.
      std::vector<Node> shown = L[cols].kids;
      std::vector<Node> hidden = shown;
      if (!markName.empty()) add(hidden, made(", " + markCol));
      add(hidden, made(", \"ORA$CYC\""));
      if (!orderName.empty()) add(hidden, made(", \"ORA$LVL\", \"ORA$KEY\""));
      std::vector<Node> outer = made("SELECT");
      add(outer, shown);
      if (!orderName.empty()) {
        add(shown, made(", " + quoteIdent(orderName)));
        std::string order = depthFirst ? "\"ORA$KEY\"" : "\"ORA$LVL\"";
        for (const SearchBy& s : by)
          if (!depthFirst)
            order += ", " + quoteIdent(names[s.column]) + (s.desc ? " DESC" : " ASC") +
                     (s.nullsFirst ? " NULLS FIRST" : " NULLS LAST");
        add(outer, made(", ROW_NUMBER() OVER (ORDER BY " + order + ")"));
      }
      if (!markName.empty()) {
        add(shown, made(", " + markCol));
        add(outer, made(", " + markCol));
      }
      add(outer, made("FROM " + walk));
      std::vector<Node> around{op(","), L[q], group(std::move(shown)), word("AS"), group(std::move(outer))};
      L[q] = tok(Token::QIdent, walk, L[q].t.pos);
      L[cols].kids = std::move(hidden);
      L.erase(L.begin() + static_cast<long>(bodyAt) + 1, L.begin() + static_cast<long>(end));
      L.insert(L.begin() + static_cast<long>(bodyAt) + 1, around.begin(), around.end());
      end = bodyAt + 1 + around.size();
      if (end >= L.size() || !isOp(L[end], ",")) break;
      q = end + 1;
    }
  }
}

// ---- MERGE -----------------------------------------------------------------------------------

bool rewriteOracle(std::vector<Token>& toks, TranslateContext& tctx, Translation& out, OraError& err);

// MERGE INTO target [alias] USING source [alias] ON (condition)
//   WHEN MATCHED THEN UPDATE SET ... [WHERE ...] [DELETE WHERE ...]
//   WHEN NOT MATCHED THEN INSERT [(columns)] VALUES (...) [WHERE ...]
// becomes the statements of its steps, each written in Oracle's dialect and translated as any
// statement is (dates, sized columns, chains), so that MERGE stores values as INSERT and
// UPDATE do.
bool translateMerge(std::vector<Node>& L, TranslateContext& tctx, Translation& out, OraError& err) {
  auto refuse = [&](int code, const char* text, size_t at) {
    err = text ? ora(code, text) : ora(code);
    err.offset = at < L.size() ? static_cast<int>(L[at].t.pos) : -1;
    return false;
  };
  size_t i = 1;
  if (i >= L.size() || !is(L[i], "INTO")) return refuse(905, nullptr, i);
  auto tableRef = [&](std::vector<Node>& ref, std::string& alias, const char* next) {
    size_t a = i;
    if (i < L.size() && L[i].group) {
      ++i;
    } else {
      if (i >= L.size() || !isIdent(L[i])) return false;
      ++i;
      if (i + 1 < L.size() && isOp(L[i], ".") && isIdent(L[i + 1])) i += 2;
    }
    ref = slice(L, a, i);
    if (i < L.size() && isIdent(L[i]) && !is(L[i], next)) alias = identText(L[i++]);
    return true;
  };
  std::vector<Node> target, source;
  std::string talias, salias;
  ++i;
  if (!tableRef(target, talias, "USING") || target[0].group) return refuse(903, nullptr, i);
  if (i >= L.size() || !is(L[i], "USING")) return refuse(905, nullptr, i);
  ++i;
  if (!tableRef(source, salias, "ON")) return refuse(903, nullptr, i);
  if (i + 1 >= L.size() || !is(L[i], "ON") || !L[i + 1].group) return refuse(969, "missing ON keyword", i);
  std::vector<Node> cond = L[i + 1].kids;
  i += 2;
  // The branches.
  bool matched = false, notMatched = false;
  std::vector<Node> sets, updateWhere, deleteWhere, columns, values, insertWhere;
  auto upTo = [&](std::initializer_list<const char*> stops) {
    size_t a = i;
    while (i < L.size()) {
      bool stop = false;
      for (const char* w : stops) stop = stop || is(L[i], w);
      if (stop) break;
      ++i;
    }
    return slice(L, a, i);
  };
  while (i < L.size()) {
    if (!is(L[i], "WHEN")) return refuse(933, nullptr, i);
    bool isNot = i + 1 < L.size() && is(L[i + 1], "NOT");
    size_t k = i + 1 + (isNot ? 1 : 0);
    if (k + 1 >= L.size() || !is(L[k], "MATCHED") || !is(L[k + 1], "THEN")) return refuse(905, nullptr, k);
    i = k + 2;
    if (!isNot) {
      if (matched || i + 1 >= L.size() || !is(L[i], "UPDATE") || !is(L[i + 1], "SET")) return refuse(905, nullptr, i);
      matched = true;
      i += 2;
      sets = upTo({"WHERE", "DELETE", "WHEN"});
      if (i < L.size() && is(L[i], "WHERE")) {
        ++i;
        updateWhere = upTo({"DELETE", "WHEN"});
      }
      if (i < L.size() && is(L[i], "DELETE")) {
        if (i + 1 >= L.size() || !is(L[i + 1], "WHERE")) return refuse(905, nullptr, i + 1);
        i += 2;
        deleteWhere = upTo({"WHEN"});
      }
    } else {
      if (notMatched || i >= L.size() || !is(L[i], "INSERT")) return refuse(905, nullptr, i);
      notMatched = true;
      ++i;
      if (i < L.size() && L[i].group) columns = L[i++].kids;
      if (i + 1 >= L.size() || !is(L[i], "VALUES") || !L[i + 1].group) return refuse(926, "missing VALUES keyword", i);
      values = L[i + 1].kids;
      i += 2;
      if (i < L.size() && is(L[i], "WHERE")) {
        ++i;
        insertWhere = upTo({"WHEN"});
      }
    }
  }
  if (!matched && !notMatched) return refuse(905, nullptr, i);
  // The target's columns are written without their table: SQLite takes no other.
  auto unqualified = [](std::vector<Node> list) {
    std::vector<Node> outList;
    for (size_t k = 0; k < list.size(); ++k) {
      bool qualifier = isIdent(list[k]) && k + 2 < list.size() && isOp(list[k + 1], ".") && isIdent(list[k + 2]) &&
                       (k == 0 || isOp(list[k - 1], ","));
      if (qualifier) ++k;  // and its dot
      else outList.push_back(std::move(list[k]));
    }
    return outList;
  };
  std::vector<std::string> onColumns;
  {
    std::vector<std::pair<std::string, size_t>> refs;
    bool agg = false;
    columnRefs(cond, 0, cond.size(), refs, agg);
    for (auto& r : refs) onColumns.push_back(r.first.substr(r.first.rfind('.') == std::string::npos ? 0 : r.first.rfind('.') + 1));
  }
  std::string qualifier = talias.empty() ? identText(target.back()) : talias;
  std::vector<Node> assignments;
  for (const Item& it : matched ? splitItems(sets, 0, sets.size()) : std::vector<Item>()) {
    size_t eq = it.a;
    while (eq < it.b && !isOp(sets[eq], "=")) ++eq;
    if (eq == it.a || eq == it.b) return refuse(927, "missing equal sign", i);
    std::string column = identText(sets[eq - 1]);
    for (const std::string& c : onColumns)
      if (c == column) {
        err = ora(38104, "Columns referenced in the ON Clause cannot be updated: " + quoteIdent(qualifier) + "." +
                             quoteIdent(column));
        err.offset = static_cast<int>(sets[it.a].t.pos);
        return false;
      }
    if (!assignments.empty()) assignments.push_back(op(","));
    assignments.push_back(sets[eq - 1]);
    add(assignments, slice(sets, eq, it.b));
  }

  auto targetRef = [&] {
    std::vector<Node> r = target;
    if (!talias.empty()) r.push_back(tok(Token::QIdent, quoteIdent(talias)));
    return r;
  };
  auto sourceRef = [&] {
    std::vector<Node> r = source;
    if (!salias.empty()) r.push_back(tok(Token::QIdent, quoteIdent(salias)));
    return r;
  };
  auto targetRow = [&] { return std::vector<Node>{tok(Token::QIdent, quoteIdent(qualifier)), op("."), word("ROWID")}; };
  auto step = [&](MergeStep::Role role, std::vector<Node> nodes) {
    std::vector<Token> toks;
    flatten(nodes, toks);
    auto tr = std::make_shared<Translation>();
    tr->kind = classify(toks);
    if (!rewriteOracle(toks, tctx, *tr, err)) return false;
    emitSql(toks, *tr);
    if (role == MergeStep::Update || role == MergeStep::Delete)
      tr->sql += " AND " + quoteIdent(qualifier) + ".ROWID IN (SELECT value FROM json_each(?" +
                 std::to_string(tr->slots.size() + 1) + "))";
    if (!tr->dmlTable.empty()) {
      out.dmlTable = tr->dmlTable;
      out.dmlSchema = tr->dmlSchema;
    }
    out.mergeSteps.push_back({role, std::move(tr)});
    return true;
  };
  auto joined = [&](std::vector<Node> q, bool withWhere, const std::vector<Node>& extra) {
    add(q, targetRef());
    q.push_back(op(","));
    add(q, sourceRef());
    if (withWhere) {
      q.push_back(word("WHERE"));
      q.push_back(group(cond));
      if (!extra.empty()) add(q, {word("AND"), group(extra)});
    }
    return q;
  };
  if (matched) {
    std::vector<Node> check = joined({word("SELECT"), num(1), word("FROM")}, true, {});
    add(check, {word("GROUP"), word("BY")});
    add(check, targetRow());
    add(check, made("HAVING COUNT(*) > 1"));
    if (!step(MergeStep::Check, std::move(check))) return false;
    std::vector<Node> capture{word("SELECT")};
    add(capture, targetRow());
    capture.push_back(word("FROM"));
    if (!step(MergeStep::Capture, joined(std::move(capture), true, updateWhere))) return false;
  }
  if (notMatched) {
    std::vector<Node> ins{word("INSERT"), word("INTO")};
    add(ins, target);
    if (!columns.empty()) ins.push_back(group(unqualified(columns)));
    ins.push_back(word("SELECT"));
    add(ins, values);
    ins.push_back(word("FROM"));
    add(ins, sourceRef());
    add(ins, {word("WHERE"), word("NOT"), word("EXISTS")});
    std::vector<Node> match{word("SELECT"), num(1), word("FROM")};
    add(match, targetRef());
    match.push_back(word("WHERE"));
    match.push_back(group(cond));
    ins.push_back(group(std::move(match)));
    if (!insertWhere.empty()) add(ins, {word("AND"), group(insertWhere)});
    if (!step(MergeStep::Insert, std::move(ins))) return false;
  }
  if (matched) {
    std::vector<Node> upd{word("UPDATE")};
    add(upd, targetRef());
    upd.push_back(word("SET"));
    add(upd, std::move(assignments));
    upd.push_back(word("FROM"));
    add(upd, sourceRef());
    upd.push_back(word("WHERE"));
    upd.push_back(group(cond));
    if (!step(MergeStep::Update, std::move(upd))) return false;
    if (!deleteWhere.empty()) {
      std::vector<Node> del{word("DELETE"), word("FROM")};
      add(del, targetRef());
      add(del, {word("WHERE"), word("EXISTS")});
      std::vector<Node> match{word("SELECT"), num(1), word("FROM")};
      add(match, sourceRef());
      add(match, {word("WHERE"), group(cond), word("AND"), group(deleteWhere)});
      del.push_back(group(std::move(match)));
      if (!step(MergeStep::Delete, std::move(del))) return false;
    }
  }
  return true;
}

// ---- INSERT ALL and INSERT FIRST -------------------------------------------------------------

// INSERT ALL|FIRST [WHEN condition THEN] INTO table [(columns)] [VALUES (values)] ... [ELSE INTO
// ...] query becomes one INSERT ... SELECT per INTO clause over the query, each run as a step
// of its own (as MERGE's are, in one savepoint). INSERT FIRST takes a row into the clauses of
// the first WHEN it meets, ELSE of none; INSERT ALL into those of every WHEN it meets. The
// query is read once per clause, so one that reads a target table or takes NEXTVAL is refused.
bool translateInsertAll(std::vector<Node>& L, TranslateContext& tctx, Translation& out, OraError& err) {
  bool firstOnly = is(L[1], "FIRST");
  size_t query = 2;
  while (query < L.size() && !is(L[query], "SELECT") && !is(L[query], "WITH")) ++query;
  if (query == L.size()) {
    err = ora(928, "missing SELECT keyword");
    return false;
  }
  std::vector<Node> source = slice(L, query, L.size());
  struct Into {
    std::vector<Node> target, columns, values;
    int when;  // the WHEN it belongs to, -1 for none, -2 for ELSE
  };
  std::vector<Into> intos;
  std::vector<std::vector<Node>> whens;
  int current = -1;
  for (size_t i = 2; i < query;) {
    if (is(L[i], "WHEN")) {
      size_t t = i + 1;
      while (t < query && !is(L[t], "THEN")) ++t;
      if (t == query) {
        err = ora(905, "missing keyword");
        return false;
      }
      whens.push_back(slice(L, i + 1, t));
      current = static_cast<int>(whens.size()) - 1;
      i = t + 1;
    } else if (is(L[i], "ELSE")) {
      current = -2;
      ++i;
    } else if (is(L[i], "INTO")) {
      Into in;
      in.when = current;
      size_t e = i + 1;
      while (e < query && !L[e].group && !is(L[e], "VALUES") && !is(L[e], "INTO") && !is(L[e], "WHEN") &&
             !is(L[e], "ELSE"))
        ++e;
      in.target = slice(L, i + 1, e);
      if (e < query && L[e].group) in.columns.push_back(L[e++]);
      if (e + 1 < query && is(L[e], "VALUES") && L[e + 1].group) {
        in.values = L[e + 1].kids;
        e += 2;
      }
      if (in.target.empty()) {
        err = ora(903);
        return false;
      }
      intos.push_back(std::move(in));
      i = e;
    } else {
      err = ora(933);
      err.offset = static_cast<int>(L[i].t.pos);
      return false;
    }
  }
  if (intos.empty()) {
    err = ora(926, "missing VALUES keyword");
    return false;
  }
  // the query read once per clause must not see the clauses' own rows
  std::function<bool(const std::vector<Node>&, const std::string&)> reads = [&](const std::vector<Node>& V,
                                                                               const std::string& name) {
    for (const Node& n : V)
      if ((n.group && reads(n.kids, name)) || (!n.group && isIdent(n) && identText(n) == name)) return true;
    return false;
  };
  for (const Into& in : intos) {
    size_t nameAt = in.target.size() >= 3 && isOp(in.target[1], ".") ? 2 : 0;
    if (!isIdent(in.target[nameAt]) || reads(source, identText(in.target[nameAt])) || reads(source, "NEXTVAL") ||
        reads(in.values, "NEXTVAL")) {
      err = ora(3001, "unimplemented feature: INSERT ALL whose query reads a target table or a sequence");
      return false;
    }
  }
  for (const Into& in : intos) {
    std::vector<Node> ins{word("INSERT"), word("INTO")};
    add(ins, in.target);
    add(ins, in.columns);
    ins.push_back(word("SELECT"));
    if (in.values.empty()) ins.push_back(op("*"));
    else add(ins, in.values);
    ins.push_back(word("FROM"));
    ins.push_back(group(source));
    ins.push_back(tok(Token::QIdent, "\"ORA$S\""));
    // this clause's condition, and for INSERT FIRST (and ELSE) that no earlier WHEN held
    int upTo = in.when == -2 ? static_cast<int>(whens.size()) : (firstOnly ? in.when : 0);
    std::vector<Node> cond;
    if (upTo > 0) {
      cond.push_back(word("CASE"));
      for (int k = 0; k < upTo; ++k) {
        cond.push_back(word("WHEN"));
        cond.push_back(group(whens[static_cast<size_t>(k)]));
        add(cond, {word("THEN"), num(0)});
      }
      add(cond, {word("ELSE"), num(1), word("END"), op("="), num(1)});
    }
    if (in.when >= 0) {
      if (!cond.empty()) cond.push_back(word("AND"));
      cond.push_back(group(whens[static_cast<size_t>(in.when)]));
    }
    if (!cond.empty()) {
      ins.push_back(word("WHERE"));
      add(ins, std::move(cond));
    }
    std::vector<Token> toks;
    flatten(ins, toks);
    auto tr = std::make_shared<Translation>();
    tr->kind = StmtKind::Insert;
    if (!rewriteOracle(toks, tctx, *tr, err)) return false;
    emitSql(toks, *tr);
    if (!tr->dmlTable.empty()) {
      out.dmlTable = tr->dmlTable;
      out.dmlSchema = tr->dmlSchema;
    }
    out.mergeSteps.push_back({MergeStep::Insert, std::move(tr)});
  }
  return true;
}

// ---- Long runs of conditions ------------------------------------------------------------------

// The engine nests a run of n conditions joined by AND or OR n levels deep and refuses more
// than a thousand levels; longer runs become groups of this many, so that they nest by the
// logarithm of their length.
constexpr size_t kRunLength = 64;

bool endsConditions(const Node& n) {
  static const char* const kWords[] = {"WHERE", "HAVING", "ON", "WHEN", "THEN", "ELSE", "END", "SELECT", "FROM",
                                       "GROUP", "ORDER", "BY", "UNION", "INTERSECT", "MINUS", "EXCEPT", "CONNECT",
                                       "START", "WITH", "SET", "VALUES", "RETURNING", "LIMIT", "OFFSET", "INTO",
                                       "JOIN", "USING", "FOR"};
  if (isOp(n, ",") || isOp(n, ";")) return true;
  for (const char* w : kWords)
    if (is(n, w)) return true;
  return false;
}

// The parts joined by the word, as groups of at most kRunLength parts while there are more.
void appendBalanced(std::vector<std::vector<Node>> parts, const char* joiner, std::vector<Node>& out) {
  while (parts.size() > kRunLength) {
    std::vector<std::vector<Node>> grouped;
    for (size_t i = 0; i < parts.size(); i += kRunLength) {
      std::vector<Node> kids;
      for (size_t k = i; k < std::min(parts.size(), i + kRunLength); ++k) {
        if (k > i) kids.push_back(word(joiner));
        add(kids, std::move(parts[k]));
      }
      // The unary plus keeps the engine from taking the group apart again, as it does when
      // it pushes the conditions of a query down into a view.
      size_t pos = kids.empty() ? 0 : kids[0].t.pos;
      grouped.push_back({op("+", pos), group(std::move(kids), pos)});
    }
    parts = std::move(grouped);
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out.push_back(word(joiner));
    add(out, std::move(parts[k]));
  }
}

// L[a, b), a condition without clause words at its level (a CASE taken whole), to out.
void appendCondition(std::vector<Node>& L, size_t a, size_t b, std::vector<Node>& out) {
  auto next = [&](size_t i) { return is(L[i], "CASE") ? std::min(std::max(primaryEnd(L, i), i + 1), b) : i + 1; };
  // The AND of a BETWEEN belongs to it.
  size_t ors = 1, ands = 1, longest = 1;
  bool between = false;
  for (size_t i = a; i < b; i = next(i)) {
    if (is(L[i], "OR")) {
      ++ors;
      ands = 1;
    } else if (is(L[i], "AND") && !between) {
      longest = std::max(longest, ++ands);
    }
    if (is(L[i], "AND")) between = false;
    if (is(L[i], "BETWEEN")) between = true;
  }
  if (ors <= kRunLength && longest <= kRunLength) {
    moveRange(L, a, b, out);
    return;
  }
  std::vector<std::vector<std::vector<Node>>> parts(1, std::vector<std::vector<Node>>(1));
  between = false;
  for (size_t i = a; i < b;) {
    size_t e = next(i);
    if (is(L[i], "OR")) {
      parts.emplace_back(1);
    } else if (is(L[i], "AND") && !between) {
      parts.back().emplace_back();
    } else {
      if (is(L[i], "AND")) between = false;
      if (is(L[i], "BETWEEN")) between = true;
      moveRange(L, i, e, parts.back().back());
    }
    i = e;
  }
  std::vector<std::vector<Node>> disjuncts;
  for (auto& conjuncts : parts) {
    disjuncts.emplace_back();
    appendBalanced(std::move(conjuncts), "AND", disjuncts.back());
  }
  appendBalanced(std::move(disjuncts), "OR", out);
}

void balanceConditions(std::vector<Node>& L) {
  size_t joins = 0;
  for (Node& n : L) {
    if (n.group) balanceConditions(n.kids);
    else if (is(n, "AND") || is(n, "OR")) ++joins;
  }
  if (joins <= kRunLength) return;
  std::vector<Node> out;
  out.reserve(L.size());
  for (size_t i = 0; i < L.size();) {
    if (endsConditions(L[i])) {
      out.push_back(std::move(L[i++]));
      continue;
    }
    size_t e = i;
    while (e < L.size() && !endsConditions(L[e])) e = is(L[e], "CASE") ? std::max(primaryEnd(L, e), e + 1) : e + 1;
    appendCondition(L, i, std::min(e, L.size()), out);
    i = e;
  }
  L = std::move(out);
}

// x op ANY|SOME|ALL (sub-query or list), which SQLite has not, becomes a sub-query over the
// values that counts the comparisons that hold and fail, with the server's three values:
// ANY holds when one holds, is unknown when none holds but one is unknown, else fails (no
// values: fails); ALL fails when one fails, is unknown when one is unknown, else holds (no
// values: holds).
void rewriteQuantified(std::vector<Node>& L, Ctx& ctx) {
  for (size_t i = 0; i < L.size() && !ctx.failed; ++i) {
    if (L[i].group) {
      rewriteQuantified(L[i].kids, ctx);
      continue;
    }
    bool any = is(L[i], "ANY") || is(L[i], "SOME");
    if (!(any || is(L[i], "ALL")) || i < 2 || i + 1 >= L.size() || !L[i + 1].group) continue;
    const Node& o = L[i - 1];
    static const char* const kOps[] = {"=", "<>", "!=", "^=", "<", "<=", ">", ">="};
    bool cmp = false;
    for (const char* k : kOps) cmp = cmp || isOp(o, k);
    if (!cmp) continue;
    // the compared value: back to the start of its condition
    size_t a = i - 1;
    while (a > 0) {
      const Node& n = L[a - 1];
      if (is(n, "END")) {
        int depth = 0;
        size_t k = a - 1;
        for (;; --k) {
          if (is(L[k], "END")) ++depth;
          if (is(L[k], "CASE") && --depth == 0) break;
          if (k == 0) break;
        }
        a = k;
        continue;
      }
      if (isOp(n, ",") || is(n, "WHERE") || is(n, "AND") || is(n, "OR") || is(n, "NOT") || is(n, "WHEN") ||
          is(n, "THEN") || is(n, "ELSE") || is(n, "ON") || is(n, "HAVING") || is(n, "SELECT") || is(n, "CASE"))
        break;
      --a;
    }
    if (a + 1 >= i) continue;
    std::vector<Node> x = slice(L, a, i - 1);
    Node values = L[i + 1];
    std::string column;
    if (isSubquery(values)) {
      const std::vector<Node>& k = values.kids;
      size_t sel = find(k, "SELECT"), listA = sel + 1, from, end;
      while (listA < k.size() && (is(k[listA], "DISTINCT") || is(k[listA], "UNIQUE") || is(k[listA], "ALL"))) ++listA;
      bounds(k, sel, from, end);
      std::vector<Item> items = listA < from ? splitItems(k, listA, std::min(from, end)) : std::vector<Item>{};
      bool alias = false;
      bool row = x.size() == 1 && x[0].group && !isSubquery(x[0]);
      if (items.size() > 1 && !row) {  // two items against one value
        OraError e = ora(913);
        e.offset = static_cast<int>(L[i + 1].t.pos);
        failWith(ctx, e);
        return;
      }
      if (items.size() != 1 || !itemName(k, items[0], *ctx.src, column, alias) || column.empty()) {
        OraError e = ora(3001, "unimplemented feature: ANY or ALL over this sub-query");
        e.offset = static_cast<int>(L[i].t.pos);
        failWith(ctx, e);
        return;
      }
      // its one column renamed, so that the compared value's columns are the query's around
      std::vector<Node> rows = made("SELECT " + quoteIdent(column) + " \"ORA$C\" FROM");
      rows.push_back(std::move(values));
      values = group(std::move(rows), L[i + 1].t.pos);
    } else {
      // a list: each value compared in turn, as the server reads it (a text meeting a number
      // converts in each comparison), joined by OR for ANY and by AND for ALL
      bool chain = isIdent(x[0]);
      for (size_t j = 1; j < x.size() && chain; ++j) chain = j % 2 ? isOp(x[j], ".") : isIdent(x[j]);
      std::vector<Node> left = x.size() == 1 || (chain && x.size() % 2 == 1) ? x : std::vector<Node>{group(x)};
      std::vector<Node> each;
      for (const Item& it : splitItems(values.kids, 0, values.kids.size())) {
        if (!each.empty()) each.push_back(word(any ? "OR" : "AND"));
        std::vector<Node> value = slice(values.kids, it.a, it.b);
        add(each, left);
        each.push_back(o);
        if (value.size() == 1) each.push_back(std::move(value[0]));
        else each.push_back(group(std::move(value)));
      }
      std::vector<Node> repl{group(std::move(each), L[a].t.pos)};
      L.erase(L.begin() + static_cast<long>(a), L.begin() + static_cast<long>(i) + 2);
      L.insert(L.begin() + static_cast<long>(a), std::make_move_iterator(repl.begin()),
               std::make_move_iterator(repl.end()));
      i = a;
      continue;
    }
    auto compare = [&](bool holds) {
      std::vector<Node> c = made("CASE WHEN");
      if (!holds) c.push_back(word("NOT"));
      std::vector<Node> test = x;
      test.push_back(o);
      add(test, made("\"ORA$Q\".\"ORA$C\""));
      c.push_back(group(std::move(test)));
      add(c, made("THEN 1 ELSE 0 END"));
      std::vector<Node> sum{word("SUM")};
      sum.push_back(group(std::move(c)));
      return sum;
    };
    std::vector<Node> q = made("SELECT CASE WHEN");
    add(q, compare(any));
    add(q, made(any ? "> 0 THEN 1 WHEN COUNT(*) >" : "> 0 THEN 0 WHEN COUNT(*) >"));
    add(q, compare(!any));
    add(q, made(any ? "THEN NULL ELSE 0 END FROM" : "THEN NULL ELSE 1 END FROM"));
    q.push_back(std::move(values));
    add(q, made("\"ORA$Q\""));
    std::vector<Node> repl{group(std::move(q), L[a].t.pos), op("="), num(1)};
    L.erase(L.begin() + static_cast<long>(a), L.begin() + static_cast<long>(i) + 2);
    L.insert(L.begin() + static_cast<long>(a), std::make_move_iterator(repl.begin()), std::make_move_iterator(repl.end()));
    i = a + 2;
  }
}

// The ORDER BY of an analytic function sorts NULLs as the server does, last ascending and first
// descending; SQLite does the opposite.
// The days of INTERVAL 'n' DAY (HOUR, MINUTE, SECOND) as ORA_INTERVAL holds it: false for
// anything else.
bool intervalDays(const std::vector<Node>& k, size_t a, size_t b, std::string& days) {
  if (b != a + 2 || !is(k[a], "ORA_INTERVAL") || !k[a + 1].group) return false;
  const std::vector<Node>& x = k[a + 1].kids;
  if (x.size() != 5 || x[0].t.type != Token::Str || x[2].t.type != Token::Str || x[4].t.type != Token::Str ||
      x[2].t.text != x[4].t.text)
    return false;
  std::string n = x[0].t.text.substr(1, x[0].t.text.size() - 2), unit = x[2].t.text;
  if (n.empty() || n.find_first_not_of("0123456789.") != std::string::npos) return false;
  double per = unit == "'DAY'" ? 1 : unit == "'HOUR'" ? 24 : unit == "'MINUTE'" ? 1440 : unit == "'SECOND'" ? 86400 : 0;
  if (per == 0) return false;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", std::strtod(n.c_str(), nullptr) / per);
  days = buf;
  return true;
}

// A RANGE frame with offsets (n PRECEDING, INTERVAL 'n' DAY FOLLOWING) measures its ORDER BY
// key, a date, in days: the key passes ORA_RANGEKEY (dates become days, numbers stay) and an
// interval becomes its days. The engine takes only a literal number for an offset.
bool rangeKeys(std::vector<Node>& k, size_t keyA, size_t keyB, size_t range, Ctx& ctx) {
  bool offsets = false;
  for (size_t x = range + 1, start = x; x < k.size(); ++x) {
    if (is(k[x], "BETWEEN") || is(k[x], "AND")) start = x + 1;
    if (!(is(k[x], "PRECEDING") || is(k[x], "FOLLOWING")) || x <= start || is(k[start], "UNBOUNDED")) continue;
    offsets = true;
    if (k[start].t.type == Token::Num && x == start + 1) continue;
    std::string days;
    if (!intervalDays(k, start, x, days)) {
      failWith(ctx, ora(3001, "unimplemented feature: RANGE offset other than a number or an interval of days"));
      return false;
    }
    k.erase(k.begin() + static_cast<long>(start) + 1, k.begin() + static_cast<long>(x));
    k[start] = tok(Token::Num, days, k[start].t.pos);
    x = start + 1;
  }
  if (!offsets) return false;
  for (;;) {
    if (keyB > keyA + 1 && (is(k[keyB - 1], "ASC") || is(k[keyB - 1], "DESC"))) --keyB;
    else if (keyB > keyA + 2 && is(k[keyB - 2], "NULLS")) keyB -= 2;
    else break;
  }
  std::vector<Node> call;
  appendCall(call, "ORA_RANGEKEY", {slice(k, keyA, keyB)}, k[keyA].t.pos);
  k.erase(k.begin() + static_cast<long>(keyA), k.begin() + static_cast<long>(keyB));
  k.insert(k.begin() + static_cast<long>(keyA), std::make_move_iterator(call.begin()),
           std::make_move_iterator(call.end()));
  return true;
}

void windowNulls(std::vector<Node>& L, Ctx& ctx) {
  for (size_t i = 0; i < L.size() && !ctx.failed; ++i) {
    if (!L[i].group) continue;
    std::vector<Node>& k = L[i].kids;
    for (size_t j = 0; i > 0 && is(L[i - 1], "OVER") && j + 1 < k.size(); ++j) {
      if (!is(k[j], "ORDER") || !is(k[j + 1], "BY")) continue;
      size_t stop = j + 2;
      while (stop < k.size() && !is(k[stop], "ROWS") && !is(k[stop], "RANGE") && !is(k[stop], "GROUPS")) ++stop;
      std::vector<Item> items = splitItems(k, j + 2, stop);
      if (items.size() == 1 && stop < k.size() && is(k[stop], "RANGE") && rangeKeys(k, items[0].a, items[0].b, stop, ctx)) {
        stop = j + 2;
        while (stop < k.size() && !is(k[stop], "RANGE")) ++stop;
        items = splitItems(k, j + 2, stop);
      }
      for (size_t n = items.size(); n-- > 0;) {
        const Item& it = items[n];
        bool has = false;
        for (size_t x = it.a; x < it.b; ++x) has = has || is(k[x], "NULLS");
        if (has || it.b <= it.a) continue;
        bool desc = is(k[it.b - 1], "DESC");
        k.insert(k.begin() + static_cast<long>(it.b), {word("NULLS"), word(desc ? "FIRST" : "LAST")});
      }
      break;
    }
    windowNulls(k, ctx);
  }
}

// PIVOT and UNPIVOT are not carried: refused by name at any level rather than taken for an
// alias and a malformed rest.
bool refusePivot(const std::vector<Node>& L, OraError& err) {
  for (size_t i = 0; i < L.size(); ++i) {
    if (L[i].group) {
      if (!refusePivot(L[i].kids, err)) return false;
      continue;
    }
    if (!is(L[i], "PIVOT") && !is(L[i], "UNPIVOT")) continue;
    size_t j = i + 1;
    while (j < L.size() && (is(L[j], "XML") || is(L[j], "INCLUDE") || is(L[j], "EXCLUDE") || is(L[j], "NULLS"))) ++j;
    if (j < L.size() && L[j].group) {
      err = ora(3001, "unimplemented feature: " + upper(L[i].t.text));
      err.offset = static_cast<int>(L[i].t.pos);
      return false;
    }
  }
  return true;
}

// LEVEL left in a query level without CONNECT BY, once the hierarchies are rewritten, is
// ORA-01788 as on the server, never a column "Level" the engine would find by it.
bool levelOutsideHierarchy(const std::vector<Node>& L, Ctx& ctx) {
  bool connect = false;
  const Node* level = nullptr;
  std::function<bool(const std::vector<Node>&)> scan = [&](const std::vector<Node>& V) {
    for (size_t i = 0; i < V.size(); ++i) {
      if (V[i].group) {
        if (isQuery(V[i]) ? levelOutsideHierarchy(V[i].kids, ctx) : scan(V[i].kids)) return true;
        continue;
      }
      connect = connect || (is(V[i], "CONNECT") && i + 1 < V.size() && is(V[i + 1], "BY"));
      if (!level && is(V[i], "LEVEL") && !(i > 0 && isOp(V[i - 1], "."))) level = &V[i];
    }
    return false;
  };
  if (scan(L)) return true;
  if (!level || connect) return false;
  OraError e = ora(1788, "CONNECT BY clause required in this query block");
  e.offset = static_cast<int>(level->t.pos);
  failWith(ctx, e);
  return true;
}

bool rewriteOracle(std::vector<Token>& toks, TranslateContext& tctx, Translation& out, OraError& err) {
  std::vector<Node> L;
  size_t i = 0;
  if (!buildTree(toks, i, L, false, err)) return false;
  if (L.empty()) return true;
  if (!refusePivot(L, err)) return false;
  havingAfterGroupBy(L);
  rewriteExtract(L);
  rewriteLiterals(L);
  Ctx ctx;
  ctx.conn = tctx.conn;
  ctx.src = tctx.source;
  ctx.out = &out;
  ctx.err = &err;
  ctx.plsqlExpression = tctx.plsqlExpression;
  rewriteRecursiveWith(L, ctx);
  if (ctx.failed) return false;
  rewriteListagg(L, ctx);
  windowNulls(L, ctx);
  rewriteQuantified(L, ctx);
  if (ctx.failed) return false;
  wrapScalarSubqueries(L, false, ctx);
  if (ctx.failed) return false;
  rewriteGroupingSets(L, ctx);
  rewriteNestedAggregates(L, ctx);
  if (out.kind == StmtKind::Select) rewriteHierarchy(L, ctx);
  if (out.kind == StmtKind::Insert && L.size() > 2 && (is(L[1], "ALL") || is(L[1], "FIRST"))) {
    // The statement itself is not run: its steps are.
    if (!translateInsertAll(L, tctx, out, err)) return false;
    toks.clear();
    flatten(L, toks);
    return true;
  }
  if (out.kind == StmtKind::Insert) {
    // INSERT ... SELECT ... CONNECT BY: the query's own hierarchy
    size_t sel = find(L, "SELECT");
    if (sel < L.size()) {
      std::vector<Node> query = slice(L, sel, L.size());
      L.erase(L.begin() + static_cast<long>(sel), L.end());
      rewriteHierarchy(query, ctx);
      add(L, std::move(query));
    }
  }
  bool query = out.kind == StmtKind::Select || out.kind == StmtKind::Insert || out.kind == StmtKind::Update ||
               out.kind == StmtKind::Delete || out.kind == StmtKind::Merge;
  if (ctx.failed || (query && levelOutsideHierarchy(L, ctx))) return false;
  switch (out.kind) {
    case StmtKind::Select:
      ctx.seqAllowed = true;
      processLevel(L, ctx, nullptr, true);
      break;
    case StmtKind::Insert:
    case StmtKind::Update:
    case StmtKind::Delete: processDml(L, ctx); break;
    case StmtKind::Merge:
      // The statement itself is not run: its steps are.
      if (!translateMerge(L, tctx, out, err)) return false;
      break;
    case StmtKind::Create:
    case StmtKind::Alter: {
      if (!checkDdl(L, ctx, out.kind == StmtKind::Create)) return false;
      rewriteColumnTypes(L, ctx);
      keepCheckTexts(L, ctx);
      size_t as = find(L, "AS");
      bool view = find(L, "VIEW") < L.size();
      bool query = as + 1 < L.size() && (is(L[as + 1], "SELECT") || L[as + 1].group);
      const bool withQuery = (view || query) && as < L.size();
      if (withQuery) {
        std::vector<Node> body = slice(L, as + 1, L.size());
        L.erase(L.begin() + static_cast<long>(as) + 1, L.end());
        // The names before the query only: the query reads its own as any query does, where a
        // table's alias comes before a schema of the same name (A.* logged on as A).
        ownSchemaPrefixes(L, ctx);
        // WITH READ ONLY and WITH CHECK OPTION [CONSTRAINT name] end a view's query: they only
        // bear on changes through the view, which are refused (the text keeps them for that).
        if (view) {
          size_t n = body.size();
          if (n >= 3 && is(body[n - 3], "WITH") && is(body[n - 2], "READ") && is(body[n - 1], "ONLY")) {
            body.resize(n - 3);
          } else {
            size_t w = n >= 5 && is(body[n - 2], "CONSTRAINT") ? n - 5 : n - 3;
            if (n >= 3 && w + 2 < n && is(body[w], "WITH") && is(body[w + 1], "CHECK") && is(body[w + 2], "OPTION"))
              body.resize(w);
          }
        }
        // Without a list of their own, the columns take the query's names, each once.
        if (tctx.source && !L[as - 1].group && !nameGivenTwice(body, *tctx.source).empty()) {
          err = ora(957);
          err.offset = static_cast<int>(body[0].t.pos);
          return false;
        }
        ctx.topDone = true;
        ctx.seqAllowed = !view;
        ctx.view = view;
        processLevel(body, ctx, nullptr, false);
        for (Node& n : body) L.push_back(std::move(n));
      }
      // CREATE OR REPLACE: the old object goes first (done by the executor)
      if (L.size() > 2 && is(L[1], "OR") && is(L[2], "REPLACE")) L.erase(L.begin() + 1, L.begin() + 3);
      if (!withQuery) ownSchemaPrefixes(L, ctx);
      break;
    }
    case StmtKind::Truncate: {
      size_t tb = find(L, "TABLE");
      if (tb < L.size()) {
        std::vector<Node> rest = slice(L, tb + 1, L.size());
        L = {word("DELETE"), word("FROM")};
        for (Node& n : rest) L.push_back(std::move(n));
      }
    }
      [[fallthrough]];
    case StmtKind::Drop: ownSchemaPrefixes(L, ctx); break;
    default: break;
  }
  if (ctx.failed) return false;
  balanceConditions(L);
  toks.clear();
  flatten(L, toks);
  return true;
}

}  // namespace liteoci
