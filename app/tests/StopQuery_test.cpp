// A query that never ends: its box stops it, the user is told, and the program goes on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "AppTestEnv.h"
#include "app/QueryWait.h"
#include "platform/ExtCtrls.h"

using namespace apptest;

namespace {

// Counts for ever: no row repeats, so no cycle ends it.
const char* const Endless = "with C (N) as (select 1 from DUAL union all select N + 1 from C) select count(*) from C";

class StopQueryTest : public TAppTest {
protected:
  // While Run runs, calls Stop once the box shows (or, BeforeTheBox, once Cancel Query is enabled);
  // notes what the windows were then.
  void RunAndStop(TfrmMain* M, const std::function<void(TfrmQueryWait*)>& Stop, const std::function<void()>& Run,
                  bool BeforeTheBox = false) {
    EXPECT_FALSE(M->btnCancelQuery->Enabled());
    TTimer Watch(nullptr);
    Watch.SetInterval(50);
    Watch.SetOnTimer([&](TObject*) {
      TfrmQueryWait* Box = QueryWaitBox();
      if (BeforeTheBox ? !M->btnCancelQuery->Enabled() : !Box) return;
      Watch.SetEnabled(false);
      // What the user sees meanwhile: the box, and the main window taking no click but one on
      // Cancel Query.
      BoxText = Box ? Box->lblWaiting->Caption() : "(no box)";
      CancelEnabled = M->btnCancelQuery->Enabled();
      const TNotifyEvent RunTrial = M->btnRunQuery->OnClick;
      MainTookInput = false;
      M->btnRunQuery->OnClick = [this](TObject*) { MainTookInput = true; };
      Click(M->btnRunQuery);
      M->btnRunQuery->OnClick = RunTrial;
      Stop(Box);
    });
    // Should nothing stop it, every session is broken after a while: the test then fails, not hangs.
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
    std::thread Guard([&] {
      std::unique_lock<std::mutex> L(Lock);
      if (Ended.wait_for(L, std::chrono::seconds(60), [&] { return Done; })) return;
      TList* All = TOracleSession::Sessions()->LockList();
      for (Integer I = 0; I < All->Count(); ++I) static_cast<TOracleSession*>(All->Items(I))->BreakExecution();
      TOracleSession::Sessions()->UnlockList();
    });
    const auto Start = std::chrono::steady_clock::now();
    Run();
    {
      std::lock_guard<std::mutex> L(Lock);
      Done = true;
    }
    Ended.notify_all();
    Guard.join();
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    EXPECT_EQ(BoxText, BeforeTheBox ? "(no box)" : "Executing query...");
    EXPECT_FALSE(MainTookInput);
    EXPECT_LT(Seconds, 20);
    EXPECT_EQ(QueryWaitBox(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(M->Handle()));
    EXPECT_FALSE(M->btnCancelQuery->Enabled());
  }
  String BoxText;
  bool MainTookInput = true, CancelEnabled = false;
};

TEST_F(StopQueryTest, ATrialThatNeverEndsStopsFromTheBoxAndTheNextOneRuns) {
  struct Case {
    const char* How;
    std::function<void(TfrmQueryWait*)> Stop;
    bool BeforeTheBox = false;
  };
  TfrmMain* Main = nullptr;
  const Case Cases[] = {
      {"Cancel", [](TfrmQueryWait* Box) { Click(Box->btnCancel); }},
      {"Escape", [](TfrmQueryWait*) { Key(VK_ESCAPE); }},
      {"closed", [](TfrmQueryWait* Box) { Box->Close(); }},
      {"Cancel Query", [&](TfrmQueryWait*) { Click(Main->btnCancelQuery); }},
      {"Cancel Query before the box", [&](TfrmQueryWait*) { Click(Main->btnCancelQuery); }, true},
  };
  AsUser("admin", [&](TfrmMain* M) {
    Main = M;
    M->DCGroupBar1->SetActiveGroupIndex(1);
    Application->ProcessMessages();
    ASSERT_TRUE(M->qTree->Locate("RECORDID", 8, {}));
    M->PageControl2->SetActivePage(M->tsSQL);
    for (const Case& C : Cases) {
      SCOPED_TRACE(C.How);
      Boxes.clear();
      M->moSQL->SetText(Endless);
      RunAndStop(M, C.Stop, [&] { Click(M->btnRunQuery); }, C.BeforeTheBox);
      // The button that stops it is there to press while the trial runs.
      EXPECT_TRUE(CancelEnabled);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_NE(Boxes[0].Text.find("ORA-01013: user requested cancel of current operation"), String::npos)
          << Boxes[0].Text;
      EXPECT_NE(M->pnlErrorMsg->Caption().find("ORA-01013"), String::npos);
      EXPECT_FALSE(M->qTrial->Active());
      // The same session answers the next query at once.
      M->moSQL->SetText("select UNAME from VTUSER order by UNAME");
      Click(M->btnRunQuery);
      ASSERT_TRUE(M->qTrial->Active());
      EXPECT_EQ(M->qTrial->FieldByName("UNAME")->AsString(), "ADMIN");
      EXPECT_EQ(Boxes.size(), 1u);
      M->qTree->Cancel();
    }
  });
}

// A node run from the root list: no data window is left behind, and the node runs again.
TEST_F(StopQueryTest, ANodeRunThatNeverEndsLeavesNoWindowAndRunsAgain) {
  auto S = Qorvex();
  S->ExecSQL(String("update UDDSQL set SQLTEXT = '") + Endless + "' where RECORDID = 8", false);
  S->Commit();
  AsUser("admin", [&](TfrmMain* M) {
    ASSERT_TRUE(M->qPick->Locate("RECORDID", 8, {}));
    RunAndStop(M, [](TfrmQueryWait* Box) { Click(Box->btnCancel); },
               [&] {
                 try {
                   M->DBGrid1DblClick(M->DBGrid1);
                   ADD_FAILURE() << "the node ran to its end";
                 } catch (const Exception& E) {
                   EXPECT_NE(E.Message().find("ORA-01013"), String::npos) << E.Message();
                 }
               });
    // Cancel Query is not shown on this side: it stays disabled, the main window taking no input.
    EXPECT_FALSE(CancelEnabled);
    EXPECT_EQ(FindChildForm("ADM8"), nullptr);
    EXPECT_EQ(M->PageControl1->PageCount(), 1);
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select UNAME from VTUSER order by UNAME' where RECORDID = 8", false);
    S->Commit();
    M->qPick->Refresh();
    ASSERT_TRUE(M->qPick->Locate("RECORDID", 8, {}));
    M->DBGrid1DblClick(M->DBGrid1);
    TfrmChild* W = FindChildForm("ADM8");
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->qRun->FieldByName("UNAME")->AsString(), "ADMIN");
  });
}

}  // namespace
