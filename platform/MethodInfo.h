// The shape of an event type as a handler declares it: the kind of routine,
// each parameter's modifier, name and type name, and a function's result type.
// Type information knows a method type only by its C++ signature; code that
// writes handlers in source text (the code designers) asks for this instead.
#pragma once

#include "platform/TypInfo.h"

#include <vector>

VELTRANE_ENUM(TMethodKind, mkProcedure, mkFunction, mkSafeProcedure, mkSafeFunction);
VELTRANE_ENUM(TParamFlag, pfVar, pfConst, pfArray, pfAddress, pfReference, pfOut);
using TParamFlags = TSet<TParamFlag>;

struct TParamData {
  TParamFlags Flags;
  String Name;
  String TypeName;
};

struct TMethodData {
  TMethodKind Kind = mkProcedure;
  std::vector<TParamData> Params;
  String ResultType;
};

// The description of a method type (tkMethod); nullptr when it has none.
// The platform's own events (TNotifyEvent, the mouse and key events,
// TCloseEvent) are described.
const TMethodData* GetMethodData(PTypeInfo Info);
// Describes the method type of Info by its declaration: "(Sender: TObject;
// var Key: Word)", "(A, B: Integer): Boolean" for a function, "" for none.
// Parameters may be "var", "const" or "out" and of "array of" a type. Raises
// EConvertError for a declaration it cannot read or a type that is no method type.
void DescribeMethodType(PTypeInfo Info, const String& Declaration);
template <class Event>
void DescribeEvent(const String& Declaration) {
  DescribeMethodType(typinfo_detail::Traits<Event>::Info(), Declaration);
}
