// The cool bar of the class library: bands in rows, each with a grip, a text
// and one child control, drawn by us in the classic look.
#pragma once

#include "platform/Controls.h"

class TCoolBar;

class TCoolBand : public TCollectionItem {
  DECLARE_CLASS(TCoolBand, TCollectionItem)
  explicit TCoolBand(TCollection* collection);
  ~TCoolBand() override;
  void Assign(TPersistent* source) override;
  // The text, else the control's name, else the class name.
  String DisplayName() override;
  void SetDisplayName(const String& value) override { SetText(value); }

  // The control the band holds; it becomes a child of the bar.
  TWinControl* Control() const { return FControl; }
  void SetControl(TWinControl* value);
  const String& Text() const { return FText; }
  void SetText(const String& value);
  // The band's whole width, grip and text included; the last band of a row takes what is left.
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  // The band begins a row of its own.
  bool Break() const { return FBreak; }
  void SetBreak(bool value);
  Integer MinHeight() const { return FMinHeight; }
  void SetMinHeight(Integer value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TCoolBar* CoolBar() const;

private:
  friend class TCoolBar;
  TWinControl* FControl = nullptr;
  String FText;
  Integer FWidth = 100;
  bool FBreak = true;
  Integer FMinHeight = 25;
  bool FVisible = true;
};

class TCoolBands : public TOwnedCollection {
  DECLARE_CLASS(TCoolBands, TOwnedCollection)
  explicit TCoolBands(TCoolBar* owner);
  TCoolBand* Add() { return static_cast<TCoolBand*>(TCollection::Add()); }
  TCoolBand* Items(Integer index) const { return static_cast<TCoolBand*>(TCollection::Items(index)); }
  // The band holding the control, or nullptr.
  TCoolBand* FindBand(TControl* control) const;
  // The band at the index, or nullptr while it is still being made (a new
  // item joins its collection, which tells the bar, before it is a band).
  TCoolBand* Band(Integer index) const { return dynamic_cast<TCoolBand*>(TCollection::Items(index)); }

protected:
  void Update(TCollectionItem* item) override;
};

class TCoolBar : public TCustomControl {
  DECLARE_CLASS(TCoolBar, TCustomControl)
  explicit TCoolBar(TComponent* owner);
  ~TCoolBar() override;
  void Dispatch(TMessage& message) override;
  TCoolBands* Bands() const { return FBands; }
  void SetBands(TCoolBands* value) { FBands->Assign(value); }
  // The bar's height follows its rows.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  // A visible band's rectangle in client coordinates (empty for a hidden one).
  TRect BandRect(Integer index);
  // Where a band's control goes: the band less its grip, text and edges.
  TRect BandClientRect(Integer index);
  void AlignControls(TControl* control, TRect& rect) override;

protected:
  void Paint() override;
  void Loaded() override;

private:
  friend class TCoolBand;
  friend class TCoolBands;
  struct Layout {
    std::vector<TRect> bands;  // one per band, empty for the hidden
    Integer height = 0;
  };
  Layout Measure();
  // The grip and the text before a band's control.
  Integer HeaderWidth(TCoolBand* band);
  void Relayout();
  TCoolBands* FBands;
  bool FAutoSize = false;
  bool FLayingOut = false;
};

// Makes the cool bar known to form descriptions.
void RegisterCoolBarClasses();
