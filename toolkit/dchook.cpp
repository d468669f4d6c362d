/*
 * Keeps a table, sorted by object address, of handlers to run when an object goes away. Two routes
 * lead into NotifyFreeNotifiers: a hidden component that receives class library notifications, and
 * a hook called for freed objects. Whichever comes first takes the entry out of the table, so the
 * later one finds nothing and the handlers run once. While they run, the entry sits in a separate
 * in-flight list, where unregistering can still reach it. Finalizing shuts the table for good.
 */
#include "toolkit/dchook.h"

#include <exception>
#include <vector>

#include "platform/Threads.h"

IMPLEMENT_CLASS(TFreeNotifier, p) {}
IMPLEMENT_CLASS(TFreeNotifierInfo, p) {}
IMPLEMENT_CLASS(TFreeNotifiersList, p) {}

namespace {

// Lives for the whole process: objects may be freed (and registrations
// dropped) from other static destructors at exit.
bool Finalized = false;
TFreeNotifiersList*& RegistryVar() {
  // A plain pointer with a constant initializer needs no construction or destruction, so it can be
  // read during static startup and exit.
  static TFreeNotifiersList* registry = nullptr;
  return registry;
}

TFreeNotifiersList* Registry(bool Create) {
  TFreeNotifiersList*& registry = RegistryVar();
  if (!registry && Create && !Finalized) {
    registry = new TFreeNotifiersList();
    registry->SetDuplicates(dupIgnore);
  }
  return registry;
}

// Entries whose handlers are running: already out of the registry, but a
// handler may still unregister another handler of the same object.
std::vector<TFreeNotifierInfo*>& InFlight() {
  static std::vector<TFreeNotifierInfo*> list;
  return list;
}

// Watches components through the class library's free notifications.
class TFreeNotifyBridge : public TComponent {
public:
  TFreeNotifyBridge() : TComponent(nullptr) {}

protected:
  // The address goes on as a TObject pointer because registration used that same conversion for
  // the key.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    // Runs in the component's BeforeDestruction: Free passes an error on to
    // its caller, delete drops it.
    NotifyFreeNotifiers(static_cast<TObject*>(AComponent));
  }
};

TFreeNotifyBridge* Bridge() {
  static TFreeNotifyBridge* bridge = new TFreeNotifyBridge();
  return bridge;
}

// Every object released on the user-interface thread is looked up; the
// registry belongs to that thread.
void ObjectFreed(TObject* Obj) {
  // Evaluated once per thread, at the first release there; the hook ignores releases on other
  // threads.
  static thread_local const bool mainThread = IsMainThread();
  if (mainThread && RegistryVar()) NotifyFreeNotifiers(static_cast<Pointer>(Obj));
}
// The initializer exists for its side effect: the hook is installed during static initialization,
// and the comma expression yields true.
[[maybe_unused]] const bool HookInstalled = (SetObjectFreedHook(ObjectFreed), true);

void FreeNotifierAt(TFreeNotifierInfo* Info, Integer Index) {
  auto* n = static_cast<TFreeNotifier*>(Info->Notifiers.Items(Index));
  Info->Notifiers.Delete(Index);
  delete n;
}

}  // namespace

TFreeNotifierInfo::~TFreeNotifierInfo() {
  Destroying = true;
  for (Integer i = Notifiers.Count() - 1; i >= 0; i--) delete static_cast<TFreeNotifier*>(Notifiers.Items(i));
  Notifiers.Clear();
}

// Must order entries exactly as Compare does, or a lookup by bare address would miss entries that
// were inserted by Compare.
Integer TFreeNotifiersList::CompareKey(Pointer Item, Pointer Key) {
  return ComparePointers(static_cast<TFreeNotifierInfo*>(Item)->Instance, Key);
}

Integer TFreeNotifiersList::Compare(Pointer Item1, Pointer Item2) {
  return ComparePointers(static_cast<TFreeNotifierInfo*>(Item1)->Instance,
                         static_cast<TFreeNotifierInfo*>(Item2)->Instance);
}

// The registry keeps ownership of the result. An entry whose handlers are running is not found
// here.
TFreeNotifierInfo* FindFreeNotifierInfo(Pointer Instance) {
  TFreeNotifiersList* reg = Registry(false);
  if (!reg || reg->Count() == 0) return nullptr;
  Integer index;
  return reg->FindKey(Instance, index) ? static_cast<TFreeNotifierInfo*>(reg->Items(index)) : nullptr;
}

void RegisterFreeNotification(Pointer Instance, const TFreeNotifyProc& Handler) {
  if (!Instance || Finalized) return;
  TFreeNotifierInfo* info = FindFreeNotifierInfo(Instance);
  if (!info) {
    info = new TFreeNotifierInfo();
    // Set before Add, since the sorted position depends on it.
    info->Instance = Instance;
    Registry(true)->Add(info);
  }
  auto* n = new TFreeNotifier();
  n->Handler = Handler;
  info->Notifiers.Add(n);
}

void RegisterFreeNotification(TObject* Instance, const TFreeNotifyProc& Handler) {
  if (!Instance || Finalized) return;
  RegisterFreeNotification(static_cast<Pointer>(Instance), Handler);
  if (auto* c = dynamic_cast<TComponent*>(Instance)) {
    // The lookup succeeds because the call above has just ensured an entry.
    FindFreeNotifierInfo(Instance)->Component = c;
    Bridge()->FreeNotification(c);
  }
}

void UnregisterFreeNotification(Pointer Instance, const TFreeNotifyProc& Handler) {
  if (!Instance) return;
  if (TFreeNotifierInfo* info = FindFreeNotifierInfo(Instance)) {
    if (info->Destroying) return;
    // Runs backwards because deleting shifts later items down: with A, B, A, removing A deletes
    // index 2, then 0, and leaves B.
    for (Integer i = info->Notifiers.Count() - 1; i >= 0; i--)
      if (static_cast<TFreeNotifier*>(info->Notifiers.Items(i))->Handler == Handler) FreeNotifierAt(info, i);
    if (info->Notifiers.Count() == 0) {
      Registry(false)->Remove(info);
      if (info->Component) Bridge()->RemoveFreeNotification(info->Component);
      delete info;
    }
    return;
  }
  // A handler running for the same object: the others not yet called are skipped.
  for (TFreeNotifierInfo* info : InFlight()) {
    if (info->Instance != Instance) continue;
    for (Integer i = 0; i < info->Notifiers.Count(); i++) {
      auto* n = static_cast<TFreeNotifier*>(info->Notifiers.Items(i));
      if (n && n->Handler == Handler) {
        // The slot is emptied, not removed, to keep indexes steady for the loop in
        // NotifyFreeNotifiers. If B at index 1 dropped A by shrinking the list, C would slide to 1
        // and be missed.
        info->Notifiers.SetItems(i, nullptr);
        delete n;
      }
    }
  }
}

void NotifyFreeNotifiers(Pointer P) {
  TFreeNotifiersList* reg = Registry(false);
  if (!reg || reg->Count() == 0 || !P) return;
  Integer index;
  if (!reg->FindKey(P, index)) return;
  auto* info = static_cast<TFreeNotifierInfo*>(reg->Items(index));
  // Taken out before any handler runs, so a nested notification for the same address finds
  // nothing, and handlers may change the registry without upsetting this index.
  reg->Delete(index);
  InFlight().push_back(info);
  std::exception_ptr first;
  for (Integer i = 0; i < info->Notifiers.Count(); i++) {
    auto* n = static_cast<TFreeNotifier*>(info->Notifiers.Items(i));
    if (!n) continue;
    try {
      n->Handler(P);
    } catch (...) {
      // If A and C both raise, B and C still run and A's error is kept.
      if (!first) first = std::current_exception();
    }
  }
  // Searched afresh, as handlers that free other registered objects may have grown the vector and
  // invalidated earlier iterators.
  auto& inFlight = InFlight();
  for (auto it = inFlight.begin(); it != inFlight.end(); ++it)
    if (*it == info) {
      inFlight.erase(it);
      break;
    }
  info->Notifiers.Pack();
  delete info;
  // Raised only after the entry is released, so an error does not leak it.
  if (first) std::rethrow_exception(first);
}

void FinalizeFreeNotifiers() {
  Finalized = true;
  SetObjectFreedHook(nullptr);
  TFreeNotifiersList*& reg = RegistryVar();
  if (!reg) return;
  TFreeNotifiersList* list = reg;
  // Cleared before the entries are deleted, so lookups made meanwhile see no registry; the flag
  // set above stops a new one being created.
  reg = nullptr;
  while (list->Count() > 0) {
    auto* info = static_cast<TFreeNotifierInfo*>(list->Items(list->Count() - 1));
    list->Delete(list->Count() - 1);
    delete info;
  }
  delete list;
}
