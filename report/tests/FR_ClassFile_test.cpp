/*
 * Checks the report file format and the evaluation of expressions and scripts. The usual path is
 * Build, Save, Load and Save again, with the two byte runs compared; damaged, cut and older files
 * take the same path and are judged by what was kept. Load goes through LoadFromStream, whose
 * errors arrive as message boxes collected in Boxes, while ReadFromStream and LoadFromFileChecked
 * raise them. The tests share globals such as Prn, CurReport, CurPage, CurView and frVariables, so
 * the fixture sets a known start and clears up after each test. FrValuesTest adds a current report
 * and page, which names in expressions are looked up against.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <filesystem>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"
#include "platform/tests/TestDataSet.h"
#include "platform/tests/TestFiles.h"
#include "report/FR_Class.h"
#include "report/tests/ReportTestKit.h"

namespace {
using reporttest::Bytes;
using reporttest::Hex;


// Where two byte runs first differ, for failure messages.
String FirstDiff(const std::vector<Byte>& A, const std::vector<Byte>& B) {
  // Stops at the first unequal byte or at the end of the shorter run. If one run is the start of
  // the other, the side that has ended is printed as -1.
  size_t I = 0;
  while (I < A.size() && I < B.size() && A[I] == B[I]) ++I;
  if (I == A.size() && I == B.size()) return "equal";
  return Format("sizes %d and %d, first difference at %d: %d against %d",
                {Integer(A.size()), Integer(B.size()), Integer(I), I < A.size() ? Integer(A[I]) : -1,
                 I < B.size() ? Integer(B[I]) : -1});
}

void Fill(TMemoryStream& S, const std::vector<Byte>& B) {
  S.Clear();
  S.WriteBuffer(B.data(), Integer(B.size()));
  // Readers start at the current position, which stands at the end after the write.
  S.SetPosition(0);
}

// One page with one memo, as hex. SmallFileLoadsAndSavesByteForByte lists the values read from it
// and compares the saved bytes, so this image also pins the order and width of the fields written.
const char* const File248 =
    "18 00 00 00 00 01 00 01 00 ff ff ff ff ff 09 00 00 00 34 08 00 00 9a 0b 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 ff ff ff ff 00 00 ff ff 01 00 00 00 00 00 00 00 00 05 00 50 61 67 65 31 00 00 04 00 46 "
    "6f 72 6d 00 0f 00 00 80 dc 00 00 00 78 00 00 00 7c 01 00 00 2c 01 00 00 01 00 00 00 00 00 e9 00 00 00 05 00 "
    "4d 65 6d 6f 31 00 02 00 14 00 00 00 1e 00 00 00 60 00 00 00 12 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 "
    "00 00 ff ff ff 1f 2e 02 00 00 00 00 00 01 00 07 00 5b 50 41 47 45 23 5d 00 00 00 00 ff ff 00 00 00 00 00 02 "
    "00 00 00 01 00 00 00 00 05 00 41 72 69 61 6c 00 0a 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 02 00 00 00 "
    "00 00 ff ff ff 00 00 00 00 02 00 00 00 00 00 00 00 fe fe ff 00 00 00 00 00 00 00 00 00 00 00 00";

class FrReportFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    UseVirtual();
    DocMode = dmDesigning;
    Boxes.clear();
    // Answers each box at once with mrOk, so a load runs on without a user, and keeps it as
    // "caption|text" for the test to compare.
    SetMessageBoxHook([this](TMessageBoxRequest& R) {
      Boxes.push_back(R.Caption + "|" + R.Text);
      return mrOk;
    });
    // The process number keeps test programs running side by side out of each other's files.
    Dir = std::filesystem::temp_directory_path() / ("frfile-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it has to go before the fixture does.
    SetMessageBoxHook(nullptr);
    CurReport = nullptr;
    CurPage = nullptr;
    CurView = nullptr;
    frVariables.Clear();
    std::filesystem::remove_all(Dir);
  }
  static void UseVirtual() {
    // The printer comes first and its paper second: the paper settings apply to the printer
    // selected at that moment.
    Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
    Prn->SetPrinterInfo(9, 0, 0, 0, -1);
  }
  static void UsePdf() { Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName)); }
  String Path(const char* Name) const { return (Dir / Name).string(); }

  // Two pages (the second A5 landscape), one object of each kind, a dictionary.
  static void Build(TfrReport& R) {
    CurReport = &R;
    R.Pages->Add();
    R.Pages->Add();
    // Taken by index and not as the pages just added. With a report that already had one page, as
    // in MissingFileChangesNothing, the objects go to its first two pages and the third stays
    // empty.
    TfrPage* P1 = (*R.Pages)[0];
    TfrPage* P2 = (*R.Pages)[1];
    P2->ChangePaper(11, 0, 0, -1, 1);
    auto* M = new TfrMemoView;
    M->Name = "Memo1";
    M->SetBounds(20, 30, 200, 18);
    M->Memo->Add("[Orders.Amount]");
    M->Script->Add("if Value > 10 then FillColor := clRed");
    M->HighlightStr = "Value > 100";
    M->Tag = "[PAGE#]";
    frParseFormatText("N9,2", M->Format, M->FormatStr);
    // The order of the Add calls matters: tests expect the memo at index 0 and the master band at
    // index 2 of this page.
    P1->Add(M);
    auto* Pic = new TfrPictureView;
    Pic->Name = "Picture1";
    Pic->SetBounds(10, 60, 40, 40);
    TBitmap B;
    B.SetSize(16, 16);
    B.Canvas()->Brush()->SetColor(clBlue);
    B.Canvas()->FillRect(TRect{0, 0, 16, 16});
    Pic->Picture->SetGraphic(&B);
    P1->Add(Pic);
    auto* Master = new TfrBandView;
    Master->Name = "MasterData1";
    Master->SetBandType(btMasterData);
    Master->SetBounds(0, 120, 0, 30);
    Master->ChildBand = "Child1";
    Master->Columns = 2;
    Master->FormatStr = "frDBDataSet1";
    P1->Add(Master);
    auto* Child = new TfrBandView;
    Child->Name = "Child1";
    Child->SetBandType(btChild);
    Child->SetBounds(0, 160, 0, 20);
    P1->Add(Child);
    auto* Sub = new TfrSubReportView;
    Sub->Name = "SubReport1";
    // Page numbers count from 0, so this points at P2 when Build starts from an empty report.
    Sub->SubPage = 1;
    Sub->SetBounds(10, 190, 100, 20);
    P1->Add(Sub);
    auto* L = new TfrLineView;
    L->Name = "Line1";
    L->SetBounds(10, 20, 300, 0);
    P2->Add(L);
    // A leading space marks a category. It is stored like a variable with an empty value, so it
    // counts in Variables.Count(), and GetCategoryList gives it back without the space.
    R.Dictionary->Variables.SetVariable(" Totals", "");
    R.Dictionary->Variables.SetVariable("Grand", "SUM([Amount])");
    R.Dictionary->FieldAliases.SetVariable("Orders.Amount", "Amount");
    R.Dictionary->BandDataSources.SetVariable("dsOrders", "Orders");
  }
  static std::vector<Byte> Save(TfrReport& R) {
    TMemoryStream S;
    R.SaveToStream(&S);
    return Bytes(S);
  }
  static void Load(TfrReport& R, const std::vector<Byte>& B) {
    TMemoryStream S;
    Fill(S, B);
    R.LoadFromStream(&S);
  }

  std::vector<String> Boxes;
  std::filesystem::path Dir;
};

TEST_F(FrReportFileTest, SmallFileLoadsAndSavesByteForByte) {
  TfrReport R(nullptr);
  Load(R, Hex(File248));
  EXPECT_TRUE(Boxes.empty());
  ASSERT_EQ(R.Pages->Count(), 1);
  TfrPage* P = (*R.Pages)[0];
  EXPECT_EQ(P->Name, "Page1");
  EXPECT_EQ(P->pgSize, 9);
  EXPECT_EQ(P->pgWidth, 2100);
  EXPECT_EQ(P->pgHeight, 2970);
  EXPECT_EQ(P->pgOr, 0);
  EXPECT_EQ(P->pgBin, -1);
  // The flag is kept as the 16-bit word of the file, so set means 0xFFFF here and not 1.
  EXPECT_EQ(P->UseMargins, 0xFFFF);
  EXPECT_EQ(P->ColCount, 1);
  EXPECT_EQ(P->Caption, "Form");
  EXPECT_EQ(P->FormRect, (TRect{220, 120, 600, 420}));
  ASSERT_EQ(P->Count(), 1);
  auto* M = dynamic_cast<TfrMemoView*>(P->Object(0));
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Name, "Memo1");
  EXPECT_EQ((TRect{M->x, M->y, M->dx, M->dy}), (TRect{20, 30, 96, 18}));
  EXPECT_EQ(M->Memo->Text(), "[PAGE#]\r\n");
  EXPECT_EQ(M->Flags, 3);
  EXPECT_EQ(M->Font->Name(), "Arial");
  EXPECT_EQ(M->Font->Size(), 10);
  EXPECT_TRUE(Prn->IsVirtual());
  EXPECT_EQ(R.Dictionary->Variables.Count(), 0);
  // The file holds the printer's name, so equal bytes also depend on the virtual printer still
  // being selected.
  std::vector<Byte> Again = Save(R);
  EXPECT_EQ(Again, Hex(File248)) << FirstDiff(Again, Hex(File248));
}

// A report file of format 22: zero-terminated strings, no names, no end
// positions. Two pages, a memo on each.
std::vector<Byte> Version22File() {
  std::vector<Byte> B{22};
  auto Int = [&](Integer V) {
    // Low byte first: 2100 is 0x0834 and goes out as 34 08 00 00.
    for (int I = 0; I < 4; ++I) B.push_back(Byte(V >> (8 * I)));
  };
  auto Word16 = [&](Integer V) {
    B.push_back(Byte(V));
    B.push_back(Byte(V >> 8));
  };
  // The closing zero is the one sign of a string's end in this format, so a text must not contain
  // a zero byte.
  auto Str = [&](const std::string& S) {
    B.insert(B.end(), S.begin(), S.end());
    B.push_back(0);
  };
  Word16(0);
  Word16(0);
  // The printer name: one character, the same \x01 that a save under the virtual printer writes.
  Str("\x01");
  for (int Page = 0; Page < 2; ++Page) {
    // Starts a page record. Both pages come before any object, and each object names its page by
    // number.
    B.push_back(0xFF);
    for (Integer V : {9, 2100, 2970, 0, 0, 0, 0}) Int(V);
    B.push_back(0);                           // portrait
    B.insert(B.end(), 6, 0);                  // what format 22 kept here
    Word16(0);                                // continues the previous page
    Word16(0xFFFF);                           // margins
    Int(1);                                   // columns
    Int(0);                                   // gap
  }
  // Page is the index of the page the memo belongs to. The second text has a 0x0D inside, so it
  // must come back as two lines, "Second\r\npage\r\n".
  struct TMemo {
    Byte Page;
    const char* Text;
    const char* Font;
    Integer Size;
  };
  for (const TMemo& M : {TMemo{0, "First page", "Courier New", 12}, TMemo{1, "Second\rpage", "Times New Roman", 9}}) {
    B.push_back(gtMemo);
    B.push_back(M.Page);
    for (Integer V : {20, 30, 200, 18}) Int(V);
    Word16(flStretched);
    Word16(0);             // frame sides
    Int(1);                // frame width
    Int(0);                // frame colour
    Word16(0);             // frame style
    Int(Integer(clTransparentFill));
    Int(0);                // format
    Str("");               // format text
    Str(M.Text);           // the memo, 0x0D between lines
    Str(M.Font);
    Int(M.Size);
    Word16(2);             // bold
    Int(0);                // font colour
    Int(0);                // alignment
    Word16(0);             // character set
    Word16(2);             // highlight style, colour, fill, condition
    Int(0);
    Int(0xFFFFFF);
    Str("");
  }
  return B;
}

TEST_F(FrReportFileTest, AVersion22FileReadsItsStringsTheOldWay) {
  TfrReport R(nullptr);
  Load(R, Version22File());
  EXPECT_TRUE(Boxes.empty());
  ASSERT_EQ(R.Pages->Count(), 2);
  struct TWant {
    const char* Text;
    const char* Font;
    Integer Size;
  } Want[] = {{"First page\r\n", "Courier New", 12}, {"Second\r\npage\r\n", "Times New Roman", 9}};
  for (Integer I = 0; I < 2; ++I) {
    TfrPage* P = (*R.Pages)[I];
    // This format stores no names, so the loader makes them from the position: index 0 becomes
    // Page1.
    EXPECT_EQ(P->Name, "Page" + IntToStr(I + 1));
    ASSERT_EQ(P->Count(), 1) << "page " << I;
    auto* M = dynamic_cast<TfrMemoView*>(P->Object(0));
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(M->Memo->Text(), Want[I].Text);
    EXPECT_EQ(M->Font->Name(), Want[I].Font);
    EXPECT_EQ(M->Font->Size(), Want[I].Size);
    EXPECT_EQ(M->Font->Style(), TFontStyles{fsBold});
    EXPECT_EQ(M->dx, 200);
  }
}

TEST_F(FrReportFileTest, ReportsRoundTripByteForByte) {
  for (bool Pdf : {false, true}) {
    // The printer name is part of the file, so the first save, the load and the second save of a
    // round must run under the same printer to give equal bytes.
    if (Pdf) UsePdf();
    else UseVirtual();
    TfrReport A(nullptr);
    Build(A);
    std::vector<Byte> First = Save(A);
    TfrReport B(nullptr);
    Load(B, First);
    EXPECT_TRUE(Boxes.empty());
    ASSERT_EQ(B.Pages->Count(), 2);
    EXPECT_EQ((*B.Pages)[0]->Count(), 5);
    EXPECT_EQ((*B.Pages)[1]->Count(), 1);
    EXPECT_EQ((*B.Pages)[1]->Object(0)->Name, "Line1");
    EXPECT_EQ((*B.Pages)[1]->pgOr, 1);
    EXPECT_EQ((*B.Pages)[0]->Object(2)->Name, "MasterData1");
    EXPECT_EQ(B.Dictionary->FieldAliases.GetVariable("Orders.Amount").AsString(), "Amount");
    std::vector<Byte> Second = Save(B);
    EXPECT_EQ(Second, First) << (Pdf ? "PDF file " : "virtual ") << FirstDiff(Second, First);
  }
}

// Damaged copies of a valid two-page file: each is refused with "Unsupported
// FRF format" (one empty page left) or loads in part, holding only objects
// that read whole; what loads saves, and that loads and saves the same.
TEST_F(FrReportFileTest, DamagedFilesAreRefusedOrLoadOnlyWhatReadsWhole) {
  TfrReport A(nullptr);
  Build(A);
  auto* Wide = dynamic_cast<TfrMemoView*>((*A.Pages)[0]->Object(0));
  ASSERT_NE(Wide, nullptr);
  const std::vector<Byte> Valid = Save(A);
  // Each valid object's record, by name.
  std::map<String, std::vector<Byte>> Records;
  // Saves one object alone, without its type, page and end position, so records stay comparable
  // when the object sits elsewhere in another file.
  auto RecordOf = [](TfrView* V) {
    TMemoryStream S;
    V->SaveToStream(&S);
    return Bytes(S);
  };
  for (Integer P = 0; P < A.Pages->Count(); ++P)
    for (TfrView* V : (*A.Pages)[P]->Objects) Records[V->Name] = RecordOf(V);
  // Gives the offset of the first match, so a pattern must be long enough not to occur earlier in
  // the file.
  auto Find = [&](const std::vector<Byte>& Pattern) {
    auto It = std::search(Valid.begin(), Valid.end(), Pattern.begin(), Pattern.end());
    EXPECT_NE(It, Valid.end());
    return size_t(It - Valid.begin());
  };
  // Works on a fresh copy each time, so damage from one case does not reach the next. The copy
  // goes through memcpy because the offset need not be aligned.
  auto Patched = [&](size_t At, Integer V) {
    std::vector<Byte> B = Valid;
    std::memcpy(&B[At], &V, 4);
    return B;
  };
  // The first page record: the marker -1, then size code 9.
  const size_t PageAt = Find(Hex("ff ff ff ff ff 09 00 00 00")) + 1;
  // The dictionary: its marker, the list mark, the first list's count.
  const size_t DictCount = Find(Hex("fe fe ff")) + 3;
  // The memo's record: its left, 20, then 30, 200, 18.
  const size_t MemoAt = Find(Hex("14 00 00 00 1e 00 00 00 c8 00 00 00 12 00 00 00"));
  // The text "[Orders.Amount]" has 15 characters, hence 0x0f. Setting both length bytes to 0xFF
  // claims 65535 characters, more than the file has left.
  const size_t TextLength = Find({0x0f, 0x00, '[', 'O', 'r', 'd', 'e', 'r', 's'});

  struct TCase {
    String Name;
    std::vector<Byte> File;
    // True demands a refusal. False leaves both outcomes open, because a short cut may end before
    // the first page is whole.
    bool Refused;  // else a partial load
    bool Damaged = false;  // and said to be damaged
  };
  std::vector<TCase> Cases;
  for (size_t L = 1; L < Valid.size(); L += 15)
    Cases.push_back({"cut at " + IntToStr(Integer(L)), std::vector<Byte>(Valid.begin(), Valid.begin() + L), false});
  Cases.push_back({"page width -2^31", Patched(PageAt + 8, -2147483647 - 1), true});
  // Written as a subtraction because 2147483648 does not fit an int, so its negation could not be
  // written directly.
  Cases.push_back({"page height 2^31-1", Patched(PageAt + 12, 2147483647), true});
  Cases.push_back({"paper code -1", Patched(PageAt + 4, -1), true});
  Cases.push_back({"left margin -5", Patched(PageAt + 16, -5), true});
  Cases.push_back({"right margin 2^31-1", Patched(PageAt + 24, 2147483647), true});
  Cases.push_back({"variables 2^31-1", Patched(DictCount, 2147483647), false, true});
  Cases.push_back({"memo left 2^31-1", Patched(MemoAt, 2147483647), false, true});
  Cases.push_back({"frame width -5", Patched(MemoAt + 20, -5), false});
  std::vector<Byte> Long = Valid;
  Long[TextLength] = Long[TextLength + 1] = 0xFF;
  Cases.push_back({"memo length past the end", Long, false, true});

  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Boxes.clear();
    TfrReport R(nullptr);
    Load(R, C.File);
    // Load raises nothing for a bad file, so a box is the sign of a refusal.
    bool Refused = !Boxes.empty();
    if (Refused) {
      EXPECT_EQ(Boxes, std::vector<String>{"Error|Unsupported FRF format"});
      ASSERT_EQ(R.Pages->Count(), 1);
      EXPECT_EQ((*R.Pages)[0]->Count(), 0);
    }
    // A cut file that loads says it ended early; a damaged whole one does not, but that it is damaged
    // where a record was left out.
    EXPECT_EQ(R.EndedEarly, !Refused && C.Name.rfind("cut at", 0) == 0);
    EXPECT_EQ(R.Damaged, C.Damaged);
    if (C.Refused) {
      EXPECT_TRUE(Refused);
    }
    // Every object that loaded is as it was written; the damaged width reads as 0.
    for (Integer P = 0; P < R.Pages->Count(); ++P)
      for (TfrView* V : (*R.Pages)[P]->Objects) {
        // A name not in the valid file would mean that damaged bytes were taken for an object.
        ASSERT_TRUE(Records.count(V->Name)) << V->Name;
        if (C.Name == "frame width -5" && V->Name == Wide->Name) {
          EXPECT_EQ(V->FrameWidth, 0.0f);
        } else {
          EXPECT_EQ(RecordOf(V), Records[V->Name]) << V->Name;
        }
      }
    // The memo is left out, but its end position is still sound, so reading goes on with the
    // picture behind it.
    if (C.Name == "memo left 2^31-1" || C.Name == "memo length past the end") {
      EXPECT_EQ((*R.Pages)[0]->FindObject(Wide->Name), nullptr);
      EXPECT_NE((*R.Pages)[0]->FindObject("Picture1"), nullptr);
    }
    // What loaded builds, saves and reads back the same.
    CurReport = &R;
    R.ShowProgress = false;
    R.PrepareReport();
    // Building from a partly loaded report may set this shared flag, and it must not carry over
    // into the next case.
    ErrorFlag = false;
    std::vector<Byte> First = Save(R);
    TfrReport Again(nullptr);
    Boxes.clear();
    Load(Again, First);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(Again.EndedEarly);
    EXPECT_EQ(Save(Again), First) << FirstDiff(Save(Again), First);
  }
  // A frame too wide for any designer is stored as the widest one.
  Wide->FrameWidth = 1e12f;
  TfrReport B(nullptr);
  Load(B, Save(A));
  // The stored width is capped, so 1e12 comes back as 10.
  EXPECT_EQ(dynamic_cast<TfrMemoView*>((*B.Pages)[0]->Object(0))->FrameWidth, 10.0f);
}

TEST_F(FrReportFileTest, AStoredPrinterNameGivesWayToTheCurrentOne) {
  UsePdf();
  TfrReport A(nullptr);
  Build(A);
  A.PrintToDefault = 0xFFFF;
  std::vector<Byte> WithPdf = Save(A);
  UseVirtual();
  TfrReport B(nullptr);
  Load(B, WithPdf);
  EXPECT_TRUE(Prn->IsVirtual());
  std::vector<Byte> Again = Save(B);
  // The two files differ in length by the printer name alone: the PDF printer's name is seven
  // characters longer than the virtual one's single character.
  ASSERT_EQ(Again.size() + 7, WithPdf.size());
  // Head, then the printer name, then the rest moved by 7.
  EXPECT_EQ(std::vector<Byte>(Again.begin(), Again.begin() + 5), std::vector<Byte>(WithPdf.begin(), WithPdf.begin() + 5));
  // A 16-bit length of 1, the character \x01 and a closing zero.
  EXPECT_EQ(std::vector<Byte>(Again.begin() + 5, Again.begin() + 9), Hex("01 00 01 00"));
  // Every other difference is an end position, 7 less: where a byte differs,
  // the int32 starting there (or just before, for a borrow) is 7 less.
  size_t Diffs = 0;
  for (size_t I = 9; I < Again.size(); ++I) {
    if (Again[I] == WithPdf[I + 7]) continue;
    ++Diffs;
    auto Int = [](const std::vector<Byte>& B, size_t At) {
      Integer V;
      std::memcpy(&V, &B[At], 4);
      return V;
    };
    bool Found = false;
    // A difference may sit in a higher byte of the number. For example 261 is 05 01 and 254 is FE
    // 00, so at the second byte the match is found one step back. The bound I - 9 keeps the search
    // behind the printer name.
    for (size_t Back = 0; Back < 4 && Back <= I - 9 && !Found; ++Back)
      Found = Int(Again, I - Back) + 7 == Int(WithPdf, I - Back + 7);
    EXPECT_TRUE(Found) << "byte " << I;
  }
  // Build makes six objects, five on the first page and one on the second, and each record has an
  // end position that must have moved.
  EXPECT_GE(Diffs, 6u);
}

TEST_F(FrReportFileTest, MissingFileChangesNothing) {
  TfrReport R(nullptr);
  R.Pages->Add();
  // A missing file is answered with false, and the page and the file name already there stay as
  // they were.
  EXPECT_FALSE(R.LoadFromFile(Path("none.frf")));
  EXPECT_EQ(R.Pages->Count(), 1);
  EXPECT_EQ(R.FileName, "Untitled");
  // R already has a page, so the file written next holds three.
  Build(R);
  R.SaveToFile(Path("r.frf"));
  TfrReport S(nullptr);
  EXPECT_TRUE(S.LoadFromFile(Path("r.frf")));
  EXPECT_EQ(S.FileName, Path("r.frf"));
  EXPECT_EQ(S.Pages->Count(), 3);
}

TEST_F(FrReportFileTest, DictionaryStreamAndFile) {
  TfrDataDictionary D;
  D.Variables.SetVariable(" Totals", "");
  D.Variables.SetVariable("Grand", "SUM([Amount])");
  D.FieldAliases.SetVariable("Orders.Amount", "Amount");
  D.BandDataSources.SetVariable("dsOrders", "Orders");
  TMemoryStream S;
  D.SaveToStream(&S);
  // Each of the three lists is a count followed by names and values. The category is an entry too,
  // so the first count is 2, while the aliases and the data sources have 1 each.
  EXPECT_EQ(Bytes(S), Hex("fe ff 02 00 00 00 07 00 20 54 6f 74 61 6c 73 00 00 00 00 05 00 47 72 61 6e 64 00 0d 00 53 55 "
                          "4d 28 5b 41 6d 6f 75 6e 74 5d 29 00 01 00 00 00 0d 00 4f 72 64 65 72 73 2e 41 6d 6f 75 6e "
                          "74 00 06 00 41 6d 6f 75 6e 74 00 01 00 00 00 08 00 64 73 4f 72 64 65 72 73 00 06 00 4f 72 "
                          "64 65 72 73 00"));
  S.SetPosition(0);
  TfrDataDictionary R;
  R.LoadFromStream(&S);
  TMemoryStream Again;
  R.SaveToStream(&Again);
  EXPECT_EQ(Bytes(Again), Bytes(S));
  TStringList Cats;
  R.GetCategoryList(&Cats);
  EXPECT_EQ(Cats.CommaText(), "Totals");
  TStringList Vars;
  R.GetVariablesList("Totals", &Vars);
  EXPECT_EQ(Vars.CommaText(), "Grand");
  // Aliases are matched without regard to case, and the answer is the full field name.
  EXPECT_EQ(R.GetRealFieldName("amount"), "Orders.Amount");
  EXPECT_EQ(R.GetRealDataSourceName("Orders"), "dsOrders");
  // The same lookup with the data set's name taken off the front.
  EXPECT_EQ(R.GetRealFieldNameNoDataSet("Amount"), "Amount");
  EXPECT_EQ(R.GetAliasName("dsOrders"), "Orders");

  TfrDataDictionary Empty;
  Empty.SaveToFile(Path("d.frd"));
  TMemoryStream F;
  F.LoadFromFile(Path("d.frd"));
  // In a file the dictionary gets a leading version byte that the stream form above does not have.
  // The two mark bytes and three zero counts make up the other 14 bytes.
  EXPECT_EQ(Bytes(F), Hex("18 fe ff 00 00 00 00 00 00 00 00 00 00 00 00"));
  Empty.LoadFromFile(Path("d.frd"));
  EXPECT_EQ(Empty.Variables.Count(), 0);

  // An entry with a star matches by its beginning and minds the case, so tempX stays enabled. A
  // plain entry ignores the case, so ORDERS is disabled.
  Empty.DisabledDatasets->Add("Temp*");
  Empty.DisabledDatasets->Add("Orders");
  EXPECT_FALSE(Empty.IsDataSetEnabled("TempX"));
  EXPECT_TRUE(Empty.IsDataSetEnabled("tempX"));
  EXPECT_FALSE(Empty.IsDataSetEnabled("ORDERS"));
  EXPECT_TRUE(Empty.IsDataSetEnabled("Customers"));

  // A count the stream cannot hold is refused before anything is read.
  TMemoryStream Bad;
  // The count reads as 2147483647 and nothing follows it.
  Fill(Bad, Hex("fe ff ff ff ff 7f"));
  EXPECT_THROW(Empty.LoadFromStream(&Bad), EReadError);
}

TEST_F(FrReportFileTest, BrokenFilesAreReported) {
  TfrReport R(nullptr);
  // 0x19 is 25, one above the 24 that a save writes.
  Load(R, {0x19, 0, 0});
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Error|Unsupported FRF format");
  Boxes.clear();

  // A memo, an object of an unknown class, a memo.
  TfrReport A(nullptr);
  CurReport = &A;
  A.Pages->Add();
  for (const char* N : {"First", "Last"}) {
    auto* M = new TfrMemoView;
    M->Name = N;
    (*A.Pages)[0]->Add(M);
  }
  std::vector<Byte> Body = Save(A);
  // Insert "TfrXView" as the second object: a copy of the first memo's record,
  // retagged. The first record: type 0, page 0, end position, then "First".
  size_t ObjStart = 0;
  // Matches on the type at 0, the page at 1, the name length 5 at 6 and the first letter at 8. The
  // four bytes between are the end position, which is not known yet.
  for (size_t I = 0; I + 6 < Body.size(); ++I)
    if (Body[I] == 0 && Body[I + 1] == 0 && Body[I + 6] == 5 && Body[I + 8] == 'F') {
      ObjStart = I;
      break;
    }
  ASSERT_GT(ObjStart, 0u);
  // End positions count from the start of the file. Two bytes are enough here because this file is
  // far shorter than 65536 bytes.
  Integer End = Body[ObjStart + 2] | Body[ObjStart + 3] << 8;
  std::vector<Byte> Rec(Body.begin() + ObjStart, Body.begin() + End);
  // Type 10 with a class name: 1 + (2 + 8 + 1) bytes before the page index.
  std::vector<Byte> X = {10, 8, 0, 'T', 'f', 'r', 'X', 'V', 'i', 'e', 'w', 0};
  // The copied record's type byte is dropped, since the 12 bytes of X already start with the new
  // type.
  X.insert(X.end(), Rec.begin() + 1, Rec.end());
  std::vector<Byte> File(Body.begin(), Body.begin() + End);
  Integer XEnd = End + Integer(X.size());
  // The page byte is at 12 in X, so the end position starts at 13. It is the old end plus the
  // length of X, because X goes in right behind the first memo.
  std::memcpy(&X[12 + 1], &XEnd, 4);
  File.insert(File.end(), X.begin(), X.end());
  // The second memo and the rest, their end positions moved by the insert.
  std::vector<Byte> Rest(Body.begin() + End, Body.end());
  // Rest starts with the second memo's record, whose end position is the one number behind the
  // insert that has to move.
  Integer Second = Rest[2] | Rest[3] << 8 | Rest[4] << 16 | Rest[5] << 24;
  Second += Integer(X.size());
  std::memcpy(&Rest[2], &Second, 4);
  File.insert(File.end(), Rest.begin(), Rest.end());
  TfrReport B(nullptr);
  Load(B, File);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Error|Opened report contains the following non-plugged components:\rTfrXView\rUse "
                      "appropriate component from FR component palette");
  ASSERT_EQ(B.Pages->Count(), 1);
  // The unknown object is skipped by its end position, so both memos around it load in their
  // order.
  ASSERT_EQ((*B.Pages)[0]->Count(), 2);
  EXPECT_EQ((*B.Pages)[0]->Object(0)->Name, "First");
  EXPECT_EQ((*B.Pages)[0]->Object(1)->Name, "Last");
  Boxes.clear();

  // An end position pointing back to the start of the file: the page read before it stays, and the
  // report says it is damaged.
  std::vector<Byte> Loop = Body;
  Integer Zero = 0;
  // A reader that followed this position would start over at byte 0 and go round for ever.
  std::memcpy(&Loop[ObjStart + 2], &Zero, 4);
  TfrReport C(nullptr);
  Load(C, Loop);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(C.Damaged);
  ASSERT_EQ(C.Pages->Count(), 1);
  EXPECT_EQ((*C.Pages)[0]->Count(), 0);

  // A file cut inside its dictionary's variables keeps its page and none of the variables read
  // before the cut.
  TfrReport WithVariables(nullptr);
  WithVariables.Pages->Add();
  WithVariables.Dictionary->Variables.SetVariable(" Totals", "");
  WithVariables.Dictionary->Variables.SetVariable("Grand", "SUM([Amount])");
  std::vector<Byte> Cut = Save(WithVariables);
  // The two empty lists at the end take 8 bytes, so a cut of 10 reaches 2 bytes into the last
  // variable.
  Cut.resize(Cut.size() - 10);
  TfrReport D(nullptr);
  Load(D, Cut);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(D.EndedEarly);
  EXPECT_EQ(D.Dictionary->Variables.Count(), 0);
  ASSERT_EQ(D.Pages->Count(), 1);
}

// The checked load says what the box would say, as an exception, and shows
// no box: for a newer version, for a damaged body and for a file that ends early.
TEST_F(FrReportFileTest, ACheckedLoadRaisesWhatTheBoxWouldShow) {
  const String Dir = std::filesystem::temp_directory_path().string() + "/fr-checked-" + IntToStr(Integer(getpid()));
  std::filesystem::create_directories(Dir);
  TfrReport Good(nullptr);
  Good.Pages->Add();
  std::vector<Byte> Body = Save(Good);
  struct Case {
    const char* Name;
    std::vector<Byte> Bytes;
    const char* Error;  // "" when it reads
  } Cases[] = {
      {"good", Body, ""},
      {"newer", {0x19, 0, 0}, "Unsupported FRF format"},
      {"damaged", {24, 0x07, 0xff, 0x13, 0x00, 0x42, 0x99, 0x01, 0xfe, 0x10}, "Unsupported FRF format"},
      {"empty", {}, "Stream read error"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const String Path = Dir + "/" + C.Name + ".frf";
    {
      // The inner block closes the file before it is loaded. With no bytes to write, the "empty"
      // case leaves a file of length zero.
      TFileStream F(Path, fmCreate);
      if (!C.Bytes.empty()) F.WriteBuffer(C.Bytes.data(), Integer(C.Bytes.size()));
    }
    TfrReport R(nullptr);
    if (!*C.Error) {
      EXPECT_TRUE(R.LoadFromFileChecked(Path));
      EXPECT_EQ(R.FileName, Path);
      continue;
    }
    try {
      R.LoadFromFileChecked(Path);
      // Reached if the load returns normally, so a missing exception counts as a failure too.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& E) {
      EXPECT_EQ(E.Message(), C.Error);
    }
  }
  EXPECT_TRUE(Boxes.empty());
  TfrReport Missing(nullptr);
  // A file that is not there is no read error: the checked load also answers false.
  EXPECT_FALSE(Missing.LoadFromFileChecked(Dir + "/none.frf"));
  std::filesystem::remove_all(Dir);
}

// A file cut short loads what came before the cut, without a box, and says
// that it ended early; what it then saves is whole again. The inputs a user
// met, and a version 24 file cut inside each object record.
TEST_F(FrReportFileTest, AFileCutShortKeepsWhatCameBeforeAndSaysItEndedEarly) {
  struct TCase {
    String Name;
    std::vector<Byte> File;
    std::vector<String> Kept;  // the names of the objects kept, one text a page
  };
  auto Read = [](const char* Name) {
    TMemoryStream S;
    // These inputs are read from the source tree, so the test needs that directory when it runs.
    S.LoadFromFile(VELTRANE_SOURCE_DIR "/fuzz/regressions/report_file/" + String(Name));
    return Bytes(S);
  };
  std::vector<TCase> Cases = {
      {"a list report cut after its page", Read("list-report-cut-after-its-page.frf"), {""}},
      {"version 21 cut in its second object", Read("version-21-cut-inside-its-second-object.frf"), {"Memo1", ""}},
      {"one page of eight objects cut by its last byte", Read("one-page-eight-objects-cut-by-its-last-byte.frf"),
       {"Band1 Memo1 Band2 Memo2 Memo3 Memo4 Band3 Line1"}},
  };
  TfrReport A(nullptr);
  Build(A);
  const std::vector<Byte> Valid = Save(A);
  // The object records follow the pages, in page and list order, each with
  // its end position after its type and page bytes; the first is Memo1's.
  const std::vector<Byte> Name = Hex("05 00 4d 65 6d 6f 31 00");
  // The type byte, the page byte and the four bytes of the end position stand before the name, so
  // the record starts 6 bytes earlier.
  size_t Start = size_t(std::search(Valid.begin(), Valid.end(), Name.begin(), Name.end()) - Valid.begin()) - 6;
  std::vector<String> Kept(size_t(A.Pages->Count()));
  for (Integer P = 0; P < A.Pages->Count(); ++P)
    for (TfrView* V : (*A.Pages)[P]->Objects) {
      // Confirms that the walk along the end positions is still in step with the list of objects.
      ASSERT_EQ(Valid[Start], V->Typ);
      Integer End;
      std::memcpy(&End, &Valid[Start + 2], 4);
      // The cut falls halfway through this object's record. Kept is copied before the object's own
      // name is added, so the case expects just the objects before it.
      Cases.push_back({"cut inside " + V->Name,
                       std::vector<Byte>(Valid.begin(), Valid.begin() + (Start + size_t(End)) / 2), Kept});
      Kept[size_t(P)] += (Kept[size_t(P)].empty() ? "" : " ") + V->Name;
      // Records lie back to back, so one end is the next start.
      Start = size_t(End);
    }
  // Behind the last object comes the dictionary's marker, which shows that the walk passed every
  // object record.
  ASSERT_EQ(Valid[Start], 0xFE);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Boxes.clear();
    const String File = Path("cut.frf");
    {
      TFileStream F(File, fmCreate);
      F.WriteBuffer(C.File.data(), Integer(C.File.size()));
    }
    TfrReport R(nullptr);
    ASSERT_TRUE(R.LoadFromFileChecked(File));
    EXPECT_TRUE(R.EndedEarly);
    std::vector<String> Kept;
    for (Integer P = 0; P < R.Pages->Count(); ++P) {
      String Names;
      for (TfrView* V : (*R.Pages)[P]->Objects) Names += (Names.empty() ? "" : " ") + V->Name;
      Kept.push_back(Names);
    }
    EXPECT_EQ(Kept, C.Kept);
    TfrReport Again(nullptr);
    // Saving writes a complete file from what was kept, so the second load must not report an
    // early end.
    Load(Again, Save(R));
    EXPECT_FALSE(Again.EndedEarly);
    EXPECT_TRUE(Boxes.empty());
  }
  TfrReport Whole(nullptr);
  Load(Whole, Valid);
  EXPECT_FALSE(Whole.EndedEarly);
}

// Two pages, three memos and three variables: where the records of its file end.
struct TSmallReport {
  std::vector<Byte> File;
  std::vector<size_t> PageEnds;                         // each page record's end
  std::vector<std::pair<size_t, String>> ObjectEnds;   // each object record's end, and its name
  size_t DictionaryAt = 0;                             // the dictionary's marker
};

TSmallReport SmallReport() {
  TSmallReport Made;
  TfrReport R(nullptr);
  CurReport = &R;
  R.Pages->Add();
  R.Pages->Add();
  const char* Names[] = {"Memo1", "Memo2", "Memo3"};
  // Memo1 and Memo2 go on the first page and Memo3 on the second, so a cut between them changes
  // the two pages at different lengths.
  for (Integer I = 0; I < 3; ++I) {
    auto* M = new TfrMemoView;
    M->Name = Names[I];
    M->SetBounds(20, 30 + 20 * I, 200, 18);
    M->Memo->Add("[Total" + IntToStr(I) + "]");
    (*R.Pages)[I < 2 ? 0 : 1]->Add(M);
  }
  R.Dictionary->Variables.SetVariable(" Totals", "");
  // With the category this makes four entries, the number that the tests compare with.
  for (Integer I = 0; I < 3; ++I) R.Dictionary->Variables.SetVariable("Total" + IntToStr(I), IntToStr(I * 100));
  TMemoryStream S;
  R.SaveToStream(&S);
  Made.File = Bytes(S);
  // The pages' ends from the same file without objects and dictionary, one page and two.
  TMemoryStream Empty;
  TfrDataDictionary().SaveToStream(&Empty);
  for (Integer Keep : {1, 2}) {
    TfrReport Pages(nullptr);
    CurReport = &Pages;
    for (Integer I = 0; I < Keep; ++I) Pages.Pages->Add();
    TMemoryStream P;
    Pages.SaveToStream(&P);
    // A file without objects ends with the dictionary's one-byte marker and the empty dictionary.
    // Taking both off leaves the header and the pages, which is where the last page record ends.
    Made.PageEnds.push_back(size_t(P.Size() - 1 - Empty.Size()));
  }
  // The first object record starts where the second page record ends.
  size_t At = Made.PageEnds.back();
  for (const char* Name : Names) {
    Integer End;
    std::memcpy(&End, &Made.File[At + 2], 4);
    Made.ObjectEnds.push_back({size_t(End), Name});
    At = size_t(End);
  }
  Made.DictionaryAt = At;
  // It pointed at reports local to this function, which are gone once it returns.
  CurReport = nullptr;
  return Made;
}

// The names of the objects of each page.
std::vector<String> Kept(const TfrReport& R) {
  std::vector<String> Names;
  for (Integer P = 0; P < R.Pages->Count(); ++P) {
    String N;
    for (TfrView* V : (*R.Pages)[P]->Objects) N += (N.empty() ? "" : " ") + V->Name;
    Names.push_back(N);
  }
  return Names;
}

// Cut at every length, a file keeps every page and object it holds whole and says it ended early;
// only a cut before the first page ends is refused.
TEST_F(FrReportFileTest, AFileCutAtAnyLengthKeepsEveryRecordReadWhole) {
  const TSmallReport Small = SmallReport();
  ASSERT_EQ(Small.File[Small.DictionaryAt], 0xFE);
  // Stops one byte short of the whole file, which is loaded separately at the end.
  for (size_t L = 0; L < Small.File.size(); ++L) {
    SCOPED_TRACE("cut at " + IntToStr(Integer(L)));
    TMemoryStream S;
    Fill(S, std::vector<Byte>(Small.File.begin(), Small.File.begin() + L));
    TfrReport R(nullptr);
    bool Refused = false;
    try {
      // Raises an error where LoadFromStream would show a box, so a refusal is caught here and
      // Boxes must stay empty.
      R.ReadFromStream(&S);
    } catch (const EReadError&) {
      Refused = true;
    }
    EXPECT_EQ(Refused, L < Small.PageEnds[0]);
    if (Refused) continue;
    EXPECT_TRUE(R.EndedEarly);
    EXPECT_FALSE(R.Damaged);
    // The second page is expected only once its record is whole. Before that, the report holds the
    // first page alone.
    std::vector<String> Expected(L < Small.PageEnds[1] ? 1 : 2);
    for (const auto& [End, Name] : Small.ObjectEnds)
      if (End <= L) {
        // Memo3 ends behind both page records, so Expected has its second entry whenever this one
        // is used.
        String& Page = Expected[Name == String("Memo3") ? 1 : 0];
        Page += (Page.empty() ? "" : " ") + Name;
      }
    EXPECT_EQ(Kept(R), Expected);
    // The variables' list read whole stays; the two empty lists after it take 8 bytes.
    EXPECT_EQ(R.Dictionary->Variables.Count(), L >= Small.File.size() - 8 ? 4 : 0);
    // What was kept saves whole.
    TfrReport Again(nullptr);
    Load(Again, Save(R));
    EXPECT_FALSE(Again.EndedEarly);
    // The same names on the same pages after another save and load show that nothing half read was
    // written out.
    EXPECT_EQ(Kept(Again), Expected);
  }
  EXPECT_TRUE(Boxes.empty());
  TfrReport Whole(nullptr);
  Load(Whole, Small.File);
  EXPECT_FALSE(Whole.EndedEarly);
  EXPECT_FALSE(Whole.Damaged);
  EXPECT_EQ(Kept(Whole), (std::vector<String>{"Memo1 Memo2", "Memo3"}));
  EXPECT_EQ(Whole.Dictionary->Variables.Count(), 4);
}

// A whole file with a damaged record keeps what read whole before it (and, past an object whose end is
// sound, what follows) and says it is damaged, not cut short.
TEST_F(FrReportFileTest, ADamagedRecordInAWholeFileIsToldAsDamaged) {
  const TSmallReport Small = SmallReport();
  // Overwrites one int32 of a fresh copy, so the file keeps its length and cannot count as cut
  // short.
  auto Patched = [&](size_t At, Integer V) {
    std::vector<Byte> B = Small.File;
    std::memcpy(&B[At], &V, 4);
    return B;
  };
  // An object record: type, page, end position.
  auto EndOf = [&](Integer Object) {
    // A record starts where the one before it ends, the first at the end of the second page. Type
    // and page take 2 bytes, and then comes the end position.
    return (Object == 0 ? Small.PageEnds[1] : Small.ObjectEnds[size_t(Object - 1)].first) + 2;
  };
  // Kept has one text for each page expected to load. A bad end position costs everything behind
  // it, variables included, as the way to the next record is lost.
  struct TCase {
    String Name;
    std::vector<Byte> File;
    std::vector<String> Kept;
    Integer Variables;
  } Cases[] = {
      {"Memo1 ends far past the file", Patched(EndOf(0), 0x7FFF0000), {"", ""}, 0},
      {"Memo2 ends far past the file", Patched(EndOf(1), 0x7FFF0000), {"Memo1", ""}, 0},
      {"Memo3 ends far past the file", Patched(EndOf(2), 0x7FFF0000), {"Memo1 Memo2", ""}, 0},
      {"Memo2 ends before it starts", Patched(EndOf(1), 3), {"Memo1", ""}, 0},
      {"Memo2 on a page that is not there", [&] {
         std::vector<Byte> B = Small.File;
         // The byte before the end position is the page index, and the file has just pages 0 and
         // 1. The end is still sound, so Memo3 and the variables load.
         B[EndOf(1) - 1] = 7;
         return B;
       }(), {"Memo1", "Memo3"}, 4},
      {"the second page's paper code -1", Patched(Small.PageEnds[0] + 5, -1), {""}, 0},
      {"a marker no record has", [&] {
         std::vector<Byte> B = Small.File;
         // Replaces the dictionary's marker: both pages and their objects are already read, and
         // just the variables are lost.
         B[Small.DictionaryAt] = 0x40;
         return B;
       }(), {"Memo1 Memo2", "Memo3"}, 0},
      {"two billion variables", Patched(Small.DictionaryAt + 3, 0x7FFFFFFF), {"Memo1 Memo2", "Memo3"}, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMemoryStream S;
    Fill(S, C.File);
    TfrReport R(nullptr);
    R.ReadFromStream(&S);
    EXPECT_TRUE(R.Damaged);
    EXPECT_FALSE(R.EndedEarly);
    EXPECT_EQ(Kept(R), C.Kept);
    EXPECT_EQ(R.Dictionary->Variables.Count(), C.Variables);
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(FrReportFileTest, ObjectsPastThe256thPageAreRefused) {
  TfrReport R(nullptr);
  CurReport = &R;
  // An object's page is stored in one byte, which reaches from 0 to 255. The last of these 257
  // pages has index 256.
  for (int I = 0; I < 257; ++I) R.Pages->Add();
  auto* M = new TfrMemoView;
  M->Name = "Far";
  (*R.Pages)[256]->Add(M);
  TMemoryStream S;
  EXPECT_THROW(R.SaveToStream(&S), Exception);
  // The refusal comes before the first byte, so no half-written report is left in the stream.
  EXPECT_EQ(S.Size(), 0);
  // The object is deleted and then taken off the list, so no dangling pointer is left. The 257
  // pages stay: the limit applies to pages with objects on them.
  delete (*R.Pages)[256]->Objects.back();
  (*R.Pages)[256]->Objects.clear();
  R.SaveToStream(&S);
  EXPECT_GT(S.Size(), 0);
}

TEST_F(FrReportFileTest, TemplatesAndTheFormDescriptionCopy) {
  TfrReport R(nullptr);
  Build(R);
  TStringList Desc;
  Desc.Add("Sales report");
  Desc.Add("by month");
  R.SaveTemplate(Path("t.frt"), &Desc, nullptr);
  TfrReport T(nullptr);
  T.Pages->Add();
  TStringList Got;
  TBitmap Pic;
  // Given a size first, so that Empty() below shows that loading a template without a picture
  // clears it.
  Pic.SetSize(2, 2);
  // With false as the last argument just the description and the picture are read, so T keeps its
  // one page. With true its pages and dictionary are replaced.
  T.LoadTemplate(Path("t.frt"), &Got, &Pic, false);
  EXPECT_EQ(Got.CommaText(), "\"Sales report\",\"by month\"");
  EXPECT_TRUE(Pic.Empty());
  EXPECT_EQ(T.Pages->Count(), 1);
  T.LoadTemplate(Path("t.frt"), &Got, &Pic, true);
  EXPECT_EQ(T.Pages->Count(), 2);
  EXPECT_EQ(T.Dictionary->Variables.Count(), 2);

  std::unique_ptr<TComponent> Owner(new TComponent(nullptr));
  auto* InForm = new TfrReport(Owner.get());
  InForm->SetName("frReport1");
  String Text = ComponentToString(InForm);
  auto At = Text.find("ReportForm = {");
  ASSERT_NE(At, String::npos) << Text;
  String Data;
  // The text "ReportForm = {" has 14 characters. White space is dropped because the form text may
  // break the hex digits over lines.
  for (size_t I = At + 14; I < Text.size() && Text[I] != '}'; ++I)
    if (!std::isspace(static_cast<unsigned char>(Text[I]))) Data += Text[I];
  EXPECT_EQ(Data, "18000000");
}

// The report's files are written whole or not at all: a disk that fills up leaves the old bytes.
TEST_F(FrReportFileTest, AReportFileThatCannotBeWrittenWholeKeepsItsOldBytes) {
  TfrReport R(nullptr);
  Build(R);
  TStringList Desc;
  Desc.Add("Sales report");
  const String Target = Path("target");
  struct Writer {
    const char* Name;
    // Takes the target path, so the same steps can be run for each kind of file.
    std::function<void(const String&)> Save;
  } Writers[] = {
      {"report file", [&](const String& F) { R.SaveToFile(F); }},
      {"template", [&](const String& F) { R.SaveTemplate(F, &Desc, nullptr); }},
      {"dictionary", [&](const String& F) { R.Dictionary->SaveToFile(F); }},
  };
  for (const Writer& W : Writers) {
    SCOPED_TRACE(W.Name);
    W.Save(Path("whole"));
    // A first save without a limit gives the full size, so that half of it is certain to run out
    // in the middle of writing.
    const size_t Whole = ReadTextFile(Path("whole")).size();
    ASSERT_GT(Whole, 8u);
    WriteTextFile(Target, "kept");
    String Error;
    try {
      // Lives inside the try block, so it is gone again before the target is read back.
      TFullDisk Full(Whole / 2);
      W.Save(Target);
    } catch (const EWriteError& E) {
      Error = E.Message();
    }
    EXPECT_EQ(Error, "Cannot write file \"" + Target + "\". File too large");
    EXPECT_EQ(ReadTextFile(Target), "kept");
    // The unfinished data must not stay behind under another name either.
    EXPECT_TRUE(LeftTemporaryFiles(Dir).empty());
  }
}

// ------------------------------------------------------------------- values

class FrValuesTest : public FrReportFileTest {
protected:
  void SetUp() override {
    // The base runs first because it selects the printer and paper that the page added below is
    // made under.
    FrReportFileTest::SetUp();
    Report = std::make_unique<TfrReport>(nullptr);
    CurReport = Report.get();
    Report->Pages->Add();
    CurPage = (*Report->Pages)[0];
    // The report calls back into Answers, a member of the fixture, so Answers has to live as long
    // as the report.
    Report->OnGetValue = TDetailEvent(&Answers, &TAnswers::Get);
  }
  void TearDown() override {
    // The report goes while the printer and the message hook are still set; the base then clears
    // the globals that point to it.
    Report.reset();
    FrReportFileTest::TearDown();
  }
  static Variant Calc(const String& E) { return frParser.Calc(E); }
  // Takes a copy, because frExpandVariables changes its argument in place.
  static String Expand(String S) {
    frExpandVariables(S);
    return S;
  }
  struct TAnswers : TObject {
    std::map<String, Variant> Values;
    void Get(const String& Name, Variant& Value) {
      // An unknown name leaves Value untouched, so the search goes on, for instance in the
      // dictionary.
      auto It = Values.find(Name);
      if (It != Values.end()) Value = It->second;
    }
  } Answers;
  std::unique_ptr<TfrReport> Report;
};

TEST_F(FrValuesTest, NamesAndFunctions) {
  EXPECT_EQ(static_cast<Integer>(Calc("CLRED")), 255);
  EXPECT_EQ(static_cast<Integer>(Calc("clTransparent")), 0x1FFFFFFF);
  // The colour has its top bit set, so it is negative as a 32-bit integer and the expected value
  // needs the cast.
  EXPECT_EQ(static_cast<Integer>(Calc("clBtnFace")), Integer(0x8000000F));
  EXPECT_EQ(static_cast<Integer>(Calc("MROK")), 1);
  EXPECT_EQ(Calc("CRLF").AsString(), "\r\n");
  Report->Dictionary->Variables.SetVariable("X", "2");
  EXPECT_EQ(static_cast<Integer>(Calc("X")), 2);
  // The event is asked before the dictionary, so 7 now hides the 2 stored under the same name.
  Answers.Values["X"] = 7;
  EXPECT_EQ(static_cast<Integer>(Calc("X")), 7);
  // A variable defined by itself must end in an error and not in endless recursion.
  Report->Dictionary->Variables.SetVariable("V", "V + 1");
  try {
    Calc("V");
    FAIL();
  } catch (const EParserError& E) {
    EXPECT_EQ(String(E.Message()), "Undefined symbol \"V\"");
  }
  Answers.Values["D"] = Variant::FromDateTime(EncodeDate(1998, 11, 15));
  EXPECT_EQ(static_cast<Integer>(Calc("DAYOF(D)")), 15);
  EXPECT_EQ(static_cast<Integer>(Calc("MONTHOF(D)")), 11);
  EXPECT_EQ(static_cast<Integer>(Calc("YEAROF(D)")), 1998);
  EXPECT_EQ(Calc("FORMATDATETIME('dd.mm.yyyy', D)").AsString(), "15.11.1998");
  EXPECT_EQ(Calc("FORMATFLOAT('0.00', 3.14159)").AsString(), "3.14");
  EXPECT_EQ(static_cast<Integer>(Calc("LENGTH('abc')")), 3);
  EXPECT_EQ(Calc("UPPERCASE('AbC')").AsString(), "ABC");
  EXPECT_EQ(Calc("LOWERCASE('AbC')").AsString(), "abc");
  EXPECT_EQ(Calc("NAMECASE('mIXed case')").AsString(), "Mixed case");
  EXPECT_EQ(Calc("TRIM('  a b  ')").AsString(), "a b");
  Variant Unknown = Calc("NOSUCHFUNCTION(1)");
  EXPECT_TRUE(VarIsEmpty(Unknown) || VarToStr(Unknown).empty());
  // PageNo counts from 0 and the printed number from 1, so 2 gives 3.
  PageNo = 2;
  EXPECT_EQ(static_cast<Integer>(Calc("[PAGE#]")), 3);
  PageNo = 0;
}

// Report texts are Windows-1252: the case functions turn its accented letters
// too, so that a German or Scandinavian name prints as it should.
TEST_F(FrValuesTest, CaseFunctionsTurnAccentedLetters) {
  // The literals are split after some escapes, because a following letter such as the e after \xDF
  // would be read as another hex digit. \xDF itself has no capital here and stays as it is.
  struct Case {
    const char* Expr;
    const char* Text;
  } Cases[] = {
      {"UPPERCASE('m\xFC" "nchen \xE6r\xF8 stra\xDF" "e')", "M\xDC" "NCHEN \xC6R\xD8 STRA\xDF" "E"},
      {"LOWERCASE('\xC4RGER \xD6L \x8A')", "\xE4rger \xF6l \x9A"},
      {"NAMECASE('\xE4RGER')", "\xC4rger"},
      {"NAMECASE('\xD8RESUND')", "\xD8resund"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Calc(C.Expr).AsString(), String(C.Text)) << C.Expr;
}

TEST_F(FrValuesTest, DisplayFormatsOfMemoExpressions) {
  Answers.Values["X"] = 1234.5;
  Answers.Values["D"] = Variant::FromDateTime(EncodeDate(1998, 11, 15));
  // N9,2 asks for two decimals, and the character between the digits becomes the decimal
  // separator: a comma gives 1234,50 and a point 1234.50.
  EXPECT_EQ(Expand("[X #N9,2]"), "1234,50");
  EXPECT_EQ(Expand("[X #9.2]"), "1234.50");
  Answers.Values["B"] = 0;
  // The text before the semicolon stands for zero and the one after it for 1.
  EXPECT_EQ(Expand("[B #BNo;Yes]"), "No");
  Answers.Values["B"] = 1;
  EXPECT_EQ(Expand("[B #BNo;Yes]"), "Yes");
  // The first D names the kind of format, and the rest, dd.mm.yyyy, is the date pattern.
  EXPECT_EQ(Expand("[D #Ddd.mm.yyyy]"), "15.11.1998");
  EXPECT_EQ(Expand("Sum: [X #N9,2] of [B #BNo;Yes]"), "Sum: 1234,50 of Yes");
  TfrMemoView M;
  M.Flags |= flHideZeros;
  // The flag is looked up in the current view. It hides the zero of Z and leaves X alone, and
  // without a view the zero prints again.
  CurView = &M;
  Answers.Values["Z"] = 0;
  EXPECT_EQ(Expand("[Z]"), "");
  EXPECT_EQ(Expand("[X]"), "1234.5");
  // M is a local, so the global must let go of it before the test ends.
  CurView = nullptr;
  EXPECT_EQ(Expand("[Z]"), "0");
}

TEST_F(FrValuesTest, ScriptsStoreArraysAndNewVariables) {
  TInterpretator I;
  // Compiles the text and then runs it. An ASSERT in a lambda leaves just the lambda, so the test
  // goes on after a script with errors.
  auto Run = [&](const String& Text) {
    TStringList Src, Code, Err;
    Src.SetText(Text);
    I.PrepareScript(&Src, &Code, &Err);
    ASSERT_EQ(Err.Count(), 0) << Err.Text();
    I.DoScript(&Code);
  };
  // C[2] has the same index as A[2], so the arrays must be kept apart by name: B is 5 + 7 = 12.
  Run("BEGIN A[2] := 5; A[3] := 7; C[2] := 1; B := A[2] + A[3] END");
  EXPECT_EQ(static_cast<Integer>(frVariables.GetVariable("B")), 12);
  // Array values outlast the script that set them: 5 * 10 + 1 = 51, which would come out
  // differently if C[2] had overwritten A[2].
  Run("BEGIN D := A[2] * 10 + C[2] END");
  EXPECT_EQ(static_cast<Integer>(frVariables.GetVariable("D")), 51);
  // The procedures called as the Part has them.
  Run("BEGIN SETARRAY(4, 9); E := GETARRAY(4) END");
  EXPECT_EQ(static_cast<Integer>(frVariables.GetVariable("E")), 9);
  // A single statement also runs without BEGIN and END, and a memo expression can then use the new
  // variable.
  Run("Z := 3");
  EXPECT_EQ(Expand("[Z + 1]"), "4");
  // A property of an object of the page.
  auto* M = new TfrMemoView;
  M->Name = "Memo1";
  CurPage->Add(M);
  // The object is found by its name on the current page, so it has to be added to CurPage before
  // the script runs.
  Run("Memo1.Visible := False");
  EXPECT_FALSE(M->Visible);
}

}  // namespace
