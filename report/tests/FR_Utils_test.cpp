/*
 * Covers the report's helper functions: the byte layout of stored strings and memos, display
 * formats, lookup of components and fields by name, and small control helpers. Stream tests
 * compare raw bytes first and then read them back, so writer and reader cannot share the same
 * mistake unnoticed. Format tests follow one packed integer from dialog choice or format text to
 * the finished output. Several helpers depend on process-wide state such as frVersion,
 * DecimalSeparator and the registered component lookup, which the tests set and restore or keep
 * harmless for later ones.
 */
#include "report/FR_Utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/SysUtils.h"

namespace {

String Bytes(TMemoryStream& S) {
  // The length is passed explicitly because the data contains zero bytes, at which a plain C
  // string would end.
  return String(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

std::vector<String> Lines(TStrings& L) {
  std::vector<String> R;
  for (Integer I = 0; I < L.Count(); ++I) R.push_back(L.Strings(I));
  return R;
}

struct TVersion {
  // Holds the old version before the constructor body replaces it, so the destructor can restore
  // the global for the next test.
  Integer Saved = frVersion;
  explicit TVersion(Integer V) { frVersion = V; }
  ~TVersion() { frVersion = Saved; }
};

}  // namespace

TEST(FrStreams, StringsAndMemosHaveTheirByteLayout) {
  // A string is a length word, its bytes and a zero. A memo is a line count, then length and bytes
  // per line with 0D between lines, then a zero: "A" and "BC" take 2+2+1+1+2+2+1 = 11 bytes. The
  // literals are split before A and B because these letters would otherwise continue the hex
  // escape, and the lengths are explicit because of the zeros.
  struct Case {
    std::vector<String> Memo;  // empty: the string "AB"
    String Expected;
  } Cases[] = {
      {{}, String("\x02\x00" "AB\x00", 5)},
      {{"A", "BC"}, String("\x02\x00\x01\x00" "A\x0D\x02\x00" "BC\x00", 11)},
      {{""}, String("\x01\x00\x00\x00\x00", 5)},
      {{"", "x"}, String("\x02\x00\x00\x00\x0D\x01\x00x\x00", 9)},
  };
  for (const Case& C : Cases) {
    TMemoryStream S;
    if (C.Memo.empty()) {
      frWriteString(&S, "AB");
    } else {
      TStringList M;
      for (const String& L : C.Memo) M.Add(L);
      frWriteMemo(&S, &M);
    }
    EXPECT_EQ(Bytes(S), C.Expected);

    // Read back equal; every truncation is a read error.
    for (Int64 Cut = 0; Cut <= S.Size(); ++Cut) {
      TMemoryStream T;
      T.WriteBuffer(S.Memory(), static_cast<Integer>(Cut));
      // Writing leaves the position at the end, so it has to go back before reading.
      T.SetPosition(0);
      TStringList Back;
      auto Read = [&] {
        if (C.Memo.empty())
          Back.Add(frReadString(&T));
        else
          frReadMemo(&T, &Back);
      };
      if (Cut < S.Size()) {
        EXPECT_THROW(Read(), EReadError) << Cut;
      } else {
        Read();
        EXPECT_EQ(Lines(Back), C.Memo.empty() ? std::vector<String>{"AB"} : C.Memo);
        // The closing zero must be consumed as well, or the next item in the stream would be read
        // one byte off.
        EXPECT_EQ(T.Position(), T.Size());
      }
    }
  }
}

TEST(FrStreams, EmptyMemo) {
  TMemoryStream S;
  TStringList M;
  frWriteMemo(&S, &M);
  EXPECT_EQ(Bytes(S), String("\x00\x00\x00", 3));
  S.SetPosition(0);
  // The old line shows that reading replaces the list's content even when the memo is empty.
  M.Add("stale");
  frReadMemo(&S, &M);
  EXPECT_EQ(M.Count(), 0);
  EXPECT_EQ(S.Position(), 3);
}

TEST(FrStreams, OldEncodings) {
  // In the old form lines are separated by 0D and a zero ends the memo, with no lengths or count.
  // A 0D just before the zero does not open another line, so "A" followed by 0D is one line and
  // two 0D bytes are two empty ones.
  struct Case {
    String Bytes;
    std::vector<String> Memo;
  } Cases[] = {
      {String("A\x0D" "BC\x00", 5), {"A", "BC"}},
      {String("A\x0D\x00", 3), {"A"}},
      {String("\x00", 1), {}},
      {String("\x0D\x0D\x00", 3), {"", ""}},
  };
  // Version 22 selects the old form; 23, set further down, selects the one with length words. The
  // guard restores the value from before both.
  TVersion V(22);
  for (const Case& C : Cases) {
    TMemoryStream S;
    S.WriteBuffer(C.Bytes.data(), static_cast<Integer>(C.Bytes.size()));
    S.SetPosition(0);
    TStringList M;
    frReadMemoByVersion(&S, &M);
    EXPECT_EQ(Lines(M), C.Memo);
  }
  TMemoryStream S;
  // Nine bytes are the name, its zero and "rest"; the zero that C++ adds to the literal is left
  // out.
  S.WriteBuffer("Name\0rest", 9);
  S.SetPosition(0);
  EXPECT_EQ(frReadStringByVersion(&S), String("Name"));
  // Reading stops just behind the zero, at 4+1.
  EXPECT_EQ(S.Position(), 5);
  EXPECT_THROW(frReadStringByVersion(&S), EReadError);  // "rest" has no end

  frVersion = 23;
  S.Clear();
  frWriteString(&S, "Name");
  S.SetPosition(0);
  EXPECT_EQ(frReadStringByVersion(&S), String("Name"));
}

TEST(FrStreams, IntegersAreLittleEndian) {
  TMemoryStream S;
  frWriteByte(&S, 0xAB);
  frWriteWord(&S, 0x1234);
  frWriteInteger(&S, -2);
  // The low byte comes first: 0x1234 is stored as 34 12, and -2 as FE FF FF FF.
  EXPECT_EQ(Bytes(S), String("\xAB\x34\x12\xFE\xFF\xFF\xFF", 7));
  S.SetPosition(0);
  EXPECT_EQ(frReadByte(&S), 0xAB);
  EXPECT_EQ(frReadWord(&S), 0x1234);
  EXPECT_EQ(frReadInteger(&S), -2);
  EXPECT_THROW(frReadByte(&S), EReadError);
}

TEST(FrStreams, OversizedTextsAreNotWrittenCorrupt) {
  TMemoryStream S;
  // A length word holds at most 65535, so a longer text is refused.
  EXPECT_THROW(frWriteString(&S, String(70000, 'x')), EWriteError);
  TStringList M;
  M.Add(String(65536, 'x'));
  EXPECT_THROW(frWriteMemo(&S, &M), EWriteError);
  // Both refusals happened before a byte was written, so the stream holds no half-finished item.
  EXPECT_EQ(S.Size(), 0);
  frWriteString(&S, String(65535, 'y'));
  S.SetPosition(0);
  EXPECT_EQ(frReadString(&S).size(), 65535u);

  // More lines than a word counts: the reader still gets every line.
  TStringList Many, Back;
  // The count word can hold only 70000 - 65536 = 4464 here, so a reader that trusted it would stop
  // far too early.
  for (int I = 0; I < 70000; ++I) Many.Add(I % 2 ? "a" : "");
  S.Clear();
  frWriteMemo(&S, &Many);
  S.SetPosition(0);
  frReadMemo(&S, &Back);
  EXPECT_EQ(Back.Count(), 70000);
  EXPECT_EQ(Back.Strings(69999), String("a"));
}

// Prepared pages, held in memory, keep lines of any length: a line longer than a file's length word is
// written in pieces that the reader joins again, and a line that fits is written as in a file.
TEST(FrStreams, PreparedPagesKeepLinesOfAnyLength) {
  String Long(200000, ' ');
  // The running alphabet exposes pieces joined in the wrong order or with bytes missing, which a
  // text of equal characters would hide.
  for (size_t I = 0; I < Long.size(); ++I) Long[I] = char('a' + I % 26);
  // The lengths surround the borders: 65535 is the longest line that fits one piece, 65536 the
  // first that needs two, 131070 fills two exactly and 131071 starts a third.
  for (size_t Length : {size_t(0), size_t(65535), size_t(65536), size_t(131070), size_t(131071), size_t(200000)}) {
    SCOPED_TRACE(Length);
    TStringList M, Back;
    M.Add("before");
    M.Add(Long.substr(0, Length));
    M.Add("after");
    TMemoryStream S;
    // The third argument permits long lines; without it the same memo is refused below.
    frWriteMemo(&S, &M, true);
    S.SetPosition(0);
    frReadMemo(&S, &Back);
    EXPECT_EQ(S.Position(), S.Size());
    ASSERT_EQ(Back.Count(), 3);
    EXPECT_EQ(Back.Strings(1).size(), Length);
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of thousands of
    // characters.
    EXPECT_TRUE(Lines(Back) == Lines(M));
    TMemoryStream File;
    if (Length <= 65535) {
      frWriteMemo(&File, &M);
      EXPECT_TRUE(Bytes(File) == Bytes(S));
    } else {
      EXPECT_THROW(frWriteMemo(&File, &M), EWriteError);
    }
  }
}

TEST(FrUtils, FontStylesAsStoredInReportFiles) {
  struct Case {
    Integer Code;
    TFontStyles Style;
  } Cases[] = {
      {0, TFontStyles()},
      {1, TFontStyles{fsItalic}},
      {2, TFontStyles{fsBold}},
      {4, TFontStyles{fsUnderline}},
      {7, TFontStyles{fsItalic, fsBold, fsUnderline}},
  };
  for (const Case& C : Cases) {
    // Each code is checked in both directions: italic is 1, bold 2 and underline 4, so 7 is all
    // three together.
    EXPECT_EQ(frGetFontStyle(C.Code), C.Style) << C.Code;
    EXPECT_EQ(frSetFontStyle(C.Style), C.Code) << C.Code;
  }
  // Strike-out has no bit in the file; bits beyond the three are ignored.
  EXPECT_EQ(frSetFontStyle(TFontStyles{fsStrikeOut, fsBold}), 2);
  EXPECT_EQ(frGetFontStyle(8 | 2), TFontStyles{fsBold});
}

TEST(FrUtils, NumbersAcceptEitherDecimalPoint) {
  Char Saved = DecimalSeparator;
  for (Char Sep : {'.', ','}) {
    DecimalSeparator = Sep;
    // The comma and the point are both accepted whichever one the locale uses, and surrounding
    // blanks are dropped.
    EXPECT_DOUBLE_EQ(frStrToFloat("3,5"), 3.5);
    EXPECT_DOUBLE_EQ(frStrToFloat(" 3.5 "), 3.5);
    EXPECT_THROW(frStrToFloat("x"), EConvertError);
  }
  DecimalSeparator = Saved;
}

TEST(FrUtils, TextHelpers) {
  EXPECT_EQ(frRemoveQuotes("\"Unit price\""), String("Unit price"));
  // A pair of quotes with nothing between them stays as it is, and so does a single opening quote.
  EXPECT_EQ(frRemoveQuotes("\"\""), String("\"\""));
  EXPECT_EQ(frRemoveQuotes("\"a"), String("\"a"));
  EXPECT_EQ(frGetWindowsVersion(), String("NT"));

  // Pos counts from 1 and moves behind the separator with each item: 1, then 3, then 6. At 6 the
  // five characters are used up, and a further call gives an empty text.
  Integer Pos = 1;
  EXPECT_EQ(frGetNextItem("a;bc;", Pos), String("a"));
  EXPECT_EQ(Pos, 3);
  EXPECT_EQ(frGetNextItem("a;bc;", Pos), String("bc"));
  EXPECT_EQ(Pos, 6);
  EXPECT_EQ(frGetNextItem("a;bc;", Pos), String());

  TStringList L;
  L.Add("old");
  // An empty item between two separators becomes an empty line, whereas an empty text leaves no
  // lines at all.
  frSetListItems("x;;y", &L);
  EXPECT_EQ(Lines(L), (std::vector<String>{"x", "", "y"}));
  frSetListItems("", &L);
  EXPECT_EQ(L.Count(), 0);
}

TEST(FrDisplayFormat, CodesFromTheDialog) {
  // The code packs four bytes: category, type, digits and separator from high to low. 0x0100022E
  // is category 1, type 0, two digits and a point (2E); Type is added 16 bits up.
  for (Integer Type = 0; Type < 5; ++Type)
    EXPECT_EQ(frFormatFromControls(frFmtNumber, Type, "2", "."), 0x0100022E | (Type << 16));
  // Digits that are no number count as 0, and an empty separator becomes a comma (2C).
  EXPECT_EQ(frFormatFromControls(frFmtNumber, 1, "x", ""), 0x0101002C);
  EXPECT_EQ(frFormatFromControls(frFmtDate, 4, "", ""), 0x0204002C);
  // The values differ from one another, so two parts exchanged by mistake could not pass.
  const Integer Code = frMakeFormat(3, 2, 7, ';');
  EXPECT_EQ(frFmtCategory(Code), 3);
  EXPECT_EQ(frFmtType(Code), 2);
  EXPECT_EQ(frFmtDigits(Code), 7);
  EXPECT_EQ(frFmtSeparator(Code), ';');
}

TEST(FrDisplayFormat, DialogChoices) {
  // A number with two digits and a point.
  TfrFormatChoice C(frMakeFormat(frFmtNumber, 1, 2, '.'), "");
  EXPECT_TRUE(C.NumberEnabled);
  EXPECT_FALSE(C.CustomEnabled);
  EXPECT_EQ(C.Digits, String("2"));
  EXPECT_EQ(C.Separator, String("."));
  EXPECT_EQ(C.Code(), 0x0101022E);

  C.Digits = "3";
  C.SetType(frFmtCustom);
  EXPECT_TRUE(C.CustomEnabled);
  // The custom text is kept outside the code: Code() only says that the type is custom, and
  // FormatStr() hands out the text.
  C.Custom = "#,##0.000";
  EXPECT_EQ(C.Code(), 0x0104022E);  // the edits are read again on OK
  EXPECT_EQ(C.FormatStr(), String("#,##0.000"));

  // Another category empties the number edits and starts at its first type.
  C.SetCategory(frFmtDate);
  EXPECT_FALSE(C.NumberEnabled);
  EXPECT_EQ(C.Digits, String());
  EXPECT_EQ(C.Type, 0);
  EXPECT_FALSE(C.CustomEnabled);
  // The emptied edits yield no digits and the default comma, hence 00 and 2C in the low bytes.
  EXPECT_EQ(C.Code(), 0x0200002C);

  // A custom date keeps its text; a text format has nothing to edit.
  TfrFormatChoice D(frMakeFormat(frFmtDate, frFmtCustom, 0, 0), "yyyy");
  EXPECT_EQ(D.Custom, String("yyyy"));
  EXPECT_EQ(D.FormatStr(), String("yyyy"));
  TfrFormatChoice T(0, "ignored");
  EXPECT_FALSE(T.NumberEnabled || T.CustomEnabled);
  EXPECT_EQ(T.FormatStr(), String("ignored"));
}

TEST(FrDisplayFormat, TypeLists) {
  TStringList L;
  frGetFormatCategories(&L);
  // A category's position in this list is its number in the format code, so the order must not
  // change.
  EXPECT_EQ(Lines(L), (std::vector<String>{"Text", "Number", "Date", "Time", "Boolean"}));
  frGetFormatTypes(frFmtText, &L);
  EXPECT_EQ(Lines(L), std::vector<String>{"[None]"});
  frGetFormatTypes(frFmtNumber, &L);
  EXPECT_EQ(Lines(L), (std::vector<String>{"1234,5", "1234,50", "1 234,5", "1 234,50", "Custom"}));
  frGetFormatTypes(frFmtBoolean, &L);
  EXPECT_EQ(L.Strings(3), String("False;True"));
  // An unknown category still clears the list, which held the Boolean types until now.
  frGetFormatTypes(9, &L);
  EXPECT_EQ(L.Count(), 0);
}

TEST(FrDisplayFormat, FormatTexts) {
  // The first letter picks the category in either case, and a leading digit means a number. For
  // numbers the final digit is the count of decimals and the character before it the separator:
  // "n10-1" gives one decimal and "-" (2D). Text that is no such pattern is kept as a custom
  // format, type 4, and an unknown first letter gives code 0.
  struct Case {
    const char* Text;
    Integer Code;
    const char* FormatStr;
  } Cases[] = {
      {"N2.2", 0x0101022E, ""},    {"2,3", 0x0101032C, ""},       {"n10-1", 0x0101012D, ""},
      {"N2", 0x0101002C, ""},      {"N#,##0.00", 0x0104002C, "#,##0.00"},
      {"Ddd.mm.yyyy", 0x02040000, "dd.mm.yyyy"},                 {"thh:nn", 0x02040000, "hh:nn"},
      {"BNo;Yes", 0x04040000, "No;Yes"},                          {"xyz", 0, ""},
      {"", 0, ""},
  };
  for (const Case& C : Cases) {
    Integer Code = -1;
    // The stale values show that both results are overwritten even when the text is not
    // understood.
    String F = "stale";
    frParseFormatText(C.Text, Code, F);
    EXPECT_EQ(Code, C.Code) << C.Text;
    EXPECT_EQ(F, String(C.FormatStr)) << C.Text;
  }
}

TEST(FrDisplayFormat, FormatsValues) {
  const TDateTime When = EncodeDate(1998, 11, 15) + EncodeTime(2, 43, 35, 0);
  // For grouped numbers the separator also decides the grouping mark: with a comma thousands are
  // split by a blank, with a point by a comma. Boolean formats take the second word for any
  // non-zero number tried here, 2 included. A text value passes through a number or Boolean format
  // unchanged, and Null gives an empty text.
  struct Case {
    Variant Value;
    Integer Code;
    const char* FormatStr;
    const char* Text;
  } Cases[] = {
      {Variant("  text  "), 0, "", "text"},
      {Variant(12.5), 0, "", "12.5"},
      {Variant(1234.5), frMakeFormat(1, 0, 0, ','), "", "1234,5"},
      {Variant(1234.5), frMakeFormat(1, 1, 2, ','), "", "1234,50"},
      {Variant(1234.5), frMakeFormat(1, 1, 2, '.'), "", "1234.50"},
      {Variant(1234.5), frMakeFormat(1, 2, 0, ','), "", "1 234,5"},
      {Variant(1234.5), frMakeFormat(1, 3, 2, ','), "", "1 234,50"},
      {Variant(1234.5), frMakeFormat(1, 3, 1, '.'), "", "1,234.5"},
      {Variant(0.125), frMakeFormat(1, 4, 0, '.'), "0.00", "0.13"},
      {Variant("abc"), frMakeFormat(1, 1, 2, ','), "", "abc"},
      {VarFromDateTime(When), frMakeFormat(2, 0, 0, 0), "", "11.15.98"},
      {VarFromDateTime(When), frMakeFormat(2, 1, 0, 0), "", "11.15.1998"},
      {VarFromDateTime(When), frMakeFormat(2, 2, 0, 0), "", "15 Nov 1998"},
      {VarFromDateTime(When), frMakeFormat(2, 4, 0, 0), "yyyy-mm-dd", "1998-11-15"},
      {VarFromDateTime(When), frMakeFormat(3, 0, 0, 0), "", "02:43:35"},
      {VarFromDateTime(When), frMakeFormat(3, 1, 0, 0), "", "2:43:35"},
      {VarFromDateTime(When), frMakeFormat(3, 3, 0, 0), "", "2:43"},
      {Variant(0), frMakeFormat(4, 1, 0, 0), "", "No"},
      {Variant(2), frMakeFormat(4, 1, 0, 0), "", "Yes"},
      {Variant(true), frMakeFormat(4, 3, 0, 0), "", "True"},
      {Variant(1), frMakeFormat(4, 4, 0, 0), "off;on", "on"},
      {Variant("yes"), frMakeFormat(4, 2, 0, 0), "", "yes"},
      {Null(), frMakeFormat(1, 1, 2, ','), "", ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(frFormatValue(C.Value, C.Code, C.FormatStr), String(C.Text)) << C.Text;

  // The long date of the locale.
  EXPECT_EQ(frFormatValue(VarFromDateTime(When), frMakeFormat(2, 3, 0, 0), ""),
            FormatDateTime(LongDateFormat, When));
}

#include "platform/Forms.h"
#include "platform/tests/TestDataSet.h"

namespace {

// The registered lookup is a lambda without captures, so it reaches the current fixture's form
// through this global.
TComponent* GlobalForm = nullptr;

struct TLookupFixture {
  TComponent Form{nullptr};
  TComponent Other{nullptr};
  // The datasets are owned by the two components, which must therefore be declared first; they
  // free them on destruction.
  TTestDataSet* Customers = new TTestDataSet(&Form);
  TTestDataSet* Orders = new TTestDataSet(&Other);

  TLookupFixture() {
    Form.SetName("Form1");
    Other.SetName("DataModule2");
    Customers->SetName("Customers");
    Customers->AddFieldDef("ID", ftInteger);
    Customers->AddFieldDef("NAME", ftString, 20);
    Customers->AddFieldDef("Unit price", ftFloat);
    Customers->AddFieldDef("SEEN", ftDateTime);
    Orders->SetName("Orders");
    Orders->AddFieldDef("ID", ftInteger);
    // The registration stays for the rest of the run, so the flag keeps later fixtures from adding
    // it again.
    static bool Registered = false;
    if (!Registered) {
      // The lookup replaces the application's for good, so it still finds the forms and modules.
      RegisterFindGlobalComponentProc([](const String& Name) -> TComponent* {
        if (GlobalForm && SameText(GlobalForm->Name(), Name)) return GlobalForm;
        // Screen may not exist yet, because the lookup tests do not initialise the application.
        if (!Screen) return nullptr;
        for (Integer I = 0; I < Screen->CustomFormCount(); ++I)
          if (SameText(Screen->CustomForms(I)->Name(), Name)) return Screen->CustomForms(I);
        for (Integer I = 0; I < Screen->DataModuleCount(); ++I)
          if (SameText(Screen->DataModules(I)->Name(), Name)) return Screen->DataModules(I);
        return nullptr;
      });
      Registered = true;
    }
    GlobalForm = &Other;
  }
  // Other dies with the fixture while the lookup remains registered, so the pointer to it must be
  // cleared.
  ~TLookupFixture() { GlobalForm = nullptr; }
};

}  // namespace

TEST(FrLookup, ComponentsAndDatasetsByPath) {
  TLookupFixture F;
  // A plain name is searched in the given owner, ignoring case, and the owner's own name is
  // accepted in front. Orders belongs to another module, so it is found only with that module's
  // name. A path that goes on past a component or ends in a dot finds nothing.
  struct Case {
    const char* Path;
    TComponent* Found;
  } Cases[] = {
      {"Customers", F.Customers},     {"customers", F.Customers},  {"Form1.Customers", F.Customers},
      {"DataModule2.Orders", F.Orders}, {"Orders", nullptr},        {"Missing.Orders", nullptr},
      {"DataModule2.Orders.X", nullptr}, {"", nullptr},             {"Form1.", nullptr},
  };
  for (const Case& C : Cases) EXPECT_EQ(frFindComponent(&F.Form, C.Path), C.Found) << C.Path;
  EXPECT_EQ(frFindDataSet(&F.Form, "DataModule2.Orders"), F.Orders);
  // The form itself or any component of another class is not accepted as a dataset.
  EXPECT_EQ(frFindDataSet(&F.Form, "Form1"), nullptr);
  EXPECT_EQ(frFindComponent(nullptr, "Customers"), nullptr);
}

TEST(FrLookup, DatasetFieldReferences) {
  TLookupFixture F;
  // The last part names the field, without its quotes, and comes back in the spelling of the field
  // definition: "Name" gives "NAME". If only the field is missing the dataset is still returned;
  // if the dataset is missing both results are empty.
  struct Case {
    const char* Text;
    bool Ok;
    TDataSet* DataSet;
    const char* Field;
  } Cases[] = {
      {"Customers.Name", true, F.Customers, "NAME"},
      {"Customers.\"Unit price\"", true, F.Customers, "Unit price"},
      {"Form1.Customers.ID", true, F.Customers, "ID"},
      {"DataModule2.Orders.ID", true, F.Orders, "ID"},
      {"Customers.Missing", false, F.Customers, ""},
      {"Nowhere.ID", false, nullptr, ""},
      {"NoDot", false, nullptr, ""},
      {"\"Unit price\"", false, nullptr, ""},
  };
  for (const Case& C : Cases) {
    // The pointer is a marker that is compared but never followed; it shows that the function sets
    // the result on failure too.
    TDataSet* DS = reinterpret_cast<TDataSet*>(1);
    String Field = "stale";
    EXPECT_EQ(frGetDataSetAndField(&F.Form, C.Text, DS, Field), C.Ok) << C.Text;
    EXPECT_EQ(DS, C.DataSet) << C.Text;
    EXPECT_EQ(Field, String(C.Field)) << C.Text;
  }
}

TEST(FrLookup, FieldValuesOpenTheDatasetAndReplaceNull) {
  TLookupFixture F;
  // A row of Nulls makes each replacement below come from the field's type and not from stored
  // data.
  F.Customers->AddRow({Null(), Null(), Null(), Null()});
  // Persistent fields: they outlive closing the dataset.
  TField* Id = F.Customers->FieldDefs()->Items(0)->CreateField(&F.Form);
  TField* Name = F.Customers->FieldDefs()->Items(1)->CreateField(&F.Form);
  TField* Price = F.Customers->FieldDefs()->Items(2)->CreateField(&F.Form);
  TField* Seen = F.Customers->FieldDefs()->Items(3)->CreateField(&F.Form);
  ASSERT_FALSE(F.Customers->Active());
  EXPECT_EQ(frGetFieldValue(Id).AsInteger(), 0);
  // The dataset was closed until the first value was asked for, so the read itself opened it.
  EXPECT_TRUE(F.Customers->Active());
  EXPECT_EQ(frGetFieldValue(Name).AsString(), String());
  EXPECT_FALSE(VarIsNull(frGetFieldValue(Name)));
  EXPECT_DOUBLE_EQ(frGetFieldValue(Price).AsDouble(), 0.0);
  // Dates have no neutral value here: a Null date stays Null, while numbers become 0 and texts
  // become empty.
  EXPECT_TRUE(VarIsNull(frGetFieldValue(Seen)));
}

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"


namespace {

// The owner frees the control, so the tests delete just the form. Bounds are relative to Parent,
// not to the form.
template <class T>
T* Child(TComponent* Owner, TWinControl* Parent, const TRect& Bounds) {
  auto* C = new T(Owner);
  C->SetParent(Parent);
  C->SetBoundsRect(Bounds);
  return C;
}

}  // namespace

TEST(FrControls, ControlAtPosFindsTheDeepestVisibleControl) {
  auto* Form = new TForm(nullptr);
  Form->SetBounds(0, 0, 400, 300);
  auto* Panel = Child<TWinControl>(Form, Form, {10, 10, 110, 110});
  // The search enters a windowed control only if it accepts controls; without this style the point
  // over Inner would give Panel.
  Panel->SetControlStyle(Panel->ControlStyle() + TControlStyle{csAcceptsControls});
  auto* Inner = Child<TControl>(Form, Panel, {5, 5, 25, 25});
  auto* Hidden = Child<TControl>(Form, Form, {200, 10, 250, 60});
  Hidden->SetVisible(false);
  auto* Closed = Child<TWinControl>(Form, Form, {150, 100, 200, 150});  // accepts no controls
  Child<TControl>(Form, Closed, {0, 0, 10, 10});
  // Windowed controls cover graphic ones; among them the later is on top.
  Child<TControl>(Form, Form, {100, 100, 120, 120});
  auto* Over = Child<TWinControl>(Form, Form, {100, 100, 120, 120});
  // Points are in form coordinates: {20, 20} is {10, 10} within Panel and so lies in Inner, which
  // covers 5 to 25. {105, 105} lies in both Panel and Over, and the later one wins. A hidden
  // control is passed over, and a point on the bare form gives null.
  struct Case {
    TPoint P;
    TControl* Found;
  } Cases[] = {
      {{20, 20}, Inner}, {{50, 50}, Panel}, {{210, 20}, nullptr}, {{155, 105}, Closed},
      {{5, 5}, nullptr}, {{105, 105}, Over}, {{115, 115}, Over},
  };
  for (const Case& C : Cases) EXPECT_EQ(frControlAtPos(Form, C.P), C.Found) << C.P.X << "," << C.P.Y;
  EXPECT_EQ(frControlAtPos(nullptr, {1, 1}), nullptr);
  delete Form;
}

TEST(FrControls, EnablingFollowsWithTheEditsColour) {
  auto* Form = new TForm(nullptr);
  auto* Edit = Child<TEdit>(Form, Form, {0, 0, 50, 20});
  auto* Label = Child<TControl>(Form, Form, {0, 30, 50, 50});
  Label->SetColor(clRed);
  // A null entry in the list is skipped, so callers may pass controls that do not exist.
  frEnableControls({Edit, nullptr, Label}, false);
  EXPECT_FALSE(Edit->Enabled());
  EXPECT_FALSE(Label->Enabled());
  EXPECT_EQ(Edit->Color(), clBtnFace);
  // The colour follows the state for the edit alone; the other control keeps the red it was given.
  EXPECT_EQ(Label->Color(), clRed);
  frEnableControls({Edit, Label}, true);
  EXPECT_TRUE(Edit->Enabled());
  EXPECT_TRUE(Label->Enabled());
  EXPECT_EQ(Edit->Color(), clWindow);
  delete Form;
}

TEST(FrControls, ComponentsOfAClassOnEveryFormAndModule) {
  auto* Form = new TForm(nullptr);
  Form->SetName("frmData");
  (new TTestDataSet(Form))->SetName("Orders");
  // A component that owns others, so its dataset sits two levels deep and needs both names in its
  // path.
  auto* Frame = new TComponent(Form);
  Frame->SetName("Frame1");
  (new TTestDataSet(Frame))->SetName("Lines");
  (new TComponent(Form))->SetName("NotADataSet");
  auto* Module = new TDataModule(nullptr);
  Module->SetName("dmMain");
  (new TTestDataSet(Module))->SetName("Customers");
  TComponent ReportOwner(nullptr);
  ReportOwner.SetName("Owner");
  (new TTestDataSet(&ReportOwner))->SetName("Local");

  TStringList L;
  frGetComponents(&ReportOwner, TDataSet::StaticClass(), &L);
  // Forms come first, then modules, then the report owner's components, which carry no owner name.
  // The component that is no dataset is left out.
  EXPECT_EQ(Lines(L), (std::vector<String>{"frmData.Orders", "frmData.Frame1.Lines", "dmMain.Customers", "Local"}));
  // Each name leads back to its component.
  for (Integer I = 0; I < L.Count(); ++I) {
    TComponent* C = frFindComponent(&ReportOwner, L.Strings(I));
    ASSERT_NE(C, nullptr) << L.Strings(I);
    EXPECT_TRUE(C->InheritsFrom(TDataSet::StaticClass())) << L.Strings(I);
  }
  // The report's owner a form: its own components without the form's name.
  L.Clear();
  frGetComponents(Form, TDataSet::StaticClass(), &L);
  EXPECT_EQ(Lines(L), (std::vector<String>{"Orders", "Frame1.Lines", "dmMain.Customers"}));
  // Screen lists forms and modules, so ones left alive would turn up in later searches.
  delete Module;
  delete Form;
}
