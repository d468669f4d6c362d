// The parameter dialog: one row per bind variable to ask, its type and the
// value typed; a right click on a row offers the node's lookup values.
#pragma once

#include "oracle/OracleData.h"
#include "platform/Buttons.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

class TfrmQParams : public TForm {
  DECLARE_CLASS(TfrmQParams, TForm)
  explicit TfrmQParams(TComponent* Owner);
  ~TfrmQParams() override;

  TLabel* Label1 = nullptr;
  TStringGrid* SG = nullptr;
  TBitBtn* btnCancel = nullptr;
  TBitBtn* btnOK = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* otString1 = nullptr;
  TMenuItem* otInteger1 = nullptr;
  TMenuItem* otFloat1 = nullptr;
  TMenuItem* otDate1 = nullptr;
  TOracleDataSet* qLookup = nullptr;

  // The node whose lookup lists a right click offers.
  Integer NodeId = 0;

  void SGMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void otString1Click(TObject* Sender);
  void otInteger1Click(TObject* Sender);
  void otFloat1Click(TObject* Sender);
  void otDate1Click(TObject* Sender);

private:
  void SetType(const String& Name);
};

extern TfrmQParams* frmQParams;

void RegisterQParamsClasses();
