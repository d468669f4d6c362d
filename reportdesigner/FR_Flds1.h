// The "Insert data field" tool window: the report's datasets on top, the fields
// of the chosen one below; a field dragged onto the page becomes a text object.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrInsFieldsForm : public TForm {
  DECLARE_CLASS(TfrInsFieldsForm, TForm)
  explicit TfrInsFieldsForm(TComponent* owner);
  ~TfrInsFieldsForm() override;
  void Dispatch(TMessage& m) override;

  // Fills the datasets, chooses the one used last (else the first) and lists its fields.
  void FillDatasets();
  // Lists the fields (or a category's variables) of the chosen entry of DatasetsLB.
  void DatasetsLBClick(TObject* Sender);
  void FieldsLBDblClick(TObject* Sender);
  void FieldsLBStartDrag(TObject* Sender, TDragObject*& DragObject);
  void SplitterMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SplitterMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void SplitterMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  bool RolledUp() { return ClientHeight() < 20; }
  // Rolls the window up to its caption or back, as a double click on the caption does.
  void ToggleRollUp();
  Integer RestoreHeight() const { return FRestoreHeight; }

  TListBox *DatasetsLB = nullptr, *FieldsLB = nullptr;
  TPanel* Splitter = nullptr;
  // Holds the pictures of the lists: dataset, field, category, variable.
  TPanel* Panel1 = nullptr;
  TImage *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr, *Image4 = nullptr;
  // The field chosen: dataset + "." + the field in double quotes, or a variable's name.
  String DBField;
  // The window that gets the focus back when this one hides.
  TCustomForm* Designer = nullptr;
  // Rolled up or down.
  TNotifyEvent OnHeightChanged;

protected:
  void CreateParams(TCreateParams& p) override;

private:
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void ListDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  // Remembers the chosen dataset and builds DBField from the chosen field.
  void TakeChoice();
  Integer FRestoreHeight = 0;
  bool FSplitterDown = false;
  Integer FSplitterY = 0;
};

// The dataset (or category) chosen last in the window, for the life of the program.
extern String frInsFieldsLastDataSet;
