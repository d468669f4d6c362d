// Anonymous PL/SQL blocks: the small subset the access layer sends.
#include "liteoci/Stmt.h"

namespace liteoci {

sword executePlsql(StmtH& s, Connection& c, OCIError* errhp, ub4 mode) {
  (void)s, (void)c, (void)mode;
  return fail(errhp, 6550, "line 1, column 1:\nPLS-00103: PL/SQL blocks are not supported by liteoci");
}

}  // namespace liteoci
