#include "toolkit/dccommon.h"

#include "platform/Buttons.h"
#include "platform/ShellApi.h"
#include "platform/WinGdi.h"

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
  if (FBindingsMade) return;
  FKeyboardInitProc = FindKeyMappingProc(ClassType(), FKeyMapping);
  ResetKeyBindings();
}

TKeyList* TDCCustomControl::KeyList() {
  EnsureKeyBindings();
  return FKeyList;
}

TDCCustomControl::~TDCCustomControl() { delete FKeyList; }

TDCShiftState DCShiftStateOf(TShiftState Shift) {
  TDCShiftState s = 0;
  if (Shift.Contains(ssShift)) s |= dcssShift;
  if (Shift.Contains(ssAlt)) s |= dcssAlt;
  if (Shift.Contains(ssCtrl)) s |= dcssCtrl;
  return s;
}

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
    for (TClass c = item->ItemClass; c; c = c->Parent) depth++;
    if (depth > bestDepth) {
      best = item;
      bestDepth = depth;
    }
  }
  if (best)
    return reinterpret_cast<TKeyboardInitProc>(
        static_cast<NativeInt>(GetParam(best, "KeyboardClass.InitProc").AsInt64()));
  return FindKeyboardInitProc(Class, Name);
}

void TDCCustomControl::SetKeyMapping(const String& Value) {
  if (Value == FKeyMapping) return;
  FKeyMapping = Value;
  FKeyboardInitProc = FindKeyMappingProc(ClassType(), Value);
  ResetKeyBindings();
}

void TDCCustomControl::ResetKeyBindings() {
  FBindingsMade = true;
  FKeyList->Clear();
  FKeyState = 0;
  if (FKeyboardInitProc) FKeyboardInitProc(this);
  else InitDefaultKeyBindings();
}

void TDCCustomControl::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if ((Key == VK_RETURN && !FWantReturns) || (Key == VK_TAB && !FWantTabs)) {
    if (!Shift.Contains(ssCtrl)) return;
    Shift = TShiftState();
  }
  if (Key == 0 || ComponentState().Contains(csDesigning)) return;
  EnsureKeyBindings();
  if (TKeyData* binding = FKeyList->FindBinding(Key, DCShiftStateOf(Shift), FKeyState)) {
    // The handler may change the bindings (a new scheme): keep what it needs.
    Byte next = binding->NextState;
    TKeyCommand handler = binding->Handler;
    Key = 0;
    FKeyState = next;
    handler();
  } else {
    FKeyState = 0;
  }
}

void TDCCustomControl::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0 || ComponentState().Contains(csDesigning) || FKeyState != 0) return;
  if (ProcessChar(Key)) Key = 0;
}

void TDCCustomControl::WMGetDlgCode(TMessage& M) {
  M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
  if (FWantTabs) M.Result |= DLGC_WANTTAB;
  if (!FWantReturns) M.Result &= ~DLGC_WANTALLKEYS;
}

void TDCCustomControl::CNKeyDown(TMessage& M, bool System) {
  if ((FKeyState != 0 || System) && !ComponentState().Contains(csDesigning)) {
    Word key = Word(M.WParam);
    TShiftState shift = KeyDataToShiftState(M.LParam);
    KeyDown(key, shift);
    if (key == 0) {
      M.Result = 1;
      return;
    }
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

void SaveFormPlacement(TWinControl* Control, const String& Key) {
  if (!Control || !Control->HandleAllocated()) return;
  WINDOWPLACEMENT wp;
  wp.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(Control->Handle(), &wp);
  const String path = PlacementKey(Key);
  WriteRegBinary(path + "WinPos", &wp, sizeof(wp));
  if (auto* form = dynamic_cast<TCustomForm*>(Control))
    WriteToRegistry(path + "WindowState", Variant(static_cast<Integer>(form->WindowState())));
}

void LoadFormPlacement(TWinControl* Control, const String& Key) {
  if (!Control) return;
  const String path = PlacementKey(Key);
  WINDOWPLACEMENT wp;
  if (ReadRegBinary(path + "WinPos", &wp, sizeof(wp)) == static_cast<Integer>(sizeof(wp))) {
    const TRect& r = wp.rcNormalPosition;
    Control->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
  if (auto* form = dynamic_cast<TCustomForm*>(Control)) {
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
  for (Integer i = 0; i < Parent->ControlCount(); i++) Parent->Controls(i)->Perform(DCM_COMMITEDIT, 0, 0);
}

void ApplyMainFormFont(TCustomForm* Form) {
  if (!DCUseMainFormFont || !Form || !Form->ParentFont() || !Application) return;
  TCustomForm* main = Application->MainForm();
  if (main && main != Form) Form->Font()->Assign(main->Font());
}

TCustomForm* FindOwnerForm(TComponent* Component) {
  if (auto* control = dynamic_cast<TControl*>(Component))
    for (TControl* c = control; c; c = c->Parent())
      if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  for (TComponent* c = Component; c; c = c->Owner())
    if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  return nullptr;
}

TComponent* FindOwnerModule(TComponent* Component) {
  for (TComponent* c = Component; c; c = c->Owner())
    if (auto* module = dynamic_cast<TDataModule*>(c)) return module;
  return FindOwnerForm(Component);
}

TComponent* FindDCGlobalComponent(const String& Name) {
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

void RemoveMenuSeparators(TMenuItem* Item) {
  if (!Item) return;
  bool lastWasLine = true;  // a leading line goes
  for (Integer i = 0; i < Item->Count();) {
    TMenuItem* child = Item->Items(i);
    if (child->IsLine() && lastWasLine) {
      Item->Delete(i);
      delete child;
      continue;
    }
    lastWasLine = child->IsLine();
    i++;
  }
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
    Params.Style &= ~WS_BORDER;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  } else {
    Params.Style |= WS_BORDER;
  }
}

void SetSpeedButtonsFlat(TComponent* Owner, bool Flat) {
  if (!Owner) return;
  for (Integer i = 0; i < Owner->ComponentCount(); i++)
    if (auto* button = dynamic_cast<TSpeedButton*>(Owner->Components(i))) button->SetFlat(Flat);
}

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
  if (si.nPos == Pos) return;
  si.fMask = SIF_POS;
  si.nPos = Pos;
  SetScrollInfo(Wnd, Bar, &si, TRUE);
}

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
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return result;
}

Integer TextHeightOf(TFont* Font, const String& Text) {
  return WithFontDC(Font, [&](HDC dc) {
    TSize size{};
    GetTextExtentPoint32(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
    return static_cast<Integer>(size.cy);
  });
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

Integer GetFontHeight(TFont* Font) { return TextHeightOf(Font, "Wg"); }

Integer GetSampleTextHeight(TFont* Font) { return TextHeightOf(Font, DCSampleText); }
