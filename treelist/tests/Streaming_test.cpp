/*
 * Checks that a tree list described as form text keeps its bands, columns and sorting when it is
 * read and written again. Text goes through StringToComponent into a form, the tree is looked up
 * there by name and queried, and ComponentToString turns the form back into text for comparison.
 * TTreeForm supplies the root object, and LoadGrid wraps a few property lines into a whole form
 * for the smaller cases. The form owns what is read into it, so a tree pointer is good only while
 * its form lives.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form that stores every component without a parent of its own.
class TTreeForm : public TComponent {
  DECLARE_CLASS(TTreeForm, TComponent)
  explicit TTreeForm(TComponent* owner) : TComponent(owner) {}
  // Hands the writer the objects to nest directly under the form. The columns belong to the form
  // as well, but their parent is the tree, so they are passed over here; reporting them would
  // write them a second time beside the tree.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override {
    for (Integer i = 0; i < ComponentCount(); i++)
      if (!Components(i)->GetParentComponent()) proc(Components(i));
  }
};

}  // namespace

IMPLEMENT_CLASS(TTreeForm, p) {}

namespace {

// Two bands, the first fixed left; three columns, one of them read-only
// with a colour and font of its own, one in the second header row; two columns sorted, the later one first.
const String TreeFormText = AdjustLineBreaks(R"(object TreeForm: TTreeForm
  object Grid1: TdxTreeList
    Left = 0
    Top = 0
    Width = 250
    Height = 150
    ParentColor = False
    TabStop = True
    Bands = <
      item
        Caption = 'Left'
        Fixed = bfLeft
      end
      item
        Caption = 'Right'
        Width = 120
      end>
    DefaultLayout = False
    HeaderPanelRowCount = 2
    OptionsEx = 4206654
    ShowBands = True
    object Grid1Column1: TdxTreeListColumn
      Caption = 'Name'
      Sorted = csDown
      Width = 80
      SortedOrder = 1
    end
    object Grid1Column2: TdxTreeListColumn
      Color = clInfoBk
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ReadOnly = True
      BandIndex = 1
    end
    object Grid1Column3: TdxTreeListColumn
      Alignment = taLeftJustify
      Sorted = csUp
      BandIndex = 1
      RowIndex = 1
      SortedOrder = 0
      StoredRowIndex = 1
    end
  end
end
)");

TEST(TreeListStreaming, LoadsColumnsAndBandsAndWritesBackTheSameText) {
  std::unique_ptr<TTreeForm> form(new TTreeForm(nullptr));
  StringToComponent(TreeFormText, form.get());
  auto* tree = dynamic_cast<TdxTreeList*>(form->FindComponent("Grid1"));
  ASSERT_NE(tree, nullptr);
  // The counts are asserted, not merely expected, because the indexed reads below need three
  // columns and two bands.
  ASSERT_EQ(tree->ColumnCount(), 3);
  ASSERT_EQ(tree->Bands()->Count(), 2);
  EXPECT_FALSE(tree->IsLoading());
  EXPECT_FALSE(tree->DefaultLayout());
  EXPECT_EQ(tree->HeaderPanelRowCount(), 2);
  EXPECT_EQ(tree->Bands()->Items(0)->Fixed(), bfLeft);
  EXPECT_EQ(tree->Bands()->Items(1)->Width(), 120);

  TdxTreeListColumn* name = tree->Columns(0);
  TdxTreeListColumn* flag = tree->Columns(1);
  TdxTreeListColumn* size = tree->Columns(2);
  EXPECT_EQ(name->Name(), "Grid1Column1");
  // The column stands inside the tree's object in the text, yet its owner is the form.
  EXPECT_EQ(name->Owner(), form.get());
  EXPECT_EQ(name->TreeList(), tree);
  EXPECT_EQ(name->Caption(), "Name");
  EXPECT_EQ(name->Width(), 80);
  EXPECT_TRUE(flag->ReadOnly());
  EXPECT_EQ(flag->Color(), clInfoBk);
  EXPECT_TRUE(flag->FontAssigned());
  EXPECT_EQ(flag->Font()->Style(), TFontStyles{fsBold});
  EXPECT_FALSE(name->FontAssigned());
  // A column without a stored colour answers the colour of its tree.
  EXPECT_EQ(name->Color(), tree->Color());
  // Column2 has no Width in the text, so it answers 100 while its cpWidth bit stays clear. The
  // closing comparison relies on this: the width must not appear in the written text.
  EXPECT_EQ(flag->Width(), 100);
  EXPECT_EQ(flag->AssignedValues() & TdxTreeListColumn::cpWidth, 0);
  EXPECT_EQ(size->BandIndex(), 1);
  EXPECT_EQ(size->RowIndex(), 1);
  // Column3 is alone in the second row of band 1, so its place within that row is 0.
  EXPECT_EQ(size->ColIndex(), 0);
  EXPECT_NE(size->AssignedValues() & TdxTreeListColumn::cpAlignment, 0);
  // The sorted columns come back in their stored order.
  ASSERT_EQ(tree->SortedColumnCount(), 2);
  // SortedOrder decides here, not the order of reading: Column3 stores 0 and Column1 stores 1,
  // although Column1 is read first.
  EXPECT_EQ(tree->SortedColumns(0), size);
  EXPECT_EQ(tree->SortedColumns(1), name);
  EXPECT_EQ(tree->GetRowColumnCount(1, 0), 1);
  EXPECT_EQ(tree->GetRowColumnCount(1, 1), 1);

  // Comparing the whole text also catches a default that is written needlessly or a stored value
  // that gets lost.
  EXPECT_EQ(ComponentToString(form.get()), TreeFormText);
}

TEST(TreeListStreaming, AFreshControlWritesOnlyItsBand) {
  std::unique_ptr<TTreeForm> form(new TTreeForm(nullptr));
  form->SetName("TreeForm");
  (new TdxTreeList(form.get()))->SetName("Grid1");
  // Only the names were set, so this text shows what is written in any case, such as the size of
  // 250 by 150, and that a new tree already has one band with nothing of its own to store.
  EXPECT_EQ(ComponentToString(form.get()), AdjustLineBreaks(R"(object TreeForm: TTreeForm
  object Grid1: TdxTreeList
    Left = 0
    Top = 0
    Width = 250
    Height = 150
    ParentColor = False
    TabStop = True
    Bands = <
      item
      end>
  end
end
)"));
}

// Reads a form holding the tree Grid1 with one band, the given lines inside
// the tree's object, and answers the tree.
TdxTreeList* LoadGrid(TTreeForm* form, const String& inside) {
  // The text in inside must end with a line break, because the closing "end" of the tree follows
  // it directly. The result is null when Grid1 is missing or of another class, so callers assert
  // it before use.
  StringToComponent(AdjustLineBreaks("object TreeForm: TTreeForm\n  object Grid1: TdxTreeList\n    Bands = <\n"
                                     "      item\n      end>\n" +
                                     inside + "  end\nend\n"),
                    form);
  return dynamic_cast<TdxTreeList*>(form->FindComponent("Grid1"));
}

TEST(TreeListStreaming, AStoredRowBeyondTheHeaderRowsSurvivesLoading) {
  std::unique_ptr<TTreeForm> form(new TTreeForm(nullptr));
  TdxTreeList* tree = LoadGrid(form.get(), R"(    object Grid1Column1: TdxTreeListColumn
      RowIndex = 2
      StoredRowIndex = 2
    end
)");
  ASSERT_NE(tree, nullptr);
  TdxTreeListColumn* c = tree->Columns(0);
  // The text sets no HeaderPanelRowCount, so row 2 does not exist and the column is shown in row
  // 0. The stored 2 is kept apart from that and is not lowered with it.
  EXPECT_EQ(c->RowIndex(), 0);
  EXPECT_EQ(c->StoredRowIndex(), 2);
}

TEST(TreeListStreaming, RowHeightScrollBarsAndHeaderGlyphsRoundTrip) {
  std::unique_ptr<TTreeForm> form(new TTreeForm(nullptr));
  TdxTreeList* tree = LoadGrid(form.get(), R"(    DefaultRowHeight = 30
    ScrollBars = ssVertical
    object Grid1Column1: TdxTreeListColumn
    end
)");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->DefaultRowHeight(), 30);
  EXPECT_EQ(tree->ScrollBars(), ssVertical);
  TBitmap glyph;
  glyph.SetSize(4, 3);
  // One coloured pixel at (2, 1) in a 4 by 3 picture would land elsewhere if width and height or
  // the two coordinates were swapped on the way.
  glyph.Canvas()->SetPixels(2, 1, clRed);
  tree->Columns(0)->SetHeaderGlyph(&glyph);

  String text = ComponentToString(form.get());
  EXPECT_NE(text.find("HeaderGlyph.Data"), String::npos);
  std::unique_ptr<TTreeForm> again(new TTreeForm(nullptr));
  StringToComponent(text, again.get());
  auto* copy = dynamic_cast<TdxTreeList*>(again->FindComponent("Grid1"));
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->Columns(0)->HasHeaderGlyph());
  TBitmap* read = copy->Columns(0)->HeaderGlyph();
  EXPECT_EQ(read->Width(), 4);
  EXPECT_EQ(read->Height(), 3);
  EXPECT_EQ(read->Canvas()->Pixels(2, 1), clRed);
  EXPECT_EQ(copy->DefaultRowHeight(), 30);
  // Writing the copy once more must give the same text, which also covers the scroll bars, not
  // queried on the copy itself.
  EXPECT_EQ(ComponentToString(again.get()), text);
}

}  // namespace
