// Times the paint of a full-screen tree list: the whole client, and one row's
// strip only (cells outside the clip are skipped). The baseline is one fill of
// the whole client through the same window DC, measured in the same run.
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "treelist/dxTL.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
// Returns the mean wall time of one step in milliseconds. The steady clock does not jump when the
// system time is set during the run.
double Time(int repeats, const std::function<void()>& step) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; i++) step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats;
}
}  // namespace

int main(int argc, char** argv) {
  int repeats = 50;
  for (int i = 1; i + 1 < argc; i++)
    if (!std::strcmp(argv[i], "--repeats")) repeats = std::atoi(argv[i + 1]);
  InitApplication();
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 1920, 1080);
  auto* tree = new TdxTreeList(form);
  tree->SetBorderStyle(bsNone);
  tree->SetScrollBars(ssNone);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 1920, 1080);
  tree->BeginUpdate();
  tree->SetShowIndicator(true);
  tree->SetShowGrid(true);
  // 40 columns of 47 pixels take 1880 of the 1920 pixels, which leaves 40 for the indicator.
  for (int c = 0; c < 40; c++) {
    TdxTreeListColumn* column = tree->CreateColumn(TdxTreeListColumn::StaticClass(), form);
    column->SetWidth(47);
    column->SetCaption("Column " + std::to_string(c));
  }
  for (int n = 0; n < 200; n++) {
    TdxTreeListNode* node = tree->Add();
    for (int c = 0; c < 40; c++) node->SetStrings(c, "r" + std::to_string(n) + "c" + std::to_string(c));
  }
  tree->EndUpdate();
  form->Show();
  // The paints that Show left pending are worked off here and by UpdateWindow below, so that the
  // first timed step does not pay for them.
  Application->ProcessMessages();
  HWND window = tree->Handle();
  UpdateWindow(window);

  TdxTreeListViewInfo info;
  tree->CalcViewInfo(info);
  std::printf("client %dx%d, %zu columns on screen, %zu rows on screen\n", int(tree->ClientWidth()),
              int(tree->ClientHeight()), info.HeaderCells.size(), info.Rows.size());
  // The strip of the eleventh row, from 10 to 11 row heights below the top of the rows. It is
  // worked out before FreeViewInfo, while info still holds the rectangles.
  TRect strip{0, info.RowsRect.Top + 10 * tree->DefaultRowHeight(), info.ClientRect.Right,
              info.RowsRect.Top + 11 * tree->DefaultRowHeight()};
  TdxTreeList::FreeViewInfo(info);

  double baseline = Time(repeats, [&] {
    HDC dc = GetDC(window);
    TRect all = tree->ClientRect();
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    ReleaseDC(window, dc);
  });
  // InvalidateRect just marks the area; UpdateWindow sends the paint message at once, so the paint
  // itself falls inside the timed step. FALSE asks for no erasing of the background.
  double full = Time(repeats, [&] {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  });
  double row = Time(repeats, [&] {
    InvalidateRect(window, &strip, FALSE);
    UpdateWindow(window);
  });
  std::printf("baseline (one fill of the client): %.3f ms\n", baseline);
  std::printf("full paint: %.3f ms (%.1f x baseline)\n", full, full / baseline);
  std::printf("one row's strip: %.3f ms (%.1f x baseline, %.3f of the full paint)\n", row, row / baseline,
              row / full);
  delete form;
  // Both limits must hold: a full paint under 50 ms and a row in at most a tenth of it. With a
  // full paint of 20 ms, the row may take 2 ms.
  return full < 50 && row <= full / 10 ? 0 : 1;
}
