/*
 * Edits the names of a variable list as lines in a memo. In Doc a category name starts with a
 * blank and a variable name does not; the memo shows the reverse, so FormShow and FormClose both
 * flip the leading blank. Doc must be set before the form is shown.
 */
#include "reportdesigner/FR_Vared.h"

#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer { frVaredCaption = 54112, frVaredLabel = 54113 };
}

IMPLEMENT_CLASS(TfrVaredForm, p) {}

TfrVaredForm::TfrVaredForm(TComponent* owner) : TForm(owner) {
  SetName("frVaredForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(330);
  SetCaption(frLoadStr(frVaredCaption));
  Label1 = frAddCaptioned<TLabel>(this, this, "Label1", frVaredLabel, 8, 6, 284, 14);
  Memo1 = frAddControl<TMemo>(this, this, "Memo1", 8, 22, 284, 268);
  Memo1->SetScrollBars(ssBoth);
  Memo1->SetWordWrap(false);
  Label1->SetFocusControl(Memo1);
  frAddOkCancel(this, this, 136, 298, Button1, Button2);
  OnShow = TNotifyEvent(this, &TfrVaredForm::FormShow);
  OnClose = TCloseEvent(this, &TfrVaredForm::FormClose);
}

void TfrVaredForm::FormShow(TObject*) {
  Memo1->Lines()->Clear();
  if (!Doc) return;
  for (Integer I = 0; I < Doc->Count(); ++I) {
    String N = Doc->GetName(I);
    // A stored " Sales" appears as "Sales", and a stored "Total" as " Total".
    Memo1->Lines()->Add(!N.empty() && N[0] == ' ' ? N.substr(1) : " " + N);
  }
}

void TfrVaredForm::FormClose(TObject*, TCloseAction&) {
  if (ModalResult() != mrOk || !Doc) return;
  TfrVariables New;
  for (Integer I = 0; I < Memo1->Lines()->Count(); ++I) {
    const String& L = Memo1->Lines()->Strings(I);
    // Skipping blank lines also guarantees that L[0] exists below.
    if (Trim(L).empty()) continue;
    String Name = L[0] == ' ' ? L.substr(1) : " " + L;
    Integer Old = Doc->IndexOf(Name);
    New.SetVariable(Name, Old >= 0 ? Doc->GetValue(Old) : Variant(String()));
  }
  // Doc is replaced only after the loop, since the old values are looked up in it; a renamed entry
  // finds none and gets an empty string.
  Doc->Assign(New);
}
