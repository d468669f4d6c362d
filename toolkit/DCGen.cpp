#include "toolkit/DCGen.h"

#include <algorithm>

#include "platform/Controls.h"

IMPLEMENT_CLASS(TTreeSource, p) {}
IMPLEMENT_CLASS(TNotifierListEx, p) {}

String NodeCaption(const String& Text) {
  std::size_t bar = Text.find('|');
  return bar == String::npos ? Text : Text.substr(0, bar);
}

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

void TNotifierListEx::PostNotify(TObject* Sender, const TNodeRec& Rec, Integer Code) {
  Purge();
  auto* p = new Posted{++FNextTicket, Sender, Rec, {}};
  for (Integer i = Items()->Count() - 1; i >= 0; i--) {
    auto* view = dynamic_cast<TWinControl*>(static_cast<TNotifierListItem*>(Items()->Items(i))->Method.Data());
    if (!view || !view->HandleAllocated()) continue;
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

void RegisterTreeSourceClass(TClass ComponentClass, const String& PropName, TClass SourceClass,
                             const String& Caption) {
  SourceClasses().push_back({ComponentClass, PropName, SourceClass, Caption});
}

const std::vector<TTreeSourceClassInfo>& TreeSourceClasses() { return SourceClasses(); }

const TTreeSourceClassInfo* FindTreeSourceClass(TClass ComponentClass, const String& PropName) {
  const auto& list = SourceClasses();
  for (TClass c = ComponentClass; c; c = c->Parent) {
    const TTreeSourceClassInfo* any = nullptr;
    // The latest registration of a pair wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->ComponentClass != c) continue;
      if (!it->PropName.empty() && SameText(it->PropName, PropName)) return &*it;
      if (it->PropName.empty() && !any) any = &*it;
    }
    if (any) return any;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------

namespace {
IDesigner* DefaultFormDesigner(TComponent* Component) {
  TComponent* root = Component;
  while (root && root->Owner()) root = root->Owner();
  return root ? FindRootDesigner(root) : nullptr;
}
}  // namespace

TGetFormDesignerProc GetFormDesignerProc = DefaultFormDesigner;

IDesigner* GetComponentFormDesigner(TComponent* Component) {
  return Component && GetFormDesignerProc ? GetFormDesignerProc(Component) : nullptr;
}

void DesignerModified(TObject* Obj) {
  if (IDesigner* d = GetComponentFormDesigner(dynamic_cast<TComponent*>(Obj))) d->Modified();
}
