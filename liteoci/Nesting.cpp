// Statements nested deeper than the engine's parser takes, made flatter. The engine keeps every
// open parenthesis, call and CASE of a statement on a small stack: some thirty calls, twenty
// CASE or fifteen sub-queries in FROM deep, it refuses the statement, where the server takes 255
// levels. A statement it refuses so is written again, meaning the same, with less nesting:
// - a searched CASE in the ELSE of another joins it: CASE WHEN a THEN x ELSE CASE WHEN b ...
//   END END is CASE WHEN a THEN x WHEN b ... END;
// - the sub-queries of FROM clauses become queries of one WITH at the statement's head, in
//   their place their names (the server's inline views see no columns of the query around
//   them, so they need none);
// - a part of an expression still nested deeper than a few levels becomes a statement of its
//   own, SELECT part, which ORA_EXPR runs over the columns and binds the part reads; the call
//   names the statement by its number, so that parts within parts do not repeat each other.
#include "liteoci/Sql.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace liteoci {

namespace {

// Levels that a part of an expression given a statement of its own is kept to.
constexpr int kShallow = kMayNestTooDeeply;
// The most columns and binds a part may read: ORA_EXPR takes them as arguments.
constexpr size_t kMostReads = 100;
// The most parts the process keeps statements of.
constexpr size_t kMostParts = 100000;

// The statements of the parts, by number, shared by every session of the process.
class PartTexts {
public:
  // The number of sql, or -1 when no more are kept.
  long long add(const std::string& sql) {
    std::lock_guard<std::mutex> lock(mu_);
    auto found = ids_.find(sql);
    if (found != ids_.end()) return found->second;
    if (texts_.size() == kMostParts) return -1;
    texts_.push_back(sql);
    return ids_[sql] = static_cast<long long>(texts_.size()) - 1;
  }
  bool get(long long id, std::string& sql) {
    std::lock_guard<std::mutex> lock(mu_);
    if (id < 0 || id >= static_cast<long long>(texts_.size())) return false;
    sql = texts_[static_cast<size_t>(id)];
    return true;
  }

private:
  std::mutex mu_;
  std::map<std::string, long long> ids_;
  std::vector<std::string> texts_;
};

PartTexts& partTexts() {
  static PartTexts texts;
  return texts;
}

bool word(const Token& t, const char* w) { return t.isWord(w); }
bool opIs(const Token& t, const char* o) { return t.type == Token::Op && t.text == o; }

// A statement as a tree: parentheses and CASE ... END are parts holding what they enclose.
struct Part {
  enum Kind { Leaf, Paren, Case } kind = Leaf;
  Token t;       // the leaf, "(" or CASE
  Token close;   // ")" or END
  std::vector<Part> kids;
};

bool isParen(const Part& p) { return p.kind == Part::Paren; }

// Reads tokens from i into out until the ")" or END that closes the enclosing part.
void buildParts(const std::vector<Token>& toks, size_t& i, std::vector<Part>& out, Part::Kind in) {
  while (i < toks.size()) {
    const Token& t = toks[i];
    if ((in == Part::Paren && opIs(t, ")")) || (in == Part::Case && word(t, "END"))) return;
    Part p;
    p.t = t;
    ++i;
    if (opIs(t, "(") || word(t, "CASE")) {
      p.kind = opIs(t, "(") ? Part::Paren : Part::Case;
      buildParts(toks, i, p.kids, p.kind);
      if (i < toks.size()) p.close = toks[i++];
      else p.close = Token{p.kind == Part::Paren ? Token::Op : Token::Word, p.kind == Part::Paren ? ")" : "END", t.pos};
    }
    out.push_back(std::move(p));
  }
}

void flattenParts(const std::vector<Part>& parts, std::vector<Token>& out) {
  for (const Part& p : parts) {
    out.push_back(p.t);
    if (p.kind == Part::Leaf) continue;
    flattenParts(p.kids, out);
    out.push_back(p.close);
  }
}

int depthOf(const std::vector<Part>& parts) {
  int d = 0;
  for (const Part& p : parts)
    if (p.kind != Part::Leaf) d = std::max(d, 1 + depthOf(p.kids));
  return d;
}

bool isQuery(const Part& p) {
  return isParen(p) && !p.kids.empty() && (word(p.kids[0].t, "SELECT") || word(p.kids[0].t, "WITH"));
}

// ---- CASE in ELSE ------------------------------------------------------------------------------

bool searched(const Part& p) { return p.kind == Part::Case && !p.kids.empty() && word(p.kids[0].t, "WHEN"); }

void joinElseCases(std::vector<Part>& parts) {
  for (Part& p : parts) {
    if (p.kind == Part::Leaf) continue;
    joinElseCases(p.kids);
    if (!searched(p)) continue;
    std::vector<Part>& k = p.kids;
    if (k.size() < 2 || k[k.size() - 2].kind != Part::Leaf || !word(k[k.size() - 2].t, "ELSE")) continue;
    Part* inner = &k.back();
    while (isParen(*inner) && inner->kids.size() == 1) inner = &inner->kids[0];  // ELSE (CASE ... END)
    if (!searched(*inner)) continue;
    std::vector<Part> more = std::move(inner->kids);
    k.pop_back();
    k.pop_back();
    for (Part& m : more) k.push_back(std::move(m));
  }
}

// ---- Sub-queries of FROM into WITH -------------------------------------------------------------

struct Hoisting {
  std::vector<std::pair<std::string, Part>> queries;  // name and its parenthesised query
  std::set<std::string> innerNames;                   // names of WITH clauses below the head
};

void collectInnerNames(const std::vector<Part>& parts, bool head, std::set<std::string>& names) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    if (p.kind != Part::Leaf) collectInnerNames(p.kids, false, names);
    // NAME [(columns)] AS ( after WITH or a comma of its list
    if (!head && p.kind == Part::Leaf && (p.t.type == Token::Word || p.t.type == Token::QIdent) && i > 0 &&
        (word(parts[i - 1].t, "WITH") || opIs(parts[i - 1].t, ",")) && i + 2 < parts.size()) {
      size_t as = i + 1 + (isParen(parts[i + 1]) ? 1 : 0);
      if (as + 1 < parts.size() && word(parts[as].t, "AS") && isParen(parts[as + 1])) names.insert(upper(p.t.text));
    }
  }
}

bool namesAny(const std::vector<Part>& parts, const std::set<std::string>& names) {
  for (const Part& p : parts) {
    if (p.kind == Part::Leaf && (p.t.type == Token::Word || p.t.type == Token::QIdent) && names.count(upper(p.t.text)))
      return true;
    if (p.kind != Part::Leaf && namesAny(p.kids, names)) return true;
  }
  return false;
}

void hoistFromQueries(std::vector<Part>& parts, Hoisting& h) {
  bool inFrom = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    Part& p = parts[i];
    if (p.kind == Part::Leaf) {
      if (word(p.t, "FROM") || word(p.t, "JOIN")) inFrom = true;
      else if ((word(p.t, "WHERE") || word(p.t, "GROUP") || word(p.t, "HAVING") || word(p.t, "ORDER") ||
                word(p.t, "ON") || word(p.t, "USING") || word(p.t, "UNION") || word(p.t, "INTERSECT") ||
                word(p.t, "EXCEPT") || word(p.t, "LIMIT") || word(p.t, "WINDOW") || word(p.t, "SELECT") ||
                word(p.t, "SET") || word(p.t, "VALUES") || word(p.t, "RETURNING")))
        inFrom = false;
      continue;
    }
    hoistFromQueries(p.kids, h);
    bool fromItem = inFrom && i > 0 && (word(parts[i - 1].t, "FROM") || word(parts[i - 1].t, "JOIN") ||
                                        opIs(parts[i - 1].t, ","));
    if (!fromItem || !isQuery(p) || namesAny(p.kids, h.innerNames)) continue;
    std::string name = "\"ORA$V" + std::to_string(h.queries.size() + 1) + "\"";
    Part ref;
    ref.t = Token{Token::QIdent, name, p.t.pos};
    h.queries.emplace_back(name, std::move(p));
    p = std::move(ref);
  }
}

// The statement's head gets the hoisted queries: a WITH of its own, or the one it has.
bool hoistIntoWith(std::vector<Part>& top) {
  std::vector<Token> all;
  flattenParts(top, all);
  for (const Token& t : all)
    if (word(t, "RECURSIVE")) return false;
  Hoisting h;
  collectInnerNames(top, true, h.innerNames);
  // a WITH at the head, or the query after CREATE ... AS
  size_t at = 0;
  if (word(top[0].t, "CREATE")) {
    while (at < top.size() && !word(top[at].t, "AS")) ++at;
    if (++at >= top.size()) return false;
  }
  hoistFromQueries(top, h);
  if (h.queries.empty()) return false;
  std::vector<Part> head;
  auto leaf = [&](Token::Type type, const char* text) {
    Part p;
    p.t = Token{type, text, top[at].t.pos};
    return p;
  };
  bool hasWith = word(top[at].t, "WITH");
  if (!hasWith) head.push_back(leaf(Token::Word, "WITH"));
  for (size_t k = 0; k < h.queries.size(); ++k) {
    if (k) head.push_back(leaf(Token::Op, ","));
    head.push_back(leaf(Token::QIdent, h.queries[k].first.c_str()));
    head.push_back(leaf(Token::Word, "AS"));
    head.push_back(std::move(h.queries[k].second));
  }
  if (hasWith) head.push_back(leaf(Token::Op, ","));
  top.insert(top.begin() + static_cast<long>(at + (hasWith ? 1 : 0)), std::make_move_iterator(head.begin()),
             std::make_move_iterator(head.end()));
  return true;
}

// ---- Deep parts of expressions as statements of their own --------------------------------------

// Words of the engine's expressions that name no column.
bool expressionWord(const Token& t) {
  static const char* const kWords[] = {"AND", "OR", "NOT", "NULL", "IS", "IN", "LIKE", "GLOB", "ESCAPE", "BETWEEN",
                                       "EXISTS", "CAST", "AS", "COLLATE", "DISTINCT", "TRUE", "FALSE", "WHEN",
                                       "THEN", "ELSE", "FROM", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
                                       "ISNULL", "NOTNULL", "REGEXP", "MATCH"};
  for (const char* w : kWords)
    if (word(t, w)) return true;
  return false;
}

// Calls that read more than the row: aggregates and window functions.
bool readsRows(const std::vector<Part>& parts, size_t i) {
  static const char* const kNames[] = {
      "COUNT", "SUM", "AVG", "MIN", "MAX", "TOTAL", "GROUP_CONCAT", "STRING_AGG", "STDDEV", "VARIANCE",
      "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP", "COVAR_POP", "COVAR_SAMP", "CORR", "REGR_SLOPE",
      "REGR_INTERCEPT", "REGR_COUNT", "REGR_R2", "REGR_AVGX", "REGR_AVGY", "REGR_SXX", "REGR_SYY", "REGR_SXY",
      "ORA_LISTAGG", "ORA_KEEP", "ORA_PERCENTILE", "ORA_HYPO_RANK", "ORA_HYPO_DENSE_RANK", "ORA_HYPO_PERCENT_RANK",
      "ORA_HYPO_CUME_DIST", "ORA_SINGLE", "ORA_NTH", "ROW_NUMBER", "RANK", "DENSE_RANK", "PERCENT_RANK",
      "CUME_DIST", "NTILE", "LAG", "LEAD", "FIRST_VALUE", "LAST_VALUE", "NTH_VALUE", "ORA_ROWSEQ"};
  if (i + 1 >= parts.size() || !isParen(parts[i + 1])) return false;
  if (i + 2 < parts.size() && (word(parts[i + 2].t, "OVER") || word(parts[i + 2].t, "FILTER"))) return true;
  for (const char* n : kNames)
    if (word(parts[i].t, n)) return true;
  return false;
}

// Whether parts read only the row they stand in: no query, aggregate or window function.
bool rowOnly(const std::vector<Part>& parts) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    if (p.kind == Part::Leaf && (word(p.t, "SELECT") || word(p.t, "WITH") || word(p.t, "OVER") || readsRows(parts, i)))
      return false;
    if (p.kind != Part::Leaf && !rowOnly(p.kids)) return false;
  }
  return true;
}

struct Lifting {
  sqlite3* h = nullptr;
};

// Replaces the column references and binds of parts with ?1, ?2 ..., collecting them in reads.
bool parameterise(std::vector<Part>& parts, std::vector<std::vector<Part>>& reads, std::map<std::string, int>& index) {
  for (size_t i = 0; i < parts.size(); ++i) {
    Part& p = parts[i];
    if (p.kind != Part::Leaf) {
      if (!parameterise(p.kids, reads, index)) return false;
      continue;
    }
    bool bind = p.t.type == Token::Word && p.t.text.size() > 1 && p.t.text[0] == '?';
    bool name = (p.t.type == Token::Word || p.t.type == Token::QIdent) && !bind && !expressionWord(p.t);
    if (!bind && !name) continue;
    if (name && i + 1 < parts.size() && isParen(parts[i + 1])) continue;  // a function
    if (name && i > 0 && (word(parts[i - 1].t, "AS") || word(parts[i - 1].t, "COLLATE"))) continue;  // a type
    size_t j = i;  // A.B.C
    while (name && j + 2 < parts.size() && opIs(parts[j + 1].t, ".") && parts[j + 2].kind == Part::Leaf) j += 2;
    std::string key;
    std::vector<Part> ref;
    for (size_t k = i; k <= j; ++k) {
      key += parts[k].t.text + (parts[k].t.type == Token::QIdent ? "" : "\x01");
      ref.push_back(parts[k]);
    }
    key = upper(key);
    auto found = index.find(key);
    if (found == index.end()) {
      if (reads.size() == kMostReads) return false;
      reads.push_back(std::move(ref));
      found = index.emplace(key, static_cast<int>(reads.size())).first;
    }
    Part param;
    param.t = Token{Token::Word, "?" + std::to_string(found->second), p.t.pos};
    parts.erase(parts.begin() + static_cast<long>(i), parts.begin() + static_cast<long>(j) + 1);
    parts.insert(parts.begin() + static_cast<long>(i), std::move(param));
  }
  return true;
}

std::string sqlOf(const std::vector<Part>& parts) {
  std::vector<Token> toks;
  flattenParts(parts, toks);
  Translation t;
  emitSql(toks, t);
  return t.sql;
}

// parts[a, b), a call or a parenthesised expression or a CASE, as ORA_EXPR('SELECT ...', reads...);
// false where it reads more than its row or the engine does not take it as a statement.
bool liftPart(std::vector<Part>& parts, size_t a, size_t b, Lifting& lf) {
  std::vector<Part> unit(parts.begin() + static_cast<long>(a), parts.begin() + static_cast<long>(b));
  if (!rowOnly(unit)) return false;
  std::vector<std::vector<Part>> reads;
  std::map<std::string, int> index;
  if (!parameterise(unit, reads, index)) return false;
  std::string sql = "SELECT " + sqlOf(unit);
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(lf.h, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) == SQLITE_OK && st &&
            sqlite3_column_count(st) == 1 && sqlite3_bind_parameter_count(st) == static_cast<int>(reads.size());
  sqlite3_finalize(st);
  long long id = ok ? partTexts().add(sql) : -1;
  if (id < 0) return false;
  size_t pos = parts[a].t.pos;
  Part call, args;
  call.t = Token{Token::Word, "ORA_EXPR", pos};
  args.kind = Part::Paren;
  args.t = Token{Token::Op, "(", pos};
  args.close = Token{Token::Op, ")", pos};
  Part number;
  number.t = Token{Token::Num, std::to_string(id), pos};
  args.kids.push_back(std::move(number));
  for (std::vector<Part>& r : reads) {
    Part comma;
    comma.t = Token{Token::Op, ",", pos};
    args.kids.push_back(std::move(comma));
    for (Part& x : r) args.kids.push_back(std::move(x));
  }
  parts.erase(parts.begin() + static_cast<long>(a), parts.begin() + static_cast<long>(b));
  parts.insert(parts.begin() + static_cast<long>(a), {std::move(call), std::move(args)});
  return true;
}

// Whether the parenthesis at i holds a value: not a query, a list, a table's columns or a window.
bool valueParen(const std::vector<Part>& parts, size_t i) {
  const Part& p = parts[i];
  if (!isParen(p) || isQuery(p)) return false;
  for (const Part& k : p.kids)
    if (opIs(k.t, ",")) return false;
  if (i == 0) return true;
  const Token& before = parts[i - 1].t;
  static const char* const kNot[] = {"IN", "EXISTS", "VALUES", "OVER", "AS", "FROM", "JOIN", "USING", "INTO",
                                     "TABLE", "FILTER", "WITHIN", "KEEP", "PARTITION", "BY"};
  for (const char* w : kNot)
    if (word(before, w)) return false;
  return !((before.type == Token::Word && !expressionWord(before)) || before.type == Token::QIdent);
}

bool isCall(const std::vector<Part>& parts, size_t i) {
  return i + 1 < parts.size() && isParen(parts[i + 1]) && parts[i].kind == Part::Leaf &&
         (parts[i].t.type == Token::Word || parts[i].t.type == Token::QIdent) && !expressionWord(parts[i].t);
}

// Lifts, from the bottom up, every part nested deeper than kShallow levels; the depth left.
int liftDeep(std::vector<Part>& parts, Lifting& lf) {
  int d = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    Part& p = parts[i];
    if (p.kind == Part::Leaf) continue;
    int pd = 1 + liftDeep(p.kids, lf);
    if (pd > kShallow) {
      size_t a = i > 0 && isCall(parts, i - 1) ? i - 1 : i;
      bool value = p.kind == Part::Case || a < i || valueParen(parts, i);
      if (value && liftPart(parts, a, i + 1, lf)) {
        i = a + 1;
        pd = 1;
      }
    }
    d = std::max(d, pd);
  }
  return d;
}

}  // namespace

int nestingDepth(const std::vector<Token>& toks) {
  int d = 0, most = 0;
  for (const Token& t : toks) {
    if (opIs(t, "(") || word(t, "CASE")) most = std::max(most, ++d);
    else if (opIs(t, ")") || word(t, "END")) d = std::max(d - 1, 0);
  }
  return most;
}

bool flattenNesting(const std::vector<Token>& toks, sqlite3* h, Translation& out) {
  std::vector<Part> top;
  size_t i = 0;
  buildParts(toks, i, top, Part::Leaf);
  if (top.empty() || i != toks.size()) return false;
  int before = depthOf(top);
  joinElseCases(top);
  hoistIntoWith(top);
  Lifting lf;
  lf.h = h;
  liftDeep(top, lf);
  if (depthOf(top) >= before) return false;
  std::vector<Token> flat;
  flattenParts(top, flat);
  emitSql(flat, out);
  return true;
}

namespace {

// ORA_EXPR(part, values...): the value of the part's statement, "SELECT expression", with the
// values bound to ?1, ?2 ...: a part of an expression nested too deeply for one statement. The
// statement is prepared once per statement that calls it.
void exprFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* st = static_cast<sqlite3_stmt*>(sqlite3_get_auxdata(ctx, 0));
  sqlite3* db = sqlite3_context_db_handle(ctx);
  if (!st) {
    std::string sql;
    if (argc < 1 || !partTexts().get(sqlite3_value_int64(argv[0]), sql)) {
      sqlite3_result_error(ctx, "ORA-00909: invalid number of arguments", -1);
      return;
    }
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
      sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
      return;
    }
    sqlite3_set_auxdata(ctx, 0, st, [](void* p) { sqlite3_finalize(static_cast<sqlite3_stmt*>(p)); });
    st = static_cast<sqlite3_stmt*>(sqlite3_get_auxdata(ctx, 0));
    if (!st) {
      sqlite3_result_error(ctx, "ORA-04030: out of process memory", -1);
      return;
    }
  }
  for (int k = 1; k < argc; ++k) sqlite3_bind_value(st, k, argv[k]);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
  } else if (rc == SQLITE_DONE) {
    sqlite3_result_null(ctx);
  } else {
    sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_result_error_code(ctx, rc);
  }
  sqlite3_reset(st);
}

}  // namespace

void registerExpressionParts(sqlite3* h) {
  sqlite3_create_function_v2(h, "ORA_EXPR", -1, SQLITE_UTF8, nullptr, exprFunction, nullptr, nullptr, nullptr);
}

}  // namespace liteoci
