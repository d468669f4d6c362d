/*
 * Sets up the sample for one user in four steps: the database directory, the stored connection,
 * the alias and the report folder. Each step first looks at what is there and keeps it, so a
 * repeated run fills in only what is missing. The steps throw on failure, which ends the run and
 * leaves the results of earlier steps in place. The alias goes through calls of the bundled client
 * library, the settings through the registry classes, and progress is written to the caller's
 * stream.
 */
#include "samples/SampleInstall.h"

#include "liteoci/liteoci.h"
#include "oracle/OracleCI.h"
#include "platform/FileStore.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "samples/SampleDatabase.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kDatabaseKey = "\\Software\\Quillmar\\Veltrane\\Database";
const char* const kSettingsKey = "\\Software\\Quillmar\\Veltrane\\Settings";

// An unset variable and an empty one both come back as an empty string, so callers need only test
// empty().
String Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? String(v) : String();
}

// The bundled library keeps the alias file; it is asked through its own calls.
template <class F>
F BundledCall(const char* Name) {
  // Loads the library if needed, so that OCIHandle is set before the lookup. F is the pointer type
  // taken from the library's own declaration, which keeps the cast in step with the header.
  InitOCI();
  auto f = reinterpret_cast<F>(GetProcAddress(OCIHandle, Name));
  if (!f)
    throw Exception("The sample needs the bundled client library " + String(BundledOCIName) + ", but " + OCIDLL +
                    " was loaded");
  return f;
}

String Seconds(std::chrono::steady_clock::duration D) {
  return FormatFloat("0.0", std::chrono::duration<double>(D).count(), DefaultFormatSettings());
}

// An existing directory is kept unless Reset is set, in which case it is renamed and the code
// falls through to making a new one.
void MakeSample(const TSampleInstallOptions& Options, std::ostream& Out) {
  fs::path dir = SampleDirectory();
  std::error_code ec;
  if (Options.Reset && fs::exists(dir, ec)) {
    String aside = AsideFileName(dir.string() + ".", std::time(nullptr));
    fs::rename(dir, aside, ec);
    // Stops before anything new is made, with the old sample still under its own name.
    if (ec) throw Exception("Cannot move the old sample " + dir.string() + " aside: " + ec.message());
    Out << "Moved the old sample to " << aside << "\n";
  }
  if (fs::exists(dir, ec)) {
    TDateTime anchor;
    // Without a readable anchor day there is no age to tell, so the directory is kept with no
    // warning.
    if (ReadSampleAnchorDay(dir.string(), anchor)) {
      // Trunc drops the time of day, so the age is in whole days. At 60 days there is no warning
      // yet, at 61 there is.
      Integer age = Integer(Trunc(Options.Today) - Trunc(anchor));
      if (age > SampleStaleDays)
        Out << "Warning: the sample database was made for " << SampleDayText(anchor) << ", " << age
            << " days ago, so \"Orders in period\" shows little with the default dates.\n"
               "         ./run --reset-sample makes a new one and keeps the old one beside it.\n";
    }
    return;
  }
  // Flushed so that the line is visible while the database is being built; the time taken is added
  // to the same line afterwards.
  Out << "Creating the sample database in " << dir.string() << " ..." << std::flush;
  auto start = std::chrono::steady_clock::now();
  CreateSampleDatabase(dir.string(), Options.Today);
  Out << " done in " << Seconds(std::chrono::steady_clock::now() - start) << " s\n";
}

void AddAlias(std::ostream& Out) {
  auto add = BundledCall<decltype(&LiteOciAddAlias)>("LiteOciAddAlias");
  auto file = BundledCall<decltype(&LiteOciAliasFile)>("LiteOciAliasFile");
  char path[4096] = {0}, text[4096] = {0};
  file(path, sizeof path);
  // A result of 0 means that the alias was added. With 1 it already exists and text holds the
  // directory it names; with other results text holds the error message.
  switch (add(SampleAlias, fs::absolute(SampleDirectory()).lexically_normal().c_str(), text, sizeof text)) {
    case 0: Out << "Added the alias " << SampleAlias << " to " << path << "\n"; break;
    case 1:
      // Both paths are normalized, so a different spelling of the same path, such as "a/./b" for
      // "a/b", is not reported.
      if (fs::path(text).lexically_normal() != fs::absolute(SampleDirectory()).lexically_normal())
        Out << "The alias " << SampleAlias << " in " << path << " names " << text << ", not the sample; kept.\n";
      break;
    default: throw Exception("Cannot add the alias " + String(SampleAlias) + " to " + path + ": " + text);
  }
}

// Called after the writes, because a failure to save the settings is read from here and not from
// the write calls.
void CheckSaved() {
  String e = RegistryLastSaveError();
  if (!e.empty()) throw Exception("Cannot save the settings: " + e);
}

void WriteConnection(std::ostream& Out) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kDatabaseKey, true)) throw Exception("Cannot open the settings key " + String(kDatabaseKey));
  // DatabaseName decides for all three values: when it exists, the stored user name and password
  // are left alone as well.
  if (reg.ValueExists("DatabaseName")) return;
  reg.WriteString("DatabaseName", SampleAlias);
  reg.WriteString("UserName", "QORVEX");
  reg.WriteString("Password", "QORVEX");
  CheckSaved();
  Out << "Veltrane connects to the sample as QORVEX@" << SampleAlias << " (settings in "
      << RegistryFileName(HKEY_CURRENT_USER) << ")\n";
}

void WriteReportDir(std::ostream& Out) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kSettingsKey, true)) throw Exception("Cannot open the settings key " + String(kSettingsKey));
  if (reg.ValueExists("ReportDir")) return;
  String dir = SampleDataDirectory() + "/reports/";
  std::error_code ec;
  // The folder is made before the setting is written, so a failure here leaves no ReportDir naming
  // a missing folder.
  fs::create_directories(dir, ec);
  if (ec) throw Exception("Cannot create the report folder " + dir + ": " + ec.message());
  // settings hold text of the code page; the folder's name is the file system's
  reg.WriteString("ReportDir", Utf8ToAnsi(dir));
  CheckSaved();
  Out << "Reports are kept in " << dir << "\n";
}

}  // namespace

// With HOME set to /home/user and no XDG_DATA_HOME this gives /home/user/.local/share/veltrane. An
// empty XDG_DATA_HOME counts as unset.
String SampleDataDirectory() {
  String base = Env("XDG_DATA_HOME");
  if (base.empty()) {
    if (Env("HOME").empty()) throw Exception("Neither XDG_DATA_HOME nor HOME is set: no place for the sample");
    base = Env("HOME") + "/.local/share";
  }
  return base + "/veltrane";
}

String SampleDirectory() { return SampleDataDirectory() + "/sample"; }

void InstallSample(const TSampleInstallOptions& Options, std::ostream& Out) {
  // Settings are read first, so that a damaged file is told on a line of its own
  // rather than inside the progress line below.
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.KeyExists(kDatabaseKey);
  }
  // The database comes first, so no connection or alias is stored for a sample that could not be
  // made.
  MakeSample(Options, Out);
  WriteConnection(Out);
  AddAlias(Out);
  WriteReportDir(Out);
  Out << "Sample logons: ADMIN/ADMIN (group 100: runs every node, edits the repository, designs reports)\n"
         "               CLERK/CLERK (group 10: runs the nodes of group 10 and below)\n";
}
