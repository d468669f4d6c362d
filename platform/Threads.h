// Threads and locks: TThread with synchronisation into the main thread,
// TCriticalSection, and the system's mutex functions.
#pragma once

#include "platform/Classes.h"
#include "platform/WinTypes.h"
#include "platform/SysUtils.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>


VELTRANE_EXCEPTION(EThread, Exception);

// A method to run in the main thread: a lambda or {object, &Class::Method}.
using TThreadMethod = TMethodEvent<void()>;

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The system's id of the calling thread.
DWORD GetCurrentThreadId();
// The thread that runs the program's main function.
DWORD MainThreadID();
bool IsMainThread();

// Runs the methods that other threads handed to Synchronize, waiting up to
// TimeoutMs for the first one; true when one ran. Main thread only: the
// application's message loop calls it whenever it is woken.
bool CheckSynchronize(int TimeoutMs = 0);
// Called when a Synchronize request waits (from the requesting thread): the
// message loop installs what wakes it. A running Qt event loop is woken as
// well.
void SetWakeMainThread(std::function<void()> Wake);

class TThread : public TObject {
  DECLARE_CLASS(TThread, TObject)
  // A thread created running starts Execute at once, possibly before a
  // derived constructor has finished: a class whose Execute uses its own
  // members creates suspended and calls Start at the end of its constructor.
  explicit TThread(bool CreateSuspended);
  // Terminates the thread and waits for it when it still runs. Free does so
  // before the derived destructors run; with plain delete, a derived class
  // whose Execute uses its own members calls TerminateAndWait in its own
  // destructor, since they are gone by the time this one runs.
  ~TThread() override;
  void BeforeDestruction() override;

  // Starts a thread created suspended, or wakes one that suspended itself.
  void Resume();
  void Start() { Resume(); }
  // Only a thread may suspend itself; it sleeps until Resume.
  void Suspend();
  // Asks Execute to stop: sets Terminated.
  void Terminate();
  // Waits for Execute to end (running synchronised methods meanwhile when
  // called from the main thread); returns ReturnValue.
  Integer WaitFor();

  bool Terminated() const { return FTerminated; }
  bool Suspended() const;
  bool Finished() const;
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
  // The system's id of the thread; 0 before it started.
  DWORD ThreadID() const { return FThreadID; }
  // Accepted; every thread runs at the system's normal priority.
  TThreadPriority Priority() const { return FPriority; }
  void SetPriority(TThreadPriority Value) { FPriority = Value; }
  Integer ReturnValue() const { return FReturnValue; }
  // What escaped Execute, or nullptr.
  std::exception_ptr FatalException() const { return FFatalException; }

  // Runs in the main thread after Execute has ended; Sender is the thread.
  TNotifyEvent OnTerminate;

  // Runs Method in the main thread and waits for it; an exception it raises
  // is raised again in the calling thread. From the main thread it simply
  // runs.
  static void Synchronize(TThread* Thread, const TThreadMethod& Method);

protected:
  virtual void Execute() = 0;
  virtual void DoTerminate();
  void Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }
  void SetReturnValue(Integer Value) { FReturnValue = Value; }
  // Terminate, and wait unless called from the thread itself.
  void TerminateAndWait();

private:
  void Run();
  void WaitFinished();

  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  bool FStarted = false;
  bool FSuspended = false;
  bool FFinished = false;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::atomic<DWORD> FThreadID{0};
  TThreadPriority FPriority = tpNormal;
  Integer FReturnValue = 0;
  std::exception_ptr FFatalException;
};

// A lock that the thread holding it may take again.
class TCriticalSection {
public:
  void Acquire() { FLock.lock(); }
  void Release() { FLock.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  bool TryEnter() { return FLock.try_lock(); }

private:
  std::recursive_mutex FLock;
};

// --- Mutexes as kernel objects -------------------------------------------------

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Objects behind handles. Other units register theirs so that CloseHandle
// (and WaitForSingleObject, when they override Wait) serve them too.
class TKernelObject {
public:
  virtual ~TKernelObject() = default;
  virtual DWORD Wait(DWORD Milliseconds) { return WAIT_FAILED; }
};
HANDLE NewKernelHandle(std::shared_ptr<TKernelObject> Object);
// The object of a handle, or nullptr.
std::shared_ptr<TKernelObject> KernelObjectOf(HANDLE Handle);

// A mutex that its owning thread may take again (and releases as often).
// Mutexes of the same non-empty name are one mutex within the process.
// nullptr on failure.
HANDLE CreateMutex(void* Attributes, BOOL InitialOwner, const char* Name);
// Only the owner releases; false otherwise.
BOOL ReleaseMutex(HANDLE Mutex);
// WAIT_OBJECT_0 when taken, WAIT_TIMEOUT, or WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds);
BOOL CloseHandle(HANDLE Handle);
