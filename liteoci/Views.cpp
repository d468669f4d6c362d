// Changes through a view of one table's own columns: INSERT, UPDATE and DELETE written against
// the view become the same statements against its table, limited to the rows the view shows.
// WITH CHECK OPTION holds the rows they write to the view's condition (ORA-01402) through a
// temporary trigger on the table while the statement runs. Other views stay refused.
#include "liteoci/Stmt.h"

namespace liteoci {

namespace {

bool viewIdent(const Token& t) { return t.type == Token::Word || t.type == Token::QIdent; }

std::string viewName(const Token& t) {
  return t.type == Token::QIdent ? t.text.substr(1, t.text.size() - 2) : upper(t.text);
}

bool viewOp(const std::vector<Token>& sig, size_t i, const char* o) {
  return i < sig.size() && sig[i].type == Token::Op && sig[i].text == o;
}

std::string viewQuoted(const std::string& name) { return "\"" + name + "\""; }

// Words that follow a table's name in a statement, never its alias.
bool viewClauseWord(const Token& t) {
  for (const char* w : {"SET", "WHERE", "VALUES", "SELECT", "WITH", "RETURNING", "RETURN", "LOG"})
    if (t.isWord(w)) return true;
  return false;
}

// A view the library changes through: SELECT of plain columns (or *) of one table, a condition
// at most, nothing that groups, joins, numbers or sorts.
struct SimpleView {
  std::string owner, table, db;  // the table
  std::string qualifier;         // the name the view's condition qualifies its columns with
  std::string fromText;          // "owner.table alias" as the view writes it
  std::vector<std::string> cols;
  std::string cond;  // the condition as written; empty for none
  std::vector<Token> condTokens;
  bool checkOption = false;
};

// Whether db holds a table (or a view) of the name.
bool viewSchemaHas(Connection& c, const std::string& db, const std::string& name, const char* type) {
  sqlite3_stmt* st = nullptr;
  std::string sql = "SELECT type FROM \"" + db + "\".sqlite_master WHERE name = ?";
  bool found = false;
  if (db.find('"') == std::string::npos && sqlite3_prepare_v2(c.h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
      if (const unsigned char* t = sqlite3_column_text(st, 0))
        found = std::string(reinterpret_cast<const char*>(t)) == type;
  }
  sqlite3_finalize(st);
  return found;
}

bool readSimpleView(Connection& c, const std::string& viewOwner, const std::string& view, SimpleView& v,
                    bool& readOnly) {
  readOnly = false;
  // most changes are of tables: the catalogue is asked only for a view
  if (!viewSchemaHas(c, schemaDatabase(&c, viewOwner), view, "view")) return false;
  std::vector<Row> rows;
  OraError err;
  {
    std::lock_guard<std::mutex> lock(c.db->mu);
    if (!catalogExec(*c.db, "SELECT text FROM view_texts WHERE owner = ? AND name = ?",
                     {Value::text(viewOwner), Value::text(view)}, err, &rows))
      return false;
  }
  if (rows.empty() || rows[0].empty() || rows[0][0].kind != Value::Text) return false;
  const std::string& text = rows[0][0].s;
  std::vector<Token> toks, sig;
  if (!tokenize(text, toks, err)) return false;
  for (Token& t : toks)
    if (t.type != Token::Space && t.type != Token::Comment && !(t.type == Token::Op && t.text == ";"))
      sig.push_back(std::move(t));
  char option;
  sig.resize(viewOptionAt(sig, option));
  readOnly = option == 'R';
  v.checkOption = option == 'C';
  if (readOnly || sig.empty() || !sig[0].isWord("SELECT")) return false;
  size_t i = 1;
  if (i < sig.size() && sig[i].isWord("ALL")) ++i;
  // the items: * or [qualifier.]column, an alias only of the column's own name
  std::vector<std::string> named;
  bool star = false;
  while (i < sig.size() && !sig[i].isWord("FROM")) {
    if (viewOp(sig, i, "*")) {
      star = true;
      ++i;
    } else if (viewIdent(sig[i]) && viewOp(sig, i + 1, ".") && viewOp(sig, i + 2, "*")) {
      star = true;
      i += 3;
    } else if (viewIdent(sig[i]) && !sig[i].isWord("DISTINCT") && !sig[i].isWord("UNIQUE")) {
      if (viewOp(sig, i + 1, ".")) {
        if (i + 2 >= sig.size() || !viewIdent(sig[i + 2])) return false;
        i += 2;
      }
      std::string col = viewName(sig[i++]);
      if (i < sig.size() && sig[i].isWord("AS")) ++i;
      if (i < sig.size() && viewIdent(sig[i]) && !sig[i].isWord("FROM")) {
        if (viewName(sig[i]) != col) return false;
        ++i;
      }
      named.push_back(col);
    } else {
      return false;
    }
    if (viewOp(sig, i, ",")) ++i;
    else if (i < sig.size() && !sig[i].isWord("FROM")) return false;
  }
  if (i >= sig.size() || (star && !named.empty())) return false;
  // FROM [owner.]table [alias] [WHERE condition]
  size_t from = ++i;
  if (i >= sig.size() || !viewIdent(sig[i])) return false;
  v.owner = viewOwner;
  v.table = viewName(sig[i]);
  if (viewOp(sig, i + 1, ".")) {
    if (i + 2 >= sig.size() || !viewIdent(sig[i + 2])) return false;
    v.owner = v.table;
    v.table = viewName(sig[i + 2]);
    i += 2;
  }
  v.qualifier = v.table;
  ++i;
  if (i < sig.size() && viewIdent(sig[i]) && !sig[i].isWord("WHERE")) v.qualifier = viewName(sig[i++]);
  v.fromText = text.substr(sig[from].pos, sig[i - 1].end() - sig[from].pos);
  if (i < sig.size()) {
    if (!sig[i].isWord("WHERE") || i + 1 >= sig.size()) return false;
    int depth = 0;
    for (size_t k = i + 1; k < sig.size(); ++k) {
      const Token& t = sig[k];
      if (viewOp(sig, k, "(")) ++depth;
      if (viewOp(sig, k, ")")) --depth;
      if (t.isWord("ROWNUM") || t.isWord("PRIOR") || t.isWord("LEVEL")) return false;
      if (depth == 0 && (t.isWord("GROUP") || t.isWord("HAVING") || t.isWord("CONNECT") || t.isWord("START") ||
                         t.isWord("ORDER") || t.isWord("UNION") || t.isWord("INTERSECT") || t.isWord("MINUS") ||
                         t.isWord("FETCH") || t.isWord("OFFSET") || t.isWord("FOR")))
        return false;
    }
    v.condTokens.assign(sig.begin() + static_cast<long>(i) + 1, sig.end());
    v.cond = text.substr(sig[i + 1].pos, sig.back().end() - sig[i + 1].pos);
  }
  // a table of a schema of the session, whose columns the view shows under their own names
  v.db = schemaDatabase(&c, v.owner);
  if (v.db.empty()) return false;
  if (!viewSchemaHas(c, v.db, v.table, "table")) return false;
  const auto& tableCols = declaredColumns(&c, v.db, v.table);
  if (star) {
    for (const auto& col : tableCols) v.cols.push_back(col.first);
  } else {
    for (const std::string& n : named) {
      bool found = false;
      for (const auto& col : tableCols) found = found || upper(col.first) == upper(n);
      if (!found) return false;
      v.cols.push_back(n);
    }
  }
  const auto& viewCols = declaredColumns(&c, schemaDatabase(&c, viewOwner), view);
  if (viewCols.size() != v.cols.size()) return false;
  for (size_t k = 0; k < v.cols.size(); ++k)
    if (upper(viewCols[k].first) != upper(v.cols[k])) return false;
  return true;
}

// The view's condition with its columns qualified by the statement's name of the table.
std::string conditionFor(const SimpleView& v, const std::string& qualifier) {
  std::string out;
  const std::vector<Token>& t = v.condTokens;
  size_t base = t.front().pos;
  size_t at = base;
  for (size_t k = 0; k < t.size(); ++k) {
    out += v.cond.substr(at - base, t[k].pos - at);
    if (viewIdent(t[k]) && viewName(t[k]) == v.qualifier && viewOp(t, k + 1, ".") &&
        !(k > 0 && viewOp(t, k - 1, ".")))
      out += viewQuoted(qualifier);
    else
      out += v.cond.substr(t[k].pos - base, t[k].end() - t[k].pos);
    at = t[k].end();
  }
  return out;
}

}  // namespace

bool translateViewChange(const std::vector<Token>& sig, const std::string& src, TranslateContext& ctx,
                         Translation& out, OraError& err, bool& handled) {
  handled = false;
  Connection* c = ctx.conn;
  if (!c || sig.size() < 2) return true;
  bool insert = sig[0].isWord("INSERT"), update = sig[0].isWord("UPDATE"), remove = sig[0].isWord("DELETE");
  if (!insert && !update && !remove) return true;
  size_t k = 1;
  if (insert) {
    if (!sig[k].isWord("INTO")) return true;
    ++k;
  } else if (remove && sig[k].isWord("FROM")) {
    ++k;
  }
  if (k >= sig.size() || !viewIdent(sig[k])) return true;
  size_t start = k;
  std::string owner = c->user, view = viewName(sig[k]);
  if (viewOp(sig, k + 1, ".")) {
    if (k + 2 >= sig.size() || !viewIdent(sig[k + 2])) return true;
    owner = view;
    view = viewName(sig[k + 2]);
    k += 2;
  }
  ++k;
  std::string alias;
  if (k < sig.size() && viewIdent(sig[k]) && !viewClauseWord(sig[k])) {
    if (insert) return true;
    alias = viewName(sig[k++]);
  }
  if (schemaDatabase(c, owner).empty()) return true;
  SimpleView v;
  bool readOnly = false;
  if (!readSimpleView(*c, owner, view, v, readOnly)) return true;
  const std::string table = viewQuoted(v.owner) + "." + viewQuoted(v.table);
  const std::string name = alias.empty() ? view : alias;
  std::string text = src.substr(0, sig[start].pos) + (remove && start == 1 ? "FROM " : "") + table;
  size_t rest = sig[k - 1].end();
  if (insert) {
    // without a column list, the view's columns in its order
    bool listed = viewOp(sig, k, "(") && k + 1 < sig.size() && !sig[k + 1].isWord("SELECT") &&
                  !sig[k + 1].isWord("WITH");
    const auto& all = declaredColumns(c, v.db, v.table);
    bool whole = all.size() == v.cols.size();
    for (size_t n = 0; whole && n < all.size(); ++n) whole = upper(all[n].first) == upper(v.cols[n]);
    if (!listed && !whole) {
      text += " (";
      for (size_t n = 0; n < v.cols.size(); ++n) text += (n ? ", " : "") + viewQuoted(v.cols[n]);
      text += ")";
    }
    text += src.substr(rest);
  } else {
    text += " " + viewQuoted(name);
    // the rows the view shows, whatever else the statement asks
    size_t where = sig.size(), returning = sig.size();
    int depth = 0;
    for (size_t n = k; n < sig.size(); ++n) {
      if (viewOp(sig, n, "(")) ++depth;
      if (viewOp(sig, n, ")")) --depth;
      if (depth == 0 && where == sig.size() && sig[n].isWord("WHERE")) where = n;
      if (depth == 0 && (sig[n].isWord("RETURNING") || sig[n].isWord("RETURN"))) returning = n;
    }
    std::string cond = v.cond.empty() ? "" : "(" + conditionFor(v, name) + ")";
    if (where < sig.size()) {
      size_t condStart = sig[where + 1 < sig.size() ? where + 1 : where].pos;
      size_t condEnd = returning < sig.size() ? sig[returning].pos : sig.back().end();  // not a closing ";"
      text += src.substr(rest, sig[where].end() - rest);
      text += cond.empty() ? " (" : " " + cond + " AND (";
      text += src.substr(condStart, condEnd - condStart) + ")";
      if (returning < sig.size()) text += " " + src.substr(condEnd);
    } else {
      size_t condAt = returning < sig.size() ? sig[returning].pos : sig.back().end();
      text += src.substr(rest, condAt - rest);
      if (!cond.empty()) text += " WHERE " + cond;
      if (returning < sig.size()) text += " " + src.substr(condAt);
    }
  }
  handled = true;
  TranslateContext made = ctx;
  if (!translate(text, made, out, err)) {
    err.offset = -1;
    return false;
  }
  out.posMap.clear();
  if (!v.checkOption || remove || v.cond.empty()) return true;
  // The check: a row written must be one the view shows. The table's row is found by its rowid,
  // which the trigger knows as NEW.rowid and the condition's query takes as its one bind.
  Translation probe;
  TranslateContext inner = ctx;
  std::string rowOf = viewQuoted(v.qualifier) + ".OID";
  if (!translate("SELECT 1 FROM " + v.fromText + " WHERE (" + v.cond + ") AND " + rowOf + " = :ORA$ROW", inner, probe,
                 err))
    return false;
  std::string check = probe.sql;
  size_t at = check.find("?1");
  if (probe.slots.size() != 1 || at == std::string::npos || check.find("?1", at + 1) != std::string::npos) {
    err = ora(3001, "unimplemented feature: WITH CHECK OPTION of view " + owner + "." + view);
    return false;
  }
  check.replace(at, 2, "NEW.rowid");
  out.viewCheck = "CREATE TEMP TRIGGER \"LITEOCI$VIEWCHECK\" AFTER " + std::string(insert ? "INSERT" : "UPDATE") +
                  " ON " + viewQuoted(v.db) + "." + viewQuoted(v.table) +
                  " BEGIN SELECT RAISE(ABORT, 'ORA-01402: view WITH CHECK OPTION where-clause violation') WHERE NOT "
                  "EXISTS (" + check + "); END";
  return true;
}

ViewCheck::ViewCheck(sqlite3* h, const Translation& tr) : h_(h), made_(!tr.viewCheck.empty()) {
  if (!made_) return;
  sqlite3_exec(h_, kDrop, nullptr, nullptr, nullptr);
  int rc = sqlite3_exec(h_, tr.viewCheck.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) err_ = sqliteError(h_, rc, tr.viewCheck);
}

ViewCheck::~ViewCheck() {
  if (made_) sqlite3_exec(h_, kDrop, nullptr, nullptr, nullptr);
}

}  // namespace liteoci
