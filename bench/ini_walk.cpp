// Walking an INI file: every section's names and values read, and every section written, for files of 800
// and 8,000 sections. Ten times the sections should cost about ten times as much processor time (the
// verdict: the machine's load does not move it), the wall time beside it. Figures are medians of
// interleaved rounds in the same run: ini_walk [--runs N].
#include "bench/BenchRounds.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

// "0.352 ms (0.331-0.493)": a path's median and spread in milliseconds.
std::string Ms(const TSpread& s) {
  char b[64];
  std::snprintf(b, sizeof b, "%7.3f ms (%.3f-%.3f)", s.Median * 1000, s.Low * 1000, s.High * 1000);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 31;
  for (int i = 1; i + 1 < argc; i++)
    if (!std::strcmp(argv[i], "--runs")) rounds = std::max(5, std::atoi(argv[i + 1]));
  char tmpl[] = "/tmp/veltrane-ini-walk-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const int counts[] = {800, 8000};
  std::string files[2];
  std::vector<std::function<void()>> paths;
  for (int k = 0; k < 2; k++) {
    files[k] = (dir / ("walk" + std::to_string(counts[k]) + ".ini")).string();
    std::ofstream(files[k], std::ios::binary) << FileText(counts[k]);
    paths.push_back([&, k] {
      if (Walk(files[k]) == 0) std::printf("nothing read\n");
    });
  }
  for (int k = 0; k < 2; k++) paths.push_back([&, k] { WriteAll(counts[k]); });
  // The sizes take turns within each round, so a busy machine slows both alike.
  const TRounds t = RunRounds(paths, rounds);
  fs::remove_all(dir);
  // Ten times the sections within about ten times the time; the half is for the write, which is about ten.
  const double budget = 10.5;
  bool ok = true;
  std::printf("%d interleaved rounds; medians of the rounds (lowest-highest); ratios taken per round\n", rounds);
  auto line = [&](const char* what, size_t small) {
    const TSpread ratio = t.CpuRatio(small + 1, small);
    bool fits = ratio.Median <= budget;
    ok = ok && fits;
    std::printf("%-36s    800 sections %s  (baseline)\n", what, Ms(t.WallOf(small)).c_str());
    std::printf("%-36s  8,000 sections %s  processor time %s  (budget %.1f) %s\n", what,
                Ms(t.WallOf(small + 1)).c_str(), RatioText(ratio).c_str(), budget, fits ? "ok" : "FAIL");
    std::printf("%-36s  wall time ratio %s\n", "", RatioText(t.WallRatio(small + 1, small)).c_str());
  };
  line("read every section's values", 0);
  line("write three values to every section", 2);
  return ok ? 0 : 1;
}
