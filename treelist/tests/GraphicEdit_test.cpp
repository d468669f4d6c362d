/*
 * Tests a picture editor and the floating tool bar that belongs to it, with a small container in
 * the role of the grid. The editor subclass holds the value as BMP bytes and logs the calls made
 * on it, so a test sets Value, opens the editor, sends a command and then compares the log, the
 * clipboard or the button states. The clipboard, the work area and the dialog hook outlive a
 * single test, so the fixture and a scoped helper reset them.
 */
#include "treelist/dxExEdtr.h"

#include <gtest/gtest.h>

#include "platform/Clipbrd.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/WinMenus.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestFiles.h"
#include "treelist/tests/TreeListTestKit.h"

#include <memory>
#include <vector>

namespace {

class TGraphicHost : public TCustomdxContainer {
public:
  explicit TGraphicHost(TComponent* owner) : TCustomdxContainer(owner) {}
  bool Modify = true;
  Integer Border = dxebsNone;
  bool CanEditModify() override { return Modify; }
  Integer GetEditBorderStyle() override { return Border; }
};

// A graphic editor over a value the test holds, recording what it is asked to do.
class TTestGraphicEdit : public TdxInplaceGraphicEdit {
public:
  explicit TTestGraphicEdit(TComponent* owner) : TdxInplaceGraphicEdit(owner) {}
  Variant Value = Null();
  TdxPopupToolBarWindow* Settings = nullptr;
  // Both coordinates at dxNoToolBarPos mean that no place is stored yet; SetPopupToolBarPos
  // overwrites them and GetPopupToolBarPos hands them back.
  TPoint StoredPos{dxNoToolBarPos, dxNoToolBarPos};
  std::vector<String> Calls;
  std::unique_ptr<TPicture> Assigned;

  Variant GetValue() override { return Value; }
  // The type is tested before AsString, so Null and other types that are not strings count as
  // empty without being read as text.
  bool IsValueEmpty() override { return Value.VType() != varString || Value.AsString().empty(); }
  // Really empties Value, so the button states after a cut follow from the missing picture.
  void ClearValue() override {
    Calls.push_back("clear");
    Value = Null();
  }
  // Keeps a copy for the test to inspect after the command and leaves Value alone: after a paste
  // the editor still holds what it held before.
  void AssignPicture(TPicture* picture) override {
    Calls.push_back("assign");
    Assigned = std::make_unique<TPicture>();
    Assigned->Assign(picture);
  }
  void DoCustomClick() override { Calls.push_back("custom"); }
  void DoNavigate(bool backward) override { Calls.push_back(backward ? "back" : "forward"); }
  TdxPopupToolBarWindow* GetPopupToolBar() override { return Settings; }
  TPoint GetPopupToolBarPos() override { return StoredPos; }
  void SetPopupToolBarPos(Integer x, Integer y) override { StoredPos = TPoint{x, y}; }
};

// The BMP file of a solid w x h bitmap.
String BmpBytes(Integer w, Integer h, TColor colour) {
  TBitmap b;
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(colour);
  b.Canvas()->FillRect(TRect{0, 0, w, h});
  TStringStream s;
  b.SaveToStream(&s);
  return s.DataString();
}

void PutPictureOnClipboard(TColor colour) {
  TBitmap b;
  b.SetSize(4, 4);
  b.Canvas()->Brush()->SetColor(colour);
  b.Canvas()->FillRect(TRect{0, 0, 4, 4});
  Clipboard()->Assign(&b);
}

// Replaces the desktop's work area for as long as the object lives. It has to be a named local: a
// temporary would end at the semicolon, before the rest of the test ran. The destructor also runs
// when an ASSERT leaves the test early.
struct WorkArea {
  explicit WorkArea(TRect r) { SystemParametersInfo(SPI_SETWORKAREA, 0, &r, 0); }
  ~WorkArea() { SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0); }
};

class GraphicEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Clipboard()->Clear();
    Form = form(400, 300, 100, 100);
    Host = make<TGraphicHost>(Form, 0, 0, 400, 300);
    UseTestFont(Host->Font());
    Other = make<TGraphicHost>(Form, 0, 250, 50, 20);
    Edit = new TTestGraphicEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
  }
  void TearDown() override {
    // The hooks set by tests capture locals by reference, and those are gone by now, so the hook
    // is removed first.
    SetCommonDialogHook(nullptr);
    ControlsTest::TearDown();
    Clipboard()->Clear();
  }
  // Loads the value before showing the editor and then drains the message queue. Called again it
  // reloads, which a test needs after changing Value, the rights or the tool bar settings.
  void Open(TRect at = TRect{20, 30, 140, 90}) {
    Edit->LoadFromContainer();
    Edit->ShowAtRect(at);
    Application->ProcessMessages();
  }
  TdxPopupToolBar* Bar() { return Edit->ToolBar(); }
  std::vector<bool> States() {
    std::vector<bool> r;
    for (Integer i = 0; i < dxPopupToolBarButtonCount; ++i) r.push_back(Bar()->Button(i)->Enabled());
    return r;
  }
  TForm* Form;
  TGraphicHost* Host;
  TGraphicHost* Other;
  TTestGraphicEdit* Edit;
};

}  // namespace

TEST_F(GraphicEdit, TheToolBarIsAToolWindowOfFlatButtonsWithTheirTexts) {
  EXPECT_EQ(Bar()->Caption(), "Toolbox");
  EXPECT_EQ(Bar()->BorderStyle(), bsToolWindow);
  EXPECT_EQ(Bar()->FormStyle(), fsStayOnTop);
  EXPECT_EQ(Bar()->BorderIcons(), TBorderIcons{biSystemMenu});
  EXPECT_TRUE(Bar()->ShowHint());
  EXPECT_EQ(Bar()->Alignment(), ptaRight);
  EXPECT_EQ(Bar()->Buttons(), (TdxPopupToolBarButtons{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave}));
  const char* hints[] = {"Cut", "Copy", "Paste", "Delete", "Load from file...", "Save to file...", ""};
  for (Integer i = 0; i < dxPopupToolBarButtonCount; ++i) {
    EXPECT_TRUE(Bar()->Button(i)->Flat());
    EXPECT_EQ(Bar()->Button(i)->Margin(), 4);
    EXPECT_EQ(Bar()->Button(i)->Hint(), hints[i]);
    EXPECT_EQ(Bar()->Button(i)->Glyph()->Width(), 16) << i;
  }
  // The system menu only moves and closes it.
  HMENU menu = GetSystemMenu(Bar()->Handle(), FALSE);
  // GetMenuState answers -1 for an item the menu does not have, so these must be missing, not
  // merely greyed.
  for (UINT gone : {SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE, SC_RESTORE})
    EXPECT_EQ(GetMenuState(menu, gone, MF_BYCOMMAND), UINT(-1)) << gone;
  EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), UINT(-1));
  EXPECT_NE(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), UINT(-1));
}

TEST_F(GraphicEdit, TheLayoutShowsCaptionsOnlyBesideTheCell) {
  Bar()->Font()->Assign(Host->Font());
  Bar()->SetAlignment(ptaTop);
  Bar()->Layout();
  // Six default buttons of 23 pixels make 138, in one row 22 high; the last spans 115 to 138.
  EXPECT_EQ(Bar()->ClientWidth(), 138);
  EXPECT_EQ(Bar()->ClientHeight(), 22);
  for (Integer i = 0; i < 6; ++i) {
    EXPECT_EQ(Bar()->Button(i)->Caption(), "") << i;
    EXPECT_EQ(Bar()->Button(i)->BoundsRect(), (TRect{23 * i, 0, 23 * i + 23, 22})) << i;
  }
  EXPECT_FALSE(Bar()->Button(ptbCustom)->Visible());

  // Right of the cell, with the custom button: one column as wide as the widest caption allows.
  Bar()->SetCustomButtonCaption("Zoom");
  // No Layout call follows these setters, so the sizes below depend on the setters laying the bar
  // out themselves.
  Bar()->SetButtons(TdxPopupToolBarButtons{ptbCopy, ptbSave, ptbCustom});
  Bar()->SetAlignment(ptaRight);
  // At 7 pixels a character, ampersand included, the 11 characters give 77, so the column is 23 +
  // 77 = 100 wide.
  const Integer widest = 7 * Integer(String("&Save To...").size());
  EXPECT_EQ(Bar()->ClientWidth(), 23 + widest);
  EXPECT_EQ(Bar()->ClientHeight(), 3 * 22);
  EXPECT_EQ(Bar()->Button(ptbSave)->Caption(), "&Save To...");
  EXPECT_EQ(Bar()->Button(ptbCustom)->Caption(), "Zoom");
  EXPECT_EQ(Bar()->Button(ptbCustom)->Top(), 44);
  EXPECT_FALSE(Bar()->Button(ptbCut)->Visible());
  Bar()->SetShowCaptions(false);
  EXPECT_EQ(Bar()->ClientWidth(), 23);
  EXPECT_EQ(Bar()->Button(ptbCustom)->Caption(), "");
}

TEST_F(GraphicEdit, TheToolBarGoesBesideTheCellInsideTheWorkArea) {
  WorkArea area(TRect{0, 0, 1024, 768});
  // The place is base + (kw x the toolbar's width, kh x its height).
  struct Case {
    TdxPopupToolBarAlignment alignment;
    TPoint editor;
    // The bar's size is not known to the table, so kw and kh add it later: with base 500 and kw -1
    // the bar ends at 500, touching the cell's left side.
    TPoint base;
    Integer kw, kh;
  } cases[] = {
      {ptaBottom, {100, 300}, {100, 320}, 0, 0},
      // At the bottom of the screen: above the cell.
      {ptaBottom, {100, 750}, {100, 750}, 0, -1},
      {ptaTop, {100, 300}, {100, 300}, 0, -1},
      {ptaTop, {100, 5}, {100, 25}, 0, 0},
      {ptaRight, {100, 300}, {220, 300}, 0, 0},
      // Past the right edge: left of the cell.
      {ptaRight, {950, 300}, {950, 300}, -1, 0},
      {ptaLeft, {500, 300}, {500, 300}, -1, 0},
      {ptaLeft, {10, 300}, {130, 300}, 0, 0},
      // Clamped into the work area.
      {ptaRight, {100, 760}, {220, 768}, 0, -1},
  };
  for (const Case& c : cases) {
    // Layout has to come before Width and Height are read, since the alignment decides about
    // captions and so about the size. The cell is 120 x 20: from 300 it ends at 320, where the bar
    // starts, but from 750 it would end at 770, past the limit of 768, so the bar goes above.
    Bar()->SetAlignment(c.alignment);
    Bar()->Layout();
    const TPoint expected{c.base.X + c.kw * Bar()->Width(), c.base.Y + c.kh * Bar()->Height()};
    EXPECT_EQ(Bar()->CalcPosition(c.editor, 120, 20), expected) << int(c.alignment) << " " << c.editor.Y;
  }
}

TEST_F(GraphicEdit, ButtonStatesFollowTheValueTheRightsAndTheClipboard) {
  const String picture = BmpBytes(10, 10, clRed);
  // Copy and Save need a picture, Cut and Delete need a picture and the right to change, Load
  // needs the right alone, Paste needs the right and a picture on the clipboard, and Custom is
  // enabled in each row.
  struct Case {
    bool readOnly;
    bool hasPicture;
    bool clipboardPicture;
    std::vector<bool> enabled;  // Cut Copy Paste Delete Load Save Custom
  } cases[] = {
      {true, true, true, {false, true, false, false, false, true, true}},
      {true, false, true, {false, false, false, false, false, false, true}},
      {false, true, false, {true, true, false, true, true, true, true}},
      {false, false, true, {false, false, true, false, true, false, true}},
  };
  for (const Case& c : cases) {
    if (c.clipboardPicture) PutPictureOnClipboard(clBlue);
    else Clipboard()->SetAsText("text");
    Edit->Value = c.hasPicture ? Variant(picture) : Null();
    Edit->SetReadOnly(c.readOnly);
    Other->SetFocus();
    Open();
    EXPECT_EQ(States(), c.enabled) << c.readOnly << c.hasPicture << c.clipboardPicture;
  }
  // Shown and modifiable: the Paste button follows each change of the clipboard at once.
  EXPECT_TRUE(Bar()->InClipboardChain());
  // The last row left a picture on the clipboard and an editor that may change, so Paste goes off
  // here and on again below. No messages are pumped in between: the bar has to hear of the change
  // during the clipboard call.
  Clipboard()->SetAsText("words");
  EXPECT_FALSE(Bar()->Button(ptbPaste)->Enabled());
  PutPictureOnClipboard(clGreen);
  EXPECT_TRUE(Bar()->Button(ptbPaste)->Enabled());
}

TEST_F(GraphicEdit, CutCopyPasteAndDeleteGoThroughTheClipboardAndTheValue) {
  Edit->Value = BmpBytes(10, 10, clRed);
  Open();
  cctest::click(Bar()->Button(ptbCut), 5, 5);
  EXPECT_EQ(Edit->Calls, std::vector<String>{"clear"});
  ASSERT_TRUE(ClipboardHasPicture());
  TPicture back;
  back.Assign(Clipboard());
  EXPECT_EQ(back.Width(), 10);
  EXPECT_EQ(back.Bitmap()->Canvas()->Pixels(3, 3), clRed);
  // The value is gone: only what needs no picture stays enabled.
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true, false, true, false, true}));

  Edit->Calls.clear();
  Edit->ToolBarCommand(ptbPaste);
  EXPECT_EQ(Edit->Calls, std::vector<String>{"assign"});
  ASSERT_TRUE(Edit->Assigned && Edit->Assigned->Graphic());
  EXPECT_EQ(Edit->Assigned->Width(), 10);

  // A container that refuses changes: Cut only copies, Paste and Delete do nothing.
  Host->Modify = false;
  // A width of 6 tells this picture from the earlier one of 10, and the text put on the clipboard
  // next proves that Cut wrote it there.
  Edit->Value = BmpBytes(6, 6, clLime);
  Edit->Calls.clear();
  Clipboard()->SetAsText("x");
  Edit->ToolBarCommand(ptbCut);
  back.Assign(Clipboard());
  EXPECT_EQ(back.Width(), 6);
  // The clipboard holds a picture again, so Paste has something to take and it is the container's
  // refusal that stops it.
  Edit->ToolBarCommand(ptbPaste);
  Edit->ToolBarCommand(ptbDelete);
  EXPECT_TRUE(Edit->Calls.empty());
  Host->Modify = true;
  Edit->ToolBarCommand(ptbDelete);
  Edit->ToolBarCommand(ptbCustom);
  EXPECT_EQ(Edit->Calls, (std::vector<String>{"clear", "custom"}));
}

TEST_F(GraphicEdit, LoadAndSaveGoThroughThePictureDialogs) {
  TTestDir dir;
  const String file = dir.File("cell.bmp");
  {
    TBitmap b;
    b.SetSize(7, 3);
    b.SaveToFile(file);
  }
  Edit->Value = BmpBytes(10, 10, clRed);
  Open();
  // Cancelled: nothing changes.
  TCommonDialogRequest seen;
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    seen = r;
    return false;
  });
  Edit->ToolBarCommand(ptbLoad);
  EXPECT_EQ(seen.Kind, cdkOpen);
  EXPECT_EQ(seen.Filter, GraphicFilter(TGraphic::StaticClass()));
  EXPECT_TRUE(Edit->Calls.empty());
  // Chosen: the file's picture is written.
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    r.FileName = file;
    return true;
  });
  Edit->ToolBarCommand(ptbLoad);
  ASSERT_EQ(Edit->Calls, std::vector<String>{"assign"});
  EXPECT_EQ(Edit->Assigned->Width(), 7);

  // Saving offers the bitmap's formats and adds its extension.
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    seen = r;
    // No extension here: finding saved.bmp below shows that DefaultExt was appended.
    r.FileName = dir.File("saved");
    return true;
  });
  Edit->ToolBarCommand(ptbSave);
  EXPECT_EQ(seen.Kind, cdkSave);
  EXPECT_EQ(seen.Filter, GraphicFilter(TBitmap::StaticClass()));
  EXPECT_EQ(seen.DefaultExt, "bmp");
  TPicture saved;
  saved.LoadFromFile(dir.File("saved.bmp"));
  EXPECT_EQ(saved.Width(), 10);
  // Nothing to save, nothing asked.
  Edit->Value = Null();
  // Reset first, so that a null Dialog afterwards means the hook was not called.
  seen = TCommonDialogRequest();
  Edit->ToolBarCommand(ptbSave);
  EXPECT_EQ(seen.Dialog, nullptr);
}

TEST_F(GraphicEdit, TheToolBarShowsWithTheFocusAndHidesWhenItGoes) {
  TdxPopupToolBarWindow settings;
  settings.SetAlignment(ptaRight);
  Edit->Settings = &settings;
  Edit->Value = BmpBytes(10, 10, clRed);
  Open();
  ASSERT_TRUE(Bar()->Showing());
  // Beside the editor, not activated: the grid's form keeps the activation.
  TPoint corner = Edit->ClientToScreen(TPoint{0, 0});
  EXPECT_EQ(Bar()->Left(), corner.X + Edit->Width());
  EXPECT_EQ(Bar()->Top(), corner.Y);
  EXPECT_EQ(GetActiveWindow(), Form->Handle());
  EXPECT_TRUE(GetWindowLongPtr(Bar()->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  // With this answer a click on the bar does not activate its window, so the form stays active.
  EXPECT_EQ(Bar()->Perform(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  EXPECT_TRUE(Edit->IsFocused());

  Other->SetFocus();
  EXPECT_FALSE(Bar()->Showing());

  // The user moves it: the place is stored for the next focus.
  ::SetFocus(Edit->Handle());
  ASSERT_TRUE(Bar()->Showing());
  Bar()->SetBounds(600, 40, Bar()->Width(), Bar()->Height());
  Other->SetFocus();
  ::SetFocus(Edit->Handle());
  EXPECT_EQ(Edit->StoredPos, (TPoint{600, 40}));
  EXPECT_EQ(Bar()->Left(), 600);

  // Closed by its close box, it stays away until the editor loads again.
  SendMessage(Bar()->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Bar()->Closed());
  EXPECT_FALSE(Bar()->Showing());
  Other->SetFocus();
  ::SetFocus(Edit->Handle());
  EXPECT_FALSE(Bar()->Showing());
  Other->SetFocus();
  Open();
  EXPECT_TRUE(Bar()->Showing());

  // Settings that hide it.
  settings.SetVisible(false);
  Other->SetFocus();
  Open();
  EXPECT_FALSE(Bar()->Showing());
}

TEST_F(GraphicEdit, ArrowsNavigateAndTheEditorWantsThem) {
  Open();
  // These flags ask dialog-style keyboard handling to leave the arrows to the editor; without them
  // an arrow could move the focus instead. The key messages below go straight to the window and
  // would not show this.
  EXPECT_EQ(Edit->Perform(WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTALLKEYS),
            LRESULT(DLGC_WANTARROWS | DLGC_WANTALLKEYS));
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_LEFT, 0);
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Edit->Calls, (std::vector<String>{"back", "forward"}));
}

TEST_F(GraphicEdit, PaintsThePictureFittedAndADamagedValueAsNothing) {
  Edit->Value = BmpBytes(40, 20, clRed);
  // The cell is 120 x 60 and the picture 40 x 20, so a scale of 3 fills it exactly and even the
  // last pixel is red.
  Open(TRect{20, 30, 140, 90});
  // 120 x 60 of the picture's proportions.
  EXPECT_EQ(cctest::pixel(Edit, 119, 59), RGB(255, 0, 0));
  // The explicit length 8 keeps the zero bytes; built from the bare literal, the string would stop
  // after its first byte.
  Edit->Value = String("\x01\x00\x00\x01\x10\x00\x00\x00", 8) + String(16, 'z');
  // Value was changed behind the editor's back, so the test asks for the repaint itself.
  InvalidateRect(Edit->Handle(), nullptr, FALSE);
  EXPECT_EQ(cctest::pixel(Edit, 60, 30), COLORREF(ColorToRGB(Edit->Color())));
}

TEST_F(GraphicEdit, SettingsCopyAndMakeTheirGlyphOnFirstRead) {
  TdxPopupToolBarWindow a;
  EXPECT_EQ(a.Alignment(), ptaBottom);
  EXPECT_TRUE(a.ShowCaptions());
  EXPECT_TRUE(a.Visible());
  // Asked before the getter, which creates the glyph when none exists.
  EXPECT_FALSE(a.HasCustomButtonGlyph());
  a.CustomButtonGlyph()->SetSize(5, 5);
  EXPECT_TRUE(a.HasCustomButtonGlyph());
  // Values other than the defaults, so equality after Assign cannot come from a fresh object's own
  // settings.
  a.SetAlignment(ptaLeft);
  a.SetCustomButtonCaption("More");
  a.SetButtons(TdxPopupToolBarButtons{ptbCustom});
  a.SetVisible(false);
  TdxPopupToolBarWindow b;
  b.Assign(&a);
  EXPECT_EQ(b.Alignment(), ptaLeft);
  EXPECT_EQ(b.CustomButtonCaption(), "More");
  EXPECT_EQ(b.Buttons(), TdxPopupToolBarButtons{ptbCustom});
  EXPECT_FALSE(b.Visible());
  EXPECT_EQ(b.CustomButtonGlyph()->Width(), 5);
  // Same width but different pointers: the glyph is copied, so changing one object's glyph leaves
  // the other's alone.
  EXPECT_NE(b.CustomButtonGlyph(), a.CustomButtonGlyph());
  a.SetCustomButtonGlyph(nullptr);
  EXPECT_FALSE(a.HasCustomButtonGlyph());
}

// For the eye: VELTRANE_PNG_DIR=dir saves graphic-edit.png.
TEST_F(GraphicEdit, RendersThePictureWithItsToolBesideIt) {
  WorkArea area(TRect{0, 0, 800, 600});
  TFont readable;
  Host->Font()->Assign(&readable);
  Host->SetColor(clWindow);
  Host->Border = dxebsSingle;
  TdxPopupToolBarWindow settings;
  settings.SetAlignment(ptaRight);
  Edit->Settings = &settings;
  // A blue square with a yellow disc on a white ground.
  TBitmap b;
  b.SetSize(80, 60);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(TRect{0, 0, 80, 60});
  b.Canvas()->Brush()->SetColor(clNavy);
  b.Canvas()->Rectangle(5, 5, 45, 45);
  b.Canvas()->Brush()->SetColor(clYellow);
  b.Canvas()->Ellipse(30, 20, 75, 55);
  TStringStream s;
  b.SaveToStream(&s);
  Edit->Value = s.DataString();
  Clipboard()->SetAsText("no picture");
  Open(TRect{20, 30, 180, 130});
  ASSERT_TRUE(Bar()->Showing());
  EXPECT_FALSE(Bar()->Button(ptbPaste)->Enabled());
  // Scaled by at most 100 / 60, about 1.67, pixel 10 falls near source pixel 6, just inside the
  // square that starts at 5.
  EXPECT_EQ(cctest::pixel(Edit, 10, 10), RGB(0, 0, 128));
  Application->ProcessMessages();
  UpdateWindow(Form->Handle());
  UpdateWindow(Bar()->Handle());
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/graphic-edit.png").c_str());
}
