/*
 * Tests the toolkit's design-time services: component pop-up menus, property and component
 * editors, the form designer, change notifiers and grouped actions. Small classes with known
 * verbs, actions and properties are registered, a service is run on them, and the outcome is read
 * from vectors that their handlers fill. Designer effects are mostly read from a log that hears
 * the toolkit's broadcasts from the moment it is constructed. Registrations, the dialog hook, the
 * current group and the notifier list outlive a single test, so tests that change the hook, group
 * or list put them back or empty them before they end.
 */
#include "toolkit/DCGen.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/Clipbrd.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/MenuTestKit.h"
#include "toolkit/dcFileNameEdit.h"

namespace {

// An object with editor verbs (Alpha, Beta) and an action of its ancestor (Gamma).
class TVerbBase : public TComponent {
  DECLARE_CLASS(TVerbBase, TComponent)
  explicit TVerbBase(TComponent* Owner) : TComponent(Owner) {}
};
IMPLEMENT_CLASS(TVerbBase, p) {}

class TVerbTarget : public TVerbBase {
  DECLARE_CLASS(TVerbTarget, TVerbBase)
  explicit TVerbTarget(TComponent* Owner) : TVerbBase(Owner) {}
  std::vector<String> ran;
  // The action is registered for TVerbBase, yet the method is published by this descendant, so
  // running Gamma depends on finding the name on the object's own class.
  void GammaClick(TObject*) { ran.push_back("Gamma"); }
};
IMPLEMENT_CLASS(TVerbTarget, p) { p.Method("GammaClick", &TVerbTarget::GammaClick); }

class TAlphaBetaEditor : public TComponentEditor {
  DECLARE_CLASS(TAlphaBetaEditor, TComponentEditor)
  TAlphaBetaEditor() = default;
  Integer GetVerbCount() override { return 2; }
  String GetVerb(Integer i) override { return i == 0 ? "Alpha" : "Beta"; }
  // The cast is unchecked, so this editor may be registered for TVerbTarget or its descendants
  // only. Recording the verb's caption lets a test see which index was run.
  void ExecuteVerb(Integer i) override { static_cast<TVerbTarget*>(Component())->ran.push_back(GetVerb(i)); }
};
IMPLEMENT_CLASS(TAlphaBetaEditor, p) {}

void RegisterVerbTarget() {
  // Registrations last for the whole process, while the fixture's SetUp and a plain test both call
  // this function. The flag lets them through once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterComponentEditor(TVerbTarget::StaticClass(), TAlphaBetaEditor::StaticClass());
  RegisterAction("Gamma", TVerbBase::StaticClass(), "GammaClick");
}

// Records the toolkit broadcasts it hears.
class TBroadcastLog : public TMessageAnswer {
public:
  struct Heard {
    Cardinal Msg;
    NativeInt WParam;
    NativeInt LParam;
    // The items are copied while the message is being answered, so the log does not depend on the
    // sender's list living on.
    std::vector<void*> List;  // of 2026 and 2036
    String Text;              // of 2025
  };
  std::vector<Heard> heard;
  void AnswerMessage(TDCMessage& m) override {
    Heard h{m.Msg, m.WParam, m.LParam, {}, {}};
    // Only for these two messages is WParam read as a TList pointer. For others it can be a plain
    // number, such as group 41 in DCM_ACTIONSREMOVED, and must not be dereferenced.
    if (m.Msg == DCM_OBJECTSMODIFIED || m.Msg == DCM_SELECTIONCHANGED)
      for (Integer i = 0; i < reinterpret_cast<TList*>(m.WParam)->Count(); i++)
        h.List.push_back(reinterpret_cast<TList*>(m.WParam)->Items(i));
    if (m.Msg == DCM_METHODSHOW) h.Text = *reinterpret_cast<String*>(m.LParam);
    heard.push_back(h);
  }
  // Returns copies in the order heard, so size() counts the broadcasts of one kind and back() is
  // the latest of them.
  std::vector<Heard> Of(Cardinal msg) const {
    std::vector<Heard> r;
    for (const Heard& h : heard)
      if (h.Msg == msg) r.push_back(h);
    return r;
  }
};

class TForm1 : public TForm {
  DECLARE_CLASS(TForm1, TForm)
  explicit TForm1(TComponent* Owner) : TForm(Owner) {}
};
IMPLEMENT_CLASS(TForm1, p) {}

// Reads the top level only, in menu order. A separator line appears as "-".
std::vector<String> captions(TMenu* m) {
  std::vector<String> r;
  for (Integer i = 0; i < m->Items()->Count(); i++) r.push_back(m->Items()->Items(i)->Caption());
  return r;
}

// A form whose panel carries a pop-up menu of Cut and Paste.
class ComponentPopupTest : public ControlsTest {
protected:
  // The base SetUp comes first because the form is made with its help. The host owns the panel,
  // both menus and the target, so a test may delete the target early but need not free anything.
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterVerbTarget();
    host = ControlsTest::form(300, 200, 100, 100);
    panel = new TPanel(host);
    panel->SetParent(host);
    panel->SetBounds(10, 10, 200, 120);
    found = new TPopupMenu(host);
    cut = NewItem("Cut", 0, false, true, TNotifyEvent(this, &ComponentPopupTest::Heard), 0, "Cut1");
    paste = NewItem("Paste", 0, false, true, TNotifyEvent(this, &ComponentPopupTest::Heard), 0, "Paste1");
    found->Items()->Add(cut);
    found->Items()->Add(paste);
    found->OnPopup = TNotifyEvent(this, &ComponentPopupTest::Popped);
    panel->SetPopupMenu(found);
    view = new TPopupMenu(host);
    target = new TVerbTarget(host);
  }
  // Clicks are noted by caption, so a copied item and its original leave the same entry. Tests
  // must compare pointers to tell the two apart.
  void Heard(TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)->Caption()); }
  void Popped(TObject*) { popped++; }

  TForm* host = nullptr;
  TPanel* panel = nullptr;
  TPopupMenu* found = nullptr;
  TPopupMenu* view = nullptr;
  TMenuItem* cut = nullptr;
  TMenuItem* paste = nullptr;
  TVerbTarget* target = nullptr;
  std::vector<String> clicked;
  int popped = 0;
};

}  // namespace

TEST_F(ComponentPopupTest, VerbsAndActionsComeAboveTheCopiedMenu) {
  BuildComponentPopup(panel, view, target);
  EXPECT_EQ(popped, 1);  // the found menu's OnPopup ran first
  // The order is fixed: editor verbs, registered actions, a separator, then the copy of the found
  // menu.
  ASSERT_EQ(captions(view), (std::vector<String>{"Alpha", "Beta", "Gamma", "-", "Cut", "Paste"}));
  std::vector<NativeInt> tags;
  for (Integer i = 0; i < 3; i++) tags.push_back(view->Items()->Items(i)->Tag());
  // Tags keep the two kinds of command apart: verbs count from 1000 and actions from 2000, so
  // Beta, verb 1, has 1001 and Gamma, action 0, has 2000.
  EXPECT_EQ(tags, (std::vector<NativeInt>{1000, 1001, 2000}));
  // The copies are new items that click like their originals.
  TMenuItem* copiedCut = view->Items()->Items(4);
  EXPECT_NE(copiedCut, cut);
  // The found menu still has both its items, so they were copied and not moved.
  EXPECT_EQ(found->Items()->Count(), 2);
  copiedCut->Click();
  EXPECT_EQ(clicked, std::vector<String>{"Cut"});
  // Item 2 (Gamma) is clicked before item 1 (Beta), so the recorded order also shows that each
  // item runs its own command.
  view->Items()->Items(2)->Click();
  view->Items()->Items(1)->Click();
  EXPECT_EQ(target->ran, (std::vector<String>{"Gamma", "Beta"}));
  EXPECT_EQ(view->Name(), "");  // the copy leaves the view's menu its own name

  // Built again, the menu holds one copy, not two.
  BuildComponentPopup(panel, view, target);
  // Six is two verbs, one action, the separator and two copies. A rebuild that did not clear the
  // menu first would give more.
  EXPECT_EQ(view->Items()->Count(), 6);
}

TEST_F(ComponentPopupTest, AnObjectWithoutVerbsGetsTheMenuAloneFromAParent) {
  // The panel's child has no menu of its own: the panel's is found.
  auto* label = new TButton(host);
  label->SetParent(panel);
  auto* plain = new TComponent(host);
  // A plain TComponent has no verbs and is no TVerbBase, so neither Alpha, Beta nor Gamma applies.
  // With nothing above the copy, the separator is left out too.
  BuildComponentPopup(label, view, plain);
  EXPECT_EQ(captions(view), (std::vector<String>{"Cut", "Paste"}));
  view->Items()->Items(1)->Click();
  EXPECT_EQ(clicked, std::vector<String>{"Paste"});
  // Nothing to copy and nothing to offer: an empty menu.
  panel->SetPopupMenu(nullptr);
  BuildComponentPopup(label, view, plain);
  // The view still held Cut and Paste from the first build, so zero also proves that the menu is
  // emptied when nothing replaces its items.
  EXPECT_EQ(view->Items()->Count(), 0);
}

TEST_F(ComponentPopupTest, AClickAfterTheObjectWentDoesNothing) {
  BuildComponentPopup(panel, view, target);
  // The item belongs to the view's menu and outlives the target, so its click handler must notice
  // that the target has gone instead of calling into freed memory.
  TMenuItem* alpha = view->Items()->Items(0);
  delete target;
  target = nullptr;
  alpha->Click();  // clean under AddressSanitizer
  SUCCEED();
}

using menutest::whenOpen;

// The look, for a person to check: verbs, the line, the copied items.
TEST_F(ComponentPopupTest, ShowsTheMenuAtTheClickPoint) {
  host->Show();
  Application->ProcessMessages();
  TRect where{};
  Integer lines = 0;
  // The callback is set up before the menu opens, because ShowComponentPopup does not return while
  // the menu is up. The window and its item count are therefore read inside, and checked
  // afterwards.
  whenOpen([&] {
    HWND w = GetOpenMenuWindow();
    GetWindowRect(w, &where);
    lines = GetMenuItemCount(view->Handle());
    if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
      SaveWindowToPng(w, (String(dir) + "/component-popup.png").c_str());
    // Escape closes the menu, which lets ShowComponentPopup return without running a command.
    SimulateKey(VK_ESCAPE, true);
    SimulateKey(VK_ESCAPE, false);
  });
  ShowComponentPopup(panel, view, target, TPoint{140, 90});
  // The point is taken as screen coordinates: the menu window's corner must land exactly on 140,
  // 90, not at an offset from the panel or the host.
  EXPECT_EQ(where.Left, 140);
  EXPECT_EQ(where.Top, 90);
  EXPECT_EQ(lines, 6);
}

// ---------------------------------------------------------------------------

TEST(DesignServices, DisplayNamesNameTheClass) {
  TButton button(nullptr);
  button.SetName("Button1");
  EXPECT_EQ(GetComponentDisplayName(&button), "Button1: TButton");
  TForm form(nullptr);
  form.SetName("Form1");
  form.SetCaption("Orders");
  // The object is a plain TForm, so "TForm1" is not its class name but its own name with a T in
  // front. With an empty caption the real class is shown, as the next case checks.
  EXPECT_EQ(GetComponentDisplayName(&form), "Form1: TForm1");
  form.SetCaption("");
  EXPECT_EQ(GetComponentDisplayName(&form), "Form1: TForm");
  EXPECT_EQ(GetComponentDisplayName(nullptr), "");
}

TEST(DesignServices, FontSizesAreListedInOrder) {
  TFontSizePropEdit e;
  std::vector<String> sizes;
  e.GetValues([&](const String& s) { sizes.push_back(s); });
  // The order is numeric. Sorted as text, "10" would come before "8".
  EXPECT_EQ(sizes, (std::vector<String>{"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28",
                                        "36", "48", "72"}));
  EXPECT_TRUE(e.GetAttributes().Contains(paValueList));
}

TEST(DesignServices, TheDefaultRegistrationsServeTheProbesAndFonts) {
  // The platform brings no standard editors, so the toolkit registered them.
  EXPECT_TRUE(DCStandardEditorsRegistered);
  // A lookup needs both the property's type information and the class that holds it, since an
  // editor can be registered for a type or for one named property of a class.
  EXPECT_EQ(FindPropertyEditorClass(GetPropInfo(TMClass::StaticClass(), "c"), TMClass::StaticClass()),
            TColorProperty::StaticClass());
  EXPECT_EQ(FindPropertyEditorClass(GetPropInfo(TFont::StaticClass(), "Size"), TFont::StaticClass()),
            TFontSizePropEdit::StaticClass());
  EXPECT_EQ(FindPropertyEditorClass(GetPropInfo(TFakeComponent::StaticClass(), "NN"), TFakeComponent::StaticClass()),
            TFakePropertyEditor::StaticClass());
  EXPECT_EQ(FindPropertyEditorClass(GetPropInfo(TButton::StaticClass(), "Cursor"), TButton::StaticClass()),
            TCursorProperty::StaticClass());
  TFakeComponent fake(nullptr);
  // The caller owns the editor it gets back, so the unique_ptr frees it. No designer is needed to
  // find one.
  std::unique_ptr<TComponentEditor> e(GetComponentEditor(&fake, nullptr));
  EXPECT_EQ(e->ClassType(), TFakeComponentEditor::StaticClass());
}

namespace {
class TFileHolder : public TComponent {
  DECLARE_CLASS(TFileHolder, TComponent)
  explicit TFileHolder(TComponent* Owner) : TComponent(Owner) {}
  String FileName;
};
// Publishing the field under this name is what lets EditObjectProperty and TObjectWrapper find it
// by a string.
IMPLEMENT_CLASS(TFileHolder, p) { p.Prop("FileName", &TFileHolder::FileName); }
}  // namespace

// Opening one named property's editor: the file-name editor's open dialog.
TEST(DesignServices, ANamedPropertyOpensItsEditor) {
  TFileHolder holder(nullptr);
  holder.FileName = "/data/old.sql";
  TCommonDialogRequest seen;
  // The hook answers in place of a real dialog; returning true stands for OK. The former hook is
  // kept so that it can be put back.
  TCommonDialogHook previous = SetCommonDialogHook([&](TCommonDialogRequest& r) {
    // The request is copied before its file name is overwritten, so seen keeps the old name that
    // the editor passed in.
    seen = r;
    r.FileName = "/data/new.sql";
    return true;
  });
  // The property is published as "FileName", so this also shows that the name is matched without
  // regard to case. An unknown name gives false.
  EXPECT_TRUE(EditObjectProperty(&holder, "filename"));
  EXPECT_FALSE(EditObjectProperty(&holder, "Missing"));
  SetCommonDialogHook(previous);
  EXPECT_EQ(seen.Kind, cdkOpen);
  EXPECT_EQ(seen.Filter, SDefaultFileFilter);
  EXPECT_EQ(seen.FileName, "/data/old.sql");
  EXPECT_EQ(holder.FileName, "/data/new.sql");
  // Cancelled: the value stays.
  previous = SetCommonDialogHook([](TCommonDialogRequest&) { return false; });
  TObjectWrapper{&holder, "FileName"}.Edit();
  SetCommonDialogHook(previous);
  EXPECT_EQ(holder.FileName, "/data/new.sql");
}

TEST(DesignServices, AFormDesignerFindsAndReports) {
  InitApplication();
  TForm1 form(nullptr);
  form.SetName("Form1");
  auto* button = new TButton(&form);
  button->SetName("Button1");
  // A second root, so that the component it owns lies outside the form being designed and its name
  // must be qualified with its owner's.
  TComponent other(nullptr);
  other.SetName("Other1");
  auto* foreign = new TComponent(&other);
  foreign->SetName("Thing1");
  TBroadcastLog log;
  {
    // The designer lives in a block of its own so that its destruction is tested too: it is found
    // in the list while it exists and must be gone after the brace.
    TFDesigner d(&form);
    EXPECT_EQ(DesignerList()->FindByRoot(&form), &d);
    EXPECT_EQ(GetComponentFormDesigner(button), &d);
    // The root itself can be looked up by name, and "form1" finding Form1 shows that case is
    // ignored.
    EXPECT_EQ(d.GetComponent("form1"), &form);
    EXPECT_EQ(d.GetComponent("Button1"), button);
    EXPECT_EQ(d.GetComponent("Nothing"), nullptr);
    EXPECT_EQ(d.GetRootClassName(), "TForm1");
    EXPECT_EQ(d.GetComponentName(button), "Button1");
    EXPECT_EQ(d.GetComponentName(foreign), "Other1.Thing1");

    // A change with nothing selected names the root.
    d.Modified();
    auto mod = log.Of(DCM_OBJECTSMODIFIED);
    ASSERT_EQ(mod.size(), 1u);
    EXPECT_EQ(mod[0].List, std::vector<void*>{&form});
    // The root does not stay selected.
    std::vector<TPersistent*> sel;
    d.GetSelections(sel);
    EXPECT_TRUE(sel.empty());

    d.SelectComponent(button);
    auto changed = log.Of(DCM_SELECTIONCHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].List, std::vector<void*>{button});
    // WParam carries the list of selected objects and LParam the designer that sent it, so a
    // listener can tell several designers apart.
    EXPECT_EQ(changed[0].LParam, reinterpret_cast<NativeInt>(&d));
    EXPECT_TRUE(d.IsComponentSelected(button));
    d.Modified();
    EXPECT_EQ(log.Of(DCM_OBJECTSMODIFIED).back().List, std::vector<void*>{button});
    // A removed component leaves the selection.
    d.Notification(button, opRemove);
    EXPECT_FALSE(d.IsComponentSelected(button));

    d.Notification(button, opInsert);
    ASSERT_EQ(log.Of(DCM_COMPONENTINSERTED).size(), 1u);
    EXPECT_EQ(log.Of(DCM_COMPONENTINSERTED)[0].WParam, reinterpret_cast<NativeInt>(button));

    d.ShowMethod("Button1Click", nullptr);
    // CreateMethod sends the same message as ShowMethod. The object goes in WParam, and a null
    // object, as in the call above, is replaced by the root form.
    d.CreateMethod("Button1Enter", button);
    auto shown = log.Of(DCM_METHODSHOW);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].WParam, reinterpret_cast<NativeInt>(&form));
    EXPECT_EQ(shown[0].Text, "Button1Click");
    EXPECT_EQ(shown[1].WParam, reinterpret_cast<NativeInt>(button));

    // Component text on the clipboard is enough to allow pasting; Button2 need not exist anywhere.
    // An emptied clipboard refuses it.
    Clipboard()->SetAsText("object Button2: TButton end");
    EXPECT_TRUE(d.CanPaste());
    Clipboard()->Clear();
    EXPECT_FALSE(d.CanPaste());
  }
  EXPECT_EQ(DesignerList()->FindByRoot(&form), nullptr);
  EXPECT_EQ(GetComponentFormDesigner(button), nullptr);
}

TEST(DesignServices, ChangeNotifiersHearTheirObjectsOnly) {
  InitApplication();
  TForm form(nullptr);
  auto* a = new TButton(&form);
  auto* b = new TButton(&form);
  std::vector<TObject*> told;
  struct Listener : TObject {
    std::vector<TObject*>* told;
    void Changed(TObject* obj, TList* list) { told->push_back(obj); }
  } listener;
  // A local struct cannot capture the test's variables, so it is given a pointer to the vector.
  listener.told = &told;
  TPCNotifyProc proc(&listener, &Listener::Changed);
  PCNotifiers()->Add(a, proc);
  PCNotifiers()->Add(b, proc);
  TFDesigner d(&form);
  d.SelectComponent(b);
  d.Modified();
  // The same procedure is registered for both buttons, so a single entry naming b shows that the
  // filter is the object and not the listener.
  EXPECT_EQ(told, std::vector<TObject*>{b});
  // The listener is a local, so its entries must leave the shared list before the test ends. The
  // second Modified then adds nothing to told.
  PCNotifiers()->RemoveObject(a);
  PCNotifiers()->RemoveObject(b);
  d.Modified();
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(PCNotifiers()->Count(), 0);
}

TEST(DesignServices, FreeingAGroupDropsItsActions) {
  RegisterVerbTarget();
  TBroadcastLog log;
  TVerbTarget target(nullptr);
  TActionEditor e;
  e.Setup(&target, nullptr);
  // The count is measured and not assumed, since other registrations may also offer actions for
  // this object.
  Integer before = e.GetVerbCount();
  Integer saved = DCCurrentGroup;
  // An action belongs to the group that is current when RegisterAction runs, so the number is set
  // just around that call and then restored.
  DCCurrentGroup = 41;
  // With no class given the action is still offered to the target. The callback casts unchecked,
  // so it may be run on a TVerbTarget only.
  RegisterAction("Everyone", nullptr, [](TObject* o) { static_cast<TVerbTarget*>(o)->ran.push_back("Everyone"); });
  DCCurrentGroup = saved;
  ASSERT_EQ(e.GetVerbCount(), before + 1);
  // A new action is added at the end, so the old count is its index.
  EXPECT_EQ(e.GetVerb(before), "Everyone");
  e.ExecuteVerb(before);
  EXPECT_EQ(target.ran, std::vector<String>{"Everyone"});
  FreeEditorGroup(41);
  // The editor is not set up again, so the count must come from the current registrations and not
  // from a list taken during Setup.
  EXPECT_EQ(e.GetVerbCount(), before);
  ASSERT_EQ(log.Of(DCM_ACTIONSREMOVED).size(), 1u);
  EXPECT_EQ(log.Of(DCM_ACTIONSREMOVED)[0].WParam, 41);
  // A plain component is not of the action's classes.
  TComponent plain(nullptr);
  e.Setup(&plain, nullptr);
  // Everyone went with its group and Gamma asks for a TVerbBase, so nothing is left to offer here.
  EXPECT_EQ(e.GetVerbCount(), 0);
}
