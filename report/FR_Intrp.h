// Report scripts: compiled once into a list of lines, run any number of times.
//
// Compiled line forms (the first character decides):
//   code 1, target low byte, target high byte, postfix condition:
//       when the condition is 0 continue at the target, else at the next line
//   code 2, target low byte, target high byte: continue at the target
//   code 3, postfix expression: evaluate and discard (procedure calls)
//   otherwise: variable name, one blank, postfix expression (assignment)
// Targets are 0-based line indexes.
#pragma once

#include "platform/Classes.h"
#include "platform/System.h"
#include "platform/Variants.h"
#include "report/FR_Pars.h"

class TfrInterpretator {
public:
  TfrInterpretator();
  virtual ~TfrInterpretator() = default;
  TfrInterpretator(const TfrInterpretator&) = delete;
  TfrInterpretator& operator=(const TfrInterpretator&) = delete;

  // Values, variables and functions; here they do nothing.
  virtual void GetValue(const String& Name, Variant& Value);
  virtual void SetValue(const String& Name, const Variant& Value);
  virtual void DoFunction(const String& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                          Variant& Val);

  // Compiles MemoFrom into MemoTo; MemoErr receives one line per error
  // ("Line n/m: message"). After an error MemoTo is left empty.
  virtual void PrepareScript(TStrings* MemoFrom, TStrings* MemoTo, TStrings* MemoErr);
  // Runs compiled lines.
  virtual void DoScript(TStrings* Memo);
  // Runs the function splitter over the expression of every compiled line.
  void SplitExpressions(TStrings* Memo, TStrings* MatchFuncs, TStrings* SplitTo, TfrVariables* Variables);

  // Asked every CancelCheckInterval steps of a run; true stops the run
  // quietly (the report's Cancel button).
  virtual bool ScriptCancelled() { return false; }

  // A run that takes more steps than this raises EParserError (an
  // endless GOTO or WHILE must not hang the program).
  Int64 MaxSteps = 10000000;
  static constexpr Int64 CancelCheckInterval = 1024;
  static constexpr int MaxLabels = 101;

  TfrParser Parser;
};

