/*
 * Shows seven check boxes as the low bits of a restriction word and applies the answer to the
 * selection. ShowEditor loads the boxes from one object, runs the dialog and, on OK, writes the
 * resulting word to the selected objects of the current page. The constructor fills Boxes, which
 * both conversions index, so the order of the boxes is the order of the bits.
 */
#include "reportdesigner/FR_Restr.h"

#include "report/FR_Class.h"
#include "report/FR_Utils.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer { frRestrCaption = 53260, frRestrFirstBox = 53261, frRestrOk = 55000, frRestrCancel = 55001 };
}

IMPLEMENT_CLASS(TfrRestrictionsForm, p) {}

TfrRestrictionsForm::TfrRestrictionsForm(TComponent* owner) : TForm(owner) {
  SetName("frRestrictionsForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(237);
  SetClientHeight(224);
  SetCaption(frLoadStr(frRestrCaption));
  GroupBox1 = frAddControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 221, 177);
  TCheckBox** Fields[] = {&CB1, &CB2, &Cb3, &CB4, &CB5, &CB6, &CB7};
  const char* Names[] = {"CB1", "CB2", "Cb3", "CB4", "CB5", "CB6", "CB7"};
  for (Integer I = 0; I < 7; ++I) {
    auto* B = new TCheckBox(this);
    B->SetName(Names[I]);
    B->SetParent(GroupBox1);
    B->SetBounds(12, 18 + I * 22, 197, 17);
    B->SetCaption(frLoadStr(frRestrFirstBox + I));
    *Fields[I] = B;
    Boxes[I] = B;
  }
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(72, 191, 75, 25);
  Button1->SetCaption(frLoadStr(frRestrOk));
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  Button2 = new TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetBounds(154, 191, 75, 25);
  Button2->SetCaption(frLoadStr(frRestrCancel));
  Button2->SetModalResult(mrCancel);
  Button2->SetCancel(true);
}

Word TfrRestrictionsForm::Restrictions() const {
  Word W = 0;
  for (Integer I = 0; I < 7; ++I)
    if (Boxes[I]->Checked()) W |= Word(1 << I);
  return W;
}

void TfrRestrictionsForm::SetRestrictions(Word Value) {
  for (Integer I = 0; I < 7; ++I) Boxes[I]->SetChecked(Value & (1 << I));
}

TModalResult TfrRestrictionsForm::ShowEditor(TfrView* View) {
  TfrPage* P = CurPage;
  // Page order decides which selected object supplies the bits; with none selected the boxes start
  // clear.
  if (!View && P)
    for (TfrView* V : P->Objects)
      if (V->Selected) {
        View = V;
        break;
      }
  SetRestrictions(View ? View->Restrictions : 0);
  TModalResult R = ShowModal();
  if (R == mrOk && P) {
    if (frDesigner) frDesigner->BeforeChange();
    // All selected objects receive the same word, replacing their own bits even where these
    // differed before.
    for (TfrView* V : P->Objects)
      if (V->Selected) V->Restrictions = Restrictions();
    if (frDesigner) frDesigner->AfterChange();
  }
  return R;
}
