// The Qt backend (being written): for now windows stay in memory.
#include "platform/WinPrivate.h"

winpriv::Backend* winpriv::makeQtBackend() { return makeHeadlessBackend(); }
