// Free notifications for any object: code asks to be told when an object is
// freed. Components are watched through the class library's own free
// notifications (the handlers run while the component is still whole); any
// other object is reported by the class library's freed-object hook once its
// destructors ran, or earlier by its own NotifyFreeNotifiers(this).
#pragma once

#include "toolkit/dcClasses.h"

// Called with the freed object's address, for identity only: the object is
// gone or going and must not be used through it.
using TFreeNotifyProc = TMethodEvent<void(Pointer)>;

class TFreeNotifier : public TObject {
  DECLARE_CLASS(TFreeNotifier, TObject)
  TFreeNotifier() = default;
  TFreeNotifyProc Handler;
};

class TFreeNotifierInfo : public TObject {
  DECLARE_CLASS(TFreeNotifierInfo, TObject)
  TFreeNotifierInfo() = default;
  ~TFreeNotifierInfo() override;
  Pointer Instance = nullptr;
  // Owned TFreeNotifier objects, in registration order.
  TList Notifiers;
  bool Destroying = false;
  // Set when the watched object is a component.
  TComponent* Component = nullptr;
};

// The registry, ordered by the watched address.
class TFreeNotifiersList : public TCustomSortedList {
  DECLARE_CLASS(TFreeNotifiersList, TCustomSortedList)
  TFreeNotifiersList() = default;
  Integer CompareKey(Pointer Item, Pointer Key) override;
  Integer Compare(Pointer Item1, Pointer Item2) override;
};

// Nothing for nullptr. The same handler registered twice is called twice.
void RegisterFreeNotification(Pointer Instance, const TFreeNotifyProc& Handler);
// A component is watched through its own free notifications as well, so its
// release needs no explicit call.
void RegisterFreeNotification(TObject* Instance, const TFreeNotifyProc& Handler);
// Removes every registration of Handler (same method of the same object) for Instance.
void UnregisterFreeNotification(Pointer Instance, const TFreeNotifyProc& Handler);
TFreeNotifierInfo* FindFreeNotifierInfo(Pointer Instance);

// Tells the handlers registered for P that it is being freed, in registration
// order, and forgets them. Every handler runs even when one raises; the first
// error is raised again afterwards. An address nobody registered costs one lookup.
void NotifyFreeNotifiers(Pointer P);

// At program end: every registration is dropped without calling it and the
// registry goes; later registrations are ignored.
void FinalizeFreeNotifiers();
