/*
 * Builds the standard window controls, from labels and edits to scroll bars, on Win32-style
 * windows and messages. Property setters keep the value in a field; when a window exists they send
 * it a message, or call RecreateWnd where the value is a creation style that CreateParams reads.
 * User input travels the other way: notifications reach Dispatch as CN_ messages and become Click,
 * Change, DrawItem and similar calls. State that lives in the window, such as an edit's modified
 * flag or a list's items and selection, is saved in DestroyWnd before the inherited call and put
 * back in CreateWnd after it, so those two methods have to stay in step.
 */
#include "platform/StdCtrls.h"

#include <algorithm>
#include <cstring>

#include "platform/Forms.h"

// ===========================================================================
// Label

IMPLEMENT_CLASS(TCustomLabel, p) {}

IMPLEMENT_CLASS(TLabel, p) {
  p.Prop("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify);
  p.Prop("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true);
  p.Prop("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
  p.Prop("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(true);
  p.Prop("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop);
  p.Prop("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false);
  p.Prop("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false);
}

// Starts opaque because Paint fills the whole client area unless the label is transparent;
// SetTransparent keeps csOpaque in step with that afterwards.
TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  FControlStyle << csOpaque << csReplicatable;
  SetBounds(0, 0, 65, 17);
}

// A repaint is enough here: alignment does not change the measured size, it just tells
// AdjustBounds which edge to keep when the size changes for another reason.
void TCustomLabel::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Invalidate();
}
// Turning it off leaves the label at its current size, since AdjustBounds returns at once; turning
// it on fits the label to its text immediately.
void TCustomLabel::SetAutoSize(bool v) {
  if (FAutoSize == v) return;
  FAutoSize = v;
  AdjustBounds();
}
// FreeNotification makes v report its destruction to this label, and Notification then clears the
// pointer. Without it CM_DIALOGCHAR could call a control that is gone.
void TCustomLabel::SetFocusControl(TWinControl* v) {
  FFocusControl = v;
  if (v) v->FreeNotification(this);
}
// Affects size as well as drawing: with accelerators on, an "&" marks the next letter instead of
// being shown, so the same text measures narrower.
void TCustomLabel::SetShowAccelChar(bool v) {
  if (FShowAccelChar == v) return;
  FShowAccelChar = v;
  AdjustBounds();
  Invalidate();
}
void TCustomLabel::SetLayout(TTextLayout v) {
  if (FLayout == v) return;
  FLayout = v;
  Invalidate();
}
// A transparent label leaves its background to whatever lies behind it, so it must give up
// csOpaque, which promises that the control covers its whole area.
void TCustomLabel::SetTransparent(bool v) {
  if (FTransparent == v) return;
  FTransparent = v;
  if (v) FControlStyle >> csOpaque;
  else FControlStyle << csOpaque;
  Invalidate();
}
void TCustomLabel::SetWordWrap(bool v) {
  if (FWordWrap == v) return;
  FWordWrap = v;
  AdjustBounds();
  Invalidate();
}

// The comparison matters because a control that was FocusControl earlier can still send its
// removal notice; that must not clear the present one.
void TCustomLabel::Notification(TComponent* c, TOperation op) {
  TGraphicControl::Notification(c, op);
  if (op == opRemove && c == FFocusControl) FFocusControl = nullptr;
}

// AdjustBounds does nothing while csLoading is set, so the label is fitted here once, after the
// inherited call, with text, font and wrapping all known.
void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

// Serves both measuring and drawing: with DT_CALCRECT in flags, r is changed to the size of the
// text and nothing is painted. Paint relies on both passes using the same font and prefix rule.
void TCustomLabel::DoDrawText(TRect& r, UINT flags) {
  String text = GetText();
  // An empty text, or a lone "&" that shows nothing, would measure without a line's height; the
  // added blank gives it one.
  if ((flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += " ";
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  Canvas()->Font()->Assign(Font());
  // The gray goes on the canvas font, which is assigned afresh at each call, so the label's own
  // Font keeps its colour for when it is enabled again.
  if (!Enabled()) Canvas()->Font()->SetColor(clGrayText);
  DrawCanvasText(Canvas(), text, r, flags);
}

// Fills the background unless transparent, then draws the text with a clear brush so that the
// letters get no box behind them. The flags must agree with those in AdjustBounds, or an
// auto-sized label would be measured by other rules than it is drawn by.
void TCustomLabel::Paint() {
  TRect r = ClientRect();
  if (!FTransparent) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(r);
  }
  Canvas()->Brush()->SetStyle(bsClear);
  UINT flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0);
  flags |= FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
  if (FLayout != tlTop) {
    // Measured on a copy, since DT_CALCRECT overwrites the rectangle. With a client height of 40
    // and text 16 high, dy is 24: tlBottom moves the text down 24, the centred layout 12. Text
    // taller than the label gives a negative dy, so tlBottom shows its end rather than its start.
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    int dy = r.Height() - calc.Height();
    OffsetRect(&r, 0, FLayout == tlBottom ? dy : dy / 2);
  }
  DoDrawText(r, flags);
}

// Resizes the label to its text when AutoSize is on. With WordWrap the present width is the
// wrapping limit and the height follows; otherwise the width limit is 0 and the text sets both. An
// empty text is measured as one blank, so the label keeps a line's height.
void TCustomLabel::AdjustBounds() {
  if (ComponentState().Contains(csLoading) || !FAutoSize) return;
  String text = GetText();
  if (text.empty()) text = " ";
  TRect r = ScreenTextRect(Font(), text, FWordWrap ? Width() : 0,
                           DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | (FShowAccelChar ? 0 : DT_NOPREFIX));
  int x = Left();
  // Keeps the right edge in place. A label at Left 100 with Width 65 whose text now needs 40 moves
  // to 125, and both before and after its right edge is at 165. Other alignments keep the left
  // edge.
  if (FAlignment == taRightJustify) x += Width() - r.Width();
  SetBounds(x, Top(), r.Width(), r.Height());
}

// Reacts to text and font changes by fitting the label again, and forwards its accelerator to
// FocusControl.
void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
      AdjustBounds();
      Invalidate();
      return;
    case CM_FONTCHANGED:
      // The inherited handling comes first, so the label is measured after the font change has
      // been dealt with.
      TGraphicControl::Dispatch(m);
      AdjustBounds();
      return;
    case CM_DIALOGCHAR:
      // A label cannot take the focus itself, so its accelerator passes it to FocusControl.
      // Setting Result to 1 reports the key as used; when a condition fails, the message goes on
      // to the inherited handler.
      if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(Word(m.WParam), GetText()) && FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        m.Result = 1;
        return;
      }
      break;
  }
  TGraphicControl::Dispatch(m);
}

// ===========================================================================
// Edit

IMPLEMENT_CLASS(TCustomEdit, p) {}

// The TabStop default of true repeats what the TCustomEdit constructor sets; change the two
// together.
IMPLEMENT_CLASS(TEdit, p) {
  p.Prop("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(true);
  p.Prop("AutoSize", &TEdit::AutoSize, &TEdit::SetAutoSize).Default(true);
  p.Prop("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).Default(bsSingle);
  p.Prop("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).Default(ecNormal);
  p.Prop("HideSelection", &TEdit::HideSelection, &TEdit::SetHideSelection).Default(true);
  p.Prop("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
  p.Prop("OEMConvert", &TEdit::OEMConvert, &TEdit::SetOEMConvert).Default(false);
  p.Prop("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).Default(char(0));
  p.Prop("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false);
  p.Prop("TabStop", &TEdit::TabStop, &TEdit::SetTabStop).Default(true);
  p.Prop("TabOrder", &TEdit::TabOrder, &TEdit::SetTabOrder);
  p.Prop("Text", &TEdit::GetText, &TEdit::SetText);
  // OnChange is declared in a base class, so &TEdit::OnChange has the type of a pointer to a
  // member of that base. The cast turns it into a pointer to a member of TEdit; the event entries
  // of the other tables do the same.
  p.Prop("OnChange", static_cast<decltype(TEdit::OnChange) TEdit::*>(&TEdit::OnChange));
  p.Prop("OnEnter", static_cast<decltype(TEdit::OnEnter) TEdit::*>(&TEdit::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TEdit::OnExit) TEdit::*>(&TEdit::OnExit));
  p.Prop("OnKeyDown", static_cast<decltype(TEdit::OnKeyDown) TEdit::*>(&TEdit::OnKeyDown));
  p.Prop("OnKeyPress", static_cast<decltype(TEdit::OnKeyPress) TEdit::*>(&TEdit::OnKeyPress));
  p.Prop("OnKeyUp", static_cast<decltype(TEdit::OnKeyUp) TEdit::*>(&TEdit::OnKeyUp));
}

// AdjustHeight comes last and replaces the height of 25 with one that follows the font.
// FParentColor is switched off so that the window colour set here is not replaced by the parent's.
TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  SetBounds(0, 0, 121, 25);
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  AdjustHeight();
}

// Translates the fields into edit window styles each time the window is built. Most of these
// styles cannot be changed on a living window, which is why setters such as SetCharCase and
// SetHideSelection call RecreateWnd.
void TCustomEdit::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, "EDIT");
  p.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (FCharCase == ecUpperCase) p.Style |= ES_UPPERCASE;
  if (FCharCase == ecLowerCase) p.Style |= ES_LOWERCASE;
  if (!FHideSelection) p.Style |= ES_NOHIDESEL;
  if (FReadOnly) p.Style |= ES_READONLY;
  if (FOEMConvert) p.Style |= ES_OEMCONVERT;
  // The 3D edge is an extended style and the plain border an ordinary one. AdjustHeight allows 4
  // pixels for the first and 2 for the second, so a change here needs one there.
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
}

// FCreating is set while the window is built, so that Dispatch does not report the initial text as
// a user's change. It is cleared on an exception too; otherwise OnChange would stay silent for
// good.
void TCustomEdit::CreateWnd() {
  FCreating = true;
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    FCreating = false;
    throw;
  }
  FCreating = false;
  // These settings live in the window and are lost with it, so they are sent again to each new
  // one. The modified flag follows creation because giving an edit its text resets that flag.
  SendMessage(FHandle, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
  SendMessage(FHandle, EM_SETMODIFY, FModified, 0);
  // Going through unsigned char avoids sign extension: where char is signed, the character 0xB7 is
  // -73 and would turn into a huge WPARAM instead of 183.
  if (FPasswordChar) SendMessage(FHandle, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(FPasswordChar)), 0);
}

// The flag has to be read while the window still exists. CreateWnd sends it to the next window, so
// RecreateWnd does not make a changed text look unchanged.
void TCustomEdit::DestroyWnd() {
  FModified = SendMessage(FHandle, EM_GETMODIFY, 0, 0) != 0;
  TWinControl::DestroyWnd();
}

// Height is that of one text line plus the border plus 4 pixels of room. "Wg" covers a tall letter
// and one that reaches below the line. A text height of 17 with a 3D border gives 17 + 4 + 4 = 25.
void TCustomEdit::AdjustHeight() {
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  int h = ScreenTextExtent(Font(), "Wg").cy;
  int border = FBorderStyle == bsSingle ? (Ctl3D() ? 4 : 2) : 0;
  SetHeight(h + border + 4);
}

void TCustomEdit::SetAutoSize(bool v) {
  FAutoSize = v;
  AdjustHeight();
}
// The height is corrected before RecreateWnd, so that the new window is created with the size that
// fits its new border.
void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  AdjustHeight();
  RecreateWnd();
}
void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (FCharCase == v) return;
  FCharCase = v;
  RecreateWnd();
}
void TCustomEdit::SetHideSelection(bool v) {
  if (FHideSelection == v) return;
  FHideSelection = v;
  RecreateWnd();
}
// Without a window the value just waits in FMaxLength, and CreateWnd sends it. A limit of 0 is the
// edit window's way of saying its own maximum, not "no characters".
void TCustomEdit::SetMaxLength(Integer v) {
  FMaxLength = v;
  if (HandleAllocated()) SendMessage(FHandle, EM_LIMITTEXT, WPARAM(v), 0);
}
// While a window exists it owns the modified flag; FModified is merely the copy kept between
// windows. SetModified follows the same split, so read the flag through this method and not
// through the field.
bool TCustomEdit::Modified() { return HandleAllocated() ? SendMessage(FHandle, EM_GETMODIFY, 0, 0) != 0 : FModified; }
void TCustomEdit::SetModified(bool v) {
  if (HandleAllocated()) SendMessage(FHandle, EM_SETMODIFY, v, 0);
  else FModified = v;
}
void TCustomEdit::SetOEMConvert(bool v) {
  if (FOEMConvert == v) return;
  FOEMConvert = v;
  RecreateWnd();
}
// Changing the mask character does not repaint what is already shown, hence the Invalidate.
void TCustomEdit::SetPasswordChar(char v) {
  if (FPasswordChar == v) return;
  FPasswordChar = v;
  if (HandleAllocated()) {
    SendMessage(FHandle, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(v)), 0);
    Invalidate();
  }
}
// Read-only can be switched on a living window, so unlike the other style bits it needs no
// RecreateWnd; CreateParams covers the case of a later window.
void TCustomEdit::SetReadOnly(bool v) {
  if (FReadOnly == v) return;
  FReadOnly = v;
  if (HandleAllocated()) SendMessage(FHandle, EM_SETREADONLY, v, 0);
}

// Uses Handle() without testing HandleAllocated, so the selection methods count on Handle() to
// provide a window. There is no saved copy of the selection in a field.
Integer TCustomEdit::SelStart() {
  DWORD a = 0, b = 0;
  SendMessage(Handle(), EM_GETSEL, WPARAM(&a), LPARAM(&b));
  return Integer(a);
}
// Start and end are both v, so this also drops the selection. Set SelStart first and SelLength
// second: 3 and then 4 selects positions 3 up to 7.
void TCustomEdit::SetSelStart(Integer v) { SendMessage(Handle(), EM_SETSEL, WPARAM(v), LPARAM(v)); }
Integer TCustomEdit::SelLength() {
  DWORD a = 0, b = 0;
  SendMessage(Handle(), EM_GETSEL, WPARAM(&a), LPARAM(&b));
  return Integer(b - a);
}
// Keeps the start and moves the end, then scrolls the caret into view.
void TCustomEdit::SetSelLength(Integer v) {
  Integer s = SelStart();
  SendMessage(Handle(), EM_SETSEL, WPARAM(s), LPARAM(s + v));
  SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}
// The start is limited to the text's size because substr throws when it begins beyond the end. A
// length that runs past the end needs no such limit, as substr shortens it.
String TCustomEdit::SelText() {
  String t = GetText();
  Integer s = SelStart(), n = SelLength();
  return t.substr(size_t(std::min<Integer>(s, Integer(t.size()))), size_t(n));
}
// Replaces the selected text, or inserts at the caret when nothing is selected. The 0 asks the
// edit window not to make the replacement undoable.
void TCustomEdit::SetSelText(const String& v) { SendMessage(Handle(), EM_REPLACESEL, 0, LPARAM(v.c_str())); }
bool TCustomEdit::CanUndo() { return HandleAllocated() && SendMessage(FHandle, EM_CANUNDO, 0, 0) != 0; }
// An end of -1 stands for the end of the text, so the length need not be known.
void TCustomEdit::SelectAll() {
  if (HandleAllocated()) SendMessage(FHandle, EM_SETSEL, 0, -1);
}

void TCustomEdit::Change() {
  TControl::Changed();
  if (OnChange) OnChange(this);
}

// Edit notifications end here in every case, whereas the mouse and focus messages are noted and
// then passed on to the inherited handler.
void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == EN_CHANGE && !FCreating) Change();
      return;
    case CM_ENTER:
      // Entering with the keyboard selects the whole text, but entering by a click does not, since
      // the click is about to place the caret. That works because WM_LBUTTONDOWN sets
      // csLButtonDown before its inherited handling, during which the focus can arrive.
      if (FAutoSelect && !FControlState.Contains(csLButtonDown) && HandleAllocated()) SelectAll();
      break;
    case CM_FONTCHANGED:
      TWinControl::Dispatch(m);
      AdjustHeight();
      return;
    case WM_LBUTTONDOWN:
      FControlState << csLButtonDown;
      break;
    case WM_LBUTTONUP:
      FControlState >> csLButtonDown;
      break;
    case WM_CONTEXTMENU:
      // Without a menu of its own the window shows the standard edit menu.
      if (!GetPopupMenu() && m.Result == 0 && !ComponentState().Contains(csDesigning)) {
        // A menu opened from the keyboard reports the position -1, -1. Converting that as a screen
        // point would give nonsense, so the client area's corner 0, 0 is passed instead.
        TPoint at{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        bool handled = false;
        // DoContextPopup gets the first say. If it reports the request as handled, the standard
        // menu stays away; if not, DefaultHandler shows it. Both ways return, so that the
        // inherited handler does not deal with the same request again.
        DoContextPopup(at.X == -1 && at.Y == -1 ? TPoint{0, 0} : ScreenToClient(at), handled);
        if (handled)
          m.Result = 1;
        else
          DefaultHandler(m);
        return;
      }
      break;
  }
  TWinControl::Dispatch(m);
}

// ===========================================================================
// Memo

namespace {

// A memo's lines, read from and written to its text.
class TMemoStrings : public TStrings {
public:
  // Holds no lines of its own: reading splits the memo's whole text, and changing a line writes
  // the whole text back. Loops over many lines therefore cost a full split per access. The memo
  // creates and deletes this object, so FMemo stays valid for its lifetime.
  explicit TMemoStrings(TCustomMemo* memo) : FMemo(memo) {}
  void Clear() override { FMemo->SetText(""); }
  // An index out of range is ignored without an error, as it is in Put; Get answers it with an
  // empty string.
  void Delete(Integer index) override {
    auto l = Split();
    if (index < 0 || index >= Integer(l.size())) return;
    l.erase(l.begin() + index);
    Join(l);
  }
  // The index is brought into range instead of being refused: -1 inserts before the first line,
  // and anything beyond the count appends.
  void Insert(Integer index, const String& s) override {
    auto l = Split();
    index = std::clamp<Integer>(index, 0, Integer(l.size()));
    l.insert(l.begin() + index, s);
    Join(l);
  }
  // Bypasses Split and Join, so a final line break in the given text, or the lack of one, is kept
  // as it is.
  void SetText(const String& text) override { FMemo->SetText(Normalize(text)); }
  // Gives every line a break, the last one too: a memo holding "a\r\nb" is returned as
  // "a\r\nb\r\n".
  String Text() const override { return FMemo->GetText().empty() ? String() : Joined(Split()); }

protected:
  String Get(Integer index) const override {
    auto l = Split();
    return index >= 0 && index < Integer(l.size()) ? l[size_t(index)] : String();
  }
  // An empty text counts 0 lines, "a" and "a\r\n" both count 1, and "a\r\n\r\n" counts 2.
  Integer GetCount() const override { return Integer(Split().size()); }
  void Put(Integer index, const String& s) override {
    auto l = Split();
    if (index < 0 || index >= Integer(l.size())) return;
    l[size_t(index)] = s;
    Join(l);
  }
  // Nothing is held back during an update: each change still rewrites the memo's text at once.
  void SetUpdateState(bool) override {}

private:
  // Brings "\n", "\r" and "\r\n" to the "\r\n" that a multi-line edit window breaks lines at.
  // "a\nb\rc\r\nd" becomes "a\r\nb\r\nc\r\nd".
  static String Normalize(const String& text) {
    String out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        out += "\r\n";
        // Skips the "\n" of a pair already written, which would otherwise be turned into a second
        // break.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else if (text[i] == '\n') {
        out += "\r\n";
      } else {
        out += text[i];
      }
    }
    return out;
  }
  // A final line break ends the last line; it starts no empty one.
  std::vector<String> Split() const {
    String t = FMemo->GetText();
    std::vector<String> l;
    size_t i = 0;
    while (i < t.size()) {
      size_t e = t.find_first_of("\r\n", i);
      if (e == String::npos) {
        l.push_back(t.substr(i));
        break;
      }
      l.push_back(t.substr(i, e - i));
      // Steps over a "\r\n" pair as one break and over a lone character as one too, so "a\n\nb"
      // gives "a", "" and "b". For "a\r\n", e is 1 and i becomes 3, the size of the text, so the
      // loop ends with a single line.
      i = e + ((t[e] == '\r' && e + 1 < t.size() && t[e + 1] == '\n') ? 2 : 1);
    }
    return l;
  }
  static String Joined(const std::vector<String>& l) {
    String t;
    for (const String& s : l) t += s + "\r\n";
    return t;
  }
  // The last line's break is dropped unless that line is empty, which only
  // its break keeps.
  void Join(const std::vector<String>& l) {
    // The lines "a" and "b" are stored as "a\r\nb". The lines "a" and "" keep both breaks,
    // "a\r\n\r\n", because "a\r\n" would be split back into one line. Each line adds at least its
    // break, so a non-empty t also means that l.back() exists.
    String t = Joined(l);
    if (!t.empty() && !l.back().empty()) t.resize(t.size() - 2);
    FMemo->SetText(t);
  }
  TCustomMemo* FMemo;
};

}  // namespace

IMPLEMENT_CLASS(TCustomMemo, p) {}

// AutoSize and AutoSelect are not in this table, in contrast to TEdit; the constructor turns both
// off.
IMPLEMENT_CLASS(TMemo, p) {
  p.Prop("Alignment", &TMemo::Alignment, &TMemo::SetAlignment).Default(taLeftJustify);
  p.Prop("BorderStyle", &TMemo::BorderStyle, &TMemo::SetBorderStyle).Default(bsSingle);
  p.Prop("HideSelection", &TMemo::HideSelection, &TMemo::SetHideSelection).Default(true);
  p.Prop("Lines", &TMemo::Lines, &TMemo::SetLines);
  p.Prop("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
  p.Prop("OEMConvert", &TMemo::OEMConvert, &TMemo::SetOEMConvert).Default(false);
  p.Prop("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
  p.Prop("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone);
  p.Prop("TabStop", &TMemo::TabStop, &TMemo::SetTabStop).Default(true);
  p.Prop("TabOrder", &TMemo::TabOrder, &TMemo::SetTabOrder);
  p.Prop("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).Default(true);
  p.Prop("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).Default(false);
  p.Prop("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true);
  p.Prop("OnChange", static_cast<decltype(TMemo::OnChange) TMemo::*>(&TMemo::OnChange));
  p.Prop("OnEnter", static_cast<decltype(TMemo::OnEnter) TMemo::*>(&TMemo::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TMemo::OnExit) TMemo::*>(&TMemo::OnExit));
  p.Prop("OnKeyDown", static_cast<decltype(TMemo::OnKeyDown) TMemo::*>(&TMemo::OnKeyDown));
  p.Prop("OnKeyPress", static_cast<decltype(TMemo::OnKeyPress) TMemo::*>(&TMemo::OnKeyPress));
  p.Prop("OnKeyUp", static_cast<decltype(TMemo::OnKeyUp) TMemo::*>(&TMemo::OnKeyUp));
}

// The TCustomEdit constructor has already set a one-line height, which SetBounds replaces here.
// With FAutoSize off, AdjustHeight no longer acts when the font changes, and dropping
// csFixedHeight leaves the height free.
TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner) {
  SetBounds(0, 0, 185, 89);
  FAutoSize = false;
  FAutoSelect = false;
  FControlStyle >> csFixedHeight;
  FLines = new TMemoStrings(this);
}

TCustomMemo::~TCustomMemo() { delete FLines; }

// Copies the lines into the memo's own list; v stays with the caller and FLines is never
// exchanged.
void TCustomMemo::SetLines(TStrings* v) { FLines->Assign(v); }
// Also decides about wrapping: with a horizontal bar CreateParams leaves WordWrap without effect.
void TCustomMemo::SetScrollBars(TScrollStyle v) {
  if (FScrollBars == v) return;
  FScrollBars = v;
  RecreateWnd();
}
void TCustomMemo::SetWordWrap(bool v) {
  if (FWordWrap == v) return;
  FWordWrap = v;
  RecreateWnd();
}
void TCustomMemo::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  RecreateWnd();
}

// Adds the multi-line styles to those of a plain edit. These are fixed at creation, hence the
// RecreateWnd in the setters above.
void TCustomMemo::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  p.Style |= ES_MULTILINE;
  if (FAlignment == taRightJustify) p.Style |= ES_RIGHT;
  if (FAlignment == taCenter) p.Style |= ES_CENTER;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) p.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) p.Style |= WS_VSCROLL;
  // The base class always sets ES_AUTOHSCROLL, and a multi-line edit wraps only without it. A
  // horizontal scroll bar wins over wrapping: WordWrap with ssBoth keeps long lines whole.
  if (FWordWrap && !(p.Style & WS_HSCROLL)) p.Style &= ~ES_AUTOHSCROLL;
}

// The inherited call runs first, so key handlers still see Return; setting key to 0 afterwards
// keeps it from adding a line.
void TCustomMemo::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  if (key == '\r' && !FWantReturns) key = 0;
}

// WM_GETDLGCODE asks which keys the control wants for itself. The inherited answer is taken first
// and then corrected: Tab is claimed only with WantTabs, and without WantReturns the claim to all
// keys is withdrawn, so that Return is left to the form.
void TCustomMemo::Dispatch(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    TCustomEdit::Dispatch(m);
    if (FWantTabs) m.Result |= DLGC_WANTTAB;
    else m.Result &= ~DLGC_WANTTAB;
    if (!FWantReturns) m.Result &= ~DLGC_WANTALLKEYS;
    return;
  }
  TCustomEdit::Dispatch(m);
}

// ===========================================================================
// Buttons

IMPLEMENT_CLASS(TButtonControl, p) {}

// Common start of the push, check and radio buttons; TRadioButton turns the tab stop off again in
// its own constructor.
TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
  FParentColor = false;
  FColor = clBtnFace;
  FTabStop = true;
}

IMPLEMENT_CLASS(TButton, p) {
  p.Prop("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
  p.Prop("Default", &TButton::Default, &TButton::SetDefault).Default(false);
  p.Prop("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(mrNone);
  p.Prop("TabStop", &TButton::TabStop, &TButton::SetTabStop).Default(true);
  p.Prop("TabOrder", &TButton::TabOrder, &TButton::SetTabOrder);
  p.Prop("OnEnter", static_cast<decltype(TButton::OnEnter) TButton::*>(&TButton::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TButton::OnExit) TButton::*>(&TButton::OnExit));
  p.Prop("OnKeyDown", static_cast<decltype(TButton::OnKeyDown) TButton::*>(&TButton::OnKeyDown));
}

// csClickEvents is left out on purpose of the design: the window reports a click as BN_CLICKED and
// Dispatch calls Click, so the general mouse handling must not produce a second one.
TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 75, 25);
}

// Asks IsActive at creation, so a new window shows the right frame at once; UpdateDefaultStyle
// keeps it right from then on.
void TButton::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  CreateSubClass(p, "BUTTON");
  p.Style |= IsActive() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

// Tells whether Return would press this button. The focused button always qualifies. A Default
// button does so while the form's active control is not a button, since a focused button takes
// Return for itself. Without a parent form, FDefault alone decides.
bool TButton::IsActive() {
  if (HandleAllocated() && Focused()) return true;
  TCustomForm* f = GetParentForm(this);
  TWinControl* active = f ? f->ActiveControl() : nullptr;
  return FDefault && !dynamic_cast<TButton*>(active);
}

// The final 1 asks the window to redraw with the new frame.
void TButton::UpdateDefaultStyle() {
  if (!HandleAllocated()) return;
  SendMessage(FHandle, BM_SETSTYLE, IsActive() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
}

void TButton::SetDefault(bool v) {
  if (FDefault == v) return;
  FDefault = v;
  UpdateDefaultStyle();
}

// The form's modal result is set before the inherited Click runs the handler, so an OnClick can
// still change it, for example back to mrNone to keep a dialog open.
void TButton::Click() {
  if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(FModalResult);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == BN_CLICKED) Click();
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(Word(m.WParam), GetText()) && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    case CM_DIALOGKEY:
      // Return presses the active button and Escape the one marked Cancel, in both cases only
      // without Shift, Ctrl or Alt. CanFocus keeps a button that cannot be used from being pressed
      // through the keyboard.
      if (((m.WParam == VK_RETURN && IsActive()) || (m.WParam == VK_ESCAPE && FCancel)) &&
          KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    // Focus moving between other controls can change the answer of IsActive. When it goes from an
    // edit to another button, the Default button loses its heavy frame, and it regains it when the
    // edit is active again.
    case CM_FOCUSCHANGED:
      TButtonControl::Dispatch(m);
      UpdateDefaultStyle();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The inherited handler comes first, so that IsActive sees the new focus state.
      TButtonControl::Dispatch(m);
      UpdateDefaultStyle();
      return;
  }
  TButtonControl::Dispatch(m);
}

IMPLEMENT_CLASS(TCustomCheckBox, p) {}

IMPLEMENT_CLASS(TCheckBox, p) {
  p.Prop("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify);
  p.Prop("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
  // Checked and State describe the same field. Checked is stored only when the box is checked; the
  // grayed state can be told by State alone.
  p.Prop("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Stored([](TCheckBox* c) { return c->State() == cbChecked; });
  p.Prop("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
  p.Prop("TabStop", &TCheckBox::TabStop, &TCheckBox::SetTabStop).Default(true);
  p.Prop("TabOrder", &TCheckBox::TabOrder, &TCheckBox::SetTabOrder);
  p.Prop("OnEnter", static_cast<decltype(TCheckBox::OnEnter) TCheckBox::*>(&TCheckBox::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TCheckBox::OnExit) TCheckBox::*>(&TCheckBox::OnExit));
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 97, 17);
}

// BS_3STATE is the kind of box that does not change its own mark on a click. Toggle chooses the
// next state and SetState sends it, so FState is always the leading value.
void TCustomCheckBox::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  CreateSubClass(p, "BUTTON");
  p.Style |= BS_3STATE;
  if (FAlignment == taLeftJustify) p.Style |= BS_LEFTTEXT;
}

// FState is up to date at all times, so it can simply be sent to the new window; no DestroyWnd
// counterpart is needed.
void TCustomCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessage(FHandle, BM_SETCHECK, WPARAM(FState), 0);
}

void TCustomCheckBox::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  RecreateWnd();
}

// The field and the window are updated before Click, so a handler already sees the new state.
// Setting the state from code raises a click just as the user does, except while the form is
// loading. Setting the present state again does nothing, which also ends a handler that sets the
// same value.
void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (FState == v) return;
  FState = v;
  if (HandleAllocated()) SendMessage(FHandle, BM_SETCHECK, WPARAM(v), 0);
  if (!ComponentState().Contains(csLoading)) Click();
}

// With AllowGrayed the order is unchecked, grayed, checked, unchecked; without it the box
// alternates between two states. A grayed box goes to checked in both cases, so one grayed from
// code can still be left.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    if (HIWORD(m.WParam) == BN_CLICKED) Toggle();
    return;
  }
  if (m.Msg == CM_DIALOGCHAR && IsAccel(Word(m.WParam), GetText()) && CanFocus()) {
    SetFocus();
    // SetFocus can fail to bring the focus here, for instance when an exit handler of the previous
    // control moves it elsewhere. The box is toggled only if the focus arrived, but the key counts
    // as used either way.
    if (Focused()) Toggle();
    m.Result = 1;
    return;
  }
  TButtonControl::Dispatch(m);
}

IMPLEMENT_CLASS(TRadioButton, p) {
  p.Prop("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify);
  p.Prop("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
  p.Prop("TabStop", &TRadioButton::TabStop, &TRadioButton::SetTabStop).Default(false);
  p.Prop("TabOrder", &TRadioButton::TabOrder, &TRadioButton::SetTabOrder);
  p.Prop("OnEnter", static_cast<decltype(TRadioButton::OnEnter) TRadioButton::*>(&TRadioButton::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TRadioButton::OnExit) TRadioButton::*>(&TRadioButton::OnExit));
}

// The tab stop starts off because SetChecked hands it to the checked button, so that Tab enters a
// group at its chosen option.
TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 113, 17);
  FTabStop = false;
}

// BS_RADIOBUTTON leaves marking and clearing to the program; SetChecked does both for the whole
// group.
void TRadioButton::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  CreateSubClass(p, "BUTTON");
  p.Style |= BS_RADIOBUTTON;
  if (FAlignment == taLeftJustify) p.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessage(FHandle, BM_SETCHECK, FChecked, 0);
}

void TRadioButton::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  RecreateWnd();
}

// The group is made of all radio buttons with the same Parent, so independent groups need parents
// of their own, such as group boxes.
void TRadioButton::SetChecked(bool v) {
  if (FChecked == v) return;
  FChecked = v;
  SetTabStop(v);
  if (HandleAllocated()) SendMessage(FHandle, BM_SETCHECK, v, 0);
  // Unchecking ends here. That stops the recursion below, where the other buttons are set to
  // false, and it means that a button losing its mark raises no Click.
  if (!v) return;
  if (TWinControl* parent = Parent())
    for (Integer i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this) other->SetChecked(false);
  // Runs after the others are cleared, so a handler finds exactly this button newly checked. While
  // loading, the group is still kept consistent but no click is raised.
  if (!ComponentState().Contains(csLoading)) Click();
}

void TRadioButton::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    // A click always checks and never unchecks; clicking a checked button again changes nothing,
    // because SetChecked returns at once.
    if (HIWORD(m.WParam) == BN_CLICKED) SetChecked(true);
    else if (HIWORD(m.WParam) == BN_DOUBLECLICKED) DblClick();
    return;
  }
  if (m.Msg == CM_DIALOGCHAR && IsAccel(Word(m.WParam), GetText()) && CanFocus()) {
    SetFocus();
    // As with the check box, the mark is set only when the focus really came here.
    if (Focused()) SetChecked(true);
    m.Result = 1;
    return;
  }
  TButtonControl::Dispatch(m);
}

IMPLEMENT_CLASS(TCustomGroupBox, p) {}

IMPLEMENT_CLASS(TGroupBox, p) {
  p.Prop("TabStop", &TGroupBox::TabStop, &TGroupBox::SetTabStop).Default(false);
  p.Prop("TabOrder", &TGroupBox::TabOrder, &TGroupBox::SetTabOrder);
}

// csAcceptsControls makes it a container for other controls, and csClickEvents is wanted here
// because it paints itself and has no button window to report clicks.
TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
  SetBounds(0, 0, 185, 105);
  FParentColor = false;
  FColor = clBtnFace;
}

// Keeps aligned children clear of the caption and the frame. Starting from 0, 0, 185, 105 with a
// text height of 16 and Ctl3D, the result is 2, 18, 183, 103: the caption line off the top, then
// two pixels off every side.
void TCustomGroupBox::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  rect.Top += ScreenTextExtent(Font(), "Wg").cy;
  InflateRect(&rect, -1, -1);
  if (Ctl3D()) InflateRect(&rect, -1, -1);
}

// Draws in layers whose order matters: background, frame, a gap in the frame, then the caption
// inside that gap.
void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  int h = c->TextHeight("0");
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(r);
  // The frame's upper edge runs through the middle of the caption line.
  r.Top += h / 2;
  DrawEdge(c->Handle(), &r, EDGE_ETCHED, BF_RECT);
  String text = GetText();
  if (!text.empty()) {
    // The caption begins 8 pixels from the left. For a text 30 wide, measuring gives 8 to 38, the
    // widened rectangle 8 to 42 is filled to cut the frame, and the text starts at 10, which
    // leaves 2 pixels on either side.
    TRect tr{8, 0, 8, h};
    DrawText(c->Handle(), text.c_str(), int(text.size()), &tr, DT_CALCRECT | DT_SINGLELINE);
    tr.Right += 4;
    c->FillRect(tr);
    tr.Left += 2;
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    // The brush is made clear only now, as the fill above needs it solid.
    c->Brush()->SetStyle(bsClear);
    DrawCanvasText(c, text, tr, DT_LEFT | DT_SINGLELINE);
  }
}

void TCustomGroupBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
      TCustomControl::Dispatch(m);
      Invalidate();
      // The font decides how much AdjustClientRect takes off the top, so aligned children have to
      // be placed again.
      Realign();
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(Word(m.WParam), GetText()) && CanFocus()) {
        // The caption's accelerator moves the focus to the first control inside the box.
        SelectFirst();
        m.Result = 1;
        return;
      }
      break;
  }
  TCustomControl::Dispatch(m);
}

// ===========================================================================
// Items of list and combo boxes

IMPLEMENT_CLASS(TWinItemStrings, p) {}

// FSaved belongs to this object; FControl only points back to the control that owns the list.
TWinItemStrings::~TWinItemStrings() { delete FSaved; }

// Decides where the items are. With a window they live in the window, without one in FSaved, and
// the methods below ask this before touching either.
bool TWinItemStrings::Live() const { return FControl && FControl->HandleAllocated(); }

// Painting is switched off during an update and the whole window is marked for repaint at its end,
// since changes made meanwhile were not drawn.
void TWinItemStrings::SetUpdateState(bool updating) {
  if (!Live()) return;
  SendMessage(FControl->Handle(), WM_SETREDRAW, updating ? FALSE : TRUE, 0);
  if (!updating) InvalidateRect(FControl->Handle(), nullptr, TRUE);
}

namespace {
// List and combo boxes answer matching requests under different message numbers; this picks the
// one for the kind at hand.
UINT Msg(bool combo, UINT lb, UINT cb) { return combo ? cb : lb; }
}  // namespace

Integer TWinItemStrings::GetCount() const {
  if (!Live()) return FSaved->Count();
  return Integer(SendMessage(FControl->Handle(), Msg(FCombo, LB_GETCOUNT, CB_GETCOUNT), 0, 0));
}

// The length is asked first, and a negative answer means a bad index. The buffer has one more
// place for the closing zero that the window writes: for "abc", n is 3, the buffer 4, and the
// result is cut back to 3.
String TWinItemStrings::Get(Integer index) const {
  if (!Live()) return FSaved->Strings(index);
  HWND h = FControl->Handle();
  auto n = SendMessage(h, Msg(FCombo, LB_GETTEXTLEN, CB_GETLBTEXTLEN), WPARAM(index), 0);
  if (n < 0) Error("List index out of bounds (%d)", index);
  String s(size_t(n) + 1, '\0');
  SendMessage(h, Msg(FCombo, LB_GETTEXT, CB_GETLBTEXT), WPARAM(index), LPARAM(s.data()));
  s.resize(size_t(n));
  return s;
}

TObject* TWinItemStrings::GetObject(Integer index) const {
  if (!Live()) return FSaved->Objects(index);
  auto r = SendMessage(FControl->Handle(), Msg(FCombo, LB_GETITEMDATA, CB_GETITEMDATA), WPARAM(index), 0);
  // Item data may itself be -1, which reads the same as the error.
  if (r == LB_ERR && (index < 0 || index >= GetCount())) Error("List index out of bounds (%d)", index);
  return reinterpret_cast<TObject*>(r);
}

void TWinItemStrings::PutObject(Integer index, TObject* obj) {
  if (!Live()) return FSaved->SetObjects(index, obj);
  SendMessage(FControl->Handle(), Msg(FCombo, LB_SETITEMDATA, CB_SETITEMDATA), WPARAM(index), LPARAM(obj));
}

// There is no message that changes an item's text, so the item is deleted and inserted again. Its
// object is read first because deleting loses it; a bad index already fails in that step, before
// anything is removed.
void TWinItemStrings::Put(Integer index, const String& s) {
  TObject* obj = GetObject(index);
  Delete(index);
  InsertObject(index, s, obj);
}

// With a window the result is the place the window chose, which in a sorted list need not be the
// end.
Integer TWinItemStrings::Add(const String& s) {
  if (!Live()) {
    if (FSaved->Sorted()) return FSaved->Add(s);
    return FSaved->Add(s);
  }
  auto r = SendMessage(FControl->Handle(), Msg(FCombo, LB_ADDSTRING, CB_ADDSTRING), 0, LPARAM(s.c_str()));
  if (r < 0) throw EOutOfResources("Not enough storage to add the item");
  return Integer(r);
}

// The insert message puts the item at index even in a sorted window, which is what lets Put keep
// an item's place.
void TWinItemStrings::Insert(Integer index, const String& s) {
  if (!Live()) return FSaved->Insert(index, s);
  auto r = SendMessage(FControl->Handle(), Msg(FCombo, LB_INSERTSTRING, CB_INSERTSTRING), WPARAM(index), LPARAM(s.c_str()));
  if (r < 0) throw EOutOfResources("Not enough storage to add the item");
}

void TWinItemStrings::Delete(Integer index) {
  if (!Live()) return FSaved->Delete(index);
  SendMessage(FControl->Handle(), Msg(FCombo, LB_DELETESTRING, CB_DELETESTRING), WPARAM(index), 0);
}

void TWinItemStrings::Clear() {
  if (!Live()) return FSaved->Clear();
  SendMessage(FControl->Handle(), Msg(FCombo, LB_RESETCONTENT, CB_RESETCONTENT), 0, 0);
}

// Starting at -1 searches the whole list from its top. The window compares complete strings
// without regard to case.
Integer TWinItemStrings::IndexOf(const String& s) {
  if (!Live()) return FSaved->IndexOf(s);
  auto r = SendMessage(FControl->Handle(), Msg(FCombo, LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT), WPARAM(-1), LPARAM(s.c_str()));
  return Integer(r < 0 ? -1 : r);
}

// Hands the saved items to a newly created window and then empties FSaved, so the items are held
// in one place only. Call it after the window exists.
void TWinItemStrings::ToWindow() {
  HWND h = FControl->Handle();
  for (Integer i = 0; i < FSaved->Count(); ++i) {
    auto r = SendMessage(h, Msg(FCombo, LB_ADDSTRING, CB_ADDSTRING), 0, LPARAM(FSaved->Strings(i).c_str()));
    // The object goes to the index the window returned and not to i, because a sorted window may
    // have put the string elsewhere.
    if (r >= 0) SendMessage(h, Msg(FCombo, LB_SETITEMDATA, CB_SETITEMDATA), WPARAM(r), LPARAM(FSaved->Objects(i)));
  }
  FSaved->Clear();
}

// The reverse of ToWindow. Get and GetObject read from the window while it lives, so this must run
// before the inherited DestroyWnd.
void TWinItemStrings::FromWindow() {
  FSaved->Clear();
  HWND h = FControl->Handle();
  Integer n = Integer(SendMessage(h, Msg(FCombo, LB_GETCOUNT, CB_GETCOUNT), 0, 0));
  std::vector<std::pair<String, TObject*>> items;
  for (Integer i = 0; i < n; ++i) items.emplace_back(Get(i), GetObject(i));
  for (auto& [s, o] : items) FSaved->AddObject(s, o);
}

// ===========================================================================
// List box

IMPLEMENT_CLASS(TCustomListBox, p) {}

IMPLEMENT_CLASS(TListBox, p) {
  p.Prop("BorderStyle", &TListBox::BorderStyle, &TListBox::SetBorderStyle).Default(bsSingle);
  p.Prop("ExtendedSelect", &TListBox::ExtendedSelect, &TListBox::SetExtendedSelect).Default(true);
  p.Prop("IntegralHeight", &TListBox::IntegralHeight, &TListBox::SetIntegralHeight).Default(false);
  p.Prop("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight).Default(16);
  p.Prop("Items", &TListBox::Items, &TListBox::SetItems);
  p.Prop("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect).Default(false);
  p.Prop("Sorted", &TListBox::Sorted, &TListBox::SetSorted).Default(false);
  p.Prop("Style", &TListBox::Style, &TListBox::SetStyle).Default(lbStandard);
  p.Prop("TabStop", &TListBox::TabStop, &TListBox::SetTabStop).Default(true);
  p.Prop("TabOrder", &TListBox::TabOrder, &TListBox::SetTabOrder);
  p.Prop("OnDrawItem", static_cast<decltype(TListBox::OnDrawItem) TListBox::*>(&TListBox::OnDrawItem));
  p.Prop("OnMeasureItem", static_cast<decltype(TListBox::OnMeasureItem) TListBox::*>(&TListBox::OnMeasureItem));
  p.Prop("OnEnter", static_cast<decltype(TListBox::OnEnter) TListBox::*>(&TListBox::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TListBox::OnExit) TListBox::*>(&TListBox::OnExit));
  p.Prop("OnKeyDown", static_cast<decltype(TListBox::OnKeyDown) TListBox::*>(&TListBox::OnKeyDown));
  p.Prop("OnKeyPress", static_cast<decltype(TListBox::OnKeyPress) TListBox::*>(&TListBox::OnKeyPress));
}

// Sets up the two homes of the items: FControl leads to the window and FSaved holds them while
// there is none. The canvas is bound to this control, and OwnerDrawItem lends it a device context
// for each item.
TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 121, 97);
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  FItems = new TWinItemStrings;
  FItems->FControl = this;
  FItems->FSaved = new TStringList;
  auto* canvas = new TControlCanvas;
  canvas->SetControl(this);
  FCanvas = canvas;
}

// FControl is cleared first, so the item list no longer reaches for the window of a control that
// is being destroyed.
TCustomListBox::~TCustomListBox() {
  FItems->FControl = nullptr;
  delete FItems;
  delete FCanvas;
}

// LBS_NOTIFY is what makes the window report selection changes and double clicks, and
// LBS_HASSTRINGS makes an owner-drawn list keep its texts, which Get needs. ExtendedSelect matters
// only together with MultiSelect.
void TCustomListBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, "LISTBOX");
  p.Style |= WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
  if (FSorted) p.Style |= LBS_SORT;
  if (FMultiSelect) p.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (FStyle == lbOwnerDrawFixed) p.Style |= LBS_OWNERDRAWFIXED;
  if (FStyle == lbOwnerDrawVariable) p.Style |= LBS_OWNERDRAWVARIABLE;
  if (!FIntegralHeight) p.Style |= LBS_NOINTEGRALHEIGHT;
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
}

// The order counts: the items must be in the window before one of them can be selected or scrolled
// to the top.
void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (FStyle != lbStandard) SendMessage(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
  FItems->ToWindow();
  if (FSavedIndex >= 0) SetItemIndex(FSavedIndex);
  if (FSavedTop > 0) SendMessage(FHandle, LB_SETTOPINDEX, WPARAM(FSavedTop), 0);
}

// Everything is read while the window is alive. With MultiSelect the saved index is the item with
// the caret, as ItemIndex reports it.
void TCustomListBox::DestroyWnd() {
  FSavedIndex = ItemIndex();
  FSavedTop = TopIndex();
  FItems->FromWindow();
  TWinControl::DestroyWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  RecreateWnd();
}
// A standard list takes its item height from the window; an owner-drawn one, or a list without a
// window, answers with the value that was set.
Integer TCustomListBox::ItemHeight() {
  if (HandleAllocated() && FStyle == lbStandard) return Integer(SendMessage(FHandle, LB_GETITEMHEIGHT, 0, 0));
  return FItemHeight;
}
void TCustomListBox::SetItemHeight(Integer v) {
  if (v <= 0 || FItemHeight == v) return;
  FItemHeight = v;
  RecreateWnd();
}
// Gives -1 when a single-selection list has nothing selected. With MultiSelect there is no single
// current item, so the caret's item is reported.
Integer TCustomListBox::ItemIndex() {
  if (!HandleAllocated()) return FSavedIndex;
  return Integer(SendMessage(FHandle, FMultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}
// Without a window the index waits in FSavedIndex until CreateWnd applies it.
void TCustomListBox::SetItemIndex(Integer v) {
  if (!HandleAllocated()) {
    FSavedIndex = v;
    return;
  }
  if (FMultiSelect) SendMessage(FHandle, LB_SETCARETINDEX, WPARAM(v), 0);
  else SendMessage(FHandle, LB_SETCURSEL, WPARAM(v), 0);
}
void TCustomListBox::SetMultiSelect(bool v) {
  if (FMultiSelect == v) return;
  FMultiSelect = v;
  RecreateWnd();
}
void TCustomListBox::SetExtendedSelect(bool v) {
  if (FExtendedSelect == v) return;
  FExtendedSelect = v;
  RecreateWnd();
}
// The window answers with a positive number for selected, 0 for not selected and a negative one
// for a bad index, which becomes an exception.
bool TCustomListBox::Selected(Integer index) {
  auto r = SendMessage(Handle(), LB_GETSEL, WPARAM(index), 0);
  if (r < 0) throw EListError(Format("List index out of bounds (%d)", {index}));
  return r != 0;
}
// A single-selection list has no per-item switch: true selects index, and false sends -1, which
// clears the selection.
void TCustomListBox::SetSelected(Integer index, bool v) {
  if (FMultiSelect) SendMessage(Handle(), LB_SETSEL, v, LPARAM(index));
  else SendMessage(Handle(), LB_SETCURSEL, v ? WPARAM(index) : WPARAM(-1), 0);
}
// Counting makes sense with MultiSelect only; otherwise the answer is -1.
Integer TCustomListBox::SelCount() {
  return FMultiSelect ? Integer(SendMessage(Handle(), LB_GETSELCOUNT, 0, 0)) : -1;
}
// Without a window the saved list itself has to be sorted. With one, RecreateWnd builds a window
// with LBS_SORT, which orders the items as ToWindow adds them.
void TCustomListBox::SetSorted(bool v) {
  if (FSorted == v) return;
  FSorted = v;
  if (!HandleAllocated()) FItems->FSaved->SetSorted(v);
  RecreateWnd();
}
Integer TCustomListBox::TopIndex() { return HandleAllocated() ? Integer(SendMessage(FHandle, LB_GETTOPINDEX, 0, 0)) : FSavedTop; }
void TCustomListBox::SetTopIndex(Integer v) {
  if (!HandleAllocated()) {
    FSavedTop = v;
    return;
  }
  SendMessage(FHandle, LB_SETTOPINDEX, WPARAM(v), 0);
}
void TCustomListBox::SetIntegralHeight(bool v) {
  if (FIntegralHeight == v) return;
  FIntegralHeight = v;
  RecreateWnd();
}
void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  RecreateWnd();
}

// Begins at the first visible item and stops at the first one below the client area, so long lists
// stay quick. When no item is hit, existing chooses between -1 and the count: with 5 items, a
// point below the last gives -1 or 5, the latter usable as an insertion place.
Integer TCustomListBox::ItemAtPos(TPoint pos, bool existing) {
  TRect c = ClientRect();
  if (PtInRect(&c, pos)) {
    Integer count = FItems->Count();
    for (Integer i = TopIndex(); i < count; ++i) {
      TRect r = ItemRect(i);
      if (r.Top >= c.Bottom) break;
      if (PtInRect(&r, pos)) return i;
    }
  }
  return existing ? -1 : FItems->Count();
}

// For index equal to the count it returns the place just below the last item: if that item spans
// 48 to 64, the answer spans 64 to 80. Index 0 always asks the window directly, so an empty list
// never asks for item -1.
TRect TCustomListBox::ItemRect(Integer index) {
  TRect r;
  Integer count = FItems->Count();
  if (index == 0 || index < count) {
    SendMessage(Handle(), LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
  } else if (index == count) {
    SendMessage(Handle(), LB_GETITEMRECT, WPARAM(index - 1), LPARAM(&r));
    OffsetRect(&r, 0, r.Height());
  }
  return r;
}

// A handler replaces the default drawing completely. The default relies on the colours and the
// device context that OwnerDrawItem has put on FCanvas, so it works only during such a call.
void TCustomListBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  FCanvas->FillRect(rect);
  if (index >= 0 && index < FItems->Count()) FCanvas->TextOut(rect.Left + 2, rect.Top, FItems->Strings(index));
}

// Height arrives filled with FItemHeight, so without a handler, or with one that leaves it alone,
// that value stands.
void TCustomListBox::MeasureItem(Integer index, Integer& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

namespace {
TOwnerDrawState DrawState(UINT s) {
  TOwnerDrawState st;
  if (s & ODS_SELECTED) st << odSelected;
  if (s & ODS_GRAYED) st << odGrayed;
  if (s & ODS_DISABLED) st << odDisabled;
  if (s & ODS_CHECKED) st << odChecked;
  if (s & ODS_FOCUS) st << odFocused;
  if (s & ODS_DEFAULT) st << odDefault;
  if (s & ODS_COMBOBOXEDIT) st << odComboBoxEdit;
  return st;
}

// Draws an owner-drawn item through the control's canvas, with the colours of its state.
template <class F>
void OwnerDrawItem(TCanvas* canvas, TFont* font, TBrush* brush, DRAWITEMSTRUCT* di, F draw) {
  TOwnerDrawState state = DrawState(di->itemState);
  // The device context is borrowed for this one message. It is detached again at the end, because
  // it must not be used once the message is answered.
  canvas->SetHandle(di->hDC);
  canvas->Font()->Assign(font);
  canvas->Brush()->Assign(brush);
  // Must follow the two Assign calls, which would otherwise overwrite the highlight colours.
  if (state.Contains(odSelected)) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  }
  // An item number of -1 arrives when there is no item to draw, as with an empty list that has the
  // focus; then just the background is filled.
  if (int(di->itemID) >= 0) draw(Integer(di->itemID), di->rcItem, state);
  else canvas->FillRect(di->rcItem);
  // Drawn after the item, so that the item's background does not cover it.
  if (state.Contains(odFocused)) DrawFocusRect(di->hDC, &di->rcItem);
  canvas->SetHandle(nullptr);
}
}  // namespace

void TCustomListBox::WndProc(TMessage& m) {
  // An automatic drag waits until the mouse moves: the press still chooses the item under it,
  // and a double click still reaches the list.
  if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic &&
      !ComponentState().Contains(csDesigning) && !Dragging()) {
    // The press is dispatched first, so the item is selected before any dragging. Calling Dispatch
    // directly skips the inherited WndProc, which would start the automatic drag at the press.
    Dispatch(m);
    const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    // HandleAllocated is asked again because a handler run by the press may have removed the
    // window. A press on the empty area below the items starts no drag, and neither does a double
    // click.
    if (m.Msg == WM_LBUTTONDOWN && HandleAllocated() && ItemAtPos(p, true) >= 0) BeginDrag(false);
    return;
  }
  TWinControl::WndProc(m);
}

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      switch (HIWORD(m.WParam)) {
        // The window sends this for the user's choices and not for LB_SETCURSEL, so SetItemIndex
        // raises no Click.
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
      }
      return;
    case CN_DRAWITEM:
      OwnerDrawItem(FCanvas, Font(), Brush(), reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam),
                    [this](Integer i, TRect r, TOwnerDrawState s) { DrawItem(i, r, s); });
      m.Result = 1;
      return;
    case CN_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      // Uses the field and not ItemHeight(), as the window is asking this control for the height.
      // Only the variable style consults MeasureItem per item.
      Integer height = FItemHeight;
      if (FStyle == lbOwnerDrawVariable) MeasureItem(Integer(mi->itemID), height);
      mi->itemHeight = UINT(height);
      m.Result = 1;
      return;
    }
  }
  TWinControl::Dispatch(m);
}

// ===========================================================================
// Combo box

IMPLEMENT_CLASS(TCustomComboBox, p) {}

IMPLEMENT_CLASS(TComboBox, p) {
  p.Prop("CharCase", &TComboBox::CharCase, &TComboBox::SetCharCase).Default(ecNormal);
  p.Prop("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount).Default(8);
  p.Prop("ItemHeight", &TComboBox::ItemHeight, &TComboBox::SetItemHeight).Default(16);
  p.Prop("Items", &TComboBox::Items, &TComboBox::SetItems);
  p.Prop("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength).Default(0);
  p.Prop("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted).Default(false);
  p.Prop("Style", &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown);
  p.Prop("TabStop", &TComboBox::TabStop, &TComboBox::SetTabStop).Default(true);
  p.Prop("TabOrder", &TComboBox::TabOrder, &TComboBox::SetTabOrder);
  p.Prop("Text", &TComboBox::GetText, &TComboBox::SetText);
  p.Prop("OnChange", static_cast<decltype(TComboBox::OnChange) TComboBox::*>(&TComboBox::OnChange));
  p.Prop("OnDropDown", static_cast<decltype(TComboBox::OnDropDown) TComboBox::*>(&TComboBox::OnDropDown));
  p.Prop("OnCloseUp", static_cast<decltype(TComboBox::OnCloseUp) TComboBox::*>(&TComboBox::OnCloseUp));
  p.Prop("OnDrawItem", static_cast<decltype(TComboBox::OnDrawItem) TComboBox::*>(&TComboBox::OnDrawItem));
  p.Prop("OnMeasureItem", static_cast<decltype(TComboBox::OnMeasureItem) TComboBox::*>(&TComboBox::OnMeasureItem));
  p.Prop("OnEnter", static_cast<decltype(TComboBox::OnEnter) TComboBox::*>(&TComboBox::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TComboBox::OnExit) TComboBox::*>(&TComboBox::OnExit));
  p.Prop("OnKeyDown", static_cast<decltype(TComboBox::OnKeyDown) TComboBox::*>(&TComboBox::OnKeyDown));
  p.Prop("OnKeyPress", static_cast<decltype(TComboBox::OnKeyPress) TComboBox::*>(&TComboBox::OnKeyPress));
}

// Built like the list box; FCombo makes the shared item list send combo box messages, so it has to
// be set before a window exists.
TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight};
  SetBounds(0, 0, 145, 24);
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  FItems = new TWinItemStrings;
  FItems->FControl = this;
  FItems->FCombo = true;
  FItems->FSaved = new TStringList;
  auto* canvas = new TControlCanvas;
  canvas->SetControl(this);
  FCanvas = canvas;
}

// As in the list box, the item list is cut off from the window before it is deleted.
TCustomComboBox::~TCustomComboBox() {
  FItems->FControl = nullptr;
  delete FItems;
  delete FCanvas;
}

// Both owner-drawn styles are also drop-down lists without an edit field. That is why CreateWnd
// and the selection handling test for three styles when they ask whether there is text to set.
void TCustomComboBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, "COMBOBOX");
  p.Style |= CBS_HASSTRINGS | CBS_AUTOHSCROLL;
  switch (FStyle) {
    case csDropDown: p.Style |= CBS_DROPDOWN; break;
    case csSimple: p.Style |= CBS_SIMPLE; break;
    case csDropDownList: p.Style |= CBS_DROPDOWNLIST; break;
    case csOwnerDrawFixed: p.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: p.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
  if (FSorted) p.Style |= CBS_SORT;
  if (FCharCase == ecUpperCase) p.Style |= CBS_UPPERCASE;
  if (FCharCase == ecLowerCase) p.Style |= CBS_LOWERCASE;
}

// The text is copied before the window is built, so later steps cannot alter what is to be
// restored.
void TCustomComboBox::CreateWnd() {
  String text = FText;
  TWinControl::CreateWnd();
  SendMessage(FHandle, CB_SETMINVISIBLE, WPARAM(FDropDownCount), 0);
  if (FMaxLength) SendMessage(FHandle, CB_LIMITTEXT, WPARAM(FMaxLength), 0);
  FItems->ToWindow();
  // A saved selection wins, as it brings its own text along, and it needs the items already in
  // place. Free text is put back only when nothing was selected and the style has an edit field.
  if (FSavedIndex >= 0) SendMessage(FHandle, CB_SETCURSEL, WPARAM(FSavedIndex), 0);
  else if (!text.empty() && FStyle != csDropDownList && FStyle != csOwnerDrawFixed && FStyle != csOwnerDrawVariable)
    SendMessage(FHandle, WM_SETTEXT, 0, LPARAM(text.c_str()));
}

// Selection and items are read before the inherited call takes the window away.
void TCustomComboBox::DestroyWnd() {
  FSavedIndex = ItemIndex();
  FItems->FromWindow();
  TWinControl::DestroyWnd();
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  RecreateWnd();
}
Integer TCustomComboBox::ItemIndex() {
  return HandleAllocated() ? Integer(SendMessage(FHandle, CB_GETCURSEL, 0, 0)) : FSavedIndex;
}
void TCustomComboBox::SetItemIndex(Integer v) {
  if (!HandleAllocated()) {
    FSavedIndex = v;
    return;
  }
  SendMessage(FHandle, CB_SETCURSEL, WPARAM(v), 0);
}
// The owner-drawn styles answer with the value that was set, others with the window's own measure
// once there is one.
Integer TCustomComboBox::ItemHeight() {
  if (HandleAllocated() && FStyle != csOwnerDrawFixed && FStyle != csOwnerDrawVariable)
    return Integer(SendMessage(FHandle, CB_GETITEMHEIGHT, 0, 0));
  return FItemHeight;
}
void TCustomComboBox::SetItemHeight(Integer v) {
  if (v <= 0 || FItemHeight == v) return;
  FItemHeight = v;
  RecreateWnd();
}
void TCustomComboBox::SetDropDownCount(Integer v) {
  FDropDownCount = v;
  if (HandleAllocated()) SendMessage(FHandle, CB_SETMINVISIBLE, WPARAM(v), 0);
}
// Same split as in the list box: sort the saved list when there is no window, otherwise let a
// rebuilt window sort.
void TCustomComboBox::SetSorted(bool v) {
  if (FSorted == v) return;
  FSorted = v;
  if (!HandleAllocated()) FItems->FSaved->SetSorted(v);
  RecreateWnd();
}
// Negative values become 0. CreateWnd does not send a 0, leaving the window's own limit in force.
void TCustomComboBox::SetMaxLength(Integer v) {
  FMaxLength = std::max(0, v);
  if (HandleAllocated()) SendMessage(FHandle, CB_LIMITTEXT, WPARAM(FMaxLength), 0);
}
void TCustomComboBox::SetCharCase(TEditCharCase v) {
  if (FCharCase == v) return;
  FCharCase = v;
  RecreateWnd();
}
bool TCustomComboBox::DroppedDown() { return HandleAllocated() && SendMessage(FHandle, CB_GETDROPPEDSTATE, 0, 0) != 0; }
void TCustomComboBox::SetDroppedDown(bool v) { SendMessage(Handle(), CB_SHOWDROPDOWN, v, 0); }
// The message takes both ends in one parameter: start 0 in the low word and -1, meaning the end of
// the text, in the high one.
void TCustomComboBox::SelectAll() {
  if (HandleAllocated()) SendMessage(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(0, WORD(-1)));
}

void TCustomComboBox::Change() {
  TControl::Changed();
  if (OnChange) OnChange(this);
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

// Works like the list box version, but is also called for the field that shows the chosen item;
// odComboBoxEdit in state tells the two apart.
void TCustomComboBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  FCanvas->FillRect(rect);
  if (index >= 0 && index < FItems->Count()) FCanvas->TextOut(rect.Left + 2, rect.Top, FItems->Strings(index));
}

void TCustomComboBox::MeasureItem(Integer index, Integer& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      switch (HIWORD(m.WParam)) {
        case CBN_SELCHANGE: {
          Integer i = ItemIndex();
          if (i >= 0 && FStyle != csDropDownList && FStyle != csOwnerDrawFixed && FStyle != csOwnerDrawVariable) {
            String s = FItems->Strings(i);
            // The notification comes before the edit field shows the chosen item. Writing the text
            // here lets the handlers called next read the new Text instead of the old one.
            if (GetText() != s) SendMessage(FHandle, WM_SETTEXT, 0, LPARAM(s.c_str()));
          }
          // OnClick runs before OnChange, and the selection is already the new one in both.
          Click();
          Change();
          break;
        }
        case CBN_EDITCHANGE: Change(); break;
        case CBN_SETFOCUS:
          // A click in the edit field focuses that window, not ours: the form is told here.
          if (TCustomForm* form = GetParentForm(this)) form->SetFocusedControl(this);
          break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP:
          if (OnCloseUp) OnCloseUp(this);
          break;
      }
      return;
    case CN_DRAWITEM:
      OwnerDrawItem(FCanvas, Font(), Brush(), reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam),
                    [this](Integer i, TRect r, TOwnerDrawState s) { DrawItem(i, r, s); });
      m.Result = 1;
      return;
    case CN_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      Integer height = FItemHeight;
      // In the variable style the window also asks for the height of the selection field, with
      // item number -1, so an OnMeasureItem handler has to accept that index.
      if (FStyle == csOwnerDrawVariable) MeasureItem(Integer(mi->itemID), height);
      mi->itemHeight = UINT(height);
      m.Result = 1;
      return;
    }
  }
  TWinControl::Dispatch(m);
}

// ===========================================================================
// Scroll bar

IMPLEMENT_CLASS(TScrollBar, p) {
  p.Prop("Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal);
  p.Prop("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange).Default(1);
  p.Prop("Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100);
  p.Prop("Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0);
  p.Prop("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0);
  p.Prop("Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0);
  p.Prop("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange).Default(1);
  p.Prop("TabStop", &TScrollBar::TabStop, &TScrollBar::SetTabStop).Default(true);
  p.Prop("TabOrder", &TScrollBar::TabOrder, &TScrollBar::SetTabOrder);
  p.Prop("OnChange", static_cast<TNotifyEvent TScrollBar::*>(&TScrollBar::OnChange));
  p.Prop("OnScroll", static_cast<TScrollEvent TScrollBar::*>(&TScrollBar::OnScroll));
}

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
  FControlStyle = TControlStyle{csFramed, csDoubleClicks};
  FTabStop = true;
  FParentColor = false;
  FColor = clBtnFace;
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
}

// No system window class is used: the control is a plain window whose own standard scroll bar is
// all there is to see. Its scroll messages therefore come to the control itself, with an LParam of
// 0.
void TScrollBar::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= FKind == sbHorizontal ? WS_HSCROLL : WS_VSCROLL;
}

void TScrollBar::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateBar();
}

// Sends range, page and position together. SIF_DISABLENOSCROLL grays the bar when there is nothing
// to scroll; otherwise it would vanish and leave an empty window.
void TScrollBar::UpdateBar() {
  if (!HandleAllocated()) return;
  SCROLLINFO si;
  si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  si.nMin = FMin;
  si.nMax = FMax + (FPageSize ? FPageSize - 1 : 0);
  si.nPage = UINT(FPageSize);
  si.nPos = FPosition;
  SetScrollInfo(FHandle, FKind == sbHorizontal ? SB_HORZ : SB_VERT, &si, TRUE);
}

// Width and height are exchanged so that the bar turns with its kind. While loading this is
// skipped, since the bounds being read already suit the new kind.
void TScrollBar::SetKind(TScrollBarKind v) {
  if (FKind == v) return;
  FKind = v;
  if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
  RecreateWnd();
}

// Values that do not fit the range are ignored without an error: with Min 0 and Max 100 the
// largest page accepted is 101.
void TScrollBar::SetPageSize(Integer v) {
  if (FPageSize == v || v < 0 || v > FMax - FMin + 1) return;
  FPageSize = v;
  UpdateBar();
}

// Sets range and position in one step, so no mixture of old and new values reaches the window. A
// reversed range raises an exception before anything is changed; the position is moved into the
// range.
void TScrollBar::SetParams(Integer position, Integer min, Integer max) {
  if (max < min) throw EInvalidOperation("Scroll bar property out of range");
  position = std::clamp(position, min, max);
  bool changed = position != FPosition;
  FMin = min;
  FMax = max;
  FPosition = position;
  UpdateBar();
  // Fires also when the range forced the move: a position of 80 with a new maximum of 50 becomes
  // 50 and is reported. A range change that leaves the position alone is not.
  if (changed) Change();
}

void TScrollBar::Change() {
  TControl::Changed();
  if (OnChange) OnChange(this);
}

// The handler gets pos by reference and may alter it; Dispatch stores the value only afterwards.
void TScrollBar::Scroll(TScrollCode code, Integer& pos) {
  if (OnScroll) OnScroll(this, code, pos);
}

void TScrollBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      // An LParam of 0 marks the window's own standard bar; messages from a separate scroll bar
      // control go to the inherited handler.
      if (m.LParam == 0) {
        Integer pos = FPosition;
        // The scroll codes follow the numbering of the SB_ values, and anything beyond the last is
        // treated as scEndScroll.
        TScrollCode code = TScrollCode(std::min<WORD>(LOWORD(m.WParam), scEndScroll));
        switch (LOWORD(m.WParam)) {
          case SB_LINEUP: pos -= FSmallChange; break;
          case SB_LINEDOWN: pos += FSmallChange; break;
          case SB_PAGEUP: pos -= FLargeChange; break;
          case SB_PAGEDOWN: pos += FLargeChange; break;
          case SB_THUMBPOSITION:
          // The message carries the thumb position in 16 bits. Reading it as signed keeps negative
          // positions right: 0xFFFB is -5 and not 65531.
          case SB_THUMBTRACK: pos = SHORT(HIWORD(m.WParam)); break;
          case SB_TOP: pos = FMin; break;
          case SB_BOTTOM: pos = FMax; break;
        }
        pos = std::clamp(pos, FMin, FMax - (FPageSize ? FPageSize - 1 : 0));
        // Runs for SB_ENDSCROLL too. That code moves nothing, but it tells the handler that the
        // scrolling is over.
        Scroll(code, pos);
        SetPosition(pos);
        return;
      }
      break;
    // Claims the arrow keys, which would otherwise move the focus in a dialog before KeyDown could
    // see them.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
  }
  TWinControl::Dispatch(m);
}

// Turns keys into the same messages the mouse produces, so that limits and events are handled in
// Dispatch alone. Arrow keys across the bar's direction are ignored: on a vertical bar, Left and
// Right leave code at -1.
void TScrollBar::KeyDown(Word& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  bool vert = FKind == sbVertical;
  int code = -1;
  switch (key) {
    case VK_LEFT: code = vert ? -1 : SB_LINEUP; break;
    case VK_UP: code = vert ? SB_LINEUP : -1; break;
    case VK_RIGHT: code = vert ? -1 : SB_LINEDOWN; break;
    case VK_DOWN: code = vert ? SB_LINEDOWN : -1; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
  }
  if (code < 0) return;
  Perform(vert ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), 0);
  // Ends the step as releasing the mouse would, so handlers waiting for scEndScroll work for keys
  // as well.
  Perform(vert ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
}

// Lists the finished controls and not their TCustom bases. A control added to this group has to be
// entered here as well to be registered with them.
void RegisterStdCtrlsClasses() {
  RegisterClasses({TLabel::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(), TButton::StaticClass(),
                   TCheckBox::StaticClass(), TRadioButton::StaticClass(), TGroupBox::StaticClass(),
                   TListBox::StaticClass(), TComboBox::StaticClass(), TScrollBar::StaticClass()});
}
