/*
 * Exercises the grid's column kinds in three ways: as column objects with settings and defaults,
 * through the in-place editors the grid opens over them, and by what their cells draw. A fixture
 * builds a form, a grid and an in-memory dataset for each test, and columns are added by class and
 * tied to a field by name. An editor is reached in a fixed order: show the form, focus the grid,
 * choose the column, ask for the editor, check that the grid is editing. The editor is then cast
 * to the expected class, which shows that the column chose it.
 */
#include <gtest/gtest.h>

#include "dbgrid/dxGrClms.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "treelist/dxGrDate.h"

#include <cmath>
#include <memory>

namespace {

// The root of a form description holding a grid.
class TKindsForm : public TComponent {
  DECLARE_CLASS(TKindsForm, TComponent)
  explicit TKindsForm(TComponent* owner) : TComponent(owner) {}
  // Reports the owned components that have no parent component. A component with a parent is left
  // for that parent to report; handing it on here as well would write it twice.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override {
    for (Integer i = 0; i < ComponentCount(); i++)
      if (!Components(i)->GetParentComponent()) proc(Components(i));
  }
};

}  // namespace

// The class record is defined at global scope, so the unnamed namespace is closed before this line
// and opened again after it. The type is still reachable because both are in one translation unit.
IMPLEMENT_CLASS(TKindsForm, p) {}

namespace {

// Remembers what the columns and editors tell.
struct TKindEvents : TObject {
  Integer Clicks = 0;
  TObject* Sender = nullptr;
  // Has the shape of a notify event, so it can be bound with TNotifyEvent. The count tells one
  // call from two, and the sender tells whether the column or its editor is named as the source.
  void Click(TObject* sender) {
    Clicks++;
    Sender = sender;
  }
};

// A date-time is a day number plus a fraction of a day. EncodeDate gives the whole days and
// EncodeTime the fraction, so 14:00:00 adds 14 / 24, about 0.583, to the day.
TDateTime At(Word y, Word m, Word d, Word h, Word n, Word s) {
  return TDateTime(static_cast<double>(EncodeDate(y, m, d)) + static_cast<double>(EncodeTime(h, n, s, 0)));
}

// A grid over ID, NAME, AMOUNT, WHEN, NOTE, PRICE, with the kinds registered.
class GridColumnKindsTest : public ControlsTest {
protected:
  // The kinds are registered before a column can be made, since without them each field type
  // answers with the plain column class. The dataset is linked to the source and the grid before
  // it opens, so the grid is already attached when the rows arrive.
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterGridColumnKinds();
    Form = form(560, 240);
    Form->SetName("Form1");
    Form->Font()->SetName(FixedMetricsFontName);
    Form->Font()->SetHeight(-13);
    Grid = new TdxDBGrid(Form);
    Grid->SetName("Grid1");
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 560, 240);
    DS = std::make_unique<TTestDataSet>();
    DS->AddFieldDef("ID", ftInteger);
    DS->AddFieldDef("NAME", ftString, 20);
    DS->AddFieldDef("AMOUNT", ftFloat);
    DS->AddFieldDef("WHEN", ftDateTime);
    DS->AddFieldDef("NOTE", ftMemo);
    DS->AddFieldDef("PRICE", ftCurrency);
    // Several tests lean on these exact values in the first row, which has the focus after
    // opening: the six-letter note for the length limits, 14:00 for the time column, and SMITH for
    // the image and pick columns.
    DS->AddRow({1, "SMITH", 1.5, Variant(At(2024, 3, 5, 14, 0, 0)), "abcdef", 12.5});
    DS->AddRow({2, "JONES", 2.25, Variant(At(2024, 3, 6, 8, 15, 0)), "second note", 7.0});
    Source = new TDataSource(Form);
    Source->SetDataSet(DS.get());
    Grid->SetDataSource(Source);
    DS->Open();
  }
  void TearDown() override {
    // The base is torn down while the dataset still exists, because the data source holds a bare
    // pointer to it. Freeing DS first would leave that pointer dangling during the base's work.
    ControlsTest::TearDown();
    DS.reset();
    // The first test has already unregistered the kinds when it gets here, so the call has to bear
    // being made twice in a row.
    UnregisterGridColumnKinds();
  }
  // Adds a column of class C to the grid and ties it to a field. The class passed to CreateColumn
  // is C's own, which is what makes the static cast valid. Calls with the same field name give
  // separate columns, and tests count on new ones being placed last.
  template <class C>
  C* Column(const String& fieldName) {
    auto* c = static_cast<C*>(Grid->CreateColumn(C::StaticClass()));
    c->SetFieldName(fieldName);
    return c;
  }
  // Form, Grid and Source are plain pointers that the fixture does not delete; the grid and the
  // source are created with the form as their owner.
  TForm* Form = nullptr;
  TdxDBGrid* Grid = nullptr;
  // Made without an owner, so the fixture holds it and frees it in TearDown. Tests that need other
  // fields replace it and must then give the new dataset to Source.
  std::unique_ptr<TTestDataSet> DS;
  TDataSource* Source = nullptr;
};

// Searches the streamed text of one component for a piece of text. A property at its default is
// left out of that text, so a false answer for a bare name means nothing would be stored. The
// match is by substring: "MinValue = 2" would also be found in "MinValue = 25".
bool Writes(TComponent* c, const String& text) { return ComponentToString(c).find(text) != String::npos; }

}  // namespace

TEST_F(GridColumnKindsTest, KindsAreKnownByNameAndFieldTypesGetTheirKinds) {
  // Loading a form description finds classes by name, so a kind missing here could be created in
  // code but not read back from text.
  for (const char* name : {"TdxDBGridButtonColumn", "TdxDBGridSpinColumn", "TdxDBGridHyperLinkColumn",
                           "TdxDBGridTimeColumn", "TdxDBGridCurrencyColumn", "TdxDBGridMemoColumn",
                           "TdxDBGridPickColumn", "TdxDBGridCalcColumn", "TdxDBGridLookupColumn",
                           "TdxDBGridGraphicColumn", "TdxDBGridImageColumn", "TdxDBGridBlobColumn",
                           "TdxDBGridCheckColumn", "TdxDBGridDateColumn",
                           "TdxDBTreeListMaskColumn", "TdxDBGridMaskColumn"})
    EXPECT_NE(GetClass(name), nullptr) << name;

  // Owns the loose fields created below and frees them when the test ends; they belong to no
  // dataset.
  TComponent owner(nullptr);
  struct Case {
    TField* field;
    TClass kind;
  };
  // Marks a field as a stored one. The field kind is weighed as well as the data type: a stored
  // integer field gets the mask column, while the calculated integer field below gets the plain
  // one.
  auto data = [&](TField* f) {
    f->SetFieldKind(fkData);
    return f;
  };
  auto* calculated = new TIntegerField(&owner);
  calculated->SetFieldKind(fkCalculated);
  auto* lookup = new TStringField(&owner);
  lookup->SetFieldKind(fkLookup);
  // The classes are compared exactly, so a descendant of the expected class would fail. The bare
  // TField shows that a stored field without a more special type still gets the mask column, not
  // the plain one.
  const Case cases[] = {
      {data(new TStringField(&owner)), TdxDBGridMaskColumn::StaticClass()},
      {data(new TSmallintField(&owner)), TdxDBGridMaskColumn::StaticClass()},
      {data(new TIntegerField(&owner)), TdxDBGridMaskColumn::StaticClass()},
      {data(new TFloatField(&owner)), TdxDBGridMaskColumn::StaticClass()},
      {data(new TTimeField(&owner)), TdxDBGridTimeColumn::StaticClass()},
      {data(new TCurrencyField(&owner)), TdxDBGridCurrencyColumn::StaticClass()},
      {data(new TMemoField(&owner)), TdxDBGridMemoColumn::StaticClass()},
      {data(new TGraphicField(&owner)), TdxDBGridGraphicColumn::StaticClass()},
      {data(new TBlobField(&owner)), TdxDBGridBlobColumn::StaticClass()},
      {data(new TField(&owner)), TdxDBGridMaskColumn::StaticClass()},
      {calculated, TdxDBGridColumn::StaticClass()},
      {lookup, TdxDBGridLookupColumn::StaticClass()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Grid->GetColumnClassForField(c.field), c.kind) << c.field->ClassName();

  // The fields of an open dataset make columns of their kinds.
  Grid->SetDefaultFields(true);
  // Six field definitions give six columns in the order they were added, so index 4 is NOTE and
  // index 5 is PRICE.
  ASSERT_EQ(Grid->ColumnCount(), 6);
  EXPECT_EQ(Grid->Columns(0)->ClassType(), TdxDBGridMaskColumn::StaticClass());
  EXPECT_EQ(Grid->Columns(1)->ClassType(), TdxDBGridMaskColumn::StaticClass());
  EXPECT_EQ(Grid->Columns(4)->ClassType(), TdxDBGridMemoColumn::StaticClass());
  EXPECT_EQ(Grid->Columns(5)->ClassType(), TdxDBGridCurrencyColumn::StaticClass());

  // Unregistering puts the plain column back for each field type, and for the call whose second
  // argument is true. It has to come last, because the checks above need the kinds in place.
  UnregisterGridColumnKinds();
  for (Integer type = ftUnknown; type <= ftTypedBinary; type++)
    EXPECT_EQ(GetFieldColumnClass(static_cast<TFieldType>(type), false).ColumnClass, TdxDBGridColumn::StaticClass());
  EXPECT_EQ(GetFieldColumnClass(ftUnknown, true).ColumnClass, TdxDBGridColumn::StaticClass());
  // The default checked text goes away with the kinds. While they are registered a check column
  // answers "True" for it.
  EXPECT_EQ(DefaultValueChecked(), "");
}

TEST_F(GridColumnKindsTest, AMaskColumnFollowsItsFieldsMaskUntilGivenItsOwn) {
  TField* name = DS->FieldByName("NAME");
  // The mask is put on the field and not on the column, so whatever the column answers next comes
  // through its link to the field.
  name->SetEditMask("000");
  auto* c = Column<TdxDBGridMaskColumn>("NAME");
  EXPECT_EQ(c->EditMask(), "000");
  EXPECT_FALSE(Writes(c, "EditMask"));
  // Setting the value the field already supplies leaves the column following the field. Otherwise
  // a form would store a copy of the mask and stop noticing changes to the field.
  c->SetEditMask("000");
  EXPECT_FALSE(c->EditMaskAssigned()) << "the field's own mask is no change";
  c->SetEditMask("999");
  EXPECT_TRUE(Writes(c, "EditMask = '999'"));
  // Drops the column's own "999", after which the field's "000" shows through again.
  c->RestoreDefaults();
  EXPECT_EQ(c->EditMask(), "000");
  // The column was bound long before this change, yet answers "00". It therefore reads the field's
  // mask when asked and does not keep the one it saw at binding.
  name->SetEditMask("00");
  EXPECT_EQ(c->EditMask(), "00");
  EXPECT_FALSE(Writes(c, "EditMask"));

  // Assign carries the column's own mask, or the following of the field.
  auto* other = Column<TdxDBGridMaskColumn>("ID");
  other->SetEditMask("99");
  c->Assign(other);
  EXPECT_EQ(c->EditMask(), "99");
  // The fresh NAME column has no mask of its own, so what is copied is the state of following the
  // field. The earlier "99" is dropped and the answer is the field's current "00".
  c->Assign(Column<TdxDBGridMaskColumn>("NAME"));
  EXPECT_EQ(c->EditMask(), "00");

  // The editor takes the column's mask.
  Form->Show();
  Grid->SetFocus();
  // Assign also moves a column to its source's place, so c may have changed index. The last column
  // is tied to NAME either way, and both NAME columns have the mask "00".
  Grid->SetFocusedColumn(Grid->ColumnCount() - 1);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListMaskEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr) << Grid->InplaceEditor()->ClassName();
  EXPECT_EQ(editor->GetEditMask(), "00");
}

TEST_F(GridColumnKindsTest, SpinAndCurrencyBoundsComeFromTheFieldUntilSet) {
  auto* id = static_cast<TIntegerField*>(DS->FieldByName("ID"));
  id->SetMinValue(1);
  id->SetMaxValue(10);
  auto* spin = Column<TdxDBGridSpinColumn>("ID");
  EXPECT_EQ(spin->MinValue(), 1);
  EXPECT_EQ(spin->MaxValue(), 10);
  EXPECT_FALSE(Writes(spin, "MinValue"));
  EXPECT_FALSE(Writes(spin, "MaxValue"));
  spin->SetMinValue(1);
  // Assigned holds one bit per bound: 1 for the minimum and 2 for the maximum. The bit is set even
  // though 1 equals the field's own minimum, but a bound equal to the field's is still not
  // written. This differs from the edit mask, where an equal value is not counted as assigned at
  // all.
  EXPECT_EQ(spin->Bounds().Assigned, 1u);
  EXPECT_FALSE(Writes(spin, "MinValue"));
  spin->SetMinValue(2);
  EXPECT_TRUE(Writes(spin, "MinValue = 2"));
  // Only the minimum was set on the column, so the maximum still comes from the field and moves
  // from 10 to 20 with it.
  id->SetMaxValue(20);
  EXPECT_EQ(spin->MaxValue(), 20) << "an unset bound follows the field";
  EXPECT_FALSE(Writes(spin, "Increment"));
  spin->SetIncrement(2.0);
  EXPECT_TRUE(Writes(spin, "Increment = 2"));
  // ID is an integer field, and the fractional type of Increment does not change that answer. A
  // float field such as QTY makes the spin editor report true.
  EXPECT_FALSE(spin->IsFloatField());

  // Float bounds as the field shows them: rounded to its precision.
  auto* amount = static_cast<TFloatField*>(DS->FieldByName("AMOUNT"));
  // Precision counts significant digits, not decimals: 1.23456 at three digits is 1.23, where
  // three decimals would give 1.235.
  amount->SetPrecision(3);
  amount->SetMinValue(1.23456);
  auto* price = Column<TdxDBGridCurrencyColumn>("AMOUNT");
  EXPECT_DOUBLE_EQ(price->MinValue(), 1.23);
  EXPECT_EQ(price->DecimalPlaces(), 2);
  EXPECT_FALSE(Writes(price, "MinValue"));
  // Sets just the maximum. The minimum checked above stays unassigned and goes on coming from the
  // field.
  price->SetMaxValue(5);
  EXPECT_TRUE(Writes(price, "MaxValue = 5"));
  EXPECT_EQ(Column<TdxDBGridCurrencyColumn>("NAME")->MinValue(), 0) << "no bounds for a text field";
}

TEST_F(GridColumnKindsTest, TimeAndMemoColumnsConvertTheirText) {
  TField* when = DS->FieldByName("WHEN");
  auto* time = Column<TdxDBGridTimeColumn>("WHEN");
  // The field holds 5 March 2024 at 14:00, but the edit text carries the time alone.
  EXPECT_EQ(time->GetFieldEditText(when), "14:00:00");
  DS->Edit();
  // Replaces the time and keeps the day: 5 March 14:00 becomes 5 March 09:30:15. The record has to
  // be in edit first, which is why DS->Edit comes before it.
  time->SetFieldValue(when, "09:30:15");
  EXPECT_EQ(when->AsDateTime(), At(2024, 3, 5, 9, 30, 15)) << "the day stays";
  // Empty text clears the whole value, the day included. It does not mean midnight on the same
  // day.
  time->SetFieldValue(when, "");
  EXPECT_TRUE(when->IsNull());
  // Gives the first row its date back, so the editor opened below works on a real time and not on
  // null.
  DS->Cancel();
  time->SetUseCtrlIncrement(true);
  Form->Show();
  Grid->SetFocus();
  Grid->SetFocusedColumn(0);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListTimeEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->GetUseCtrlIncrement());
  // The editor is closed before another column is added and the record is edited from outside it.
  Grid->HideEditor();

  auto* memo = Column<TdxDBGridMemoColumn>("NOTE");
  EXPECT_TRUE(memo->IsBlobValue());
  EXPECT_TRUE(memo->IsMultiLine());
  EXPECT_EQ(memo->HeaderMaxLineCount(), 0);
  // Pairs of limit and visible text for the note "abcdef": 0 shows nothing, 3 cuts it to "abc", -1
  // means no limit, and 255 is longer than the text and so changes nothing.
  const std::pair<Integer, const char*> lengths[] = {{0, ""}, {3, "abc"}, {-1, "abcdef"}, {255, "abcdef"}};
  for (auto [length, shown] : lengths) {
    memo->SetMaxDisplayLength(length);
    EXPECT_EQ(memo->GetFieldText(), shown) << length;
  }
  EXPECT_EQ(memo->GetFieldEditText(DS->FieldByName("NOTE")), "abcdef");
  DS->Edit();
  // The line break has to survive the write, since a memo column is a multi-line one.
  memo->SetFieldValue(DS->FieldByName("NOTE"), "line 1\r\nline 2");
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "line 1\r\nline 2");
  DS->Cancel();
}

TEST_F(GridColumnKindsTest, AssignCopiesTheKindsSettingsOnlyFromItsOwnKind) {
  auto* button = Column<TdxDBGridButtonColumn>("NAME");
  auto* source = Column<TdxDBGridButtonColumn>("ID");
  source->SetButtonOnly(true);
  source->SetEditButtonStyle(ebsGlyph);
  source->SetClickKey(13);
  // A glyph starts out empty. Giving it a size makes it recognisable, so the width of 8 on the
  // target shows that the bitmap was copied.
  source->Glyph()->SetWidth(8);
  source->Glyph()->SetHeight(8);
  source->SetHideEditCursor(true);
  source->SetShowButtonStyle(sbAlways);
  source->SetCaption("Source");
  // The two columns are of one kind, so both layers are copied: the settings of the button kind
  // and the general ones such as the caption.
  button->Assign(source);
  EXPECT_TRUE(button->ButtonOnly());
  EXPECT_EQ(button->EditButtonStyle(), ebsGlyph);
  EXPECT_EQ(button->ClickKey(), 13);
  EXPECT_EQ(button->Glyph()->Width(), 8);
  EXPECT_TRUE(button->HideEditCursor());
  EXPECT_EQ(button->ShowButtonStyle(), sbAlways);
  EXPECT_EQ(button->Caption(), "Source");

  // From a column of another kind: its base settings, the kind's stay.
  auto* plain = Column<TdxDBGridColumn>("AMOUNT");
  plain->SetCaption("Plain");
  // The source is a plain column, so there are no button settings to copy. The general ones, field
  // name included, are taken over, while the style and the glyph keep what the earlier Assign gave
  // them.
  button->Assign(plain);
  EXPECT_EQ(button->Caption(), "Plain");
  EXPECT_EQ(button->FieldName(), "AMOUNT");
  EXPECT_EQ(button->EditButtonStyle(), ebsGlyph);
  EXPECT_EQ(button->Glyph()->Width(), 8);

  button->RestoreDefaults();
  EXPECT_FALSE(button->ButtonOnly());
  EXPECT_EQ(button->EditButtonStyle(), ebsEllipsis);
  // The same default as the hyperlink column's StartKey and the click key of a button editor
  // without a container.
  EXPECT_EQ(button->ClickKey(), 16397);
  EXPECT_TRUE(button->Glyph()->Empty());
  EXPECT_FALSE(button->HideEditCursor());
  EXPECT_EQ(button->ShowButtonStyle(), sbDefault);

  auto* spin = Column<TdxDBGridSpinColumn>("ID");
  auto* spinSource = Column<TdxDBGridSpinColumn>("ID");
  spinSource->SetEditorEnabled(false);
  spinSource->SetIncrement(0.5);
  // Sets one bound of the two. After Assign the target has to show 2 in Assigned, the bit of the
  // maximum alone, so that its minimum goes on following the field.
  spinSource->SetMaxValue(7);
  spinSource->SetUseCtrlIncrement(true);
  spin->Assign(spinSource);
  EXPECT_FALSE(spin->EditorEnabled());
  EXPECT_EQ(spin->Increment(), 0.5);
  EXPECT_EQ(spin->MaxValue(), 7);
  EXPECT_EQ(spin->Bounds().Assigned, 2u);
  EXPECT_TRUE(spin->UseCtrlIncrement());
  // Clears both bits in Assigned as well as the values, which hands the bounds back to the field.
  spin->RestoreDefaults();
  EXPECT_TRUE(spin->EditorEnabled());
  EXPECT_EQ(spin->Increment(), 1.0);
  EXPECT_EQ(spin->Bounds().Assigned, 0u);
  EXPECT_FALSE(spin->UseCtrlIncrement());

  auto* link = Column<TdxDBGridHyperLinkColumn>("NAME");
  // The defaults are read before the Assign below changes them. White and blue are the same values
  // that RestoreDefaults has to bring back.
  EXPECT_EQ(link->EditBackgroundColor(), clWhite);
  EXPECT_EQ(link->EditFontColor(), clBlue);
  EXPECT_EQ(link->StartKey(), 16397);
  auto* linkSource = Column<TdxDBGridHyperLinkColumn>("NAME");
  linkSource->SetEditFontColor(clRed);
  linkSource->SetSingleClick(true);
  link->Assign(linkSource);
  EXPECT_EQ(link->EditFontColor(), clRed);
  EXPECT_TRUE(link->SingleClick());
  link->RestoreDefaults();
  EXPECT_EQ(link->EditFontColor(), clBlue);
  EXPECT_FALSE(link->SingleClick());

  auto* memo = Column<TdxDBGridMemoColumn>("NOTE");
  auto* memoSource = Column<TdxDBGridMemoColumn>("NOTE");
  // Each value here differs from the memo column's default (255, wrapping on, no scroll bars). A
  // setting that Assign skipped would therefore be seen.
  memoSource->SetMaxDisplayLength(10);
  memoSource->SetWordWrap(false);
  memoSource->SetScrollBars(ssBoth);
  memo->Assign(memoSource);
  EXPECT_EQ(memo->MaxDisplayLength(), 10);
  EXPECT_FALSE(memo->WordWrap());
  EXPECT_EQ(memo->ScrollBars(), ssBoth);
  memo->RestoreDefaults();
  EXPECT_EQ(memo->MaxDisplayLength(), 255);
  EXPECT_TRUE(memo->WordWrap());
  EXPECT_EQ(memo->ScrollBars(), ssNone);

  auto* money = Column<TdxDBGridCurrencyColumn>("PRICE");
  auto* moneySource = Column<TdxDBGridCurrencyColumn>("PRICE");
  moneySource->SetDecimalPlaces(4);
  // A negative minimum is a real bound and not a sign for "none"; whether a bound exists is told
  // by the Assigned bits.
  moneySource->SetMinValue(-1);
  money->Assign(moneySource);
  EXPECT_EQ(money->DecimalPlaces(), 4);
  EXPECT_EQ(money->MinValue(), -1);
  money->RestoreDefaults();
  EXPECT_EQ(money->DecimalPlaces(), 2);
  EXPECT_EQ(money->Bounds().Assigned, 0u);

  auto* time = Column<TdxDBGridTimeColumn>("WHEN");
  auto* timeSource = Column<TdxDBGridTimeColumn>("WHEN");
  timeSource->SetUseCtrlIncrement(true);
  time->Assign(timeSource);
  EXPECT_TRUE(time->UseCtrlIncrement());
  time->RestoreDefaults();
  EXPECT_FALSE(time->UseCtrlIncrement());
}

TEST_F(GridColumnKindsTest, AFormDescriptionWithEveryKindLoadsAndWritesBackEqual) {
  // A root of its own, apart from the fixture's form. Its grid has no data source, so field names
  // such as CITY, PICTURE or DATA need not exist: a column keeps the name it is given.
  std::unique_ptr<TKindsForm> root(new TKindsForm(nullptr));
  root->SetName("KindsForm1");
  auto* grid = new TdxDBGrid(root.get());
  grid->SetName("Grid1");
  // Makes a column of the given class and returns it as the common base. Each caller casts it
  // back, so the class passed in and the class in the cast have to be the same.
  auto column = [&](TClass kind, const String& fieldName) {
    auto* c = static_cast<TdxDBTreeListColumn*>(grid->CreateColumnEx(kind, root.get()));
    c->SetFieldName(fieldName);
    return c;
  };
  auto* button = static_cast<TdxDBGridButtonColumn*>(column(TdxDBGridButtonColumn::StaticClass(), "NAME"));
  button->SetEditButtonStyle(ebsDown);
  button->SetShowButtonStyle(sbAlways);
  button->SetButtonOnly(true);
  button->SetClickKey(13);
  auto* spin = static_cast<TdxDBGridSpinColumn*>(column(TdxDBGridSpinColumn::StaticClass(), "ID"));
  // From here on the values are chosen to differ from the defaults, because a setting at its
  // default is not written and could not be found in the text.
  spin->SetIncrement(0.25);
  spin->SetMaxValue(99);
  spin->SetEditorEnabled(false);
  auto* link = static_cast<TdxDBGridHyperLinkColumn*>(column(TdxDBGridHyperLinkColumn::StaticClass(), "NAME"));
  link->SetEditFontColor(clRed);
  link->SetStartKey(13);
  auto* time = static_cast<TdxDBGridTimeColumn*>(column(TdxDBGridTimeColumn::StaticClass(), "WHEN"));
  time->SetUseCtrlIncrement(true);
  auto* money = static_cast<TdxDBGridCurrencyColumn*>(column(TdxDBGridCurrencyColumn::StaticClass(), "PRICE"));
  money->SetDecimalPlaces(3);
  money->SetMinValue(-5);
  auto* memo = static_cast<TdxDBGridMemoColumn*>(column(TdxDBGridMemoColumn::StaticClass(), "NOTE"));
  memo->SetMaxDisplayLength(40);
  memo->SetScrollBars(ssVertical);
  memo->SetWordWrap(false);
  memo->SetSummaryFooterType(cstCount);
  auto* mask = static_cast<TdxDBGridMaskColumn*>(column(TdxDBGridMaskColumn::StaticClass(), "NAME"));
  mask->SetEditMask("LL");
  auto* pick = static_cast<TdxDBGridPickColumn*>(column(TdxDBGridPickColumn::StaticClass(), "NAME"));
  pick->Items()->Add("first");
  pick->Items()->Add("second");
  // The pick column's default is true and the lookup column's is false, so each is set to the
  // opposite. This way both forms of the setting turn up in the text.
  pick->SetImmediateDropDown(false);
  pick->SetDropDownRows(3);
  pick->SetDropDownListStyle(true);
  pick->SetPopupBorder(pbFrame3D);
  auto* calc = static_cast<TdxDBGridCalcColumn*>(column(TdxDBGridCalcColumn::StaticClass(), "AMOUNT"));
  calc->SetBeepOnError(false);
  calc->SetButtonStyle(bsFlat);
  calc->SetPrecision(8);
  calc->SetShowButtonFrame(true);
  calc->SetQuickClose(true);
  calc->SetShowButtonStyle(sbNone);
  auto* lookup = static_cast<TdxDBGridLookupColumn*>(column(TdxDBGridLookupColumn::StaticClass(), "CITY"));
  lookup->SetClearKey(46);
  lookup->SetListFieldName("NAME");
  lookup->SetListFieldIndex(1);
  lookup->SetListWidth(150);
  lookup->SetImmediateDropDown(true);
  lookup->SetPopupBorder(pbSingle);
  auto* graphic = static_cast<TdxDBGridGraphicColumn*>(column(TdxDBGridGraphicColumn::StaticClass(), "PICTURE"));
  graphic->SetCustomGraphic(true);
  graphic->SetQuickDraw(true);
  graphic->SetShadowSelection(false);
  graphic->SetStretch(false);
  graphic->SetPopupToolbarPosStored(false);
  // The toolbar is an object inside the column, so its settings are written under a dotted name
  // such as PopupToolBar.Alignment.
  graphic->PopupToolBar()->SetAlignment(ptaTop);
  graphic->PopupToolBar()->SetCustomButtonCaption("More");
  auto* image = static_cast<TdxDBGridImageColumn*>(column(TdxDBGridImageColumn::StaticClass(), "STATE"));
  // The three lists run in parallel: the value "1" has the description "open" and the image index
  // "4" at the same position.
  image->Values()->Add("1");
  image->Descriptions()->Add("open");
  image->ImageIndexes()->Add("4");
  image->SetShowDescription(true);
  image->SetDefaultImages(false);
  image->SetMultiLineText(true);
  image->SetListWidth(80);
  auto* blob = static_cast<TdxDBGridBlobColumn*>(column(TdxDBGridBlobColumn::StaticClass(), "DATA"));
  blob->SetBlobKind(bkPict);
  blob->SetBlobPaintStyle(bpsText);
  blob->SetMemoScrollBars(ssNone);
  blob->SetPopupWidth(300);
  blob->SetMaxDisplayLength(20);
  blob->SetShowPicturePopup(true);
  auto* check = static_cast<TdxDBGridCheckColumn*>(column(TdxDBGridCheckColumn::StaticClass(), "DONE"));
  check->SetBorder3D(true);
  check->SetShowNullFieldStyle(nsInactive);
  check->SetValueChecked("Y");
  check->SetValueUnchecked("N");
  check->SetDisplayChecked("Yes");
  check->SetDisplayNull("-");
  auto* date = static_cast<TdxDBGridDateColumn*>(column(TdxDBGridDateColumn::StaticClass(), "WHEN"));
  date->SetDateButtons(TDateButtons{btnToday});
  date->SetDateOnError(deNull);
  date->SetDateValidation(true);
  date->SetSaveTime(false);
  date->SetUseEditMask(true);

  String text = ComponentToString(root.get());
  // The search covers the whole form and not one column, so settings that several kinds share are
  // given different values: MaxDisplayLength is 40 for the memo and 20 for the blob. The pieces
  // ending in a bracket, such as "'second')", also check that the item closes its list.
  for (const char* setting :
       {"EditButtonStyle = ebsDown", "ShowButtonStyle = sbAlways", "ButtonOnly = True", "ClickKey = 13",
        "Increment = 0.25", "MaxValue = 99", "EditorEnabled = False", "EditFontColor = clRed", "StartKey = 13",
        "UseCtrlIncrement = True", "DecimalPlaces = 3", "MinValue = -5", "MaxDisplayLength = 40",
        "ScrollBars = ssVertical", "WordWrap = False", "SummaryFooterType = cstCount", "EditMask = 'LL'",
        "'second')", "ImmediateDropDown = False", "DropDownRows = 3", "DropDownListStyle = True",
        "PopupBorder = pbFrame3D", "BeepOnError = False", "ButtonStyle = bsFlat", "Precision = 8",
        "ShowButtonFrame = True", "QuickClose = True", "ShowButtonStyle = sbNone", "ClearKey = 46",
        "ListFieldName = 'NAME'", "ListFieldIndex = 1", "ListWidth = 150", "ImmediateDropDown = True",
        "PopupBorder = pbSingle", "CustomGraphic = True", "QuickDraw = True", "ShadowSelection = False",
        "Stretch = False", "PopupToolbarPosStored = False", "PopupToolBar.Alignment = ptaTop",
        "PopupToolBar.CustomButtonCaption = 'More'", "'open')", "ShowDescription = True",
        "DefaultImages = False", "MultiLineText = True", "ListWidth = 80", "BlobKind = bkPict",
        "BlobPaintStyle = bpsText", "MemoScrollBars = ssNone", "PopupWidth = 300", "MaxDisplayLength = 20",
        "ShowPicturePopup = True", "Border3D = True", "ShowNullFieldStyle = nsInactive", "ValueChecked = 'Y'",
        "ValueUnchecked = 'N'", "DisplayChecked = 'Yes'", "DisplayNull = '-'", "DateButtons = [btnToday]",
        "DateOnError = deNull", "DateValidation = True", "SaveTime = False", "UseEditMask = True"})
    EXPECT_NE(text.find(setting), String::npos) << setting;

  // A second, empty root reads the text. Loading creates the grid and columns from their class
  // names, which needs the kinds to be registered.
  std::unique_ptr<TKindsForm> again(new TKindsForm(nullptr));
  StringToComponent(text, again.get());
  // Comparing the full text catches what the list above does not name: a setting lost or changed
  // in loading, an altered column order, or a default that is suddenly written.
  EXPECT_EQ(ComponentToString(again.get()), text);
}

TEST_F(GridColumnKindsTest, ButtonCellsPaintTheirButtonByStyle) {
  auto* button = Column<TdxDBGridButtonColumn>("NAME");
  button->SetWidth(120);
  Form->Show();
  Grid->SetFocusedColumn(0);
  // Draws one cell into a device context that logs its calls, and returns the column's done flag
  // with the log as one string. The cell is 120 wide and 18 high, with its right edge at 130.
  auto recorded = [&](TdxTreeListNode* node) {
    HDC rec = CreateRecordingDC();
    std::unique_ptr<TCanvas> canvas(new TCanvas());
    canvas->SetHandle(rec);
    TRect cell{10, 20, 130, 38};
    String text = "SMITH";
    TColor color = clWindow;
    TAlignment alignment = taLeftJustify;
    bool done = false;
    button->DoCustomDrawCell(canvas.get(), cell, node, false, false, false, text, color, canvas->Font(), alignment,
                             done);
    // The canvas outlives the device context, so it has to let go of the handle before DeleteDC.
    // Otherwise it would still refer to a deleted context.
    canvas->SetHandle(nullptr);
    String calls;
    for (const String& line : GetDCRecording(rec)) calls += line + "\n";
    DeleteDC(rec);
    return std::make_pair(done, calls);
  };
  TdxTreeListNode* focused = Grid->FocusedNode();
  TdxTreeListNode* other = Grid->Items(1);
  ASSERT_NE(focused, other);
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  // The start of the expected call, left open after the rectangle so that the brush does not
  // matter. The button is as wide as a vertical scroll bar and sits at the right edge: for a width
  // of 16 this is "FillRect(114,20,130,38".
  const String buttonFill = "FillRect(" + IntToStr(130 - w) + ",20,130,38";

  struct Case {
    bool showAlways;
    TdxShowButtonStyle style;
    TdxEditButtonStyle buttonStyle;
    bool focusedPaints, otherPaints;
  };
  // The grid option comes first: without it even sbAlways draws nothing. With it, sbNone draws
  // nothing, sbDefault draws in the focused row and sbAlways in both rows. The ebsSimple style
  // draws no button in either.
  const Case cases[] = {
      {false, sbAlways, ebsEllipsis, false, false}, {true, sbNone, ebsEllipsis, false, false},
      {true, sbDefault, ebsEllipsis, true, false},  {true, sbAlways, ebsEllipsis, true, true},
      {true, sbAlways, ebsSimple, false, false},    {true, sbAlways, ebsDown, true, true},
  };
  for (const Case& c : cases) {
    // The option set is read, changed and written back, so the other options of the grid stay as
    // they are.
    TdxDBGridOptionsEx ex = Grid->OptionsEx();
    if (c.showAlways) ex.Include(egoShowButtonAlways);
    else ex.Exclude(egoShowButtonAlways);
    Grid->SetOptionsEx(ex);
    button->SetShowButtonStyle(c.style);
    button->SetEditButtonStyle(c.buttonStyle);
    auto [focusedDone, focusedCalls] = recorded(focused);
    auto [otherDone, otherCalls] = recorded(other);
    EXPECT_EQ(focusedDone, c.focusedPaints) << c.style << " " << c.buttonStyle;
    EXPECT_EQ(focusedCalls.find(buttonFill) != String::npos, c.focusedPaints) << focusedCalls;
    EXPECT_EQ(otherCalls.find(buttonFill) != String::npos, c.otherPaints) << otherCalls;
    if (c.buttonStyle == ebsDown && c.focusedPaints) {
      // The drop-down style draws a frame control over the same rectangle as the fill, in place of
      // the dots.
      EXPECT_NE(focusedCalls.find("DrawFrameControl(" + IntToStr(130 - w) + ",20,130,38,3,5)"), String::npos);
    }
  }

  // The ellipsis: three black squares of side width div 8 (1..2), centred.
  button->SetEditButtonStyle(ebsEllipsis);
  auto [done, calls] = recorded(focused);
  ASSERT_TRUE(done);
  // For a button 16 wide: side is 16 / 8 = 2, x is 130 - 16 + (16 - 2) / 2 = 121 and y is 20 + (18
  // - 2) / 2 = 28. The dots then start at 117, 121 and 125, each two pixels wide with two between
  // them.
  Integer side = std::clamp<Integer>(w / 8, 1, 2);
  Integer x = 130 - w + (w - side) / 2, y = 20 + (18 - side) / 2;
  for (Integer dx : {-2 * side, 0, 2 * side}) {
    String dot = "FillRect(" + IntToStr(x + dx) + "," + IntToStr(y) + "," + IntToStr(x + dx + side) + "," +
                 IntToStr(y + side) + ",Brush:#000000)";
    EXPECT_NE(calls.find(dot), String::npos) << dot << "\n" << calls;
  }
  // A cell narrower than the button shows no button.
  button->SetWidth(w - 1);
  HDC rec = CreateRecordingDC();
  TCanvas canvas;
  canvas.SetHandle(rec);
  String text = "x";
  TColor color = clWindow;
  TAlignment alignment = taLeftJustify;
  bool narrowDone = false;
  // The style is still sbAlways and the node is the focused one, so the width alone decides. One
  // pixel less than the button needs is enough for the column to leave the cell undrawn.
  button->DoCustomDrawCell(&canvas, TRect{0, 0, w - 1, 18}, focused, false, false, false, text, color, canvas.Font(),
                           alignment, narrowDone);
  canvas.SetHandle(nullptr);
  DeleteDC(rec);
  EXPECT_FALSE(narrowDone);
}

TEST_F(GridColumnKindsTest, AButtonEditorAnswersFromItsColumnAndReportsItsClick) {
  // Stands at index 0 so that the button column at index 1 has a neighbour to its left, which the
  // focus moves to further down.
  Column<TdxDBGridMaskColumn>("ID");
  auto* button = Column<TdxDBGridButtonColumn>("NAME");
  button->SetClickKey(13);
  button->SetEditButtonStyle(ebsDown);
  TKindEvents events;
  button->OnEditButtonClick = TNotifyEvent(&events, &TKindEvents::Click);
  Form->Show();
  Grid->SetFocus();
  Grid->SetFocusedColumn(1);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListButtonEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Column(), button);
  EXPECT_EQ(editor->GetClickKey(), 13);
  EXPECT_EQ(editor->GetEditButtonStyle(), ebsDown);
  EXPECT_FALSE(editor->GetReadOnly());
  editor->ButtonClick();
  EXPECT_EQ(events.Clicks, 1);
  // The column is the sender, not the editor, so a handler on a form can tell which column was
  // clicked.
  EXPECT_EQ(events.Sender, button);
  // A read-only column makes its editor read-only (the change closes the editor).
  button->SetReadOnly(true);
  // The editor is brought back through the state and ShowEditor. The grid has to return the same
  // editor object, because the pointer taken above goes on being used; the next line stops the
  // test if it does not.
  Grid->SetState(tlsEditing);
  Grid->ShowEditor(true);
  ASSERT_EQ(Grid->InplaceEditor(), editor);
  EXPECT_TRUE(editor->GetReadOnly());
  button->SetReadOnly(false);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);

  // The neighbour request closes the editor and moves the focus one column.
  editor->ButtonOnlyKey(true);
  // With true the request goes to the column before, from 1 to 0. The check editor's
  // CheckArrowKey(false) goes the other way.
  EXPECT_NE(Grid->State(), tlsEditing);
  EXPECT_EQ(Grid->FocusedColumn(), 0);

  // An editor without a container answers by itself; over a column of another
  // kind it refuses.
  TdxInplaceDBTreeListButtonEdit loose(nullptr);
  EXPECT_EQ(loose.Column(), nullptr);
  EXPECT_EQ(loose.GetEditButtonStyle(), ebsEllipsis);
  EXPECT_EQ(loose.GetClickKey(), 16397);
  // Owned by the grid, so it is not deleted here. Its container is the grid, whose focused column
  // is the mask column at index 0. Asking for the click key then needs a cast to a button column,
  // and the cast raises an error instead of reading a wrong object.
  TdxInplaceDBTreeListButtonEdit* wrong = new TdxInplaceDBTreeListButtonEdit(Grid);
  wrong->SetContainer(Grid);
  Grid->SetFocusedColumn(0);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  EXPECT_THROW(wrong->GetClickKey(), EInvalidCast);
}

TEST_F(GridColumnKindsTest, APressInTheButtonOpensTheEditorAtOnceWithAlways) {
  Column<TdxDBGridMaskColumn>("ID");
  auto* button = Column<TdxDBGridButtonColumn>("NAME");
  TdxDBGridOptionsEx ex = Grid->OptionsEx();
  ex.Include(egoShowButtonAlways);
  Grid->SetOptionsEx(ex);
  Form->Show();
  Grid->SetFocusedColumn(1);
  // The rectangle is taken after the form is shown and the column focused, so it matches what a
  // mouse press would meet.
  TRect cell = Grid->GetCellRect(Grid->FocusedNode(), 1);
  // Three pixels in from the right edge lies inside the button, and three in from the left edge
  // lies in the text. Both points are at half the cell's height.
  TPoint inButton{cell.Right - 3, (cell.Top + cell.Bottom) / 2};
  TPoint inText{cell.Left + 3, inButton.Y};
  struct Case {
    TdxShowButtonStyle style;
    bool readOnly;
    TPoint at;
    bool deflt, opens;
  };
  // The last argument of the call is the answer for sbDefault alone: the two sbDefault rows differ
  // in nothing else. sbAlways opens even when it is false, while a press in the text, sbNone or a
  // read-only column do not open even when it is true.
  const Case cases[] = {
      {sbAlways, false, inButton, false, true}, {sbDefault, false, inButton, false, false},
      {sbDefault, false, inButton, true, true}, {sbAlways, false, inText, true, false},
      {sbNone, false, inButton, true, false},   {sbAlways, true, inButton, true, false},
  };
  for (const Case& c : cases) {
    button->SetShowButtonStyle(c.style);
    button->SetReadOnly(c.readOnly);
    EXPECT_EQ(Grid->IsShowButtonAlways(c.at.X, c.at.Y, c.deflt), c.opens)
        << c.style << " read-only " << c.readOnly << " x " << c.at.X << " default " << c.deflt;
  }
  // A real press in the button of the focused row's cell shows the editor.
  button->SetReadOnly(false);
  button->SetShowButtonStyle(sbAlways);
  Grid->SetFocus();
  // The cell already has the focus, so this press opens the editor and is not just moving the
  // focus there.
  cctest::click(Grid, inButton.X, inButton.Y);
  EXPECT_EQ(Grid->State(), tlsEditing);
}

TEST_F(GridColumnKindsTest, GraphicAndMemoColumnsKeepTheirSettingsAndFeedTheirEditors) {
  // NOTE is a memo field, yet the column calls its value a graphic: the answer comes from the
  // column's kind and not from the type of the field.
  auto* graphic = Column<TdxDBGridGraphicColumn>("NOTE");
  EXPECT_TRUE(graphic->IsGraphicValue());
  EXPECT_TRUE(graphic->IsBlobValue());
  EXPECT_EQ(graphic->HeaderMaxLineCount(), 0);
  // An X of -10000 stands for a position that has not been stored.
  EXPECT_EQ(graphic->PopupToolBarPos().X, -10000);
  auto* source = Column<TdxDBGridGraphicColumn>("NOTE");
  source->SetStretch(false);
  source->SetQuickDraw(true);
  source->SetCustomGraphic(true);
  // The toolbar is a nested object, so Assign has to copy its contents. Sharing the pointer would
  // tie the two columns together.
  source->PopupToolBar()->SetShowCaptions(false);
  graphic->Assign(source);
  EXPECT_FALSE(graphic->Stretch());
  EXPECT_TRUE(graphic->QuickDraw());
  EXPECT_TRUE(graphic->CustomGraphic());
  EXPECT_FALSE(graphic->PopupToolBar()->ShowCaptions());
  graphic->RestoreDefaults();
  EXPECT_TRUE(graphic->Stretch());
  EXPECT_FALSE(graphic->QuickDraw());
  EXPECT_FALSE(graphic->CustomGraphic());
  EXPECT_TRUE(graphic->ShadowSelection());
  EXPECT_TRUE(graphic->PopupToolbarPosStored());
  graphic->SetPopupToolBarPos(TPoint{5, 6});
  graphic->SetPopupToolbarPosStored(false);
  EXPECT_EQ(graphic->PopupToolBarPos().X, -10000) << "no longer stored, the position is forgotten";

  auto* memo = Column<TdxDBGridMemoColumn>("NOTE");
  memo->SetScrollBars(ssVertical);
  memo->SetWordWrap(false);
  Form->Show();
  Grid->SetFocus();
  // The two graphic columns take the places 0 and 1, which makes the memo column number 2.
  Grid->SetFocusedColumn(2);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListMemoEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  // The editor gives its scroll bars as a number, and ssVertical is 2 there.
  EXPECT_EQ(editor->GetScrollBars(), 2);
  EXPECT_FALSE(editor->GetWordWrap());
  EXPECT_EQ(editor->GetEditingText(), "abcdef");
}

TEST_F(GridColumnKindsTest, ImageColumnsMapValuesToImagesAndDescriptions) {
  auto* image = Column<TdxDBGridImageColumn>("NAME");
  EXPECT_EQ(image->MinWidth(), 16);
  // Three values but one description and one image index, so the cases below also reach positions
  // at which the shorter lists have no entry.
  image->Values()->Add("SMITH");
  image->Values()->Add("JONES");
  image->Values()->Add("BROWN");
  image->Descriptions()->Add("Mr Smith");
  image->ImageIndexes()->Add("5");
  struct Case {
    bool defaultImages;
    const char* value;
    Integer image, description;
    const char* shown;
  };
  // With default images on, the image is the value's position: JONES gives 1. With them off,
  // ImageIndexes decides: SMITH gives 5, and BROWN, which has no entry there, falls back to its
  // position 2. An unknown value gives -1 twice, and without a description the value itself is
  // shown.
  const Case cases[] = {
      {true, "JONES", 1, -1, "JONES"}, {true, "SMITH", 0, 0, "Mr Smith"}, {true, "NOBODY", -1, -1, "NOBODY"},
      {false, "SMITH", 5, 0, "Mr Smith"}, {false, "BROWN", 2, -1, "BROWN"},
  };
  for (const Case& c : cases) {
    image->SetDefaultImages(c.defaultImages);
    // -9 is a result that none of the cases expects, so an index the call failed to write would be
    // noticed.
    Integer imageIndex = -9, descriptionIndex = -9;
    image->GetValueIndexes(c.value, imageIndex, descriptionIndex);
    EXPECT_EQ(imageIndex, c.image) << c.value;
    EXPECT_EQ(descriptionIndex, c.description) << c.value;
    EXPECT_EQ(image->GetDisplayText(c.value), c.shown);
  }
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), 0), "Mr Smith");

  // An image list freed under the column leaves it without one.
  auto* images = new TImageList(Form);
  image->SetImages(images);
  EXPECT_EQ(image->Images(), images);
  // The form owns the list, but it is deleted early on purpose. The column has to clear its
  // pointer when told of this, or its next drawing would use freed memory.
  delete images;
  EXPECT_EQ(image->Images(), nullptr);

  // RestoreDefaults keeps the lists and the two flags.
  image->SetListWidth(50);
  image->SetMultiLineText(true);
  image->SetShowDescription(true);
  image->RestoreDefaults();
  EXPECT_EQ(image->ListWidth(), 0);
  EXPECT_FALSE(image->MultiLineText());
  EXPECT_TRUE(image->ShowDescription());
  EXPECT_EQ(image->Values()->Count(), 3);
  image->SetDropDownRows(2);
  auto* copy = Column<TdxDBGridImageColumn>("NAME");
  copy->Assign(image);
  EXPECT_EQ(copy->Values()->Count(), 3);
  EXPECT_TRUE(copy->ShowDescription());
  EXPECT_EQ(copy->DropDownRows(), 2);
  Form->Show();
  Grid->SetFocus();
  // The copy took over the lists and settings, so the column at index 0 has three values whichever
  // of the two now stands there.
  Grid->SetFocusedColumn(0);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListImageEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetValues()->Count(), 3);
  EXPECT_EQ(editor->GetDropDownRows(), 2);
  EXPECT_TRUE(editor->GetShowDescription());
  // Goes through the column's own mapping: default images are off and BROWN has no image index, so
  // its position 2 is the answer.
  EXPECT_EQ(editor->GetImageIndexByValue("BROWN"), 2);
  // Without a container the editor still returns a list, an empty one and not null, so a caller
  // can read its count without a check.
  TdxInplaceDBTreeListImageEdit loose(nullptr);
  EXPECT_EQ(loose.GetValues()->Count(), 0);
  EXPECT_EQ(loose.GetImageIndexByValue("x"), -1);
}

TEST_F(GridColumnKindsTest, BlobColumnsChooseTheirPopupAndLimitTheMemo) {
  auto* blob = Column<TdxDBGridBlobColumn>("NOTE");
  EXPECT_TRUE(blob->IsBlobValue());
  blob->SetBlobPaintStyle(bpsText);
  blob->SetMaxDisplayLength(3);
  EXPECT_EQ(blob->GetFieldText(), "abc");
  blob->SetMaxDisplayLength(-1);
  EXPECT_EQ(blob->GetFieldText(), "abcdef");
  EXPECT_EQ(blob->GetFieldEditText(DS->FieldByName("NOTE")), "abcdef");
  auto* source = Column<TdxDBGridBlobColumn>("NOTE");
  source->SetPopupHeight(99);
  source->SetAlwaysSaveText(true);
  blob->Assign(source);
  EXPECT_EQ(blob->PopupHeight(), 99);
  EXPECT_TRUE(blob->AlwaysSaveText());
  // The source was left at its default style, and Assign copies that too: the bpsText set earlier
  // is replaced by bpsIcon. A default in the source does not mean "leave the target as it is".
  EXPECT_EQ(blob->BlobPaintStyle(), bpsIcon);
  blob->RestoreDefaults();
  EXPECT_EQ(blob->PopupHeight(), 140);
  EXPECT_FALSE(blob->AlwaysSaveText());
  EXPECT_EQ(blob->MemoScrollBars(), ssBoth);

  Form->Show();
  Grid->SetFocus();
  // (Assign moved it to its source's place.)
  Grid->SetFocusedColumn(blob->GetIndex());
  // A changed kind closes the editor; it opens again with the new one.
  auto open = [&] {
    Grid->ShowFocusedEditor();
    EXPECT_EQ(Grid->State(), tlsEditing);
    return dynamic_cast<TdxInplaceDBTreeListBlobEdit*>(Grid->InplaceEditor());
  };
  // Each kind with the popup it leads to. bkAuto goes by the field, here a memo, and so gives 0
  // like bkMemo; a picture gives 1, and bkBlob and bkOle give -1.
  const std::pair<TdxBlobKind, Integer> kinds[] = {{bkAuto, 0}, {bkMemo, 0}, {bkPict, 1}, {bkBlob, -1}, {bkOle, -1}};
  for (auto [kind, popup] : kinds) {
    blob->SetBlobKind(kind);
    auto* editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetPopupKind(), popup) << kind;
  }
  blob->SetBlobKind(bkPict);
  auto* editor = open();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetBlobGlyphKind(), 5);
  // The smaller positive limit wins; 0 is none.
  const std::tuple<Integer, Integer, Integer> limits[] = {{0, 50, 50}, {20, 50, 20}, {20, 0, 20}, {0, 0, 0}};
  for (auto [field, column, limit] : limits) {
    // One limit sits on the editor and the other on the column, and GetMemoMaxLength joins them
    // each time it is asked. No reopening is needed between the cases.
    editor->SetMaxLength(field);
    blob->SetMemoMaxLength(column);
    EXPECT_EQ(editor->GetMemoMaxLength(), limit) << field << " " << column;
  }
  // The size goes back into the column, which keeps it after the editor has closed.
  editor->StorePopupSize(250, 120);
  EXPECT_EQ(blob->PopupWidth(), 250);
  EXPECT_EQ(blob->PopupHeight(), 120);
}

TEST_F(GridColumnKindsTest, DropDownKindsCopyAndRestoreTheirSettings) {
  auto* pick = Column<TdxDBGridPickColumn>("NAME");
  EXPECT_TRUE(pick->ImmediateDropDown());
  EXPECT_EQ(pick->DropDownRows(), 7);
  auto* source = Column<TdxDBGridPickColumn>("NAME");
  // One item is enough to tell a copied list from an empty one, and further down a kept list from
  // a cleared one.
  source->Items()->Add("a");
  source->SetDropDownListStyle(true);
  source->SetImmediateDropDown(false);
  source->SetShowButtonStyle(sbAlways);
  pick->Assign(source);
  EXPECT_EQ(pick->Items()->Count(), 1);
  EXPECT_TRUE(pick->DropDownListStyle());
  EXPECT_FALSE(pick->ImmediateDropDown());
  EXPECT_EQ(pick->ShowButtonStyle(), sbAlways);
  // A calc column gives a pick column only the drop-down settings they share.
  auto* calc = Column<TdxDBGridCalcColumn>("AMOUNT");
  calc->SetDropDownRows(4);
  calc->SetPrecision(5);
  // Both kinds share the drop-down settings, so the row count of 4 comes over. The items and the
  // list style belong to the pick column alone and stay; the calc column's precision has nowhere
  // to go.
  pick->Assign(calc);
  EXPECT_EQ(pick->DropDownRows(), 4);
  EXPECT_EQ(pick->Items()->Count(), 1);
  EXPECT_TRUE(pick->DropDownListStyle());
  pick->RestoreDefaults();
  // Here the items are cleared along with the settings, unlike the image column, which keeps its
  // values through RestoreDefaults.
  EXPECT_EQ(pick->Items()->Count(), 0);
  EXPECT_FALSE(pick->DropDownListStyle());
  EXPECT_TRUE(pick->ImmediateDropDown());
  EXPECT_EQ(pick->DropDownRows(), 7);
  EXPECT_EQ(pick->ShowButtonStyle(), sbDefault);

  auto* calcCopy = Column<TdxDBGridCalcColumn>("AMOUNT");
  calc->SetQuickClose(true);
  calc->SetButtonStyle(bsExtraFlat);
  calcCopy->Assign(calc);
  EXPECT_EQ(calcCopy->Precision(), 5);
  EXPECT_TRUE(calcCopy->QuickClose());
  EXPECT_EQ(calcCopy->ButtonStyle(), bsExtraFlat);
  calcCopy->RestoreDefaults();
  EXPECT_EQ(calcCopy->Precision(), 13);
  EXPECT_TRUE(calcCopy->BeepOnError());
  EXPECT_FALSE(calcCopy->QuickClose());

  auto* lookup = Column<TdxDBGridLookupColumn>("NAME");
  auto* lookupSource = Column<TdxDBGridLookupColumn>("NAME");
  lookupSource->SetListFieldName("CITY");
  lookupSource->SetListWidth(99);
  lookupSource->SetClearKey(46);
  lookup->Assign(lookupSource);
  EXPECT_EQ(lookup->ListFieldName(), "CITY");
  EXPECT_EQ(lookup->ListWidth(), 99);
  EXPECT_EQ(lookup->ClearKey(), 46);
  // A lookup column does not drop down at once by default, while a pick column does.
  EXPECT_FALSE(lookup->ImmediateDropDown());
  lookup->RestoreDefaults();
  EXPECT_EQ(lookup->ListFieldName(), "");
  EXPECT_EQ(lookup->ListWidth(), 0);
  EXPECT_EQ(lookup->ClearKey(), 0);
}

TEST_F(GridColumnKindsTest, DropDownEditorsAnswerFromTheirColumn) {
  auto* pick = Column<TdxDBGridPickColumn>("NAME");
  pick->Items()->Add("a");
  pick->Items()->Add("b");
  pick->SetDropDownListStyle(true);
  pick->SetDropDownRows(3);
  pick->SetImmediateDropDown(false);
  TKindEvents events;
  Form->Show();
  Grid->SetFocus();
  Grid->SetFocusedColumn(0);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListPickEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  // The list's text ends each item with a line break, the last one included.
  EXPECT_EQ(editor->GetItems()->Text(), "a\r\nb\r\n");
  EXPECT_TRUE(editor->GetDropDownListStyle());
  EXPECT_EQ(editor->GetDropDownRows(), 3);
  EXPECT_FALSE(editor->GetImmediateDropDown());
  EXPECT_EQ(editor->GetFieldText(), "SMITH");
  // A pick writes the field's text with the record in edit.
  editor->SetEditValue("b");
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "b");
  DS->Cancel();

  // The fallbacks of an editor without a container match a new pick column: seven rows, immediate
  // drop-down, no items.
  TdxInplaceDBTreeListPickEdit loose(nullptr);
  EXPECT_EQ(loose.GetItems()->Count(), 0);
  EXPECT_FALSE(loose.GetDropDownListStyle());
  EXPECT_EQ(loose.GetDropDownRows(), 7);
  EXPECT_TRUE(loose.GetImmediateDropDown());
}

TEST_F(GridColumnKindsTest, NumberAndLinkEditorsAnswerFromTheirColumn) {
  auto* calc = Column<TdxDBGridCalcColumn>("AMOUNT");
  calc->SetPrecision(6);
  calc->SetQuickClose(true);
  calc->SetPopupBorder(pbSingle);
  auto* money = Column<TdxDBGridCurrencyColumn>("PRICE");
  money->SetDecimalPlaces(3);
  money->SetMaxValue(100);
  auto* link = Column<TdxDBGridHyperLinkColumn>("NAME");
  link->SetEditFontColor(clRed);
  link->SetSingleClick(true);
  TKindEvents events;
  link->OnStartClick = TNotifyEvent(&events, &TKindEvents::Click);
  Form->Show();
  Grid->SetFocus();
  // The indexes 0, 1 and 2 follow the order in which the columns were made above. The grid has one
  // current editor, so the one before is hidden before the next call.
  auto open = [&](Integer column) {
    Grid->SetFocusedColumn(column);
    Grid->ShowFocusedEditor();
    EXPECT_EQ(Grid->State(), tlsEditing);
    return Grid->InplaceEditor();
  };
  auto* calcEdit = dynamic_cast<TdxInplaceDBTreeListCalcEdit*>(open(0));
  ASSERT_NE(calcEdit, nullptr);
  EXPECT_EQ(calcEdit->GetPrecision(), 6);
  EXPECT_TRUE(calcEdit->GetQuickClose());
  EXPECT_EQ(calcEdit->GetPopupBorder(), pbSingle);
  Grid->HideEditor();
  auto* moneyEdit = dynamic_cast<TdxInplaceDBTreeListCurrencyEdit*>(open(1));
  ASSERT_NE(moneyEdit, nullptr);
  EXPECT_EQ(moneyEdit->GetDecimalPlaces(), 3);
  EXPECT_EQ(moneyEdit->GetMaxValue(), 100);
  // Neither the column nor the PRICE field sets a minimum, and an absent bound reads as 0.
  EXPECT_EQ(moneyEdit->GetMinValue(), 0);
  Grid->HideEditor();
  auto* linkEdit = dynamic_cast<TdxInplaceDBTreeListHyperLinkEdit*>(open(2));
  ASSERT_NE(linkEdit, nullptr);
  EXPECT_EQ(linkEdit->GetEditFontColor(), clRed);
  EXPECT_EQ(linkEdit->GetEditBackgroundColor(), clWhite);
  EXPECT_TRUE(linkEdit->GetSingleClick());
  // Starting the link calls the column's OnStartClick, once and with the column as the sender.
  linkEdit->DoStart();
  EXPECT_EQ(events.Clicks, 1);
  EXPECT_EQ(events.Sender, link);
}

TEST_F(GridColumnKindsTest, ALookupEditorTakesTheColumnsListSettings) {
  TTestDataSet cities;
  cities.AddFieldDef("CODE", ftInteger);
  cities.AddFieldDef("CITYNAME", ftString, 20);
  cities.AddRow({1, "New York"});
  cities.AddRow({2, "Newark"});
  cities.Open();
  DS->Close();
  // In the VCL's model a dataset that already has field objects makes none of its own on opening.
  // As CITY is added by hand, the six stored fields have to be created here too, or the grid would
  // see CITY alone. Together they give the seven columns checked below.
  for (Integer i = 0; i < DS->FieldDefs()->Count(); i++) DS->FieldDefs()->Items(i)->CreateField(DS.get());
  auto* city = new TStringField(DS.get());
  city->SetFieldName("CITY");
  city->SetFieldKind(fkLookup);
  city->SetSize(20);
  city->SetLookupDataSet(&cities);
  // The ID of a row is looked up in CODE of the other dataset, and CITYNAME of the matching row
  // becomes the value: the first row has ID 1, which finds "New York".
  city->SetKeyFields("ID");
  city->SetLookupKeyFields("CODE");
  city->SetLookupResultField("CITYNAME");
  city->SetDataSet(DS.get());
  DS->Open();
  Grid->SetDefaultFields(true);
  ASSERT_EQ(Grid->ColumnCount(), 7);
  auto* lookup = dynamic_cast<TdxDBGridLookupColumn*>(Grid->Columns(6));
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(Grid->GetCellText(Grid->FocusedNode(), 6), "New York");
  lookup->SetListWidth(120);
  lookup->SetClearKey(46);
  lookup->SetListFieldName("CITYNAME");
  Form->Show();
  Grid->SetFocus();
  Grid->SetFocusedColumn(6);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListLookupEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetField(), city);
  EXPECT_EQ(editor->GetListWidth(), 120);
  EXPECT_EQ(editor->GetClearKey(), 46);
  EXPECT_EQ(editor->GetListFieldName(), "CITYNAME");
  EXPECT_FALSE(editor->GetImmediateDropDown());
  // The dataset of cities is a local variable and is gone before TearDown runs. The editor is
  // therefore closed and the automatic columns switched off while it still exists.
  Grid->HideEditor();
  Grid->SetDefaultFields(false);
}

TEST_F(GridColumnKindsTest, RendersEachKindOfColumn) {
  // A face a person can read.
  Form->Font()->SetName("MS Sans Serif");
  Form->Font()->SetHeight(-11);
  DS->Close();
  DS = std::make_unique<TTestDataSet>();
  DS->AddFieldDef("NAME", ftString, 20);
  DS->AddFieldDef("NOTE", ftMemo);
  DS->AddFieldDef("PRICE", ftCurrency);
  DS->AddRow({"SMITH", "first line of a long note", 12.5});
  DS->AddRow({"JONES", "second", 7.0});
  // The third row has an empty note and an amount of more than a thousand, which puts an empty
  // memo and a wide number into the picture.
  DS->AddRow({"BROWN", "", 1250.75});
  Source->SetDataSet(DS.get());
  DS->Open();
  TdxDBGridOptionsEx ex = Grid->OptionsEx();
  ex.Include(egoShowButtonAlways);
  Grid->SetOptionsEx(ex);
  auto* button = Column<TdxDBGridButtonColumn>("NAME");
  button->SetShowButtonStyle(sbAlways);
  button->SetWidth(110);
  auto* memo = Column<TdxDBGridMemoColumn>("NOTE");
  memo->SetMaxDisplayLength(12);
  memo->SetWidth(130);
  auto* pick = Column<TdxDBGridPickColumn>("NAME");
  pick->SetWidth(100);
  auto* money = Column<TdxDBGridCurrencyColumn>("PRICE");
  money->SetWidth(90);
  Form->Show();
  Grid->SetFocus();
  Grid->SetFocusedColumn(2);
  // The picture is for looking at; what passes or fails is decided by the pixel checks that
  // follow.
  cctest::savePng(Form, "dbgrid-column-kinds.png");
  // The pick column's combo arrow shows on the focused row only.
  Integer w = GetSystemMetrics(SM_CXVSCROLL);
  TRect focusedPick = Grid->GetCellRect(Grid->FocusedNode(), 2);
  TRect otherPick = Grid->GetCellRect(Grid->Items(1), 2);
  // Has to be paired with the ReleaseDC below. The checks in between are EXPECT and not ASSERT,
  // because an ASSERT leaves the test at once and would keep the context held.
  HDC dc = GetDC(Grid->Handle());
  // The point lies half a button width in from the right edge and three pixels from the top, where
  // the button's face shows above the arrow.
  EXPECT_EQ(GetPixel(dc, focusedPick.Right - w / 2, focusedPick.Top + 3), GetSysColor(COLOR_BTNFACE));
  EXPECT_NE(GetPixel(dc, otherPick.Right - w / 2, otherPick.Top + 3), GetSysColor(COLOR_BTNFACE));
  // The ellipsis buttons show on every row.
  for (Integer row = 0; row < 3; row++) {
    TRect cell = Grid->GetCellRect(Grid->Items(row), 0);
    // Near the button's upper left corner, above the dots, which are centred in its height.
    EXPECT_EQ(GetPixel(dc, cell.Right - w + 3, cell.Top + 3), GetSysColor(COLOR_BTNFACE)) << row;
  }
  ReleaseDC(Grid->Handle(), dc);
  // Twelve characters of the note, spaces included: "first" is 5, the space 6, "line" ends at 10,
  // the next space is 11 and "o" is 12.
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), 1), "first line o");
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  cctest::savePng(Form, "dbgrid-column-kinds-editor.png");
}

namespace {

// A grid over a Boolean, a date-time and a text field, the kinds registered.
class GridCheckDateTest : public GridColumnKindsTest {
protected:
  // Lets the base build everything, then swaps its dataset for one with other fields. The base has
  // already opened the old one, so it is closed first, and the new one is linked before it opens.
  void SetUp() override {
    GridColumnKindsTest::SetUp();
    DS->Close();
    DS = std::make_unique<TTestDataSet>();
    DS->AddFieldDef("DONE", ftBoolean);
    DS->AddFieldDef("WHEN", ftDateTime);
    DS->AddFieldDef("NAME", ftString, 20);
    DS->AddFieldDef("QTY", ftFloat);
    DS->AddFieldDef("NOTE", ftMemo);
    DS->AddRow({true, Variant(At(2024, 3, 5, 14, 0, 0)), "SMITH", 1.5, "paid on delivery"});
    DS->AddRow({false, Variant(At(2024, 3, 6, 8, 15, 0)), "JONES", 2.0, "call first"});
    // The null Boolean is neither checked nor unchecked, which gives the tests a cell in the
    // third, grayed state.
    DS->AddRow({Null(), Null(), "BROWN", 3.0, "no answer yet"});
    Source->SetDataSet(DS.get());
    DS->Open();
  }
};

struct TToggles : TObject {
  std::vector<std::pair<String, TdxCheckBoxState>> Seen;
  // Keeps the calls in order with the text and state each one brought, so a missing, doubled or
  // swapped call can be seen.
  void Toggled(TObject*, const String& text, TdxCheckBoxState state) { Seen.push_back({text, state}); }
};

}  // namespace

TEST_F(GridCheckDateTest, CheckValuesReadAndWriteBothWays) {
  auto* check = Column<TdxDBGridCheckColumn>("DONE");
  EXPECT_EQ(check->ValueChecked(), "True");
  EXPECT_EQ(check->ValueUnchecked(), "False");
  EXPECT_EQ(check->MinWidth(), 16);
  // Letter case does not matter when a text is read, so "TRUE" counts as checked. Whatever matches
  // neither value text, the empty text included, is grayed.
  const std::pair<const char*, TdxCheckBoxState> texts[] = {
      {"TRUE", cbsChecked}, {"True", cbsChecked}, {"False", cbsUnchecked}, {"", cbsGrayed}, {"x", cbsGrayed}};
  for (auto [text, state] : texts) EXPECT_EQ(check->GetStateByText(text), state) << text;
  EXPECT_EQ(check->GetTextByState(cbsChecked), "True");
  EXPECT_EQ(check->GetTextByState(cbsUnchecked), "False");
  EXPECT_EQ(check->GetTextByState(cbsGrayed), "");
  // The text is turned into a state and back into a text, so "TRUE" comes out as "True" and the
  // unknown "x" as the empty text of the grayed state. No node is needed for this.
  EXPECT_EQ(check->GetCellDisplayText(nullptr, "TRUE"), "True");
  EXPECT_EQ(check->GetCellDisplayText(nullptr, "x"), "");
  EXPECT_FALSE(Writes(check, "ValueChecked"));
  EXPECT_FALSE(Writes(check, "MinWidth"));

  // The grid column shows its own texts where it has them.
  check->SetDisplayChecked("Yes");
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), 0), "Yes");
  EXPECT_EQ(Grid->GetCellText(Grid->Items(1), 0), "False");
  EXPECT_EQ(Grid->GetCellText(Grid->Items(2), 0), "");
  check->SetDisplayNull("?");
  EXPECT_EQ(Grid->GetCellText(Grid->Items(2), 0), "?");
}

TEST_F(GridCheckDateTest, TheCheckEditorTogglesToTheValueTexts) {
  auto* check = Column<TdxDBGridCheckColumn>("DONE");
  Column<TdxDBGridMaskColumn>("NAME");
  TToggles toggles;
  check->OnToggleClick = TdxToggleEvent(&toggles, &TToggles::Toggled);
  Form->Show();
  Grid->SetFocus();
  Grid->SetFocusedColumn(0);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListCheckEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetCheckColor(), clBtnFace);
  EXPECT_EQ(editor->GetStateByValue("true"), 1);
  EXPECT_EQ(editor->GetShowNullFieldStyle(), nsUnchecked);
  // The editor's toggle is stricter than its reading. Only the exact checked text "True" turns to
  // "False"; "TRUE" differs in case and becomes "True", and so does the empty text.
  const std::pair<const char*, const char*> steps[] = {{"TRUE", "True"}, {"True", "False"}, {"", "True"}};
  for (auto [from, to] : steps) {
    editor->SetText(from);
    editor->Toggle();
    EXPECT_EQ(editor->GetText(), to) << from;
    EXPECT_TRUE(editor->GetModified());
  }
  ASSERT_EQ(toggles.Seen.size(), 3u);
  // The event brings the new text and state, those after the toggle.
  EXPECT_EQ(toggles.Seen[0], std::make_pair(String("True"), cbsChecked));
  EXPECT_EQ(toggles.Seen[1], std::make_pair(String("False"), cbsUnchecked));
  // The move-right request closes the editor and focuses the next column.
  editor->CheckArrowKey(false);
  EXPECT_NE(Grid->State(), tlsEditing);
  EXPECT_EQ(Grid->FocusedColumn(), 1);
}

TEST_F(GridCheckDateTest, CheckCellsPaintTheBoxOfTheirState) {
  auto* check = Column<TdxDBGridCheckColumn>("DONE");
  check->SetShowNullFieldStyle(nsGrayedChecked);
  Form->Show();
  auto recorded = [&](Integer row) {
    HDC rec = CreateRecordingDC();
    TCanvas canvas;
    canvas.SetHandle(rec);
    String text;
    TColor color = clWindow;
    TAlignment alignment = taLeftJustify;
    bool done = false;
    // The text handed in is empty and by itself would read as grayed, yet the first two rows have
    // to draw as checked and unchecked. The state therefore comes from the data of the node's row,
    // read between these two calls.
    Grid->BeginDataAccess(Grid->Items(row));
    check->DoCustomDrawCell(&canvas, TRect{0, 0, 40, 18}, Grid->Items(row), false, false, false, text, color,
                            canvas.Font(), alignment, done);
    Grid->EndDataAccess(Grid->Items(row));
    canvas.SetHandle(nullptr);
    String calls;
    for (const String& line : GetDCRecording(rec)) calls += line + "\n";
    DeleteDC(rec);
    EXPECT_TRUE(done);
    return calls;
  };
  const UINT flat = DFCS_BUTTONCHECK | DFCS_FLAT;
  // One entry per row: true is a checked box, false an empty one. The null row, with the style
  // nsGrayedChecked, adds the three-state flag to the check. Flat is set in all three because
  // Border3D is off at first.
  const UINT flags[] = {flat | DFCS_CHECKED, flat, flat | DFCS_BUTTON3STATE | DFCS_CHECKED};
  for (Integer row = 0; row < 3; row++) {
    String calls = recorded(row);
    EXPECT_NE(calls.find("DrawFrameControl("), String::npos);
    EXPECT_NE(calls.find("," + IntToStr(DFC_BUTTON) + "," + IntToStr(flags[row]) + ")"), String::npos)
        << row << "\n" << calls;
  }
  check->SetBorder3D(true);
  String calls = recorded(0);
  // The 3-D box fills the square as high as the cell, centred.
  EXPECT_NE(calls.find("DrawFrameControl(12,1,28,17," + IntToStr(DFC_BUTTON) + "," +
                       IntToStr(DFCS_BUTTONCHECK | DFCS_CHECKED) + ")"),
            String::npos)
      << calls;
}

TEST_F(GridCheckDateTest, TheDateEditorKeepsTheTimeAndHidesClearForARequiredField) {
  auto* date = Column<TdxDBGridDateColumn>("WHEN");
  Form->Show();
  Grid->SetFocus();
  Grid->SetFocusedColumn(0);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListDateEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  // Cleared first, so that the Modified flag seen below can only have come from taking the date.
  editor->SetModified(false);
  // The date passed in is midnight on 6 March. With SaveTime on, the 14:00 of the field's value is
  // added to it.
  editor->TakeDate(TDateTime(static_cast<double>(EncodeDate(2024, 3, 6))));
  EXPECT_EQ(editor->GetText(), DateTimeToStr(At(2024, 3, 6, 14, 0, 0)));
  EXPECT_TRUE(editor->Modified());
  // Takes effect while the editor is open: the next date, 7 March, is kept without a time.
  date->SetSaveTime(false);
  editor->TakeDate(TDateTime(static_cast<double>(EncodeDate(2024, 3, 7))));
  EXPECT_EQ(editor->GetText(), DateTimeToStr(TDateTime(static_cast<double>(EncodeDate(2024, 3, 7)))));
  editor->TakeDate(NullDate);
  EXPECT_EQ(editor->GetText(), "");
  EXPECT_TRUE(editor->GetShowClearButton());
  EXPECT_TRUE(editor->GetShowTodayButton());
  // A required field must not be emptied, so the clear button goes away although DateButtons has
  // not been changed.
  DS->FieldByName("WHEN")->SetRequired(true);
  EXPECT_FALSE(editor->GetShowClearButton());
  // Leaves out btnToday, and the editor, which asks its column each time, stops showing that
  // button.
  date->SetDateButtons(TDateButtons{btnClear});
  EXPECT_FALSE(editor->GetShowTodayButton());
}

TEST_F(GridCheckDateTest, BooleanAndDateFieldsGetTheirKindsAndSpinEditorsTheirBounds) {
  Grid->SetDefaultFields(true);
  ASSERT_EQ(Grid->ColumnCount(), 5);
  EXPECT_EQ(Grid->Columns(0)->ClassType(), TdxDBGridCheckColumn::StaticClass());
  EXPECT_EQ(Grid->Columns(1)->ClassType(), TdxDBGridDateColumn::StaticClass());
  // Ends the automatic columns before one is added by hand below.
  Grid->SetDefaultFields(false);
  TComponent owner(nullptr);
  auto* date = new TDateField(&owner);
  EXPECT_EQ(Grid->GetColumnClassForField(date), TdxDBGridDateColumn::StaticClass());

  auto* spin = Column<TdxDBGridSpinColumn>("QTY");
  spin->SetMaxValue(9);
  spin->SetIncrement(0.5);
  Form->Show();
  Grid->SetFocus();
  // The new spin column is the last one, so its index comes from the count and does not depend on
  // what stands before it.
  Grid->SetFocusedColumn(Grid->ColumnCount() - 1);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  auto* editor = dynamic_cast<TdxInplaceDBTreeListSpinEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  // QTY is a float field, so the editor takes fractions, which the increment of 0.5 needs.
  EXPECT_TRUE(editor->GetIsFloat());
  EXPECT_EQ(editor->GetMaxValue(), 9);
  EXPECT_EQ(editor->GetIncrement(), 0.5);
}

TEST_F(GridCheckDateTest, RendersCheckDateMemoAndButtonColumns) {
  Form->Font()->SetName("MS Sans Serif");
  Form->Font()->SetHeight(-11);
  TdxDBGridOptionsEx ex = Grid->OptionsEx();
  ex.Include(egoShowButtonAlways);
  Grid->SetOptionsEx(ex);
  auto* check = Column<TdxDBGridCheckColumn>("DONE");
  check->SetShowNullFieldStyle(nsGrayedChecked);
  check->SetWidth(50);
  auto* date = Column<TdxDBGridDateColumn>("WHEN");
  date->SetWidth(150);
  auto* memo = Column<TdxDBGridMemoColumn>("NOTE");
  memo->SetWidth(140);
  auto* button = Column<TdxDBGridButtonColumn>("NAME");
  button->SetShowButtonStyle(sbAlways);
  button->SetWidth(110);
  Form->Show();
  Grid->SetFocus();
  // The focus is put on the memo column, so none of the cells checked below is the focused cell
  // itself.
  Grid->SetFocusedColumn(2);
  cctest::savePng(Form, "dbgrid-column-kinds-check-date.png");
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  HDC dc = GetDC(Grid->Handle());
  TRect focusedDate = Grid->GetCellRect(Grid->FocusedNode(), 1);
  TRect otherDate = Grid->GetCellRect(Grid->Items(1), 1);
  // The date column keeps the default button style. Its button shows in the focused row although
  // another column has the focus, so the row decides and not the cell; the same column in the
  // second row has to show none.
  EXPECT_EQ(GetPixel(dc, focusedDate.Right - w / 2, focusedDate.Top + 3), GetSysColor(COLOR_BTNFACE));
  EXPECT_NE(GetPixel(dc, otherDate.Right - w / 2, otherDate.Top + 3), GetSysColor(COLOR_BTNFACE));
  for (Integer row = 0; row < 3; row++) {
    TRect cell = Grid->GetCellRect(Grid->Items(row), 3);
    // (The cell's last pixel is its grid line.)
    EXPECT_EQ(GetPixel(dc, cell.Right - w + 3, cell.Top + 3), GetSysColor(COLOR_BTNFACE)) << row;
    // The check box is centred: its frame's left and right edges lie as far from the cell's middle.
    TRect box = Grid->GetCellRect(Grid->Items(row), 0);
    // The right edge lies one past the cell and its last pixel is the grid line, hence the - 1.
    // For a cell from 0 to 50 the middle is 49 / 2 = 24.
    Integer mid = (box.Left + box.Right - 1) / 2, y = (box.Top + box.Bottom) / 2;
    // Both ends start in the middle and walk outwards until they meet the shadow colour of the
    // box's frame, or the edge of the cell.
    Integer left = mid, right = mid;
    while (left > box.Left && GetPixel(dc, left, y) != GetSysColor(COLOR_BTNSHADOW)) left--;
    while (right < box.Right && GetPixel(dc, right, y) != GetSysColor(COLOR_BTNSHADOW)) right++;
    // Up to two pixels of difference are allowed for rounding: with a middle of 24 and edges at 17
    // and 30 the distances would be 7 and 6, which passes.
    EXPECT_LE(std::abs((mid - left) - (right - mid)), 2) << row << ": " << left << ".." << right;
  }
  ReleaseDC(Grid->Handle(), dc);
  // Moves to the check column, so that the second picture shows its editor open over the cell.
  Grid->SetFocusedColumn(0);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  cctest::savePng(Form, "dbgrid-column-kinds-check-editor.png");
}
