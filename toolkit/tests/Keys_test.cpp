/*
 * Tests key look-up in TKeyList and the process-wide registries for keyboard schemes, class
 * parameters, components and class editors. A look-up takes key, shift and state, scans from the
 * newest binding to the oldest and may reuse a remembered answer, so the list tests mix look-ups
 * with changes to catch a stale one. The registry tests use a small base and derived class to tell
 * searches up and down the hierarchy apart. Entries added there outlive a test unless it removes
 * them.
 */
#include "toolkit/dcsystem.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr Word KeyK = 'K';
constexpr Word KeyB = 'B';

class TEditorBase : public TComponent {
  DECLARE_CLASS(TEditorBase, TComponent)
  explicit TEditorBase(TComponent* Owner) : TComponent(Owner) {}
};
class TEditor : public TEditorBase {
  DECLARE_CLASS(TEditor, TEditorBase)
  explicit TEditor(TComponent* Owner) : TEditorBase(Owner) {}
};
IMPLEMENT_CLASS(TEditorBase, p) {}
IMPLEMENT_CLASS(TEditor, p) {}

int Calls = 0;
// The two bodies must differ: a linker may merge identical functions, and the schemes are told
// apart by address.
void BriefScheme(TObject*) { Calls += 1; }
void ClassicScheme(TObject*) { Calls += 10; }

}  // namespace

TEST(KeyList, TheLaterOfEqualBindingsWinsAndAnyStateMatches) {
  TKeyList keys;
  TKeyData* first = keys.AddKey(KeyB, dcssCtrl, TKeyCommand());
  TKeyData* second = keys.AddKey(KeyB, dcssCtrl, TKeyCommand());
  EXPECT_EQ(keys.FindBinding(KeyB, dcssCtrl, 0), second);
  EXPECT_EQ(keys.FindBinding(KeyB, dcssCtrl, 0), second);  // from the cache
  // The shift state has to match exactly; an extra Shift is not ignored.
  EXPECT_EQ(keys.FindBinding(KeyB, dcssCtrl | dcssShift, 0), nullptr);
  // The deleted binding is also the remembered one, so the list must forget it and fall back to
  // the older binding.
  keys.Delete(second->Index());
  EXPECT_EQ(keys.FindBinding(KeyB, dcssCtrl, 0), first);

  TKeyData* any = keys.AddKeyAnyState(KeyK, 0, TKeyCommand());
  EXPECT_EQ(any->State, 255);
  EXPECT_EQ(keys.FindBinding(KeyK, 0, 3), any);
  EXPECT_EQ(keys.FindBinding(KeyK, 0, 0), any);
}

// The remembered binding must not answer a different question: here state 3
// has its own, later binding that the scan finds first.
TEST(KeyList, TheCacheNeverAnswersOtherThanTheScan) {
  TKeyList keys;
  TKeyData* any = keys.AddKeyAnyState(KeyK, dcssCtrl, TKeyCommand());
  TKeyData* inState3 = keys.AddBinding(KeyK, dcssCtrl, TKeyCommand(), 3, 0);
  EXPECT_EQ(keys.FindBinding(KeyK, dcssCtrl, 0), any);
  // The binding remembered from the previous look-up would match state 3 as well, so checking only
  // whether it fits would give the wrong answer.
  EXPECT_EQ(keys.FindBinding(KeyK, dcssCtrl, 3), inState3);
  EXPECT_EQ(keys.FindBinding(KeyK, dcssCtrl, 0), any);

  // A binding added after a look-up takes over at once.
  TKeyData* later = keys.AddKeyAnyState(KeyK, dcssCtrl, TKeyCommand());
  EXPECT_EQ(keys.FindBinding(KeyK, dcssCtrl, 0), later);

  int ran = 0;
  TKeyData* cmd = keys.AddBinding(KeyB, 0, TKeyCommand([&] { ran++; }), 1, 2);
  TKeyData copy(nullptr);
  // Assign copies the handler too, so calling the copy runs the same lambda.
  copy.Assign(cmd);
  EXPECT_EQ(copy.Key, KeyB);
  EXPECT_EQ(copy.State, 1);
  EXPECT_EQ(copy.NextState, 2);
  copy.Handler();
  EXPECT_EQ(ran, 1);
}

// Random additions, removals, changes and look-ups: the remembered binding
// never answers other than a scan from the last binding to the first.
TEST(KeyList, LookUpsAgreeWithAScanWhateverWasAskedBefore) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 rng(3);
  TKeyList keys;
  for (int step = 0; step < 20000; step++) {
    // Three keys, two shift states and three states make just 18 questions, so equal bindings and
    // repeated look-ups are frequent.
    const Word key = static_cast<Word>('A' + rng() % 3);
    const TDCShiftState shift = static_cast<TDCShiftState>(rng() % 2 ? 0 : dcssCtrl);
    const Byte state = static_cast<Byte>(rng() % 3);
    switch (rng() % 6) {
      case 0:
        keys.AddBinding(key, shift, TKeyCommand(), rng() % 4 == 0 ? dcAnyKeyState : state, 0);
        break;
      case 1:
        if (keys.Count() > 0) keys.Delete(static_cast<Integer>(rng() % keys.Count()));
        break;
      case 2:
        // A binding changed in place.
        if (keys.Count() > 0) keys.Items(static_cast<Integer>(rng() % keys.Count()))->Key = key;
        break;
      // Cases 3 to 5 land here, so about half of the steps are look-ups, checked against a plain
      // scan from the end.
      default: {
        TKeyData* want = nullptr;
        for (Integer i = keys.Count() - 1; i >= 0 && !want; i--) {
          TKeyData* k = keys.Items(i);
          if (k->Key == key && k->Shift == shift && (k->State == dcAnyKeyState || k->State == state)) want = k;
        }
        ASSERT_EQ(keys.FindBinding(key, shift, state), want) << "step " << step;
      }
    }
  }
}

TEST(ClassParams, SchemesAreFoundByNameIgnoringCase) {
  RegisterKeyboardClass(TEditorBase::StaticClass(), "Brief", &BriefScheme);
  RegisterKeyboardClass(TEditorBase::StaticClass(), "Classic", &ClassicScheme);
  EXPECT_EQ(FindKeyboardInitProc(TEditorBase::StaticClass(), "brief"), &BriefScheme);
  EXPECT_EQ(FindKeyboardInitProc(TEditorBase::StaticClass(), "CLASSIC"), &ClassicScheme);
  EXPECT_EQ(FindKeyboardInitProc(TEditorBase::StaticClass(), "Epsilon"), nullptr);
  // Registered for the base: not a descendant of the derived class.
  EXPECT_EQ(FindKeyboardInitProc(TEditor::StaticClass(), "Brief"), nullptr);

  TObjectParamListItem* env = RegisterClassParams(TEditor::StaticClass(), {"Lang", "Level"}, {Variant("SQL"), Variant(2)});
  EXPECT_EQ(GetParam(env, "lang").AsString(), "SQL");
  // An unknown parameter name yields a null Variant rather than an error.
  EXPECT_TRUE(GetParam(env, "Missing").IsNull());
  EXPECT_EQ(FindRegisteredDescendant(TEditorBase::StaticClass(), {"Lang"}, {Variant("SQL")}), env);
  // The last argument selects how strings compare: by default case counts, with 1 it does not, and
  // with 2 the "Q" inside "SQL" is enough.
  EXPECT_EQ(FindRegisteredDescendant(TEditorBase::StaticClass(), {"Lang"}, {Variant("sql")}), nullptr);
  EXPECT_EQ(FindRegisteredDescendant(TEditorBase::StaticClass(), {"Lang"}, {Variant("sql")}, 1), env);
  EXPECT_EQ(FindRegisteredDescendant(TEditorBase::StaticClass(), {"Lang"}, {Variant("Q")}, 2), env);
  // The registered Level is the number 2, and the string "2" does not equal it.
  EXPECT_EQ(FindRegisteredDescendant(TEditorBase::StaticClass(), {"Level"}, {Variant("2")}), nullptr);
  EXPECT_EQ(FindRegisteredAncestor(TEditor::StaticClass(), {"Lang"}, {Variant("SQL")}), env);
  TList all;
  // Given a list, the search collects its matches there and returns null. The two schemes and env
  // make three; the registry is shared, so there may be more.
  EXPECT_EQ(FindRegisteredClass(TEditorBase::StaticClass(), {}, {}, 0, 1, &all), nullptr);
  EXPECT_GE(all.Count(), 3);
}

TEST(ClassRegistries, ComponentsJoinOncePerClassAndGroupsAreDropped) {
  struct TAnswer : IDCMessageAnswer {
    void AnswerMessage(TDCMessage& m) override { Seen += m.Msg == 2069; }
    int Seen = 0;
  } answer;
  RegisterAnswer(&answer);
  // Entries registered from here on carry this group number, by which RemoveGroupEntries finds
  // them later.
  DCCurrentGroup = 7;
  RegisterDCComponents("Editors", {TEditorBase::StaticClass(), TEditor::StaticClass()});
  RegisterDCComponents("Memo", {TEditor::StaticClass()}, dcrfNoIcon);
  RegisterDCComponents("Memo", {TEditor::StaticClass()}, dcrfNonActiveX);
  UnregisterAnswer(&answer);
  // One message per call, not per class: the first call registers two classes and still counts
  // once.
  EXPECT_EQ(answer.Seen, 3);
  EXPECT_EQ(GetClass("TEditor"), TEditor::StaticClass());
  TClassItem* item = GetClassItems()->FindClassItem(TEditor::StaticClass());
  ASSERT_NE(item, nullptr);
  // TEditor was registered three times but has one item: the last page wins, while the flags add
  // up.
  EXPECT_EQ(item->PageName, "Memo");
  EXPECT_EQ(item->Flags, dcrfNoIcon | dcrfNonActiveX);
  EXPECT_EQ(item->Group, 7);

  // The program's own editors (registered at start) are there already.
  const Integer before = GetEditClassInfos()->Count();
  AddClassEditorInfo(GetEditClassInfos(), TEditor::StaticClass(), TEditorBase::StaticClass(), "Edit");
  DCCurrentGroup = 0;
  AddClassEditorInfo(GetEditClassInfos(), TEditorBase::StaticClass(), TEditorBase::StaticClass(), "Keep");
  RemoveGroupEntries(GetClassItems(), 7);
  RemoveGroupEntries(GetEditClassInfos(), 7);
  EXPECT_EQ(GetClassItems()->FindClassItem(TEditor::StaticClass()), nullptr);
  ASSERT_EQ(GetEditClassInfos()->Count(), before + 1);
  // The entry made under group 7 is gone, so the one made under group 0 has moved up to index
  // before.
  EXPECT_EQ(static_cast<TClassEditorInfo*>(GetEditClassInfos()->Items(before))->Caption, "Keep");
  // The list is global, so the test takes its own entry out again.
  GetEditClassInfos()->Delete(before);
}
