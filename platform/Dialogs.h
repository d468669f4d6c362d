// Message boxes and input boxes, drawn as our own forms. A test (or a
// scripted run) answers them through a hook instead of the user.
#pragma once

#include <functional>

#include "platform/Forms.h"

VELTRANE_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom);
VELTRANE_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll,
              mbHelp);
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// What a box asks, as the hook sees it. Form is the dialog, built and not shown.
struct TMessageBoxRequest {
  String Caption;
  String Text;
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons;
  TForm* Form = nullptr;
  // InputQuery/InputBox: the value; the hook may change it.
  String* Value = nullptr;
};
// Answers a box: a modal result (mrYes, mrOk, ...) or mrNone to let it run as usual.
// Without a hook, on the headless window backend (nobody to answer), a box is
// written to the error output and answered with its default button.
using TMessageBoxHook = std::function<TModalResult(TMessageBoxRequest& request)>;
void SetMessageBoxHook(TMessageBoxHook hook);

// The dialog a MessageDlg shows: caption, icon, text and one button per kind.
TForm* CreateMessageDialog(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons);
Integer MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx = 0);
Integer MessageDlgPos(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpCtx, Integer x,
                      Integer y);
void ShowMessage(const String& msg);
void ShowMessageFmt(const String& msg, std::initializer_list<TVarRec> args);
// False when cancelled; value is changed only on OK.
bool InputQuery(const String& caption, const String& prompt, String& value);
String InputBox(const String& caption, const String& prompt, const String& defaultValue);

// The window system's message box, as our dialog: flags MB_*, answers ID*.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
