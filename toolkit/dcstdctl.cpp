/*
 * Builds and maintains a panel with two child panes and a splitter. The constructor makes the
 * three children, and Loaded may replace them with ones read from a stream before the visibility
 * flags take effect. The align and visibility setters store their value at once but touch the
 * controls only outside loading, and for visibility only outside the designer. The Apply methods
 * change the panes and call UpdateSplitter, which shows or hides the splitter and repositions it
 * through PlaceSplitter. Notification can set the child pointers to null, so the layout code tests
 * them before use.
 */
#include "toolkit/dcstdctl.h"

#include <cmath>
#include <cstdlib>

#include "platform/Forms.h"

IMPLEMENT_CLASS(TDCSplitter, p) { p.Prop("Version", &TDCSplitter::Version, nullptr); }
IMPLEMENT_CLASS(TMDCSplitter, p) {}
IMPLEMENT_CLASS(TMPanel, p) {}
IMPLEMENT_CLASS(TCustomSplitterPanel, p) {}
IMPLEMENT_CLASS(TDCSplitPanel, p) {
  using S = TDCSplitPanel;
  // Values equal to their default are left out of the stream, so these defaults must agree with
  // the initial field values and with the constructor's SetBeveled(true).
  p.Prop("RightAlign", &S::RightAlign, &S::SetRightAlign).Default(spRight);
  p.Prop("LeftVisible", &S::LeftVisible, &S::SetLeftVisible).Default(true);
  p.Prop("RightVisible", &S::RightVisible, &S::SetRightVisible).Default(true);
  p.Prop("SplitterBeveled", &S::SplitterBeveled, &S::SetSplitterBeveled).Default(true);
  p.Prop("Version", &S::Version, nullptr);
}

void RegisterDCStdCtlClasses() {
  RegisterClasses({TDCSplitPanel::StaticClass(), TMPanel::StaticClass(), TMDCSplitter::StaticClass(),
                   TDCSplitter::StaticClass()});
}

namespace {

constexpr Integer SplitterThickness = 3;

TAlign AlignOf(TSpAlign a) {
  switch (a) {
    case spTop: return alTop;
    case spBottom: return alBottom;
    case spLeft: return alLeft;
    default: return alRight;
  }
}

bool Across(TAlign a) { return a == alTop || a == alBottom; }

// Value × num ÷ den, rounded to the nearest; 0 for a zero den.
Integer Proportion(Integer value, Integer num, Integer den) {
  if (den == 0) return 0;
  return Integer(std::lround(double(value) * double(num) / double(den)));
}

}  // namespace

void TMDCSplitter::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DESIGNHITTEST) {
    // A result of 1 tells the form designer to let the splitter handle the mouse itself.
    Message.Result = 1;
    return;
  }
  TDCSplitter::Dispatch(Message);
}

void TMPanel::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (Integer i = 0; i < ControlCount(); i++) Proc(Controls(i));
}

TCustomSplitterPanel::TCustomSplitterPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  SetBounds(0, 0, 300, 150);
  auto pane = [this](TAlign align) {
    // The panel is both owner and parent: ownership frees the pane, parenthood displays it.
    auto* p = new TMPanel(this);
    p->SetParent(this);
    p->SetText(String());
    p->SetBevelInner(bvNone);
    p->SetBevelOuter(bvNone);
    p->SetAlign(align);
    return p;
  };
  FRightPane = pane(alRight);
  FLeftPane = pane(alClient);
  FSplitter = new TMDCSplitter(this);
  FSplitter->SetParent(this);
  FPanes = {FLeftPane, FRightPane};
  PlaceSplitter(FRightPane);
  FSplitter->SetBeveled(true);
}

TCustomSplitterPanel::~TCustomSplitterPanel() { FPanes.clear(); }

// The owner counts too: while it loads, a setting applied now would work on panes that Loaded may
// still replace.
bool TCustomSplitterPanel::IsLoading() const {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return true;
  TComponent* owner = Owner();
  return owner && owner->ComponentState().Contains(csLoading);
}

bool TCustomSplitterPanel::SplitterBeveled() const { return FSplitter && FSplitter->Beveled(); }

void TCustomSplitterPanel::SetSplitterBeveled(bool Value) {
  if (FSplitter) FSplitter->SetBeveled(Value);
}

// Takes the side from the pane's own Align. A right pane docked at Left 200 puts the splitter at
// 200 - 3 - 1 = 196.
void TCustomSplitterPanel::PlaceSplitter(TControl* Pane) {
  if (!FSplitter || !Pane) return;
  TAlign a = Pane->Align();
  FSplitter->SetAlign(a);
  switch (a) {
    case alTop:
      FSplitter->SetHeight(SplitterThickness);
      FSplitter->SetTop(Pane->Top() + Pane->Height() + 1);
      break;
    case alBottom:
      FSplitter->SetHeight(SplitterThickness);
      FSplitter->SetTop(Pane->Top() - FSplitter->Height() - 1);
      break;
    case alLeft:
      FSplitter->SetWidth(SplitterThickness);
      FSplitter->SetLeft(Pane->Left() + Pane->Width() + 1);
      break;
    case alRight:
      FSplitter->SetWidth(SplitterThickness);
      FSplitter->SetLeft(Pane->Left() - FSplitter->Width() - 1);
      break;
    default: break;
  }
  // This line can hide the splitter but not show it again, so UpdateSplitter makes it visible
  // before calling here.
  FSplitter->SetVisible(a != alNone && a != alClient && FSplitter->Visible());
}

void TCustomSplitterPanel::SetRightAlign(TSpAlign Value) {
  if (FRightAlign == Value) return;
  FRightAlign = Value;
  // While loading, only the field is set; Loaded later places the splitter by the right pane's own
  // Align.
  if (IsLoading() || !FRightPane) return;
  TAlign old = FRightPane->Align(), now = AlignOf(Value);
  Integer w = FRightPane->Width(), h = FRightPane->Height();
  // Turned across, the pane keeps its share of the panel: 100 of a width of 300 becomes 50 of a
  // height of 150. A pane that fills the panel (alClient) has no docked width to convert.
  if (Across(now) && !Across(old) && old != alClient) h = Proportion(w, Height(), Width());
  else if (!Across(now) && Across(old)) w = Proportion(h, Width(), Height());
  FRightPane->SetAlign(now);
  // Set after SetAlign, because aligning may already have stretched the pane.
  FRightPane->SetBounds(FRightPane->Left(), FRightPane->Top(), w, h);
  PlaceSplitter(FRightPane);
}

void TCustomSplitterPanel::UpdateSplitter() {
  if (!FSplitter || !FLeftPane || !FRightPane) return;
  bool both = FLeftPane->Visible() && FRightPane->Visible();
  FSplitter->SetVisible(both);
  if (both) PlaceSplitter(FRightPane);
}

// Compares the wanted state with the pane's present one, so the right pane's place is saved only
// on a real change. A second call while hidden would otherwise save alClient and the full size,
// and the old place would be lost.
void TCustomSplitterPanel::ApplyLeftVisible() {
  if (!FLeftPane || !FRightPane) return;
  if (!FLeftVisible && FLeftPane->Visible()) {
    FSavedWidth = FRightPane->Width();
    FSavedHeight = FRightPane->Height();
    FSavedAlign = FRightPane->Align();
    FRightPane->SetAlign(alClient);
  } else if (FLeftVisible && !FLeftPane->Visible()) {
    FRightPane->SetAlign(FSavedAlign);
    FRightPane->SetBounds(FRightPane->Left(), FRightPane->Top(), FSavedWidth, FSavedHeight);
  }
  FLeftPane->SetVisible(FLeftVisible);
  UpdateSplitter();
}

void TCustomSplitterPanel::ApplyRightVisible() {
  if (!FRightPane) return;
  FRightPane->SetVisible(FRightVisible);
  UpdateSplitter();
  if (Visible()) {
    // hidden and shown again, the panel lays its panes out anew
    SetVisible(false);
    SetVisible(true);
  }
}

void TCustomSplitterPanel::SetLeftVisible(bool Value) {
  if (FLeftVisible == Value) return;
  FLeftVisible = Value;
  // In the designer the flag is stored, but the pane stays visible.
  if (!IsLoading() && !IsDesigning()) ApplyLeftVisible();
}

void TCustomSplitterPanel::SetRightVisible(bool Value) {
  if (FRightVisible == Value) return;
  FRightVisible = Value;
  if (!IsLoading() && !IsDesigning()) ApplyRightVisible();
}

void TCustomSplitterPanel::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TControl* c : {static_cast<TControl*>(FLeftPane), static_cast<TControl*>(FRightPane),
                      static_cast<TControl*>(FSplitter)})
    if (c) Proc(c);
}

void TCustomSplitterPanel::Loaded() {
  TCustomPanel::Loaded();
  if (ControlCount() > 3) {
    // The description brought panes and a splitter of its own: they replace the made ones.
    TControl* made[] = {FSplitter, FLeftPane, FRightPane};
    // Cleared before the deletions, so no member points at a freed control if code runs during
    // them.
    FSplitter = nullptr;
    FLeftPane = FRightPane = nullptr;
    for (TControl* c : made) delete c;
    std::vector<TControl*> children;
    for (Integer i = 0; i < ControlCount(); i++) children.push_back(Controls(i));
    // The expected order is splitter, left pane, right pane. A child of another class leaves its
    // pointer null.
    if (children.size() >= 3) {
      FSplitter = dynamic_cast<TMDCSplitter*>(children[0]);
      FLeftPane = dynamic_cast<TMPanel*>(children[1]);
      FRightPane = dynamic_cast<TMPanel*>(children[2]);
    }
    FPanes = {FLeftPane, FRightPane};
  }
  PlaceSplitter(FRightPane);
  // Applies the visibility flags that the setters merely stored during loading.
  if (!IsDesigning()) {
    ApplyLeftVisible();
    ApplyRightVisible();
  }
}

void TCustomSplitterPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // panes read from a description belong to the form and may go first
  if (AComponent == FLeftPane) FLeftPane = nullptr;
  if (AComponent == FRightPane) FRightPane = nullptr;
  if (AComponent == FSplitter) FSplitter = nullptr;
  std::erase(FPanes, AComponent);
}

// Client must be in the panel's own coordinates. With a horizontal splitter at Top 100, Y from 98
// to 102 counts as a hit.
bool TCustomSplitterPanel::OverSplitter(TPoint Client) const {
  if (!FSplitter || !FSplitter->Visible()) return false;
  if (Across(FSplitter->Align())) return std::abs(Client.Y - FSplitter->Top()) < 3;
  return std::abs(Client.X - FSplitter->Left()) < 3;
}

void TCustomSplitterPanel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST:
      TCustomPanel::Dispatch(Message);
      // WM_SETCURSOR carries no mouse position, so the point is kept here for it, converted from
      // screen coordinates.
      if (HandleAllocated()) FHitPoint = ScreenToClient({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      return;
    case WM_SETCURSOR:
      if (IsDesigning() && OverSplitter(FHitPoint)) {
        ::SetCursor(Screen->Cursors(Across(FSplitter->Align()) ? crVSplit : crHSplit));
        Message.Result = 1;
        return;
      }
      break;
    case CM_DESIGNHITTEST:
      if (OverSplitter({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)})) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_WINDOWPOSCHANGED:
      // The base goes first so that Width and Height are current. A pane now larger than the panel
      // shrinks to half of it: with the panel cut to 200, a 300 wide pane becomes 100.
      TCustomPanel::Dispatch(Message);
      if (IsDesigning() && FRightPane) {
        if (FRightPane->Width() > Width()) FRightPane->SetWidth(Width() / 2);
        if (FRightPane->Height() > Height()) FRightPane->SetHeight(Height() / 2);
      }
      return;
    default: break;
  }
  TCustomPanel::Dispatch(Message);
}
