// The template chooser: the report templates of the template folder, with
// the description and picture of the one selected.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/ListView.h"
#include "platform/StdCtrls.h"

class TfrTemplForm : public TForm {
  DECLARE_CLASS(TfrTemplForm, TForm)
  explicit TfrTemplForm(TComponent* owner);

  // After OK: the chosen template, folder + name + ".frt"; else empty.
  String TemplName;
  // The folder listed: the designer's template folder and "/", else the program's folder.
  static String TemplateFolder();

  TListView* LB1 = nullptr;
  TImageList* ImageList1 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TMemo* Memo1 = nullptr;
  TImage* Image1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

  void LB1SelectItem(TObject* Sender, TListItem* Item, bool Selected);

private:
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void LB1DblClick(TObject* Sender);
  String FFolder;
};
