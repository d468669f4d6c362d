/*
 * Loads the one-line prompt with its default go-to-line texts and lets a factory function replace
 * caption, label and help context.
 */
#include "codeedit/dcinpfrm.h"

#include "platform/Streaming.h"
#include "toolkit/dcconsts.h"

IMPLEMENT_CLASS(TInputLineForm, p) {
  using F = TInputLineForm;
  p.Field("Panel1", &F::Panel1);
  p.Field("InputLabel", &F::InputLabel);
  p.Field("PropEdit", &F::PropEdit);
  p.Field("Panel2", &F::Panel2);
  p.Field("OkBut", &F::OkBut);
  p.Field("CancelBut", &F::CancelBut);
  p.Field("HelpBut", &F::HelpBut);
}

TInputLineForm::TInputLineForm(TComponent* AOwner) : TForm(AOwner) {
  // The label pointer is null until this call has loaded the components into the fields registered
  // above, so the captions have to be set after it.
  InitInheritedComponent(this, TForm::StaticClass());
  SetCaption(DCMessage(SDCGoToLineNumber));
  InputLabel->SetCaption(DCMessage(SDCEnterNewLineNumber));
}

TInputLineForm* CreateInputLineForm(const String& Caption, const String& Label, Integer HelpContext) {
  auto* f = new TInputLineForm(Application);
  f->SetCaption(Caption);
  f->InputLabel->SetCaption(Label);
  f->SetHelpContext(HelpContext);
  return f;
}
