// Oracle SQL text: tokens, statement kinds and the rewriting into SQLite's dialect.
#pragma once

#include "liteoci/Internal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace liteoci {

struct Token {
  enum Type { Word, QIdent, Str, Num, Bind, Op, Space, Comment } type = Op;
  std::string text;  // as emitted; for Bind the upper-case name without colon
  size_t pos = 0;    // offset in the source text
  int occ = -1;      // for Bind: index of the occurrence among the statement's binds
  size_t srcLen = 0;  // its length in the source where that differs from text (q'[...]' literals)
  bool isWord(const char* w) const;  // unquoted word, compared without regard to case
  size_t end() const { return pos + (srcLen ? srcLen : text.size()); }  // past it in the source
};

// Splits SQL into tokens; returns false on an unterminated string or comment, or text past
// the limits of nesting and length. With a limit, stops after that many significant tokens.
bool tokenize(const std::string& sql, std::vector<Token>& out, OraError& err, size_t significantLimit = SIZE_MAX);
StmtKind classify(const std::vector<Token>& toks);
// Where WITH READ ONLY ('R') or WITH CHECK OPTION [CONSTRAINT name] ('C') ends a view's query
// of significant tokens, with its kind; sig.size() when none does.
size_t viewOptionAt(const std::vector<Token>& sig, char& kind);
ub2 stmtTypeOf(StmtKind k);
ub2 functionCodeOf(StmtKind k, const std::vector<Token>& toks);

struct Translation;

// A select item, or a column of a view or table, as the server describes it.
struct Described {
  std::string name;  // its column name; empty for an expression without an alias
  ColumnDesc col;    // type, size, precision and scale
  std::string decl;  // a column's declared type, which plain references keep
  bool known = false;
  bool null = false;  // the NULL literal, typed by what stands beside it
};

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
  // RETURNING ... INTO: the returned expressions and their bind names
  std::vector<std::string> returningExprs, returningBinds;
  std::string dmlTable, dmlSchema;      // target of INSERT/UPDATE/DELETE
  bool forUpdate = false, nowait = false;
  int waitSeconds = -1;                 // FOR UPDATE WAIT n
  std::string lockTable, lockSchema, lockAlias;  // SELECT ... FOR UPDATE target
  // UPDATE/DELETE: the rows they touch, to respect other sessions' row locks
  std::shared_ptr<Translation> lockCheck;
  std::vector<Token> lockCheckTokens;
  std::vector<MergeStep> mergeSteps;
  // Each select item as the server describes it, when the whole list is known here.
  std::vector<Described> described;
  bool describedAll = false;
  // CREATE TABLE ... AS SELECT: the table is made with the query's types, then filled by
  // this INSERT (Oracle text, translated once the table exists); the query's offset in it
  // and in the statement, so that an error in the query points where it was written.
  std::string ctasFill;
  size_t ctasFillQuery = 0, ctasSourceQuery = 0;
  // A statement nested deeply enough that the engine may refuse it: its rewritten tokens, binds
  // as their numbered parameters, for flattenNesting to write again.
  std::vector<Token> deepTokens;
  // A change through a view WITH CHECK OPTION: the temporary trigger that refuses a row the view
  // would not show, made for the statement's run and dropped after it.
  std::string viewCheck;
};

struct TranslateContext {
  Connection* conn = nullptr;
  const std::string* source = nullptr;
  bool inPlsql = false;
  // An expression of a block's own, run as a query: PL/SQL converts where SQL would refuse.
  bool plsqlExpression = false;
};

bool translate(const std::string& src, TranslateContext& ctx, Translation& out, OraError& err);
// INSERT, UPDATE or DELETE through a view of one table's columns, translated as the statement on
// the table (Views.cpp); handled is false for any other statement or view.
bool translateViewChange(const std::vector<Token>& sig, const std::string& src, TranslateContext& ctx,
                         Translation& out, OraError& err, bool& handled);
// The trigger of a change through a view WITH CHECK OPTION, on the connection while this lives;
// nothing for other statements. A trigger that could not be made leaves its error.
class ViewCheck {
public:
  ViewCheck(sqlite3* h, const Translation& tr);
  ~ViewCheck();
  ViewCheck(const ViewCheck&) = delete;
  ViewCheck& operator=(const ViewCheck&) = delete;
  const OraError& error() const { return err_; }

private:
  static constexpr const char* kDrop = "DROP TRIGGER IF EXISTS temp.\"LITEOCI$VIEWCHECK\"";
  sqlite3* h_;
  bool made_;
  OraError err_;
};
// What the server's dialect has not, or the library does not carry, among a statement's
// significant tokens: its functions, operators and clauses, refused by name (Refused.cpp).
bool refuseUncarried(const std::vector<Token>& sig, Connection* c, OraError& err);
// The SQLite text of rewritten tokens, their binds numbered.
void emitSql(const std::vector<Token>& sig, Translation& out);
// A text compared with a bind stands between comments that begin with kBindMark. bindTypedSql
// gives the statement to run: the text converted to a number where numberBind(slot of the bind,
// from 0; of any bind of BETWEEN or IN) says that it holds a number, else the statement as it is.
inline constexpr const char* kBindMark = "/*ORA$BN";
std::string bindTypedSql(const std::string& sql, const std::function<bool(size_t)>& numberBind);
// Levels of parentheses and CASE of a statement (Nesting.cpp); past kMayNestTooDeeply the engine
// may refuse it, and flattenNesting writes it with less nesting (false where it cannot).
inline constexpr int kMayNestTooDeeply = 8;
int nestingDepth(const std::vector<Token>& toks);
bool flattenNesting(const std::vector<Token>& toks, sqlite3* h, Translation& out);
void registerExpressionParts(sqlite3* h);
// The comment that carries a check condition as written in stored DDL: mark, text, "*/".
inline constexpr const char* kCheckTextMark = "/*ORA_CHECK:";
size_t sourceOffset(const Translation& t, size_t outOffset);
// Oracle's column name for an expression: upper case outside quotes, quoted names as written
// with their quotes, blanks removed.
std::string expressionName(const std::string& text);
// The text of a quoted literal, its doubled quotes single.
std::string literalText(const std::string& quoted);

// The declared column types of a table or view as SQLite keeps them (cached per connection),
// the SQLite database of an Oracle owner ("main" for the session's own), and whether a name is
// one of the dictionary views made at logon.
const std::vector<std::pair<std::string, std::string>>& declaredColumns(Connection* c, const std::string& db,
                                                                        const std::string& name);
std::string schemaDatabase(Connection* c, const std::string& owner);
bool isDictionaryView(const std::string& name);

// Describes the items of the query sig[a, b) as the server would; false when the list itself
// is not known here (a "*" over a source this library cannot see into).
bool describeQuery(const std::vector<Token>& sig, size_t a, size_t b, const std::string& src, Connection* c,
                   std::vector<Described>& out);
// Fills t's description for a SELECT. For CREATE TABLE ... AS SELECT gives the CREATE with the
// query's types to run instead, and sets the INSERT that fills it; false with err on failure.
bool describeStatement(const std::vector<Token>& sig, const std::string& src, TranslateContext& ctx, Translation& t,
                       std::string& ctasCreate, OraError& err);
// The columns of a view described from the text it was made with; false when no text is kept.
bool describeView(Connection& c, const std::string& owner, const std::string& name, std::vector<Described>& out);
// Whether a column's type is none of the server's: empty, or a word SQLite gives a view's or a
// CREATE TABLE ... AS column for its affinity (NUM, TEXT ...).
bool engineTypeWord(const std::string& type);
// The Oracle column type of a description: VARCHAR2(14), CHAR(4), NUMBER(7,2), NUMBER, DATE ...
std::string oracleTypeName(const Described& d);

}  // namespace liteoci
