// Object containers: lists that own their objects, lists of components that
// forget freed components, stacks and queues.
#pragma once

#include "platform/Classes.h"

// A TList whose items are typed as TObject. While FOwnsObjects is set, which is the default, an
// object deleted from the list is freed with it, so it must not be owned elsewhere too.
class TObjectList : public TList {
  DECLARE_CLASS(TObjectList, TList)
  explicit TObjectList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}
  ~TObjectList() override;

  Integer Add(TObject* obj) { return TList::Add(obj); }
  Integer Remove(TObject* obj) { return TList::Remove(obj); }
  Integer IndexOf(TObject* obj) const { return TList::IndexOf(obj); }
  // Index of the first object of class cls (or a descendant unless exact), from AStartAt.
  Integer FindInstanceOf(TClass cls, bool exact = true, Integer startAt = 0) const;
  void Insert(Integer index, TObject* obj) { TList::Insert(index, obj); }
  // Gives the object back without freeing it, even in an owning list, because Notify frees on
  // lnDeleted alone.
  TObject* Extract(TObject* obj) { return static_cast<TObject*>(TList::Extract(obj)); }
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }
  TObject* Items(Integer index) const { return static_cast<TObject*>(TList::Items(index)); }
  void SetItems(Integer index, TObject* obj) { TList::SetItems(index, obj); }
  TObject* operator[](Integer index) const { return Items(index); }
  bool OwnsObjects() const { return FOwnsObjects; }
  // Affects later deletions; objects already in the list are covered as well.
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

protected:
  // Frees a deleted object when the list owns its objects.
  void Notify(Pointer ptr, TListNotification action) override;

private:
  bool FOwnsObjects;
};

// Components in the list are removed from it when they are freed.
class TComponentList : public TObjectList {
  DECLARE_CLASS(TComponentList, TObjectList)
  explicit TComponentList(bool ownsObjects = true);
  ~TComponentList() override;
  Integer Add(TComponent* c) { return TObjectList::Add(c); }
  TComponent* Items(Integer index) const { return static_cast<TComponent*>(TObjectList::Items(index)); }
  TComponent* operator[](Integer index) const { return Items(index); }

protected:
  void Notify(Pointer ptr, TListNotification action) override;

private:
  // A component of its own, since a list is no TComponent and cannot be told of a destruction
  // itself.
  class TWatcher;
  // Owned by the list, from its constructor until after the last Clear.
  TWatcher* FWatcher;
};

// Base of the stack and the queue. The next item out sits at the end of FList, and a derived class
// decides in PushItem where a new one goes.
class TOrderedList : public TObject {
  DECLARE_CLASS(TOrderedList, TObject)
  TOrderedList() = default;
  Integer Count() const { return FList.Count(); }
  bool AtLeast(Integer count) const { return FList.Count() >= count; }
  Pointer Push(Pointer item);
  // Takes the last item, so the caller makes sure there is one, for example with AtLeast(1). The
  // same holds for Peek.
  Pointer Pop();
  Pointer Peek() const;

protected:
  virtual void PushItem(Pointer item) = 0;
  TList FList;
};

class TStack : public TOrderedList {
  DECLARE_CLASS(TStack, TOrderedList)
  TStack() = default;

protected:
  // Added at the end: after pushing A and B the list is A, B and Pop gives B.
  void PushItem(Pointer item) override { FList.Add(item); }
};

class TQueue : public TOrderedList {
  DECLARE_CLASS(TQueue, TOrderedList)
  TQueue() = default;

protected:
  // Added at the front: after pushing A and B the list is B, A and Pop gives A. A push moves the
  // items already there up by one.
  void PushItem(Pointer item) override { FList.Insert(0, item); }
};

// Retypes the stack for objects. It does not own them, so a popped or abandoned object is the
// caller's to free.
class TObjectStack : public TStack {
  DECLARE_CLASS(TObjectStack, TStack)
  TObjectStack() = default;
  TObject* Push(TObject* obj) { return static_cast<TObject*>(TStack::Push(obj)); }
  TObject* Pop() { return static_cast<TObject*>(TStack::Pop()); }
  TObject* Peek() const { return static_cast<TObject*>(TStack::Peek()); }
};

class TObjectQueue : public TQueue {
  DECLARE_CLASS(TObjectQueue, TQueue)
  TObjectQueue() = default;
  TObject* Push(TObject* obj) { return static_cast<TObject*>(TQueue::Push(obj)); }
  TObject* Pop() { return static_cast<TObject*>(TQueue::Pop()); }
  TObject* Peek() const { return static_cast<TObject*>(TQueue::Peek()); }
};
