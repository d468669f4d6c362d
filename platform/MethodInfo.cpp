/*
 * Keeps a table, keyed by the C++ type of a method's signature, of the parameters and result that
 * Pascal-style declaration text gives for it. DescribeMethodType parses such text and stores the
 * outcome; GetMethodData looks it up. Both first make sure that the platform's own event types are
 * described. Malformed text ends in an EConvertError. Nothing here locks the table or the
 * first-use flag.
 */
#include "platform/MethodInfo.h"

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <cctype>
#include <cstring>
#include <map>
#include <typeindex>

namespace {

// A function-local static is built on first use, so descriptions made during static initialization
// of another source file find a live table.
std::map<std::type_index, TMethodData>& MethodTable() {
  static std::map<std::type_index, TMethodData> table;
  return table;
}

void DescribePlatformEvents() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a description that comes back through DescribeMethodType
  // returns at once instead of recursing.
  done = true;
  DescribeEvent<TNotifyEvent>("(Sender: TObject)");
  DescribeEvent<TMouseEvent>("(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)");
  DescribeEvent<TMouseMoveEvent>("(Sender: TObject; Shift: TShiftState; X, Y: Integer)");
  DescribeEvent<TKeyEvent>("(Sender: TObject; var Key: Word; Shift: TShiftState)");
  DescribeEvent<TKeyPressEvent>("(Sender: TObject; var Key: Char)");
  DescribeEvent<TCloseEvent>("(Sender: TObject; var Action: TCloseAction)");
}

[[noreturn]] void BadDeclaration(const String& Declaration) {
  throw EConvertError("'" + Declaration + "' is not a valid method declaration");
}

bool IsIdent(const String& S) {
  if (S.empty() || !(std::isalpha(static_cast<unsigned char>(S[0])) || S[0] == '_')) return false;
  // Dots are accepted after the first character, so a qualified name such as "Unit1.TFoo" passes.
  for (char c : S)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  return true;
}

// "var X, Y: array of Integer" into its parameters.
void ReadGroup(const String& Declaration, String Group, std::vector<TParamData>& Params) {
  Group = Trim(Group);
  TParamFlags flags;
  static const std::pair<const char*, TParamFlag> modifiers[] = {{"var ", pfVar}, {"const ", pfConst}, {"out ", pfOut}};
  // Each word includes its trailing space, so a parameter called "Variant1" is not taken for a var
  // one. At most one modifier is read.
  for (const auto& [word, flag] : modifiers)
    if (SameText(Group.substr(0, std::strlen(word)), word)) {
      flags.Include(flag);
      Group = Trim(Group.substr(std::strlen(word)));
      break;
    }
  String names = Group, type;
  if (size_t colon = Group.find(':'); colon != String::npos) {
    names = Group.substr(0, colon);
    type = Trim(Group.substr(colon + 1));
    if (SameText(type.substr(0, 9), "array of ")) {
      flags.Include(pfArray);
      type = Trim(type.substr(9));
    }
    if (!IsIdent(type)) BadDeclaration(Declaration);
  } else if (flags.Empty()) {
    BadDeclaration(Declaration);  // only var, const and out parameters go without a type
  }
  size_t from = 0;
  for (;;) {
    size_t comma = names.find(',', from);
    String name = Trim(names.substr(from, comma == String::npos ? String::npos : comma - from));
    // Also catches stray commas: "X, : Integer" leaves an empty second name, which is no
    // identifier.
    if (!IsIdent(name)) BadDeclaration(Declaration);
    Params.push_back(TParamData{flags, name, type});
    if (comma == String::npos) break;
    from = comma + 1;
  }
}

}  // namespace

const TMethodData* GetMethodData(PTypeInfo Info) {
  DescribePlatformEvents();
  if (!Info || Info->Kind != tkMethod || !Info->Signature) return nullptr;
  auto it = MethodTable().find(std::type_index(*Info->Signature));
  // Map entries stay in place when others are added, so the pointer remains valid; describing the
  // type again changes what it points to.
  return it == MethodTable().end() ? nullptr : &it->second;
}

void DescribeMethodType(PTypeInfo Info, const String& Declaration) {
  // First, so that they never replace what a caller described.
  DescribePlatformEvents();
  if (!Info || Info->Kind != tkMethod || !Info->Signature)
    throw EConvertError("Only a method type can be described as one");
  TMethodData data;
  String d = Trim(Declaration);
  if (!d.empty()) {
    if (d[0] != '(') BadDeclaration(Declaration);
    size_t close = d.find(')');
    if (close == String::npos) BadDeclaration(Declaration);
    String list = d.substr(1, close - 1), rest = Trim(d.substr(close + 1));
    if (!Trim(list).empty()) {
      size_t from = 0;
      for (;;) {
        size_t semi = list.find(';', from);
        ReadGroup(Declaration, list.substr(from, semi == String::npos ? String::npos : semi - from), data.Params);
        if (semi == String::npos) break;
        from = semi + 1;
      }
    }
    if (!rest.empty()) {
      if (rest[0] != ':' || !IsIdent(Trim(rest.substr(1)))) BadDeclaration(Declaration);
      data.Kind = mkFunction;
      data.ResultType = Trim(rest.substr(1));
    }
  }
  // Stored only after the whole text has parsed, so a bad declaration leaves an earlier
  // description intact.
  MethodTable()[std::type_index(*Info->Signature)] = data;
}
