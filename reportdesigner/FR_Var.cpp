/*
 * Lets the user pick a dictionary variable or a system variable by category. FormShow fills the
 * categories, CategoryLBClick fills VarLB for the selected one, and FormClose turns the selected
 * row into SelectedValue. The system entry is recognised by being the last row, so nothing may be
 * added after it.
 */
#include "reportdesigner/FR_Var.h"

#include "report/FR_Class.h"
#include "reportdesigner/FR_DlgKit.h"

// Written when the dialog closes with OK and read at the next show; as a global it outlives the
// form.
String frLastCategory;

namespace {
enum : Integer { frVarCaption = 54111, frCategoriesLabel = 54131, frVariablesLabel = 54111, frSysVarsText = 55075 };
// Names, SystemTexts and the rows of VarLB share one index. A new system variable needs an entry
// at the same place in both arrays and a higher frSystemVariableCount.
const char* const SystemNames[frSystemVariableCount] = {"PAGE#",   "DATE",        "TIME",     "LINE#",
                                                        "LINETHROUGH#", "COLUMN#", "CURRENT#", "TOTALPAGES"};
// 55111 is left out of the list.
const Integer SystemTexts[frSystemVariableCount] = {55110, 55112, 55113, 55114, 55115, 55116, 55117, 55118};
}  // namespace

// Index is not checked here or in frSystemVariableText: it must lie between 0 and 7.
String frSystemVariableName(Integer Index) { return SystemNames[Index]; }
String frSystemVariableText(Integer Index) { return frLoadStr(SystemTexts[Index]); }
String frSystemVariablesText() { return frLoadStr(frSysVarsText); }

Integer frSystemVariableIndex(const String& Name) {
  for (Integer I = 0; I < frSystemVariableCount; ++I)
    if (SameText(Name, SystemNames[I])) return I;
  return -1;
}

IMPLEMENT_CLASS(TfrVarForm, p) {}

TfrVarForm::TfrVarForm(TComponent* owner) : TForm(owner) {
  SetName("frVarForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(384);
  SetClientHeight(268);
  SetCaption(frLoadStr(frVarCaption));
  Label1 = frAddCaptioned<TLabel>(this, this, "Label1", frCategoriesLabel, 8, 6, 180, 14);
  CategoryLB = frAddControl<TListBox>(this, this, "CategoryLB", 8, 22, 180, 206);
  CategoryLB->SetStyle(lbOwnerDrawFixed);
  CategoryLB->SetItemHeight(16);
  CategoryLB->OnDrawItem = TDrawItemEvent(this, &TfrVarForm::CategoryLBDrawItem);
  CategoryLB->OnClick = TNotifyEvent(this, &TfrVarForm::CategoryLBClick);
  Label2 = frAddCaptioned<TLabel>(this, this, "Label2", frVariablesLabel, 196, 6, 180, 14);
  VarLB = frAddControl<TListBox>(this, this, "VarLB", 196, 22, 180, 206);
  VarLB->OnDblClick = TNotifyEvent(this, &TfrVarForm::VarLBDblClick);
  frAddOkCancel(this, this, 220, 236, Button1, Button2);
  OnShow = TNotifyEvent(this, &TfrVarForm::FormShow);
  OnClose = TCloseEvent(this, &TfrVarForm::FormClose);
}

void TfrVarForm::FormShow(TObject*) {
  // Cleared first, so that Cancel leaves an empty value instead of the previous choice.
  SelectedValue.clear();
  CategoryLB->Items()->Clear();
  if (CurReport) CurReport->Dictionary->GetCategoryList(CategoryLB->Items());
  CategoryLB->Items()->Add(frSystemVariablesText());
  // IndexOf gives -1 when the remembered category is not in this report's list; max turns that
  // into row 0.
  CategoryLB->SetItemIndex(std::max(0, CategoryLB->Items()->IndexOf(frLastCategory)));
  CategoryLBClick(CategoryLB);
}

// Compares positions, not texts. In an empty list -1 would equal 0 - 1, which is why
// CategoryLBClick tests for a negative index first.
bool TfrVarForm::IsSystem() const { return CategoryLB->ItemIndex() == CategoryLB->Items()->Count() - 1; }

void TfrVarForm::CategoryLBClick(TObject*) {
  VarLB->Items()->Clear();
  if (CategoryLB->ItemIndex() < 0) return;
  if (IsSystem())
    for (Integer I = 0; I < frSystemVariableCount; ++I) VarLB->Items()->Add(frSystemVariableText(I));
  else if (CurReport)
    CurReport->Dictionary->GetVariablesList(CategoryLB->Items()->Strings(CategoryLB->ItemIndex()), VarLB->Items());
  // An empty category leaves no row selected, and FormClose then leaves SelectedValue empty.
  if (VarLB->Items()->Count()) VarLB->SetItemIndex(0);
}

void TfrVarForm::FormClose(TObject*, TCloseAction&) {
  if (ModalResult() != mrOk) return;
  if (CategoryLB->ItemIndex() >= 0) frLastCategory = CategoryLB->Items()->Strings(CategoryLB->ItemIndex());
  Integer I = VarLB->ItemIndex();
  if (I < 0) return;
  // System rows show a description, so the row number is mapped to the internal name: row 0 gives
  // "PAGE#".
  SelectedValue = IsSystem() ? frSystemVariableName(I) : VarLB->Items()->Strings(I);
}

void TfrVarForm::VarLBDblClick(TObject*) {
  if (VarLB->ItemIndex() >= 0) SetModalResult(mrOk);
}

void TfrVarForm::CategoryLBDrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState) {
  const bool System = Index == CategoryLB->Items()->Count() - 1;
  frDrawListItem(CategoryLB->Canvas(), Rect, frListPicture(System ? lpSystem : lpCategory),
                 CategoryLB->Items()->Strings(Index));
}
