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

void FreeSortedListItems(TCustomSortedList* List) {
  if (!List) return;
  while (List->Count() >= 1) {
    auto* item = static_cast<TObject*>(List->Items(0));
    List->Delete(0);
    FreeObject(item);
  }
}

void FreeSortedList(TCustomSortedList*& List) {
  if (!List) return;
  TCustomSortedList* list = List;
  List = nullptr;
  FreeSortedListItems(list);
  list->Free();
}

void FreeObjectListItems(TList* List) {
  if (!List) return;
  while (List->Count() >= 1) {
    auto* item = static_cast<TObject*>(List->Items(0));
    List->Delete(0);
    FreeObject(item);
  }
}

void FreeObjectList(TList*& List) {
  if (!List) return;
  TList* list = List;
  List = nullptr;
  FreeObjectListItems(list);
  list->Free();
}

void SaveComponentToTextFile(TPersistent* Instance, const String& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveComponentToTextStream(&stream, Instance);
}

void LoadComponentFromTextFile(TPersistent* Instance, const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadComponentFromTextStream(&stream, Instance);
}
