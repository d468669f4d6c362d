// A statement that runs long keeps the program alive: the client call runs on
// a worker while the windows go on painting (they take no input meanwhile),
// and after a second a box "Executing query..." offers Cancel (or Escape),
// which breaks the statement; it then fails with ORA-01013.
#pragma once

#include "oracle/Oracle.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// The box shown while a statement runs long.
class TfrmQueryWait : public TForm {
  DECLARE_CLASS(TfrmQueryWait, TForm)
  TfrmQueryWait(TComponent* Owner, TOracleSession* Session);
  TLabel* lblWaiting = nullptr;
  TButton* btnCancel = nullptr;
  // Cancel pressed (or the box closed): the statement is being broken.
  bool Cancelled() const { return FCancelled; }
  // Breaks the statement again: a break that reached the client between two of
  // its calls (the execution and the first fetch) is not kept for the next one.
  void BreakAgain();

private:
  void btnCancelClick(TObject* Sender);
  void Break();
  TOracleSession* FSession;
  bool FCancelled = false;
};

// The access layer's long-call hook (OracleLongCallHook): runs Call(Context)
// on a worker thread and waits for it as above. Off the main thread it runs
// the call in place.
void RunLongClientCall(TOracleSession* Session, void (*Call)(void* Context), void* Context);
// The box of the statement running now, when it shows.
TfrmQueryWait* QueryWaitBox();
// A control (a tool button) that stops a statement running long as Cancel on its box does: it is
// enabled only while such a statement runs, and its window, while it shows the control, keeps
// taking the clicks on that control and no other input. One at a time; nullptr gives it up.
void SetQueryStopControl(TControl* Control);
// Gives Control up if it is the one set.
void RemoveQueryStopControl(TControl* Control);
// Breaks the statement running long, as Cancel on its box does; false when none runs.
bool StopRunningQuery();
