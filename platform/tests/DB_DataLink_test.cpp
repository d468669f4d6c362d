// Data sources and links: what a consumer is told, in which order, and the
// window of records it sees.
#include <gtest/gtest.h>

#include <memory>

#include "platform/tests/TestDataSet.h"

namespace {

// Builds a closed dataset with IDs 1 to Count and names N1, N2 and so on, which the caller opens.
// PARENTID is an integer division by 3, so IDs 1 and 2 get 0 while 3, 4 and 5 get 1. A count of 0
// gives fields without rows.
std::unique_ptr<TTestDataSet> Numbers(int Count) {
  auto DS = std::make_unique<TTestDataSet>();
  DS->SetName("Numbers");
  DS->AddFieldDef("ID", ftInteger);
  DS->AddFieldDef("NAME", ftString, 10);
  DS->AddFieldDef("PARENTID", ftInteger);
  for (int I = 1; I <= Count; I++) DS->AddRow({I, "N" + IntToStr(I), I / 3});
  return DS;
}

// Turns the state into text for the logs. A null dataset is a legal argument, because a link can
// be notified when it has no dataset; states the tests do not tell apart come out as "other".
const char* StateName(TDataSet* DS) {
  if (DS == nullptr) return "detached";
  switch (DS->State()) {
    case dsBrowse:
      return "browse";
    case dsEdit:
      return "edit";
    case dsInsert:
      return "insert";
    case dsInactive:
      return "inactive";
    default:
      return "other";
  }
}

// Overrides the notification hooks to append one entry each to Log, so a test can compare a whole
// sequence as a single string. The order, the number and the wording of entries therefore all
// matter to the expectations below.
class TRecordingLink : public TDataLink {
public:
  String Log;
  // The start value is a distance no step here scrolls by, so finding it unchanged means that no
  // scroll notification came.
  Integer LastScroll = -999;

protected:
  void Add(const String& S) { Log += (Log.empty() ? "" : ", ") + S; }
  // Reads the state at the moment of the notification. This is how an entry such as "not editing
  // browse" shows that the dataset had already left insert or edit mode when the link was told.
  String State() { return StateName(DataSet()); }
  void ActiveChanged() override { Add(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { Add("changed " + State()); }
  void DataSetScrolled(Integer Distance) override {
    LastScroll = Distance;
    Add("scrolled " + IntToStr(Distance));
  }
  void LayoutChanged() override { Add("layout"); }
  // A null field stands for the whole record and is logged as "nil"; otherwise the entry names the
  // one field that changed.
  void RecordChanged(TField* Field) override { Add("record " + (Field ? Field->FieldName() : String("nil"))); }
  void EditingChanged() override { Add(String(Editing() ? "editing" : "not editing") + " " + State()); }
  void UpdateData() override { Add("update"); }
};

// Wires dataset, source and recording link together and opens the dataset. The member order
// matters: destruction runs backwards, so the link goes first, then the source, and the dataset
// they refer to goes last.
struct Rig {
  std::unique_ptr<TTestDataSet> DS;
  TDataSource Source{nullptr};
  TRecordingLink Link;
  explicit Rig(int Count = 5, Integer Buffers = 1) : DS(Numbers(Count)) {
    Source.SetDataSet(DS.get());
    // The window size is set before the link is attached and the dataset opened, so the first fill
    // already uses it.
    Link.SetBufferCount(Buffers);
    Link.SetDataSource(&Source);
    DS->Open();
    // Drops what opening reported, so each test starts from an empty log.
    Link.Log.clear();
  }
  ~Rig() { Link.SetDataSource(nullptr); }
};

// Runs each case on a fresh rig, so no case depends on the state another one left behind.
TEST(DataLinkNotifications, OrderOfEditingAndDataChanges) {
  struct Case {
    const char* Name;
    std::function<void(TDataSet*)> Prepare;
    std::function<void(TDataSet*)> Act;
    const char* Log;
  };
  auto Nothing = [](TDataSet*) {};
  // Leaves a new record with one assigned value, so that post has something to store and cancel
  // something to discard.
  auto StartInsert = [](TDataSet* D) {
    D->Insert();
    D->FieldByName("ID")->SetAsInteger(77);
  };
  // In each row that changes state, the state entry comes before the data entry. Post starts with
  // "update", which lets controls hand over pending values before the record is stored; cancel has
  // no "update", because the pending values are being dropped.
  const Case Cases[] = {
      {"insert", Nothing, [](TDataSet* D) { D->Insert(); }, "editing insert, changed insert"},
      {"post", StartInsert, [](TDataSet* D) { D->Post(); }, "update, not editing browse, changed browse"},
      {"delete", Nothing, [](TDataSet* D) { D->Delete(); }, "changed browse"},
      {"edit", Nothing, [](TDataSet* D) { D->Edit(); }, "editing edit, record nil"},
      {"cancel", StartInsert, [](TDataSet* D) { D->Cancel(); }, "not editing browse, changed browse"},
      {"field change", [](TDataSet* D) { D->Edit(); },
       [](TDataSet* D) { D->FieldByName("NAME")->SetAsString("X"); }, "record NAME"},
      {"close", Nothing, [](TDataSet* D) { D->Close(); }, "inactive"},
      {"open", [](TDataSet* D) { D->Close(); }, [](TDataSet* D) { D->Open(); }, "active"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Rig R;
    C.Prepare(R.DS.get());
    // Removes what Prepare logged. Without this, the post case would begin with the "editing
    // insert, changed insert" of its own preparation.
    R.Link.Log.clear();
    C.Act(R.DS.get());
    EXPECT_EQ(R.Link.Log, C.Log);
  }
}

// Two disables need two enables. The first enable brings the count from 2 to 1 and stays silent;
// the second reaches 0 and reports both moves as a single change, not as two scrolls.
TEST(DataLinkNotifications, DisableControlsIsCounted) {
  Rig R;
  R.DS->DisableControls();
  R.DS->DisableControls();
  R.DS->Next();
  R.DS->Next();
  R.DS->EnableControls();
  EXPECT_EQ(R.Link.Log, "");
  EXPECT_TRUE(R.DS->ControlsDisabled());
  R.DS->EnableControls();
  EXPECT_EQ(R.Link.Log, "changed browse");
  EXPECT_FALSE(R.DS->ControlsDisabled());
  R.DS->EnableControls();  // unbalanced: nothing more
  EXPECT_EQ(R.Link.Log, "changed browse");
}

TEST(DataLinkNotifications, StateChangedWhileDisabledIsReported) {
  Rig R;
  R.DS->DisableControls();
  R.DS->Close();
  R.DS->Open();
  // Acts on the ID field made by the reopening, as the earlier one went away with the close.
  // Hiding it adds no entry of its own: close, open and hide together come out as one "layout".
  R.DS->FieldByName("ID")->SetVisible(false);
  R.DS->EnableControls();
  // The fields were rebuilt: the link must hear of the new layout.
  EXPECT_EQ(R.Link.Log, "layout");
}

TEST(DataLinkNotifications, FieldDisplayPropertiesReachLinks) {
  struct Case {
    const char* Name;
    std::function<void(TField*)> Act;
    const char* Log;
  };
  // Properties that affect which columns there are, their order, heading or width report a layout
  // change, while alignment and format only report changed data. Setting a value the field already
  // has reports nothing, as visibility true shows.
  const Case Cases[] = {
      {"hide", [](TField* F) { F->SetVisible(false); }, "layout"},
      {"same visibility", [](TField* F) { F->SetVisible(true); }, ""},
      {"label", [](TField* F) { F->SetDisplayLabel("Number"); }, "layout"},
      {"width", [](TField* F) { F->SetDisplayWidth(3); }, "layout"},
      {"alignment", [](TField* F) { F->SetAlignment(taCenter); }, "changed browse"},
      {"format", [](TField* F) { static_cast<TIntegerField*>(F)->SetDisplayFormat("#,##0"); }, "changed browse"},
      {"index", [](TField* F) { F->SetIndex(2); }, "layout"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Rig R;
    C.Act(R.DS->FieldByName("ID"));
    EXPECT_EQ(R.Link.Log, C.Log);
  }
}

TEST(DataLinkWindow, ScrollDistancesFollowTheRing) {
  struct Step {
    const char* Name;
    std::function<void(TDataSet*)> Act;
    Integer Id;
    Integer ActiveRecord;
    Integer Scroll;  // -999: no scroll notification, a change instead
  };
  // The steps build on one another. After "next past bottom" the window is 2 3 4; moving by 3
  // gives 5 6 7 with a scroll of 3. From 6 at index 1, four back would be index -3, so the window
  // shifts by -3 to 2 3 4 with 2 on top.
  const Step Steps[] = {
      {"next inside", [](TDataSet* D) { D->Next(); }, 2, 1, 0},
      {"next to bottom", [](TDataSet* D) { D->Next(); }, 3, 2, 0},
      {"next past bottom", [](TDataSet* D) { D->Next(); }, 4, 2, 1},
      {"three past bottom", [](TDataSet* D) { D->MoveBy(3); }, 7, 2, 3},
      {"back inside", [](TDataSet* D) { D->MoveBy(-1); }, 6, 1, 0},
      {"four back", [](TDataSet* D) { D->MoveBy(-4); }, 2, 0, -3},
      {"last", [](TDataSet* D) { D->Last(); }, 10, 2, -999},
      {"first", [](TDataSet* D) { D->First(); }, 1, 0, -999},
  };
  Rig R(10, 3);
  TRecordingLink Single;  // a one-record link beside the window
  // Both links share the dataset's one ring. Its size follows the larger request, 3, and not the
  // sum, while the small link still sees one record at index 0 whichever of the three is active.
  Single.SetDataSource(&R.Source);
  EXPECT_EQ(R.Link.RecordCount(), 3);
  EXPECT_EQ(R.DS->BufferCount(), 3);
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    // Reset before each step, since an earlier distance would otherwise look like a scroll of this
    // step.
    R.Link.LastScroll = -999;
    S.Act(R.DS.get());
    EXPECT_EQ(R.DS->FieldByName("ID")->AsInteger(), S.Id);
    EXPECT_EQ(R.Link.ActiveRecord(), S.ActiveRecord);
    EXPECT_EQ(R.Link.LastScroll, S.Scroll);
    EXPECT_EQ(R.Link.RecordCount(), 3);
    EXPECT_EQ(Single.ActiveRecord(), 0);
    EXPECT_EQ(Single.RecordCount(), 1);
    // The window shows consecutive records ending or starting around the active one.
    Integer Save = R.Link.ActiveRecord();
    for (Integer I = 0; I < R.Link.RecordCount(); I++) {
      R.Link.SetActiveRecord(I);
      // Selecting a window row makes the fields read that row. For ID 4 at index 2 the first row
      // must be 4 - 2 + 0 = 2, so the rows read 2, 3, 4.
      EXPECT_EQ(R.DS->FieldByName("ID")->AsInteger(), S.Id - S.ActiveRecord + I);
    }
    // Puts the active row back; the loop leaves the last window row selected, and the fields would
    // go on reading that one.
    R.Link.SetActiveRecord(Save);
  }
  Single.SetDataSource(nullptr);
}

// Resizing the window must not move the cursor: record 4 stays current when the window grows to 5,
// and record 8 when it shrinks to 1, where its index has to become 0.
TEST(DataLinkWindow, GrowingAndShrinkingKeepsTheCurrentRecord) {
  Rig R(10, 1);
  R.DS->MoveBy(3);
  R.Link.SetBufferCount(5);
  EXPECT_EQ(R.DS->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(R.Link.RecordCount(), 5);
  R.DS->MoveBy(4);
  EXPECT_EQ(R.DS->FieldByName("ID")->AsInteger(), 8);
  R.Link.SetBufferCount(1);
  EXPECT_EQ(R.DS->FieldByName("ID")->AsInteger(), 8);
  EXPECT_EQ(R.Link.RecordCount(), 1);
  EXPECT_EQ(R.Link.ActiveRecord(), 0);
  // A move after the shrink checks that the cursor and the smaller ring still agree: from 8 the
  // next record is 9.
  R.DS->Next();
  EXPECT_EQ(R.DS->FieldByName("ID")->AsInteger(), 9);
  // A window larger than the data holds what there is.
  Rig Short(2, 5);
  EXPECT_EQ(Short.Link.RecordCount(), 2);
}

// The IDs the window shows, the active one in brackets; 0 for a new record.
String WindowOf(TDataLink& Link, TDataSet* DS) {
  String Result;
  // Kept for two uses: to bracket the active row while the loop selects other rows, and to restore
  // the selection afterwards.
  Integer Save = Link.ActiveRecord();
  for (Integer I = 0; I < Link.RecordCount(); I++) {
    Link.SetActiveRecord(I);
    String Id = DS->FieldByName("ID")->IsNull() ? String("0") : DS->FieldByName("ID")->AsString();
    Result += (I ? " " : "") + (I == Save ? "[" + Id + "]" : Id);
  }
  Link.SetActiveRecord(Save);
  return Result;
}

TEST(DataLinkWindow, StaysConsistentThroughEdits) {
  struct Step {
    const char* Name;
    std::function<void(TDataSet*)> Act;
    const char* Window;
  };
  // Each step starts from the window the one before it left. Deleting 6 lets 7 take its place at
  // the same index, but deleting 99, the last record, has no follower and falls back to 10.
  const Step Steps[] = {
      {"open", [](TDataSet*) {}, "[1] 2 3 4"},
      {"to 6", [](TDataSet* D) { D->MoveBy(5); }, "3 4 5 [6]"},
      {"insert", [](TDataSet* D) { D->Insert(); }, "3 4 5 [0]"},
      {"cancel", [](TDataSet* D) { D->Cancel(); }, "3 4 5 [6]"},
      {"insert and post",
       [](TDataSet* D) {
         // The new record goes in ahead of the current 6, which is why the following "next" step
         // finds 6 right after 55.
         D->Insert();
         D->FieldByName("ID")->SetAsInteger(55);
         D->Post();
       },
       "3 4 5 [55]"},
      {"next", [](TDataSet* D) { D->Next(); }, "4 5 55 [6]"},
      {"delete", [](TDataSet* D) { D->Delete(); }, "4 5 55 [7]"},
      {"append",
       [](TDataSet* D) {
         D->Append();
         D->FieldByName("ID")->SetAsInteger(99);
       },
       "8 9 10 [99]"},
      {"post append", [](TDataSet* D) { D->Post(); }, "8 9 10 [99]"},
      {"delete last", [](TDataSet* D) { D->Delete(); }, "7 8 9 [10]"},
      {"bookmark back",
       [](TDataSet* D) {
         D->First();
         D->MoveBy(2);
         TBookmark B = D->Bookmark();
         // Moves the window away to the last four records, so going to the bookmark has to fill it
         // again around record 3 instead of finding the record already there.
         D->Last();
         D->SetBookmark(B);
       },
       "2 [3] 4 5"},
      {"locate", [](TDataSet* D) { D->Locate("ID", 9, {}); }, "7 8 [9] 10"},
  };
  Rig R(10, 4);
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Act(R.DS.get());
    EXPECT_EQ(WindowOf(R.Link, R.DS.get()), S.Window);
  }
}

// Checks the source's own events first, then how enabling, automatic editing and a read-only link
// decide what a link may do.
TEST(DataSourceTest, EventsEnabledAndAutoEdit) {
  auto DS = Numbers(3);
  TDataSource Source(nullptr);
  String Log;
  Source.OnStateChange = [&](TObject*) { Log += String("state:") + StateName(DS.get()) + " "; };
  Source.OnDataChange = [&](TObject*, TField* F) { Log += "data:" + (F ? F->FieldName() : String("nil")) + " "; };
  Source.OnUpdateData = [&](TObject*) { Log += "update "; };
  Source.SetDataSet(DS.get());
  DS->Open();
  // Attaching the still closed dataset logged nothing; opening reports the state first and the
  // data second.
  EXPECT_EQ(Log, "state:browse data:nil ");
  Log.clear();
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("Q");
  DS->Post();
  EXPECT_EQ(Log, "state:edit data:nil data:NAME update state:browse data:nil ");

  TRecordingLink Link;
  Link.SetDataSource(&Source);
  EXPECT_TRUE(Link.Active());
  // Disabling cuts the link off without closing the dataset: the source answers dsInactive, and
  // enabling it makes the link active again with no reopening.
  Source.SetEnabled(false);
  EXPECT_FALSE(Link.Active());
  EXPECT_EQ(Source.State(), dsInactive);
  Source.SetEnabled(true);
  EXPECT_TRUE(Link.Active());

  // Without automatic editing the link's Edit returns false and the dataset stays in browse; with
  // it, the same call starts the edit.
  Source.SetAutoEdit(false);
  EXPECT_FALSE(Link.Edit());
  EXPECT_EQ(DS->State(), dsBrowse);
  Source.SetAutoEdit(true);
  EXPECT_TRUE(Link.Edit());
  EXPECT_EQ(DS->State(), dsEdit);
  DS->Cancel();

  Link.SetReadOnly(true);
  EXPECT_FALSE(Link.Edit());
  Link.SetDataSource(nullptr);
}

// A move tells a source with nothing attached nothing at all; whatever is attached or
// assigned later hears every move from then on, beside a silent source or a disabled one.
TEST(DataSourceTest, WhatIsAttachedWhileBrowsingHearsEveryMove) {
  auto DS = Numbers(6);
  TDataSource Silent(nullptr), Heard(nullptr), Disabled(nullptr);
  Silent.SetDataSet(DS.get());
  DS->Open();
  String Log;
  // Returns the ID reached, so the position is checked along with the log: a move that nobody
  // hears must still arrive at the right record.
  auto Walk = [&](int Steps) {
    for (int I = 0; I < Steps; I++) DS->Next();
    return DS->FieldByName("ID")->AsInteger();
  };
  EXPECT_EQ(Walk(2), 3);
  Silent.OnDataChange = [&](TObject*, TField*) { Log += "silent "; };
  EXPECT_EQ(Walk(1), 4);
  EXPECT_EQ(Log, "silent ");
  Silent.OnDataChange = nullptr;
  Log.clear();

  Heard.SetDataSet(DS.get());
  Disabled.SetDataSet(DS.get());
  Disabled.SetEnabled(false);
  Disabled.OnDataChange = [&](TObject*, TField*) { Log += "disabled "; };
  TRecordingLink Link, Off;
  Link.SetDataSource(&Heard);
  Off.SetDataSource(&Disabled);
  EXPECT_EQ(Walk(1), 5);
  DS->Prior();
  // "active" comes from attaching to a dataset that is already open. With a window of one record,
  // each move then scrolls by its full distance.
  EXPECT_EQ(Link.Log, "active, scrolled 1, scrolled -1");
  EXPECT_EQ(Off.Log, "");
  EXPECT_EQ(Log, "");

  // An edit a move ends is posted: the sources are asked for their pending values, by the
  // move and by the post.
  Link.Log.clear();
  Heard.OnUpdateData = [&](TObject*) { Log += "update "; };
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("X");
  DS->Next();
  EXPECT_EQ(Log, "update update ");
  EXPECT_EQ(DS->State(), dsBrowse);
  // Goes back to the edited record to see that the move stored the value and did not discard it.
  DS->Prior();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "X");
  Link.SetDataSource(nullptr);
  Off.SetDataSource(nullptr);
}

// A move nobody hears makes no event call, and asks again after the record is read: a link
// attached by the move's own BeforeScroll hears that move's scroll, one attached by AfterScroll
// the next move's; a source's handler assigned mid-walk hears every move from then on.
TEST(DataSourceTest, ListenersAttachedWithinAMoveHearIt) {
  auto DS = Numbers(6);
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  DS->Open();
  TRecordingLink Early, Late;
  // Before the scroll the fields still show the record being left, so ID 2 means the move from 2
  // to 3. The check for a source keeps the link from being attached again.
  DS->BeforeScroll = [&](TDataSet*) {
    if (DS->FieldByName("ID")->AsInteger() == 2 && !Early.DataSource()) Early.SetDataSource(&Source);
  };
  // Here the fields already show the record reached. On arrival at 4 the scroll has been reported,
  // so Late logs just "active" until the next move.
  DS->AfterScroll = [&](TDataSet*) {
    if (DS->FieldByName("ID")->AsInteger() == 4 && !Late.DataSource()) Late.SetDataSource(&Source);
  };
  DS->Next();
  EXPECT_EQ(Early.Log, "");
  DS->Next();
  EXPECT_EQ(Early.Log, "active, scrolled 1");
  DS->Next();
  EXPECT_EQ(Late.Log, "active");
  DS->Next();
  EXPECT_EQ(Late.Log, "active, scrolled 1");
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 5);
  Early.SetDataSource(nullptr);
  Late.SetDataSource(nullptr);

  String Heard;
  DS->First();
  DS->AfterScroll = [&](TDataSet*) {
    if (DS->FieldByName("ID")->AsInteger() == 3)
      Source.OnDataChange = [&](TObject*, TField*) { Heard += DS->FieldByName("NAME")->AsString() + " "; };
  };
  while (!DS->Eof()) DS->Next();
  // The handler is assigned on arrival at 3, after that move was reported, so N4 is the first
  // name. N6 appears twice: the last Next finds no further record, sets Eof and still reports the
  // data.
  EXPECT_EQ(Heard, "N4 N5 N6 N6 ");
}

// A ring of one record and its spare buffer swap on every move: the values follow the moves
// both ways, to either end and back.
TEST(DataSourceTest, ARingOfOneFollowsMovesBothWays) {
  auto DS = Numbers(4);
  DS->Open();
  String Seen;
  // Eof turns true on the Next that fails at record 4, not on reaching it, so N4 is still
  // collected. The backward loop relies on Bof in the same way.
  for (DS->First(); !DS->Eof(); DS->Next()) Seen += DS->FieldByName("NAME")->AsString() + " ";
  for (DS->Last(); !DS->Bof(); DS->Prior()) Seen += DS->FieldByName("NAME")->AsString() + " ";
  EXPECT_EQ(Seen, "N1 N2 N3 N4 N4 N3 N2 N1 ");
  EXPECT_EQ(DS->MoveBy(2), 2);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 3);
  // Only one record lies beyond 3, so MoveBy returns the 1 it managed and not the 5 asked for.
  EXPECT_EQ(DS->MoveBy(5), 1);
  EXPECT_TRUE(DS->Eof());
  EXPECT_EQ(DS->MoveBy(-3), -3);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
}

TEST(DataSourceTest, FreeingEitherEndClearsTheOther) {
  auto DS = Numbers(3);
  // Allocated by hand because the test deletes it while the link is still alive, to see the link's
  // pointer cleared.
  auto* Source = new TDataSource(nullptr);
  Source->SetDataSet(DS.get());
  TRecordingLink Link;
  Link.SetDataSource(Source);
  DS->Open();
  EXPECT_TRUE(Link.Active());
  DS.reset();
  EXPECT_EQ(Source->DataSet(), nullptr);
  EXPECT_FALSE(Link.Active());
  delete Source;
  EXPECT_EQ(Link.DataSource(), nullptr);
}

TEST(FieldDataLinkTest, FollowsOneField) {
  Rig R;
  TFieldDataLink FL;
  String Log;
  FL.OnDataChange = [&](TObject*) { Log += "data "; };
  FL.OnEditingChange = [&](TObject*) { Log += "editing "; };
  // Plays the part of a control, writing its text into the field when the link asks for it.
  FL.OnUpdateData = [&](TObject*) {
    Log += "write ";
    FL.Field()->SetAsString("TYPED");
  };
  FL.SetDataSource(&R.Source);
  // The field name is matched without regard to case, so "name" finds NAME.
  FL.SetFieldName("name");
  EXPECT_EQ(FL.Field(), R.DS->FieldByName("NAME"));
  Log.clear();
  R.DS->Next();
  EXPECT_EQ(Log, "data ");
  Log.clear();
  EXPECT_TRUE(FL.Edit());
  EXPECT_TRUE(FL.Editing());
  R.DS->FieldByName("PARENTID")->SetAsInteger(9);  // another field: nothing
  EXPECT_EQ(Log, "editing data ");
  Log.clear();
  FL.Modified();
  R.DS->Post();
  // The control writes its value; its own write does not echo back to it.
  EXPECT_EQ(Log, "write editing data ");
  // Stored rows count from 0, so row 1 is the second record, the one Next moved to.
  EXPECT_EQ(VarToStr(R.DS->StoredValue(1, "NAME")), "TYPED");

  // A read-only field never lets the link edit.
  R.DS->FieldByName("NAME")->SetReadOnly(true);
  EXPECT_FALSE(FL.CanModify());
  EXPECT_FALSE(FL.Edit());
  EXPECT_EQ(R.DS->State(), dsBrowse);

  // The field goes with the dataset.
  R.DS->Close();
  // The field was made by opening and is destroyed by closing, so the link must drop its pointer.
  EXPECT_EQ(FL.Field(), nullptr);
  FL.SetDataSource(nullptr);
}

// Field.FocusControl reaches the first control showing that field; UpdateRecord
// asks the controls for their values only while editing.
TEST(FieldDataLinkTest, FocusGoesToTheFirstControlOfTheField) {
  Rig R;
  TComponent First(nullptr), Second(nullptr), Other(nullptr);
  TFieldDataLink A, B, C;
  // The link on ID is attached first, so the expected result shows that the search goes by field
  // and only then by order of attachment.
  struct Wiring {
    TFieldDataLink* Link;
    TComponent* Control;
    const char* Field;
  } Wires[] = {{&C, &Other, "ID"}, {&A, &First, "NAME"}, {&B, &Second, "NAME"}};
  for (auto& W : Wires) {
    W.Link->SetControl(W.Control);
    W.Link->SetDataSource(&R.Source);
    W.Link->SetFieldName(W.Field);
  }
  std::vector<TComponent*> Focused;
  // The focus procedure is global and the ones set here capture a local list by reference, so the
  // old one must be back before the test returns.
  TFocusControlProc Saved = FocusDataControl;
  FocusDataControl = [&](TComponent* Control) {
    Focused.push_back(Control);
    return true;
  };
  R.DS->FieldByName("NAME")->FocusControl();
  EXPECT_EQ(Focused, std::vector<TComponent*>{&First});
  // A control that cannot take the focus passes it on.
  Focused.clear();
  FocusDataControl = [&](TComponent* Control) {
    Focused.push_back(Control);
    return Control != &First;
  };
  R.DS->FieldByName("NAME")->FocusControl();
  EXPECT_EQ(Focused, (std::vector<TComponent*>{&First, &Second}));
  FocusDataControl = Saved;

  R.Link.Log.clear();
  EXPECT_EQ(ErrorText([&] { R.DS->UpdateRecord(); }), "Numbers: Dataset not in edit or insert mode");
  R.DS->Edit();
  R.Link.Log.clear();
  R.DS->UpdateRecord();
  EXPECT_EQ(R.Link.Log, "update");
  R.DS->Cancel();
  for (auto& W : Wires) W.Link->SetDataSource(nullptr);
}

TEST(MasterDataLinkTest, ReportsMasterChanges) {
  Rig Master(5);
  auto Detail = Numbers(2);
  Detail->Open();
  TMasterDataLink ML(Detail.get());
  int Changes = 0, Disables = 0;
  ML.OnMasterChange = [&](TObject*) { Changes++; };
  ML.OnMasterDisable = [&](TObject*) { Disables++; };
  // The linked field decides which edits count. Changing NAME leaves the count at 3, while
  // changing ID raises it to 4; moving the master or starting its edit counts too.
  ML.SetFieldNames("ID");
  ML.SetDataSource(&Master.Source);
  EXPECT_EQ(Changes, 1);
  ASSERT_EQ(ML.Fields().size(), 1u);
  Master.DS->Next();
  EXPECT_EQ(Changes, 2);
  Master.DS->Edit();
  EXPECT_EQ(Changes, 3);
  Master.DS->FieldByName("NAME")->SetAsString("other");
  EXPECT_EQ(Changes, 3);
  Master.DS->FieldByName("ID")->SetAsInteger(50);
  EXPECT_EQ(Changes, 4);
  // The detail's pending edit is posted before the master moves.
  Master.DS->Cancel();
  Detail->Edit();
  Detail->FieldByName("NAME")->SetAsString("kept");
  Master.DS->Next();
  EXPECT_EQ(Detail->State(), dsBrowse);
  EXPECT_EQ(VarToStr(Detail->StoredValue(0, "NAME")), "kept");
  // Compared with a count taken just before, so only the close itself is measured.
  int Before = Disables;
  Master.DS->Close();
  EXPECT_EQ(Disables, Before + 1);
  ML.SetDataSource(nullptr);
}

}  // namespace
