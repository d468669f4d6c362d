/*
 * Tests the two ways in which objects hear of each other: free notifications, which run when a
 * watched object is released, and TNotifierList, which calls its handlers on request. The free
 * notification tests register handlers for an object, release it by Free, delete or an explicit
 * NotifyFreeNotifiers, and compare a log of letters with the expected calls. TDCNamedItems is
 * tested as a user of the mechanism, since it drops its owner when the owner goes. The order of
 * the letters matters: free notifications run first to last, a notifier list last to first.
 */
#include "toolkit/dchook.h"
#include "toolkit/dcsystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records calls as letters.
class TListener : public TObject {
public:
  // The log is borrowed and has to outlive the listener.
  TListener(std::string* Log, char Name) : FLog(Log), FName(Name) {}
  void Freed(Pointer) { *FLog += FName; }
  // Logs before it throws, so the log shows that the handler was reached.
  void Raise(Pointer) {
    *FLog += FName;
    throw Exception(std::string("handler ") + FName);
  }
  void Notified(TObject*, NativeInt, NativeInt) { *FLog += FName; }

private:
  std::string* FLog;
  char FName;
};

// A plain object that reports its release, as the toolkit's objects do.
class TWatched : public TObject {
public:
  ~TWatched() override {}
  // Runs ahead of the destructors, so the handlers are called while the object is still whole.
  void BeforeDestruction() override { NotifyFreeNotifiers(this); }
};

}  // namespace

TEST(FreeNotification, HandlersRunInOrderOnceAndTheEntryGoes) {
  std::string log;
  TListener a(&log, 'a'), b(&log, 'b');
  auto* w = new TWatched();
  RegisterFreeNotification(static_cast<Pointer>(w), TFreeNotifyProc(&a, &TListener::Freed));
  RegisterFreeNotification(static_cast<Pointer>(w), TFreeNotifyProc(&b, &TListener::Freed));
  RegisterFreeNotification(static_cast<Pointer>(w), TFreeNotifyProc(&a, &TListener::Freed));  // twice: called twice
  ASSERT_NE(FindFreeNotifierInfo(w), nullptr);
  w->Free();
  EXPECT_EQ(log, "aba");
  // The pointer is dangling by now and serves as a look-up key only.
  EXPECT_EQ(FindFreeNotifierInfo(w), nullptr);

  // Unregistering once removes both registrations of the same method.
  log.clear();
  auto* w2 = new TWatched();
  RegisterFreeNotification(static_cast<Pointer>(w2), TFreeNotifyProc(&a, &TListener::Freed));
  RegisterFreeNotification(static_cast<Pointer>(w2), TFreeNotifyProc(&a, &TListener::Freed));
  RegisterFreeNotification(static_cast<Pointer>(w2), TFreeNotifyProc(&b, &TListener::Freed));
  // A newly built TFreeNotifyProc equals the registered ones because object and method are the
  // same; the handler of b has another object and stays.
  UnregisterFreeNotification(w2, TFreeNotifyProc(&a, &TListener::Freed));
  w2->Free();
  EXPECT_EQ(log, "b");

  // Nobody registered: nothing happens.
  (new TWatched())->Free();
  EXPECT_EQ(log, "b");
}

TEST(FreeNotification, AHandlerThatRaisesDoesNotStopTheOthers) {
  std::string log;
  TListener a(&log, 'a'), b(&log, 'b'), c(&log, 'c');
  TWatched w;
  RegisterFreeNotification(static_cast<Pointer>(&w), TFreeNotifyProc(&a, &TListener::Freed));
  RegisterFreeNotification(static_cast<Pointer>(&w), TFreeNotifyProc(&b, &TListener::Raise));
  // A second failing handler shows that a later error does not replace the first.
  RegisterFreeNotification(static_cast<Pointer>(&w), TFreeNotifyProc(&c, &TListener::Raise));
  try {
    // The error comes out after the last handler has run, and by then the entry has been removed.
    NotifyFreeNotifiers(&w);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "handler b");  // the first error
  }
  EXPECT_EQ(log, "abc");
  EXPECT_EQ(FindFreeNotifierInfo(&w), nullptr);
}

TEST(FreeNotification, AHandlerMayUnregisterAnotherOfTheSameObject) {
  std::string log;
  TListener b(&log, 'b');
  TWatched w;
  // Kept in a variable so that the first handler can name the same procedure when it unregisters
  // it.
  TFreeNotifyProc other(&b, &TListener::Freed);
  RegisterFreeNotification(static_cast<Pointer>(&w), TFreeNotifyProc([&](Pointer p) {
                             log += 'x';
                             UnregisterFreeNotification(p, other);
                           }));
  RegisterFreeNotification(static_cast<Pointer>(&w), other);
  NotifyFreeNotifiers(&w);
  // The second handler was still waiting when the first one removed it, so it must not be called
  // from an outdated copy of the list.
  EXPECT_EQ(log, "x");
}

// Components report their release through the class library; no explicit call.
TEST(FreeNotification, ComponentsAreWatchedWithoutAnExplicitCall) {
  std::string log;
  TListener a(&log, 'a');
  auto* c = new TComponent(nullptr);
  RegisterFreeNotification(c, TFreeNotifyProc(&a, &TListener::Freed));
  auto* d = new TComponent(nullptr);
  RegisterFreeNotification(d, TFreeNotifyProc(&a, &TListener::Freed));
  // With its handler withdrawn, deleting d below must leave the log as it is.
  UnregisterFreeNotification(d, TFreeNotifyProc(&a, &TListener::Freed));
  c->Free();
  EXPECT_EQ(log, "a");
  EXPECT_EQ(FindFreeNotifierInfo(c), nullptr);
  delete d;
  EXPECT_EQ(log, "a");
}

// Free reports a handler's error after every handler ran; delete cannot
// raise and must not end the program.
TEST(FreeNotification, RaisingHandlersOfComponents) {
  std::string log;
  TListener a(&log, 'a'), b(&log, 'b');
  auto* freed = new TComponent(nullptr);
  RegisterFreeNotification(freed, TFreeNotifyProc(&a, &TListener::Raise));
  RegisterFreeNotification(freed, TFreeNotifyProc(&b, &TListener::Freed));
  // Both handlers run before Free throws, and the entry is already gone, which is why the later
  // delete adds nothing to the log.
  EXPECT_THROW(freed->Free(), Exception);
  EXPECT_EQ(log, "ab");
  EXPECT_EQ(FindFreeNotifierInfo(freed), nullptr);
  delete freed;  // Free stopped at the error; the object is still there
  EXPECT_EQ(log, "ab");

  log.clear();
  struct TPanelLike : TComponent {
    TPanelLike() : TComponent(nullptr) {}
  };
  auto* deleted = new TPanelLike();
  RegisterFreeNotification(deleted, TFreeNotifyProc(&a, &TListener::Raise));
  RegisterFreeNotification(deleted, TFreeNotifyProc(&b, &TListener::Freed));
  // An exception leaving a destructor would end the program, so here the handler's error has to be
  // swallowed while b is still called.
  delete deleted;
  EXPECT_EQ(log, "ab");
}

// Plain objects need no call of their own: the class library reports every release.
TEST(FreeNotification, PlainObjectsAreWatchedWithoutAnExplicitCall) {
  std::string log;
  TListener a(&log, 'a');
  auto* plain = new TPersistent();
  RegisterFreeNotification(plain, TFreeNotifyProc(&a, &TListener::Freed));
  delete plain;
  EXPECT_EQ(log, "a");
  EXPECT_EQ(FindFreeNotifierInfo(plain), nullptr);
  // Released through Free where the previous object was deleted, so both ways out are covered.
  auto* freed = new TStringList();
  RegisterFreeNotification(freed, TFreeNotifyProc(&a, &TListener::Freed));
  freed->Free();
  EXPECT_EQ(log, "aa");

  // A collection owned by a plain object forgets it.
  auto* owner = new TPersistent();
  // The collection registers for the release of its owner; without that, Owner would go on
  // returning a dead pointer.
  TDCNamedItems items(owner, TDCNamedItem::StaticClass());
  delete owner;
  EXPECT_EQ(items.Owner(), nullptr);
}

TEST(NamedItems, FreeingTheOwnerLeavesTheCollectionWithoutOwner) {
  auto* owner = new TComponent(nullptr);
  TDCNamedItems items(owner, TDCNamedItem::StaticClass());
  EXPECT_EQ(items.Owner(), owner);
  owner->Free();
  EXPECT_EQ(items.Owner(), nullptr);

  std::vector<TCollectionItem*> changed;
  int changes = 0;
  // The collection goes on working after its owner has gone, events included.
  items.OnChange = TNotifyEvent([&](TObject*) { changes++; });
  items.OnItemChange = TItemChangeEvent([&](TObject*, TCollectionItem* i) { changed.push_back(i); });
  auto* item = static_cast<TDCNamedItem*>(items.Add());
  // Adding the item may already have raised the events, so counting restarts and the 1 below
  // belongs to SetName.
  changes = 0;
  changed.clear();
  item->SetName("Keyword");
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], item);
  EXPECT_EQ(item->DisplayName(), "Keyword");
  // Names are found without regard to case.
  EXPECT_EQ(items.FindItem("KEYWORD"), item);

  auto* copy = static_cast<TDCNamedItem*>(items.Add());
  copy->Assign(item);
  EXPECT_EQ(copy->Name(), "Keyword");
}

TEST(NamedItems, CollectionFreedBeforeItsOwnerUnregistersOnlyItself) {
  auto* owner = new TComponent(nullptr);
  TDCNamedItems stays(owner, TDCNamedItem::StaticClass());
  { TDCNamedItems items(owner, TDCNamedItem::StaticClass()); }
  // The inner collection is gone, but stays is registered for the same owner, so the entry must
  // survive and still clear its owner below.
  ASSERT_NE(FindFreeNotifierInfo(owner), nullptr);
  owner->Free();
  EXPECT_EQ(stays.Owner(), nullptr);
  EXPECT_EQ(FindFreeNotifierInfo(owner), nullptr);
}

TEST(NotifierList, CallsLastAddedFirstAndReAddingMovesToTheEnd) {
  std::string log;
  TListener a(&log, 'A'), b(&log, 'B'), c(&log, 'C');
  TNotifierList l;
  l.Add(TDCNotifyProc(&a, &TListener::Notified));
  l.Add(TDCNotifyProc(&b, &TListener::Notified));
  l.Add(TDCNotifyProc(&c, &TListener::Notified));
  l.Notify(nullptr, 0, 0);
  EXPECT_EQ(log, "CBA");

  log.clear();
  // Adding a known handler moves it instead of doubling it: A, B, C becomes B, C, A, which is
  // called from the end as A, C, B.
  l.Add(TDCNotifyProc(&a, &TListener::Notified));
  EXPECT_EQ(l.Count(), 3);
  l.Notify(nullptr, 0, 0);
  EXPECT_EQ(log, "ACB");

  // RemoveObject goes by the object behind a handler, Remove by the handler itself.
  l.RemoveObject(&c);
  l.Remove(TDCNotifyProc(&a, &TListener::Notified));
  log.clear();
  l.Notify(nullptr, 0, 0);
  EXPECT_EQ(log, "B");
}

TEST(NotifierList, AHandlerThatRemovesItselfCausesNoSkipAndNoSecondCall) {
  std::string log;
  TNotifierList l;
  TListener a(&log, 'A'), c(&log, 'C');
  // Declared ahead of the lambda, which captures it by reference in order to remove itself.
  TDCNotifyProc self;
  l.Add(TDCNotifyProc(&a, &TListener::Notified));
  self = TDCNotifyProc([&](TObject*, NativeInt, NativeInt) {
    log += 'B';
    l.Remove(self);
  });
  l.Add(self);
  l.Add(TDCNotifyProc(&c, &TListener::Notified));
  l.Notify(nullptr, 1, 2);
  // B leaves the list in the middle of the walk, and A, added before it, is still called exactly
  // once.
  EXPECT_EQ(log, "CBA");
  log.clear();
  l.Notify(nullptr, 1, 2);
  EXPECT_EQ(log, "CA");
}

TEST(NotifierList, SendRemoveNotificationReachesListeningComponents) {
  struct TListeningComponent : TComponent {
    TListeningComponent() : TComponent(nullptr) {}
    void Changed(TObject*, NativeInt, NativeInt) {}
    void Notification(TComponent* C, TOperation Op) override {
      // Keeps the sender for the check below; the base class is still called for its own handling.
      if (Op == opRemove) Removed = C;
      TComponent::Notification(C, Op);
    }
    TComponent* Removed = nullptr;
  };
  TListeningComponent listener;
  TComponent sender(nullptr);
  TNotifierList l;
  l.Add(TDCNotifyProc(&listener, &TListeningComponent::Changed));
  // The component is reached through the object to which the registered method is bound, and it
  // learns of the removal in Notification.
  l.SendRemoveNotification(&sender);
  EXPECT_EQ(listener.Removed, &sender);
}
