// The designer's file commands: new, open, save, save as, the question about
// unsaved changes, the preview and the two report-wide dialogs.
#include <memory>

#include "platform/Dialogs.h"
#include "report/FR_Prntr.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_Dict.h"
#include "reportdesigner/FR_Dopt.h"
#include "reportdesigner/FR_Newrp.h"
#include "reportdesigner/FR_Templ.h"

namespace {
enum : Integer {
  frConfirmText = 55006,
  frUntitledText = 55209,
  frFormFilterText = 55213,
  frTemplateFilterText = 55214,
  frDictionaryFilterText = 55215,
  frSaveChangesText = 55306,
  frToText = 55336
};

String Untitled() { return frLoadStr(frUntitledText); }
String FormFilter() { return frLoadStr(frFormFilterText) + " (*.frf)|*.frf"; }
String TemplateFilter() { return frLoadStr(frTemplateFilterText) + " (*.frt)|*.frt"; }
String DictionaryFilter() { return frLoadStr(frDictionaryFilterText) + " (*.frd)|*.frd"; }
}  // namespace

// Outcome of the latest save, shared by the commands here. FileBtn3Click and N20Click clear it
// before they store anything, and CheckSaved and FormCloseQuery read it straight after the call,
// since a click handler returns nothing.
bool frSaveDone = false;

Integer TfrDesignerForm::AskSaveChanges() {
  const String Text =
      frLoadStr(frSaveChangesText) + " " + frLoadStr(frToText) + " " + ExtractFileName(FileName) + "?";
  return Application->MessageBox(Text, frLoadStr(frConfirmText), MB_YESNOCANCEL | MB_ICONQUESTION);
}

// True means the caller may throw the current report away: nothing was modified, the user declined
// to save, or the save left frSaveDone set. If the answer is Yes for an untitled report and the
// file dialog is then cancelled, N20Click leaves the flag false and the caller stops.
bool TfrDesignerForm::CheckSaved() {
  if (!GetModified()) return true;
  switch (AskSaveChanges()) {
    case IDCANCEL: return false;
    case IDYES:
      FileBtn3Click(nullptr);
      return frSaveDone;
    default: return true;
  }
}

// Common last step once CurReport holds its new content. Undo and redo steps belong to the old
// pages and must go with them. The modified flag is left to the caller.
void TfrDesignerForm::ReportReplaced(const String& Name) {
  ClearUndoBuffer();
  ClearRedoBuffer();
  SetFileName(Name);
  SetCurPage(0);
}

void TfrDesignerForm::FileBtn1Click(TObject*) {
  if (!CurReport || !CheckSaved()) return;
  ClearUndoBuffer();
  ClearRedoBuffer();
  CurReport->Clear();
  // The page is added before ReportReplaced, which selects page 0.
  CurReport->Pages->Add();
  ReportReplaced(Untitled());
  SetModified(false);
}

void TfrDesignerForm::N23Click(TObject*) {
  // Loading a template replaces the report: unsaved work is asked about first.
  if (!CurReport || !CheckSaved()) return;
  std::unique_ptr<TfrTemplForm> F(new TfrTemplForm(nullptr));
  if (F->ShowModal() != mrOk || F->TemplName.empty()) return;
  ClearUndoBuffer();
  ClearRedoBuffer();
  CurReport->LoadTemplate(F->TemplName, nullptr, nullptr, true);
  ReportReplaced(Untitled());
}

void TfrDesignerForm::FileBtn2Click(TObject*) {
  if (!CurReport || !CheckSaved()) return;
  // Starts true, so an OnLoadReport handler that leaves it alone counts as having loaded a report.
  bool Opened = true;
  String ReportName;
  if (frDesignerComp && frDesignerComp->OnLoadReport) {
    frDesignerComp->OnLoadReport(CurReport, ReportName, Opened);
  } else {
    OpenDialog1->SetFilter(FormFilter() + "|" + DictionaryFilter());
    OpenDialog1->SetFilterIndex(1);
    Opened = OpenDialog1->Execute();
    ReportName = OpenDialog1->FileName();
    if (Opened) {
      if (OpenDialog1->FilterIndex() == 2) {
        CurReport->Dictionary->LoadFromFile(ReportName);
        // A dictionary goes into the current report instead of replacing it, so false skips the
        // rename, the undo reset and the cleared modified flag below.
        Opened = false;
      } else {
        CurReport->LoadFromFile(ReportName);
      }
    }
  }
  if (!Opened) return;
  ReportReplaced(ReportName);
  SetModified(false);
}

void TfrDesignerForm::FileBtn3Click(TObject*) {
  if (!CurReport) return;
  // A report that still carries the untitled text has no file to go to, so the file dialog takes
  // over and N20Click handles frSaveDone itself.
  if (FileName == Untitled()) {
    N20Click(nullptr);
    return;
  }
  // Done only once the report is stored: a save that fails leaves the flag clear, so that a close
  // or a new report that asked for it stops, and the work stays.
  frSaveDone = false;
  if (frDesignerComp && frDesignerComp->OnSaveReport) {
    bool Saved = true;
    String ReportName = FileName;
    frDesignerComp->OnSaveReport(CurReport, ReportName, false, Saved);
    frSaveDone = true;
    if (Saved) SetModified(false);
    return;
  }
  CurReport->SaveToFile(FileName);
  frSaveDone = true;
  SetModified(false);
}

void TfrDesignerForm::N20Click(TObject*) {
  if (!CurReport) return;
  frSaveDone = false;
  if (frDesignerComp && frDesignerComp->OnSaveReport) {
    bool Saved = true;
    String ReportName = FileName;
    frDesignerComp->OnSaveReport(CurReport, ReportName, true, Saved);
    if (Saved) {
      SetFileName(ReportName);
      frSaveDone = true;
    }
  } else {
    SaveDialog1->SetFilter(FormFilter() + "|" + TemplateFilter() + "|" + DictionaryFilter());
    SaveDialog1->SetFileName(FileName);
    SaveDialog1->SetFilterIndex(1);
    if (!SaveDialog1->Execute()) return;
    const String Chosen = SaveDialog1->FileName();
    // Filter indexes count from 1 in the order given to SetFilter, so reordering the filters means
    // reordering these cases. The extension is forced: sales.txt chosen under filter 1 is stored
    // as sales.frf.
    switch (SaveDialog1->FilterIndex()) {
      case 2: {
        String Name = ChangeFileExt(ExtractFileName(Chosen), ".frt");
        if (!frTemplateDir.empty())
          Name = frTemplateDir + (frTemplateDir.back() == '/' || frTemplateDir.back() == '\\' ? "" : "/") + Name;
        std::unique_ptr<TfrTemplNewForm> T(new TfrTemplNewForm(nullptr));
        if (T->ShowModal() == mrOk) {
          CurReport->SaveTemplate(Name, T->Memo1->Lines(), T->Image1->Picture()->Bitmap());
          frSaveDone = true;
        }
        break;
      }
      // Only the dictionary is written, so frSaveDone stays false: the report remains modified,
      // and a close that asked for the save is held back.
      case 3: CurReport->Dictionary->SaveToFile(ChangeFileExt(Chosen, ".frd")); break;
      default: {
        String Name = ChangeFileExt(Chosen, ".frf");
        CurReport->SaveToFile(Name);
        SetFileName(Name);
        frSaveDone = true;
        break;
      }
    }
  }
  if (frSaveDone) SetModified(false);
}

void TfrDesignerForm::FormCloseQuery(TObject*, bool& CanClose) {
  CanClose = true;
  // The window closes without a question when there is no report, nothing is modified, FullMode is
  // false, or a designer component has CloseQuery switched off.
  if (!CurReport || !GetModified() || !FullMode() || (frDesignerComp && !frDesignerComp->CloseQuery)) return;
  switch (AskSaveChanges()) {
    case IDCANCEL: CanClose = false; break;
    case IDYES:
      FileBtn3Click(nullptr);
      CanClose = frSaveDone;
      break;
    default: break;
  }
}

void TfrDesignerForm::FileBtn4Click(TObject*) {
  if (!CurReport || dynamic_cast<TfrCompositeReport*>(CurReport)) return;
  TfrReport* R = CurReport;
  const bool Modal = R->ModalPreview;
  Application->ProcessMessages();
  // ShowReport has to wait until the preview is closed, because the lines after it put the
  // designer back into editing. The report's own setting returns on the normal path and on an
  // exception.
  R->ModalPreview = true;
  try {
    R->ShowReport();
  } catch (...) {
    R->ModalPreview = Modal;
    throw;
  }
  R->ModalPreview = Modal;
  if (CanFocus()) SetFocus();
  DocMode = dmDesigning;
  frFirstPassDraw = false;
  SetCurPage(0);
  BindEditors(true);
}

void TfrDesignerForm::N42Click(TObject*) {
  if (!CurReport) return;
  if (!frShowDictionary(CurReport)) return;
  // The fields window lists what the dictionary now offers.
  if (FieldsWindow) ShowFieldsWindow(true);
  SetModified(true);
}

void TfrDesignerForm::N8Click(TObject*) {
  if (!CurReport) return;
  std::unique_ptr<TfrDocOptForm> F(new TfrDocOptForm(nullptr));
  F->CB1->SetChecked(CurReport->PrintToDefault == 0);
  F->CB2->SetChecked(CurReport->DoublePass != 0);
  if (F->ShowModal() == mrOk) {
    // CB1 is inverted: checked stores 0 and unchecked 0xFFFF, matching the == 0 test that filled
    // it. CB2 is direct.
    CurReport->PrintToDefault = F->CB1->Checked() ? 0 : 0xFFFF;
    CurReport->DoublePass = F->CB2->Checked() ? 0xFFFF : 0;
    CurReport->ChangePrinter(Prn->PrinterIndex(), F->LB1->ItemIndex());
    SetModified(true);
  }
  SetCurPage(FCurPage);
}
