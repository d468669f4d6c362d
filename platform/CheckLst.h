// A list box with a check box before each item.
#pragma once

#include <vector>

#include "platform/StdCtrls.h"

class TCheckListBox : public TCustomListBox {
  DECLARE_CLASS(TCheckListBox, TCustomListBox)
  explicit TCheckListBox(TComponent* owner);
  void Dispatch(TMessage& m) override;

  bool Checked(Integer index);
  void SetChecked(Integer index, bool v);
  TCheckBoxState State(Integer index);
  void SetState(Integer index, TCheckBoxState v);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool v) { FAllowGrayed = v; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool v);
  // The width the check box takes at the left of each item.
  Integer GetCheckWidth() const;

  // The user ticked or unticked an item (the current one).
  TNotifyEvent OnClickCheck;

protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DrawItem(Integer index, TRect rect, TOwnerDrawState state) override;
  void KeyPress(char& key) override;
  virtual void ClickCheck();
  void ToggleClickCheck(Integer index);
  void DrawCheck(TRect r, TCheckBoxState state, bool enabled);

private:
  void Fit();
  std::vector<TCheckBoxState> FStates;  // one per item, in item order
  bool FAllowGrayed = false;
  bool FFlat = true;
};
void RegisterCheckLstClasses();
