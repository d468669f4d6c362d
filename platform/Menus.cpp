/*
 * Keeps trees of menu items in step with native menu handles and turns menu messages and shortcut
 * keys into clicks. Each menu has a hidden root item; the setters here report to
 * TMenuItem::MenuChanged, which refills the affected handles and then tells the menu. Handles are
 * created on first use. Messages come back through DispatchMenuMessage, which looks the item up by
 * command id or handle and has it click, measure or draw itself. The command map and the list of
 * popup menus are shared by the whole process, and popup menus receive their messages through one
 * common window.
 */
#include "platform/Menus.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/Forms.h"
#include "platform/SysUtils.h"

// ================================================================ shortcuts

TShortCut ShortCut(Word key, TShiftState shift) {
  // The key has to fit the low byte, which is all that ShortCutToKey reads back; a larger code
  // gives 0, which stands for no shortcut.
  if (key & 0xFF00) return 0;
  TShortCut r = key;
  if (shift.Contains(ssShift)) r |= scShift;
  if (shift.Contains(ssCtrl)) r |= scCtrl;
  if (shift.Contains(ssAlt)) r |= scAlt;
  return r;
}

// Undoes ShortCut: the low byte becomes the key and the modifier bits become the shift state.
// Whatever the two references held before is overwritten.
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = {};
  if (shortCut & scShift) shift << ssShift;
  if (shortCut & scCtrl) shift << ssCtrl;
  if (shortCut & scAlt) shift << ssAlt;
}

namespace {

struct KeyName {
  Word key;
  const char* name;
};
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},       {VK_RETURN, "Enter"},  {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"},    {VK_NEXT, "PgDn"},     {VK_END, "End"},
    {VK_HOME, "Home"},   {VK_LEFT, "Left"},     {VK_UP, "Up"},         {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},   {VK_INSERT, "Ins"},    {VK_DELETE, "Del"},
};

// Names serve both display and, through TextToShortCut, parsing, so a name changed here also
// changes what can be read back. VK_F1 + 4 gives "F5"; a key without a name gives an empty string,
// which both callers treat as no key.
String keyText(Word key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return String(1, char(key));
  if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + IntToStr(key - VK_F1 + 1);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return "Num " + IntToStr(key - VK_NUMPAD0);
  for (auto& k : kKeyNames)
    if (k.key == key) return k.name;
  switch (key) {
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return "Num .";
    case VK_DIVIDE: return "Num /";
  }
  return "";
}

}  // namespace

String ShortCutToText(TShortCut shortCut) {
  String name = keyText(Word(shortCut & 0xFF));
  if (name.empty()) return "";
  String r;
  if (shortCut & scShift) r += "Shift+";
  if (shortCut & scCtrl) r += "Ctrl+";
  if (shortCut & scAlt) r += "Alt+";
  return r + name;
}

// Takes the modifiers off the front in whatever order they come, then tries key codes from 8
// upwards until keyText gives the same name, ignoring case. "Ctrl+S" leaves "S", which matches at
// code 83, so the result is scCtrl | 83. Empty text and unknown names give 0.
TShortCut TextToShortCut(String text) {
  TShortCut shift = 0;
  auto eat = [&](const char* prefix, TShortCut bit) {
    size_t n = std::strlen(prefix);
    // The text must be longer than the prefix, so a bare "Ctrl+" is not eaten; it then matches no
    // key name and gives 0.
    if (text.size() > n && SameText(text.substr(0, n), prefix)) {
      shift |= bit;
      text = text.substr(n);
      return true;
    }
    return false;
  };
  while (eat("Shift+", scShift) || eat("Ctrl+", scCtrl) || eat("Alt+", scAlt)) {
  }
  if (text.empty()) return 0;
  for (int key = 8; key < 256; ++key) {
    String name = keyText(Word(key));
    if (!name.empty() && SameText(name, text)) return TShortCut(shift | key);
  }
  return 0;
}

// Takes out the accelerator marks: "Save &As" becomes "Save As", "A && B" becomes "A & B", and a
// single & at the end is dropped.
String StripHotkey(const String& text) {
  String r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') r += '&';
      ++i;
      // A doubled & was already added once above, so the second one is passed over here.
      if (i < text.size() && text[i] != '&') r += text[i];
      continue;
    }
    r += text[i];
  }
  return r;
}

// "&File" gives 'F', while "R&&D" gives 0 because the pair is a literal ampersand. The loop stops
// one short of the end, so a trailing & names no key.
char GetHotkey(const String& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '&') {
      if (text[i + 1] != '&') return char(std::toupper(static_cast<unsigned char>(text[i + 1])));
      ++i;
    }
  return 0;
}

// ================================================================ command ids

namespace {

// Maps the command id of each live item to the item, across all menus. Being a local static, the
// map exists at the first call, even when that comes from a global's constructor.
std::map<UINT, TMenuItem*>& commands() {
  static std::map<UINT, TMenuItem*> m;
  return m;
}

// Ids run from 1 to 65535 because WM_COMMAND carries them in a 16-bit word; 0 is never given out.
// The counter moves on instead of taking a freed id again at once, wraps from 0xFFFF to 1 and
// skips ids still in use. EMenuError is thrown when a full round finds none free.
UINT allocCommand(TMenuItem* item) {
  static UINT next = 0;
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    next = next >= 0xFFFF ? 1 : next + 1;
    if (!commands().count(next)) {
      commands()[next] = item;
      return next;
    }
  }
  throw EMenuError("Too many menu items");
}

std::vector<TPopupMenu*>& popupMenus() {
  static std::vector<TPopupMenu*> v;
  return v;
}

LRESULT PopupListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MEASUREITEM:
    case WM_DRAWITEM: {
      TMessage m{msg, wp, lp, 0};
      try {
        // A handler may create or destroy popup menus, so the loop walks a copy and checks each
        // pointer against the live list before using it.
        auto menus = popupMenus();
        for (TPopupMenu* p : menus)
          if (std::find(popupMenus().begin(), popupMenus().end(), p) != popupMenus().end() &&
              p->DispatchMenuMessage(m))
            return m.Result;
      } catch (...) {
        // An exception must not unwind out of a window procedure into Windows, so it ends here and
        // the message goes on to DefWindowProc.
        if (Application) Application->HandleException(nullptr);
      }
      break;
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

HWND PopupListWindow() {
  static HWND h = nullptr;
  if (!h || !IsWindow(h)) {
    // The window is made again if it was destroyed, but its class stays registered, hence the
    // separate flag.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc;
      wc.lpfnWndProc = PopupListProc;
      wc.lpszClassName = "VeltranePopupList";
      RegisterClass(&wc);
      registered = true;
    }
    h = CreateWindowEx(WS_EX_TOOLWINDOW, "VeltranePopupList", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                       nullptr);
  }
  return h;
}

// ================================================================ TMenuItem

IMPLEMENT_CLASS(TMenuItem, p) {
  p.Prop("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
  p.Prop("Break", &TMenuItem::Break, &TMenuItem::SetBreak).Default(mbNone);
  p.Prop("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
  p.Prop("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
  p.Prop("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
  p.Prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
  p.Prop("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
  p.Prop("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
  p.Prop("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
  p.Prop("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
  p.Prop("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0);
  p.Prop("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
  p.Prop("OnClick", &TMenuItem::OnClick);
  p.Prop("OnMeasureItem", &TMenuItem::OnMeasureItem);
  p.Prop("OnDrawItem", &TMenuItem::OnDrawItem);
  p.Prop("OnAdvancedDrawItem", &TMenuItem::OnAdvancedDrawItem);
}

// The id is taken once and kept until destruction, so native entries can be rebuilt under the same
// id.
TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) { FCommand = allocCommand(this); }

TMenuItem::~TMenuItem() {
  if (commands().count(FCommand) && commands()[FCommand] == this) commands().erase(FCommand);
}

// Takes the item apart in a fixed order: children, parent link, native handle. Leaving the parent
// refills the parent's handle, which therefore no longer refers to FHandle when DestroyMenu runs.
void TMenuItem::BeforeDestruction() {
  // Children go first, while this item is still whole.
  while (!FItems.empty()) {
    TMenuItem* c = FItems.back();
    // The child is unlinked before it is deleted, so its own BeforeDestruction does not call
    // Remove on this item.
    FItems.pop_back();
    c->FParent = nullptr;
    delete c;
  }
  if (FParent) FParent->Remove(this);
  if (FHandle) {
    // The children's sub-menus are theirs (already gone); take nothing else down.
    while (GetMenuItemCount(FHandle) > 0) RemoveMenu(FHandle, 0, MF_BYPOSITION);
    DestroyMenu(FHandle);
    FHandle = nullptr;
  }
  TComponent::BeforeDestruction();
}

TMenuItem* TMenuItem::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
  return FItems[size_t(index)];
}

Integer TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : Integer(it - FItems.begin());
}

// Looks at direct children only and ignores case and accelerator marks, so "open" finds "&Open".
// The first match wins.
TMenuItem* TMenuItem::Find(const String& caption) const {
  String want = StripHotkey(caption);
  for (TMenuItem* c : FItems)
    if (SameText(StripHotkey(c->FCaption), want)) return c;
  return nullptr;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Add(const std::vector<TMenuItem*>& items) {
  for (TMenuItem* i : items) Add(i);
}

void TMenuItem::Insert(Integer index, TMenuItem* item) {
  if (!item) return;
  // An item has at most one parent and must be removed from it before it can go elsewhere. An
  // index equal to Count() appends.
  if (item->FParent) throw EMenuError("Menu inserted twice");
  if (index < 0 || index > Count()) throw EMenuError("Menu index out of range");
  FItems.insert(FItems.begin() + index, item);
  item->FParent = this;
  // The parent's handle is refilled too, since a first child turns this item's native entry into a
  // sub-menu.
  MenuChanged(true);
}

// Unlinks the item without freeing it, unlike Clear. Items throws on a bad index before anything
// has changed.
void TMenuItem::Delete(Integer index) {
  TMenuItem* item = Items(index);
  FItems.erase(FItems.begin() + index);
  item->FParent = nullptr;
  MenuChanged(true);
}

void TMenuItem::Remove(TMenuItem* item) {
  Integer i = IndexOf(item);
  if (i < 0) throw EMenuError("Sub-menu is not in menu");
  Delete(i);
}

void TMenuItem::Clear() {
  while (Count() > 0) {
    TMenuItem* c = FItems.back();
    Delete(Count() - 1);
    delete c;
  }
}

void TMenuItem::SetMenuIndex(Integer value) {
  if (!FParent) return;
  TMenuItem* p = FParent;
  Integer cur = p->IndexOf(this);
  // The value is the final position: with A, B, C, moving A to 2 gives B, C, A. Values beyond
  // either end are clamped.
  value = std::clamp<Integer>(value, 0, p->Count() - 1);
  if (cur == value) return;
  p->FItems.erase(p->FItems.begin() + cur);
  p->FItems.insert(p->FItems.begin() + value, this);
  p->MenuChanged(true);
}

// FMenu is set on a menu's root item, so the search climbs to the top. A tree that is not in a
// menu gives null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->FParent) i = i->FParent;
  return i->FMenu;
}

// The hidden root never shows as a parent: a top-level item names the menu itself, and
// SetParentComponent leads from that menu back to the root.
TComponent* TMenuItem::GetParentComponent() {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* value) {
  // Detached first, because Insert throws for an item that still has a parent. A value that is
  // neither menu nor item leaves this one without a parent.
  if (FParent) FParent->Remove(this);
  if (auto* m = dynamic_cast<TMenu*>(value))
    m->Items()->Add(this);
  else if (auto* i = dynamic_cast<TMenuItem*>(value))
    i->Add(this);
}

void TMenuItem::GetChildren(const TGetChildProc& proc, TComponent*) {
  for (TMenuItem* c : FItems) proc(c);
}

void TMenuItem::SetChildOrder(TComponent* child, Integer order) {
  if (auto* c = dynamic_cast<TMenuItem*>(child); c && c->FParent == this) c->SetMenuIndex(order);
}

void TMenuItem::SetCaption(const String& value) {
  if (FCaption == value) return;
  FCaption = value;
  MenuChanged(true);
}

// Unchecks the other radio items of the same group under the same parent. It writes FChecked
// directly and updates the native entry in place, so the siblings do not each cause a rebuild.
void TMenuItem::TurnSiblingsOff() {
  if (!FParent) return;
  for (TMenuItem* s : FParent->FItems)
    if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex && s->FChecked) {
      s->FChecked = false;
      if (FParent->FHandle) CheckMenuItem(FParent->FHandle, s->FCommand, MF_BYCOMMAND | MF_UNCHECKED);
    }
}

void TMenuItem::SetChecked(bool value) {
  if (FChecked == value) return;
  FChecked = value;
  // Done before MenuChanged, so that the rebuilt handle shows the new mark alone in its group.
  if (value && FRadioItem) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetEnabled(bool value) {
  if (FEnabled == value) return;
  FEnabled = value;
  MenuChanged(true);
}

void TMenuItem::SetVisible(bool value) {
  if (FVisible == value) return;
  FVisible = value;
  MenuChanged(true);
}

void TMenuItem::SetDefault(bool value) {
  if (FDefault == value) return;
  // Siblings share at most one default item. Their native entries follow when MenuChanged refills
  // the parent's handle.
  if (value && FParent)
    for (TMenuItem* s : FParent->FItems) s->FDefault = false;
  FDefault = value;
  MenuChanged(true);
}

void TMenuItem::SetRadioItem(bool value) {
  if (FRadioItem == value) return;
  FRadioItem = value;
  if (FChecked && FRadioItem) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetGroupIndex(Byte value) {
  if (FGroupIndex == value) return;
  FGroupIndex = value;
  // A checked radio item that moves to another group displaces the one checked there.
  if (FChecked && FRadioItem) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetImageIndex(Integer value) {
  if (FImageIndex == value) return;
  FImageIndex = value;
  MenuChanged(true);
}

void TMenuItem::SetShortCut(TShortCut value) {
  if (FShortCut == value) return;
  FShortCut = value;
  MenuChanged(true);
}

void TMenuItem::SetBreak(TMenuBreak value) {
  if (FBreak == value) return;
  FBreak = value;
  MenuChanged(true);
}

HMENU TMenuItem::Handle() {
  if (!FHandle) {
    TMenu* m = GetParentMenu();
    // Only the root of a main menu is a bar; everything below it, and the root of a popup menu, is
    // a popup handle.
    bool bar = !FParent && dynamic_cast<TMainMenu*>(m);
    FHandle = bar ? CreateMenu() : CreatePopupMenu();
    // FHandle has to be set by now, as RebuildHandle does nothing without it. Filling it calls
    // Handle() on children that have items of their own, so the levels below are created too.
    RebuildHandle();
  }
  return FHandle;
}

bool TMenuItem::IsOwnerDraw() const {
  TMenu* m = GetParentMenu();
  if (!m) return false;
  bool barItem = FParent && !FParent->FParent && dynamic_cast<TMainMenu*>(m);
  if (m->OwnerDraw()) return true;
  // Images and draw handlers make an item owner-drawn except on the bar, where only the menu's
  // OwnerDraw setting counts.
  return !barItem && (m->Images() || OnAdvancedDrawItem.Assigned() || OnDrawItem.Assigned());
}

void TMenuItem::AppendTo(HMENU menu) {
  MENUITEMINFO mi;
  mi.fMask = MIIM_ID | MIIM_STATE | MIIM_TYPE | MIIM_DATA | MIIM_SUBMENU;
  mi.wID = FCommand;
  mi.fType = IsLine() ? MFT_SEPARATOR : MFT_STRING;
  if (FRadioItem) mi.fType |= MFT_RADIOCHECK;
  if (FBreak == mbBreak) mi.fType |= MFT_MENUBREAK;
  if (FBreak == mbBarBreak) mi.fType |= MFT_MENUBARBREAK;
  if (IsOwnerDraw()) mi.fType |= MFT_OWNERDRAW;
  mi.fState = (FEnabled ? 0 : MFS_GRAYED) | (FChecked ? MFS_CHECKED : 0) | (FDefault ? MFS_DEFAULT : 0);
  bool barItem = FParent && !FParent->FParent && dynamic_cast<TMainMenu*>(GetParentMenu());
  String text = FCaption;
  // Windows puts the text after the tab in a column of its own, as in "Save\tCtrl+S". Items on the
  // bar show the caption alone.
  if (FShortCut && !barItem) text += "\t" + ShortCutToText(FShortCut);
  mi.dwTypeData = text.data();
  mi.dwItemData = ULONG_PTR(this);
  // An item with children has its sub-menu handle created here if need be; without children the
  // entry is a plain command.
  mi.hSubMenu = FItems.empty() ? nullptr : Handle();
  InsertMenuItem(menu, UINT(GetMenuItemCount(menu)), TRUE, &mi);
}

// Empties the handle and fills it from the visible children. RemoveMenu detaches sub-menus without
// destroying them, so the children's handles can be attached again. With line reduction, line,
// Open, line, line, Exit, line becomes Open, line, Exit; hidden items are dropped first, so the
// lines around a hidden group merge too.
void TMenuItem::RebuildHandle() {
  if (!FHandle) return;
  while (GetMenuItemCount(FHandle) > 0) RemoveMenu(FHandle, 0, MF_BYPOSITION);
  TMenu* m = GetParentMenu();
  bool reduce = !m || m->AutoLineReduction();
  std::vector<TMenuItem*> shown;
  for (TMenuItem* c : FItems)
    if (c->FVisible) shown.push_back(c);
  if (reduce) {
    // No separator first, last or beside another.
    std::vector<TMenuItem*> kept;
    for (TMenuItem* c : shown) {
      if (c->IsLine() && (kept.empty() || kept.back()->IsLine())) continue;
      kept.push_back(c);
    }
    while (!kept.empty() && kept.back()->IsLine()) kept.pop_back();
    shown = kept;
  }
  for (TMenuItem* c : shown) c->AppendTo(FHandle);
}

// The parent's handle holds this item's own entry, while FHandle holds its children, so both are
// refilled. The menu is told last, when the handles are up to date.
void TMenuItem::MenuChanged(bool rebuild) {
  if (rebuild && FParent) FParent->RebuildHandle();
  if (FHandle && rebuild) RebuildHandle();
  if (TMenu* m = GetParentMenu()) m->MenuChanged(this, rebuild);
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  // A radio item that is already checked stays checked when clicked. The mark changes before
  // OnClick, so the handler sees the new state.
  if (FAutoCheck && !(FRadioItem && FChecked)) SetChecked(!FChecked);
  OnClick(this);
}

void TMenuItem::MeasureItem(TCanvas* canvas, Integer& width, Integer& height) {
  TMenu* m = GetParentMenu();
  TCustomImageList* images = m ? m->Images() : nullptr;
  bool barItem = FParent && !FParent->FParent && dynamic_cast<TMainMenu*>(m);
  if (IsLine()) {
    width = 10;
    height = 9;
  } else {
    String text = StripHotkey(FCaption);
    if (FShortCut && !barItem) text += "   " + ShortCutToText(FShortCut);
    TSize ts = canvas->TextExtent(text);
    int glyph = images ? images->Width() : 16;
    // Without images, text 60 wide gives 60 + 16 + 2 + 8 + 16 = 102: the glyph column, the gaps
    // around it and a right margin. A bar item adds just 12.
    width = ts.cx + (barItem ? 12 : glyph + 2 + 8 + 16);
    height = std::max<Integer>(ts.cy + 4, images ? images->Height() + 3 : 17);
  }
  // Called last, so the handler starts from the computed size.
  OnMeasureItem(this, canvas, width, height);
}

void TMenuItem::DoDrawText(TCanvas* canvas, const String& text, TRect& rect, bool selected, UINT flags) {
  canvas->Brush()->SetStyle(bsClear);
  if (!FEnabled) {
    // Disabled text looks engraved: a highlight copy one pixel down and right, then the
    // shadow-coloured text over it. On the selection colour the copy is left out.
    if (!selected) {
      TRect r = rect;
      OffsetRect(&r, 1, 1);
      canvas->Font()->SetColor(clBtnHighlight);
      DrawCanvasText(canvas, text, r, flags);
    }
    canvas->Font()->SetColor(clBtnShadow);
  }
  DrawCanvasText(canvas, text, rect, flags);
}

void TMenuItem::DrawItem(TCanvas* canvas, TRect rect, bool selected) {
  TOwnerDrawState s;
  if (selected) s << odSelected;
  AdvancedDrawItem(canvas, rect, s);
}

// OnAdvancedDrawItem takes precedence over OnDrawItem, and either one replaces the built-in
// drawing completely.
void TMenuItem::AdvancedDrawItem(TCanvas* canvas, TRect rect, TOwnerDrawState state) {
  if (OnAdvancedDrawItem.Assigned()) {
    OnAdvancedDrawItem(this, canvas, rect, state);
    return;
  }
  bool selected = state.Contains(odSelected);
  if (OnDrawItem.Assigned()) {
    OnDrawItem(this, canvas, rect, selected);
    return;
  }
  TMenu* m = GetParentMenu();
  TCustomImageList* images = m ? m->Images() : nullptr;
  bool barItem = FParent && !FParent->FParent && dynamic_cast<TMainMenu*>(m);
  canvas->Brush()->SetColor(selected ? clHighlight : clMenu);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(rect);
  canvas->Font()->SetColor(selected ? clHighlightText : clMenuText);
  if (IsLine()) {
    // A two-pixel band in the middle of the row: in a row 9 high it runs from 3 to 5 below the
    // top.
    TRect e{rect.Left, rect.Top + rect.Height() / 2 - 1, rect.Right, rect.Top + rect.Height() / 2 + 1};
    DrawEdge(canvas->Handle(), &e, EDGE_ETCHED, BF_TOP);
    return;
  }
  int glyphW = images ? images->Width() : 16;
  if (!barItem) {
    // With 16-pixel glyphs the column runs from Left + 1 to Left + 19 and the text starts at Left
    // + 25, which leaves 17 of the 42 extra pixels from MeasureItem on the right.
    TRect g{rect.Left + 1, rect.Top, rect.Left + 1 + glyphW + 2, rect.Bottom};
    bool image = images && FImageIndex >= 0 && FImageIndex < images->Count();
    if (image) {
      int y = rect.Top + (rect.Height() - images->Height()) / 2;
      if (FChecked) {
        // An image takes the place of the check mark, so the checked state shows as a sunken frame
        // around it.
        TRect f{g.Left, y - 1, g.Right, y + images->Height() + 1};
        DrawEdge(canvas->Handle(), &f, BDR_SUNKENOUTER, BF_RECT);
      }
      images->Draw(canvas, g.Left + 1, y, FImageIndex, FEnabled);
    } else if (FChecked) {
      TRect c{g.Left + (g.Width() - 13) / 2, rect.Top + (rect.Height() - 13) / 2, 0, 0};
      c.Right = c.Left + 13;
      c.Bottom = c.Top + 13;
      // The mark in the text colour: black pixels of the frame control recoloured.
      auto* b = new TBitmap();
      b->SetWidth(13);
      b->SetHeight(13);
      TRect z{0, 0, 13, 13};
      // White first, so that after DrawFrameControl the black pixels are the mark itself and can
      // be copied one by one in the wanted colour.
      b->Canvas()->Brush()->SetColor(clWhite);
      b->Canvas()->FillRect(z);
      SetTextColor(b->Canvas()->Handle(), RGB(0, 0, 0));
      DrawFrameControl(b->Canvas()->Handle(), &z, DFC_MENU, FRadioItem ? DFCS_MENUBULLET : DFCS_MENUCHECK);
      TColor fc = FEnabled ? canvas->Font()->Color() : clBtnShadow;
      for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
          if ((b->Canvas()->Pixels(x, y) & 0xFFFFFF) == 0) canvas->SetPixels(c.Left + x, c.Top + y, fc);
      delete b;
    }
    rect.Left = g.Right + 6;
  }
  if (FDefault) canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  TRect tr = rect;
  UINT flags = DT_SINGLELINE | DT_VCENTER | (barItem ? DT_CENTER : DT_LEFT);
  if (state.Contains(odNoAccel)) flags |= DT_HIDEPREFIX;
  DoDrawText(canvas, FCaption, tr, selected, flags);
  if (FShortCut && !barItem) {
    TRect sr = rect;
    sr.Right -= 16;
    String sc = ShortCutToText(FShortCut);
    // DT_NOPREFIX because shortcut text holds no accelerator marks. The right edge was moved in by
    // 16, within the margin that MeasureItem adds.
    DoDrawText(canvas, sc, sr, selected, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  }
}

// ================================================================ TMenu

IMPLEMENT_CLASS(TMenu, p) {
  // For the inspector's menu editor only: the items stream as the menu's children.
  p.Prop("Items", &TMenu::Items, nullptr).Stored(false);
  p.Prop("Images", &TMenu::Images, &TMenu::SetImages);
  p.Prop("OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw).Default(false);
}

TMenu::TMenu(TComponent* owner) : TComponent(owner) {
  FItems = new TMenuItem(this);
  // Marks this item as the root: GetParentMenu finds the menu through it from any depth.
  FItems->FMenu = this;
  FImageChangeLink = new TChangeLink();
  FImageChangeLink->OnChange = TNotifyEvent(this, &TMenu::ImageListChange);
}

// BeforeDestruction has already unregistered the link from the image list, so it can be freed
// here.
TMenu::~TMenu() {
  delete FImageChangeLink;
  FImageChangeLink = nullptr;
}

void TMenu::BeforeDestruction() {
  // The form lets go of its bar first, then the items and their handles go.
  TComponent::BeforeDestruction();
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  FImages = nullptr;
  TMenuItem* root = FItems;
  // Both links are cut before the root is deleted, so the items going away find no menu to report
  // to, and methods that test FItems return early.
  FItems = nullptr;
  root->FMenu = nullptr;
  delete root;
}

void TMenu::SetImages(TCustomImageList* value) {
  if (FImages == value) return;
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  FImages = value;
  if (value) {
    value->RegisterChanges(FImageChangeLink);
    // Asks to be told when the list is destroyed; Notification then clears FImages.
    value->FreeNotification(this);
  }
  // Images decide whether items are owner-drawn, so the native entries have to be made again.
  if (FItems) FItems->MenuChanged(true);
}

void TMenu::SetOwnerDraw(bool value) {
  if (FOwnerDraw == value) return;
  FOwnerDraw = value;
  if (FItems) FItems->MenuChanged(true);
}

void TMenu::ImageListChange(TObject*) {
  if (FItems) FItems->MenuChanged(true);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FImages) SetImages(nullptr);
}

void TMenu::SetWindowHandle(HWND value) { FWindowHandle = value; }

void TMenu::MenuChanged(TMenuItem*, bool rebuild) {
  // Every handle of the tree mirrors its items; owner-drawn items are measured anew.
  (void)rebuild;
}

namespace {
void SetMenuFont(TFont* f) {
  f->SetName("MS Sans Serif");
  f->SetHeight(-11);
}

bool belongsTo(TMenuItem* item, TMenu* menu) { return item && menu && item->GetParentMenu() == menu; }

// Searches depth first, each child before its own children, and returns the first match. The
// starting item itself is not tested.
TMenuItem* findIn(TMenuItem* item, UINT_PTR value, TFindItemKind kind) {
  for (Integer i = 0; i < item->Count(); ++i) {
    TMenuItem* c = item->Items(i);
    switch (kind) {
      case fkCommand:
        if (c->Command() == value) return c;
        break;
      case fkHandle:
        // HandleAllocated comes first because Handle() would create a native menu just for the
        // comparison.
        if (c->HandleAllocated() && UINT_PTR(c->Handle()) == value) return c;
        break;
      case fkShortCut:
        if (c->ShortCut() == value) return c;
        break;
    }
    if (TMenuItem* r = findIn(c, value, kind)) return r;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(UINT_PTR value, TFindItemKind kind) {
  if (!FItems) return nullptr;
  if (kind == fkCommand) {
    // Command ids are unique in the process.
    auto it = commands().find(UINT(value));
    // The map covers every menu in the process, so the item found must also belong to this one.
    // The hidden root has an id too but is no command.
    return it != commands().end() && belongsTo(it->second, this) && it->second != FItems ? it->second : nullptr;
  }
  if (kind == fkHandle && FItems->HandleAllocated() && UINT_PTR(FItems->Handle()) == value) return FItems;
  // Items without a shortcut hold 0, so a search for 0 would find the first of them.
  if (kind == fkShortCut && value == 0) return nullptr;
  return findIn(FItems, value, kind);
}

bool TMenu::DispatchCommand(UINT command) {
  TMenuItem* item = FindItem(command, fkCommand);
  if (!item) return false;
  item->Click();
  return true;
}

bool TMenu::DispatchPopup(HMENU submenu) {
  TMenuItem* item = FindItem(UINT_PTR(submenu), fkHandle);
  if (!item) return false;
  // Opening a sub-menu clicks its parent item, which lets an OnClick handler prepare the children
  // before they show. The root opens without a click.
  if (item != FItems) item->Click();
  return true;
}

bool TMenu::IsShortCut(TMessage& key) {
  TShortCut sc = ::ShortCut(Word(key.WParam), KeyDataToShiftState(key.LParam));
  if (!sc) return false;
  TMenuItem* item = FindItem(sc, fkShortCut);
  // Only the first item with this shortcut is considered. If it is disabled the key counts as
  // unhandled and can go on to other menus.
  if (!item || !item->Enabled()) return false;
  item->Click();
  return true;
}

bool TMenu::DispatchMenuMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_COMMAND:
      // A menu command has a zero high word and a zero LParam; control notifications carry a
      // window handle there and are left alone.
      if (HIWORD(m.WParam) == 0 && m.LParam == 0 && DispatchCommand(LOWORD(m.WParam))) {
        m.Result = 0;
        return true;
      }
      return false;
    case WM_INITMENUPOPUP: return DispatchPopup(HMENU(m.WParam));
    case WM_MENUSELECT: {
      UINT flags = HIWORD(m.WParam);
      HMENU h = HMENU(m.LParam);
      // This pair means that the menu has closed, so there is no item to look up.
      if (flags == 0xFFFF && !h) return false;
      TMenuItem* item = nullptr;
      // For an entry with a sub-menu the low word is its position rather than its command id, so
      // the item is found through the sub-menu's handle.
      if (flags & MF_POPUP)
        item = FindItem(UINT_PTR(GetSubMenu(h, LOWORD(m.WParam))), fkHandle);
      else
        item = FindItem(LOWORD(m.WParam), fkCommand);
      if (!item) return false;
      if (Application) Application->SetHint(item->Hint());
      return true;
    }
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      if (!mi || mi->CtlType != ODT_MENU) return false;
      TMenuItem* item = FindItem(mi->itemID, fkCommand);
      if (!item) return false;
      // WM_MEASUREITEM brings no device context, so the text is measured on the screen's, with the
      // same font that drawing uses.
      HDC dc = GetDC(nullptr);
      TCanvas canvas;
      canvas.SetHandle(dc);
      SetMenuFont(canvas.Font());
      Integer w = Integer(mi->itemWidth), h = Integer(mi->itemHeight);
      item->MeasureItem(&canvas, w, h);
      // The canvas lets go of the handle before ReleaseDC gives it back.
      canvas.SetHandle(nullptr);
      ReleaseDC(nullptr, dc);
      // Negative sizes are raised to 0, since they would turn into huge unsigned values.
      mi->itemWidth = UINT(std::max<Integer>(0, w));
      mi->itemHeight = UINT(std::max<Integer>(0, h));
      m.Result = 1;
      return true;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      if (!di || di->CtlType != ODT_MENU) return false;
      TMenuItem* item = FindItem(di->itemID, fkCommand);
      if (!item) return false;
      TCanvas canvas;
      canvas.SetHandle(di->hDC);
      SetMenuFont(canvas.Font());
      TOwnerDrawState s;
      if (di->itemState & ODS_SELECTED) s << odSelected;
      if (di->itemState & ODS_GRAYED) s << odGrayed;
      if (di->itemState & ODS_DISABLED) s << odDisabled;
      if (di->itemState & ODS_CHECKED) s << odChecked;
      if (di->itemState & ODS_DEFAULT) s << odDefault;
      item->AdvancedDrawItem(&canvas, di->rcItem, s);
      // The device context belongs to the sender of the message, so the canvas gives it up before
      // it is destroyed.
      canvas.SetHandle(nullptr);
      m.Result = 1;
      return true;
    }
  }
  return false;
}

void TMenu::GetChildren(const TGetChildProc& proc, TComponent*) {
  if (!FItems) return;
  // The root's items are presented as the menu's own children, matching GetParentComponent.
  for (Integer i = 0; i < FItems->Count(); ++i) proc(FItems->Items(i));
}

void TMenu::SetChildOrder(TComponent* child, Integer order) {
  if (FItems) FItems->SetChildOrder(child, order);
}

// ================================================================ TMainMenu

IMPLEMENT_CLASS(TMainMenu, p) { p.Prop("AutoMerge", &TMainMenu::AutoMerge, &TMainMenu::SetAutoMerge).Default(false); }

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

void TMainMenu::MenuChanged(TMenuItem* source, bool rebuild) {
  TMenu::MenuChanged(source, rebuild);
  // Windows does not repaint a bar when its menu changes. HandleAllocated keeps a mere change from
  // creating the native menu.
  if (FWindowHandle && IsWindow(FWindowHandle) && FItems && FItems->HandleAllocated()) DrawMenuBar(FWindowHandle);
}

// ================================================================ TPopupMenu

IMPLEMENT_CLASS(TPopupMenu, p) {
  p.Prop("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft);
  p.Prop("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  p.Prop("OnPopup", &TPopupMenu::OnPopup);
}

// Joins the list that PopupListProc walks; the destructor takes the menu out again.
TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) { popupMenus().push_back(this); }

TPopupMenu::~TPopupMenu() { std::erase(popupMenus(), this); }

HWND TPopupMenu::WindowHandle() const { return PopupListWindow(); }

void TPopupMenu::Popup(Integer x, Integer y) {
  // Runs before Handle() is called, so a handler that changes the items affects the menu about to
  // show.
  DoPopup(this);
  static const UINT align[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
  // The table is indexed by FAlignment, so its order must follow the enumeration. Messages go to
  // the common window, where PopupListProc finds the menu concerned.
  TrackPopupMenu(FItems->Handle(), align[FAlignment] | TPM_RIGHTBUTTON, x, y, 0, PopupListWindow(), nullptr);
}

// ================================================================ helpers

TMenuItem* NewItem(const String& caption, TShortCut shortCut, bool checked, bool enabled, TNotifyEvent onClick,
                   Integer, const String& name) {
  // Created without an owner: once added to a menu it is freed with its parent, until then by the
  // caller.
  auto* i = new TMenuItem(nullptr);
  i->SetName(name);
  i->SetCaption(caption);
  i->SetShortCut(shortCut);
  i->OnClick = onClick;
  i->SetChecked(checked);
  i->SetEnabled(enabled);
  return i;
}

TMenuItem* NewLine() {
  auto* i = new TMenuItem(nullptr);
  i->SetCaption("-");
  return i;
}

TMenuItem* NewSubMenu(const String& caption, Integer, const String& name, const std::vector<TMenuItem*>& items,
                      bool enabled) {
  auto* i = new TMenuItem(nullptr);
  i->SetName(name);
  i->SetCaption(caption);
  i->SetEnabled(enabled);
  // Add throws if one of the items already has a parent.
  i->Add(items);
  return i;
}

TMainMenu* NewMenu(TComponent* owner, const String& name, const std::vector<TMenuItem*>& items) {
  auto* m = new TMainMenu(owner);
  m->SetName(name);
  m->Items()->Add(items);
  return m;
}

TPopupMenu* NewPopupMenu(TComponent* owner, const String& name, TPopupAlignment alignment, bool autoPopup,
                         const std::vector<TMenuItem*>& items) {
  auto* m = new TPopupMenu(owner);
  m->SetName(name);
  m->SetAlignment(alignment);
  m->SetAutoPopup(autoPopup);
  m->Items()->Add(items);
  return m;
}

// ================================================================ wiring into the controls

namespace {
// Its constructor runs during static initialisation and installs the hooks through which controls
// reach popup menus and shortcuts.
struct Wiring {
  Wiring() {
    PopupMenuHook = [](TPopupMenu* menu, TControl* control, TPoint p) {
      // False tells the caller that no menu was shown.
      if (!menu->AutoPopup()) return false;
      // Set before Popup, so that handlers can already ask which control the menu was opened for.
      menu->SetPopupComponent(control);
      menu->Popup(p.X, p.Y);
      return true;
    };
    MenuKeyHook = [](TWinControl* control, TMessage& key) {
      // Popup menus are tried from the control outwards through its parents, then the form's main
      // menu, so the nearest menu wins a shared shortcut.
      for (TControl* c = control; c; c = c->Parent())
        if (TPopupMenu* p = c->PopupMenu(); p && p->IsShortCut(key)) return true;
      if (TCustomForm* f = GetParentForm(control))
        if (f->Menu() && f->Menu()->IsShortCut(key)) return true;
      return false;
    };
  }
} gWiring;
}  // namespace
