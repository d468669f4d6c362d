/*
 * Gathers what the toolkit's controls share: a base control that turns keys into commands, helpers
 * for windows, menus, scroll bars and fonts, and two ways to treat properties as data. Keys are
 * looked up in a binding list together with a state number, which lets several keys form one
 * command. The property store hooks its owner's events, resolves its list of names into groups,
 * and moves them through a stream to and from the registry. The property file system opens a text
 * property as a stream that writes itself back when it is destroyed.
 */
#include "toolkit/dccommon.h"

#include "platform/Buttons.h"
#include "platform/DesignIntf.h"
#include "platform/Dialogs.h"
#include "platform/ShellApi.h"
#include "platform/WinGdi.h"

#include <cstdio>
#include "toolkit/dcconsts.h"

// ---------------------------------------------------------------------------
// TDCCustomControl

IMPLEMENT_CLASS(TDCCustomControl, p) {
  p.Prop("WantTabs", &TDCCustomControl::WantTabs, &TDCCustomControl::SetWantTabs).Default(false);
  p.Prop("WantReturns", &TDCCustomControl::WantReturns, &TDCCustomControl::SetWantReturns).Default(true);
  p.Prop("KeyMapping", &TDCCustomControl::KeyMapping, &TDCCustomControl::SetKeyMapping)
      .Stored([](TDCCustomControl* c) { return c->KeyMapping() != "Default"; });
}

TDCCustomControl::TDCCustomControl(TComponent* AOwner) : TCustomControl(AOwner), FKeyList(new TKeyList()) {
  FKeyMapping = "Default";
}

void TDCCustomControl::AfterConstruction() {
  TCustomControl::AfterConstruction();
  EnsureKeyBindings();
}

// InitDefaultKeyBindings is the descendant's, so the first bindings are made
// once the object is whole: after construction or at the first key.
void TDCCustomControl::EnsureKeyBindings() {
  // ResetKeyBindings sets this flag, so bindings already made by an earlier SetKeyMapping are not
  // built again.
  if (FBindingsMade) return;
  FKeyboardInitProc = FindKeyMappingProc(ClassType(), FKeyMapping);
  ResetKeyBindings();
}

TKeyList* TDCCustomControl::KeyList() {
  // The first bindings must exist before the list is handed out: a later first build would clear
  // whatever the caller had added.
  EnsureKeyBindings();
  return FKeyList;
}

TDCCustomControl::~TDCCustomControl() { delete FKeyList; }

// Keeps just the three modifiers a binding can name; mouse buttons and other shift flags are
// dropped. Ctrl+Shift gives dcssShift | dcssCtrl.
TDCShiftState DCShiftStateOf(TShiftState Shift) {
  TDCShiftState s = 0;
  if (Shift.Contains(ssShift)) s |= dcssShift;
  if (Shift.Contains(ssAlt)) s |= dcssAlt;
  if (Shift.Contains(ssCtrl)) s |= dcssCtrl;
  return s;
}

// Looks first among the registered class parameters and, when no entry fits, asks
// FindKeyboardInitProc. A null result makes ResetKeyBindings use the control's own defaults.
TKeyboardInitProc FindKeyMappingProc(TClass Class, const String& Name) {
  const std::vector<String> names{"KeyboardClass.ID", "KeyboardClass.InitName"};
  const std::vector<Variant> values{Variant("KeyboardClass.ID"), Variant(Name)};
  // A scheme registered for the class or an ancestor: the nearest ancestor wins.
  TList found;
  FindRegisteredClass(Class, names, values, 1, 0, &found);
  TObjectParamListItem* best = nullptr;
  Integer bestDepth = -1;
  for (Integer i = 0; i < found.Count(); i++) {
    auto* item = static_cast<TObjectParamListItem*>(found.Items(i));
    Integer depth = 0;
    // Depth counts the classes from the entry's class up to the root. The entries lie on one line
    // of ancestors, so the deepest is the nearest: depth 6 beats depth 4. On a tie the first one
    // found stays.
    for (TClass c = item->ItemClass; c; c = c->Parent) depth++;
    if (depth > bestDepth) {
      best = item;
      bestDepth = depth;
    }
  }
  // The procedure's address is kept in the parameter as an integer and is cast back here.
  if (best)
    return reinterpret_cast<TKeyboardInitProc>(
        static_cast<NativeInt>(GetParam(best, "KeyboardClass.InitProc").AsInt64()));
  return FindKeyboardInitProc(Class, Name);
}

void TDCCustomControl::SetKeyMapping(const String& Value) {
  // Setting the same name again changes nothing, so bindings added through KeyList survive; a new
  // name clears them.
  if (Value == FKeyMapping) return;
  FKeyMapping = Value;
  FKeyboardInitProc = FindKeyMappingProc(ClassType(), Value);
  ResetKeyBindings();
}

void TDCCustomControl::ResetKeyBindings() {
  // Must come before the initialiser runs: it may call KeyList, which would otherwise find no
  // bindings made and start this reset again without end.
  FBindingsMade = true;
  FKeyList->Clear();
  // A half-typed sequence refers to states of the old list, so it is dropped.
  FKeyState = 0;
  if (FKeyboardInitProc) FKeyboardInitProc(this);
  else InitDefaultKeyBindings();
}

void TDCCustomControl::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Return and Tab that the control does not want are left alone, unless Ctrl is held. Then the
  // shift state is emptied, and Ctrl+Tab is looked up as a plain Tab.
  if ((Key == VK_RETURN && !FWantReturns) || (Key == VK_TAB && !FWantTabs)) {
    if (!Shift.Contains(ssCtrl)) return;
    Shift = TShiftState();
  }
  // The inherited call may already have used the key, which it shows by setting it to 0.
  if (Key == 0 || ComponentState().Contains(csDesigning)) return;
  // A modifier's own key-down (auto-repeat too) is part of the next key, never a key of a sequence.
  switch (Key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL: return;
  }
  if (FSequenceEndKey && Key == FSequenceEndKey) {
    // Ended a sequence already; in state 0 it would run another command.
    FSequenceEndKey = 0;
    return;
  }
  FSequenceEndKey = 0;
  EnsureKeyBindings();
  if (TKeyData* binding = FKeyList->FindBinding(Key, DCShiftStateOf(Shift), FKeyState)) {
    // The handler may change the bindings (a new scheme): keep what it needs.
    Byte next = binding->NextState;
    TKeyCommand handler = binding->Handler;
    // Key and state are set before the handler runs. If the handler switches the key mapping, the
    // reset to state 0 then stands instead of being overwritten by a state number of the old list.
    Key = 0;
    FKeyState = next;
    handler();
  } else {
    // A key without a binding in this state abandons the sequence.
    FKeyState = 0;
  }
}

void TDCCustomControl::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  // In the middle of a sequence the character belongs to the command being typed, so it is not
  // offered to ProcessChar as text.
  if (Key == 0 || ComponentState().Contains(csDesigning) || FKeyState != 0) return;
  if (ProcessChar(Key)) Key = 0;
}

void TDCCustomControl::WMGetDlgCode(TMessage& M) {
  M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
  if (FWantTabs) M.Result |= DLGC_WANTTAB;
  // Asking for all keys would include Return, so that bit goes when Return is not wanted; arrows
  // and characters are still asked for.
  if (!FWantReturns) M.Result &= ~DLGC_WANTALLKEYS;
}

// System keys, and keys typed inside a sequence, are tried here at once, before the inherited
// handling can use them for something else. Other keys go straight to the inherited handler and
// reach KeyDown later.
void TDCCustomControl::CNKeyDown(TMessage& M, bool System) {
  FSequenceEndKey = 0;
  if ((FKeyState != 0 || System) && !ComponentState().Contains(csDesigning)) {
    Word key = Word(M.WParam);
    TShiftState shift = KeyDataToShiftState(M.LParam);
    // Read before KeyDown, which sets the state back to 0 when nothing matches.
    bool inSequence = FKeyState != 0;
    KeyDown(key, shift);
    // KeyDown sets the key to 0 when it has been used; a result of 1 then stops further handling.
    if (key == 0) {
      M.Result = 1;
      return;
    }
    // The failed key goes on and can reach KeyDown a second time, now in state 0. Remembering it
    // lets KeyDown ignore that second arrival once; the next key message clears the mark.
    if (inSequence) FSequenceEndKey = Word(M.WParam);
  }
  TCustomControl::Dispatch(M);
}

void TDCCustomControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: WMGetDlgCode(Message); return;
    case CN_KEYDOWN: CNKeyDown(Message, false); return;
    case CN_SYSKEYDOWN: CNKeyDown(Message, true); return;
  }
  TCustomControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------
// Window placement

namespace {
String PlacementKey(const String& Key) { return "Forms\\" + Key + "\\"; }
}  // namespace

// Needs an existing window handle, since the placement is read from the window. Without one,
// nothing is written and the stored values stay.
void SaveFormPlacement(TWinControl* Control, const String& Key) {
  if (!Control || !Control->HandleAllocated()) return;
  WINDOWPLACEMENT wp;
  wp.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(Control->Handle(), &wp);
  const String path = PlacementKey(Key);
  TRegistryBatch batch;
  WriteRegBinary(path + "WinPos", &wp, sizeof(wp));
  if (auto* form = dynamic_cast<TCustomForm*>(Control))
    WriteToRegistry(path + "WindowState", Variant(static_cast<Integer>(form->WindowState())));
}

void LoadFormPlacement(TWinControl* Control, const String& Key) {
  if (!Control) return;
  const String path = PlacementKey(Key);
  WINDOWPLACEMENT wp;
  // The block is used only when its size matches the structure exactly; otherwise the control
  // keeps its bounds.
  if (ReadRegBinary(path + "WinPos", &wp, sizeof(wp)) == static_cast<Integer>(sizeof(wp))) {
    const TRect& r = wp.rcNormalPosition;
    Control->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
  if (auto* form = dynamic_cast<TCustomForm*>(Control)) {
    // The state is set after the bounds, so a maximized form has its normal rectangle to return
    // to. A stored number outside the enum's range is ignored.
    Integer state = ReadFromRegistry(path + "WindowState", Variant(0)).AsInteger();
    if (state >= wsNormal && state <= wsMaximized) form->SetWindowState(static_cast<TWindowState>(state));
  }
}

// ---------------------------------------------------------------------------
// Addresses

bool IsWebAddress(const String& S) {
  String u = UpperCase(Trim(S));
  if (u.find("WWW.") != String::npos) return true;
  for (const char* prefix : {"HTTP://", "GOPHER://", "FTP://"})
    if (u.rfind(prefix, 0) == 0) return true;
  return false;
}

bool IsMailAddress(const String& S) {
  if (UpperCase(S).find("MAILTO:") != String::npos) return true;
  size_t at = S.find('@');
  if (at == String::npos || S.find('@', at + 1) != String::npos) return false;
  if (S.find('.', at + 1) == String::npos || at + 1 >= S.size()) return false;
  // The cast matters because isalnum is undefined for a negative char.
  unsigned char c = static_cast<unsigned char>(S[at + 1]);
  return std::isalnum(c) || c == '_';
}

bool IsURL(const String& S) { return IsWebAddress(S) || IsMailAddress(S); }

void ShellOpen(const String& S) {
  HWND owner = Application ? Application->Handle() : nullptr;
  ShellExecute(owner, "open", S.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// ---------------------------------------------------------------------------
// Helpers

bool DCUseMainFormFont = true;
String DCSampleText = "x";

void CommitChildEdits(TWinControl* Parent) {
  if (!Parent) return;
  // Only direct children get the message; controls nested deeper are not visited.
  for (Integer i = 0; i < Parent->ControlCount(); i++) Parent->Controls(i)->Perform(DCM_COMMITEDIT, 0, 0);
}

void ApplyMainFormFont(TCustomForm* Form) {
  // A form that no longer follows its parent's font has its own choice, which is kept.
  if (!DCUseMainFormFont || !Form || !Form->ParentFont() || !Application) return;
  TCustomForm* main = Application->MainForm();
  if (main && main != Form) Form->Font()->Assign(main->Font());
}

TCustomForm* FindOwnerForm(TComponent* Component) {
  // A control is followed through its visual parents first. The owner chain is the fallback, for
  // controls not placed on a form and for components that are not controls. A form passed in
  // returns itself.
  if (auto* control = dynamic_cast<TControl*>(Component))
    for (TControl* c = control; c; c = c->Parent())
      if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  for (TComponent* c = Component; c; c = c->Owner())
    if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  return nullptr;
}

TComponent* FindOwnerModule(TComponent* Component) {
  // A data module anywhere in the owner chain wins over a form; without one the search is left to
  // FindOwnerForm.
  for (TComponent* c = Component; c; c = c->Owner())
    if (auto* module = dynamic_cast<TDataModule*>(c)) return module;
  return FindOwnerForm(Component);
}

TComponent* FindDCGlobalComponent(const String& Name) {
  // Only the part before the first dot is looked up as a form or data module. "Main.Panel.Edit"
  // finds Main here and leaves "Panel.Edit" to FindNestedComponent. Forms are searched before data
  // modules, so a form wins when names are equal.
  size_t dot = Name.find('.');
  if (dot != String::npos) {
    TComponent* module = FindDCGlobalComponent(Name.substr(0, dot));
    return module ? FindNestedComponent(module, Name.substr(dot + 1)) : nullptr;
  }
  if (!Screen) return nullptr;
  for (Integer i = 0; i < Screen->CustomFormCount(); i++)
    if (SameText(Screen->CustomForms(i)->Name(), Name)) return Screen->CustomForms(i);
  for (Integer i = 0; i < Screen->DataModuleCount(); i++)
    if (SameText(Screen->DataModules(i)->Name(), Name)) return Screen->DataModules(i);
  return nullptr;
}

// Leaves single lines between entries only: line, Open, line, line, Exit, line becomes Open, line,
// Exit.
void RemoveMenuSeparators(TMenuItem* Item) {
  if (!Item) return;
  bool lastWasLine = true;  // a leading line goes
  for (Integer i = 0; i < Item->Count();) {
    TMenuItem* child = Item->Items(i);
    if (child->IsLine() && lastWasLine) {
      // Delete only takes the item out of the menu, so it is freed separately. The index stays, as
      // the next item has moved into this place.
      Item->Delete(i);
      delete child;
      continue;
    }
    lastWasLine = child->IsLine();
    i++;
  }
  // The loop above can keep a line at the very end, because it cannot know that no entry follows.
  while (Item->Count() > 0 && Item->Items(Item->Count() - 1)->IsLine()) {
    TMenuItem* child = Item->Items(Item->Count() - 1);
    Item->Delete(Item->Count() - 1);
    delete child;
  }
}

void ClearMenu(TMenuItem* Item, bool Disable) {
  if (!Item) return;
  Item->Clear();
  Item->SetEnabled(!Disable);
}

void AdjustBorderParams(TCreateParams& Params, TBorderStyle BorderStyle, bool Ctl3D) {
  if (BorderStyle != bsSingle) return;
  if (Ctl3D) {
    // The sunken edge replaces the plain border; with both, two frames would be drawn.
    Params.Style &= ~WS_BORDER;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  } else {
    Params.Style |= WS_BORDER;
  }
}

void NotifyDesignerModified(TComponent* Component) {
  // Without a root or a designer nothing happens, so the call has no effect in a running program.
  if (TComponent* root = FindOwnerModule(Component))
    if (IDesigner* designer = FindRootDesigner(root)) designer->Modified();
}

void SetSpeedButtonsFlat(TComponent* Owner, bool Flat) {
  if (!Owner) return;
  for (Integer i = 0; i < Owner->ComponentCount(); i++)
    if (auto* button = dynamic_cast<TSpeedButton*>(Owner->Components(i))) button->SetFlat(Flat);
}

// Scroll messages carry only 16 bits of the thumb position; the scroll info gives all 32.
Integer GetScrollTrackPos(HWND Wnd, int Bar) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(Wnd, Bar, &si);
  return si.nTrackPos;
}

void SetScrollPosition(HWND Wnd, int Bar, Integer Pos) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_POS;
  GetScrollInfo(Wnd, Bar, &si);
  // A bar already in place is left alone, which spares a redraw.
  if (si.nPos == Pos) return;
  si.fMask = SIF_POS;
  si.nPos = Pos;
  SetScrollInfo(Wnd, Bar, &si, TRUE);
}

// With a page set, the last reachable position is Max - Page + 1: a Max of 99 and a Page of 10
// stop the thumb at 90.
void SetScrollRangeAndPage(HWND Wnd, int Bar, Integer Max, Integer Page) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMin = 0;
  si.nMax = Max;
  si.nPage = static_cast<UINT>(Page);
  SetScrollInfo(Wnd, Bar, &si, TRUE);
}

namespace {
// Measures with the font selected into a screen DC.
template <class F>
auto WithFontDC(TFont* Font, F&& f) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  auto result = f(dc);
  // The previous font must be back in the DC before release, since the selected one still belongs
  // to Font.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return result;
}
}  // namespace

Integer GetFontAveCharWidth(TFont* Font) {
  return WithFontDC(Font, [](HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return static_cast<Integer>(tm.tmAveCharWidth);
  });
}

bool IsFixedPitchFont(TFont* Font) {
  return WithFontDC(Font, [](HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The bit is set for a variable-pitch font.
    return (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  });
}

Integer GetFontHeight(TFont* Font) { return ScreenTextExtent(Font, "Wg").cy; }

Integer GetSampleTextHeight(TFont* Font) { return ScreenTextExtent(Font, DCSampleText).cy; }

// ---------------------------------------------------------------------------
// Property store

IMPLEMENT_CLASS(TMWriter, p) {}

// Writes each named property as a "Name = value" text line; names the component does not publish
// are skipped. A number at its default, a zero float or an empty string gets a line too. If it
// were left out, loading could not put it back over a different value.
void TMWriter::WriteChosenProperties(TComponent* Component, const std::vector<String>& Names) {
  for (const String& name : Names) {
    const TPropInfo* prop = GetPropInfo(Component, name);
    if (!prop) continue;
    // The writer leaves defaults out: write those values by hand.
    auto line = [&](auto writeValue) {
      // The name goes straight to the output stream, past the writer's buffer. Flushing before and
      // after the value keeps name, value and line end in order.
      FlushBuffer();
      String head = prop->Name + " = ";
      FOut->WriteBuffer(head.data(), static_cast<Integer>(head.size()));
      writeValue();
      FlushBuffer();
      FOut->WriteBuffer("\r\n", 2);
    };
    switch (prop->Kind()) {
      case tkInteger: case tkInt64: case tkChar: case tkWChar: case tkEnumeration: case tkSet:
        if (prop->Default != TPropInfo::NoDefault && prop->GetOrd(Component) == prop->Default)
          line([&] {
            switch (prop->Kind()) {
              case tkEnumeration: WriteIdent(GetEnumName(prop->PropType, prop->Default)); break;
              case tkSet: WriteSetNames({}); break;
              default: WriteInteger(prop->Default);
            }
          });
        else WriteProperty(Component, prop);
        break;
      case tkFloat:
        if (prop->GetFloat(Component) == 0) line([&] { WriteFloat(0); });
        else WriteProperty(Component, prop);
        break;
      case tkString: case tkLString: case tkWString:
        if (prop->GetStr(Component).empty()) line([&] { WriteString(String()); });
        else WriteProperty(Component, prop);
        break;
      default: WriteProperty(Component, prop);
    }
  }
  FlushBuffer();
}

IMPLEMENT_CLASS(TDCPropStore, p) {
  p.Prop("Key", &TDCPropStore::Key, &TDCPropStore::SetKey);
  p.Prop("PropList", &TDCPropStore::PropList, &TDCPropStore::SetPropList);
  p.Prop("StorePos", &TDCPropStore::StorePos, &TDCPropStore::SetStorePos).Default(true);
  p.Prop("IgnoreErrors", &TDCPropStore::IgnoreErrors, &TDCPropStore::SetIgnoreErrors).Default(true);
  p.Prop("Version", &TDCPropStore::Version, nullptr).Stored(false);
  p.Prop("OnLoadChanges", &TDCPropStore::OnLoadChanges);
  p.Prop("OnSaveChanges", &TDCPropStore::OnSaveChanges);
}

TDCPropStore::TDCPropStore(TComponent* AOwner) : TComponent(AOwner), FPropList(new TStringList()) {}

TDCPropStore::~TDCPropStore() { delete FPropList; }

// Without a key of its own the store uses both names: MainForm and Store1 give "MainFormStore1".
// Renaming either one then leaves the saved data under the old key.
String TDCPropStore::EffectiveKey() const {
  if (!FKey.empty()) return FKey;
  return (Owner() ? Owner()->Name() : String()) + Name();
}

// This text marks a group in the stream and is compared on loading, so it must come out the same
// in both directions. "0" stands for a component that was not found.
String TDCPropStore::ComponentPath(TComponent* Component) const {
  if (!Component) return "0";
  if (Component == Owner() || Component->Owner() == Owner() || !Component->Owner()) return Component->Name();
  return Component->Owner()->Name() + "." + Component->Name();
}

// Neighbouring entries of one component share a group, and the list's order is kept: A.X, A.Y,
// B.Z, A.W give A(X, Y), B(Z), A(W). Loading walks the groups in the same order.
std::vector<TDCPropStore::TGroup> TDCPropStore::ResolveGroups() {
  std::vector<TGroup> groups;
  TComponent* owner = Owner();
  for (Integer i = 0; i < FPropList->Count(); i++) {
    String entry = Trim(FPropList->Strings(i));
    if (entry.empty()) continue;
    // The last dot separates the property from its component, so a component name may itself hold
    // dots. An entry without a dot is a property of the owner.
    size_t dot = entry.rfind('.');
    TComponent* component = owner;
    String name = entry;
    if (dot != String::npos) {
      String compName = entry.substr(0, dot);
      name = entry.substr(dot + 1);
      // The owner's own components come first, then a name nested below the owner, then another
      // form or data module.
      component = owner ? owner->FindComponent(compName) : nullptr;
      if (!component && owner) component = FindDCGlobalComponent(owner->Name() + "." + compName);
      if (!component) component = FindDCGlobalComponent(compName);
    }
    if (groups.empty() || groups.back().Component != component) {
      TGroup g;
      g.Component = component;
      g.Path = ComponentPath(component);
      groups.push_back(std::move(g));
    }
    groups.back().Names.push_back(name);
  }
  return groups;
}

namespace {

// The frame around the blocks: tags of the class library's value types.
void WriteBool(TStream* S, bool Value) {
  Byte tag = Value ? vaTrue : vaFalse;
  S->WriteBuffer(&tag, 1);
}

// Tag, four length bytes with the lowest first, then the text: "AB" is vaLString, 2, 0, 0, 0, 'A',
// 'B'. Writing byte by byte keeps the format independent of the machine's byte order.
void WriteStr(TStream* S, const String& Value) {
  Byte tag = vaLString;
  uint32_t len = static_cast<uint32_t>(Value.size());
  Byte bytes[4] = {Byte(len), Byte(len >> 8), Byte(len >> 16), Byte(len >> 24)};
  S->WriteBuffer(&tag, 1);
  S->WriteBuffer(bytes, 4);
  if (len) S->WriteBuffer(Value.data(), static_cast<Integer>(len));
}

void WriteCount(TStream* S, uint32_t Value) {
  Byte bytes[4] = {Byte(Value), Byte(Value >> 8), Byte(Value >> 16), Byte(Value >> 24)};
  S->WriteBuffer(bytes, 4);
}

[[noreturn]] void StreamError() { Error(DCMessage(SDCErrorInPropStream)); }

// Reads exactly Count bytes or raises: a value cut short is never read past its end.
void ReadExact(TStream* S, void* Buffer, Int64 Count) {
  if (Count < 0 || S->Size() - S->Position() < Count) StreamError();
  if (Count) S->ReadBuffer(Buffer, static_cast<Integer>(Count));
}

uint32_t ReadCount(TStream* S) {
  Byte b[4];
  ReadExact(S, b, 4);
  // Each byte is widened to unsigned before the shift; a top byte of 128 or more would otherwise
  // overflow a signed int.
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool ReadBool(TStream* S) {
  Byte tag;
  ReadExact(S, &tag, 1);
  // Another tag means that reading is out of step with the layout, so it stops here.
  if (tag != vaTrue && tag != vaFalse) StreamError();
  return tag == vaTrue;
}

String ReadStr(TStream* S) {
  Byte tag;
  ReadExact(S, &tag, 1);
  if (tag != vaLString) StreamError();
  uint32_t len = ReadCount(S);
  String s(len, '\0');
  ReadExact(S, s.data(), len);
  return s;
}

String JoinLines(const std::vector<String>& Names) {
  String text;
  for (const String& n : Names) text += n + "\r\n";
  return text;
}

std::vector<String> SplitLines(const String& Text) {
  TStringList lines;
  lines.SetText(Text);
  std::vector<String> names;
  for (Integer i = 0; i < lines.Count(); i++) names.push_back(lines.Strings(i));
  return names;
}

bool HasName(const std::vector<String>& Names, const String& Name) {
  for (const String& n : Names)
    if (SameText(n, Name)) return true;
  return false;
}

}  // namespace

// A group is a true tag, its path, its names, a byte count and the property text; a false tag ends
// the stream. A component that was not found leaves only the tag and "0", and LoadFromStream
// expects nothing after that.
void TDCPropStore::SaveToStream(TStream* Stream) {
  for (const TGroup& g : ResolveGroups()) {
    WriteBool(Stream, true);
    if (!g.Component) {
      WriteStr(Stream, "0");
      continue;
    }
    WriteStr(Stream, g.Path);
    WriteStr(Stream, JoinLines(g.Names));
    // The block's length is known only once it is written, so a zero holds its place. With the
    // count at 20 the block starts at 24; if it ends at 74, 50 is written at 20.
    Int64 countAt = Stream->Position();
    WriteCount(Stream, 0);
    Int64 blockStart = Stream->Position();
    {
      // The writer is destroyed at the end of this scope, before the block's end is measured.
      TMWriter writer(Stream);
      writer.SetRoot(Owner());
      writer.WriteChosenProperties(g.Component, g.Names);
    }
    Int64 blockEnd = Stream->Position();
    Stream->SetPosition(countAt);
    WriteCount(Stream, static_cast<uint32_t>(blockEnd - blockStart));
    // Without the move back to the end, the next group would overwrite this block.
    Stream->SetPosition(blockEnd);
  }
  WriteBool(Stream, false);
}

bool TDCPropStore::ContinueAfterError(const String& Message) {
  // True means go on reading. When errors are not ignored the user decides: OK continues, Cancel
  // ends the load.
  if (FIgnoreErrors) return true;
  HWND owner = Application ? Application->Handle() : nullptr;
  return MessageBox(owner, Message.c_str(), DCMessage(SDCErrorReadingProps).c_str(), MB_OKCANCEL | MB_TASKMODAL) ==
         IDOK;
}

// Walks the listed groups and the stored ones side by side; both are expected in the same order.
// Errors are offered to ContinueAfterError rather than raised to the caller.
void TDCPropStore::LoadFromStream(TStream* Stream) {
  std::vector<TGroup> groups = ResolveGroups();
  String pending;
  bool havePending = false;
  bool stop = false;
  try {
    for (const TGroup& g : groups) {
      if (!havePending) {
        if (!ReadBool(Stream)) return;
        pending = ReadStr(Stream);
        havePending = true;
      }
      if (pending == "0") {
        havePending = false;
        continue;
      }
      // The stored path waits for a later listed group. With A, B, C listed and A, C stored, B is
      // passed over while C stays pending, and C is then loaded.
      if (pending != g.Path) continue;
      havePending = false;
      std::vector<String> streamNames = SplitLines(ReadStr(Stream));
      uint32_t count = ReadCount(Stream);
      std::vector<String> keep;
      for (const String& n : g.Names)
        if (HasName(streamNames, n)) keep.push_back(n);
      String block(count, '\0');
      // The whole block is read even if none of it is wanted, so the stream stands at the next
      // group.
      ReadExact(Stream, block.data(), count);
      if (keep.empty() || !g.Component) continue;
      TReader reader(block);
      reader.SetRoot(Owner());
      reader.OnError = [&](TReader*, const String& message, bool& handled) {
        handled = ContinueAfterError(message);
        // Remembers Cancel, so the handler at the end does not ask the user a second time.
        stop = !handled;
      };
      TParser& parser = reader.Parser();
      while (parser.Token() != toEOF) {
        String path = parser.TokenString();
        // A sub-property is written with a dotted name; "Font.Color" is kept when "Font" is in the
        // list.
        String first = path.substr(0, path.find('.'));
        if (parser.Token() == toSymbol && HasName(keep, first)) {
          reader.ReadProperty(g.Component);
        } else {
          // A property the store no longer lists.
          parser.NextToken();
          parser.CheckToken('=');
          parser.NextToken();
          reader.SkipValue();
        }
      }
      if (stop) return;
    }
  } catch (Exception& e) {
    // After Cancel in the box, or a stream cut short: reading ends here.
    if (!stop) ContinueAfterError(e.Message());
  }
}

void TDCPropStore::Load() {
  // A handler that sets this to true takes over the whole load, the window placement included.
  bool handled = false;
  OnLoadChanges(this, handled);
  if (handled) return;
  const String key = EffectiveKey();
  Integer size = GetLongRegDataSize(key);
  if (size > 0) {
    TMemoryStream stream;
    stream.SetSize(size);
    Integer got = ReadLongRegBinary(key, stream.Memory(), size);
    // Fewer bytes may arrive than were announced; cutting the stream to that size makes the reader
    // meet the true end.
    stream.SetSize(got);
    stream.SetPosition(0);
    LoadFromStream(&stream);
  }
  // Placement comes after the properties and so has the last word on bounds and window state.
  if (FStorePos)
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) LoadFormPlacement(form, key);
}

void TDCPropStore::Save() {
  bool handled = false;
  OnSaveChanges(this, handled);
  if (handled) return;
  const String key = EffectiveKey();
  TRegistryBatch batch;
  TMemoryStream stream;
  SaveToStream(&stream);
  WriteLongRegBinary(key, stream.Memory(), static_cast<Integer>(stream.Size()));
  if (FStorePos)
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) SaveFormPlacement(form, key);
}

void TDCPropStore::OwnerCloseQuery(TObject* Sender, bool& CanClose) {
  // The form's earlier handler runs first and can refuse the close; nothing is saved then.
  FPrevCloseQuery(Sender, CanClose);
  auto* form = dynamic_cast<TCustomForm*>(Owner());
  if (CanClose && form && form->HandleAllocated()) Save();
}

void TDCPropStore::OwnerDestroy(TObject* Sender) {
  // A data module has no close query, so it saves while being destroyed, after its own handler has
  // run.
  FPrevDestroy(Sender);
  Save();
}

void TDCPropStore::Loaded() {
  TComponent::Loaded();
  if (ComponentState().Contains(csDesigning)) return;
  // Hooking twice would store this object's own handler as the previous one, and it would then
  // call itself without end.
  if (!FChained) {
    FChained = true;
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) {
      FPrevCloseQuery = form->OnCloseQuery;
      form->OnCloseQuery = TCloseQueryEvent(this, &TDCPropStore::OwnerCloseQuery);
    } else if (auto* module = dynamic_cast<TDataModule*>(Owner())) {
      FPrevDestroy = module->OnDestroy;
      module->OnDestroy = TNotifyEvent(this, &TDCPropStore::OwnerDestroy);
    }
  }
  // The global loading bracket has to be closed on both ways out, hence the catch that ends it and
  // raises again.
  BeginGlobalLoading();
  try {
    Load();
    NotifyGlobalLoading();
  } catch (...) {
    EndGlobalLoading();
    throw;
  }
  EndGlobalLoading();
}

// ---------------------------------------------------------------------------
// Property file system

IMPLEMENT_CLASS(TPropFileSystem, p) {
  p.Prop("ComponentPtr", &TPropFileSystem::ComponentPtr, &TPropFileSystem::SetComponentPtr);
  p.Prop("PropName", &TPropFileSystem::PropName, &TPropFileSystem::SetPropName);
}

// Also withdraws the free notification, so the component does not keep a pointer to this object.
TPropFileSystem::~TPropFileSystem() { SetComponent(nullptr); }

void TPropFileSystem::SetComponent(TComponent* Value) {
  if (Value == FComponent) return;
  // One registration goes with each held component: the old one ends before the new one begins. If
  // the component is freed first, Notification clears the pointer.
  if (FComponent) FComponent->RemoveFreeNotification(this);
  FComponent = Value;
  if (FComponent) FComponent->FreeNotification(this);
}

void TPropFileSystem::Notification(TComponent* AComponent, TOperation Operation) {
  TFileSystem::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FComponent) FComponent = nullptr;
}

String TPropFileSystem::ComponentPtr() const {
  char text[32];
  // Two hex digits per pointer byte: with 8-byte pointers address 1A2B reads "$0000000000001A2B".
  // The text has meaning only while that component lives in this process.
  std::snprintf(text, sizeof text, "$%0*llX", int(sizeof(Pointer) * 2),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(FComponent)));
  return text;
}

namespace {
bool OwnsLive(TComponent* Root, const void* Address, Integer Depth = 0) {
  if (!Root || Depth > 64) return false;
  // The address is only compared, never followed, so a stale one does no harm here. The depth
  // limit bounds the walk.
  if (Root == Address) return true;
  for (Integer i = 0; i < Root->ComponentCount(); i++)
    if (OwnsLive(Root->Components(i), Address, Depth + 1)) return true;
  return false;
}

// The component at Address, when one lives there.
TComponent* LiveComponentAt(const void* Address, TComponent* Near) {
  if (!Address) return nullptr;
  // The search starts from the application, the forms, the data modules and the topmost owner of
  // Near, which covers a tree that the screen does not list.
  std::vector<TComponent*> roots;
  if (Application) roots.push_back(Application);
  if (Screen) {
    for (Integer i = 0; i < Screen->CustomFormCount(); i++) roots.push_back(Screen->CustomForms(i));
    for (Integer i = 0; i < Screen->DataModuleCount(); i++) roots.push_back(Screen->DataModules(i));
  }
  TComponent* top = Near;
  while (top && top->Owner()) top = top->Owner();
  roots.push_back(top);
  for (TComponent* root : roots)
    if (OwnsLive(root, Address)) return static_cast<TComponent*>(const_cast<void*>(Address));
  return nullptr;
}
}  // namespace

void TPropFileSystem::SetComponentPtr(const String& Value) {
  String text = Trim(Value);
  if (!text.empty() && text[0] == '$') text = text.substr(1);
  UInt64 address = 0;
  // Text longer than a pointer's digits is refused, so an accepted address cannot overflow.
  bool ok = !text.empty() && text.size() <= sizeof(Pointer) * 2;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) ok = false;
    // "$1F" gives 1, then 1 * 16 + 15 = 31. A bad digit counts as 0 here, but the text is already
    // refused and the component ends up cleared.
    address = address * 16 + UInt64(d < 0 ? 0 : d);
  }
  SetComponent(ok ? LiveComponentAt(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), this) : nullptr);
}

String GetPropText(TComponent* Component, const String& PropName) {
  const TPropInfo* prop = GetPropInfo(Component, PropName);
  if (!prop) return String();
  // A string list is read as its whole text; an object of another class gives an empty string.
  if (prop->Kind() == tkClass) {
    auto* strings = dynamic_cast<TStrings*>(prop->GetObj(Component));
    return strings ? strings->Text() : String();
  }
  return prop->GetStr ? prop->GetStr(Component) : String();
}

void SetPropText(TComponent* Component, const String& PropName, const String& Text) {
  const TPropInfo* prop = GetPropInfo(Component, PropName);
  // A missing property, or one that cannot take text, is passed over silently.
  if (!prop) return;
  if (prop->Kind() == tkClass) {
    if (auto* strings = dynamic_cast<TStrings*>(prop->GetObj(Component))) strings->SetText(Text);
  } else if (prop->SetStr) {
    prop->SetStr(Component, Text);
  }
}

TStream* TPropFileSystem::OpenFileStream(const String& FileName, Word Mode) {
  if (!FComponent) Error("Component doesn't exist");
  // The file name plays no part: the component and property set here decide what is opened. The
  // text goes back to the property when the stream is destroyed.
  return new TPropStream(FComponent, FPropName, Mode);
}

bool TPropFileSystem::FileExists(const String& FileName) {
  if (!FComponent || FPropName.empty()) return false;
  const TPropInfo* prop = GetPropInfo(FComponent, FPropName);
  if (!prop) return false;
  // Accepts string properties and string lists, and nothing else counts as a file.
  switch (prop->Kind()) {
    case tkString: case tkLString: case tkWString: return true;
    case tkClass: return dynamic_cast<TStrings*>(prop->GetObj(FComponent)) != nullptr;
    default: return false;
  }
}

IMPLEMENT_CLASS(TPropStream, p) {}

TPropStream::TPropStream(TComponent* AComponent, const String& APropName, Word Mode)
    : FComponent(AComponent), FPropName(APropName), FAccess(Mode & 3) {
  // The component may be freed while the stream is open; ComponentFreed then clears the pointer,
  // and the later write-back is skipped.
  RegisterFreeNotification(static_cast<TObject*>(FComponent), TFreeNotifyProc(this, &TPropStream::ComponentFreed));
  // fmCreate carries both access bits: it counts as writing a new text.
  if (FAccess == 0 || FAccess == 2) {
    // Reading (0) and read-write (2) start with the present text; write-only (1) and create (3)
    // start empty. The position returns to 0 so that the first read begins at the start.
    String text = GetPropText(FComponent, FPropName);
    if (!text.empty()) WriteBuffer(text.data(), static_cast<Integer>(text.size()));
    SetPosition(0);
  }
}

TPropStream::~TPropStream() {
  if (FComponent)
    UnregisterFreeNotification(static_cast<Pointer>(FComponent), TFreeNotifyProc(this, &TPropStream::ComponentFreed));
}

void TPropStream::ComponentFreed(Pointer) { FComponent = nullptr; }

// The write-back happens here, while the stream and its memory are still whole. A read-only stream
// changes nothing, and the flag keeps a second call from writing again.
void TPropStream::BeforeDestruction() {
  if (FAccess == 0 || FWritten) return;
  FWritten = true;
  if (!FComponent) return;
  SetPropText(FComponent, FPropName, String(static_cast<const char*>(Memory()), static_cast<size_t>(Size())));
  NotifyDesignerModified(FComponent);
}
