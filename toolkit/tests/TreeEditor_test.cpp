/*
 * Drives the toolkit's tree editor window from outside, as an inspector or a user would. An editor
 * is opened through EditTree, EditTreeFor or a property editor, and the tests then look for it
 * among the screen's forms, call its button handlers and compare the edited component with what
 * the window shows. Along the way they cover which pane is visible, how sources are looked up, how
 * the form's description reads back and how broadcasts reach an open editor. Editors outlive the
 * call that opened them, and the stay-on-top flag and the manual clock are global, so the fixture
 * resets them around each test.
 */
#include "toolkit/dctreeed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {

// The directory may already exist from an earlier run; create_directories accepts that, and
// pictures of the same name are meant to share the place.
String EditorPictureDir() {
  auto dir = std::filesystem::path(VELTRANE_BINARY_DIR) / "toolkit-pictures";
  std::filesystem::create_directories(dir);
  return dir.string();
}

class TreeEditorTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterTreeEditors();
    DCStayOnTop = false;
  }
  // Runs from the last form to the first because deleting a form takes it out of the list being
  // walked. Going upwards, deleting index 0 would move the next form into its place and the loop
  // would step over it. The clock is put back here too, so a test that stops at a failed ASSERT
  // does not leave it manual for the next one.
  void TearDown() override {
    // the editors belong to the application: they go with the test
    for (Integer i = Screen->CustomFormCount() - 1; i >= 0; i--)
      if (auto* e = dynamic_cast<TTreeEditForm*>(Screen->CustomForms(i))) delete e;
    DCStayOnTop = false;
    SetManualClock(false);
    ControlsTest::TearDown();
  }
  // Collects the editors afresh from the screen's forms on each call, whether visible or not. The
  // pointers are borrowed, so a result must not be kept across the deletion of an editor.
  static std::vector<TTreeEditForm*> editors() {
    std::vector<TTreeEditForm*> r;
    for (Integer i = 0; i < Screen->CustomFormCount(); i++)
      if (auto* e = dynamic_cast<TTreeEditForm*>(Screen->CustomForms(i))) r.push_back(e);
    return r;
  }
  // The bar is owned by the form and goes with it. Its name matters: the editor's caption is built
  // from it, as in "Object Explorer.StatusBar1".
  static TStatusBar* statusBar(TForm* f) {
    auto* bar = new TStatusBar(f);
    bar->SetName("StatusBar1");
    bar->SetParent(f);
    return bar;
  }
  // The editor of an object's property as the inspector opens it.
  static std::unique_ptr<TPropertyEditor> propertyEditor(TPersistent* obj, const char* prop) {
    const TPropInfo* info = GetPropInfo(obj, prop);
    TClass cls = FindPropertyEditorClass(info, obj->ClassType());
    // With no editor class for the property the result is null, so callers assert on it before
    // they use it.
    if (!cls) return nullptr;
    // NewInstance hands back a bare object; the unique_ptr takes it over at once, before Setup
    // ties it to the one object and property.
    std::unique_ptr<TPropertyEditor> ed(static_cast<TPropertyEditor*>(cls->NewInstance()));
    ed->Setup(nullptr, {obj}, info);
    return ed;
  }
};

}  // namespace

TEST_F(TreeEditorTest, OneEditorPerComponentAndProperty) {
  TForm* f = form();
  auto* tv = make<TTreeView>(f, 0, 0, 100, 100);
  tv->SetName("TreeView1");
  tv->Items()->Add(nullptr, "one");
  TTreeEditForm* first = EditTreeFor(tv, "Items");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Visible());
  EXPECT_EQ(first->EditedComponent(), tv);
  // Another form is shown on top first. Without it the editor would already be the top window, and
  // the check that the second call brings it forward would prove nothing.
  TForm* other = form(100, 100, 10, 10);
  other->Show();
  EXPECT_NE(GetTopWindow(nullptr), first->Handle());
  TTreeEditForm* again = EditTreeFor(tv, "Items");
  EXPECT_EQ(again, first);
  EXPECT_EQ(editors().size(), 1u);
  EXPECT_EQ(GetTopWindow(nullptr), first->Handle());
  // another property is another editor; no source class, no editor
  EXPECT_EQ(EditTree(tv, "Items", nullptr), nullptr);
  EXPECT_EQ(editors().size(), 1u);
}

TEST_F(TreeEditorTest, AMenuOpensWithTheTreeAloneFillingTheWindow) {
  TForm* f = form();
  f->SetName("Form1");
  auto* menu = new TMainMenu(f);
  menu->SetName("MainMenu1");
  auto* file = new TMenuItem(f);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  // Takes the route of the inspector: the property's registered editor class is looked up, and its
  // Edit opens the window, which is then found through editors().
  auto ed = propertyEditor(menu, "Items");
  ASSERT_NE(ed, nullptr);
  ASSERT_EQ(ed->ClassType(), TMenuEdit::StaticClass());
  ed->Edit();
  ASSERT_EQ(editors().size(), 1u);
  TTreeEditForm* e = editors()[0];
  EXPECT_TRUE(dynamic_cast<TDCMenuSource*>(e->TreeView->DefaultSource()));
  Application->ProcessMessages();
  EXPECT_TRUE(e->TreeViewVisible());
  EXPECT_FALSE(e->ListViewVisible());
  EXPECT_FALSE(e->DCListView->Showing());
  // With the list hidden, the tree's pane must take the whole client area of the splitter panel,
  // not just its former share.
  EXPECT_EQ(e->TreeView->Parent()->BoundsRect(), e->SplitterPanel1->ClientRect());
  EXPECT_EQ(e->Caption(), "Object Explorer.MainMenu1");
  ASSERT_NE(e->TreeView->Items()->GetFirstNode(), nullptr);
  EXPECT_EQ(e->TreeView->Items()->GetFirstNode()->Text(), "&File");
}

TEST_F(TreeEditorTest, APanelsPropertyOpensTheListAloneThroughTheCollectionSource) {
  TForm* f = form();
  f->SetName("Form1");
  TStatusBar* bar = statusBar(f);
  bar->Panels()->Add()->SetText("first");
  bar->Panels()->Add()->SetText("second");
  auto ed = propertyEditor(bar, "Panels");
  ASSERT_NE(ed, nullptr);
  ASSERT_EQ(ed->ClassType(), TCollectEdit::StaticClass());
  // The inspector shows a collection as its class name in brackets and offers a dialog instead of
  // text entry, hence both attributes.
  EXPECT_EQ(ed->GetValue(), "(TStatusPanels)");
  EXPECT_TRUE(ed->GetAttributes().Contains(paDialog));
  EXPECT_TRUE(ed->GetAttributes().Contains(paReadOnly));
  ed->Edit();
  ASSERT_EQ(editors().size(), 1u);
  TTreeEditForm* e = editors()[0];
  Application->ProcessMessages();
  EXPECT_FALSE(e->TreeViewVisible());
  EXPECT_TRUE(e->ListViewVisible());
  EXPECT_TRUE(dynamic_cast<TDCCollectSource*>(e->DCListView->Source()));
  EXPECT_EQ(e->DCListView->ViewStyle(), vsReport);
  EXPECT_FALSE(e->DCListView->ShowColumnHeaders());
  EXPECT_EQ(e->DCListView->Items()->Count(), 2);
  EXPECT_EQ(e->Caption(), "Object Explorer.StatusBar1");
  EXPECT_EQ(e->DCListView->Parent()->BoundsRect(), e->SplitterPanel1->ClientRect());

  // Calls the click handler directly. The new panel has to show up twice, in the edited bar's
  // collection and as a third row in the list.
  e->ToolButtonNewItemClick(e->NewBut);
  EXPECT_EQ(bar->Panels()->Count(), 3);
  EXPECT_EQ(e->DCListView->Items()->Count(), 3);
  // This is the editor's own status bar, not the edited one; it names the class of the current
  // item.
  EXPECT_EQ(e->StatusBar1->Panels()->Items(0)->Text(), "TStatusPanel");
}

TEST_F(TreeEditorTest, TheListStylesAndStayingOnTopComeFromThePopUps) {
  TForm* f = form();
  TStatusBar* bar = statusBar(f);
  // The source class is passed explicitly because a status bar's panels have no source registered:
  // FindTreeSourceClass returns null for them, as a later test checks.
  TTreeEditForm* e = EditTree(bar, "Panels", TDCCollectSource::StaticClass());
  ASSERT_NE(e, nullptr);
  Application->ProcessMessages();
  e->ListStyle1->Click();
  EXPECT_EQ(e->DCListView->ViewStyle(), vsList);
  e->ReportStyle->Click();
  EXPECT_EQ(e->DCListView->ViewStyle(), vsReport);
  // In report style the single column is as wide as the list's client area.
  EXPECT_EQ(e->DCListView->Column(0)->Width(), e->DCListView->ClientWidth());
  // The check marks are read only after the menu's popup handler has run, as it would before the
  // menu is shown. Clicking a style changes the list; the handler then brings the marks in line
  // with it.
  e->PopupMenu2Popup(e->PopupMenu2);
  EXPECT_TRUE(e->ReportStyle->Checked());
  EXPECT_FALSE(e->ListStyle1->Checked());
  e->LargeIconStyle1->Click();
  e->PopupMenu2Popup(e->PopupMenu2);
  EXPECT_TRUE(e->LargeIconStyle1->Checked());
  EXPECT_FALSE(e->ReportStyle->Checked());

  EXPECT_EQ(e->FormStyle(), fsNormal);
  // Two menu items switch the same setting. One turns it on and the other turns it off, and after
  // each click both must carry the same mark.
  e->StayonTop1->Click();
  EXPECT_EQ(e->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(e->miStayonTop->Checked());
  EXPECT_TRUE(e->StayonTop1->Checked());
  e->miStayonTop->Click();
  EXPECT_EQ(e->FormStyle(), fsNormal);
  EXPECT_FALSE(e->miStayonTop->Checked());
  EXPECT_FALSE(e->StayonTop1->Checked());
  EXPECT_EQ(e->miStayonTop->Caption(), "Stay on top");
  EXPECT_EQ(e->InspBut->Hint(), "Properties");
  EXPECT_EQ(e->ReportStyle->Caption(), "&Report");
}

TEST_F(TreeEditorTest, ATreeViewsItemsShowAsTreeAndAsTheListOfTheSelectedLevel) {
  // Time moves only as the test lets it, so the wait for the tree's delayed selection does not
  // depend on the machine's speed.
  SetManualClock(true);
  TForm* f = form(200, 200, 500, 40);
  f->SetName("Form1");
  auto* tv = make<TTreeView>(f, 0, 0, 150, 150);
  tv->SetName("TreeView1");
  const char* tops[] = {"Europe", "Asia"};
  for (const char* t : tops) {
    TTreeNode* top = tv->Items()->Add(nullptr, t);
    // Each of the two tops gets three countries with two cities each, so the list's row count
    // tells which level it shows: 3 for a top, 2 for a country.
    for (int i = 1; i <= 3; i++) {
      TTreeNode* country = tv->Items()->AddChild(top, String(t) + " country " + IntToStr(i));
      for (int c = 1; c <= 2; c++) tv->Items()->AddChild(country, "City " + IntToStr(c));
    }
  }
  f->Show();
  TTreeEditForm* e = EditTreeFor(tv, "Items");
  ASSERT_NE(e, nullptr);
  // A fixed size comes before the checks on the pane's width and before the picture.
  e->SetBounds(40, 40, 381, 323);
  Application->ProcessMessages();
  EXPECT_EQ(e->Caption(), "Object Explorer.TreeView1");
  EXPECT_TRUE(e->TreeViewVisible());
  EXPECT_TRUE(e->ListViewVisible());
  EXPECT_EQ(e->TreeView->Parent()->Width(), 180);
  EXPECT_LT(e->TreeView->Parent()->Left(), e->DCListView->Parent()->Left());
  for (TSpeedButton* b : {e->RefrBut, e->UpBut, e->InspBut, e->NewBut, e->NewSubButton, e->DeleteButton}) {
    EXPECT_EQ(b->Width(), 35);
    EXPECT_EQ(b->Height(), 35);
  }

  TTreeNode* europe = e->TreeView->Items()->GetFirstNode();
  ASSERT_NE(europe, nullptr);
  europe->Expand(false);
  e->TreeView->SetFocus();
  e->TreeView->SetSelected(europe);
  // Until this has run the list may still show the former level, so its rows are read only
  // afterwards.
  RunMessagesFor(200);  // the tree tells its selection after its delay
  ASSERT_EQ(e->DCListView->Items()->Count(), 3);
  EXPECT_EQ(e->DCListView->Items()->Item(0)->Caption(), "Europe country 1");
  EXPECT_EQ(e->StatusBar1->Panels()->Items(0)->Text(), "TTreeNode");
  EXPECT_TRUE(e->NewBut->Enabled());
  // Europe is a top-level node, so there is no level to go up to; the button comes alive once a
  // country is selected.
  EXPECT_FALSE(e->UpBut->Enabled());
  ASSERT_TRUE(SaveWindowToPng(e->Handle(), (EditorPictureDir() + "/tree-editor.png").c_str()));

  // the list follows the tree's selection
  TTreeNode* second = europe->GetFirstChild()->GetNextSibling();
  e->TreeView->SetSelected(second);
  RunMessagesFor(200);
  EXPECT_EQ(e->DCListView->Items()->Count(), 2);
  EXPECT_TRUE(e->UpBut->Enabled());
  e->UpButClick(e->UpBut);
  RunMessagesFor(200);
  EXPECT_EQ(e->TreeView->Selected(), europe);
  // the source reaches the edited tree: a sub item of the selection
  e->ToolButtonNewSubItemClick(e->NewSubButton);
  // Counted in the edited tree, not in the editor's copy: Europe had three countries, and the new
  // sub item makes four.
  EXPECT_EQ(tv->Items()->GetFirstNode()->Count(), 4);
}

// The registry holds two kinds of entry, those with a source class and those with a caption only.
// The loop looks for the caption entries by class, property, exact caption and a null source. The
// lookups after it show that such an entry does not get in the way: TMainMenu still finds its
// source although TMenu has a caption entry for the same property, while a status bar, which has
// nothing else for Panels, gets null.
TEST_F(TreeEditorTest, CollectionsAreOfferedUnderTheirEditorsCaptionsWithoutHidingTheirSources) {
  struct Case {
    TClass component;
    const char* prop;
    const char* caption;
  };
  const auto& entries = TreeSourceClasses();
  for (Case c : {Case{TDCMultiSource::StaticClass(), "Sources", "Edit Sources..."},
                 Case{TCoolBar::StaticClass(), "Bands", "Ban&ds Editor..."},
                 Case{TMenu::StaticClass(), "Items", "Menu Designer..."},
                 Case{THeader::StaticClass(), "Sections", "Sectio&ns Editor..."},
                 Case{THeaderControl::StaticClass(), "Sections", "Sectio&ns Editor..."},
                 Case{TStatusBar::StaticClass(), "Panels", "&Panels Editor..."},
                 Case{TListView::StaticClass(), "Columns", "Co&lumns Editor..."}}) {
    bool found = false;
    for (const TTreeSourceClassInfo& e : entries)
      found |= e.ComponentClass == c.component && SameText(e.PropName, c.prop) && e.Caption == c.caption &&
               !e.SourceClass;
    EXPECT_TRUE(found) << c.component->Name << "." << c.prop;
  }
  // a caption entry never stands in for a source
  EXPECT_EQ(FindTreeSourceClass(TMainMenu::StaticClass(), "Items")->SourceClass, TDCMenuSource::StaticClass());
  EXPECT_EQ(FindTreeSourceClass(TStatusBar::StaticClass(), "Panels"), nullptr);
  EXPECT_EQ(FindTreeSourceClass(TCustomTreeView::StaticClass(), "Items")->SourceClass,
            TDCTreeViewSource::StaticClass());
  // The list view's source is found under an empty property name.
  EXPECT_EQ(FindTreeSourceClass(TCustomListView::StaticClass(), "")->SourceClass, TDCListViewSource::StaticClass());
}

// A cool bar's bands and an old-style header's sections are edited in the list
// as a status bar's panels are; what the editor did is in the form's description.
TEST_F(TreeEditorTest, BandsAndSectionsAreAddedDeletedAndMovedInTheEditor) {
  // Each case builds its control with three named entries; everything after that goes through the
  // property name, so one body serves both classes.
  struct Case {
    const char* prop;
    std::function<TControl*(TForm*)> make;
  };
  const Case cases[] = {
      {"Bands",
       [](TForm* f) -> TControl* {
         auto* bar = new TCoolBar(f);
         bar->SetName("CoolBar1");
         bar->SetParent(f);
         for (const char* t : {"first", "second", "third"}) bar->Bands()->Add()->SetText(t);
         return bar;
       }},
      {"Sections",
       [](TForm* f) -> TControl* {
         auto* header = new THeader(f);
         header->SetName("Header1");
         header->SetParent(f);
         for (const char* t : {"first", "second", "third"}) header->Sections()->Add()->SetText(t);
         return header;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prop);
    TForm* f = form(300, 200, 10, 10);
    f->SetName("Form1");
    TControl* control = c.make(f);
    f->Show();
    auto ed = propertyEditor(control, c.prop);
    ASSERT_NE(ed, nullptr);
    ASSERT_EQ(ed->ClassType(), TCollectEdit::StaticClass());
    ed->Edit();
    // Exactly one editor also on the second round, which is why the first round deletes its own at
    // the end.
    ASSERT_EQ(editors().size(), 1u);
    TTreeEditForm* e = editors()[0];
    Application->ProcessMessages();
    EXPECT_FALSE(e->TreeViewVisible());
    ASSERT_TRUE(e->ListViewVisible());
    // Fetched by property name, so the test needs neither class's own accessor.
    auto* collection = dynamic_cast<TCollection*>(GetObjectProp(control, c.prop));
    ASSERT_NE(collection, nullptr);
    TDCListView* list = e->DCListView;
    // Reads the rows anew at each call, so it can be compared before and after the edits.
    auto captions = [&] {
      std::vector<String> r;
      for (Integer i = 0; i < list->Items()->Count(); i++) r.push_back(list->Items()->Item(i)->Caption());
      return r;
    };
    EXPECT_EQ(captions(), (std::vector<String>{"first", "second", "third"}));
    if (String(c.prop) == "Bands") {
      ASSERT_TRUE(SaveWindowToPng(e->Handle(), (EditorPictureDir() + "/tree-editor-bands.png").c_str()));
    }

    // Add: a fourth item; delete the second; move the last before the first.
    e->ToolButtonNewItemClick(e->NewBut);
    ASSERT_EQ(collection->Count(), 4);
    // renamed as in the list: the caption is the item's text
    ASSERT_EQ(list->Items()->Count(), 4);
    // The row gives its key, and the rename goes through the list's source by that key. The next
    // check reads the collection itself to see that the text arrived there.
    list->Source()->RenameNode(static_cast<TDCListItem*>(list->Items()->Item(3))->Key(), "added");
    EXPECT_EQ(GetStrProp(collection->Items(3), "Text"), "added");
    // Only the second row may be selected when the delete handler runs; a selection left over from
    // adding would put another item at risk. What remains is first, third, added.
    list->ClearSelection();
    list->Items()->Item(1)->SetSelected(true);
    list->SetFocus();
    e->ToolButtonDeleteClick(e->DeleteButton);
    ASSERT_EQ(collection->Count(), 3);
    auto* last = static_cast<TDCListItem*>(list->Items()->Item(2));
    // naInsert places the item before its target, so "added" moves from index 2 to 0 and the
    // others shift down: added, first, third.
    last->MoveTo(list->Items()->Item(0), naInsert);
    std::vector<String> texts;
    for (Integer i = 0; i < collection->Count(); i++)
      texts.push_back(GetStrProp(collection->Items(i), "Text"));
    EXPECT_EQ(texts, (std::vector<String>{"added", "first", "third"}));
    EXPECT_EQ(captions(), texts);

    // The form's description holds the edited collection and reads back the same.
    String written = ComponentToString(f), before = ComponentToString(control);
    // The editor goes before the form that owns the component it edits.
    delete e;
    dispose(f);
    TComponent* copy = described(written)->FindComponent(String(c.prop) == "Bands" ? "CoolBar1" : "Header1");
    ASSERT_NE(copy, nullptr);
    auto* read = dynamic_cast<TCollection*>(GetObjectProp(copy, c.prop));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Count(), 3);
    for (Integer i = 0; i < 3; i++)
      EXPECT_EQ(GetStrProp(read->Items(i), "Text"), texts[size_t(i)]);
    // Compares every written property of the control, not just the three texts.
    EXPECT_EQ(ComponentToString(copy), before);
  }
}

TEST_F(TreeEditorTest, TheToolkitsMessagesRenameAnswerAndCloseTheEditor) {
  TForm* f = form();
  TStatusBar* bar = statusBar(f);
  TTreeEditForm* e = EditTree(bar, "Panels", TDCCollectSource::StaticClass());
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(BroadcastMessageUntilHandled(DCM_ISTREEEDITOR, 0, 0));  // answered, so handled

  // The message carries the component and a pointer to its new name, both as integers, so the
  // string has to live through the call. The bar's own name is never changed here: the caption
  // must follow from the message alone.
  String renamed = "Bar2";
  BroadcastMessage(DCM_METHODSHOW, reinterpret_cast<NativeInt>(f), reinterpret_cast<NativeInt>(&renamed));
  EXPECT_EQ(e->Caption(), "Object Explorer.StatusBar1");  // another component's rename
  BroadcastMessage(DCM_METHODSHOW, reinterpret_cast<NativeInt>(bar), reinterpret_cast<NativeInt>(&renamed));
  EXPECT_EQ(e->Caption(), "Object Explorer.Bar2");

  BroadcastMessage(DCM_CLOSEEDITORS, 0, 0);
  // The window is looked for only once pending messages have run, and e is not used again after
  // the broadcast.
  Application->ProcessMessages();
  EXPECT_TRUE(editors().empty());
}
