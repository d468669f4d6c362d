// The side bar: a group bar whose pages (groups) are announced by caption
// buttons stacked above and below the one page shown, and the auto-repeat
// scroll button that side-bar lists use.
#pragma once

#include <vector>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "toolkit/dcOutCommon.h"

// ---------------------------------------------------------------------------
// Scroll buttons: run OnSelect on the press and then every Frequency ms while
// held down with the pointer over them.

VELTRANE_ENUM(TDCScrollButtonStyle, dcsbs_ScrollDown, dcsbs_ScrollLeft, dcsbs_ScrollRight, dcsbs_ScrollUp,
              dcsbs_CaptionClose, dcsbs_CaptionHelp, dcsbs_CaptionMAX, dcsbs_CaptionMIN, dcsbs_CaptionRestore);

class TCustomDCScrollButton : public TCustomControl {
  DECLARE_CLASS(TCustomDCScrollButton, TCustomControl)
  explicit TCustomDCScrollButton(TComponent* owner);
  ~TCustomDCScrollButton() override;
  void Dispatch(TMessage& message) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  // Draws the glyph over the client rectangle, pushed when Down.
  void DrawButton(bool down);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TDCScrollButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TDCScrollButtonStyle value);
  Integer Frequency() const { return FFrequency; }
  void SetFrequency(Integer value);
  TDCVersion Version() const { return DCVersionText; }
  // Held down with the pointer on the button.
  bool Down() const { return FDown; }
  bool Repeating() const { return FTimer->Enabled(); }

  TNotifyEvent OnSelect;

protected:
  void Paint() override;
  // The canvas draws on the button's own window (not its parent's).
  HWND GetDeviceContextWindow() override { return HandleAllocated() ? Handle() : nullptr; }
  virtual void DoSelect();
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void TimerTick(TObject* sender);
  void StopRepeating();
  TTimer* FTimer = nullptr;
  bool FDown = false;
  bool FAutoSize = true;
  TDCScrollButtonStyle FButtonStyle = dcsbs_ScrollDown;
  Integer FFrequency = 100;
};

class TDCScrollButton : public TCustomDCScrollButton {
  DECLARE_CLASS(TDCScrollButton, TCustomDCScrollButton)
  explicit TDCScrollButton(TComponent* owner) : TCustomDCScrollButton(owner) {}
};

// ---------------------------------------------------------------------------
// The group bar and its groups.

class TCustomDCGroupBar;
class TDCOutBarGroup;

using TGroupChangingEvent = TMethodEvent<void(TObject* sender, TDCOutBarGroup* newGroup, bool& allowChange)>;
using TGroupCaptionChangeEvent = TMethodEvent<void(TObject* sender, TDCOutBarGroup* group)>;
using TGroupCaptionChangingEvent =
    TMethodEvent<void(TObject* sender, TDCOutBarGroup* group, const TCaption& newGroupCaption, bool& canChange)>;

// One page of a group bar. Only the bar places it: SetBounds from code or a
// form description does nothing.
class TDCOutBarGroup : public TCustomControl {
  DECLARE_CLASS(TDCOutBarGroup, TCustomControl)
  explicit TDCOutBarGroup(TComponent* owner);
  ~TDCOutBarGroup() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& message) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override {}

  const TCaption& Caption() const { return FCaption; }
  void SetCaption(const TCaption& value);
  TAlignment CaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(TAlignment value);
  bool CaptionAutoSize() const { return FCaptionAutoSize; }
  void SetCaptionAutoSize(bool value);
  Integer CaptionHeight() const { return FCaptionHeight; }
  void SetCaptionHeight(Integer value);
  // Position in the bar's list; -1 without a bar. Setting it moves the group.
  Integer GroupIndex() const;
  void SetGroupIndex(Integer value);
  TCustomDCGroupBar* GroupBar() const { return FGroupBar; }
  void SetGroupBar(TCustomDCGroupBar* value);
  TDCVersion Version() const { return DCVersionText; }

protected:
  void Paint() override;
  void ReadState(TReader* reader) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  virtual void DoCaptionChanged();
  virtual bool DoCaptionChanging(const TCaption& newCaption);

private:
  friend class TCustomDCGroupBar;
  // The bar's way of placing the window.
  void Place(const TRect& r);
  TCaption FCaption;
  TAlignment FCaptionAlignment = taCenter;
  bool FCaptionAutoSize = true;
  Integer FCaptionHeight = 20;
  TCustomDCGroupBar* FGroupBar = nullptr;
  bool FPlacing = false;
};

// The in-place caption editor the bar owns (hidden, the bar its parent).
// Enter writes its text to the group's caption, Esc cancels, leaving it
// writes too. The bar never opens it itself: whoever does sets GroupIndex,
// places and shows it.
class TDCOutBarGroupEdit : public TCustomEdit {
  DECLARE_CLASS(TDCOutBarGroupEdit, TCustomEdit)
  explicit TDCOutBarGroupEdit(TComponent* owner);
  void Dispatch(TMessage& message) override;
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer value) {
    FGroupIndex = value;
    FDone = false;
  }
  bool Done() const { return FDone; }

protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;

private:
  TCustomDCGroupBar* Bar() const;
  void Commit();
  Integer FGroupIndex = -1;
  bool FDone = false;
};

class TCustomDCGroupBar : public TCustomControl {
  DECLARE_CLASS(TCustomDCGroupBar, TCustomControl)
  explicit TCustomDCGroupBar(TComponent* owner);
  ~TCustomDCGroupBar() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& message) override;

  Integer GroupCount() const { return Integer(FGroups.size()); }
  TDCOutBarGroup* Groups(Integer index) const;
  TDCOutBarGroup* ActiveGroup() const { return FActiveGroupIndex < 0 ? nullptr : Groups(FActiveGroupIndex); }
  // A new group owned by the bar's owner, with the first free default caption.
  virtual TDCOutBarGroup* AddGroup();
  // The first group with exactly this caption, or nullptr.
  TDCOutBarGroup* FindGroup(const String& caption) const;
  void ActivateGroup(TDCOutBarGroup* group);

  // Height of a caption button with the gap under it (-1: an auto-sized one).
  Integer GetCaptionHeight(Integer index);
  TRect GetCaptionRect(Integer index);
  // Where the active group's page lies.
  TRect GetGroupRect();
  // The caption under a client point, or -1.
  Integer GetGroupAt(Integer x, Integer y);
  void PaintCaption(Integer index);
  void PaintFrame(const TRect& rect);
  void RealignActiveGroup();
  void HideCaptionEditor();

  Integer ActiveGroupIndex() const { return FActiveGroupIndex; }
  void SetActiveGroupIndex(Integer value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool FlatGroups() const { return FFlatGroups; }
  void SetFlatGroups(bool value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value);
  Integer ButtonSpace() const { return FButtonSpace; }
  void SetButtonSpace(Integer value);
  TColor HotColor() const { return FHotColor; }
  void SetHotColor(TColor value);
  Integer Frequency() const { return FFrequency; }
  void SetFrequency(Integer value);
  TColor ButtonSpaceColor() const { return FButtonSpaceColor; }
  void SetButtonSpaceColor(TColor value);
  TDCVersion Version() const { return DCVersionText; }

  // Mouse state, for those who draw or test the bar.
  Integer HotIndex() const { return FHotIndex; }
  Integer PressedIndex() const { return FPressedIndex; }
  bool PressedLook() const { return FPressedLook; }
  Integer DragHoverIndex() const { return FDragOverIndex; }
  TDCOutBarGroupEdit* CaptionEditor() const { return FCaptionEditor; }

  TNotifyEvent OnChange;
  TGroupChangingEvent OnChanging;
  TGroupCaptionChangeEvent OnGroupCaptionChanged;
  TGroupCaptionChangingEvent OnGroupCaptionChanging;

protected:
  // Captions and slides are drawn outside painting, on the bar's own window.
  HWND GetDeviceContextWindow() override { return HandleAllocated() ? Handle() : nullptr; }
  void Loaded() override;
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
  void Resize() override;
  virtual void DoGroupCaptionChanged(TDCOutBarGroup* group);
  virtual bool DoGroupCaptionChanging(TDCOutBarGroup* group, const TCaption& newCaption);
  virtual void Change();
  virtual bool Changing(TDCOutBarGroup* newGroup);
  bool CanSelectGroup(Integer index);
  // Called after each frame of a group change's slide is drawn.
  virtual void AnimationFrameDrawn(Integer step) {}

private:
  friend class TDCOutBarGroup;
  friend class TDCOutBarGroupEdit;
  String DefaultCaption() const;
  void AppendGroup(TDCOutBarGroup* group);
  void RemoveGroup(TDCOutBarGroup* group);
  void MoveGroup(TDCOutBarGroup* group, Integer newIndex);
  void Animate(const TRect& oldPage, const TRect& newPage, bool forward, TDCOutBarGroup* newGroup);
  void PaintNow();
  bool CanPaintNow();
  void ReleasePressed(TPoint at);
  void SetHotIndex(Integer index);
  void HotTimerTick();
  void DragTimerTick(TObject* sender);
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  TPoint CursorInClient();
  // The group whose caption is being edited, or -1.
  Integer EditingIndex() const;

  std::vector<TDCOutBarGroup*> FGroups;
  Integer FActiveGroupIndex = -1;
  Integer FDeferredIndex = -1;
  bool FApplyingDeferred = false;
  Integer FHotIndex = -1;
  Integer FPressedIndex = -1;
  bool FPressedLook = false;
  bool FHotTimerRunning = false;
  Integer FDragOverIndex = -1;
  TTimer* FDragTimer = nullptr;
  TDCOutBarGroupEdit* FCaptionEditor = nullptr;
  bool FDestroyingGroups = false;

  TBorderStyle FBorderStyle = bsSingle;
  bool FFlatGroups = true;
  bool FHotTrack = false;
  Integer FButtonSpace = 1;
  TColor FHotColor = clNavy;
  Integer FFrequency = 10;
  TColor FButtonSpaceColor = clSilver;
};

// The group bar that forms place.
class TDCGroupBar : public TCustomDCGroupBar {
  DECLARE_CLASS(TDCGroupBar, TCustomDCGroupBar)
  explicit TDCGroupBar(TComponent* owner) : TCustomDCGroupBar(owner) {}
};

// Makes the side-bar classes known to form descriptions by name.
void RegisterOutBarClasses();
