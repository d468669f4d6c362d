/*
 * Checks a database grid against a small in-memory dataset: option translation, column creation
 * and naming, field binding, summaries, grouping, and loading from and writing to form text. The
 * fixture builds a form, a grid, a closed dataset of two rows and a data source, but does not join
 * the source to the grid. Tests that need data open the dataset and set the data source
 * themselves, in either order, because binding before and after opening are both covered. Value
 * types and summary formatting need no window and run as plain tests. Option sets are compared as
 * whole numbers, so an unexpected bit fails too.
 */
#include <gtest/gtest.h>

#include "dbgrid/dxDBGrid.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "platform/WinApi.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

#include <cmath>
#include <memory>

namespace {

// A grid that writes down what its data link tells it.
class TLogGrid : public TdxDBGrid {
public:
  explicit TLogGrid(TComponent* owner) : TdxDBGrid(owner) {}
  // Does not call the inherited method, so a scroll reported by the link is only recorded.
  void DataLinkScrolled(Integer distance) override { Scrolled.push_back(distance); }
  std::vector<Integer> Scrolled;
};

class DBGridTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 200);
    Form->SetName("Form1");
    Grid = new TLogGrid(Form);
    Grid->SetName("Grid1");
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 400, 200);
    // The test owns the dataset through DS, not the form, so its lifetime is settled in TearDown.
    DS = std::make_unique<TTestDataSet>();
    DS->SetName("People");
    DS->AddFieldDef("ID", ftInteger);
    DS->AddFieldDef("NAME", ftString, 20);
    DS->AddFieldDef("NOTE", ftString, 40);
    DS->AddRow({1, "SMITH", "first"});
    DS->AddRow({2, "JONES", "second"});
    Source = new TDataSource(Form);
    Source->SetDataSet(DS.get());
  }
  // The dataset goes last: Source and columns bound to its fields may still point at it while the
  // base class tears down.
  void TearDown() override {
    ControlsTest::TearDown();
    DS.reset();
  }
  // Joins the field names in column order, such as ID,NAME, so that one comparison checks count,
  // order and binding names together. DataSetFields does the same for the dataset, which lets a
  // test compare both orders.
  String ColumnFields() {
    String s;
    for (Integer i = 0; i < Grid->ColumnCount(); i++) s += (i ? "," : "") + Grid->DBColumns(i)->FieldName();
    return s;
  }
  String DataSetFields() {
    String s;
    for (Integer i = 0; i < DS->FieldCount(); i++) s += (i ? "," : "") + DS->Fields()->Fields(i)->FieldName();
    return s;
  }
  TForm* Form = nullptr;
  TLogGrid* Grid = nullptr;
  std::unique_ptr<TTestDataSet> DS;
  TDataSource* Source = nullptr;
};

UInt64 Bits(TdxDBGridOptions o) { return o.ToInt(); }
UInt64 Bits(TdxDBGridOptionsEx o) { return o.ToInt(); }
// The cast reaches the tree list's own Options, a plain word, which the grid hides behind a set of
// the same name. Dword does this for OptionsEx.
Word Word_(TCustomdxDBGrid* g) { return static_cast<TCustomdxTreeList*>(g)->Options(); }
Cardinal Dword(TCustomdxDBGrid* g) { return static_cast<TCustomdxTreeList*>(g)->OptionsEx(); }

// The fixed-metrics face, characters half as wide as the pixel height.
void UseFixed(TFont* font, Integer pixelHeight) {
  // A negative height asks for the height of the characters without the leading, so 12 here gives
  // characters 6 pixels wide.
  font->SetName(FixedMetricsFontName);
  font->SetHeight(-pixelHeight);
}

}  // namespace

TEST_F(DBGridTest, ANewGridAndColumnHaveTheirDefaults) {
  EXPECT_EQ(Bits(Grid->Options()), 0x3B97u);
  // The tree list's word below is 0x14B6: the set's bit 0x200000 does not appear in it.
  EXPECT_EQ(Bits(Grid->OptionsEx()), 0x2014B6u);
  EXPECT_EQ(Word_(Grid), 0x97);
  EXPECT_EQ(Dword(Grid), 0x14B6u);
  EXPECT_EQ(Grid->SummarySeparator(), ", ");
  EXPECT_EQ(Grid->PartialLoadBufferCount(), 100);
  EXPECT_TRUE(Grid->UseBookmarks());
  EXPECT_EQ(Grid->GroupPanelColor(), clBtnShadow);
  EXPECT_EQ(Grid->GroupPanelFontColor(), clBtnFace);
  EXPECT_EQ(Grid->GrIndicatorWidth(), 12);
  EXPECT_FALSE(Grid->DefaultFields());
  EXPECT_TRUE(Grid->ShowGrid());
  EXPECT_FALSE(Grid->HideSelection());
  EXPECT_EQ(Grid->BorderStyle(), bsSingle);
  EXPECT_EQ(Grid->CustomizingRowCount(), 11);
  EXPECT_EQ(Grid->FixedBandLineWidth(), 2);
  EXPECT_EQ(Grid->IndentDesc(), 20);
  EXPECT_EQ(Grid->PreviewLines(), 2);
  EXPECT_EQ(Grid->WaitForExpandNodeTime(), 500);
  // A width of 5 is not taken and leaves 12 in place, while 20 is accepted as given.
  Grid->SetGrIndicatorWidth(5);
  EXPECT_EQ(Grid->GrIndicatorWidth(), 12);
  Grid->SetGrIndicatorWidth(20);
  EXPECT_EQ(Grid->GrIndicatorWidth(), 20);
  // A negative length ends up as 0 rather than being stored.
  Grid->SetPreviewMaxLength(-5);
  EXPECT_EQ(Grid->PreviewMaxLength(), 0);
  // The grid is in the list of live grids as soon as it is constructed, before it has data.
  EXPECT_NE(std::find(TCustomdxDBGrid::LiveGrids().begin(), TCustomdxDBGrid::LiveGrids().end(), Grid),
            TCustomdxDBGrid::LiveGrids().end());

  auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  EXPECT_EQ(column->GroupIndex(), -1);
  EXPECT_EQ(column->SummaryType(), cstNone);
  EXPECT_EQ(column->SummaryFooterType(), cstNone);
  EXPECT_EQ(column->MinWidth(), 20);
}

TEST_F(DBGridTest, OptionSetsTranslateOntoTheTreeListWords) {
  TdxDBGridOptions defaults = Grid->Options();
  // Row select does more than add a bit: from 0x97 to 0xB3 the word gains 0x20 and loses 0x04.
  Grid->SetOptions(defaults + TdxDBGridOptions{egoRowSelect});
  EXPECT_EQ(Word_(Grid), 0xB3);
  // Row select and invert select exclude each other although they live in different sets. Setting
  // one removes the other, and the word falls back to 0x97.
  Grid->SetOptionsEx(Grid->OptionsEx() + TdxDBGridOptionsEx{egoInvertSelect});
  EXPECT_FALSE(Grid->Options().Contains(egoRowSelect));
  EXPECT_EQ(Word_(Grid), 0x97);
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoRowSelect});
  EXPECT_FALSE(Grid->OptionsEx().Contains(egoInvertSelect));

  // The bits are not copied straight across: the set's number lacks 0x80, yet the word 0x10B3 has
  // it. Compared with the 0xB3 above, this set adds only 0x1000.
  TdxDBGridOptions window{egoColumnSizing, egoColumnMoving,    egoTabThrough, egoRowSelect,
                          egoConfirmDelete, egoCanNavigation,  egoCancelOnExit, egoImmediateEditor,
                          egoCanInsert,     egoExtCustomizing, egoSmartReload,  egoSmartRefresh};
  EXPECT_EQ(Bits(window), 0x62003B33u);
  Grid->SetOptions(window);
  EXPECT_EQ(Word_(Grid), 0x10B3);

  // Each step below starts again from this base, so an option added in one step is gone in the
  // next.
  TdxDBGridOptionsEx ex = TdxDBGridOptionsEx::FromInt(0x2014B6);
  // Adds 0x20000 to 0x14B6, which gives 0x214B6.
  Grid->SetOptionsEx(ex + TdxDBGridOptionsEx{egoBandButtonClicking});
  EXPECT_EQ(Dword(Grid), 0x214B6u);
  Grid->SetOptionsEx(ex + TdxDBGridOptionsEx{egoAnsiSort});
  EXPECT_EQ(Dword(Grid) & tlxAnsiSort, tlxAnsiSort);
  // These two options leave no trace in the tree list's word, which is back at the plain 0x14B6.
  Grid->SetOptionsEx(ex + TdxDBGridOptionsEx{egoAutoSort, egoMultiSort});
  EXPECT_EQ(Dword(Grid), 0x14B6u);
  // This option belongs to the first set but shows up in the second word, as 0x10000.
  Grid->SetOptions(window + TdxDBGridOptions{egoShowHourGlass});
  EXPECT_EQ(Dword(Grid) & 0x10000, 0x10000u);
  // Setting the second set must not wipe what the first one put into the shared word: 0x10000
  // stays beside the new row sizing bit.
  Grid->SetOptionsEx(ex + TdxDBGridOptionsEx{egoRowSizing});
  EXPECT_EQ(Dword(Grid), 0x14B6u | 0x10000 | tlxRowSizing);

  // Loading all records and default fields do not stay on together; setting the former switches
  // the latter off.
  Grid->SetDefaultFields(true);
  Grid->SetOptions(window + TdxDBGridOptions{egoLoadAllRecords});
  EXPECT_FALSE(Grid->DefaultFields());
}

TEST_F(DBGridTest, ColumnsAreNamedAfterTheGridAndRefusedUnderDefaultFields) {
  Grid->CreateColumn(TdxDBGridColumn::StaticClass());
  Grid->CreateColumn(TdxDBGridColumn::StaticClass());
  TdxTreeListColumn* third = Grid->CreateColumn(TdxDBGridColumn::StaticClass());
  EXPECT_EQ(third->Name(), "Grid1Column3");
  // Frees the name and the place of the third column, so the next column would again be number 3.
  delete third;
  // A component that is no column, but is owned by the grid, now holds that name. The new column
  // has to skip to 4, which shows that names in use are checked and not just columns counted.
  auto* other = new TComponent(Grid);
  other->SetName("Grid1Column3");
  EXPECT_EQ(Grid->CreateColumn(TdxDBGridColumn::StaticClass())->Name(), "Grid1Column4");

  Grid->SetDefaultFields(true);
  // Taken before the refused call, to show that the exception leaves no half-made column behind.
  Integer count = Grid->ColumnCount();
  EXPECT_THROW(Grid->CreateColumn(TdxDBGridColumn::StaticClass()), EInvaliddxTreeListOperation);
  EXPECT_EQ(Grid->ColumnCount(), count);
  // Columns can be made by hand again once default fields are off; the one made here is then
  // dropped when they come back on.
  Grid->SetDefaultFields(false);
  Grid->CreateColumn(TdxDBGridColumn::StaticClass());
  Grid->SetDefaultFields(true);
  EXPECT_EQ(Grid->ColumnCount(), 0) << "the hand-made columns give way";
  Source->SetDataSet(DS.get());
  Grid->SetDataSource(Source);
  DS->Open();
  count = Grid->ColumnCount();
  // Without at least one column, the unchanged count after the refused DestroyColumns would prove
  // nothing.
  ASSERT_GT(count, 0);
  EXPECT_THROW(Grid->DestroyColumns(), EInvaliddxTreeListOperation);
  EXPECT_EQ(Grid->ColumnCount(), count);
}

TEST_F(DBGridTest, ColumnClassesByFieldTypeAndPriority) {
  TComponent owner(nullptr);
  // Returns the field as a plain TField pointer, so that different field classes fit into one
  // list, and sets the kind that the choice of column class depends on.
  auto field = [&](TField* f, TFieldKind kind) {
    f->SetFieldKind(kind);
    return f;
  };
  TField* unknown = field(new TField(&owner), fkData);
  TField* integer = field(new TIntegerField(&owner), fkData);
  TField* calculated = field(new TIntegerField(&owner), fkCalculated);
  TField* lookup = field(new TStringField(&owner), fkLookup);
  TClass column = TdxDBGridColumn::StaticClass();
  // The table is the process's: start from the state no kind has offered to,
  // whatever ran before, where every type makes a TdxDBGridColumn.
  ResetFieldColumnClasses();
  for (TField* f : {unknown, integer, calculated, lookup}) EXPECT_EQ(Grid->GetColumnClassForField(f), column);

  TClass other = TdxDBTreeListColumn::StaticClass();
  // Offers a class for integer fields that are not lookups. For other types the function returns
  // an empty entry, which leaves the table as it was.
  auto offer = [&](Integer priority) {
    RegisterFieldColumnClasses([&](TFieldType type, bool isLookup) {
      return type == ftInteger && !isLookup ? TdxFieldColumnClass{other, priority} : TdxFieldColumnClass{};
    });
  };
  offer(1);
  EXPECT_EQ(Grid->GetColumnClassForField(integer), other);
  // Repeating an offer is harmless: the entry keeps its class and its priority of 1.
  offer(1);
  EXPECT_EQ(GetFieldColumnClass(ftInteger, false).Priority, 1);
  TClass third = TdxTreeListColumn::StaticClass();
  RegisterFieldColumnClasses([&](TFieldType type, bool isLookup) {
    return type == ftInteger && !isLookup ? TdxFieldColumnClass{third, 1} : TdxFieldColumnClass{};
  });
  EXPECT_EQ(Grid->GetColumnClassForField(integer), other) << "the same priority does not replace";
  // A higher priority does replace. The class is the same as before, so the test looks at the
  // priority to see the change.
  offer(2);
  EXPECT_EQ(GetFieldColumnClass(ftInteger, false).Priority, 2);
  // The calculated field is an integer field, so its type alone would have found the entry
  // registered above.
  EXPECT_EQ(Grid->GetColumnClassForField(calculated), column) << "a calculated field whatever the table says";
  EXPECT_EQ(Grid->GetColumnClassForField(lookup), column);
  // Puts the table back for the tests that run later in the same process, and checks that the
  // offer is gone.
  ResetFieldColumnClasses();
  EXPECT_EQ(GetFieldColumnClass(ftInteger, false).ColumnClass, column);
  EXPECT_EQ(GetFieldColumnClass(ftUnknown, true).ColumnClass, column);
}

TEST_F(DBGridTest, DefaultFieldsColumnsFollowTheVisibleFields) {
  DS->Open();
  // Hidden before the grid is bound, so the first set of columns lacks it; showing it again below
  // has to add a column to a grid already in use.
  DS->FieldByName("NOTE")->SetVisible(false);
  Grid->SetDefaultFields(true);
  Grid->SetDataSource(Source);
  EXPECT_EQ(ColumnFields(), "ID,NAME");
  EXPECT_EQ(Grid->DBColumns(1)->Field(), DS->FieldByName("NAME"));
  DS->FieldByName("NOTE")->SetVisible(true);
  EXPECT_EQ(ColumnFields(), "ID,NAME,NOTE");
  // Moving a column moves its field in the dataset as well. Both orders are compared, and the
  // binding is checked afterwards in case only the names had moved.
  Grid->DBColumns(1)->SetIndex(0);
  EXPECT_EQ(DataSetFields(), "NAME,ID,NOTE");
  EXPECT_EQ(ColumnFields(), "NAME,ID,NOTE");
  EXPECT_EQ(Grid->DBColumns(0)->Field(), DS->FieldByName("NAME"));
  // Closed, the dataset's fields are gone and so are the columns.
  DS->Close();
  EXPECT_EQ(Grid->ColumnCount(), 0);
}

TEST_F(DBGridTest, TheLinkScrollsFreesAndUnbinds) {
  // Persistent fields stay while the dataset is closed.
  auto* id = new TIntegerField(Form);
  id->SetFieldName("ID");
  id->SetDataSet(DS.get());
  auto* name = new TStringField(Form);
  name->SetFieldName("NAME");
  name->SetSize(20);
  name->SetDataSet(DS.get());
  auto* a = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  auto* b = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  a->SetFieldName("ID");
  b->SetFieldName("NAME");
  Grid->SetDataSource(Source);
  // The column binds while the dataset is still closed, because its field already exists.
  EXPECT_EQ(b->Field(), name);
  DS->Open();
  // The link passes the distance on with its sign turned, so 3 arrives as -3. Comparing the whole
  // list also shows that opening the dataset recorded no scroll of its own.
  Grid->DataLink()->DataSetScrolled(3);
  EXPECT_EQ(Grid->Scrolled, std::vector<Integer>{-3});
  EXPECT_EQ(Grid->DataLink()->FieldCount(), 2);
  EXPECT_EQ(Grid->DataLink()->GetField(1), name);
  // Index 2 is one past the two fields, and gives null instead of failing.
  EXPECT_EQ(Grid->DataLink()->GetField(2), nullptr);
  DS->Close();
  // A freed field leaves its column, name and field name in place.
  delete name;

  EXPECT_EQ(Grid->ColumnCount(), 2);
  // Only the column of the freed field loses its binding; the other one below still has its field.
  EXPECT_EQ(b->Field(), nullptr);
  EXPECT_EQ(b->FieldName(), "NAME");
  EXPECT_EQ(b->Name(), "Grid1Column2");
  EXPECT_EQ(a->Field(), id);
  // Deleted while the grid uses it, so the grid has to drop its reference by itself. The fixture's
  // pointer is cleared too, as it no longer points at anything.
  delete Source;
  Source = nullptr;
  EXPECT_EQ(Grid->DataSource(), nullptr);
}

TEST_F(DBGridTest, ColumnsTakeTheirDefaultsFromTheField) {
  DS->Open();
  Grid->SetDataSource(Source);
  auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  column->SetFieldName("NAME");
  EXPECT_EQ(column->Caption(), "NAME");
  DS->FieldByName("NAME")->SetDisplayLabel("ABCDE");
  EXPECT_EQ(column->GetDefaultCaption(), "ABCDE");
  // A name that no field has is kept and serves as the caption, while the column has no field.
  column->SetFieldName("MISSING");
  EXPECT_EQ(column->Field(), nullptr);
  EXPECT_EQ(column->GetDefaultCaption(), "MISSING");
  // Binds the column again, since the widths below are computed from the field.
  column->SetFieldName("NAME");

  // Caption 5 x 6 = 30 px in the header font, "0" 7 px in the grid's font.
  UseFixed(Grid->HeaderFont(), 12);
  UseFixed(Grid->Font(), 14);
  DS->FieldByName("NAME")->SetDisplayWidth(2);
  // The wider need wins. Two digits take 2 x 7 = 14 px, less than the caption's 30, so the caption
  // decides and 6 px are added.
  EXPECT_EQ(column->GetDefaultWidth(), 36);
  DS->FieldByName("NAME")->SetDisplayWidth(10);
  // Ten digits take 10 x 7 = 70 px, now more than the caption, and 4 px are added.
  EXPECT_EQ(column->GetDefaultWidth(), 74);
  // With neither grid nor field there is nothing to measure, and a fixed width is returned.
  TdxDBGridColumn loose(nullptr);
  EXPECT_EQ(loose.GetDefaultWidth(), 64);

  // Indexes below -1 are brought back to -1, the value of a column that is not grouped.
  column->SetGroupIndex(-2);
  EXPECT_EQ(column->GroupIndex(), -1);
  // Sorting by summary needs a summary type. Without one the request is ignored, and taking the
  // type away later switches the sorting off again.
  column->SetSortBySummary(true);
  EXPECT_FALSE(column->SortBySummary());
  column->SetSummaryType(cstSum);
  column->SetSortBySummary(true);
  EXPECT_TRUE(column->SortBySummary());
  column->SetSummaryType(cstNone);
  EXPECT_FALSE(column->SortBySummary());
}

TEST(DBGridColumns, ValueTypesAndWritingFieldValues) {
  TComponent owner(nullptr);
  TdxDBGridColumn column(nullptr);
  // A column without a field also answers, with a code that none of the fields below gives.
  EXPECT_EQ(column.GetValueVarType(), 13);
  struct Case {
    TField* field;
    TVarType type;
  } cases[] = {
      {new TSmallintField(&owner), 2}, {new TIntegerField(&owner), 3},  {new TWordField(&owner), 3},
      {new TAutoIncField(&owner), 3},  {new TFloatField(&owner), 5},    {new TCurrencyField(&owner), 6},
      {new TBCDField(&owner), 6},      {new TDateField(&owner), 7},     {new TTimeField(&owner), 7},
      {new TDateTimeField(&owner), 7}, {new TBooleanField(&owner), 256}, {new TStringField(&owner), 256},
      {new TMemoField(&owner), 256},
  };
  // One column is bound to each field in turn, so a binding must fully replace the one before it.
  // Several classes share a code: word and autoincrement fields follow integers, and Boolean and
  // memo fields follow strings.
  for (const Case& c : cases) {
    column.BindField("F", c.field);
    EXPECT_EQ(column.GetValueVarType(), c.type) << c.field->ClassName();
  }
  // SetFieldValue is given its field as an argument, so the rest of the test needs no bound
  // column.
  column.UnbindField();

  TTestDataSet ds;
  ds.AddFieldDef("D", ftDateTime);
  ds.AddFieldDef("S", ftString, 10);
  ds.AddFieldDef("T", ftTime);
  ds.AddRow({45356.5, "text", 0.25});
  ds.Open();
  // Field values can be written only while the dataset is in an edit state; the Cancel at the end
  // throws the changes away.
  ds.Edit();
  // Empty text clears a date field to null instead of being parsed as a date.
  column.SetFieldValue(ds.FieldByName("D"), "");
  EXPECT_TRUE(ds.FieldByName("D")->IsNull());
  column.SetFieldValue(ds.FieldByName("S"), "");
  EXPECT_EQ(ds.FieldByName("S")->Text(), "");
  column.SetFieldValue(ds.FieldByName("T"), "14:30:00");
  // A time is a fraction of a day: 14:30 is 14.5 / 24, about 0.604. The tolerance allows for
  // rounding in that fraction.
  EXPECT_NEAR(ds.FieldByName("T")->AsDateTime(), 14.5 / 24, 1e-9);
  ds.Cancel();
}

// Outside a footer the text stands in brackets with the name of its type; in a footer the brackets
// go, and sum and count lose the name as well. A number format replaces the name, so 1234 with
// #,##0 gives 1,234. For date fields the format is put in front of the date instead, while a count
// stays a plain number. The type cstNone gives no text.
TEST(DBGridSummaries, FormatSummaryValueTable) {
  struct Case {
    TdxSummaryType type;
    const char* format;
    TFieldType fieldType;
    bool footer;
    Extended value;
    // Expected dates are made with the library's own conversion, so the table holds under
    // different date settings.
    String want;
  } cases[] = {
      {cstAvg, "", ftUnknown, false, 6, "(AVG=6.00)"},
      {cstAvg, "", ftUnknown, true, 6, "AVG=6.00"},
      {cstCount, "", ftUnknown, true, 3, "3"},
      {cstCount, "", ftUnknown, false, 3, "(COUNT=3)"},
      {cstSum, "", ftUnknown, false, 18, "(SUM=18.00)"},
      {cstSum, "", ftUnknown, true, 18, "18.00"},
      {cstMin, "", ftUnknown, true, 12.5, "MIN=12.50"},
      {cstMax, "", ftUnknown, false, 7, "(MAX=7.00)"},
      {cstSum, "#,##0", ftUnknown, true, 1234, "1,234"},
      {cstMin, "", ftDate, false, 45356, "(MIN=" + DateToStr(EncodeDate(2024, 3, 5)) + ")"},
      {cstSum, "", ftDate, true, 45356, DateToStr(EncodeDate(2024, 3, 5))},
      {cstMax, "Last: ", ftDateTime, true, 45356.5, "Last: " + DateTimeToStr(45356.5)},
      {cstCount, "", ftDate, true, 4, "4"},
      {cstNone, "", ftUnknown, true, 5, ""},
  };
  // The wanted text is added to a failure message, as the loop would not otherwise tell which case
  // failed.
  for (const Case& c : cases)
    EXPECT_EQ(FormatSummaryValue(c.type, c.format, c.fieldType, c.footer, c.value), c.want) << c.want;
}

namespace {

// A form that stores every component without a parent of its own.
class TGridForm : public TComponent {
  DECLARE_CLASS(TGridForm, TComponent)
  explicit TGridForm(TComponent* owner) : TComponent(owner) {}
  // A component that has a parent is left for that parent to pass on. The columns thus appear
  // inside the grid's block, and not a second time beside it.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override {
    for (Integer i = 0; i < ComponentCount(); i++)
      if (!Components(i)->GetParentComponent()) proc(Components(i));
  }
};

}  // namespace

IMPLEMENT_CLASS(TGridForm, p) {}

namespace {

// Compared below with the writer's output character by character, so order, indent and line ends
// count. AdjustLineBreaks turns the line feeds of the literal into the platform's line breaks.
const String GridFormText = AdjustLineBreaks(R"(object GridForm: TGridForm
  object Grid1: TdxDBGrid
    Left = 0
    Top = 0
    Width = 250
    Height = 150
    ParentColor = False
    Bands = <
      item
      end>
    Options = [egoColumnSizing, egoColumnMoving, egoTabThrough, egoRowSelect, egoConfirmDelete, egoCanNavigation, egoCancelOnExit, egoImmediateEditor, egoCanInsert, egoExtCustomizing, egoSmartReload, egoSmartRefresh]
    SummarySeparator = ', '
    object Grid1Column1: TdxDBGridColumn
      FieldName = 'ID'
      SummaryFooterType = cstSum
    end
    object Grid1Column2: TdxDBGridColumn
      FieldName = 'NAME'
    end
  end
end
)");

}  // namespace

TEST_F(DBGridTest, AFormDescriptionLoadsShowsAndWritesBack) {
  std::unique_ptr<TGridForm> owner(new TGridForm(nullptr));
  StringToComponent(GridFormText, owner.get());
  auto* grid = dynamic_cast<TdxDBGrid*>(owner->FindComponent("Grid1"));
  ASSERT_NE(grid, nullptr);
  // The same set as in the option test above, this time read from names in text, gives the same
  // two numbers.
  EXPECT_EQ(Bits(grid->Options()), 0x62003B33u);
  EXPECT_EQ(Word_(grid), 0x10B3);
  ASSERT_EQ(grid->ColumnCount(), 2);
  auto* first = static_cast<TdxDBGridColumn*>(grid->Columns(0));
  EXPECT_EQ(first->SummaryFooterType(), cstSum);
  // Written back before the grid gets a parent and a data source, since these could change the
  // text.
  EXPECT_EQ(ComponentToString(owner.get()), GridFormText);

  DS->Open();
  DS->FieldByName("ID")->SetDisplayLabel("Id");
  DS->FieldByName("NAME")->SetDisplayLabel("Name");
  // The fixture's own grid covers the same corner of the form and would hide the loaded one.
  Grid->SetVisible(false);
  grid->SetParent(Form);
  grid->SetDataSource(Source);
  // The text holds only field names; the binding and the captions below come from the dataset once
  // the source is set.
  EXPECT_EQ(first->Field(), DS->FieldByName("ID"));
  EXPECT_EQ(grid->Columns(0)->Caption(), "Id");
  EXPECT_EQ(grid->Columns(1)->Caption(), "Name");
  Form->Show();
  // The window has to be painted before a pixel is read, so waiting messages are handled and the
  // update is forced.
  Application->ProcessMessages();
  UpdateWindow(grid->Handle());
  // The header: a button-face strip with its captions.
  HDC dc = GetDC(grid->Handle());
  EXPECT_EQ(GetPixel(dc, 40, 3), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(grid->Handle(), dc);
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form->Handle(), (String(dir) + "/dbgrid-header.png").c_str());
  // The grid is freed with its owner at the end of this test, while Source and the dataset live on
  // until TearDown, so they are parted first.
  grid->SetDataSource(nullptr);
}

TEST_F(DBGridTest, ColumnsGroupRenameAndLeaveTheirSummaryItems) {
  DS->Open();
  Grid->SetDataSource(Source);
  auto* a = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  auto* b = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  a->SetFieldName("ID");
  b->SetFieldName("NAME");
  TdxDBGridSummaryItem* item = Grid->SummaryGroups()->Add()->SummaryItems()->AddItem<TdxDBGridSummaryItem>();
  item->SetColumnName(b->Name());
  // The summary item knows its column by name, so a rename has to be carried over to it.
  b->SetName("NameColumn");
  EXPECT_EQ(item->ColumnName(), "NameColumn");

  // Grouped, a column whose field vanishes is ungrouped.
  b->SetGroupIndex(0);
  EXPECT_EQ(b->GroupIndex(), 0);
  EXPECT_EQ(Grid->GroupColumns(0), b);
  b->SetFieldName("MISSING");
  EXPECT_EQ(b->GroupIndex(), -1);
  EXPECT_EQ(Grid->GroupColumnCount(), 0);
  b->SetFieldName("NAME");
  // Getting the field back does not restore the grouping, so the column is grouped again to be
  // deleted in that state.
  b->SetGroupIndex(0);
  // Deleting the column has to clear two references: its place among the group columns and its
  // name in the summary item.
  delete b;
  EXPECT_EQ(Grid->GroupColumnCount(), 0);
  EXPECT_EQ(item->ColumnName(), "");

  // The footer text follows its summary type, format and field.
  a->SetSummaryFooterType(cstSum);
  // The value is set directly, so the text checks formatting alone. Without a format a sum has two
  // decimals and no separator for thousands.
  a->SetSummaryFooterValue(1234, true);
  EXPECT_EQ(a->GetSummaryFooterText(), "1234.00");
  a->SetSummaryFooterFormat("#,##0");
  EXPECT_EQ(a->GetSummaryFooterText(), "1,234");
  // The field text is the current record's ID, untouched by the footer value set above.
  EXPECT_EQ(a->GetFieldText(), "1");
}

TEST_F(DBGridTest, LinkMapParentFormEditColourAndPostingOnExit) {
  EXPECT_EQ(Grid->ParentFormName(), "Form1");
  DS->Open();
  Grid->SetDataSource(Source);
  // Emptied first, so that positions in the map count from the two names added next.
  Grid->DataLink()->ClearFieldMap();
  Grid->DataLink()->AddField("NAME");
  Grid->DataLink()->AddField("NOPE");
  // Position 0 of the map leads to field 1 of the dataset, as NAME comes after ID. An unknown name
  // still takes up a position, with -1, and so has a null field.
  EXPECT_EQ(Grid->DataLink()->FieldIndex(0), 1);
  EXPECT_EQ(Grid->DataLink()->FieldIndex(1), -1);
  EXPECT_EQ(Grid->DataLink()->GetField(1), nullptr);
  EXPECT_EQ(Grid->DataLink()->GetField(-1), nullptr);

  // Default columns, one per field in order, made by the grid.
  Grid->CreateDefaultColumns(DS.get(), nullptr);
  EXPECT_EQ(ColumnFields(), "ID,NAME,NOTE");
  EXPECT_EQ(Grid->Columns(2)->Name(), "Grid1Column3");

  // An event handler that keeps the column it was called for and answers with a colour that is
  // easy to recognise.
  struct Colour : TObject {
    TdxTreeListColumn* seen = nullptr;
    void Get(TObject*, TdxTreeListNode*, TColor& color, TdxTreeListColumn* column) {
      seen = column;
      color = clYellow;
    }
  } colour;
  Grid->OnGetEditColor = TdxGetEditColor(&colour, &Colour::Get);
  Grid->Add();
  EXPECT_EQ(Grid->GetEditColor(), clYellow);
  // The focused column is turned into an absolute index before Columns is asked, since the two
  // need not count alike.
  EXPECT_EQ(colour.seen, Grid->Columns(Grid->GetAbsoluteColumnIndex(Grid->FocusedColumn())));

  // Leaving the grid posts the record being edited.
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("BAKER");
  // The message that a control gets on losing focus is sent directly, so no second control is
  // needed.
  Grid->Perform(CM_EXIT, 0, 0);
  EXPECT_EQ(DS->State(), dsBrowse);
  // The browse state alone would also follow from a cancel; the stored value shows that the edit
  // was posted.
  EXPECT_EQ(DS->StoredValue(0, "NAME"), Variant("BAKER"));

  // A closed dataset that makes its fields when it opens binds nothing yet.
  DS->Close();
  auto* late = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  late->SetFieldName("NAME");
  EXPECT_EQ(late->Field(), nullptr);
  // The name is kept although nothing is bound.
  EXPECT_EQ(late->FieldName(), "NAME");
}
