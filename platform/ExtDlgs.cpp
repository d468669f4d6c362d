/*
 * Presets the filter of the picture open and save dialogs in their constructors, so callers can
 * still replace it afterwards.
 */
#include "platform/ExtDlgs.h"

#include "platform/Graphics.h"

IMPLEMENT_CLASS(TOpenPictureDialog, p) {}
IMPLEMENT_CLASS(TSavePictureDialog, p) {}

TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner) {
  SetFilter(GraphicFilter(TGraphic::StaticClass()));
}

TSavePictureDialog::TSavePictureDialog(TComponent* owner) : TSaveDialog(owner) {
  SetFilter(GraphicFilter(TGraphic::StaticClass()));
}
