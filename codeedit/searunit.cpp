/*
 * Moves search options between the shared object, the find dialog's own copy and its controls.
 * FormCreate copies the shared options and fills the controls; OKButtonClick reads the controls
 * into the copy, assigns that to the shared object and saves the text history; FormDestroy frees
 * the copy. The three free functions take the controls as arguments, so that another form with the
 * same set of controls can use them. Fill and Store must agree with the item order that
 * SetSearchCaptions gives the radio groups.
 */
#include "codeedit/searunit.h"

#include "platform/Streaming.h"
#include "toolkit/dccommon.h"
#include "toolkit/dcconsts.h"

// The strings are the names looked up when the form is streamed, so renaming a member here also
// means renaming it in the form resource.
IMPLEMENT_CLASS(TSrchDialog, p) {
  using D = TSrchDialog;
  p.Field("PageControl", &D::PageControl);
  p.Field("EditorFindPage", &D::EditorFindPage);
  p.Field("FileFindPage", &D::FileFindPage);
  p.Field("FileSearchText", &D::FileSearchText);
  p.Field("FileCaseSense", &D::FileCaseSense);
  p.Field("FileWholeWords", &D::FileWholeWords);
  p.Field("FileRegExp", &D::FileRegExp);
  p.Field("SearchOpen", &D::SearchOpen);
  p.Field("SearchProject", &D::SearchProject);
  p.Field("SearchDirectory", &D::SearchDirectory);
  p.Field("DirSpec", &D::DirSpec);
  p.Field("IncludeSubDirs", &D::IncludeSubDirs);
  p.Field("BrowseButton", &D::BrowseButton);
  p.Field("LTexttFind", &D::LTexttFind);
  p.Field("OptionsGroup", &D::OptionsGroup);
  p.Field("CaseSens", &D::CaseSens);
  p.Field("WholeWord", &D::WholeWord);
  p.Field("RegExpr", &D::RegExpr);
  p.Field("SearText", &D::SearText);
  p.Field("Panel1", &D::Panel1);
  p.Field("OKButton", &D::OKButton);
  p.Field("CancelButton", &D::CancelButton);
  p.Field("HelpButton", &D::HelpButton);
  p.Field("ScopeGroup", &D::ScopeGroup);
  p.Field("OriginGroup", &D::OriginGroup);
  p.Field("DirectionGroup", &D::DirectionGroup);
  p.Field("dirForward", &D::dirForward);
  p.Field("dirBackward", &D::dirBackward);
  p.Method("FormCreate", &D::FormCreate);
  p.Method("FormDestroy", &D::FormDestroy);
  p.Method("OKButtonClick", &D::OKButtonClick);
}

TSrchDialog::TSrchDialog(TComponent* AOwner) : TForm(AOwner) {
  // Reads the form's resource and sets the registered component pointers, which FormCreate then
  // relies on.
  InitInheritedComponent(this, TForm::StaticClass());
}

void SetSearchCaptions(TLabel* TextLabel, TGroupBox* OptionsGroup, TCheckBox* CaseSens, TCheckBox* WholeWord,
                       TCheckBox* RegExpr, TGroupBox* DirectionGroup, TRadioButton* Forward, TRadioButton* Backward,
                       TRadioGroup* Scope, TRadioGroup* Origin) {
  TextLabel->SetCaption(DCMessage(SDCTextToFind));
  OptionsGroup->SetCaption(DCMessage(SDCOptions));
  CaseSens->SetCaption(DCMessage(SDCCaseSensitive));
  WholeWord->SetCaption(DCMessage(SDCWholeWordsOnly));
  RegExpr->SetCaption(DCMessage(SDCRegularExpressions));
  DirectionGroup->SetCaption(DCMessage(SDCDirection));
  Forward->SetCaption(DCMessage(SDCForward));
  Backward->SetCaption(DCMessage(SDCBackward));
  Scope->SetCaption(DCMessage(SDCScope));
  // The order is fixed by the index tests in Fill and Store: item 0 is the global scope, item 1
  // the selected text.
  StringsFromArray(Scope->Items(), {DCMessage(SDCGlobal), DCMessage(SDCSelectedText)});
  Origin->SetCaption(DCMessage(SDCOrigin));
  // Same rule as for the scope: item 0 starts at the cursor, item 1 covers the entire scope.
  StringsFromArray(Origin->Items(), {DCMessage(SDCFromCursor), DCMessage(SDCEntireScope)});
}

// The item indexes set here need the radio groups to have their items already, so
// SetSearchCaptions runs before this.
void FillSearchControls(TSearchOptions* Options, TComboBox* Text, TCheckBox* CaseSens, TCheckBox* WholeWord,
                        TCheckBox* RegExpr, TRadioButton* Forward, TRadioButton* Backward, TRadioGroup* Scope,
                        TRadioGroup* Origin) {
  Text->SetText(Options->TextToFind);
  CaseSens->SetChecked(Options->CaseSensitive);
  WholeWord->SetChecked(Options->WholeWordsOnly);
  RegExpr->SetChecked(Options->RegularExpr);
  // Checking one radio button unchecks its neighbour in the same group, so setting the chosen one
  // is enough.
  if (Options->Direction == sdBackward) Backward->SetChecked(true);
  else Forward->SetChecked(true);
  Scope->SetItemIndex(Options->Scope == ssSelectedText ? 1 : 0);
  Origin->SetItemIndex(Options->Origin == soEntireScope ? 1 : 0);
}

// The forward button is not passed, since the direction is forward whenever Backward is unchecked.
// A radio group with nothing selected has index -1 and so is stored as ssGlobal or soFromCursor.
void StoreSearchControls(TSearchOptions* Options, TComboBox* Text, TCheckBox* CaseSens, TCheckBox* WholeWord,
                         TCheckBox* RegExpr, TRadioButton* Backward, TRadioGroup* Scope, TRadioGroup* Origin) {
  Options->TextToFind = Text->GetText();
  Options->CaseSensitive = CaseSens->Checked();
  Options->WholeWordsOnly = WholeWord->Checked();
  Options->RegularExpr = RegExpr->Checked();
  Options->Direction = Backward->Checked() ? sdBackward : sdForward;
  Options->Scope = Scope->ItemIndex() == 1 ? ssSelectedText : ssGlobal;
  Options->Origin = Origin->ItemIndex() == 1 ? soEntireScope : soFromCursor;
}

void TSrchDialog::FormCreate(TObject*) {
  ApplyMainFormFont(this);
  FOptions = NewOptions<TSearchOptions>();
  // Editing a copy means that a cancelled dialog has nothing to undo.
  FOptions->Assign(GetSearchOptions());
  SetCaption(DCMessage(SDCFindText));
  EditorFindPage->SetCaption(DCMessage(SDCFind));
  SetSearchCaptions(LTexttFind, OptionsGroup, CaseSens, WholeWord, RegExpr, DirectionGroup, dirForward, dirBackward,
                    ScopeGroup, OriginGroup);
  FillSearchControls(FOptions, SearText, CaseSens, WholeWord, RegExpr, dirForward, dirBackward, ScopeGroup,
                     OriginGroup);
}

void TSrchDialog::FormDestroy(TObject*) {
  delete FOptions;
  FOptions = nullptr;
}

void TSrchDialog::OKButtonClick(TObject*) {
  StoreSearchControls(FOptions, SearText, CaseSens, WholeWord, RegExpr, dirBackward, ScopeGroup, OriginGroup);
  // The copy is complete only after StoreSearchControls, so the shared object receives all the
  // values in one step.
  GetSearchOptions()->Assign(FOptions);
  SearText->SaveHistory();
}
