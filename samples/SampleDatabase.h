// The sample database: a database directory of the bundled client library with
// the accounts QORVEX/QORVEX (query repository and business tables) and
// STAFF/STAFF, filled from the sample's SQL files and the row generator, every
// date counted back from an anchor day.
#pragma once

#include "platform/System.h"

// Makes the sample in Dir, which must be missing or empty. It is built in a
// directory beside Dir and moved into place when complete, so a failure leaves
// nothing behind. Each schema is filled in one transaction. Needs the bundled
// client library (OCIDLL set to it, or found by the usual search). Raises
// Exception on failure.
void CreateSampleDatabase(const String& Dir, TDateTime Today);

// The anchor day of the sample in Dir; false when Dir holds none or it is not
// readable.
bool ReadSampleAnchorDay(const String& Dir, TDateTime& Day);

// "YYYY-MM-DD", the form of --today and of the anchor file.
String SampleDayText(TDateTime Day);
bool TryParseSampleDay(const String& Text, TDateTime& Day);
