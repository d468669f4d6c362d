/*
 * Collects a comment and a bitmap for a new report template. The constructor builds the controls
 * and hooks up the events; FormShow empties memo and picture at each show, and Button1Click loads
 * a picture file into Image1.
 */
#include "reportdesigner/FR_Templ.h"

#include "reportdesigner/FR_DlgKit.h"

IMPLEMENT_CLASS(TfrTemplNewForm, p) {}

TfrTemplNewForm::TfrTemplNewForm(TComponent* owner) : TForm(owner) {
  SetName("frTemplNewForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(298);
  SetClientHeight(212);
  SetCaption("New report template");
  Label1 = frAddControl<TLabel>(this, this, "Label1", 8, 6, 160, 14);
  Label1->SetCaption("&Comment");
  Memo1 = frAddControl<TMemo>(this, this, "Memo1", 8, 22, 177, 150);
  Memo1->SetScrollBars(ssVertical);
  Label1->SetFocusControl(Memo1);
  GroupBox2 = frAddControl<TGroupBox>(this, this, "GroupBox2", 193, 16, 97, 156);
  GroupBox2->SetCaption("Icon");
  Panel1 = frAddControl<TPanel>(this, GroupBox2, "Panel1", 8, 18, 81, 97);
  Panel1->SetBevelOuter(bvLowered);
  Image1 = frAddControl<TImage>(this, Panel1, "Image1", 1, 1, 79, 95);
  Image1->SetCenter(true);
  frAddOkCancel(this, this, 135, 180, Button2, Button3);
  // Button2 and Button3 are null until frAddOkCancel has filled them in, so they can be named only
  // after that call.
  Button3->SetName("Button3");
  Button2->SetName("Button2");
  Button1 = frAddControl<TButton>(this, GroupBox2, "Button1", 8, 123, 81, 25);
  Button1->SetCaption("&File...");
  Button1->OnClick = TNotifyEvent(this, &TfrTemplNewForm::Button1Click);
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->SetOptions(TOpenOptions{ofHideReadOnly});
  OnShow = TNotifyEvent(this, &TfrTemplNewForm::FormShow);
}

// Clearing here rather than in the constructor lets one form instance be shown repeatedly without
// keeping the previous entries.
void TfrTemplNewForm::FormShow(TObject*) {
  Memo1->Lines()->Clear();
  Image1->Picture()->Assign(nullptr);
  if (Memo1->CanFocus()) Memo1->SetFocus();
}

void TfrTemplNewForm::Button1Click(TObject*) {
  OpenDialog1->SetFilter("Bitmap file (*.bmp)|*.bmp");
  // Cancelling the file dialog leaves the picture already shown in place.
  if (OpenDialog1->Execute()) Image1->Picture()->LoadFromFile(OpenDialog1->FileName());
}
