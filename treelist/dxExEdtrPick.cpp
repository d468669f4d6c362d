// The pick editor and its list.
#include "treelist/dxExEdtr.h"

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/WinControls.h"

#include <algorithm>

// ---- Showing a list -------------------------------------------------------------

void ShowDropDownList(TdxInplaceDropDownEdit* edit, TWinControl* list) {
  // The handle must exist for SetWindowPos, which shows the list without activating it, so the
  // editor keeps the keyboard.
  list->HandleNeeded();
  TPoint at = edit->PopupOrigin(list->Width(), list->Height());
  list->SetBounds(at.X, at.Y, list->Width(), list->Height());
  SetWindowPos(list->Handle(), HWND_TOP, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  edit->SetDroppedDown(true);
  edit->Invalidate();
}

void HideDropDownList(TdxInplaceDropDownEdit* edit, TWinControl* list) {
  // Ends a mouse capture still in progress, such as a drag on the list, before its window is
  // hidden.
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  if (list->HandleAllocated())
    SetWindowPos(list->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  edit->SetDroppedDown(false);
  edit->Invalidate();
}

// ---- The list ------------------------------------------------------------------

IMPLEMENT_CLASS(TPopupListbox, p) {}

void TPopupListbox::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  if (HandleAllocated()) RecreateWnd();
}

void TPopupListbox::CreateParams(TCreateParams& p) {
  TCustomListBox::CreateParams(p);
  if (FFlat) {
    p.Style |= WS_BORDER;
    p.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  } else {
    p.Style = (p.Style & ~WS_BORDER) | WS_DLGFRAME;
    p.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE;
  }
  p.WindowClass.style = CS_SAVEBITS;
}

void TPopupListbox::CreateWnd() {
  TCustomListBox::CreateWnd();
  // Top-level, so that it can pass the edges of the grid; it draws its
  // selection as focused while the editor keeps the keyboard.
  ::SetParent(Handle(), nullptr);
  TMessage focus{WM_SETFOCUS, 0, 0, 0};
  DefWndProc(focus);
}

void TPopupListbox::KeyPress(char& key) {
  auto c = static_cast<unsigned char>(key);
  if (c >= 32) {
    DWORD now = GetTickCount();
    // A pause of more than 2000 ms starts a new search. The subtraction is unsigned, so it stays
    // right when the tick count wraps to 0.
    if (now - FSearchTickCount > 2000) FSearchText.clear();
    FSearchTickCount = now;
    if (FSearchText.size() < 32) FSearchText += key;
    // Starting from -1 searches the whole list from its top for an item that begins with the text
    // typed so far.
    SendMessage(Handle(), LB_SELECTSTRING, WPARAM(-1), LPARAM(FSearchText.c_str()));
    key = 0;
    return;
  }
  if (c == 8 || c == 27) FSearchText.clear();
  TCustomListBox::KeyPress(key);
}

void TPopupListbox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomListBox::MouseUp(button, shift, x, y);
  // Releasing the button inside the list accepts the item and outside cancels: with a width of
  // 100, x 99 accepts and 100 does not.
  if (auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(Owner()))
    edit->CloseUp(x >= 0 && y >= 0 && x < Width() && y < Height());
}

// ---- The editor ------------------------------------------------------------------

IMPLEMENT_CLASS(TdxInplacePickEdit, p) {}

TdxInplacePickEdit::TdxInplacePickEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
  dxExEdtrInitialize();
  FListBox = new TPopupListbox(this);
  FListBox->SetVisible(false);
  FListBox->SetParent(this);
  FListBox->SetIntegralHeight(true);
  FListBox->SetItemHeight(11);
  SetPopupTakesText(true);
}

TdxInplacePickEdit::~TdxInplacePickEdit() {
  delete FListBox;
  FListBox = nullptr;
  dxExEdtrFinalize();
}

void TdxInplacePickEdit::EndSearch() {
  FSearching = false;
  FSearchText.clear();
}

// Finds an item beginning with the text, ignoring case, and among several picks the first in sort
// order, not in list order. For "ba" in Banana, Bar, Ball, found goes from 0 to 2, since Ball
// sorts before Banana. Empty text or no match gives -1.
Integer TdxInplacePickEdit::FindItemIndex(const String& text) {
  TStrings* items = GetItems();
  if (text.empty() || !items) return -1;
  Integer found = -1;
  for (Integer i = 0; i < items->Count(); i++) {
    const String& item = items->Strings(i);
    if (item.size() < text.size() || !AnsiSameText(item.substr(0, text.size()), text)) continue;
    if (found < 0 || AnsiCompareText(item, items->Strings(found)) < 0) found = i;
  }
  return found;
}

void TdxInplacePickEdit::DropDown() {
  if (GetReadOnly()) return;
  BeforeDropDown();
  // Read after BeforeDropDown, so items changed there are the ones shown.
  TStrings* items = GetItems();
  if (!FListBox || !items || items->Count() == 0) return;
  TPopupListbox* list = FListBox;
  list->SetFlat(HasEditBorder());
  list->SetColor(Color());
  list->Font()->Assign(Font());
  list->Items()->Clear();
  list->SetBounds(0, 0, 64, 64);
  list->HandleNeeded();
  // Measured on a provisional 64 by 64 window: the height taken by the border, to be added to the
  // rows. Five rows of 13 with a border of 2 make 67.
  const Integer extentY = list->Height() - list->ClientHeight();
  list->Items()->Assign(items);
  Integer rows = std::min(items->Count(), GetDropDownRows());
  list->SetBounds(0, 0, Width(), rows * list->ItemHeight() + extentY);
  Integer index = -1;
  String fieldText = GetFieldText();
  if (!fieldText.empty())
    for (Integer i = 0; i < items->Count() && index < 0; i++)
      if (AnsiSameText(items->Strings(i), fieldText)) index = i;
  list->SetItemIndex(index);
  Integer widest = 0;
  list->Canvas()->Font()->Assign(list->Font());
  for (Integer i = 0; i < items->Count(); i++) widest = std::max(widest, list->Canvas()->TextWidth(items->Strings(i)));
  // Only ever widens the list. The difference between outer and client width is added back: text
  // of 150 in a list of 104 with a client width of 100 gives 154.
  if (widest > list->ClientWidth()) list->SetBounds(0, 0, widest + (list->Width() - list->ClientWidth()), list->Height());
  ShowDropDownList(this, list);
}

// Hides the list and settles the value: the selected item, or the editor's own text when none is
// selected. DoCloseUp is told of a cancel too, but the cell is written only on acceptance. A call
// with the list already closed does nothing.
void TdxInplacePickEdit::CloseUp(bool accept) {
  if (!DroppedDown()) return;
  EndSearch();
  HideDropDownList(this, FListBox);
  String value = GetText();
  Integer index = FListBox->ItemIndex();
  if (index >= 0 && index < FListBox->Items()->Count()) value = FListBox->Items()->Strings(index);
  DoCloseUp(value, accept);
  if (accept && CanModify()) {
    SetText(value);
    SetModified(true);
    SetEditValue(value);
  }
}

// Moves the list's selection to the item equal to the text, ignoring case; without one the
// selection is cleared.
void TdxInplacePickEdit::PopupTextChanged(const String& text) {
  if (!DroppedDown()) return;
  Integer index = -1;
  TStrings* items = FListBox->Items();
  for (Integer i = 0; i < items->Count() && index < 0; i++)
    if (AnsiSameText(items->Strings(i), text)) index = i;
  FListBox->SetItemIndex(index);
}

void TdxInplacePickEdit::LoadFromContainer() {
  TdxInplaceDropDownEdit::LoadFromContainer();
  SetPopup(FListBox);
  // MatchSearch writes the cell while a key is handled, which can lead back here; ending the
  // search then would lose the typed prefix.
  if (!FInKeyPress) EndSearch();
  if (HandleAllocated()) SendMessage(Handle(), EM_SETREADONLY, GetDropDownListStyle(), 0);
}

void TdxInplacePickEdit::CreateWnd() {
  TdxInplaceDropDownEdit::CreateWnd();
  // The read-only state lives in the window, so a new window needs it set again.
  SendMessage(Handle(), EM_SETREADONLY, GetDropDownListStyle(), 0);
}

void TdxInplacePickEdit::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_ESCAPE) EndSearch();
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}

// Completes the typed prefix to a full item and selects the part that was not typed: after "ba"
// finds Ball, "ll" is selected. The text is taken back from the field, so it shows what the cell
// really holds. Without a match nothing changes.
bool TdxInplacePickEdit::MatchSearch() {
  Integer index = FindItemIndex(FSearchText);
  if (index < 0) return false;
  if (CanModify()) SetEditValue(GetItems()->Strings(index));
  SetText(GetFieldText());
  SendMessage(Handle(), EM_SETSEL, WPARAM(FSearchText.size()), -1);
  return true;
}

void TdxInplacePickEdit::KeyPress(char& key) {
  if (GetReadOnly()) {
    key = 0;
    return;
  }
  // A reload from the container while the key is at work keeps the search.
  struct InKeyPress {
    bool& Flag;
    explicit InKeyPress(bool& flag) : Flag(flag) { Flag = true; }
    // Runs on each way out of KeyPress, exceptions included, so the flag cannot stay set.
    ~InKeyPress() { Flag = false; }
  } inKeyPress(FInKeyPress);
  auto c = static_cast<unsigned char>(key);
  if (c == 8 && FSearching) {
    if (!FSearchText.empty()) FSearchText.pop_back();
    SendMessage(Handle(), EM_SETSEL, WPARAM(FSearchText.size()), -1);
    // An empty prefix matches nothing, so the last Backspace goes on to the base class with the
    // whole text selected.
    if (MatchSearch()) key = 0;
  } else if (c >= 32) {
    Integer maxLength = Container() ? Container()->GetEditMaxLength() : 0;
    String text = GetText();
    if (FSearching && (maxLength <= 0 || Integer(text.size()) < maxLength)) {
      FSearchText += key;
    } else {
      // Starts a new prefix from the text outside the selection plus the key: with Ball fully
      // selected, "c" gives "c". A search that has reached the maximum length also restarts here.
      Integer start = GetSelStart(), length = GetSelLength();
      text.erase(size_t(std::clamp<Integer>(start, 0, Integer(text.size()))), size_t(std::max<Integer>(length, 0)));
      FSearching = true;
      FSearchText = text + key;
    }
    // On a match the text is already complete, so the character must not be inserted a second
    // time.
    if (MatchSearch()) key = 0;
    if (GetImmediateDropDown() && !DroppedDown()) {
      DropDown();
      PopupTextChanged(GetText());
    }
  }
  if (key != 0) TdxInplaceDropDownEdit::KeyPress(key);
}

void TdxInplacePickEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TStrings* items = GetItems();
  if (button == mbLeft && shift.Contains(ssDouble) && GetCycleOnDblClick() && items && items->Count() > 1) {
    // No match gives -1, so cycling begins at item 0. From the last of three items, 2 becomes 3
    // and wraps to 0.
    Integer next = FindItemIndex(GetText()) + 1;
    if (next >= items->Count()) next = 0;
    if (CanModify()) SetEditValue(items->Strings(next));
    SetText(GetFieldText());
    TdxInplaceDropDownEdit::SelectAll();
    PopupTextChanged(GetText());
  }
  TdxInplaceDropDownEdit::MouseDown(button, shift, x, y);
}
