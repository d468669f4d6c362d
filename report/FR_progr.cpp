/*
 * Shows the progress window and lets the user cancel the work that runs under it. Show_Modal keeps
 * the report and posts WM_frStartWork before it enters the modal loop; the loop delivers the
 * message to Dispatch, which calls OnBeforeModal to do the work. Button1Click flags the same
 * report as terminated and ends the loop. frProgressForm hands out one shared window, and a
 * watcher clears the pointer when that window is freed, so the next call makes a new one.
 */
#include "report/FR_progr.h"

#include "report/FR_Class.h"
#include "report/FR_Utils.h"

IMPLEMENT_CLASS(TfrProgressForm, p) {
  p.Field("Label1", &TfrProgressForm::Label1);
  p.Field("Label2", &TfrProgressForm::Label2);
  p.Field("Button1", &TfrProgressForm::Button1);
  p.Method("Button1Click", &TfrProgressForm::Button1Click);
}

namespace {
constexpr Integer frCancelCaption = 55001;
TfrProgressForm* GProgressForm = nullptr;

// Forgets the window when whoever owns it frees it.
struct TProgressWatch : TComponent {
  explicit TProgressWatch() : TComponent(nullptr) {}
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == GProgressForm) GProgressForm = nullptr;
  }
};
TProgressWatch* Watch() {
  static TProgressWatch* W = new TProgressWatch;
  return W;
}
}  // namespace

TfrProgressForm::TfrProgressForm(TComponent* owner) : TForm(owner) {
  RegisterProgrClasses();
  // Loading fills in Button1, so its caption can be set only afterwards.
  InitInheritedComponent(this, inherited::StaticClass());
  Button1->SetCaption(frLoadStr(frCancelCaption));
}

TModalResult TfrProgressForm::Show_Modal(TfrReport* ADoc) {
  FDoc = ADoc;
  Label2->SetCaption("");
  PostMessage(Handle(), WM_frStartWork, 0, 0);
  return ShowModal();
}

void TfrProgressForm::Dispatch(TMessage& message) {
  if (message.Msg == WM_frStartWork) {
    if (OnBeforeModal) OnBeforeModal(this);
    return;
  }
  TForm::Dispatch(message);
}

void TfrProgressForm::Button1Click(TObject*) {
  if (FDoc) FDoc->Terminated = true;
  SetModalResult(mrCancel);
}

TfrProgressForm* frProgressForm() {
  if (!GProgressForm) {
    GProgressForm = new TfrProgressForm(Application);
    GProgressForm->FreeNotification(Watch());
  }
  return GProgressForm;
}

void RegisterProgrClasses() {
  RegisterStdCtrlsClasses();
  RegisterClasses({TfrProgressForm::StaticClass()});
}
