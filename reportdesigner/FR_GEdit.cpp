/*
 * Edits a picture on a working copy, so that Cancel leaves the report object untouched. ShowEditor
 * copies the view's picture into the hidden Image1; loading, clearing and pasting replace that
 * copy and set FChanged, and the paint box draws it. Only OK with FChanged set writes the copy
 * back to the view.
 */
#include "reportdesigner/FR_GEdit.h"

#include "platform/Clipbrd.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer { frGEditCaption = 54114, frLoadText = 54115, frClearText = 54116, frPictureFile = 54117,
                 frAllFiles = 54118 };
}

IMPLEMENT_CLASS(TfrGEditorForm, p) {}

TfrGEditorForm::TfrGEditorForm(TComponent* owner) : TfrObjEditorForm(owner) {
  SetName("frGEditorForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(330);
  SetClientHeight(300);
  SetKeyPreview(true);
  SetCaption(frLoadStr(frGEditCaption));
  Image1 = frAddControl<TImage>(this, this, "Image1", 0, 0, 10, 10);
  Image1->SetVisible(false);
  GroupBox1 = frAddControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 314, 256);
  Button3 = frAddCaptioned<TButton>(this, GroupBox1, "Button3", frLoadText, 8, 16, 75, 25);
  Button4 = frAddCaptioned<TButton>(this, GroupBox1, "Button4", frClearText, 88, 16, 75, 25);
  Button3->OnClick = TNotifyEvent(this, &TfrGEditorForm::Button3Click);
  Button4->OnClick = TNotifyEvent(this, &TfrGEditorForm::Button4Click);
  ScrollBox1 = frAddControl<TScrollBox>(this, GroupBox1, "ScrollBox1", 8, 48, 298, 200);
  ScrollBox1->SetColor(clWindow);
  PB1 = frAddControl<TPaintBox>(this, ScrollBox1, "PB1", 0, 0, 10, 10);
  PB1->SetAlign(alClient);
  PB1->OnPaint = TNotifyEvent(this, &TfrGEditorForm::PB1Paint);
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->SetOptions(TOpenOptions{ofHideReadOnly});
  OpenDialog1->SetFilter(frLoadStr(frPictureFile) + " (*.bmp *.ico *.wmf *.emf)|*.bmp;*.ico;*.wmf;*.emf|" +
                         frLoadStr(frAllFiles) + "|*.*");
  frAddOkCancel(this, this, 168, 268, Button1, Button2);
  OnKeyDown = TKeyEvent(this, &TfrGEditorForm::FormKeyDown);
}

TModalResult TfrGEditorForm::ShowEditor(TfrView* View) {
  auto* P = dynamic_cast<TfrPictureView*>(View);
  // The editor accepts only picture views; for another kind it reports a cancel without showing
  // itself.
  if (!P) return mrCancel;
  Image1->Picture()->Assign(P->Picture);
  // Reset on each showing, as the form may be used again. An OK without a change then skips
  // BeforeChange and keeps the view's raw bytes.
  FChanged = false;
  TModalResult R = ShowModal();
  if (R == mrOk && FChanged) {
    // Must come before the view is touched, while it still holds the old picture.
    if (frDesigner) frDesigner->BeforeChange();
    P->Picture->Assign(Image1->Picture());
    // The kept bytes of an unreadable graphic give way to the new picture.
    P->RawKind = 0;
    P->RawGraphic.clear();
  }
  return R;
}

void TfrGEditorForm::Button3Click(TObject*) {
  if (!OpenDialog1->Execute()) return;
  try {
    // Loaded aside first: a file that cannot be read leaves the working copy as it was.
    TPicture P;
    P.LoadFromFile(OpenDialog1->FileName());
    Image1->Picture()->Assign(&P);
    FChanged = true;
  } catch (const Exception& E) {
    // The error is shown and goes no further, so the dialog stays open and another file can be
    // tried.
    Application->ShowException(E);
  }
  PB1->Invalidate();
}

void TfrGEditorForm::Button4Click(TObject*) {
  // Assigning null empties the picture. FChanged is still set, so that OK clears the view's
  // picture too.
  Image1->Picture()->Assign(nullptr);
  FChanged = true;
  PB1->Invalidate();
}

// Does not repaint by itself: FormKeyDown invalidates the box after it, and a new caller has to do
// the same.
void TfrGEditorForm::PasteFromClipboard() {
  if (!ClipboardHasPicture()) return;
  try {
    // A metafile keeps the bytes it was copied as, as a loaded file's are; one that cannot be
    // read leaves the working copy as it was.
    TPicture P;
    P.Assign(Clipboard());
    Image1->Picture()->Assign(&P);
    FChanged = true;
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
}

// The form sees these keys before the focused button does because the constructor turns KeyPreview
// on. The shift state must match exactly, so Ctrl+Shift+V does not paste.
void TfrGEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if ((Key == VK_INSERT && Shift == TShiftState{ssShift}) || (Key == 'V' && Shift == TShiftState{ssCtrl}))
    PasteFromClipboard();
  PB1->Invalidate();
}

void TfrGEditorForm::PB1Paint(TObject*) {
  TCanvas* C = PB1->Canvas();
  const TRect R = PB1->ClientRect();
  C->Brush()->SetColor(clWindow);
  C->FillRect(R);
  TPicture* P = Image1->Picture();
  TGraphic* G = P->Graphic();
  if (G && !G->Empty()) {
    // Centred at its own size when it fits, else stretched over the box.
    if (P->Width() <= R.Width() && P->Height() <= R.Height()) {
      // In a box of 294 by 196 a picture of 100 by 50 lands at L = 97, T = 73. One of 400 by 50 is
      // too wide and takes the branch below, which fills the box without keeping the proportions.
      Integer L = (R.Width() - P->Width()) / 2, T = (R.Height() - P->Height()) / 2;
      C->StretchDraw(TRect{L, T, L + P->Width(), T + P->Height()}, G);
    } else {
      C->StretchDraw(R, G);
    }
    return;
  }
  const String S = frLoadStr(frNoneText);
  C->TextOut((R.Width() - C->TextWidth(S)) / 2, (R.Height() - C->TextHeight(S)) / 2, S);
}
