/*
 * Shows properties as rows of name and value text and turns edited text back into typed values. A
 * fill runs ClearProperties, AddProperty for each row, then ItemsChanged, which lays out the grid
 * and picks the current row. PaintBox1 paints the rows, while a single Edit1 and two small buttons
 * are moved onto the current one. Typing, the drop-down list and double clicks lead to
 * SetItemValue, which stores the text in the row and fires OnModify with its index. FItemIndex is
 * shared by these paths and is -1 when no row is current.
 */
#include "reportdesigner/FR_Insp.h"

#include <algorithm>

#include "platform/Dialogs.h"
#include "report/FR_Dock.h"
#include "report/FR_Utils.h"

namespace {
enum : Integer { frInspCaption = 53059 };
constexpr Integer frInspButton = 14;
constexpr TColor InspValueColor = TColor(0x800000);  // navy

// True if at least one of Bits is set, so a mask of several types asks whether the row has any of
// them.
bool HasBits(Word T, Word Bits) { return (T & Bits) != 0; }

// A Boolean value as the designer reads it: "True"/"False" or a number.
bool InspBool(const Variant& V) {
  // Text other than True or False must be a number, or StrToInt raises; any number but 0 counts as
  // true.
  if (!VarIsStr(V)) return V.AsInteger() != 0;
  String S = V.AsString();
  if (SameText(S, "True")) return true;
  if (SameText(S, "False")) return false;
  return StrToInt(S) != 0;
}

// Draws the picture by pixels on an olive ground: three dots two pixels wide in row 6, or a
// triangle pointing down whose rows 2 to 5 are 7, 5, 3 and 1 pixels wide.
std::unique_ptr<TBitmap> ButtonGlyph(bool Ellipsis) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(8, 8);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clOlive);
  C->FillRect(TRect{0, 0, 8, 8});
  if (Ellipsis)
    for (Integer X : {0, 3, 6}) {
      C->SetPixels(X, 6, clBlack);
      C->SetPixels(X + 1, 6, clBlack);
    }
  else
    for (Integer I = 0; I < 4; ++I)
      for (Integer X = I; X < 7 - I; ++X) C->SetPixels(X, 2 + I, clBlack);
  return B;
}
}  // namespace

// ================================================================ TInspPanel

IMPLEMENT_CLASS(TInspPanel, p) {}

TInspPanel::TInspPanel(TComponent* owner) : TPanel(owner) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
}

void TInspPanel::Dispatch(TMessage& m) {
  // A result of 1 tells Windows the background is done. PaintBox1 covers the panel with a finished
  // bitmap, so erasing first would make it flicker.
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return;
  }
  TPanel::Dispatch(m);
}

// =========================================================== TfrPopupListbox

IMPLEMENT_CLASS(TfrPopupListbox, p) {}

// Starts hidden, so that no list appears until ComboBtnClick has filled and placed it.
TfrPopupListbox::TfrPopupListbox(TComponent* owner) : TListBox(owner) {
  SetVisible(false);
  SetItemHeight(11);
  SetIntegralHeight(true);
}

void TfrPopupListbox::CreateParams(TCreateParams& p) {
  TListBox::CreateParams(p);
  // A popup instead of a child window is not clipped to the inspector, so the list can reach past
  // the form's edges. WS_CHILD has to go, as Windows does not allow it together with WS_POPUP.
  p.Style = (p.Style & ~DWORD(WS_CHILD)) | WS_POPUP | WS_BORDER;
  p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WindowClass.style |= CS_SAVEBITS;
}

void TfrPopupListbox::Dispatch(TMessage& m) {
  TListBox::Dispatch(m);
  // Without a parent window the list shows and hides its window itself.
  if (m.Msg == CM_VISIBLECHANGED && HandleAllocated() && !Visible()) ShowWindow(Handle(), SW_HIDE);
}

void TfrPopupListbox::CreateWnd() {
  TListBox::CreateWnd();
  ::SetFocus(Handle());
}

// =============================================================== TfrInspForm

IMPLEMENT_CLASS(TfrInspForm, p) {}

Integer TfrInspForm::ColorCount() { return frColorNameCount; }
String TfrInspForm::ColorName(Integer Index) { return frColorName(Index); }
TColor TfrInspForm::ColorValue(Integer Index) { return frColorValue(Index); }

TfrInspForm::TfrInspForm(TComponent* owner) : TForm(owner) {
  SetName("frInspForm");
  SetBorderStyle(bsSizeToolWin);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetLeft(200);
  SetTop(108);
  SetClientWidth(127);
  SetClientHeight(208);
  SetCaption(frLoadStr(frInspCaption));
  FItems = new TStringList;
  CB1 = new TComboBox(this);
  CB1->SetName("CB1");
  CB1->SetParent(this);
  CB1->SetStyle(csOwnerDrawFixed);
  CB1->SetItemHeight(15);
  // The list sorts itself, so an index says nothing about the order in which OnGetObjects added
  // the names. Objects are therefore looked up and passed on by name.
  CB1->SetSorted(true);
  CB1->SetBounds(0, 2, ClientWidth(), 21);
  CB1->OnClick = TNotifyEvent(this, &TfrInspForm::CB1Click);
  CB1->OnDropDown = TNotifyEvent(this, &TfrInspForm::CB1DropDown);
  CB1->OnDrawItem = TDrawItemEvent(this, &TfrInspForm::CB1DrawItem);
  Box = new TScrollBox(this);
  Box->SetName("Box");
  Box->SetParent(this);
  Box->SetBounds(0, 28, ClientWidth(), ClientHeight() - 28);
  Box->HorzScrollBar()->SetVisible(false);
  Box->OnMouseWheel = TMouseWheelEvent(this, &TfrInspForm::BoxMouseWheel);
  Panel = new TInspPanel(this);
  Panel->SetParent(Box);
  PaintBox1 = new TPaintBox(this);
  PaintBox1->SetName("PaintBox1");
  PaintBox1->SetParent(Panel);
  PaintBox1->SetAlign(alClient);
  PaintBox1->OnPaint = TNotifyEvent(this, &TfrInspForm::PaintBox1Paint);
  PaintBox1->OnMouseDown = TMouseEvent(this, &TfrInspForm::PaintBox1MouseDown);
  PaintBox1->OnMouseMove = TMouseMoveEvent(this, &TfrInspForm::PaintBox1MouseMove);
  PaintBox1->OnMouseUp = TMouseEvent(this, &TfrInspForm::PaintBox1MouseUp);
  // Builds a hidden panel with a speed button filling it and hands the button back through Btn.
  // SetItemIndex later shows and places the panel, and the button follows by its alignment.
  auto ButtonPanel = [&](const char* Name, const char* BtnName, bool Ellipsis, TNotifyEvent Click, TfrSpeedButton*& Btn) {
    auto* P = new TPanel(this);
    P->SetName(Name);
    P->SetParent(Panel);
    P->SetBevelOuter(bvNone);
    P->SetVisible(false);
    P->SetBounds(0, 0, frInspButton, frInspButton);
    Btn = new TfrSpeedButton(this);
    Btn->SetName(BtnName);
    Btn->SetParent(P);
    Btn->SetAlign(alClient);
    Btn->SetGlyph(ButtonGlyph(Ellipsis).get());
    Btn->OnClick = Click;
    return P;
  };
  EditPanel = ButtonPanel("EditPanel", "EditBtn", true, TNotifyEvent(this, &TfrInspForm::EditBtnClick), EditBtn);
  ComboPanel = ButtonPanel("ComboPanel", "ComboBtn", false, TNotifyEvent(this, &TfrInspForm::ComboBtnClick), ComboBtn);
  // The one editor for all rows. Its parent is Panel, so it scrolls along with the painted rows.
  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(Panel);
  Edit1->SetBorderStyle(bsNone);
  Edit1->SetVisible(false);
  Edit1->OnDblClick = TNotifyEvent(this, &TfrInspForm::Edit1DblClick);
  Edit1->OnKeyDown = TKeyEvent(this, &TfrInspForm::Edit1KeyDown);
  Edit1->OnKeyPress = TKeyPressEvent(this, &TfrInspForm::Edit1KeyPress);
  Edit1->OnMouseDown = TMouseEvent(this, &TfrInspForm::Edit1MouseDown);
  // No parent is set: the list is a top-level window that ComboBtnClick places in screen
  // coordinates.
  LB1 = new TfrPopupListbox(this);
  LB1->SetName("LB1");
  LB1->OnClick = TNotifyEvent(this, &TfrInspForm::LB1Click);
  FBmp = std::make_unique<TBitmap>();
  // A negative font height is the character height without leading, so -11 gives rows of 5 + 11 =
  // 16 pixels.
  FRowHeight = 5 - Font()->Height();
  Box->VertScrollBar()->SetIncrement(FRowHeight);
  // Gives ShowInspector a height to go back to even if ToggleRollUp has not yet stored one.
  FRestoreHeight = Height();
  OnActivate = TNotifyEvent(this, &TfrInspForm::FormActivate);
  OnDeactivate = TNotifyEvent(this, &TfrInspForm::FormDeactivate);
  OnShow = TNotifyEvent(this, &TfrInspForm::FormShow);
  Resize();
}

TfrInspForm::~TfrInspForm() {
  // The string list does not free the objects attached to it, so the TProp of each row is deleted
  // before the list goes.
  for (Integer I = 0; I < FItems->Count(); ++I) delete Row(I);
  delete FItems;
}

void TfrInspForm::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  // Owned by the designer window, so it stays above it.
  if (auto* Designer = dynamic_cast<TWinControl*>(Owner())) p.WndParent = Designer->Handle();
}

void TfrInspForm::Dispatch(TMessage& m) {
  // The message stops here, so the default handling of a double click on the caption does not run
  // as well.
  if (m.Msg == WM_NCLBUTTONDBLCLK && m.WParam == HTCAPTION) {
    ToggleRollUp();
    return;
  }
  TForm::Dispatch(m);
}

void TfrInspForm::ToggleRollUp() {
  // Rolled up, the window is just its caption and frame, so the whole height is tested here, not
  // the client height. ItemsChanged then starts again at the first row, unless the rows were
  // cleared since the last fill.
  if (Height() < 31) {
    SetHeight(FRestoreHeight);
    CB1->Show();
    ItemsChanged();
    Edit1->SetModified(false);
  } else {
    // Must be read before the client height drops to 0, or the full height would be lost.
    FRestoreHeight = Height();
    SetClientHeight(0);
    CB1->Hide();
  }
  if (OnHeightChanged) OnHeightChanged(this);
}

void TfrInspForm::ShowInspector() {
  Show();
  // The same limit as RolledUp. Show comes first because FormShow hides CB1 on a rolled-up form,
  // and this branch brings it back.
  if (ClientHeight() < 20) {
    SetHeight(FRestoreHeight);
    CB1->Show();
    ItemsChanged();
    Edit1->SetModified(false);
    if (OnHeightChanged) OnHeightChanged(this);
  }
}

void TfrInspForm::ClearProperties() {
  // The rows as they stand, for the same rows filled in again.
  if (FItems->Count() > 0) {
    // An already empty list leaves the earlier record alone, so clearing twice before a fill does
    // not lose the remembered position.
    FShownRows.clear();
    for (Integer I = 0; I < FItems->Count(); ++I) FShownRows.push_back(FItems->Strings(I));
    FShownIndex = FItemIndex;
    FShownTop = Box->VertScrollBar()->Position();
  }
  // FItemIndex keeps its old value until ItemsChanged runs, so painting, SetItemValue and
  // FormDeactivate test it against the count before using it.
  for (Integer I = 0; I < FItems->Count(); ++I) delete Row(I);
  FItems->Clear();
}

void TfrInspForm::AddProperty(const String& PropName, const Variant& PropValue, TNotifyEvent PropEditor,
                              TStringList* PropEnum, Word PropType) {
  // The value is turned into text right here. PropEnum is kept as a bare pointer, so the list must
  // outlive the row.
  FItems->AddObject(PropName, new TProp(ValueToText(PropValue, PropType, PropEnum), PropType, PropEditor, PropEnum));
}

String TfrInspForm::ValueToText(const Variant& Value, Word T, TStringList* Enum) {
  // An empty or null value gives a blank row whatever the type. The string bit is tested before
  // the others, so a row with both string and enum bits shows its text as it stands.
  String S = VarIsEmpty(Value) || VarIsNull(Value) ? String() : Value.AsString();
  if (S.empty() || HasBits(T, frdtString)) return S;
  // Two decimals are shown, 1.5 as 1.50, so committing the displayed text drops any finer digits.
  if (HasBits(T, frdtFloat)) return FloatToStrF(Value.AsDouble(), ffFixed, 4, 2);
  if (HasBits(T, frdtBoolean)) return InspBool(Value) ? "True" : "False";
  // The first name with the same colour value wins. A colour without a name becomes six hex digits
  // after a $, such as $123456, the Pascal notation that TextToValue hands to StrToInt.
  if (HasBits(T, frdtColor)) {
    Integer C = VarIsStr(Value) ? StrToInt(S) : Value.AsInteger();
    for (Integer I = 0; I < frColorNameCount; ++I)
      if (Integer(frColorValue(I)) == C) return frColorName(I);
    return "$" + IntToHex(C, 6);
  }
  if (HasBits(T, frdtEnum)) {
    Integer I = VarIsStr(Value) ? StrToInt(S) : Value.AsInteger();
    // An index outside the list, or a missing list, gives a blank row instead of an error.
    return Enum && I >= 0 && I < Enum->Count() ? Enum->Strings(I) : String();
  }
  return S;
}

Variant TfrInspForm::TextToValue(const String& Text, Word T, TStringList* Enum) {
  // The reverse of ValueToText, again with the string bit first: a row with string and enum bits
  // yields the chosen name, not its index.
  if (HasBits(T, frdtString)) return Text;
  if (HasBits(T, frdtInteger)) return StrToInt(Text);
  if (HasBits(T, frdtFloat)) return frStrToFloat(Text);
  if (HasBits(T, frdtBoolean)) {
    String U = UpperCase(Text);
    if (U == "TRUE") return true;
    if (U == "FALSE") return false;
    // Other text counts as true unless it is empty or exactly "0", so "5" is true.
    return !Text.empty() && Text != "0";
  }
  if (HasBits(T, frdtColor)) {
    for (Integer I = 0; I < frColorNameCount; ++I)
      if (SameText(frColorName(I), Text)) return Integer(frColorValue(I));
    return StrToInt(Text);
  }
  // Text that is not in the list gives -1, so a handler reading the value must expect it.
  if (HasBits(T, frdtEnum)) return Enum ? Enum->IndexOf(Text) : -1;
  return Text;
}

Variant TfrInspForm::GetItemValue(Integer Index) {
  TProp* P = Row(Index);
  return TextToValue(P->Text, P->DataType, P->Enum);
}

void TfrInspForm::LayoutGrid() {
  // Ten rows of 16 make the panel 160 high, and Box scrolls what does not fit. The height is set
  // before the width because it decides whether a vertical scroll bar narrows Box's client area.
  Panel->SetHeight(FItems->Count() * FRowHeight);
  Panel->SetWidth(Box->ClientWidth());
  FGridWidth = PaintBox1->Width();
}

void TfrInspForm::ItemsChanged() {
  // With no current row, the SetItemIndex below cannot commit text left in Edit1 to a row of the
  // new fill.
  FItemIndex = -1;
  // Keeps PaintBox1Paint from drawing while the panel and FGridWidth do not yet agree.
  FBusy = true;
  LayoutGrid();
  FBusy = false;
  // Filled again with the rows it showed (an edit of the same object, another of its kind): they stay
  // where the author saw them, so the next click lands on the row aimed at.
  bool Same = FShownIndex >= 0 && Integer(FShownRows.size()) == FItems->Count();
  for (Integer I = 0; Same && I < FItems->Count(); ++I) Same = FShownRows[size_t(I)] == FItems->Strings(I);
  // The remembered row serves one fill. Without a new ClearProperties, the next call goes to the
  // first row.
  const Integer Shown = FShownIndex;
  FShownIndex = -1;
  if (Same) {
    // The scroll position is restored first, since SetItemIndex then scrolls only if the row lies
    // outside the view.
    Box->VertScrollBar()->SetPosition(FShownTop);
    SetItemIndex(Shown);
  } else {
    Box->VertScrollBar()->SetPosition(0);
    SetItemIndex(0);
  }
  // The chooser is refilled only when it does not already show this object. A name missing from
  // the new list leaves nothing selected.
  Integer Sel = CB1->ItemIndex();
  if (Sel >= 0 && CB1->Items()->Strings(Sel) == CurObjectName) return;
  CB1DropDown(CB1);
  CB1->SetItemIndex(CB1->Items()->IndexOf(CurObjectName));
  CB1->Invalidate();
}

void TfrInspForm::SetItemIndex(Integer Value) {
  // Together with the max below this clamps the index: a click under the last row picks the last
  // one, and a negative index picks the first.
  Value = std::min(Value, FItems->Count() - 1);
  Edit1->SetVisible(FItems->Count() > 0);
  if (FItems->Count() == 0) {
    EditPanel->Hide();
    ComboPanel->Hide();
    LB1->Hide();
    FItemIndex = -1;
    PaintBox1->Invalidate();
    return;
  }
  Value = std::max(Value, 0);
  // Typed text is committed while FItemIndex still names the row being left. Resize also comes
  // through here, so resizing the form commits pending text too.
  if (FItemIndex >= 0 && FItemIndex < FItems->Count() && Edit1->Modified()) SetItemValue(Edit1->GetText());
  FItemIndex = Value;
  TProp* P = Row(FItemIndex);
  EditPanel->SetVisible(HasBits(P->DataType, frdtHasEditor));
  ComboPanel->SetVisible(HasBits(P->DataType, frdtBoolean | frdtColor | frdtEnum));
  LB1->Hide();
  // A row with its own editor is changed through that editor, not by typing.
  Edit1->SetReadOnly(EditPanel->Visible());
  Integer Y = FItemIndex * FRowHeight + 1;
  // With a grid 127 wide and the split at 75, Edit1 gets 50 pixels, and 15 fewer for each visible
  // button. If both show, the editor button sits at 113, the drop-down button at 98, and Edit1
  // keeps 20.
  Integer W = FGridWidth - SplitPos - 2;
  for (TPanel* B : {EditPanel, ComboPanel})
    if (B->Visible()) {
      B->SetBounds(FGridWidth - frInspButton - (B == ComboPanel && EditPanel->Visible() ? 15 : 0), Y, frInspButton,
                   FRowHeight - 2);
      W -= 15;
    }
  Edit1->SetText(P->Text);
  Edit1->SetBounds(SplitPos + 2, Y, W, FRowHeight - 2);
  Edit1->SelectAll();
  // Filling in the row's own text is no edit; a set flag would commit it again on leaving the row.
  Edit1->SetModified(false);
  TControlScrollBar* Bar = Box->VertScrollBar();
  // Scrolls just far enough to show the row. For row 12 at 16 pixels a row, Y is 193, so a view
  // 180 high moves to 193 + 16 - 180 = 29.
  if (Y + FRowHeight > Bar->Position() + Box->ClientHeight()) Bar->SetPosition(Y + FRowHeight - Box->ClientHeight());
  else if (Y < Bar->Position()) Bar->SetPosition(std::max(0, Y - 1));
  PaintBox1->Invalidate();
}

// The wheel over the rows scrolls them, three a notch, as lists scroll; it
// stays here rather than scroll the designer's page.
void TfrInspForm::BoxMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled) {
  Handled = true;
  TControlScrollBar* Bar = Box->VertScrollBar();
  Integer Steps = WheelDelta / WHEEL_DELTA;
  // Fine wheels and touchpads send less than one notch, which divides to 0; they still move one
  // step in their direction.
  if (Steps == 0) Steps = WheelDelta > 0 ? 1 : -1;
  // The furthest scroll position, held at 0 when the rows fit, so that clamp gets a valid range.
  Integer Top = std::max(0, Panel->Height() - Box->ClientHeight());
  Bar->SetPosition(std::clamp(Bar->Position() - Steps * 3 * FRowHeight, 0, Top));
}

void TfrInspForm::SetItemValue(const String& Text) {
  if (FItemIndex < 0 || FItemIndex >= FItems->Count()) return;
  // Stored before OnModify fires, so the handler can read the new value with GetItemValue.
  Row(FItemIndex)->Text = Text;
  if (OnModify) OnModify(FItemIndex);
  // The handler may have refilled the grid with fewer rows or none, so the index is checked again
  // before the row is read. Edit1 then shows the text the row holds now, which can differ from
  // what was typed.
  if (FItemIndex >= FItems->Count()) FItemIndex = 0;
  if (FItems->Count() == 0) return;
  Edit1->SetText(Row(FItemIndex)->Text);
  Edit1->SelectAll();
  Edit1->SetModified(false);
}

void TfrInspForm::ChangeValue(const String& Text) {
  Edit1->SetText(Text);
  SetItemValue(Text);
  // Clears the flag so that leaving the row does not commit the same text a second time.
  Edit1->SetModified(false);
  Edit1->SelectAll();
}

// ------------------------------------------------------------------ painting

void TfrInspForm::DrawRow(TCanvas* C, Integer I, bool Current) {
  Integer Y = I * FRowHeight;
  C->Pen()->SetWidth(1);
  auto HLine = [&](TColor Color, Integer At) {
    C->Pen()->SetColor(Color);
    C->MoveTo(0, At);
    C->LineTo(FGridWidth, At);
  };
  // A dark line beside a light one makes the divider look engraved.
  auto Divider = [&] {
    C->Pen()->SetColor(clBtnShadow);
    C->MoveTo(SplitPos - 1, Y);
    C->LineTo(SplitPos - 1, Y + FRowHeight);
    C->Pen()->SetColor(clBtnHighlight);
    C->MoveTo(SplitPos, Y);
    C->LineTo(SplitPos, Y + FRowHeight);
  };
  if (Current) {
    // These two lines fall on the bottom pixels of the row above, so the current row has to be
    // drawn after its neighbours.
    HLine(clBtnShadow, Y - 2);
    HLine(clBlack, Y - 1);
    C->MoveTo(0, Y - 1);
    C->LineTo(0, Y + FRowHeight);
    HLine(clBtnHighlight, Y + FRowHeight - 1);
  } else HLine(clBtnShadow, Y + FRowHeight - 1);
  Divider();
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetColor(clBlack);
  TRect R{5, Y + 1, SplitPos - 2, Y + FRowHeight - 1};
  String Name = FItems->Strings(I);
  // Clipped to R, so a long name stops short of the divider.
  C->TextRect(R, R.Left, R.Top, Name);
  // The current row's value is left out because Edit1 lies over that spot and shows it.
  if (!Current) {
    C->Font()->SetColor(InspValueColor);
    C->TextOut(SplitPos + 2, Y + 1, Row(I)->Text);
  }
  C->Brush()->SetStyle(bsSolid);
}

void TfrInspForm::PaintBox1Paint(TObject*) {
  if (FBusy) return;
  // The rows are drawn into a bitmap and copied in one go, which avoids flicker.
  FBmp->SetSize(PaintBox1->Width(), PaintBox1->Height());
  TCanvas* C = FBmp->Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(TRect{0, 0, FBmp->Width(), FBmp->Height()});
  C->Font()->SetName("MS Sans Serif");
  C->Font()->SetSize(8);
  C->Font()->SetStyle(TFontStyles{});
  for (Integer I = 0; I < FItems->Count(); ++I)
    if (I != FItemIndex) DrawRow(C, I, false);
  if (FItemIndex >= 0 && FItemIndex < FItems->Count()) DrawRow(C, FItemIndex, true);
  PaintBox1->Canvas()->Draw(0, 0, FBmp.get());
}

// ---------------------------------------------------------- mouse and keys

void TfrInspForm::PaintBox1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // PaintBox1MouseMove sets this cursor over the divider, so it doubles as the test for the start
  // of a drag.
  if (PaintBox1->Cursor() == crHSplit) {
    FDragging = true;
    return;
  }
  if (FItems->Count() == 0) return;
  // With rows of 16, a click at Y = 40 picks row 2.
  SetItemIndex(Y / FRowHeight);
  if (Edit1->CanFocus()) Edit1->SetFocus();
  // Edit1 now lies under the pointer, so the second press of a double click goes to it.
  // Edit1MouseDown compares its time with this one.
  FLastTick = GetTickCount();
}

void TfrInspForm::PaintBox1MouseMove(TObject*, TShiftState, int X, int) {
  if (FDragging) {
    SetSplitPos(X);
    return;
  }
  // The divider reacts one pixel to either side: with the split at 75, X from 74 to 76.
  PaintBox1->SetCursor(X > SplitPos - 2 && X < SplitPos + 2 ? crHSplit : crDefault);
}

void TfrInspForm::SetSplitPos(Integer Value) {
  // Within what a window can be wide: a stored value past it would overflow the value column's width.
  SplitPos = std::clamp(Value, 0, frMaxWindowSize);
  // Lays the grid out anew and moves Edit1 and the buttons to the new split.
  Resize();
}

void TfrInspForm::PaintBox1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { FDragging = false; }

void TfrInspForm::Edit1MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  // The unsigned subtraction stays right when the tick count wraps round to 0.
  if (GetTickCount() - FLastTick < GetDoubleClickTime()) Edit1DblClick(Edit1);
}

void TfrInspForm::Edit1KeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    Edit1->Perform(EM_UNDO, 0, 0);
    // With the flag cleared, leaving the row does not commit the abandoned text.
    Edit1->SetModified(false);
  } else if (Key == VK_UP || Key == VK_DOWN) {
    Integer To = FItemIndex + (Key == VK_UP ? -1 : 1);
    if (To >= 0 && To < FItems->Count()) SetItemIndex(To);
    // The key is swallowed even at the first and last row, so the caret in Edit1 does not move.
    Key = 0;
  }
}

void TfrInspForm::Edit1KeyPress(TObject*, char& Key) {
  if (Key != '\r' || FItemIndex < 0) return;
  if (HasBits(Row(FItemIndex)->DataType, frdtHasEditor)) EditBtnClick(EditBtn);
  else if (Edit1->Modified()) {
    SetItemValue(Edit1->GetText());
    Edit1->SetModified(false);
  }
  Edit1->SelectAll();
  // A single-line edit would beep on Enter if the key reached it.
  Key = 0;
}

void TfrInspForm::EditBtnClick(TObject*) {
  if (FItemIndex < 0) return;
  // The event is copied before the call, as an editor that refills the grid deletes the TProp
  // holding it.
  if (TNotifyEvent E = Row(FItemIndex)->Editor) E(nullptr);
  Edit1->SelectAll();
}

void TfrInspForm::Edit1DblClick(TObject*) {
  if (FItemIndex < 0) return;
  TProp* P = Row(FItemIndex);
  Word T = P->DataType;
  if (HasBits(T, frdtHasEditor)) {
    EditBtnClick(EditBtn);
    return;
  }
  if (HasBits(T, frdtColor)) {
    std::unique_ptr<TColorDialog> D(new TColorDialog(this));
    D->SetColor(TColor(TextToValue(P->Text, T, P->Enum).AsInteger()));
    if (D->Execute()) ChangeValue(ValueToText(Integer(D->Color()), T, P->Enum));
  } else if (HasBits(T, frdtBoolean)) {
    ChangeValue(ValueToText(!TextToValue(P->Text, T, P->Enum).AsBoolean(), T, P->Enum));
  } else if (HasBits(T, frdtEnum) && P->Enum && P->Enum->Count() > 0) {
    Integer I = P->Enum->IndexOf(P->Text);
    // Steps to the next entry and wraps: in a list of three, 2 goes to 0. Text not in the list has
    // index -1 and so moves to the first entry.
    I = (I + 1) % P->Enum->Count();
    // With the string bit set, ValueToText would return the number itself as text, so the name is
    // taken straight from the list.
    ChangeValue(HasBits(T, frdtString) ? P->Enum->Strings(I) : ValueToText(I, T, P->Enum));
  }
}

// ----------------------------------------------------------- the drop-down

void TfrInspForm::ComboBtnClick(TObject*) {
  // A second press of the button closes the open list without changing the value.
  if (LB1->Visible()) {
    LB1->Hide();
    if (Edit1->CanFocus()) Edit1->SetFocus();
    return;
  }
  if (FItemIndex < 0) return;
  TProp* P = Row(FItemIndex);
  TStrings* L = LB1->Items();
  L->Clear();
  // Keeps the list in its own order, which for an enum is the order its indexes stand for.
  LB1->SetSorted(false);
  if (HasBits(P->DataType, frdtBoolean)) {
    L->Add("False");
    L->Add("True");
  } else if (HasBits(P->DataType, frdtColor)) {
    for (Integer I = 0; I < frColorNameCount; ++I) L->Add(frColorName(I));
  } else if (HasBits(P->DataType, frdtEnum) && P->Enum)
    L->Assign(P->Enum);
  if (L->Count() == 0) return;
  LB1->Font()->Assign(Font());
  LB1->HandleNeeded();
  LB1->SetItemIndex(L->IndexOf(Edit1->GetText()));
  // A one-pixel bitmap lends its canvas for measuring the texts in the list's font.
  TBitmap Measure;
  Measure.SetSize(1, 1);
  Measure.Canvas()->Font()->Assign(LB1->Font());
  Integer W = 0;
  for (Integer I = 0; I < L->Count(); ++I) W = std::max(W, Measure.Canvas()->TextWidth(L->Strings(I)));
  W += 8;
  Integer Rows = L->Count();
  // More than eight entries scroll, and the 16 extra pixels make room for the scroll bar.
  if (Rows > 8) {
    Rows = 8;
    W += 16;
  }
  Integer H = Rows * (LB1->ItemHeight() + 1) + 2;
  Integer Left;
  // A list at least as wide as the name column is aligned to the grid's right edge: in a grid of
  // 127, a width of 90 starts at 39. A smaller one starts just right of the split and takes the
  // value column's width, with the split at 75 from 76 and 53 wide.
  if (SplitPos <= W) Left = FGridWidth - W + 2;
  else {
    Left = SplitPos + 1;
    W = FGridWidth - SplitPos + 1;
  }
  TPoint Origin = Panel->ClientToScreen(TPoint{Left, 0});
  TPoint Under = Edit1->ClientToScreen(TPoint{0, Edit1->Height()});
  LB1->SetBounds(std::max(0, Origin.X), Under.Y, W, H);
  LB1->SetVisible(true);
  SetWindowPos(LB1->Handle(), HWND_TOPMOST, std::max(0, Origin.X), Under.Y, W, H, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::SetFocus(LB1->Handle());
}

void TfrInspForm::LB1Click(TObject*) {
  Integer I = LB1->ItemIndex();
  if (I < 0) return;
  String S = LB1->Items()->Strings(I);
  Edit1->SetText(S);
  LB1->Hide();
  if (Edit1->CanFocus()) Edit1->SetFocus();
  // Committed last, when the list is closed and the focus is back, because OnModify may refill the
  // grid.
  SetItemValue(S);
}

// ------------------------------------------------------- the object chooser

void TfrInspForm::CB1DropDown(TObject*) {
  Integer Sel = CB1->ItemIndex();
  // The selection is remembered by name, as a refill can move it to another index. The handler
  // receives the list with its old entries still in it.
  String Old = Sel >= 0 ? CB1->Items()->Strings(Sel) : String();
  if (OnGetObjects) OnGetObjects(CB1->Items());
  CB1->SetItemIndex(CB1->Items()->IndexOf(Old));
}

void TfrInspForm::CB1Click(TObject*) {
  Integer Sel = CB1->ItemIndex();
  if (Sel >= 0 && OnSelectionChanged) OnSelectionChanged(CB1->Items()->Strings(Sel));
  if (Edit1->Visible() && Edit1->CanFocus()) Edit1->SetFocus();
}

void TfrInspForm::CB1DrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = CB1->Canvas();
  C->FillRect(Rect);
  if (Index < 0 || Index >= CB1->Items()->Count()) return;
  String S = CB1->Items()->Strings(Index);
  // The closed box shows class and name, such as "TfrPage: Page1", while the rows of the open list
  // show the name alone.
  if (State.Contains(odComboBoxEdit)) {
    String Class;
    if (auto* V = dynamic_cast<TfrView*>(CurObject)) Class = V->ClassName();
    else if (CurObject) Class = "TfrPage";
    S = Class + ": " + S;
  }
  C->TextOut(Rect.Left + 2, Rect.Top + 1, S);
}

// ------------------------------------------------------------ form events

void TfrInspForm::Resize() {
  TForm::Resize();
  // The constructor sizes the form before its controls exist, and such a resize has nothing to lay
  // out yet.
  if (!Box) return;
  Box->SetWidth(ClientWidth());
  // CB1's 21 pixels and 7 more give 28, the top of Box. On a rolled-up form the result would be
  // negative, hence the 0.
  Box->SetHeight(std::max(0, ClientHeight() - CB1->Height() - 7));
  CB1->SetWidth(ClientWidth());
  LayoutGrid();
  if (FItemIndex >= 0) SetItemIndex(FItemIndex);
  PaintBox1->Invalidate();
}

void TfrInspForm::FormActivate(TObject*) {
  if (Edit1->Visible() && Edit1->CanFocus()) Edit1->SetFocus();
}

void TfrInspForm::FormDeactivate(TObject*) {
  LB1->Hide();
  if (FItemIndex < 0 || FItemIndex >= FItems->Count()) return;
  // Text typed in a plain row is committed when the form loses activation. Rows with a list or an
  // editor are left out, so half-typed text there is not applied.
  if (!HasBits(Row(FItemIndex)->DataType, frdtBoolean | frdtColor | frdtEnum | frdtHasEditor) && Edit1->Modified())
    SetItemValue(Edit1->GetText());
}

void TfrInspForm::FormShow(TObject*) {
  if (ClientHeight() < 20) CB1->Hide();
}
