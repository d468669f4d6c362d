/*
 * Builds the about box wholly in code: the constructor creates, places and captions each control.
 * The caption, the heading and the descriptive text are loaded by string number, while the line
 * between them shows the running application's title.
 */
#include "reportdesigner/FR_About.h"

#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer { frAboutCaption = 53900, frAboutTitle = 53901, frAboutText = 53902 };
}

IMPLEMENT_CLASS(TfrAboutForm, p) {}

TfrAboutForm::TfrAboutForm(TComponent* owner) : TForm(owner) {
  SetName("frAboutForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(280);
  SetClientHeight(150);
  SetCaption(frLoadStr(frAboutCaption));
  Bevel1 = frAddControl<TBevel>(this, this, "Bevel1", 8, 8, 264, 100);
  Bevel1->SetShape(bsFrame);
  Label1 = frAddCaptioned<TLabel>(this, this, "Label1", frAboutTitle, 20, 20, 240, 24);
  Label1->Font()->SetSize(12);
  Label1->Font()->SetStyle(TFontStyles{fsBold});
  Label2 = frAddControl<TLabel>(this, this, "Label2", 20, 52, 240, 16);
  // Application may be null, and the line then stays empty.
  Label2->SetCaption(Application ? Application->Title() : String());
  Label3 = frAddCaptioned<TLabel>(this, this, "Label3", frAboutText, 20, 74, 240, 28);
  Label3->SetAutoSize(false);
  Label3->SetWordWrap(true);
  Button1 = frAddCaptioned<TButton>(this, this, "Button1", 55000, 102, 117, 75, 25);
  Button1->SetModalResult(mrOk);
  Button1->SetDefault(true);
  // Being both default and cancel button, it lets Enter and Esc close the box alike, with mrOk.
  Button1->SetCancel(true);
}
