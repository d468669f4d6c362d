// Resources built into the program: every file under resources/ (form
// descriptions, bitmaps, cursors, the string table), looked up by name.
#pragma once

#include "platform/Classes.h"

#include <vector>

// Resource types; a file's type follows from its extension (.dfm, .txt and
// others: RCDATA; .bmp: BITMAP; .cur: CURSOR; .ico: ICON).
extern const char* const RT_RCDATA;
extern const char* const RT_BITMAP;
extern const char* const RT_CURSOR;
extern const char* const RT_ICON;
// The module handle of the program (resources are not per module here).
constexpr NativeUInt HInstance = 0;

struct TResourceEntry {
  String Name;        // file name without folder and extension
  String Type;
  String Path;        // relative to resources/
  String ClassName;   // form descriptions: the class of their root object
  const Byte* Data = nullptr;
  size_t Size = 0;
};

// By name without regard to case; an empty type matches any. Form descriptions
// are also found by the class name of their root object. nullptr when absent.
const TResourceEntry* FindResourceEntry(const String& name, const String& type = String());
// Every resource, the built-in ones first.
std::vector<const TResourceEntry*> ResourceEntries();
// Adds a resource at run time (the bytes are copied); a later one of the same
// name and type hides an earlier one.
void RegisterResource(const String& name, const String& type, const void* data, size_t size);

class TResourceStream : public TCustomMemoryStream {
  DECLARE_CLASS(TResourceStream, TCustomMemoryStream)
  // Raises EResNotFound "Resource %s not found".
  TResourceStream(NativeUInt instance, const String& resName, const String& resType);
  explicit TResourceStream(const String& resName, const String& resType = String());
  // Raises EStreamError: resources are read-only.
  Integer Write(const void* buffer, Integer count) override;

private:
  void Initialize(const String& resName, const String& resType);
};

// Text of the string table entry Ident (resources/strings.txt, lines
// "number=text"); empty when there is none.
String LoadStr(Integer ident);
// Adds or replaces string table entries at run time.
void RegisterResourceString(Integer ident, const String& text);
