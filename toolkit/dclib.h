// Small helpers of the toolkit: raising errors, integers, freeing lists and
// streaming components to text.
#pragma once

#include "platform/Classes.h"
#include "platform/Math.h"
#include "platform/SysUtils.h"

#include <initializer_list>
#include <vector>

class TCustomSortedList;

// Raise the class library's general Exception.
[[noreturn]] void Error(const String& Msg);
[[noreturn]] void ErrorFmt(const String& Fmt, std::initializer_list<TVarRec> Args);
[[noreturn]] void ErrorFmt(const String& Fmt, const std::vector<TVarRec>& Args);

// Frees the object (nullptr allowed) and clears the variable.
template <class T>
void FreeAndNil(T*& Obj) {
  T* o = Obj;
  Obj = nullptr;
  if (o) o->Free();
}

void SwapInt(Integer& A, Integer& B);
// Exchanges when A > B.
void OrderPair(Integer& A, Integer& B);

// Frees every item of a sorted list, first to last, through its virtual Delete.
void FreeSortedListItems(TCustomSortedList* List);
// The items, then the list; clears the variable.
void FreeSortedList(TCustomSortedList*& List);
// The same for a plain list of objects.
void FreeObjectListItems(TList* List);
void FreeObjectList(TList*& List);

// Components (or persistents wrapped in a holder) to and from the text form
// of component streams.
void SaveComponentToTextFile(TPersistent* Instance, const String& FileName);
void LoadComponentFromTextFile(TPersistent* Instance, const String& FileName);
