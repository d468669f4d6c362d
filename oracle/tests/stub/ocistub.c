/* A client library that exports every name of the call interface and does
   nothing; its link script hides one OCI8 name. Tells whether it was
   initialised through opinit. */
#include "liteoci/ociapi.h"

int ocistub_opinit_calls = 0;

#define STUB(name)                                   \
  int stub_##name(void) __asm__(#name);              \
  int stub_##name(void) { return 0; }
OCIAPI_OCI7_NAMES(STUB)
OCIAPI_OCI8_NAMES(STUB)
STUB(olog)
STUB(OCIDirPathPrepare)

int stub_opinit(unsigned mode) __asm__("opinit");
int stub_opinit(unsigned mode) {
  (void)mode;
  ++ocistub_opinit_calls;
  return 0;
}
