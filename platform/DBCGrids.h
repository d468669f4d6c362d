// The control grid: one panel of data controls repeated for each record of a
// window of the dataset. The live panel sits on the current record; the
// others are copies painted with the controls reading their own record.
#pragma once

#include "platform/Controls.h"
#include "platform/DB.h"

VELTRANE_ENUM(TDBCtrlGridOrientation, goVertical, goHorizontal);
VELTRANE_ENUM(TDBCtrlGridBorder, gbNone, gbRaised);
VELTRANE_ENUM(TDBCtrlGridKey, gkNull, gkEditMode, gkPriorTab, gkNextTab, gkLeft, gkRight, gkUp, gkDown, gkScrollUp,
              gkScrollDown, gkPageUp, gkPageDown, gkHome, gkEnd, gkInsert, gkAppend, gkDelete, gkCancel);

class TDBCtrlGrid;
using TPaintPanelEvent = TMethodEvent<void(TDBCtrlGrid* DBCtrlGrid, Integer Index)>;

class TDBCtrlGridLink : public TDataLink {
  DECLARE_CLASS(TDBCtrlGridLink, TDataLink)
  explicit TDBCtrlGridLink(TDBCtrlGrid* grid = nullptr) : FGrid(grid) {}

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;

private:
  TDBCtrlGrid* FGrid;
};

// The live panel: holds the controls placed on the grid.
class TDBCtrlPanel : public TCustomControl {
  DECLARE_CLASS(TDBCtrlPanel, TCustomControl)
  explicit TDBCtrlPanel(TComponent* owner = nullptr, TDBCtrlGrid* grid = nullptr);
  void Dispatch(TMessage& m) override;
  TDBCtrlGrid* Grid() const { return FGrid; }
  // No frame: the client is the whole panel, window or not (asking the
  // styles would want the grid's window before the grid has a parent).
  TRect GetClientRect() override { return {0, 0, Width(), Height()}; }

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  TDBCtrlGrid* FGrid;
};

class TDBCtrlGrid : public TCustomControl {
  DECLARE_CLASS(TDBCtrlGrid, TCustomControl)
  explicit TDBCtrlGrid(TComponent* owner);
  ~TDBCtrlGrid() override;
  void Dispatch(TMessage& m) override;

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* value);
  Integer RowCount() const { return FRowCount; }
  void SetRowCount(Integer value);
  Integer ColCount() const { return FColCount; }
  void SetColCount(Integer value);
  Integer PanelHeight() const { return FPanelHeight; }
  void SetPanelHeight(Integer value);
  Integer PanelWidth() const { return FPanelWidth; }
  void SetPanelWidth(Integer value);
  TDBCtrlGridOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TDBCtrlGridOrientation value);
  TDBCtrlGridBorder PanelBorder() const { return FPanelBorder; }
  void SetPanelBorder(TDBCtrlGridBorder value);
  bool AllowInsert() const { return FAllowInsert; }
  void SetAllowInsert(bool value) { FAllowInsert = value; }
  bool AllowDelete() const { return FAllowDelete; }
  void SetAllowDelete(bool value) { FAllowDelete = value; }
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool value);
  // The background of the current panel; clNone: the grid's colour.
  TColor SelectedColor() const { return FSelectedColor; }
  void SetSelectedColor(TColor value);
  // Panels shown at once.
  Integer PanelCount() const { return FRowCount * FColCount; }
  // The panel of the current record; setting it moves the dataset.
  Integer PanelIndex() const { return FPanelIndex; }
  void SetPanelIndex(Integer value);
  // The panel being painted: a copy's index while copies are painted.
  Integer DrawIndex() const { return FDrawIndex; }
  TDBCtrlPanel* Panel() const { return FPanel; }
  // The canvas of the panel being painted, for OnPaintPanel.
  TCanvas* PanelCanvas() const { return FPanel->Canvas(); }
  TRect PanelBounds(Integer index);
  // The panel under a client point, -1 for none.
  Integer PanelAt(Integer x, Integer y);
  void DoKey(TDBCtrlGridKey key);
  TDBCtrlGridKey KeyToGridKey(Word key, TShiftState shift);
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  // Controls placed on the grid live on the panel.
  TComponent* GetChildParent() override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

  TPaintPanelEvent OnPaintPanel;

protected:
  friend class TDBCtrlGridLink;
  friend class TDBCtrlPanel;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void Loaded() override;
  void Notification(TComponent* c, TOperation op) override;
  void DataChanged();
  // Background, border, OnPaintPanel and focus of one panel on its canvas.
  void PaintPanel(Integer index);
  void AdjustSize();
  void UpdatePanel();
  void UpdateScrollBar();
  void Scroll(Integer distance);
  void SelectPanel(Integer index);
  // Passes a left press at (x, y), which moved the live panel there, to the control under it.
  void PressPanelControl(Integer x, Integer y, TShiftState shift);

private:
  TDBCtrlGridLink* FDataLink;
  TDBCtrlPanel* FPanel;
  Integer FRowCount = 3;
  Integer FColCount = 1;
  Integer FPanelWidth = 200;
  Integer FPanelHeight = 72;
  Integer FPanelIndex = 0;
  Integer FDrawIndex = -1;
  TDBCtrlGridOrientation FOrientation = goVertical;
  TDBCtrlGridBorder FPanelBorder = gbRaised;
  bool FAllowInsert = true;
  bool FAllowDelete = true;
  bool FShowFocus = true;
  TColor FSelectedColor = clNone;
  bool FSizing = false;
  bool FFocused = false;
};

// Makes the control grid known to form descriptions.
void RegisterDBCGridsClasses();
