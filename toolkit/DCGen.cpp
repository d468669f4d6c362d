/*
 * Supplies the shared services of a form designer: notes from tree sources to their views,
 * designers that follow a root component and its selection, actions offered on components, and the
 * pop-up that gathers a component's verbs. They meet through lists held in function statics, which
 * exist from their first use on. Designers send their news as broadcast DCM_ messages, while tree
 * notes go to the registered views directly or wait under a ticket until a view collects them.
 * DCGenInitialize hooks all this into the property editors and runs at program start.
 */
#include "toolkit/DCGen.h"

#include <algorithm>

#include "platform/Clipbrd.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Modules.h"
#include "platform/SysUtils.h"
#include "toolkit/dcapi.h"
#include "toolkit/dcFileNameEdit.h"

#include <memory>

IMPLEMENT_CLASS(TTreeSource, p) {}
IMPLEMENT_CLASS(TNotifierListEx, p) {}

// Node text is a caption and its columns, parted by bars: "Orders|12|open" has the caption
// "Orders". Text without a bar is all caption.
String NodeCaption(const String& Text) {
  std::size_t bar = Text.find('|');
  return bar == String::npos ? Text : Text.substr(0, bar);
}

// Gives what follows the first bar, each further bar turned into a line break: "Orders|12|open"
// becomes 12 and open on two lines.
String NodeColumns(const String& Text) {
  std::size_t bar = Text.find('|');
  if (bar == String::npos) return String();
  String rest = Text.substr(bar + 1);
  String result;
  for (char c : rest) {
    if (c == '|') result += "\r\n";
    else result += c;
  }
  return result;
}

// Waiting records hold this source as a bare pointer, so they must go first. A view that handles
// its message later gets false from TakePosted.
void TTreeSource::BeforeDestruction() {
  SourceViews()->DropPostedFrom(this);
  TComponent::BeforeDestruction();
}

// ---------------------------------------------------------------------------

TNotifierListEx::~TNotifierListEx() {
  for (Posted* p : FPending) delete p;
}

bool TNotifierListEx::IsRegistered(TObject* View) const {
  for (Integer i = 0; i < Items()->Count(); i++)
    if (static_cast<TNotifierListItem*>(Items()->Items(i))->Method.Data() == View) return true;
  return false;
}

// Forgets views that left the list and records nobody waits for any more.
void TNotifierListEx::Purge() {
  for (auto it = FPending.begin(); it != FPending.end();) {
    Posted* p = *it;
    std::erase_if(p->Views, [this](TObject* v) { return !IsRegistered(v); });
    if (p->Views.empty()) {
      delete p;
      it = FPending.erase(it);
    } else {
      ++it;
    }
  }
}

// Queues one message per view and keeps one copy of Rec for them all, since the caller's record
// may be gone when the messages arrive. A message carries only the ticket and Code; with two views
// and ticket 7, both are sent 7, and the record lives until both have traded it in through
// TakePosted.
void TNotifierListEx::PostNotify(TObject* Sender, const TNodeRec& Rec, Integer Code) {
  Purge();
  auto* p = new Posted{++FNextTicket, Sender, Rec, {}};
  for (Integer i = Items()->Count() - 1; i >= 0; i--) {
    auto* view = dynamic_cast<TWinControl*>(static_cast<TNotifierListItem*>(Items()->Items(i))->Method.Data());
    if (!view || !view->HandleAllocated()) continue;
    // A view with several methods in the list still gets one message, because TakePosted strikes
    // it off at the first call.
    if (std::find(p->Views.begin(), p->Views.end(), view) != p->Views.end()) continue;
    p->Views.push_back(view);
    PostMessage(view->Handle(), DCM_TREESOURCENOTIFY, p->Ticket, LPARAM(Code));
  }
  if (p->Views.empty()) {
    delete p;
    return;
  }
  FPending.push_back(p);
}

// Hands View the posted record, once. False means there is nothing to act on, and Rec is left as
// it was: the ticket was dropped, the view has taken it already, or it has left the list since.
// The last view to collect frees the record.
bool TNotifierListEx::TakePosted(TObject* View, WPARAM Ticket, TNodeRec& Rec) {
  auto it = std::find_if(FPending.begin(), FPending.end(), [Ticket](Posted* p) { return p->Ticket == Ticket; });
  if (it == FPending.end()) return false;
  Posted* p = *it;
  auto v = std::find(p->Views.begin(), p->Views.end(), View);
  if (v == p->Views.end()) return false;
  p->Views.erase(v);
  bool registered = IsRegistered(View);
  if (registered) Rec = p->Rec;
  if (p->Views.empty()) {
    FPending.erase(it);
    delete p;
  }
  return registered;
}

// Tests the node's Data as well as the sender, as another object may have posted a note about this
// source.
void TNotifierListEx::DropPostedFrom(TObject* Sender) {
  for (auto it = FPending.begin(); it != FPending.end();) {
    Posted* p = *it;
    if (p->Sender == Sender || p->Rec.Data == Sender) {
      delete p;
      it = FPending.erase(it);
    } else {
      ++it;
    }
  }
}

TNotifierListEx* SourceViews() {
  // Lives for the whole process: views and sources may go in static destructors.
  static TNotifierListEx* list = new TNotifierListEx();
  return list;
}

// Passes the address of Rec, so a handler works on the caller's own record; PostSourceViews works
// on a copy.
void NotifySourceViews(TObject* Sender, TNodeRec& Rec, Integer Code) {
  SourceViews()->Notify(Sender, reinterpret_cast<NativeInt>(&Rec), Code);
}

void PostSourceViews(TObject* Sender, const TNodeRec& Rec, Integer Code) {
  SourceViews()->PostNotify(Sender, Rec, Code);
}

// ---------------------------------------------------------------------------

namespace {
std::vector<TTreeSourceClassInfo>& SourceClasses() {
  static std::vector<TTreeSourceClassInfo> list;
  return list;
}
}  // namespace

// Does not look for an earlier entry of the same pair. The newest one counts, and an older one
// counts again once the newer source class is unregistered.
void RegisterTreeSourceClass(TClass ComponentClass, const String& PropName, TClass SourceClass,
                             const String& Caption) {
  SourceClasses().push_back({ComponentClass, PropName, SourceClass, Caption});
}

void UnregisterTreeSourceClasses(TClass SourceClass) {
  std::erase_if(SourceClasses(), [&](const TTreeSourceClassInfo& e) { return e.SourceClass == SourceClass; });
}

const std::vector<TTreeSourceClassInfo>& TreeSourceClasses() { return SourceClasses(); }

// Climbs from ComponentClass through its ancestors; the nearest class with a fitting entry
// decides. Within one class an entry naming the property beats one with an empty PropName, yet an
// empty one on a derived class beats a named one on its parent. The result points into the
// registration list, so use it before that list changes.
const TTreeSourceClassInfo* FindTreeSourceClass(TClass ComponentClass, const String& PropName) {
  const auto& list = SourceClasses();
  for (TClass c = ComponentClass; c; c = c->Parent) {
    const TTreeSourceClassInfo* any = nullptr;
    // The latest registration of a pair wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->ComponentClass != c || !it->SourceClass) continue;
      if (!it->PropName.empty() && SameText(it->PropName, PropName)) return &*it;
      if (it->PropName.empty() && !any) any = &*it;
    }
    if (any) return any;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------

namespace {

std::vector<std::pair<TComponent*, IDesigner*>>& ModuleDesigners() {
  static auto* list = new std::vector<std::pair<TComponent*, IDesigner*>>;
  return *list;
}

// Designers belong to roots, so the owner chain is climbed to its top first. The designer list is
// asked before the designer set on the root, and the modules registered by hand come last.
IDesigner* DefaultFormDesigner(TComponent* Component) {
  TComponent* root = Component;
  while (root && root->Owner()) root = root->Owner();
  if (!root) return nullptr;
  if (TFDesigner* d = DesignerList()->FindByRoot(root)) return d;
  if (IDesigner* d = FindRootDesigner(root)) return d;
  for (auto& [module, designer] : ModuleDesigners())
    if (module == root) return designer;
  return nullptr;
}

// A form with a caption gets a class name made from its own name, so Main shows as "Main: TMain";
// other components show their real class.
String DefaultDisplayName(TComponent* Component) {
  if (!Component) return String();
  auto* form = dynamic_cast<TCustomForm*>(Component);
  if (form && !form->Caption().empty()) return Component->Name() + ": T" + Component->Name();
  return Component->Name() + ": " + Component->ClassName();
}

// Builds the property editors of Instance, runs the first whose name fits regardless of case, and
// frees them all on return. True says that an editor ran, not that the value changed.
bool DefaultEditProperty(TPersistent* Instance, const String& PropName) {
  if (!Instance) return false;
  IDesigner* designer = GetComponentFormDesigner(dynamic_cast<TComponent*>(Instance));
  std::vector<std::unique_ptr<TPropertyEditor>> editors;
  GetComponentProperties({Instance}, tkProperties, designer, [&](TPropertyEditor* e) { editors.emplace_back(e); });
  for (auto& e : editors)
    if (SameText(e->GetName(), PropName)) {
      e->Edit();
      return true;
    }
  return false;
}

}  // namespace

// These hooks can be replaced. The functions that call them test for null, so clearing one turns
// its service off.
TGetFormDesignerProc GetFormDesignerProc = DefaultFormDesigner;
TGetDisplayNameProc GetDisplayNameProc = DefaultDisplayName;
TEditPropertyProc EditPropertyProc = DefaultEditProperty;

IDesigner* GetComponentFormDesigner(TComponent* Component) {
  return Component && GetFormDesignerProc ? GetFormDesignerProc(Component) : nullptr;
}

void DesignerModified(TObject* Obj) {
  if (IDesigner* d = GetComponentFormDesigner(dynamic_cast<TComponent*>(Obj))) d->Modified();
}

void RegisterModuleDesigner(TComponent* Module, IDesigner* Designer) {
  UnregisterModuleDesigner(Module);
  ModuleDesigners().emplace_back(Module, Designer);
}

void UnregisterModuleDesigner(TComponent* Module) {
  std::erase_if(ModuleDesigners(), [Module](auto& p) { return p.first == Module; });
}

String GetComponentDisplayName(TComponent* Component) {
  return GetDisplayNameProc ? GetDisplayNameProc(Component) : String();
}

bool EditObjectProperty(TPersistent* Instance, const String& PropName) {
  return EditPropertyProc && EditPropertyProc(Instance, PropName);
}

bool TObjectWrapper::Edit() { return EditObjectProperty(Instance, PropName); }

// ---------------------------------------------------------------------------

IMPLEMENT_CLASS(TFDesigner, p) {}

namespace {
// The list a broadcast carries.
void FillList(TList& List, const std::vector<TPersistent*>& Items) {
  for (TPersistent* p : Items) List.Add(p);
}
}  // namespace

// From here on the designer can be found both through DesignerList and from its root; the
// destructor undoes both.
TFDesigner::TFDesigner(TComponent* Root, TObject* AOwner) : FRoot(Root), FOwner(AOwner) {
  DesignerList()->Add(this);
  if (FRoot) SetRootDesigner(FRoot, this);
}

TFDesigner::~TFDesigner() {
  // Another designer may have taken over the root meanwhile, and its claim is left alone.
  if (FRoot && FindRootDesigner(FRoot) == this) SetRootDesigner(FRoot, nullptr);
  DesignerList()->Remove(this);
}

// Reports the selected objects as changed or, with nothing selected, the root. The list sits on
// this stack frame, so receivers must not keep its address.
void TFDesigner::Modified() {
  std::vector<TPersistent*> items = FSelection;
  if (items.empty() && FRoot) items.push_back(FRoot);
  TList list;
  FillList(list, items);
  BroadcastMessage(DCM_OBJECTSMODIFIED, reinterpret_cast<NativeInt>(&list), 0);
}

// Inserted components are announced. Any other operation takes the object out of the selection, so
// that Modified does not report one that is leaving.
void TFDesigner::Notification(TPersistent* AnObject, TOperation Operation) {
  if (Operation == opInsert) {
    if (auto* c = dynamic_cast<TComponent*>(AnObject))
      BroadcastMessage(DCM_COMPONENTINSERTED, reinterpret_cast<NativeInt>(c), 0);
  } else {
    std::erase(FSelection, AnObject);
  }
}

TMethod TFDesigner::CreateMethod(const String& Name, TComponent* Component) {
  ShowMethod(Name, Component);
  return {};
}

void TFDesigner::ShowMethod(const String& Name, TComponent* Component) {
  String name = Name;
  BroadcastMessage(DCM_METHODSHOW, reinterpret_cast<NativeInt>(Component ? Component : FRoot),
                   reinterpret_cast<NativeInt>(&name));
}

String TFDesigner::GetMethodName(const TMethod& Method) {
  return FRoot ? FRoot->MethodName(Method) : String();
}

bool TFDesigner::MethodExists(const String& Name) {
  return FRoot && FRoot->ClassType()->FindMethod(Name) != nullptr;
}

// Sends the message even when the selection is the same as before. The second parameter is this
// designer, which tells receivers whose selection it is.
void TFDesigner::SetSelections(const std::vector<TPersistent*>& List) {
  FSelection = List;
  TList list;
  FillList(list, FSelection);
  BroadcastMessage(DCM_SELECTIONCHANGED, reinterpret_cast<NativeInt>(&list), reinterpret_cast<NativeInt>(this));
}

void TFDesigner::SelectComponent(TPersistent* Instance) {
  SetSelections(Instance ? std::vector<TPersistent*>{Instance} : std::vector<TPersistent*>{});
}

bool TFDesigner::IsComponentSelected(TPersistent* Instance) {
  return std::find(FSelection.begin(), FSelection.end(), Instance) != FSelection.end();
}

// A dotted name reaches into another root: "Data.Orders" looks for Orders inside the global
// component Data, splitting at the first dot. A bare name is tried on the root itself, then on
// what it owns.
TComponent* TFDesigner::GetComponent(const String& Name) {
  if (Name.find('.') != String::npos) {
    std::size_t dot = Name.find('.');
    TComponent* owner = FindGlobalComponent(Name.substr(0, dot));
    return owner ? owner->FindComponent(Name.substr(dot + 1)) : nullptr;
  }
  if (!FRoot) return nullptr;
  if (SameText(FRoot->Name(), Name)) return FRoot;
  return FRoot->FindComponent(Name);
}

String TFDesigner::GetComponentName(TComponent* Component) {
  if (!Component) return String();
  if (Component->Owner() && Component->Owner() != FRoot) return Component->Owner()->Name() + "." + Component->Name();
  return Component->Name();
}

String TFDesigner::GetRootClassName() { return FRoot ? FRoot->ClassName() : String(); }

String TFDesigner::GetPrivateDirectory() { return ExtractFilePath(ParamStr(0)); }

bool TFDesigner::CanPaste() { return Clipboard()->HasFormat(CF_TEXT); }

void TFDesigner::ShowDesigner() {
  if (auto* form = dynamic_cast<TCustomForm*>(FRoot)) form->Show();
}

void TDesignerList::Add(TFDesigner* Designer) {
  Remove(Designer);
  FItems.push_back(Designer);
}

void TDesignerList::Remove(TFDesigner* Designer) { std::erase(FItems, Designer); }

TFDesigner* TDesignerList::FindByRoot(TComponent* Root) const {
  for (TFDesigner* d : FItems)
    if (d->Root() == Root) return d;
  return nullptr;
}

TDesignerList* DesignerList() {
  static auto* list = new TDesignerList();
  return list;
}

// ---------------------------------------------------------------------------

IMPLEMENT_CLASS(TActionListItem, p) {}
IMPLEMENT_CLASS(TActionsList, p) {}
IMPLEMENT_CLASS(TDCApplication, p) {}
IMPLEMENT_CLASS(TActionEditor, p) {}

bool TActionListItem::AppliesTo(TClass ClassRef) const {
  return !ObjectClass || (ClassRef && ClassRef->InheritsFrom(ObjectClass));
}

// Proc goes before MethodName. A named method is looked up in the instance's class at call time
// and runs only if it takes one TObject* and returns nothing, since it is called as a TNotifyEvent
// with the instance as sender; otherwise nothing happens.
void TActionListItem::Execute(TObject* Instance) const {
  if (Proc) {
    Proc(Instance);
    return;
  }
  if (!Instance || MethodName.empty()) return;
  const TMethodInfo* m = Instance->ClassType()->FindMethod(MethodName);
  if (m && m->Signature && *m->Signature == typeid(void(TObject*))) TNotifyEvent(m->Bind(Instance))(Instance);
}

std::vector<TActionListItem*> TActionsList::ActionsFor(TClass ClassRef) const {
  std::vector<TActionListItem*> result;
  for (Integer i = 0; i < Count(); i++) {
    auto* item = static_cast<TActionListItem*>(Items(i));
    if (item->AppliesTo(ClassRef)) result.push_back(item);
  }
  return result;
}

TDCApplication::TDCApplication() : FActions(new TActionsList()) {}
TDCApplication::~TDCApplication() { delete FActions; }

namespace {
// Gives access to the pointer without creating the object, which clean-up code relies on.
TDCApplication*& DCApplicationSlot() {
  static TDCApplication* app = nullptr;
  return app;
}
}  // namespace

TDCApplication* DCApplication() {
  TDCApplication*& app = DCApplicationSlot();
  if (!app) app = new TDCApplication();
  return app;
}

static TActionListItem* AddAction(const String& Caption, TClass ObjectClass) {
  auto* item = static_cast<TActionListItem*>(DCApplication()->Actions()->Add());
  item->Caption = Caption;
  item->ObjectClass = ObjectClass;
  return item;
}

void RegisterAction(const String& Caption, TClass ObjectClass, const TActionProc& Proc) {
  AddAction(Caption, ObjectClass)->Proc = Proc;
}

void RegisterAction(const String& Caption, TClass ObjectClass, const String& MethodName) {
  AddAction(Caption, ObjectClass)->MethodName = MethodName;
}

// Filters the actions afresh, as GetVerb and ExecuteVerb do, so an index is good only while the
// action list stays the same.
Integer TActionEditor::GetVerbCount() {
  return Component() ? Integer(DCApplication()->Actions()->ActionsFor(Component()->ClassType()).size()) : 0;
}

String TActionEditor::GetVerb(Integer Index) {
  if (!Component()) return String();
  auto actions = DCApplication()->Actions()->ActionsFor(Component()->ClassType());
  return Index >= 0 && Index < Integer(actions.size()) ? actions[size_t(Index)]->Caption : String();
}

void TActionEditor::ExecuteVerb(Integer Index) {
  if (!Component()) return;
  auto actions = DCApplication()->Actions()->ActionsFor(Component()->ClassType());
  if (Index >= 0 && Index < Integer(actions.size())) actions[size_t(Index)]->Execute(Component());
}

// ---------------------------------------------------------------------------

IMPLEMENT_CLASS(TMReader, p) {}

TMReader::TMReader(TStream* Stream) : TReader(Stream) { OnError = TReaderError(this, &TMReader::IgnoreError); }

namespace {

// Handles the clicks of the generated items of the last pop-up built.
class TFakeClickClass : public TComponent {
public:
  TFakeClickClass() : TComponent(nullptr) {}
  TComponent* Instance = nullptr;
  std::unique_ptr<TComponentEditor> Editor;
  std::unique_ptr<TActionEditor> Actions;
  void Clear() {
    if (Instance) RemoveFreeNotification(Instance);
    Instance = nullptr;
    Editor.reset();
    Actions.reset();
  }
  // Asks to be told when the component is freed, so that Notification can drop the editors set up
  // for it.
  void Watch(TComponent* AInstance) {
    Instance = AInstance;
    FreeNotification(AInstance);
  }
  void Notification(TComponent* Component, TOperation Operation) override {
    TComponent::Notification(Component, Operation);
    if (Operation == opRemove && Component == Instance) Clear();
  }
  // The tag tells both the kind and the index: cpVerbTag + 2 runs the third verb of the component
  // editor, cpActionTag + 2 the third action. This needs cpActionTag to be the higher base, with
  // more room between the two than an editor has verbs.
  void Click(TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item) return;
    Integer tag = item->Tag();
    if (tag >= cpActionTag) {
      if (Actions) Actions->ExecuteVerb(tag - cpActionTag);
    } else if (tag >= cpVerbTag) {
      if (Editor) Editor->ExecuteVerb(tag - cpVerbTag);
    }
  }
};

TFakeClickClass* FakeClick() {
  static auto* click = new TFakeClickClass();
  return click;
}

TPopupMenu* FindPopupOf(TControl* Control) {
  for (TControl* c = Control; c; c = c->Parent())
    if (TPopupMenu* m = c->PopupMenu()) return m;
  return nullptr;
}

// Copied items take the handlers of their originals (the reader could not
// bind them: they are methods of another root).
void CarryHandlers(TMenuItem* Original, TMenuItem* Copy) {
  Copy->OnClick = Original->OnClick;
  Copy->OnDrawItem = Original->OnDrawItem;
  Copy->OnMeasureItem = Original->OnMeasureItem;
  Copy->OnAdvancedDrawItem = Original->OnAdvancedDrawItem;
  // Items are paired by position, only as far as both menus reach, since a copy cut short by a
  // read error has fewer.
  for (Integer i = 0; i < Original->Count() && i < Copy->Count(); i++) CarryHandlers(Original->Items(i), Copy->Items(i));
}

// Copies through a stream, writing Found as a root component and reading it back into Menu. Menu
// should come in without items, because CarryHandlers matches the two by position.
void CopyMenu(TPopupMenu* Found, TPopupMenu* Menu) {
  TMemoryStream stream;
  {
    TWriter writer(&stream);
    writer.WriteRootComponent(Found);
  }
  stream.SetPosition(0);
  String name = Menu->Name();
  {
    TMReader reader(&stream);
    try {
      reader.ReadRootComponent(Menu);
    } catch (const Exception&) {
      // What could be read stays.
    }
  }
  if (Menu->Name() != name) Menu->SetName(name);
  CarryHandlers(Found->Items(), Menu->Items());
  Menu->SetImages(Found->Images());
}

TMenuItem* VerbItem(TMenuItem* Parent, Integer Index, const String& Caption, Integer Tag) {
  auto* item = new TMenuItem(Parent->Owner());
  item->SetCaption(Caption);
  item->SetTag(Tag);
  item->OnClick = TNotifyEvent(FakeClick(), &TFakeClickClass::Click);
  Parent->Insert(Index, item);
  return item;
}

}  // namespace

// Puts the component editor's verbs first, then the actions, a separator and the items copied from
// the control's own pop-up. Two verbs and one action take places 0 to 2, and the line goes to 3.
// Without Instance only the copied items are left.
void BuildComponentPopup(TControl* Control, TPopupMenu* Menu, TComponent* Instance, IDesigner* Designer) {
  if (!Menu) return;
  Menu->Items()->Clear();
  TPopupMenu* found = FindPopupOf(Control);
  if (found && found != Menu) {
    // Runs before the copy is taken, so that changes its handler makes to the menu are copied too.
    found->OnPopup(found);
    CopyMenu(found, Menu);
  }
  TFakeClickClass* click = FakeClick();
  click->Clear();
  if (!Instance) return;
  click->Watch(Instance);
  if (!Designer) Designer = GetComponentFormDesigner(Instance);
  click->Editor.reset(GetComponentEditor(Instance, Designer));
  click->Actions.reset(new TActionEditor());
  click->Actions->Setup(Instance, Designer);
  Integer at = 0;
  for (Integer i = 0; i < click->Editor->GetVerbCount(); i++)
    VerbItem(Menu->Items(), at++, click->Editor->GetVerb(i), cpVerbTag + i);
  for (Integer i = 0; i < click->Actions->GetVerbCount(); i++)
    VerbItem(Menu->Items(), at++, click->Actions->GetVerb(i), cpActionTag + i);
  if (at > 0) {
    auto* line = new TMenuItem(Menu);
    line->SetCaption("-");
    Menu->Items()->Insert(at, line);
  }
}

void ShowComponentPopup(TControl* Control, TPopupMenu* Menu, TComponent* Instance, TPoint Screen) {
  BuildComponentPopup(Control, Menu, Instance);
  if (Menu) Menu->Popup(Screen.X, Screen.Y);
}

// ---------------------------------------------------------------------------

IMPLEMENT_CLASS(TComputerNameProperty, p) {}
IMPLEMENT_CLASS(TFontSizePropEdit, p) {}
IMPLEMENT_CLASS(TMClass, p) { p.Prop("c", &TMClass::c).Idents(ColorIdentToInt, ColorIntToIdent); }
IMPLEMENT_CLASS(TFakeComponent, p) { p.Prop("NN", &TFakeComponent::NN); }
IMPLEMENT_CLASS(TFakeComponentEditor, p) {}
IMPLEMENT_CLASS(TFakePropertyEditor, p) {}
IMPLEMENT_CLASS(TPCMessageAnswer, p) {}

TPropertyAttributes TComputerNameProperty::GetAttributes() {
  TPropertyAttributes a = TStringProperty::GetAttributes();
  a.Include(paDialog);
  return a;
}

// The property is written only when the selection returns true, so a refused one leaves the old
// name.
void TComputerNameProperty::Edit() {
  String name = GetStrValue();
  if (SelectNetworkComputer(String(), name, Application ? Application->Handle() : nullptr)) SetStrValue(name);
}

TPropertyAttributes TFontSizePropEdit::GetAttributes() {
  TPropertyAttributes a = TIntegerProperty::GetAttributes();
  a.Include(paValueList);
  return a;
}

void TFontSizePropEdit::GetValues(const TGetStrProc& Proc) {
  for (Integer size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) Proc(IntToStr(size));
}

bool DCStandardEditorsRegistered = false;

namespace {

// Uses the colour property of TMClass as a probe: if a TColorProperty editor answers for it, the
// standard editors count as registered.
bool HasColorEditor() {
  TClass editor = FindPropertyEditorClass(GetPropInfo(TMClass::StaticClass(), "c"), TMClass::StaticClass());
  return editor && editor->InheritsFrom(TColorProperty::StaticClass());
}

// The probe comes before any registration, as the colour editor added below is the very thing it
// looks for. The standard set is added only when missing; the last four registrations are made
// either way.
void RegisterDefaultEditors() {
  DCStandardEditorsRegistered = !HasColorEditor();
  PTypeInfo str = typinfo_detail::Traits<String>::Info();
  if (DCStandardEditorsRegistered) {
    RegisterStandardPropertyEditors();
    RegisterPropertyEditor(typinfo_detail::Traits<TColor>::Info(), TMClass::StaticClass(), "c",
                           TColorProperty::StaticClass());
    RegisterPropertyEditor(typinfo_detail::Traits<Integer>::Info(), TFont::StaticClass(), "Size",
                           TFontSizePropEdit::StaticClass());
  }
  RegisterPropertyEditor(str, TComponent::StaticClass(), "FileName", TFileNameEdit::StaticClass());
  RegisterPropertyEditor(str, nullptr, "ComputerName", TComputerNameProperty::StaticClass());
  RegisterPropertyEditor(str, TFakeComponent::StaticClass(), "NN", TFakePropertyEditor::StaticClass());
  RegisterComponentEditor(TFakeComponent::StaticClass(), TFakeComponentEditor::StaticClass());
}

}  // namespace

// ---------------------------------------------------------------------------

void TPCNotifiers::Add(TObject* Obj, const TPCNotifyProc& Proc) {
  Remove(Obj, Proc);
  // Entries stay sorted by object address, and the upper bound keeps the handlers of one object in
  // the order they were added. std::less is needed because plain < promises no consistent order
  // for unrelated pointers.
  auto at = std::upper_bound(FItems.begin(), FItems.end(), Obj, [](TObject* o, const Entry& e) {
    return std::less<TObject*>()(o, e.Obj);
  });
  FItems.insert(at, Entry{Obj, Proc});
}

void TPCNotifiers::Remove(TObject* Obj, const TPCNotifyProc& Proc) {
  std::erase_if(FItems, [&](const Entry& e) { return e.Obj == Obj && e.Proc == Proc; });
}

void TPCNotifiers::RemoveObject(TObject* Obj) {
  std::erase_if(FItems, [Obj](const Entry& e) { return e.Obj == Obj; });
}

// Works on the entries as they stand at the start: a handler added or removed during the round
// counts from the next one.
void TPCNotifiers::Notify(TList* Objects) {
  if (!Objects) return;
  // Collected first: a handler may change the list.
  std::vector<Entry> hit;
  for (const Entry& e : FItems)
    if (Objects->IndexOf(e.Obj) >= 0) hit.push_back(e);
  for (const Entry& e : hit) e.Proc(e.Obj, Objects);
}

TPCNotifiers* PCNotifiers() {
  static auto* list = new TPCNotifiers();
  return list;
}

// Turns the broadcast from a designer's Modified into handler calls; WParam holds the address of
// its TList.
void TPCMessageAnswer::AnswerMessage(TDCMessage& Message) {
  if (Message.Msg == DCM_OBJECTSMODIFIED) PCNotifiers()->Notify(reinterpret_cast<TList*>(Message.WParam));
}

// ---------------------------------------------------------------------------

namespace {

Integer InitCount = 0;
TFreeEditorGroupProc PreviousFreeEditorGroup = nullptr;
TPCMessageAnswer* PCAnswer = nullptr;

// The actions of a freed package group go with it.
void FreeActionsOfGroup(Integer Group) {
  // Looks at the slot, since DCApplication() would create the object just to clean it.
  if (DCApplicationSlot()) RemoveGroupEntries(DCApplicationSlot()->Actions(), Group);
  // Sent after the removal, so receivers that read the actions again no longer find those of the
  // group.
  BroadcastMessage(DCM_ACTIONSREMOVED, Group, 0);
  if (PreviousFreeEditorGroup) PreviousFreeEditorGroup(Group);
}

}  // namespace

// Counts its callers, and only the first sets things up. The constant at the end of the file holds
// one count for the whole run, so another pair of DCGenInitialize and DCGenFinalize takes it from
// 1 to 2 and back and tears nothing down.
void DCGenInitialize() {
  if (InitCount++ > 0) return;
  PreviousFreeEditorGroup = FreeEditorGroupProc;
  FreeEditorGroupProc = FreeActionsOfGroup;
  PCAnswer = new TPCMessageAnswer();
  RegisterDefaultEditors();
}

void DCGenFinalize() {
  // A call too many does nothing instead of driving the count below zero.
  if (InitCount == 0 || --InitCount > 0) return;
  // A hook that someone else has set since then stays in place.
  if (FreeEditorGroupProc == FreeActionsOfGroup) FreeEditorGroupProc = PreviousFreeEditorGroup;
  delete DCApplicationSlot();
  // Cleared so that a later DCApplication() makes a new object instead of returning the deleted
  // one.
  DCApplicationSlot() = nullptr;
  delete PCAnswer;
  PCAnswer = nullptr;
}

namespace {
// Installed at start-up; left for the process (views and designers may go in
// static destructors).
[[maybe_unused]] const bool DCGenInstalled = (DCGenInitialize(), true);
}  // namespace
