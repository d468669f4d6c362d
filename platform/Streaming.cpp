/*
 * Reads and writes component trees as form description text. TParser cuts the text into tokens and
 * holds one token of look-ahead, on which TReader decides what comes next. A load starts in
 * ReadRootComponent; nested objects go through ReadComponent, ReadData and ReadProperty, while
 * references to other components are noted and resolved once the whole tree is read. References
 * that still find no target wait in a process-wide list for a later root. TWriter produces the
 * same grammar into a buffer that FlushBuffer hands to the stream. The functions at the end
 * connect both to resources, files and strings.
 */
#include "platform/Streaming.h"

#include "platform/Resources.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Shortest text that reads back as the same double, always with '.'.
String FloatText(double v) {
  // Fifteen digits are tried first, since 17 always reproduce a double but often look ugly. 0.1
  // passes at once as "0.1"; the sum 0.1 + 0.2 fails at 15 and 16 digits and comes out as
  // "0.30000000000000004".
  char buf[64];
  for (int prec = 15; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*G", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  String s = buf;
  // "1E+20" -> "1E20", as the class library spells exponents.
  size_t e = s.find('E');
  if (e != String::npos && e + 1 < s.size() && s[e + 1] == '+') s.erase(e + 1, 1);
  return s;
}

// Pending references to components not yet loaded (another form's).
struct GlobalFixup {
  // Start of the search for Path; FindNestedComponent is called with it again each time another
  // root has been read.
  TComponent* Root;
  TComponent* Component;  // the component whose description held the reference
  TPersistent* Instance;
  const TPropInfo* Prop;
  String Path;
};
// This list and the ones below are function-local statics, built on first call, so code that runs
// during static initialization already finds them constructed.
std::vector<GlobalFixup>& GlobalFixups() {
  static std::vector<GlobalFixup> list;
  return list;
}
std::vector<TComponent*>& GlobalRoots() {
  static std::vector<TComponent*> list;
  return list;
}
// One list per open BeginGlobalLoading, innermost at the back. ReadRootComponent appends what it
// loaded to the back list instead of calling Loaded itself, which puts Loaded off until
// NotifyGlobalLoading.
std::vector<std::vector<TComponent*>>& GlobalLoadedStack() {
  static std::vector<std::vector<TComponent*>> stack;
  return stack;
}
TFindGlobalComponent& FindGlobalProc() {
  static TFindGlobalComponent proc;
  return proc;
}

}  // namespace

// ---------------------------------------------------------------------------
// Global loading, global lookup

void BeginGlobalLoading() { GlobalLoadedStack().emplace_back(); }

// Needs to run between BeginGlobalLoading and EndGlobalLoading, as it reads the list that
// EndGlobalLoading drops. Without an open list it does nothing.
void NotifyGlobalLoading() {
  if (GlobalLoadedStack().empty()) return;
  // Iterates over a copy: Loaded is free to start another load or to reach RemoveGlobalFixups, and
  // either one changes the stack or its lists under the loop.
  std::vector<TComponent*> list = GlobalLoadedStack().back();
  for (TComponent* c : list) c->Loaded();
}

void EndGlobalLoading() {
  if (!GlobalLoadedStack().empty()) GlobalLoadedStack().pop_back();
}

void RegisterFindGlobalComponentProc(const TFindGlobalComponent& proc) { FindGlobalProc() = proc; }

std::function<void(TObject* Sender)> ApplicationHandleException;

// The registered procedure goes first and the roots built from resources second, so the procedure
// can override a root of the same name. Null means that neither knows the name.
TComponent* FindGlobalComponent(const String& name) {
  if (FindGlobalProc()) {
    if (TComponent* c = FindGlobalProc()(name)) return c;
  }
  for (TComponent* c : GlobalRoots())
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

// Drops the raw pointers to instance that the global lists hold, so it has to be called before the
// memory goes. The call must also come while a component is still a TComponent: once its
// destructor has gone down to the base class, the cast gives null and the root and loaded lists
// keep their entries.
void RemoveGlobalFixups(TPersistent* instance) {
  auto* component = dynamic_cast<TComponent*>(instance);
  std::erase_if(GlobalFixups(), [instance, component](const GlobalFixup& f) {
    return f.Instance == instance || (component && (f.Root == component || f.Component == component));
  });
  if (!component) return;
  std::erase(GlobalRoots(), component);
  for (auto& list : GlobalLoadedStack()) std::erase(list, component);
}

// Resolves a dotted path one segment at a time. The first segment is tried as "Owner", then as a
// component of root, then as root's own name, and last as a global root. Thus "Form2.Table1" read
// in Form1 finds Form2 globally and then Table1 inside it. Null as soon as one segment fails.
TComponent* FindNestedComponent(TComponent* root, const String& namePath) {
  TComponent* cur = nullptr;
  size_t start = 0;
  bool first = true;
  while (start <= namePath.size()) {
    size_t dot = namePath.find('.', start);
    String seg = namePath.substr(start, dot == String::npos ? String::npos : dot - start);
    if (first) {
      if (SameIdent(seg, "Owner")) cur = root;
      else if (root && (cur = root->FindComponent(seg)) != nullptr) {
      } else if (root && SameText(root->Name(), seg)) cur = root;
      else cur = FindGlobalComponent(seg);
      first = false;
    } else if (!SameIdent(seg, "Owner")) {
      cur = cur->FindComponent(seg);
    }
    if (!cur) return nullptr;
    if (dot == String::npos) break;
    start = dot + 1;
  }
  return cur;
}

// ---------------------------------------------------------------------------
// TParser

IMPLEMENT_CLASS(TParser, p) {}

// Takes everything from the stream's current position to its end into memory. FOrigin remembers
// where that was, so that SyncStream can translate text offsets back into stream positions.
TParser::TParser(TStream* stream) : FStream(stream), FOrigin(stream->Position()) {
  FText = stream->ReadString(static_cast<Integer>(stream->Size() - FOrigin));
  // Steps over a UTF-8 byte order mark. FPos moves instead of the text being cut, which keeps
  // offsets in FText equal to offsets in the stream.
  if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
  NextToken();
}

// Puts the stream just behind the last token that was used up. The parser has read the whole
// stream and is one token ahead, so without this a caller could not go on reading after the
// object.
void TParser::SyncStream() {
  if (FStream) FStream->SetPosition(FOrigin + static_cast<Int64>(FConsumedEnd));
}

TParser::TParser(const String& text) : FText(text) {
  if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
  NextToken();
}

// Throws in every case. Callers rely on this: switch cases ending in Error do not fall through,
// and functions with a result have no return after it.
void TParser::Error(const String& msg) const { throw EParserError(Format("%s on line %d", msg, FTokenLine)); }

// Counts any byte up to the space as blank, control characters included. The unsigned cast keeps
// bytes from 0x80 up from turning negative and being skipped as well.
void TParser::SkipBlanks() {
  while (FPos < FText.size()) {
    char c = FText[FPos];
    if (c == '\n') ++FLine;
    else if (static_cast<unsigned char>(c) > ' ') break;
    ++FPos;
  }
}

// Reads the next token into FToken, FTokenString and FFloatType and returns its kind. Punctuation
// is returned as its own character. At the end of the text it keeps returning toEOF, so loops over
// tokens have to test for that.
char TParser::NextToken() {
  // FPos still stands behind the previous token here. Asking for the next one means the previous
  // one is used up, and SyncStream goes back to this point.
  FConsumedEnd = FPos;
  SkipBlanks();
  FTokenLine = FLine;
  FTokenString.clear();
  FFloatType = 0;
  if (FPos >= FText.size()) return FToken = toEOF;
  char c = FText[FPos];
  if (IsIdentStart(c)) {
    size_t start = FPos;
    while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
    // Dotted names make a single symbol, as in "Font.Size". A dot counts only with a letter or
    // underscore behind it, so a trailing dot stays a token of its own.
    while (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(FText[FPos + 1])) {
      ++FPos;
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
    }
    FTokenString = FText.substr(start, FPos - start);
    return FToken = toSymbol;
  }
  if (c == '\'' || c == '#') {
    // Quoted parts and character codes that touch each other form one string: 'a'#13#10'b' is a
    // single token of four characters. Pieces joined by '+' are separate tokens, which
    // TReader::ReadString puts together.
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos] == '\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\r' || FText[FPos] == '\n') Error("Unterminated string");
          if (FText[FPos] == '\'') {
            // A doubled quote stands for one quote inside the string: 'it''s' gives it's.
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              FTokenString += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          FTokenString += FText[FPos++];
        }
      } else {
        ++FPos;
        // The code is held at 256 while digits are read, so a long run of them cannot overflow.
        // #999999 stops at 256 and is refused below, and 255 is the highest code accepted.
        long code = 0;
        size_t start = FPos;
        if (FPos < FText.size() && FText[FPos] == '$') {
          ++FPos;
          start = FPos;
          while (FPos < FText.size() && HexValue(FText[FPos]) >= 0) code = std::min(code * 16 + HexValue(FText[FPos++]), 256L);
        } else {
          while (FPos < FText.size() && IsDigit(FText[FPos])) code = std::min(code * 10 + (FText[FPos++] - '0'), 256L);
        }
        if (FPos == start || code > 255) Error("Invalid character code");
        FTokenString += static_cast<char>(code);
      }
    }
    return FToken = toString;
  }
  if (c == '$') {
    size_t start = FPos++;
    while (FPos < FText.size() && HexValue(FText[FPos]) >= 0) ++FPos;
    if (FPos == start + 1) Error("Invalid hexadecimal number");
    FTokenString = FText.substr(start, FPos - start);
    return FToken = toInteger;
  }
  // A sign belongs to the number only with a digit right behind it; otherwise '-' or '+' is
  // returned as punctuation, which is how the '+' between string pieces arrives.
  if (IsDigit(c) || ((c == '-' || c == '+') && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
    size_t start = FPos++;
    bool isFloat = false;
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      size_t save = FPos++;
      if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
      if (FPos < FText.size() && IsDigit(FText[FPos])) {
        isFloat = true;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      } else {
        // An 'e' without exponent digits is no part of the number. The position goes back so that
        // the letter starts the next token.
        FPos = save;
      }
    }
    FTokenString = FText.substr(start, FPos - start);
    // Single, currency and date suffixes of the class library's floats.
    if (FPos < FText.size() && (FText[FPos] == 's' || FText[FPos] == 'c' || FText[FPos] == 'd' || FText[FPos] == 'S' ||
                                FText[FPos] == 'C' || FText[FPos] == 'D') &&
        (FPos + 1 >= FText.size() || !IsIdentChar(FText[FPos + 1]))) {
      // Setting bit 0x20 turns the letter to lower case. The suffix stays out of FTokenString but
      // makes the token a float even without a dot: "5d" gives the text "5", type 'd' and toFloat.
      FFloatType = static_cast<char>(FText[FPos] | 0x20);
      ++FPos;
      isFloat = true;
    }
    return FToken = isFloat ? toFloat : toInteger;
  }
  FTokenString = String(1, c);
  ++FPos;
  return FToken = c;
}

Int64 TParser::TokenInt() const {
  if (FToken != toInteger) Error("Integer expected");
  // strtoll and strtoull set errno on overflow but do not clear it on success, so an old ERANGE
  // would otherwise be taken for this number's.
  errno = 0;
  char* end = nullptr;
  Int64 v;
  if (!FTokenString.empty() && FTokenString[0] == '$')
    v = static_cast<Int64>(std::strtoull(FTokenString.c_str() + 1, &end, 16));
  else
    v = std::strtoll(FTokenString.c_str(), &end, 10);
  if (errno == ERANGE) Error("Number out of range: " + FTokenString);
  return v;
}

// Whole numbers are accepted too, so a float property may be written as "5" or in hexadecimal.
double TParser::TokenFloat() const {
  if (FToken == toInteger) return static_cast<double>(TokenInt());
  if (FToken != toFloat) Error("Number expected");
  return std::strtod(FTokenString.c_str(), nullptr);
}

bool TParser::TokenSymbolIs(const String& s) const { return FToken == toSymbol && SameIdent(FTokenString, s); }

void TParser::CheckToken(char t) {
  if (FToken == t) return;
  switch (t) {
    case toSymbol: Error("Identifier expected");
    case toString: Error("String expected");
    case toInteger: case toFloat: Error("Number expected");
    default: Error(Format("'%s' expected", String(1, t)));
  }
}

void TParser::CheckTokenSymbol(const String& s) {
  if (!TokenSymbolIs(s)) Error(Format("'%s' expected", s));
}

// Called with '{' as the current token, so FPos stands on the first character behind it. The
// digits are read straight from the text, because NextToken would split "0AFF" into a number and a
// symbol.
void TParser::HexToBinary(TStream* stream) {
  CheckToken('{');
  String bytes;
  int high = -1;
  for (;;) {
    if (FPos >= FText.size()) Error("Unterminated binary value");
    char c = FText[FPos++];
    if (c == '}') break;
    // NextToken is bypassed here, so the line count for messages has to be kept up by hand.
    if (c == '\n') ++FLine;
    if (static_cast<unsigned char>(c) <= ' ') continue;
    int v = HexValue(c);
    if (v < 0) Error("Invalid binary value");
    // The first digit of a pair waits in high, over blanks and line ends as well. "0A F F" gives
    // the bytes 10 and 255; a digit left over at '}' is an error.
    if (high < 0) {
      high = v;
    } else {
      bytes += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  if (high >= 0) Error("Invalid binary value");
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  NextToken();
}

// ---------------------------------------------------------------------------
// TReader

IMPLEMENT_CLASS(TReader, p) {}

TReader::TReader(TStream* stream) : FParser(std::make_unique<TParser>(stream)) {}
TReader::TReader(const String& text) : FParser(std::make_unique<TParser>(text)) {}
// FlushBuffer moves the stream back behind the object that was read. Its errors are swallowed
// because an exception leaving a destructor ends the program.
TReader::~TReader() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

namespace {
// Nesting in a hostile file would otherwise exhaust the stack. Readers nested in one thread share its stack.
constexpr Integer MaxReadDepth = 1000;
thread_local Integer ReadDepth = 0;
// Counts one level for the lifetime of a scope. The test comes before the increment: when the
// constructor throws, the destructor does not run, and the count must not have gone up.
struct DepthGuard {
  explicit DepthGuard(const TParser& p) {
    if (ReadDepth >= MaxReadDepth)
      throw EReadError(Format("Nesting deeper than %d levels on line %d", MaxReadDepth, p.SourceLine()));
    ++ReadDepth;
  }
  ~DepthGuard() { --ReadDepth; }
};
// Components made by the readers of this thread while their root loads: freed by the reader when their load fails.
thread_local std::vector<TComponent*> ReadCreated;
// Takes the components of a finished or abandoned root off ReadCreated without freeing them.
// Entries of an outer reader in the same thread are not in loaded and stay on the list.
void ForgetCreated(const std::vector<TComponent*>& loaded) {
  if (ReadCreated.empty()) return;
  const std::unordered_set<TComponent*> done(loaded.begin(), loaded.end());
  std::erase_if(ReadCreated, [&](TComponent* c) { return done.count(c) != 0; });
}
// Runs Fn when the scope is left by an error (Armed) or always. A nesting a thousand levels deep that
// fails in its innermost object unwinds through every level: a catch that throws again at each one
// costs the sanitizers a pass over the whole stack per level.
template <class F>
struct OnExit {
  // Runs inside a destructor, so it must not let an exception out.
  F Fn;
  bool Armed = true;
  ~OnExit() {
    if (Armed) Fn();
  }
};
// Lets the type be worked out from a lambda, whose type has no name that could be written in the
// angle brackets.
template <class F>
OnExit(F) -> OnExit<F>;
// Takes C off ReadCreated, answering whether it was there; the newest are at the back.
bool ForgetOneCreated(TComponent* c) {
  // Counts down without i passing below zero: the test uses the old value and the body the
  // decremented one.
  for (size_t i = ReadCreated.size(); i-- > 0;)
    if (ReadCreated[i] == c) {
      ReadCreated.erase(ReadCreated.begin() + std::ptrdiff_t(i));
      return true;
    }
  return false;
}
}  // namespace

void TReader::FlushBuffer() { FParser->SyncStream(); }

// Tells the kind of the next value without using up its token. Integers get the smallest type that
// holds them: 127 is vaInt8, 128 is vaInt16 and 32768 is vaInt32.
TValueType TReader::NextValue() {
  TParser& p = *FParser;
  switch (p.Token()) {
    case toString: return vaString;
    case toInteger: {
      Int64 v = p.TokenInt();
      if (v >= -128 && v <= 127) return vaInt8;
      if (v >= -32768 && v <= 32767) return vaInt16;
      if (v >= INT32_MIN && v <= INT32_MAX) return vaInt32;
      return vaInt64;
    }
    case toFloat: return vaExtended;
    case toSymbol:
      if (p.TokenSymbolIs("True")) return vaTrue;
      if (p.TokenSymbolIs("False")) return vaFalse;
      if (p.TokenSymbolIs("nil")) return vaNil;
      if (p.TokenSymbolIs("Null")) return vaNull;
      return vaIdent;
    case '(': return vaList;
    case '<': return vaCollection;
    case '{': return vaBinary;
    case '[': return vaSet;
    default: p.Error(SInvalidPropertyValue);
  }
}

// The end of the text counts as the end of a list too, so a loop over items stops on text that
// breaks off; ReadListEnd then reports the absent bracket.
bool TReader::EndOfList() {
  TParser& p = *FParser;
  return p.Token() == ')' || p.Token() == '>' || p.Token() == toEOF || p.TokenSymbolIs("end");
}

void TReader::ReadListBegin() {
  FParser->CheckToken('(');
  FParser->NextToken();
}

void TReader::ReadListEnd() {
  FParser->CheckToken(')');
  FParser->NextToken();
}

Int64 TReader::ReadInt64() {
  Int64 v = FParser->TokenInt();
  FParser->NextToken();
  return v;
}

// The range is checked on the 64-bit value. $FFFFFFFF is 4294967295 here and so an error, not -1.
Integer TReader::ReadInteger() {
  Int64 v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX) FParser->Error("Number out of range");
  return static_cast<Integer>(v);
}

String TReader::ReadString() {
  FParser->CheckToken(toString);
  String s = FParser->TokenString();
  FParser->NextToken();
  // Long strings are written in pieces with " +" at the line ends, and this joins them again.
  while (FParser->Token() == '+') {
    FParser->NextToken();
    FParser->CheckToken(toString);
    s += FParser->TokenString();
    FParser->NextToken();
  }
  return s;
}

bool TReader::ReadBoolean() {
  if (FParser->TokenSymbolIs("True")) {
    FParser->NextToken();
    return true;
  }
  if (FParser->TokenSymbolIs("False")) {
    FParser->NextToken();
    return false;
  }
  FParser->Error("Boolean value expected");
}

double TReader::ReadFloat() {
  double v = FParser->TokenFloat();
  FParser->NextToken();
  return v;
}

Variant TReader::ReadVariant() {
  TParser& p = *FParser;
  switch (NextValue()) {
    case vaNull: p.NextToken(); return Null();
    case vaNil: p.NextToken(); return Variant();
    case vaTrue: case vaFalse: return ReadBoolean();
    case vaString: return ReadString();
    case vaInt8: case vaInt16: case vaInt32: return ReadInteger();
    case vaInt64: return ReadInt64();
    case vaExtended: {
      // Fetched before ReadFloat, which moves to the next token and thereby clears the type.
      char type = p.FloatType();
      double v = ReadFloat();
      if (type == 'd') return VarFromDateTime(v);
      if (type == 'c') return Variant(Currency(v));
      if (type == 's') return Variant(static_cast<float>(v));
      return v;
    }
    default: PropValueError();
  }
}

String TReader::ReadIdent() {
  FParser->CheckToken(toSymbol);
  String s = FParser->TokenString();
  FParser->NextToken();
  return s;
}

char TReader::ReadChar() {
  if (FParser->Token() == toInteger) return static_cast<char>(ReadInteger());
  String s = ReadString();
  if (s.size() != 1) FParser->Error("Character expected");
  return s[0];
}

std::vector<String> TReader::ReadSetNames() {
  std::vector<String> names;
  FParser->CheckToken('[');
  FParser->NextToken();
  // Either a comma or the closing bracket must follow a name. A comma directly before ']' is
  // accepted, since the loop tests for the bracket again.
  while (FParser->Token() != ']') {
    names.push_back(ReadIdent());
    if (FParser->Token() == ',') FParser->NextToken();
    else FParser->CheckToken(']');
  }
  FParser->NextToken();
  return names;
}

void TReader::ReadBinary(TStream* stream) { FParser->HexToBinary(stream); }

// Passes over one whole value of any shape, leaving the token behind it current. It goes by the
// grammar alone, so it works for unknown properties and for values that have just been refused.
void TReader::SkipValue() {
  TParser& p = *FParser;
  DepthGuard depth(p);
  switch (p.Token()) {
    case '(':
      p.NextToken();
      while (p.Token() != ')') {
        if (p.Token() == toEOF) p.Error("')' expected");
        SkipValue();
      }
      p.NextToken();
      break;
    case '[':
      while (p.Token() != ']') {
        if (p.Token() == toEOF) p.Error("']' expected");
        p.NextToken();
      }
      p.NextToken();
      break;
    case '{': {
      TMemoryStream dummy;
      // Binary data cannot be skipped by tokens, so it is decoded into a stream that is then
      // thrown away.
      p.HexToBinary(&dummy);
      break;
    }
    case '<':
      p.NextToken();
      while (p.Token() != '>') {
        p.CheckTokenSymbol("item");
        p.NextToken();
        if (p.Token() == '[') {
          while (p.Token() != ']' && p.Token() != toEOF) p.NextToken();
          p.NextToken();
        }
        while (!p.TokenSymbolIs("end")) {
          p.CheckToken(toSymbol);
          p.NextToken();
          p.CheckToken('=');
          p.NextToken();
          SkipValue();
        }
        p.NextToken();
      }
      p.NextToken();
      break;
    case toString: ReadString(); break;
    case toEOF: p.Error("Value expected");
    default: p.NextToken(); break;
  }
}

void TReader::PropertyError(const String& name) { throw EReadError(Format(SUnknownProperty, name)); }

void TReader::PropValueError(const String& detail) {
  throw EReadError(detail.empty() ? String(SInvalidPropertyValue) : String(SInvalidPropertyValue) + ": " + detail);
}

bool TReader::HandleError(const String& message) {
  bool handled = false;
  OnError(this, message, handled);
  return handled;
}

// Reads one "Path = value" and gives the errors their context. When OnError accepts an error, the
// value is skipped and reading goes on with the next property; otherwise the exception travels on
// with the extended message.
void TReader::ReadProperty(TPersistent* instance) {
  TParser& p = *FParser;
  p.CheckToken(toSymbol);
  String path = p.TokenString();
  p.NextToken();
  p.CheckToken('=');
  p.NextToken();
  TParser::TState valueStart = p.SaveState();
  try {
    ReadPropertyBody(instance, path);
  } catch (Exception& e) {
    String name = FInstanceName.empty() ? instance->GetNamePath() : FInstanceName;
    String msg = e.Message();
    // An error from inside a collection item passes through here again for the collection
    // property. The prefix shows that it already names the innermost place, which is the more
    // useful one.
    if (msg.rfind("Error reading ", 0) != 0) msg = Format("Error reading %s.%s: %s", name, path, msg);
    // A defined property's reader may have left the text anywhere.
    if (!FInDefined && HandleError(msg)) {
      // The failure may have struck in the middle of the value, so the parser goes back to its
      // first token before skipping it whole.
      p.RestoreState(valueStart);
      SkipValue();
      return;
    }
    FInDefined = false;
    e.SetMessage(msg);
    throw;
  }
}

// Follows the path object by object: for "Font.Size" the Font property supplies the next target,
// and Size is set on that. Each step but the last must be a class property holding a TPersistent.
void TReader::ReadPropertyBody(TPersistent* instance, const String& path) {
  TPersistent* target = instance;
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    String part = path.substr(start, dot == String::npos ? String::npos : dot - start);
    if (dot == String::npos) {
      if (const TPropInfo* prop = GetPropInfo(target, part)) {
        ReadPropValue(target, prop);
        return;
      }
      // The name is not in the type information, so the target is asked through DefineProperties.
      // FPropName carries the question, and a DefineProperty call that takes the value clears it
      // as the answer.
      FPropName = part;
      // Stays true when the reader callback throws; ReadProperty looks at it to tell such errors
      // from others and then resets it.
      FInDefined = true;
      target->DefineProperties(this);
      FInDefined = false;
      if (!FPropName.empty()) {
        FPropName.clear();
        SkipValue();
        PropertyError(path);
      }
      return;
    }
    const TPropInfo* prop = GetPropInfo(target, part);
    TPersistent* next = nullptr;
    if (prop && prop->Kind() == tkClass) next = dynamic_cast<TPersistent*>(prop->GetObj(target));
    if (!next) {
      SkipValue();
      PropertyError(path);
    }
    target = next;
    start = dot + 1;
  }
}

void TReader::ReadPropValue(TPersistent* instance, const TPropInfo* prop) {
  TParser& p = *FParser;
  auto needSetter = [&](bool has) {
    if (!has) {
      SkipValue();
      throw EReadError("Property " + prop->Name + " is read-only");
    }
  };
  switch (prop->Kind()) {
    case tkInteger: case tkInt64: {
      needSetter(static_cast<bool>(prop->SetOrd));
      Int64 v;
      // A symbol stands for a named constant, which the property's own IdentToInt translates.
      // WriteProperty uses IntToIdent for the opposite way.
      if (p.Token() == toSymbol) {
        String ident = ReadIdent();
        if (!prop->IdentToInt || !prop->IdentToInt(ident, v)) PropValueError(ident);
      } else {
        v = ReadInt64();
      }
      prop->SetOrd(instance, v);
      break;
    }
    case tkChar: case tkWChar:
      needSetter(static_cast<bool>(prop->SetOrd));
      // Through unsigned char, so that a character such as #233 is set as 233 and not as -23.
      prop->SetOrd(instance, static_cast<unsigned char>(ReadChar()));
      break;
    case tkEnumeration: {
      needSetter(static_cast<bool>(prop->SetOrd));
      String ident = ReadIdent();
      Integer v = GetEnumValue(prop->PropType, ident);
      if (v < 0) PropValueError(ident);
      prop->SetOrd(instance, v);
      break;
    }
    case tkSet: {
      needSetter(static_cast<bool>(prop->SetOrd));
      UInt64 bits = 0;
      for (const String& n : ReadSetNames()) {
        Integer v = GetEnumValue(prop->PropType->CompType, n);
        // Bit numbers from 64 up would make the shift below undefined. The names with ordinals 0
        // and 2 give the bits 1 and 4, so the value 5.
        if (v < 0 || v >= 64) PropValueError(n);
        bits |= UInt64(1) << v;
      }
      prop->SetOrd(instance, static_cast<Int64>(bits));
      break;
    }
    case tkFloat:
      needSetter(static_cast<bool>(prop->SetFloat));
      prop->SetFloat(instance, ReadFloat());
      break;
    case tkString: case tkLString: case tkWString:
      needSetter(static_cast<bool>(prop->SetStr));
      prop->SetStr(instance, ReadString());
      break;
    case tkClass: {
      if (p.Token() == '<') {
        auto* coll = dynamic_cast<TCollection*>(prop->GetObj(instance));
        if (!coll) {
          SkipValue();
          PropValueError();
        }
        ReadCollection(coll);
      } else if (p.TokenSymbolIs("nil")) {
        p.NextToken();
        needSetter(static_cast<bool>(prop->SetObj));
        prop->SetObj(instance, nullptr);
      } else if (p.Token() == toSymbol) {
        needSetter(static_cast<bool>(prop->SetObj));
        // The component named here may stand further down in the text or in another root, so only
        // the path is kept. DoFixupReferences sets the property after the whole tree has been
        // read.
        FFixups.push_back({instance, prop, ReadIdent()});
      } else {
        SkipValue();
        PropValueError();
      }
      break;
    }
    case tkVariant:
      needSetter(static_cast<bool>(prop->SetVariant));
      prop->SetVariant(instance, ReadVariant());
      break;
    case tkMethod: {
      needSetter(static_cast<bool>(prop->SetMeth));
      if (p.TokenSymbolIs("nil")) {
        p.NextToken();
        prop->SetMeth(instance, TMethod());
        break;
      }
      String name = ReadIdent();
      // The root's own methods are searched first. OnFindMethod then sees the result and can
      // replace the method, accept it or turn it down through error.
      TMethod m = FRoot ? FRoot->MethodAddress(name) : TMethod();
      bool error = !m.Code;
      OnFindMethod(this, name, m, error);
      if (error || !m.Code)
        PropValueError(Format("method %s not found in %s", name, FRoot ? FRoot->ClassName() : String("(no root)")));
      try {
        SetMethodProp(instance, prop, m);
      } catch (EInvalidCast&) {
        PropValueError(Format("method %s has other parameters than %s", name, prop->Name));
      }
      break;
    }
    default:
      SkipValue();
      PropValueError();
  }
}

void TReader::ReadCollection(TCollection* collection) {
  TParser& p = *FParser;
  DepthGuard depth(p);
  p.CheckToken('<');
  p.NextToken();
  String savedName = FInstanceName;
  collection->BeginUpdate();
  try {
    // Existing items are replaced only when the text holds items; an empty "<>" leaves the
    // collection as it is.
    if (p.Token() != '>') collection->Clear();
    while (p.Token() != '>') {
      p.CheckTokenSymbol("item");
      p.NextToken();
      if (p.Token() == '[') {
        p.NextToken();
        // The index in brackets is read for its syntax and dropped; items are added in the order
        // of the text.
        ReadInteger();
        p.CheckToken(']');
        p.NextToken();
      }
      TCollectionItem* item = collection->Add();
      // Makes messages from ReadProperty name the item instead of the component around it. The old
      // name comes back on both ways out.
      FInstanceName = item->GetNamePath();
      while (!p.TokenSymbolIs("end")) {
        if (p.Token() == toEOF) p.Error("'end' expected");
        ReadProperty(item);
      }
      p.NextToken();
    }
    p.NextToken();
  } catch (...) {
    FInstanceName = savedName;
    collection->EndUpdate();
    throw;
  }
  FInstanceName = savedName;
  collection->EndUpdate();
}

// Called back from DefineProperties for each name the object knows; only the one that
// ReadPropertyBody is looking for reads anything. The writing callback is ignored here, as TWriter
// ignores the reading one, so a single DefineProperties serves both directions.
void TReader::DefineProperty(const String& name, const std::function<void(TReader*)>& readData,
                             const std::function<void(TWriter*)>&, bool) {
  if (FPropName.empty() || !SameIdent(FPropName, name) || !readData) return;
  // Cleared before the callback runs. The empty name tells ReadPropertyBody that the value was
  // taken, and further calls in the same pass return at once.
  FPropName.clear();
  readData(this);
}

void TReader::DefineBinaryProperty(const String& name, const std::function<void(TStream*)>& readData,
                                   const std::function<void(TStream*)>&, bool) {
  if (FPropName.empty() || !SameIdent(FPropName, name) || !readData) return;
  FPropName.clear();
  TMemoryStream data;
  FParser->HexToBinary(&data);
  // HexToBinary leaves the position behind the last byte; the callback expects to read from the
  // first.
  data.SetPosition(0);
  readData(&data);
}

static bool IsObjectKeyword(TParser& p) {
  return p.TokenSymbolIs("object") || p.TokenSymbolIs("inherited") || p.TokenSymbolIs("inline");
}

// Reads the body of an object up to and including its "end": first the properties, then the nested
// objects. The first object keyword closes the property part, so a property after a child is an
// error.
void TReader::ReadData(TComponent* instance) {
  TParser& p = *FParser;
  String savedName = FInstanceName;
  FInstanceName = instance->Name().empty() ? instance->ClassName() : instance->Name();
  while (!p.TokenSymbolIs("end") && !IsObjectKeyword(p)) {
    if (p.Token() == toEOF) p.Error("'end' expected");
    ReadProperty(instance);
  }
  {
    TComponent* savedOwner = FOwner;
    TComponent* savedParent = FParent;
    // Stays armed, so the three fields are put back on success as well. The next sibling has to be
    // read with the owner and parent of this level, not those of the child level.
    OnExit restore{[&] {
      FOwner = savedOwner;
      FParent = savedParent;
      FInstanceName = savedName;
    }};
    FParent = instance->GetChildParent();
    FOwner = instance->GetChildOwner();
    if (!FOwner) FOwner = FRoot;
    while (IsObjectKeyword(p)) ReadComponent(nullptr);
  }
  p.CheckTokenSymbol("end");
  p.NextToken();
}

namespace {
struct Header {
  bool Inherited = false;
  bool Inline = false;
  String Name;
  String ClassName;
};
// Accepts "object Name: TClass" and "object TClass". A single identifier is the class, and Name
// stays empty. An index in brackets may follow; it is checked and dropped.
Header ReadHeader(TParser& p) {
  Header h;
  if (p.TokenSymbolIs("inherited")) h.Inherited = true;
  else if (p.TokenSymbolIs("inline")) h.Inline = true;
  else p.CheckTokenSymbol("object");
  p.NextToken();
  p.CheckToken(toSymbol);
  String first = p.TokenString();
  p.NextToken();
  if (p.Token() == ':') {
    p.NextToken();
    p.CheckToken(toSymbol);
    h.Name = first;
    h.ClassName = p.TokenString();
    p.NextToken();
  } else {
    h.ClassName = first;
  }
  if (p.Token() == '[') {
    p.NextToken();
    p.CheckToken(toInteger);
    p.NextToken();
    p.CheckToken(']');
    p.NextToken();
  }
  return h;
}
}  // namespace

// Reads one object together with everything inside it. Without a given component, "inherited"
// looks up one that an ancestor's description has already made, and the other keywords create a
// new one.
TComponent* TReader::ReadComponent(TComponent* component) {
  TParser& p = *FParser;
  Integer line = p.SourceLine();
  DepthGuard depth(p);
  Header h = ReadHeader(p);
  TComponent* result = component;
  bool created = false;
  if (!result) {
    if (h.Inherited) {
      result = FOwner ? FOwner->FindComponent(h.Name) : nullptr;
      if (!result && FRoot) result = FRoot->FindComponent(h.Name);
      if (!result) throw EReadError(Format("Ancestor for '%s' not found", h.Name));
    } else {
      TClass cls = nullptr;
      if (FRoot)
        if (const TFieldInfo* f = FRoot->ClassType()->FindField(h.Name))
          if (f->FieldClass && SameIdent(f->FieldClass->Name, h.ClassName)) cls = f->FieldClass;
      if (!cls) cls = GetClass(h.ClassName);
      if (!cls) throw EClassNotFound(Format(SClassNotFound, h.ClassName) + Format(" (line %d)", line));
      result = cls->Create(FOwner);
      created = true;
      // Listed before anything else can fail, so that a failing outer object can find and free it
      // even after its own read has succeeded.
      ReadCreated.push_back(result);
    }
  }
  // Whatever stands in FLoaded from this index on was read as part of this component; the cleanup
  // below uses it to find the inner ones.
  size_t mark = FLoaded.size();
  // A failed read frees what it made.
  OnExit undo{[&] {
    if (!created) return;
    // What was read inside it may be freed with it; take it all off the lists first, then free each once.
    std::vector<TComponent*> inner(FLoaded.begin() + static_cast<std::ptrdiff_t>(std::min(mark, FLoaded.size())),
                                   FLoaded.end());
    FLoaded.resize(std::min(mark, FLoaded.size()));
    // Newest first. Components made by this read are freed, while inherited ones existed before
    // and only lose their reading and loading states.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
      TComponent* c = *it;
      if (c == result) continue;
      if (ForgetOneCreated(c)) {
        c->Free();
      } else {
        c->ExcludeState(csReading);
        c->ExcludeState(csLoading);
      }
    }
    ForgetOneCreated(result);
    result->Free();
  }};
  result->IncludeState(csLoading);
  result->IncludeState(csReading);
  if (h.Inline) result->SetInline(true);
  if (created) {
    String name = h.Name;
    OnSetName(this, result, name);
    result->SetName(name);
    if (FParent && result->HasParent()) result->SetParentComponent(FParent);
  }
  // One made here is new to the list; an inherited one may be there already.
  if (created || std::find(FLoaded.begin(), FLoaded.end(), result) == FLoaded.end()) FLoaded.push_back(result);
  result->ReadState(this);
  // The text of this component is done, so csReading comes off. csLoading is left set, because the
  // references are not resolved yet and Loaded has not been called.
  result->ExcludeState(csReading);
  undo.Armed = false;
  return result;
}

// Returns name, or the first of name_1, name_2 and so on that is free: with Form1 and Form1_1
// taken, the result is Form1_2. The root itself does not count as taken. FRoot must be set, and an
// empty name comes back unchanged.
String TReader::FindUniqueName(const String& name) {
  auto taken = [&](const String& n) {
    TComponent* other = FindGlobalComponent(n);
    if (other && other != FRoot) return true;
    if (FRoot->Owner()) {
      TComponent* sibling = FRoot->Owner()->FindComponent(n);
      if (sibling && sibling != FRoot) return true;
    }
    return false;
  };
  if (name.empty() || !taken(name)) return name;
  for (Integer i = 1;; ++i) {
    String n = name + "_" + IntToStr(i);
    if (!taken(n)) return n;
  }
}

// Loads a whole tree, into the given root or into a new one of the class named in the header. The
// order matters: all text first, then the references, and Loaded last, when the components can
// rely on each other. On failure a root made here is freed and a given one stays with the caller.
TComponent* TReader::ReadRootComponent(TComponent* root) {
  TParser& p = *FParser;
  Header h = ReadHeader(p);
  bool created = false;
  if (!root) {
    TClass cls = FindClass(h.ClassName);
    root = cls->Create(nullptr);
    created = true;
  }
  FRoot = root;
  FLookupRoot = root;
  FOwner = root;
  FParent = root->GetChildParent();
  FLoaded.clear();
  FFixups.clear();
  try {
    root->IncludeState(csLoading);
    root->IncludeState(csReading);
    if (!root->ComponentState().Contains(csDesigning) && !h.Name.empty() && !SameText(root->Name(), h.Name))
      root->SetName(FindUniqueName(h.Name));
    FLoaded.push_back(root);
    root->ReadState(this);
    root->ExcludeState(csReading);
    DoFixupReferences();
  } catch (...) {
    ForgetCreated(FLoaded);
    for (TComponent* c : FLoaded) {
      c->ExcludeState(csReading);
      c->ExcludeState(csLoading);
    }
    FLoaded.clear();
    if (created) root->Free();
    throw;
  }
  std::vector<TComponent*> loaded = std::move(FLoaded);
  FLoaded.clear();
  ForgetCreated(loaded);
  // Inside a global load the components join the open list, so those of several descriptions get
  // Loaded together at the end.
  if (!GlobalLoadedStack().empty()) {
    auto& global = GlobalLoadedStack().back();
    global.insert(global.end(), loaded.begin(), loaded.end());
  } else {
    for (TComponent* c : loaded) c->Loaded();
  }
  return root;
}

TComponent* TReader::ResolvePath(const String& path) { return FindNestedComponent(FLookupRoot, path); }

// Runs in two passes: first the references of this root, then those earlier roots left open. A
// path that finds nothing is no error but goes to the global list.
void TReader::DoFixupReferences() {
  std::vector<Fixup> fixups = std::move(FFixups);
  // A vector that was moved from may hold anything, so it is emptied explicitly.
  FFixups.clear();
  for (const Fixup& f : fixups) {
    TComponent* c = ResolvePath(f.Path);
    if (c) {
      try {
        f.Prop->SetObj(f.Instance, c);
      } catch (EInvalidCast&) {
        throw EReadError(Format("Error reading %s.%s: Invalid property value: %s is a %s", f.Instance->GetNamePath(),
                                f.Prop->Name, f.Path, c->ClassName()));
      }
    } else {
      // Null when the reference sits in an object that is no component, such as a collection item;
      // RemoveGlobalFixups then finds the entry by its instance or root.
      auto* owner = dynamic_cast<TComponent*>(f.Instance);
      GlobalFixups().push_back({FRoot, owner, f.Instance, f.Prop, f.Path});
    }
  }
  // References held by forms read earlier that this root may satisfy.
  auto& pending = GlobalFixups();
  // Goes by index, since SetObj runs property setters that may change the list and so invalidate
  // iterators.
  for (size_t i = 0; i < pending.size();) {
    GlobalFixup f = pending[i];
    if (f.Root == FRoot) {
      ++i;
      continue;
    }
    TComponent* c = FindNestedComponent(f.Root, f.Path);
    if (!c) {
      ++i;
      continue;
    }
    // Removed before the setter runs, working from the copy f. The next entry moves to index i,
    // which is why i does not advance here.
    pending.erase(pending.begin() + i);
    try {
      f.Prop->SetObj(f.Instance, c);
    } catch (EInvalidCast&) {
    }
  }
}

// ---------------------------------------------------------------------------
// TWriter

IMPLEMENT_CLASS(TWriter, p) {}

TWriter::TWriter(TStream* stream) : FStream(stream) {}

TWriter::~TWriter() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

void TWriter::FlushBuffer() {
  if (FBuffer.empty()) return;
  // The buffer is emptied before the write. If the write throws, the destructor's own FlushBuffer
  // finds nothing left and does not send the same text twice.
  String b = std::move(FBuffer);
  FBuffer.clear();
  FStream->WriteBuffer(b.data(), static_cast<Integer>(b.size()));
}

void TWriter::WriteIndent() { FBuffer.append(static_cast<size_t>(FNesting) * 2, ' '); }

void TWriter::NewLine() {
  FBuffer += "\r\n";
  WriteIndent();
}

// Called before each value. Directly inside a list the value gets a line of its own; elsewhere it
// follows the " = " that WritePropName has written. The back of FInList tells which case applies.
void TWriter::BeginValue() {
  if (!FInList.empty() && FInList.back()) NewLine();
}

void TWriter::WritePropName(const String& name) {
  WriteIndent();
  FBuffer += FPropPath + name + " = ";
}

void TWriter::WriteInteger(Int64 value) {
  BeginValue();
  FBuffer += IntToStr(value);
}

void TWriter::WriteBoolean(bool value) {
  BeginValue();
  FBuffer += value ? "True" : "False";
}

void TWriter::WriteFloat(double value) {
  BeginValue();
  FBuffer += FloatText(value);
}

// The suffixes s, d and c keep single, date and currency apart from plain floats, and
// TReader::ReadVariant turns them back into those types. An empty variant writes nothing, so
// WriteProperty leaves such a property out before its name is written.
void TWriter::WriteVariant(const Variant& v) {
  switch (VarType(v) & varTypeMask) {
    case varEmpty: return;
    case varNull: WriteIdent("Null"); return;
    case varBoolean: WriteBoolean(v.AsBoolean()); return;
    case varString: case varOleStr: WriteString(v.AsString()); return;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      WriteInteger(v.AsInt64());
      return;
    case varSingle: WriteFloat(v.AsDouble()); FBuffer += 's'; return;
    case varDate: WriteFloat(v.AsDouble()); FBuffer += 'd'; return;
    case varCurrency: WriteFloat(v.AsDouble()); FBuffer += 'c'; return;
    default: WriteFloat(v.AsDouble()); return;
  }
}

void TWriter::WriteIdent(const String& ident) {
  BeginValue();
  FBuffer += ident;
}

void TWriter::WriteChar(char c) { WriteString(String(1, c)); }

// Writes printable runs in quotes and everything else, quotes included, as decimal codes: it's
// becomes 'it'#39's'. Text longer than 64 characters starts on a new line and is split with " +".
void TWriter::WriteString(const String& s) {
  BeginValue();
  constexpr size_t LineLength = 64;
  size_t l = s.size();
  if (l == 0) {
    FBuffer += "''";
    return;
  }
  ++FNesting;
  if (l > LineLength) NewLine();
  // i is the next character to write and k the first one on the current line, so i - k counts the
  // source characters on that line. A text of 100 letters is split into 64 and 36.
  size_t i = 0, k = 0;
  do {
    bool lineBreak = false;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= ' ' && c != '\'') {
      size_t j = i;
      do ++i;
      while (i < l && static_cast<unsigned char>(s[i]) >= ' ' && s[i] != '\'' && i - k < LineLength);
      if (i - k >= LineLength) lineBreak = true;
      FBuffer += '\'';
      FBuffer.append(s, j, i - j);
      FBuffer += '\'';
    } else {
      FBuffer += '#';
      FBuffer += IntToStr(c);
      ++i;
      if (i - k >= LineLength) lineBreak = true;
    }
    // No '+' after the last piece: ReadString demands another string behind it.
    if (lineBreak && i < l) {
      FBuffer += " +";
      NewLine();
      k = i;
    }
  } while (i < l);
  --FNesting;
}

void TWriter::WriteListBegin() {
  BeginValue();
  FBuffer += '(';
  // Pushed after BeginValue, so the bracket itself is still placed by the rules of the surrounding
  // value.
  FInList.push_back(true);
  ++FNesting;
}

void TWriter::WriteListEnd() {
  --FNesting;
  if (!FInList.empty()) FInList.pop_back();
  FBuffer += ')';
}

void TWriter::WriteSetNames(const std::vector<String>& names) {
  BeginValue();
  FBuffer += '[';
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) FBuffer += ", ";
    FBuffer += names[i];
  }
  FBuffer += ']';
}

void TWriter::WriteBinary(const void* data, size_t size) {
  BeginValue();
  static const char hex[] = "0123456789ABCDEF";
  const auto* b = static_cast<const unsigned char*>(data);
  FBuffer += '{';
  ++FNesting;
  // Puts 32 bytes, that is 64 digits, on a line; 40 bytes give one line of 32 and one of 8.
  for (size_t i = 0; i < size; i += 32) {
    NewLine();
    size_t n = std::min<size_t>(32, size - i);
    for (size_t j = 0; j < n; ++j) {
      FBuffer += hex[b[i + j] >> 4];
      FBuffer += hex[b[i + j] & 15];
    }
  }
  --FNesting;
  FBuffer += '}';
}

void TWriter::WriteCollection(TCollection* collection) {
  BeginValue();
  FBuffer += '<';
  ++FNesting;
  String savedPath = FPropPath;
  // Property values of the items follow their names on the same line, even when the collection
  // itself lies inside a list.
  FInList.push_back(false);
  for (Integer i = 0; i < collection->Count(); ++i) {
    NewLine();
    FBuffer += "item\r\n";
    ++FNesting;
    // The items' properties are named relative to the item, as ReadCollection reads them, so the
    // path leading to the collection must not be put in front.
    FPropPath.clear();
    WriteProperties(collection->Items(i));
    --FNesting;
    WriteIndent();
    FBuffer += "end";
  }
  FInList.pop_back();
  FPropPath = savedPath;
  --FNesting;
  FBuffer += '>';
}

// Gives the path by which FindNestedComponent finds c again from the root: the bare name for the
// root's own components, "Owner" for the root, and "Form2.Table1" for a component of another
// owner. An empty result means that c cannot be named, and the reference is left out.
String TWriter::ComponentValue(TComponent* c) {
  if (c->Owner() == FLookupRoot) return c->Name();
  if (c == FLookupRoot) return "Owner";
  if (c->Owner() && !c->Owner()->Name().empty() && !c->Name().empty()) return c->Owner()->Name() + "." + c->Name();
  if (!c->Name().empty()) return c->Name() + ".Owner";
  return String();
}

void TWriter::WriteProperty(TPersistent* instance, const TPropInfo* prop) {
  switch (prop->Kind()) {
    case tkInteger: case tkInt64: case tkChar: case tkWChar: case tkEnumeration: case tkSet: {
      Int64 v = prop->GetOrd(instance);
      // The reader does not touch a property that is absent from the text, so Default has to match
      // the value a newly created object starts with.
      if (prop->Default != TPropInfo::NoDefault && v == prop->Default) return;
      WritePropName(prop->Name);
      switch (prop->Kind()) {
        case tkEnumeration: WriteIdent(GetEnumName(prop->PropType, v)); break;
        case tkChar: case tkWChar: WriteChar(static_cast<char>(v)); break;
        case tkSet: {
          std::vector<String> names;
          // The reverse of the reader's loop: the value 5 has bits 0 and 2 set and gives the names
          // of these two ordinals.
          for (int i = 0; i < 64; ++i)
            if (static_cast<UInt64>(v) & (UInt64(1) << i)) names.push_back(GetEnumName(prop->PropType->CompType, i));
          WriteSetNames(names);
          break;
        }
        default: {
          String ident;
          if (prop->IntToIdent && prop->IntToIdent(v, ident)) WriteIdent(ident);
          else WriteInteger(v);
        }
      }
      break;
    }
    case tkFloat: {
      double v = prop->GetFloat(instance);
      if (v == 0) return;
      WritePropName(prop->Name);
      WriteFloat(v);
      break;
    }
    case tkString: case tkLString: case tkWString: {
      String v = prop->GetStr(instance);
      if (v.empty()) return;
      WritePropName(prop->Name);
      WriteString(v);
      break;
    }
    case tkVariant: {
      Variant v = prop->GetVariant(instance);
      if (VarIsEmpty(v) || VarIsArray(v)) return;
      WritePropName(prop->Name);
      WriteVariant(v);
      break;
    }
    case tkMethod: {
      TMethod m = prop->GetMeth(instance);
      if (!m.Code) return;
      String name = FLookupRoot ? FLookupRoot->MethodName(m) : String();
      if (name.empty()) return;  // a handler that is no published method cannot be stored
      WritePropName(prop->Name);
      WriteIdent(name);
      break;
    }
    case tkClass: {
      TObject* obj = prop->GetObj(instance);
      if (!obj) return;
      auto* comp = dynamic_cast<TComponent*>(obj);
      // A component is normally stored as a reference by name. One with csSubComponent belongs to
      // its holder, so it goes on to the branches below and its contents are written.
      if (comp && !comp->ComponentStyle().Contains(csSubComponent)) {
        String name = ComponentValue(comp);
        if (name.empty()) return;
        WritePropName(prop->Name);
        WriteIdent(name);
      } else if (auto* coll = dynamic_cast<TCollection*>(obj)) {
        WritePropName(prop->Name);
        WriteCollection(coll);
      } else if (auto* pers = dynamic_cast<TPersistent*>(obj)) {
        String saved = FPropPath;
        // The properties of an inner object are written as lines of the outer one with a longer
        // name, such as "Font.Size". Those lines end themselves, so this branch returns past the
        // line end at the bottom.
        FPropPath += prop->Name + ".";
        WriteProperties(pers);
        FPropPath = saved;
        return;
      } else {
        return;
      }
      break;
    }
    default: return;
  }
  FBuffer += "\r\n";
}

// Published properties come first, then the ones the object defines itself. DefineProperties gets
// this writer and answers through DefineProperty and DefineBinaryProperty.
void TWriter::WriteProperties(TPersistent* instance) {
  for (const TPropInfo* prop : GetPropList(instance))
    if (prop->IsStored(instance)) WriteProperty(instance, prop);
  instance->DefineProperties(this);
}

void TWriter::DefineProperty(const String& name, const std::function<void(TReader*)>&,
                             const std::function<void(TWriter*)>& writeData, bool hasData) {
  if (!hasData || !writeData) return;
  WritePropName(name);
  writeData(this);
  FBuffer += "\r\n";
}

void TWriter::DefineBinaryProperty(const String& name, const std::function<void(TStream*)>&,
                                   const std::function<void(TStream*)>& writeData, bool hasData) {
  if (!hasData || !writeData) return;
  TMemoryStream data;
  writeData(&data);
  WritePropName(name);
  WriteBinary(data.Memory(), static_cast<size_t>(data.Size()));
  FBuffer += "\r\n";
}

// Writes header, properties, children and "end" in the order ReadData expects. The keyword is
// "inherited" when the ancestor has a component of the same name, so that reading finds the
// existing one instead of making a second.
void TWriter::WriteData(TComponent* instance) {
  WriteIndent();
  if (instance->ComponentState().Contains(csInline)) FBuffer += "inline ";
  else if (FAncestor && instance != FRoot && FAncestor->InheritsFrom(TComponent::StaticClass()) &&
           static_cast<TComponent*>(FAncestor)->FindComponent(instance->Name()))
    FBuffer += "inherited ";
  else FBuffer += "object ";
  if (!instance->Name().empty()) FBuffer += instance->Name() + ": ";
  FBuffer += instance->ClassName() + "\r\n";
  ++FNesting;
  String savedPath = FPropPath;
  FPropPath.clear();
  WriteProperties(instance);
  FPropPath = savedPath;
  instance->GetChildren([this](TComponent* child) { WriteComponent(child); }, FRoot);
  --FNesting;
  WriteIndent();
  FBuffer += "end\r\n";
}

// Marks the component with csWriting while it is written. A mark that was set before the call is
// left on, so a nested call does not end the outer one's state early.
void TWriter::WriteComponent(TComponent* component) {
  bool was = component->ComponentState().Contains(csWriting);
  component->IncludeState(csWriting);
  try {
    component->WriteState(this);
  } catch (...) {
    if (!was) component->ExcludeState(csWriting);
    throw;
  }
  if (!was) component->ExcludeState(csWriting);
}

// Fields used throughout the writing are set here first: FLookupRoot for names of components and
// methods, FAncestor for the "inherited" keyword. The text reaches the stream with the final
// FlushBuffer.
void TWriter::WriteDescendent(TComponent* root, TComponent* ancestor) {
  FRoot = root;
  FLookupRoot = root;
  FAncestor = ancestor;
  WriteComponent(root);
  FlushBuffer();
}

void TWriter::WriteRootComponent(TComponent* root) { WriteDescendent(root, nullptr); }

// ---------------------------------------------------------------------------
// Descriptions from resources and files

// Descriptions under resources/ are text files in UTF-8; the program's strings are 1252.
static String ResourceText(const String& resName) {
  const TResourceEntry* e = FindResourceEntry(resName, RT_RCDATA);
  if (!e) throw EResNotFound(Format(SResNotFound, resName));
  return Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(e->Data), e->Size));
}

static TFormReadErrorHandler& FormReadErrorHandler() {
  static TFormReadErrorHandler handler;
  return handler;
}

// Hands back the former handler, so a caller can install its own for a while and then restore the
// old one.
TFormReadErrorHandler SetFormReadErrorHandler(TFormReadErrorHandler handler) {
  TFormReadErrorHandler old = std::move(FormReadErrorHandler());
  FormReadErrorHandler() = std::move(handler);
  return old;
}

// Form loading hands its reader's errors to the process-wide handler.
static TComponent* ReadFormStream(TStream* stream, TComponent* instance) {
  TReader reader(stream);
  // Lives for one load. Once the handler has set it, later errors of the same load count as
  // handled without another call.
  bool ignoreAll = false;
  reader.OnError = [&ignoreAll](TReader*, const String& message, bool& handled) {
    if (ignoreAll) {
      handled = true;
      return;
    }
    // Calls a copy, so the handler may replace itself through SetFormReadErrorHandler while it is
    // running.
    if (TFormReadErrorHandler handler = FormReadErrorHandler()) handled = handler(message, ignoreAll);
    if (!handled) ignoreAll = false;
  };
  return reader.ReadRootComponent(instance);
}

// Fills instance from the description named resName; false means there is none, which is no error
// here. Loaded is put off until the description has been read completely, and is not called when
// reading fails.
bool InitComponentRes(const String& resName, TComponent* instance) {
  if (!FindResourceEntry(resName, RT_RCDATA)) return false;
  TStringStream stream(ResourceText(resName));
  // Forms and data modules built from descriptions are found by name from other descriptions.
  if (std::find(GlobalRoots().begin(), GlobalRoots().end(), instance) == GlobalRoots().end())
    GlobalRoots().push_back(instance);
  BeginGlobalLoading();
  try {
    ReadFormStream(&stream, instance);
    NotifyGlobalLoading();
  } catch (...) {
    EndGlobalLoading();
    throw;
  }
  EndGlobalLoading();
  return true;
}

// Applies the descriptions of the class chain from the oldest to the newest, leaving out
// rootAncestor. The chain is collected from the bottom up and walked backwards: for TChild below
// TBase, TBase's description makes the components that "inherited" entries in TChild's then look
// up.
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor) {
  std::vector<TClass> chain;
  for (TClass c = instance->ClassType(); c && c != rootAncestor; c = c->Parent) chain.push_back(c);
  bool found = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (InitComponentRes((*it)->Name, instance)) found = true;
  return found;
}

// Unlike InitComponentRes, this throws when the resource does not exist and does not enter the
// result among the global roots.
TComponent* ReadComponentRes(const String& resName, TComponent* instance) {
  TStringStream stream(ResourceText(resName));
  return ReadFormStream(&stream, instance);
}

TComponent* ReadComponentResFile(const String& fileName, TComponent* instance) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  return stream.ReadComponent(instance);
}

void WriteComponentResFile(const String& fileName, TComponent* instance) {
  SaveFileSafely(fileName, [instance](TStream* stream) { stream->WriteComponent(instance); });
}

String ComponentToString(TComponent* component) {
  TStringStream stream;
  stream.WriteComponent(component);
  return stream.DataString();
}

TComponent* StringToComponent(const String& text, TComponent* instance) {
  TStringStream stream(text);
  return stream.ReadComponent(instance);
}

// Copies from the input's current position, not from its start; at the end of the input nothing is
// written.
static void CopyRest(TStream* input, TStream* output) {
  Int64 n = input->Size() - input->Position();
  if (n > 0) output->CopyFrom(input, n);
}

// Reader and writer both work on text, so there is no separate binary form. These four conversions
// therefore pass the data through unchanged.
void ObjectTextToBinary(TStream* input, TStream* output) { CopyRest(input, output); }
void ObjectBinaryToText(TStream* input, TStream* output) { CopyRest(input, output); }
void ObjectResourceToText(TStream* input, TStream* output) { CopyRest(input, output); }
void ObjectTextToResource(TStream* input, TStream* output) { CopyRest(input, output); }
