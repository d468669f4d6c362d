// Oracle SQL text: tokens, statement kinds and the rewriting into SQLite's dialect.
#pragma once

#include "liteoci/Internal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace liteoci {

struct Token {
  enum Type { Word, QIdent, Str, Num, Bind, Op, Space, Comment } type = Op;
  std::string text;  // as emitted; for Bind the upper-case name without colon
  size_t pos = 0;    // offset in the source text
  int occ = -1;      // for Bind: index of the occurrence among the statement's binds
  bool isWord(const char* w) const;  // unquoted word, compared without regard to case
};

// Splits SQL into tokens; returns false on an unterminated string or comment, or text past
// the limits of nesting and length. With a limit, stops after that many significant tokens.
bool tokenize(const std::string& sql, std::vector<Token>& out, OraError& err, size_t significantLimit = SIZE_MAX);
StmtKind classify(const std::vector<Token>& toks);
ub2 stmtTypeOf(StmtKind k);
ub2 functionCodeOf(StmtKind k, const std::vector<Token>& toks);

struct Translation;

// One statement a MERGE runs, in this order: the check that no target row meets two source
// rows, the capture of the rows to update, the insert of the source rows without a match,
// the update and the delete of the captured rows (their rowids bound as a JSON array to the
// last parameter of the last two).
struct MergeStep {
  enum Role { Check, Capture, Insert, Update, Delete } role = Check;
  std::shared_ptr<Translation> tr;
};

struct Translation {
  StmtKind kind = StmtKind::Unknown;
  std::string sql;                      // SQLite text
  std::vector<std::string> slots;       // bind name of each ?N, N = index + 1
  std::vector<int> slotOcc;             // bind occurrence of each ?N
  std::vector<std::pair<size_t, size_t>> posMap;  // output offset -> source offset
  std::vector<std::string> colNames;    // Oracle names of the select items, when known
  std::vector<int> colHints;            // per select item: 0 unknown, SQLT_DAT, SQLT_NUM, SQLT_CHR, SQLT_RDD
  std::vector<int> colHintsTail;        // the items after the last "*", counted from the end
  std::vector<int> colSizes;            // per item before any "*": the size of a text item, 0 unknown
  // RETURNING ... INTO: the returned expressions and their bind names
  std::vector<std::string> returningExprs, returningBinds;
  std::string dmlTable, dmlSchema;      // target of INSERT/UPDATE/DELETE
  bool forUpdate = false, nowait = false;
  std::string lockTable, lockSchema, lockAlias;  // SELECT ... FOR UPDATE target
  // UPDATE/DELETE: the rows they touch, to respect other sessions' row locks
  std::shared_ptr<Translation> lockCheck;
  std::vector<Token> lockCheckTokens;
  std::vector<MergeStep> mergeSteps;
};

struct TranslateContext {
  Connection* conn = nullptr;
  const std::string* source = nullptr;
  bool inPlsql = false;
};

bool translate(const std::string& src, TranslateContext& ctx, Translation& out, OraError& err);
// The SQLite text of rewritten tokens, their binds numbered.
void emitSql(const std::vector<Token>& sig, Translation& out);
// The comment that carries a check condition as written in stored DDL: mark, text, "*/".
inline constexpr const char* kCheckTextMark = "/*ORA_CHECK:";
size_t sourceOffset(const Translation& t, size_t outOffset);
// Oracle's column name for an expression: upper case outside quotes, blanks removed.
std::string expressionName(const std::string& text);

}  // namespace liteoci
