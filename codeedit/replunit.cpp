/*
 * Runs the replace dialog on a private copy of the shared search options. FormCreate makes the
 * copy and fills the controls from it, Store reads the controls back and assigns the copy to the
 * shared object, and FormDestroy frees it. Captions and the common options go through the helpers
 * of the find dialog; the replacement text, the prompt flag and ReplaceAll are handled here.
 */
#include "codeedit/replunit.h"

#include "platform/Streaming.h"
#include "toolkit/dccommon.h"
#include "toolkit/dcconsts.h"

// Streaming finds components and handlers by these strings, so they must match the form resource
// letter for letter, LTexttFind included.
IMPLEMENT_CLASS(TReplDialog, p) {
  using D = TReplDialog;
  p.Field("LTexttFind", &D::LTexttFind);
  p.Field("OptionsGroup", &D::OptionsGroup);
  p.Field("CaseSens", &D::CaseSens);
  p.Field("WholeWord", &D::WholeWord);
  p.Field("RegExpr", &D::RegExpr);
  p.Field("SearText", &D::SearText);
  p.Field("LReplWith", &D::LReplWith);
  p.Field("ReplText", &D::ReplText);
  p.Field("PromptRepl", &D::PromptRepl);
  p.Field("Panel1", &D::Panel1);
  p.Field("OKButton", &D::OKButton);
  p.Field("ReplBut", &D::ReplBut);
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
  p.Method("ReplButClick", &D::ReplButClick);
}

TReplDialog::TReplDialog(TComponent* AOwner) : TForm(AOwner) {
  InitInheritedComponent(this, TForm::StaticClass());
}

void TReplDialog::FormCreate(TObject*) {
  ApplyMainFormFont(this);
  FOptions = NewOptions<TSearchOptions>();
  FOptions->Assign(GetSearchOptions());
  SetCaption(DCMessage(SDCReplaceText));
  SetSearchCaptions(LTexttFind, OptionsGroup, CaseSens, WholeWord, RegExpr, DirectionGroup, dirForward, dirBackward,
                    ScopeGroup, OriginGroup);
  LReplWith->SetCaption(DCMessage(SDCReplaceWith));
  PromptRepl->SetCaption(DCMessage(SDCPromptOnReplace));
  ReplBut->SetCaption(DCMessage(SDCReplaceAll));
  FillSearchControls(FOptions, SearText, CaseSens, WholeWord, RegExpr, dirForward, dirBackward, ScopeGroup,
                     OriginGroup);
  ReplText->SetText(FOptions->ReplaceWith);
  PromptRepl->SetChecked(FOptions->PromptOnReplace);
}

void TReplDialog::FormDestroy(TObject*) {
  delete FOptions;
  // Options() returns null from here on instead of a dangling pointer.
  FOptions = nullptr;
}

void TReplDialog::Store(bool ReplaceAll) {
  StoreSearchControls(FOptions, SearText, CaseSens, WholeWord, RegExpr, dirBackward, ScopeGroup, OriginGroup);
  FOptions->ReplaceWith = ReplText->GetText();
  FOptions->PromptOnReplace = PromptRepl->Checked();
  FOptions->ReplaceAll = ReplaceAll;
  // Within this dialog the shared options are written only here, so closing it without OK or
  // Replace All leaves them as they were.
  GetSearchOptions()->Assign(FOptions);
}

void TReplDialog::OKButtonClick(TObject*) {
  Store(false);
  SearText->SaveHistory();
  ReplText->SaveHistory();
}

void TReplDialog::ReplButClick(TObject*) {
  CommitChildEdits(this);
  Store(true);
}
