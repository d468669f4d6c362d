/*
 * Raises formatted errors, puts integers in order, empties lists of owned objects and moves
 * components to and from text files. The list functions share two templates, and a caller's
 * pointer is cleared before anything is freed. The file functions only open the file; the
 * conversion happens in the text-stream functions of the toolkit.
 */
#include "toolkit/dclib.h"

#include "toolkit/dcClasses.h"
#include "toolkit/dcsystem.h"

void Error(const String& Msg) { throw Exception(Msg); }

void ErrorFmt(const String& Fmt, std::initializer_list<TVarRec> Args) { throw Exception(Format(Fmt, Args)); }

void ErrorFmt(const String& Fmt, const std::vector<TVarRec>& Args) { throw Exception(Format(Fmt, Args)); }

void SwapInt(Integer& A, Integer& B) {
  Integer t = A;
  A = B;
  B = t;
}

void OrderPair(Integer& A, Integer& B) {
  if (A > B) SwapInt(A, B);
}

namespace {
// Takes item 0, deletes it through the list's own Delete, frees it; until empty.
template <class L>
void FreeItems(L* List) {
  if (!List) return;
  while (List->Count() >= 1) {
    auto* item = static_cast<TObject*>(List->Items(0));
    // The entry is deleted first, so the list does not still point at the item while its
    // destructor runs.
    List->Delete(0);
    FreeObject(item);
  }
}

template <class L>
void FreeListAndItems(L*& List) {
  if (!List) return;
  L* list = List;
  List = nullptr;
  FreeItems(list);
  list->Free();
}
}  // namespace

void FreeSortedListItems(TCustomSortedList* List) { FreeItems(List); }

void FreeSortedList(TCustomSortedList*& List) { FreeListAndItems(List); }

void FreeObjectListItems(TList* List) { FreeItems(List); }

void FreeObjectList(TList*& List) { FreeListAndItems(List); }

void SaveComponentToTextFile(TPersistent* Instance, const String& FileName) {
  SaveFileSafely(FileName, [Instance](TStream* stream) { SaveComponentToTextStream(stream, Instance); });
}

void LoadComponentFromTextFile(TPersistent* Instance, const String& FileName) {
  // Others may read the file meanwhile but not write to it.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadComponentFromTextStream(&stream, Instance);
}
