#include "app/QueryWait.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Threads.h"

IMPLEMENT_CLASS(TfrmQueryWait, p) {
  p.Field("lblWaiting", &TfrmQueryWait::lblWaiting);
  p.Field("btnCancel", &TfrmQueryWait::btnCancel);
}

namespace {

using WaitClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A call that ends within this time never lets a message through: most calls are short, and
// handling input in the middle of one would run the program's code where it does not expect it.
constexpr milliseconds QuietWait{100};
constexpr milliseconds BoxDelay{1000};
constexpr milliseconds BreakRepeat{250};

TfrmQueryWait* ShownBox = nullptr;
TControl* StopControl = nullptr;

// The statement waited for now: its session, and whether the stop control asked to break it.
struct TRunningWait {
  TOracleSession* Session;
  bool StopAsked = false;
};
TRunningWait* RunningWait = nullptr;

void BreakQuietly(TOracleSession* Session) {
  try {
    Session->BreakExecution();
  } catch (const Exception&) {
    // The repeated breaks try again; the box, when it shows, says what failed.
  }
}

// The top-level window that shows the stop control now, if it takes input; else nullptr.
HWND StopControlWindow() {
  TControl* C = StopControl;
  if (!C || !C->Visible() || !C->Parent() || !C->Parent()->Showing() || !C->Parent()->HandleAllocated())
    return nullptr;
  HWND Top = GetAncestor(C->Parent()->Handle(), GA_ROOT);
  return Top && IsWindowVisible(Top) && IsWindowEnabled(Top) ? Top : nullptr;
}

// Whether Msg is input for the window Live that must not reach it while a statement runs: all of
// it but the mouse on the stop control (and the rest of a press begun there).
bool StopsAtLiveWindow(const MSG& Msg, HWND Live) {
  const UINT K = Msg.message;
  const bool Mouse = K >= WM_MOUSEFIRST && K <= WM_MOUSELAST;
  const bool Input = Mouse || (K >= WM_KEYFIRST && K <= WM_KEYLAST) ||
                     (K >= WM_NCMOUSEMOVE && K <= WM_NCMBUTTONDBLCLK) || K == WM_SYSCOMMAND || K == WM_CLOSE;
  if (!Input || !Msg.hwnd || GetAncestor(Msg.hwnd, GA_ROOT) != Live) return false;
  if (!Mouse || K == WM_MOUSEWHEEL || !StopControl) return true;
  if (GetCapture() == Msg.hwnd && (K == WM_MOUSEMOVE || K == WM_LBUTTONUP || K == WM_RBUTTONUP || K == WM_MBUTTONUP))
    return false;
  TPoint P{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
  ClientToScreen(Msg.hwnd, &P);
  const TPoint At = StopControl->ClientToScreen({0, 0});
  return P.X < At.X || P.Y < At.Y || P.X >= At.X + StopControl->Width() || P.Y >= At.Y + StopControl->Height();
}

// Runs one call at a time on its own thread, which waits for the next.
class TCallWorker {
public:
  ~TCallWorker() {
    {
      std::lock_guard<std::mutex> Lock(FLock);
      FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
  }
  void Start(void (*Call)(void*), void* Context) {
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FThread.joinable()) FThread = std::thread([this] { Loop(); });
    FCall = Call;
    FContext = Context;
    FDone = false;
    FError = nullptr;
    FWake.notify_all();
  }
  // Whether the call has returned, waiting up to For for it.
  bool WaitDone(milliseconds For) {
    std::unique_lock<std::mutex> Lock(FLock);
    return FEnded.wait_for(Lock, For, [this] { return FDone; });
  }
  void RaiseError() {
    std::exception_ptr E;
    {
      std::lock_guard<std::mutex> Lock(FLock);
      std::swap(E, FError);
    }
    if (E) std::rethrow_exception(E);
  }

private:
  void Loop() {
    std::unique_lock<std::mutex> Lock(FLock);
    for (;;) {
      FWake.wait(Lock, [this] { return FStop || FCall; });
      if (!FCall) return;
      void (*Call)(void*) = std::exchange(FCall, nullptr);
      void* Context = FContext;
      Lock.unlock();
      std::exception_ptr E;
      try {
        Call(Context);
      } catch (...) {
        E = std::current_exception();
      }
      Lock.lock();
      FError = E;
      FDone = true;
      FEnded.notify_all();
    }
  }

  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FWake, FEnded;
  void (*FCall)(void*) = nullptr;
  void* FContext = nullptr;
  bool FDone = false, FStop = false;
  std::exception_ptr FError;
};

// The program's visible top-level windows take no input while a statement runs: what a user
// started then would find the connection busy. Painting goes on.
// The window showing the stop control stays enabled, and the application drops its input but the
// clicks on that control.
class TWindowsWait {
public:
  TWindowsWait() : FActiveBefore(GetActiveWindow()), FLive(StopControlWindow()) {
    if (FLive) {
      FOuterFilter = Application->OnMessage;
      const HWND Live = FLive;
      const TMessageEvent Outer = FOuterFilter;
      Application->OnMessage = [Live, Outer](MSG& Msg, bool& Handled) {
        if (StopsAtLiveWindow(Msg, Live)) {
          Handled = true;
          // A click there took the activation from the box: Escape goes to the box again.
          if (ShownBox && ShownBox->HandleAllocated() && GetActiveWindow() != ShownBox->Handle()) {
            SetActiveWindow(ShownBox->Handle());
            if (ShownBox->btnCancel->CanFocus()) ShownBox->btnCancel->SetFocus();
          }
          return;
        }
        if (Outer) Outer(Msg, Handled);
      };
      StopControl->SetEnabled(true);
    }
    if (!Screen) return;
    for (Integer I = 0; I < Screen->CustomFormCount(); ++I) {
      TCustomForm* F = Screen->CustomForms(I);
      if (F->HandleAllocated() && !F->Parent() && F->Handle() != FLive && IsWindowVisible(F->Handle()) &&
          IsWindowEnabled(F->Handle())) {
        EnableWindow(F->Handle(), false);
        FDisabled.push_back(F->Handle());
      }
    }
  }
  ~TWindowsWait() {
    if (FLive) {
      Application->OnMessage = FOuterFilter;
      if (StopControl) StopControl->SetEnabled(false);
    }
    for (HWND H : FDisabled)
      if (IsWindow(H)) EnableWindow(H, true);
    if (FActiveBefore && IsWindow(FActiveBefore)) SetActiveWindow(FActiveBefore);
  }
  TWindowsWait(const TWindowsWait&) = delete;
  TWindowsWait& operator=(const TWindowsWait&) = delete;

private:
  HWND FActiveBefore;
  HWND FLive;
  TMessageEvent FOuterFilter;
  std::vector<HWND> FDisabled;
};

void WaitWithWindows(TOracleSession* Session, TCallWorker& Worker) {
  const WaitClock::time_point Start = WaitClock::now();
  TRunningWait Running{Session};
  struct TShownBox {
    TfrmQueryWait* Outer = ShownBox;
    TRunningWait* OuterWait = RunningWait;
    ~TShownBox() {
      ShownBox = Outer;
      RunningWait = OuterWait;
    }
  } Shown;
  RunningWait = &Running;
  TWindowsWait Windows;
  std::unique_ptr<TfrmQueryWait> Box;
  WaitClock::time_point LastBreak;
  while (!Worker.WaitDone(milliseconds(20))) {
    Application->ProcessMessages();
    const WaitClock::time_point Now = WaitClock::now();
    if (!Box && Now - Start >= BoxDelay) {
      Box = std::make_unique<TfrmQueryWait>(Application, Session);
      Box->Show();
      if (Box->btnCancel->CanFocus()) Box->btnCancel->SetFocus();
      ShownBox = Box.get();
      // A stop asked before the box showed: the box says so.
      if (Running.StopAsked) Box->btnCancel->Click();
    }
    const bool Cancelled = Running.StopAsked || (Box && Box->Cancelled());
    if (Cancelled && Now - LastBreak >= BreakRepeat) {
      if (LastBreak != WaitClock::time_point()) {
        if (Box)
          Box->BreakAgain();
        else
          BreakQuietly(Session);
      }
      LastBreak = Now;
    }
  }
}

}  // namespace

TfrmQueryWait::TfrmQueryWait(TComponent* Owner, TOracleSession* Session) : TForm(Owner), FSession(Session) {
  SetName("frmQueryWait");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetFormStyle(fsStayOnTop);
  SetText("Query running");
  SetClientWidth(260);
  SetClientHeight(86);
  lblWaiting = new TLabel(this);
  lblWaiting->SetParent(this);
  lblWaiting->SetBounds(16, 16, 228, 16);
  lblWaiting->SetCaption("Executing query...");
  btnCancel = new TButton(this);
  btnCancel->SetParent(this);
  btnCancel->SetBounds(92, 46, 75, 25);
  btnCancel->SetText("Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetDefault(true);
  btnCancel->OnClick = [this](TObject* Sender) { btnCancelClick(Sender); };
  // Closing the box is asking to stop: the statement's end closes it.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    CanClose = false;
    Break();
  };
}

void TfrmQueryWait::btnCancelClick(TObject* Sender) { Break(); }

void TfrmQueryWait::Break() {
  if (!FCancelled) lblWaiting->SetCaption("Cancelling the query...");
  FCancelled = true;
  BreakAgain();
}

void TfrmQueryWait::BreakAgain() {
  try {
    FSession->BreakExecution();
  } catch (const Exception& E) {
    lblWaiting->SetCaption(E.Message());
  }
}

TfrmQueryWait* QueryWaitBox() { return ShownBox; }

void SetQueryStopControl(TControl* Control) {
  StopControl = Control;
  if (Control) Control->SetEnabled(false);
}

void RemoveQueryStopControl(TControl* Control) {
  if (StopControl == Control) StopControl = nullptr;
}

bool StopRunningQuery() {
  if (ShownBox) {
    ShownBox->btnCancel->Click();
    return true;
  }
  if (!RunningWait) return false;
  RunningWait->StopAsked = true;
  BreakQuietly(RunningWait->Session);
  return true;
}

void RunLongClientCall(TOracleSession* Session, void (*Call)(void* Context), void* Context) {
  // A query thread's calls, and calls made before the application runs, wait in place.
  if (!IsMainThread() || !Application) {
    Call(Context);
    return;
  }
  // A call made while another waits (a window painted meanwhile reading rows) gets a worker of
  // its own; the first one stays for the calls to come.
  static bool Busy = false;
  static TCallWorker Shared;
  std::unique_ptr<TCallWorker> Nested;
  TCallWorker& Worker = Busy ? *(Nested = std::make_unique<TCallWorker>()) : Shared;
  const bool WasBusy = Busy;
  Busy = true;
  struct TRestore {
    bool& Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } Restore{Busy, WasBusy};
  Worker.Start(Call, Context);
  if (!Worker.WaitDone(QuietWait)) {
    try {
      WaitWithWindows(Session, Worker);
    } catch (...) {
      // The call works on its caller's data: it must end before the caller goes on.
      try {
        Session->BreakExecution();
      } catch (...) {
      }
      while (!Worker.WaitDone(milliseconds(1000))) {
      }
      throw;
    }
  }
  Worker.RaiseError();
}
