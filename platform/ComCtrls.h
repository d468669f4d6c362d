// The common controls of the class library, drawn by us in the classic look:
// page and tab controls, the status bar, the tool bar and its buttons, the
// progress bar, the track bar, the up-down buttons and the header controls
// (the old-style header among them). Each also answers the main messages of
// its window class (TCM_*, SB_*, PBM_*, TBM_*, UDM_*, HDM_*). The list and
// tree views, the calendars and the cool bar have units of their own.
#pragma once

#include <vector>

#include "platform/Controls.h"
#include "platform/ImgList.h"

// ---- Messages of the window classes ----
inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT SB_SETTEXT = WM_USER + 1;
inline constexpr UINT SB_GETTEXT = WM_USER + 2;
inline constexpr UINT SB_GETTEXTLENGTH = WM_USER + 3;
inline constexpr UINT SB_SIMPLE = WM_USER + 9;
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
inline constexpr UINT UDM_SETPOS = WM_USER + 103;
inline constexpr UINT UDM_GETPOS = WM_USER + 104;
inline constexpr UINT HDM_GETITEMCOUNT = 0x1200;

// ---- Custom drawing and sorting of the item controls (tree and list views) ----
VELTRANE_ENUM(TCustomDrawTarget, dtControl, dtItem, dtSubItem);
VELTRANE_ENUM(TCustomDrawStage, cdPrePaint, cdPostPaint, cdPreErase, cdPostErase);
VELTRANE_ENUM(TCustomDrawStateItem, cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot,
              cdsMarked, cdsIndeterminate);
using TCustomDrawState = TSet<TCustomDrawStateItem>;
VELTRANE_ENUM(TSortType, stNone, stData, stText, stBoth);

// ---------------------------------------------------------------------------
// Tabs: a row (or rows) of tabs over a framed display area.
VELTRANE_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight);
VELTRANE_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons);
using TTabChangingEvent = TMethodEvent<void(TObject* sender, bool& allowChange)>;

class TCustomTabControl : public TCustomControl {
  DECLARE_CLASS(TCustomTabControl, TCustomControl)
  explicit TCustomTabControl(TComponent* owner);
  ~TCustomTabControl() override;
  void Dispatch(TMessage& message) override;

  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool value);
  TTabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(TTabPosition value);
  Smallint TabHeight() const { return FTabHeight; }
  void SetTabHeight(Smallint value);
  Smallint TabWidth() const { return FTabWidth; }
  void SetTabWidth(Smallint value);
  TTabStyle Style() const { return FStyle; }
  void SetStyle(TTabStyle value);
  // The tab under a client point, -1 when none.
  Integer IndexOfTabAt(Integer x, Integer y);
  TRect TabRect(Integer index);
  // Where the pages (or the content) go: inside the frame under the tabs.
  TRect DisplayRect();
  void AdjustClientRect(TRect& rect) override;
  Integer RowCount();

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

protected:
  // The tabs as the descendant holds them.
  virtual Integer TabCount() = 0;
  virtual String TabCaption(Integer index) = 0;
  virtual Integer TabImageIndex(Integer index) { return index; }
  virtual Integer SelectedTab() = 0;
  // Moves the selection to a tab the user chose (asks CanChange, then Change).
  virtual void SelectTab(Integer index) = 0;
  virtual bool CanChange();
  virtual void Change();
  void TabsChanged();
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void Notification(TComponent* component, TOperation operation) override;
  void CreateParams(TCreateParams& params) override;
  // The user's choice of tab: asks, moves, tells.
  void UserSelect(Integer index);

private:
  void ImageListChange(TObject* sender);
  void CalcTabs();
  Integer TabExtent(Integer index);
  Integer BandThickness();
  bool Vertical() const { return FTabPosition == tpLeft || FTabPosition == tpRight; }
  bool FHotTrack = false;
  TCustomImageList* FImages = nullptr;
  TChangeLink* FImageChangeLink;
  bool FMultiLine = false;
  TTabPosition FTabPosition = tpTop;
  Smallint FTabHeight = 0;
  Smallint FTabWidth = 0;
  TTabStyle FStyle = tsTabs;
  Integer FHotTab = -1;
  Integer FFirstTab = 0;  // first tab shown in a single row that does not fit
  bool FScrolling = false;
  std::vector<TRect> FTabRects;  // per tab, in band coordinates before the selected row moves
  std::vector<Integer> FTabRows;
  Integer FRows = 1;
};

class TTabControl : public TCustomTabControl {
  DECLARE_CLASS(TTabControl, TCustomTabControl)
  explicit TTabControl(TComponent* owner);
  ~TTabControl() override;
  TStrings* Tabs() const { return FTabs; }
  void SetTabs(TStrings* value);
  Integer TabIndex() const { return FTabIndex; }
  void SetTabIndex(Integer value);

protected:
  Integer TabCount() override;
  String TabCaption(Integer index) override;
  Integer SelectedTab() override { return FTabIndex; }
  void SelectTab(Integer index) override;

private:
  void TabsListChanged(TObject* sender);
  TStrings* FTabs;
  Integer FTabIndex = -1;
};

class TPageControl;

class TTabSheet : public TWinControl {
  DECLARE_CLASS(TTabSheet, TWinControl)
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& message) override;
  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* value);
  void SetParent(TWinControl* parent) override;
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  // Place among the pages.
  Integer PageIndex();
  void SetPageIndex(Integer value);
  // Place among the tabs shown; -1 when its tab is hidden.
  Integer TabIndex();

private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  Integer FImageIndex = 0;
  bool FTabVisible = true;
};

class TPageControl : public TCustomTabControl {
  DECLARE_CLASS(TPageControl, TCustomTabControl)
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  Integer PageCount() const { return Integer(FPages.size()); }
  TTabSheet* Pages(Integer index) const;
  TTabSheet* ActivePage() const { return FActivePage; }
  // Shows the page (one of ours, or nullptr for none) without OnChange.
  void SetActivePage(TTabSheet* page);
  Integer ActivePageIndex() const;
  void SetActivePageIndex(Integer value);
  // The next (or previous) page with a tab, wrapping around.
  TTabSheet* FindNextPage(TTabSheet* cur, bool goForward, bool checkTabVisible);
  void SelectNextPage(bool goForward);
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

protected:
  Integer TabCount() override;
  String TabCaption(Integer index) override;
  Integer TabImageIndex(Integer index) override;
  Integer SelectedTab() override;
  void SelectTab(Integer index) override;
  void Loaded() override;

private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  // The pages whose tabs show, in page order.
  std::vector<TTabSheet*> TabPages() const;
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  bool FDestroying = false;
};

// ---------------------------------------------------------------------------
// Status bar: panels side by side, or one simple text.
VELTRANE_ENUM(TStatusPanelStyle, psText, psOwnerDraw);
VELTRANE_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised);
class TStatusBar;

class TStatusPanel : public TCollectionItem {
  DECLARE_CLASS(TStatusPanel, TCollectionItem)
  explicit TStatusPanel(TCollection* collection);
  void Assign(TPersistent* source) override;
  const String& Text() const { return FText; }
  void SetText(const String& value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel value);
  TStatusPanelStyle Style() const { return FStyle; }
  void SetStyle(TStatusPanelStyle value);

private:
  String FText;
  Integer FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
  TStatusPanelStyle FStyle = psText;
};

class TStatusPanels : public TOwnedCollection {
  DECLARE_CLASS(TStatusPanels, TOwnedCollection)
  explicit TStatusPanels(TStatusBar* owner);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(Integer index) const { return static_cast<TStatusPanel*>(TCollection::Items(index)); }
  TStatusPanel* operator[](Integer index) const { return Items(index); }

protected:
  void Update(TCollectionItem* item) override;
};

using TDrawPanelEvent = TMethodEvent<void(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect)>;

class TStatusBar : public TCustomControl {
  DECLARE_CLASS(TStatusBar, TCustomControl)
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;
  void Dispatch(TMessage& message) override;
  TStatusPanels* Panels() const { return FPanels; }
  void SetPanels(TStatusPanels* value) { FPanels->Assign(value); }
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool value);
  const String& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const String& value);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool value);
  // The panel's rectangle in client coordinates (the last one reaches the end).
  TRect PanelRect(Integer index);
  TCanvas* Canvas() const { return FCanvas; }

  TDrawPanelEvent OnDrawPanel;

protected:
  void Paint() override;
  virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

private:
  TStatusPanels* FPanels;
  bool FSimplePanel = false;
  String FSimpleText;
  bool FSizeGrip = true;
};

// ---------------------------------------------------------------------------
// Tool bar and its buttons.
VELTRANE_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider);
class TToolBar;

class TToolButton : public TGraphicControl {
  DECLARE_CLASS(TToolButton, TGraphicControl)
  explicit TToolButton(TComponent* owner);
  void Dispatch(TMessage& message) override;
  void Click() override;
  // On a tool bar it takes the bar's button size.
  void SetParent(TWinControl* parent) override;
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle value);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  bool Down() const { return FDown; }
  void SetDown(bool value);
  // Adjacent grouped check buttons: one of them down at most.
  bool Grouped() const { return FGrouped; }
  void SetGrouped(bool value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value) { FAllowAllUp = value; }
  bool Wrap() const { return FWrap; }
  void SetWrap(bool value);
  bool Indeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool value);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* value);
  TToolBar* ToolBar() const;
  // Pressed look while the mouse is held on it.
  bool Pressed() const { return FPressed; }
  bool Hot() const { return FHot; }

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  void UpdateGroup();
  TToolButtonStyle FStyle = tbsButton;
  Integer FImageIndex = -1;
  bool FDown = false;
  bool FGrouped = false;
  bool FAllowAllUp = false;
  bool FWrap = false;
  bool FIndeterminate = false;
  bool FPressed = false;
  bool FHot = false;
  TPopupMenu* FDropdownMenu = nullptr;
};

class TToolBar : public TCustomControl {
  DECLARE_CLASS(TToolBar, TCustomControl)
  explicit TToolBar(TComponent* owner);
  ~TToolBar() override;
  void Dispatch(TMessage& message) override;
  Integer ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer value);
  Integer ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* DisabledImages() const { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* value);
  TCustomImageList* HotImages() const { return FHotImages; }
  void SetHotImages(TCustomImageList* value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool value);
  Integer Indent() const { return FIndent; }
  void SetIndent(Integer value);
  bool Wrapable() const { return FWrapable; }
  void SetWrapable(bool value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool List() const { return FList; }
  void SetList(bool value);
  // Buttons and other controls in tool bar order.
  Integer ButtonCount() const { return Integer(FButtons.size()); }
  TControl* Buttons(Integer index) const { return FButtons.at(size_t(index)); }
  void AlignControls(TControl* control, TRect& rect) override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

protected:
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TToolButton;
  void ImageListChange(TObject* sender);
  void Relayout();
  std::vector<TControl*> FButtons;
  Integer FButtonWidth = 23;
  Integer FButtonHeight = 22;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FDisabledImages = nullptr;
  TCustomImageList* FHotImages = nullptr;
  TChangeLink* FImageChangeLink;
  bool FFlat = false;
  bool FShowCaptions = false;
  Integer FIndent = 0;
  bool FWrapable = true;
  bool FAutoSize = false;
  bool FList = false;
  bool FLayingOut = false;
};

// ---------------------------------------------------------------------------
// Progress bar.
VELTRANE_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical);

class TProgressBar : public TWinControl {
  DECLARE_CLASS(TProgressBar, TWinControl)
  explicit TProgressBar(TComponent* owner);
  void Dispatch(TMessage& message) override;
  Integer Min() const { return FMin; }
  void SetMin(Integer value);
  Integer Max() const { return FMax; }
  void SetMax(Integer value);
  Integer Position() const { return FPosition; }
  void SetPosition(Integer value);
  Integer Step() const { return FStep; }
  void SetStep(Integer value) { FStep = value; }
  TProgressBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation value);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool value);
  // Moves by Step; past Max it starts again at Min, as the control does.
  void StepIt();
  void StepBy(Integer delta);

protected:
  void CreateParams(TCreateParams& params) override;
  void PaintWindow(HDC dc) override;

private:
  Integer FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
  TProgressBarOrientation FOrientation = pbHorizontal;
  bool FSmooth = false;
};

// ---------------------------------------------------------------------------
// Track bar.
VELTRANE_ENUM(TTrackBarOrientation, trHorizontal, trVertical);
VELTRANE_ENUM(TTickMark, tmBottomRight, tmTopLeft, tmBoth);
VELTRANE_ENUM(TTickStyle, tsNone, tsAuto, tsManual);

class TTrackBar : public TCustomControl {
  DECLARE_CLASS(TTrackBar, TCustomControl)
  explicit TTrackBar(TComponent* owner);
  void Dispatch(TMessage& message) override;
  Integer Min() const { return FMin; }
  void SetMin(Integer value);
  Integer Max() const { return FMax; }
  void SetMax(Integer value);
  Integer Position() const { return FPosition; }
  void SetPosition(Integer value);
  Integer Frequency() const { return FFrequency; }
  void SetFrequency(Integer value);
  Integer LineSize() const { return FLineSize; }
  void SetLineSize(Integer value) { FLineSize = value; }
  Integer PageSize() const { return FPageSize; }
  void SetPageSize(Integer value) { FPageSize = value; }
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation value);
  TTickMark TickMarks() const { return FTickMarks; }
  void SetTickMarks(TTickMark value);
  TTickStyle TickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle value);
  // The thumb's rectangle and the channel's, in client coordinates.
  TRect ThumbRect();
  TRect ChannelRect();
  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  Integer PositionAt(int x, int y);
  Integer FMin = 0, FMax = 10, FPosition = 0, FFrequency = 1, FLineSize = 1, FPageSize = 2;
  TTrackBarOrientation FOrientation = trHorizontal;
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
  bool FTracking = false;
};

// ---------------------------------------------------------------------------
// Up-down buttons, alone or beside the control they step.
VELTRANE_ENUM(TUDAlignButton, udLeft, udRight);
VELTRANE_ENUM(TUDOrientation, udHorizontal, udVertical);
VELTRANE_ENUM(TUDBtnType, btNext, btPrev);
using TUDClickEvent = TMethodEvent<void(TObject* sender, TUDBtnType button)>;
using TUDChangingEvent = TMethodEvent<void(TObject* sender, bool& allowChange)>;

class TUpDown : public TCustomControl {
  DECLARE_CLASS(TUpDown, TCustomControl)
  explicit TUpDown(TComponent* owner);
  ~TUpDown() override;
  void Dispatch(TMessage& message) override;
  TWinControl* Associate() const { return FAssociate; }
  void SetAssociate(TWinControl* value);
  TUDAlignButton AlignButton() const { return FAlignButton; }
  void SetAlignButton(TUDAlignButton value);
  Smallint Min() const { return FMin; }
  void SetMin(Smallint value);
  Smallint Max() const { return FMax; }
  void SetMax(Smallint value);
  Smallint Position();
  void SetPosition(Smallint value);
  Integer Increment() const { return FIncrement; }
  void SetIncrement(Integer value) { FIncrement = value; }
  TUDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation value);
  bool Wrap() const { return FWrap; }
  void SetWrap(bool value) { FWrap = value; }
  bool ArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(bool value) { FArrowKeys = value; }
  bool Thousands() const { return FThousands; }
  void SetThousands(bool value);
  // One step as a press of that button does.
  void Step(TUDBtnType button);

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;

private:
  void UpdateAssociate();
  void PlaceBesideAssociate();
  Integer FPressed = -1;  // -1 none, else the TUDBtnType held
  TWinControl* FAssociate = nullptr;
  TUDAlignButton FAlignButton = udRight;
  Smallint FMin = 0, FMax = 100, FPosition = 0;
  Integer FIncrement = 1;
  TUDOrientation FOrientation = udVertical;
  bool FWrap = false;
  bool FArrowKeys = true;
  bool FThousands = true;
};

// ---------------------------------------------------------------------------
// Header control: captioned sections the user clicks and sizes by their right edges.
VELTRANE_ENUM(THeaderSectionStyle, hsText, hsOwnerDraw);
class THeaderControl;

class THeaderSection : public TCollectionItem {
  DECLARE_CLASS(THeaderSection, TCollectionItem)
  explicit THeaderSection(TCollection* collection);
  void Assign(TPersistent* source) override;
  const String& Text() const { return FText; }
  void SetText(const String& value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  Integer MinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer value);
  Integer MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(Integer value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool AllowClick() const { return FAllowClick; }
  void SetAllowClick(bool value) { FAllowClick = value; }
  THeaderSectionStyle Style() const { return FStyle; }
  void SetStyle(THeaderSectionStyle value);
  // The text, else the class name.
  String DisplayName() override;
  void SetDisplayName(const String& value) override { SetText(value); }
  // Edges in the control's client coordinates.
  Integer Left();
  Integer Right() { return Left() + FWidth; }

private:
  String FText;
  Integer FWidth = 50;
  Integer FMinWidth = 0;
  Integer FMaxWidth = 10000;
  TAlignment FAlignment = taLeftJustify;
  bool FAllowClick = true;
  THeaderSectionStyle FStyle = hsText;
};

class THeaderSections : public TOwnedCollection {
  DECLARE_CLASS(THeaderSections, TOwnedCollection)
  explicit THeaderSections(THeaderControl* owner);
  THeaderSection* Add() { return static_cast<THeaderSection*>(TCollection::Add()); }
  THeaderSection* Items(Integer index) const { return static_cast<THeaderSection*>(TCollection::Items(index)); }

protected:
  void Update(TCollectionItem* item) override;
};

using TSectionNotifyEvent = TMethodEvent<void(THeaderControl* headerControl, THeaderSection* section)>;
using TDrawSectionEvent =
    TMethodEvent<void(THeaderControl* headerControl, THeaderSection* section, const TRect& rect, bool pressed)>;

class THeaderControl : public TCustomControl {
  DECLARE_CLASS(THeaderControl, TCustomControl)
  explicit THeaderControl(TComponent* owner);
  ~THeaderControl() override;
  void Dispatch(TMessage& message) override;
  THeaderSections* Sections() const { return FSections; }
  void SetSections(THeaderSections* value) { FSections->Assign(value); }
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value) { FHotTrack = value; }
  // The section under a client x, or -1.
  Integer SectionAt(Integer x);

  TSectionNotifyEvent OnSectionClick;
  TSectionNotifyEvent OnSectionResize;
  TDrawSectionEvent OnDrawSection;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // Whether dragging a divider sizes its section.
  virtual bool CanSizeSections() const { return true; }
  Integer Pressed() const { return FPressed; }

private:
  // The section whose right edge is within reach of x, or -1.
  Integer DividerAt(Integer x);
  THeaderSections* FSections;
  bool FHotTrack = false;
  Integer FPressed = -1;
  Integer FSizing = -1;
  Integer FSizeStart = 0;
  Integer FWidthStart = 0;
};

// The old-style header: flat sections with their captions, parted by divider
// lines that the user drags to size the section on their left.
class THeader : public THeaderControl {
  DECLARE_CLASS(THeader, THeaderControl)
  explicit THeader(TComponent* owner);
  bool AllowResize() const { return FAllowResize; }
  void SetAllowResize(bool value) { FAllowResize = value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  bool CanSizeSections() const override { return FAllowResize; }

private:
  bool FAllowResize = true;
  TBorderStyle FBorderStyle = bsSingle;
};

// Gives an auto-sized bar (tool bar, cool bar) the height of its content, with
// its frame, unless it is aligned to the left, the right or the client.
void FitBarHeight(TWinControl* bar, Integer contentHeight);

// Makes the classes of this unit known to form descriptions.
void RegisterComCtrlsClasses();
#include "platform/ListView.h"
#include "platform/TreeView.h"
#include "platform/Calendars.h"
#include "platform/CoolBar.h"
