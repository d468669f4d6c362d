// The class library's menus over the window system's menus (WinMenus.h):
// TMenuItem trees, the form's TMainMenu (its bar) and TPopupMenu, shortcuts.
//
// Each item with children owns a menu handle that mirrors its visible
// children and is rebuilt when one of them changes. Items are owner-drawn
// (WM_MEASUREITEM/WM_DRAWITEM with ODT_MENU reach MeasureItem/DrawItem) when
// their menu has Images or OwnerDraw; command ids are unique in the process,
// so a WM_COMMAND finds its item through any menu's DispatchCommand.
#pragma once

#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/ImgList.h"
#include "platform/WinMenus.h"

class TMenu;
class TMenuItem;

using TShortCut = Word;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
String ShortCutToText(TShortCut shortCut);  // "Ctrl+S", "Shift+Del", "F5"; empty for none
TShortCut TextToShortCut(String text);       // 0 for text that names no key
// The caption without its "&" markers ("&&" stays one "&").
String StripHotkey(const String& text);
// The caption's accelerator character (upper case), or 0.
char GetHotkey(const String& text);

VELTRANE_ENUM(TMenuBreak, mbNone, mbBreak, mbBarBreak);
VELTRANE_ENUM(TPopupAlignment, paLeft, paRight, paCenter);
VELTRANE_ENUM(TFindItemKind, fkCommand, fkHandle, fkShortCut);
using TMenuMeasureItemEvent = TMethodEvent<void(TObject* sender, TCanvas* canvas, Integer& width, Integer& height)>;
using TMenuDrawItemEvent = TMethodEvent<void(TObject* sender, TCanvas* canvas, TRect rect, bool selected)>;
using TAdvancedMenuDrawItemEvent =
    TMethodEvent<void(TObject* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state)>;

class EMenuError : public Exception {
public:
  using Exception::Exception;
};

class TMenuItem : public TComponent {
  DECLARE_CLASS(TMenuItem, TComponent)
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;
  void BeforeDestruction() override;

  String Caption() const { return FCaption; }
  void SetCaption(const String& value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool value);
  Byte GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Byte value);
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool value) { FAutoCheck = value; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value);
  TMenuBreak Break() const { return FBreak; }
  void SetBreak(TMenuBreak value);
  String Hint() const { return FHint; }
  void SetHint(const String& value) { FHint = value; }
  TNotifyEvent OnClick;
  TMenuMeasureItemEvent OnMeasureItem;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

  // Children.
  Integer Count() const { return Integer(FItems.size()); }
  TMenuItem* Items(Integer index) const;
  TMenuItem* operator[](Integer index) const { return Items(index); }
  Integer IndexOf(const TMenuItem* item) const;
  TMenuItem* Find(const String& caption) const;  // by caption without "&", any case
  void Add(TMenuItem* item);
  void Add(const std::vector<TMenuItem*>& items);
  void Insert(Integer index, TMenuItem* item);
  void Delete(Integer index);  // takes the child out; the caller frees it
  void Remove(TMenuItem* item);
  void Clear();  // frees every child
  TMenuItem* Parent() const { return FParent; }
  Integer MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  void SetMenuIndex(Integer value);
  bool IsLine() const { return FCaption == "-"; }

  // The command id that WM_COMMAND and WM_MEASUREITEM/WM_DRAWITEM carry.
  UINT Command() const { return FCommand; }
  // The menu handle of the children (made on demand).
  HMENU Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  TMenu* GetParentMenu() const;

  virtual void Click();
  void InitiateAction() {}
  // Owner drawing: the default measures and draws in the classic look.
  virtual void MeasureItem(TCanvas* canvas, Integer& width, Integer& height);
  virtual void DrawItem(TCanvas* canvas, TRect rect, bool selected);
  virtual void AdvancedDrawItem(TCanvas* canvas, TRect rect, TOwnerDrawState state);

  bool HasParent() override { return true; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* value) override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, Integer order) override;

protected:
  friend class TMenu;
  void MenuChanged(bool rebuild);
  void RebuildHandle();
  void AppendTo(HMENU menu);
  bool IsOwnerDraw() const;
  void TurnSiblingsOff();
  void DoDrawText(TCanvas* canvas, const String& text, TRect& rect, bool selected, UINT flags);

private:
  String FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FDefault = false;
  bool FRadioItem = false;
  bool FAutoCheck = false;
  Byte FGroupIndex = 0;
  Integer FImageIndex = -1;
  TShortCut FShortCut = 0;
  TMenuBreak FBreak = mbNone;
  String FHint;
  UINT FCommand = 0;
  HMENU FHandle = nullptr;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on the root item only
  std::vector<TMenuItem*> FItems;
  TMenu* FMerged = nullptr;
};

class TMenu : public TComponent {
  DECLARE_CLASS(TMenu, TComponent)
  explicit TMenu(TComponent* owner);
  ~TMenu() override;
  void BeforeDestruction() override;

  TMenuItem* Items() const { return FItems; }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  bool OwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool value);
  bool AutoHotkeys() const { return FAutoHotkeys; }
  void SetAutoHotkeys(bool value) { FAutoHotkeys = value; }
  bool AutoLineReduction() const { return FAutoLineReduction; }
  void SetAutoLineReduction(bool value) { FAutoLineReduction = value; }
  HMENU Handle() { return FItems->Handle(); }
  // The window that hears this menu's messages (the form of a main menu).
  virtual HWND WindowHandle() const { return FWindowHandle; }
  void SetWindowHandle(HWND value);

  bool DispatchCommand(UINT command);   // runs the item's Click; false when not ours
  bool DispatchPopup(HMENU submenu);    // an opening sub-menu: its item's Click
  TMenuItem* FindItem(UINT_PTR value, TFindItemKind kind);
  bool IsShortCut(TMessage& key);
  // Offers a menu message (WM_COMMAND, WM_INITMENUPOPUP, WM_MENUSELECT,
  // WM_MEASUREITEM, WM_DRAWITEM of ODT_MENU) to this menu; true when taken.
  bool DispatchMenuMessage(TMessage& m);

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, Integer order) override;

protected:
  friend class TMenuItem;
  virtual void MenuChanged(TMenuItem* source, bool rebuild);
  void Notification(TComponent* component, TOperation operation) override;
  void ImageListChange(TObject* sender);
  TMenuItem* FItems = nullptr;
  TCustomImageList* FImages = nullptr;
  TChangeLink* FImageChangeLink = nullptr;
  bool FOwnerDraw = false;
  bool FAutoHotkeys = true;
  bool FAutoLineReduction = true;
  HWND FWindowHandle = nullptr;
};

// The form's menu bar: a form with Menu set shows it above its client area.
class TMainMenu : public TMenu {
  DECLARE_CLASS(TMainMenu, TMenu)
  explicit TMainMenu(TComponent* owner);
  bool AutoMerge() const { return FAutoMerge; }
  void SetAutoMerge(bool value) { FAutoMerge = value; }

protected:
  void MenuChanged(TMenuItem* source, bool rebuild) override;

private:
  bool FAutoMerge = false;
};

class TPopupMenu : public TMenu {
  DECLARE_CLASS(TPopupMenu, TMenu)
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool value) { FAutoPopup = value; }
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment value) { FAlignment = value; }
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* value) { FPopupComponent = value; }
  TNotifyEvent OnPopup;
  // Shows the menu at a screen point and tracks it; returns when it closed
  // (the chosen item's OnClick has run by then).
  virtual void Popup(Integer x, Integer y);
  HWND WindowHandle() const override;

protected:
  virtual void DoPopup(TObject* sender) { OnPopup(sender); }

private:
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
  TComponent* FPopupComponent = nullptr;
};

// Items made in code, like the class library's helpers.
TMenuItem* NewItem(const String& caption, TShortCut shortCut, bool checked, bool enabled, TNotifyEvent onClick,
                   Integer hCtx, const String& name);
TMenuItem* NewLine();
TMenuItem* NewSubMenu(const String& caption, Integer hCtx, const String& name, const std::vector<TMenuItem*>& items,
                      bool enabled = true);
TMainMenu* NewMenu(TComponent* owner, const String& name, const std::vector<TMenuItem*>& items);
TPopupMenu* NewPopupMenu(TComponent* owner, const String& name, TPopupAlignment alignment, bool autoPopup,
                         const std::vector<TMenuItem*>& items);

// The hidden window that hears the messages of every pop-up menu.
HWND PopupListWindow();
