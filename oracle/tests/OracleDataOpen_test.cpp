// The Oracle dataset against the bundled client: opening, fields from the
// describe, fetching on demand into the record store, counting, numbering,
// bookmarks, filtering and blob values.
#include "oracle/OracleData.h"

#include "OracleTestEnv.h"

#include "platform/LargeBlocks.h"
#include "platform/Streaming.h"

#include <cstring>

using namespace oratest;

namespace {

// A consumer that keeps a window of records, as a grid does.
class TWindowLink : public TDataLink {
public:
  // The buffer count is the number of records the link asks the dataset to keep ready, which
  // drives how far an on-demand open fetches.
  explicit TWindowLink(Integer Rows) { SetBufferCount(Rows); }
};

// A connected session and a closed dataset for each test. The message hook and the filter compiler
// are globals, so SetUp installs or saves them and TearDown puts them back, or one test would
// change the next.
class TDataSetTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    S = Connect();
    DS = std::make_unique<TOracleDataSet>(nullptr);
    // The name shows up as the prefix of the dataset's error texts, such as "Emps: Bookmark not
    // found (4)".
    DS->SetName("Emps");
    DS->SetSession(S.get());
    OracleMessageHook = [](const String& Text) { Messages.push_back(Text); };
    Messages.clear();
    SavedCompiler = OracleFilterCompiler;
  }
  void TearDown() override {
    OracleMessageHook = nullptr;
    OracleFilterCompiler = SavedCompiler;
    // The dataset goes while its session still exists. Tests that have already reset one of the
    // two pointers lose nothing, as resetting an empty pointer does nothing.
    DS.reset();
    S.reset();
    TDatabaseTest::TearDown();
  }
  // Table R with N = 1 .. Count and NAME = 'R' || N.
  void Rows(Integer Count) {
    S->ExecSQL("create table r (n number(9), name varchar2(20))", false);
    InsertEach(S.get(), "insert into r values (:n, 'R' || :n)", Count);
    S->Commit();
  }
  void Open(const String& SQL) {
    // Closed first, so that the new text is not set on an open dataset and the query runs once, in
    // the Open below.
    DS->Close();
    DS->SQL()->SetText(SQL);
    DS->Open();
  }
  std::unique_ptr<TOracleSession> S;
  std::unique_ptr<TOracleDataSet> DS;
  // Static, so the hook's lambda reaches it without a capture. It outlives a single test, which is
  // why SetUp clears it.
  static inline std::vector<String> Messages;
  TOracleFilterCompiler SavedCompiler;
};

TEST_F(TDataSetTest, RowIdColumnGivesNoFieldButTheRecordsRowId) {
  S->ExecSQL("create table uddsql (recid number(9) not null, descr varchar2(40), sqltext long, created date)", false);
  S->ExecSQL("insert into uddsql values (1, 'Root', 'select 1 from dual', sysdate)", false);
  S->ExecSQL("insert into uddsql values (2, null, null, null)", false);
  Open("Select a.*, a.rowid from UDDSQL a");
  // Five columns are selected but four fields come out: the ROWID goes into the record's header
  // and is read through RowId().
  ASSERT_EQ(DS->FieldCount(), 4);
  EXPECT_EQ(DS->FindField("ROWID"), nullptr);
  struct {
    const char* Name;
    TFieldType Type;
    Integer Size;
    bool Required;
  } Expected[] = {
      {"RECID", ftInteger, 0, true},
      {"DESCR", ftString, 40, false},
      {"SQLTEXT", ftMemo, 0, false},
      {"CREATED", ftDateTime, 0, false},
  };
  for (Integer I = 0; I < 4; I++) {
    TField* F = DS->Fields()->Fields(I);
    EXPECT_EQ(F->FieldName(), Expected[I].Name);
    EXPECT_EQ(F->DataType(), Expected[I].Type) << Expected[I].Name;
    EXPECT_EQ(F->Size(), Expected[I].Size) << Expected[I].Name;
    // Required follows the column's NOT NULL, which RECID alone has.
    EXPECT_EQ(F->Required(), Expected[I].Required) << Expected[I].Name;
  }
  // Oracle writes an extended rowid as 18 characters.
  EXPECT_EQ(DS->RowId().size(), 18u);
  EXPECT_EQ(DS->FieldByName("RECID")->AsInteger(), 1);
  EXPECT_EQ(DS->FieldByName("DESCR")->AsString(), "Root");
  EXPECT_EQ(DS->FieldByName("SQLTEXT")->AsString(), "select 1 from dual");
  // The day alone is compared, since time has passed between sysdate at the insert and Now() here.
  EXPECT_EQ(Trunc(DS->FieldByName("CREATED")->AsDateTime()), Trunc(Now()));
  String First = DS->RowId();
  DS->Next();
  EXPECT_EQ(DS->RowId().size(), 18u);
  EXPECT_NE(DS->RowId(), First);
  for (const char* Name : {"DESCR", "SQLTEXT", "CREATED"}) EXPECT_TRUE(DS->FieldByName(Name)->IsNull()) << Name;
  EXPECT_TRUE(DS->CanModify());

  // Without the ROWID column there is none.
  Open("select recid from uddsql");
  EXPECT_EQ(DS->RowId(), "");
  EXPECT_FALSE(DS->HasRowId());
}

TEST_F(TDataSetTest, RepeatedColumnNamesAreNumbered) {
  // The first of the equal names stays as it is, and the later ones get _1 and _2, so FieldByName
  // can reach each of them.
  Open("select 1 name, 2 name, 3 name from dual");
  ASSERT_EQ(DS->FieldCount(), 3);
  EXPECT_EQ(DS->Fields()->Fields(0)->FieldName(), "NAME");
  EXPECT_EQ(DS->Fields()->Fields(1)->FieldName(), "NAME_1");
  EXPECT_EQ(DS->Fields()->Fields(2)->FieldName(), "NAME_2");
  EXPECT_EQ(DS->FieldByName("NAME_2")->AsInteger(), 3);
}

TEST_F(TDataSetTest, CountsOnTheServerAndNumbersRecordsPastTheFetchedOnes) {
  Rows(1000);
  DS->QueryAllRecords = false;
  DS->CountAllRecords = true;
  // Counts the fetch calls made from here on, so it has to be created before the open it measures.
  TFetchCalls Fetches;
  Open("select n, name from r order by n");
  EXPECT_EQ(Fetches.Calls, 0);  // the first block came with the execution
  EXPECT_EQ(DS->RecordCount(), 1000);
  EXPECT_EQ(Fetches.Calls, 1);  // the count's single row
  // Counting runs a query of its own and brings no further rows into the store, which still holds
  // at most the first block.
  EXPECT_LE(DS->Records()->Count(), 25);
  DS->SetRecNo(500);
  EXPECT_EQ(DS->RecNo(), 500);
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 500);
  // Row 500 is the end of the 20th block of 25. The first block came with the execution, so 19
  // more fetches are needed, after the one for the count.
  EXPECT_EQ(Fetches.Calls, 1 + 19);
  // Back within the fetched rows, and to the very last one.
  DS->SetRecNo(3);
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 3);
  DS->SetRecNo(1000);
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 1000);
  EXPECT_EQ(DS->RecNo(), 1000);

  // Without CountAllRecords the count is what the store holds.
  DS->Close();
  DS->CountAllRecords = false;
  DS->Open();
  // The same query now reports no more than the first block, because the rows still on the server
  // are not counted.
  EXPECT_LE(DS->RecordCount(), 25);
}

// The server count is built from the dataset's own SQL. Treating the '--' in the literal as a
// comment would cut the condition short, while the real comments, one of them containing the word
// "from", must do no harm.
TEST_F(TDataSetTest, ServerCountKeepsCommentMarksInsideLiterals) {
  Rows(30);
  S->ExecSQL("update r set name = 'a--b' where n <= 4", false);
  DS->QueryAllRecords = false;
  DS->CountAllRecords = true;
  DS->DeclareVariable("lo", otInteger);
  DS->SetVariable("lo", 2);
  Open("select * from r -- every row\r\nwhere name like '%--%' and n >= :lo /* from lo on */ order by n");
  // Rows 1 to 4 are named 'a--b' and :lo is 2, so rows 2, 3 and 4 count. The variable's value
  // therefore has to reach the count query too.
  EXPECT_EQ(DS->RecordCount(), 3);
}

TEST_F(TDataSetTest, ScrollingToTheEndFetchesInBlocksOfReadBuffer) {
  Rows(100);
  DS->QueryAllRecords = false;
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  TWindowLink Link(10);
  Link.SetDataSource(&Source);
  TFetchCalls Fetches;
  Open("select n from r order by n");
  // The link's window decides how many rows enter the store at the open: 10, although the block
  // already fetched holds more.
  EXPECT_EQ(DS->Records()->Count(), 10);
  EXPECT_EQ(Link.RecordCount(), 10);
  Integer Seen = 1;
  // MoveBy returns the distance it moved, so the loop ends when a step past row 100 gives 0.
  while (DS->MoveBy(1) == 1) {
    Seen++;
    EXPECT_EQ(DS->FieldByName("N")->AsInteger(), Seen);
  }
  EXPECT_EQ(Seen, 100);
  // Blocks 2 to 4, and the one that finds no more rows.
  EXPECT_EQ(Fetches.Calls, 4);
  EXPECT_EQ(DS->RecordCount(), 100);
  Link.SetDataSource(nullptr);
}

TEST_F(TDataSetTest, ChunksGrowWithTheStore) {
  Rows(130);
  Open("select n from r");
  ASSERT_EQ(DS->Records()->Count(), 130);
  ASSERT_EQ(DS->Records()->ChunkCount(), 5);
  // The sizes fit half of the rows stored so far, with 26 as the smallest: 78 / 2 = 39 and 117 / 2
  // = 58, while 52 / 2 is still 26.
  Integer Expected[] = {26, 26, 26, 39, 58};
  Integer Before = 0;
  Integer Starts[] = {0, 26, 52, 78, 117};
  for (Integer I = 0; I < 5; I++) {
    EXPECT_EQ(DS->Records()->ChunkCapacity(I), Expected[I]);
    EXPECT_EQ(Before, Starts[I]);
    Before += DS->Records()->ChunkUsed(I);
  }
  // The last chunk starts at row 117, so the 130 rows fill 13 of its 58 places.
  EXPECT_EQ(DS->Records()->ChunkUsed(4), 13);
}

// Wide records reach large blocks after a few hundred rows. A reopened store
// takes the blocks its last open left, the large ones and the smaller first
// chunks alike, whose bytes still hold the old rows: shorter texts and NULLs
// must read as themselves.
TEST_F(TDataSetTest, LargeStoreGoesOnInLargeBlocksThatTheNextOpenReuses) {
  S->ExecSQL("create table w (n number(9), txt varchar2(4000))", false);
  InsertEach(S.get(), "insert into w values (:n, 'W' || :n || '-' || :n)", 1500);
  S->Commit();
  // Taken before the open, so the later checks measure this dataset's blocks and not those already
  // in use elsewhere.
  std::size_t InUse = LargeBlockBytesInUse();
  // Nothing kept from earlier tests: the blocks are what the close keeps, with room in the reserves.
  const std::size_t Reserve = KeptBlockReserve(), LargeReserve = LargeBlockReserve();
  SetKeptBlockReserve(0);
  SetKeptBlockReserve(Reserve);
  SetLargeBlockReserve(0);
  SetLargeBlockReserve(LargeReserve);
  // Shared by both opens. Text gives the value expected in row N, with an empty string standing
  // for NULL. An ASSERT that fails here leaves the lambda and not the test.
  auto Check = [&](const char* Case, auto Text) {
    SCOPED_TRACE(Case);
    ASSERT_EQ(DS->Records()->Count(), 1500);
    Integer Chunks = DS->Records()->ChunkCount();
    Integer Large = DS->Records()->ChunkCapacity(Chunks - 1);
    // A large chunk holds as many whole records as fit in a block once 16 bytes are set aside.
    EXPECT_EQ(Large, Integer((LargeBlockSize - 16) / std::size_t(DS->FullRecordSize())));
    EXPECT_EQ(DS->Records()->ChunkCapacity(Chunks - 2), Large);
    // The last two chunks are the large ones, and each takes one block.
    EXPECT_EQ(LargeBlockBytesInUse(), InUse + 2 * LargeBlockSize);
    Integer N = 0;
    for (DS->First(); !DS->Eof(); DS->Next()) {
      ++N;
      ASSERT_EQ(DS->FieldByName("N")->AsInteger(), N);
      ASSERT_EQ(DS->FieldByName("TXT")->AsString(), Text(N)) << N;
      ASSERT_EQ(DS->FieldByName("TXT")->IsNull(), Text(N).empty()) << N;
    }
    EXPECT_EQ(N, 1500);
  };
  Open("select n, txt from w order by n");
  Check("first open", [](Integer N) { return "W" + IntToStr(N) + "-" + IntToStr(N); });
  // Adds up the chunks before the two large ones. Each is its records plus 16 bytes, brought to a
  // block step by KeptBlockStep, so the sum can be compared exactly with the bytes kept after the
  // close.
  std::size_t FirstChunks = 0;
  for (Integer I = 0; I < DS->Records()->ChunkCount() - 2; I++)
    FirstChunks += KeptBlockStep(std::size_t(DS->Records()->ChunkCapacity(I)) * std::size_t(DS->FullRecordSize()) + 16);
  DS->Close();
  // The close gives the large blocks back as kept blocks: in use falls to the starting figure
  // while the kept amount covers both.
  EXPECT_EQ(LargeBlockBytesInUse(), InUse);
  ASSERT_GE(LargeBlockBytesKept(), 2 * LargeBlockSize);
  std::size_t Kept = LargeBlockBytesKept();
  EXPECT_GT(FirstChunks, 0u);
  EXPECT_EQ(KeptBlockBytesKept(), FirstChunks);

  // Both updates leave values shorter than the old ones, so a read that ran past the new text or
  // ignored the NULL flag would show the leftover bytes.
  S->ExecSQL("update w set txt = 'S' where n <= 750", false);
  S->ExecSQL("update w set txt = null where n > 750", false);
  S->Commit();
  DS->Open();
  // The second open takes its two large blocks out of the kept ones, and the smaller chunks use up
  // the small reserve to the last byte.
  EXPECT_EQ(LargeBlockBytesKept(), Kept - 2 * LargeBlockSize);
  EXPECT_EQ(KeptBlockBytesKept(), 0u);
  Check("reopened", [](Integer N) { return N <= 750 ? String("S") : String(); });
}

// The reports' row generator over 70,000 rows: each row takes slots of the sizes the query
// describes (a number, and 'row ' || level as 44 characters), under a hundred bytes a row where
// two texts described as 4000 characters took 8 KB; the whole store stays far below 25 MB.
TEST_F(TDataSetTest, GeneratedRowsTakeSlotsOfTheirDescribedSizes) {
  const std::size_t Empty = LargeBlockBytesInUse();
  Open("select level n, 'row ' || level txt from dual connect by level <= 70000");
  ASSERT_EQ(DS->RecordCount(), 70000);
  EXPECT_EQ(DS->FieldByName("N")->DataType(), ftFloat);
  EXPECT_EQ(DS->FieldByName("TXT")->DataType(), ftString);
  EXPECT_EQ(DS->FieldByName("TXT")->Size(), 44);
  const Integer BytesPerRow = DS->FullRecordSize();
  EXPECT_LE(BytesPerRow, 96);
  // The large blocks are measured, and chunks below 1000 records are added from their capacity
  // times the record size, since they do not count as large blocks.
  std::size_t Store = LargeBlockBytesInUse() - Empty;
  for (Integer I = 0; I < DS->Records()->ChunkCount(); I++)
    if (DS->Records()->ChunkCapacity(I) < 1000) Store += std::size_t(DS->Records()->ChunkCapacity(I) * BytesPerRow);
  // 25 << 20 is 26,214,400 bytes, which allows about 374 bytes for each of the 70,000 rows, well
  // above the 96 of a record.
  EXPECT_LT(Store, std::size_t(25) << 20) << BytesPerRow << " bytes a row";
  DS->Last();
  EXPECT_EQ(DS->FieldByName("TXT")->AsString(), "row 70000");
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 70000);
}

TEST_F(TDataSetTest, EmptyStringMakesTheFieldNull) {
  Rows(1);
  Open("select n, name, rowid from r");
  DS->Edit();
  TField* Name = DS->FieldByName("NAME");
  Name->SetAsString("abc");
  EXPECT_EQ(Name->AsString(), "abc");
  // Oracle has no empty string apart from NULL, and the field follows that as soon as it is set.
  Name->SetAsString("");
  EXPECT_TRUE(Name->IsNull());
  // A value longer than the field is cut to its size.
  Name->SetAsString(String(30, 'x'));
  EXPECT_EQ(Name->AsString(), String(20, 'x'));
  DS->FieldByName("N")->Clear();
  EXPECT_TRUE(DS->FieldByName("N")->IsNull());
  // The cancel brings back both fields, the cut text and the cleared number, so the edits were
  // made on a copy of the record.
  DS->Cancel();
  EXPECT_EQ(Name->AsString(), "R1");
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 1);
}

TEST_F(TDataSetTest, NewRecordIsNullInEveryField) {
  Rows(2);
  Open("select n, name from r");
  // Appending works although the select has no ROWID; the new record then has an empty one.
  DS->Append();
  EXPECT_TRUE(DS->FieldByName("N")->IsNull());
  EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
  EXPECT_EQ(DS->RowId(), "");
  // Cancelled, it leaves nothing behind.
  DS->FieldByName("N")->SetAsInteger(9);
  DS->Cancel();
  EXPECT_EQ(DS->RecordCount(), 2);
}

TEST_F(TDataSetTest, ChangingSQLReopensAnOpenDataSet) {
  Rows(3);
  Integer Opens = 0, Closes = 0;
  DS->AfterOpen = [&](TDataSet*) { Opens++; };
  DS->AfterClose = [&](TDataSet*) { Closes++; };
  TStringList Text;
  Text.SetText("select n from r");
  // On a closed dataset the new text is merely stored. On an open one, as below, it closes and
  // opens again, which makes the second open and the single close.
  DS->SetSQL(&Text);
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(Opens, 0);
  DS->Open();
  Text.SetText("select name from r order by n");
  DS->SetSQL(&Text);
  EXPECT_TRUE(DS->Active());
  EXPECT_EQ(Opens, 2);
  EXPECT_EQ(Closes, 1);
  EXPECT_EQ(DS->Fields()->Fields(0)->FieldName(), "NAME");
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "R1");
}

TEST_F(TDataSetTest, LogOffClosesTheDataSet) {
  Rows(3);
  Open("select n from r");
  // The session closes its datasets when it logs off. The dataset keeps its SQL and session, so a
  // plain Open works after the next logon.
  S->LogOff();
  EXPECT_FALSE(DS->Active());
  S->LogOn();
  DS->Open();
  EXPECT_EQ(DS->RecordCount(), 3);
}

// At the tenth record the handler picks the case's action: afStop keeps the ten fetched so far,
// afAbort drops them all, and afContinue goes on to 30.
TEST_F(TDataSetTest, AfterFetchRecordCanStopOrDropTheFetch) {
  Rows(30);
  struct {
    TAfterFetchRecordAction Action;
    Integer Count;
  } Cases[] = {{afStop, 10}, {afAbort, 0}, {afContinue, 30}};
  for (auto& C : Cases) {
    DS->Close();
    Integer Fetched = 0;
    DS->AfterFetchRecord = [&](TOracleDataSet* Sender, bool Accept, TAfterFetchRecordAction& Action) {
      EXPECT_EQ(Sender, DS.get());
      EXPECT_TRUE(Accept);
      // Action is left alone for the other records, so they are taken with the value the dataset
      // passes in.
      if (++Fetched == 10) Action = C.Action;
    };
    Open("select n from r order by n");
    EXPECT_EQ(DS->RecordCount(), C.Count) << int(C.Action);
    // Last would fetch whatever is still to come, so an unchanged count shows that the fetch
    // really ended.
    DS->Last();
    EXPECT_EQ(DS->RecordCount(), C.Count) << int(C.Action);
    // The query keeps its description: the column types are still known.
    EXPECT_EQ(DS->OracleFieldType(DS->FieldByName("N")), otInteger);
  }
}

TEST_F(TDataSetTest, BookmarksFindRecordsThatAreStillStored) {
  Rows(5);
  Open("select n from r order by n");
  DS->Next();
  DS->Next();
  TBookmark Third = DS->GetBookmark();
  DS->First();
  TBookmark First = DS->GetBookmark();
  EXPECT_LT(DS->CompareBookmarks(First, Third), 0);
  EXPECT_EQ(DS->CompareBookmarks(Third, Third), 0);
  // An empty bookmark sorts after a set one, whichever side it is on.
  EXPECT_EQ(DS->CompareBookmarks(TBookmark(), Third), 1);
  EXPECT_EQ(DS->CompareBookmarks(Third, TBookmark()), -1);
  EXPECT_TRUE(DS->BookmarkValid(Third));
  DS->GotoBookmark(Third);
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 3);

  // The store is read again with fewer rows: the old bookmark is gone.
  S->ExecSQL("delete from r where n >= 2", false);
  DS->Refresh();
  // Four bytes, lowest first, giving record 4, the number the error names. The length is passed
  // because the text contains zero bytes.
  TBookmark Gone = TBookmark("\x04\0\0\0", 4);
  EXPECT_FALSE(DS->BookmarkValid(Gone));
  // One row is left after the delete, and the first record's bookmark still fits it after the
  // refresh.
  EXPECT_TRUE(DS->BookmarkValid(First));
  EXPECT_EQ(ErrorOf([&] { DS->GotoBookmark(Gone); }), "Emps: Bookmark not found (4)");
}

// The filter hides records without removing them: ten are stored and the five even ones are
// visible. Switching it off therefore needs no fetch.
TEST_F(TDataSetTest, FilteredRecordsStayStored) {
  Rows(10);
  TFetchCalls Fetches;
  DS->OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("N")->AsInteger() % 2 == 0; };
  DS->SetFiltered(true);
  Open("select n from r order by n");
  EXPECT_EQ(DS->RecordCount(), 5);
  EXPECT_EQ(DS->Records()->Count(), 10);
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 2);
  DS->Last();
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 10);
  Integer Before = Fetches.Calls;
  DS->SetFiltered(false);
  EXPECT_EQ(DS->RecordCount(), 10);
  // Changing Filtered also moves the dataset, from the last record back to the first.
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 1);
  EXPECT_EQ(Fetches.Calls, Before);
}

TEST_F(TDataSetTest, FilterTextGoesThroughTheInstalledCompiler) {
  Rows(6);
  String Compiled;
  // Stands in for a compiler by reading the filter text as a limit. The test it returns looks at
  // the current record of D, so the dataset has to place itself on a record before calling it.
  OracleFilterCompiler = [&](TOracleDataSet* D, const String& Text, TFilterOptions) -> TOracleFilterTest {
    Compiled = Text;
    Integer Limit = StrToInt(Text);
    return [D, Limit] { return D->FieldByName("N")->AsInteger() > Limit; };
  };
  Open("select n from r order by n");
  DS->SetFilter("4");
  // The text alone filters nothing while Filtered is off, so the six rows remain.
  EXPECT_EQ(DS->RecordCount(), 6);
  DS->SetFiltered(true);
  EXPECT_EQ(Compiled, "4");
  EXPECT_EQ(DS->RecordCount(), 2);
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 5);
  // With Filtered on, a new text takes effect at once: rows 2 to 6 pass the limit of 1.
  DS->SetFilter("1");
  EXPECT_EQ(DS->RecordCount(), 5);
}

// The store keeps one list of all records and one of the visible ones. Freshly fetched records
// have ids counting from 1, so Record(2), by index in the full list, is the record with id 3.
TEST_F(TDataSetTest, FilteredListKeepsTheStoreOrder) {
  Rows(5);
  DS->OnFilterRecord = [](TDataSet* D, bool& Accept) {
    Integer N = D->FieldByName("N")->AsInteger();
    Accept = N == 2 || N == 4;
  };
  DS->SetFiltered(true);
  Open("select n from r order by n");
  TRecordDataList* Store = DS->Records();
  auto Record = [&](Integer All) { return static_cast<TRecordBuffer>(Store->Items(All)); };
  auto Visible = [&] {
    String S;
    for (Integer I = 0; I < Store->VisibleCount(); I++) S += IntToStr(RecordHeader(Store->RecordAt(I))->RecordId);
    return S;
  };
  EXPECT_EQ(Visible(), "24");
  // The record finds its place by the order of the full list: 3 goes between 2 and 4 and not to
  // the end.
  Store->InsertFiltered(Record(2), false);
  EXPECT_EQ(Visible(), "234");
  Store->InsertFiltered(Record(4), false);
  EXPECT_EQ(Visible(), "2345");
  Store->InsertFiltered(Record(0), false);
  EXPECT_EQ(Visible(), "12345");
  EXPECT_EQ(ErrorOf([&] { Store->InsertFiltered(Record(2), false); }),
            "BUG: Duplicate record in filtered list (2)");
  EXPECT_EQ(Store->ToAllIndex(1), 1);
  // An index past the visible records maps to the end of the full list, here 5, the number of
  // records.
  EXPECT_EQ(Store->ToAllIndex(9), 5);
  EXPECT_EQ(Store->ToFilteredIndex(3), 3);
  EXPECT_NE(ErrorOf([&] { Store->RecordAt(7); }), "(no error)");
  // The two errors above produced one message in the hook between them.
  ASSERT_EQ(Messages.size(), 1u);

  // Deleting and inserting by visible position keep both lists in step.
  Store->DeleteRecord(1, true);
  // Position 1 is a visible position and held record 2, which leaves both lists.
  EXPECT_EQ(Visible(), "1345");
  EXPECT_EQ(Store->Count(), 4);
  TRecordBuffer New = Store->InsertRecord(1, true);
  // The caller fills in the header of a new record. Blobs is set to null so that the record claims
  // no blob values, and the id 7 makes it recognisable in Visible().
  RecordHeader(New)->Blobs = nullptr;
  RecordHeader(New)->RecordId = 7;
  EXPECT_EQ(Visible(), "17345");
  EXPECT_EQ(Store->IndexOf(New), 1);
  EXPECT_EQ(Store->Count(), 5);
}

TEST_F(TDataSetTest, BlobStreamWritesAndReads) {
  S->ExecSQL("create table b (n number(9), memo clob)", false);
  S->ExecSQL("insert into b values (1, 'stored text')", false);
  S->Commit();
  Open("select n, memo, rowid from b");
  auto* Memo = dynamic_cast<TBlobField*>(DS->FieldByName("MEMO"));
  ASSERT_NE(Memo, nullptr);
  EXPECT_EQ(Memo->DataType(), ftMemo);
  EXPECT_EQ(Memo->AsString(), "stored text");

  // A write stream is refused outside edit and insert. The unique_ptr would free the stream if one
  // were returned after all.
  EXPECT_EQ(ErrorOf([&] { std::unique_ptr<TStream>(DS->CreateBlobStream(Memo, bmWrite)); }),
            "Emps: Dataset not in edit or insert mode");
  {
    std::unique_ptr<TStream> Read(DS->CreateBlobStream(Memo, bmRead));
    char Buffer[4];
    Read->Seek(0, soEnd);
    EXPECT_EQ(Read->Read(Buffer, 4), 0);
  }

  DS->Edit();
  Integer Changes = 0;
  Memo->OnChange = [&](TField*) { Changes++; };
  {
    std::unique_ptr<TStream> Write(DS->CreateBlobStream(Memo, bmWrite));
    // bmWrite starts from an empty value and drops "stored text".
    EXPECT_EQ(Write->Size(), 0);
    // Seeking past the end is allowed. The gap is filled with zero bytes by the write, so 5 and 3
    // make a size of 8.
    Write->Seek(5, soBeginning);
    EXPECT_EQ(Write->Write("abc", 3), 3);
    EXPECT_EQ(Write->Size(), 8);
  }
  // The stream is gone by now, as its block has closed. Its seek and write together count as one
  // change of the field.
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Memo->Modified());
  EXPECT_EQ(Memo->AsString(), String("\0\0\0\0\0abc", 8));
  {
    // Read-write continues the value the field holds.
    std::unique_ptr<TStream> More(DS->CreateBlobStream(Memo, bmReadWrite));
    More->Seek(0, soEnd);
    More->Write("!", 1);
  }
  EXPECT_EQ(Memo->AsString(), String("\0\0\0\0\0abc!", 9));
  // The cancel returns the stored value and clears Modified, although two streams have written to
  // the field.
  DS->Cancel();
  EXPECT_FALSE(Memo->Modified());
  EXPECT_EQ(Memo->AsString(), "stored text");

  DS->Edit();
  {
    // This time nothing was written before in the edit, so the stream starts from the stored text
    // and appends to that.
    std::unique_ptr<TStream> Append(DS->CreateBlobStream(Memo, bmReadWrite));
    Append->Seek(0, soEnd);
    Append->Write("!", 1);
  }
  EXPECT_EQ(Memo->AsString(), "stored text!");
  DS->Cancel();
}

TEST_F(TDataSetTest, StoredOpenDataSetOpensWithItsFormUnlessDesignActivation) {
  Rows(3);
  // The form text sets Active in both rounds. With DesignActivation on, the dataset stays closed
  // when loaded in a running program.
  for (bool DesignActivation : {false, true}) {
    TDataModule Module(nullptr);
    StringToComponent(String("object Data: TDataModule\r\n"
                             "  object Session1: TOracleSession\r\n"
                             "    LogonUsername = 'scott'\r\n"
                             "    LogonPassword = 'tiger'\r\n"
                             "    LogonDatabase = 'db'\r\n"
                             "    Connected = True\r\n"
                             "  end\r\n"
                             "  object R: TOracleDataSet\r\n"
                             "    SQL.Strings = (\r\n"
                             "      'select n from r')\r\n"
                             "    Session = Session1\r\n") +
                          (DesignActivation ? "    DesignActivation = True\r\n" : "") +
                          "    Active = True\r\n"
                          "  end\r\n"
                          "end\r\n",
                      &Module);
    // The module owns the loaded components, so R and its session go with it at the end of the
    // round.
    auto* R = dynamic_cast<TOracleDataSet*>(Module.FindComponent("R"));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Active(), !DesignActivation);
    if (R->Active()) {
      EXPECT_EQ(R->RecordCount(), 3);
    }
  }
}

TEST_F(TDataSetTest, DictionaryOptionsShapeNumericFields) {
  S->ExecSQL("create table m (amount number(10,2), qty number(5), plain number)", false);
  S->ExecSQL("insert into m values (1234.5, 7, 1)", false);
  // Both options are set before the open, because the fields get their formats and limits when
  // they are created.
  DS->OracleDictionary()->RangeValues = true;
  DS->OracleDictionary()->SetDisplayFormats(true);
  Open("select amount, qty, plain from m");
  auto* Amount = dynamic_cast<TFloatField*>(DS->FieldByName("AMOUNT"));
  ASSERT_NE(Amount, nullptr);
  EXPECT_EQ(Amount->DisplayFormat(), "##,###,##0.00");
  EXPECT_EQ(Amount->EditFormat(), "#######0.00");
  // The display format has 13 characters, and one more leaves room for a minus sign.
  EXPECT_EQ(Amount->DisplayWidth(), 14);
  // number(10,2) leaves 10 - 2 = 8 digits before the point, hence eight nines and two decimals.
  EXPECT_DOUBLE_EQ(Amount->MaxValue(), 99999999.99);
  EXPECT_DOUBLE_EQ(Amount->MinValue(), -99999999.99);
  auto* Qty = dynamic_cast<TIntegerField*>(DS->FieldByName("QTY"));
  ASSERT_NE(Qty, nullptr);
  EXPECT_EQ(Qty->MaxValue(), 99999);
  EXPECT_EQ(Qty->MinValue(), -99999);
  // Five digits and a sign.
  EXPECT_EQ(Qty->DisplayWidth(), 6);
  EXPECT_EQ(Amount->DisplayText(), "1,234.50");
  // Switching the formats off opens the dataset again, without them.
  DS->OracleDictionary()->SetDisplayFormats(false);
  EXPECT_TRUE(DS->Active());
  EXPECT_EQ(dynamic_cast<TFloatField*>(DS->FieldByName("AMOUNT"))->DisplayFormat(), "");
}

TEST_F(TDataSetTest, OpeningRefusals) {
  Rows(2);
  DS->CachedUpdates = true;
  EXPECT_EQ(ErrorOf([&] { Open("select n from r"); }), "CachedUpdates requires a rowid!");
  EXPECT_FALSE(DS->Active());
  // CachedUpdates is still on; adding the ROWID to the select is enough to make the open succeed.
  Open("select n, rowid from r");
  EXPECT_TRUE(DS->Active());
  // Block reading is not offered.
  DS->SetBlockReadSize(10);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->BlockReadSize(), 0);
}

TEST_F(TDataSetTest, FreedSessionLeavesTheDataSetClosedAndDetached) {
  Rows(2);
  Open("select n from r");
  // Destroys the session under an open dataset, which has to close and let go of its pointer, as a
  // later Open would otherwise use a freed session.
  S.reset();
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(DS->Session(), nullptr);
  EXPECT_EQ(ErrorOf([&] { DS->Open(); }), "Session undefined");
}

TEST_F(TDataSetTest, NewDetailRecordTakesTheMastersValues) {
  Rows(2);
  S->ExecSQL("update r set name = null where n = 2", false);
  S->ExecSQL("create table d (n number(9), name varchar2(20), note varchar2(10))", false);
  TOracleDataSet Master(nullptr);
  Master.SetSession(S.get());
  Master.SQL()->SetText("select n, name from r order by n");
  Master.Open();
  DS->SetMaster(&Master);
  DS->SetMasterFields("N;NAME");
  DS->SetDetailFields("N;NAME");
  DS->DeclareVariable("n", otInteger);
  DS->DeclareVariable("name", otString);
  Open("select n, name, note from d where n = :n and name = :name");
  // The insert copies the linked fields from the master's current row, 1 and 'R1'. NOTE is not
  // linked and takes no part.
  DS->Insert();
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 1);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "R1");
  DS->Cancel();
  Master.Next();
  // The master's second row has a null NAME, so there is no value to link by. The insert is
  // refused and the dataset returns to browsing.
  EXPECT_EQ(ErrorOf([&] { DS->Insert(); }), "Emps: Field 'NAME' must have a value");
  EXPECT_EQ(DS->State(), dsBrowse);
  // Master is a local and goes before the dataset does, so the link is taken off first.
  DS->SetMaster(nullptr);
}

TEST_F(TDataSetTest, ExtraFieldInfoDescribesEachColumn) {
  Rows(1);
  auto* Def = DS->QBEDefinition()->FieldDefs()->AddItem<TQBEFieldDef>();
  // Given in lower case, yet it applies to the column that Oracle describes as NAME.
  Def->FieldName = "name";
  Def->Queryable = false;
  Def->IgnoreCase = true;
  Open("select rowid, n, name from r");
  ASSERT_EQ(DS->FieldCount(), 2);
  TExtraFieldInfo* N = DS->ExtraFieldInfo(1);
  TExtraFieldInfo* Name = DS->ExtraFieldInfo(2);
  ASSERT_NE(N, nullptr);
  ASSERT_NE(Name, nullptr);
  EXPECT_EQ(DS->ExtraFieldInfo(3), nullptr);
  EXPECT_EQ(N->Field, DS->FieldByName("N"));
  // ROWID is column 0 of the select, so N has column index 1, although it is the first field.
  EXPECT_EQ(N->ColumnIndex, 1);
  EXPECT_EQ(Name->ColumnIndex, 2);
  // Flag byte and value, field after field.
  EXPECT_EQ(N->DataOffset, 0);
  EXPECT_EQ(Name->DataOffset, 5);
  // N takes a flag byte and 4 bytes. NAME takes a flag byte, 20 characters and one byte more,
  // which makes 22.
  EXPECT_EQ(DS->RecordSize(), 5 + 22);
  EXPECT_EQ(N->QBEVariable, "zor__qbe1");
  EXPECT_EQ(Name->QBEVariable, "zor__qbe2");
  EXPECT_TRUE(VarIsNull(N->QBEValue));
  EXPECT_EQ(String(reinterpret_cast<char*>(N->QBEFlags), 4), String("\1\0\0\0", 4));
  // Compared with N, which has no definition, Queryable off clears the first byte and IgnoreCase
  // on sets the third.
  EXPECT_EQ(String(reinterpret_cast<char*>(Name->QBEFlags), 4), String("\0\0\1\0", 4));
  EXPECT_EQ(DS->OracleFieldType(DS->FieldByName("NAME")), otString);
}

// The entries are written by hand instead of by posting, so the refresh alone has to bring the
// changes into the rows.
TEST_F(TDataSetTest, FetchingShowsTheLoggedChanges) {
  Rows(4);
  DS->CachedUpdates = true;
  Open("select n, rowid from r order by n");
  TRecordDataList* Store = DS->Records();
  // Row 2 deleted, row 3 changed to 33, 99 inserted as the second row.
  TChangeLogItem* Deleted = DS->AddChangeLogItem();
  // An entry has no record id until it is given an image.
  EXPECT_EQ(Deleted->RecordId(), -1);
  Deleted->Kind = 'D';
  Deleted->SetOldRecord(Store->RecordAt(1));
  Deleted->Index = 1;
  EXPECT_EQ(Deleted->RecordId(), 2);
  DS->SetRecNo(3);
  TChangeLogItem* Updated = DS->AddChangeLogItem();
  Updated->Kind = 'U';
  Updated->SetOldRecord(Store->RecordAt(2));
  DS->Edit();
  DS->FieldByName("N")->SetAsInteger(33);
  // The edit buffer serves as the source of the new image, and the cancel that follows leaves the
  // stored row untouched.
  Updated->SetNewRecord(DS->ActiveBuffer());
  DS->Cancel();
  DS->First();
  TChangeLogItem* Inserted = DS->AddChangeLogItem();
  Inserted->Kind = 'I';
  Inserted->Index = 1;
  DS->Insert();
  DS->FieldByName("N")->SetAsInteger(99);
  Inserted->SetNewRecord(DS->ActiveBuffer());
  DS->Cancel();
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 1);

  DS->Refresh();
  String Seen;
  for (DS->First(); !DS->Eof(); DS->Next()) Seen += DS->FieldByName("N")->AsString() + " ";
  // Rows 1 2 3 4 lose the 2, the 3 becomes 33, and 99 goes in at index 1, which moves the 33 to
  // index 2.
  EXPECT_EQ(Seen, "1 99 33 4 ");
  EXPECT_TRUE(Deleted->Placed && Updated->Placed && Inserted->Placed);
  EXPECT_EQ(Inserted->Index, 1);
  EXPECT_EQ(Updated->Index, 2);
  // Each entry knows the record it is shown as.
  EXPECT_EQ(RecordHeader(Store->RecordAt(1))->RecordId, Inserted->RecordId());
  EXPECT_EQ(RecordHeader(Store->RecordAt(2))->RecordId, Updated->RecordId());
  EXPECT_EQ(String(RecordHeader(Store->RecordAt(2))->RowId), String(RecordHeader(Updated->OldRecord)->RowId));
}

TEST_F(TDataSetTest, DetailFollowsItsMastersRecord) {
  Rows(3);
  S->ExecSQL("create table d (n number(9), x varchar2(5))", false);
  S->ExecSQL("insert into d values (1, 'a')", false);
  S->ExecSQL("insert into d values (1, 'b')", false);
  S->ExecSQL("insert into d values (2, 'c')", false);
  TOracleDataSet Master(nullptr);
  Master.SetSession(S.get());
  Master.SQL()->SetText("select n from r order by n");
  Master.Open();
  Integer Queries = 0;
  // Counts how often the detail query runs; walking through its rows does not add to it.
  DS->BeforeQuery = [&](TOracleDataSet*) { Queries++; };
  DS->SetMaster(&Master);
  DS->SetMasterFields("N");
  DS->SetDetailFields("N");
  DS->DeclareVariable("n", otInteger);
  Open("select n, x from d where n = :n order by x");
  // This local lambda hides the fixture's Rows, which has already done its work above.
  auto Rows = [&] {
    String Seen;
    for (DS->First(); !DS->Eof(); DS->Next()) Seen += DS->FieldByName("X")->AsString();
    return Seen;
  };
  EXPECT_EQ(Rows(), "ab");
  Master.Next();
  EXPECT_EQ(Rows(), "c");
  Master.Next();
  EXPECT_EQ(Rows(), "");
  // One query for the open and one for each of the two moves of the master, including the move to
  // a row without details.
  EXPECT_EQ(Queries, 3);
  // The master's controls hear of a change, but its record is the same one.
  Master.DisableControls();
  // Enabling the controls notifies the detail again, but the linked value is still 3, so it does
  // not query.
  Master.EnableControls();
  EXPECT_EQ(Queries, 3);
  // A new master record has no details yet.
  Master.First();
  EXPECT_EQ(Rows(), "ab");
  Master.Insert();
  EXPECT_TRUE(DS->IsEmpty());
  Master.Cancel();
  EXPECT_EQ(Rows(), "ab");
  Master.Close();
  // The detail stays open when its master closes and merely shows no rows.
  EXPECT_TRUE(DS->Active());
  EXPECT_TRUE(DS->IsEmpty());
  DS->SetMaster(nullptr);
}

TEST_F(TDataSetTest, CalculatedFieldsLiveAfterTheData) {
  Rows(3);
  // Creating the fields by hand before the open makes them the dataset's fields, in place of ones
  // made from the describe. The dataset owns them, so they are not deleted here.
  auto* N = new TIntegerField(DS.get());
  N->SetFieldName("N");
  N->SetDataSet(DS.get());
  auto* Name = new TStringField(DS.get());
  Name->SetFieldName("NAME");
  Name->SetSize(20);
  Name->SetDataSet(DS.get());
  auto* Label = new TStringField(DS.get());
  Label->SetFieldName("LABEL");
  Label->SetSize(10);
  Label->SetFieldKind(fkCalculated);
  Label->SetDataSet(DS.get());
  Integer Calls = 0;
  DS->OnCalcFields = [&](TDataSet*) {
    Calls++;
    Label->SetAsString("#" + N->AsString());
  };
  // The filter sees the data fields, never a calculation.
  DS->OnFilterRecord = [&](TDataSet*, bool& Accept) { Accept = N->AsInteger() != 2; };
  DS->SetFiltered(true);
  Open("select n, name from r order by n");
  String Seen;
  for (DS->First(); !DS->Eof(); DS->Next())
    Seen += Label->AsString() + "/" + Name->AsString() + "/" + N->AsString() + " ";
  EXPECT_EQ(Seen, "#1/R1/1 #3/R3/3 ");
  // At least one calculation for each of the two visible rows; the exact number is left open.
  EXPECT_GE(Calls, 2);
  // The calculated text of 10 characters takes a flag byte and one byte more, as a data field
  // does.
  EXPECT_EQ(DS->CalcFieldsSize(), 12);
}

TEST_F(TDataSetTest, AllRowsAreFetchedUnderTheDataSetsCursor) {
  Rows(60);
  static std::vector<TCursor> Shown;
  Shown.clear();
  // The hook sets a cursor and returns the one before it, which the dataset needs to put the old
  // one back. Its list is static because the lambda captures nothing.
  OracleScreenCursorHook = [](TCursor C) {
    TCursor Before = Shown.empty() ? TCursor(0) : Shown.back();
    Shown.push_back(C);
    return Before;
  };
  DS->SetCursor(-12);
  Open("select n from r");
  OracleScreenCursorHook = nullptr;
  EXPECT_EQ(DS->Records()->Count(), 60);
  // Shown while fetching (the session shows its own around each call), then put back.
  EXPECT_NE(std::find(Shown.begin(), Shown.end(), TCursor(-12)), Shown.end());
  // The last cursor set is 0, the value the hook returned as the first "before".
  EXPECT_EQ(Shown.back(), 0);
}

// Rows go into the store straight from the fetch unless something looks at each one on the
// way (a filter, AfterFetchRecord, fetching on demand): every way stores the same values.
TEST_F(TDataSetTest, EveryWayOfFetchingStoresTheSameRecords) {
  S->ExecSQL("create table m (id number, code number(5), name varchar2(30), born date, note varchar2(60))", false);
  S->ExecSQL("insert into m values (1.5, 7, 'Plain', to_date('2001-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS'), "
             "'a note that is longer than sixteen bytes')",
             false);
  // This row and its neighbours cover nulls, negative numbers, a line break and trailing blanks,
  // where two ways of copying a value could differ.
  S->ExecSQL("insert into m values (-2, null, 'Two' || chr(13) || chr(10) || 'lines  ', null, null)", false);
  S->ExecSQL("insert into m values (null, -32000, null, to_date('1999-12-31', 'YYYY-MM-DD'), 'x')", false);
  // With the three rows above this makes 43, more than one block of 25, so fetching on demand has
  // to go back to the server.
  InsertEach(S.get(), "insert into m values (:n * 1000, :n, 'Row ' || :n, date '2020-01-01' + :n, rpad('n', :n, 'x'))",
             40);
  S->Commit();
  // Writes the record number and every field of each row as text. The closing Last and the count
  // come after the whole walk, so the on-demand way has fetched its rows too.
  auto Walk = [&] {
    String Text;
    for (DS->First(); !DS->Eof(); DS->Next()) {
      Text += IntToStr(DS->RecNo()) + "[";
      for (TField* F : *DS->Fields()) Text += (F->IsNull() ? String("null") : F->AsString()) + "|";
      Text += "]";
    }
    DS->Last();
    return Text + IntToStr(DS->RecNo()) + " of " + IntToStr(DS->RecordCount());
  };
  Open("select * from m");
  // Fetched with no filter, no handler and the whole result at once, this is the text the other
  // ways are compared with.
  const String Straight = Walk();
  EXPECT_NE(Straight.find("Two\r\nlines"), String::npos) << "the line break is kept as fetched";
  struct {
    const char* Way;
    std::function<void()> Set, Reset;
  } Ways[] = {
      {"filter",
       [&] {
         // Accepts each record, so the result stays the same while the fetch has to look at the
         // records one by one.
         DS->OnFilterRecord = [](TDataSet*, bool& Accept) { Accept = true; };
         DS->SetFiltered(true);
       },
       [&] {
         DS->SetFiltered(false);
         DS->OnFilterRecord = nullptr;
       }},
      {"after fetch", [&] { DS->AfterFetchRecord = [](TOracleDataSet*, bool, TAfterFetchRecordAction&) {}; },
       [&] { DS->AfterFetchRecord = nullptr; }},
      {"on demand", [&] { DS->QueryAllRecords = false; }, [&] { DS->QueryAllRecords = true; }},
  };
  for (auto& W : Ways) {
    SCOPED_TRACE(W.Way);
    DS->Close();
    W.Set();
    Open("select * from m");
    EXPECT_EQ(Walk(), Straight);
    // Undone before the next way starts, so that each is tried by itself.
    W.Reset();
  }
}

TEST_F(TDataSetTest, LockSavepointAndCommitOnPostRules) {
  Rows(1);
  Open("select n from r");
  // Runs in the dataset's session and so counts its uncommitted rows as well.
  auto Count = [&] {
    TOracleQuery Q(nullptr);
    Q.SetSession(S.get());
    Q.SQL()->SetText("select count(*) from r");
    Q.Execute();
    return Q.FieldAsInteger(0);
  };
  S->ExecSQL("insert into r values (2, 'kept')", false);
  ASSERT_TRUE(DS->SetLockSavepoint());
  S->ExecSQL("insert into r values (3, 'undone')", false);
  // Rolls back to the savepoint: row 3 goes, while row 2, inserted before it, stays in the open
  // transaction.
  DS->ReleaseLock();
  EXPECT_EQ(Count(), 2);
  // CommitOnPost is on at this point, so this commits, and the rollback that follows cannot remove
  // row 2.
  DS->PostCompletion();
  S->Rollback();
  EXPECT_EQ(Count(), 2);
  // Without CommitOnPost the transaction is the application's.
  DS->CommitOnPost = false;
  S->ExecSQL("insert into r values (4, 'open')", false);
  DS->PostCompletion();
  S->Rollback();
  EXPECT_EQ(Count(), 2);
  // Under AutoCommit there is no savepoint to set.
  S->SetAutoCommit(true);
  EXPECT_FALSE(DS->SetLockSavepoint());
  S->SetAutoCommit(false);
  // A freed dataset is gone from its session's list.
  DS.reset();
  // Logging off closes the session's datasets, so an entry left behind by the freed one would be
  // used here.
  S->LogOff();
}

}  // namespace
