// Report datasets: what a band walks, record by record. The base keeps the
// range and the record number; the user dataset is a walk the program
// steers in events, or a virtual one of a fixed number of records.
#pragma once

#include "platform/Classes.h"

VELTRANE_ENUM(TRangeBegin, rbFirst, rbCurrent);
VELTRANE_ENUM(TRangeEnd, reLast, reCurrent, reCount);
using TCheckEOFEvent = TMethodEvent<void(TObject* Sender, bool& Eof)>;

class TfrDataset : public TComponent {
  DECLARE_CLASS(TfrDataset, TComponent)
  explicit TfrDataset(TComponent* owner) : TComponent(owner) {}
  virtual void Init() {}
  virtual void Exit() {}
  virtual void First();
  virtual void Next();
  virtual void Prior();
  virtual bool Eof();
  // Whether no record of the range follows the current one: the walk steps
  // on to see and comes back (a walk past its end counts as at its last).
  virtual bool AtLast();

  TRangeBegin RangeBegin = rbFirst;
  TRangeEnd RangeEnd = reLast;
  Integer RangeEndCount = 0;
  TNotifyEvent OnFirst, OnNext, OnPrior;
  TCheckEOFEvent OnCheckEOF;
  // 0 at the first record of the range.
  Integer RecNo = 0;
};

class TfrUserDataset : public TfrDataset {
  DECLARE_CLASS(TfrUserDataset, TfrDataset)
  explicit TfrUserDataset(TComponent* owner) : TfrDataset(owner) {}
};

// The dataset a band's data-source text names: a text starting with a digit
// from 1 to 9 makes a virtual dataset of that many records (the caller owns
// it; EConvertError when the text is no integer); any other text names a
// report dataset below Owner ("Form.Name" too), nullptr when there is none,
// EInvalidCast when it is another kind of component. Init has run.
TfrDataset* frGetDataSet(TComponent* Owner, const String& Text, bool& IsVirtual);

void RegisterDSetClasses();
