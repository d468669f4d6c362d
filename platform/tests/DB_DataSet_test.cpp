// Navigation, editing, bookmarks, searching and filtering of a dataset, over
// the in-memory test dataset.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Streaming.h"
#include "platform/tests/TestDataSet.h"

// A dataset class that form descriptions can name.
class TFormDataSet : public TTestDataSet {
  // Supplies the class name that form text carries, as in "object People: TFormDataSet", and by
  // which reading that text creates the dataset again.
  DECLARE_CLASS(TFormDataSet, TTestDataSet)
  using TTestDataSet::TTestDataSet;
};
IMPLEMENT_CLASS(TFormDataSet, P) {}

namespace {

// In alphabetical order, with the name for ID n at index n - 1. The expectations below rely on
// these pairs, such as 3 with CLARK and 9 with SMITH.
const char* const Names[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FORD", "GRANT", "HALL", "SMITH", "YOUNG"};

// ID 1..Count, NAME from the list above, SALARY = ID * 1000.5.
std::unique_ptr<TTestDataSet> People(int Count = 10) {
  auto DS = std::make_unique<TTestDataSet>();
  DS->SetName("People");
  // The last argument makes ID required. Tests that post a new record must fill it, and the error
  // tests leave it empty to make Post fail.
  DS->AddFieldDef("ID", ftInteger, 0, true);
  DS->AddFieldDef("NAME", ftString, 20);
  DS->AddFieldDef("PARENTID", ftInteger);
  DS->AddFieldDef("SALARY", ftFloat);
  // PARENTID is an integer division by 2, so IDs 2 and 3 share parent 1 and IDs 4 and 5 share
  // parent 2; the filter tests count on this. Names start over after ten rows.
  for (int I = 1; I <= Count; I++) DS->AddRow({I, Names[(I - 1) % 10], I / 2, I * 1000.5});
  return DS;
}

// MoveBy returns the signed distance really covered, which can be less than asked for. Each case
// opens its own dataset, on the first record or, with FromLast, moved to the last.
TEST(DataSetNavigation, MovesReportDistanceAndEnds) {
  struct Case {
    const char* Name;
    bool FromLast;
    int Distance;
    int Moved;
    bool Bof, Eof;
    int RecNo;
  };
  // From record 1 a move of 20 covers 9, stops at 10 and sets Eof; from record 10 a move of -20
  // covers -9 and sets Bof. A move that ends inside the data clears both flags, and a move of zero
  // leaves the Bof set by opening.
  const Case Cases[] = {
      {"past the end", false, 20, 9, false, true, 10},
      {"within", false, 4, 4, false, false, 5},
      {"past the start", true, -20, -9, true, false, 1},
      {"back within", true, -3, -3, false, false, 7},
      {"prior at first", false, -1, 0, true, false, 1},
      {"next at last", true, 1, 0, false, true, 10},
      {"zero", false, 0, 0, true, false, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto DS = People();
    DS->Open();
    if (C.FromLast) DS->Last();
    EXPECT_EQ(DS->MoveBy(C.Distance), C.Moved);
    EXPECT_EQ(DS->Bof(), C.Bof);
    EXPECT_EQ(DS->Eof(), C.Eof);
    EXPECT_EQ(DS->RecNo(), C.RecNo);
    // Rows are stored in ID order, so the record number and the ID must agree.
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), C.RecNo);
  }
}

TEST(DataSetNavigation, RecNoMovesToARecord) {
  auto DS = People();
  DS->Open();
  DS->SetRecNo(7);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "GRANT");
  EXPECT_EQ(DS->RecNo(), 7);
  // A number beyond the ten records is ignored without an error and the cursor stays on 7; the
  // Next that follows shows it can still move normally.
  DS->SetRecNo(70);
  EXPECT_EQ(DS->RecNo(), 7);
  DS->Next();
  EXPECT_EQ(DS->RecNo(), 8);
}

TEST(DataSetNavigation, PriorAtFirstRowSetsBofAfterMovingAway) {
  auto DS = People();
  DS->Open();
  DS->Next();
  EXPECT_FALSE(DS->Bof());
  DS->Prior();
  EXPECT_FALSE(DS->Bof());  // on the first row, not yet past it
  // No earlier row is left to reach, so this call is the one that sets Bof, while ADAMS stays the
  // current record.
  DS->Prior();
  EXPECT_TRUE(DS->Bof());
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "ADAMS");
}

// An empty dataset can be navigated and read: moves cover 0 records and fields are null. Only an
// operation that needs a record, such as Delete, raises an error.
TEST(DataSetNavigation, EmptyDataSetIsBofAndEof) {
  auto DS = People(0);
  DS->Open();
  EXPECT_TRUE(DS->IsEmpty());
  EXPECT_TRUE(DS->Bof());
  EXPECT_TRUE(DS->Eof());
  EXPECT_EQ(DS->MoveBy(1), 0);
  EXPECT_EQ(DS->RecordCount(), 0);
  EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
  EXPECT_EQ(ErrorText([&] { DS->Delete(); }), "People: Cannot perform this operation on an empty dataset");
}

// Work on records needs an open dataset, while renaming a field needs a closed one. The messages
// begin with the component's name, which is why the helper sets it.
TEST(DataSetNavigation, ClosedDataSetRefusesWork) {
  auto DS = People();
  EXPECT_EQ(ErrorText([&] { DS->First(); }), "People: Cannot perform this operation on a closed dataset");
  EXPECT_EQ(ErrorText([&] { DS->Edit(); }), "People: Cannot perform this operation on a closed dataset");
  DS->Open();
  EXPECT_EQ(ErrorText([&] { DS->Fields()->Fields(0)->SetFieldName("Z"); }),
            "People: Cannot perform this operation on an open dataset");
}

TEST(DataSetSearch, LocateAndLookup) {
  struct Case {
    const char* Name;
    const char* Fields;
    Variant Key;
    TLocateOptions Options;
    bool Found;
    const char* FoundName;
  };
  // Without options the whole value must match, including case. Field names are matched without
  // regard to case and may have spaces around them; several fields take an array of keys, and all
  // of them have to match.
  const Case Cases[] = {
      {"partial, any case", "NAME", "smi", loCaseInsensitive | loPartialKey, true, "SMITH"},
      {"partial, case matters", "NAME", "smi", TLocateOptions{loPartialKey}, false, nullptr},
      {"whole, any case", "name", "smith", TLocateOptions{loCaseInsensitive}, true, "SMITH"},
      {"prefix is not whole", "NAME", "SMI", TLocateOptions{}, false, nullptr},
      {"number", "ID", 4, TLocateOptions{}, true, "DAVIS"},
      {"two fields", " ID ; NAME ", VarArrayOf({7, "GRANT"}), TLocateOptions{}, true, "GRANT"},
      {"two fields, one differs", "ID;NAME", VarArrayOf({7, "HALL"}), TLocateOptions{}, false, nullptr},
      {"null key", "NAME", Null(), TLocateOptions{}, false, nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto DS = People();
    DS->Open();
    // Starts on record 3, so that a failed search which went back to the first record would be
    // noticed.
    DS->MoveBy(2);
    EXPECT_EQ(DS->Locate(C.Fields, C.Key, C.Options), C.Found);
    if (C.Found)
      EXPECT_EQ(DS->FieldByName("NAME")->AsString(), C.FoundName);
    else
      EXPECT_EQ(DS->RecNo(), 3);  // a failed search leaves the cursor alone
  }
}

// Lookup scans the records for a value without the cursor, the fields or the scroll events showing
// any of it.
TEST(DataSetSearch, LookupDoesNotMove) {
  auto DS = People();
  DS->Open();
  DS->MoveBy(5);
  int Scrolls = 0;
  // Assigned after the move to record 6, so it counts only scrolls caused by the lookups, and
  // there must be none.
  DS->AfterScroll = [&](TDataSet*) { Scrolls++; };
  // A key that is not found gives Null instead of an error.
  EXPECT_TRUE(VarIsNull(DS->Lookup("NAME", "NOBODY", "ID")));
  EXPECT_EQ(DS->Lookup("NAME", "CLARK", "ID").AsInteger(), 3);
  // Several result fields come back as an array in the order named: for ID 9 that is SMITH and 9 *
  // 1000.5 = 9004.5.
  Variant Both = DS->Lookup("ID", 9, "NAME;SALARY");
  EXPECT_EQ(VarToStr(Both[0]), "SMITH");
  EXPECT_DOUBLE_EQ(Both[1].AsDouble(), 9004.5);
  EXPECT_EQ(DS->RecNo(), 6);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "FORD");
  EXPECT_EQ(Scrolls, 0);
  // The cursor follows the ring again after the hidden scan.
  DS->Next();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "GRANT");
}

// Walks one dataset through the editing calls, checking the fields against the stored rows. Each
// part depends on the rows and the position the previous one left.
TEST(DataSetEditing, InsertPostCancelDelete) {
  auto DS = People(3);
  DS->Open();
  DS->Next();  // BAKER
  DS->Insert();
  EXPECT_EQ(DS->State(), dsInsert);
  DS->FieldByName("ID")->SetAsInteger(99);
  DS->FieldByName("NAME")->SetAsString("NEW");
  EXPECT_TRUE(DS->Modified());
  DS->Post();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "NEW");
  EXPECT_EQ(DS->StoredCount(), 4);
  EXPECT_EQ(VarToStr(DS->StoredValue(1, "NAME")), "NEW");  // inserted before BAKER

  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("CHANGED");
  DS->Cancel();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "NEW");
  EXPECT_EQ(VarToStr(DS->StoredValue(1, "NAME")), "NEW");

  // Removes NEW, and the record after it, BAKER, moves up to become the current one.
  DS->Delete();
  EXPECT_EQ(DS->StoredCount(), 3);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "BAKER");

  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(100);
  DS->Post();
  EXPECT_EQ(VarToStr(DS->StoredValue(3, "ID")), "100");
  EXPECT_TRUE(DS->Eof() || DS->RecNo() == 4);

  // An unmodified insert is dropped by CheckBrowseMode; a modified edit is posted.
  DS->Insert();
  // Were this insert posted, the missing ID would raise an error; since nothing was assigned, it
  // is dropped and the count stays at 4.
  DS->CheckBrowseMode();
  EXPECT_EQ(DS->StoredCount(), 4);
  DS->First();
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("FIRST");
  // Moving on posts the changed record first, so the new name is already stored when Next returns.
  DS->Next();
  EXPECT_EQ(VarToStr(DS->StoredValue(0, "NAME")), "FIRST");

  // Clearing every field of an edited record is a change like any other.
  DS->Edit();
  DS->ClearFields();
  EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
  // ID was cleared along with the rest and is required, so it needs a value before CheckBrowseMode
  // can post. Row 0 has ID 1 as well; the test dataset accepts duplicates.
  DS->FieldByName("ID")->SetAsInteger(1);
  DS->CheckBrowseMode();
  EXPECT_TRUE(VarIsNull(DS->StoredValue(1, "NAME")));
  EXPECT_EQ(DS->StoredValue(1, "ID").AsInteger(), 1);
}

// With no record to edit, Edit starts an insert, and the posted record becomes the first row.
TEST(DataSetEditing, EditOnEmptyDataSetInserts) {
  auto DS = People(0);
  DS->Open();
  DS->Edit();
  EXPECT_EQ(DS->State(), dsInsert);
  DS->FieldByName("ID")->SetAsInteger(1);
  DS->Post();
  EXPECT_EQ(DS->RecordCount(), 1);
  EXPECT_FALSE(DS->IsEmpty());
}

TEST(DataSetEditing, ErrorsLeaveTheEditOpen) {
  auto DS = People(3);
  DS->Open();
  EXPECT_EQ(ErrorText([&] { DS->FieldByName("NAME")->SetAsString("X"); }), "People: Dataset not in edit or insert mode");
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "ADAMS");

  DS->Insert();
  // A failed post keeps the insert open, so the missing value can still be supplied or the record
  // cancelled, as the next lines do.
  EXPECT_EQ(ErrorText([&] { DS->Post(); }), "People: Field 'ID' must have a value");
  EXPECT_EQ(DS->State(), dsInsert);
  DS->Cancel();
  EXPECT_EQ(DS->StoredCount(), 3);

  DS->SetReadOnly(true);
  EXPECT_EQ(ErrorText([&] { DS->Edit(); }), "People: Cannot modify a read-only dataset");
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST(DataSetEditing, PostErrorHandlerCanRetryOrAbort) {
  auto DS = People(2);
  DS->Open();
  int Calls = 0;
  // The insert has no ID, so Post fails and calls this handler. It fills in the value and asks for
  // a retry, which succeeds within the same Post call; hence a single handler call.
  DS->OnPostError = [&](TDataSet* D, EDatabaseError&, TDataAction& Action) {
    Calls++;
    D->FieldByName("ID")->SetAsInteger(5);
    Action = daRetry;
  };
  DS->Insert();
  DS->Post();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);
  DS->OnPostError = [&](TDataSet*, EDatabaseError&, TDataAction& Action) { Action = daAbort; };
  DS->Insert();
  // Abort surfaces as EAbort and not as the original database error, and the new record stays open
  // in insert mode.
  EXPECT_THROW(DS->Post(), EAbort);
  EXPECT_EQ(DS->State(), dsInsert);
}

// During an edit OldValue gives the stored value, while NewValue and Value give the pending one.
// After the post there is no edit left, so OldValue returns what was just stored.
TEST(DataSetEditing, OldAndNewValues) {
  auto DS = People(3);
  DS->Open();
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("ZED");
  EXPECT_EQ(VarToStr(DS->FieldByName("NAME")->OldValue()), "ADAMS");
  EXPECT_EQ(VarToStr(DS->FieldByName("NAME")->NewValue()), "ZED");
  EXPECT_EQ(VarToStr(DS->FieldByName("NAME")->Value()), "ZED");
  DS->Post();
  EXPECT_EQ(VarToStr(DS->FieldByName("NAME")->OldValue()), "ZED");
}

TEST(DataSetEditing, EventOrder) {
  auto DS = People(3);
  String Log;
  // Makes a handler that logs its own name. Log is captured by reference, so all handlers share
  // it; Name is copied as a pointer, which is enough because the arguments are string literals.
  auto Rec = [&](const char* Name) { return [&Log, Name](TDataSet*) { Log += String(Name) + " "; }; };
  DS->BeforeOpen = Rec("BeforeOpen");
  DS->AfterOpen = Rec("AfterOpen");
  DS->BeforeInsert = Rec("BeforeInsert");
  DS->AfterInsert = Rec("AfterInsert");
  DS->OnNewRecord = Rec("OnNewRecord");
  DS->BeforePost = Rec("BeforePost");
  DS->AfterPost = Rec("AfterPost");
  DS->BeforeScroll = Rec("BeforeScroll");
  DS->AfterScroll = Rec("AfterScroll");
  DS->BeforeDelete = Rec("BeforeDelete");
  DS->AfterDelete = Rec("AfterDelete");
  DS->BeforeClose = Rec("BeforeClose");
  DS->AfterClose = Rec("AfterClose");
  DS->Open();
  DS->Insert();
  DS->FieldByName("ID")->SetAsInteger(7);
  DS->Post();
  DS->Delete();
  DS->Close();
  // Insert and Delete wrap a scroll inside their own pair of events, and OnNewRecord runs before
  // AfterInsert, so defaults are in place by then. Opening raises AfterScroll alone, and Post and
  // Close raise no scroll events.
  EXPECT_EQ(Log,
            "BeforeOpen AfterOpen AfterScroll BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll "
            "BeforePost AfterPost BeforeDelete BeforeScroll AfterDelete AfterScroll BeforeClose AfterClose ");
}

TEST(DataSetBookmarks, ComparableAndRestorable) {
  auto DS = People();
  DS->Open();
  DS->MoveBy(3);
  TBookmark B = DS->Bookmark();
  EXPECT_FALSE(B.empty());
  // Two bookmarks taken on the same record must be equal, so callers can compare them directly.
  EXPECT_EQ(B, DS->GetBookmark());
  DS->Last();
  TBookmark Last = DS->Bookmark();
  EXPECT_NE(B, Last);
  // The comparison follows record order: record 4 comes before record 10, so the result is
  // negative. Two empty bookmarks count as equal.
  EXPECT_LT(DS->CompareBookmarks(B, Last), 0);
  EXPECT_EQ(DS->CompareBookmarks(B, B), 0);
  EXPECT_EQ(DS->CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_TRUE(DS->BookmarkValid(B));
  DS->SetBookmark(B);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
  // The bookmark names the record just deleted. It must turn invalid instead of pointing at the
  // record that took its place, and going to it raises an error.
  DS->Delete();
  EXPECT_FALSE(DS->BookmarkValid(B));
  EXPECT_EQ(ErrorText([&] { DS->GotoBookmark(B); }), "People: Bookmark not found");
  DS->FreeBookmark(B);
  EXPECT_TRUE(B.empty());
}

TEST(DataSetFilter, FilterTextAndEvent) {
  auto DS = People();
  DS->Open();
  // The text has no effect until Filtered is set. Then records 4 and 5, whose parent is 2, remain
  // and the first of them becomes current.
  DS->SetFilter("PARENTID=2");
  DS->SetFiltered(true);
  EXPECT_EQ(DS->RecordCount(), 2);  // IDs 4 and 5
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
  DS->Next();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);
  DS->Next();
  EXPECT_TRUE(DS->Eof());

  DS->SetFilter("(NAME = 'smith')");
  EXPECT_EQ(DS->RecordCount(), 0);
  DS->SetFilterOptions(TFilterOptions{foCaseInsensitive});
  DS->SetFilter("(NAME = 'smith')");
  EXPECT_EQ(DS->RecordCount(), 1);

  DS->SetFilter("");
  // The filter event judges one record at a time through the dataset's own fields, so ID here is
  // that of the record being tested. The five even IDs pass.
  DS->OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("ID")->AsInteger() % 2 == 0; };
  // Switching the filter off and on makes the records be tested again, now with the event in place
  // of the text.
  DS->SetFiltered(false);
  DS->SetFiltered(true);
  EXPECT_EQ(DS->RecordCount(), 5);
  DS->SetFiltered(false);
  EXPECT_EQ(DS->RecordCount(), 10);
}

TEST(DataSetFilter, ComparisonsBracketsAndNegativeNumbers) {
  auto DS = People();
  // An eleventh row with negative numbers. It takes part in the counts: ID<3 matches -1, 1 and 2,
  // and "ID<=2 and ID<>1" matches -1 and 2.
  DS->AddRow({-1, "ROOT", -1, 0.0});
  DS->Open();
  // The filter is switched on before any text is set, so each SetFilter in the loop has to take
  // effect at once.
  DS->SetFiltered(true);
  struct Case {
    const char* filter;
    Integer count;
  };
  const Case cases[] = {{"PARENTID=-1", 1},          {"ID<3", 3},       {"ID>=9", 2},
                        {"(ID<100) and (PARENTID=1)", 2}, {"ID<=2 and ID<>1", 2}, {"ID>8 and NAME='YOUNG'", 1}};
  for (const Case& c : cases) {
    DS->SetFilter(c.filter);
    EXPECT_EQ(DS->RecordCount(), c.count) << c.filter;
  }
}

// As a dataset that runs its query again: the records are numbered afresh.
TEST(DataSetBookmarks, RenumberedOnRefreshTheOldBookmarkNamesAnotherRecord) {
  auto DS = People(3);
  DS->Open();
  DS->SetRenumberOnRefresh(true);
  DS->Locate("ID", 1, {});
  TBookmark First = DS->GetBookmark();
  DS->Refresh();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);  // still on the same record
  // A valid bookmark only means that some record carries its number. After the refresh that is the
  // record with ID 3, although the bookmark was taken on ID 1.
  ASSERT_TRUE(DS->BookmarkValid(First));
  DS->GotoBookmark(First);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 3);
}

TEST(DataSetFields, DefaultFieldsLiveWhileOpen) {
  auto DS = People();
  EXPECT_EQ(DS->FieldCount(), 0);
  DS->Open();
  ASSERT_EQ(DS->FieldCount(), 4);
  EXPECT_TRUE(DS->DefaultFields());
  // The field class follows the type of the field definition, and the size and required flag are
  // taken from it too.
  EXPECT_EQ(DS->Fields()->Fields(0)->ClassName(), "TIntegerField");
  EXPECT_EQ(DS->Fields()->Fields(1)->ClassName(), "TStringField");
  EXPECT_EQ(DS->Fields()->Fields(1)->Size(), 20);
  EXPECT_TRUE(DS->Fields()->Fields(0)->Required());
  DS->Close();
  EXPECT_EQ(DS->FieldCount(), 0);
}

// Fields created beforehand replace the automatic ones: opening binds them to the definitions by
// name and adds none for the rest, so ID cannot be found here.
TEST(DataSetFields, PersistentFieldsBindByName) {
  auto DS = People();
  TComponent Owner(nullptr);
  auto* Name = new TStringField(&Owner);
  Name->SetFieldName("name");
  Name->SetSize(20);
  Name->SetDataSet(DS.get());
  auto* Upper = new TStringField(&Owner);
  Upper->SetFieldName("UPPER");
  // A calculated field needs no matching definition; its value comes from OnCalcFields, which sets
  // it from NAME in the same record.
  Upper->SetFieldKind(fkCalculated);
  Upper->SetDataSet(DS.get());
  DS->OnCalcFields = [](TDataSet* D) {
    D->FieldByName("UPPER")->SetAsString(LowerCase(D->FieldByName("NAME")->AsString()));
  };
  DS->Open();
  EXPECT_FALSE(DS->DefaultFields());
  EXPECT_EQ(DS->FieldCount(), 2);
  EXPECT_EQ(DS->FindField("ID"), nullptr);
  // The number is the position among the field definitions, counted from 1. NAME is defined
  // second, although it is the first field in the list.
  EXPECT_EQ(Name->FieldNo(), 2);
  DS->MoveBy(8);
  EXPECT_EQ(Name->AsString(), "SMITH");
  EXPECT_EQ(Upper->AsString(), "smith");
  // The search key is a calculated value, so the calculation has to run for the records being
  // scanned and not just for the current one.
  EXPECT_TRUE(DS->Locate("UPPER", "young", {}));
  DS->Close();
  EXPECT_EQ(DS->FieldCount(), 2);  // persistent fields stay

  auto* Missing = new TIntegerField(&Owner);
  Missing->SetFieldName("NOPE");
  Missing->SetDataSet(DS.get());
  EXPECT_EQ(ErrorText([&] { DS->Open(); }), "People: Field 'NOPE' not found");
  EXPECT_FALSE(DS->Active());
  // Deleting the field also takes it out of the dataset, so the next Open no longer fails on it.
  delete Missing;
  DS->Open();
  EXPECT_TRUE(DS->Active());
}

// A dataset that keeps each field at a fixed place in its records lets fields read them in
// place; a field it placed must not read another dataset's records by that place.
TEST(DataSetFields, APlaceInTheRecordHoldsOnlyForTheDataSetThatGaveIt) {
  auto DS = People();
  auto Other = People();
  TComponent Owner(nullptr);
  auto* Name = new TStringField(&Owner);
  Name->SetFieldName("NAME");
  Name->SetSize(20);
  Name->SetDataSet(DS.get());
  Name->SetRecordOffset(0);  // the record header, whose first byte is not a NULL flag of 0
  DS->Open();
  EXPECT_EQ(Name->AsString(), Names[0]);
  TTextSpace Space;
  EXPECT_EQ(Name->AsText(Space), Names[0]);
  DS->Close();
  // The place is set while the field still belongs to the first dataset. Moving the field to the
  // other one must make it void, so the name is read the normal way.
  Name->SetRecordOffset(0);
  Name->SetDataSet(Other.get());
  Other->Open();
  EXPECT_EQ(Name->AsString(), Names[0]);
  EXPECT_FALSE(Name->IsNull());
}

TEST(DataSetFields, FindingFields) {
  auto DS = std::make_unique<TTestDataSet>();
  DS->SetName("Tree");
  DS->AddFieldDef("RECORDID", ftInteger);
  DS->AddFieldDef("PARENTID", ftInteger);
  DS->AddFieldDef("DESCRIPTION", ftString, 40);
  DS->Open();
  DS->FieldByName("PARENTID")->SetVisible(false);
  EXPECT_EQ(DS->FindField("parentid"), DS->Fields()->Fields(1));  // hidden fields are found too
  EXPECT_EQ(DS->FindField("nothing"), nullptr);
  EXPECT_EQ(ErrorText([&] { DS->FieldByName("nothing"); }), "Tree: Field 'nothing' not found");
  std::vector<TField*> List;
  // Spaces around names and the empty part after the last semicolon are ignored, and the list
  // keeps the order of the request instead of the field order.
  DS->GetFieldList(List, " description ;RecordId;");
  ASSERT_EQ(List.size(), 2u);
  EXPECT_EQ(List[0]->FieldName(), "DESCRIPTION");
  EXPECT_EQ(List[1]->FieldName(), "RECORDID");
  List.clear();
  EXPECT_EQ(ErrorText([&] { DS->GetFieldList(List, "RECORDID;GHOST"); }), "Tree: Field 'GHOST' not found");
}

TEST(DataSetFields, PersistentFieldsTravelInFormDescriptions) {
  TDataModule Module(nullptr);
  Module.SetName("Data");
  auto* DS = new TFormDataSet(&Module);
  DS->SetName("People");
  auto* Id = new TIntegerField(&Module);
  Id->SetName("PeopleID");
  Id->SetFieldName("ID");
  Id->SetVisible(false);
  Id->SetDataSet(DS);
  auto* Name = new TStringField(&Module);
  Name->SetName("PeopleNAME");
  Name->SetFieldName("NAME");
  Name->SetSize(30);
  Name->SetDisplayLabel("Surname");
  Name->SetDataSet(DS);
  // Moves NAME ahead of ID although it was created later, so the checks can tell field order from
  // creation order.
  Name->SetIndex(0);
  String Text = ComponentToString(&Module);
  // The fields are written inside their dataset, in field order.
  auto At = [&](const char* S) { return Text.find(S); };
  ASSERT_NE(At("object PeopleNAME: TStringField"), String::npos) << Text;
  EXPECT_LT(At("object People: TFormDataSet"), At("object PeopleNAME: TStringField"));
  EXPECT_LT(At("object PeopleNAME: TStringField"), At("object PeopleID: TIntegerField"));

  TDataModule Copy(nullptr);
  StringToComponent(Text, &Copy);
  auto* DS2 = dynamic_cast<TDataSet*>(Copy.FindComponent("People"));
  ASSERT_NE(DS2, nullptr);
  // The fields are there without opening the dataset, since they came from the text and not from
  // field definitions.
  ASSERT_EQ(DS2->FieldCount(), 2);
  EXPECT_EQ(DS2->Fields()->Fields(0)->FieldName(), "NAME");
  EXPECT_EQ(DS2->Fields()->Fields(0)->DisplayLabel(), "Surname");
  EXPECT_EQ(DS2->Fields()->Fields(0)->Size(), 30);
  EXPECT_FALSE(DS2->FieldByName("ID")->Visible());
  // The text nests the fields inside the dataset, yet after reading they belong to the module, as
  // the originals did.
  EXPECT_EQ(DS2->FieldByName("ID")->Owner(), &Copy);
}

TEST(DataSetProvider, TheBaseKeysOnMarkedFieldsAndRunsNothing) {
  auto DS = People(3);
  DS->Open();
  EXPECT_EQ(DS->PSGetKeyFields(), "");
  DS->FieldByName("ID")->SetProviderFlags({pfInUpdate, pfInWhere, pfInKey});
  DS->FieldByName("NAME")->SetProviderFlags({pfInKey});
  // Fields marked as key are joined with semicolons in field order. Before any was marked the
  // result was empty, so no field is a key by default.
  EXPECT_EQ(DS->PSGetKeyFields(), "ID;NAME");
  EXPECT_FALSE(DS->PSIsSQLBased());
  EXPECT_FALSE(DS->PSInTransaction());
  EXPECT_EQ(DS->PSGetQuoteChar(), "\"");
  EXPECT_EQ(DS->PSGetDefaultOrder(), nullptr);
  EXPECT_EQ(DS->PSGetIndexDefs({ixPrimary}), nullptr);
  TParams Params;
  // The base class has no way to run a statement, so both execute calls raise an error instead of
  // quietly doing nothing.
  EXPECT_THROW(DS->PSExecuteStatement("delete from people", &Params), EDatabaseError);
  EXPECT_THROW(DS->PSExecute(), EDatabaseError);
}

TEST(DataSetProvider, ParamsAndIndexDefs) {
  TParams Params;
  TParam* A = Params.CreateParam(ftInteger, "Amount", ptInput);
  A->Value = 12;
  // The explicit length of 3 keeps the zero byte in the middle; a plain C string would end after
  // the "a".
  Params.CreateParam(ftBlob, "DATA", ptInput)->Value = VarArrayOfBytes(String("a\0b", 3));
  EXPECT_EQ(Params.ParamByName("AMOUNT"), A);
  // FindParam answers a missing name with null, while ParamByName raises an error. Both ignore
  // case, as "AMOUNT" finding "Amount" shows for the latter.
  EXPECT_EQ(Params.FindParam("none"), nullptr);
  EXPECT_EQ(ErrorText([&] { Params.ParamByName("none"); }), "Parameter 'none' not found");
  EXPECT_EQ(A->AsString(), "12");
  EXPECT_EQ(Params.ParamByName("data")->AsString(), String("a\0b", 3));
  EXPECT_FALSE(A->IsNull());
  A->Value = Null();
  EXPECT_TRUE(A->IsNull());

  TIndexDefs Defs;
  TIndexDef* Key = Defs.Add("T_PK", "ID", {ixPrimary, ixUnique});
  EXPECT_EQ(Defs.Count(), 1);
  EXPECT_EQ(Defs.Items(0), Key);
  EXPECT_EQ(Key->Fields, "ID");
  EXPECT_TRUE(Key->Options.Contains(ixPrimary));
}

TEST(DataSetProvider, ProviderFlagsAreWrittenOnlyWhenChanged) {
  TDataModule Module(nullptr);
  Module.SetName("Data");
  auto* DS = new TFormDataSet(&Module);
  DS->SetName("People");
  for (const char* Name : {"ID", "NAME"}) {
    auto* F = new TIntegerField(&Module);
    F->SetName(String("People") + Name);
    F->SetFieldName(Name);
    F->SetDataSet(DS);
  }
  DS->FieldByName("ID")->SetProviderFlags({pfInUpdate, pfInWhere, pfInKey});
  String Text = ComponentToString(&Module);
  // Equal first and last positions rule out a second occurrence, so the unchanged flags of NAME
  // were not written. The check on the copied ID below shows that the changed ones were.
  EXPECT_EQ(Text.find("ProviderFlags"), Text.rfind("ProviderFlags")) << Text;
  TDataModule Copy(nullptr);
  StringToComponent(Text, &Copy);
  auto* DS2 = dynamic_cast<TDataSet*>(Copy.FindComponent("People"));
  ASSERT_NE(DS2, nullptr);
  EXPECT_TRUE(DS2->FieldByName("ID")->ProviderFlags().Contains(pfInKey));
  // NAME was not in the text with any flags, so it gets the default set again when read.
  EXPECT_EQ(DS2->FieldByName("NAME")->ProviderFlags(), (TProviderFlags{pfInUpdate, pfInWhere}));
}

}  // namespace

// A dataset's own failures (an open that fails while a form is designed) go to
// the program's handler once one is set, and are raised again without it.
TEST(DataSetExceptions, ReachTheApplicationHandlerWhenOneIsSet) {
  // A derived type gives the test a place to call InternalHandleException inside a catch block,
  // while the exception is still being handled.
  struct TFailing : TTestDataSet {
    void Fail() {
      try {
        throw EDatabaseError("broken");
      } catch (...) {
        InternalHandleException();
      }
    }
  } DS;
  EXPECT_THROW(DS.Fail(), EDatabaseError);
  String Seen;
  TObject* Sender = nullptr;
  ApplicationHandleException = [&](TObject* S) {
    Sender = S;
    try {
      // Throwing again without an operand works because the handler runs inside the catch block in
      // Fail; it brings the exception back so its message can be read.
      throw;
    } catch (Exception& E) {
      Seen = E.Message();
    }
  };
  EXPECT_NO_THROW(DS.Fail());
  // The handler is global and captures locals of this test by reference, so it is removed as soon
  // as it has been used.
  ApplicationHandleException = nullptr;
  EXPECT_EQ(Seen, "broken");
  EXPECT_EQ(Sender, &DS);
}
