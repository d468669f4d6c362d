#include "toolkit/dcsystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const String Base = "\\Software\\Vavav Uzarare\\Deruzur Evavod\\Version 3.51";

class TTestOptions : public TOptionExt {
  DECLARE_CLASS(TTestOptions, TOptionExt)
  TTestOptions() : Words(new TStringList()) {}
  ~TTestOptions() override { delete Words; }
  void SetDefaults() override {
    Size = 10;
    Enabled = false;
    Words->Clear();
  }
  void Load() override {
    Loads++;
    TOptionExt::Load();
  }
  void Changed() override { ChangeCount++; }
  TStringList* GetWords() const { return Words; }
  void SetWords(TStringList* Value) { Words->Assign(Value); }

  Integer Size = 0;
  bool Enabled = false;
  TStringList* Words;
  Integer Loads = 0;
  Integer ChangeCount = 0;
};
IMPLEMENT_CLASS(TTestOptions, p) {
  p.Prop("Size", &TTestOptions::Size);
  p.Prop("Enabled", &TTestOptions::Enabled);
  p.Prop("Words", &TTestOptions::GetWords, &TTestOptions::SetWords);
}

// Its stored values cannot be read: the registry holds a string where an
// integer is expected.
class TBrokenOptions : public TOptionExt {
  DECLARE_CLASS(TBrokenOptions, TOptionExt)
  TBrokenOptions() = default;
  Integer Size = 0;
};
IMPLEMENT_CLASS(TBrokenOptions, p) { p.Prop("Size", &TBrokenOptions::Size); }

class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "veltrane-dcopt-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    Dir = templ;
    SetRegistryDirectory(Dir.string());
  }
  void TearDown() override {
    SetRegistryDirectory(String());
    fs::remove_all(Dir);
  }
  fs::path Dir;
};

}  // namespace

TEST_F(OptionsTest, MasterReadsTheRegistryCopiesFollowIt) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base + "\\TestOptions", true));
    reg.WriteInteger("Size", 33);
    reg.WriteInteger("Enabled", 1);
    reg.WriteString("Words", "alpha\r\nbeta\r\n");
  }
  auto* master = NewOptions<TTestOptions>();
  EXPECT_TRUE(master->IsMaster());
  EXPECT_FALSE(master->IsLocked());
  EXPECT_EQ(master->Loads, 1);
  EXPECT_EQ(master->Size, 33);
  EXPECT_TRUE(master->Enabled);
  EXPECT_EQ(master->Words->CommaText(), "alpha,beta");
  EXPECT_EQ(GetOptionsInstance(TTestOptions::StaticClass()), master);

  auto* copy = NewOptions<TTestOptions>();
  EXPECT_FALSE(copy->IsMaster());
  EXPECT_TRUE(copy->IsLocked());
  EXPECT_EQ(copy->Master(), master);
  EXPECT_EQ(copy->Loads, 0);
  EXPECT_EQ(copy->Size, 33);
  EXPECT_EQ(copy->Words->CommaText(), "alpha,beta");

  copy->Size = 5;
  copy->Enabled = true;
  copy->Words->Clear();
  copy->Words->Add("gamma");
  Integer before = master->ChangeCount;
  copy->ApplyToMaster();
  EXPECT_EQ(master->Size, 5);
  EXPECT_EQ(master->Words->CommaText(), "gamma");
  EXPECT_GT(master->ChangeCount, before);

  master->BeginUpdate();
  EXPECT_TRUE(master->IsLocked());
  master->EndUpdate();
  EXPECT_FALSE(master->IsLocked());

  master->Save();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "\\TestOptions"));
    EXPECT_EQ(reg.GetDataType("Enabled"), rdInteger);
    EXPECT_EQ(reg.ReadInteger("Enabled"), 1);
    EXPECT_EQ(reg.ReadInteger("Size"), 5);
    EXPECT_EQ(reg.GetDataType("Words"), rdString);
    EXPECT_EQ(reg.ReadString("Words"), "gamma\r\n");
  }
  delete copy;
  delete master;
  EXPECT_NE(GetOptionsInstance(TTestOptions::StaticClass()), nullptr);  // a new master
  SaveAndFreeOptionMasters();
}

TEST_F(OptionsTest, AMasterWhoseLoadFailedIsNotLeftLocked) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base + "\\BrokenOptions", true));
    reg.WriteString("Size", "not a number");
  }
  auto* master = new TBrokenOptions();
  EXPECT_THROW(master->AfterConstruction(), Exception);
  EXPECT_TRUE(master->IsMaster());
  EXPECT_FALSE(master->IsLocked());
  EXPECT_EQ(master->UpdateCount(), 0);
  delete master;
}
