// The dataset navigator: a row of speed buttons that moves through and edits
// the dataset of a data source, with two buttons that drive an Oracle
// dataset's query by example.
#pragma once

#include "platform/Buttons.h"
#include "platform/DB.h"
#include "platform/ExtCtrls.h"

#include <array>

class TOracleDataSet;
class TOracleNavigator;

// Scoped: the platform's navigator names its buttons alike.
enum class TOracleNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbEnterQBE,
  nbExecuteQBE,
  nbRefresh
};
VELTRANE_ENUM_NAMES(TOracleNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost,
                    nbCancel, nbEnterQBE, nbExecuteQBE, nbRefresh);
using TOracleButtonSet = TSet<TOracleNavigateBtn>;
using EOracleNavClick = TMethodEvent<void(TObject* Sender, TOracleNavigateBtn Button)>;

constexpr Integer OracleNavButtonCount = 12;

class TOracleNavButton : public TSpeedButton {
  DECLARE_CLASS(TOracleNavButton, TSpeedButton)
  explicit TOracleNavButton(TComponent* Owner) : TSpeedButton(Owner) {}
  ~TOracleNavButton() override;
  TOracleNavigateBtn Index() const { return FIndex; }
  // Held down, the button clicks again: after 400 ms, then every 100 ms.
  bool AutoRepeat() const { return FAutoRepeat; }

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Paint() override;

private:
  friend class TOracleNavigator;
  void TimerExpired(TObject* Sender);
  TOracleNavigator* FNavigator = nullptr;
  TOracleNavigateBtn FIndex = TOracleNavigateBtn::nbFirst;
  bool FAutoRepeat = false;
  TTimer* FRepeatTimer = nullptr;
};

class TOracleNavDataLink : public TDataLink {
  DECLARE_CLASS(TOracleNavDataLink, TDataLink)
  explicit TOracleNavDataLink(TOracleNavigator* Navigator = nullptr) : FNavigator(Navigator) {}
  ~TOracleNavDataLink() override { FNavigator = nullptr; }

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void EditingChanged() override;

private:
  TOracleNavigator* FNavigator;
};

class TOracleNavigator : public TCustomPanel {
  DECLARE_CLASS(TOracleNavigator, TCustomPanel)
  explicit TOracleNavigator(TComponent* Owner);
  ~TOracleNavigator() override;
  void Dispatch(TMessage& Message) override;

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  TOracleButtonSet VisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TOracleButtonSet Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // Line i overrides button i's hint when not empty.
  TStrings* Hints() const { return FHints; }
  void SetHints(TStrings* Value) { FHints->Assign(Value); }
  bool ConfirmDelete = true;
  EOracleNavClick BeforeAction;
  EOracleNavClick OnClick;

  TOracleNavButton* Buttons(TOracleNavigateBtn Index) const { return FButtons[std::size_t(Index)]; }
  TOracleNavigateBtn FocusedButton() const { return FFocusedButton; }
  // A button's action: BeforeAction, the action on the dataset, OnClick.
  void BtnClick(TOracleNavigateBtn Index);
  static String DefaultHint(TOracleNavigateBtn Index);

  void SetBounds(Integer Left, Integer Top, Integer Width, Integer Height) override;
  // The buttons belong to the navigator, never to the form description.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {}

protected:
  friend class TOracleNavDataLink;
  friend class TOracleNavButton;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void ActiveChanged();
  void DataChanged();
  void EditingChanged();

private:
  TOracleDataSet* OracleDataSet() const;
  void ButtonClick(TObject* Sender);
  void ButtonMouseDown(TOracleNavButton* Button);
  void HintsChanged(TObject* Sender);
  void ApplyHints();
  // Places the buttons for a navigator of Width x Height, which it may
  // change (at least 20 x 18 a button; unaligned, a whole number of buttons).
  void LayoutButtons(Integer& Width, Integer& Height);
  void RepaintButton(TOracleNavigateBtn Index);

  TOracleNavDataLink* FDataLink;
  std::array<TOracleNavButton*, OracleNavButtonCount> FButtons{};
  TStrings* FHints;
  TOracleButtonSet FVisibleButtons;
  bool FFlat = false;
  Integer FButtonWidth = 0;
  TOracleNavigateBtn FFocusedButton = TOracleNavigateBtn::nbFirst;
  bool FUpdatingButtons = false;
};

void RegisterOracleNavigatorClasses();
