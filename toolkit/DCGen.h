// Hierarchical sources for the toolkit's tree and list views (TTreeSource),
// the record they describe items and notifications in (TNodeRec), the
// process-wide list of source views that notifications travel through, and
// the registry of source classes by component class and property.
#pragma once

#include "platform/ComCtrls.h"
#include "platform/DesignEditors.h"
#include "platform/DesignIntf.h"
#include "platform/ImgList.h"
#include "platform/Menus.h"
#include "platform/Streaming.h"
#include "platform/TreeView.h"
#include "toolkit/dcsystem.h"

#include <cstdint>
#include <vector>

class TTreeSource;

// One item of a source, or the arguments of a notification.
struct TNodeRec {
  NativeInt Key = 0;        // 0 never names a real item
  NativeInt ParentKey = 0;  // children callback: -1 = the item's own key; insert: where it went
  NativeInt TargetKey = 0;  // move: the item the moved one was placed relative to
  String Text;              // caption, then "|"-separated column texts
  std::int32_t ImageIndex = 0;
  std::int32_t SelectedIndex = 0;
  std::int32_t StateIndex = 0;
  std::int32_t OverlayIndex = 0;
  Pointer Data = nullptr;  // posted: the sending source; delete: non-nil = children only
  TTreeSource* Source = nullptr;
  TNodeAttachMode Mode = naAdd;
  TColor FontColor = 0;
  TFontStyles FontStyle;
};

// What an items-changed notification (tnItemsChanged) carries.
using TNodeRecList = std::vector<TNodeRec>;

// The caption of a record text: the part before the first "|".
String NodeCaption(const String& Text);
// The column texts of a record text, one per line.
String NodeColumns(const String& Text);

// Called once per child; the callee copies what it needs.
using TNodeRecProc = TMethodEvent<void(TNodeRec& Rec)>;

// Operations a view asks about (CanPerform).
constexpr Integer tpRebuild = 0;          // a whole-tree refresh rebuilds (false: patch in place)
constexpr Integer tpDelete = 2;
constexpr Integer tpInsertSibling = 3;
constexpr Integer tpInsertChild = 4;
constexpr Integer tpDrag = 9;
constexpr Integer tpEdit = 10;
constexpr Integer tpPopup = 11;
constexpr Integer tpPopupSource = 12;     // the pop-up edits the source itself
constexpr Integer tpRefreshAfterDelete = 14;

// Notification codes.
constexpr Integer tnItemsChanged = 1;     // Rec is a TList of TNodeRec
constexpr Integer tnRefresh = 2;
constexpr Integer tnDelete = 3;
constexpr Integer tnNavigate = 4;
constexpr Integer tnExpandSelect = 6;
constexpr Integer tnInsert = 7;
constexpr Integer tnMove = 9;
constexpr Integer tnImagesChanged = 122;

// Window message of a posted notification: WParam the ticket, LParam the code.
constexpr UINT DCM_TREESOURCENOTIFY = 2056;
// Toolkit broadcasts of the sources and the design-time helpers.
constexpr Cardinal DCM_METHODSHOW = 2025;          // WParam the component, LParam String* the method
// WParam a TList* of the objects, LParam a String* naming the renamed
// property ("Caption", "Text") or 0 (a change reported by a designer).
constexpr Cardinal DCM_OBJECTRENAMED = 2026;
constexpr Cardinal DCM_OBJECTSMODIFIED = DCM_OBJECTRENAMED;
constexpr Cardinal DCM_COMPONENTINSERTED = 2031;   // WParam the component
constexpr Cardinal DCM_SELECTIONCHANGED = 2036;    // WParam a TList* of the selection, LParam the TFDesigner
constexpr Cardinal DCM_ACTIONSREMOVED = 2058;      // WParam the package group
constexpr Cardinal DCM_SOURCEROOTREMOVED = 2050;

// The abstract source: items named by pointer-sized keys, 0 being the root.
class TTreeSource : public TComponent {
  DECLARE_CLASS(TTreeSource, TComponent)
  explicit TTreeSource(TComponent* AOwner) : TComponent(AOwner) {}
  // Notifications it posted and no view has taken yet are dropped.
  void BeforeDestruction() override;

  virtual void SetCurrent(NativeInt Key) = 0;
  virtual void SetRoot(TObject* Root) = 0;
  virtual void AddKey(NativeInt Key) = 0;
  virtual TCustomImageList* GetLargeImages() = 0;
  virtual TCustomImageList* GetImages() = 0;
  virtual TCustomImageList* GetStateImages() = 0;
  virtual void SetLargeImages(TCustomImageList* Value) = 0;
  virtual void SetImages(TCustomImageList* Value) = 0;
  virtual void SetStateImages(TCustomImageList* Value) = 0;
  virtual NativeInt GetCurrent() = 0;
  virtual NativeInt GetRoot() = 0;
  virtual void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) = 0;
  virtual void RenameNode(NativeInt Key, const String& NewText) = 0;
  virtual void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) = 0;
  virtual void DeleteAll() = 0;
  virtual void DeleteNode(NativeInt Key) = 0;
  virtual bool CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) = 0;
  virtual void MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual TObject* GetObject(NativeInt Key) = 0;
  virtual bool CanPerform(NativeInt Key, Integer Operation) = 0;
  virtual void GetItemTexts(NativeInt Key, String& Text) = 0;
  virtual Integer GetColumnCount() = 0;
  virtual String GetColumnCaption(Integer Index) = 0;
  virtual void GetColumnText(NativeInt Key, Integer Index, String& Text) = 0;
  virtual String GetKeyClassName(NativeInt Key) = 0;
  virtual bool IsActive() = 0;
  virtual void ExecuteNode(NativeInt Key) = 0;
  virtual TSortType GetSortType() = 0;
  virtual bool HasChildren(NativeInt Key) = 0;
  virtual NativeInt GetParentKey(NativeInt Key) = 0;
};

// A notifier list whose members are views with windows: besides calling them
// at once (Notify), a record can be posted to each view's window.
//
// A posted record is a copy owned by the list, named by a ticket that travels
// as the message's WParam. A view takes it with TakePosted: a view that left
// the list meanwhile, or a record whose sender was freed, gets nothing; the
// copy goes when every view it was posted to has taken it or left.
class TNotifierListEx : public TNotifierList {
  DECLARE_CLASS(TNotifierListEx, TNotifierList)
  TNotifierListEx() = default;
  ~TNotifierListEx() override;

  // Message DCM_TREESOURCENOTIFY (ticket, Code) to every registered view that
  // has a window, last registered first.
  void PostNotify(TObject* Sender, const TNodeRec& Rec, Integer Code);
  // The record of Ticket for View; false when there is none for it.
  bool TakePosted(TObject* View, WPARAM Ticket, TNodeRec& Rec);
  // Drops what Sender posted (it is going away).
  void DropPostedFrom(TObject* Sender);
  Integer PendingCount() const { return Integer(FPending.size()); }

private:
  struct Posted {
    WPARAM Ticket;
    TObject* Sender;
    TNodeRec Rec;
    std::vector<TObject*> Views;  // not yet taken
  };
  bool IsRegistered(TObject* View) const;
  void Purge();
  std::vector<Posted*> FPending;
  WPARAM FNextTicket = 0;
};

// The list of source views, made on first use.
TNotifierListEx* SourceViews();
// Handlers take (Sender, TNodeRec* as NativeInt, Code).
void NotifySourceViews(TObject* Sender, TNodeRec& Rec, Integer Code);
void PostSourceViews(TObject* Sender, const TNodeRec& Rec, Integer Code);

// ---------------------------------------------------------------------------
// The source class that offers a property of a component class as a tree
// (the tree editor and the component source use it).

struct TTreeSourceClassInfo {
  TClass ComponentClass = nullptr;
  String PropName;  // empty: any property
  TClass SourceClass = nullptr;
  String Caption;
};
void RegisterTreeSourceClass(TClass ComponentClass, const String& PropName, TClass SourceClass,
                             const String& Caption);
// Drops every entry that names SourceClass (its package goes).
void UnregisterTreeSourceClasses(TClass SourceClass);
// The entry of the nearest registered ancestor of ComponentClass (itself
// first); at each class one naming PropName before one for any property.
// nullptr when none. Entries without a source class (a caption under which
// a property is offered for editing) are passed over.
const TTreeSourceClassInfo* FindTreeSourceClass(TClass ComponentClass, const String& PropName);
// Every entry, in registration order.
const std::vector<TTreeSourceClassInfo>& TreeSourceClasses();

// ---------------------------------------------------------------------------
// Design-time slots: replaceable procedures through which the toolkit asks
// about components being designed.

class TFDesigner;

// The form designer of a component: the designer of its root, else the one
// registered for its data module (RegisterModuleDesigner); nullptr when it
// is not being designed.
using TGetFormDesignerProc = IDesigner* (*)(TComponent* Component);
extern TGetFormDesignerProc GetFormDesignerProc;
IDesigner* GetComponentFormDesigner(TComponent* Component);
// Tells the designer of Obj's form (when Obj is a component being designed)
// that something changed.
void DesignerModified(TObject* Obj);
void RegisterModuleDesigner(TComponent* Module, IDesigner* Designer);
void UnregisterModuleDesigner(TComponent* Module);

// What a component is called in lists: "Button1: TButton"; a form with a
// caption "Form1: TForm1".
using TGetDisplayNameProc = String (*)(TComponent* Component);
extern TGetDisplayNameProc GetDisplayNameProc;
String GetComponentDisplayName(TComponent* Component);

// Opens the editor of the property PropName of Instance (case ignored);
// false when it has no such property.
using TEditPropertyProc = bool (*)(TPersistent* Instance, const String& PropName);
extern TEditPropertyProc EditPropertyProc;
bool EditObjectProperty(TPersistent* Instance, const String& PropName);

// One property of one object, as EditObjectProperty opens it.
struct TObjectWrapper {
  TPersistent* Instance = nullptr;
  String PropName;
  bool Edit();
};

// ---------------------------------------------------------------------------
// A form designer that works without the development environment: it keeps
// a selection and tells the toolkit's answering objects what happens.

class TFDesigner : public TObject, public IFormDesigner {
  DECLARE_CLASS(TFDesigner, TObject)
  // Joins the designer list and becomes Root's designer.
  TFDesigner(TComponent* Root, TObject* AOwner = nullptr);
  ~TFDesigner() override;

  TComponent* Root() const { return FRoot; }
  TObject* DesignerOwner() const { return FOwner; }

  // Broadcasts DCM_OBJECTSMODIFIED with the selection, or the root when
  // nothing is selected.
  void Modified() override;
  // An inserted component is broadcast (DCM_COMPONENTINSERTED); a removed
  // one leaves the selection.
  void Notification(TPersistent* AnObject, TOperation Operation) override;
  // Both broadcast DCM_METHODSHOW with the component (the root when nullptr).
  TMethod CreateMethod(const String& Name, TComponent* Component) override;
  void ShowMethod(const String& Name, TComponent* Component) override;
  String GetMethodName(const TMethod& Method) override;
  bool MethodExists(const String& Name) override;
  void GetSelections(std::vector<TPersistent*>& List) override { List = FSelection; }
  // Broadcasts DCM_SELECTIONCHANGED.
  void SetSelections(const std::vector<TPersistent*>& List) override;
  void SelectComponent(TPersistent* Instance) override;
  bool IsComponentSelected(TPersistent* Instance) override;
  // "Form2.Button1" through the global lookup; else the root by its name
  // (case ignored), else the root's own components.
  TComponent* GetComponent(const String& Name) override;
  // Prefixed with its owner's name and "." when it belongs to another root.
  String GetComponentName(TComponent* Component) override;
  TComponent* GetRoot() override { return FRoot; }
  String GetRootClassName() override;
  String GetPrivateDirectory() override;
  // The clipboard holds text.
  bool CanPaste() override;
  void ShowDesigner() override;

private:
  TComponent* FRoot;
  TObject* FOwner;
  std::vector<TPersistent*> FSelection;
};

// Every TFDesigner alive, oldest first.
class TDesignerList {
public:
  void Add(TFDesigner* Designer);
  void Remove(TFDesigner* Designer);
  TFDesigner* FindByRoot(TComponent* Root) const;
  Integer Count() const { return Integer(FItems.size()); }
  TFDesigner* Items(Integer Index) const { return FItems.at(size_t(Index)); }

private:
  std::vector<TFDesigner*> FItems;
};
TDesignerList* DesignerList();

// ---------------------------------------------------------------------------
// Extra verbs of component classes (actions), shown on the component pop-up.

using TActionProc = std::function<void(TObject* Instance)>;

class TActionListItem : public TPackagedCollectionItem {
  DECLARE_CLASS(TActionListItem, TPackagedCollectionItem)
  explicit TActionListItem(TCollection* ACollection) : TPackagedCollectionItem(ACollection) {}
  String Caption;
  TClass ObjectClass = nullptr;  // nullptr: every class
  TActionProc Proc;
  String MethodName;             // a published method (Sender) of the instance, when no Proc
  bool AppliesTo(TClass ClassRef) const;
  void Execute(TObject* Instance) const;
};

class TActionsList : public TCollection {
  DECLARE_CLASS(TActionsList, TCollection)
  TActionsList() : TCollection(TActionListItem::StaticClass()) {}
  // The actions of ClassRef, in registration order.
  std::vector<TActionListItem*> ActionsFor(TClass ClassRef) const;
};

// The toolkit's application object: it holds the actions.
class TDCApplication : public TObject {
  DECLARE_CLASS(TDCApplication, TObject)
  TDCApplication();
  ~TDCApplication() override;
  TActionsList* Actions() const { return FActions; }

private:
  TActionsList* FActions;
};
TDCApplication* DCApplication();

void RegisterAction(const String& Caption, TClass ObjectClass, const TActionProc& Proc);
void RegisterAction(const String& Caption, TClass ObjectClass, const String& MethodName);

// The verbs of an object are the actions registered for its class, an
// ancestor or every class.
class TActionEditor : public TComponentEditor {
  DECLARE_CLASS(TActionEditor, TComponentEditor)
  TActionEditor() = default;
  Integer GetVerbCount() override;
  String GetVerb(Integer Index) override;
  void ExecuteVerb(Integer Index) override;
};

// Tags of the generated items of a component pop-up.
constexpr Integer cpVerbTag = 1000;
constexpr Integer cpActionTag = 2000;

// Fills Menu with the verbs of Instance's component editor (tags 1000 + i),
// its actions (2000 + i), a line when there were any, and then a copy of the
// first pop-up menu of Control or a parent (its items keep their handlers).
void BuildComponentPopup(TControl* Control, TPopupMenu* Menu, TComponent* Instance,
                         IDesigner* Designer = nullptr);
// Builds and shows it at Screen.
void ShowComponentPopup(TControl* Control, TPopupMenu* Menu, TComponent* Instance, TPoint Screen);

// A reader that goes on past errors (copying menus whose handlers and
// images live in another root).
class TMReader : public TReader {
  DECLARE_CLASS(TMReader, TReader)
  explicit TMReader(TStream* Stream);

private:
  void IgnoreError(TReader* Reader, const String& Message, bool& Handled) { Handled = true; }
};

// ---------------------------------------------------------------------------
// Property editors

class TComputerNameProperty : public TStringProperty {
  DECLARE_CLASS(TComputerNameProperty, TStringProperty)
  TComputerNameProperty() = default;
  TPropertyAttributes GetAttributes() override;
  // SelectNetworkComputer from the current value; the choice when confirmed.
  void Edit() override;
};

class TFontSizePropEdit : public TIntegerProperty {
  DECLARE_CLASS(TFontSizePropEdit, TIntegerProperty)
  TFontSizePropEdit() = default;
  TPropertyAttributes GetAttributes() override;
  void GetValues(const TGetStrProc& Proc) override;
};

// Probes of the default registrations: without the standard editors TMClass's
// colour property c has no colour editor.
class TMClass : public TComponent {
  DECLARE_CLASS(TMClass, TComponent)
  explicit TMClass(TComponent* AOwner) : TComponent(AOwner) {}
  TColor c = clBlack;
};
class TFakeComponent : public TComponent {
  DECLARE_CLASS(TFakeComponent, TComponent)
  explicit TFakeComponent(TComponent* AOwner) : TComponent(AOwner) {}
  String NN;
};
class TFakeComponentEditor : public TComponentEditor {
  DECLARE_CLASS(TFakeComponentEditor, TComponentEditor)
  TFakeComponentEditor() = default;
};
class TFakePropertyEditor : public TStringProperty {
  DECLARE_CLASS(TFakePropertyEditor, TStringProperty)
  TFakePropertyEditor() = default;
};
// Whether the probe found the standard editors missing (and they were registered).
extern bool DCStandardEditorsRegistered;

// ---------------------------------------------------------------------------
// Change notifiers: methods told when a designer reports a change of their
// object (DCM_OBJECTSMODIFIED).

using TPCNotifyProc = TMethodEvent<void(TObject* Obj, TList* Objects)>;

class TPCNotifiers {
public:
  void Add(TObject* Obj, const TPCNotifyProc& Proc);
  void Remove(TObject* Obj, const TPCNotifyProc& Proc);
  void RemoveObject(TObject* Obj);
  // Every entry whose object is in Objects, called with the list.
  void Notify(TList* Objects);
  Integer Count() const { return Integer(FItems.size()); }

private:
  struct Entry {
    TObject* Obj;
    TPCNotifyProc Proc;
  };
  std::vector<Entry> FItems;  // sorted by object
};
TPCNotifiers* PCNotifiers();

class TPCMessageAnswer : public TMessageAnswer {
  DECLARE_CLASS(TPCMessageAnswer, TMessageAnswer)
  TPCMessageAnswer() = default;
  void AnswerMessage(TDCMessage& Message) override;
};

// Counted: the first call installs the slots, the hooks and the default
// editor registrations (done at start-up); the last Finalize restores them.
void DCGenInitialize();
void DCGenFinalize();
