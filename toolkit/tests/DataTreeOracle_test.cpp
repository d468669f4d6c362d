// The data-aware tree over the Oracle dataset of the bundled client, set up as
// the main window sets up its repository tree.
#include "toolkit/DcDbTree.h"

#include <gtest/gtest.h>

#include "oracle/tests/OracleTestEnv.h"
#include "platform/Dialogs.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace oratest;
using namespace cctest;

namespace {

// Each test gets a fresh table, an open dataset on it and a shown form with the tree. The tests
// change the data through the tree and check it in the tree and in the table.
class DataTreeOracleTest : public TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    InitApplication();
    RegisterDcDbTreeClasses();
    S->ExecSQL(
        "create table TREE (RECORDID number(10), PARENTID number(10), DESCRIPTION varchar2(50), IMGINDEX number(4))",
        false);
    // Parent -1 marks the top level: Sales holds Daily and Weekly, Daily holds Detail, and Stock
    // has no children.
    for (const char* row : {"1, -1, 'Sales', 0", "2, -1, 'Stock', 1", "3, 1, 'Daily', 2", "4, 1, 'Weekly', 2",
                            "5, 3, 'Detail', 0"})
      S->ExecSQL(String("insert into TREE values (") + row + ")", false);
    S->Commit();
    DS->SQL()->SetText("Select a.*, a.rowid \nfrom TREE a");
    DS->LockingMode = lmCheckImmediate;
    DS->SetReadBuffer(25);
    DS->Open();
    source = new TDataSource(nullptr);
    source->SetDataSet(DS.get());
    f = new TForm(nullptr);
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 260, 240);
    tv = new TDCDBTreeView(f);
    tv->SetParent(f);
    tv->SetBounds(10, 10, 220, 200);
    // Must equal the PARENTID of the top rows, or Sales and Stock would not come up as roots.
    tv->SetRoot(-1);
    tv->SetDisplayField("DESCRIPTION");
    tv->SetRootIndexField("PARENTID");
    tv->SetObjectIndexField("RECORDID");
    tv->SetReadOnly(true);
    tv->SetOptions({toTrackInsert, toConfirmDelete, toCheckChild});
    tv->SetDatasource(source);
    f->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    // The form owns the tree, so both go before the data source the tree is attached to, and that
    // goes before the dataset.
    delete f;
    delete source;
    TDataSetFixture::TearDown();
  }
  // Finds loaded nodes only, so a parent has to be expanded before its children can be looked up;
  // nullptr when no text matches.
  TTreeNode* node(const String& text) {
    for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
  // Lists the nodes in tree order, collapsed branches included, with two spaces per level. A node
  // without text stands for children not loaded yet.
  std::vector<String> texts() {
    std::vector<String> r;
    for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext())
      r.push_back(String(size_t(n->Level()) * 2, ' ') + (n->Text().empty() ? String("<placeholder>") : n->Text()));
    return r;
  }
  // The table's rows as "id:parent:text", by id, read with a query of their own.
  String table() {
    TOracleQuery q(nullptr);
    q.SetSession(S.get());
    q.SQL()->SetText("select RECORDID, PARENTID, DESCRIPTION from TREE order by RECORDID");
    q.Execute();
    String r;
    for (; !q.Eof(); q.Next())
      r += (r.empty() ? "" : " ") + q.FieldAsString(0) + ":" + q.FieldAsString(1) + ":" + q.FieldAsString(2);
    return r;
  }
  // The source takes its keys as integers, so the key pointer is cast. An id without a key gets
  // one here.
  NativeInt keyOf(Integer id) { return reinterpret_cast<NativeInt>(tv->DataSetSource()->FindOrCreateKey(id)); }
  TDataSource* source = nullptr;
  TForm* f = nullptr;
  TDCDBTreeView* tv = nullptr;
};

}  // namespace

TEST_F(DataTreeOracleTest, TheRepositoryTreeShowsAndEditsTheTable) {
  EXPECT_EQ(texts(), (std::vector<String>{"Sales", "  <placeholder>", "Stock"}));
  node("Sales")->Expand(false);
  EXPECT_EQ(texts(), (std::vector<String>{"Sales", "  Daily", "    <placeholder>", "  Weekly", "Stock"}));
  // Loading the children filters the dataset on their parent for a while; the filter has to be
  // gone again afterwards.
  EXPECT_EQ(DS->Filter(), "");
  EXPECT_FALSE(DS->Filtered());

  TDCDataSetSource* src = tv->DataSetSource();
  src->SetNextObjectIndex(7);
  tv->Nodes()->AddChild(node("Sales"), "New");
  // The row is stored at once, but its node appears only when the queued messages are handled.
  Application->ProcessMessages();
  EXPECT_NE(node("New"), nullptr);
  src->RenameNode(keyOf(4), "Weekly2");
  EXPECT_NE(node("Weekly2"), nullptr);
  // Only Daily's PARENTID changes, from 1 to 2; Detail still points to 3 and so moves along with
  // it.
  src->MoveNode(keyOf(3), keyOf(2), naAddChild);
  EXPECT_EQ(node("Daily")->Parent(), node("Stock"));
  S->Commit();
  EXPECT_EQ(table(), "1:-1:Sales 2:-1:Stock 3:2:Daily 4:1:Weekly2 5:3:Detail 7:1:New");

  SetMessageBoxHook([](TMessageBoxRequest&) { return mrYes; });
  tv->Nodes()->Delete(node("Stock"));
  S->Commit();
  // Stock takes its subtree with it: Daily (3), moved there above, and Detail (5) below that.
  EXPECT_EQ(table(), "1:-1:Sales 4:1:Weekly2 7:1:New");
  EXPECT_EQ(node("Stock"), nullptr);
  EXPECT_EQ(node("Daily"), nullptr);

  // a refresh executes the query again: the record numbers start afresh
  DS->Refresh();
  Application->ProcessMessages();
  // The key is looked up by RECORDID, so the rename must still reach row 7 after the renumbering.
  src->RenameNode(keyOf(7), "Newer");
  S->Commit();
  EXPECT_EQ(table(), "1:-1:Sales 4:1:Weekly2 7:1:Newer");
}

// Root nodes with buttons only where rows have children, images from Images and
// the selection (VELTRANE_PNG_DIR=dir saves it as data-tree.png).
TEST_F(DataTreeOracleTest, TheTreeIsDrawnWithItsImagesAndSelection) {
  tv->SetImageIndexField("IMGINDEX");
  tv->SetSourceImages(colourImages(f, {clRed, clGreen, clBlue}));
  Application->ProcessMessages();
  node("Sales")->Expand(false);
  // Without the focus the selection would not be drawn in the highlight colour checked below.
  tv->SetFocus();
  tv->SetSelected(node("Weekly"));
  savePng(f, "data-tree.png");
  EXPECT_EQ(tv->Images(), tv->SourceImages());
  EXPECT_EQ(node("Stock")->ImageIndex(), 1);
  EXPECT_EQ(node("Weekly")->ImageIndex(), 2);
  // Daily was never expanded, yet it must already count as a parent because of Detail.
  EXPECT_TRUE(node("Daily")->HasChildren());
  EXPECT_FALSE(node("Weekly")->HasChildren());
  EXPECT_FALSE(node("Stock")->HasChildren());
  TRect w = node("Weekly")->DisplayRect(true);
  // Samples near the middle of a 16 pixel image left of the text; Weekly's IMGINDEX 2 picks the
  // third colour, blue.
  EXPECT_EQ(pixel(tv, w.Left - 16 + 7, (w.Top + w.Bottom) / 2), RGB(0, 0, 255));  // its image
  EXPECT_EQ(pixel(tv, w.Right - 3, w.Top + 1), sys(clHighlight));
  // Selecting Weekly has also moved the dataset to its record.
  EXPECT_EQ(DS->FieldByName("RECORDID")->AsInteger(), 4);
}
