#include "platform/Dialogs.h"

#include <algorithm>
#include <cstdio>

namespace {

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
  TModalResult ModalResult = mrNone;
  bool Default = false;
  bool Cancel = false;

protected:
  void Click() override {
    TCustomControl::Click();
    if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
  }
  void Paint() override {
    TRect r = ClientRect();
    HDC dc = Canvas()->Handle();
    bool pressed = ControlState().Contains(csLButtonDown) && MouseCapture();
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    if (Default || Focused()) FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Font()->Assign(Font());
    String text = GetText();
    TRect tr = r;
    if (pressed) OffsetRect(&tr, 1, 1);
    DrawCanvasText(Canvas(), text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) {
      TRect fr = r;
      InflateRect(&fr, -4, -4);
      DrawFocusRect(dc, &fr);
    }
  }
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
      case WM_GETDLGCODE: m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS; return;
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
  LPCSTR Icon = nullptr;

protected:
  void Paint() override {
    TForm::Paint();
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

TSize TextSize(TFont* font, const String& text, int maxWidth, UINT flags) {
  TRect r{0, 0, maxWidth, 0};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->Handle());
  DrawText(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | flags);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {r.Width(), r.Height()};
}

// Without a screen and without a hook nobody could ever answer: the box is
// written to the error output and taken as answered with its default button.
TModalResult DefaultAnswer(TMessageBoxRequest& req) {
  fprintf(stderr, "Message box (no display): %s: %s\n", req.Caption.c_str(), req.Text.c_str());
  for (Integer i = 0; i < req.Form->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TMessageButton*>(req.Form->Controls(i)); b && b->Default) return b->ModalResult;
  return mrCancel;
}

bool Unattended() { return GetWindowBackendName() == "headless"; }

// Runs a built dialog: the hook answers first, else it runs modally.
TModalResult RunDialog(TMessageBoxRequest& req, TMsgDlgType type) {
  MessageBeep(TypeBeep(type));
  if (Hook()) {
    TModalResult r = Hook()(req);
    if (r != mrNone) return r;
  } else if (Unattended()) {
    return DefaultAnswer(req);
  }
  return req.Form->ShowModal();
}

}  // namespace

void SetMessageBoxHook(TMessageBoxHook hook) { Hook() = std::move(hook); }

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
    const int margin = 12, iconW = f->Icon ? 32 + margin : 0;
    const int buttonW = 75, buttonH = 25, gap = 8;
    TSize ts = TextSize(f->Font(), msg, std::max(200, Screen->Width() / 2), DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
    ts.cx += 4;  // slack: the label's own DC must not wrap what was measured on one line
    std::vector<const ButtonInfo*> list;
    for (auto& b : kButtons)
      if (buttons.Contains(b.kind)) list.push_back(&b);
    int buttonsW = int(list.size()) * buttonW + std::max(0, int(list.size()) - 1) * gap;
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
    int x = (clientW - buttonsW) / 2;
    // The default button is the first of OK/Yes, the cancel one Cancel, else No, else OK.
    TMsgDlgBtn def = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : list.empty() ? mbOK : list[0]->kind;
    TMsgDlgBtn cancel = buttons.Contains(mbCancel) ? mbCancel : buttons.Contains(mbNo) ? mbNo : mbOK;
    for (const ButtonInfo* b : list) {
      auto* button = new TMessageButton(f);
      button->SetName(b->name);
      button->SetParent(f);
      button->SetBounds(x, margin + textH + margin, buttonW, buttonH);
      button->SetText(b->caption);
      button->ModalResult = b->result;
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
  if (x >= 0) f->SetLeft(x);
  if (y >= 0) f->SetTop(y);
  if (x >= 0 || y >= 0) f->SetPosition(poDesigned);
  TMessageBoxRequest req;
  req.Caption = f->GetText();
  req.Text = msg;
  req.Type = type;
  req.Buttons = buttons;
  req.Form = f;
  TModalResult r;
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
  return MessageDlgPos(msg, type, buttons, helpCtx, -1, -1);
}

void ShowMessage(const String& msg) { MessageDlg(msg, mtCustom, {mbOK}); }

void ShowMessageFmt(const String& msg, std::initializer_list<TVarRec> args) { ShowMessage(Format(msg, args)); }

bool InputQuery(const String& caption, const String& prompt, String& value) {
  InitApplication();
  auto* f = new TMessageForm(Application);
  TModalResult r = mrNone;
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
    edit->SetTabOrder(0);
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
    req.Value = &entered;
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
  if (r != mrOk) return false;
  value = entered;
  return true;
}

String InputBox(const String& caption, const String& prompt, const String& defaultValue) {
  String value = defaultValue;
  InputQuery(caption, prompt, value);
  return value;
}

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  TMsgDlgButtons buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = mbOKCancel; break;
    case MB_ABORTRETRYIGNORE: buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: buttons = mbYesNoCancel; break;
    case MB_YESNO: buttons = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: buttons = {mbRetry, mbCancel}; break;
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
  f->SetText(caption ? caption : "Error");
  // The default button as the flags choose it.
  int defIndex = int((type & MB_DEFMASK) >> 8);
  std::vector<TMessageButton*> list;
  for (Integer i = 0; i < f->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TMessageButton*>(f->Controls(i))) list.push_back(b);
  std::sort(list.begin(), list.end(), [](TMessageButton* a, TMessageButton* b) { return a->Left() < b->Left(); });
  if (defIndex < int(list.size())) {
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
  return int(r);
}

Integer TApplication::MessageBox(const String& text, const String& caption, UINT flags) {
  return ::MessageBox(FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr, text.c_str(),
                      caption.empty() ? FTitle.c_str() : caption.c_str(), flags);
}
