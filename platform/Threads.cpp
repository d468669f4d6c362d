/*
 * Lets worker threads hand work to the main thread, runs thread objects, and serves handle-based
 * mutexes. A worker's Synchronize queues a request and blocks until CheckSynchronize, called in
 * the main thread, has run it and marked it done. Each TThread guards its started, suspended and
 * finished flags with its own lock and signals changes through one condition variable. Waiting for
 * a thread from the main thread keeps serving the request queue, since that thread may itself be
 * blocked in Synchronize. Handles are keys into one locked table of shared objects, which waits
 * and releases look up first.
 */
#include "platform/Threads.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <deque>
#include <map>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// --- Synchronize ---------------------------------------------------------------

struct SyncRequest {
  // Points at the requester's own method object, which stays alive because the requester blocks
  // until Done is set.
  const TThreadMethod* Method = nullptr;
  std::exception_ptr Error;
  bool Done = false;
};

struct SyncQueue {
  std::mutex Lock;
  std::condition_variable Arrived;  // a request was queued
  std::condition_variable Served;   // a request was done
  std::deque<SyncRequest*> Pending;
  std::function<void()> Wake;
};

SyncQueue& Queue() {
  static SyncQueue* q = new SyncQueue;  // threads may still use it at exit
  return *q;
}

void WakeMain() {
  // The callback is copied and called outside the lock, because the lock is not recursive and the
  // callback may reach CheckSynchronize or SetWakeMainThread.
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> g(Queue().Lock);
    wake = Queue().Wake;
  }
  if (wake) wake();
  // If the queue has already been emptied when this posted call runs, CheckSynchronize finds
  // nothing and returns false.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
}

}  // namespace

DWORD GetCurrentThreadId() { return DWORD(syscall(SYS_gettid)); }

// On Linux the main thread's id equals the process id.
DWORD MainThreadID() { return DWORD(getpid()); }

bool IsMainThread() { return GetCurrentThreadId() == MainThreadID(); }

void SetWakeMainThread(std::function<void()> Wake) {
  std::lock_guard<std::mutex> g(Queue().Lock);
  Queue().Wake = std::move(Wake);
}

bool CheckSynchronize(int TimeoutMs) {
  if (!IsMainThread())
    throw EThread("CheckSynchronize called from a thread other than the main thread");
  SyncQueue& q = Queue();
  std::deque<SyncRequest*> work;
  {
    std::unique_lock<std::mutex> lk(q.Lock);
    if (q.Pending.empty() && TimeoutMs > 0)
      q.Arrived.wait_for(lk, std::chrono::milliseconds(TimeoutMs), [&] { return !q.Pending.empty(); });
    // Taking the whole batch frees the lock while methods run, so other threads can queue
    // meanwhile; their requests wait for the next call.
    work.swap(q.Pending);
  }
  for (SyncRequest* r : work) {
    try {
      (*r->Method)();
    } catch (...) {
      r->Error = std::current_exception();
    }
    std::lock_guard<std::mutex> g(q.Lock);
    // Once Done is set and the lock released, the request may vanish with its owner's stack frame,
    // so it must not be touched again.
    r->Done = true;
  }
  if (!work.empty()) q.Served.notify_all();
  return !work.empty();
}

void TThread::Synchronize(TThread*, const TThreadMethod& Method) {
  // Queueing from the main thread would wait for a request that only this thread can serve.
  if (IsMainThread()) {
    Method();
    return;
  }
  SyncQueue& q = Queue();
  SyncRequest r;
  r.Method = &Method;
  {
    std::lock_guard<std::mutex> g(q.Lock);
    q.Pending.push_back(&r);
  }
  q.Arrived.notify_all();
  WakeMain();
  {
    std::unique_lock<std::mutex> lk(q.Lock);
    q.Served.wait(lk, [&] { return r.Done; });
  }
  if (r.Error) std::rethrow_exception(r.Error);
}

// --- TThread -------------------------------------------------------------------

IMPLEMENT_CLASS(TThread, P) {}

TThread::TThread(bool CreateSuspended) {
  FSuspended = CreateSuspended;
  if (!CreateSuspended) {
    FStarted = true;
    FThread = std::thread([this] { Run(); });
  }
}

void TThread::TerminateAndWait() {
  // A thread cannot wait for its own end.
  if (FThread.get_id() == std::this_thread::get_id()) return;
  bool running;
  {
    std::lock_guard<std::mutex> g(FLock);
    running = FStarted && !FFinished;
  }
  if (running) {
    // Terminate comes before Resume so that a thread asleep in Suspend wakes with Terminated
    // already true.
    Terminate();
    Resume();
    WaitFinished();
  }
}

void TThread::BeforeDestruction() { TerminateAndWait(); }

TThread::~TThread() {
  if (FThread.joinable() && FThread.get_id() == std::this_thread::get_id()) {
    FThread.detach();  // freeing itself at the end of its run
    return;
  }
  TerminateAndWait();
  // A finished std::thread stays joinable, and destroying it in that state would end the program.
  if (FThread.joinable()) FThread.join();
}

void TThread::Run() {
  FThreadID = GetCurrentThreadId();
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  // Read before DoTerminate, so changing FreeOnTerminate in OnTerminate comes too late to matter.
  bool freeIt = FFreeOnTerminate;
  try {
    DoTerminate();
  } catch (...) {
    // An exception from Execute takes precedence over a later one from OnTerminate.
    if (!FFatalException) FFatalException = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> g(FLock);
    // Set after DoTerminate, so whoever waits for the thread returns only once OnTerminate has
    // run.
    FFinished = true;
  }
  FChanged.notify_all();
  if (freeIt) delete this;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Resume() {
  std::lock_guard<std::mutex> g(FLock);
  if (!FStarted) {
    FStarted = true;
    FSuspended = false;
    FThread = std::thread([this] { Run(); });
    return;
  }
  if (FSuspended) {
    FSuspended = false;
    FChanged.notify_all();
  }
}

void TThread::Suspend() {
  std::unique_lock<std::mutex> lk(FLock);
  if (!FStarted) {
    FSuspended = true;
    return;
  }
  if (FThreadID != GetCurrentThreadId()) throw EThread("A thread can only suspend itself");
  FSuspended = true;
  // Only Resume clears the flag; Terminate alone leaves the thread asleep.
  FChanged.wait(lk, [this] { return !FSuspended; });
}

void TThread::Terminate() { FTerminated = true; }

bool TThread::Suspended() const {
  std::lock_guard<std::mutex> g(FLock);
  return FSuspended;
}

bool TThread::Finished() const {
  std::lock_guard<std::mutex> g(FLock);
  return FFinished;
}

Integer TThread::WaitFor() {
  if (FFreeOnTerminate) throw EThread("Cannot wait for a thread that frees itself");
  if (FThreadID != 0 && FThreadID == GetCurrentThreadId()) throw EThread("A thread cannot wait for itself");
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FStarted) throw EThread("Cannot wait for a thread that was never started");
  }
  WaitFinished();
  return FReturnValue;
}

void TThread::WaitFinished() {
  std::unique_lock<std::mutex> lk(FLock);
  bool main = IsMainThread();
  while (!FFinished) {
    if (!main) {
      FChanged.wait(lk, [this] { return FFinished; });
      break;
    }
    // The thread may be waiting for the main thread in Synchronize.
    FChanged.wait_for(lk, std::chrono::milliseconds(5), [this] { return FFinished; });
    // Synchronised methods may call members that take FLock, and the ending thread needs it to set
    // FFinished. For example, a thread with OnTerminate set queues its request, this loop serves
    // it after at most about 5 ms of waiting, and only then can the thread finish.
    lk.unlock();
    CheckSynchronize();
    lk.lock();
  }
}

// --- Kernel objects and mutexes ----------------------------------------------------

namespace {

struct HandleTable {
  std::mutex Lock;
  std::map<HANDLE, std::shared_ptr<TKernelObject>> Objects;
  // Handles count up by 4 (0x1000, 0x1004, 0x1008), are never null at the start, and a closed one
  // is not handed out again at once.
  std::uintptr_t Next = 0x1000;
};

HandleTable& Handles() {
  static HandleTable* t = new HandleTable;
  return *t;
}

// A mutex with an owner and a depth: an owner id of 0 means free, and a thread that took it three
// times must release it three times.
class TMutexObject : public TKernelObject {
public:
  DWORD Wait(DWORD ms) override {
    DWORD me = GetCurrentThreadId();
    std::unique_lock<std::mutex> lk(FLock);
    if (FOwner == me) {
      ++FCount;
      return WAIT_OBJECT_0;
    }
    auto free = [this] { return FOwner == 0; };
    // INFINITE needs its own branch, as a timed wait would end after about 49.7 days. With 0 ms
    // the timed wait just tests once.
    if (ms == INFINITE)
      FFree.wait(lk, free);
    else if (!FFree.wait_for(lk, std::chrono::milliseconds(ms), free))
      return WAIT_TIMEOUT;
    FOwner = me;
    FCount = 1;
    return WAIT_OBJECT_0;
  }
  bool Release() {
    std::lock_guard<std::mutex> g(FLock);
    if (FOwner != GetCurrentThreadId()) return false;
    if (--FCount == 0) {
      FOwner = 0;
      FFree.notify_one();
    }
    return true;
  }

private:
  std::mutex FLock;
  std::condition_variable FFree;
  DWORD FOwner = 0;
  int FCount = 0;
};

// Weak references let a mutex die with its last handle; the name then gets a new object on next
// use. Guarded by the handle table's lock.
std::map<String, std::weak_ptr<TMutexObject>>& NamedMutexes() {
  static auto* m = new std::map<String, std::weak_ptr<TMutexObject>>;
  return *m;
}

}  // namespace

HANDLE NewKernelHandle(std::shared_ptr<TKernelObject> Object) {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> g(t.Lock);
  HANDLE h = reinterpret_cast<HANDLE>(t.Next);
  t.Next += 4;
  t.Objects[h] = std::move(Object);
  return h;
}

std::shared_ptr<TKernelObject> KernelObjectOf(HANDLE Handle) {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> g(t.Lock);
  auto it = t.Objects.find(Handle);
  // The shared pointer keeps the object alive for the caller even if the handle is closed during a
  // wait.
  return it == t.Objects.end() ? nullptr : it->second;
}

HANDLE CreateMutex(void*, BOOL InitialOwner, const char* Name) {
  std::shared_ptr<TMutexObject> m;
  if (Name && *Name) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> g(t.Lock);
    std::weak_ptr<TMutexObject>& slot = NamedMutexes()[Name];
    m = slot.lock();
    if (!m) slot = m = std::make_shared<TMutexObject>();
  } else {
    m = std::make_shared<TMutexObject>();
  }
  // The table lock is already released here: this wait may block, and the current owner needs the
  // table to look up its handle in ReleaseMutex.
  if (InitialOwner) m->Wait(INFINITE);
  return NewKernelHandle(m);
}

BOOL ReleaseMutex(HANDLE Mutex) {
  // An unknown handle or one of another kind gives null here, hence false.
  auto m = std::dynamic_pointer_cast<TMutexObject>(KernelObjectOf(Mutex));
  return m && m->Release();
}

DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds) {
  std::shared_ptr<TKernelObject> o = KernelObjectOf(Handle);
  return o ? o->Wait(Milliseconds) : WAIT_FAILED;
}

BOOL CloseHandle(HANDLE Handle) {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> g(t.Lock);
  // Dropping the last reference destroys the object under the table lock, so its destructor must
  // not call the handle functions.
  return t.Objects.erase(Handle) > 0;
}
