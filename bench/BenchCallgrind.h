// Instructions of a benchmark's own steps, counted by callgrind: the program runs itself again
// under valgrind with the arguments that pick the steps, and each step, run as a CountedStep,
// is counted apart. A loaded machine does not move these counts, as it moves the wall time.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_CALLGRIND 1
#endif

// Whether this build can count (valgrind's callgrind.h was there; `tools/deps.sh bench` installs it).
constexpr bool CanCountInstructions() {
#ifdef BENCH_CALLGRIND
  return true;
#else
  return false;
#endif
}

// Runs Body instrumented and counted; its count is dumped apart from the others'. Outside
// callgrind the requests do nothing.
template <class F>
void CountedStep(F&& Body) {
#ifdef BENCH_CALLGRIND
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_TOGGLE_COLLECT;
#endif
  Body();
#ifdef BENCH_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS;
  CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

// The counts of the counted steps of a run of this program with Arguments under callgrind, in
// the order the steps ran, the run's files kept in Folder; empty when valgrind did not run.
// Only the steps are instrumented, so that the rest of the run (its set-up) goes quickly.
inline std::vector<double> CountSteps(const std::string& Arguments, const std::string& Folder) {
  const std::string Out = Folder + "/callgrind.out";
  const std::string Command = "valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no "
                              "--callgrind-out-file=" +
                              Out + " /proc/" + std::to_string(getpid()) + "/exe " + Arguments + " > /dev/null 2>&1";
  std::vector<double> Counts;
  if (std::system(Command.c_str()) != 0) return Counts;
  // Each dump is a file of its own: Out.1, Out.2, ... (and Out for what was left at the end).
  for (int Dump = 1;; ++Dump) {
    const std::string File = Out + "." + std::to_string(Dump);
    std::ifstream In(File);
    if (!In) break;
    double Total = 0;
    for (std::string Line; std::getline(In, Line);)
      if (Line.rfind("totals: ", 0) == 0 || Line.rfind("summary: ", 0) == 0)
        Total = std::atof(Line.c_str() + Line.find(' ') + 1);
    Counts.push_back(Total);
    In.close();
    std::filesystem::remove(File);
  }
  std::filesystem::remove(Out);
  return Counts;
}
