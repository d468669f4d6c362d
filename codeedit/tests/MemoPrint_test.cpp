// The print dialog and the print status window of the memo.
#include "codeedit/dcMemoPg.h"
#include "codeedit/dcmemopr.h"
#include "platform/Dialogs.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "codeedit/tests/MemoTestKit.h"

#include <gtest/gtest.h>

#include <memory>

namespace memo_print {

class MemoPrintTest : public MemoControlsTest {
protected:
  // The dialog of a memo, with the memo and form OnCreateDialog saw.
  TMemoPrintForm* dialog(TCustomDCMemo* M) {
    // Both stay null if CreatePrintDialog never calls the handler, and the checks below then fail.
    TObject* sender = nullptr;
    TCustomForm* seen = nullptr;
    M->OnCreateDialog = [&](TObject* S, TCustomForm* F) {
      sender = S;
      seen = F;
    };
    TCustomForm* f = M->CreatePrintDialog();
    // The handler holds references to this method's locals, so it has to go before they do.
    M->OnCreateDialog = nullptr;
    EXPECT_EQ(sender, M);
    EXPECT_EQ(seen, f);
    EXPECT_EQ(f->Owner(), Application);
    // The cast gives null for a form of another class. The caller takes the form over and deletes
    // it, although Application is its owner.
    return dynamic_cast<TMemoPrintForm*>(f);
  }
};

TEST_F(MemoPrintTest, TheDialogMapsTheOptions) {
  TDCMemo* m = memo();
  std::unique_ptr<TMemoPrintForm> d(dialog(m));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->BorderStyle(), bsDialog);
  EXPECT_EQ(d->Position(), poScreenCenter);
  EXPECT_EQ(d->ClientWidth(), 425);
  EXPECT_EQ(d->ClientHeight(), 257);
  EXPECT_FALSE(d->LeftMarginEdit->Enabled());
  EXPECT_FALSE(d->lblLeftMargin->Enabled());
  // Gathered into one list so that a single comparison covers the wording, accelerator marks
  // included.
  std::vector<String> captions{d->Caption(),
                               d->gbxPrintDestination->Caption(),
                               d->PrintSelCheck->Caption(),
                               d->gbxOptions->Caption(),
                               d->HeaderCheck->Caption(),
                               d->LineNumbersCheck->Caption(),
                               d->SyntaxPrintCheck->Caption(),
                               d->UseColorCheck->Caption(),
                               d->ShowPrintProgress->Caption(),
                               d->WrapLinesCheck->Caption(),
                               d->lblLeftMargin->Caption(),
                               d->OkButton->Caption(),
                               d->CancelButton->Caption(),
                               d->HelpButton->Caption(),
                               d->SetupButton->Caption()};
  EXPECT_EQ(captions, (std::vector<String>{"Print", "File To Print:", "&Print selected block", "Options:",
                                           "Header/page &number", "&Line numbers", "&Syntax print", "Use &color",
                                           "Show &print progress", "&Wrap lines", "Left &margin:", "OK", "Cancel",
                                           "&Help", "Se&tup..."}));

  // Shown with two options, once without and once with the selection box ticked by the caller.
  for (bool selection : {false, true}) {
    // Each round takes a new dialog, so no tick is carried over from the round before.
    std::unique_ptr<TMemoPrintForm> f(dialog(m));
    f->SetPrintOptions(TDCPrintOptions{poLineNumbers, poWrapLines});
    // Set after SetPrintOptions, whose options lack poPrintSel, so the tick is the caller's own
    // and has to last until the dialog shows.
    f->PrintSelCheck->SetChecked(selection);
    std::vector<bool> ticked;
    // The hook stands in for the user: it notes the boxes as the shown form has them, clicks OK
    // and hands back the ModalResult that the click left, which ShowModal then returns.
    SetModalFormHook<TMemoPrintForm>([&](TMemoPrintForm* F) {
      for (TCheckBox* b : {F->PrintSelCheck, F->HeaderCheck, F->LineNumbersCheck, F->SyntaxPrintCheck,
                           F->UseColorCheck, F->ShowPrintProgress, F->WrapLinesCheck})
        ticked.push_back(b->Checked());
      F->OkButton->Click();
      return F->ModalResult();
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    // The hook refers to this round's list, so it is removed before the list goes out of scope.
    SetModalFormHook("TMemoPrintForm", nullptr);
    // In the order of the loop above: the third and seventh boxes come from poLineNumbers and
    // poWrapLines, the first from the caller.
    EXPECT_EQ(ticked, (std::vector<bool>{selection, false, true, false, false, false, true}));
    TDCPrintOptions expected{poLineNumbers, poWrapLines};
    if (selection) expected.Include(poPrintSel);
    // The options are read back from the boxes, so a ticked selection box adds poPrintSel to the
    // two that were set.
    EXPECT_EQ(f->PrintOptions(), expected);
  }

  // The caption follows the selection box.
  d->PrintSelCheck->SetChecked(true);
  // The caption changes with the tick itself; the dialog has not been shown here.
  EXPECT_EQ(d->Caption(), "Print Selection");
  d->PrintSelCheck->SetChecked(false);
  EXPECT_EQ(d->Caption(), "Print");

  // Set-up asks for the printer.
  Integer asked = 0;
  // The comparison adds 1 for a printer set-up request and 0 for another kind. Returning false
  // answers as a cancelled dialog, so no real one opens.
  TCommonDialogHook old = SetCommonDialogHook([&](TCommonDialogRequest& R) {
    asked += R.Kind == cdkPrinterSetup;
    return false;
  });
  d->SetupButton->Click();
  SetCommonDialogHook(old);
  EXPECT_EQ(asked, 1);
}

TEST_F(MemoPrintTest, TheStatusWindow) {
  TDCMemo* m = memo();
  TCustomForm* seen = nullptr;
  m->OnCreateDialog = [&](TObject*, TCustomForm* F) { seen = F; };
  std::unique_ptr<TCustomForm> f(m->CreatePrintProgressDialog());
  // Only a view of the form: the unique_ptr keeps the ownership.
  auto* p = dynamic_cast<TMemoPrintProgress*>(f.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(seen, p);
  EXPECT_EQ(p->Owner(), Application);
  EXPECT_EQ(p->Caption(), "Printing Status");
  // The labels are checked as the window is created, before a print job could have changed them.
  EXPECT_EQ(p->lblPrinter->Caption(), "Searching printers ...");
  EXPECT_EQ(p->lblProgress->Caption(), "Printing pages:    calculation ...");
  EXPECT_EQ(p->btnCancel->Caption(), "Cancel");
  EXPECT_EQ(p->ClientWidth(), 356);
  EXPECT_EQ(p->ClientHeight(), 134);
  EXPECT_EQ(p->BorderStyle(), bsDialog);
  // A file name and a bar at 40 give the picture something to show; nothing is printed.
  p->lblFileName->SetCaption("report.sql");
  p->ProgressBar->SetPosition(40);
  p->Show();
  cctest::savePng(p, "memo-print-progress.png");
}

TEST_F(MemoPrintTest, PictureOfTheDialog) {
  TDCMemo* m = memo();
  std::unique_ptr<TMemoPrintForm> d(dialog(m));
  d->lblFileName->SetCaption("Query text");
  d->SetPrintOptions(TDCPrintOptions{poLineNumbers, poWrapLines, poShowProgress});
  d->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(d->LineNumbersCheck->Checked());
  cctest::savePng(d.get(), "memo-print-dialog.png");
}

}  // namespace memo_print
