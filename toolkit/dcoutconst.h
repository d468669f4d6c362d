// The side bar's messages (string-table numbers of the toolkit's table).
#pragma once

#include "platform/System.h"

constexpr Integer SDCInvalidViewStyle = 65440;
constexpr Integer SDCErrorLoadingCursor = 65441;
constexpr Integer SDCInvalidActiveGroupIndex = 65442;  // "... between %d and %d"
constexpr Integer SDCInvalidPropertyValue = 65443;
constexpr Integer SDCNewGroup = 65470;
constexpr Integer SDCAssertFailed = 65471;
