// What the server describes for the items of a query: the type, length, precision and scale
// of each select item, read from the statement as written, before it is rewritten for SQLite.
// Columns keep their declared types through views, inline views, WITH queries and set
// operations; expressions get the lengths the server gives them, never less than what their
// values can reach. CREATE TABLE ... AS SELECT makes its columns with these types.
#include "liteoci/Sql.h"
#include "liteoci/Stmt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace liteoci {
namespace describing {
namespace {

// Also the length given where none can be worked out; text() clamps to it, so adding two lengths
// of 4000 still gives 4000.
constexpr long kTextLimit = 4000;  // the longest VARCHAR2 a query gives
constexpr long kNumberText = 40;   // a number written as text
// Views may refer to views, so the recursion needs an end: at this depth sourceColumns() stops
// reading view texts and uses the declared types.
constexpr int kViewDepth = 8;      // views described inside views
// Marks "no position": a parenthesis without its partner, or a WITH clause that could not be read.
// As the largest size_t it fails tests such as close_[i] < b without a check of its own.
constexpr size_t kNone = SIZE_MAX;

bool isOp(const Token& t, const char* o) { return t.type == Token::Op && t.text == o; }
bool isName(const Token& t) { return t.type == Token::Word || t.type == Token::QIdent; }
// A quoted name loses its quotes and keeps its case, others are folded to upper case: emp gives
// EMP, "Emp" gives Emp. Names are compared as they come out of here.
std::string nameOf(const Token& t) {
  return t.type == Token::QIdent ? t.text.substr(1, t.text.size() - 2) : upper(t.text);
}
bool oneOf(const Token& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (t.isWord(w)) return true;
  return false;
}

// Words that end a FROM list, or stand between its tables, rather than name an alias.
bool endsFrom(const Token& t) {
  return oneOf(t, {"WHERE", "GROUP", "HAVING", "ORDER", "CONNECT", "START", "UNION", "INTERSECT", "MINUS", "EXCEPT",
                   "FOR", "MODEL", "WINDOW", "FETCH", "OFFSET", "PIVOT", "UNPIVOT", "LIMIT"});
}
bool joinWord(const Token& t) {
  return oneOf(t, {"JOIN", "LEFT", "RIGHT", "FULL", "INNER", "OUTER", "CROSS", "NATURAL", "ON", "USING", "APPLY",
                   "PARTITION", "SAMPLE", "AS", "VERSIONS"});
}
// Words that end a select item without being its alias.
bool notAlias(const Token& t) {
  return oneOf(t, {"END", "NULL", "AND", "OR", "NOT", "IS", "IN", "LIKE", "BETWEEN", "ESCAPE", "FROM", "WHERE",
                   "PRIOR", "DISTINCT", "ALL", "UNIQUE", "THEN", "ELSE", "WHEN", "CASE", "AS", "SELECT", "INTO",
                   "CONNECT_BY_ROOT", "INTERVAL"});
}
// Words after which the last word of a select item is their operand, not an alias.
bool takesOperand(const Token& t) {
  return oneOf(t, {"PRIOR", "DISTINCT", "ALL", "UNIQUE", "CONNECT_BY_ROOT", "SELECT", "INTERVAL", "NOT", "AND", "OR",
                   "IS", "IN", "LIKE", "BETWEEN", "ESCAPE", "THEN", "ELSE", "WHEN", "CASE"});
}
// Conditions have no value of their own in a select list.
bool conditionWord(const Token& t) {
  return oneOf(t, {"AND", "OR", "NOT", "IS", "IN", "LIKE", "BETWEEN", "EXISTS", "ESCAPE", "INTERVAL", "MULTISET",
                   "COLLATE", "AT"});
}

// Precision 0 with scale -127 is a NUMBER without limits, which is what arithmetic and numeric
// functions give; oracleTypeName() prints that pair as plain NUMBER.
Described number(sb2 precision = 0, sb1 scale = -127) {
  Described d;
  d.known = true;
  d.col.type = SQLT_NUM;
  d.col.size = 22;
  d.col.precision = precision;
  d.col.scale = scale;
  return d;
}
// The clamp comes before the cast, so a long sum of lengths cannot wrap around in the narrower
// ub2.
Described text(long size, bool fixed = false) {
  Described d;
  d.known = true;
  d.col.type = fixed ? SQLT_AFC : SQLT_CHR;
  d.col.size = static_cast<ub2>(std::clamp(size, 0L, kTextLimit));
  return d;
}
// Goes through parseDeclType so that a computed date is described just as a column declared DATE.
Described date() {
  Described d;
  d.known = true;
  parseDeclType("DATE", d.col);
  return d;
}
// A NULL is known, has length 0 and carries its own flag. isText, isNumber and isDate all refuse
// it, which lets the merging code pass over it when it looks for a type.
Described nullValue() {
  Described d = text(0);
  d.null = true;
  return d;
}
// Keeps the declaration as written beside the parsed form; oracleTypeName() gives it back
// unchanged.
Described declared(const std::string& decl) {
  Described d;
  d.known = true;
  d.decl = decl;
  parseDeclType(decl, d.col);
  return d;
}
bool isText(const Described& d) { return d.known && !d.null && (d.col.type == SQLT_CHR || d.col.type == SQLT_AFC); }
bool isNumber(const Described& d) { return d.known && !d.null && d.col.type == SQLT_NUM; }
bool isDate(const Described& d) { return d.known && !d.null && d.col.type == SQLT_DAT; }

// The characters of a text literal, '' counted once.
long literalLength(const std::string& quoted) {
  // Starts after the opening quote and stops before the closing one. For 'it''s' it counts i, t,
  // the doubled quote and s, which makes 4; for '' it gives 0.
  long n = 0;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\'' && quoted[i + 1] == '\'') ++i;
    ++n;
  }
  return n;
}

// Token indexes, half open: a is the first token, b the one after the last.
struct Range {
  size_t a, b;
};

// A FROM entry: a table, view, inline view or WITH query, and its columns in order.
struct Source {
  // Without an alias both hold the table's name. With one, the name stays, so that a qualifier can
  // match either; findSource() tries the aliases first.
  std::string alias, name;
  std::vector<Described> cols;
  // While this is false the columns are not to be read, even if some were collected; a lookup that
  // could end here then gives an unknown type, not a wrong one.
  bool known = false;
};

// The FROM list of one SELECT, linked to that of the query around it so that correlated columns
// resolve. The outer Level sits on the stack of a select() still running, so the pointer must not
// be kept after the call.
struct Level {
  std::vector<Source> from;
  const Level* outer = nullptr;
  bool starUnsure = false;  // NATURAL or USING: "*" shows a shared column once
};

// A recursive descent over the tokens: query() splits set operations, select() reads one branch,
// readFrom() fills its Level, then expr(), term() and primary() find the type of each item. Tokens
// and source text are held by reference and must outlive the object. Both users of query() from
// outside check balanced() first.
class Describer {
public:
  Describer(const std::vector<Token>& t, const std::string& src, Connection* c, std::string owner, int depth)
      : t_(t), src_(src), c_(c), owner_(std::move(owner)), depth_(depth), close_(t.size(), kNone) {
    // A stack of open parentheses pairs them in one pass. For the tokens f ( a , b ) it sets
    // close_[1] to 5, and next() can then step over the whole group at once.
    std::vector<size_t> open;
    for (size_t i = 0; i < t.size(); ++i) {
      if (isOp(t[i], "(")) open.push_back(i);
      else if (isOp(t[i], ")") && !open.empty()) {
        close_[open.back()] = i;
        open.pop_back();
      } else if (isOp(t[i], ")")) balanced_ = false;
    }
    // A "(" still open at the end counts as unbalanced too, as does a ")" that found the stack
    // empty.
    balanced_ = balanced_ && open.empty();
  }

  bool balanced() const { return balanced_; }
  // Whether plain columns carry their NOT NULL, as CREATE TABLE ... AS SELECT keeps it.
  void askNullability() { nullability_ = true; }

  // The columns of a view, described from the text it was made with (in its owner's schema).
  bool view(const std::string& owner, const std::string& name, std::vector<Described>& out) {
    std::vector<Row> rows;
    OraError err;
    {
      // The lock covers just the catalog read. Describing the text may come back here for a view
      // inside this one, and a std::mutex must not be locked twice by one thread.
      std::lock_guard<std::mutex> lock(c_->db->mu);
      if (!catalogExec(*c_->db, "SELECT text FROM view_texts WHERE owner = ? AND name = ?",
                       {Value::text(owner), Value::text(name)}, err, &rows))
        return false;
    }
    if (rows.empty() || rows[0].empty() || rows[0][0].kind != Value::Text) return false;
    const std::string& body = rows[0][0].s;
    std::vector<Token> toks, sig;
    if (!tokenize(body, toks, err)) return false;
    // Spaces, comments and semicolons go, because the parser looks at neighbours by index: t_[i +
    // 1] must be the next word that counts.
    for (Token& x : toks)
      if (x.type != Token::Space && x.type != Token::Comment && !isOp(x, ";")) sig.push_back(std::move(x));
    char option;
    // Cut before the parentheses are matched, so that the size of sig is the end of the query
    // itself.
    sig.resize(viewOptionAt(sig, option));
    // A new object, so the WITH queries of the calling statement are out of sight and unqualified
    // names resolve in the schema of the view's owner. It refers to sig and body, which live until
    // the return.
    Describer inner(sig, body, c_, owner, depth_ + 1);
    return inner.balanced() && inner.query(0, sig.size(), nullptr, out);
  }

  // The items of the query in [a, b): WITH, set operations, a query in parentheses.
  bool query(size_t a, size_t b, const Level* outer, std::vector<Described>& out) {
    if (a >= b) return false;
    // ctes_ works as a stack: its height is noted here and restored at the end, so that the names
    // of this query's WITH are gone once it is read.
    size_t ctes = ctes_.size();
    size_t i = a;
    bool ok = true;
    if (word(i, "WITH")) ok = (i = withClause(i + 1, b, outer)) != kNone;
    std::vector<Range> branches;
    size_t start = i;
    // next() steps over parentheses, so the set words of a subquery do not split this one. SELECT
    // a FROM t UNION ALL SELECT b FROM u gives two branches, the second starting after ALL.
    for (size_t k = i; ok && k < b; k = next(k))
      if (oneOf(t_[k], {"UNION", "INTERSECT", "MINUS", "EXCEPT"})) {
        branches.push_back({start, k});
        start = k + 1;
        if (start < b && oneOf(t_[start], {"ALL", "DISTINCT"})) ++start;
      }
    branches.push_back({start, b});
    for (size_t n = 0; ok && n < branches.size(); ++n) {
      std::vector<Described> items;
      size_t x = branches[n].a, y = branches[n].b;
      // What follows the closing parenthesis, such as an ORDER BY, has no bearing on the columns
      // and is not read.
      if (x < y && isOp(t_[x], "(") && close_[x] < y) ok = query(x + 1, close_[x], outer, items);
      else if (word(x, "SELECT")) ok = select(x, y, outer, items);
      else ok = false;
      if (!ok) break;
      // The first branch gives the names and the starting types; later ones can only widen or blur
      // those types, position by position. A different number of items makes the whole query
      // unknown.
      if (n == 0) out = std::move(items);
      else if (items.size() != out.size()) ok = false;
      else
        for (size_t k = 0; k < out.size(); ++k) mergeBranch(out[k], items[k]);
    }
    // Done on failure as well. out may then hold a part of the result, so callers must go by the
    // return value.
    ctes_.resize(ctes);
    return ok;
  }

private:
  // Checks the index against the whole token list, so looking a few words ahead is fine at the end
  // of the text. It does not know the end of the range being read.
  bool word(size_t i, const char* w) const { return i < t_.size() && t_[i].isWord(w); }
  // From "(" to the token after its ")", otherwise one token on. i must be a valid index.
  size_t next(size_t i) const { return isOp(t_[i], "(") && close_[i] != kNone ? close_[i] + 1 : i + 1; }
  // The token after the END of the CASE at i, within b.
  size_t caseEnd(size_t i, size_t b) const {
    // Counts nested CASEs: in CASE WHEN a THEN CASE WHEN b THEN 1 END END the count goes 1, 2, 1,
    // 0 and the second END is the match. Without a match the result is b.
    int open = 1;
    for (size_t j = i + 1; j < b; j = next(j)) {
      if (word(j, "CASE")) ++open;
      else if (word(j, "END") && --open == 0) return j + 1;
    }
    return b;
  }
  std::vector<Range> split(size_t a, size_t b) const {
    // Splits at the commas outside parentheses: a, f(b, c) gives two ranges. An empty range gives
    // no parts, while a comma at the end leaves an empty last part, which select() turns down.
    std::vector<Range> parts;
    size_t start = a;
    for (size_t i = a; i < b; i = next(i))
      if (isOp(t_[i], ",")) {
        parts.push_back({start, i});
        start = i + 1;
      }
    if (start < b || !parts.empty()) parts.push_back({start, b});
    return parts;
  }
  std::string textOf(size_t a, size_t b) const {
    if (a >= b) return {};
    // Takes the text from the source, not from the tokens, so the spacing inside it stays as
    // written.
    size_t from = t_[a].pos, to = t_[b - 1].end();
    return to <= src_.size() && from < to ? src_.substr(from, to - from) : std::string();
  }

  // name [(columns)] AS (query), ...: each WITH query is a source for what follows it.
  size_t withClause(size_t i, size_t b, const Level* outer) {
    // One WITH query per turn. Returns the index where the main query starts, or kNone if the
    // clause does not have the expected shape.
    for (;;) {
      if (i >= b || !isName(t_[i])) return kNone;
      std::string name = nameOf(t_[i++]);
      std::vector<std::string> names;
      if (i < b && isOp(t_[i], "(") && close_[i] < b) {
        // Just entries of a single token are taken as names.
        for (const Range& r : split(i + 1, close_[i]))
          if (r.b == r.a + 1) names.push_back(nameOf(t_[r.a]));
        i = close_[i] + 1;
      }
      if (!word(i, "AS") || i + 1 >= b || !isOp(t_[i + 1], "(") || close_[i + 1] >= b) return kNone;
      std::vector<Described> items;
      // A body that cannot be described does not end the clause; the main query may not need its
      // columns.
      bool known = query(i + 2, close_[i + 1], outer, items);
      if (!known) items.clear();
      // The list of names in parentheses replaces the names from the body, by position.
      for (size_t k = 0; k < names.size() && k < items.size(); ++k) items[k].name = names[k];
      i = close_[i + 1] + 1;
      // SEARCH ... SET name adds the row's number in that order, CYCLE ... SET name TO 'Y'
      // DEFAULT 'N' the mark.
      if (word(i, "SEARCH")) {
        while (i < b && !word(i, "SET")) ++i;
        if (i + 1 >= b) return kNone;
        // The added columns go in after the renaming, since the list of names does not cover them,
        // and only to a known query, as an unknown one keeps its list empty.
        if (known) items.push_back(number());
        if (known) items.back().name = nameOf(t_[i + 1]);
        i += 2;
      }
      if (word(i, "CYCLE")) {
        while (i < b && !word(i, "SET")) ++i;
        // Counted from SET: the name is at 1, TO at 2, the first literal at 3, DEFAULT at 4 and
        // the second literal at 5, hence the 6 tokens skipped below.
        if (i + 5 >= b || t_[i + 3].type != Token::Str || t_[i + 5].type != Token::Str) return kNone;
        if (known) {
          // As long as the longer of the two marks: 'Y' and 'N' give VARCHAR2(1).
          items.push_back(text(std::max(literalLength(t_[i + 3].text), literalLength(t_[i + 5].text))));
          items.back().name = nameOf(t_[i + 1]);
        }
        i += 6;
      }
      // Recorded even when unknown, so that the name still hides a table of the same name, whose
      // columns would be the wrong ones.
      ctes_.push_back({name, known, std::move(items)});
      if (i < b && isOp(t_[i], ",")) ++i;
      else return i;
    }
  }

  bool select(size_t s, size_t b, const Level* outer, std::vector<Described>& out) {
    size_t listA = s + 1;
    while (listA < b && oneOf(t_[listA], {"DISTINCT", "ALL", "UNIQUE"})) ++listA;
    // Without a FROM or INTO the list runs to the end of the range, and both keep the value b.
    size_t from = b, listB = b;
    // NTH_VALUE(...) FROM FIRST|LAST [IGNORE|RESPECT NULLS] OVER (...) is no FROM clause
    auto nthFrom = [&](size_t i) {
      // The second word is needed because a table may be called FIRST: FROM FIRST WHERE ...
      // remains a FROM clause.
      return (word(i + 1, "FIRST") || word(i + 1, "LAST")) &&
             (word(i + 2, "IGNORE") || word(i + 2, "RESPECT") || word(i + 2, "OVER"));
    };
    for (size_t i = listA; i < b; i = next(i))
      if ((word(i, "FROM") && !nthFrom(i)) || word(i, "INTO")) {
        listB = i;
        break;
      }
    // Searched from the end of the list, since INTO and its targets may stand between the list and
    // FROM.
    for (size_t i = listB; i < b; i = next(i))
      if (word(i, "FROM")) {
        from = i;
        break;
      }
    Level level;
    level.outer = outer;
    if (from < b) {
      size_t end = from + 1;
      while (end < b && !endsFrom(t_[end])) end = next(end);
      // The tables come first although they are written after the list: the items get their types
      // from them.
      readFrom(from + 1, end, level);
    }
    for (const Range& it : split(listA, listB)) {
      if (it.a >= it.b) return false;
      if (it.b == it.a + 1 && isOp(t_[it.a], "*")) {
        // A shared column would be counted twice, and each later item would then sit in the wrong
        // position.
        if (level.starUnsure) return false;
        for (const Source& src : level.from) {
          // With one table unknown, the number of columns behind the star is unknown too, so the
          // query as a whole cannot be described.
          if (!src.known) return false;
          out.insert(out.end(), src.cols.begin(), src.cols.end());
        }
        continue;
      }
      if (it.b >= it.a + 3 && isOp(t_[it.b - 1], "*") && isOp(t_[it.b - 2], ".")) {
        // The token before the dot is the table, so hr.emp.* looks for EMP and ignores the owner.
        const Source* src = findSource(level, nameOf(t_[it.b - 3]));
        if (!src || !src->known || level.starUnsure) return false;
        out.insert(out.end(), src->cols.begin(), src->cols.end());
        continue;
      }
      size_t end = it.b;
      std::string alias;
      // A lone token is the expression itself, and a word such as END or NULL closes one; neither
      // can be an alias.
      if (it.b - it.a >= 2 && isName(t_[it.b - 1]) && !notAlias(t_[it.b - 1])) {
        const Token& prev = t_[it.b - 2];
        // After an operator the last name is an operand: in a + b or t.col there is no alias. A
        // ")" is the exception, as in COUNT(*) total.
        bool operatorBefore = prev.type == Token::Op && prev.text != ")";
        if (prev.isWord("AS")) {
          alias = nameOf(t_[it.b - 1]);
          end = it.b - 2;
        } else if (!operatorBefore && !takesOperand(prev)) {
          alias = nameOf(t_[it.b - 1]);
          end = it.b - 1;
        }
      }
      Described d = expr(it.a, end, level);
      if (!plainColumn(it.a, end)) d.col.nullable = 1;  // an expression may be NULL whatever it reads
      // The alias wins, then the column's own name. Other items end up without a name, which
      // CREATE VIEW and CREATE TABLE ... AS SELECT report as ORA-00998 unless a list of names is
      // given.
      if (!alias.empty()) d.name = alias;
      else if (plainColumn(it.a, end)) d.name = nameOf(t_[end - 1]);
      else d.name.clear();
      out.push_back(std::move(d));
    }
    return !out.empty();
  }

  bool plainColumn(size_t a, size_t b) const {
    // Names and dots take turns, so the count must be odd: emp.sal has 3 tokens. An empty range
    // fails here before t_[a] is read. Single words such as SYSDATE pass as well and so give their
    // item its name.
    if ((b - a) % 2 == 0 || !isName(t_[a])) return false;
    for (size_t k = a + 1; k < b; k += 2)
      if (!isOp(t_[k], ".") || !isName(t_[k + 1])) return false;
    return true;
  }

  const Source* findSource(const Level& level, const std::string& qualifier) const {
    // Aliases are tried through all levels before table names are. With FROM emp e, E is found in
    // this loop and EMP in the next.
    for (const Level* l = &level; l; l = l->outer)
      for (const Source& s : l->from)
        if (s.alias == qualifier) return &s;
    for (const Level* l = &level; l; l = l->outer)
      for (const Source& s : l->from)
        if (s.name == qualifier) return &s;
    return nullptr;
  }

  void readFrom(size_t i, size_t e, Level& level) {
    // True while a table is due, false while the rest of a join is skipped. In emp e JOIN dept d
    // ON e.id = d.id, JOIN sets it again after emp, and everything from ON on is stepped over
    // until a comma or another join.
    bool expect = true;
    while (i < e) {
      if (!expect) {
        if (isOp(t_[i], ",") || word(i, "JOIN") || word(i, "APPLY")) expect = true;
        if (word(i, "NATURAL") || word(i, "USING")) level.starUnsure = true;
        i = next(i);
        continue;
      }
      Source s;
      size_t j = i + 1;
      if (isOp(t_[i], "(") && close_[i] < e) {
        j = close_[i] + 1;
        if (word(i + 1, "SELECT") || word(i + 1, "WITH")) {
          // Gets the level outside this one, not this one: an inline view does not see the tables
          // standing beside it.
          s.known = query(i + 1, close_[i], level.outer, s.cols);
        } else {
          readFrom(i + 1, close_[i], level);  // a join in parentheses: its tables are this level's
          expect = false;
          i = j;
          continue;
        }
      } else if (isName(t_[i]) && !(i + 1 < e && isOp(t_[i + 1], "("))) {
        j = namedSource(i, e, s);
      } else if (i + 1 < e && isOp(t_[i + 1], "(")) {
        j = next(i + 1);  // TABLE(...), LATERAL (...): nothing known here
      }
      // AS OF starts a flashback clause, so that AS is not followed by an alias.
      if (j < e && word(j, "AS") && !(j + 1 < e && t_[j + 1].isWord("OF"))) ++j;
      // Replaces the default alias that namedSource() set; the table's name stays in s.name.
      if (j < e && isName(t_[j]) && !endsFrom(t_[j]) && !joinWord(t_[j])) s.alias = nameOf(t_[j++]);
      // Unknown tables are added too, so that column() can tell "perhaps in this one" from
      // "nowhere".
      level.from.push_back(std::move(s));
      expect = false;
      i = j;
    }
  }

  // [owner.]name[@link] at i; the end.
  size_t namedSource(size_t i, size_t e, Source& s) {
    std::string owner, name = nameOf(t_[i]);
    size_t j = i + 1;
    // A dot and a further name make the first one the owner: in hr.emp the owner is HR and the
    // name EMP.
    if (j + 1 < e && isOp(t_[j], ".") && isName(t_[j + 1])) {
      owner = name;
      name = nameOf(t_[j + 1]);
      j += 2;
    }
    // The name serves as alias until readFrom() meets a real one.
    s.name = s.alias = name;
    if (j < e && isOp(t_[j], "@")) {  // over a database link: nothing known here
      ++j;
      while (j < e && (isName(t_[j]) || isOp(t_[j], "."))) ++j;
      return j;
    }
    sourceColumns(owner, name, s);
    return j;
  }

  void sourceColumns(const std::string& ownerIn, std::string name, Source& s) {
    // An unqualified name is looked for among the WITH queries, then as DUAL, then as a dictionary
    // view, then in the current schema and last as a synonym. The search through the WITH queries
    // goes backwards, so that an inner one hides an outer one of the same name.
    if (ownerIn.empty())
      for (size_t k = ctes_.size(); k-- > 0;)
        if (ctes_[k].name == name) {
          s.known = ctes_[k].known;
          s.cols = ctes_[k].items;
          return;
        }
    // Built in, so it can be described without a connection.
    if (ownerIn.empty() && name == "DUAL") {
      Described d = declared("VARCHAR2(1)");
      d.name = "DUMMY";
      s.cols = {d};
      s.known = true;
      return;
    }
    if (!c_) return;
    std::string owner = ownerIn, db;
    if (owner.empty() && isDictionaryView(name)) {
      db = "temp";
    } else if (owner.empty()) {
      owner = owner_;
      db = schemaDatabase(c_, owner);
      std::string toOwner, toTable;
      // A synonym is followed just when the schema has no columns under that name, so a table or
      // view wins over it. The target's owner then decides the database to look in.
      if (!db.empty() && declaredColumns(c_, db, name).empty() && synonymTarget(*c_, name, toOwner, toTable)) {
        owner = toOwner;
        name = toTable;
        db = schemaDatabase(c_, owner);
      }
    } else if ((owner == "SYS" || owner == "PUBLIC") && isDictionaryView(name)) {
      db = "temp";
    } else {
      db = schemaDatabase(c_, owner);
    }
    if (db.empty()) return;
    const auto& cols = declaredColumns(c_, db, name);
    if (cols.empty()) return;
    // A view's computed columns have no type SQLite keeps (or only its own words for an
    // affinity): they are described from the text the view was made with.
    std::vector<Described> viewCols;
    // The view's text is read at most once for a source, and only when a column turns up whose
    // declared type says too little.
    bool viewRead = false, viewKnown = false;
    for (size_t k = 0; k < cols.size(); ++k) {
      const std::string& decl = cols[k].second;
      bool engineWord = engineTypeWord(decl);
      Described d;
      if (engineWord && db != "temp" && !viewRead) {
        viewRead = true;
        // Columns are matched by position, so the text is of use only if it gives as many as the
        // catalog lists. For a table there is no view text and the declared types stay.
        viewKnown = depth_ < kViewDepth && view(owner, name, viewCols) && viewCols.size() == cols.size();
      }
      // Without a view description, an empty declaration leaves this one column unknown while the
      // source itself still counts as known.
      if (engineWord && viewKnown) d = viewCols[k];
      else if (!decl.empty()) d = declared(decl);
      // The catalog's name replaces the one from the view's query, as the view may have been made
      // with names of its own.
      d.name = cols[k].first;
      int notNull = 0;
      if (nullability_ && db != "temp" &&
          sqlite3_table_column_metadata(c_->h, db.c_str(), name.c_str(), d.name.c_str(), nullptr, nullptr, &notNull,
                                        nullptr, nullptr) == SQLITE_OK)
        d.col.nullable = notNull ? 0 : 1;
      s.cols.push_back(std::move(d));
    }
    s.known = true;
  }

  // ---- Expressions -------------------------------------------------------------------------

  long dateText() const {
    // Without a connection there is no session format, so DD-MON-RR is assumed. A width of 0 is
    // treated as "cannot tell" and becomes the full text limit.
    size_t w = c_ ? dateFormatWidth(c_->dateFormat, c_->dateLanguage) : dateFormatWidth("DD-MON-RR");
    return w ? static_cast<long>(w) : kTextLimit;
  }

  // How long a value is as text: numbers as 40, dates by the session's format.
  long textSize(const Described& d) const {
    // A NULL adds nothing to a length, whereas an unknown value must be allowed the longest text.
    if (d.null) return 0;
    if (!d.known) return kTextLimit;
    switch (d.col.type) {
      case SQLT_CHR:
      case SQLT_AFC: return d.col.size;
      case SQLT_NUM: return kNumberText;
      case SQLT_DAT: return dateText();
      case SQLT_RID: return 18;
      // Bytes are written as two hex digits each: RAW(16) takes 32 characters.
      case SQLT_BIN: return 2L * d.col.size;
      default: return kTextLimit;
    }
  }

  // Results of CASE, NVL, COALESCE ...: the type of the first that is not NULL, text as long
  // as the longest; CHAR stays CHAR only where every result is (CASE).
  Described results(const std::vector<Described>& rs, bool keepFixed) const {
    // NULLs do not decide the type. If all results are NULL, so is the whole.
    const Described* first = nullptr;
    for (const Described& r : rs)
      if (!r.null) {
        first = &r;
        break;
      }
    if (!first) return nullValue();
    // The precision is dropped: NVL of a NUMBER(7,2) column and 0 is a plain NUMBER.
    if (isNumber(*first)) return number();
    if (isDate(*first)) return date();
    // Known types other than number, date and text give up here. An unknown first result goes on
    // and comes out as text of 4000, the length textSize() gives it.
    if (first->known && !isText(*first)) return {};
    return textOfResults(rs, keepFixed);
  }
  Described textOfResults(const std::vector<Described>& rs, bool keepFixed) const {
    long size = 0;
    // 'ab' and 'abcd' give CHAR(4) with keepFixed and VARCHAR2(4) without. One result that is not
    // CHAR makes the whole VARCHAR2.
    bool fixed = keepFixed;
    for (const Described& r : rs) {
      if (r.null) continue;
      size = std::max(size, textSize(r));
      fixed = fixed && r.known && r.col.type == SQLT_AFC;
    }
    return text(size, fixed);
  }

  Described expr(size_t a, size_t b, const Level& level) {
    if (a >= b) return {};
    // Terms joined by +, - and ||, which bind alike and from the left.
    struct Part {
      char op;
      size_t a, b;
    };
    std::vector<Part> parts;
    char op = 0;
    size_t start = a;
    // True while an operand is due, in which case + or - is a sign and stays with the term after
    // it: a - -b is split once, into a and -b.
    bool operand = true;
    for (size_t i = a; i < b;) {
      const Token& x = t_[i];
      if (isOp(x, "(")) {
        i = next(i);
        operand = false;
        continue;
      }
      if (x.isWord("CASE")) {
        // Jumped over as a whole, since the conditions inside would otherwise be taken for a
        // comparison at this level.
        i = caseEnd(i, b);
        operand = false;
        continue;
      }
      if (x.type == Token::Op) {
        if (x.text == "+" || x.text == "-" || x.text == "||") {
          if (!operand) {
            parts.push_back({op, start, i});
            // The two characters of || are kept as the single mark '|'.
            op = x.text == "||" ? '|' : x.text[0];
            start = i + 1;
          }
        } else if (x.text != "*" && x.text != "/" && x.text != ".") {
          return {};  // a comparison or a list: no value of its own here
        }
        operand = true;
        ++i;
        continue;
      }
      if (conditionWord(x)) return {};
      operand = false;
      ++i;
    }
    parts.push_back({op, start, b});
    // Folded from the left, as the operators bind: SYSDATE - hired + 1 is first date minus date, a
    // number, and then number plus number.
    Described cur = term(parts[0].a, parts[0].b, level);
    for (size_t k = 1; k < parts.size(); ++k) {
      Described r = term(parts[k].a, parts[k].b, level);
      if (parts[k].op == '|') {
        // Comes before the test for unknown parts, because a concatenation is text in any case.
        // VARCHAR2(10) || 5 gives 10 + 40 = 50, as a number may take 40 characters.
        cur = text(textSize(cur) + textSize(r));
        continue;
      }
      bool ld = isDate(cur), rd = isDate(r);
      // An unknown operand might be a date, so the sum stays unknown. A NULL does not have this
      // effect: SYSDATE + NULL is still a date.
      if ((!cur.known && !cur.null) || (!r.known && !r.null)) cur = {};
      else if (parts[k].op == '+') cur = ld || rd ? date() : number();
      else cur = ld && rd ? number() : ld ? date() : number();
    }
    return cur;
  }

  // A term: a sign, then factors joined by * and /.
  Described term(size_t a, size_t b, const Level& level) {
    bool sign = false;
    while (a < b && (isOp(t_[a], "-") || isOp(t_[a], "+"))) {
      ++a;
      sign = true;
    }
    if (a >= b) return {};
    // A * or / outside parentheses and CASE makes a number whatever the factors are. The star of
    // COUNT(*) is inside parentheses and so is stepped over.
    for (size_t k = a; k < b; k = word(k, "CASE") ? caseEnd(k, b) : next(k))
      if (isOp(t_[k], "*") || isOp(t_[k], "/")) return number();
    Described d = primary(a, b, level);
    return sign ? number() : d;
  }

  Described primary(size_t a, size_t b, const Level& level) {
    const Token& x = t_[a];
    size_t n = b - a;
    // Every case in here returns, so the code below may rely on at least two tokens and read t_[a
    // + 1].
    if (n == 1) {
      switch (x.type) {
        case Token::Num: return number();
        case Token::Str: {
          long len = literalLength(x.text);
          // A text literal is CHAR of its own length, and '' is NULL, as the server has it.
          return len ? text(len, true) : nullValue();
        }
        case Token::QIdent: return column(a, b, level);
        case Token::Word:
          if (x.isWord("NULL")) return nullValue();
          if (oneOf(x, {"SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP"}))
            return date();
          if (x.isWord("USER")) return text(30);
          if (oneOf(x, {"UID", "ROWNUM", "LEVEL", "CONNECT_BY_ISLEAF", "CONNECT_BY_ISCYCLE"})) return number();
          if (x.isWord("ROWID")) return {};
          return column(a, b, level);
        default: return {};
      }
    }
    // True only if the first parenthesis closes at the last token, so that the pair encloses the
    // whole range.
    if (isOp(x, "(") && close_[a] == b - 1) {
      if (word(a + 1, "SELECT") || word(a + 1, "WITH")) {
        std::vector<Described> items;
        // The subquery gets this level as its outer one, so it can refer to the columns of the
        // query around it. Its first column gives the type.
        if (!query(a + 1, b - 1, &level, items) || items.empty()) return {};
        Described d = items[0];
        d.name.clear();
        return d;
      }
      // A comma at this depth means a list such as (a, b), which has no single value.
      for (size_t k = a + 1; k < b - 1; k = next(k))
        if (isOp(t_[k], ",")) return {};
      return expr(a + 1, b - 1, level);
    }
    if (x.isWord("CASE") && caseEnd(a, b) == b) return caseOf(a, b, level);
    if ((x.isWord("DATE") || x.isWord("TIMESTAMP")) && n == 2 && t_[a + 1].type == Token::Str) return date();
    // These words change the row a value is taken from, not its type.
    if (x.isWord("PRIOR") || x.isWord("CONNECT_BY_ROOT")) return primary(a + 1, b, level);
    if (x.type == Token::Word && isOp(t_[a + 1], "(") && close_[a + 1] < b) return call(a, b, level);
    if (plainColumn(a, b)) {
      if (word(b - 1, "NEXTVAL") || word(b - 1, "CURRVAL")) return number();
      if (word(b - 1, "ROWID")) return {};
      return column(a, b, level);
    }
    return {};
  }

  // [[owner.]table.]column, looked up in the FROM lists from this level outwards.
  Described column(size_t a, size_t b, const Level& level) const {
    // The table is the name just before the column: for hr.emp.sal the qualifier is EMP, and the
    // owner is not compared.
    std::string col = nameOf(t_[b - 1]), qualifier = b - a >= 3 ? nameOf(t_[b - 3]) : std::string();
    for (const Level* l = &level; l; l = l->outer) {
      bool unsure = false;
      for (const Source& s : l->from) {
        if (!qualifier.empty() && s.alias != qualifier && s.name != qualifier) continue;
        if (!s.known) {
          // The column may belong to this unknown table. The others at this level are still tried,
          // but if none has it the search ends here, since an outer column of the same name could
          // be the wrong one.
          unsure = true;
          continue;
        }
        for (const Described& d : s.cols)
          if (d.name == col) return d;
        // A known table that was named outright and lacks the column settles the matter; outer
        // levels are not tried.
        if (!qualifier.empty()) return {};
      }
      if (unsure) return {};
    }
    return {};
  }

  Described caseOf(size_t a, size_t b, const Level& level) {
    // Collects the THEN and ELSE values and skips the conditions. CASE WHEN x THEN 'a' ELSE 'yes'
    // END gives CHAR(1) and CHAR(3), hence CHAR(3).
    std::vector<Described> rs;
    size_t e = b - 1;  // its END
    for (size_t k = a + 1; k < e;) {
      if (word(k, "THEN") || word(k, "ELSE")) {
        // The value runs to the next WHEN or ELSE of this CASE. Nested CASEs are jumped over, as
        // their WHENs belong to them.
        size_t j = k + 1;
        while (j < e && !word(j, "WHEN") && !word(j, "ELSE")) j = word(j, "CASE") ? caseEnd(j, e) : next(j);
        rs.push_back(expr(k + 1, j, level));
        k = j;
        continue;
      }
      k = word(k, "CASE") ? caseEnd(k, e) : next(k);
    }
    return results(rs, true);
  }

  Described call(size_t a, size_t b, const Level& level) {
    std::string f = upper(t_[a].text);
    size_t open = a + 1, close = close_[open];
    // Only an analytic or aggregate clause may follow: OVER (...), KEEP (...), WITHIN GROUP (...).
    for (size_t k = close + 1; k < b; k = next(k))
      if (!isOp(t_[k], "(") && !oneOf(t_[k], {"OVER", "KEEP", "WITHIN", "GROUP", "IGNORE", "RESPECT", "NULLS", "FROM",
                                               "FIRST", "LAST"}))
        return {};
    std::vector<Range> args = split(open + 1, close);
    // DISTINCT and the like are not part of the expression, so the first argument starts after
    // them.
    if (!args.empty() && args[0].a < args[0].b && oneOf(t_[args[0].a], {"DISTINCT", "ALL", "UNIQUE"})) ++args[0].a;
    // FIRST_VALUE(x IGNORE NULLS), LAG(x RESPECT NULLS, 1)
    if (!args.empty() && args[0].b >= args[0].a + 3 && word(args[0].b - 1, "NULLS") &&
        (word(args[0].b - 2, "IGNORE") || word(args[0].b - 2, "RESPECT")))
      args[0].b -= 2;
    // An argument that is not there counts as unknown. The lambdas below check the number of
    // arguments in the same way.
    auto arg = [&](size_t k) -> Described { return k < args.size() ? expr(args[k].a, args[k].b, level) : Described{}; };
    auto all = [&](size_t from, size_t step) {
      std::vector<Described> rs;
      for (size_t k = from; k < args.size(); k += step) rs.push_back(arg(k));
      return rs;
    };
    // Takes digits alone: 2.5 and -3 (two tokens) are not lengths. Too large a number saturates in
    // strtol and is cut later by text().
    auto constInt = [&](size_t k, long& v) {
      if (k >= args.size() || args[k].b != args[k].a + 1 || t_[args[k].a].type != Token::Num) return false;
      const std::string& s = t_[args[k].a].text;
      if (s.find_first_not_of("0123456789") != std::string::npos) return false;
      v = std::strtol(s.c_str(), nullptr, 10);
      return true;
    };
    // NULL counts as the empty text here, which REPLACE and REGEXP_REPLACE treat alike.
    auto constText = [&](size_t k, std::string& s) {
      if (k >= args.size() || args[k].b != args[k].a + 1) return false;
      const Token& x = t_[args[k].a];
      if (x.type == Token::Str) s = literalText(x.text);
      else if (x.isWord("NULL")) s.clear();
      else return false;
      return true;
    };
    auto is = [&](std::initializer_list<const char*> names) {
      for (const char* name : names)
        if (f == name) return true;
      return false;
    };
    // Numbers whatever their arguments are, so these are not looked at; an aggregate such as SUM
    // does not keep the precision of its column.
    if (is({"COUNT", "SUM", "AVG", "STDDEV", "STDDEV_POP", "STDDEV_SAMP", "VARIANCE", "VAR_POP", "VAR_SAMP", "LENGTH",
            "LENGTHB", "LENGTHC", "INSTR", "INSTRB", "INSTRC", "TO_NUMBER", "MOD", "REMAINDER", "POWER", "SIGN",
            "CEIL", "FLOOR", "ABS", "ASCII", "MONTHS_BETWEEN", "SQRT", "EXP", "LN", "LOG", "BITAND", "ROW_NUMBER",
            "RANK", "DENSE_RANK", "PERCENT_RANK", "CUME_DIST", "NTILE", "RATIO_TO_REPORT", "CORR", "COVAR_POP",
            "COVAR_SAMP", "REGR_SLOPE", "REGR_INTERCEPT", "REGR_COUNT", "REGR_R2", "REGR_AVGX", "REGR_AVGY",
            "REGR_SXX", "REGR_SYY", "REGR_SXY", "REGEXP_INSTR", "REGEXP_COUNT", "VSIZE", "ORA_HASH", "GROUPING", "GROUPING_ID",
            "WIDTH_BUCKET", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "ATAN2", "SINH", "COSH", "TANH", "EXTRACT"}))
      return number();
    if (is({"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "NEW_TIME", "TO_TIMESTAMP"})) return date();
    if (is({"ROUND", "TRUNC"})) {
      Described d = arg(0);
      // An unknown argument may be a date, so the result stays unknown too and is not called a
      // number.
      return isDate(d) ? date() : d.known || d.null ? number() : Described{};
    }
    if (is({"MEDIAN"})) return isDate(arg(0)) ? date() : number();
    if (is({"PERCENTILE_CONT", "PERCENTILE_DISC"})) {
      // the type of the key of WITHIN GROUP (ORDER BY key [ASC | DESC] [NULLS ...])
      size_t k = close + 1;
      // k is at WITHIN, so GROUP, the parenthesis, ORDER and BY follow at 1 to 4 and the key
      // starts at k + 5.
      if (!(word(k, "WITHIN") && word(k + 1, "GROUP") && k + 2 < b && isOp(t_[k + 2], "(") && word(k + 3, "ORDER") &&
            word(k + 4, "BY") && close_[k + 2] != kNone))
        return {};
      size_t from = k + 5, to = close_[k + 2];
      while (to > from + 1 && oneOf(t_[to - 1], {"ASC", "DESC", "FIRST", "LAST", "NULLS"})) --to;
      Described d = expr(from, to, level);
      d.name.clear();
      // PERCENTILE_DISC returns one of the values themselves and keeps their type; PERCENTILE_CONT
      // works out a value between them, so precision and scale are lost.
      return f == "PERCENTILE_DISC" ? d : isDate(d) ? date() : number();
    }
    if (is({"MIN", "MAX", "FIRST_VALUE", "LAST_VALUE", "NTH_VALUE", "ANY_VALUE"})) {
      // One of the values is handed on, so declared type and precision stay: MIN of a NUMBER(7,2)
      // column is NUMBER(7,2).
      Described d = arg(0);
      d.name.clear();
      return d;
    }
    if (is({"NVL", "COALESCE", "GREATEST", "LEAST"})) return results(all(0, 1), false);
    // The first argument is merely tested for NULL and does not affect the type.
    if (is({"NVL2"})) return results(all(1, 1), false);
    // The result is the first argument or NULL, so the second has no say in the type.
    if (is({"NULLIF"})) return results({arg(0)}, false);
    // The second argument is the offset; the third, if given, is the value used where there is no
    // such row.
    if (is({"LAG", "LEAD"})) return args.size() > 2 ? results({arg(0), arg(2)}, false) : results({arg(0)}, false);
    if (is({"DECODE"})) {
      // The results stand at 2, 4 and so on. An even number of arguments means that the last is
      // the default: DECODE(e, s1, r1, s2, r2, d) has 6, so r1, r2 and d are collected.
      std::vector<Described> rs = all(2, 2);
      if (args.size() >= 4 && args.size() % 2 == 0) rs.push_back(arg(args.size() - 1));
      // a NULL first result makes the others text
      return !rs.empty() && rs[0].null ? textOfResults(rs, false) : results(rs, false);
    }
    if (is({"UPPER", "LOWER", "INITCAP", "NLS_UPPER", "NLS_LOWER", "NLS_INITCAP", "LTRIM", "RTRIM", "TRANSLATE",
            "REVERSE", "REGEXP_SUBSTR", "TO_NCHAR", "TO_SINGLE_BYTE"}) &&
        !(f == "TO_NCHAR" && args.size() > 1))
      return args.empty() ? Described{} : text(textSize(arg(0)));
    if (f == "TRIM") {
      // TRIM([LEADING | TRAILING | BOTH] [c] FROM s)
      for (size_t k = open + 1; k < close; k = next(k))
        if (word(k, "FROM")) return text(textSize(expr(k + 1, close, level)));
      return text(textSize(arg(0)));
    }
    if (is({"SUBSTR", "SUBSTRB", "SUBSTRC"})) {
      long size = textSize(arg(0)), l = 0;
      // A literal length can only shorten: SUBSTR(ename, 1, 3) of a VARCHAR2(10) gives 3, without
      // the 3 it gives 10.
      if (constInt(2, l)) size = std::min(size, l);
      return text(size);
    }
    if (is({"LPAD", "RPAD"})) {
      long l = 0;
      // The result is padded or cut to the length asked for, so the argument's own length does not
      // matter.
      return text(constInt(1, l) ? l : kTextLimit);
    }
    if (f == "REPLACE") {
      long size = textSize(arg(0));
      std::string search, by;
      // With two arguments the occurrences are removed, and the text cannot grow.
      if (args.size() < 3) return text(size);
      if (!constText(1, search) || !constText(2, by)) return text(kTextLimit);
      // Worst case, the text consists of occurrences alone. With 10 characters, 'ab' replaced by
      // 'wxyz' gives m = 2 and r = 4, so 10 + 10 / 2 * 2 = 20.
      long m = static_cast<long>(search.size()), r = static_cast<long>(by.size());
      // each occurrence may grow by what the replacement adds
      return text(m == 0 || r <= m ? size : size + size / m * (r - m));
    }
    if (f == "REGEXP_REPLACE") {
      std::string by;
      // Removing matches cannot lengthen the text. With a replacement there is no telling how many
      // matches there are, so the limit applies.
      return text(args.size() < 3 || (constText(2, by) && by.empty()) ? textSize(arg(0)) : kTextLimit);
    }
    if (f == "CONCAT") return text(textSize(arg(0)) + textSize(arg(1)));
    if (is({"CHR", "NCHR"})) return text(1);
    if (f == "SOUNDEX") return text(4);
    if (f == "USER") return text(30);
    if (f == "SYS_CONTEXT") return text(256);
    if (f == "RAWTOHEX") return text(2 * textSize(arg(0)));
    if (is({"LISTAGG", "SYS_CONNECT_BY_PATH", "DUMP"})) return text(kTextLimit);
    if (is({"TO_CHAR", "TO_NCHAR"})) return toChar(args, level);
    if (f == "CAST") {
      // The type is whatever follows AS outside inner parentheses, read from the source and put in
      // upper case. CAST(MULTISET ...) style collections after AS are left unknown.
      for (size_t k = open + 1; k < close; k = next(k))
        if (word(k, "AS") && k + 1 < close && !word(k + 1, "MULTISET")) return declared(upper(textOf(k + 1, close)));
      return {};
    }
    return {};
  }

  // TO_CHAR of a date by its mask (or the session's format), of a number by its mask (or 40).
  Described toChar(const std::vector<Range>& args, const Level& level) {
    if (args.empty()) return {};
    Described d = expr(args[0].a, args[0].b, level);
    if (d.null) return nullValue();
    std::string mask;
    // Only a mask written as a single literal can be measured; a column or an expression gives the
    // text limit.
    bool constMask = args.size() >= 2 && args[1].b == args[1].a + 1 && t_[args[1].a].type == Token::Str;
    if (constMask) mask = literalText(t_[args[1].a].text);
    if (isDate(d)) {
      if (args.size() < 2) return text(dateText());
      // an NLS argument may name any language: the widest of them
      size_t w = 0;
      if (constMask && args.size() >= 3)
        for (const DateLanguage* lang : dateLanguages()) w = std::max(w, dateFormatWidth(mask, lang));
      else if (constMask) w = dateFormatWidth(mask, c_ ? c_->dateLanguage : nullptr);
      return text(w ? static_cast<long>(w) : kTextLimit);
    }
    if (isNumber(d)) {
      if (args.size() < 2) return text(kNumberText);
      // the mask and a sign; an overflow is as many #
      return text(constMask ? static_cast<long>(mask.size()) + 1 : kTextLimit);
    }
    return text(isText(d) ? textSize(d) : kTextLimit);
  }

  // A column of a set operation: the first branch's type that is not NULL, text as long as
  // the longest branch's.
  void mergeBranch(Described& o, const Described& x) const {
    // A NULL in a later branch changes nothing; a NULL in the branches so far takes over the type
    // of this one but keeps the first branch's name.
    if (x.null) return;
    if (o.null) {
      std::string name = o.name;
      o = x;
      o.name = name;
      return;
    }
    if (!o.known || !x.known) {
      // Stays that way for the branches still to come. The name is kept, so the column still has
      // its place.
      o.known = false;
      return;
    }
    if (isText(o) && isText(x)) {
      bool fixed = o.col.type == SQLT_AFC && x.col.type == SQLT_AFC;
      long size = std::max<long>(o.col.size, x.col.size);
      // The declaration no longer fits the merged type, and oracleTypeName() would return it in
      // preference to the new size.
      if (o.col.type != x.col.type || o.col.size != x.col.size) o.decl.clear();
      o.col.type = fixed ? SQLT_AFC : SQLT_CHR;
      o.col.size = static_cast<ub2>(size);
    } else if (o.col.type != x.col.type) {
      // A number against a date, say, has no common type here.
      o.known = false;
    } else if (isNumber(o) && (o.col.precision != x.col.precision || o.col.scale != x.col.scale)) {
      std::string name = o.name;
      // NUMBER(5) and NUMBER(7,2) become a plain NUMBER. The new value also drops the old
      // declaration, so just the name is carried over.
      o = number();
      o.name = name;
    }
  }

  const std::vector<Token>& t_;
  const std::string& src_;
  // May be null: then only DUAL, WITH queries and inline views over them have known columns.
  Connection* c_;
  std::string owner_;  // whose schema unqualified names are found in
  int depth_;
  std::vector<size_t> close_;
  bool balanced_ = true, nullability_ = false;
  struct Cte {
    std::string name;
    bool known;
    std::vector<Described> items;
  };
  // The WITH queries in scope, innermost last; query() cuts the list back when it ends.
  std::vector<Cte> ctes_;
};

// The name, and what follows it, of each element of CREATE TABLE t (a, b NOT NULL) AS ...
struct NamedColumn {
  // For b NOT NULL the name is B and rest is the text NOT NULL, copied into the new table's
  // definition.
  std::string name, rest;
};

}  // namespace
}  // namespace describing

namespace {

// Each plain column with its NOT NULL too, where asked.
bool describeItems(const std::vector<Token>& sig, size_t a, size_t b, const std::string& src, Connection* c,
                   std::vector<Described>& out, bool nullability) {
  describing::Describer d(sig, src, c, c ? c->user : std::string(), 0);
  if (nullability) d.askNullability();
  out.clear();
  // With unbalanced parentheses the ranges mean nothing, so the query is not read and out stays
  // empty.
  return d.balanced() && d.query(a, b, nullptr, out);
}

}  // namespace

bool describeQuery(const std::vector<Token>& sig, size_t a, size_t b, const std::string& src, Connection* c,
                   std::vector<Described>& out) {
  return describeItems(sig, a, b, src, c, out, false);
}

bool engineTypeWord(const std::string& type) {
  // An exact match in upper case; an empty type counts as one, since it says nothing about the
  // column either.
  return type.empty() || type == "NUM" || type == "TEXT" || type == "INT" || type == "REAL" || type == "BLOB" ||
         type == "ANY";
}

std::string oracleTypeName(const Described& d) {
  if (!d.decl.empty()) return d.decl;
  const ColumnDesc& c = d.col;
  switch (c.type) {
    case SQLT_CHR: return "VARCHAR2(" + std::to_string(c.size) + ")";
    case SQLT_AFC: return "CHAR(" + std::to_string(c.size) + ")";
    case SQLT_NUM:
      // Tested before the scale: a number without limits has scale -127 as well and would
      // otherwise come out as FLOAT(0).
      if (c.precision == 0) return "NUMBER";
      if (c.scale == -127) return "FLOAT(" + std::to_string(c.precision) + ")";
      return "NUMBER(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
    case SQLT_DAT: return "DATE";
    case SQLT_RID: return "ROWID";
    case SQLT_BIN: return "RAW(" + std::to_string(c.size) + ")";
    case SQLT_LNG: return "LONG";
    case SQLT_LBI: return "LONG RAW";
    case SQLT_CLOB: return "CLOB";
    case SQLT_BLOB: return "BLOB";
    default: return "VARCHAR2(4000)";
  }
}

namespace {

// CREATE VIEW without a list of column names: every item of its query needs a name, an
// expression its alias (ORA-00998), as the server asks.
bool viewItemsNamed(const std::vector<Token>& sig, const std::string& src, Connection* c, OraError& err) {
  using describing::isOp;
  size_t n = sig.size(), i = 1;
  while (i < n && (sig[i].isWord("OR") || sig[i].isWord("REPLACE") || sig[i].isWord("FORCE") ||
                   sig[i].isWord("NOFORCE") || sig[i].isWord("EDITIONABLE") || sig[i].isWord("NONEDITIONABLE")))
    ++i;
  // True means that there is no objection, which includes statements that do not create a view.
  if (i + 2 >= n || !sig[i].isWord("VIEW")) return true;
  size_t as = i + 2;
  if (as + 1 < n && isOp(sig[as], ".")) as += 2;
  if (as + 1 >= n || !sig[as].isWord("AS")) return true;  // a list of names, or what is not a query
  // the query ends where WITH READ ONLY or WITH CHECK OPTION begins
  size_t end = n;
  int depth = 0;
  // The depth is followed so that only a WITH outside parentheses ends the query. A WITH that
  // opens the query is followed by a name, not by READ or CHECK, and so does not match.
  for (size_t k = as + 1; k + 1 < n && end == n; ++k) {
    if (isOp(sig[k], "(")) ++depth;
    else if (isOp(sig[k], ")")) --depth;
    else if (depth == 0 && sig[k].isWord("WITH") && (sig[k + 1].isWord("READ") || sig[k + 1].isWord("CHECK")))
      end = k;
  }
  std::vector<Described> items;
  // a query not known here (a table that does not exist) fails as the engine finds it
  if (!describeQuery(sig, as + 1, end, src, c, items)) return true;
  for (const Described& d : items)
    if (!d.known) return true;
  // The names have been through nameOf(), so a set of plain strings finds ename and ENAME to be
  // the same.
  std::set<std::string> names;
  for (const Described& d : items) {
    if (d.name.empty()) {
      err = ora(998, "must name this expression with a column alias");
      err.offset = static_cast<int>(sig[as + 1].pos);
      return false;
    }
    // two tables' columns of one name under a star, say: a view's columns are named once each
    if (!names.insert(d.name).second) {
      err = ora(957, "duplicate column name");
      err.offset = static_cast<int>(sig[as + 1].pos);
      return false;
    }
  }
  return true;
}

}  // namespace

bool describeStatement(const std::vector<Token>& sig, const std::string& src, TranslateContext& ctx, Translation& t,
                       std::string& ctasCreate, OraError& err) {
  using describing::isOp;
  using describing::kNone;
  // Returns false only with err set. Where there is nothing to describe, the statement goes on
  // unchanged.
  if (ctx.inPlsql || !ctx.conn) return true;
  if (t.kind == StmtKind::Select) {
    // The return value is kept beside the items, since a failed description may leave some of them
    // behind.
    t.describedAll = describeQuery(sig, 0, sig.size(), src, ctx.conn, t.described);
    return true;
  }
  if (t.kind != StmtKind::Create) return true;
  if (!viewItemsNamed(sig, src, ctx.conn, err)) return false;
  // CREATE [GLOBAL TEMPORARY] TABLE [owner.]name [(names)] [attributes] AS query
  size_t n = sig.size(), i = 1;
  while (i < n && (sig[i].isWord("GLOBAL") || sig[i].isWord("TEMPORARY"))) ++i;
  if (i + 1 >= n || !sig[i].isWord("TABLE")) return true;
  size_t nameEnd = i + 2;
  if (nameEnd + 1 < n && isOp(sig[nameEnd], ".")) nameEnd += 2;
  size_t namesAt = kNone, afterNames = nameEnd;
  std::vector<size_t> close(n, kNone), open;
  // Parentheses are matched here as well, because the table's name and attributes are read before
  // a Describer exists.
  for (size_t k = 0; k < n; ++k) {
    if (isOp(sig[k], "(")) open.push_back(k);
    else if (isOp(sig[k], ")") && !open.empty()) {
      close[open.back()] = k;
      open.pop_back();
    }
  }
  if (nameEnd < n && isOp(sig[nameEnd], "(") && close[nameEnd] != kNone) {
    namesAt = nameEnd;
    afterNames = close[nameEnd] + 1;
  }
  size_t as = kNone;
  // Groups are stepped over, and AS counts only with the start of a query after it, so an AS
  // within the attributes is not mistaken for it.
  for (size_t k = afterNames; k + 1 < n; k = isOp(sig[k], "(") && close[k] != kNone ? close[k] + 1 : k + 1)
    if (sig[k].isWord("AS") && (sig[k + 1].isWord("SELECT") || sig[k + 1].isWord("WITH") || isOp(sig[k + 1], "("))) {
      as = k;
      break;
    }
  if (as == kNone) return true;
  std::vector<Described> items;
  // A list this library cannot see into keeps the engine's own types.
  if (!describeItems(sig, as + 1, n, src, ctx.conn, items, true)) return true;
  auto textOf = [&](size_t a, size_t b) {
    // Needs a < b, as the end is taken from the token before b; the callers see to that.
    size_t from = sig[a].pos, to = sig[b - 1].end();
    return src.substr(from, to - from);
  };
  std::vector<describing::NamedColumn> named;
  if (namesAt != kNone) {
    size_t start = namesAt + 1, end = close[namesAt];
    // Runs up to and including the closing parenthesis, which ends the last element as a comma
    // ends the others. (a, b NOT NULL) gives A with nothing after it and B with NOT NULL.
    for (size_t k = start; k <= end; k = k < end && isOp(sig[k], "(") && close[k] != kNone ? close[k] + 1 : k + 1)
      if (k == end || isOp(sig[k], ",")) {
        if (k > start) named.push_back({describing::nameOf(sig[start]), k > start + 1 ? textOf(start + 1, k) : ""});
        start = k + 1;
      }
    // Names are matched to items by position, so the counts must agree before named[k] is read
    // below.
    if (named.size() != items.size()) {
      err = ora(1730, "invalid number of column names specified");
      err.offset = static_cast<int>(sig[namesAt].pos);
      return false;
    }
  }
  std::string defs;
  for (size_t k = 0; k < items.size(); ++k) {
    const Described& d = items[k];
    // With a list of names the items need no aliases of their own.
    std::string name = named.empty() ? d.name : named[k].name;
    if (name.empty()) {
      err = ora(998, "must name this expression with a column alias");
      err.offset = static_cast<int>(sig[as + 1].pos);
      return false;
    }
    // A column selected as NULL or '' would have no length to be declared with.
    if (d.null || (d.known && (d.col.type == SQLT_CHR || d.col.type == SQLT_AFC) && d.col.size == 0)) {
      err = ora(1723, "zero-length columns are not allowed");
      err.offset = static_cast<int>(sig[as + 1].pos);
      return false;
    }
    std::string type = d.known ? oracleTypeName(d) : "VARCHAR2(4000)";
    std::string quoted = "\"";
    // A quote within the name is doubled, as a quoted identifier requires.
    for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    // a column selected as it is keeps its NOT NULL
    std::string rest = named.empty() ? std::string() : named[k].rest;
    if (d.known && !d.col.nullable) rest += rest.empty() ? "NOT NULL" : " NOT NULL";
    defs += (k ? ", " : "") + quoted + "\" " + type + (rest.empty() ? "" : " " + rest);
  }
  std::string table = textOf(i + 1, nameEnd);
  std::string attributes = afterNames < as ? " " + textOf(afterNames, as) : std::string();
  // The start of the statement up to the table's name is kept, then come the columns made here.
  // CREATE TABLE t AS SELECT sal FROM emp, with sal declared NUMBER(7,2), becomes CREATE TABLE t
  // ("SAL" NUMBER(7,2)).
  ctasCreate = src.substr(0, sig[nameEnd - 1].pos + sig[nameEnd - 1].text.size()) + " (" + defs + ")" + attributes;
  // a query in parentheses is read as a list of columns after INSERT INTO t
  t.ctasFill = "INSERT INTO " + table + (isOp(sig[as + 1], "(") ? " SELECT * FROM " : " ");
  // Where the query starts in the INSERT and, next, in the statement as written.
  // fillCreatedTable() uses the two to move error positions from one to the other.
  t.ctasFillQuery = t.ctasFill.size();
  t.ctasSourceQuery = sig[as + 1].pos;
  t.ctasFill += src.substr(sig[as + 1].pos);
  return true;
}

// Runs the INSERT that describeStatement() prepared, once the table exists. It translates and
// binds it like a statement of its own, with the values bound to s, and sets the row count of s.
bool fillCreatedTable(StmtH& s, Connection& c, const Translation& tr, OraError& err) {
  c.columnCache.clear();  // the new table's columns, not the none met before it was made
  Translation fill;
  TranslateContext ctx;
  ctx.conn = &c;
  // An error in the query points where the statement has it.
  auto place = [&](OraError& e) {
    // An error inside the query moves by the difference of the two starts: with the query at 14 in
    // the INSERT and at 18 in the statement, 21 becomes 25. One before the query, in text the user
    // did not write, points to the query's start; a negative offset means no position and stays.
    if (e.offset >= static_cast<int>(tr.ctasFillQuery))
      e.offset += static_cast<int>(tr.ctasSourceQuery) - static_cast<int>(tr.ctasFillQuery);
    else if (e.offset >= 0)
      e.offset = static_cast<int>(tr.ctasSourceQuery);
  };
  if (!translate(tr.ctasFill, ctx, fill, err)) {
    place(err);
    return false;
  }
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(c.h, fill.sql.c_str(), static_cast<int>(fill.sql.size()), &st, nullptr);
  bool ok = rc == SQLITE_OK && st && bindSlotsTo(s, st, fill, 0, err);
  // No error but no statement either means that there was nothing to run. If binding failed, err
  // is already set and is left alone.
  if (rc != SQLITE_OK || !st) err = rc == SQLITE_OK ? ora(900) : sqliteError(c.h, rc, fill.sql);
  while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  if (ok && rc != SQLITE_DONE) {
    err = sqliteError(c.h, rc, fill.sql);
    ok = false;
  }
  // Read before another statement on this connection can change the count.
  if (ok) s.rowCount = static_cast<ub4>(sqlite3_changes(c.h));
  // Reached on success and failure alike, and after the error has been taken from the connection.
  // A null statement is harmless here.
  sqlite3_finalize(st);
  if (!ok) {
    // Two steps back, in this order: from the SQL given to SQLite to the text of the INSERT, then
    // through place() to the statement as written.
    if (err.offset >= 0) err.offset = static_cast<int>(sourceOffset(fill, static_cast<size_t>(err.offset)));
    place(err);
  }
  return ok;
}

bool describeView(Connection& c, const std::string& owner, const std::string& name, std::vector<Described>& out) {
  // view() reads tokens and text of its own, but a Describer holds references, so it needs empty
  // ones that outlive it.
  static const std::vector<Token> kNoTokens;
  static const std::string kNoText;
  out.clear();
  return describing::Describer(kNoTokens, kNoText, &c, owner, 0).view(owner, name, out);
}

}  // namespace liteoci
