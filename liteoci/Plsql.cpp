// Anonymous PL/SQL blocks: the subset the access layer and scripts send. Assignments,
// SELECT ... INTO, DML, IF/ELSIF/ELSE, nested blocks with exception handlers, NULL,
// RETURN, RAISE and COMMIT/ROLLBACK, with DECLAREd scalar variables. Expressions and
// conditions are evaluated as SELECTs; anything else fails with ORA-06550.
#include "liteoci/Stmt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace liteoci {

namespace {

// One error object is passed by reference through the parser and the runner; their functions
// return false or -1 and leave the details here. Assigning only a code and a text puts pos back to
// npos, which tells runList that the place of the failure is still to be filled in.
struct PlError {
  int code = 0;
  std::string text;
  size_t pos = std::string::npos;  // where in the block's text the failing statement starts
};

// Takes the statement engine's error into the block's when ok is false; returns ok.
bool carry(bool ok, const OraError& e, PlError& err) {
  if (!ok) err = {e.code, e.text};
  return ok;
}

// The indexes count tokens with blanks and comments already removed. A range with b not above a is
// empty and means that no expression was written: a bare LOOP, an EXIT without WHEN, or an ELSE
// branch.
struct Range {
  size_t a = 0, b = 0;  // significant tokens [a, b)
};

// Declared ahead because a statement can hold a block and a block holds statements. The shared_ptr
// in PStmt accepts a type that is not yet complete.
struct PBlock;

// One parsed statement, whose kind decides which of the other fields have a meaning. Expressions
// are kept as token ranges and not as text, so the token vector must stay alive and unchanged
// until the block has run.
struct PStmt {
  enum Kind { Null, Assign, Sql, SelectInto, If, Block, Return, Raise, RaiseApp, Loop, Exit } kind = Null;
  std::string target;                                  // Assign: ":NAME" or a local
  Range expr;                                          // Assign value, Sql text, RaiseApp arguments
  std::vector<std::string> intoTargets;                // SelectInto
  // IF a THEN .. ELSIF b THEN .. ELSE .. gives three entries in source order, the last with an
  // empty condition.
  std::vector<std::pair<Range, std::vector<PStmt>>> branches;  // If: condition (empty = ELSE), body
  std::shared_ptr<PBlock> block;
  std::string raiseName;
  // Loop: FOR var IN [REVERSE] low..high, WHILE cond, or a bare LOOP; Exit: EXIT [WHEN cond]
  std::string loopVar;
  bool reverse = false;
  bool cursor = false;  // FOR rec IN (SELECT ...): cond holds the query
  Range low, high, cond;
  std::vector<PStmt> body;
  size_t pos = 0;  // source offset of its first token
};

// Names are stored in upper case with the OR words dropped, so WHEN a OR b gives two names and
// either one selects the body.
struct Handler {
  std::vector<std::string> names;
  std::vector<PStmt> body;
};

struct Decl {
  std::string name;
  Range init;
  char family = 0;  // N: a number type, C: a text type, else 0 (the value kept as it comes)
};

struct PBlock {
  std::vector<Decl> decls;
  std::vector<PStmt> body;
  std::vector<Handler> handlers;
};

// A recursive descent parser. The token index goes by reference through block, statements and
// statement, and each of them leaves it on the first token it did not use. Nothing is evaluated
// here; the result is a tree of ranges that Runner turns back into source text.
class Parser {
public:
  Parser(const std::string& src, std::vector<Token>& t) : src_(src), t_(t) {}

  bool parseTop(PBlock& b, PlError& err) {
    size_t i = 0;
    if (!block(i, b, err)) return false;
    // The closing semicolon and the slash that scripts put after a block are both optional, but no
    // token may be left after them.
    if (i < t_.size() && t_[i].text == ";") ++i;
    if (i < t_.size() && t_[i].text == "/") ++i;
    if (i != t_.size()) return fail(i, err);
    return true;
  }

private:
  bool fail(size_t i, PlError& err) {
    // line and column of the offending token, as the server reports them
    size_t pos = i < t_.size() ? t_[i].pos : src_.size();
    int line = 1, col = 1;
    for (size_t k = 0; k < pos && k < src_.size(); ++k) {
      if (src_[k] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    err.code = 6550;
    err.pos = pos;
    err.text = "line " + std::to_string(line) + ", column " + std::to_string(col) +
               ":\nPLS-00103: Encountered the symbol \"" + (i < t_.size() ? upper(t_[i].text) : "end-of-file") +
               "\" (liteoci runs only a subset of PL/SQL)";
    return false;
  }
  bool is(size_t i, const char* w) const { return i < t_.size() && t_[i].isWord(w); }
  bool isOp(size_t i, const char* o) const { return i < t_.size() && t_[i].type == Token::Op && t_[i].text == o; }

  // Index of the ";" ending the statement that starts at i (parentheses respected).
  size_t statementEnd(size_t i) const {
    // A semicolon counts only at depth 0. When none is found the token count is returned, so
    // callers must compare the result with it before using the index.
    int depth = 0;
    for (; i < t_.size(); ++i) {
      if (isOp(i, "(")) ++depth;
      if (isOp(i, ")")) --depth;
      if (depth == 0 && isOp(i, ";")) return i;
    }
    return t_.size();
  }

  bool block(size_t& i, PBlock& b, PlError& err) {
    // On success the index is left after END and its label. The semicolon is the caller's
    // business: statement demands it after a nested block, while parseTop lets it be absent.
    if (is(i, "DECLARE")) {
      ++i;
      while (i < t_.size() && !is(i, "BEGIN")) {
        size_t e = statementEnd(i);
        if (e >= t_.size()) return fail(i, err);
        Decl d;
        d.name = upper(t_[i].text);
        // The type follows the name directly, or comes one token later when CONSTANT stands
        // between them.
        size_t type = i + 1 + (is(i + 1, "CONSTANT") ? 1 : 0);
        for (const char* n : {"NUMBER", "INTEGER", "INT", "PLS_INTEGER", "BINARY_INTEGER", "FLOAT", "DECIMAL", "DEC",
                              "NUMERIC", "REAL", "SMALLINT", "NATURAL", "POSITIVE", "BINARY_DOUBLE", "BINARY_FLOAT"})
          if (is(type, n)) d.family = 'N';
        for (const char* n : {"VARCHAR2", "VARCHAR", "CHAR", "NVARCHAR2", "NCHAR", "STRING", "LONG", "CLOB"})
          if (is(type, n)) d.family = 'C';
        // In v NUMBER := 5; the range covers just the 5: it starts after the operator and ends
        // before the semicolon. Without := or DEFAULT it stays empty.
        for (size_t k = i + 1; k < e; ++k)
          if (isOp(k, ":=") || is(k, "DEFAULT")) d.init = {k + 1, e};
        b.decls.push_back(d);
        i = e + 1;
      }
    }
    if (!is(i, "BEGIN")) return fail(i, err);
    ++i;
    if (!statements(i, b.body, err, {"EXCEPTION", "END"})) return false;
    if (is(i, "EXCEPTION")) {
      ++i;
      while (is(i, "WHEN")) {
        Handler h;
        ++i;
        while (i < t_.size() && !is(i, "THEN")) {
          if (!is(i, "OR")) h.names.push_back(upper(t_[i].text));
          ++i;
        }
        if (!is(i, "THEN")) return fail(i, err);
        ++i;
        if (!statements(i, h.body, err, {"WHEN", "END"})) return false;
        b.handlers.push_back(std::move(h));
      }
    }
    if (!is(i, "END")) return fail(i, err);
    ++i;
    // A label after END is skipped without being compared with anything.
    if (i < t_.size() && t_[i].type == Token::Word && !isOp(i, ";")) ++i;  // END label
    return true;
  }

  bool statements(size_t& i, std::vector<PStmt>& out, PlError& err, std::initializer_list<const char*> stops) {
    // Stop words are looked for only where a new statement would start, so the END of a CASE
    // expression inside a statement does not close the list. The stop word itself is not consumed,
    // because the caller has to see which one it was.
    for (;;) {
      if (i >= t_.size()) return fail(i, err);
      for (const char* s : stops)
        if (is(i, s)) return true;
      PStmt st;
      st.pos = i < t_.size() ? t_[i].pos : 0;
      if (!statement(i, st, err)) return false;
      out.push_back(std::move(st));
    }
  }

  bool statement(size_t& i, PStmt& st, PlError& err) {
    if (is(i, "BEGIN") || is(i, "DECLARE")) {
      st.kind = PStmt::Block;
      st.block = std::make_shared<PBlock>();
      if (!block(i, *st.block, err)) return false;
      if (!isOp(i, ";")) return fail(i, err);
      ++i;
      return true;
    }
    if (is(i, "IF")) {
      st.kind = PStmt::If;
      ++i;
      // Each pass reads one condition and its body. ELSIF starts another pass, while ELSE adds a
      // last branch that only END may close.
      for (;;) {
        size_t c = i;
        while (i < t_.size() && !is(i, "THEN")) ++i;
        if (i >= t_.size()) return fail(i, err);
        Range cond{c, i};
        ++i;
        std::vector<PStmt> body;
        if (!statements(i, body, err, {"ELSIF", "ELSE", "END"})) return false;
        st.branches.emplace_back(cond, std::move(body));
        if (is(i, "ELSIF")) {
          ++i;
          continue;
        }
        if (is(i, "ELSE")) {
          ++i;
          std::vector<PStmt> other;
          if (!statements(i, other, err, {"END"})) return false;
          st.branches.emplace_back(Range{}, std::move(other));
        }
        break;
      }
      // The three tokens END, IF and the semicolon are checked together and then skipped in one
      // step.
      if (!is(i, "END") || !is(i + 1, "IF") || !isOp(i + 2, ";")) return fail(i, err);
      i += 3;
      return true;
    }
    if (is(i, "FOR") || is(i, "WHILE") || is(i, "LOOP")) {
      st.kind = PStmt::Loop;
      if (is(i, "FOR")) {
        // FOR i IN [REVERSE] low..high LOOP, or FOR rec IN (SELECT ...) LOOP
        if (i + 3 >= t_.size() || t_[i + 1].type != Token::Word || !is(i + 2, "IN")) return fail(i, err);
        st.loopVar = upper(t_[i + 1].text);
        i += 3;
        if (isOp(i, "(")) {
          // Counting depth finds the parenthesis that closes the query even when it contains calls
          // or subqueries. The stored range leaves out the outer pair, so it can be run as a
          // SELECT as it stands.
          size_t close = i, depth = 0;
          for (; close < t_.size(); ++close) {
            if (isOp(close, "(")) ++depth;
            if (isOp(close, ")") && --depth == 0) break;
          }
          if (close >= t_.size() || !is(close + 1, "LOOP") || !is(i + 1, "SELECT")) return fail(i, err);
          st.cursor = true;
          st.cond = {i + 1, close};
          i = close + 1;
          ++i;  // LOOP
          if (!statements(i, st.body, err, {"END"})) return false;
          if (!is(i, "END") || !is(i + 1, "LOOP") || !isOp(i + 2, ";")) return fail(i, err);
          i += 3;
          return true;
        }
        if (is(i, "REVERSE")) {
          st.reverse = true;
          ++i;
        }
        // The search for the two dots also stops at LOOP, so a header without them is not matched
        // with dots further down in the block.
        size_t dots = i;
        while (dots < t_.size() && !isOp(dots, "..") && !is(dots, "LOOP")) ++dots;
        size_t loop = dots;
        while (loop < t_.size() && !is(loop, "LOOP")) ++loop;
        // Both bounds need at least one token. In 1..3 the dots are the second token, low is the 1
        // and high is the 3.
        if (!isOp(dots, "..") || loop >= t_.size() || dots == i || loop == dots + 1) return fail(dots, err);
        st.low = {i, dots};
        st.high = {dots + 1, loop};
        i = loop;
      } else if (is(i, "WHILE")) {
        size_t loop = i + 1;
        while (loop < t_.size() && !is(loop, "LOOP")) ++loop;
        if (loop >= t_.size() || loop == i + 1) return fail(loop, err);
        st.cond = {i + 1, loop};
        i = loop;
      }
      ++i;  // LOOP
      if (!statements(i, st.body, err, {"END"})) return false;
      if (!is(i, "END") || !is(i + 1, "LOOP") || !isOp(i + 2, ";")) return fail(i, err);
      i += 3;
      return true;
    }
    // The statement kinds from here on contain no statements of their own, so each one ends at the
    // next semicolon outside parentheses.
    size_t e = statementEnd(i);
    if (e >= t_.size()) return fail(i, err);
    if (is(i, "EXIT")) {
      st.kind = PStmt::Exit;
      if (e > i + 1) {
        if (!is(i + 1, "WHEN") || e == i + 2) return fail(i + 1, err);
        st.cond = {i + 2, e};
      }
      i = e + 1;
      return true;
    }
    if (is(i, "NULL") && e == i + 1) {
      st.kind = PStmt::Null;
    } else if (is(i, "RETURN") && e == i + 1) {
      st.kind = PStmt::Return;
    } else if (is(i, "RAISE")) {
      st.kind = PStmt::Raise;
      if (e > i + 1) st.raiseName = upper(t_[i + 1].text);
    } else if (is(i, "RAISE_APPLICATION_ERROR")) {
      st.kind = PStmt::RaiseApp;
      // The range starts after the opening parenthesis and stops before the closing one, which is
      // the last token ahead of the semicolon.
      st.expr = {i + 2, e - 1};
    } else if (i + 1 < e && isOp(i + 1, ":=") && (t_[i].type == Token::Bind || t_[i].type == Token::Word)) {
      st.kind = PStmt::Assign;
      // The leading colon marks a bind as the target. A bind's name keeps its spelling, while a
      // local name is put into upper case, the form in which the declarations are stored.
      st.target = t_[i].type == Token::Bind ? ":" + t_[i].text : upper(t_[i].text);
      st.expr = {i + 2, e};
      if (e == i + 2) return fail(e, err);
    } else if (is(i, "SELECT")) {
      // INTO makes the difference between a SELECT that fills variables and one whose rows are
      // dropped.
      size_t into = i;
      while (into < e && !is(into, "INTO")) ++into;
      st.kind = into < e ? PStmt::SelectInto : PStmt::Sql;
      st.expr = {i, e};
      if (into < e) {
        size_t k = into + 1;
        for (; k < e && !is(k, "FROM"); ++k)
          if (!isOp(k, ","))
            st.intoTargets.push_back(t_[k].type == Token::Bind ? ":" + t_[k].text : upper(t_[k].text));
        // The recorded range runs from INTO up to but not including FROM. Statements are parsed
        // from left to right, so the list is in source order, which text relies on when it cuts
        // these pieces out.
        intoRanges_.push_back({into, k});
      }
    } else if (is(i, "INSERT") || is(i, "UPDATE") || is(i, "DELETE") || is(i, "COMMIT") || is(i, "ROLLBACK") ||
               is(i, "SAVEPOINT") || is(i, "MERGE") || is(i, "LOCK")) {
      st.kind = PStmt::Sql;
      st.expr = {i, e};
    } else {
      return fail(i, err);
    }
    i = e + 1;
    return true;
  }

public:
  std::vector<Range> intoRanges_;  // INTO lists, left out of the SQL text

private:
  const std::string& src_;
  std::vector<Token>& t_;
};

// Walks the parsed tree and runs each expression and statement as SQL through runText. The run
// functions share their result codes: 0 goes on, 1 leaves the whole block, 2 leaves the nearest
// loop and -1 is an error described in err. Any result but 0 ends a statement list and travels
// outwards until a loop or a handler takes it.
class Runner {
public:
  Runner(StmtH& s, Connection& c, const std::string& src, std::vector<Token>& t, const std::vector<Range>& into)
      : s_(s), c_(c), src_(src), t_(t), into_(into) {}

  // 0 done, 1 RETURN; errors in err
  int run(const PBlock& b, PlError& err) {
    // Declarations run in order, so an initial value can use a variable declared before it. The
    // family is stored first because asDeclared looks it up. An error here returns at once, so it
    // goes to an enclosing block's handlers and not to this block's own.
    for (const Decl& d : b.decls) {
      Value v;
      families_[d.name] = d.family;
      if (d.init.b > d.init.a && (!eval(d.init, v, err) || !asDeclared(d.name, v, err))) return -1;
      locals_[d.name] = v;
    }
    int r = runList(b.body, err);
    if (r < 0 && !b.handlers.empty()) {
      // The first handler that matches wins and the ones after it are not looked at. A RETURN or
      // EXIT never gets here, since their codes are not negative.
      for (const Handler& h : b.handlers) {
        bool match = false;
        for (const std::string& n : h.names)
          if (n == "OTHERS" || (n == "NO_DATA_FOUND" && err.code == 1403) || (n == "TOO_MANY_ROWS" && err.code == 1422) ||
              (n == "DUP_VAL_ON_INDEX" && err.code == 1) || (n == "ZERO_DIVIDE" && err.code == 1476) ||
              (n == "VALUE_ERROR" && err.code == 6502) || (n == "INVALID_NUMBER" && err.code == 1722))
            match = true;
        if (match) {
          // Clearing the error before the body runs lets a failure inside the handler record its
          // own code and position.
          err = PlError{};
          return runList(h.body, err);
        }
      }
    }
    return r;
  }

private:
  int runList(const std::vector<PStmt>& list, PlError& err) {
    for (const PStmt& st : list) {
      int r = runOne(st, err);
      // The deepest list sees the error first and sets the position. The lists around it find it
      // set and leave it alone.
      if (r < 0 && err.pos == std::string::npos) err.pos = st.pos;  // the innermost statement
      if (r != 0) return r;
    }
    return 0;
  }

  // FOR rec IN (SELECT ...) LOOP: each row's columns read as rec.COLUMN inside the loop.
  int runCursorLoop(const PStmt& st, PlError& err) {
    std::vector<Row> rows;
    std::vector<std::string> names;
    // The query is read to its end before the first pass, so changes the body makes to the same
    // table do not affect which rows the loop sees.
    if (!runText(text(st.cond), rows, err, false, &names)) return -1;
    int r = 0;
    for (const Row& row : rows) {
      if (interrupted(err)) {
        r = -1;
        break;
      }
      // Column NAME of loop variable REC is stored as REC$NAME, the key that runText builds when
      // it meets rec.name.
      for (size_t k = 0; k < names.size() && k < row.size(); ++k) locals_[st.loopVar + "$" + names[k]] = row[k];
      r = runList(st.body, err);
      if (r == 2) {
        r = 0;
        break;
      }
      if (r != 0) break;
    }
    // The columns go away however the loop ended, so rec.name does not read as a variable after
    // it.
    for (const std::string& n : names) locals_.erase(st.loopVar + "$" + n);
    return r;
  }

  bool truth(Range cond, bool& out, PlError& err) {
    Value v;
    // CASE turns a null condition into 0, so null counts as false here just as it does in PL/SQL.
    if (!evalSql("SELECT CASE WHEN (" + text(cond) + ") THEN 1 ELSE 0 END FROM DUAL", cond, v, err)) return false;
    out = v.kind == Value::Int && v.i == 1;
    return true;
  }

  bool interrupted(PlError& err) {
    // The exchange reads and clears the request in one step, so one break ends one loop and is not
    // seen again by a later check.
    if (!c_.breakRequested.exchange(false)) return false;
    err = {1013, oraMessage(1013)};
    return true;
  }

  // 0 done, 1 RETURN, 2 EXIT, -1 error
  int runLoop(const PStmt& st, PlError& err) {
    if (st.cursor) return runCursorLoop(st, err);
    if (st.loopVar.empty()) {
      for (;;) {
        if (interrupted(err)) return -1;
        bool go = true;
        // A bare LOOP has an empty condition and keeps go at true; it ends by EXIT, RETURN, an
        // error or a break.
        if (st.cond.b > st.cond.a && !truth(st.cond, go, err)) return -1;
        if (!go) return 0;
        int r = runList(st.body, err);
        if (r == 2) return 0;
        if (r != 0) return r;
      }
    }
    Value lo, hi;
    double a = 0, b = 0;
    OraError e;
    if (!eval(st.low, lo, err) || !eval(st.high, hi, err)) return -1;
    if (!valueNumber(lo, a, e) || !valueNumber(hi, b, e)) {
      err = {e.code ? e.code : 6502, e.text.empty() ? oraMessage(6502) : e.text};
      return -1;
    }
    // The bounds were evaluated once, before the first pass, so later changes to variables used in
    // them do not alter the range. Fractions are rounded to the nearest whole number, halves away
    // from zero: 2.5 becomes 3.
    auto from = static_cast<int64_t>(std::llround(a)), to = static_cast<int64_t>(std::llround(b));
    // the loop's counter hides a variable of that name for the loop's length
    auto saved = locals_.find(st.loopVar);
    bool had = saved != locals_.end();
    Value old = had ? saved->second : Value::null();
    int r = 0;
    // For 1..3 the counter takes 1, 2, 3, and with REVERSE 3, 2, 1. When the low bound is above
    // the high one neither direction makes a pass. The counter is written anew from k each time,
    // so an assignment in the body does not change the number of passes.
    for (int64_t k = st.reverse ? to : from; st.reverse ? k >= from : k <= to; st.reverse ? --k : ++k) {
      if (interrupted(err)) {
        r = -1;
        break;
      }
      locals_[st.loopVar] = Value::integer(k);
      r = runList(st.body, err);
      if (r == 2) {
        r = 0;
        break;
      }
      if (r != 0) break;
    }
    if (had) locals_[st.loopVar] = old;
    else locals_.erase(st.loopVar);
    return r;
  }

  int runOne(const PStmt& st, PlError& err) {
    switch (st.kind) {
      case PStmt::Loop: return runLoop(st, err);
      case PStmt::Exit: {
        bool go = true;
        if (st.cond.b > st.cond.a && !truth(st.cond, go, err)) return -1;
        // EXIT without WHEN leaves go at true. The 2 passes through nested IF statements and
        // blocks up to the loop.
        return go ? 2 : 0;
      }
      case PStmt::Null: return 0;
      case PStmt::Return: return 1;
      case PStmt::Block: return run(*st.block, err);
      case PStmt::Raise: {
        static const std::map<std::string, int> kCodes = {{"NO_DATA_FOUND", 1403}, {"TOO_MANY_ROWS", 1422},
                                                         {"DUP_VAL_ON_INDEX", 1}, {"ZERO_DIVIDE", 1476},
                                                         {"VALUE_ERROR", 6502}, {"INVALID_NUMBER", 1722}};
        if (!st.raiseName.empty()) {
          auto it = kCodes.find(st.raiseName);
          // The table has the same names that run matches in handlers, so RAISE NO_DATA_FOUND sets
          // 1403 and WHEN NO_DATA_FOUND catches it. Other names get 6510.
          err.code = it != kCodes.end() ? it->second : 6510;
          err.text = it != kCodes.end() ? oraMessage(err.code) : "PL/SQL: unhandled user-defined exception";
        } else if (!err.code) {
          err.code = 6510;
          err.text = "PL/SQL: unhandled user-defined exception";
        }
        return -1;
      }
      case PStmt::RaiseApp: {
        std::vector<Token> args(t_.begin() + static_cast<long>(st.expr.a), t_.begin() + static_cast<long>(st.expr.b));
        // The first comma separates the number from the message. With (-20001, 'x') the part
        // before it is evaluated as the code and the part after it as the text.
        size_t comma = 0;
        while (comma < args.size() && args[comma].text != ",") ++comma;
        Value code, msg;
        if (!eval({st.expr.a, st.expr.a + comma}, code, err) || !eval({st.expr.a + comma + 1, st.expr.b}, msg, err))
          return -1;
        double n = 0;
        OraError e;
        valueNumber(code, n, e);
        // The sign is dropped, so -20001 is reported as error 20001.
        err.code = static_cast<int>(n < 0 ? -n : n);
        err.text = valueText(msg, nullptr, &c_);
        return -1;
      }
      case PStmt::Assign: {
        Value v;
        if (!eval(st.expr, v, err)) return -1;
        return assign(st.target, v, err) ? 0 : -1;
      }
      case PStmt::If:
        for (const auto& [cond, body] : st.branches) {
          // An empty condition is the ELSE branch. The parser puts it last, so it is reached only
          // when no earlier condition held.
          bool take = cond.b == cond.a;
          if (!take) {
            Value v;
            if (!evalSql("SELECT CASE WHEN (" + text(cond) + ") THEN 1 ELSE 0 END FROM DUAL", cond, v, err)) return -1;
            take = v.kind == Value::Int && v.i == 1;
          }
          if (take) return runList(body, err);
        }
        return 0;
      case PStmt::SelectInto: {
        std::vector<Row> rows;
        if (!query(st.expr, rows, err)) return -1;
        // The query has been read in full, so the row count is exact: none gives 1403, two or more
        // give 1422, and in both cases the targets keep their old values.
        if (rows.empty()) {
          err = {1403, oraMessage(1403)};
          return -1;
        }
        if (rows.size() > 1) {
          err = {1422, oraMessage(1422)};
          return -1;
        }
        for (size_t k = 0; k < st.intoTargets.size() && k < rows[0].size(); ++k)
          if (!assign(st.intoTargets[k], rows[0][k], err)) return -1;
        return 0;
      }
      case PStmt::Sql: {
        std::vector<Row> rows;
        return query(st.expr, rows, err) ? 0 : -1;
      }
    }
    return 0;
  }

  std::string text(Range r) const {
    if (r.b <= r.a) return {};
    // the source text of the tokens, without the INTO lists of SELECT ... INTO
    std::string out;
    size_t from = t_[r.a].pos;
    // A bind token's text leaves out the colon, so the end moves on by one character to keep the
    // last letter of the name.
    size_t end = t_[r.b - 1].end() + (t_[r.b - 1].type == Token::Bind ? 1 : 0);
    for (const Range& in : into_) {
      // Copies the source up to INTO and goes on at the token after the list: SELECT a INTO v FROM
      // t becomes SELECT a FROM t. Only lists that lie wholly inside the range are cut.
      if (in.a >= r.a && in.b <= r.b) {
        out += src_.substr(from, t_[in.a].pos - from) + " ";
        from = in.b < t_.size() ? t_[in.b].pos : end;
      }
    }
    out += src_.substr(from, end - from);
    return out;
  }

  bool assign(const std::string& target, const Value& v, PlError& err) {
    if (target[0] == ':') {
      std::string name = target.substr(1);
      // The value goes into the overlay as well as out to the caller's variable, so later
      // statements of the block read what was assigned and not the bind's input.
      overlay_[name] = v;
      BindH* b = bindNamed(name);
      if (!b) {
        err = {1008, oraMessage(1008)};
        return false;
      }
      OraError e;
      ColumnDesc col;
      return carry(writeOut(*b, 0, v, col, c_, e), e, err);
    }
    auto it = locals_.find(target);
    if (it == locals_.end()) {
      err = {6550, "PLS-00201: identifier '" + target + "' must be declared"};
      return false;
    }
    Value typed = v;
    if (!asDeclared(target, typed, err)) return false;
    it->second = std::move(typed);
    return true;
  }

  // A variable holds a value of its declared type: text put into a number variable converts
  // (ORA-06502 where it holds no number), a number put into a text variable becomes its text.
  bool asDeclared(const std::string& name, Value& v, PlError& err) {
    auto f = families_.find(name);
    // Null fits each declared type, and names without a family entry, such as a loop counter, keep
    // the value as it comes.
    if (f == families_.end() || v.isNull()) return true;
    if (f->second == 'N' && v.kind == Value::Text) {
      double x;
      OraError e;
      if (!valueNumber(v, x, e)) {
        err = {6502, oraMessage(6502) + ": character to number conversion error"};
        return false;
      }
      // Text '12' becomes the integer 12 and '1.5' becomes a real. The limit of 9e15 lies below 2
      // to the power of 53, up to which a double holds each whole number exactly; larger values
      // stay real.
      v = x == std::floor(x) && std::fabs(x) < 9e15 ? Value::integer(static_cast<int64_t>(x)) : Value::real(x);
    } else if (f->second == 'C' && (v.kind == Value::Int || v.kind == Value::Real)) {
      v = Value::text(v.kind == Value::Int ? std::to_string(v.i) : numberText(v.r));
    }
    return true;
  }

  bool lookup(const std::string& name, Value& v, PlError& err) {
    // The order decides what a name means: first a bind already assigned in this block, then a
    // local, then the caller's bind with its input value.
    auto o = overlay_.find(name);
    if (o != overlay_.end()) {
      v = o->second;
      return true;
    }
    auto l = locals_.find(name);
    if (l != locals_.end()) {
      v = l->second;
      return true;
    }
    BindH* b = bindNamed(name);
    if (!b) {
      err = {1008, oraMessage(1008)};
      return false;
    }
    OraError e;
    return carry(bindValue(*b, 0, &c_, v, e), e, err);
  }

  bool eval(Range r, Value& v, PlError& err) {
    if (r.b <= r.a) {
      v = Value::null();
      return true;
    }
    return evalSql("SELECT " + text(r) + " FROM DUAL", r, v, err);
  }

  bool evalSql(const std::string& sql, Range r, Value& v, PlError& err) {
    (void)r;
    std::vector<Row> rows;
    if (!runText(sql, rows, err, true)) return false;
    // The value is the first column of the first row, and a query without a row gives null.
    v = rows.empty() || rows[0].empty() ? Value::null() : rows[0][0];
    return true;
  }

  bool query(Range r, std::vector<Row>& rows, PlError& err) { return runText(text(r), rows, err, false); }

  bool isBindName(const std::string& n) const { return overlay_.count(n) || bindNamed(n); }

  BindH* bindNamed(const std::string& name) const {
    for (BindH* b : s_.binds)
      if (b->name == name) return b;
    return nullptr;
  }

  // Runs one SQL text with the block's binds and locals; bare names of locals and of
  // binds read as the variables.
  bool runText(const std::string& sql, std::vector<Row>& rows, PlError& err, bool bareBinds,
               std::vector<std::string>* names = nullptr) {
    std::vector<Token> toks;
    OraError e;
    std::string rewritten;
    if (!carry(tokenize(sql, toks, e), e, err)) return false;
    for (size_t k = 0; k < toks.size(); ++k) {
      const Token& t = toks[k];
      // SQL%ROWCOUNT, SQL%FOUND, SQL%NOTFOUND: of the block's last DML statement
      if (t.isWord("SQL") && k + 2 < toks.size() && toks[k + 1].type == Token::Op && toks[k + 1].text == "%") {
        const Token& a = toks[k + 2];
        // The attribute is replaced by text before translation. After an UPDATE that changed 0
        // rows, ROWCOUNT becomes 0, FOUND becomes (1 = 0) and NOTFOUND becomes (1 = 1).
        if (a.isWord("ROWCOUNT") || a.isWord("FOUND") || a.isWord("NOTFOUND")) {
          rewritten += a.isWord("ROWCOUNT") ? std::to_string(lastCount_)
                       : (lastCount_ > 0) == a.isWord("FOUND") ? std::string("(1 = 1)")
                                                               : std::string("(1 = 0)");
          k += 2;
          continue;
        }
      }
      // rec.COLUMN of a cursor FOR loop
      if (t.type == Token::Word && k + 2 < toks.size() && toks[k + 1].text == "." &&
          toks[k + 2].type == Token::Word && locals_.count(upper(t.text) + "$" + upper(toks[k + 2].text))) {
        // The three tokens become one placeholder, :REC$NAME, whose value lookup later finds among
        // the locals.
        rewritten += ":" + upper(t.text) + "$" + upper(toks[k + 2].text);
        k += 2;
        continue;
      }
      bool call = k + 1 < toks.size() && toks[k + 1].text == "(";
      bool member = (k > 0 && toks[k - 1].text == ".") || (k + 1 < toks.size() && toks[k + 1].text == ".");
      // Locals are replaced in each kind of text. A bare word is taken for a bind only when
      // bareBinds is set, that is in expressions selected from DUAL; in a real query or DML
      // statement the same word may be a column, so there a bind needs its colon.
      if (t.type == Token::Word && locals_.count(upper(t.text))) rewritten += ":" + upper(t.text);
      else if (bareBinds && t.type == Token::Word && !call && !member && isBindName(upper(t.text)))
        rewritten += ":" + upper(t.text);
      else if (t.type == Token::Bind) rewritten += ":" + t.text;
      else rewritten += t.text;
    }
    Translation tr;
    TranslateContext ctx;
    ctx.conn = &c_;
    ctx.plsqlExpression = bareBinds;
    if (!carry(translate(rewritten, ctx, tr, e), e, err)) return false;
    // Transaction statements do not go to SQLite as translated text. They are handed over as
    // tokens from the text before rewriting, so a savepoint named like a local variable keeps its
    // name.
    if (tr.kind == StmtKind::Commit || tr.kind == StmtKind::Rollback || tr.kind == StmtKind::Savepoint) {
      std::vector<Token> sig;
      for (Token& t : toks)
        if (t.type != Token::Space && t.type != Token::Comment) sig.push_back(t);
      while (!sig.empty() && sig.back().type == Token::Op && sig.back().text == ";") sig.pop_back();
      return carry(transactionControl(c_, tr.kind, sig, e), e, err);
    }
    bool dml = tr.kind == StmtKind::Insert || tr.kind == StmtKind::Update || tr.kind == StmtKind::Delete ||
               tr.kind == StmtKind::Merge;
    if (dml && !carry(beginTxn(c_, e), e, err)) return false;
    // Rows that other sessions hold locked stop the block's DML as they stop any other.
    auto bindCheck = [&](sqlite3_stmt* cs, const Translation& check, OraError& be) {
      // The slots count from 0 and SQLite's parameters from 1, hence the k + 1 when binding.
      for (size_t k = 0; k < check.slots.size(); ++k) {
        Value v;
        PlError pe;
        if (!lookup(check.slots[k], v, pe)) {
          be = ora(pe.code, pe.text);
          return false;
        }
        bindSqlite(cs, static_cast<int>(k) + 1, v);
      }
      return true;
    };
    // The rows an UPDATE or DELETE changes are the session's locks until its transaction ends.
    std::optional<RowChange> change;
    // For other statements change stays empty, and both the lock check and the later keep are
    // skipped.
    if (tr.kind == StmtKind::Update || tr.kind == StmtKind::Delete)
      change.emplace(c_, tr.dmlTable.empty() ? 0 : objectNumber(c_, tr.dmlSchema, tr.dmlTable));
    auto numberCheck = [&](const Translation& check, size_t k) {
      Value v;
      PlError ignored;
      return k < check.slots.size() && lookup(check.slots[k], v, ignored) &&
             (v.kind == Value::Int || v.kind == Value::Real);
    };
    if (change && !carry(checkRowLocksWith(c_, tr, *change, e, bindCheck, numberCheck), e, err)) return false;
    ViewCheck viewCheck(c_.h, tr);
    if (viewCheck.error().code) {
      err = {viewCheck.error().code, viewCheck.error().text};
      return false;
    }
    // the values of binds and variables are known: text compared with a number converts
    const std::string typed = bindTypedSql(tr.sql, [&](size_t k) { return numberCheck(tr, k); });
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c_.h, typed.c_str(), -1, &st, nullptr);
    // SQLite reports success but gives no statement for text that holds nothing to run, so the
    // pointer is tested as well as the code.
    if (rc != SQLITE_OK || !st) {
      e = sqliteError(c_.h, rc, tr.sql);
      err = {e.code, e.text};
      if (st) sqlite3_finalize(st);
      return false;
    }
    // Slot k names the variable for parameter k + 1. Each return from here on has to finalize the
    // statement first.
    for (size_t k = 0; k < tr.slots.size(); ++k) {
      Value v;
      std::string name = tr.slots[k];
      if (!lookup(name, v, err)) {
        sqlite3_finalize(st);
        return false;
      }
      bindSqlite(st, static_cast<int>(k) + 1, v);
    }
    // Names come from the prepared statement, so they are known even when no row follows. Upper
    // case makes them match the keys used for record columns.
    if (names)
      for (int k = 0; k < sqlite3_column_count(st); ++k) names->push_back(upper(sqlite3_column_name(st, k)));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows.push_back(readRow(st));
    if (rc != SQLITE_DONE) {
      e = sqliteError(c_.h, rc, tr.sql);
      err = {e.code, e.text};
    }
    // The counts and the row changes are taken over only when the statement ran to its end.
    if (dml && rc == SQLITE_DONE) {
      lastCount_ = sqlite3_changes(c_.h);
      rowCount_ += static_cast<ub4>(lastCount_);
      if (change) change->keep();
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
  }

public:
  // rowCount_ adds up the DML of the whole block and is what the caller gets, while lastCount_
  // serves SQL%ROWCOUNT. An UPDATE of 3 rows followed by a DELETE of 2 leaves 5 and 2.
  ub4 rowCount_ = 0;
  int64_t lastCount_ = 0;

private:
  StmtH& s_;
  Connection& c_;
  const std::string& src_;
  std::vector<Token>& t_;
  const std::vector<Range>& into_;
  // The overlay holds binds assigned in the block, by name without the colon. The locals hold
  // declared variables, loop counters and the current row's columns under keys such as REC$NAME.
  std::map<std::string, Value> overlay_, locals_;
  std::map<std::string, char> families_;  // of the declared variables (Decl::family)
};

}  // namespace

sword executePlsql(StmtH& s, Connection& c, OCIError* errhp, ub4 mode) {
  std::vector<Token> all, t;
  OraError e;
  // Blanks and comments are dropped for the parser, but each token keeps its offset into the
  // statement text, which Runner needs to cut out expressions.
  if (!tokenize(s.sql, all, e)) return fail(errhp, e);
  for (Token& x : all)
    if (x.type != Token::Space && x.type != Token::Comment) t.push_back(std::move(x));
  PBlock block;
  PlError err;
  Parser parser(s.sql, t);
  if (!parser.parseTop(block, err)) {
    OraError out = ora(err.code, err.text);
    out.offset = static_cast<int>(std::min<size_t>(err.pos, s.sql.size()));
    s.parseErrorOffset = static_cast<ub2>(std::min<size_t>(out.offset, 65535));
    return fail(errhp, out);
  }
  s.fnCode = 34;
  // A describe call has checked the syntax by now and stops before the binds are tested or
  // anything runs.
  if (mode & OCI_DESCRIBE_ONLY) {
    s.executed = true;
    return OCI_SUCCESS;
  }
  // Every variable must be bound, as the server checks before it runs anything.
  for (const std::string& p : s.placeholders) {
    bool bound = false;
    for (BindH* b : s.binds)
      if (b->name == p) bound = true;
    if (!bound) return fail(errhp, 1008);
  }
  c.breakRequested = false;  // a break before this statement is not for it
  StatementScope scope(c);
  // Runner keeps references to the tokens, the statement text and the parser's INTO ranges, so all
  // of them must outlive it.
  Runner runner(s, c, s.sql, t, parser.intoRanges_);
  int r = runner.run(block, err);
  // Only a negative result counts as a failure; a block left by RETURN finishes like one that
  // reached its end.
  scope.finish(r < 0);
  s.rowCount = runner.rowCount_;
  if (r < 0) {
    // The line of the statement that failed, in the message and as the error offset.
    size_t pos = err.pos == std::string::npos ? 0 : err.pos;
    int line = 1;
    for (size_t k = 0; k < pos && k < s.sql.size(); ++k)
      if (s.sql[k] == '\n') ++line;
    // For 6550 no line is added to the text; other errors get the ORA-06512 line below their
    // message.
    std::string where = err.code == 6550 ? "" : "\nORA-06512: at line " + std::to_string(line);
    OraError out = ora(err.code, (err.text.empty() ? oraMessage(err.code) : err.text) + where);
    out.offset = static_cast<int>(pos);
    // The offset field has 16 bits, so a position beyond 65535 is reported as 65535 instead of
    // wrapping round.
    s.parseErrorOffset = static_cast<ub2>(std::min<size_t>(pos, 65535));
    return fail(errhp, out);
  }
  s.executed = true;
  // The commit comes after the scope has been finished, and only for a block that did not fail.
  if (mode & OCI_COMMIT_ON_SUCCESS) {
    if (!commitTxn(c, e)) return fail(errhp, e);
  }
  return OCI_SUCCESS;
}

}  // namespace liteoci
