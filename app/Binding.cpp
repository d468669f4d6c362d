/*
 * Fills the bind variables of a statement and runs scripts made of such statements. BindVariables
 * adds the SQL to its target, sets the two date variables from the host and collects the remaining
 * names for the dialog that NewParamsDialog builds; the answers are read back from the dialog's
 * grid. RunScript splits a script into steps and sends each one it executes through BindVariables
 * on the host's one script query, which it must therefore reset before each step.
 */
#include "app/Binding.h"

#include <memory>
#include <vector>

#include "app/uQParams.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

void TBindingHost::ShowStatus(const String& Text) {
  TPanel* Panel = StatusPanel();
  Panel->SetCaption(Text);
  // Paints now, since RunScript does not return to the message loop between steps.
  Panel->Repaint();
}

// The constructor used decides which pointer is set, and the other stays null. A null argument
// would leave both null, so callers must pass a real object.
void TBindTarget::AddSQL(const String& Text) {
  if (FDataSet) FDataSet->SQL()->Add(Text);
  else FQuery->SQL()->Add(Text);
}

void TBindTarget::Declare(const String& Name, Integer Type) {
  if (FDataSet) FDataSet->DeclareVariable(Name, Type);
  else FQuery->DeclareVariable(Name, Type);
}

void TBindTarget::Set(const String& Name, const Variant& Value) {
  if (FDataSet) FDataSet->SetVariable(Name, Value);
  else FQuery->SetVariable(Name, Value);
}

// The time of day is dropped.
String FormatDateParam(TDateTime Date) { return FormatDateTime("dd-mmm-yyyy", Date); }

std::unique_ptr<TfrmQParams> NewParamsDialog(const std::vector<String>& Names, Integer NodeId,
                                             TOracleSession* LookupSession) {
  std::unique_ptr<TfrmQParams> Dialog(new TfrmQParams(Application));
  TStringGrid* SG = Dialog->SG;
  Dialog->NodeId = NodeId;
  Dialog->qLookup->SetSession(LookupSession);
  SG->Cells[0][0] = "Var Name";
  SG->Cells[1][0] = "Var Type";
  SG->Cells[2][0] = "Var Value";
  // One row more than the names, for the headings: three names give four rows, and Names[0] goes
  // to row 1.
  SG->SetRowCount(Integer(Names.size()) + 1);
  for (Integer Row = 1; Row <= Integer(Names.size()); ++Row) {
    SG->Cells[0][Row] = Names[size_t(Row - 1)];
    SG->Cells[1][Row] = "otString";
  }
  return Dialog;
}

bool BindVariables(TBindingHost& Host, TBindTarget Target, const String& SQL) {
  std::unique_ptr<TStringList> Vars(Oracle::FindVariables(SQL, false));
  // Added before anything is asked, so the text stays in the target even when the user cancels.
  Target.AddSQL(SQL);
  if (Vars->Count() == 0) return true;
  std::vector<String> Ask;
  for (Integer I = 0; I < Vars->Count(); ++I) {
    const String Name = Vars->Strings(I);
    if (Name == "START_DATE") {
      Target.Declare(Name, otString);
      Target.Set(Name, FormatDateParam(Host.StartDate()));
    } else if (Name == "END_DATE") {
      Target.Declare(Name, otString);
      Target.Set(Name, FormatDateParam(Host.EndDate()));
    } else {
      Ask.push_back(Name);
    }
  }
  if (Ask.empty()) return true;

  std::unique_ptr<TfrmQParams> Dialog = NewParamsDialog(Ask, Host.LookupNodeId(), Host.LookupSession());
  TStringGrid* SG = Dialog->SG;
  if (Dialog->ShowModal() != mrOk) return false;
  // Starts below the headings. Types come from the grid too, so a type changed in the dialog
  // decides the conversion.
  for (Integer Row = 1; Row < SG->RowCount(); ++Row) {
    const String Name = SG->Cells[0][Row];
    const String Type = SG->Cells[1][Row];
    String Value = SG->Cells[2][Row];
    if (Type == "otString") {
      // Only the main window's binder: a LIKE condition then matches every
      // text that begins with what was typed.
      if (Host.LikeWildcard() && Pos("LIKE_", Name) > 0) Value += "%%";
      Target.Declare(Name, otString);
      Target.Set(Name, Value);
    } else if (Type == "otInteger") {
      Target.Declare(Name, otInteger);
      // An empty cell raises as well, and the rows above are then already bound.
      Target.Set(Name, StrToInt(Value));
    } else if (Type == "otFloat") {
      Target.Declare(Name, otFloat);
      Target.Set(Name, double(StrToFloat(Value)));
    } else if (Type == "otDate") {
      // The Oracle layer converts the text; the dialog tells the form it expects.
      Target.Declare(Name, otDate);
      Target.Set(Name, Value);
    }
  }
  return true;
}

namespace {

// A step's lines joined again, each followed by a line break.
String StepText(const String& Step) {
  // Splitting and joining also evens out the line breaks: "A\nB" becomes "A\r\nB\r\n".
  TStringList Lines;
  Lines.SetText(Step);
  String Text;
  for (Integer I = 0; I < Lines.Count(); ++I) Text += Lines.Strings(I) + "\r\n";
  return Text;
}

}  // namespace

void RunScript(TBindingHost& Host, const String& Script) {
  if (Script.empty()) {
    ShowMessage("You MUST provide a script to Run");
    return;
  }
  Screen->SetCursor(crHourGlass);
  // The destructor resets the cursor on each way out, including the early return and exceptions.
  struct TRestoreCursor {
    ~TRestoreCursor() { Screen->SetCursor(crDefault); }
  } Restore;

  // The whole text upper-cased, literals included; text after the last ";" is
  // no step, and an empty step ends the split.
  std::vector<String> Steps;
  // Upper case lets the searches for REPEAT and END and the date names match however they were
  // typed.
  String S = UpperCase(Script);
  for (;;) {
    Integer P = Pos(";", S);
    // With no ";" left, P is 0 and Step comes out empty. "A;;B;" yields just A.
    String Step = Copy(S, 1, P - 1);
    if (P == 0 || Step.empty()) break;
    Steps.push_back(Step);
    S = Copy(S, P + 1, Integer(S.size()));
  }

  bool InLoop = false;
  Integer Counter = 0, LoopStart = 0;
  TOracleQuery* Q = Host.ScriptQuery();
  for (Integer I = 0; I < Integer(Steps.size()); ++I) {
    Host.ShowStatus("Running Step : " + IntToStr(I));
    if (Pos("REPEAT", Steps[size_t(I)]) > 0) {
      TStringList Lines;
      Lines.SetText(Steps[size_t(I)]);
      // Needs a line of the form REPEAT=3; without one the conversion raises and ends the script.
      Counter = StrToInt(Lines.Values("REPEAT"));
      InLoop = true;
      LoopStart = I + 1;
      continue;
    }
    if (InLoop && Pos("END", Steps[size_t(I)]) > 0) {
      // REPEAT=n runs the body n + 1 times.
      if (--Counter < 0) {
        InLoop = false;
        continue;
      }
      // No continue here: the first body step runs in this same pass. With REPEAT=2 the counter
      // goes 1, 0, -1, giving two more runs after the first.
      I = LoopStart;
    }
    Host.StatusPanel()->Repaint();
    const String Text = StepText(Steps[size_t(I)]);
    Q->Close();
    // Variables and text of the previous step would otherwise remain, as BindVariables only adds.
    Q->DeleteVariables();
    Q->SQL()->Clear();
    // Cancelling the dialog skips this step, not the script.
    if (!BindVariables(Host, Q, Text)) continue;
    try {
      // Errors raised here lead to the question; those from BindVariables leave RunScript.
      Q->Execute();
    } catch (const Exception&) {
      if (MessageDlg("Failed on " + Text + " - Continue ?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrNo)
        return;
    }
  }
}
