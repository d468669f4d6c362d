// The Replace Text dialog: the Find dialog's options with the replacement,
// prompting, and Replace All.
#pragma once

#include "codeedit/searunit.h"

// The component pointers are null until streaming fills them through the names registered in the
// .cpp; FOptions is the one object the dialog deletes itself.
class TReplDialog : public TForm {
  DECLARE_CLASS(TReplDialog, TForm)
  explicit TReplDialog(TComponent* AOwner);

  TLabel* LTexttFind = nullptr;
  TGroupBox* OptionsGroup = nullptr;
  TCheckBox* CaseSens = nullptr;
  TCheckBox* WholeWord = nullptr;
  TCheckBox* RegExpr = nullptr;
  TDCHistoryEditor* SearText = nullptr;
  TLabel* LReplWith = nullptr;
  TDCHistoryEditor* ReplText = nullptr;
  TCheckBox* PromptRepl = nullptr;
  TPanel* Panel1 = nullptr;
  TButton* OKButton = nullptr;
  TButton* ReplBut = nullptr;
  TButton* CancelButton = nullptr;
  TButton* HelpButton = nullptr;
  TRadioGroup* ScopeGroup = nullptr;
  TRadioGroup* OriginGroup = nullptr;
  TGroupBox* DirectionGroup = nullptr;
  TRadioButton* dirForward = nullptr;
  TRadioButton* dirBackward = nullptr;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void OKButtonClick(TObject* Sender);
  void ReplButClick(TObject* Sender);

  // Null before FormCreate and after FormDestroy; the dialog keeps ownership.
  TSearchOptions* Options() const { return FOptions; }

private:
  // Both buttons end here. The flag is written on every call, so a plain OK clears a ReplaceAll
  // left from an earlier run.
  void Store(bool ReplaceAll);
  TSearchOptions* FOptions = nullptr;
};
