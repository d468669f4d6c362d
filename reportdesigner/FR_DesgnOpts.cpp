// The designer's settings in the registry, the toolbar menu, the stacking of its tool windows and help.
#include <memory>

#include "platform/Registry.h"
#include "platform/ShellApi.h"
#include "report/FR_Dock.h"
#include "report/FR_Utils.h"
#include "report/FR_View.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_DsOpt.h"
#include "reportdesigner/FR_Flds1.h"

#include <algorithm>
#include <cstdlib>

String frDesignerRegRoot = "Software\\Corvane";

namespace {
const String FormKey = "Form\\";

// The grid sizes the options offer; a stored size is read as the nearest of them.
Integer OfferedGridSize(Integer Stored) {
  Integer Best = 4;
  for (Integer G : {4, 8, 18})
    if (std::abs(Int64(Stored) - G) < std::abs(Int64(Stored) - Best)) Best = G;
  return Best;
}

// The window is laid out once when F is done, not each time a toolbar shows or hides and its dock grows or
// shrinks.
template <class Step>
void LaidOutOnce(TWinControl* Window, Step F) {
  Window->DisableAlign();
  try {
    F();
  } catch (...) {
    Window->EnableAlign();
    throw;
  }
  Window->EnableAlign();
}
}  // namespace

void TfrDesignerForm::ReadDesignerOptions() {
  TRegIniFile Ini(frDesignerRegRoot);
  const String S = FormKey + ClassName();
  SetGridSize(OfferedGridSize(Ini.ReadInteger(S, "GridSize", 4)));
  SetGridAlign(Ini.ReadBool(S, "GridAlign", true));
  SetShowGrid(Ini.ReadBool(S, "GridShow", true));
  const Integer StoredUnits = Ini.ReadInteger(S, "Units", 0);
  SetUnits(StoredUnits >= 0 && StoredUnits <= 2 ? StoredUnits : 0);
  SetGrayButtons(Ini.ReadBool(S, "GrayButtons", false));
  EditAfterInsert = Ini.ReadBool(S, "EditAfterInsert", true);
  // Both were kept in one byte.
  ShapeMode = Byte(Ini.ReadInteger(S, "Selection", 1));
  PagePosition = Byte(Ini.ReadInteger(S, "PagePosition", 1));

  FToolsPlaced = ReadFormSettings(Insp);
  const String I = FormKey + Insp->ClassName();
  Insp->SetSplitPos(Ini.ReadInteger(I, "SplitPos", 75));
  Insp->SetVisible(Ini.ReadBool(I, "isVisible", true));
  // A designer opened from the preview does without it.
  if (FullMode() && Ini.ReadBool(FormKey + TfrInsFieldsForm::StaticClass()->ClassName(), "isVisible", true))
    ShowFieldsWindow(true);

  LaidOutOnce(this, [this] {
    for (TfrToolBar* B : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6}) ReadToolBarSettings(B);
    Panel6->SetBounds(Panel6->Left(), Panel6->Top(), std::max(Panel6->Width(), 26), std::max(Panel6->Height(), 26));
    // Without registered tools the bar would show its grip alone.
    bool HasTools = false;
    for (Integer C = 0; C < Panel6->ControlCount(); ++C)
      HasTools = HasTools || dynamic_cast<TfrDragBox*>(Panel6->Controls(C)) == nullptr;
    if (!HasTools) Panel6->SetIsVisible(false);
    for (TfrDock* K : {frDock1, frDock2, frDock3, frDock4}) K->AdjustBounds();
  });
  ReadFormSettings(this);
}

void TfrDesignerForm::WriteDesignerOptions() {
  TRegistryBatch Batch;  // the designer's and the inspector's settings in one write
  TRegIniFile Ini(frDesignerRegRoot);
  const String S = FormKey + ClassName();
  Ini.WriteBool(S, "GridShow", ShowGrid);
  Ini.WriteBool(S, "GridAlign", GridAlign);
  Ini.WriteInteger(S, "GridSize", GridSize);
  Ini.WriteInteger(S, "Units", Units);
  Ini.WriteBool(S, "GrayButtons", GrayButtons);
  Ini.WriteBool(S, "EditAfterInsert", EditAfterInsert);
  Ini.WriteInteger(S, "Selection", Byte(ShapeMode));
  Ini.WriteInteger(S, "PagePosition", Byte(PagePosition));

  const String I = FormKey + Insp->ClassName();
  Ini.WriteBool(I, "isVisible", Insp->Visible());
  Ini.WriteInteger(I, "SplitPos", Insp->SplitPos);
  // A designer opened from the preview never opens it at the start, so it leaves the choice as it was.
  if (FullMode())
    Ini.WriteBool(FormKey + TfrInsFieldsForm::StaticClass()->ClassName(), "isVisible",
                  FieldsWindow && FieldsWindow->Visible());

  // A designer opened from the preview has no tools: its empty Tools bar is not kept. All are
  // stored before any hides: a bar hidden closes its row, which would move the bars below it.
  LaidOutOnce(this, [this] {
    for (TfrToolBar* B : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6})
      if (B != Panel6 || FullMode()) WriteToolBarSettings(B);
    for (TfrToolBar* B : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6}) B->SetIsVisible(false);
  });
  WriteFormSettings(Insp);
  WriteFormSettings(this);
}

void TfrDesignerForm::ShowFieldsWindow(bool Show) {
  if (!Show) {
    if (!FieldsWindow) return;
    // Hidden first: hiding stores its place.
    FieldsWindow->Hide();
    delete FieldsWindow;
    return;
  }
  if (auto* F = dynamic_cast<TfrInsFieldsForm*>(FieldsWindow)) {
    F->FillDatasets();
    F->Show();
  } else {
    F = new TfrInsFieldsForm(this);
    F->Designer = this;
    F->OnHeightChanged = TNotifyEvent(this, &TfrDesignerForm::StackToolWindows);
    FieldsWindow = F;
    F->Show();
  }
  if (CanFocus()) SetFocus();
}

void TfrDesignerForm::Notification(TComponent* Component, TOperation Operation) {
  TfrReportDesigner::Notification(Component, Operation);
  if (Operation == opRemove && Component == FieldsWindow) FieldsWindow = nullptr;
}

void TfrDesignerForm::StackToolWindows(TObject*) {
  TForm* F = FieldsWindow;
  if (!F || !Insp || !F->Visible() || !Insp->Visible()) return;
  auto Within = [F](Integer X) { return X >= F->Left() && X <= F->Left() + F->Width(); };
  if (!Within(Insp->Left()) && !Within(Insp->Left() + Insp->Width())) return;
  // A column as high as the work area, from just above its client area.
  const Integer Top = ScrollBox1->ClientToScreen(TPoint{0, 0}).Y - 1;
  const Integer Height = ScrollBox1->Height() - 2;
  const Integer Rest = std::max(0, Height - F->Height());
  Integer InspTop;
  if (F->Top() <= Insp->Top()) {
    F->SetTop(Top);
    InspTop = Top + F->Height();
  } else {
    F->SetTop(Top + Rest);
    InspTop = Top;
  }
  Insp->SetBounds(Insp->Left(), InspTop, Insp->Width(), Insp->RolledUp() ? 0 : Rest);
}

namespace {
// Tags 0..6 of the toolbar menu; tag 5 is the inspector, tag 7 the fields window.
TfrToolBar* ToolBarOfTag(const TfrDesignerForm* D, NativeInt Tag) {
  TfrToolBar* const Bars[] = {D->Panel1, D->Panel2, D->Panel3, D->Panel4, D->Panel5, nullptr, D->Panel6};
  return Tag >= 0 && Tag < 7 ? Bars[Tag] : nullptr;
}
}  // namespace

void TfrDesignerForm::N37Click(TObject*) {
  for (TMenuItem* I : {Pan1, Pan2, Pan3, Pan4, Pan5, Pan6, Pan7, Pan8}) {
    const NativeInt Tag = I->Tag();
    TfrToolBar* B = ToolBarOfTag(this, Tag);
    I->SetChecked(Tag == 7 ? FieldsWindow != nullptr : Tag == 5 ? Insp->Visible() : B && B->IsVisible());
  }
}

void TfrDesignerForm::Pan2Click(TObject* Sender) {
  auto* Item = static_cast<TMenuItem*>(Sender);
  const bool Show = !Item->Checked();
  Item->SetChecked(Show);
  if (Item->Tag() == 7) ShowFieldsWindow(Show);
  else if (Item->Tag() == 5) Insp->SetVisible(Show);
  else if (TfrToolBar* B = ToolBarOfTag(this, Item->Tag())) {
    // A docked bar comes back in a row of its own, where nothing else can cover it.
    if (Show && !B->IsFloat() && B->Dock()) B->AddToDock(B->Dock());
    B->SetIsVisible(Show);
  }
}

void TfrDesignerForm::N22Click(TObject*) { Application->HelpCommand(HELP_FINDER, 0); }

void TfrDesignerForm::HelpBtnClick(TObject*) {
  FHelpMode = true;
  HelpBtn->SetDown(true);
  Screen->SetCursor(crHelp);
  SetCapture(Handle());
}

void TfrDesignerForm::FormMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  if (!FHelpMode) return;
  FHelpMode = false;
  HelpBtn->SetDown(false);
  Screen->SetCursor(crDefault);
  ReleaseCapture();
  TControl* C = frControlAtPos(this, TPoint{X, Y});
  if (!C || C == HelpBtn) return;
  // The object tools' topics follow the select tool's (tag -1, topic 429); add-ins share one.
  if (C->Parent() == Panel4) frShowContextHelp(this, Integer(std::min<NativeInt>(C->Tag(), 5)) + 430);
  else frShowContextHelp(this, Integer(C->Tag()) + 400);
}

void TfrDesignerForm::N14Click(TObject*) {
  std::unique_ptr<TfrDesOptionsForm> F(new TfrDesOptionsForm(nullptr));
  F->CB1->SetChecked(ShowGrid);
  F->CB2->SetChecked(GridAlign);
  // Values the dialog does not offer leave its own choice.
  if (GridSize == 4) F->RB1->SetChecked(true);
  else if (GridSize == 8) F->RB2->SetChecked(true);
  else if (GridSize == 18) F->RB3->SetChecked(true);
  F->CB6->SetChecked(ShapeMode == 1);
  if (Units >= 0 && Units <= 2) (Units == 0 ? F->RB6 : Units == 1 ? F->RB7 : F->RB8)->SetChecked(true);
  F->CB3->SetChecked(!GrayButtons);
  F->CB4->SetChecked(EditAfterInsert);
  F->CB5->SetChecked(frShowBandTitles);
  if (PagePosition == 5) F->RB9->SetChecked(true);
  else if (PagePosition == 3) F->RB10->SetChecked(true);
  else if (PagePosition == 4) F->RB11->SetChecked(true);
  if (F->ShowModal() != mrOk) return;
  SetShowGrid(F->CB1->Checked());
  SetGridAlign(F->CB2->Checked());
  SetGridSize(F->RB1->Checked() ? 4 : F->RB2->Checked() ? 8 : 18);
  ShapeMode = F->CB6->Checked() ? 1 : 0;
  SetUnits(F->RB6->Checked() ? 0 : F->RB7->Checked() ? 1 : 2);
  SetGrayButtons(!F->CB3->Checked());
  EditAfterInsert = F->CB4->Checked();
  frShowBandTitles = F->CB5->Checked();
  PagePosition = F->RB9->Checked() ? 5 : F->RB10->Checked() ? 3 : 4;
  SetCurPage(FCurPage);
}
