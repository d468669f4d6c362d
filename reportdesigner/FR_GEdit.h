// The picture editor of a picture object.
#pragma once

#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"

class TfrGEditorForm : public TfrObjEditorForm {
  DECLARE_CLASS(TfrGEditorForm, TfrObjEditorForm)
  explicit TfrGEditorForm(TComponent* owner);

  // The working copy of the view's picture; on OK (after BeforeChange) it goes into the view.
  TModalResult ShowEditor(TfrView* View) override;

  TImage* Image1 = nullptr;  // the working copy
  TGroupBox* GroupBox1 = nullptr;
  TButton *Button3 = nullptr, *Button4 = nullptr;  // "&Load...", "&Clear"
  TScrollBox* ScrollBox1 = nullptr;
  TPaintBox* PB1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  void Button3Click(TObject* Sender);
  void Button4Click(TObject* Sender);
  void PasteFromClipboard();

private:
  void PB1Paint(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  bool FChanged = false;
};
