/*
 * Registers the test components' properties, fields and methods by name and implements their
 * copying, parent links and notifications. A button and its panel point at each other:
 * SetParentComponent changes both ends, and Notification drops a pointer when the component at the
 * other end goes away. Roots list their children through RootChildren, which leaves out components
 * that sit in another parent, while a panel passes on its own Children. Logs and counters record
 * the calls received, so that a test can check their order and number.
 */
#include "platform/tests/TestComponents.h"

#include <algorithm>

static const TIdentMapEntry Colors[] = {{clBlack, "clBlack"}, {clRed, "clRed"}};

IMPLEMENT_CLASS(TTestFont, p) {
  p.Prop("Color", &TTestFont::Color).Idents(Colors).Default(clBlack);
  p.Prop("Height", &TTestFont::Height);
  p.Prop("Name", &TTestFont::Name);
  p.Prop("Style", &TTestFont::Style);
}

void TTestFont::Assign(TPersistent* source) {
  if (auto* f = dynamic_cast<TTestFont*>(source)) {
    Color = f->Color;
    Height = f->Height;
    Name = f->Name;
    Style = f->Style;
    return;
  }
  // Reached for a null source too, since dynamic_cast then yields null.
  TPersistent::Assign(source);
}

IMPLEMENT_CLASS(TTestItem, p) {
  p.Prop("Caption", &TTestItem::Caption);
  p.Prop("Value", &TTestItem::Value).Default(0);
}

void TTestItem::Assign(TPersistent* source) {
  if (auto* item = dynamic_cast<TTestItem*>(source)) {
    Caption = item->Caption;
    Value = item->Value;
    return;
  }
  TCollectionItem::Assign(source);
}

IMPLEMENT_CLASS(TTestItems, p) {}

void TTestItems::Update(TCollectionItem* item) {
  Log.push_back(item ? "update " + IntToStr(item->Index()) : String("update all"));
}

void TTestItems::Notify(TCollectionItem* item, TCollectionNotification action) {
  static const char* names[] = {"added", "extracting", "deleting"};
  // The names are indexed by the enum value, so their order must follow TCollectionNotification.
  Log.push_back(String(names[action]) + " " + IntToStr(item->ID()));
  TOwnedCollection::Notify(item, action);
}

// Each Default repeats the initial value of its member, such as true for Enabled; change both
// together. Items has no setter, so the collection can only be filled in place.
IMPLEMENT_CLASS(TTestButton, p) {
  p.Prop("Caption", &TTestButton::Caption);
  p.Prop("Enabled", &TTestButton::Enabled).Default(true);
  p.Prop("Font", &TTestButton::Font, &TTestButton::SetFont);
  p.Prop("Kind", &TTestButton::Kind).Default(bkCustom);
  p.Prop("Ratio", &TTestButton::Ratio);
  p.Prop("Big", &TTestButton::Big).Default(0);
  p.Prop("Letter", &TTestButton::Letter).Default(0);
  p.Prop("Peer", &TTestButton::Peer, &TTestButton::SetPeer);
  p.Prop("Lines", &TTestButton::Lines, &TTestButton::SetLines);
  p.Prop("Items", &TTestButton::Items, nullptr);
  p.Prop("Value", &TTestButton::Value);
  p.Prop("OnClick", &TTestButton::OnClick);
}

TTestButton::TTestButton(TComponent* owner)
    : TComponent(owner), FFont(new TTestFont), FLines(new TStringList), FItems(new TTestItems(this)) {}

// The peer and parent are unlinked first, so that neither keeps a pointer to a button that is
// gone. The name is logged before the base destructor runs.
TTestButton::~TTestButton() {
  if (DestroyLog) DestroyLog->push_back(Name());
  SetPeer(nullptr);
  SetParentComponent(nullptr);
  delete FItems;
  delete FLines;
  delete FFont;
}

void TTestButton::SetPeer(TTestButton* value) {
  if (FPeer == value) return;
  if (FPeer) FPeer->RemoveFreeNotification(this);
  FPeer = value;
  if (FPeer) FPeer->FreeNotification(this);
}

void TTestButton::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The peer is going away, so the pointer is just cleared; SetPeer would call back into it.
  if (operation == opRemove && component == FPeer) {
    FPeer = nullptr;
    ++RemoveCount;
  }
  if (operation == opRemove && component == FParent) FParent = nullptr;
}

void TTestButton::DefineProperties(TFiler* filer) {
  inherited::DefineProperties(filer);
  filer->DefineBinaryProperty(
      "Data",
      [this](TStream* s) { Data = s->ReadString(static_cast<Integer>(s->Size())); },
      [this](TStream* s) { s->WriteString(Data); }, !Data.empty());
}

TComponent* TTestButton::GetParentComponent() { return FParent; }

// Only a TTestPanel is kept as parent. With a form as value FParent becomes null, and RootChildren
// then lists the button through its null-parent test.
void TTestButton::SetParentComponent(TComponent* value) {
  if (FParent) std::erase(FParent->Children, this);
  FParent = dynamic_cast<TTestPanel*>(value);
  if (FParent) FParent->Children.push_back(this);
}

void TTestButton::Loaded() {
  TComponent::Loaded();
  ++LoadedCount;
}

IMPLEMENT_CLASS(TTestPanel, p) { p.Prop("Caption", &TTestPanel::Caption); }

void TTestPanel::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // The callback must not add or remove children, as that would invalidate the loop.
  for (TComponent* c : Children) proc(c);
}

void TTestPanel::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove) std::erase(Children, component);
}

static void RootChildren(TComponent* self, const TGetChildProc& proc) {
  for (Integer i = 0; i < self->ComponentCount(); ++i) {
    TComponent* c = self->Components(i);
    // A button inside a panel is skipped here because the panel's GetChildren reports it;
    // otherwise it would be listed twice.
    TComponent* parent = c->GetParentComponent();
    if (!parent || parent == self) proc(c);
  }
}

IMPLEMENT_CLASS(TTestForm, p) {
  p.Prop("Caption", &TTestForm::Caption);
  p.Field("Panel1", &TTestForm::Panel1);
  p.Field("Button1", &TTestForm::Button1);
  p.Field("Memo1", &TTestForm::Memo1);
  p.Method("Button1Click", &TTestForm::Button1Click);
  p.Method("FormCreate", &TTestForm::FormCreate);
  p.Method("WrongSignature", &TTestForm::WrongSignature);
}

void TTestForm::GetChildren(const TGetChildProc& proc, TComponent*) { RootChildren(this, proc); }

IMPLEMENT_CLASS(TBaseDlg, p) { p.Field("OkButton", &TBaseDlg::OkButton); }

// While this runs the object is still a TBaseDlg, even inside a TDerivedDlg, so each constructor
// makes the call for its own level and passes its own base class.
TBaseDlg::TBaseDlg(TComponent* owner) : TDataModule(owner) { InitInheritedComponent(this, inherited::StaticClass()); }

void TBaseDlg::GetChildren(const TGetChildProc& proc, TComponent*) { RootChildren(this, proc); }

IMPLEMENT_CLASS(TDerivedDlg, p) { p.Field("Extra", &TDerivedDlg::Extra); }

TDerivedDlg::TDerivedDlg(TComponent* owner) : TBaseDlg(owner) { InitInheritedComponent(this, inherited::StaticClass()); }
