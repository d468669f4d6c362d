/*
 * Lets the user pick a display format and hands it back through Format and FormatStr. The first
 * activation of a showing builds FChoice from those two fields, clicks in the lists change it and
 * refresh the controls, and closing with OK reads the edits into it and writes the result back.
 * FChoice lives only from that activation to the close, so the handlers also use it to tell
 * whether a showing is under way.
 */
#include "report/FR_Fmted.h"

#include "platform/SysUtils.h"

TfrFmtForm* frFmtForm = nullptr;

IMPLEMENT_CLASS(TfrFmtForm, p) {
  p.Field("GroupBox1", &TfrFmtForm::GroupBox1);
  p.Field("CatLB", &TfrFmtForm::CatLB);
  p.Field("TypeLB", &TfrFmtForm::TypeLB);
  p.Field("Label1", &TfrFmtForm::Label1);
  p.Field("Label2", &TfrFmtForm::Label2);
  p.Field("Label3", &TfrFmtForm::Label3);
  p.Field("DecEdit", &TfrFmtForm::DecEdit);
  p.Field("SplEdit", &TfrFmtForm::SplEdit);
  p.Field("FormatEdit", &TfrFmtForm::FormatEdit);
  p.Field("Button1", &TfrFmtForm::Button1);
  p.Field("Button2", &TfrFmtForm::Button2);
  p.Method("FormActivate", &TfrFmtForm::FormActivate);
  p.Method("FormClose", &TfrFmtForm::FormClose);
  p.Method("CatLBClick", &TfrFmtForm::CatLBClick);
  p.Method("TypeLBClick", &TfrFmtForm::TypeLBClick);
  p.Method("SplEditEnter", &TfrFmtForm::SplEditEnter);
}

namespace {
constexpr Integer frFmtCaption = 53420;
constexpr Integer frFmtLabels = 53422;  // digits, separator, custom format
constexpr Integer frOkCaption = 55000;
constexpr Integer frCancelCaption = 55001;
}  // namespace

TfrFmtForm::TfrFmtForm(TComponent* owner) : TForm(owner) {
  // Registration and loading come first: the label and button pointers start as nullptr, and the
  // captions below go through them.
  RegisterFmtFormClasses();
  InitInheritedComponent(this, inherited::StaticClass());
  frFmtForm = this;
  SetCaption(frLoadStr(frFmtCaption));
  Label1->SetCaption(frLoadStr(frFmtLabels));
  Label2->SetCaption(frLoadStr(frFmtLabels + 1));
  Label3->SetCaption(frLoadStr(frFmtLabels + 2));
  Button1->SetCaption(frLoadStr(frOkCaption));
  Button2->SetCaption(frLoadStr(frCancelCaption));
}

TfrFmtForm::~TfrFmtForm() {
  // An older dialog destroyed after a newer one was created must not clear the newer one's
  // pointer.
  if (frFmtForm == this) frFmtForm = nullptr;
}

void TfrFmtForm::FormActivate(TObject*) {
  // Activation comes back after every message box or other window: only the
  // first one of a showing starts from Format, so the user's choices stay.
  if (FChoice) return;
  FChoice = std::make_unique<TfrFormatChoice>(Format, FormatStr);
  frGetFormatCategories(CatLB->Items());
  CatLB->SetItemIndex(FChoice->Category);
  ShowTypes();
  ShowEdits(true);
}

void TfrFmtForm::ShowTypes() {
  frGetFormatTypes(FChoice->Category, TypeLB->Items());
  // A type beyond the list falls back to the first row: with four types, 5 selects row 0.
  TypeLB->SetItemIndex(FChoice->Type < TypeLB->Items()->Count() ? FChoice->Type : 0);
}

// With NumberToo false the digit and separator edits are left alone, because text typed there
// reaches FChoice only in FormClose.
void TfrFmtForm::ShowEdits(bool NumberToo) {
  if (NumberToo) {
    DecEdit->SetText(FChoice->Digits);
    SplEdit->SetText(FChoice->Separator);
  }
  frEnableControls({Label1, DecEdit, Label2, SplEdit}, FChoice->NumberEnabled);
  FormatEdit->SetText(FChoice->Custom);
  frEnableControls({Label3, FormatEdit}, FChoice->CustomEnabled);
}

void TfrFmtForm::CatLBClick(TObject*) {
  if (!FChoice || CatLB->ItemIndex() < 0) return;
  FChoice->SetCategory(CatLB->ItemIndex());
  ShowTypes();
  ShowEdits(true);
}

void TfrFmtForm::TypeLBClick(TObject*) {
  if (!FChoice || TypeLB->ItemIndex() < 0) return;
  // Another type keeps the digits and separator the user typed.
  FChoice->SetType(TypeLB->ItemIndex());
  ShowEdits(false);
}

void TfrFmtForm::SplEditEnter(TObject*) { SplEdit->SelectAll(); }

void TfrFmtForm::FormClose(TObject*, TCloseAction&) {
  // The edits are stored before Code() and FormatStr() are asked for the result. After Cancel both
  // public fields keep their old values.
  if (FChoice && ModalResult() == mrOk) {
    FChoice->Digits = DecEdit->GetText();
    FChoice->Separator = SplEdit->GetText();
    FChoice->Custom = FormatEdit->GetText();
    Format = FChoice->Code();
    FormatStr = FChoice->FormatStr();
  }
  FChoice.reset();
}

void RegisterFmtFormClasses() {
  RegisterStdCtrlsClasses();
  RegisterClasses({TfrFmtForm::StaticClass()});
}
