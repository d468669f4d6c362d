/*
 * Drives the text form of component trees in both directions. Descriptions go in through
 * StringToComponent, InitComponentRes, ReadComponentRes or a TReader, and the tests then look at
 * the live test components: their properties, owners, references to each other and bound events.
 * Several tests also write the tree back with ComponentToString and compare the text. Tests that
 * load from resources first register a text under a name and then load it by that name, in that
 * order. The TextParser tests call TParser alone, below the component layer.
 */
#include "platform/Classes.h"
#include "platform/Resources.h"
#include "platform/tests/TestComponents.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts a carriage return before each line feed, because the texts are compared with writer output
// whose lines end in CRLF while the literals hold bare line feeds. Input must not have CRLF
// already: "a\r\n" would become "a\r\r\n".
String Crlf(const String& s) {
  String r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

// Nested components, a string list, a collection, events, references to
// siblings (one read before it exists), nested properties, a set, an enum,
// named integers, a float, an Int64, a char, binary data and a string that
// needs #nn codes and a continuation line.
const String FormText = Crlf(R"(object TestForm: TTestForm
  OnCreate = FormCreate
  Caption = 'Main form'
  object Panel1: TTestPanel
    Caption = 'Panel'
    object Button1: TTestButton
      Tag = 7
      Caption = 'It'#39's'#13#10'two lines'
      Font.Color = clRed
      Font.Height = -11
      Font.Name = 'Arial'
      Font.Style = [fsBold, fsItalic]
      Kind = bkOK
      Ratio = 1.5
      Big = 12345678901
      Letter = 'x'
      Peer = Memo1
      Lines.Strings = (
        'first'
        'second')
      Items = <
        item
          Caption = 'one'
          Value = 1
        end
        item
          Caption = 'two'
        end>
      OnClick = Button1Click
      Data = {
        00FF10}
    end
  end
  object Memo1: TTestButton
    Caption = 
      'A caption long enough that the writer has to break it over more ' +
      'than one line'
    Enabled = False
    Font.Height = 0
    Font.Style = []
    Peer = Button1
    Items = <>
  end
end
)");

// Reads FormText into an existing form, checks the objects one property at a time, then writes the
// form out again. FormText must therefore be spelled exactly as the writer spells it, down to
// property order, indentation and the break in the long caption.
TEST(FormDescription, LoadsIntoLiveObjectsAndWritesBackTheSameText) {
  std::unique_ptr<TTestForm> form(new TTestForm(nullptr));
  StringToComponent(FormText, form.get());

  EXPECT_EQ(form->Name(), "TestForm");
  EXPECT_EQ(form->Caption, "Main form");
  // These three are asserted, not just expected, since the lines below dereference them.
  ASSERT_NE(form->Panel1, nullptr);
  ASSERT_NE(form->Button1, nullptr);
  ASSERT_NE(form->Memo1, nullptr);
  TTestButton* b = form->Button1;
  // Owner and parent are two relations: the root form owns the button, while the panel whose block
  // encloses it in the text is its parent.
  EXPECT_EQ(b->Owner(), form.get());
  EXPECT_EQ(b->GetParentComponent(), form->Panel1);
  EXPECT_EQ(b->Tag(), 7);
  // The quoted pieces and the codes between them join into one string: #39 is the apostrophe and
  // #13#10 the line break.
  EXPECT_EQ(b->Caption, "It's\r\ntwo lines");
  EXPECT_EQ(b->Font()->Color, clRed);
  EXPECT_EQ(b->Font()->Height, -11);
  EXPECT_EQ(b->Font()->Style, (TTestFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(b->Kind, bkOK);
  EXPECT_DOUBLE_EQ(b->Ratio, 1.5);
  EXPECT_EQ(b->Big, 12345678901LL);
  EXPECT_EQ(b->Letter, 'x');
  // Text() ends each line with CRLF, the last one included.
  EXPECT_EQ(b->Lines()->Text(), "first\r\nsecond\r\n");
  ASSERT_EQ(b->Items()->Count(), 2);
  EXPECT_EQ(b->Items()->Item(0)->Caption, "one");
  EXPECT_EQ(b->Items()->Item(0)->Value, 1);
  EXPECT_EQ(b->Items()->Item(1)->Caption, "two");
  // The length is given because the first byte is zero; without it the expected string would end
  // before it began.
  EXPECT_EQ(b->Data, String("\x00\xFF\x10", 3));
  // References both ways, one of them to a component read later.
  EXPECT_EQ(b->Peer(), form->Memo1);
  EXPECT_EQ(form->Memo1->Peer(), b);
  EXPECT_FALSE(form->Memo1->Enabled);
  // Events bound to the root's published methods.
  b->OnClick(b);
  EXPECT_EQ(form->Clicks, 1);
  EXPECT_EQ(form->LastSender, b);
  // Reading binds OnCreate without calling it, so this explicit call has to be the one that brings
  // the count to 1.
  form->OnCreate(form.get());
  EXPECT_EQ(form->Creates, 1);
  // Loaded once each, and no longer loading.
  EXPECT_EQ(b->LoadedCount, 1);
  EXPECT_EQ(form->Memo1->LoadedCount, 1);
  EXPECT_FALSE(b->ComponentState().Contains(csLoading));
  EXPECT_FALSE(form->ComponentState().Contains(csLoading));

  // The comparison also covers what must stay out of the text: Button1 has no Enabled line,
  // whereas Memo1 must get back its False and its empty set and collection.
  EXPECT_EQ(ComponentToString(form.get()), FormText);
}

TEST(FormDescription, ReadsAlternativeSpellings) {
  // LF line ends, no spaces, a #$hh code, strings joined with +, a hex
  // integer, a float given as an integer and an unnamed root class.
  std::unique_ptr<TTestForm> form(new TTestForm(nullptr));
  // Expected values by hand: 'a' then #$41, which is A, then 'b' after the plus sign give aAb; $10
  // is 16; Ratio=2 is an integer token read into a float property.
  StringToComponent(
      "object TestForm:TTestForm\n"
      "object Button1:TTestButton\n"
      "Caption='a'#$41+\n  'b'\n"
      "Tag=$10\n"
      "Ratio=2\n"
      "Font.Style=[]\n"
      "Lines.Strings=()\n"
      "end\n"
      "end\n",
      form.get());
  ASSERT_NE(form->Button1, nullptr);
  EXPECT_EQ(form->Button1->Caption, "aAb");
  EXPECT_EQ(form->Button1->Tag(), 16);
  EXPECT_DOUBLE_EQ(form->Button1->Ratio, 2.0);
}

TEST(FormDescription, ComponentsWithoutWindowsKeepTheirDesignerPlace) {
  const String text = Crlf("object P: TTestPanel\n  Left = 16\n  Top = 480\nend\n");
  // Without a target object the reader builds the root itself, and the caller owns the result.
  std::unique_ptr<TComponent> c(StringToComponent(text));
  // Top sits in the upper sixteen bits and Left in the lower: 480 * 65536 + 16 = 31457296.
  EXPECT_EQ(c->DesignInfo(), (480 << 16) | 16);
  EXPECT_EQ(ComponentToString(c.get()), text);
}

TEST(FormDescription, SeveralComponentsFollowOneAnotherInAStream) {
  TMemoryStream stream;
  TTestButton a(nullptr), b(nullptr);
  a.Caption = "first";
  b.Caption = "second";
  // Two components and a raw text lie back to back with no lengths between them, so each read has
  // to stop right behind its own component for the next one to start in the right place.
  stream.WriteComponent(&a);
  stream.WriteComponent(&b);
  stream.WriteString("tail");
  stream.SetPosition(0);
  TTestButton ra(nullptr), rb(nullptr);
  stream.ReadComponent(&ra);
  stream.ReadComponent(&rb);
  EXPECT_EQ(ra.Caption, "first");
  EXPECT_EQ(rb.Caption, "second");
  // Reading stops at the closing "end", so the line break behind it is still in the stream. Asking
  // for 100 bytes gives just the six that are left.
  EXPECT_EQ(stream.ReadString(100), "\r\ntail");
}

TEST(FormDescription, CreatesTheRootFromItsClass) {
  // The class name after the colon decides what gets built here, which the cast below confirms.
  std::unique_ptr<TComponent> c(StringToComponent("object Btn: TTestButton\n  Caption = 'x'\nend\n"));
  auto* b = dynamic_cast<TTestButton*>(c.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Name(), "Btn");
  EXPECT_EQ(b->Caption, "x");
}

// One faulty piece of description and a part of the message it must produce. Body is placed inside
// Button1.
struct ReadErrorCase {
  const char* Body;
  const char* MessagePart;
};

class FormDescriptionErrors : public testing::TestWithParam<ReadErrorCase> {};

// The catch takes EFilerError and whatever derives from it; an exception of another kind leaves
// the body and fails the test.
TEST_P(FormDescriptionErrors, RaiseEReadErrorNamingTheProblem) {
  std::unique_ptr<TTestForm> form(new TTestForm(nullptr));
  // The two closing "end" lines are added here, so a Body must be complete in itself: the nested
  // object case brings its own "end".
  String text = String("object TestForm: TTestForm\n  object Button1: TTestButton\n") + GetParam().Body + "\n  end\nend\n";
  try {
    StringToComponent(text, form.get());
    FAIL() << "no error for " << GetParam().Body;
  } catch (const EFilerError& e) {
    EXPECT_NE(e.Message().find(GetParam().MessagePart), String::npos) << e.Message();
  }
}

// The cases differ in how far the name resolves. NoSuchHandler is missing altogether,
// WrongSignature is found but does not fit the event, and TestForm is found but is of a class that
// Peer does not take.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormDescriptionErrors,
    testing::Values(ReadErrorCase{"Bogus = 1", "Error reading Button1.Bogus: Property Bogus does not exist"},
                    ReadErrorCase{"Font.Bogus = 1", "Property Font.Bogus does not exist"},
                    ReadErrorCase{"Kind = bkNope", "Invalid property value: bkNope"},
                    ReadErrorCase{"Font.Style = [fsBold, fsNope]", "fsNope"},
                    ReadErrorCase{"OnClick = NoSuchHandler", "method NoSuchHandler not found in TTestForm"},
                    ReadErrorCase{"OnClick = WrongSignature", "other parameters"},
                    ReadErrorCase{"Peer = TestForm", "Invalid property value: TestForm is a TTestForm"},
                    ReadErrorCase{"Items = 3", "Invalid property value"},
                    ReadErrorCase{"object X: TNoSuchClass\n end", "Class TNoSuchClass not found"}));

TEST(FormDescription, TheErrorHandlerCanSkipBadProperties) {
  std::unique_ptr<TTestForm> form(new TTestForm(nullptr));
  TStringStream stream(
      "object TestForm: TTestForm\n"
      "  object Button1: TTestButton\n"
      "    Caption = 'kept'\n"
      "    Bogus = ( 'a' 'b' )\n"
      "    Kind = bkWrong\n"
      "    Items = <\n      item\n        Caption = 'x'\n        Nope = 1\n      end>\n"
      "    Ratio = 2.5\n"
      "  end\n"
      "end\n");
  TReader reader(&stream);
  std::vector<String> errors;
  // Setting handled lets the reader drop the offending property and go on. The handler must be in
  // place before ReadRootComponent starts.
  reader.OnError = [&](TReader*, const String& msg, bool& handled) {
    errors.push_back(msg);
    handled = true;
  };
  reader.ReadRootComponent(form.get());
  // One error each for Bogus, bkWrong and Nope. To get from one to the next the reader must step
  // over the whole bad value, including the parenthesised list after Bogus.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("Bogus"), String::npos);
  EXPECT_NE(errors[1].find("bkWrong"), String::npos);
  EXPECT_NE(errors[2].find("Nope"), String::npos);
  EXPECT_EQ(form->Button1->Caption, "kept");
  // The collection item survives even though one of its own properties was skipped.
  EXPECT_EQ(form->Button1->Items()->Count(), 1);
  EXPECT_DOUBLE_EQ(form->Button1->Ratio, 2.5);
}

TEST(FormDescription, AFailedReadLeavesNoHalfBuiltComponentBehind) {
  std::unique_ptr<TTestForm> form(new TTestForm(nullptr));
  // Button1 already exists when its bad property is met, so the reader has to take it down again
  // before the error leaves.
  EXPECT_THROW(StringToComponent("object TestForm: TTestForm\n object Button1: TTestButton\n Bogus = 1\n end\nend\n",
                                 form.get()),
               EReadError);
  // The root belongs to the caller and stays, but it must be empty, and its Button1 field must be
  // null and not point at the destroyed button.
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(form->Button1, nullptr);
}

// Stores a description as an RT_RCDATA resource, which is where InitComponentRes and
// ReadComponentRes find it by name.
void RegisterText(const String& name, const String& text) {
  RegisterResource(name, RT_RCDATA, text.data(), text.size());
}

TEST(FormDescription, ReferencesToAnotherFormResolveWhenItLoads) {
  // Button1 points at a component of a form not yet built; the reference
  // waits and is filled when that form loads.
  RegisterText("FirstFormText", "object FirstForm: TTestForm\n object Button1: TTestButton\n Peer = OtherForm.Memo1\n end\nend\n");
  RegisterText("OtherFormText", "object OtherForm: TTestForm\n object Memo1: TTestButton\n end\nend\n");
  std::unique_ptr<TTestForm> first(new TTestForm(nullptr));
  ASSERT_TRUE(InitComponentRes("FirstFormText", first.get()));
  // Null for now, and no error: a reference into a form that is not there yet is held back, unlike
  // an unknown property.
  EXPECT_EQ(first->Button1->Peer(), nullptr);
  // Held by a plain pointer because the test deletes this form halfway through.
  auto* other = new TTestForm(nullptr);
  ASSERT_TRUE(InitComponentRes("OtherFormText", other));
  EXPECT_EQ(first->Button1->Peer(), other->Memo1);
  // A target in another form is written with that form's name in front.
  EXPECT_NE(ComponentToString(first.get()).find("Peer = OtherForm.Memo1"), String::npos);
  // The holder hears when the other form goes.
  delete other;
  EXPECT_EQ(first->Button1->Peer(), nullptr);
  // A pending reference dies with its holder: loading the form it waited
  // for later must not touch the freed holder.
  auto* waiting = new TTestForm(nullptr);
  ASSERT_TRUE(InitComponentRes("FirstFormText", waiting));
  delete waiting;
  std::unique_ptr<TTestForm> again(new TTestForm(nullptr));
  ASSERT_TRUE(InitComponentRes("OtherFormText", again.get()));
}

// In the derived text "inherited" changes a component that the base description has already built,
// while "object" adds a new one. Both resources must be registered before a dialog is constructed,
// because the constructors load them.
TEST(FormDescription, FormClassesAreBuiltFromTheirDescriptionsAtConstruction) {
  const String base =
      "object BaseDlg: TBaseDlg\n"
      "  object OkButton: TTestButton\n"
      "    Caption = 'OK'\n"
      "    Kind = bkOK\n"
      "  end\n"
      "end\n";
  RegisterResource("TBaseDlg", RT_RCDATA, base.data(), base.size());
  const String derived =
      "inherited DerivedDlg: TDerivedDlg\n"
      "  inherited OkButton: TTestButton\n"
      "    Caption = 'Fine'\n"
      "  end\n"
      "  object Extra: TTestButton\n"
      "  end\n"
      "end\n";
  RegisterResource("DerivedDlgForm", RT_RCDATA, derived.data(), derived.size());
  std::unique_ptr<TDerivedDlg> dlg(new TDerivedDlg(nullptr));
  EXPECT_EQ(dlg->Name(), "DerivedDlg");
  ASSERT_NE(dlg->OkButton, nullptr);
  EXPECT_EQ(dlg->OkButton->Caption, "Fine");
  // The derived text does not mention Kind, so the base value shows through beneath the changed
  // caption.
  EXPECT_EQ(dlg->OkButton->Kind, bkOK);
  ASSERT_NE(dlg->Extra, nullptr);
  // Two and not three: the inherited entry reuses the base button.
  EXPECT_EQ(dlg->ComponentCount(), 2);

  // A plain base dialog must not see anything of the derived text.
  std::unique_ptr<TBaseDlg> baseDlg(new TBaseDlg(nullptr));
  EXPECT_EQ(baseDlg->OkButton->Caption, "OK");
  EXPECT_EQ(baseDlg->ComponentCount(), 1);
}

TEST(FormDescription, FormLoadingAsksTheProcessWideHandlerAboutErrors) {
  RegisterText("TwoErrorsText",
               "object TwoErrors: TTestForm\n object Button1: TTestButton\n Bogus = 1\n Caption = 'kept'\n"
               " Other = 2\n end\nend\n");
  std::vector<String> asked;
  // The handler captures both flags by reference, so the three blocks below change its answers
  // without installing it again.
  bool answer = true, all = false;
  // The handler is shared by the whole process; the previous one is kept and put back at the end
  // for the tests that follow.
  TFormReadErrorHandler saved = SetFormReadErrorHandler([&](const String& msg, bool& ignoreAll) {
    asked.push_back(msg);
    ignoreAll = all;
    return answer;
  });
  {
    std::unique_ptr<TTestForm> form(new TTestForm(nullptr));
    ASSERT_TRUE(InitComponentRes("TwoErrorsText", form.get()));
    EXPECT_EQ(form->Button1->Caption, "kept");
    // Both bad properties are asked about, and the good Caption between them is still applied.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("Bogus"), String::npos);
  }
  asked.clear();
  all = true;
  {
    std::unique_ptr<TTestForm> form(new TTestForm(nullptr));
    ASSERT_TRUE(InitComponentRes("TwoErrorsText", form.get()));
    EXPECT_EQ(asked.size(), 1u);  // the second error is skipped unasked
  }
  asked.clear();
  all = false;
  // Refusing turns the first error into an exception, so the second property is never asked about.
  answer = false;
  {
    std::unique_ptr<TTestForm> form(new TTestForm(nullptr));
    EXPECT_THROW(InitComponentRes("TwoErrorsText", form.get()), EReadError);
    EXPECT_EQ(asked.size(), 1u);
  }
  SetFormReadErrorHandler(saved);
}

TEST(FormDescription, DescriptionsInResourcesAreUtf8Text) {
  // The same letter in two ways: as the UTF-8 pair C3 A9 and as code #233. Both must arrive as the
  // single byte E9.
  RegisterText("CafeText", "object Cafe: TTestButton\n  Caption = 'Caf\xC3\xA9 #'#233\nend\n");
  std::unique_ptr<TComponent> c(ReadComponentRes("CafeText", nullptr));
  EXPECT_EQ(static_cast<TTestButton*>(c.get())->Caption, "Caf\xE9 #\xE9");
  // An unknown resource name raises here, whereas InitComponentRes reports through its result.
  EXPECT_THROW(ReadComponentRes("NoSuchText", nullptr), EResNotFound);
}

TEST(FormDescription, TwoInstancesOfAFormGetDistinctNames) {
  RegisterText("TwinText", "object Twin: TTestForm\nend\n");
  std::unique_ptr<TTestForm> a(new TTestForm(nullptr));
  std::unique_ptr<TTestForm> b(new TTestForm(nullptr));
  InitComponentRes("TwinText", a.get());
  InitComponentRes("TwinText", b.get());
  EXPECT_EQ(a->Name(), "Twin");
  // The first form is still alive and holds the name Twin, so the second gets a suffix.
  EXPECT_EQ(b->Name(), "Twin_1");
  // Components read from streams that are no forms keep their names.
  std::unique_ptr<TComponent> c(StringToComponent("object Solo: TTestButton\nend\n"));
  std::unique_ptr<TComponent> d(StringToComponent("object Solo: TTestButton\nend\n"));
  EXPECT_EQ(d->Name(), "Solo");
}

TEST(FormDescription, VariantPropertiesKeepTheirType) {
  // The spelling alone carries the type: a trailing d marks a date, a trailing c a currency, and
  // 12345678901 exceeds the 32-bit range, so it becomes an Int64.
  struct Case {
    const char* Text;
    TVarType Type;
  } cases[] = {{"Null", varNull},   {"'text'", varString}, {"5", varInteger},
               {"1.25", varDouble}, {"True", varBoolean},  {"45000.5d", varDate},
               {"2.5c", varCurrency}, {"12345678901", varInt64}};
  for (const auto& c : cases) {
    String line = String("  Value = ") + c.Text + "\r\n";
    String text = "object B: TTestButton\r\n" + line + "end\r\n";
    std::unique_ptr<TComponent> comp(StringToComponent(text));
    auto* b = static_cast<TTestButton*>(comp.get());
    EXPECT_EQ(VarType(b->Value), c.Type) << c.Text;
    // Looks for the entire line, indentation and line end included, so a lost suffix or a changed
    // number is noticed.
    EXPECT_NE(ComponentToString(b).find(line), String::npos) << c.Text;
  }
}

TEST(TextParser, TokensOfTheDescriptionLanguage) {
  // The constructor already reads the first token, which is why Token() is asked before any
  // NextToken().
  TParser p("Font.Height = -11 'a'#13'b' $1F 1.5E3 [x] {0A}");
  EXPECT_EQ(p.Token(), toSymbol);
  EXPECT_EQ(p.TokenString(), "Font.Height");
  EXPECT_EQ(p.NextToken(), '=');
  EXPECT_EQ(p.NextToken(), toInteger);
  EXPECT_EQ(p.TokenInt(), -11);
  EXPECT_EQ(p.NextToken(), toString);
  // Adjacent quoted parts and codes form a single string token: a, carriage return, b.
  EXPECT_EQ(p.TokenString(), "a\rb");
  EXPECT_EQ(p.NextToken(), toInteger);
  EXPECT_EQ(p.TokenInt(), 31);
  EXPECT_EQ(p.NextToken(), toFloat);
  EXPECT_DOUBLE_EQ(p.TokenFloat(), 1500.0);
  EXPECT_EQ(p.NextToken(), '[');
  // Steps over x and the closing bracket.
  p.NextToken();
  p.NextToken();
  EXPECT_EQ(p.NextToken(), '{');
  TMemoryStream bin;
  // Called while the opening brace is the current token. It reads 0A as one byte, consumes the
  // closing brace and moves on, here to the end of the text.
  p.HexToBinary(&bin);
  EXPECT_EQ(bin.Size(), 1);
  EXPECT_EQ(p.Token(), toEOF);
  EXPECT_THROW(TParser("'open"), EParserError);
}

TEST(TextParser, CharacterCodesAbove255AreErrorsHoweverLong) {
  // The long codes would pass if the value wrapped before the check: 18446744073709551681 is 2^64
  // + 65, which 64 bits reduce to 65, the letter A.
  for (const char* text : {"#256", "#$100", "#18446744073709551681", "#$FFFFFFFFFFFFFFFF41", "'a'#99999999999999999999"}) {
    try {
      TParser p(text);
      ADD_FAILURE() << text << " read as " << p.TokenString();
    } catch (const EParserError& e) {
      EXPECT_NE(e.Message().find("Invalid character code"), String::npos) << text << ": " << e.Message();
    }
  }
  // Leading zeros do not count towards the limit, so #0065 is still A. The expected literal is
  // split because \xFF would otherwise take the following A's as hex digits.
  EXPECT_EQ(TParser("#255#$41#0065").TokenString(), "\xFF" "AA");
}

// Each nesting is refused past a fixed depth with the reader's error, before the stack runs out.
TEST(FormDescription, DeepNestingIsAReadErrorNamingTheLine) {
  const size_t deep = 20000;
  String objects;
  // These objects are closed properly, so depth is the only thing wrong with them.
  for (size_t i = 0; i < deep; ++i) objects += "object TTestButton\n";
  for (size_t i = 0; i < deep; ++i) objects += "end\n";
  String parens = "object B: TTestButton\n  Bogus = " + String(200000, '(') + "\nend\n";
  String items = "object B: TTestButton\n  Items = <";
  // Left open on purpose: the depth error has to come before the missing ends are noticed.
  for (size_t i = 0; i < deep; ++i) items += " item Items = <";
  for (const String& text : {objects, parens, items}) {
    try {
      std::unique_ptr<TComponent> c(StringToComponent(text));
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find("Nesting deeper than 1000 levels on line"), String::npos) << e.Message();
    }
  }
}

}  // namespace
