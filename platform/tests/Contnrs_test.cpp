/*
 * Checks who frees what in the object and component lists, and the order in which the stack and
 * the queue give items back. Ownership is the default of both lists; passing false leaves the
 * items to the caller.
 */
#include "platform/Contnrs.h"
#include "platform/tests/TestComponents.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectList, FreesWhatItOwnsAndFindsByClass) {
  TObjectList list;
  list.Add(new TStringList);
  list.Add(new TTestFont);
  list.Add(new TStringList);
  EXPECT_EQ(list.FindInstanceOf(TStringList::StaticClass()), 0);
  EXPECT_EQ(list.FindInstanceOf(TStringList::StaticClass(), true, 1), 2);
  // The search starts at index 1 and takes descendants, so the font matches; the exact search
  // below finds no plain TPersistent.
  EXPECT_EQ(list.FindInstanceOf(TPersistent::StaticClass(), false, 1), 1);
  EXPECT_EQ(list.FindInstanceOf(TPersistent::StaticClass(), true), -1);
  list.Delete(0);  // freed (AddressSanitizer reports a leak otherwise)
  // Extract takes the font out without freeing it, so the test deletes it.
  TObject* kept = list.Extract(list.First());
  EXPECT_EQ(list.Count(), 1);
  delete kept;
  TObjectList borrowed(false);
  TStringList local;
  borrowed.Add(&local);
  borrowed.Clear();  // not freed
}

TEST(ComponentList, ForgetsComponentsThatAreFreed) {
  TComponentList list(false);
  auto* a = new TComponent(nullptr);
  auto* b = new TComponent(nullptr);
  list.Add(a);
  list.Add(b);
  // The list drops a by itself when a is destroyed.
  delete a;
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], b);
  list.Remove(b);
  delete b;
  {
    TComponentList owning;
    auto* c = new TComponent(nullptr);
    owning.Add(c);
  }  // frees c
}

TEST(StackAndQueue, PopInTheirOrder) {
  int a = 1, b = 2;
  TStack stack;
  stack.Push(&a);
  stack.Push(&b);
  EXPECT_EQ(stack.Peek(), &b);
  EXPECT_EQ(stack.Pop(), &b);
  EXPECT_EQ(stack.Count(), 1);
  TQueue queue;
  queue.Push(&a);
  queue.Push(&b);
  EXPECT_EQ(queue.Pop(), &a);
  EXPECT_TRUE(queue.AtLeast(1));
  // This empties the queue, so the next Pop throws.
  queue.Pop();
  EXPECT_THROW(queue.Pop(), EListError);
}

}  // namespace
