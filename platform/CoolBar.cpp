/*
 * Arranges child controls in horizontal rows of bands and draws the frame, grip and text of each
 * band. Measure works out the band rectangles afresh on each call, and AlignControls, Paint and
 * BandRect use its result, so placement and drawing agree. A change to a band is announced with
 * Changed, which reaches TCoolBands::Update and from there Relayout. The link between a control
 * and its band is FControl, set from the band's side by SetControl and from the bar's side when a
 * child arrives or leaves. Layout waits until loading is over and stops once FBands is null.
 */
#include "platform/CoolBar.h"

#include <algorithm>

#include "platform/ComCtrls.h"

namespace {
constexpr Integer kEdge = 2;        // the etched frame round a band
// With a band at x = 0, Paint puts the grip lines at 4 to 6 and 7 to 9, and the text starts at 12,
// which is kEdge + kGripWidth.
constexpr Integer kGripWidth = 10;  // margin, the grip's two lines, the gap after them
constexpr Integer kTextGap = 6;
}  // namespace

// ===========================================================================
// TCoolBand

IMPLEMENT_CLASS(TCoolBand, p) {
  // The defaults here repeat the initial values of FBreak, FMinHeight and FVisible in the class,
  // so a change to one needs the same change to the other.
  p.Prop("Break", &TCoolBand::Break, &TCoolBand::SetBreak).Default(true);
  p.Prop("Control", &TCoolBand::Control, &TCoolBand::SetControl);
  p.Prop("MinHeight", &TCoolBand::MinHeight, &TCoolBand::SetMinHeight).Default(25);
  p.Prop("Text", &TCoolBand::Text, &TCoolBand::SetText);
  p.Prop("Visible", &TCoolBand::Visible, &TCoolBand::SetVisible).Default(true);
  p.Prop("Width", &TCoolBand::Width, &TCoolBand::SetWidth).NoDefault();
}

TCoolBand::TCoolBand(TCollection* c) : TCollectionItem(c) {}

TCoolBand::~TCoolBand() {
  // The control stays on the bar, without a band.
  FControl = nullptr;
}

void TCoolBand::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TCoolBand*>(source)) {
    FText = s->FText;
    FWidth = s->FWidth;
    FBreak = s->FBreak;
    FMinHeight = s->FMinHeight;
    FVisible = s->FVisible;
    // Goes through the setter because a control may sit in one band only: if both bands are on the
    // same bar, the source band loses it.
    SetControl(s->FControl);
    Changed(true);
    return;
  }
  TCollectionItem::Assign(source);
}

String TCoolBand::DisplayName() {
  if (!FText.empty()) return FText;
  if (FControl && !FControl->Name().empty()) return FControl->Name();
  return TCollectionItem::DisplayName();
}

TCoolBar* TCoolBand::CoolBar() const {
  return Collection() ? dynamic_cast<TCoolBar*>(GetPersistentOwner(Collection())) : nullptr;
}

void TCoolBand::SetControl(TWinControl* v) {
  if (FControl == v) return;
  TCoolBar* bar = CoolBar();
  // A control sits in one band at most.
  if (v && bar)
    if (TCoolBand* other = bar->Bands()->FindBand(v); other && other != this) other->FControl = nullptr;
  // Must come before SetParent. The new parent is told of the child and looks for its band; were
  // this field not yet set, it would find none and add a second band for the same control.
  FControl = v;
  if (v && bar && v->Parent() != bar && v != bar) v->SetParent(bar);
  Changed(true);
}

void TCoolBand::SetText(const String& v) {
  if (FText == v) return;
  FText = v;
  Changed(true);
}
void TCoolBand::SetWidth(Integer v) {
  // Clamped before the comparison, so -5 on a band of width 0 changes nothing. A width of 0 still
  // shows the header, as Measure widens the band to fit it.
  v = std::max<Integer>(v, 0);
  if (FWidth == v) return;
  FWidth = v;
  Changed(true);
}
void TCoolBand::SetBreak(bool v) {
  if (FBreak == v) return;
  FBreak = v;
  Changed(true);
}
void TCoolBand::SetMinHeight(Integer v) {
  v = std::max<Integer>(v, 0);
  if (FMinHeight == v) return;
  FMinHeight = v;
  Changed(true);
}
void TCoolBand::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  // AlignControls skips hidden bands, so without this the control would stay visible at its last
  // position.
  if (FControl) FControl->SetVisible(v);
  Changed(true);
}

// ===========================================================================
// TCoolBands

IMPLEMENT_CLASS(TCoolBands, p) {}

TCoolBands::TCoolBands(TCoolBar* owner) : TOwnedCollection(owner, TCoolBand::StaticClass()) {}

TCoolBand* TCoolBands::FindBand(TControl* control) const {
  // A null would otherwise match the first band that holds no control.
  if (!control) return nullptr;
  for (Integer i = 0; i < Count(); ++i)
    if (TCoolBand* b = Band(i); b && b->Control() == control) return b;
  return nullptr;
}

void TCoolBands::Update(TCollectionItem*) {
  if (auto* bar = dynamic_cast<TCoolBar*>(Owner()); bar && bar->FBands) bar->Relayout();
}

// ===========================================================================
// TCoolBar

IMPLEMENT_CLASS(TCoolBar, p) {
  p.Prop("Align", &TCoolBar::Align, &TCoolBar::SetAlign).Default(alTop);
  p.Prop("AutoSize", &TCoolBar::AutoSize, &TCoolBar::SetAutoSize).Default(false);
  p.Prop("Bands", &TCoolBar::Bands, &TCoolBar::SetBands);
}

TCoolBar::TCoolBar(TComponent* owner) : TCustomControl(owner), FBands(new TCoolBands(this)) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  FBrush->SetColor(FColor);
  FWidth = 150;
  FHeight = 75;
  FAlign = alTop;
}

TCoolBar::~TCoolBar() {
  TCoolBands* bands = FBands;
  FBands = nullptr;  // the children leaving with the window find no bands
  delete bands;
}

void TCoolBar::SetAutoSize(bool v) {
  if (FAutoSize == v) return;
  FAutoSize = v;
  Relayout();
}

// Without text this is 2 + 10 = 12; a text 40 pixels wide makes it 12 + 40 + 6 = 58.
Integer TCoolBar::HeaderWidth(TCoolBand* band) {
  Integer w = kEdge + kGripWidth;
  if (!band->Text().empty()) w += ScreenTextExtent(Font(), band->Text()).cx + kTextGap;
  return w;
}

TCoolBar::Layout TCoolBar::Measure() {
  Layout l;
  Integer n = FBands ? FBands->Count() : 0;
  l.bands.assign(size_t(n), TRect());
  Integer right = GetClientRect().Right;
  Integer y = 0;
  std::vector<Integer> row;  // the bands of the row being filled
  // Closes the current row: the tallest need sets its height, then the bands are placed from left
  // to right. It does nothing on an empty row, so a Break on the first visible band leaves no gap
  // above it.
  auto endRow = [&]() {
    if (row.empty()) return;
    Integer h = 0;
    for (Integer i : row) {
      TCoolBand* b = FBands->Band(i);
      // AlignControls later stretches the control to the row height less both edges, and this adds
      // them back, so a repeated pass gives the same height: a row of 40 makes the control 36, and
      // 36 + 4 is 40 again.
      Integer child = b->Control() ? b->Control()->Height() + 2 * kEdge : 0;
      h = std::max({h, b->MinHeight(), child});
    }
    Integer x = 0;
    for (size_t k = 0; k < row.size(); ++k) {
      TCoolBand* b = FBands->Band(row[k]);
      Integer least = HeaderWidth(b) + kEdge;
      Integer w = std::max(b->Width(), least);
      // The last band runs to the client's right edge but never gets narrower than its header.
      // With right = 300 and least = 14, a band at x = 100 ends at 300, while one at x = 290 ends
      // at 304, past the edge.
      Integer r = k + 1 == row.size() ? std::max(right, x + least) : x + w;
      l.bands[size_t(row[k])] = TRect{x, y, r, y + h};
      x = r;
    }
    y += h;
    row.clear();
  };
  for (Integer i = 0; i < n; ++i) {
    TCoolBand* b = FBands->Band(i);
    // Hidden bands keep their empty rectangle, so indexes still match the collection. Their Break
    // is ignored too, and the next band may join the row before.
    if (!b || !b->Visible()) continue;
    if (b->Break()) endRow();
    row.push_back(i);
  }
  endRow();
  l.height = y;
  return l;
}

TRect TCoolBar::BandRect(Integer index) {
  Layout l = Measure();
  return index >= 0 && index < Integer(l.bands.size()) ? l.bands[size_t(index)] : TRect();
}

TRect TCoolBar::BandClientRect(Integer index) {
  TRect r = BandRect(index);
  // Also covers an index out of range, for which BandRect returns an empty rectangle, so Band is
  // not called with it below.
  if (IsRectEmpty(&r)) return r;
  return TRect{r.Left + HeaderWidth(FBands->Band(index)), r.Top + kEdge, r.Right - kEdge, r.Bottom - kEdge};
}

void TCoolBar::Relayout() {
  if (!FBands || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  TRect r = GetClientRect();
  AlignControls(nullptr, r);
  Invalidate();
}

void TCoolBar::AlignControls(TControl* control, TRect& rect) {
  // SetBounds and FitBarHeight can change sizes and lead back here through WM_SIZE and Relayout;
  // the flag ends such a nested call at once. It is cleared on an exception as well, or the bar
  // would never lay out again.
  if (FLayingOut || !FBands || ComponentState().Contains(csLoading)) return;
  FLayingOut = true;
  try {
    Layout l = Measure();
    for (Integer i = 0; i < FBands->Count(); ++i) {
      TCoolBand* b = FBands->Band(i);
      if (!b || !b->Control() || IsRectEmpty(&l.bands[size_t(i)])) continue;
      TRect r = l.bands[size_t(i)];
      r = TRect{r.Left + HeaderWidth(b), r.Top + kEdge, r.Right - kEdge, r.Bottom - kEdge};
      b->Control()->SetBounds(r.Left, r.Top, std::max<Integer>(0, r.Width()), std::max<Integer>(0, r.Height()));
    }
    if (FAutoSize) FitBarHeight(this, l.height);
  } catch (...) {
    FLayingOut = false;
    throw;
  }
  FLayingOut = false;
}

void TCoolBar::Loaded() {
  // The inherited call comes first because it ends the csLoading state, during which Relayout
  // returns without doing anything.
  TCustomControl::Loaded();
  Relayout();
}

void TCoolBar::Paint() {
  TCanvas* c = Canvas();
  TRect client = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(client);
  c->Font()->Assign(Font());
  Layout l = Measure();
  for (Integer i = 0; i < FBands->Count(); ++i) {
    TRect r = l.bands[size_t(i)];
    TCoolBand* b = FBands->Band(i);
    if (!b || IsRectEmpty(&r)) continue;
    TRect e = r;
    DrawEdge(c->Handle(), &e, EDGE_ETCHED, BF_RECT);
    // The grip: two raised lines down the band's left edge.
    for (Integer k = 0; k < 2; ++k) {
      TRect g{r.Left + kEdge + 2 + 3 * k, r.Top + kEdge + 2, r.Left + kEdge + 4 + 3 * k, r.Bottom - kEdge - 2};
      DrawEdge(c->Handle(), &g, BDR_RAISEDINNER, BF_RECT);
    }
    c->Refresh();
    if (!b->Text().empty()) {
      // HeaderWidth includes kTextGap, so the rectangle ends 6 pixels after the text, where the
      // control begins.
      TRect t{r.Left + kEdge + kGripWidth, r.Top + kEdge, r.Left + HeaderWidth(b), r.Bottom - kEdge};
      c->Brush()->SetStyle(bsClear);
      DrawCanvasText(c, b->Text(), t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
      c->Brush()->SetStyle(bsSolid);
    }
  }
}

void TCoolBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_CONTROLCHANGE: {
      // The inherited handling runs first. A nonzero LParam means the control was put on the bar,
      // zero that it is leaving.
      TCustomControl::Dispatch(m);
      if (!FBands || ComponentState().Contains(csDestroying)) return;
      auto* c = reinterpret_cast<TControl*>(m.WParam);
      TCoolBand* band = FBands->FindBand(c);
      if (m.LParam) {
        // A windowed control put on the bar gets a band of its own; read ones name theirs.
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!band && w && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading)) {
          // Add notifies the bar before the new band has its control; the Relayout at the end of
          // this case is the one that places it. The field is set directly since the control is
          // already a child.
          TCoolBand* added = FBands->Add();
          added->FControl = w;
        }
      } else if (band) {
        // The band stays on the bar, empty, and no longer points to a control that may be about to
        // be destroyed.
        band->FControl = nullptr;
      }
      Relayout();
      return;
    }
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      // The last band of each row depends on the client width, so a new size needs a new layout.
      Relayout();
      return;
    default: TCustomControl::Dispatch(m);
  }
}

// Only the bar is registered here; its bands are made by the collection, which was given the
// TCoolBand class in its constructor.
void RegisterCoolBarClasses() { RegisterClasses({TCoolBar::StaticClass()}); }
