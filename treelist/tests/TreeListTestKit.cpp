/*
 * Sets up the controls that the tree-list tests measure and reads or paints window pixels for
 * them. The fixture builds a form and a tree with fixed-metrics fonts, then sizes it, and each
 * resize lays the tree out again.
 */
#include "treelist/tests/TreeListTestKit.h"

#include "platform/WinApi.h"

IMPLEMENT_CLASS(TKitEdit, p) {}
IMPLEMENT_CLASS(TKitColumn, p) {}

void UseTestFont(TFont* font, Integer pixelHeight) {
  // The negative height asks for characters of that height rather than a cell that also holds
  // internal leading.
  font->SetHandle(CreateFont(-pixelHeight, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FixedMetricsFontName));
}

void TreeListLayoutTest::SetUp() {
  ControlsTest::SetUp();
  Form = form(600, 400);
  Tree = new TdxTreeList(Form);
  Tree->SetBorderStyle(bsNone);
  Tree->SetScrollBars(ssNone);
  Tree->SetParent(Form);
  for (TFont* f : {Tree->Font(), Tree->BandFont(), Tree->HeaderFont(), Tree->PreviewFont()}) UseTestFont(f);
  Resize(400, 200);
}

void TreeListLayoutTest::Resize(Integer w, Integer h) {
  Tree->SetBounds(0, 0, w, h);
  Tree->RefreshLayout();
}

TdxTreeListColumn* TreeListLayoutTest::AddColumn(Integer width, Integer minWidth) {
  TdxTreeListColumn* c = Tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
  c->SetMinWidth(minWidth);
  c->SetWidth(width);
  return c;
}

std::vector<COLORREF> Grab(HWND window, TRect r) {
  HDC dc = GetDC(window);
  std::vector<COLORREF> p;
  for (int y = r.Top; y < r.Bottom; y++)
    for (int x = r.Left; x < r.Right; x++) p.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return p;
}

void StripeWindow(HWND window, TRect r) {
  HDC dc = GetDC(window);
  for (int x = r.Left; x < r.Right; x++) {
    // FillRect leaves out the right and bottom edges, so this fills exactly one pixel column.
    TRect s{x, r.Top, x + 1, r.Bottom};
    HBRUSH b = CreateSolidBrush(x % 2 ? RGB(0, 200, 0) : RGB(200, 200, 255));
    FillRect(dc, &s, b);
    DeleteObject(b);
  }
  ReleaseDC(window, dc);
}
