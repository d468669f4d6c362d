/*
 * Lets the user browse and edit the items of a component's property in a form with a tree and a
 * list, both fed by a TTreeSource. EditTree brings up the form already open for that component and
 * property, or creates one, gives the source its root and calls Setup, which picks the views and
 * shows the form. Selecting a tree node fills the list, sets the buttons and is broadcast together
 * with the component's designer. Broadcasts that come in through AnswerMessage rename or close the
 * form. The property editors at the end open these forms and are registered during program start.
 */
#include "toolkit/dctreeed.h"

#include <algorithm>

#include "platform/Resources.h"
#include "platform/Streaming.h"
#include "toolkit/dcconsts.h"

// Shared by all tree forms: the constructor reads it and StayOnTopClick changes it. Other forms
// that are already open keep their own state.
bool DCStayOnTop = false;

IMPLEMENT_CLASS(TTreeEditForm, p) {
  using F = TTreeEditForm;
  // These strings are the names under which form streaming finds fields and handlers, so they must
  // agree with the form's resource. The constructor uses most of the fields without a null test.
  p.Field("Panel1", &F::Panel1);
  p.Field("Panel3", &F::Panel3);
  p.Field("RefrBut", &F::RefrBut);
  p.Field("UpBut", &F::UpBut);
  p.Field("InspBut", &F::InspBut);
  p.Field("NewBut", &F::NewBut);
  p.Field("NewSubButton", &F::NewSubButton);
  p.Field("DeleteButton", &F::DeleteButton);
  p.Field("StatusBar1", &F::StatusBar1);
  p.Field("SplitterPanel1", &F::SplitterPanel1);
  p.Field("DCListView", &F::DCListView);
  p.Field("TreeView", &F::TreeView);
  p.Field("SaveDialog", &F::SaveDialog);
  p.Field("OpenDialog", &F::OpenDialog);
  p.Field("PopupMenu1", &F::PopupMenu1);
  p.Field("miStayonTop", &F::miStayonTop);
  p.Field("PopupMenu2", &F::PopupMenu2);
  p.Field("StayonTop1", &F::StayonTop1);
  p.Field("N1", &F::N1);
  p.Field("LargeIconStyle1", &F::LargeIconStyle1);
  p.Field("SmalIconStyle1", &F::SmalIconStyle1);
  p.Field("ListStyle1", &F::ListStyle1);
  p.Field("ReportStyle", &F::ReportStyle);
  p.Field("DCPropStore1", &F::DCPropStore1);
  p.Method("RefrButClick", &F::RefrButClick);
  p.Method("UpButClick", &F::UpButClick);
  p.Method("InspButClick", &F::InspButClick);
  p.Method("ToolButtonNewItemClick", &F::ToolButtonNewItemClick);
  p.Method("ToolButtonNewSubItemClick", &F::ToolButtonNewSubItemClick);
  p.Method("ToolButtonDeleteClick", &F::ToolButtonDeleteClick);
  p.Method("TreeViewSelectionChanged", &F::TreeViewSelectionChanged);
  p.Method("DCListViewSelectionChanged", &F::DCListViewSelectionChanged);
  p.Method("DCListViewChange", &F::DCListViewChange);
  p.Method("PopupMenu2Popup", &F::PopupMenu2Popup);
  p.Method("ListStyleClick", &F::ListStyleClick);
  p.Method("StayOnTopClick", &F::StayOnTopClick);
  p.Method("FormShow", &F::FormShow);
  p.Method("FormActivate", &F::FormActivate);
  p.Method("FormClose", &F::FormClose);
  p.Prop("ListViewVisible", &F::ListViewVisible, &F::SetListViewVisible).Default(true);
  p.Prop("TreeViewVisible", &F::TreeViewVisible, &F::SetTreeViewVisible).Default(true);
}

IMPLEMENT_CLASS(TCollectEdit, p) {}
IMPLEMENT_CLASS(TMenuEdit, p) {}

namespace {

// The toolbar's glyphs, drawn by tools/draw-bitmaps.py.
void LoadGlyph(TSpeedButton* Button, const char* Name) {
  if (!Button) return;
  // A picture that cannot be loaded must not stop the constructor, which calls this for each tool
  // button.
  try {
    Button->Glyph()->LoadFromResourceName(HInstance, Name);
  } catch (const Exception&) {
    // a button without its picture still works
  }
}

// Removes each '&', including both of a doubled one.
String WithoutHotkey(const String& Text) {
  String r;
  for (char c : Text)
    if (c != '&') r += c;
  return r;
}

String WithoutDots(const String& Text) {
  String r = Text;
  while (!r.empty() && r.back() == '.') r.pop_back();
  // Takes off all the dots at the end, so "Properties..." becomes "Properties"; dots inside the
  // text stay.
  return r;
}

}  // namespace

TTreeEditForm::TTreeEditForm(TComponent* AOwner) : TForm(AOwner) {
  // The component classes must be registered before InitInheritedComponent, which creates them by
  // name from the form's resource.
  RegisterDcTreeClasses();
  RegisterDCStdCtlClasses();
  RegisterButtonsClasses();
  RegisterComCtrlsClasses();
  RegisterExtCtrlsClasses();
  RegisterDialogsClasses();
  InitInheritedComponent(this, TForm::StaticClass());
  // From here on the fields are filled in. The texts come from the message table and replace those
  // of the resource.
  SetCaption(DCMessage(SDCObjectExplorer));
  LargeIconStyle1->SetCaption(DCMessage(SDCLargeIcon));
  SmalIconStyle1->SetCaption(DCMessage(SDCSmalIcon));
  ListStyle1->SetCaption(DCMessage(SDCList));
  ReportStyle->SetCaption(DCMessage(SDCReport));
  const String stayOnTop = WithoutHotkey(DCMessage(SDCStayOnTop));
  miStayonTop->SetCaption(stayOnTop);
  StayonTop1->SetCaption(stayOnTop);
  InspBut->SetHint(WithoutDots(DCMessage(SDCProperties)));
  RefrBut->SetHint(DCMessage(SDCRefresh));
  UpBut->SetHint(DCMessage(SDCOneLevelUp));
  NewBut->SetHint(DCMessage(SDCAddItem));
  NewSubButton->SetHint(DCMessage(SDCAddSubItem));
  DeleteButton->SetHint(DCMessage(SDCDeleteItem));
  LoadGlyph(RefrBut, "DCTREEED_REFRESH");
  LoadGlyph(UpBut, "DCTREEED_UP");
  LoadGlyph(InspBut, "DCTREEED_PROPERTIES");
  LoadGlyph(NewBut, "DCTREEED_NEW");
  LoadGlyph(NewSubButton, "DCTREEED_NEWSUB");
  LoadGlyph(DeleteButton, "DCTREEED_DELETE");
  ApplyStayOnTop(DCStayOnTop);
  if (Application && Application->MainForm()) Font()->Assign(Application->MainForm()->Font());
  // Done last, so that AnswerMessage is not called on a form whose fields are not yet set.
  RegisterAnswer(this);
}

void TTreeEditForm::BeforeDestruction() {
  // Comes before the inherited teardown, so that no broadcast reaches a form that is being taken
  // apart.
  UnregisterAnswer(this);
  TForm::BeforeDestruction();
}

// BeforeDestruction has normally done this already, so UnregisterAnswer must accept a form that is
// no longer registered.
TTreeEditForm::~TTreeEditForm() { UnregisterAnswer(this); }

// ---- set-up ----

void TTreeEditForm::Setup(TTreeSource* Source) {
  FSource = Source;
  // The source decides which views it supports. The tree comes first because the list's set-up
  // depends on FTreeViewVisible.
  if (Source->CanPerform(0, 15)) TreeView->SetSource(Source);
  else SetTreeViewVisible(false);
  if (Source->CanPerform(0, 16)) {
    // Beside a tree the list starts without a level, since the tree's selection will fill it.
    // Alone, it takes the source itself and browses it.
    if (FTreeViewVisible) DCListView->ShowLevel(Source, -1);
    else DCListView->SetSource(Source);
  } else {
    SetListViewVisible(false);
  }
  if (FListViewVisible) {
    DCListView->Columns()->Clear();
    // The first column, without a caption, is for the items themselves; those of the source
    // follow. A source with two columns gives three in all, and one with none gets no header row.
    TListColumn* first = DCListView->Columns()->Add();
    first->SetAutoSize(true);
    Integer count = Source->GetColumnCount();
    for (Integer i = 0; i < count; i++) {
      TListColumn* c = DCListView->Columns()->Add();
      c->SetCaption(Source->GetColumnCaption(i));
      c->SetAutoSize(true);
    }
    DCListView->SetViewStyle(vsReport);
    DCListView->SetShowColumnHeaders(count >= 1);
  }
  FCaptionSuffix.clear();
  // The root key is read as an object's address, so it must be null or point to a TObject. A root
  // that is not a component, or has no name, leaves the plain caption.
  if (auto* root = dynamic_cast<TComponent*>(reinterpret_cast<TObject*>(Source->GetRoot())))
    FCaptionSuffix = root->Name();
  SetCaption(FCaptionSuffix.empty() ? DCMessage(SDCObjectExplorer)
                                    : DCMessage(SDCObjectExplorer) + "." + FCaptionSuffix);
  // Last, because FormShow asks FSource for its options and works on the views chosen above.
  Show();
}

void TTreeEditForm::FormShow(TObject*) {
  // The form can be shown without Setup, and then there is no source to ask.
  if (!FSource) return;
  TreeView->SetMultiSelect(FSource->CanPerform(0, 6));
  // Copied from the tree and not asked again, so both views select in the same way.
  DCListView->SetMultiSelect(TreeView->MultiSelect());
  Panel1->SetVisible(FSource->CanPerform(0, 8));
  bool lines = FSource->CanPerform(0, 7);
  TreeView->SetShowLines(lines);
  TreeView->SetShowRoot(lines);
  // Dragging is only switched off here; if the source allows it, the views keep the mode from the
  // form's resource.
  if (!FSource->CanPerform(0, 9)) {
    TreeView->SetDragMode(dmManual);
    DCListView->SetDragMode(dmManual);
  }
  UpdateButtons(0, false);
}

void TTreeEditForm::SetListViewVisible(bool Value) {
  if (FListViewVisible == Value) return;
  FListViewVisible = Value;
  SplitterPanel1->SetLeftVisible(Value);
  // Without a tree there is no selection to fill the list, so it starts at the root level.
  if (Value && !FTreeViewVisible) DCListView->ShowRootLevel();
}

void TTreeEditForm::SetTreeViewVisible(bool Value) {
  if (FTreeViewVisible == Value) return;
  FTreeViewVisible = Value;
  SplitterPanel1->SetRightVisible(Value);
  // The tree is read again when it reappears, since TreeViewSelectionChanged ignores it while it
  // is hidden.
  if (Value) TreeView->Refresh();
}

// ---- the active view and its buttons ----

TWinControl* TTreeEditForm::ActiveView() {
  // Focus decides first. The tool buttons are speed buttons, which do not take the focus, so a
  // click on one still acts on the view the user was in. If neither view has the focus, the tree
  // wins when it is visible.
  if (TreeView->Focused()) return TreeView;
  if (DCListView->Focused()) return DCListView;
  return FTreeViewVisible ? static_cast<TWinControl*>(TreeView) : DCListView;
}

TTreeSource* TTreeEditForm::ActiveSource() {
  // The two sources can differ: the list may show the children of a node through that node's own
  // child source.
  return ActiveView() == TreeView ? TreeView->Source() : DCListView->Source();
}

// Returns whether something is selected; Key is set either way, through KeyOf, which is also
// called with null. A view without a window handle counts as having no selection.
bool TTreeEditForm::SelectedKey(NativeInt& Key) {
  if (ActiveView() == TreeView) {
    TTreeNode* n = TreeView->HandleAllocated() ? TreeView->Selected() : nullptr;
    Key = TDCTreeNodes::KeyOf(n);
    return n != nullptr;
  }
  TListItem* item = DCListView->HandleAllocated() ? DCListView->Selected() : nullptr;
  Key = TDCListItems::KeyOf(item);
  return item != nullptr;
}

// Works in two steps: the source says what it allows for Key, then the state of the active view
// can only take Delete away. Without a selection Key is 0 and the New buttons can still be
// enabled, so that a first item can be added.
void TTreeEditForm::UpdateButtons(NativeInt Key, bool HasKey) {
  TTreeSource* src = ActiveSource();
  if (src) {
    NewBut->SetEnabled(src->CanPerform(Key, tpInsertSibling));
    NewSubButton->SetEnabled(src->CanPerform(Key, tpInsertChild));
    DeleteButton->SetEnabled(HasKey && src->CanPerform(Key, tpDelete));
    InspBut->SetEnabled(src->CanPerform(Key, 13));
    StatusBar1->Panels()->Items(0)->SetText(HasKey ? src->GetKeyClassName(Key) : String());
  } else {
    StatusBar1->Panels()->Items(0)->SetText(String());
  }
  if (ActiveView() == DCListView) {
    if (DCListView->SelCount() < 1) DeleteButton->SetEnabled(false);
    UpBut->SetEnabled(false);
  } else {
    TTreeNode* sel = TreeView->HandleAllocated() ? TreeView->Selected() : nullptr;
    if (!sel) DeleteButton->SetEnabled(false);
    // Up needs a selected node that has a parent.
    UpBut->SetEnabled(sel && sel->Parent());
  }
}

void TTreeEditForm::SynchronizeSelection() {
  TTreeSource* src = ActiveSource();
  IDesigner* designer = FComponent ? GetComponentFormDesigner(FComponent) : nullptr;
  // Nothing is sent unless the component is in a form designer and the source allows it.
  if (!src || !designer || !src->CanPerform(0, 13)) return;
  NativeInt key = 0;
  SelectedKey(key);
  BroadcastMessage(DCM_SELECTIONCHANGED, key, reinterpret_cast<NativeInt>(designer));
}

// Sends key 0, so that the designer does not go on showing an item of a form that is going away.
void TTreeEditForm::AnnounceNoSelection() {
  IDesigner* designer = FComponent ? GetComponentFormDesigner(FComponent) : nullptr;
  if (designer) BroadcastMessage(DCM_SELECTIONCHANGED, 0, reinterpret_cast<NativeInt>(designer));
}

// ---- buttons ----

void TTreeEditForm::ToolButtonNewItemClick(TObject*) {
  if (ActiveView() == TreeView) {
    // The empty text leaves the naming of the new node to the code behind Add.
    TreeView->Nodes()->Add(TreeView->Selected(), String());
    return;
  }
  // a new item of the level shown: beside the top items, or under the shown folder
  NativeInt folder = DCListView->FolderKey();
  // With -1 the list shows no level, as after ShowLevel(..., -1), so there is nowhere to put an
  // item.
  if (folder == -1) return;
  TTreeSource* src = DCListView->Source();
  bool top = folder == 0 || (src && folder == src->GetRoot());
  DCListView->DCItems()->AddItem(0, String(), top ? naAdd : naAddChild);
}

void TTreeEditForm::ToolButtonNewSubItemClick(TObject*) {
  // Acts on the tree's selection even when the list has the focus, and does nothing while the tree
  // is hidden.
  if (FTreeViewVisible) TreeView->Nodes()->AddChild(TreeView->Selected(), String());
}

void TTreeEditForm::ToolButtonDeleteClick(TObject*) {
  if (ActiveView() == TreeView) TreeView->DeleteSelected();
  else DCListView->DeleteSelected();
}

void TTreeEditForm::UpButClick(TObject*) {
  if (ActiveView() == DCListView) {
    DCListView->ShowParentLevel();
    return;
  }
  TTreeNode* sel = TreeView->Selected();
  if (!sel || !sel->Parent()) return;
  // Cleared first; otherwise the nodes selected before would stay selected along with the parent.
  TreeView->ClearMultiSelection();
  TreeView->SetSelected(sel->Parent());
}

void TTreeEditForm::RefrButClick(TObject*) {
  TCursor saved = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  try {
    if (FTreeViewVisible && FListViewVisible) {
      // The list is emptied before the tree is read again, so it does not go on showing items of
      // the old tree.
      DCListView->ShowLevel(DCListView->Source(), -1);
      TreeView->Refresh();
    } else if (FTreeViewVisible) {
      TreeView->Refresh();
    } else {
      DCListView->ShowRootLevel();
    }
  } catch (...) {
    // The cursor is restored on failure too, and the exception goes on to the caller.
    Screen->SetCursor(saved);
    throw;
  }
  Screen->SetCursor(saved);
}

void TTreeEditForm::InspButClick(TObject*) {
  // Without a form designer there is no inspector to open; the selection is told all the same.
  SynchronizeSelection();
}

// ---- the views ----

void TTreeEditForm::TreeViewSelectionChanged(TObject*, TTreeNode* Node) {
  if (!FTreeViewVisible) return;
  SynchronizeSelection();
  // The event may come without a node; the tree's own selection is used then, provided its window
  // exists.
  auto* n = dynamic_cast<TDCTreeNode*>(Node ? Node : (TreeView->HandleAllocated() ? TreeView->Selected() : nullptr));
  // A node whose key is 0 is treated like no selection: the list is emptied and the buttons are
  // set for key 0.
  if (n && n->Key()) {
    UpdateButtons(n->Key(), true);
    // The children come from the node's child source, which need not be the source of the tree
    // itself.
    if (FListViewVisible) DCListView->ShowLevel(TreeView->Nodes()->ChildSourceOf(n), n->ChildrenKey());
  } else {
    if (FListViewVisible) DCListView->ShowLevel(DCListView->Source(), -1);
    UpdateButtons(0, false);
  }
}

void TTreeEditForm::DCListViewSelectionChanged(TObject*, TListItem* Item) {
  if (!FListViewVisible) return;
  SynchronizeSelection();
  // Reads the selection from the list and not from Item, so that the buttons match what is
  // selected now.
  TListItem* sel = DCListView->Selected();
  UpdateButtons(TDCListItems::KeyOf(sel), sel != nullptr);
}

void TTreeEditForm::DCListViewChange(TObject*, TListItem* Item, TItemChange Change) {
  // The list's items also change when a tree selection refills it. Without this test those changes
  // would be announced and would set the buttons for the wrong view.
  if (!DCListView->Focused()) return;
  SynchronizeSelection();
  TListItem* sel = DCListView->Selected();
  UpdateButtons(TDCListItems::KeyOf(sel), sel != nullptr);
}

void TTreeEditForm::PopupMenu2Popup(TObject*) {
  // The marks are worked out each time the menu opens, as the style is also set by Setup.
  LargeIconStyle1->SetChecked(DCListView->ViewStyle() == vsIcon);
  SmalIconStyle1->SetChecked(DCListView->ViewStyle() == vsSmallIcon);
  ListStyle1->SetChecked(DCListView->ViewStyle() == vsList);
  ReportStyle->SetChecked(DCListView->ViewStyle() == vsReport);
}

void TTreeEditForm::ListStyleClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  // The Tag values come from the menu items in the form's resource and must agree with these
  // cases; other values do nothing.
  switch (item->Tag()) {
    case 1: DCListView->SetViewStyle(vsList); break;
    case 2: DCListView->SetViewStyle(vsIcon); break;
    case 3: DCListView->SetViewStyle(vsSmallIcon); break;
    case 4:
      // Column(0) needs a column to exist. Its automatic width is turned off before it is set to
      // the full width of the list.
      if (DCListView->Columns()->Count() == 0) DCListView->Columns()->Add();
      DCListView->Column(0)->SetAutoSize(false);
      DCListView->Column(0)->SetWidth(DCListView->ClientWidth());
      DCListView->SetViewStyle(vsReport);
      break;
    default: break;
  }
}

void TTreeEditForm::ApplyStayOnTop(bool Value) {
  // Both popup menus carry this item, so the two marks are kept equal here; StayOnTopClick relies
  // on that and reads only one.
  miStayonTop->SetChecked(Value);
  StayonTop1->SetChecked(Value);
  SetFormStyle(Value ? fsStayOnTop : fsNormal);
}

void TTreeEditForm::StayOnTopClick(TObject*) {
  DCStayOnTop = !miStayonTop->Checked();
  ApplyStayOnTop(DCStayOnTop);
}

// Another form may have announced its own selection in the meantime, so this one is announced
// again.
void TTreeEditForm::FormActivate(TObject*) { SynchronizeSelection(); }

void TTreeEditForm::FormClose(TObject*, TCloseAction& Action) {
  // Sent while the form still has its component, from which the designer is found. With caFree,
  // closing destroys the form instead of hiding it.
  AnnounceNoSelection();
  Action = caFree;
}

void TTreeEditForm::AnswerMessage(TDCMessage& Message) {
  switch (Message.Msg) {
    case DCM_METHODSHOW:
      // the edited component was renamed
      if (FComponent && Message.WParam == reinterpret_cast<NativeInt>(FComponent) && Message.LParam) {
        // LParam must carry the address of a String with the new name; a null one is ignored by
        // the test above.
        FCaptionSuffix = *reinterpret_cast<const String*>(Message.LParam);
        SetCaption(DCMessage(SDCObjectExplorer) + "." + FCaptionSuffix);
      }
      break;
    case DCM_SOURCEROOTREMOVED: {
      // A form follows the source of its tree, or that of the list if the tree is hidden; the
      // removal of other sources does not concern it.
      TTreeSource* shown = FTreeViewVisible ? TreeView->DefaultSource() : DCListView->Source();
      if (shown && Message.WParam == reinterpret_cast<NativeInt>(shown)) {
        AnnounceNoSelection();
        // Release puts off the destruction until the running handlers are done; a delete here
        // would destroy the form inside its own method.
        Release();
      }
      break;
    }
    // Lets the sender find out that a tree editor is open.
    case DCM_ISTREEEDITOR: Message.Result = 1; break;
    case DCM_CLOSEEDITORS: Release(); break;
    default: break;
  }
}

// ===========================================================================
// Opening

TTreeEditForm* EditTree(TComponent* Component, const String& PropName, TClass SourceClass) {
  if (!SourceClass || !Component) return nullptr;
  // There is one form for each pair of component and property, so a second request brings the open
  // one to the front. PropName is compared exactly, including case.
  for (Integer i = 0; i < Screen->CustomFormCount(); i++)
    if (auto* f = dynamic_cast<TTreeEditForm*>(Screen->CustomForms(i));
        f && f->FPropName == PropName && f->FComponent == Component) {
      f->Show();
      f->BringToFront();
      return f;
    }
  auto* form = new TTreeEditForm(Application);
  // Set before Setup shows the form, because announcing the selection needs FComponent and the
  // search above needs both.
  form->FPropName = PropName;
  form->FComponent = Component;
  auto* source = dynamic_cast<TTreeSource*>(SourceClass->Create(form));
  if (!source) {
    // A class that does not produce a TTreeSource is no error: the unused form is deleted and the
    // caller gets null.
    delete form;
    return nullptr;
  }
  source->SetRoot(Component);
  // Only sources that publish a PropName property are told which property they edit.
  if (GetPropInfo(source, "PropName")) SetPropValueByName(source, "PropName", PropName);
  // Comes after the root and the property name are set, since Setup already reads the columns and
  // the root.
  form->Setup(source);
  return form;
}

TTreeEditForm* EditTreeFor(TComponent* Component, const String& PropName) {
  if (!Component) return nullptr;
  const TTreeSourceClassInfo* e = FindTreeSourceClass(Component->ClassType(), PropName);
  // If nothing is registered, or the entry has only a caption, the class is null and EditTree
  // opens nothing.
  return EditTree(Component, PropName, e ? e->SourceClass : nullptr);
}

namespace {
// The source registered for exactly this property of the class or an ancestor.
TClass SourceForProperty(TClass ComponentClass, const String& PropName) {
  const auto& list = TreeSourceClasses();
  // The nearest class wins over its ancestors, and within one class the latest registration wins,
  // because the list is read backwards. Entries without a source class are passed over.
  for (TClass c = ComponentClass; c; c = c->Parent)
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (it->ComponentClass == c && it->SourceClass && SameText(it->PropName, PropName)) return it->SourceClass;
  return nullptr;
}
}  // namespace

String TCollectEdit::GetValue() {
  PTypeInfo type = GetPropType();
  // Shows the type's name in parentheses, or "()" if the type is unknown.
  return "(" + (type ? type->Name : String()) + ")";
}

void TCollectEdit::Edit() {
  // Only the first selected component is edited; if it is not a TComponent, nothing happens.
  auto* component = dynamic_cast<TComponent*>(GetComponent(0));
  if (!component) return;
  TClass source = SourceForProperty(component->ClassType(), GetName());
  // Collections without a source of their own are edited through the general TDCCollectSource.
  EditTree(component, GetName(), source ? source : TDCCollectSource::StaticClass());
}

String TMenuEdit::GetValue() { return "(" + GetName() + ")"; }

void TMenuEdit::Edit() {
  // Unlike TCollectEdit this has no general source to fall back on: if EditTreeFor finds none, no
  // form opens.
  if (auto* menu = dynamic_cast<TComponent*>(GetComponent(0))) EditTreeFor(menu, GetName());
}

// ===========================================================================
// Registrations

void RegisterTreeEditors() {
  // Makes repeated calls harmless: the registrations are added once, whether the first call comes
  // from program start or from other code.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterTreeSources();
  for (const char* prop : {"Items", ""}) {
    RegisterTreeSourceClass(TCustomTreeView::StaticClass(), prop, TDCTreeViewSource::StaticClass(), String());
    RegisterTreeSourceClass(TCustomListView::StaticClass(), prop, TDCListViewSource::StaticClass(), String());
  }
  // Covers collection properties without naming a component class or a property, while the next
  // call is limited to the Items of a TMenu.
  RegisterPropertyEditor(typinfo_detail::Traits<TCollection*>::Info(), nullptr, String(),
                         TCollectEdit::StaticClass());
  RegisterPropertyEditor(typinfo_detail::Traits<TMenuItem*>::Info(), TMenu::StaticClass(), "Items",
                         TMenuEdit::StaticClass());
  // The captions under which collections are offered for editing (no source of their own).
  struct Caption {
    TClass component;
    const char* prop;
    Integer text;
  };
  // The null source class makes SourceForProperty skip these entries. The Columns of a TListView
  // thus get their caption from here and, unless another entry names a source, TDCCollectSource
  // for the editing.
  for (Caption c : {Caption{TDCMultiSource::StaticClass(), "Sources", SDCEditSources},
                    Caption{TCoolBar::StaticClass(), "Bands", SDCBandsEditor},
                    Caption{TMenu::StaticClass(), "Items", SDCMenuDesigner},
                    Caption{THeader::StaticClass(), "Sections", SDCSectionsEditor},
                    Caption{THeaderControl::StaticClass(), "Sections", SDCSectionsEditor},
                    Caption{TStatusBar::StaticClass(), "Panels", SDCPanelsEditor},
                    Caption{TListView::StaticClass(), "Columns", SDCColumnsEditor}})
    RegisterTreeSourceClass(c.component, c.prop, nullptr, DCMessage(c.text));
  RegisterClasses({TTreeEditForm::StaticClass()});
}

namespace {
// The constant exists for its initialiser, which runs the registration during program start; the
// comma makes its value true.
[[maybe_unused]] const bool TreeEditorsRegistered = (RegisterTreeEditors(), true);
}  // namespace
