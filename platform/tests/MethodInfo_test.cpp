/*
 * Checks how event types are described at run time: a Delphi-style parameter list is parsed into
 * method data attached to the type's info, and GetMethodData reads it back. Shape flattens that
 * data into one line of text so that a whole signature can be compared at once. The description
 * belongs to the event type, not to an instance, so a test that describes a type changes what
 * later lookups see.
 */
#include "platform/Controls.h"
#include "platform/MethodInfo.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace {

using TPairEvent = TMethodEvent<void(TObject*, int, int)>;
using TAskEvent = TMethodEvent<bool(TObject*, String&)>;

// Null gives "none". An untyped parameter keeps its colon with nothing after it, which is why
// "(var Data)" reads back as "var Data:".
String Shape(const TMethodData* D) {
  if (!D) return "none";
  String s = D->Kind == mkFunction ? "function" : "procedure";
  for (const TParamData& p : D->Params) {
    s += " ";
    if (p.Flags.Contains(pfVar)) s += "var ";
    if (p.Flags.Contains(pfConst)) s += "const ";
    if (p.Flags.Contains(pfOut)) s += "out ";
    s += p.Name + ":" + (p.Flags.Contains(pfArray) ? "array of " : "") + p.TypeName;
  }
  if (!D->ResultType.empty()) s += " -> " + D->ResultType;
  return s;
}

// The property lookup is dereferenced unchecked, so Event must name a published event of Instance.
PTypeInfo InfoOf(TObject* Instance, const char* Event) { return GetPropInfo(Instance, Event)->PropType; }

TEST(MethodInfo, ThePlatformEventsAreDescribed) {
  TControl c(nullptr);
  EXPECT_EQ(Shape(GetMethodData(InfoOf(&c, "OnMouseDown"))),
            "procedure Sender:TObject Button:TMouseButton Shift:TShiftState X:Integer Y:Integer");
  EXPECT_EQ(Shape(GetMethodData(InfoOf(&c, "OnClick"))), "procedure Sender:TObject");
  EXPECT_EQ(Shape(GetMethodData(typinfo_detail::Traits<TKeyEvent>::Info())),
            "procedure Sender:TObject var Key:Word Shift:TShiftState");
  // TPairEvent has to stay undescribed throughout the program, or this lookup would stop returning
  // null.
  EXPECT_EQ(GetMethodData(typinfo_detail::Traits<TPairEvent>::Info()), nullptr) << "not described";
  EXPECT_EQ(GetMethodData(typinfo_detail::Traits<Integer>::Info()), nullptr) << "no method type";
}

TEST(MethodInfo, DeclarationsAreRead) {
  struct {
    const char* Declaration;
    const char* Shape;
  } const cases[] = {
      {"(Sender: TObject; A, B: Integer)", "procedure Sender:TObject A:Integer B:Integer"},
      {"(const Items: array of String; out Count: Integer): Boolean",
       "function const Items:array of String out Count:Integer -> Boolean"},
      {"(var Data)", "procedure var Data:"},
      {"", "procedure"},
      {"(): Integer", "function -> Integer"},
  };
  for (const auto& c : cases) {
    // The same type is described again on each pass and the newest text has to win. The text need
    // not match the C++ signature of TAskEvent.
    DescribeEvent<TAskEvent>(c.Declaration);
    EXPECT_EQ(Shape(GetMethodData(typinfo_detail::Traits<TAskEvent>::Info())), c.Shape) << c.Declaration;
  }
  for (const char* bad : {"Sender: TObject", "(Sender TObject)", "(Sender: TObject", "(A: Integer) Boolean", "(: Integer)"})
    EXPECT_THROW(DescribeEvent<TAskEvent>(bad), EConvertError) << bad;
  // The declaration itself is well formed here; it is the non-method type that is refused.
  EXPECT_THROW(DescribeMethodType(typinfo_detail::Traits<Integer>::Info(), "(A: Integer)"), EConvertError);
}

}  // namespace
