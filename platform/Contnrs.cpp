/*
 * Implements object lists, component lists, stacks and queues on top of TList. The lists do their
 * work in Notify, which TList calls as items come and go: an owning list frees a deleted object
 * there, while an extracted one is just dropped. A component list also signs its watcher up with
 * the components it holds, so that one destroyed elsewhere is extracted. Stacks and queues share
 * Pop and Peek at the end of FList and differ in where PushItem puts an item.
 */
#include "platform/Contnrs.h"

IMPLEMENT_CLASS(TObjectList, p) {}

TObjectList::~TObjectList() {
  // TList's destructor would clear without this class's Notify.
  Clear();
}

// A negative startAt searches from the first item, and null entries are skipped. The result is -1
// when nothing matches.
Integer TObjectList::FindInstanceOf(TClass cls, bool exact, Integer startAt) const {
  for (Integer i = startAt < 0 ? 0 : startAt; i < Count(); ++i) {
    TObject* o = Items(i);
    if (o && (exact ? o->ClassType() == cls : o->InheritsFrom(cls))) return i;
  }
  return -1;
}

void TObjectList::Notify(Pointer ptr, TListNotification action) {
  if (FOwnsObjects && action == lnDeleted) static_cast<TObject*>(ptr)->Free();
  TList::Notify(ptr, action);
}

// Hears of the listed components' destruction.
class TComponentList::TWatcher : public TComponent {
public:
  TWatcher(TComponentList* list) : TComponent(nullptr), FList(list) {}
  TComponentList* FList;

protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == opRemove && FList) {
      // The component is going: drop it without freeing it again.
      while (FList->IndexOf(component) >= 0) FList->TList::Extract(component);
    }
    TComponent::Notification(component, operation);
  }
};

IMPLEMENT_CLASS(TComponentList, p) {}

TComponentList::TComponentList(bool ownsObjects) : TObjectList(ownsObjects), FWatcher(new TWatcher(this)) {}

TComponentList::~TComponentList() {
  // Clear runs Notify for the items, and Notify still needs FWatcher, so the watcher goes last.
  Clear();
  FWatcher->FList = nullptr;
  delete FWatcher;
}

void TComponentList::Notify(Pointer ptr, TListNotification action) {
  auto* c = static_cast<TComponent*>(ptr);
  if (action == lnAdded) c->FreeNotification(FWatcher);
  else if (IndexOf(c) < 0) c->RemoveFreeNotification(FWatcher);
  TObjectList::Notify(ptr, action);
}

IMPLEMENT_CLASS(TOrderedList, p) {}

Pointer TOrderedList::Push(Pointer item) {
  PushItem(item);
  return item;
}

Pointer TOrderedList::Pop() {
  Pointer p = FList.Last();
  FList.Delete(FList.Count() - 1);
  return p;
}

Pointer TOrderedList::Peek() const { return FList.Last(); }

IMPLEMENT_CLASS(TStack, p) {}
IMPLEMENT_CLASS(TQueue, p) {}
IMPLEMENT_CLASS(TObjectStack, p) {}
IMPLEMENT_CLASS(TObjectQueue, p) {}
