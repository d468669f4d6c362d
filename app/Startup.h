// The program's first window and its message loop.
#pragma once

#include "platform/WinApi.h"

// Shows the top-level window titled "Veltrane"; closing it ends the message loop.
HWND CreateStartWindow();
// Runs the message loop until WM_QUIT and returns its exit code.
int RunMessageLoop();
