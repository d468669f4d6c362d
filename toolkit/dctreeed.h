// The tree editor ("Object Explorer"): a tool window that shows the items of a
// tree source at once as a tree and as a list of the current level, with a
// toolbar that adds, deletes and navigates items. The collection and menu
// property editors open it; at most one exists per component and property.
#pragma once

#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/DesignEditors.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "toolkit/DcTree.h"
#include "toolkit/dccommon.h"
#include "toolkit/dcstdctl.h"
#include "toolkit/dctsrc.h"

// New tree editors stay on top of the other windows.
extern bool DCStayOnTop;

// Toolkit broadcasts the tree editor answers.
constexpr Cardinal DCM_ISTREEEDITOR = 2042;     // answered 1
constexpr Cardinal DCM_CLOSEEDITORS = 2072;     // every tree editor goes

class TTreeEditForm : public TForm, public IDCMessageAnswer {
  DECLARE_CLASS(TTreeEditForm, TForm)
  explicit TTreeEditForm(TComponent* AOwner);
  ~TTreeEditForm() override;
  void BeforeDestruction() override;

  TPanel* Panel1 = nullptr;
  TPanel* Panel3 = nullptr;
  TSpeedButton* RefrBut = nullptr;
  TSpeedButton* UpBut = nullptr;
  TSpeedButton* InspBut = nullptr;
  TSpeedButton* NewBut = nullptr;
  TSpeedButton* NewSubButton = nullptr;
  TSpeedButton* DeleteButton = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TDCSplitPanel* SplitterPanel1 = nullptr;
  TDCListView* DCListView = nullptr;
  TDCTreeView* TreeView = nullptr;
  TSaveDialog* SaveDialog = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* miStayonTop = nullptr;
  TPopupMenu* PopupMenu2 = nullptr;
  TMenuItem* StayonTop1 = nullptr;
  TMenuItem* N1 = nullptr;
  TMenuItem* LargeIconStyle1 = nullptr;
  TMenuItem* SmalIconStyle1 = nullptr;
  TMenuItem* ListStyle1 = nullptr;
  TMenuItem* ReportStyle = nullptr;
  TDCPropStore* DCPropStore1 = nullptr;

  // ---- handlers of the form description ----
  void RefrButClick(TObject* Sender);
  void UpButClick(TObject* Sender);
  void InspButClick(TObject* Sender);
  void ToolButtonNewItemClick(TObject* Sender);
  void ToolButtonNewSubItemClick(TObject* Sender);
  void ToolButtonDeleteClick(TObject* Sender);
  void TreeViewSelectionChanged(TObject* Sender, TTreeNode* Node);
  void DCListViewSelectionChanged(TObject* Sender, TListItem* Item);
  void DCListViewChange(TObject* Sender, TListItem* Item, TItemChange Change);
  void PopupMenu2Popup(TObject* Sender);
  void ListStyleClick(TObject* Sender);
  void StayOnTopClick(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

  bool ListViewVisible() const { return FListViewVisible; }
  void SetListViewVisible(bool Value);
  bool TreeViewVisible() const { return FTreeViewVisible; }
  void SetTreeViewVisible(bool Value);

  const String& PropName() const { return FPropName; }
  TComponent* EditedComponent() const { return FComponent; }
  // The view that has the focus, else the tree when it shows, else the list.
  TWinControl* ActiveView();
  TTreeSource* ActiveSource();
  // Shows the source's items in the views that it allows, then the form.
  void Setup(TTreeSource* Source);
  // Enables the buttons for Key (HasKey false: no item) and shows its class.
  void UpdateButtons(NativeInt Key, bool HasKey);
  // Tells the form designer of the edited component which item is selected.
  void SynchronizeSelection();

  void AnswerMessage(TDCMessage& Message) override;

private:
  friend TTreeEditForm* EditTree(TComponent* Component, const String& PropName, TClass SourceClass);
  void ApplyStayOnTop(bool Value);
  void AnnounceNoSelection();
  // The selected key of the active view; false without one.
  bool SelectedKey(NativeInt& Key);
  String FPropName;
  TComponent* FComponent = nullptr;
  TTreeSource* FSource = nullptr;
  String FCaptionSuffix;
  bool FListViewVisible = true;
  bool FTreeViewVisible = true;
};

// The editor of PropName of Component through a source of SourceClass: the
// one open for that pair brought to the front, else a new one. Nothing
// without a source class.
TTreeEditForm* EditTree(TComponent* Component, const String& PropName, TClass SourceClass);
// Through the source class registered for the component's class and property.
TTreeEditForm* EditTreeFor(TComponent* Component, const String& PropName);

// Collection properties: "(TStatusPanels)"; editing opens the tree editor
// with the source registered for exactly that property, else the collection source.
class TCollectEdit : public TPropertyEditor {
  DECLARE_CLASS(TCollectEdit, TPropertyEditor)
  TCollectEdit() = default;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  String GetValue() override;
  void Edit() override;
};

// A menu's items, in the tree editor.
class TMenuEdit : public TPropertyEditor {
  DECLARE_CLASS(TMenuEdit, TPropertyEditor)
  TMenuEdit() = default;
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  String GetValue() override;
  void Edit() override;
};

// The editor's registrations (made at start-up): the view sources, the
// property editors and the captions under which collections are edited.
void RegisterTreeEditors();
