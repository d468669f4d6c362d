// The designer toolbars' combo boxes: a flat owner-drawn combo with an edit
// part, and the font-name combo that keeps the five most recently chosen fonts
// at the top of its list (in the registry) and previews the highlighted font.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

class TfrCustomComboBox : public TCustomComboBox {
  DECLARE_CLASS(TfrCustomComboBox, TCustomComboBox)
  explicit TfrCustomComboBox(TComponent* owner);
  ~TfrCustomComboBox() override;
  void Dispatch(TMessage& m) override;

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Room left of the edit part (the font combo's TrueType marks).
  Integer LeftImageWidth() const { return FLeftImageWidth; }
  // The edit part and the drop-down list's windows.
  HWND EditHandle() const { return FEditHandle; }
  HWND ListHandle() const { return FListHandle; }
  bool MouseInControl() const { return FMouseInControl; }
  bool DroppingUp() const { return FDroppingUp; }
  // The list's height when dropped: rows of the item height, plus 4.
  Integer ListHeight();
  static constexpr Integer ButtonWidth = 11;

protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DropDown() override;
  // The flat frame and button over what the platform painted.
  virtual void PaintFrame();
  void PlaceEdit();
  Integer FLeftImageWidth = 0;

private:
  static LRESULT EditWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  void SetMouseIn(bool Value);
  bool FReadOnly = false;
  bool FMouseInControl = false;
  HWND FEditHandle = nullptr;
  WNDPROC FDefEditProc = nullptr;
  HWND FListHandle = nullptr;
  bool FDroppingUp = false;
};

class TfrComboBox : public TfrCustomComboBox {
  DECLARE_CLASS(TfrComboBox, TfrCustomComboBox)
  explicit TfrComboBox(TComponent* owner) : TfrCustomComboBox(owner) {}
};

// The floating sample beside the font list.
class TfrFontPreview : public TWinControl {
  DECLARE_CLASS(TfrFontPreview, TWinControl)
  explicit TfrFontPreview(TComponent* owner);
  TPanel* Panel1 = nullptr;

protected:
  void CreateParams(TCreateParams& p) override;
};

class TfrFontComboBox : public TfrCustomComboBox {
  DECLARE_CLASS(TfrFontComboBox, TfrCustomComboBox)
  explicit TfrFontComboBox(TComponent* owner);
  ~TfrFontComboBox() override;
  void Dispatch(TMessage& m) override;
  void Loaded() override;

  // Where the recent fonts are kept; empty gives the default back.
  const String& MRURegKey() const { return FMRURegKey; }
  void SetMRURegKey(const String& Value);
  bool ShowMRU() const { return FShowMRU; }
  void SetShowMRU(bool Value) { FShowMRU = Value; }
  // Fills the list again, keeping the text (or the first entry when it is gone).
  void Reset();
  // The list closed on Index: the font goes to the top of the recent ones.
  void FontChosen(Integer Index);
  // How many recent fonts stand at the top.
  Integer MRUCount() const { return FMRUIndex + 1; }
  TfrFontPreview* Preview() const { return FPreview; }
  TBitmap* TrueTypeGlyph() const { return FTrueTypeBmp; }
  static constexpr Integer TrueTypeBit = 4;
  static const char* const DefaultMRUKey;

protected:
  void Click() override;
  void DropDown() override;
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  void CreateWnd() override;

private:
  void FillList();
  void WriteMRU();
  Integer ItemTypeBits(Integer Index);
  String FMRURegKey;
  bool FShowMRU = true;
  Integer FMRUIndex = -1;  // the last recent entry at the top
  TBitmap* FTrueTypeBmp = nullptr;
  TfrFontPreview* FPreview = nullptr;
  bool FUpdating = false;
  bool FFilled = false;
};
