// A list report as a data window's tests store it: one master data band over
// the window's report dataset "dsThisView", with a memo "[FIELD]" for each field
// named, side by side, and the field as the dictionary's variable of that name.
#pragma once

#include <memory>
#include <vector>

#include "report/FR_Class.h"

namespace apptest {

inline void WriteListReport(const String& Path, const std::vector<String>& Fields) {
  TComponent Owner(nullptr);
  TfrReport Report(&Owner);
  // Names are made unique within the report being built.
  TfrReport* Before = CurReport;
  CurReport = &Report;
  Report.Pages->Add();
  TfrPage* Page = (*Report.Pages)[0];
  auto* Band = new TfrBandView;
  Band->SetBandType(btMasterData);
  Band->CreateUniqueName();
  Band->SetBounds(0, 100, 700, 20);
  Band->FormatStr = "dsThisView";
  Page->Add(Band);
  Integer X = 20;
  // The dictionary's variables stand under a heading (a name with a leading blank).
  Report.Dictionary->Variables.SetVariable(" Fields", "");
  for (const String& Field : Fields) {
    Report.Dictionary->Variables.SetVariable(Field, "qRun.\"" + Field + "\"");
    auto* Memo = new TfrMemoView;
    Memo->CreateUniqueName();
    Memo->SetBounds(X, 101, 160, 18);
    Memo->Memo->SetText("[" + Field + "]");
    Page->Add(Memo);
    X += 170;
  }
  CurReport = Before;
  Report.SaveToFile(Path);
}

}  // namespace apptest
