// A combo box that remembers what was entered into it, newest first, in the
// toolkit's registry key "EditHistory\".
#pragma once

#include "platform/StdCtrls.h"

class TDCHistoryEditor : public TComboBox {
  DECLARE_CLASS(TDCHistoryEditor, TComboBox)
  explicit TDCHistoryEditor(TComponent* AOwner) : TComboBox(AOwner) {}
  void Dispatch(TMessage& Message) override;

  // The name the history is kept under; empty: the owner's name and the combo's name.
  const String& RegName() const { return FRegName; }
  void SetRegName(const String& Value) { FRegName = Value; }
  // "EditHistory\" + RegName, or the two names, or "Default".
  String HistoryPath();

  // The text moves to the top of the list (an empty text is not kept).
  virtual void AddToHistory();
  virtual void SaveHistory();
  virtual void LoadHistory();

protected:
  void Loaded() override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoExit() override;

private:
  String FRegName;
};
