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

// Adds the line "ALIAS = DIR" to the alias file of the configuration directory
// (making the directory, private to its owner, when missing) unless the alias is
// there already. Returns 0 when added, 1 when the alias was there (`text` then
// holds the directory it names, as written), -1 on failure (`text` holds why).
int LiteOciAddAlias(const char* alias, const char* dir, char* text, size_t textlen);

// The path of the alias file into `buf`; returns its length.
size_t LiteOciAliasFile(char* buf, size_t buflen);

// For tests: every call of the kind `call` ('o' open, 'r' read, 'w' write, 's' sync) on a
// file of a session whose path holds `pathPart` fails with SQLite's result `code` and the
// system's error number `sysErrno`, as a full or failing disk would, until a call with a code of
// 0 ends it. Returns 0.
int LiteOciFailFileCalls(const char* pathPart, char call, int code, int sysErrno);

#ifdef __cplusplus
}
#endif
