// Several paths timed in interleaved rounds, so that the load of a busy machine falls on all
// of them alike, and quoted against a baseline path of the same run: each round's ratio is
// taken within the round, and a line gives the median of the rounds with their spread.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A median with the lowest and highest of the values it was taken from.
struct TSpread {
  double Median = 0, Low = 0, High = 0;
};

inline TSpread SpreadOf(std::vector<double> V) {
  if (V.empty()) return {};
  std::sort(V.begin(), V.end());
  return {V[V.size() / 2], V.front(), V.back()};
}

inline double ProcessCpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// Seconds of wall and processor time of each path in each round: Wall[path][round];
// of the processor time the system's part (zeroing fresh pages, page faults), and
// the page faults.
struct TRounds {
  std::vector<std::vector<double>> Wall, Cpu, System, Faults;

  TSpread WallOf(size_t P) const { return SpreadOf(Wall[P]); }
  TSpread CpuOf(size_t P) const { return SpreadOf(Cpu[P]); }
  // The ratio of path P to path Base, round by round.
  TSpread WallRatio(size_t P, size_t Base) const { return Ratio(Wall, P, Base); }
  TSpread CpuRatio(size_t P, size_t Base) const { return Ratio(Cpu, P, Base); }
  // Each timed run did the work Times times: the times of one.
  void PerRun(int Times) {
    for (auto* Each : {&Wall, &Cpu, &System, &Faults})
      for (auto& Path : *Each)
        for (double& Seconds : Path) Seconds /= Times;
  }
  // How often a size runs a round, so that each time covers about as many rows
  // as the largest size's and the clock's and the machine's jitter weigh alike.
  static int TimesFor(int Rows, int Largest) { return std::max(1, Largest / Rows / 10); }

 private:
  static TSpread Ratio(const std::vector<std::vector<double>>& T, size_t P, size_t Base) {
    std::vector<double> R;
    for (size_t I = 0; I < T[P].size(); ++I) R.push_back(T[P][I] / T[Base][I]);
    return SpreadOf(R);
  }
};

// A path whose Setup and Teardown run untimed around each timed Body: making
// and freeing what the body works on.
struct TStagedPath {
  std::function<void()> Setup, Body, Teardown;
};

// Rounds timed after one untimed round that warms caches and the allocator.
inline TRounds RunRounds(const std::vector<TStagedPath>& Paths, int Rounds) {
  auto Run = [](const TStagedPath& Path, TRounds* Into, size_t P) {
    if (Path.Setup) Path.Setup();
    rusage Before{}, After{};
    getrusage(RUSAGE_SELF, &Before);
    auto Start = std::chrono::steady_clock::now();
    double CpuStart = ProcessCpuSeconds();
    Path.Body();
    if (Into) {
      Into->Cpu[P].push_back(ProcessCpuSeconds() - CpuStart);
      Into->Wall[P].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
      getrusage(RUSAGE_SELF, &After);
      auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
      Into->System[P].push_back(Seconds(After.ru_stime) - Seconds(Before.ru_stime));
      Into->Faults[P].push_back(double(After.ru_minflt - Before.ru_minflt + After.ru_majflt - Before.ru_majflt));
    }
    if (Path.Teardown) Path.Teardown();
  };
  for (size_t P = 0; P < Paths.size(); ++P) Run(Paths[P], nullptr, P);
  TRounds Result;
  Result.Wall.resize(Paths.size());
  Result.Cpu.resize(Paths.size());
  Result.System.resize(Paths.size());
  Result.Faults.resize(Paths.size());
  for (int I = 0; I < Rounds; ++I)
    for (size_t P = 0; P < Paths.size(); ++P) Run(Paths[P], &Result, P);
  return Result;
}

inline TRounds RunRounds(const std::vector<std::function<void()>>& Paths, int Rounds) {
  std::vector<TStagedPath> Staged;
  for (const auto& Path : Paths) Staged.push_back({nullptr, Path, nullptr});
  return RunRounds(Staged, Rounds);
}

// "12.3 ms (11.9-13.0)": seconds scaled by Scale into milliseconds, median and spread.
inline std::string MsText(const TSpread& S, double Scale = 1) {
  char B[64];
  std::snprintf(B, sizeof B, "%7.1f ms (%.1f-%.1f)", S.Median * Scale * 1000, S.Low * Scale * 1000,
                S.High * Scale * 1000);
  return B;
}

// "1.23 x (1.20-1.31)": a ratio's median and spread.
inline std::string RatioText(const TSpread& S) {
  char B[64];
  std::snprintf(B, sizeof B, "%5.2f x (%.2f-%.2f)", S.Median, S.Low, S.High);
  return B;
}
