// Keyboard input of the tree list: focus moves, selection by keys, starting
// the editor, and the incremental search over a column's texts.
#include "treelist/dxTL.h"

#include "platform/SysUtils.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <utility>

namespace {

bool IsSizingOrDragging(TdxTreeListState state) {
  switch (state) {
    case tlsColumnSizing: case tlsColumnDragging: case tlsBandSizing: case tlsBandDragging:
    case tlsBandPanelSizing: case tlsHeaderPanelSizing: case tlsRowSizing:
      return true;
    default:
      return false;
  }
}

// These keys leave the edited cell. HandleKey closes the editor and then lets them act as usual,
// except Escape, which does nothing more.
bool ClosesEditor(Word key) {
  switch (key) {
    case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN:
      return true;
    default:
      return false;
  }
}

// With Ctrl and Shift together these keys still extend a range; other Ctrl combinations go to
// HandleCtrlKey.
bool IsRangeKey(Word key) {
  switch (key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Key-down.

void TCustomdxTreeList::KeyDown(Word& key, TShiftState shift) {
  // Balanced on both ways out, so an exception from a handler cannot leave the selection update
  // open.
  BeginSelectionUpdate();
  try {
    TCustomdxContainer::KeyDown(key, shift);
    // The key is passed by reference: a base handler can swallow it by setting 0, and a rejected
    // key is reported to the caller as 0 too.
    if (key != 0 && !CanProcessKey(key, shift)) key = 0;
    if (key != 0) HandleKey(key, shift);
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

// The order of the tests is the precedence: a running resize or drag, then an open editor, the new
// item row, the search, Ctrl combinations and last the plain keys. Each early return keeps the
// later handlers from seeing the key.
void TCustomdxTreeList::HandleKey(Word& key, TShiftState shift) {
  if (IsSizingOrDragging(FState)) {
    if (key == VK_ESCAPE) CancelMode();
    return;
  }
  if (FRoots.empty()) return;
  if (FState == tlsEditing && ClosesEditor(key)) {
    CloseEditor();
    if (key == VK_ESCAPE) return;
  }
  const bool ctrl = shift.Contains(ssCtrl), withShift = shift.Contains(ssShift);
  // Moving down from the new item row lands on the top displayed node, or the first node if there
  // is none, and without Ctrl or Shift selects only that node.
  if (IsNewItemRowFocused() && (key == VK_DOWN || key == VK_NEXT)) {
    SetNewItemRowFocused(false);
    FocusNode(FTopNode ? FTopNode : GetFirstNode());
    if (!ctrl && !withShift) {
      ClearSelection();
      SetSelectionAnchor(nullptr);
      if (FFocusedNode) FFocusedNode->SetSelected(true);
    }
    return;
  }
  // A running search takes only these keys. Plain Enter, the arrows and the rest go on to normal
  // handling.
  if (FSearching && (key == VK_BACK || key == VK_ESCAPE || key == VK_DELETE ||
                     (key == VK_RETURN && (withShift || ctrl)))) {
    SearchKey(key, shift);
    return;
  }
  if (ctrl && !(withShift && IsRangeKey(key) && CanRangeSelect())) {
    // Ends the current Shift run, so the next Shift+arrow sets up its range again instead of
    // adjusting the old one.
    FRangeSelecting = false;
    HandleCtrlKey(key);
    return;
  }
  HandlePlainKey(key, shift);
  // Several plain keys clear the selection first; this makes sure the focused node is selected
  // afterwards. Escape thus reduces a multiple selection to the focused node.
  if (GetSelectedCount() == 0 && FFocusedNode) FFocusedNode->SetSelected(true);
}

void TCustomdxTreeList::HandleCtrlKey(Word key) {
  const Integer row = FocusedVisibleIndex();
  switch (key) {
    case VK_SPACE:
      // In cell mode with editing enabled Ctrl+Space does nothing. Elsewhere the toggled node also
      // becomes the anchor for a later range.
      if ((IsRowSelect() || !IsEditing()) && FFocusedNode) {
        FFocusedNode->SetSelected(!FFocusedNode->Selected());
        SetSelectionAnchor(FFocusedNode);
      }
      break;
    case VK_PRIOR: PageMove(-1); break;
    case VK_NEXT: PageMove(1); break;
    case VK_HOME: SetFocusedRowIndex(0); break;
    case VK_END: SetFocusedRowIndex(GetVisibleNodeCount() - 1); break;
    case VK_LEFT: SetFocusedColumn(0); break;
    case VK_RIGHT: SetFocusedColumn(GetVisibleColumnCount() - 1); break;
    case VK_UP:
      if (IsFirstNode(FFocusedNode) && CanNewItemRow()) SetNewItemRowFocused(true);
      else SetFocusedRowIndex(row - 1);
      break;
    case VK_DOWN: SetFocusedRowIndex(row + 1); break;
    case VK_INSERT: CopyToClipboard(); break;
  }
}

void TCustomdxTreeList::HandlePlainKey(Word key, TShiftState shift) {
  const bool withShift = shift.Contains(ssShift);
  const bool range = withShift && CanRangeSelect();
  // Home, End and the page keys start a new selection from the anchor.
  auto startRange = [&] {
    // An existing anchor survives Shift+Home, End and paging, so repeated jumps all measure from
    // the same node. Without a range the anchor is dropped.
    FRangeSelecting = false;
    ClearSelection();
    if (range) {
      if (!FSelectionAnchor) SetSelectionAnchor(FFocusedNode);
    } else {
      SetSelectionAnchor(nullptr);
    }
  };
  auto selectRange = [&] {
    // Has to run after the focus has moved: with the anchor on row 3 and the focus on row 6,
    // Shift+Home passes rows 3 and 0 to SelectNodes.
    if (range && FSelectionAnchor && FFocusedNode) SelectNodes(FSelectionAnchor, FFocusedNode);
  };
  const Integer column = FocusedColumn(), columns = GetVisibleColumnCount();
  switch (key) {
    case VK_HOME:
    case VK_END:
      // Selecting cells, plain Home and End move between columns; with Shift, or with whole rows
      // selected, they move between rows.
      if (!IsRowSelect() && !withShift) {
        SetFocusedColumn(key == VK_HOME ? 0 : columns - 1);
      } else {
        startRange();
        SetFocusedRowIndex(key == VK_HOME ? 0 : GetVisibleNodeCount() - 1);
        selectRange();
      }
      break;
    case VK_PRIOR:
      startRange();
      if (IsFirstNode(FFocusedNode) && CanNewItemRow()) SetNewItemRowFocused(true);
      else PageMove(-1);
      selectRange();
      break;
    case VK_NEXT:
      startRange();
      PageMove(1);
      selectRange();
      break;
    case VK_LEFT:
    case VK_RIGHT:
      // Whole rows use Left and Right for the tree. Otherwise they step through the columns and,
      // at the outer columns, carry on into the neighbouring row if IsHorzThrough allows it.
      if (IsRowSelect()) TreeKey(key == VK_LEFT);
      else if (key == VK_LEFT && column == 0 && IsHorzThrough()) TabToPrevRow();
      else if (key == VK_RIGHT && column == columns - 1 && IsHorzThrough()) TabToNextRow();
      else SetFocusedColumn(column + (key == VK_LEFT ? -1 : 1));
      break;
    case VK_UP:
      // MoveInBand returns true only when the move ended inside the same node. On false the row
      // still has to change, though the column may already have been switched.
      if (IsVertThrough() && MoveInBand(true)) break;
      if (IsFirstNode(FFocusedNode) && CanNewItemRow()) SetNewItemRowFocused(true);
      else MoveFocus(-1, shift);
      break;
    case VK_DOWN:
      if (IsVertThrough() && MoveInBand(false)) break;
      MoveFocus(1, shift);
      break;
    case VK_TAB:
      if (shift.Contains(ssAlt)) break;
      if (withShift) TabBack();
      else TabForward();
      break;
    case VK_RETURN:
      if (IsEnterThrough()) {
        TabForward();
        ShowFocusedEditor();
      }
      break;
    case VK_ESCAPE:
      // Reached only with no edit in progress, because HandleKey returns right after an Escape
      // that closes the editor.
      ClearSelection();
      ReshowEditor();
      if (FInplaceEdit && FState == tlsEditing) FInplaceEdit->SelectEnd();
      CloseEditor();
      break;
    case VK_F2:
      ShowFocusedEditor();
      break;
  }
}

// Left and Right as tree navigation (whole rows selected).
void TCustomdxTreeList::TreeKey(bool left) {
  TdxTreeListNode* node = FFocusedNode;
  if (!node) return;
  // Opens collapsed parents first, so that the node has a row and FocusedVisibleIndex below has
  // something to count from.
  MakeNodeVisible(node);
  if (IsNewItemRowFocused()) return;
  const Integer row = FocusedVisibleIndex();
  // Left closes an open node, goes from a first child to its parent, and otherwise moves one row
  // up. In a parent with leaves A and B, Left on B reaches A and the next Left reaches the parent.
  if (left) {
    if (node->Expanded() && node->Count() > 0) {
      node->SetExpanded(false);
    } else if (node->Parent() && node->Index() == 0) {
      ClearSelection();
      FocusNode(node->Parent());
      node->Parent()->SetSelected(true);
    } else {
      ClearSelection();
      SetFocusedRowIndex(row - 1);
    }
    return;
  }
  if (node->HasChildren()) {
    if (!node->Expanded()) {
      // A node can report children and still have no first child to go to; Right then leaves focus
      // and selection alone.
      node->SetExpanded(true);
    } else if (TdxTreeListNode* child = node->GetFirstChild()) {
      ClearSelection();
      FocusNode(child);
      child->SetSelected(true);
    }
  } else {
    ClearSelection();
    SetFocusedRowIndex(row + 1);
  }
}

void TCustomdxTreeList::TabForward() {
  if (IsRowSelect()) {
    ClearSelection();
    SetFocusedRowIndex(FocusedVisibleIndex() + 1);
    return;
  }
  // FindTabStop may return the start itself, so the search begins one column further on.
  const Integer next = FindTabStop(FocusedColumn() + 1, true);
  if (next >= GetVisibleColumnCount()) {
    if (IsTabThrough()) TabToNextRow();
  } else {
    SetFocusedColumn(next);
  }
}

void TCustomdxTreeList::TabBack() {
  if (IsRowSelect()) {
    ClearSelection();
    SetFocusedRowIndex(FocusedVisibleIndex() - 1);
    return;
  }
  const Integer prior = FindTabStop(FocusedColumn() - 1, false);
  if (prior < 0) {
    if (IsTabThrough()) TabToPrevRow();
  } else {
    SetFocusedColumn(prior);
  }
}

// Works on visible positions and reports failure as the position just outside the row: the column
// count going forward, -1 going back. With four columns and stops at 0 and 2, starting at 1 gives
// 2 forward and 0 backward, while starting at 3 forward gives 4.
Integer TCustomdxTreeList::FindTabStop(Integer start, bool forward) {
  const Integer count = GetVisibleColumnCount();
  if (forward) {
    for (Integer i = std::max<Integer>(start, 0); i < count; i++)
      if (GetColumnTabStop(GetAbsoluteColumnIndex(i))) return i;
    return count;
  }
  for (Integer i = std::min(start, count - 1); i >= 0; i--)
    if (GetColumnTabStop(GetAbsoluteColumnIndex(i))) return i;
  return -1;
}

void TCustomdxTreeList::TabToPrevRow() {
  ClearSelection();
  SetFocusedRowIndex(FocusedVisibleIndex() - 1);
  // Coming from below, Shift+Tab enters the row at its last tab stop. If no column is a stop, the
  // focused column stays.
  const Integer stop = FindTabStop(GetVisibleColumnCount() - 1, false);
  if (stop >= 0) SetFocusedColumn(stop);
}

void TCustomdxTreeList::TabToNextRow() {
  ClearSelection();
  SetFocusedRowIndex(FocusedVisibleIndex() + 1);
  const Integer stop = FindTabStop(0, true);
  if (stop < GetVisibleColumnCount()) SetFocusedColumn(stop);
}

// direction is 1 or -1. With 5 full rows from row 10, Page Down from row 12 goes to 14, the page's
// edge, and from 14 to 18. A page is one row less than fits, so one row stays in common, but at
// least 1 even if no full row fits.
void TCustomdxTreeList::PageMove(Integer direction) {
  const Integer rows = GetVisibleNodeCount();
  const Integer focused = FocusedVisibleIndex();
  if (rows < 2) {
    if (direction < 0 ? !IsFirstNode(FFocusedNode) : !IsLastVisibleNode(FFocusedNode))
      SetFocusedRowIndex(focused + direction);
    return;
  }
  const Integer top = std::max<Integer>(TopIndex(), 0);
  // Capped at the last row, as a short list does not fill the page.
  const Integer bottom = std::min(top + FFullVisibleRowCount - 1, rows - 1);
  // Inside the page the first move goes to its edge; from the edge a whole page.
  if (top < focused && focused < bottom)
    SetFocusedRowIndex(direction > 0 ? bottom : top);
  else
    SetFocusedRowIndex(focused + direction * std::max<Integer>(1, FFullVisibleRowCount - 1));
}

void TCustomdxTreeList::MoveFocus(Integer direction, TShiftState shift) {
  TdxTreeListNode* focused = FFocusedNode;
  bool selectNew = false;
  // A single selected node at the end of the list is kept when the move cannot leave it.
  auto keepsSelection = [&] {
    return (direction < 0 && GetSelectedCount() == 1 && IsFirstNode(focused)) ||
           (direction > 0 && IsLastVisibleNode(focused));
  };
  if (IsMultiSelect() && shift.Contains(ssShift)) {
    if (FRangeSelecting) {
      // Within a run each step changes one node: a step back towards the anchor deselects the node
      // being left, a step away selects the node reached.
      if (CompareWithAnchor(focused) == -direction) {
        if (focused) focused->SetSelected(false);
      } else {
        selectNew = true;
      }
    } else {
      if (!keepsSelection()) ClearSelection();
      // Without a usable anchor the focused node becomes the anchor and the first selected node of
      // the run.
      if (!CanRangeSelect() || !FSelectionAnchor) {
        SetSelectionAnchor(focused);
        if (focused) focused->SetSelected(true);
      } else {
        SelectNodes(FSelectionAnchor, focused);
        // Anchor on row 2, focus on row 5, moving up: d is -3 and its sign equals direction, so
        // row 5 is deselected and row 4 becomes the end of the range. Moving down, row 5 stays and
        // row 6 is added.
        const Integer d = GetVisibleIndex(FSelectionAnchor) - GetVisibleIndex(focused);
        const Integer sign = d < 0 ? -1 : (d > 0 ? 1 : 0);
        if (focused && sign == direction) focused->SetSelected(false);
      }
      FRangeSelecting = true;
      selectNew = true;
    }
  } else if (IsMultiSelect()) {
    FRangeSelecting = false;
    if (!keepsSelection()) ClearSelection();
    SetSelectionAnchor(nullptr);
  }
  SetFocusedRowIndex(FocusedVisibleIndex() + direction);
  // If the focus could not move, as at an end of the list, no node was reached and the selection
  // is left as it is.
  if (selectNew && FFocusedNode && FFocusedNode != focused) FFocusedNode->SetSelected(true);
}

// Moves through the column rows stacked inside one band. In a band of 3 rows, Down from row 0 goes
// to row 1 and returns true; from row 2 it switches to a column in row 0 and returns false, so
// HandlePlainKey then moves to the next node. At the outer ends of the tree the column is left
// alone.
bool TCustomdxTreeList::MoveInBand(bool up) {
  if (IsRowSelect() || !FFocusedNode || IsGroupNode(FFocusedNode)) return false;
  const Integer column = GetAbsoluteColumnIndex(FocusedColumn());
  if (column < 0) return false;
  const Integer band = GetVisibleBandIndex(GetColumnBandIndex(column));
  const Integer rows = GetBandRowCount(band);
  if (band < 0 || rows < 2) return false;
  const Integer row = GetColumnRowIndex(column), position = GetColumnColIndex(column);
  Integer target = 0;
  bool finished = true;
  if (up) {
    if (row == 0 && IsFirstNode(FFocusedNode)) return false;
    finished = row != 0;
    target = finished ? row - 1 : rows - 1;
  } else {
    if (row == rows - 1 && IsLastVisibleNode(FFocusedNode)) return false;
    finished = row != rows - 1;
    target = finished ? row + 1 : 0;
  }
  const Integer count = GetRowColumnCount(band, target);
  if (count < 1) return false;
  // A shorter row limits the position: coming from place 3 into a row of two columns lands on
  // place 1.
  const Integer found = GetColumnAt(band, target, std::min(position, count - 1));
  SetFocusedColumn(GetVisibleColumnIndex(found));
  return finished;
}

// ---------------------------------------------------------------------------
// Characters.

void TCustomdxTreeList::KeyPress(char& key) {
  // Unsigned, so that characters above 127 pass the tests against 32 instead of counting as
  // negative.
  const auto ch = static_cast<unsigned char>(key);
  // Starts with an empty text; the typed character is appended at the end of this method, once
  // FSearching is set. Enter and Escape do not start a search.
  if (FState == tlsNormal && !FSearching && IsAutoSearch() && key != '\r' && key != 27)
    StartIncrementalSearch(-1, String());
  if (!FSearching && IsEnterShowEditor() && FState != tlsEditing) {
    if (key == '\r') {
      ShowFocusedEditor();
    } else if (ch == 8 || ch == 22 || ch == 24 || ch >= 32) {
      ShowEditorWithChar(key);
      if (FState != tlsEditing) TCustomdxContainer::KeyPress(key);
    } else {
      TCustomdxContainer::KeyPress(key);
    }
  } else {
    TCustomdxContainer::KeyPress(key);
  }
  // The state is tested again because the editor may just have opened; the character then belongs
  // to it and must not expand or collapse the node.
  if (FState != tlsEditing && FFocusedNode) {
    TdxTreeListNode* node = FFocusedNode;
    if (key == 3) {
      CopyToClipboard();
    } else if (key == '*') {
      if (node->HasChildren()) node->Expand(true);
    } else if (key == '+') {
      MakeNodeVisible(node);
      node->SetExpanded(true);
    } else if (key == '-') {
      MakeNodeVisible(node);
      node->SetExpanded(false);
    }
  }
  if (FSearching && ch >= 32) {
    // Comes before the append, since a change of column clears the text and the new character has
    // to start the next one.
    SyncSearchColumn();
    FSearchText += key;
    DoIncrementalSearch(FSearchText, 0, false);
  }
}

// ---------------------------------------------------------------------------
// Starting the editor.

void TCustomdxTreeList::ShowFocusedEditor() {
  if (!IsEditing() || IsRowSelect() || !FFocusedNode) return;
  // Starts as true so that a handler has to refuse explicitly.
  bool allow = true;
  if (IsNewItemRowFocused()) CheckEditing(allow);
  else DoEditing(FFocusedNode, allow);
  if (!allow) {
    // ShowEditorWithChar, ShowEditorWithMouse and ShowEditorWithClick test this pointer, so a
    // refusal also stops them from using an earlier editor.
    FInplaceEdit = nullptr;
    return;
  }
  if (FState != tlsNormal || GetVisibleColumnCount() < 1) return;
  // The cell is scrolled into view before the editor is shown.
  MakeColumnVisible(GetAbsoluteColumnIndex(FocusedColumn()));
  MakeNodeVisible(FFocusedNode);
  SetState(tlsEditing);
  ShowEditor(true);
}

void TCustomdxTreeList::ShowEditorWithChar(char ch) {
  // May leave the editor closed, hence the checks before posting. The cast keeps a character such
  // as 0xE9 at 233 in the message instead of a sign-extended value.
  ShowFocusedEditor();
  // Posted, so that it arrives once the editor is up.
  if (FInplaceEdit && FState == tlsEditing && FInplaceEdit->HandleAllocated())
    PostMessage(FInplaceEdit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 0);
}

void TCustomdxTreeList::ShowEditorWithMouse(Integer x, Integer y) {
  ShowFocusedEditor();
  if (FInplaceEdit && FState == tlsEditing) FInplaceEdit->MouseDownAt(x, y);
}

void TCustomdxTreeList::ShowEditorWithClick() {
  ShowFocusedEditor();
  if (FInplaceEdit && FState == tlsEditing) FInplaceEdit->ClickEdit();
}

void TCustomdxTreeList::ReshowEditor() {
  // Forgets the edited cell first, so ShowEditor starts without a remembered column and node.
  FEditedColumn = -1;
  FEditedNode = nullptr;
  ShowEditor(false);
}

void TCustomdxTreeList::SetNewItemRowFocused(bool value) {
  if (!CanNewItemRow() || value == FNewItemRowFocused) return;
  FNewItemRowFocused = value;
  // The focus mark moves between the two rows, so both need repainting.
  InvalidateRect(GetNodeRowRect(FFocusedNode));
  InvalidateNewItemRow();
}

void TCustomdxTreeList::DoExit() {
  TCustomdxContainer::DoExit();
  HideEditor();
}

// ---------------------------------------------------------------------------
// Visibility.

void TCustomdxTreeList::MakeColumnVisible(Integer absoluteIndex) {
  if (absoluteIndex < 0 || absoluteIndex >= GetColumnCount()) return;
  const Integer band = GetVisibleBandIndex(GetColumnBandIndex(absoluteIndex));
  // Fixed bands do not scroll, so their columns need no scrolling into view.
  if (band < 0 || band == GetLeftFixedBandIndex() || band == GetRightFixedBandIndex()) return;
  const Integer row = GetColumnRowIndex(absoluteIndex), position = GetColumnColIndex(absoluteIndex);
  Integer left = GetBandOffset(band);
  // Adds the widths of the columns before it in the same band row: a band at 200 with columns of
  // 50 and 80 ahead gives left = 330.
  for (Integer c = 0; c < position; c++) left += GetColumnDisplayWidth(GetColumnAt(band, row, c));
  ScrollIntoView(left, left + GetColumnDisplayWidth(absoluteIndex));
}

void TCustomdxTreeList::MakeBandVisible(Integer visibleBand) {
  if (GetVisibleBandCount() < 2 || visibleBand < 0 || visibleBand >= GetVisibleBandCount()) return;
  if (visibleBand == GetLeftFixedBandIndex() || visibleBand == GetRightFixedBandIndex()) return;
  const Integer left = GetBandOffset(visibleBand);
  ScrollIntoView(left, left + GetBandDisplayWidth(visibleBand));
}

void TCustomdxTreeList::ScrollIntoView(Integer left, Integer right) {
  const Integer area = GetScrollAreaWidth();
  if (left < FLeftCoord) SetLeftCoord(left);
  else if (right > FLeftCoord + area) SetLeftCoord(std::min(right - area, left));
}

void TCustomdxTreeList::MakeNodeVisible(TdxTreeListNode* node) {
  if (!node) return;
  // Collected from the node upwards and opened in reverse, so the outermost parent expands first;
  // one update covers them all.
  std::vector<TdxTreeListNode*> collapsed;
  for (TdxTreeListNode* p = node->Parent(); p; p = p->Parent())
    if (!p->Expanded()) collapsed.push_back(p);
  if (!collapsed.empty())
    Updating([&] {
      for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it) (*it)->SetExpanded(true);
    });
  const Integer index = GetVisibleIndex(node), top = TopIndex();
  if (index < 0 || top < 0) return;
  if (index < top) {
    SetTopIndex(index);
    return;
  }
  if (index < top + FFullVisibleRowCount) return;
  // The node becomes the last fully visible row.
  const Integer height = GetRowsRect().Height();
  // Row heights can differ, so rows are added up from the node backwards. With 100 pixels and rows
  // of 30, three fit, and node 20 gives top row 18. A node taller than the area counts as one row
  // and becomes the top.
  Integer used = 0, fit = 0;
  for (TdxTreeListNode* n = node; n; n = n->GetPriorVisible()) {
    used += GetNodeHeight(n, FDefaultRowHeight, false);
    if (used > height) break;
    fit++;
  }
  SetTopIndex(index - std::max<Integer>(fit, 1) + 1);
}

// ---------------------------------------------------------------------------
// Incremental search.

bool TCustomdxTreeList::StartIncrementalSearch(Integer column, const String& text) {
  // The search works from a focused node in the tree, so the editor and the new item row have to
  // give way first.
  HideEditor();
  SetNewItemRowFocused(false);
  if (column == -1) column = GetAbsoluteColumnIndex(FocusedColumn());
  FSearchColumn = column;
  const Integer visible = GetVisibleColumnIndex(column);
  if (visible >= 0 && visible != FocusedColumn()) SetFocusedColumn(visible);
  FSearching = true;
  FSearchText = text;
  DoIncrementalSearch(FSearchText, 0, true);
  // The text is empty after a failed search, because DoIncrementalSearch cleared it. Starting with
  // an empty text also returns false, although search mode is then on.
  return !FSearchText.empty();
}

void TCustomdxTreeList::EndIncrementalSearch() {
  if (!FSearching) return;
  FSearching = false;
  // The row is repainted to match the ended search, but not while updates are locked or the
  // control is being destroyed. The search text itself is kept.
  if (!IsUpdateLocked() && !IsDestroying() && FFocusedNode) InvalidateRect(GetNodeRowRect(FFocusedNode));
}

// Mode 0 starts at the focused node, 1 looks backwards from it and 2 forwards. The text is changed
// in place on failure: emptied with clearOnFail, shortened by one character in mode 0, and left
// alone when looking for another match.
void TCustomdxTreeList::DoIncrementalSearch(String& text, Integer mode, bool clearOnFail) {
  FSearchDepth++;
  try {
    if (FSearchColumn >= 0 && FSearchColumn < GetColumnCount() && !FRoots.empty()) {
      TdxTreeListNode* found = nullptr;
      if (FindNodeByText(FSearchColumn, text, found, mode)) {
        if (found) FocusNode(found);
      } else if (clearOnFail) {
        text.clear();
      } else if (mode == 0 && !text.empty()) {
        // The text keeps the longest prefix that matched.
        text.pop_back();
      }
    }
    if (FFocusedNode) {
      // Match or not, the focused node ends up as the only selected one; if it already is, the
      // selection is not touched.
      if (IsMultiSelect() && !(GetSelectedCount() == 1 && IsNodeSelected(FFocusedNode))) {
        ClearSelection();
        FFocusedNode->SetSelected(true);
      }
      MakeNodeVisible(FFocusedNode);
      InvalidateRect(GetNodeRowRect(FFocusedNode));
    }
  } catch (...) {
    FSearchDepth--;
    throw;
  }
  FSearchDepth--;
}

// Text typed for one column is dropped when the focus has moved to another. With whole rows
// selected the search stays in its column.
void TCustomdxTreeList::SyncSearchColumn() {
  if (IsRowSelect()) return;
  const Integer column = GetAbsoluteColumnIndex(FocusedColumn());
  if (column == FSearchColumn) return;
  FSearchColumn = column;
  FSearchText.clear();
}

// Looks for a cell text that begins with text, ignoring case, in display order and once round the
// tree. An empty text or no focused node counts as not found.
bool TCustomdxTreeList::FindNodeByText(Integer column, const String& text, TdxTreeListNode*& node, Integer mode) {
  if (text.empty() || !FFocusedNode) return false;
  const bool all = FAutoExpandOnSearch;
  // The walk keeps the sibling list and index of every level, so that a step
  // does not look a node up in its sibling list.
  using Level = std::pair<const TdxNodeList*, size_t>;
  std::vector<Level> path;
  auto pathTo = [&](TdxTreeListNode* n) {
    path.clear();
    for (; n; n = n->Parent()) path.emplace_back(&n->Siblings(), static_cast<size_t>(n->Index()));
    std::reverse(path.begin(), path.end());
  };
  auto at = [&] { return path.empty() ? nullptr : (*path.back().first)[path.back().second]; };
  // With FAutoExpandOnSearch the walk also enters collapsed nodes; MakeNodeVisible opens their
  // parents after a match.
  auto opens = [&](TdxTreeListNode* n) { return !n->FChildren.empty() && (all || n->FExpanded); };
  auto forward = [&] {
    // Goes to the first child, else the next sibling, else up to the nearest level that has one.
    // With A holding A1 and A2, followed by B, the step from A2 drops A's children and moves to B;
    // from B the path becomes empty.
    if (TdxTreeListNode* n = at(); n && opens(n)) {
      path.emplace_back(&n->FChildren, 0);
      return;
    }
    while (!path.empty() && path.back().second + 1 >= path.back().first->size()) path.pop_back();
    if (!path.empty()) path.back().second++;
  };
  auto backward = [&] {
    if (path.empty()) return;
    // A parent comes before its children, so the step back from a first child is the parent.
    // Otherwise it is the deepest last open descendant of the sibling before: from B that is A2.
    if (path.back().second == 0) {
      path.pop_back();
      return;
    }
    path.back().second--;
    for (TdxTreeListNode* n = at(); opens(n); n = at()) path.emplace_back(&n->FChildren, n->FChildren.size() - 1);
  };
  TdxTreeListNode* const start = FFocusedNode;
  TdxTreeListNode* stop = nullptr;
  bool wrapped = false;
  pathTo(start);
  auto step = [&]() -> TdxTreeListNode* {
    mode == 1 ? backward() : forward();
    if (!path.empty()) return at();
    // A walk that wrapped once and missed the start (a focused node outside
    // the display order) ends instead of going round for ever.
    if (wrapped) return nullptr;
    wrapped = true;
    // Set only on wrapping, so that mode 0 can test the start node first. Once the walk has come
    // round, reaching the start ends it without testing it again.
    stop = start;
    if (mode == 1) pathTo(LastVisibleNode());
    else if (!FRoots.empty()) path.emplace_back(&FRoots, 0);
    return at();
  };
  TdxTreeListNode* current = mode != 0 ? step() : start;
  const auto length = text.size();
  while (current && current != stop) {
    // Only as many characters as were typed are compared: "ab" finds "Abacus", while a cell
    // holding just "a" does not match.
    if (AnsiCompareText(GetCellText(current, column).substr(0, length), text) == 0) {
      node = current;
      return true;
    }
    current = step();
  }
  return false;
}

// ---------------------------------------------------------------------------
// Search keys and plumbing.

void TCustomdxTreeList::SearchKey(Word key, TShiftState shift) {
  // Runs first because it may empty the text, which the keys below then work on.
  SyncSearchColumn();
  switch (key) {
    case VK_BACK:
      if (!FSearchText.empty()) FSearchText.pop_back();
      DoIncrementalSearch(FSearchText, 0, false);
      break;
    case VK_DELETE:
      FSearchText.clear();
      // An empty text matches nothing, but the call still selects, shows and repaints the focused
      // node.
      DoIncrementalSearch(FSearchText, 0, false);
      break;
    case VK_RETURN:
      // Shift+Enter looks for the previous match, Ctrl+Enter for the next one.
      DoIncrementalSearch(FSearchText, shift.Contains(ssShift) ? 1 : 2, false);
      break;
    case VK_ESCAPE:
      EndIncrementalSearch();
      break;
  }
}

void TCustomdxTreeList::CreateWnd() {
  TCustomdxContainer::CreateWnd();
  // Comes after the base call, which creates the window the scroll bars belong to.
  UpdateScrollBars();
}

void TCustomdxTreeList::Loaded() {
  TCustomdxContainer::Loaded();
  RefreshLayout();
}
