// The grid's layout kept in an INI file or the registry between runs.
#include "dbgrid/dxDBGrid.h"
#include "dbgrid/dxGrClms.h"

#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/Streaming.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "platform/tests/TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The width of a column without a field that no one sized.
constexpr Integer kDesignedWidth = 64;

// Records what reaches the application's exception handler.
struct TExceptionLog : TObject {
  std::vector<String> Messages;
  // The message text is copied out here, as the exception object need not outlive the call. The
  // order of Messages is the order in which the reports came.
  void Handle(TObject*, Exception* e) { Messages.push_back(e->Message()); }
};

// Counts the reloads of its rows.
class TCountingGrid : public TdxDBGrid {
  DECLARE_CLASS(TCountingGrid, TdxDBGrid)
  explicit TCountingGrid(TComponent* owner) : TdxDBGrid(owner) {}
  // The count goes up before the inherited reload runs, so a reload that ends in an exception is
  // counted too.
  void ReloadAllNodes(std::vector<TdxDBGridNode*>* expandList) override {
    Reloads++;
    TdxDBGrid::ReloadAllNodes(expandList);
  }
  // Starts at zero with the grid itself, so for a grid made from form text it also takes in the
  // reloads that happen while the text is read.
  Integer Reloads = 0;
};

}  // namespace

IMPLEMENT_CLASS(TCountingGrid, p) {}

namespace {

class GridLayoutTest : public ControlsTest {
protected:
  // Both stores are pointed into Dir, the INI file by its path and the registry by its directory,
  // so what one test saves is not there for the next to load. The full disk test looks for the
  // registry's file in that same directory.
  void SetUp() override {
    ControlsTest::SetUp();
    Ini = Dir.File("layout.ini");
    SetRegistryDirectory(Dir.File("registry"));
  }
  // The order matters. The handler goes first because it points at a TExceptionLog local to a test
  // body that has ended. A form left over from a failed assertion is freed next, while the
  // registry still points into Dir, because freeing its grid can store a layout.
  void TearDown() override {
    Application->OnException = nullptr;
    delete Form;
    Form = nullptr;
    ControlsTest::TearDown();
    SetRegistryDirectory(String());
  }

  // Form1 holding Grid1 with one column per name, in one band unless bands
  // says otherwise; gridLines go into the grid's description.
  static String Description(const std::vector<String>& columns, const String& gridLines,
                            const String& bands = "    Bands = <\n      item\n      end>\n") {
    // Properties come before child objects in form text, so the bands and gridLines are put ahead
    // of the columns. The columns are given nothing but a name: "A" becomes an object A of
    // TdxDBGridColumn with no field, and so starts at kDesignedWidth.
    String text = "object Form1: TForm\n  object Grid1: TdxDBGrid\n    Left = 0\n    Top = 0\n"
                  "    Width = 400\n    Height = 150\n" +
                  bands + gridLines;
    for (const String& name : columns) text += "    object " + name + ": TdxDBGridColumn\n    end\n";
    return text + "  end\nend\n";
  }
  String IniLines(const String& options = "egoStoreToIniFile") {
    // The caller's options go in at the end of the fixed set. The file name is written either way,
    // so passing another option in place of egoStoreToIniFile gives a grid that knows its file but
    // is not told to use it.
    return "    IniFileName = '" + Ini + "'\n    Options = [egoColumnSizing, egoColumnMoving, egoEditing, "
           "egoTabThrough, egoCanDelete, egoConfirmDelete, egoCanNavigation, egoCancelOnExit, "
           "egoImmediateEditor, egoCanInsert, " +
           options + "]\n";
  }
  // The form made from text again, as a run of the program makes it.
  TdxDBGrid* Create(const String& text) {
    // Deleting the old form comes first because that is when its grid stores its layout; the new
    // form then reads it back while its text is streamed. Pointers to the earlier grid and its
    // columns are dead after this call. The result is null if Grid1 is missing or of another
    // class.
    delete Form;
    Form = new TForm(nullptr);
    StringToComponent(text, Form);
    return dynamic_cast<TdxDBGrid*>(Form->FindComponent("Grid1"));
  }
  // Ends a run of the program: the delete is what makes the grid store its layout. Form is set to
  // null so that a later Create or TearDown does not delete it again.
  void Free() {
    delete Form;
    Form = nullptr;
  }
  // Replaces the whole file. The stream is a temporary, closed at the end of the statement, so the
  // text is on disk before a form is created to read it.
  void WriteIni(const std::string& text) { std::ofstream(Ini, std::ios::binary) << text; }
  std::vector<std::string> ReadIniLines() {
    std::ifstream in(Ini, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // Line ends and blank lines between sections are dropped, so comparisons rest on the
      // sections, the keys and their order alone.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  static std::vector<String> ColumnNames(TdxDBGrid* grid) {
    std::vector<String> names;
    for (Integer i = 0; i < grid->ColumnCount(); i++) names.push_back(grid->Columns(i)->Name());
    return names;
  }

  TTestDir Dir;
  String Ini;
  // Owned by the fixture through a plain pointer: whoever deletes it must set it to null or to a
  // new form, since Create, Free and TearDown all delete what it holds.
  TForm* Form = nullptr;
};

}  // namespace

TEST_F(GridLayoutTest, FreeingTheFormWritesTheLayoutInItsOrder) {
  TdxDBGrid* grid = Create(Description({"Grid1Column1", "Grid1Column2"}, IniLines()));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->ParentFormName(), "Form1");
  // These values are read from the live grid because Free destroys it, and the file has to hold
  // the same numbers.
  const String rowHeight = IntToStr(grid->DefaultRowHeight());
  const String bandId = IntToStr(grid->Bands()->Items(0)->ID());
  const String bandWidth = IntToStr(grid->Bands()->Items(0)->Width());
  Free();

  // The whole list is compared at once, so the order counts as well as the values: the grid's own
  // section, then the band, then the columns, with the keys of each in a fixed order.
  std::vector<std::string> want = {"[Form1_Grid1]",       "ShowGroupPanel=0",
                                   "ShowNewItemRow=0",    "ShowGrid=1",
                                   "ShowPreviewGrid=1",   "ShowRowFooter=0",
                                   "ShowSummaryFooter=0", "BandRowCount=1",
                                   "DefaultRowHeight=" + rowHeight, "HeaderPanelRowCount=1",
                                   "[Form1_Grid1\\Band\\Band0]", "ID=" + bandId,
                                   "Visible=1",           "Index=0",
                                   "Width=" + bandWidth};
  // Names count from one and positions from zero: c = 0 gives the section of Grid1Column1 with
  // ColIndex=0 and Index=0, c = 1 that of Grid1Column2 with 1 and 1.
  for (int c = 0; c < 2; c++) {
    const std::vector<std::string> column = {"[Form1_Grid1\\Columns\\Grid1Column" + std::to_string(c + 1) + "]",
                                             "BandIndex=0",
                                             "RowIndex=0",
                                             "ColIndex=" + std::to_string(c),
                                             "Visible=1",
                                             "Index=" + std::to_string(c),
                                             "GroupIndex=-1",
                                             "Width=" + std::to_string(kDesignedWidth),
                                             "Sorted=0",
                                             "SortedOrder=-1",
                                             "StoredRowIndex=0"};
    want.insert(want.end(), column.begin(), column.end());
  }
  EXPECT_EQ(ReadIniLines(), want);

  // A section name of its own, given with a trailing backslash.
  fs::remove(Ini);
  // The old file is gone, so sections named after the form cannot linger in the list. The trailing
  // backslash must not be doubled when the subsections are added: 'Layouts\Main\' gives
  // Layouts\Main\Band\Band0.
  Create(Description({"Grid1Column1"}, IniLines() + "    IniSectionName = 'Layouts\\Main\\'\n"));
  Free();
  std::vector<std::string> sections;
  for (const std::string& line : ReadIniLines())
    if (line.front() == '[') sections.push_back(line);
  EXPECT_EQ(sections, (std::vector<std::string>{"[Layouts\\Main]", "[Layouts\\Main\\Band\\Band0]",
                                                "[Layouts\\Main\\Columns\\Grid1Column1]"}));
}

TEST_F(GridLayoutTest, TheUsersArrangementComesBackWithTheForm) {
  // Both bands carry the same caption, so a match by caption could not tell them apart after the
  // swap; only their IDs can.
  const String bands = "    Bands = <\n      item\n        Caption = 'Same'\n      end\n"
                       "      item\n        Caption = 'Same'\n      end>\n";
  const String text = Description({"Grid1Column1", "Grid1Column2", "Grid1Column3"},
                                  IniLines() + "    ShowBands = True\n", bands);
  TdxDBGrid* grid = Create(text);
  ASSERT_NE(grid, nullptr);
  // Puts the third column in the second band while the other two stay in the first, so that the
  // band swap below has something to carry along.
  grid->Columns(2)->SetBandIndex(1);
  const Integer first = grid->Bands()->Items(0)->ID(), second = grid->Bands()->Items(1)->ID();
  // What the user did: widths, a hidden column, two columns and two bands swapped.
  grid->Columns(0)->SetWidth(80);
  grid->Columns(1)->SetWidth(150);
  grid->Columns(1)->SetVisible(false);
  // Comes after the widths and the hiding because it renumbers the columns: from here on
  // Columns(0) is Grid1Column2, with width 150 and hidden, and Columns(1) is Grid1Column1, with
  // width 80.
  grid->Columns(1)->SetIndex(0);
  // Moves the second band to the front. The bands keep their IDs and only trade indexes, which the
  // assertion below checks before the layout is stored.
  grid->Bands()->Items(1)->SetIndex(0);
  grid->SetShowGroupPanel(true);
  ASSERT_EQ(grid->Bands()->Items(0)->ID(), second);
  Free();

  grid = Create(text);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(ColumnNames(grid), (std::vector<String>{"Grid1Column2", "Grid1Column1", "Grid1Column3"}));
  EXPECT_EQ(grid->Columns(0)->Width(), 150);
  EXPECT_FALSE(grid->Columns(0)->Visible());
  EXPECT_EQ(grid->Columns(1)->Width(), 80);
  EXPECT_TRUE(grid->Columns(1)->Visible());
  EXPECT_EQ(grid->Bands()->Items(0)->ID(), second);
  EXPECT_EQ(grid->Bands()->Items(1)->ID(), first);
  // The column put in the second band stays with that band, now the first.
  EXPECT_EQ(grid->Columns(2)->BandIndex(), 0);
  // Grid1Column1 never left its band, but that band went from index 0 to index 1. A band index put
  // back without regard to the swap would give 0 here.
  EXPECT_EQ(grid->Columns(1)->BandIndex(), 1);
  EXPECT_TRUE(grid->ShowGroupPanel());
}

// Sections written by hand (or by an older form) against the designed layout.
TEST_F(GridLayoutTest, StoredValuesMeetTheDesignedLayout) {
  // In each case firstWidth belongs to the column that ends up at place 0 after loading, which
  // need not be the first one in columns.
  struct Case {
    const char* what;
    std::vector<String> columns;
    String gridLines;
    std::string ini;
    std::vector<String> order;
    Integer headerRows;
    Integer firstWidth;
  };
  // In the ordering case the indexes are A=2, B=10 and C=1. By number that gives C, A, B; compared
  // as text, "10" would come before "2" and give C, B, A. C then stands first, so the width
  // expected is its 60. In the renamed case neither stored section matches a column, so their
  // indexes and widths go unused.
  const Case cases[] = {
      {"-1 leaves the designed header rows", {"A", "B"}, "    HeaderPanelRowCount = 2\n",
       "[Form1_Grid1]\nHeaderPanelRowCount=-1\n[Form1_Grid1\\Columns\\A]\nWidth=70\n", {"A", "B"}, 2, 70},
      {"a stored count replaces it", {"A", "B"}, "    HeaderPanelRowCount = 2\n",
       "[Form1_Grid1]\nHeaderPanelRowCount=3\n", {"A", "B"}, 3, kDesignedWidth},
      {"indexes order by number, not text", {"A", "B", "C"}, "",
       "[Form1_Grid1\\Columns\\A]\nIndex=2\n[Form1_Grid1\\Columns\\B]\nIndex=10\n"
       "[Form1_Grid1\\Columns\\C]\nIndex=1\nWidth=60\n",
       {"C", "A", "B"}, 1, 60},
      {"a renamed column keeps its design", {"Renamed", "B"}, "",
       "[Form1_Grid1\\Columns\\A]\nWidth=70\nIndex=5\n[Form1_Grid1\\Columns\\Gone]\nIndex=0\n",
       {"Renamed", "B"}, 1, kDesignedWidth},
      {"no stored layout", {"A", "B"}, "", "", {"A", "B"}, 1, kDesignedWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to come before Create, since the grid reads its layout while the form is being made.
    WriteIni(c.ini);
    TdxDBGrid* grid = Create(Description(c.columns, IniLines() + c.gridLines));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(ColumnNames(grid), c.order);
    EXPECT_EQ(grid->HeaderPanelRowCount(), c.headerRows);
    EXPECT_EQ(grid->Columns(0)->Width(), c.firstWidth);
    delete Form;  // the file is written again: the next case writes its own
    Form = nullptr;
  }
}

TEST_F(GridLayoutTest, AStoredGroupIndexGroupsTheColumnWithOneReload) {
  Form = new TForm(nullptr);
  Form->SetName("Form1");
  auto* grid = new TCountingGrid(Form);
  grid->SetName("Grid1");
  grid->SetParent(Form);
  grid->SetKeyField("ID");
  auto* id = static_cast<TdxDBGridColumn*>(grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  id->SetFieldName("ID");
  auto* dept = static_cast<TdxDBGridColumn*>(grid->CreateColumn(TdxDBGridColumn::StaticClass()));
  dept->SetFieldName("DEPT");
  TTestDataSet ds;
  ds.AddFieldDef("ID", ftInteger);
  ds.AddFieldDef("DEPT", ftString, 10);
  // Odd and even IDs alternate, giving two departments of three records each: two group rows with
  // six records under them.
  for (Integer i = 1; i <= 6; i++) ds.AddRow({i, i % 2 ? "Odd" : "Even"});
  auto* source = new TDataSource(Form);
  source->SetDataSet(&ds);
  grid->SetDataSource(source);
  ds.Open();
  ASSERT_TRUE(grid->IsGridMode());

  WriteIni("[Form1_Grid1\\Columns\\" + dept->Name() + "]\nGroupIndex=0\nSorted=1\n");
  // Zeroed after the dataset is opened, so that only the reloads caused by loading the layout are
  // counted. Grouping and sorting come from separate keys and must still share one reload.
  grid->Reloads = 0;
  grid->LoadFromIniFile(Ini);
  ASSERT_EQ(grid->GroupColumnCount(), 1);
  EXPECT_EQ(grid->GroupColumns(0), dept);
  EXPECT_EQ(dept->Sorted(), csDown);
  EXPECT_EQ(grid->Reloads, 1);
  ASSERT_EQ(grid->Count(), 2);
  EXPECT_EQ(grid->Items(0)->Count() + grid->Items(1)->Count(), 6);

  // Read with the form over an open dataset: grouped, the rows loaded once.
  delete Form;
  Form = new TForm(nullptr);
  // The source has to exist under its name before the text is read, because the text refers to it
  // as Source1. Its dataset is still open from the first half, so the grid meets live records
  // while it is being streamed.
  source = new TDataSource(Form);
  source->SetName("Source1");
  source->SetDataSet(&ds);
  // The file still holds the section written for the first grid. Sections are matched by column
  // name, so the DEPT column must be called Grid1Column2 here, as CreateColumn named it above, for
  // the stored group index to reach it.
  StringToComponent(AdjustLineBreaks(R"(object Form1: TForm
  object Grid1: TCountingGrid
    DataSource = Source1
    KeyField = 'ID'
    IniFileName = ')" + Ini + R"('
    Options = [egoCanNavigation, egoStoreToIniFile]
    object Grid1Column1: TdxDBGridColumn
      FieldName = 'ID'
    end
    object Grid1Column2: TdxDBGridColumn
      FieldName = 'DEPT'
    end
  end
end
)"),
                    Form);
  grid = dynamic_cast<TCountingGrid*>(Form->FindComponent("Grid1"));
  ASSERT_NE(grid, nullptr);
  dept = static_cast<TdxDBGridColumn*>(grid->Columns(1));
  ASSERT_EQ(grid->GroupColumnCount(), 1);
  EXPECT_EQ(grid->GroupColumns(0), dept);
  // Counted from the grid's construction: connecting to the open dataset, reading the layout and
  // grouping come to a single load.
  EXPECT_EQ(grid->Reloads, 1);
  EXPECT_EQ(grid->Count(), 2);

  // Stored ungrouped and hidden: ungrouping does not show it again.
  WriteIni("[Form1_Grid1\\Columns\\" + dept->Name() + "]\nGroupIndex=-1\nVisible=0\n");
  // Ungrouping a column normally makes it visible again, so the stored Visible=0 has to hold
  // against that.
  grid->LoadFromIniFile(Ini);
  EXPECT_EQ(grid->GroupColumnCount(), 0);
  EXPECT_FALSE(dept->Visible());
  // The form goes before ds, a local that the form's data source points at.
  delete Form;
  Form = nullptr;
}

TEST_F(GridLayoutTest, TheRegistryHoldsTheSameLayoutUnderItsKey) {
  const String path = "Software\\Veltrane Test\\Grid1";
  const String lines = "    RegistryPath = '" + path + "'\n    Options = [egoColumnSizing, egoCanNavigation, "
                                                         "egoStoreToRegistry]\n";
  const String text = Description({"Grid1Column1", "Grid1Column2"}, lines);
  TdxDBGrid* grid = Create(text);
  ASSERT_NE(grid, nullptr);
  grid->Columns(1)->SetWidth(170);
  grid->Columns(1)->SetIndex(0);
  Free();

  std::unique_ptr<TRegistry> reg(new TRegistry());
  // The registry keys mirror the INI sections: the grid's own key, with Band and Columns below it.
  for (const String& key : {path, path + "\\Band\\Band0", path + "\\Columns\\Grid1Column1"})
    EXPECT_TRUE(reg->KeyExists(key)) << key;
  grid = Create(text);
  EXPECT_EQ(ColumnNames(grid), (std::vector<String>{"Grid1Column2", "Grid1Column1"}));
  EXPECT_EQ(grid->Columns(0)->Width(), 170);

  // A key that is not there changes nothing and is not made.
  grid->LoadFromRegistry("Software\\Veltrane Test\\Missing");
  // Opening a key for loading must not create it as a side effect.
  EXPECT_FALSE(reg->KeyExists("Software\\Veltrane Test\\Missing"));
  EXPECT_EQ(grid->Columns(0)->Width(), 170);
}

TEST_F(GridLayoutTest, SavingErasesOnlyItsOwnSections) {
  // Form1_Grid10 begins with the same letters as Form1_Grid1 but belongs to another grid, so a
  // bare prefix match would erase too much. The lower-case section does belong to this grid, as
  // section names are compared without regard to case.
  WriteIni("[Form1_Grid10]\nShowGrid=0\n[Form1_Grid1\\Columns\\Gone]\nWidth=50\n[form1_grid1\\columns\\Old]\nWidth=5\n");
  Create(Description({"Grid1Column1"}, IniLines()));
  Free();
  std::unique_ptr<TIniFile> ini(new TIniFile(Ini));
  EXPECT_TRUE(ini->SectionExists("Form1_Grid10"));
  EXPECT_EQ(ini->ReadInteger("Form1_Grid10", "ShowGrid", 1), 0);
  EXPECT_FALSE(ini->SectionExists("Form1_Grid1\\Columns\\Gone"));
  EXPECT_FALSE(ini->SectionExists("Form1_Grid1\\Columns\\Old"));
  EXPECT_TRUE(ini->SectionExists("Form1_Grid1\\Columns\\Grid1Column1"));
}

TEST_F(GridLayoutTest, AFailedSaveIsReportedAndTheGridStillFreed) {
  WriteIni("[Other]\nx=1\n");
  fs::permissions(Ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  TExceptionLog log;
  Application->OnException = TExceptionEvent(&log, &TExceptionLog::Handle);
  Create(Description({"Grid1Column1"}, IniLines()));
  Free();
  // The save fails while the form is being destroyed, so the error goes to the application's
  // handler instead of escaping from the delete, and it arrives once. The message names the file.
  ASSERT_EQ(log.Messages.size(), 1u);
  EXPECT_NE(log.Messages[0].find(Ini), String::npos) << log.Messages[0];
  EXPECT_EQ(ReadIniLines(), (std::vector<std::string>{"[Other]", "x=1"}));
  fs::permissions(Ini, fs::perms::owner_write, fs::perm_options::add);
}

// A disk that fills up while the layout is stored: the INI file or the settings file keeps its bytes.
TEST_F(GridLayoutTest, ALayoutThatCannotBeWrittenWholeLeavesTheOldFile) {
  const String regPath = "Software\\Veltrane Test\\Grid1";
  const struct Case {
    const char* Name;
    String Lines;
    std::string File;
  } cases[] = {
      {"INI file", IniLines(), Ini},
      {"registry",
       "    RegistryPath = '" + regPath + "'\n    Options = [egoColumnSizing, egoCanNavigation, egoStoreToRegistry]\n",
       Dir.File("registry/user.reg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const String text = Description({"Grid1Column1", "Grid1Column2"}, c.Lines);
    Create(text)->Columns(0)->SetWidth(120);
    Free();
    const std::string before = ReadTextFile(c.File);
    // Makes sure that the first layout reached this very file; without it, comparing the file with
    // itself later would prove nothing.
    ASSERT_NE(before.find("120"), std::string::npos);
    TExceptionLog log;
    Application->OnException = TExceptionEvent(&log, &TExceptionLog::Handle);
    {
      // Half the size of the stored layout is enough to begin writing but not to finish, so the
      // failure comes partway through. The limit ends with the block.
      TFullDisk full(before.size() / 2);
      Create(text)->Columns(0)->SetWidth(150);
      Free();
      EXPECT_EQ(ReadTextFile(c.File), before);
    }
    // log is local to this pass of the loop, so the handler has to go before it does.
    Application->OnException = nullptr;
    EXPECT_TRUE(LeftTemporaryFiles(fs::path(c.File).parent_path()).empty());
  }
}

TEST_F(GridLayoutTest, WithoutTheOptionTheFileIsNeitherReadNorWritten) {
  WriteIni("[Form1_Grid1\\Columns\\A]\nWidth=70\n");
  const auto before = ReadIniLines();
  // The option passed takes the place of egoStoreToIniFile. The stored 70 must then not be read,
  // and the 90 set below must not be written.
  TdxDBGrid* grid = Create(Description({"A"}, IniLines("egoCanAppend")));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Columns(0)->Width(), kDesignedWidth);
  grid->Columns(0)->SetWidth(90);
  Free();
  EXPECT_EQ(ReadIniLines(), before);
}

// A damaged file: each number of the layout at either end of its type, or past any screen. The grid still
// lays out, shows its rows and columns, hits and paints them, and writes back what it reads again.
TEST_F(GridLayoutTest, ADamagedLayoutLeavesAUsableGrid) {
  TTestDataSet ds;
  ds.AddFieldDef("ID", ftInteger);
  ds.AddFieldDef("NAME", ftString, 20);
  for (Integer i = 1; i <= 40; i++) ds.AddRow({i, "Row " + IntToStr(i)});
  ds.Open();
  // Three sections with 3, 3 and 9 numeric keys, each tried with three values, make 45 runs. Each
  // run damages one key and leaves the others out, so a failure points at a single key.
  const std::pair<String, std::vector<String>> stored[] = {
      {"", {"BandRowCount", "DefaultRowHeight", "HeaderPanelRowCount"}},
      {"\\Band\\Band0", {"ID", "Index", "Width"}},
      {"\\Columns\\A",
       {"BandIndex", "RowIndex", "ColIndex", "Index", "GroupIndex", "Width", "Sorted", "SortedOrder",
        "StoredRowIndex"}},
  };
  const String text = "object Form1: TForm\n  object Grid1: TdxDBGrid\n    Width = 500\n    Height = 600\n"
                      "    DataSource = Source1\n    KeyField = 'ID'\n    ShowBands = True\n" +
                      IniLines() +
                      "    object A: TdxDBGridColumn\n      FieldName = 'ID'\n    end\n"
                      "    object B: TdxDBGridColumn\n      FieldName = 'NAME'\n    end\n  end\nend\n";
  for (const auto& [section, names] : stored)
    for (const String& name : names)
      for (const char* value : {"-2147483648", "2147483647", "100000"}) {
        SCOPED_TRACE("[Form1_Grid1" + section + "] " + name + "=" + value);
        WriteIni("[Form1_Grid1" + section + "]\n" + name + "=" + value + "\n");
        // Create is not used here because the data source must be in the form, under its name,
        // before the text that refers to it is read.
        delete Form;
        Form = new TForm(nullptr);
        auto* source = new TDataSource(Form);
        source->SetName("Source1");
        source->SetDataSet(&ds);
        StringToComponent(text, Form);
        auto* grid = dynamic_cast<TdxDBGrid*>(Form->FindComponent("Grid1"));
        ASSERT_NE(grid, nullptr);
        Form->SetClientWidth(grid->Width());
        Form->SetClientHeight(grid->Height());
        Form->Show();

        EXPECT_GE(grid->DefaultRowHeight(), grid->MinRowHeight());
        EXPECT_LE(grid->DefaultRowHeight(), dxMaxRowHeight);
        TdxTreeListViewInfo info;
        grid->CalcViewInfo(info);
        EXPECT_GE(info.Rows.size(), 4u);
        EXPECT_GE(grid->FullVisibleRowCount(), 4);
        // Each column on view, scrolled to, shows its header (a column as wide as any is kept pushes the next
        // out of view until then); one put in no band or grouped by has left the header, as the user can do.
        EXPECT_GE(grid->GetVisibleColumnCount(), 1);
        // Places among the visible columns are turned into column numbers first, as the two differ
        // once a column is hidden or grouped by. Each column is scrolled into view and measured in
        // a fresh view info.
        for (Integer v = grid->GetVisibleColumnCount() - 1; v >= 0; v--) {
          const Integer column = grid->GetAbsoluteColumnIndex(v);
          grid->MakeColumnVisible(column);
          TdxTreeListViewInfo scrolled;
          grid->CalcViewInfo(scrolled);
          auto cell = std::find_if(scrolled.HeaderCells.begin(), scrolled.HeaderCells.end(),
                                   [&](const TdxTreeListHeaderInfo& h) { return h.Column == column; });
          ASSERT_NE(cell, scrolled.HeaderCells.end()) << "column " << column;
          EXPECT_GT(cell->ClipRect.Width(), 0);
          EXPECT_LE(cell->Rect.Width(), dxMaxItemWidth + 100);
          EXPECT_GT(cell->Rect.Height(), 0);
          EXPECT_LT(cell->Rect.Bottom, scrolled.RowsRect.Top + 1);
        }
        // The loop above scrolled the grid, so the earlier view info no longer matches what is on
        // screen.
        grid->CalcViewInfo(info);
        // The third row on screen is there to click on.
        ASSERT_FALSE(info.HeaderCells.empty());
        // The clipped rectangle is used because the middle of a very wide column can lie outside
        // the grid. It is a reference into info, which must not be calculated again while it is in
        // use.
        const TRect& first = info.HeaderCells.front().ClipRect;
        Integer y = info.RowsRect.Top;
        // Adds up the heights of rows 0 and 1 to reach the top of row 2. With rows 20 high
        // starting at 40, y becomes 80, and the hit test at 82 falls just inside the third row.
        for (size_t r = 0; r < 2 && r < info.Rows.size(); r++) y += info.Rows[r].Height;
        TdxTreeListHitInfo hit = grid->GetHitInfo(TPoint{(first.Left + first.Right) / 2, y + 2});
        EXPECT_TRUE(hit.Node != nullptr && hit.Row == 2) << "hit code " << int(hit.HitCode);
        TBitmap bitmap;
        bitmap.SetWidth(grid->Width());
        bitmap.SetHeight(grid->Height());
        grid->PaintTo(bitmap.Canvas()->Handle(), 0, 0);

        Free();
        TMemIniFile saved(Ini);
        // The default of 0 lies outside the accepted range, so a height missing from the saved
        // file fails as well.
        const Integer height = saved.ReadInteger("Form1_Grid1", "DefaultRowHeight", 0);
        EXPECT_TRUE(height >= 1 && height <= dxMaxRowHeight) << height;
        for (const char* column : {"A", "B"}) {
          const Integer width = saved.ReadInteger(String("Form1_Grid1\\Columns\\") + column, "Width", 0);
          EXPECT_TRUE(width >= 0 && width <= dxMaxItemWidth) << width;
        }
      }
}
