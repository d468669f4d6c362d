/*
 * Draws and runs a bar of stacked groups of which one shows its page at a time, together with a
 * small auto-repeating button. The bar keeps the groups in a list and derives each caption and
 * page rectangle from the active index, the caption heights and the gap. Clicks, drag hovering and
 * a group being shown all end in SetActiveGroupIndex, which asks, slides, places and reports.
 * Groups hold a pointer back to the bar and pass it their caption and layout changes. That pointer
 * and the list must change together, through AppendGroup and RemoveGroup.
 */
#include "toolkit/dcOutBar.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "platform/WinGdi.h"
#include "toolkit/dcconsts.h"
#include "toolkit/dcoutconst.h"

namespace {
constexpr UINT_PTR HotTrackTimerID = 1;
// Milliseconds between checks whether the pointer has left the captions.
constexpr UINT HotTrackInterval = 100;
// Milliseconds a drag must rest on one caption before that group opens.
constexpr Cardinal DragHoverInterval = 500;

// Half-open like GDI rectangles: the right and bottom edges are outside.
bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
}  // namespace

// ===========================================================================
// Scroll buttons

IMPLEMENT_CLASS(TCustomDCScrollButton, p) {}

IMPLEMENT_CLASS(TDCScrollButton, p) {
  p.Prop("AutoSize", &TDCScrollButton::AutoSize, &TDCScrollButton::SetAutoSize).Default(true);
  p.Prop("ButtonStyle", &TDCScrollButton::ButtonStyle, &TDCScrollButton::SetButtonStyle).Default(dcsbs_ScrollDown);
  p.Prop("Frequency", &TDCScrollButton::Frequency, &TDCScrollButton::SetFrequency).Default(100);
  p.Prop("OnSelect", &TDCScrollButton::OnSelect, &TDCScrollButton::OnSelect);
  p.Prop("Version", &TDCScrollButton::Version, nullptr).Stored(false);
}

TCustomDCScrollButton::TCustomDCScrollButton(TComponent* owner) : TCustomControl(owner) {
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer(TNotifyEvent(this, &TCustomDCScrollButton::TimerTick));
  SetBounds(0, 0, 16, 16);
}

TCustomDCScrollButton::~TCustomDCScrollButton() = default;  // the timer is owned

// With AutoSize on, both sides become the system width of a vertical scroll bar, whatever size was
// asked for, so the button stays square.
void TCustomDCScrollButton::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  if (FAutoSize) width = height = GetSystemMetrics(SM_CXVSCROLL);
  TCustomControl::SetBounds(left, top, width, height);
}

void TCustomDCScrollButton::SetAutoSize(bool value) {
  FAutoSize = value;
  // Passing the present bounds through SetBounds again applies the system size when AutoSize goes
  // on; when it goes off, the size stays as it is.
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TCustomDCScrollButton::SetButtonStyle(TDCScrollButtonStyle value) {
  if (FButtonStyle == value) return;
  FButtonStyle = value;
  Invalidate();
}

// The value is the timer's interval in milliseconds, so a larger one repeats more slowly. Values
// below 1 are ignored and the former one stays.
void TCustomDCScrollButton::SetFrequency(Integer value) {
  if (value < 1) return;
  FFrequency = value;
}

void TCustomDCScrollButton::DrawButton(bool down) {
  if (!HandleAllocated()) return;
  // Both tables are indexed by the button style and must follow the order of its enumeration: four
  // scroll arrows, then five caption buttons. Index 4, for example, pairs DFC_CAPTION with
  // DFCS_CAPTIONCLOSE.
  static const UINT kinds[] = {DFC_SCROLL,  DFC_SCROLL,  DFC_SCROLL,  DFC_SCROLL, DFC_CAPTION,
                               DFC_CAPTION, DFC_CAPTION, DFC_CAPTION, DFC_CAPTION};
  static const UINT states[] = {DFCS_SCROLLDOWN,    DFCS_SCROLLLEFT,  DFCS_SCROLLRIGHT,
                                DFCS_SCROLLUP,      DFCS_CAPTIONCLOSE, DFCS_CAPTIONHELP,
                                DFCS_CAPTIONMAX,    DFCS_CAPTIONMIN,   DFCS_CAPTIONRESTORE};
  UINT state = states[FButtonStyle];
  if (down) state |= DFCS_PUSHED;
  if (!Enabled()) state |= DFCS_INACTIVE;
  TRect r = ClientRect();
  DrawFrameControl(Canvas()->Handle(), &r, kinds[FButtonStyle], state);
}

void TCustomDCScrollButton::Paint() { DrawButton(false); }

void TCustomDCScrollButton::DoSelect() {
  if (FDown && OnSelect) OnSelect(this);
}

// A press selects once at once and then repeats by timer until the release. FDown must be set
// before DoSelect, which does nothing while the button is up. The capture brings the moves and the
// release here even when the pointer is outside.
void TCustomDCScrollButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  DrawButton(true);
  FDown = true;
  SetMouseCapture(true);
  FTimer->SetInterval(Cardinal(FFrequency));
  FTimer->SetEnabled(true);
  // The handler runs after the timer has started, so that if it hides the button, StopRepeating
  // ends the repeating for good.
  DoSelect();
}

void TCustomDCScrollButton::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // Only a press that began on this button is followed; the look then changes just when the
  // pointer crosses the edge.
  if (!MouseCapture() || !FTimer->Enabled()) return;
  bool inside = Inside(ClientRect(), x, y);
  if (inside != FDown) {
    FDown = inside;
    DrawButton(FDown);
  }
}

void TCustomDCScrollButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The press is wound up before the base class handles the release, so code called from there
  // finds the button up and the timer stopped.
  if (button == mbLeft) {
    FTimer->SetEnabled(false);
    FDown = false;
    DrawButton(false);
    SetMouseCapture(false);
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

// A tick carries no position, so the cursor is read afresh. Outside the button a tick is skipped
// but the timer runs on, and the repeating resumes when the pointer comes back.
void TCustomDCScrollButton::TimerTick(TObject*) {
  TPoint p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  if (Inside(ClientRect(), p.X, p.Y) && OnSelect) OnSelect(this);
}

void TCustomDCScrollButton::StopRepeating() {
  FTimer->SetEnabled(false);
  FDown = false;
  if (MouseCapture()) SetMouseCapture(false);
}

void TCustomDCScrollButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      m.Result = 1;  // the glyph covers the button
      return;
    case CM_VISIBLECHANGED:
      // A button hidden during a press would otherwise keep the capture and go on firing OnSelect.
      StopRepeating();
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

// ===========================================================================
// Groups

IMPLEMENT_CLASS(TDCOutBarGroup, p) {
  p.Prop("Caption", &TDCOutBarGroup::Caption, &TDCOutBarGroup::SetCaption);
  p.Prop("CaptionAlignment", &TDCOutBarGroup::CaptionAlignment, &TDCOutBarGroup::SetCaptionAlignment)
      .Default(taCenter);
  p.Prop("CaptionAutoSize", &TDCOutBarGroup::CaptionAutoSize, &TDCOutBarGroup::SetCaptionAutoSize).Default(true);
  p.Prop("CaptionHeight", &TDCOutBarGroup::CaptionHeight, &TDCOutBarGroup::SetCaptionHeight).Default(20);
  p.Prop("ParentColor", &TDCOutBarGroup::ParentColor, &TDCOutBarGroup::SetParentColor).Default(false);
  // Which group shows is the bar's business.
  p.Prop("Visible", &TDCOutBarGroup::Visible, &TDCOutBarGroup::SetVisible).Stored(false);
  p.Prop("Version", &TDCOutBarGroup::Version, nullptr).Stored(false);
}

// A group starts hidden and without a bar; the bar shows it when it becomes active. The fields are
// set directly, so no notification runs during construction.
TDCOutBarGroup::TDCOutBarGroup(TComponent* owner) : TCustomControl(owner) {
  FCaption = DCMessage(SDCNewGroup);
  FVisible = false;
  FParentColor = false;
  FColor = clWindow;
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
}

TDCOutBarGroup::~TDCOutBarGroup() {
  // RemoveGroup clears FGroupBar, so after BeforeDestruction has detached the group this does
  // nothing.
  if (FGroupBar) FGroupBar->RemoveGroup(this);
}

void TDCOutBarGroup::BeforeDestruction() {
  if (FGroupBar) {
    // The editor knows its group only by index, and removing a group shifts the indexes, so the
    // editor is closed first.
    FGroupBar->HideCaptionEditor();
    FGroupBar->RemoveGroup(this);
  }
  TCustomControl::BeforeDestruction();
}

void TDCOutBarGroup::Place(const TRect& r) {
  // A bar that is on no form yet cannot give its groups a window, and
  // aligning their children would ask for one: keep the place until then.
  TWinControl* top = this;
  while (top->Parent()) top = top->Parent();
  if (!HandleAllocated() && !dynamic_cast<TCustomForm*>(top) && !top->ParentWindow()) {
    // The fields are written directly because SetBounds would start the alignment;
    // csAlignmentNeeded records that it is still due.
    FLeft = r.Left;
    FTop = r.Top;
    FWidth = r.Width();
    FHeight = r.Height();
    FControlState << csAlignmentNeeded;
    return;
  }
  // FPlacing is true just while the bar's own bounds are being applied, and is reset on an
  // exception too, so that later calls to SetBounds are not taken for the bar's.
  FPlacing = true;
  try {
    TCustomControl::SetBounds(r.Left, r.Top, r.Width(), r.Height());
  } catch (...) {
    FPlacing = false;
    throw;
  }
  FPlacing = false;
}

// The bar can refuse the new text before it is stored and hears of it afterwards. The bar is
// repainted, not the group, because the bar draws the captions.
void TDCOutBarGroup::SetCaption(const TCaption& value) {
  if (FCaption == value) return;
  if (!DoCaptionChanging(value)) return;
  FCaption = value;
  DoCaptionChanged();
  if (FGroupBar) FGroupBar->Invalidate();
}

void TDCOutBarGroup::SetCaptionAlignment(TAlignment value) {
  if (FCaptionAlignment == value) return;
  FCaptionAlignment = value;
  if (FGroupBar) FGroupBar->Invalidate();
}

void TDCOutBarGroup::SetCaptionAutoSize(bool value) {
  if (FCaptionAutoSize == value) return;
  FCaptionAutoSize = value;
  // Another caption height moves the page's edges, so the shown page must be placed again.
  if (FGroupBar) FGroupBar->RealignActiveGroup();
}

void TDCOutBarGroup::SetCaptionHeight(Integer value) {
  if (FCaptionHeight == value) return;
  FCaptionHeight = value;
  // While the caption sizes itself the number is just remembered, since GetCaptionHeight doesn't
  // read it then.
  if (FGroupBar && !FCaptionAutoSize) FGroupBar->RealignActiveGroup();
}

// Searches the bar's list, so the index follows moves and removals without being stored. Gives -1
// without a bar.
Integer TDCOutBarGroup::GroupIndex() const {
  if (!FGroupBar) return -1;
  auto& list = FGroupBar->FGroups;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : Integer(it - list.begin());
}

void TDCOutBarGroup::SetGroupIndex(Integer value) {
  if (FGroupBar) FGroupBar->MoveGroup(this, value);
}

void TDCOutBarGroup::SetGroupBar(TCustomDCGroupBar* value) {
  if (FGroupBar == value) return;
  // The old bar is left before the new one is joined, because RemoveGroup clears FGroupBar and
  // AppendGroup sets it. With a null value the group ends up with neither parent nor bar.
  if (FGroupBar) FGroupBar->RemoveGroup(this);
  SetParent(value);
  if (value) value->AppendGroup(this);
  Invalidate();
}

void TDCOutBarGroup::DoCaptionChanged() {
  if (FGroupBar) FGroupBar->DoGroupCaptionChanged(this);
}

bool TDCOutBarGroup::DoCaptionChanging(const TCaption& newCaption) {
  return FGroupBar ? FGroupBar->DoGroupCaptionChanging(this, newCaption) : true;
}

void TDCOutBarGroup::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

// A group read from a form description has the bar as its parent but isn't in its list yet;
// joining here puts the groups in the order they are read.
void TDCOutBarGroup::ReadState(TReader* reader) {
  TCustomControl::ReadState(reader);
  if (auto* bar = dynamic_cast<TCustomDCGroupBar*>(Parent())) SetGroupBar(bar);
}

void TDCOutBarGroup::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbRight && FGroupBar) FGroupBar->HideCaptionEditor();
  TCustomControl::MouseDown(button, shift, x, y);
}

void TDCOutBarGroup::Dispatch(TMessage& m) {
  TCustomControl::Dispatch(m);
  switch (m.Msg) {
    case CM_SHOWINGCHANGED:
      // Makes a group active when something other than the bar shows it. When the bar shows it,
      // FActiveGroupIndex already names the group and the call returns at once, so the two don't
      // call each other endlessly.
      if (Showing() && FGroupBar && !FGroupBar->IsLoading()) FGroupBar->ActivateGroup(this);
      break;
    case CM_ENABLEDCHANGED:
      if (FGroupBar) {
        // The caption's text is grayed for a disabled group, so it must be redrawn. It is painted
        // directly when the bar has a window and isn't loading.
        Integer i = GroupIndex();
        if (FGroupBar->CanPaintNow()) FGroupBar->PaintCaption(i);
        else FGroupBar->Invalidate();
      }
      break;
    default:
      break;
  }
}

// ===========================================================================
// The caption editor

IMPLEMENT_CLASS(TDCOutBarGroupEdit, p) {}

TDCOutBarGroupEdit::TDCOutBarGroupEdit(TComponent* owner) : TCustomEdit(owner) {
  FVisible = false;
  SetBorderStyle(bsNone);
}

void TDCOutBarGroupEdit::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  // With the border style off, this leaves a plain thin frame.
  params.Style |= WS_BORDER;
}

TCustomDCGroupBar* TDCOutBarGroupEdit::Bar() const { return dynamic_cast<TCustomDCGroupBar*>(Owner()); }

// The index is checked because the list may have shrunk since editing began. SetCaption still lets
// the bar's event refuse the text.
void TDCOutBarGroupEdit::Commit() {
  TCustomDCGroupBar* bar = Bar();
  if (bar && FGroupIndex >= 0 && FGroupIndex < bar->GroupCount()) bar->Groups(FGroupIndex)->SetCaption(Text());
}

// Enter stores the text and Esc drops it. FDone has to be set before Hide: hiding can take the
// focus away, and WM_KILLFOCUS would then commit the text, even after Esc. Clearing the key keeps
// it from being handled further.
void TDCOutBarGroupEdit::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_RETURN) {
    key = 0;
    FDone = true;
    Commit();
    Hide();
    return;
  }
  if (key == VK_ESCAPE) {
    key = 0;
    FDone = true;
    Hide();
    return;
  }
  TCustomEdit::KeyDown(key, shift);
}

void TDCOutBarGroupEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Enter and Esc are ours, not the form's default and cancel buttons.
      TCustomEdit::Dispatch(m);
      m.Result |= DLGC_WANTALLKEYS;
      return;
    case WM_KILLFOCUS:
      TCustomEdit::Dispatch(m);
      // Leaving the field stores the text as Enter does, unless a key has already finished the
      // edit or the editor is hidden.
      if (!FDone && Visible()) {
        FDone = true;
        Commit();
        Hide();
      }
      return;
    default:
      break;
  }
  TCustomEdit::Dispatch(m);
}

// ===========================================================================
// The group bar

IMPLEMENT_CLASS(TCustomDCGroupBar, p) {}

IMPLEMENT_CLASS(TDCGroupBar, p) {
  using B = TDCGroupBar;
  p.Prop("ActiveGroupIndex", &B::ActiveGroupIndex, &B::SetActiveGroupIndex).Default(-1);
  p.Prop("BorderStyle", &B::BorderStyle, &B::SetBorderStyle).Default(bsSingle);
  p.Prop("FlatGroups", &B::FlatGroups, &B::SetFlatGroups).Default(true);
  p.Prop("HotTrack", &B::HotTrack, &B::SetHotTrack).Default(false);
  p.Prop("ButtonSpace", &B::ButtonSpace, &B::SetButtonSpace).Default(1);
  p.Prop("HotColor", &B::HotColor, &B::SetHotColor).Default(clNavy).Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("Frequency", &B::Frequency, &B::SetFrequency).Default(10);
  p.Prop("ButtonSpaceColor", &B::ButtonSpaceColor, &B::SetButtonSpaceColor)
      .Default(clSilver)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("OnChange", &B::OnChange, &B::OnChange);
  p.Prop("OnChanging", &B::OnChanging, &B::OnChanging);
  p.Prop("OnGroupCaptionChanged", &B::OnGroupCaptionChanged, &B::OnGroupCaptionChanged);
  p.Prop("OnGroupCaptionChanging", &B::OnGroupCaptionChanging, &B::OnGroupCaptionChanging);
  p.Prop("Version", &B::Version, nullptr).Stored(false);
}

TCustomDCGroupBar::TCustomDCGroupBar(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 150, 200);
  SetCtl3D(true);
  FDragTimer = new TTimer(this);
  FDragTimer->SetEnabled(false);
  FDragTimer->SetInterval(DragHoverInterval);
  FDragTimer->SetOnTimer(TNotifyEvent(this, &TCustomDCGroupBar::DragTimerTick));
  FCaptionEditor = new TDCOutBarGroupEdit(this);
  FCaptionEditor->SetParent(this);
}

// Each group is taken off the list and loses its bar pointer before it is deleted, so its
// destructor doesn't call back into a bar that is going away.
TCustomDCGroupBar::~TCustomDCGroupBar() {
  // Groups are left here only when the bar went out of scope without Free.
  FDestroyingGroups = true;
  while (!FGroups.empty()) {
    TDCOutBarGroup* g = FGroups.back();
    FGroups.pop_back();
    g->FGroupBar = nullptr;
    delete g;
  }
}

// Frees the groups while the bar is still whole. They belong to the bar's owner, not to the bar,
// so ownership alone would leave them behind. The hot-track timer is tied to the window and is
// stopped while the handle exists.
void TCustomDCGroupBar::BeforeDestruction() {
  FDestroyingGroups = true;
  if (FHotTimerRunning && HandleAllocated()) KillTimer(Handle(), HotTrackTimerID);
  FHotTimerRunning = false;
  while (!FGroups.empty()) {
    TDCOutBarGroup* g = FGroups.back();
    FGroups.pop_back();
    g->FGroupBar = nullptr;
    g->Free();
  }
  TCustomControl::BeforeDestruction();
}

TDCOutBarGroup* TCustomDCGroupBar::Groups(Integer index) const {
  if (index < 0 || index >= GroupCount()) TList::Error(SListIndexError, index);
  return FGroups[size_t(index)];
}

String TCustomDCGroupBar::DefaultCaption() const {
  const String base = DCMessage(SDCNewGroup);
  String candidate = base;
  // Tries the plain text, then the text with 1, 2 and so on. If the plain text and the one with 1
  // are taken, the result ends in 2.
  for (Integer n = 1; FindGroup(candidate); ++n) candidate = base + IntToStr(n);
  return candidate;
}

TDCOutBarGroup* TCustomDCGroupBar::AddGroup() {
  // The group gets the bar's own owner, usually the form, and GetChildren relies on that when the
  // groups are written. The caption goes straight into the field, so no caption event fires for
  // it.
  auto* group = new TDCOutBarGroup(Owner());
  group->FCaption = DefaultCaption();
  group->SetGroupBar(this);
  RealignActiveGroup();
  // The first group opens by itself. For later ones the index stays, and the realignment above has
  // already made room for the new caption.
  if (FActiveGroupIndex == -1) SetActiveGroupIndex(0);
  return group;
}

TDCOutBarGroup* TCustomDCGroupBar::FindGroup(const String& caption) const {
  for (TDCOutBarGroup* g : FGroups)
    if (g->Caption() == caption) return g;
  return nullptr;
}

void TCustomDCGroupBar::ActivateGroup(TDCOutBarGroup* group) { SetActiveGroupIndex(group->GroupIndex()); }

void TCustomDCGroupBar::AppendGroup(TDCOutBarGroup* group) {
  FGroups.push_back(group);
  group->FGroupBar = this;
  Invalidate();
}

void TCustomDCGroupBar::RemoveGroup(TDCOutBarGroup* group) {
  auto it = std::find(FGroups.begin(), FGroups.end(), group);
  if (it == FGroups.end()) return;
  const Integer removed = Integer(it - FGroups.begin());
  FGroups.erase(it);
  group->FGroupBar = nullptr;
  if (FHotIndex >= GroupCount()) FHotIndex = -1;
  if (FPressedIndex >= GroupCount()) FPressedIndex = -1;
  // While groups or the bar are being destroyed, nothing is placed or reported.
  if (FDestroyingGroups || ComponentState().Contains(csDestroying)) return;
  if (FGroups.empty()) {
    FActiveGroupIndex = -1;
    Invalidate();
    return;
  }
  // The index follows the group that stays shown; when the shown one goes,
  // the one before it takes its place.
  if (removed < FActiveGroupIndex || (removed == FActiveGroupIndex && FActiveGroupIndex > 0)) --FActiveGroupIndex;
  // Removing shown group 0 of three leaves the index at 0, which now names the former group 1, so
  // the page must be placed and shown even though the number is the same.
  RealignActiveGroup();
  Change();
  Invalidate();
}

void TCustomDCGroupBar::MoveGroup(TDCOutBarGroup* group, Integer newIndex) {
  const Integer n = GroupCount();
  const Integer oldIndex = group->GroupIndex();
  if (oldIndex < 0) return;
  // Positions out of range go to the nearest end.
  newIndex = std::clamp(newIndex, 0, n - 1);
  if (newIndex == oldIndex) return;
  FGroups.erase(FGroups.begin() + oldIndex);
  // The new index is the final position: it is applied after the erase, so it needs no correction.
  FGroups.insert(FGroups.begin() + newIndex, group);
  // The same group object stays active: the index follows it. The shown
  // group does not change, so nobody is asked.
  const Integer a = FActiveGroupIndex;
  // With B active in A, B, C, moving A from 0 to 2 gives B, C, A: the old index 0 is below 1 and 1
  // is not above 2, so the active index drops from 1 to 0 and still names B.
  Integer target = a;
  if (oldIndex == a) target = newIndex;
  else if (oldIndex < a && a <= newIndex) target = a - 1;
  else if (newIndex <= a && a < oldIndex) target = a + 1;
  if (target != a) {
    FActiveGroupIndex = target;
    RealignActiveGroup();
    Change();
  }
  Invalidate();
}

// ---- geometry ----

namespace {
TRect UsableArea(TCustomDCGroupBar* bar, TRect client) {
  if (bar->BorderStyle() == bsSingle) InflateRect(&client, -1, -1);
  return client;
}
}  // namespace

// The height includes the gap below the caption. Font heights may be negative, hence the absolute
// value: height -11 and gap 1 give 2 * 11 + 1 = 23. Index -1 asks for the automatic height without
// any group.
Integer TCustomDCGroupBar::GetCaptionHeight(Integer index) {
  if (index >= 0) {
    TDCOutBarGroup* g = Groups(index);
    if (!g->CaptionAutoSize()) return g->CaptionHeight() + FButtonSpace;
  }
  return 2 * std::abs(Font()->Height()) + FButtonSpace;
}

// Captions up to the active one stack down from the top, later ones up from the bottom, and the
// page lies between. In an area from 0 to 200, with three captions of height 23 including gap 1
// and group 0 active, they cover 0 to 22, 155 to 177 and 178 to 200.
TRect TCustomDCGroupBar::GetCaptionRect(Integer index) {
  if (index < 0 || index >= GroupCount()) TList::Error(SListIndexError, index);
  const TRect area = UsableArea(this, ClientRect());
  const Integer n = GroupCount(), a = FActiveGroupIndex, s = FButtonSpace;
  const Integer h = GetCaptionHeight(index);
  if (a != -1 && index > a) {
    Integer bottom = area.Bottom;
    for (Integer j = n - 1; j > index; --j) bottom -= GetCaptionHeight(j);
    return {area.Left, bottom - h + s, area.Right, bottom};
  }
  Integer top = area.Top;
  for (Integer j = 0; j < index; ++j) top += GetCaptionHeight(j);
  return {area.Left, top, area.Right, top + h - s};
}

// The page touches the captions on both sides, so the gap counted in their heights is given back.
// In the same example the top is 23 - 1 = 22 and the bottom 200 - 46 + 1 = 155. When the last
// group is active nothing lies below, and the bottom stays at the area's edge.
TRect TCustomDCGroupBar::GetGroupRect() {
  TRect r = UsableArea(this, ClientRect());
  const Integer n = GroupCount(), a = FActiveGroupIndex, s = FButtonSpace;
  if (n == 0) return r;
  if (a != -1) {
    Integer top = r.Top, bottom = r.Bottom;
    for (Integer j = 0; j <= a; ++j) top += GetCaptionHeight(j);
    for (Integer j = a + 1; j < n; ++j) bottom -= GetCaptionHeight(j);
    if (a < n - 1) bottom += s;
    top -= s;
    r.Top = top;
    r.Bottom = bottom;
  } else {
    r.Top += n * GetCaptionHeight(-1);
  }
  return r;
}

Integer TCustomDCGroupBar::GetGroupAt(Integer x, Integer y) {
  const Integer n = GroupCount();
  if (n == 1) return -1;  // a lone caption is inert
  const TRect area = UsableArea(this, ClientRect());
  if (x < area.Left || x > area.Right) return -1;
  const TRect page = GetGroupRect();
  const Integer a = FActiveGroupIndex;
  Integer result = -1;
  if (area.Top < y && y < page.Top) {
    // Takes caption heights off the distance from the top until nothing is left. With heights of
    // 23 and group 1 active, y = 30 leaves 7 after caption 0 and falls below 1 at caption 1. The
    // gap below a caption counts as part of it.
    Integer rest = y - area.Top;
    for (Integer i = 0; i <= a; ++i) {
      rest -= GetCaptionHeight(i);
      if (rest < 1) {
        result = i;
        break;
      }
    }
  } else if (page.Bottom < y && y < area.Bottom - 1) {
    // The same count for the lower stack, starting at the page's bottom edge with the first group
    // after the active one.
    Integer rest = y - page.Bottom;
    for (Integer i = a + 1; i < n; ++i) {
      rest -= GetCaptionHeight(i);
      if (rest < 1) {
        result = i;
        break;
      }
    }
  }
  if (result >= n) RaiseError(DCMessage(SDCAssertFailed));
  return result;
}

bool TCustomDCGroupBar::CanSelectGroup(Integer index) {
  if (index == -1) return false;
  // While loading or designing, disabled groups can be selected too, so that they can be restored
  // and edited.
  if (IsLoading() || IsDesigning()) return true;
  return Groups(index)->Enabled();
}

// ---- properties ----

void TCustomDCGroupBar::SetActiveGroupIndex(Integer value) {
  // Index -1 is ignored, so the shown group can be replaced but not closed through this call.
  if (value == FActiveGroupIndex || value == -1) return;
  if (IsLoading()) {
    // The groups may not have been read yet, so the index is kept for Loaded to apply.
    FDeferredIndex = value;
    return;
  }
  // The range is checked first, so that a wrong index gets our message and
  // not a list error from asking whether the group can be selected.
  if (value < 0 || value >= GroupCount())
    RaiseErrorFmt(DCMessage(SDCInvalidActiveGroupIndex), {0, GroupCount() - 1});
  if (!CanSelectGroup(value)) return;
  // With a caption being edited, the request just closes the editor and the active group stays.
  if (EditingIndex() != -1) {
    HideCaptionEditor();
    return;
  }
  TDCOutBarGroup* newGroup = FGroups[size_t(value)];
  // An index restored after loading is applied without asking OnChanging; any other change can be
  // refused here, before anything has moved.
  if (!FApplyingDeferred && !Changing(newGroup)) return;

  // GetGroupRect depends on the active index, so the old page is measured before the index changes
  // and the new one after it.
  const TRect oldPage = GetGroupRect();
  const bool forward = value > FActiveGroupIndex;
  TDCOutBarGroup* oldGroup = ActiveGroup();
  FActiveGroupIndex = value;
  const TRect newPage = GetGroupRect();

  // The slide needs a previous group to start from, a bar on screen and at least two frames;
  // otherwise the new page appears at once.
  if (!IsDesigning() && FFrequency >= 2 && oldGroup && Showing()) {
    Animate(oldPage, newPage, forward, newGroup);
  } else {
    newGroup->Place(newPage);
    newGroup->SetVisible(true);
    PaintNow();
  }
  if (oldGroup && oldGroup != newGroup) {
    // The old page is folded to zero height before it is hidden, so it no longer covers the new
    // one.
    oldGroup->Place({newPage.Left, newPage.Top, newPage.Right, newPage.Top});
    oldGroup->SetVisible(false);
  }
  newGroup->Place(newPage);
  Update();
  // Update has just carried out the pending painting, so the frame is drawn last, on top of it.
  if (CanPaintNow()) PaintFrame(newPage);
  // Reported last, so a handler finds the index and both pages in their final state.
  Change();
}

void TCustomDCGroupBar::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value) return;
  FBorderStyle = value;
  RealignActiveGroup();
  Invalidate();
}

void TCustomDCGroupBar::SetFlatGroups(bool value) {
  if (FFlatGroups == value) return;
  FFlatGroups = value;
  Invalidate();
}

void TCustomDCGroupBar::SetHotTrack(bool value) {
  if (FHotTrack == value) return;
  FHotTrack = value;
  Invalidate();
}

void TCustomDCGroupBar::SetButtonSpace(Integer value) {
  // A negative gap would make neighbouring captions overlap; zero is allowed and leaves no gap.
  if (value < 0) RaiseError(SInvalidPropertyValue);
  if (FButtonSpace == value) return;
  FButtonSpace = value;
  RealignActiveGroup();
}

void TCustomDCGroupBar::SetHotColor(TColor value) {
  if (FHotColor == value) return;
  FHotColor = value;
  Invalidate();
}

// This is the number of frames in the slide, not a time. 0 and 1 switch the slide off, and
// negative values are ignored.
void TCustomDCGroupBar::SetFrequency(Integer value) {
  if (value < 0) return;
  FFrequency = value;
}

void TCustomDCGroupBar::SetButtonSpaceColor(TColor value) {
  if (FButtonSpaceColor == value) return;
  FButtonSpaceColor = value;
  Invalidate();
}

// ---- events ----

void TCustomDCGroupBar::Change() {
  if (OnChange) OnChange(this);
}

bool TCustomDCGroupBar::Changing(TDCOutBarGroup* newGroup) {
  // Without a handler the change is allowed.
  bool allow = true;
  if (OnChanging) OnChanging(this, newGroup, allow);
  return allow;
}

void TCustomDCGroupBar::DoGroupCaptionChanged(TDCOutBarGroup* group) {
  if (OnGroupCaptionChanged) OnGroupCaptionChanged(this, group);
}

bool TCustomDCGroupBar::DoGroupCaptionChanging(TDCOutBarGroup* group, const TCaption& newCaption) {
  bool can = true;
  if (OnGroupCaptionChanging) OnGroupCaptionChanging(this, group, newCaption, can);
  return can;
}

// ---- placing and the life of the bar ----

void TCustomDCGroupBar::RealignActiveGroup() {
  // Everything that alters caption heights, the area or the order comes through here. Without an
  // active group there is no page to place, just a repaint.
  if (TDCOutBarGroup* g = ActiveGroup()) {
    g->Place(GetGroupRect());
    g->SetVisible(true);
  }
  Invalidate();
}

void TCustomDCGroupBar::HideCaptionEditor() {
  if (FCaptionEditor && FCaptionEditor->Visible()) FCaptionEditor->Hide();
}

Integer TCustomDCGroupBar::EditingIndex() const {
  return FCaptionEditor && FCaptionEditor->Visible() ? FCaptionEditor->GroupIndex() : -1;
}

void TCustomDCGroupBar::Loaded() {
  // The base class must run first: it ends the loading state, and while that lasts
  // SetActiveGroupIndex would put the index off again.
  TCustomControl::Loaded();
  if (FDeferredIndex != FActiveGroupIndex) {
    FApplyingDeferred = true;
    try {
      SetActiveGroupIndex(FDeferredIndex);
    } catch (...) {
      FApplyingDeferred = false;
      throw;
    }
    FApplyingDeferred = false;
  }
}

void TCustomDCGroupBar::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Without double-click messages, the second of two quick clicks arrives as an ordinary press, so
  // fast clicking on captions loses none.
  params.WindowClass.style &= ~CS_DBLCLKS;
}

void TCustomDCGroupBar::Resize() {
  // The page is placed before the base class reports the resize.
  RealignActiveGroup();
  TCustomControl::Resize();
}

void TCustomDCGroupBar::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Passes on the groups that belong to the root being written, in list order, so that reading
  // them back gives the same order.
  for (TDCOutBarGroup* g : FGroups)
    if (g->Owner() == root) proc(g);
}

// ---- painting ----

bool TCustomDCGroupBar::CanPaintNow() { return HandleAllocated() && !IsLoading(); }

void TCustomDCGroupBar::PaintNow() {
  if (CanPaintNow()) Paint();
}

void TCustomDCGroupBar::Paint() {
  PaintFrame(GetGroupRect());
  for (Integer i = 0; i < GroupCount(); ++i) PaintCaption(i);
}

void TCustomDCGroupBar::PaintFrame(const TRect& rect) {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  if (FBorderStyle == bsSingle) {
    TRect client = ClientRect();
    DrawEdge(c->Handle(), &client, BDR_SUNKENOUTER, BF_RECT | (Ctl3D() ? 0 : BF_FLAT));
  }
  if (FActiveGroupIndex != -1) {
    // This continues the sunken border's inner shadow along the page, one pixel to its left;
    // PaintCaption closes the gap between the caption and the page.
    if (FBorderStyle == bsSingle && Ctl3D()) {
      c->Pen()->SetColor(clBlack);
      c->MoveTo(rect.Left - 1, rect.Bottom - 1);
      c->LineTo(rect.Left - 1, rect.Top - 1);
    }
  } else {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(rect);
  }
}

void TCustomDCGroupBar::PaintCaption(Integer index) {
  // Ignoring a wrong index lets callers pass -1 or the index of a group that has gone.
  if (index < 0 || index >= GroupCount()) return;
  TDCOutBarGroup* group = FGroups[size_t(index)];
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  const TRect whole = GetCaptionRect(index);
  TRect r = whole;
  const bool pressed = FPressedLook && index == FPressedIndex;
  const bool hot = index == FHotIndex;
  DrawEdge(dc, &r, pressed ? (BDR_SUNKENOUTER | BDR_RAISEDINNER) : BDR_RAISEDINNER, BF_RECT);
  // DrawEdge was called without BF_ADJUST and leaves the rectangle as it was, so the edge is taken
  // off by hand.
  InflateRect(&r, -1, -1);
  c->SetFont(Font());
  if (hot && FHotTrack) c->Font()->SetColor(FHotColor);

  auto line = [c](TColor color, std::initializer_list<TPoint> points) {
    c->Pen()->SetColor(color);
    std::vector<TPoint> pts(points);
    c->Polyline(pts);
  };
  if (pressed) {
    line(clBlack, {{r.Left - 2, r.Bottom}, {r.Left - 2, r.Top - 1}, {r.Right + 1, r.Top - 1}});
    line(clGray, {{r.Left - 1, r.Bottom}, {r.Left - 1, r.Top}, {r.Right + 1, r.Top}});
    r.Top += 1;
  } else if (FFlatGroups && !hot) {
    // A flat caption has just its thin edge; the active one also gets a black line that separates
    // it from its page.
    if (index == FActiveGroupIndex) line(clBlack, {{r.Left - 2, r.Bottom}, {r.Right + 1, r.Bottom}});
  } else {
    // The raised look has a double shadow on the right and bottom, which is why the face loses a
    // pixel on those sides below.
    line(clGray, {{r.Left - 2, r.Bottom}, {r.Left - 2, r.Top - 2}});
    line(clBlack, {{r.Left - 2, r.Bottom}, {r.Right, r.Bottom}, {r.Right, r.Top - 2}});
    line(clGray, {{r.Left - 1, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}, {r.Right - 1, r.Top - 1}});
    r.Right -= 1;
    r.Bottom -= 1;
  }

  c->Brush()->SetColor(group->Color());
  c->FillRect(r);
  SetBkColor(dc, COLORREF(ColorToRGB(group->Color())));
  // Set after the hot colour, so a group that can't be selected stays gray under the pointer.
  if (!CanSelectGroup(index)) c->Font()->SetColor(clGrayText);
  TRect text = r;
  // The text moves with the pressed face.
  if (pressed) OffsetRect(&text, 1, 1);
  // Ampersands in captions are shown as they are, and text that is too long ends in dots.
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  switch (group->CaptionAlignment()) {
    case taLeftJustify: format |= DT_LEFT; break;
    case taRightJustify: format |= DT_RIGHT; break;
    default: format |= DT_CENTER; break;
  }
  DrawCanvasText(c, group->Caption(), text, format);

  // The gap under the button.
  const bool lastAtBottom = index == GroupCount() - 1 && FActiveGroupIndex != -1 && index > FActiveGroupIndex;
  if (index == FActiveGroupIndex) {
    // The page follows the active caption, so no gap is filled here; just the dark line at the
    // left edge is carried across it.
    if (FBorderStyle == bsSingle && Ctl3D() && FButtonSpace > 0) {
      const Integer x = UsableArea(this, ClientRect()).Left - 1;
      line(clBlack, {{x, whole.Bottom}, {x, whole.Bottom + FButtonSpace}});
    }
  } else if (!lastAtBottom && FButtonSpace > 0) {
    // The lowest caption of the bottom stack ends at the edge of the area and has no gap to fill.
    c->Brush()->SetColor(FButtonSpaceColor);
    c->FillRect({r.Left - 1, whole.Bottom, whole.Right, whole.Bottom + FButtonSpace});
  }
}

// ---- the slide ----

void TCustomDCGroupBar::Animate(const TRect& a, const TRect& b, bool forward, TDCOutBarGroup* newGroup) {
  // The strip covers both pages and the captions that travel between them. Going from group 0 with
  // page 22 to 155 to group 1 with page 45 to 178, it runs from 22 to 178.
  const TRect c = b.Top > a.Top ? TRect{a.Left, a.Top, a.Right, b.Bottom} : TRect{b.Left, b.Top, b.Right, a.Bottom};
  const double step = double(b.Height()) / FFrequency;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Tall enough for the strip and the new page one above the other: 156 + 133 = 289 rows in that
  // example.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, c.Width(), c.Height() + b.Height());
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  HDC dc = Canvas()->Handle();

  // The new group paints itself off screen into the bitmap.
  newGroup->Place({GetSystemMetrics(SM_CXSCREEN) + b.Left, b.Top, GetSystemMetrics(SM_CXSCREEN) + b.Right, b.Bottom});
  // One screen width to the right, the group can be visible for PaintTo without covering the old
  // page, which is copied from the window.
  newGroup->SetVisible(true);
  // Going forward the new page lies below the strip in the bitmap, going back above it, so one
  // block copied from row b.Height() on moves captions and page together.
  if (forward) {
    BitBlt(mem, 0, 0, c.Width(), c.Height(), dc, c.Left, c.Top, SRCCOPY);
    newGroup->PaintTo(mem, 0, c.Height());
  } else {
    newGroup->PaintTo(mem, 0, 0);
    BitBlt(mem, 0, b.Height(), c.Width(), c.Height(), dc, c.Left, c.Top, SRCCOPY);
  }
  newGroup->Place(b);
  newGroup->SetVisible(true);
  dc = Canvas()->Handle();
  PaintFrame(c);

  for (Integer k = 0; k < FFrequency; ++k) {
    // Worked out from the frame number, so rounding doesn't add up. With 133 rows and 10 frames
    // the step is 13.3, and the offsets are 0, 13, 26 up to 119.
    const Integer d = Integer(k * step);
    if (forward) {
      // The travelling captions climb from the old page's bottom edge and uncover the first d rows
      // of the new page below them.
      BitBlt(dc, c.Left, a.Bottom - d, c.Width(), b.Bottom - a.Bottom + d, mem, 0, b.Height(), SRCCOPY);
    } else {
      // The old strip slides down by d rows, and the first d rows of the new page fill the space
      // above it.
      BitBlt(dc, c.Left, c.Top + d, c.Width(), c.Height() - d, mem, 0, b.Height(), SRCCOPY);
      BitBlt(dc, c.Left, c.Top, c.Width(), d, mem, 0, 0, SRCCOPY);
    }
    AnimationFrameDrawn(k);
  }
  // A bitmap can't be deleted while it is selected into a device context, so the former one goes
  // back first.
  SelectObject(mem, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
  // The last frame stops one step short of the end, and this full painting completes the picture.
  PaintNow();
}

// ---- mouse, timers, cursor ----

TPoint TCustomDCGroupBar::CursorInClient() {
  TPoint p;
  GetCursorPos(&p);
  return ScreenToClient(p);
}

void TCustomDCGroupBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbRight) HideCaptionEditor();
  if (button == mbLeft) {
    const Integer i = GetGroupAt(x, y);
    if (i != -1 && CanSelectGroup(i)) {
      // The press just marks the caption; the group changes in ReleasePressed. In the designer the
      // caption isn't drawn pressed.
      FPressedIndex = i;
      FPressedLook = !IsDesigning();
      if (CanPaintNow()) PaintCaption(i);
    } else {
      FPressedLook = false;
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomDCGroupBar::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  const Integer i = GetGroupAt(x, y);
  if (MouseCapture()) {
    // During a press just the pressed caption reacts: it rises when the pointer leaves it and
    // sinks when it returns. A capture that began elsewhere is ignored.
    if (FPressedIndex == -1) return;
    const bool on = i == FPressedIndex;
    FHotIndex = i;
    if (on != FPressedLook) {
      FPressedLook = on;
      if (CanPaintNow()) PaintCaption(FPressedIndex);
    }
    return;
  }
  if (i != -1 && CanSelectGroup(i) && i != FHotIndex) {
    if (ShowHint() && Application) Application->CancelHint();
    // Moves stop arriving once the pointer has left the window, so a timer watches for that and is
    // started once per visit.
    if (!FHotTimerRunning && HandleAllocated()) {
      SetTimer(Handle(), HotTrackTimerID, HotTrackInterval, nullptr);
      FHotTimerRunning = true;
    }
    SetHotIndex(i);
    // The bar has a single hint, so it takes over the one of the group under the pointer.
    SetHint(FGroups[size_t(i)]->Hint());
  }
}

void TCustomDCGroupBar::SetHotIndex(Integer index) {
  const Integer old = FHotIndex;
  // Stored before painting, because PaintCaption reads it to choose the look. The caption under
  // the open editor is skipped so that it isn't drawn over the text field.
  FHotIndex = index;
  if (!CanPaintNow()) return;
  const Integer editing = EditingIndex();
  if (old >= 0 && old < GroupCount() && old != editing) PaintCaption(old);
  if (index >= 0 && index != editing) PaintCaption(index);
}

void TCustomDCGroupBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button == mbLeft && FPressedIndex != -1) ReleasePressed({x, y});
}

void TCustomDCGroupBar::ReleasePressed(TPoint at) {
  const Integer pressed = FPressedIndex;
  // Cleared before anything else, since activating the group runs handlers and may change the
  // capture; a second call for the same press must find nothing to do.
  FPressedIndex = -1;
  FPressedLook = false;
  // The pressed group may have been removed while the button was down.
  if (pressed >= GroupCount()) return;
  if (GetGroupAt(at.X, at.Y) == pressed) {
    FHotIndex = -1;
    if (CanPaintNow()) PaintCaption(pressed);
    SetActiveGroupIndex(pressed);
    // Hot tracking resumes from where the pointer is now.
    if (HandleAllocated()) {
      TPoint p = CursorInClient();
      Perform(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(p.X), WORD(p.Y)));
    }
  } else if (CanPaintNow()) {
    PaintCaption(pressed);
  }
}

void TCustomDCGroupBar::HotTimerTick() {
  TPoint p = CursorInClient();
  // While the pointer is on a caption the timer runs on; off the captions it stops itself and the
  // hot look is taken back.
  if (GetGroupAt(p.X, p.Y) != -1) return;
  if (HandleAllocated()) KillTimer(Handle(), HotTrackTimerID);
  FHotTimerRunning = false;
  SetHotIndex(-1);
}

void TCustomDCGroupBar::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  const TRect client = ClientRect();
  // Accepts within the client area by default; the base class gets the flag by reference and can
  // change it.
  accept = x >= 0 && y >= 0 && x < client.Right - 1 && y < client.Bottom - 1;
  TCustomControl::DragOver(source, x, y, state, accept);
  const Integer i = state == dsDragLeave ? -1 : GetGroupAt(x, y);
  if (i == -1) {
    FDragTimer->SetEnabled(false);
    FDragOverIndex = -1;
  } else if (i != FDragOverIndex) {
    FDragOverIndex = i;
    // Off and on again restarts the count, so each caption needs its own full wait.
    FDragTimer->SetEnabled(false);
    FDragTimer->SetEnabled(true);
  }
}

void TCustomDCGroupBar::DragTimerTick(TObject*) {
  // Stopped first, so one wait opens at most one group.
  FDragTimer->SetEnabled(false);
  const Integer i = FDragOverIndex;
  FDragOverIndex = -1;
  if (i == -1) return;
  // The cursor is checked again, because it may have left the caption since the last DragOver.
  TPoint p = CursorInClient();
  if (GetGroupAt(p.X, p.Y) == i) SetActiveGroupIndex(i);
}

void TCustomDCGroupBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_TIMER:
      if (m.WParam == HotTrackTimerID) {
        HotTimerTick();
        return;
      }
      break;
    case WM_ERASEBKGND:
      // With a page shown, the page and the captions paint the area themselves, and erasing it
      // first would flicker.
      for (TDCOutBarGroup* g : FGroups)
        if (g->Visible()) {
          m.Result = 1;
          return;
        }
      break;
    case WM_SETCURSOR:
      // Just for the bar's own client area, so child windows keep their cursors. In the designer
      // the hand needs Ctrl held down.
      if (HWND(m.WParam) == Handle() && LOWORD(std::uintptr_t(m.LParam)) == HTCLIENT && Screen) {
        TPoint p = CursorInClient();
        const bool ctrl = GetShiftStateNow().Contains(ssCtrl);
        const Integer i = GetGroupAt(p.X, p.Y);
        if (i != -1 && i != EditingIndex() && (!IsDesigning() || ctrl)) {
          ::SetCursor(Screen->Cursors(crHandPoint));
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (FPressedIndex != -1) {
        // Losing the capture ends the press at the cursor's present place, as a release does. Of
        // this and MouseUp, whichever comes second finds FPressedIndex at -1 and does nothing.
        TCustomControl::Dispatch(m);
        ReleasePressed(CursorInClient());
        return;
      }
      break;
    case CM_CTL3DCHANGED:
      TCustomControl::Dispatch(m);
      RealignActiveGroup();
      return;
    case CM_FONTCHANGED:
      // The base class goes first so that the new font is in force when the automatic caption
      // heights are measured again.
      TCustomControl::Dispatch(m);
      RealignActiveGroup();
      return;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

// Form descriptions name their classes as text, so the classes must be registered before such a
// description is read.
void RegisterOutBarClasses() {
  RegisterClasses({TDCGroupBar::StaticClass(), TDCOutBarGroup::StaticClass(), TDCScrollButton::StaticClass(),
                   TDCOutBarGroupEdit::StaticClass(), TDCVertListView::StaticClass(),
                   TDCOutBarVertListView::StaticClass(), TDCOutBar::StaticClass()});
}
