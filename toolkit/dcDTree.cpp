/*
 * Extends the platform's tree and list views with fonts and check marks per node, drag feedback,
 * and multiple selection with a rubber band. TDrawNode holds the drawing data;
 * TCustomDCDrawTreeView paints from it, streams it and carries it over when the window is remade.
 * TCustomMSTreeView keeps a list of selected nodes beside the marks in the window, and changes the
 * two together, though the current node may be marked without being listed. Input arrives through
 * WndProc, notifications and timers through Dispatch. Node pointers kept by a view have to be
 * dropped in Delete.
 */
#include "toolkit/dcDTree.h"

#include <map>

#include <algorithm>
#include <cstdlib>

#include "platform/Forms.h"
#include "platform/Streaming.h"

namespace {

// The tree classes share one window, so their timer ids must differ: WM_TIMER carries nothing but
// the id to tell them apart.
constexpr UINT_PTR kSelectTimer = 151;
constexpr UINT_PTR kExpandTimer = 153;
constexpr UINT_PTR kScrollTimer = 154;
// Posted to itself once the window made its label editor.
constexpr UINT kEditorStarted = WM_APP + 0x153;
// The mask SetNodeStates sends with its bits, so a state missing from the wanted set is cleared
// and not left as it was.
constexpr UINT kAllWindowStates = TVIS_CUT | TVIS_BOLD | TVIS_DROPHILITED | TVIS_FOCUSED | TVIS_SELECTED | TVIS_EXPANDED;

UINT StateBit(TDCNodeState s) {
  switch (s) {
    case dnsCut: return TVIS_CUT;
    case dnsBold: return TVIS_BOLD;
    case dnsDropHilited: return TVIS_DROPHILITED;
    case dnsFocused: return TVIS_FOCUSED;
    case dnsSelected: return TVIS_SELECTED;
    case dnsExpanded: return TVIS_EXPANDED;
  }
  return 0;
}

// A keyboard hook gets no context argument, so this is how it finds the view whose drag is
// running. It is null between drags, and a view that is destroyed must clear it.
TCustomDCDrawTreeView* gDraggingView = nullptr;
HHOOK gKeyHook = nullptr;
Integer gUnitStarts = 0;

bool IsDragCursor(TCursor c) { return c == crDrag || c == crMultiDrag || c == crTreeDragCopy || c == crTreeDragMultiCopy; }

LRESULT KeyboardHook(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0 && gDraggingView) {
    bool up = (lp & 0x80000000) != 0;
    // Escape ends the drag only without Shift, Alt or Ctrl. Returning 1 stops the key here, so it
    // does not also reach the window that has the focus.
    if (wp == VK_ESCAPE && !up && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0 &&
        GetKeyState(VK_CONTROL) >= 0) {
      gDraggingView->EndDrag(false);
      return 1;
    }
    // Bit 30 says the key was already down, which is true of auto-repeat and of releases. The test
    // drops the repeats but lets the release through, so the cursor is reconsidered once per real
    // change of Ctrl.
    if (wp == VK_CONTROL && !(lp & 0x40000000 && !up)) {
      // the key state may not show this event yet: the transition bit does
      BYTE keys[256];
      GetKeyboardState(keys);
      keys[VK_CONTROL] = up ? 0 : 0x80;
      SetKeyboardState(keys);
      gDraggingView->UpdateDragCursor();
    }
  }
  return CallNextHookEx(gKeyHook, code, wp, lp);
}

}  // namespace

void DCDTreeUnitStart() {
  // Each view's constructor calls this; the count makes the first call alone install the hook and
  // load the cursors.
  if (gUnitStarts++ > 0) return;
  gKeyHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHook, nullptr, GetCurrentThreadId());
  if (Screen) {
    Screen->SetCursors(crTreeDragCopy, LoadCursor(HInstance, "TREEDRAGCOPY"));
    Screen->SetCursors(crTreeDragMultiCopy, LoadCursor(HInstance, "TREEDRAGMULTICOPY"));
  }
}

void DCDTreeUnitEnd() {
  // The hook goes when the count returns to zero. A call without a matching start is ignored, so
  // the count cannot become negative.
  if (gUnitStarts == 0 || --gUnitStarts > 0) return;
  if (gKeyHook) UnhookWindowsHookEx(gKeyHook);
  gKeyHook = nullptr;
}

// Radio images follow the check box images at a distance of four: checked is 2 as a check box and
// 6 as a radio item. No state gives -1 in both cases, which is why it returns before the offset is
// added.
Integer CheckStateImage(TCheckState State, bool Radio) {
  Integer image = -1;
  switch (State) {
    case csUnchecked: image = 1; break;
    case csChecked: image = 2; break;
    case csGrayed: image = 4; break;
    case csNone: return -1;
  }
  return Radio ? image + 4 : image;
}

// The inverse of CheckStateImage: radio image 6 becomes 2 and so csChecked. An index that matches
// nothing reads as unchecked.
TCheckState CheckStateOfImage(Integer Image, bool Radio) {
  if (Image == -1) return csNone;
  if (Radio) Image -= 4;
  switch (Image) {
    case 2: return csChecked;
    case 4: return csGrayed;
    default: return csUnchecked;
  }
}

TCustomImageList* CheckImages() {
  // The list is made on the first call and shared by the views that show check boxes; it has no
  // owner, so destroying a view does not take it along.
  static TImageList* list = [] {
    auto* il = new TImageList(nullptr);
    il->SetName("__CheckImages");
    TBitmap bmp;
    bmp.LoadFromResourceName(HInstance, "CHECK_DARK");
    il->AddMasked(&bmp, bmp.TransparentColor());
    return il;
  }();
  return list;
}

// ===========================================================================
// TDrawNode

IMPLEMENT_CLASS(TDrawNode, p) {
  // Colour and style are written to the stream only when the node has its own. Otherwise they are
  // taken again from the view's font, in InitNode and FontChanged.
  p.Prop("FontColor", &TDrawNode::FontColor, &TDrawNode::SetFontColor).Stored([](TDrawNode* n) {
    return !n->ParentColor();
  });
  p.Prop("FontStyle", &TDrawNode::FontStyle, &TDrawNode::SetFontStyle).Stored([](TDrawNode* n) {
    return !n->ParentFontStyle();
  });
  p.Prop("ParentColor", &TDrawNode::ParentColor, &TDrawNode::SetParentColor).Default(true);
  p.Prop("ParentFontStyle", &TDrawNode::ParentFontStyle, &TDrawNode::SetParentFontStyle).Default(true);
  p.Prop("CheckState", &TDrawNode::CheckState, &TDrawNode::SetCheckState).Default(csUnchecked);
  p.Prop("Checked", &TDrawNode::Checked, &TDrawNode::SetChecked).Stored(false);
  p.Prop("RadioItem", &TDrawNode::RadioItem, &TDrawNode::SetRadioItem).Default(false);
  p.Prop("AllowGrayed", &TDrawNode::AllowGrayed, &TDrawNode::SetAllowGrayed).Default(true);
  p.Prop("StateIndex", &TDrawNode::StateIndex, &TDrawNode::SetStateIndex).Default(-1);
  p.Prop("Text", &TDrawNode::Text, &TDrawNode::SetText);
  p.Prop("ImageIndex", &TDrawNode::ImageIndex, &TDrawNode::SetImageIndex);
  p.Prop("SelectedIndex", &TDrawNode::SelectedIndex, &TDrawNode::SetSelectedIndex);
}

TCustomDCDrawTreeView* TDrawNode::View() const { return dynamic_cast<TCustomDCDrawTreeView*>(TreeView()); }

void TDrawNode::Repaint() {
  HWND h = Handle();
  // Without a window or a window item there is no rectangle to invalidate; the new value shows
  // when the node is first painted.
  if (!h || !ItemId()) return;
  TRect r = DisplayRect(false);
  InvalidateRect(h, &r, TRUE);
}

void TDrawNode::SetFontColor(TColor Value) {
  // Cleared before the comparison: setting a colour that happens to equal the view's still
  // detaches the node, so a later change of the view's font leaves it alone.
  FParentColor = false;
  if (FFontColor == Value) return;
  FFontColor = Value;
  Repaint();
}

void TDrawNode::SetFontStyle(TFontStyles Value) {
  FParentFontStyle = false;
  if (FFontStyle == Value) return;
  FFontStyle = Value;
  Repaint();
}

void TDrawNode::SetParentColor(bool Value) {
  FParentColor = Value;
  if (!Value) return;
  // The view's colour is copied into the node, not looked up while painting, so FontChanged has to
  // refresh the copy whenever the view's font changes.
  if (TCustomDCDrawTreeView* v = View()) FFontColor = v->Font()->Color();
  Repaint();
}

void TDrawNode::SetParentFontStyle(bool Value) {
  FParentFontStyle = Value;
  if (!Value) return;
  if (TCustomDCDrawTreeView* v = View()) FFontStyle = v->Font()->Style();
  Repaint();
}

void TDrawNode::ApplyCheckState() {
  TCustomDCDrawTreeView* v = View();
  // The qualified call sets the window's state image and leaves FStateIndex alone. That field
  // holds the node's own index, which comes back when check boxes are switched off.
  if (v && v->CheckBoxes()) TTreeNode::SetStateIndex(CheckStateImage(FCheckState, FRadioItem));
}

// Grayed is refused without notice unless both the node and its view allow it; a node without a
// view cannot become grayed. The state is stored even while check boxes are off, and
// ApplyCheckState shows it once they are on.
void TDrawNode::SetCheckState(TCheckState Value) {
  TCustomDCDrawTreeView* v = View();
  if (Value == csGrayed && !(FAllowGrayed && v && v->AllowGrayed())) return;
  FCheckState = Value;
  ApplyCheckState();
  if (FRadioItem && Value != csUnchecked) {
    // Siblings go first: UncheckRadioSiblings uses FLastRadio as its shortcut to the item checked
    // before, so this node may be recorded there only afterwards.
    UncheckRadioSiblings();
    if (v) v->FLastRadio = this;
  }
}

void TDrawNode::UncheckRadioSiblings() {
  auto uncheck = [](TDrawNode* n) {
    n->FCheckState = csUnchecked;
    n->ApplyCheckState();
  };
  TCustomDCDrawTreeView* v = View();
  auto* last = v ? dynamic_cast<TDrawNode*>(v->FLastRadio) : nullptr;
  // The remembered item saves a walk over the siblings, but it is used only if it is still a
  // checked radio item under the same parent. Another group may have been clicked last, and then
  // the scan below does the work.
  if (last && last != this && last->FRadioItem && last->Parent() == Parent() && last->FCheckState == csChecked) {
    uncheck(last);
    return;
  }
  // Top-level nodes have no parent, so their group starts at the first node of the collection. The
  // scan stops at the first checked radio item, relying on a group having no more than one.
  TTreeNode* first = Parent() ? Parent()->GetFirstChild() : (Owner() ? Owner()->GetFirstNode() : nullptr);
  for (TTreeNode* s = first; s; s = s->GetNextSibling()) {
    auto* d = dynamic_cast<TDrawNode*>(s);
    if (d && d != this && d->FRadioItem && d->FCheckState == csChecked) {
      uncheck(d);
      return;
    }
  }
}

void TDrawNode::SetRadioItem(bool Value) {
  FRadioItem = Value;
  // Setting the same state again swaps the image between the check box and radio sets, and
  // unchecks the siblings if the node has just become a checked radio item.
  SetCheckState(FCheckState);
}

void TDrawNode::SetStateIndex(Integer Value) {
  FStateIndex = Value;
  TCustomDCDrawTreeView* v = View();
  // With check boxes on, the state image belongs to the check mark, so the index is just kept
  // until SetCheckBoxes(false) puts it back.
  if (!v || !v->CheckBoxes()) TTreeNode::SetStateIndex(Value);
}

// ===========================================================================
// TDrawTreeNodes

IMPLEMENT_CLASS(TDrawTreeNodes, p) {}

TDrawTreeNodes::TDrawTreeNodes(TCustomDCDrawTreeView* AView) : FView(AView) {}

TTreeNodes* TDrawTreeNodes::Items() const { return FView ? FView->Items() : nullptr; }

TTreeNode* TDrawTreeNodes::AddNode(TTreeNode* Node, const String& Caption, TNodeAttachMode Mode, Pointer Data) {
  TTreeNodes* items = Items();
  if (!items) return nullptr;
  // For the child modes Node is the parent of the new node; for the others it is a node on the
  // level where the new one goes. Without a view nothing is added and the result is nullptr.
  switch (Mode) {
    case naAdd: return items->AddObject(Node, Caption, Data);
    case naAddFirst: return items->AddObjectFirst(Node, Caption, Data);
    case naAddChild: return items->AddChildObject(Node, Caption, Data);
    case naAddChildFirst: return items->AddChildObjectFirst(Node, Caption, Data);
    case naInsert: return items->InsertObject(Node, Caption, Data);
  }
  return nullptr;
}

TTreeNode* TDrawTreeNodes::GetNode(Integer Index) { return Items()->Item(Index); }
void TDrawTreeNodes::BeginUpdate() { FView->BeginUpdate(); }
void TDrawTreeNodes::EndUpdate() { FView->EndUpdate(); }
void TDrawTreeNodes::Clear() {
  if (TTreeNodes* items = Items()) items->Clear();
}
void TDrawTreeNodes::Delete(TTreeNode* Node) {
  if (TTreeNodes* items = Items()) items->Delete(Node);
}
TTreeNode* TDrawTreeNodes::GetFirstNode() const { return Items() ? Items()->GetFirstNode() : nullptr; }
Integer TDrawTreeNodes::Count() const { return Items() ? Items()->Count() : 0; }

// ===========================================================================
// TCustomDCDrawTreeView

IMPLEMENT_CLASS(TCustomDCDrawTreeView, p) {}

TCustomDCDrawTreeView::TCustomDCDrawTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) { DCDTreeUnitStart(); }

void TCustomDCDrawTreeView::BeforeDestruction() {
  // Timers are stopped here, while the object is still whole and its window exists, so that no
  // tick reaches a half-destroyed view.
  if (HandleAllocated()) StopTimers();
  if (gDraggingView == this) gDraggingView = nullptr;
  TCustomTreeView::BeforeDestruction();
}

TCustomDCDrawTreeView::~TCustomDCDrawTreeView() {
  if (gDraggingView == this) gDraggingView = nullptr;
  // If the label editor outlived the view with EditorProc still installed, its messages would look
  // for a view that is gone. Its own procedure is put back first.
  if (FEditWnd && FEditProc && IsWindow(FEditWnd)) SetWindowLongPtr(FEditWnd, GWLP_WNDPROC, LONG_PTR(FEditProc));
  delete FSavedDrawData;
  FSavedDrawData = nullptr;
  delete FNodes;
  FNodes = nullptr;
}

TDrawTreeNodes* TCustomDCDrawTreeView::Nodes() {
  // Made on first use and owned by this view, whose destructor deletes it.
  if (!FNodes) FNodes = new TDrawTreeNodes(this);
  return FNodes;
}

void TCustomDCDrawTreeView::Delete(TTreeNode* Node) {
  // Forgets the node before the base class handles its deletion. UncheckRadioSiblings casts
  // FLastRadio and EditorProc uses FEditedNode, and both would otherwise follow a dangling
  // pointer.
  if (FLastRadio == Node) FLastRadio = nullptr;
  if (FEditedNode == Node) FEditedNode = nullptr;
  TCustomTreeView::Delete(Node);
}

bool TCustomDCDrawTreeView::Loading() const {
  return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
}

TTreeNode* TCustomDCDrawTreeView::CreateNode() {
  auto* n = new TDrawNode(Items());
  InitNode(n);
  // The image is not applied during loading.
  if (FCheckBoxes && !Loading()) n->ApplyCheckState();
  return n;
}

void TCustomDCDrawTreeView::InitNode(TTreeNode* Node) {
  if (auto* d = dynamic_cast<TDrawNode*>(Node)) {
    d->FFontColor = Font()->Color();
    d->FFontStyle = Font()->Style();
    d->SetWindowState(TVIS_SELECTED, false);
  }
}

void TCustomDCDrawTreeView::DoClickCheck(TTreeNode* Node) {
  if (OnClickCheck) OnClickCheck(this, Node);
}

void TCustomDCDrawTreeView::SetCheckBoxes(bool Value) {
  if (FCheckBoxes == Value) return;
  FCheckBoxes = Value;
  if (!Loading()) {
    for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) {
      auto* d = dynamic_cast<TDrawNode*>(n);
      if (!d) continue;
      if (Value) {
        // The index the node shows now is saved before the check image replaces it; the other
        // branch writes it back. On and off again therefore leaves a node with its earlier state
        // image.
        d->FStateIndex = d->WindowStateIndex();
        d->ApplyCheckState();
      } else {
        d->TTreeNode::SetStateIndex(d->FStateIndex);
      }
    }
  }
  ApplyStateImages();
}

void TCustomDCDrawTreeView::ApplyStateImages() {
  // The base class holds whichever list is in use, while FUserStateImages keeps the one the user
  // assigned, so switching check boxes off can restore it.
  TCustomTreeView::SetStateImages(FCheckBoxes ? CheckImages() : FUserStateImages);
}

void TCustomDCDrawTreeView::SetStateImages(TCustomImageList* Value) {
  if (FUserStateImages == Value) return;
  // The view asks to be told when the list is freed, and withdraws that from the old list first.
  // Notification relies on this to clear the pointer in time.
  if (FUserStateImages) FUserStateImages->RemoveFreeNotification(this);
  FUserStateImages = Value;
  if (Value) Value->FreeNotification(this);
  if (!FCheckBoxes) ApplyStateImages();
}

void TCustomDCDrawTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomTreeView::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FUserStateImages) {
    FUserStateImages = nullptr;
    if (!FCheckBoxes) ApplyStateImages();
  }
}

void TCustomDCDrawTreeView::ToggleCheck(TTreeNode* Node) {
  auto* d = dynamic_cast<TDrawNode*>(Node);
  if (!d) return;
  // The callers do not pass the click or key on to the base class, so the focus is taken here.
  if (!Focused() && CanFocus()) SetFocus();
  if (d->FCheckState == csNone) return;
  // A checked radio item stays checked, since clicking it again must not leave its group empty.
  // The click event is still raised.
  if (d->FRadioItem && d->FCheckState == csChecked) {
    DoClickCheck(Node);
    return;
  }
  switch (d->FCheckState) {
    case csUnchecked:
      // With graying allowed by view and node the cycle is unchecked, grayed, checked, unchecked;
      // otherwise it alternates between two states. Radio items skip the grayed step.
      d->SetCheckState(FAllowGrayed && d->FAllowGrayed && !d->FRadioItem ? csGrayed : csChecked);
      break;
    case csChecked: d->SetCheckState(csUnchecked); break;
    case csGrayed: d->SetCheckState(csChecked); break;
    case csNone: break;
  }
  DoClickCheck(Node);
}

// Flags is set to zero first, so a caller that tests it after a null result without a window sees
// no stale bits.
TTreeNode* TCustomDCDrawTreeView::HitNode(TPoint P, UINT& Flags) {
  Flags = 0;
  if (!HandleAllocated()) return nullptr;
  TVHITTESTINFO hi;
  hi.pt = P;
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(Handle(), TVM_HITTEST, 0, LPARAM(&hi)));
  Flags = hi.flags;
  return Items()->GetNode(item);
}

void TCustomDCDrawTreeView::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_SPACE && FCheckBoxes && !IsEditing() && Selected()) {
    ToggleCheck(Selected());
    // A zero key marks the space as handled. It is left alone while a label is being edited, where
    // it is text.
    Key = 0;
    return;
  }
  TCustomTreeView::KeyDown(Key, Shift);
}

TDCNodeStates TCustomDCDrawTreeView::GetNodeStates(TTreeNode* Node) {
  TDCNodeStates s;
  if (!Node) return s;
  if (Node->Cut()) s << dnsCut;
  if (Node->Bold()) s << dnsBold;
  if (Node->DropTarget()) s << dnsDropHilited;
  if (Node->Focused()) s << dnsFocused;
  if (Node->Selected()) s << dnsSelected;
  if (Node->Expanded()) s << dnsExpanded;
  return s;
}

void TCustomDCDrawTreeView::SetNodeState(TTreeNode* Node, TDCNodeState State, bool On) {
  if (auto* d = dynamic_cast<TDrawNode*>(Node)) d->SetWindowState(StateBit(State), On);
}

void TCustomDCDrawTreeView::SetNodeStates(TTreeNode* Node, TDCNodeStates States) {
  if (!Node) return;
  UINT bits = 0;
  for (int i = 0; i <= int(dnsExpanded); ++i)
    if (States.Contains(TDCNodeState(i))) bits |= StateBit(TDCNodeState(i));
  // Without a window item the states are set on the node one by one. With one, a single message
  // sets all six at once through the full mask.
  if (!HandleAllocated() || !Node->ItemId()) {
    if (auto* d = dynamic_cast<TDrawNode*>(Node))
      for (int i = 0; i <= int(dnsExpanded); ++i) d->SetWindowState(StateBit(TDCNodeState(i)), bits & StateBit(TDCNodeState(i)));
    return;
  }
  TVITEM it;
  it.mask = TVIF_STATE | TVIF_HANDLE;
  it.hItem = Node->ItemId();
  it.state = bits;
  it.stateMask = kAllWindowStates;
  SendMessage(Handle(), TVM_SETITEM, 0, LPARAM(&it));
}

void TCustomDCDrawTreeView::StopTimers() {
  // The flags are reset even without a window, because timers die with their window and a flag
  // left set would describe a timer that no longer exists.
  if (HandleAllocated()) {
    if (FExpandTimer) KillTimer(Handle(), kExpandTimer);
    if (FScrollTimer) KillTimer(Handle(), kScrollTimer);
  }
  FExpandTimer = FScrollTimer = false;
}

void TCustomDCDrawTreeView::BeginUpdate() { Items()->BeginUpdate(); }
void TCustomDCDrawTreeView::EndUpdate() { Items()->EndUpdate(); }

void TCustomDCDrawTreeView::FontChanged() {
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) {
    auto* d = dynamic_cast<TDrawNode*>(n);
    if (!d) continue;
    // Only the parts that follow the view are refreshed. A node with its own colour but the view's
    // style gets the new style and keeps its colour.
    if (d->FParentFontStyle) d->FFontStyle = Font()->Style();
    if (d->FParentColor) d->FFontColor = Font()->Color();
  }
  if (HandleAllocated()) Invalidate();
}

bool TCustomDCDrawTreeView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
  // Asks for the stage before an item is painted, since that is where CustomDrawItem applies the
  // nodes' fonts, even when no drawing event is assigned.
  if (Target == dtItem && Stage == cdPrePaint) return true;
  return TCustomTreeView::IsCustomDrawn(Target, Stage);
}

bool TCustomDCDrawTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                                          bool& PaintImages) {
  // Puts the node's font on the canvas before the base class goes on. The node's styles are added
  // to those of the canvas, so bold in the view's font cannot be switched off by a node.
  if (Stage != cdPrePaint) return TCustomTreeView::CustomDrawItem(Node, State, Stage, PaintImages);
  TCanvas* c = Canvas();
  TColor color = c->Font()->Color();
  TFontStyles style = c->Font()->Style();
  bool focused = Focused();
  bool selected = State.Contains(cdsSelected);
  bool drop = Node->DropTarget();
  if (auto* d = dynamic_cast<TDrawNode*>(Node)) {
    // A selected node in a focused view keeps the highlight text colour, because the node's own
    // colour might be unreadable on the highlight.
    if (!(selected && focused)) c->Font()->SetColor(d->FFontColor);
    c->Font()->SetStyle(c->Font()->Style() + d->FFontStyle);
  }
  FCanvasChanged = c->Font()->Color() != color || c->Font()->Style() != style;
  // Once the font was changed or a drawing event exists, the selection colours are set explicitly.
  // A selected node with a red font in an unfocused view stays red on the button-face colour; with
  // the focus, or as drop target, it gets highlight colours.
  if ((selected || drop) && (FCanvasChanged || OnCustomDrawItem)) {
    if (focused || drop) {
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
    } else {
      c->Brush()->SetColor(clBtnFace);
    }
  }
  return TCustomTreeView::CustomDrawItem(Node, State, Stage, PaintImages);
}

bool TCustomDCDrawTreeView::CanEdit(TTreeNode* Node) {
  if (Dragging()) return false;
  bool allow = TCustomTreeView::CanEdit(Node);
  // Remembered for EditorProc, which needs to know whose text rectangle to invalidate; EditorEnded
  // clears it.
  FEditedNode = allow ? Node : nullptr;
  return allow;
}

// The label editor invalidates the node's text when it moves, so no trace of
// the editor's old place stays.
LRESULT TCustomDCDrawTreeView::EditorProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* view = dynamic_cast<TCustomDCDrawTreeView*>(FindControl(GetParent(h)));
  // The saved procedure is used only for the very window it was taken from. A window that is not
  // the recorded editor falls back to the default handling.
  WNDPROC prev = view && view->FEditWnd == h ? view->FEditProc : nullptr;
  if (!prev) return DefWindowProc(h, msg, wp, lp);
  if (msg == WM_WINDOWPOSCHANGED && view->FEditedNode) {
    TRect r = view->FEditedNode->DisplayRect(true);
    InvalidateRect(view->Handle(), &r, TRUE);
  }
  return CallWindowProc(prev, h, msg, wp, lp);
}

void TCustomDCDrawTreeView::EditorStarted() {
  // A second run for the same editor would save EditorProc as its own predecessor, and each
  // message would then call itself without end. The check on FEditWnd prevents that.
  if (!HandleAllocated() || FEditWnd) return;
  auto e = reinterpret_cast<HWND>(SendMessage(Handle(), TVM_GETEDITCONTROL, 0, 0));
  if (!e) return;
  FEditWnd = e;
  FEditProc = WNDPROC(GetWindowLongPtr(e, GWLP_WNDPROC));
  SetWindowLongPtr(e, GWLP_WNDPROC, LONG_PTR(&TCustomDCDrawTreeView::EditorProc));
}

void TCustomDCDrawTreeView::EditorEnded() {
  // IsWindow is asked because the editor may already have been destroyed by the time this runs.
  // Calling it again does no harm, as the fields are null by then.
  if (FEditWnd && FEditProc && IsWindow(FEditWnd)) SetWindowLongPtr(FEditWnd, GWLP_WNDPROC, LONG_PTR(FEditProc));
  FEditWnd = nullptr;
  FEditProc = nullptr;
  FEditedNode = nullptr;
}

// ---- DrawData ----

void TCustomDCDrawTreeView::DefineProperties(TFiler* Filer) {
  TCustomTreeView::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "DrawData", [this](TStream* s) { ReadDrawData(s); }, [this](TStream* s) { WriteDrawData(s); },
      StoreDrawData());
}

// Each node's image is a 32-bit length and the component stream of a holder
// of the node (a component stream is read to its end, so each gets its own).
void TCustomDCDrawTreeView::WriteDrawData(TStream* Stream) {
  // Images stand in GetNext order and carry no node identity, so ReadDrawData can match them by
  // position alone: the tree must hold the same nodes in the same order when they are read back.
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) {
    TMemoryStream image;
    WriteComponentToStream(&image, n);
    std::int32_t size = std::int32_t(image.Size());
    Stream->WriteBuffer(&size, 4);
    if (size) Stream->WriteBuffer(image.Memory(), size);
  }
}

void TCustomDCDrawTreeView::ReadDrawData(TStream* Stream) {
  TTreeNode* n = Items()->GetFirstNode();
  while (Stream->Position() < Stream->Size()) {
    std::int32_t size = 0;
    Stream->ReadBuffer(&size, 4);
    // The length comes from the stream, so it is checked before anything is copied: a negative
    // one, or one larger than the bytes left, raises a read error. With 10 bytes left, a length of
    // 12 is refused.
    if (size < 0 || size > Stream->Size() - Stream->Position()) throw EReadError("Invalid tree draw data");
    TMemoryStream image;
    if (size) image.CopyFrom(Stream, size);
    image.SetPosition(0);
    if (!n) continue;  // images beyond the nodes there are are ignored
    ReadComponentFromStream(&image, n);
    n = n->GetNext();
  }
}

void TCustomDCDrawTreeView::CreateWnd() {
  TCustomTreeView::CreateWnd();
  // The new window knows neither the state images nor the drawing data. The data is read after the
  // base class has made the window, as the images need nodes to go to.
  ApplyStateImages();
  if (FSavedDrawData) {
    TMemoryStream* s = FSavedDrawData;
    // The field is cleared before reading, so an exception leaves no pointer to the stream that
    // the handler deletes.
    FSavedDrawData = nullptr;
    s->SetPosition(0);
    try {
      ReadDrawData(s);
    } catch (...) {
      delete s;
      throw;
    }
    delete s;
  }
}

void TCustomDCDrawTreeView::DestroyWnd() {
  StopTimers();
  // FALSE ends the editing and keeps the typed text, where TRUE would discard it. This comes
  // before the nodes are written, and before EditorEnded lets go of the editor.
  if (HandleAllocated()) SendMessage(Handle(), TVM_ENDEDITLABELNOW, FALSE, 0);
  EditorEnded();
  // Drawing data is saved so that CreateWnd can restore it when the window is merely being remade.
  // A view that is being destroyed has no next window, so the work is skipped.
  if (Items()->Count() > 0 && !ComponentState().Contains(csDestroying)) {
    delete FSavedDrawData;
    FSavedDrawData = new TMemoryStream();
    WriteDrawData(FSavedDrawData);
  }
  TCustomTreeView::DestroyWnd();
}

// ---- dragging ----

TCustomDCDrawTreeView* TCustomDCDrawTreeView::DraggingView() { return gDraggingView; }

void TCustomDCDrawTreeView::DoStartDrag(TDragObject*& DragObject) {
  TCustomTreeView::DoStartDrag(DragObject);
  // From here on the keyboard hook acts for this view, so Escape and Ctrl work during the drag.
  gDraggingView = this;
  FSavedCursor = crDefault;
  FDragScrollOffset = TPoint();
}

void TCustomDCDrawTreeView::DoEndDrag(TObject* Target, int X, int Y) {
  if (gDraggingView == this) gDraggingView = nullptr;
  FDragObject = nullptr;
  StopTimers();
  TCustomTreeView::DoEndDrag(Target, X, Y);
}

void TCustomDCDrawTreeView::UpdateDragCursor() {
  TCursor cur = DragCursor();
  // A drag cursor other than the four known ones was chosen by the program and is left alone.
  if (!IsDragCursor(cur)) return;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // Ctrl selects the copy variants and FMultiDrag those for several nodes. With both, the result
  // is crTreeDragMultiCopy.
  TCursor want = ctrl ? (FMultiDrag ? crTreeDragMultiCopy : crTreeDragCopy) : (FMultiDrag ? crMultiDrag : crDrag);
  if (want == cur) return;
  SetDragCursor(want);
  // SetDragCursor does not wait for the next mouse move to matter here: the cursor is also set
  // directly, since the change may come from the keyboard with the mouse at rest.
  if (Screen) ::SetCursor(Screen->Cursors(want));
}

// Collects the directions as bits: 1 left, 2 up, 4 right, 8 down. A direction counts if the point
// is near or past that edge and there is something left to scroll to. The timer is started only if
// a bit is set; DragScroll then does one step and calls this again.
void TCustomDCDrawTreeView::ComputeScrollDirections(TPoint P, bool FarOutside) {
  FScrollDirections = 0;
  if (!HandleAllocated()) return;
  // The zone along the edges grows with the font: a size of 8 makes it 16 pixels wide.
  Integer margin = 2 * std::abs(Font()->Size());
  SCROLLINFO h, v;
  h.fMask = v.fMask = SIF_ALL;
  GetScrollInfo(Handle(), SB_HORZ, &h);
  GetScrollInfo(Handle(), SB_VERT, &v);
  Integer w = ClientWidth(), ht = ClientHeight();
  if (P.X < margin && h.nPos > h.nMin) FScrollDirections |= 1;
  // The last reachable position is nMax - nPage + 1. With nMax 99 and nPage 10, position 90 gives
  // 90 + 10 - 1 = 99, which is not below 99, so scrolling stops there.
  if (h.nPage > 0 && P.X > w - margin && h.nPos + Integer(h.nPage) - 1 < h.nMax) FScrollDirections |= 4;
  if (P.Y < margin && v.nPos > v.nMin) FScrollDirections |= 2;
  if (v.nPage > 0 && P.Y > ht - margin && v.nPos + Integer(v.nPage) - 1 < v.nMax) FScrollDirections |= 8;
  if (FScrollDirections) {
    // A pointer far outside the view scrolls every 10 milliseconds and one near the edge every
    // 100.
    SetTimer(Handle(), kScrollTimer, FarOutside ? 10 : 100, nullptr);
    FScrollTimer = true;
  }
}

namespace {
// How far a client point lies outside the client rectangle.
Integer DistanceOutside(TPoint P, Integer W, Integer H) {
  // The last column inside is W - 1, so with W = 100 a point at 99 is 0 outside and one at 100 is
  // 1. The larger of the two axis distances counts.
  Integer dx = P.X < 0 ? -P.X : (P.X >= W ? P.X - W + 1 : 0);
  Integer dy = P.Y < 0 ? -P.Y : (P.Y >= H ? P.Y - H + 1 : 0);
  return std::max(dx, dy);
}
}  // namespace

void TCustomDCDrawTreeView::HandleDrag(TDragMessage Msg, const TDragRec& Rec) {
  if (Msg == dmDragEnter || Msg == dmDragMove) {
    TPoint p = ScreenToClient(Rec.Pos);
    if (FAutoScroll) ComputeScrollDirections(p, DistanceOutside(p, ClientWidth(), ClientHeight()) > 25);
    FDragObject = Rec.Source;
    // Each move restarts the delay, so a node opens only after the pointer has rested on it for
    // FDragExpandDelay.
    if (FExpandTimer) KillTimer(Handle(), kExpandTimer);
    FExpandTimer = false;
    UINT flags;
    TTreeNode* n = HitNode(p, flags);
    if (FExpandOnDrag && n && n->HasChildren() && !n->Expanded()) {
      SetTimer(Handle(), kExpandTimer, UINT(std::max<Integer>(FDragExpandDelay, 0)), nullptr);
      FExpandTimer = true;
    }
  } else if (Msg != dmFindTarget) {
    FDragObject = nullptr;
    StopTimers();
  }
}

void TCustomDCDrawTreeView::ScrollBy(Integer Directions, TPoint& Moved) {
  Moved = TPoint();
  if (!HandleAllocated()) return;
  Integer h0 = GetScrollPos(Handle(), SB_HORZ), v0 = GetScrollPos(Handle(), SB_VERT);
  // Marks the scroll messages below as the view's own, so that the WM_HSCROLL and WM_VSCROLL
  // branch for the rubber band does not correct its start point a second time.
  FScrolling = true;
  try {
    if (Directions & 1) SendMessage(Handle(), WM_HSCROLL, SB_LINEUP, 0);
    if (Directions & 4) SendMessage(Handle(), WM_HSCROLL, SB_LINEDOWN, 0);
    if (Directions & 2) SendMessage(Handle(), WM_VSCROLL, SB_LINEUP, 0);
    if (Directions & 8) SendMessage(Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  } catch (...) {
    FScrolling = false;
    throw;
  }
  FScrolling = false;
  Integer rowHeight = Integer(SendMessage(Handle(), TVM_GETITEMHEIGHT, 0, 0));
  if (rowHeight <= 0) rowHeight = 2 * std::abs(Font()->Size());
  Moved.X = GetScrollPos(Handle(), SB_HORZ) - h0;
  // The vertical position counts rows, so two rows of 16 pixels give 32. The shift is measured
  // from the positions before and after, so a step refused at the end of the range counts as zero.
  Moved.Y = (GetScrollPos(Handle(), SB_VERT) - v0) * rowHeight;
}

void TCustomDCDrawTreeView::DragScroll() {
  TDragObject* obj = DragObjectNow();
  // The drag image lies on top of the window, and scrolling with it visible would smear it. The
  // window is repainted before the image is shown again.
  if (obj) obj->HideDragImage();
  TPoint moved;
  ScrollBy(FScrollDirections, moved);
  UpdateWindow(Handle());
  if (obj) obj->ShowDragImage();
  FDragScrollOffset.X += moved.X;
  FDragScrollOffset.Y += moved.Y;
  TPoint cursor;
  GetCursorPos(&cursor);
  TPoint p = ScreenToClient(cursor);
  Integer before = FScrollDirections;
  // One tick makes one step. The timer is set anew from where the pointer is now, so scrolling
  // stops by itself once the pointer leaves the edge or the end is reached.
  if (FScrollTimer) KillTimer(Handle(), kScrollTimer);
  FScrollTimer = false;
  if (before) ComputeScrollDirections(p, DistanceOutside(p, ClientWidth(), ClientHeight()) > 25);
}

// ---- messages ----

void TCustomDCDrawTreeView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (FCheckBoxes && HandleAllocated()) {
        UINT flags;
        TTreeNode* n = HitNode({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}, flags);
        // A click on the check mark is used up here, so it neither selects the node nor starts a
        // drag. Double clicks come here as well, so that two quick clicks toggle twice.
        if (n && (flags & TVHT_ONITEMSTATEICON)) {
          ToggleCheck(n);
          Message.Result = 0;
          return;
        }
      }
      break;
    case kEditorStarted:
      EditorStarted();
      return;
  }
  TCustomTreeView::WndProc(Message);
}

void TCustomDCDrawTreeView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
      // The editor's procedure is restored before the base class handles the end of the edit,
      // since the node's text may change or the node be deleted there.
      if (hdr->code == TVN_ENDLABELEDIT) EditorEnded();
      TCustomTreeView::Dispatch(Message);
      // A result of 0 means that editing was allowed. The message is posted because the editor is
      // looked up after this notification has returned.
      if (hdr->code == TVN_BEGINLABELEDIT && Message.Result == 0 && HandleAllocated())
        PostMessage(Handle(), kEditorStarted, 0, 0);
      return;
    }
    case CM_FONTCHANGED:
      // The base class goes first, so that FontChanged copies the new font's values to the nodes.
      TCustomTreeView::Dispatch(Message);
      FontChanged();
      return;
    case CM_DRAG: {
      TCustomTreeView::Dispatch(Message);
      auto* rec = reinterpret_cast<TDragRec*>(Message.LParam);
      if (rec) HandleDrag(TDragMessage(Message.WParam), *rec);
      return;
    }
    case WM_TIMER:
      if (Message.WParam == kExpandTimer) {
        // Window timers repeat, so it is stopped at once to open one node per wait.
        KillTimer(Handle(), kExpandTimer);
        FExpandTimer = false;
        if (!FExpandOnDrag) return;
        TPoint cursor;
        GetCursorPos(&cursor);
        UINT flags;
        // Asks again what lies under the pointer, because the node that started the wait may have
        // been scrolled away or opened meanwhile.
        TTreeNode* n = HitNode(ScreenToClient(cursor), flags);
        if (n && n->HasChildren() && !n->Expanded()) {
          TDragObject* obj = DragObjectNow();
          if (obj) obj->HideDragImage();
          n->Expand(false);
          UpdateWindow(Handle());
          if (obj) obj->ShowDragImage();
        }
        return;
      }
      if (Message.WParam == kScrollTimer) {
        DragScroll();
        return;
      }
      break;
  }
  TCustomTreeView::Dispatch(Message);
}

// ===========================================================================
// TCustomMSTreeView

IMPLEMENT_CLASS(TCustomMSTreeView, p) {}

TCustomMSTreeView::TCustomMSTreeView(TComponent* AOwner) : TCustomDCDrawTreeView(AOwner) {}

TCustomMSTreeView::~TCustomMSTreeView() = default;

// Looks in the list, while HasSelectionMark looks at the node's state. The two can differ for the
// current node, which ClearMultiSelection takes off the list but leaves marked.
bool TCustomMSTreeView::IsMultiSelected(TTreeNode* Node) const {
  return std::find(FSelection.begin(), FSelection.end(), Node) != FSelection.end();
}

// Whether the node carries the selected mark in the window.
bool TCustomMSTreeView::HasSelectionMark(TTreeNode* Node) { return Node && GetNodeStates(Node).Contains(dnsSelected); }

void TCustomMSTreeView::RemoveFromSelection(TTreeNode* Node) {
  auto it = std::find(FSelection.begin(), FSelection.end(), Node);
  if (it != FSelection.end()) FSelection.erase(it);
}

void TCustomMSTreeView::Delete(TTreeNode* Node) {
  // Every node pointer this class keeps is dropped before the base class goes on; a field added to
  // hold a node needs a line here too.
  RemoveFromSelection(Node);
  if (FAnchor == Node) FAnchor = nullptr;
  if (FPendingNode == Node) FPendingNode = nullptr;
  if (FDropNode == Node) FDropNode = nullptr;
  if (FBandNode == Node) FBandNode = nullptr;
  TCustomDCDrawTreeView::Delete(Node);
}

void TCustomMSTreeView::BeginUpdate() {
  FUpdateCount++;
  TCustomDCDrawTreeView::BeginUpdate();
}

void TCustomMSTreeView::EndUpdate() {
  // The count goes down after the base class has ended its update, so selection events raised in
  // between are still held back. Callers report the change themselves afterwards.
  TCustomDCDrawTreeView::EndUpdate();
  if (FUpdateCount > 0) FUpdateCount--;
}

void TCustomMSTreeView::SetNodeState(TTreeNode* Node, TDCNodeState State, bool On) {
  if (!Node) return;
  if (State == dnsSelected && On && FSelectOnlySiblings) {
    TTreeNode* cur = Selected();
    // Siblings-only selection cannot hold nodes of two parents, so marking a node under another
    // parent turns into making it the current one.
    if (cur && cur != Node && cur->Parent() != Node->Parent()) {
      // another family: the selection moves there instead
      SetSelected(Node);
      return;
    }
  }
  TCustomDCDrawTreeView::SetNodeState(Node, State, On);
  if (State != dnsSelected) return;
  if (On) {
    // The list takes a node once, so marking a marked node does not make the selection look
    // larger.
    if (!IsMultiSelected(Node)) FSelection.push_back(Node);
  } else {
    RemoveFromSelection(Node);
  }
  if (FUpdateCount == 0) SelectionChanged(Node);
}

void TCustomMSTreeView::SetNodeStates(TTreeNode* Node, TDCNodeStates States) {
  if (!Node) return;
  bool sel = States.Contains(dnsSelected);
  // A change of the selected state goes through SetNodeState, which also keeps the list and raises
  // the event. The remaining states are then set in one go.
  if (sel != HasSelectionMark(Node)) SetNodeState(Node, dnsSelected, sel);
  TCustomDCDrawTreeView::SetNodeStates(Node, States);
}

// Unmarks the listed nodes except the current one, which keeps its mark but leaves the list as
// well. The list is thus empty afterwards, and a caller that wants the current node in it adds it
// with SetNodeState. The anchor goes too, so the next range starts afresh.
void TCustomMSTreeView::ClearMultiSelection() {
  FAnchor = nullptr;
  FRangeOnChange = false;
  bool had = !FSelection.empty();
  TTreeNode* cur = Selected();
  std::vector<TTreeNode*> others;
  // Copied out first, because RemoveFromSelection changes FSelection and would upset a loop over
  // it.
  for (TTreeNode* n : FSelection)
    if (n != cur) others.push_back(n);
  bool batch = others.size() >= 2;
  if (batch) BeginUpdate();
  for (TTreeNode* n : others) {
    TCustomDCDrawTreeView::SetNodeState(n, dnsSelected, false);
    RemoveFromSelection(n);
  }
  if (batch) EndUpdate();
  RemoveFromSelection(cur);
  // One event for the whole change, and none if nothing was listed.
  if (had) SelectionChanged(cur);
}

// Makes the selection equal to List and raises no event of its own. With KeepCurrent a current
// node outside List loses its mark but stays current, as a rubber band needs; otherwise the view
// is left without a current node.
void TCustomMSTreeView::SetMultiSelection(const std::vector<TTreeNode*>& List, bool KeepCurrent) {
  auto inList = [&List](TTreeNode* n) { return std::find(List.begin(), List.end(), n) != List.end(); };
  TTreeNode* cur = Selected();
  if (cur && !inList(cur)) {
    if (KeepCurrent) {
      TCustomDCDrawTreeView::SetNodeState(cur, dnsSelected, false);
      RemoveFromSelection(cur);
    } else {
      SetSelected(nullptr);
    }
  }
  std::vector<TTreeNode*> old = FSelection;
  for (TTreeNode* n : old)
    if (!inList(n)) {
      TCustomDCDrawTreeView::SetNodeState(n, dnsSelected, false);
      RemoveFromSelection(n);
    }
  for (TTreeNode* n : List) {
    TCustomDCDrawTreeView::SetNodeState(n, dnsSelected, true);
    if (!IsMultiSelected(n)) FSelection.push_back(n);
  }
  if (HandleAllocated()) UpdateWindow(Handle());
}

// Reports a change at once or after FSelectDelay milliseconds. Each new change restarts the wait,
// so a quick run through ten nodes gives one event, for the last of them.
void TCustomMSTreeView::SelectionChanged(TTreeNode* Node) {
  if (Loading()) return;
  if (FSelectTimer && HandleAllocated()) KillTimer(Handle(), kSelectTimer);
  FSelectTimer = false;
  FPendingNode = Node;
  if (FSelectDelay < 1 || !HandleAllocated()) {
    DoSelectionChanged();
    return;
  }
  SetTimer(Handle(), kSelectTimer, UINT(FSelectDelay), nullptr);
  FSelectTimer = true;
}

void TCustomMSTreeView::DoSelectionChanged() {
  // The count is tested here too, because a delayed event can fall due while an update is under
  // way; it is then dropped.
  if (OnSelectionChanged && FUpdateCount == 0) OnSelectionChanged(this, FPendingNode);
}

void TCustomMSTreeView::StopTimers() {
  if (FSelectTimer && HandleAllocated()) KillTimer(Handle(), kSelectTimer);
  FSelectTimer = false;
  TCustomDCDrawTreeView::StopTimers();
}

void TCustomMSTreeView::DeleteSelected() {
  // A copy, since deleting a node takes it off FSelection through Delete. The current node is
  // added because it can be marked without being listed.
  std::vector<TTreeNode*> doomed = FSelection;
  if (TTreeNode* cur = Selected(); cur && std::find(doomed.begin(), doomed.end(), cur) == doomed.end())
    doomed.push_back(cur);
  // A node whose ancestor goes too goes with it: it is not touched on its own.
  std::erase_if(doomed, [&doomed](TTreeNode* n) {
    return std::any_of(doomed.begin(), doomed.end(), [n](TTreeNode* a) { return a != n && n->HasAsParent(a); });
  });
  BeginUpdate();
  try {
    for (TTreeNode* n : doomed) n->Delete();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Events were held back during the update, so the new current node is reported once, after the
  // nodes are gone.
  Change(Selected());
  SelectionChanged(Selected());
}

void TCustomMSTreeView::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  FMultiSelect = Value;
  if (!Value) {
    // The current node stays selected in the ordinary way of a single-selection tree.
    ClearMultiSelection();
    FSelection.clear();
    FAnchor = nullptr;
  }
}

void TCustomMSTreeView::SetSelectOnlySiblings(bool Value) {
  if (FSelectOnlySiblings == Value) return;
  FSelectOnlySiblings = Value;
  if (Value) PruneNonSiblings(Selected());
}

// Drops listed nodes whose parent differs from that of the node about to become current. During
// TVN_SELCHANGING Selected() is still the old node, so the last test notices a move to another
// parent and gives up the anchor.
void TCustomMSTreeView::PruneNonSiblings(TTreeNode* NewCurrent) {
  if (!NewCurrent) return;
  TTreeNode* parent = NewCurrent->Parent();
  std::vector<TTreeNode*> list = FSelection;
  for (TTreeNode* n : list) {
    if (n->Parent() == parent) continue;
    TCustomDCDrawTreeView::SetNodeState(n, dnsSelected, false);
    RemoveFromSelection(n);
    if (n == FAnchor) FAnchor = nullptr;
  }
  TTreeNode* cur = Selected();
  if (cur && cur->Parent() != parent) FAnchor = nullptr;
}

// Marks the range after the current node has moved from From to its new place. The walk covers the
// nodes between the two and switches marking on once it passes the anchor. With the anchor at 2,
// moving from 4 to 1 unmarks 4 and 3, keeps 2 and marks 1.
void TCustomMSTreeView::SelectRange(TTreeNode* From, bool ByMouse) {
  TTreeNode* cur = Selected();
  if (!From || !cur || From == cur) return;
  bool down;
  // With the mouse the rows' positions tell the direction; with the keyboard KeyDown has noted it
  // in FKeyDirection.
  if (ByMouse) down = From->DisplayRect(false).Top < cur->DisplayRect(false).Top;
  else down = FKeyDirection == 1;
  auto step = [this, down](TTreeNode* n) -> TTreeNode* {
    if (FSelectOnlySiblings) return down ? n->GetNextSibling() : n->GetPrevSibling();
    return down ? n->GetNextVisible() : n->GetPrevVisible();
  };
  auto back = [this, down](TTreeNode* n) -> TTreeNode* {
    if (FSelectOnlySiblings) return down ? n->GetPrevSibling() : n->GetNextSibling();
    return down ? n->GetPrevVisible() : n->GetNextVisible();
  };
  TTreeNode* beyond = back(From);
  // If the node behind the start is selected, the range is being extended and the nodes passed
  // keep their marks. With the anchor at 2 and a move from 4 to 6, node 3 is marked, so 4 and 5
  // are too. Moving back from 4 to 3 finds 5 unmarked, so 4 is unmarked.
  bool mark = beyond && IsMultiSelected(beyond) && HasSelectionMark(beyond);
  BeginUpdate();
  for (TTreeNode* n = From; n && n != cur; n = step(n)) {
    if (n == FAnchor) mark = true;
    TCustomDCDrawTreeView::SetNodeState(n, dnsSelected, mark || n == FAnchor);
    if (mark || n == FAnchor) {
      if (!IsMultiSelected(n)) FSelection.push_back(n);
    } else {
      RemoveFromSelection(n);
    }
  }
  // The loop stops short of the current node, which belongs to the range in either direction.
  TCustomDCDrawTreeView::SetNodeState(cur, dnsSelected, true);
  if (!IsMultiSelected(cur)) FSelection.push_back(cur);
  EndUpdate();
  SelectionChanged(From);
}

bool TCustomMSTreeView::PreNotify(NMHDR* Header, TMessage& Message) {
  auto* nm = reinterpret_cast<NMTREEVIEW*>(Header);
  switch (Header->code) {
    case TVN_SELCHANGED: {
      TTreeNode* now = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      TTreeNode* before = reinterpret_cast<TTreeNode*>(nm->itemOld.lParam);
      if (FMultiSelect && FRangeOnChange) {
        // Reset before the range is made, so one key press extends the selection once.
        FRangeOnChange = false;
        SelectRange(before, false);
      }
      SelectionChanged(now);
      return false;
    }
    case TVN_SELCHANGING:
      // Foreign nodes go before the change takes effect, so nodes of two parents are not shown
      // selected together.
      if (FSelectOnlySiblings) PruneNonSiblings(reinterpret_cast<TTreeNode*>(nm->itemNew.lParam));
      return false;
    case NM_CLICK:
      FClickSeen = true;
      return false;
  }
  return false;
}

// Decides by where and how the click fell: empty space, an expand button or a running edit first,
// then Ctrl, Shift, the check mark, an unmarked node and last a marked one. The order matters, as
// each branch relies on the earlier ones having returned.
void TCustomMSTreeView::LeftButtonDown(TMessage& Message) {
  TPoint pt{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  bool ctrl = Message.WParam & MK_CONTROL, shift = Message.WParam & MK_SHIFT;
  UINT flags = 0;
  TTreeNode* target = HitNode(pt, flags);
  // With row selection the space beside a node belongs to it. Otherwise the indent and the area to
  // the right of the text count as empty, and a rubber band can start there.
  bool empty = RowSelect() ? (!target || (flags & TVHT_NOWHERE))
                           : (!target || (flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT | TVHT_NOWHERE)));
  if (empty) {
    FBandNode = target;
    target = nullptr;
    FBandStart = pt;
  }
  FClickPending = false;
  if (IsEditing() || !target || (flags & TVHT_ONITEMBUTTON)) {
    // A click on an expand button leaves the selection alone unless FClearOnButton is set.
    if (FClearOnButton || !(flags & TVHT_ONITEMBUTTON)) ClearMultiSelection();
    bool editing = IsEditing();
    TCustomDCDrawTreeView::WndProc(Message);
    // The band starts only if the base class did not begin an edit or a drag. A click that closes
    // an open label editor does nothing more than that.
    if (!editing && !target && !IsEditing() && !Dragging() && HandleAllocated()) {
      // a rubber band from empty space
      SetCapture(Handle());
      FBandActive = true;
      FBandRect = TRect();
      FBandHotTrack = HotTrack();
      // Hot tracking would redraw nodes under the moving pointer and disturb the band; EndBand
      // switches it on again.
      if (FBandHotTrack) SetHotTrack(false);
      FDragScrollOffset = TPoint();
    }
    return;
  }
  if (ctrl) {
    if (!Focused() && CanFocus()) SetFocus();
    if (!FAnchor) FAnchor = Selected();
    // Ctrl clicks leave a scattered selection. The flag tells the next Shift click to clear it and
    // start its range from the current node.
    FAnchorReset = true;
    // The click is not passed to the base class, so the mark toggles without making the node
    // current.
    SetNodeState(target, dnsSelected, !HasSelectionMark(target));
    SelectionChanged(target);
    return;
  }
  if (shift) {
    if (FAnchorReset) {
      ClearMultiSelection();
      FAnchor = Selected();
      FAnchorReset = false;
    }
    if (!FAnchor) FAnchor = Selected();
    // Taken before the current node moves, because SelectRange needs both ends: this one as From
    // and the new one from Selected().
    TTreeNode* before = Selected();
    SetSelected(target);
    SelectRange(before, true);
    TCustomDCDrawTreeView::WndProc(Message);
    if (IsEditing()) Selected()->EndEdit(true);
    return;
  }
  if (FCheckBoxes && (flags & TVHT_ONITEMSTATEICON)) {
    ToggleCheck(target);
    return;
  }
  if (!HasSelectionMark(target) || !(flags & TVHT_ONITEM)) {
    ClearMultiSelection();
    TCustomDCDrawTreeView::WndProc(Message);
    // ClearMultiSelection left the list empty, so the node that is now current has to be entered
    // in it.
    if (TTreeNode* cur = Selected()) SetNodeState(cur, dnsSelected, true);
    return;
  }
  // a click on a selected node: a drag may carry the whole selection
  if (!Focused() && CanFocus()) SetFocus();
  TTreeNode* old = Selected();
  bool oldMarked = old && IsMultiSelected(old);
  TCustomDCDrawTreeView::WndProc(Message);
  // Moving the current node makes the window take the mark off the old one. It is put back so that
  // a drag starting now still shows the whole selection.
  if (old && oldMarked && old != Selected() && !Dragging()) TCustomDCDrawTreeView::SetNodeState(old, dnsSelected, true);
  if (!FKeepForDrag) {
    ClearMultiSelection();
    if (TTreeNode* cur = Selected()) SetNodeState(cur, dnsSelected, true);
  } else {
    // Collapsing the selection now would spoil a drag of several nodes, so it waits for
    // WM_LBUTTONUP; DoStartDrag cancels it.
    FClickPending = true;  // decided at the button's release: no drag, no multiple selection
  }
}

void TCustomMSTreeView::DrawBand() {
  if (!HandleAllocated() || FBandRect.Right <= FBandRect.Left || FBandRect.Bottom <= FBandRect.Top) return;
  HDC dc = GetDC(Handle());
  // DrawFocusRect inverts pixels, so a second call with the same rectangle removes the band. Each
  // change has to erase with the old FBandRect before it is replaced, and nothing may repaint
  // underneath in between.
  DrawFocusRect(dc, &FBandRect);
  ReleaseDC(Handle(), dc);
}

void TCustomMSTreeView::UpdateBand(TPoint Cursor) {
  Integer w = ClientWidth(), h = ClientHeight();
  // The band can be drawn in either direction: a start at (50, 80) and a pointer at (20, 10) give
  // the rectangle 20, 10, 50, 80. It is then cut to the client area.
  TRect r{std::min(FBandStart.X, Cursor.X), std::min(FBandStart.Y, Cursor.Y), std::max(FBandStart.X, Cursor.X),
          std::max(FBandStart.Y, Cursor.Y)};
  r.Left = std::max<Integer>(r.Left, 0);
  r.Top = std::max<Integer>(r.Top, 0);
  if (r.Right >= w) r.Right = w - 1;
  if (r.Bottom >= h) r.Bottom = h - 1;
  std::vector<TTreeNode*> hit;
  // nodes scrolled out above the client count from the band's first node on
  bool fromStart = FBandStart.Y < 0 && FBandNode;
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNextVisible()) {
    TRect t = n->DisplayRect(true);
    bool shown = t.Bottom > t.Top;
    if (!shown) {
      if (fromStart && (n == FBandNode || (!hit.empty() && hit.back() != nullptr))) hit.push_back(n);
      continue;
    }
    // Nodes come from top to bottom, so the first one below the band ends the search.
    if (t.Top > r.Bottom) break;
    if (t.Left <= r.Right && t.Right >= r.Left && t.Top <= r.Bottom && t.Bottom >= r.Top) hit.push_back(n);
  }
  // The marks are set and painted before the band is drawn, so that the inverted outline lies on
  // the final picture. The current node stays current even outside the band.
  SetMultiSelection(hit, true);
  FBandRect = r;
  DrawBand();
}

void TCustomMSTreeView::EndBand(bool Erase) {
  if (!FBandActive) return;
  // Cleared before the capture is released, so that a nested call, such as one caused by
  // WM_KILLFOCUS, returns at once.
  FBandActive = false;
  if (Erase) DrawBand();
  FBandRect = TRect();
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  if (FBandHotTrack) SetHotTrack(true);
  FBandHotTrack = false;
  // 154 is the value of kScrollTimer, which ComputeScrollDirections starts.
  if (FScrollTimer && HandleAllocated()) KillTimer(Handle(), 154);
  FScrollTimer = false;
  FScrollDirections = 0;
}

void TCustomMSTreeView::DragScroll() {
  if (!FBandActive) {
    TCustomDCDrawTreeView::DragScroll();
    return;
  }
  // Erases the band first, since the scrolled pixels would carry its outline along.
  DrawBand();
  FDragScrollOffset = TPoint();
  TPoint moved;
  ScrollBy(FScrollDirections, moved);
  UpdateWindow(Handle());
  // The start point moves with the content. From Y = 40, four rows of 16 pixels bring it to -24,
  // above the client area, which is when UpdateBand begins to count from FBandNode.
  FBandStart.X -= moved.X;
  FBandStart.Y -= moved.Y;
  TPoint cursor;
  GetCursorPos(&cursor);
  TPoint p = ScreenToClient(cursor);
  FBandRect = TRect();
  UpdateBand(p);
  if (FScrollTimer) KillTimer(Handle(), 154);
  FScrollTimer = false;
  if (FAutoScroll) ComputeScrollDirections(p, false);
}

void TCustomMSTreeView::KeyDown(Word& Key, TShiftState Shift) {
  if (FBandActive) {
    if (Key == VK_ESCAPE) EndBand(true);
    // Keys are swallowed while a band is drawn, because moving the current node would interfere
    // with the selection it makes.
    Key = 0;
    return;
  }
  bool ctrl = Shift.Contains(ssCtrl);
  if (ctrl && Key == VK_MULTIPLY) {
    BeginUpdate();
    bool was = FRefreshing;
    // The earlier value is put back on both ways out, so a nested use does not end the outer one's
    // refreshing.
    FRefreshing = true;
    try {
      FullExpand();
    } catch (...) {
      FRefreshing = was;
      EndUpdate();
      throw;
    }
    FRefreshing = was;
    EndUpdate();
    Key = 0;
    return;
  }
  TTreeNode* cur = Selected();
  if (FMultiSelect && cur && !IsEditing() && !ctrl) {
    bool forward = Key == VK_NEXT || Key == VK_END || Key == VK_RIGHT || Key == VK_DOWN;
    bool backward = Key == VK_PRIOR || Key == VK_HOME || Key == VK_LEFT || Key == VK_UP;
    if (forward || backward || Key == VK_ADD || Key == VK_SUBTRACT) {
      // These keys move the current node unless they open or close it. On a closed node with
      // children the right arrow opens it, so there is no range to extend and the selection is
      // just cleared.
      bool opens = (Key == VK_RIGHT || Key == VK_ADD) && cur->HasChildren() && !cur->Expanded();
      bool closes = (Key == VK_LEFT || Key == VK_SUBTRACT) && cur->Expanded();
      if (opens || closes) {
        ClearMultiSelection();
      } else if (Shift.Contains(ssShift)) {
        if (!FAnchor) FAnchor = cur;
        FKeyDirection = forward ? 1 : 2;
        // The current node has not moved yet. The flag leaves the marking to the TVN_SELCHANGED
        // notification, where both the old and the new node are known.
        FRangeOnChange = true;
      } else {
        ClearMultiSelection();
      }
    }
  }
  TCustomDCDrawTreeView::KeyDown(Key, Shift);
}

void TCustomMSTreeView::ShowDropTarget(TTreeNode* Node) {
  // Repeated calls for the same node return here, so the node does not flicker during a drag.
  // There is one drop target at a time, and nullptr removes it.
  if (Node == FDropNode) return;
  auto repaint = [this](TTreeNode* n) {
    TRect r = n->DisplayRect(true);
    InvalidateRect(Handle(), &r, TRUE);
  };
  if (FDropNode) {
    TCustomDCDrawTreeView::SetNodeState(FDropNode, dnsDropHilited, false);
    repaint(FDropNode);
  }
  FDropNode = Node;
  if (Node) {
    TCustomDCDrawTreeView::SetNodeState(Node, dnsDropHilited, true);
    repaint(Node);
  }
  UpdateWindow(Handle());
}

void TCustomMSTreeView::DoStartDrag(TDragObject*& DragObject) {
  FClickPending = false;
  TCustomDCDrawTreeView::DoStartDrag(DragObject);
  // Saved before the cursor may change, so that DoEndDrag can give the program its own cursor
  // back.
  FSavedDragCursor = DragCursor();
  TTreeNode* cur = Selected();
  // One listed node also counts as several if it is not the current one, because the current node
  // is dragged along with it.
  if (FKeepForDrag && (FSelection.size() >= 2 || (FSelection.size() == 1 && FSelection[0] != cur))) {
    SetDragCursor(crMultiDrag);
    FMultiDrag = true;
  }
}

void TCustomMSTreeView::DoEndDrag(TObject* Target, int X, int Y) {
  SetDragCursor(FSavedDragCursor);
  FMultiDrag = false;
  if (HandleAllocated()) ShowDropTarget(nullptr);
  TCustomDCDrawTreeView::DoEndDrag(Target, X, Y);
}

void TCustomMSTreeView::HandleDrag(TDragMessage Msg, const TDragRec& Rec) {
  // The base class can change the window under the drag image on a move, so the image is hidden
  // for that time.
  TDragObject* obj = Msg == dmDragMove ? Rec.Source : nullptr;
  if (obj) obj->HideDragImage();
  TCustomDCDrawTreeView::HandleDrag(Msg, Rec);
  if (obj) obj->ShowDragImage();
  if (Msg == dmDragLeave || Msg == dmDragDrop || Msg == dmDragCancel) ShowDropTarget(nullptr);
}

void TCustomMSTreeView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      if (FMultiSelect && HandleAllocated()) {
        LeftButtonDown(Message);
        return;
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (FBandActive) {
        EndBand(true);
        Message.Result = 0;
        return;
      }
      // The button came up without a drag, so the click on a marked node meant that node alone:
      // the postponed collapse happens now.
      if (Message.Msg == WM_LBUTTONUP && FClickPending) {
        FClickPending = false;
        TCustomDCDrawTreeView::WndProc(Message);
        if (!Dragging()) {
          ClearMultiSelection();
          if (TTreeNode* cur = Selected()) SetNodeState(cur, dnsSelected, true);
        }
        return;
      }
      break;
    case WM_RBUTTONDOWN:
      if (FBandActive) {
        EndBand(true);
        TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        // The band held the mouse capture, so a press outside the view can arrive here. It ends
        // the band and goes no further.
        if (p.X < 0 || p.Y < 0 || p.X >= ClientWidth() || p.Y >= ClientHeight()) return;
      }
      break;
    case WM_MOUSEMOVE:
      if (FBandActive) {
        TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        FDragScrollOffset = TPoint();
        // Erased at its old place before anything else is painted; UpdateBand draws the new one.
        DrawBand();
        FBandRect = TRect();
        if (FAutoScroll) {
          if (FScrollTimer) KillTimer(Handle(), 154);
          FScrollTimer = false;
          ComputeScrollDirections(p, DistanceOutside(p, ClientWidth(), ClientHeight()) > 25);
        }
        UpdateBand(p);
        return;
      }
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
      // Scrolling from outside, such as by the scroll bar, is corrected here. For the view's own
      // steps FScrolling is set and DragScroll moves the start point.
      if (FBandActive && !FScrolling) {
        DrawBand();
        Integer h0 = GetScrollPos(Handle(), SB_HORZ), v0 = GetScrollPos(Handle(), SB_VERT);
        TCustomDCDrawTreeView::WndProc(Message);
        Integer rowHeight = Integer(SendMessage(Handle(), TVM_GETITEMHEIGHT, 0, 0));
        UpdateWindow(Handle());
        FBandStart.X -= GetScrollPos(Handle(), SB_HORZ) - h0;
        FBandStart.Y -= (GetScrollPos(Handle(), SB_VERT) - v0) * rowHeight;
        TPoint cursor;
        GetCursorPos(&cursor);
        FBandRect = TRect();
        UpdateBand(ScreenToClient(cursor));
        return;
      }
      break;
    case WM_KILLFOCUS:
      EndBand(true);
      // Selected nodes are drawn in other colours without the focus, so a change of focus has to
      // repaint the marked ones too.
      if (!FSelection.empty()) Invalidate();
      break;
    case WM_SETFOCUS:
      if (!FSelection.empty()) Invalidate();
      break;
    case WM_KEYDOWN:
      TCustomDCDrawTreeView::WndProc(Message);
      // A key that moved nothing, such as Down on the last node, sends no change notification.
      // Without this reset, the next change made by other means would mark a range.
      FRangeOnChange = false;
      return;
    case TVM_SELECTITEM:
      // During a drag the window would change its own drop highlight. ShowDropTarget takes over so
      // that FDropNode stays in step with what is shown, and the result 1 reports success.
      if (Message.WParam == TVGN_DROPHILITE && DragObjectNow()) {
        ShowDropTarget(Items()->GetNode(reinterpret_cast<HTREEITEM>(Message.LParam)));
        Message.Result = 1;
        return;
      }
      break;
  }
  TCustomDCDrawTreeView::WndProc(Message);
}

void TCustomMSTreeView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_NOTIFY:
      if (PreNotify(reinterpret_cast<NMHDR*>(Message.LParam), Message)) return;
      break;
    case WM_TIMER:
      if (Message.WParam == kSelectTimer) {
        // Stopped at once, as the event is due a single time per wait.
        KillTimer(Handle(), kSelectTimer);
        FSelectTimer = false;
        DoSelectionChanged();
        return;
      }
      break;
  }
  TCustomDCDrawTreeView::Dispatch(Message);
}

// ===========================================================================
// Owner-drawn list views

IMPLEMENT_CLASS(TDrawListItems, p) {}
IMPLEMENT_CLASS(TCustomDrawListView, p) {}

TListItems* TDrawListItems::Items() const { return FView ? FView->Items() : nullptr; }
Integer TDrawListItems::Count() const { return Items() ? Items()->Count() : 0; }
TListItem* TDrawListItems::Item(Integer Index) const { return Items()->Item(Index); }

TListItem* TDrawListItems::AddItem(Integer Index, const String& Caption, TNodeAttachMode Mode) {
  TListItem* item;
  switch (Mode) {
    case naAdd:
    case naAddFirst: item = Items()->Add(); break;
    case naInsert: item = Items()->Insert(Index); break;
    // A list has no child items, so the child modes add nothing and return nullptr.
    default: return nullptr;
  }
  item->SetCaption(Caption);
  return item;
}

void TDrawListItems::AssignItem(TListItem* Dest, TListItem* Source) {
  Dest->SetCaption(Source->Caption());
  Dest->SetData(Source->Data());
  Dest->SetImageIndex(Source->ImageIndex());
  Dest->SetOverlayIndex(Source->OverlayIndex());
  Dest->SetStateIndex(Source->StateIndex());
  Dest->SubItems()->Assign(Source->SubItems());
  Dest->SetIndent(Source->Indent());
  Dest->SetChecked(Source->Checked());
}

void TDrawListItems::BeginUpdate() { Items()->BeginUpdate(); }
void TDrawListItems::EndUpdate() { Items()->EndUpdate(); }
void TDrawListItems::Clear() { Items()->Clear(); }
void TDrawListItems::Delete(Integer Index) { Items()->Delete(Index); }

void TDrawListItems::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TDrawListItems*>(Source);
  // Another kind of source is left to the inner collection, which knows the types it can copy.
  if (!other) {
    Items()->Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    Clear();
    for (Integer i = 0; i < other->Count(); i++)
      if (TListItem* item = AddItem(i, String(), naAdd)) AssignItem(item, other->Item(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCustomDrawListView::TCustomDrawListView(TComponent* AOwner)
    : TCustomListView(AOwner), FDrawItems(new TDrawListItems(this)), FSelectionTimer(new TTimer(this)) {
  FSelectionTimer->SetEnabled(false);
  // Selecting many items sends one notification for each. The event waits until 100 milliseconds
  // have passed without another.
  FSelectionTimer->SetInterval(100);
  FSelectionTimer->SetOnTimer(TNotifyEvent(this, &TCustomDrawListView::SelectionTimer));
}

TCustomDrawListView::~TCustomDrawListView() { delete FDrawItems; }

bool TCustomDrawListView::Regional() const {
  return const_cast<TCustomDrawListView*>(this)->ExtendedStyle() & LVS_EX_REGIONAL;
}

void TCustomDrawListView::SetRegional(bool Value) {
  SetExtendedStyle(LVS_EX_REGIONAL, Value ? LVS_EX_REGIONAL : 0);
}

void TCustomDrawListView::MakeCheckImages() {
  TCustomImageList* il = StateImages();
  if (!il) return;
  const Integer w = il->Width(), h = il->Height();
  // Image 0 is the empty box and image 1 the checked one. Existing images are replaced in place,
  // so running this again does not lengthen the list.
  for (Integer i = 0; i < 2; i++) {
    TBitmap box;
    box.SetWidth(w);
    box.SetHeight(h);
    // Fuchsia serves as the mask colour, so the border of 2 pixels around the box stays
    // transparent.
    box.Canvas()->Brush()->SetColor(clFuchsia);
    box.Canvas()->FillRect(TRect{0, 0, w, h});
    TRect r{2, 2, w - 2, h - 2};
    DrawFrameControl(box.Canvas()->Handle(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (i ? DFCS_CHECKED : 0));
    if (i < il->Count()) il->ReplaceMasked(i, &box, clFuchsia);
    else il->AddMasked(&box, clFuchsia);
  }
}

void TCustomDrawListView::CreateWnd() {
  TCustomListView::CreateWnd();
  MakeCheckImages();
}

void TCustomDrawListView::SelectionTimer(TObject*) {
  FSelectionTimer->SetEnabled(false);
  DoSelectionChanged();
}

void TCustomDrawListView::DoSelectionChanged() {
  if (OnSelectionChanged) OnSelectionChanged(this, FPendingItem);
}

void TCustomDrawListView::Delete(TListItem* Item) {
  // The delayed event would otherwise hand out an item that no longer exists; it now reports
  // nullptr.
  if (Item == FPendingItem) FPendingItem = nullptr;
  TCustomListView::Delete(Item);
}

void TCustomDrawListView::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
  if (hdr && hdr->code == LVN_GETDISPINFO &&
      (reinterpret_cast<NMLVDISPINFO*>(hdr)->item.mask & LVIF_IMAGE)) {
    // Asking for an image must not make the window draw the item again.
    bool was = FAskingImage;
    FAskingImage = true;
    try {
      TCustomListView::CNNotify(Message);
    } catch (...) {
      FAskingImage = was;
      throw;
    }
    FAskingImage = was;
    return;
  }
  TCustomListView::CNNotify(Message);
  if (hdr && hdr->code == LVN_ITEMCHANGED) {
    auto* n = reinterpret_cast<NMLISTVIEW*>(hdr);
    // The exclusive or leaves the bits that changed, so a change of focus alone, with the item
    // selected before and after, is ignored.
    if ((n->uChanged & LVIF_STATE) && ((n->uOldState ^ n->uNewState) & LVIS_SELECTED) && HandleAllocated() &&
        !ComponentState().Contains(csLoading)) {
      // Switching the timer off and on starts its interval again.
      FSelectionTimer->SetEnabled(false);
      FSelectionTimer->SetEnabled(true);
      FPendingItem = ItemFromParam(n->lParam);
    }
  }
}

void TCustomDrawListView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case LVM_REDRAWITEMS:
      if (FAskingImage) {
        // Reports success without redrawing, which would ask for the image again and go round in a
        // circle.
        Message.Result = TRUE;
        return;
      }
      break;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
      MakeCheckImages();
      break;
    default: break;
  }
  TCustomListView::WndProc(Message);
}

namespace {
int CompareRank(LPARAM a, LPARAM b, LPARAM data) {
  // The sort callback has no access to the caller's variables, so the map comes in through its
  // data argument. It lives on the stack of ReorderListItems, which is enough as the sort finishes
  // before that returns.
  auto& rank = *reinterpret_cast<std::map<TListItem*, Integer>*>(data);
  Integer x = rank[reinterpret_cast<TListItem*>(a)], y = rank[reinterpret_cast<TListItem*>(b)];
  return x < y ? -1 : (x > y ? 1 : 0);
}
}  // namespace

void ReorderListItems(TCustomListView* View, const std::vector<TListItem*>& Wanted) {
  std::map<TListItem*, Integer> rank;
  // An item's rank is its place in Wanted: for {C, A, B} the ranks are C 0, A 1 and B 2, and
  // sorting by them gives that order. If an item occurs twice, its last place counts.
  for (size_t i = 0; i < Wanted.size(); i++) rank[Wanted[i]] = Integer(i);
  View->CustomSort(CompareRank, reinterpret_cast<LPARAM>(&rank));
}
