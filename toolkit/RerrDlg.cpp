/*
 * Builds in code the modal box that reports an error met while a form is read, and registers it as
 * the handler for such errors. The constructor lays out the label and buttons, SetErrorMessage
 * fills the label before the box is shown, and ShowReaderErrorDlg turns the modal result into the
 * caller's two answers.
 */
#include "toolkit/RerrDlg.h"

#include "toolkit/dccommon.h"
#include "toolkit/dcconsts.h"

IMPLEMENT_CLASS(TReaderErrorDlg, p) {
  p.Field("MessageLabel", &TReaderErrorDlg::MessageLabel);
  p.Field("IgnoreButton", &TReaderErrorDlg::IgnoreButton);
  p.Field("CancelButton", &TReaderErrorDlg::CancelButton);
  p.Field("IgnoreAllButton", &TReaderErrorDlg::IgnoreAllButton);
}

TReaderErrorDlg::TReaderErrorDlg(TComponent* AOwner) : TForm(AOwner) {
  ApplyMainFormFont(this);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(DCMessage(SDCErrorReadingForm));
  SetClientWidth(360);
  SetClientHeight(128);
  MessageLabel = new TLabel(this);
  MessageLabel->SetName("MessageLabel");
  MessageLabel->SetParent(this);
  MessageLabel->SetAutoSize(false);
  MessageLabel->SetWordWrap(true);
  MessageLabel->SetBounds(12, 12, 336, 72);
  struct {
    TButton** Field;
    const char* Name;
    String Caption;
    TModalResult Result;
  } const buttons[] = {{&IgnoreButton, "IgnoreButton", "&Ignore", mrIgnore},
                       {&CancelButton, "CancelButton", "Cancel", mrCancel},
                       {&IgnoreAllButton, "IgnoreAllButton", DCMessage(SDCIgnoreAll), mrAll}};
  // Three buttons 84 wide at steps of 92 stand at 84, 176 and 268, so the last ends at 352, within
  // the client width of 360.
  Integer left = 84;
  for (const auto& b : buttons) {
    auto* button = new TButton(this);
    button->SetName(b.Name);
    button->SetParent(this);
    button->SetBounds(left, 92, 84, 25);
    button->SetCaption(b.Caption);
    button->SetModalResult(b.Result);
    *b.Field = button;
    left += 92;
  }
  IgnoreButton->SetDefault(true);
  CancelButton->SetCancel(true);
}

void TReaderErrorDlg::SetErrorMessage(const String& Message) {
  MessageLabel->SetCaption(Format(DCMessage(SDCReaderError), {Message}));
}

bool ShowReaderErrorDlg(const String& Message, bool& IgnoreAll) {
  TReaderErrorDlg dialog(Application);
  dialog.SetErrorMessage(Message);
  TModalResult result = dialog.ShowModal();
  // Written on each call, so Cancel leaves it false whatever the caller passed in.
  IgnoreAll = result == mrAll;
  return result == mrIgnore || result == mrAll;
}

void InstallReaderErrorHandler() { SetFormReadErrorHandler(ShowReaderErrorDlg); }

namespace {
// The comma expression registers the handler during static initialisation.
[[maybe_unused]] const bool ReaderErrorHandlerInstalled = (InstallReaderErrorHandler(), true);
}  // namespace
