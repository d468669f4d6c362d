#include "treelist/tests/TreeListTestKit.h"

IMPLEMENT_CLASS(TKitEdit, p) {}
IMPLEMENT_CLASS(TKitColumn, p) {}

void UseTestFont(TFont* font, Integer pixelHeight) {
  font->SetName("Liberation Mono");
  font->SetHeight(-pixelHeight);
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
