/*
 * Builds message and input boxes from the library's own forms and controls, and runs the common
 * dialogs through a shared request. CreateMessageDialog lays out a box and RunDialog gets its
 * answer: from the hook, from the default button when there is no display, or from a modal form.
 * For a common dialog, Execute fills the request, Ask obtains an answer, Refuse checks it and
 * TakeAnswer stores it once accepted. The two hooks and the printer link are process-wide state.
 * Refuse methods report problems through MessageDlg, so a common dialog can open a message box in
 * between.
 */
#include "platform/Dialogs.h"

#include <algorithm>
#include <cstdio>

namespace {

// Created on first use and never destroyed, so it is reachable at any stage of the program. An
// empty function means no hook is installed.
TMessageBoxHook& Hook() {
  static auto* h = new TMessageBoxHook;
  return *h;
}

// ---- the dialog's own small controls ----

// A push button that closes its form with a modal result.
class TMessageButton : public TCustomControl {
  DECLARE_CLASS(TMessageButton, TCustomControl)
  explicit TMessageButton(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    FParentColor = false;
    FColor = clBtnFace;
  }
  // The answer Click hands to the form. The Help button keeps mrNone, which stands for no answer.
  TModalResult ModalResult = mrNone;
  bool Default = false;
  bool Cancel = false;

protected:
  void Click() override {
    TCustomControl::Click();
    // Set after the inherited Click, so this button's result is the one that remains if a click
    // handler chose another.
    if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
  }
  void Paint() override {
    TRect r = ClientRect();
    HDC dc = Canvas()->Handle();
    // Drawn as pushed only while the mouse button is down and this control still holds the
    // capture; once the capture is lost, the next paint shows it raised.
    bool pressed = ControlState().Contains(csLButtonDown) && MouseCapture();
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    if (Default || Focused()) FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Font()->Assign(Font());
    String text = GetText();
    TRect tr = r;
    // Moves the caption one pixel right and down along with the pushed frame.
    if (pressed) OffsetRect(&tr, 1, 1);
    DrawCanvasText(Canvas(), text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) {
      TRect fr = r;
      InflateRect(&fr, -4, -4);
      DrawFocusRect(dc, &fr);
    }
  }
  // Turns keys into clicks in three ways: Space or Return sent to the button itself, the caption's
  // underlined letter, and Return or Escape as dialog keys for the default and cancel buttons. For
  // the last two, Result 1 tells the sender that the key was used up.
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_GETDLGCODE: m.Result = Default ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON; return;
      case WM_KEYDOWN:
        if (m.WParam == VK_SPACE || m.WParam == VK_RETURN) {
          Click();
          return;
        }
        break;
      case CM_DIALOGCHAR:
        // The underlined letter of the caption presses the button.
        if (IsAccel(Word(m.WParam), GetText()) && CanFocus()) {
          Click();
          m.Result = 1;
          return;
        }
        break;
      case CM_DIALOGKEY:
        if ((m.WParam == VK_RETURN && Default) || (m.WParam == VK_ESCAPE && Cancel)) {
          Click();
          m.Result = 1;
          return;
        }
        break;
      // Paint reads the focus, capture and button state. The base class handles the message first,
      // then the button is redrawn in its new state.
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    }
    TCustomControl::Dispatch(m);
  }
};
IMPLEMENT_CLASS(TMessageButton, p) {}

// The message text, wrapped.
class TMessageText : public TGraphicControl {
  DECLARE_CLASS(TMessageText, TGraphicControl)
  explicit TMessageText(TComponent* owner) : TGraphicControl(owner) {}

protected:
  void Paint() override {
    TRect r = ClientRect();
    Canvas()->Font()->Assign(Font());
    Canvas()->Brush()->SetStyle(bsClear);
    String text = GetText();
    // These flags have to agree with the ones CreateMessageDialog measures with, or the text could
    // wrap differently from the space reserved for it. DT_NOPREFIX shows an ampersand in the
    // message as it is.
    DrawCanvasText(Canvas(), text, r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  }
};
IMPLEMENT_CLASS(TMessageText, p) {}

// A one-line text entry for the input box.
class TMessageEdit : public TCustomControl {
  DECLARE_CLASS(TMessageEdit, TCustomControl)
  explicit TMessageEdit(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    FParentColor = false;
    FColor = clWindow;
  }

protected:
  void Paint() override {
    TRect r = ClientRect();
    HDC dc = Canvas()->Handle();
    Canvas()->Brush()->SetColor(Color());
    // The background is filled first, because the edge and the text are drawn on top of it with a
    // clear brush.
    Canvas()->FillRect(r);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    Canvas()->Font()->Assign(Font());
    Canvas()->Brush()->SetStyle(bsClear);
    String text = GetText();
    TRect tr = r;
    InflateRect(&tr, -4, -2);
    DrawCanvasText(Canvas(), text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      // Claims characters and arrow keys but not all keys, so Tab, Return and Escape still work
      // the dialog.
      case WM_GETDLGCODE: m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS; return;
      // Editing happens at the end of the text only: a character is appended and backspace drops
      // the last one. Other control codes below 32 are ignored, so Return or Tab cannot get into
      // the value. The unsigned cast matters where char is signed: codes from 128 up would
      // otherwise be negative and be dropped as control codes.
      case WM_CHAR: {
        if (DoKeyPress(m)) return;
        char ch = char(m.WParam);
        String t = GetText();
        if (ch == '\b') {
          if (!t.empty()) t.pop_back();
        } else if (static_cast<unsigned char>(ch) >= 32) {
          t += ch;
        } else {
          return;
        }
        SetText(t);
        Invalidate();
        return;
      }
      // Text set from code has to be repainted too; the base class stores it before the redraw.
      case WM_SETTEXT:
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    }
    TCustomControl::Dispatch(m);
  }
};
IMPLEMENT_CLASS(TMessageEdit, p) {}

// The dialog form: paints its icon.
class TMessageForm : public TForm {
  DECLARE_CLASS(TMessageForm, TForm)
  explicit TMessageForm(TComponent* owner) : TForm(owner) {}
  // Identifier of a stock system icon; nullptr means none is drawn and CreateMessageDialog
  // reserves no room for it.
  LPCSTR Icon = nullptr;

protected:
  void Paint() override {
    TForm::Paint();
    // The 12, 12 position matches the margin used in CreateMessageDialog, which keeps 32 pixels
    // plus another margin free for the icon. Change them together.
    if (Icon) DrawIcon(Canvas()->Handle(), 12, 12, LoadIcon(nullptr, Icon));
  }
};
IMPLEMENT_CLASS(TMessageForm, p) {}

struct ButtonInfo {
  TMsgDlgBtn kind;
  const char* caption;
  TModalResult result;
  const char* name;
};
// Row order is the left-to-right order of the buttons in a box, whatever order the caller names
// them in. The ampersand marks the letter that TMessageButton accepts as its shortcut, and the
// last column becomes the component name, by which code can find the button on the form.
const ButtonInfo kButtons[] = {
    {mbYes, "&Yes", mrYes, "Yes"},          {mbNo, "&No", mrNo, "No"},
    {mbOK, "OK", mrOk, "OK"},               {mbCancel, "Cancel", mrCancel, "Cancel"},
    {mbAbort, "&Abort", mrAbort, "Abort"},  {mbRetry, "&Retry", mrRetry, "Retry"},
    {mbIgnore, "&Ignore", mrIgnore, "Ignore"}, {mbAll, "&All", mrAll, "All"},
    {mbNoToAll, "N&o to All", mrNoToAll, "NoToAll"}, {mbYesToAll, "Yes to &All", mrYesToAll, "YesToAll"},
    {mbHelp, "&Help", mrNone, "Help"},
};

String TypeCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    // Custom boxes carry the program's title; Application may not exist yet, hence the test.
    default: return Application ? Application->Title() : String();
  }
}

LPCSTR TypeIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return IDI_EXCLAMATION;
    case mtError: return IDI_HAND;
    case mtInformation: return IDI_ASTERISK;
    case mtConfirmation: return IDI_QUESTION;
    default: return nullptr;
  }
}

UINT TypeBeep(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return MB_ICONEXCLAMATION;
    case mtError: return MB_ICONHAND;
    case mtInformation: return MB_ICONASTERISK;
    case mtConfirmation: return MB_ICONQUESTION;
    default: return MB_OK;
  }
}

// Without a screen and without a hook nobody could ever answer: the box is
// written to the error output and taken as answered with its default button.
TModalResult DefaultAnswer(TMessageBoxRequest& req) {
  fprintf(stderr, "Message box (no display): %s: %s\n", req.Caption.c_str(), req.Text.c_str());
  // Looks at the flags on the built form rather than at the request's button set, so a default
  // moved by MessageBox is respected. With no default button the answer is mrCancel.
  for (Integer i = 0; i < req.Form->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TMessageButton*>(req.Form->Controls(i)); b && b->Default) return b->ModalResult;
  return mrCancel;
}

bool Unattended() { return GetWindowBackendName() == "headless"; }

// Runs a built dialog: the hook answers first, else it runs modally.
TModalResult RunDialog(TMessageBoxRequest& req, TMsgDlgType type) {
  MessageBeep(TypeBeep(type));
  // A hook that returns mrNone declines to answer and the form is shown after all. The headless
  // shortcut is tried only when no hook is installed.
  if (Hook()) {
    TModalResult r = Hook()(req);
    if (r != mrNone) return r;
  } else if (Unattended()) {
    return DefaultAnswer(req);
  }
  return req.Form->ShowModal();
}

}  // namespace

// Passing an empty function removes the hook.
void SetMessageBoxHook(TMessageBoxHook hook) { Hook() = std::move(hook); }

// Returns the form without showing it. The caller reads the answer and deletes it, as
// MessageDlgPos and MessageBox do; if building fails halfway, the form is deleted here and the
// exception passed on.
TForm* CreateMessageDialog(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
  InitApplication();
  auto* f = new TMessageForm(Application);
  try {
    f->SetBorderStyle(bsDialog);
    f->SetPosition(poScreenCenter);
    f->SetText(TypeCaption(type));
    f->Icon = TypeIcon(type);
    f->Font()->SetName("MS Sans Serif");
    f->Font()->SetSize(8);
    // With an icon this is 44: 32 for the picture and 12 for the gap to the text. Without one the
    // text starts right at the margin.
    const int margin = 12, iconW = f->Icon ? 32 + margin : 0;
    const int buttonW = 75, buttonH = 25, gap = 8;
    // Text wraps at half the screen width but never below 200: a 1024-wide screen gives 512, a
    // 300-wide one 200.
    TRect measured =
        ScreenTextRect(f->Font(), msg, std::max(200, Screen->Width() / 2), DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
    TSize ts{measured.Width(), measured.Height()};
    ts.cx += 4;  // slack: the label's own DC must not wrap what was measured on one line
    std::vector<const ButtonInfo*> list;
    for (auto& b : kButtons)
      if (buttons.Contains(b.kind)) list.push_back(&b);
    // Three buttons take 3 * 75 + 2 * 8 = 241. The inner max keeps an empty button set at 0
    // instead of a negative gap.
    int buttonsW = int(list.size()) * buttonW + std::max(0, int(list.size()) - 1) * gap;
    // The wider of text row and button row decides. With an icon, text 104 wide and three buttons,
    // the rows need 172 and 265, so the client area is 265 wide.
    int clientW = std::max(margin + iconW + ts.cx + margin, margin + buttonsW + margin);
    int textH = std::max<int>(ts.cy, f->Icon ? 32 : 0);
    int clientH = margin + textH + margin + buttonH + margin;
    f->SetClientWidth(clientW);
    f->SetClientHeight(clientH);
    auto* text = new TMessageText(f);
    text->SetName("Message");
    text->SetParent(f);
    text->SetBounds(margin + iconW, margin, ts.cx, ts.cy);
    text->SetText(msg);
    // Centres the button row: (265 - 241) / 2 starts it at 12.
    int x = (clientW - buttonsW) / 2;
    // The default button is the first of OK/Yes, the cancel one Cancel, else No, else OK.
    TMsgDlgBtn def = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : list.empty() ? mbOK : list[0]->kind;
    // If the set holds none of Cancel, No and OK, as with Abort, Retry and Ignore, no button
    // matches and none reacts to Escape as the cancel button.
    TMsgDlgBtn cancel = buttons.Contains(mbCancel) ? mbCancel : buttons.Contains(mbNo) ? mbNo : mbOK;
    for (const ButtonInfo* b : list) {
      auto* button = new TMessageButton(f);
      button->SetName(b->name);
      button->SetParent(f);
      button->SetBounds(x, margin + textH + margin, buttonW, buttonH);
      button->SetText(b->caption);
      button->ModalResult = b->result;
      // One button can be both default and cancel: in a box with just OK, Return and Escape press
      // the same button.
      button->Default = b->kind == def;
      button->Cancel = b->kind == cancel;
      x += buttonW + gap;
    }
    // The default button takes the focus when the form comes up.
    for (Integer i = 0; i < f->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TMessageButton*>(f->Controls(i)); b && b->Default) b->SetTabOrder(0);
  } catch (...) {
    delete f;
    throw;
  }
  return f;
}

Integer MessageDlgPos(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx, Integer x,
                      Integer y) {
  TForm* f = CreateMessageDialog(msg, type, buttons);
  f->SetHelpContext(helpCtx);
  // Negative coordinates mean not given, so a box cannot be placed left of or above the origin
  // this way.
  if (x >= 0) f->SetLeft(x);
  if (y >= 0) f->SetTop(y);
  // One given coordinate is enough to switch off centring, which would otherwise override it; the
  // other coordinate stays at the form's own value.
  if (x >= 0 || y >= 0) f->SetPosition(poDesigned);
  TMessageBoxRequest req;
  req.Caption = f->GetText();
  req.Text = msg;
  req.Type = type;
  req.Buttons = buttons;
  req.Form = f;
  TModalResult r;
  // A hook or an event handler may throw, so the form is deleted on both ways out. The request
  // points to the form and must not be used after that.
  try {
    r = RunDialog(req, type);
  } catch (...) {
    delete f;
    throw;
  }
  delete f;
  return r;
}

Integer MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx) {
  // -1 for both coordinates leaves the box centred on the screen.
  return MessageDlgPos(msg, type, buttons, helpCtx, -1, -1);
}

// The custom type gives a box without an icon, titled with the program's name.
void ShowMessage(const String& msg) { MessageDlg(msg, mtCustom, {mbOK}); }

void ShowMessageFmt(const String& msg, std::initializer_list<TVarRec> args) { ShowMessage(Format(msg, args)); }

bool InputQuery(const String& caption, const String& prompt, String& value) {
  InitApplication();
  auto* f = new TMessageForm(Application);
  TModalResult r = mrNone;
  // Working copy of the caller's value. It reaches the caller only on OK, so cancelling leaves
  // value as it was.
  String entered = value;
  try {
    f->SetBorderStyle(bsDialog);
    f->SetPosition(poScreenCenter);
    f->SetText(caption);
    f->SetClientWidth(260);
    f->SetClientHeight(110);
    auto* label = new TMessageText(f);
    label->SetName("Prompt");
    label->SetParent(f);
    label->SetBounds(8, 8, 244, 16);
    label->SetText(prompt);
    auto* edit = new TMessageEdit(f);
    edit->SetName("Edit");
    edit->SetParent(f);
    edit->SetBounds(8, 28, 244, 22);
    edit->SetText(value);
    // Puts the entry first in the tab order, ahead of the buttons, so typing can start at once.
    edit->SetTabOrder(0);
    // The positions centre the pair in the 260-wide client area: OK covers 50 to 125, Cancel 135
    // to 210, which leaves 50 on either side.
    struct {
      const char* caption;
      const char* name;
      TModalResult result;
      int x;
    } const bs[] = {{"OK", "OK", mrOk, 50}, {"Cancel", "Cancel", mrCancel, 135}};
    for (auto& b : bs) {
      auto* button = new TMessageButton(f);
      button->SetName(b.name);
      button->SetParent(f);
      button->SetBounds(b.x, 72, 75, 25);
      button->SetText(b.caption);
      button->ModalResult = b.result;
      button->Default = b.result == mrOk;
      button->Cancel = b.result == mrCancel;
    }
    TMessageBoxRequest req;
    req.Caption = caption;
    req.Text = prompt;
    req.Type = mtCustom;
    req.Buttons = mbOKCancel;
    req.Form = f;
    // A hook reads the initial text here and writes its own answer to the same place.
    req.Value = &entered;
    // Records whether the answer came without showing the form. RunDialog is not used because the
    // edit's text may replace entered only after a modal run; otherwise it would overwrite what a
    // hook wrote. Without a display or hook the default OK applies, so the caller gets true and an
    // unchanged value.
    bool answered = false;
    if (Hook()) {
      r = Hook()(req);
      answered = r != mrNone;
    } else if (Unattended()) {
      r = DefaultAnswer(req);
      answered = true;
    }
    if (!answered) {
      r = f->ShowModal();
      entered = edit->GetText();
    }
  } catch (...) {
    delete f;
    throw;
  }
  delete f;
  // Any result other than OK, including a closed window, counts as cancelled.
  if (r != mrOk) return false;
  value = entered;
  return true;
}

String InputBox(const String& caption, const String& prompt, const String& defaultValue) {
  String value = defaultValue;
  // The result can be ignored: on cancel InputQuery leaves value alone, so the default is
  // returned.
  InputQuery(caption, prompt, value);
  return value;
}

// Offers the system call's signature on top of CreateMessageDialog. The owner window is not used;
// the flags are split into button set, icon and default button, each masked out separately.
int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  TMsgDlgButtons buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = mbOKCancel; break;
    case MB_ABORTRETRYIGNORE: buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: buttons = mbYesNoCancel; break;
    case MB_YESNO: buttons = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: buttons = {mbRetry, mbCancel}; break;
    // A plain MB_OK and any unlisted button type both end up with a single OK button.
    default: buttons = {mbOK}; break;
  }
  TMsgDlgType kind = mtCustom;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: kind = mtError; break;
    case MB_ICONQUESTION: kind = mtConfirmation; break;
    case MB_ICONEXCLAMATION: kind = mtWarning; break;
    case MB_ICONASTERISK: kind = mtInformation; break;
  }
  TForm* f = CreateMessageDialog(text ? text : "", kind, buttons);
  // Replaces the title that CreateMessageDialog derived from the type. A null caption becomes
  // "Error", as in the system's call.
  f->SetText(caption ? caption : "Error");
  // The default button as the flags choose it.
  int defIndex = int((type & MB_DEFMASK) >> 8);
  std::vector<TMessageButton*> list;
  for (Integer i = 0; i < f->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TMessageButton*>(f->Controls(i))) list.push_back(b);
  // The default index counts buttons from left to right, so they are sorted by position instead of
  // relying on the order of the form's control list.
  std::sort(list.begin(), list.end(), [](TMessageButton* a, TMessageButton* b) { return a->Left() < b->Left(); });
  // An index past the last button is ignored: MB_YESNO with MB_DEFBUTTON3 gives index 2 for two
  // buttons, and the default chosen by CreateMessageDialog stays.
  if (defIndex < int(list.size())) {
    // Clears the old flag first, so that Return and DefaultAnswer find exactly one default button.
    for (auto* b : list) b->Default = false;
    list[size_t(defIndex)]->Default = true;
    list[size_t(defIndex)]->SetTabOrder(0);
  }
  TMessageBoxRequest req;
  req.Caption = f->GetText();
  req.Text = text ? text : "";
  req.Type = kind;
  req.Buttons = buttons;
  req.Form = f;
  TModalResult r;
  try {
    r = RunDialog(req, kind);
  } catch (...) {
    delete f;
    throw;
  }
  delete f;
  // Closed without a button: Cancel where there is one, else the only answer.
  if (r == mrNone || r == mrCancel) {
    if (buttons.Contains(mbCancel)) return IDCANCEL;
    if (buttons == TMsgDlgButtons{mbOK}) return IDOK;
  }
  // Other results go back as their plain number, so callers compare the button's modal result with
  // the system's ID codes.
  return int(r);
}

Integer TApplication::MessageBox(const String& text, const String& caption, UINT flags) {
  // Checks that the main form already has a window before asking for its handle, and passes null
  // otherwise. An empty caption falls back to the program's title.
  return ::MessageBox(FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr, text.c_str(),
                      caption.empty() ? FTitle.c_str() : caption.c_str(), flags);
}

// ===========================================================================
// Common dialogs

#include "platform/CommonDialogsPrivate.h"
#include "platform/Printers.h"
#include "platform/ShellApi.h"

// Turns a filter of description and mask pairs separated by bars into one display name per pair.
// "Text (*.txt)|*.txt|All|*.*" gives "Text (*.txt)" and "All (*.*)": masks already in the
// description are not shown twice.
std::vector<String> DesktopNameFilters(const String& Filter) {
  std::vector<String> parts;
  size_t start = 0;
  // Pushes at least one part, even for an empty filter. A single part makes no pair, so the result
  // is then empty.
  for (;;) {
    size_t bar = Filter.find('|', start);
    parts.push_back(Filter.substr(start, bar == String::npos ? String::npos : bar - start));
    if (bar == String::npos) break;
    start = bar + 1;
  }
  // "*.a;*.b", "*.a *.b" and "*.a; *.b" name the same masks.
  auto spaced = [](String masks) {
    // Brings a mask list to one form: semicolons become blanks, runs of blanks shrink to one, and
    // blanks at both ends go. "*.a; *.b" becomes "*.a *.b".
    std::replace(masks.begin(), masks.end(), ';', ' ');
    String out;
    for (char c : masks)
      if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  std::vector<String> out;
  // Steps pair by pair; a last description without masks is dropped, so "A|*.a|B" yields one
  // entry.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    String description = parts[i], masks = spaced(parts[i + 1]);
    // The last opening bracket is taken, as a description may hold earlier ones. For "Text
    // (*.txt)" it is at 5 and the length is 12, so 12 - 5 - 2 = 5 characters, "*.txt", are
    // compared with the masks.
    size_t open = description.rfind('(');
    if (!description.empty() && description.back() == ')' && open != String::npos &&
        spaced(description.substr(open + 1, description.size() - open - 2)) == masks)
      description = TrimRight(description.substr(0, open));
    out.push_back(description + " (" + masks + ")");
  }
  return out;
}

// ===========================================================================
// Help

bool TApplication::HelpCommand(Integer command, NativeInt data) {
  bool callHelp = true;
  bool shown = false;
  // The handler may clear callHelp to take over entirely; its own result is then returned. If it
  // leaves callHelp set, its result is dropped and the help file is tried.
  if (OnHelp) shown = OnHelp(Word(command), data, callHelp);
  if (!callHelp) return shown;
  TCustomForm* active = Screen ? Screen->ActiveCustomForm() : nullptr;
  // File and owner window are chosen together: the active form's own help file goes with that
  // form's window, otherwise both come from the application.
  bool fromForm = active && active->HandleAllocated() && !active->HelpFile.empty();
  String file = fromForm ? active->HelpFile : HelpFile;
  if (file.empty()) {
    MessageBox("No help is available for this program.", FTitle, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  HWND owner = fromForm ? active->Handle() : Handle();
  if (WinHelp(owner, file.c_str(), UINT(command), ULONG_PTR(data))) return true;
  // A failed request to close help is not worth a message to the user, so HELP_QUIT fails
  // silently.
  if (command != Integer(HELP_QUIT))
    MessageBox("Unable to show help from \"" + file + "\".", FTitle, MB_OK | MB_ICONWARNING);
  return false;
}

bool TApplication::HelpContext(Integer context) { return HelpCommand(HELP_CONTEXT, context); }

bool TApplication::HelpJump(const String& jumpID) {
  // The macro text is a temporary that lives until HelpCommand returns. Its address travels as a
  // number, so an OnHelp handler must not keep it.
  return HelpCommand(HELP_COMMAND, NativeInt(("JumpID(\"\",\"" + jumpID + "\")").c_str()));
}

namespace {

// Separate from the message box hook: answering common dialogs does not answer the boxes that
// Refuse opens.
TCommonDialogHook& DialogHook() {
  static auto* h = new TCommonDialogHook;
  return *h;
}

// The printer object, unless a test puts its own in between.
TDialogPrinterLink PrinterObjectLink() {
  // Each slot asks Printer() at the time it is called, so building the link does not touch the
  // printer object.
  TDialogPrinterLink l;
  l.Printers = [] {
    std::vector<String> names;
    TStrings* list = Printer()->Printers();
    for (Integer i = 0; i < list->Count(); ++i) names.push_back(list->Strings(i));
    return names;
  };
  l.PrinterIndex = [] { return Printer()->PrinterIndex(); };
  l.SetPrinterIndex = [](Integer i) { Printer()->SetPrinterIndex(i); };
  l.Landscape = [] { return Printer()->Orientation() == poLandscape; };
  l.SetLandscape = [](bool v) { Printer()->SetOrientation(v ? poLandscape : poPortrait); };
  l.Copies = [] { return Printer()->Copies(); };
  l.SetCopies = [](Integer n) { Printer()->SetCopies(n); };
  return l;
}

TDialogPrinterLink& PrinterLink() {
  static auto* l = new TDialogPrinterLink(PrinterObjectLink());
  return *l;
}

const char* KindName(TCommonDialogKind k) {
  switch (k) {
    case cdkOpen: return "Open";
    case cdkSave: return "Save As";
    case cdkFont: return "Font";
    case cdkColor: return "Color";
    case cdkPrint: return "Print";
    case cdkPrinterSetup: return "Print Setup";
    case cdkFolder: return "Browse for Folder";
  }
  return "";
}

// A refused answer is asked again; a hook that keeps giving it is taken as
// cancelling rather than looping for ever.
constexpr Integer kMaxAttempts = 20;

bool Ask(TCommonDialogRequest& r) {
  // Works on a copy, so a hook may install another one while it runs without destroying itself.
  // Its return value is final: false means cancelled, and no dialog is shown after it.
  if (TCommonDialogHook hook = DialogHook()) return hook(r);
  // Without a display there is nobody to choose, so the dialog counts as cancelled, unlike a
  // message box, which takes its default button.
  if (Unattended()) {
    fprintf(stderr, "Dialog (no display): %s: cancelled\n", r.Title.c_str());
    return false;
  }
  return RunDesktopDialog(r);
}

// The shell's folder browser answers through the same path.
bool BrowseThroughDialogs(const TBrowseFolderRequest& b, String& displayName, String& path) {
  // The desktop has no browser of computers or printers: a computer is named
  // by typing its host name; printers only a hook answers.
  if ((b.Flags & BIF_BROWSEFORCOMPUTER) && !DialogHook()) {
    String host;
    if (!InputQuery(b.Title.empty() ? String("Browse for Computer") : b.Title, "Computer name:", host)) return false;
    // A name of nothing but blanks counts as cancelling. The path is cleared below because a
    // computer has no folder path; the caller gets the name in displayName.
    host = Trim(host);
    if (host.empty()) return false;
    displayName = host;
    path.clear();
    return true;
  }
  if ((b.Flags & BIF_BROWSEFORPRINTER) && !DialogHook()) return false;
  TCommonDialogRequest r;
  r.Kind = cdkFolder;
  r.Title = b.Title;
  r.Root = b.Root;
  r.Directory = b.Selection;
  if (!Ask(r)) return false;
  // The trailing delimiter has to go before the last folder name is taken: "/home/docs/" becomes
  // "/home/docs" and shows as "docs". For the root, where no name is left, the path itself is
  // shown.
  path = ExcludeTrailingPathDelimiter(r.Directory);
  if (path.empty() && !r.Directory.empty()) path = r.Directory;  // the root "/"
  displayName = ExtractFileName(path);
  if (displayName.empty()) displayName = path;
  return true;
}

// The constant exists for its initialiser, which connects the folder browser during static
// initialisation, without any call from the program.
[[maybe_unused]] const bool kBrowserConnected = [] {
  ConnectFolderBrowser();
  return true;
}();

}  // namespace

// Hands back the previous hook, so a caller can put it in place for a while and restore it
// afterwards.
TCommonDialogHook SetCommonDialogHook(TCommonDialogHook hook) {
  TCommonDialogHook old = std::move(DialogHook());
  DialogHook() = std::move(hook);
  return old;
}

void SetDialogPrinterLink(TDialogPrinterLink link) {
  // A link with no slot filled restores the real printer object. A partly filled one is taken as
  // it is, which is why every use tests its slot first.
  bool empty = !link.Printers && !link.PrinterIndex && !link.SetPrinterIndex && !link.Landscape && !link.SetLandscape &&
               !link.Copies && !link.SetCopies;
  PrinterLink() = empty ? PrinterObjectLink() : std::move(link);
}

void ConnectFolderBrowser() { SetBrowseForFolderHandler(BrowseThroughDialogs); }

IMPLEMENT_CLASS(TCommonDialog, p) {
  p.Prop("Ctl3D", &TCommonDialog::Ctl3D, &TCommonDialog::SetCtl3D).Default(true);
  p.Prop("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).Default(0);
  p.Prop("OnShow", &TCommonDialog::OnShow);
  p.Prop("OnClose", &TCommonDialog::OnClose);
}

TCommonDialog::TCommonDialog(TComponent* owner) : TComponent(owner) {}

void TCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}

// The fixed course of every common dialog; the subclasses supply Kind, FillRequest, Refuse and
// TakeAnswer. A title left empty by FillRequest is replaced by the kind's usual name. OnClose runs
// once after the dialog, also when asking or checking throws.
bool TCommonDialog::Execute() {
  TCommonDialogRequest r;
  r.Kind = Kind();
  r.Dialog = this;
  FillRequest(r);
  if (r.Title.empty()) r.Title = KindName(r.Kind);
  DoShow();
  bool ok = false;
  try {
    // The same request is used for each try, so the next one starts from the refused answer and
    // can read the reason in Refusal. Running out of tries leaves ok false, just like cancelling.
    for (; r.Attempt <= kMaxAttempts; ++r.Attempt) {
      if (!Ask(r)) break;
      r.Refusal = Refuse(r);
      if (r.Refusal.empty()) {
        ok = true;
        break;
      }
    }
    // Stored before DoClose, so an OnClose handler already sees the new values.
    if (ok) TakeAnswer(r);
  } catch (...) {
    DoClose();
    throw;
  }
  DoClose();
  return ok;
}

// ---- open and save ----

IMPLEMENT_CLASS(TOpenDialog, p) {
  p.Prop("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
  p.Prop("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
  p.Prop("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
  p.Prop("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
  p.Prop("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
  p.Prop("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions).Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
  p.Prop("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
}
IMPLEMENT_CLASS(TSaveDialog, p) {}

// The dialog owns the list of chosen files and frees it in the destructor.
TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), FFiles(new TStringList) {}

TOpenDialog::~TOpenDialog() { delete FFiles; }

void TOpenDialog::FillRequest(TCommonDialogRequest& r) {
  r.Title = FTitle;
  r.FileName = FFileName;
  r.Filter = FFilter;
  r.FilterIndex = FFilterIndex;
  r.InitialDir = FInitialDir;
  r.DefaultExt = FDefaultExt;
  r.Options = FOptions;
}

namespace {

// The answer's names: the first of Files when the hook gave a list, one only
// without multiple selection, each with the default extension when it has none.
std::vector<String> ChosenNames(TCommonDialogRequest& r) {
  // The list wins over the single name. FileName still holds the suggestion from FillRequest when
  // the answer left it alone, so accepting without a change chooses the suggested name.
  std::vector<String> names = r.Files;
  if (names.empty() && !r.FileName.empty()) names.push_back(r.FileName);
  if (!r.Options.Contains(ofAllowMultiSelect) && names.size() > 1) names.resize(1);
  // With "txt" as default extension, "notes" becomes "notes.txt" while "notes.md" and a name
  // ending in a path delimiter stay. Refuse and TakeAnswer both call this function, so the name
  // that was checked is the one that gets stored.
  if (!r.DefaultExt.empty())
    for (String& n : names)
      if (ExtractFileExt(n).empty() && !n.empty() && n.back() != PathDelim) n += "." + r.DefaultExt;
  return names;
}

}  // namespace

// An empty result accepts the answer; a text refuses it and makes Execute ask again. Names are
// checked in order and the first problem ends the check.
String TOpenDialog::Refuse(TCommonDialogRequest& r) {
  std::vector<String> names = ChosenNames(r);
  if (names.empty()) return "No file name given.";
  for (const String& n : names) {
    bool exists = FileExists(n);
    String dir = ExtractFilePath(n);
    // A name without a folder part skips this test. It runs before the file test, so a missing
    // folder is reported as such instead of as a missing file.
    if (!exists && (r.Options.Contains(ofPathMustExist) || r.Options.Contains(ofFileMustExist)) && !dir.empty() &&
        !DirectoryExists(dir)) {
      String text = Format("%s\nPath does not exist.\nPlease verify the correct path was given.", {n});
      MessageDlg(text, mtWarning, {mbOK});
      return text;
    }
    if (!exists && r.Options.Contains(ofFileMustExist)) {
      String text = Format("%s\nFile not found.\nPlease verify the correct file name was given.", {n});
      MessageDlg(text, mtWarning, {mbOK});
      return text;
    }
    // Anything but Yes, including a closed box, returns the question as the refusal and leads back
    // to the dialog. The file itself is not created here.
    if (!exists && r.Options.Contains(ofCreatePrompt) && Kind() == cdkOpen) {
      String text = Format("%s\nThis file does not exist.\nDo you want to create it?", {n});
      if (MessageDlg(text, mtConfirmation, {mbYes, mbNo}) != mrYes) return text;
    }
    // Applies to the save kind only, as the create prompt above applies to the open kind only;
    // both dialogs share this method.
    if (exists && r.Options.Contains(ofOverwritePrompt) && Kind() == cdkSave) {
      String text = Format("%s already exists.\nDo you want to replace it?", {n});
      if (MessageDlg(text, mtWarning, {mbYes, mbNo}) != mrYes) return text;
    }
  }
  return String();
}

void TOpenDialog::TakeAnswer(TCommonDialogRequest& r) {
  std::vector<String> names = ChosenNames(r);
  FFiles->Clear();
  for (const String& n : names) FFiles->Add(n);
  FFileName = names.empty() ? String() : names.front();
  // An answer without a filter choice leaves the previous index in place.
  if (r.FilterIndex > 0) FFilterIndex = r.FilterIndex;
  // As the system's dialog does, the chosen file's folder becomes the working one.
  if (!FOptions.Contains(ofNoChangeDir) && !FFileName.empty()) {
    // A bare file name has no folder part and leaves the working folder unchanged.
    String dir = ExtractFilePath(FFileName);
    if (!dir.empty()) SetCurrentDir(dir);
  }
}

// ---- font ----

IMPLEMENT_CLASS(TFontDialog, p) {
  p.Prop("Font", &TFontDialog::Font, &TFontDialog::SetFont);
  p.Prop("Device", &TFontDialog::Device, &TFontDialog::SetDevice).Default(fdScreen);
  p.Prop("MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize).Default(0);
  p.Prop("MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize).Default(0);
  p.Prop("Options", &TFontDialog::Options, &TFontDialog::SetOptions).Default(TFontDialogOptions{fdEffects});
}

TFontDialog::TFontDialog(TComponent* owner) : TCommonDialog(owner), FFont(new TFont) {}

TFontDialog::~TFontDialog() {
  delete FAnswer;
  delete FFont;
}

void TFontDialog::FillRequest(TCommonDialogRequest& r) {
  // The dialog edits a fresh copy of the font, so a cancelled or refused choice does not touch
  // FFont. The request only borrows the copy; it stays owned here until the next Execute or the
  // destructor.
  delete FAnswer;
  FAnswer = new TFont;
  FAnswer->Assign(FFont);
  r.Font = FAnswer;
  r.MinFontSize = FMinFontSize;
  r.MaxFontSize = FMaxFontSize;
  r.FontOptions = FOptions;
}

String TFontDialog::Refuse(TCommonDialogRequest& r) {
  if (!FOptions.Contains(fdLimitSize) || !r.Font) return String();
  Integer size = r.Font->Size();
  // A maximum of 0 means no upper limit and is replaced by 32767. With a minimum of 8 and a
  // maximum of 0, size 12 passes and size 6 is refused.
  Integer lo = FMinFontSize, hi = FMaxFontSize > 0 ? FMaxFontSize : 32767;
  if (size >= lo && size <= hi) return String();
  String text = Format("Size must be between %d and %d points.", {lo, hi});
  MessageDlg(text, mtWarning, {mbOK});
  return text;
}

void TFontDialog::TakeAnswer(TCommonDialogRequest& r) {
  if (r.Font) FFont->Assign(r.Font);
}

// ---- colour ----

IMPLEMENT_CLASS(TColorDialog, p) {
  p.Prop("Color", &TColorDialog::Color, &TColorDialog::SetColor).Idents(ColorIdentToInt, ColorIntToIdent).Default(clBlack);
  p.Prop("CustomColors", &TColorDialog::CustomColors, &TColorDialog::SetCustomColors);
  p.Prop("Options", &TColorDialog::Options, &TColorDialog::SetOptions).Default(TColorDialogOptions{});
}

TColorDialog::TColorDialog(TComponent* owner) : TCommonDialog(owner), FCustomColors(new TStringList) {}

TColorDialog::~TColorDialog() { delete FCustomColors; }

void TColorDialog::FillRequest(TCommonDialogRequest& r) {
  r.Color = FColor;
  // Passes the dialog's own list, not a copy, so changes to the custom colours remain even when
  // the dialog is cancelled. The colour itself waits for TakeAnswer.
  r.CustomColors = FCustomColors;
}

void TColorDialog::TakeAnswer(TCommonDialogRequest& r) { FColor = r.Color; }

// ---- printing ----

namespace {

// Slots missing from the printer link leave the request's own defaults in place.
void FillPrinter(TCommonDialogRequest& r) {
  TDialogPrinterLink& l = PrinterLink();
  if (l.Printers) r.Printers = l.Printers();
  if (l.PrinterIndex) r.PrinterIndex = l.PrinterIndex();
  if (l.Landscape) r.Landscape = l.Landscape();
}

void TakePrinter(TCommonDialogRequest& r) {
  TDialogPrinterLink& l = PrinterLink();
  // The index must fall inside the list that FillPrinter put in the request; anything else, such
  // as -1, keeps the current printer. The printer is selected before the orientation, so that the
  // orientation goes to the chosen one.
  if (l.SetPrinterIndex && r.PrinterIndex >= 0 && r.PrinterIndex < Integer(r.Printers.size()))
    l.SetPrinterIndex(r.PrinterIndex);
  if (l.SetLandscape) l.SetLandscape(r.Landscape);
}

}  // namespace

IMPLEMENT_CLASS(TPrintDialog, p) {
  p.Prop("Collate", &TPrintDialog::Collate, &TPrintDialog::SetCollate).Default(false);
  p.Prop("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies).Default(0);
  p.Prop("FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage).Default(0);
  p.Prop("ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage).Default(0);
  p.Prop("MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage).Default(0);
  p.Prop("MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage).Default(0);
  p.Prop("Options", &TPrintDialog::Options, &TPrintDialog::SetOptions).Default(TPrintDialogOptions{});
  p.Prop("PrintRange", &TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange).Default(prAllPages);
  p.Prop("PrintToFile", &TPrintDialog::PrintToFile, &TPrintDialog::SetPrintToFile).Default(false);
}

void TPrintDialog::FillRequest(TCommonDialogRequest& r) {
  FillPrinter(r);
  // The count comes from the first source that has one: 3 set on the dialog gives 3, 0 there and 2
  // on the printer gives 2, and a link without a Copies slot gives 1.
  TDialogPrinterLink& l = PrinterLink();
  // No copies asked for: the printer's own count.
  r.Copies = FCopies > 0 ? FCopies : l.Copies ? l.Copies() : 1;
  r.Collate = FCollate;
  r.PrintToFile = FPrintToFile;
  r.PrintRange = FPrintRange;
  r.FromPage = FFromPage;
  r.ToPage = FToPage;
  r.MinPage = FMinPage;
  r.MaxPage = FMaxPage;
  r.PrintOptions = FOptions;
}

String TPrintDialog::Refuse(TCommonDialogRequest& r) {
  // Corrected quietly instead of being refused, so TakeAnswer stores at least one copy.
  if (r.Copies < 1) r.Copies = 1;
  if (r.PrintRange != prPageNums) return String();
  // With limits 1 and 10, pages 3 to 5 pass, while 5 to 3 and 8 to 12 are refused. When both
  // limits are 0 there are no bounds and only the order of the two pages counts.
  if (r.FromPage > r.ToPage || ((r.MinPage || r.MaxPage) && (r.FromPage < r.MinPage || r.ToPage > r.MaxPage))) {
    String text = Format("This value is not within the page range.\nEnter a number between %d and %d.",
                         {r.MinPage, r.MaxPage});
    MessageDlg(text, mtWarning, {mbOK});
    return text;
  }
  return String();
}

void TPrintDialog::TakeAnswer(TCommonDialogRequest& r) {
  TakePrinter(r);
  FCopies = r.Copies;
  // Comes after TakePrinter, so the count goes to the newly selected printer.
  if (PrinterLink().SetCopies) PrinterLink().SetCopies(r.Copies);
  FCollate = r.Collate;
  FPrintToFile = r.PrintToFile;
  FPrintRange = r.PrintRange;
  // Page numbers are taken over only when a page range was chosen; otherwise the previous ones
  // stay for the next time.
  if (r.PrintRange == prPageNums) {
    FFromPage = r.FromPage;
    FToPage = r.ToPage;
  }
}

IMPLEMENT_CLASS(TPrinterSetupDialog, p) {}

void TPrinterSetupDialog::FillRequest(TCommonDialogRequest& r) {
  FillPrinter(r);
  if (PrinterLink().Copies) r.Copies = PrinterLink().Copies();
}

void TPrinterSetupDialog::TakeAnswer(TCommonDialogRequest& r) {
  TakePrinter(r);
  // A count of 0 or less leaves the printer's own setting unchanged.
  if (PrinterLink().SetCopies && r.Copies > 0) PrinterLink().SetCopies(r.Copies);
}

// ---- folders ----

bool SelectDirectory(const String& caption, const String& root, String& directory) {
  // Calls Ask directly instead of going through Execute, so there are no show or close events, no
  // check of the answer and no second try.
  TCommonDialogRequest r;
  r.Kind = cdkFolder;
  r.Title = caption;
  r.Root = root;
  r.Directory = directory;
  if (!Ask(r)) return false;
  // Drops a trailing delimiter, "/tmp/" becoming "/tmp", but a single character such as the root
  // "/" is kept whole. On cancel directory is not changed.
  directory = r.Directory.size() > 1 ? ExcludeTrailingPathDelimiter(r.Directory) : r.Directory;
  return true;
}

// Makes the concrete dialogs known by class name, so they can be created from a stored form. Their
// common base TCommonDialog is not registered.
void RegisterDialogsClasses() {
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TFontDialog::StaticClass(),
                   TColorDialog::StaticClass(), TPrintDialog::StaticClass(), TPrinterSetupDialog::StaticClass()});
}
