// The radio group of the class library's extra controls: a group box of
// radio buttons made from its items.
#pragma once

#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

// ---------------------------------------------------------------------------
// A radio group: a group box of radio buttons made from Items, in Columns.
class TCustomRadioGroup : public TCustomGroupBox {
  DECLARE_CLASS(TCustomRadioGroup, TCustomGroupBox)
  explicit TCustomRadioGroup(TComponent* owner);
  ~TCustomRadioGroup() override;
  void Dispatch(TMessage& message) override;
  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* value) { FItems->Assign(value); }
  // The checked item, -1 for none.
  Integer ItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer value);
  Integer Columns() const { return FColumns; }
  void SetColumns(Integer value);
  Integer ButtonCount() const { return Integer(FButtons.size()); }
  TRadioButton* Buttons(Integer index) const { return FButtons.at(size_t(index)); }
  // The buttons belong to the group, not to the form description.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override {}

protected:
  void Loaded() override;
  virtual bool CanModify() { return true; }

private:
  void ItemsChanged(TObject* sender);
  void ButtonClick(TObject* sender);
  void UpdateButtons();
  void ArrangeButtons();
  TStrings* FItems;
  std::vector<TRadioButton*> FButtons;
  Integer FItemIndex = -1;
  Integer FColumns = 1;
  bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
  DECLARE_CLASS(TRadioGroup, TCustomRadioGroup)
  explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
};

// Makes the radio group known to form descriptions.
void RegisterRadioGroupClasses();
