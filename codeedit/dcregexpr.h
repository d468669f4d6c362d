// The editor's small pattern language for searching: braces group, "*" and
// "+" repeat an element or a group, sets in brackets, "^" and "$" anchors.
// There is no alternation and no "?".
#pragma once

#include "platform/Classes.h"

#include <bitset>
#include <utility>
#include <vector>

class TRegExpr : public TObject {
  DECLARE_CLASS(TRegExpr, TObject)
  // Raises "<pattern> is invalid mask at (<position>)" for a pattern it cannot read.
  TRegExpr(const String& Pattern, bool CaseSensitive);

  // Searches one line from the 1-based Pos (0 or less: the start) forward or
  // backward over start positions; on success Pos is the 1-based start and Len
  // the length of the match, else both are 0.
  bool Match(const String& S, Integer& Pos, bool Forward, Integer& Len);
  // The same in the shape of the toolkit's line-search callback.
  bool MatchLine(const String& Text, const String& Line, Integer& Pos, Integer& MatchLength, bool Backward);

  const String& Pattern() const { return FPattern; }
  bool CaseSensitive() const { return FCaseSensitive; }

  enum TNodeKind : Byte { nkLiteral, nkAny, nkSet, nkStart, nkEnd, nkOpen, nkClose, nkEscape, nkPlus, nkStar };
  struct TNode {
    Integer Next = -1;
    TNodeKind Kind = nkLiteral;
    Byte Char = 0;  // a literal's character; a set's negation flag
    std::bitset<256> Set;
  };
  const std::vector<TNode>& Nodes() const { return FNodes; }

private:
  void Compile();
  [[noreturn]] void Invalid(size_t Position) const;
  Integer Add(TNodeKind Kind, Byte Char = 0);
  Byte Fold(Byte C) const;
  bool MatchNode(const TNode& N, Integer P, bool& Consumed);
  bool MatchRange(Integer First, Integer Last, Integer& P);

  std::vector<TNode> FNodes;
  std::vector<std::pair<Integer, Integer>> FStack;  // (position, node) to resume from
  bool FCaseSensitive;
  String FPattern;
  // While matching: the line, the match's end, and whether the line's end was met.
  const String* FText = nullptr;
  Integer FMatchEnd = 0;
  bool FEndMarked = false;
};
