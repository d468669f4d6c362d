/*
 * Keeps toolbars in rows inside docks, lets the mouse drag them along, across and out into tool
 * windows, and stores their places in the registry. The grip passes the mouse to its toolbar,
 * where TryMove slides the bar or floats it through FloatTo. The float window then carries the
 * drag on with a frame drawn on the screen, and gives the bar back through DockAtInnerRow once the
 * mouse is over a fitting dock. Moves in and out of a dock end in the dock's AdjustBounds, which
 * closes empty rows and sets the dock's thickness. Toolbar and float window point at each other,
 * and both links are cut before either one goes.
 */
#include "report/FR_Dock.h"

#include <algorithm>

#include "platform/Registry.h"

String frRegRootKey = "Software\\Corvane";

namespace {
bool IsToolBar(TControl* C) { return dynamic_cast<TfrToolBar*>(C) != nullptr; }

// Pascal's div: toward zero.
Integer WholeSteps(Integer V, Integer Step) { return Step > 0 ? V / Step * Step : V; }
}  // namespace

// ===========================================================================
// TfrDock

IMPLEMENT_CLASS(TfrDock, p) {
  p.Prop("RowSize", &TfrDock::RowSize, &TfrDock::SetRowSize).Default(26);
}

TfrDock::TfrDock(TComponent* owner) : TPanel(owner) {
  SetBevelOuter(bvNone);
  SetCaption("");
  SetControlStyle(ControlStyle() - TControlStyle{csSetCaption});
}

void TfrDock::Loaded() {
  TPanel::Loaded();
  // AdjustBounds does nothing while csLoading is set, so the layout held back during loading is
  // done here.
  AdjustBounds();
}

void TfrDock::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(ClientRect());
  if (ComponentState().Contains(csDesigning)) {
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(ClientRect());
  }
}

// Turns each control's place into a distance M from the window's border, closes empty rows on
// those distances, then turns them back into positions and sets the dock's thickness. Working on M
// lets all four sides share one row loop.
void TfrDock::AdjustBounds() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  bool Vert = IsVertical();
  // Bottom and right docks count their rows from the window's border.
  bool Far = Align() == alBottom || Align() == alRight;
  Integer Thick = Vert ? Width() : Height();
  auto Across = [Vert](TControl* C) { return Vert ? C->Left() : C->Top(); };
  auto Size = [Vert](TControl* C) { return Vert ? C->Width() : C->Height(); };
  struct Item {
    TControl* C;
    Integer M;  // distance of the toolbar's near side from the dock's row start
  };
  std::vector<Item> Items;
  bool AnyVisible = false;
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    // In a bottom dock 53 high, a bar 26 high at Top 27 has M = 53 - 27 - 26 = 0: it lies in the
    // row at the border.
    Items.push_back({C, Far ? Thick - Across(C) - Size(C) : Across(C)});
    AnyVisible = AnyVisible || C->Visible();
  }
  auto SetThickness = [&](Integer T) {
    if (T == Thick) return;
    if (Vert) {
      // A far dock grows away from the border: its right or bottom edge stays put and the near
      // edge moves.
      if (Far) SetBounds(Left() + Width() - T, Top(), T, Height());
      else SetWidth(T);
    } else {
      if (Far) SetBounds(Left(), Top() + Height() - T, Width(), T);
      else SetHeight(T);
    }
  };
  if (!AnyVisible) {
    // One pixel stays, so that DockAt can still hit an empty dock and a bar can be dropped back on
    // it.
    SetThickness(1);
    return;
  }
  // Min starts at 0, so only a bar pushed beyond the border shifts the rows. Hidden bars shift
  // along and keep their place relative to the others.
  Integer Min = 0;
  for (auto& It : Items)
    if (It.C->Visible()) Min = std::min(Min, It.M);
  for (auto& It : Items) It.M -= Min;
  // Empty rows close: what lies beyond comes one row nearer the border.
  Integer Row = 0;
  // With rows of 26 and bars at M 0 and 52, row 1 is empty, so 52 drops to 26 and row 1 is tested
  // again. It then counts, nothing lies beyond, and Row ends at 2. Only visible bars hold a row
  // open.
  for (;;) {
    Integer Start = Row * FRowSize, End = Start + FRowSize;
    bool Beyond = false, Here = false;
    for (auto& It : Items)
      if (It.C->Visible()) {
        Beyond = Beyond || It.M >= Start;
        Here = Here || (It.M >= Start && It.M < End);
      }
    if (!Beyond) break;
    if (Here) {
      ++Row;
      continue;
    }
    for (auto& It : Items)
      if (It.M >= End) It.M -= FRowSize;
  }
  // Two rows of 26 give 53; the extra pixel is the strip an empty dock has too. A bar thicker than
  // its row widens the dock further.
  Integer NewThick = Row * FRowSize + 1;
  for (auto& It : Items)
    if (It.C->Visible()) NewThick = std::max(NewThick, It.M + Size(It.C) + 1);
  for (auto& It : Items) {
    // Uses the new thickness, since a far dock's rows are counted from its moving edge: M 0 and
    // size 26 in a dock of 53 give 27.
    Integer A = Far ? NewThick - It.M - Size(It.C) : It.M;
    if (A == Across(It.C)) continue;
    if (Vert) It.C->SetLeft(A);
    else It.C->SetTop(A);
  }
  SetThickness(NewThick);
}

// ===========================================================================
// TfrDragBox

IMPLEMENT_CLASS(TfrDragBox, p) {}

TfrDragBox::TfrDragBox(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 11, 11);
  // csCaptureMouse keeps the moves coming to the grip when the pointer leaves its few pixels
  // during a drag.
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
}

TfrToolBar* TfrDragBox::ToolBar() const { return dynamic_cast<TfrToolBar*>(Parent()); }

void TfrDragBox::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(ClientRect());
  TfrToolBar* T = ToolBar();
  bool Vert = T && T->IsVertical();
  auto Bar = [C](TRect R) {
    DrawEdge(C->Handle(), &R, BDR_RAISEDINNER, BF_RECT);
    C->Refresh();
  };
  if (Vert) {
    Bar({0, 2, Width(), 5});
    Bar({0, 5, Width(), 8});
  } else {
    Bar({2, 0, 5, Height()});
    Bar({5, 0, 8, Height()});
  }
}

void TfrDragBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // The grip's own coordinates are shifted by its place, because the toolbar's Grip methods expect
  // points in toolbar coordinates.
  if (Button == mbLeft)
    if (TfrToolBar* T = ToolBar()) T->GripMouseDown(X + Left(), Y + Top());
}

void TfrDragBox::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (TfrToolBar* T = ToolBar()) T->GripMouseMove(X + Left(), Y + Top());
}

void TfrDragBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (TfrToolBar* T = ToolBar()) T->GripMouseUp();
}

// ===========================================================================
// TfrFloatWindow

IMPLEMENT_CLASS(TfrFloatWindow, p) {}

TfrFloatWindow::TfrFloatWindow(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsToolWindow);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetShowHint(true);
}

void TfrFloatWindow::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // For a top-level window this handle names the owner window, so the tool window stays above the
  // form it came from.
  if (auto* F = dynamic_cast<TWinControl*>(Owner())) params.WndParent = F->Handle();
}

void TfrFloatWindow::BeforeDestruction() {
  // Takes the frame off the screen, where it would otherwise stay behind after the window is gone.
  if (FDragging) EndDrag();
  // The toolbar belongs to its form, not to this window.
  if (FToolBar) {
    TfrToolBar* T = FToolBar;
    FToolBar = nullptr;
    T->FFloatWindow = nullptr;
    if (T->Parent() == this) T->SetParent(nullptr);
  }
  TForm::BeforeDestruction();
}

void TfrFloatWindow::Dispatch(TMessage& m) {
  if (m.Msg == WM_NCHITTEST) {
    // The caption drags like the client: the toolbar may dock on the way.
    TForm::Dispatch(m);
    // As HTCLIENT, a press on the caption reaches MouseDown and BeginDrag instead of starting the
    // system's own move loop.
    if (m.Result == HTCAPTION) m.Result = HTCLIENT;
    return;
  }
  TForm::Dispatch(m);
}

// DrawFocusRect inverts pixels, so a second call with the same rectangle erases the frame.
// FDragRect must therefore not change while FFrameShown is true. Four nested rectangles make the
// frame four pixels thick.
void TfrFloatWindow::DrawDragFrame() {
  HDC Dc = GetDC(nullptr);
  TRect R = FDragRect;
  for (Integer I = 0; I < 4; ++I) {
    DrawFocusRect(Dc, &R);
    InflateRect(&R, -1, -1);
  }
  ReleaseDC(nullptr, Dc);
  FFrameShown = !FFrameShown;
}

// P is a screen point, like FDragRect, so the differences taken in MouseMove apply to the frame
// directly.
void TfrFloatWindow::BeginDrag(TPoint P) {
  FDragging = true;
  FLastPos = P;
  GetWindowRect(Handle(), &FDragRect);
  SetCaptureControl(this);
  DrawDragFrame();
}

void TfrFloatWindow::EndDrag() {
  if (FFrameShown) DrawDragFrame();
  FDragging = false;
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
}

void TfrFloatWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) BeginDrag(ClientToScreen({X, Y}));
}

namespace {
// The dock under a point of the form (client coordinates), or nullptr.
TfrDock* DockAt(TWinControl* Form, TPoint P) {
  TControl* Found = nullptr;
  TWinControl* Parent = Form;
  while (Parent) {
    TControl* Hit = nullptr;
    // Goes from the last control to the first, since later ones lie on top.
    for (Integer I = Parent->ControlCount() - 1; I >= 0 && !Hit; --I) {
      TControl* C = Parent->Controls(I);
      TRect B = C->BoundsRect();
      if (C->Visible() && PtInRect(&B, P)) Hit = C;
    }
    if (!Hit) break;
    Found = Hit;
    // The next level's bounds are relative to the control just hit, so the point is moved into its
    // coordinates.
    P = {P.X - Hit->Left(), P.Y - Hit->Top()};
    Parent = dynamic_cast<TWinControl*>(Hit);
  }
  // The deepest hit may be a button on a docked toolbar; climbing its parents finds the dock
  // beneath.
  for (TControl* C = Found; C; C = C->Parent())
    if (auto* D = dynamic_cast<TfrDock*>(C)) return D;
  return nullptr;
}
}  // namespace

// Only the frame follows the mouse; the window itself stays until MouseUp. The old frame is erased
// before the rectangle moves, and drawn again unless the bar docks.
void TfrFloatWindow::MouseMove(TShiftState Shift, int X, int Y) {
  TForm::MouseMove(Shift, X, Y);
  if (!FDragging || !FToolBar) return;
  TPoint P = ClientToScreen({X, Y});
  if (FFrameShown) DrawDragFrame();
  OffsetRect(&FDragRect, P.X - FLastPos.X, P.Y - FLastPos.Y);
  FLastPos = P;
  auto* Form = dynamic_cast<TWinControl*>(Owner());
  TfrDock* D = Form ? DockAt(Form, Form->ScreenToClient(P)) : nullptr;
  if (D) {
    TfrOrientation O = FToolBar->Orientation();
    // A dock of the wrong direction counts as no dock, and the drag goes on over it.
    if ((O == toHorzOnly && D->IsVertical()) || (O == toVertOnly && !D->IsVertical())) D = nullptr;
  }
  if (!D) {
    DrawDragFrame();
    return;
  }
  TPoint InDock = D->ScreenToClient(P);
  TfrToolBar* T = FToolBar;
  // The drag ends first because docking hides this window, cuts it off from the toolbar and
  // releases it.
  EndDrag();
  T->DockAtInnerRow(D, D->IsVertical() ? InDock.Y : InDock.X);
}

void TfrFloatWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TForm::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  EndDrag();
  // Reached only when no dock took the bar on the way: the window now jumps to where the frame
  // was.
  SetBounds(FDragRect.Left, FDragRect.Top, Width(), Height());
}

// ===========================================================================
// TfrToolBar

IMPLEMENT_CLASS(TfrToolBar, p) {
  p.Prop("Height", &TfrToolBar::Height, &TfrToolBar::SetHeight).Default(26);
  p.Prop("CanFloat", &TfrToolBar::CanFloat, &TfrToolBar::SetCanFloat).Default(true);
  p.Prop("Orientation", &TfrToolBar::Orientation, &TfrToolBar::SetOrientation).Default(toAny);
}

TfrToolBar::TfrToolBar(TComponent* owner) : TPanel(owner) {
  SetBevelOuter(bvNone);
  SetControlStyle(ControlStyle() - TControlStyle{csSetCaption});
  FHeight = 26;
  FDragBox = new TfrDragBox(this);
  FDragBox->SetParent(this);
  PlaceGrip();
}

// Both links are cut before the window is deleted, so its BeforeDestruction finds no toolbar and
// does not reach back into this one.
void TfrToolBar::BeforeDestruction() {
  if (FFloatWindow) {
    TfrFloatWindow* W = FFloatWindow;
    FFloatWindow = nullptr;
    W->FToolBar = nullptr;
    SetParent(nullptr);
    delete W;
  }
  // Read before the base class runs, because the dock is still needed afterwards to close the row.
  TfrDock* D = Dock();
  TPanel::BeforeDestruction();
  // Its row may have gone with it.
  if (D && !D->ComponentState().Contains(csDestroying)) D->AdjustBounds();
}

void TfrToolBar::Loaded() {
  TPanel::Loaded();
  AdjustBounds();
}

TfrDock* TfrToolBar::Dock() const { return dynamic_cast<TfrDock*>(Parent()); }

bool TfrToolBar::IsVertical() const {
  TfrDock* D = Dock();
  return D && D->IsVertical();
}

// Leaves two pixels for the edge on each side and keeps the buttons off the grip: in a horizontal
// bar they start at 2 + 11 = 13. A floating bar hides its grip and gains that room.
void TfrToolBar::AdjustClientRect(TRect& Rect) {
  InflateRect(&Rect, -2, -2);
  if (FDragBox && FDragBox->Visible()) {
    if (IsVertical()) Rect.Top += FDragBox->Height();
    else Rect.Left += FDragBox->Width();
  }
}

void TfrToolBar::AlignControls(TControl*, TRect& Rect) {
  // The buttons keep their length and take the bar's thickness, also while
  // the bar is still turned the old way.
  AdjustClientRect(Rect);
  bool Vert = IsVertical();
  // The smaller side is the thickness whichever way the bar is turned: a bar 200 by 26 gives its
  // buttons 22.
  Integer Thin = std::max(0, std::min(Width(), Height()) - 4);
  std::vector<TControl*> Lead, Trail;
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (!C->Visible() || C == FDragBox) continue;
    if (C->Align() == alLeft || C->Align() == alTop) Lead.push_back(C);
    else if (C->Align() == alRight || C->Align() == alBottom) Trail.push_back(C);
  }
  auto Pos = [Vert](TControl* C) { return Vert ? C->Top() : C->Left(); };
  // The current positions decide the order, which is why AdjustBounds copies Top to Left, or Left
  // to Top, when it turns the bar. Equal positions keep the order of the control list.
  std::stable_sort(Lead.begin(), Lead.end(), [&](TControl* A, TControl* B) { return Pos(A) < Pos(B); });
  std::stable_sort(Trail.begin(), Trail.end(), [&](TControl* A, TControl* B) { return Pos(A) > Pos(B); });
  Integer P = Vert ? Rect.Top : Rect.Left;
  for (TControl* C : Lead) {
    if (Vert) C->SetBounds(Rect.Left, P, Thin, C->Height());
    else C->SetBounds(P, Rect.Top, C->Width(), Thin);
    P += Vert ? C->Height() : C->Width();
  }
  P = Vert ? Rect.Bottom : Rect.Right;
  // Right or bottom aligned controls are placed from the far end inwards, the outermost first.
  for (TControl* C : Trail) {
    P -= Vert ? C->Height() : C->Width();
    if (Vert) C->SetBounds(Rect.Left, P, Thin, C->Height());
    else C->SetBounds(P, Rect.Top, C->Width(), Thin);
  }
}

void TfrToolBar::PlaceGrip() {
  if (!FDragBox) return;
  if (IsVertical()) FDragBox->SetBounds(2, 2, std::max(0, Width() - 4), 11);
  else FDragBox->SetBounds(2, 2, 11, std::max(0, Height() - 4));
}

void TfrToolBar::Resize() {
  PlaceGrip();
  TPanel::Resize();
}

void TfrToolBar::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  if (!FIsFloat) {
    DrawEdge(C->Handle(), &R, BDR_RAISEDINNER, BF_RECT);
    C->Refresh();
  }
}

// Turns the bar when its direction has changed, then fits its length to the visible controls.
// FAdjusting keeps a nested call out while the children are being moved.
void TfrToolBar::AdjustBounds() {
  if (FAdjusting || ComponentState().Contains(csLoading)) return;
  FAdjusting = true;
  bool Vert = IsVertical();
  std::vector<TControl*> Kids;
  for (Integer I = 0; I < ControlCount(); ++I)
    if (Controls(I) != FDragBox) Kids.push_back(Controls(I));
  // Only a change of direction turns it: a short toolbar is no vertical one.
  bool Turned = Vert != FLaidVertical;
  FLaidVertical = Vert;
  if (Turned && !Vert && Width() < Height()) {
    // Width and height change places: a bar 26 by 200 becomes 200 by 26.
    SetBounds(Left(), Top(), Height(), Width());
    std::sort(Kids.begin(), Kids.end(), [](TControl* A, TControl* B) { return A->Top() < B->Top(); });
    for (TControl* C : Kids) {
      if (C->Align() == alLeft || C->Align() == alRight) continue;
      if (C->Align() == alBottom) {
        C->SetAlign(alRight);
        continue;
      }
      // The old Top becomes Left, so the buttons keep their order along the bar after the turn.
      C->SetLeft(C->Top());
      C->SetAlign(alLeft);
    }
  } else if (Turned && Vert && Height() < Width()) {
    SetBounds(Left(), Top(), Height(), Width());
    std::sort(Kids.begin(), Kids.end(), [](TControl* A, TControl* B) { return A->Left() < B->Left(); });
    for (TControl* C : Kids) {
      if (C->Align() == alTop || C->Align() == alBottom) continue;
      if (C->Align() == alRight) {
        C->SetAlign(alBottom);
        continue;
      }
      C->SetTop(C->Left());
      C->SetAlign(alTop);
    }
  }
  PlaceGrip();
  // Two pixels at each end, plus the visible controls with the grip among them: a grip of 11 and
  // three buttons of 22 give 4 + 11 + 66 = 81.
  Integer Length = 4;
  for (Integer I = 0; I < ControlCount(); ++I)
    if (Controls(I)->Visible()) Length += Vert ? Controls(I)->Height() : Controls(I)->Width();
  if (Vert) SetHeight(Length);
  else SetWidth(Length);
  Realign();
  FAdjusting = false;
}

// Moves the bar into Dock at X, Y, from a float window or from another dock. The bar stays hidden
// until it has its new size and place.
void TfrToolBar::DockTo(TfrDock* Dock, Integer X, Integer Y) {
  Hide();
  if (FIsFloat && FFloatWindow) {
    TfrFloatWindow* W = FFloatWindow;
    W->Hide();
    FFloatWindow = nullptr;
    W->FToolBar = nullptr;
    SetParent(Dock);
    // Release rather than delete: the call may come from this window's own MouseMove, which must
    // still return.
    W->Release();
  }
  TfrDock* Old = this->Dock();
  SetParent(Dock);
  if (Old && Old != Dock) Old->AdjustBounds();
  FIsFloat = false;
  FDragBox->Show();
  // Fits the bar to the dock's direction first, as the next line uses the resulting Width and
  // Height.
  AdjustBounds();
  SetBounds(X, Y, Width(), Height());
  Show();
  Dock->AdjustBounds();
}

void TfrToolBar::DockAtInnerRow(TfrDock* Dock, Integer Along) {
  // Docked, a toolbar lies along the dock: its thin side spans the rows.
  bool Vert = Dock->IsVertical();
  Integer Thin = std::min(Width(), Height()), Len = std::max(Width(), Height());
  Integer DockLen = Vert ? Dock->Height() : Dock->Width();
  // The outer max wins when the bar is longer than the dock, so such a bar starts at 0.
  Along = std::max(0, std::min(Along, DockLen - Len));
  Integer Across;
  // Picks the place just past the innermost row. For a bar 26 thick in a bottom dock of 27, 1 - 26
  // = -25 becomes M = 27 + 25 - 26 = 26 in AdjustBounds, the start of the second row. In a top
  // dock 27 - 1 gives 26 directly.
  switch (Dock->Align()) {
    case alBottom:
    case alRight: Across = 1 - Thin; break;
    case alLeft: Across = Dock->Width() - 1; break;
    default: Across = Dock->Height() - 1; break;
  }
  if (Vert) DockTo(Dock, Across, Along);
  else DockTo(Dock, Along, Across);
}

void TfrToolBar::AddToDock(TfrDock* Dock) { DockAtInnerRow(Dock, 0); }

void TfrToolBar::FloatTo(Integer X, Integer Y) {
  if (FIsFloat && FFloatWindow) {
    FFloatWindow->SetBounds(X, Y, FFloatWindow->Width(), FFloatWindow->Height());
    return;
  }
  TfrDock* Old = Dock();
  // Found before the bar changes parent. This form becomes the window's owner, and the window
  // later searches it for docks.
  TCustomForm* Form = GetParentForm(this);
  if (!Form) Form = dynamic_cast<TCustomForm*>(Owner());
  Hide();
  FDragBox->Hide();
  FFloatWindow = new TfrFloatWindow(Form);
  FFloatWindow->FToolBar = this;
  FFloatWindow->SetCaption(GetText());
  FIsFloat = true;
  SetParent(FFloatWindow);
  // Settles the bar's length before the window's client area is sized to it below.
  AdjustBounds();
  if (Old) Old->AdjustBounds();
  FFloatWindow->SetBounds(X, Y, FFloatWindow->Width(), FFloatWindow->Height());
  FFloatWindow->SetClientWidth(Width());
  FFloatWindow->SetClientHeight(Height());
  SetBounds(0, 0, Width(), Height());
  Show();
  FFloatWindow->Show();
}

bool TfrToolBar::IsVisible() const { return FIsFloat && FFloatWindow ? FFloatWindow->Visible() : Visible(); }

void TfrToolBar::SetIsVisible(bool Value) {
  if (FIsFloat && FFloatWindow) {
    // The bar stays visible inside its window; only the window is shown or hidden.
    FFloatWindow->SetVisible(Value);
    return;
  }
  SetVisible(Value);
  if (TfrDock* D = Dock()) D->AdjustBounds();
}

void TfrToolBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseDown(Button, Shift, X, Y);
  // Floating, the bar between its buttons drags its window.
  if (Button == mbLeft && FIsFloat && FFloatWindow) FFloatWindow->BeginDrag(ClientToScreen({X, Y}));
}

void TfrToolBar::GripMouseDown(int X, int Y) {
  if (!Dock()) return;
  FMoving = true;
  // Kept in screen coordinates, because the bar moves under the mouse and its own coordinates move
  // with it.
  FLastPos = ClientToScreen({X, Y});
}

void TfrToolBar::GripMouseMove(int X, int Y) {
  if (!FMoving || !Dock()) return;
  TPoint P = ClientToScreen({X, Y});
  TfrDock* D = Dock();
  TPoint Delta{P.X - FLastPos.X, P.Y - FLastPos.Y};
  // Across the dock the bar moves by whole rows: with RowSize 26, a pull of 40 counts as 26 and
  // one of 20 as 0.
  if (D->IsVertical()) Delta.X = WholeSteps(Delta.X, D->RowSize());
  else Delta.Y = WholeSteps(Delta.Y, D->RowSize());
  if (Delta.X == 0 && Delta.Y == 0) return;
  // A refused move leaves FLastPos alone, so the distance adds up until the bar can jump past its
  // neighbour.
  if (!TryMove(Delta)) return;
  // Advances by the distance used, not to the mouse: of a pull of 40 the remaining 14 count
  // towards the next row.
  FLastPos = {FLastPos.X + Delta.X, FLastPos.Y + Delta.Y};
  if (FIsFloat) {
    // The tool window carries on with the drag.
    FMoving = false;
    FFloatWindow->BeginDrag(P);
  }
}

void TfrToolBar::GripMouseUp() { FMoving = false; }

// Tries to move the docked bar by Delta. It returns true when the bar has moved or now floats, and
// false, with the bar untouched, when no free place was found.
bool TfrToolBar::TryMove(TPoint Delta) {
  TfrDock* D = Dock();
  bool Vert = D->IsVertical();
  Integer Along = Vert ? Top() + Delta.Y : Left() + Delta.X;
  Integer Across = Vert ? Left() + Delta.X : Top() + Delta.Y;
  Integer Len = Vert ? Height() : Width();
  Integer Thick = Vert ? Width() : Height();
  Integer DockLen = Vert ? D->Height() : D->Width();
  bool Float = false, Changed = true;
  // Pushing the bar off one neighbour may put it on another, so the place is tested again until a
  // whole round leaves it unchanged, four rounds at most.
  for (Integer Round = 0; Round < 4 && Changed && !Float; ++Round) {
    Integer Before = Along;
    // Pulling the bar more than 20 pixels past the dock's start tears it off: Left 5 and Delta -30
    // give -25.
    if (Along < -20 && FCanFloat) {
      Float = true;
      break;
    }
    if (Along < 0) Along = 0;
    if (Along + Len > DockLen) Along = DockLen - Len;
    for (Integer I = 0; I < D->ControlCount(); ++I) {
      TControl* C = D->Controls(I);
      if (C == this || !C->Visible() || !IsToolBar(C)) continue;
      Integer CA = Vert ? C->Left() : C->Top(), CT = Vert ? C->Width() : C->Height();
      if (CA >= Across + Thick || CA + CT <= Across) continue;  // another row
      Integer CS = Vert ? C->Top() : C->Left(), CE = CS + (Vert ? C->Height() : C->Width());
      // With a neighbour from 100 to 180 and a bar 60 long, a start at 120 moves to 180 behind it,
      // and one at 70, which would reach 130, moves back to 40.
      if (CS <= Along && CE > Along) Along = CE;
      else if (CS > Along && CS < Along + Len) Along = CS - Len;
    }
    Changed = Along != Before;
  }
  if (Float) {
    TPoint P = ClientToScreen({0, 0});
    FloatTo(P.X + Delta.X, P.Y + Delta.Y);
    return true;
  }
  // Still changing in the last round means that no place held.
  if (Changed) return false;
  Integer DockThick = Vert ? D->Width() : D->Height();
  // Remembers the old thickness when the bar sticks out of the dock. If AdjustBounds ends at the
  // same thickness, the move gained no new row and the bar floats. A lone bar moved from Top 0 to
  // 26 in a dock of 27 falls back to row 0 and floats; had it shared its row, the dock would grow
  // to 53 and keep it.
  Integer Noted = (Across < 0 || Across + Thick > DockThick) ? DockThick : -1;
  if (Vert) SetBounds(Across, Along, Width(), Height());
  else SetBounds(Along, Across, Width(), Height());
  D->AdjustBounds();
  if (FCanFloat && Noted == (Vert ? D->Width() : D->Height())) {
    TPoint P = ClientToScreen({0, 0});
    FloatTo(P.X, P.Y);
  }
  return true;
}

// ===========================================================================
// Settings

namespace {
const String ToolBarSection = "ToolBar\\";
const String FormSection = "Form\\";

Integer ReadPosition(TRegIniFile& Ini, const String& S, const String& Name, Integer Default) {
  // Positions may be negative, as on a screen left of the main one; sizes below may not.
  return std::clamp(Ini.ReadInteger(S, Name, Default), -frMaxWindowExtent, frMaxWindowExtent);
}
Integer ReadExtent(TRegIniFile& Ini, const String& S, const String& Name, Integer Default) {
  return std::clamp(Ini.ReadInteger(S, Name, Default), 0, frMaxWindowSize);
}
}  // namespace

void WriteToolBarSettings(TfrToolBar* ToolBar) {
  TRegistryBatch Batch;
  TRegIniFile Ini(frRegRootKey);
  String S = ToolBarSection + ToolBar->Name();
  Ini.WriteBool(S, "isFloat", ToolBar->IsFloat());
  Ini.WriteBool(S, "isVisible", ToolBar->IsVisible());
  // A floating bar's place is that of its window, as the bar itself sits at 0, 0 inside it. The
  // size comes from the bar in both cases.
  TControl* Placed = ToolBar->IsFloat() && ToolBar->FloatWindow() ? static_cast<TControl*>(ToolBar->FloatWindow())
                                                                  : static_cast<TControl*>(ToolBar);
  Ini.WriteInteger(S, "XPosition", Placed->Left());
  Ini.WriteInteger(S, "YPosition", Placed->Top());
  Ini.WriteInteger(S, "Width", ToolBar->Width());
  Ini.WriteInteger(S, "Height", ToolBar->Height());
  if (TfrDock* D = ToolBar->IsFloat() ? nullptr : ToolBar->Dock()) Ini.WriteString(S, "DockName", D->Name());
  else Ini.DeleteKey(S, "DockName");  // a dock name left from before would not hold
}

// Restores size first, then place, then visibility. A value that is not stored falls back to the
// bar's current state.
void ReadToolBarSettings(TfrToolBar* ToolBar) {
  TRegIniFile Ini(frRegRootKey);
  String S = ToolBarSection + ToolBar->Name();
  // A docked bar is hidden without closing its row: the bars beyond keep their places.
  if (ToolBar->IsFloat()) ToolBar->SetIsVisible(false);
  else ToolBar->Hide();
  ToolBar->SetBounds(ToolBar->Left(), ToolBar->Top(), ReadExtent(Ini, S, "Width", ToolBar->Width()),
                     ReadExtent(Ini, S, "Height", ToolBar->Height()));
  if (!Ini.ReadBool(S, "isFloat", false)) {
    Integer X = ReadPosition(Ini, S, "XPosition", ToolBar->Left());
    Integer Y = ReadPosition(Ini, S, "YPosition", ToolBar->Top());
    TfrDock* Current = ToolBar->Dock();
    String Name = Ini.ReadString(S, "DockName", Current ? Current->Name() : String());
    TComponent* Owner = ToolBar->Owner();
    auto* D = dynamic_cast<TfrDock*>(Owner ? Owner->FindComponent(Name) : nullptr);
    // A stored dock name that the toolbar's owner does not know leaves the bar where it is.
    if (D && D != Current) ToolBar->DockTo(D, X, Y);
    else if (D) ToolBar->SetBounds(X, Y, ToolBar->Width(), ToolBar->Height());
    ToolBar->AdjustBounds();
  } else {
    TControl* Placed = ToolBar->FloatWindow() ? static_cast<TControl*>(ToolBar->FloatWindow()) : ToolBar;
    Integer X = ReadPosition(Ini, S, "XPosition", Placed->Left());
    Integer Y = ReadPosition(Ini, S, "YPosition", Placed->Top());
    ToolBar->FloatTo(X, Y);
  }
  // Must come last, because DockTo and FloatTo both show the bar.
  ToolBar->SetIsVisible(Ini.ReadBool(S, "isVisible", true));
}

void WriteFormSettings(TCustomForm* Form) {
  TRegistryBatch Batch;
  TRegIniFile Ini(frRegRootKey);
  // The class name is the key, so forms of one class share their stored place.
  String S = FormSection + Form->ClassName();
  Ini.WriteInteger(S, "XPosition", Form->Left());
  Ini.WriteInteger(S, "YPosition", Form->Top());
  Ini.WriteInteger(S, "Width", Form->Width());
  Ini.WriteInteger(S, "Height", Form->Height());
  Ini.WriteBool(S, "Maximized", Form->WindowState() == wsMaximized);
}

bool ReadFormSettings(TCustomForm* Form) {
  TRegIniFile Ini(frRegRootKey);
  String S = FormSection + Form->ClassName();
  std::vector<String> Stored = Ini.SectionIdents(S);
  if (Stored.empty()) return false;  // nothing kept: the designed state and bounds stay
  // Back to normal before the bounds are set, so that they go to the normal window; maximizing
  // waits until after them.
  if (!Ini.ReadBool(S, "Maximized", true)) Form->SetWindowState(wsNormal);
  // Within the work area: a place kept from a larger screen would leave the window out of reach.
  const TRect Area = GetWorkArea();
  const Integer X = ReadPosition(Ini, S, "XPosition", Form->Left()), Y = ReadPosition(Ini, S, "YPosition", Form->Top());
  // The size is cut to the work area before the rectangle is fitted: a stored width of 1920 on an
  // area 1280 wide becomes 1280.
  const Integer W = std::min(ReadExtent(Ini, S, "Width", Form->Width()), Area.Width());
  const Integer H = std::min(ReadExtent(Ini, S, "Height", Form->Height()), Area.Height());
  const TRect R = FitIntoWorkArea(TRect{X, Y, X + W, Y + H});
  Form->SetBounds(R.Left, R.Top, R.Width(), R.Height());
  if (Ini.ReadBool(S, "Maximized", true)) Form->SetWindowState(wsMaximized);
  return true;
}

void RegisterDockClasses() {
  RegisterClasses({TfrDock::StaticClass(), TfrToolBar::StaticClass(), TfrDragBox::StaticClass()});
}
