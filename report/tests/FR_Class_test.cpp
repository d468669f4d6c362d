/*
 * Checks the parts of a report one by one, without preparing or printing a whole one: the view
 * factory, stream records, named properties, page measures, scaling, drawing, the designer call
 * and links to other components. The main fixture gives each test a fresh report with one page and
 * sets the globals the views depend on, such as CurReport, CurPage, DocMode and frVersion. Stream
 * tests save a record, load it and compare; drawing tests read the calls from a recording device
 * context. The last test paints a full design page and saves it as a picture.
 */
#include "report/FR_Class.h"
#include "report/tests/ReportTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/ExtCtrls.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "report/FR_DBSet.h"

namespace {
using reporttest::Bytes;
using reporttest::Hex;


class FrClassTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
    Prn->SetPrinterInfo(9, 0, 0, 0, -1);
    DocMode = dmDesigning;
    // One test lowers the format number to 22, so it is set again before each test.
    frVersion = frCurrentVersion;
    Report = std::make_unique<TfrReport>(nullptr);
    CurReport = Report.get();
    Report->Pages->Add();
    Page = (*Report->Pages)[0];
    CurPage = Page;
  }
  void TearDown() override {
    // Both globals are cleared before the report is freed, so that neither is left pointing at a
    // dead object.
    CurPage = nullptr;
    CurReport = nullptr;
    Report.reset();
    // The list of missing classes grows from call to call; left-over names would turn up in the
    // messages of a later test.
    frMissingObjects = false;
    frMissingText.clear();
    frShowBandTitles = false;
  }
  template <class T>
  T* Add(Integer X, Integer Y, Integer W, Integer H) {
    auto* V = new T;
    // The name is chosen before the view joins the page, from the numbers not yet taken there.
    V->CreateUniqueName();
    V->SetBounds(X, Y, W, H);
    Page->Add(V);
    return V;
  }
  // DefineProperties has to run first, as it fills the list that is read here. Some tests call
  // this helper for that effect alone, before they use FindProperty.
  static std::vector<String> Names(TfrObject* O) {
    O->DefineProperties();
    std::vector<String> N;
    for (Integer I = 0; I < O->PropCount(); ++I) N.push_back(O->Prop(I)->Name);
    return N;
  }
  static bool Has(const std::vector<String>& L, const String& N) { return std::count(L.begin(), L.end(), N) > 0; }
  std::unique_ptr<TfrReport> Report;
  TfrPage* Page = nullptr;
};

TEST_F(FrClassTest, FactoryMakesViewsByCode) {
  // Codes 0 to 4 make the built-in views, while 5, 9 and 11 give null and no error. Code 10 goes
  // by class name and is tried separately below.
  struct Case {
    Byte Code;
    const char* Class;
  } Cases[] = {{0, "TfrMemoView"}, {1, "TfrPictureView"}, {2, "TfrBandView"}, {3, "TfrSubReportView"},
               {4, "TfrLineView"}, {5, nullptr},          {9, nullptr},       {11, nullptr}};
  for (const auto& C : Cases) {
    std::unique_ptr<TfrView> V(frCreateObject(C.Code, ""));
    if (!C.Class) {
      EXPECT_EQ(V, nullptr) << int(C.Code);
      continue;
    }
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->ClassName(), C.Class);
    EXPECT_EQ(V->Typ, C.Code);
  }
  try {
    frCreateObject(10, "TfrXView");
    FAIL();
  } catch (const EClassNotFound& E) {
    // Each unknown class is added with a carriage return after it, and the next failure reports
    // the whole list so far, as the second attempt shows.
    EXPECT_EQ(String(E.Message()), "TfrXView\r");
  }
  EXPECT_TRUE(frMissingObjects);
  try {
    frCreateObject(10, "TfrYView");
    FAIL();
  } catch (const EClassNotFound& E) {
    EXPECT_EQ(String(E.Message()), "TfrXView\rTfrYView\r");
  }
  std::unique_ptr<TfrView> A(frCreateObject(0, "")), B(frCreateObject(2, ""));
  // Each new view takes the next ID. Creating another report in between does not start the count
  // again, as the check on C shows.
  EXPECT_EQ(B->ID, A->ID + 1);
  TfrReport Other(nullptr);
  std::unique_ptr<TfrView> C(frCreateObject(1, ""));
  EXPECT_EQ(C->ID, B->ID + 1);
}

TEST_F(FrClassTest, MemoRecordIsByteExactAndReadsBack) {
  TfrMemoView M;
  M.Name = "Memo1";
  M.SetBounds(20, 30, 96, 18);
  M.Memo->Add("[PAGE#]");
  TMemoryStream S;
  M.SaveToStream(&S);
  EXPECT_EQ(Bytes(S), Hex("05 00 4d 65 6d 6f 31 00 02 00 14 00 00 00 1e 00 00 00 60 00 00 00 12 00 00 00 03 00 00 00 01 00 "
                          "00 00 00 00 00 00 00 00 ff ff ff 1f 2e 02 00 00 00 00 00 01 00 07 00 5b 50 41 47 45 23 5d 00 "
                          "00 00 00 ff ff 00 00 00 00 00 02 00 00 00 01 00 00 00 00 05 00 41 72 69 61 6c 00 0a 00 00 00 "
                          "00 00 00 00 00 00 00 00 00 00 01 00 02 00 00 00 00 00 ff ff ff 00 00 00 00 02 00 00 00 00 00 "
                          "00 00"));
  EXPECT_EQ(S.Size(), 127);
  S.SetPosition(0);
  TfrMemoView R;
  R.LoadFromStream(&S);
  // Reading has to stop exactly at the end of the record, or whatever follows it in a file would
  // be read from the wrong place.
  EXPECT_EQ(S.Position(), 127);
  TMemoryStream Again;
  R.SaveToStream(&Again);
  // Equal bytes after a second save show that loading kept the whole record, including the parts
  // not compared one by one below.
  EXPECT_EQ(Bytes(Again), Bytes(S));
  EXPECT_EQ(R.Name, "Memo1");
  EXPECT_EQ(R.Memo->Text(), M.Memo->Text());
  EXPECT_EQ(R.Font->Name(), "Arial");
  EXPECT_EQ(R.BandAlign, 0);
  // The printing record leaves the design parts out: format code and text
  // (7 bytes), script (3), Visible (2), highlight (10) and its condition (3).
  M.StreamMode = 1;
  // The printing record has to bring this text back, so Memo1 is filled from Memo before the save.
  M.Memo1->Assign(M.Memo.get());
  TMemoryStream P;
  M.SaveToStream(&P);
  // 127 less the 25 bytes left out makes 102.
  EXPECT_EQ(P.Size(), 127 - 7 - 3 - 2 - 10 - 3);
  P.SetPosition(0);
  TfrMemoView Q;
  // The reader must be in the same mode before it loads: the shorter record lacks parts that a
  // full read would expect.
  Q.StreamMode = 1;
  Q.LoadFromStream(&P);
  EXPECT_EQ(P.Position(), P.Size());
  EXPECT_EQ(Q.Memo->Text(), M.Memo->Text());
}

TEST_F(FrClassTest, FrameWidthsEncodeAndDecode) {
  // Whole widths are stored as they are, others in thousandths: 2 stays 2, 0.5 becomes 500 (f4 01)
  // and 1.5 becomes 1500 (dc 05). A stored value up to 10 means a whole width, so thousandths
  // start at 11; 0.005 would give 5 and read as a width of five, and is stored as 11 instead.
  // Widths outside 0 to 10 are cut to the nearer limit.
  struct Case {
    double W;
    const char* Stored;
    double Read;
  } Cases[] = {{0.5, "f4 01 00 00", 0.5}, {2, "02 00 00 00", 2},   {10, "0a 00 00 00", 10},
               {1.5, "dc 05 00 00", 1.5}, {10.5, "0a 00 00 00", 10}, {12, "0a 00 00 00", 10},
               {-5, "00 00 00 00", 0},    {1e12, "0a 00 00 00", 10}, {0.005, "0b 00 00 00", 0.011}};
  for (const auto& C : Cases) {
    TfrLineView L;
    L.FrameWidth = float(C.W);
    TMemoryStream S;
    L.SaveToStream(&S);
    std::vector<Byte> B = Bytes(S);
    // Name "" (3 bytes), version (2), the four integers, Flags and FrameTyp: 25 bytes before the width.
    EXPECT_EQ(std::vector<Byte>(B.begin() + 25, B.begin() + 29), Hex(C.Stored)) << C.W;
    S.SetPosition(0);
    TfrLineView R;
    R.LoadFromStream(&S);
    EXPECT_FLOAT_EQ(R.FrameWidth, float(C.Read));
  }
  // Stored values no save writes read as the nearest valid width: a width
  // saved again reads the same.
  struct Stored {
    // 12000 would mean 12 and is cut to 10. The last value is the lowest 32-bit integer, written
    // as a difference because 2147483648 does not fit an int before the minus is applied.
    Integer V;
    double W;
  } Olds[] = {{-5, 0}, {-5000, 0}, {11, 0.011}, {12000, 10}, {2147483647, 10}, {-2147483647 - 1, 0}};
  for (const auto& O : Olds) {
    double W = TfrView::DecodeFrameWidth(O.V);
    EXPECT_DOUBLE_EQ(W, O.W) << O.V;
    // Encoding and decoding once more must change nothing, so a width cannot drift over repeated
    // saves.
    EXPECT_DOUBLE_EQ(TfrView::DecodeFrameWidth(TfrView::EncodeFrameWidth(W)), W) << O.V;
  }
}

TEST_F(FrClassTest, UniqueNamesTakeTheFirstFreeNumber) {
  EXPECT_EQ(Add<TfrMemoView>(0, 0, 10, 10)->Name, "Memo1");
  EXPECT_EQ(Add<TfrMemoView>(0, 0, 10, 10)->Name, "Memo2");
  EXPECT_EQ(Add<TfrBandView>(0, 0, 10, 10)->Name, "Band1");
  // Sets Memo1 free while Memo2 stays, and the next memo fills the gap instead of becoming Memo3.
  // Bands are numbered on their own, hence Band1 beside two memos.
  Page->Delete(0);
  EXPECT_EQ(Add<TfrMemoView>(0, 0, 10, 10)->Name, "Memo1");
  // A record older than format 23 carries no name.
  TfrMemoView M;
  TMemoryStream S;
  frWriteWord(&S, 0);
  S.SetPosition(0);
  // With the old format the view gets a name before its data is read. Two bytes are too few for a
  // record, so loading throws, yet the name is set by then: Memo1 and Memo2 are on the page, which
  // leaves Memo3.
  frVersion = 22;
  EXPECT_THROW(M.LoadFromStream(&S), EReadError);
  EXPECT_EQ(M.Name, "Memo3");
}

TEST_F(FrClassTest, PictureRecordIsFollowedByTheNextAndAWrongEndIsRefused) {
  auto* P = new TfrPictureView;
  P->Name = "Picture1";
  TBitmap B;
  B.SetSize(4, 3);
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(TRect{0, 0, 4, 3});
  P->Picture->SetGraphic(&B);
  std::unique_ptr<TfrPictureView> Owner(P);
  TMemoryStream S;
  P->SaveToStream(&S);
  Integer Len = Integer(S.Size());
  // The end position sits after the view record, the kind and BlobType.
  std::vector<Byte> Rec = Bytes(S);
  TMemoryStream Head;
  // The qualified call writes just the base part of the record; its length tells where the
  // picture's own data begins.
  static_cast<TfrView*>(P)->TfrView::SaveToStream(&Head);
  size_t EndAt = size_t(Head.Size()) + 2;
  // Joins the four bytes, lowest first. The record starts at 0 in this stream, so its end position
  // equals its length.
  Integer End = Rec[EndAt] | Rec[EndAt + 1] << 8 | Rec[EndAt + 2] << 16 | Rec[EndAt + 3] << 24;
  ASSERT_EQ(End, Len);
  // Three bytes more than the graphic holds, then another record.
  std::vector<Byte> Longer = Rec;
  // Moves the stored end past three filler bytes. After loading, the stream has to stand at that
  // end and not where the graphic stopped; only then does the line record behind it read as Line7.
  Integer NewEnd = End + 3;
  std::memcpy(&Longer[EndAt], &NewEnd, 4);
  Longer.insert(Longer.end(), {0xAA, 0xBB, 0xCC});
  TfrLineView Next;
  Next.Name = "Line7";
  TMemoryStream N;
  Next.SaveToStream(&N);
  std::vector<Byte> NB = Bytes(N);
  Longer.insert(Longer.end(), NB.begin(), NB.end());
  TMemoryStream In;
  In.WriteBuffer(Longer.data(), Integer(Longer.size()));
  In.SetPosition(0);
  TfrPictureView R;
  R.LoadFromStream(&In);
  ASSERT_NE(R.Picture->Graphic(), nullptr);
  EXPECT_EQ(R.Picture->Width(), 4);
  TfrLineView L;
  L.LoadFromStream(&In);
  EXPECT_EQ(L.Name, "Line7");
  // An end before the graphic data.
  std::vector<Byte> Bad = Rec;
  // Points at the end field itself, which lies before the graphic, so a reader that went there
  // would move backwards.
  Integer BadEnd = Integer(EndAt);
  std::memcpy(&Bad[EndAt], &BadEnd, 4);
  TMemoryStream BadIn;
  BadIn.WriteBuffer(Bad.data(), Integer(Bad.size()));
  BadIn.SetPosition(0);
  TfrPictureView X;
  EXPECT_THROW(X.LoadFromStream(&BadIn), EReadError);
}

TEST_F(FrClassTest, PropertiesByName) {
  TfrMemoView M;
  M.Memo->SetText("CUSTOMER.NAME\r\nsecond");
  // Names of properties and methods are matched without regard to case, here and in the calls
  // below.
  M.SetPropValue("stretched", 0);
  EXPECT_EQ(M.Flags & flStretched, 0);
  // DataField is the first line of the memo; the second line is left out.
  EXPECT_EQ(M.GetPropValue("DataField").AsString(), "CUSTOMER.NAME");
  EXPECT_TRUE(M.GetPropValue("Nope").IsNull());
  // Setting an unknown name is ignored, just as reading one gives Null instead of an error.
  M.SetPropValue("Nope", 5);
  M.DoMethod("HIDE", Null(), Null(), Null());
  EXPECT_FALSE(M.Visible);
  M.DoMethod("show", Null(), Null(), Null());
  EXPECT_TRUE(M.Visible);
  M.SetPropValue("MEMO", "a\r\nb");
  EXPECT_EQ(M.Memo->Count(), 2);
  M.SetPropValue("Font.Size", 14);
  EXPECT_EQ(M.GetPropValue("FONT.SIZE").AsString(), "14");
  M.SetPropValue("WordWrap", false);
  EXPECT_EQ(M.Flags & flWordWrap, 0);
  TfrView* Found = nullptr;
  M.DefineProperties();
  ASSERT_NE(M.FindProperty("framestyle"), nullptr);
  EXPECT_EQ(M.FindProperty("FrameStyle")->Enum->CommaText(), "psSolid,psDash,psDot,psDashDot,psDashDotDot,psDouble");
  EXPECT_EQ(M.FindProperty("Name")->Typ, 257);
  EXPECT_EQ(M.FindProperty("Memo")->Typ, 320);
  (void)Found;
}

TEST_F(FrClassTest, BandInspectorRowsFollowTheBandType) {
  TfrBandView B;
  B.SetBandType(btPageFooter);
  auto L = Names(&B);
  EXPECT_FALSE(Has(L, "ChildBand"));
  EXPECT_FALSE(Has(L, "PrintChildIfInvisible"));
  EXPECT_TRUE(Has(L, "OnLastPage"));
  EXPECT_FALSE(Has(L, "FrameTyp"));
  B.SetBandType(btGroupHeader);
  // Called for its effect, not its result: the property list depends on the band type and has to
  // be defined again after each change.
  Names(&B);
  ASSERT_NE(B.FindProperty("Condition"), nullptr);
  EXPECT_EQ(B.FindProperty("Condition")->Typ, 1);
  B.SetBandType(btMasterData);
  Names(&B);
  EXPECT_EQ(B.FindProperty("Columns")->Typ, 2);
  EXPECT_EQ(B.FindProperty("ColumnWidth")->Typ, 128);
  EXPECT_EQ(B.FindProperty("DataSource")->Typ, 64);
  EXPECT_EQ(B.FindProperty("ChildBand")->Typ, 289);
  B.SetPropValue("FormNewPage", true);
  EXPECT_TRUE(B.Flags & flBandNewPageAfter);
  // Condition is kept in FormatStr. Here it is set while the band is a master data band, so
  // setting it by name does not depend on the type being a group header.
  B.SetPropValue("Condition", "[X]");
  EXPECT_EQ(B.FormatStr, "[X]");
  EXPECT_EQ(frBandName(btReportTitle), "Report title");
  EXPECT_EQ(frBandName(btNone), "None");
}

TEST_F(FrClassTest, PictureBlobTypesKeepTheirStoredMeaning) {
  TfrPictureView P;
  Names(&P);
  EXPECT_EQ(P.FindProperty("BlobType")->Enum->CommaText(), "btBMP,btJPG,btWMF,btICO");
  EXPECT_EQ(P.FindProperty("DataField")->Typ, 321);
  // A 16 x 16 icon as an ICO file.
  TMemoryStream Ico;
  // The two helpers append raw 16-bit and 32-bit values, from which the icon file is put together
  // field by field.
  auto W16 = [&](Word V) { Ico.WriteBuffer(&V, 2); };
  auto W32 = [&](Integer V) { Ico.WriteBuffer(&V, 4); };
  // The file header: a reserved zero, type 1 for an icon, and one image.
  W16(0), W16(1), W16(1);
  Byte Entry[4] = {16, 16, 0, 0};
  Ico.WriteBuffer(Entry, 4);
  // One plane at 32 bits, then the size and place of the image data: 40 + 16 * 16 * 4 + 64 = 1128
  // bytes, starting at 22, after the header of 6 bytes and this entry of 16.
  W16(1), W16(32), W32(40 + 16 * 16 * 4 + 64), W32(22);
  // The bitmap header gives a height of 32 for an icon 16 high, because the colour rows and the
  // mask rows are counted together.
  W32(40), W32(16), W32(32), W16(1), W16(32);
  for (int I = 0; I < 6; ++I) W32(0);
  for (int I = 0; I < 256; ++I) W32(Integer(0xFF0000FF));
  // The mask: one bit for each pixel, padded to 4 bytes a row, so 16 rows make the 64 bytes
  // counted above.
  for (int I = 0; I < 16; ++I) W32(0);
  TTestDataSet DS;
  DS.AddFieldDef("PIC", ftBlob);
  // The length is passed along because the icon data contains zero bytes, at which a plain C
  // string would end.
  DS.AddRow({String(static_cast<const char*>(Ico.Memory()), size_t(Ico.Size()))});
  DS.AddRow({Null()});
  DS.Open();
  P.BlobType = 3;
  P.GetBlob(DS.FieldByName("PIC"));
  ASSERT_NE(dynamic_cast<TIcon*>(P.Picture->Graphic()), nullptr);
  EXPECT_EQ(P.Picture->Width(), 16);
  // Read as the wrong kind, the same bytes give no graphic and no exception, and the icon loaded
  // before is gone.
  P.BlobType = 1;
  P.GetBlob(DS.FieldByName("PIC"));
  EXPECT_EQ(P.Picture->Graphic(), nullptr);
  P.BlobType = 3;
  P.GetBlob(DS.FieldByName("PIC"));
  DS.Next();
  // The row is now the one with Null, which has to clear the icon loaded two lines earlier.
  P.GetBlob(DS.FieldByName("PIC"));
  EXPECT_EQ(P.Picture->Graphic(), nullptr);
  // Holds even on the row with Null, so the answer does not depend on there being data.
  EXPECT_TRUE(frIsBlob(DS.FieldByName("PIC")));
}

TEST_F(FrClassTest, PageOnTheVirtualPrinter) {
  EXPECT_EQ(Page->Name, "Page1");
  EXPECT_EQ(Page->GetPropValue("Width").AsString(), "756");
  EXPECT_EQ(Page->GetPropValue("HEIGHT").AsString(), "1069");
  EXPECT_EQ(Page->GetPropValue("Size").AsString(), "8");
  EXPECT_EQ(Page->pgBin, -1);
  EXPECT_EQ(Page->LeftEdge(), 18);
  EXPECT_EQ(Page->RightEdge(), 734);
  Report->Pages->Add();
  EXPECT_EQ((*Report->Pages)[1]->Name, "Page2");
  // Turning the page also changes its measures: the width becomes 2970.
  Page->SetPropValue("Orientation", 1);
  EXPECT_EQ(Page->pgWidth, 2970);
  EXPECT_TRUE(Page->GetPropValue("Nope").IsNull());
  Page->PageType = ptDialog;
  Page->DefineProperties();
  EXPECT_EQ(Page->FindProperty("Position")->Enum->CommaText(), "poDesigned,poScreenSenter");
  EXPECT_EQ(Page->GetPropValue("Width").AsString(), "380");
  Report->Pages->Move(1, 0);
  // The name travels with the page; moving does not renumber.
  EXPECT_EQ((*Report->Pages)[0]->Name, "Page2");
}

TEST_F(FrClassTest, ScaledGeometryComesBack) {
  TfrMemoView V;
  V.SetBounds(10, 20, 100, 50);
  V.FrameTyp = 15;
  V.ScaleX = V.ScaleY = 1.5;
  V.OffsX = 5;
  V.OffsY = 7;
  DocMode = dmPrinting;
  V.ScaleCoords();
  // Position is scaled and then shifted: 10 * 1.5 + 5 = 20 and 20 * 1.5 + 7 = 37. Sizes are only
  // scaled, 100 to 150 and 50 to 75, so DRect ends at 170 and 112.
  EXPECT_EQ(V.x, 20);
  EXPECT_EQ(V.y, 37);
  EXPECT_EQ(V.dx, 150);
  EXPECT_EQ(V.dy, 75);
  EXPECT_EQ(V.GapX, 4);
  EXPECT_EQ(V.GapY, 2);
  EXPECT_EQ(V.DRect, (TRect{20, 37, 170, 112}));
  V.RestoreCoords();
  EXPECT_EQ(V.x, 10);
  EXPECT_EQ(V.y, 20);
  EXPECT_EQ(V.dx, 100);
  EXPECT_EQ(V.dy, 50);
  EXPECT_EQ(V.GapX, 2);
  EXPECT_EQ(V.GapY, 1);
  EXPECT_FLOAT_EQ(V.FrameWidth, 1.0f);

  TfrMemoView F;
  F.SetBounds(10, 10, 50, 20);
  F.FrameTyp = 15;
  F.FrameWidth = 3;
  // The memo covers 10 to 60 across and 10 to 30 down. With a frame of 3 the region reaches 2
  // further on each side, to 8, 8, 62, 32; grown, it takes another 10 on each side.
  for (bool Grown : {false, true}) {
    // The caller has to free the region, so its box is copied out before DeleteObject.
    HRGN R = F.GetClipRgn(Grown);
    TRect Box;
    GetRgnBox(R, &Box);
    DeleteObject(R);
    EXPECT_EQ(Box, Grown ? (TRect{-2, -2, 72, 42}) : (TRect{8, 8, 62, 32}));
  }

  TfrMemoView A;
  A.SetBounds(0, 0, 100, 20);
  // Centres the view between the page edges 18 and 734: 18 + (716 - 100) / 2 = 326. BeginDraw does
  // this even with no canvas.
  A.BandAlign = 3;
  A.BeginDraw(nullptr);
  EXPECT_EQ(A.x, 326);
}

TEST_F(FrClassTest, DrawingPicturesLinesAndSubReports) {
  auto Calls = [](TfrView* V, const char* Name) {
    // Returns the calls whose text starts with Name, taken from a device context that records what
    // is drawn. Each use draws the view anew on a context of its own.
    HDC Rec = CreateRecordingDC();
    TCanvas C;
    C.SetHandle(Rec);
    V->Draw(&C);
    // Lets go of the handle before DeleteDC, so the canvas does not hold on to a deleted context.
    C.SetHandle(nullptr);
    std::vector<String> L;
    for (const String& X : GetDCRecording(Rec))
      if (X.rfind(Name, 0) == 0) L.push_back(X);
    DeleteDC(Rec);
    return L;
  };
  TBitmap Square;
  Square.SetSize(100, 100);
  TfrPictureView P;
  P.SetBounds(10, 10, 200, 100);
  P.Picture->SetGraphic(&Square);
  // Stretched with its ratio kept, the square picture fills the height of the 200 by 100 box and
  // stays 100 wide, at the left edge. The 26 characters compared below cover just the target
  // position and size.
  P.Flags = flStretched | flPictRatio;
  auto Blt = Calls(&P, "StretchBlt");
  ASSERT_EQ(Blt.size(), 1u);
  EXPECT_EQ(Blt[0].substr(0, 26), "StretchBlt(10,10,100,100,0");
  // Centring moves it by half of the free width: 10 + (200 - 100) / 2 = 60.
  P.Flags |= flPictCenter;
  Blt = Calls(&P, "StretchBlt");
  ASSERT_EQ(Blt.size(), 1u);
  EXPECT_EQ(Blt[0].substr(0, 26), "StretchBlt(60,10,100,100,0");

  TfrLineView L;
  L.SetBounds(10, 40, 100, 5);
  // When printing, a line wider than high is made level: the height of 5 drops to 0 and only the
  // top frame is left, drawn to 10 + 100 = 110.
  DocMode = dmPrinting;
  auto Lines = Calls(&L, "LineTo");
  EXPECT_EQ(L.dy, 0);
  EXPECT_EQ(L.FrameTyp, frbTop);
  EXPECT_EQ(Lines, (std::vector<String>{"LineTo(110,40)"}));
  DocMode = dmDesigning;

  TfrSubReportView S;
  S.SetBounds(0, 0, 200, 40);
  // Counted from 0, while the text drawn on the view counts from 1, hence page 2 below.
  S.SubPage = 1;
  auto Texts = Calls(&S, "ExtTextOut");
  // Text can reach the context through either of two calls, so both are collected. The filter
  // looks at the start of the name and does not take ExtTextOut for TextOut.
  auto Outs = Calls(&S, "TextOut");
  Texts.insert(Texts.end(), Outs.begin(), Outs.end());
  ASSERT_FALSE(Texts.empty());
  EXPECT_NE(Texts[0].find("SubReport on page 2"), String::npos) << Texts[0];
}

// A designer that closes itself with OK when shown.
class TTestDesigner : public TfrReportDesigner {
  DECLARE_CLASS(TTestDesigner, TfrReportDesigner)
  explicit TTestDesigner(TComponent* owner) : TfrReportDesigner(owner) {}
  // Static, because the designer is made and gone again inside DesignReport; the test can read
  // only what was left here.
  static String SeenHelp;
  static Integer SeenMode;
  TModalResult ShowModal() override {
    SeenHelp = Application->HelpFile;
    SeenMode = DocMode;
    return mrOk;
  }
};
String TTestDesigner::SeenHelp;
Integer TTestDesigner::SeenMode = -1;
IMPLEMENT_CLASS(TTestDesigner, p) {}

TEST_F(FrClassTest, DesignReportNeedsARegisteredDesigner) {
  TfrReport R(nullptr);
  Application->HelpFile = "app.hlp";
  frDesignerClass = nullptr;
  // With no designer registered the call gives mrCancel, yet the empty report has been given a
  // page and made current, as the next checks show.
  EXPECT_EQ(R.DesignReport(), mrCancel);
  ASSERT_EQ(R.Pages->Count(), 1);
  EXPECT_EQ((*R.Pages)[0]->pgSize, 9);
  EXPECT_EQ((*R.Pages)[0]->pgOr, 0);
  EXPECT_EQ(CurReport, &R);
  frDesignerClass = TTestDesigner::StaticClass();
  // After a build the designer draws objects as designed again.
  DocMode = dmPrinting;
  EXPECT_EQ(R.DesignReport(), mrOk);
  EXPECT_EQ(TTestDesigner::SeenMode, dmDesigning);
  // The help file is swapped only while the designer is open; the check after this one sees the
  // old name back.
  EXPECT_EQ(TTestDesigner::SeenHelp, "CVuser.hlp");
  EXPECT_EQ(Application->HelpFile, "app.hlp");
  EXPECT_EQ(frDesigner, nullptr);
  frDesignerClass = nullptr;
  // The second call found a page already there and added no other.
  EXPECT_EQ(R.Pages->Count(), 1);
  // R dies at the end of the test, so the global has to go back to the fixture's report.
  CurReport = Report.get();
}

TEST_F(FrClassTest, ReportDefaultsAndFreeNotifications) {
  TfrReport R(nullptr);
  EXPECT_EQ(R.FileName, "Untitled");
  EXPECT_TRUE(R.ModalPreview);
  EXPECT_TRUE(R.ShowProgress);
  EXPECT_FALSE(R.StoreInDFM);
  EXPECT_EQ(R.InitialZoom, pzDefault);
  EXPECT_EQ(R.PreviewButtons, (TfrPreviewButtons{pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit}));
  auto* D = new TfrDataset(nullptr);
  auto* P = new TComponent(nullptr);
  R.SetDataset(D);
  R.SetPreview(P);
  // Both components are deleted while the report still refers to them. It must be notified and
  // drop the pointers, or the two checks below would see dangling ones.
  delete D;
  delete P;
  EXPECT_EQ(R.Dataset(), nullptr);
  EXPECT_EQ(R.Preview(), nullptr);
  Add<TfrMemoView>(0, 0, 10, 10);
  // Objects are found by name without regard to case.
  EXPECT_EQ(Report->FindObject("memo1"), Page->Object(0));
}

}  // namespace

namespace {

// A design page with every kind of view, drawn as the designer draws it.
class FrDesignPageTest : public ControlsTest {};

TEST_F(FrDesignPageTest, DesignPageRendersToPng) {
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  DocMode = dmDesigning;
  TfrReport R(nullptr);
  CurReport = &R;
  R.Pages->Add();
  TfrPage* P = (*R.Pages)[0];
  CurPage = P;
  // Bands get a width of 0: only top and height are given for the ones that lie across the page.
  auto Band = [&](Integer Type, Integer Top, Integer Height) {
    auto* B = new TfrBandView;
    B->SetBandType(Type);
    B->CreateUniqueName();
    B->SetBounds(0, Top, 0, Height);
    P->Add(B);
    return B;
  };
  Band(btReportTitle, 20, 40);
  Band(btPageHeader, 84, 30);
  auto* Master = Band(btMasterData, 138, 40);
  Master->Columns = 2;
  Master->ColumnWidth = 300;
  Band(btGroupHeader, 200, 30);
  // This band stands upright, so it is the other way round: left and width are given, top and
  // height stay 0.
  auto* Cross = Band(btCrossData, 0, 0);
  Cross->SetBounds(620, 0, 60, 0);
  auto* M = new TfrMemoView;
  M->CreateUniqueName();
  M->SetBounds(30, 30, 200, 22);
  M->Memo->Add("[Title of the report]");
  M->FrameTyp = 15;
  M->FillColor = TColor(0xE0FFFF);
  P->Add(M);
  auto* Pic = new TfrPictureView;
  Pic->CreateUniqueName();
  Pic->SetBounds(100, 140, 120, 36);
  P->Add(Pic);
  auto* Sub = new TfrSubReportView;
  Sub->CreateUniqueName();
  Sub->SetBounds(400, 140, 180, 30);
  Sub->SubPage = 1;
  P->Add(Sub);
  // Runs through the six frame styles, once as a level line and once as a framed box. The lines
  // lie 20 apart from 260 down, the boxes 40 apart from 380 across.
  for (Word Style = 0; Style <= 5; ++Style) {
    auto* L = new TfrLineView;
    L->CreateUniqueName();
    L->SetBounds(40, 260 + Style * 20, 300, 0);
    L->FrameStyle = Style;
    // Style 5 is drawn at width 1, the others at 2.
    L->FrameWidth = Style == 5 ? 1 : 2;
    P->Add(L);
    auto* Framed = new TfrMemoView;
    Framed->SetBounds(380 + Style * 40, 260, 30, 100);
    Framed->FrameTyp = 15;
    Framed->FrameStyle = Style;
    Framed->FrameWidth = 2;
    P->Add(Framed);
  }
  auto* F = form(760, 400);
  auto* Box = new TPaintBox(F);
  Box->SetParent(F);
  Box->SetAlign(alClient);
  // The paint event takes an object and a method of it, so this local type carries the box and the
  // page the method needs. It has to live as long as the window may repaint.
  struct Painter : TObject {
    TPaintBox* Box;
    TfrPage* Page;
    void Paint(TObject*) {
      TCanvas* C = Box->Canvas();
      // The background is painted first, because the views are drawn over it and do not cover the
      // whole box.
      C->Brush()->SetColor(clWhite);
      C->FillRect(Box->ClientRect());
      for (TfrView* V : Page->Objects) V->Draw(C);
    }
  } Paint;
  Paint.Box = Box;
  Paint.Page = P;
  frShowBandTitles = false;
  Box->OnPaint = TNotifyEvent(&Paint, &Painter::Paint);
  F->Show();
  cctest::savePng(F, "report-design-page.png");
  // The title band's title and its frame are there.
  EXPECT_EQ(cctest::pixel(F, 100, 20), COLORREF(ColorToRGB(clGray)));
  frShowBandTitles = true;
  // The flag alone changes nothing on screen; the form has to be painted again before the second
  // picture is taken.
  F->Invalidate();
  cctest::savePng(F, "report-design-page-tabs.png");
  // The group header starts at 200, so a point 10 above it lies on the tab that now shows its
  // title.
  EXPECT_EQ(cctest::pixel(F, 50, 200 - 10), COLORREF(ColorToRGB(clBtnFace)));
  frShowBandTitles = false;
  // This fixture does not reset the report globals, and R is a local, so both pointers are cleared
  // by hand.
  CurPage = nullptr;
  CurReport = nullptr;
}

}  // namespace
