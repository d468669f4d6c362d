/*
 * Checks how option objects load, share and store their published properties through the registry.
 * The fixture classes publish plain values, a string list, a collection, a nested object, an
 * enumeration and a set; the tests seed or read the keys with TRegistry and compare. The first
 * NewOptions call for a class gives a master that loads from the registry, and a further call
 * while it lives gives a copy filled from that master. A test that wants a fresh load therefore
 * deletes the master first. The last test covers class parameters registered under a package
 * group.
 */
#include "toolkit/dcsystem.h"

#include "platform/Modules.h"
#include "platform/tests/TestFiles.h"
#include "toolkit/tests/TempRegistry.h"

#include <gtest/gtest.h>


namespace {

// Prefix for the keys opened through TRegistry here. GetRegDataSize is called with a path that
// leaves it out.
const String& Base = ToolkitBase;

// The two counters let a test tell where values came from: Loads rises only in Load, so a filled
// object with Loads at 0 was not read from the registry. Words is created in the constructor
// because SetDefaults and SetWords use it without a null check.
class TTestOptions : public TOptionExt {
  DECLARE_CLASS(TTestOptions, TOptionExt)
  TTestOptions() : Words(new TStringList()) {}
  ~TTestOptions() override { delete Words; }
  // Empties the existing list instead of creating another, so a pointer obtained from GetWords
  // stays valid. The counters are left alone.
  void SetDefaults() override {
    Size = 10;
    Enabled = false;
    Words->Clear();
  }
  void Load() override {
    // Counted before the base call, so a load that throws is counted too.
    Loads++;
    TOptionExt::Load();
  }
  void Changed() override { ChangeCount++; }
  TStringList* GetWords() const { return Words; }
  // Copies the lines into the object's own list. Keeping the passed pointer would make two objects
  // delete the same list.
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

// Options with a collection and a nested object.
class TColorItem : public TCollectionItem {
  DECLARE_CLASS(TColorItem, TCollectionItem)
  explicit TColorItem(TCollection* C) : TCollectionItem(C) {}
  // Names no fields, unlike TMargins::Assign below, where a new field has to be added by hand.
  void Assign(TPersistent* Source) override { CopyProperties(Source, this); }
  String Name;
  Integer Color = 0;
};
IMPLEMENT_CLASS(TColorItem, p) {
  p.Prop("Name", &TColorItem::Name);
  p.Prop("Color", &TColorItem::Color);
}
class TMargins : public TPersistent {
  DECLARE_CLASS(TMargins, TPersistent)
  TMargins() = default;
  void Assign(TPersistent* Source) override {
    // A null source or one of another class fails the cast and goes to the base class, leaving
    // Left as it was.
    if (auto* m = dynamic_cast<TMargins*>(Source)) Left = m->Left;
    else TPersistent::Assign(Source);
  }
  Integer Left = 0;
};
IMPLEMENT_CLASS(TMargins, p) { p.Prop("Left", &TMargins::Left); }
// Owns both objects for its whole life and deletes them in the destructor.
class TStyleOptions : public TOptionExt {
  DECLARE_CLASS(TStyleOptions, TOptionExt)
  TStyleOptions() : Colors(new TCollection(TColorItem::StaticClass())), Margins(new TMargins()) {}
  ~TStyleOptions() override {
    delete Colors;
    delete Margins;
  }
  String GetKeyName() override { return "Editor\\Styles"; }
  TCollection* GetColors() const { return Colors; }
  TMargins* GetMargins() const { return Margins; }
  TCollection* Colors;
  TMargins* Margins;
};
IMPLEMENT_CLASS(TStyleOptions, p) {
  // With no setter the property cannot replace the pointer; values have to go into the object that
  // is already there. The same holds for Margins.
  p.Prop("Colors", &TStyleOptions::GetColors, nullptr);
  p.Prop("Margins", &TStyleOptions::GetMargins, nullptr);
}

// Enumerations and sets are kept as integers.
VELTRANE_ENUM(TTestMode, tmOff, tmSlow, tmFast);
VELTRANE_ENUM(TTestFlag, tfBold, tfItalic, tfWide);
using TTestFlags = TSet<TTestFlag>;
class TModeOptions : public TOptionExt {
  DECLARE_CLASS(TModeOptions, TOptionExt)
  TModeOptions() = default;
  TTestMode Mode = tmOff;
  TTestFlags Flags;
};
IMPLEMENT_CLASS(TModeOptions, p) {
  p.Prop("Mode", &TModeOptions::Mode);
  p.Prop("Flags", &TModeOptions::Flags);
}

using OptionsTest = TempRegistryTest;

}  // namespace

// The key is seeded before the first NewOptions call, because that call does the loading.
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
  // Zero loads with the right values below shows that the copy was filled from the master.
  EXPECT_EQ(copy->Loads, 0);
  EXPECT_EQ(copy->Size, 33);
  EXPECT_EQ(copy->Words->CommaText(), "alpha,beta");

  copy->Size = 5;
  copy->Enabled = true;
  copy->Words->Clear();
  copy->Words->Add("gamma");
  // Only a rise is required, so ApplyToMaster may report several changes for one call.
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
    // The list is stored as text with a line break after each line, the last one included.
    EXPECT_EQ(reg.ReadString("Words"), "gamma\r\n");
  }
  delete copy;
  delete master;
  EXPECT_NE(GetOptionsInstance(TTestOptions::StaticClass()), nullptr);  // a new master
  // The lookup above created a master again, which would otherwise stay registered after this
  // test.
  SaveAndFreeOptionMasters();
}

TEST_F(OptionsTest, AMasterWhoseLoadFailedIsNotLeftLocked) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base + "\\BrokenOptions", true));
    reg.WriteString("Size", "not a number");
  }
  // AfterConstruction is called by hand so that the pointer is still at hand when the load throws,
  // and the object can be inspected and deleted.
  auto* master = new TBrokenOptions();
  EXPECT_THROW(master->AfterConstruction(), Exception);
  EXPECT_TRUE(master->IsMaster());
  EXPECT_FALSE(master->IsLocked());
  EXPECT_EQ(master->UpdateCount(), 0);
  delete master;
}

TEST_F(OptionsTest, CollectionsAndNestedObjectsAreStoredBelowTheKey) {
  auto* master = NewOptions<TStyleOptions>();
  auto* item = static_cast<TColorItem*>(master->Colors->Add());
  item->Name = "Keyword";
  item->Color = 255;
  master->Margins->Left = 4;
  {
    // The whole of it in one rewrite of the settings file.
    TFileWriteCounter writes(RegistryFileName(HKEY_CURRENT_USER));
    master->Save();
    // One write, although the save fills both the Styles key and its Margins subkey.
    EXPECT_EQ(writes.Count(), 1);
  }
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "\\Editor\\Styles\\Margins"));
    EXPECT_EQ(reg.ReadInteger("Left"), 4);
  }
  EXPECT_GT(GetRegDataSize("Editor\\Styles\\Colors"), 0);

  // A copy takes the master's values.
  auto* copy = NewOptions<TStyleOptions>();
  ASSERT_EQ(copy->Colors->Count(), 1);
  EXPECT_EQ(static_cast<TColorItem*>(copy->Colors->Items(0))->Name, "Keyword");
  EXPECT_EQ(copy->Margins->Left, 4);
  delete copy;

  // A new master after the old one is gone reads what was saved.
  delete master;
  auto* again = NewOptions<TStyleOptions>();
  // Being a master, with the old one deleted, it can only have its values from the registry.
  ASSERT_TRUE(again->IsMaster());
  ASSERT_EQ(again->Colors->Count(), 1);
  EXPECT_EQ(static_cast<TColorItem*>(again->Colors->Items(0))->Color, 255);
  EXPECT_EQ(again->Margins->Left, 4);
  delete again;
}

TEST_F(OptionsTest, EnumerationsAndSetsAreStoredAsIntegers) {
  auto* master = NewOptions<TModeOptions>();
  master->Mode = tmFast;
  master->Flags = TTestFlags{tfBold, tfWide};
  master->Save();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "\\ModeOptions"));
    EXPECT_EQ(reg.GetDataType("Mode"), rdInteger);
    EXPECT_EQ(reg.ReadInteger("Mode"), 2);
    // Each member sets the bit of its ordinal: tfBold is 0 and tfWide is 2, so 1 + 4 = 5.
    EXPECT_EQ(reg.ReadInteger("Flags"), 5);
  }
  delete master;
  auto* again = NewOptions<TModeOptions>();
  EXPECT_EQ(again->Mode, tmFast);
  // The extra parentheses keep the comma inside the braces from splitting the macro argument.
  EXPECT_EQ(again->Flags, (TTestFlags{tfBold, tfWide}));
  delete again;
}

// At program end the toolkit saves its option masters: a program that
// changed a master and exited finds the value in the registry.
TEST_F(OptionsTest, MastersAreSavedWhenTheProgramEnds) {
  // A fresh process (the window system's threads do not survive a fork),
  // told through the environment where this test's registry lives.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this body again: it keeps the parent's folder.
  if (GetEnvVar("VELTRANE_EXIT_TEST_REGISTRY").empty())
    SetEnvironmentVariable("VELTRANE_EXIT_TEST_REGISTRY", Dir.string().c_str());
  // The child removes the folder of its own fixture, since std::exit skips TearDown, and switches
  // to the parent's. It changes the master without calling Save, so the value can reach the disk
  // only through what runs during exit. The empty pattern accepts any error output.
  EXPECT_EXIT(
      {
        std::filesystem::remove_all(Dir);
        SetRegistryDirectory(GetEnvVar("VELTRANE_EXIT_TEST_REGISTRY"));
        auto* master = static_cast<TTestOptions*>(GetOptionsInstance(TTestOptions::StaticClass()));
        master->Size = 42;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Cleared so that a repeated run in this process passes on its new folder instead of this one.
  SetEnvironmentVariable("VELTRANE_EXIT_TEST_REGISTRY", nullptr);
  SetRegistryDirectory(Dir.string());  // read what the child left on disk
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "\\TestOptions"));
  EXPECT_EQ(reg.ReadInteger("Size"), 42);
}

TEST(ClassParamGroups, AFreedPackageGroupTakesItsClassParametersAlong) {
  DCCurrentGroup = 9;
  TObjectParamListItem* item = RegisterClassParams(TTestOptions::StaticClass(), {"Grouped"}, {Variant(1)});
  // Reset at once, so later registrations do not land in group 9; the item keeps the group that
  // was current when it was registered.
  DCCurrentGroup = 0;
  EXPECT_EQ(item->Group, 9);
  EXPECT_EQ(FindRegisteredAncestor(TTestOptions::StaticClass(), {"Grouped"}, {Variant(1)}), item);
  // The lookup no longer finds the entry after this, and item is not used again.
  RemoveGroupEntries(GetObjectParamList(), 9);
  EXPECT_EQ(FindRegisteredAncestor(TTestOptions::StaticClass(), {"Grouped"}, {Variant(1)}), nullptr);
}
