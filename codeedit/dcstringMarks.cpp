// The source's bookmarks, code templates with the built-in template sets, and
// the editing defaults that sources with UseGlobalOptions follow.
#include "codeedit/dcstring.h"

#include <algorithm>

IMPLEMENT_CLASS(TMemoPositionList, p) {}
IMPLEMENT_CLASS(TMemoBookMarkList, p) {}

// ---------------------------------------------------------------------------
// Bookmark lists

Integer TMemoPositionList::Compare(Pointer Item1, Pointer Item2) {
  // Order is by line first and by column within a line, so a bookmark at X 5, Y 2 sorts before one
  // at X 0, Y 3.
  auto* a = static_cast<TMemoBookmark*>(Item1);
  auto* b = static_cast<TMemoBookmark*>(Item2);
  if (a->Y != b->Y) return a->Y < b->Y ? -1 : 1;
  if (a->X != b->X) return a->X < b->X ? -1 : 1;
  return 0;
}

// Bookmarks at the same spot are ordered by number, so two different numbers set at one caret
// position do not compare as equal. A result of 0 means position and number both match.
Integer TMemoBookMarkList::Compare(Pointer Item1, Pointer Item2) {
  if (Integer c = TMemoPositionList::Compare(Item1, Item2)) return c;
  Integer n1 = static_cast<TMemoBookmark*>(Item1)->Number, n2 = static_cast<TMemoBookmark*>(Item2)->Number;
  return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
}

// The list owns its records. The record is freed while its index still refers to it, and then the
// slot is removed. Any pointer to that bookmark is dangling after this call.
void TMemoPositionList::Delete(Integer Index) {
  delete Bookmark(Index);
  TSortedListEx::Delete(Index);
}

// Frees the records before emptying the list. Clear() alone is not a substitute, because Resort
// relies on it leaving the records alive.
void TMemoPositionList::ClearRecords() {
  for (Integer i = 0; i < Count(); i++) delete Bookmark(i);
  Clear();
}

// Restores the sort order after positions were edited in place. The pointers are saved first
// because Clear() empties the list, and adding them again lets each one be placed by its new
// position. The records themselves are neither copied nor freed.
void TMemoPositionList::Resort() {
  std::vector<Pointer> items;
  for (Integer i = 0; i < Count(); i++) items.push_back(Items(i));
  Clear();
  for (Pointer p : items) Add(p);
}

// ---------------------------------------------------------------------------
// Bookmarks of the source

TMemoBookmark* TCustomMemoSource::FindBookmark(Integer N) const {
  // The list is sorted by position and not by number, so this has to be a linear scan. The
  // returned pointer still belongs to the list and is valid until that bookmark is deleted.
  for (Integer i = 0; i < FBookmarks->Count(); i++)
    if (FBookmarks->Bookmark(i)->Number == N) return FBookmarks->Bookmark(i);
  return nullptr;
}

// Returns 0 both for a line outside the text and for a line without a bookmark. When a line holds
// several, the first in list order wins, which is the leftmost one and, at equal columns, the
// lowest number.
Integer TCustomMemoSource::GetLineBookmark(Integer Line) const {
  if (Line < 0 || Line >= LineCount()) return 0;
  for (Integer i = 0; i < FBookmarks->Count(); i++)
    if (FBookmarks->Bookmark(i)->Y == Line) return FBookmarks->Bookmark(i)->Number;
  return 0;
}

// The column range is half open: with FromColumn 4 and ToColumn 8, columns 4 to 7 match and 8 does
// not. The first match in list order is returned, or 0 if there is none.
Integer TCustomMemoSource::FindBookmarkInRange(Integer Line, Integer FromColumn, Integer ToColumn) const {
  for (Integer i = 0; i < FBookmarks->Count(); i++) {
    TMemoBookmark* b = FBookmarks->Bookmark(i);
    if (b->Y == Line && b->X >= FromColumn && b->X < ToColumn) return b->Number;
  }
  return 0;
}

// Setting a number that is already in use moves it: the old record goes and a new one is added at
// the caret, so a number has at most one bookmark. Both the old and the new line are reported as
// changed within one update.
void TCustomMemoSource::SetBookmark(Integer N) {
  BeginUpdate(urSetBookmark);
  if (TMemoBookmark* old = FindBookmark(N)) {
    // This must come before Delete, which frees the record that old->Y is read from.
    LinesChanged(old->Y, old->Y, cfLineState);
    FBookmarks->Delete(FBookmarks->IndexOf(old));
  }
  FBookmarks->Add(new TMemoBookmark{FCaret->X, FCaret->Y, N});
  LinesChanged(FCaret->Y, FCaret->Y, cfLineState);
  EndUpdate();
}

// An unknown number returns before BeginUpdate, so no empty update is started.
void TCustomMemoSource::ClearBookmark(Integer N) {
  TMemoBookmark* b = FindBookmark(N);
  if (!b) return;
  BeginUpdate(urClearBookmark);
  LinesChanged(b->Y, b->Y, cfLineState);
  FBookmarks->Delete(FBookmarks->IndexOf(b));
  EndUpdate();
}

void TCustomMemoSource::ToggleBookmark(Integer N) {
  TMemoBookmark* b = FindBookmark(N);
  if (b && b->Y == FCaret->Y) ClearBookmark(N);
  else SetBookmark(N);
}

void TCustomMemoSource::GotoBookmark(Integer N) {
  TMemoBookmark* b = FindBookmark(N);
  if (!b) return;
  // The position is copied out first, so nothing after this point depends on the record still
  // existing.
  Integer x = b->X, y = b->Y;
  // FJumping is set only for the duration of SetCaret. The catch block resets it before
  // rethrowing, since otherwise a failed jump would leave the source marked as jumping.
  FJumping = true;
  try {
    SetCaret(x, y);
  } catch (...) {
    FJumping = false;
    throw;
  }
  FJumping = false;
}

void TCustomMemoSource::ShiftBookmarksOnBreak(Integer X, Integer Y) {
  bool moved = false;
  for (Integer i = 0; i < FBookmarks->Count(); i++) {
    TMemoBookmark* b = FBookmarks->Bookmark(i);
    if (b->Y > Y || (b->Y == Y && b->X >= X)) {
      b->Y++;
      moved = true;
    }
  }
  // Resort empties and refills the list, so it has to wait until the loop over that list has
  // finished. It is skipped when nothing moved.
  if (moved) FBookmarks->Resort();
}

void TCustomMemoSource::ShiftBookmarksOnJoin(Integer Y) {
  bool moved = false;
  for (Integer i = 0; i < FBookmarks->Count(); i++) {
    TMemoBookmark* b = FBookmarks->Bookmark(i);
    if (b->Y > Y) {
      b->Y--;
      moved = true;
    }
  }
  // Records arriving from line Y + 1 can belong before ones already on line Y, so the sort order
  // has to be rebuilt here.
  if (moved) FBookmarks->Resort();
}

// ---------------------------------------------------------------------------
// Code templates

IMPLEMENT_CLASS(TMemoCodeTemplate, p) {
  using T = TMemoCodeTemplate;
  p.Prop("Description", &T::Description, &T::SetDescription);
  p.Prop("Code", &T::Code, &T::SetCode);
}
IMPLEMENT_CLASS(TMemoCodeTemplates, p) {}

// The template owns its FCode list from construction until the destructor frees it.
TMemoCodeTemplate::TMemoCodeTemplate(TCollection* ACollection)
    : TDCNamedItem(ACollection), FCode(new TStringList) {}

TMemoCodeTemplate::~TMemoCodeTemplate() { delete FCode; }

// The code lines are copied into this template's own list, so the two templates never share one
// and each can be freed independently. A source of another type is left to the base class.
void TMemoCodeTemplate::Assign(TPersistent* Source) {
  if (auto* t = dynamic_cast<TMemoCodeTemplate*>(Source)) {
    SetName(t->Name());
    FDescription = t->FDescription;
    FCode->Assign(t->FCode);
    return;
  }
  TDCNamedItem::Assign(Source);
}

// Appends a template and returns it, still owned by the collection. The cast relies on the
// collection creating TMemoCodeTemplate items.
TMemoCodeTemplate* TMemoCodeTemplates::Add(const String& Name, const String& Description,
                                           const std::vector<String>& Code) {
  auto* t = static_cast<TMemoCodeTemplate*>(TCollection::Add());
  t->SetName(Name);
  t->SetDescription(Description);
  for (const String& line : Code) t->Code()->Add(line);
  return t;
}

namespace {

// One built-in template, with one Code entry per line of text. A '|' in the code is carried into
// the template unchanged; the fill routines do not interpret it.
struct TTemplateRow {
  const char* Name;
  const char* Description;
  std::vector<const char*> Code;
};

// clang-format off
const TTemplateRow DelphiTemplates[] = {
    {"arrayc", "array declaration (const)", {"array[0..|] of = ();"}},
    {"arrayd", "array declaration (var)", {"array[0..|] of ;"}},
    {"casee", "case statement (with else)", {"case | of", "  : ;", "  : ;", "else ;", "end;"}},
    {"cases", "case statement", {"case | of", "  : ;", "  : ;", "end;"}},
    {"classc", "class declaration (with Create/Destroy overrides)", {"T| = class(T)", "private", "", "protected", "", "public", "  constructor Create; override;", "  destructor Destroy; override;", "published", "", "end;"}},
    {"classd", "class declaration (no parts)", {"T| = class(T)", "", "end;"}},
    {"classf", "class declaration (all parts)", {"T| = class(T)", "private", "", "protected", "", "public", "", "published", "", "end;"}},
    {"forb", "for statement", {"for | :=  to  do", "begin", "", "end;"}},
    {"fors", "for (no begin/end)", {"for | :=  to  do"}},
    {"function", "function declaration", {"function |(): ;", "begin", "", "end;"}},
    {"ifb", "if statement", {"if | then", "begin", "", "end;"}},
    {"ife", "if then (no begin/end) else (no begin/end)", {"if | then", "", "else"}},
    {"ifeb", "if then else", {"if | then", "begin", "", "end", "else", "begin", "", "end"}},
    {"ifs", "if (no begin/end)", {"if | then"}},
    {"procedure", "procedure declaration", {"procedure |();", "begin", "", "end;"}},
    {"trycf", "try finally (with Create/Free)", {"|variable := typename.Create;", "try", "", "finally", "  variable.Free;", "end;"}},
    {"trye", "try except", {"try", "  |", "except", "", "end;"}},
    {"tryf", "try finally", {"try", "  |", "finally", "", "end;"}},
    {"whileb", "while statement", {"while | do", "begin", "", "end;"}},
    {"whiles", "while (no begin)", {"while | do"}},
    {"withb", "with statement", {"with | do", "begin", "", "end;"}},
    {"withs", "with (no begin)", {"with | do"}},
};
// Row order matters to FindTemplates, which reports an exact match only if it is the first name
// with the prefix. "ife" therefore has to stay ahead of "ifeb". Names may repeat those of other
// tables, because filling from a table clears the collection first.
const TTemplateRow CppBuilderTemplates[] = {
    {"classc", "class declaration (with constructor/destructor)", {"class T| : public T", "{", "private:", "", "protected:", "", "public:", "  __fastcall T();", "  __fastcall ~T();", "__published:", "", "};"}},
    {"classd", "class declaration (no parts)", {"class T| : public T", "{", "};"}},
    {"classf", "class declaration (all parts)", {"class T| : public T", "{", "private:", "", "protected:", "", "public:", "", "__published:", "", "};"}},
    {"forb", "for statement", {"for (|; ;)", "{", "", "}"}},
    {"fors", "for (no opening/closing braces)", {"for (|; ;)"}},
    {"function", "function declaration", {"|()", "{", "", "}"}},
    {"ifb", "if statement", {"if (|)", "{", "", "}"}},
    {"ife", "if (no opening/closing braces) else (no opening/closing braces)", {"if (|)", "", "else"}},
    {"ifeb", "if else", {"if (|)", "{", "", "}", "else", "{", "", "}"}},
    {"ifs", "if (no opening/closing braces)", {"if (|)"}},
    {"struct", "structure declaration", {"struct |", "{", "};"}},
    {"switche", "switch statement (with default)", {"switch (|)", "{", "  case : ;", "  break;", "  case : ;", "  break;", "  default: ;", "}"}},
    {"switchs", "switch statement", {"switch (|)", "{", "  case : ;", "  break;", "  case : ;", "  break;", "}"}},
    {"templ", "template class declaration", {"template <class T>", "class |", "{", "};"}},
    {"trye", "try catch", {"try", "{", "  |", "}", "catch()", "{", "}"}},
    {"whileb", "while statement", {"while (|)", "{", "", "}"}},
    {"whiles", "while (no opening/closing braces)", {"while (|)"}},
};
const TTemplateRow ClipperTemplates[] = {
    {"access assign", "access assign declaration", {"access assign | ", ""}},
    {"begins", "begin sequence (ohne recover)", {"begin sequence", "", "end sequence;"}},
    {"beginr", "begin sequence (mit recover)", {"begin sequence", "", "recover", "", "end sequence;"}},
    {"caseo", "case statement (mit otherwise)", {"do case ", "case | ", "otherwise", "endcase;"}},
    {"cases", "case statement", {"do case ", "case | ", "endcase;"}},
    {"class", "class declaration", {"class | from xbp", "protected:", "", "exported:", "", "endclass"}},
    {"fori", "for statement (mit i)", {"for i := 1 to |", "", "next i"}},
    {"forj", "for statement (mit j)", {"for j := 1 to |", "", "next j"}},
    {"forl", "for statement (mit len())", {"nLen := len(|)", "for i := 1 to nLen", "", "next i"}},
    {"function", "function declaration", {"function |()", "", "return NIL"}},
    {"ifn", "if statement (normal)", {"if |", "", "endif"}},
    {"ife", "if statement (mit else)", {"if |", "", "else", "", "endif"}},
    {"method", "method implementation", {"method |:()", "", "return self"}},
    {"procedure", "procedure declaration", {"procedure |()", "", "return"}},
    {"whiles", "while statement", {"while |", "", "end"}},
    {"while!", "while ! eof()", {"while ! eof()", "", "   dbskip()", "end"}},
};
// clang-format on

template <size_t N>
void FillFrom(TMemoCodeTemplates* Templates, const TTemplateRow (&Rows)[N]) {
  // Replaces whatever the collection held, including templates the user added. The update bracket
  // groups the clearing and all additions into one change.
  Templates->BeginUpdate();
  Templates->Clear();
  for (const TTemplateRow& r : Rows) Templates->Add(r.Name, r.Description, {r.Code.begin(), r.Code.end()});
  Templates->EndUpdate();
}

// These wrappers give each table a plain function whose address can be registered as a
// TTemplateFillProc.
void FillDelphi(TMemoCodeTemplates* T) { FillFrom(T, DelphiTemplates); }
void FillCppBuilder(TMemoCodeTemplates* T) { FillFrom(T, CppBuilderTemplates); }
void FillClipper(TMemoCodeTemplates* T) { FillFrom(T, ClipperTemplates); }

// These keys are used both to register a set and to look it up, so the two sides must keep using
// the same constants.
const char TemplateLangParam[] = "CodeTemplates.Lang";
const char TemplateProcParam[] = "CodeTemplates.Proc";

// SetTemplatesType undoes this chain of casts, so the two must be changed together. A null routine
// is stored as 0 and comes back as null.
void RegisterSet(const String& Name, TTemplateFillProc FillProc) {
  // The routine's address is kept at its full width.
  RegisterClassParams(TMemoCodeTemplates::StaticClass(), {TemplateLangParam, TemplateProcParam},
                      {Variant(Name), Variant(static_cast<long long>(reinterpret_cast<NativeInt>(FillProc)))});
}

// Registers the built-in sets once, on first use. Every function here that reads or extends the
// registry calls this first.
void EnsureTemplateSets() {
  static bool done = false;
  if (done) return;
  done = true;
  // With a null routine, choosing the set records its name and leaves the current templates as
  // they are.
  RegisterSet("None", nullptr);
  RegisterSet("Custom", nullptr);
  RegisterSet("Delphi", &FillDelphi);
  RegisterSet("C++ Builder", &FillCppBuilder);
  RegisterSet("Clipper", &FillClipper);
}

}  // namespace

void RegisterTemplateSet(const String& Name, TTemplateFillProc FillProc) {
  EnsureTemplateSets();
  RegisterSet(Name, FillProc);
}

// The parameter list can hold entries for other classes as well, so it is filtered by class.
// Entries without a language name are skipped.
std::vector<String> TemplateSetNames() {
  EnsureTemplateSets();
  std::vector<String> names;
  TObjectParamList* list = GetObjectParamList();
  for (Integer i = 0; i < list->Count(); i++) {
    TObjectParamListItem* item = list->Items(i);
    if (item->ItemClass != TMemoCodeTemplates::StaticClass()) continue;
    Variant name = GetParam(item, TemplateLangParam);
    if (!VarIsNull(name)) names.push_back(name.AsString());
  }
  return names;
}

// Selects a set by name and fills the templates from it. Choosing the current name again does
// nothing, so edited templates are not overwritten. An unregistered name is ignored and the
// previous type stays.
void TCustomMemoSource::SetTemplatesType(const String& Value) {
  if (Value == FTemplatesType) return;
  EnsureTemplateSets();
  TObjectParamListItem* item = FindRegisteredClass(TMemoCodeTemplates::StaticClass(), {TemplateLangParam},
                                                   {Variant(Value)}, 1, 2);
  if (!item) return;
  FTemplatesType = Value;
  Variant proc = GetParam(item, TemplateProcParam);
  auto fill = VarIsNull(proc) ? nullptr : reinterpret_cast<TTemplateFillProc>(static_cast<NativeInt>(proc.AsInt64()));
  if (fill) fill(FCodeTemplates);
}

// Collects the templates whose names start with Prefix, ignoring case. An exact name yields just
// that template and sets Exact. An empty prefix, or one that matches nothing, yields the whole
// collection with Exact false.
void TCustomMemoSource::FindTemplates(const String& Prefix, TList* List, bool& Exact) {
  Exact = false;
  List->Clear();
  Integer n = FCodeTemplates->Count();
  auto startsWith = [&](TMemoCodeTemplate* t) {
    return t->Name().size() >= Prefix.size() && SameText(t->Name().substr(0, Prefix.size()), Prefix);
  };
  if (!Prefix.empty())
    for (Integer i = 0; i < n; i++) {
      TMemoCodeTemplate* t = FCodeTemplates->Items(i);
      if (!startsWith(t)) continue;
      // Tested only on the first name that has the prefix. In the Delphi set "ife" stops here with
      // one result, while "if" first meets "ifb" and goes on to list ifb, ife, ifeb and ifs.
      if (SameText(t->Name(), Prefix)) {
        List->Add(t);
        Exact = true;
        return;
      }
      // Starting at i is enough, since all earlier items have already failed the prefix test.
      for (Integer j = i; j < n; j++)
        if (startsWith(FCodeTemplates->Items(j))) List->Add(FCodeTemplates->Items(j));
      return;
    }
  // Reached only when Prefix is empty or no name starts with it.
  for (Integer i = 0; i < n; i++) List->Add(FCodeTemplates->Items(i));
}

// Fills Strings with one row per template found and returns the exact match's index in the
// template collection, not its row, or -1. With the Delphi set, "ife" gives one row and returns
// 11, while "if" gives four rows and returns -1.
Integer TCustomMemoSource::FillTemplateList(TStrings* Strings, const String& Prefix) {
  TList found;
  bool exact = false;
  FindTemplates(Prefix, &found, exact);
  Strings->BeginUpdate();
  Strings->Clear();
  const String marker(1, ListColumnMarker);
  for (Integer i = 0; i < found.Count(); i++) {
    auto* t = static_cast<TMemoCodeTemplate*>(found.Items(i));
    // The object slot carries the template's collection index cast to a pointer. It must be cast
    // back to an integer and never dereferenced or freed.
    Strings->AddObject(t->Description() + "|" + marker + t->Name() + marker,
                       reinterpret_cast<TObject*>(static_cast<NativeInt>(t->Index())));
  }
  Strings->EndUpdate();
  return exact ? static_cast<TMemoCodeTemplate*>(found.Items(0))->Index() : -1;
}

// ---------------------------------------------------------------------------
// Global editing defaults

IMPLEMENT_CLASS(TMemoSourceOptions, p) {
  using O = TMemoSourceOptions;
  p.Prop("Options", &O::Options, &O::SetOptions);
  p.Prop("TabStops", &O::TabStops, &O::SetTabStops);
  p.Prop("Delimeters", &O::Delimeters, &O::SetDelimeters);
  p.Prop("BlockIndent", &O::BlockIndent, &O::SetBlockIndent);
}

namespace {
// The property names that are copied from the global options to a source. A new option has to be
// added here as well as published above, or it will not reach the sources.
const char SourceOptionNames[] = "Options,TabStops,Delimeters,BlockIndent";
}

// Writes the fields directly instead of using the setters, so setting defaults does not push
// anything to the sources.
void TMemoSourceOptions::SetDefaults() {
  FOptions = DefaultStringsOptions;
  FTabStops = "9,17";
  FDelimeters = "/{}+-*():=,;><$.#[]^@&~|%'";
  FBlockIndent = 1;
}

// Pushes all the listed properties, not just the one that changed, to every listed source that
// follows the global options. While the object is locked nothing is pushed.
void TMemoSourceOptions::Changed() {
  if (IsLocked()) return;
  TList* sources = TCustomMemoSource::SourceList();
  for (Integer i = 0; i < sources->Count(); i++) {
    auto* s = static_cast<TCustomMemoSource*>(sources->Items(i));
    if (s->UseGlobalOptions()) CopyPropsByName(this, s, SourceOptionNames);
  }
}

// As in the other setters, an unchanged value returns early, which avoids copying to all sources
// for nothing.
void TMemoSourceOptions::SetOptions(TStringsOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  Changed();
}

void TMemoSourceOptions::SetTabStops(const String& Value) {
  if (Value == FTabStops) return;
  FTabStops = Value;
  Changed();
}

void TMemoSourceOptions::SetDelimeters(const String& Value) {
  if (Value == FDelimeters) return;
  FDelimeters = Value;
  Changed();
}

void TMemoSourceOptions::SetBlockIndent(Integer Value) {
  // Clamped before the comparison, so passing -3 when the indent is already 0 counts as no change.
  Value = std::max(Value, 0);
  if (Value == FBlockIndent) return;
  FBlockIndent = Value;
  Changed();
}

TMemoSourceOptions* GetMemoSourceOptions() {
  return static_cast<TMemoSourceOptions*>(GetOptionsInstance(TMemoSourceOptions::StaticClass()));
}

// Copies without checking UseGlobalOptions; that decision is left to the caller.
void ApplyMemoSourceOptions(TCustomMemoSource* Source) {
  CopyPropsByName(GetMemoSourceOptions(), Source, SourceOptionNames);
}

// The global values are copied only when the option goes from off to on, and the flag is still
// false during the copy. Switching it off keeps the values the source has at that moment.
void TCustomMemoSource::SetUseGlobalOptions(bool Value) {
  if (Value && !FUseGlobalOptions) ApplyMemoSourceOptions(this);
  FUseGlobalOptions = Value;
}
