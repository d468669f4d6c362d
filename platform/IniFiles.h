// INI files: sections of "name=value" lines.
//
// TIniFile works on the file itself: every read sees the file as it is on
// disk and every write goes to disk at once (temporary file + rename), as the
// system's profile functions do. TMemIniFile reads the file once and writes
// it on UpdateFile. Both keep comments, blank lines and the order of the
// lines they do not change. Section and value names are compared ignoring
// case. Values are trimmed when read and one pair of enclosing quotes is
// removed; a value that would not survive that is written inside quotes.
#pragma once

#include "platform/Classes.h"

#include <memory>
#include <vector>

VELTRANE_EXCEPTION(EIniFileException, Exception);

class TIniDocument;

// Clears Strings and adds Items.
void FillStrings(TStrings* Strings, const std::vector<String>& Items);

// Floats and dates as INI values hold them (the class library's text forms);
// Default when Text is empty or does not convert.
enum TIniDateKind { idkDate, idkTime, idkDateTime };
double IniTextToFloat(const String& Text, double Default);
TDateTime IniTextToDate(const String& Text, TIniDateKind Kind, TDateTime Default);
String IniDateToText(TDateTime Value, TIniDateKind Kind);

class TCustomIniFile : public TObject {
  DECLARE_CLASS(TCustomIniFile, TObject)
  explicit TCustomIniFile(const String& FileName) : FFileName(FileName) {}

  const String& FileName() const { return FFileName; }

  virtual String ReadString(const String& Section, const String& Ident, const String& Default) = 0;
  virtual void WriteString(const String& Section, const String& Ident, const String& Value) = 0;
  // Decimal, or hexadecimal after "0x" or "$"; Default when it does not convert.
  virtual Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
  virtual void WriteInteger(const String& Section, const String& Ident, Integer Value);
  // Stored as "1" or "0"; any non-zero integer reads as true.
  virtual bool ReadBool(const String& Section, const String& Ident, bool Default);
  virtual void WriteBool(const String& Section, const String& Ident, bool Value);
  // Floats and dates are kept as text (see IniTextToFloat, IniTextToDate).
  virtual double ReadFloat(const String& Section, const String& Ident, double Default);
  virtual void WriteFloat(const String& Section, const String& Ident, double Value);
  virtual TDateTime ReadDateTime(const String& Section, const String& Ident, TDateTime Default);
  virtual void WriteDateTime(const String& Section, const String& Ident, TDateTime Value);
  virtual TDateTime ReadDate(const String& Section, const String& Ident, TDateTime Default);
  virtual void WriteDate(const String& Section, const String& Ident, TDateTime Value);
  virtual TDateTime ReadTime(const String& Section, const String& Ident, TDateTime Default);
  virtual void WriteTime(const String& Section, const String& Ident, TDateTime Value);

  virtual std::vector<String> SectionNames() = 0;
  virtual std::vector<String> SectionIdents(const String& Section) = 0;
  // "name=value" for every value of the section.
  virtual std::vector<String> SectionValueLines(const String& Section);
  virtual void EraseSection(const String& Section) = 0;
  virtual void DeleteKey(const String& Section, const String& Ident) = 0;
  virtual bool SectionExists(const String& Section);
  virtual bool ValueExists(const String& Section, const String& Ident);
  virtual void UpdateFile() = 0;

  // The class library's list-filling forms.
  void ReadSections(TStrings* Strings);
  void ReadSection(const String& Section, TStrings* Strings);
  void ReadSectionValues(const String& Section, TStrings* Strings);

private:
  String FFileName;
};

// The lines of an INI file and the operations on them; the two classes
// below differ in when they read and write the file.
class TLinesIniFile : public TCustomIniFile {
  DECLARE_CLASS(TLinesIniFile, TCustomIniFile)
  ~TLinesIniFile() override;

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  std::vector<String> SectionNames() override;
  std::vector<String> SectionIdents(const String& Section) override;
  std::vector<String> SectionValueLines(const String& Section) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  bool SectionExists(const String& Section) override;
  bool ValueExists(const String& Section, const String& Ident) override;

protected:
  explicit TLinesIniFile(const String& FileName);
  // The lines to work on; Changed follows every change.
  virtual TIniDocument& Lines() = 0;
  virtual void Changed() {}

  std::unique_ptr<TIniDocument> FDoc;
};

// An INI file held in memory; UpdateFile writes it back.
class TMemIniFile : public TLinesIniFile {
  DECLARE_CLASS(TMemIniFile, TLinesIniFile)
  explicit TMemIniFile(const String& FileName);

  void UpdateFile() override;
  void Clear();
  // The whole text, one line per item.
  std::vector<String> GetLines() const;
  void SetLines(const std::vector<String>& Lines);

protected:
  TIniDocument& Lines() override { return *FDoc; }
};

// An INI file read and written on disk at every call.
class TIniFile : public TLinesIniFile {
  DECLARE_CLASS(TIniFile, TLinesIniFile)
  explicit TIniFile(const String& FileName);

  void UpdateFile() override {}

protected:
  TIniDocument& Lines() override;  // the file as it is now on disk
  void Changed() override;         // writes it
};
