// An object that counts its own destruction, for the helpers that free what lists hold.
#pragma once

#include "platform/TypInfo.h"

struct TCountedObject : TObject {
  explicit TCountedObject(int* freed) : Freed(freed) {}
  ~TCountedObject() override { ++*Freed; }
  int* Freed;
};
