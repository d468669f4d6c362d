// The common dialogs' way to the desktop's own dialogs (the Qt edge).
#pragma once

#include "platform/Dialogs.h"

// Shows the desktop's dialog for the request as a separate modal window and
// writes the choice into it; true on OK.
bool RunDesktopDialog(TCommonDialogRequest& request);
