// Linked into every test program: the process gets a home folder and a settings folder of its own,
// made before anything runs and removed at its very end. The program writes settings also after
// the tests' fixtures have gone (option masters save themselves as the process ends), and makes
// the documents folder that exports start in: without this they would reach the home and the
// settings of whoever runs the tests.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TPrivateHome {
public:
  TPrivateHome() {
    const char* Tmp = getenv("TMPDIR");
    std::string Template = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/veltrane-test-home-XXXXXX";
    if (!mkdtemp(Template.data())) return;
    FDir = Template;
    std::error_code Ec;
    std::filesystem::create_directory(FDir + "/home", Ec);
    // A display of the real session stays reachable through the real home's key file.
    const char* Home = getenv("HOME");
    if (Home && *Home && !getenv("XAUTHORITY")) setenv("XAUTHORITY", (std::string(Home) + "/.Xauthority").c_str(), 1);
    setenv("HOME", (FDir + "/home").c_str(), 1);
    // These would name folders of the real home.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // Also over a folder the caller named: a test run changes no one's settings.
    setenv("VELTRANE_CONFIG_DIR", (FDir + "/settings").c_str(), 1);
  }
  ~TPrivateHome() {
    if (FDir.empty()) return;
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  TPrivateHome(const TPrivateHome&) = delete;
  TPrivateHome& operator=(const TPrivateHome&) = delete;

private:
  std::string FDir;
};

// First made, last gone: after every other static and every function run at exit.
__attribute__((init_priority(101))) TPrivateHome PrivateHome;

}  // namespace
