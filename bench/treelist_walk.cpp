// Walks of a tree list's roots inside BeginUpdate, where the display-order cache
// is off and every step asks the node for its place among its siblings: GetNext,
// the tree's GetNextVisible, and GetNextVisible again after roots were made at the
// front (every place a node kept is off by as many), at 10,000, 100,000 and
// 1,000,000 roots. The baseline is the same roots read by index (Items), each
// node's memory read as a step reads it, in the same rounds.
//
// Every size runs in the same interleaved rounds, so that the growth for 10 x the
// roots is taken within a round; a smaller size walks as many trees as make up the
// largest size's tenth, so that its walks do not run in a cache that a walk of the
// larger one cannot. The growth is stated by processor time and wall, and with
// --instructions by callgrind's count of instructions (a second run of the program
// under valgrind), which no load of the machine and no cache changes; the goal,
// at most 13 x, is judged by instructions when they are counted, else by
// processor time. A walk of many roots outgrows the processor's caches, which
// the baseline meets alike: the ratio to it shows what the steps add.
//   treelist_walk [ROUNDS] [--sizes N,N,...] [--instructions]
#include "bench/BenchCallgrind.h"
#include "bench/BenchRounds.h"
#include "platform/Forms.h"
#include "treelist/dxTL.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>


namespace {

enum { ByIndex, Next, NextVisible, AfterFrontRoots, PathCount };
const char* const PathNames[] = {"roots by index (baseline)", "GetNext", "GetNextVisible",
                                 "GetNextVisible, 20 roots made first"};
// Made at the front before the last path's walk and freed after it.
constexpr int FrontRoots = 20;

volatile long Sink;

struct TWalkSize {
  int Rows = 0;
  // Trees of Rows roots, each walked in a timed run.
  std::vector<std::unique_ptr<TdxTreeList>> Trees;
  // Roots each path met in one walk of one tree.
  std::vector<long> Met = std::vector<long>(PathCount);
};

// Reads what a step reads of a node, so that the baseline touches the same memory.
long Touch(TdxTreeListNode* node) { return node->Expanded() + node->Count(); }

void Walk(TWalkSize& size, int path) {
  long met = 0, sum = 0;
  for (auto& tree : size.Trees) {
    TdxTreeList* t = tree.get();
    switch (path) {
      case ByIndex:
        for (Integer i = 0; i < t->Count(); i++, met++) sum += Touch(t->Items(i));
        break;
      case Next:
        for (TdxTreeListNode* n = t->GetFirstNode(); n; n = n->GetNext(), met++) sum += Touch(n);
        break;
      default:
        for (TdxTreeListNode* n = t->GetFirstNode(); n; n = t->GetNextVisible(n), met++) sum += Touch(n);
        break;
    }
  }
  size.Met[size_t(path)] = met / long(size.Trees.size());
  Sink = sum;
}

TStagedPath PathOf(TWalkSize& size, int path) {
  TWalkSize* at = &size;
  TStagedPath staged{nullptr, [at, path] { Walk(*at, path); }, nullptr};
  if (path == AfterFrontRoots) {
    staged.Setup = [at] {
      for (auto& tree : at->Trees)
        for (int f = 0; f < FrontRoots; f++) tree->Insert(tree->GetFirstNode());
    };
    staged.Teardown = [at] {
      for (auto& tree : at->Trees)
        for (int f = 0; f < FrontRoots; f++) tree->GetFirstNode()->Free();
    };
  }
  return staged;
}

std::vector<TWalkSize> MakeSizes(const std::vector<int>& rowsOf) {
  std::vector<TWalkSize> sizes(rowsOf.size());
  for (size_t k = 0; k < sizes.size(); k++) {
    sizes[k].Rows = rowsOf[k];
    for (int t = 0; t < TRounds::TimesFor(rowsOf[k], rowsOf.back()); t++) {
      auto tree = std::make_unique<TdxTreeList>(nullptr);
      tree->BeginUpdate();
      for (int r = 0; r < rowsOf[k]; r++) tree->Add();
      sizes[k].Trees.push_back(std::move(tree));
    }
  }
  return sizes;
}

void FreeSizes(std::vector<TWalkSize>& sizes) {
  for (TWalkSize& size : sizes)
    for (auto& tree : size.Trees) {
      tree->EndUpdate();
      tree.reset();
    }
}

std::string SizesText(const std::vector<int>& rowsOf) {
  std::string text;
  for (int rows : rowsOf) text += (text.empty() ? "" : ",") + std::to_string(rows);
  return text;
}

// Under callgrind (started by CountInstructions): each path of each size once to
// warm up, then once counted apart, in the order of sizes and paths.
void CountUnderCallgrind(const std::vector<int>& rowsOf) {
  std::vector<TWalkSize> sizes = MakeSizes(rowsOf);
  for (size_t k = 0; k < sizes.size(); k++)
    for (int p = 0; p < PathCount; p++) {
      TStagedPath path = PathOf(sizes[k], p);
      for (int counted = 0; counted < 2; counted++) {
        if (path.Setup) path.Setup();
        if (counted) CountedStep(path.Body);
        else path.Body();
        if (path.Teardown) path.Teardown();
      }
    }
  FreeSizes(sizes);
}

// Instructions of one walk of one tree, [size][path]; empty when valgrind did not run.
std::vector<std::vector<double>> CountInstructions(const std::vector<int>& rowsOf) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("treelist_walk." + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::vector<double> steps = CountSteps("--count --sizes " + SizesText(rowsOf), dir.string());
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  std::vector<std::vector<double>> counts;
  if (steps.size() != rowsOf.size() * PathCount) return counts;
  counts.assign(rowsOf.size(), std::vector<double>(PathCount));
  for (size_t k = 0; k < rowsOf.size(); k++)
    for (size_t p = 0; p < PathCount; p++)
      counts[k][p] = steps[k * PathCount + p] / TRounds::TimesFor(rowsOf[k], rowsOf.back());
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  bool instructions = false, count = false;
  std::vector<int> rowsOf = {10000, 100000, 1000000};
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
      rowsOf.clear();
      for (char* p = argv[++i]; *p;) {
        rowsOf.push_back(std::max(1, int(std::strtol(p, &p, 10))));
        if (*p != ',') break;
        p++;
      }
    } else if (!std::strcmp(argv[i], "--instructions")) {
      instructions = true;
    } else if (!std::strcmp(argv[i], "--count")) {
      count = true;
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  InitApplication();
  if (count) {
    CountUnderCallgrind(rowsOf);
    return 0;
  }

  std::vector<TWalkSize> sizes = MakeSizes(rowsOf);
  std::vector<TStagedPath> paths;
  for (TWalkSize& size : sizes)
    for (int p = 0; p < PathCount; p++) paths.push_back(PathOf(size, p));
  TRounds r = RunRounds(paths, rounds);
  for (size_t k = 0; k < sizes.size(); k++)
    for (size_t p = 0; p < PathCount; p++)
      for (auto* each : {&r.Wall, &r.Cpu})
        for (double& seconds : (*each)[k * PathCount + p]) seconds /= double(sizes[k].Trees.size());

  std::printf("treelist_walk: roots walked inside BeginUpdate; %d interleaved rounds, medians (lowest-highest) "
              "of one walk of one tree; ratios to the walk by index of the same roots, taken per round\n",
              rounds);
  std::printf("%-36s %9s %-30s %-24s %s\n", "", "roots", "wall", "wall ratio", "processor time ratio");
  bool ok = true;
  for (size_t k = 0; k < sizes.size(); k++) {
    const size_t base = k * PathCount;
    for (size_t p = 0; p < PathCount; p++) {
      std::printf("%-36s %9d %-30s %-24s %s\n", PathNames[p], sizes[k].Rows, MsText(r.WallOf(base + p)).c_str(),
                  RatioText(r.WallRatio(base + p, base + ByIndex)).c_str(),
                  RatioText(r.CpuRatio(base + p, base + ByIndex)).c_str());
      const long roots = sizes[k].Rows + (p == AfterFrontRoots ? FrontRoots : 0);
      if (sizes[k].Met[p] != roots) {
        std::printf("  the walk met %ld roots of %ld\n", sizes[k].Met[p], roots);
        ok = false;
      }
    }
  }
  FreeSizes(sizes);

  std::vector<std::vector<double>> counts;
  if (instructions) {
    counts = CountInstructions(rowsOf);
    if (counts.empty()) {
      std::printf("instructions: valgrind's callgrind did not run (tools/deps.sh bench installs it)\n");
      ok = false;
    } else {
      std::printf("\ninstructions a root (callgrind, one walk after one to warm up)\n");
      for (size_t k = 0; k < sizes.size(); k++)
        for (size_t p = 0; p < PathCount; p++)
          std::printf("%-36s %9d %8.1f   %5.2f x baseline\n", PathNames[p], sizes[k].Rows,
                      counts[k][p] / sizes[k].Rows, counts[k][p] / counts[k][ByIndex]);
    }
  }
  // Sizes other than tenfold steps are held to the same growth a root.
  std::printf("\ngrowth for 10 x the roots%s, by processor time (wall), taken within each round "
              "(goal: at most 13 x by %s):\n",
              counts.empty() ? "" : " by instructions", counts.empty() ? "processor time" : "instructions");
  for (size_t p = 0; p < PathCount; p++) {
    std::printf("  %-36s", PathNames[p]);
    for (size_t k = 1; k < sizes.size(); k++) {
      const double limit = 13.0 * sizes[k].Rows / sizes[k - 1].Rows / 10;
      const TSpread cpu = r.CpuRatio(k * PathCount + p, (k - 1) * PathCount + p);
      const TSpread wall = r.WallRatio(k * PathCount + p, (k - 1) * PathCount + p);
      std::printf("  %d -> %d:", sizes[k - 1].Rows, sizes[k].Rows);
      if (!counts.empty()) {
        const double grown = counts[k][p] / counts[k - 1][p];
        std::printf(" %5.2f x,", grown);
        ok = ok && grown <= limit;
      } else {
        ok = ok && cpu.Median <= limit;
      }
      std::printf(" %s (%5.2f)", RatioText(cpu).c_str(), wall.Median);
    }
    std::printf("\n");
  }
  std::printf("goal: %s\n", ok ? "kept" : "MISSED");
  return ok ? 0 : 1;
}
