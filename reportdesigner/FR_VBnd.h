// The data sources of a cross data band: one per horizontal band of its page.
#pragma once

#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"

class TfrVBandEditorForm : public TfrObjEditorForm {
  DECLARE_CLASS(TfrVBandEditorForm, TfrObjEditorForm)
  explicit TfrVBandEditorForm(TComponent* owner);

  // Shows nothing and returns mrCancel when the page has no band to list; on OK (after BeforeChange)
  // the band's text is rebuilt as "name=source;" per listed band.
  TModalResult ShowEditor(TfrView* View) override;

  TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
  TListBox* LB1 = nullptr;
  TComboBox* CB1 = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  void LB1Click(TObject* Sender);
  void CB1Click(TObject* Sender);
  // Stores the selected band's source from CB1 and Edit1.
  void CB1Exit(TObject* Sender);

  // The working list: band name and source text, in page order.
  std::vector<std::pair<String, String>> Sources;

private:
  void ShowSource();
  void DrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
};

// The source a cross band's text gives the band Name: the value of its "name=source;" entry (names match
// whole, ignoring case), the whole text when it holds no ";", else "0".
String frCrossBandSource(const String& Text, const String& Name);
