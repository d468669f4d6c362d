// Helpers of the report tests: a report on the virtual printer's A4, memos
// made quickly, prepared pages built by hand, and reading PDF files back
// with the poppler tools.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/tests/TestDataSet.h"
#include "platform/tests/TestFiles.h"
#include "report/FR_Class.h"
#include "report/FR_DBSet.h"

namespace reporttest {

// The search path the program started with: some fixtures empty PATH.
inline const std::string OriginalPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

inline bool HaveTool(const char* Name) {
  return std::system(("PATH='" + OriginalPath + "' command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Shell(const std::string& Cmd) {
  std::string Out;
  if (FILE* F = popen(("PATH='" + OriginalPath + "'; " + Cmd).c_str(), "r")) {
    char Buf[4096];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) Out.append(Buf, N);
    pclose(F);
  }
  return Out;
}

inline int PdfPageCount(const std::string& Pdf) {
  std::smatch M;
  std::string Info = Shell("pdfinfo '" + Pdf + "' 2>/dev/null");
  return std::regex_search(Info, M, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(M[1]) : -1;
}

inline std::string PdfTitle(const std::string& Pdf) {
  std::smatch M;
  std::string Info = Shell("pdfinfo '" + Pdf + "' 2>/dev/null");
  return std::regex_search(Info, M, std::regex(R"(Title:\s+([^\n]*))")) ? std::string(M[1]) : std::string();
}

// The text of one page (1-based), layout kept.
inline std::string PdfPageText(const std::string& Pdf, int Page) {
  return Shell("pdftotext -layout -f " + std::to_string(Page) + " -l " + std::to_string(Page) + " '" + Pdf +
               "' - 2>/dev/null");
}

inline std::string PdfText(const std::string& Pdf) { return Shell("pdftotext -layout '" + Pdf + "' - 2>/dev/null"); }

// Width and height in points of each page, as it lies.
inline std::vector<std::pair<double, double>> PdfPageSizes(const std::string& Pdf) {
  std::vector<std::pair<double, double>> R;
  std::string Info = Shell("pdfinfo -f 1 -l 9999 '" + Pdf + "' 2>/dev/null");
  std::regex SizeRe(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)"), RotRe(R"(Page\s+(\d+) rot:\s+(\d+))");
  for (std::sregex_iterator I(Info.begin(), Info.end(), SizeRe), E; I != E; ++I) {
    size_t N = std::stoul((*I)[1]) - 1;
    if (R.size() <= N) R.resize(N + 1);
    R[N] = {std::stod((*I)[2]), std::stod((*I)[3])};
  }
  for (std::sregex_iterator I(Info.begin(), Info.end(), RotRe), E; I != E; ++I) {
    size_t N = std::stoul((*I)[1]) - 1;
    if (N < R.size() && std::stoi((*I)[2]) % 180 == 90) std::swap(R[N].first, R[N].second);
  }
  return R;
}

// Renders a page to PNG at 96 dots per inch into VELTRANE_PNG_DIR (when set)
// under the name given, for a person to look at.
inline void KeepPng(const std::string& Pdf, int Page, const std::string& Name) {
  if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
    Shell("pdftoppm -png -r 96 -f " + std::to_string(Page) + " -l " + std::to_string(Page) + " -singlefile '" + Pdf +
          "' '" + std::string(Dir) + "/" + Name + "'");
}

inline std::vector<Byte> Hex(const char* Text) {
  std::vector<Byte> Out;
  for (const char* P = Text; *P;) {
    while (*P == ' ') ++P;
    if (!*P) break;
    Out.push_back(Byte(std::stoi(std::string(P, 2), nullptr, 16)));
    P += 2;
  }
  return Out;
}

inline std::vector<Byte> Bytes(TMemoryStream& S) {
  const Byte* P = static_cast<const Byte*>(S.Memory());
  return std::vector<Byte>(P, P + S.Size());
}

// One A4 portrait page holding the memo "Memo1" at (20, 30, 96, 18) reading "1",
// as a prepared-report file.
inline const char* const Prepared158 =
    "18 00 0f 00 56 69 72 74 75 61 6c 20 70 72 69 6e 74 65 72 00 01 00 00 00 9e 00 00 00 09 00 34 08 00 00 9a 0b "
    "00 00 00 ff ff ff ff 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 18 00 05 00 4d 65 6d 6f 31 00 02 00 "
    "14 00 00 00 1e 00 00 00 60 00 00 00 12 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 00 00 ff ff ff 1f 01 00 "
    "01 00 31 00 00 00 00 00 00 02 00 00 00 01 00 00 00 00 05 00 41 72 69 61 6c 00 0a 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 01 00 02 00 00 00 00 00 00 00";

// A report on the virtual printer, owned by Owner, with one A4 page, made current.
class ReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    WorkingDir = std::filesystem::current_path();
    Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
    Prn->SetPrinterInfo(9, 0, 0, 0, -1);
    DocMode = dmDesigning;
    frVersion = frCurrentVersion;
    Owner = std::make_unique<TComponent>(nullptr);
    Report = std::make_unique<TfrReport>(Owner.get());
    Report->SetName("frReport1");
    CurReport = MasterReport = Report.get();
    Report->Pages->Add();
    Page = (*Report->Pages)[0];
    CurPage = Page;
  }
  void TearDown() override {
    if (Application) Application->OnMessage = nullptr;
    CurPage = nullptr;
    CurReport = MasterReport = nullptr;
    CurView = nullptr;
    Report.reset();
    Owner.reset();
    DocMode = dmDesigning;
    ErrorFlag = false;
    ErrorStr.clear();
    // An open dialog makes the chosen file's folder the working one, and a test's
    // folder goes when it ends: the next test starts where this one did.
    std::error_code Ignored;
    std::filesystem::current_path(WorkingDir, Ignored);
  }
  TfrMemoView* Memo(Integer X, Integer Y, Integer W, Integer H, const String& Text) {
    auto* M = new TfrMemoView;
    M->CreateUniqueName();
    M->SetBounds(X, Y, W, H);
    if (!Text.empty()) M->Memo->SetText(Text);
    Page->Add(M);
    return M;
  }
  // A prepared page of the page's paper holding the memos given, each
  // written as the build writes it.
  void AddPreparedPage(const std::vector<TfrMemoView*>& Memos, TfrPage* Paper = nullptr) {
    TfrEMFPages* E = Report->EMFPages;
    E->Add(Paper ? Paper : Page);
    TfrPageInfo* P = E->Pages(E->Count() - 1);
    for (TfrMemoView* M : Memos) M->Print(P->Stream);
  }
  std::unique_ptr<TComponent> Owner;
  std::unique_ptr<TfrReport> Report;
  std::filesystem::path WorkingDir;
  TfrPage* Page = nullptr;
};

// What a prepared page holds: each object's kind, place, size and text.
struct TPrinted {
  Integer Page, X, Y;
  String Text;
  Integer W = 0, H = 0;
  Byte Typ = gtMemo;
};

// Reports built from bands and memos on the first page, read back from the
// prepared pages.
class BuildTest : public ReportTest {
protected:
  void SetUp() override {
    ReportTest::SetUp();
    Report->ShowProgress = false;
  }
  TfrBandView* Band(Integer Typ, Integer Top, Integer Height, const String& Source = "", TfrPage* On = nullptr) {
    auto* B = new TfrBandView;
    B->SetBandType(Typ);
    B->CreateUniqueName();
    B->SetBounds(0, Top, 700, Height);
    B->FormatStr = Source;
    (On ? On : Page)->Add(B);
    return B;
  }
  // A vertical band of a cross-tab.
  TfrBandView* CrossBand(Integer Typ, Integer Left, Integer Width, const String& Source = "") {
    TfrBandView* B = Band(Typ, 0, 1000, Source);
    B->SetBounds(Left, 0, Width, 1000);
    return B;
  }
  std::vector<TPrinted> Build() {
    EXPECT_TRUE(Report->PrepareReport());
    return Printed();
  }
  std::vector<TPrinted> Printed(TfrReport* From = nullptr) {
    std::vector<TPrinted> R;
    TfrEMFPages* E = (From ? From : Report.get())->EMFPages;
    for (Integer I = 0; I < E->Count(); ++I) {
      E->PageToObjects(I);
      for (TfrView* V : E->Pages(I)->Page->Objects) {
        String T = V->Memo->Text();
        while (!T.empty() && (T.back() == '\n' || T.back() == '\r')) T.pop_back();
        T.erase(std::remove(T.begin(), T.end(), '\x01'), T.end());
        R.push_back({I, V->x, V->y, T, V->dx, V->dy, V->Typ});
      }
    }
    return R;
  }
  static std::vector<Integer> Ys(const std::vector<TPrinted>& P, Integer PageIndex) {
    std::vector<Integer> R;
    for (const TPrinted& X : P)
      if (X.Page == PageIndex) R.push_back(X.Y);
    return R;
  }
  static std::vector<String> Texts(const std::vector<TPrinted>& P, const String& Prefix = "") {
    std::vector<String> R;
    for (const TPrinted& X : P)
      if (X.Text.rfind(Prefix, 0) == 0) R.push_back(X.Text);
    return R;
  }
  static Integer CountOn(const std::vector<TPrinted>& P, Integer PageIndex) { return Integer(Ys(P, PageIndex).size()); }
  // A dataset of rows under the report's owner, walked by a report dataset
  // named "ds" + Name.
  TTestDataSet* Table(const std::vector<std::pair<String, TFieldType>>& Fields,
                      const std::vector<std::vector<Variant>>& Rows, const String& Name = "T") {
    auto* T = new TTestDataSet(Owner.get());
    T->SetName(Name);
    for (auto& [N, Ty] : Fields) T->AddFieldDef(N, Ty, Ty == ftString ? 10 : 0);
    for (auto& R : Rows) T->AddRow(R);
    auto* D = new TfrDBDataSet(Owner.get());
    D->SetName("ds" + Name);
    D->SetDataSet(T);
    return T;
  }
};

}  // namespace reporttest
