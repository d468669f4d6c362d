// The common dialogs' way to the desktop's own dialogs (the Qt edge).
#pragma once

#include "platform/Dialogs.h"

// Shows the desktop's dialog for the request as a separate modal window and
// writes the choice into it; true on OK.
bool RunDesktopDialog(TCommonDialogRequest& request);

// The filter of a file dialog ("Text files|*.txt;*.log|All|*.*") as the desktop's
// name filters, the masks in parentheses ("Text files (*.txt *.log)", "All (*.*)").
// A description that already ends with its masks in parentheses, as most do
// ("Report file (*.frp)|*.frp"), is not given them a second time.
std::vector<String> DesktopNameFilters(const String& Filter);
