// Rows outside grid mode: the partial mode's window of records around the
// current one, the load-all mode with its group rows, the focus that follows
// the current record both ways, and the dataset's news that refresh or reload
// the rows.
#include "dbgrid/dxDBGrid.h"

#include "platform/Forms.h"

#include <algorithm>
#include <exception>

// ---------------------------------------------------------------------------
// Reading a record into a row.

namespace {

// How a column's cell is read from its field: the general way (the column's text of the
// field's display text, the field's Variant value), or straight from the field's value in
// place for the kinds whose display text is the value's plain text.
enum class TCellWay { General, Text, Integer, Smallint, Word, Float, DateTime };

// How each column's cell is read: resolved once for a whole load.
struct TCellPlan {
  // Stays null when the grid's column is not a database column or the slot has none; Read then
  // ends that cell without text or value.
  TdxDBTreeListColumn* Column = nullptr;
  // Set when the cell stores a Variant value next to its text, for sorting and summaries. Plain
  // string columns leave it false, so their text is stored once.
  bool KeepsValue = false;
  // Key field behind a lookup field. Its value is stored with the cell, because the looked-up text
  // alone does not give the key back.
  TField* LookupKey = nullptr;
  TCellWay Way = TCellWay::General;
};

// Unchecked downcast: it relies on this grid's rows being TdxDBGridNode objects. A row of another
// class in the tree would be read as the wrong type.
TdxDBGridNode* GridNode(TdxTreeListNode* node) { return static_cast<TdxDBGridNode*>(node); }

// The way a column's field is read: in place when the column shows the field's own display
// text, no event or display format changes it, and the field's class writes it as IntToStr,
// FloatToStr or a date's "c" do.
TCellWay dxCellWayOf(TdxDBTreeListColumn* column, TField* field) {
  // Each of these conditions means the text may differ from the plain value, or that the record
  // buffer does not hold it. One is enough to send the cell the general way.
  if (!column->PlainFieldText() || column->IsGraphicValue() || field->FieldKind() != fkData ||
      field->OnGetText.Assigned())
    return TCellWay::General;
  // Classes are compared for identity, not with dynamic_cast. A class derived from TIntegerField,
  // say, may format its text differently, so it falls through to General.
  const TClass cls = field->ClassType();
  if (cls == TStringField::StaticClass()) return TCellWay::Text;
  if (cls == TIntegerField::StaticClass() || cls == TSmallintField::StaticClass() ||
      cls == TWordField::StaticClass() || cls == TAutoIncField::StaticClass()) {
    if (!static_cast<TNumericField*>(field)->DisplayFormat().empty()) return TCellWay::General;
    // The stored size decides how many bytes ReadInPlace copies. Two-byte fields also need their
    // sign settled here: the bytes FF FF are 65535 for a word field and -1 for a smallint.
    switch (field->DataSize()) {
      case 4: return TCellWay::Integer;
      case 2: return cls == TWordField::StaticClass() ? TCellWay::Word : TCellWay::Smallint;
      default: return TCellWay::General;
    }
  }
  // Currency display, a display format or a precision other than 15 would each give a text that
  // differs from FloatToStrBuf's, so such fields go the general way.
  if (cls == TFloatField::StaticClass()) {
    auto* f = static_cast<TFloatField*>(field);
    // FloatToStrF's general form of fifteen digits is FloatToStr's text.
    return f->DisplayFormat().empty() && !f->IsCurrency() && f->Precision() == 15 ? TCellWay::Float
                                                                                  : TCellWay::General;
  }
  if (cls == TDateTimeField::StaticClass() && field->DataType() == ftDateTime &&
      static_cast<TDateTimeField*>(field)->DisplayFormat().empty())
    return TCellWay::DateTime;
  return TCellWay::General;
}

}  // namespace

// The plans of the grid's columns for the current dataset.
class TdxDBGridRecordReader {
public:
  // Resolves fields, lookup keys and cell ways once, so a reader is valid only while the columns
  // and their fields stay as they are. Build a new one for each load, and do not keep it across a
  // change of columns or dataset.
  explicit TdxDBGridRecordReader(TCustomdxDBGrid* grid) : FGrid(grid) {
    TDataSet* ds = grid->DataLink()->DataSet();
    for (Integer i = 0; i < grid->ColumnCount(); i++) {
      TCellPlan plan;
      plan.Column = grid->DBColumns(i);
      if (plan.Column && plan.Column->Field()) {
        TField* field = plan.Column->Field();
        // Numbers and dates keep their values for sorting and summaries; texts are their own values.
        plan.KeepsValue = plan.Column->GetValueVarType() != varString || plan.Column->IsGraphicValue();
        // A lookup field without key fields, or a grid without a dataset, leaves LookupKey null,
        // and ReadGeneral then stores a Null key.
        if (field->Lookup() && ds && !field->KeyFields().empty()) plan.LookupKey = ds->FindField(field->KeyFields());
        plan.Way = dxCellWayOf(plan.Column, field);
        // A text kept as a value is boxed: the general way keeps it.
        if (plan.Way == TCellWay::Text && plan.KeepsValue) plan.Way = TCellWay::General;
      }
      // A plan is added even for a column without a field, so the position in FPlans equals the
      // column index. Skipping one would shift the later cells of each row to the wrong column.
      FPlans.push_back(plan);
    }
    FGeneral.Value = Null();
    FGeneral.Key = Null();
  }

  // Fills the row from the dataset's current record, so the caller must have moved the dataset
  // there first. Cells are gathered in the shared writer and handed to the row in one Store.
  // GroupValue and RecordIndex are not touched; callers set them.
  void Read(TdxDBGridNode* node) {
    TCustomdxDBGrid* grid = FGrid;
    TField* key = grid->KeyFieldRef();
    node->KeyValue = key ? key->Value() : Null();
    node->Bookmark = grid->DataLink()->DataSet()->GetBookmarkStr();
    TdxDBGridNode::TCellWriter& w = FWriter;
    w.Start();
    for (const TCellPlan& plan : FPlans) {
      // What a row does not read: no text, no value.
      if (!plan.Column) {
        w.EndCell(plan.KeepsValue ? 1 : 0);
        continue;
      }
      // ReadInPlace must return false before it writes anything, since ReadGeneral then writes the
      // same cell from its start.
      if (plan.Way == TCellWay::General || !ReadInPlace(plan, w)) ReadGeneral(plan, w);
    }
    w.Store(node);
    if (TField* preview = grid->PreviewField()) {
      String text = preview->OnGetText.Assigned() ? preview->DisplayText() : preview->AsString();
      Integer limit = grid->PreviewMaxLength();
      // The dots come on top of the limit: with a limit of 10, a text of 25 characters becomes its
      // first 10 plus "...", 13 in all. A limit of 0 or less keeps the whole text.
      if (limit > 0 && static_cast<Integer>(text.size()) > limit) text = text.substr(0, static_cast<size_t>(limit)) + "...";
      node->SetPreviewText(text);
    }
  }

private:
  // The cell from the field's value where the record keeps it, its text written as the field's
  // display text gives it and its value as the field's Variant holds it; false when the value
  // is not in place (then the general way reads it).
  static bool ReadInPlace(const TCellPlan& plan, TdxDBGridNode::TCellWriter& w) {
    const char* v;
    // Two outcomes are kept apart: false means the value cannot be reached in place, while true
    // with a null pointer means the field is null.
    if (!plan.Column->Field()->ValueInPlace(v)) return false;
    const Byte flag = plan.KeepsValue ? 1 : 0;
    // A null field gives an empty text and no value, but the flag is still written, so the cell
    // remains marked as one of a value-keeping column.
    if (!v) {
      w.EndCell(flag);
      return true;
    }
    switch (plan.Way) {
      case TCellWay::Text: {
        // A text slot holds the text and its terminator, or fills the field's bytes.
        const std::size_t size = static_cast<std::size_t>(plan.Column->Field()->DataSize());
        // The length is bounded by the field's size because a text that fills its slot has no
        // terminator; a plain strlen would run into the bytes of the next field.
        w.Append(v, strnlen(v, size));
        w.EndCell(0);
        return true;
      }
      case TCellWay::Integer:
      case TCellWay::Smallint:
      case TCellWay::Word: {
        Integer n;
        if (plan.Way == TCellWay::Integer) {
          std::int32_t i;
          // Copied with memcpy rather than read through a cast pointer, because a value inside a
          // record buffer need not be aligned for its type.
          std::memcpy(&i, v, 4);
          n = i;
        } else if (plan.Way == TCellWay::Smallint) {
          std::int16_t i;
          std::memcpy(&i, v, 2);
          n = i;
        } else {
          // Read as unsigned, so 40000 stays 40000; through the int16_t branch the same two bytes
          // would give -25536.
          std::uint16_t i;
          std::memcpy(&i, v, 2);
          n = i;
        }
        // Room hands out space in the writer's buffer and Wrote takes the end of what was put
        // there. The two calls belong together, with no other write between them.
        w.Wrote(IntToStrBuf(w.Room(48), n));
        if (plan.KeepsValue) w.EndCell(flag, varInteger, Int64(n));
        else w.EndCell(0);
        return true;
      }
      case TCellWay::Float: {
        double d;
        std::memcpy(&d, v, 8);
        w.Wrote(FloatToStrBuf(w.Room(48), d));
        if (plan.KeepsValue) w.EndCell(flag, varDouble, d);
        else w.EndCell(0);
        return true;
      }
      case TCellWay::DateTime: {
        double msecs;
        std::memcpy(&msecs, v, 8);
        const TTimeStamp stamp = MSecsToTimeStamp(msecs);
        char* room = w.Room(48);
        // A null result means the fast formatter did not handle this stamp. Wrote(room) then
        // closes the reserved space with zero characters, and the text comes from FormatTimeStamp
        // with the "c" format instead.
        if (char* end = TimeStampToStrBuf(room, stamp)) {
          w.Wrote(end);
        } else {
          w.Wrote(room);
          static const String both("c");
          const String text = FormatTimeStamp(both, stamp);
          w.Append(text.data(), text.size());
        }
        // The record holds milliseconds while the cell keeps a date value, so the number is
        // converted. Storing msecs directly would not match the dates the general way takes from
        // the field's Variant.
        if (plan.KeepsValue) w.EndCell(flag, varDate, double(NativeMSecsToDateTime(msecs)));
        else w.EndCell(0);
        return true;
      }
      case TCellWay::General: break;
    }
    return false;
  }

  // Goes through the column's own text and the field's Variant, so events, formats, lookups and
  // graphic columns are respected. FGeneral is reused between cells, which is why Flag, Value and
  // Key are each assigned for every cell.
  void ReadGeneral(const TCellPlan& plan, TdxDBGridNode::TCellWriter& w) {
    const String text = plan.Column->VariantToText(Variant(plan.Column->GetFieldText()));
    w.Append(text.data(), text.size());
    FGeneral.Flag = plan.KeepsValue ? 1 : 0;
    FGeneral.Value = plan.KeepsValue ? plan.Column->Field()->Value() : Null();
    FGeneral.Key = plan.LookupKey ? plan.LookupKey->Value() : Null();
    w.EndCell(FGeneral);
  }

  TCustomdxDBGrid* FGrid;
  std::vector<TCellPlan> FPlans;
  // Kept from row to row, so that reading a row allocates little.
  TdxDBGridNode::TCellWriter FWriter;
  TdxDBGridCellRecord FGeneral;
};

// Worked example with 10 buffered records. If the record lands on row 4 but belongs on row 7,
// moving back 7 scrolls until it sits on row 7, and moving forward 7 returns to it. If it belongs
// on row 2 and lands on row 5, moving forward 7 and back 7 does the same from the other end. The
// inner MoveBy's result is what gets undone, so a move cut short by the end of the data is
// reversed by the distance really travelled.
void TCustomdxDBGrid::PutRecordBackInPlace(TDataSet* ds, const TBookmark& mark, Integer place) {
  ds->SetBookmark(mark);
  // Found by its bookmark a record comes to the ring's middle. Moved past the
  // ring's nearer end and back, it returns to its place with the records that
  // were before and after it (the rows of grid mode).
  const Integer now = ds->ActiveRecord();
  if (now < place) {
    ds->MoveBy(-ds->MoveBy(-place));
  } else if (now > place) {
    ds->MoveBy(-ds->MoveBy(ds->BufferCount() - 1 - place));
  }
  // Records gone meanwhile leave the moves short: the record itself comes first.
  if (ds->CompareBookmarks(ds->Bookmark(), mark) != 0) ds->SetBookmark(mark);
}

// Runs Walk with the dataset's controls disabled, then puts the record, the row within the ring
// and the top index back, whether Walk succeeds or throws. Without a dataset Walk simply runs.
void TCustomdxDBGrid::WalkDataSet(const std::function<void()>& Walk) {
  TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  if (!ds) return Walk();
  ds->DisableControls();
  const TBookmark mark = ds->Bookmark();
  const Integer top = TopIndex(), place = ds->ActiveRecord();
  auto putBack = [&] {
    // An error while going back is held until the controls are enabled and the top row is set;
    // thrown at once, it would leave the dataset disabled.
    std::exception_ptr error;
    try {
      if (!mark.empty() && ds->BookmarkValid(mark)) {
        // Grid mode's rows are the ring's records: the top row stays when the record goes back to its place.
        if (IsGridMode()) PutRecordBackInPlace(ds, mark, place);
        else ds->SetBookmark(mark);
      }
    } catch (...) {
      error = std::current_exception();
    }
    // The dataset is back where it was: its news of the walk are not worth reading every record again.
    if (IsGridMode())
      ds->EnableControls();
    else
      WhileLoading([&] { ds->EnableControls(); });
    SetTopIndex(top);
    if (error) std::rethrow_exception(error);
  };
  try {
    Walk();
  } catch (...) {
    // A second error from putBack is dropped here, so the caller gets the one thrown by Walk.
    try {
      putBack();
    } catch (...) {
    }
    throw;
  }
  putBack();
}

// Plans all columns for a single row, which suits one refreshed record. Loops over many records
// keep one reader instead.
void TCustomdxDBGrid::InitRecordNode(TdxDBGridNode* node) {
  if (!node || !FDataLink->Active()) return;
  TdxDBGridRecordReader(this).Read(node);
}

// ---------------------------------------------------------------------------
// Selection lists across reloads.

bool TCustomdxDBGrid::FindSelectedBookmark(const String& bookmark, Integer& index) {
  // Repeated questions about the same bookmark are answered from the last search. An index of -1
  // marks the memory as empty; SelectedBookmarksChanged puts it there, since any change of the
  // list can move the index.
  if (FLastFoundIndex >= 0 && bookmark == FLastFoundBookmark) {
    index = FLastFoundIndex;
    return FLastFoundResult;
  }
  TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  Integer low = 0, high = FSelectedBookmarks->Count() - 1;
  bool found = false;
  while (low <= high) {
    Integer mid = (low + high) / 2;
    // Without an active dataset bookmarks cannot be compared. The constant -1 drives the search to
    // the end: not found, with an index equal to the count.
    Integer c = ds ? ds->CompareBookmarks(FSelectedBookmarks->Strings(mid), bookmark) : -1;
    if (c < 0) {
      low = mid + 1;
    } else {
      // The search goes on to the left after a match, so it ends on the first of equal entries.
      // For C in A, C, C, E: mid 1 matches and high becomes 0, then A is less and low becomes 1,
      // the index returned.
      high = mid - 1;
      if (c == 0) found = true;
    }
  }
  // When nothing matched, this is the place where the bookmark can be inserted with the list still
  // in order; RestoreSavedSelection uses it so.
  index = low;
  FLastFoundBookmark = bookmark;
  FLastFoundResult = found;
  FLastFoundIndex = index;
  return found;
}

void TCustomdxDBGrid::SelectedBookmarksChanged(TObject*) {
  FLastFoundBookmark.clear();
  FLastFoundResult = false;
  FLastFoundIndex = -1;
}

// Remembers the selection before rows are rebuilt, as bookmarks when those are in use and
// otherwise as key values taken from the selected rows. Entries without a row object have no key
// to save and are skipped. ReselectNode consumes what is saved, and ClearSavedSelection must end
// the process.
void TCustomdxDBGrid::SaveSelection() {
  if (BookmarksInUse()) {
    FSavedBookmarks->Assign(FSelectedBookmarks);
    return;
  }
  FSavedBookmarks->Clear();
  FSavedKeys.clear();
  for (Integer i = 0; i < FSelectedBookmarks->Count(); i++)
    if (auto* node = dynamic_cast<TdxDBGridNode*>(FSelectedBookmarks->Objects(i))) FSavedKeys.push_back(node->KeyValue);
  // ReselectNode looks keys up with lower_bound under this same comparison, so the order is
  // required, not cosmetic.
  std::stable_sort(FSavedKeys.begin(), FSavedKeys.end(),
                   [](const Variant& a, const Variant& b) { return dxCompareVariants(a, b) < 0; });
}

void TCustomdxDBGrid::ClearSavedSelection() {
  FSavedKeys.clear();
  FSavedBookmarks->Clear();
}

// Called for each row as it is loaded; selects the row when its record was selected before. Each
// hit is removed from the saved list, so what remains at the end are the records whose rows were
// not loaded.
void TCustomdxDBGrid::ReselectNode(TdxDBGridNode* node, bool atFront) {
  if (BookmarksInUse()) {
    if (FSavedBookmarks->Count() == 0 || node->Bookmark.empty()) return;
    TDataSet* ds = FDataLink->DataSet();
    Integer low = 0, high = FSavedBookmarks->Count() - 1;
    while (low <= high) {
      Integer mid = (low + high) / 2;
      Integer c = ds->CompareBookmarks(FSavedBookmarks->Strings(mid), node->Bookmark);
      if (c == 0) {
        FSavedBookmarks->Delete(mid);
        // Rows loaded backwards arrive in descending order, so they go in at the front; rows
        // loaded forwards are appended. That keeps the list sorted for the binary search in
        // FindSelectedBookmark.
        if (atFront) FSelectedBookmarks->InsertObject(0, node->Bookmark, node);
        else FSelectedBookmarks->AddObject(node->Bookmark, node);
        return;
      }
      if (c < 0) low = mid + 1;
      else high = mid - 1;
    }
    return;
  }
  if (FSavedKeys.empty()) return;
  auto it = std::lower_bound(FSavedKeys.begin(), FSavedKeys.end(), node->KeyValue,
                             [](const Variant& a, const Variant& b) { return dxCompareVariants(a, b) < 0; });
  if (it == FSavedKeys.end() || dxCompareVariants(*it, node->KeyValue) != 0) return;
  // One saved key is used up per row, so two selected rows with the same key need two saved
  // entries to be both selected again.
  FSavedKeys.erase(it);
  AddSelectedNode(node);
}

// ---------------------------------------------------------------------------
// The partial-load mode.

Integer TCustomdxDBGrid::PartialLoadWindow() {
  // At least five screens of rows. With a buffer count of 100, a grid showing 30 rows loads 150,
  // while one showing 10 rows loads 100.
  return std::max<Integer>(FPartialLoadBufferCount, 5 * GetVisibleRowCapacity());
}

// Loads a window around the current record, all records, or one more window before or after the
// loaded rows. It moves the dataset freely and then returns to the starting record. RecordIndex
// values are relative positions: only their differences matter, and they may become negative as
// rows are added in front.
void TCustomdxDBGrid::LoadPartialNodes(TdxPartialLoadDirection direction, Integer topRule, bool selectRange) {
  TDataSet* ds = FDataLink->DataSet();
  if (!FDataLink->Active() || !ds || !ds->Active()) return;
  bool savedLoading = FLoading;
  FLoading = true;
  // Keeps ChangeTopVisibleNode from starting another load while this one adds rows and moves the
  // top.
  FPartialLoadLock++;
  FKeyFieldRef = FKeyField.empty() ? nullptr : ds->FindField(FKeyField);
  // A field in the middle of being freed may still be found by name, but must not be kept as a
  // reference.
  if (FKeyFieldRef && static_cast<TComponent*>(FKeyFieldRef) == FFreeingField) FKeyFieldRef = nullptr;
  const Integer window = PartialLoadWindow();
  BeginUpdate();
  ds->DisableControls();
  // The position is noted before the buffer is cut down, an edit is cancelled and the walk begins;
  // RestorePartialPosition needs all four values.
  const String bookmark = ds->GetBookmarkStr();
  const bool bof = ds->Bof(), eof = ds->Eof();
  const Integer activeRow = FDataLink->ActiveRecord();
  // Undoes the setup on each way out. FLoading gets its earlier value rather than false, because
  // the call may be nested in another load.
  auto finish = [&] {
    ds->EnableControls();
    EndUpdate();
    FPartialLoadLock--;
    FLoading = savedLoading;
  };
  try {
    if (FDataLink->BufferCount() != 1) FDataLink->SetBufferCount(1);
    if (dxIsEditState(ds)) ds->Cancel();
    TdxDBGridRecordReader reader(this);
    auto make = [&](TdxDBGridNode* node, Integer index, bool atFront, const String& from, const String& to) {
      node->GroupValue = Null();
      reader.Read(node);
      node->RecordIndex = index;
      NotifyPartialLoaded(node, atFront, selectRange, ds, from, to, direction);
    };
    if (direction == plAround || direction == plAll) {
      Integer distance = 0;
      // Must be measured before ClearNodes, which takes the focused and top rows away.
      if (FocusedNode() && TopNode()) distance = GetVisibleIndex(FocusedNode()) - GetVisibleIndex(TopNode());
      ClearNodes();
      if (ds->Bof() && ds->Eof()) {
        FBOFLoaded = FEOFLoaded = true;
      } else if (direction == plAll) {
        FSavedBookmarks->Clear();
        ds->First();
        for (Integer i = 0; !ds->Eof(); i++) {
          make(static_cast<TdxDBGridNode*>(Add()), i, false, String(), String());
          ds->Next();
        }
        FBOFLoaded = FEOFLoaded = true;
      } else {
        // What must be covered: the saved selection and, with a range
        // selection, the rows from the anchor to the current record.
        String first, last, from, to;
        const String current = ds->GetBookmarkStr();
        // The saved bookmarks are in dataset order, so the first and last entries bound the whole
        // selection. The current record widens that range when it lies outside.
        if (FSavedBookmarks->Count() > 0) {
          first = FSavedBookmarks->Strings(0);
          last = FSavedBookmarks->Strings(FSavedBookmarks->Count() - 1);
          if (ds->CompareBookmarks(current, first) < 0) first = current;
          if (ds->CompareBookmarks(current, last) > 0) last = current;
        }
        if (selectRange && !FAnchorBookmark.empty()) {
          // The anchor may lie on either side of the current record. Ordering the two here lets
          // NotifyPartialLoaded test a row with from <= row <= to.
          bool anchorFirst = ds->CompareBookmarks(FAnchorBookmark, current) <= 0;
          from = anchorFirst ? FAnchorBookmark : current;
          to = anchorFirst ? current : FAnchorBookmark;
          if (first.empty() || ds->CompareBookmarks(from, first) < 0) first = from;
          if (last.empty() || ds->CompareBookmarks(to, last) > 0) last = to;
        }
        const Integer half = window / 2;
        // With a window of 100 the current record gets index 49, and the rows before it 48 down to
        // 0. Going on below 0 happens only while the first record to be covered has not been
        // reached.
        Integer counter = half - 1;
        for (;;) {
          make(static_cast<TdxDBGridNode*>(Insert(GetFirstNode())), counter, true, from, to);
          ds->Prior();
          if (ds->Bof()) break;
          counter--;
          if (counter < 0 && (first.empty() || ds->CompareBookmarks(first, ds->GetBookmarkStr()) > 0)) break;
        }
        FBOFLoaded = ds->Bof();
        // Returns to the record just after the starting one. After a full half of 50, the cursor
        // stands on index -1 and moves 51 to reach 50. If the start of the data stopped the walk
        // on index 47, it moves 3, again to 50.
        ds->MoveBy(half - counter);
        counter = half;
        // A short first half is made up for in the second. With a window of 100 and only 3 rows
        // before, the bound is 100 - 3 + 50 = 147, so rows 50 to 146 follow and the total is again
        // 100.
        Integer bound = std::max(window, window - Count() + half);
        while (!ds->Eof()) {
          const String here = last.empty() ? String() : ds->GetBookmarkStr();
          if (counter >= bound && (last.empty() || ds->CompareBookmarks(here, last) > 0)) break;
          // When the last record to be covered lies at or past the bound, half a window more is
          // read behind it. Found at index 130 with a half of 50, it moves the bound to 180.
          if (counter >= bound && ds->CompareBookmarks(here, last) == 0) bound = counter + half;
          make(static_cast<TdxDBGridNode*>(Add()), counter, false, from, to);
          counter++;
          ds->Next();
        }
        FEOFLoaded = ds->Eof();
        // The selection list can receive the same bookmark twice across the two passes, and equal
        // bookmarks then stand side by side.
        if (BookmarksInUse()) RemoveDuplicateBookmarks();
      }
      Integer top = TopIndex();
      // Rule 0 restores the old distance between the top and focused rows: with the focus 3 rows
      // below the top, the view starts 3 rows above the index the load left. LoadedRowsScrolled
      // passes 1 after a jump before the loaded rows and 2 after a jump past them.
      if (topRule == 0) SetTopIndex(top - distance);
      else if (topRule == 1) SetTopIndex(top);
      else SetTopIndex(FFullVisibleRowCount);
    } else if (direction == plAfter) {
      Integer counter = 0;
      if (Count() > 0) {
        auto* lastNode = GridNode(LastVisibleNode());
        auto* focused = GridNode(FocusedNode());
        // The dataset is taken to stand on the focused row's record. With the focus on index 60
        // and the last row on 99, the next index is 100 and the dataset moves 40. Without a
        // focused row it moves 1.
        counter = lastNode->RecordIndex + 1;
        ds->MoveBy(counter - (focused ? focused->RecordIndex : lastNode->RecordIndex));
      }
      for (Integer added = 0; !ds->Eof() && added < window; added++) {
        make(static_cast<TdxDBGridNode*>(Add()), counter++, false, String(), String());
        ds->Next();
      }
      FEOFLoaded = ds->Eof();
    } else {
      Integer counter = 0;
      if (Count() > 0) {
        auto* firstNode = GridNode(GetFirstNode());
        auto* focused = GridNode(FocusedNode());
        // Mirror image of the other direction: with the first row on index 0 and the focus on 10,
        // the dataset moves -11 and the new rows are numbered -1, -2 and so on, each inserted in
        // front.
        counter = firstNode->RecordIndex - 1;
        ds->MoveBy(counter - (focused ? focused->RecordIndex : firstNode->RecordIndex));
      }
      for (Integer added = 0; !ds->Bof() && added < window; added++) {
        make(static_cast<TdxDBGridNode*>(Insert(GetFirstNode())), counter--, true, String(), String());
        ds->Prior();
      }
      FBOFLoaded = ds->Bof();
    }
  } catch (...) {
    // The load's error is the one that counts.
    try {
      RestorePartialPosition(bookmark, bof, eof, activeRow);
    } catch (...) {
    }
    finish();
    throw;
  }
  try {
    RestorePartialPosition(bookmark, bof, eof, activeRow);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  // Done after finish, when FLoading and the partial-load lock are back to their earlier values
  // and the dataset's controls are enabled.
  if (direction == plAll) SyncFocusedNode();
}

void TCustomdxDBGrid::NotifyPartialLoaded(TdxDBGridNode* node, bool atFront, bool selectRange, TDataSet* ds,
                                          const String& rangeFrom, const String& rangeTo,
                                          TdxPartialLoadDirection direction) {
  // Reselecting comes first, so the range test below finds a record that is already selected and
  // does not add it again.
  ReselectNode(node, atFront);
  if (selectRange && CanNodeSelected(node)) {
    bool inRange = direction == plAll ||
                   (ds->State() != dsInsert && !rangeFrom.empty() &&
                    ds->CompareBookmarks(node->Bookmark, rangeFrom) >= 0 &&
                    ds->CompareBookmarks(node->Bookmark, rangeTo) <= 0);
    Integer index;
    if (inRange && !FindSelectedBookmark(node->Bookmark, index)) {
      if (atFront) FSelectedBookmarks->InsertObject(0, node->Bookmark, node);
      else FSelectedBookmarks->AddObject(node->Bookmark, node);
    }
  }
  // Reloading replaces the row objects, so the anchor kept as a bookmark has to be tied to the new
  // row. Only the inherited setter is called here.
  if (!FAnchorBookmark.empty() && node->Bookmark == FAnchorBookmark) TCustomdxDBTreeListControl::SetSelectionAnchor(node);
  DoRefreshNodeData(node);
}

void TCustomdxDBGrid::RestorePartialPosition(const String& bookmark, bool bof, bool eof, Integer activeRow) {
  TDataSet* ds = FDataLink->DataSet();
  if (!bookmark.empty() && ds->BookmarkValid(bookmark)) ds->SetBookmarkStr(bookmark);
  // The record goes back to the same row of the link's buffer.
  Integer buffer = FDataLink->BufferCount();
  if (FDataLink->ActiveRecord() > activeRow) {
    ds->MoveBy(buffer - 1 - activeRow);
    ds->MoveBy(activeRow - buffer + 1);
  } else if (FDataLink->ActiveRecord() < activeRow) {
    ds->MoveBy(-activeRow);
    ds->MoveBy(activeRow);
  }
  // Returning by bookmark leaves the dataset on the right record but without its Bof or Eof state.
  // A step past the end brings the flag back without changing the record.
  if (bof && !ds->Bof()) ds->Prior();
  if (eof && !ds->Eof()) ds->Next();
}

// Compares neighbours only, so it depends on the list being sorted. Running from the end means a
// deletion does not shift entries still to be visited.
void TCustomdxDBGrid::RemoveDuplicateBookmarks() {
  for (Integer i = FSelectedBookmarks->Count() - 1; i > 0; i--)
    if (FSelectedBookmarks->Strings(i) == FSelectedBookmarks->Strings(i - 1)) FSelectedBookmarks->Delete(i);
}

// Loads more rows as the view nears an end of the loaded part. With 20 visible rows and 100
// loaded, a top index up to 20 asks for rows before, and one from 60 on asks for rows after. One
// direction is served per call, the front first.
void TCustomdxDBGrid::ChangeTopVisibleNode(TdxTreeListNode* node) {
  TCustomdxDBTreeListControl::ChangeTopVisibleNode(node);
  if (!node || FPartialLoadLock != 0 || !IsPartialLoadMode() || !HandleAllocated() || FLoading) return;
  Integer capacity = GetVisibleRowCapacity(), count = GetVisibleNodeCount(), index = GetVisibleIndex(node);
  if (!FBOFLoaded && index <= capacity) LoadPartialNodes(plBefore, 0, false);
  else if (!FEOFLoaded && index >= count - 2 * capacity) LoadPartialNodes(plAfter, 0, false);
}

// ---------------------------------------------------------------------------
// The load-all mode.

bool TCustomdxDBGrid::FindGroupNode(TdxTreeListNode* parent, Integer level, const Variant& value, Integer& index,
                                    Integer skipFront) {
  TdxDBTreeListColumn* column = GroupColumns(level);
  Integer count = parent ? parent->Count() : Count();
  auto at = [&](Integer i) { return GridNode(parent ? parent->Items(i) : Items(i)); };
  // Values that cannot be compared count as different and greater, so the search goes on instead
  // of failing the whole load.
  auto compare = [](const Variant& a, const Variant& b) {
    try {
      return dxCompareVariants(a, b);
    } catch (const Exception&) {
      return 1;
    }
  };
  // Groups ordered by a summary are not in order of their values, so a binary search would miss
  // them. They are scanned one by one, and an unknown value gets the index behind the last group.
  if (column && column->SortBySummary()) {
    for (Integer i = skipFront; i < count; i++)
      if (compare(at(i)->GroupValue, value) == 0) {
        index = i;
        return true;
      }
    index = count;
    return false;
  }
  const bool descending = column && column->Sorted() == csDown;
  Integer low = skipFront, high = count - 1;
  while (low <= high) {
    Integer mid = (low + high) / 2;
    Integer c = compare(at(mid)->GroupValue, value);
    // Reversing the result lets one search serve both directions. For groups 9, 5, 2 in descending
    // order and the value 4, it ends at index 2, between 5 and 2.
    if (descending) c = -c;
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0) low = mid + 1;
    else high = mid - 1;
  }
  index = low;
  return false;
}

// Chooses between the partial window and the full load. The expandList rows serve only the full
// load, which reuses those it can and frees the rest; the caller must not use the pointers
// afterwards.
void TCustomdxDBGrid::ReloadAllNodes(std::vector<TdxDBGridNode*>* expandList) {
  if (IsLoading() || IsDestroying()) return;
  if (IsPartialLoadMode()) {
    LoadPartialNodes(plAround, 0, false);
    return;
  }
  bool savedLoading = FLoading;
  FLoading = true;
  try {
    LoadAllRecords(expandList);
  } catch (...) {
    FLoading = savedLoading;
    FRegroupPending = false;
    throw;
  }
  FLoading = savedLoading;
  FRegroupPending = false;
}

void TCustomdxDBGrid::LoadAllRecords(std::vector<TdxDBGridNode*>* expandList) {
  TDataSet* ds = FDataLink->DataSet();
  const bool active = FDataLink->Active() && ds;
  FKeyFieldRef = active && !FKeyField.empty() ? ds->FindField(FKeyField) : nullptr;
  if (FKeyFieldRef && static_cast<TComponent*>(FKeyFieldRef) == FFreeingField) FKeyFieldRef = nullptr;
  // Navigation needs a key to tie rows to records, so without a key field the rows are left as
  // they are.
  if (!FKeyFieldRef && FGridOptions.Contains(egoCanNavigation)) return;
  if (active) {
    // Grouping by a field the dataset lacks goes, innermost level first.
    for (Integer level = GroupColumnCount() - 1; level >= 0; level--) {
      TdxDBTreeListColumn* column = GroupColumns(level);
      if (column->FieldName().empty() || !ds->FindField(column->FieldName())) {
        // The grouping lock is held just for this call and released on an error too, since the
        // columns are being changed from inside a load.
        FGroupingLock++;
        try {
          UngroupColumn(level);
        } catch (...) {
          FGroupingLock--;
          throw;
        }
        FGroupingLock--;
      }
    }
  }
  if (IsGridMode()) return;
  // A group column without a field, or with a BLOB field, has no value to group by. Leaving here
  // comes before any row or dataset state is touched by the load itself.
  for (TdxDBTreeListColumn* column : FGroupColumns)
    if (!column->Field() || column->Field()->IsBlob()) return;
  if (!active || !ds->Active()) return;

  TCustomdxDBTreeListControl::SetSelectionAnchor(nullptr);
  FAnchorBookmark.clear();
  // A smart reload rebuilds the groups through RegroupNodes and leaves the dataset alone: no
  // cursor move, no disabled controls and no cancelled edit.
  const bool smart = IsSmartReload();
  FPreviewField = FPreviewFieldName.empty() ? nullptr : ds->FindField(FPreviewFieldName);
  if (FPreviewField && (static_cast<TComponent*>(FPreviewField) == FFreeingField ||
                        (FPreviewField->IsBlob() && FPreviewField->DataType() != ftBlob &&
                         FPreviewField->DataType() != ftMemo && FPreviewField->DataType() != ftFmtMemo)))
    FPreviewField = nullptr;
  UpdateColumnFields();
  if (!smart) ResetGroupingState();
  if (FTopKey.IsEmpty()) {
    FTopKey = Null();
    FTopLevel = 0;
  }
  String bookmark;
  if (!smart) {
    bookmark = ds->GetBookmarkStr();
    ds->DisableControls();
    if (dxIsEditState(ds)) {
      // The controls are already disabled but finish does not exist yet, so a failing Cancel has
      // to enable them here.
      try {
        ds->Cancel();
      } catch (...) {
        ds->EnableControls();
        throw;
      }
    }
  }
  TCursor savedCursor = Screen ? Screen->Cursor() : crDefault;
  if (FGridOptions.Contains(egoShowHourGlass) && Screen) Screen->SetCursor(crHourGlass);
  auto finish = [&] {
    if (Screen) Screen->SetCursor(savedCursor);
    if (!smart) ds->EnableControls();
  };
  BeginUpdate();
  try {
    BeginSummaries();
    // Read before First, which changes both flags; they are needed to put the dataset back in the
    // same state.
    const bool bof = ds->Bof(), eof = ds->Eof();
    if (!smart) ds->First();
    DoClearNodeData();
    TdxTreeListNode* top = nullptr;
    const Integer levels = GroupColumnCount();
    // One mark per row of expandList, set by TakeReusableNode. Rows left unmarked are freed after
    // the walk, together with groups that become empty.
    std::vector<char> taken;
    if (!smart) {
      TdxDBGridRecordReader reader(this);
      std::vector<TField*> groupFields;
      for (TdxDBTreeListColumn* column : FGroupColumns) groupFields.push_back(column->Field());
      // Without a key field a kept row cannot be matched to a record, so new rows are made.
      const bool reuse = expandList && !expandList->empty() && FKeyFieldRef;
      taken.assign(expandList ? expandList->size() : 0, 0);
      const bool findTop = !FTopKey.IsNull();
      Integer counter = 0;
      while (!ds->Eof()) {
        TdxDBGridNode* record = nullptr;
        if (levels == 0) {
          record = GridNode(Add());
          record->GroupValue = Null();
          reader.Read(record);
        } else {
          // The callbacks supply the current record's value for a level and fill a group row from
          // that record. Since RecordIndex is the record's zero-based place in the walk, the group
          // starts with the index of the record that filled it.
          TdxTreeListNode* parent = GroupPath(
              0, [&](Integer level) { return groupFields[static_cast<size_t>(level)]->Value(); },
              [&](TdxDBGridNode* group, Integer level) {
                group->KeyValue = FKeyFieldRef ? FKeyFieldRef->Value() : Null();
                group->RecordIndex = counter;
                InitGroupNodeCells(group, GroupColumns(level), groupFields[static_cast<size_t>(level)]);
              });
          if (reuse) record = TakeReusableNode(*expandList, taken, parent);
          if (!record) record = GridNode(parent->AddChild());
          record->GroupValue = Null();
          reader.Read(record);
        }
        ReselectNode(record, false);
        record->RecordIndex = counter;
        DoRefreshNodeData(record);
        AddRecordSummaries(record, true);
        // The former top row is found again by its key, then followed up to the level it had, so a
        // group row that was at the top is restored as such and not as one of its records.
        if (findTop && dxSameVariant(record->KeyValue, FTopKey)) {
          top = record;
          while (top->Parent() && top->Level() > FTopLevel) top = top->Parent();
        }
        ds->Next();
        counter++;
      }
      FRecordCount = counter;
    } else {
      RegroupNodes();
    }
    // Rows of records that are gone, and the group rows they leave empty.
    if (expandList)
      for (size_t i = 0; i < expandList->size(); i++)
        if (i >= taken.size() || !taken[i]) FreeNodeAndEmptyGroups((*expandList)[i]);
    SortingChanged();
    FinishSummaries(smart);
    // Comes after SortingChanged, because sorting decides which child is first.
    if (levels > 0) TakeFirstChildKeys();
    if (!smart) {
      if (!bookmark.empty() && ds->BookmarkValid(bookmark)) ds->SetBookmarkStr(bookmark);
      // In an empty dataset both flags are set and no step is taken. Otherwise one step past the
      // end restores the flag that was set.
      if (bof != eof) {
        if (bof) ds->Prior();
        else if (eof) ds->Next();
      }
      if (FGridOptionsEx.Contains(egoCollapsedReload) && levels > 0 && Count() > 0 &&
          FGridOptions.Contains(egoCanNavigation)) {
        Integer at = 0;
        if (FindGroupNode(nullptr, 0, GroupColumns(0)->Field()->Value(), at)) {
          auto* group = GridNode(Items(at));
          if (!group->Expanded()) {
            if (FGridOptions.Contains(egoUseLocate) || FGridOptions.Contains(egoSmartRefresh)) {
              // MoveDataSetToNode returns at once while FLoading is set, so the flag is lifted for
              // this call and set again afterwards, on an error as well.
              FLoading = false;
              try {
                MoveDataSetToNode(FocusedNode(), group, true, group->KeyValue);
              } catch (...) {
                FLoading = true;
                throw;
              }
              FLoading = true;
            } else {
              // Without Locate the group is reached by position: an index of 12 means twelve steps
              // from the first record.
              ds->First();
              ds->MoveBy(group->RecordIndex);
            }
          }
        }
      }
    }
    if (top) {
      // The visible index of the top row depends on the rows just added and sorted, so the cache
      // is renewed before it is asked.
      UpdateNodeIndexCache();
      SetTopIndex(GetVisibleIndex(top));
    }
  } catch (...) {
    UnlockUpdate();
    finish();
    throw;
  }
  EndUpdate();
  finish();
}

// Finds a kept row for the current record so that it can be refilled instead of made anew. A row
// is taken at most once, and only if it already sits under the right group; a record that changed
// its group gets a new row there.
TdxDBGridNode* TCustomdxDBGrid::TakeReusableNode(std::vector<TdxDBGridNode*>& expandList, std::vector<char>& taken,
                                                 TdxTreeListNode* parent) {
  // The list is sorted by key; among the rows of the same key the one under this group is taken.
  const Variant key = FKeyFieldRef->Value();
  auto first = std::lower_bound(expandList.begin(), expandList.end(), key, [](TdxDBGridNode* node, const Variant& k) {
    try {
      return dxCompareVariants(node->KeyValue, k) < 0;
    } catch (const Exception&) {
      return false;
    }
  });
  for (auto it = first; it != expandList.end(); ++it) {
    // Equal keys are adjacent in the sorted list, so the first different key ends the search.
    if (!dxSameVariant((*it)->KeyValue, key)) break;
    size_t i = static_cast<size_t>(it - expandList.begin());
    if (!taken[i] && (*it)->Parent() == parent) {
      taken[i] = 1;
      return *it;
    }
  }
  return nullptr;
}

// Gives a group row the text, value and lookup key of its own column. The lists reach just that
// column: for column index 3 they have four entries, the first three empty. InsertRecordNode later
// reads the key from this cell.
void TCustomdxDBGrid::InitGroupNodeCells(TdxDBGridNode* group, TdxDBTreeListColumn* column, TField* field) {
  if (!column) return;
  Integer index = column->GetIndex();
  std::vector<String> texts(static_cast<size_t>(index) + 1);
  std::vector<TdxDBGridCellRecord> cells(static_cast<size_t>(index) + 1);
  texts.back() = column->VariantToText(Variant(column->GetFieldText()));
  TdxDBGridCellRecord& cell = cells.back();
  cell.Flag = 1;
  cell.Value = field->Value();
  if (field->Lookup() && !field->KeyFields().empty())
    if (TField* key = FDataLink->DataSet()->FindField(field->KeyFields())) cell.Key = key->Value();
  group->SetCells(texts, cells);
}

void TCustomdxDBGrid::TakeFirstChildKeys() {
  std::function<void(TdxTreeListNode*)> take = [&](TdxTreeListNode* node) {
    if (node->Count() == 0) return;
    // Deeper levels go first, so a key rises through all levels: the outermost group ends up with
    // the key and index of the first record below it.
    for (Integer i = 0; i < node->Count(); i++) take(node->Items(i));
    auto* first = GridNode(node->Items(0));
    GridNode(node)->KeyValue = first->KeyValue;
    GridNode(node)->RecordIndex = first->RecordIndex;
  };
  for (Integer i = 0; i < Count(); i++) take(Items(i));
}

void TCustomdxDBGrid::FreeNodeAndEmptyGroups(TdxTreeListNode* node) {
  while (node) {
    // The parent is fetched before the row is deleted. The loop then climbs as long as a deletion
    // leaves a group without children, and stops at the first one that still has some.
    TdxTreeListNode* parent = node->Parent();
    delete node;
    node = parent && parent->Count() == 0 ? parent : nullptr;
  }
}

void TCustomdxDBGrid::ResetGroupingState() {
  ForEachNode([](TdxTreeListNode* node) { GridNode(node)->ResetSummaries(); });
}


// ---------------------------------------------------------------------------
// Focus by key and the dataset moved to a row.

void TCustomdxDBGrid::FocusNodeByKey() {
  // While rows are loading the keys are incomplete, so no focus is set then.
  if (!FKeyFieldRef || !FGridOptions.Contains(egoCanNavigation) || FLoading || !FDataLink->Active()) return;
  const Variant key = FKeyFieldRef->Value();
  // Keys of kinds that cannot be compared count as different instead of stopping the search.
  auto same = [&](TdxTreeListNode* node) {
    try {
      return dxCompareVariants(GridNode(node)->KeyValue, key) == 0;
    } catch (const Exception&) {
      return false;
    }
  };
  TdxTreeListNode* found = nullptr;
  if (FGroupColumns.empty()) {
    for (Integer i = 0; i < Count() && !found; i++)
      if (same(Items(i))) found = Items(i);
  } else {
    TdxTreeListNode* group = nullptr;
    bool complete = true;
    for (Integer level = 0; level < GroupColumnCount(); level++) {
      TField* field = GroupColumns(level)->Field();
      Integer at = 0;
      // Each level is searched within the group found one level above. A missing group at any
      // level means the record has no row, and the search ends without a match.
      if (!field || !FindGroupNode(group, level, field->Value(), at)) {
        complete = false;
        break;
      }
      group = group ? group->Items(at) : Items(at);
    }
    if (group && complete) {
      TdxTreeListNode* first = group->Items(0);
      // A group carries the key of its first record, so both rows match. The focus stays on the
      // record row if it is already there and otherwise goes to the group row.
      if (same(group) && first && same(first)) {
        found = first == FocusedNode() ? first : group;
        if (found == group && (FLoading || FSyncing))
          while (!found->IsVisible() && found->Parent() && same(found->Parent())) found = found->Parent();
      } else {
        for (Integer i = 0; i < group->Count() && !found; i++)
          if (same(group->Items(i))) found = group->Items(i);
      }
    }
  }
  if (!found) return;
  if (FGridOptions.Contains(egoSeekDetail))
    while (found->Count() > 0) found = found->Items(0);
  found->MakeVisible();
  if (found != FocusedNode()) SetFocusedNodeAndColumn(found, FocusedColumn(), true);
}

// Brings the dataset to the record of newNode, by key with Locate or by the difference of
// RecordIndex values. It returns true also when there is nothing to move, and reports failures by
// exception.
bool TCustomdxDBGrid::MoveDataSetToNode(TdxTreeListNode* oldNode, TdxTreeListNode* newNode, bool useLocate,
                                        const Variant& key) {
  TDataSet* ds = FDataLink->DataSet();
  if (FLoading || !newNode || !ds || !FGridOptions.Contains(egoCanNavigation)) return true;
  auto* target = GridNode(newNode);
  if (FKeyFieldRef) {
    try {
      if (dxCompareVariants(FKeyFieldRef->Value(), target->KeyValue) == 0) return true;
    } catch (const Exception&) {
    }
  }
  // The focused row is the record being inserted; moving the dataset would end the insert.
  if (newNode == FEditNode && ds->State() == dsInsert) return true;
  const bool editing = dxIsEditState(ds);
  // While set, the flag makes LoadedRowsScrolled ignore the move made here. Leaving an edit or
  // insert keeps it off, so that the resulting news still reaches the rows.
  if (!editing) FLoading = true;
  try {
    if (useLocate) {
      FLocating = true;
      ds->Locate(FKeyField, key, {});
    } else {
      FMovingDataSet = true;
      // During an insert the new row's index is not its place in the dataset, so the distance is
      // measured from the next visible row, or the previous one if there is none after it.
      TdxTreeListNode* base = oldNode;
      if (ds->State() == dsInsert && oldNode) {
        if (TdxTreeListNode* next = oldNode->GetNextVisible()) base = next;
        else if (TdxTreeListNode* prior = oldNode->GetPriorVisible()) base = prior;
      }
      // From a base on index 7 to a target on index 12 the dataset moves 5. Without a base row the
      // distance is 0.
      ds->MoveBy(target->RecordIndex - (base ? GridNode(base)->RecordIndex : target->RecordIndex));
      DataLinkScrolled(0);
    }
  } catch (...) {
    FLoading = false;
    FLocating = false;
    FMovingDataSet = false;
    throw;
  }
  FLoading = false;
  FLocating = false;
  FMovingDataSet = false;
  return true;
}

// ---------------------------------------------------------------------------
// The dataset's news outside grid mode.

void TCustomdxDBGrid::ReloadNodes() {
  FTopKey = Null();
  FTopLevel = 0;
  FRegroupPending = false;
  FLayoutDirty = false;
  // No rows are kept in memory in this case. The selection survives as bookmarks, but its pointers
  // to the deleted rows have to be cleared.
  if (FGroupColumns.empty() && !FGridOptions.Contains(egoLoadAllRecords) && !FPartialLoad) {
    ClearNodes();
    for (Integer i = 0; i < FSelectedBookmarks->Count(); i++) FSelectedBookmarks->SetObjects(i, nullptr);
    RemoveDuplicateBookmarks();
    return;
  }
  Updating([&] {
    SaveSelection();
    try {
      // The key and level of the top row are noted while the row still exists; LoadAllRecords uses
      // them to restore the view.
      if (auto* topNode = GridNode(TopNode())) {
        FTopKey = topNode->KeyValue;
        FTopLevel = topNode->Level();
      }
      if (IsLoadAllMode() &&
          (FGroupColumns.empty() || (Count() == 1 && Items(0)->Count() == 0))) {
        ClearNodes();
        ClearSelection();
      }
      // The record rows of the group rows kept, for the reload to reuse.
      std::vector<TdxDBGridNode*> records;
      if (GetFirstNode() && GetFirstNode()->Count() > 0) {
        std::function<void(TdxTreeListNode*)> collect = [&](TdxTreeListNode* node) {
          if (node->Count() == 0) return;
          // The first child shows whether this level still holds groups. If it has children the
          // walk goes deeper; otherwise all children are taken as record rows.
          if (node->Items(0)->Count() > 0) {
            for (Integer i = 0; i < node->Count(); i++) collect(node->Items(i));
            return;
          }
          for (Integer i = 0; i < node->Count(); i++) records.push_back(GridNode(node->Items(i)));
        };
        for (Integer i = 0; i < Count(); i++) collect(Items(i));
      }
      // TakeReusableNode searches this list by key with a binary search, so it must be sorted
      // first.
      std::stable_sort(records.begin(), records.end(), [](TdxDBGridNode* a, TdxDBGridNode* b) {
        try {
          return dxCompareVariants(a->KeyValue, b->KeyValue) < 0;
        } catch (const Exception&) {
          return false;
        }
      });
      ReloadAllNodes(&records);
    } catch (...) {
      ClearSavedSelection();
      throw;
    }
    ClearSavedSelection();
  });
}

// The row is passed by reference: given a group, the method moves the caller's pointer to the
// record row below it that has the current key. If there is none, nothing is refreshed and the
// pointer stays on the group.
void TCustomdxDBGrid::RefreshNodeFromRecord(TdxTreeListNode*& node) {
  if (IsGridMode() || !FGridOptions.Contains(egoCanNavigation) || !node || !FKeyFieldRef) return;
  if (node->Count() > 0) {
    const Variant key = FKeyFieldRef->Value();
    std::function<TdxTreeListNode*(TdxTreeListNode*)> find = [&](TdxTreeListNode* n) -> TdxTreeListNode* {
      for (Integer i = 0; i < n->Count(); i++) {
        TdxTreeListNode* child = n->Items(i);
        if (child->Count() > 0) {
          if (TdxTreeListNode* r = find(child)) return r;
        } else if (dxSameVariant(GridNode(child)->KeyValue, key)) {
          return child;
        }
      }
      return nullptr;
    };
    TdxTreeListNode* record = find(node);
    if (!record) return;
    node = record;
  }
  InitRecordNode(GridNode(node));
  DoRefreshNodeData(node);
  if (!HandleAllocated()) return;
  // With variable heights a new text can shift the rows below, so the whole grid is redrawn;
  // otherwise the row's own rectangle is enough.
  if (HasVariableRowHeights()) Invalidate();
  else InvalidateRect(GetNodeRowRect(node));
}

void TCustomdxDBGrid::RefreshCurrentRecord() {
  if (IsGridMode() || !FKeyFieldRef || !FGridOptions.Contains(egoCanNavigation)) return;
  const Variant key = FKeyFieldRef->Value();
  TdxTreeListNode* updated = nullptr;
  // Several rows can carry one key, since a group row takes the key of its first record.
  std::vector<TdxTreeListNode*> carriers;
  ForEachNode([&](TdxTreeListNode* node) {
    if (dxSameVariant(GridNode(node)->KeyValue, key)) carriers.push_back(node);
  });
  if (!carriers.empty()) {
    updated = carriers.front();
    RefreshNodeFromRecord(updated);
  }
  if (FEditNode) {
    TdxTreeListNode* record = FocusedNode();
    while (record && record->Count() > 0) record = record->Items(0);
    auto* edit = GridNode(FEditNode);
    if (record && dxSameVariant(GridNode(record)->KeyValue, edit->KeyValue)) {
      // True when the edited row and its own groups are the only carriers of the current key, in
      // which case the refresh above already covered it.
      bool onlyHere = dxSameVariant(GridNode(record)->KeyValue, key) &&
                      std::all_of(carriers.begin(), carriers.end(), [&](TdxTreeListNode* n) {
                        return n == record || n->HasAsParent(record) || record->HasAsParent(n);
                      });
      if (!onlyHere) {
        // If the current key is the one the edit began with, or no row carries it yet, the edited
        // row still belongs to this record and is read again.
        if (dxSameVariant(FEditKey, key) || carriers.empty()) {
          RefreshNodeFromRecord(record);
          updated = record;
        } else {
          // Another row shows the record now.
          FEditNode = nullptr;
          FreeNodeAndEmptyGroups(record);
          updated = nullptr;
        }
      }
    }
    FEditNode = nullptr;
  }
  if (updated) ResortNode(updated);
}


void TCustomdxDBGrid::RecordChanged(TField* field) {
  if (IsGridMode()) return;
  TDataSet* ds = FDataLink->DataSet();
  if (!ds || (ds->State() == dsInsert && !FEditNode) || ds->State() == dsSetKey) return;
  TdxTreeListNode* node = FocusedNode();
  if (!node) return;
  if (HandleAllocated()) {
    RefreshNodeFromRecord(node);
    if (!field || field == FocusedField()) {
      // The editor is refilled only when the user has typed nothing into it and the field's text
      // really differs; otherwise the input would be lost.
      if (FocusedField() && State() == tlsEditing && InplaceEditor() && !InplaceEditor()->GetModified() &&
          FocusedFieldEditText() != FLastEditText)
        ReshowEditor();
    }
  }
  // Taken at the first change of an edit and kept through later ones. RefreshCurrentRecord
  // compares it with the current key to tell whether the edited row still stands for the same
  // record.
  if (!FEditNode) FEditKey = GridNode(node)->KeyValue;
  FEditNode = node;
}

// Makes a row for a record being inserted, before the focused record row or at the end of its
// group, and focuses it. The row takes its cells from the dataset's new record, then the fields of
// the group columns are set from the surrounding group rows.
void TCustomdxDBGrid::InsertRecordNode(bool atEnd) {
  TdxTreeListNode* row = FocusedNode();
  while (row && row->Count() > 0) row = row->Items(0);
  TdxTreeListNode* node;
  if (!row) node = Add();
  else if (atEnd) node = row->Parent() ? row->Parent()->AddChild() : Add();
  else node = row->Parent() ? row->Parent()->InsertChild(row) : Insert(row);
  auto* record = GridNode(node);
  node->MakeVisible();
  record->KeyValue = Null();
  record->GroupValue = Null();
  // One past the indexes of the loaded records, so it collides with none of them.
  record->RecordIndex = FRecordCount;
  InitRecordNode(record);
  FEditNode = node;
  FEditKey = record->KeyValue;
  // The flag is kept across FocusNode so that focusing the new row does not change it.
  bool newItemRow = FNewItemRowFocused;
  FocusNode(node);
  FNewItemRowFocused = newItemRow;
  // The new record belongs to the groups it was made in.
  TDataSet* ds = FDataLink->DataSet();
  for (Integer level = GroupColumnCount() - 1; level >= 0; level--) {
    TdxTreeListNode* group = node;
    while (group && group->Level() > level) group = group->Parent();
    if (!group || group == node) continue;
    TdxDBTreeListColumn* column = GroupColumns(level);
    TField* field = column->Field();
    if (!field) continue;
    auto* g = GridNode(group);
    field->SetValue(g->GroupValue);
    if (field->Lookup() && !field->KeyFields().empty())
      if (TField* key = ds->FindField(field->KeyFields()); key && key->CanModify()) {
        Variant stored = g->ReadCell(column->GetIndex()).Key;
        if (!stored.IsNull()) key->SetValue(stored);
      }
  }
}

void TCustomdxDBGrid::LoadedRowsScrolled(Integer distance) {
  if (FLoading) return;
  // The sign is turned so that a positive d means forward in the dataset.
  const Integer d = -distance;
  auto* focused = static_cast<TdxDBGridNode*>(FocusedNode());
  if (IsPartialLoadMode() && d != 0 && focused && Count() > 0) {
    SaveSelection();
    try {
      auto* last = static_cast<TdxDBGridNode*>(LastVisibleNode());
      auto* first = static_cast<TdxDBGridNode*>(GetFirstNode());
      // With the focus on index 100 and the last row on 120, a move of 25 leaves the loaded rows
      // and loads a new window; a move of 20 still ends on the last row and loads nothing.
      if (d > 0 && d > last->RecordIndex - focused->RecordIndex) LoadPartialNodes(plAround, 2, false);
      else if (d < 0 && d < first->RecordIndex - focused->RecordIndex) LoadPartialNodes(plAround, 1, false);
    } catch (...) {
      // The saved selection is put back on the error path too; otherwise records without rows
      // would drop out of the selection.
      RestoreSavedSelection();
      throw;
    }
    RestoreSavedSelection();
  }
  SyncFocusedNode();
  if (FGridOptionsEx.Contains(egoSyncSelection)) SyncSelectionToFocus();
}

void TCustomdxDBGrid::RestoreSavedSelection() {
  // Records whose rows are not loaded stay selected by their bookmarks.
  if (BookmarksInUse())
    for (Integer i = 0; i < FSavedBookmarks->Count(); i++) {
      Integer at;
      if (!FindSelectedBookmark(FSavedBookmarks->Strings(i), at))
        FSelectedBookmarks->InsertObject(at, FSavedBookmarks->Strings(i), nullptr);
    }
  ClearSavedSelection();
}

// ---------------------------------------------------------------------------
// What loaded rows show.

String TCustomdxDBGrid::GetLoadedNodeString(TdxTreeListNode* node, Integer column) {
  if (!node) return String();
  auto* row = static_cast<TdxDBGridNode*>(node);
  // A row with children is a group row, and its level gives the column it groups by. Rows without
  // children show their own cell.
  TdxDBTreeListColumn* grouped = node->Count() > 0 ? GroupColumns(node->Level()) : nullptr;
  if (!grouped) {
    String text = row->Text(column);
    if (TdxDBTreeListColumn* c = DBColumns(column)) c->OnGetText(c, node, text);
    return text;
  }
  String value = row->Text(grouped->GetIndex());
  grouped->OnGetText(grouped, node, value);
  String extra;
  OnGetGroupText(this, node, extra);
  // For a column captioned City and the value Paris this gives "City : Paris ", followed by the
  // group's summary text and whatever the event added.
  return grouped->Caption() + " : " + value + " " + GetGroupSummaryText(row) + extra;
}

void TCustomdxDBGrid::SetNodeString(TdxTreeListNode* node, Integer column, const String& text) {
  if (auto* row = dynamic_cast<TdxDBGridNode*>(node)) row->SetText(column, text);
}

// Moves the cell in every row, group rows included, so that cells keep matching the column indexes
// they are read by. A negative index is no position in the list and is ignored.
void TCustomdxDBGrid::ColumnMoved(Integer fromIndex, Integer toIndex) {
  if (fromIndex < 0 || toIndex < 0) return;
  ForEachNode([&](TdxTreeListNode* node) { static_cast<TdxDBGridNode*>(node)->MoveCell(fromIndex, toIndex); });
}

// Removes the cell from this row and all rows below it; the later cells move up by one, as the
// columns do.
void TCustomdxDBGrid::DeleteNodeColumnText(TdxTreeListNode* node, Integer columnIndex) {
  static_cast<TdxDBGridNode*>(node)->DeleteCell(columnIndex);
  for (Integer i = 0; i < node->Count(); i++) DeleteNodeColumnText(node->Items(i), columnIndex);
}


TAlignment TCustomdxDBGrid::GetCellAlignment(TdxTreeListNode* node, Integer column) {
  // A group row shows one combined text instead of cells, so the column's own alignment does not
  // apply.
  if (node && IsGroupNode(node)) return taLeftJustify;
  return TCustomdxDBTreeListControl::GetCellAlignment(node, column);
}
