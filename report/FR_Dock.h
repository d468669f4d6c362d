// Dockable toolbars: dock areas at the edges of a window, toolbars dragged
// between them by their grip or pulled off into small tool windows, and the
// registry settings that bring toolbars and windows back where they were.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

VELTRANE_ENUM(TfrOrientation, toAny, toVertOnly, toHorzOnly);

class TfrToolBar;

// A dock area; its toolbars are its child controls, in rows of RowSize.
class TfrDock : public TPanel {
  DECLARE_CLASS(TfrDock, TPanel)
  explicit TfrDock(TComponent* owner);
  Integer RowSize() const { return FRowSize; }
  void SetRowSize(Integer Value) { FRowSize = Value; }
  // Closes empty rows and sizes the dock to its toolbars.
  void AdjustBounds();
  bool IsVertical() const { return Align() == alLeft || Align() == alRight; }

protected:
  void Loaded() override;
  void Paint() override;

private:
  Integer FRowSize = 26;
};

// The grip at a docked toolbar's leading edge.
class TfrDragBox : public TGraphicControl {
  DECLARE_CLASS(TfrDragBox, TGraphicControl)
  explicit TfrDragBox(TComponent* owner);

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  TfrToolBar* ToolBar() const;
};

// The tool window of a floating toolbar.
class TfrFloatWindow : public TForm {
  DECLARE_CLASS(TfrFloatWindow, TForm)
  explicit TfrFloatWindow(TComponent* owner);
  void Dispatch(TMessage& message) override;
  void BeforeDestruction() override;

  TfrToolBar* ToolBar() const { return FToolBar; }
  bool Dragging() const { return FDragging; }
  // Takes over a drag that the docked toolbar started, at the cursor P.
  void BeginDrag(TPoint P);

protected:
  void CreateParams(TCreateParams& params) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  friend class TfrToolBar;
  void DrawDragFrame();
  void EndDrag();
  TfrToolBar* FToolBar = nullptr;
  TRect FDragRect;
  TPoint FLastPos;
  bool FDragging = false;
  bool FFrameShown = false;
};

class TfrToolBar : public TPanel {
  DECLARE_CLASS(TfrToolBar, TPanel)
  explicit TfrToolBar(TComponent* owner);
  void BeforeDestruction() override;
  void AdjustClientRect(TRect& Rect) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

  bool CanFloat() const { return FCanFloat; }
  void SetCanFloat(bool Value) { FCanFloat = Value; }
  TfrOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TfrOrientation Value) { FOrientation = Value; }

  // Docks in a new row on the dock's inner side.
  void AddToDock(TfrDock* Dock);
  void DockTo(TfrDock* Dock, Integer X, Integer Y);
  // Floats in a tool window at the screen position (only moves it when floating).
  void FloatTo(Integer X, Integer Y);
  bool IsFloat() const { return FIsFloat; }
  // The toolbar's visibility, or its float window's while floating.
  bool IsVisible() const;
  void SetIsVisible(bool Value);
  // Lays the buttons out and sizes the toolbar to them.
  void AdjustBounds();
  // Docked left or right.
  bool IsVertical() const;
  TfrDock* Dock() const;
  TfrFloatWindow* FloatWindow() const { return FFloatWindow; }
  TfrDragBox* DragBox() const { return FDragBox; }

  // The grip's mouse, in toolbar coordinates.
  void GripMouseDown(int X, int Y);
  void GripMouseMove(int X, int Y);
  void GripMouseUp();

protected:
  void Loaded() override;
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  friend class TfrFloatWindow;
  void PlaceGrip();
  void DockAtInnerRow(TfrDock* Dock, Integer Along);
  bool TryMove(TPoint Delta);
  TfrDragBox* FDragBox = nullptr;
  TfrFloatWindow* FFloatWindow = nullptr;
  bool FCanFloat = true;
  TfrOrientation FOrientation = toAny;
  bool FIsFloat = false;
  bool FMoving = false;
  bool FAdjusting = false;
  bool FLaidVertical = false;
  TPoint FLastPos;
};

// Registry settings under "Software\Corvane" of the current user.
extern String frRegRootKey;
// Positions read back keep within frMaxWindowExtent pixels of the screen's
// origin and sizes within frMaxWindowSize: a changed or damaged value cannot
// make a window of any size.
constexpr Integer frMaxWindowExtent = 8192;
constexpr Integer frMaxWindowSize = 4096;
void WriteToolBarSettings(TfrToolBar* ToolBar);
void ReadToolBarSettings(TfrToolBar* ToolBar);
void WriteFormSettings(TCustomForm* Form);
// Whether a place was kept for the form (then it is back there, within the work area).
bool ReadFormSettings(TCustomForm* Form);

void RegisterDockClasses();
