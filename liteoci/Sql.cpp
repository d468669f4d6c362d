// Tokens of Oracle SQL and the rewriting of a statement for SQLite.
#include "liteoci/Sql.h"

#include "liteoci/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace liteoci {

// Turns Oracle SQL text into text for SQLite. tokenize cuts the source into tokens, classify names
// the kind of statement, and translate drives the rest: it strips spaces and comments, lets
// helpers rewrite the tokens, and has emitSql print them with numbered parameters. Along the way a
// Translation collects the slots that link parameters to bind names and a position map that leads
// back to the source. bindTypedSql works later, once the types of the binds are known. Words are
// compared without regard to case, but the word passed to isWord must itself be in upper case.
bool Token::isWord(const char* w) const {
  if (type != Word || text.size() != std::strlen(w)) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != w[i]) return false;
  return true;
}

namespace {

// Names hold the code page's letters and digits, as the server's unquoted identifiers do.
bool nameChar(unsigned char c) { return codepage::isAlnum(c) || c == '_' || c == '$' || c == '#'; }

}  // namespace

namespace {

// The rewriting and the block runner recurse once per level; deeper text would exhaust the stack.
constexpr int kMaxNesting = 255;
// Every token becomes a node of the rewriting; past this a statement would take memory and
// time without bound before the engine refuses it anyway.
constexpr size_t kMaxTokens = 1000000;

// Watches the levels of parentheses and blocks as the tokens are read, so that text nested
// past the limit is refused at once rather than after all of it was read.
class NestingWatch {
public:
  // Takes each token once, in order, and returns false with err set when a limit is passed. Spaces
  // and comments neither count nor disturb the memory of a preceding END.
  bool take(const Token& t, OraError& err) {
    if (t.type == Token::Space || t.type == Token::Comment) return true;
    if (++count_ > kMaxTokens) {
      err = ora(900, "statement longer than the limit of " + std::to_string(kMaxTokens) + " words and symbols");
      err.offset = static_cast<int>(t.pos);
      return false;
    }
    // "END IF", "END LOOP" and "END CASE" close one level, not two.
    bool afterEnd = afterEnd_;
    // Any significant token clears the mark, so only a word directly after END is read as part of
    // it. IF ... END IF counts 1, then 0, and the last IF adds nothing.
    afterEnd_ = false;
    if (t.type == Token::Op && t.text == "(") ++parens_;
    else if (t.type == Token::Op && t.text == ")") parens_ = std::max(parens_ - 1, 0);
    else if (t.type != Token::Word || t.text.size() < 2 || t.text.size() > 5) return true;
    else if (afterEnd && (t.isWord("IF") || t.isWord("LOOP") || t.isWord("CASE"))) return true;
    else if (t.isWord("BEGIN") || t.isWord("CASE") || t.isWord("IF") || t.isWord("LOOP")) ++blocks_;
    else if (t.isWord("END")) {
      blocks_ = std::max(blocks_ - 1, 0);
      afterEnd_ = true;
    }
    if (parens_ > kMaxNesting || blocks_ > kMaxNesting) {
      err = ora(900, "statement nested deeper than the limit of " + std::to_string(kMaxNesting) + " levels");
      err.offset = static_cast<int>(t.pos);
      return false;
    }
    return true;
  }

private:
  // Parentheses and blocks are counted apart, and each may reach the limit by itself.
  int parens_ = 0, blocks_ = 0;
  size_t count_ = 0;
  bool afterEnd_ = false;
};

}  // namespace

bool tokenize(const std::string& s, std::vector<Token>& out, OraError& err, size_t significantLimit) {
  size_t i = 0, n = s.size();
  NestingWatch watch;
  size_t significant = 0;
  // Numbers the binds by appearance, not by name: in :a, :b, :a they get 0, 1 and 2.
  int occurrences = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    Token t;
    t.pos = i;
    if (std::isspace(c)) {
      size_t j = i;
      while (j < n && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      t.type = Token::Space;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      size_t j = s.find('\n', i);
      // The line break is not part of the comment; it becomes a Space token of its own.
      if (j == std::string::npos) j = n;
      t.type = Token::Comment;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t j = s.find("*/", i + 2);
      if (j == std::string::npos) {
        // An unclosed comment runs to the end, as the server reads it.
        j = n;
        t.text = s.substr(i);
      } else {
        j += 2;
        t.text = s.substr(i, j - i);
      }
      t.type = Token::Comment;
      i = j;
    } else if (c == '\'') {
      size_t j = i + 1;
      for (;;) {
        if (j >= n) {
          err = ora(1756);
          err.offset = static_cast<int>(i);
          return false;
        }
        // A doubled quote stays inside the literal, so 'it''s' is one token. It is kept doubled in
        // the text, and literalText undoes it where the value is needed.
        if (s[j] == '\'') {
          if (j + 1 < n && s[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      t.type = Token::Str;
      t.text = s.substr(i, j + 1 - i);
      i = j + 1;
    } else if (c == '"') {
      size_t j = s.find('"', i + 1);
      if (j == std::string::npos) {
        err = ora(1740, "missing double quote in identifier");
        err.offset = static_cast<int>(i);
        return false;
      }
      t.type = Token::QIdent;
      t.text = s.substr(i, j + 1 - i);
      i = j + 1;
    } else if (c == ':' && i + 1 < n && nameChar(static_cast<unsigned char>(s[i + 1])) && s[i + 1] != '=') {
      size_t j = i + 1;
      while (j < n && nameChar(static_cast<unsigned char>(s[j]))) ++j;
      t.type = Token::Bind;
      // The name is kept without its colon and in upper case, so :id and :ID are the same bind.
      t.text = upper(s.substr(i + 1, j - i - 1));
      t.occ = occurrences++;
      i = j;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t j = i;
      while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      // A point followed by another point is not taken, so 1..10 gives the number 1, the operator
      // ".." and the number 10.
      if (j < n && s[j] == '.' && !(j + 1 < n && s[j + 1] == '.')) {
        ++j;
        while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      }
      if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        // The e belongs to the number only if a digit follows, after a sign or not: 1e5 is one
        // token, while in 1em the number ends after 1.
        if (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) {
          j = k;
          while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        }
      }
      t.type = Token::Num;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (size_t q = (c == 'q' || c == 'Q') ? i + 1
                          : (c == 'n' || c == 'N') && i + 1 < n && (s[i + 1] == 'q' || s[i + 1] == 'Q') ? i + 2
                                                                                                     : 0;
               q && q + 1 < n && s[q] == '\'' && !std::isspace(static_cast<unsigned char>(s[q + 1]))) {
      // q'[...]' (also with (), {}, <> or any other character on both sides): the text between
      // them, quotes included, written as an ordinary literal.
      char open = s[q + 1];
      char close = open == '[' ? ']' : open == '(' ? ')' : open == '{' ? '}' : open == '<' ? '>' : open;
      size_t j = q + 2;
      while (j + 1 < n && !(s[j] == close && s[j + 1] == '\'')) ++j;
      if (j + 1 >= n) {
        err = ora(1756);
        err.offset = static_cast<int>(i);
        return false;
      }
      t.type = Token::Str;
      t.text = "'";
      // Quotes inside are doubled, which turns the text into an ordinary literal: q'[it's]'
      // becomes 'it''s'.
      for (size_t k = q + 2; k < j; ++k) {
        if (s[k] == '\'') t.text += '\'';
        t.text += s[k];
      }
      t.text += '\'';
      // The text no longer has the length of its source, so that is kept apart. For q'[it's]' the
      // source has 9 characters and the text 7.
      t.srcLen = j + 2 - i;
      i = j + 2;
    } else if (nameChar(c)) {
      // Digits were taken above, so a word can contain them but not begin with one.
      size_t j = i;
      while (j < n && nameChar(static_cast<unsigned char>(s[j]))) ++j;
      t.type = Token::Word;
      t.text = s.substr(i, j - i);
      i = j;
    } else {
      // Tried before the single character is accepted. The outer join mark "(+)" is one token, so
      // it never counts as an opening parenthesis for the nesting.
      static const char* const kOps[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>", "..", "(+)"};
      t.type = Token::Op;
      t.text = std::string(1, static_cast<char>(c));
      for (const char* op : kOps) {
        size_t l = std::strlen(op);
        if (s.compare(i, l, op) == 0) {
          t.text = op;
          break;
        }
      }
      i += t.text.size();
    }
    // Asked before the token is stored, so a refused token does not appear in out.
    if (!watch.take(t, err)) return false;
    bool counts = t.type != Token::Space && t.type != Token::Comment;
    out.push_back(std::move(t));
    if (counts && ++significant >= significantLimit) break;
  }
  return true;
}

namespace {

// Index of the k-th significant token (not space or comment), or -1.
int significant(const std::vector<Token>& t, int k) {
  // Counts from the start at each call, which suits the first few tokens that callers ask for.
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].type == Token::Space || t[i].type == Token::Comment) continue;
    if (k-- == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Finds WITH READ ONLY or WITH CHECK OPTION at the end of a view's text. It returns the index
// where the option starts, with kind 'R' or 'C', or the size and kind 0 if there is none. sig must
// be free of spaces and comments.
size_t viewOptionAt(const std::vector<Token>& sig, char& kind) {
  size_t n = sig.size();
  kind = 0;
  if (n >= 3 && sig[n - 3].isWord("WITH") && sig[n - 2].isWord("READ") && sig[n - 1].isWord("ONLY")) {
    kind = 'R';
    return n - 3;
  }
  // CONSTRAINT and its name add two tokens, so the option then begins five from the end instead of
  // three. With fewer than three tokens the subtraction wraps around, and the next line tests n
  // before it uses w.
  size_t w = n >= 5 && sig[n - 2].isWord("CONSTRAINT") ? n - 5 : n - 3;
  if (n >= 3 && sig[w].isWord("WITH") && sig[w + 1].isWord("CHECK") && sig[w + 2].isWord("OPTION")) {
    kind = 'C';
    return w;
  }
  return n;
}

StmtKind classify(const std::vector<Token>& toks) {
  int i = significant(toks, 0);
  if (i < 0) return StmtKind::Unknown;
  const Token& t = toks[i];
  if (t.type == Token::Op && t.text == "(") {
    // A query may stand in parentheses. However many open it, the first token after them must be
    // SELECT or WITH: ((SELECT is a query, (UPDATE is Unknown.
    for (int k = 1;; ++k) {
      int j = significant(toks, k);
      if (j < 0) return StmtKind::Unknown;
      if (toks[j].type == Token::Op && toks[j].text == "(") continue;
      return toks[j].isWord("SELECT") || toks[j].isWord("WITH") ? StmtKind::Select : StmtKind::Unknown;
    }
  }
  // Kinds that the first word settles alone. SET and ALTER need the second word and follow below.
  static const struct {
    const char* word;
    StmtKind kind;
  } byFirstWord[] = {
      {"SELECT", StmtKind::Select},     {"WITH", StmtKind::Select},        {"INSERT", StmtKind::Insert},
      {"UPDATE", StmtKind::Update},     {"DELETE", StmtKind::Delete},      {"MERGE", StmtKind::Merge},
      {"CREATE", StmtKind::Create},     {"DROP", StmtKind::Drop},          {"TRUNCATE", StmtKind::Truncate},
      {"BEGIN", StmtKind::Begin},       {"DECLARE", StmtKind::Declare},    {"COMMIT", StmtKind::Commit},
      {"ROLLBACK", StmtKind::Rollback}, {"SAVEPOINT", StmtKind::Savepoint}, {"LOCK", StmtKind::Lock},
      {"COMMENT", StmtKind::Other},     {"GRANT", StmtKind::Other},        {"REVOKE", StmtKind::Other},
      {"ANALYZE", StmtKind::Other},     {"RENAME", StmtKind::Other},       {"CALL", StmtKind::Other},
      {"EXPLAIN", StmtKind::Other},
  };
  for (const auto& w : byFirstWord)
    if (t.isWord(w.word)) return w.kind;
  if (t.isWord("SET")) {
    int j = significant(toks, 1);
    if (j >= 0 && toks[j].isWord("TRANSACTION")) return StmtKind::SetTransaction;
    return StmtKind::Unknown;
  }
  if (t.isWord("ALTER")) {
    int j = significant(toks, 1);
    if (j >= 0 && toks[j].isWord("SESSION")) return StmtKind::AlterSession;
    return StmtKind::Alter;
  }
  return StmtKind::Unknown;
}

// Kinds without a statement type of their own here, such as MERGE or COMMIT, give 0.
ub2 stmtTypeOf(StmtKind k) {
  switch (k) {
    case StmtKind::Select: return OCI_STMT_SELECT;
    case StmtKind::Update: return OCI_STMT_UPDATE;
    case StmtKind::Delete: return OCI_STMT_DELETE;
    case StmtKind::Insert: return OCI_STMT_INSERT;
    case StmtKind::Create: return OCI_STMT_CREATE;
    case StmtKind::Drop: return OCI_STMT_DROP;
    case StmtKind::Alter:
    case StmtKind::AlterSession: return OCI_STMT_ALTER;
    case StmtKind::Begin: return OCI_STMT_BEGIN;
    case StmtKind::Declare: return OCI_STMT_DECLARE;
    default: return 0;
  }
}

ub2 functionCodeOf(StmtKind k, const std::vector<Token>& toks) {
  // Finds the word that names the object, skipping modifiers. In CREATE OR REPLACE FORCE VIEW it
  // passes three and returns VIEW. It gives null when the text ends first or the first five tokens
  // after the verb are all modifiers.
  auto second = [&]() -> const Token* {
    for (int k2 = 1; k2 < 6; ++k2) {
      int j = significant(toks, k2);
      if (j < 0) return nullptr;
      const Token& t = toks[j];
      if (t.isWord("OR") || t.isWord("REPLACE") || t.isWord("UNIQUE") || t.isWord("FORCE") ||
          t.isWord("PUBLIC") || t.isWord("GLOBAL") || t.isWord("TEMPORARY"))
        continue;
      return &t;
    }
    return nullptr;
  };
  switch (k) {
    case StmtKind::Insert: return 3;
    case StmtKind::Select: return 4;
    case StmtKind::Update: return 5;
    case StmtKind::Delete: return 9;
    case StmtKind::Merge: return 189;
    case StmtKind::Begin:
    case StmtKind::Declare: return 34;
    case StmtKind::Commit: return 54;
    case StmtKind::Rollback: return 55;
    case StmtKind::Savepoint: return 56;
    case StmtKind::Lock: return 26;
    case StmtKind::AlterSession: return 42;
    case StmtKind::SetTransaction: return 48;
    case StmtKind::Truncate: return 85;
    case StmtKind::Create: {
      const Token* t = second();
      if (!t) return 0;
      if (t->isWord("TABLE")) return 1;
      if (t->isWord("VIEW")) return 10;
      if (t->isWord("SEQUENCE")) return 13;
      if (t->isWord("INDEX")) return 20;
      if (t->isWord("SYNONYM")) return 19;
      return 0;
    }
    case StmtKind::Drop: {
      const Token* t = second();
      if (!t) return 0;
      if (t->isWord("TABLE")) return 8;
      if (t->isWord("VIEW")) return 7;
      if (t->isWord("SEQUENCE")) return 16;
      if (t->isWord("INDEX")) return 21;
      return 0;
    }
    case StmtKind::Alter: return 15;
    default: return 0;
  }
}

// Gives the value of a literal: the outer quotes go and a doubled quote becomes one, so 'it''s'
// yields it's. The argument must still have its quotes, and '' gives an empty string.
std::string literalText(const std::string& quoted) {
  std::string s;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    s += quoted[i];
    if (quoted[i] == '\'' && quoted[i + 1] == '\'') ++i;
  }
  return s;
}

// Derives a column name from an expression: white space outside quotes goes and letters are
// raised, so nvl(a, 'x y') becomes NVL(A,'X Y'). A space inside a literal stays.
std::string expressionName(const std::string& text) {
  std::string out;
  bool inStr = false, inId = false;
  for (char c : text) {
    // A quote of one sort within the other is plain text and must not switch the state. A doubled
    // quote switches it twice and so changes nothing.
    if (c == '\'' && !inId) inStr = !inStr;
    // a quoted name keeps its quotes and its case, as the server names the item
    if (c == '"' && !inStr) inId = !inId;
    if (inId || c == '"') {
      out += c;
      continue;
    }
    if (!inStr && std::isspace(static_cast<unsigned char>(c))) continue;
    out += codepage::upperOf(c);
  }
  return out;
}

// Leads a position in the emitted SQL back to the source: it takes the last token starting at or
// before it and adds the distance into that token. With the entry (7, 10), position 9 gives 12.
// The map must be in ascending order, as emitSql writes it; before the first entry the result is
// 0.
size_t sourceOffset(const Translation& t, size_t outOffset) {
  size_t best = 0;
  for (const auto& p : t.posMap) {
    if (p.first > outOffset) break;
    best = p.second + (outOffset - p.first);
  }
  return best;
}

bool rewriteOracle(std::vector<Token>& toks, TranslateContext& ctx, Translation& out, OraError& err);  // Dialect.cpp

// Emit: unquoted words in upper case, binds as numbered parameters.
void emitSql(const std::vector<Token>& sig, Translation& out) {
  std::string& o = out.sql;
  // Only the text is cleared. Slots and positions are appended, so out has to come in without any
  // from an earlier run.
  o.clear();
  const Token* prev = nullptr;
  for (const Token& t : sig) {
    // No space goes after an opening parenthesis or a point, nor before a closing parenthesis, a
    // comma or a point.
    bool tight = prev && ((prev->type == Token::Op && (prev->text == "(" || prev->text == ".")) ||
                          (t.type == Token::Op && (t.text == ")" || t.text == "," || t.text == ".")));
    if (!o.empty() && !tight) o += ' ';
    prev = &t;
    // Recorded after the separating space, so the entry marks the first byte of the token itself.
    out.posMap.emplace_back(o.size(), t.pos);
    switch (t.type) {
      case Token::Word: {
        std::string w = upper(t.text);
        if (w.find('#') != std::string::npos) o += '"' + w + '"';  // SQLite takes "#" only in quotes
        else o += w == "MINUS" ? "EXCEPT" : w;  // MINUS is reserved, never a name
        break;
      }
      case Token::Op: o += t.text == "^=" ? "<>" : t.text; break;
      case Token::Bind:
        // Each occurrence gets a slot of its own, even for a repeated name: :a, :b, :a become ?1,
        // ?2, ?3 with the slots A, B, A. slotOcc remembers which occurrence in the source each one
        // was.
        out.slots.push_back(t.text);
        out.slotOcc.push_back(t.occ);
        o += "?" + std::to_string(out.slots.size());
        break;
      default: o += t.text; break;
    }
  }
}

namespace {

// Which bytes of SQLite text stand inside a literal or a quoted name: a marker there is text.
std::vector<char> quotedBytes(const std::string& sql) {
  // Gives one flag per byte, the quotes themselves included: for a'b'c the flags are 0, 1, 1, 1,
  // 0.
  std::vector<char> in(sql.size(), 0);
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char ch = sql[i];
    if (quote) {
      in[i] = 1;
      if (ch == quote) quote = 0;  // a doubled quote closes and opens again
    } else if (ch == '\'' || ch == '"') {
      quote = ch;
      in[i] = 1;
    }
  }
  return in;
}

// The slot of the parameter "?n" that ends just before end, or none.
bool parameterBefore(const std::string& sql, size_t end, size_t& slot) {
  size_t d = end;
  while (d > 0 && end - d < 6 && std::isdigit(static_cast<unsigned char>(sql[d - 1]))) --d;
  if (d == end || d == 0 || sql[d - 1] != '?') return false;
  slot = static_cast<size_t>(std::stoul(sql.substr(d, end - d)));
  // Turns the number in the text, which counts from 1, into an index: ?3 gives 2. The number 0 has
  // no slot and gives false.
  return slot-- > 0;
}

}  // namespace

// Decides, once the binds are known, whether a marked text is compared as a number. If a bind that
// goes with it is numeric, the pair of markers becomes a call of ORA_TONUM around the text; if
// not, the markers stay and SQLite reads them as comments.
std::string bindTypedSql(const std::string& sql, const std::function<bool(size_t)>& numberBind) {
  const std::string mark = kBindMark;
  if (sql.find(mark) == std::string::npos) return sql;
  std::string out = sql;
  std::vector<char> quoted = quotedBytes(out);
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    // "/*ORA$BNid>(*/" opens a text with its bind after it, "id<(*/" one with its bind before it,
    // "idT(*/" one with the binds tagged "/*ORA$BNidT*/" after it (BETWEEN, IN)
    size_t p = at + mark.size(), digits = p;
    while (p < out.size() && std::isdigit(static_cast<unsigned char>(out[p]))) ++p;
    // Passes over a marker that is part of a literal or does not have the expected form of id,
    // side letter and opening.
    if (quoted[at] || p == digits || p + 3 >= out.size() || out.compare(p + 1, 3, "(*/") != 0) continue;
    char side = out[p];
    std::string id = out.substr(digits, p - digits), close = mark + id + ")*/";
    size_t end = out.find(close, p);
    if (end == std::string::npos || quoted[end]) continue;
    // the bind's "?n" beyond the comparison operator
    auto skippable = [&](char ch) {
      return ch == ' ' || ch == '=' || ch == '<' || ch == '>' || ch == '!' || ch == (side == '>' ? ')' : '(');
    };
    size_t slot = 0;
    bool number = false;
    if (side == '>') {
      size_t q = end + close.size();
      while (q < out.size() && skippable(out[q])) ++q;
      // Finds the end of the parameter going forwards, then parameterBefore reads it backwards, so
      // both directions share one parser.
      size_t e = q < out.size() && out[q] == '?' ? q + 1 : q;
      while (e < out.size() && e - q < 7 && std::isdigit(static_cast<unsigned char>(out[e]))) ++e;
      number = e > q + 1 && parameterBefore(out, e, slot) && numberBind(slot);
    } else if (side == '<') {
      size_t q = at;
      while (q > 0 && skippable(out[q - 1])) --q;
      number = parameterBefore(out, q, slot) && numberBind(slot);
    } else if (side == 'T') {
      std::string tag = mark + id + "T*/";
      // One numeric bind among the tagged ones is enough, so the search ends with the first.
      for (size_t t = out.find(tag, end); t != std::string::npos && !number; t = out.find(tag, t + 1)) {
        size_t q = t;
        while (q > 0 && out[q - 1] == ' ') --q;
        number = !quoted[t] && parameterBefore(out, q, slot) && numberBind(slot);
      }
    }
    if (!number) continue;
    // The closing marker is replaced before the opening one: it lies further back, so "at" and p
    // stay valid for the second replacement.
    out.replace(end, close.size(), ")");
    out.replace(at, p + 4 - at, "ORA_TONUM(");
    // Both replacements moved the bytes behind them, so the flags must be computed anew before the
    // next marker is tested.
    quoted = quotedBytes(out);
  }
  return out;
}

// The order of the steps matters: the kind is taken from the full token list, the checks and
// descriptions see the statement as written, and only then does the rewriting change the tokens
// that emitSql prints. On false, err is set and out may be partly filled.
bool translate(const std::string& src, TranslateContext& ctx, Translation& out, OraError& err) {
  std::vector<Token> toks;
  if (!tokenize(src, toks, err)) return false;
  out.kind = classify(toks);
  // A trailing ";" or "/" ends a SQL statement in scripts; the server would refuse it,
  // but it changes nothing here.
  if (out.kind != StmtKind::Begin && out.kind != StmtKind::Declare) {
    while (!toks.empty()) {
      Token& t = toks.back();
      if (t.type == Token::Space || t.type == Token::Comment || (t.type == Token::Op && (t.text == ";" || t.text == "/")))
        toks.pop_back();
      else
        break;
    }
  }
  std::vector<Token> sig;
  for (Token& t : toks)
    if (t.type != Token::Space && t.type != Token::Comment) sig.push_back(std::move(t));
  bool throughView = false;
  if (!translateViewChange(sig, src, ctx, out, err, throughView)) return false;
  // The statement changed a view and out was already completed for it, so the ordinary path is
  // skipped.
  if (throughView) return true;
  if (!refuseUncarried(sig, ctx.conn, err)) return false;
  ctx.source = &src;
  std::string ctasCreate;
  if (!describeStatement(sig, src, ctx, out, ctasCreate, err)) return false;
  if (!ctasCreate.empty()) {
    // CREATE TABLE ... AS SELECT: the table with the query's types, filled afterwards
    Translation made;
    TranslateContext inner = ctx;
    if (!translate(ctasCreate, inner, made, err)) return false;
    // What fills the table was collected in out, which is about to be replaced by the translation
    // of the plain CREATE TABLE. It must be carried over first.
    made.ctasFill = std::move(out.ctasFill);
    made.ctasFillQuery = out.ctasFillQuery;
    made.ctasSourceQuery = out.ctasSourceQuery;
    out = std::move(made);
    return true;
  }
  if (!rewriteOracle(sig, ctx, out, err)) return false;
  emitSql(sig, out);
  if (nestingDepth(sig) > kMayNestTooDeeply) {
    out.deepTokens = sig;
    size_t bind = 0;
    // Binds are written as ?1, ?2 and so on in the order of the tokens, the same numbering emitSql
    // gave them, so the slots of out fit these tokens too.
    for (Token& t : out.deepTokens)
      if (t.type == Token::Bind) t = Token{Token::Word, "?" + std::to_string(++bind), t.pos};
  }
  if (!out.lockCheckTokens.empty()) {
    // The query that finds the rows to lock is emitted as a Translation of its own. Its parameters
    // start again at ?1 and have their own slots, so it is bound separately from the statement.
    out.lockCheck = std::make_shared<Translation>();
    emitSql(out.lockCheckTokens, *out.lockCheck);
    out.lockCheckTokens.clear();
  }
  return true;
}

}  // namespace liteoci
