// The source-bound tree views at the repository's sizes and beyond:
//   1. a source of 20,000 items, 200 of them expanded with 50 children each,
//      refreshed with its expansion kept, against putting the same 20,000 nodes
//      into a plain tree view;
//   2. a data-aware tree over 20,000 in-memory rows expanding a node of 2,000
//      children (one filter), against one pass over the 20,000 rows;
//   3. 100,000 key look-ups of the data source on 20,000 keys against 2,000 keys.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/Forms.h"
#include "platform/tests/TestDataSet.h"
#include "toolkit/DcDbTree.h"

namespace {

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// 200 parents (keys 1..200) with 50 children each, then leaves up to 20,000 items.
class TBenchSource : public TComponentSource {
public:
  explicit TBenchSource(TComponent* owner) : TComponentSource(owner) {}
  static constexpr NativeInt Parents = 200, Children = 50, Items = 20000;
  // 20,000 - 200 - 200 * 50 = 9,800 leaves, which with the 200 parents makes 10,000 roots, keys 1
  // to 10,000.
  static constexpr NativeInt Leaves = Items - Parents - Parents * Children;
  // Parent 0 asks for the roots. Child keys start at 100000 + parent * 100, so parent 1 has 100100
  // to 100149 and parent 200 has 120000 to 120049. They stay unique while Children is at most 100
  // and the root keys stay below 100100. For a leaf or a child the callback is not called.
  void EnumChildren(NativeInt parent, const TNodeRecProc& cb) override {
    if (parent == 0) {
      for (NativeInt k = 1; k <= Parents + Leaves; k++) emit(k, cb);
    } else if (parent <= Parents) {
      for (NativeInt c = 0; c < Children; c++) emit(100000 + parent * 100 + c, cb);
    }
  }
  // Must accept the same keys for which EnumChildren yields children, 1 to 200.
  bool HasChildren(NativeInt key) override { return key > 0 && key <= Parents; }
  bool CanPerform(NativeInt, Integer op) override { return op == tpRebuild; }

private:
  void emit(NativeInt key, const TNodeRecProc& cb) {
    TNodeRec r = MakeNodeRec(key, -1, this, "Item " + IntToStr(Integer(key)));
    cb(r);
  }
};

class TCountingDataSet : public TTestDataSet {
public:
  using TTestDataSet::TTestDataSet;
  int filters = 0;

protected:
  // Counts the filter texts that are not empty; clearing the filter is passed on but not counted.
  void SetFilterText(const String& value) override {
    if (!value.empty()) filters++;
    TTestDataSet::SetFilterText(value);
  }
};

}  // namespace

int main() {
  InitApplication();
  RegisterDcDbTreeClasses();
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 400, 600);
  form->Show();

  // 1. refresh
  double baseline = Seconds([&] {
    auto* plain = new TTreeView(form);
    plain->SetParent(form);
    plain->Items()->BeginUpdate();
    for (int p = 0; p < TBenchSource::Parents + TBenchSource::Leaves; p++) {
      TTreeNode* n = plain->Items()->Add(nullptr, "Item");
      if (p < TBenchSource::Parents)
        for (int c = 0; c < TBenchSource::Children; c++) plain->Items()->AddChild(n, "Child");
    }
    plain->Items()->EndUpdate();
    // The deletion is timed too, so the baseline covers the whole life of the plain tree.
    delete plain;
  });
  auto* src = new TBenchSource(form);
  auto* tv = new TDCTreeView(form);
  tv->SetParent(form);
  tv->SetBounds(0, 0, 400, 600);
  tv->SetSource(src);
  // The loop follows root siblings, so the children that Expand brings in are not visited.
  for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNextSibling())
    if (n->HasChildren()) n->Expand(false);
  int before = tv->Items()->Count();
  double refresh = Seconds([&] { tv->Refresh(); });
  int expanded = 0;
  for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNextSibling()) expanded += n->Expanded();
  std::printf("refresh of %d nodes, %d expanded: %.3f s (plain tree of the same nodes %.3f s, ratio %.2f)\n",
              tv->Items()->Count(), expanded, refresh, baseline, refresh / baseline);
  // Expansion counts as kept when the node total is unchanged and all 200 parents are still open.
  // A loss is printed, but the exit code stays 0.
  if (before != tv->Items()->Count() || expanded != TBenchSource::Parents)
    std::printf("  expansion NOT kept (%d nodes before)\n", before);
  delete tv;

  // 2. expanding 2,000 children of 20,000 rows
  auto* ds = new TCountingDataSet(nullptr);
  ds->AddFieldDef("RecordID", ftInteger);
  ds->AddFieldDef("ParentId", ftInteger);
  ds->AddFieldDef("DESCRIPTION", ftString, 40);
  ds->AddRow({1, -1, "Big"});
  // Rows 2 to 2001 are the 2,000 children of row 1. Rows 2002 to 20000 have parent -1 like row 1,
  // which makes 18,000 roots.
  for (int i = 2; i <= 20000; i++) ds->AddRow({i, i <= 2001 ? 1 : -1, "Row " + IntToStr(i)});
  ds->Open();
  // Timed before a data source is attached to the dataset, so no bound control follows the cursor
  // during the pass.
  double scan = Seconds([&] {
    for (ds->First(); !ds->Eof(); ds->Next()) {
    }
  });
  auto* dsrc = new TDataSource(nullptr);
  dsrc->SetDataSet(ds);
  auto* dbt = new TDCDBTreeView(form);
  dbt->SetParent(form);
  dbt->SetBounds(0, 0, 400, 600);
  dbt->SetDisplayField("DESCRIPTION");
  dbt->SetRootIndexField("ParentId");
  dbt->SetObjectIndexField("RecordID");
  dbt->SetDatasource(dsrc);
  Application->ProcessMessages();
  TTreeNode* big = dbt->Items()->GetFirstNode();
  // Loading the roots may already have set filters; the reset leaves the count to the expansion
  // alone.
  ds->filters = 0;
  double load = Seconds([&] { big->Expand(false); });
  std::printf("expanding 2000 children of 20000 rows: %.3f s, %d filter(s) (one pass over the rows %.3f s, ratio %.2f)\n",
              load, ds->filters, scan, load / scan);

  // 3. key look-ups
  TDCDataSetSource* source = dbt->DataSetSource();
  auto lookups = [&](int keys) {
    // Adds those ids from 1 to keys that the source does not hold yet, so the timed look-ups find
    // existing keys and do not measure creation.
    for (int id = 1; id <= keys; id++)
      if (!source->Keys()->Find(id)) {
        auto* k = new TBookRec();
        k->Id = id;
        source->Keys()->Insert(k);
      }
    double best = 1e9;  // the best of five runs: the machine is shared
    for (int run = 0; run < 5; run++)
      best = std::min(best, Seconds([&] {
                        // 7919 shares no factor with 2,000 or 20,000, so the stride reaches each
                        // key equally often: 50 times with 2,000 keys, 5 times with 20,000. With
                        // 2,000 keys, i = 1 gives key 1920.
                        for (int i = 0; i < 100000; i++) source->FindOrCreateKey(1 + (i * 7919) % keys);
                      }));
    return best;
  };
  // The lambda adds keys and removes none, so the smaller set has to be timed first.
  double small = lookups(2000);
  double large = lookups(20000);
  std::printf("100000 key look-ups: %.4f s on 2000 keys, %.4f s on 20000 keys (ratio %.2f)\n", small, large,
              large / small);
  // Users go before what they use: the view, then its data source, then the dataset.
  delete dbt;
  delete dsrc;
  delete ds;
  delete form;
  return 0;
}
