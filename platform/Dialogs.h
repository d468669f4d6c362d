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

// ---------------------------------------------------------------------------
// The common dialogs. Each Execute asks, in this order: the common-dialog hook
// (tests, scripted runs); on the headless backend nobody (cancelled, noted on
// the error output); else the desktop's own dialog as a separate window.

VELTRANE_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
              ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware,
              ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
              ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing);
using TOpenOptions = TSet<TOpenOption>;
VELTRANE_ENUM(TFontDialogOption, fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist,
              fdNoFaceSel, fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp,
              fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton);
using TFontDialogOptions = TSet<TFontDialogOption>;
VELTRANE_ENUM(TFontDialogDevice, fdScreen, fdPrinter, fdBoth);
VELTRANE_ENUM(TColorDialogOption, cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor);
using TColorDialogOptions = TSet<TColorDialogOption>;
VELTRANE_ENUM(TPrintRange, prAllPages, prSelection, prPageNums);
VELTRANE_ENUM(TPrintDialogOption, poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile);
using TPrintDialogOptions = TSet<TPrintDialogOption>;

VELTRANE_ENUM(TCommonDialogKind, cdkOpen, cdkSave, cdkFont, cdkColor, cdkPrint, cdkPrinterSetup, cdkFolder);

class TCommonDialog;

// What a common dialog asks, as the hook sees it, and where the hook answers.
// The fields of the dialog's kind are filled from its properties; the hook
// changes them to the user's choice and returns true for OK, false for Cancel.
struct TCommonDialogRequest {
  TCommonDialogKind Kind = cdkOpen;
  TCommonDialog* Dialog = nullptr;  // none for SelectDirectory
  String Title;
  // 1 at first; more when the previous answer was refused (a missing file,
  // an overwrite declined ...), Refusal then says why.
  Integer Attempt = 1;
  String Refusal;

  // Open and save: FileName (or Files with ofAllowMultiSelect) is the answer.
  String FileName;
  std::vector<String> Files;
  String Filter;
  Integer FilterIndex = 1;
  String InitialDir;
  String DefaultExt;
  TOpenOptions Options;

  // Font: a copy of the dialog's font for the hook to change.
  TFont* Font = nullptr;
  Integer MinFontSize = 0, MaxFontSize = 0;
  TFontDialogOptions FontOptions;

  // Colour.
  TColor Color = clBlack;
  TStrings* CustomColors = nullptr;

  // Print and printer setup: the printers, the chosen one and the job.
  std::vector<String> Printers;
  Integer PrinterIndex = -1;
  bool Landscape = false;
  Integer Copies = 1;
  bool Collate = false;
  bool PrintToFile = false;
  TPrintRange PrintRange = prAllPages;
  Integer FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
  TPrintDialogOptions PrintOptions;

  // Folder: Root the top of the tree, Directory the selection and the answer.
  String Root;
  String Directory;
};
using TCommonDialogHook = std::function<bool(TCommonDialogRequest& request)>;
// Installs the hook (nullptr: none) and returns the previous one.
TCommonDialogHook SetCommonDialogHook(TCommonDialogHook hook);

// What the print dialogs read from and hand to the printer (by default the
// printer object, Printer()); an empty link puts the printer object back.
struct TDialogPrinterLink {
  std::function<std::vector<String>()> Printers;
  std::function<Integer()> PrinterIndex;
  std::function<void(Integer)> SetPrinterIndex;
  std::function<bool()> Landscape;
  std::function<void(bool)> SetLandscape;
  std::function<Integer()> Copies;
  std::function<void(Integer)> SetCopies;
};
void SetDialogPrinterLink(TDialogPrinterLink link);

class TCommonDialog : public TComponent {
  DECLARE_CLASS(TCommonDialog, TComponent)
  explicit TCommonDialog(TComponent* owner);
  // True when the user confirms; the properties then hold the choice.
  virtual bool Execute();
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer value) { FHelpContext = value; }
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool value) { FCtl3D = value; }
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

protected:
  virtual TCommonDialogKind Kind() const = 0;
  virtual void FillRequest(TCommonDialogRequest& request) = 0;
  // Checks an answer; an empty result takes it, else the text is shown and
  // the question asked again.
  virtual String Refuse(TCommonDialogRequest&) { return String(); }
  virtual void TakeAnswer(TCommonDialogRequest& request) = 0;
  virtual void DoShow();
  virtual void DoClose();

private:
  Integer FHelpContext = 0;
  bool FCtl3D = true;
};

class TOpenDialog : public TCommonDialog {
  DECLARE_CLASS(TOpenDialog, TCommonDialog)
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;
  const String& FileName() const { return FFileName; }
  void SetFileName(const String& value) { FFileName = value; }
  TStrings* Files() const { return FFiles; }
  const String& Filter() const { return FFilter; }
  void SetFilter(const String& value) { FFilter = value; }
  // 1-based.
  Integer FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(Integer value) { FFilterIndex = value; }
  // Without a dot; added to a chosen name that has no extension.
  const String& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& value) { FDefaultExt = value; }
  const String& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& value) { FInitialDir = value; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& value) { FTitle = value; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions value) { FOptions = value; }

protected:
  TCommonDialogKind Kind() const override { return cdkOpen; }
  void FillRequest(TCommonDialogRequest& request) override;
  String Refuse(TCommonDialogRequest& request) override;
  void TakeAnswer(TCommonDialogRequest& request) override;

private:
  String FFileName, FFilter, FDefaultExt, FInitialDir, FTitle;
  Integer FFilterIndex = 1;
  TStrings* FFiles;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
  DECLARE_CLASS(TSaveDialog, TOpenDialog)
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

protected:
  TCommonDialogKind Kind() const override { return cdkSave; }
};

class TFontDialog : public TCommonDialog {
  DECLARE_CLASS(TFontDialog, TCommonDialog)
  explicit TFontDialog(TComponent* owner);
  ~TFontDialog() override;
  TFont* Font() const { return FFont; }
  void SetFont(TFont* value) { FFont->Assign(value); }
  TFontDialogDevice Device() const { return FDevice; }
  void SetDevice(TFontDialogDevice value) { FDevice = value; }
  // Sizes in points; they bind the answer with fdLimitSize.
  Integer MinFontSize() const { return FMinFontSize; }
  void SetMinFontSize(Integer value) { FMinFontSize = value; }
  Integer MaxFontSize() const { return FMaxFontSize; }
  void SetMaxFontSize(Integer value) { FMaxFontSize = value; }
  TFontDialogOptions Options() const { return FOptions; }
  void SetOptions(TFontDialogOptions value) { FOptions = value; }

protected:
  TCommonDialogKind Kind() const override { return cdkFont; }
  void FillRequest(TCommonDialogRequest& request) override;
  String Refuse(TCommonDialogRequest& request) override;
  void TakeAnswer(TCommonDialogRequest& request) override;

private:
  TFont* FFont;
  TFont* FAnswer = nullptr;  // the copy the question carries
  TFontDialogDevice FDevice = fdScreen;
  Integer FMinFontSize = 0, FMaxFontSize = 0;
  TFontDialogOptions FOptions{fdEffects};
};

class TColorDialog : public TCommonDialog {
  DECLARE_CLASS(TColorDialog, TCommonDialog)
  explicit TColorDialog(TComponent* owner);
  ~TColorDialog() override;
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  // "ColorA=808022" ... "ColorP=..." lines, as the class library keeps them.
  TStrings* CustomColors() const { return FCustomColors; }
  void SetCustomColors(TStrings* value) { FCustomColors->Assign(value); }
  TColorDialogOptions Options() const { return FOptions; }
  void SetOptions(TColorDialogOptions value) { FOptions = value; }

protected:
  TCommonDialogKind Kind() const override { return cdkColor; }
  void FillRequest(TCommonDialogRequest& request) override;
  void TakeAnswer(TCommonDialogRequest& request) override;

private:
  TColor FColor = clBlack;
  TStrings* FCustomColors;
  TColorDialogOptions FOptions;
};

class TPrintDialog : public TCommonDialog {
  DECLARE_CLASS(TPrintDialog, TCommonDialog)
  explicit TPrintDialog(TComponent* owner) : TCommonDialog(owner) {}
  bool Collate() const { return FCollate; }
  void SetCollate(bool value) { FCollate = value; }
  Integer Copies() const { return FCopies; }
  void SetCopies(Integer value) { FCopies = value; }
  Integer FromPage() const { return FFromPage; }
  void SetFromPage(Integer value) { FFromPage = value; }
  Integer ToPage() const { return FToPage; }
  void SetToPage(Integer value) { FToPage = value; }
  Integer MinPage() const { return FMinPage; }
  void SetMinPage(Integer value) { FMinPage = value; }
  Integer MaxPage() const { return FMaxPage; }
  void SetMaxPage(Integer value) { FMaxPage = value; }
  TPrintDialogOptions Options() const { return FOptions; }
  void SetOptions(TPrintDialogOptions value) { FOptions = value; }
  TPrintRange PrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange value) { FPrintRange = value; }
  bool PrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(bool value) { FPrintToFile = value; }

protected:
  TCommonDialogKind Kind() const override { return cdkPrint; }
  void FillRequest(TCommonDialogRequest& request) override;
  String Refuse(TCommonDialogRequest& request) override;
  void TakeAnswer(TCommonDialogRequest& request) override;

private:
  bool FCollate = false, FPrintToFile = false;
  Integer FCopies = 0, FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0;
  TPrintDialogOptions FOptions;
  TPrintRange FPrintRange = prAllPages;
};

class TPrinterSetupDialog : public TCommonDialog {
  DECLARE_CLASS(TPrinterSetupDialog, TCommonDialog)
  explicit TPrinterSetupDialog(TComponent* owner) : TCommonDialog(owner) {}

protected:
  TCommonDialogKind Kind() const override { return cdkPrinterSetup; }
  void FillRequest(TCommonDialogRequest& request) override;
  void TakeAnswer(TCommonDialogRequest& request) override;
};

// The folder browser: Root the top of the tree ("" the whole file system),
// Directory the folder selected at first and, when true is returned, the
// chosen one.
bool SelectDirectory(const String& caption, const String& root, String& directory);
// Connects the shell's folder browser (BrowseForFolder) to the dialogs; done
// when the program starts.
void ConnectFolderBrowser();

// Makes the classes of this unit known to form descriptions.
void RegisterDialogsClasses();
