/*
 * Checks how report datasets walk over records: virtual ones with a fixed count, ones bound to a
 * database dataset, and ones run by user events. The fixture ties a five-row table to a report
 * dataset, and Walk steps through it and collects the values seen. Ranges are set before Init,
 * which notes the current record, and Exit puts the table back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/SysUtils.h"
#include "platform/tests/TestDataSet.h"
#include "report/FR_DBSet.h"
#include "report/FR_DSet.h"

namespace {

class FrDataSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A root component without an owner; freeing it frees the table and the datasets created under
    // it.
    Owner = std::make_unique<TComponent>(nullptr);
    Rows = new TTestDataSet(Owner.get());
    Rows->SetName("Rows");
    Rows->AddFieldDef("N", ftInteger);
    for (Integer I = 1; I <= 5; ++I) Rows->AddRow({I});
    DS = new TfrDBDataSet(Owner.get());
    DS->SetName("dsRows");
    DS->SetDataSet(Rows);
  }
  // The values of N the report dataset walks through.
  std::vector<Integer> Walk(TfrDataset* D) {
    // Values are read from Rows, not from D, so the result also shows that D moves the table. The
    // guard ends the loop after 20 steps if Eof never comes.
    std::vector<Integer> R;
    D->First();
    for (Integer Guard = 0; !D->Eof() && Guard < 20; ++Guard) {
      R.push_back(Rows->FieldByName("N")->AsInteger());
      D->Next();
    }
    return R;
  }
  std::unique_ptr<TComponent> Owner;
  TTestDataSet* Rows = nullptr;
  TfrDBDataSet* DS = nullptr;
};

TEST_F(FrDataSetTest, DataSourceTextMakesAVirtualDatasetOrNamesAComponent) {
  bool Virtual = false;
  // A virtual dataset is made for the call and belongs to the caller, hence the unique_ptr.
  // Datasets found by name stay with their owner and must not be wrapped like this.
  std::unique_ptr<TfrDataset> Three(frGetDataSet(Owner.get(), "3", Virtual));
  ASSERT_TRUE(Three);
  EXPECT_TRUE(Virtual);
  Three->First();
  for (Integer I = 0; I < 3; ++I, Three->Next()) EXPECT_FALSE(Three->Eof()) << I;
  EXPECT_EQ(Three->RecNo, 3);
  EXPECT_TRUE(Three->Eof());

  EXPECT_EQ(frGetDataSet(Owner.get(), "0", Virtual), nullptr);
  EXPECT_FALSE(Virtual);
  // Text that starts with a digit but is no number raises an error instead of being looked up as a
  // name.
  EXPECT_THROW(frGetDataSet(Owner.get(), "1x", Virtual), EConvertError);
  EXPECT_EQ(frGetDataSet(Owner.get(), "dsRows", Virtual), DS);
  EXPECT_FALSE(Virtual);
  // The component exists but is a plain table, not a report dataset.
  EXPECT_THROW(frGetDataSet(Owner.get(), "Rows", Virtual), EInvalidCast);
}

TEST_F(FrDataSetTest, DatasetWithoutItsDataCannotOpen) {
  auto* X = new TfrDBDataSet(Owner.get());
  X->SetName("dsX");
  try {
    X->Init();
    FAIL() << "no exception";
  } catch (const EDSError& E) {
    EXPECT_EQ(E.Message(), "Unable to open dataset dsX");
  }
  // First and Eof make the same check themselves, so skipping Init does not get round it.
  EXPECT_THROW(X->First(), EDSError);
  EXPECT_THROW(X->Eof(), EDSError);
}

TEST_F(FrDataSetTest, RangesChooseTheRecordsWalked) {
  DS->RangeEnd = reCount;
  DS->RangeEndCount = 2;
  DS->Init();
  EXPECT_EQ(Walk(DS), (std::vector<Integer>{1, 2}));
  DS->Exit();

  // From the first record up to the one current at Init.
  DS->RangeEnd = reCurrent;
  // Moves to the third row, which Init then takes as the end of the range.
  Rows->First();
  Rows->MoveBy(2);
  DS->Init();
  EXPECT_EQ(Walk(DS), (std::vector<Integer>{1, 2, 3}));
  DS->Exit();
  EXPECT_EQ(Rows->FieldByName("N")->AsInteger(), 3);

  // Only the current record, and Exit goes back to it.
  DS->RangeBegin = rbCurrent;
  Rows->First();
  Rows->Next();
  DS->Init();
  EXPECT_EQ(Walk(DS), (std::vector<Integer>{2}));
  // Moves away to row 5, so that only Exit can bring the table back to row 2.
  Rows->Last();
  DS->Exit();
  EXPECT_EQ(Rows->FieldByName("N")->AsInteger(), 2);
}

TEST_F(FrDataSetTest, DataSetAndDataSourceClearEachOtherAndTheirFreeing) {
  auto* Src = new TDataSource(Owner.get());
  Src->SetDataSet(Rows);
  DS->SetDataSource(Src);
  EXPECT_EQ(DS->DataSet(), nullptr);
  // DataSet gives the directly assigned table, now null, while GetDataSet also looks through the
  // data source.
  EXPECT_EQ(DS->GetDataSet(), Rows);
  DS->SetDataSet(Rows);
  EXPECT_EQ(DS->DataSource(), nullptr);
  delete Rows;
  // The fixture's pointer would dangle otherwise; the owner has already let go of the freed table.
  Rows = nullptr;
  EXPECT_EQ(DS->DataSet(), nullptr);
  DS->SetDataSource(Src);
  delete Src;
  EXPECT_EQ(DS->DataSource(), nullptr);
}

TEST_F(FrDataSetTest, UserDatasetAsksItsEvents) {
  TfrUserDataset U(nullptr);
  Integer Firsts = 0, Nexts = 0;
  U.OnFirst = TNotifyEvent([&](TObject*) { ++Firsts; });
  U.OnNext = TNotifyEvent([&](TObject*) { ++Nexts; });
  // The end is reported after the fourth Next, so the loop makes four steps and RecNo, counted
  // from First, ends at 4.
  U.OnCheckEOF = TCheckEOFEvent([&](TObject*, bool& E) { E = Nexts >= 4; });
  U.First();
  while (!U.Eof()) U.Next();
  EXPECT_EQ(Firsts, 1);
  EXPECT_EQ(Nexts, 4);
  EXPECT_EQ(U.RecNo, 4);
}

}  // namespace
