// Small trees, an editor and a column the tree-list tests share.
#pragma once

#include "platform/Forms.h"
#include "platform/tests/ControlsTestKit.h"
#include "treelist/dxTL.h"

#include <algorithm>
#include <vector>

// A tree list that counts its layout passes.
class TCountingTreeList : public TdxTreeList {
public:
  explicit TCountingTreeList(TComponent* owner = nullptr) : TdxTreeList(owner) {}
  void CalcMetrics() override {
    Layouts++;
    TdxTreeList::CalcMetrics();
  }
  void NodeChanged(TdxTreeListNode* node, bool relayout) override {
    if (!IsUpdateLocked() && !IsDestroying()) Changes.push_back(node);
    TdxTreeList::NodeChanged(node, relayout);
  }
  Integer Layouts = 0;
  std::vector<TdxTreeListNode*> Changes;
};

// A tree list that keeps its selection in a list, as a grid keeps its own.
class TSelectingTreeList : public TdxTreeList {
public:
  explicit TSelectingTreeList(TComponent* owner) : TdxTreeList(owner) {}
  std::vector<TdxTreeListNode*> Sel;
  Integer GetSelectedCount() override { return static_cast<Integer>(Sel.size()); }
  TdxTreeListNode* GetSelectedItem(Integer i) override { return Sel[static_cast<size_t>(i)]; }
  bool IsNodeSelected(TdxTreeListNode* n) override { return std::find(Sel.begin(), Sel.end(), n) != Sel.end(); }
  void SetNodeSelected(TdxTreeListNode* n, bool value) override {
    if (value == IsNodeSelected(n)) return;
    if (value) Sel.push_back(n);
    else Sel.erase(std::find(Sel.begin(), Sel.end(), n));
    DoSelectedCountChange();
  }
  void ClearSelection() override {
    if (Sel.empty()) return;
    Sel.clear();
    DoSelectedCountChange();
  }
};

// Roots R0, R1; R0's children A and B; B's child C; only R0 expanded.
struct TSmallTree {
  explicit TSmallTree(TCustomdxTreeList* tree) : Tree(tree) {
    R0 = tree->Add();
    R1 = tree->Add();
    A = R0->AddChild();
    B = R0->AddChild();
    C = B->AddChild();
    R0->SetExpanded(true);
  }
  TCustomdxTreeList* Tree;
  TdxTreeListNode *R0, *R1, *A, *B, *C;
};

// An editor with a border style of its own and a text the test sets.
class TKitEdit : public TdxInplaceEdit {
  DECLARE_CLASS(TKitEdit, TdxInplaceEdit)
  explicit TKitEdit(TComponent* owner) : TdxInplaceEdit(owner) {}
  Integer GetEditStyle() override { return Style; }
  void SetEditStyle(Integer style) override { Style = style; }
  void LoadFromContainer() override {
    TdxInplaceEdit::LoadFromContainer();
    Loads++;
  }
  Integer Style = dxebsNone;
  Integer Loads = 0;
};

// A column edited by TKitEdit.
class TKitColumn : public TdxTreeListColumn {
  DECLARE_CLASS(TKitColumn, TdxTreeListColumn)
  explicit TKitColumn(TComponent* owner) : TdxTreeListColumn(owner) {}
  TClass GetEditorClass() override { return TKitEdit::StaticClass(); }
};

// The fixed-metrics face, so that figures do not depend on the installed fonts:
// every character 7 pixels wide, a line as high as the font's pixel height.
void UseTestFont(TFont* font, Integer pixelHeight = 13);

// The pixels of a window's client (or of the screen for nullptr).
std::vector<COLORREF> Grab(HWND window, TRect r);
// Fills a window's client with vertical stripes so that nothing passes by chance.
void StripeWindow(HWND window, TRect r);

// A tree list on a borderless form, its client exactly its bounds, all of its
// fonts test fonts 13 pixels high: the fixture of the layout tests.
class TreeListLayoutTest : public ControlsTest {
protected:
  void SetUp() override;
  // Places the tree with a client of w x h and lays it out again.
  void Resize(Integer w, Integer h);
  // Adds a column of the given width (and minimum width) to visible band 0.
  TdxTreeListColumn* AddColumn(Integer width, Integer minWidth = 20);
  TForm* Form = nullptr;
  TdxTreeList* Tree = nullptr;
};
