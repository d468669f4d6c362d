/*
 * Opens the blob editor over a cell, drops its popup down and sends it real window messages, then
 * compares the field with what that way of closing should have stored. The fixture supplies one
 * row in edit state, with a memo and a null picture, and an editor whose answers are plain fields
 * the tests set. Opening the editor and dropping the popup down are separate steps, so answers can
 * change in between. Popup windows, the clipboard and the work area belong to the desktop, so some
 * tests fix these first to get the same numbers on different machines.
 */
#include "treelist/dxDBEdtr.h"

#include <gtest/gtest.h>

#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "treelist/dxExEdtr.h"

#include <memory>
#include <vector>

namespace {

class TBlobHost : public TCustomdxContainer {
public:
  explicit TBlobHost(TComponent* owner) : TCustomdxContainer(owner) {}
  bool Modify = true;
  bool CanEditModify() override { return Modify; }
};

// Turns the questions the editor asks into fields, so a test can change an answer between two
// openings without another subclass.
class TTestBlobEdit : public TdxInplaceBlobEdit {
public:
  explicit TTestBlobEdit(TComponent* owner) : TdxInplaceBlobEdit(owner) {}
  TField* Field = nullptr;
  bool AlwaysSave = false;
  bool WantTabs = true;
  Integer ScrollBars = 3;
  bool ReadOnly = false;
  Integer PopupKind = 0;
  bool AutoSize = true;
  // Holds the argument of each DoNavigate call, so both count and direction can be checked:
  // {false} is one forward move.
  std::vector<bool> Navigations;
  TField* GetField() override { return Field; }
  bool GetAlwaysSaveText() override { return AlwaysSave; }
  bool GetMemoWantTabs() override { return WantTabs; }
  Integer GetMemoScrollBars() override { return ScrollBars; }
  bool GetReadOnly() override { return ReadOnly; }
  Integer GetPopupKind() override { return PopupKind; }
  bool GetPictureAutoSize() override { return AutoSize; }
  void DoNavigate(bool backward) override { Navigations.push_back(backward); }
};

// Sets the work area while it lives, so placement tests can expect fixed coordinates. The earlier
// area is not saved; the destructor passes a null rectangle instead.
struct WorkArea {
  explicit WorkArea(TRect r) { SystemParametersInfo(SPI_SETWORKAREA, 0, &r, 0); }
  ~WorkArea() { SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0); }
};

class BlobEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Data.AddFieldDef("NOTES", ftMemo);
    Data.AddFieldDef("PIC", ftGraphic);
    Data.AddRow({"first line\nsecond", Null()});
    Data.Open();
    // Saving from the popup, and the tests' own SetAsString and Clear, write to the field, which
    // takes a row in edit state.
    Data.Edit();
    Form = form(400, 300, 40, 40);
    Host = make<TBlobHost>(Form, 10, 10, 350, 250);
    Edit = new TTestBlobEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Edit->Field = Data.FieldByName("NOTES");
    Form->Show();
  }
  void TearDown() override {
    // The editor goes before the base teardown. Data is a member and lives until the fixture is
    // destroyed, so the field the editor points to outlives it.
    delete Edit;
    ControlsTest::TearDown();
  }
  // Leaves the popup closed. Loading comes before showing, and pending messages are run so that
  // the editor has settled when DropDown is called.
  void Open(TRect at = TRect{20, 30, 140, 50}) {
    Edit->LoadFromContainer();
    Edit->ShowAtRect(at);
    Application->ProcessMessages();
  }
  TCustomdxBlobPopup* Popup() { return Edit->BlobPopup(); }
  // Asks HandleAllocated before Handle(), which in controls of this kind makes a missing window;
  // the check would otherwise create what it looks for.
  bool PopupShows() { return Popup() && Popup()->HandleAllocated() && IsWindowVisible(Popup()->Handle()); }
  // Sends characters straight to the popup, whatever has the focus; they land at the current
  // selection. The Byte cast keeps a char above 127 from being sign-extended.
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) SendMessage(Popup()->Handle(), WM_CHAR, WPARAM(Byte(*p)), 0);
  }
  // Writes the modifiers into this thread's key table, where GetKeyState finds them; 0x80 is the
  // "down" bit. An Alt key goes as WM_SYSKEYDOWN with bit 29 set, as Windows sends it. SendMessage
  // returns after the key is handled, so the table can then be cleared and no modifier leaks into
  // the next key.
  void KeyDown(Word vk, bool ctrl = false, bool alt = false) {
    BYTE keys[256] = {};
    if (ctrl) keys[VK_CONTROL] = 0x80;
    if (alt) keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    SendMessage(Popup()->Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, alt ? LPARAM(1) << 29 : 0);
    BYTE none[256] = {};
    SetKeyboardState(none);
  }
  TTestDataSet Data;
  TForm* Form;
  TBlobHost* Host;
  TTestBlobEdit* Edit;
};

}  // namespace

// The data set has no rows, so the kind comes from the field's type and not its content. No field
// at all gives the same kind as a string, 1. The highest kind here is 7, which the eight images, 0
// to 7, cover.
TEST(BlobGlyphs, FieldKindsPickTheirGlyphs) {
  TTestDataSet data;
  struct Case {
    TFieldType type;
    Integer kind;
  } cases[] = {{ftMemo, 3}, {ftFmtMemo, 3}, {ftGraphic, 5}, {ftParadoxOle, 7}, {ftDBaseOle, 7}, {ftString, 1}};
  for (const Case& c : cases) data.AddFieldDef("F" + IntToStr(Integer(c.type)), c.type, c.type == ftString ? 10 : 0);
  data.Open();
  for (const Case& c : cases) EXPECT_EQ(GetBlobFieldKind(data.FieldByName("F" + IntToStr(Integer(c.type)))), c.kind);
  EXPECT_EQ(GetBlobFieldKind(nullptr), 1);
  EXPECT_EQ(BlobImageList()->Count(), 8);
}

TEST_F(BlobEdit, ANullMemoShowsTheEmptyGlyphAndTextTheFilledOne) {
  EXPECT_EQ(Edit->GetBlobGlyphKind(), 3);
  // Clearing makes the memo null, and its glyph moves from 3 to the one before it, 2.
  Data.FieldByName("NOTES")->Clear();
  EXPECT_EQ(Edit->GetBlobGlyphKind(), 2);
  Edit->Field = nullptr;
  EXPECT_EQ(Edit->GetBlobGlyphKind(), 1);
}

TEST_F(BlobEdit, OkSavesOnceAndOnlyAfterAChange) {
  Open();
  Edit->DropDown();
  ASSERT_TRUE(PopupShows());
  // The stored \n shows as \r\n in the popup, and a save writes it back in that form.
  EXPECT_EQ(Popup()->GetText(), "first line\r\nsecond");
  EXPECT_TRUE(Popup()->HasButton(dxbpOK));
  EXPECT_TRUE(Popup()->HasButton(dxbpCancel));
  EXPECT_FALSE(Popup()->HasButton(dxbpClose));
  // OK ignores a click until the text changes.
  TRect ok = Popup()->ButtonRect(dxbpOK);
  TRect w{};
  GetWindowRect(Popup()->Handle(), &w);
  // ButtonRect counts from the window's top-left corner, while non-client mouse messages carry
  // screen positions, so the window's origin is added to the button's centre.
  const LPARAM at = MAKELPARAM(w.Left + (ok.Left + ok.Right) / 2, w.Top + (ok.Top + ok.Bottom) / 2);
  SendMessage(Popup()->Handle(), WM_NCLBUTTONDOWN, HTBORDER, at);
  // A press that OK accepts takes the capture, as the next test shows; no capture means this one
  // was ignored.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(PopupShows());

  SendMessage(Popup()->Handle(), EM_SETSEL, 0, 0);
  Type("New ");
  EXPECT_TRUE(Popup()->Modified());
  // Ctrl+Enter works as OK.
  KeyDown(VK_RETURN, true);
  EXPECT_FALSE(PopupShows());
  EXPECT_EQ(Data.FieldByName("NOTES")->AsString(), "New first line\r\nsecond");
  // A second close of the same opening saves nothing more.
  Data.FieldByName("NOTES")->SetAsString("changed elsewhere");
  Popup()->CloseUp(dxbpOK);
  EXPECT_EQ(Data.FieldByName("NOTES")->AsString(), "changed elsewhere");
}

TEST_F(BlobEdit, AClickOnOkSavesAndTheCornerSizesThePopup) {
  Open();
  Edit->DropDown();
  TRect w{};
  GetWindowRect(Popup()->Handle(), &w);
  // The size grip in the corner, the borders below and right of it.
  auto hit = [&](Integer x, Integer y) { return SendMessage(Popup()->Handle(), WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(hit(w.Right - 2, w.Bottom - 2), HTBOTTOMRIGHT);
  EXPECT_EQ(hit(w.Left + 10, w.Bottom - 1), HTBOTTOM);
  EXPECT_EQ(hit(w.Right - 1, w.Top + 10), HTRIGHT);
  EXPECT_EQ(hit(w.Left + 10, w.Top + 10), HTCLIENT);

  // The text has to change first, or OK would ignore the press.
  SendMessage(Popup()->Handle(), EM_SETSEL, 0, 0);
  Type("A ");
  const TRect ok = Popup()->ButtonRect(dxbpOK);
  const TPoint centre{w.Left + (ok.Left + ok.Right) / 2, w.Top + (ok.Top + ok.Bottom) / 2};
  SendMessage(Popup()->Handle(), WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(centre.X, centre.Y));
  EXPECT_EQ(GetCapture(), Popup()->Handle());
  // The press is a non-client message in screen coordinates, but with the capture held the release
  // comes as a client message, so the same point is converted.
  const TPoint inClient = Popup()->ScreenToClient(centre);
  SendMessage(Popup()->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(inClient.X, inClient.Y));
  EXPECT_FALSE(PopupShows());
  EXPECT_EQ(Data.FieldByName("NOTES")->AsString(), "A first line\r\nsecond");
}

// Escape drops the change with either setting. Leaving the popup saves it just when AlwaysSave is
// on, which shows as the added x and the \r\n line break.
TEST_F(BlobEdit, EscapeAndAClickElsewhereSaveOnlyWithAlwaysSaveText) {
  struct Case {
    bool always;
    bool escape;
    const char* expected;
  } cases[] = {
      {false, true, "first line\nsecond"},
      {true, true, "first line\nsecond"},
      {false, false, "first line\nsecond"},
      {true, false, "xfirst line\r\nsecond"},
  };
  for (const Case& c : cases) {
    // The four cases share one row, so the text is put back before each.
    Data.FieldByName("NOTES")->SetAsString("first line\nsecond");
    Edit->AlwaysSave = c.always;
    Open();
    Edit->DropDown();
    ASSERT_TRUE(PopupShows());
    SendMessage(Popup()->Handle(), EM_SETSEL, 0, 0);
    Type("x");
    // Moving the focus to the host stands in for the click elsewhere; no mouse message is sent.
    if (c.escape) KeyDown(VK_ESCAPE);
    else ::SetFocus(Host->Handle());
    Application->ProcessMessages();
    EXPECT_FALSE(PopupShows()) << c.always << c.escape;
    EXPECT_EQ(Data.FieldByName("NOTES")->AsString(), c.expected) << c.always << c.escape;
  }
}

TEST_F(BlobEdit, AReadOnlyPopupShowsOnlyCloseAndSavesNothing) {
  Edit->ReadOnly = true;
  Open();
  Edit->DropDown();
  ASSERT_TRUE(PopupShows());
  EXPECT_FALSE(Popup()->HasButton(dxbpOK));
  EXPECT_FALSE(Popup()->HasButton(dxbpCancel));
  EXPECT_TRUE(Popup()->HasButton(dxbpClose));
  EXPECT_TRUE(GetWindowLongPtr(Popup()->Handle(), GWL_STYLE) & ES_READONLY);
  // Marks the popup as changed by hand, so an unchanged field shows that closing discards even a
  // modified popup.
  Popup()->SetModified(true);
  Popup()->CloseUp(dxbpClose);
  EXPECT_EQ(Data.FieldByName("NOTES")->AsString(), "first line\nsecond");
}

TEST_F(BlobEdit, TabInsertsATabOrLeavesThePopup) {
  Open();
  Edit->DropDown();
  SendMessage(Popup()->Handle(), EM_SETSEL, 0, 0);
  SendMessage(Popup()->Handle(), WM_CHAR, '\t', 0);
  EXPECT_EQ(Popup()->GetText().substr(0, 2), "\tf");
  Popup()->CloseUp(dxbpCancel);
  Application->ProcessMessages();
  Edit->WantTabs = false;
  Edit->DropDown();
  KeyDown(VK_TAB);
  EXPECT_FALSE(PopupShows());
  // Tab was sent without Shift, so the one move recorded is forward.
  EXPECT_EQ(Edit->Navigations, std::vector<bool>{false});
}

TEST_F(BlobEdit, AltCCancelsAndTheWindowIsMadeAgainNextTime) {
  Open();
  Edit->DropDown();
  Type("zz");
  KeyDown('C', false, true);
  // Alt+C destroys the window and does not just hide it. The next DropDown makes a new one and
  // loads the field again, so the typed zz is gone.
  EXPECT_FALSE(Popup()->HandleAllocated());
  EXPECT_EQ(Data.FieldByName("NOTES")->AsString(), "first line\nsecond");
  Application->ProcessMessages();
  Edit->DropDown();
  EXPECT_TRUE(PopupShows());
  EXPECT_EQ(Popup()->GetText(), "first line\r\nsecond");
}

TEST_F(BlobEdit, ThePopupOpensAboveAnEditorNearTheBottom) {
  WorkArea area(TRect{0, 0, 1024, 768});
  Open();
  Edit->DropDown();
  // The point is the cell's bottom-left corner and 20 its height. Below it the popup would end at
  // 700 + 140 = 840, past 768, so it goes above the cell: its bottom is 700 - 20 = 680 and its top
  // 680 - 140 = 540.
  Popup()->PlaceFor(TPoint{100, 700}, 20, 200, 140);
  EXPECT_EQ(Popup()->BoundsRect(), (TRect{100, 540, 300, 680}));
  // Here 300 + 140 = 440 fits, so the popup starts at the point itself.
  Popup()->PlaceFor(TPoint{100, 300}, 20, 200, 140);
  EXPECT_EQ(Popup()->BoundsRect(), (TRect{100, 300, 300, 440}));
}

TEST_F(BlobEdit, APictureFitsTheWorkAreaOrScrolls) {
  WorkArea area(TRect{0, 0, 1024, 768});
  Open();
  Edit->PopupKind = 1;
  Edit->DropDown();
  TBitmap big;
  big.SetSize(1000, 800);
  Popup()->Picture()->SetGraphic(&big);
  Popup()->PlaceFor(TPoint{10, 30}, 20, 200, 140);
  // Fitted into 1024 x 738 with the picture's proportions kept.
  EXPECT_LE(Popup()->Width(), 1024);
  EXPECT_LE(Popup()->Height(), 768 - 30);
  // Compares client sizes, since the frame is no part of the picture's proportions; the tolerance
  // allows for whole pixels.
  EXPECT_NEAR(double(Popup()->ClientWidth()) / Popup()->ClientHeight(), 1000.0 / 800, 0.02);
  Popup()->SetPictureAutoSize(false);
  Popup()->PlaceFor(TPoint{10, 30}, 20, 200, 140);
  EXPECT_EQ(Popup()->Width(), 200);
  EXPECT_EQ(Popup()->Height(), 140);
  EXPECT_TRUE(GetWindowLongPtr(Popup()->Handle(), GWL_STYLE) & WS_HSCROLL);
  // The thumb rule: 37 on 500 pixels in a 185-pixel client goes to 36.
  EXPECT_EQ(TCustomdxBlobPopup::ThumbTarget(37, 500, 185), 36);
  // Both ends hold: 0 stays 0, and 600 is cut to the picture's 500. In between the result may lie
  // on either side of the request, as 37 to 36 and 320 to 321 show.
  EXPECT_EQ(TCustomdxBlobPopup::ThumbTarget(0, 500, 185), 0);
  EXPECT_EQ(TCustomdxBlobPopup::ThumbTarget(320, 500, 185), 321);
  EXPECT_EQ(TCustomdxBlobPopup::ThumbTarget(600, 500, 185), 500);
  // Closes as a cancel, since the editor's field is still the memo and the picture is not meant
  // for it.
  Popup()->CloseUp(dxbpCancel);
}

TEST_F(BlobEdit, ThePictureMenuFollowsThePictureAndOkWritesItBack) {
  Edit->Field = Data.FieldByName("PIC");
  Edit->PopupKind = 1;
  // Puts text on the clipboard, so Paste starts disabled whatever the desktop held before.
  Clipboard()->SetAsText("no picture");
  Open();
  Edit->DropDown();
  TPopupMenu* menu = Edit->PictureMenu();
  ASSERT_NE(menu, nullptr);
  const char* captions[] = {"Cu&t", "&Copy", "&Paste", "&Delete", "&Save to file...", "&Load from file..."};
  // Refreshes the menu before reading it, because the items' states depend on both the popup's
  // picture and the clipboard.
  auto states = [&] {
    Edit->UpdatePictureMenu();
    std::vector<bool> r;
    for (Integer i = 0; i < 6; ++i) r.push_back(menu->Items()->Items(i)->Enabled());
    return r;
  };
  for (Integer i = 0; i < 6; ++i) {
    EXPECT_EQ(menu->Items()->Items(i)->Caption(), captions[i]);
    EXPECT_EQ(menu->Items()->Items(i)->Visible(), i < 4) << i;
  }
  EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false, true}));
  TBitmap square;
  square.SetSize(6, 4);
  Clipboard()->Assign(&square);
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true, false, false, true}));
  // Item 2 is Paste. The popup then holds a picture, which enables the other items and marks the
  // popup modified, so OK will save.
  menu->Items()->Items(2)->Click();
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, true}));
  EXPECT_TRUE(Popup()->Modified());
  Popup()->CloseUp(dxbpOK);
  TPicture back;
  LoadPicture(&back, nullptr, Data.FieldByName("PIC")->Value());
  // Width and height differ, so swapped sizes would be noticed.
  EXPECT_EQ(back.Width(), 6);
  EXPECT_EQ(back.Height(), 4);
  // The stored value carries the graphic field's header.
  EXPECT_EQ(Data.FieldByName("PIC")->AsString().substr(0, 4), String("\x01\x00\x00\x01", 4));
}

// For the eye: VELTRANE_PNG_DIR=dir saves blob-edit.png.
TEST_F(BlobEdit, RendersTheMemoPopupUnderItsCellAndTheGlyphs) {
  Host->SetColor(clWindow);
  Edit->ScrollBars = 0;
  Open(TRect{20, 30, 180, 48});
  Edit->DropDown();
  ASSERT_TRUE(PopupShows());
  Application->ProcessMessages();
  UpdateWindow(Popup()->Handle());
  // A row of the eight glyphs under it.
  HDC dc = GetDC(Host->Handle());
  TCanvas canvas;
  canvas.SetHandle(dc);
  for (Integer i = 0; i < 8; ++i) BlobImageList()->Draw(&canvas, 20 + 20 * i, 220, i);
  // The canvas only borrows the DC, so it lets go of it before the DC is released.
  canvas.SetHandle(nullptr);
  ReleaseDC(Host->Handle(), dc);
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/blob-edit.png").c_str());
  EXPECT_FALSE(Popup()->Modified());
}
