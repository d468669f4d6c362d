/*
 * Reads an edit mask and fits text to it, both for whole values and for typed or pasted
 * characters. It rests on MaskPositionType, which sorts mask positions into literals, input
 * positions, directives and trailing fields. Mask positions count from 1 and text offsets from 0;
 * TextOffsetOfMaskPos and MaskPosOfTextOffset convert between them, since directives and fields
 * take no room in the text. The free functions scan the mask again on each call. TdxMaskEngine
 * keeps the length, blank character and literal setting that SetMask derives, so SetMask must run
 * before the editing methods, and after any change of mask.
 */
#include "treelist/dxEditor.h"

#include "platform/SysUtils.h"
#include "platform/WinApi.h"

namespace {

// Positions count from 1 and are not checked here; the caller must keep pos between 1 and the
// length.
char At(const String& s, Integer pos) { return s[static_cast<size_t>(pos - 1)]; }

bool IsLiteralType(TdxMaskCharType t) { return t == mcLiteral || t == mcIntlLiteral; }
bool IsMaskType(TdxMaskCharType t) { return t == mcMask || t == mcMaskOpt; }
bool TakesPosition(TdxMaskCharType t) { return IsLiteralType(t) || IsMaskType(t); }

// The character a literal position shows.
char LiteralAt(const String& mask, Integer pos) {
  char ch = At(mask, pos);
  return MaskPositionType(mask, pos) == mcIntlLiteral ? LocaleLiteralChar(ch) : ch;
}

// Position 1 will do, because MaskDirectivesAt reports the '!' wherever it stands in the mask.
bool IsReverse(const String& mask) { return (MaskDirectivesAt(mask, 1) & mdReverseDir) != 0; }

}  // namespace

// The order of the tests matters: an escaped character is a literal before anything else can claim
// it. Fields are looked for in the last four positions alone, so a separator further left is an
// ordinary literal. If the separator is ';', the mask 00;1;_ has separators at 3 and 5 and fields
// at 4 and 6.
TdxMaskCharType MaskPositionType(const String& mask, Integer pos) {
  const Integer n = static_cast<Integer>(mask.size());
  if (pos < 1 || pos > n) return mcNone;
  const char ch = At(mask, pos);
  // A backslash that itself follows a backslash does not escape. In \A the A is a literal, while
  // in \\A the second backslash is the literal and the A takes input.
  if (pos >= 2 && At(mask, pos - 1) == '\\' && !(pos >= 3 && At(mask, pos - 2) == '\\')) return mcLiteral;
  if (ch == MaskFieldSeparator && n >= 4 && pos > n - 4) return mcFieldSeparator;
  if (n >= 4 && pos > n - 4 && pos >= 2 && At(mask, pos - 1) == MaskFieldSeparator &&
      !(pos >= 3 && At(mask, pos - 2) == '\\'))
    return mcField;
  if (ch == '/' || ch == ':') return mcIntlLiteral;
  switch (ch) {
    case '!': case '<': case '>': case '\\': return mcDirective;
    case '#': case '9': case 'a': case 'c': case 'l': return mcMaskOpt;
    case '0': case 'A': case 'C': case 'L': return mcMask;
    default: return mcLiteral;
  }
}

// The '!' counts from anywhere in the mask, but case directives act just on the positions after
// them. In >L<L<>L the first L is upper case, the second lower case and the third is left as
// typed.
TdxMaskDirectives MaskDirectivesAt(const String& mask, Integer pos) {
  TdxMaskDirectives result = 0;
  const Integer n = static_cast<Integer>(mask.size());
  for (Integer p = 1; p <= n; ++p) {
    if (MaskPositionType(mask, p) != mcDirective) continue;
    const char ch = At(mask, p);
    if (ch == '!') result |= mdReverseDir;
    if (p >= pos) continue;
    if (ch == '>') {
      result &= ~mdLowerCase;
      // A '>' right after a '<' directive switches case conversion off instead of to upper case.
      if (!(p >= 2 && At(mask, p - 1) == '<' && MaskPositionType(mask, p - 1) == mcDirective)) result |= mdUpperCase;
    } else if (ch == '<') {
      result &= ~mdUpperCase;
      result |= mdLowerCase;
    }
  }
  if (IsLiteralType(MaskPositionType(mask, pos))) result |= mdLiteralChar;
  return result;
}

// Reached through mcIntlLiteral alone, so an escaped '/' or ':' keeps its own character.
char LocaleLiteralChar(char ch) {
  if (ch == '/') return DateSeparator;
  if (ch == ':') return TimeSeparator;
  return ch;
}

// Counts the text characters up to and including pos, which is also the offset just after that
// position. In !(00) position 3 gives 2, and the whole mask gives 4.
Integer TextOffsetOfMaskPos(const String& mask, Integer pos) {
  const Integer last = std::min<Integer>(pos, static_cast<Integer>(mask.size()));
  Integer count = 0;
  for (Integer p = 1; p <= last; ++p)
    if (TakesPosition(MaskPositionType(mask, p))) ++count;
  return count;
}

// The inverse: in !(00) offset 1 skips the '!', passes the '(' and returns position 3. An offset
// equal to the text length is accepted and gives the first field separator, or the last position
// if the mask has no fields. Anything larger gives -1.
Integer MaskPosOfTextOffset(const String& mask, Integer offset) {
  const Integer n = static_cast<Integer>(mask.size());
  if (offset > TextOffsetOfMaskPos(mask, n)) return -1;
  Integer counter = offset;
  for (Integer p = 1; p <= n; ++p) {
    if (MaskPositionType(mask, p) == mcDirective) continue;
    if (--counter < 0) return p;
  }
  return n;
}

bool IsLiteralOffset(const String& mask, Integer offset) {
  const Integer p = MaskPosOfTextOffset(mask, offset);
  // The test for p > 0 covers both the -1 of an offset past the end and the 0 of an empty mask.
  return p > 0 && IsLiteralType(MaskPositionType(mask, p));
}

bool MaskSavesLiterals(const String& mask) {
  const Integer n = static_cast<Integer>(mask.size());
  if (n < 4) return true;
  Integer found = 0, leftmost = 0;
  // Walks back from the end to the leftmost of at most two separators; the character after it is
  // the save field. Literals are saved when there is no separator or when nothing follows it.
  for (Integer p = n; p >= std::max<Integer>(1, n - 4) && found < 2; --p) {
    if (MaskPositionType(mask, p) == mcFieldSeparator) {
      ++found;
      leftmost = p;
    }
  }
  if (found == 0 || leftmost == n) return true;
  return At(mask, leftmost + 1) != MaskNoSave;
}

char MaskBlankChar(const String& mask) {
  const Integer n = static_cast<Integer>(mask.size());
  // The last character is the blank character only if a second separator stands one or two places
  // before the one in front of it, as in ;;_ or ;1;_ with ';' as separator. A single field is not
  // enough.
  if (n >= 4 && MaskPositionType(mask, n - 1) == mcFieldSeparator &&
      (MaskPositionType(mask, n - 2) == mcFieldSeparator || MaskPositionType(mask, n - 3) == mcFieldSeparator))
    return At(mask, n);
  return DefaultBlank;
}

// Expects a value without literals. With blank '_' and '/' as date separator, 123 in the mask
// 00/00 fills from the left and gives 12/3_. In !00/00 it fills from the right and gives _1/23.
// Characters beyond the mask's length are kept.
String FormatWithMask(const String& mask, const String& value, char blank) {
  String result = value;
  const Integer n = static_cast<Integer>(mask.size());
  if (!IsReverse(mask)) {
    size_t offset = 0;
    for (Integer p = 1; p <= n; ++p) {
      const TdxMaskCharType t = MaskPositionType(mask, p);
      if (IsLiteralType(t)) {
        result.insert(std::min(offset, result.size()), 1, LiteralAt(mask, p));
        ++offset;
      } else if (IsMaskType(t)) {
        if (result.size() <= offset) result.push_back(blank);
        ++offset;
      }
    }
  } else {
    Integer offset = static_cast<Integer>(value.size());
    for (Integer p = n; p >= 1; --p) {
      const TdxMaskCharType t = MaskPositionType(mask, p);
      if (IsLiteralType(t)) {
        result.insert(static_cast<size_t>(std::max<Integer>(offset, 0)), 1, LiteralAt(mask, p));
      } else if (IsMaskType(t)) {
        // The value is used up, so the remaining input positions on the left are filled with
        // blanks.
        if (offset < 1)
          result.insert(result.begin(), blank);
        else
          --offset;
      }
    }
  }
  return result;
}

// Makes the field from start up to but not including stop, both counted from 1, exactly len long.
// For 1/23 with start 1, stop 2 and len 2, the result is 1_/23, or _1/23 with a reverse mask.
String PadMaskField(const String& mask, const String& value, Integer start, Integer stop, Integer len, char blank) {
  const bool reverse = IsReverse(mask);
  const Integer have = stop - start;
  String result = value;
  if (have < len) {
    const size_t at = static_cast<size_t>(reverse ? start - 1 : stop - 1);
    result.insert(std::min(at, result.size()), static_cast<size_t>(len - have), blank);
  } else if (have > len) {
    // Surplus characters are cut at the padded side: 123/4 with len 2 becomes 12/4, or 23/4 with a
    // reverse mask.
    const Integer keep = reverse ? start - 1 : start + len - 1;
    const Integer from = reverse ? stop - len : stop;
    result = value.substr(0, static_cast<size_t>(std::max<Integer>(keep, 0)));
    if (from - 1 < static_cast<Integer>(value.size())) result += value.substr(static_cast<size_t>(from - 1));
  }
  return result;
}

// Takes a value that has its literals but fields of the wrong length. With mask 00/00/00, 1/2/03
// becomes 1_/2/03 at the first literal and 1_/2_/03 at the second. The variable last is the offset
// just after the literal handled before, so the search cannot find that one again.
String AlignToMaskLiterals(const String& mask, const String& value, char blank) {
  String result = value;
  const Integer n = static_cast<Integer>(mask.size());
  Integer last = 0;
  for (Integer p = 1; p <= n; ++p) {
    if (!IsLiteralType(MaskPositionType(mask, p))) continue;
    const Integer off = TextOffsetOfMaskPos(mask, p);
    const char lit = LiteralAt(mask, p);
    size_t found = result.find(lit, static_cast<size_t>(last));
    Integer end;
    if (found == String::npos) {
      end = static_cast<Integer>(result.size()) + 1;
      // A literal the value lacks is added at the end, so what was there becomes the field before
      // it.
      result.push_back(lit);
    } else {
      end = static_cast<Integer>(found) + 1;
    }
    result = PadMaskField(mask, result, last + 1, end, off - (last + 1), blank);
    last = off;
  }
  const Integer count = TextOffsetOfMaskPos(mask, n);
  // The part after the last literal has no literal to end it, so it is fitted to the rest of the
  // mask here.
  if (static_cast<Integer>(result.size()) != count)
    result = PadMaskField(mask, result, last + 1, static_cast<Integer>(result.size()) + 1, count - last, blank);
  for (size_t i = 0; i < result.size(); ++i)
    if (result[i] == ' ' && !IsLiteralOffset(mask, static_cast<Integer>(i))) result[i] = blank;
  return result;
}

// ---- editing operations -------------------------------------------------------

void TdxMaskEngine::SetMask(const String& mask) {
  EditMask = mask;
  // Counts just the positions that appear in the text, so CharCount can be smaller than the mask.
  CharCount = TextOffsetOfMaskPos(mask, static_cast<Integer>(mask.size()));
  SaveLiterals = MaskSavesLiterals(mask);
  BlankChar = MaskBlankChar(mask);
}

String TdxMaskEngine::StripMaskFormat(const String& text) const {
  String result;
  // Literals are dropped whatever SaveLiterals says; this method does not look at it.
  for (size_t i = 0; i < text.size(); ++i)
    if (!IsLiteralOffset(EditMask, static_cast<Integer>(i))) result.push_back(text[i]);
  // Blanks are trimmed at the side that FormatWithMask pads. Those inside the value stay and
  // become spaces, so the characters after them keep their places: 1_/2_ in 00/00 gives "1 2".
  if (IsReverse(EditMask)) {
    size_t first = 0;
    while (first < result.size() && result[first] == BlankChar) ++first;
    result.erase(0, first);
  } else {
    while (!result.empty() && result.back() == BlankChar) result.pop_back();
  }
  if (BlankChar != ' ')
    for (char& c : result)
      if (c == BlankChar) c = ' ';
  return result;
}

String TdxMaskEngine::ApplyMaskFormat(const String& value, bool active) const {
  // The blank character is used while active; otherwise empty positions show as spaces.
  return FormatWithMask(EditMask, value, active ? BlankChar : ' ');
}

// Expects text with its literals in place and counts offset from 1, but returns pos from 0. For
// 12/_4 in 00/00 it stops at offset 4 and sets pos to 3. Positions past the end of the text count
// as blank, and an empty value passes as complete.
bool TdxMaskEngine::CheckMaskComplete(const String& value, Integer& pos) const {
  if (value.empty()) return true;
  const Integer n = static_cast<Integer>(EditMask.size());
  Integer offset = 1;
  for (Integer p = 1; p <= n; ++p) {
    const TdxMaskCharType t = MaskPositionType(EditMask, p);
    if (IsLiteralType(t) || t == mcMaskOpt) {
      ++offset;
    } else if (t == mcMask) {
      const char ch = offset <= static_cast<Integer>(value.size()) ? At(value, offset) : BlankChar;
      const bool blank = ch == BlankChar && !BlankIsValue;
      // BlankIsValue lets the blank character count as input, but a space still fails in a
      // required position other than 'C'.
      if (blank || (ch == ' ' && At(EditMask, p) != 'C')) {
        pos = offset - 1;
        return false;
      }
      ++offset;
    }
  }
  return true;
}

// May change ch: at a literal position it becomes the literal whatever was typed, and letters take
// the case set by the directives. A position outside the mask is refused.
bool TdxMaskEngine::AcceptCharAt(char& ch, Integer pos) const {
  const TdxMaskCharType t = MaskPositionType(EditMask, pos);
  if (IsLiteralType(t)) {
    ch = LiteralAt(EditMask, pos);
    return true;
  }
  if (!IsMaskType(t)) return false;
  const bool digit = ch >= '0' && ch <= '9';
  const bool letter = IsCharAlphaA(ch);
  switch (At(EditMask, pos)) {
    case '0': case '9': return digit;
    case '#': return digit || ch == ' ' || ch == '+' || ch == '-';
    case 'L': case 'l': if (!letter) return false; break;
    case 'A': case 'a': if (!letter) return IsCharAlphaNumericA(ch); break;
    case 'C': case 'c': if (!letter) return true; break;
    default: return false;
  }
  // Only letters get this far, since the cases above return for anything else.
  const TdxMaskDirectives d = MaskDirectivesAt(EditMask, pos);
  if (d & mdUpperCase) ch = AnsiUpCase(ch);
  else if (d & mdLowerCase) ch = AnsiLoCase(ch);
  return true;
}

// Looks no further than the nearest literal. If that one differs from ch the result is -1, even if
// a later one would match.
Integer TdxMaskEngine::FindNextLiteral(Integer pos, char ch) const {
  const Integer n = static_cast<Integer>(EditMask.size());
  for (Integer p = pos + 1; p <= n; ++p)
    if (IsLiteralType(MaskPositionType(EditMask, p))) return LiteralAt(EditMask, p) == ch ? p : -1;
  return -1;
}

bool TdxMaskEngine::TypeCharAt(char& ch, Integer& offset) const {
  if (!HasMask()) return true;
  const Integer pos = MaskPosOfTextOffset(EditMask, offset);
  if (pos > 0 && AcceptCharAt(ch, pos)) return true;
  if (pos > 0 && IsMaskType(MaskPositionType(EditMask, pos))) {
    const Integer lit = FindNextLiteral(pos, ch);
    if (lit > 0) {
      // Typing a separator early jumps past it: in 00/00, '/' at offset 1 is refused by the digit
      // position and moves offset to 3. The result is false without a beep, so the caller has to
      // look at offset as well.
      offset = TextOffsetOfMaskPos(EditMask, lit);
      return false;
    }
  }
  MessageBeep(0);
  return false;
}

void TdxMaskEngine::BlankRange(String& value, Integer offset, Integer len) const {
  // Stops at CharCount, so a range that is too long cannot grow the value past the mask. Literals
  // already in the value are left in place.
  for (Integer i = offset; i < offset + len && i < CharCount; ++i) {
    if (static_cast<Integer>(value.size()) <= i) value.resize(static_cast<size_t>(i) + 1, BlankChar);
    if (!IsLiteralOffset(EditMask, i)) value[static_cast<size_t>(i)] = BlankChar;
  }
}

// Overwrites from offset on and returns the offset after the last character written. In 00/00,
// both 1234 and 12/34 put at 0 give 12/34 and return 5. What does not fit the mask is dropped.
Integer TdxMaskEngine::InsertTextAt(String& value, const String& newValue, Integer offset) const {
  if (newValue.empty()) return offset;
  String inserted;
  size_t taken = 0;
  Integer at = offset;
  while (taken < newValue.size() && at < CharCount) {
    const Integer pos = MaskPosOfTextOffset(EditMask, at);
    char ch = newValue[taken];
    if (IsLiteralType(MaskPositionType(EditMask, pos))) {
      const char lit = LiteralAt(EditMask, pos);
      inserted.push_back(lit);
      // Literals in the pasted text are optional.
      if (ch == lit) ++taken;
    } else {
      // A refused character still takes its place as a blank, so the ones after it do not shift.
      inserted.push_back(AcceptCharAt(ch, pos) ? ch : BlankChar);
      ++taken;
    }
    ++at;
  }
  String result = value.substr(0, std::min(value.size(), static_cast<size_t>(offset))) + inserted;
  if (result.size() < static_cast<size_t>(offset) + inserted.size())
    result.resize(static_cast<size_t>(offset) + inserted.size(), BlankChar);
  const size_t restFrom = static_cast<size_t>(offset) + inserted.size();
  if (restFrom < value.size()) result += value.substr(restFrom);
  if (result.size() > static_cast<size_t>(CharCount)) result.resize(static_cast<size_t>(CharCount));
  value = result;
  return offset + static_cast<Integer>(inserted.size());
}

// Returns CharCount when nothing but literals follows, so the result can lie just past the last
// character.
Integer TdxMaskEngine::NextEditableOffset(Integer offset) const {
  Integer i = std::max<Integer>(offset, 0);
  while (i < CharCount && IsLiteralOffset(EditMask, i)) ++i;
  return std::min(i, CharCount);
}

// With no input position to the left it turns forward: in (00) offset 0 is a literal, so the
// result is 1.
Integer TdxMaskEngine::PriorEditableOffset(Integer offset) const {
  for (Integer i = std::min(offset, CharCount - 1); i >= 0; --i)
    if (!IsLiteralOffset(EditMask, i)) return i;
  return NextEditableOffset(0);
}
