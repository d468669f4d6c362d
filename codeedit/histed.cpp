/*
 * Keeps a combo box's items as a newest-first history and moves them to and from the registry
 * around the life of its window: they are read after streaming and after each window creation, and
 * written just before the window is destroyed. Enter, leaving the control and a dialog's question
 * about Enter all feed the list through AddToHistory.
 */
#include "codeedit/histed.h"

#include "toolkit/dcsystem.h"

IMPLEMENT_CLASS(TDCHistoryEditor, p) { p.Prop("RegName", &TDCHistoryEditor::RegName, &TDCHistoryEditor::SetRegName); }

String TDCHistoryEditor::HistoryPath() {
  String name = FRegName;
  if (name.empty()) name = GetObjectNamePath(Owner()) + GetObjectNamePath(this);
  if (name.empty()) name = "Default";
  return "EditHistory\\" + name;
}

void TDCHistoryEditor::AddToHistory() {
  String text = GetText();
  Integer i = Items()->IndexOf(text);
  // Taking the old entry out first keeps a repeated text single: a, b, c with text b becomes b, a,
  // c.
  if (i >= 0) Items()->Delete(i);
  if (!text.empty()) Items()->Insert(0, text);
  SetText(text);
}

void TDCHistoryEditor::SaveHistory() { WriteToRegistry(HistoryPath(), Variant(Items()->Text())); }

void TDCHistoryEditor::LoadHistory() {
  // The text being edited is held aside while the items are replaced, then put back.
  String text = GetText();
  Items()->SetText(ReadFromRegistry(HistoryPath(), Variant(String())).AsString());
  SetText(text);
}

void TDCHistoryEditor::Loaded() {
  TComboBox::Loaded();
  LoadHistory();
}

void TDCHistoryEditor::CreateWnd() {
  TComboBox::CreateWnd();
  LoadHistory();
}

void TDCHistoryEditor::DestroyWnd() {
  SaveHistory();
  TComboBox::DestroyWnd();
}

void TDCHistoryEditor::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_RETURN) {
    if (DroppedDown()) SetDroppedDown(false);
    else AddToHistory();
    Key = 0;
    return;
  }
  TComboBox::KeyDown(Key, Shift);
}

void TDCHistoryEditor::KeyPress(char& Key) {
  if (Key == 27 && !DroppedDown()) {
    Key = 0;
    return;
  }
  TComboBox::KeyPress(Key);
}

void TDCHistoryEditor::DoExit() {
  AddToHistory();
  TComboBox::DoExit();
}

void TDCHistoryEditor::Dispatch(TMessage& Message) {
  // Asked about Enter (which then goes to the dialog's default button): the text is kept first.
  if (Message.Msg == CM_WANTSPECIALKEY && Message.WParam == VK_RETURN) AddToHistory();
  TComboBox::Dispatch(Message);
}
