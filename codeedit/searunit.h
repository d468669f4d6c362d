// The Find Text dialog: edits a copy of the process-wide search options and
// hands it back on OK.
#pragma once

#include "codeedit/dcstring.h"
#include "codeedit/histed.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/RadioGroup.h"
#include "platform/StdCtrls.h"

// The component pointers start null and are set when the constructor streams the form in, by the
// names registered in the .cpp. The order is constructor, FormCreate, any number of OK clicks,
// FormDestroy; the handlers use the pointers without testing them.
class TSrchDialog : public TForm {
  DECLARE_CLASS(TSrchDialog, TForm)
  explicit TSrchDialog(TComponent* AOwner);

  TPageControl* PageControl = nullptr;
  TTabSheet* EditorFindPage = nullptr;
  TTabSheet* FileFindPage = nullptr;
  TDCHistoryEditor* FileSearchText = nullptr;
  TCheckBox* FileCaseSense = nullptr;
  TCheckBox* FileWholeWords = nullptr;
  TCheckBox* FileRegExp = nullptr;
  TRadioButton* SearchOpen = nullptr;
  TRadioButton* SearchProject = nullptr;
  TRadioButton* SearchDirectory = nullptr;
  TEdit* DirSpec = nullptr;
  TCheckBox* IncludeSubDirs = nullptr;
  TButton* BrowseButton = nullptr;
  TLabel* LTexttFind = nullptr;
  TGroupBox* OptionsGroup = nullptr;
  TCheckBox* CaseSens = nullptr;
  TCheckBox* WholeWord = nullptr;
  TCheckBox* RegExpr = nullptr;
  // Passed to the shared helpers as a plain TComboBox; only its history is handled through the
  // derived type.
  TDCHistoryEditor* SearText = nullptr;
  TPanel* Panel1 = nullptr;
  TButton* OKButton = nullptr;
  TButton* CancelButton = nullptr;
  TButton* HelpButton = nullptr;
  TRadioGroup* ScopeGroup = nullptr;
  TRadioGroup* OriginGroup = nullptr;
  TGroupBox* DirectionGroup = nullptr;
  TRadioButton* dirForward = nullptr;
  TRadioButton* dirBackward = nullptr;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  // Publishes the copy to the process-wide options. It sets no modal result itself.
  void OKButtonClick(TObject* Sender);

  // The dialog's own copy of the options.
  TSearchOptions* Options() const { return FOptions; }

private:
  // Owned: made in FormCreate, deleted and set back to null in FormDestroy.
  TSearchOptions* FOptions = nullptr;
};

// What the two dialogs share: captions from the string table, the options
// into the controls and back.
void SetSearchCaptions(TLabel* TextLabel, TGroupBox* OptionsGroup, TCheckBox* CaseSens, TCheckBox* WholeWord,
                       TCheckBox* RegExpr, TGroupBox* DirectionGroup, TRadioButton* Forward, TRadioButton* Backward,
                       TRadioGroup* Scope, TRadioGroup* Origin);
// Changes the controls only; Options is read. Call it after SetSearchCaptions, which supplies the
// radio group items.
void FillSearchControls(TSearchOptions* Options, TComboBox* Text, TCheckBox* CaseSens, TCheckBox* WholeWord,
                        TCheckBox* RegExpr, TRadioButton* Forward, TRadioButton* Backward, TRadioGroup* Scope,
                        TRadioGroup* Origin);
// The reverse of FillSearchControls. It writes the fields these controls show and leaves others,
// such as ReplaceWith, ReplaceAll and PromptOnReplace, for the caller to set.
void StoreSearchControls(TSearchOptions* Options, TComboBox* Text, TCheckBox* CaseSens, TCheckBox* WholeWord,
                         TCheckBox* RegExpr, TRadioButton* Backward, TRadioGroup* Scope, TRadioGroup* Origin);
