// The dialog in which a designer user chooses how a memo's value is shown:
// a category, a type within it, the number's digits and separator, or a
// custom format text. The choices themselves live in TfrFormatChoice.
#pragma once

#include <memory>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Utils.h"

class TfrFmtForm : public TForm {
  DECLARE_CLASS(TfrFmtForm, TForm)
  explicit TfrFmtForm(TComponent* owner);
  ~TfrFmtForm() override;

  TGroupBox* GroupBox1 = nullptr;
  TListBox* CatLB = nullptr;
  TListBox* TypeLB = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TEdit* DecEdit = nullptr;
  TEdit* SplEdit = nullptr;
  TEdit* FormatEdit = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;

  // Set before showing; on OK they hold the code and custom text chosen.
  Integer Format = 0;
  String FormatStr;

  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void CatLBClick(TObject* Sender);
  void TypeLBClick(TObject* Sender);
  void SplEditEnter(TObject* Sender);

private:
  void ShowTypes();
  void ShowEdits(bool NumberToo);
  std::unique_ptr<TfrFormatChoice> FChoice;
};

// The last display-format dialog created.
extern TfrFmtForm* frFmtForm;

void RegisterFmtFormClasses();
