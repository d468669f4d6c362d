/*
 * Shows a row of buttons that drive the dataset behind a data source. A click goes from the button
 * through ButtonClick to BtnClick, which acts on the dataset between the BeforeAction and OnClick
 * events. In the other direction the data link reports changes to ActiveChanged, DataChanged and
 * EditingChanged, which enable or disable the buttons. FFocusedButton remembers which button has
 * the keyboard frame, and mouse, keys and painting share it. Layout waits until loading is over
 * and then follows each change of size.
 */
#include "oracle/OracleNavigator.h"

#include "oracle/OracleData.h"
#include "platform/Dialogs.h"
#include "platform/Resources.h"

namespace {

using Btn = TOracleNavigateBtn;

// Indexed by TOracleNavigateBtn, like DefaultHints below, so both tables must keep the order of
// that enumeration. The names complete the resource names, as in "ZIZODE_FIRST".
const char* const GlyphNames[] = {"FIRST", "PRIOR", "NEXT",     "LAST",       "INSERT", "DELETE",
                                  "EDIT",  "POST",  "CANCEL",   "ENTERQBE", "EXECUTEQBE", "REFRESH"};
const char* const DefaultHints[] = {"First record",  "Prior record", "Next record", "Last record",
                                    "Insert record", "Delete record", "Edit record", "Post edit",
                                    "Cancel edit",   "Enter Query",   "Execute Query", "Refresh data"};

constexpr Integer MinButtonWidth = 20;
constexpr Integer MinButtonHeight = 18;

const TOracleButtonSet AllButtons{Btn::nbFirst,  Btn::nbPrior,  Btn::nbNext,     Btn::nbLast,
                                  Btn::nbInsert, Btn::nbDelete, Btn::nbEdit,     Btn::nbPost,
                                  Btn::nbCancel, Btn::nbEnterQBE, Btn::nbExecuteQBE, Btn::nbRefresh};

}  // namespace

// ---------------------------------------------------------------------------
// Buttons

IMPLEMENT_CLASS(TOracleNavButton, p) {}

// The timer is made without an owner, so the button has to free it.
TOracleNavButton::~TOracleNavButton() { delete FRepeatTimer; }

void TOracleNavButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  if (FNavigator) FNavigator->ButtonMouseDown(this);
  if (FAutoRepeat && Button == mbLeft && Enabled()) {
    if (FRepeatTimer == nullptr) {
      FRepeatTimer = new TTimer(nullptr);
      FRepeatTimer->SetOnTimer(TNotifyEvent(this, &TOracleNavButton::TimerExpired));
    }
    // Switching the timer off and on starts a full 400 ms wait at each press, before the first
    // repeat.
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->SetInterval(400);
    FRepeatTimer->SetEnabled(true);
  }
}

void TOracleNavButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Stopped before the inherited handling, so that no repeat follows the release.
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
  TSpeedButton::MouseUp(Button, Shift, X, Y);
}

void TOracleNavButton::TimerExpired(TObject*) {
  // After the first wait, repeats come every 100 ms. They do nothing while the button is not shown
  // pressed or has lost the mouse.
  FRepeatTimer->SetInterval(100);
  if (State() == bsDown && MouseCapture()) {
    try {
      Click();
    } catch (...) {
      // Without this, a failing action would raise its error again at every tick.
      FRepeatTimer->SetEnabled(false);
      throw;
    }
  }
}

void TOracleNavButton::Paint() {
  TSpeedButton::Paint();
  if (FNavigator == nullptr || FNavigator->FFocusedButton != FIndex || !FNavigator->Focused()) return;
  TRect R = ClientRect();
  R.Left += 3;
  R.Top += 3;
  R.Right -= 3;
  R.Bottom -= 3;
  // The frame moves by one pixel along with the picture of a pressed button.
  if (State() == bsDown || State() == bsExclusive) {
    R.Left++;
    R.Top++;
    R.Right++;
    R.Bottom++;
  }
  Canvas()->DrawFocusRect(R);
}

IMPLEMENT_CLASS(TOracleNavDataLink, p) {}

void TOracleNavDataLink::ActiveChanged() {
  if (FNavigator) FNavigator->ActiveChanged();
}

void TOracleNavDataLink::DataSetChanged() {
  if (FNavigator) FNavigator->DataChanged();
}

void TOracleNavDataLink::EditingChanged() {
  if (FNavigator) FNavigator->EditingChanged();
}

// ---------------------------------------------------------------------------
// The navigator

IMPLEMENT_CLASS(TOracleNavigator, p) {
  using T = TOracleNavigator;
  p.Prop("DataSource", &T::DataSource, &T::SetDataSource);
  // The default must match the set that the constructor puts into FVisibleButtons.
  p.Prop("VisibleButtons", &T::VisibleButtons, &T::SetVisibleButtons).Default(AllButtons);
  p.Prop("Flat", &T::Flat, &T::SetFlat).Default(false);
  p.Prop("Hints", &T::Hints, &T::SetHints);
  p.Prop("ConfirmDelete", &T::ConfirmDelete).Default(true);
  p.Prop("TabOrder", &T::TabOrder, &T::SetTabOrder);
  p.Prop("BeforeAction", &T::BeforeAction);
  p.Prop("OnClick", &T::OnClick);
}

TOracleNavigator::TOracleNavigator(TComponent* Owner) : TCustomPanel(Owner) {
  FControlStyle >> csAcceptsControls >> csSetCaption;
  FControlStyle << csOpaque;
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  FDataLink = new TOracleNavDataLink(this);
  auto* Hints = new TStringList();
  // Editing the list in place also reaches the buttons, since each change runs ApplyHints.
  Hints->OnChange = TNotifyEvent(this, &TOracleNavigator::HintsChanged);
  FHints = Hints;
  FVisibleButtons = AllButtons;
  Integer X = 0;
  for (Integer I = 0; I < OracleNavButtonCount; I++) {
    // The buttons have no owner; the destructor deletes them through FButtons.
    auto* B = new TOracleNavButton(nullptr);
    B->FNavigator = this;
    B->FIndex = Btn(I);
    B->SetFlat(FFlat);
    B->SetVisible(true);
    B->SetBounds(X, 0, MinButtonWidth, MinButtonHeight);
    auto* Glyph = new TBitmap();
    Glyph->LoadFromResourceName(HInstance, String("ZIZODE_") + GlyphNames[I]);
    B->SetGlyph(Glyph);
    delete Glyph;
    B->SetNumGlyphs(2);
    // A group of its own with AllowAllUp makes this button a toggle: it stays down while the
    // dataset is in query mode, and a second click releases it.
    if (B->FIndex == Btn::nbEnterQBE) {
      B->SetGroupIndex(1);
      B->SetAllowAllUp(true);
    }
    B->SetEnabled(false);
    B->OnClick = TNotifyEvent(this, &TOracleNavigator::ButtonClick);
    B->SetParent(this);
    FButtons[std::size_t(I)] = B;
    X += MinButtonWidth;
  }
  ApplyHints();
  FButtons[std::size_t(Btn::nbPrior)]->FAutoRepeat = true;
  FButtons[std::size_t(Btn::nbNext)]->FAutoRepeat = true;
  // Comes last because it lays out the buttons, which must exist by then.
  SetBounds(0, 0, 289, 25);
}

TOracleNavigator::~TOracleNavigator() {
  // The field is cleared before the link is deleted, so that calls arriving while the link goes
  // away find null and return.
  auto* Link = FDataLink;
  FDataLink = nullptr;
  delete Link;
  for (TOracleNavButton*& B : FButtons) {
    delete B;
    B = nullptr;
  }
  delete FHints;
  FHints = nullptr;
}

String TOracleNavigator::DefaultHint(TOracleNavigateBtn Index) { return DefaultHints[std::size_t(Index)]; }

TOracleDataSet* TOracleNavigator::OracleDataSet() const {
  // Null for no dataset as well as for one of another class; callers then leave the query
  // functions out.
  return FDataLink ? dynamic_cast<TOracleDataSet*>(FDataLink->DataSet()) : nullptr;
}

void TOracleNavigator::SetDataSource(TDataSource* Value) {
  if (Value == FDataLink->DataSource()) return;
  if (TDataSource* Old = FDataLink->DataSource()) Old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  // While the form loads, the update is left to Loaded, when the other properties are in place.
  if (!ComponentState().Contains(csLoading)) ActiveChanged();
}

void TOracleNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

void TOracleNavigator::Loaded() {
  TCustomPanel::Loaded();
  // LayoutButtons did nothing during loading, so the first real layout happens here. The inherited
  // SetBounds is called because the buttons are already placed for this size.
  Integer W = Width(), H = Height();
  LayoutButtons(W, H);
  if (W != Width() || H != Height()) TCustomPanel::SetBounds(Left(), Top(), W, H);
  ApplyHints();
  ActiveChanged();
}

void TOracleNavigator::SetVisibleButtons(TOracleButtonSet Value) {
  FVisibleButtons = Value;
  for (Integer I = 0; I < OracleNavButtonCount; I++) FButtons[std::size_t(I)]->SetVisible(Value.Contains(Btn(I)));
  Integer W = Width(), H = Height();
  LayoutButtons(W, H);
  if (W != Width() || H != Height()) TCustomPanel::SetBounds(Left(), Top(), W, H);
  Invalidate();
}

void TOracleNavigator::SetFlat(bool Value) {
  FFlat = Value;
  for (TOracleNavButton* B : FButtons) B->SetFlat(Value);
}

void TOracleNavigator::HintsChanged(TObject*) { ApplyHints(); }

void TOracleNavigator::ApplyHints() {
  for (Integer I = 0; I < OracleNavButtonCount; I++) {
    // A missing or empty line falls back to the default: if Hints holds only "Start", the first
    // button shows that and the second "Prior record".
    String Hint = I < FHints->Count() ? FHints->Strings(I) : String();
    FButtons[std::size_t(I)]->SetHint(Hint.empty() ? DefaultHint(Btn(I)) : Hint);
  }
}

void TOracleNavigator::LayoutButtons(Integer& W, Integer& H) {
  // W and H come in as the wanted size and go out as the size that fits the buttons.
  if (ComponentState().Contains(csLoading) || FButtons[0] == nullptr) return;
  Integer Count = 0;
  for (Integer I = 0; I < OracleNavButtonCount; I++)
    if (FVisibleButtons.Contains(Btn(I))) Count++;
  // Avoids a division by zero when no button is visible.
  if (Count == 0) Count = 1;
  W = std::max(W, Count * MinButtonWidth);
  H = std::max(H, MinButtonHeight);
  FButtonWidth = W / Count;
  // A free panel shrinks to whole buttons: 289 pixels for 12 buttons gives 24 each and a width of
  // 288. An aligned panel keeps its width and has a remainder to share out.
  if (Align() == alNone) W = Count * FButtonWidth;
  // What does not divide goes one pixel at a time to buttons spread over the row.
  Integer Remainder = W - Count * FButtonWidth, Accumulator = Count / 2, X = 0;
  for (Integer I = 0; I < OracleNavButtonCount; I++) {
    TOracleNavButton* B = FButtons[std::size_t(I)];
    if (!FVisibleButtons.Contains(Btn(I))) {
      // Hidden buttons are parked just beyond the right edge.
      B->SetBounds(W + 1, 0, FButtonWidth, H);
      continue;
    }
    Integer Extra = 0;
    if (Remainder != 0) {
      // With W 245 and 12 buttons the width is 20, the remainder 5 and the accumulator starts at
      // 6. It drops below zero at indexes 1, 3, 6, 8 and 10, and those five buttons become 21
      // wide, which fills the row exactly.
      Accumulator -= Remainder;
      if (Accumulator < 0) {
        Accumulator += Count;
        Extra = 1;
      }
    }
    B->SetBounds(X, 0, FButtonWidth + Extra, H);
    X += FButtonWidth + Extra;
  }
}

void TOracleNavigator::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Without a window no WM_SIZE arrives, so the layout has to be done here; later Dispatch does
  // it.
  if (!HandleAllocated()) LayoutButtons(AWidth, AHeight);
  TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TOracleNavigator::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE: {
      TCustomPanel::Dispatch(M);
      Integer W = Width(), H = Height();
      LayoutButtons(W, H);
      // This can cause another WM_SIZE, but the size then already fits, so the nesting ends there.
      if (W != Width() || H != Height()) TCustomPanel::SetBounds(Left(), Top(), W, H);
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomPanel::Dispatch(M);
      // The focus frame is drawn only while the navigator has the focus, so it must appear or
      // vanish now.
      RepaintButton(FFocusedButton);
      return;
    case WM_GETDLGCODE:
      // Asks for the arrow keys, which a dialog would otherwise use to move between controls, so
      // that KeyDown receives them.
      M.Result = DLGC_WANTARROWS;
      return;
    case CM_ENABLEDCHANGED:
      TCustomPanel::Dispatch(M);
      // The button states depend on Enabled and have to be worked out again.
      if (!ComponentState().Contains(csLoading)) ActiveChanged();
      return;
    default: TCustomPanel::Dispatch(M);
  }
}

void TOracleNavigator::RepaintButton(TOracleNavigateBtn Index) { FButtons[std::size_t(Index)]->Invalidate(); }

void TOracleNavigator::KeyDown(Word& Key, TShiftState Shift) {
  Btn Old = FFocusedButton;
  Integer I = Integer(Old);
  switch (Key) {
    case VK_RIGHT:
      // Looks for the next visible button and skips hidden ones. If there is none, the frame stays
      // where it is; it does not wrap around. Disabled buttons can take the frame, but the space
      // key does not click them.
      while (I < OracleNavButtonCount - 1) {
        I++;
        if (FButtons[std::size_t(I)]->Visible()) {
          FFocusedButton = Btn(I);
          break;
        }
      }
      break;
    case VK_LEFT:
      while (I > 0) {
        I--;
        if (FButtons[std::size_t(I)]->Visible()) {
          FFocusedButton = Btn(I);
          break;
        }
      }
      break;
    case VK_SPACE:
      if (FButtons[std::size_t(FFocusedButton)]->Enabled()) FButtons[std::size_t(FFocusedButton)]->Click();
      break;
    default: TCustomPanel::KeyDown(Key, Shift); return;
  }
  if (Old != FFocusedButton) {
    RepaintButton(Old);
    RepaintButton(FFocusedButton);
  }
}

void TOracleNavigator::ButtonMouseDown(TOracleNavButton* Button) {
  Btn Old = FFocusedButton;
  FFocusedButton = Button->Index();
  // Taking the focus repaints the new button through WM_SETFOCUS. If the focus is already here,
  // the old and the new button must be repainted by hand.
  if (TabStop() && !Focused() && CanFocus()) {
    SetFocus();
  } else if (Focused()) {
    RepaintButton(Old);
    RepaintButton(FFocusedButton);
  }
}

void TOracleNavigator::ButtonClick(TObject* Sender) {
  if (auto* B = dynamic_cast<TOracleNavButton*>(Sender)) BtnClick(B->Index());
}

void TOracleNavigator::BtnClick(TOracleNavigateBtn Index) {
  // EditingChanged sets this flag while it changes the buttons, so a click caused by that does not
  // act on the dataset.
  if (FUpdatingButtons) return;
  bool Designing = ComponentState().Contains(csDesigning);
  TDataSource* Source = DataSource();
  if (Source && Source->State() != dsInactive) {
    // An error raised by this event leaves the method, so neither the action nor OnClick follows.
    if (!Designing && BeforeAction) BeforeAction(this, Index);
    TDataSet* DS = Source->DataSet();
    TOracleDataSet* ODS = OracleDataSet();
    switch (Index) {
      case Btn::nbFirst: DS->First(); break;
      case Btn::nbPrior: DS->Prior(); break;
      case Btn::nbNext: DS->Next(); break;
      case Btn::nbLast: DS->Last(); break;
      case Btn::nbInsert: DS->Insert(); break;
      case Btn::nbDelete:
        if (!ConfirmDelete || MessageDlg("Delete record?", mtConfirmation, mbOKCancel) != mrCancel) DS->Delete();
        break;
      case Btn::nbEdit: DS->Edit(); break;
      case Btn::nbPost: DS->Post(); break;
      case Btn::nbCancel: DS->Cancel(); break;
      case Btn::nbEnterQBE:
        if (ODS) {
          TOracleNavButton* B = FButtons[std::size_t(Btn::nbEnterQBE)];
          try {
            // The click has already toggled the button, so Down is the wanted mode. Afterwards,
            // and also on an error, Down is set from the dataset, so the button shows the mode
            // really in force.
            ODS->SetQBEMode(B->Down());
          } catch (...) {
            B->SetDown(ODS->QBEMode());
            throw;
          }
          B->SetDown(ODS->QBEMode());
        }
        break;
      case Btn::nbExecuteQBE:
        if (ODS) ODS->ExecuteQBE();
        break;
      case Btn::nbRefresh:
        // In query mode this button empties the query values instead of reading the records again.
        if (ODS && ODS->QBEMode())
          ODS->ClearQBEValues();
        else
          DS->Refresh();
        break;
    }
  }
  // Also runs when the source is missing or inactive, but not when the action raised an error.
  if (!Designing && OnClick) OnClick(this, Index);
}

void TOracleNavigator::DataChanged() {
  if (FDataLink == nullptr || FButtons[0] == nullptr) return;
  TOracleDataSet* ODS = OracleDataSet();
  bool Active = Enabled() && FDataLink->Active();
  bool Up = false, Down = false;
  // In query mode both flags stay false, so the four movement buttons are off.
  if (ODS == nullptr || !ODS->QBEMode()) {
    Up = Active && !FDataLink->DataSet()->Bof();
    Down = Active && !FDataLink->DataSet()->Eof();
  }
  FButtons[std::size_t(Btn::nbFirst)]->SetEnabled(Up);
  FButtons[std::size_t(Btn::nbPrior)]->SetEnabled(Up);
  FButtons[std::size_t(Btn::nbNext)]->SetEnabled(Down);
  FButtons[std::size_t(Btn::nbLast)]->SetEnabled(Down);
  TDataSet* DS = FDataLink->DataSet();
  // Active is tested first because DS may be null without it. Bof and Eof together mean an empty
  // dataset, which has nothing to delete.
  FButtons[std::size_t(Btn::nbDelete)]->SetEnabled(Active && DS->CanModify() && !(DS->Bof() && DS->Eof()));
  if (ODS == nullptr) {
    FButtons[std::size_t(Btn::nbEnterQBE)]->SetEnabled(false);
    FButtons[std::size_t(Btn::nbExecuteQBE)]->SetEnabled(false);
  } else {
    // Sets the two query buttons along with the editing ones, since both groups depend on the
    // query mode.
    EditingChanged();
  }
}

void TOracleNavigator::EditingChanged() {
  if (FDataLink == nullptr || FButtons[0] == nullptr) return;
  FUpdatingButtons = true;
  TOracleDataSet* ODS = OracleDataSet();
  bool Active = FDataLink->Active();
  auto Button = [this](Btn B) { return FButtons[std::size_t(B)]; };
  Button(Btn::nbEnterQBE)->SetEnabled(ODS && Active && ODS->CanEnterQBE(false));
  if (ODS == nullptr || !ODS->QBEMode()) {
    bool CanModify = Enabled() && Active && FDataLink->DataSet()->CanModify();
    bool Editing = FDataLink->Editing();
    // Outside query mode, Edit is offered only while not editing, and Post and Cancel only while
    // editing; all of them need a dataset that can be modified.
    Button(Btn::nbInsert)->SetEnabled(CanModify);
    Button(Btn::nbEdit)->SetEnabled(CanModify && !Editing);
    Button(Btn::nbPost)->SetEnabled(CanModify && Editing);
    Button(Btn::nbCancel)->SetEnabled(CanModify && Editing);
    Button(Btn::nbRefresh)->SetEnabled(true);
    Button(Btn::nbEnterQBE)->SetDown(false);
  } else {
    for (Btn B : {Btn::nbInsert, Btn::nbEdit, Btn::nbPost, Btn::nbCancel}) Button(B)->SetEnabled(false);
    Button(Btn::nbRefresh)->SetEnabled(true);
    Button(Btn::nbEnterQBE)->SetDown(true);
  }
  // Reads the Down state set just above, so it has to stay after both branches.
  Button(Btn::nbExecuteQBE)->SetEnabled(Button(Btn::nbEnterQBE)->Down() && Active);
  FUpdatingButtons = false;
}

void TOracleNavigator::ActiveChanged() {
  if (FDataLink == nullptr || FButtons[0] == nullptr) return;
  if (!(Enabled() && FDataLink->Active())) {
    for (TOracleNavButton* B : FButtons) B->SetEnabled(false);
    return;
  }
  DataChanged();
  // DataChanged reaches EditingChanged only for an Oracle dataset; this call sets Insert, Edit,
  // Post, Cancel and Refresh for other datasets too.
  EditingChanged();
}

void RegisterOracleNavigatorClasses() { RegisterClasses({TOracleNavigator::StaticClass()}); }
