// Small helpers shared by the report engine, its file formats and the
// designer: stream encodings of report files, list and number helpers, and
// the display formats of memo values.
#pragma once

#include "platform/Classes.h"
#include "platform/DB.h"
#include "platform/Graphics.h"
#include "platform/WinTypes.h"

#include <initializer_list>
#include "platform/System.h"
#include "platform/Variants.h"

// Format version of the report stream being read; every version-dependent
// reader consults it. Writers always produce version 24.
extern Integer frVersion;
constexpr Integer frCurrentVersion = 24;

// ------------------------------------------------------- stream encodings
// Integers are little-endian. A truncated stream raises EReadError.

Byte frReadByte(TStream* Stream);
void frWriteByte(TStream* Stream, Byte Value);
Word frReadWord(TStream* Stream);
void frWriteWord(TStream* Stream, Word Value);
Integer frReadInteger(TStream* Stream);
void frWriteInteger(TStream* Stream, Integer Value);

// A position or size in pixels: beyond frMaxCoordinate either way the
// stream is damaged (EReadError), so sums of them cannot overflow.
constexpr Integer frMaxCoordinate = 1000000;
Integer frReadCoordinate(TStream* Stream);
// An integer that must lie in Lo .. Hi, else EReadError.
Integer frReadIntegerIn(TStream* Stream, Integer Lo, Integer Hi);

// Word length, the bytes, one 0x00 byte. A text longer than 65535
// characters cannot be stored: EWriteError, nothing written.
void frWriteString(TStream* Stream, const String& S);
String frReadString(TStream* Stream);
// Before format 23: bytes up to a 0x00 byte.
String frReadString22(TStream* Stream);

// Word line count; per line word length and bytes, 0x0D after every line
// but the last; finally one 0x00 byte. A line longer than 65535 characters
// cannot be stored in a file (EWriteError, nothing written); prepared pages,
// which are held in memory, take it (LongLines) as pieces of at most 65535
// joined by 0x0C, which the reader joins again.
void frWriteMemo(TStream* Stream, TStrings* Memo, bool LongLines = false);
void frReadMemo(TStream* Stream, TStrings* Memo);
// EWriteError unless a report file can hold the text: 65535 characters at most.
void frCheckFileText(const String& S);
// Before format 23: 0x0D ends a line, 0x00 the memo.
void frReadMemo22(TStream* Stream, TStrings* Memo);

// The encoding chosen by frVersion.
String frReadStringByVersion(TStream* Stream);
void frReadMemoByVersion(TStream* Stream, TStrings* Memo);

// Font style as stored in report files: 1 italic, 2 bold, 4 underline.
TFontStyles frGetFontStyle(Integer Style);
Integer frSetFontStyle(TFontStyles Style);

// ------------------------------------------------------------- text helpers

// "32s", "95", "98" or "NT".
String frGetWindowsVersion();
// Accepts "," and "." as decimal point whatever the locale; EConvertError.
Extended frStrToFloat(const String& S);
// "\"text\"" gives "text" (only with at least three characters).
String frRemoveQuotes(const String& S);
// The text from Pos (counting from 1) up to the next ";" or the end; Pos
// moves past the ";".
String frGetNextItem(const String& S, Integer& Pos);
// Clears List and adds every ";"-separated item of S.
void frSetListItems(const String& S, TStrings* List);

// ------------------------------------------------------ components and fields

// "Name" below Owner, or "Form.Name" / "Form.Name.Sub" starting at a form
// found by name (Owner itself when it is that form); nullptr when any part
// is missing.
TComponent* frFindComponent(TComponent* Owner, const String& Path);
// A dataset named like frFindComponent's paths, or the one a report dataset
// of that name walks; nullptr when there is none.
TDataSet* frFindDataSet(TComponent* Owner, const String& Name);
// Splits "DataSet.Field", "Form.DataSet.Field" or 'DataSet."Field name"'.
// True when the dataset exists and has the field; FieldName is then the
// dataset's own spelling of it.
bool frGetDataSetAndField(TComponent* Owner, const String& ComplexName, TDataSet*& DataSet,
                          String& FieldName);
// The name when the dataset has a field of that name (its fields, or its
// field definitions when it has no fields), else empty.
String frGetFieldName(TDataSet* DataSet, const String& Name);
// The field's value, opening its dataset when closed. Null becomes 0 for
// integer, float and currency fields and an empty text for string fields.
Variant frGetFieldValue(TField* Field);

// ----------------------------------------------------------------- controls

class TControl;
class TWinControl;

// Enables or disables each control (nullptr entries are skipped); an edit
// (a TCustomEdit descendant) shows the window colour when enabled and the
// button face when not.
void frEnableControls(std::initializer_list<TControl*> Controls, bool Enabled);
// The deepest visible control under P (in Parent's client coordinates):
// containers that accept controls are searched further; nullptr when no
// child of Parent is there.
TControl* frControlAtPos(TWinControl* Parent, TPoint P);
// Every component of ClassRef on the forms and data modules (and on the
// components they own, such as frames), named as frFindComponent finds it
// again: "Form.Name" ("Form.Frame.Name"), without the form's name for those
// of Owner. Owner is searched even when it is no form.
void frGetComponents(TComponent* Owner, TClass ClassRef, TStrings* List);

// ---------------------------------------------------------- display formats
// A memo's display format: bits 24-27 category, 16-23 type within the
// category, 8-15 decimal digits and 0-7 the decimal separator (numbers).
// Custom types carry a format text beside the code.

enum : Integer { frFmtText = 0, frFmtNumber = 1, frFmtDate = 2, frFmtTime = 3, frFmtBoolean = 4 };
constexpr Integer frFmtCustom = 4;  // the fifth type of every category
constexpr Integer frFmtCategoryCount = 5;

constexpr Integer frFmtCategory(Integer Code) { return (Code >> 24) & 0x0F; }
constexpr Integer frFmtType(Integer Code) { return (Code >> 16) & 0xFF; }
constexpr Integer frFmtDigits(Integer Code) { return (Code >> 8) & 0xFF; }
constexpr Char frFmtSeparator(Integer Code) { return static_cast<Char>(Code & 0xFF); }
Integer frMakeFormat(Integer Category, Integer Type, Integer Digits, Char Separator);

// The code the display-format dialog builds from its controls: digits read
// as an integer (0 when not a number), the separator's first character ("," when empty).
Integer frFormatFromControls(Integer Category, Integer Type, const String& Digits, const String& Separator);

// The names of the categories and of the types of one category, as the
// display-format dialog lists them (empty names are left out).
void frGetFormatCategories(TStrings* List);
void frGetFormatTypes(Integer Category, TStrings* List);

// The format text written after " #" in a memo expression, as a code and
// (for custom types) a format text.
void frParseFormatText(const String& Text, Integer& Code, String& FormatStr);

// A value shown in a display format. Values that do not fit the format
// (a text under a number format) are shown as text.
String frFormatValue(const Variant& Value, Integer Code, const String& FormatStr);

// What the display-format dialog shows and gives back, apart from its
// controls: the chosen category and type, the texts of the digits,
// separator and custom-format edits and which of them are enabled.
struct TfrFormatChoice {
  Integer Category = frFmtText;
  Integer Type = 0;
  String Digits, Separator, Custom;
  bool NumberEnabled = false;  // digits and separator (Number only)
  bool CustomEnabled = false;  // custom format (the "Custom" type only)

  TfrFormatChoice(Integer Code, const String& FormatStr);
  // A new category starts at its first type.
  void SetCategory(Integer Value);
  void SetType(Integer Value);
  // The code built on OK; the custom text is the edit's when enabled.
  Integer Code() const;
  String FormatStr() const { return CustomEnabled ? Custom : FFormatStr; }

private:
  void Update();
  Integer FCode;
  String FFormatStr;
};

// Report texts by string-table number.
String frLoadStr(Integer Id);
