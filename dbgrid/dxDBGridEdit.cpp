// Editing records in place, deleting them, and the grid's keys: what the
// in-place editor asks of the grid and how typed text reaches the field.
#include "dbgrid/dxDBGrid.h"

#include "platform/Dialogs.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The dataset of an active link; nullptr otherwise.
TDataSet* ActiveDataSet(TdxGridDataLink* link) { return link->Active() ? link->DataSet() : nullptr; }

// An appended or inserted record the user has not touched yet.
bool IsUntouchedInsert(TDataSet* ds, TdxGridDataLink* link) {
  // Both flags are asked because they cover different stages: the dataset's tells of field values
  // already written, the link's of an edit AssignEditValue reported but may not have stored yet.
  return ds->State() == dsInsert && !ds->Modified() && !link->IsModified();
}

}  // namespace

// ---------------------------------------------------------------------------
// The in-place editor's questions.

void TCustomdxDBGrid::AssignEditValue(TdxTreeListNode* node, Integer column, const String& text) {
  // Text that differs from what the editor was given is an edit of the record.
  if (FDataLink->Active() && text != FLastEditText) FDataLink->Modified();
  // Kept before the field is written, so the same text arriving again does not count as a second
  // edit. EditorTextChanged compares the editor against this value too.
  FLastEditText = text;
  TDataSet* ds = ActiveDataSet(FDataLink);
  TdxDBTreeListColumn* c = DBColumns(column);
  TField* field = c ? c->Field() : nullptr;
  // All three conditions must hold: opening and closing the editor without typing leaves the link
  // unmodified, so the field is not written and keeps its value as it was.
  if (FDataLink->IsModified() && field && dxIsEditState(ds)) {
    try {
      c->SetFieldValue(field, text);
    } catch (...) {
      // The field refused the text: the editor stays open with it, the error goes to the user.
      SetState(tlsEditing);
      if (InplaceEditor()) InplaceEditor()->SetHiding(false);
      throw;
    }
    // Outside grid mode the rows hold their own copy of the texts. The field's text is stored
    // rather than the typed one, since the field may have formatted or rounded it on the way in.
    if (!IsGridMode() && node) SetNodeString(node, column, field->Text());
  }
  TCustomdxTreeList::AssignEditValue(node, column, text);
}

String TCustomdxDBGrid::GetEditMask() {
  TField* field = FDataLink->Active() ? FocusedField() : nullptr;
  return field ? field->EditMask() : String();
}

Integer TCustomdxDBGrid::GetEditMaxLength() {
  TField* field = FocusedField();
  // A limit exists for string fields alone, taken from the field's size; no field or another data
  // type gives 0.
  return field && field->DataType() == ftString ? field->Size() : 0;
}

bool TCustomdxDBGrid::IsValidChar(char ch) {
  TField* field = FocusedField();
  // Without a field there is nothing to check against, so the character passes. This comes before
  // the link test: a field on an inactive link refuses all input.
  if (!field) return true;
  if (!FDataLink->Active()) return false;
  return field->IsValidChar(ch);
}

// Runs the checks that change nothing first and calls Edit last, because a True answer leaves the
// dataset in an edit state.
bool TCustomdxDBGrid::CanEditModify() {
  // Outside grid mode a record can only be found again by its key.
  if (!IsGridMode() && !(FGridOptions.Contains(egoCanNavigation) && FKeyFieldRef)) return false;
  if (!FDataLink->Active() || FDataLink->ReadOnly()) return false;
  // The focused column can lie outside the column list, so the index is checked before DBColumns
  // uses it.
  const Integer a = FocusedAbsoluteColumn();
  TdxDBTreeListColumn* c = a >= 0 && a < ColumnCount() ? DBColumns(a) : nullptr;
  if (!c || c->ReadOnly()) return false;
  TField* field = c->Field();
  if (!field || !field->CanModify()) return false;
  if (field->IsBlob() && !c->IsBlobValue()) return false;
  TDataSet* ds = FDataLink->DataSet();
  // Bof and Eof together mean an empty dataset. Edit on an empty dataset starts an insert, so
  // without egoCanInsert the answer must be no before Edit is reached.
  if (!FGridOptions.Contains(egoCanInsert) && ds->Bof() && ds->Eof()) return false;
  FDataLink->Edit();
  // The state is read back rather than assumed, so a link that did not enter editing gives False.
  return FDataLink->Editing();
}

bool TCustomdxDBGrid::EditorTextChanged() {
  return State() == tlsEditing && InplaceEditor() && InplaceEditor()->GetEditingText() != FLastEditText;
}

bool TCustomdxDBGrid::CanShowEditor() {
  return TCustomdxDBTreeListControl::CanShowEditor() && FocusedNode() && !IsGroupNode(FocusedNode()) &&
         FDataLink->Active();
}

void TCustomdxDBGrid::DoEditing(TdxTreeListNode* node, bool& allow) {
  TCustomdxDBTreeListControl::DoEditing(node, allow);
  // A refusal by the inherited handler stands; this step can only narrow the permission, to record
  // rows that the dataset can be moved to.
  if (allow)
    allow = node && !IsGroupNode(node) && (IsGridMode() || FGridOptions.Contains(egoCanNavigation));
}

// Makes sure there is a record to edit by starting an insert, unless one is already running.
// OnEditing then receives allow as True and has the last word.
void TCustomdxDBGrid::CheckEditing(bool& allow) {
  allow = false;
  TDataSet* ds = ActiveDataSet(FDataLink);
  if (!ds || !FGridOptions.Contains(egoCanInsert) || !FGridOptions.Contains(egoCanNavigation)) return;
  if (ds->State() != dsInsert) ds->Insert();
  allow = true;
  OnEditing(this, FocusedNode(), allow);
}

// ---------------------------------------------------------------------------
// Deleting.

bool TCustomdxDBGrid::ConfirmDeleteRecords() {
  const TdxDBGridTexts& texts = dxDBGridTexts();
  const String& question = GetSelectedCount() > 1 ? texts.DeleteRecords : texts.DeleteRecord;
  if (!FGridOptions.Contains(egoConfirmDelete)) return true;
  // With -1, -1 the dialog picks its own place. Once the grid has a window, the dialog goes a
  // quarter of the way in: a 400 by 200 grid gives the client point 100, 50, turned into screen
  // coordinates.
  TPoint at{-1, -1};
  if (HandleAllocated()) at = ClientToScreen(TPoint{Width() / 4, Height() / 4});
  return MessageDlgPos(question, mtConfirmation, mbOKCancel, 0, at.X, at.Y) == mrOk;
}

void TCustomdxDBGrid::DeleteFocusedRecord(TdxTreeListNode* node) {
  TDataSet* ds = ActiveDataSet(FDataLink);
  if (!ds || !node) return;
  if (IsGridMode()) {
    // Delete acts on the dataset's current record, which in grid mode belongs to the focused row,
    // so a request for another row is ignored.
    if (node != FocusedNode()) return;
  } else {
    if (IsGroupNode(node) || !FGridOptions.Contains(egoCanNavigation)) return;
    const bool byKey = FGridOptions.Contains(egoUseLocate) || FGridOptions.Contains(egoSmartRefresh);
    auto* row = static_cast<TdxDBGridNode*>(node);
    if (byKey && !FKeyFieldRef) return;
    if (!MoveDataSetToNode(FocusedNode(), node, byKey, row->KeyValue)) return;
    // The key is compared again after the move. If the dataset ended up on a different record,
    // Delete would remove the wrong one.
    if (byKey && !dxSameVariant(FKeyFieldRef->Value(), row->KeyValue)) return;
    FEditNode = node;
    FEditKey = row->KeyValue;
  }
  ds->Delete();
}

void TCustomdxDBGrid::DeleteSelection() {
  if (!ActiveDataSet(FDataLink)) return;
  HideEditor();
  // The former value is put back on the normal and the exception path, so a call made while the
  // layout is already changing does not clear the flag early.
  const bool layoutChanging = FLayoutChanging;
  FLayoutChanging = true;
  try {
    WalkDataSet([&](TDataSet* ds) {
      const bool bookmarks = BookmarksInUse();
      // Runs from the last entry to the first: if a delete drops an entry from the selection, the
      // lower indexes still to come stay valid.
      for (Integer i = GetSelectedCount() - 1; i >= 0; i--) {
        TdxTreeListNode* node = GetSelectedItem(i);
        if (!IsGridMode() && node && IsGroupNode(node)) continue;
        if (bookmarks) {
          const String bookmark = FSelectedBookmarks->Strings(i);
          // A bookmark that is empty or no longer valid has no record to go to. Deleting anyway
          // would hit whichever record happens to be current.
          if (bookmark.empty() || !ds->BookmarkValid(bookmark)) continue;
          ds->GotoBookmark(bookmark);
          ds->Delete();
        } else if (node && ds->Locate(FKeyField, static_cast<TdxDBGridNode*>(node)->KeyValue, {})) {
          ds->Delete();
        }
      }
      ClearSelection();
    });
  } catch (...) {
    FLayoutChanging = layoutChanging;
    throw;
  }
  FLayoutChanging = layoutChanging;
}

// ---------------------------------------------------------------------------
// Keys.

void TCustomdxDBGrid::KeyDown(Word& key, TShiftState shift) {
  // The grid's own OnKeyDown is told first, and not again by the tree's handling.
  const TKeyEvent onKeyDown = OnKeyDown;
  onKeyDown(this, key, shift);
  OnKeyDown = TKeyEvent();
  BeginSelectionUpdate();
  try {
    // A handler that set the key to 0 has used it up, and the steps below leave it alone.
    bool handled = key == 0;
    TDataSet* ds = ActiveDataSet(FDataLink);
    if (!handled && IsPartialLoadMode() && shift.Contains(ssShift) && ds) SetSelectionAnchor(FocusedNode());
    // During a search these keys belong to the search text. They skip the mode handlers and go to
    // the inherited one, so Ctrl+Delete, for instance, deletes no record then.
    const bool searchKey =
        IsSearching() && (key == VK_BACK || key == VK_ESCAPE || key == VK_DELETE ||
                          (key == VK_RETURN && (shift.Contains(ssShift) || shift.Contains(ssCtrl))));
    if (!handled && !searchKey && ds && CanProcessKey(key, shift))
      handled = IsGridMode() ? GridModeKey(key, shift) : LoadedModeKey(key, shift);
    // With whole rows selected there is no cell to move to, so Left and Right scroll sideways
    // instead. Zeroing the key keeps it from the inherited handler.
    if (!handled && key != 0 && FGridOptions.Contains(egoRowSelect) && (key == VK_LEFT || key == VK_RIGHT) && FocusedNode() &&
        !IsGroupNode(FocusedNode())) {
      if (HandleAllocated()) PostMessage(Handle(), WM_HSCROLL, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
      key = 0;
    }
    if (!handled && key != 0) TCustomdxDBTreeListControl::KeyDown(key, shift);
    if (handled) key = 0;
  } catch (...) {
    OnKeyDown = onKeyDown;
    EndSelectionUpdate();
    throw;
  }
  OnKeyDown = onKeyDown;
  EndSelectionUpdate();
}

// The rules both modes share come first; True when the key is used up.
bool TCustomdxDBGrid::CommonKey(Word& key, TShiftState shift) {
  TDataSet* ds = FDataLink->DataSet();
  const bool ctrl = shift.Contains(ssCtrl);
  TdxTreeListNode* focused = FocusedNode();
  if (key == VK_DELETE && ctrl && State() != tlsEditing && FGridOptions.Contains(egoCanDelete) &&
      FGridOptions.Contains(egoCanNavigation) && focused && (IsGridMode() || !IsGroupNode(focused))) {
    // The key counts as used up even when the dataset refuses or the user cancels, so Ctrl+Delete
    // does not reach other handling.
    if (!ds->IsEmpty() && ds->CanModify() && ConfirmDeleteRecords()) {
      // With no row or one row selected, the focused record is the one deleted.
      if (GetSelectedCount() >= 2) DeleteSelection();
      else DeleteFocusedRecord(FocusedNode());
    }
    return true;
  }
  // Drops the pending edit of the record. The key is still passed on, since False follows.
  if (key == VK_ESCAPE && State() != tlsEditing) FDataLink->Reset();
  return false;
}

bool TCustomdxDBGrid::GridModeKey(Word& key, TShiftState shift) {
  if (CommonKey(key, shift)) return true;
  if (key == VK_ESCAPE) return false;
  TDataSet* ds = FDataLink->DataSet();
  const bool ctrl = shift.Contains(ssCtrl), withShift = shift.Contains(ssShift);
  const bool rowSelect = FGridOptions.Contains(egoRowSelect);
  if (!withShift && (key == VK_HOME || key == VK_END) && (rowSelect || ctrl)) {
    if (key == VK_HOME) ds->First();
    else ds->Last();
    // Without Ctrl the selection shrinks to the newly focused row; with Ctrl it stays as it was.
    if (!ctrl && FocusedNode()) {
      ClearSelection();
      FocusedNode()->SetSelected(true);
    }
    return true;
  }
  const bool editable = ds->CanModify() && FGridOptions.Contains(egoEditing) && !rowSelect;
  if (key == VK_UP && editable) {
    // Up from a blank appended row takes that row back instead of posting it. Otherwise the
    // inherited handler makes the move.
    if (IsUntouchedInsert(ds, FDataLink) && ds->Eof()) ds->Cancel();
    else TCustomdxDBTreeListControl::KeyDown(key, shift);
    return true;
  }
  if (key == VK_DOWN && editable) {
    if (IsUntouchedInsert(ds, FDataLink)) {
      // A blank row inserted between records is cancelled; one at the end stays, and no second
      // blank row is added below it.
      if (!ds->Eof()) ds->Cancel();
      return true;
    }
    TCustomdxDBTreeListControl::KeyDown(key, shift);
    // Tested after the inherited move, because Eof depends on where that move ended: stepping onto
    // the last record leaves it False, trying to step past it makes it True, and then a record is
    // appended.
    if (FGridOptions.Contains(egoCanAppend) && FGridOptions.Contains(egoCanInsert) && ds->Eof() &&
        !IsUntouchedInsert(ds, FDataLink)) {
      if (GetSelectedCount() == 1) ClearSelection();
      ds->Append();
    }
    return true;
  }
  if (key == VK_INSERT && !ctrl && editable && FGridOptions.Contains(egoCanInsert) &&
      FGridOptions.Contains(egoCanNavigation)) {
    ClearSelection();
    ds->Insert();
    // The record is already inserted, but the key still goes on to the inherited handler.
    return false;
  }
  if (IsMultiSelect() && withShift && (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME)) {
    if (key == VK_END || key == VK_HOME) {
      ExtendSelection(0, true, key == VK_END);
      return true;
    }
    // To the top or the last whole row; from there a page further.
    const Integer row = FocusedVisibleIndex();
    // With 10 full rows and the focus on row 3, Page Down extends by 6 to row 9 and Page Up by 3
    // to row 0. Already at the edge the distance is 0, so 9 rows are taken; the later minimum of 1
    // covers a grid showing a single full row.
    const Integer edge = key == VK_NEXT ? std::max<Integer>(FFullVisibleRowCount - 1, 0) : 0;
    Integer rows = std::abs(edge - row);
    if (rows == 0) rows = FFullVisibleRowCount - 1;
    ExtendSelection(std::max<Integer>(rows, 1), false, key == VK_NEXT);
    return true;
  }
  return false;
}

bool TCustomdxDBGrid::LoadedModeKey(Word& key, TShiftState shift) {
  TDataSet* ds = FDataLink->DataSet();
  const bool ctrl = shift.Contains(ssCtrl);
  const bool rowSelect = FGridOptions.Contains(egoRowSelect);
  TdxTreeListNode* focused = FocusedNode();
  if (CommonKey(key, shift)) return true;
  if (key == VK_ESCAPE) return false;
  // There is no return here, so after folding or unfolding the arrow key also reaches the
  // inherited handler.
  if (!rowSelect && State() != tlsEditing && focused && IsGroupNode(focused)) {
    if (key == VK_LEFT && focused->Expanded()) focused->Collapse(false);
    else if (key == VK_RIGHT && !focused->Expanded()) focused->Expand(false);
  }
  if (!rowSelect && ds->CanModify() && key == VK_INSERT && !ctrl && FGridOptions.Contains(egoCanInsert) &&
      FGridOptions.Contains(egoCanNavigation)) {
    // The editor is closed while the old record is still current, before Insert moves the dataset
    // to a new one.
    if (State() == tlsEditing) CloseEditor();
    ClearSelection();
    ds->Insert();
    ShowFocusedEditor();
  }
  if (key == VK_UP && dxIsEditState(ds)) {
    if (IsUntouchedInsert(ds, FDataLink) && ds->Eof()) {
      ds->Cancel();
      // Cancel removed the blank row that had the focus, so the last remaining row takes it.
      if (TdxTreeListNode* last = LastVisibleNode()) FocusNode(last);
      return true;
    }
    // There is no row above to move to, and so no change of record that would post the edit; it is
    // posted here.
    if (IsFirstNode(FocusedNode())) ds->Post();
    return false;
  }
  if (key == VK_DOWN && FocusedNode() && IsLastVisibleNode(FocusedNode())) {
    // Down on a blank new row is used up, so pressing it repeatedly does not pile up empty
    // records.
    if (IsUntouchedInsert(ds, FDataLink)) return true;
    if (FGridOptions.Contains(egoCanAppend) && ds->CanModify() && FGridOptions.Contains(egoCanInsert)) {
      if (GetSelectedCount() == 1) ClearSelection();
      ds->Append();
    } else if (dxIsEditState(ds)) {
      ds->Post();
    }
    return false;
  }
  return false;
}
