// The designer restrictions of the selected objects, one check box per bit.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrView;

class TfrRestrictionsForm : public TForm {
  DECLARE_CLASS(TfrRestrictionsForm, TForm)
  explicit TfrRestrictionsForm(TComponent* owner);

  // Shows View's bits (the first selected object of the current page when nullptr); on OK every
  // selected object of the page gets the checked word. The answer of the dialog.
  TModalResult ShowEditor(TfrView* View);
  // The word the boxes stand for, and back.
  Word Restrictions() const;
  void SetRestrictions(Word Value);

  TGroupBox* GroupBox1 = nullptr;
  TCheckBox *CB1 = nullptr, *CB2 = nullptr, *Cb3 = nullptr, *CB4 = nullptr, *CB5 = nullptr, *CB6 = nullptr,
            *CB7 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

private:
  TCheckBox* Boxes[7] = {};
};
