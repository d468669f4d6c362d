/*
 * Counts the records of a report walk and turns a band's data-source text into a dataset that is
 * ready to walk. First, Next and Prior change RecNo before firing their event, so handlers see the
 * new number.
 */
#include "report/FR_DSet.h"

#include <memory>

#include "platform/SysUtils.h"
#include "report/FR_Utils.h"

// The range and the events, published for both kinds of report dataset.
IMPLEMENT_CLASS(TfrDataset, p) {
  p.Prop("RangeBegin", &TfrDataset::RangeBegin).Default(rbFirst);
  p.Prop("RangeEnd", &TfrDataset::RangeEnd).Default(reLast);
  p.Prop("RangeEndCount", &TfrDataset::RangeEndCount).Default(0);
  p.Prop("OnFirst", &TfrDataset::OnFirst);
  p.Prop("OnNext", &TfrDataset::OnNext);
  p.Prop("OnPrior", &TfrDataset::OnPrior);
  p.Prop("OnCheckEOF", &TfrDataset::OnCheckEOF);
}

IMPLEMENT_CLASS(TfrUserDataset, p) {}

void TfrDataset::First() {
  RecNo = 0;
  OnFirst(this);
}

void TfrDataset::Next() {
  ++RecNo;
  OnNext(this);
}

void TfrDataset::Prior() {
  --RecNo;
  OnPrior(this);
}

bool TfrDataset::Eof() {
  // With RangeEndCount 3, RecNo 0, 1 and 2 are inside the range and 3 is past it. OnCheckEOF gets
  // this result and may overrule it either way.
  bool Result = RangeEnd == reCount && RecNo >= RangeEndCount;
  if (OnCheckEOF) OnCheckEOF(this, Result);
  return Result;
}

bool TfrDataset::AtLast() {
  if (Eof()) return true;
  Next();
  bool Result = Eof();
  Prior();
  return Result;
}

TfrDataset* frGetDataSet(TComponent* Owner, const String& Text, bool& IsVirtual) {
  IsVirtual = false;
  TfrDataset* Result = nullptr;
  // "12" makes twelve records, while "0" or "05" is looked up as a component name.
  if (!Text.empty() && Text[0] >= '1' && Text[0] <= '9') {
    Integer Count = StrToInt(Text);
    auto D = std::make_unique<TfrUserDataset>(nullptr);
    D->RangeEnd = reCount;
    D->RangeEndCount = Count;
    IsVirtual = true;
    Result = D.release();
  } else {
    TComponent* C = frFindComponent(Owner, Text);
    if (C) {
      Result = dynamic_cast<TfrDataset*>(C);
      if (!Result)
        throw EInvalidCast("Invalid class typecast: a " + C->ClassName() + " is not a " +
                           TfrDataset::StaticClass()->Name);
    }
  }
  if (Result) {
    try {
      Result->Init();
    } catch (...) {
      // A virtual dataset has no owner, so it would leak here; a found component still belongs to
      // its owner.
      if (IsVirtual) delete Result;
      throw;
    }
  }
  return Result;
}

void RegisterDSetClasses() { RegisterClasses({TfrUserDataset::StaticClass()}); }
