// The value list: the user values of one lookup, to choose from.
#pragma once

#include <memory>

#include "platform/Buttons.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrmValueList : public TForm {
  DECLARE_CLASS(TfrmValueList, TForm)
  explicit TfrmValueList(TComponent* Owner);
  ~TfrmValueList() override;

  TListBox* ListBox1 = nullptr;
  TBitBtn* btnCancel = nullptr;
  TBitBtn* btnOK = nullptr;

  void ListBox1DblClick(TObject* Sender);

  // The variable the list is for.
  String ParamName;
  // The values bound, line for line with the list's entries.
  TStringList* SysValues() const { return FSysValues.get(); }

private:
  std::unique_ptr<TStringList> FSysValues;
};

extern TfrmValueList* frmValueList;

void RegisterValueListClasses();
