// The text and script editor of a report object.
#pragma once

#include <functional>

#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"
#include "report/FR_Ctrls.h"

class TfrEditorForm : public TfrObjEditorForm {
  DECLARE_CLASS(TfrEditorForm, TfrObjEditorForm)
  explicit TfrEditorForm(TComponent* owner);

  // Shows the object's text and script; on OK (a script that compiles) writes them back.
  TModalResult ShowEditor(TfrView* View) override;
  // The designer's answers for the insert buttons: the text to put in, or empty.
  std::function<String()> InsertExpression, InsertDBField;

  TPanel* Panel1 = nullptr;
  TfrSpeedButton *InsExprBtn = nullptr, *InsDBBtn = nullptr, *CutBtn = nullptr, *CopyBtn = nullptr,
                 *PasteBtn = nullptr, *WordWrapBtn = nullptr, *ScriptBtn = nullptr, *CancelBtn = nullptr,
                 *OkBtn = nullptr;
  TPanel* MemoPanel = nullptr;
  TMemo* M1 = nullptr;
  TPanel* Splitter = nullptr;
  TPanel* ScriptPanel = nullptr;
  TMemo* M2 = nullptr;  // the script
  TPanel* ErrorPanel = nullptr;
  // The script compiles: OK; else the first error is shown and the caret goes there.
  void OkBtnClick(TObject* Sender);

protected:
  void Resize() override;

private:
  void ButtonClick(TObject* Sender);
  void M1Enter(TObject* Sender);
  void M1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void FormShow(TObject* Sender);
  void SplitterMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SplitterMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void SplitterMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ShowScript(bool Show);
  void Insert(const String& Text);
  TfrView* FView = nullptr;
  TMemo* FActive = nullptr;  // the edit that had the focus last
  bool FDragging = false;
  Integer FDragY = 0;
};
