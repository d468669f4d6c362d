// Form descriptions: the text form of component streams, its tokenizer, the
// reader that builds live components from it and the writer that stores them.
#pragma once

#include "platform/Classes.h"

#include <memory>
#include <vector>

// Tokenizer of the text form.
constexpr char toEOF = 0;
constexpr char toSymbol = 1;
constexpr char toString = 2;
constexpr char toInteger = 3;
constexpr char toFloat = 4;

class TParser : public TObject {
  DECLARE_CLASS(TParser, TObject)
  // Reads the whole stream from its position; SyncStream puts the stream
  // back right after what was consumed.
  explicit TParser(TStream* stream);
  explicit TParser(const String& text);

  char Token() const { return FToken; }
  // Symbols (dotted: "Font.Height"), the text of strings with quotes and
  // #nn codes resolved, numbers and single characters as they stand.
  const String& TokenString() const { return FTokenString; }
  Int64 TokenInt() const;
  double TokenFloat() const;
  // The suffix of a float token: 's' (single), 'c' (currency), 'd' (date) or 0.
  char FloatType() const { return FFloatType; }
  bool TokenSymbolIs(const String& s) const;
  char NextToken();
  // Positions the stream after the last token taken (the current one is only looked at).
  void SyncStream();
  // The characters up to the closing "}" as bytes (the parser stands on "{").
  void HexToBinary(TStream* stream);
  void CheckToken(char t);
  void CheckTokenSymbol(const String& s);
  [[noreturn]] void Error(const String& msg) const;
  Integer SourceLine() const { return FTokenLine; }
  // Where the parser stands, to come back to it.
  struct TState {
    size_t Pos;
    size_t ConsumedEnd;
    char Token;
    String TokenString;
    Integer Line, TokenLine;
  };
  TState SaveState() const { return {FPos, FConsumedEnd, FToken, FTokenString, FLine, FTokenLine}; }
  void RestoreState(const TState& s) {
    FPos = s.Pos;
    FConsumedEnd = s.ConsumedEnd;
    FToken = s.Token;
    FTokenString = s.TokenString;
    FLine = s.Line;
    FTokenLine = s.TokenLine;
  }

private:
  void SkipBlanks();
  TStream* FStream = nullptr;
  Int64 FOrigin = 0;
  String FText;
  size_t FPos = 0;
  size_t FConsumedEnd = 0;
  char FToken = toEOF;
  char FFloatType = 0;
  String FTokenString;
  Integer FLine = 1;
  Integer FTokenLine = 1;
};

// Kinds of the next value in a description (what NextValue answers).
enum TValueType {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary,
  vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64
};

using TReaderError = TMethodEvent<void(TReader* reader, const String& message, bool& handled)>;
using TFindMethodEvent = TMethodEvent<void(TReader* reader, const String& methodName, TMethod& method, bool& error)>;
using TSetNameEvent = TMethodEvent<void(TReader* reader, TComponent* component, String& name)>;

class TReader : public TFiler {
  DECLARE_CLASS(TReader, TFiler)
  explicit TReader(TStream* stream);
  explicit TReader(const String& text);
  // Leaves the stream right after the text that was read.
  ~TReader() override;
  void FlushBuffer();

  // Values, for DefineProperty readers.
  TValueType NextValue();
  bool EndOfList();
  void ReadListBegin();
  void ReadListEnd();
  Integer ReadInteger();
  Int64 ReadInt64();
  String ReadString();
  bool ReadBoolean();
  double ReadFloat();
  Variant ReadVariant();
  String ReadIdent();
  char ReadChar();
  // Set of enumeration names as written: "[a, b]".
  std::vector<String> ReadSetNames();
  void ReadBinary(TStream* stream);
  void ReadCollection(TCollection* collection);
  void SkipValue();

  // Reads the description into Root (created from its class when nullptr),
  // creating children, fixing up references, binding events and calling Loaded.
  TComponent* ReadRootComponent(TComponent* root);
  // One nested "object"/"inherited" block below the current owner and parent.
  TComponent* ReadComponent(TComponent* component);
  void ReadData(TComponent* instance);
  // One "Name = value" line into Instance.
  void ReadProperty(TPersistent* instance);

  void DefineProperty(const String& name, const std::function<void(TReader*)>& readData,
                      const std::function<void(TWriter*)>& writeData, bool hasData) override;
  void DefineBinaryProperty(const String& name, const std::function<void(TStream*)>& readData,
                            const std::function<void(TStream*)>& writeData, bool hasData) override;

  TComponent* Owner() const { return FOwner; }
  void SetOwner(TComponent* o) { FOwner = o; }
  TComponent* Parent() const { return FParent; }
  void SetParent(TComponent* p) { FParent = p; }
  void SetRoot(TComponent* r) {
    FRoot = r;
    FLookupRoot = r;
  }
  TParser& Parser() { return *FParser; }

  TReaderError OnError;
  TFindMethodEvent OnFindMethod;
  TSetNameEvent OnSetName;

private:
  struct Fixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    String Path;
  };
  void ReadPropValue(TPersistent* instance, const TPropInfo* prop);
  void ReadPropertyBody(TPersistent* instance, const String& path);
  bool HandleError(const String& message);
  [[noreturn]] void PropertyError(const String& name);
  [[noreturn]] void PropValueError(const String& detail = String());
  void DoFixupReferences();
  TComponent* ResolvePath(const String& path);
  String FindUniqueName(const String& name);

  std::unique_ptr<TParser> FParser;
  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  std::vector<TComponent*> FLoaded;
  std::vector<Fixup> FFixups;
  String FPropName;       // the property being read (cleared when a defined property took it)
  String FInstanceName;   // for messages
  bool FInDefined = false;
};

class TWriter : public TFiler {
  DECLARE_CLASS(TWriter, TFiler)
  explicit TWriter(TStream* stream);
  ~TWriter() override;

  void WriteInteger(Int64 value);
  void WriteString(const String& value);
  void WriteBoolean(bool value);
  void WriteFloat(double value);
  // Null, Boolean, numbers, dates, currency and strings; nothing for Empty.
  void WriteVariant(const Variant& value);
  void WriteIdent(const String& ident);
  void WriteChar(char c);
  void WriteListBegin();
  void WriteListEnd();
  void WriteSetNames(const std::vector<String>& names);
  void WriteBinary(const void* data, size_t size);
  void WriteCollection(TCollection* collection);

  void WriteRootComponent(TComponent* root);
  void WriteDescendent(TComponent* root, TComponent* ancestor);
  // A nested "object" block (the GetChildren callback).
  void WriteComponent(TComponent* component);
  void WriteData(TComponent* instance);
  void WriteProperties(TPersistent* instance);

  void DefineProperty(const String& name, const std::function<void(TReader*)>& readData,
                      const std::function<void(TWriter*)>& writeData, bool hasData) override;
  void DefineBinaryProperty(const String& name, const std::function<void(TStream*)>& readData,
                            const std::function<void(TStream*)>& writeData, bool hasData) override;
  void SetRoot(TComponent* r) {
    FRoot = r;
    FLookupRoot = r;
  }
  // Writes what is buffered to the stream (done on destruction too).
  void FlushBuffer();
  // One "Name = value" line of a published property, left out at its default
  // (for writers that store chosen properties only).
  void WriteProperty(TPersistent* instance, const TPropInfo* prop);

private:
  void BeginValue();
  void WritePropName(const String& name);
  void NewLine();
  void WriteIndent();
  String ComponentValue(TComponent* c);

  TStream* FStream;
  String FBuffer;
  Integer FNesting = 0;
  std::vector<bool> FInList;
  String FPropPath;
};

// The process-wide handler of errors met while a form description is read by
// InitInheritedComponent, InitComponentRes or ReadComponentRes (a reader with
// its own OnError keeps it): it answers whether to skip the property and go
// on; setting IgnoreAll skips every later error of the same reading unasked.
using TFormReadErrorHandler = std::function<bool(const String& message, bool& ignoreAll)>;
// Installs Handler (nullptr: none, errors are raised) and returns the previous one.
TFormReadErrorHandler SetFormReadErrorHandler(TFormReadErrorHandler handler);

// Reads the form description of each class from RootAncestor (exclusive)
// down to the instance's class into Instance; answers whether any was found.
// A form class calls it from its constructor:
//   TfrmX::TfrmX(TComponent* owner) : TForm(owner) { InitInheritedComponent(this, inherited::StaticClass()); }
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor);
// Reads the description of Instance's own class only; answers whether one was found.
bool InitComponentRes(const String& resName, TComponent* instance);
TComponent* ReadComponentRes(const String& resName, TComponent* instance);
TComponent* ReadComponentResFile(const String& fileName, TComponent* instance);
void WriteComponentResFile(const String& fileName, TComponent* instance);

// Drops pending references held by Instance, or by or within a component (on its destruction).
void RemoveGlobalFixups(TPersistent* instance);

// The text form of a component and back (Instance nullptr: created from its class).
String ComponentToString(TComponent* component);
TComponent* StringToComponent(const String& text, TComponent* instance = nullptr);
// Component streams are kept in the text form; these copy from position to end.
void ObjectTextToBinary(TStream* input, TStream* output);
void ObjectBinaryToText(TStream* input, TStream* output);
void ObjectResourceToText(TStream* input, TStream* output);
void ObjectTextToResource(TStream* input, TStream* output);
