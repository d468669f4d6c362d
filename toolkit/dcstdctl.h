// A panel split into two panes by a draggable splitter: the left pane fills
// what the right pane, docked to the side RightAlign names, leaves; the
// splitter lies on the right pane's inner edge.
#pragma once

#include <vector>

#include "platform/ExtCtrls.h"
#include "toolkit/dcOutCommon.h"

// The platform's splitter with the toolkit's version tag.
class TDCSplitter : public TSplitter {
  DECLARE_CLASS(TDCSplitter, TSplitter)
  explicit TDCSplitter(TComponent* AOwner) : TSplitter(AOwner) {}
  TDCVersion Version() const { return DCVersionText; }
};

// The split panel's splitter: a form designer may drag it anywhere.
class TMDCSplitter : public TDCSplitter {
  DECLARE_CLASS(TMDCSplitter, TDCSplitter)
  explicit TMDCSplitter(TComponent* AOwner) : TDCSplitter(AOwner) {}
  void Dispatch(TMessage& Message) override;
};

// A pane: its children are stored with it, whoever owns them.
class TMPanel : public TPanel {
  DECLARE_CLASS(TMPanel, TPanel)
  explicit TMPanel(TComponent* AOwner) : TPanel(AOwner) {}
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
};

VELTRANE_ENUM(TSpAlign, spTop, spBottom, spLeft, spRight);

class TCustomSplitterPanel : public TCustomPanel {
  DECLARE_CLASS(TCustomSplitterPanel, TCustomPanel)
  explicit TCustomSplitterPanel(TComponent* AOwner);
  ~TCustomSplitterPanel() override;
  void Dispatch(TMessage& Message) override;

  TSpAlign RightAlign() const { return FRightAlign; }
  // The right pane changes side; turned across, its size follows the panel's proportions.
  void SetRightAlign(TSpAlign Value);
  bool LeftVisible() const { return FLeftVisible; }
  void SetLeftVisible(bool Value);
  bool RightVisible() const { return FRightVisible; }
  void SetRightVisible(bool Value);
  bool SplitterBeveled() const;
  void SetSplitterBeveled(bool Value);
  TDCVersion Version() const { return DCVersionText; }

  TMPanel* LeftPane() const { return FLeftPane; }
  TMPanel* RightPane() const { return FRightPane; }
  TMDCSplitter* Splitter() const { return FSplitter; }
  // Puts the splitter just beyond the pane's inner edge, 3 pixels thick.
  void PlaceSplitter(TControl* Pane);

  // Left pane, right pane, splitter.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool IsLoading() const;
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }
  // Within 3 pixels of the splitter's line, at design time.
  bool OverSplitter(TPoint Client) const;

private:
  void ApplyLeftVisible();
  void ApplyRightVisible();
  void UpdateSplitter();

  TMPanel* FLeftPane = nullptr;
  TMPanel* FRightPane = nullptr;
  TMDCSplitter* FSplitter = nullptr;
  std::vector<TMPanel*> FPanes;
  TSpAlign FRightAlign = spRight;
  bool FLeftVisible = true;
  bool FRightVisible = true;
  // The right pane's place while the left pane is hidden.
  Integer FSavedWidth = 0;
  Integer FSavedHeight = 0;
  TAlign FSavedAlign = alRight;
  TPoint FHitPoint;
};

class TDCSplitPanel : public TCustomSplitterPanel {
  DECLARE_CLASS(TDCSplitPanel, TCustomSplitterPanel)
  explicit TDCSplitPanel(TComponent* AOwner) : TCustomSplitterPanel(AOwner) {}
};

void RegisterDCStdCtlClasses();
