// Field kinds: conversions, native buffer formats, texts and field events.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/TestDataSet.h"

namespace {

// One row, every column Null, in edit state.
std::unique_ptr<TTestDataSet> AllKinds() {
  auto DS = std::make_unique<TTestDataSet>();
  // The name matters beyond this function: the blob stream test expects an error text that starts
  // with "Kinds: ".
  DS->SetName("Kinds");
  DS->AddFieldDef("S", ftString, 5);
  DS->AddFieldDef("I", ftInteger);
  DS->AddFieldDef("SI", ftSmallint);
  DS->AddFieldDef("W", ftWord);
  DS->AddFieldDef("L", ftLargeint);
  DS->AddFieldDef("F", ftFloat);
  DS->AddFieldDef("C", ftCurrency);
  DS->AddFieldDef("B", ftBCD, 4);
  DS->AddFieldDef("BO", ftBoolean);
  DS->AddFieldDef("D", ftDate);
  DS->AddFieldDef("T", ftTime);
  DS->AddFieldDef("DT", ftDateTime);
  DS->AddFieldDef("BY", ftBytes, 4);
  DS->AddFieldDef("VB", ftVarBytes, 6);
  DS->AddFieldDef("M", ftMemo);
  DS->AddFieldDef("G", ftBlob);
  // An empty value list leaves all sixteen columns Null, which NullReadsAsEmpty then confirms
  // field by field.
  DS->AddRow({});
  // Open does not start editing. Tests that write call Edit first, and
  // StreamsWriteOnlyWhileEditing depends on a write being refused before that call.
  DS->Open();
  return DS;
}

TEST(FieldValues, NullReadsAsEmpty) {
  auto DS = AllKinds();
  for (TField* F : *DS->Fields()) {
    SCOPED_TRACE(F->FieldName());
    EXPECT_TRUE(F->IsNull());
    EXPECT_EQ(F->AsString(), "");
    // Declared inside the loop, so one field's text cannot linger in the space and pass for the
    // next one's.
    TTextSpace Space;
    EXPECT_EQ(F->AsText(Space), "");
    EXPECT_TRUE(VarIsNull(F->Value()));
    // Blob kinds show a placeholder even when Null, such as "(memo)" in FormatsAndEvents, so an
    // empty display text is not expected of them. The two byte kinds are left out of this check as
    // well.
    if (!F->IsBlob() && F->DataType() != ftBytes && F->DataType() != ftVarBytes) {
      EXPECT_EQ(F->DisplayText(), "");
    }
  }
}

// Writes a value through SetValue, posts it, and reads it back from the posted row as a string, as
// text in a caller's space and, where it makes sense, as a double.
TEST(FieldValues, RoundTripThroughTheStore) {
  struct Case {
    const char* Field;
    Variant In;
    const char* AsString;
    // Zero means that the float reading is not compared. That suits kinds without a numeric
    // reading, and also 2^60 + 1, which needs 61 bits where a double holds 53: its exact text is
    // the only fair check.
    double AsFloat;
  };
  const Case Cases[] = {
      {"S", "abcdefg", "abcde", 0},  // cut to the size
      {"I", -42, "-42", -42},
      {"SI", 1234, "1234", 1234},
      {"W", 65535, "65535", 65535},
      {"L", Int64(1) << 40, "1099511627776", 1099511627776.0},
      {"L", (Int64(1) << 60) + 1, "1152921504606846977", 0},  // beyond a double's precision
      {"F", 2.6, "2.6", 2.6},
      {"C", 12.5, "12.5", 12.5},
      {"B", "3.1416", "3.1416", 3.1416},
      {"BO", true, "True", 0},
      {"BY", "ab", "ab", 0},
      {"VB", "xyz", "xyz", 0},
      {"M", "line1\r\nline2", "line1\r\nline2", 0},
      {"G", String("\x00\x01\x02", 3), "", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Field);
    // A new dataset for each case, so the second "L" case cannot pass on what the first one
    // stored.
    auto DS = AllKinds();
    DS->Edit();
    DS->FieldByName(C.Field)->SetValue(C.In);
    DS->Post();
    TField* F = DS->FieldByName(C.Field);
    EXPECT_FALSE(F->IsNull());
    TTextSpace Space;
    EXPECT_EQ(F->AsText(Space), F->AsString());
    // The table holds expected texts as const char*, which would end at the first zero byte. Blob
    // content starts with one, so it is compared here with an explicit length of 3 and the table's
    // "" is not used.
    if (String(C.Field) == "G") {
      EXPECT_EQ(F->AsString(), String("\x00\x01\x02", 3));
      continue;
    }
    // The two characters written come back padded with zero bytes to the declared size of 4, so
    // this too needs an explicit length. "VB" takes the ordinary path below: its three bytes come
    // back as three although its size is 6.
    if (String(C.Field) == "BY") {
      EXPECT_EQ(F->AsString(), String("ab\0\0", 4));  // fixed length
      continue;
    }
    EXPECT_EQ(F->AsString(), C.AsString);
    if (C.AsFloat != 0) {
      EXPECT_DOUBLE_EQ(F->AsFloat(), C.AsFloat);
    }
  }
}

TEST(FieldValues, NumericConversions) {
  auto DS = AllKinds();
  DS->Edit();
  TField* F = DS->FieldByName("F");
  F->SetAsFloat(2.6);
  // Reading a float as an integer rounds instead of cutting off: truncation would give 2 here.
  EXPECT_EQ(F->AsInteger(), 3);  // rounded
  F->SetAsInteger(7);
  EXPECT_DOUBLE_EQ(F->AsFloat(), 7.0);
  TField* I = DS->FieldByName("I");
  I->SetAsFloat(2.5);
  // A tie goes to the even neighbour, so 2.5 becomes 2 and not 3. Here the rounding happens on
  // writing, since the field itself holds an integer.
  EXPECT_EQ(I->AsInteger(), 2);  // banker's rounding
  // Blanks around the number are ignored, and an empty string is not a conversion error but makes
  // the field Null.
  I->SetAsString(" 17 ");
  EXPECT_EQ(I->AsInteger(), 17);
  I->SetAsString("");
  EXPECT_TRUE(I->IsNull());
  TField* S = DS->FieldByName("S");
  S->SetAsInteger(12);
  EXPECT_EQ(S->AsInteger(), 12);
  TField* BO = DS->FieldByName("BO");
  // The first letter is enough for a boolean. The check for Null below shows that False was really
  // stored.
  BO->SetAsString("f");
  EXPECT_FALSE(BO->AsBoolean());
  EXPECT_FALSE(BO->IsNull());
}

// Runs each faulty access through ErrorText and compares the complete message, so the wording, the
// quoted input and the field name are all part of what is tested.
TEST(FieldValues, ConversionErrors) {
  auto DS = AllKinds();
  DS->Edit();
  struct Case {
    const char* Name;
    std::function<void()> Act;
    const char* Message;
  };
  // The concrete classes are needed for SetMinValue and SetMaxValue, which the range cases call.
  auto* I = static_cast<TIntegerField*>(DS->FieldByName("I"));
  auto* F = static_cast<TFloatField*>(DS->FieldByName("F"));
  const Case Cases[] = {
      {"integer text", [&] { I->SetAsString("abc"); }, "'abc' is not a valid integer value for field 'I'"},
      {"float text", [&] { F->SetAsString("1,2,3"); }, "'1,2,3' is not a valid floating point value for field 'F'"},
      {"boolean text", [&] { DS->FieldByName("BO")->SetAsString("maybe"); },
       "'maybe' is not a valid boolean value for field 'BO'"},
      {"smallint range", [&] { DS->FieldByName("SI")->SetAsInteger(40000); },
       "40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
      {"integer range", [&] {
         // The limits are set within the case and stay on the field afterwards, because all cases
         // share one dataset. The cases for bad text in "I" and "F" come earlier, and no later
         // case writes to either field.
         I->SetMinValue(1);
         I->SetMaxValue(10);
         I->SetAsInteger(11);
       },
       "11 is not a valid value for field 'I'. The allowed range is 1 to 10"},
      {"float range", [&] {
         F->SetMinValue(-1);
         F->SetMaxValue(1);
         F->SetAsFloat(1.5);
       },
       "1.5 is not a valid value for field 'F'. The allowed range is -1 to 1"},
      {"no boolean in a float", [&] { F->AsBoolean(); }, "Cannot access field 'F' as type Boolean"},
      {"date text", [&] { DS->FieldByName("D")->SetAsString("32/13/2020"); },
       "'32/13/2020' is not a valid date and time for field 'D'"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ErrorText(C.Act), C.Message);
  }
  // Both "abc" and the out-of-range 11 were refused before reaching the field, so it is as Null as
  // at the start.
  EXPECT_TRUE(I->IsNull());  // nothing was stored by the failed writes
}

TEST(FieldNative, DateAndTimeBufferFormats) {
  auto DS = AllKinds();
  DS->Edit();
  // A date is a whole number of days and a time a fraction of a day, so their sum is one moment.
  // It goes unchanged into all three fields: "D" keeps the day, "T" the time and "DT" both.
  TDateTime Moment = EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 30, 250);
  DS->FieldByName("D")->SetAsDateTime(Moment);
  DS->FieldByName("T")->SetAsDateTime(Moment);
  DS->FieldByName("DT")->SetAsDateTime(Moment);

  // A date or a time fills four bytes: the word after each stays as it was.
  std::int32_t Days[2] = {0, -7}, MSecs[2] = {0, -7};
  double Stamp = 0;
  // GetData is called before Post, so it reads the row being edited. ASSERT ends the test if a
  // buffer was not filled, as the comparisons below would then mean nothing.
  ASSERT_TRUE(DS->FieldByName("D")->GetData(Days));
  ASSERT_TRUE(DS->FieldByName("T")->GetData(MSecs));
  ASSERT_TRUE(DS->FieldByName("DT")->GetData(&Stamp));
  // Day numbers count from 0001-01-01 as day 1; 1899-12-30 is day 693594.
  Integer DayNo = 693594 + Integer(EncodeDate(2024, 3, 5));
  // EncodeDate counts from 1899-12-30, so 2024-03-05 is 45356 there and 693594 + 45356 = 738950 in
  // the buffer.
  EXPECT_EQ(Days[0], DayNo);
  // Milliseconds since midnight: 13:45:30.250 is 49530 seconds and 250 ms, which makes 49530250.
  EXPECT_EQ(MSecs[0], ((13 * 60 + 45) * 60 + 30) * 1000 + 250);
  EXPECT_EQ(Days[1], -7);
  EXPECT_EQ(MSecs[1], -7);
  // The combined format is a double counting milliseconds: 738950 * 86400000 + 49530250 =
  // 63845329530250. That is well below 2^53, so the double holds it exactly.
  EXPECT_DOUBLE_EQ(Stamp, double(DayNo) * 86400000.0 + MSecs[0]);

  DS->Post();
  EXPECT_DOUBLE_EQ(DS->FieldByName("D")->AsDateTime(), EncodeDate(2024, 3, 5));
  // A day fraction rebuilt from milliseconds may differ in its last bits, so these two are
  // compared with a tolerance. 1e-9 of a day is about 0.09 ms, still fine enough to notice a
  // single lost millisecond. The plain date above is a whole number and is compared more strictly.
  EXPECT_NEAR(DS->FieldByName("T")->AsDateTime(), EncodeTime(13, 45, 30, 250), 1e-9);
  EXPECT_NEAR(DS->FieldByName("DT")->AsDateTime(), Moment, 1e-9);
  EXPECT_EQ(DS->FieldByName("D")->AsString(), "3/5/2024");
  EXPECT_EQ(DS->FieldByName("DT")->AsString(), "3/5/2024 1:45:30 PM");
  // The text read into a space of the caller's: milliseconds take the general way, whole
  // seconds and midnight the short one.
  TTextSpace Space;
  EXPECT_EQ(DS->FieldByName("D")->AsText(Space), "3/5/2024");
  EXPECT_EQ(DS->FieldByName("T")->AsText(Space), DS->FieldByName("T")->AsString());
  EXPECT_EQ(DS->FieldByName("DT")->AsText(Space), "3/5/2024 1:45:30 PM");
  // Taking 250 ms off Moment leaves exactly 13:45:30. The second value is midnight, where the text
  // is the date alone, without a time.
  for (const auto& [Value, Text] : {std::pair{Moment - EncodeTime(0, 0, 0, 250), "3/5/2024 1:45:30 PM"},
                                    std::pair{EncodeDate(2024, 3, 5), "3/5/2024"}}) {
    DS->Edit();
    DS->FieldByName("DT")->SetAsDateTime(Value);
    DS->Post();
    EXPECT_EQ(DS->FieldByName("DT")->AsText(Space), Text);
  }
  // The loop left midnight in the field, so the full moment is put back before the display format
  // is tried.
  DS->Edit();
  DS->FieldByName("DT")->SetAsDateTime(Moment);
  DS->Post();
  static_cast<TDateTimeField*>(DS->FieldByName("DT"))->SetDisplayFormat("dd-mmm-yyyy hh:nn");
  // The display format shapes DisplayText alone; Text, which serves editing, keeps the general
  // form. In the format "mmm" is the month's short name and "nn" the minutes.
  EXPECT_EQ(DS->FieldByName("DT")->DisplayText(), "05-Mar-2024 13:45");
  EXPECT_EQ(DS->FieldByName("DT")->Text(), "3/5/2024 1:45:30 PM");

  // Dates before 1899 and the first day of the calendar survive too.
  EXPECT_DOUBLE_EQ(DateTimeToNativeMSecs(EncodeDate(1, 1, 1)), 86400000.0);
  // Day 1 at midnight is one full day of milliseconds, 86400000, and not zero. As a TDateTime the
  // same day is -693593, so these checks cover negative day numbers in both directions.
  EXPECT_DOUBLE_EQ(NativeMSecsToDateTime(86400000.0), EncodeDate(1, 1, 1));
  EXPECT_DOUBLE_EQ(NativeDateToDateTime(DateTimeToNativeDate(EncodeDate(1750, 6, 1))), EncodeDate(1750, 6, 1));
}

TEST(FieldText, FormatsAndEvents) {
  auto DS = AllKinds();
  DS->Edit();
  auto* F = static_cast<TFloatField*>(DS->FieldByName("F"));
  F->SetAsFloat(1234.5);
  F->SetDisplayFormat("#,##0.00");
  F->SetEditFormat("0.0");
  // One value, two formats: DisplayText follows the display format with its thousands separator,
  // while Text follows the edit format, which leaves 1234.5 in a form fit for typing.
  EXPECT_EQ(F->DisplayText(), "1,234.50");
  EXPECT_EQ(F->Text(), "1234.5");
  EXPECT_EQ(F->Alignment(), taRightJustify);
  auto* C = static_cast<TFloatField*>(DS->FieldByName("C"));
  C->SetAsFloat(3);
  // No format was set on this field, so these are the currency defaults: a symbol when displayed,
  // none when edited, two decimals in both.
  EXPECT_EQ(C->DisplayText(), "$3.00");
  EXPECT_EQ(C->Text(), "3.00");
  auto* BO = static_cast<TBooleanField*>(DS->FieldByName("BO"));
  // The text before the semicolon stands for True and the one after it for False. As with "f" in
  // NumericConversions, a first letter is enough on input, now matched against the new words.
  BO->SetDisplayValues("Yes;No");
  BO->SetAsString("y");
  EXPECT_EQ(BO->DisplayText(), "Yes");

  TField* S = DS->FieldByName("S");
  // The handler supplies both texts and tells them apart by Display. It can call AsString on its
  // sender because that reads the stored value without coming back through OnGetText, as the plain
  // "ABC" below shows.
  S->OnGetText = [](TField* Sender, String& Text, bool Display) {
    Text = (Display ? "<" : "[") + Sender->AsString() + (Display ? ">" : "]");
  };
  // With this handler in place SetText leaves the storing to it: "abc" arrives as typed, and the
  // handler stores "ABC" through SetAsString.
  S->OnSetText = [](TField* Sender, const String& Text) { Sender->SetAsString(UpperCase(Text)); };
  S->SetText("abc");
  EXPECT_EQ(S->AsString(), "ABC");
  EXPECT_EQ(S->DisplayText(), "<ABC>");
  EXPECT_EQ(S->Text(), "[ABC]");

  auto* M = DS->FieldByName("M");
  // A memo displays a marker instead of its content: lower case while Null, upper case once it
  // holds something. The untouched blob field follows the same pattern with "(blob)".
  EXPECT_EQ(M->DisplayText(), "(memo)");
  M->SetAsString("text");
  EXPECT_EQ(M->DisplayText(), "(MEMO)");
  EXPECT_EQ(DS->FieldByName("G")->DisplayText(), "(blob)");
}

TEST(FieldEvents, ValidateSeesTheNewValueAndCanRefuse) {
  auto DS = AllKinds();
  DS->Edit();
  TField* I = DS->FieldByName("I");
  // Set before any handler is attached, so 5 does not turn up in Seen.
  I->SetAsInteger(5);
  std::vector<Integer> Seen;
  int Changes = 0;
  I->OnValidate = [&](TField* Sender) {
    // While OnValidate runs, reading the field gives the proposed value, not the stored one. That
    // is how -1 gets into Seen although it is then refused.
    Seen.push_back(Sender->AsInteger());
    if (Sender->AsInteger() < 0) throw EDatabaseError("negative");
  };
  I->OnChange = [&](TField*) { Changes++; };
  I->SetAsInteger(8);
  EXPECT_THROW(I->SetAsInteger(-1), EDatabaseError);
  // The exception from the handler left the earlier 8 in place, and OnChange did not run for the
  // refused value, so Changes stays at 1.
  EXPECT_EQ(I->AsInteger(), 8);
  EXPECT_EQ(Seen, (std::vector<Integer>{8, -1}));
  EXPECT_EQ(Changes, 1);
  // Clearing validates a Null.
  I->OnValidate = [&](TField* Sender) { Seen.push_back(Sender->IsNull() ? 999 : 0); };
  // Clear goes through OnValidate like any other write. The 999 is this test's own mark for having
  // seen a Null.
  I->Clear();
  EXPECT_EQ(Seen.back(), 999);
}

TEST(FieldBlob, StreamsWriteOnlyWhileEditing) {
  auto DS = AllKinds();
  auto* M = static_cast<TBlobField*>(DS->FieldByName("M"));
  // Asking for a write stream is refused at once, before anything is written. The unique_ptr would
  // free the stream if one were returned after all.
  EXPECT_EQ(ErrorText([&] { std::unique_ptr<TStream>(DS->CreateBlobStream(M, bmWrite)); }),
            "Kinds: Dataset not in edit or insert mode");
  DS->Edit();
  {
    // The inner block frees the stream before the checks, so they see the field as a finished
    // stream leaves it.
    std::unique_ptr<TStream> S(DS->CreateBlobStream(M, bmWrite));
    S->Write("hello", 5);
    // Going back and writing one byte replaces the "h" and keeps the rest, so "hello" becomes
    // "Jello" and the size stays 5.
    S->Seek(0, soBeginning);
    S->Write("J", 1);
  }
  EXPECT_TRUE(M->Modified());
  EXPECT_TRUE(DS->Modified());
  EXPECT_EQ(M->AsString(), "Jello");
  EXPECT_EQ(M->BlobSize(), 5);
  DS->Post();
  // Post resets the field's modified mark but keeps its content.
  EXPECT_FALSE(M->Modified());
  EXPECT_EQ(M->AsString(), "Jello");
  TStringStream Out;
  M->SaveToStream(&Out);
  EXPECT_EQ(Out.DataString(), "Jello");
  DS->Edit();
  M->Clear();
  EXPECT_TRUE(M->IsNull());
  // Cancel undoes a cleared blob too: the text last posted returns.
  DS->Cancel();
  EXPECT_EQ(M->AsString(), "Jello");
}

TEST(FieldSetup, DefinitionsMakeMatchingFields) {
  auto DS = AllKinds();
  struct Case {
    const char* Field;
    const char* Class;
    // DataSize is the size of the field's buffer, not the declared size. "S" takes one byte more
    // than its 5, "VB" two more than its 6, "BY" exactly its 4, and the blob kinds report 0.
    Integer DataSize;
  };
  const Case Cases[] = {
      {"S", "TStringField", 6},     {"I", "TIntegerField", 4},   {"SI", "TSmallintField", 2},
      {"W", "TWordField", 2},       {"L", "TLargeintField", 8},  {"F", "TFloatField", 8},
      {"C", "TCurrencyField", 8},   {"B", "TBCDField", 8},       {"BO", "TBooleanField", 2},
      {"D", "TDateField", 4},       {"T", "TTimeField", 4},      {"DT", "TDateTimeField", 8},
      {"BY", "TBytesField", 4},     {"VB", "TVarBytesField", 8}, {"M", "TMemoField", 0},
      {"G", "TBlobField", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Field);
    TField* F = DS->FieldByName(C.Field);
    EXPECT_EQ(F->ClassName(), C.Class);
    EXPECT_EQ(F->DataSize(), C.DataSize);
    EXPECT_EQ(F->FieldKind(), fkData);
    EXPECT_EQ(F->DataSet(), DS.get());
  }
  EXPECT_EQ(DS->FieldByName("S")->DisplayWidth(), 5);
  DS->FieldByName("S")->SetDisplayLabel("Short");
  EXPECT_EQ(DS->FieldByName("S")->DisplayName(), "Short");
}

TEST(FieldLookup, ValueComesFromTheLookupDataSet) {
  auto Cities = std::make_unique<TTestDataSet>();
  Cities->AddFieldDef("CODE", ftInteger);
  Cities->AddFieldDef("CITY", ftString, 20);
  Cities->AddRow({1, "Oslo"});
  Cities->AddRow({2, "Lima"});
  auto People = std::make_unique<TTestDataSet>();
  People->AddFieldDef("NAME", ftString, 10);
  People->AddFieldDef("CITYCODE", ftInteger);
  People->AddRow({"Ann", 2});
  People->AddRow({"Bob", 3});
  // Declared after both datasets, so it is destroyed first and frees the fields while the datasets
  // they refer to still exist.
  TComponent Owner(nullptr);
  auto* Name = new TStringField(&Owner);
  Name->SetFieldName("NAME");
  Name->SetSize(10);
  Name->SetDataSet(People.get());
  auto* City = new TStringField(&Owner);
  City->SetFieldName("CITY");
  City->SetFieldKind(fkLookup);
  City->SetLookupDataSet(Cities.get());
  // "CITYCODE" in People is matched against "CODE" in Cities, and the "CITY" of the row found
  // becomes the value. The key field is given by name, so it can be attached after this one, as
  // happens below.
  City->SetKeyFields("CITYCODE");
  City->SetLookupKeyFields("CODE");
  City->SetLookupResultField("CITY");
  City->SetDataSet(People.get());
  auto* Code = new TIntegerField(&Owner);
  Code->SetFieldName("CITYCODE");
  Code->SetDataSet(People.get());
  People->Open();  // opens the lookup dataset too
  EXPECT_TRUE(Cities->Active());
  // Ann's code 2 matches the row of Lima. Bob's code 3 matches no city, which gives Null after
  // Next and not an error or the previous row's city.
  EXPECT_EQ(City->AsString(), "Lima");
  People->Next();
  EXPECT_TRUE(City->IsNull());
  People->Close();
}


// ---- names, in datasets narrow and wide: past a few dozen names a dataset keeps them indexed ----

const int Widths[] = {4, 40};

// Width 4 gives C0 to C3 and width 40 gives C0 to C39, so the same steps run with and without the
// index.
std::vector<String> NamesC(int Width) {
  std::vector<String> Names;
  for (int I = 0; I < Width; I++) Names.push_back("C" + std::to_string(I));
  return Names;
}

// Every name of the model is found where the model has it, written in either case; the names
// Gone are not found at all.
void ExpectDefs(TFieldDefs* Defs, const std::vector<String>& Model, const std::vector<String>& Gone) {
  // ASSERT leaves this helper on a wrong count, before the loop could ask for items that are not
  // there.
  ASSERT_EQ(Defs->Count(), Integer(Model.size()));
  for (size_t I = 0; I < Model.size(); I++) {
    EXPECT_EQ(Defs->Items(Integer(I))->Name(), Model[I]);
    // IndexOf gets the lower case and FindDef the upper case, so the two look-ups and both
    // spellings are covered in one pass.
    EXPECT_EQ(Defs->IndexOf(AnsiLowerCase(Model[I])), Integer(I)) << Model[I];
    EXPECT_EQ(Defs->FindDef(AnsiUpperCase(Model[I])), Defs->Items(Integer(I))) << Model[I];
  }
  for (const String& Name : Gone) EXPECT_EQ(Defs->IndexOf(Name), -1) << Name;
}

TEST(FieldDefNames, FoundAfterEveryChangeAndDuplicatesRefused) {
  // "Gr\xF6\xDF" "e" is "Größe": its upper case has a capital O umlaut and keeps the sharp s.
  const String Umlaut = "Gr\xF6\xDF" "e", UmlautUpper = "GR\xD6\xDF" "E";
  struct Step {
    const char* What;
    // Act changes the definitions and Model makes the same change to a plain list of names, which
    // then says what must be found. The steps build on each other. At width 4, C0 C1 C2 C3 has
    // become New, Größe, C3 after the move to the front, and C0 can be added again only because it
    // was freed before.
    std::function<void(TFieldDefs*)> Act;
    std::function<void(std::vector<String>&)> Model;
    std::vector<String> Gone;
  };
  const Step Steps[] = {
      {"a new definition", [](TFieldDefs* D) { D->Add("New", ftInteger); },
       [](std::vector<String>& M) { M.push_back("New"); }, {"Old"}},
      {"renamed", [&](TFieldDefs* D) { D->Items(1)->SetName(Umlaut); },
       [&](std::vector<String>& M) { M[1] = Umlaut; }, {"C1"}},
      {"deleted in the middle", [](TFieldDefs* D) { D->Delete(2); },
       [](std::vector<String>& M) { M.erase(M.begin() + 2); }, {"C2"}},
      {"freed", [](TFieldDefs* D) { delete D->Items(0); },
       [](std::vector<String>& M) { M.erase(M.begin()); }, {"C0"}},
      {"moved to the front", [](TFieldDefs* D) { D->Items(D->Count() - 1)->SetIndex(0); },
       [](std::vector<String>& M) { std::rotate(M.begin(), M.end() - 1, M.end()); }, {}},
      {"renamed after a look-up, then added", [](TFieldDefs* D) {
         // The checks after the previous step have already looked names up, so both changes here
         // meet look-up data that is in use and must be brought up to date.
         D->Items(0)->SetName("Renamed");
         D->Add("C0", ftInteger);
       },
       [](std::vector<String>& M) {
         M[0] = "Renamed";
         M.push_back("C0");
       }, {"New"}},
      {"taken over from other definitions", [](TFieldDefs* D) {
         // Other is destroyed when this function ends, before the names are checked, so the
         // definitions taken over must not depend on it.
         TTestDataSet Other;
         for (const char* Name : {"X", "Y", "C3"}) Other.AddFieldDef(Name, ftString, 4);
         D->Assign(Other.FieldDefs());
       },
       [](std::vector<String>& M) { M = {"X", "Y", "C3"}; }, {"C0", "Renamed"}},
      {"cleared", [](TFieldDefs* D) { D->Clear(); }, [](std::vector<String>& M) { M.clear(); }, {"X", "C3"}},
  };
  for (int Width : Widths) {
    SCOPED_TRACE(Width);
    TTestDataSet DS;
    std::vector<String> Model = NamesC(Width);
    for (const String& Name : Model) DS.AddFieldDef(Name, ftInteger);
    TFieldDefs* Defs = DS.FieldDefs();
    // C4 or C40 is the first name past the end and must not be found.
    ExpectDefs(Defs, Model, {"C" + std::to_string(Width)});
    for (const Step& S : Steps) {
      SCOPED_TRACE(S.What);
      S.Act(Defs);
      S.Model(Model);
      ExpectDefs(Defs, Model, S.Gone);
      if (!Model.empty()) {
        // Another of a name there already, in any case, is refused and changes nothing.
        EXPECT_THROW(Defs->Add(AnsiLowerCase(Model.back()), ftInteger), EDatabaseError);
        // With a single definition the first would also be the last, and the new name would clash
        // with nothing but itself.
        if (Model.size() > 1) {
          EXPECT_THROW(Defs->Items(0)->SetName(AnsiUpperCase(Model.back())), EDatabaseError);
          EXPECT_THROW(Defs->Items(0)->SetName(AnsiLowerCase(Model.back())), EDatabaseError);
        }
        ExpectDefs(Defs, Model, {});
      }
    }
    EXPECT_EQ(Defs->FindDef(UmlautUpper), nullptr);
  }
}

// Fields that a caller made (owned elsewhere, so that the dataset only lists them) change name,
// leave and come back; the dataset finds each by its name in any case, and no other.
TEST(FieldNames, FoundAfterEveryChangeAndDuplicatesRefused) {
  // The literals are split because "e" and "E" are hexadecimal digits and would otherwise be read
  // as part of the \xDF escape.
  const String Umlaut = "Gr\xF6\xDF" "e", UmlautUpper = "GR\xD6\xDF" "E";
  for (int Width : Widths) {
    SCOPED_TRACE(Width);
    // Owner is declared before DS, so the dataset goes first, while the fields it lists are alive,
    // and Owner frees them afterwards.
    TComponent Owner(nullptr);
    TTestDataSet DS;
    std::vector<TField*> Made;
    for (const String& Name : NamesC(Width)) {
      auto* F = new TIntegerField(&Owner);
      F->SetFieldName(Name);
      F->SetDataSet(&DS);
      Made.push_back(F);
    }
    // Takes pairs of a name and the field expected for it, with nullptr for a name that must not
    // be found, and tries the name as written and in lower case.
    auto expectFound = [&](const std::vector<std::pair<String, TField*>>& Lookups) {
      for (const auto& [Name, Want] : Lookups) {
        EXPECT_EQ(DS.FindField(Name), Want) << Name;
        EXPECT_EQ(DS.FindField(AnsiLowerCase(Name)), Want) << Name;
      }
    };
    expectFound({{"C0", Made[0]}, {"c3", Made[3]}, {"C" + std::to_string(Width - 1), Made.back()}, {"C99", nullptr}});

    Made[1]->SetFieldName(Umlaut);
    expectFound({{"C1", nullptr}, {UmlautUpper, Made[1]}});
    // A name another field has, in any case, is refused: the field keeps its own.
    EXPECT_THROW(Made[2]->SetFieldName("c0"), EDatabaseError);
    EXPECT_THROW(Made[2]->SetFieldName(AnsiLowerCase(Umlaut)), EDatabaseError);
    auto* Twin = new TIntegerField(&Owner);
    // A field outside any dataset may take a name in use. The clash appears when it tries to join.
    Twin->SetFieldName("c3");
    EXPECT_THROW(Twin->SetDataSet(&DS), EDatabaseError);
    // The refused names must have left no trace: the three fields involved are still found under
    // their own names.
    expectFound({{"C2", Made[2]}, {"C0", Made[0]}, {"C3", Made[3]}});

    // One leaves: its name is free for another; one is freed.
    Made[3]->SetDataSet(nullptr);
    expectFound({{"C3", nullptr}});
    Twin->SetDataSet(&DS);
    expectFound({{"C3", Twin}});
    // Renaming a field that has left must not bring it back into the dataset's look-up.
    Made[3]->SetFieldName("Gone");
    expectFound({{"Gone", nullptr}});
    // Deleting a field that is still attached takes it out of the dataset. Made[2] dangles from
    // here on and is not used again.
    delete Made[2];
    expectFound({{"C2", nullptr}, {"C3", Twin}});
    // A case-only change keeps it found.
    Made[0]->SetFieldName("c0");
    expectFound({{"C0", Made[0]}});

    // Clear detaches these fields without freeing them, since Owner owns them. Made[0] can
    // therefore rejoin below, and it alone is found then.
    DS.Fields()->Clear();
    expectFound({{"C0", nullptr}, {"C3", nullptr}, {UmlautUpper, nullptr}});
    Made[0]->SetDataSet(&DS);
    expectFound({{"C0", Made[0]}, {"C1", nullptr}});
  }
}

// Fields a dataset makes from its definitions go as it closes and come back, in order, as it opens.
TEST(FieldNames, DefaultFieldsFoundOnlyWhileOpen) {
  for (int Width : Widths) {
    SCOPED_TRACE(Width);
    TTestDataSet DS;
    const std::vector<String> Names = NamesC(Width);
    for (const String& Name : Names) DS.AddFieldDef(Name, ftInteger);
    // The second round shows that names found after reopening belong to the new fields and that
    // nothing from the first round gets in the way.
    for (int Round = 0; Round < 2; Round++) {
      DS.Open();
      for (size_t I = 0; I < Names.size(); I++) {
        TField* F = DS.FindField(AnsiLowerCase(Names[I]));
        ASSERT_NE(F, nullptr) << Names[I];
        // Index counts from 0 and FieldNo from 1, so the first definition gives 0 and 1.
        EXPECT_EQ(F->Index(), Integer(I));
        EXPECT_EQ(F->FieldNo(), Integer(I) + 1);
      }
      DS.Close();
      EXPECT_EQ(DS.FindField("C0"), nullptr);
    }
  }
}

// Fields do not hear of each other coming and going; a field still lets go of its lookup dataset
// when that one is freed, wherever it belongs, and whatever else the field is partnered with.
TEST(FieldLookup, LookupDataSetForgottenWhenFreed) {
  // Says who owns the lookup dataset: the owner of the fields, another component, or nobody. The
  // field must hear of its end in all three cases.
  enum Place { Sibling, Elsewhere, Unowned };
  for (Place Where : {Sibling, Elsewhere, Unowned}) {
    SCOPED_TRACE(int(Where));
    TComponent Owner(nullptr), Other(nullptr);
    TTestDataSet DS;
    std::vector<TField*> Fields;
    for (int I = 0; I < 40; I++) {
      auto* F = new TIntegerField(&Owner);
      F->SetFieldName("F" + std::to_string(I));
      F->SetDataSet(&DS);
      Fields.push_back(F);
    }
    // A component elsewhere that asks to hear of a field going, as a grid does of each it shows.
    TComponent Watcher(nullptr);
    // Registered before the lookup dataset is set, so the field already has one partner when the
    // second arrives.
    Fields[5]->FreeNotification(&Watcher);
    auto* Lookup = new TTestDataSet(Where == Sibling ? &Owner : Where == Elsewhere ? &Other : nullptr);
    Fields[5]->SetLookupDataSet(Lookup);
    delete Fields[7];  // a sibling going is heard by none, and harms nothing
    EXPECT_EQ(Fields[5]->LookupDataSet(), Lookup);
    // Deleted directly even where a component owns it. The field must then hold nullptr instead of
    // a pointer to a freed dataset.
    delete Lookup;
    EXPECT_EQ(Fields[5]->LookupDataSet(), nullptr);
  }
}

}  // namespace
