// Calls of the bundled client library beyond the Oracle call interface.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Creates the database directory `dir` when missing and adds the user with its own
// schema file; an existing user keeps its password. Returns 0, or the ORA error number
// with its text in errbuf.
int LiteOciCreateUser(const char* dir, const char* user, const char* password, char* errbuf, size_t errlen);

// Puts the user's password into its grace period: logons succeed with the
// warning ORA-28002 until the password is changed. Returns 0, or the ORA error
// number with its text in errbuf.
int LiteOciGracePassword(const char* dir, const char* user, char* errbuf, size_t errlen);

#ifdef __cplusplus
}
#endif
