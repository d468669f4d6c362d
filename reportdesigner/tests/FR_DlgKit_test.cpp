/*
 * Builds the designer's dialogs one after another and walks their control trees for controls whose
 * text equals their component name. The walk gathers the offending names in a list, so an empty
 * list means the dialog passes, and a failure prints the class with the first name found. The
 * designer window itself, opened at the start, goes through the same walk last.
 */
#include "reportdesigner/FR_DlgKit.h"

#include <gtest/gtest.h>

#include <functional>

#include "reportdesigner/FR_About.h"
#include "reportdesigner/FR_AttrE.h"
#include "reportdesigner/FR_BTyp.h"
#include "reportdesigner/FR_BndEd.h"
#include "reportdesigner/FR_Combo.h"
#include "reportdesigner/FR_Dict.h"
#include "reportdesigner/FR_Dopt.h"
#include "reportdesigner/FR_DsOpt.h"
#include "reportdesigner/FR_Edit.h"
#include "reportdesigner/FR_Expr.h"
#include "reportdesigner/FR_Flds.h"
#include "reportdesigner/FR_Flds1.h"
#include "reportdesigner/FR_Funcs.h"
#include "reportdesigner/FR_GEdit.h"
#include "reportdesigner/FR_GrpEd.h"
#include "reportdesigner/FR_Hilit.h"
#include "reportdesigner/FR_IFlds.h"
#include "reportdesigner/FR_Insp.h"
#include "reportdesigner/FR_Newrp.h"
#include "reportdesigner/FR_Restr.h"
#include "reportdesigner/FR_Templ.h"
#include "reportdesigner/FR_VBnd.h"
#include "reportdesigner/FR_Var.h"
#include "reportdesigner/FR_Vared.h"
#include "reportdesigner/FR_pgopt.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

// The controls that show their text whatever they hold: group boxes, labels, buttons and boxes.
void NamesShown(TWinControl* W, std::vector<String>& Out) {
  for (Integer I = 0; I < W->ControlCount(); ++I) {
    TControl* C = W->Controls(I);
    // Only these three families count: an edit or a list may hold its own name as content.
    const bool Captioned = dynamic_cast<TCustomGroupBox*>(C) || dynamic_cast<TCustomLabel*>(C) ||
                           dynamic_cast<TButtonControl*>(C);
    // An unnamed control without a caption would compare equal as two empty strings, so empty
    // names are left out first.
    if (Captioned && !C->Name().empty() && C->GetText() == C->Name()) Out.push_back(C->Name());
    // The descent does not depend on Captioned: a group box is checked itself and then entered, a
    // plain panel is just entered.
    if (auto* Inner = dynamic_cast<TWinControl*>(C)) NamesShown(Inner, Out);
  }
}

using FrDlgKitTest = FrDesgnTest;

// A control the form description gives no caption shows none, not its component name.
TEST_F(FrDlgKitTest, NoDialogShowsAControlsNameAsItsCaption) {
  Open();
// Each entry pairs the class name as text with a function that builds the form, so a dialog is not
// constructed until the loop reaches it.
#define FR_DIALOG(T) {#T, [] { return static_cast<TForm*>(new T(nullptr)); }}
  const std::vector<std::pair<const char*, std::function<TForm*()>>> Dialogs = {
      FR_DIALOG(TfrAboutForm),        FR_DIALOG(TfrAttrEditorForm),  FR_DIALOG(TfrBandEditorForm),
      FR_DIALOG(TfrBandTypesForm),    FR_DIALOG(TfrDesOptionsForm),  FR_DIALOG(TfrDictForm),
      FR_DIALOG(TfrDocOptForm),       FR_DIALOG(TfrEditorForm),      FR_DIALOG(TfrExprForm),
      FR_DIALOG(TfrFieldsForm),       FR_DIALOG(TfrFuncArgForm),     FR_DIALOG(TfrFuncForm),
      FR_DIALOG(TfrGEditorForm),      FR_DIALOG(TfrGroupEditorForm), FR_DIALOG(TfrHilightForm),
      FR_DIALOG(TfrInsertFieldsForm), FR_DIALOG(TfrInspForm),        FR_DIALOG(TfrPgoptForm),
      FR_DIALOG(TfrRestrictionsForm), FR_DIALOG(TfrTemplForm),       FR_DIALOG(TfrTemplNewForm),
      FR_DIALOG(TfrVBandEditorForm),  FR_DIALOG(TfrVarForm),         FR_DIALOG(TfrVaredForm)};
#undef FR_DIALOG
  for (const auto& [Class, Make] : Dialogs) {
    // Built without an owner, the form is freed here at the end of each round, before the next
    // dialog is made.
    std::unique_ptr<TForm> F(Make());
    std::vector<String> Shown;
    NamesShown(F.get(), Shown);
    // The streamed part runs only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(Shown.empty()) << Class << ": " << Shown.front();
  }
  std::vector<String> Shown;
  NamesShown(D, Shown);
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

}  // namespace
