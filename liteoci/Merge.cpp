// MERGE: the statements its translation made, run in one savepoint so that a step that fails
// (a target row met by two source rows is ORA-30926) leaves the tables as they were.
#include "liteoci/Stmt.h"

#include <algorithm>
#include <optional>

namespace liteoci {

bool rowidDecode(const std::string& text, int64_t& object, int64_t& rowid);  // Rows.cpp
void refineConstraintError(Connection& c, const Translation& tr, OraError& e);  // Dictionary.cpp
sword afterDml(StmtH& s, Connection& c, const Translation& tr, OCIError* errhp);  // Rows.cpp

namespace {

// Runs one step for iteration iter; rows, when given, receive what it selects. The update and
// the delete take the captured rowids as their last parameter.
bool runMergeStep(StmtH& s, Connection& c, const MergeStep& step, ub4 iter, const std::string& rowids,
                  std::vector<Row>* rows, int& changes, OraError& err) {
  const Translation& tr = *step.tr;
  sqlite3_stmt* st = nullptr;
  const std::string sql = bindTypedSql(tr.sql, [&](size_t k) { return numberBind(s, tr, k); });
  int rc = sqlite3_prepare_v2(c.h, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
  bool ok = rc == SQLITE_OK && st;
  if (!ok) {
    err = rc == SQLITE_OK ? ora(900) : sqliteError(c.h, rc, tr.sql);
  } else if ((ok = bindSlotsTo(s, st, tr, iter, err))) {
    if (step.role == MergeStep::Update || step.role == MergeStep::Delete)
      sqlite3_bind_text(st, static_cast<int>(tr.slots.size()) + 1, rowids.data(), static_cast<int>(rowids.size()),
                        SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      if (rows) rows->push_back(readRow(st));
    if (rc != SQLITE_DONE) {
      err = sqliteError(c.h, rc, tr.sql);
      refineConstraintError(c, tr, err);
      ok = false;
    }
  }
  if (err.offset >= 0) err.offset = static_cast<int>(sourceOffset(tr, static_cast<size_t>(err.offset)));
  changes = ok ? sqlite3_changes(c.h) : 0;
  sqlite3_finalize(st);
  return ok;
}

}  // namespace

sword executeMerge(StmtH& s, Connection& c, const Translation& tr, ub4 iters, ub4 rowoff, ub4 mode, OCIError* errhp) {
  if (iters == 0) return fail(errhp, 24333);
  if (mode & OCI_DESCRIBE_ONLY) {
    s.executed = true;
    return OCI_SUCCESS;
  }
  OraError err;
  bool fresh = !c.sqlTxn;
  std::vector<std::string> savepoints = c.pendingSavepoints;
  bool wasInTxn = c.inTxn;
  if (!beginTxn(c, err)) return fail(errhp, err);
  // The rows a MERGE updates or deletes are the session's locks until its transaction ends.
  std::optional<RowChange> change;
  if (tr.kind == StmtKind::Merge)
    change.emplace(c, tr.dmlTable.empty() ? 0 : objectNumber(c, tr.dmlSchema, tr.dmlTable));
  sqlite3_exec(c.h, "SAVEPOINT \"LITEOCI$MERGE\"", nullptr, nullptr, nullptr);
  auto undo = [&](const OraError& e) {
    if (change) change->discard();
    sqlite3_exec(c.h, "ROLLBACK TO \"LITEOCI$MERGE\"; RELEASE \"LITEOCI$MERGE\"", nullptr, nullptr, nullptr);
    s.rowCount = 0;
    if (fresh) {
      abandonFreshTxn(c, savepoints);
      c.inTxn = wasInTxn;
    }
    s.parseErrorOffset = e.offset >= 0 ? static_cast<ub2>(std::min(e.offset, 65535)) : 0;
    return fail(errhp, e);
  };
  for (ub4 i = rowoff; i < rowoff + iters; ++i) {
    std::string rowids = "[]";
    for (const MergeStep& step : tr.mergeSteps) {
      std::vector<Row> rows;
      int changes = 0;
      bool wanted = step.role == MergeStep::Check || step.role == MergeStep::Capture;
      if (!runMergeStep(s, c, step, i, rowids, wanted ? &rows : nullptr, changes, err)) return undo(err);
      if (step.role == MergeStep::Check && !rows.empty())
        return undo(ora(30926, "unable to get a stable set of rows in the source tables"));
      if (step.role == MergeStep::Capture) {
        std::vector<int64_t> ids;
        int64_t object = 0;
        rowids = "[";
        for (const Row& r : rows) {
          int64_t id = 0;
          if (r.empty() || r[0].kind != Value::Text || !rowidDecode(r[0].s, object, id)) continue;
          rowids += (ids.empty() ? "" : ",") + std::to_string(id);
          ids.push_back(id);
        }
        rowids += "]";
        if (change && change->contended() && !lockRows(c, object, ids, dmlLockWait(), err)) return undo(err);
      }
      if (step.role == MergeStep::Insert || step.role == MergeStep::Update) s.rowCount += static_cast<ub4>(changes);
    }
  }
  sqlite3_exec(c.h, "RELEASE \"LITEOCI$MERGE\"", nullptr, nullptr, nullptr);
  if (change) change->keep();
  s.executed = true;
  if (!tr.dmlTable.empty()) afterDml(s, c, tr, errhp);
  if (fresh && s.rowCount == 0) {  // wrote nothing: no transaction to keep
    abandonFreshTxn(c, savepoints);
    c.inTxn = wasInTxn;
  }
  if ((mode & OCI_COMMIT_ON_SUCCESS) && !commitTxn(c, err)) return fail(errhp, err);
  return OCI_SUCCESS;
}

}  // namespace liteoci
