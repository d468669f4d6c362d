// The picture file dialogs: the open and save dialogs preset to the picture
// formats that TPicture knows.
#pragma once

#include "platform/Dialogs.h"

// Filter: every registered picture format (GraphicFilter(TGraphic)).
class TOpenPictureDialog : public TOpenDialog {
  DECLARE_CLASS(TOpenPictureDialog, TOpenDialog)
  explicit TOpenPictureDialog(TComponent* owner);
};

// The same filter; a caller saving one graphic narrows it to that graphic's
// formats and sets its DefaultExt.
class TSavePictureDialog : public TSaveDialog {
  DECLARE_CLASS(TSavePictureDialog, TSaveDialog)
  explicit TSavePictureDialog(TComponent* owner);
};
