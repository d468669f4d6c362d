// The grid's text and mask editors, and the edit-mask engine they stand on.
#pragma once

#include "platform/Mask.h"
#include "treelist/dxCntner.h"

// ---- Edit-mask engine -------------------------------------------------------
// Offsets are 0-based character offsets into the edit text; mask positions are
// 1-based positions in the mask string.

enum TdxMaskCharType {
  mcNone,
  mcLiteral,
  mcIntlLiteral,
  mcDirective,
  mcMask,
  mcMaskOpt,
  mcFieldSeparator,
  mcField,
};

enum : unsigned {
  mdReverseDir = 1,
  mdUpperCase = 2,
  mdLowerCase = 4,
  mdLiteralChar = 8,
};
using TdxMaskDirectives = unsigned;

TdxMaskCharType MaskPositionType(const String& mask, Integer pos);
TdxMaskDirectives MaskDirectivesAt(const String& mask, Integer pos);
char LocaleLiteralChar(char ch);
Integer TextOffsetOfMaskPos(const String& mask, Integer pos);
Integer MaskPosOfTextOffset(const String& mask, Integer offset);
bool IsLiteralOffset(const String& mask, Integer offset);
bool MaskSavesLiterals(const String& mask);
char MaskBlankChar(const String& mask);
String FormatWithMask(const String& mask, const String& value, char blank);
String PadMaskField(const String& mask, const String& value, Integer start, Integer stop, Integer len, char blank);
String AlignToMaskLiterals(const String& mask, const String& value, char blank);

// The editing operations over one mask, with the blank and the character
// count taken from it. The mask editor keeps one of these.
struct TdxMaskEngine {
  String EditMask;
  char BlankChar = DefaultBlank;
  Integer CharCount = 0;
  bool SaveLiterals = true;
  bool BlankIsValue = false;

  void SetMask(const String& mask);
  bool HasMask() const { return !EditMask.empty(); }
  String StripMaskFormat(const String& text) const;
  String ApplyMaskFormat(const String& value, bool active) const;
  // False with pos at the first required offset left blank.
  bool CheckMaskComplete(const String& value, Integer& pos) const;
  // pos is a mask position; ch is converted by the case directives.
  bool AcceptCharAt(char& ch, Integer pos) const;
  Integer FindNextLiteral(Integer pos, char ch) const;
  // A refused separator that matches the next literal moves offset behind it
  // and is not a fault; any other refusal beeps.
  bool TypeCharAt(char& ch, Integer& offset) const;
  void BlankRange(String& value, Integer offset, Integer len) const;
  Integer InsertTextAt(String& value, const String& newValue, Integer offset) const;
  Integer NextEditableOffset(Integer offset) const;
  Integer PriorEditableOffset(Integer offset) const;
};


// ---- Editors ----------------------------------------------------------------

// The single-line text editor: an in-place editor over the EDIT control.
class TdxInplaceTextEdit : public TdxInplaceEdit {
  DECLARE_CLASS(TdxInplaceTextEdit, TdxInplaceEdit)
  explicit TdxInplaceTextEdit(TComponent* owner);

  String LoadedText() const { return FLoadedText; }
  Integer MaxLength() const { return FMaxLength; }
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char value);
  bool ReadOnly() const { return FReadOnly; }
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool value) { FAutoSelect = value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool value);
  Integer CharCase() const { return FCharCase; }
  void SetCharCase(Integer value);
  bool Modified();
  void SetModified(bool value);

  Integer GetEditStyle() override { return FBorderStyle; }
  void SetEditStyle(Integer style) override;
  bool GetReadOnly() override { return FReadOnly; }
  void SetReadOnly(bool value) override;
  void SelectEnd() override;
  void SelectAll() override;
  void SetEditRect() override;
  void LoadFromContainer() override;
  bool WantsTextInput() override { return true; }

  virtual void SetMaxLength(Integer value);
  virtual Integer GetSelStart();
  virtual void SetSelStart(Integer value);
  virtual Integer GetSelLength();
  virtual void SetSelLength(Integer value);
  virtual String GetSelText();
  virtual void Reset();
  virtual Integer GetSelTextBuf(char* buffer, Integer size);
  virtual bool IsEditClass() { return true; }

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyDown(Word& key, TShiftState shift) override;
  // Style changes need a new window.
  void RecreateForStyle();

  String FLoadedText;
  Integer FMaxLength = 0;
  Integer FBorderStyle = dxebsNone;
  char FPasswordChar = 0;
  bool FReadOnly = false;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  bool FOEMConvert = false;
  Integer FCharCase = dxecNormal;
  bool FModified = false;
};
