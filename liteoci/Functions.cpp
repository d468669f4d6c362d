// SQL functions of Oracle's dialect, registered on every connection.
#include "liteoci/Internal.h"

namespace liteoci {

void registerFunctions(Connection& c) { (void)c; }

}  // namespace liteoci
