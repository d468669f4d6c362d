// Report datasets: what a band walks, record by record.
#pragma once

#include "platform/Classes.h"

// The base of report datasets: a walk over records with an end.
class TfrDataset : public TComponent {
  DECLARE_CLASS(TfrDataset, TComponent)
  explicit TfrDataset(TComponent* owner) : TComponent(owner) {}
  virtual void Init() {}
  virtual void Exit() {}
  virtual void First() {}
  virtual void Next() {}
  virtual void Prior() {}
  virtual bool Eof() { return true; }
};
