// The program body.
#include <cstdio>

#include "app/Startup.h"
#include "platform/Forms.h"
#include "platform/Modules.h"

int main(int argc, char** argv) {
  InitParams(argc, argv);
  if (GetWindowBackendName() != "qt") {
    // Non-zero, so that a script can tell that nothing started.
    std::fprintf(stderr, "Veltrane needs a display and none can be reached (DISPLAY or WAYLAND_DISPLAY); "
                         "start it on a desktop or under xvfb-run.\n");
    return 2;
  }
  RegisterVeltraneClasses();
  InstallVeltraneHooks();
  int Code = RunVeltrane();
  delete Application;
  delete Screen;
  Screen = nullptr;
  return Code;
}
