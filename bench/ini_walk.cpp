// Walking an INI file: every section's names and values read, and every section written, for files of 800
// and 8,000 sections. Ten times the sections should cost about ten times as much. Figures are medians of
// several rounds in the same run: ini_walk [--runs N].
#include "bench/BenchMedian.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sections as a grid layout names them, three values each.
std::string Section(int i) { return "Form_Grid\\Columns\\Column" + std::to_string(i); }

std::string FileText(int sections) {
  std::string text;
  for (int i = 0; i < sections; i++)
    text += "[" + Section(i) + "]\r\nVisible=1\r\nWidth=" + std::to_string(100 + i % 50) + "\r\nIndex=" +
            std::to_string(i) + "\r\n\r\n";
  return text;
}

// Every section, then every value of it by name, as a reader of a layout asks for them.
long Walk(const std::string& file) {
  TMemIniFile ini(file);
  long sum = 0;
  for (const String& s : ini.SectionNames())
    for (const String& ident : ini.SectionIdents(s)) sum += ini.ReadInteger(s, ident, 0);
  return sum;
}

void WriteAll(int sections) {
  TMemIniFile ini{String()};
  for (int i = 0; i < sections; i++) {
    ini.WriteBool(Section(i), "Visible", true);
    ini.WriteInteger(Section(i), "Width", 100 + i % 50);
    ini.WriteInteger(Section(i), "Index", i);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i + 1 < argc; i++)
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(5, std::atoi(argv[i + 1]));
  char tmpl[] = "/tmp/veltrane-ini-walk-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const int counts[] = {800, 8000};
  double walk[2], write[2];
  for (int k = 0; k < 2; k++) {
    const std::string file = (dir / ("walk" + std::to_string(counts[k]) + ".ini")).string();
    std::ofstream(file, std::ios::binary) << FileText(counts[k]);
    walk[k] = Median(runs, [] {}, [&] {
      if (Walk(file) == 0) std::printf("nothing read\n");
    });
    write[k] = Median(runs, [] {}, [&] { WriteAll(counts[k]); });
  }
  fs::remove_all(dir);
  const double budget = 12;
  bool ok = true;
  auto line = [&](const char* what, const double* t) {
    double ratio = t[1] / t[0];
    bool fits = ratio <= budget;
    ok = ok && fits;
    std::printf("%-40s    800 sections %9.3f ms  (baseline)\n", what, t[0]);
    std::printf("%-40s  8,000 sections %9.3f ms  %6.2f x  (budget %.0f) %s\n", what, t[1], ratio, budget,
                fits ? "ok" : "FAIL");
  };
  line("read every section's values", walk);
  line("write three values to every section", write);
  return ok ? 0 : 1;
}
