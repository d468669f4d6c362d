// Statements the server handles itself (transactions, session settings) and the row
// bookkeeping around DML: ROWIDs, row locks, the dictionary's object list.
#include "liteoci/Stmt.h"

#include <cstring>
#include <ctime>

namespace liteoci {

namespace {

// Carries out statements that need the catalogue or the session rather than the main SQL engine,
// and does the work that surrounds the others: numbering objects, building and reading ROWIDs,
// filling RETURNING binds and locking rows. executeSpecial is the entry for the first group and
// tells its caller through "handled" whether ordinary execution must still follow. The before and
// after functions are hooks around that execution, and they share the Connection: its caches, its
// list of locks and its transaction flags. Catalogue access goes through catalogExec, which takes
// no lock itself, so callers hold the database's mutex first. That mutex is not recursive: a
// function that locks it, such as objectNumber, must not be called while it is held.
bool isSig(const Token& t) { return t.type != Token::Space && t.type != Token::Comment; }

// Splits the text again and keeps what is neither space nor comment. A tokenizer error is dropped,
// and the tokens read before it are still returned, so callers check the size before they index.
std::vector<Token> sigTokens(const std::string& sql) {
  std::vector<Token> all, out;
  OraError ignored;
  tokenize(sql, all, ignored);
  for (Token& t : all)
    if (isSig(t)) out.push_back(std::move(t));
  return out;
}

// Gives the name as the catalogue stores it: a quoted name loses its quotes and keeps its case, an
// unquoted one goes to upper case. So emp and "EMP" meet as EMP, while "emp" stays a different
// name.
std::string identName(const Token& t) {
  if (t.type == Token::QIdent) return t.text.substr(1, t.text.size() - 2);
  return upper(t.text);
}


// CREATE [OR REPLACE] [PUBLIC] SYNONYM [owner.]name FOR [owner.]table and DROP [PUBLIC]
// SYNONYM [owner.]name: kept in the catalogue; a public synonym's owner is PUBLIC.
sword synonymDdl(Connection& c, const std::vector<Token>& t, OCIError* errhp) {
  OraError err;
  // DDL ends the open transaction before anything is checked, so a statement refused further down
  // has still committed the work before it.
  if (!commitTxn(c, err)) return fail(errhp, err);
  bool create = t[0].isWord("CREATE"), replace = false, isPublic = false;
  size_t i = 1;
  // OR REPLACE is looked for after CREATE alone. In a DROP the word OR stays at i and the test for
  // SYNONYM below answers with 901.
  if (create && i + 1 < t.size() && t[i].isWord("OR") && t[i + 1].isWord("REPLACE")) {
    replace = true;
    i += 2;
  }
  if (i < t.size() && t[i].isWord("PUBLIC")) {
    isPublic = true;
    ++i;
  }
  if (i >= t.size() || !t[i].isWord("SYNONYM")) return fail(errhp, 901);
  ++i;
  // [owner.]name at i; advances past it
  auto qualified = [&](std::string& owner, std::string& name) {
    if (i >= t.size() || (t[i].type != Token::Word && t[i].type != Token::QIdent)) return false;
    name = identName(t[i++]);
    // Without a dot the owner keeps the default the caller put in. With one, the name just read
    // turns out to be the owner: scott.emp gives owner SCOTT and name EMP, and i moves past both
    // remaining tokens.
    if (i + 1 < t.size() && t[i].text == ".") {
      owner = name;
      name = identName(t[i + 1]);
      i += 2;
    }
    return true;
  };
  std::string owner = isPublic ? std::string("PUBLIC") : c.user, name;
  if (!qualified(owner, name)) return fail(errhp, 903);
  // Held from the existence check to the write, so that no other holder of this mutex can add or
  // drop the same synonym between the two.
  std::lock_guard<std::mutex> lock(c.db->mu);
  std::vector<Row> rows;
  if (!catalogExec(*c.db, "SELECT 1 FROM synonyms WHERE owner = ? AND name = ?", {Value::text(owner), Value::text(name)},
                   err, &rows))
    return fail(errhp, err);
  if (!create) {
    // Anything after the name of a DROP is refused before the lookup result is judged, so a
    // malformed statement gives 933 even when the synonym does not exist.
    if (i < t.size()) return fail(errhp, 933);
    if (rows.empty())
      return fail(errhp, isPublic ? 1432 : 1434,
                  isPublic ? "public synonym to be dropped does not exist"
                           : "private synonym to be dropped does not exist");
    return catalogExec(*c.db, "DELETE FROM synonyms WHERE owner = ? AND name = ?",
                       {Value::text(owner), Value::text(name)}, err)
               ? OCI_SUCCESS
               : fail(errhp, err);
  }
  if (i >= t.size() || !t[i].isWord("FOR")) return fail(errhp, 905);
  ++i;
  // An unqualified target belongs to the current user, for a public synonym too; PUBLIC is the
  // owner of the synonym, not of the table. The target is not looked up, so it need not exist yet.
  std::string toOwner = c.user, toName;
  if (!qualified(toOwner, toName)) return fail(errhp, 903);
  // Tested before the general check for leftover tokens, which would otherwise report the link as
  // a plain syntax error.
  if (i < t.size() && t[i].text == "@") return fail(errhp, 3001, "unimplemented feature: synonyms over database links");
  if (i < t.size()) return fail(errhp, 933);
  if (!rows.empty() && !replace) return fail(errhp, 955);
  return catalogExec(*c.db, "INSERT OR REPLACE INTO synonyms(owner, name, table_owner, table_name) VALUES (?, ?, ?, ?)",
                     {Value::text(owner), Value::text(name), Value::text(toOwner), Value::text(toName)}, err)
             ? OCI_SUCCESS
             : fail(errhp, err);
}

// CREATE SEQUENCE, DROP SEQUENCE, CREATE USER: kept in the catalogue.
sword sequenceOrUser(Connection& c, const std::vector<Token>& t, OCIError* errhp) {
  // The caller has made sure of at least three tokens, so t[1] and t[2] can be read without a
  // check.
  OraError err;
  if (!commitTxn(c, err)) return fail(errhp, err);
  if (t[1].isWord("USER")) {
    if (t.size() < 6 || !t[3].isWord("IDENTIFIED") || !t[4].isWord("BY")) return fail(errhp, 988);
    // An unquoted password keeps the case it was written in, unlike an identifier, so it must not
    // go through identName. A quoted one does, to lose its quotes.
    std::string pw = t[5].type == Token::QIdent ? identName(t[5]) : t[5].text;
    return createUser(c.db->dir, identName(t[2]), pw, err) ? OCI_SUCCESS : fail(errhp, err);
  }
  size_t i = 2;
  std::string owner = c.user, name = identName(t[i]);
  if (i + 2 < t.size() && t[i + 1].text == ".") {
    owner = identName(t[i]);
    name = identName(t[i + 2]);
    // i is left on the last token of the name, not past it, because the option loop begins with
    // ++i. For CREATE SEQUENCE a.b it goes from 2 to 4 and the options start at 5.
    i += 2;
  }
  std::lock_guard<std::mutex> lock(c.db->mu);
  std::vector<Row> rows;
  if (!catalogExec(*c.db, "SELECT 1 FROM sequences WHERE owner = ? AND name = ?",
                   {Value::text(owner), Value::text(name)}, err, &rows))
    return fail(errhp, err);
  if (t[0].isWord("DROP")) {
    if (rows.empty()) return fail(errhp, 2289);
    // A sequence has a row in two tables, its state in sequences and its entry in objects. Both
    // must go, or the object list would still show it.
    if (!catalogExec(*c.db, "DELETE FROM sequences WHERE owner = ? AND name = ?",
                     {Value::text(owner), Value::text(name)}, err) ||
        !catalogExec(*c.db, "DELETE FROM objects WHERE owner = ? AND name = ? AND type = 'SEQUENCE'",
                     {Value::text(owner), Value::text(name)}, err))
      return fail(errhp, err);
    return OCI_SUCCESS;
  }
  if (!rows.empty()) return fail(errhp, 955);
  int64_t start = 1, inc = 1, cache = 20;
  // Null means "not given". The real limits depend on the sign of the increment, which may come
  // later in the text, so they are filled in only at the insert.
  Value minv = Value::null(), maxv = Value::null();
  bool cycle = false, startGiven = false;
  for (++i; i < t.size(); ++i) {
    // Reads an optional minus and a number at k. The tokenizer delivers the sign as a token of its
    // own, so INCREMENT BY -5 needs two steps here. On success i moves onto the number, and the
    // loop's ++i goes on behind it; on failure i stays where it was.
    auto numberAt = [&](size_t k, int64_t& out) {
      bool neg = false;
      if (k < t.size() && t[k].text == "-") {
        neg = true;
        ++k;
      }
      if (k >= t.size() || t[k].type != Token::Num) return false;
      out = std::strtoll(t[k].text.c_str(), nullptr, 10) * (neg ? -1 : 1);
      i = k;
      return true;
    };
    int64_t v = 0;
    if (t[i].isWord("START") && i + 1 < t.size() && t[i + 1].isWord("WITH")) {
      if (!numberAt(i + 2, start)) return fail(errhp, 933);
      startGiven = true;
    } else if (t[i].isWord("INCREMENT") && i + 1 < t.size() && t[i + 1].isWord("BY")) {
      // Zero is refused because the sequence would never move, and because the code below and
      // nextSequenceValue tell the direction from the sign alone.
      if (!numberAt(i + 2, inc) || inc == 0) return fail(errhp, 4002, "INCREMENT must be a non-zero integer");
    } else if (t[i].isWord("MINVALUE")) {
      if (numberAt(i + 1, v)) minv = Value::integer(v);
    } else if (t[i].isWord("MAXVALUE")) {
      if (numberAt(i + 1, v)) maxv = Value::integer(v);
    } else if (t[i].isWord("CACHE")) {
      numberAt(i + 1, cache);
    } else if (t[i].isWord("CYCLE")) {
      cycle = true;
    } else if (t[i].isWord("NOCYCLE") || t[i].isWord("NOCACHE") || t[i].isWord("ORDER") || t[i].isWord("NOORDER") ||
               t[i].isWord("NOMAXVALUE") || t[i].isWord("NOMINVALUE")) {
    } else {
      return fail(errhp, 933);
    }
  }
  // Without START WITH, a sequence begins at the end it moves away from. INCREMENT BY -1 MAXVALUE
  // 100 starts at 100, the same without MAXVALUE at -1; an ascending one starts at its MINVALUE,
  // or at the 1 set above.
  if (!startGiven && inc < 0 && !maxv.isNull()) start = maxv.i;
  if (!startGiven && inc < 0 && maxv.isNull()) start = -1;
  if (!startGiven && inc > 0 && !minv.isNull()) start = minv.i;
  std::string now = nowStored();
  // last_number receives the start value itself, since nextSequenceValue reads that column as the
  // next number to hand out, not as the last one given. The missing limits are chosen here by the
  // sign of the increment.
  if (!catalogExec(*c.db,
                   "INSERT INTO sequences(owner, name, min_value, max_value, increment_by, cycle_flag, last_number,"
                   " cache_size) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {Value::text(owner), Value::text(name), minv.isNull() ? Value::integer(inc > 0 ? 1 : -999999999999)
                                                                         : minv,
                    maxv.isNull() ? Value::integer(inc > 0 ? 999999999999999LL : -1) : maxv, Value::integer(inc),
                    Value::integer(cycle ? 1 : 0), Value::integer(start), Value::integer(cache)},
                   err) ||
      !catalogExec(*c.db,
                   "INSERT OR REPLACE INTO objects(owner, name, type, created, last_ddl) VALUES (?, ?, 'SEQUENCE', ?, ?)",
                   {Value::text(owner), Value::text(name), Value::text(now), Value::text(now)}, err))
    return fail(errhp, err);
  return OCI_SUCCESS;
}

}  // namespace

// Runs one statement on the catalogue with args bound in order to its question marks. Rows are
// appended to *rows when it is given, without clearing it first. On false, err is set and rows may
// hold what was read before the failure.
bool catalogExec(Database& db, const char* sql, const std::vector<Value>& args, OraError& err,
                 std::vector<Row>* rows) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db.catalog, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    err = sqliteError(db.catalog, rc, sql);
    return false;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const Value& v = args[i];
    // SQLite counts parameters from 1, the vector from 0. A value that is neither Int nor Text is
    // bound as null.
    int k = static_cast<int>(i) + 1;
    if (v.kind == Value::Int) sqlite3_bind_int64(st, k, v.i);
    else if (v.kind == Value::Text) sqlite3_bind_text(st, k, v.s.c_str(), -1, SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, k);
  }
  // Steps to the end even when the caller wants no rows, because a write is complete only once
  // SQLite reports SQLITE_DONE.
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    if (rows) rows->push_back(readRow(st));
  sqlite3_finalize(st);
  // Judges the code of the last step, kept in rc across the finalize, so the statement is released
  // on the failure path too.
  if (rc != SQLITE_DONE) {
    err = sqliteError(db.catalog, rc, sql);
    return false;
  }
  return true;
}

// Receives the tokens without spaces, comments or a trailing terminator, which is what makes the
// exact counts below possible. The functions called for the work report through the same err.
bool transactionControl(Connection& c, StmtKind kind, const std::vector<Token>& t, OraError& err) {
  if (kind == StmtKind::Commit) return commitTxn(c, err);
  if (kind == StmtKind::Savepoint) {
    if (t.size() != 2) {
      err = ora(t.size() < 2 ? 905 : 933);
      return false;
    }
    return savepoint(c, identName(t[1]), err);
  }
  // Walks ROLLBACK [WORK] [TO [SAVEPOINT] name]. For ROLLBACK WORK TO SAVEPOINT a, i runs from 1
  // to 4 and must then be the last of five tokens; with no token left the name is missing (905),
  // with more than one the rest is excess (933).
  size_t i = 1;
  if (i < t.size() && t[i].isWord("WORK")) ++i;
  if (i < t.size() && t[i].isWord("TO")) {
    ++i;
    if (i < t.size() && t[i].isWord("SAVEPOINT")) ++i;
    if (i + 1 != t.size()) {
      err = ora(i >= t.size() ? 905 : 933);
      return false;
    }
    return rollbackToSavepoint(c, identName(t[i]), err);
  }
  if (i < t.size()) {
    err = ora(933);
    return false;
  }
  return rollbackTxn(c, err);
}

// With handled true, the return value is the outcome of the statement. With handled false and
// OCI_SUCCESS, the caller has to execute it in the ordinary way, perhaps after preparation done
// here, as for CREATE OR REPLACE VIEW.
sword executeSpecial(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp, bool& handled) {
  handled = false;
  if (tr.kind == StmtKind::Select || tr.kind == StmtKind::Insert || tr.kind == StmtKind::Update ||
      tr.kind == StmtKind::Delete || tr.kind == StmtKind::Merge)
    return OCI_SUCCESS;  // none of these is handled here: spare reading the text once more
  // Set before the switch so that each return inside it counts as handled, errors included. The
  // cases that leave by break reach the reset at the end.
  handled = true;
  OraError err;
  std::vector<Token> t = sigTokens(s.sql);
  while (!t.empty() && t.back().type == Token::Op && (t.back().text == ";" || t.back().text == "/")) t.pop_back();
  switch (tr.kind) {
    case StmtKind::Commit:
    case StmtKind::Rollback:
    case StmtKind::Savepoint:
      return transactionControl(c, tr.kind, t, err) ? OCI_SUCCESS : fail(errhp, err);
    case StmtKind::SetTransaction:
    case StmtKind::Lock:
      // Nothing is sent to SQLite for these; the session is only marked as being in a transaction.
      c.inTxn = true;
      return OCI_SUCCESS;
    case StmtKind::AlterSession: {
      // ALTER SESSION SET name = value ...; only the date format and language change anything
      // here. Both are checked together before either is taken.
      std::string format = c.dateFormat;
      const DateLanguage* language = c.dateLanguage;
      // Starts behind ALTER SESSION and looks at three tokens at a time, name, equals sign and
      // value, so one statement may set several. Settings with other names are passed over without
      // an error.
      for (size_t i = 2; i + 2 < t.size(); ++i) {
        if (t[i].isWord("NLS_DATE_FORMAT") && t[i + 1].text == "=" && t[i + 2].type == Token::Str) {
          std::string v = t[i + 2].text.substr(1, t[i + 2].text.size() - 2);
          format.clear();
          for (size_t k = 0; k < v.size(); ++k) {
            format += v[k];
            // A doubled quote in the literal stands for one: the first is copied and the second
            // skipped.
            if (v[k] == '\'' && k + 1 < v.size() && v[k + 1] == '\'') ++k;
          }
        } else if (t[i].isWord("NLS_DATE_LANGUAGE") && t[i + 1].text == "=" &&
                   t[i + 2].type != Token::Op) {
          // a word, or a name of two words in quotes
          std::string v = t[i + 2].type == Token::Str ? t[i + 2].text.substr(1, t[i + 2].text.size() - 2)
                                                      : identName(t[i + 2]);
          if (!dateLanguageNamed(v, language, err)) return fail(errhp, err);
        } else if (t[i].isWord("NLS_LANGUAGE") && t[i + 1].text == "=" && t[i + 2].type != Token::Op) {
          // The language names the dates too, and the messages, which are English only here.
          std::string v = upper(t[i + 2].type == Token::Str ? t[i + 2].text.substr(1, t[i + 2].text.size() - 2)
                                                            : identName(t[i + 2]));
          // A throwaway result, used to tell unknown names from known ones. Error 3001 is let
          // through here because the next check reports it with a message that names NLS_LANGUAGE.
          const DateLanguage* named = nullptr;
          if (!dateLanguageNamed(v, named, err) && err.code != 3001) return fail(errhp, err);
          if (v != "AMERICAN" && v != "ENGLISH") return fail(errhp, ora(3001, "unimplemented feature: NLS_LANGUAGE " + v));
          // Drops a date language chosen earlier in the same statement. Of two settings the later
          // one counts, since the loop goes from left to right.
          language = nullptr;
        }
      }
      // The format is tried on a sample date: it must be able to write the date and then to read
      // its own output under the chosen language. The date read back is not compared; success of
      // both steps is what counts.
      DateTime probe{2000, 1, 1, 0, 0, 0}, back;
      std::string written;
      if (!formatDateChecked(probe, format, written, err, language)) return fail(errhp, err.code == 3001 ? err : ora(1821));
      if (!parseDateFormat(written, format, back, err, language)) return fail(errhp, 1821);
      // The first change to the session. Each error return lies above, so a refused ALTER SESSION
      // leaves both settings as they were.
      c.dateFormat = format;
      c.dateLanguage = language;
      return OCI_SUCCESS;
    }
    case StmtKind::Create:
    case StmtKind::Drop:
      if (t.size() >= 3 && (t[1].isWord("SEQUENCE") || (t[1].isWord("USER") && tr.kind == StmtKind::Create)))
        return sequenceOrUser(c, t, errhp);
      // Looks as far as index 4, where the word stands in the longest form, CREATE OR REPLACE
      // PUBLIC SYNONYM. The position does not matter further, as synonymDdl parses from the start
      // again.
      for (size_t k = 1; k < t.size() && k < 5; ++k)
        if (t[k].isWord("SYNONYM")) return synonymDdl(c, t, errhp);
      if (t.size() >= 5 && t[1].isWord("OR") && t[2].isWord("REPLACE") && t[3].isWord("VIEW")) {
        // CREATE OR REPLACE VIEW: the old view goes first (DDL commits anyway), within a savepoint
        // that brings it back should the new one not be made
        if (!commitTxn(c, err)) return fail(errhp, err);
        drainCursors(c);
        // The flag is raised only if the savepoint was really opened, so that nobody ends one that
        // does not exist.
        if (sqlite3_exec(c.h, "SAVEPOINT \"LITEOCI$VIEW\"", nullptr, nullptr, nullptr) == SQLITE_OK) c.viewReplacing = true;
        std::string name = identName(t[4]), db = "main";
        if (t.size() >= 7 && t[5].text == ".") {
          // The user's own schema is SQLite's "main"; that of another user goes by the user's
          // name.
          db = identName(t[4]) == c.user ? "main" : identName(t[4]);
          name = identName(t[6]);
        }
        sqlite3_exec(c.h, ("DROP VIEW IF EXISTS \"" + db + "\".\"" + name + "\"").c_str(), nullptr, nullptr, nullptr);
      }
      // Leaves as not handled: the old view is gone, and the new one is made by ordinary
      // execution.
      break;
    case StmtKind::Alter:
      if (t.size() >= 5 && t[1].isWord("USER") && t[3].isWord("IDENTIFIED") && t[4].isWord("BY")) {
        if (t.size() < 6) return fail(errhp, 988);
        std::string user = identName(t[2]);
        // This form changes the session's own password; naming another user is refused before the
        // catalogue is touched.
        if (user != c.user) return fail(errhp, 1031, "insufficient privileges");
        std::string pw = t[5].type == Token::QIdent ? identName(t[5]) : t[5].text;
        std::lock_guard<std::mutex> lock(c.db->mu);
        return catalogExec(*c.db, "UPDATE users SET password = ?, password_state = 0 WHERE name = ?",
                           {Value::text(pw), Value::text(user)}, err)
                   ? OCI_SUCCESS
                   : fail(errhp, err);
      }
      if (t.size() == 5 && t[1].isWord("USER") && t[3].isWord("PASSWORD") && t[4].isWord("EXPIRE")) {
        std::lock_guard<std::mutex> lock(c.db->mu);
        return setPasswordState(c.db, identName(t[2]), PasswordState::Expired, err) ? OCI_SUCCESS : fail(errhp, err);
      }
      break;
    case StmtKind::Other:
      // GRANT, REVOKE, COMMENT, ANALYZE: nothing to keep here
      if (t[0].isWord("GRANT") || t[0].isWord("REVOKE") || t[0].isWord("COMMENT") || t[0].isWord("ANALYZE")) {
        // These take no effect, but they commit as other DDL does. The other statements of this
        // kind, such as RENAME or CALL, go on to ordinary execution.
        if (!commitTxn(c, err)) return fail(errhp, err);
        return OCI_SUCCESS;
      }
      break;
    default: break;
  }
  handled = false;
  return OCI_SUCCESS;
}

// Finds what a name stands for, the user's own synonym before a public one: the comparison in
// ORDER BY yields 0 for the private row and 1 for the public, so the first row wins. One step is
// resolved, not a chain. owner and table stay untouched on false, which also covers a failed
// lookup.
bool synonymTarget(Connection& c, const std::string& name, std::string& owner, std::string& table) {
  std::lock_guard<std::mutex> lock(c.db->mu);
  OraError err;
  std::vector<Row> rows;
  catalogExec(*c.db,
              "SELECT table_owner, table_name FROM synonyms WHERE name = ? AND owner IN (?, 'PUBLIC')"
              " ORDER BY owner = 'PUBLIC'",
              {Value::text(name), Value::text(c.user)}, err, &rows);
  if (rows.empty()) return false;
  owner = rows[0][0].s;
  table = rows[0][1].s;
  return true;
}

// Hands out the stored number and stores the one after it, all under the mutex, so that two
// sessions cannot draw the same value. It returns 0 on failure, but 0 can also be a proper value,
// so the caller has to look at err.
int64_t nextSequenceValue(Connection& c, const std::string& owner, const std::string& name, OraError& err) {
  std::lock_guard<std::mutex> lock(c.db->mu);
  std::vector<Row> rows;
  if (!catalogExec(*c.db,
                   "SELECT last_number, increment_by, min_value, max_value, cycle_flag FROM sequences"
                   " WHERE owner = ? AND name = ?",
                   {Value::text(owner), Value::text(name)}, err, &rows))
    return 0;
  if (rows.empty()) {
    err = ora(2289);
    return 0;
  }
  const Row& r = rows[0];
  int64_t v = r[0].i, inc = r[1].i, mn = r[2].i, mx = r[3].i;
  bool cycle = r[4].i != 0;
  // The limit is tested when a number is drawn, not when the next is stored. With MAXVALUE 3,
  // drawing 3 stores 4, and only the following call sees 4 > 3 and fails or, with CYCLE, starts
  // over.
  if ((inc > 0 && v > mx) || (inc < 0 && v < mn)) {
    if (!cycle) {
      err = ora(8004, "sequence " + name + ".NEXTVAL exceeds " + (inc > 0 ? "MAXVALUE" : "MINVALUE") +
                          " and cannot be instantiated");
      return 0;
    }
    // A cycle restarts at the opposite limit, not at the original START WITH value.
    v = inc > 0 ? mn : mx;
  }
  if (!catalogExec(*c.db, "UPDATE sequences SET last_number = ? WHERE owner = ? AND name = ?",
                   {Value::integer(v + inc), Value::text(owner), Value::text(name)}, err))
    return 0;
  return v;
}

// Returns the catalogue's number for a table or view, from the session's cache if possible. A name
// not listed yet is entered as a TABLE on first use. The result is 0 when the catalogue cannot
// deliver one.
int64_t objectNumber(Connection& c, const std::string& owner, const std::string& name) {
  std::string key = owner + "." + name;
  auto it = c.objectCache.find(key);
  if (it != c.objectCache.end()) return it->second;
  std::lock_guard<std::mutex> lock(c.db->mu);
  OraError err;
  std::vector<Row> rows;
  catalogExec(*c.db, "SELECT object_id FROM objects WHERE owner = ? AND name = ? AND type IN ('TABLE', 'VIEW')",
              {Value::text(owner), Value::text(name)}, err, &rows);
  if (rows.empty()) {
    std::string now = nowStored();
    // IGNORE lets the insert pass if the name is already there; the second SELECT then reads the
    // number, whoever made the row.
    catalogExec(*c.db, "INSERT OR IGNORE INTO objects(owner, name, type, created, last_ddl) VALUES (?, ?, 'TABLE', ?, ?)",
                {Value::text(owner), Value::text(name), Value::text(now), Value::text(now)}, err);
    catalogExec(*c.db, "SELECT object_id FROM objects WHERE owner = ? AND name = ? AND type IN ('TABLE', 'VIEW')",
                {Value::text(owner), Value::text(name)}, err, &rows);
  }
  int64_t id = rows.empty() ? 0 : rows[0][0].i;
  // A 0 is not cached, so the next call tries again.
  if (id) c.objectCache[key] = id;
  return id;
}

namespace {

const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes the low 6 * n bits of v as exactly n digits, highest first, padded with A for zero. With
// n = 3, 1 becomes AAB and 64 becomes ABA. The buffer limits n to 8.
void base64(std::string& out, uint64_t v, int n) {
  char buf[8];
  for (int i = n - 1; i >= 0; --i) {
    buf[i] = kDigits[v & 63];
    v >>= 6;
  }
  out.append(buf, static_cast<size_t>(n));
}

// The reverse of base64. The caller guarantees that at + n lies within s. strchr also finds the
// terminator of kDigits when the byte is zero, hence the second half of the test.
bool unbase64(const std::string& s, size_t at, int n, uint64_t& v) {
  v = 0;
  for (int i = 0; i < n; ++i) {
    const char* p = std::strchr(kDigits, s[at + static_cast<size_t>(i)]);
    if (!p || !*p) return false;
    v = v << 6 | static_cast<uint64_t>(p - kDigits);
  }
  return true;
}

// A row number splits into block and slot as the server's addresses do.
const int kSlotBits = 12;

}  // namespace

// Builds 18 characters: object 6, file 3, block 6, slot 3. The file is fixed at 1. Object 5 with
// rowid 4097 splits into block 1 and slot 1 and reads AAAAAF AAB AAAAAB AAB, without the spaces.
std::string rowidText(int64_t object, int64_t rowid) {
  std::string out;
  base64(out, static_cast<uint64_t>(object), 6);
  base64(out, 1, 3);
  base64(out, static_cast<uint64_t>(rowid) >> kSlotBits, 6);
  base64(out, static_cast<uint64_t>(rowid) & ((1u << kSlotBits) - 1), 3);
  return out;
}

// Takes apart what rowidText wrote. Three digits could hold 18 bits of slot, but only 12 belong to
// it; a larger slot would spill into the block bits, so it is refused. The file part must consist
// of valid digits and is otherwise ignored. The outputs are set only on success.
bool rowidDecode(const std::string& text, int64_t& object, int64_t& rowid) {
  if (text.size() != 18) return false;
  uint64_t obj, file, block, slot;
  if (!unbase64(text, 0, 6, obj) || !unbase64(text, 6, 3, file) || !unbase64(text, 9, 6, block) ||
      !unbase64(text, 15, 3, slot) || slot >= (1u << kSlotBits))
    return false;
  object = static_cast<int64_t>(obj);
  rowid = static_cast<int64_t>(block << kSlotBits | slot);
  return true;
}

// The ROWID descriptor's image: kind, object, file, block, slot (big-endian).
void fillRowid(RowidH& r, int64_t object, int64_t rowid) {
  // The bytes between the fields are never written below, so they are zeroed here to make equal
  // rowids give equal images.
  std::memset(r.image, 0, sizeof r.image);
  uint32_t obj = static_cast<uint32_t>(object);
  uint16_t file = 1;
  // The same split as in rowidText, with the block cut to the 32 bits the image has for it: rowid
  // 4097 gives block 1 and slot 1.
  uint32_t block = static_cast<uint32_t>(static_cast<uint64_t>(rowid) >> kSlotBits);
  uint16_t slot = static_cast<uint16_t>(rowid & ((1 << kSlotBits) - 1));
  r.image[OCI_ROWID_IMAGE_KIND] = 1;
  for (int i = 0; i < 4; ++i) r.image[OCI_ROWID_IMAGE_OBJECT + i] = static_cast<ub1>(obj >> (24 - 8 * i));
  r.image[OCI_ROWID_IMAGE_FILE] = static_cast<ub1>(file >> 8);
  r.image[OCI_ROWID_IMAGE_FILE + 1] = static_cast<ub1>(file);
  for (int i = 0; i < 4; ++i) r.image[OCI_ROWID_IMAGE_BLOCK + i] = static_cast<ub1>(block >> (24 - 8 * i));
  r.image[OCI_ROWID_IMAGE_SLOT] = static_cast<ub1>(slot >> 8);
  r.image[OCI_ROWID_IMAGE_SLOT + 1] = static_cast<ub1>(slot);
}

void setLobOrigin(LobH& l, Connection& c, const std::string& owner, const std::string& table, const std::string& column,
                  int64_t rowid, const Value& v);  // Lob.cpp

// Writes a returned value into an out-bind.
bool writeOut(BindH& b, ub4 iter, const Value& v, const ColumnDesc& colIn, Connection& c, OraError& err) {
  // A date value reads as a date, in the session's format when it goes into text.
  ColumnDesc col = colIn;
  DateTime probe;
  // Dates are stored as text of 19 characters. One that storedToDate accepts counts as a date even
  // if the column description does not say so, as writeReturning passes an empty one.
  if (v.kind == Value::Text && v.s.size() == 19 && storedToDate(v.s, probe)) col.isDate = true;
  if (b.dynamic && b.ocb) {
    dvoid* buf = nullptr;
    ub4* alen = nullptr;
    ub1 piece = OCI_ONE_PIECE;
    dvoid* ind = nullptr;
    ub2* rcode = nullptr;
    // With a dynamic bind the application supplies the buffer, length, indicator and return code
    // for this iteration through its callback. Any answer but OCI_CONTINUE ends the statement with
    // 1013.
    if (b.ocb(b.octx, reinterpret_cast<OCIBind*>(&b), iter, 0, &buf, &alen, &piece, &ind, &rcode) != OCI_CONTINUE) {
      err = ora(1013);
      return false;
    }
    DefineH d;
    d.env = b.env;
    d.valuep = buf;
    // *alen comes in as the size of the buffer and goes out as the length written.
    d.valueSz = alen ? static_cast<sb4>(*alen) : 0;
    d.dty = b.dty;
    d.indp = ind;
    // defineValue writes a 16-bit length while the callback's is 32 bits wide, so it goes through
    // a local and is widened afterwards.
    ub2 len16 = 0;
    d.rlenp = &len16;
    d.rcodep = rcode;
    // Row 0, because the callback's buffer serves this iteration alone. The static case below
    // passes iter and lets the skips find the element.
    int r = defineValue(d, 0, v, col, &c, err);
    if (alen) *alen = len16;
    return r >= 0;
  }
  DefineH d;
  d.env = b.env;
  d.valuep = b.valuep;
  d.valueSz = b.valueSz;
  d.dty = b.dty;
  d.indp = b.indp;
  d.rlenp = b.alenp;
  d.rcodep = b.rcodep;
  d.setSkips(b.skipValue, b.skipInd, b.skipLen, b.skipRcode);
  int r = defineValue(d, iter, v, col, &c, err);
  return r >= 0;
}

// RETURNING ... INTO: the row's values go to the out-binds; LOB binds get locators.
sword writeReturning(StmtH& s, Connection& c, const Translation& tr, const Row& row, ub4 iter, OCIError* errhp) {
  if (row.empty()) return OCI_SUCCESS;
  // The last column is the row's id, added behind the returned expressions. That is why the loop
  // stops one short of the row's size.
  int64_t rowid = row.back().kind == Value::Int ? row.back().i : 0;
  for (size_t k = 0; k < tr.returningBinds.size() && k + 1 < row.size(); ++k) {
    BindH* b = nullptr;
    for (BindH* x : s.binds)
      if (x->name == tr.returningBinds[k]) b = x;
    // A name the application has not bound is passed over, and the other values are still
    // delivered.
    if (!b) continue;
    OraError err;
    if (b->dty == SQLT_CLOB || b->dty == SQLT_BLOB) {
      // For a LOB the bind holds an array of locator pointers. The element for iter lies iter
      // strides in, a stride being the array's skip if one was set and the size of a pointer
      // otherwise.
      auto** slot = b->valuep ? reinterpret_cast<OCILobLocator**>(static_cast<char*>(b->valuep) +
                                                                   static_cast<size_t>(iter) *
                                                                       (b->skipValue ? b->skipValue : sizeof(void*)))
                              : nullptr;
      LobH* l = slot ? as<LobH>(*slot, OCI_DTYPE_LOB) : nullptr;
      if (!l) return fail(errhp, 22275);
      l->lobType = b->dty;
      std::string colName = k < tr.returningExprs.size() ? tr.returningExprs[k] : std::string();
      // The application's own locator is tied to this column of this row, in place of copying the
      // value into a buffer.
      setLobOrigin(*l, c, tr.dmlSchema, tr.dmlTable, colName, rowid, row[k]);
      if (auto* ind = static_cast<sb2*>(b->indp)) *ind = 0;
      continue;
    }
    ColumnDesc col;
    if (!writeOut(*b, iter, row[k], col, c, err)) return fail(errhp, err);
  }
  return OCI_SUCCESS;
}

sword afterDml(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp) {
  (void)errhp;
  // Without a table name the statement handle keeps the number it had.
  if (!tr.dmlTable.empty()) s.lastObject = objectNumber(c, tr.dmlSchema, tr.dmlTable);
  return OCI_SUCCESS;
}

sword afterDdl(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp) {
  (void)errhp;
  // Cleared as a whole and before the early returns, since DDL of a kind not followed further can
  // change columns too.
  c.columnCache.clear();
  std::vector<Token> t = sigTokens(s.sql);
  size_t i = 1;
  // Moves to the kind of object: for CREATE GLOBAL TEMPORARY TABLE t, i stops at 3.
  while (i < t.size() && (t[i].isWord("OR") || t[i].isWord("REPLACE") || t[i].isWord("UNIQUE") ||
                          t[i].isWord("FORCE") || t[i].isWord("GLOBAL") || t[i].isWord("TEMPORARY")))
    ++i;
  if (i + 1 >= t.size()) return OCI_SUCCESS;
  std::string kind = upper(t[i].text);
  if (kind != "TABLE" && kind != "VIEW" && kind != "INDEX") return OCI_SUCCESS;
  std::string owner = c.user, name = identName(t[i + 1]);
  // First token behind the name. The search for AS starts here, so the name itself cannot be taken
  // for the keyword.
  size_t after = i + 2;
  if (i + 3 < t.size() && t[i + 2].text == ".") {
    owner = identName(t[i + 1]);
    name = identName(t[i + 3]);
    after = i + 4;
  }
  if (tr.kind == StmtKind::Create && kind == "TABLE") guardUniqueKeys(c, owner, name);
  std::string now = nowStored();
  OraError err;
  std::lock_guard<std::mutex> lock(c.db->mu);
  if (tr.kind == StmtKind::Drop) {
    catalogExec(*c.db, "DELETE FROM objects WHERE owner = ? AND name = ? AND type = ?",
                {Value::text(owner), Value::text(name), Value::text(kind)}, err);
    // A table made later under this name gets a new entry, so the old number must not live on in
    // the cache.
    c.objectCache.erase(owner + "." + name);
  } else if (tr.kind == StmtKind::Create) {
    std::string text;
    if (kind == "VIEW") {
      for (size_t k = after; k < t.size(); ++k)
        if (t[k].isWord("AS")) {
          // The view's query is cut from the original text, from the token behind AS to the end,
          // so its case, spacing and comments survive. pos fits because the tokens come from s.sql
          // itself.
          text = s.sql.substr(t[k + 1 < t.size() ? k + 1 : k].pos);
          break;
        }
    }
    // Any older entry goes first, so a replaced object starts with a fresh row and creation time.
    // The cached number is erased below for the same reason.
    catalogExec(*c.db, "DELETE FROM objects WHERE owner = ? AND name = ? AND type = ?",
                {Value::text(owner), Value::text(name), Value::text(kind)}, err);
    catalogExec(*c.db, "INSERT INTO objects(owner, name, type, created, last_ddl) VALUES (?, ?, ?, ?, ?)",
                {Value::text(owner), Value::text(name), Value::text(kind), Value::text(now), Value::text(now)}, err);
    if (!text.empty()) {
      catalogExec(*c.db, "CREATE TABLE IF NOT EXISTS view_texts(owner TEXT, name TEXT, text TEXT, PRIMARY KEY(owner, name))",
                  {}, err);
      catalogExec(*c.db, "INSERT OR REPLACE INTO view_texts VALUES (?, ?, ?)",
                  {Value::text(owner), Value::text(name), Value::text(text)}, err);
    }
    c.objectCache.erase(owner + "." + name);
  } else {
    // What is left, such as ALTER TABLE or TRUNCATE TABLE, keeps its entry and only moves the time
    // of the last DDL.
    catalogExec(*c.db, "UPDATE objects SET last_ddl = ? WHERE owner = ? AND name = ?",
                {Value::text(now), Value::text(owner), Value::text(name)}, err);
  }
  return OCI_SUCCESS;
}

bool bindSlotsTo(StmtH& s, sqlite3_stmt* st, const Translation& tr, ub4 iter, OraError& err);  // Stmt.cpp

// Supplies checkRowLocksWith with this statement's binds. The lock check is a statement of its own
// with its own slots, so the values of iteration iter are bound to it afresh.
bool checkRowLocks(StmtH& s, Connection& c, const Translation& tr, RowChange& change, ub4 iter, OraError& err) {
  return checkRowLocksWith(
      c, tr, change, err,
      [&](sqlite3_stmt* st, const Translation& check, OraError& e) { return bindSlotsTo(s, st, check, iter, e); },
      [&](const Translation& check, size_t k) { return numberBind(s, check, k); });
}

// The wait used where the statement names none: up to the busy timeout, with the defaults of
// LockWait for the rest.
LockWait dmlLockWait() {
  LockWait w;
  w.timeoutMs = busyTimeoutMs();
  return w;
}

// Where another session may hold rows of the table, the rows an UPDATE or DELETE will change
// are locked before it changes them, as the server does: it waits for them up to the busy
// timeout, then fails with ORA-00054.
bool checkRowLocksWith(Connection& c, const Translation& tr, RowChange& change, OraError& err,
                       const std::function<bool(sqlite3_stmt*, const Translation&, OraError&)>& bind,
                       const std::function<bool(const Translation&, size_t)>& numberBind) {
  // Nothing to do when no other session can hold rows of the table, or when the translation made
  // no lock query; the cost of running a second query is spared.
  if (!change.contended() || !tr.lockCheck) return true;
  sqlite3_stmt* st = nullptr;
  const Translation& check = *tr.lockCheck;
  // The check must select the same rows as the statement, so its comparisons with binds are typed
  // by the same rule.
  const std::string sql = bindTypedSql(check.sql, [&](size_t k) { return numberBind(check, k); });
  int rc = sqlite3_prepare_v2(c.h, sql.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    if (st) sqlite3_finalize(st);
    return true;  // the statement itself will report what is wrong
  }
  std::vector<int64_t> rowids;
  if (bind(st, *tr.lockCheck, err)) {
    while (sqlite3_step(st) == SQLITE_ROW) rowids.push_back(sqlite3_column_int64(st, 0));
  }
  sqlite3_finalize(st);
  // Looks at err rather than at the result of bind, so err must come in clear: a code left from
  // before would read as a failure here.
  if (err.code) return false;
  return lockRows(c, change.object(), rowids, dmlLockWait(), err);
}

namespace {

// The row ids a FOR UPDATE query read ride along in its last column: taken out of each row.
std::vector<int64_t> takeLockColumn(StmtH& s) {
  // The id column is removed from each row even when it holds no integer, so the result can be
  // shorter than pending. afterSelectRow compares the two sizes before it pairs them by position.
  std::vector<int64_t> rowids;
  for (Row& r : s.pending) {
    if (!r.empty()) {
      if (r.back().kind == Value::Int) rowids.push_back(r.back().i);
      r.pop_back();
    }
  }
  return rowids;
}

}  // namespace

bool beforeSelect(StmtH& s, Connection& c, const Translation& tr, OraError& err) {
  (void)s, (void)tr, (void)err;
  // SQLite keeps a connection's read snapshot while any cursor of it is open, so a new query
  // would miss what other sessions committed since; the server shows each query the commits
  // made before it began. Reading those cursors to their end lets the snapshot go. A session
  // holding the write transaction keeps it: no other session can commit meanwhile.
  if (!c.sqlTxn) drainCursors(c);
  return true;
}

// SELECT ... FOR UPDATE: every row read is locked for the session until its transaction ends.
// A row another session holds fails at once with NOWAIT; WAIT n waits n seconds, then fails
// with ORA-30006; else the wait ends after the busy timeout with ORA-00054.
void afterSelectRow(StmtH& s, Connection& c, const Translation& tr) {
  // The translation marks a FOR UPDATE query by a last column of this name; any other query leaves
  // here. The column is then removed, so the application never sees it.
  if (s.cols.empty() || s.cols.back().name != "LITEOCI$LOCK") return;
  s.cols.pop_back();
  s.fetchPlanStale = true;
  int64_t obj = objectNumber(c, tr.lockSchema, tr.lockTable);
  LockWait wait = dmlLockWait();
  wait.nowait = tr.nowait;
  if (tr.waitSeconds >= 0) {
    // A negative waitSeconds means that no WAIT was given. Seconds become milliseconds, WAIT 5
    // giving 5000, and a value above 2147483 is capped because the product would not fit in 32
    // bits.
    wait.timeoutMs = tr.waitSeconds > INT32_MAX / 1000 ? INT32_MAX : tr.waitSeconds * 1000;
    wait.timeoutCode = 30006;
  }
  std::vector<int64_t> rowids = takeLockColumn(s);
  // The rows this statement takes get entries of their own in the session's list.
  size_t taken = c.lockLogFloor = c.lockLog.size();
  bool reread = false;
  // Round 0 locks the rows already read. If that had to wait, they are read again and the new set
  // is locked, until a round passes without waiting. The bound of 100 stops a query whose rows
  // keep being taken by others.
  for (int round = 0;; ++round) {
    OraError err;
    bool waited = false;
    if (!lockRows(c, obj, rowids, wait, err, &waited)) {
      // This function returns nothing, so the error is left on the statement for later, and the
      // rows are dropped so that none is delivered unlocked.
      s.deferred = err;
      s.hasDeferred = true;
      s.pending.clear();
      return;
    }
    // Rows this session had to wait for may have changed meanwhile: they are read again, now
    // that they are locked, so that the session goes on from the values the other session
    // committed, not from those before. New rows the query meets then are locked too.
    if (!waited || round == 100) break;
    reread = true;
    s.pending.clear();
    s.pendingPos = 0;
    // A reset keeps the bound values, so the query runs again with the same ones.
    sqlite3_reset(s.st);
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) s.pending.push_back(readRow(s.st));
    sqlite3_reset(s.st);
    if (rc != SQLITE_DONE) {
      s.deferred = sqliteError(c.h, rc, s.translated);
      s.hasDeferred = true;
      s.pending.clear();
      return;
    }
    rowids = takeLockColumn(s);
  }
  // A row the query no longer meets once read again is not locked by it.
  if (reread) keepRowsTakenSince(c, taken, obj, rowids);
  // Ids can be matched to rows by position only if each pending row gave one. Otherwise the
  // statement keeps no list of locked rows, though the locks themselves stand.
  if (rowids.size() == s.pending.size()) {
    s.lockRowids = rowids;
    s.lockSchema = tr.lockSchema;
    s.lockTable = tr.lockTable;
  }
  c.inTxn = true;
}

}  // namespace liteoci
