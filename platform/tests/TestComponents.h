// Small component classes the object-model tests publish, stream and free.
#pragma once

#include "platform/Classes.h"

#include <vector>

VELTRANE_ENUM(TTestFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut);
using TTestFontStyles = TSet<TTestFontStyle>;
VELTRANE_ENUM(TTestButtonKind, bkCustom, bkOK, bkCancel);

constexpr Integer clBlack = 0;
constexpr Integer clRed = 0x0000FF;

// A value-like object: Assign copies all four members from another TTestFont and leaves other
// sources to the base class.
class TTestFont : public TPersistent {
  DECLARE_CLASS(TTestFont, TPersistent)
  TTestFont() = default;
  void Assign(TPersistent* source) override;
  Integer Color = clBlack;
  Integer Height = 0;
  String Name;
  TTestFontStyles Style;
};

class TTestItem : public TCollectionItem {
  DECLARE_CLASS(TTestItem, TCollectionItem)
  explicit TTestItem(TCollection* c) : TCollectionItem(c) {}
  // Copies the caption and value only; the item's place in its collection stays as it is.
  void Assign(TPersistent* source) override;
  String Caption;
  Integer Value = 0;
};

// A collection that records what it was told.
class TTestItems : public TOwnedCollection {
  DECLARE_CLASS(TTestItems, TOwnedCollection)
  explicit TTestItems(TPersistent* owner) : TOwnedCollection(owner, TTestItem::StaticClass()) {}
  // The unchecked cast relies on the constructor naming TTestItem as the item class.
  TTestItem* Item(Integer i) const { return static_cast<TTestItem*>(Items(i)); }
  std::vector<String> Log;

protected:
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;
};

class TTestPanel;

// Owns its font, lines and items for its whole life, but only refers to its peer and parent. Those
// two pointers are cleared through Notification when their targets are removed.
class TTestButton : public TComponent {
  DECLARE_CLASS(TTestButton, TComponent)
  explicit TTestButton(TComponent* owner);
  ~TTestButton() override;

  TTestButton* Peer() const { return FPeer; }
  void SetPeer(TTestButton* value);
  TTestFont* Font() const { return FFont; }
  // Copies the contents into the button's own font; the caller keeps ownership of value. SetLines
  // works the same way.
  void SetFont(TTestFont* value) { FFont->Assign(value); }
  TStrings* Lines() const { return FLines; }
  void SetLines(TStrings* value) { FLines->Assign(value); }
  TTestItems* Items() const { return FItems; }

  // True even while GetParentComponent returns null.
  bool HasParent() override { return true; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* value) override;
  void Loaded() override;

  String Caption;
  bool Enabled = true;
  TTestButtonKind Kind = bkCustom;
  double Ratio = 0;
  Int64 Big = 0;
  char Letter = 0;
  Variant Value;
  TNotifyEvent OnClick;
  String Data;        // stored as the binary property "Data"
  Integer LoadedCount = 0;
  Integer RemoveCount = 0;  // opRemove notifications about the peer
  // Not owned. When set, it must outlive the button, whose destructor appends its name; null turns
  // the logging off.
  std::vector<String>* DestroyLog = nullptr;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void DefineProperties(TFiler* filer) override;

private:
  // Change it through SetPeer, which keeps the free notification in step with the pointer.
  TTestButton* FPeer = nullptr;
  TTestFont* FFont;
  TStringList* FLines;
  TTestItems* FItems;
  // Mirrors the panel's Children list, so both must change together, as SetParentComponent does.
  TTestPanel* FParent = nullptr;
};

// Holds child buttons the way a container control does.
class TTestPanel : public TComponent {
  DECLARE_CLASS(TTestPanel, TComponent)
  explicit TTestPanel(TComponent* owner) : TComponent(owner) {}
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  // Not owned. The order is that of attachment; setting the same parent again moves a button to
  // the end.
  std::vector<TComponent*> Children;
  String Caption;

protected:
  void Notification(TComponent* component, TOperation operation) override;
};

// A root: writes its owned components that have no other parent.
class TTestForm : public TDataModule {
  DECLARE_CLASS(TTestForm, TDataModule)
  explicit TTestForm(TComponent* owner) : TDataModule(owner) {}
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void Button1Click(TObject* sender) {
    ++Clicks;
    LastSender = sender;
  }
  void FormCreate(TObject*) { ++Creates; }
  // The extra bool parameter makes this unfit for an event such as OnClick, though it is
  // registered by name like the others.
  void WrongSignature(TObject*, bool&) {}

  // This and the next two pointers are registered under their names in IMPLEMENT_CLASS and stay
  // null until something sets them.
  TTestPanel* Panel1 = nullptr;
  TTestButton* Button1 = nullptr;
  TTestButton* Memo1 = nullptr;
  String Caption;
  Integer Clicks = 0;
  Integer Creates = 0;
  TObject* LastSender = nullptr;
};

// Built from the descriptions named after its classes.
class TBaseDlg : public TDataModule {
  DECLARE_CLASS(TBaseDlg, TDataModule)
  explicit TBaseDlg(TComponent* owner);
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  TTestButton* OkButton = nullptr;
};

// Its constructor runs after that of TBaseDlg, so the base level is already initialized when its
// own InitInheritedComponent call is made.
class TDerivedDlg : public TBaseDlg {
  DECLARE_CLASS(TDerivedDlg, TBaseDlg)
  explicit TDerivedDlg(TComponent* owner);
  TTestButton* Extra = nullptr;
};
