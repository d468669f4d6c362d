// Binding bind variables (dates, the parameter dialog and its types) and
// running scripts step by step, over the sample database.
#include "app/Binding.h"

#include "AppTestEnv.h"
#include "app/uQParams.h"

using namespace apptest;
using sampletest::RowsOf;

namespace {

// A window's side of binding, as a test sets it up.
class TTestHost : public TBindingHost {
public:
  // The period every case binds. Both dates go in as text, so START_DATE shows up as 05-Jan-2024
  // and END_DATE as 04-Apr-2024 in the expected lists.
  TDateTime Start = EncodeDate(2024, 1, 5), End = EncodeDate(2024, 4, 4);
  TPanel* Panel = nullptr;
  TOracleQuery* Query = nullptr;
  // While true, a value whose variable name contains LIKE_ gets %% appended: Arden binds as
  // Arden%%, and an empty answer as %%, which matches any text that is not null.
  bool Like = true;
  Integer Node = 1;
  TOracleSession* Session = nullptr;
  std::vector<String> Statuses;
  // Filled in step with Statuses, one cursor for each status text, so a test can tell what the
  // pointer looked like while each step ran.
  std::vector<TCursor> Cursors;

  TDateTime StartDate() override { return Start; }
  TDateTime EndDate() override { return End; }
  TPanel* StatusPanel() override { return Panel; }
  TOracleQuery* ScriptQuery() override { return Query; }
  bool LikeWildcard() override { return Like; }
  Integer LookupNodeId() override { return Node; }
  TOracleSession* LookupSession() override { return Session; }
  // Notes the text and the cursor of that moment before passing the text on to the base class, so
  // recording replaces nothing of the normal display.
  void ShowStatus(const String& Text) override {
    Statuses.push_back(Text);
    Cursors.push_back(Screen->Cursor());
    TBindingHost::ShowStatus(Text);
  }
};

class BindingTest : public TAppTest {
protected:
  void SetUp() override {
    TAppTest::SetUp();
    S = Qorvex();
    Form = Keep(new TForm(nullptr));
    // The panel and the query belong to Form, which Keep hands to the base class to free; they
    // need no deletion here.
    Host.Panel = new TPanel(Form);
    Host.Panel->SetParent(Form);
    Host.Query = new TOracleQuery(Form);
    Host.Query->SetSession(S.get());
    Host.Session = S.get();
  }
  void TearDown() override {
    S.reset();
    TAppTest::TearDown();
  }
  // What the dialog showed: "name:type" per row.
  std::vector<String> Asked;
  // Answers the dialog with Values (one per row), then Result.
  void Answer(std::vector<String> Values, TModalResult Result = mrOk,
              std::function<void(TfrmQParams*)> Before = nullptr) {
    // Values, Result and Before are captured by copy because the dialog opens long after Answer
    // has returned. The hook stays set, so it answers each later dialog of this class until
    // another Answer or Hook replaces it.
    Hook<TfrmQParams>([this, Values, Result, Before](TfrmQParams* D) {
      Asked.clear();
      EXPECT_EQ(D->SG->Cells[0][0], "Var Name");
      EXPECT_EQ(D->SG->Cells[1][0], "Var Type");
      EXPECT_EQ(D->SG->Cells[2][0], "Var Value");
      // Row 0 holds the headings, so the variable in row R takes Values[R - 1]. Rows beyond the
      // values given keep what the dialog put there.
      for (Integer R = 1; R < D->SG->RowCount(); ++R) {
        Asked.push_back(String(D->SG->Cells[0][R]) + ":" + String(D->SG->Cells[1][R]));
        if (size_t(R - 1) < Values.size()) D->SG->Cells[2][R] = Values[size_t(R - 1)];
      }
      // Runs after Asked is filled and the values are typed in, so a type changed here does not
      // appear in Asked.
      if (Before) Before(D);
      return Result;
    });
  }
  // The variables of a dataset: "NAME=value (type)".
  static std::vector<String> Variables(TOracleDataSet* D) {
    // The number in brackets is the type code the variable was declared with; the type menu test
    // pairs them: 3 for otInteger, 4 for otFloat, 5 for otString and 12 for otDate.
    std::vector<String> V;
    for (Integer I = 0; I < D->VariableCount(); ++I) {
      String Name = D->VariableName(I);
      V.push_back(Name + "=" + D->GetVariable(Name).AsString() + " (" + IntToStr(D->VariableType(I)) + ")");
    }
    return V;
  }
  // Reads through S, the same session the scripts run in, so rows count whether or not they have
  // been committed.
  std::vector<String> Log() { return RowsOf(S.get(), "select MSG from RUNLOG where NODE_ID = 0 order by rowid"); }

  std::unique_ptr<TOracleSession> S;
  TForm* Form = nullptr;
  TTestHost Host;
};

String Node1Sql() {
  return "select CUST_ID, NAME, CITY, REGION, SEGMENT from CUSTOMERS where NAME like :LIKE_NAME and REGION like "
         ":LIKE_REGION order by NAME";
}

// Each case binds a fresh dataset and compares three things: the SQL stored, the rows the dialog
// asked for, and the variables declared. Names are upper-cased and asked once, so :id and :ID
// together make the single row ID. START_DATE and END_DATE are filled from the host and never
// asked.
TEST_F(BindingTest, DatesAndAskedVariablesAreBoundByTheirType) {
  struct Case {
    const char* Name;
    String SQL;
    std::vector<String> Values;  // typed into the dialog; none: no dialog expected
    std::vector<String> Asked;
    std::vector<String> Bound;
  } Cases[] = {
      {"no variables", "select 1 from dual", {}, {}, {}},
      {"the period",
       "select * from ORDERS where ORDER_DATE between :START_DATE and :END_DATE",
       {},
       {},
       {":START_DATE=05-Jan-2024 (5)", ":END_DATE=04-Apr-2024 (5)"}},
      {"LIKE_ names",
       Node1Sql(),
       {"Arden", ""},
       {"LIKE_NAME:otString", "LIKE_REGION:otString"},
       {":LIKE_NAME=Arden%% (5)", ":LIKE_REGION=%% (5)"}},
      {"one name used twice",
       "select * from CUSTOMERS where CUST_ID = :id or CUST_ID = :ID",
       {"14"},
       {"ID:otString"},
       {":ID=14 (5)"}},
      {"LIKE_ inside a name", "select :CUST_LIKE_X from dual", {"a"}, {"CUST_LIKE_X:otString"}, {":CUST_LIKE_X=a%% (5)"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A marker that survives only if the dialog stays closed, since the hook clears Asked first.
    // The hook is set for these cases too, so an unexpected dialog is answered and then shows as a
    // mismatch.
    Asked = {"(no dialog)"};
    Answer(C.Values);
    TOracleDataSet D(nullptr);
    EXPECT_TRUE(BindVariables(Host, &D, C.SQL));
    EXPECT_EQ(D.SQL()->Count(), 1);
    EXPECT_EQ(D.SQL()->Strings(0), C.SQL);
    EXPECT_EQ(Asked, C.Values.empty() ? std::vector<String>{"(no dialog)"} : C.Asked);
    EXPECT_EQ(Variables(&D), C.Bound);
  }
}

// The same statement and answers as the LIKE_ case above, but with the wildcard off: the text
// binds exactly as typed, and the empty answer stays empty.
TEST_F(BindingTest, ADataWindowBinderAppendsNothingToLikeValues) {
  Host.Like = false;
  Answer({"Arden", ""});
  TOracleQuery Q(nullptr);
  EXPECT_TRUE(BindVariables(Host, &Q, Node1Sql()));
  EXPECT_EQ(Q.GetVariable("LIKE_NAME").AsString(), "Arden");
  EXPECT_EQ(Q.GetVariable("LIKE_REGION").AsString(), "");
}

TEST_F(BindingTest, CancelLeavesTheDatesDeclaredAndReportsIt) {
  Answer({"x"}, mrCancel);
  TOracleDataSet D(nullptr);
  // STATUS stands between the two dates in the statement, yet after Cancel both dates are declared
  // and STATUS is not. The dates therefore do not depend on the dialog's answer or on their place
  // in the SQL.
  EXPECT_FALSE(BindVariables(Host, &D, "select * from ORDERS where ORDER_DATE > :START_DATE and STATUS = :STATUS "
                                        "and ORDER_DATE < :END_DATE"));
  EXPECT_EQ(Variables(&D), (std::vector<String>{":START_DATE=05-Jan-2024 (5)", ":END_DATE=04-Apr-2024 (5)"}));
}

// Typed into the grid's editor, Enter presses OK with the text taken and Esc presses Cancel.
// Keys while a value is typed into its cell: Enter answers OK; Esc first gives
// up the cell's edit and only the next one cancels; Tab at the last cell goes
// on to the buttons. After each key: the dialog's result, the cell, the focus.
TEST_F(BindingTest, EnterEscAndTabInTheGridAnswerTheDialog) {
  struct Case {
    const char* Name;
    std::vector<BYTE> Keys;
    // One entry per key, as result|cell:focus. The result part is empty while the dialog is still
    // open, so |:SG means unanswered, cell empty, focus on the grid.
    std::vector<String> After;
    bool Bound;
  } Cases[] = {
      {"Enter", {VK_RETURN}, {"ok|Arden:TInplaceEdit"}, true},
      {"Esc, Esc", {VK_ESCAPE, VK_ESCAPE}, {"|:SG", "cancel|:SG"}, false},
      {"Tab, Tab, Enter", {VK_TAB, VK_TAB, VK_RETURN}, {"|Arden:btnCancel", "|Arden:btnOK", "ok|Arden:btnOK"}, true},
  };
  // Without the wildcard the bound value can be compared with the typed text itself.
  Host.Like = false;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<String> After;
    bool Editing = false;
    Hook<TfrmQParams>([&](TfrmQParams* D) {
      // Column 2 of row 1 is the value cell of the only variable; clicking it opens the editor
      // that Type then writes into.
      TRect R = D->SG->CellRect(2, 1);
      cctest::click(D->SG, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
      Type("Arden");
      Editing = D->SG->EditorMode();
      for (BYTE K : C.Keys) {
        // The character goes along with the key code because a real key press delivers both, and a
        // control may act on either.
        Key(K, K == VK_ESCAPE ? '\x1b' : K == VK_RETURN ? '\r' : K == VK_TAB ? '\t' : 0);
        TModalResult Result = D->ModalResult();
        String Seen = String(Result == mrOk ? "ok" : Result == mrCancel ? "cancel" : "") + "|" + String(D->SG->Cells[2][1]);
        TWinControl* Focus = Screen->ActiveControl();
        // The grid's editor has no component name, so its class name stands in; that is where
        // TInplaceEdit in the Enter case comes from.
        Seen += ":" + (!Focus ? String("?") : Focus->Name().empty() ? Focus->ClassName() : Focus->Name());
        After.push_back(Seen);
        // Stops at the first key that answers, so a dialog that closes too early leaves After
        // shorter than expected and the comparison fails.
        if (Result != mrNone) break;
      }
      // Not answered by the keys: closed here rather than left waiting.
      return D->ModalResult() == mrNone ? mrCancel : mrNone;
    });
    TOracleQuery Q(nullptr);
    EXPECT_EQ(BindVariables(Host, &Q, "select * from CUSTOMERS where NAME like :LIKE_NAME"), C.Bound);
    EXPECT_TRUE(Editing);
    EXPECT_EQ(After, C.After);
    if (C.Bound) {
      EXPECT_EQ(Q.GetVariable("LIKE_NAME").AsString(), "Arden");
    }
  }
}

// The value is converted when it is bound, not when it is typed: 12x passes as otString but raises
// EConvertError out of BindVariables as otInteger.
TEST_F(BindingTest, TheTypeMenuChoosesHowAValueBinds) {
  struct Case {
    void (TfrmQParams::*Item)(TObject*);
    const char* Value;
    const char* Bound;  // nullptr: the conversion error
  } Cases[] = {
      {&TfrmQParams::otInteger1Click, "12", ":N=12 (3)"},
      {&TfrmQParams::otFloat1Click, "1.5", ":N=1.5 (4)"},
      {&TfrmQParams::otDate1Click, "1/5/2024", ":N=1/5/2024 (12)"},
      {&TfrmQParams::otString1Click, "12x", ":N=12x (5)"},
      {&TfrmQParams::otInteger1Click, "12x", nullptr},
      {&TfrmQParams::otFloat1Click, "1,5x", nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Value);
    String Type;
    Answer({C.Value}, mrOk, [&](TfrmQParams* D) {
      // The menu is attached to no control: its items are chosen by their handlers.
      EXPECT_EQ(D->SG->PopupMenu(), nullptr);
      (D->*C.Item)(nullptr);
      Type = D->SG->Cells[1][1];
    });
    // A new dataset for each case, so the list of variables holds N alone, with this case's type.
    TOracleDataSet D(nullptr);
    if (!C.Bound) {
      EXPECT_THROW(BindVariables(Host, &D, "select :N from dual"), EConvertError);
      continue;
    }
    EXPECT_TRUE(BindVariables(Host, &D, "select :N from dual"));
    EXPECT_EQ(Variables(&D), std::vector<String>{C.Bound});
  }
}

TEST_F(BindingTest, DatesAreFormattedWithShortMonthNames) {
  EXPECT_EQ(FormatDateParam(EncodeDate(2024, 1, 5)), "05-Jan-2024");
  // Adding 0.75 makes it 18:00 on the same day; the time is dropped and the day is not rounded up.
  EXPECT_EQ(FormatDateParam(EncodeDate(1999, 12, 31) + 0.75), "31-Dec-1999");
}

// Only text closed by a semicolon runs, so the final insert of 'c' in the REPEAT case leaves no
// row. The script is upper-cased as a whole, literals included, which is why 'abc' is stored as
// ABC.
TEST_F(BindingTest, ScriptsRunStepByStep) {
  const String Ins = "insert into RUNLOG (NODE_ID, MSG) values (0, ";
  struct Case {
    const char* Name;
    String Script;
    TModalResult Answer;  // to the question after a failed step
    std::vector<String> Rows;
    std::vector<String> Statuses;
    std::vector<String> Boxes;
  } Cases[] = {
      {"empty", "", mrNone, {}, {}, {"You MUST provide a script to Run"}},
      {"no semicolon", Ins + "'abc')", mrNone, {}, {}, {}},
      {"one step, upper-cased", Ins + "'abc');", mrNone, {"ABC"}, {"Running Step : 0"}, {}},
      {"REPEAT=2 runs the body three times",
       Ins + "'a');\nREPEAT=2;\n" + Ins + "'b');\nEND;\n" + Ins + "'c')",
       mrNone,
       {"A", "B", "B", "B"},
       {"Running Step : 0", "Running Step : 1", "Running Step : 2", "Running Step : 3", "Running Step : 3",
        "Running Step : 3"},
       {}},
      {"a failed step, No",
       "insert into NOPE values (1);\n" + Ins + "'z');",
       mrNo,
       {},
       {"Running Step : 0"},
       {"Failed on INSERT INTO NOPE VALUES (1)\r\n - Continue ?"}},
      {"a failed step, Yes",
       "insert into NOPE values (1);\n" + Ins + "'z');",
       mrYes,
       {"Z"},
       {"Running Step : 0", "Running Step : 1"},
       {"Failed on INSERT INTO NOPE VALUES (1)\r\n - Continue ?"}},
      {"an empty step ends the split", Ins + "'d');;" + Ins + "'e');", mrNone, {"D"}, {"Running Step : 0"}, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The cases share one session and one table, so the rows of the case before must go first or
    // Log would count them again.
    S->ExecSQL("delete from RUNLOG", false);
    Boxes.clear();
    Host.Statuses.clear();
    Host.Cursors.clear();
    std::vector<TCursor> BoxCursors;
    // mrNone marks a case in which no step fails, so there is no question to answer; any box that
    // does appear gets a plain OK.
    BoxAnswer = C.Answer == mrNone ? mrOk : C.Answer;
    OnBox = [&](TMessageBoxRequest&) { BoxCursors.push_back(Screen->Cursor()); };
    RunScript(Host, C.Script);
    EXPECT_EQ(Log(), C.Rows);
    EXPECT_EQ(Host.Statuses, C.Statuses);
    std::vector<String> Texts;
    for (const TBox& B : Boxes) {
      Texts.push_back(B.Text);
      // The question after a failed step is a Yes/No confirmation.
      if (B.Text.rfind("Failed on", 0) == 0) {
        EXPECT_EQ(B.Type, mtConfirmation);
        EXPECT_EQ(B.Buttons, (TMsgDlgButtons{mbYes, mbNo}));
      }
    }
    EXPECT_EQ(Texts, C.Boxes);
    // The hour-glass for the whole run, the default after it.
    for (TCursor Cur : Host.Cursors) EXPECT_EQ(Cur, crHourGlass);
    // The empty script is the exception: its box is a refusal to run, so no hour-glass is expected
    // behind it.
    if (!C.Script.empty()) {
      for (TCursor Cur : BoxCursors) EXPECT_EQ(Cur, crHourGlass);
    }
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
  // OnBox refers to BoxCursors, which ended with the loop body; a box shown later would write into
  // a dead vector.
  OnBox = nullptr;
}

TEST_F(BindingTest, ABadRepeatCountEndsTheRunAndACancelledStepIsSkipped) {
  const String Ins = "insert into RUNLOG (NODE_ID, MSG) values (0, ";
  // The exception leaves RunScript, and the checks below show that the cursor is restored all the
  // same and that the step after REPEAT never ran.
  EXPECT_THROW(RunScript(Host, "REPEAT=x;\n" + Ins + "'q');"), EConvertError);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(Log(), std::vector<String>{});
  Answer({"v"}, mrCancel);
  RunScript(Host, Ins + ":LIKE_X);\n" + Ins + "'after');");
  EXPECT_EQ(Log(), std::vector<String>{"AFTER"});
  // Cancelling the parameter dialog is not a failed step: the run goes on to the next one without
  // the Continue question.
  EXPECT_TRUE(Boxes.empty());
  // Steps keep nothing of each other: the dialog's value goes to its own step.
  Answer({"w"});
  RunScript(Host, Ins + ":V);\n" + Ins + "'x');");
  // The bound w keeps its case, because only the script's own text is upper-cased, and it gets no
  // %% since V does not contain LIKE_.
  EXPECT_EQ(Log(), (std::vector<String>{"AFTER", "w", "X"}));
}

}  // namespace
