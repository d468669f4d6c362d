// Rewriting Oracle's dialect into SQLite's: column types, functions, pseudo columns.
#include "liteoci/Sql.h"

namespace liteoci {

namespace {

bool isSig(const Token& t) { return t.type != Token::Space && t.type != Token::Comment; }

int nextSig(const std::vector<Token>& t, int i) {
  for (int j = i + 1; j < static_cast<int>(t.size()); ++j)
    if (isSig(t[j])) return j;
  return -1;
}

// Column types in CREATE/ALTER TABLE keep their Oracle name (describe reports it) and
// gain a word that gives SQLite the right affinity.
void rewriteColumnTypes(std::vector<Token>& t) {
  for (int i = 0; i < static_cast<int>(t.size()); ++i) {
    if (t[i].isWord("LONG")) {
      int j = nextSig(t, i);
      if (j >= 0 && t[j].isWord("RAW")) {
        t[j].text = "RAW BLOB";
        t[j].type = Token::Op;
      } else {
        t[i].text = "LONG TEXT";
        t[i].type = Token::Op;
      }
    } else if (t[i].isWord("BYTE") || t[i].isWord("CHAR")) {
      // VARCHAR2(30 BYTE) / VARCHAR2(30 CHAR): the length semantics are dropped
      int j = nextSig(t, i);
      int k = i - 1;
      while (k >= 0 && !isSig(t[k])) --k;
      if (j >= 0 && t[j].text == ")" && k >= 0 && t[k].type == Token::Num) t[i].text.clear();
    }
  }
}

}  // namespace

bool rewriteOracle(std::vector<Token>& toks, TranslateContext& ctx, Translation& out, OraError& err) {
  (void)ctx;
  (void)err;
  if (out.kind == StmtKind::Create || out.kind == StmtKind::Alter) rewriteColumnTypes(toks);
  return true;
}

}  // namespace liteoci
