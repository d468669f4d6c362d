/*
 * Draws and drives flat combo boxes, and a font-name combo built on them. The base class takes
 * over the edit part's window procedure when its window is created, lets the platform paint, then
 * lays its own frame and button over the result. Hover, focus and drop changes merely invalidate
 * the control, and the next paint reads the current state. The font combo fills its list from the
 * installed fonts with the recent choices in front, and rewrites both list and registry when a
 * font is chosen. FMRUIndex ties these together: it marks the last recent row, the separator's
 * place and the slots worth saving.
 */
#include "reportdesigner/FR_Combo.h"

#include <algorithm>
#include <map>

#include "platform/Forms.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/WinGdi.h"

namespace {
// The edit parts whose window procedure a combo replaced.
std::map<HWND, TfrCustomComboBox*>& EditOwners() {
  // EditWndProc is static and receives just a window handle, so this map is its way back to the
  // combo object.
  static std::map<HWND, TfrCustomComboBox*> M;
  return M;
}

// Measures on a throwaway bitmap's canvas, so a constructor can ask for the height before the
// control has a window.
Integer FontTextHeight(TFont* Font) {
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->Font()->Assign(Font);
  return B.Canvas()->TextHeight("Wg");
}

// The mark of a TrueType family when the resources have none: two overlapping Ts.
TBitmap* DrawnTrueTypeGlyph() {
  auto* B = new TBitmap;
  B->SetSize(15, 12);
  TCanvas* C = B->Canvas();
  // Olive is the key colour: it fills the background here and is declared transparent below, so
  // neither T may be drawn in it.
  C->Brush()->SetColor(clOlive);
  C->FillRect(TRect{0, 0, 15, 12});
  auto T = [&](Integer X, Integer Y, TColor Color) {
    C->Brush()->SetColor(Color);
    C->FillRect(TRect{X, Y, X + 8, Y + 2});
    C->FillRect(TRect{X + 3, Y, X + 5, Y + 9});
  };
  // Each T is 8 wide and 9 high. The second, set off by 5 and 3, ends at 13 and 12 and so still
  // fits the 15 x 12 bitmap.
  T(0, 0, clGray);
  T(5, 3, clBlack);
  B->SetTransparent(true);
  B->SetTransparentColor(clOlive);
  return B;
}
}  // namespace

// ====================================================== TfrCustomComboBox

IMPLEMENT_CLASS(TfrCustomComboBox, p) {
  p.Prop("ReadOnly", &TfrCustomComboBox::ReadOnly, &TfrCustomComboBox::SetReadOnly).Default(false);
}

TfrCustomComboBox::TfrCustomComboBox(TComponent* owner) : TCustomComboBox(owner) {
  SetWidth(100);
  FItemHeight = FontTextHeight(Font());
}

TfrCustomComboBox::~TfrCustomComboBox() = default;

void TfrCustomComboBox::CreateParams(TCreateParams& p) {
  TCustomComboBox::CreateParams(p);
  // The low two bits hold the combo's kind as a number, so they are cleared before CBS_DROPDOWN is
  // set: a leftover 1 would turn 2 into 3, a drop-down list with no edit part. Fixed owner drawing
  // gives the equal rows that ListHeight counts on.
  p.Style = (p.Style & ~DWORD(3 | CBS_OWNERDRAWVARIABLE)) | CBS_DROPDOWN | CBS_OWNERDRAWFIXED;
}

void TfrCustomComboBox::CreateWnd() {
  TCustomComboBox::CreateWnd();
  COMBOBOXINFO Info;
  if (!GetComboBoxInfo(Handle(), &Info)) return;
  FListHandle = Info.hwndList;
  if (Info.hwndItem && Info.hwndItem != Handle()) {
    FEditHandle = Info.hwndItem;
    // The owner is entered before the procedure is swapped, because EditWndProc looks it up for
    // each message it gets.
    EditOwners()[FEditHandle] = this;
    FDefEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(FEditHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TfrCustomComboBox::EditWndProc)));
    // The flag may have been set before there was a window, and a recreated edit part starts
    // without it, so it is sent again.
    SendMessage(FEditHandle, EM_SETREADONLY, FReadOnly, 0);
    PlaceEdit();
  }
}

// Undoes CreateWnd: the old procedure goes back while the edit window still exists, the map entry
// goes, and the base destroys the window last. A stale entry would lead a later window with the
// same handle to the wrong combo.
void TfrCustomComboBox::DestroyWnd() {
  if (FEditHandle) {
    if (IsWindow(FEditHandle) && FDefEditProc)
      SetWindowLongPtr(FEditHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefEditProc));
    EditOwners().erase(FEditHandle);
  }
  FEditHandle = nullptr;
  FDefEditProc = nullptr;
  FListHandle = nullptr;
  TCustomComboBox::DestroyWnd();
}

LRESULT TfrCustomComboBox::EditWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto It = EditOwners().find(h);
  if (It == EditOwners().end()) return DefWindowProc(h, msg, wp, lp);
  TfrCustomComboBox* C = It->second;
  WNDPROC Def = C->FDefEditProc;
  // Moves over the edit part go to that window and not to the combo, so hovering is switched on
  // here; CM_MOUSELEAVE switches it off.
  if (msg == WM_MOUSEMOVE) C->SetMouseIn(true);
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    // The form's key preview and the control's own key events see the edit part's keys first.
    TMessage M{};
    M.Msg = msg;
    M.WParam = wp;
    M.LParam = lp;
    if (C->DoKeyDown(M)) return 0;
    // A key handler may have changed the key through the message, so the changed value is what the
    // edit part gets.
    wp = M.WParam;
  }
  LRESULT R = CallWindowProc(Def, h, msg, wp, lp);
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) InvalidateRect(C->Handle(), nullptr, FALSE);
  return R;
}

void TfrCustomComboBox::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (FEditHandle) SendMessage(FEditHandle, EM_SETREADONLY, Value, 0);
}

void TfrCustomComboBox::SetMouseIn(bool Value) {
  // Called for each mouse move over the edit part; without this test each of them would repaint
  // the combo.
  if (FMouseInControl == Value) return;
  FMouseInControl = Value;
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

void TfrCustomComboBox::PlaceEdit() {
  if (!FEditHandle) return;
  // With a width of 150 and 16 of image room the edit part starts at 19 and is 150 - 11 - 7 - 16 =
  // 116 wide. It ends at 135, just short of the button. The size stops at zero for a very small
  // control.
  MoveWindow(FEditHandle, FLeftImageWidth + 3, 3, std::max(0, Width() - ButtonWidth - 7 - FLeftImageWidth),
             std::max(0, Height() - 6), TRUE);
}

Integer TfrCustomComboBox::ListHeight() {
  Integer Count = Items()->Count();
  // An empty list still counts as one row. Otherwise 200 entries with a drop-down count of 12 and
  // rows of 16 give 12 * 16 + 4 = 196.
  if (DropDownCount() <= 0 || Count == 0) return FItemHeight + 4;
  return std::min(Count, DropDownCount()) * FItemHeight + 4;
}

void TfrCustomComboBox::DropDown() {
  TRect R;
  GetWindowRect(Handle(), &R);
  // Upwards needs both: no room below and enough above. On a screen 768 high, a combo from 700 to
  // 721 with a list of 196 would reach 917, and 700 - 196 = 504 is still on the screen, so the
  // flag is set.
  FDroppingUp = R.Bottom + ListHeight() > Screen->Height() && R.Top - ListHeight() >= 0;
  TCustomComboBox::DropDown();
}

void TfrCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      // The platform paints first; in the other order its own border and button would cover the
      // flat frame.
      TCustomComboBox::Dispatch(m);
      PaintFrame();
      return;
    case WM_SIZE:
      TCustomComboBox::Dispatch(m);
      PlaceEdit();
      return;
    case CM_MOUSEENTER:
      TCustomComboBox::Dispatch(m);
      SetMouseIn(true);
      return;
    case CM_MOUSELEAVE: {
      TCustomComboBox::Dispatch(m);
      // The edit part is a window of its own: leaving onto it is no leaving.
      TPoint P;
      GetCursorPos(&P);
      TRect R;
      GetWindowRect(Handle(), &R);
      if (!PtInRect(&R, P)) SetMouseIn(false);
      return;
    }
    case CM_ENABLEDCHANGED:
      TCustomComboBox::Dispatch(m);
      if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
      return;
    case CM_FONTCHANGED:
      TCustomComboBox::Dispatch(m);
      FItemHeight = FontTextHeight(Font());
      // Windows asks a fixed owner-drawn combo for its row height when the control is created, so
      // a new height needs a new window.
      if (HandleAllocated()) RecreateWnd();
      return;
    case CN_COMMAND: {
      WORD Code = HIWORD(m.WParam);
      TCustomComboBox::Dispatch(m);
      if ((Code == CBN_SETFOCUS || Code == CBN_KILLFOCUS || Code == CBN_CLOSEUP || Code == CBN_DROPDOWN) &&
          HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
      return;
    }
  }
  TCustomComboBox::Dispatch(m);
}

void TfrCustomComboBox::PaintFrame() {
  if (!HandleAllocated()) return;
  HDC DC = GetDC(Handle());
  TRect R;
  ::GetClientRect(Handle(), &R);
  HWND Focus = GetFocus();
  bool Dropped = DroppedDown();
  bool Active = Focus == Handle() || (FEditHandle && Focus == FEditHandle) || FMouseInControl || Dropped ||
                ComponentState().Contains(csDesigning);
  HBRUSH Face = GetSysColorBrush(COLOR_BTNFACE);
  // The platform's own (wider) button goes: the field reaches up to ours.
  TRect Btn{R.Right - ButtonWidth - 2, R.Top + 2, R.Right - 2, R.Bottom - 2};
  // The platform's button is as wide as a scroll bar. At a client width of 150 and a scroll bar of
  // 17, the strip from 131 to 137 is left over beside our button and is painted as field.
  TRect Gap{R.Right - 2 - GetSystemMetrics(SM_CXVSCROLL), R.Top + 2, Btn.Left, R.Bottom - 2};
  FillRect(DC, &Gap, GetSysColorBrush(IsWindowEnabled(Handle()) ? COLOR_WINDOW : COLOR_BTNFACE));
  FillRect(DC, &Btn, Face);
  if (Active) {
    TRect E = R;
    DrawEdge(DC, &E, EDGE_SUNKEN, BF_RECT);
    TRect B = Btn;
    DrawEdge(DC, &B, Dropped ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
  } else {
    // Two one-pixel frames in the face colour cover the same border that the sunken edge takes
    // when active, so the control looks flat without changing size.
    TRect E = R;
    FrameRect(DC, &E, Face);
    InflateRect(&E, -1, -1);
    FrameRect(DC, &E, Face);
  }
  // A small black arrow in the button.
  HGDIOBJ OldPen = SelectObject(DC, GetStockObject(IsWindowEnabled(Handle()) ? BLACK_PEN : WHITE_PEN));
  Integer CX = (Btn.Left + Btn.Right) / 2 + (Dropped ? 1 : 0), CY = (Btn.Top + Btn.Bottom) / 2 - 1 + (Dropped ? 1 : 0);
  // LineTo leaves out its end point, so the three rows are 5, 3 and 1 pixels wide and form a
  // triangle pointing down.
  for (Integer I = 0; I < 3; ++I) {
    MoveToEx(DC, CX - 2 + I, CY + I, nullptr);
    LineTo(DC, CX + 3 - I, CY + I);
  }
  SelectObject(DC, OldPen);
  ReleaseDC(Handle(), DC);
}

// ========================================================= TfrComboBox

IMPLEMENT_CLASS(TfrComboBox, p) {}

// ======================================================== TfrFontPreview

IMPLEMENT_CLASS(TfrFontPreview, p) {}

TfrFontPreview::TfrFontPreview(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);
  SetBounds(0, 0, 200, 50);
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetColor(clWindow);
  Panel1->SetBevelInner(bvNone);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetBorderStyle(bsSingle);
  Panel1->Font()->SetColor(clWindowText);
  Panel1->Font()->SetSize(18);
}

void TfrFontPreview::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style = WS_POPUP;
  // WS_EX_NOACTIVATE keeps the sample from taking activation from the combo whose list is open.
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  p.WindowClass.style |= CS_SAVEBITS;
}

// ======================================================= TfrFontComboBox

const char* const TfrFontComboBox::DefaultMRUKey = "\\Software\\Corvane\\MRUFont";

IMPLEMENT_CLASS(TfrFontComboBox, p) {}

TfrFontComboBox::TfrFontComboBox(TComponent* owner) : TfrCustomComboBox(owner) {
  FMRURegKey = DefaultMRUKey;
  SetReadOnly(true);
  SetDropDownCount(12);
  SetWidth(150);
  FLeftImageWidth = 16;
  if (FindResourceEntry("FTRUETYPE_FNT", RT_BITMAP)) {
    FTrueTypeBmp = new TBitmap;
    FTrueTypeBmp->LoadFromResourceName(HInstance, "FTRUETYPE_FNT");
    FTrueTypeBmp->SetTransparent(true);
  } else FTrueTypeBmp = DrawnTrueTypeGlyph();
  // Rows must hold the glyph as well as the text: with the drawn glyph of 12 the height is at
  // least 13.
  FItemHeight = std::max(FTrueTypeBmp->Height() + 1, FontTextHeight(Font()));
  if (!ComponentState().Contains(csDesigning)) FPreview = new TfrFontPreview(this);
}

// The glyph is a plain object with no owner, so it is deleted by hand; the preview was created
// with this combo as its owner.
TfrFontComboBox::~TfrFontComboBox() { delete FTrueTypeBmp; }

void TfrFontComboBox::SetMRURegKey(const String& Value) { FMRURegKey = Value.empty() ? DefaultMRUKey : Value; }

void TfrFontComboBox::CreateWnd() {
  TfrCustomComboBox::CreateWnd();
  // The preview's window hangs on this combo's handle, which exists from here on.
  if (FPreview && !FPreview->HandleAllocated()) FPreview->SetParentWindow(Handle());
}

void TfrFontComboBox::Loaded() {
  TfrCustomComboBox::Loaded();
  if (!ComponentState().Contains(csDesigning)) Reset();
}

void TfrFontComboBox::Reset() {
  String Old = GetText();
  FillList();
  Integer I = Items()->IndexOf(Old);
  if (I < 0 && Items()->Count() > 0) I = 0;
  // While this is set, Click does nothing, so selecting the entry again from code does not pass
  // for a choice by the user.
  FUpdating = true;
  SetItemIndex(I);
  if (I >= 0) SetText(Items()->Strings(I));
  FUpdating = false;
  FFilled = true;
}

// The object slot of an entry carries the font type number cast to a pointer. It must never be
// followed or freed as an object.
Integer TfrFontComboBox::ItemTypeBits(Integer Index) {
  return Integer(reinterpret_cast<intptr_t>(Items()->Objects(Index)));
}

void TfrFontComboBox::FillList() {
  struct TFound {
    std::vector<std::pair<String, DWORD>> Fonts;
  } Found;
  HDC DC = GetDC(nullptr);
  // The callback captures nothing, as it has to convert to a plain function pointer; the result
  // list travels through the LPARAM instead.
  EnumFontFamilies(
      DC, nullptr,
      [](const LOGFONT* LF, const TEXTMETRIC*, DWORD Type, LPARAM Data) {
        auto* F = reinterpret_cast<TFound*>(Data);
        String Name = String(LF->lfFaceName).substr(0, 32);
        if (std::none_of(F->Fonts.begin(), F->Fonts.end(), [&](const auto& E) { return SameText(E.first, Name); }))
          F->Fonts.push_back({Name, Type});
        return 1;
      },
      LPARAM(&Found));
  ReleaseDC(nullptr, DC);
  std::stable_sort(Found.Fonts.begin(), Found.Fonts.end(),
                   [](const auto& A, const auto& B) { return CompareText(A.first, B.first) < 0; });
  FUpdating = true;
  TStrings* L = Items();
  L->BeginUpdate();
  L->Clear();
  for (const auto& [Name, Type] : Found.Fonts)
    L->AddObject(Name, reinterpret_cast<TObject*>(static_cast<intptr_t>(Type)));
  FMRUIndex = -1;
  if (FShowMRU) {
    TRegistry R;
    // Slots are read from 4 down to 0 and each is put at row 0, so slot 0 ends up first. With A in
    // Font0 and B in Font1, B goes in, then A before it, and FMRUIndex ends at 1. A recent font
    // stands in the list twice, here and in its sorted place.
    if (R.OpenKey(FMRURegKey, true))
      for (Integer I = 4; I >= 0; --I) {
        String FontKey = "Font" + IntToStr(I), TypeKey = "FontType" + IntToStr(I);
        String Name = R.ValueExists(FontKey) ? R.ReadString(FontKey) : String();
        // A remembered font that is no longer installed is left out, and its slot is blanked
        // below.
        if (!Name.empty() && L->IndexOf(Name) >= 0) {
          Integer Type = R.ValueExists(TypeKey) ? R.ReadInteger(TypeKey) : 0;
          L->InsertObject(0, Name, reinterpret_cast<TObject*>(static_cast<intptr_t>(Type)));
          ++FMRUIndex;
        } else {
          R.WriteString(FontKey, "");
          R.WriteInteger(TypeKey, 0);
        }
      }
  }
  L->EndUpdate();
  FUpdating = false;
}

void TfrFontComboBox::WriteMRU() {
  TRegistry R;
  if (!R.OpenKey(FMRURegKey, true)) return;
  // All five slots are written: those past FMRUIndex are emptied, or an old name would come back
  // with the next fill.
  for (Integer I = 0; I < 5; ++I) {
    bool Used = I <= FMRUIndex;
    R.WriteString("Font" + IntToStr(I), Used ? Items()->Strings(I) : String());
    R.WriteInteger("FontType" + IntToStr(I), Used ? ItemTypeBits(I) : 0);
  }
}

void TfrFontComboBox::FontChosen(Integer Index) {
  if (FPreview) FPreview->SetVisible(false);
  // Row 0 is already the most recent font, so there is nothing to move or to save.
  if (!FShowMRU || Index <= 0 || Index >= Items()->Count()) return;
  String Name = Items()->Strings(Index);
  TObject* Type = Items()->Objects(Index);
  // IndexOf finds the first entry of that name, which is the recent copy when there is one, even
  // if the row in the sorted part was picked.
  Integer First = Items()->IndexOf(Name);
  FUpdating = true;
  if (First > FMRUIndex) {
    Items()->InsertObject(0, Name, Type);
    // Five recent fonts were there already, so after the insertion row 5 holds the oldest of six
    // and goes. Otherwise the recent part grows by one.
    if (FMRUIndex == 4) Items()->Delete(5);
    else ++FMRUIndex;
  } else {
    // The font was among the recent ones: it changes place and their number stays.
    Items()->Delete(First);
    Items()->InsertObject(0, Name, Type);
  }
  SetItemIndex(0);
  FUpdating = false;
  WriteMRU();
}

void TfrFontComboBox::Click() {
  if (FUpdating || ComponentState().Contains(csLoading)) return;
  TfrCustomComboBox::Click();
}

void TfrFontComboBox::Dispatch(TMessage& m) {
  if (m.Msg == CM_FONTCHANGE) {
    // The installed fonts changed.
    Reset();
    return;
  }
  if (m.Msg == CN_COMMAND) {
    WORD Code = HIWORD(m.WParam);
    // Handled ahead of the base class, so the chosen font already stands at row 0 when the base
    // gets the notification.
    if (Code == CBN_SELENDOK) {
      Integer I = ItemIndex();
      if (I > 0) FontChosen(I);
      else if (FPreview) FPreview->SetVisible(false);
    } else if ((Code == CBN_CLOSEUP || Code == CBN_SELENDCANCEL) && FPreview)
      FPreview->SetVisible(false);
  }
  TfrCustomComboBox::Dispatch(m);
  if (m.Msg == WM_PAINT && HandleAllocated() && FTrueTypeBmp) {
    // The current font's mark in the room left of the edit part.
    Integer I = Items()->IndexOf(GetText());
    if (I >= 0 && (ItemTypeBits(I) & TrueTypeBit)) {
      HDC DC = GetDC(Handle());
      TCanvas C;
      C.SetHandle(DC);
      C.Draw(3, (Height() - FTrueTypeBmp->Height()) / 2, FTrueTypeBmp);
      // The canvas lets go of the device context before it is released, so it is not left holding
      // a dead handle.
      C.SetHandle(nullptr);
      ReleaseDC(Handle(), DC);
    }
  }
}

void TfrFontComboBox::DropDown() {
  TfrCustomComboBox::DropDown();
  if (ListHandle()) SendMessage(ListHandle(), LB_SETTOPINDEX, 0, 0);
  if (!FPreview) return;
  TRect R;
  GetWindowRect(Handle(), &R);
  Integer X = R.Right, Y = DroppingUp() ? R.Top - ListHeight() : R.Bottom;
  // On a screen 1024 wide, a combo ending at 900 leaves no room for a sample of 200, so it goes to
  // the left of the combo.
  if (X + FPreview->Width() > Screen->Width()) X = R.Left - FPreview->Width();
  Integer Sel = ItemIndex();
  if (Sel < 0) Sel = Items()->IndexOf(GetText());
  if (Sel >= 0) {
    FPreview->Panel1->Font()->SetName(Items()->Strings(Sel));
    FPreview->Panel1->SetCaption(Items()->Strings(Sel));
  }
  FPreview->SetBounds(X, Y, FPreview->Width(), FPreview->Height());
  FPreview->SetVisible(true);
}

void TfrFontComboBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  if (Index < 0 || Index >= Items()->Count()) return;
  TCanvas* C = Canvas();
  String Name = Items()->Strings(Index);
  // The highlighted row is drawn with odSelected, which is how the preview follows the highlight.
  // Comparing the caption spares it a repaint when the same row is drawn again.
  if (State.Contains(odSelected) && FPreview && FPreview->Panel1->Caption() != Name) {
    FPreview->Panel1->Font()->SetName(Name);
    FPreview->Panel1->SetCaption(Name);
  }
  C->FillRect(Rect);
  Integer GW = 15;
  if (FTrueTypeBmp) {
    GW = FTrueTypeBmp->Width();
    if (ItemTypeBits(Index) & TrueTypeBit)
      C->Draw(Rect.Left + 1, Rect.Top + (Rect.Height() - FTrueTypeBmp->Height()) / 2, FTrueTypeBmp);
  }
  TRect T = Rect;
  T.Left += 1 + GW + 2;
  DrawText(C->Handle(), Name.c_str(), Integer(Name.size()), &T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The separator is a double line shared by two rows. If the last recent row spans 32 to 48, it
  // draws at 46 and the row below draws at 48.
  if (FMRUIndex >= 0 && (Index == FMRUIndex || Index == FMRUIndex + 1)) {
    C->Pen()->SetColor(clBtnShadow);
    Integer Y = Index == FMRUIndex ? Rect.Bottom - 2 : Rect.Top;
    C->MoveTo(Rect.Left, Y);
    C->LineTo(Rect.Right, Y);
  }
}
