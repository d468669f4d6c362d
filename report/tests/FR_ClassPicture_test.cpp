/*
 * Checks that a metafile in a picture view keeps its exact bytes through report files and prepared
 * reports, and that its text stays text when drawn or printed to PDF. Most tests run once per
 * metafile kind, with sample bytes loaded into a TfrPictureView on the current page. Prepared
 * pages follow a fixed order: a page is added, the view prints into that page's stream, and
 * PageToObjects rebuilds the objects for inspection. A hand-built byte string stands for the
 * oldest prepared layout.
 */
#include <gtest/gtest.h>

#include "platform/tests/MetafileTestKit.h"
#include "report/tests/ReportTestKit.h"

namespace {
using namespace reporttest;
using metafiletest::Kind;

std::string Saved(TGraphic* G) {
  // The braces matter: with parentheses this line would declare a function instead of a stream.
  TStringStream S{String()};
  G->SaveToStream(&S);
  return S.DataString();
}

class FrPictureMetafileTest : public ReportTest, public ::testing::WithParamInterface<Kind> {
protected:
  TfrPictureView* Picture(const std::string& Bytes) {
    auto* P = new TfrPictureView;
    P->CreateUniqueName();
    // The box is twice the sample's size, so the stretched flag set next has an effect.
    P->SetBounds(20, 30, metafiletest::kWidth * 2, metafiletest::kHeight * 2);
    P->Flags |= flStretched;
    TStringStream S(Bytes);
    TMetafile M;
    M.LoadFromStream(&S);
    P->Picture->SetGraphic(&M);
    Page->Add(P);
    return P;
  }
};

TEST_P(FrPictureMetafileTest, AMetafileIsSavedAsItWasReadInReportsAndPreparedReports) {
  std::string Bytes = metafiletest::Sample(GetParam());
  // Only the name is kept, because the view is looked up again after the report has been reloaded.
  String Name = Picture(Bytes)->Name;
  // The report file.
  TMemoryStream S;
  Report->SaveToStream(&S);
  S.SetPosition(0);
  Report->LoadFromStream(&S);
  // Loading replaces the pages, so both page pointers are fetched anew before anything uses them.
  Page = CurPage = (*Report->Pages)[0];
  auto* Back = dynamic_cast<TfrPictureView*>(Page->FindObject(Name));
  ASSERT_NE(Back, nullptr);
  ASSERT_NE(dynamic_cast<TMetafile*>(Back->Picture->Graphic()), nullptr);
  EXPECT_TRUE(Back->RawGraphic.empty());
  EXPECT_EQ(Saved(Back->Picture->Graphic()), Bytes);
  // The prepared-report file.
  TfrEMFPages* E = Report->EMFPages;
  E->Add(Page);
  // Needs the page added just before, whose stream receives the record.
  Back->Print(E->Pages(0)->Stream);
  TMemoryStream Prepared;
  E->SaveToStream(&Prepared);
  Prepared.SetPosition(0);
  E->LoadFromStream(&Prepared);
  // Turns the page's stream into objects; the checks on its Page below rely on that.
  E->PageToObjects(0);
  TfrPage* Loaded = E->Pages(0)->Page;
  ASSERT_EQ(Loaded->Count(), 1);
  auto* Pic = dynamic_cast<TfrPictureView*>(Loaded->Object(0));
  ASSERT_NE(Pic, nullptr);
  EXPECT_EQ(Saved(Pic->Picture->Graphic()), Bytes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrPictureMetafileTest,
                         ::testing::Values(Kind::Enhanced, Kind::Placeable, Kind::Bare),
                         [](const auto& Info) { return std::string(metafiletest::Name(Info.param)); });

// A prepared report of the oldest layout: the printer's name, the page count,
// then per page its paper and one enhanced metafile.
std::string OldLayout(const std::string& Emf) {
  std::string F = "Virtual printer";
  // Added as a single character, since a string literal would end at the zero and append nothing.
  F += '\0';
  metafiletest::Put32(F, 1);
  std::string Page;
  metafiletest::Put16(Page, 9);  // A4
  // Paper width and height in tenths of a millimetre, 210 by 297 mm.
  metafiletest::Put32(Page, 2100), metafiletest::Put32(Page, 2970);
  Page += '\0';  // portrait
  Page += '\0';  // no margins of its own
  Page += Emf;
  // The offset at which the page ends, counted from the start of the file and including these 4
  // bytes themselves. The name, its zero and the count take 20 bytes and the page header 12, which
  // gives 36 plus the metafile's size.
  metafiletest::Put32(F, std::uint32_t(F.size() + 4 + Page.size()));
  return F + Page;
}

// Runs once and without a parameter, so GetParam() must not be called here.
TEST_F(FrPictureMetafileTest, TheOldestPreparedLayoutShowsItsPageMetafiles) {
  std::string Emf = metafiletest::EnhancedSample(u"Total 42", metafiletest::kFace, 2);
  TStringStream S(OldLayout(Emf));
  TfrEMFPages* E = Report->EMFPages;
  E->LoadFromStream(&S);
  ASSERT_EQ(E->Count(), 1);
  E->PageToObjects(0);
  TfrPage* P = E->Pages(0)->Page;
  ASSERT_EQ(P->Count(), 1);
  auto* Pic = dynamic_cast<TfrPictureView*>(P->Object(0));
  ASSERT_NE(Pic, nullptr);
  ASSERT_NE(dynamic_cast<TMetafile*>(Pic->Picture->Graphic()), nullptr);
  EXPECT_EQ(Saved(Pic->Picture->Graphic()), Emf);
  // Drawn, the page is the metafile's picture stretched over it: its text is text.
  const TfrPrnInfo& I = E->Pages(0)->PrnInfo;
  TMetafile Drawn;
  {
    // The block ends the canvas, which completes the metafile before its records are read.
    TMetafileCanvas C(&Drawn, nullptr);
    E->Pages(0)->Visible = true;
    E->Draw(0, &C, TRect{0, 0, I.Pgw, I.Pgh});
  }
  bool Found = false;
  Drawn.EnumRecords([&](const TMetafileRecord& R) {
    // Accumulates over all records, so a later record cannot undo a match.
    Found |= R.Type == EMR_EXTTEXTOUTA && R.Text == "Total 42";
    return true;
  });
  EXPECT_TRUE(Found);
}

class FrPictureMetafilePrintTest : public FrPictureMetafileTest {
protected:
  void SetUp() override {
    FrPictureMetafileTest::SetUp();
    // GoogleTest still calls TearDown after a skip in SetUp, so TearDown must cope with the
    // printer settings below not having been made.
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler tools missing";
    Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
    Prn->SetPrinterInfo(9, 0, 0, 0, -1);
    // The page gets the same paper, 9 (A4), as the printer.
    Page->ChangePaper(9, 0, 0, -1, 0);
    Pdf = Dir.File("picture.pdf");
    Printer()->SetFileName(Pdf);
  }
  void TearDown() override {
    // Undoes the output file and printer choice, so that later tests do not print into this test's
    // PDF.
    Printer()->SetFileName("");
    Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
    FrPictureMetafileTest::TearDown();
  }
  TTestDir Dir;
  std::string Pdf;
};

TEST_P(FrPictureMetafilePrintTest, APictureOfAMetafilePrintsItsTextAsText) {
  std::string Bytes = GetParam() == Kind::Enhanced
                          ? metafiletest::EnhancedSample(u"Total 42", "Arial", 2)
                          : metafiletest::WindowsSample(GetParam() == Kind::Placeable, "Total 42", "Arial", 2);
  TfrPictureView* P = Picture(Bytes);
  P->SetBounds(40, 40, 600, 300);
  Report->ShowProgress = false;
  Report->EMFPages->Add(Page);
  P->Print(Report->EMFPages->Pages(0)->Stream);
  Report->PrintPreparedReport("", 1, true, 0);
  ASSERT_EQ(PdfPageCount(Pdf), 1);
  // Text extraction finds the words only if the PDF holds them as text, not as part of an image.
  EXPECT_NE(PdfText(Pdf).find("Total 42"), std::string::npos) << PdfText(Pdf);
  KeepPng(Pdf, 1, std::string("report-metafile-") + metafiletest::Name(GetParam()));
}

// GoogleTest treats the derived fixture as a suite of its own, so the kinds given for its base do
// not apply to it.
INSTANTIATE_TEST_SUITE_P(Kinds, FrPictureMetafilePrintTest,
                         ::testing::Values(Kind::Enhanced, Kind::Placeable, Kind::Bare),
                         [](const auto& Info) { return std::string(metafiletest::Name(Info.param)); });

}  // namespace
