/*
 * Drives the designer window's file commands (new, open, save, save as, preview and report
 * options) and checks what becomes of the report, its file name, the modified flag and the undo
 * button. No real dialog is answered by hand: a test first installs hooks for message boxes, file
 * dialogs or modal forms, then clicks a button or calls a handler, and the hook replies while the
 * command runs. A hook keeps replying until another replaces it, so the order of hook changes and
 * clicks decides which answer a command meets. Files are written below a test directory owned by
 * the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/tests/TestFiles.h"
#include "report/FR_Prntr.h"
#include "reportdesigner/FR_Dopt.h"
#include "reportdesigner/FR_Newrp.h"
#include "reportdesigner/FR_Templ.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrDesgnFileTest : public FrDesgnTest {
protected:
  void SetUp() override {
    FrDesgnTest::SetUp();
    // Only the folder is made here. SalesName itself does not exist yet, so finding it later
    // proves that a command wrote it.
    std::filesystem::create_directories(Dir.Path() / "reports");
    SalesName = Dir.File("reports/sales.frf");
    frTemplateDir.clear();
  }
  void TearDown() override {
    SetCommonDialogHook(nullptr);
    // An empty hook removes the one set for that form class. Some test hooks capture locals by
    // reference, which are gone once the test body has returned.
    for (const char* C : {"TfrTemplForm", "TfrTemplNewForm", "TfrDocOptForm"}) SetModalFormHook(C, TModalFormHook());
    frTemplateDir.clear();
    FrDesgnTest::TearDown();
  }
  // The designer over a modified report named sales.frf with one memo and an undo entry.
  void OpenModifiedSales() {
    Report->FileName = SalesName;
    Memo = Add<TfrMemoView>(0, 10, 10, 96, 18);
    Open();
    // SelNum is a separate count that has to agree with the Selected flags. Memo alone is
    // selected, hence 1, even when a test added other objects before.
    for (TfrView* V : D->Page()->Objects) V->Selected = V == Memo;
    SelNum = 1;
    // BeforeChange is what creates the undo entry. SetModified only raises the flag, and the
    // assertion below checks that the entry is there.
    D->BeforeChange();
    D->SetModified(true);
    ASSERT_TRUE(D->UndoB->Enabled());
  }
  // Answers the save-changes question with Answer and records what was asked.
  void Answer(TModalResult Answer) {
    // The answer is captured by value because the hook outlives this call and serves later
    // questions too.
    SetMessageBoxHook([this, Answer](TMessageBoxRequest& R) {
      Asked = R.Text;
      AskedCaption = R.Caption;
      AskedButtons = R.Buttons;
      return Answer;
    });
  }
  // The file dialogs answer FileName with the filter Index; an empty name cancels.
  void FileDialogAnswers(const String& FileName, Integer Index = 1) {
    // Index counts from 1 in the order of the dialog's filter list, so the same number can mean
    // different types: 2 is the template filter when saving but the dictionary filter when
    // opening. Cancelled dialogs are counted as well, since the counter is raised before the empty
    // name is tested.
    SetCommonDialogHook([this, FileName, Index](TCommonDialogRequest& R) {
      ++DialogsShown;
      DialogFilter = R.Filter;
      if (FileName.empty()) return false;
      R.FileName = FileName;
      R.FilterIndex = Index;
      return true;
    });
  }
  TTestDir Dir;
  // These hold the last question or filter seen and are not reset between commands. A test that
  // expects no question has to clear Asked first.
  String SalesName, Asked, AskedCaption, DialogFilter;
  TMsgDlgButtons AskedButtons;
  Integer DialogsShown = 0;
  TfrMemoView* Memo = nullptr;
};

TEST_F(FrDesgnFileTest, BlankNewAsksAboutUnsavedChangesFirst) {
  OpenModifiedSales();
  Answer(mrCancel);
  D->FileBtn1->Click();
  EXPECT_EQ(Asked, "Save changes to sales.frf?");
  EXPECT_EQ(AskedCaption, "Confirm");
  EXPECT_EQ(AskedButtons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
  EXPECT_EQ(D->Page()->Objects.size(), 1u);
  EXPECT_TRUE(D->GetModified());
  EXPECT_EQ(D->FileName, SalesName);

  Answer(mrNo);
  D->FileBtn1->Click();
  ASSERT_EQ(Report->Pages->Count(), 1);
  EXPECT_EQ((*Report->Pages)[0]->Name, "Page1");
  EXPECT_EQ((*Report->Pages)[0]->pgSize, 9);
  EXPECT_TRUE((*Report->Pages)[0]->Objects.empty());
  EXPECT_EQ(D->Caption(), "Designer - Untitled");
  EXPECT_FALSE(D->GetModified());
  EXPECT_FALSE(D->UndoB->Enabled());
  EXPECT_FALSE(D->N46->Enabled());

  // Yes saves under the old name before the report goes.
  D->FileName = SalesName;
  // The new report's page is empty, so this one memo lets the saved file (1 object) be told from
  // the blank report that follows it (0 objects).
  Add<TfrMemoView>(0, 10, 10, 96, 18);
  D->SetModified(true);
  Answer(mrYes);
  D->FileBtn1->Click();
  ASSERT_TRUE(FileExists(SalesName));
  TfrReport Saved(ReportOwner.get());
  Saved.LoadFromFile(SalesName);
  EXPECT_EQ((*Saved.Pages)[0]->Objects.size(), 1u);
  // Points the global back at the fixture's report after a second report has been created and
  // loaded.
  CurReport = Report.get();
  EXPECT_TRUE((*Report->Pages)[0]->Objects.empty());
}

TEST_F(FrDesgnFileTest, ANewReportFromATemplateAsksFirstAndLoadsTheTemplate) {
  // The template's memo lies at y = 60 and the one OpenModifiedSales adds at y = 10, so the
  // position tells which of them is on the page at the end.
  Add<TfrMemoView>(0, 40, 60, 96, 18);
  frTemplateDir = Dir.Path().string();
  TStringList Desc;
  Desc.Add("One memo");
  Report->SaveTemplate(Dir.File("one.frt"), &Desc, nullptr);
  (*Report->Pages)[0]->Clear();
  OpenModifiedSales();
  Answer(mrCancel);
  // Still 0 after Cancel, this shows that the question comes before the chooser. After No it is 1.
  Integer Choosers = 0;
  SetModalFormHook<TfrTemplForm>([&](TCustomForm* F) {
    ++Choosers;
    auto* T = static_cast<TfrTemplForm*>(F);
    T->LB1->SetSelected(T->LB1->Items()->Item(0));
    return mrOk;
  });
  D->N23->Click();
  EXPECT_EQ(Asked, "Save changes to sales.frf?");
  EXPECT_EQ(Choosers, 0);
  EXPECT_EQ(D->Page()->Objects.size(), 1u);
  Answer(mrNo);
  D->N23->Click();
  EXPECT_EQ(Choosers, 1);
  ASSERT_EQ(Report->Pages->Count(), 1);
  EXPECT_EQ((*Report->Pages)[0]->Objects.size(), 1u);
  EXPECT_EQ((*Report->Pages)[0]->Objects[0]->y, 60);  // the template's memo, not the report's
  EXPECT_EQ(D->FileName, "Untitled");
  EXPECT_FALSE(D->UndoB->Enabled());
}

TEST_F(FrDesgnFileTest, TheChooserListsTemplateFilesWithTheirDescriptions) {
  frTemplateDir = Dir.Path().string();  // without a trailing "/"
  // Saved as b, then a, but expected in the list as a, then b.
  for (const char* N : {"b", "a"}) {
    TStringList Desc;
    Desc.Add(String("Template ") + N);
    Report->SaveTemplate(Dir.File(String(N) + ".frt"), &Desc, nullptr);
  }
  // A folder whose name ends like a template file must not be listed.
  std::filesystem::create_directory(Dir.Path() / "c.frt");
  std::unique_ptr<TfrTemplForm> F(new TfrTemplForm(nullptr));
  // The hook runs inside ShowModal, so the list is read and an item selected as a user would find
  // the form. Button1 becomes enabled only once an item is selected.
  SetModalFormHook<TfrTemplForm>([&](TCustomForm*) {
    std::vector<String> Names;
    for (Integer I = 0; I < F->LB1->Items()->Count(); ++I) Names.push_back(F->LB1->Items()->Item(I)->Caption());
    EXPECT_EQ(Names, (std::vector<String>{"a", "b"}));
    EXPECT_FALSE(F->Button1->Enabled());
    F->LB1->SetSelected(F->LB1->Items()->Item(1));
    EXPECT_TRUE(F->Button1->Enabled());
    EXPECT_EQ(F->Memo1->Lines()->Text(), "Template b\r\n");
    cctest::savePng(F.get(), "template-chooser.png");
    return mrCancel;
  });
  EXPECT_EQ(F->ShowModal(), mrCancel);
  EXPECT_EQ(F->TemplName, "");
  SetModalFormHook<TfrTemplForm>([&](TCustomForm*) {
    F->LB1->SetSelected(F->LB1->Items()->Item(0));
    return mrOk;
  });
  EXPECT_EQ(F->ShowModal(), mrOk);
  // The full path is expected, with the separator supplied although frTemplateDir ends without
  // one.
  EXPECT_EQ(F->TemplName, Dir.File("a.frt"));
}

TEST_F(FrDesgnFileTest, SaveOnAnUntitledReportRunsSaveAsAndCancellingKeepsTheWindowOpen) {
  OpenModifiedSales();
  D->SetFileName("Untitled");
  // This cancelling answer stays in force for the close query below, where Yes leads to Save As
  // again and the cancelled dialog keeps the window open.
  FileDialogAnswers("");
  D->FileBtn3->Click();
  EXPECT_EQ(DialogsShown, 1);
  EXPECT_EQ(DialogFilter, "Corvane form (*.frf)|*.frf|Corvane template (*.frt)|*.frt|Corvane dictionary (*.frd)|*.frd");
  EXPECT_TRUE(D->GetModified());
  Answer(mrYes);
  // Starts as true so that the false can only come from the handler. The second call starts from
  // that false and must set it back to true.
  bool CanClose = true;
  D->FormCloseQuery(D, CanClose);
  EXPECT_FALSE(CanClose);
  EXPECT_EQ(Asked, "Save changes to Untitled?");
  // Answered with a name, the report is saved there and the window may close.
  FileDialogAnswers(Dir.File("reports/new"));
  D->FormCloseQuery(D, CanClose);
  EXPECT_TRUE(CanClose);
  // The dialog returned "new" without an extension, and the first filter supplied ".frf".
  EXPECT_TRUE(FileExists(Dir.File("reports/new.frf")));
  EXPECT_EQ(D->FileName, Dir.File("reports/new.frf"));
  EXPECT_FALSE(D->GetModified());
  // Unmodified, closing asks nothing.
  Asked.clear();
  D->FormCloseQuery(D, CanClose);
  EXPECT_TRUE(CanClose);
  EXPECT_EQ(Asked, "");
}

// A save that fails (the report's folder is a file) leaves the done flag clear: the close or the new
// report that asked for it does not go on, and the work stays as it was.
TEST_F(FrDesgnFileTest, ASaveThatFailsLeavesTheDoneFlagClearAndTheWorkAsItWas) {
  WriteTextFile(Dir.File("afile"), "a file, not a folder");
  // Changed before OpenModifiedSales, which copies the name into the report.
  SalesName = Dir.File("afile/sales.frf");
  OpenModifiedSales();
  Answer(mrYes);
  struct Case {
    const char* What;
    std::function<void()> Do;
  } Cases[] = {
      {"close", [&] {
         bool CanClose = true;
         D->FormCloseQuery(D, CanClose);
       }},
      {"new", [&] { D->FileBtn1Click(nullptr); }},
      {"save", [&] { D->FileBtn3Click(nullptr); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // Set before every case, so a false afterwards must have been written by the failing command
    // and is not left over from the previous case.
    frSaveDone = true;
    EXPECT_THROW(C.Do(), EFCreateError);
    EXPECT_FALSE(frSaveDone);
    EXPECT_TRUE(D->GetModified());
    EXPECT_EQ(D->FileName, SalesName);
    ASSERT_EQ(D->Page()->Objects.size(), 1u);
    EXPECT_EQ(D->Page()->Objects[0], Memo);
  }
}

TEST_F(FrDesgnFileTest, SaveAsWritesDictionariesAndTemplatesWithoutTakingTheirNames) {
  Report->Dictionary->Variables.SetVariable(" Totals", "");
  Report->Dictionary->Variables.SetVariable("Net", "[Y]");
  OpenModifiedSales();
  // The chosen filter decides the extension: "words.txt" with filter 3 becomes "words.frd".
  FileDialogAnswers(Dir.File("reports/words.txt"), 3);
  D->N17->Click();
  ASSERT_TRUE(FileExists(Dir.File("reports/words.frd")));
  TfrDataDictionary Read;
  Read.LoadFromFile(Dir.File("reports/words.frd"));
  EXPECT_EQ(VarToStr(Read.Variables.GetVariable("Net")), "[Y]");
  EXPECT_TRUE(D->GetModified());
  EXPECT_EQ(D->FileName, SalesName);

  // A template goes into the template folder, or else into the current one.
  SetModalFormHook<TfrTemplNewForm>([](TCustomForm* F) {
    static_cast<TfrTemplNewForm*>(F)->Memo1->Lines()->Add("Sales");
    return mrOk;
  });
  std::filesystem::create_directory(Dir.Path() / "templates");
  frTemplateDir = Dir.File("templates");
  // Only the base name survives. The folder "x" does not exist, and with filter 2 the file becomes
  // "mytempl.frt" in the template folder.
  FileDialogAnswers(Dir.File("x/mytempl.frf"), 2);
  D->N17->Click();
  EXPECT_TRUE(FileExists(Dir.File("templates/mytempl.frt")));
  EXPECT_EQ(D->FileName, SalesName);
  // Unlike a dictionary, a saved template clears the modified flag, though the report keeps its
  // own name in both cases.
  EXPECT_FALSE(D->GetModified());
  TStringList Desc;
  Report->LoadTemplate(Dir.File("templates/mytempl.frt"), &Desc, nullptr, false);
  EXPECT_EQ(Desc.Text(), "Sales\r\n");
  frTemplateDir.clear();
  // The current directory belongs to the whole process, so it is put back straight after the
  // click.
  const auto Cwd = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Path());
  D->N17->Click();
  std::filesystem::current_path(Cwd);
  EXPECT_TRUE(FileExists(Dir.File("mytempl.frt")));
}

// Save and Save As on a disk that fills up: the report file keeps its bytes and the report stays
// modified, so that closing still asks.
TEST_F(FrDesgnFileTest, ASaveThatCannotWriteTheWholeFileKeepsTheOldOneAndTheChanges) {
  // 40 memos of 80 characters make 3200 characters of text, well past the 1000 that the disk below
  // accepts, so the write must fail partway.
  for (Integer I = 0; I < 40; ++I) Add<TfrMemoView>(0, 10, 30 + I * 20, 300, 18)->Memo->Add(String(80, 'm'));
  OpenModifiedSales();
  // Save As is given the report's own path, so both commands try to replace the same file.
  FileDialogAnswers(SalesName);
  for (const char* Command : {"Save", "Save As"}) {
    SCOPED_TRACE(Command);
    WriteTextFile(SalesName, "the old report");
    String Error;
    try {
      // The limit lasts as long as this object. It ends with the try block, before the checks and
      // before the final save that must succeed.
      TFullDisk Full(1000);
      if (String(Command) == "Save") D->FileBtn3Click(nullptr);
      else D->N20Click(nullptr);
    } catch (const EWriteError& E) {
      Error = E.Message();
    }
    EXPECT_EQ(Error, "Cannot write file \"" + SalesName + "\". File too large");
    EXPECT_EQ(ReadTextFile(SalesName), "the old report");
    EXPECT_TRUE(D->GetModified());
    EXPECT_TRUE(LeftTemporaryFiles(Dir.Path() / "reports").empty());
  }
  D->FileBtn3Click(nullptr);
  EXPECT_FALSE(D->GetModified());
  // More than 1000 bytes in the complete file confirms that the limit was really in the way.
  EXPECT_GT(ReadTextFile(SalesName).size(), 1000u);
}

TEST_F(FrDesgnFileTest, HandlersOfTheDesignerComponentTakeOverOpeningAndSaving) {
  OpenModifiedSales();
  TfrDesigner Comp(nullptr);
  std::vector<std::pair<String, bool>> Calls;
  Comp.OnSaveReport = [&](TfrReport*, String& Name, bool SaveAs, bool& Saved) {
    Calls.emplace_back(Name, SaveAs);
    // The handler renames the report in both calls, but only Save As takes the new name. Plain
    // Save ignores it, which is why the second recorded call still receives SalesName.
    Name = "db:sales";
    Saved = true;
  };
  D->FileBtn3->Click();
  EXPECT_EQ(D->FileName, SalesName);
  EXPECT_FALSE(D->GetModified());
  D->SetModified(true);
  D->N17->Click();
  EXPECT_EQ(D->FileName, "db:sales");
  EXPECT_FALSE(D->GetModified());
  EXPECT_EQ(Calls, (std::vector<std::pair<String, bool>>{{SalesName, false}, {SalesName, true}}));
  bool Opened = false;
  Comp.OnLoadReport = [&](TfrReport*, String& Name, bool& Open) {
    Opened = true;
    Name = "db:other";
    Open = true;
  };
  // The report is unmodified by now and no file dialog is hooked: the handler alone supplies the
  // name, which need not be a file.
  D->FileBtn2->Click();
  EXPECT_TRUE(Opened);
  EXPECT_EQ(D->FileName, "db:other");
}

TEST_F(FrDesgnFileTest, OpeningADictionaryReplacesOnlyTheDictionary) {
  {
    TfrDataDictionary Words;
    Words.Variables.SetVariable(" Totals", "");
    Words.SaveToFile(Dir.File("words.frd"));
  }
  Add<TfrMemoView>(0, 10, 10, 96, 18);
  // Saved while the page holds one memo. OpenModifiedSales then adds a second, so the single
  // object found at the end shows that the file's contents replaced the page.
  Report->SaveToFile(Dir.File("other.frf"));
  OpenModifiedSales();
  Answer(mrNo);
  FileDialogAnswers(Dir.File("words.frd"), 2);
  D->FileBtn2->Click();
  EXPECT_EQ(DialogFilter, "Corvane form (*.frf)|*.frf|Corvane dictionary (*.frd)|*.frd");
  EXPECT_EQ(Report->Dictionary->Variables.IndexOf(" Totals"), 0);
  EXPECT_EQ(D->FileName, SalesName);
  // Even after No, loading a dictionary leaves the report's changes pending, with the modified
  // flag and the undo entry kept.
  EXPECT_TRUE(D->GetModified());
  EXPECT_TRUE(D->UndoB->Enabled());
  EXPECT_EQ(Asked, "Save changes to sales.frf?");
  // A report file replaces the report.
  FileDialogAnswers(Dir.File("other.frf"), 1);
  D->FileBtn2->Click();
  EXPECT_EQ(D->FileName, Dir.File("other.frf"));
  EXPECT_FALSE(D->GetModified());
  EXPECT_FALSE(D->UndoB->Enabled());
  EXPECT_EQ(D->Page()->Objects.size(), 1u);
}

// After the preview the designer draws its objects as designed again (a
// memo with its design frame), not as printed.
TEST_F(FrDesgnFileTest, ThePreviewLeavesTheDesignerDrawingAsDesigned) {
  Add<TfrMemoView>(0, 10, 10, 96, 18)->Memo->SetText("text");
  Open();
  Report->ShowProgress = false;
  // Neither of the modes compared below, so a preview that never opened would fail the check.
  Integer ModeInPreview = -1;
  SetModalFormHook("TfrPreviewForm", [&](TCustomForm*) {
    ModeInPreview = DocMode;
    return mrCancel;
  });
  D->FileBtn4Click(nullptr);
  // Removed here because TearDown does not list this form, and the hook refers to a local
  // variable.
  SetModalFormHook("TfrPreviewForm", TModalFormHook());
  EXPECT_EQ(ModeInPreview, dmPrinting);
  EXPECT_EQ(DocMode, dmDesigning);
}

TEST_F(FrDesgnFileTest, ReportOptionsStoreTheirFlagsAsWords) {
  Open();
  SetModalFormHook<TfrDocOptForm>([](TCustomForm* F) {
    auto* O = static_cast<TfrDocOptForm*>(F);
    EXPECT_TRUE(O->CB1->Checked());
    EXPECT_EQ(O->LB1->ItemIndex(), Prn->PrinterIndex());
    O->CB1->SetChecked(false);
    O->CB2->SetChecked(true);
    cctest::savePng(O, "report-options.png");
    return mrOk;
  });
  D->N8->Click();
  // A set flag is a 16-bit word with all bits on, not 1. Code comparing it with 1 would miss it.
  EXPECT_EQ(Report->DoublePass, 0xFFFF);
  EXPECT_EQ(Report->PrintToDefault, 0xFFFF);
  EXPECT_TRUE(D->GetModified());
  SetModalFormHook<TfrDocOptForm>([](TCustomForm*) { return mrCancel; });
  // Lowered first, so the check after the cancelled dialog can tell that Cancel did not raise it
  // again.
  D->SetModified(false);
  D->N8->Click();
  EXPECT_EQ(Report->DoublePass, 0xFFFF);
  EXPECT_FALSE(D->GetModified());
}

}  // namespace
