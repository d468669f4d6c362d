/*
 * Tests the parser and code designer base classes through small concrete subclasses that fill in
 * the pure parts with fixed answers. A listener component counts notifier calls and remembers
 * which component was reported removed, so a test can free either side of a parser and listener
 * pair and see what the other side was told. The designer half checks the base defaults, the
 * forwarding to a handler, the registration parameters and the broadcast about a removed designer.
 */
#include "toolkit/dcsystem.h"

#include <gtest/gtest.h>

namespace {

// The smallest parser: every character gets kind 1.
class TOnesParser : public TSimpleParser {
public:
  explicit TOnesParser(TComponent* AOwner) : TSimpleParser(AOwner) {}
  Integer ColorString(const String& Line, Integer StartState, String& Attrs) override {
    Attrs.assign(Line.size(), '\1');
    return StartState;
  }
};

class TListener : public TComponent {
public:
  explicit TListener(TComponent* AOwner) : TComponent(AOwner) {}
  void Changed(TObject*, NativeInt, NativeInt) { Count++; }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove) Removed = C;
  }
  Integer Count = 0;
  TComponent* Removed = nullptr;
};

TEST(ParserBases, FreedListenerIsRemovedFromTheParser) {
  auto* p = new TOnesParser(nullptr);
  auto* a = new TListener(nullptr);
  auto* b = new TListener(nullptr);
  p->AddNotifier(TDCNotifyProc(a, &TListener::Changed));
  p->AddNotifier(TDCNotifyProc(b, &TListener::Changed));
  ASSERT_EQ(p->Notifiers()->Count(), 2);
  // No remove call is made here: freeing the component must drop its entry by itself, or the
  // Notify below would call into freed memory.
  a->Free();
  EXPECT_EQ(p->Notifiers()->Count(), 1);
  p->Notifiers()->Notify(p, 0, 0);
  EXPECT_EQ(b->Count, 1);
  // A parser that goes away tells its listeners.
  p->Free();
  // Here p is already freed, so only its address is compared and nothing is read through it.
  EXPECT_EQ(b->Removed, static_cast<TComponent*>(p));
  b->Free();
}

TEST(ParserBases, BaseLineAttributesAreZeroBytes) {
  TOnesParser p(nullptr);
  String attrs = "xyz";
  // The old content "xyz" shows that the result replaces the string instead of being appended to
  // it.
  p.GetLineAttributes(0, "", attrs);
  EXPECT_EQ(attrs, "");
  p.InitLineAttrs("0123456789", attrs);
  // Ten characters give ten zero bytes, although ColorString of this parser would give '\1' for
  // each. The length is spelled out because a "\0" literal would end at its first byte.
  EXPECT_EQ(attrs, String(10, '\0'));
  Integer color = 0;
  EXPECT_FALSE(p.GetKindColor(1, color));
  EXPECT_EQ(p.GetKindFont(1), nullptr);
}

class TNullDesigner : public TCodeDesigner {
public:
  explicit TNullDesigner(TComponent* AOwner) : TCodeDesigner(AOwner) {}
  void SetStrings(TStrings*) override {}
  TStrings* GetStrings() override { return nullptr; }
  void CreateMethod(const String&, PTypeInfo) override {}
  void ShowMethod(const String&) override {}
  void RenameMethod(const String&, const String&) override {}
  void RemoveMethod(const String&) override {}
  void RemoveEmptyMethods() override {}
  void GetMethods(PTypeInfo, TStrings*) override {}
  bool MethodExists(const String&) override { return false; }
  bool IsValidMethodName(const String&) override { return false; }
  Integer CheckMethodName(const String&) override { return 1; }
  void GetUsedUnits(TStrings*) override {}
  void AddUsedUnits(TStrings*) override {}
  String GetTypeName(PTypeInfo) override { return String(); }
  String NewUnitSource(const String&) override { return String(); }
  String NewFormSource(TComponent*, const String&) override { return String(); }
  bool FindMethodPos(const String&, Integer&, Integer&) override { return false; }
  bool GetMethodBody(const String&, TStrings*) override { return false; }
};

class TAnswer : public TMessageAnswer {
public:
  // Creating the object is enough to receive these messages, as the test registers it nowhere.
  void AnswerMessage(TDCMessage& M) override {
    if (M.Msg == DCM_DESIGNERREMOVED) LParam = M.LParam;
  }
  NativeInt LParam = 0;
};

TEST(ParserBases, CodeDesignerBase) {
  TNullDesigner d(nullptr);
  String s;
  d.GetDelimiters(s);
  EXPECT_EQ(s, "/{}+-*():=,;><$.#[]^@&~|%'");
  Integer x = 0, y = 0;
  d.DoShowSource(1, 2);  // no handler: nothing
  d.OnShowSource = [&](TObject* Sender, Integer X, Integer Y) {
    EXPECT_EQ(Sender, &d);
    x = X;
    y = Y;
  };
  d.DoShowSource(3, 4);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(d.GetParserClass(), nullptr);

  TObjectParamListItem* item = RegisterCodeDesigner(TNullDesigner::StaticClass(), true, ".vbs");
  EXPECT_EQ(GetParam(item, "CodeDes.Extension"), Variant(".vbs"));
  EXPECT_EQ(GetParam(item, "CodeDes.ForUnit"), Variant(true));

  TAnswer answer;
  NotifyDesignerRemoved(nullptr);
  // LParam stays 0 whether no message was sent or one carrying a null designer; the check does not
  // tell these apart.
  EXPECT_EQ(answer.LParam, 0);
  NotifyDesignerRemoved(&d);
  EXPECT_EQ(answer.LParam, reinterpret_cast<NativeInt>(&d));
}

}  // namespace
