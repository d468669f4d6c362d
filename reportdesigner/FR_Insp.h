// The object inspector: a floating grid of name and value rows that the
// designer fills with the selection's properties and whose edits it applies.
#pragma once

#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"
#include "report/FR_Ctrls.h"

// One row's value.
class TProp : public TObject {
public:
  TProp(const String& AText, Word ADataType, TNotifyEvent AEditor, TStringList* AEnum)
      : Text(AText), DataType(ADataType), Editor(AEditor), Enum(AEnum) {}
  String Text;
  Word DataType = 0;
  TNotifyEvent Editor;
  TStringList* Enum = nullptr;  // not owned
};

// The surface inside the scroll box that the rows are painted on.
class TInspPanel : public TPanel {
  DECLARE_CLASS(TInspPanel, TPanel)
  explicit TInspPanel(TComponent* owner);
  void Dispatch(TMessage& m) override;

protected:
  void Paint() override {}
};

// The value drop-down: a top-level list beside the grid.
class TfrPopupListbox : public TListBox {
  DECLARE_CLASS(TfrPopupListbox, TListBox)
  explicit TfrPopupListbox(TComponent* owner);
  void Dispatch(TMessage& m) override;

protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
};

using TRowModifyEvent = TMethodEvent<void(Integer Item)>;
using TGetObjectsEvent = TMethodEvent<void(TStrings* List)>;
using TObjectChosenEvent = TMethodEvent<void(const String& Name)>;

class TfrInspForm : public TForm {
  DECLARE_CLASS(TfrInspForm, TForm)
  explicit TfrInspForm(TComponent* owner);
  ~TfrInspForm() override;
  void Dispatch(TMessage& m) override;

  void ClearProperties();
  void AddProperty(const String& PropName, const Variant& PropValue, TNotifyEvent PropEditor, TStringList* PropEnum,
                   Word PropType);
  void ItemsChanged();
  // The row's text as a value of its type; raises the platform's conversion error.
  Variant GetItemValue(Integer Index);
  void ShowInspector();
  Integer Count() const { return FItems->Count(); }
  String RowName(Integer Index) const { return FItems->Strings(Index); }
  TProp* Row(Integer Index) const { return static_cast<TProp*>(FItems->Objects(Index)); }
  Integer ItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer Value);
  // Commits Text to the current row.
  void SetItemValue(const String& Text);
  Integer RowHeight() const { return FRowHeight; }
  // The drop-down of the current row (the down-arrow button).
  void ComboBtnClick(TObject* Sender);
  void EditBtnClick(TObject* Sender);
  void Edit1DblClick(TObject* Sender);
  bool RolledUp() { return ClientHeight() < 20; }
  // Toggles the rolled-up state as a double click on the caption does.
  void ToggleRollUp();

  // Conversions between a row's text and its value, by the type bits.
  static String ValueToText(const Variant& Value, Word DataType, TStringList* Enum);
  static Variant TextToValue(const String& Text, Word DataType, TStringList* Enum);
  // The 42 colour names in list order.
  static Integer ColorCount();
  static String ColorName(Integer Index);
  static TColor ColorValue(Integer Index);

  TComboBox* CB1 = nullptr;
  TScrollBox* Box = nullptr;
  TInspPanel* Panel = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  TEdit* Edit1 = nullptr;
  TPanel *EditPanel = nullptr, *ComboPanel = nullptr;
  TfrSpeedButton *EditBtn = nullptr, *ComboBtn = nullptr;
  TfrPopupListbox* LB1 = nullptr;
  Integer SplitPos = 75;
  void SetSplitPos(Integer Value);
  // The object whose class name heads the chooser. The editors act on the designer's selection.
  TfrObject* CurObject = nullptr;
  String CurObjectName;
  TRowModifyEvent OnModify;
  TNotifyEvent OnHeightChanged;
  TGetObjectsEvent OnGetObjects;
  TObjectChosenEvent OnSelectionChanged;

protected:
  void CreateParams(TCreateParams& p) override;
  void Resize() override;

private:
  void LayoutGrid();
  void DrawRow(TCanvas* C, Integer Index, bool Current);
  void PaintBox1Paint(TObject* Sender);
  void PaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBox1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PaintBox1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BoxMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
  void Edit1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void Edit1KeyPress(TObject* Sender, char& Key);
  void Edit1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void LB1Click(TObject* Sender);
  void CB1DropDown(TObject* Sender);
  void CB1Click(TObject* Sender);
  void CB1DrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormShow(TObject* Sender);
  // Writes a new value of the current row and commits it.
  void ChangeValue(const String& Text);
  TStringList* FItems = nullptr;
  Integer FItemIndex = -1;
  // The rows last cleared, with the current one and the scroll position then, for the next fill.
  std::vector<String> FShownRows;
  Integer FShownIndex = -1;
  Integer FShownTop = 0;
  Integer FRowHeight = 16;
  Integer FGridWidth = 0;
  std::unique_ptr<TBitmap> FBmp;
  bool FBusy = false;
  Integer FRestoreHeight = 0;
  bool FDragging = false;
  DWORD FLastTick = 0;
};
