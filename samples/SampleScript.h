// The sample's SQL files (schema.sql, repository.sql, fixed-data.sql), built into
// the program, and their reading into statements.
#pragma once

#include "platform/System.h"

#include <vector>

// One step of a sample file: a statement, or a "connect USER/PASSWORD" line that
// chooses the schema of the statements after it.
struct TSampleStatement {
  String ConnectUser, ConnectPassword;  // set for a connect line only
  String Text;                          // the statement without its ";"
  Integer Line = 0;                     // where it starts, from 1
};

// Splits at ";" outside quotes and comments; "--" comments are dropped, line
// breaks are kept as LF (a CR before an LF is dropped). Raises for a quote left
// open, a last statement without ";" and a connect line without a password.
std::vector<TSampleStatement> SplitSampleScript(const String& Script);

// The text of a built-in sample file by name; raises when there is none.
String SampleScriptText(const String& FileName);
