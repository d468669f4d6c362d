// The median time of several runs of a piece of work, each after an untimed set-up.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// The median in milliseconds of Runs calls of Body, each after Setup (not timed).
inline double Median(int Runs, const std::function<void()>& Setup, const std::function<void()>& Body) {
  std::vector<double> t;
  for (int i = 0; i < Runs; i++) {
    Setup();
    auto start = std::chrono::steady_clock::now();
    Body();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}
