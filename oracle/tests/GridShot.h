// Shows a data source in a data grid on a form of its own and reports what
// the grid drew.
#pragma once

#include <vector>

#include "platform/DB.h"

struct TGridShot {
  String ColumnTitles;                 // "A,B,C"
  std::vector<String> RowTexts;        // per row shown, the cells joined by ","
  String CurrentAfterDown;             // the first field's text after one Down key
};

// Saves the form to VELTRANE_PNG_DIR/pngName when that is set.
TGridShot ShowInDataGrid(TDataSource* source, const char* pngName);
