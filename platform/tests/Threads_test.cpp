/*
 * Exercises the thread class, the main-thread calls it offers, the critical section and the
 * Win32-style mutexes, with real threads and short pauses. TFnThread turns a lambda into a thread
 * body, so a test can steer the thread through captured flags and read back what it did. The main
 * thread has a part of its own: synchronised methods run while it waits for the thread or turns a
 * Qt event loop. Captured variables are declared before the thread that uses them, so that they
 * outlive it.
 */
#include "platform/Threads.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// Runs a function as its Execute.
class TFnThread : public TThread {
public:
  // The base is told to start suspended because the body needs FBody, which is initialised after
  // the base. Nothing runs until the test calls Start or Resume.
  explicit TFnThread(std::function<void(TFnThread&)> body, bool* destroyed = nullptr)
      : TThread(true), FBody(std::move(body)), FDestroyed(destroyed) {}
  ~TFnThread() override {
    // Execute uses FBody, which dies before the base destructor runs: stop first.
    TerminateAndWait();
    // Set after the wait, so a true flag also means that the body has returned. The flag belongs
    // to the caller and must outlive the thread object.
    if (FDestroyed) *FDestroyed = true;
  }
  using TThread::SetReturnValue;
  using TThread::Synchronize;

protected:
  void Execute() override { FBody(*this); }

private:
  // The body receives the thread itself, so a lambda can ask Terminated or call Suspend without
  // capturing the variable that is still being constructed.
  std::function<void(TFnThread&)> FBody;
  bool* FDestroyed;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TEST(Threads, RunsUntilTerminatedAndReportsItsResult) {
  std::atomic<int> rounds{0};
  TFnThread t([&](TFnThread& self) {
    while (!self.Terminated()) {
      ++rounds;
      Pause(1);
    }
    self.SetReturnValue(7);
  });
  EXPECT_TRUE(t.Suspended());
  // Gives a thread that had started by mistake time to count a round; without the pause the zero
  // below would prove little.
  Pause(20);
  EXPECT_EQ(rounds, 0);  // created suspended: nothing runs yet
  t.Start();
  while (rounds < 3) Pause(1);
  EXPECT_FALSE(t.Finished());
  EXPECT_NE(t.ThreadID(), 0u);
  EXPECT_NE(t.ThreadID(), MainThreadID());
  t.Terminate();
  EXPECT_EQ(t.WaitFor(), 7);
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(t.FatalException(), nullptr);
}

// Synchronised methods and OnTerminate run in the main thread while it waits;
// an exception of a synchronised method reaches the thread that asked.
TEST(Threads, SynchronizeRunsInTheMainThread) {
  ASSERT_TRUE(IsMainThread());
  std::vector<DWORD> ranIn;
  bool errorSeen = false;
  DWORD terminatedIn = 0;
  TFnThread t([&](TFnThread& self) {
    // Blocks the thread until the main thread has run the lambda, which happens inside the WaitFor
    // further down.
    self.Synchronize([&] { ranIn.push_back(GetCurrentThreadId()); });
    try {
      self.Synchronize([] { throw EThread("from the main thread"); });
    } catch (const EThread& e) {
      errorSeen = e.Message() == "from the main thread";
    }
  });
  t.OnTerminate = [&](TObject* sender) {
    EXPECT_EQ(sender, static_cast<TObject*>(&t));
    terminatedIn = GetCurrentThreadId();
  };
  t.Start();
  t.WaitFor();
  EXPECT_EQ(ranIn, std::vector<DWORD>{MainThreadID()});
  EXPECT_TRUE(errorSeen);
  EXPECT_EQ(terminatedIn, MainThreadID());
  // CheckSynchronize refuses a call outside the main thread. An exception that leaves a
  // std::thread ends the program, so it is carried out as an exception_ptr and thrown again where
  // EXPECT_THROW can see it.
  EXPECT_THROW(
      {
        std::exception_ptr err;
        std::thread([&] {
          try {
            CheckSynchronize();
          } catch (...) {
            err = std::current_exception();
          }
        }).join();
        if (err) std::rethrow_exception(err);
      },
      EThread);
}

// A running Qt event loop is woken for a synchronised method.
TEST(Threads, SynchronizeWakesAQtEventLoop) {
  // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both are
  // locals declared before it.
  int argc = 1;
  char name[] = "threads";
  char* argv[] = {name};
  QCoreApplication app(argc, argv);
  std::atomic<bool> done{false};
  bool inMain = false;
  TFnThread t([&](TFnThread& self) {
    self.Synchronize([&] { inMain = IsMainThread(); });
    done = true;
  });
  t.Start();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < until)
    app.processEvents(QEventLoop::WaitForMoreEvents, 50);
  ASSERT_TRUE(done);
  EXPECT_TRUE(inMain);
  t.WaitFor();
}

TEST(Threads, SuspendResumeAndFreeOnTerminate) {
  // The query thread's pattern: do a round, suspend until asked again.
  std::atomic<int> round{0};
  TFnThread worker([&](TFnThread& self) {
    while (!self.Terminated()) {
      ++round;
      self.Suspend();
    }
  });
  EXPECT_THROW(worker.WaitFor(), EThread);  // never started
  // The loop below needs both conditions: Suspended is also true before the first round, and the
  // counter reaches 1 before the worker has suspended itself.
  worker.Resume();
  while (!worker.Suspended() || round < 1) Pause(1);
  EXPECT_THROW(worker.Suspend(), EThread);  // not from another thread
  worker.Resume();
  while (!worker.Suspended() || round < 2) Pause(1);
  EXPECT_EQ(round, 2);
  // Terminate comes before Resume: the worker wakes inside Suspend, tests Terminated and leaves.
  // The other way round it could do a third round and suspend again.
  worker.Terminate();
  worker.Resume();
  worker.WaitFor();

  bool destroyed = false;
  std::atomic<bool> go{false};
  auto* t = new TFnThread([&](TFnThread&) {
    while (!go) Pause(1);
  }, &destroyed);
  // Once started, the thread deletes itself, so the test never does. The go flag holds the body
  // back and so keeps the object alive while WaitFor is shown to refuse.
  t->SetFreeOnTerminate(true);
  t->Start();
  EXPECT_THROW(t->WaitFor(), EThread);
  go = true;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!destroyed && std::chrono::steady_clock::now() < until) Pause(1);
  EXPECT_TRUE(destroyed);
}

TEST(Threads, FailuresAndDestructionOfARunningThread) {
  TFnThread failing([](TFnThread&) { throw EThread("broken"); });
  failing.Start();
  // The body's exception does not come out of WaitFor; it is kept in FatalException. That pointer
  // is asserted first because rethrowing a null exception_ptr is undefined.
  failing.WaitFor();
  ASSERT_NE(failing.FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(failing.FatalException()), EThread);

  // Free stops and waits before the derived parts go.
  std::atomic<bool> stopped{false};
  auto* endless = new TFnThread([&](TFnThread& self) {
    while (!self.Terminated()) Pause(1);
    stopped = true;
  });
  endless->Start();
  Pause(5);
  endless->Free();
  EXPECT_TRUE(stopped);
}

TEST(Threads, CriticalSectionExcludesAndMayBeReentered) {
  TCriticalSection lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 20000; ++n) {
        lock.Enter();
        // The second entry would deadlock on a lock that is not re-entrant. Counter is a plain
        // long, so 4 threads times 20000 rounds reach 80000 only if the lock excludes.
        lock.Acquire();  // again, by the same thread
        ++counter;
        lock.Release();
        lock.Leave();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  lock.Enter();
  bool other = true;
  // Tried from another thread, since the owner would simply be let in again.
  std::thread([&] { other = lock.TryEnter(); }).join();
  EXPECT_FALSE(other);
  lock.Leave();
}

TEST(Threads, MutexesAreOwnedRecursiveAndShareTheirName) {
  HANDLE m = CreateMutex(nullptr, false, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner again
  DWORD otherResult = 0;
  BOOL otherRelease = true;
  std::thread([&] {
    otherResult = WaitForSingleObject(m, 20);
    otherRelease = ReleaseMutex(m);
  }).join();
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);
  EXPECT_FALSE(otherRelease);
  // Two successful waits need two releases; the third, below, finds the mutex without an owner and
  // fails.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));  // no longer owned
  std::thread([&] {
    otherResult = WaitForSingleObject(m, 1000);
    otherRelease = ReleaseMutex(m);
  }).join();
  EXPECT_EQ(otherResult, WAIT_OBJECT_0);
  EXPECT_TRUE(otherRelease);

  // The global counter's pattern: wait, change, release, from many threads.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 2000; ++n) {
        WaitForSingleObject(m, INFINITE);
        ++counter;
        ReleaseMutex(m);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_FALSE(CloseHandle(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);

  // The first handle is created already owned by this thread, and the second opens the same mutex
  // by its name. The wait therefore has to come from another thread, and a release through b
  // undoes the ownership taken through a.
  HANDLE a = CreateMutex(nullptr, true, "VeltraneTestMutex");
  HANDLE b = CreateMutex(nullptr, false, "VeltraneTestMutex");
  ASSERT_NE(a, b);
  std::thread([&] { otherResult = WaitForSingleObject(b, 20); }).join();
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);  // held through the other handle
  EXPECT_TRUE(ReleaseMutex(b));
  CloseHandle(a);
  CloseHandle(b);
}
