// veltrane-sample: makes the sample database, and sets it up for the program.
#include "oracle/OracleCI.h"
#include "platform/Modules.h"
#include "platform/SysUtils.h"
#include "samples/SampleDatabase.h"
#include "samples/SampleInstall.h"

#include <chrono>
#include <cstring>
#include <iostream>

namespace {

// Returns 2, the exit status for a wrong command line, so that main can return the call itself; a
// failed run gives 1.
int Usage() {
  std::cerr << "usage: veltrane-sample create DIR [--today YYYY-MM-DD]\n"
               "       veltrane-sample install [--reset] [--today YYYY-MM-DD]\n"
               "create  makes the sample database in DIR (new or empty), every date counted back\n"
               "        from the given day (default: today)\n"
               "install makes the user's sample when missing and sets up the program to use it;\n"
               "        --reset moves the old sample aside first\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  InitParams(argc, argv);
  if (argc < 2) return Usage();
  String command = argv[1], dir;
  TSampleInstallOptions options;
  options.Today = Date();
  // What no branch accepts ends in the usage text: a last --today without a value, --reset with
  // create, or a second directory, since dir is then no longer empty. The day starts as the
  // current date and --today overwrites it.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--today") == 0 && i + 1 < argc) {
      if (!TryParseSampleDay(argv[++i], options.Today)) {
        std::cerr << "veltrane-sample: --today wants a day as YYYY-MM-DD, not " << argv[i] << "\n";
        return 2;
      }
    } else if (std::strcmp(argv[i], "--reset") == 0 && command == "install") {
      options.Reset = true;
    } else if (argv[i][0] != '-' && command == "create" && dir.empty()) {
      dir = argv[i];
    } else {
      return Usage();
    }
  }
  // Catches what the loop lets through: create without a directory, and an unknown command with no
  // arguments of its own.
  if (command != "install" && !(command == "create" && !dir.empty())) return Usage();
  // The sample is a database of the bundled client, whatever else the machine has.
  OCIDLL = (BundledOCIDir.empty() ? ExtractFilePath(ParamStr(0)) : BundledOCIDir) + BundledOCIName;
  try {
    if (command == "install") {
      InstallSample(options, std::cout);
    } else {
      // A steady clock keeps the elapsed time right even if the system time is changed meanwhile.
      auto start = std::chrono::steady_clock::now();
      CreateSampleDatabase(dir, options.Today);
      std::cout << "Created the sample database in " << dir << " (dates up to " << SampleDayText(options.Today)
                << ") in "
                << FormatFloat("0.00", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                               DefaultFormatSettings())
                << " s\n";
    }
  } catch (const Exception& e) {
    // Standard output is flushed first, so that progress already reported comes before the error
    // when both streams go to one place.
    std::cout.flush();
    std::cerr << "\nveltrane-sample: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}
