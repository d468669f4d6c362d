// The query builder opened from the main window's "Build Query" and from the
// node dialog: the SQL it hands back, and what it leaves alone on Cancel.
#include "AppTestEnv.h"
#include "app/uNewNode.h"
#include "querybuilder/ufrmVekORAQB.h"

using namespace apptest;

namespace {

// Splitting into lines lets a test compare the SQL without depending on which line break the
// builder used.
std::vector<String> BuiltLines(const String& Text) {
  TStringList L;
  L.SetText(Text);
  std::vector<String> R;
  for (Integer I = 0; I < L.Count(); ++I) R.push_back(L.Strings(I));
  return R;
}

class BuildQueryTest : public TAppTest {
protected:
  // Builds SELECT A.NAME over QORVEX.CUSTOMERS, adds a line by hand and closes
  // with the button given; records the sessions and the text handed back.
  void AnswerBuilder(bool returnSql) {
    // The flag is captured by copy, since the builder opens only after AnswerBuilder has returned.
    Hook<TfrmVekORAQB>([this, returnSql](TfrmVekORAQB* B) {
      Sessions.clear();
      // Eight datasets, matching the eight copies of the caller's session that the tests compare
      // with: the builder must work on the session it was given throughout.
      for (TOracleDataSet* q : {B->qQBResQuery, B->qQBTableInfo, B->qQBAutoJoin, B->qSchemaViews, B->qSchemaTables,
                                B->qDefinedViews, B->qQBTableFields, B->qQBTable})
        Sessions.push_back(q->Session());
      TVekOraQBTable* T = B->AddTable("QORVEX", "CUSTOMERS");
      Integer I = T->Lbx()->Items()->IndexOf("NAME");
      T->Lbx()->SetItemIndex(I);
      T->Lbx()->SetChecked(I, true);
      // Setting the tick in code stands in for the user's click, so the handler is called
      // directly, after the item is both selected and checked.
      T->Lbx()->ColumnTicked(nullptr);
      B->btnSQLClick(nullptr);
      // Added after the SQL is generated, so the text handed back must be the editor's own and not
      // a fresh generation, which would lack this line.
      B->SetSQLText(B->SQLText() + "\r\nORDER BY  A.NAME");
      Handed = B->SQLText();
      // ToolButton9 closes and hands the SQL back; ToolButton5 closes and drops it.
      Click(returnSql ? B->ToolButton9 : B->ToolButton5);
      return mrNone;
    });
  }
  std::vector<TOracleSession*> Sessions;
  String Handed;
};

TEST_F(BuildQueryTest, BuildQueryHandsTheEditorsTextToTheNode) {
  AnswerBuilder(true);
  AsUser("admin", [&](TfrmMain* M) {
    M->DCGroupBar1->SetActiveGroupIndex(1);
    Application->ProcessMessages();
    M->btnBuildQueryClick(nullptr);
    EXPECT_EQ(frmVekORAQB, nullptr);  // freed
    EXPECT_EQ(Sessions, std::vector<TOracleSession*>(8, M->OracleSession1));
    EXPECT_EQ(BuiltLines(Handed), (std::vector<String>{"SELECT  A.NAME", "FROM  QORVEX.CUSTOMERS A", "ORDER BY  A.NAME"}));
    // The text arrives as a pending edit of the node and is not posted.
    EXPECT_EQ(M->qTree->State(), dsEdit);
    EXPECT_EQ(M->moSQL->GetText(), Handed);
    // Drops that edit; otherwise closing the main window would ask whether to save it.
    M->qTree->Cancel();
  });
}

TEST_F(BuildQueryTest, CloseAndIgnoreLeavesTheNodeAlone) {
  AnswerBuilder(false);
  AsUser("admin", [&](TfrmMain* M) {
    M->DCGroupBar1->SetActiveGroupIndex(1);
    Application->ProcessMessages();
    String Before = M->moSQL->GetText();
    TDataSetState State = M->qTree->State();
    M->btnBuildQueryClick(nullptr);
    EXPECT_EQ(frmVekORAQB, nullptr);
    // Shows that the builder really opened and produced SQL, so the unchanged node below is not
    // the result of nothing having happened.
    EXPECT_FALSE(Handed.empty());
    EXPECT_EQ(M->moSQL->GetText(), Before);
    EXPECT_EQ(M->qTree->State(), State);
  });
}

TEST_F(BuildQueryTest, TheNodeDialogsButtonReplacesItsText) {
  AnswerBuilder(true);
  String Shown;
  TOracleSession* QBSession = nullptr;
  // Two hooks nest here: this one answers the node dialog, whose button opens the builder answered
  // by AnswerBuilder. The text is read before the dialog closes, and Cancel keeps the node from
  // being stored.
  Hook<TfrmNewNode>([&](TfrmNewNode* D) {
    D->moSQLText->SetText("select 1 from dual");
    QBSession = D->QBSession;
    D->ToolButton1Click(nullptr);
    Shown = D->moSQLText->GetText();
    return mrCancel;
  });
  AsUser("admin", [&](TfrmMain* M) {
    M->DCGroupBar1->SetActiveGroupIndex(1);
    Application->ProcessMessages();
    Click(M->btnNewRoot);
    // Still null if the node dialog never opened, which would leave the comparison below without
    // meaning.
    ASSERT_NE(QBSession, nullptr);
    EXPECT_EQ(Sessions, std::vector<TOracleSession*>(8, QBSession));
  });
  EXPECT_EQ(Shown, Handed);
  EXPECT_EQ(frmVekORAQB, nullptr);
}

}  // namespace
