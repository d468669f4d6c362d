/*
 * Offers a list to pick one entry from; the caller fills both lists, then reads the chosen index
 * after mrOk.
 */
#include "app/uValueList.h"

TfrmValueList* frmValueList = nullptr;

IMPLEMENT_CLASS(TfrmValueList, p) {
  using T = TfrmValueList;
  p.Field("ListBox1", &T::ListBox1);
  p.Field("btnCancel", &T::btnCancel);
  p.Field("btnOK", &T::btnOK);
  p.Method("ListBox1DblClick", &T::ListBox1DblClick);
}

// The bound values exist before the form loads and are freed with it, so the caller must read them
// while the dialog object lives.
TfrmValueList::TfrmValueList(TComponent* Owner) : TForm(Owner), FSysValues(std::make_unique<TStringList>()) {
  RegisterValueListClasses();
  frmValueList = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmValueList::~TfrmValueList() {
  if (frmValueList == this) frmValueList = nullptr;
}

void TfrmValueList::ListBox1DblClick(TObject* Sender) {
  // A double click chooses the entry, as OK does.
  if (ListBox1->ItemIndex() >= 0) SetModalResult(mrOk);
}

void RegisterValueListClasses() {
  RegisterClasses({TfrmValueList::StaticClass(), TListBox::StaticClass(), TBitBtn::StaticClass()});
}
