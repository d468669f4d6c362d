// Statements the server handles itself (transactions, session settings) and the row
// bookkeeping around DML: ROWIDs, row locks, the dictionary's object list.
#include "liteoci/Stmt.h"

#include <cstring>

namespace liteoci {

namespace {

bool isSig(const Token& t) { return t.type != Token::Space && t.type != Token::Comment; }

std::vector<Token> sigTokens(const std::string& sql) {
  std::vector<Token> all, out;
  OraError ignored;
  tokenize(sql, all, ignored);
  for (Token& t : all)
    if (isSig(t)) out.push_back(std::move(t));
  return out;
}

std::string identName(const Token& t) {
  if (t.type == Token::QIdent) return t.text.substr(1, t.text.size() - 2);
  return upper(t.text);
}

bool runSql(Connection& c, const std::string& sql, OraError& err) {
  char* msg = nullptr;
  int rc = sqlite3_exec(c.h, sql.c_str(), nullptr, nullptr, &msg);
  if (msg) sqlite3_free(msg);
  if (rc != SQLITE_OK) {
    err = sqliteError(c.h, rc, sql);
    return false;
  }
  return true;
}

std::string quoteIdent(const std::string& n) {
  std::string out = "\"";
  for (char ch : n) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

}  // namespace

sword executeSpecial(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp, bool& handled) {
  handled = true;
  OraError err;
  std::vector<Token> t = sigTokens(s.sql);
  while (!t.empty() && t.back().type == Token::Op && (t.back().text == ";" || t.back().text == "/")) t.pop_back();
  switch (tr.kind) {
    case StmtKind::Commit:
      return commitTxn(c, err) ? OCI_SUCCESS : fail(errhp, err);
    case StmtKind::Rollback: {
      size_t i = 1;
      if (i < t.size() && t[i].isWord("WORK")) ++i;
      if (i < t.size() && t[i].isWord("TO")) {
        ++i;
        if (i < t.size() && t[i].isWord("SAVEPOINT")) ++i;
        if (i >= t.size()) return fail(errhp, 905);
        std::string name = identName(t[i]);
        if (!c.inTxn) return fail(errhp, 1086, "savepoint '" + name + "' never established");
        drainCursors(c);
        if (!runSql(c, "ROLLBACK TO " + quoteIdent(name), err)) {
          if (err.code == 1086 || err.code == 600) err = ora(1086, "savepoint '" + name + "' never established");
          return fail(errhp, err);
        }
        return OCI_SUCCESS;
      }
      if (i < t.size()) return fail(errhp, 933);
      return rollbackTxn(c, err) ? OCI_SUCCESS : fail(errhp, err);
    }
    case StmtKind::Savepoint: {
      if (t.size() != 2) return fail(errhp, t.size() < 2 ? 905 : 933);
      if (!beginTxn(c, err)) return fail(errhp, err);
      return runSql(c, "SAVEPOINT " + quoteIdent(identName(t[1])), err) ? OCI_SUCCESS : fail(errhp, err);
    }
    case StmtKind::SetTransaction:
      return beginTxn(c, err) ? OCI_SUCCESS : fail(errhp, err);
    case StmtKind::Lock:
      return beginTxn(c, err) ? OCI_SUCCESS : fail(errhp, err);
    case StmtKind::AlterSession: {
      // ALTER SESSION SET name = value ...; only the date format changes anything here.
      for (size_t i = 2; i + 2 < t.size(); ++i) {
        if (t[i].isWord("NLS_DATE_FORMAT") && t[i + 1].text == "=" && t[i + 2].type == Token::Str) {
          std::string v = t[i + 2].text.substr(1, t[i + 2].text.size() - 2);
          std::string f;
          for (size_t k = 0; k < v.size(); ++k) {
            f += v[k];
            if (v[k] == '\'' && k + 1 < v.size() && v[k + 1] == '\'') ++k;
          }
          DateTime probe{2000, 1, 1, 0, 0, 0};
          OraError e2;
          std::vector<Token> dummy;
          (void)dummy;
          DateTime back;
          if (!parseDateFormat(formatDate(probe, f), f, back, e2)) return fail(errhp, 1821);
          c.dateFormat = f;
        }
      }
      return OCI_SUCCESS;
    }
    default: break;
  }
  handled = false;
  return OCI_SUCCESS;
}

// The ROWID descriptor's image: kind, object, file, block, slot (big-endian).
void fillRowid(RowidH& r, int64_t object, int64_t rowid) {
  std::memset(r.image, 0, sizeof r.image);
  uint32_t obj = static_cast<uint32_t>(object ? object : 1);
  uint16_t file = 1;
  uint64_t block = static_cast<uint64_t>(rowid) >> 12;
  uint16_t slot = static_cast<uint16_t>(rowid & 0xfff);
  r.image[OCI_ROWID_IMAGE_KIND] = 1;
  for (int i = 0; i < 4; ++i) r.image[OCI_ROWID_IMAGE_OBJECT + i] = static_cast<ub1>(obj >> (24 - 8 * i));
  r.image[OCI_ROWID_IMAGE_FILE] = static_cast<ub1>(file >> 8);
  r.image[OCI_ROWID_IMAGE_FILE + 1] = static_cast<ub1>(file);
  for (int i = 0; i < 4; ++i) r.image[OCI_ROWID_IMAGE_BLOCK + i] = static_cast<ub1>(block >> (24 - 8 * i));
  r.image[OCI_ROWID_IMAGE_SLOT] = static_cast<ub1>(slot >> 8);
  r.image[OCI_ROWID_IMAGE_SLOT + 1] = static_cast<ub1>(slot);
}

sword afterDml(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp) {
  (void)s, (void)c, (void)tr, (void)errhp;
  return OCI_SUCCESS;
}

sword afterDdl(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp) {
  (void)s, (void)c, (void)tr, (void)errhp;
  return OCI_SUCCESS;
}

bool beforeSelect(StmtH& s, Connection& c, const Translation& tr, OraError& err) {
  (void)s, (void)c, (void)tr, (void)err;
  return true;
}

void afterSelectRow(StmtH& s, Connection& c, const Translation& tr) { (void)s, (void)c, (void)tr; }

}  // namespace liteoci
