// Loading and freeing a form of N named panels side by side, read from its text, and building and
// freeing a form of N panels each inside the last, for N = 500, 2,000 and 8,000. Four times the
// controls should cost about four times as much, not sixteen. Figures are medians of several rounds
// in the same run: form_load [--runs N] [--sizes A,B,C].
//
// The nested form is built in code as the reader would build it (the form owns every panel, each
// panel's parent is the one before): the reader refuses nesting deeper than 1,000 levels.
#include "bench/BenchMedian.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

String FlatText(int n) {
  std::string text = "object BenchForm: TForm\r\n";
  for (int i = 1; i <= n; i++)
    text += "  object Panel" + std::to_string(i) + ": TPanel\r\n    Left = " + std::to_string(i % 300) +
            "\r\n    Top = " + std::to_string(i % 200) + "\r\n  end\r\n";
  return text + "end\r\n";
}

void LoadFlat(const String& text) { std::unique_ptr<TComponent> form(StringToComponent(text)); }

void BuildDeep(int n) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  TWinControl* parent = form.get();
  for (int i = 1; i <= n; i++) {
    auto* p = new TPanel(form.get());
    p->SetName("Panel" + std::to_string(i));
    p->SetParent(parent);
    parent = p;
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitApplication();
  int runs = 5;
  int counts[3] = {500, 2000, 8000};
  for (int i = 1; i + 1 < argc; i++) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(3, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--sizes")) std::sscanf(argv[i + 1], "%d,%d,%d", &counts[0], &counts[1], &counts[2]);
  }
  double flat[3], deep[3];
  for (int k = 0; k < 3; k++) {
    const String text = FlatText(counts[k]);
    flat[k] = Median(runs, [] {}, [&] { LoadFlat(text); });
    deep[k] = Median(runs, [] {}, [&] { BuildDeep(counts[k]); });
  }
  // Linear growth is 4x per step; quadratic would be 16x.
  const double budget = 1.5 * counts[1] / counts[0];
  bool ok = true;
  auto line = [&](const char* what, const double* t) {
    std::printf("%-44s %5d controls %9.3f ms  (baseline)\n", what, counts[0], t[0]);
    for (int k = 1; k < 3; k++) {
      double ratio = t[k] / t[k - 1];
      bool fits = ratio <= budget;
      ok = ok && fits;
      std::printf("%-44s %5d controls %9.3f ms  %6.2f x the %d  (budget %.0f) %s\n", what, counts[k], t[k], ratio,
                  counts[k - 1], budget, fits ? "ok" : "FAIL");
    }
  };
  line("load and free a form of side-by-side panels", flat);
  line("build and free a form of nested panels", deep);
  return ok ? 0 : 1;
}
