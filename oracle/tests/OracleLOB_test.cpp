// Large-object locators: streams over CLOBs and BLOBs of the bundled client,
// and the calls they make, watched through fakes in the entry-point table.
#include "oracle/Oracle.h"

#include "OracleTestEnv.h"

#include <map>

using namespace oratest;

namespace {

// Points one entry of the table elsewhere for a scope.
template <class F>
struct TSwapEntry {
  // The old entry is saved before the body overwrites the slot. Swaps of the same slot can
  // therefore be stacked, and leaving the scope undoes them in reverse order.
  TSwapEntry(F& Slot, F Fake) : FSlot(Slot), FSaved(Slot) { Slot = Fake; }
  ~TSwapEntry() { FSlot = FSaved; }
  F& FSlot;
  F FSaved;
};
// The entry type is deduced from the slot alone and the lambda then converts to it. That
// conversion needs a lambda without captures, which is why the fakes below keep their state in
// statics.
template <class F, class L>
TSwapEntry(F&, L) -> TSwapEntry<F>;

String ReadAll(TLOBLocator& L) {
  // Rewinding makes the result independent of earlier reads and writes; afterwards the position is
  // where the read stopped.
  L.Seek(0, soBeginning);
  String Text(std::size_t(L.Size()), '\0');
  Integer N = L.Read(Text.data(), Integer(Text.size()));
  Text.resize(std::size_t(N));
  return Text;
}

class TLOBTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    S = Connect();
    S->ExecSQL("create table t (id number(9), c clob, b blob)", false);
  }
  void TearDown() override {
    // The session is released before the base class cleans up, the reverse of the order in SetUp.
    S.reset();
    TDatabaseTest::TearDown();
  }
  std::unique_ptr<TOracleSession> S;
};

TEST_F(TLOBTest, ReturnedLocatorsAreStreamsOverTheNewRow) {
  TOracleQuery Q(nullptr);
  Q.SetSession(S.get());
  // The row starts with empty LOBs, and the returning clause hands their locators to the two
  // variables, so later writes go straight into the new row.
  Q.SQL()->SetText("insert into T (ID, C, B) values (1, empty_clob(), empty_blob()) returning C, B into :C, :B");
  Q.DeclareVariable(":C", otCLOB);
  Q.DeclareVariable(":B", otBLOB);
  TLOBLocator C(S.get(), otCLOB), B(S.get(), otBLOB);
  Q.SetComplexVariable("C", &C);
  Q.SetComplexVariable("B", &B);
  Q.Execute();
  EXPECT_FALSE(C.IsNull());
  EXPECT_EQ(C.Size(), 0);

  C.WriteString("Hello, world");
  EXPECT_EQ(C.Size(), 12);
  EXPECT_EQ(C.Seek(7, soBeginning), 7);
  // The sixth byte stays zero and ends the string, since Read fills just the five bytes asked for.
  char Word[6] = {};
  EXPECT_EQ(C.Read(Word, 5), 5);
  EXPECT_STREQ(Word, "world");
  EXPECT_EQ(C.Position(), 12);
  // A read at the end answers nothing and stays there.
  EXPECT_EQ(C.Read(Word, 5), 0);
  EXPECT_EQ(C.Position(), 12);
  // Offsets count from 0: five back from the end of 12 is 7, and two on from there is 9.
  EXPECT_EQ(C.Seek(-5, soEnd), 7);
  EXPECT_EQ(C.Seek(2, soCurrent), 9);
  C.SetSize(5);
  EXPECT_EQ(ReadAll(C), "Hello");
  // Growing a CLOB pads it with spaces, here three after Hello; the BLOB further down is padded
  // with zero bytes.
  C.SetSize(8);
  EXPECT_EQ(ReadAll(C), "Hello   ");

  const char Bytes[] = {1, 2, 3, 4, 5};
  B.WriteBuffer(Bytes, 5);
  B.SetSize(10);
  EXPECT_EQ(ReadAll(B), String("\x01\x02\x03\x04\x05\0\0\0\0\0", 10));
  S->Commit();

  TOracleQuery R(nullptr);
  R.SetSession(S.get());
  R.SQL()->SetText("select C, B from T where ID = 1");
  R.Execute();
  EXPECT_EQ(VarToStr(R.Field(0)), "Hello   ");
  EXPECT_EQ(VarArrayToBytes(R.Field(1)), String("\x01\x02\x03\x04\x05\0\0\0\0\0", 10));
  EXPECT_EQ(ErrorOf([&] { R.LOBField(5); }), "Field 5 does not exist");

  // A column selected for update is written through the row's locator.
  R.SQL()->SetText("select ID, C from T where ID = 1 for update");
  R.Execute();
  EXPECT_EQ(ErrorOf([&] { R.LOBField(0); }), "Field 0 is not a LOB");
  TLOBLocator* Row = R.LOBField(1);
  ASSERT_NE(Row, nullptr);
  // Asking again gives the same object, which belongs to the query, so the test does not delete
  // it.
  EXPECT_EQ(Row, R.LOBField(1));
  EXPECT_EQ(ReadAll(*Row), "Hello   ");
  Row->SetSize(0);
  EXPECT_EQ(Row->Position(), 0);
  Row->WriteString("Changed");
  S->Commit();
  // A second session sees committed data only, so this proves that the write through the row's
  // locator reached the table.
  auto Other = Connect();
  TOracleQuery O(nullptr);
  O.SetSession(Other.get());
  O.SQL()->SetText("select C from T where ID = 1");
  O.Execute();
  EXPECT_EQ(VarToStr(O.Field(0)), "Changed");
}

TEST_F(TLOBTest, ANullLobIsEmptyAndAZeroReadCallsNothing) {
  S->ExecSQL("insert into t values (1, null, null)", false);
  TOracleQuery R(nullptr);
  R.SetSession(S.get());
  R.SQL()->SetText("select C from T where ID = 1");
  R.Execute();
  TLOBLocator* C = R.LOBField(0);
  EXPECT_TRUE(C->IsNull());
  EXPECT_EQ(C->Size(), 0);
  char Buffer[10];
  EXPECT_EQ(C->Read(Buffer, 10), 0);

  static int Calls = 0;
  // The static outlives the test body, so it is reset for a repeated run.
  Calls = 0;
  TSwapEntry InitCheck(OCI.OCILobLocatorIsInit, [](OCIEnv*, OCIError*, const OCILobLocator*, OCIBoolean* Init) {
    ++Calls;
    *Init = 1;
    return sword(OCI_SUCCESS);
  });
  TSwapEntry Reads(OCI.OCILobRead, [](OCISvcCtx*, OCIError*, OCILobLocator*, ub4*, ub4, dvoid*, ub4, dvoid*,
                                      OCICallbackLobRead, ub2, ub1) {
    ++Calls;
    return sword(OCI_SUCCESS);
  });
  // A read of zero bytes must return before any client call, even the check whether the locator is
  // initialised, which the first fake counts.
  EXPECT_EQ(C->Read(Buffer, 0), 0);
  EXPECT_EQ(Calls, 0);
  // A CLOB is no file: asking costs no call.
  EXPECT_FALSE(C->FileIsOpen());
  EXPECT_EQ(Calls, 0);
}

TEST_F(TLOBTest, CreatingRefusesWithoutAConnectedOCI8SessionOrALobType) {
  TOracleSession Idle(nullptr);
  EXPECT_EQ(ErrorOf([&] { TLOBLocator L(&Idle, otCLOB); }), "Not logged on");
  EXPECT_EQ(ErrorOf([&] { TLOBLocator L(nullptr, otCLOB); }), "Not logged on");
  EXPECT_EQ(ErrorOf([&] { TLOBLocator L(S.get(), otLong); }), "Type must be otCLOB, otBLOB or otBFile");
  // A session on a host's OCI7 connection runs the OCI7 call set.
  TOracleSession Old(nullptr);
  Lda_Def HostLDA{};
  // The host's connection has to be set before LogOn, which then leaves the session connected in
  // OCI7 mode.
  Old.ExternalLDA = &HostLDA;
  Old.LogOn();
  ASSERT_TRUE(Old.Connected());
  EXPECT_EQ(ErrorOf([&] { TLOBLocator L(&Old, otBLOB); }),
            "A TLOBLocator instance requires OCI8 mode, but OCI7 mode is used.");

  // Each locator counts itself into its session while it lives.
  Integer Before = S->Dependants(sdLOBs)->LockList()->Count();
  S->Dependants(sdLOBs)->UnlockList();
  {
    TLOBLocator A(S.get(), otCLOB), B(S.get(), otBFile);
    EXPECT_NE(A.InstanceNumber(), B.InstanceNumber());
    EXPECT_EQ(A.Name(), "LOBLocator" + IntToStr(A.InstanceNumber()));
    TList* List = S->Dependants(sdLOBs)->LockList();
    EXPECT_EQ(List->Count(), Before + 2);
    EXPECT_GE(List->IndexOf(&B), 0);
    S->Dependants(sdLOBs)->UnlockList();
  }
  EXPECT_EQ(S->Dependants(sdLOBs)->LockList()->Count(), Before);
  S->Dependants(sdLOBs)->UnlockList();
}

TEST_F(TLOBTest, StatusesOfTheClientBecomeErrors) {
  TLOBLocator L(S.get(), otCLOB);
  // The fakes share this map: the failing call files its code under the error handle it was given,
  // and the error lookup answers only for a handle found there. That reveals which handle the
  // locator used.
  static std::map<OCIError*, sb4> Codes;
  Codes.clear();
  TSwapEntry Length(OCI.OCILobGetLength, [](OCISvcCtx*, OCIError* Err, OCILobLocator*, ub4*) {
    Codes[Err] = 22289;
    return sword(OCI_ERROR);
  });
  // The locator has to pass as initialised, or Size would answer 0 as for a null LOB and not reach
  // the failing call.
  TSwapEntry Init(OCI.OCILobLocatorIsInit, [](OCIEnv*, OCIError*, const OCILobLocator*, OCIBoolean* Value) {
    *Value = 1;
    return sword(OCI_SUCCESS);
  });
  TSwapEntry ErrorGet(OCI.OCIErrorGet, [](dvoid* Handle, ub4, OraText*, sb4* Code, OraText* Buffer, ub4 Size, ub4) {
    auto It = Codes.find(static_cast<OCIError*>(Handle));
    if (It == Codes.end()) return sword(OCI_NO_DATA);
    *Code = It->second;
    std::snprintf(reinterpret_cast<char*>(Buffer), Size, "ORA-%05d: cannot perform operation", It->second);
    return sword(OCI_SUCCESS);
  });
  try {
    L.Size();
    ADD_FAILURE() << "no error";
  } catch (const EOracleError& E) {
    EXPECT_EQ(E.ErrorCode, 22289);
    EXPECT_EQ(E.Message(), "ORA-22289: cannot perform operation");
  }
  // The code was put into the locator's own error handle, not the session's.
  ASSERT_EQ(Codes.size(), 1u);
  EXPECT_NE(Codes.begin()->first, S->ErrorHandle());

  TSwapEntry Trim(OCI.OCILobTrim, [](OCISvcCtx*, OCIError*, OCILobLocator*, ub4) { return sword(OCI_INVALID_HANDLE); });
  // This stacks on the earlier length fake. A length of 10 makes SetSize(3) a shortening, which
  // goes to the trim call.
  TSwapEntry Length2(OCI.OCILobGetLength, [](OCISvcCtx*, OCIError*, OCILobLocator*, ub4* Value) {
    *Value = 10;
    return sword(OCI_SUCCESS);
  });
  EXPECT_EQ(ErrorOf([&] { L.SetSize(3); }), "TLOBLocator: Invalid handle");
}

// A BFILE through fakes of the file calls: opened on the first read, once,
// read-only, and closed when the locator goes.
struct TFileDouble {
  // Static because the fakes cannot capture; the constructor clears both members so that no state
  // carries over from an earlier test.
  static inline std::vector<String> Calls;
  static inline bool Open = false;
  TSwapEntry<decltype(OCI.OCILobLocatorIsInit)> Init{
      OCI.OCILobLocatorIsInit, [](OCIEnv*, OCIError*, const OCILobLocator*, OCIBoolean* Value) {
        *Value = 1;
        return sword(OCI_SUCCESS);
      }};
  TSwapEntry<decltype(OCI.OCILobFileIsOpen)> IsOpen{OCI.OCILobFileIsOpen,
                                                     [](OCISvcCtx*, OCIError*, OCILobLocator*, OCIBoolean* Value) {
                                                       *Value = Open;
                                                       return sword(OCI_SUCCESS);
                                                     }};
  TSwapEntry<decltype(OCI.OCILobFileOpen)> FileOpen{OCI.OCILobFileOpen, [](OCISvcCtx*, OCIError*, OCILobLocator*, ub1 Mode) {
    Calls.push_back("open " + IntToStr(Mode));
    Open = true;
    return sword(OCI_SUCCESS);
  }};
  TSwapEntry<decltype(OCI.OCILobFileClose)> FileClose{OCI.OCILobFileClose, [](OCISvcCtx*, OCIError*, OCILobLocator*) {
    Calls.push_back("close");
    Open = false;
    return sword(OCI_SUCCESS);
  }};
  TSwapEntry<decltype(OCI.OCILobRead)> Read{
      OCI.OCILobRead, [](OCISvcCtx*, OCIError*, OCILobLocator*, ub4* Amount, ub4 Offset, dvoid* Buffer, ub4, dvoid*,
                         OCICallbackLobRead, ub2, ub1 Form) {
        // The log keeps the offset as the client receives it, counted from 1, while the locator's
        // own position counts from 0.
        Calls.push_back("read " + IntToStr(Integer(*Amount)) + " at " + IntToStr(Integer(Offset)) + " form " +
                        IntToStr(Form));
        std::memset(Buffer, 'x', *Amount);
        return sword(OCI_SUCCESS);
      }};
  TFileDouble() {
    Calls.clear();
    Open = false;
  }
};

TEST_F(TLOBTest, AFileOpensOnTheFirstReadAndClosesWithTheLocator) {
  // The fakes must outlive the locator in the inner block, because its destructor makes the close
  // call that is checked last.
  TFileDouble Double;
  {
    TLOBLocator F(S.get(), otBFile);
    EXPECT_FALSE(F.FileIsOpen());
    char Buffer[4];
    EXPECT_EQ(F.Read(Buffer, 4), 4);
    EXPECT_TRUE(F.FileIsOpen());
    EXPECT_EQ(F.Read(Buffer, 2), 2);
    // The second read starts at 5, right after the four bytes of the first, and no second open
    // appears between them.
    EXPECT_EQ(Double.Calls, (std::vector<String>{"open 1", "read 4 at 1 form 1", "read 2 at 5 form 1"}));
  }
  EXPECT_EQ(Double.Calls.back(), "close");
  EXPECT_EQ(Double.Calls.size(), 4u);
}

TEST_F(TLOBTest, ALocatorOutlivingItsSessionGoesQuietly) {
  auto Other = Connect();
  auto* L = new TLOBLocator(Other.get(), otBLOB);
  // Destroying the session first leaves the locator without a valid handle: using it raises an
  // error, but deleting it must neither raise nor touch the session that is gone.
  Other.reset();
  EXPECT_EQ(ErrorOf([&] { L->Size(); }), "TLOBLocator: Invalid handle");
  delete L;
}

}  // namespace
