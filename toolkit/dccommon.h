// What the toolkit's visual pieces share: the custom control that routes keys
// through key bindings with keyboard states, window placement in the
// registry, web and mail addresses, menu, scroll-bar and font helpers, the
// property store and the property file system.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "toolkit/dcOutCommon.h"
#include "toolkit/dcsystem.h"

// ---------------------------------------------------------------------------
// The base of the code editor's memo: keys go through a table of bindings,
// so that two-key sequences and other keyboard schemes work.
class TDCCustomControl : public TCustomControl {
  DECLARE_CLASS(TDCCustomControl, TCustomControl)
  explicit TDCCustomControl(TComponent* AOwner);
  ~TDCCustomControl() override;
  void AfterConstruction() override;
  void Dispatch(TMessage& Message) override;

  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  // The name of the keyboard scheme; a new one rebuilds the bindings.
  const String& KeyMapping() const { return FKeyMapping; }
  void SetKeyMapping(const String& Value);
  TKeyboardInitProc KeyboardInitProc() const { return FKeyboardInitProc; }
  // The keyboard state: 0 at rest, else the state a first key of a sequence left.
  Byte KeyState() const { return FKeyState; }
  void SetKeyState(Byte Value) { FKeyState = Value; }
  // The bindings, made on first use.
  TKeyList* KeyList();

  // Clears the bindings, then runs the scheme's procedure or the default bindings.
  virtual void ResetKeyBindings();
  virtual void InitDefaultKeyBindings() = 0;
  // A typed character; True when it was taken.
  virtual bool ProcessChar(char Ch) { return false; }

protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;

private:
  void EnsureKeyBindings();
  void WMGetDlgCode(TMessage& M);
  void CNKeyDown(TMessage& M, bool System);
  bool FWantTabs = false;
  bool FWantReturns = true;
  String FKeyMapping;
  TKeyboardInitProc FKeyboardInitProc = nullptr;
  Byte FKeyState = 0;
  bool FBindingsMade = false;
  // A key that ended a sequence without a binding: its WM_KEYDOWN is not looked up again.
  Word FSequenceEndKey = 0;
  TKeyList* FKeyList;
};

// The scheme registered for Class or its nearest registered ancestor under
// Name (case ignored), else one registered for a descendant; nullptr when none.
TKeyboardInitProc FindKeyMappingProc(TClass Class, const String& Name);
// The modifier keys of a shift state as a key binding holds them.
TDCShiftState DCShiftStateOf(TShiftState Shift);

// ---------------------------------------------------------------------------
// Window placement, kept in the subkey "Forms\" + Key of the toolkit's base key.

// The 44-byte placement record as "WinPos" and, for a form, "WindowState";
// nothing when the control has no window.
void SaveFormPlacement(TWinControl* Control, const String& Key);
void LoadFormPlacement(TWinControl* Control, const String& Key);

// ---------------------------------------------------------------------------
// Addresses

bool IsWebAddress(const String& S);
bool IsMailAddress(const String& S);
bool IsURL(const String& S);
// Opens a document, address or program through the shell.
void ShellOpen(const String& S);

// ---------------------------------------------------------------------------
// Helpers

// Message 2035 to every child control: the toolkit's edits run their on-exit work.
constexpr UINT DCM_COMMITEDIT = 2035;
void CommitChildEdits(TWinControl* Parent);
// Whether dialogs take the main form's font (ApplyMainFormFont).
extern bool DCUseMainFormFont;
void ApplyMainFormFont(TCustomForm* Form);
TCustomForm* FindOwnerForm(TComponent* Component);
// The nearest data module up the owner chain, else FindOwnerForm.
TComponent* FindOwnerModule(TComponent* Component);
// A form or data module by name (case ignored); "Module.Component" names a
// component of that module.
TComponent* FindDCGlobalComponent(const String& Name);
// No leading or trailing "-" items and no "-" right after another.
void RemoveMenuSeparators(TMenuItem* Item);
void ClearMenu(TMenuItem* Item, bool Disable);
void AdjustBorderParams(TCreateParams& Params, TBorderStyle BorderStyle, bool Ctl3D);
// Tells the designer of the form holding Component (design time only) that it changed.
void NotifyDesignerModified(TComponent* Component);
void SetSpeedButtonsFlat(TComponent* Owner, bool Flat);
Integer GetScrollTrackPos(HWND Wnd, int Bar);
void SetScrollPosition(HWND Wnd, int Bar, Integer Pos);
void SetScrollRangeAndPage(HWND Wnd, int Bar, Integer Max, Integer Page);
Integer GetFontAveCharWidth(TFont* Font);
bool IsFixedPitchFont(TFont* Font);
// Height of "Wg".
Integer GetFontHeight(TFont* Font);
// Height of the sample string (DCSampleText, "x" at first).
extern String DCSampleText;
Integer GetSampleTextHeight(TFont* Font);

// ---------------------------------------------------------------------------
// Property store: chosen properties of the owner form's components kept in
// one registry value and brought back when the form is made again.

using TProcessChangesProc = TMethodEvent<void(TObject* Sender, bool& Handled)>;

// The class library's writer storing chosen published properties of a
// component as "Name = value" lines; the component's own defined properties
// and children are never written.
class TMWriter : public TWriter {
  DECLARE_CLASS(TMWriter, TWriter)
  explicit TMWriter(TStream* Stream) : TWriter(Stream), FOut(Stream) {}
  // Every named property is written, also at its default, so that a value put
  // back to its default is restored as such.
  void WriteChosenProperties(TComponent* Component, const std::vector<String>& Names);

private:
  TStream* FOut;
};

class TDCPropStore : public TComponent {
  DECLARE_CLASS(TDCPropStore, TComponent)
  explicit TDCPropStore(TComponent* AOwner);
  ~TDCPropStore() override;

  // Empty: the owner's name followed by the store's own.
  const String& Key() const { return FKey; }
  void SetKey(const String& Value) { FKey = Value; }
  String EffectiveKey() const;
  // "Component.Property", or "Property" of the owner itself.
  TStrings* PropList() const { return FPropList; }
  void SetPropList(TStrings* Value) { FPropList->Assign(Value); }
  bool StorePos() const { return FStorePos; }
  void SetStorePos(bool Value) { FStorePos = Value; }
  bool IgnoreErrors() const { return FIgnoreErrors; }
  void SetIgnoreErrors(bool Value) { FIgnoreErrors = Value; }
  TDCVersion Version() const { return DCVersionText; }

  void Load();
  void Save();
  // The listed properties into or out of a stream (the registry value's contents).
  void SaveToStream(TStream* Stream);
  void LoadFromStream(TStream* Stream);

  TProcessChangesProc OnLoadChanges;
  TProcessChangesProc OnSaveChanges;

protected:
  void Loaded() override;

private:
  struct TGroup {
    TComponent* Component = nullptr;
    std::vector<String> Names;
    String Path;
  };
  std::vector<TGroup> ResolveGroups();
  String ComponentPath(TComponent* Component) const;
  void OwnerCloseQuery(TObject* Sender, bool& CanClose);
  void OwnerDestroy(TObject* Sender);
  // Asks (unless IgnoreErrors) whether to go on after a reading error.
  bool ContinueAfterError(const String& Message);

  String FKey;
  TStringList* FPropList;
  bool FStorePos = true;
  bool FIgnoreErrors = true;
  bool FChained = false;
  TCloseQueryEvent FPrevCloseQuery;
  TNotifyEvent FPrevDestroy;
};

// ---------------------------------------------------------------------------
// Property file system: its one "file" is a string or string-list property
// of a component.

class TPropFileSystem : public TFileSystem {
  DECLARE_CLASS(TPropFileSystem, TFileSystem)
  explicit TPropFileSystem(TComponent* AOwner) : TFileSystem(AOwner) {}
  ~TPropFileSystem() override;

  TComponent* Component() const { return FComponent; }
  void SetComponent(TComponent* Value);
  // "$" and the bound component's address in upper-case hexadecimal at its
  // full width; writing it binds the component at that address only when it
  // is a live one (reachable from the application, the screen or this file
  // system's owner), otherwise nothing.
  String ComponentPtr() const;
  void SetComponentPtr(const String& Value);
  const String& PropName() const { return FPropName; }
  void SetPropName(const String& Value) { FPropName = Value; }

  // Raises "Component doesn't exist" when nothing is bound; FileName is ignored.
  TStream* OpenFileStream(const String& FileName, Word Mode) override;
  bool FileExists(const String& FileName) override;
  bool IsVirtual() override { return true; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TComponent* FComponent = nullptr;
  String FPropName;
};

// The property's text as a memory stream; written back when freed after being
// opened for writing (1), read/write (2) or created (fmCreate).
class TPropStream : public TMemoryStream {
  DECLARE_CLASS(TPropStream, TMemoryStream)
  TPropStream(TComponent* AComponent, const String& APropName, Word Mode);
  ~TPropStream() override;
  // Writes the text back (errors reach Free's caller; delete drops them).
  void BeforeDestruction() override;

  TComponent* Component() const { return FComponent; }
  const String& PropName() const { return FPropName; }
  Integer AccessMode() const { return FAccess; }

private:
  void ComponentFreed(Pointer P);
  TComponent* FComponent;
  String FPropName;
  Integer FAccess;
  bool FWritten = false;
};

// The text of a string property, or of a TStrings property.
String GetPropText(TComponent* Component, const String& PropName);
void SetPropText(TComponent* Component, const String& PropName, const String& Text);
