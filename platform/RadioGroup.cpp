/*
 * Keeps a column or grid of radio buttons in step with a string list. A change to the list reaches
 * ItemsChanged, which pulls the chosen index back into range and has UpdateButtons add or drop
 * buttons at the end until there is one per string; ArrangeButtons then places them. While the
 * component loads, list changes are ignored and the index is stored unchecked, and Loaded builds
 * everything once. FUpdating is raised while the code itself sets check marks, so ButtonClick
 * ignores clicks that this raises.
 */
#include "platform/RadioGroup.h"

#include <algorithm>

// ===========================================================================
// TCustomRadioGroup

IMPLEMENT_CLASS(TCustomRadioGroup, p) {}
IMPLEMENT_CLASS(TRadioGroup, p) {
  p.Prop("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
  p.Prop("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
  p.Prop("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner) : TCustomGroupBox(owner) {
  FControlStyle = {csSetCaption, csDoubleClicks};
  auto* items = new TStringList;
  items->OnChange = TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged);
  FItems = items;
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // Left raised for good: a click raised while the buttons are torn down ends at ButtonClick's
  // first test.
  FUpdating = true;
  for (TRadioButton* b : FButtons) delete b;
  FButtons.clear();
  delete FItems;
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
  if (ComponentState().Contains(csLoading)) return;
  // With index 2 and two items left the index becomes 1; an emptied list gives -1, no choice.
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
}

void TCustomRadioGroup::Loaded() {
  TCustomGroupBox::Loaded();
  // The index was read before the items: it is held to them now.
  FItemIndex = std::clamp<Integer>(FItemIndex, -1, FItems->Count() - 1);
  UpdateButtons();
}

void TCustomRadioGroup::UpdateButtons() {
  FUpdating = true;
  try {
    while (FButtons.size() > size_t(FItems->Count())) {
      delete FButtons.back();
      FButtons.pop_back();
    }
    while (FButtons.size() < size_t(FItems->Count())) {
      // Made without an owner, so FButtons alone decides when a button is deleted.
      auto* b = new TRadioButton(nullptr);
      b->SetParent(this);
      b->OnClick = TNotifyEvent(this, &TCustomRadioGroup::ButtonClick);
      FButtons.push_back(b);
    }
    for (Integer i = 0; i < Integer(FButtons.size()); ++i) {
      FButtons[size_t(i)]->SetCaption(FItems->Strings(i));
      FButtons[size_t(i)]->SetChecked(i == FItemIndex);
      FButtons[size_t(i)]->SetEnabled(Enabled());
    }
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
  ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  Integer count = Integer(FButtons.size());
  // Rounded up, so that no button lacks a row: 7 buttons in 3 columns give (7 + 2) / 3 = 3 rows,
  // filled 3, 3 and 1.
  Integer perCol = (count + FColumns - 1) / FColumns;
  Integer fontHeight = ScreenTextExtent(Font(), "0").cy;
  Integer buttonWidth = (Width() - 10) / FColumns;
  Integer room = Height() - fontHeight - 5;
  Integer buttonHeight = room / perCol;
  // With a room of 101 and 3 rows each button is 33 high, and half of the remainder 2 moves the
  // first row down by 1.
  Integer topMargin = fontHeight + 1 + (room % perCol) / 2;
  // The rows share the room below the caption; the remainder is split above and below.
  for (Integer i = 0; i < count; ++i)
    FButtons[size_t(i)]->SetBounds((i / perCol) * buttonWidth + 8, (i % perCol) * buttonHeight + topMargin,
                                   buttonWidth, buttonHeight);
}

void TCustomRadioGroup::ButtonClick(TObject* sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), sender);
  if (it == FButtons.end()) return;
  if (!CanModify()) {
    // Refused: the buttons go back to the item that stays chosen.
    FUpdating = true;
    for (Integer i = 0; i < ButtonCount(); ++i) FButtons[size_t(i)]->SetChecked(i == FItemIndex);
    FUpdating = false;
    return;
  }
  FItemIndex = Integer(it - FButtons.begin());
  Click();
}

void TCustomRadioGroup::SetItemIndex(Integer v) {
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = v;
    return;
  }
  if (v < -1) v = -1;
  if (v >= FItems->Count()) v = FItems->Count() - 1;
  if (v == FItemIndex) return;
  FUpdating = true;
  try {
    // Both ends are tested against the buttons, not the items. Click is not called on this path,
    // only from ButtonClick.
    if (FItemIndex >= 0 && FItemIndex < ButtonCount()) FButtons[size_t(FItemIndex)]->SetChecked(false);
    FItemIndex = v;
    if (v >= 0 && v < ButtonCount()) FButtons[size_t(v)]->SetChecked(true);
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TCustomRadioGroup::SetColumns(Integer v) {
  FColumns = std::clamp<Integer>(v, 1, 16);
  ArrangeButtons();
}

void TCustomRadioGroup::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_SIZE:
    case CM_FONTCHANGED:
      // The base class handles the message first, so the layout is measured after it.
      TCustomGroupBox::Dispatch(m);
      ArrangeButtons();
      return;
    case CM_ENABLEDCHANGED:
      TCustomGroupBox::Dispatch(m);
      for (TRadioButton* b : FButtons) b->SetEnabled(Enabled());
      return;
    default: TCustomGroupBox::Dispatch(m);
  }
}

void RegisterRadioGroupClasses() { RegisterClasses({TRadioGroup::StaticClass()}); }
