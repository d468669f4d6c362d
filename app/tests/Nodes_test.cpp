// The repository tree of the main window: its nodes and edits, new root and
// child nodes through the node dialog, and deleting a node.
#include "AppTestEnv.h"
#include "app/uNewNode.h"
#include "platform/Clipbrd.h"

using namespace apptest;

namespace {

class NodesTest : public TAppTest {
protected:
  // The "Create Drill Down" group shown.
  static void Authoring(TfrmMain* M) {
    M->DCGroupBar1->SetActiveGroupIndex(1);
    Application->ProcessMessages();
  }
  static TTreeNode* Find(TfrmMain* M, const String& Text) {
    for (TTreeNode* N = M->DCDBTreeView1->Items()->GetFirstNode(); N; N = N->GetNext())
      if (N->Text() == Text) return N;
    return nullptr;
  }
  // The top level, or the children of Parent, as shown.
  static std::vector<String> Shown(TfrmMain* M, TTreeNode* Parent = nullptr) {
    std::vector<String> Texts;
    TTreeNode* N = Parent ? Parent->GetFirstChild() : M->DCDBTreeView1->Items()->GetFirstNode();
    for (; N; N = N->GetNextSibling()) Texts.push_back(N->Text());
    return Texts;
  }
  // Selects the node as a user does and waits until its row is the current one.
  static void Select(TfrmMain* M, TTreeNode* N, Integer Id) {
    ASSERT_NE(N, nullptr);
    // The view follows the selection into the dataset while it has the focus.
    M->DCDBTreeView1->SetFocus();
    M->DCDBTreeView1->SetSelected(N);
    for (int I = 0; I < 200 && M->qTree->FieldByName("RECORDID")->AsInteger() != Id; ++I) {
      Sleep(10);
      Application->ProcessMessages();
    }
    ASSERT_EQ(M->qTree->FieldByName("RECORDID")->AsInteger(), Id);
  }
  // Fills the node dialog as a user types, then OK.
  void AnswerNode(const String& Name, const String& Group, const String& UGroup, const String& ImgIndex,
                  const String& SQL, std::function<void(TfrmNewNode*)> Check = nullptr) {
    Hook<TfrmNewNode>([=](TfrmNewNode* D) {
      if (Check) Check(D);
      auto TypeInto = [](TEdit* E, const String& Text) {
        if (!E->Enabled()) return;
        E->SetFocus();
        E->SelectAll();
        Type(Text);
      };
      TypeInto(D->edNodeName, Name);
      TypeInto(D->edGroupName, Group);
      TypeInto(D->edUGroup, UGroup);
      TypeInto(D->edImgIndex, ImgIndex);
      D->moSQLText->SetFocus();
      Type(SQL);
      Click(D->btnOK);
      return mrNone;
    });
  }
  String Row(Integer Id) {
    auto R = Rows("select RECORDID, PARENTID, DESCRIPTION, GROUPNAME, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, "
                  "VISIBLEFIELDS, UGROUP, IMGINDEX from UDDSQL where RECORDID = " +
                  IntToStr(Id));
    return R.empty() ? String("(none)") : R[0];
  }
  Integer Count() { return StrToInt(Rows("select count(*) from UDDSQL")[0]); }
};

TEST_F(NodesTest, TheTreeShowsTheRepositoryAndTheEditsTheCurrentNode) {
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    TDCDBTreeView* T = M->DCDBTreeView1;
    EXPECT_EQ(T->Root(), -1);
    EXPECT_EQ(T->DisplayField(), "DESCRIPTION");
    EXPECT_EQ(T->RootIndexField(), "ParentId");
    EXPECT_EQ(T->ObjectIndexField(), "RecordID");
    EXPECT_TRUE(T->ReadOnly());
    // It follows the repository's row as well.
    EXPECT_EQ(T->Options(), (TtreeViewOptions{toTrackInsert, toConfirmDelete, toCheckChild, toCanNavigate}));
    EXPECT_EQ(T->SelectDelay(), 100);
    EXPECT_TRUE(T->ExpandOnDrag());
    EXPECT_EQ(T->DragExpandDelay(), 100);
    EXPECT_EQ(Shown(M), (std::vector<String>{"Customers", "Orders in period", "Top customers in period", "Users"}));
    Find(M, "Customers")->Expand(false);
    EXPECT_EQ(Shown(M, Find(M, "Customers")), (std::vector<String>{"Orders of customer", "Revenue by year"}));
    Select(M, Find(M, "Orders in period"), 5);
    EXPECT_EQ(M->dbeDescription->GetText(), "Orders in period");
    EXPECT_EQ(M->dbeGroupName->GetText(), "SALES");
    EXPECT_EQ(M->dbeUGroup->GetText(), "0");
    EXPECT_EQ(M->dbeImgIndex->GetText(), "3");
    EXPECT_NE(M->moSQL->GetText().find(":START_DATE and :END_DATE and O.STATUS = :STATUS"), String::npos);
    EXPECT_EQ(M->msSqlText->SyntaxParser(), M->SqlParser1);
    // The edits take no more than the repository's columns hold.
    for (auto [Edit, Size] : {std::pair{M->dbeDescription, 50}, std::pair{M->dbeGroupName, 15}}) {
      Edit->SetFocus();
      Edit->SelectAll();
      Type(String(60, 'D'));
      EXPECT_EQ(Edit->GetText(), String(Size, 'D'));
    }
    M->qTree->Cancel();
    cctest::savePng(M, "main-tree.png");
  });
}

TEST_F(NodesTest, NewRootAndChildNodesAreStoredWithTheirDialogValues) {
  AnswerNode("Test node", "tst", "abc", "x", "select 1 from dual", [](TfrmNewNode* D) {
    EXPECT_EQ(D->edImgIndex->GetText(), "0");
    EXPECT_EQ(D->UpDown1->Min(), 0);
    EXPECT_EQ(D->UpDown1->Max(), 15);
    EXPECT_TRUE(D->edGroupName->Enabled());
  });
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Click(M->btnNewRoot);
    EXPECT_NE(Find(M, "Test node"), nullptr);
    // The root list follows.
    EXPECT_TRUE(M->qPick->Locate("DESCRIPTION", "Test node", {}));
  });
  EXPECT_EQ(Row(10), "10|-1|Test node|TST||select 1 from dual|||100|-1");

  String Group;
  bool GroupEnabled = true;
  TColor GroupColor = clNone;
  AnswerNode("Child", "", "5", "2", "select 2 from dual", [&](TfrmNewNode* D) {
    Group = D->edGroupName->GetText();
    GroupEnabled = D->edGroupName->Enabled();
    GroupColor = D->edGroupName->Color();
  });
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Select(M, Find(M, "Test node"), 10);
    Click(M->btnNewChildNode);
  });
  EXPECT_EQ(Group, "TST");
  EXPECT_FALSE(GroupEnabled);
  EXPECT_EQ(GroupColor, clBtnFace);
  EXPECT_EQ(Row(11), "11|10|Child|TST||select 2 from dual|||5|2");
  EXPECT_EQ(Count(), 11);
}

// SQL or a description (set past the edit's limit) longer than the repository
// holds is not cut: the dialog says so and comes back with the text, to be
// shortened or cancelled.
TEST_F(NodesTest, ANewNodeWithTooLongSqlComesBackToTheDialog) {
  const String Long = "select 1 from dual where " + String(4000, 'x');
  std::vector<String> Shown;
  Hook<TfrmNewNode>([&](TfrmNewNode* D) {
    Shown.push_back(D->edNodeName->GetText() + "|" + D->moSQLText->GetText());
    if (Shown.size() == 1) {
      D->edNodeName->SetText("Long");
      D->moSQLText->SetText(Long);
    } else if (Shown.size() == 2) {
      D->edNodeName->SetText(String(60, 'D'));
      D->moSQLText->SetText("select 3 from dual");
    } else {
      D->edNodeName->SetText("Long");
    }
    return mrOk;
  });
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Click(M->btnNewRoot);
  });
  ASSERT_EQ(Shown.size(), 3u);
  EXPECT_EQ(Shown[1], "Long|" + Long);
  EXPECT_EQ(Shown[2], String(60, 'D') + "|select 3 from dual");
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, "The text for SQLTEXT is 25 characters too long: its column holds 4000 characters and the "
                           "text has 4025; nothing was stored.");
  EXPECT_EQ(Boxes[1].Text, "The text for DESCRIPTION is 10 characters too long: its column holds 50 characters and "
                           "the text has 60; nothing was stored.");
  EXPECT_EQ(Row(10), "10|-1|Long|||select 3 from dual|||100|0");
}

// SQL pasted into the node's editor longer than its column holds is not cut:
// the post is refused with the reason, the repository keeps its text and the
// editor the new one, to be shortened or the change cancelled.
TEST_F(NodesTest, TooLongSqlInTheNodesEditorIsRefusedAndKeptThere) {
  const String Long = "select 1 from dual where " + String(4975, 'x');
  std::vector<String> Before;
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Select(M, Find(M, "Users"), 8);
    Before = Rows("select SQLTEXT from UDDSQL where RECORDID = 8");
    M->PageControl2->SetActivePage(M->tsSQL);
    M->moSQL->SetFocus();
    Clipboard()->SetAsText(Long);
    M->msSqlText->SelectAll();
    M->moSQL->PasteFromClipboard();
    ASSERT_EQ(M->moSQL->GetText(), Long);
    String Error;
    try {
      M->DBNavigator1->BtnClick(nbPost);
    } catch (const EDatabaseError& E) {
      Error = E.Message();
    }
    EXPECT_EQ(Error, "The text for SQLTEXT is 1000 characters too long: its column holds 4000 characters and the text "
                     "has 5000; nothing was stored.");
    EXPECT_EQ(M->qTree->State(), dsEdit);
    EXPECT_EQ(M->moSQL->GetText(), Long);
    M->DBNavigator1->BtnClick(nbCancel);
  });
  EXPECT_EQ(Rows("select SQLTEXT from UDDSQL where RECORDID = 8"), Before);
  EXPECT_TRUE(Boxes.empty());
}

// Text pasted from another program reaches the editor a byte a character, and the program keeps it so
// through its client when NLS_LANG asks for UTF-8: 2,119 characters fit a column of 4,000.
TEST_F(NodesTest, PastedLettersPastAsciiAreOneCharacterEachWhateverNlsLangNames) {
  oratest::TEnvGuard Lang("NLS_LANG");
  setenv("NLS_LANG", "AMERICAN_AMERICA.AL32UTF8", 1);
  const String Long = "select '" + String(2100, '\xE9') + "' from dual";
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Select(M, Find(M, "Users"), 8);
    M->PageControl2->SetActivePage(M->tsSQL);
    M->moSQL->SetFocus();
    Clipboard()->SetAsText(Long);
    M->msSqlText->SelectAll();
    M->moSQL->PasteFromClipboard();
    ASSERT_EQ(Length(M->moSQL->GetText()), 2119);
    M->DBNavigator1->BtnClick(nbPost);
    EXPECT_EQ(M->qTree->State(), dsBrowse);
    EXPECT_EQ(M->qTree->FieldByName("SQLTEXT")->AsString(), Long);
  });
  EXPECT_EQ(Rows("select length(SQLTEXT), lengthb(SQLTEXT), substr(SQLTEXT, 9, 2) from UDDSQL where RECORDID = 8"),
            std::vector<String>{"2119|2119|\xE9\xE9"});
  EXPECT_TRUE(Boxes.empty());
}

// A rename whose commit finds the disk full is not taken for stored: the error names the cause and the
// file, the node stays in its edit with the new name, and a post once the disk has room stores it.
TEST_F(NodesTest, ANodeRenamedOnAFullDiskStaysInItsEditUntilItIsStored) {
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Select(M, Find(M, "Customers"), 1);
    M->dbeDescription->SetFocus();
    M->dbeDescription->SelectAll();
    Type("Clients");
    String Error;
    {
      oratest::TFailingDisk Full(Sample + "/QORVEX.db");
      try {
        M->DBNavigator1->BtnClick(nbPost);
      } catch (const EDatabaseError& E) {
        Error = E.Message();
      }
    }
    EXPECT_EQ(Error, "ORA-01114: IO error writing block to file " + Sample +
                         "/QORVEX.db-wal: the disk is full\nORA-02091: transaction rolled back");
    EXPECT_EQ(M->qTree->State(), dsEdit);
    EXPECT_EQ(M->dbeDescription->GetText(), "Clients");
    EXPECT_EQ(Rows("select DESCRIPTION from UDDSQL where RECORDID = 1"), std::vector<String>{"Customers"});
    M->DBNavigator1->BtnClick(nbPost);
    EXPECT_EQ(M->qTree->State(), dsBrowse);
    EXPECT_NE(Find(M, "Clients"), nullptr);
  });
  EXPECT_EQ(Rows("select DESCRIPTION from UDDSQL where RECORDID = 1"), std::vector<String>{"Clients"});
}

TEST_F(NodesTest, TheFirstNodeOfAnEmptyRepositoryGetsOne) {
  {
    auto S = Qorvex();
    S->ExecSQL("delete from UDDSQL", false);
    S->Commit();
  }
  AnswerNode("First", "g", "1", "0", "select 1 from dual");
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Click(M->btnNewRoot);
  });
  EXPECT_EQ(Row(1), "1|-1|First|G||select 1 from dual|||1|0");
  // Cancel adds nothing.
  Hook<TfrmNewNode>([](TfrmNewNode*) { return mrCancel; });
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Click(M->btnNewRoot);
  });
  EXPECT_EQ(Count(), 1);
}

TEST_F(NodesTest, DeleteRemovesOneNodeWithoutChildren) {
  {
    auto S = Qorvex();
    S->ExecSQL("insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX) values "
               "(10, -1, 'Test node', 'TST', 100, -1)",
               false);
    S->ExecSQL("insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX) values "
               "(11, 10, 'Child', 'TST', 100, -1)",
               false);
    // Lookup lists of both: the child's go with it.
    S->ExecSQL("insert into UDDLKUP (RECORDID, PARAMNAME, USRVAL, SYSVAL) values (10, 'P', 'a', 'A')", false);
    S->ExecSQL("insert into UDDLKUP (RECORDID, PARAMNAME, USRVAL, SYSVAL) values (11, 'P', 'b', 'B')", false);
    S->ExecSQL("insert into UDDLKUP (RECORDID, PARAMNAME, USRVAL, SYSVAL) values (11, 'Q', 'c', 'C')", false);
    S->Commit();
  }
  auto Lookups = [&] { return Rows("select RECORDID, PARAMNAME from UDDLKUP where RECORDID >= 10 order by 1, 2"); };
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Select(M, Find(M, "Customers"), 1);
    Click(M->btnDeleteChild);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Delete ALL Child Nodes First!");
    EXPECT_EQ(Count(), 11);

    Find(M, "Test node")->Expand(false);
    Select(M, Find(M, "Child"), 11);
    Boxes.clear();
    BoxAnswer = mrCancel;
    Click(M->btnDeleteChild);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Are you sure you wish to delete this node?");
    EXPECT_EQ(Boxes[0].Buttons, mbOKCancel);
    EXPECT_EQ(Count(), 11);
    EXPECT_NE(Find(M, "Child"), nullptr);
    EXPECT_EQ(Lookups(), (std::vector<String>{"10|P", "11|P", "11|Q"}));

    BoxAnswer = mrOk;
    Click(M->btnDeleteChild);
    Application->ProcessMessages();
    EXPECT_EQ(Find(M, "Child"), nullptr);
    EXPECT_NE(Find(M, "Test node"), nullptr);
  });
  EXPECT_EQ(Row(11), "(none)");
  EXPECT_EQ(Row(10), "10|-1|Test node|TST|||||100|-1");
  EXPECT_EQ(Count(), 10);
  EXPECT_EQ(Lookups(), std::vector<String>{"10|P"});
}

// The navigator moves the tree's selection with the row, and Delete and New
// Child act on the node selected.
TEST_F(NodesTest, TheNavigatorMovesTheTreeAndTheNodeButtonsTakeItsNode) {
  {
    auto S = Qorvex();
    S->ExecSQL("insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX) values "
               "(10, -1, 'Test node', 'TST', 100, -1)",
               false);
    S->Commit();
  }
  // Selected "Users", then First and Last of the navigator: "Test node", the last row.
  auto Astray = [&](TfrmMain* M) {
    Authoring(M);
    Select(M, Find(M, "Users"), 8);
    M->DBNavigator1->BtnClick(nbFirst);
    Application->ProcessMessages();
    ASSERT_EQ(M->DCDBTreeView1->Selected(), Find(M, "Customers"));
    M->DBNavigator1->BtnClick(nbLast);
    Application->ProcessMessages();
    ASSERT_EQ(M->qTree->FieldByName("RECORDID")->AsInteger(), 10);
    ASSERT_EQ(M->DCDBTreeView1->Selected(), Find(M, "Test node"));
  };
  String Group;
  AnswerNode("Child", "", "5", "2", "select 2 from dual", [&](TfrmNewNode* D) { Group = D->edGroupName->GetText(); });
  AsUser("admin", [&](TfrmMain* M) {
    Astray(M);
    Click(M->btnNewChildNode);
  });
  EXPECT_EQ(Group, "TST");
  EXPECT_EQ(Row(11), "11|10|Child|TST||select 2 from dual|||5|2");
  {
    auto S = Qorvex();
    S->ExecSQL("delete from UDDSQL where RECORDID = 11", false);
    S->Commit();
  }
  AsUser("admin", [&](TfrmMain* M) {
    Astray(M);
    BoxAnswer = mrOk;
    Click(M->btnDeleteChild);
    Application->ProcessMessages();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Are you sure you wish to delete this node?");
    EXPECT_EQ(Find(M, "Test node"), nullptr);
    EXPECT_NE(Find(M, "Customers"), nullptr);
    // The page shows the node selected now.
    ASSERT_NE(M->DCDBTreeView1->Selected(), nullptr);
    EXPECT_EQ(M->qTree->FieldByName("DESCRIPTION")->AsString(), M->DCDBTreeView1->Selected()->Text());
  });
  EXPECT_EQ(Row(10), "(none)");
  EXPECT_NE(Row(1), "(none)");
  EXPECT_EQ(Count(), 9);
}

// The fields always show the node the tree selects. Leaving a node with a
// change pending asks: Yes posts it, No drops it, Cancel stays on the node
// with the change; the navigator moves the tree's selection with the row.
TEST_F(NodesTest, TheTreeAndTheFieldsShowOneNodeAndLeavingAChangeAsks) {
  struct Case {
    const char* Name;
    TModalResult Answer;
    const char* Tree;    // the node selected afterwards
    const char* Fields;  // its description as the fields show it
    const char* Stored;
  } Cases[] = {
      {"yes", mrYes, "Customers", "Customers", "Top customers in periodQ"},
      {"no", mrNo, "Customers", "Customers", "Top customers in period"},
      {"cancel", mrCancel, "Top customers in period", "Top customers in periodQ", "Top customers in period"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Boxes.clear();
    BoxAnswer = C.Answer;
    AsUser("admin", [&](TfrmMain* M) {
      Authoring(M);
      Select(M, Find(M, "Top customers in period"), 7);
      M->dbeDescription->SetFocus();
      Key(VK_END);
      Type("Q");
      // A click below the rows selects nothing and asks nothing.
      cctest::click(M->DCDBTreeView1, 40, M->DCDBTreeView1->ClientHeight() - 10);
      EXPECT_TRUE(Boxes.empty());
      TRect Row = Find(M, "Customers")->DisplayRect(true);
      cctest::click(M->DCDBTreeView1, Row.Left + 4, Row.Top + 4);
      Application->ProcessMessages();
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, "Save changes to the repository?");
      EXPECT_EQ(Boxes[0].Buttons, mbYesNoCancel);
      ASSERT_NE(M->DCDBTreeView1->Selected(), nullptr);
      EXPECT_EQ(M->DCDBTreeView1->Selected()->Text(), C.Tree);
      EXPECT_EQ(M->dbeDescription->GetText(), C.Fields);
      EXPECT_EQ(M->qTree->State(), C.Answer == mrCancel ? dsEdit : dsBrowse);
      if (C.Answer == mrCancel) M->qTree->Cancel();
    });
    EXPECT_EQ(Rows("select DESCRIPTION from UDDSQL where RECORDID = 7"), std::vector<String>{C.Stored});
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set DESCRIPTION = 'Top customers in period' where RECORDID = 7", false);
    S->Commit();
  }
  // An edit given up (Escape) asks nothing; the navigator's moves, Cancel and
  // Refresh take the tree along.
  Boxes.clear();
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    TDCDBTreeView* T = M->DCDBTreeView1;
    auto Together = [&](const char* Where) {
      SCOPED_TRACE(Where);
      Application->ProcessMessages();
      ASSERT_NE(T->Selected(), nullptr);
      EXPECT_EQ(T->Selected()->Text(), M->qTree->FieldByName("DESCRIPTION")->AsString());
      EXPECT_EQ(M->dbeDescription->GetText(), T->Selected()->Text());
    };
    Select(M, Find(M, "Orders in period"), 5);
    M->dbeDescription->SetFocus();
    Type("Z");
    Key(VK_ESCAPE, '\x1b');
    Select(M, Find(M, "Users"), 8);
    EXPECT_TRUE(Boxes.empty());
    M->DBNavigator1->BtnClick(nbLast);
    Together("last");
    EXPECT_EQ(T->Selected()->Text(), "Orders in period of customer");
    M->DBNavigator1->BtnClick(nbEdit);
    M->qTree->FieldByName("DESCRIPTION")->SetAsString("Changed");
    M->DBNavigator1->BtnClick(nbCancel);
    Together("cancel");
    M->DBNavigator1->BtnClick(nbRefresh);
    Together("refresh");
  });
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Rows("select DESCRIPTION from UDDSQL where RECORDID = 5"), std::vector<String>{"Orders in period"});
}

// Another session renames a node and adds one: Refresh shows both, on the
// node and with the branches the user had. A change pending is not lost: Yes
// posts it, No drops it, Cancel keeps it and reads nothing.
TEST_F(NodesTest, RefreshShowsWhatOthersChangedWhereTheUserWas) {
  struct Case {
    const char* Name;
    TModalResult Answer;  // mrNone: nothing pending
    const char* Stored;   // node 2 afterwards
    bool Read;            // the other session's changes are shown
  } Cases[] = {
      {"nothing pending", mrNone, "Orders of customer", true},
      {"yes", mrYes, "Orders of customerQ", true},
      {"no", mrNo, "Orders of customer", true},
      {"cancel", mrCancel, "Orders of customer", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Boxes.clear();
    BoxAnswer = C.Answer;
    AsUser("admin", [&](TfrmMain* M) {
      Authoring(M);
      Find(M, "Customers")->Expand(false);
      Select(M, Find(M, "Orders of customer"), 2);
      if (C.Answer != mrNone) {
        M->dbeDescription->SetFocus();
        Key(VK_END);
        Type("Q");
      }
      {
        auto S = Qorvex();
        S->ExecSQL("update UDDSQL set DESCRIPTION = 'Ums\xE4tze \x80 \xB0' where RECORDID = 4", false);
        S->ExecSQL("insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX) values "
                   "(10, 1, 'N\xFC \xD8', 'SALES', 0, 0)",
                   false);
        S->Commit();
      }
      if (C.Answer == mrNone) {
        Click(M->DBNavigator1->Buttons(nbRefresh));
      } else {
        // The button waits for the change to be posted or cancelled; its action asks.
        EXPECT_FALSE(M->DBNavigator1->Buttons(nbRefresh)->Enabled());
        if (C.Answer == mrCancel) EXPECT_THROW(M->DBNavigator1->BtnClick(nbRefresh), EAbort);
        else M->DBNavigator1->BtnClick(nbRefresh);
      }
      Application->ProcessMessages();
      EXPECT_EQ(Boxes.size(), C.Answer == mrNone ? 0u : 1u);
      if (C.Read)
        EXPECT_EQ(Shown(M, Find(M, "Customers")),
                  (std::vector<String>{C.Stored, "Ums\xE4tze \x80 \xB0", "N\xFC \xD8"}));
      else
        EXPECT_EQ(Shown(M, Find(M, "Customers")), (std::vector<String>{"Orders of customer", "Revenue by year"}));
      ASSERT_NE(M->DCDBTreeView1->Selected(), nullptr);
      EXPECT_EQ(M->DCDBTreeView1->Selected(), Find(M, C.Read ? C.Stored : "Orders of customer"));
      EXPECT_EQ(M->qTree->FieldByName("RECORDID")->AsInteger(), 2);
      EXPECT_EQ(M->dbeDescription->GetText(), C.Answer == mrCancel ? "Orders of customerQ" : C.Stored);
      EXPECT_EQ(M->qTree->State(), C.Answer == mrCancel ? dsEdit : dsBrowse);
      EXPECT_TRUE(Find(M, "Customers")->Expanded());
      if (C.Answer == mrCancel) M->qTree->Cancel();
    });
    EXPECT_EQ(Rows("select DESCRIPTION from UDDSQL where RECORDID = 2"), std::vector<String>{C.Stored});
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set DESCRIPTION = case RECORDID when 2 then 'Orders of customer' else "
               "'Revenue by year' end where RECORDID in (2, 4)",
               false);
    S->ExecSQL("delete from UDDSQL where RECORDID = 10", false);
    S->Commit();
  }
}

// Another session moves the node selected into a branch not open, and deletes
// the one the user had open: Refresh finds the node selected where it went.
TEST_F(NodesTest, RefreshFindsTheNodeSelectedWhereAnotherSessionMovedIt) {
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Find(M, "Customers")->Expand(false);
    Select(M, Find(M, "Users"), 8);
    {
      auto S = Qorvex();
      S->ExecSQL("update UDDSQL set PARENTID = 7 where RECORDID = 8", false);
      S->ExecSQL("delete from UDDSQL where RECORDID in (1, 2, 3, 4)", false);
      S->Commit();
    }
    M->DBNavigator1->BtnClick(nbRefresh);
    Application->ProcessMessages();
    EXPECT_EQ(Shown(M), (std::vector<String>{"Orders in period", "Top customers in period"}));
    ASSERT_NE(Find(M, "Users"), nullptr);
    EXPECT_EQ(Find(M, "Users")->Parent(), Find(M, "Top customers in period"));
    EXPECT_EQ(M->DCDBTreeView1->Selected(), Find(M, "Users"));
    EXPECT_EQ(M->qTree->FieldByName("RECORDID")->AsInteger(), 8);
    EXPECT_EQ(M->dbeDescription->GetText(), "Users");
  });
  EXPECT_TRUE(Boxes.empty());
}

// The repository tree does not drag: a press moved from one node onto another
// moves nothing and asks nothing, even with a change pending.
TEST_F(NodesTest, TheRepositoryTreeMovesNoNodeByTheMouse) {
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    TDCDBTreeView* T = M->DCDBTreeView1;
    auto At = [&](const String& Text) {
      TRect R = Find(M, Text)->DisplayRect(true);
      return T->ClientToScreen({R.Left + 3, (R.Top + R.Bottom) / 2});
    };
    Select(M, Find(M, "Users"), 8);
    M->dbeDescription->SetFocus();
    Key(VK_END);
    Type("X");
    TPoint P = At("Users");
    cctest::press(P, true);
    cctest::moveTo({P.X, P.Y + 8});
    EXPECT_FALSE(T->Dragging());
    cctest::moveTo(At("Top customers in period"));
    cctest::press(At("Top customers in period"), false);
    Application->ProcessMessages();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(M->qTree->State(), dsEdit);
    EXPECT_EQ(Find(M, "Users")->Parent(), nullptr);
    M->qTree->Cancel();
  });
  EXPECT_EQ(Rows("select PARENTID, DESCRIPTION from UDDSQL where RECORDID = 8"), std::vector<String>{"-1|Users"});
}

// Expanding a node while another is being edited keeps the edit's text and
// every node in the tree under its own name.
TEST_F(NodesTest, ExpandingANodeWhileEditingLosesNoTextAndNoNode) {
  BoxAnswer = mrYes;
  AsUser("admin", [&](TfrmMain* M) {
    Authoring(M);
    Select(M, Find(M, "Users"), 8);
    M->dbeDescription->SetFocus();
    Key(VK_END);
    Type("X");
    Find(M, "Customers")->Expand(false);
    Application->ProcessMessages();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Save changes to the repository?");
    Select(M, Find(M, "Customers"), 1);
    EXPECT_EQ(Shown(M), (std::vector<String>{"Customers", "Orders in period", "Top customers in period", "UsersX"}));
  });
  EXPECT_EQ(Rows("select DESCRIPTION from UDDSQL where RECORDID = 8"), std::vector<String>{"UsersX"});
}

// A node changed and not posted is not lost with the window: closing asks to
// save it. Yes posts, No drops the change, Cancel keeps the window (which the
// close then finds again, the change still there).
TEST_F(NodesTest, ClosingWithAnUnpostedChangeAsksToSaveIt) {
  struct Case {
    const char* Name;
    TModalResult Answer;
    bool Closes;
    const char* Stored;
  } Cases[] = {
      {"no", mrNo, true, "Users"},
      {"cancel", mrCancel, false, "Users"},
      {"yes", mrYes, true, "User list"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Boxes.clear();
    BoxAnswer = C.Answer;
    int Shown = 0;
    AsUser("admin", [&](TfrmMain* M) {
      if (++Shown > 1) {
        // Back after a refused close, with the change.
        EXPECT_EQ(M->qTree->State(), dsEdit);
        EXPECT_EQ(M->dbeDescription->Text(), "User list");
        M->qTree->Cancel();
        return;
      }
      Authoring(M);
      Select(M, Find(M, "Users"), 8);
      M->dbeDescription->SetFocus();
      M->dbeDescription->SelectAll();
      Type("User list");
    });
    EXPECT_EQ(Shown, C.Closes ? 1 : 2);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Save changes to the repository?");
    EXPECT_EQ(Boxes[0].Type, mtConfirmation);
    EXPECT_EQ(Boxes[0].Buttons, mbYesNoCancel);
    // Read back through a session of its own.
    EXPECT_EQ(Rows("select DESCRIPTION from UDDSQL where RECORDID = 8"), std::vector<String>{C.Stored});
  }

  // Nothing changed: no question.
  Boxes.clear();
  AsUser("admin", [&](TfrmMain* M) { Authoring(M); });
  EXPECT_TRUE(Boxes.empty());

  // A post that fails (a user renamed onto another's name) keeps the window and
  // shows why.
  Boxes.clear();
  BoxAnswer = mrYes;
  int Shown = 0;
  AsUser("admin", [&](TfrmMain* M) {
    if (++Shown > 1) {
      EXPECT_EQ(M->qUser->State(), dsEdit);
      M->qUser->Cancel();
      return;
    }
    ASSERT_TRUE(M->qUser->Locate("UNAME", "CLERK", {}));
    M->qUser->Edit();
    M->qUser->FieldByName("UNAME")->SetAsString("ADMIN");
  });
  EXPECT_EQ(Shown, 2);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, "Save changes to the repository?");
  EXPECT_NE(Boxes[1].Text.find("ORA-00001"), String::npos) << Boxes[1].Text;
  EXPECT_EQ(Rows("select UNAME from VTUSER order by UNAME"), (std::vector<String>{"ADMIN", "CLERK"}));
}

}  // namespace
