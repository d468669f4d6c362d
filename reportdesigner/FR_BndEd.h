// The data source of a master, detail or subdetail data band: a report
// dataset, a virtual dataset of some records, or none.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"

class TfrBandEditorForm : public TfrObjEditorForm {
  DECLARE_CLASS(TfrBandEditorForm, TfrObjEditorForm)
  explicit TfrBandEditorForm(TComponent* owner);

  // On OK (after BeforeChange) the band's source text is written.
  TModalResult ShowEditor(TfrView* View) override;

  TGroupBox* GB1 = nullptr;
  TListBox* LB1 = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  void LB1Click(TObject* Sender);

private:
  void LB1DblClick(TObject* Sender);
  void LB1DrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
};

// The choices of a band's source: "[None]", "Virtual Dataset", then the report's band sources by alias.
void frFillBandSources(TStrings* Items);
// The entry that shows a source text: "Virtual Dataset" for a text beginning with 1 to 9, the text's
// alias, else "[None]".
Integer frBandSourceIndex(TStrings* Items, const String& Text);
bool frIsVirtualSource(TStrings* Items, Integer Index);
// The source text of entry Index: Count for "Virtual Dataset", else the entry's own name.
String frBandSourceText(TStrings* Items, Integer Index, const String& Count);
