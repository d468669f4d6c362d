/*
 * Compiles a small pattern language into a flat vector of nodes and searches one line with it by
 * backtracking. The constructor compiles once; Match then tries start positions one after the
 * other, MatchRange walks the nodes from a start and MatchNode tests one node at one position.
 * Repetition leaves resume points on FStack, which Match takes back when a walk fails. The line,
 * the match's end and the end-of-line mark are members during a search, so one object can run just
 * one search at a time.
 */
#include "codeedit/dcregexpr.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_CLASS(TRegExpr, p) {}

namespace {
// Zero is ruled out first because strchr also finds the terminator.
bool IsSpecial(Char C) { return C && std::strchr("$*+.[]^{}", C); }
bool IsSetSpecial(Char C) { return C && std::strchr("$*+.[]^{}-", C); }
bool IsQuantifier(Char C) { return C == '*' || C == '+'; }
}  // namespace

TRegExpr::TRegExpr(const String& Pattern, bool CaseSensitive) : FCaseSensitive(CaseSensitive), FPattern(Pattern) {
  Compile();
}

void TRegExpr::Invalid(size_t Position) const {
  throw Exception(Format("%s is invalid mask at (%d)", FPattern, static_cast<Integer>(Position)));
}

// Folds ASCII letters only. Pattern characters are folded when compiled and the line's when
// tested, so both sides must go through here.
Byte TRegExpr::Fold(Byte C) const { return !FCaseSensitive && C >= 'a' && C <= 'z' ? Byte(C - 32) : C; }

Integer TRegExpr::Add(TNodeKind Kind, Byte Char) {
  TNode n;
  n.Kind = Kind;
  n.Char = Char;
  FNodes.push_back(n);
  return static_cast<Integer>(FNodes.size()) - 1;
}

void TRegExpr::Compile() {
  FNodes.clear();
  const String& s = FPattern;
  const size_t n = s.size();
  Integer groupStart = -1;
  std::vector<Integer> open;
  Integer depth = 0;
  auto next = [&](size_t k) -> Char { return k + 1 < n ? s[k + 1] : Char(0); };
  for (size_t k = 0; k < n; k++) {
    Char c = s[k];
    switch (c) {
      case '\\':
        if (IsSpecial(next(k))) {
          Add(nkEscape);
          k++;
          Add(nkLiteral, Fold(Byte(s[k])));
          groupStart = -1;
        }
        break;
      case '$': Add(nkEnd); groupStart = -1; break;
      case '^': Add(nkStart); groupStart = -1; break;
      case '.': Add(nkAny); groupStart = -1; break;
      case '*':
      case '+': {
        // The element repeated is the group just closed or, without one, the last node. Its nodes
        // get the index of its last node as Next, and the quantifier follows right behind: "a*"
        // becomes open, literal and close with Next 2 each, then the star at 3. Nodes of an inner
        // repeat keep their own Next.
        Integer target = groupStart >= 0 ? groupStart : static_cast<Integer>(FNodes.size()) - 1;
        if (target < 0) Invalid(k + 1);
        TNodeKind kind = FNodes[static_cast<size_t>(target)].Kind;
        if (kind == nkStart || kind == nkEnd || kind == nkEscape || kind == nkPlus || kind == nkStar) Invalid(k + 1);
        Integer last = static_cast<Integer>(FNodes.size()) - 1;
        for (Integer i = target; i <= last; i++)
          if (FNodes[static_cast<size_t>(i)].Next == -1) FNodes[static_cast<size_t>(i)].Next = last;
        Add(c == '*' ? nkStar : nkPlus);
        groupStart = -1;
        break;
      }
      case '{':
        open.push_back(Add(nkOpen));
        depth++;
        groupStart = -1;
        break;
      case '}':
        Add(nkClose);
        groupStart = -1;
        if (!open.empty()) {
          groupStart = open.back();
          open.pop_back();
        }
        depth--;
        break;
      case '[': {
        TNode set;
        set.Kind = nkSet;
        k++;
        if (k < n && s[k] == '^') {
          set.Char = 1;
          k++;
        }
        Integer prev = -1;
        bool closed = false;
        while (k < n) {
          Char m = s[k];
          if (m == ']') {
            closed = true;
            break;
          }
          // A range needs a start already read; a reversed one such as "z-a" adds nothing to the
          // set.
          if (m == '-') {
            if (prev < 0) Invalid(k + 1);
            if (k + 1 >= n) Invalid(k + 2);
            Byte to = Fold(Byte(s[k + 1]));
            // The counter is wider than a Byte, or a range up to 255 would not end.
            for (Integer ch = prev; ch <= to; ch++) set.Set.set(static_cast<size_t>(ch));
            prev = to;
            k += 2;
            continue;
          }
          if (m == '\\' && k + 1 < n && IsSetSpecial(s[k + 1])) m = s[++k];
          else if (m == '\\' && k + 1 < n) m = s[++k];
          Byte f = Fold(Byte(m));
          set.Set.set(f);
          prev = f;
          k++;
        }
        if (!closed) Invalid(n + 1);
        if (set.Set.none()) Invalid(k + 1);
        if (IsQuantifier(next(k))) {
          groupStart = Add(nkOpen);
          FNodes.push_back(set);
          Add(nkClose);
        } else {
          FNodes.push_back(set);
          groupStart = -1;
        }
        break;
      }
      default:
        if (IsQuantifier(next(k))) {
          groupStart = Add(nkOpen);
          Add(nkLiteral, Fold(Byte(c)));
          Add(nkClose);
        } else {
          Add(nkLiteral, Fold(Byte(c)));
          groupStart = -1;
        }
        break;
    }
  }
  // The zero literal ends the program: reaching it is what records the match's end.
  Add(nkLiteral, 0);
  if (depth != 0) Invalid(n + 1);
}

// ---------------------------------------------------------------------------
// Matching

bool TRegExpr::MatchNode(const TNode& N, Integer P, bool& Consumed) {
  const String& s = *FText;
  const Integer n = static_cast<Integer>(s.size());
  Consumed = false;
  bool atEnd = P >= n;
  switch (N.Kind) {
    case nkLiteral: {
      if (N.Char == 0) {
        FMatchEnd = P;
        return true;
      }
      if (atEnd || FEndMarked) return false;
      Consumed = Fold(Byte(s[static_cast<size_t>(P)])) == N.Char;
      return Consumed;
    }
    case nkAny:
      if (FEndMarked) return false;
      // So "ab." matches the line "ab" with length 2; once the mark is set, further character
      // nodes fail.
      if (atEnd) {
        // The line's end counts as a character that is not there.
        FEndMarked = true;
        return true;
      }
      Consumed = true;
      return true;
    case nkSet: {
      if (FEndMarked) return false;
      if (atEnd) {
        if (!N.Char) return false;
        FEndMarked = true;
        return true;
      }
      bool member = N.Set.test(Fold(Byte(s[static_cast<size_t>(P)])));
      Consumed = member != (N.Char != 0);
      return Consumed;
    }
    case nkStart: return P == 0;
    case nkEnd: return P >= n;
    default: return true;
  }
}

bool TRegExpr::MatchRange(Integer First, Integer Last, Integer& P) {
  const Integer n = static_cast<Integer>(FText->size());
  Integer k = First;
  while (k <= Last) {
    const TNode& node = FNodes[static_cast<size_t>(k)];
    // Inside the repeated element's own walk Last equals Next, so the node is matched plainly
    // instead of starting the repeat again.
    if (node.Next != -1 && node.Next != Last) {
      Integer end = node.Next;
      bool star = FNodes[static_cast<size_t>(end + 1)].Kind == nkStar;
      if (P >= n) {
        if (!star) return false;
        k = end + 2;
        continue;
      }
      if (!star) {
        Integer q = P;
        if (!MatchRange(k, end, q) || q == P) return false;
        P = q;
      }
      while (P < n) {
        // Greedy: before each further round the place behind the quantifier is kept, so that a
        // later failure can resume with fewer rounds.
        FStack.emplace_back(P, end + 2);
        Integer q = P;
        // A round that takes no character ends the loop, which would otherwise not stop.
        if (!MatchRange(k, end, q) || q == P) break;
        P = q;
      }
      k = end + 2;
      continue;
    }
    bool consumed;
    if (!MatchNode(node, P, consumed)) return false;
    if (node.Kind == nkLiteral && node.Char == 0) return true;
    if (consumed) P++;
    k++;
  }
  return true;
}

bool TRegExpr::Match(const String& S, Integer& Pos, bool Forward, Integer& Len) {
  Len = 0;
  const Integer n = static_cast<Integer>(S.size());
  if (FPattern == "$" && (Forward || Pos == n)) {
    Pos = n + 1;
    return true;
  }
  Pos = std::min(Pos, n);
  // An empty line is settled without the nodes: just the bare anchors match it.
  if (n == 0) return FPattern == "^" || FPattern == "$" || FPattern == "^$";
  FText = &S;
  FStack.clear();
  const Integer last = static_cast<Integer>(FNodes.size()) - 1;
  Integer p = Pos > 0 ? Pos - 1 : 0;
  while (true) {
    Pos = p + 1;
    Integer q = p;
    FEndMarked = false;
    bool ok = MatchRange(0, last, q);
    while (!ok && !FStack.empty()) {
      // The newest point goes first, so longer repeats are tried before shorter ones. A failed
      // start empties the stack before the next start.
      auto [at, node] = FStack.back();
      FStack.pop_back();
      FEndMarked = false;
      ok = MatchRange(node, last, at);
    }
    if (ok) {
      Len = std::max<Integer>(FMatchEnd - p, 0);
      FText = nullptr;
      return true;
    }
    if (Forward) {
      if (++p >= n) break;
    } else {
      if (--p < 0) break;
    }
  }
  FStack.clear();
  FText = nullptr;
  Pos = 0;
  Len = 0;
  return false;
}

bool TRegExpr::MatchLine(const String&, const String& Line, Integer& Pos, Integer& MatchLength, bool Backward) {
  return Match(Line, Pos, !Backward, MatchLength);
}
