/*
 * Keeps a small tool window of datasets and their fields, from which fields can be dragged into
 * the designer's work area. The lists are filled when it shows, through the helpers shared with
 * the field dialog. Starting a drag or hiding the window runs TakeChoice, which stores the choice
 * in DBField, and the drag hooks set in the constructor hand that text to the work area. Place,
 * size and splitter position are saved on hiding and read back in the constructor. A double click
 * on the caption rolls the window up or down.
 */
#include "reportdesigner/FR_Flds1.h"

#include <algorithm>

#include "platform/Registry.h"
#include "report/FR_Dock.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_DlgKit.h"
#include "reportdesigner/FR_Flds.h"

// Kept apart from the field dialog's own memory, so the two windows don't change each other's
// starting dataset.
String frInsFieldsLastDataSet;

namespace {
enum : Integer { frInsFieldsCaption = 53450 };
const String FieldsFormKey = "Form\\";
}  // namespace

IMPLEMENT_CLASS(TfrInsFieldsForm, p) {}

TfrInsFieldsForm::TfrInsFieldsForm(TComponent* owner) : TForm(owner) {
  SetName("frInsFieldsForm");
  SetBorderStyle(bsSizeToolWin);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize, biHelp});
  SetKeyPreview(true);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetBounds(199, 110, 184, 233);
  // The menu item shares the text; a caption shows no accelerator.
  SetCaption(StripHotkey(frLoadStr(frInsFieldsCaption)));
  DatasetsLB = new TListBox(this);
  DatasetsLB->SetName("DatasetsLB");
  DatasetsLB->SetParent(this);
  DatasetsLB->SetBounds(0, 0, ClientWidth(), 97);
  DatasetsLB->SetAlign(alTop);
  DatasetsLB->OnClick = TNotifyEvent(this, &TfrInsFieldsForm::DatasetsLBClick);
  Splitter = new TPanel(this);
  Splitter->SetName("Splitter");
  Splitter->SetParent(this);
  Splitter->SetBevelOuter(bvNone);
  Splitter->SetCaption("");
  // Top-aligned controls stack by position, so starting at 97, the list's height, puts the
  // splitter directly below the list.
  Splitter->SetBounds(0, 97, ClientWidth(), 2);
  Splitter->SetAlign(alTop);
  Splitter->SetCursor(crVSplit);
  Splitter->OnMouseDown = TMouseEvent(this, &TfrInsFieldsForm::SplitterMouseDown);
  Splitter->OnMouseMove = TMouseMoveEvent(this, &TfrInsFieldsForm::SplitterMouseMove);
  Splitter->OnMouseUp = TMouseEvent(this, &TfrInsFieldsForm::SplitterMouseUp);
  FieldsLB = new TListBox(this);
  FieldsLB->SetName("FieldsLB");
  FieldsLB->SetParent(this);
  FieldsLB->SetAlign(alClient);
  // Automatic mode starts a drag from the mouse alone, with FieldsLBStartDrag called first to fix
  // the choice.
  FieldsLB->SetDragMode(dmAutomatic);
  FieldsLB->OnDblClick = TNotifyEvent(this, &TfrInsFieldsForm::FieldsLBDblClick);
  FieldsLB->OnStartDrag = TStartDragEvent(this, &TfrInsFieldsForm::FieldsLBStartDrag);
  for (TListBox* L : {DatasetsLB, FieldsLB}) {
    L->SetStyle(lbOwnerDrawFixed);
    L->SetItemHeight(16);
    L->OnDrawItem = TDrawItemEvent(this, &TfrInsFieldsForm::ListDrawItem);
  }
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetVisible(false);
  Panel1->SetBounds(0, 0, 80, 20);
  // Pairs each image with its picture kind by position, so both arrays must keep the same order.
  TImage** Images[] = {&Image1, &Image2, &Image3, &Image4};
  const TfrListPicture Kinds[] = {lpDataset, lpField, lpCategory, lpVariable};
  for (Integer I = 0; I < 4; ++I) {
    auto* Img = new TImage(this);
    Img->SetName("Image" + IntToStr(I + 1));
    Img->SetParent(Panel1);
    Img->SetBounds(I * 20, 0, 16, 16);
    Img->Picture()->Bitmap()->Assign(frListPicture(Kinds[I]));
    *Images[I] = Img;
  }

  // Must come before the height is tested below, since it may bring back a window that was stored
  // rolled up.
  ReadFormSettings(this);
  {
    TRegIniFile Ini(frDesignerRegRoot);
    const Integer Pos = Ini.ReadInteger(FieldsFormKey + ClassName(), "SplitterPos", 120);
    // The stored number is limited to a usable range, so a damaged entry can't give the list a
    // negative or huge height.
    DatasetsLB->SetHeight(std::clamp(Pos, 0, frMaxWindowSize));
  }
  // A height under 30 is that of a rolled-up window and no good for unrolling, so 300 is used
  // instead: a stored 24 gives 300, a stored 233 stays 233.
  FRestoreHeight = Height() < 30 ? 300 : Height();
  if (RolledUp()) DatasetsLB->Hide();
  // The list the work area takes drops from, and the field it offers.
  frFieldsDragSource = FieldsLB;
  // The function holds this window's pointer, so it must not outlive the window; the destructor
  // clears it.
  frFieldsDragText = [this] { return DBField; };
  OnShow = TNotifyEvent(this, &TfrInsFieldsForm::FormShow);
  OnHide = TNotifyEvent(this, &TfrInsFieldsForm::FormHide);
  OnClose = TCloseEvent(this, &TfrInsFieldsForm::FormClose);
}

TfrInsFieldsForm::~TfrInsFieldsForm() {
  // A newer window may have put its own list and function here, and those must be left alone.
  if (frFieldsDragSource == FieldsLB) {
    frFieldsDragSource = nullptr;
    frFieldsDragText = nullptr;
  }
}

void TfrInsFieldsForm::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  // Owned by the designer window, so it stays above it.
  if (auto* Owning = dynamic_cast<TWinControl*>(Owner())) p.WndParent = Owning->Handle();
}

// The double click is handled here and not passed on, which keeps the system from maximizing the
// window.
void TfrInsFieldsForm::Dispatch(TMessage& m) {
  if (m.Msg == WM_NCLBUTTONDBLCLK && m.WParam == HTCAPTION) {
    ToggleRollUp();
    return;
  }
  TForm::Dispatch(m);
}

void TfrInsFieldsForm::ToggleRollUp() {
  if (Height() < 31) {
    SetHeight(FRestoreHeight);
    DatasetsLB->Show();
    // Shown again above the splitter, not under it.
    Splitter->SetTop(DatasetsLB->Top() + DatasetsLB->Height());
  } else {
    // The height has to be saved before the client area shrinks to 0, or unrolling would bring
    // back only the caption.
    FRestoreHeight = Height();
    SetClientHeight(0);
    DatasetsLB->Hide();
  }
  if (OnHeightChanged) OnHeightChanged(this);
}

void TfrInsFieldsForm::FillDatasets() {
  frFillDataLists(DatasetsLB, FieldsLB, false, frInsFieldsLastDataSet);
}

void TfrInsFieldsForm::FormShow(TObject*) { FillDatasets(); }

void TfrInsFieldsForm::DatasetsLBClick(TObject*) { frFillFieldList(DatasetsLB, FieldsLB); }

// With no field selected DBField becomes empty, while the remembered dataset changes only if one
// is selected.
void TfrInsFieldsForm::TakeChoice() {
  const Integer D = DatasetsLB->ItemIndex();
  if (D >= 0) frInsFieldsLastDataSet = DatasetsLB->Items()->Strings(D);
  DBField = frChosenField(DatasetsLB, FieldsLB);
}

void TfrInsFieldsForm::FieldsLBStartDrag(TObject*, TDragObject*&) { TakeChoice(); }

void TfrInsFieldsForm::FieldsLBDblClick(TObject*) { SetModalResult(mrOk); }

void TfrInsFieldsForm::FormHide(TObject*) {
  // Declared first so that it stays alive over both registry writes below.
  TRegistryBatch Batch;
  WriteFormSettings(this);
  // Section and name must match those read in the constructor.
  TRegIniFile(frDesignerRegRoot).WriteInteger(FieldsFormKey + ClassName(), "SplitterPos", DatasetsLB->Height());
  TakeChoice();
  // Gives the keyboard back to the designer, except while the designer is itself being destroyed.
  if (Designer && Designer->CanFocus() && !Designer->ComponentState().Contains(csDestroying)) Designer->SetFocus();
}

void TfrInsFieldsForm::FormClose(TObject*, TCloseAction& Action) {
  // Hidden first, so its place is stored before it goes.
  Hide();
  // The window deletes itself after closing, so pointers to it are no longer valid then.
  Action = caFree;
}

void TfrInsFieldsForm::SplitterMouseDown(TObject*, TMouseButton, TShiftState, int, int Y) {
  FSplitterDown = true;
  FSplitterY = Y;
}

// The splitter moves along with the list, so FSplitterY stays the grab point for the whole drag.
// With a client height of 200 and a splitter of 2, a list of 97 dragged down by 10 becomes 107,
// and it can't pass 198.
void TfrInsFieldsForm::SplitterMouseMove(TObject*, TShiftState, int, int Y) {
  if (!FSplitterDown) return;
  // The upper list stays within the window.
  const Integer Height = std::clamp(DatasetsLB->Height() + Y - FSplitterY, 0,
                                    std::max(0, ClientHeight() - Splitter->Height()));
  const Integer Moved = Height - DatasetsLB->Height();
  DatasetsLB->SetHeight(Height);
  // Moves the splitter by the change really made, so it stops with the list at either limit.
  Splitter->SetTop(Splitter->Top() + Moved);
}

void TfrInsFieldsForm::SplitterMouseUp(TObject*, TMouseButton, TShiftState, int, int) { FSplitterDown = false; }

// One handler serves both lists; comparing Control with DatasetsLB tells which set of pictures
// applies.
void TfrInsFieldsForm::ListDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState) {
  frDrawDataListItem(static_cast<TListBox*>(Control), Control == DatasetsLB, Index, Rect);
}
