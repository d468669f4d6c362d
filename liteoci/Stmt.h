// Statement engine shared by the call interface, the dialect and the PL/SQL runner.
#pragma once

#include "liteoci/Internal.h"
#include "liteoci/Sql.h"

#include <functional>

namespace liteoci {

Row readRow(sqlite3_stmt* st);
// Reads the current row into r, reusing the room its values already have.
void readRowInto(sqlite3_stmt* st, Row& r);
// Column i of the row in the statement.
void readColumnInto(sqlite3_stmt* st, int i, Value& v);
// Runs sql on the catalogue with args bound in order; rows, when given, receive what it selects.
bool catalogExec(Database& db, const char* sql, const std::vector<Value>& args, OraError& err,
                 std::vector<Row>* rows = nullptr);
// A number as the server writes it without a format (TO_CHAR(n)): ".5", "-.4839", "100".
std::string numberText(double x);
std::string valueText(const Value& v, const ColumnDesc* col, const Connection* conn);
bool valueNumber(const Value& v, double& out, OraError& err);
bool valueDate(const Value& v, const Connection* conn, DateTime& d, OraError& err);
int defineValue(DefineH& d, ub4 row, const Value& v, const ColumnDesc& col, const Connection* conn, OraError& err);
void parseDeclType(const std::string& decl, ColumnDesc& c);
void describe(StmtH& s, const Translation& tr, const Row* first);
bool compile(StmtH& s, Connection& c, const Translation& tr, OraError& err);
void bindSqlite(sqlite3_stmt* st, int idx, const Value& v);
bool bindSlots(StmtH& s, const Translation& tr, ub4 iter, OraError& err);
sword fetchRows(StmtH& s, ub4 nrows, OCIError* errhp);
// The table's object number, kept in the catalogue (ROWIDs and row locks carry it).
int64_t objectNumber(Connection& c, const std::string& owner, const std::string& name);
// After CREATE TABLE: the checks a UNIQUE key of several columns needs beside the engine's index.
void guardUniqueKeys(Connection& c, const std::string& owner, const std::string& table);  // Dictionary.cpp
// The table a synonym of the session's user, else a public one, stands for.
bool synonymTarget(Connection& c, const std::string& name, std::string& owner, std::string& table);
// The locator a fetched LOB value went into points at its row (owner.table.column at rowid).
void setFetchedLobOrigin(DefineH& d, ub4 row, Connection& c, const std::string& owner, const std::string& table,
                         const std::string& column, int64_t rowid, const Value& v);
bool bindValue(BindH& b, ub4 iter, const Connection* conn, Value& v, OraError& err);
bool writeOut(BindH& b, ub4 iter, const Value& v, const ColumnDesc& col, Connection& c, OraError& err);
sword execute(StmtH& s, Connection& c, ub4 iters, ub4 rowoff, ub4 mode, OCIError* errhp);
// Where another session may hold rows of the table, an UPDATE or DELETE locks the rows it will
// change first, waiting for them up to the busy timeout (then ORA-00054); bind fills the
// parameters of the statement that finds those rows, and numberBind tells which of them hold a
// number (bindTypedSql).
bool checkRowLocksWith(Connection& c, const Translation& tr, RowChange& change, OraError& err,
                       const std::function<bool(sqlite3_stmt*, const Translation&, OraError&)>& bind,
                       const std::function<bool(const Translation&, size_t)>& numberBind);
// How DML waits for rows other sessions hold: up to the busy timeout, then ORA-00054.
LockWait dmlLockWait();
bool bindSlotsTo(StmtH& s, sqlite3_stmt* st, const Translation& tr, ub4 iter, OraError& err);
// Whether slot k's bind carries a number (an integer or a floating-point type).
bool numberBind(StmtH& s, const Translation& tr, size_t k);
// CREATE TABLE ... AS SELECT, once the table is made: the INSERT that fills it (Describe.cpp).
bool fillCreatedTable(StmtH& s, Connection& c, const Translation& tr, OraError& err);
// COMMIT, ROLLBACK [WORK] [TO [SAVEPOINT] name] or SAVEPOINT name, read from the statement's tokens
// (without spaces, comments and a closing ";"), at the top level and within a block alike (Rows.cpp).
bool transactionControl(Connection& c, StmtKind kind, const std::vector<Token>& t, OraError& err);
// MERGE: its steps in one savepoint (Merge.cpp).
sword executeMerge(StmtH& s, Connection& c, const Translation& tr, ub4 iters, ub4 rowoff, ub4 mode, OCIError* errhp);

}  // namespace liteoci
