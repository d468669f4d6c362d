// Running the root node "Customers" into a data window and drilling down from
// its first row into "Orders of customer", 50 times each on a fresh sample,
// through the real main window with the dialogs answered by the modal-form
// hook. Each run and drill-down makes a new window (both are closed after
// every round). The baseline is the same SQL opened in a bare Oracle dataset
// that fetches its first 25 rows, measured in the same run; the figures are
// the time each step adds to it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/Startup.h"
#include "app/uDrillDown.h"
#include "app/uLogin.h"
#include "app/uMultiChoice.h"
#include "app/uQParams.h"
#include "app/uViewData.h"
#include "oracle/OracleData.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "samples/SampleDatabase.h"

namespace {

constexpr int Rounds = 50;
// What a step may add to the bare dataset's time.
constexpr double LimitMs = 50.0;

template <class F>
double TimeMs(F&& Step) {
  auto Start = std::chrono::steady_clock::now();
  Step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

double Median(std::vector<double> V) {
  std::nth_element(V.begin(), V.begin() + long(V.size() / 2), V.end());
  return V[V.size() / 2];
}

double Mean(const std::vector<double>& V) {
  double Sum = 0;
  for (double X : V) Sum += X;
  return Sum / double(V.size());
}

// The node's SQL in a bare dataset with its first 25 rows fetched.
double BareOpen(TOracleSession* S, const String& SQL, const String& Var, const String& Value) {
  return TimeMs([&] {
    TOracleDataSet D(nullptr);
    D.SetSession(S);
    D.SetReadBuffer(25);
    D.QueryAllRecords = false;
    D.SQL()->SetText(SQL);
    D.DeclareVariable(Var, otString);
    D.SetVariable(Var, Value);
    if (Var == "LIKE_NAME") {
      D.DeclareVariable("LIKE_REGION", otString);
      D.SetVariable("LIKE_REGION", "%%");
    }
    D.Open();
    for (int I = 0; I < 24 && !D.Eof(); ++I) D.Next();
  });
}

struct Figures {
  std::vector<double> Bare, Run, BareDrill, Drill;
};

void Rounds50(TfrmMain* M, Figures& F) {
  const String Customers = "select CUST_ID, NAME, CITY, REGION, SEGMENT from CUSTOMERS where NAME like :LIKE_NAME "
                           "and REGION like :LIKE_REGION order by NAME";
  const String Orders =
      "select ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT from ORDERS where CUST_ID = :CUST_ID order by ORDER_DATE desc";
  for (int R = 0; R < Rounds; ++R) {
    F.Bare.push_back(BareOpen(M->OracleSession1, Customers, "LIKE_NAME", "%%"));
    M->qPick->Locate("DESCRIPTION", "Customers", {});
    F.Run.push_back(TimeMs([&] {
      M->DBGrid1DblClick(M->DBGrid1);
      Application->ProcessMessages();
    }));
    TfrmChild* Sales1 = FindChildForm("SALES1");
    if (!Sales1 || Sales1->qRun->IsEmpty()) {
      std::fprintf(stderr, "the run showed no rows\n");
      std::exit(1);
    }
    Sales1->qRun->First();
    const String Id = Sales1->qRun->FieldByName("CUST_ID")->AsString();
    F.BareDrill.push_back(BareOpen(M->OracleSession1, Orders, "CUST_ID", Id));
    F.Drill.push_back(TimeMs([&] {
      Sales1->dxDBGrid1DblClick(Sales1);
      Application->ProcessMessages();
    }));
    TfrmChild* Sales2 = FindChildForm("SALES2");
    if (!Sales2) {
      std::fprintf(stderr, "the drill-down opened no window\n");
      std::exit(1);
    }
    Sales2->BtnCloseClick(Sales2);
    Sales1->BtnCloseClick(Sales1);
    Application->ProcessMessages();
  }
}

}  // namespace

int main() {
  char Template[] = "/tmp/node-run-XXXXXX";
  const String Root = mkdtemp(Template);
  const String Config = Root + "/config";
  std::filesystem::create_directories(Config);
  setenv("LITEOCI_CONFIG_DIR", Config.c_str(), 1);
  setenv("VELTRANE_CONFIG_DIR", Config.c_str(), 1);
  setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
  SetRegistryDirectory(Config);
  OCIDLL = LITEOCI_LIBRARY;
  CreateSampleDatabase(Root + "/sample", Date());
  std::ofstream(Config + "/databases") << "VELTRANE = " << Root << "/sample\n";
  {
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    Reg.OpenKey("\\Software\\Quillmar\\Veltrane\\Database", true);
    Reg.WriteString("DatabaseName", "VELTRANE");
    Reg.WriteString("UserName", "QORVEX");
    Reg.WriteString("Password", "QORVEX");
  }
  InitApplication();
  RegisterVeltraneClasses();
  InstallVeltraneHooks();
  int BoxCount = 0;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    std::fprintf(stderr, "box: %s\n", R.Text.c_str());
    ++BoxCount;
    return mrOk;
  });
  // Every name and region: the first 25 of all customers.
  SetModalFormHook<TfrmQParams>([](TfrmQParams*) { return mrOk; });
  SetModalFormHook<TfrmMultiChoice>([](TfrmMultiChoice* D) {
    D->DataSource1->DataSet()->Locate("DESCRIPTION", "Orders of customer", {});
    return mrOk;
  });
  Figures F;
  SetModalFormHook<TfrmMain>([&](TfrmMain* M) {
    Rounds50(M, F);
    return mrCancel;
  });
  Application->CreateForm(frmLogin);
  frmLogin->Show();
  frmLogin->edUserName->SetText("ADMIN");
  frmLogin->edPassword->SetText("ADMIN");
  frmLogin->btnLoginClick(nullptr);
  delete frmLogin;
  std::error_code Ec;
  std::filesystem::remove_all(Root, Ec);
  if (F.Run.size() != size_t(Rounds) || BoxCount) {
    std::fprintf(stderr, "the rounds did not run\n");
    return 1;
  }
  const double Bare = Median(F.Bare), Run = Median(F.Run), BareDrill = Median(F.BareDrill), Drill = Median(F.Drill);
  std::printf("%d rounds, medians (means)\n", Rounds);
  std::printf("  bare dataset, Customers, 25 rows:  %7.2f ms (%.2f)\n", Bare, Mean(F.Bare));
  std::printf("  run of Customers into a window:    %7.2f ms (%.2f), %.2f x bare, adds %.2f ms (limit %.0f)\n", Run,
              Mean(F.Run), Run / Bare, Run - Bare, LimitMs);
  std::printf("  bare dataset, Orders of customer:  %7.2f ms (%.2f)\n", BareDrill, Mean(F.BareDrill));
  std::printf("  drill-down into a new window:      %7.2f ms (%.2f), %.2f x bare, adds %.2f ms (limit %.0f)\n", Drill,
              Mean(F.Drill), Drill / BareDrill, Drill - BareDrill, LimitMs);
  return Run - Bare <= LimitMs && Drill - BareDrill <= LimitMs ? 0 : 2;
}
