// What source-bound code tells its views: a windowed view in the list of
// source views that records every notification (sent or posted), a log of
// the toolkit's broadcasts, and a source scripted by the test.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "platform/Controls.h"
#include "toolkit/DCGen.h"
#include "toolkit/dctslite.h"

namespace srckit {

struct Heard {
  TObject* Sender;
  Integer Code;
  TNodeRec Rec;
  TNodeRecList List;  // of an items-changed notification
  bool Posted;
};

// A windowed view in the list of source views that records what reaches it.
class TRecordingView : public TCustomControl {
public:
  explicit TRecordingView(TComponent* owner) : TCustomControl(owner) {
    SourceViews()->Add(TDCNotifyProc(this, &TRecordingView::Notified));
  }
  ~TRecordingView() override { SourceViews()->RemoveObject(this); }
  void Leave() { SourceViews()->RemoveObject(this); }
  std::vector<Heard> heard;
  std::vector<Heard>* shared = nullptr;  // views that log into one list

  void Notified(TObject* sender, NativeInt arg, NativeInt code) { Record(sender, arg, Integer(code), false); }

protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == DCM_TREESOURCENOTIFY) {
      TNodeRec rec;
      if (SourceViews()->TakePosted(this, m.WParam, rec))
        Record(static_cast<TObject*>(rec.Data), reinterpret_cast<NativeInt>(&rec), Integer(m.LParam), true);
      return;
    }
    TCustomControl::Dispatch(m);
  }

private:
  void Record(TObject* sender, NativeInt arg, Integer code, bool posted) {
    Heard h{sender, code, {}, {}, posted};
    if (code == tnItemsChanged) h.List = *reinterpret_cast<TNodeRecList*>(arg);
    else h.Rec = *reinterpret_cast<TNodeRec*>(arg);
    heard.push_back(h);
    if (shared) shared->push_back(h);
  }
};

// Records the toolkit's broadcasts.
struct TBroadcastLog : IDCMessageAnswer {
  std::vector<TDCMessage> messages;
  TBroadcastLog() { RegisterAnswer(this); }
  ~TBroadcastLog() override { UnregisterAnswer(this); }
  void AnswerMessage(TDCMessage& m) override { messages.push_back(m); }
};

inline bool IsZero(const TNodeRec& r, bool exceptData) {
  return r.Key == 0 && r.ParentKey == 0 && r.TargetKey == 0 && r.Text.empty() && r.ImageIndex == 0 &&
         r.SelectedIndex == 0 && r.StateIndex == 0 && r.OverlayIndex == 0 && (exceptData || !r.Data) &&
         !r.Source && r.Mode == naAdd && r.FontColor == 0 && r.FontStyle.Empty();
}

// A source scripted in the test: items by key with their parents, and a log
// of the calls the views make.
class TScriptSource : public TComponentSource {
public:
  explicit TScriptSource(TComponent* owner) : TComponentSource(owner) {}
  struct Item {
    NativeInt parent;
    String text;
  };
  std::map<NativeInt, Item> items;
  std::vector<NativeInt> order;  // display order
  std::vector<String> calls;
  std::map<Integer, bool> allowed;  // CanPerform answers (default true)
  NativeInt current = 0;

  void add(NativeInt key, NativeInt parent, const String& text) {
    items[key] = {parent, text};
    order.push_back(key);
  }
  int count(const String& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
  // Announces an item as a source does after inserting it.
  void announce(NativeInt key, NativeInt parent, TNodeAttachMode mode, bool post) {
    TNodeRec r = MakeNodeRec(key, parent, this, items[key].text);
    r.Mode = mode;
    r.Data = this;
    if (post) PostNodeRec(this, r, tnInsert);
    else NotifySourceViews(this, r, tnInsert);
  }
  void send(Integer code, NativeInt key, Pointer data = nullptr) {
    TNodeRec r;
    r.Key = key;
    r.Data = data;
    NotifySourceViews(this, r, code);
  }

  void EnumChildren(NativeInt parent, const TNodeRecProc& cb) override {
    calls.push_back("Enum " + IntToStr(Integer(parent)));
    for (NativeInt k : order) {
      if (items[k].parent != parent) continue;
      TNodeRec r = MakeNodeRec(k, -1, this, items[k].text);
      cb(r);
    }
  }
  bool HasChildren(NativeInt key) override {
    for (auto& [k, it] : items)
      if (it.parent == key) return true;
    return false;
  }
  NativeInt GetParentKey(NativeInt key) override { return items.count(key) ? items[key].parent : 0; }
  NativeInt GetCurrent() override { return current; }
  void SetCurrent(NativeInt key) override {
    calls.push_back("Current " + IntToStr(Integer(key)));
    TComponentSource::SetCurrent(key);
  }
  bool CanPerform(NativeInt key, Integer op) override {
    auto it = allowed.find(op);
    return it == allowed.end() ? true : it->second;
  }
  void InsertNode(NativeInt parent, const String& text, TNodeAttachMode mode) override {
    calls.push_back(Format("Insert %d %s %d", {Integer(parent), text, Integer(mode)}));
  }
  void RenameNode(NativeInt key, const String& text) override {
    calls.push_back(Format("Rename %d %s", {Integer(key), text}));
    items[key].text = text;
    TComponentSource::RenameNode(key, text);
  }
  void DeleteNode(NativeInt key) override {
    calls.push_back("Delete " + IntToStr(Integer(key)));
    // the item and what is under it go; the views hear of the item
    std::vector<NativeInt> gone{key};
    for (size_t i = 0; i < gone.size(); i++)
      for (auto& [k, it] : items)
        if (it.parent == gone[i]) gone.push_back(k);
    for (NativeInt g : gone) {
      items.erase(g);
      std::erase(order, g);
    }
    send(tnDelete, key);
  }
  void DeleteAll() override { calls.push_back("DeleteAll"); }
  void ExecuteNode(NativeInt key) override { calls.push_back("Execute " + IntToStr(Integer(key))); }
  void MoveNode(NativeInt key, NativeInt target, TNodeAttachMode mode) override {
    calls.push_back(Format("Move %d %d %d", {Integer(key), Integer(target), Integer(mode)}));
  }
  TObject* GetObject(NativeInt key) override { return key == 1 ? this : nullptr; }
  void GetItemTexts(NativeInt key, String& text) override { text = items.count(key) ? items[key].text : String(); }
};

}  // namespace srckit
