// What source-bound code tells its views: a windowed view in the list of
// source views that records every notification (sent or posted), and a log of
// the toolkit's broadcasts.
#pragma once

#include <vector>

#include "platform/Controls.h"
#include "toolkit/DCGen.h"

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

}  // namespace srckit
