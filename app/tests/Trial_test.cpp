// The author's trial run of a node through the real parameter dialog and its
// value list, the lookup editor and the visible-fields dialog, on the sample.
#include "AppTestEnv.h"
#include "app/uQParams.h"
#include "app/uSetParams.h"
#include "app/uValueList.h"
#include "app/ufrmShowHideFields.h"

using namespace apptest;

namespace {

class TrialTest : public TAppTest {
protected:
  // Node 1 ("Customers", LIKE_NAME and LIKE_REGION) current in the shown
  // "Create Drill Down" group, its "SQL Query" page up.
  static void OnNode(TfrmMain* M, Integer Id) {
    M->DCGroupBar1->SetActiveGroupIndex(1);
    Application->ProcessMessages();
    ASSERT_TRUE(M->qTree->Locate("RECORDID", Id, {}));
    M->PageControl2->SetActivePage(M->tsSQL);
  }
  // A cell of the parameter grid clicked, left or right button.
  static void ClickCell(TStringGrid* SG, Integer Col, Integer Row, bool Right = false) {
    TRect R = SG->CellRect(Col, Row);
    ClickAt(SG, {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}, Right);
  }
  static void ClickAt(TStringGrid* SG, TPoint At, bool Right) {
    TPoint P = SG->ClientToScreen(At);
    cctest::moveTo(P);
    mouse_event(Right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(Right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    Application->ProcessMessages();
    // Clicks in one place at a test's speed would make double clicks.
    cctest::moveTo({P.X + 40, P.Y + 40});
  }
  // Answers the parameter dialog of a trial run with Values typed row by row.
  void AnswerParams(std::vector<String> Values, TModalResult Result = mrOk) {
    Hook<TfrmQParams>([Values, Result](TfrmQParams* D) {
      for (Integer R = 1; R < D->SG->RowCount() && size_t(R - 1) < Values.size(); ++R)
        D->SG->Cells[2][R] = Values[size_t(R - 1)];
      return Result;
    });
  }
  static std::vector<String> TrialRows(TfrmMain* M) {
    std::vector<String> Rows;
    if (!M->qTrial->Active()) return Rows;
    for (M->qTrial->First(); !M->qTrial->Eof(); M->qTrial->Next())
      Rows.push_back(M->qTrial->FieldByName("CUST_ID")->AsString() + "|" + M->qTrial->FieldByName("NAME")->AsString());
    return Rows;
  }
};

TEST_F(TrialTest, ATrialAsksThroughTheDialogAndItsLookups) {
  std::vector<String> Offered;
  Hook<TfrmValueList>([&](TfrmValueList* L) {
    EXPECT_EQ(L->Caption(), "frmValueList");
    EXPECT_EQ(L->ListBox1->Color(), clInfoBk);
    EXPECT_EQ(L->ListBox1->Font()->Color(), clNavy);
    Offered.clear();
    for (Integer I = 0; I < L->ListBox1->Items()->Count(); ++I) Offered.push_back(L->ListBox1->Items()->Strings(I));
    L->ListBox1->SetItemIndex(1);
    Click(L->btnOK);
    return mrNone;
  });
  Hook<TfrmQParams>([&](TfrmQParams* D) {
    EXPECT_EQ(D->Caption(), "Query Parameters");
    EXPECT_EQ(D->SG->RowCount(), 3);
    // The region's row chosen, then right-clicked: its values come up.
    ClickCell(D->SG, 2, 2);
    EXPECT_EQ(D->SG->Row(), 2);
    ClickCell(D->SG, 0, 2, true);
    EXPECT_EQ(Offered, (std::vector<String>{"North", "South", "East", "West"}));
    EXPECT_EQ(D->SG->Cells[2][2], "SOUTH");
    EXPECT_TRUE(Boxes.empty());
    // The name's row has none.
    ClickCell(D->SG, 2, 1);
    ClickCell(D->SG, 1, 1, true);
    EXPECT_EQ(D->SG->Row(), 1);
    EXPECT_EQ(Boxes.size(), 1u);
    if (!Boxes.empty()) {
      EXPECT_EQ(Boxes[0].Text, "No Lookup Values Available for:LIKE_NAME");
    }
    Boxes.clear();
    // Typed into the value cell as a user types.
    ClickCell(D->SG, 2, 1);
    Type("Arden");
    Key(VK_RETURN);
    Click(D->btnOK);
    return mrNone;
  });
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    Click(M->btnRunQuery);
    EXPECT_EQ(TrialRows(M), std::vector<String>{"14|Arden Marine"});
    EXPECT_EQ(M->DBGrid2->DataSource()->DataSet(), M->qTrial);
    EXPECT_TRUE(M->btnShowHide->Enabled());
    EXPECT_TRUE(M->btnDesignRep->Enabled());
    // Another node closes the trial.
    M->qTree->Next();
    EXPECT_FALSE(M->qTrial->Active());
    EXPECT_FALSE(M->btnShowHide->Enabled());
    EXPECT_FALSE(M->btnDesignRep->Enabled());
  });
  EXPECT_TRUE(Boxes.empty());
}

// A right click opens the list of the row under the mouse, whichever row is
// current, and the value chosen goes into that row; the header and the space
// below the rows offer nothing.
TEST_F(TrialTest, ARightClickOffersTheListOfTheRowClicked) {
  std::vector<String> Offered;
  Hook<TfrmValueList>([&](TfrmValueList* L) {
    for (Integer I = 0; I < L->ListBox1->Items()->Count(); ++I) Offered.push_back(L->ListBox1->Items()->Strings(I));
    L->ListBox1->SetItemIndex(1);
    Click(L->btnOK);
    return mrNone;
  });
  Hook<TfrmQParams>([&](TfrmQParams* D) {
    TStringGrid* SG = D->SG;
    EXPECT_EQ(SG->RowCount(), 3);
    EXPECT_EQ(String(SG->Cells[0][2]), "LIKE_REGION");
    // Typing in the name's row, then the region's grey cells right-clicked.
    ClickCell(SG, 2, 1);
    Type("Ard");
    EXPECT_EQ(SG->Row(), 1);
    const TRect Last = SG->CellRect(0, 2);
    struct Case {
      const char* Where;
      TPoint At;
      std::vector<String> Offered;
      Integer Current;
      const char* Box;
    } Cases[] = {
        {"row 2's name", {Last.Left + 5, (Last.Top + Last.Bottom) / 2}, {"North", "South", "East", "West"}, 2, nullptr},
        {"row 1's type", {SG->CellRect(1, 1).Left + 5, SG->CellRect(1, 1).Top + 5}, {}, 1,
         "No Lookup Values Available for:LIKE_NAME"},
        {"the header", {SG->CellRect(0, 0).Left + 5, SG->CellRect(0, 0).Top + 5}, {}, 1, nullptr},
        {"below the rows", {Last.Left + 5, Last.Bottom + 12}, {}, 1, nullptr},
    };
    for (const Case& C : Cases) {
      SCOPED_TRACE(C.Where);
      Offered.clear();
      Boxes.clear();
      ClickAt(SG, C.At, true);
      EXPECT_EQ(Offered, C.Offered);
      EXPECT_EQ(SG->Row(), C.Current);
      EXPECT_EQ(Boxes.size(), C.Box ? 1u : 0u);
      if (C.Box && !Boxes.empty()) {
        EXPECT_EQ(Boxes[0].Text, C.Box);
      }
    }
    Boxes.clear();
    // The chosen value went into the region's row; the name's keeps what was typed.
    EXPECT_EQ(String(SG->Cells[2][2]), "SOUTH");
    EXPECT_EQ(String(SG->Cells[2][1]), "Ard");
    return mrCancel;
  });
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    Click(M->btnRunQuery);
  });
  EXPECT_TRUE(Boxes.empty());
}

// The author stands in the other side-bar group than the status panel: the
// error of a query or of a value bound reaches a box.
TEST_F(TrialTest, ABrokenQueryOrValueShowsItsErrorInABox) {
  struct Case {
    const char* SQL;
    const char* Value;
    const char* Error;
  } Cases[] = {
      {"select * from NOPE", "", "ORA-00942"},
      {"select * from ORDERS where CUST_ID = :CUST_ID", "abc", "ORA-01722"},
  };
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 8);
    for (const Case& C : Cases) {
      SCOPED_TRACE(C.SQL);
      Boxes.clear();
      M->pnlErrorMsg->SetCaption("");
      AnswerParams({C.Value});
      M->moSQL->SetText(C.SQL);
      Click(M->btnRunQuery);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_NE(Boxes[0].Text.find(C.Error), String::npos) << Boxes[0].Text;
      EXPECT_EQ(Boxes[0].Type, mtError);
      EXPECT_NE(M->pnlErrorMsg->Caption().find(C.Error), String::npos) << M->pnlErrorMsg->Caption();
      EXPECT_FALSE(M->qTrial->Active());
      EXPECT_FALSE(M->btnShowHide->Enabled());
      EXPECT_FALSE(M->btnDesignRep->Enabled());
      M->qTree->Cancel();
    }
    Boxes.clear();
    // A value that is no integer: its box, and the trial does not run.
    M->moSQL->SetText("select * from CUSTOMERS where CUST_ID = :N");
    Hook<TfrmQParams>([](TfrmQParams* D) {
      D->SG->SetRow(1);
      D->otInteger1Click(nullptr);
      D->SG->Cells[2][1] = "12x";
      return mrOk;
    });
    Click(M->btnRunQuery);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.find("12x"), String::npos) << Boxes[0].Text;
    EXPECT_FALSE(M->qTrial->Active());
    M->qTree->Cancel();
  });
}

TEST_F(TrialTest, TheScriptPagesRunTheirScripts) {
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    M->PageControl2->SetActivePage(M->tsBeforeScript);
    Click(M->btnRunQuery);
  });
  EXPECT_EQ(Rows("select NODE_ID, MSG from RUNLOG"), std::vector<String>{"1|CUSTOMERS OPENED"});
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 2);
    M->PageControl2->SetActivePage(M->tsAfterScript);
    Click(M->btnRunQuery);
    EXPECT_EQ(M->pnlErrorMsg->Caption(), "Running Step : 1");
  });
  EXPECT_EQ(Rows("select NODE_ID, MSG from RUNLOG order by NODE_ID"),
            (std::vector<String>{"1|CUSTOMERS OPENED", "2|ORDERS SHOWN"}));
}

// A script's commit that finds the disk full is not passed over: its step asks whether to go on, and
// the run log holds no row that was not stored.
TEST_F(TrialTest, AScriptsCommitOnAFullDiskIsToldAndStoresNothing) {
  BoxAnswer = mrNo;
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    M->PageControl2->SetActivePage(M->tsBeforeScript);
    oratest::TFailingDisk Full(Sample + "/QORVEX.db");
    Click(M->btnRunQuery);
  });
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Failed on \r\nCOMMIT\r\n - Continue ?");
  EXPECT_TRUE(Rows("select NODE_ID, MSG from RUNLOG").empty());
}

// OK on a lookup list whose values are longer than their column holds keeps
// the editor open with the reason and the text; nothing is stored until the
// values fit.
TEST_F(TrialTest, TheLookupEditorRefusesValuesTooLongForTheirColumn) {
  const String Long(2100, 'v');
  Integer Shown = 0;
  Hook<TfrmSetParams>([&](TfrmSetParams* D) {
    if (++Shown == 1) {
      D->qSetParams->Append();
      D->cbParams->SetItemIndex(0);
      Click(D->Button1);
      D->DBMemo1->SetFocus();
      D->DBMemo1->SetText(Long);
      D->DBMemo2->SetFocus();
      D->DBMemo2->SetText("A");
      return mrOk;
    }
    // Back with the text, the record still being edited.
    EXPECT_EQ(D->DBMemo1->GetText(), Long);
    EXPECT_EQ(D->qSetParams->State(), dsInsert);
    D->DBMemo1->SetText("a");
    return mrOk;
  });
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    Click(M->BtnParamSet);
  });
  EXPECT_EQ(Shown, 2);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "The text for USRVAL is 100 characters too long: its column holds 2000 characters and the "
                           "text has 2100; nothing was stored.");
  EXPECT_EQ(Rows("select PARAMNAME, USRVAL, SYSVAL from UDDLKUP where PARAMNAME = 'LIKE_NAME'"),
            std::vector<String>{"LIKE_NAME|a|A"});
}

TEST_F(TrialTest, TheLookupEditorKeepsTheListsOfTheNode) {
  Hook<TfrmSetParams>([&](TfrmSetParams* D) {
    EXPECT_EQ(D->Caption(), "frmSetParams");
    EXPECT_EQ(D->qSetParams->RecordCount(), 1);
    EXPECT_EQ(D->qSetParams->FieldByName("PARAMNAME")->AsString(), "LIKE_REGION");
    EXPECT_EQ(D->DBEdit1->GetText(), "LIKE_REGION");
    EXPECT_EQ(D->cbParams->Items()->Text(), "LIKE_NAME\r\nLIKE_REGION\r\n");
    // A new list for LIKE_NAME.
    D->qSetParams->Append();
    D->cbParams->SetItemIndex(0);
    Click(D->Button1);
    D->DBMemo1->SetFocus();
    D->DBMemo1->SetText("Arden\r\nQuill");
    D->DBMemo2->SetFocus();
    D->DBMemo2->SetText("Arden\r\nQuill");
    Click(D->btnOK);
    return mrNone;
  });
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    Click(M->BtnParamSet);
    EXPECT_TRUE(Boxes.empty());
  });
  EXPECT_EQ(Rows("select RECORDID, PARAMNAME, USRVAL, SYSVAL from UDDLKUP where PARAMNAME = 'LIKE_NAME'"),
            std::vector<String>{"1|LIKE_NAME|Arden\r\nQuill|Arden\r\nQuill"});
  // The next right click on LIKE_NAME offers them.
  std::vector<String> Offered;
  Hook<TfrmValueList>([&](TfrmValueList* L) {
    for (Integer I = 0; I < L->ListBox1->Items()->Count(); ++I) Offered.push_back(L->ListBox1->Items()->Strings(I));
    return mrCancel;
  });
  Hook<TfrmQParams>([&](TfrmQParams* D) {
    ClickCell(D->SG, 2, 1);
    ClickCell(D->SG, 0, 1, true);
    return mrCancel;
  });
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    Click(M->btnRunQuery);
  });
  EXPECT_EQ(Offered, (std::vector<String>{"Arden", "Quill"}));
}

TEST_F(TrialTest, AnEntryWithoutItsSystemValueIsAListIndexError) {
  {
    auto S = Qorvex();
    S->ExecSQL("insert into UDDLKUP (RECORDID, PARAMNAME, USRVAL, SYSVAL) values (1, 'LIKE_NAME', 'a' || chr(10) || "
               "'b' || chr(10) || 'c', 'A' || chr(10) || 'B')",
               false);
    S->Commit();
  }
  String Cell = "(unchanged)";
  Hook<TfrmValueList>([&](TfrmValueList* L) {
    EXPECT_EQ(L->ListBox1->Items()->Count(), 3);
    L->ListBox1->SetItemIndex(2);
    return mrOk;
  });
  Hook<TfrmQParams>([&](TfrmQParams* D) {
    ClickCell(D->SG, 2, 1);
    ClickCell(D->SG, 0, 1, true);
    Cell = D->SG->Cells[2][1];
    return mrCancel;
  });
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    Click(M->btnRunQuery);
  });
  EXPECT_EQ(Cell, "");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("List index out of bounds (2)"), String::npos) << Boxes[0].Text;
}

TEST_F(TrialTest, TheVisibleFieldsDialogListsTheTrialsFields) {
  struct Case {
    const char* Stored;                  // VISIBLEFIELDS before; nullptr: the sample's
    std::vector<bool> Shown;             // checked as the dialog opens
    std::vector<bool> Chosen;            // checked when OK is pressed
    const char* Result;
  } Cases[] = {
      {nullptr, {true, true, true, true, false}, {true, true, false, false, true}, "CUST_ID\r\nNAME\r\nSEGMENT"},
      {"name", {false, true, false, false, false}, {false, true, false, false, false}, "NAME"},
      {"CUST_ID\r\nNAME\r\nCITY\r\nREGION", {true, true, true, true, false}, {false, false, false, false, false}, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Result);
    AnswerParams({"", ""});
    std::vector<String> Listed;
    std::vector<bool> Shown;
    Hook<TfrmShowHideFields>([&](TfrmShowHideFields* D) {
      EXPECT_EQ(D->Panel1->Caption(), "Show or Hide Returned Fields");
      TCheckListBox* L = D->clbShowHide;
      for (Integer I = 0; I < L->Items()->Count(); ++I) {
        Listed.push_back(L->Items()->Strings(I));
        Shown.push_back(L->Checked(I));
        L->SetChecked(I, C.Chosen[size_t(I)]);
      }
      return mrOk;
    });
    AsUser("admin", [&](TfrmMain* M) {
      OnNode(M, 1);
      if (C.Stored) {
        M->qTree->Edit();
        M->qTree->FieldByName("VISIBLEFIELDS")->SetAsString(C.Stored);
        M->qTree->Post();
      }
      Click(M->btnRunQuery);
      ASSERT_TRUE(M->btnShowHide->Enabled());
      Click(M->btnShowHide);
      EXPECT_EQ(M->qTree->State(), dsEdit);
      EXPECT_EQ(M->qTree->FieldByName("VISIBLEFIELDS")->AsString(), C.Result);
      M->qTree->Cancel();
    });
    EXPECT_EQ(Listed, (std::vector<String>{"CUST_ID", "NAME", "CITY", "REGION", "SEGMENT"}));
    EXPECT_EQ(Shown, C.Shown);
  }
}

// Fields checked whose names, one a line, are more than the repository's
// column holds: the dialog says so and comes back with its checks, and the
// list is set only once it fits.
TEST_F(TrialTest, VisibleFieldsTooLongForTheirColumnComeBackToTheDialog) {
  // Seventy names of 28 characters: 2098 with the line breaks.
  String Sql = "select ";
  std::vector<String> Names;
  for (Integer I = 0; I < 70; ++I) {
    Names.push_back("F" + IntToStr(100 + I) + String(24, 'X'));
    Sql += (I ? ", " : "") + IntToStr(I) + " as " + Names.back();
  }
  Sql += " from dual";
  {
    auto S = Qorvex();
    S->ExecSQL("insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, SQLTEXT, UGROUP, IMGINDEX) values "
               "(20, -1, 'Wide', 'WIDE', '" + Sql + "', 100, -1)",
               false);
    S->Commit();
  }
  Integer Shown = 0;
  Hook<TfrmShowHideFields>([&](TfrmShowHideFields* D) {
    TCheckListBox* L = D->clbShowHide;
    EXPECT_EQ(L->Items()->Count(), 70);
    for (Integer I = 0; I < L->Items()->Count(); ++I) {
      if (++Shown > 70) {
        EXPECT_TRUE(L->Checked(I)) << "the checks came back";
      }
      L->SetChecked(I, Shown <= 70 || I < 60);
    }
    return mrOk;
  });
  String Stored;
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 20);
    Click(M->btnRunQuery);
    ASSERT_TRUE(M->btnShowHide->Enabled());
    Click(M->btnShowHide);
    Stored = M->qTree->FieldByName("VISIBLEFIELDS")->AsString();
    M->qTree->Cancel();
  });
  EXPECT_EQ(Shown, 140);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Too many fields are checked. The text for VISIBLEFIELDS is 98 characters too long: its "
                           "column holds 2000 characters and the text has 2098; nothing was stored.");
  String Expected;
  for (Integer I = 0; I < 60; ++I) Expected += (I ? "\r\n" : "") + Names[size_t(I)];
  EXPECT_EQ(Stored, Expected);
}

// The parameter dialog of node 1 with "Arden" typed, and the value list open
// over it, for a person to look at (VELTRANE_PNG_DIR).
TEST_F(TrialTest, Pictures) {
  Hook<TfrmValueList>([&](TfrmValueList* L) {
    L->ListBox1->SetItemIndex(1);
    Application->ProcessMessages();
    if (const char* Dir = std::getenv("VELTRANE_PNG_DIR")) {
      SaveScreenToPng((String(Dir) + "/parameters-values.png").c_str());
      SaveWindowToPng(L->Handle(), (String(Dir) + "/value-list.png").c_str());
    }
    return mrCancel;
  });
  Hook<TfrmQParams>([&](TfrmQParams* D) {
    D->SG->Cells[2][1] = "Arden";
    cctest::savePng(D, "parameters.png");
    ClickCell(D->SG, 2, 2);
    ClickCell(D->SG, 0, 2, true);
    return mrCancel;
  });
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    cctest::savePng(M, "main-node.png");
    Click(M->btnRunQuery);
  });
}

}  // namespace

// + then the check mark with nothing typed: the post says at once that there
// is nothing to store, the row stays new, and nothing reaches the table.
TEST_F(TrialTest, ABlankRowPostedSaysSoAtOnceAndStoresNothing) {
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 8);
    Click(M->btnRunQuery);
    ASSERT_TRUE(M->qTrial->Active());
    Boxes.clear();
    Click(M->DBNavigator2->Buttons(nbInsert));
    ASSERT_EQ(M->qTrial->State(), dsInsert);
    Click(M->DBNavigator2->Buttons(nbPost));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "The new record holds no value: nothing was stored.");
    EXPECT_EQ(M->qTrial->State(), dsInsert);
    Click(M->DBNavigator2->Buttons(nbCancel));
    EXPECT_EQ(M->qTrial->RecordCount(), 2);
    // Nothing is left over to fail later.
    M->PageControl3->SetActivePage(M->tsConfigure);
    Application->ProcessMessages();
    EXPECT_EQ(Boxes.size(), 1u);
  });
  EXPECT_EQ(Rows("select count(*) from VTUSER"), std::vector<String>{"2"});
}

// The trial's SQL has no ROWID: the dataset cannot check a record before an
// edit, and says so at the first key typed into a cell and at the first press
// of the navigator's Edit.
TEST_F(TrialTest, AnEditTheDataSetRefusesSaysWhyAtTheFirstTry) {
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 1);
    AnswerParams({"Arden", ""});
    Click(M->btnRunQuery);
    ASSERT_TRUE(M->qTrial->Active());
    Boxes.clear();
    for (const char* Way : {"key", "navigator"}) {
      SCOPED_TRACE(Way);
      if (String(Way) == "key") {
        M->DBGrid2->SetFocus();
        Application->ProcessMessages();
        Type("1");
      } else {
        Click(M->DBNavigator2->Buttons(nbEdit));
      }
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_NE(Boxes[0].Text.find("cannot be performed without a rowid"), String::npos) << Boxes[0].Text;
      EXPECT_EQ(M->qTrial->State(), dsBrowse);
      Boxes.clear();
    }
  });
}

// A trial of a query that locks its rows shows them and holds them, as the server does, so that
// the author edits rows no one else changes meanwhile; the post's commit lets them go.
TEST_F(TrialTest, ATrialForUpdateShowsTheRowsAndLocksThem) {
  auto Other = Qorvex();
  auto LockedByOther = [&] {
    TOracleQuery Q(nullptr);
    Q.SetSession(Other.get());
    Q.SQL()->SetText("select UNAME from VTUSER where UNAME = 'CLERK' for update nowait");
    try {
      Q.Execute();
    } catch (const EOracleError& E) {
      return E.Message();
    }
    Other->Rollback();
    return String("free");
  };
  AsUser("admin", [&](TfrmMain* M) {
    OnNode(M, 8);
    M->moSQL->SetText("select ROWID, UNAME, UGROUP from VTUSER order by UNAME for update");
    Click(M->btnRunQuery);
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0].Text);
    ASSERT_TRUE(M->qTrial->Active());
    std::vector<String> Shown;
    for (M->qTrial->First(); !M->qTrial->Eof(); M->qTrial->Next())
      Shown.push_back(M->qTrial->FieldByName("UNAME")->AsString() + "|" +
                      M->qTrial->FieldByName("UGROUP")->AsString());
    EXPECT_EQ(Shown, (std::vector<String>{"ADMIN|100", "CLERK|10"}));
    EXPECT_TRUE(M->btnShowHide->Enabled());
    EXPECT_NE(LockedByOther().find("ORA-00054"), String::npos);

    M->qTrial->Last();
    Click(M->DBNavigator2->Buttons(nbEdit));
    M->qTrial->FieldByName("UGROUP")->SetAsInteger(20);
    Click(M->DBNavigator2->Buttons(nbPost));
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0].Text);
    EXPECT_EQ(LockedByOther(), "free");
    M->qTree->Cancel();
  });
  EXPECT_EQ(Rows("select UGROUP from VTUSER where UNAME = 'CLERK'"), std::vector<String>{"20"});
}
