/*
 * Reads and writes the basic values, texts and memos of report streams, and holds lookup, control
 * and display-format helpers. Multi-byte numbers are split and joined byte by byte, and the text
 * routines build on those. The ByVersion readers choose an encoding from the global frVersion, so
 * it has to be set before a stream's texts are read. Lookups turn dotted names into components,
 * datasets and fields, and frGetComponents produces names in the same notation. A display format
 * travels as one packed Integer plus an optional text, which frParseFormatText and TfrFormatChoice
 * build and frFormatValue applies.
 */
#include "report/FR_Utils.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/WinApi.h"
#include "platform/SysUtils.h"
#include "report/FR_DBSet.h"

// Starts at the current version, so texts are read with length prefixes until a loader sets an
// older one. Each ByVersion call tests it anew: it must keep the stream's version until the whole
// stream has been read.
Integer frVersion = frCurrentVersion;

// ---------------------------------------------------------------- streams

Byte frReadByte(TStream* Stream) {
  Byte B = 0;
  Stream->ReadBuffer(&B, 1);
  return B;
}

void frWriteByte(TStream* Stream, Byte Value) { Stream->WriteBuffer(&Value, 1); }

Word frReadWord(TStream* Stream) {
  Byte B[2] = {};
  Stream->ReadBuffer(B, 2);
  // Low byte first, whatever the byte order of the machine: the bytes 34 12 give 0x1234.
  return static_cast<Word>(B[0] | (B[1] << 8));
}

void frWriteWord(TStream* Stream, Word Value) {
  Byte B[2] = {static_cast<Byte>(Value & 0xFF), static_cast<Byte>(Value >> 8)};
  Stream->WriteBuffer(B, 2);
}

Integer frReadInteger(TStream* Stream) {
  Byte B[4] = {};
  Stream->ReadBuffer(B, 4);
  // The bytes are widened to Cardinal before shifting, because a byte of 0x80 or more shifted by
  // 24 would not fit a signed int. FF FF FF FF comes back as -1.
  return static_cast<Integer>(static_cast<Cardinal>(B[0]) | (static_cast<Cardinal>(B[1]) << 8) |
                              (static_cast<Cardinal>(B[2]) << 16) | (static_cast<Cardinal>(B[3]) << 24));
}

void frWriteInteger(TStream* Stream, Integer Value) {
  // Shifting the unsigned copy keeps negative values well defined; 0x01020304 goes out as 04 03 02
  // 01.
  const Cardinal V = static_cast<Cardinal>(Value);
  Byte B[4] = {static_cast<Byte>(V), static_cast<Byte>(V >> 8), static_cast<Byte>(V >> 16),
               static_cast<Byte>(V >> 24)};
  Stream->WriteBuffer(B, 4);
}

namespace {

constexpr String::size_type MaxWordLength = 0xFFFF;


// The Word length limits the buffer to 65535 bytes even when a damaged stream supplies the length.
// A length of 0 reads nothing and gives an empty text.
String ReadChars(TStream* Stream, Word Length) {
  String S(Length, '\0');
  if (Length) Stream->ReadBuffer(S.data(), Length);
  return S;
}

}  // namespace

void frCheckFileText(const String& S) {
  // A longer text would be written with a wrapped length and corrupt the
  // rest of the file.
  if (S.size() > MaxWordLength)
    throw EWriteError("Text of " + IntToStr(static_cast<Int64>(S.size())) +
                      " characters is too long for a report file (65535 at most)");
}

Integer frReadIntegerIn(TStream* Stream, Integer Lo, Integer Hi) {
  // The four bytes are consumed before the range test, so the stream already stands behind the
  // number when the exception is raised. Both bounds are allowed values.
  Integer V = frReadInteger(Stream);
  if (V < Lo || V > Hi) throw EReadError("Stream read error");
  return V;
}

Integer frReadCoordinate(TStream* Stream) { return frReadIntegerIn(Stream, -frMaxCoordinate, frMaxCoordinate); }

void frWriteString(TStream* Stream, const String& S) {
  // Checked before the length goes out, so a text that is too long leaves the stream untouched.
  frCheckFileText(S);
  frWriteWord(Stream, static_cast<Word>(S.size()));
  if (!S.empty()) Stream->WriteBuffer(S.data(), static_cast<Integer>(S.size()));
  frWriteByte(Stream, 0);
}

String frReadString(TStream* Stream) {
  String S = ReadChars(Stream, frReadWord(Stream));
  // Skips the closing zero byte without testing it; the length alone decides where the text ends.
  frReadByte(Stream);
  return S;
}

String frReadString22(TStream* Stream) {
  String S;
  // The length is not known in advance and the text grows by single bytes, so room is reserved to
  // spare most texts repeated reallocation.
  S.reserve(4096);
  for (;;) {
    Byte B = frReadByte(Stream);
    if (B == 0) break;
    S += static_cast<char>(B);
  }
  return S;
}

namespace {
// After a piece of a line: the line goes on in the next piece.
constexpr Byte LineGoesOn = 0x0C;
}  // namespace

void frWriteMemo(TStream* Stream, TStrings* Memo, bool LongLines) {
  const Integer Count = Memo->Count();
  // All lines are checked before the count is written, so a failure cannot leave half a memo in
  // the stream. With LongLines the check is left out because the loop below splits such lines.
  if (!LongLines)
    for (Integer I = 0; I < Count; ++I) frCheckFileText(Memo->Strings(I));
  // Readers test the count only for zero, so a huge memo stays readable.
  frWriteWord(Stream, static_cast<Word>(std::min<Integer>(Count, 0xFFFF)));
  for (Integer I = 0; I < Count; ++I) {
    const String S = Memo->Strings(I);
    String::size_type At = 0;
    // Runs at least once, so an empty line still gets its zero length word. A line of 70000
    // characters becomes a piece of 65535, the byte 0x0C and a piece of 4465; the lines "ab" and
    // "c" need one piece each and have 0x0D between them.
    do {
      const String::size_type Piece = std::min(S.size() - At, MaxWordLength);
      frWriteWord(Stream, static_cast<Word>(Piece));
      if (Piece) Stream->WriteBuffer(S.data() + At, static_cast<Integer>(Piece));
      At += Piece;
      if (At < S.size()) frWriteByte(Stream, LineGoesOn);
    } while (At < S.size());
    if (I + 1 < Count) frWriteByte(Stream, 0x0D);
  }
  frWriteByte(Stream, 0);
}

void frReadMemo(TStream* Stream, TStrings* Memo) {
  Memo->Clear();
  // An empty memo is a zero count and the closing zero byte. Both must be consumed, or the next
  // value would be read one byte early.
  if (frReadWord(Stream) == 0) {
    frReadByte(Stream);
    return;
  }
  String Line;
  for (;;) {
    // Line collects pieces until a byte other than LineGoesOn follows. The count read above is not
    // used to end the loop; only the 0x00 behind the last line does, which is why a capped count
    // still reads back in full.
    Line += ReadChars(Stream, frReadWord(Stream));
    const Byte After = frReadByte(Stream);
    if (After == LineGoesOn) continue;
    Memo->Add(Line);
    Line.clear();
    if (After == 0) break;
  }
}

void frReadMemo22(TStream* Stream, TStrings* Memo) {
  Memo->Clear();
  String Line;
  for (;;) {
    Byte B = frReadByte(Stream);
    if (B == 0) break;
    if (B == 0x0D) {
      Memo->Add(Line);
      Line.clear();
    } else {
      Line += static_cast<char>(B);
    }
  }
  // Text after the last 0x0D is a line of its own only if it has characters: "a", 0x0D, 0x00 gives
  // one line, not two.
  if (!Line.empty()) Memo->Add(Line);
}

String frReadStringByVersion(TStream* Stream) {
  return frVersion >= 23 ? frReadString(Stream) : frReadString22(Stream);
}

void frReadMemoByVersion(TStream* Stream, TStrings* Memo) {
  if (frVersion >= 23)
    frReadMemo(Stream, Memo);
  else
    frReadMemo22(Stream, Memo);
}

// ------------------------------------------------------------------ texts

// ------------------------------------------------------------- font styles

TFontStyles frGetFontStyle(Integer Style) {
  // Bits other than 1, 2 and 4 are ignored; 3 gives italic and bold. frSetFontStyle is the reverse
  // and drops styles that have no bit here.
  TFontStyles S;
  if (Style & 1) S.Include(fsItalic);
  if (Style & 2) S.Include(fsBold);
  if (Style & 4) S.Include(fsUnderline);
  return S;
}

Integer frSetFontStyle(TFontStyles Style) {
  return (Style.Contains(fsItalic) ? 1 : 0) | (Style.Contains(fsBold) ? 2 : 0) | (Style.Contains(fsUnderline) ? 4 : 0);
}

String frGetWindowsVersion() { return "NT"; }

Extended frStrToFloat(const String& S) {
  String T = Trim(S);
  // Both signs become the locale's separator, so "1,5" and "1.5" read alike. Thousands separators
  // are not supported: "1.234,5" ends up with two decimal separators and fails to convert.
  for (char& c : T)
    if (c == ',' || c == '.') c = DecimalSeparator;
  return StrToFloat(T);
}

String frRemoveQuotes(const String& S) {
  // The minimum of three characters means that a bare pair of quotes comes back unchanged rather
  // than as an empty text.
  if (S.size() >= 3 && S.front() == '"' && S.back() == '"') return S.substr(1, S.size() - 2);
  return S;
}

String frGetNextItem(const String& S, Integer& Pos) {
  if (Pos < 1) Pos = 1;
  const auto From = static_cast<String::size_type>(Pos - 1);
  if (From >= S.size()) {
    Pos = static_cast<Integer>(S.size()) + 1;
    return String();
  }
  auto End = S.find(';', From);
  if (End == String::npos) End = S.size();
  // End is a zero-based index, so +1 makes it a Pos and another +1 steps over the ";". For "ab;c"
  // the first call returns "ab" and sets Pos to 4; the second returns "c" and sets it to 6, past
  // the end, which stops loops like the one in frSetListItems.
  Pos = static_cast<Integer>(End) + 2;
  return S.substr(From, End - From);
}

void frSetListItems(const String& S, TStrings* List) {
  List->Clear();
  // Empty items between separators are kept, but a trailing ";" adds none: "a;;b" gives three
  // items, "a;" gives one.
  Integer Pos = 1;
  while (Pos <= static_cast<Integer>(S.size())) List->Add(frGetNextItem(S, Pos));
}

// ------------------------------------------------------ components and fields

TComponent* frFindComponent(TComponent* Owner, const String& Path) {
  // Splits the path at its dots and trims each part, then walks down one FindComponent per part.
  // An empty part, as in "Form1..Table1", makes the whole path invalid.
  std::vector<String> Parts;
  String::size_type From = 0;
  for (;;) {
    auto Dot = Path.find('.', From);
    Parts.push_back(Trim(Path.substr(From, Dot == String::npos ? String::npos : Dot - From)));
    if (Dot == String::npos) break;
    From = Dot + 1;
  }
  for (const String& P : Parts)
    if (P.empty()) return nullptr;
  TComponent* C = nullptr;
  // A name without a dot is looked up below Owner only; no other form is searched for it.
  if (Parts.size() == 1) return Owner ? Owner->FindComponent(Parts[0]) : nullptr;
  // For a dotted path, Owner itself is preferred over a global form of the same name, and a global
  // form over a component below Owner.
  if (Owner && SameText(Owner->Name(), Parts[0]))
    C = Owner;
  else
    C = FindGlobalComponent(Parts[0]);
  // "Name.Sub" below the owner as well.
  if (!C && Owner) C = Owner->FindComponent(Parts[0]);
  for (size_t I = 1; C && I < Parts.size(); ++I) C = C->FindComponent(Parts[I]);
  return C;
}

TDataSet* frFindDataSet(TComponent* Owner, const String& Name) {
  TComponent* C = frFindComponent(Owner, Name);
  // A report dataset offers the fields of the dataset it walks.
  if (auto* R = dynamic_cast<TfrDBDataSet*>(C)) {
    // GetDataSet may raise EDSError; callers are promised nullptr when no dataset can be had, so
    // the exception ends here.
    try {
      return R->GetDataSet();
    } catch (const EDSError&) {
      return nullptr;
    }
  }
  return dynamic_cast<TDataSet*>(C);
}

bool frGetDataSetAndField(TComponent* Owner, const String& ComplexName, TDataSet*& DataSet,
                          String& FieldName) {
  DataSet = nullptr;
  FieldName.clear();
  const String S = Trim(ComplexName);
  String::size_type Dot;
  String Field;
  if (S.size() >= 2 && S.back() == '"') {
    // Quotes allow dots and spaces in a field name, so the opening quote is searched backwards and
    // must follow a dot. In Orders."Ship to" it is at index 7, the dot at 6, and the field is the
    // 7 characters from index 8.
    auto Open = S.rfind('"', S.size() - 2);
    if (Open == String::npos || Open == 0 || S[Open - 1] != '.') return false;
    Dot = Open - 1;
    Field = S.substr(Open + 1, S.size() - Open - 2);
  } else {
    // The last dot separates the field, as the dataset part may contain dots itself:
    // "Form1.Table1.Name" splits into "Form1.Table1" and "Name".
    Dot = S.rfind('.');
    if (Dot == String::npos) return false;
    Field = S.substr(Dot + 1);
  }
  DataSet = frFindDataSet(Owner, S.substr(0, Dot));
  if (!DataSet) return false;
  FieldName = frGetFieldName(DataSet, Field);
  return !FieldName.empty();
}

String frGetFieldName(TDataSet* DataSet, const String& Name) {
  if (!DataSet || Name.empty()) return String();
  // Compares without regard to case but returns the dataset's own spelling, which is what
  // frGetDataSetAndField hands on.
  TStringList Names;
  DataSet->GetFieldNames(&Names);
  for (Integer I = 0; I < Names.Count(); ++I)
    if (SameText(Names.Strings(I), Name)) return Names.Strings(I);
  return String();
}

Variant frGetFieldValue(TField* Field) {
  TDataSet* DataSet = Field->DataSet();
  // Reading a value can open the dataset as a side effect, and it stays open afterwards.
  if (DataSet && !DataSet->Active()) DataSet->Open();
  Variant V = Field->Value();
  if (VarIsNull(V)) {
    switch (Field->DataType()) {
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftFloat:
      case ftCurrency:
        return Variant(0);
      case ftString:
        return Variant(String());
      default:
        // Null of other types, dates for instance, is returned as Null, which frFormatValue shows
        // as an empty text.
        break;
    }
  }
  return V;
}

// ------------------------------------------------------------ string table

namespace {

// Five names per category, so type T of category C is at 55150 + C * 5 + T. The five categories
// end at 55174, directly before the date patterns.
constexpr Integer frTypeNames = 55150;
constexpr Integer frCategoryNames = 55130;
constexpr Integer frDatePatterns = 55175;  // four dates, then four times

}  // namespace

String frLoadStr(Integer Id) { return LoadStr(Id); }

// ----------------------------------------------------------------- controls

namespace {

bool IsEdit(TControl* C) {
  // Walks up the ancestors comparing class names, so every descendant of the edit class counts.
  for (TClass Cls = C->ClassType(); Cls; Cls = Cls->ClassParent())
    if (SameText(Cls->ClassName(), "TCustomEdit")) return true;
  return false;
}

void AddComponentsOf(TComponent* Root, const String& Prefix, TClass ClassRef, TStrings* List) {
  for (Integer I = 0; I < Root->ComponentCount(); ++I) {
    TComponent* C = Root->Components(I);
    // An unnamed component is left out with all it owns, since frFindComponent could not follow a
    // path with an empty part.
    if (C->Name().empty()) continue;
    if (C->InheritsFrom(ClassRef)) List->Add(Prefix + C->Name());
    // Components of a frame belong to the frame.
    if (C->ComponentCount() > 0) AddComponentsOf(C, Prefix + C->Name() + ".", ClassRef, List);
  }
}

}  // namespace

void frEnableControls(std::initializer_list<TControl*> Controls, bool Enabled) {
  for (TControl* C : Controls) {
    if (!C) continue;
    C->SetEnabled(Enabled);
    if (IsEdit(C)) C->SetColor(Enabled ? clWindow : clBtnFace);
  }
}

TControl* frControlAtPos(TWinControl* Parent, TPoint P) {
  if (!Parent) return nullptr;
  // The last child is the topmost.
  for (Integer I = Parent->ControlCount() - 1; I >= 0; --I) {
    TControl* C = Parent->Controls(I);
    const TRect Bounds = C->BoundsRect();
    if (!C->Visible() || !PtInRect(&Bounds, P)) continue;
    auto* W = dynamic_cast<TWinControl*>(C);
    if (W && W->ControlStyle().Contains(csAcceptsControls) && W->ControlCount() > 0) {
      // Child bounds are relative to their own parent, so the point goes through screen
      // coordinates into W's client area before the search descends. If nothing is hit inside, W
      // itself is the answer.
      const TPoint Inner = W->ScreenToClient(Parent->ClientToScreen(P));
      if (TControl* Deeper = frControlAtPos(W, Inner)) return Deeper;
    }
    return C;
  }
  return nullptr;
}

void frGetComponents(TComponent* Owner, TClass ClassRef, TStrings* List) {
  if (!List || !ClassRef) return;
  // Collects the roots first so that Owner, which may be among the forms already, is searched just
  // once. List is added to, not cleared.
  std::vector<TComponent*> Roots;
  if (Screen) {
    for (Integer I = 0; I < Screen->CustomFormCount(); ++I) Roots.push_back(Screen->CustomForms(I));
    for (Integer I = 0; I < Screen->DataModuleCount(); ++I) Roots.push_back(Screen->DataModules(I));
  }
  if (Owner && std::find(Roots.begin(), Roots.end(), Owner) == Roots.end()) Roots.push_back(Owner);
  for (TComponent* Root : Roots) {
    if (Root == Owner)
      AddComponentsOf(Root, String(), ClassRef, List);
    else if (!Root->Name().empty())
      AddComponentsOf(Root, Root->Name() + ".", ClassRef, List);
  }
}



Integer frMakeFormat(Integer Category, Integer Type, Integer Digits, Char Separator) {
  // Masking keeps each part in its own bits. Category 1, type 1, 2 digits and "," (0x2C) give
  // 0x0101022C.
  return static_cast<Integer>((static_cast<Cardinal>(Category & 0x0F) << 24) |
                              (static_cast<Cardinal>(Type & 0xFF) << 16) |
                              (static_cast<Cardinal>(Digits & 0xFF) << 8) |
                              static_cast<Byte>(Separator));
}

Integer frFormatFromControls(Integer Category, Integer Type, const String& Digits, const String& Separator) {
  Integer D = 0;
  // TryStrToInt may fail on an empty edit, which then counts as 0 digits.
  if (!TryStrToInt(Trim(Digits), D)) D = 0;
  return frMakeFormat(Category, Type, D, Separator.empty() ? ',' : Separator[0]);
}

void frGetFormatCategories(TStrings* List) {
  List->Clear();
  for (Integer I = 0; I < frFmtCategoryCount; ++I) List->Add(frLoadStr(frCategoryNames + I));
}

void frGetFormatTypes(Integer Category, TStrings* List) {
  List->Clear();
  if (Category < 0 || Category >= frFmtCategoryCount) return;
  for (Integer I = 0; I < 5; ++I) {
    String S = frLoadStr(frTypeNames + Category * 5 + I);
    if (!S.empty()) List->Add(S);
  }
}

void frParseFormatText(const String& Text, Integer& Code, String& FormatStr) {
  Code = 0;
  FormatStr.clear();
  if (Text.empty()) return;
  String F = Text;
  const char c = F[0];
  // A leading digit is shorthand for a number format, so "15.2" is handled as "N15.2": type 1 with
  // 2 digits and "." as separator. "N#,##0" has no digit after the N and becomes a custom format
  // with the text "#,##0".
  if ((c >= '0' && c <= '9') || c == 'N' || c == 'n') {
    if (c >= '0' && c <= '9') F = "N" + F;
    if (F.size() > 1 && F[1] >= '0' && F[1] <= '9') {
      auto Sep = F.find_last_of(",-.");
      Char SepChar = ',';
      Integer Digits = 0;
      if (Sep != String::npos) {
        SepChar = F[Sep];
        F[Sep] = '.';
        String After;
        for (auto I = Sep + 1; I < F.size() && F[I] >= '0' && F[I] <= '9'; ++I) After += F[I];
        // The length test keeps StrToInt within range and the minimum keeps the result within its
        // 8 bits: 999 becomes 255, while four or more digits leave 0.
        if (!After.empty() && After.size() <= 3) Digits = std::min(StrToInt(After), 255);
      }
      Code = frMakeFormat(frFmtNumber, 1, Digits, SepChar);
    } else {
      Code = frMakeFormat(frFmtNumber, frFmtCustom, 0, ',');
      FormatStr = F.substr(1);
    }
  } else if (c == 'D' || c == 'd' || c == 'T' || c == 't') {
    Code = frMakeFormat(frFmtDate, frFmtCustom, 0, 0);
    FormatStr = F.substr(1);
  } else if (c == 'B' || c == 'b') {
    Code = frMakeFormat(frFmtBoolean, frFmtCustom, 0, 0);
    FormatStr = F.substr(1);
  }
}

TfrFormatChoice::TfrFormatChoice(Integer Code, const String& FormatStr)
    : Category(frFmtCategory(Code)), Type(frFmtType(Code)), FCode(Code), FFormatStr(FormatStr) {
  // The code has four bits for the category, so values from 5 to 15 can arrive; they are treated
  // as text.
  if (Category >= frFmtCategoryCount) Category = frFmtText;
  Update();
}

void TfrFormatChoice::SetCategory(Integer Value) {
  Category = Value >= 0 && Value < frFmtCategoryCount ? Value : frFmtText;
  Type = 0;
  Update();
}

void TfrFormatChoice::SetType(Integer Value) {
  Type = Value;
  Update();
}

// Derives the dependent fields from Category, Type and the code given to the constructor. Each
// SetCategory or SetType therefore reloads Digits, Separator and Custom, and edited texts have to
// be stored after the last such call.
void TfrFormatChoice::Update() {
  NumberEnabled = Category == frFmtNumber;
  if (NumberEnabled) {
    Digits = IntToStr(frFmtDigits(FCode));
    const Char Sep = frFmtSeparator(FCode);
    Separator = Sep ? String(1, Sep) : String(",");
  } else {
    Digits.clear();
    Separator.clear();
  }
  CustomEnabled = Type == frFmtCustom;
  Custom = CustomEnabled ? FFormatStr : String();
}

// Outside the number category both texts are empty, so the code gets 0 digits and "," as
// separator.
Integer TfrFormatChoice::Code() const { return frFormatFromControls(Category, Type, Digits, Separator); }

namespace {

String AsText(const Variant& V) {
  String S = VarToStr(V);
  return VarIsStr(V) ? Trim(S) : S;
}

String FormatNumber(Extended X, Integer Code, const String& FormatStr) {
  // Works on a copy, so the program-wide settings stay as they are.
  TFormatSettings FS = FormatSettings;
  Char Sep = frFmtSeparator(Code);
  FS.DecimalSeparator = Sep ? Sep : ',';
  // A thousands separator equal to the decimal point would make the number unreadable.
  if (FS.ThousandSeparator == FS.DecimalSeparator) FS.ThousandSeparator = ' ';
  const Integer Digits = frFmtDigits(Code);
  switch (frFmtType(Code)) {
    case 0:
      return FormatFloat("##0.##", X, FS);
    case 1:
      // With 2 digits and "," as separator, 1234.5 gives "1234,50" here; type 3 also groups the
      // thousands.
      return FloatToStrF(X, ffFixed, 15, Digits, FS);
    case 2:
      return FormatFloat("#,##0.##", X, FS);
    case 3:
      return FloatToStrF(X, ffNumber, 15, Digits, FS);
    default:
      return FormatFloat(FormatStr, X, FS);
  }
}

String DatePattern(Integer Category, Integer Type, const String& FormatStr) {
  if (Type >= frFmtCustom) return FormatStr;
  // The fourth date type follows the system's long date format instead of a pattern from the
  // string table.
  if (Category == frFmtDate && Type == 3) return LongDateFormat;
  return frLoadStr(frDatePatterns + (Category == frFmtTime ? 4 : 0) + Type);
}

String FormatBoolean(const Variant& V, Integer Type, const String& FormatStr) {
  String Pair = Type >= frFmtCustom ? FormatStr : frLoadStr(frTypeNames + frFmtBoolean * 5 + Type);
  // The fraction is cut off before the test, so 0.5 counts as false. The text before ";" stands
  // for false and the text after it for true; without a ";" the whole text is shown for false and
  // nothing for true.
  const bool IsTrue = std::trunc((V).AsDouble()) != 0;
  auto Semi = Pair.find(';');
  if (Semi == String::npos) return IsTrue ? String() : Pair;
  return IsTrue ? Pair.substr(Semi + 1) : Pair.substr(0, Semi);
}

}  // namespace

String frFormatValue(const Variant& Value, Integer Code, const String& FormatStr) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) return String();
  const Integer Category = frFmtCategory(Code);
  const Integer Type = frFmtType(Code);
  // A value that cannot be converted raises one of the two exceptions caught below and falls
  // through to AsText, as do unknown categories and date, time or boolean types above custom.
  try {
    switch (Category) {
      case frFmtNumber:
        return FormatNumber((Value).AsDouble(), Code, FormatStr);
      case frFmtDate:
      case frFmtTime:
        if (Type > frFmtCustom) break;
        return FormatDateTime(DatePattern(Category, Type, FormatStr), VarToDateTime(Value));
      case frFmtBoolean:
        if (Type > frFmtCustom) break;
        return FormatBoolean(Value, Type, FormatStr);
      default:
        break;
    }
  } catch (const EConvertError&) {
  } catch (const EVariantError&) {
  }
  return AsText(Value);
}
