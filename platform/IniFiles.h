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

#include "platform/System.h"

#include <memory>
#include <vector>

VELTRANE_EXCEPTION(EIniFileException, Exception);

class TIniDocument;

class TCustomIniFile {
public:
  explicit TCustomIniFile(const String& FileName) : FFileName(FileName) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const String& FileName() const { return FFileName; }

  virtual String ReadString(const String& Section, const String& Ident, const String& Default) = 0;
  virtual void WriteString(const String& Section, const String& Ident, const String& Value) = 0;
  // Decimal, or hexadecimal after "0x" or "$"; Default when it does not convert.
  virtual Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
  virtual void WriteInteger(const String& Section, const String& Ident, Integer Value);
  // Stored as "1" or "0"; any non-zero integer reads as true.
  virtual bool ReadBool(const String& Section, const String& Ident, bool Default);
  virtual void WriteBool(const String& Section, const String& Ident, bool Value);
  // Floats and dates are kept as text that reads back to the same value.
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

  // The class library's list-filling forms; any class with Clear and Add
  // (TStrings) will do.
  template <class TStringsLike>
  void ReadSections(TStringsLike* Strings) {
    Fill(Strings, SectionNames());
  }
  template <class TStringsLike>
  void ReadSection(const String& Section, TStringsLike* Strings) {
    Fill(Strings, SectionIdents(Section));
  }
  template <class TStringsLike>
  void ReadSectionValues(const String& Section, TStringsLike* Strings) {
    Fill(Strings, SectionValueLines(Section));
  }

private:
  template <class TStringsLike>
  static void Fill(TStringsLike* Strings, const std::vector<String>& Items) {
    Strings->Clear();
    for (const String& s : Items) Strings->Add(s);
  }

  String FFileName;
};

// An INI file held in memory; UpdateFile writes it back.
class TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(const String& FileName);
  ~TMemIniFile() override;

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  std::vector<String> SectionNames() override;
  std::vector<String> SectionIdents(const String& Section) override;
  std::vector<String> SectionValueLines(const String& Section) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  void UpdateFile() override;

  void Clear();
  // The whole text, one line per item.
  std::vector<String> GetLines() const;
  void SetLines(const std::vector<String>& Lines);

private:
  std::unique_ptr<TIniDocument> FDoc;
};

// An INI file read and written on disk at every call.
class TIniFile : public TCustomIniFile {
public:
  explicit TIniFile(const String& FileName);
  ~TIniFile() override;

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  std::vector<String> SectionNames() override;
  std::vector<String> SectionIdents(const String& Section) override;
  std::vector<String> SectionValueLines(const String& Section) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  void UpdateFile() override {}

private:
  TIniDocument& Current();  // the file as it is now on disk
  void Save();

  std::unique_ptr<TIniDocument> FDoc;
};
