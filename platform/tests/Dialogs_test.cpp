/*
 * Runs the message boxes, common dialogs and help calls without a person at the screen. A test
 * installs a hook; the call under test fills a request, passes it to the hook and takes the
 * returned answer, or, when the message hook returns mrNone, shows the drawn form and waits for
 * simulated keys and clicks. Common dialogs then check the answer, may put up a message box
 * through the other hook, and ask again. The hooks and the printer link are global, so tests put
 * them back before the captured locals go out of scope.
 */
#include "platform/Dialogs.h"
#include "platform/CommonDialogsPrivate.h"

#include <gtest/gtest.h>

#include "platform/ExtDlgs.h"
#include "platform/Graphics.h"
#include "platform/Printers.h"
#include "platform/ShellApi.h"
#include "platform/Streaming.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestFiles.h"
#include "platform/tests/WinTestKit.h"

namespace {

using DialogsTest = ControlsTest;

// Restores the hook whatever a test does.
struct HookGuard {
  // The hook stays for the guard's lifetime. Declare the guard after the locals the hook captures,
  // so that the hook is removed before they are destroyed.
  explicit HookGuard(TMessageBoxHook h) { SetMessageBoxHook(std::move(h)); }
  // Clears the hook and does not put an earlier one back, so guards must not be nested.
  ~HookGuard() { SetMessageBoxHook(nullptr); }
};

// Gives the names of the form's windowed controls from left to right. The pairs sort by Left
// first, so the tests compare the order seen on screen and not the order of creation.
std::vector<String> buttonNames(TForm* f) {
  std::vector<std::pair<int, String>> v;
  for (Integer i = 0; i < f->ControlCount(); ++i)
    if (dynamic_cast<TWinControl*>(f->Controls(i))) v.push_back({f->Controls(i)->Left(), f->Controls(i)->Name()});
  std::sort(v.begin(), v.end());
  std::vector<String> r;
  for (auto& [x, n] : v) r.push_back(n);
  return r;
}

TEST_F(DialogsTest, HookAnswersAMessageDialogBuiltAsOurForm) {
  TMessageBoxRequest seen;
  std::vector<String> buttons;
  HookGuard g([&](TMessageBoxRequest& r) {
    // The form is freed once the answer is given, so its button names are read here; the copy kept
    // in seen is used later just for its plain fields.
    seen = r;
    buttons = buttonNames(r.Form);
    // With the variable set, a picture of the confirmation is saved. The form is shown and its
    // messages are handled first, so that there is something painted to save.
    if (const char* dir = std::getenv("VELTRANE_PNG_DIR"); dir && r.Type == mtConfirmation) {
      r.Form->Show();
      Application->ProcessMessages();
      SaveWindowToPng(r.Form->Handle(), (String(dir) + "/confirm.png").c_str());
      r.Form->Hide();
    }
    return mrYes;
  });
  EXPECT_EQ(MessageDlg("Save the changes?", mtConfirmation, mbYesNoCancel), mrYes);
  EXPECT_EQ(seen.Caption, "Confirm");
  EXPECT_EQ(seen.Text, "Save the changes?");
  EXPECT_EQ(seen.Type, mtConfirmation);
  EXPECT_EQ(buttons, (std::vector<String>{"Yes", "No", "Cancel"}));

  struct Case {
    TMsgDlgType type;
    const char* caption;
    UINT beep;
  } const cases[] = {{mtWarning, "Warning", MB_ICONEXCLAMATION},
                     {mtError, "Error", MB_ICONHAND},
                     {mtInformation, "Information", MB_ICONASTERISK}};
  for (auto& c : cases) {
    TBeepCounter beeps;
    MessageDlg("x", c.type, {mbOK});
    EXPECT_EQ(seen.Caption, c.caption);
    EXPECT_EQ(buttons, (std::vector<String>{"OK"}));
    EXPECT_EQ(beeps.Types, (std::vector<UINT>{c.beep}));  // the box's own sound
  }
  // The dialog is freed after the answer.
  EXPECT_EQ(Screen->CustomFormCount(), 0);
}

TEST_F(DialogsTest, MessageBoxMapsFlagsToButtonsAndAnswers) {
  // The flags go in, hookAnswer is the modal result the hook returns, and expected is the matching
  // ID code: mrYes in an MB_YESNO box comes back as IDYES.
  struct Case {
    UINT flags;
    TModalResult hookAnswer;
    int expected;
    std::vector<String> buttons;
  } const cases[] = {
      {MB_YESNO | MB_ICONQUESTION, mrYes, IDYES, {"Yes", "No"}},
      {MB_OKCANCEL, mrCancel, IDCANCEL, {"OK", "Cancel"}},
      {MB_ABORTRETRYIGNORE, mrRetry, IDRETRY, {"Abort", "Retry", "Ignore"}},
      {MB_OK | MB_ICONHAND, mrOk, IDOK, {"OK"}},
  };
  for (auto& c : cases) {
    std::vector<String> buttons;
    String caption;
    // The guard lives for one pass, since the hook refers to that pass's locals and row.
    HookGuard g([&](TMessageBoxRequest& r) {
      buttons = buttonNames(r.Form);
      caption = r.Caption;
      return c.hookAnswer;
    });
    EXPECT_EQ(Application->MessageBox("text", "Title", c.flags), c.expected);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(caption, "Title");
  }
}

TEST_F(DialogsTest, TheDrawnDialogAnswersKeysAndClicks) {
  // Nobody answers through the hook: Enter presses the default button.
  {
    HookGuard g([](TMessageBoxRequest& r) {
      // The keys are sent from OnShow because the form must be up to receive them; mrNone below
      // then leaves the answer to the form.
      r.Form->OnShow = [](TObject*) {
        SimulateKey(VK_RETURN, true);
        SimulateKey(VK_RETURN, false);
      };
      return mrNone;
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, {mbYes, mbNo}), mrYes);
  }
  // Esc presses the cancel button; a click on No answers No.
  {
    HookGuard g([](TMessageBoxRequest& r) {
      r.Form->OnShow = [](TObject*) {
        SimulateKey(VK_ESCAPE, true);
        SimulateKey(VK_ESCAPE, false);
      };
      return mrNone;
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel), mrCancel);
  }
  // The underlined letter: N for No.
  {
    HookGuard g([](TMessageBoxRequest& r) {
      r.Form->OnShow = [](TObject*) {
        // A letter needs both the key code and the character it types; the release carries no
        // character.
        SimulateKey('N', true, 'n');
        SimulateKey('N', false);
      };
      return mrNone;
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel), mrNo);
  }
  {
    HookGuard g([](TMessageBoxRequest& r) {
      // The button is looked up while the form exists and is used from that form's own OnShow, so
      // the captured pointer is still good.
      auto* no = static_cast<TControl*>(r.Form->FindComponent("No"));
      r.Form->OnShow = [no](TObject*) {
        // Simulated clicks take screen coordinates; 10,10 is a point inside the button, counted
        // from its corner.
        TPoint p = no->ClientToScreen({10, 10});
        SimulateClick(p.X, p.Y);
      };
      return mrNone;
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel), mrNo);
  }
}

TEST_F(DialogsTest, InputQueryChangesTheValueOnlyOnOk) {
  String value = "old";
  {
    HookGuard g([](TMessageBoxRequest& r) {
      *r.Value = "typed";
      return mrOk;
    });
    EXPECT_TRUE(InputQuery("Name", "Your name:", value));
    EXPECT_EQ(value, "typed");
  }
  {
    // The hook changes the text and then cancels, which proves that r.Value is a working copy:
    // value keeps the "typed" of the block before.
    HookGuard g([](TMessageBoxRequest& r) {
      *r.Value = "ignored";
      return mrCancel;
    });
    EXPECT_FALSE(InputQuery("Name", "Your name:", value));
    EXPECT_EQ(value, "typed");
    // InputBox has no success flag, so a cancel shows as the default coming back, even though the
    // hook wrote another text.
    EXPECT_EQ(InputBox("Name", "Your name:", "default"), "default");
  }
  // Typed into the drawn edit and confirmed with Enter.
  {
    HookGuard g([](TMessageBoxRequest& r) {
      r.Form->OnShow = [](TObject*) {
        for (char ch : String("ab")) {
          // Virtual key codes of letters equal the upper-case characters, so 'a' is sent as key
          // 0x41 with the character a.
          SimulateKey(BYTE(std::toupper(ch)), true, ch);
          SimulateKey(BYTE(std::toupper(ch)), false);
        }
        SimulateKey(VK_RETURN, true);
        SimulateKey(VK_RETURN, false);
      };
      return mrNone;
    });
    String v = "x";
    EXPECT_TRUE(InputQuery("Name", "Your name:", v));
    // The edit starts with the old text and typing goes to its end: x, then a, then b.
    EXPECT_EQ(v, "xab");
  }
}

TEST_F(DialogsTest, ShowMessageHasOneOkButtonAndTheApplicationTitle) {
  Application->SetTitle("Veltrane");
  TMessageBoxRequest seen;
  std::vector<String> buttons;
  HookGuard g([&](TMessageBoxRequest& r) {
    seen = r;
    buttons = buttonNames(r.Form);
    // The picture, for looking at.
    if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) {
      r.Form->Show();
      Application->ProcessMessages();
      SaveWindowToPng(r.Form->Handle(), (String(dir) + "/message.png").c_str());
      r.Form->Hide();
    }
    return mrOk;
  });
  ShowMessage("No Drill-Down Data");
  EXPECT_EQ(seen.Caption, "Veltrane");
  EXPECT_EQ(seen.Text, "No Drill-Down Data");
  EXPECT_EQ(buttons, (std::vector<String>{"OK"}));
}

}  // namespace

namespace {

TEST_F(DialogsTest, WithoutAHookAndWithoutADisplayABoxTakesItsDefaultButton) {
  if (GetWindowBackendName() != "headless") GTEST_SKIP() << "someone could answer on a display";
  EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel), mrYes);
  // MB_DEFBUTTON2 moves the default to the second button, so the same silent path gives IDCANCEL
  // here.
  EXPECT_EQ(Application->MessageBox("Sure?", "Title", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  String v = "kept";
  // OK is the default here, so the call succeeds with the text it was given.
  EXPECT_TRUE(InputQuery("Name", "Your name:", v));
  EXPECT_EQ(v, "kept");
}

}  // namespace

// ---- common dialogs ----

namespace {

// Restores both hooks whatever a test does.
struct DialogHookGuard {
  explicit DialogHookGuard(TCommonDialogHook h) { SetCommonDialogHook(std::move(h)); }
  // Goes back to no hooks and an empty printer link, whatever was installed later in the test, so
  // a test may swap hooks without a further guard.
  ~DialogHookGuard() {
    SetCommonDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
    SetDialogPrinterLink({});
  }
};

// Its methods are bound to the dialog as object and method pairs, and the hook adds to the same
// log, so one list gives the order show, ask, close.
struct DialogEvents : TObject {
  std::vector<String> log;
  void Show(TObject*) { log.push_back("show"); }
  void Close(TObject*) { log.push_back("close"); }
};

TEST_F(DialogsTest, OpenDialogAsksTheHookWithItsPropertiesAndTakesTheAnswer) {
  TTestDir dir;
  WriteTextFile(dir.File("a.sql"), "select 1");
  auto* d = new TOpenDialog(nullptr);
  owned.push_back(d);
  // Description and mask alternate, split by bars, and FilterIndex counts the pairs from 1, so 2
  // is the All files pair.
  d->SetFilter("SQL files (*.sql)|*.sql|All files (*.*)|*.*");
  d->SetFilterIndex(2);
  d->SetInitialDir(dir.Path().string());
  d->SetTitle("Load query");
  // Added to the options the dialog starts with; ofHideReadOnly, checked below, comes from those.
  d->SetOptions(d->Options() + TOpenOptions{ofFileMustExist, ofNoChangeDir});
  DialogEvents ev;
  d->OnShow = TNotifyEvent(&ev, &DialogEvents::Show);
  d->OnClose = TNotifyEvent(&ev, &DialogEvents::Close);
  TCommonDialogRequest seen;
  DialogHookGuard g([&](TCommonDialogRequest& r) {
    seen = r;
    ev.log.push_back("ask");
    r.FileName = dir.File("a.sql");
    r.FilterIndex = 1;
    return true;
  });
  // Taken before the dialog runs, to show that choosing a file in another folder leaves the
  // current directory alone.
  String cwd = GetCurrentDir();
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(seen.Kind, cdkOpen);
  EXPECT_EQ(seen.Dialog, d);
  EXPECT_EQ(seen.Title, "Load query");
  EXPECT_EQ(seen.Filter, "SQL files (*.sql)|*.sql|All files (*.*)|*.*");
  EXPECT_EQ(seen.FilterIndex, 2);
  EXPECT_EQ(seen.InitialDir, dir.Path().string());
  EXPECT_TRUE(seen.Options.Contains(ofHideReadOnly));
  EXPECT_EQ(d->FileName(), dir.File("a.sql"));
  EXPECT_EQ(d->Files()->Count(), 1);
  EXPECT_EQ(d->FilterIndex(), 1);
  EXPECT_EQ(GetCurrentDir(), cwd);  // ofNoChangeDir
  EXPECT_EQ(ev.log, (std::vector<String>{"show", "ask", "close"}));

  // Cancel leaves the properties.
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    r.FileName = "elsewhere.sql";
    return false;
  });
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(d->FileName(), dir.File("a.sql"));
  // Without a title the dialog's own.
  TSaveDialog s(nullptr);
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    seen = r;
    return false;
  });
  s.Execute();
  EXPECT_EQ(seen.Kind, cdkSave);
  EXPECT_EQ(seen.Title, "Save As");
}

// The picture dialogs offer the registered picture formats; a save of one
// graphic narrowed to its class gets that class's extension added.
TEST_F(DialogsTest, PictureDialogsOfferThePictureFormats) {
  TTestDir dir;
  TCommonDialogRequest seen;
  DialogHookGuard g([&](TCommonDialogRequest& r) {
    seen = r;
    r.FileName = dir.File("picture");
    return true;
  });
  TOpenPictureDialog open(nullptr);
  open.Execute();
  EXPECT_EQ(seen.Kind, cdkOpen);
  EXPECT_EQ(seen.Filter, GraphicFilter(TGraphic::StaticClass()));
  EXPECT_NE(seen.Filter.find("*.bmp"), String::npos);

  TSavePictureDialog save(nullptr);
  save.SetFilter(GraphicFilter(TBitmap::StaticClass()));
  save.SetDefaultExt(GraphicExtension(TBitmap::StaticClass()));
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(seen.Kind, cdkSave);
  EXPECT_EQ(seen.Filter.find("*.ico"), String::npos);
  EXPECT_EQ(save.FileName(), dir.File("picture.bmp"));
}

TEST_F(DialogsTest, FileDialogsCheckTheChosenNameBeforeTakingIt) {
  TTestDir dir;
  const String existing = dir.File("report.frf");
  WriteTextFile(existing, "x");
  const String missing = dir.File("new.frf");
  // One row is one run of Execute. The dialog is asked until an answer passes the checks, so
  // answers may hold more than one name; ok and fileName are the final result.
  struct Case {
    const char* what;
    bool save;
    TOpenOptions options;
    String defaultExt;
    std::vector<String> answers;  // one per time the dialog is asked
    TModalResult boxAnswer;       // to any message box
    bool ok;
    String fileName;
    std::vector<String> boxes;  // starts of the texts shown
  } const cases[] = {
      {"existing file, replace", true, {ofOverwritePrompt}, "", {existing}, mrYes, true, existing,
       {existing + " already exists.\nDo you want to replace it?"}},
      {"existing file, not replaced: asked again", true, {ofOverwritePrompt}, "", {existing, missing}, mrNo, true,
       missing, {existing + " already exists."}},
      {"no prompt without the option", true, {}, "", {existing}, mrNo, true, existing, {}},
      {"default extension added, then overwrite asked", true, {ofOverwritePrompt}, "frf",
       {dir.File("report")}, mrYes, true, existing, {existing + " already exists."}},
      {"extension kept", true, {}, "frf", {dir.File("report.txt")}, mrYes, true, dir.File("report.txt"), {}},
      {"missing file refused", false, {ofFileMustExist}, "", {missing, existing}, mrOk, true, existing,
       {missing + "\nFile not found."}},
      {"missing folder refused", false, {ofPathMustExist}, "", {dir.File("no/such.frf"), missing}, mrOk, true,
       missing, {dir.File("no/such.frf") + "\nPath does not exist."}},
      {"create prompt declined", false, {ofCreatePrompt}, "", {missing, existing}, mrNo, true, existing,
       {missing + "\nThis file does not exist."}},
      {"a hook that insists is taken as cancelling", false, {ofFileMustExist}, "", {missing}, mrOk, false, "",
       {missing + "\nFile not found."}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSaveDialog saveDialog(nullptr);
    TOpenDialog openDialog(nullptr);
    // Both dialogs are built and the row picks one; TSaveDialog is a TOpenDialog, so the rest of
    // the loop handles them alike.
    TOpenDialog& d = c.save ? saveDialog : openDialog;
    d.SetOptions(c.options + TOpenOptions{ofNoChangeDir});
    d.SetDefaultExt(c.defaultExt);
    size_t asked = 0;
    std::vector<String> boxes;
    DialogHookGuard g([&](TCommonDialogRequest& r) {
      // When the answers run out the last one repeats. With one answer, asked 0 and 1 both give
      // index 0, so the row with the insisting hook names the missing file time after time until
      // Execute gives up and returns false.
      r.FileName = c.answers[std::min(asked, c.answers.size() - 1)];
      ++asked;
      return true;
    });
    SetMessageBoxHook([&](TMessageBoxRequest& r) {
      boxes.push_back(r.Text);
      return c.boxAnswer;
    });
    // In the second row the existing file is answered first, the box gets No, the dialog is asked
    // again and the missing name passes without a prompt.
    EXPECT_EQ(d.Execute(), c.ok);
    EXPECT_EQ(d.FileName(), c.fileName);
    // Makes sure boxes[0] exists before it is read; the rows list at most one text, so this is
    // enough. More boxes than listed are allowed.
    ASSERT_GE(boxes.size(), std::min<size_t>(c.boxes.size(), 1));
    // rfind with position 0 finds the text at the very start or not at all, so this compares
    // beginnings and ignores the rest of the message.
    for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(boxes[i].rfind(c.boxes[i], 0), 0u) << boxes[i];
    if (c.boxes.empty()) {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

TEST_F(DialogsTest, MultiSelectGivesAllFilesAndOnlyWithTheOption) {
  TTestDir dir;
  WriteTextFile(dir.File("a.txt"), "a");
  WriteTextFile(dir.File("b.txt"), "b");
  TOpenDialog d(nullptr);
  DialogHookGuard g([&](TCommonDialogRequest& r) {
    // The hook gives two files in both runs; the dialog itself must cut the list down when
    // ofAllowMultiSelect is not set.
    r.Files = {dir.File("a.txt"), dir.File("b.txt")};
    return true;
  });
  d.SetOptions({ofAllowMultiSelect, ofFileMustExist, ofNoChangeDir});
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.Files()->Count(), 2);
  EXPECT_EQ(d.Files()->Strings(1), dir.File("b.txt"));
  EXPECT_EQ(d.FileName(), dir.File("a.txt"));
  d.SetOptions({ofNoChangeDir});
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.Files()->Count(), 1);
}

TEST_F(DialogsTest, FontColourAndFolderDialogsAreAnsweredByTheHook) {
  TFontDialog fd(nullptr);
  fd.Font()->SetName("Arial");
  fd.Font()->SetSize(10);
  fd.SetOptions({fdEffects, fdLimitSize});
  fd.SetMinFontSize(8);
  fd.SetMaxFontSize(12);
  std::vector<Integer> sizes = {20, 11};  // the first is too big: refused and asked again
  std::vector<String> boxes;
  size_t asked = 0;
  DialogHookGuard g([&](TCommonDialogRequest& r) {
    EXPECT_EQ(r.Kind, cdkFont);
    // Attempt counts from 1, so it is 2 when the dialog returns after size 20 was refused.
    EXPECT_EQ(r.Attempt, Integer(asked + 1));
    // Asked again, the dialog still shows the refused choice.
    EXPECT_EQ(r.Font->Name(), asked == 0 ? "Arial" : "Courier New");
    r.Font->SetName("Courier New");
    // First pass: 20 is above the limit of 12, the box is shown and the dialog is asked again.
    // Second pass: 11 lies within 8 to 12 and is taken.
    r.Font->SetSize(sizes[asked++]);
    r.Font->SetStyle({fsBold});
    return true;
  });
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    boxes.push_back(r.Text);
    return mrOk;
  });
  ASSERT_TRUE(fd.Execute());
  EXPECT_EQ(fd.Font()->Name(), "Courier New");
  EXPECT_EQ(fd.Font()->Size(), 11);
  EXPECT_TRUE(fd.Font()->Style().Contains(fsBold));
  EXPECT_EQ(boxes, (std::vector<String>{"Size must be between 8 and 12 points."}));
  // A cancelled font dialog leaves the font as it was.
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    // The request works on its own font: size 9 is within the limits, yet after the cancel the
    // dialog keeps 11.
    r.Font->SetSize(9);
    return false;
  });
  EXPECT_FALSE(fd.Execute());
  EXPECT_EQ(fd.Font()->Size(), 11);

  TColorDialog cd(nullptr);
  cd.SetColor(clRed);
  cd.CustomColors()->Add("ColorA=808022");
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    EXPECT_EQ(r.Kind, cdkColor);
    EXPECT_EQ(r.Color, clRed);
    EXPECT_EQ(r.CustomColors->Strings(0), "ColorA=808022");
    r.Color = clNavy;
    return true;
  });
  ASSERT_TRUE(cd.Execute());
  EXPECT_EQ(cd.Color(), clNavy);

  TTestDir dir;
  String chosen = "/tmp";
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    EXPECT_EQ(r.Kind, cdkFolder);
    EXPECT_EQ(r.Title, "Report Directory");
    EXPECT_EQ(r.Root, "/");
    EXPECT_EQ(r.Directory, "/tmp");
    // The slash at the end is cut off before the folder is handed back.
    r.Directory = dir.Path().string() + "/";
    return true;
  });
  ASSERT_TRUE(SelectDirectory("Report Directory", "/", chosen));
  EXPECT_EQ(chosen, dir.Path().string());
  // The shell's folder browser goes the same way.
  TBrowseFolderRequest b;
  b.Title = "Report Directory";
  b.RootFolder = CSIDL_DESKTOP;
  b.Selection = "/tmp";
  String name, path;
  // Links BrowseForFolder to the folder dialog, so the same hook answers it.
  ConnectFolderBrowser();
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    EXPECT_EQ(r.Kind, cdkFolder);
    EXPECT_EQ(r.Title, "Report Directory");
    EXPECT_EQ(r.Directory, "/tmp");
    r.Directory = dir.Path().string();
    return true;
  });
  ASSERT_TRUE(BrowseForFolder(b, name, path));
  EXPECT_EQ(path, dir.Path().string());
  EXPECT_EQ(name, dir.Path().filename().string());
  SetCommonDialogHook([&](TCommonDialogRequest&) { return false; });
  EXPECT_FALSE(BrowseForFolder(b, name, path));
  SetCommonDialogHook(nullptr);
}

// Without a browser of computers the user types the computer's host name.
TEST_F(DialogsTest, AComputerIsChosenByTypingItsHostName) {
  ConnectFolderBrowser();
  TBrowseFolderRequest b;
  b.Title = "Database Server";
  b.Flags = BIF_BROWSEFORCOMPUTER;
  // The hook refers to this variable, so changing it later changes the next answer. The spaces
  // show that the typed name is trimmed.
  String typed = " dbhost ";
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    EXPECT_EQ(r.Caption, "Database Server");
    if (r.Value) *r.Value = typed;
    return mrOk;
  });
  // The path is not empty at first, so the test shows that choosing a computer clears it.
  String name, path = "x";
  ASSERT_TRUE(BrowseForFolder(b, name, path));
  EXPECT_EQ(name, "dbhost");
  EXPECT_EQ(path, "");
  typed = "";
  // OK with nothing typed counts as no choice.
  EXPECT_FALSE(BrowseForFolder(b, name, path));
  SetMessageBoxHook([](TMessageBoxRequest&) { return mrCancel; });
  EXPECT_FALSE(BrowseForFolder(b, name, path));
  SetMessageBoxHook(nullptr);
}

TEST_F(DialogsTest, PrintDialogsAnswerThroughTheHookAndReachThePrinter) {
  // Takes the place of a printer with plain variables; the link's functions read and write it, so
  // the dialog's effect can be checked without a device.
  struct FakePrinter {
    std::vector<String> names{"PDF file", "Laser"};
    Integer index = 0, copies = 1;
    bool landscape = false;
  } printer;
  // The functions keep references to printer, so the link must not be used after it is gone; the
  // guard, made later, removes the link first.
  TDialogPrinterLink link;
  link.Printers = [&] { return printer.names; };
  link.PrinterIndex = [&] { return printer.index; };
  link.SetPrinterIndex = [&](Integer i) { printer.index = i; };
  link.Landscape = [&] { return printer.landscape; };
  link.SetLandscape = [&](bool v) { printer.landscape = v; };
  link.Copies = [&] { return printer.copies; };
  link.SetCopies = [&](Integer n) { printer.copies = n; };
  TPrintDialog pd(nullptr);
  pd.SetOptions({poPageNums});
  pd.SetMinPage(1);
  pd.SetMaxPage(9);
  pd.SetFromPage(1);
  pd.SetToPage(9);
  std::vector<String> boxes;
  // One pair per time asked: 3 to 12 breaks the limit of 9 and brings up one message, then 2 to 4
  // passes.
  std::vector<std::pair<Integer, Integer>> ranges = {{3, 12}, {2, 4}};  // 12 is past the last page
  size_t asked = 0;
  DialogHookGuard g([&](TCommonDialogRequest& r) {
    EXPECT_EQ(r.Kind, cdkPrint);
    EXPECT_EQ(r.Printers, printer.names);
    // Checked on the first pass only, since the hook itself puts 3 into the request further down.
    if (asked == 0) {
      EXPECT_EQ(r.Copies, 1);  // none asked for: the printer's
    }
    EXPECT_TRUE(r.PrintOptions.Contains(poPageNums));
    EXPECT_EQ(r.MaxPage, 9);
    r.PrinterIndex = 1;
    r.Copies = 3;
    r.Collate = true;
    r.PrintRange = prPageNums;
    r.FromPage = ranges[asked].first;
    r.ToPage = ranges[asked].second;
    ++asked;
    return true;
  });
  SetDialogPrinterLink(link);
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    boxes.push_back(r.Text);
    return mrOk;
  });
  ASSERT_TRUE(pd.Execute());
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(pd.PrintRange(), prPageNums);
  EXPECT_EQ(pd.FromPage(), 2);
  EXPECT_EQ(pd.ToPage(), 4);
  EXPECT_EQ(pd.Copies(), 3);
  EXPECT_TRUE(pd.Collate());
  EXPECT_EQ(printer.index, 1);
  EXPECT_EQ(printer.copies, 3);

  TPrinterSetupDialog sd(nullptr);
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    EXPECT_EQ(r.Kind, cdkPrinterSetup);
    // This is the index the print dialog left behind, read back through the link.
    EXPECT_EQ(r.PrinterIndex, 1);
    r.PrinterIndex = 0;
    r.Landscape = true;
    return true;
  });
  ASSERT_TRUE(sd.Execute());
  EXPECT_EQ(printer.index, 0);
  EXPECT_TRUE(printer.landscape);
  // A printer index the list does not have is not handed on.
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    // The list has two printers, 0 and 1, so 7 is dropped while Execute still succeeds and the
    // index stays 0.
    r.PrinterIndex = 7;
    return true;
  });
  ASSERT_TRUE(sd.Execute());
  EXPECT_EQ(printer.index, 0);
}

TEST_F(DialogsTest, PrintDialogsReachThePrinterObjectByDefault) {
  TPrinter* p = Printer();
  // The printer object is shared, so its copies and orientation are saved here and put back at the
  // end.
  const Integer copies = p->Copies();
  const TPrinterOrientation orientation = p->Orientation();
  std::vector<String> seen;
  Integer seenIndex = -2;
  DialogHookGuard g([&](TCommonDialogRequest& r) {
    seen = r.Printers;
    seenIndex = r.PrinterIndex;
    r.Copies = 2;
    r.Landscape = true;
    return true;
  });
  // No printer link is installed in this test, so the dialogs use Printer() itself.
  TPrintDialog pd(nullptr);
  ASSERT_TRUE(pd.Execute());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "PDF file"), seen.end());
  EXPECT_EQ(seenIndex, p->PrinterIndex());
  EXPECT_EQ(p->Copies(), 2);
  TPrinterSetupDialog sd(nullptr);
  ASSERT_TRUE(sd.Execute());
  EXPECT_EQ(p->Orientation(), poLandscape);
  p->SetCopies(copies);
  p->SetOrientation(orientation);
}

TEST_F(DialogsTest, CommonDialogsLoadFromADescription) {
  // Must come before the text is read, since the loader turns class names such as TOpenDialog into
  // classes by their registration.
  RegisterDialogsClasses();
  const char* text =
      "object Form1: TForm\n"
      "  object OpenDialog1: TOpenDialog\n"
      "    DefaultExt = 'frf'\n    Filter = 'Report form (*.frf)|*.frf'\n    FilterIndex = 1\n"
      "    Options = [ofHideReadOnly, ofFileMustExist]\n    Title = 'Open report'\n"
      "  end\n"
      "  object SaveDialog1: TSaveDialog\n    Options = [ofOverwritePrompt, ofHideReadOnly]\n  end\n"
      "  object FontDialog1: TFontDialog\n    MinFontSize = 6\n    MaxFontSize = 72\n  end\n"
      "  object ColorDialog1: TColorDialog\n    Color = clRed\n  end\n"
      "  object PrintDialog1: TPrintDialog\n    Options = [poPageNums]\n    MaxPage = 5\n  end\n"
      "  object PrinterSetupDialog1: TPrinterSetupDialog\n  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  // Fills the existing form: the outer object describes f itself, and the inner ones become
  // components found by name.
  StringToComponent(text, f);
  auto* od = dynamic_cast<TOpenDialog*>(f->FindComponent("OpenDialog1"));
  auto* sd = dynamic_cast<TSaveDialog*>(f->FindComponent("SaveDialog1"));
  auto* fd = dynamic_cast<TFontDialog*>(f->FindComponent("FontDialog1"));
  auto* cd = dynamic_cast<TColorDialog*>(f->FindComponent("ColorDialog1"));
  auto* pd = dynamic_cast<TPrintDialog*>(f->FindComponent("PrintDialog1"));
  ASSERT_TRUE(od && sd && fd && cd && pd && f->FindComponent("PrinterSetupDialog1"));
  EXPECT_EQ(od->DefaultExt(), "frf");
  EXPECT_EQ(od->Title(), "Open report");
  EXPECT_EQ(od->Options(), (TOpenOptions{ofHideReadOnly, ofFileMustExist}));
  EXPECT_TRUE(sd->Options().Contains(ofOverwritePrompt));
  EXPECT_EQ(fd->MaxFontSize(), 72);
  EXPECT_EQ(cd->Color(), clRed);
  EXPECT_EQ(pd->MaxPage(), 5);
}

TEST_F(DialogsTest, WithoutAHookOnTheHeadlessBackendADialogIsCancelled) {
  if (GetWindowBackendName() != "headless") GTEST_SKIP() << "someone could answer on a display";
  TOpenDialog d(nullptr);
  d.SetFileName("kept.sql");
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(d.FileName(), "kept.sql");
  String dir = "/tmp";
  EXPECT_FALSE(SelectDirectory("Pick", "", dir));
  EXPECT_EQ(dir, "/tmp");
}

// ---- help ----

TEST_F(DialogsTest, HelpGoesToTheHookThenTheViewerThenTheShellAndSaysWhenThereIsNone) {
  struct Seen {
    String File;
    UINT Command = 0;
    ULONG_PTR Data = 0;
  };
  std::vector<Seen> viewed;
  std::vector<String> boxes;
  HookGuard boxHook([&](TMessageBoxRequest& r) {
    boxes.push_back(r.Text);
    return mrOk;
  });
  std::vector<std::string> launched;
  // Keeps the launched command instead of starting a program; the earlier launcher is returned and
  // put back at the end.
  TShellLauncher oldLauncher = SetShellLauncher([&](const std::vector<std::string>& argv, const std::string&) {
    launched = argv;
    return true;
  });
  auto withViewer = [&] {
    SetHelpViewer([&](HWND, const String& file, UINT command, ULONG_PTR data) {
      viewed.push_back({file, command, data});
      return true;
    });
  };
  TTestDir dir;
  String missing = dir.File("gone.hlp");
  String present = dir.File("manual.html");
  // The temporary stream is closed at the end of the statement, so the file is on disk before a
  // help call looks for it.
  std::ofstream(present) << "<html></html>";
  String oldFile = Application->HelpFile;

  // No help file at all: the user is told, nothing opens.
  SetHelpViewer(nullptr);
  Application->HelpFile = "";
  EXPECT_FALSE(Application->HelpContext(12));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "No help is available for this program.");
  EXPECT_TRUE(launched.empty());

  // A viewer answers with the application's file.
  withViewer();
  Application->HelpFile = "CVuser.hlp";
  EXPECT_TRUE(Application->HelpContext(12));
  ASSERT_EQ(viewed.size(), 1u);
  EXPECT_EQ(viewed[0].File, "CVuser.hlp");
  EXPECT_EQ(viewed[0].Command, HELP_CONTEXT);
  EXPECT_EQ(viewed[0].Data, 12u);

  // The active form's own file comes first.
  TForm* f = form();
  f->HelpFile = "form.hlp";
  // The form has to be active for its file to count, so it is shown and the messages are handled
  // first.
  f->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(Application->HelpCommand(HELP_CONTENTS, 0));
  EXPECT_EQ(viewed.back().File, "form.hlp");
  f->HelpFile = "";

  // OnHelp may answer itself and keep the file out of it.
  int asked = 0;
  Application->OnHelp = [&](Word command, NativeInt data, bool& callHelp) {
    ++asked;
    EXPECT_EQ(command, HELP_CONTEXT);
    EXPECT_EQ(data, 7);
    // With callHelp false the request stops here, and the viewer's count stays at the 2 from
    // before.
    callHelp = false;
    return true;
  };
  EXPECT_TRUE(Application->HelpContext(7));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(viewed.size(), 2u);
  Application->OnHelp = nullptr;

  // Without a viewer the shell opens the address or the file; a file that is not there is reported.
  SetHelpViewer(nullptr);
  boxes.clear();
  Application->HelpFile = "http://help.example.com/veltrane";
  EXPECT_TRUE(Application->HelpContext(3));
  EXPECT_EQ(launched, (std::vector<std::string>{"xdg-open", "http://help.example.com/veltrane"}));
  // The part from > on does not belong to the file name: it is cut before the file is looked for
  // and opened.
  Application->HelpFile = present + ">main";
  EXPECT_TRUE(Application->HelpContext(3));
  EXPECT_EQ(launched, (std::vector<std::string>{"xdg-open", present}));
  launched.clear();
  Application->HelpFile = missing;
  EXPECT_FALSE(Application->HelpContext(3));
  EXPECT_TRUE(launched.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Unable to show help from \"" + missing + "\".");

  Application->HelpFile = oldFile;
  SetShellLauncher(oldLauncher);
}

}  // namespace

// The desktop's file dialog shows each name filter as given: the masks stand in
// parentheses once, whether the description carries them or not.
TEST(DesktopNameFilters, MasksStandOnceInParentheses) {
  struct Case {
    const char* Filter;
    std::vector<String> Want;
  } cases[] = {
      {"Report file (*.frp)|*.frp", {"Report file (*.frp)"}},
      {"Text files|*.txt;*.log|All|*.*", {"Text files (*.txt *.log)", "All (*.*)"}},
      {"Reports (*.frf; *.fr3)|*.frf;*.fr3", {"Reports (*.frf *.fr3)"}},
      {"Report file (old)|*.frp", {"Report file (old) (*.frp)"}},
      {"Pictures (*.bmp)|*.bmp;*.ico", {"Pictures (*.bmp) (*.bmp *.ico)"}},
      {"", {}},
      {"Lonely description", {}},
  };
  // Pictures names *.bmp while the masks are *.bmp and *.ico, so the full list is added after it.
  // For Reports the masks agree apart from the separator, so they are written once, with blanks
  // between them. An empty filter, or a description without a mask, gives no entry.
  for (const Case& c : cases) EXPECT_EQ(DesktopNameFilters(c.Filter), c.Want) << c.Filter;
}
