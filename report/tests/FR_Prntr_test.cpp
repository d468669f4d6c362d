/*
 * Checks the report's printer object on three kinds of target: the virtual printer it adds after
 * the real ones, the PDF printer and the run-wide Prn. A printer is selected first, then
 * SetPrinterInfo sets paper, orientation and bin, and after that FillPrnInfo reports the page
 * geometry for that setup. The fixture ties a TfrPrinter to its own TPrinter, so these tests leave
 * the shared instance alone.
 */
#include "report/FR_Prntr.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Forms.h"

namespace {

// The papers' names as a user reads them, every character.
const char* const PaperNames[frPaperCount] = {
    "Letter, 8 1/2 x 11\"",
    "Letter small, 8 1/2 x 11\"",
    "Tabloid, 11 x 17\"",
    "Ledger, 17 x 11\"",
    "Legal, 8 1/2 x 14\"",
    "Statement, 5 1/2 x 8 1/2\"",
    "Executive, 7 1/4 x 10 1/2\"",
    "A3 297 x 420 mm",
    "A4 210 x 297 mm",
    "A4 small sheet, 210 x 297 mm",
    "A5 148 x 210 mm",
    "B4 250 x 354 mm",
    "B5 182 x 257 mm",
    "Folio, 8 1/2 x 13\"",
    "Quarto Sheet, 215 x 275 mm",
    "10 x 14\"",
    "11 x 17\"",
    "Note, 8 1/2 x 11\"",
    "9 Envelope, 3 7/8 x 8 7/8\"",
    "#10 Envelope, 4 1/8  x 9 1/2\"",
    "#11 Envelope, 4 1/2 x 10 3/8\"",
    "#12 Envelope, 4 3/4 x 11\"",
    "#14 Envelope, 5 x 11 1/2\"",
    "C Sheet, 17 x 22\"",
    "D Sheet, 22 x 34\"",
    "E Sheet, 34 x 44\"",
    "DL Envelope, 110 x 220 mm",
    "C5 Envelope, 162 x 229 mm",
    "C3 Envelope,  324 x 458 mm",
    "C4 Envelope,  229 x 324 mm",
    "C6 Envelope,  114 x 162 mm",
    "C65 Envelope, 114 x 229 mm",
    "B4 Envelope,  250 x 353 mm",
    "B5 Envelope,  176 x 250 mm",
    "B6 Envelope,  176 x 125 mm",
    "Italy Envelope, 110 x 230 mm",
    "Monarch Envelope, 3 7/8 x 7 1/2\"",
    "6 3/4 Envelope, 3 5/8 x 6 1/2\"",
    "US Std Fanfold, 14 7/8 x 11\"",
    "German Std Fanfold, 8 1/2 x 12\"",
    "German Legal Fanfold, 8 1/2 x 13\"",
    "B4 (ISO) 250 x 353 mm",
    "Japanese Postcard 100 x 148 mm",
    "9 x 11\"",
    "10 x 11\"",
    "15 x 11\"",
    "Envelope Invite 220 x 220 mm",
    "Letter Extra 9/275 x 12\"",
    "Legal Extra 9/275 x 15\"",
    "Tabloid Extra 11.69 x 18\"",
    "A4 Extra 9.27 x 12.69\"",
    "Letter Transverse 8/275 x 11\"",
    "A4 Transverse 210 x 297 mm",
    "Letter Extra Transverse 9/275 x 12\"",
    "SuperASuperAA4 227 x 356 mm",
    "SuperBSuperBA3 305 x 487 mm",
    "Letter Plus 8.5 x 12.69\"",
    "A4 Plus 210 x 330 mm",
    "A5 Transverse 148 x 210 mm",
    "B5 (JIS) Transverse 182 x 257 mm",
    "A3 Extra 322 x 445 mm",
    "A5 Extra 174 x 235 mm",
    "B5 (ISO) Extra 201 x 276 mm",
    "A2 420 x 594 mm",
    "A3 Transverse 297 x 420 mm",
    "A3 Extra Transverse 322 x 445 mm",
    "Custom"};

class FrPrinterTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    P.SetPrinter(&Device);
  }
  Integer PdfIndex() const { return P.Printers()->IndexOf(SPdfPrinterName); }
  // Declared before P, so it is destroyed after the object that holds a pointer to it.
  TPrinter Device;
  TfrPrinter P;
};

TEST_F(FrPrinterTest, VirtualPrinterIsLastAndOffersThePaperTable) {
  // The checks below index the last two entries, so both must exist.
  ASSERT_GE(P.Printers()->Count(), 2);
  EXPECT_EQ(P.Printers()->Strings(P.Printers()->Count() - 1), "Virtual printer");
  EXPECT_EQ(P.Printers()->Strings(P.Printers()->Count() - 2), SPdfPrinterName);
  EXPECT_EQ(P.VirtualPrinterIndex(), P.Printers()->Count() - 1);
  P.SetPrinterIndex(P.VirtualPrinterIndex());
  ASSERT_EQ(P.PaperNames()->Count(), 67);
  for (Integer I = 0; I < frPaperCount; ++I) EXPECT_EQ(P.PaperNames()->Strings(I), PaperNames[I]) << I;
  // Paper codes and list positions differ: A4 has code 9 but stands at index 8.
  EXPECT_EQ(P.GetPaperIndex(9), 8);
  // Code 48 falls to the last entry, Custom, just as 256 does.
  EXPECT_EQ(P.GetPaperIndex(48), 66);
  EXPECT_EQ(P.GetPaperIndex(256), 66);
  EXPECT_EQ(P.GetBinIndex(7), 0);
  EXPECT_EQ(P.BinNames()->Strings(0), "Default");
}

TEST_F(FrPrinterTest, VirtualPrinterGeometry) {
  P.SetPrinterIndex(P.VirtualPrinterIndex());
  struct Case {
    Integer Code, W, H, Or;
    Integer PaperW, PaperH;
    Integer Geometry[6];  // entries 2, 3, 6, 7, 10, 11
  } Cases[] = {
      {9, 0, 0, 0, 2100, 2970, {752, 1071, 18, 18, 716, 1035}},
      {9, 0, 0, 1, 2970, 2100, {1064, 758, 18, 18, 1028, 722}},
      {256, 1000, 1500, 0, 1000, 1500, {358, 541, 18, 18, 322, 505}},
      {11, 0, 0, 0, 1480, 2100, {530, 758, 18, 18, 494, 722}},
  };
  for (const auto& C : Cases) {
    // Sizes are in tenths of a millimetre, so A4 is 2100 by 2970. W and H are given only for the
    // custom code 256; the other rows take their size from the paper code, and orientation 1 swaps
    // the sides.
    P.SetPrinterInfo(C.Code, C.W, C.H, C.Or, -1);
    EXPECT_EQ(P.PaperWidth, C.PaperW) << C.Code << "/" << C.Or;
    EXPECT_EQ(P.PaperHeight, C.PaperH) << C.Code << "/" << C.Or;
    TfrPrnInfo G;
    // Each entry starts with a value of its own, so the checks show which entries FillPrnInfo
    // writes and which it leaves untouched.
    for (Integer I = 0; I < 12; ++I) G[I] = 1000 + I;
    P.FillPrnInfo(G);
    const Integer Set[6] = {2, 3, 6, 7, 10, 11};
    // The margin of 18 is taken off both sides: 752 - 2*18 = 716. Width and height scale slightly
    // differently, so 2970 gives 1071 as a height but 1064 as a width in landscape.
    for (Integer I = 0; I < 6; ++I) EXPECT_EQ(G[Set[I]], C.Geometry[I]) << C.Code << " entry " << Set[I];
    for (Integer I : {0, 1, 4, 5, 8, 9}) EXPECT_EQ(G[I], 1000 + I) << "entry " << I;
  }
}

TEST_F(FrPrinterTest, IsEqualComparesAsTheSetupMatters) {
  P.SetPrinterIndex(P.VirtualPrinterIndex());
  P.SetPrinterInfo(9, 0, 0, 0, 15);
  // For a standard paper the given width and height do not count, and bin 0xFFFF matches the
  // current bin 15.
  EXPECT_TRUE(P.IsEqual(9, 1234, 5678, 0, 0x0000FFFF));
  EXPECT_TRUE(P.IsEqual(9, 1, 1, 0, 15));
  EXPECT_FALSE(P.IsEqual(9, 0, 0, 0, 7));
  EXPECT_FALSE(P.IsEqual(9, 0, 0, 1, 15));
  EXPECT_FALSE(P.IsEqual(8, 0, 0, 0, 15));
  P.SetPrinterInfo(256, 1000, 1000, 0, 15);
  // With the custom paper the size does count, and 0xFFFF no longer stands for another bin.
  EXPECT_FALSE(P.IsEqual(256, 1000, 1000, 0, 0xFFFF));
  EXPECT_TRUE(P.IsEqual(256, 1000, 1000, 0, 15));
  EXPECT_FALSE(P.IsEqual(256, 1000, 1001, 0, 15));
}

TEST_F(FrPrinterTest, PdfPrinterTakesTheSetupAndGivesItsGeometry) {
  ASSERT_GE(PdfIndex(), 0);
  P.SetPrinterIndex(PdfIndex());
  // Selecting through P also moves the underlying device to that printer.
  EXPECT_EQ(Device.PrinterIndex(), PdfIndex());
  EXPECT_GT(P.PaperNames()->Count(), 10);
  EXPECT_EQ(P.PaperNames()->Count(), P.PaperSizesNum);
  EXPECT_EQ(P.BinsNum, P.BinNames()->Count());
  EXPECT_EQ(P.Bins[0], 0xFFFF);
  P.SetPrinterInfo(9, 0, 0, 0, -1);
  EXPECT_EQ(P.PaperSize, 9);
  EXPECT_EQ(P.PaperWidth, 2100);
  EXPECT_EQ(P.PaperHeight, 2970);
  TfrPrnInfo G;
  P.FillPrnInfo(G);
  // The handle is taken after the setup, so the device figures compared below describe the same
  // sheet.
  HDC Dc = Device.Handle();
  EXPECT_EQ(G.PPgw, GetDeviceCaps(Dc, PHYSICALWIDTH));
  EXPECT_EQ(G.PPgh, GetDeviceCaps(Dc, PHYSICALHEIGHT));
  // A4 gives the same page size, 752 by 1071, as on the virtual printer, so a layout keeps its
  // size when the printer changes.
  EXPECT_EQ(G.Pgw, 752);
  EXPECT_EQ(G.Pgh, 1071);
  EXPECT_EQ(G.PPw, Device.PageWidth());
  // The printable width may equal the sheet on a printer without margins, hence no strict
  // comparison.
  EXPECT_LE(G.Pw, G.Pgw);
  // Landscape turns the sheet; a custom size is written into the device mode.
  P.SetPrinterInfo(9, 0, 0, 1, -1);
  EXPECT_EQ(P.PaperWidth, 2970);
  EXPECT_EQ(P.PaperHeight, 2100);
  EXPECT_EQ(Device.Orientation(), poLandscape);
  P.SetPrinterInfo(256, 1500, 2000, 0, -1);
  EXPECT_EQ(P.PaperSize, 256);
  EXPECT_EQ(P.PaperWidth, 1500);
  EXPECT_EQ(P.PaperHeight, 2000);
  EXPECT_EQ(Device.DeviceMode().dmCopies, 1);
}

TEST_F(FrPrinterTest, RoundingTakesHalvesToEven) {
  EXPECT_EQ(frRound(2.5), 2);
  // Halves go to the even neighbour, so 2.5 becomes 2 while 3.5 becomes 4, and the sign makes no
  // difference.
  EXPECT_EQ(frRound(3.5), 4);
  EXPECT_EQ(frRound(-2.5), -2);
  EXPECT_EQ(frRound(752.35), 752);
}

TEST(FrPrn, RunWideInstanceSitsOnThePrinterObject) {
  InitApplication();
  EXPECT_EQ(Prn->Printer(), Printer());
  // The one additional entry is the virtual printer.
  EXPECT_EQ(Prn->Printers()->Count(), Printer()->Printers()->Count() + 1);
}

}  // namespace
