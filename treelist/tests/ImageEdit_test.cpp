/*
 * Drives an in-place image editor and its popup list through a real form, with a container and
 * value lists that the test itself holds. The fixture builds form, host, editor and three coloured
 * images; a test adjusts the lists or the host's answers, then opens the editor over a cell
 * rectangle. Loading from the container comes before showing, and the list is opened by call, by
 * mouse or by key. Results are read back from the editor's text, its log of closings, the list's
 * size and items, and pixels on the screen.
 */
#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "treelist/tests/TreeListTestKit.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Stands in for the grid. Its text "2" is what the editor loads, so the second of the values "1",
// "2", "3" is the current one, at index 1.
class TImageHost : public TCustomdxContainer {
public:
  explicit TImageHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String Text = "2";
  bool Modify = true;
  String GetEditText() override { return Text; }
  bool CanEditModify() override { return Modify; }
  bool IsValidChar(char) override { return true; }
};

// The value lists an image column would give, held by the test.
class TTestImageEdit : public TdxInplaceImageEdit {
public:
  explicit TTestImageEdit(TComponent* owner) : TdxInplaceImageEdit(owner) {}
  TStringList Values, Descriptions, ImageIndexes;
  TCustomImageList* Images = nullptr;
  TCustomImageList* Large = nullptr;
  bool DefaultImages = true;
  bool ShowDescription = true;
  // At 0 the list works out its own width; a positive number replaces that width.
  Integer ListWidth = 0;
  std::vector<bool> ArrowKeys;
  // One entry for each closing: the value offered and whether it was accepted. DoCloseUp records
  // both and changes neither, so the editor's own decision stands.
  std::vector<std::pair<String, bool>> Closes;

  TStrings* GetValues() override { return &Values; }
  TStrings* GetDescriptions() override { return &Descriptions; }
  TStrings* GetImageIndexes() override { return &ImageIndexes; }
  TCustomImageList* GetImages() override { return Images; }
  TCustomImageList* GetLargeImages() override { return Large; }
  bool GetDefaultImages() override { return DefaultImages; }
  bool GetShowDescription() override { return ShowDescription; }
  Integer GetListWidth() override { return ListWidth; }
  void ImageArrowKey(bool isLeft) override { ArrowKeys.push_back(isLeft); }
  void DoCloseUp(String& value, bool& accept) override { Closes.push_back({value, accept}); }
  // The value's position serves as both image and description index: "2" gives 1 for both, and a
  // value that is not in the list gives -1.
  void GetValueIndexes(const String& value, Integer& image, Integer& description) override {
    image = description = Values.IndexOf(value);
  }
};

class ImageEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 300, 40, 40);
    Host = make<TImageHost>(Form, 10, 10, 350, 250);
    // The sizes expected below count on this font: text 13 pixels high and 7 wide for each
    // character.
    UseTestFont(Host->Font());
    Edit = new TTestImageEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    // The colours are in the order of the descriptions, so a pixel's colour tells which value's
    // image was drawn.
    Images.reset(cctest::colourImages(nullptr, {clRed, clLime, clBlue}));
    Edit->Images = Images.get();
    for (const char* v : {"1", "2", "3"}) Edit->Values.Add(v);
    for (const char* d : {"Red", "Green", "Blue"}) Edit->Descriptions.Add(d);
    Form->Show();
  }
  // The editor takes its content from the host first and is placed afterwards; running the queue
  // then lets pending messages, painting among them, finish before a test looks.
  void Open(TRect at = TRect{20, 30, 140, 50}) {
    Edit->LoadFromContainer();
    Edit->ShowAtRect(at);
    Application->ProcessMessages();
  }
  TdxPopupImageListBox* List() { return Edit->ImageList(); }
  // HandleAllocated is asked first because reading Handle would create the window that the test
  // wants to know about.
  bool ListShows() { return List()->HandleAllocated() && IsWindowVisible(List()->Handle()); }
  // The object slot of an item holds the image index itself, cast to a pointer. It points to
  // nothing and must not be followed or freed.
  Integer ImageOf(Integer item) { return Integer(reinterpret_cast<std::intptr_t>(List()->Items()->Objects(item))); }
  // The mouse helpers work in screen coordinates, so the centre is converted from the list's
  // client area. The list must be open for its position to count.
  TPoint ItemCentre(Integer item) {
    TRect r = List()->ItemRect(item);
    return List()->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  TForm* Form;
  TImageHost* Host;
  TTestImageEdit* Edit;
  // Made without an owner, so the fixture frees it; the editor's Images field merely borrows the
  // pointer.
  std::unique_ptr<TImageList> Images;
};

}  // namespace

TEST_F(ImageEdit, TheListHoldsTheValuesAsImagesAndDescriptionsWithTheCurrentSelected) {
  Open();
  EXPECT_FALSE(Edit->IsEditClass());
  EXPECT_TRUE(Edit->ClickAnywhere());
  Edit->DropDown();
  ASSERT_TRUE(ListShows());
  EXPECT_TRUE(Edit->DroppedDown());
  EXPECT_EQ(List()->Items()->Count(), 3);
  EXPECT_EQ(List()->Items()->Strings(2), "Blue");
  EXPECT_EQ(ImageOf(2), 2);
  EXPECT_EQ(List()->ItemIndex(), 1);
  // The list opens without taking the focus, which is what lets the key test send its keys to the
  // editor.
  EXPECT_EQ(GetFocus(), Edit->Handle());
  // Item height 18 (the 16-pixel images + 2 over a 13-pixel "Wg"), three rows.
  EXPECT_EQ(List()->CalcItemHeight(), 18);
  EXPECT_EQ(SendMessage(List()->Handle(), LB_GETITEMHEIGHT, 0, 0), 18);
  // Three rows of 18 are 54.
  EXPECT_EQ(List()->ClientHeight(), 54);
  // Image width + widest text ("Green", at least 10) + 4, never narrower than the editor.
  EXPECT_EQ(List()->Width(), Edit->Width());
  // The list is closed around each change, and the new width is looked for at the next opening.
  Edit->CloseUp(false);
  Edit->Descriptions.Delete(1);
  Edit->Descriptions.Insert(1, "A much longer green");
  Edit->DropDown();
  // The new description has 19 characters: 16 + 133 + 4 = 153, now wider than the editor.
  EXPECT_EQ(List()->ClientWidth(), 16 + 7 * 19 + 4);
  Edit->CloseUp(false);
  Edit->ListWidth = 300;
  Edit->DropDown();
  EXPECT_EQ(List()->ClientWidth(), 300);
  // Below the cell.
  EXPECT_EQ(List()->Top(), Edit->ClientToScreen(TPoint{0, Edit->Height()}).Y);
}

TEST_F(ImageEdit, ImageIndexesComeFromTheColumnWhenNotByPosition) {
  Edit->DefaultImages = false;
  for (const char* i : {"2", "x", "0"}) Edit->ImageIndexes.Add(i);
  // Leaves two descriptions for three values, so the third item has an image but an empty text.
  Edit->Descriptions.Delete(2);
  Open();
  Edit->DropDown();
  EXPECT_EQ(ImageOf(0), 2);
  EXPECT_EQ(ImageOf(1), -1);
  EXPECT_EQ(ImageOf(2), 0);
  EXPECT_EQ(List()->Items()->Strings(2), "");
}

TEST_F(ImageEdit, TenValuesShowSevenRows) {
  Edit->Values.Clear();
  for (Integer i = 0; i < 10; ++i) Edit->Values.Add(IntToStr(i));
  Open();
  Edit->DropDown();
  // Seven rows of 18 are 126, though ten values are in the list.
  EXPECT_EQ(List()->ClientHeight(), 126);
}

TEST_F(ImageEdit, AReadOnlyEditorOrOneWithoutValuesOpensNoList) {
  Open();
  Edit->SetReadOnly(true);
  Edit->DropDown();
  EXPECT_FALSE(Edit->DroppedDown());
  // Writing is allowed again before the values go, so that the second refusal comes from the empty
  // list alone.
  Edit->SetReadOnly(false);
  Edit->Values.Clear();
  cctest::click(Edit, 10, 5);
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_FALSE(ListShows());
}

TEST_F(ImageEdit, AReleaseOnAnItemTakesItAndOneOutsideTheListDoesNot) {
  Open();
  // Press anywhere on the editor, drag into the list, release on "Blue".
  cctest::press(Edit->ClientToScreen(TPoint{10, 5}), true);
  ASSERT_TRUE(ListShows());
  // The pointer crosses "Red" on its way, so the result shows that the item under the release
  // counts, not the first one entered.
  cctest::moveTo(ItemCentre(0));
  cctest::moveTo(ItemCentre(2));
  cctest::press(ItemCentre(2), false);
  EXPECT_FALSE(ListShows());
  EXPECT_EQ(Edit->GetText(), "3");
  // The closing reports the stored value "3", not the description "Blue", and happens once.
  EXPECT_EQ(Edit->Closes, (std::vector<std::pair<String, bool>>{{"3", true}}));

  // Chosen in the list, released outside it: closed, the value stays.
  Edit->Closes.clear();
  // Away from the first press, so that it is no double click.
  cctest::press(Edit->ClientToScreen(TPoint{60, 5}), true);
  // Selects "Red" in the list, a choice that differs from the present "3"; otherwise an unchanged
  // text would prove nothing.
  cctest::moveTo(ItemCentre(0));
  // Taken while the list is still open, since the point depends on where the list stands.
  TPoint outside = List()->ClientToScreen(TPoint{List()->ClientWidth() + 30, 5});
  cctest::moveTo(outside);
  cctest::press(outside, false);
  EXPECT_FALSE(ListShows());
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->GetText(), "3");
  ASSERT_EQ(Edit->Closes.size(), 1u);
  EXPECT_FALSE(Edit->Closes[0].second);
}

TEST_F(ImageEdit, KeysChooseWhileTheEditorKeepsTheFocus) {
  Open();
  // With this answer a Windows control claims arrows, Return and Escape, which dialog navigation
  // would otherwise take.
  EXPECT_EQ(Edit->Perform(WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTALLKEYS),
            LRESULT(DLGC_WANTARROWS | DLGC_WANTALLKEYS));
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_LEFT, 0);
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  // While the list is closed, the left and right keys go to ImageArrowKey, with true for left.
  EXPECT_EQ(Edit->ArrowKeys, (std::vector<bool>{true, false}));
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_F4, 0);
  ASSERT_TRUE(ListShows());
  // The open list starts at the current value "2", so one step down is "3", and Return takes it.
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(ListShows());
  EXPECT_EQ(Edit->GetText(), "3");
  // Escape drops what the list shows.
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_F4, 0);
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_UP, 0);
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(Edit->GetText(), "3");
  // A container that refuses changes: the choice is not written.
  Host->Modify = false;
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_F4, 0);
  // One step up from "3" would give "2" if Return were allowed to write it.
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_UP, 0);
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Edit->GetText(), "3");
}

TEST_F(ImageEdit, LargeImagesReplaceTheSmallOnesInTheList) {
  std::unique_ptr<TImageList> large(new TImageList(nullptr, 32, 32));
  TBitmap b;
  b.SetSize(32, 32);
  for (Integer i = 0; i < 3; ++i) large->Add(&b, nullptr);
  Edit->Large = large.get();
  Open();
  Edit->DropDown();
  EXPECT_EQ(List()->Images(), large.get());
  // The row follows the large images: 32 + 2 = 34.
  EXPECT_EQ(List()->CalcItemHeight(), 34);
  EXPECT_EQ(List()->ClientHeight(), 3 * 34);
  // A freed image list leaves the list without images.
  Edit->CloseUp(false);
  large.reset();
  EXPECT_EQ(List()->Images(), nullptr);
  // The list forgets the freed images by itself, but this field is a plain pointer and would go on
  // handing out a dead object.
  Edit->Large = nullptr;
}

TEST_F(ImageEdit, ThePopupIsATopLevelToolWindowFramedByTheLook) {
  Open();
  Edit->DropDown();
  HWND h = List()->Handle();
  EXPECT_EQ(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD, 0);
  DWORD ex = DWORD(GetWindowLongPtr(h, GWL_EXSTYLE));
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  // The host's flat look: a plain border; a 3-D one: a dialog frame and a client edge.
  EXPECT_TRUE(List()->Flat());
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_STYLE) & WS_BORDER);
  EXPECT_FALSE(ex & WS_EX_CLIENTEDGE);
  List()->SetFlat(false);
  // Read again, because a change of frame may give the list a new window.
  h = List()->Handle();
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_STYLE) & WS_DLGFRAME);
  EXPECT_TRUE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // A click on the list must not activate it, or the editor would lose the focus.
  EXPECT_EQ(List()->Perform(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
}

TEST_F(ImageEdit, TheCellShowsTheValuesImageAndDescription) {
  Open(TRect{20, 30, 160, 52});
  // The green square sits 4 pixels in, centred in the height; the text follows it.
  const Integer top = (1 + Edit->ClientHeight() - 1 - 16) / 2;
  EXPECT_EQ(cctest::pixel(Edit, 1 + 4 + 8, top + 8), RGB(0, 255, 0));
  Edit->ShowDescription = false;
  // Setting the field repaints nothing, so the cell is invalidated by hand.
  InvalidateRect(Edit->Handle(), nullptr, FALSE);
  const Integer left = (1 + Edit->ClientWidth() - Edit->ButtonWidth() - 1 - 16) / 2;
  EXPECT_EQ(cctest::pixel(Edit, left + 8, top + 8), RGB(0, 255, 0));
  // The old place shows the background again, so the image has moved to the middle and was not
  // drawn twice.
  EXPECT_EQ(cctest::pixel(Edit, 1 + 4 + 8, top + 8), COLORREF(ColorToRGB(Edit->Color())));
}

// For the eye: VELTRANE_PNG_DIR=dir saves image-edit.png.
TEST_F(ImageEdit, RendersTheOpenListUnderItsCell) {
  // A default font replaces the test font, to give the picture readable text.
  TFont readable;
  Host->Font()->Assign(&readable);
  Host->SetColor(clWindow);
  Open(TRect{20, 30, 160, 52});
  Edit->DropDown();
  ASSERT_TRUE(ListShows());
  Application->ProcessMessages();
  // Both windows paint at once here, so that the saved screen shows them finished.
  UpdateWindow(Form->Handle());
  UpdateWindow(List()->Handle());
  // The current value's row is selected.
  EXPECT_EQ(List()->ItemIndex(), 1);
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/image-edit.png").c_str());
}
