// The flat toolbar controls shared by the preview, the print dialog and the
// designer: the speed button with its cached state images, the toolbar
// button, separator and panel, and the combo box with a button inside.
#pragma once

#include "platform/Buttons.h"
#include "platform/ExtCtrls.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"

#include <functional>
#include <vector>

// An image list whose slots are reused: deleting frees a slot without moving
// the others, adding takes the first free one.
class TGlyphList : public TImageList {
  DECLARE_CLASS(TGlyphList, TImageList)
  TGlyphList(Integer AWidth, Integer AHeight);
  // The image with the pixels of MaskColor left out; its slot index.
  Integer AddMasked(TBitmap* Image, TColor MaskColor);
  // The image with the pixels set in the monochrome Mask left out.
  Integer Add(TBitmap* Image, TBitmap* Mask);
  void Delete(Integer Index);
  // Slots in use.
  Integer Count() const { return FCount; }

private:
  Integer AllocateIndex();
  // Into the first free slot, else at the end.
  Integer Store(const std::function<Integer()>& AddNew, const std::function<void(Integer)>& ReplaceAt);
  std::vector<bool> FUsed;
  Integer FCount = 0;
};

// One glyph list per image size for the whole program.
class TGlyphCache {
public:
  ~TGlyphCache();
  TGlyphList* GetList(Integer AWidth, Integer AHeight);
  // Frees the list once it holds no image.
  void ReturnList(TGlyphList* List);
  bool Empty() const { return FLists.empty(); }
  Integer ListCount() const { return Integer(FLists.size()); }

private:
  std::vector<TGlyphList*> FLists;
};

// The cache, made by the first glyph; nullptr before.
TGlyphCache* frGlyphCache();

// The images of one button's glyph in each state, built on first use.
enum TfrGlyphState { gsUp, gsDisabled, gsDown, gsExclusive, gsInactive };

class TButtonGlyph {
public:
  explicit TButtonGlyph(TBitmap* Original) : FOriginal(Original) {}
  ~TButtonGlyph() { Invalidate(); }
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor Value);
  Integer NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Integer Value);
  // Gives back every built image.
  void Invalidate();
  // The image index of a state in List(), built now when missing; -1 without a glyph.
  Integer CreateButtonGlyph(TfrGlyphState State);
  TGlyphList* List() const { return FGlyphList; }
  void DrawButtonGlyph(TCanvas* Canvas, TPoint At, TfrGlyphState State);
  // The image of a state as a bitmap (for tests and menus); false without a glyph.
  bool GetImage(TfrGlyphState State, TBitmap* Image);

private:
  TBitmap* FOriginal;  // the button's, not owned
  TColor FTransparentColor = clOlive;
  Integer FNumGlyphs = 1;
  Integer FIndexs[5] = {-1, -1, -1, -1, -1};
  TGlyphList* FGlyphList = nullptr;
};

class TfrSpeedButton : public TSpeedButton {
  DECLARE_CLASS(TfrSpeedButton, TSpeedButton)
  explicit TfrSpeedButton(TComponent* owner);
  ~TfrSpeedButton() override;
  void Dispatch(TMessage& message) override;

  // Grey glyph while the mouse is not over an enabled flat button.
  bool GrayedInactive() const { return FGrayedInactive; }
  void SetGrayedInactive(bool Value);
  // The glyph at (X, Y) in the normal or the disabled look.
  void DrawGlyph(TCanvas* Canvas, Integer X, Integer Y, bool Enabled);
  TButtonGlyph* ButtonGlyph() { return &FGlyph; }

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

protected:
  void Paint() override;

private:
  void GlyphChanged(TObject* Sender);
  void PaintTo(TCanvas* C, const TRect& R);
  TButtonGlyph FGlyph;
  TNotifyEvent FBaseGlyphChange;
  bool FGrayedInactive = true;
  Integer FBuiltNumGlyphs = 1;
};

// A flat, left-aligned toolbar button.
class TfrTBButton : public TfrSpeedButton {
  DECLARE_CLASS(TfrTBButton, TfrSpeedButton)
  explicit TfrTBButton(TComponent* owner);
  void SetParent(TWinControl* parent) override;
};

// The spacer between toolbar buttons: an etched line across its middle.
class TfrTBSeparator : public TGraphicControl {
  DECLARE_CLASS(TfrTBSeparator, TGraphicControl)
  explicit TfrTBSeparator(TComponent* owner);
  void SetParent(TWinControl* parent) override;
  bool DrawBevel() const { return FDrawBevel; }
  void SetDrawBevel(bool Value);

protected:
  void Paint() override;

private:
  bool FDrawBevel = true;
};

// A panel that holds other controls inside a toolbar.
class TfrTBPanel : public TPanel {
  DECLARE_CLASS(TfrTBPanel, TPanel)
  explicit TfrTBPanel(TComponent* owner);
  void SetParent(TWinControl* parent) override;

protected:
  void Paint() override;
};

// Top-aligned in a vertical parent (aligned left or right, or a free panel
// such as a toolbar in a left or right dock), else left-aligned.
void frAlignToParent(TControl* Control, TWinControl* Parent);
// The dotted shadow outline of spacers while designed.
void frDrawDesignOutline(TCanvas* Canvas, const TRect& R);

// A combo box with a small speed button over its right end.
class TfrComboEdit : public TComboBox {
  DECLARE_CLASS(TfrComboEdit, TComboBox)
  explicit TfrComboEdit(TComponent* owner);
  void Dispatch(TMessage& message) override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  TBitmap* Glyph() const { return FButton->Glyph(); }
  void SetGlyph(TBitmap* Value) { FButton->SetGlyph(Value); }
  bool ButtonEnabled() const { return FButtonEnabled; }
  void SetButtonEnabled(bool Value);
  String ButtonHint() const { return FButton->Hint(); }
  void SetButtonHint(const String& Value) { FButton->SetHint(Value); }
  TPanel* ButtonPanel() const { return FPanel; }
  TfrSpeedButton* Button() const { return FButton; }
  // The width given to the edit part.
  Integer EditWidth() const { return Width() - Height() - 4; }

  TNotifyEvent OnButtonClick;

protected:
  void CreateWnd() override;

private:
  void ButtonClick(TObject* Sender);
  void PlaceButton();
  void UpdateButton();
  TPanel* FPanel;
  TfrSpeedButton* FButton;
  bool FButtonEnabled = true;
};

void RegisterCtrlsClasses();
